// The parameters of a minimal accepted deck, in the physical units the deck
// reader leaves them in.
#pragma once

#include "core/params.h"
#include "input/defaults.h"

namespace support {

// The defaults, then a 1 um n-channel device with a 20 nm oxide, 10 um wide,
// on a 1E16 substrate with 1E20 source and drain (lengths in cm, densities in
// cm^-3).
inline void set_deck_device() {
    PDATA();
    PAR.DE.C.v = 1;
    PAR.DE.L.v = 1e-4;
    PAR.DE.T.v = 2e-6;
    PAR.DE.W.v = 1e-3;
    PAR.PR.NB.v = 1e16;
    PAR.PR.NS.v = 1e20;
}

}  // namespace support
