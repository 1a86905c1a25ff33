// A fresh run state around a test, so that a test may set any record by hand
// without leaking into the tests after it.
#pragma once

#include <gtest/gtest.h>

#include "core/run_state.h"

namespace support {

// Resets the whole run state when constructed and again when destroyed:
// parameters, scales, limits, grid, simulation scalars, run record, scan state,
// current weights, the work area with its section pointers and slot table, the
// slot file, the channels and the state routines keep between calls.
class GlobalsGuard {
public:
    GlobalsGuard() { STATE.reset(); }
    ~GlobalsGuard() { STATE.reset(); }
    GlobalsGuard(const GlobalsGuard&) = delete;
    GlobalsGuard& operator=(const GlobalsGuard&) = delete;
};

// Puts the parameters, scales, limits, grid, simulation scalars and current
// weights back to their initial (empty) values, so that a test sets only what it
// needs and inherits nothing from the tests before it; channels and the slot
// file stay as they are.
inline void clear_records() {
    PAR = Params{};
    SCL = Scales{};
    LIM = NumericLimits{};
    GRD = Grid{};
    SIM = SimState{};
    WGT = CurrentWeights{};
}

// Base of the fixtures that set shared records by hand: the run state is fresh
// before SetUp and reset again after TearDown.
class GuardedTest : public ::testing::Test {
private:
    GlobalsGuard globals_;
};

}  // namespace support
