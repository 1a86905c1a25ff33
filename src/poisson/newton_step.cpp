// The Poisson step of the coupled iteration: Newton system, series-resistance
// correction, residual norms and convergence test, linear solve, damped
// update and extrapolation.
#include "poisson/newton_step.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/slot_file.h"
#include "poisson/boundary_values.h"
#include "poisson/extrapolation.h"
#include "poisson/linear_solvers.h"
#include "poisson/poisson_coefficients.h"

namespace {

constexpr double BULK_STEP = 0.05;        // largest step of the bulk correction (V)
constexpr double BULK_WEIGHT = 10.0;      // weight of the next bulk step (V) in the convergence test
constexpr double BULK_SLOPE_STEP = 1e-4;  // least bulk-correction change (V) that measures a slope
constexpr double BULK_SLOPE_MOST = 4.0;    // largest slope that widens the convergence test

// Moves one internal contact voltage V (previous value V0) towards the drop
// `target` over its series resistance: at most 0.01 V per step, and only a
// third of the step when it turns back against the previous change.
void approach_drop(double& V, double& V0, double target) {
    const double s_old = V0;
    V0 = V;
    const double dmax = 0.01 / SCL.UT;
    const double d = std::clamp(target - V0, -dmax, dmax);
    V = (s_old - V0) * d > 0.0 ? V0 + 0.33 * d : V0 + d;
}

// The bulk resistance acts on the substrate contact of a bulk device at the
// levels that compute the bulk current.
bool bulk_drop_active() { return PAR.OP.RB.v != 0.0 && has_bulk_current(SIM.LEVEL) && !SCL.LSOI; }

// The drop over the bulk resistance from the last current evaluation, -I_B R_B.
double bulk_drop() { return -(SIM.CURB(1) - SIM.CURB(2)) * PAR.OP.RB.v; }

// Moves the internal bulk voltage DVB towards the drop `target` = -I_B R_B by a
// damped secant step on DVB = target(DVB): the step is divided by 1 + |slope|,
// the slope of the drop against DVB measured between the last two corrections
// (kept while DVB moves too little to measure it). A strong slope, where a
// forward-biased source junction takes over the bulk current, thus gets a small
// step. At most BULK_STEP per step, and DVB stays within SIM.DVBTOP.
void approach_bulk_drop(double target) {
    SeriesCorrections& c = SIM.corrections;
    const double change = c.DVB - c.DVB0;
    if (std::abs(change) * SCL.UT >= BULK_SLOPE_STEP) c.GVB = std::abs((target - c.TVB0) / change);
    const double dmax = BULK_STEP / SCL.UT;
    const double d = std::clamp((target - c.DVB) / (1.0 + c.GVB), -dmax, dmax);
    c.DVB0 = c.DVB;
    c.TVB0 = target;
    c.DVB = std::min(c.DVB + d, SIM.DVBTOP);
}

// The largest bulk correction: the substrate contact at most 4 thermal voltages
// below the potential of the first source-contact column at the interface.
double highest_bulk_correction(Arr1<double> PSI) {
    return PSI(1 + (GRD.JSURF - 1) * GRD.NX) - 4.0 - PAR.BI.UB.v + SIM.PSIB;
}

// The state of the coupled iteration is settled enough for a bulk correction:
// the last residual, update and continuity norms within the tolerance, so that
// the bulk current answers the present bulk voltage.
bool settled_for_bulk_correction() {
    return std::max({SIM.RESMAX, SIM.DPSMAX, SIM.CNRMIN, SIM.CNRMAJ}) <= PAR.EN.E.v;
}

// Series-resistance correction of the source and drain voltages and, where the
// bulk resistance acts, of the substrate voltage, from the terminal currents of
// the last current evaluation; the contact potentials in PSI (and slot SPSI)
// follow. CN is the first-carrier density on the silicon part of its array; CP
// receives the second-carrier density.
void correct_series_resistances(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP,
                                Arr1<double> CNET) {
    const double ID = SIM.CURD(1) - SIM.CURD(2);
    const double IB = SIM.CURB(1) - SIM.CURB(2);
    const double IS = -(ID + IB);
    approach_drop(SIM.corrections.DVS, SIM.corrections.DVS0, -IS * PAR.OP.RS.v);
    approach_drop(SIM.corrections.DVD, SIM.corrections.DVD0, -ID * PAR.OP.RD.v);
    if (bulk_drop_active()) {
        SIM.DVBTOP = highest_bulk_correction(PSI);
        if (settled_for_bulk_correction()) approach_bulk_drop(bulk_drop());
    }
    slot_load(SCP, on_silicon(CP));
    BNDVAL(PSI, CN, CP, CNET, false);
}

// Maximum norm m and area-weighted rms r of the residual R (minus F): the
// insulator rows scaled by the oxide field term, the silicon rows by the
// residual weights WGT, each per unit box area.
std::pair<double, double> residual_norms(Arr1<double> R, Arr1<double> AREA, Arr1<double> WGT) {
    const int NPOX = GRD.NPOX;
    const bool bulk_row = !SCL.LSOI && SIM.NYC == GRD.NYSI;
    const int KEND = NPOX + SIM.NPC - (bulk_row ? GRD.NX : 0);
    const double uG = PAR.BI.UG.v;
    double span = std::max({std::abs(uG - PAR.BI.US.v), std::abs(uG - SIM.PSIB),
                            std::abs(uG - PAR.BI.UD.v)});
    if (span == 0.0) span = 1.0;  // no voltage across the oxide: one thermal voltage
    const double R1 = PAR.DE.I.v / SCL.EPSSI;
    const double sigma = PAR.DE.T.v * PAR.DE.T.v / (R1 * span);

    double max_ox = 0.0, sum_ox = 0.0, max_si = 0.0, sum_si = 0.0, area = 0.0;
    for (int k = 1; k <= NPOX; ++k) {
        max_ox = std::max(max_ox, std::abs(R(k)) / AREA(k));
        sum_ox += R(k) * R(k) / AREA(k);
        area += AREA(k);
    }
    for (int k = NPOX + 1; k <= KEND; ++k) {
        const double t = WGT(k) * R(k);
        max_si = std::max(max_si, std::abs(t) / AREA(k));
        sum_si += t * t / AREA(k);
        area += AREA(k);
    }
    const double m = std::max(sigma * max_ox, max_si);
    const double r = std::sqrt((sigma * sigma * sum_ox + sum_si) / area);
    return {m, r};
}

// Undoes the last extrapolation: the potential before it, kept as history
// at position KHIST, becomes the current potential again. Its contact values
// belong to the voltage corrections at the start of this step, so a
// correction made in this step is withdrawn with it; otherwise the contacts
// would lag the corrections and the next step would move them a second time
// on the strength of the same rejected state.
void reject_extrapolation(Arr1<double> PSI, const SeriesCorrections& entry) {
    std::swap(KSLOT(SHIS1 + SIM.KHIST - 1), KSLOT(SPSI));
    slot_load(SPSI, on_nodes(PSI));
    SIM.corrections = entry;
    SIM.NHIST = SIM.KHIST = 0;
    SIM.ITER -= 1;
}

// Applies the damped update DELTA to PSI on the nodes K1 ... K2, recording the
// largest undamped magnitude in SIM.DPSMAX.
void apply_update(Arr1<double> PSI, Arr1<double> DELTA, int K1, int K2) {
    SIM.DPSMAX = 0.0;
    for (int k = K1; k <= K2; ++k) {
        SIM.DPSMAX = std::max(SIM.DPSMAX, std::abs(DELTA(k)));
        DELTA(k) = limited_update(DELTA(k));
        PSI(k) += DELTA(k);
    }
}

}  // namespace

