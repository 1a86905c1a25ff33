// Space charge and incomplete ionisation against closed forms and against
// numerical derivatives of the returned charge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/scales.h"
#include "core/sp.h"
#include "io/slot_file.h"
#include "poisson/space_charge.h"
#include "support/globals_guard.h"

namespace {

// Scales of the 1 um n-channel device at 300 K.
constexpr double UT = 0.025852;
constexpr double C0 = 2.5857e16;
constexpr double NI = 1.393e10 / C0;
// Distinct band-edge densities, so that exchanging them shows.
constexpr double NCPHYS = 2.86e19 / C0;
constexpr double NVPHYS = 3.10e19 / C0;

double per_cm3(double c) { return c / C0; }

// The scales and parameters of the device, set by hand (the shared records are
// restored afterwards).
class SpaceCharge : public support::GuardedTest {
protected:
    void SetUp() override {
        SCL.UT = UT;
        SCL.C0 = C0;
        SCL.NC = NCPHYS;
        SCL.NV = NVPHYS;
        PAR.OP.IN.v = NI;
        PAR.DE.C.v = 1;
        PAR.OP.ED.v = -1.0;
        PAR.OP.EA.v = -1.0;
        mark_slots_absent();
    }
    // Donor and acceptor factors of 45 meV levels, as the scaling step forms them.
    static double gd() { return 2.0 * std::exp(0.045 / UT); }
    static double ga() { return 4.0 * std::exp(0.045 / UT); }
};

// The blend limits as the routine forms them from their single-precision literals.
double clow() { return sp(1.0e18f) / C0; }
double chigh() { return sp(1.0e19f) / C0; }

// Ionised concentration and derivative increment of one point.
struct Ionised {
    double c, d;
};
Ionised ionize_one(double c, double carr, double cref, double g, double d0, bool lder = true) {
    double C = c, D = d0, A = carr;
    IONIZE(Arr1<double>(&C, 1), Arr1<double>(&D, 1), Arr1<double>(&A, 1), cref, g, lder, 1);
    return {C, D};
}

TEST_F(SpaceCharge, IonisedFractionAndDerivativeAtHandValues) {
    // CARR is chosen so that r = G * CARR / CREF is 1 or 3; the derivative
    // array starts at 0.5 to show that the routine adds to it.
    const double G = gd(), CREF = NCPHYS;
    const double r1 = CREF / G, r3 = 3.0 * CREF / G;
    struct Case {
        const char* what;
        double c, carr, expect_c, expect_dd;  // expect_dd: increment of D, in units of c
        double tol;
    };
    const double lo = clow(), hi = chigh(), mid = per_cm3(5e18);
    const Case cases[] = {
        // Below 1E18: c/(1 + r) and c r/(1 + r)^2; double arithmetic only.
        {"1E17, r = 1: half ionised", per_cm3(1e17), r1, 0.5, 0.25, 1e-14},
        {"1E17, r = 3: quarter ionised", per_cm3(1e17), r3, 0.25, 3.0 / 16.0, 1e-14},
        {"exactly 1E18 uses the full formula", lo, r1, 0.5, 0.25, 1e-14},
        // Blend: f = 4/9 at 5E18; the single-precision limits shift f by ~1e-8.
        {"5E18, r = 1: blend 4/9 + (5/9)/2", mid, r1, 13.0 / 18.0, 5.0 / 36.0, 1e-7},
        {"exactly 1E19: fully ionised, no derivative", hi, r1, 1.0, 0.0, 1e-15},
        {"2E19: untouched", per_cm3(2e19), r1, 1.0, 0.0, 0.0},
    };
    for (const auto& k : cases) {
        const Ionised got = ionize_one(k.c, k.carr, CREF, G, 0.5);
        EXPECT_NEAR(got.c / k.c, k.expect_c, k.tol) << k.what;
        EXPECT_NEAR((got.d - 0.5) / k.c, k.expect_dd, k.tol) << k.what;
    }
}

TEST_F(SpaceCharge, IonisationIsContinuousAtBothBlendLimits) {
    const double G = ga(), CREF = NVPHYS, carr = 2.0 * CREF / G;  // r = 2
    for (const double c : {clow(), chigh()}) {
        const Ionised below = ionize_one(c * (1.0 - 1e-12), carr, CREF, G, 0.0);
        const Ionised above = ionize_one(c * (1.0 + 1e-12), carr, CREF, G, 0.0);
        // Relative jump of order 1e-12 from the shifted argument itself.
        EXPECT_NEAR(below.c / above.c, 1.0, 1e-11) << c;
    }
}

TEST_F(SpaceCharge, DerivativeMatchesNumericalDifferentiation) {
    // The carrier density follows the potential exponentially, so the
    // derivative increment must equal -dC/d(ln CARR). Central differences with
    // step 1e-6 in ln CARR: truncation ~1e-12, rounding ~1e-10 relative.
    const double G = gd(), CREF = NCPHYS;
    for (const double c : {per_cm3(1e16), clow(), per_cm3(3e18), per_cm3(9e18), per_cm3(2e19)}) {
        for (const double r : {0.01, 1.0, 30.0}) {
            const double carr = r * CREF / G, h = 1e-6;
            const double up = ionize_one(c, carr * std::exp(h), CREF, G, 0.0).c;
            const double dn = ionize_one(c, carr * std::exp(-h), CREF, G, 0.0).c;
            const double fd = -(up - dn) / (2.0 * h);
            EXPECT_NEAR(ionize_one(c, carr, CREF, G, 0.0).d, fd, 1e-8 * c) << c << " r " << r;
        }
    }
}

TEST_F(SpaceCharge, WithoutDerivativeTheDerivativeArrayIsUntouched) {
    const Ionised got = ionize_one(per_cm3(1e17), NCPHYS / gd(), NCPHYS, gd(), 0.5, false);
    EXPECT_EQ(got.d, 0.5);
    EXPECT_NEAR(got.c, per_cm3(1e17) / 2.0, 1e-14 * per_cm3(1e17));
}

// Silicon arrays of a few points for CHARGE.
struct Points {
    std::vector<double> rho, cn, cp, don, acc, w1, w2;
    explicit Points(int n) : rho(n), cn(n), cp(n), don(n), acc(n), w1(n, -7.0), w2(n, -7.0) {}
    void charge(bool lder) {
        const int n = static_cast<int>(rho.size());
        CHARGE(Arr1<double>(rho.data(), n), Arr1<double>(cn.data(), n), Arr1<double>(cp.data(), n),
               Arr1<double>(don.data(), n), Arr1<double>(acc.data(), n),
               Arr1<double>(w1.data(), n), Arr1<double>(w2.data(), n), lder);
    }
};

TEST_F(SpaceCharge, CompleteIonisationGivesTheNetChargeAndCarrierSum) {
    const std::vector<double> n = {1e-3, 2.0, 50.0, 0.0}, p = {40.0, 0.5, 1e-6, 3.0};
    const std::vector<double> nd = {0.0, 3.0, 500.0, 1.0}, na = {38.0, 1.0, 0.0, 2.0};
    struct Case {
        const char* what;
        short channel;
        double sign;  // the mirrored frame returns minus the physical charge
    };
    const Case cases[] = {{"n-channel", 1, 1.0}, {"p-channel, mirrored", -1, -1.0}};
    for (const auto& k : cases) {
        PAR.DE.C.v = k.channel;
        GRD.NPSI = 4;
        Points pt(4);
        for (int i = 0; i < 4; ++i) {
            pt.cn[i] = k.channel == 1 ? n[i] : p[i];
            pt.cp[i] = k.channel == 1 ? p[i] : n[i];
            pt.don[i] = nd[i];
            pt.acc[i] = na[i];
        }
        pt.charge(true);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(pt.rho[i], k.sign * (p[i] - n[i] + nd[i] - na[i])) << k.what << i;
            EXPECT_DOUBLE_EQ(pt.w2[i], n[i] + p[i]) << k.what << i;
            EXPECT_EQ(pt.don[i], nd[i]) << k.what;
            EXPECT_EQ(pt.acc[i], na[i]) << k.what;
            EXPECT_EQ(pt.w1[i], -7.0) << "W1 is not needed without temperatures";
        }
    }
}

