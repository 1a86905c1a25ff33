// Steps of the threshold-voltage search on synthetic drain-current laws.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/channels.h"
#include "results/threshold.h"

namespace {

constexpr double UT = 0.025852;  // V
constexpr double ICRIT = 1.0;    // scaled criterion current
constexpr double EPS = 0.01;     // tolerance E of the EN statement
constexpr double UG0 = 0.7 / UT; // gate voltage at the start of a search

// Fresh records with the reference file bound to a string.
struct ThresholdSearch : ::testing::Test {
    std::ostringstream reference;
    void SetUp() override {
        reset();
        bind_channel(CH_REFERENCE, &reference);
    }
    void TearDown() override { bind_channel(CH_REFERENCE, nullptr); }

    // Records of a search starting at UG0, and an empty reference file.
    void reset() {
        reference.str("");
        PAR = Params{};
        SIM = SimState{};
        SCL = Scales{};
        SCL.UT = UT;
        PAR.DE.C.v = 1;
        PAR.OP.CU.v = ICRIT;
        PAR.EN.E.v = EPS;
        PAR.OP.PH.v = true;
        PAR.BI.UG.v = UG0;
        SIM.UGEFF = UG0 - 30.0;
    }

    // One search step with the drain current ID; returns DONE.
    bool step(double& iprev, double id) {
        SIM.CURD(1) = id;
        bool done = false;
        THRES(iprev, done);
        return done;
    }
    // The non-empty records of the reference file.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(reference.str());
        for (std::string s; std::getline(in, s);)
            if (s.find_first_not_of(' ') != std::string::npos) out.push_back(s);
        return out;
    }
};

// The gate voltage moved by the last steps, in volts.
double moved(double from) { return (PAR.BI.UG.v - from) * UT; }

// Exact comparisons of voltages built from the same scaled sums differ only by
// the rounding of one division by U_T: 1e-12 V.
constexpr double VTOL = 1e-12;

TEST_F(ThresholdSearch, FirstStepIsHalfAVoltTowardsTheCriterion) {
    struct Case { const char* what; double id; double step_volts; };
    const Case cases[] = {
        {"current below the criterion raises the gate", 1e-3 * ICRIT, +0.5},
        {"current above the criterion lowers the gate", 30.0 * ICRIT, -0.5},
    };
    for (const Case& c : cases) {
        reset();
        double iprev = 0.0;
        EXPECT_FALSE(step(iprev, c.id)) << c.what;
        EXPECT_NEAR(moved(UG0), c.step_volts, VTOL) << c.what;
        EXPECT_NEAR((SIM.UGEFF - (UG0 - 30.0)) * UT, c.step_volts, VTOL) << c.what;
        EXPECT_EQ(iprev, c.id) << c.what;
    }
}

TEST_F(ThresholdSearch, CurrentWithinToleranceEndsAtOnce) {
    double iprev = 0.0;
    EXPECT_TRUE(step(iprev, ICRIT * (1.0 + 0.5 * EPS)));
    EXPECT_EQ(PAR.BI.UG.v, UG0);
    EXPECT_EQ(SIM.IERR, StopCode::None);
    EXPECT_EQ(reference.str(), "\n           THRESHOLD VOLTAGE =      0.70 (V)\n");
}

TEST_F(ThresholdSearch, LineShowsTheSourceReferredVoltageWithTheDeviceSign) {
    PAR.DE.C.v = -1;               // p-channel: voltages are mirrored
    PAR.BI.US.v = 0.25 / UT;       // mirrored source voltage
    double iprev = 0.0;
    step(iprev, ICRIT);            // within tolerance: the gate stays at UG0
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "           THRESHOLD VOLTAGE =     -0.95 (V)");
}

TEST_F(ThresholdSearch, SecantStepIsCutToOneVolt) {
    double iprev = 0.0;
    step(iprev, 1e-6 * ICRIT);      // +0.5 V
    const double ug1 = PAR.BI.UG.v;
    // ln I grew by ln 2 over 0.5 V; the criterion is ln(5e5) further: about 9.5 V.
    EXPECT_FALSE(step(iprev, 2e-6 * ICRIT));
    EXPECT_NEAR(moved(ug1), 1.0, VTOL);
    EXPECT_EQ(iprev, 2e-6 * ICRIT);
}

TEST_F(ThresholdSearch, StepThatFallsBackBetweenThePointsIsHalved) {
    double iprev = 0.0;
    step(iprev, 0.25 * ICRIT);      // +0.5 V
    const double ug1 = PAR.BI.UG.v;
    // On sqrt(I): 0.5 -> 1.75 over +0.5 V, the criterion 1 lies 0.3 V back; that
    // step lands between the two points and is halved.
    EXPECT_FALSE(step(iprev, 1.75 * 1.75 * ICRIT));
    EXPECT_NEAR(moved(ug1), -0.15, 1e-9);
}

