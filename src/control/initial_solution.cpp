// Analytic initial potential of a bias point: the long-channel estimate of the
// surface potential with depletion flanks or an inversion layer, neutral
// source and drain regions, depletion under the channel, and a linear
// potential in the insulator.
#include "control/initial_solution.h"

#include <algorithm>
#include <cmath>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "io/slot_file.h"
#include "physics/junctions.h"
#include "poisson/boundary_values.h"

namespace {

// Equilibrium potential of a neutral region of net doping C,
// ln((C + s)/(2 n_i)) with s = sqrt(C^2 + 4 n_i^2); for C < 0 it is evaluated
// as -ln((s - C)/(2 n_i)), the same value without the cancellation in C + s.
double psi_eq(double c) {
    const double ni = PAR.OP.IN.v;
    const double s = std::sqrt(c * c + 4.0 * ni * ni);
    return c >= 0.0 ? std::log((c + s) / (2.0 * ni)) : -std::log((s - c) / (2.0 * ni));
}

// What the channel estimate hands on to the profiles.
struct Channel {
    double nch = 0.0;    // mean channel doping N_ch
    double gamma = 0.0;  // body coefficient
    double phich = 0.0;  // Fermi potential of the channel doping
    double ov = 0.0;     // gate overdrive above threshold
    double psis = 0.0;   // surface potential
    bool inversion = false;
    double ws = 0.0, wd = 0.0;  // depletion widths at the source and drain junctions
};

// Mean |net doping| of the channel region near the surface (rows down to
// 4 nm, columns between the junctions), weighted by the box areas, and at least
// a tenth of the substrate doping.
double mean_channel_doping(Arr2<double> cnet) {
    const int ia = std::max(1, std::min(SIM.IXJS + 2, SIM.IXJD - 2));
    const int ib = std::min<int>(GRD.NX, std::max(SIM.IXJS + 2, SIM.IXJD - 2));
    const double depth = sp(4e-7f) / SCL.L0;
    double sum = 0.0, area = 0.0;
    for (int j = GRD.JSURF; j <= GRD.JBOT && GRD.Y(j) <= depth; ++j)
        for (int i = ia; i <= ib; ++i) {
            const double w = GRD.Y2(j) * GRD.X2(i);
            sum += w * std::abs(cnet(i, j - GRD.JSURF + 1));
            area += w;
        }
    return std::max(sum / area, PAR.PR.NB.v / 10.0);
}

// Body coefficient gamma = T sqrt(q eps_Si N_ch / (eps_0 U_T)) / eps_I of the
// gate insulator over a channel of doping N_ch, in units of sqrt(U_T).
double body_coefficient(double nch) {
    const double q = sp(1.6021892e-19f);
    const double eps0 = sp(8.8541878e-14f);
    const double tcm = PAR.DE.T.v * SCL.L0;
    return tcm * std::sqrt(q * SCL.EPSSI * nch * SCL.C0 / (eps0 * SCL.UT)) / PAR.DE.I.v;
}

// Substrate Fermi potential, flatband voltage (from the gate work function when
// not given), effective gate voltage, and the gate set to the threshold
// estimate of body coefficient gamma when no gate voltage is given.
void gate_voltages(double gamma) {
    const double ni = PAR.OP.IN.v;
    const double NB = PAR.PR.NB.v;
    const double UB = PAR.BI.UB.v;
    SIM.PSIB = std::log((NB + std::sqrt(NB * NB + 4.0 * ni * ni)) / (2.0 * ni));
    if (PAR.OP.UF.v >= 1e10) PAR.OP.UF.v = PAR.DE.C.v * PAR.DE.G.v / SCL.UT - SIM.PSIB;
    SIM.UGEFF = PAR.BI.UG.v - PAR.OP.UF.v - SIM.PSIB;
    const double vt0 = SIM.PSIB + gamma * std::sqrt(2.0 * std::max(0.0, 2.0 * SIM.PSIB - UB));
    if (std::abs(PAR.BI.UG.v) >= 1e10) {
        SIM.UGEFF = vt0;
        PAR.BI.UG.v = vt0 + PAR.OP.UF.v + SIM.PSIB;
    }
}

// Surface potential of the long channel, the inversion flag, and the
// depletion widths at the two junctions, shrunk together to fit the effective
// channel length L1. PS, PD are the source and drain contact potentials.
void surface_estimate(Channel& ch, double PS, double PD, double L1, double L2) {
    const double ni = PAR.OP.IN.v;
    const double UB = PAR.BI.UB.v;
    const double nch = ch.nch, gamma = ch.gamma;
    ch.phich = std::log((nch + std::sqrt(nch * nch + 4.0 * ni * ni)) / (2.0 * ni));
    ch.ov = std::max(0.0, SIM.UGEFF - SIM.PSIB -
                              gamma * std::sqrt(2.0 * std::max(0.0, 2.0 * SIM.PSIB - UB - 1.0)));
    const double u = SIM.UGEFF + ch.phich - UB - 1.0;
    ch.inversion = false;
    if (u >= 0.0) {
        ch.psis = SIM.UGEFF - gamma * (std::sqrt(gamma * gamma + 2.0 * u) - gamma);
        if (ch.psis > ch.phich + 1.0) {
            ch.psis = ch.phich + 1.0;
            ch.inversion = true;
        }
    } else {
        ch.psis = -ch.phich;
    }
    auto width = [&](double contact) {
        return ch.psis < contact ? std::sqrt((contact - ch.psis) / nch) : sp(0.01f) * L2;
    };
    ch.ws = width(PS);
    ch.wd = width(PD);
    const double fill = (ch.ws + ch.wd) / L1;
    if (fill > 1.0) {
        ch.ws /= fill;
        ch.wd /= fill;
    }
}

// Interface row under an inversion layer: the channel Fermi potential plus a
// channel voltage rising from 0 at the source to UD at the drain.
void inverted_surface(Arr2<double> psi, const Channel& ch, double L2) {
    const double a1 = ch.ov / (ch.ov + ch.gamma * std::sqrt(ch.phich));
    const double a2 = 1.0 - a1;
    const double a3 = -a2 / 1.5;
    const double p = 1.5 / (a1 + 0.5);
    const double c = PAR.BI.UD.v / std::pow(std::abs(1.0 + a3), p);
    for (int i = SIM.IXJS; i <= SIM.IXJD; ++i) {
        const double y = std::min(1.0, std::max(0.0, (GRD.X(i) - SIM.XS / 2.0) / L2));
        const double v = c * std::pow(std::abs(a1 * y + a2 * y * y + a3 * y * y * y), p);
        psi(i, GRD.JSURF) = ch.phich + v;
    }
}

// Interface row without inversion: parabolic depletion flanks from the source
// and drain junction values down to the surface potential.
void depleted_surface(Arr2<double> psi, const Channel& ch) {
    const int js = GRD.JSURF;
    const double psis = ch.psis;
    const double ws = ch.ws, wd = ch.wd;

    const double x0 = GRD.X(SIM.IXJS - 1), p0 = psi(SIM.IXJS - 1, js);
    const double ks = sp(1.25f) * (p0 - psis) / (ws * ws);
    int i = SIM.IXJS;
    for (; i <= SIM.IXJD && GRD.X(i) <= x0 + sp(0.2f) * ws; ++i)
        psi(i, js) = p0 - 4.0 * ks * (GRD.X(i) - x0) * (GRD.X(i) - x0);
    for (; i <= SIM.IXJD; ++i) {
        const double d = std::max(0.0, x0 + ws - GRD.X(i));
        psi(i, js) = psis + ks * d * d;
    }

    const double x1 = GRD.X(SIM.IXJD + 1), p1 = psi(SIM.IXJD + 1, js);
    const double kd = (p1 - psis) / (sp(0.91f) * wd * wd);
    i = SIM.IXJD;
    for (; i >= SIM.IXJS && GRD.X(i) >= x1 - sp(0.1f) * wd; --i)
        psi(i, js) = p1 - sp(10.0f) * kd * (x1 - GRD.X(i)) * (x1 - GRD.X(i));
    for (; i >= SIM.IXJS && GRD.X(i) >= x1 - wd; --i) {
        const double d = GRD.X(i) - x1 + wd;
        psi(i, js) += kd * d * d;
    }
}

// A source or drain column below the interface: neutral down to where the
// doping falls below the substrate doping, then a depletion parabola down to
// the substrate value. `bias` is added to the neutral potential.
void junction_column(Arr2<double> psi, Arr2<double> cnet, int i, double bias) {
    const double NB = PAR.PR.NB.v;
    const int jb = GRD.JBOT;
    int j = GRD.JSURF + 1;
    for (; j <= jb - 1; ++j) {
        const double c = cnet(i, j - GRD.JSURF);  // the doping one row up
        if (c < NB) break;
        psi(i, j) = psi_eq(c) + bias;
    }
    const int j0 = j;
    const double delta = std::max(0.0, psi(i, j0 - 1) - psi(i, jb));
    const double ye = GRD.Y(j0 - 1) + std::sqrt(delta / NB);
    for (j = j0; j <= jb - 1; ++j) {
        const double d = std::max(0.0, ye - GRD.Y(j));
        psi(i, j) = psi(i, jb) + NB * d * d;
    }
}

// A channel column below the interface: the depletion parabola of the channel
// doping and, under inversion, the decaying inversion-layer term.
void channel_column(Arr2<double> psi, const Channel& ch, int i) {
    const int js = GRD.JSURF, jb = GRD.JBOT;
    const double nch = ch.nch;
    const double layer = ch.inversion ? ch.phich : 0.0;
    const double w = std::sqrt(std::max(0.0, psi(i, js) - layer - psi(i, jb)) / nch);
    for (int j = js + 1; j <= jb - 1; ++j) {
        const double d = std::max(0.0, w - GRD.Y(j));
        psi(i, j) = psi(i, jb) + nch * d * d;
        if (ch.inversion)
            psi(i, j) += ch.phich * std::exp(std::max(-2.0 * std::sqrt(2.0 * nch) * GRD.Y(j),
                                                      -LIM.XEXP));
    }
}

// A junction column below the interface, linear in X between its neighbours.
void junction_interpolation(Arr2<double> psi, int i) {
    const double r = GRD.HX(i - 1) / (GRD.HX(i - 1) + GRD.HX(i));
    for (int j = GRD.JSURF + 1; j <= GRD.JBOT - 1; ++j)
        psi(i, j) = r * psi(i + 1, j) + (1.0 - r) * psi(i - 1, j);
}

// Row j between columns a and b (exclusive), linear in X between their values.
void row_linear(Arr2<double> psi, int j, int a, int b) {
    const double xa = GRD.X(a), pa = psi(a, j);
    const double slope = (psi(b, j) - pa) / (GRD.X(b) - xa);
    for (int i = a + 1; i <= b - 1; ++i) psi(i, j) = pa + slope * (GRD.X(i) - xa);
}

// The gate insulator: linear in X beside the gate electrode, linear in Y from
// the interface value to the gate value under it.
void insulator(Arr2<double> psi) {
    for (int j = 2; j <= GRD.JGATE; ++j) {
        row_linear(psi, j, GRD.IXSC, GRD.IXG1);
        row_linear(psi, j, GRD.IXG2, GRD.IXDC);
    }
    const int js = GRD.JSURF;
    for (int j = GRD.JGATE + 1; j <= js - 1; ++j)
        for (int i = GRD.IXSC + 1; i <= GRD.IXDC - 1; ++i)
            psi(i, j) = psi(i, js) + (psi(i, js) - SIM.UGEFF) * GRD.Y(j) / PAR.DE.T.v;
}

}  // namespace

