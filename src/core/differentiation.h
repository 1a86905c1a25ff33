// Differences and linear interpolation along grid lines.
#pragma once

#include "core/arrays.h"

// Forward difference quotients along x: E(i, j) = (F(i+1, j) - F(i, j))/H(i),
// E(NX, j) = 0. E may be F itself.
void DIFFX(Arr2<double> E, Arr2<double> F, Arr1<double> H, short NX, short NY);

// Forward difference quotients along y: E(i, j) = (F(i, j+1) - F(i, j))/H(j),
// E(i, NY) = 0. E may be F itself.
void DIFFY(Arr2<double> E, Arr2<double> F, Arr1<double> H, short NX, short NY);

// Values on the grid lines along x from the values B(i, j) on the intervals
// between lines i and i+1: the mean of the two adjacent intervals; the end lines
// copy their interval value when bit 0 (first line) or bit 1 (last line) of MODE
// is set, and are zero otherwise. A may be B itself.
void INTERX(Arr2<double> A, Arr2<double> B, short N1, short N2, short MODE);

// The same along y: B(i, j) belongs to the interval between rows j and j+1.
void INTERY(Arr2<double> A, Arr2<double> B, short N1, short N2, short MODE);
