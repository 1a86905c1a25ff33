// Range and straggle fits of the implanted dopants and the scaled profile
// parameters of an implantation through a mask.
#include <gtest/gtest.h>

#include <cmath>

#include "core/sp.h"
#include "doping_setup.h"
#include "io/fatal_stop.h"
#include "physics/implantation.h"
#include "support/globals_guard.h"

namespace {

class Implantation : public support::GuardedTest {
protected:
    void SetUp() override { doping_test::reset_records(); }
};

TEST_F(Implantation, RangesInSiliconAt100keV) {
    // Reference values of the fits, printed to four decimals (um): the tolerance
    // is half a unit of the last printed digit.
    struct Case {
        const char* what;
        short element;
        double rp, drp;
    };
    const Case cases[] = {
        {"boron", 1, 0.3198, 0.0719},
        {"phosphorus", 2, 0.1189, 0.0375},
        {"antimony", 3, 0.0551, 0.0162},
        {"arsenic", 4, 0.0710, 0.0243},
    };
    for (const auto& c : cases) {
        double rp = 0, drp = 0;
        IMPSTA(c.element, 1, 100.0, rp, drp);
        EXPECT_NEAR(rp, c.rp, 0.5e-4) << c.what;
        EXPECT_NEAR(drp, c.drp, 0.5e-4) << c.what;
    }
}

TEST_F(Implantation, FitPiecesJoinWithValueAndSlopeAtTheBreakEnergy) {
    // Break energies A of the range and straggle fits, per material and element.
    const float A_range[3][4] = {
        {8.84f, 3.44f, 3.76f, 4.4f}, {9.56f, 2.96f, 3.75f, 4.4f}, {9.52f, 2.99f, 3.68f, 4.2f}};
    const float A_straggle[3][4] = {
        {9.25f, 6.99f, 4.19f, 3.7f}, {9.82f, 7.64f, 4.14f, 4.31f}, {9.78f, 7.56f, 3.81f, 4.18f}};
    for (short m = 1; m <= 3; ++m) {
        for (short e = 1; e <= 4; ++e) {
            for (int which = 0; which < 2; ++which) {
                const double A = sp(which == 0 ? A_range[m - 1][e - 1] : A_straggle[m - 1][e - 1]);
                auto f = [&](double E) {
                    double rp, drp;
                    IMPSTA(e, m, E, rp, drp);
                    return which == 0 ? rp : drp;
                };
                // One-sided differences over h = 1e-5 A differ from the slope by
                // O(h f''), about 1e-5 of the slope here; a slope jump from a wrong
                // joining coefficient would be of the order of the slope itself.
                const double h = 1e-5 * A;
                const double left = (f(A) - f(A - h)) / h;
                const double right = (f(A + h) - f(A)) / h;
                EXPECT_NEAR(right, left, 1e-3 * std::fabs(left))
                    << "slope m=" << m << " e=" << e << " fit " << which;
                // Across A the value changes only by the slope times the step; any
                // remaining jump is rounding, far below 1e-10 of the value.
                const double d = 1e-9 * A;
                const double jump = f(A + d) - f(A) - left * d;
                EXPECT_NEAR(jump, 0.0, 1e-10 * f(A))
                    << "value m=" << m << " e=" << e << " fit " << which;
            }
        }
    }
}

TEST_F(Implantation, ProfileParametersThroughAMask) {
    const double dose = 1e15;  // cm^-2
    double rsi, drsi, rox, drox;
    IMPSTA(4, 1, 80.0, rsi, drsi);
    IMPSTA(4, 2, 80.0, rox, drox);
    double R, sig, cp;

    IMPPAR(4, dose, 80.0, 1, 0.0, R, sig, cp);
    EXPECT_NEAR(R, rsi * 1e-4 / doping_test::L0, 1e-12 * R) << "no mask: the silicon range";
    EXPECT_NEAR(sig, drsi * 1e-4 / doping_test::L0, 1e-12 * sig);
    // Peak of a Gaussian holding the dose: Q / (sqrt(2 pi) straggle); 1/sqrt(2 pi) is
    // held to eight digits, 2.4e-8 relative above the exact value.
    EXPECT_NEAR(cp, dose / (std::sqrt(2.0 * M_PI) * drsi * 1e-4) / doping_test::C0, 5e-8 * cp);

    const double half_mask = 0.5 * rox * 1e-4 / doping_test::L0;
    IMPPAR(4, dose, 80.0, 1, half_mask, R, sig, cp);
    EXPECT_NEAR(R, 0.5 * rsi * 1e-4 / doping_test::L0, 1e-12 * R) << "half the oxide range used up";

    IMPPAR(4, dose, 80.0, 1, 3.0 * half_mask, R, sig, cp);
    EXPECT_NEAR(R, -0.5 * rsi * 1e-4 / doping_test::L0, 1e-12 * std::fabs(R))
        << "a mask thicker than its range puts the peak above the surface, unclipped";
    EXPECT_NEAR(sig, drsi * 1e-4 / doping_test::L0, 1e-12 * sig) << "straggle is that of silicon";
}

TEST_F(Implantation, SecondInsulatorUsesTheNitrideTable) {
    double rni, drni;
    IMPSTA(1, 3, 50.0, rni, drni);
    double rsi, drsi;
    IMPSTA(1, 1, 50.0, rsi, drsi);
    const double t = 0.25 * rni * 1e-4 / doping_test::L0;
    double R, sig, cp;
    IMPPAR(1, 1e12, 50.0, 2, t, R, sig, cp);
    EXPECT_NEAR(R, 0.75 * rsi * 1e-4 / doping_test::L0, 1e-12 * R);
}

TEST_F(Implantation, UnknownElementOrMaterialIsAnInternalError) {
    double rp, drp;
    EXPECT_THROW(IMPSTA(0, 1, 50.0, rp, drp), FatalStop);
    EXPECT_THROW(IMPSTA(1, 4, 50.0, rp, drp), FatalStop);
}

}  // namespace
