// Everything that lives for one run, in one place: the records of the phases,
// the work area, the channels, and what routines keep from one call to the
// next (the slot file keeps its table and file itself; reset() resets them). The records keep their short names (PAR, SIM, GRD, ...)
// as references into the one instance, and reset() returns all of it to the
// state of a fresh process, as before a deck is read.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>

#include "core/breakdown_record.h"
#include "core/converged_point.h"
#include "core/current_weights.h"
#include "core/fortran_records.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/scan_state.h"
#include "core/sim_state.h"
#include "core/slot_file.h"
#include "core/work_area.h"

// Concentrations between which dopant ionisation is blended towards
// completeness (scaled); fixed at the first space-charge call of the run.
struct IonisationLimits {
    bool set = false;
    double CLOW = 0.0;   // 1E18 cm^-3: full incomplete-ionisation formula up to here
    double CHIGH = 0.0;  // 1E19 cm^-3: complete ionisation above
};

// Gate voltage of the previous step, the proposed step and the steps taken,
// kept during one threshold-voltage search.
struct ThresholdSearch {
    double UGPREV = 0.0;
    double S = 0.0;
    int NSTEP = 0;
};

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
    RecordReader doping;          // records of the doping file being read
    IonisationLimits ion;
    ThresholdSearch threshold;
    ConvergedPoint converged;     // the point a stopped point is continued from
    BreakdownRecord breakdown;    // the breakdown traces (--breakdown)

    // Deletes the records of the slot file (its unnamed file serves the
    // process), unbinds every channel and returns every record to its initial
    // value.
    void reset();
};

// The one instance of the process.
extern RunState STATE;
