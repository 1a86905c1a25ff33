// Scharfetter-Gummel current densities of one carrier on the links of the
// continuity domain and the carrier's terminal-current components.
#include "continuity/current_densities.h"

#include "core/current_weights.h"
#include "core/grid_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"

namespace {

// J(k) = mean mobility * (C(k + d) B+(k) - C(k) B-(k)) on the M links k -> k + d:
// minus the carrier's particle flux along the link, times the link length.
void link_currents(Arr1<double> BP, Arr1<double> BM, Arr1<double> MU, Arr1<double> C,
                   Arr1<double> J, int d, int M) {
    for (int k = 1; k <= M; ++k) {
        const double mu = (MU(k) + MU(k + d)) / 2.0;
        J(k) = mu * (C(k + d) * BP(k) - C(k) * BM(k));
    }
}

}  // namespace

void JCC(Arr1<double> A1, Arr1<double> A2, Arr1<double> A3, Arr1<double> C, Arr1<double> JL,
         Arr1<double> JT, short KC) {
    const short NX = GRD.NX, NYC = SIM.NYC;
    const int NPC = SIM.NPC, ML = NPC - 1, MT = NPC - NX;

    // Lateral links; the element of the last column of a row belongs to the link
    // wrapping to the next row and is kept undivided.
    slot_load(carrier_slot(SBPLN, KC), A1.head(ML));
    slot_load(carrier_slot(SBMLN, KC), A2.head(ML));
    slot_load(carrier_slot(SMLN, KC), A3.head(NPC));
    link_currents(A1, A2, A3, C, JL, 1, ML);
    for (int r = 1; r <= NYC; ++r)
        for (int i = 1; i <= NX - 1; ++i) JL(i + (r - 1) * NX) /= GRD.HX(i);
    slot_store(carrier_slot(SJLN, KC), JL.head(ML));

    // Transversal links, with the transversal mobility when the mobility model
    // keeps one, otherwise with the lateral mobility.
    slot_load(carrier_slot(SBPTN, KC), A1.head(MT));
    slot_load(carrier_slot(SBMTN, KC), A2.head(MT));
    if (slot_present(carrier_slot(SMTN, KC))) slot_load(carrier_slot(SMTN, KC), A3.head(NPC));
    link_currents(A1, A2, A3, C, JT, NX, MT);
    for (int r = 1; r <= NYC - 1; ++r)
        for (int i = 1; i <= NX; ++i) JT(i + (r - 1) * NX) /= GRD.HY(GRD.JSURF + r - 1);
    slot_store(carrier_slot(SJTN, KC), JT.head(MT));

    // Terminal components: the link currents weighted with the drops of the
    // drain and the substrate weight functions.
    SIM.CURD(KC) = contact_current(drain_weight, JL, JT);
    if (SCL.LSOI || !has_bulk_current(SIM.LEVEL)) return;
    SIM.CURB(KC) = contact_current(bulk_weight, JL, JT);
}
