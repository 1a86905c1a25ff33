// The converged two-dimensional solution of the last bias point of a run that
// reached one, which a stopped point may be continued from.
#pragma once

#include <vector>

#include "core/grid_record.h"
#include "core/sim_state.h"

// Drain, gate and bulk voltage (scaled) with the effective gate voltage.
struct Voltages {
    double UD = 0.0, UG = 0.0, UB = 0.0, UGEFF = 0.0;
};

// The solution with its grid, its voltages and its scalars, kept in memory:
// it outlives the slot files of the points after it.
struct ConvergedPoint {
    bool present = false;
    Grid grid;
    // On the heap, sized when a point is saved: the largest grid's arrays
    // would not fit a stack frame.
    std::vector<double> psi, cn, cp, don, acc;
    Voltages voltages;
    SimState sim;
};
