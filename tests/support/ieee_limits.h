// The numeric limits of 64-bit IEEE arithmetic, as a run finds them.
#pragma once

#include <cmath>

#include "core/scales.h"
#include "physics/numeric_limits.h"

namespace support {

// Sets LIM to the limits of IEEE double: precision 2^-52, smallest normal
// number 2^-1022, the exp and erfc argument limits derived from it, and the
// series limit of the Bernoulli function from the run's own bisection.
inline void set_ieee_limits() {
    LIM.EPSM = std::ldexp(1.0, -52);
    LIM.XMIN = std::ldexp(1.0, -1022);
    LIM.XEXP = -std::log(LIM.XMIN);  // 708.40
    LIM.XERF = std::sqrt(LIM.XEXP);  // 26.616
    double epsm = 0.0, xmin = 0.0;
    LIMITS(epsm, xmin, LIM.XBER);
}

}  // namespace support
