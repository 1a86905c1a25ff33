// Carrier fields of the current bias point in physical units from the slot file.
#include "results/physical_fields.h"

#include "core/differentiation.h"
#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"

namespace {

// Whether slot entry k holds an array.

// Every one of the first n elements of A times the factor f.
void scale(Arr1<double> A, int n, double f) {
    for (int k = 1; k <= n; ++k) A(k) *= f;
}

}  // namespace

void carrier_mobility(int c, bool transversal, Arr1<double> BUF, Arr1<double> SCR) {
    const int NPC = SIM.NPC;
    const Slot lateral = carrier_slot(SMLN, c), across = carrier_slot(SMTN, c);
    const Slot temperature = carrier_slot(STN, c);
    const Slot slot = transversal && slot_present(across) ? across : lateral;
    slot_load(slot, BUF.head(NPC));
    if (has_temperatures(requested_level()) && slot_present(temperature)) {
        slot_load(temperature, SCR.head(NPC));
        for (int k = 1; k <= NPC; ++k) BUF(k) /= SCR(k);
    }
    scale(BUF, NPC, SCL.L0 * SCL.L0 / SCL.UT);
}

void carrier_current(int c, bool transversal, Arr1<double> BUF, Arr1<double> SCR) {
    const short NX = GRD.NX, NYC = SIM.NYC;
    const int NPC = SIM.NPC;
    const double s = PAR.DE.C.v;
    const Arr2<double> A(BUF.data(), NX, NYC), B(SCR.data(), NX, NYC);
    if (!transversal) {
        slot_load(carrier_slot(SJLN, c), SCR.head(NPC - 1));
        INTERX(A, B, NX, NYC, 0);
    } else {
        // Above the first row is the insulator: from model AVL on in a bulk device
        // the first row gets no transversal current, the last copies its link.
        const short mode = SCL.LSOI || !has_avalanche(requested_level()) ? 0 : 2;
        slot_load(carrier_slot(SJTN, c), SCR.head(NPC - NX));
        INTERY(A, B, NX, NYC, mode);
    }
    scale(BUF, NPC, (c == 1 ? s : -s) * QELEM * SCL.C0 * SCL.L0);
}

void scaled_slot(Slot slot, double f, double absent, Arr1<double> BUF) {
    const int NPC = SIM.NPC;
    if (slot_present(slot))
        slot_load(slot, BUF.head(NPC));
    else
        for (int k = 1; k <= NPC; ++k) BUF(k) = absent;
    scale(BUF, NPC, f);
}
