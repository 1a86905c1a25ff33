// The damped Newton step of Poisson's equation within the coupled iteration,
// with the convergence test of the whole iteration, the series-resistance
// correction of the contact voltages and the extrapolation of the potential
// from the last iterates. All arrays are 1-based views of work-area sections.
#pragma once

#include "core/arrays.h"

// One Poisson step of the coupled iteration. PSI (NXNY, in/out): the
// potential, stored in slot SPSI on return. W2 ... W9 (NXNY each): work arrays.
// Sets up the Newton system, corrects the source and drain voltages for their
// series resistances, measures the residual (SIM.RESMAX, SIM.RESRMS) and, when
// the residual did not fall after an extrapolation, undoes that extrapolation
// (SIM.ITER decreased by one) and returns. Otherwise, unless LFORCE is set, it
// returns with KIT = 0 and SIM.DPSMAX = 0 when the coupled iteration has
// converged; else it solves for the update (KIT: solver iterations), records
// its largest magnitude in SIM.DPSMAX, applies it through the limiter,
// extrapolates (ACCEL) in the final phase of the iteration and clears LFORCE.
void EQPOI(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4,
           Arr1<double> W5, Arr1<double> W6, Arr1<double> W7, Arr1<double> W8,
           Arr1<double> W9, short& KIT, bool& LFORCE);

// The damped Newton update of one node: unchanged up to magnitude 1, then
// |delta|^0.8, beyond 18.073 only 3.5 ln|delta|, with the sign kept.
double limited_update(double delta);
