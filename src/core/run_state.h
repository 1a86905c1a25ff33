// The generic records that live for one run, in one place: the records of the
// phases, the work area and the channels (the slot file keeps its table and
// file itself). The records keep their short names (PAR, SIM, GRD, ...) as
// references into the one instance. The subsystems above core keep their own
// state (ionisation limits, threshold search, converged point, doping-file
// records, continuation, exports, bias-point observer) behind reset hooks, and
// reset() returns all of it to the state of a fresh process, as before a deck
// is read.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>

#include "core/breakdown_record.h"
#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/scan_state.h"
#include "core/sim_state.h"
#include "core/slot_file.h"
#include "core/work_area.h"

// Streams bound to the text channels, descriptors and file names bound to the
// binary ones.
struct ChannelTable {
    std::map<int, std::ostream*> outputs;
    std::map<int, std::istream*> inputs;
    std::map<int, int> descriptors;  // binary channels kept open by the program
    std::map<int, std::filesystem::path> paths;
};

struct RunState {
    RunRecord run;
    Params par;
    ScanState scan;
    NumericLimits lim;
    Scales scl;
    Grid grd;
    SimState sim;
    CurrentWeights wgt;
    double work[WORKSIZE]{};
    Vec1<int, NSECTIONS> iptr;
    ChannelTable channels;
    BreakdownRecord breakdown;    // the breakdown traces (--breakdown)

    // Deletes the records of the slot file (its unnamed file serves the
    // process), unbinds every channel, returns every record to its initial
    // value and calls the reset hooks of the subsystems.
    void reset();
};

// The one instance of the process.
extern RunState STATE;
