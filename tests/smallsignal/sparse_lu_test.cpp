// The sparse direct solver through its public interface: small systems solved
// by hand, the kept pivots reused for new values of the same pattern, and a
// singular system refused with its reason.
#include <gtest/gtest.h>

#include <complex>
#include <utility>
#include <vector>

#include "smallsignal/sparse_lu.h"

namespace {

using Vec = std::vector<std::complex<double>>;

// J = [[4, 1, 0], [1, 3, 1], [0, 1, 2]] times A, with M = diag(1, 1, 1).
std::vector<MatrixEntry> tridiagonal(double A) {
    return {{0, 0, 4 * A}, {0, 1, A}, {1, 0, A}, {1, 1, 3 * A}, {1, 2, A}, {2, 1, A}, {2, 2, 2 * A}};
}

// A chain of K nodes with three unknowns each (numbered as the device
// numbers them: all first unknowns, then all second, then all third), coupled
// within a node and to the neighbouring nodes, diagonally dominant; EXTRA
// holds further entries (row, column), each of value 0.5.
struct NodeChain {
    int K;
    std::vector<std::pair<int, int>> extra;
    int N() const { return 3 * K; }
    int unknown(int node, int kind) const { return kind * K + node; }
    std::vector<MatrixEntry> entries() const {
        std::vector<MatrixEntry> J;
        for (int node = 0; node < K; ++node)
            for (int a = 0; a < 3; ++a) {
                const int r = unknown(node, a);
                J.push_back({r, r, 10.0 + a});
                for (int b = 0; b < 3; ++b)
                    if (b != a) J.push_back({r, unknown(node, b), 1.0 + 0.1 * b});
                for (int next : {node - 1, node + 1})
                    if (next >= 0 && next < K) J.push_back({r, unknown(next, a), -1.5});
            }
        for (auto [r, c] : extra) J.push_back({r, c, 0.5});
        return J;
    }
    std::vector<int> groups() const {
        std::vector<int> g(static_cast<std::size_t>(N()));
        for (int node = 0; node < K; ++node)
            for (int a = 0; a < 3; ++a) g[static_cast<std::size_t>(unknown(node, a))] = node;
        return g;
    }
};

// J x for entries J.
Vec product(const std::vector<MatrixEntry>& J, const Vec& x) {
    Vec b(x.size(), 0.0);
    for (const MatrixEntry& e : J) b[static_cast<std::size_t>(e.row)] += e.value * x[static_cast<std::size_t>(e.col)];
    return b;
}

}  // namespace

// The unknowns ordered node by node, one by one, or (a group list of the
// wrong length, or with a negative group) one by one again: every system of a
// sequence of patterns (the same, fewer entries, more entries, another size)
// solves exactly, at w = 0 and w = 1 (the storage term on the diagonal).
TEST(SparseLU, SolvesInEveryOrderingAndSequenceOfPatterns) {
    const std::vector<NodeChain> sequence = {
        {6, {}}, {6, {}}, {6, {{0, 17}}}, {6, {}}, {6, {{0, 17}, {5, 12}}}, {7, {{20, 0}}}, {6, {{3, 9}}}};
    struct Ordering {
        const char* what;
        std::vector<int> (*groups)(const NodeChain&);
    };
    const Ordering orderings[] = {
        {"node by node", [](const NodeChain& c) { return c.groups(); }},
        {"one by one", [](const NodeChain&) { return std::vector<int>{}; }},
        {"groups of the wrong length",
         [](const NodeChain& c) { return std::vector<int>(static_cast<std::size_t>(c.N() - 1), 0); }},
        {"a negative group", [](const NodeChain& c) { return std::vector<int>(static_cast<std::size_t>(c.N()), -1); }},
    };
    for (const Ordering& ordering : orderings)
        for (const NodeChain& chain : sequence) {
            const std::size_t N = static_cast<std::size_t>(chain.N());
            const std::vector<int> groups = ordering.groups(chain);
            const std::vector<MatrixEntry> J = chain.entries();
            SparseLU lu(chain.N(), J, std::vector<double>(N, 2.0), std::vector<double>(N, 1.0), groups);
            Vec x(N);
            for (std::size_t k = 0; k < N; ++k)
                x[k] = 1.0 + static_cast<double>(k % 5) - 0.3 * static_cast<double>(k);
            for (double omega : {0.0, 1.0}) {
                ASSERT_TRUE(lu.factor(omega)) << lu.failure();
                Vec b = product(J, x);
                for (std::size_t k = 0; k < N; ++k) b[k] += std::complex<double>(0.0, 2.0 * omega) * x[k];
                ASSERT_TRUE(lu.solve(b)) << lu.failure();
                for (std::size_t k = 0; k < N; ++k)
                    EXPECT_NEAR(std::abs(b[k] - x[k]), 0.0, 1e-12)
                        << ordering.what << " " << chain.K << " " << omega << " " << k;
            }
        }
}

