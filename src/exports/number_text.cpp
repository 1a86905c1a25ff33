// Numbers as the shortest text that reads back to the same double.
#include "exports/number_text.h"

#include <charconv>

namespace {

// The shortest text of v in its own precision, without a sign on a zero.
template <class Real>
std::string shortest_text(Real v) {
    if (v == Real(0)) v = Real(0);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string number_text(double v) { return shortest_text(v); }

std::string number_text(float v) { return shortest_text(v); }
