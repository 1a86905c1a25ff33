// A small non-uniform grid of a MOS cross-section, set up by hand, with the
// slot file open and the continuity domain covering every silicon row: the
// fixture of the link-weight, current-density and current-weight tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "continuity/continuity.h"
#include "control/current_weights.h"
#include "control/sim_state.h"
#include "control/work_area.h"
#include "grid/grid.h"
#include "physics/scaling.h"

namespace link_test {

// x lines: source contact on columns 1..2, gate edges at columns 4 and 7, drain
// contact on columns 8..9; unequal spacings throughout.
inline const std::vector<double> XLINES{-3.0, -1.8, -1.0, 0.0, 0.7, 1.5, 2.2, 3.4, 4.9};
// y lines: two rows above the interface (row 3), silicon down to row 8.
inline const std::vector<double> YLINES{-0.2, -0.1, 0.0, 0.1, 0.3, 0.6, 1.1, 1.9};
constexpr short IXSC = 2, IXG1 = 4, IXG2 = 7, IXDC = 8, JGATE = 1, JSURF = 3;

// Fills GRD with the lines above and everything derived from them.
inline void set_grid() {
    GRD = Grid{};
    GRD.NX = static_cast<short>(XLINES.size());
    GRD.NY = static_cast<short>(YLINES.size());
    GRD.NXNY = GRD.NX * GRD.NY;
    for (int i = 1; i <= GRD.NX; ++i) GRD.X(i) = XLINES[i - 1];
    for (int j = 1; j <= GRD.NY; ++j) GRD.Y(j) = YLINES[j - 1];
    for (int i = 1; i <= GRD.NX - 1; ++i) GRD.HX(i) = GRD.X(i + 1) - GRD.X(i);
    for (int j = 1; j <= GRD.NY - 1; ++j) GRD.HY(j) = GRD.Y(j + 1) - GRD.Y(j);
    GRD.IXSC = IXSC;
    GRD.IXG1 = IXG1;
    GRD.IXG2 = IXG2;
    GRD.IXDC = IXDC;
    GRD.JGATE = JGATE;
    GRD.JSURF = JSURF;
    GRD.JBOT = GRD.NY;
    GRD.NYSI = static_cast<short>(GRD.JBOT - GRD.JSURF + 1);
    GRD.NPSI = GRD.NYSI * GRD.NX;
    GRD.NPOX = GRD.NX * (GRD.JSURF - 1);
    GRD.NPSIX = GRD.NPSI - GRD.NX;
    GRD.NPSIF = GRD.NPSI - GRD.NX;
    GRD.NPJBOT = GRD.NX * GRD.JBOT;
    GRD.X2(1) = GRD.HX(1);
    GRD.X2(GRD.NX) = GRD.HX(GRD.NX - 1);
    for (int i = 2; i <= GRD.NX - 1; ++i) GRD.X2(i) = GRD.HX(i - 1) + GRD.HX(i);
    GRD.Y2(1) = GRD.HY(1);
    GRD.Y2(GRD.NY) = GRD.HY(GRD.NY - 1);
    for (int j = 2; j <= GRD.NY - 1; ++j) GRD.Y2(j) = GRD.HY(j - 1) + GRD.HY(j);
    GRD.Y2(GRD.JSURF) = GRD.HY(GRD.JSURF);
}

// The grid above, the limits of 64-bit arithmetic, the continuity domain on
// all silicon rows (level 3, no film) and a fresh slot file with every slot
// absent; all shared records are restored afterwards.
class LinkGrid : public ::testing::Test {
protected:
    void SetUp() override {
        grid_ = GRD;
        sim_ = SIM;
        scl_ = SCL;
        lim_ = LIM;
        wgt_ = WGT;
        kslot_ = KSLOT;
        set_grid();
        LIM.EPSM = std::ldexp(1.0, -52);
        LIM.XMIN = std::ldexp(1.0, -1022);
        LIM.XEXP = -std::log(LIM.XMIN);
        LIM.XERF = std::sqrt(LIM.XEXP);
        double epsm = 0.0, xmin = 0.0;
        LIMITS(epsm, xmin, LIM.XBER);
        SCL.LSOI = false;
        SIM = SimState{};
        SIM.LEVEL = 3;
        SIM.NYC = GRD.NYSI;
        SIM.NPC = static_cast<short>(GRD.NX * SIM.NYC);
        SIM.NPCNX = static_cast<short>(SIM.NPC - GRD.NX);
        for (int i = 1; i <= NSLOTS; ++i) KSLOT(i) = -1;
        SLTOPN(GRD.NXNY);
    }
    void TearDown() override {
        SLTDEL();
        KSLOT = kslot_;
        WGT = wgt_;
        LIM = lim_;
        SCL = scl_;
        SIM = sim_;
        GRD = grid_;
    }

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

private:
    Grid grid_;
    SimState sim_;
    Scales scl_;
    NumericLimits lim_;
    CurrentWeights wgt_;
    Vec1<int, NSLOTS> kslot_;
};

}  // namespace link_test
