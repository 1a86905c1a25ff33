// Random Poisson Newton systems stored as the discretisation stores them, and
// their dense form for reference solves.
#pragma once

#include <Eigen/Dense>
#include <Eigen/SparseCholesky>
#include <random>
#include <vector>

// The five-point system of NROW grid rows of NX nodes: node (i, r) is
// i + (r - 1) * NX; CX couples a node to its right neighbour (zero at the row
// end), CY to the node below (zero in the last row); DIAG is minus the sum of
// all couplings of the node, including those to the Dirichlet rows above and
// below the system, minus a non-negative charge derivative term. So the matrix
// is symmetric and negative definite, like the Newton matrix.
struct NewtonSystem {
    int NX = 0, NROW = 0;
    std::vector<double> DIAG, CX, CY, RHS;

    int size() const { return NX * NROW; }
    int node(int i, int r) const { return i + (r - 1) * NX; }

    // Makes node (i, r) a Dirichlet node the way the contact conditions do:
    // diagonal -1, its couplings and those into it cut, right-hand side 0.
    void make_dirichlet(int i, int r) {
        const int k = node(i, r) - 1;
        DIAG[k] = -1.0;
        CX[k] = CY[k] = RHS[k] = 0.0;
        if (i > 1) CX[k - 1] = 0.0;
        if (r > 1) CY[k - NX] = 0.0;
    }

    // The dense matrix of the system in natural order.
    Eigen::MatrixXd dense() const {
        const int n = size();
        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n, n);
        for (int k = 0; k < n; ++k) {
            A(k, k) = DIAG[k];
            if (k + 1 < n) A(k, k + 1) = A(k + 1, k) = CX[k];
            if (k + NX < n) A(k, k + NX) = A(k + NX, k) = CY[k];
        }
        return A;
    }

    Eigen::VectorXd dense_rhs() const { return Eigen::Map<const Eigen::VectorXd>(RHS.data(), size()); }

    // Direct solve of the system: dense LU, or, for the full-size grids where a
    // dense factorisation is too slow in a debug build, a sparse Cholesky
    // factorisation of the (positive definite) negated matrix.
    Eigen::VectorXd direct_solve() const {
        if (size() <= 1000) return dense().partialPivLu().solve(dense_rhs());
        std::vector<Eigen::Triplet<double>> entries;
        for (int k = 0; k < size(); ++k) {
            entries.emplace_back(k, k, -DIAG[k]);
            if (k + 1 < size() && CX[k] != 0.0) {
                entries.emplace_back(k, k + 1, -CX[k]);
                entries.emplace_back(k + 1, k, -CX[k]);
            }
            if (k + NX < size() && CY[k] != 0.0) {
                entries.emplace_back(k, k + NX, -CY[k]);
                entries.emplace_back(k + NX, k, -CY[k]);
            }
        }
        Eigen::SparseMatrix<double> A(size(), size());
        A.setFromTriplets(entries.begin(), entries.end());
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(A);
        return ldlt.solve(-dense_rhs());
    }
};

// Couplings uniform in [0.5, 2]; the y-couplings multiplied by `aniso`;
// charge term uniform in [0, charge]; right-hand side uniform in [-1, 1].
inline NewtonSystem make_system(int NX, int NROW, unsigned seed, double aniso = 1.0,
                                double charge = 0.1) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coupling(0.5, 2.0), unit(-1.0, 1.0), load(0.0, 1.0);
    NewtonSystem s;
    s.NX = NX;
    s.NROW = NROW;
    const int n = NX * NROW;
    s.DIAG.assign(n, 0.0);
    s.CX.assign(n, 0.0);
    s.CY.assign(n, 0.0);
    s.RHS.assign(n, 0.0);
    for (int r = 1; r <= NROW; ++r)
        for (int i = 1; i <= NX; ++i) {
            const int k = s.node(i, r) - 1;
            if (i < NX) s.CX[k] = coupling(rng);
            if (r < NROW) s.CY[k] = aniso * coupling(rng);
            s.RHS[k] = unit(rng);
        }
    for (int r = 1; r <= NROW; ++r)
        for (int i = 1; i <= NX; ++i) {
            const int k = s.node(i, r) - 1;
            double sum = s.CX[k] + s.CY[k];
            if (i > 1) sum += s.CX[k - 1];
            if (r > 1) sum += s.CY[k - NX];
            if (r == 1) sum += aniso * coupling(rng);     // link to the Dirichlet row above
            if (r == NROW) sum += aniso * coupling(rng);  // link to the Dirichlet row below
            s.DIAG[k] = -sum - charge * load(rng);
        }
    return s;
}
