// Weight tables that turn the current densities of the continuity domain into
// the drain-contact current: integrals and differences of smooth step
// functions over the lateral and vertical boxes of the grid.
#pragma once

#include "grid/grid.h"
#include "run/arrays.h"

struct CurrentWeights {
    Vec1<double, MAXLINES> WBX;  // integral of g_x over the lateral box of column i (<= 0)
    Vec1<double, MAXLINES> WDX;  // g_x(X(i)) - g_x(X(i + 1)), i = 1 .. NX - 1
    Vec1<double, MAXLINES> WBY;  // minus the integral of g_y over the box of silicon row j (>= 0)
    Vec1<double, MAXLINES> WDY;  // g_y at silicon row j minus g_y at row j + 1, j = 1 .. NYSI - 1
};
extern CurrentWeights WGT;

// Computes the four weight tables of the current grid: g_x rises smoothly from
// -1 at the first column after the source contact to 0 at the last column
// before the drain contact, g_y from -1 at the interface to 0 at the last
// silicon row. Valid until the grid changes.
void WNRM();

// The weight functions g_x(x) and g_y(y) of the current grid, whose box
// integrals and differences WNRM tabulates: g_x rises from -1 on the source
// side to 0 on the drain side, g_y from -1 at and above the interface to 0 at
// and below the last silicon row.
double lateral_weight(double x);
double vertical_weight(double y);
