// Sparse direct solves of the linearised device, J + jw M, with KLU of
// SuiteSparse: one symbolic analysis per bias point, one factorisation per
// frequency, rows and columns scaled.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "smallsignal/device_linearisation.h"

class SparseLU {
public:
    // The pattern of J and of the diagonal M (N unknowns); COLUMN_SCALE holds
    // the natural size of each unknown (the columns are multiplied by it).
    SparseLU(int N, const std::vector<MatrixEntry>& J, const std::vector<double>& M,
             std::vector<double> column_scale);
    ~SparseLU();
    SparseLU(const SparseLU&) = delete;
    SparseLU& operator=(const SparseLU&) = delete;

    // Factorises J + jw M, each row scaled to a largest element of 1 (real
    // arithmetic for w = 0). False, with failure() telling why, when the
    // matrix is singular or the factorisation fails.
    bool factor(double omega);
    // Solves the factorised system for the right-hand side X in place. False
    // when the solution is not finite.
    bool solve(std::vector<std::complex<double>>& x);
    const std::string& failure() const { return failure_; }

private:
    void release_numeric();
    int n_;
    std::vector<int> colptr_, rowind_;
    std::vector<double> jval_, mval_;      // values of J and M in the pattern
    std::vector<double> colscale_, rowscale_;
    std::vector<double> work_;             // the scaled values handed to KLU
    bool complex_ = false;
    struct Klu;
    Klu* klu_;
    std::string failure_;
};
