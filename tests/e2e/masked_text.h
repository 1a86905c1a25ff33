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

// The text with the date stamp " yy/mm/dd  hh.mm.ss" of page headers and the
// banner replaced, and the elapsed seconds of the progress and iteration lines,
// the F9.3 field in positions 2-10 of a line, replaced by asterisks.
inline std::string masked(const std::string& text) {
    static const std::regex date(R"(\d\d/\d\d/\d\d  \d\d\.\d\d\.\d\d)");
    static const std::regex elapsed(R"(^ [ -]*\d+\.\d{3}( |$))");
    std::istringstream in(std::regex_replace(text, date, "yy/mm/dd  hh.mm.ss"));
    std::string out;
    for (std::string l; std::getline(in, l);) {
        if (l.size() >= 10 && std::regex_search(l.substr(0, 11), elapsed))
            l.replace(1, 9, std::string(9, '*'));
        out += l + '\n';
    }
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
