// Source terms of the carrier continuity equations: Shockley-Read-Hall, Auger
// and surface recombination with the derivative of the rate, and the
// impact-ionisation (avalanche) generation from the current densities.
#include "physics/recombination.h"

#include <cmath>

#include "core/differentiation.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "io/slot_file.h"

namespace {

// A rate and its derivative with respect to the density of the carrier.
struct Rate {
    double R;
    double D;
};

// Shockley-Read-Hall and Auger recombination of a carrier of density c with
// lifetime tk and Auger coefficient ck, the other carrier having co, to, cko.
Rate bulk_rate(double c, double co, double ni, double tk, double to, double ck, double cko) {
    const double U = c * co - ni * ni;
    const double den = tk * (co + ni) + to * (c + ni);
    return {U * (1.0 / den + ck * c + cko * co),
            co / den - to * U / (den * den) + ck * (2.0 * c * co - ni * ni) + cko * co * co};
}

// Surface recombination with velocities sk, so at an interface, as a volume
// rate of the boundary box: the recombination flux U/den per interface area,
// spread over the box depth h (half the spacing next to the interface), so that
// the box term area * rate is the flux times the box width whatever the grid.
Rate surface_rate(double c, double co, double ni, double sk, double so, double h) {
    const double U = c * co - ni * ni;
    const double den = (co + ni) / sk + (c + ni) / so;
    return {U / (h * den), (co / den - U / (so * den * den)) / h};
}

// The other carrier's density is read from D before the derivative replaces it.
void set_bulk(Arr1<double> R, Arr1<double> D, Arr1<double> C, int m, int k, int o) {
    const auto& RE = PAR.RE;
    const Rate r = bulk_rate(C(m), D(m), PAR.OP.IN.v, RE.T(k).v, RE.T(o).v, RE.C(k).v, RE.C(o).v);
    R(m) = r.R;
    D(m) = r.D;
}

void set_surface(Arr1<double> R, Arr1<double> D, Arr1<double> C, int m, double sk, double so,
                 double h) {
    const Rate r = surface_rate(C(m), D(m), PAR.OP.IN.v, sk, so, h);
    R(m) = r.R;
    D(m) = r.D;
}

// Impact ionisation of carrier c added to G: the stored link current densities
// moved to the points, the field component along the current (sign chooses the
// direction in which the carrier gains energy), Chynoweth's law above the
// onset fraction of the critical field.
void add_impact_ionisation(int c, double sign, double onset, Arr1<double> EX, Arr1<double> EY,
                           Arr1<double> JX, Arr1<double> JY, Arr1<double> G) {
    const short NX = GRD.NX, NYSI = GRD.NYSI;
    const int NPSI = GRD.NPSI;
    slot_load(carrier_slot(SJLN, c), JX.head(NPSI - 1));
    slot_load(carrier_slot(SJTN, c), JY.head(NPSI - NX));
    Arr2<double> jx(JX.data(), NX, NYSI), jy(JY.data(), NX, NYSI);
    INTERX(jx, jx, NX, NYSI, 0);
    INTERY(jy, jy, NX, NYSI, SCL.LSOI ? 0 : 2);  // the substrate contact takes the current of its link

    const double A = PAR.RE.A(c).v, B = PAR.RE.B(c).v;  // B < 0
    for (int m = 1; m <= NPSI; ++m) {
        const double J = std::sqrt(JX(m) * JX(m) + JY(m) * JY(m));
        if (J <= LIM.XMIN) continue;
        const double F = sign * (JX(m) * EX(m) + JY(m) * EY(m)) / J;
        if (F >= onset * std::fabs(B)) G(m) += A * J * std::exp(B / F);
    }
}

}  // namespace

void RECOMB(Arr1<double> R, Arr1<double> D, Arr1<double> C, short K) {
    const int NX = GRD.NX, NYSI = GRD.NYSI;
    const int o = 3 - K;
    const auto& RE = PAR.RE;

    for (int j = 2; j <= NYSI - 1; ++j)
        for (int i = 1; i <= NX; ++i) set_bulk(R, D, C, i + (j - 1) * NX, K, o);

    const double hs = GRD.HY(GRD.JSURF) / 2.0;
    for (int i = 1; i <= NX; ++i) {
        if (i > GRD.IXSC && i < GRD.IXDC) {
            set_surface(R, D, C, i, RE.S(K).v, RE.S(o).v, hs);
        } else {
            R(i) = 0.0;
            D(i) = 0.0;
        }
    }

    const int last = (NYSI - 1) * NX;
    const double hb = GRD.HY(GRD.JBOT - 1) / 2.0;
    for (int i = 1; i <= NX; ++i) {
        if (SCL.LSOI) {
            set_surface(R, D, C, last + i, RE.V(K).v, RE.V(o).v, hb);
        } else {
            R(last + i) = 0.0;
            D(last + i) = 0.0;
        }
    }
}

void GENRAT(Arr1<double> PSI, Arr1<double> WEX, Arr1<double> WEY, Arr1<double> WJX,
            Arr1<double> WJY, Arr1<double> G) {
    const short NX = GRD.NX, NYSI = GRD.NYSI;
    Arr2<double> psi(PSI.data(), NX, NYSI), ex(WEX.data(), NX, NYSI), ey(WEY.data(), NX, NYSI);
    DIFFX(ex, psi, GRD.HX.view(), NX, NYSI);
    INTERX(ex, ex, NX, NYSI, 0);
    DIFFY(ey, psi, GRD.HY.view().from(GRD.JSURF), NX, NYSI);
    INTERY(ey, ey, NX, NYSI, 3);

    for (int m = 1; m <= GRD.NPSI; ++m) G(m) = 0.0;
    add_impact_ionisation(1, -1.0, 0.05, WEX, WEY, WJX, WJY, G);
    add_impact_ionisation(2, +1.0, 0.03, WEX, WEY, WJX, WJY, G);
    slot_store(SGEN, on_silicon(G));
}
