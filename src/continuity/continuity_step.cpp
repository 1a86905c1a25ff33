// Newton step of one carrier's continuity equation: box method with
// Scharfetter-Gummel fluxes on the solved silicon rows, the recombination and
// generation source terms, the damped and clamped update, and the density of
// the rows below the solved ones.
#include "continuity/continuity_step.h"

#include <algorithm>
#include <cmath>

#include "continuity/band_solver.h"
#include "continuity/continuity_coefficients.h"
#include "continuity/current_densities.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/sp.h"
#include "core/vector_norms.h"
#include "io/slot_file.h"
#include "physics/recombination.h"

namespace {

// Density exp(v) with the exponent limited to the density floor and ceiling.
double clamped_density(double v) { return std::exp(std::min(std::max(SCL.LNCMIN, v), SCL.LNCMAX)); }

// Other carriers in equilibrium with the substrate: c = n_i exp(u_B - psi) on
// every node off the contacts. DC and C as in UPDCC.
void equilibrium_density(Arr1<double> PSI, Arr1<double> DC, Arr1<double> C) {
    const double v = std::log(PAR.OP.IN.v) + PAR.BI.UB.v;
    // Without a film the substrate row keeps its contact values.
    const int P = SCL.LSOI ? GRD.NPSI : GRD.NPSI - GRD.NX;
    for (int k = 1; k <= P; ++k) DC(k) = clamped_density(v - PSI(k)) - C(k);
    UPDCC(C, DC, P, false, 2);
}

// Geometric factors times the mean mobility of each link: the lateral ones in
// GL, the transversal ones in GT. MU is work for the mobility.
void link_conductances(Arr1<double> GL, Arr1<double> GT, Arr1<double> MU, short KC) {
    const int NX = GRD.NX, NPC = SIM.NPC;
    COECON(GL, 1);
    COECON(GT, 2);
    slot_load(carrier_slot(SMLN, KC), MU.head(NPC));
    for (int k = 1; k <= NPC - 1; ++k) GL(k) *= (MU(k) + MU(k + 1)) / 2.0;
    if (slot_present(carrier_slot(SMTN, KC))) slot_load(carrier_slot(SMTN, KC), MU.head(NPC));
    for (int k = 1; k <= NPC - NX; ++k) GT(k) *= (MU(k) + MU(k + NX)) / 2.0;
}

// Off-diagonal coefficients of the links k -> k + d (M links): the coefficient
// G B(x) of the far density in the near node's equation goes to UP(k), the
// coefficient G B(-x) of the near density in the far node's equation to
// DOWN(k + d). G enters in the storage of UP; BP and BM are work.
void link_coefficients(Arr1<double> UP, Arr1<double> DOWN, Arr1<double> BP, Arr1<double> BM,
                       Slot slot_bp, Slot slot_bm, int d, int M) {
    const int NPC = SIM.NPC;
    slot_load(slot_bp, BP.head(M));
    slot_load(slot_bm, BM.head(M));
    for (int k = 1; k <= d; ++k) DOWN(k) = 0.0;
    for (int k = 1; k <= M; ++k) {
        DOWN(k + d) = UP(k) * BM(k);
        UP(k) = UP(k) * BP(k);
    }
    for (int k = M + 1; k <= NPC; ++k) UP(k) = 0.0;  // no link out of the domain
}

// Weight with which the density of node k enters the fluxes of its links.
double outflow(Arr1<double> N, Arr1<double> W, Arr1<double> E, Arr1<double> S, int k) {
    const int NX = GRD.NX, NPC = SIM.NPC;
    double o = 0.0;
    if (k < NPC) o += W(k + 1);
    if (k > 1) o += E(k - 1);
    if (k <= NPC - NX) o += N(k + NX);
    if (k > NX) o += S(k - NX);
    return o;
}

// Source term U = recombination - generation in U with its derivative in Q
// (avalanche and HOT levels). Q receives the other carrier's density first; G is work.
void source_terms(Arr1<double> U, Arr1<double> Q, Arr1<double> C, Arr1<double> G, short KC) {
    const int NPSI = GRD.NPSI;
    slot_load(carrier_slot(SCN, 3 - KC), Q.head(NPSI));
    RECOMB(U, Q, C, KC);
    if (!slot_present(SGEN)) return;
    slot_load(SGEN, G.head(NPSI));
    for (int k = 1; k <= SIM.NPC; ++k) U(k) -= G(k);
}

// Densities of the rows below the solved ones with the quasi-Fermi level of
// the last solved row of each column held constant downwards.
void extrapolate_below(Arr1<double> PSI, Arr1<double> C, int NROWC, short KC) {
    const Grid& g = GRD;
    const int NX = g.NX;
    const int NLIM = SCL.LSOI ? g.NYSI : g.NYSI - 1;  // the substrate row keeps its contact values
    // Channel carriers grow with the potential, the other carriers fall with it.
    const double s = KC == 1 ? 1.0 : -1.0;
    for (int i = 1; i <= NX; ++i) {
        const int k0 = (NROWC - 1) * NX + i;
        const double phi = s * PSI(k0) - std::log(C(k0));
        for (int r = NROWC + 1; r <= NLIM; ++r) {
            const int k = (r - 1) * NX + i;
            C(k) = clamped_density(s * PSI(k) - phi);
        }
    }
}

}  // namespace

