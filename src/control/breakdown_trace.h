// Trace of the drain characteristic past the avalanche limit (option
// --breakdown IMAX): where a drain sweep at the avalanche level reaches a point
// that stays stopped after continuation, the characteristic is followed from
// the last converged point of the sweep with the drain current as the
// controlled quantity, up to IMAX, and its turning point is the breakdown voltage.
#pragma once

#include <ostream>
#include <stdexcept>

// The deck cannot be traced: its model level computes no avalanche generation.
struct BreakdownRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws BreakdownRefused when --breakdown is given for a deck below MODEL=AVL.
void refuse_breakdown_without_avalanche();

// Keeps the solution of a bias point whose avalanche level converged as the
// start of a trace of its drain sweep.
void keep_breakdown_start();

// After the output processing of a bias point: when it stayed stopped at the
// avalanche level, traces its drain sweep (once per sweep) from the kept
// start, and restores the point's own solution afterwards. Sets the message of
// the point's table row when its sweep has a breakdown voltage.
void trace_breakdown_after_point();

// One line per traced sweep on OUT: "breakdown: UG=2 UB=0 V: UD = 5.401 V at
// ID = 3.250E-03 A", or why it has none.
void report_breakdowns(std::ostream& out);

// A trace of the run ended at the step floor before reaching IMAX.
bool breakdown_trace_stopped();

// Installs a function called with every traced state in the slot file, the
// start and each converged step, until the next reset of the records (for tests).
void set_traced_state_observer(void (*observer)());
