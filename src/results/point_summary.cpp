// The reported values of the bias point just processed, in physical units.
#include "results/point_summary.h"

#include <utility>

#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"
#include "results/stop_texts.h"

namespace {

PointSummary summary;  // of the last bias point processed

// Terminal voltages in volts, relative to ground with the sign of the device.
void voltages(PointSummary& p) {
    const double u = PAR.DE.C.v * SCL.UT;
    const BiasParams& b = PAR.BI;
    p.US = u * b.US.v;
    p.UG = u * (b.UG.v + b.US.v);
    p.UD = u * (b.UD.v + b.US.v);
    p.UB = u * (b.UB.v + b.US.v);
}

// Terminal currents of the last solution: drain, source (minus the sum of the
// others) and bulk current.
void present_currents(PointSummary& p) {
    const double i0 = SCL.I0;
    const double d1 = SIM.CURD(1), d2 = SIM.CURD(2), b1 = SIM.CURB(1), b2 = SIM.CURB(2);
    p.ID = -i0 * (d2 - d1);
    p.IS = i0 * (b2 - b1 - d1 + d2);
    p.IB = -i0 * (b2 - b1);
}

// Currents of the levels computed.
void currents(PointSummary& p) {
    const double i0 = SCL.I0;
    p.ID_1D = i0 * SIM.CURD1D;
    p.model = "1-D";
    if (has_two_dimensional(SIM.LEVEL)) {
        p.ID_2D = i0 * SIM.CURD2D;
        p.model = "2-D";
    }
    if (has_avalanche(SIM.LEVEL)) {
        p.ID_AVL = i0 * SIM.IDAVL;
        if (!SCL.LSOI) {
            p.IS_AVL = -i0 * (SIM.IDAVL + SIM.IBAVL);
            p.IB_AVL = i0 * SIM.IBAVL;
        }
        p.model = "AVL";
    }
    if (slot_present(STN)) {
        p.ID_HOT = p.ID;
        if (!SCL.LSOI) {
            p.IS_HOT = p.IS;
            p.IB_HOT = p.IB;
        }
        p.model = "HOT";
    }
}

// Capacitances in farads of the columns computed; a film device has no substrate contact.
void capacitances(PointSummary& p) {
    const Arr2<double> cap(SIM.CAPMAT.a, 4, 4);
    for (int b = 1; b <= 4; ++b) {
        if (!SIM.CAPCOL(b)) continue;
        for (int a = 1; a <= 4; ++a)
            if (a != CBULK || !SCL.LSOI) {
                p.C[4 * (a - 1) + (b - 1)] = SCL.I0 * cap(a, b);
                p.G[4 * (a - 1) + (b - 1)] = SIM.CONDMAT(a + 4 * (b - 1));
            }
    }
}

}  // namespace

std::optional<double> PointSummary::drain_current() const {
    for (const std::optional<double>& id : {ID_HOT, ID_AVL, ID_2D, ID_1D})
        if (id) return id;
    return std::nullopt;
}

void summarize_bias_point() {
    PointSummary& p = summary;
    p = PointSummary{};
    voltages(p);
    present_currents(p);
    p.iterations = SIM.POINTIT;
    p.status = stop_number(SIM.IERR);
    p.message = stop_text(SIM.IERR);
    if (SIM.IERR == StopCode::DopingInconsistent) return;
    if (is_threshold_search(requested_level())) {
        p.model = "T";
        p.VT = p.UG;
        p.ID_1D = SCL.I0 * SIM.CURD1D;
    } else {
        currents(p);
    }
    capacitances(p);
}

const PointSummary& point_summary() { return summary; }

void replace_point_message(std::string message) { summary.message = std::move(message); }
