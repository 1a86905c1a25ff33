// Physical models of the carriers: the mobility chain (lattice, impurity and
// surface scattering, velocity saturation, carrier temperatures), and the source
// terms of the continuity equations (recombination, impact ionisation).
//
// Silicon arrays hold one value per point, row by row from the interface row
// (GRD.JSURF): point (i, j) of column i and silicon row j is element
// i + (j - 1) * NX. Carrier index 1 is the channel carrier, 2 the other one.
#pragma once

#include "run/arrays.h"

// Mobility of the channel carriers and, with NCAR = 2, of the other carriers at
// every point of the SIM.NYC solved rows, stored in SMLN / SMLP. PSI is the
// potential of the silicon points; W2 ... W10 are work arrays of NXNY elements.
// At level 5 the carrier temperatures (STN / STP) and the densities of this
// update (SCNO / SCPO) are stored too, the update line goes to the reference
// file and SIM.TCONV receives the update measure. At levels 1 and 2, W10 returns
// the grid-refinement indicator: NX - 1 lateral values, then NYC - 1 vertical
// values, zero unless the carrier-temperature model is requested (OP MO = 5).
// SIM.MOBMAX, VELMAX (and at level 5 TAUMAX) receive the lattice mobility, the
// saturation velocity and the energy relaxation time of each treated carrier.
void MOBIL(Arr1<double> PSI, Arr1<double> W2, Arr1<double> W3, Arr1<double> W4, Arr1<double> W5,
           Arr1<double> W6, Arr1<double> W7, Arr1<double> W8, Arr1<double> W9, Arr1<double> W10,
           short NCAR);

// Mobility after velocity saturation of a carrier with low-field mobility MU0 in
// a driving force F >= 0 (scaled), saturation velocity VSAT and exponent BETA;
// reductions of less than about 3 % are not applied.
double saturated_mobility(double MU0, double F, double VSAT, double BETA);

// Net recombination rate R (Shockley-Read-Hall and Auger in the silicon rows
// 2 ... NYSI - 1, surface recombination on the interface row between the contacts
// and, with a silicon film, on its bottom row) and its derivative with respect
// to the density C of carrier K. D holds the other carrier's density on entry
// and the derivative on return. All NPSI elements of R and D are set; the
// contact points of the interface row and, without a film, the substrate row
// (whose densities are fixed) get zero.
void RECOMB(Arr1<double> R, Arr1<double> D, Arr1<double> C, short K);

// Impact-ionisation generation rate G of both carriers at every silicon point
// from the stored current densities and the field along them, also stored in
// SGEN. PSI is the potential of the silicon points; WEX, WEY, WJX, WJY are work
// arrays of NXNY elements.
void GENRAT(Arr1<double> PSI, Arr1<double> WEX, Arr1<double> WEY, Arr1<double> WJX,
            Arr1<double> WJY, Arr1<double> G);
