// Interpolation and differentiation of grid arrays: transfer of a function
// from one tensor-product grid to another by piecewise-cubic patches, Akima
// derivatives of tabulated data, difference quotients along the grid lines and
// the transfer of interval values onto the grid lines.
//
// A grid array F(i, j) is an Arr2 view whose leading dimension is the count the
// routine is given (NXO, LDN, NX, N1).
#pragma once

#include "core/arrays.h"

// Interpolates FO, given on the old grid lines XO x YO, onto the new grid XN x YN
// into FN(1 ... NXN, 1 ... NYN): MODE 0 the values themselves, MODE 1 their
// logarithm, MODE 2 the logarithm of FO + SHIFT. FO is overwritten (by its
// logarithm in modes 1 and 2); DX, DY (NXO x NYO) receive the Akima derivatives.
void BICUB(Arr1<double> XO, Arr1<double> YO, Arr2<double> FO, Arr2<double> DX, Arr2<double> DY,
           Arr1<double> XN, Arr1<double> YN, Arr2<double> FN, short NXO, short NYO, short LDN,
           short NXN, short NYN, double SHIFT, short MODE);

// Akima derivatives D of the N tabulated values F at the increasing abscissae X,
// with a limiter that keeps each derivative within three times the adjacent
// slopes. F and D have the stride INC: value k is element 1 + (k - 1) * INC.
void AKID(Arr1<double> X, Arr1<double> F, Arr1<double> D, short INC, short N);

// Evaluates on the new grid XN x YN the piecewise-cubic surface through the
// values FO and the first derivatives DX, DY at the old nodes; points outside
// the old grid take the value on its boundary.
void BICUBI(Arr1<double> XO, Arr1<double> YO, Arr2<double> FO, Arr2<double> DX, Arr2<double> DY,
            Arr1<double> XN, Arr1<double> YN, Arr2<double> FN, short NXO, short NYO, short LDN,
            short NXN, short NYN);
