// Numbers as the shortest text that reads back to the same double.
#include "exports/number_text.h"

#include <charconv>

std::string number_text(double v) {
    if (v == 0.0) v = 0.0;  // no sign on a zero
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
