// The initial grid: its building blocks GRIDS, GRIDF and GRIDC, the x lines of
// every localised-charge case, the oxide, silicon and film lines, and the
// capacity of 66 lines for extreme geometries.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/grid_record.h"
#include "core/run_record.h"
#include "grid/grid_generation.h"
#include "grid/grid_test_device.h"
#include "io/fatal_stop.h"
#include "support/globals_guard.h"

using namespace grid_test;

namespace {

constexpr double TOL = sp(1.001f);

// Copies values into a fixed array, returning their count.
short load(Vec1<double, MAXLINES>& X, std::initializer_list<double> values) {
    short n = 0;
    for (double v : values) X(++n) = v;
    return n;
}

// Spacings of n lines.
Vec1<double, MAXLINES> spacings(const Vec1<double, MAXLINES>& X, short n) {
    Vec1<double, MAXLINES> H;
    for (int i = 1; i < n; ++i) H(i) = X(i + 1) - X(i);
    return H;
}

// Lines strictly increasing, and the spacings their differences.
void expect_lines_consistent(const Vec1<double, MAXLINES>& X, const Vec1<double, MAXLINES>& H,
                             short n, const char* what) {
    for (int i = 1; i < n; ++i) {
        EXPECT_LT(X(i), X(i + 1)) << what << " at line " << i;
        EXPECT_EQ(H(i), X(i + 1) - X(i)) << what << " at spacing " << i;
    }
}

// No spacing wider than 1.001 R times a neighbour unless it is at most hmin.
// The rule is tested on the stored spacings, so no rounding allowance is needed.
void expect_ratio_rule(const Vec1<double, MAXLINES>& H, short n, double hmin, const char* what) {
    for (int i = 1; i + 1 < n; ++i) {
        EXPECT_LE(H(i + 1), std::max(TOL * R * H(i), hmin)) << what << " at spacing " << i + 1;
        EXPECT_LE(H(i), std::max(TOL * R * H(i + 1), hmin)) << what << " at spacing " << i;
    }
}

// The lines x0 + k H (k = 1..count), each added to the previous one.
std::vector<double> steps_from(double x0, double H, int count) {
    std::vector<double> v;
    for (double x = x0; count-- > 0;) v.push_back(x += H);
    return v;
}

// The lines x0 - k H (k = 1..count), each taken from the previous one.
std::vector<double> steps_below(double x0, double H, int count) {
    std::vector<double> v;
    for (double x = x0; count-- > 0;) v.push_back(x -= H);
    return v;
}

std::vector<double> join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The tests that set the device records restore them afterwards.
class GridX : public support::GuardedTest {};
class GridY : public support::GuardedTest {};
class GridCapacity : public support::GuardedTest {};

}  // namespace

TEST(GridS, OpensSlotsInFrontOfAPosition) {
    Vec1<double, MAXLINES> X;
    short n = load(X, {1, 2, 3, 4});
    GRIDS(2, 2, n, 10, X.view());
    EXPECT_EQ(n, 6);
    EXPECT_EQ(X(1), 1.0);
    EXPECT_EQ(X(4), 2.0);
    EXPECT_EQ(X(5), 3.0);
    EXPECT_EQ(X(6), 4.0);
}

TEST(GridS, OverflowShowsInTheCountAndMovesNothing) {
    Vec1<double, MAXLINES> X;
    short n = load(X, {1, 2, 3, 4});
    GRIDS(2, 2, n, 5, X.view());
    EXPECT_EQ(n, 6);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(X(i), i);
}

