// Grid weight functions on small hand-made grids: the doping weights of
// BWFDOP, and the potential, current and generation rules of BWF1D.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/grid_weights.h"
#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/slot_file.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/slot_file.h"

namespace {

const double R = (1 + std::sqrt(5.0)) / 2;
constexpr double GARBAGE = 99;  // prefilled into every weight to show that it is written

// A hand-made grid of the lines x and y with the silicon rows jsurf .. jbot, a
// film when jbot is above the last row, and the gate face on the row above. The
// contact and gate columns are left unset (0): the doping weights do not use them.
void set_grid(const std::vector<double>& x, const std::vector<double>& y, short jsurf,
              short jbot) {
    const bool film = jbot < static_cast<short>(y.size());
    support::hand_grid(x, y, {0, 0, 0, 0, short(jsurf - 1), jsurf, short(film ? jbot : 0)});
}

// A grid of 3 columns and 4 rows in units of 1 um (L0 = 1e-4 cm): one oxide
// row above the interface row 2, silicon rows 2 .. 4. The doping threshold is
// R * 2e-6 cm = 0.0324 um: the x interval of 0.01 is below it.
class Weights : public support::GuardedTest {
protected:
    void SetUp() override {
        support::clear_records();
        SCL.L0 = 1e-4;
        SCL.RG = R;
        PAR.PR.NB.v = 1;
        set_grid({0, 1, 1.01}, {-0.5, 0, 1, 2}, 2, 4);
        for (int i = 1; i < MAXLINES; ++i) WFX(i) = WFY(i) = GARBAGE;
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

namespace {

// A grid of 6 columns and 5 rows in units of 1 um at U_T = 0.03 V (so that
// U_T/3 = 0.01 and U_T/1.5 = 0.02), C0 = 1, I0 = 1. Row 1 is oxide, rows 2 .. 5
// silicon, all of them continuity rows. The last x interval (5e-4) is below
// the potential and generation thresholds R * 5e-8 cm and R * 6e-7 cm.
// Contacts: columns 1 and 5 on; gate columns 2 .. 4; junction columns 3 and 4
// and rows 1 and 2 give the channel window of columns 2 .. 4 and rows 2 .. 3.
class OneDimWeights : public support::GuardedTest {
protected:
    void SetUp() override {
        support::clear_records();
        SCL.L0 = 1e-4;
        SCL.RG = R;
        SCL.UT = 0.03;
        SCL.C0 = 1;
        SCL.I0 = 1;
        PAR.OP.MO.v = 1;
        set_continuity_grid({0, 1, 2, 3, 4, 4.0005}, {-1, 0, 1, 2, 3}, 5);
        SIM.IXJS = 3;
        SIM.IXJD = 4;
        SIM.NJS = 1;
        SIM.NJD = 2;
        support::open_slot_file();
        store_currents(SJTN, {});
        store_currents(SJLN, {});
        for (int i = 1; i < MAXLINES; ++i) WFX(i) = WFY(i) = 0;
    }
    void TearDown() override { SLTDEL(); }

    // Lines and silicon rows 2 .. jbot, with the contact and gate columns described above;
    // all silicon rows carry the continuity equations.
    void set_continuity_grid(const std::vector<double>& x, const std::vector<double>& y,
                             short jbot) {
        const bool film = jbot < static_cast<short>(y.size());
        support::hand_grid(x, y, {1, 2, 4, 5, 1, 2, short(film ? jbot : 0)});
        SIM.NYC = GRD.NYSI;
        SIM.NPC = short(GRD.NX * SIM.NYC);
        psi.assign(GRD.NXNY, 0.0);
    }
    // PSI(i, j) of the grid.
    double& at(int i, int j) { return psi[(i - 1) + (j - 1) * GRD.NX]; }

    struct Link {
        int i, jj;
        double J;
    };
    // Current densities of the channel carriers in slot SJTN (NPC - NX values)
    // or SJLN (NPC - 1), zero except at the given links.
    void store_currents(int slot, std::vector<Link> links) {
        const int n = slot == SJTN ? SIM.NPC - GRD.NX : SIM.NPC - 1;
        std::vector<double> J(n, 0.0);
        for (const Link& l : links) J[(l.i - 1) + (l.jj - 1) * GRD.NX] = l.J;
        SLTPUT(Arr1<double>(J.data(), n), KSLOT(slot), short(n));
    }
    void weights(bool solved) {
        std::vector<double> a(SIM.NPC, GARBAGE), w(GRD.NXNY, GARBAGE);
        BWF1D(Arr1<double>(psi.data(), GRD.NXNY), Arr1<double>(a.data(), SIM.NPC), WFX.view(),
              WFY.view(), Arr1<double>(w.data(), GRD.NXNY), solved);
    }
    void expect_weights(const std::vector<double>& wfx, const std::vector<double>& wfy,
                        double tol, const char* what) {
        for (int i = 1; i <= int(wfx.size()); ++i)
            EXPECT_NEAR(WFX(i), wfx[i - 1], tol) << what << ": x interval " << i;
        for (int j = 1; j <= int(wfy.size()); ++j)
            EXPECT_NEAR(WFY(j), wfy[j - 1], tol) << what << ": y interval " << j;
    }

    std::vector<double> psi;
    Vec1<double, MAXLINES - 1> WFX, WFY;
};

}  // namespace

TEST_F(OneDimWeights, BeforeASolutionOnlyTheSurfacePotentialCounts) {
    const std::vector<double> surface = {0, 10, 40, 41, 50, 80};
    for (int i = 1; i <= 6; ++i) {
        at(i, 1) = 1000 * i;  // oxide: not looked at
        at(i, 2) = surface[i - 1];
        at(i, 3) = -1000 * i;
    }
    for (int i = 1; i < MAXLINES; ++i) WFX(i) = WFY(i) = GARBAGE;
    weights(false);
    // U_T / 2.5 = 0.012 per unit step; the last interval is too short.
    expect_weights({0.12, 0.36, 0.012, 0.108, 0}, {0, 0, 0, 0}, 1e-12, "surface");
}

TEST_F(OneDimWeights, PotentialStepsOverTheGridAndInTheChannelWindow) {
    // PSI = a(i) + b(j), with a larger x step in row 5 (interval 1) and in row 4
    // (interval 2, which also makes the y steps at column 3 larger).
    const double a[] = {0, 10, 30, 60, 100, 150}, b[] = {0, 1, 3, 6, 10};
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 6; ++i) at(i, j) = a[i - 1] + b[j - 1];
    at(1, 5) -= 100;
    at(3, 4) += 25;
    // Entry indicator; it counts four times, and not at all on the short interval.
    const double ix[] = {5, 0, 10, 0, 7}, iy[] = {0, 0, 10, 0};
    for (int i = 1; i <= 5; ++i) WFX(i) = ix[i - 1];
    for (int j = 1; j <= 4; ++j) WFY(j) = iy[j - 1];
    weights(true);
    // x: 1: row 5 step 110; 2: row 4 step 45 beats the window's 2 * 20; 3: the
    // window's 2 * 30 beats the indicator's 40; 4: outside the window.
    // y: 2: the window's 2 * 2; 3 (outside the window rows): indicator 40 beats
    // 28; 4: step 96 at column 1; 1 copies 2.
    expect_weights({1.1, 0.45, 0.6, 0.4, 0}, {0.04, 0.04, 0.4, 0.96}, 1e-12, "potential");
}

TEST_F(OneDimWeights, VerticalLinksWeightedByTheirShareOfTheDrainCurrent) {
    // Reference current 2: weight 10 per unit of the link's drain current, its
    // drop of the drain weight (1 + g_x)(-g_y) times the box width (1 for the
    // columns 3 and 4) times J. Links outside the window columns 2 .. 4 or in
    // the last vertical row 3 carry 100 unseen.
    const double gx[] = {-1, -1, 0, -0.5, 0, 0}, gy[] = {-1, -0.75, -0.25, 0};
    for (int i = 1; i <= 6; ++i) WGT.GX(i) = gx[i - 1];
    for (int r = 1; r <= 4; ++r) WGT.GY(r) = gy[r - 1];
    SIM.CURD(1) = -2;
    store_currents(SJTN, {{3, 1, -0.1}, {4, 2, 0.3}, {1, 1, 100}, {5, 2, 100}, {2, 3, 100}});
    weights(true);
    // |0.25 * 1 * 0.1| = 0.025 at (3, 1) for intervals 2 and 3; |0.5 * 0.5 * 0.3|
    // = 0.075 at (4, 2) for interval 3.
    expect_weights({0, 0.25, 0.75, 0, 0}, {0, 0, 0, 0}, 1e-12, "vertical current");

    // Without drain current the reference is 1e-10 A (single precision) over |I0|.
    SIM.CURD(1) = 0;
    SCL.I0 = -1e-5;
    store_currents(SJTN, {{3, 1, -1e-7}});
    weights(true);
    EXPECT_NEAR(WFX(2), 20 * 2.5e-8 / (sp(1e-10f) / 1e-5), 1e-12);
}

TEST_F(OneDimWeights, LateralLinksWeightedByTheirShareOfTheDrainCurrent) {
    // Weight 10 per unit of the link's drain current on the lateral links of
    // intervals 2 .. 3: the drop 0.5 of g_x times -g_y = 1 times the face (0.5
    // at the interface and the last row, 1 between) times J. Links of interval 1
    // or 4 or in the last continuity row carry 100 unseen.
    for (int r = 1; r <= 4; ++r) WGT.GY(r) = -1;
    for (int i = 1; i <= 6; ++i) WGT.GX(i) = -0.5 * i;
    SIM.CURD(1) = 2;
    store_currents(SJLN, {{3, 1, -0.2}, {2, 3, 0.2}, {1, 1, 100}, {4, 1, 100}, {2, 4, 100}});
    weights(true);
    // 0.5 * 0.5 * 0.2 = 0.05 in row 1 for y interval 2 (rows 1-2); 1 * 0.5 * 0.2
    // = 0.1 in row 3 for y interval 3 (rows 2-3); y interval 4 is not weighted.
    expect_weights({0, 0, 0, 0, 0}, {0.5, 0.5, 1.0, 0}, 1e-12, "lateral current");
}

namespace {

// A potential well: -10 in columns 3 and 4, 0 elsewhere, so the field is 10
// along +x over interval 2 and along -x over interval 4.
void set_well(std::vector<double>& psi, int nx, int ny) {
    for (int j = 1; j <= ny; ++j)
        for (int i = 3; i <= 4; ++i) psi[(i - 1) + (j - 1) * nx] = -10;
}

// Decades of G_ref (single precision) in 10^22 and the floor log10(1.001f).
const double DELTA = std::log10(1e22 / sp(1e22f));
constexpr double DECADE_FLOOR = 0.0004340977536430068;

}  // namespace

TEST_F(OneDimWeights, GenerationAlongTheCurrentAtTheAvalancheLevels) {
    set_well(psi, 6, 5);
    PAR.RE.A(1).v = 1;
    PAR.RE.B(1).v = -10;  // exp(B / E) = 1/e at the field 10
    const double e = std::exp(1.0);
    // Current with the field on interval 2 (J > 0 against the potential drop)
    // and on interval 4 (J < 0), rates 1e24 and 1e25: 2 and 3 decades above
    // 1e22; row 2 has the field but no current, and there the sign is wrong.
    store_currents(SJLN, {{2, 1, e * 1e24}, {4, 1, -e * 1e25}, {2, 2, -e * 1e30}});
    PAR.OP.MO.v = 3;
    weights(true);
    // Below the avalanche levels only the potential counts: 2 * 10 U_T/3 in the window.
    expect_weights({0, 0.2, 0, 0.1, 0}, {0, 0, 0, 0}, 1e-12, "MO 3");

    PAR.OP.MO.v = 4;
    weights(true);
    const double hg = R * sp(6e-7f) / 1e-4, f = DECADE_FLOOR;
    const double wy = (1 - hg) * (3 + DELTA + 3 * f) / 4;  // the four nodes around (4, 1)
    expect_weights({(1 - hg) * f, (1 - hg) * (2 + DELTA), (1 - hg) * f, (1 - hg) * (3 + DELTA), 0},
                   {wy, wy, (1 - hg) * f, (1 - hg) * f}, 1e-12, "MO 4");
}

TEST_F(OneDimWeights, ACriticalFieldOfZeroGivesNoRateWithoutField) {
    set_well(psi, 6, 5);
    PAR.RE.A(1).v = 1;
    PAR.RE.B(1).v = -0.0;  // given as 0: the rate is A |J| wherever there is a field
    PAR.OP.MO.v = 4;
    const double e = std::exp(1.0);
    store_currents(SJLN, {{2, 1, e * 1e24}, {1, 1, 1e30}});
    weights(true);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(std::isfinite(WFX(i))) << "x interval " << i;
    for (int j = 1; j <= 4; ++j) EXPECT_TRUE(std::isfinite(WFY(j))) << "y interval " << j;
    const double hg = R * sp(6e-7f) / 1e-4;
    EXPECT_NEAR(WFX(1), (1 - hg) * DECADE_FLOOR, 1e-12);  // current but no field
    EXPECT_NEAR(WFX(2), (1 - hg) * (std::log10(e * 1e24 / sp(1e22f))), 1e-12);
}

TEST_F(OneDimWeights, BelowAFilmTheLastFilmIntervalIsCopied) {
    // Film rows 2 .. 5 on a buried insulator (row 6); the window reaches the film bottom.
    set_continuity_grid({0, 1, 2, 3, 4, 4.0005}, {-1, 0, 1, 2, 3, 4}, 5);
    const double b[] = {0, 1, 3, 6, 10, 100};
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) at(i, j) = b[j - 1];
    weights(true);
    // Window rows 2 .. 5 double the steps 2, 3, 4; the step of 90 below the film is replaced.
    expect_weights({0, 0, 0, 0, 0}, {0.04, 0.04, 0.06, 0.08, 0.08}, 1e-12, "film");
}
