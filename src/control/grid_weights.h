// Grid weight functions: one value per x interval (WFX) and per y interval
// (WFY, indexed by grid row); the grid adaption (CHECK) refines every interval
// whose weight exceeds 1.
//
// Silicon arrays cover the NPSI silicon nodes, (i, jj) being element
// i + (jj - 1) * NX with silicon row jj = 1 the interface row JSURF.
#pragma once

#include "core/arrays.h"

// Weights from the net doping CNET alone: the largest step of a logarithmic
// doping measure across each interval of the silicon, zero on intervals not
// longer than 2E-6 cm * R_g. W is a work array of NPSI values.
void BWFDOP(Arr1<double> CNET, Arr1<double> WFX, Arr1<double> WFY, Arr1<double> W);

// Weights at the one-dimensional level from the potential PSI (all NXNY nodes).
// Before any solution (solved false) only the steps of the surface potential
// count. After a coupled iteration (solved true) WFX and WFY hold on entry the
// carrier-temperature indicator of the mobility model, and the weights rise
// with the potential steps (all grid, and stronger in the channel window), the
// share of the drain current that the links of the channel carriers carry
// (slots SJTN, SJLN) and, at the avalanche levels, the estimated
// impact-ionisation rate. A (NPC values) and W (NXNY) are overwritten.
void BWF1D(Arr1<double> PSI, Arr1<double> A, Arr1<double> WFX, Arr1<double> WFY, Arr1<double> W,
           bool solved);
