// Discretisation and Newton step of one carrier's continuity equation.
#pragma once

#include "core/arrays.h"

// The continuity domain is the first SIM.NYC silicon rows, SIM.NPC = NX * NYC
// nodes numbered k = i + (r - 1) * NX from the interface row (r = 1). The
// Newton system of carrier KC reads, at node k,
//   D(k) d(k) + E(k) d(k+1) + W(k) d(k-1) + S(k) d(k+NX) + N(k) d(k-NX) = R(k),
// with the Scharfetter-Gummel coefficients of the box method in E, W, S, N.

// One Newton step of the continuity equation of carrier KC (1 channel carriers,
// slot SCN; 2 other carriers, slot SCP) with the potential and the other
// carrier held fixed; below the avalanche level the other carriers are set to their
// equilibrium density instead. PSI is the potential from the first silicon
// node on; W2 ... W9 are work arrays of NXNY values. On return W9 holds the
// new density (also stored in its slot) and, after a Newton step, W5 and W6
// the lateral and transversal current densities. Sets SIM.CNRMIN (KC = 1) or
// SIM.CNRMAJ (KC = 2) and, through JCC, the carrier's terminal currents.
void EQCON(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4, Arr1<double> W5,
           Arr1<double> W6, Arr1<double> W7, Arr1<double> W8, Arr1<double> W9, short KC);

// Applies the update DC to the NN densities C: contact nodes of the interface
// row keep their values, with LDAMP a step that would end at or below zero is
// damped, and every density is clamped to [CMIN, CMAX]. DC receives the old
// densities; the difference measure of new and old goes to SIM.CNRMIN for
// KC = 1 and to SIM.CNRMAJ otherwise.
void UPDCC(Arr1<double> C, Arr1<double> DC, int NN, bool LDAMP, short KC);
