// The damped Newton step of Poisson's equation within the coupled iteration,
// with the convergence test of the whole iteration, the series-resistance
// correction of the contact voltages and the extrapolation of the potential
// from the last iterates. All arrays are 1-based views of work-area sections.
#pragma once

#include "core/arrays.h"

// One Poisson step of the coupled iteration. PSI (NXNY, in/out): the
// potential, stored in slot SPSI on return. W2 ... W9 (NXNY each): work arrays.
// Sets up the Newton system, corrects the source, drain and (at the avalanche
// levels) bulk voltages for their series resistances, measures the residual (SIM.RESMAX, SIM.RESRMS) and, when
// the residual did not fall after an extrapolation, undoes that extrapolation
// (SIM.ITER decreased by one) and returns. Otherwise, unless LFORCE is set, it
// returns with KIT = 0 and SIM.DPSMAX = 0 when the coupled iteration has
// converged; else it solves for the update (KIT: solver iterations), records
// its largest magnitude in SIM.DPSMAX, applies it through the limiter,
// extrapolates (ACCEL) in the final phase of the iteration and clears LFORCE.
void EQPOI(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4,
           Arr1<double> W5, Arr1<double> W6, Arr1<double> W7, Arr1<double> W8,
           Arr1<double> W9, short& KIT, bool& LFORCE);

// Change of the series-resistance corrections (source, drain and bulk) in the
// last step, in volts weighted by 0.1, as it enters the convergence test.
double resistance_change();

// Mismatch of the bulk-resistance correction as it enters the convergence
// test: ten times the next damped step of the internal bulk correction DVB
// towards the drop -I_B R_B of the last current evaluation (that drop limited
// to SIM.DVBTOP), in volts, the damping taken for a slope of at most 4: at a
// tolerance of 0.01 the drop agrees to 1 mV times 1 + slope, at most 5 mV (a
// steep slope, where the source junction takes over the bulk current, leaves
// the bulk current known only to the iteration tolerance of the larger
// currents); a drop beyond SIM.DVBTOP puts DVB at that limit to 1 mV.
// 0 where the bulk resistance does not act.
double bulk_drop_mismatch();

// The measure the convergence test of the coupled iteration compares with the
// EN error bound: the largest of the Poisson residual, the change of the
// series-resistance corrections, the bulk-drop mismatch and the carrier updates.
double convergence_measure();

// The damped Newton update of one node: unchanged up to magnitude 1, then
// |delta|^0.8, beyond 18.073 only 3.5 ln|delta|, with the sign kept.
double limited_update(double delta);