void EQCON(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4, Arr1<double> W5,
           Arr1<double> W6, Arr1<double> W7, Arr1<double> W8, Arr1<double> W9, short KC) {
    const Grid& g = GRD;
    const int NX = g.NX, NPC = SIM.NPC;
    Arr1<double> E = W2, W = W3, S = W4, N = W5, D = W6, R = W7, C = W9;
    slot_load(carrier_slot(SCN, KC), C.head(g.NPSI));

    if (!has_avalanche(SIM.LEVEL) && KC == 2) {
        equilibrium_density(PSI, R, C);
        slot_store(carrier_slot(SCN, KC), C.head(g.NPSI));
        return;
    }

    // Off-diagonal coefficients: link conductances times the Bernoulli weights.
    link_conductances(E, S, D, KC);
    link_coefficients(E, W, R, W8, carrier_slot(SBPLN, KC), carrier_slot(SBMLN, KC), 1, NPC - 1);
    link_coefficients(S, N, R, W8, carrier_slot(SBPTN, KC), carrier_slot(SBMTN, KC), NX, NPC - NX);

    // Diagonal and right-hand side R = -F(c).
    if (has_avalanche(SIM.LEVEL)) {
        Arr1<double> U = R, Q = D, AREA = W8;
        source_terms(U, Q, C, AREA, KC);
        COECON(AREA, 3);
        for (int k = 1; k <= NPC; ++k) {
            const double o = outflow(N, W, E, S, k);
            D(k) = -(AREA(k) * Q(k) + o);
            R(k) = AREA(k) * U(k) + o * C(k);
        }
    } else {
        for (int k = 1; k <= NPC; ++k) {
            const double o = outflow(N, W, E, S, k);
            D(k) = -o;
            R(k) = o * C(k);
        }
    }
    for (int k = 1; k <= NPC; ++k) {
        double inflow = 0.0;
        if (k < NPC) inflow += E(k) * C(k + 1);
        if (k > 1) inflow += W(k) * C(k - 1);
        if (k <= NPC - NX) inflow += S(k) * C(k + NX);
        if (k > NX) inflow += N(k) * C(k - NX);
        R(k) -= inflow;
    }

    short NROWC = 0;
    BNDCON(N, W, D, E, S, R, NROWC);
    SOLVNS(N, W, D, E, S, R, W8, static_cast<short>(NX), NROWC);
    UPDCC(C, R, NROWC * NX, true, KC);
    const int NLIM = SCL.LSOI ? g.NYSI : g.NYSI - 1;
    if (NROWC < NLIM) extrapolate_below(PSI, C, NROWC, KC);

    JCC(E, W, S, C, N, D, KC);
    slot_store(carrier_slot(SCN, KC), C.head(g.NPSI));
}

void UPDCC(Arr1<double> C, Arr1<double> DC, int NN, bool LDAMP, short KC) {
    const Grid& g = GRD;
    for (int k = 1; k <= g.IXSC; ++k) DC(k) = 0.0;  // contact densities stay fixed
    for (int k = g.IXDC; k <= g.NX; ++k) DC(k) = 0.0;
    const double tau = sp(1.1111f) * LIM.XMIN;
    for (int k = 1; k <= NN; ++k) {
        double d = DC(k);
        const double c = C(k);
        DC(k) = c;
        if (LDAMP && c + d <= 0.0) {
            // A step to zero or below keeps at least about a tenth of the density.
            if (c > -d * tau)
                d = d / (1.0 - sp(1.111f) * d / c);
            else
                d = 0.0;
        }
        C(k) = std::min(std::max(SCL.CMIN, c + d), SCL.CMAX);
    }
    const double norm = DIFNRM(C, DC, NN);
    if (KC == 1)
        SIM.CNRMIN = norm;
    else
        SIM.CNRMAJ = norm;
}
