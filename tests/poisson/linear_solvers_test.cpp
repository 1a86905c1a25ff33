// The Poisson linear solver against dense direct solves of the same systems,
// and its reordering.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "poisson/linear_solvers.h"
#include "poisson/newton_system.h"

namespace {

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }

struct Solved {
    std::vector<double> x;
    short KIT = -1;
};

// Runs SOLVSY on a copy of the system, passing the arrays as a caller does
// (full-grid arrays starting at the first system node: one Dirichlet row of
// padding in front, work arrays of the full grid length).
Solved solve(const NewtonSystem& s) {
    const int n = s.size(), NX = s.NX, nxny = n + 2 * NX;
    auto padded = [&](const std::vector<double>& a) {
        std::vector<double> full(nxny, 7.0);  // values outside the system must not matter
        std::copy(a.begin(), a.end(), full.begin() + NX);
        return full;
    };
    std::vector<double> diag = padded(s.DIAG), cx = padded(s.CX), cy = padded(s.CY),
                        rhs = padded(s.RHS);
    std::vector<double> w1(nxny), w2(nxny), w3(nxny), w4(nxny, 0.0);
    Solved out;
    SOLVSY(view(diag).from(NX + 1), view(cx).from(NX + 1), view(cy).from(NX + 1),
           view(rhs).from(NX + 1), view(w1), view(w2), view(w3), view(w4), NX, s.NROW, out.KIT);
    out.x.assign(rhs.begin() + NX, rhs.begin() + NX + n);
    for (int k = 0; k < NX; ++k) EXPECT_EQ(rhs[k], 7.0) << "RHS written before the system";
    for (int k = NX + n; k < nxny; ++k) EXPECT_EQ(rhs[k], 7.0) << "RHS written after the system";
    return out;
}

// Largest error relative to the largest solution entry.
double relative_error(const std::vector<double>& x, const Eigen::VectorXd& ref) {
    double err = 0.0;
    for (int k = 0; k < ref.size(); ++k) err = std::max(err, std::abs(x[k] - ref(k)));
    return err / ref.cwiseAbs().maxCoeff();
}

// The odd rows are solved exactly for the final even iterate, so their
// equations hold to rounding: residual within 1e-13 of the scale of the terms.
void expect_odd_rows_exact(const NewtonSystem& s, const std::vector<double>& x, const char* what) {
    const Eigen::VectorXd xv = Eigen::Map<const Eigen::VectorXd>(x.data(), s.size());
    const Eigen::MatrixXd A = s.dense();
    const Eigen::VectorXd r = A * xv - s.dense_rhs();
    const double scale = s.dense_rhs().cwiseAbs().maxCoeff() +
                         A.cwiseAbs().rowwise().sum().maxCoeff() * xv.cwiseAbs().maxCoeff();
    for (int row = 1; row <= s.NROW; row += 2)
        for (int i = 1; i <= s.NX; ++i)
            EXPECT_LT(std::abs(r(s.node(i, row) - 1)), 1e-13 * scale) << what << ", odd row " << row;
}

}  // namespace

// Tolerances. The iteration stops when two consecutive even iterates differ by
// DIFNRM * K_e <= 0.01; that bounds the last change, not the error, which on the
// slowly converging large and anisotropic systems stays some hundred times
// larger (up to 2e-3 of the solution here): those cases are held to 5e-3.
// Where the conjugate-gradient method terminates within the iterates computed
// (at most three even unknowns, or a single column whose reduced system is
// tridiagonal and converges at once) and for a single row (one line solve),
// the solution is exact to rounding: 1e-12.
TEST(PoissonLinearSolver, AgreesWithDirectSolve) {
    struct Case {
        const char* what;
        int NX, NROW;
        double aniso;
        double tol;
    };
    const Case cases[] = {
        {"even row count: equal halves", 7, 6, 1.0, 5e-3},
        {"odd row count: odd half one row longer", 7, 5, 1.0, 5e-3},
        {"two rows", 5, 2, 1.0, 5e-3},
        {"three rows, two even unknowns", 2, 3, 1.0, 1e-12},
        {"single column", 1, 9, 1.0, 1e-12},
        {"strong vertical coupling", 12, 10, 20.0, 5e-3},
        {"largest grid, even rows", 66, 64, 1.0, 5e-3},
        {"largest grid, odd rows", 66, 63, 1.0, 5e-3},
        {"single row: one tridiagonal solve", 9, 1, 1.0, 1e-12},
        {"single node", 1, 1, 1.0, 1e-12},
    };
    unsigned seed = 11;
    for (const auto& c : cases) {
        const NewtonSystem s = make_system(c.NX, c.NROW, ++seed, c.aniso);
        const Solved got = solve(s);
        EXPECT_LT(relative_error(got.x, s.direct_solve()), c.tol) << c.what;
        if (s.size() <= 1000) expect_odd_rows_exact(s, got.x, c.what);
        if (c.NROW == 1) {
            EXPECT_EQ(got.KIT, 1) << c.what << ": no iteration without an even half";
        } else {
            EXPECT_GE(got.KIT, 2) << c.what;
            EXPECT_LE(got.KIT, 100) << c.what;
            EXPECT_EQ(got.KIT % 2, 0) << c.what << ": converged runs end with an even count";
        }
    }
}

