// The console line of a finished bias point.
#include "exports/progress_line.h"

#include <cstdio>

// Builds the text from left to right; a drain current, VT or model that the point lacks is left
// out together with its trailing blanks.
std::string progress_line(const PointSummary& p, std::int64_t total, double milliseconds) {
    char head[96];
    std::snprintf(head, sizeof head, "[%d/%lld] UG=%.2f UD=%.2f V  ", p.point, static_cast<long long>(total), p.UG, p.UD);
    std::string s = head;
    char part[64];
    if (const auto id = p.drain_current()) {
        std::snprintf(part, sizeof part, "ID=%.3E A  ", *id);
        s += part;
    }
    if (p.VT) {
        std::snprintf(part, sizeof part, "VT=%.3f V  ", *p.VT);
        s += part;
    }
    if (!p.model.empty()) (s += p.model) += "  ";
    std::snprintf(part, sizeof part, "%d it  %.0f ms", p.iterations, milliseconds);
    s += part;
    // Any nonzero status counts as stopped; the message is appended directly, so the 64 bytes of
    // part cannot cut it short.
    if (p.status != 0) s += "  STOPPED: " + p.message;
    return s;
}
