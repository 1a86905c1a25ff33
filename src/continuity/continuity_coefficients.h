// Geometric arrays of the continuity domain and the fixed densities of its contact nodes.
#pragma once

#include "core/arrays.h"

// Geometric array of the continuity domain in A(1 ... NPC): KIND = 1 the
// lateral link factors GX, 2 the transversal link factors GY, 3 the box areas,
// all from the Poisson coefficients with the boxes cut to the silicon and to
// the solved rows. A needs NPC + NPOX values. Any other KIND is an internal
// error (fatal stop).
void COECON(Arr1<double> A, short KIND);

// Fixes the densities of the source and drain contact nodes of the interface
// row and, without a film when all silicon rows are solved, of the substrate
// row; cuts every coupling into them. NROWC receives the number of domain rows
// of the linear system.
void BNDCON(Arr1<double> N, Arr1<double> W, Arr1<double> D, Arr1<double> E, Arr1<double> S,
            Arr1<double> R, short& NROWC);