void INIT(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP, Arr1<double> CNET) {
    slot_load(SDON, on_silicon(CNET));
    slot_load(SACC, on_silicon(CP));
    CCNET(CNET, CNET, CP);
    FIXJ(CNET);
    if (SIM.IERR != StopCode::None) return;

    Arr2<double> psi(PSI.data(), GRD.NX, GRD.NY);
    const Arr2<double> cnet(CNET.data(), GRD.NX, GRD.NYSI);
    const double L = PAR.DE.L.v;
    const double UD = PAR.BI.UD.v;
    const int js = GRD.JSURF, jb = GRD.JBOT;
    const double L1 = std::max(sp(0.1f) * L, L - SIM.XS - SIM.LXD);
    const double L2 = std::max(sp(0.2f) * L, L + (SIM.LXD - SIM.XS) / 2.0);

    Channel ch;
    ch.nch = mean_channel_doping(cnet);
    ch.gamma = body_coefficient(ch.nch);
    gate_voltages(ch.gamma);

    BNDVAL(PSI, CN, CP, CNET, true);
    for (int i = GRD.IXSC + 1; i <= SIM.IXJS - 1; ++i) psi(i, js) = psi_eq(cnet(i, 1));
    for (int i = SIM.IXJD + 1; i <= GRD.IXDC - 1; ++i) psi(i, js) = psi_eq(cnet(i, 1)) + UD;
    if (SCL.LSOI)
        for (int i = 1; i <= GRD.NX; ++i) psi(i, jb) = psi_eq(cnet(i, GRD.NYSI));

    surface_estimate(ch, psi(GRD.IXSC, js), psi(GRD.IXDC, js), L1, L2);
    if (ch.inversion)
        inverted_surface(psi, ch, L2);
    else
        depleted_surface(psi, ch);

    for (int i = 1; i <= SIM.IXJS; ++i) junction_column(psi, cnet, i, 0.0);
    for (int i = SIM.IXJS; i <= SIM.IXJD; ++i) channel_column(psi, ch, i);
    for (int i = SIM.IXJD; i <= GRD.NX; ++i) junction_column(psi, cnet, i, UD);
    junction_interpolation(psi, SIM.IXJS);
    junction_interpolation(psi, SIM.IXJD);

    insulator(psi);
    if (SCL.LSOI)
        for (int j = jb + 1; j <= GRD.NY; ++j)
            for (int i = 1; i <= GRD.NX; ++i) psi(i, j) = psi(i, jb);

    slot_store(SPSI, on_nodes(PSI));
    INITC(PSI.from(GRD.NPOX + 1), CN, CP, CNET, 3);
}