TEST_F(SpaceCharge, WithoutDerivativeTheWorkArraysAreUntouched) {
    PAR.OP.ED.v = gd();
    GRD.NPSI = 2;
    Points pt(2);
    pt.cn = {1.0, 2.0};
    pt.cp = {0.5, 0.1};
    pt.don = {3.0, 4.0};
    pt.acc = {0.0, 1.0};
    pt.charge(false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pt.w1[i], -7.0);
        EXPECT_EQ(pt.w2[i], -7.0);
    }
}

// Physical space charge of Boltzmann carriers in equilibrium at potential psi
// with incomplete ionisation of both dopants (both below 1E18 cm^-3).
double rho_physical(double psi, double nd, double na) {
    const double n = NI * std::exp(psi), p = NI * std::exp(-psi);
    const double ndp = nd / (1.0 + 2.0 * std::exp(0.045 / UT) * n / NCPHYS);
    const double nam = na / (1.0 + 4.0 * std::exp(0.045 / UT) * p / NVPHYS);
    return p - n + ndp - nam;
}

TEST_F(SpaceCharge, IncompleteIonisationOfBoltzmannCarriersInBothFrames) {
    // The potentials span depletion of either carrier and near-degenerate
    // electrons and holes (n or p of order N_C, N_V). In the mirrored frame
    // the potential, the carrier roles and the stored NC, NV are exchanged; the
    // donors must still see the physical electrons and the physical N_C.
    const double nd = per_cm3(8e17), na = per_cm3(3e17);
    const std::vector<double> psis = {-21.0, -15.0, -2.0, 0.0, 3.0, 12.0, 18.0, 21.5};
    const int n = static_cast<int>(psis.size());
    struct Case {
        const char* what;
        short channel;
    };
    const Case cases[] = {{"n-channel", 1}, {"p-channel, mirrored", -1}};
    for (const auto& k : cases) {
        PAR.DE.C.v = k.channel;
        PAR.OP.ED.v = gd();
        PAR.OP.EA.v = ga();
        SCL.NC = k.channel == 1 ? NCPHYS : NVPHYS;
        SCL.NV = k.channel == 1 ? NVPHYS : NCPHYS;
        GRD.NPSI = n;
        // RHO in the frame of the call for the physical potentials psis + shift.
        auto evaluate = [&](double shift, bool lder) {
            Points pt(n);
            for (int i = 0; i < n; ++i) {
                const double psi = psis[i] + shift;
                const double el = NI * std::exp(psi), ho = NI * std::exp(-psi);
                pt.cn[i] = k.channel == 1 ? el : ho;
                pt.cp[i] = k.channel == 1 ? ho : el;
                pt.don[i] = nd;
                pt.acc[i] = na;
            }
            pt.charge(lder);
            return pt;
        };
        const Points pt = evaluate(0.0, true);
        const double h = 1e-5;
        const Points up = evaluate(h, false), dn = evaluate(-h, false);
        for (int i = 0; i < n; ++i) {
            const double psi = psis[i];
            const double scale = NI * std::exp(std::abs(psi)) + nd + na;  // largest term
            // Rounding of a few terms of this size: 1e-13 relative.
            EXPECT_NEAR(pt.rho[i], (k.channel == 1 ? 1.0 : -1.0) * rho_physical(psi, nd, na),
                        1e-13 * scale)
                << k.what << " psi " << psi;
            // D = -d(rho_physical)/d(psi) in both frames (the mirrored charge and
            // potential both change sign). Central differences, h = 1e-5:
            // truncation ~2e-11, rounding ~1e-11 relative to the largest term.
            const double drho = (up.rho[i] - dn.rho[i]) / (2.0 * h);
            EXPECT_NEAR(pt.w2[i], (k.channel == 1 ? -1.0 : 1.0) * drho, 1e-8 * scale)
                << k.what << " psi " << psi;
            EXPECT_GT(pt.w2[i], 0.0);
        }
    }
}

