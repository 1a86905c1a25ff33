// The Bernoulli function of the exponentially fitted fluxes.
#pragma once

#include "core/arrays.h"

// Bernoulli function B(x) = x/(e^x - 1) of N arguments, accurate over the whole
// range: U holds the arguments on entry and B(U(i)) on return, V receives B(-U(i)).
void BERFUN(Arr1<double> U, Arr1<double> V, int N);
