// The tensor-product grid of the cross-section and its structural lines.
#pragma once

#include "run/arrays.h"

constexpr int MAXLINES = 66;  // grid lines per direction at most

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
extern Grid GRD;

// Lateral extent a = S + |o| of the source region in the grid (scaled):
// the source contact ends at x = -a.
double grid_source_extent();
// Lateral extent b = D + |o| of the drain region in the grid (scaled):
// the drain contact starts at x = L + b.
double grid_drain_extent();

// Builds the initial x and y lines from the device geometry: key lines,
// lines around a localised interface charge, the equal division of the
// channel, the graded oxide and silicon lines, then the ratio rule.
void GRID();
// Finds the structural lines (contacts, gate edges, surface, film bottom) on
// the current grid and derives the point counts and the box sums X2, Y2.
void FIMILE();
// Index k (1-based) of the first of the n lines X that equals v to the
// relative precision; a missing line ends the run with an internal error.
void FIMILH(double v, Arr1<double> X, short n, short& k);
// Opens m empty slots in front of position p of the n sorted values X;
// n grows by m, and when it then exceeds nmax nothing is moved.
void GRIDS(short m, short p, short& n, short nmax, Arr1<double> X);
// Fills the last and then the first interval of the lines i1..i2 with steps
// (X(i2) - X(i1)) / K, counted from the outer ends of the range.
void GRIDF(short i1, short i2, short K, double R, short& n, short nmax, Arr1<double> X);
// Refines the n lines X with spacings H until neighbouring spacings differ by
// at most the ratio R (spacings up to hmin excepted), at most nmax lines.
void GRIDC(Arr1<double> X, Arr1<double> H, double hmin, short& n, short nmax, double R);

// Grid adaption to the grid weight functions.

// Adapts the grid to the weights WFX (one per x interval) and WFY (one per y
// interval), each with room for MAXLINES - 1 values and overwritten: splits
// intervals whose weight exceeds 1, extends the grid to the depletion extent
// beyond source and drain and below the junctions, trims lines beyond it, and
// logs the intervals and the extent to the reference file. DONE is true when
// neither direction's lines changed; otherwise the caller rebuilds the
// structural lines (FIMILE).
void CHECK(Arr1<double> WFX, Arr1<double> WFY, bool& DONE);
// Adapts the N lines X (spacings H, interval weights W, all updated) of one
// direction: splits the coarsest intervals with weight above 1 in the ratio R
// and grades their neighbours (at most 10 lines started, spacings up to ha
// never split), then extends the lines to lo and hi and trims lines beyond
// them, both within ha; at most Nmax lines.
void CHECKZ(Arr1<double> X, Arr1<double> H, double lo, double hi, double ha, Arr1<double> W,
            short& N, short Nmax, double R);
