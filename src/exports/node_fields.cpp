// The solution of the bias point just processed as fields on every grid node.
#include "exports/node_fields.h"

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/work_area.h"
#include "io/slot_file.h"
#include "io/solution_slots.h"
#include "results/array_tables.h"
#include "results/physical_fields.h"

namespace {


// The physical name of carrier c: the channel carrier is the electron of an
// n-channel device and the hole of a p-channel one.
std::string carrier_name(int c) {
    const bool electron = (c == 1) == (PAR.DE.C.v > 0);
    return electron ? "Electron" : "Hole";
}

// A scalar field that is zero off the silicon rows, with the n values of A
// placed from the first silicon node on, each times f.
NodeField silicon_field(std::string name, Arr1<double> A, int n, double f) {
    NodeField F{std::move(name), 1, false, std::vector<double>(GRD.NXNY, 0.0)};
    for (int k = 1; k <= n; ++k) F.values[GRD.NPOX + k - 1] = A(k) * f;
    return F;
}

// Potential (V) on every node from the scaled potential PSI.
NodeField potential_field(Arr1<double> PSI) {
    const double u = PAR.DE.C.v * SCL.UT;
    NodeField F{"Potential", 1, false, std::vector<double>(GRD.NXNY)};
    for (int k = 1; k <= GRD.NXNY; ++k) F.values[k - 1] = u * (PSI(k) + PAR.BI.US.v);
    return F;
}

// Region code per node: 0 gate insulator, 1 silicon, 2 buried insulator, 3 gate electrode.
NodeField region_field() {
    NodeField F{"Region", 1, true, std::vector<double>(GRD.NXNY)};
    for (int j = 1; j <= GRD.NY; ++j)
        for (int i = 1; i <= GRD.NX; ++i) {
            const bool gate = j <= GRD.JGATE && i >= GRD.IXG1 && i <= GRD.IXG2;
            F.values[(j - 1) * GRD.NX + i - 1] = gate ? 3 : j < GRD.JSURF ? 0 : j <= GRD.JBOT ? 1 : 2;
        }
    return F;
}

// Difference quotient of f along a line of n points at coordinates x: central
// inside, one-sided at both ends.
double slope(const double* f, const double* x, int k, int n, int stride) {
    const int lo = k > 0 ? k - 1 : k, hi = k < n - 1 ? k + 1 : k;
    return (f[hi * stride] - f[lo * stride]) / (x[hi] - x[lo]);
}

// Electric field -grad(potential) (V/cm) as vectors, from the potential field.
NodeField field_vectors(const NodeField& potential) {
    const int NX = GRD.NX, NY = GRD.NY;
    std::vector<double> x(NX), y(NY);
    for (int i = 1; i <= NX; ++i) x[i - 1] = GRD.X(i) * SCL.L0;
    for (int j = 1; j <= NY; ++j) y[j - 1] = GRD.Y(j) * SCL.L0;
    NodeField F{"ElectricField", 3, false, std::vector<double>(3 * GRD.NXNY, 0.0)};
    const double* p = potential.values.data();
    for (int j = 0; j < NY; ++j)
        for (int i = 0; i < NX; ++i) {
            const int k = j * NX + i;
            F.values[3 * k] = -slope(p + j * NX, x.data(), i, NX, 1);
            F.values[3 * k + 1] = -slope(p + i, y.data(), j, NY, NX);
        }
    return F;
}

// Quasi-Fermi level (V) of carrier c with density C, on the carrier rows.
NodeField quasi_fermi_field(int c, Arr1<double> PSI, Arr1<double> C, Arr1<double> PHI) {
    QUAPHI(PSI.from(GRD.NPOX + 1), C, PHI, static_cast<short>(c));
    for (int k = 1; k <= SIM.NPC; ++k) PHI(k) += PAR.BI.US.v;
    return silicon_field(carrier_name(c) + "QuasiFermiLevel", PHI, SIM.NPC, PAR.DE.C.v * SCL.UT);
}

// Current density (A/cm^2) of carrier c as vectors on the carrier rows.
NodeField current_vectors(int c, Arr1<double> BUF, Arr1<double> SCR) {
    NodeField F{carrier_name(c) + "CurrentDensity", 3, false, std::vector<double>(3 * GRD.NXNY, 0.0)};
    for (int axis = 0; axis < 2; ++axis) {
        carrier_current(c, axis == 1, BUF, SCR);
        for (int k = 1; k <= SIM.NPC; ++k) F.values[3 * (GRD.NPOX + k - 1) + axis] = BUF(k);
    }
    return F;
}

// The fields of carrier c whose slots are present.
void carrier_fields(std::vector<NodeField>& out, int c, Arr1<double> PSI, Arr1<double> C,
                    Arr1<double> BUF, Arr1<double> SCR) {
    const std::string name = carrier_name(c);
    if (!slot_present(carrier_slot(SCN, c))) return;
    out.push_back(silicon_field(name + "Density", C, GRD.NPSI, SCL.C0));
    if (slot_present(SPSI)) out.push_back(quasi_fermi_field(c, PSI, C, BUF));
    if (slot_present(carrier_slot(SJLN, c)) && slot_present(carrier_slot(SJTN, c))) out.push_back(current_vectors(c, BUF, SCR));
    if (!slot_present(carrier_slot(SMLN, c))) return;
    for (bool transversal : {false, true}) {
        carrier_mobility(c, transversal, BUF, SCR);
        out.push_back(silicon_field(name + (transversal ? "MobilityTransversal" : "MobilityLateral"),
                                    BUF, SIM.NPC, 1.0));
    }
}

}  // namespace

std::vector<NodeField> bias_point_fields() {
    StateSections sections = state_sections();
    const Solution& s = sections.state;
    const Arr1<double> PSI = s.psi, CN = s.cn, CP = s.cp, CDON = s.donors, CACC = s.acceptors;
    Arr1<double> BUF = sections.work[0], SCR = sections.work[1];
    load_solution(s);

    std::vector<NodeField> out;
    out.push_back(potential_field(PSI));
    for (int k = 1; k <= GRD.NPSI; ++k) BUF(k) = CDON(k) - CACC(k);
    out.push_back(silicon_field("NetDoping", BUF, GRD.NPSI, SCL.C0));
    out.push_back(region_field());
    out.push_back(field_vectors(out.front()));
    carrier_fields(out, 1, PSI, CN, BUF, SCR);
    carrier_fields(out, 2, PSI, CP, BUF, SCR);
    if (has_avalanche(requested_level())) {
        scaled_slot(SGEN, SCL.C0, 0.0, BUF);
        out.push_back(silicon_field("AvalancheGeneration", BUF, SIM.NPC, 1.0));
    }
    if (has_temperatures(requested_level()))
        for (int c = 1; c <= 2; ++c) {
            scaled_slot(carrier_slot(STN, c), PAR.OP.TE.v, 1.0, BUF);
            out.push_back(silicon_field(carrier_name(c) + "Temperature", BUF, SIM.NPC, 1.0));
        }
    return out;
}
