// Grid adaption: the golden-ratio splits of CHECKZ with their grading, the
// split limit, the capacity, extension and trimming; CHECK's required extent,
// its adaption log and its verdict on the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "grid/grid_adaption.h"
#include "grid/grid_generation.h"
#include "grid/grid_test_device.h"
#include "grid/mesh_lines.h"
#include "support/channels.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/scales_300k.h"

namespace {

const double R = (1 + std::sqrt(5.0)) / 2;
const double LEFT = 2 - R;   // split fraction with the smaller part on the left (0.382)
const double RIGHT = R - 1;  // split fraction with the smaller part on the right (0.618)

// Positions are sums and products of a few values near 1: 1e-12 is far above
// their rounding and far below any misplaced line.
constexpr double TOL = 1e-12;

// One direction's lines, spacings and interval weights, as CHECKZ sees them.
struct Direction {
    Vec1<double, MAXLINES> X, H, W;
    short N = 0;

    Direction(const std::vector<double>& lines, const std::vector<double>& weights) {
        for (double x : lines) X(++N) = x;
        for (int i = 1; i < N; ++i) H(i) = X(i + 1) - X(i);
        for (int i = 1; i <= int(weights.size()); ++i) W(i) = weights[i - 1];
    }
    void adapt(double lo, double hi, double ha, short nmax = MAXLINES) {
        CHECKZ(X.view(), H.view(), lo, hi, ha, W.view(), N, nmax, R);
    }
    std::vector<double> lines() const {
        std::vector<double> v;
        for (int i = 1; i <= N; ++i) v.push_back(X(i));
        return v;
    }
};

// Lines as expected, and spacings their differences.
void expect_lines(const Direction& d, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(d.N, short(want.size())) << what;
    for (int i = 1; i <= d.N; ++i)
        EXPECT_NEAR(d.X(i), want[i - 1], TOL) << what << " at line " << i;
    for (int i = 1; i < d.N; ++i)
        EXPECT_EQ(d.H(i), d.X(i + 1) - d.X(i)) << what << " at spacing " << i;
}

// Spacings 0.5 next to an interval of 1 starting at x = 1: with ha = 0.6 the
// neighbours are too small for grading, so a split adds exactly one line.
const std::vector<double> BUMP = {0, 0.5, 1, 2, 2.5, 3};
constexpr double BUMP_HA = 0.6;

}  // namespace

TEST(Checkz, SplitFractionFollowsTheNeighbourWeights) {
    struct Case {
        const char* what;
        std::vector<double> lines, weights, want;
        int split;            // interval split
        double theta;         // fraction of the split
    };
    const Case cases[] = {
        {"tie between equal neighbours: smaller part on the left", BUMP, {0, 0, 5, 0, 0},
         {0, 0.5, 1, 1 + LEFT, 2, 2.5, 3}, 3, LEFT},
        {"heavier right neighbour: smaller part on the right", BUMP, {0, 0, 5, 0.5, 0},
         {0, 0.5, 1, 1 + RIGHT, 2, 2.5, 3}, 3, RIGHT},
        {"magnitudes decide: a weight of -2 on the left outweighs 1 on the right", BUMP,
         {0, -2, 5, 1, 0}, {0, 0.5, 1, 1 + LEFT, 2, 2.5, 3}, 3, LEFT},
        {"first interval: smaller part inside", {0, 1, 1.5, 2, 2.5}, {5, 0, 0, 0},
         {0, RIGHT, 1, 1.5, 2, 2.5}, 1, RIGHT},
        {"last interval: smaller part inside", {0, 0.5, 1, 1.5, 2.5}, {0, 0, 0, 5},
         {0, 0.5, 1, 1.5, 1.5 + LEFT, 2.5}, 4, LEFT},
        {"a single interval", {0, 1}, {5}, {0, RIGHT, 1}, 1, RIGHT},
    };
    for (const auto& c : cases) {
        Direction d(c.lines, c.weights);
        d.adapt(c.lines.front(), c.lines.back(), BUMP_HA);
        expect_lines(d, c.want, c.what);
        // The two parts share the weight, made negative, and are never chosen again.
        EXPECT_NEAR(d.W(c.split), -5 * c.theta, TOL) << c.what;
        EXPECT_NEAR(d.W(c.split + 1), -5 * (1 - c.theta), TOL) << c.what;
    }
    Direction tie(BUMP, {0, 0, 5, 0, 0});
    tie.adapt(0, 3, BUMP_HA);
    EXPECT_NEAR(tie.W(3), -1.90983, 1e-5);
    EXPECT_NEAR(tie.W(4), -3.09017, 1e-5);
}

