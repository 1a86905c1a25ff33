// Box-method discretisation of Poisson's equation over the whole cross-section:
// geometric coefficients, the Newton system of one Poisson step, contacts.
//
// The box sums X2, Y2 are twice the box widths, so every coupling, area and
// sheet-charge weight here is twice the textbook value; the common factor
// cancels in the solution and in the scaled norms.
#include "poisson/poisson_coefficients.h"

#include <algorithm>
#include <cmath>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "io/slot_file.h"
#include "poisson/space_charge.h"

namespace {

// Permittivity ratios of the gate insulator and of the insulator under the film.
double ratio_top() { return PAR.DE.I.v / SCL.EPSSI; }
double ratio_bottom() { return PAR.DE.K.v / SCL.EPSSI; }

// Permittivity-weighted length of the vertical box side of row j, which the
// lateral links of that row cross; the interface rows are split by material.
double lateral_face(int j) {
    const Grid& g = GRD;
    const double R1 = ratio_top();
    if (j < g.JSURF) return R1 * g.Y2(j);
    if (j == g.JSURF) return R1 * g.HY(g.JSURF - 1) + g.HY(g.JSURF);
    if (j < g.JBOT) return g.Y2(j);
    if (!SCL.LSOI) return g.HY(g.NY - 1);  // bulk-contact row, silicon above only
    const double R2 = ratio_bottom();
    if (j == g.JBOT) return R2 * g.HY(g.JBOT) + g.HY(g.JBOT - 1);
    return R2 * g.Y2(j);
}

// Permittivity ratio of the layer between rows j and j + 1.
double layer_ratio(int j) {
    if (j < GRD.JSURF) return ratio_top();
    if (j < GRD.JBOT) return 1.0;
    return ratio_bottom();
}

// exp(t) with its argument clamped to the safe range of the exponential.
double clamped_exp(double t) {
    return std::exp(std::copysign(std::min(std::abs(t), LIM.XEXP), t));
}

// Sheet charges of the gate interface and of the film bottom, subtracted
// from the right-hand side with the channel-type sign of the mirrored frame.
void sheet_charges(Arr1<double> CN, Arr1<double> R) {
    const Grid& g = GRD;
    const InterfaceParams& q = PAR.IN;
    const double s = PAR.DE.C.v;
    // Trapped charge follows the distance of the Fermi level below the conduction band.
    const double ETRAP = SCL.UT * std::log(PAR.OP.IN.v) + SCL.EG / 2.0;
    for (int i = g.IXSC + 1; i <= g.IXDC - 1; ++i) {
        const int k = g.NPOX + i;
        if (q.CI.v != 0.0) {
            const double t = (g.X(i) - q.XI.v) / q.SI.v;
            R(k) -= s * q.CI.v * g.X2(i) * clamped_exp(-(t * t));
        }
        if (q.NS.v != 0.0) R(k) -= s * q.NS.v * g.X2(i);
        if (q.FS.v != 0.0) R(k) += s * q.FS.v * g.X2(i) * (SCL.UT * std::log(CN(k)) - ETRAP);
    }
    if (SCL.LSOI && q.PS.v != 0.0) {
        for (int i = 1; i <= g.NX; ++i) R(g.NX * (g.JBOT - 1) + i) -= s * q.PS.v * g.X2(i);
    }
}

}  // namespace

// Couplings, Laplacian diagonal and box areas of the current grid, stored in
// their slots.
void COEPOI(Arr1<double> DIAG, Arr1<double> CX, Arr1<double> CY, Arr1<double> AREA) {
    const Grid& g = GRD;
    const int NX = g.NX, NY = g.NY;
    Arr2<double> cx(CX.data(), NX, NY), cy(CY.data(), NX, NY), diag(DIAG.data(), NX, NY);
    Arr2<double> area(AREA.data(), NX, g.JBOT);
    for (int j = 1; j <= NY; ++j) {
        const double face = lateral_face(j);
        for (int i = 1; i <= NX - 1; ++i) cx(i, j) = face / g.HX(i);
        cx(NX, j) = 0.0;
    }
    for (int j = 1; j <= NY - 1; ++j) {
        const double eps = layer_ratio(j);
        for (int i = 1; i <= NX; ++i) cy(i, j) = eps * g.X2(i) / g.HY(j);
    }
    for (int i = 1; i <= NX; ++i) cy(i, NY) = 0.0;
    for (int j = 1; j <= g.JBOT; ++j) {
        for (int i = 1; i <= NX; ++i) area(i, j) = g.X2(i) * g.Y2(j) / 2.0;
    }
    // Diagonal: minus the sum of the couplings to the existing neighbours.
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            double sum = cx(i, j) + cy(i, j);
            if (i > 1) sum += cx(i - 1, j);
            if (j > 1) sum += cy(i, j - 1);
            diag(i, j) = -sum;
        }
    }
    const int nxny = g.NXNY;
    slot_store(SCX, CX.head(nxny));
    slot_store(SCY, CY.head(nxny));
    slot_store(SDIAG, DIAG.head(nxny));
    slot_store(SAREA, AREA.head(g.NPSI + g.NPOX));
}

