// Recombination (bulk, gate interface, film bottom) and impact-ionisation
// generation on the small grid of the model tests, against closed forms,
// difference quotients and hand-computed rates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model_setup.h"
#include "physics/recombination.h"

namespace model_test {
namespace {

class Recombination : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        auto& RE = PAR.RE;
        RE.T(1).v = 1e-6;
        RE.T(2).v = 3e-7;
        RE.C(1).v = 2.8e-31 * C0 * C0;
        RE.C(2).v = 9.9e-32 * C0 * C0;
        RE.S(1).v = 100.0 / L0;
        RE.S(2).v = 300.0 / L0;
        RE.V(1).v = 50.0 / L0;
        RE.V(2).v = 700.0 / L0;
    }
    // Rate and derivative for densities c (carrier k) and co (the other one).
    void rate(const PointFn& c, const PointFn& co, short k) {
        C = points(c);
        R = points([](int, int) { return -5.0; });  // stale content
        D = points(co);
        RECOMB(view(R), view(D), view(C), k);
    }
    std::vector<double> R, D, C;
};

const double ni = NI / C0;

TEST_F(Recombination, ZeroAtEquilibrium) {
    // c * co = ni^2 exactly: the densities are ni times reciprocal powers of two.
    auto c = [](int i, int j) { return std::ldexp(ni, i - j); };
    auto co = [](int i, int j) { return std::ldexp(ni, j - i); };
    for (bool film : {false, true}) {
        SCL.LSOI = film;
        for (short k : {1, 2}) {
            rate(c, co, k);
            for (int m = 0; m < NPSI; ++m) EXPECT_EQ(R[m], 0.0) << "film " << film << " k " << k << " at " << m + 1;
        }
    }
}

TEST_F(Recombination, InteriorRateWithEqualLifetimes) {
    // tau_k = tau_o = tau, no Auger, c = co = ni*e: R = ni (e - 1) / (2 tau).
    PAR.RE.T(1).v = PAR.RE.T(2).v = 2e-6;
    PAR.RE.C(1).v = PAR.RE.C(2).v = 0.0;
    for (double e : {0.25, 1.0, 3.0, 1e3}) {
        rate([&](int, int) { return ni * e; }, [&](int, int) { return ni * e; }, 1);
        const double expect = ni * (e - 1.0) / (2.0 * 2e-6);
        for (int j = 2; j <= NYSI - 1; ++j)
            for (int i = 1; i <= NX; ++i)
                EXPECT_NEAR(R[at(i, j)], expect, 1e-14 * std::fabs(expect) + 1e-300) << "e " << e;
    }
}

TEST_F(Recombination, SurfaceRateWithEqualVelocities) {
    // s_k = s_o = s, c = co = ni*e: the flux s ni (e - 1) / 2 per interface
    // area, divided by h, half the first (last) silicon spacing, gives the
    // volume rate of the boundary box; the contact points and, without a film,
    // the substrate row get zero whatever the arrays held.
    const double e = 40.0, s = 250.0 / L0, v = 80.0 / L0;
    PAR.RE.S(1).v = PAR.RE.S(2).v = s;
    PAR.RE.V(1).v = PAR.RE.V(2).v = v;
    auto dens = [&](int, int) { return ni * e; };
    for (bool film : {false, true}) {
        SCL.LSOI = film;
        rate(dens, dens, 2);
        const double top = s * ni * (e - 1.0) / 2.0 / 0.1;      // h = 0.2/2
        const double bottom = v * ni * (e - 1.0) / 2.0 / 10.0;  // h = 20/2
        for (int i = 1; i <= NX; ++i) {
            const bool contact = i == 1 || i == NX;
            EXPECT_NEAR(R[at(i, 1)], contact ? 0.0 : top, 1e-14 * top) << "interface column " << i;
            EXPECT_NEAR(R[at(i, NYSI)], film ? bottom : 0.0, 1e-14 * bottom) << "film " << film << " column " << i;
            if (contact) {
                EXPECT_EQ(D[at(i, 1)], 0.0);
            }
            if (!film) {
                EXPECT_EQ(D[at(i, NYSI)], 0.0);
            }
        }
    }
}

TEST_F(Recombination, DerivativeMatchesDifferenceQuotient) {
    // Unequal lifetimes, Auger terms and velocities, densities far from
    // equilibrium. Central quotient with step 1e-6 c: its truncation error is
    // ~1e-12 relative for these smooth rational functions, its rounding error
    // ~1e-16 |R| / 1e-6 c, which dominates where the rate hardly depends on c
    // (a saturated surface rate); the tolerance covers both with margin.
    SCL.LSOI = true;
    PAR.RE.C(1).v *= 1e10;  // Auger comparable to SRH at these densities
    PAR.RE.C(2).v *= 1e10;
    auto c = [](int i, int j) { return ni * (1.0 + 3.0 * i) * std::pow(10.0, j); };
    auto co = [](int i, int j) { return ni * (7.0 - i) * std::pow(10.0, 6 - j); };
    for (short k : {1, 2}) {
        rate(c, co, k);
        const auto dR = D;
        for (int m = 0; m < NPSI; ++m) {
            const int i = m % NX + 1, j = m / NX + 1;
            if (j == 1 && (i == 1 || i == NX)) continue;  // contacts
            const double dc = 1e-6 * c(i, j);
            rate([&](int a, int b) { return c(a, b) + (a == i && b == j ? dc : 0.0); }, co, k);
            const double up = R[m];
            rate([&](int a, int b) { return c(a, b) - (a == i && b == j ? dc : 0.0); }, co, k);
            const double down = R[m];
            const double quotient = (up - down) / (2.0 * dc);
            const double rounding = 1e-8 * std::fabs(up) / c(i, j);
            EXPECT_NEAR(dR[m], quotient, 1e-8 * std::fabs(quotient) + rounding)
                << "k " << k << " at " << i << "," << j;
        }
    }
}

