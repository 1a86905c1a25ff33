// Transfer of a function between tensor-product grids by piecewise-cubic
// patches built from values and Akima derivatives.
#include "core/interpolation.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Cell of an old grid line set that contains a new coordinate: lines l and l+1,
// the relative position t in [0, 1] and the width h. Coordinates outside the
// old lines are clamped to the nearest end line.
struct Cell {
    int l;
    double t, h;
};

Cell locate(Arr1<double> Z, int n, double z) {
    if (z <= Z(1)) return {1, 0.0, Z(2) - Z(1)};
    if (z >= Z(n)) return {n - 1, 1.0, Z(n) - Z(n - 1)};
    int l = n - 1;
    while (Z(l) > z) --l;
    const double h = Z(l + 1) - Z(l);
    return {l, (z - Z(l)) / h, h};
}

// Value at (tx, ty) of the cubic patch of the old cell (cx.l, cy.l): it matches the
// corner values and both first derivatives at the four corners, and on every
// cell edge it is the cubic Hermite interpolant of that edge.
double patch(Arr2<double> FO, Arr2<double> DX, Arr2<double> DY, const Cell& cx, const Cell& cy) {
    const int k = cx.l, l = cy.l;
    const double f00 = FO(k, l), f10 = FO(k + 1, l), f01 = FO(k, l + 1), f11 = FO(k + 1, l + 1);
    const double p00 = cx.h * DX(k, l), p10 = cx.h * DX(k + 1, l);
    const double p01 = cx.h * DX(k, l + 1), p11 = cx.h * DX(k + 1, l + 1);
    const double q00 = cy.h * DY(k, l), q10 = cy.h * DY(k + 1, l);
    const double q01 = cy.h * DY(k, l + 1), q11 = cy.h * DY(k + 1, l + 1);
    const double a = f01 - f00, b = f10 - f00, dt = f11 - f10 - f01 + f00;

    const double cx2 = 3.0 * b - 2.0 * p00 - p10, cx3 = -2.0 * b + p00 + p10;
    const double cy2 = 3.0 * a - 2.0 * q00 - q01, cy3 = -2.0 * a + q00 + q01;
    const double a11 = -dt + (p01 - p00) + (q10 - q00);
    const double a21 = 3.0 * dt + 2.0 * (p00 - p01) + (p10 - p11);
    const double a31 = -2.0 * dt - (p00 - p01) - (p10 - p11);
    const double a12 = 3.0 * dt + 2.0 * (q00 - q10) + (q01 - q11);
    const double a13 = -2.0 * dt - (q00 - q10) - (q01 - q11);

    const double tx = cx.t, ty = cy.t;
    return f00 + p00 * tx + cx2 * tx * tx + cx3 * tx * tx * tx +
           ty * (q00 + a11 * tx + a21 * tx * tx + a31 * tx * tx * tx) + ty * ty * (cy2 + a12 * tx) +
           ty * ty * ty * (cy3 + a13 * tx);
}

}  // namespace

void BICUB(Arr1<double> XO, Arr1<double> YO, Arr2<double> FO, Arr2<double> DX, Arr2<double> DY,
           Arr1<double> XN, Arr1<double> YN, Arr2<double> FN, short NXO, short NYO, short LDN,
           short NXN, short NYN, double SHIFT, short MODE) {
    assert(FO.ni == NXO && DX.ni == NXO && DY.ni == NXO);
    const int nold = NXO * NYO;
    Arr1<double> fo = FO.flat();
    if (MODE == 1)
        for (int k = 1; k <= nold; ++k) fo(k) = std::log(fo(k));
    else if (MODE == 2)
        for (int k = 1; k <= nold; ++k) fo(k) = std::log(fo(k) + SHIFT);
    for (int j = 1; j <= NYO; ++j)  // derivatives along x, row by row
        AKID(XO, Arr1<double>(&FO(1, j), NXO), Arr1<double>(&DX(1, j), NXO), 1, NXO);
    for (int i = 1; i <= NXO; ++i)  // derivatives along y, column by column
        AKID(YO, fo.from(i), DY.flat().from(i), NXO, NYO);
    BICUBI(XO, YO, FO, DX, DY, XN, YN, FN, NXO, NYO, LDN, NXN, NYN);
    if (MODE == 1)
        for (int j = 1; j <= NYN; ++j)
            for (int i = 1; i <= NXN; ++i) FN(i, j) = std::exp(FN(i, j));
    else if (MODE == 2)
        for (int j = 1; j <= NYN; ++j)
            for (int i = 1; i <= NXN; ++i) FN(i, j) = std::exp(FN(i, j)) - SHIFT;
}

void AKID(Arr1<double> X, Arr1<double> F, Arr1<double> D, short INC, short N) {
    assert(N >= 2);
    const int n = N;
    auto f = [&](int k) { return F(1 + (k - 1) * INC); };
    auto interval_slope = [&](int k) { return (f(k + 1) - f(k)) / (X(k + 1) - X(k)); };
    // Slopes m(-1) ... m(N+1), the missing ones at both ends extrapolated linearly.
    const double m1 = interval_slope(1);
    double m0 = m1, mm1 = m1, mn = m1, mn1 = m1;
    if (n > 2) {
        const double mlast = interval_slope(n - 1);
        m0 = 2.0 * m1 - interval_slope(2);
        mm1 = 2.0 * m0 - m1;
        mn = 2.0 * mlast - interval_slope(n - 2);
        mn1 = 2.0 * mn - mlast;
    }
    auto m = [&](int k) {
        if (k == -1) return mm1;
        if (k == 0) return m0;
        if (k == n) return mn;
        if (k == n + 1) return mn1;
        return interval_slope(k);
    };
    for (int k = 1; k <= n; ++k) {
        const double ml2 = m(k - 2), ml = m(k - 1), mr = m(k), mr2 = m(k + 1);
        const double wl = std::abs(mr2 - mr), wr = std::abs(ml - ml2);
        double d = wl + wr == 0.0 ? (ml + mr) / 2.0 : (wl * ml + wr * mr) / (wl + wr);
        // At most three times the adjacent slopes of the data, sign kept.
        const double cap = k == 1   ? 3.0 * std::abs(mr)
                           : k == n ? 3.0 * std::abs(ml)
                                    : std::min(3.0 * std::abs(ml), 3.0 * std::abs(mr));
        if (std::abs(d) > cap) d = std::copysign(cap, d);
        D(1 + (k - 1) * INC) = d;
    }
}

void BICUBI(Arr1<double> XO, Arr1<double> YO, Arr2<double> FO, Arr2<double> DX, Arr2<double> DY,
            Arr1<double> XN, Arr1<double> YN, Arr2<double> FN, short NXO, short NYO, [[maybe_unused]] short LDN,
            short NXN, short NYN) {
    assert(FO.ni == NXO && DX.ni == NXO && DY.ni == NXO && FN.ni == LDN && NXO >= 2 && NYO >= 2);
    for (int j = 1; j <= NYN; ++j) {
        const Cell cy = locate(YO, NYO, YN(j));
        for (int i = 1; i <= NXN; ++i) {
            const Cell cx = locate(XO, NXO, XN(i));
            FN(i, j) = patch(FO, DX, DY, cx, cy);
        }
    }
}
