// Continuation of a bias point whose avalanche iteration stopped (option
// --ramp): the point is solved again from its two-dimensional solution with
// the avalanche generation switched on in steps.
#pragma once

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
void SUB02R();

// The reference-file line of one continuation step: what was stepped (WHAT),
// its new value, the iterations taken and whether the step converged, with the
// drain current in amperes.
void write_ramp_line(const char* WHAT, double value, short iterations, bool converged,
                     double drain);
