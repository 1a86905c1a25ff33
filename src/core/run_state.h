// The generic records that live for one run, in one place: the records of the
// phases and the work area. The records keep their short names (PAR, SIM,
// GRD, ...) as references into the one instance. The layers above core keep
// their own state (channels, slot file, scan state, ionisation limits,
// threshold search, converged point, doping-file records, continuation,
// breakdown traces, exports, bias-point observer) behind reset hooks, and
// reset() returns all of it to the state of a fresh process, as before a deck
// is read.
#pragma once

#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"

struct RunState {
    RunRecord run;
    Params par;
    NumericLimits lim;
    Scales scl;
    Grid grd;
    SimState sim;
    CurrentWeights wgt;
    double work[WORKSIZE];        // zero in the one instance (static storage) and in a value-initialised one
    Vec1<int, NSECTIONS> iptr;

    // Returns every record to its initial value and calls the reset hooks of
    // the subsystems (which delete the records of the slot file and unbind
    // every channel, among others).
    void reset();
};

// The one instance of the process.
extern RunState STATE;
