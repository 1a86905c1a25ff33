// Analytic doping on a small grid against independent forms of the profiles:
// erfc from the standard library and the diffused implant as the image-method
// integral of the as-implanted Gaussian, evaluated by quadrature.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "core/sp.h"
#include "doping_setup.h"
#include "io/fatal_stop.h"
#include "physics/analytic_doping.h"
#include "physics/implantation.h"

namespace {

using Profile = std::function<double(double x, double y)>;

class AnalyticDoping : public doping_test::DopingFixture {
protected:
    void SetUp() override {
        doping_test::reset_records();
        doping_test::set_device_grid();
        doping_test::set_channel();
        PAR.DE.C.v = 1;
        PAR.DE.T.v = 0.02e-4 / doping_test::L0;
        PAR.DE.I.v = sp(3.9f);
        PAR.PR.NB.v = 1e16 / doping_test::C0;
        PAR.PR.NS.v = 1e20 / doping_test::C0;
        PAR.PR.TE.v = 1000.0;
        PAR.PR.TI.v = 1800.0;
        PAR.PR.TO.v = 0.02e-4 / doping_test::L0;
        clear_arrays();
    }

    // Profile implant k of the PROFILE statement.
    static void profile_implant(int k, short element, double dose, double kev) {
        PAR.PR.EL(k).v = element;
        PAR.PR.DO(k).v = dose;
        PAR.PR.AK(k).v = kev;
    }

    // Diffusion length of the PROFILE diffusion for element e.
    static double Lp(short e) {
        return 2.0 * std::sqrt(DIFCOF(e, PAR.PR.TE.v) * PAR.PR.TI.v) / doping_test::L0;
    }

    // Surface source diffused from the flat top: half the source/drain doping.
    static double surface(short e, double y) {
        const double v = std::max(0.0, y - PAR.PR.YO.v) / Lp(e);
        return std::fabs(PAR.PR.NS.v) / 2.0 * std::exp(-v * v);
    }

    // Gaussian implant (range R, straggle s, peak cp) on y > 0, diffused over the
    // length L with a reflecting surface: the integral of the initial profile
    // against the heat kernel and its mirror image, by Simpson's rule.
    static double diffused_gaussian(double R, double s, double cp, double L, double y) {
        static std::map<std::array<double, 5>, double>
            memo;  // every row is asked for in every column
        const std::array<double, 5> key = {R, s, cp, L, y};
        if (auto hit = memo.find(key); hit != memo.end()) return hit->second;
        const double top = std::max(R, y) + 12.0 * (s + L);
        const int n = 20000;
        const double h = top / n;
        auto kernel = [&](double z) { return std::exp(-z * z / (L * L)) / (L * std::sqrt(M_PI)); };
        auto f = [&](double xi) {
            return std::exp(-(xi - R) * (xi - R) / (2.0 * s * s)) *
                   (kernel(y - xi) + kernel(y + xi));
        };
        double sum = f(0.0) + f(top);
        for (int m = 1; m < n; ++m) sum += (m % 2 ? 4.0 : 2.0) * f(m * h);
        return memo[key] = cp * sum * h / 3.0;
    }

    // Profile implant k through the screen oxide at half its amplitude, below the flat top.
    static double implant(int k, double y) {
        const short e = PAR.PR.EL(k).v;
        double R, s, cp;
        IMPPAR(e, PAR.PR.DO(k).v, PAR.PR.AK(k).v, 1, PAR.PR.TO.v, R, s, cp);
        return 0.5 * diffused_gaussian(R, s, cp, Lp(e), std::max(0.0, y - PAR.PR.YO.v));
    }

    // Channel implant k through the gate insulator of material mask + 1, annealed.
    static double channel(int k, short mask, double y) {
        const short e = PAR.IM.EL(k).v;
        double R, s, cp;
        IMPPAR(e, PAR.IM.DO(k).v, PAR.IM.AK(k).v, mask, PAR.DE.T.v, R, s, cp);
        const double L = 2.0 * std::sqrt(DIFCOF(e, PAR.IM.TE.v) * PAR.IM.TI.v) / doping_test::L0;
        return diffused_gaussian(R, s, cp, L, y);
    }

    // Compares both arrays at every silicon point. OERFC is good to 1e-8 and the
    // quadrature to about 1e-10; 1e-7 relative leaves room for the sums, and
    // 1e-12 of the largest value covers the far tails where the quadrature
    // has no relative accuracy.
    void expect_doping(const Profile& donors, const Profile& acceptors) {
        double peak = 0.0;
        for (int j = 1; j <= GRD.NYSI; ++j)
            for (int i = 1; i <= GRD.NX; ++i)
                peak = std::max({peak, donors(GRD.X(i), depth(j)), acceptors(GRD.X(i), depth(j))});
        for (int j = 1; j <= GRD.NYSI; ++j) {
            for (int i = 1; i <= GRD.NX; ++i) {
                const int k = i + (j - 1) * GRD.NX;
                const double x = GRD.X(i), y = depth(j);
                const double d = donors(x, y), a = acceptors(x, y);
                EXPECT_NEAR(nd[k - 1], d, 1e-7 * d + 1e-12 * peak)
                    << "donors at i=" << i << " j=" << j;
                EXPECT_NEAR(na[k - 1], a, 1e-7 * a + 1e-12 * peak)
                    << "acceptors at i=" << i << " j=" << j;
            }
        }
    }

