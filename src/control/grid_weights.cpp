// Grid weight functions: steps of a logarithmic doping measure across the
// grid intervals, and at the one-dimensional level the potential steps, the
// shares of the drain current and the impact-ionisation rate per interval.
#include "control/grid_weights.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/current_weights.h"
#include "core/differentiation.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/slot_file.h"

namespace {

// Shortest intervals that the rules weight, before the factor R_g (cm).
constexpr double DOPING_STEP_CM = sp(2e-6f);      // doping rule
constexpr double ADAPTION_STEP_CM = sp(5e-8f);    // potential and current rules
constexpr double GENERATION_STEP_CM = sp(6e-7f);  // generation rule

constexpr double CURRENT_SHARE = 20;                // weight 1 where a link carries I_ref / 20
constexpr double CURRENT_FLOOR_A = sp(1e-10f);      // smallest reference drain current (A)
constexpr double GENERATION_REF_CM3S = sp(1e22f);   // reference generation rate (cm^-3 s^-1)
constexpr double FIELD_FLOOR = sp(0.05f);           // fields below it times |B_1| generate nothing
constexpr double RATE_FLOOR = sp(1.001f);           // rates up to it times G_ref count as G_ref

// Signed logarithmic measure of the net doping C relative to the substrate
// doping NB; doping at or below the substrate level counts as 1.001 NB.
double doping_measure(double C, double NB) {
    const double s = C < 0 ? -1.0 : 1.0;
    return sp(0.35f) * s * std::pow(std::log10(std::max(std::fabs(C) / NB, sp(1.001f))), sp(1.25f));
}

// Columns IXC1..IXC2 around the gate and the junctions, and the last channel row JCH.
struct ChannelWindow {
    short i1, i2, jch;
};

ChannelWindow channel_window() {
    const Grid& g = GRD;
    const short i1 = std::max({short(SIM.IXJS - 2), short(g.IXG1 - 2), short(g.IXSC + 1)});
    const short i2 = std::min({short(SIM.IXJD + 2), short(g.IXG2 + 2), short(g.IXDC - 1)});
    const short jch = SCL.LSOI ? g.JBOT : short(g.JSURF + std::min(SIM.NJS, SIM.NJD));
    return {i1, i2, jch};
}

// Largest potential step across x interval i over the rows j1..j2.
double x_step(Arr2<double> psi, int i, int j1, int j2) {
    double m = 0;
    for (int j = j1; j <= j2; ++j) m = std::max(m, std::fabs(psi(i, j) - psi(i + 1, j)));
    return m;
}

// Largest potential step across y interval j over the columns i1..i2.
double y_step(Arr2<double> psi, int j, int i1, int i2) {
    double m = 0;
    for (int i = i1; i <= i2; ++i) m = std::max(m, std::fabs(psi(i, j) - psi(i, j + 1)));
    return m;
}

// Potential steps in volts: a third of the largest step over the whole grid,
// against four times the entry indicator, and two thirds of it in the channel
// window. Intervals up to ha get no weight at all.
void potential_rules(Arr2<double> psi, Arr1<double> WFX, Arr1<double> WFY, ChannelWindow c,
                     double ha) {
    const Grid& g = GRD;
    const double UT = SCL.UT;
    for (int i = 1; i <= g.NX - 1; ++i)
        WFX(i) = g.HX(i) > ha ? UT / 3 * std::max(4 * WFX(i), x_step(psi, i, 1, g.NY)) : 0;
    for (int j = 1; j <= g.NY - 1; ++j)
        WFY(j) = g.HY(j) > ha ? UT / 3 * std::max(4 * WFY(j), y_step(psi, j, 1, g.NX)) : 0;
    for (int i = c.i1; i <= c.i2 - 1; ++i)
        if (g.HX(i) > ha) WFX(i) = std::max(WFX(i), UT / 1.5 * x_step(psi, i, g.JSURF, c.jch));
    for (int j = g.JSURF; j <= c.jch - 1; ++j)
        if (g.HY(j) > ha) WFY(j) = std::max(WFY(j), UT / 1.5 * y_step(psi, j, c.i1, c.i2));
}

// Shares of the drain current carried by the vertical links (slot SJTN) and the
// lateral links (slot SJLN) of the channel carriers in the channel window,
// through the link weights of the drain current: weight 1 where one link
// carries a twentieth of the reference current. A keeps the lateral currents.
void current_rules(Arr2<double> a, Arr2<double> w, Arr1<double> A, Arr1<double> WFX,
                   Arr1<double> WFY, ChannelWindow c, double ha) {
    const Grid& g = GRD;
    const short NX = g.NX, NYC = SIM.NYC;
    const int NPC = SIM.NPC;
    const double Iref = std::max(std::fabs(SIM.CURD(1)), CURRENT_FLOOR_A / std::fabs(SCL.I0));
    const double scale = CURRENT_SHARE / Iref;

    slot_load(SJTN, A.head(NPC - NX));
    for (int jj = 1; jj <= NYC - 2; ++jj)
        for (int i = c.i1; i <= c.i2; ++i)
            w(i, jj) = std::fabs(transversal_link_weight(drain_weight, i, jj) * a(i, jj));
    for (int i = c.i1; i <= c.i2 - 1; ++i) {
        if (g.HX(i) <= ha) continue;
        double m = 0;
        for (int jj = 1; jj <= NYC - 2; ++jj) m = std::max({m, w(i, jj), w(i + 1, jj)});
        WFX(i) = std::max(WFX(i), scale * m);
    }

    slot_load(SJLN, A.head(NPC - 1));
    for (int jj = 1; jj <= NYC - 1; ++jj)
        for (int i = c.i1; i <= c.i2 - 1; ++i)
            w(i, jj) = std::fabs(lateral_link_weight(drain_weight, i, jj) * a(i, jj));
    for (int jj = 1; jj <= NYC - 2; ++jj) {
        const int j = g.JSURF + jj - 1;
        if (g.HY(j) <= ha) continue;
        double m = 0;
        for (int i = c.i1; i <= c.i2 - 1; ++i) m = std::max({m, w(i, jj), w(i, jj + 1)});
        WFY(j) = std::max(WFY(j), scale * m);
    }
}

// Impact-ionisation estimate of the channel carriers from the lateral current
// J (in a) and the field along it, as decades above the reference rate: weight
// near 1 where the rate is ten times G_ref, on intervals much longer than hg.
void generation_rule(Arr1<double> PSI, Arr2<double> a, Arr2<double> w, Arr1<double> WFX,
                     Arr1<double> WFY, double hg) {
    Grid& g = GRD;
    const short NX = g.NX, NYC = SIM.NYC;
    const double A1 = PAR.RE.A(1).v, B1 = PAR.RE.B(1).v;
    const double Gref = GENERATION_REF_CM3S / SCL.C0;
    DIFFX(w, Arr2<double>(PSI.data() + g.NPOX, NX, NYC), g.HX.view(NX - 1), NX, NYC);
    for (int jj = 1; jj <= NYC; ++jj) {
        for (int i = 1; i <= NX - 1; ++i) {
            const double sigma = a(i, jj) >= 0 ? 1.0 : -1.0;
            const double E = -sigma * w(i, jj);  // field along the current
            // A field that is zero generates nothing, also with a critical field of 0.
            const bool ionises = E > 0 && E >= FIELD_FLOOR * std::fabs(B1);
            const double rate = ionises ? A1 * std::fabs(a(i, jj)) * std::exp(B1 / E) : 0;
            w(i, jj) = std::log10(std::max(rate / Gref, RATE_FLOOR));
        }
    }
    for (int i = 1; i <= NX - 1; ++i) {
        if (g.HX(i) <= hg) continue;
        double m = 0;
        for (int jj = 1; jj <= NYC; ++jj) m = std::max(m, w(i, jj));
        WFX(i) = std::max(WFX(i), (1 - hg / g.HX(i)) * m);
    }
    for (int jj = 1; jj <= NYC - 1; ++jj) {
        const int j = g.JSURF + jj - 1;
        if (g.HY(j) <= hg) continue;
        double m = 0;
        for (int i = 1; i <= NX - 1; ++i)
            m = std::max(m, w(i, jj) + w(i + 1, jj) + w(i, jj + 1) + w(i + 1, jj + 1));
        WFY(j) = std::max(WFY(j), (1 - hg / g.HY(j)) * m / 4);
    }
}

}  // namespace

