// Direct solvers of the five-point Newton systems of the continuity equations.
#pragma once

#include "core/arrays.h"

// Solves the five-point system D d(k) + E d(k+1) + W d(k-1) + S d(k+NX) + N d(k-NX) = R
// of a block of NX columns and NROW rows directly. Every array (NX*NROW values)
// is overwritten; on return R holds the solution. WK needs 2*min(NX, NROW) values.
void SOLVNS(Arr1<double> N, Arr1<double> W, Arr1<double> D, Arr1<double> E, Arr1<double> S,
            Arr1<double> R, Arr1<double> WK, short NX, short NROW);

// Solves a unit-diagonal five-point system of L columns and NR rows by red-black
// reduction and band elimination of the black nodes; R holds the right-hand side
// on entry and the solution on return. T (L*L values) holds the window of the band
// factor, whose completed row pairs are kept in a buffer of the process; WK (2*L values) is the
// row buffer.
void GAUSS(Arr1<double> N, Arr1<double> W, Arr1<double> E, Arr1<double> S, Arr1<double> R,
           Arr1<double> T, Arr1<double> WK, short L, short NR);

// Transposes a grid array: B, an N2 x N1 array, receives the N1 x N2 array A.
void SWAP(Arr1<double> A, Arr1<double> B, short N1, short N2);
