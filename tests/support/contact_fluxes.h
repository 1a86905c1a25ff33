// Terminal currents counted node by node: the net current out of the source,
// drain and substrate contact nodes, and the current through a vertical cut,
// from the link currents of the last solution (slots SJLN, SJLP, SJTN, SJTP)
// and the box faces of the continuity equations (COECON). Independent of the
// weight functions of the program.
#pragma once

#include <algorithm>
#include <vector>

#include "continuity/continuity_coefficients.h"
#include "core/grid_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"

namespace support {

// Total (first minus second carrier) link currents times their box faces, in
// the sign convention of CURD: positive along the link direction.
struct LinkFluxes {
    std::vector<double> lateral, transversal;  // 0-based node number of the link tail

    LinkFluxes() {
        const int NX = GRD.NX, NPC = SIM.NPC;
        std::vector<double> face(GRD.NXNY + 1), j1(GRD.NXNY), j2(GRD.NXNY);
        Arr1<double> F(face.data(), int(face.size()));
        lateral = flux(F, 1, SJLN, SJLP, NPC - 1, j1, j2);
        for (int r = 1; r <= SIM.NYC; ++r) {  // faces of the lateral links are factor * HX / 2
            for (int i = 1; i <= NX - 1; ++i) lateral[i - 1 + (r - 1) * NX] *= GRD.HX(i) / 2.0;
            if (r < SIM.NYC) lateral[NX - 1 + (r - 1) * NX] = 0.0;  // the wrap-around element
        }
        transversal = flux(F, 2, SJTN, SJTP, NPC - NX, j1, j2);
        for (int r = 1; r <= SIM.NYC - 1; ++r)
            for (int i = 1; i <= NX; ++i)
                transversal[i - 1 + (r - 1) * NX] *= GRD.HY(GRD.JSURF + r - 1) / 2.0;
    }
    double L(int i, int r) const { return lateral[i - 1 + (r - 1) * GRD.NX]; }
    double T(int i, int r) const { return transversal[i - 1 + (r - 1) * GRD.NX]; }

private:
    // Continuity factor of kind `kind` times (J of carrier 1 - J of carrier 2) on n links.
    static std::vector<double> flux(Arr1<double> F, short kind, int s1, int s2, int n,
                                    std::vector<double>& j1, std::vector<double>& j2) {
        COECON(F, kind);
        SLTGET(Arr1<double>(j1.data(), int(j1.size())), KSLOT(s1), short(n));
        // Below the avalanche level the second carrier is in equilibrium and carries nothing.
        std::fill(j2.begin(), j2.end(), 0.0);
        if (KSLOT(s2) != -1) SLTGET(Arr1<double>(j2.data(), int(j2.size())), KSLOT(s2), short(n));
        std::vector<double> out(n);
        for (int k = 1; k <= n; ++k) out[k - 1] = F(k) * (j1[k - 1] - j2[k - 1]);
        return out;
    }
};

// Net currents out of the contact nodes, and minus the current along +x through
// the lateral links of column i of every domain row.
struct ContactFluxes {
    double drain = 0, source = 0, bulk = 0;

    explicit ContactFluxes(const LinkFluxes& f) {
        const int NX = GRD.NX, NYC = SIM.NYC;
        drain = -f.L(GRD.IXDC - 1, 1);
        for (int i = GRD.IXDC; i <= NX; ++i) drain += f.T(i, 1);
        source = f.L(GRD.IXSC, 1);
        for (int i = 1; i <= GRD.IXSC; ++i) source += f.T(i, 1);
        if (!SCL.LSOI && NYC == GRD.NYSI)
            for (int i = 1; i <= NX; ++i) bulk -= f.T(i, NYC - 1);
    }
    static double cut(const LinkFluxes& f, int i) {
        double sum = 0.0;
        for (int r = 1; r <= SIM.NYC; ++r) sum -= f.L(i, r);
        return sum;
    }
};

}  // namespace support