TEST(Checkz, AnIntervalNotLongerThanTheStepIsNotSplit) {
    // Interval 2 (0.5 <= ha) has the largest weight: it is set to 0 and the
    // next one, whose neighbours now tie at 0, is split instead.
    Direction d(BUMP, {0, 9, 5, 0, 0});
    d.adapt(0, 3, BUMP_HA);
    expect_lines(d, {0, 0.5, 1, 1 + LEFT, 2, 2.5, 3}, "small interval skipped");
    EXPECT_EQ(d.W(2), 0.0);
}

TEST(Checkz, GradingCutsTheRightNeighbourAndWalksLeftOutward) {
    const double t = LEFT;
    struct Case {
        const char* what;
        std::vector<double> lines, weights, want;
    };
    const Case cases[] = {
        // Right: the piece of 8 next to the split is cut at 0.382 three times,
        // until it is below 1.001 R times the right piece of 0.618; left: the
        // unit interval is split once, its outer piece of 0.618 then fits.
        {"right neighbour cut down, left neighbour split once", {0, 1, 2, 10}, {0, 5, 0},
         {0, RIGHT, 1, 1 + t, 2, 2 + 8 * t * t * t, 2 + 8 * t * t, 2 + 8 * t, 10}},
        // Left: the unit interval is split at 0.618, then its outer piece of 0.618
        // is compared with the 8 and that is split at 0.618: the 3.06 left
        // between them is not graded again.
        {"left walk compares the outer part with the next interval", {0, 8, 9, 10}, {0, 0, 5},
         {0, 8 * RIGHT, 8, 8 + RIGHT, 9, 9 + t, 10}},
    };
    for (const auto& c : cases) {
        Direction d(c.lines, c.weights);
        d.adapt(c.lines.front(), c.lines.back(), 0.01);
        expect_lines(d, c.want, c.what);
        for (int i = 1; i < d.N; ++i) EXPECT_LE(d.W(i), 0.0) << c.what << " weight " << i;
    }
}

TEST(Checkz, NoNewSplitAfterTenLinesButTheLastGradingRunsToItsEnd) {
    // Nine unit intervals (weights 20 .. 12) between spacings of 0.5 take one
    // line each; the tenth (weight 11) sits before a spacing of 8 and takes
    // four; the unit interval of weight 10 is then left alone.
    std::vector<double> spacing, weight;
    for (int k = 0; k < 10; ++k) {
        spacing.insert(spacing.end(), {0.5, 1});
        weight.insert(weight.end(), {0, 20.0 - k});
    }
    spacing.insert(spacing.end(), {8, 0.5, 1, 0.5});
    weight.insert(weight.end(), {0, 0, 10, 0});
    std::vector<double> lines = {0};
    for (double h : spacing) lines.push_back(lines.back() + h);
    Direction d(lines, weight);
    d.adapt(lines.front(), lines.back(), BUMP_HA);
    EXPECT_EQ(d.N, short(lines.size()) + 9 + 4);
    int untouched = 0;
    for (int i = 1; i < d.N; ++i) {
        if (d.W(i) > 1) {
            ++untouched;
            EXPECT_EQ(d.W(i), 10.0);
            EXPECT_NEAR(d.H(i), 1.0, TOL);
        }
    }
    EXPECT_EQ(untouched, 1);
}

