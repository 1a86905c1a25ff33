// Bernoulli weights of the links of the continuity domain, with the correction
// for carrier temperatures, kept in the slot file for the continuity set-up.
#include "continuity/bernoulli_weights.h"

#include <cmath>

#include "continuity/bernoulli.h"
#include "core/grid_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"

namespace {

// Weights of one carrier on the M links k -> k + d: B(x) into BP and B(-x) into
// BM for x = sign*DPSI, or, with the carrier temperature T, for
// x = (sign*DPSI - dT)*L, L the inverse logarithmic mean temperature of the
// link (kept in TL), both weights then scaled by 2/((T(k) + T(k + d))*L).
void link_weights(Arr1<double> DPSI, Arr1<double> BP, Arr1<double> BM, Arr1<double> TL,
                  Arr1<double> T, bool hot, double sign, int d, int M) {
    for (int k = 1; k <= M; ++k) {
        if (!hot) {
            BP(k) = sign * DPSI(k);
            continue;
        }
        const double dt = T(k + d) - T(k);
        // ln(T2/T1)/(T2 - T1), by its expansion when the two temperatures agree;
        // ln(1 + dT/T1) keeps its accuracy when they differ by a few ulps only.
        const double L = std::abs(dt) > LIM.EPSM ? std::log1p(dt / T(k)) / dt
                                                 : (3.0 - T(k + d) / T(k)) / (2.0 * T(k));
        BP(k) = (sign * DPSI(k) - dt) * L;
        TL(k) = L;
    }
    BERFUN(BP, BM, M);
    if (!hot) return;
    for (int k = 1; k <= M; ++k) {
        const double f = 2.0 / ((T(k + d) + T(k)) * TL(k));
        BP(k) *= f;
        BM(k) *= f;
    }
}

// Sets to absent a slot of the second carrier that still shares a record
// with one of the first carrier's slots, so that it gets a record of its own.
void unshare(int& K, int first_plus, int first_minus) {
    if (K == first_plus || K == first_minus) K = -1;
}

}  // namespace

void BERCO(Arr1<double> PSI, Arr1<double> DPSI, Arr1<double> BP, Arr1<double> BM,
           Arr1<double> TL, Arr1<double> TN, Arr1<double> TP, short NCAR) {
    const int NPC = SIM.NPC;
    const short NX = GRD.NX;
    const bool hotn = slot_present(STN), hotp = slot_present(STP);
    if (hotn) slot_load(STN, TN.head(NPC));
    if (hotp) slot_load(STP, TP.head(NPC));

    // Lateral links k -> k + 1, then transversal links k -> k + NX; the weight
    // slots of the second carrier follow those of the first.
    struct Direction {
        int d;
        int M;
        Slot plus, minus;  // B(x) and B(-x) slots of the first carrier
    };
    const Direction directions[] = {
        {1, NPC - 1, SBPLN, SBMLN},
        {NX, NPC - NX, SBPTN, SBMTN},
    };
    for (const auto& dir : directions) {
        for (int k = 1; k <= dir.M; ++k) DPSI(k) = PSI(k + dir.d) - PSI(k);

        link_weights(DPSI, BP, BM, TL, TN, hotn, 1.0, dir.d, dir.M);
        slot_store(dir.plus, BP.head(dir.M));
        slot_store(dir.minus, BM.head(dir.M));
        if (NCAR != 2) continue;

        int& plus2 = KSLOT(carrier_slot(dir.plus, 2));
        int& minus2 = KSLOT(carrier_slot(dir.minus, 2));
        if (hotp) {
            // The second carrier's potential energy falls where the first one's rises.
            link_weights(DPSI, BP, BM, TL, TP, true, -1.0, dir.d, dir.M);
            unshare(plus2, KSLOT(dir.plus), KSLOT(dir.minus));
            unshare(minus2, KSLOT(dir.plus), KSLOT(dir.minus));
            SLTPUT(BP, plus2, dir.M);
            SLTPUT(BM, minus2, dir.M);
        } else {
            // Isothermal: B(x) of the second carrier is B(-x) of the first and
            // vice versa, so its slots simply point at the first carrier's records.
            plus2 = KSLOT(dir.minus);
            minus2 = KSLOT(dir.plus);
        }
    }
}
