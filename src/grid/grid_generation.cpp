// The initial grid: key lines of the device geometry, lines that resolve a
// localised interface charge, the graded oxide and silicon lines, and the
// ratio rule that keeps neighbouring spacings within the golden ratio.
#include "grid/grid_generation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sp.h"
#include "io/fatal_stop.h"

namespace {

constexpr double MIN_SPACING_CM = 1e-7;  // minimum spacing, before the factor R_g
constexpr double BULK_DEPTH_CM = 1e-4;   // depth of the grid of a bulk device
constexpr short CHANNEL_PARTS = 6;       // equal steps of the channel next to the gate edges

// Replaces the x lines by the given key lines.
void set_x_lines(std::initializer_list<double> lines) {
    GRD.NX = 0;
    for (double x : lines) GRD.X(++GRD.NX) = x;
}

// Fills the end intervals of the x lines i1..i2 with steps of a sixth of their range.
void divide_x(short i1, short i2) {
    GRIDF(i1, i2, CHANNEL_PARTS, SCL.RG, GRD.NX, UNREFINED_LINES, GRD.X.view());
}

// A localised interface charge is there when its centre was given, or lies
// right of -1 (the unscaled marker -2 means none).
bool has_localised_charge() { return PAR.IN.XI.occ || PAR.IN.XI.v > -1.0; }

// Key x lines with the extra lines that resolve a localised interface charge
// centred at xc, of width wc; the first case whose window holds xc applies.
void charge_x_lines(double a, double b, double L, double hmin) {
    const double R = SCL.RG, xc = PAR.IN.XI.v, wc = PAR.IN.SI.v;
    const double hS = std::max(hmin, std::min(wc, a / 4));       // source region
    const double hG = std::max(hmin, std::min(wc, L / 6));       // channel
    const double hD = std::max(hmin, std::min(wc, b / 4));       // drain region
    const double x1 = -R * a, x6 = L + R * b;
    auto within = [xc](double lo, double hi) { return lo <= xc && xc <= hi; };

    if (within(1.5 * hG, L - 1.5 * hG)) {                        // A: inside the channel
        const double xp = std::min(L - 2 * hG, std::max(xc, 2 * hG));
        set_x_lines({x1, -a, 0.0, xp - hG, xp, xp + hG, L, L + b, x6});
        divide_x(3, 7);
    } else if (within(-a + hS, -hS) && 1.5 * hS < wc) {           // B: wide, over the source
        set_x_lines({x1, -a, -a / 2, 0.0, L, L + b, x6});
        divide_x(4, 5);
    } else if (within(L + hD, L + b - hD) && 1.5 * hG < wc) {     // C: wide, over the drain
        set_x_lines({x1, -a, 0.0, L, L + b / 2, L + b, x6});
        divide_x(3, 4);
    } else if (within(-a + 1.5 * hS, -1.5 * hS)) {                // D: over the source
        const double xp = std::min(-2 * hS, std::max(xc, -a + 2 * hS));
        set_x_lines({x1, -a, xp - hS, xp, xp + hS, 0.0, L, L + b, x6});
        divide_x(6, 7);
    } else if (within(L + 1.5 * hD, L + b - 1.5 * hD)) {          // E: over the drain
        const double xp = std::min(L + b - 2 * hD, std::max(xc, L + 2 * hD));
        set_x_lines({x1, -a, 0.0, L, xp - hD, xp, xp + hD, L + b, x6});
        divide_x(3, 4);
    } else if (-1.5 * hS < xc && xc < 1.5 * hG) {                 // F: at the source-side gate edge
        if (xc < -hS / 2) {
            set_x_lines({x1, -a, -2 * hS, -hS, 0.0, L, L + b, x6});
            divide_x(5, 6);
        } else if (xc > hG / 2) {
            set_x_lines({x1, -a, 0.0, hG, 2 * hG, L, L + b, x6});
            divide_x(3, 6);
        } else {
            set_x_lines({x1, -a, -hS, 0.0, hG, L, L + b, x6});
            divide_x(4, 6);
        }
    } else if (L - 1.5 * hG < xc && xc < L + 1.5 * hD) {          // G: at the drain-side gate edge
        if (xc < L - hG / 2) {
            set_x_lines({x1, -a, 0.0, L - 2 * hG, L - hG, L, L + b, x6});
            divide_x(3, 6);
        } else if (xc > L + hD / 2) {
            set_x_lines({x1, -a, 0.0, L, L + hD, L + 2 * hD, L + b, x6});
            divide_x(3, 4);
        } else {
            set_x_lines({x1, -a, 0.0, L - hG, L, L + hD, L + b, x6});
            divide_x(3, 5);
        }
    }
}

// Lines along the channel: source contact, gate, drain contact, with the
// channel divided into six or the localised charge resolved.
void grid_x_lines(double hmin) {
    const double R = SCL.RG, a = grid_source_extent(), b = grid_drain_extent();
    const double L = PAR.DE.L.v;
    set_x_lines({-R * a, -a, 0.0, L, L + b, L + R * b});
    if (!has_localised_charge())
        divide_x(3, 4);
    else
        charge_x_lines(a, b, L, hmin);
}

// Appends a y line; more lines than the capacity cannot be held.
void put_y_line(double y) {
    if (GRD.NY == UNREFINED_LINES) ABTKAL(FATAL_INTERNAL);
    GRD.Y(++GRD.NY) = y;
}

// Appends y lines with steps s, s R, s R^2, ... until a line reaches `depth`.
void grow_y_lines(double s, double depth) {
    do {
        put_y_line(GRD.Y(GRD.NY) + s);
        s *= SCL.RG;
    } while (GRD.Y(GRD.NY) < depth);
}

// Lines into the depth: gate oxide graded towards the surface, silicon graded
// away from it, down to 1 um, or with a film to its bottom and through the
// buried insulator.
void grid_y_lines(double hmin) {
    const double R = SCL.RG, tox = PAR.DE.T.v;
    GRD.NY = 0;
    put_y_line(-2 * tox);
    put_y_line(-tox);
    double v = tox;
    do {
        v /= R;
        put_y_line(-v);
    } while (v > hmin);
    const double vs = v;  // the oxide spacing at the surface
    put_y_line(0.0);
    put_y_line(vs / R);
    if (!SCL.LSOI) {
        grow_y_lines(vs, BULK_DEPTH_CM / SCL.L0);
        return;
    }
    const double F = PAR.DE.F.v, B = PAR.DE.B.v;
    grow_y_lines(vs, F);
    GRD.Y(GRD.NY - 1) = F - R * vs;  // the two lines around the film bottom
    GRD.Y(GRD.NY) = F;
    // Through the buried insulator; the line that would pass F + B is not kept,
    // the last line below F + B is moved onto it.
    double s = R * vs;
    while (GRD.Y(GRD.NY) + s < F + B) {
        put_y_line(GRD.Y(GRD.NY) + s);
        s *= R;
    }
    GRD.Y(GRD.NY) = F + B;
}

// Spacings H(i) = X(i+1) - X(i) of n lines.
void set_spacings(const Vec1<double, MAXLINES>& X, Vec1<double, MAXLINES>& H, short n) {
    for (int i = 1; i <= n - 1; ++i) H(i) = X(i + 1) - X(i);
}

// Cuts every interval of the n lines X (spacings H) into the factor K of
// --refine: the lines of the unrefined grid stay lines, and its at most 66
// lines cut K times fit the MAXLINES of a refined grid.
void refine_lines(Vec1<double, MAXLINES>& X, Vec1<double, MAXLINES>& H, short& n) {
    if (RUN.refine > 1) subdivide_lines(X, H, n, RUN.refine);
}

// Inserts a line into interval k of the lines X at the fraction theta of its
// spacing, shifting the lines and spacings behind it up by one.
void split_interval(Arr1<double> X, Arr1<double> H, short& n, int k, double theta) {
    for (int j = n; j >= k + 1; --j) X(j + 1) = X(j);
    for (int j = n - 1; j >= k + 1; --j) H(j + 1) = H(j);
    X(k + 1) = X(k) + theta * H(k);
    H(k) = X(k + 1) - X(k);
    H(k + 1) = X(k + 2) - X(k + 1);
    ++n;
}

}  // namespace

