// The reference-file line of a continuation step, and the state a continuation starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/continuation.h"
#include "control/solution_fixture.h"
#include "core/scales.h"
#include "core/sim_state.h"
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

namespace {

constexpr const char* kBulkResistanceDeck =
    "N-CHANNEL L=1E-4 NB=1E16 AVALANCHE WITH A BULK RESISTANCE\n"
    "DEVICE C=N L=1E-4 T=2E-6 W=1E-3\n"
    "PROFILE NB=1E16 NS=1E20 TE=950 TI=1800\n"
    "BIAS UD=4 UG=2\n"
    "OP MODEL=AVL RB=1000\n"
    "EN\n";

// The continuation lines and the final state of an avalanche continuation
// started from the two-dimensional solution at UG = 2 V, UD = 4 V. Before it
// starts, `spoil` may leave behind what a failed avalanche iteration would.
struct Continued {
    std::vector<std::string> lines;
    SeriesCorrections corrections;
    double drain = 0.0;
};

Continued continue_avalanche(void (*spoil)()) {
    solution_fixture::Device device(kBulkResistanceDeck);
    device.solve(2.0, 4.0);
    EXPECT_EQ(SIM.IERR, StopCode::None);
    SIM.LEVEL = ModelLevel::Avalanche;
    SIM.NTPASS = 0;
    save_avalanche_start();
    spoil();
    device.channels.reference.str("");
    continue_avalanche_level();
    Continued c;
    for (const std::string& l : support::lines_of(device.channels.reference.str()))
        if (l.find("CONTINUATION") != std::string::npos) c.lines.push_back(l);
    c.corrections = SIM.corrections;
    c.drain = solution_fixture::Device::drain_current();
    return c;
}

}  // namespace

// A continuation starts from the kept two-dimensional state, with every
// series-resistance correction of it (the bulk correction included), whatever
// the stopped avalanche iteration left in the run: the same steps, the same
// currents and corrections as a continuation that starts right after the save.
TEST(Continuation, StartsFromTheKeptCorrectionsWhateverTheStoppedIterationLeft) {
    const Continued clean = continue_avalanche([] {});
    const Continued spoiled = continue_avalanche([] {
        SeriesCorrections& c = SIM.corrections;
        c.DVB += 0.2 / SCL.UT;
        c.DVB0 = c.DVB;
        c.TVB0 = 2.0 * c.DVB;
        c.GVB = 3.0;
        c.DVD += 0.05 / SCL.UT;
        c.DVS -= 0.05 / SCL.UT;
    });
    ASSERT_FALSE(clean.lines.empty());
    EXPECT_EQ(spoiled.lines, clean.lines);
    EXPECT_EQ(spoiled.drain, clean.drain);
    EXPECT_EQ(spoiled.corrections.DVB, clean.corrections.DVB);
    EXPECT_EQ(spoiled.corrections.GVB, clean.corrections.GVB);
    EXPECT_NE(clean.corrections.DVB, 0.0);  // the bulk resistance took part
}
