// Continuation of a bias point that stopped (option --ramp): at the avalanche
// level from its own two-dimensional solution with the generation rate switched
// on in steps; at the one- and two-dimensional levels from the two-dimensional
// solution of the last converged bias point with the voltages moved in steps.
#pragma once

#include "control/converged_point.h"

// Keeps the solution of the two-dimensional level (potential, densities,
// terminal currents, series-resistance corrections) in records of its own in
// the slot file, as the start of a continuation of the avalanche level.
void save_avalanche_start();

// Continuation of an avalanche level that stopped with the cycle limit or the
// avalanche current check: from the saved two-dimensional solution the
// generation rate is scaled by s and s is raised from 0 to 1. A step converges
// under the convergence test of the coupled iteration and fails at the cycle
// limit or when the drain current more than doubles within it; a failed step is
// halved, down to a floor below which the point stays stopped with the code of
// its last failure and the last converged state of the continuation. One line
// per step goes to the reference file. Clears SIM.IERR when s = 1 converges.
void continue_avalanche_level();

// Keeps the two-dimensional solution of the present bias point in memory, with
// its grid, voltages and scalars, as the start of a later voltage continuation.
void save_converged_point();

// The last converged point of the run, which the one reset forgets.
ConvergedPoint& last_converged_point();

// Continuation of a bias point whose one- or two-dimensional level stopped at
// the cycle limit: the grid and the solution of the last converged point are
// restored, and the drain, gate and bulk voltages are moved from its values to
// the present ones by a fraction t raised from 0 to 1 (first the whole way),
// halving a failed step down to the same floor. Each step is a two-dimensional
// iteration; when t = 1 converges SIM.IERR is cleared and the point goes on to
// the avalanche level. Without a converged point before, the point stays stopped.
void continue_from_last_point();

// The reference-file line of one continuation step: what was stepped (WHAT),
// its new value, the iterations taken and whether the step converged, with the
// drain current in amperes.
void write_ramp_line(const char* WHAT, double value, short iterations, bool converged,
                     double drain);
