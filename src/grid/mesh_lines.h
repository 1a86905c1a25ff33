// Lookup of the structural lines on the current grid.
#pragma once

#include "core/arrays.h"

// Finds the structural lines (contacts, gate edges, surface, film bottom) on
// the current grid and derives the point counts and the box sums X2, Y2.
void FIMILE();
// True when the net doping CNET of the silicon nodes (positive in source and
// drain) has no substrate-type node on the interface row from the source
// contact edge to the drain contact edge: source and drain touch along the surface.
bool source_drain_touch(Arr1<double> CNET);
// Index k (1-based) of the first of the n lines X that equals v to the
// relative precision; a missing line ends the run with an internal error.
void FIMILH(double v, Arr1<double> X, short n, short& k);
