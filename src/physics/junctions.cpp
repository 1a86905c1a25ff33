// Metallurgical junctions of the net doping: the lateral source and drain
// junction positions at the surface, the junction depths under the contact
// edges, and the rows on which the carrier equations are solved.
#include "physics/junctions.h"

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sim_state.h"

namespace {

// Depth of silicon row j below the interface.
double depth(int j) { return GRD.Y(GRD.JSURF - 1 + j); }

// First point with negative net doping, scanning the silicon rows from the
// interface down and within a row the columns from `first` to `last` (either
// direction). Returns false when there is none.
bool first_negative(Arr2<double> c, int first, int last, int& i, int& j) {
    const int step = first <= last ? 1 : -1;
    for (j = 1; j <= GRD.NYSI; ++j)
        for (i = first; i != last + step; i += step)
            if (c(i, j) < 0.0) return true;
    return false;
}

// Junction depth under column `col`: the linear zero crossing between the last
// row with non-negative net doping and the first negative one; `rows` is the
// number of silicon rows above it. A column without a junction reaches the film
// bottom with the film flag and fails without it, as does a negative surface.
bool junction_depth(Arr2<double> c, int col, double& d, short& rows) {
    for (int j = 1; j <= GRD.NYSI; ++j) {
        if (c(col, j) >= 0.0) continue;
        if (j == 1) return false;
        const double h = depth(j) - depth(j - 1);
        d = depth(j - 1) + c(col, j - 1) * h / (c(col, j - 1) - c(col, j));
        rows = static_cast<short>(j - 1);
        return true;
    }
    if (!SCL.LSOI) return false;
    d = PAR.DE.F.v;
    rows = GRD.NYSI;
    return true;
}

// The junction search proper; false on the first missing or malformed junction.
bool find_junctions(Arr2<double> c) {
    int i, j;
    // Source junction: the crossing from the point to the left of the first negative one.
    if (!first_negative(c, GRD.IXSC, GRD.IXG2, i, j)) return false;
    if (i == 1 || c(i - 1, j) < 0.0) return false;
    SIM.XS = GRD.X(i - 1) + c(i - 1, j) * GRD.HX(i - 1) / (c(i - 1, j) - c(i, j));
    SIM.IXJS = static_cast<short>(i);

    // Drain junction: the crossing to the point on the right.
    if (!first_negative(c, GRD.IXDC, GRD.IXG1, i, j)) return false;
    if (i == GRD.NX || c(i + 1, j) < 0.0) return false;
    const double xd = GRD.X(i) - c(i, j) * GRD.HX(i) / (c(i + 1, j) - c(i, j));
    SIM.LXD = PAR.DE.L.v - xd;
    SIM.IXJD = static_cast<short>(i);

    if (!junction_depth(c, GRD.IXSC, SCL.D2, SIM.NJS)) return false;
    if (!junction_depth(c, GRD.IXDC, SCL.D1, SIM.NJD)) return false;

    // Rows of the carrier equations: the whole film, or down to half the source junction depth.
    if (SCL.LSOI) {
        SIM.NYC = GRD.NYSI;
    } else {
        int jc = 1;
        while (jc <= GRD.NYSI && depth(jc) <= SCL.D2 / 2.0) ++jc;
        if (jc > GRD.NYSI) return false;
        SIM.NYC = static_cast<short>(jc);
    }
    SIM.NPC = SIM.NYC * GRD.NX;
    SIM.NPCNX = SIM.NPC - GRD.NX;
    return true;
}

}  // namespace

void FIXJ(Arr1<double> C) {
    if (!find_junctions(Arr2<double>(C.data(), GRD.NX, GRD.NYSI))) SIM.IERR = StopCode::DopingInconsistent;
}
