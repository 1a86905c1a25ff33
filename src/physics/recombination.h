// Net recombination and impact-ionisation generation.
#pragma once

#include "core/arrays.h"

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
