// The console report of a run.
#include "io/run_outcome.h"

#include <iostream>
#include <utility>

#include "core/run_record.h"

namespace {

// Messages kept for the console; the listing has all of them.
constexpr std::size_t kListedMessages = 200;

const char* severity_word(Severity s) {
    switch (s) {
    case Severity::Error: return "error";
    case Severity::Caution: return "caution";
    case Severity::Warning: return "warning";
    // Any value other than the three above reads as a note, so the function returns a word for
    // every input.
    default: return "note";
    }
}

// "1 error", "2 cautions".
std::string counted(int n, const char* what) {
    // Only an s is added, so `what` must be a phrase whose plural ends that way: 3 and "further
    // message" give "3 further messages".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

void note_input_diagnostic(int line, int column, Severity severity, std::string text) {
    // Counted before the limit is tested, so that messages dropped below still enter the totals
    // that report_deck_messages subtracts from.
    ++RUN.diagnostic_counts[static_cast<int>(severity)];
    if (RUN.diagnostics.size() >= kListedMessages) return;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    RUN.diagnostics.push_back({line, column, severity, std::move(text)});
}

void note_bias_point(std::string voltages, std::string reason) {
    ++RUN.bias_points;
    // Points with an empty reason raise only the total, which is the second number in
    // stopped_count_line.
    if (!reason.empty()) RUN.stopped.push_back({std::move(voltages), std::move(reason)});
}

void report_deck_messages(const std::string& deck, const std::string& listing) {
    const int* count = RUN.diagnostic_counts;
    for (const InputDiagnostic& d : RUN.diagnostics)
        std::cerr << deck << ":" << d.line << ":" << d.column << ": " << severity_word(d.severity)
                  << ": " << d.text << "\n";
    // Counts of 5, 240, 10 and 0 with 200 messages kept leave 55 further ones. The cast keeps the
    // subtraction in signed arithmetic.
    const int more = count[0] + count[1] + count[2] + count[3] - static_cast<int>(RUN.diagnostics.size());
    if (more > 0) std::cerr << deck << ": " << counted(more, "further message") << " in " << listing << "\n";
}

void report_refused_deck(const std::string& deck, const std::string& stop, const std::string& listing) {
    const int* count = RUN.diagnostic_counts;
    report_deck_messages(deck, listing);
    std::cerr << stop << "\n";
    // Notes have no figure of their own here, though they do enter the further-message count.
    std::cerr << "kalotra: deck refused with " << counted(count[0], "error") << ", "
              << counted(count[1], "caution") << " and " << counted(count[2], "warning") << "; see "
              << listing << "\n";
}

bool report_stopped_points(const std::string& listing) {
    if (RUN.stopped.empty()) return false;
    for (const StoppedPoint& p : RUN.stopped)
        std::cerr << "kalotra: bias point " << p.voltages << " stopped: " << p.reason << "\n";
    std::cerr << stopped_count_line(listing) << "\n";
    return true;
}

std::string stopped_count_line(const std::string& listing) {
    std::string line = std::to_string(RUN.stopped.size()) + " of " +
                       std::to_string(RUN.bias_points) + " bias points stopped; see " + listing;
    // Offered only to a run made without --ramp, since repeating the option would change nothing.
    if (RUN.continuable && !RUN.ramp) line += "; --ramp may solve them by continuation";
    if (RUN.traceable)
        line += RUN.ramp ? "; --breakdown IMAX may trace the drain characteristic beyond them"
                         : ", --breakdown IMAX trace the drain characteristic beyond them";
    return line;
}
