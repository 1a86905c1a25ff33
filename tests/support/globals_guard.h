// Saving and restoring the program's shared records around a test, so that a
// test may set any of them by hand without leaking into the tests after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/scan_state.h"
#include "core/sim_state.h"
#include "core/slot_file.h"
#include "core/work_area.h"

namespace support {

// Copies every shared record when constructed and puts them all back when
// destroyed: parameters, scales, limits, grid, simulation scalars, run state,
// scan state, current weights, and the work area with its section pointers
// and slot table.
class GlobalsGuard {
public:
    GlobalsGuard()
        : par_(PAR), scl_(SCL), lim_(LIM), grd_(GRD), sim_(SIM), run_(RUN), scan_(SCAN), wgt_(WGT),
          work_(std::begin(WORK), std::end(WORK)), iptr_(IPTR), kslot_(KSLOT) {}
    ~GlobalsGuard() {
        PAR = par_;
        SCL = scl_;
        LIM = lim_;
        GRD = grd_;
        SIM = sim_;
        RUN = run_;
        SCAN = scan_;
        WGT = wgt_;
        std::copy(work_.begin(), work_.end(), std::begin(WORK));
        IPTR = iptr_;
        KSLOT = kslot_;
    }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;

private:
    Params par_;
    Scales scl_;
    NumericLimits lim_;
    Grid grd_;
    SimState sim_;
    RunRecord run_;
    ScanState scan_;
    CurrentWeights wgt_;
    std::vector<double> work_;
    Vec1<int, NSECTIONS> iptr_;
    Vec1<int, NSLOTS> kslot_;
};

// Puts the parameters, scales, limits, grid, simulation scalars and current
// weights back to their initial (empty) values, so that a test sets only what it
// needs and inherits nothing from the tests before it.
inline void clear_records() {
    PAR = Params{};
    SCL = Scales{};
    LIM = NumericLimits{};
    GRD = Grid{};
    SIM = SimState{};
    WGT = CurrentWeights{};
}

// Base of the fixtures that set shared records by hand: the records are saved
// before SetUp and restored after TearDown.
class GuardedTest : public ::testing::Test {
private:
    GlobalsGuard globals_;
};

}  // namespace support
