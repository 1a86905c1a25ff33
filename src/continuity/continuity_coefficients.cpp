// Geometry and contact conditions of the continuity equations on the solved
// silicon rows.
//
// The factors come from the Poisson coefficients of the same grid, shifted from
// the full-grid numbering to the domain numbering (node k of the domain is grid
// node k + NPOX). Like those, they are twice the textbook box values, since X2
// and Y2 are sums of two spacings; the common factor cancels.
#include "continuity/continuity_coefficients.h"

#include "core/grid_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/fatal_stop.h"
#include "io/slot_file.h"

namespace {

// Loads NPC + NPOX values of a full-grid slot into A and shifts the silicon
// part to the front, so that A(k) is the value of domain node k.
void load_domain(Arr1<double> A, Slot slot) {
    const int NPOX = GRD.NPOX, NPC = SIM.NPC;
    slot_load(slot, A.head(NPC + NPOX));
    for (int k = 1; k <= NPC; ++k) A(k) = A(k + NPOX);
}

// The last domain row is a cut through the silicon or lies on the insulating
// film bottom: its box has only the half above it.
bool last_row_is_half_box() { return SCL.LSOI || SIM.NYC != GRD.NYSI; }

}  // namespace

// Lateral factors GX, transversal factors GY or box areas of the domain.
void COECON(Arr1<double> A, short KIND) {
    const Grid& g = GRD;
    const int NX = g.NX, NYC = SIM.NYC;
    const int last = (NYC - 1) * NX;          // node before the last domain row
    const double hlast = g.HY(g.JSURF + NYC - 2);  // spacing above the last domain row
    switch (KIND) {
    case 1:
        load_domain(A, SCX);
        // The interface box has only its silicon half; the Poisson value
        // also holds the insulator half above.
        for (int i = 1; i <= NX - 1; ++i) A(i) = g.HY(g.JSURF) / g.HX(i);
        if (last_row_is_half_box())
            for (int i = 1; i <= NX - 1; ++i) A(last + i) = hlast / g.HX(i);
        break;
    case 2:
        load_domain(A, SCY);
        if (last_row_is_half_box())
            for (int i = 1; i <= NX; ++i) A(last + i) = 0.0;  // no flux out of the domain
        break;
    case 3:
        load_domain(A, SAREA);
        if (NYC != g.NYSI)
            for (int i = 1; i <= NX; ++i) A(last + i) = g.X2(i) * hlast / 2.0;
        break;
    default:
        ABTKAL(FATAL_INTERNAL);
    }
}

// Dirichlet conditions of the source, drain and substrate contacts.
void BNDCON(Arr1<double> N, Arr1<double> W, Arr1<double> D, Arr1<double> E, Arr1<double> S,
            Arr1<double> R, short& NROWC) {
    const Grid& g = GRD;
    const int NX = g.NX;
    // Fixed node: zero update, and no neighbour equation refers to it.
    auto fix = [&](int k) {
        D(k) = -1.0;
        E(k) = 0.0;
        W(k) = 0.0;
        S(k) = 0.0;
        R(k) = 0.0;
        N(k + NX) = 0.0;
    };
    for (int k = 1; k <= g.IXSC; ++k) {  // source contact
        fix(k);
        W(k + 1) = 0.0;
    }
    for (int k = g.IXDC; k <= NX; ++k) {  // drain contact
        fix(k);
        E(k - 1) = 0.0;
    }
    if (!SCL.LSOI && SIM.NYC == g.NYSI) {
        // The substrate row keeps its contact densities and leaves the system.
        for (int k = g.NPSI - 2 * NX + 1; k <= g.NPSI - NX; ++k) S(k) = 0.0;
        NROWC = static_cast<short>(g.NYSI - 1);
    } else {
        NROWC = SIM.NYC;  // with a film the bottom row is insulating and solved
    }
}
