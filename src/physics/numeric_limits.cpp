// Limits of the floating-point arithmetic, found by experiment at run time.
// Every sum and product that is compared is first stored to a 64-bit
// variable, so that no wider intermediate precision can leak into a test.
#include "physics/numeric_limits.h"

#include <cmath>

void LIMITT(double& a, const double& b, const double& c) {
    volatile double stored = b + c;
    a = stored;
}

void LIMITU(double& a, const double& b, const double& c) {
    volatile double stored = c * b;
    a = stored;
}

namespace {

// Smallest power of two e with 1 + e > 1, from above and from below 1.
double relative_precision() {
    const double one = 1.0;
    double e = 1.0;
    double s;
    do {
        e = e / 2.0;
        LIMITT(s, one, e);
    } while (s > one);
    const double e_above = e;

    e = 64.0 * e_above;
    do {
        e = e / 2.0;
        LIMITT(s, one, -e);
    } while (s < one);
    const double e_below = e;

    return 2.0 * std::fmax(e_above, e_below);
}

// Smallest power of two x whose product with EPSM does not vanish: with
// gradual underflow this is the smallest normal number.
double smallest_normal(double EPSM) {
    double x = 1.0;
    double x_min;
    double s;
    do {
        x_min = x;
        x = x / 2.0;
        LIMITU(s, x, EPSM);
    } while (s != 0.0);
    return x_min;
}

// Bisection for the argument below which the power series of the Bernoulli
// function x/(e^x - 1) agrees with its closed form to a few ulps: above it the
// truncated series loses, below it the cancellation in e^x - 1 does.
double bernoulli_series_limit(double EPSM) {
    const double c12 = 1.0 / 12.0;
    const double c720 = 1.0 / 720.0;
    const double c30240 = 1.0 / 30240.0;
    double a = 0.0;
    double b = 2.0;
    double c = 1.0;
    double d = 1.0;
    for (;;) {
        const double m = (a + b) / 2.0;
        const double w = b - a;
        if (w <= 4.0 * EPSM * (a + b)) return m;
        const double s = m * m;
        const double y = 1.0 + m * (m * (c12 + s * (-c720 + s * c30240)) - 0.5);
        const double z = m / (std::exp(m) - 1.0);
        const double c_old = c;
        const double d_old = d;
        LIMITT(c, y, -z);
        volatile double relative = 2.0 * (y - z) / (z + y);
        d = relative;
        if (d <= 4.0 * EPSM) {
            a = m;
        } else if (d <= d_old && c <= c_old) {
            b = m;
        } else {
            a = a * (1.0 + 2.0 * EPSM);
        }
    }
}

}  // namespace

void LIMITS(double& EPSM, double& XMIN, double& XBER) {
    EPSM = relative_precision();
    XMIN = smallest_normal(EPSM);
    XBER = bernoulli_series_limit(EPSM);
}
