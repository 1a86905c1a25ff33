// Weight functions of the terminal currents. Both directions use the smooth
// step g = 3t^2 - 2t^3 - 1, t = (x - A)/(B - A), which rises from -1 at A to 0
// at B with zero slope at both ends.
#include "core/current_weights.h"

#include <algorithm>

#include "core/sim_state.h"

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
};

// Height of the box face that the lateral links of domain row r cross: half a
// spacing at the interface and at the last row of the domain (a cut, the film
// bottom or the substrate contact), the box sum halved elsewhere.
double row_face(int r) {
    if (r == SIM.NYC) return GRD.HY(GRD.JSURF + r - 2) / 2.0;
    return GRD.Y2(GRD.JSURF + r - 1) / 2.0;
}

}  // namespace

void WNRM() {
    const auto& X = GRD.X;
    const auto& Y = GRD.Y;
    const Step gx{X(GRD.IXSC + 1), X(GRD.IXDC - 1)};
    for (int i = 1; i <= GRD.NX; ++i) WGT.GX(i) = gx.g(X(i));
    const Step gy{Y(GRD.JSURF), Y(GRD.JBOT)};
    for (int j = 1; j <= GRD.NYSI; ++j) WGT.GY(j) = gy.g(Y(GRD.JSURF + j - 1));
}

double drain_weight(int i, int r) { return -(1.0 + WGT.GX(i)) * WGT.GY(r); }

double bulk_weight(int, int r) { return 1.0 + WGT.GY(r); }

double source_weight(int i, int r) { return WGT.GX(i) * WGT.GY(r); }

double lateral_link_weight(ContactWeight w, int i, int r) {
    return (w(i, r) - w(i + 1, r)) * row_face(r);
}

double transversal_link_weight(ContactWeight w, int i, int r) {
    return (w(i, r) - w(i, r + 1)) * GRD.X2(i) / 2.0;
}

double contact_current(ContactWeight w, Arr1<double> JL, Arr1<double> JT) {
    const int NX = GRD.NX, NYC = SIM.NYC;
    double sum = 0.0;
    for (int r = 1; r <= NYC; ++r)
        for (int i = 1; i <= NX - 1; ++i) sum += lateral_link_weight(w, i, r) * JL(i + (r - 1) * NX);
    for (int r = 1; r <= NYC - 1; ++r)
        for (int i = 1; i <= NX; ++i) sum += transversal_link_weight(w, i, r) * JT(i + (r - 1) * NX);
    return sum;
}
