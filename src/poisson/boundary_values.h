// Net doping, contact boundary values and the initial carrier densities.
#pragma once

#include "core/arrays.h"

// Net doping C = A - B for an n-channel device and B - A for a p-channel one
// (positive in source and drain); any |C| below n_i is lifted to +n_i.
// C may be the same array as A.
void CCNET(Arr1<double> C, Arr1<double> A, Arr1<double> B);

// Contact potentials of source, drain, gate and substrate from the terminal
// voltages and the series- and bulk-resistance corrections; PSI is stored in
// slot SPSI. With LFLAG the contact carrier densities are first set from CNET
// and CN, CP stored in SCN, SCP; without it CNET is not read.
void BNDVAL(Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP, Arr1<double> CNET, bool LFLAG);

// Carrier densities at the silicon nodes that are not contacts. PSIS is PSI from
// the interface row on (element NPOX + 1). MODE odd: CN from charge neutrality,
// stored in SCN; MODE >= 2: CP in equilibrium with the potential, stored in SCP.
void INITC(Arr1<double> PSIS, Arr1<double> CN, Arr1<double> CP, Arr1<double> CNET, short MODE);

// Boundary values of the present voltages (for the next threshold step, or a
// raised contact voltage) on the solution of the slot file: its potential,
// carrier densities and net doping are loaded into the sections of
// state_sections().
void set_boundary_values();
