// The coupled iteration of one bias point and its iteration log.
#pragma once

// Decoupled iteration at one bias point and the model level SIM.LEVEL: per
// iteration the Bernoulli weights, the mobilities, one step of each continuity
// equation (other carriers first) and a damped Poisson step, with one line of
// the iteration log on the reference file. Ends at the first convergence below
// the avalanche level; at the avalanche level each convergence is followed by a new avalanche
// generation rate until the iteration converges again within two iterations;
// a HOT-level call first updates the carrier temperatures and returns at once
// when they no longer change. LCOMP: rebuild the slot file with only the
// solution, the dopants (and, without LCOEF, the Poisson coefficients) first.
// LCOEF: recompute the Poisson coefficients and the current weight functions.
// KPASS: 1 channel carriers only, 2 both carriers in the weights and mobilities.
// Stops with StopCode::CycleLimit after 500 iterations and
// StopCode::AvalancheRunaway when the avalanche current runs away (PHYSCK option). SIM.ITER counts on from its value at entry.
void SUB02I(bool LCOMP, bool LCOEF, short KPASS);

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
// Rebuilds the slot file with the potential, the carrier densities and the
// dopants and, without LCOEF, the Poisson coefficients; every other slot is dropped.
void compact_slot_file(bool LCOEF);