// x = (1, -2, 3) gives J x = (2, -2, 4) A; at w = 1 the right-hand side gains
// j x. A second system of the same pattern, with other values, reuses the
// kept analysis and still solves exactly.
TEST(SparseLU, SolvesSmallSystemsAndReusesTheirPivots) {
    const std::vector<double> M = {1.0, 1.0, 1.0}, size = {1.0, 1.0, 1.0};
    const Vec x = {1.0, -2.0, 3.0};
    for (double A : {1.0, 7.0, 1e-3}) {
        SparseLU lu(3, tridiagonal(A), M, size);
        for (double omega : {0.0, 1.0, 2.0}) {
            ASSERT_TRUE(lu.factor(omega)) << lu.failure();
            Vec b = {2.0 * A, -2.0 * A, 4.0 * A};
            for (std::size_t k = 0; k < 3; ++k) b[k] += std::complex<double>(0.0, omega) * x[k];
            ASSERT_TRUE(lu.solve(b)) << lu.failure();
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(std::abs(b[k] - x[k]), 0.0, 1e-12) << A << " " << omega;
        }
    }
}

// Several real right-hand sides solved at once give the solutions that each
// gives alone (x = (1, -2, 3) and its permutations); a complex factorisation
// refuses them.
TEST(SparseLU, SolvesSeveralRealRightHandSidesAtOnce) {
    const std::vector<double> M = {1.0, 1.0, 1.0}, size = {1.0, 2.0, 0.5};
    SparseLU lu(3, tridiagonal(5.0), M, size);
    ASSERT_TRUE(lu.factor(0.0)) << lu.failure();
    const std::vector<std::vector<double>> xs = {{1.0, -2.0, 3.0}, {-2.0, 3.0, 1.0}, {3.0, 1.0, -2.0}};
    auto product = [](const std::vector<double>& x) {  // J x, J = 5 [[4, 1, 0], [1, 3, 1], [0, 1, 2]]
        return std::vector<double>{5.0 * (4 * x[0] + x[1]), 5.0 * (x[0] + 3 * x[1] + x[2]), 5.0 * (x[1] + 2 * x[2])};
    };
    std::vector<std::vector<double>> columns;
    for (const auto& x : xs) columns.push_back(product(x));
    ASSERT_TRUE(lu.solve(columns)) << lu.failure();
    for (std::size_t j = 0; j < xs.size(); ++j) {
        const std::vector<double> b = product(xs[j]);
        Vec alone(b.begin(), b.end());
        ASSERT_TRUE(lu.solve(alone)) << lu.failure();
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(columns[j][k], xs[j][k], 1e-12) << j << " " << k;
            EXPECT_NEAR(columns[j][k], alone[k].real(), 1e-14) << j << " " << k;
        }
    }
    ASSERT_TRUE(lu.factor(1.0)) << lu.failure();
    EXPECT_FALSE(lu.solve(columns));
    EXPECT_EQ(lu.failure(), "the sparse solve of real right-hand sides has a complex factorisation");
}

// Two equal rows, or the seam's zero column, make the system singular: the
// factorisation is refused with the reason, and a solve without a
// factorisation gives no numbers.
TEST(SparseLU, RefusesASingularSystem) {
    const std::vector<double> M = {0.0, 0.0}, size = {1.0, 1.0};
    SparseLU equal_rows(2, {{0, 0, 1.0}, {0, 1, 2.0}, {1, 0, 1.0}, {1, 1, 2.0}}, M, size);
    EXPECT_FALSE(equal_rows.factor(0.0));
    EXPECT_EQ(equal_rows.failure(), "the linearised system is singular");
    Vec b = {1.0, 1.0};
    EXPECT_FALSE(equal_rows.solve(b));

    SparseLU regular(3, tridiagonal(1.0), {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0});
    make_factorisations_singular(true);
    const bool factored = regular.factor(0.0);
    make_factorisations_singular(false);
    EXPECT_FALSE(factored);
    EXPECT_EQ(regular.failure(), "the linearised system is singular");
    EXPECT_TRUE(regular.factor(0.0)) << regular.failure();
}
