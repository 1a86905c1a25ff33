// Sparse direct solves of the linearised device, J + jw M, with KLU of
// SuiteSparse: rows and columns scaled, one factorisation per frequency. The
// analysis and the pivots are kept across bias points and frequencies while
// the pattern is unchanged (one system is factorised at a time: a solve
// refuses once another SparseLU has factorised since).
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "smallsignal/device_linearisation.h"

// A seam for tests of the failure paths: while set, every factorisation is
// handed its matrix with the first column zero, a singular system.
void make_factorisations_singular(bool on);

class SparseLU {
public:
    // The pattern of J and of the diagonal M (N unknowns); COLUMN_SCALE holds
    // the natural size of each unknown (the columns are multiplied by it).
    // BLOCK, when it has an element for every unknown, gives each unknown the
    // number (0, 1, ...) of the group it is ordered with: the groups are
    // ordered for little fill as the nodes of their own graph, each group's
    // unknowns kept together.
    SparseLU(int N, const std::vector<MatrixEntry>& J, const std::vector<double>& M,
             std::vector<double> column_scale, std::vector<int> block = {});
    SparseLU(const SparseLU&) = delete;
    SparseLU& operator=(const SparseLU&) = delete;

    // Factorises J + jw M, each row scaled to a largest element of 1 (real
    // arithmetic for w = 0). False, with failure() telling why, when the
    // matrix is singular or the factorisation fails.
    bool factor(double omega);
    // Solves the factorised system for the right-hand side X in place. False
    // when the solution is not finite.
    bool solve(std::vector<std::complex<double>>& x);
    // Solves the factorised real system (w = 0) for the right-hand sides
    // COLUMNS at once, in place. False when a solution is not finite.
    bool solve(std::vector<std::vector<double>>& columns);
    const std::string& failure() const { return failure_; }

private:
    // The ordering of the pattern, reused when the kept one is of this pattern.
    bool analyse();
    // The ordering of the unknowns group by group (from block_); empty when
    // it cannot be made.
    std::vector<int> group_ordering() const;
    // Factorises the scaled values with the kept pivots of this kind; false
    // when there are none or they have grown poor.
    bool refactor();
    // Factorises the scaled values choosing the pivots afresh.
    bool factor_afresh();
    // False, with the reason, when another system has been factorised since.
    bool factorised();
    int n_;
    std::vector<int> colptr_, rowind_;
    std::vector<double> jval_, mval_;      // values of J and M in the pattern
    std::vector<double> colscale_, rowscale_;
    std::vector<int> block_;               // group of each unknown, empty: ordered one by one
    std::vector<double> work_;             // the scaled values handed to KLU
    bool complex_ = false;
    long id_;  // which SparseLU this is, to tell whose values are factorised
    std::string failure_;
};
