// Shared set-up of the doping tests: the scales of the 1 um n-channel device at
// 300 K, the numeric limits of IEEE double, small hand-made tensor grids, and a
// fixture with the arrays the doping evaluation fills.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "physics/analytic_doping.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/scales_300k.h"

namespace doping_test {

constexpr double UT = support::UT_300K;  // V
constexpr double L0 = support::L0_300K;  // cm
constexpr double C0 = support::C0_300K;  // cm^-3

// Fresh records with the scales and limits of the reference device.
inline void reset_records() { support::fresh_records_300k(); }

// Tensor grid from line coordinates in micrometres (converted to scaled
// lengths); structural indices are 1-based line numbers, the gate face is the
// row above the surface and the silicon runs from row jsurf to the last row.
inline void set_grid(const std::vector<double>& x_um, const std::vector<double>& y_um, short ixsc,
                     short ixg1, short ixg2, short ixdc, short jsurf) {
    auto scaled = [](std::vector<double> v) {
        for (double& u : v) u *= 1e-4 / L0;
        return v;
    };
    support::hand_grid(scaled(x_um), scaled(y_um),
                       {ixsc, ixg1, ixg2, ixdc, static_cast<short>(jsurf - 1), jsurf});
}

// The device grid of the analytic-profile and junction tests: source contact
// up to column 2 (-0.4 um), gate columns 4 (0 um) to 10 (1 um), drain contact
// from column 12 (1.4 um); silicon from row 3 (0 um) down to 1 um.
inline void set_device_grid() {
    set_grid({-0.6, -0.4, -0.1, 0.0, 0.05, 0.3, 0.5, 0.7, 0.95, 1.0, 1.1, 1.4, 1.6},
             {-0.04, -0.02, 0.0, 0.01, 0.03, 0.06, 0.1, 0.15, 0.2, 0.3, 0.5, 1.0}, 2, 4, 10, 12, 3);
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

// Records saved and restored around each test, with the donor and acceptor
// arrays, line weights and work space of the doping evaluation.
class DopingFixture : public support::GuardedTest {
protected:
    static constexpr int NLINES = MAXLINES, NWORK = MAXLINES * MAXLINES;
    std::vector<double> nd, na, fx, fy, w;

    // Donors and acceptors marked unset (-1) on the silicon points of the grid,
    // weights and work space cleared.
    void clear_arrays() {
        nd.assign(GRD.NPSI, -1.0);
        na.assign(GRD.NPSI, -1.0);
        fx.assign(NLINES, 0.0);
        fy.assign(NLINES, 0.0);
        w.assign(3 * NWORK, 0.0);
    }
    // The doping evaluation on the current records.
    void run() {
        CONCNT(Arr1<double>(nd.data(), GRD.NPSI), Arr1<double>(na.data(), GRD.NPSI),
               Arr1<double>(fx.data(), NLINES), Arr1<double>(fy.data(), NLINES),
               Arr1<double>(w.data(), NWORK), Arr1<double>(w.data() + NWORK, NWORK),
               Arr1<double>(w.data() + 2 * NWORK, NWORK));
    }
};

}  // namespace doping_test
