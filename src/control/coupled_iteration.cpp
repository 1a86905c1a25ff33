// The decoupled iteration of Poisson's equation and the two continuity
// equations at one bias point, with its log on the reference file.
#include "control/coupled_iteration.h"

#include <algorithm>
#include <cmath>

#include "continuity/bernoulli_weights.h"
#include "continuity/continuity_step.h"
#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/channels.h"
#include "io/clock.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "physics/mobility.h"
#include "physics/recombination.h"
#include "poisson/newton_step.h"
#include "poisson/poisson_coefficients.h"

namespace {

constexpr short MAXITER = 500;  // iterations of one call before it gives up

// The log carries the bulk current at the avalanche levels of a bulk device.
bool log_with_bulk() { return !SCL.LSOI && has_bulk_current(SIM.LEVEL); }

// The potential from the first silicon node on.
Arr1<double> silicon_potential() { return iteration_sections().psi.from(GRD.NPOX + 1); }

// The avalanche current has grown beyond twice the two-dimensional drain
// current or, in a continuation step, beyond twice the current it started from.
bool avalanche_runaway() {
    const bool stepping = SIM.RAMPID != 0.0;
    if (!stepping && !PAR.OP.PH.v) return false;
    const double reference = stepping ? SIM.RAMPID : SIM.CURD2D;
    return std::fabs(SCL.I0 * reference) > 1.0e-6 &&
           std::fabs(SIM.CURD(1) - SIM.CURD(2)) > 2.0 * std::fabs(reference);
}

// Bernoulli weights and mobilities of the present solution.
void update_coefficients(short KPASS) {
    IterationSections w = iteration_sections();
    BERCO(silicon_potential(), w.W2, w.W3, w.W4, w.W5, w.W6, w.W7, KPASS);
    MOBIL(silicon_potential(), w.W2, w.W3, w.W4, w.W5, w.W6, w.W7, w.W8, w.W9, w.W10, KPASS);
}

// One continuity step of carrier KC.
void continuity_step(short KC) {
    IterationSections w = iteration_sections();
    EQCON(silicon_potential(), w.W2, w.W3, w.W4, w.W5, w.W6, w.W7, w.W8, w.W9, KC);
}

// One Poisson step; KIT receives the iterations of its linear solver.
void poisson_step(short& KIT, bool& LFORCE) {
    IterationSections w = iteration_sections();
    EQPOI(w.psi, w.W2, w.W3, w.W4, w.W5, w.W6, w.W7, w.W8, w.W9, KIT, LFORCE);
}

// New avalanche generation rate from the converged currents and fields, scaled
// by the factor of a continuation.
void update_generation() {
    IterationSections w = iteration_sections();
    Arr1<double> G = w.W9;
    GENRAT(silicon_potential(), w.W5, w.W6, w.W7, w.W8, G);
    if (SIM.GSCALE == 1.0) return;
    for (int k = 1; k <= GRD.NPSI; ++k) G(k) *= SIM.GSCALE;
    slot_store(SGEN, on_silicon(G));
}

// The terminal currents and the convergence measures of the iteration are
// finite numbers (a single NaN or infinity would otherwise run to the cycle limit).
bool measures_finite() {
    for (int c = 1; c <= 2; ++c)
        if (!std::isfinite(SIM.CURD(c)) || !std::isfinite(SIM.CURB(c))) return false;
    for (double m : {SIM.RESMAX, SIM.DPSMAX, SIM.CNRMIN, SIM.CNRMAJ})
        if (!std::isfinite(m)) return false;
    return true;
}

}  // namespace

void write_iteration_header() {
    if (log_with_bulk())
        write_records(CH_REFERENCE,
                      "(/'       CPU   IT  L-(MAJ)',                   '  L-(MIN)   L-(F)   "
                      "L-(PSI) NIT    DRAIN     BULK')");
    else
        write_records(CH_REFERENCE,
                      "(/'       CPU   IT  L-(MAJ)',                   '  L-(MIN)   L-(F)   "
                      "L-(PSI) NIT    DRAIN')");
}

