// A small non-uniform grid of a MOS cross-section, set up by hand, with the
// slot file open and the continuity domain covering every silicon row: the
// fixture of the link-weight, current-density and current-weight tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/sim_state.h"
#include "io/slot_file.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/ieee_limits.h"

namespace link_test {

// x lines: source contact on columns 1..2, gate edges at columns 4 and 7, drain
// contact on columns 8..9; unequal spacings throughout.
inline const std::vector<double> XLINES{-3.0, -1.8, -1.0, 0.0, 0.7, 1.5, 2.2, 3.4, 4.9};
// y lines: two rows above the interface (row 3), silicon down to row 8.
inline const std::vector<double> YLINES{-0.2, -0.1, 0.0, 0.1, 0.3, 0.6, 1.1, 1.9};
constexpr short IXSC = 2, IXG1 = 4, IXG2 = 7, IXDC = 8, JGATE = 1, JSURF = 3;

// Fills GRD with the lines above and everything derived from them (no film).
inline void set_grid() { support::hand_grid(XLINES, YLINES, {IXSC, IXG1, IXG2, IXDC, JGATE, JSURF}); }

// The grid above, the limits of 64-bit arithmetic, the continuity domain on
// all silicon rows (level 3, no film) and a fresh slot file with every slot
// absent; all shared records are restored afterwards.
class LinkGrid : public support::GuardedTest {
protected:
    void SetUp() override {
        set_grid();
        support::set_ieee_limits();
        SIM = SimState{};
        SIM.LEVEL = ModelLevel::TwoD;
        SIM.NYC = GRD.NYSI;
        SIM.NPC = static_cast<short>(GRD.NX * SIM.NYC);
        SIM.NPCNX = static_cast<short>(SIM.NPC - GRD.NX);
        mark_slots_absent();
        SLTOPN(GRD.NXNY);
    }
    void TearDown() override { SLTDEL(); }

    // A work array of NXNY values (as large as a work-area section), zeroed.
    static std::vector<double> work() { return std::vector<double>(GRD.NXNY, 0.0); }
    static Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), int(v.size())); }

    // f(x, y) on the silicon nodes of the domain, numbered from the interface row.
    static std::vector<double> field(const std::function<double(double, double)>& f) {
        std::vector<double> v = work();
        for (int r = 1; r <= SIM.NYC; ++r)
            for (int i = 1; i <= GRD.NX; ++i)
                v[i - 1 + (r - 1) * GRD.NX] = f(GRD.X(i), GRD.Y(JSURF + r - 1));
        return v;
    }
    // Stores the first n values of v in slot s.
    static void put(int s, std::vector<double> v, int n) {
        SLTPUT(view(v), KSLOT(s), static_cast<short>(n));
    }
    // The first n values of slot s.
    static std::vector<double> get(int s, int n) {
        std::vector<double> v(n);
        SLTGET(Arr1<double>(v.data(), n), KSLOT(s), static_cast<short>(n));
        return v;
    }
};

}  // namespace link_test
