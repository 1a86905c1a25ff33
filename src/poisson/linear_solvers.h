// The solver of the Poisson Newton systems: the odd/even reordering around the
// line conjugate-gradient iteration.
#pragma once

#include "core/arrays.h"

// The Newton system covers NROW grid rows of NX nodes (node (i, r) is
// i + (r - 1) * NX): diagonal DIAG, coupling CX to the right neighbour
// (zero at each row end) and CY to the node below (zero in the last row).

// Solves the five-point Newton system for the potential update: reorders the
// rows odd-first, runs the line conjugate-gradient solver and restores the
// natural order. DIAG, CX, CY (NX * NROW) are destroyed; RHS holds the
// right-hand side on entry and the update on return; W1, W2, W3 are work
// arrays of NX * NROW at least; W4 is not used. KIT: solver iteration count.
void SOLVSY(Arr1<double> DIAG, Arr1<double> CX, Arr1<double> CY, Arr1<double> RHS,
            Arr1<double> W1, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4,
            int NX, int NROW, short& KIT);

// Copies the NX x NY array A in natural row order into B, odd rows first.
void SWAPB(Arr1<double> A, Arr1<double> B, int NX, int NY);
// Inverse of SWAPB: copies B (odd rows first) back into A in natural order.
void SWAPBI(Arr1<double> A, Arr1<double> B, int NX, int NY);
