// Bernoulli weights of the links: isothermal values against the Bernoulli
// function of the potential differences, the record sharing of the second
// carrier, and the carrier-temperature correction against an extended-
// precision evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "continuity/bernoulli.h"
#include "continuity/bernoulli_weights.h"
#include "continuity/link_test_grid.h"
#include "support/slot_file.h"

namespace {

using link_test::LinkGrid;

// A potential with differences of several thermal voltages in both
// directions and one step of 40 between the two last columns.
double potential(double x, double y) {
    return 4.0 * std::sin(0.9 * x) + 3.0 * y * y - 2.0 * x * y + (x > 4.0 ? 40.0 : 0.0);
}

// One direction of links: step d between the nodes, M links, the slots of the
// first carrier (those of the second follow each of them).
struct Direction {
    const char* name;
    int d, M, plus, minus;
};
std::vector<Direction> directions() {
    return {{"lateral", 1, SIM.NPC - 1, SBPLN, SBMLN},
            {"transversal", GRD.NX, SIM.NPC - GRD.NX, SBPTN, SBMTN}};
}

// B(x) = x/(e^x - 1) in extended precision.
long double bernoulli(long double x) { return x == 0.0L ? 1.0L : x / std::expm1(x); }

// The isothermal weights B(sign*dpsi) and B(-sign*dpsi) of the M links of
// step d, from the Bernoulli function of the run.
void isothermal(const std::vector<double>& psi, double sign, int d, int M,
                std::vector<double>& plus, std::vector<double>& minus) {
    plus.assign(M, 0.0);
    minus.assign(M, 0.0);
    for (int k = 0; k < M; ++k) plus[k] = sign * (psi[k + d] - psi[k]);
    BERFUN(Arr1<double>(plus.data(), M), Arr1<double>(minus.data(), M), short(M));
}

// Expected weight of link k -> k + d for a carrier of sign +1 (channel) or -1
// with temperature T: the argument (sign*dpsi - dT)/T_log and the factor
// 2/((T1 + T2)/T_log), T_log the logarithmic mean of the two temperatures.
long double hot_weight(const std::vector<double>& psi, const std::vector<double>& T, double sign,
                       int k, int d, bool plus) {
    const long double t1 = T[k], t2 = T[k + d], dt = t2 - t1;
    const long double L = dt == 0.0L ? 1.0L / t1 : std::log1p(dt / t1) / dt;
    const long double x = (sign * ((long double)psi[k + d] - psi[k]) - dt) * L;
    const long double f = 2.0L / ((t1 + t2) * L);
    return f * bernoulli(plus ? x : -x);
}

class BernoulliWeights : public LinkGrid {
protected:
    void SetUp() override {
        LinkGrid::SetUp();
        psi_ = field(potential);
    }
    // BERCO on the potential with fresh work arrays.
    void berco(short ncar) {
        std::vector<double> dpsi = work(), bp = work(), bm = work(), tl = work(), tn = work(),
                            tp = work();
        BERCO(view(psi_), view(dpsi), view(bp), view(bm), view(tl), view(tn), view(tp), ncar);
    }
    // Checks the second carrier's slots against its temperature T.
    void expect_hot(const std::vector<double>& T, double sign, int offset, const char* what) {
        for (const auto& dir : directions()) {
            const auto plus = get(dir.plus + offset, dir.M), minus = get(dir.minus + offset, dir.M);
            for (int k = 0; k < dir.M; ++k) {
                // Rounding of the argument, amplified by up to |x| ~ 40 in B, and of
                // BERFUN itself stay far below 1e-12 relative.
                const long double ep = hot_weight(psi_, T, sign, k, dir.d, true);
                const long double em = hot_weight(psi_, T, sign, k, dir.d, false);
                EXPECT_NEAR(plus[k], ep, 1e-12 * ep) << what << ", " << dir.name << " B(x), link " << k + 1;
                EXPECT_NEAR(minus[k], em, 1e-12 * em) << what << ", " << dir.name << " B(-x), link " << k + 1;
            }
        }
    }
    std::vector<double> psi_;
};

}  // namespace

TEST_F(BernoulliWeights, IsothermalWeightsAreTheBernoulliFunctionOfThePotentialDifferences) {
    berco(2);
    for (const auto& dir : directions()) {
        std::vector<double> plus, minus;
        isothermal(psi_, 1.0, dir.d, dir.M, plus, minus);
        EXPECT_EQ(get(dir.plus, dir.M), plus) << dir.name << " B(x), channel carriers";
        EXPECT_EQ(get(dir.minus, dir.M), minus) << dir.name << " B(-x), channel carriers";
        isothermal(psi_, -1.0, dir.d, dir.M, plus, minus);
        EXPECT_EQ(get(dir.plus + 1, dir.M), plus) << dir.name << " B(x), other carriers";
        EXPECT_EQ(get(dir.minus + 1, dir.M), minus) << dir.name << " B(-x), other carriers";
    }
}