TEST(Checkz, ExtensionAndTrimmingReachTheExtentWithinTheStep) {
    const std::vector<double> unit = {0, 1, 2, 3, 4, 5};
    const std::vector<double> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* what;
        std::vector<double> lines;
        double lo, hi, ha;
        std::vector<double> want;
    };
    const Case cases[] = {
        {"each new spacing R times the last", unit, -3, 7, 0.01,
         {-R - R * R, -R, 0, 1, 2, 3, 4, 5, 5 + R, 5 + R + R * R}},
        {"an extent within the step needs no line", unit, -0.005, 5.005, 0.01, unit},
        {"an extent just beyond the step does", unit, -0.02, 5.02, 0.01,
         {-R, 0, 1, 2, 3, 4, 5, 5 + R}},
        {"lines trimmed to one beyond the extent", ten, 2.5, 7.5, 0.01, {2, 3, 4, 5, 6, 7, 8}},
        // lo - ha = 1 = X(2) and hi + ha = 9 = X(N - 1): both still go.
        {"trimming at exactly the step", ten, 1.25, 8.75, 0.25, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        Direction d(c.lines, std::vector<double>(c.lines.size() - 1, 0.0));
        d.adapt(c.lo, c.hi, c.ha);
        expect_lines(d, c.want, c.what);
        for (int i = 1; i < d.N; ++i) EXPECT_EQ(d.W(i), 0.0) << c.what << " weight " << i;
    }
}

TEST(Checkz, CapacityStopsRefinementAndExtensionButNotTrimming) {
    // The unit intervals from 1 and from 2.5 both need a split; the first one
    // reaches the capacity of 7, and no line is prepended towards -5.
    const std::vector<double> lines = {0, 0.5, 1, 2, 2.5, 3.5};
    Direction full(lines, {0, 0, 5, 0, 4});
    full.adapt(-5, 3.5, BUMP_HA, 7);
    expect_lines(full, {0, 0.5, 1, 1 + LEFT, 2, 2.5, 3.5}, "refinement and extension stopped");
    EXPECT_EQ(full.W(6), 4.0);
    // The lines beyond 1.2 + ha are still trimmed down to one.
    Direction trimmed(lines, {0, 0, 5, 0, 4});
    trimmed.adapt(-5, 1.2, BUMP_HA, 7);
    expect_lines(trimmed, {0, 0.5, 1, 1 + LEFT, 2}, "trimming at the capacity");
}

namespace {

// A hand-made grid in units of 1 um (L0 = 1e-4 cm) at U_T = 1/32 V, so that
// 1 V is 32; with N_B = 64 the depletion width at zero bias is sqrt(2 * 32 / 64) = 1.
// The contacts end at x = -1 and start at x = 2; both junctions are 0.25 deep.
// All extents are then exact binary fractions.
class Check : public support::GuardedTest {
protected:
    void SetUp() override {
        support::clear_records();
        SCL.L0 = 1e-4;
        SCL.UT = 0.03125;
        SCL.RG = R;
        SCL.D1 = SCL.D2 = 0.25;
        PAR.PR.NB.v = 64;
        set_grid({-2, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3},
                 {-0.04, -0.02, 0, 0.125, 0.25, 0.75, 1.25, 1.75});
        for (int i = 1; i < MAXLINES; ++i) WFX(i) = WFY(i) = 0.5;
    }

    // A bulk grid of the lines x and y with the source contact ending at the
    // line x = -1, the drain contact starting at x = 2 and the surface at y = 0
    // (the gate lines play no part in the check).
    static void set_grid(const std::vector<double>& x, const std::vector<double>& y) {
        auto line = [](const std::vector<double>& v, double at) {
            return static_cast<short>(std::find(v.begin(), v.end(), at) - v.begin() + 1);
        };
        support::hand_grid(x, y, {line(x, -1), 0, 0, line(x, 2), 0, line(y, 0)});
    }
    bool check() {
        bool done = false;
        CHECK(WFX.view(), WFY.view(), done);
        return done;
    }
    std::vector<std::string> reference_lines() const { return support::lines_of(reference.str()); }

    Vec1<double, MAXLINES - 1> WFX, WFY;
    support::BoundChannels channels;
    std::ostringstream& reference = channels.reference;
};

}  // namespace

TEST_F(Check, AFineGridStaysAsItIsWithoutALog) {
    // lo = -1 - 1 = X(1), hi = 2 + 1 = X(NX); depth max(0.25 + 1.5, 0.75) = Y(NY);
    // a weight of exactly 1 is fine.
    WFY(4) = 1;
    const Grid before = GRD;
    EXPECT_TRUE(check());
    EXPECT_EQ(reference.str(), "");
    ASSERT_EQ(GRD.NX, before.NX);
    ASSERT_EQ(GRD.NY, before.NY);
    for (int i = 1; i <= GRD.NX; ++i) EXPECT_EQ(GRD.X(i), before.X(i));
    for (int j = 1; j <= GRD.NY; ++j) EXPECT_EQ(GRD.Y(j), before.Y(j));
}

