// Mobility model: lattice, impurity and surface scattering, velocity saturation,
// carrier temperatures, the refinement indicator and the recorded maxima, each
// checked at points of a small grid against hand-computed values or closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model_setup.h"
#include "physics/mobility.h"
#include "support/channels.h"

namespace model_test {
namespace {

constexpr double kMobility = L0 * L0 / UT;  // scaled mobility -> cm^2/Vs

// Physical saturation velocities at 300 K (cm/s), through tanh itself.
const double kVsatE = 1.45e7 * std::sqrt(std::tanh(155.0 / 300.0));
const double kVsatH = 9.05e6 * std::sqrt(std::tanh(312.0 / 300.0));

// The scaled driving force at which mu*F/vsat equals x for a carrier of
// mobility mu (cm^2/Vs) and saturation velocity vsat (cm/s).
double force_for(double x, double mu, double vsat) { return x * vsat * L0 / (mu * UT); }

// Relative agreement: the scaled values pass through UT/L0^2 and back, and the
// formulas use the same libm functions, so a few ulps separate them.
constexpr double kRel = 1e-12;

class Mobility : public ModelTest {
protected:
    // Slots of a neutral state: no doping, densities 1, potential zero.
    void SetUp() override {
        ModelTest::SetUp();
        doping([](int, int) { return 0.0; });
        densities([](int, int) { return 1.0; }, [](int, int) { return 1.0; });
        psi = points([](int, int) { return 0.0; });
    }
    // Total impurity concentration f (cm^-3), a quarter donors and the rest acceptors.
    void doping(const PointFn& f) {
        store(SDON, [&](int i, int j) { return 0.25 * f(i, j) / C0; });
        store(SACC, [&](int i, int j) { return 0.75 * f(i, j) / C0; });
    }
    void densities(const PointFn& cn, const PointFn& cp) {
        store(SCN, cn);
        store(SCP, cp);
    }
    void run(short ncar) { MOBIL(view(psi), w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9), w(10), ncar); }
    // Mobility of carrier c at (i, j) in cm^2/Vs.
    double mu(int c, int i, int j) { return load(carrier_slot(SMLN, c))[at(i, j)] * kMobility; }

