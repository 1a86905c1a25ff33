// The Poisson step of the coupled iteration: Newton system, series-resistance
// correction, residual norms and convergence test, linear solve, damped
// update and extrapolation.
#include <algorithm>
#include <cmath>
#include <utility>

#include "control/initial_solution.h"
#include "control/sim_state.h"
#include "control/work_area.h"
#include "grid/grid.h"
#include "input/params.h"
#include "physics/scaling.h"
#include "poisson/newton_step.h"
#include "poisson/poisson.h"
#include "poisson/poisson_assembly.h"
#include "run/sp.h"

namespace {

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

// Series-resistance correction of the source and drain voltages from the
// terminal currents of the last current evaluation, with the substrate contact
// moved by its bulk-resistance drop; the contact potentials in
// PSI (and slot SPSI) follow. CN is the first-carrier density on the silicon
// part of its array; CP receives the second-carrier density.
void correct_series_resistances(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP,
                                Arr1<double> CNET) {
    const double ID = SIM.CURD(1) - SIM.CURD(2);
    const double IB = SIM.CURB(1) - SIM.CURB(2);
    const double IS = -(ID + IB);
    approach_drop(SIM.DVS, SIM.DVS0, -IS * PAR.OP.RS.v);
    approach_drop(SIM.DVD, SIM.DVD0, -ID * PAR.OP.RD.v);
    SLTGET(CP, KSLOT(SCP), static_cast<short>(GRD.NPSI));
    BNDVAL(PSI, CN, CP, CNET, false);
}

// Change of the series-resistance corrections in the last step, in volts
// weighted by 0.1, as it enters the convergence test.
double resistance_change() {
    return 0.1 * std::max(std::abs(SIM.DVD - SIM.DVD0), std::abs(SIM.DVS - SIM.DVS0)) * SCL.UT;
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

// The internal source and drain voltage corrections with their previous
// values, as they stood when a Poisson step began.
struct ContactVoltages {
    double DVS, DVS0, DVD, DVD0;
};

// Undoes the last extrapolation: the potential before it, kept as history
// at position KHIST, becomes the current potential again. Its contact values
// belong to the voltage corrections at the start of this step, so a
// correction made in this step is withdrawn with it; otherwise the contacts
// would lag the corrections and the next step would move them a second time
// on the strength of the same rejected state.
void reject_extrapolation(Arr1<double> PSI, const ContactVoltages& entry) {
    std::swap(KSLOT(SHIS1 + SIM.KHIST - 1), KSLOT(SPSI));
    SLTGET(PSI, KSLOT(SPSI), static_cast<short>(GRD.NXNY));
    SIM.DVS = entry.DVS;
    SIM.DVS0 = entry.DVS0;
    SIM.DVD = entry.DVD;
    SIM.DVD0 = entry.DVD0;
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
    EQPCHG(W2, W3, W4, W5, W7, W8, W6, W9);
    const ContactVoltages entry{SIM.DVS, SIM.DVS0, SIM.DVD, SIM.DVD0};
    const bool bulk_drop = PAR.OP.RB.v != 0.0 && PAR.OP.MO.v >= 4 && !SCL.LSOI;
    if (SIM.RESMAX <= 0.5 && (PAR.OP.RD.v != 0.0 || PAR.OP.RS.v != 0.0 || bulk_drop))
        correct_series_resistances(PSI, W2.from(NPOX + 1), W3.from(NPOX + 1), W4.from(NPOX + 1));
    short NLAST = 0;
    EQPFLX(PSI, W2, W3, W4, W6, W7, NLAST);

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
    if (!LFORCE && std::max({SIM.RESMAX, resistance_change(), SIM.CNRMIN, SIM.CNRMAJ}) <= tol) {
        SIM.DPSMAX = 0.0;
        KIT = 0;
        return;
    }

    SOLVSY(W6.from(NX + 1), W3.from(NX + 1), W4.from(NX + 1), W7.from(NX + 1), W2, W5, W8, W9,
           NX, NLAST - 1, KIT);
    apply_update(PSI, W7, NX + 1, NX * NLAST);

    const bool film_avalanche = SCL.LSOI && SIM.LEVEL == 4;
    if (resistance_change() <= tol && !film_avalanche &&
        std::max({SIM.CNRMIN, SIM.CNRMAJ, SIM.DPSMAX}) < 0.98) {
        for (int k = 1; k <= NX; ++k) W7(k) = 0.0;
        for (int k = NX * NLAST + 1; k <= NXNY; ++k) W7(k) = 0.0;
        ACCEL(PSI, W7, W2);
    } else {
        SIM.NHIST = SIM.KHIST = 0;
    }
    SLTPUT(PSI, KSLOT(SPSI), static_cast<short>(NXNY));
    LFORCE = false;
}
