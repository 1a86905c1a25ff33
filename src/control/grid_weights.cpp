// Grid weight functions from the doping: steps of a logarithmic doping
// measure across the grid intervals.
#include "control/grid_weights.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "grid/grid.h"
#include "input/params.h"
#include "physics/scaling.h"
#include "run/sp.h"

namespace {

constexpr double DOPING_STEP_CM = sp(2e-6f);  // shortest doping-weighted interval, before R_g

// Signed logarithmic measure of the net doping C relative to the substrate
// doping NB; doping at or below the substrate level counts as 1.001 NB.
double doping_measure(double C, double NB) {
    const double s = C < 0 ? -1.0 : 1.0;
    return sp(0.35f) * s * std::pow(std::log10(std::max(std::fabs(C) / NB, sp(1.001f))), sp(1.25f));
}

}  // namespace

void BWFDOP(Arr1<double> CNET, Arr1<double> WFX, Arr1<double> WFY, Arr1<double> W) {
    const Grid& g = GRD;
    const double hd = SCL.RG * DOPING_STEP_CM / SCL.L0;
    assert(CNET.size() >= g.NPSI && W.size() >= g.NPSI);
    Arr2<double> w(W.data(), g.NX, g.NYSI);
    for (int k = 1; k <= g.NPSI; ++k) W(k) = doping_measure(CNET(k), PAR.PR.NB.v);

    for (int i = 1; i <= g.NX - 1; ++i) {
        WFX(i) = 0;
        if (g.HX(i) <= hd) continue;
        for (int jj = 1; jj <= g.NYSI; ++jj)
            WFX(i) = std::max(WFX(i), std::fabs(w(i, jj) - w(i + 1, jj)));
    }
    for (int j = 1; j <= g.JSURF - 1; ++j) WFY(j) = 0;
    for (int jj = 1; jj <= g.NYSI - 1; ++jj) {
        const int j = g.JSURF + jj - 1;
        WFY(j) = 0;
        if (g.HY(j) <= hd) continue;
        for (int i = 1; i <= g.NX; ++i)
            WFY(j) = std::max(WFY(j), std::fabs(w(i, jj) - w(i, jj + 1)));
    }
    // The last silicon interval of a bulk device counts double; below a film
    // there is no doping to resolve.
    if (!SCL.LSOI) WFY(g.JBOT - 1) *= 2;
    for (int j = g.JBOT; j <= g.NY - 1; ++j) WFY(j) = 0;
}
