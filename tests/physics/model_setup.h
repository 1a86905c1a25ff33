// Shared set-up of the carrier-model tests: the scales of the reference device
// at 300 K, the limits of IEEE double, a small hand-made grid and an open slot
// file with the arrays the models load.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/sim_state.h"
#include "io/slot_file.h"
#include "support/globals_guard.h"
#include "support/hand_grid.h"
#include "support/scales_300k.h"
#include "support/slot_file.h"

namespace model_test {

constexpr double UT = support::UT_300K;  // V
constexpr double L0 = support::L0_300K;  // cm
constexpr double C0 = support::C0_300K;  // cm^-3
constexpr double NI = support::NI_300K;  // cm^-3

// Grid (scaled lengths): five columns x = 0 ... 4 with the source contact on
// column 1 and the drain contact on column 5; two oxide rows and the silicon rows
// y = 0 (interface), 0.2, 1, 20, 40. At y = 20 the surface weight has underflowed
// (the reference depth of 1e-6 cm is 0.39 here).
inline const std::vector<double> kX = {0.0, 1.0, 2.0, 3.0, 4.0};
inline const std::vector<double> kY = {-2.0, -1.0, 0.0, 0.2, 1.0, 20.0, 40.0};
constexpr short NX = 5, NYSI = 5, NPSI = NX * NYSI;

// Fresh records: scales and limits, the grid above, every model factor 1,
// lattice temperature 300 K, temperature factors 0.8, n-channel carrier order,
// level 3 on all silicon rows.
inline void reset_records() {
    support::fresh_records_300k();
    support::hand_grid(kX, kY, {1, 2, 4, 5, 2, 3});

    auto& MO = PAR.MO;
    MO.MB.v = MO.MI.v = MO.ML.v = MO.MR.v = MO.MS.v = MO.MT.v = MO.MV.v = 1.0;
    PAR.OP.TE.v = 300.0;
    PAR.OP.U(1).v = PAR.OP.U(2).v = 0.8;
    PAR.OP.MO.v = 3;
    PAR.OP.IN.v = NI / C0;
    SIM.LEVEL = ModelLevel::TwoD;
    SIM.NYC = NYSI;
    SIM.NPC = NPSI;
}

// A function of the column i and the silicon row j.
using PointFn = std::function<double(int i, int j)>;

// Records reset, the slot file open with every slot absent, and work arrays of
// the grid size; the slot file is deleted and the records restored after each
// test.
class ModelTest : public support::GuardedTest {
protected:
    void SetUp() override {
        reset_records();
        support::open_slot_file();
        for (auto& w : work) w.assign(GRD.NXNY, -7.0);  // stale content
    }
    void TearDown() override { SLTDEL(); }

    // Values f(i, j) at the n first silicon points.
    static std::vector<double> points(const PointFn& f, int n = NPSI) {
        std::vector<double> a(GRD.NXNY, 0.0);
        for (int m = 1; m <= n; ++m) a[m - 1] = f((m - 1) % NX + 1, (m - 1) / NX + 1);
        return a;
    }
    static Arr1<double> view(std::vector<double>& a) { return Arr1<double>(a.data(), int(a.size())); }

    // Stores f at the first n silicon points in slot s.
    static void store(int s, const PointFn& f, int n = NPSI) {
        auto a = points(f, n);
        SLTPUT(view(a), KSLOT(s), static_cast<short>(n));
    }
    // The first n elements of slot s.
    static std::vector<double> load(int s, int n = NPSI) {
        std::vector<double> a(GRD.NXNY, 0.0);
        SLTGET(view(a), KSLOT(s), static_cast<short>(n));
        a.resize(n);
        return a;
    }

    Arr1<double> w(int k) { return view(work[k - 1]); }

    std::vector<double> work[10];
};

// Element of point (i, j) in a silicon array.
inline int at(int i, int j) { return i + (j - 1) * NX - 1; }

}  // namespace model_test