double grid_source_extent() { return PAR.DE.S.v + std::abs(PAR.PR.XO.v); }

double grid_drain_extent() { return PAR.DE.D.v + std::abs(PAR.PR.XO.v); }

void GRIDS(short m, short p, short& n, short nmax, Arr1<double> X) {
    n = static_cast<short>(n + m);
    if (n > nmax) return;
    for (int j = n; j >= p + m; --j) X(j) = X(j - m);
}

void GRIDF(short i1, short i2, short K, double R, short& n, short nmax, Arr1<double> X) {
    const double H = (X(i2) - X(i1)) / K;
    const bool several = i2 - 1 != i1;
    // Number of equal steps that fit into an end interval, keeping a rest
    // between 0.618 and 1.618 steps for R = R_g.
    auto steps = [&](double d) { return static_cast<short>(static_cast<int>(d / H - (R - 2)) - 1); };

    short m = steps(X(i2) - X(i2 - 1));
    if (m >= 1) {
        GRIDS(m, i2, n, nmax, X);
        if (n > nmax) return;  // nothing was moved: no room to fill
        for (int j = i2 + m - 1; j >= i2; --j) X(j) = X(j + 1) - H;
    }
    if (!several) return;
    m = steps(X(i1 + 1) - X(i1));
    if (m >= 1) {
        GRIDS(m, static_cast<short>(i1 + 1), n, nmax, X);
        if (n > nmax) return;
        for (int j = i1 + 1; j <= i1 + m; ++j) X(j) = X(j - 1) + H;
    }
}

