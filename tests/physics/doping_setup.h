// Shared set-up of the doping tests: the scales of the 1 um n-channel device at
// 300 K, the numeric limits of IEEE double, and a small hand-made tensor grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/sim_state.h"
#include "grid/grid.h"
#include "input/params.h"
#include "physics/scaling.h"

namespace doping_test {

constexpr double UT = 0.025852;   // V
constexpr double L0 = 2.5426e-6;  // cm
constexpr double C0 = 2.5857e16;  // cm^-3

// Fresh records with the scales and limits of the reference device.
inline void reset_records() {
    PAR = Params{};
    SCL = Scales{};
    GRD = Grid{};
    SIM = SimState{};
    LIM = NumericLimits{};
    LIM.EPSM = std::ldexp(1.0, -52);
    LIM.XMIN = std::ldexp(1.0, -1022);
    LIM.XEXP = -std::log(LIM.XMIN);  // 708.40
    LIM.XERF = std::sqrt(LIM.XEXP);  // 26.616
    SCL.UT = UT;
    SCL.L0 = L0;
    SCL.C0 = C0;
}

// Tensor grid from line coordinates in micrometres (converted to scaled
// lengths); structural indices are 1-based line numbers, the silicon runs from
// row jsurf to the last row.
inline void set_grid(const std::vector<double>& x_um, const std::vector<double>& y_um, short ixsc,
                     short ixg1, short ixg2, short ixdc, short jsurf) {
    GRD.NX = static_cast<short>(x_um.size());
    GRD.NY = static_cast<short>(y_um.size());
    GRD.NXNY = GRD.NX * GRD.NY;
    for (int i = 1; i <= GRD.NX; ++i) GRD.X(i) = x_um[i - 1] * 1e-4 / L0;
    for (int j = 1; j <= GRD.NY; ++j) GRD.Y(j) = y_um[j - 1] * 1e-4 / L0;
    for (int i = 1; i < GRD.NX; ++i) GRD.HX(i) = GRD.X(i + 1) - GRD.X(i);
    for (int j = 1; j < GRD.NY; ++j) GRD.HY(j) = GRD.Y(j + 1) - GRD.Y(j);
    GRD.IXSC = ixsc;
    GRD.IXG1 = ixg1;
    GRD.IXG2 = ixg2;
    GRD.IXDC = ixdc;
    GRD.JGATE = static_cast<short>(jsurf - 1);
    GRD.JSURF = jsurf;
    GRD.JBOT = GRD.NY;
    GRD.NYSI = static_cast<short>(GRD.JBOT - GRD.JSURF + 1);
    GRD.NPSI = GRD.NYSI * GRD.NX;
    GRD.NPOX = GRD.NX * (GRD.JSURF - 1);
}

// Scaled channel length of the 1 um device and the profile edges for a signed
// lateral shift o (um), as the scaling leaves them (o replaced by |o|).
inline void set_channel(double o_um = 0.0) {
    PAR.DE.L.v = 1e-4 / L0;
    const double o = o_um * 1e-4 / L0;
    SCL.XJS = PAR.DE.L.v + std::max(0.0, -o);
    SCL.XJD = SCL.XJS + o;
    PAR.PR.XO.v = std::fabs(o);
}

}  // namespace doping_test
