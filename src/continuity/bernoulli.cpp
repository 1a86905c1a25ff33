// Bernoulli function B(x) = x/(e^x - 1), the weight of the exponentially fitted
// (Scharfetter-Gummel) carrier fluxes between neighbouring nodes.
#include "continuity/bernoulli.h"

#include <cmath>

#include "core/scales.h"

void BERFUN(Arr1<double> U, Arr1<double> V, int N) {
    constexpr double C12 = 1.0 / 12.0, C720 = 1.0 / 720.0, C30240 = 1.0 / 30240.0;
    for (int i = 1; i <= N; ++i) {
        const double x = U(i);
        const double t = std::abs(x);
        double b;                // B(|x|)
        if (t >= LIM.XEXP) {     // e^-t underflows: B(t) is zero to working precision
            b = 0.0;
        } else if (t >= LIM.XBER) {
            const double e = std::exp(-t);
            b = t * e / (1.0 - e);
        } else {                 // power series, free of the cancellation in e^t - 1
            const double t2 = t * t;
            b = 1.0 + t * (-0.5 + t * (C12 + t2 * (-C720 + t2 * C30240)));
        }
        // B(-t) = B(t) + t gives the other weight without a second exponential.
        if (x >= 0.0) {
            U(i) = b;
            V(i) = b + x;
        } else {
            U(i) = b - x;
            V(i) = b;
        }
    }
}