void GRIDC(Arr1<double> X, Arr1<double> H, double hmin, short& n, short nmax, double R) {
    const double tolerance = sp(1.001f);
    // Forward: an interval much wider than its left neighbour is split with
    // its smaller part next to that neighbour.
    int i = 1;
    while (n < nmax && i < n - 1) {
        if (H(i + 1) > std::max(tolerance * R * H(i), hmin))
            split_interval(X, H, n, i + 1, 2 - R);
        else
            ++i;
    }
    // Backward: likewise for an interval much wider than its right neighbour.
    i = n - 1;
    while (n < nmax && i > 1) {
        if (H(i - 1) > std::max(tolerance * R * H(i), hmin)) {
            split_interval(X, H, n, i - 1, R - 1);
            ++i;
        } else {
            --i;
        }
    }
}

void subdivide_lines(Vec1<double, MAXLINES>& X, Vec1<double, MAXLINES>& H, short& n, short k) {
    const Vec1<double, MAXLINES> coarse = X;
    const short coarse_n = n;
    n = 1;
    for (int i = 1; i <= coarse_n - 1; ++i) {
        for (int part = 1; part < k; ++part)
            X(++n) = coarse(i) + (coarse(i + 1) - coarse(i)) * part / k;
        X(++n) = coarse(i + 1);
    }
    set_spacings(X, H, n);
}

short grid_line_capacity() { return static_cast<short>((UNREFINED_LINES - 1) * RUN.refine + 1); }

void GRID() {
    const double hmin = SCL.RG * MIN_SPACING_CM / SCL.L0;
    grid_x_lines(hmin);
    set_spacings(GRD.X, GRD.HX, GRD.NX);
    GRIDC(GRD.X.view(), GRD.HX.view(), hmin, GRD.NX, UNREFINED_LINES, SCL.RG);
    refine_lines(GRD.X, GRD.HX, GRD.NX);
    grid_y_lines(hmin);
    set_spacings(GRD.Y, GRD.HY, GRD.NY);
    GRIDC(GRD.Y.view(), GRD.HY.view(), hmin, GRD.NY, UNREFINED_LINES, SCL.RG);
    refine_lines(GRD.Y, GRD.HY, GRD.NY);
}
