// Quasi-static capacitance matrix and low-frequency conductances of the four
// contacts G, S, D, B at one bias point, from the linearised device.
#pragma once

// Capacitance matrix SIM.CAPMAT and conductance matrix SIM.CONDMAT of the bias
// point when the report is on, from the small-signal response at w -> 0:
// C_ij = -dQ_i/dV_j for i != j and C_jj = dQ_j/dV_j (units of I0: farads once
// multiplied by I0), G_ij = Re Y_ij (siemens). SIM.CAPCOL marks the columns
// BIAS JC asks for (not the substrate's of a film device). A stopped point,
// or a failed linear solve (reported on the listing and standard error),
// leaves no column.
void contact_capacitances();
