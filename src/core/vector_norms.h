// Scalar products and norms of grid vectors.
#pragma once

#include "core/arrays.h"

// Inner product of U(1..N) and V(1..N).
double DOTPRO(Arr1<const double> U, Arr1<const double> V, int N);
// Euclidean length of U(1..N) (plain sum of squares).
double PYTV(Arr1<const double> U, int N);
// Difference of two vectors measured by their length ratio and their angle:
// 0 for equal vectors, |ln(|U|/|V|)| for parallel ones, 1 when exactly one is zero.
double DIFNRM(Arr1<const double> U, Arr1<const double> V, int N);