    std::vector<double> psi;
};

TEST_F(Mobility, LatticeMobilityWithoutFieldDopingOrInterface) {
    struct Case {
        const char* what;
        double T;
        short K1;
        double channel, other;  // cm^2/Vs
    };
    const Case cases[] = {
        {"n-channel, 300 K", 300.0, 1, 1430.0, 460.0},
        {"p-channel: the channel carriers are holes", 300.0, 2, 460.0, 1430.0},
        {"400 K: 1430 (3/4)^2 and 460 (3/4)^2.18", 400.0, 1, 804.3750000000001, 245.69220475216304},
    };
    for (const auto& c : cases) {
        PAR.OP.TE.v = c.T;
        SCL.K1 = c.K1;
        SCL.K2 = static_cast<short>(3 - c.K1);
        run(2);
        for (int j = 4; j <= NYSI; ++j)
            for (int i = 1; i <= NX; ++i) {
                EXPECT_NEAR(mu(1, i, j), c.channel, kRel * c.channel) << c.what << " at " << i << "," << j;
                EXPECT_NEAR(mu(2, i, j), c.other, kRel * c.other) << c.what << " at " << i << "," << j;
            }
    }
}

TEST_F(Mobility, ImpurityScattering) {
    struct Case {
        const char* what;
        double T, MI, CI;  // K, factor, cm^-3
        int c;
        double expect;     // cm^2/Vs
    };
    const Case cases[] = {
        {"electrons at C_ref: impurity term halved", 300.0, 1.0, 1.12e17, 1, 80.0 + 1350.0 / 2.0},
        {"holes at C_ref", 300.0, 1.0, 2.23e17, 2, 45.0 + 415.0 / 2.0},
        {"MI doubles C_ref", 300.0, 2.0, 2.24e17, 1, 755.0},
        {"the same doping with MI back to 1: 80 + 1350/(1 + 2^0.72)", 300.0, 1.0, 2.24e17, 1,
         589.9762561581715},
        {"electrons at 1e18", 300.0, 1.0, 1e18, 1, 311.28894665143304},
        {"holes at 1e18", 300.0, 1.0, 1e18, 2, 150.17200245454362},
        {"400 K at C_ref(400)", 400.0, 1.0, 2.8120431839963446e17, 1, 437.3303971376662},
        {"150 K, below 200 K", 150.0, 1.0, 1.2187707483319656e16, 1, 2910.1235544897177},
    };
    for (const auto& c : cases) {
        PAR.OP.TE.v = c.T;
        PAR.MO.MI.v = c.MI;
        doping([&](int, int) { return c.CI; });
        run(2);
        // Deep rows: no surface scattering; no field: no saturation.
        EXPECT_NEAR(mu(c.c, 3, 4), c.expect, 1e-10 * c.expect) << c.what;
        EXPECT_NEAR(mu(c.c, 1, 5), c.expect, 1e-10 * c.expect) << c.what;
    }
}

TEST_F(Mobility, SurfaceScatteringWithoutTransverseField) {
    // Weights w = 2e/(1 + e^2), e = exp(-(y/y_ref)^2), at the depths 0.2 and 1.
    const double rows_e[] = {638.0, 663.7622889985226, 1427.533275013068, 1430.0, 1430.0};
    const double rows_h[] = {160.0, 169.75844280247068, 459.065634474647, 460.0, 460.0};
    run(2);
    for (int j = 1; j <= NYSI; ++j)
        for (int i = 1; i <= NX; ++i) {
            EXPECT_NEAR(mu(1, i, j), rows_e[j - 1], 1e-10 * rows_e[j - 1]) << i << "," << j;
            EXPECT_NEAR(mu(2, i, j), rows_h[j - 1], 1e-10 * rows_h[j - 1]) << i << "," << j;
        }

    // Where impurity scattering is stronger, the smaller mobility is kept.
    doping([](int, int) { return 1e18; });
    run(1);
    EXPECT_NEAR(mu(1, 3, 1), 311.28894665143304, 1e-10 * 311.3);
}

TEST_F(Mobility, SurfaceFieldPressingAgainstTheInterface) {
    // psi changes linearly with depth down to y = 1, constant below. Falling
    // into the depth, it pushes electrons against the gate interface and pulls
    // holes away; rising, the reverse. The densities follow psi so that there is
    // no driving force along the current.
    struct Case {
        const char* what;
        double slope;              // d psi / dy (scaled)
        double electrons, holes;   // cm^2/Vs at the interface row
    };
    const Case cases[] = {
        {"electrons pressed, F_perp = 0.5: mu_S/(1 + 0.5^1.3)", -0.5 * 7e5 * L0 / UT,
         453.72882941526916, 160.0},
        {"holes pressed, F_perp = 0.5: mu_S/(1 + 0.5)", 0.5 * 2.7e5 * L0 / UT, 638.0, 160.0 / 1.5},
    };
    for (const auto& c : cases) {
        auto p = [&](int, int j) { return c.slope * std::min(kY[j + 1], 1.0); };
        psi = points(p);
        densities([&](int i, int j) { return std::exp(p(i, j)); },
                  [&](int i, int j) { return std::exp(-p(i, j)); });
        run(2);
        for (int i = 1; i <= NX; ++i) {
            EXPECT_NEAR(mu(1, i, 1), c.electrons, 1e-10 * c.electrons) << c.what << " at " << i;
            EXPECT_NEAR(mu(2, i, 1), c.holes, 1e-10 * c.holes) << c.what << " at " << i;
        }
    }
}

TEST_F(Mobility, FilmBottomScattering) {
    // Without a film the bottom row is the substrate: lattice mobility.
    run(2);
    EXPECT_NEAR(mu(1, 3, NYSI), 1430.0, kRel * 1430.0);

    // With a film the bottom row sees its interface; the field pressing the
    // electrons down (psi rising towards the bottom) reduces it further.
    SCL.LSOI = true;
    PAR.DE.F.v = kY.back();
    run(2);
    EXPECT_NEAR(mu(1, 3, NYSI), 638.0, 1e-10 * 638.0);
    EXPECT_NEAR(mu(2, 3, NYSI), 160.0, 1e-10 * 160.0);
    EXPECT_NEAR(mu(1, 3, NYSI - 1), 1430.0, kRel * 1430.0) << "20 above the bottom: underflowed weight";

    const double a = 0.25 * 7e5 * L0 / UT;  // F_perp = 0.25 for electrons at the bottom
    auto p = [&](int, int j) { return j == NYSI ? a * (kY[6] - kY[5]) : 0.0; };
    psi = points(p);
    densities([&](int i, int j) { return std::exp(p(i, j)); },
              [&](int i, int j) { return std::exp(-p(i, j)); });
    run(2);
    EXPECT_NEAR(mu(1, 3, NYSI), 547.6683963463378, 1e-10 * 547.7) << "mu_S/(1 + 0.25^1.3)";
    EXPECT_NEAR(mu(2, 3, NYSI), 160.0, 1e-10 * 160.0) << "holes pulled away from the bottom";
}

TEST_F(Mobility, VelocitySaturation) {
    struct Case {
        const char* what;
        int c;        // 1 electrons (beta = 2 MB), 2 holes (beta = MB)
        double MB, x; // exponent factor, mu0*F/vsat
        double ratio; // expected mu/mu0
    };
    const Case cases[] = {
        {"holes, beta 1, 0.03: below the threshold", 2, 1.0, 0.03, 1.0},
        {"holes, beta 1, 0.04: mu0/(1 + x)", 2, 1.0, 0.04, 1.0 / 1.04},
        {"electrons, beta 2, (2x)^2 = 0.1156: below the threshold", 1, 1.0, 0.17, 1.0},
        {"electrons, beta 2: 2/(1 + sqrt(1 + (2x)^2))", 1, 1.0, 0.5, 2.0 / (1.0 + std::sqrt(2.0))},
        {"electrons, beta 3: 2/(1 + 2^(1/3))", 1, 1.5, 0.5, 0.8849866680488842},
        {"holes, beta 0.5: 2/(1 + (1 + 0.6^0.5)^2)", 2, 0.5, 0.3, 0.48202140436561164},
    };
    for (const auto& c : cases) {
        PAR.MO.MB.v = c.MB;
        const double mu0 = c.c == 1 ? 1430.0 : 460.0;
        const double g = force_for(c.x, mu0, c.c == 1 ? kVsatE : kVsatH);
        psi = points([&](int i, int) { return g * kX[i - 1]; });  // |F| = g off the end columns
        run(2);
        for (int i = 2; i <= 4; ++i)
            EXPECT_NEAR(mu(c.c, i, 4), c.ratio * mu0, 1e-10 * mu0) << c.what << " at column " << i;
        EXPECT_NEAR(mu(c.c, 1, 4), mu0, kRel * mu0) << c.what << ": no force on the end column";
    }
}

TEST_F(Mobility, SaturationFormulasAtTheirThresholds) {
    // Just above the thresholds the reduction is about 3 %, just below none.
    const double mu0 = 2.0, v = 1.0;
    EXPECT_EQ(saturated_mobility(mu0, 0.03092780464424627 / mu0 * v, v, 1.0), mu0);
    EXPECT_LT(saturated_mobility(mu0, 0.0309279 / mu0, v, 1.0), 0.9701 * mu0);
    EXPECT_EQ(saturated_mobility(mu0, std::sqrt(0.1275373349774358) / (2 * mu0) * 0.999999, v, 2.0), mu0);
    EXPECT_LT(saturated_mobility(mu0, std::sqrt(0.1275373349774358) / (2 * mu0) * 1.000001, v, 2.0),
              0.9701 * mu0);
    EXPECT_EQ(saturated_mobility(mu0, 0.0, v, 1.7), mu0);
}

TEST_F(Mobility, FieldCapAndHeavyDoping) {
    // A driving force of 2e6 V/cm is taken as 1e6 V/cm.
    const double g = 2e6 * L0 / UT;
    psi = points([&](int i, int) { return g * kX[i - 1]; });
    doping([](int i, int) { return i == 3 ? 2e19 : 0.0; });
    run(2);
    const double x = 460.0 * 1e6 / kVsatH;
    EXPECT_NEAR(mu(2, 2, 4), 460.0 / (1.0 + x), 1e-10 * 460.0) << "capped force";
    // Above the doping limit the impurity mobility is kept, unsaturated.
    const double muI = 45.0 + 415.0 / (1.0 + std::pow(2e19 / 2.23e17, double(0.72f)));
    EXPECT_NEAR(mu(2, 3, 4), muI, 1e-10 * muI);
}

TEST_F(Mobility, OneCarrierLeavesTheOtherUntouched) {
    store(SMLP, [](int, int) { return 42.0; });
    run(1);
    for (double v : load(SMLP)) EXPECT_EQ(v, 42.0);
    EXPECT_EQ(SIM.MOBMAX(2), -1.0);
    EXPECT_GT(SIM.MOBMAX(1), 0.0);
}

TEST_F(Mobility, RecordedMaxima) {
    PAR.MO.ML.v = 1.5;
    PAR.MO.MV.v = 2.0;
    run(2);
    EXPECT_NEAR(SIM.MOBMAX(1), 2145.0, 1e-12 * 2145.0);
    EXPECT_NEAR(SIM.MOBMAX(2), 690.0, 1e-12 * 690.0);
    EXPECT_NEAR(SIM.VELMAX(1), 2.0 * kVsatE, 1e-14 * kVsatE) << "electrons";
    EXPECT_NEAR(SIM.VELMAX(2), 2.0 * kVsatH, 1e-14 * kVsatH) << "holes";
    EXPECT_EQ(SIM.TAUMAX(1), -1.0) << "no relaxation time below level 5";
    EXPECT_EQ(SIM.TAUMAX(2), -1.0);

    // p-channel at level 5: the channel carriers are holes with their own factor.
    const support::BoundChannels channels;  // the level-5 update logs to the reference file
    PAR.MO.ML.v = PAR.MO.MV.v = 1.0;
    SCL.K1 = 2;
    SCL.K2 = 1;
    PAR.OP.U(1).v = 0.5;  // holes
    PAR.OP.U(2).v = 0.8;  // electrons
    SIM.LEVEL = ModelLevel::Hot;
    run(2);
    EXPECT_NEAR(SIM.MOBMAX(1), 1430.0, 1e-12 * 1430.0) << "indexed by the physical carrier";
    EXPECT_NEAR(SIM.MOBMAX(2), 460.0, 1e-12 * 460.0);
    const double tauE = 1.5 * 0.8 * UT * 1430.0 / (kVsatE * kVsatE);
    const double tauH = 1.5 * 0.5 * UT * 460.0 / (kVsatH * kVsatH);
    EXPECT_NEAR(SIM.TAUMAX(1), tauE, 1e-13 * tauE);
    EXPECT_NEAR(SIM.TAUMAX(2), tauH, 1e-13 * tauH);
}

TEST_F(Mobility, CarrierTemperatureUpdate) {
    const support::BoundChannels channels;
    SIM.LEVEL = ModelLevel::Hot;
    SIM.NTPASS = 3;
    const double c = 3e14 / C0;  // 1 + c/C_T = 4
    densities([&](int, int) { return c; }, [&](int, int) { return c; });
    const double g = force_for(0.5, 1430.0, kVsatE);
    psi = points([&](int i, int) { return g * kX[i - 1]; });
    run(2);

    // Deep interior point: mu0 = mu_L, mu from the beta = 2 closed form.
    const double ratio = 2.0 / (1.0 + std::sqrt(2.0));
    const double Te = 1.0 + 0.8 * (1.0 / ratio - 1.0) / 4.0;
    EXPECT_NEAR(load(STN)[at(3, 4)], Te, 1e-12);
    EXPECT_NEAR(mu(1, 3, 4), 1430.0 * ratio * Te, 1e-10 * 1430.0) << "mobility times temperature";
    EXPECT_EQ(load(STN)[at(1, 4)], 1.0) << "no force on the end column";
    EXPECT_EQ(load(SCNO)[at(3, 4)], c);
    EXPECT_EQ(load(SCPO)[at(3, 4)], c);
    EXPECT_EQ(SIM.TCONV, 1.0) << "no previous densities";

    // Unchanged densities: nothing moved. Channel density doubled: ln 2.
    run(2);
    EXPECT_EQ(SIM.TCONV, 0.0);
    densities([&](int, int) { return 2.0 * c; }, [&](int, int) { return c; });
    run(2);
    EXPECT_NEAR(SIM.TCONV, std::log(2.0), 1e-12);

    EXPECT_EQ(channels.reference.str(),
              "           CARRIER TEMPERATURE UPDATE\n"
              "              3  1.0E+00  1.0E+00\n"
              "           CARRIER TEMPERATURE UPDATE\n"
              "              3  0.0E+00  0.0E+00\n"
              "           CARRIER TEMPERATURE UPDATE\n"
              "              3  0.0E+00  6.9E-01\n");
}

TEST_F(Mobility, StoredTemperaturesEnterForceAndMobility) {
    // Channel-carrier temperatures rising by 0.1 per column (or per row), the
    // density rising exponentially the same way, no potential: on each link the
    // force is the temperature difference quotient plus the mean link temperature
    // times the gradient of ln c. The rate h is chosen so that the force at the
    // tested point gives mu0*F/vsat = 0.5.
    const double F0 = force_for(0.5, 1430.0, kVsatE);
    const double ratio = 2.0 / (1.0 + std::sqrt(2.0));
    struct Case {
        const char* what;
        bool along_x;
        int i, j;
        double h;      // gradient of ln c
        double T;      // temperature at the tested point
    };
    // Column 3: links with mean temperatures 1.15 and 1.25, spacing 1. Row 4:
    // links of spacing 19 and 20 with mean temperatures 1.25 and 1.35.
    const Case cases[] = {
        {"along x", true, 3, 4, (F0 - 0.1) / 1.2, 1.2},
        {"along y", false, 3, 4, (F0 - 0.05 * (1.0 / 19.0 + 1.0 / 20.0)) / 1.3, 1.3},
    };
    for (const auto& c : cases) {
        auto t = [&](int i, int j) { return 1.0 + 0.1 * ((c.along_x ? i : j) - 1); };
        auto s = [&](int i, int j) { return c.along_x ? kX[i - 1] : kY[j + 1]; };
        store(STN, t);
        densities([&](int i, int j) { return std::exp(c.h * s(i, j)); }, [](int, int) { return 1.0; });
        run(2);
        EXPECT_NEAR(mu(1, c.i, c.j), c.T * 1430.0 * ratio, 1e-9 * 1430.0) << c.what;
        EXPECT_NEAR(mu(2, c.i, c.j), 460.0, kRel * 460.0) << c.what << ": other carriers isothermal";
        EXPECT_EQ(KSLOT(STP), -1);
    }
}

TEST_F(Mobility, RefinementIndicator) {
    // One-dimensional level on three rows; surface scattering only on the
    // interface row (reference depth 1e-8 cm); force g on the inner columns.
    SIM.LEVEL = ModelLevel::OneD;
    SIM.NYC = 3;
    SIM.NPC = 3 * NX;
    PAR.MO.MS.v = 100.0;
    const double g = force_for(0.5, 1430.0, kVsatE);
    psi = points([&](int i, int) { return g * kX[i - 1]; });

    run(1);
    for (int m = 1; m <= NX - 1 + 2; ++m) EXPECT_EQ(w(10)(m), 0.0) << "MO 3: indicator zero at " << m;

    PAR.OP.MO.v = 5;
    run(1);
    auto sat = [](double mu0, double x) { return 2.0 * mu0 / (1.0 + std::sqrt(1.0 + 4.0 * x * x)); };
    const double md = sat(1430.0, 0.5), ms = sat(638.0, 0.5 * 638.0 / 1430.0);
    const double td = (1430.0 - md) / md;                      // deep rows, mu0 = mu_L
    const double ts = (638.0 - ms) * 638.0 / (1430.0 * ms);    // interface row, mu0 = mu_S
    const double f = 5.0 * 0.8;
    const double expect[] = {f * std::max(td, ts), 0.0, 0.0, f * std::max(td, ts), f * std::fabs(td - ts), 0.0};
    for (int m = 1; m <= 6; ++m) EXPECT_NEAR(w(10)(m), expect[m - 1], 1e-10) << "entry " << m;
}

}  // namespace
}  // namespace model_test
