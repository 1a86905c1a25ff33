// Continuation of a stopped avalanche level in the scale of the generation
// rate, with step halving, and its log on the reference file.
#include "control/continuation.h"

#include <algorithm>
#include <tuple>

#include "control/model_levels.h"
#include "control/sim_state.h"
#include "control/work_area.h"
#include "grid/grid.h"
#include "physics/scaling.h"
#include "run/run.h"

namespace {

constexpr double FIRST_STEP = 0.5;        // first step of the generation scale
constexpr double STEP_FLOOR = 1.0 / 32;  // smallest step tried before the point stays stopped

// A converged state of the continuation, its arrays in records of the slot file
// outside the slot table.
struct State {
    int psi = -1, cn = -1, cp = -1, gen = -1;  // record numbers, -1 before the first save
    bool generation = false;                   // a generation rate belongs to the state
    Vec1<double, 2> CURD{}, CURB{};
    double DVD = 0.0, DVS = 0.0, DVD0 = 0.0, DVS0 = 0.0;
    double scale = 0.0;                        // generation scale s of the state
};
State kept;

// The terminal currents and series-resistance corrections of a kept state and of the run.
auto scalars(State& s) { return std::tie(s.CURD, s.CURB, s.DVD, s.DVS, s.DVD0, s.DVS0); }
auto run_scalars() { return std::tie(SIM.CURD, SIM.CURB, SIM.DVD, SIM.DVS, SIM.DVD0, SIM.DVS0); }

// Copies N elements from record FROM to record TO through section 2.
void copy_record(int FROM, int& TO, int N) {
    Arr1<double> buffer = work_section(2);
    SLTGET(buffer, FROM, static_cast<short>(N));
    SLTPUT(buffer, TO, static_cast<short>(N));
}

// Drain current of the present solution, in units of I0.
double drain_current() { return SIM.CURD(1) - SIM.CURD(2); }

// Keeps the present solution as the last converged state at scale s.
void save_state(double s) {
    copy_record(KSLOT(SPSI), kept.psi, GRD.NXNY);
    copy_record(KSLOT(SCN), kept.cn, GRD.NPSI);
    copy_record(KSLOT(SCP), kept.cp, GRD.NPSI);
    kept.generation = KSLOT(SGEN) != -1;
    if (kept.generation) copy_record(KSLOT(SGEN), kept.gen, GRD.NPSI);
    scalars(kept) = run_scalars();
    kept.scale = s;
}

// Puts the last converged state back into the slots, the potential also into section 1.
void restore_state() {
    copy_record(kept.psi, KSLOT(SPSI), GRD.NXNY);
    copy_record(kept.cn, KSLOT(SCN), GRD.NPSI);
    copy_record(kept.cp, KSLOT(SCP), GRD.NPSI);
    if (kept.generation)
        copy_record(kept.gen, KSLOT(SGEN), GRD.NPSI);
    else
        KSLOT(SGEN) = -1;
    SLTGET(work_section(1), KSLOT(SPSI), static_cast<short>(GRD.NXNY));
    run_scalars() = scalars(kept);
}

// One avalanche-level iteration with the generation scaled by s, starting from
// the kept state; true when it converged.
bool generation_step(double s) {
    SIM.GSCALE = s;
    SIM.RAMPID = kept.CURD(1) - kept.CURD(2);
    SIM.IERR = 0;
    SIM.LEVEL = 4;
    SIM.ITER = 0;
    SUB02I(false, false, 2);
    const bool converged = SIM.IERR == 0;
    write_ramp_line("GEN", s, SIM.ITER, converged, drain_current() * SCL.I0);
    return converged;
}

}  // namespace

void write_ramp_line(const char* WHAT, double value, short iterations, bool converged,
                     double drain) {
    write_records(CH_REFERENCE, "(11X,'CONTINUATION ',A3,' =',F9.5,I5,' IT  ',A9,'  DRAIN',1PE10.2)",
                  {WHAT, value, iterations, converged ? "CONVERGED" : "FAILED", drain});
}

void save_avalanche_start() {
    kept = State{};  // the slot file of an earlier point is gone
    save_state(0.0);
}

void SUB02R() {
    write_records(CH_REFERENCE, "(/11X,'CONTINUATION OF THE AVALANCHE LEVEL FROM THE 2-D SOLUTION')");
    restore_state();
    double step = FIRST_STEP;
    short failure = SIM.IERR;
    while (kept.scale < 1.0) {
        const double s = std::min(1.0, kept.scale + step);
        if (generation_step(s)) {
            save_state(s);
            step = std::min(2.0 * step, 1.0 - s);
            continue;
        }
        failure = SIM.IERR;
        restore_state();
        step /= 2.0;
        if (step < STEP_FLOOR) break;
    }
    SIM.GSCALE = 1.0;
    SIM.RAMPID = 0.0;
    if (kept.scale < 1.0) {
        SIM.IERR = failure;
        write_records(CH_REFERENCE, "(11X,'CONTINUATION STOPPED AT GEN =',F9.5)", {kept.scale});
    } else {
        SIM.IERR = 0;
    }
}
