// Numeric limits, band parameters and the scaled unit system shared by all
// computations, and the routines that establish them.
#pragma once

#include "core/sp.h"

// Fixes the scale factors, converts every physical parameter in place to
// scaled units, mirrors a p-channel device into the n-channel frame and logs
// the limits and scales to the reference file. Runs once per run.
void NORMAL();
