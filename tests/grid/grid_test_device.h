// The 1 um n-channel device at 300 K in scaled units, shared by the grid tests.
#pragma once

#include <cmath>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sp.h"

namespace grid_test {

constexpr double L0 = 2.5426e-6;  // length scale at 300 K (cm)
inline const double R = (1 + std::sqrt(5.0)) / 2;
inline const double EPSM = std::ldexp(1.0, -52);
inline const double L = 1e-4 / L0;          // 1 um channel
inline const double TOX = 2e-6 / L0;        // 20 nm gate oxide
inline const double S = 10 * TOX;           // source and drain lengths from their default
inline const double HMIN = R * 1e-7 / L0;   // minimum spacing
inline const double BULK = 1e-4 / L0;       // depth of the bulk grid
inline const double FILM = 1e-5 / L0;       // silicon film of 100 nm
inline const double BOX = 1e-4 / L0;        // buried insulator of 1 um under the film

// Fresh records holding the scaled device: no offset, no film, no localised charge.
inline void set_device() {
    PAR = Params{};
    SCL = Scales{};
    LIM = NumericLimits{};
    GRD = Grid{};
    LIM.EPSM = EPSM;
    SCL.L0 = L0;
    SCL.RG = R;
    PAR.DE.L.v = L;
    PAR.DE.T.v = TOX;
    PAR.DE.S.v = S;
    PAR.DE.D.v = S;
    PAR.IN.SI.v = sp(1e-5f) / L0;
    PAR.IN.XI.v = -2;
}

// The device above on a silicon film of thickness FILM over a buried
// insulator of thickness BOX.
inline void set_film_device() {
    set_device();
    SCL.LSOI = true;
    PAR.DE.F.v = FILM;
    PAR.DE.B.v = BOX;
}

// Index of the line exactly at v among the n lines X, 0 if there is none.
template <class V>
int line_index(const V& X, int n, double v) {
    for (int i = 1; i <= n; ++i)
        if (X(i) == v) return i;
    return 0;
}

}  // namespace grid_test
