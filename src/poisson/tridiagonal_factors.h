// The tridiagonal kernels of the line solves of the Poisson systems.
#pragma once

#include "core/arrays.h"

// Twisted factorisation of the symmetric tridiagonal matrix with diagonal
// D(1..N) and off-diagonal E(1..N-1), eliminating from both ends towards the
// middle: D is only read, E is scaled into the multipliers, F(1..N) receives
// the reciprocal pivots. No pivoting: the matrix must be definite.
void TRIFAC(Arr1<double> D, Arr1<double> E, Arr1<double> F, int N);
// Solves with the factors of TRIFAC; Z: right-hand side in, solution out.
void TRISOL(Arr1<double> E, Arr1<double> Z, Arr1<double> F, int N);
// One bidiagonal sweep over N entries: DIR = 1 runs Z(i) -= E(i-1)*Z(i-1)
// upwards from i = 2, DIR = -1 runs Z(i) -= E(i)*Z(i+1) downwards from N - 1.
void BIDIA(Arr1<double> E, Arr1<double> Z, int DIR, int N);
