// The console report of the deck's messages: at most 200 lines, the rest counted.
#include <gtest/gtest.h>

#include <string>

#include "core/run_record.h"
#include "io/run_outcome.h"
#include "support/channels.h"
#include "support/globals_guard.h"

namespace {

class ConsoleMessages : public support::GuardedTest {};

// Notes N errors on consecutive lines and returns the console report.
std::string report_of(int N) {
    for (int k = 1; k <= N; ++k) note_input_diagnostic(k, 3, Severity::Error, "E" + std::to_string(k));
    testing::internal::CaptureStderr();
    report_deck_messages("d.deck", "d.lis");
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// Up to 200 messages each get their line; from the 201st on they are counted
// in one line that points to the listing, and the counts of the run stay whole.
TEST_F(ConsoleMessages, TwoHundredLinesThenACount) {
    struct Case {
        const char* what;
        int noted;
        int lines;
        const char* last;
    };
    const Case cases[] = {
        {"below the cap", 199, 199, "d.deck:199:3: error: E199"},
        {"at the cap", 200, 200, "d.deck:200:3: error: E200"},
        {"one beyond", 201, 201, "d.deck: 1 further message in d.lis"},
        {"far beyond", 450, 201, "d.deck: 250 further messages in d.lis"},
    };
    for (const Case& c : cases) {
        RUN = RunRecord{};
        const std::vector<std::string> lines = support::lines_of(report_of(c.noted));
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << c.what;
        EXPECT_EQ(lines.back(), c.last) << c.what;
        EXPECT_EQ(RUN.diagnostic_counts[0], c.noted) << c.what;
    }
}
