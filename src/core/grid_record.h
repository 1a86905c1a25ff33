// The tensor-product grid of the cross-section and its structural lines.
#pragma once

#include "core/arrays.h"

constexpr int UNREFINED_LINES = 66;  // grid lines per direction at most without --refine
// Largest factor of --refine: the grids of the usual devices refined eight
// times hold up to about 310 lines per direction, and a point on them costs
// some hundred times one on the unrefined grid.
constexpr int MAXREFINE = 8;
// Grid lines per direction at most, of a grid refined with --refine: every
// grid of 66 lines with its intervals cut MAXREFINE times fits (521 x 521
// nodes; the work area of ten such sections takes 22 MB).
constexpr int MAXLINES = (UNREFINED_LINES - 1) * MAXREFINE + 1;
// Passes of the first adaption of the grid to the doping at most: a grid that
// fills all its lines from the first one's ten or so needs some 17 passes of
// ten new lines; more means the adaption cycles.
constexpr int DOPING_ADAPTION_PASSES = 50;

struct Grid {
    short NX = 0, NY = 0;            // numbers of lines
    int NXNY = 0;                    // NX * NY nodes
    Vec1<double, MAXLINES> X, Y;     // line coordinates (scaled)
    Vec1<double, MAXLINES> HX, HY;   // spacings
    Vec1<double, MAXLINES> X2, Y2;   // box sums (twice the box widths)
    short IXSC = 0;                  // last source-contact column
    short IXG1 = 0, IXG2 = 0;        // gate edges x = 0 and x = L
    short IXDC = 0;                  // first drain-contact column
    short JGATE = 0;                 // lower face of the gate electrode
    short JSURF = 0;                 // silicon surface row
    short JBOT = 0;                  // last silicon row
    short NYSI = 0;                  // silicon rows
    int NPSI = 0;                    // silicon nodes NYSI * NX
    int NPOX = 0;                    // nodes above the silicon NX * (JSURF - 1)
    int NPSIX = 0;                   // NPSI - NX: silicon nodes without the last silicon row
    int NPSIF = 0;                   // silicon nodes off the bulk contact: NPSI with a film, else NPSI - NX
    int NPJBOT = 0;                  // NX * JBOT: last node of the silicon rows in the grid numbering
};
extern Grid& GRD;

// Grid adaption to the grid weight functions.

// The part of an array on every grid node (NXNY values) and on the silicon
// nodes (NPSI values) of the current grid.
template <class T>
Arr1<T> on_nodes(Arr1<T> a) {
    return a.head(GRD.NXNY);
}
template <class T>
Arr1<T> on_silicon(Arr1<T> a) {
    return a.head(GRD.NPSI);
}