// Fixes the potential on the contact and top-row nodes of the Newton system
// and cuts every coupling into them.
void BNDPOI(Arr1<double> DIAG, Arr1<double> CX, Arr1<double> CY, Arr1<double> R, short& NLAST) {
    const Grid& g = GRD;
    const int NX = g.NX, NY = g.NY;
    Arr2<double> cx(CX.data(), NX, NY), cy(CY.data(), NX, NY), diag(DIAG.data(), NX, NY);
    Arr2<double> r(R.data(), NX, NY);
    auto fix = [&](int i, int j) {  // zero update at node (i, j)
        diag(i, j) = -1.0;
        cx(i, j) = 0.0;
        cy(i, j) = 0.0;
        r(i, j) = 0.0;
    };
    for (int j = 1; j <= g.JSURF; ++j) {
        for (int i = 1; i <= g.IXSC; ++i) fix(i, j);     // source contact
        for (int i = g.IXDC; i <= NX; ++i) {             // drain contact
            fix(i, j);
            cx(i - 1, j) = 0.0;
        }
    }
    for (int j = 1; j <= g.JGATE; ++j) {                 // gate electrode
        for (int i = g.IXG1; i <= g.IXG2; ++i) {
            fix(i, j);
            cx(i - 1, j) = 0.0;
        }
    }
    for (int i = g.IXSC + 1; i <= g.IXG1 - 1; ++i) fix(i, 1);  // top boundary
    for (int i = g.IXG2 + 1; i <= g.IXDC - 1; ++i) fix(i, 1);
    if (SCL.LSOI) {
        NLAST = g.NY;  // zero-flux bottom of the buried insulator
    } else {
        for (int i = 1; i <= NX; ++i) cy(i, NY - 1) = 0.0;  // bulk contact row
        NLAST = static_cast<short>(g.NY - 1);
    }
}

// Volume terms of the Newton system: space charge, its derivative on the
// diagonal, box areas and residual weights.
void poisson_charge_terms(Arr1<double> CN, Arr1<double> CP, Arr1<double> CDON, Arr1<double> CACC,
            Arr1<double> R, Arr1<double> AREA, Arr1<double> DIAG, Arr1<double> WGT) {
    const Grid& g = GRD;
    const int NPOX = g.NPOX, NPSI = g.NPSI;
    const int npsi = NPSI;
    Arr1<double> cn = CN.from(NPOX + 1), cp = CP.from(NPOX + 1);
    Arr1<double> don = CDON.from(NPOX + 1), acc = CACC.from(NPOX + 1);
    slot_load(SCN, cn.head(npsi));
    slot_load(SCP, cp.head(npsi));
    slot_load(SDON, don.head(npsi));
    slot_load(SACC, acc.head(npsi));
    // Space charge into R and its derivative into WGT; AREA is its scratch.
    CHARGE(R.from(NPOX + 1), cn, cp, don, acc, AREA.from(NPOX + 1), WGT.from(NPOX + 1), true);
    if (PAR.OP.ED.v >= 0.0) slot_load(SDON, don.head(npsi));  // full concentrations again
    if (PAR.OP.EA.v >= 0.0) slot_load(SACC, acc.head(npsi));
    slot_load(SAREA, AREA.head(NPSI + NPOX));
    slot_load(SDIAG, DIAG.head(g.NXNY));
    for (int k = 1; k <= NPOX; ++k) R(k) = 0.0;  // no space charge in the insulators
    for (int k = NPOX + NPSI + 1; k <= g.NXNY; ++k) R(k) = 0.0;
    for (int m = 1; m <= NPSI; ++m) {
        const int k = NPOX + m;
        R(k) = -AREA(k) * R(k);
        DIAG(k) -= AREA(k) * WGT(k);
        WGT(k) = 1.0 / std::max(don(m) + acc(m), cn(m) + cp(m));
    }
}

// Sheet charges, flux terms of the potential and contact conditions, which
// complete the right-hand side -F and the Newton matrix.
void poisson_flux_terms(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CX, Arr1<double> CY,
            Arr1<double> DIAG, Arr1<double> R, short& NLAST) {
    const int NX = GRD.NX, NXNY = GRD.NXNY;
    sheet_charges(CN, R);
    slot_load(SCX, CX.head(NXNY));
    slot_load(SCY, CY.head(NXNY));
    for (int k = 1; k <= NXNY - 1; ++k) {
        const double t = CX(k) * (PSI(k + 1) - PSI(k));
        R(k) -= t;
        R(k + 1) += t;
    }
    for (int k = 1; k <= NXNY - NX; ++k) {
        const double t = CY(k) * (PSI(k + NX) - PSI(k));
        R(k) -= t;
        R(k + NX) += t;
    }
    BNDPOI(DIAG, CX, CY, R, NLAST);
}
