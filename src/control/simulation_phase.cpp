// The simulation phase: initial processing once, then the bias loop over the
// voltage steps, then the closing line.
#include "control/simulation_phase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/breakdown_record.h"
#include "control/breakdown_trace.h"
#include "control/capacitance.h"
#include "control/continuation.h"
#include "control/grid_weights.h"
#include "control/model_levels.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "grid/grid_adaption.h"
#include "grid/grid_generation.h"
#include "grid/mesh_lines.h"
#include "io/channels.h"
#include "io/clock.h"
#include "io/run_outcome.h"
#include "io/slot_file.h"
#include "physics/scaling.h"
#include "poisson/boundary_values.h"
#include "results/point_summary.h"
#include "results/result_listing.h"

namespace {

// Grid weights from the net doping and the adaption of the grid to them; true
// when the grid was left unchanged.
bool grid_accepted_for_doping() {
    const int room = grid_line_capacity() - 1;  // intervals the adaption may make
    DopingSections d = doping_sections();
    Arr1<double> WFX = d.high_scratch.head(room);
    Arr1<double> WFY = d.high_scratch.from(room + 1).head(room);
    BWFDOP(d.net_doping, WFX, WFY, d.weights);
    bool done = false;
    CHECK(WFX, WFY, done);
    return done;
}

// Series-resistance estimates of a bias point from the currents of the previous one.
void estimate_series_corrections() {
    SeriesCorrections& c = SIM.corrections;
    c.DVD0 = c.DVD;
    c.DVS0 = c.DVS;
    c.DVB0 = c.DVB;
    c.DVS = -(SIM.CURB(2) - SIM.CURB(1) - SIM.CURD(1) + SIM.CURD(2)) * PAR.OP.RS.v;
    c.DVD = (SIM.CURD(2) - SIM.CURD(1)) * PAR.OP.RD.v;
    c.DVB = (SIM.CURB(2) - SIM.CURB(1)) * PAR.OP.RB.v;
    c.TVB0 = c.DVB;
    c.GVB = 0.0;
}

// The three step counters of the sweep, kept from one bias point to the next.
struct StepCounters {
    short drain = 0, gate = 0, bulk = 0;
};

// Advances the voltages to the next bias point: drain innermost, then gate,
// then bulk. Returns false when the sweep is complete.
bool advance_voltages(StepCounters& n) {
    StepParams& st = PAR.ST;
    BiasParams& bi = PAR.BI;
    ++n.drain;
    bi.UD.v += st.DD.v;
    if (n.drain < st.ND.v) return true;
    n.drain = 0;
    bi.UD.v -= st.ND.v * st.DD.v;
    ++n.gate;
    bi.UG.v += st.DG.v;
    SIM.UGEFF += st.DG.v;
    if (n.gate < st.NG.v) return true;
    n.gate = 0;
    bi.UG.v -= st.NG.v * st.DG.v;
    SIM.UGEFF -= st.NG.v * st.DG.v;
    ++n.bulk;
    bi.UB.v += st.DB.v;
    return n.bulk < st.NB.v;
}

// The terminal voltages of the bias point in volts, for the console.
std::string terminal_voltages(const PointSummary& p) {
    char text[160];
    std::snprintf(text, sizeof text, "UG=%.4g UD=%.4g UB=%.4g US=%.4g V", p.UG, p.UD, p.UB, p.US);
    return text;
}

BiasPointObserver observer;
const bool reset_registered = register_reset_hook([] { observer = {}; });

// Solves one bias point up to the requested model level, with the capacitance
// matrix when its report is on, and reports it, also after an error.
void solve_bias_point() {
    const ModelLevel MO = requested_level();
    if (observer.begin) observer.begin();
    SIM.POINTIT = 0;
    if (SIM.IERR == StopCode::None) SUB02B();
    if (has_two_dimensional(MO) && SIM.IERR == StopCode::None) SUB02C();
    if (RUN.ramp && has_two_dimensional(MO) && SIM.IERR == StopCode::CycleLimit) continue_from_last_point();
    if (RUN.ramp && has_two_dimensional(MO) && SIM.IERR == StopCode::None) save_converged_point();
    if (has_avalanche(MO) && SIM.IERR == StopCode::None) SUB02D();
    if (has_avalanche(MO)) keep_breakdown_start();
    if (PAR.BI.capacitance) contact_capacitances();
    SUB02F();
    trace_breakdown_after_point();
    if (has_two_dimensional(MO) && continuable_stop(SIM.IERR)) RUN.continuable = true;
    if (!BREAKDOWN.point_message.empty()) replace_point_message(BREAKDOWN.point_message);
    note_bias_point(terminal_voltages(point_summary()), point_summary().message);
    if (observer.end) observer.end();
    flush_channels();
}

}  // namespace

void set_bias_point_observer(BiasPointObserver o) { observer = o; }

void SUB02A() {
    write_records(CH_REFERENCE, "(/1X,F9.3,1X,A/)", {run_elapsed_seconds(), "INITIAL PROCESSING"});
    NORMAL();
    GRID();
    for (int pass = 1;; ++pass) {
        FIMILE();
        write_grid_summary();
        MEMRY();
        compute_grid_doping();
        // A doping file whose substrate has no net doping leaves no Fermi level to solve for.
        if (SIM.IERR == StopCode::None && !(PAR.PR.NB.v > 0.0 && std::isfinite(PAR.PR.NB.v)))
            SIM.IERR = StopCode::NotFiniteInput;
        if (SIM.IERR != StopCode::None) break;
        DopingSections d = doping_sections();
        CCNET(d.net_doping, d.donors, d.acceptors);
        // A doping whose weights or extent change with the grid itself (a substrate
        // doping that differs at the bottom of two grids) may never settle.
        if (pass == DOPING_ADAPTION_PASSES) {
            RUN.doping_grid_unsettled = true;
            break;
        }
        if (grid_accepted_for_doping()) break;
    }
    if (SIM.IERR == StopCode::None) RUN.source_drain_touch = source_drain_touch(doping_sections().net_doping);
    flush_channels();  // the initial processing is reported before the slot file exists
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    DopingSections d = doping_sections();
    slot_store(SDON, on_silicon(d.donors));
    slot_store(SACC, on_silicon(d.acceptors));
}

void SUB02() {
    SUB02A();
    StepCounters counters;
    do {
        estimate_series_corrections();
        solve_bias_point();
        if (ends_bias_loop(SIM.IERR)) break;  // the doping is the same at every point
        SIM.IERR = StopCode::None;
        SIM.CURD(2) = 0.0;
        SIM.CURB(2) = 0.0;
    } while (advance_voltages(counters));
    SLTDEL();
    write_progress_line("KALOTRA DONE");
}