TEST_F(ThresholdSearch, NoDownwardStepWhileBelowTheCriterion) {
    double iprev = 0.0;
    step(iprev, 0.5 * ICRIT);       // +0.5 V
    const double ug1 = PAR.BI.UG.v;
    // The current fell while the gate rose: the secant would step down.
    EXPECT_FALSE(step(iprev, 0.4 * ICRIT));
    EXPECT_NEAR(moved(ug1), 1.0, VTOL);
}

TEST_F(ThresholdSearch, CurrentThatDoesNotRespondStopsTheSearch) {
    struct Case { const char* what; bool physck; bool done; StopCode ierr; double step_volts; };
    const Case cases[] = {
        {"with PHYSCK the search fails", true, true, StopCode::ThresholdFailed, 0.0},
        {"without PHYSCK it steps on", false, false, StopCode::None, -1.0},
    };
    for (const Case& c : cases) {
        reset();
        PAR.OP.PH.v = c.physck;
        double iprev = 0.0;
        step(iprev, 2.0 * ICRIT);   // -0.5 V
        const double ug1 = PAR.BI.UG.v;
        // Half a volt lower the current changed by a part in a million.
        EXPECT_EQ(step(iprev, 2.0 * ICRIT * (1.0 - 1e-6)), c.done) << c.what;
        EXPECT_EQ(SIM.IERR, c.ierr) << c.what;
        EXPECT_NEAR(moved(ug1), c.step_volts, VTOL) << c.what;
        EXPECT_EQ(lines().size(), 2u) << c.what;
    }
}

TEST_F(ThresholdSearch, SearchThatNeverSettlesEndsAfterAHundredSteps) {
    // A current that stays below the criterion whatever the gate voltage: every
    // step goes 1 V up, the stalled-current test never applies (it needs a falling step).
    struct Case { const char* what; bool physck; };
    const Case cases[] = {{"with PHYSCK", true}, {"without PHYSCK", false}};
    for (const Case& c : cases) {
        reset();
        PAR.OP.PH.v = c.physck;
        double iprev = 0.0;
        int calls = 0;
        bool done = false;
        while (!done && calls < 1000) {
            done = step(iprev, 0.5 * ICRIT);
            ++calls;
        }
        EXPECT_TRUE(done) << c.what;
        EXPECT_EQ(calls, 101) << c.what;   // 100 steps (the first of half a volt), then the stop
        EXPECT_EQ(SIM.IERR, StopCode::ThresholdFailed) << c.what;
        EXPECT_NEAR(PAR.BI.UG.v * UT, 0.7 + 0.5 + 99.0, VTOL) << c.what;
    }
}

// Synthetic drain current: exponential below VT (one decade per 3 U_T ln 10),
// quadratic above, continuous at VT where it equals the criterion.
double law(double ug, double vt) {
    const double m = 3.0;
    const double u = (ug - vt) / m;
    return u <= 0.0 ? ICRIT * std::exp(u) : ICRIT * (1.0 + u) * (1.0 + u);
}

TEST_F(ThresholdSearch, SearchFindsTheThresholdOfASyntheticLaw) {
    struct Case { const char* what; double vt_volts; };
    const Case cases[] = {
        {"threshold far above the start", 2.3},
        {"threshold a little above", 0.85},
        {"threshold below the start", -0.4},
    };
    for (const Case& c : cases) {
        reset();
        const double vt = c.vt_volts / UT;
        double iprev = 0.0;
        int calls = 0;
        bool done = false;
        while (!done && calls < 40) {
            done = step(iprev, law(PAR.BI.UG.v, vt));
            ++calls;
        }
        ASSERT_TRUE(done) << c.what;
        EXPECT_EQ(SIM.IERR, StopCode::None) << c.what;
        // Stopped by a step of at most EPS volts or a current within EPS of the
        // criterion; near VT the law changes by EPS over less than 3 U_T * EPS.
        EXPECT_NEAR(PAR.BI.UG.v * UT, c.vt_volts, 2.0 * EPS) << c.what;
        EXPECT_EQ(static_cast<int>(lines().size()), calls) << c.what;
        char last[64];
        std::snprintf(last, sizeof last, "           THRESHOLD VOLTAGE =%10.2f (V)", PAR.BI.UG.v * UT);
        EXPECT_EQ(lines().back(), last) << c.what;
    }
}

}  // namespace