TEST_F(Check, LogsIntervalsAndExtentBeforeChangingTheGrid) {
    // Source and drain 3 V reverse biased: w = sqrt(2 * 128 / 64) = 2.
    PAR.BI.US.v = PAR.BI.UD.v = 96;
    WFX(4) = 5;    // x from 0 to 0.5
    WFY(4) = 2.5;  // y from 0.125 to 0.25
    EXPECT_FALSE(check());
    const std::vector<std::string> want = {
        "",
        "           START OF GRID ADAPTION",
        "           D  I      Z         DZ      BWF",
        "           X  0   -3.0000",
        "           X  4    0.2500    0.5000  5.00E+00",
        "           X 10    4.0000",
        "           Y  4    0.1875    0.1250  2.50E+00",
        "           Y  9    3.2500",
        "            END  OF GRID ADAPTION",
        "",
    };
    EXPECT_EQ(reference_lines(), want);
    // The grid now reaches the extent: x from -3 to 4, y down to 3.25, within the step.
    const double ha = R * sp(5e-8f) / 1e-4;
    EXPECT_LE(GRD.X(1), -3 + ha);
    EXPECT_GE(GRD.X(GRD.NX), 4 - ha);
    EXPECT_GE(GRD.Y(GRD.NY), 3.25 - ha);
}

TEST_F(Check, RequiredExtentFromBiasAndJunctionDepths) {
    // A narrow grid that every extent exceeds, so that both x boundary lines and
    // the y boundary line show it.
    set_grid({-1.2, -1, 0, 1, 2, 2.2}, {-0.02, 0, 0.1, 0.3, 0.5});
    struct Case {
        const char* what;
        double US, UD, UB, d;  // biases (units of U_T) and both junction depths
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"zero bias: widths 1", 0, 0, 0, 0.25,
         {"X  0   -2.0000", "X  7    3.0000", "Y  6    1.7500"}},
        {"forward-biased source: width 0, twice the junction depth", -100, 0, 0, 0.25,
         {"X  0   -1.5000", "X  7    3.0000", "Y  6    1.7500"}},
        {"reverse-biased drain: width 2", 0, 96, 0, 0.25,
         {"X  0   -2.0000", "X  7    4.0000", "Y  6    3.2500"}},
        {"bulk bias widens both", 0, 0, -96, 0.25,
         {"X  0   -3.0000", "X  7    4.0000", "Y  6    3.2500"}},
        {"deep junctions: twice and three times the depth", 0, 0, 0, 0.875,
         {"X  0   -2.7500", "X  7    3.7500", "Y  6    2.6250"}},
    };
    for (const auto& c : cases) {
        set_grid({-1.2, -1, 0, 1, 2, 2.2}, {-0.02, 0, 0.1, 0.3, 0.5});
        PAR.BI.US.v = c.US;
        PAR.BI.UD.v = c.UD;
        PAR.BI.UB.v = c.UB;
        SCL.D1 = SCL.D2 = c.d;
        reference.str("");
        check();
        const std::vector<std::string> lines = reference_lines();
        ASSERT_EQ(lines.size(), 8u) << c.what;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[3 + k], "           " + c.want[k]) << c.what;
    }
}

TEST_F(Check, AFilmIsNeverExtendedBelowItsBottom) {
    // Without the film flag the depth of 1.75 needs more lines below 1.25.
    set_grid({-2, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3}, {-0.04, -0.02, 0, 0.125, 0.25, 0.75, 1.25});
    SCL.LSOI = true;
    EXPECT_TRUE(check());
    EXPECT_EQ(reference.str(), "");
    EXPECT_EQ(GRD.NY, 7);
    SCL.LSOI = false;
    EXPECT_FALSE(check());
    EXPECT_GT(GRD.NY, 7);
}

