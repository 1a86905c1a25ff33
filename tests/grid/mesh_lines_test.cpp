// Lookup of structural lines: FIMILH's tolerance window and FIMILE's indices,
// counts and box sums on grids built by GRID.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/scales.h"
#include "grid/grid_generation.h"
#include "grid/grid_test_device.h"
#include "grid/mesh_lines.h"
#include "io/fatal_stop.h"
#include "physics/scaling.h"
#include "support/deck_device.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"

using namespace grid_test;

namespace {

// FIMILH on the given values; 0 when the run would be stopped.
short lookup(double v, std::initializer_list<double> values, short n = -1) {
    Vec1<double, MAXLINES> X;
    short count = 0;
    for (double x : values) X(++count) = x;
    short k = -1;
    try {
        FIMILH(v, X.view(count), n < 0 ? count : n, k);
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.code, 0) << "internal-error code";
        return 0;
    }
    return k;
}

// Stops of FIMILE through the fatal-stop routine, with its code.
short fimile_stop_code() {
    try {
        FIMILE();
    } catch (const FatalStop& stop) {
        return stop.code;
    }
    return -1;
}

// The lookup tests set the device records by hand and restore them afterwards.
class Fimilh : public support::GuardedTest {};
class Fimile : public support::GuardedTest {};

}  // namespace