    static double depth(int j) { return GRD.Y(GRD.JSURF - 1 + j); }
    static double erfc(double u) { return std::erfc(u); }
};

TEST_F(AnalyticDoping, SurfaceSourceNChannel) {
    PAR.PR.code = 0;
    run();
    const double L = Lp(2);  // phosphorus
    expect_doping(
        [&](double x, double y) { return surface(2, y) * (erfc(x / L) + erfc((SCL.XJS - x) / L)); },
        [&](double, double) { return PAR.PR.NB.v; });
    // At the source-side gate edge on the surface: N_S/2 (erfc(0) + erfc(x_js/L)).
    const int k = GRD.IXG1;
    EXPECT_NEAR(nd[k - 1], PAR.PR.NS.v / 2.0 * (1.0 + erfc(SCL.XJS / L)), 1e-8 * nd[k - 1]);
    EXPECT_NEAR(nd[k - 1], PAR.PR.NS.v / 2.0, 1e-6 * PAR.PR.NS.v);
}

TEST_F(AnalyticDoping, SurfaceSourcePChannelWithFlatTopAndPhosphorusChannelImplant) {
    PAR.DE.C.v = -1;
    PAR.PR.NS.v =
        -PAR.PR.NS.v;  // the scaling turns the source/drain doping of a p-channel negative
    PAR.PR.YO.v = 0.05e-4 / doping_test::L0;
    PAR.PR.code = 0;
    PAR.IM.EL(2).v = 2;  // only the second channel implant, phosphorus: donors
    PAR.IM.DO(2).v = 2e12;
    PAR.IM.AK(2).v = 100.0;
    PAR.IM.TE.v = 950.0;
    PAR.IM.TI.v = 600.0;
    run();
    const double L = Lp(1);  // boron
    expect_doping([&](double, double y) { return PAR.PR.NB.v + channel(2, 1, y); },
                  [&](double x, double y) {
                      return surface(1, y) * (erfc(x / L) + erfc((SCL.XJS - x) / L));
                  });
}

TEST_F(AnalyticDoping, OneImplantOnBothSides) {
    profile_implant(1, 4, 1e15, 80.0);  // arsenic
    PAR.PR.YO.v = 0.01e-4 / doping_test::L0;
    PAR.PR.code = 1;
    run();
    const double L = Lp(4);
    expect_doping(
        [&](double x, double y) { return implant(1, y) * (erfc(x / L) + erfc((SCL.XJS - x) / L)); },
        [&](double, double) { return PAR.PR.NB.v; });
}

TEST_F(AnalyticDoping, BoronProfileImplantAddsAcceptorsInAnNChannel) {
    profile_implant(1, 1, 1e15, 40.0);
    PAR.PR.code = 1;
    run();
    const double L = Lp(1);
    expect_doping([&](double, double) { return 0.0; },
                  [&](double x, double y) {
                      return PAR.PR.NB.v + implant(1, y) * (erfc(x / L) + erfc((SCL.XJS - x) / L));
                  });
}

TEST_F(AnalyticDoping, DrainOfItsOwnFromASurfaceSourcePChannel) {
    PAR.DE.C.v = -1;
    PAR.PR.NS.v = -PAR.PR.NS.v;
    profile_implant(1, 1, 2e15, 30.0);
    PAR.PR.code = 2;
    run();
    const double L1 = Lp(1);  // the drain's lateral factor keeps the implant's length
    expect_doping([&](double, double) { return PAR.PR.NB.v; },
                  [&](double x, double y) {
                      return implant(1, y) * erfc(x / L1) +
                             surface(1, y) * erfc((SCL.XJS - x) / L1);
                  });
}

TEST_F(AnalyticDoping, DrainFromTheSecondImplant) {
    profile_implant(1, 4, 1e15, 80.0);  // arsenic source
    profile_implant(2, 2, 5e14, 60.0);  // phosphorus drain
    PAR.PR.code = 3;
    run();
    const double L1 = Lp(4);
    expect_doping(
        [&](double x, double y) {
            return implant(1, y) * erfc(x / L1) + implant(2, y) * erfc((SCL.XJS - x) / L1);
        },
        [&](double, double) { return PAR.PR.NB.v; });
}

TEST_F(AnalyticDoping, ShiftedSecondImplantOnBothSides) {
    doping_test::set_channel(-0.1);  // x_js = L + 0.1 um, x_jd = L
    profile_implant(1, 4, 1e15, 80.0);
    profile_implant(2, 2, 5e13, 50.0);
    PAR.PR.code = 5;
    run();
    const double L1 = Lp(4), o = PAR.PR.XO.v;
    expect_doping(
        [&](double x, double y) {
            return implant(1, y) * (erfc(x / L1) + erfc((SCL.XJS - x) / L1)) +
                   implant(2, y) * (erfc((x + o) / L1) + erfc((SCL.XJD - x) / L1));
        },
        [&](double, double) { return PAR.PR.NB.v; });
}

TEST_F(AnalyticDoping, ShiftedSurfaceSourceOnTheDrainSidePChannel) {
    PAR.DE.C.v = -1;
    PAR.PR.NS.v = -PAR.PR.NS.v;
    doping_test::set_channel(0.1);  // x_js = L, x_jd = L + 0.1 um
    profile_implant(1, 1, 1e15, 30.0);
    PAR.PR.code = 6;
    run();
    const double L1 = Lp(1);
    expect_doping([&](double, double) { return PAR.PR.NB.v; },
                  [&](double x, double y) {
                      return implant(1, y) * (erfc(x / L1) + erfc((SCL.XJS - x) / L1)) +
                             surface(1, y) * erfc((SCL.XJD - x) / L1);
                  });
}

TEST_F(AnalyticDoping, ChannelImplantsThroughOxideOrTheOtherInsulator) {
    PAR.PR.code = 0;
    PAR.IM.EL(1).v = 1;  // boron
    PAR.IM.DO(1).v = 1e12;
    PAR.IM.AK(1).v = 30.0;
    PAR.IM.EL(2).v = 4;  // arsenic
    PAR.IM.DO(2).v = 5e11;
    PAR.IM.AK(2).v = 60.0;
    PAR.IM.TE.v = 900.0;
    PAR.IM.TI.v = 1200.0;
    const double L = Lp(2);
    struct Case {
        const char* what;
        double eps;
        short mask;
    };
    const Case cases[] = {
        {"oxide, 3.9 in single precision", sp(3.9f), 1},
        {"nitride letter N", sp(7.2f), 2},
        {"3.9 in double precision is not the oxide", 3.9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PAR.DE.I.v = c.eps;
        run();
        expect_doping(
            [&](double x, double y) {
                return surface(2, y) * (erfc(x / L) + erfc((SCL.XJS - x) / L)) +
                       channel(2, c.mask, y);
            },
            [&](double, double y) { return PAR.PR.NB.v + channel(1, c.mask, y); });
    }
}

TEST_F(AnalyticDoping, SurfaceSourceStopsWhereItsExponentLeavesTheSafeRange) {
    PAR.PR.code = 0;
    const double L = Lp(2);
    // Rows at exponents 700, 720 and 740: exp(-720) and exp(-740) would still be
    // non-zero (subnormal) numbers, but the profile ends at the first row past x_exp.
    GRD.Y(GRD.NY - 2) = L * std::sqrt(700.0);
    GRD.Y(GRD.NY - 1) = L * std::sqrt(720.0);
    GRD.Y(GRD.NY) = L * std::sqrt(740.0);
    run();
    const int i = GRD.IXG1, nx = GRD.NX;
    EXPECT_GT(nd[i - 1 + (GRD.NYSI - 3) * nx], 0.0);
    EXPECT_EQ(nd[i - 1 + (GRD.NYSI - 2) * nx], 0.0);
    EXPECT_EQ(nd[i - 1 + (GRD.NYSI - 1) * nx], 0.0);
}

TEST_F(AnalyticDoping, MissingProfileImplantIsAnInconsistentDoping) {
    // PROFILE NS with AS but no element: code 2 asks for an implant that was never given.
    PAR.PR.code = 2;
    run();
    EXPECT_EQ(SIM.IERR, StopCode::DopingInconsistent);
    for (int k = 1; k <= GRD.NPSI; ++k) EXPECT_GE(nd[k - 1], 0.0);
}

TEST(DiffusionCoefficient, BoronAt1000Celsius) {
    // 0.5554 exp(-39750 / 1273.16) cm^2/s, evaluated to 30 digits.
    EXPECT_NEAR(DIFCOF(1, 1000.0), 1.53203521910668593e-14, 1e-13 * 1.532e-14);
    EXPECT_NEAR(DIFCOF(4, 1000.0), 1.69198722632430129e-15, 1e-13 * 1.692e-15);
    EXPECT_THROW(DIFCOF(5, 1000.0), FatalStop);
}

TEST(SeparableProfile, AddsToTheChosenArray) {
    const support::GlobalsGuard guard;
    doping_test::reset_records();
    doping_test::set_grid({0.0, 1.0, 2.0}, {-1.0, 0.0, 1.0}, 1, 1, 2, 3,
                          2);  // 3 x 2 silicon points
    std::vector<double> d(6, 1.0), a(6, 1.0), x = {1.0, 2.0, 3.0}, y = {10.0, 20.0};
    const Arr1<double> D(d.data(), 6), A(a.data(), 6), X(x.data(), 3), Y(y.data(), 2);
    DOP0DA(D, A, X, Y, true, true);
    EXPECT_EQ(d, (std::vector<double>{11, 21, 31, 21, 41, 61}));
    EXPECT_EQ(a, std::vector<double>(6, 1.0));
    DOP0DA(D, A, X, Y, false, false);
    EXPECT_EQ(a, (std::vector<double>{11, 11, 11, 21, 21, 21}));
}

}  // namespace