double convergence_measure() {
    return std::max({SIM.RESMAX, resistance_change(), bulk_drop_mismatch(), SIM.CNRMIN, SIM.CNRMAJ});
}

double resistance_change() {
    const SeriesCorrections& c = SIM.corrections;
    const double change = std::max(
        {std::abs(c.DVD - c.DVD0), std::abs(c.DVS - c.DVS0), std::abs(c.DVB - c.DVB0)});
    return 0.1 * change * SCL.UT;
}

double bulk_drop_mismatch() {
    if (!bulk_drop_active()) return 0.0;
    const SeriesCorrections& c = SIM.corrections;
    const double drop = bulk_drop();
    // A drop beyond the limit puts the contact at the limit, with no slope to allow for.
    if (drop >= SIM.DVBTOP) return BULK_WEIGHT * std::abs(SIM.DVBTOP - c.DVB) * SCL.UT;
    const double damping = 1.0 + std::min(c.GVB, BULK_SLOPE_MOST);
    return BULK_WEIGHT * std::abs(drop - c.DVB) / damping * SCL.UT;
}

double limited_update(double delta) {
    const double t = std::abs(delta);
    if (t > sp(18.073f)) return std::copysign(sp(3.5f) * std::log(t), delta);
    if (t > 1.0) return std::copysign(std::pow(t, sp(0.8f)), delta);
    return delta;
}