TEST(GridF, EndIntervalsGetEqualSteps) {
    struct Case {
        const char* what;
        std::initializer_list<double> lines;
        short i1, i2, K;
        std::vector<double> expect;
    };
    const Case cases[] = {
        {"one interval of K steps is cut into K parts", {0, 6}, 1, 2, 6, {0, 1, 2, 3, 4, 5, 6}},
        {"last interval filled from its outer end, then the first",
         {0, 2.5, 7.5, 10}, 1, 4, 10, {0, 1, 2.5, 7.5, 9, 10}},
        {"a rest below 1.618 steps keeps the interval whole",
         {0, 1.6, 8.4, 10}, 1, 4, 10, {0, 1.6, 8.4, 10}},
        {"a rest above 1.618 steps takes one step off",
         {0, 1.65, 8.35, 10}, 1, 4, 10, {0, 1, 1.65, 8.35, 9, 10}},
        {"only the end intervals of the range are filled",
         {-5, 0, 3, 6, 20}, 2, 4, 4, {-5, 0, 1.5, 3, 4.5, 6, 20}},
    };
    for (const auto& c : cases) {
        Vec1<double, MAXLINES> X;
        short n = load(X, c.lines);
        GRIDF(c.i1, c.i2, c.K, R, n, MAXLINES, X.view());
        ASSERT_EQ(n, static_cast<short>(c.expect.size())) << c.what;
        for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(X(i), c.expect[i - 1]) << c.what << " line " << i;
    }
}

// Without room for the new lines the old lines must stay intact (the count
// tells the caller about the overflow).
TEST(GridF, OverflowLeavesTheLinesIntact) {
    Vec1<double, MAXLINES> X;
    short n = load(X, {0, 6});
    GRIDF(1, 2, 6, R, n, 4, X.view());
    EXPECT_GT(n, 4);
    EXPECT_EQ(X(1), 0.0);
    EXPECT_EQ(X(2), 6.0);
}

// Hand trace: [1, 10] next to a unit spacing is split at 0.382 of 9, its left
// part again at 0.382, then the right part once; and the mirror image.
TEST(GridC, SplitsWideIntervalsTowardsTheNarrowNeighbour) {
    const double q = 2 - R;
    Vec1<double, MAXLINES> X;
    short n = load(X, {0, 1, 10});
    Vec1<double, MAXLINES> H = spacings(X, n);
    GRIDC(X.view(), H.view(), 1e-6, n, MAXLINES, R);
    const double x4 = 1 + q * 9, x3 = 1 + q * (x4 - 1), x5 = x4 + q * (10 - x4);
    const double forward[] = {0, 1, x3, x4, x5, 10};
    ASSERT_EQ(n, 6);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(X(i), forward[i - 1], 1e-14) << "forward line " << i;
    expect_lines_consistent(X, H, n, "forward");

    n = load(X, {0, 9, 10});
    H = spacings(X, n);
    GRIDC(X.view(), H.view(), 1e-6, n, MAXLINES, R);
    ASSERT_EQ(n, 6);
    // Mirror of the forward result about x = 5 (rounding of the differences only).
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(X(i), 10 - forward[n - i], 1e-13) << "backward line " << i;
    expect_lines_consistent(X, H, n, "backward");
}

TEST(GridC, RatioRuleExceptBelowTheMinimumSpacingOrAtCapacity) {
    Vec1<double, MAXLINES> X;
    short n = load(X, {0, 0.01, 0.1, 0.15});
    Vec1<double, MAXLINES> H = spacings(X, n);
    GRIDC(X.view(), H.view(), 0.2, n, MAXLINES, R);
    EXPECT_EQ(n, 4) << "spacings up to hmin are never split";

    n = load(X, {0, 1, 1000, 1001});
    H = spacings(X, n);
    GRIDC(X.view(), H.view(), 1e-6, n, 8, R);
    EXPECT_EQ(n, 8) << "refinement stops at the capacity";
    expect_lines_consistent(X, H, n, "at capacity");

    n = load(X, {0, 1, 1000, 1001});
    H = spacings(X, n);
    GRIDC(X.view(), H.view(), 1e-6, n, MAXLINES, R);
    EXPECT_LT(n, MAXLINES);
    expect_lines_consistent(X, H, n, "full refinement");
    expect_ratio_rule(H, n, 1e-6, "full refinement");
    EXPECT_EQ(X(2), 1.0);
    EXPECT_EQ(X(n - 1), 1000.0);
}

