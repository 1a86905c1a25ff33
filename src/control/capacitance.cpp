// Contact charges of a solution and the capacitance matrix from differences of
// them between the bias point and solutions with one raised contact voltage.
#include "control/capacitance.h"

#include <algorithm>
#include <string>

#include "control/coupled_iteration.h"
#include "control/model_levels.h"
#include "core/channels.h"
#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/slot_file.h"
#include "core/work_area.h"
#include "poisson/boundary_values.h"

namespace {

// Share of the gate in a top-row node between contact column a and gate column b:
// the weight of the gate in the linear interpolation of its potential.
double gate_share(int i, int a, int b) {
    return (GRD.X(i) - GRD.X(a)) / (GRD.X(b) - GRD.X(a));
}

// Raises the voltage of contact C by H (scaled) and sets the boundary values.
// The voltages are relative to the source, so raising the source lowers the others.
void raise_contact(int C, double H) {
    BiasParams& b = PAR.BI;
    auto shift = [&](double h) { SIM.UGEFF += h; b.UG.v += h; };
    switch (C) {
        case CGATE: shift(H); break;
        case CDRAIN: b.UD.v += H; break;
        case CBULK: b.UB.v += H; break;
        default: shift(-H); b.UD.v -= H; b.UB.v -= H; break;
    }
    set_boundary_values();
}

// The coupled iteration once more at the model level the bias point ended at;
// the carrier temperatures of the last level stay as they are.
void resolve() {
    SIM.ITER = 0;
    if (has_avalanche(SIM.LEVEL)) {
        SIM.LEVEL = ModelLevel::Avalanche;
        SUB02I(false, false, 2);
        return;
    }
    if (is_threshold_search(SIM.LEVEL)) SIM.LEVEL = ModelLevel::OneD;  // the threshold search has ended
    SUB02I(false, false, 1);
}

// The stored arrays of the bias point while the raised contacts are solved,
// one row per slot, each as long as the largest record.
double kept_arrays[NSLOTS][WORKSIZE / NSECTIONS];

// Keeps every stored array of the slot file.
void keep_slots() {
    for (int k = 1; k <= NSLOTS; ++k)
        if (slot_present(Slot(k))) slot_load(Slot(k), Arr1<double>(kept_arrays[k - 1], GRD.NXNY));
}

// Makes KEPT the slot table again and puts the kept arrays back into its records.
void restore_slots(const Vec1<int, NSLOTS>& kept) {
    for (int k = 1; k <= NSLOTS; ++k) {
        KSLOT(k) = kept(k);
        if (slot_present(Slot(k))) slot_store(Slot(k), Arr1<double>(kept_arrays[k - 1], GRD.NXNY));
    }
}

// Whether BIAS JC asks for the column of contact C; a film device has no
// substrate contact.
bool column_wanted(int C) {
    if (C == CBULK && SCL.LSOI) return false;
    return PAR.BI.JC.v == 0 || PAR.BI.JC.v == C;
}

constexpr const char* kContactName[] = {"G", "S", "D", "B"};

// Flux leaving the box of node (i, j) through its four faces: the charge the
// box holds.
double node_flux(Arr1<double> PSI, Arr1<double> CX, Arr1<double> CY, int i, int j) {
    const int NX = GRD.NX, k = i + (j - 1) * NX;
    double d = 0.0;
    if (i < NX) d += CX(k) * (PSI(k) - PSI(k + 1));
    if (i > 1) d += CX(k - 1) * (PSI(k) - PSI(k - 1));
    if (j < GRD.NY) d += CY(k) * (PSI(k) - PSI(k + NX));
    if (j > 1) d += CY(k - NX) * (PSI(k) - PSI(k - NX));
    return d;
}

// The part of the charge BOX of a silicon box (area A, densities CN, CP, net
// doping CNET) that belongs to source and drain: all of it in their doping or
// in a film; in the substrate doping the channel carriers, taken from the
// smaller of the two parts so that the charge of the box itself comes from the
// potential: -A CN where they are fewer than the other carriers, else the box
// less the substrate carriers and dopants A (CP + CNET).
double channel_charge(double BOX, double A, double CN, double CP, double CNET) {
    if (CNET > 0.0 || SCL.LSOI) return BOX;
    return CN < CP ? -A * CN : BOX - A * (CP + CNET);
}

// Column J of the capacitance matrix C: the solution with contact J raised by
// DV volts and the differences of its contact charges from Q0. False when that
// solution does not converge.
bool capacitance_column(int J, double DV, const Vec1<double, 4>& Q0, Arr2<double> C) {
    write_progress_line(std::string("ITERATION FOR CAPACITANCE, CONTACT ") + kContactName[J - 1]);
    raise_contact(J, PAR.DE.C.v * DV / SCL.UT);  // the step in the mirrored frame
    resolve();
    if (SIM.IERR != StopCode::None) {
        write_records(CH_REFERENCE, "(10X,A)", {"*** NO CONVERGENCE: CAPACITANCE LEFT ZERO"});
        return false;
    }
    Vec1<double, 4> q;
    QCONT(q);
    // Q is in units of I0/2 coulomb: C_JJ = dQ_J/dV_J, C_iJ = -dQ_i/dV_J, in units of I0.
    for (int i = 1; i <= 4; ++i) C(i, J) = (i == J ? 1.0 : -1.0) * (q(i) - Q0(i)) / (2.0 * DV);
    return true;
}

// For a node of fixed potential (a contact, the gate electrode, the top
// boundary row, the substrate contact row), the shares W(1..4) of the contacts
// in its charge, and true: 1 for the contact it belongs to, and for a top-row
// node between a contact and the gate the weights with which its potential
// interpolates theirs. False for a node whose potential is solved for.
bool fixed_node_weights(int i, int j, Vec1<double, 4>& w) {
    const Grid& g = GRD;
    for (int c = 1; c <= 4; ++c) w(c) = 0.0;
    if (j <= g.JGATE && i >= g.IXG1 && i <= g.IXG2) {
        w(CGATE) = 1.0;
    } else if (j <= g.JSURF && i <= g.IXSC) {
        w(CSOURCE) = 1.0;
    } else if (j <= g.JSURF && i >= g.IXDC) {
        w(CDRAIN) = 1.0;
    } else if (j == 1 && i < g.IXG1) {
        w(CGATE) = gate_share(i, g.IXSC, g.IXG1);
        w(CSOURCE) = 1.0 - w(CGATE);
    } else if (j == 1) {
        w(CGATE) = gate_share(i, g.IXDC, g.IXG2);
        w(CDRAIN) = 1.0 - w(CGATE);
    } else if (j == g.NY && !SCL.LSOI) {
        w(CBULK) = 1.0;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void QCONT(Vec1<double, 4>& Q) {
    const Grid& g = GRD;
    const short npsi = static_cast<short>(g.NPSI);
    StateSections sections = state_sections();
    Solution& s = sections.state;
    const Arr1<double> PSI = s.psi, CN = s.cn, CP = s.cp, CNET = sections.net_doping;
    const Arr1<double> CX = sections.work[0], CY = sections.work[1];
    Arr1<double> AREA = sections.work[2];
    load_solution(s);
    CCNET(CNET, s.donors, s.acceptors);
    slot_load(SCX, on_nodes(CX));
    slot_load(SCY, on_nodes(CY));
    slot_load(SAREA, AREA.head(npsi + g.NPOX));
    for (int c = 1; c <= 4; ++c) Q(c) = 0.0;
    Vec1<double, 4> w;
    for (int j = 1; j <= g.NY; ++j)
        for (int i = 1; i <= g.NX; ++i) {
            const double box = node_flux(PSI, CX, CY, i, j);
            if (fixed_node_weights(i, j, w)) {
                for (int c = 1; c <= 4; ++c) Q(c) += w(c) * box;
                continue;
            }
            if (j < g.JSURF || j > g.JBOT) continue;  // insulator: holds no charge
            const int m = i + (j - g.JSURF) * g.NX;    // silicon numbering
            const double channel = channel_charge(box, AREA(g.NPOX + m), CN(m), CP(m), CNET(m));
            const double gx = WGT.GX(i);
            Q(CSOURCE) -= gx * channel;
            Q(CDRAIN) += (1.0 + gx) * channel;
            Q(CBULK) += box - channel;
        }
}

namespace {

// Voltage step of the capacitance differences in volts: the larger of BIAS VI
// and VR when positive, else 10 mV.
double capacitance_step() {
    const double step = std::max(PAR.BI.VI.v, PAR.BI.VR.v);
    return step > 0.0 ? step : 0.01;
}

}  // namespace

void SUB02G() {
    for (int k = 1; k <= 16; ++k) SIM.CAPMAT(k) = 0.0;
    for (int j = 1; j <= 4; ++j) SIM.CAPCOL(j) = false;
    if (SIM.IERR != StopCode::None) return;
    const double dv = capacitance_step();
    Vec1<double, 4> q0;
    QCONT(q0);
    const SimState point = SIM;
    const BiasParams bias = PAR.BI;
    const Vec1<int, NSLOTS> kept = KSLOT;
    const short records = SLTNUM();
    keep_slots();
    Vec1<double, 16> cap;
    Vec1<bool, 4> computed;
    const Arr2<double> c(cap.a, 4, 4);
    for (int j = 1; j <= 4; ++j) {
        if (!column_wanted(j)) continue;
        computed(j) = capacitance_column(j, dv, q0, c);
        SIM = point;
        PAR.BI = bias;
        restore_slots(kept);
        SLTCUT(records);  // the records the solve added belong to no slot now
    }
    SIM.CAPMAT = cap;
    SIM.CAPCOL = computed;
}
