// The reference-file line of a continuation step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/continuation.h"
#include "support/channels.h"

namespace {

struct Case {
    const char* what;
    double value;
    short iterations;
    bool converged;
    double drain;
    const char* expect;
};

// Columns: text to 24, the value F9.5 to 36, I5 to 41, the result A9 from 47,
// the drain current 1PE10.2 from 57.
const Case cases[] = {
    {"a converged full step", 1.0, 134, true, 5.97e-3,
     "           CONTINUATION GEN =  1.00000  134 IT  CONVERGED  DRAIN  5.97E-03"},
    {"a failed step at the cycle limit", 0.5625, 500, false, 1.4317e-2,
     "           CONTINUATION GEN =  0.56250  500 IT     FAILED  DRAIN  1.43E-02"},
    {"a scale rounded to five decimals", 0.0123456, 7, true, 4.049e-4,
     "           CONTINUATION GEN =  0.01235    7 IT  CONVERGED  DRAIN  4.05E-04"},
};

}  // namespace

TEST(Continuation, StepLineLayout) {
    for (const Case& c : cases) {
        support::BoundChannels channels;
        write_ramp_line("GEN", c.value, c.iterations, c.converged, c.drain);
        EXPECT_EQ(support::lines_of(channels.reference.str()), std::vector<std::string>{c.expect})
            << c.what;
    }
}
