// Grid weight functions on small hand-made grids: the doping weights of
// BWFDOP.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/grid_weights.h"
#include "grid/grid.h"
#include "input/params.h"
#include "physics/scaling.h"
#include "run/sp.h"

namespace {

const double R = (1 + std::sqrt(5.0)) / 2;
constexpr double GARBAGE = 99;  // prefilled into every weight to show that it is written

// A grid of 3 columns and 4 rows in units of 1 um (L0 = 1e-4 cm): one oxide
// row above the interface row 2, silicon rows 2 .. 4. The doping threshold is
// R * 2e-6 cm = 0.0324 um: the x interval of 0.01 is below it.
class Weights : public ::testing::Test {
protected:
    void SetUp() override {
        PAR = Params{};
        SCL = Scales{};
        GRD = Grid{};
        SCL.L0 = 1e-4;
        SCL.RG = R;
        PAR.PR.NB.v = 1;
        set_grid({0, 1, 1.01}, {-0.5, 0, 1, 2}, 2, 4);
        for (int i = 1; i < MAXLINES; ++i) WFX(i) = WFY(i) = GARBAGE;
    }
    static void set_grid(const std::vector<double>& x, const std::vector<double>& y, short jsurf,
                         short jbot) {
        GRD.NX = GRD.NY = 0;
        for (double v : x) GRD.X(++GRD.NX) = v;
        for (double v : y) GRD.Y(++GRD.NY) = v;
        for (int i = 1; i < GRD.NX; ++i) GRD.HX(i) = GRD.X(i + 1) - GRD.X(i);
        for (int j = 1; j < GRD.NY; ++j) GRD.HY(j) = GRD.Y(j + 1) - GRD.Y(j);
        GRD.JSURF = jsurf;
        GRD.JBOT = jbot;
        GRD.NYSI = short(jbot - jsurf + 1);
        GRD.NPSI = GRD.NYSI * GRD.NX;
        GRD.NXNY = GRD.NX * GRD.NY;
        SCL.LSOI = jbot < GRD.NY;
    }
    void doping_weights(std::vector<double> cnet) {
        std::vector<double> w(GRD.NPSI, GARBAGE);
        BWFDOP(Arr1<double>(cnet.data(), int(cnet.size())), WFX.view(), WFY.view(),
               Arr1<double>(w.data(), int(w.size())));
    }

    Vec1<double, MAXLINES - 1> WFX, WFY;
};

// Doping measure 0.35 * sign(C) * log10(|C| / NB)^1.25 at ten times the
// substrate doping (log 1) and at 1e16 times (16^1.25 = 32); at or below the
// substrate level |C| counts as 1.001 NB (single precision), which a
// separate evaluation puts at 2.19307e-5.
const double W10 = sp(0.35f);
const double W16 = 32 * sp(0.35f);
constexpr double W_FLOOR = 2.1930698283895284e-05;

// The measure and the maxima are a few operations on exact powers of ten:
// 1e-12 is far above their rounding.
constexpr double TOL = 1e-12;

}  // namespace

TEST_F(Weights, DopingStepsAcrossEachInterval) {
    // Silicon rows (columns 1, 2, 3):   W of the row:
    //   10     1e16   -10                 0.35   11.2  -0.35
    //  -10     10     -10                -0.35   0.35  -0.35
    //  -0.5    10      0.5               -floor  0.35  +floor
    doping_weights({10, 1e16, -10, -10, 10, -10, -0.5, 10, 0.5});
    // x: interval 1 takes its largest step (row 1); interval 2 is too short.
    EXPECT_NEAR(WFX(1), W16 - W10, TOL);
    EXPECT_EQ(WFX(2), 0.0);
    // y: the oxide interval is 0; interval 2 (rows 1-2) takes column 2; the
    // last silicon interval 3 of a bulk device counts double.
    EXPECT_EQ(WFY(1), 0.0);
    EXPECT_NEAR(WFY(2), W16 - W10, TOL);
    EXPECT_NEAR(WFY(3), 2 * (W10 + W_FLOOR), TOL);
}

TEST_F(Weights, DopingAtOrBelowTheSubstrateLevelCountsAlike) {
    // 0.5 NB and NB give the same measure, -0.5 NB its negative.
    set_grid({0, 1, 2}, {-0.5, 0, 1}, 2, 3);
    doping_weights({0.5, 1, -0.5, 0.5, 1, -0.5});
    EXPECT_EQ(WFX(1), 0.0);
    EXPECT_NEAR(WFX(2), 2 * W_FLOOR, 1e-17);  // 1e-17: the rounding of a value of 4e-5
    EXPECT_EQ(WFY(2), 0.0);
}

TEST_F(Weights, UniformDopingGivesNoWeight) {
    doping_weights(std::vector<double>(9, -1e3));
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(WFX(i), 0.0) << "x interval " << i;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(WFY(j), 0.0) << "y interval " << j;
}

TEST_F(Weights, AFilmBottomIsNotDoubledAndNothingBelowItCounts) {
    // Silicon rows 2 and 3 on a buried insulator (row 4).
    set_grid({0, 1, 1.01}, {-0.5, 0, 1, 2}, 2, 3);
    doping_weights({10, 10, 10, -10, -10, -10});
    EXPECT_NEAR(WFY(2), 2 * W10, TOL);
    EXPECT_EQ(WFY(3), 0.0);
    EXPECT_EQ(WFX(1), 0.0);
}