// Cases of the localised interface charge on the 1 um device: which lines
// the case adds and whether the channel is pre-divided into sixths.
TEST_F(GridX, LocalisedChargeCases) {
    const double a = S, b = S;
    const double wide = 5e-5 / L0, normal = sp(1e-5f) / L0, narrow = sp(1e-6f) / L0;
    const double hS = std::min(normal, a / 4), hG = std::min(normal, L / 6);
    const double hDn = std::min(narrow, b / 4), hSn = hDn, hGn = std::min(narrow, L / 6);
    const double H = L / 6;
    const auto sixths = steps_below(L, H, 5);  // channel cut into six from the drain side
    struct Case {
        const char* what;
        double xc;
        bool given;
        double wc;
        std::vector<double> lines;  // lines the case must put exactly
        bool undivided;             // the channel must not be pre-divided
    };
    auto xpA = [&](double xc) { return std::min(L - 2 * hG, std::max(xc, 2 * hG)); };
    auto xpD = [&](double xc) { return std::min(-2 * hSn, std::max(xc, -a + 2 * hSn)); };
    auto xpE = [&](double xc, double h) { return std::min(L + b - 2 * h, std::max(xc, L + 2 * h)); };
    const double eN = xpE(L + b / 2, hDn), eW = xpE(L + b / 2, hS);
    const Case cases[] = {
        {"no charge: channel in six", -2, false, normal, sixths, false},
        {"A: centre L/2, steps L/6 at both gate edges", L / 2, true, normal,
         {xpA(L / 2) - hG, xpA(L / 2), xpA(L / 2) + hG, H, L - H}, false},
        {"A: centre at 1.5 hG clamped to 2 hG", 1.5 * hG, true, normal,
         {xpA(1.5 * hG) - hG, xpA(1.5 * hG), xpA(1.5 * hG) + hG}, false},
        {"B: wide charge over the source", -a / 2, true, normal, join({-a / 2}, sixths), false},
        {"C: wide charge over the drain", L + b / 2, true, wide, join({L + b / 2}, sixths), false},
        {"E, not C: coarse-drain test uses the channel spacing", L + b / 2, true, normal,
         join({eW - hS, eW, eW + hS}, sixths), false},
        {"D: narrow charge over the source", -a / 2, true, narrow,
         join({xpD(-a / 2) - hSn, xpD(-a / 2), xpD(-a / 2) + hSn}, sixths), false},
        {"D: clamped away from the contact edge", -a + 1.5 * hSn, true, narrow,
         {xpD(-a + 1.5 * hSn) - hSn, xpD(-a + 1.5 * hSn), xpD(-a + 1.5 * hSn) + hSn}, false},
        {"E: narrow charge over the drain", L + b / 2, true, narrow,
         join({eN - hDn, eN, eN + hDn}, sixths), false},
        {"F: left of the source-side gate edge", -hSn, true, narrow,
         join({-2 * hSn, -hSn}, sixths), false},
        {"F: 0.1 hS left of x = 0", -0.1 * hS, true, normal,
         join({-hS, hG}, steps_below(L, H, 4)), false},
        {"F: right of the source-side gate edge", hGn, true, narrow,
         join({hGn, 2 * hGn}, sixths), false},
        {"G: left of the drain-side gate edge", L - hGn, true, narrow,
         join({L - 2 * hGn, L - hGn}, steps_from(0, H, 5)), false},
        {"G: at the drain-side gate edge", L, true, narrow,
         join({L - hGn, L + hDn}, steps_from(0, H, 5)), false},
        {"G: right of the drain-side gate edge", L + hDn, true, narrow,
         join({L + hDn, L + 2 * hDn}, sixths), false},
        {"none: centre closer than hS to the source-contact edge", -a + 0.5 * hS, true, normal, {}, true},
        {"none: centre inside the source contact", -a - 1, true, normal, {}, true},
        {"none: centre inside the drain contact", L + b + 1, true, normal, {}, true},
        {"B: a given centre at -2 is a position, not the marker", -2, true, normal,
         join({-a / 2}, sixths), false},
    };
    for (const auto& c : cases) {
        set_device();
        PAR.IN.XI.v = c.xc;
        PAR.IN.XI.occ = c.given;
        PAR.IN.SI.v = c.wc;
        GRID();
        const short n = GRD.NX;
        ASSERT_LE(n, MAXLINES) << c.what;
        for (double x : {-R * a, -a, 0.0, L, L + b, L + R * b})
            EXPECT_NE(line_index(GRD.X, n, x), 0) << c.what << ": key line " << x;
        for (double x : c.lines) EXPECT_NE(line_index(GRD.X, n, x), 0) << c.what << ": line " << x;
        if (c.undivided) {
            EXPECT_EQ(line_index(GRD.X, n, L - H), 0) << c.what;
        }
        expect_lines_consistent(GRD.X, GRD.HX, n, c.what);
        expect_ratio_rule(GRD.HX, n, HMIN, c.what);
    }
}

