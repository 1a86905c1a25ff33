// Solution control of one bias point: the decoupled iteration of the
// semiconductor equations and the drivers of the model levels that run it.
//
// Every driver works on the work-area sections of the current partition and on
// the slot file; it returns at once when the stop code SIM.IERR is set.
#pragma once

#include <string_view>

// Decoupled iteration at one bias point and the model level SIM.LEVEL: per
// iteration the Bernoulli weights, the mobilities, one step of each continuity
// equation (other carriers first) and a damped Poisson step, with one line of
// the iteration log on the reference file. Ends at the first convergence at
// levels 1 to 3; at level 4 each convergence is followed by a new avalanche
// generation rate until the iteration converges again within two iterations;
// a level-5 call first updates the carrier temperatures and returns at once
// when they no longer change. LCOMP: rebuild the slot file with only the
// solution, the dopants (and, without LCOEF, the Poisson coefficients) first.
// LCOEF: recompute the Poisson coefficients and the current weight functions.
// KPASS: 1 channel carriers only, 2 both carriers in the weights and mobilities.
// Sets SIM.IERR = 2 after 500 iterations and 4 when the avalanche current runs
// away (PHYSCK option). SIM.ITER counts on from its value at entry.
void SUB02I(bool LCOMP, bool LCOEF, short KPASS);

// One-dimensional level (and the threshold-voltage search for MODEL T): the
// initial solution, grid adaption to it with re-interpolation of the solution,
// the coupled iteration on the rows of the one-dimensional problem.
void SUB02B();
// Two-dimensional level: the coupled iteration on all silicon rows, starting
// with a compaction of the slot file.
void SUB02C();
// Avalanche level and, for MODEL HOT, the carrier-temperature passes.
void SUB02D();

// ---- Pieces of the drivers, shared with the phase driver and the tests ----

// Seconds elapsed since the start of the run.
double run_elapsed_seconds();
// Progress line of a phase on the reference file: elapsed seconds and TEXT.
void write_progress_line(std::string_view TEXT);
// The one-line summary of the current grid on the reference file.
void write_grid_summary();
// Donor and acceptor concentrations of the current grid into sections 2 and 3,
// with the doping work vectors in section 1 and the work arrays from section 4 on.
void compute_grid_doping();

// Header of the iteration log (with a bulk-current column at the avalanche
// levels of a bulk device).
void write_iteration_header();
// One line of the iteration log after a Poisson step whose linear solver took
// KIT iterations; the iteration number is negative after an extrapolation.
void write_iteration_line(short KIT);
// Convergence of the coupled iteration: the last Poisson step did not solve,
// and the residual, the continuity updates and the change of the
// series-resistance corrections are within the tolerance.
bool iteration_converged();
// Boundary values of the present voltages (for the next threshold step, or a
// raised contact voltage) on the solution of the slot file: its potential,
// carrier densities and net doping are loaded into sections 1 to 4.
void set_boundary_values();
// Rebuilds the slot file with the potential, the carrier densities and the
// dopants and, without LCOEF, the Poisson coefficients; every other slot is dropped.
void compact_slot_file(bool LCOEF);
