// Continuation of a stopped bias point with step halving: in the scale of the
// generation rate at the avalanche level, in the terminal voltages at the
// two-dimensional level; with its log on the reference file.
#include "control/continuation.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "control/coupled_iteration.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/channels.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "poisson/boundary_values.h"

namespace {

constexpr double STEP_FLOOR = 1.0 / 32;  // smallest step tried before the point stays stopped

// A converged state of the continuation, its arrays in records of the slot file
// outside the slot table.
struct State {
    int psi = -1, cn = -1, cp = -1, gen = -1;  // record numbers, -1 before the first save
    bool generation = false;                   // a generation rate belongs to the state
    Vec1<double, 2> CURD{}, CURB{};
    SeriesCorrections corrections;
    double scale = 0.0;                        // continuation parameter of the state, 0 .. 1
};
State kept;

// The terminal currents and series-resistance corrections of a kept state and of the run.
auto scalars(State& s) { return std::tie(s.CURD, s.CURB, s.corrections); }
auto run_scalars() { return std::tie(SIM.CURD, SIM.CURB, SIM.corrections); }

// Copies N elements from record FROM to record TO through the first work
// array of the coupled iteration.
void copy_record(int FROM, int& TO, int N) {
    Arr1<double> buffer = iteration_sections().W2;
    SLTGET(buffer, FROM, N);
    SLTPUT(buffer, TO, N);
}

// Drain current of the present solution, in units of I0.
double drain_current() { return SIM.CURD(1) - SIM.CURD(2); }

// Keeps the present solution as the last converged state at parameter s.
void save_state(double s) {
    copy_record(KSLOT(SPSI), kept.psi, GRD.NXNY);
    copy_record(KSLOT(SCN), kept.cn, GRD.NPSI);
    copy_record(KSLOT(SCP), kept.cp, GRD.NPSI);
    kept.generation = slot_present(SGEN);
    if (kept.generation) copy_record(KSLOT(SGEN), kept.gen, GRD.NPSI);
    scalars(kept) = run_scalars();
    kept.scale = s;
}

// Puts the last converged state back into the slots, the potential also into
// the section the coupled iteration keeps it in.
void restore_state() {
    copy_record(kept.psi, KSLOT(SPSI), GRD.NXNY);
    copy_record(kept.cn, KSLOT(SCN), GRD.NPSI);
    copy_record(kept.cp, KSLOT(SCP), GRD.NPSI);
    if (kept.generation)
        copy_record(kept.gen, KSLOT(SGEN), GRD.NPSI);
    else
        KSLOT(SGEN) = -1;
    slot_load(SPSI, on_nodes(iteration_sections().psi));
    run_scalars() = scalars(kept);
}

// Raises the continuation parameter of the kept state to 1: STEP(t) solves at
// t from the kept state and tells whether it converged. A converged step is
// kept and the next one doubled, a failed one undone and halved. Returns the
// stop code of the last failure when the step fell below the floor, StopCode::None at t = 1.
StopCode continue_in_steps(double first, bool (*STEP)(double)) {
    double step = first;
    StopCode failure = StopCode::None;
    while (kept.scale < 1.0) {
        const double t = std::min(1.0, kept.scale + step);
        if (STEP(t)) {
            save_state(t);
            step = std::min(2.0 * step, 1.0 - t);
            continue;
        }
        failure = SIM.IERR;
        restore_state();
        step /= 2.0;
        if (step < STEP_FLOOR) return failure;
    }
    return StopCode::None;
}

// ---- Generation rate ----

// One avalanche-level iteration with the generation scaled by s, starting from
// the kept state; true when it converged.
bool generation_step(double s) {
    SIM.GSCALE = s;
    SIM.RAMPID = kept.CURD(1) - kept.CURD(2);
    SIM.IERR = StopCode::None;
    SIM.LEVEL = ModelLevel::Avalanche;
    SIM.ITER = 0;
    SUB02I(false, false, 2);
    const bool converged = SIM.IERR == StopCode::None;
    write_ramp_line("GEN", s, SIM.ITER, converged, drain_current() * SCL.I0);
    return converged;
}

// ---- Terminal voltages ----

Voltages present_voltages() { return {PAR.BI.UD.v, PAR.BI.UG.v, PAR.BI.UB.v, SIM.UGEFF}; }

void set_voltages(const Voltages& v) {
    PAR.BI.UD.v = v.UD;
    PAR.BI.UG.v = v.UG;
    PAR.BI.UB.v = v.UB;
    SIM.UGEFF = v.UGEFF;
}

// The last converged bias point of the run.
ConvergedPoint last;

// The voltages the continuation starts from and the ones of the stopped point.
Voltages from, to;

// The one reset forgets the kept states, the last converged point and the voltages.
const bool reset_registered = register_reset_hook([] {
    kept = State{};
    last = ConvergedPoint{};
    from = to = Voltages{};
});

// The scalars that belong to a solution on its grid: terminal currents,
// series-resistance corrections, junctions and rows of the carrier equations.
auto point_scalars(SimState& s) {
    return std::tie(s.CURD, s.CURB, s.corrections, s.XS, s.LXD, s.IXJS, s.IXJD, s.NJS, s.NJD,
                    s.NYC, s.NPC, s.NPCNX);
}

// The arrays of the last point, on its grid.
Solution last_solution() {
    const int nxny = last.grid.NXNY, npsi = last.grid.NPSI;
    return {Arr1<double>(last.psi.data(), nxny), Arr1<double>(last.cn.data(), npsi),
            Arr1<double>(last.cp.data(), npsi), Arr1<double>(last.don.data(), npsi),
            Arr1<double>(last.acc.data(), npsi)};
}

// Puts the grid and the solution of the last converged point back into a new slot file.
void restore_last_point() {
    GRD = last.grid;
    MEMRY();
    SLTDEL();
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    store_solution(last_solution());
    point_scalars(SIM) = point_scalars(last.sim);
}

// The first of drain, gate and bulk voltage that the continuation steps, with
// its value in volts at fraction t.
std::pair<const char*, double> stepped_voltage(double t) {
    const double u = PAR.DE.C.v * SCL.UT, US = PAR.BI.US.v;
    const auto volts = [&](double a, double b) { return u * (a + t * (b - a) + US); };
    if (to.UD != from.UD) return {"UD", volts(from.UD, to.UD)};
    if (to.UG != from.UG) return {"UG", volts(from.UG, to.UG)};
    return {"UB", volts(from.UB, to.UB)};
}

// One two-dimensional iteration at the fraction t of the way between the
// voltages, starting from the kept state; true when it converged.
bool voltage_step(double t) {
    const auto mix = [t](double a, double b) { return a + t * (b - a); };
    set_voltages({mix(from.UD, to.UD), mix(from.UG, to.UG), mix(from.UB, to.UB),
                  mix(from.UGEFF, to.UGEFF)});
    set_boundary_values();
    SIM.IERR = StopCode::None;
    SIM.LEVEL = ModelLevel::TwoD;
    SIM.ITER = 0;
    SUB02I(false, true, 1);
    const bool converged = SIM.IERR == StopCode::None;
    const auto [what, volts] = stepped_voltage(t);
    write_ramp_line(what, volts, SIM.ITER, converged, drain_current() * SCL.I0);
    return converged;
}

}  // namespace

