// Newton step of one carrier's continuity equation: box method with
// Scharfetter-Gummel fluxes on the solved silicon rows, the recombination and
// generation source terms, the damped and clamped update, and the density of
// the rows below the solved ones.
#include <algorithm>
#include <cmath>

#include "continuity/continuity.h"
#include "control/sim_state.h"
#include "grid/grid.h"
#include "physics/scaling.h"
#include "poisson/poisson.h"
#include "run/sp.h"

void UPDCC(Arr1<double> C, Arr1<double> DC, short NN, bool LDAMP, short KC) {
    const Grid& g = GRD;
    for (int k = 1; k <= g.IXSC; ++k) DC(k) = 0.0;  // contact densities stay fixed
    for (int k = g.IXDC; k <= g.NX; ++k) DC(k) = 0.0;
    const double tau = sp(1.1111f) * LIM.XMIN;
    for (int k = 1; k <= NN; ++k) {
        double d = DC(k);
        const double c = C(k);
        DC(k) = c;
        if (LDAMP && c + d <= 0.0) {
            // A step to zero or below keeps at least about a tenth of the density.
            if (c > -d * tau)
                d = d / (1.0 - sp(1.111f) * d / c);
            else
                d = 0.0;
        }
        C(k) = std::min(std::max(SCL.CMIN, c + d), SCL.CMAX);
    }
    const double norm = DIFNRM(C, DC, NN);
    if (KC == 1)
        SIM.CNRMIN = norm;
    else
        SIM.CNRMAJ = norm;
}
