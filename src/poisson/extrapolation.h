// Extrapolation of the Poisson Newton iterates.
#pragma once

#include "core/arrays.h"

// Extrapolation of the potential from the last three Newton iterates. PSI
// (in/out): the potential after the Newton update, replaced by the
// combination of the stored iterates whose combined update is shortest;
// DPSI (in): that update, zero outside the rows of the linear system; W: work
// (NXNY). Keeps the iterates and updates in slots SHIS1..3 and SUPD1..3,
// advances SIM.KHIST and SIM.NHIST, and leaves the un-extrapolated potential
// as history while slot SPSI becomes free for the caller's store.
void ACCEL(Arr1<double> PSI, Arr1<double> DPSI, Arr1<double> W);
