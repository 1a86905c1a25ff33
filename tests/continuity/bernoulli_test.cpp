// The Bernoulli function against an extended-precision evaluation of
// x/(e^x - 1), its identity B(-x) = B(x) + x and its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "continuity/bernoulli.h"
#include "core/scales.h"
#include "support/globals_guard.h"
#include "support/ieee_limits.h"

namespace {

// The limits of 64-bit IEEE arithmetic, as the run finds them.
class Bernoulli : public support::GuardedTest {
protected:
    void SetUp() override { support::set_ieee_limits(); }

    // B(x) and B(-x) of one argument.
    static void weights(double x, double& bx, double& bmx) {
        double u = x, v = 0.0;
        BERFUN(Arr1<double>(&u, 1), Arr1<double>(&v, 1), 1);
        bx = u;
        bmx = v;
    }
};

// x/(e^x - 1) in extended precision; expm1 has no cancellation near zero.
long double reference(long double x) { return x == 0.0L ? 1.0L : x / std::expm1(x); }

// Arguments across the whole range: tiny, around the series limit, moderate,
// large, and just below the overflow limit of the exponential.
std::vector<double> arguments(double xber, double xexp) {
    std::vector<double> xs{1e-300, 1e-20, 1e-8, 1e-3, 0.01, 0.05,
                           std::nextafter(xber, 0.0), xber, std::nextafter(xber, 1.0),
                           0.1, 0.5, 1.0, std::log(2.0), 5.0, 20.0, 36.7, 100.0, 700.0,
                           std::nextafter(xexp, 0.0)};
    std::mt19937 rng(8101);
    std::uniform_real_distribution<double> exponent(-12.0, std::log10(xexp));
    for (int k = 0; k < 2000; ++k) xs.push_back(std::pow(10.0, exponent(rng)));
    return xs;
}

}  // namespace

TEST_F(Bernoulli, MatchesExtendedPrecisionAcrossTheRange) {
    ASSERT_GE(LDBL_MANT_DIG, 64) << "the reference needs a wider long double";
    ASSERT_GT(LIM.XBER, 0.07);
    ASSERT_LT(LIM.XBER, 0.09);
    // The worst cases lie next to the series limit: below it the truncated series
    // is off by up to about 7 ulps (its first omitted term), above it 1 - e^-t
    // loses accuracy by a factor of about 1/(2t); elsewhere a few ulps at most.
    const double tolerance = 16.0 * LIM.EPSM;
    for (double t : arguments(LIM.XBER, LIM.XEXP))
        for (double x : {t, -t}) {
            double bx, bmx;
            weights(x, bx, bmx);
            const long double ex = reference(x), emx = reference(-static_cast<long double>(x));
            EXPECT_LE(std::abs(bx - ex), tolerance * ex) << "B(x) at x = " << x;
            EXPECT_LE(std::abs(bmx - emx), tolerance * emx) << "B(-x) at x = " << x;
        }
}

TEST_F(Bernoulli, DifferenceOfTheTwoWeightsIsTheArgument) {
    for (double t : arguments(LIM.XBER, LIM.XEXP))
        for (double x : {t, -t, 2.0 * LIM.XEXP, -2.0 * LIM.XEXP}) {
            double bx, bmx;
            weights(x, bx, bmx);
            // The weight of the upstream node is formed as the other one plus |x|:
            // the identity holds up to two roundings of the larger weight.
            EXPECT_LE(std::abs((bmx - bx) - x), 2.0 * LIM.EPSM * std::max(bx, bmx)) << "x = " << x;
        }
}

TEST_F(Bernoulli, LimitsAreExact) {
    struct Case {
        const char* what;
        double x, bx, bmx;
    };
    const double big = LIM.XEXP;
    const Case cases[] = {
        {"zero argument", 0.0, 1.0, 1.0},
        {"at the overflow limit", big, 0.0, big},
        {"beyond the overflow limit", 1000.0, 0.0, 1000.0},
        {"far negative", -1000.0, 1000.0, 0.0},
        {"largest double", DBL_MAX, 0.0, DBL_MAX},
    };
    for (const auto& c : cases) {
        double bx, bmx;
        weights(c.x, bx, bmx);
        EXPECT_EQ(bx, c.bx) << c.what;
        EXPECT_EQ(bmx, c.bmx) << c.what;
    }
}

TEST_F(Bernoulli, SeriesAndClosedFormMeetAtTheSeriesLimit) {
    double below, above, unused;
    weights(std::nextafter(LIM.XBER, 0.0), below, unused);  // series
    weights(LIM.XBER, above, unused);                        // closed form
    // The limit is where the two forms agree to about four ulps; B itself
    // changes by far less than an ulp over one ulp of its argument.
    EXPECT_LE(std::abs(below - above), 8.0 * LIM.EPSM * above);
}

TEST_F(Bernoulli, WholeVectorInOneCall) {
    std::vector<double> u{-3.0, 0.0, 0.5, 2000.0}, v(4);
    const std::vector<double> x = u;
    BERFUN(Arr1<double>(u.data(), 4), Arr1<double>(v.data(), 4), 4);
    for (int k = 0; k < 4; ++k) {
        double bx, bmx;
        weights(x[k], bx, bmx);
        EXPECT_EQ(u[k], bx) << "x = " << x[k];
        EXPECT_EQ(v[k], bmx) << "x = " << x[k];
    }
}
