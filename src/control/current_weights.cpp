// Weight tables of the terminal-current evaluation. Both directions use the
// smooth step g = 3t^2 - 2t^3 - 1, t = (x - A)/(B - A), which rises from -1 at A
// to 0 at B with zero slope at both ends; its box integrals are exact.
#include "control/current_weights.h"

#include <algorithm>

#include "physics/scaling.h"

CurrentWeights WGT;

namespace {

// The step over [A, B] in its centred variable s = (2x - A - B)/(B - A) in [-1, 1].
struct Step {
    double A, B;

    // Centred variable of x, clamped to [-1, 1]. A step of zero width is the
    // sharp limit: -1 up to A, +1 beyond it.
    double s(double x) const {
        if (B <= A) return x <= A ? -1.0 : 1.0;
        const double c = std::min(std::max(x, A), B);
        return (2.0 * c - A - B) / (B - A);
    }
    // g(x) = -1/2 + 3/4 s - 1/4 s^3.
    double g(double x) const {
        const double t = s(x);
        return -0.5 + 0.75 * t - 0.25 * t * t * t;
    }
    // An antiderivative of g: (B - A)(-s/4 + 3s^2/16 - s^4/32) inside [A, B],
    // continued by the slope -1 below A and constant beyond B.
    double G(double x) const {
        const double t = s(x);
        const double t2 = t * t;
        const double inside = std::max(B - A, 0.0) * (-0.25 * t + 0.1875 * t2 - 0.03125 * t2 * t2);
        return inside - (std::min(x, A) - A);
    }
    // Integral of g over [a, b].
    double integral(double a, double b) const { return G(b) - G(a); }
};

// The lateral and the vertical step of the current grid.
Step lateral_step() { return Step{GRD.X(GRD.IXSC + 1), GRD.X(GRD.IXDC - 1)}; }
Step vertical_step() { return Step{GRD.Y(GRD.JSURF), GRD.Y(GRD.JBOT)}; }

}  // namespace

double lateral_weight(double x) { return lateral_step().g(x); }
double vertical_weight(double y) { return vertical_step().g(y); }

void WNRM() {
    const short NX = GRD.NX, NYSI = GRD.NYSI, JSURF = GRD.JSURF, JBOT = GRD.JBOT;
    const auto& X = GRD.X;
    const auto& Y = GRD.Y;

    // Lateral: the boxes are centred on the columns; the first one reaches half a
    // spacing beyond X(1) and the last half a spacing beyond X(NX).
    const Step gx = lateral_step();
    double xl = X(1) - (X(2) - X(1)) / 2.0;
    for (int i = 1; i <= NX; ++i) {
        const double xr = i < NX ? (X(i) + X(i + 1)) / 2.0 : X(NX) + (X(NX) - X(NX - 1)) / 2.0;
        WGT.WBX(i) = gx.integral(xl, xr);
        xl = xr;
    }
    for (int i = 1; i <= NX - 1; ++i) WGT.WDX(i) = gx.g(X(i)) - gx.g(X(i + 1));

    // Vertical, silicon rows only: the first box starts at the interface; the
    // last box lies at or beyond the bottom, where g_y vanishes.
    const Step gy = vertical_step();
    double yt = Y(JSURF);
    for (int j = 1; j <= NYSI; ++j) {
        double yb;
        if (j < NYSI) yb = (Y(JSURF + j - 1) + Y(JSURF + j)) / 2.0;
        else yb = SCL.LSOI ? Y(JBOT) : Y(JBOT) + (Y(JBOT) - yt);
        WGT.WBY(j) = -gy.integral(yt, yb);
        yt = yb;
    }
    for (int j = 1; j <= NYSI - 1; ++j) WGT.WDY(j) = gy.g(Y(JSURF + j - 1)) - gy.g(Y(JSURF + j));
}