TEST_F(BernoulliWeights, IsothermalSecondCarrierSharesTheRecordsExchanged) {
    berco(2);
    for (const auto& dir : directions()) {
        EXPECT_EQ(KSLOT(dir.plus + 1), KSLOT(dir.minus)) << dir.name;
        EXPECT_EQ(KSLOT(dir.minus + 1), KSLOT(dir.plus)) << dir.name;
    }
    const auto records = KSLOT;
    berco(2);
    for (int s = SBMLN; s <= SBPTP; ++s) EXPECT_EQ(KSLOT(s), records(s)) << "slot " << s << " moved";
    put(SGEN, work(), 1);
    EXPECT_EQ(KSLOT(SGEN), 5) << "two calls used the four records of the channel carriers only";
}

TEST_F(BernoulliWeights, ChannelCarriersOnlyLeaveTheOtherSlotsAbsent) {
    berco(1);
    for (const auto& dir : directions()) {
        EXPECT_NE(KSLOT(dir.plus), -1) << dir.name;
        EXPECT_NE(KSLOT(dir.minus), -1) << dir.name;
        EXPECT_EQ(KSLOT(dir.plus + 1), -1) << dir.name;
        EXPECT_EQ(KSLOT(dir.minus + 1), -1) << dir.name;
    }
}

TEST_F(BernoulliWeights, CarrierTemperatureCorrection) {
    const int n = GRD.NXNY;
    struct Case {
        const char* what;
        std::vector<double> tn, tp;
    };
    // Temperatures a few ulps apart above 2: the log mean must stay 1/T, where
    // ln of the rounded ratio T2/T1 would give 0 or far too much.
    std::vector<double> ulps(n, 3.0);
    for (int k = 1; k < n; k += 2) ulps[k] = std::nextafter(3.0, 4.0);
    const Case cases[] = {
        {"equal temperatures of 2 at both ends", std::vector<double>(n, 2.0),
         std::vector<double>(n, 2.0)},
        {"graded temperatures",
         field([](double x, double y) { return 1.0 + 0.3 * (x + 3.0) + 2.0 * y; }),
         field([](double x, double y) { return 1.5 + 0.2 * std::cos(x) + y * y; })},
        {"temperatures one ulp apart", ulps, ulps},
    };
    for (const auto& c : cases) {
        support::open_slot_file(GRD.NXNY);
        put(STN, c.tn, GRD.NPSI);
        put(STP, c.tp, GRD.NPSI);
        berco(2);
        expect_hot(c.tn, 1.0, 0, c.what);
        expect_hot(c.tp, -1.0, 1, c.what);
    }
}

TEST_F(BernoulliWeights, UnitTemperaturesGiveTheIsothermalWeightsInRecordsOfTheirOwn) {
    put(STN, std::vector<double>(GRD.NXNY, 1.0), GRD.NPSI);
    put(STP, std::vector<double>(GRD.NXNY, 1.0), GRD.NPSI);
    berco(2);
    for (const auto& dir : directions()) {
        std::vector<double> plus, minus;
        isothermal(psi_, 1.0, dir.d, dir.M, plus, minus);
        EXPECT_EQ(get(dir.plus, dir.M), plus) << dir.name;
        EXPECT_EQ(get(dir.minus, dir.M), minus) << dir.name;
        isothermal(psi_, -1.0, dir.d, dir.M, plus, minus);
        EXPECT_EQ(get(dir.plus + 1, dir.M), plus) << dir.name;
        EXPECT_EQ(get(dir.minus + 1, dir.M), minus) << dir.name;
    }
    for (int s = SBMLN; s <= SBPTP; ++s)
        for (int t = s + 1; t <= SBPTP; ++t) EXPECT_NE(KSLOT(s), KSLOT(t)) << "slots " << s << ", " << t;
}

// Once the other carriers' temperature appears, their weights move out of the
// shared records; writing them must not overwrite the channel carriers' weights.
TEST_F(BernoulliWeights, SecondCarrierTemperatureUnsharesTheRecords) {
    berco(2);
    const auto tp = field([](double x, double y) { return 1.2 + 0.1 * x * x + y; });
    put(STP, tp, GRD.NPSI);
    berco(2);
    for (const auto& dir : directions()) {
        for (int s : {dir.plus + 1, dir.minus + 1}) {
            EXPECT_NE(KSLOT(s), KSLOT(dir.plus)) << dir.name << " slot " << s;
            EXPECT_NE(KSLOT(s), KSLOT(dir.minus)) << dir.name << " slot " << s;
        }
        std::vector<double> plus, minus;
        isothermal(psi_, 1.0, dir.d, dir.M, plus, minus);
        EXPECT_EQ(get(dir.plus, dir.M), plus) << dir.name << ": channel carriers intact";
        EXPECT_EQ(get(dir.minus, dir.M), minus) << dir.name << ": channel carriers intact";
    }
    expect_hot(tp, -1.0, 1, "other carriers hot");
    const auto records = KSLOT;
    berco(2);
    for (int s = SBMLN; s <= SBPTP; ++s) EXPECT_EQ(KSLOT(s), records(s)) << "slot " << s << " moved";
}
