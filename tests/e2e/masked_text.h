// Comparison of report files that differ from run to run only in the date
// stamp and the elapsed seconds: those fields are masked, every number is
// compared with a relative tolerance and all other text exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// The one masking rule of the tests, for the fields that change from run to
// run: the date stamp " yy/mm/dd  hh.mm.ss" of page headers and the banner,
// and the elapsed seconds of the progress and iteration lines, an F9.3 field in
// columns 2-10 after a blank column 1 and before a blank or the end of the line.
// Both become asterisks; every other byte, a missing last newline included,
// stays as it is.
inline std::string masked(const std::string& text) {
    static const std::regex date(R"(\d\d/\d\d/\d\d  \d\d\.\d\d\.\d\d)");
    static const std::regex seconds(R"( *\d+\.\d{3})");
    const std::string dated = std::regex_replace(text, date, "**/**/**  **.**.**");
    std::string out;
    std::istringstream in(dated);
    for (std::string l; std::getline(in, l);) {
        if (l.size() >= 10 && l[0] == ' ' && (l.size() == 10 || l[10] == ' ') &&
            std::regex_match(l.substr(1, 9), seconds))
            l.replace(1, 9, 9, '*');
        out += l + '\n';
    }
    if (!dated.ends_with('\n') && !out.empty()) out.pop_back();
    return out;
}

// Splits a line into the numbers it shows and the text between them.
inline void split_numbers(const std::string& line, std::vector<double>& numbers, std::string& text) {
    static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([ED][-+]?\d+)?)");
    numbers.clear();
    text.clear();
    auto from = line.cbegin();
    for (std::sregex_iterator m(line.begin(), line.end(), number), end; m != end; ++m) {
        text.append(from, (*m)[0].first);
        text += '#';
        std::string n = m->str();
        std::replace(n.begin(), n.end(), 'D', 'E');
        numbers.push_back(std::strtod(n.c_str(), nullptr));
        from = (*m)[0].second;
    }
    text.append(from, line.cend());
}

// Empty when the masked texts agree: the same lines, the same text around the
// numbers and every number within the relative tolerance `rel`; otherwise the
// first line that differs, with both versions.
inline std::string masked_difference(const std::string& expected, const std::string& actual,
                                     double rel) {
    std::istringstream e(masked(expected)), a(masked(actual));
    std::string le, la, te, ta;
    std::vector<double> ne, na;
    for (int n = 1;; ++n) {
        const bool more_e = static_cast<bool>(std::getline(e, le));
        const bool more_a = static_cast<bool>(std::getline(a, la));
        if (!more_e && !more_a) return "";
        const std::string where = "line " + std::to_string(n) + ":\n  expected: " + le +
                                  "\n  actual:   " + la;
        if (more_e != more_a) return where;
        split_numbers(le, ne, te);
        split_numbers(la, na, ta);
        if (te != ta || ne.size() != na.size()) return where;
        for (std::size_t k = 0; k < ne.size(); ++k)
            if (std::fabs(ne[k] - na[k]) > rel * std::max(std::fabs(ne[k]), std::fabs(na[k])))
                return where;
    }
}

}  // namespace e2e