TEST_F(Recombination, BothCarriersSeeTheSameRate) {
    // The rate belongs to the pair: the equation of carrier 2 with the roles of
    // the densities exchanged gives the rate of the equation of carrier 1.
    SCL.LSOI = true;
    auto a = [](int i, int j) { return ni * (2.0 + i * j); };
    auto b = [](int i, int j) { return ni * 1e3 / (1.0 + i + j); };
    rate(a, b, 1);
    const auto R1 = R;
    rate(b, a, 2);
    for (int m = 0; m < NPSI; ++m) EXPECT_NEAR(R[m], R1[m], 1e-14 * std::fabs(R1[m])) << m + 1;
}

class Generation : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        PAR.RE.A(1).v = 2.0;
        PAR.RE.A(2).v = 3.0;
        PAR.RE.B(1).v = -100.0;
        PAR.RE.B(2).v = -200.0;
    }
    // Link current densities of carrier c: lateral jl, transversal jt.
    void currents(int c, double jl, double jt) {
        store(carrier_slot(SJLN, c), [&](int, int) { return jl; }, NPSI - 1);
        store(carrier_slot(SJTN, c), [&](int, int) { return jt; }, NPSI - NX);
    }
    std::vector<double> run(const PointFn& p) {
        auto psi = points(p);
        GENRAT(view(psi), w(5), w(6), w(7), w(8), w(9));
        std::vector<double> g(work[8].begin(), work[8].begin() + NPSI);
        EXPECT_EQ(load(SGEN), g) << "stored rate";
        return g;
    }
};

TEST_F(Generation, NothingWithoutField) {
    currents(1, 5.0, 2.0);
    currents(2, -5.0, 1.0);
    for (double g : run([](int, int) { return 1.5; })) EXPECT_EQ(g, 0.0);
}

TEST_F(Generation, LateralFieldAlongTheCurrent) {
    // psi = -E0 x: field E0 along +x on the inner columns. Channel carriers
    // carry J1 = j, the other carriers J2 = -j (their current also along +x).
    struct Case {
        const char* what;
        double E0, j1, j2;
        double expect;  // rate on the inner columns
    };
    const double j = 7.0;
    const Case cases[] = {
        {"below both onsets (5 and 6)", 4.99, j, -j, 0.0},
        {"channel carriers above 5 % of |B1|", 5.01, j, -j, 2.0 * j * std::exp(-100.0 / 5.01)},
        {"both above: other carriers above 3 % of |B2|", 6.1, j, -j,
         2.0 * j * std::exp(-100.0 / 6.1) + 3.0 * j * std::exp(-200.0 / 6.1)},
        {"currents against the field", 6.1, -j, j, 0.0},
        {"no current", 50.0, 0.0, 0.0, 0.0},
        {"current of the other carriers only", 8.0, 0.0, -j, 3.0 * j * std::exp(-200.0 / 8.0)},
    };
    for (const auto& c : cases) {
        currents(1, c.j1, 0.0);
        currents(2, c.j2, 0.0);
        const auto g = run([&](int i, int) { return -c.E0 * kX[i - 1]; });
        for (int jj = 1; jj <= NYSI; ++jj) {
            for (int i = 2; i <= 4; ++i) EXPECT_NEAR(g[at(i, jj)], c.expect, 1e-13 * c.expect) << c.what;
            EXPECT_EQ(g[at(1, jj)], 0.0) << c.what << ": end columns carry no lateral current";
            EXPECT_EQ(g[at(NX, jj)], 0.0) << c.what;
        }
    }
}

TEST_F(Generation, TransversalCurrentAndTheSiliconBottom) {
    // psi = -E0 y: field E0 into the depth, channel current j into the depth.
    // No current leaves through the interface; the substrate row takes the
    // current of its link, a film bottom none.
    const double E0 = 10.0, j = 4.0;
    const double g0 = 2.0 * j * std::exp(-100.0 / E0);
    currents(1, 0.0, j);
    currents(2, 0.0, 0.0);
    for (bool film : {false, true}) {
        SCL.LSOI = film;
        const auto g = run([&](int, int jj) { return -E0 * kY[jj + 1]; });
        for (int i = 1; i <= NX; ++i) {
            EXPECT_EQ(g[at(i, 1)], 0.0) << "interface row";
            for (int jj = 2; jj <= NYSI - 1; ++jj) EXPECT_NEAR(g[at(i, jj)], g0, 1e-13 * g0);
            EXPECT_NEAR(g[at(i, NYSI)], film ? 0.0 : g0, 1e-13 * g0) << "film " << film;
        }
    }
}

}  // namespace
}  // namespace model_test
