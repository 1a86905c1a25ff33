// The simulation phase: initial processing and the bias loop.
#include "control/simulation_phase.h"

#include "run/run.h"

namespace {

// Writes a progress line with the elapsed seconds since the run start.
void progress_line(const char* text) {
    double now = 0.0;
    ZZZSEC(now);
    write_records(CH_REFERENCE, "(/1X,F9.3,1X,A)", {now - RUN.start_time, text});
}

}  // namespace

// TODO: initial processing and the bias loop arrive with the solver subsystems.
void SUB02() { progress_line("KALOTRA DONE"); }
