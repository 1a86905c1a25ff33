// Grid adaption to the grid weight functions.
#pragma once

#include "core/arrays.h"

// Adapts the grid to the weights WFX (one per x interval) and WFY (one per y
// interval), each with room for MAXLINES - 1 values and overwritten: splits
// intervals whose weight exceeds 1, extends the grid to the depletion extent
// beyond source and drain and below the junctions, trims lines beyond it, and
// logs the intervals and the extent to the reference file. DONE is true when
// neither direction's lines changed; otherwise the caller rebuilds the
// structural lines (FIMILE).
void CHECK(Arr1<double> WFX, Arr1<double> WFY, bool& DONE);
// Adapts the N lines X (spacings H, interval weights W, all updated) of one
// direction: splits the coarsest intervals with weight above 1 in the ratio R
// and grades their neighbours (at most 10 lines started, spacings up to ha
// never split), then extends the lines to lo and hi and trims lines beyond
// them, both within ha; at most Nmax lines.
void CHECKZ(Arr1<double> X, Arr1<double> H, double lo, double hi, double ha, Arr1<double> W,
            short& N, short Nmax, double R);
