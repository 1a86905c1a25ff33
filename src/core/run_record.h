// The run record of the phases: start time, error counts, page, title and date.
#pragma once

#include <string>
#include <vector>

// How serious an input message is: an error refuses the deck, a caution
// refuses it while PHYSCK is on, a warning never does; a note only says how
// the deck is read (on the console alone, not counted in the listing).
enum class Severity { Error, Caution, Warning, Note };

// One marker or check message of the input phase, for the console.
struct InputDiagnostic {
    int line;        // deck line (the title is line 1)
    int column;      // deck column, 1-based
    Severity severity;
    std::string text;
};

// A bias point that stopped: its terminal voltages and the stop message.
struct StoppedPoint {
    std::string voltages;
    std::string reason;
};

// State shared by the phases of one run.
struct RunRecord {
    double start_time = 0.0;   // clock reading at the start of the run (s since midnight)
    short occurrence_errors = 0;
    short physical_errors = 0;
    short syntax_errors = 0;
    short unsimulable = 0;     // values that cannot be simulated (counted among the physical errors too)
    short page = 0;            // last page number printed
    std::string title = std::string(80, ' ');  // first deck line
    std::string date = std::string(20, ' ');   // date stamp of the run
    short result_groups = 0;   // bias-point groups written to the result file in this run
    int deck_line = 0;         // deck lines read so far (the current line's number)
    std::vector<InputDiagnostic> diagnostics;  // the first markers and check messages, in order
    int diagnostic_counts[4] = {0, 0, 0, 0};   // all of them, by severity
    int bias_points = 0;       // bias points computed
    std::vector<StoppedPoint> stopped;         // those that stopped, in order
    bool ramp = false;         // stopped bias points are solved again by continuation
    bool quiet = false;        // the console shows errors only
    short refine = 1;          // --refine: the adapted grid's spacings shrink about this many times
    bool refined_grid_full = false;  // a refined grid reached its capacity: the adaption wanted more lines
    bool source_drain_touch = false;  // no substrate-type doping at the surface between source and drain
    bool doping_grid_unsettled = false;  // the grid adaption to the doping stopped at its pass limit
    bool continuable = false;  // a point stopped where a continuation may solve it
    bool traceable = false;    // without --breakdown, a point stayed stopped at the avalanche level
};
extern RunRecord& RUN;
