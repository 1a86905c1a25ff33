// Net doping, the Dirichlet values at the contacts, and the carrier densities
// of the non-contact silicon nodes.
#include "poisson/boundary_values.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"

namespace {

// The potential over all grid nodes, PSI(i, j).
Arr2<double> full_grid(Arr1<double> a) {
    assert(a.size() >= GRD.NXNY);
    return Arr2<double>(a.data(), GRD.NX, GRD.NY);
}

// A silicon array, a(i, r) with r = 1 the interface row.
Arr2<double> silicon(Arr1<double> a) {
    assert(a.size() >= GRD.NPSI);
    return Arr2<double>(a.data(), GRD.NX, GRD.NYSI);
}

// s = sqrt(C^2 + 4 n_i^2): the neutral densities are (s + C)/2 and (s - C)/2.
double neutral_root(double c, double ni) { return std::sqrt(c * c + 4.0 * ni * ni); }

// Equilibrium densities at an ohmic contact of net doping C: the majority
// carrier from neutrality, the minority one from the mass-action law.
void contact_densities(double c, double& cn, double& cp) {
    const double ni = PAR.OP.IN.v;
    const double s = neutral_root(c, ni);
    if (c >= 0.0) {
        cn = (c + s) / 2.0;
        cp = std::max(ni * ni / cn, SCL.CMIN);
    } else {
        cp = (s - c) / 2.0;
        cn = std::max(ni * ni / cp, SCL.CMIN);
    }
}

// Contact densities at the source and drain contact nodes of the interface row
// and, for a bulk device, along the substrate contact.
void set_contact_densities(Arr2<double> cn, Arr2<double> cp, Arr2<double> cnet) {
    for (int i = 1; i <= GRD.IXSC; ++i) contact_densities(cnet(i, 1), cn(i, 1), cp(i, 1));
    for (int i = GRD.IXDC; i <= GRD.NX; ++i) contact_densities(cnet(i, 1), cn(i, 1), cp(i, 1));
    if (SCL.LSOI) return;
    const int r = GRD.NYSI;
    for (int i = 1; i <= GRD.NX; ++i) contact_densities(cnet(i, r), cn(i, r), cp(i, r));
}

// Row 1 between columns a and b (exclusive), linear in X between their values.
void top_row_linear(Arr2<double> psi, int a, int b) {
    const double xa = GRD.X(a), pa = psi(a, 1);
    const double slope = (psi(b, 1) - pa) / (GRD.X(b) - xa);
    for (int i = a + 1; i <= b - 1; ++i) psi(i, 1) = pa + slope * (GRD.X(i) - xa);
}

// A source or drain contact column: the built-in potential of the contact
// doping plus the applied voltage, from the top row down to the interface.
void contact_column(Arr2<double> psi, Arr2<double> cn, int i, double voltage) {
    psi(i, 1) = std::log(cn(i, 1) / PAR.OP.IN.v) + voltage;
    for (int j = 2; j <= GRD.JSURF; ++j) psi(i, j) = psi(i, 1);
}

// Voltage drop over the bulk resistance: the substrate contact row moves to the
// internal bulk voltage UB + DVB (DVB approaches -I_B R_B within the bias
// point), at most 4 thermal voltages below the interface potential of the first
// column. Only the contact values move; the interior follows through the solution.
void bulk_resistance_correction(Arr2<double> psi) {
    const double target = std::min(psi(1, GRD.JSURF) - 4.0, PAR.BI.UB.v + SIM.corrections.DVB - SIM.PSIB);
    const double delta = target - psi(1, GRD.JBOT);
    for (int i = 1; i <= GRD.NX; ++i) psi(i, GRD.JBOT) += delta;
}

}  // namespace

void CCNET(Arr1<double> C, Arr1<double> A, Arr1<double> B) {
    const double ni = PAR.OP.IN.v;
    const bool nchannel = PAR.DE.C.v > 0;
    for (int k = 1; k <= GRD.NPSI; ++k) {
        C(k) = nchannel ? A(k) - B(k) : B(k) - A(k);
        if (std::abs(C(k)) < ni) C(k) = ni;
    }
}

void BNDVAL(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP, Arr1<double> CNET, bool LFLAG) {
    Arr2<double> psi = full_grid(PSI);
    const Arr2<double> cn = silicon(CN);
    const Arr2<double> cp = silicon(CP);
    if (LFLAG) {
        set_contact_densities(cn, cp, silicon(CNET));
        slot_store(SCN, on_silicon(CN));
        slot_store(SCP, on_silicon(CP));
    }
    for (int j = 1; j <= GRD.JGATE; ++j)
        for (int i = GRD.IXG1; i <= GRD.IXG2; ++i) psi(i, j) = SIM.UGEFF;
    for (int i = 1; i <= GRD.IXSC; ++i) contact_column(psi, cn, i, SIM.corrections.DVS);
    for (int i = GRD.IXDC; i <= GRD.NX; ++i) contact_column(psi, cn, i, PAR.BI.UD.v + SIM.corrections.DVD);
    top_row_linear(psi, GRD.IXSC, GRD.IXG1);
    top_row_linear(psi, GRD.IXG2, GRD.IXDC);
    if (!SCL.LSOI) {
        for (int i = 1; i <= GRD.NX; ++i)
            psi(i, GRD.JBOT) = PAR.BI.UB.v - std::log(cp(i, GRD.NYSI) / PAR.OP.IN.v);
        if (PAR.OP.RB.v != 0.0 && has_bulk_current(requested_level())) bulk_resistance_correction(psi);
    }
    slot_store(SPSI, on_nodes(PSI));
}

void INITC(Arr1<double> PSIS, Arr1<double> CN, Arr1<double> CP, Arr1<double> CNET, short MODE) {
    const double ni = PAR.OP.IN.v;
    const bool neutral_cn = MODE % 2 == 1;
    const bool equilibrium_cp = MODE >= 2;
    // The non-contact silicon nodes: the interface row between the contacts,
    // then every deeper row except the substrate contact row of a bulk device.
    const int last = SCL.LSOI ? GRD.NPSI : GRD.NPSI - GRD.NX;
    auto treat = [&](int k) {
        if (neutral_cn) {
            const double c = CNET(k);
            const double s = neutral_root(c, ni);
            CN(k) = c >= 0.0 ? (c + s) / 2.0 : std::max(2.0 * ni * ni / (s - c), SCL.CMIN);
        }
        if (equilibrium_cp) {
            const double lncp = std::log(ni) + PAR.BI.UB.v - PSIS(k);
            CP(k) = std::exp(std::min(std::max(lncp, SCL.LNCMIN), SCL.LNCMAX));
        }
    };
    for (int k = GRD.IXSC + 1; k <= GRD.IXDC - 1; ++k) treat(k);
    for (int k = GRD.NX + 1; k <= last; ++k) treat(k);
    if (neutral_cn) slot_store(SCN, on_silicon(CN));
    if (equilibrium_cp) slot_store(SCP, on_silicon(CP));
}

void set_boundary_values() {
    StateSections sections = state_sections();
    Solution& s = sections.state;
    load_solution(s);
    CCNET(sections.net_doping, s.donors, s.acceptors);
    BNDVAL(s.psi, s.cn, s.cp, sections.net_doping, false);
}