TEST_F(Fimilh, FindsTheFirstLineWithinTheRelativePrecision) {
    LIM.EPSM = EPSM;
    const double v = 1e-3;
    const double up = std::nextafter(v, 1.0), down = std::nextafter(v, 0.0);
    struct Case {
        const char* what;
        double v;
        std::initializer_list<double> lines;
        short expect;  // 0: no line, the run stops
    };
    // eps v is 1.02 ulp of 1e-3: one neighbouring double is accepted, two are not.
    const Case cases[] = {
        {"zero matches an exact zero only", 0.0, {-1e-300, 1e-300, 0.0, 1.0}, 3},
        {"a negative zero is a zero", 0.0, {1e-300, -0.0}, 2},
        {"zero without an exact zero", 0.0, {-1e-300, 1e-300}, 0},
        {"one ulp above", v, {0.0, up}, 2},
        {"one ulp below", v, {0.0, down}, 2},
        {"two ulps above", v, {std::nextafter(up, 1.0)}, 0},
        {"two ulps below", v, {std::nextafter(down, 0.0)}, 0},
        {"negative value, one ulp off", -v, {-1.0, -up, -down}, 2},
        {"negative value, two ulps off", -v, {-std::nextafter(up, 1.0)}, 0},
        {"the first of two matches", v, {v, up}, 1},
        {"1e-3 (1 + 2.2e-16) accepted", v, {v * (1 + 2.2e-16)}, 1},
        {"1e-3 (1 - 2.2e-16) accepted", v, {v * (1 - 2.2e-16)}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(lookup(c.v, c.lines), c.expect) << c.what;
    EXPECT_EQ(lookup(2.0, {1.0, 2.0}, 1), 0) << "only the first n lines are searched";
}

TEST_F(Fimile, BulkDeviceIndicesCountsAndBoxSums) {
    set_device();
    PAR.IN.XI.v = L / 2;  // a charge in the channel puts extra lines under the gate
    GRID();
    FIMILE();
    const Grid& g = GRD;
    EXPECT_EQ(g.X(g.IXSC), -S);
    EXPECT_EQ(g.X(g.IXG1), 0.0);
    EXPECT_EQ(g.X(g.IXG2), L);
    EXPECT_EQ(g.X(g.IXDC), L + S);
    EXPECT_EQ(g.Y(g.JGATE), -TOX);
    EXPECT_EQ(g.Y(g.JSURF), 0.0);
    EXPECT_EQ(g.JBOT, g.NY);
    EXPECT_EQ(g.NYSI, g.NY - g.JSURF + 1);
    EXPECT_EQ(g.NPSI, g.NYSI * g.NX);
    EXPECT_EQ(g.NPOX, g.NX * (g.JSURF - 1));
    EXPECT_EQ(g.NXNY, g.NX * g.NY);
    EXPECT_EQ(g.NPOX + g.NPSI, g.NXNY) << "a bulk device has no rows below the silicon";
    EXPECT_EQ(g.NPSIX, g.NPSI - g.NX);
    EXPECT_EQ(g.NPSIF, g.NPSI - g.NX) << "the last silicon row is the bulk contact";
    EXPECT_EQ(g.NPJBOT, g.NXNY);

    EXPECT_EQ(g.X2(1), g.HX(1));
    EXPECT_EQ(g.X2(g.NX), g.HX(g.NX - 1));
    for (int i = 2; i < g.NX; ++i) EXPECT_EQ(g.X2(i), g.HX(i - 1) + g.HX(i)) << "X2 " << i;
    EXPECT_EQ(g.Y2(g.JSURF), g.HY(g.JSURF)) << "silicon side of the interface only";
    EXPECT_EQ(g.Y2(g.JSURF - 1), g.HY(g.JSURF - 2) + g.HY(g.JSURF - 1));
    EXPECT_EQ(g.Y2(1), g.HY(1));
    EXPECT_EQ(g.Y2(g.NY), g.HY(g.NY - 1));
    // The box sums add up to twice the extent, less the insulator half at the surface.
    double sx = 0, sy = 0;
    for (int i = 1; i <= g.NX; ++i) sx += g.X2(i);
    for (int j = 1; j <= g.NY; ++j) sy += g.Y2(j);
    const double ex = g.X(g.NX) - g.X(1), ey = g.Y(g.NY) - g.Y(1);
    EXPECT_NEAR(sx, 2 * ex, 1e-13 * ex);
    EXPECT_NEAR(sy, 2 * ey - g.HY(g.JSURF - 1), 1e-13 * ey);
}

TEST_F(Fimile, FilmDeviceEndsTheSiliconAtTheFilmBottom) {
    set_film_device();
    GRID();
    FIMILE();
    const Grid& g = GRD;
    EXPECT_EQ(g.Y(g.JBOT), FILM);
    EXPECT_LT(g.JBOT, g.NY) << "rows of the buried insulator below the film";
    EXPECT_EQ(g.NYSI, g.JBOT - g.JSURF + 1);
    EXPECT_EQ(g.NPSI, g.NYSI * g.NX);
    EXPECT_EQ(g.NPSIF, g.NPSI) << "the film bottom is no contact";
    EXPECT_EQ(g.NPSIX, g.NPSI - g.NX);
    EXPECT_EQ(g.NPJBOT, g.NX * g.JBOT);
    EXPECT_EQ(g.NPOX + g.NPSI, g.NPJBOT);
    EXPECT_EQ(g.Y2(g.JSURF), g.HY(g.JSURF));
    EXPECT_EQ(g.Y2(g.JBOT), g.HY(g.JBOT - 1)) << "silicon side of the film bottom only";
    EXPECT_EQ(g.Y2(g.JBOT + 1), g.HY(g.JBOT) + g.HY(g.JBOT + 1));
    EXPECT_EQ(g.Y2(g.NY), g.HY(g.NY - 1));
}

// The hand-made grids of the other tests follow the lookup: the lines and
// structural indices FIMILE finds give, by hand, the very same record.
TEST_F(Fimile, HandGridMatchesTheLookup) {
    for (const bool film : {false, true}) {
        film ? set_film_device() : set_device();
        GRID();
        FIMILE();
        const Grid f = GRD;
        const std::vector<double> x(f.X.a, f.X.a + f.NX), y(f.Y.a, f.Y.a + f.NY);
        support::hand_grid(x, y, {f.IXSC, f.IXG1, f.IXG2, f.IXDC, f.JGATE, f.JSURF,
                                  film ? f.JBOT : short{0}});
        const Grid& h = GRD;
        const char* what = film ? "film" : "bulk";
        EXPECT_EQ(SCL.LSOI, film) << what;
        const short hand[] = {h.NX, h.NY, h.IXSC, h.IXG1, h.IXG2, h.IXDC, h.JGATE, h.JSURF, h.JBOT, h.NYSI};
        const short found[] = {f.NX, f.NY, f.IXSC, f.IXG1, f.IXG2, f.IXDC, f.JGATE, f.JSURF, f.JBOT, f.NYSI};
        for (int k = 0; k < 10; ++k) EXPECT_EQ(hand[k], found[k]) << what << " index " << k;
        const int hand_counts[] = {h.NXNY, h.NPSI, h.NPOX, h.NPSIX, h.NPSIF, h.NPJBOT};
        const int found_counts[] = {f.NXNY, f.NPSI, f.NPOX, f.NPSIX, f.NPSIF, f.NPJBOT};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(hand_counts[k], found_counts[k]) << what << " count " << k;
        for (int i = 1; i < f.NX; ++i) EXPECT_EQ(h.HX(i), f.HX(i)) << what << " HX " << i;
        for (int j = 1; j < f.NY; ++j) EXPECT_EQ(h.HY(j), f.HY(j)) << what << " HY " << j;
        for (int i = 1; i <= f.NX; ++i) EXPECT_EQ(h.X2(i), f.X2(i)) << what << " X2 " << i;
        for (int j = 1; j <= f.NY; ++j) EXPECT_EQ(h.Y2(j), f.Y2(j)) << what << " Y2 " << j;
    }
}

// The profile offset moves the contact edges outward; the lookup must follow.
TEST_F(Fimile, ContactEdgesIncludeTheProfileOffset) {
    set_device();
    PAR.PR.XO.v = 0.75;
    GRID();
    FIMILE();
    EXPECT_EQ(GRD.X(GRD.IXSC), -(S + 0.75));
    EXPECT_EQ(GRD.X(GRD.IXDC), L + S + 0.75);
}

TEST_F(Fimile, LostStructuralLineStopsTheRun) {
    struct Case {
        const char* what;
        bool x;        // line in x (else in y)
        double value;  // structural coordinate whose line is moved off
    };
    const Case cases[] = {
        {"gate edge x = L", true, L},
        {"drain contact edge", true, L + S},
        {"surface y = 0", false, 0.0},
        {"gate face y = -tox", false, -TOX},
    };
    for (const auto& c : cases) {
        set_device();
        GRID();
        auto& lines = c.x ? GRD.X : GRD.Y;
        const int i = line_index(lines, c.x ? GRD.NX : GRD.NY, c.value);
        ASSERT_NE(i, 0) << c.what;
        lines(i) = c.value == 0 ? 1e-12 : c.value * (1 + 1e-12);
        EXPECT_EQ(fimile_stop_code(), 0) << c.what;
    }
}

// The whole chain from deck values in physical units: scaling, grid, lookup.
// A charge given at -0.05 um, left of -L0 in scaled units, is still resolved
// by lines at -hS and -2 hS (the near-gate-edge case), and the negative
// profile offset widens both contact regions by its magnitude.
TEST_F(Fimile, GridOfAScaledDeck) {
    support::set_deck_device();
    PAR.PR.XO.v = -1e-5;
    PAR.PR.XO.occ = true;
    PAR.IN.XI.v = -5e-6;
    PAR.IN.XI.occ = true;
    PAR.IN.CI.v = 1e11;
    PAR.IN.CI.occ = true;
    GRD = Grid{};
    NORMAL();
    GRID();
    FIMILE();
    const double L0 = SCL.L0, l = PAR.DE.L.v, o = 1e-5 / L0;
    const double a = 10 * PAR.DE.T.v + o, hS = std::min(PAR.IN.SI.v, a / 4);
    EXPECT_NEAR(PAR.IN.XI.v, -5e-6 / L0, 1e-12) << "centre scaled";
    EXPECT_NEAR(GRD.X(GRD.IXSC), -a, 1e-12 * a);
    EXPECT_EQ(GRD.X(GRD.IXG2), l);
    EXPECT_NEAR(GRD.X(GRD.IXDC), l + a, 1e-12 * a);
    EXPECT_EQ(GRD.X(GRD.IXG1 - 1), -hS);
    EXPECT_EQ(GRD.X(GRD.IXG1 - 2), -2 * hS);
    EXPECT_EQ(GRD.Y(GRD.JGATE), -PAR.DE.T.v);
    EXPECT_EQ(GRD.JBOT, GRD.NY);
}
