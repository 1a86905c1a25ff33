// Trace of the drain characteristic past the avalanche limit, on a load line
// whose resistance adapts to the traced slope, with its log on the reference file.
//
// Each step asks for a drain current a factor e^h above the last traced one:
// the drain voltage the device sees is predicted by extrapolating the traced
// curve, and so is the state the step starts from (from the last two traced
// states, in ln ID); a load resistance R is put in series with the drain and
// the terminal voltage is set so that the load line crosses the prediction at
// the asked current. The converged steady state is the crossing of the load line with
// the characteristic; it is unique, and moves up the characteristic as the
// terminal voltage rises, while R exceeds the negative differential resistance
// of the snapback (R is twice the traced slope there), so the current climbs
// past the turning point where voltage control has no steady state nearby.
// Every traced state, the start included, is a steady state of the avalanche
// level without carrier temperatures, also for a MODEL=HOT deck.
#include "control/breakdown_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/breakdown_record.h"
#include "control/coupled_iteration.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/channels.h"
#include "io/slot_file.h"
#include "poisson/boundary_values.h"

namespace {
BreakdownRecord breakdown;
}  // namespace
BreakdownRecord& BREAKDOWN = breakdown;

namespace {

constexpr double FIRST_STEP = 0.1;              // first step of ln ID
constexpr double LARGEST_STEP = 0.25;           // steps grow by half after a converged one up to this
constexpr double STEP_FLOOR = FIRST_STEP / 32;  // a failed step below this ends the trace
constexpr double REACHED = 0.99;                // fraction of IMAX at which the trace has arrived
constexpr double SLOPE_MARGIN = 2.0;            // load resistance over the traced |dUD/dID|
constexpr double CHORD_FRACTION = 0.1;          // smallest load resistance, as a fraction of UD/ID
constexpr double LARGEST_RISE = 0.5;            // largest predicted change of UD per step (V)
constexpr int MAXPASSES = 30;                   // avalanche iterations of one step
constexpr double SETTLED = 3e-4;                // relative change of ID that ends them

void (*traced_state_observer)() = nullptr;

// The one reset forgets the traces and the observer of the traced states.
const bool reset_registered = register_reset_hook([] {
    breakdown = BreakdownRecord{};
    traced_state_observer = nullptr;
});

// The drain sweep of the present bias point, from 1.
int present_curve() { return RUN.bias_points / std::max<int>(1, PAR.ST.ND.v) + 1; }

// The drain voltage the device sees (scaled) and the drain current (units of I0), of the
// present solution.
double internal_drain() { return PAR.BI.UD.v + SIM.corrections.DVD; }
double drain_current() { return SIM.CURD(1) - SIM.CURD(2); }

// Slots that belong to the carrier temperatures; the trace runs at the avalanche level.
bool temperature_slot(int entry) {
    return entry == STN || entry == STP || entry == SCNO || entry == SCPO;
}

// The present slot file with its grid and scalars.
SolutionSnapshot take_snapshot() {
    SolutionSnapshot s;
    s.present = true;
    s.curve = present_curve();
    s.grid = GRD;
    s.sim = SIM;
    s.UD = PAR.BI.UD.v;
    for (int e = 1; e <= NSLOTS; ++e) {
        if (KSLOT(e) == -1) continue;
        std::vector<double> record(GRD.NXNY);
        SLTGET(Arr1<double>(record.data(), GRD.NXNY), KSLOT(e), GRD.NXNY);
        s.slots.push_back({e, std::move(record)});
    }
    return s;
}

// Puts a snapshot back as the slot file of its grid, leaving out the carrier
// temperatures when WITH_TEMPERATURES is false.
void restore_snapshot(const SolutionSnapshot& s, bool with_temperatures = true) {
    GRD = s.grid;
    MEMRY();
    SLTDEL();
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    for (const auto& [entry, record] : s.slots)
        if (with_temperatures || !temperature_slot(entry))
            SLTPUT(Arr1<const double>(record.data(), GRD.NXNY), KSLOT(entry), GRD.NXNY);
    SIM = s.sim;
    PAR.BI.UD.v = s.UD;
}

// The present state as a row of the table.
TracedState traced_row(int curve, int step, int iterations) {
    const double u = PAR.DE.C.v * SCL.UT, i0 = SCL.I0;
    const BiasParams& b = PAR.BI;
    const double d1 = SIM.CURD(1), d2 = SIM.CURD(2), b1 = SIM.CURB(1), b2 = SIM.CURB(2);
    TracedState r;
    r.curve = curve;
    r.step = step;
    r.US = u * b.US.v;
    r.UG = u * (b.UG.v + b.US.v);
    r.UB = u * (b.UB.v + b.US.v);
    r.UD = u * (internal_drain() + b.US.v);
    r.ID = -i0 * (d2 - d1);
    if (!SCL.LSOI) {
        r.IS = i0 * (b2 - b1 - d1 + d2);
        r.IB = -i0 * (b2 - b1);
    }
    r.iterations = iterations;
    return r;
}

// The reference-file line of one trace step.
void write_trace_line(const TracedState& r, bool converged) {
    write_records(CH_REFERENCE, "(11X,'BREAKDOWN TRACE ID =',1PE10.3,' A  UD =',0PF9.5,' V',I5,' IT  ',A9)",
                  {r.ID, r.UD, r.iterations, converged ? "CONVERGED" : "FAILED"});
}

// A traced point in scaled units: drain voltage the device sees and drain current.
struct Traced {
    double u, I;
};

// The drain voltage at current TARGET, extrapolated linearly in ln ID from the
// last two traced points (held at the last one when there is only one).
double predicted_voltage(const std::vector<Traced>& t, double target) {
    const Traced& k = t.back();
    if (t.size() < 2) return k.u;
    const Traced& j = t[t.size() - 2];
    const double slope = (k.u - j.u) / std::log(k.I / j.I);
    const double largest = LARGEST_RISE / SCL.UT;
    return k.u + std::clamp(slope * std::log(target / k.I), -largest, largest);
}

// Load resistance (scaled) for the next step: twice the traced |dUD/dID|,
// at least a tenth of the chord UD/ID.
double load_resistance(const std::vector<Traced>& t) {
    const Traced& k = t.back();
    double R = CHORD_FRACTION * std::abs(k.u) / k.I;
    if (t.size() >= 2) {
        const Traced& j = t[t.size() - 2];
        R = std::max(R, SLOPE_MARGIN * std::max(0.0, -(k.u - j.u) / (k.I - j.I)));
    }
    return R;
}

// Avalanche-level iterations from the present state, each ending with a new
// generation rate, until the drain current settles; the coupled iterations
// they took, and SIM.IERR set when they failed.
int settle_avalanche_level() {
    SIM.IERR = StopCode::None;
    SIM.LEVEL = ModelLevel::Avalanche;
    SIM.GSCALE = 1.0;
    int iterations = 0;
    for (int pass = 0; pass < MAXPASSES; ++pass) {
        const double before = drain_current();
        SIM.ITER = 0;
        SUB02I(false, pass == 0, 2);
        iterations += SIM.ITER;
        if (SIM.IERR != StopCode::None) break;
        if (std::abs(drain_current() - before) <= SETTLED * std::abs(drain_current())) break;
    }
    SIM.ITER = static_cast<short>(std::min(iterations, 32767));
    return iterations;
}

// The value of a state slot at fraction S of the step from J to K beyond K:
// the potential and the generation rate (not below 0) linearly, the carrier
// densities geometrically (their quasi-Fermi potentials linearly), K's where
// those are not both positive.
double extrapolated(int entry, double j, double k, double s) {
    if (entry == SPSI) return k + s * (k - j);
    if (entry == SGEN) return std::max(0.0, k + s * (k - j));
    if (j > 0.0 && k > 0.0) return k * std::pow(k / j, s);
    return k;
}

// Replaces the potential, densities and generation rate of the present slot
// file, the last traced state K (on the grid of J), by their extrapolation in
// ln ID towards the current TARGET, at most by the step from J to K, so that
// the step starts near its steady state. Every other slot stays K's; the
// coupled iteration derives them anew.
void predict_state(const SolutionSnapshot& j, const SolutionSnapshot& k, const std::vector<Traced>& t,
                   double target) {
    const std::size_t n = t.size();
    const double s = std::min(1.0, std::log(target / t[n - 1].I) / std::log(t[n - 1].I / t[n - 2].I));
    for (std::size_t e = 0; e < k.slots.size() && e < j.slots.size(); ++e) {
        const auto& [entry, rk] = k.slots[e];
        const auto& [entry_j, rj] = j.slots[e];
        if (entry != entry_j) continue;
        if (entry != SPSI && entry != SCN && entry != SCP && entry != SGEN) continue;
        std::vector<double> record(rk.size());
        for (std::size_t node = 0; node < rk.size(); ++node)
            record[node] = extrapolated(entry, rj[node], rk[node], s);
        SLTPUT(Arr1<const double>(record.data(), GRD.NXNY), KSLOT(entry), GRD.NXNY);
    }
}

// One step of the trace to drain current TARGET from the present state, on the
// load line through the predicted drain voltage; true when it converged to a
// larger current than the last traced one.
bool trace_step(const std::vector<Traced>& t, double target, double RD_deck) {
    const double u = predicted_voltage(t, target);
    const double Rt = RD_deck + load_resistance(t);
    PAR.OP.RD.v = Rt;
    PAR.BI.UD.v = u + target * Rt;
    SIM.corrections.DVD = SIM.corrections.DVD0 = -target * Rt;
    set_boundary_values();
    SIM.RAMPID = target;  // a current beyond twice the asked one fails the step
    settle_avalanche_level();
    SIM.RAMPID = 0.0;
    return SIM.IERR == StopCode::None && drain_current() > t.back().I;
}

// The start of a trace: the kept solution solved again at its own voltages at
// the avalanche level, without carrier temperatures (those of a MODEL=HOT
// start are dropped), until its drain current settles as a step's does. The
// coupled iterations it took; SIM.IERR set when it failed.
int avalanche_start(const SolutionSnapshot& start) {
    restore_snapshot(start, false);
    set_boundary_values();
    return settle_avalanche_level();
}

// The turning point of the traced rows of a curve: the first maximum of the
// drain voltage (minimum for a p-channel device), where it starts to fall,
// interpolated by a parabola in ln |ID| through it and its neighbours; none
// when the voltage falls from the start or still rises at the end. A rise at
// high currents after the snapback is not a second one.
void find_turning_point(const std::vector<TracedState>& rows, CurveBreakdown& c) {
    const double sign = PAR.DE.C.v < 0 ? -1.0 : 1.0;
    if (rows.empty()) return;
    c.ID_last = rows.back().ID;
    std::size_t m = 0;  // the first traced state after which the voltage falls
    while (m + 1 < rows.size() && sign * rows[m + 1].UD >= sign * rows[m].UD) ++m;
    if (m == 0 || m + 1 >= rows.size()) return;
    const double x0 = std::log(std::abs(rows[m - 1].ID)), x1 = std::log(std::abs(rows[m].ID)),
                 x2 = std::log(std::abs(rows[m + 1].ID));
    const double y0 = sign * rows[m - 1].UD, y1 = sign * rows[m].UD, y2 = sign * rows[m + 1].UD;
    const double d01 = (y1 - y0) / (x1 - x0), d12 = (y2 - y1) / (x2 - x1);
    const double a = (d12 - d01) / (x2 - x0);  // curvature, negative at a maximum
    double x = x1, y = y1;
    if (a < 0.0) {
        x = std::clamp(0.5 * (x0 + x1) - d01 / (2.0 * a), x0, x2);
        y = y0 + d01 * (x - x0) + a * (x - x0) * (x - x1);
    }
    c.turned = true;
    c.UD = sign * y;
    c.ID = std::copysign(std::exp(x), rows[m].ID);
}

// Follows the characteristic from the traced start ROWS[0] up to IMAX, adding
// a row per converged step; true, with the failed step in FAILED, when a step
// failed at the step floor.
bool follow_characteristic(int curve, double RD_deck, std::vector<TracedState>& rows,
                           TracedState& failed) {
    const double imax = BREAKDOWN.IMAX / std::abs(SCL.I0);
    std::vector<Traced> traced{{internal_drain(), drain_current()}};
    SolutionSnapshot kept = take_snapshot(), previous;  // the last two traced states
    double h = FIRST_STEP;
    while (traced.back().I > 0.0 && traced.back().I < REACHED * imax) {
        const double target = std::min(traced.back().I * std::exp(h), imax);
        if (previous.present) predict_state(previous, kept, traced, target);
        const bool converged = trace_step(traced, target, RD_deck);
        const StopCode failure = SIM.IERR != StopCode::None ? SIM.IERR : StopCode::CycleLimit;
        TracedState row = traced_row(curve, static_cast<int>(rows.size()), SIM.ITER);
        write_trace_line(row, converged);
        if (converged) {
            rows.push_back(row);
            if (traced_state_observer) traced_state_observer();
            traced.push_back({internal_drain(), drain_current()});
            previous = std::move(kept);
            kept = take_snapshot();
            h = std::min(1.5 * h, LARGEST_STEP);
            continue;
        }
        restore_snapshot(kept);
        h = std::min(h, std::log(target / traced.back().I)) / 2.0;  // a smaller target also at IMAX
        if (h < STEP_FLOOR) {
            failed = row;
            failed.status = stop_number(failure);
            return true;
        }
    }
    return false;
}

// Traces the present sweep from the kept start up to IMAX and records it.
void trace_sweep(int curve) {
    const double RD_deck = PAR.OP.RD.v;
    write_records(CH_REFERENCE, "(/11X,'BREAKDOWN TRACE OF THE DRAIN CURRENT TO',1PE10.3,' A')",
                  {BREAKDOWN.IMAX});
    const int start_iterations = avalanche_start(BREAKDOWN.start);
    const bool started = SIM.IERR == StopCode::None;
    TracedState failed = traced_row(curve, 0, start_iterations);  // the step that ends the trace
    failed.status = stop_number(SIM.IERR);
    write_trace_line(failed, started);
    CurveBreakdown c;
    c.curve = curve;
    c.UG = failed.UG;  // the sweep's gate and bulk voltage, as the start's row has them
    c.UB = failed.UB;
    std::vector<TracedState> rows;
    if (started) {
        rows.push_back(failed);
        if (traced_state_observer) traced_state_observer();
        c.stopped = follow_characteristic(curve, RD_deck, rows, failed);
    } else {
        c.stopped = true;
        c.ID_last = failed.ID;
    }
    PAR.OP.RD.v = RD_deck;
    find_turning_point(rows, c);
    if (c.stopped) rows.push_back(failed);
    if (c.turned)
        write_records(CH_REFERENCE, "(11X,'BREAKDOWN AT UD =',F9.5,' V  ID =',1PE10.3,' A')",
                      {c.UD, c.ID});
    else
        write_records(CH_REFERENCE, "(11X,'BREAKDOWN TRACE: NO TURNING POINT UP TO ID =',1PE10.3,' A')",
                      {c.ID_last});
    if (c.stopped)
        write_records(CH_REFERENCE, "(11X,'BREAKDOWN TRACE STOPPED AT ID =',1PE10.3,' A')", {c.ID_last});
    BREAKDOWN.states.insert(BREAKDOWN.states.end(), rows.begin(), rows.end());
    BREAKDOWN.curves.push_back(c);
}

const CurveBreakdown* curve_record(int curve) {
    for (const CurveBreakdown& c : BREAKDOWN.curves)
        if (c.curve == curve) return &c;
    return nullptr;
}

std::string formatted(const char* format, double a, double b = 0.0) {
    char text[120];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

void set_traced_state_observer(void (*observer)()) { traced_state_observer = observer; }

void refuse_breakdown_without_avalanche() {
    if (BREAKDOWN.IMAX > 0.0 && !has_avalanche(requested_level()))
        throw BreakdownRefused(
            "--breakdown needs MODEL=AVL or HOT: the deck's model level computes no avalanche generation");
}

void keep_breakdown_start() {
    if (BREAKDOWN.IMAX > 0.0 && SIM.IERR == StopCode::None) BREAKDOWN.start = take_snapshot();
}

void trace_breakdown_after_point() {
    BREAKDOWN.point_message.clear();
    if (!has_avalanche(SIM.LEVEL) || !continuable_stop(SIM.IERR)) return;
    if (BREAKDOWN.IMAX <= 0.0) {
        RUN.traceable = true;
        return;
    }
    const int curve = present_curve();
    const bool startable = BREAKDOWN.start.present && BREAKDOWN.start.curve == curve;
    if (!curve_record(curve) && startable) {
        const SolutionSnapshot stopped = take_snapshot();
        trace_sweep(curve);
        restore_snapshot(stopped);
    }
    const CurveBreakdown* c = curve_record(curve);
    if (c && c->turned) BREAKDOWN.point_message = formatted("BREAKDOWN AT UD = %.3f V", c->UD);
}

void report_breakdowns(std::ostream& out) {
    for (const CurveBreakdown& c : BREAKDOWN.curves) {
        out << formatted("breakdown: UG=%.4g UB=%.4g V: ", c.UG + 0.0, c.UB + 0.0);  // no -0
        if (c.turned)
            out << formatted("UD = %.3f V at ID = %.3E A", c.UD, c.ID);
        else
            out << formatted("no turning point up to ID = %.3E A", c.ID_last);
        if (c.stopped) out << " (the trace stopped before IMAX)";
        out << "\n";
    }
}

bool breakdown_trace_stopped() {
    return std::any_of(BREAKDOWN.curves.begin(), BREAKDOWN.curves.end(),
                       [](const CurveBreakdown& c) { return c.stopped; });
}