void write_iteration_line(short KIT) {
    const short it = SIM.NHIST > 1 ? static_cast<short>(-SIM.ITER) : SIM.ITER;
    const double drain = -(SIM.CURD(2) - SIM.CURD(1)) * SCL.I0;
    if (log_with_bulk()) {
        const double bulk = -(SIM.CURB(2) - SIM.CURB(1)) * SCL.I0;
        write_records(CH_REFERENCE, "(1X,F9.3,I5,1P4E9.1,I4,1P2E10.2)",
                      {run_elapsed_seconds(), it, SIM.CNRMAJ, SIM.CNRMIN, SIM.RESMAX, SIM.DPSMAX,
                       KIT, drain, bulk});
    } else {
        write_records(CH_REFERENCE, "(1X,F9.3,I5,1P4E9.1,I4,1PE10.2)",
                      {run_elapsed_seconds(), it, SIM.CNRMAJ, SIM.CNRMIN, SIM.RESMAX, SIM.DPSMAX,
                       KIT, drain});
    }
}

bool iteration_converged() {
    return SIM.DPSMAX <= LIM.EPSM && convergence_measure() <= PAR.EN.E.v;
}

void compact_slot_file(bool LCOEF) {
    StateSections sections = state_sections();
    const SlotArray coefficients[] = {{SCX, on_nodes(sections.work[0])},
                        {SCY, on_nodes(sections.work[1])},
                        {SDIAG, on_nodes(sections.work[2])},
                        {SAREA, sections.work[3].head(GRD.NPSI + GRD.NPOX)}};
    load_solution(sections.state);
    if (!LCOEF)
        for (const auto& k : coefficients) slot_load(k.slot, k.values);
    SLTDEL();
    mark_slots_absent();
    SLTOPN(GRD.NXNY);
    store_solution(sections.state);
    if (!LCOEF)
        for (const auto& k : coefficients) slot_store(k.slot, k.values);
}

void SUB02I(bool LCOMP, bool LCOEF, short KPASS) {
    if (SIM.ITER == 0) write_iteration_header();
    if (LCOMP) compact_slot_file(LCOEF);
    if (LCOEF) {
        IterationSections w = iteration_sections();
        COEPOI(w.W6, w.W7, w.W8, w.W9);
        WNRM();
    }
    SIM.RESMAX = 0.0;
    SIM.NHIST = 0;
    SIM.KHIST = 0;
    short last_printed = SIM.ITER;
    short last_converged = SIM.ITER;
    bool generated = false;  // a generation rate has been computed in this call
    bool force = true;       // the next Poisson step solves whatever its residual
    for (;;) {
        ++SIM.ITER;
        ++SIM.POINTIT;
        update_coefficients(KPASS);
        if (has_temperatures(SIM.LEVEL)) {
            // Carrier temperatures updated: iterate at the avalanche level only if they moved.
            if (SIM.TCONV <= PAR.EN.T.v) return;
            SIM.LEVEL = ModelLevel::Avalanche;
            SIM.NHIST = 0;
            SIM.KHIST = 0;
            SIM.TCONV = 2.0 * PAR.EN.T.v;
        }
        continuity_step(2);
        continuity_step(1);
        short KIT = 0;
        poisson_step(KIT, force);
        if (!measures_finite()) {  // stopped before a number that is none reaches the log
            SIM.IERR = StopCode::NotFinite;
            return;
        }
        if (SIM.ITER != last_printed) {
            write_iteration_line(KIT);
            last_printed = SIM.ITER;
        }
        if (SIM.ITER >= MAXITER) {
            SIM.IERR = StopCode::CycleLimit;
            return;
        }
        if (!iteration_converged()) continue;
        const bool quick = slot_present(SGEN) && SIM.ITER <= last_converged + 2;
        last_converged = SIM.ITER;
        if (!has_avalanche(SIM.LEVEL)) return;
        if (generated && quick) return;
        if (avalanche_runaway()) {
            SIM.IERR = StopCode::AvalancheRunaway;
            return;
        }
        update_generation();
        generated = true;
        SIM.NHIST = 0;
        SIM.KHIST = 0;
        force = true;
    }
}
