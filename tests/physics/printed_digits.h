// Comparison of a computed value with a reference value given to a few digits.
#pragma once

#include <cstdio>
#include <string>

// True when `value` rounds to the same digits as the reference `printed`,
// both written with as many significant digits as the reference shows.
inline bool matches_printed(double value, const std::string& printed) {
    int digits = 0;
    for (char ch : printed) {
        if (ch == 'e' || ch == 'E') break;
        if (ch >= '0' && ch <= '9' && (digits > 0 || ch != '0')) ++digits;
    }
    char got[40], want[40];
    std::snprintf(got, sizeof got, "%.*e", digits - 1, value);
    std::snprintf(want, sizeof want, "%.*e", digits - 1, std::stod(printed));
    return std::string(got) == want;
}
