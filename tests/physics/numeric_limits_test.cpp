// Numeric limits found at run time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/numeric_limits.h"

namespace {

struct Limits {
    double EPSM, XMIN, XBER;
};

Limits limits() {
    Limits l{};
    LIMITS(l.EPSM, l.XMIN, l.XBER);
    return l;
}

// The truncated power series of x / (e^x - 1) used below XBER.
double bernoulli_series(double x) {
    const double s = x * x;
    return 1.0 + x * (x * (1.0 / 12.0 + s * (-1.0 / 720.0 + s / 30240.0)) - 0.5);
}

}  // namespace

TEST(Limits, MatchTheArithmetic) {
    const Limits l = limits();
    EXPECT_EQ(l.EPSM, std::numeric_limits<double>::epsilon());
    EXPECT_EQ(l.XMIN, std::numeric_limits<double>::min());
}

TEST(Limits, StoredSumsAndProducts) {
    const double half_ulp = std::ldexp(1.0, -53);
    double a = 0.0;
    LIMITT(a, 1.0, half_ulp);
    EXPECT_EQ(a, 1.0) << "1 + 2^-53 rounds to 1";
    LIMITT(a, 1.0, 2.0 * half_ulp);
    EXPECT_GT(a, 1.0);
    LIMITU(a, std::numeric_limits<double>::min(), std::ldexp(1.0, -53));
    EXPECT_EQ(a, 0.0) << "half the smallest subnormal rounds to zero";
    LIMITU(a, 3.0, 5.0);
    EXPECT_EQ(a, 15.0);
}

// XBER lies where the series and the closed form meet (about 0.08); below it
// the series is accurate to a few ulps against the cancellation-free closed
// form x / expm1(x). Its truncation error x^8 / 1209600 is 6.4 EPSM at 0.08,
// so 8 EPSM bounds series error and rounding together.
TEST(Limits, BernoulliSeriesLimit) {
    const Limits l = limits();
    EXPECT_GT(l.XBER, 0.075);
    EXPECT_LT(l.XBER, 0.085);
    for (double f : {1e-6, 0.01, 0.25, 0.5, 0.9, 1.0}) {
        const double x = f * l.XBER;
        const double exact = x / std::expm1(x);
        EXPECT_NEAR(bernoulli_series(x) / exact, 1.0, 8.0 * l.EPSM) << "x = " << x;
    }
    // Twice as far out the series has clearly lost (truncation grows as x^8).
    const double x = 2.0 * l.XBER;
    EXPECT_GT(std::fabs(bernoulli_series(x) / (x / std::expm1(x)) - 1.0), 100.0 * l.EPSM);
}
