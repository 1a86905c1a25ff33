// Current densities of the links and the terminal-current components of a carrier.
#pragma once

#include "core/arrays.h"

// Scharfetter-Gummel current densities of carrier KC (1 channel carriers,
// 2 other carriers) with density C on every lateral (JL) and transversal (JT)
// link of the continuity domain, stored in the carrier's current slots, and the
// carrier's drain-current component CURD(KC) and, without a film at the avalanche
// and HOT levels, its bulk-current component CURB(KC). A1, A2, A3 are work arrays; every
// array holds at least NPC values.
void JCC(Arr1<double> A1, Arr1<double> A2, Arr1<double> A3, Arr1<double> C, Arr1<double> JL,
         Arr1<double> JT, short KC);
