// Quasi-static capacitance matrix of the four contacts G, S, D, B at one bias
// point, from the contact charges of the solution and of solutions with one
// contact voltage raised by a small step.
#pragma once

#include "core/arrays.h"

// Charges Q(1..4) of the contacts G, S, D, B of the solution in the slot file,
// in units of I0/2 coulomb (the factor 2 of the box sums). A node of fixed
// potential gives the charge of its box, the flux leaving it (for the gate:
// Gauss's law through the insulator), to its contacts. A silicon box holds the
// flux leaving it, its space and interface charge; in the source or drain
// doping all of it goes to source and drain, in the substrate doping only its
// channel carriers, the rest to the substrate. Source and drain share as their
// current weight functions do at the interface: the source -g_x, the drain
// 1 + g_x (WGT.GX). With a film all goes to source and drain.
// Loads the solved state into its sections, with the Poisson coefficients after it.
void QCONT(Vec1<double, 4>& Q);

// Capacitance matrix SIM.CAPMAT of the bias point when the report is on: for
// each contact selected by BIAS JC (all four for A) one further solution with
// that contact voltage raised by the step of capacitance_step(), started from
// the bias point's solution and converged at its model level; then the
// solution, the slot file and the run state of the bias point are restored.
// C_ij = -dQ_i/dV_j for i != j and C_jj = dQ_j/dV_j, in units of I0 (farads
// once multiplied by I0); SIM.CAPCOL marks the columns computed. A column whose
// solution does not converge stays zero, and all do when the point failed.
void SUB02G();