// Contact nodes inside the system and a whole Dirichlet row (which splits the
// system in two) get an update of exactly zero; the rest matches the direct
// solve within the stopping accuracy (see above).
TEST(PoissonLinearSolver, DirichletNodesGetZeroUpdate) {
    struct Case {
        const char* what;
        int NX, NROW;
        int dirichlet_row;  // 0: none
    };
    const Case cases[] = {
        {"contact corners, even rows", 9, 8, 0},
        {"contact corners, odd rows", 9, 7, 0},
        {"Dirichlet row inside, even rows", 8, 6, 3},
        {"Dirichlet row inside, odd rows", 8, 7, 4},
        {"Dirichlet last row", 8, 5, 5},
    };
    unsigned seed = 40;
    for (const auto& c : cases) {
        NewtonSystem s = make_system(c.NX, c.NROW, ++seed);
        std::vector<int> fixed;
        for (int i = 1; i <= 2; ++i) fixed.push_back(s.node(i, 1));          // source contact
        for (int i = c.NX - 1; i <= c.NX; ++i) fixed.push_back(s.node(i, 1));  // drain contact
        if (c.dirichlet_row > 0)
            for (int i = 1; i <= c.NX; ++i) fixed.push_back(s.node(i, c.dirichlet_row));
        for (int k : fixed) s.make_dirichlet((k - 1) % c.NX + 1, (k - 1) / c.NX + 1);
        const Solved got = solve(s);
        for (int k : fixed) EXPECT_EQ(got.x[k - 1], 0.0) << c.what << ", node " << k;
        EXPECT_LT(relative_error(got.x, s.direct_solve()), 5e-3) << c.what;
        expect_odd_rows_exact(s, got.x, c.what);
    }
}

// A zero right-hand side (a forced solve on an exactly converged state) gives
// the zero update at once, without dividing by the vanishing inner products.
TEST(PoissonLinearSolver, ZeroRightHandSideGivesZeroUpdate) {
    for (int NROW : {1, 4, 5}) {
        NewtonSystem s = make_system(6, NROW, 90u + NROW);
        std::fill(s.RHS.begin(), s.RHS.end(), 0.0);
        const Solved got = solve(s);
        for (double x : got.x) EXPECT_EQ(x, 0.0) << "NROW " << NROW;
        EXPECT_EQ(got.KIT, 1) << "NROW " << NROW;
    }
}

// Small systems with exactly representable data, which the first iterates
// solve exactly: the vanishing residual ends the iteration cleanly (an even
// count, no division by the zero inner products, the exact solution).
TEST(PoissonLinearSolver, ExactlySolvedSystemEndsCleanly) {
    NewtonSystem s;
    s.NX = 1;
    s.NROW = 2;
    s.DIAG = {-1.0, -2.0};
    s.CX = {0.0, 0.0};
    s.CY = {1.0, 0.0};
    s.RHS = {1.0, 1.0};
    const Solved got = solve(s);
    EXPECT_EQ(got.x, (std::vector<double>{-3.0, -2.0}));
    EXPECT_EQ(got.KIT, 2);
}

// A long column without charge term converges slowly: the solver stops at the
// limit, KIT = 101, and returns its last iterate (which the conjugate-gradient
// test compares with the reference iterate).
TEST(PoissonLinearSolver, IterationLimitEndsAtOneHundredOne) {
    NewtonSystem s = make_system(1, 600, 7, 1.0, 0.0);
    const Solved got = solve(s);
    EXPECT_EQ(got.KIT, 101);
    for (double x : got.x) ASSERT_TRUE(std::isfinite(x));
}

TEST(OddEvenReordering, PutsOddRowsFirstAndIsUndoneExactly) {
    const int NX = 2;
    std::vector<double> a{11, 12, 21, 22, 31, 32, 41, 42, 51, 52};  // row r, column i: 10 r + i
    std::vector<double> b(10, 0.0);
    SWAPB(view(a), view(b), NX, 5);
    EXPECT_EQ(b, (std::vector<double>{11, 12, 31, 32, 51, 52, 21, 22, 41, 42}));

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int NY = 1; NY <= 6; ++NY) {
        std::vector<double> orig(3 * NY), tmp(3 * NY), back(3 * NY);
        for (double& x : orig) x = u(rng);
        SWAPB(view(orig), view(tmp), 3, NY);
        SWAPBI(view(back), view(tmp), 3, NY);
        EXPECT_EQ(back, orig) << "NY " << NY;
    }
}