void BWFDOP(Arr1<double> CNET, Arr1<double> WFX, Arr1<double> WFY, Arr1<double> W) {
    const Grid& g = GRD;
    const double hd = SCL.RG * DOPING_STEP_CM / SCL.L0 / RUN.refine;  // finer on a refined grid
    assert(CNET.size() >= g.NPSI && W.size() >= g.NPSI);
    Arr2<double> w(W.data(), g.NX, g.NYSI);
    for (int k = 1; k <= g.NPSI; ++k) W(k) = doping_measure(CNET(k), PAR.PR.NB.v);

    for (int i = 1; i <= g.NX - 1; ++i) {
        WFX(i) = 0;
        if (g.HX(i) <= hd) continue;
        for (int jj = 1; jj <= g.NYSI; ++jj)
            WFX(i) = std::max(WFX(i), std::fabs(w(i, jj) - w(i + 1, jj)));
    }
    for (int j = 1; j <= g.JSURF - 1; ++j) WFY(j) = 0;
    for (int jj = 1; jj <= g.NYSI - 1; ++jj) {
        const int j = g.JSURF + jj - 1;
        WFY(j) = 0;
        if (g.HY(j) <= hd) continue;
        for (int i = 1; i <= g.NX; ++i)
            WFY(j) = std::max(WFY(j), std::fabs(w(i, jj) - w(i, jj + 1)));
    }
    // The last silicon interval of a bulk device counts double; below a film
    // there is no doping to resolve.
    if (!SCL.LSOI) WFY(g.JBOT - 1) *= 2;
    for (int j = g.JBOT; j <= g.NY - 1; ++j) WFY(j) = 0;
}

