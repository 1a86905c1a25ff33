// The scales of silicon at 300 K as the scaling derives them, and fresh records
// holding them.
#pragma once

#include "core/scales.h"
#include "support/globals_guard.h"
#include "support/ieee_limits.h"

namespace support {

constexpr double UT_300K = 0.025852;   // thermal voltage (V)
constexpr double L0_300K = 2.5426e-6;  // length scale, the intrinsic Debye length (cm)
constexpr double C0_300K = 2.5857e16;  // concentration scale (cm^-3)
constexpr double NI_300K = 1.393e10;   // intrinsic density (cm^-3)

// Records cleared, the limits of IEEE double, and the three scales at 300 K.
inline void fresh_records_300k() {
    clear_records();
    set_ieee_limits();
    SCL.UT = UT_300K;
    SCL.L0 = L0_300K;
    SCL.C0 = C0_300K;
}

}  // namespace support