TEST_F(Check, LinesMovedWithoutAChangeOfTheirCountAreAChange) {
    // One line beyond each end of the extent [-2, 3] goes, and the split of the
    // interval from 0 to 0.5 with the grading of its left neighbour adds two:
    // the count stays, but the source contact edge x = -1 moves from line 3 to 2.
    set_grid({-3, -2.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3.5, 4},
             {-0.04, -0.02, 0, 0.125, 0.25, 0.75, 1.25, 1.75});
    WFX(5) = 5;
    EXPECT_FALSE(check());
    EXPECT_EQ(GRD.NX, 11);
    EXPECT_EQ(GRD.X(2), -1.0);
}

TEST(CheckOnTheInitialGrid, ExtendsOnceThenAcceptsAndKeepsTheStructuralLines) {
    // The 1 um device at 300 K with 1e16 cm^-3 substrate doping: twice the
    // 0.25 um junction depth (more than the depletion width of 0.36 um) reaches
    // beyond the outer key lines, 0.12 um from the contacts; once extended, the
    // grid is accepted.
    const support::GlobalsGuard guard;
    grid_test::set_device();
    SCL.UT = support::UT_300K;
    PAR.PR.NB.v = 1e16 / support::C0_300K;
    SCL.D1 = SCL.D2 = std::min(grid_test::L / 4, 1e-4 / grid_test::L0);
    GRID();
    FIMILE();
    const short nx = GRD.NX;
    Vec1<double, MAXLINES - 1> WFX, WFY;
    bool done = false;
    CHECK(WFX.view(), WFY.view(), done);
    EXPECT_FALSE(done);
    EXPECT_GT(GRD.NX, nx);
    ASSERT_NO_THROW(FIMILE());
    EXPECT_EQ(GRD.X(GRD.IXG1), 0.0);
    EXPECT_EQ(GRD.X(GRD.IXG2), grid_test::L);
    CHECK(WFX.view(), WFY.view(), done);
    EXPECT_TRUE(done);
}

// A grid refined K times is adapted as the unrefined grid is, on every K-th
// line, and cut into K parts again: with the weight of a channel interval
// shared by its K parts (each carrying a K-th, as a potential step does), the
// refined grid is the adapted unrefined grid cut K times, line for line.
TEST(CheckOnARefinedGrid, AdaptsEveryKthLineAndCutsItsIntervalsAgain) {
    const support::GlobalsGuard guard;
    // The adapted unrefined grid: the first channel interval carries weight 3.
    auto adapted = [](short K) {
        grid_test::set_device();
        SCL.UT = support::UT_300K;
        PAR.PR.NB.v = 1e16 / support::C0_300K;
        SCL.D1 = SCL.D2 = std::min(grid_test::L / 4, 1e-4 / grid_test::L0);
        RUN.refine = K;
        GRID();
        FIMILE();
        Vec1<double, MAXLINES - 1> WFX, WFY;
        for (int p = 1; p <= K; ++p) WFX((GRD.IXG1 - 1) + p) = 3.0 / K;
        bool done = false;
        CHECK(WFX.view(), WFY.view(), done);
        EXPECT_FALSE(done) << "K=" << K;
        FIMILE();
        return GRD;
    };
    const Grid unrefined = adapted(1);
    for (short K : {2, 3, 4}) {
        const Grid refined = adapted(K);
        const auto expect_cut = [K](const Vec1<double, MAXLINES>& fine, short n, const Vec1<double, MAXLINES>& lines,
                                    short coarse_n, const char* d) {
            ASSERT_EQ(n, (coarse_n - 1) * K + 1) << d << " K=" << K;
            for (int i = 1; i <= coarse_n - 1; ++i)
                for (int p = 0; p < K; ++p)
                    EXPECT_NEAR(fine(1 + (i - 1) * K + p), lines(i) + (lines(i + 1) - lines(i)) * p / K,
                                TOL * std::fabs(lines(i)) + TOL)
                        << d << " K=" << K << " interval " << i << " part " << p;
        };
        expect_cut(refined.X, refined.NX, unrefined.X, unrefined.NX, "x");
        expect_cut(refined.Y, refined.NY, unrefined.Y, unrefined.NY, "y");
        EXPECT_EQ(refined.IXG1, 1 + (unrefined.IXG1 - 1) * K) << "the gate edge stays a line";
    }
}
