// The direct solver of the five-point continuity systems against a dense direct
// solve, in both orientations of the block.
#include <gtest/gtest.h>

#include <eigen3/Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "continuity/band_solver.h"
#include "support/temp_dir.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A five-point system on a block of nx columns and nrow rows, node k = i + (j-1)*nx.
struct FivePoint {
    int nx, nrow;
    std::vector<double> N, W, D, E, S, R;

    int size() const { return nx * nrow; }
    int node(int i, int j) const { return i + (j - 1) * nx; }
};

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

// Random nonsymmetric system whose diagonal exceeds the sum of the couplings of
// its row by the factor `dominance`. Couplings to nodes outside the block hold
// NaN: the solver must never read them.
FivePoint random_system(int nx, int nrow, double dominance, std::mt19937& rng) {
    std::uniform_real_distribution<double> coupling(-1.0, 1.0);
    std::bernoulli_distribution negative(0.7);
    const int m = nx * nrow;
    FivePoint p{nx, nrow, std::vector<double>(m, NaN), std::vector<double>(m, NaN),
                std::vector<double>(m), std::vector<double>(m, NaN), std::vector<double>(m, NaN),
                std::vector<double>(m)};
    for (int j = 1; j <= nrow; ++j)
        for (int i = 1; i <= nx; ++i) {
            const int k = p.node(i, j) - 1;
            double sum = 0.0;
            if (i < nx) sum += std::abs(p.E[k] = coupling(rng));
            if (i > 1) sum += std::abs(p.W[k] = coupling(rng));
            if (j < nrow) sum += std::abs(p.S[k] = coupling(rng));
            if (j > 1) sum += std::abs(p.N[k] = coupling(rng));
            p.D[k] = (negative(rng) ? -1.0 : 1.0) * (dominance * sum + 0.05);
            p.R[k] = 10.0 * coupling(rng);
        }
    return p;
}

// The same system with every row divided by its diagonal.
FivePoint unit_diagonal(FivePoint p) {
    for (int k = 0; k < p.size(); ++k) {
        for (auto* a : {&p.N, &p.W, &p.E, &p.S}) (*a)[k] /= p.D[k];
        p.R[k] /= p.D[k];
        p.D[k] = 1.0;
    }
    return p;
}

// Solution by dense LU with partial pivoting of the assembled matrix.
std::vector<double> dense_solve(const FivePoint& p) {
    const int m = p.size();
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m, m);
    Eigen::VectorXd r(m);
    for (int j = 1; j <= p.nrow; ++j)
        for (int i = 1; i <= p.nx; ++i) {
            const int k = p.node(i, j) - 1;
            a(k, k) = p.D[k];
            if (i < p.nx) a(k, k + 1) = p.E[k];
            if (i > 1) a(k, k - 1) = p.W[k];
            if (j < p.nrow) a(k, k + p.nx) = p.S[k];
            if (j > 1) a(k, k - p.nx) = p.N[k];
            r(k) = p.R[k];
        }
    const Eigen::VectorXd x = a.partialPivLu().solve(r);
    return std::vector<double>(x.data(), x.data() + m);
}

// Largest residual |R - A x| of the system for the candidate solution x.
double max_residual(const FivePoint& p, const std::vector<double>& x) {
    double worst = 0.0;
    for (int j = 1; j <= p.nrow; ++j)
        for (int i = 1; i <= p.nx; ++i) {
            const int k = p.node(i, j) - 1;
            double ax = p.D[k] * x[k];
            if (i < p.nx) ax += p.E[k] * x[k + 1];
            if (i > 1) ax += p.W[k] * x[k - 1];
            if (j < p.nrow) ax += p.S[k] * x[k + p.nx];
            if (j > 1) ax += p.N[k] * x[k - p.nx];
            worst = std::max(worst, std::abs(p.R[k] - ax));
        }
    return worst;
}

// Solves a copy of the system with SOLVNS and returns the solution.
std::vector<double> solvns(FivePoint p) {
    std::vector<double> wk(2 * std::min(p.nx, p.nrow));
    SOLVNS(view(p.N), view(p.W), view(p.D), view(p.E), view(p.S), view(p.R), view(wk), p.nx, p.nrow);
    return p.R;
}

// Solves a copy of a unit-diagonal system with GAUSS and returns the solution.
std::vector<double> gauss(FivePoint p) {
    std::vector<double> t(p.nx * p.nx), wk(2 * p.nx);
    GAUSS(view(p.N), view(p.W), view(p.E), view(p.S), view(p.R), view(t), view(wk), p.nx, p.nrow);
    return p.R;
}

double max_abs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::abs(x));
    return m;
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double m = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) m = std::max(m, std::abs(a[k] - b[k]));
    return m;
}

// Multipliers up to 1e-8 are deliberately not applied; each skipped one perturbs
// a row by at most 1e-8 of its (unit-scaled) entries, so the solution may differ
// from the exact one by a few 1e-8 relative to its size on these well-conditioned
// systems. An error in the reduction or the elimination is of order one.
constexpr double SKIP_TOLERANCE = 1e-6;

struct Shape {
    const char* what;
    int nx, nrow;
    double dominance;
};

const Shape shapes[] = {
    {"single node", 1, 1, 1.5},
    {"one column of two", 1, 2, 1.5},
    {"one row of two", 2, 1, 1.5},
    {"two by two", 2, 2, 1.2},
    {"square, odd side", 3, 3, 1.2},
    {"wide block, transposed", 5, 3, 1.2},
    {"tall block", 3, 5, 1.2},
    {"one long row, transposed to a column", 9, 1, 1.1},
    {"one long column", 1, 9, 1.1},
    {"square, even side, several records", 8, 8, 1.05},
    {"wide, odd row count after transposition", 12, 7, 1.05},
    {"tall, odd row count", 7, 12, 1.05},
    {"wide, even sides", 20, 14, 1.02},
    {"tall, odd sides, weak dominance", 13, 19, 1.01},
};

}  // namespace