// The lateral offset of the profile widens both contact regions by |o|.
TEST_F(GridX, ProfileOffsetWidensTheContactRegions) {
    set_device();
    PAR.PR.XO.v = 0.5;
    GRID();
    for (double x : {-(S + 0.5), L + S + 0.5}) EXPECT_NE(line_index(GRD.X, GRD.NX, x), 0) << x;
}

TEST_F(GridY, BulkDeviceLines) {
    set_device();
    GRID();
    const short n = GRD.NY;
    double vs = TOX;
    std::vector<double> oxide;
    do oxide.push_back(-(vs /= R));
    while (vs > HMIN);
    for (double y : join({-2 * TOX, -TOX, 0.0, vs / R}, oxide))
        EXPECT_NE(line_index(GRD.Y, n, y), 0) << "line " << y;
    const int js = line_index(GRD.Y, n, 0.0);
    EXPECT_EQ(GRD.HY(js - 1), vs) << "last oxide spacing";
    EXPECT_EQ(GRD.HY(js), vs / R) << "first silicon spacing";
    EXPECT_DOUBLE_EQ(GRD.HY(js + 1), vs) << "silicon spacings grow by R (a difference: a few ulps)";
    EXPECT_GE(GRD.Y(n), BULK);
    EXPECT_LT(GRD.Y(n - 1), BULK);
    expect_lines_consistent(GRD.Y, GRD.HY, n, "bulk");
    expect_ratio_rule(GRD.HY, n, HMIN, "bulk");
}

TEST_F(GridY, FilmLines) {
    set_film_device();
    GRID();
    const short n = GRD.NY;
    double vs = TOX;
    do vs /= R;
    while (vs > HMIN);
    const int jf = line_index(GRD.Y, n, FILM);
    ASSERT_NE(jf, 0);
    EXPECT_EQ(GRD.Y(n), FILM + BOX);
    // Both spacings at the film bottom are R vs; one is a difference of
    // numbers near the film bottom, hence the allowance of a few ulps of its depth.
    EXPECT_NEAR(GRD.HY(jf - 1), R * vs, 1e-14 * FILM) << "above the film bottom";
    EXPECT_NEAR(GRD.HY(jf), R * vs, 1e-14 * FILM) << "below the film bottom";
    EXPECT_LT(GRD.Y(n - 1), FILM + BOX);
    expect_lines_consistent(GRD.Y, GRD.HY, n, "film");
    expect_ratio_rule(GRD.HY, n, HMIN, "film");
}

