// Bernoulli weights of the links of the continuity domain, kept in their slots.
#pragma once

#include "core/arrays.h"

// Bernoulli weights B(x) and B(-x) of every lateral and transversal link of the
// continuity domain, stored in the eight weight slots; with carrier temperatures
// the arguments and weights carry the temperature correction. PSI is the
// potential from the first silicon node on; DPSI, BP, BM, TL, TN, TP are work
// arrays of NPC values (TN, TP receive the carrier temperatures when present).
// NCAR = 2 treats both carriers, any other value the channel carriers only.
// Without the second carrier's temperature its slots share the records of the
// first carrier's, B(x) and B(-x) exchanged.
void BERCO(Arr1<double> PSI, Arr1<double> DPSI, Arr1<double> BP, Arr1<double> BM,
           Arr1<double> TL, Arr1<double> TN, Arr1<double> TP, short NCAR);
