// Weight tables of the terminal currents against the closed-form integrals of
// the smooth step 3t^2 - 2t^3 - 1 over the boxes of a hand-made grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "continuity/link_test_grid.h"

namespace {

using link_test::LinkGrid;

// The step over [A, B] in the variable t = (x - A)/(B - A), written out
// independently of the centred form of the program.
struct Reference {
    double A, B;
    double g(double x) const {
        const double t = std::clamp((x - A) / (B - A), 0.0, 1.0);
        return 3.0 * t * t - 2.0 * t * t * t - 1.0;
    }
    // Integral of g from A to x: A - x below A, (B - A)(t^3 - t^4/2 - t) inside,
    // -(B - A)/2 beyond B.
    double from_A(double x) const {
        if (x <= A) return A - x;
        const double t = std::min((x - A) / (B - A), 1.0);
        return (B - A) * (t * t * t - t * t * t * t / 2.0 - t);
    }
    double integral(double a, double b) const { return from_A(b) - from_A(a); }
};

class CurrentWeightTables : public LinkGrid {
protected:
    void SetUp() override {
        LinkGrid::SetUp();
        gx = {GRD.X(GRD.IXSC + 1), GRD.X(GRD.IXDC - 1)};
        gy = {GRD.Y(GRD.JSURF), GRD.Y(GRD.JBOT)};
        WNRM();
    }
    Reference gx{}, gy{};  // lateral and vertical steps
};

}  // namespace

// The lateral boxes are centred on the columns, the first and the last
// reaching half a spacing beyond the outer lines.
TEST_F(CurrentWeightTables, LateralBoxIntegrals) {
    const short NX = GRD.NX;
    double sum = 0.0;
    for (int i = 1; i <= NX; ++i) {
        const double xl = i == 1 ? GRD.X(1) - GRD.HX(1) / 2 : (GRD.X(i - 1) + GRD.X(i)) / 2;
        const double xr = i == NX ? GRD.X(NX) + GRD.HX(NX - 1) / 2 : (GRD.X(i) + GRD.X(i + 1)) / 2;
        // Both sides are short polynomial evaluations of values of order 10.
        EXPECT_NEAR(WGT.WBX(i), gx.integral(xl, xr), 1e-14) << "column " << i;
        EXPECT_LE(WGT.WBX(i), 0.0) << "column " << i;
        sum += WGT.WBX(i);
    }
    EXPECT_EQ(WGT.WBX(NX), 0.0) << "the drain-contact column lies beyond the step";
    // The whole span: -1 from its start to A, then -(B - A)/2 over the rise.
    const double start = GRD.X(1) - GRD.HX(1) / 2;
    EXPECT_NEAR(sum, -(gx.A - start) - (gx.B - gx.A) / 2, 1e-13);
}

TEST_F(CurrentWeightTables, LateralDifferencesTelescope) {
    double partial = 0.0;
    for (int i = 1; i <= GRD.NX - 1; ++i) {
        EXPECT_LE(WGT.WDX(i), 0.0) << "the step rises towards the drain: column " << i;
        partial += WGT.WDX(i);
        EXPECT_NEAR(partial, gx.g(GRD.X(1)) - gx.g(GRD.X(i + 1)), 1e-15) << "up to column " << i;
    }
    EXPECT_NEAR(partial, -1.0, 1e-15);
    for (int i : {1, 2, 7, 8}) EXPECT_EQ(WGT.WDX(i), 0.0) << "flat part of the step: column " << i;
}

// The vertical boxes start at the interface; the last one lies beyond the
// bottom, where g_y vanishes, with or without a film.
TEST_F(CurrentWeightTables, VerticalBoxIntegrals) {
    const short NYSI = GRD.NYSI, JSURF = GRD.JSURF;
    double sum = 0.0, yt = GRD.Y(JSURF);
    for (int j = 1; j <= NYSI; ++j) {
        const double yb = j == NYSI ? GRD.Y(GRD.JBOT) : (GRD.Y(JSURF + j - 1) + GRD.Y(JSURF + j)) / 2;
        EXPECT_NEAR(WGT.WBY(j), -gy.integral(yt, yb), 1e-15) << "row " << j;
        EXPECT_GE(WGT.WBY(j), 0.0) << "row " << j;
        sum += WGT.WBY(j);
        yt = yb;
    }
    EXPECT_NEAR(sum, (gy.B - gy.A) / 2, 1e-15);

    double partial = 0.0;
    for (int j = 1; j <= NYSI - 1; ++j) {
        partial += WGT.WDY(j);
        EXPECT_NEAR(partial, gy.g(GRD.Y(JSURF)) - gy.g(GRD.Y(JSURF + j)), 1e-15) << "up to row " << j;
    }
    EXPECT_NEAR(partial, -1.0, 1e-15);

    const CurrentWeights bulk = WGT;
    SCL.LSOI = true;
    WNRM();
    for (int j = 1; j <= NYSI; ++j) EXPECT_EQ(WGT.WBY(j), bulk.WBY(j)) << "row " << j << " with a film";
}