TEST(BandSolver, SolvnsMatchesDenseSolve) {
    std::mt19937 rng(8301);
    for (const auto& c : shapes) {
        const FivePoint p = random_system(c.nx, c.nrow, c.dominance, rng);
        const std::vector<double> expect = dense_solve(p);
        EXPECT_LE(max_difference(solvns(p), expect), SKIP_TOLERANCE * max_abs(expect)) << c.what;
    }
}

TEST(BandSolver, GaussMatchesDenseSolveForAnyRowCount) {
    struct Case {
        const char* what;
        int l, nr;
    };
    const Case cases[] = {
        {"one row (no record)", 6, 1},  {"two rows (no record)", 5, 2},
        {"three rows, one record", 4, 3}, {"four rows, one record", 4, 4},
        {"single column", 1, 7},        {"rows longer than the row count", 9, 5},
        {"seven rows, three records", 6, 7}, {"eight rows, three records", 5, 8},
    };
    std::mt19937 rng(8302);
    for (const auto& c : cases) {
        const FivePoint p = unit_diagonal(random_system(c.l, c.nr, 1.05, rng));
        const std::vector<double> expect = dense_solve(p);
        EXPECT_LE(max_difference(gauss(p), expect), SKIP_TOLERANCE * max_abs(expect)) << c.what;
    }
}

TEST(BandSolver, TransposedBlockGivesTheSameSolution) {
    std::mt19937 rng(8303);
    const FivePoint wide = random_system(11, 6, 1.05, rng);
    // The same equations with the roles of rows and columns exchanged.
    FivePoint tall{6, 11, std::vector<double>(66), std::vector<double>(66), std::vector<double>(66),
                   std::vector<double>(66), std::vector<double>(66), std::vector<double>(66)};
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 11; ++i) {
            const int k = wide.node(i, j) - 1, kt = tall.node(j, i) - 1;
            tall.D[kt] = wide.D[k];
            tall.R[kt] = wide.R[k];
            tall.S[kt] = wide.E[k];
            tall.N[kt] = wide.W[k];
            tall.E[kt] = wide.S[k];
            tall.W[kt] = wide.N[k];
        }
    const std::vector<double> x = solvns(wide), xt = solvns(tall);
    double worst = 0.0;
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 11; ++i)
            worst = std::max(worst, std::abs(x[wide.node(i, j) - 1] - xt[tall.node(j, i) - 1]));
    EXPECT_LE(worst, SKIP_TOLERANCE * max_abs(x));
}

TEST(BandSolver, LargestGridHasSmallResidual) {
    std::mt19937 rng(8304);
    const FivePoint p = random_system(66, 66, 1.02, rng);
    const std::vector<double> x = solvns(p);
    // A residual of a few 1e-8 of the right-hand side is what the skipped
    // multipliers can leave on these diagonally dominant rows.
    EXPECT_LE(max_residual(p, x), SKIP_TOLERANCE * max_abs(p.R));
}

TEST(BandSolver, ZeroRightHandSideGivesZeroUpdate) {
    std::mt19937 rng(8305);
    for (const auto& c : shapes) {
        FivePoint p = random_system(c.nx, c.nrow, c.dominance, rng);
        std::fill(p.R.begin(), p.R.end(), 0.0);
        for (double x : solvns(p)) EXPECT_EQ(x, 0.0) << c.what;
    }
}

TEST(BandSolver, DiagonalSystemDividesByTheDiagonal) {
    std::mt19937 rng(8306);
    for (const auto& c : shapes) {
        FivePoint p = random_system(c.nx, c.nrow, c.dominance, rng);
        for (auto* a : {&p.N, &p.W, &p.E, &p.S}) std::fill(a->begin(), a->end(), 0.0);
        const std::vector<double> x = solvns(p);
        // Scaling by 1/D and by the square root of the largest value, and back:
        // a few roundings.
        for (int k = 0; k < p.size(); ++k)
            EXPECT_NEAR(x[k], p.R[k] / p.D[k], 8e-16 * std::abs(p.R[k] / p.D[k])) << c.what;
    }
}

TEST(BandSolver, SwapTransposesTheGridArray) {
    std::vector<double> a(6), b(6, 0.0);
    for (int k = 0; k < 6; ++k) a[k] = k + 1;  // a(i, j) = i + (j - 1) * 3, a 3 x 2 array
    SWAP(view(a), view(b), 3, 2);
    EXPECT_EQ(b, (std::vector<double>{1, 4, 2, 5, 3, 6}));  // b(j, i) = a(i, j)
}

TEST(BandSolver, AnEarlierLargerFactorDoesNotDisturbALaterSolve) {
    // The band factor of every solve lives in one buffer of the process; the
    // records of a larger earlier solve must not leak into a smaller one.
    std::mt19937 rng(8308);
    const FivePoint small = unit_diagonal(random_system(4, 5, 1.1, rng));
    const FivePoint large = unit_diagonal(random_system(9, 12, 1.1, rng));
    const std::vector<double> first = gauss(small);
    gauss(large);
    EXPECT_EQ(gauss(small), first);
}

TEST(BandSolver, LeavesNothingInTheTemporaryDirectory) {
    support::ScopedTmpdir tmp;
    std::mt19937 rng(8308);
    for (int nr : {1, 2, 5}) {
        gauss(unit_diagonal(random_system(3, nr, 1.1, rng)));
        EXPECT_TRUE(tmp.empty()) << "rows " << nr;
    }
}