// Extreme geometries within the accepted ranges stay within 66 lines and
// keep every structural line; when the capacity stops the refinement the
// ratio rule may stay unfulfilled.
TEST_F(GridCapacity, ExtremeGeometries) {
    struct Case {
        const char* what;
        double L, T, S, F, B, xc, wc;
        bool y_full;  // the capacity stops the refinement in y
    };
    const Case cases[] = {
        {"very long channel and contacts, narrow charge", 1e-2, 1e-6, 1e-2, 0, 0, 0.5e-2, 1e-6, false},
        {"shortest channel, very thin oxide", 2e-5, 1e-6, 1e-6, 0, 0, -2, 1e-5, false},
        {"thickest oxide, film and buried insulator", 1e-4, 1e-3, 1e-3, 5e-4, 2e-3, -2, 1e-5, true},
        {"very thin oxide with a thin film", 1e-4, 1e-6, 1e-5, 1e-5, 1e-4, -2, 1e-5, false},
    };
    for (const auto& c : cases) {
        set_device();
        PAR.DE.L.v = c.L / L0;
        PAR.DE.T.v = c.T / L0;
        PAR.DE.S.v = PAR.DE.D.v = c.S / L0;
        PAR.DE.F.v = c.F / L0;
        PAR.DE.B.v = c.B / L0;
        SCL.LSOI = c.F != 0;
        PAR.IN.XI.occ = c.xc > -1;
        PAR.IN.XI.v = c.xc > -1 ? c.xc / L0 : c.xc;
        PAR.IN.SI.v = c.wc / L0;
        GRID();
        ASSERT_LE(GRD.NX, UNREFINED_LINES) << c.what;
        ASSERT_LE(GRD.NY, UNREFINED_LINES) << c.what;
        if (c.y_full) {
            EXPECT_EQ(GRD.NY, UNREFINED_LINES) << c.what;
        }
        const double l = PAR.DE.L.v, s = PAR.DE.S.v, t = PAR.DE.T.v;
        for (double x : {-s, 0.0, l, l + s}) EXPECT_NE(line_index(GRD.X, GRD.NX, x), 0) << c.what << " x " << x;
        for (double y : {-t, 0.0}) EXPECT_NE(line_index(GRD.Y, GRD.NY, y), 0) << c.what << " y " << y;
        if (SCL.LSOI) {
            EXPECT_NE(line_index(GRD.Y, GRD.NY, PAR.DE.F.v), 0) << c.what;
        }
        expect_lines_consistent(GRD.X, GRD.HX, GRD.NX, c.what);
        expect_lines_consistent(GRD.Y, GRD.HY, GRD.NY, c.what);
        if (GRD.NX < UNREFINED_LINES) expect_ratio_rule(GRD.HX, GRD.NX, HMIN, c.what);
        if (GRD.NY < UNREFINED_LINES) expect_ratio_rule(GRD.HY, GRD.NY, HMIN, c.what);
    }
}

// Lines beyond the capacity cannot be held: an absurd film depth (accepted
// with a caution) ends the run instead of overrunning the line arrays.
TEST_F(GridCapacity, TooManyDepthLinesEndTheRun) {
    set_device();
    SCL.LSOI = true;
    PAR.DE.F.v = 1 / L0;
    PAR.DE.B.v = 1 / L0;
    try {
        GRID();
        FAIL() << "no fatal stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.code, 0);
    }
}

// A grid refined K times cuts every interval of the unrefined grid into K
// equal parts, so every line of the unrefined grid stays a line.
TEST_F(GridCapacity, RefinedGridCutsEveryIntervalIntoEqualParts) {
    set_device();
    GRID();
    const Grid coarse = GRD;
    for (short k : {2, 3, 4, 8}) {
        RUN.refine = k;
        GRID();
        const auto expect_cut = [k](const Vec1<double, MAXLINES>& fine, short n,
                                    const Vec1<double, MAXLINES>& lines, short coarse_n, const char* d) {
            ASSERT_EQ(n, (coarse_n - 1) * k + 1) << d << " K=" << k;
            for (int i = 1; i <= coarse_n - 1; ++i) {
                EXPECT_EQ(fine(1 + (i - 1) * k), lines(i)) << d << " line " << i;
                for (int p = 1; p <= k; ++p) {
                    const double h = fine(1 + (i - 1) * k + p) - fine((i - 1) * k + p);
                    EXPECT_NEAR(h, (lines(i + 1) - lines(i)) / k, 1e-12 * (lines(i + 1) - lines(i)))
                        << d << " interval " << i << " part " << p;
                }
            }
        };
        expect_cut(GRD.X, GRD.NX, coarse.X, coarse.NX, "x");
        expect_cut(GRD.Y, GRD.NY, coarse.Y, coarse.NY, "y");
        expect_lines_consistent(GRD.X, GRD.HX, GRD.NX, "refined x");
        expect_lines_consistent(GRD.Y, GRD.HY, GRD.NY, "refined y");
        EXPECT_EQ(grid_line_capacity(), 65 * k + 1) << "the 66 lines of the unrefined grid cut K times";
    }
}