ConvergedPoint& last_converged_point() { return last; }

void write_ramp_line(const char* WHAT, double value, short iterations, bool converged,
                     double drain) {
    write_records(CH_REFERENCE, "(11X,'CONTINUATION ',A3,' =',F9.5,I5,' IT  ',A9,'  DRAIN',1PE10.2)",
                  {WHAT, value, iterations, converged ? "CONVERGED" : "FAILED", drain});
}

void save_avalanche_start() {
    kept = State{};  // the slot file of an earlier point is gone
    save_state(0.0);
}

void continue_avalanche_level() {
    write_records(CH_REFERENCE, "(/11X,'CONTINUATION OF THE AVALANCHE LEVEL FROM THE 2-D SOLUTION')");
    restore_state();
    const StopCode failure = continue_in_steps(0.5, generation_step);
    SIM.GSCALE = 1.0;
    SIM.RAMPID = 0.0;
    SIM.IERR = failure;
    if (failure != StopCode::None)
        write_records(CH_REFERENCE, "(11X,'CONTINUATION STOPPED AT ',A3,' =',F9.5)",
                      {"GEN", kept.scale});
}

void save_converged_point() {
    last.present = true;
    last.grid = GRD;
    last.psi.resize(GRD.NXNY);
    for (std::vector<double>* a : {&last.cn, &last.cp, &last.don, &last.acc}) a->resize(GRD.NPSI);
    load_solution(last_solution());
    last.voltages = present_voltages();
    last.sim = SIM;
}

void continue_from_last_point() {
    write_records(CH_REFERENCE,
                  "(/11X,'CONTINUATION OF THE 2-D LEVEL FROM THE LAST CONVERGED BIAS POINT')");
    if (!last.present) {
        write_records(CH_REFERENCE, "(11X,'CONTINUATION: NO BIAS POINT HAS CONVERGED YET')");
        return;
    }
    from = last.voltages;
    to = present_voltages();
    restore_last_point();
    kept = State{};
    save_state(0.0);
    const StopCode failure = continue_in_steps(1.0, voltage_step);
    set_voltages(to);
    SIM.IERR = failure;
    if (failure == StopCode::None) {
        SIM.CURD2D = SIM.CURD(1);
    } else {
        const auto [what, volts] = stepped_voltage(kept.scale);
        write_records(CH_REFERENCE, "(11X,'CONTINUATION STOPPED AT ',A3,' =',F9.5)", {what, volts});
    }
}
