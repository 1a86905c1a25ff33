// The tridiagonal kernels of the line solves: twisted factorisation and solve,
// bidiagonal sweep.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "poisson/tridiagonal_factors.h"

namespace {

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

}  // namespace

// Twisted factorisation and solve on random definite tridiagonal systems of
// both signs. The matrices are diagonally dominant by at least 0.1, so their
// condition is modest and the solve is accurate to a few hundred roundings.
TEST(TwistedTridiagonal, SolvesDefiniteSystems) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0), margin(0.1, 1.0);
    for (int N : {1, 2, 3, 4, 5, 8, 17, 66, 301}) {
        for (double sign : {-1.0, 1.0}) {
            std::vector<double> d(N), e(N, 0.0), f(N), z(N);
            for (int i = 0; i < N - 1; ++i) e[i] = u(rng);
            for (int i = 0; i < N; ++i) {
                const double off = (i > 0 ? std::abs(e[i - 1]) : 0.0) + (i < N - 1 ? std::abs(e[i]) : 0.0);
                d[i] = sign * (off + margin(rng));
                z[i] = u(rng);
            }
            Eigen::MatrixXd A = Eigen::MatrixXd::Zero(N, N);
            for (int i = 0; i < N; ++i) A(i, i) = d[i];
            for (int i = 0; i < N - 1; ++i) A(i, i + 1) = A(i + 1, i) = e[i];
            const Eigen::VectorXd ref = A.partialPivLu().solve(Eigen::Map<Eigen::VectorXd>(z.data(), N));
            const std::vector<double> d0 = d;
            TRIFAC(view(d), view(e), view(f), N);
            TRISOL(view(e), view(z), view(f), N);
            EXPECT_EQ(d, d0) << "the diagonal is only read";
            double err = 0.0;
            for (int i = 0; i < N; ++i) err = std::max(err, std::abs(z[i] - ref(i)));
            EXPECT_LT(err, 1e-13 * ref.cwiseAbs().maxCoeff() + 1e-15) << "N " << N << " sign " << sign;
        }
    }
}

// The small orders by hand: N = 1 is a division, N = 2 eliminates downwards
// into the meeting row K = 2.
TEST(TwistedTridiagonal, SmallOrdersByHand) {
    std::vector<double> d{-4.0}, e{0.0}, f(1), z{2.0};
    TRIFAC(view(d), view(e), view(f), 1);
    EXPECT_EQ(f[0], -0.25);
    TRISOL(view(e), view(z), view(f), 1);
    EXPECT_EQ(z[0], -0.5);

    std::vector<double> d2{-2.0, -3.0}, e2{1.0, 0.0}, f2(2), z2{1.0, 2.0};
    TRIFAC(view(d2), view(e2), view(f2), 2);
    EXPECT_DOUBLE_EQ(f2[0], -0.5);          // 1 / D(1)
    EXPECT_DOUBLE_EQ(f2[1], -1.0 / 2.5);    // 1 / (D(2) - E(1)^2 / D(1))
    EXPECT_DOUBLE_EQ(e2[0], -0.5);          // E(1) / P(1)
    TRISOL(view(e2), view(z2), view(f2), 2);
    EXPECT_DOUBLE_EQ(z2[0], -1.0);          // solution of [-2 1; 1 -3] x = [1; 2]
    EXPECT_DOUBLE_EQ(z2[1], -1.0);
}

// The grouped sweep gives exactly the plain recurrence for every length around
// the group size of eight.
TEST(BidiagonalSweep, EqualsPlainRecurrence) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int N = 0; N <= 26; ++N) {
        for (int dir : {1, -1}) {
            std::vector<double> e(N + 1), z(N + 1);
            for (double& x : e) x = u(rng);
            for (double& x : z) x = u(rng);
            std::vector<double> plain = z;
            if (dir == 1)
                for (int i = 1; i < N; ++i) plain[i] -= e[i - 1] * plain[i - 1];
            else
                for (int i = N - 2; i >= 0; --i) plain[i] -= e[i] * plain[i + 1];
            BIDIA(view(e), view(z), dir, N);
            EXPECT_EQ(z, plain) << "N " << N << " DIR " << dir;
        }
    }
}

// A matrix of independent rows laid end to end (the zero coupling at every row
// end) is solved row by row side by side; the result is exactly that of the
// five steps of the twisted solve written with plain recurrences, wherever the
// meeting row falls: inside a row or at a row start.
TEST(TwistedTridiagonal, RowsSideBySideEqualThePlainTwistedSolve) {
    struct Case {
        const char* what;
        int rows, L;
    };
    const Case cases[] = {
        {"11 rows of 7: meeting index 39 inside row 6", 11, 7},
        {"10 rows of 5: meeting index 26 at the start of row 6", 10, 5},
        {"9 rows of 66: meeting index 298 inside row 5", 9, 66},
        {"8 rows of 2: shortest rows, meeting index 9 at the start of row 5", 8, 2},
    };
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1.0, 1.0), margin(0.1, 1.0);
    for (const auto& c : cases) {
        const int N = c.rows * c.L;
        std::vector<double> d(N), e(N, 0.0), f(N), z(N);
        for (int i = 0; i < N - 1; ++i) e[i] = (i + 1) % c.L == 0 ? 0.0 : u(rng);
        for (int i = 0; i < N; ++i) {
            d[i] = -(2.0 + margin(rng));
            z[i] = u(rng);
        }
        TRIFAC(view(d), view(e), view(f), N);
        std::vector<double> plain = z;
        const int K = (N - 1) / 2 + 2 - N % 2;
        auto Z = [&](int i) -> double& { return plain[i - 1]; };
        auto E = [&](int i) { return e[i - 1]; };
        for (int i = 2; i <= K - 1; ++i) Z(i) -= E(i - 1) * Z(i - 1);
        for (int i = N - 1; i >= K + 1; --i) Z(i) -= E(i) * Z(i + 1);
        if (K > 1) Z(K) -= E(K - 1) * Z(K - 1);
        if (K < N) Z(K) -= E(K) * Z(K + 1);
        for (int i = 1; i <= N; ++i) Z(i) *= f[i - 1];
        for (int i = K - 1; i >= 1; --i) Z(i) -= E(i) * Z(i + 1);
        for (int i = K + 1; i <= N; ++i) Z(i) -= E(i - 1) * Z(i - 1);
        TRISOL(view(e), view(z), view(f), N);
        EXPECT_EQ(z, plain) << c.what;
    }
}
