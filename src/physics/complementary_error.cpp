// The complementary error function of the lateral and diffused depth profiles.
#include "physics/complementary_error.h"

#include <cmath>

#include "core/scales.h"

namespace {

constexpr double SQRTPI = 1.7724538509055160273;

// erf(a) for 0 <= a < 2 by its power series; the terms are summed down to the
// relative precision, so that 1 - erf(a) keeps its accuracy near a = 2.
double erf_series(double a) {
    const double a2 = a * a;
    double term = a;
    double sum = a;
    for (int n = 1; term > LIM.EPSM * sum; ++n) {
        term *= a2 / (n + 0.5);
        sum += term;
    }
    return 2.0 / SQRTPI * std::exp(-a2) * sum;
}

// erfc(a) for 2 <= a < x_erf by the continued fraction
// erfc(a) = exp(-a^2)/sqrt(pi) / (a + (1/2)/(a + 1/(a + (3/2)/(a + ...)))),
// evaluated forward with numerators and denominators rescaled against overflow.
// For a >= 2 it settles within a few dozen terms; the term limit only ends the
// loop for an argument that is no number.
double erfc_fraction(double a) {
    constexpr int MAXTERM = 1000;
    double p_prev = 1.0, p = 0.0;  // numerators of the approximants k - 2 and k - 1
    double q_prev = 0.0, q = 1.0;  // their denominators
    double f_old = 0.0;
    for (int k = 1; k <= MAXTERM; ++k) {
        const double ak = (k == 1) ? 1.0 : 0.5 * (k - 1);
        const double p_new = a * p + ak * p_prev;
        const double q_new = a * q + ak * q_prev;
        p_prev = p;
        q_prev = q;
        p = p_new;
        q = q_new;
        if (q > 1e10) {
            p_prev *= 1e-10;
            q_prev *= 1e-10;
            p *= 1e-10;
            q *= 1e-10;
        }
        const double f = p / q;
        if (k > 1 && std::fabs(f - f_old) <= 1e-8 * f) return std::exp(-a * a) / SQRTPI * f;
        f_old = f;
    }
    return std::exp(-a * a) / SQRTPI * f_old;
}

}  // namespace

double OERFC(double X) {
    const double a = std::fabs(X);
    if (a < 2.0) {
        const double e = erf_series(a);
        return X >= 0.0 ? 1.0 - e : 1.0 + e;
    }
    if (a >= LIM.XERF) return X >= 0.0 ? 0.0 : 2.0;
    const double f = erfc_fraction(a);
    return X >= 0.0 ? f : 2.0 - f;
}
