// Solution control of one bias point: the decoupled iteration of the
// semiconductor equations and the drivers of the model levels that run it.
//
// Every driver works on the work-area sections of the current partition and on
// the slot file; it returns at once when the stop code SIM.IERR is set.
#pragma once

#include <string_view>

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

// Progress line of a phase on the reference file: elapsed seconds and TEXT.
void write_progress_line(std::string_view TEXT);
// The one-line summary of the current grid on the reference file.
void write_grid_summary();
// Donor and acceptor concentrations of the current grid into sections 2 and 3,
// with the doping work vectors in section 1 and the work arrays from section 4 on.
void compute_grid_doping();
