// Initial grid lines from the device geometry.
#pragma once

#include "core/arrays.h"
#include "core/grid_record.h"

// Lateral extent a = S + |o| of the source region in the grid (scaled):
// the source contact ends at x = -a.
double grid_source_extent();
// Lateral extent b = D + |o| of the drain region in the grid (scaled):
// the drain contact starts at x = L + b.
double grid_drain_extent();

// Lines per direction that the grid of this run may hold: the 66 lines of the
// unrefined grid with every interval cut into the factor K of --refine.
short grid_line_capacity();

// Cuts every interval of the n lines X into k equal parts and sets their spacings H.
void subdivide_lines(Vec1<double, MAXLINES>& X, Vec1<double, MAXLINES>& H, short& n, short k);

// Builds the initial x and y lines from the device geometry: key lines,
// lines around a localised interface charge, the equal division of the
// channel, the graded oxide and silicon lines, then the ratio rule; with
// --refine K every interval is then cut into K equal parts.
void GRID();
// Opens m empty slots in front of position p of the n sorted values X;
// n grows by m, and when it then exceeds nmax nothing is moved.
void GRIDS(short m, short p, short& n, short nmax, Arr1<double> X);
// Fills the last and then the first interval of the lines i1..i2 with steps
// (X(i2) - X(i1)) / K, counted from the outer ends of the range.
void GRIDF(short i1, short i2, short K, double R, short& n, short nmax, Arr1<double> X);
// Refines the n lines X with spacings H until neighbouring spacings differ by
// at most the ratio R (spacings up to hmin excepted), at most nmax lines.
void GRIDC(Arr1<double> X, Arr1<double> H, double hmin, short& n, short nmax, double R);
