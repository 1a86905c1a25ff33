// Junctions of the net doping and the rows of the carrier equations.
#pragma once

#include "core/arrays.h"

// Metallurgical junctions of the net doping C (positive in source and drain,
// negative in the substrate) and the rows of the carrier equations; sets
// StopCode::DopingInconsistent when a junction is missing.
void FIXJ(Arr1<double> C);
