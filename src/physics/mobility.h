// Carrier mobilities, with carrier temperatures at the highest model level.
#pragma once

#include "core/arrays.h"

// Mobility of the channel carriers and, with NCAR = 2, of the other carriers at
// every point of the SIM.NYC solved rows, stored in SMLN / SMLP. PSI is the
// potential of the silicon points; W2 ... W10 are work arrays of NXNY elements.
// At the HOT level the carrier temperatures (STN / STP) and the densities of this
// update (SCNO / SCPO) are stored too, the update line goes to the reference
// file and SIM.TCONV receives the update measure. At the one-dimensional levels, W10 returns
// the grid-refinement indicator: NX - 1 lateral values, then NYC - 1 vertical
// values, zero unless the carrier-temperature model is requested (MODEL HOT).
// SIM.MOBMAX, VELMAX (and at the HOT level TAUMAX) receive the lattice mobility, the
// saturation velocity and the energy relaxation time of each treated carrier.
void MOBIL(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4, Arr1<double> W5,
           Arr1<double> W6, Arr1<double> W7, Arr1<double> W8, Arr1<double> W9, Arr1<double> W10,
           short NCAR);

// Mobility after velocity saturation of a carrier with low-field mobility MU0 in
// a driving force F >= 0 (scaled), saturation velocity VSAT and exponent BETA;
// reductions of less than about 3 % are not applied.
double saturated_mobility(double MU0, double F, double VSAT, double BETA);