void BWF1D(Arr1<double> PSI, Arr1<double> A, Arr1<double> WFX, Arr1<double> WFY, Arr1<double> W,
           bool solved) {
    const Grid& g = GRD;
    const double R = SCL.RG, L0 = SCL.L0;
    const double ha = R * ADAPTION_STEP_CM / L0;
    assert(PSI.size() >= g.NXNY && W.size() >= g.NXNY);
    Arr2<double> psi(PSI.data(), g.NX, g.NY);

    if (!solved) {
        // Only the surface potential is known: a 2.5th of its steps in volts.
        for (int i = 1; i <= g.NX - 1; ++i)
            WFX(i) = g.HX(i) > ha ? SCL.UT / 2.5 * x_step(psi, i, g.JSURF, g.JSURF) : 0;
        for (int j = 1; j <= g.NY - 1; ++j) WFY(j) = 0;
    } else {
        assert(A.size() >= SIM.NPC);
        const ChannelWindow c = channel_window();
        Arr2<double> a(A.data(), g.NX, SIM.NYC), w(W.data(), g.NX, SIM.NYC);
        potential_rules(psi, WFX, WFY, c, ha);
        current_rules(a, w, A, WFX, WFY, c, ha);
        if (has_avalanche(requested_level())) generation_rule(PSI, a, w, WFX, WFY, R * GENERATION_STEP_CM / L0);
    }
    // The oxide interval next to the interface, and the interval below a film,
    // copy their silicon neighbours.
    WFY(g.JSURF - 1) = WFY(g.JSURF);
    if (SCL.LSOI) WFY(g.JBOT) = WFY(g.JBOT - 1);
}
