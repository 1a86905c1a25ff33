// Scalar products and norms of grid vectors.
#pragma once

#include "core/arrays.h"

// ---------------------------------------------------------------------------
// Linear solvers of the Newton system (linear_solvers.cpp,
// conjugate_gradients.cpp) and vector norms (vector_norms.cpp).
//
// The Newton system covers NROW grid rows of NX nodes (node (i, r) is
// i + (r - 1) * NX): diagonal DIAG, coupling CX to the right neighbour
// (zero at each row end) and CY to the node below (zero in the last row).
// ---------------------------------------------------------------------------

// Inner product of U(1..N) and V(1..N).
double DOTPRO(Arr1<double> U, Arr1<double> V, int N);
// Euclidean length of U(1..N) (plain sum of squares).
double PYTV(Arr1<double> U, int N);
// Difference of two vectors measured by their length ratio and their angle:
// 0 for equal vectors, |ln(|U|/|V|)| for parallel ones, 1 when exactly one is zero.
double DIFNRM(Arr1<double> U, Arr1<double> V, int N);
