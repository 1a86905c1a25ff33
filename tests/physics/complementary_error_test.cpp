// The complementary error function against the standard library's erfc.
#include <gtest/gtest.h>

#include <cmath>

#include "doping_setup.h"
#include "physics/complementary_error.h"
#include "support/globals_guard.h"

namespace {

class ComplementaryError : public support::GuardedTest {
protected:
    void SetUp() override { doping_test::reset_records(); }
};

// OERFC serves every argument; it is accurate to 1e-8 relative wherever erfc(x)
// is a normal number, that is for x from -x_erf up to about 26.5. Between 26.5
// and x_erf the true value is subnormal and only its absolute size (below
// x_min) matters; from x_erf on the result is exactly 0 (or 2 for negative x).
TEST_F(ComplementaryError, RelativeAccuracyOverTheNormalRange) {
    double worst = 0.0, at = 0.0;
    for (double x = -LIM.XERF; x <= 26.5; x += 0.00037) {
        const double rel = std::fabs(OERFC(x) / std::erfc(x) - 1.0);
        if (rel > worst) worst = rel, at = x;
    }
    EXPECT_LE(worst, 1e-8) << "worst at x = " << at;
}

TEST_F(ComplementaryError, BranchJoinsAndFixedPoints) {
    // Both sides of the switch from the series to the continued fraction at |x| = 2.
    struct Case {
        const char* what;
        double x;
    };
    const Case cases[] = {
        {"just below the switch", std::nextafter(2.0, 0.0)},
        {"at the switch", 2.0},
        {"negative side below the switch", -std::nextafter(2.0, 0.0)},
        {"negative side at the switch", -2.0},
        {"small argument", 1e-12},
        {"large argument", 20.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(OERFC(c.x), std::erfc(c.x), 1e-8 * std::erfc(c.x)) << c.what;
    EXPECT_EQ(OERFC(0.0), 1.0);
    EXPECT_EQ(OERFC(-0.0), 1.0);
}

TEST_F(ComplementaryError, TailsBeyondTheUsefulRange) {
    for (double x = 26.5; x < LIM.XERF; x += 0.001) {
        EXPECT_GE(OERFC(x), 0.0);
        EXPECT_LE(std::fabs(OERFC(x) - std::erfc(x)), LIM.XMIN) << x;
    }
    EXPECT_EQ(OERFC(LIM.XERF), 0.0);
    EXPECT_EQ(OERFC(-LIM.XERF), 2.0);
    EXPECT_EQ(OERFC(1e300), 0.0);
    EXPECT_EQ(OERFC(-1e300), 2.0);
}

TEST_F(ComplementaryError, NoNumberInGivesNoNumberOutAndReturns) {
    // A profile whose range is 0 divides by it: the function must come back.
    EXPECT_TRUE(std::isnan(OERFC(std::nan(""))));
    EXPECT_TRUE(std::isnan(OERFC(-std::nan(""))));
}

}  // namespace
