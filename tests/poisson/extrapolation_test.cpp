// Extrapolation of the Poisson iterates against a direct least-squares solve,
// and its bookkeeping of slots and positions.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "core/grid_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/slot_file.h"
#include "poisson/extrapolation.h"
#include "support/globals_guard.h"
#include "support/slot_file.h"

namespace {

using Vec = std::vector<double>;

Arr1<double> view(Vec& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

// A 4 x 3 grid, a fresh slot file holding the starting potential in SPSI, and
// empty extrapolation history. The shared records are restored afterwards.
class Extrapolation : public support::GuardedTest {
protected:
    static constexpr int NX = 4, NY = 3, NXNY = NX * NY;
    Vec W = Vec(NXNY);
    std::mt19937 rng{20240611};

    void SetUp() override {
        GRD.NX = NX;
        GRD.NY = NY;
        GRD.NXNY = NXNY;
        LIM.EPSM = std::ldexp(1.0, -52);
        SIM.NHIST = SIM.KHIST = 0;
        support::open_slot_file(NXNY);
        Vec psi0 = random_vector(1.0);
        SLTPUT(view(psi0), KSLOT(SPSI), NXNY);
    }
    void TearDown() override { SLTDEL(); }

    Vec random_vector(double scale) {
        std::uniform_real_distribution<double> u(-scale, scale);
        Vec v(NXNY);
        for (double& x : v) x = u(rng);
        return v;
    }
    Vec slot(int entry) {
        Vec v(NXNY);
        SLTGET(view(v), KSLOT(entry), NXNY);
        return v;
    }
    // One Poisson step as the Newton step runs it: ACCEL on the new iterate,
    // then the (extrapolated) potential stored in SPSI.
    Vec step(Vec psi, Vec delta) {
        ACCEL(view(psi), view(delta), view(W));
        SLTPUT(view(psi), KSLOT(SPSI), NXNY);
        return psi;
    }
};

Eigen::VectorXd as_eigen(const Vec& v) { return Eigen::Map<const Eigen::VectorXd>(v.data(), v.size()); }

// The affine combination (1 - sum c_r) psi_J + sum c_r psi_{J-r} with c the
// least-squares minimiser of || delta_J - sum c_r (delta_J - delta_{J-r}) ||,
// solved by a pivoting QR factorisation of the difference matrix.
Eigen::VectorXd reference(const std::deque<Vec>& psis, const std::deque<Vec>& deltas) {
    const int K = static_cast<int>(psis.size()) - 1;  // newest last
    const Eigen::VectorXd dJ = as_eigen(deltas.back()), psiJ = as_eigen(psis.back());
    if (K == 0) return psiJ;
    Eigen::MatrixXd D(dJ.size(), K);
    for (int r = 1; r <= K; ++r) D.col(r - 1) = dJ - as_eigen(deltas[K - r]);
    const Eigen::VectorXd c = D.colPivHouseholderQr().solve(dJ);
    Eigen::VectorXd out = (1.0 - c.sum()) * psiJ;
    for (int r = 1; r <= K; ++r) out += c(r - 1) * as_eigen(psis[K - r]);
    return out;
}

}  // namespace

// Seven steps with unrelated updates, so that every step has a genuine
// minimisation and the cyclic store wraps twice. The Gram table reuses inner
// products formed in earlier steps; with well-conditioned 12-vectors the
// result agrees with the QR solve to rounding (1e-12 on potentials of order 1).
// The first step leaves the potential exactly as it is.
TEST_F(Extrapolation, MatchesLeastSquaresOverTheLastThreeIterates) {
    std::deque<Vec> psis, deltas;  // un-extrapolated iterates and their updates, newest last
    Vec psi = slot(SPSI);
    for (int j = 1; j <= 7; ++j) {
        const Vec delta = random_vector(0.5 / j);
        Vec iterate = psi;
        for (int k = 0; k < NXNY; ++k) iterate[k] += delta[k];
        psis.push_back(iterate);
        deltas.push_back(delta);
        if (psis.size() > 4) {
            psis.pop_front();
            deltas.pop_front();
        }
        const Eigen::VectorXd expect = reference(psis, deltas);
        psi = step(iterate, delta);
        if (j == 1) {
            EXPECT_EQ(psi, iterate) << "first step";
        }
        for (int k = 0; k < NXNY; ++k)
            EXPECT_NEAR(psi[k], expect(k), 1e-12) << "step " << j << ", node " << k + 1;
        EXPECT_EQ(SIM.KHIST, (j - 1) % 3 + 1) << "step " << j;
        EXPECT_EQ(SIM.NHIST, std::min(j, 3)) << "step " << j;
        EXPECT_EQ(slot(SHIS1 + SIM.KHIST - 1), iterate) << "history of step " << j;
        EXPECT_EQ(slot(SUPD1 + SIM.KHIST - 1), delta) << "update of step " << j;
    }
}

// The iterate is stored in SPSI and then handed over to the history by an
// exchange of record numbers: the history slot takes SPSI's record, SPSI the
// history slot's old one (none at first), and no record is lost.
TEST_F(Extrapolation, ExchangesSlotNumbersWithTheHistory) {
    Vec psi = slot(SPSI);
    const int first = KSLOT(SPSI);
    Vec delta = random_vector(0.1);
    ACCEL(view(psi), view(delta), view(W));
    EXPECT_EQ(KSLOT(SHIS1), first);
    EXPECT_EQ(KSLOT(SPSI), -1) << "SPSI left free for the caller's store";
    SLTPUT(view(psi), KSLOT(SPSI), NXNY);
    for (int j = 2; j <= 4; ++j) psi = step(psi, random_vector(0.1));
    // Step 4 reused position 1: SHIS1 took SPSI's record, SPSI the old SHIS1 one.
    EXPECT_EQ(KSLOT(SPSI), first);
    std::vector<int> records{KSLOT(SPSI), KSLOT(SHIS1), KSLOT(SHIS2), KSLOT(SHIS3)};
    std::sort(records.begin(), records.end());
    EXPECT_EQ(std::adjacent_find(records.begin(), records.end()), records.end()) << "records shared";
}

// Two equal updates make the difference vector zero and the Gram matrix
// singular: the step leaves the potential unchanged instead of dividing by zero,
// and the history goes on.
TEST_F(Extrapolation, RepeatedUpdateLeavesThePotential) {
    const Vec delta = random_vector(0.1);
    Vec psi = step(slot(SPSI), delta);
    for (int k = 0; k < NXNY; ++k) psi[k] += delta[k];
    const Vec iterate = psi;
    psi = step(psi, delta);
    EXPECT_EQ(psi, iterate);
    EXPECT_EQ(SIM.NHIST, 2);
    EXPECT_EQ(SIM.KHIST, 2);
}
