// The record of the breakdown traces of a run (option --breakdown): the traced
// states of the drain characteristic past the avalanche limit, the breakdown
// voltage of each traced drain sweep and the converged states they start from.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/grid_record.h"
#include "core/sim_state.h"

// One traced steady state, in physical units as the table prints it.
struct TracedState {
    int curve = 0;                     // drain sweep of the run, from 1
    int step = 0;                      // 0 the converged point the trace starts from
    double US = 0.0, UG = 0.0, UB = 0.0;  // terminal voltages (V)
    double UD = 0.0;                   // drain voltage the device sees (V), after the series resistance
    double ID = 0.0;                   // drain current (A)
    std::optional<double> IS, IB;      // source and bulk current (A); none for a film device
    int iterations = 0;                // coupled iterations of the step
    int status = 0;                    // 0, or the stop code of the failed step that ended the trace
};

// The outcome of the trace of one drain sweep.
struct CurveBreakdown {
    int curve = 0;
    double UG = 0.0, UB = 0.0;         // gate and bulk voltage of the sweep (V)
    bool turned = false;               // the drain voltage has a maximum inside the trace
    double UD = 0.0, ID = 0.0;         // that maximum (V) and its current (A), interpolated
    bool stopped = false;              // a step failed at the step floor before IMAX
    double ID_last = 0.0;              // current of the last traced state (A)
};

// A copy of the slot file with the grid, the scalars and the drain voltage of
// the solution it holds.
struct SolutionSnapshot {
    bool present = false;
    int curve = 0;                     // drain sweep of the solution
    Grid grid;
    SimState sim;
    double UD = 0.0;                   // drain voltage parameter (scaled)
    std::vector<std::pair<int, std::vector<double>>> slots;  // slot entry, record content
};

struct BreakdownRecord {
    double IMAX = 0.0;                 // drain current (A) a trace ends at; 0 without --breakdown
    std::vector<TracedState> states;   // every traced state of the run, in order
    std::vector<CurveBreakdown> curves;
    SolutionSnapshot start;            // last converged avalanche point of the present sweep
    std::string point_message;         // message of the present point's table row, empty for none
};
// The breakdown traces of the run, kept by the trace (control/breakdown_trace.cpp)
// and returned to their initial state by the one reset.
extern BreakdownRecord& BREAKDOWN;