// Array roles: W2 first-carrier density, then solver work and extrapolation
// work; W3 second-carrier density, then CX; W4 donors, then CY; W5 acceptors,
// then solver work; W6 the Newton diagonal; W7 the right-hand side, then the
// update; W8 box areas, then solver pivots; W9 residual weights.
void EQPOI(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4,
           Arr1<double> W5, Arr1<double> W6, Arr1<double> W7, Arr1<double> W8,
           Arr1<double> W9, short& KIT, bool& LFORCE) {
    const int NX = GRD.NX, NXNY = GRD.NXNY, NPOX = GRD.NPOX;
    poisson_charge_terms(W2, W3, W4, W5, W7, W8, W6, W9);
    const SeriesCorrections entry = SIM.corrections;
    if (SIM.RESMAX <= 0.5 && (PAR.OP.RD.v != 0.0 || PAR.OP.RS.v != 0.0 || bulk_drop_active()))
        correct_series_resistances(PSI, W2.from(NPOX + 1), W3.from(NPOX + 1), W4.from(NPOX + 1));
    short NLAST = 0;
    poisson_flux_terms(PSI, W2, W3, W4, W6, W7, NLAST);

    const auto [m, r] = residual_norms(W7, W8, W9);
    if (SIM.NHIST != 0 && r >= SIM.RESRMS && m >= SIM.RESMAX) {
        if (SIM.NHIST != 1) {
            reject_extrapolation(PSI, entry);
            KIT = 0;
            return;
        }
        SIM.NHIST = SIM.KHIST = 0;
    }
    SIM.RESMAX = m;
    SIM.RESRMS = r;

    const double tol = PAR.EN.E.v;
    if (!LFORCE && convergence_measure() <= tol) {
        SIM.DPSMAX = 0.0;
        KIT = 0;
        return;
    }

    SOLVSY(W6.from(NX + 1), W3.from(NX + 1), W4.from(NX + 1), W7.from(NX + 1), W2, W5, W8, W9,
           NX, NLAST - 1, KIT);
    apply_update(PSI, W7, NX + 1, NX * NLAST);

    const bool film_avalanche = SCL.LSOI && SIM.LEVEL == ModelLevel::Avalanche;
    if (resistance_change() <= tol && !film_avalanche &&
        std::max({SIM.CNRMIN, SIM.CNRMAJ, SIM.DPSMAX}) < 0.98) {
        for (int k = 1; k <= NX; ++k) W7(k) = 0.0;
        for (int k = NX * NLAST + 1; k <= NXNY; ++k) W7(k) = 0.0;
        ACCEL(PSI, W7, W2);
    } else {
        SIM.NHIST = SIM.KHIST = 0;
    }
    slot_store(SPSI, PSI.head(NXNY));
    LFORCE = false;
}
