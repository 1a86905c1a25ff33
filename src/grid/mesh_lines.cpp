// Lookup of the structural lines on the current grid, and the point counts
// and box sums that the discretisations use.
#include "grid/mesh_lines.h"

#include <utility>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "grid/grid_generation.h"
#include "io/fatal_stop.h"

namespace {

// Index of the first line v among the lines start+1..n of X, in the
// numbering of the whole array.
short line_after(double v, Vec1<double, MAXLINES>& X, short n, short start) {
    short k = 0;
    FIMILH(v, X.view(n).from(start + 1), static_cast<short>(n - start), k);
    return static_cast<short>(start + k);
}

// Box sums of n lines: twice the box width inside, one spacing at the ends.
void set_box_sums(const Vec1<double, MAXLINES>& H, Vec1<double, MAXLINES>& S, short n) {
    S(1) = H(1);
    for (int i = 2; i <= n - 1; ++i) S(i) = H(i - 1) + H(i);
    S(n) = H(n - 1);
}

}  // namespace

void FIMILH(double v, Arr1<double> X, short n, short& k) {
    // Window v (1 -+ eps) around v, ordered for either sign; only 0 itself matches 0.
    double lo = v * (1 - LIM.EPSM), hi = v * (1 + LIM.EPSM);
    if (v < 0) std::swap(lo, hi);
    for (short i = 1; i <= n; ++i) {
        if (lo <= X(i) && X(i) <= hi) {
            k = i;
            return;
        }
    }
    ABTKAL(FATAL_INTERNAL);
}

void FIMILE() {
    Grid& g = GRD;
    const double L = PAR.DE.L.v;
    // Each search starts behind the line found before it.
    g.IXSC = line_after(-grid_source_extent(), g.X, g.NX, 0);
    g.IXG1 = line_after(0.0, g.X, g.NX, g.IXSC);
    g.IXG2 = line_after(L, g.X, g.NX, g.IXG1);
    g.IXDC = line_after(L + grid_drain_extent(), g.X, g.NX, g.IXG2);
    g.JGATE = line_after(-PAR.DE.T.v, g.Y, g.NY, 0);
    g.JSURF = line_after(0.0, g.Y, g.NY, g.JGATE);
    g.JBOT = SCL.LSOI ? line_after(PAR.DE.F.v, g.Y, g.NY, g.JSURF) : g.NY;

    g.NYSI = static_cast<short>(g.JBOT - g.JSURF + 1);
    g.NPSI = g.NYSI * g.NX;
    g.NPOX = g.NX * (g.JSURF - 1);
    g.NXNY = g.NX * g.NY;
    g.NPSIX = g.NPSI - g.NX;
    g.NPSIF = SCL.LSOI ? g.NPSI : g.NPSI - g.NX;
    g.NPJBOT = g.NX * g.JBOT;

    set_box_sums(g.HX, g.X2, g.NX);
    set_box_sums(g.HY, g.Y2, g.NY);
    g.Y2(g.JSURF) = g.HY(g.JSURF);                 // silicon half of the interface box
    if (SCL.LSOI) g.Y2(g.JBOT) = g.HY(g.JBOT - 1);  // silicon half at the film bottom
}

bool source_drain_touch(Arr1<double> CNET) {
    for (int i = GRD.IXSC; i <= GRD.IXDC; ++i)
        if (CNET(i) < 0.0) return false;  // interface row: silicon nodes 1 .. NX
    return true;
}
