// The one run state of the process and the short names of its records.
#include "core/run_state.h"

#include <cstring>

#include "core/reset_hooks.h"

// Binds the short names to members of one static object, which reset() overwrites in place, so the
// references stay valid from one run to the next.
RunState STATE;

RunRecord& RUN = STATE.run;
Params& PAR = STATE.par;
NumericLimits& LIM = STATE.lim;
Scales& SCL = STATE.scl;
Grid& GRD = STATE.grd;
SimState& SIM = STATE.sim;
CurrentWeights& WGT = STATE.wgt;
double (&WORK)[WORKSIZE] = STATE.work;
Vec1<int, NSECTIONS>& IPTR = STATE.iptr;

void RunState::reset() {
    run = RunRecord{};
    par = Params{};
    lim = NumericLimits{};
    scl = Scales{};
    grd = Grid{};
    sim = SimState{};
    wgt = CurrentWeights{};
    std::memset(work, 0, sizeof work);  // all bits zero is 0.0; the large area is cleared at once
    iptr = Vec1<int, NSECTIONS>{};
    run_reset_hooks();
}