TEST_F(SpaceCharge, DegenerateDopingStaysFullyIonised) {
    PAR.OP.ED.v = gd();
    PAR.OP.EA.v = ga();
    GRD.NPSI = 1;
    Points pt(1);
    pt.cn = {400.0};
    pt.cp = {1e-9};
    pt.don = {per_cm3(2e19)};
    pt.acc = {per_cm3(1.5e19)};
    pt.charge(true);
    EXPECT_EQ(pt.don[0], per_cm3(2e19));
    EXPECT_EQ(pt.acc[0], per_cm3(1.5e19));
    EXPECT_DOUBLE_EQ(pt.w2[0], 400.0 + 1e-9);
}

// Slot file of a tiny grid for the carrier-temperature arrays.
class SpaceChargeHot : public SpaceCharge {
protected:
    void SetUp() override {
        SpaceCharge::SetUp();
        GRD.NX = 3;
        GRD.NY = 1;
        GRD.NXNY = 3;
        GRD.NPSI = 3;
        SLTOPN(GRD.NXNY);
    }
    void TearDown() override {
        SLTDEL();
        SpaceCharge::TearDown();
    }
    void store(int slot, std::vector<double> v) {
        SLTPUT(Arr1<double>(v.data(), 3), KSLOT(slot), 3);
    }
};

TEST_F(SpaceChargeHot, CarrierTemperaturesDivideTheCarrierTerms) {
    const std::vector<double> n = {2.0, 10.0, 0.3}, p = {1.0, 0.0, 4.0};
    const std::vector<double> tn = {2.0, 5.0, 1.5}, tp = {4.0, 1.0, 1.0};
    struct Case {
        const char* what;
        bool with_tn, with_tp;
    };
    const Case cases[] = {
        {"both temperatures: n/Tn + p/Tp", true, true},
        {"only the channel-carrier temperature: isothermal", true, false},
        {"only the other-carrier temperature: isothermal", false, true},
    };
    for (const auto& k : cases) {
        KSLOT(STN) = -1;
        KSLOT(STP) = -1;
        if (k.with_tn) store(STN, tn);
        if (k.with_tp) store(STP, tp);
        Points pt(3);
        pt.cn = n;
        pt.cp = p;
        pt.don = {1.0, 1.0, 1.0};
        pt.acc = {0.0, 0.0, 0.0};
        pt.charge(true);
        for (int i = 0; i < 3; ++i) {
            const double expect =
                k.with_tn && k.with_tp ? n[i] / tn[i] + p[i] / tp[i] : n[i] + p[i];
            EXPECT_DOUBLE_EQ(pt.w2[i], expect) << k.what << i;
        }
    }
}

}  // namespace
