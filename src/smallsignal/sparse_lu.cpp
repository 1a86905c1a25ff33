// KLU factorisation and solves of the scaled linearised system.
#include "smallsignal/sparse_lu.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <amd.h>
#include <klu.h>

namespace {

// The analysis and the factors of the last pattern factorised, kept from one
// bias point and frequency to the next: while the pattern is unchanged a new
// factorisation reuses the ordering and the pivots of the last one of its
// kind (real or complex), and pivots afresh when they have grown poor.
struct KeptFactors {
    klu_common common;
    std::vector<int> colptr, rowind, block;
    klu_symbolic* symbolic = nullptr;
    klu_numeric* numeric[2] = {nullptr, nullptr};  // real, complex
    double fresh_rcond[2] = {0.0, 0.0};            // rcond when the pivots were chosen
    long owner = 0;                                // the SparseLU whose values are factorised
    KeptFactors() { klu_defaults(&common); }
    ~KeptFactors() { forget(); }
    // The complex factors have to go back through the klu_z routine that made them. KLU nulls the
    // handle it frees, so a second call for the same kind finds nothing to do.
    void free_numeric(int kind) {
        if (!numeric[kind]) return;
        if (kind)
            klu_z_free_numeric(&numeric[kind], &common);
        else
            klu_free_numeric(&numeric[kind], &common);
    }
    // Sets common.rcond for the factors of this kind and returns it.
    double rcond(int kind) {
        // KLU's estimate is the ratio of the smallest to the largest pivot magnitude, read from
        // the factors, so it costs little beside a factorisation.
        if (kind)
            klu_z_rcond(symbolic, numeric[kind], &common);
        else
            klu_rcond(symbolic, numeric[kind], &common);
        return common.rcond;
    }
    // Both numeric factorisations hang on the symbolic one and go with it. The fresh_rcond values
    // may stay, because refactor() returns before reading them while there is no numeric
    // factorisation.
    void forget() {
        free_numeric(0);
        free_numeric(1);
        if (symbolic) klu_free_symbolic(&symbolic, &common);
        owner = 0;
    }
};

// One instance serves all SparseLU objects, so factorising one overwrites the factors another was
// using; the owner id is how solve() finds out.
KeptFactors& kept() {
    static KeptFactors k;
    return k;
}

// A refactorisation is kept while its crude reciprocal condition stays within
// this factor of the one of the fresh pivots.
constexpr double POOR_PIVOTS = 1e-2;

bool singular_for_tests = false;

}  // namespace

// Only assembles: J and M end up on one common pattern, so that factor() can form J + jw M for any
// frequency without building the structure again.
SparseLU::SparseLU(int N, const std::vector<MatrixEntry>& J, const std::vector<double>& M,
                   std::vector<double> column_scale, std::vector<int> block)
    : n_(N), colscale_(std::move(column_scale)), block_(std::move(block)) {
    // Ids start at 1, which leaves 0 in KeptFactors::owner to mean that no system is factorised.
    static long serial = 0;
    id_ = ++serial;
    // Compressed columns, duplicates summed; the diagonal is always present
    // (it carries M). A counting pass by column, then each column's rows
    // gathered through a marker of the row last seen.
    const std::size_t n = static_cast<std::size_t>(N);
    if (block_.size() != n) block_.clear();  // no group for every unknown: one by one
    std::vector<int> count(n + 1, 0);
    for (const MatrixEntry& e : J) ++count[static_cast<std::size_t>(e.col) + 1];
    // Turns the counts into column starts. With 2 and 3 entries in two columns, count goes from
    // {0, 2, 3} to {0, 3, 7}: column 0 takes slots 0 to 2 and column 1 slots 3 to 6, one of them
    // for the diagonal.
    for (std::size_t c = 0; c < n; ++c) count[c + 1] += count[c] + 1;  // + 1: the diagonal
    std::vector<int> rows(static_cast<std::size_t>(count[n]));
    std::vector<double> values(rows.size());
    std::vector<int> fill(count.begin(), count.end() - 1);
    for (std::size_t c = 0; c < n; ++c) {
        // A zero placed on the diagonal ahead of the entries of J creates the position even where
        // J has none there, and M would otherwise have nowhere to go.
        rows[static_cast<std::size_t>(fill[c])] = static_cast<int>(c);
        values[static_cast<std::size_t>(fill[c]++)] = 0.0;
    }
    for (const MatrixEntry& e : J) {
        const std::size_t q = static_cast<std::size_t>(fill[static_cast<std::size_t>(e.col)]++);
        rows[q] = e.row;
        values[q] = e.value;
    }
    std::vector<int> position(n, -1);  // where row r sits in the column being gathered
    colptr_.push_back(0);
    for (std::size_t c = 0; c < n; ++c) {
        const int first = static_cast<int>(rowind_.size());
        for (int q = count[c]; q < count[c + 1]; ++q) {
            const std::size_t r = static_cast<std::size_t>(rows[static_cast<std::size_t>(q)]);
            // Positions left by earlier columns all lie below first, so the marker needs no reset
            // between columns. If the column starts at 5, a stored 3 means the row is new here,
            // while a stored 6 means a duplicate to be added to that entry.
            if (position[r] < first) {
                position[r] = static_cast<int>(rowind_.size());
                rowind_.push_back(static_cast<int>(r));
                jval_.push_back(0.0);
                // M enters when the diagonal position is created, not when values are added, so
                // duplicate diagonal entries of J do not count it twice.
                mval_.push_back(r == c ? M[c] : 0.0);
            }
            jval_[static_cast<std::size_t>(position[r])] += values[static_cast<std::size_t>(q)];
        }
        colptr_.push_back(static_cast<int>(rowind_.size()));
    }
}

void make_factorisations_singular(bool on) { singular_for_tests = on; }

// Orders the smaller graph of groups with AMD and then writes out the members of each group side
// by side. An empty result sends analyse() to KLU's own ordering.
std::vector<int> SparseLU::group_ordering() const {
    // Members of each group (by counting), then the graph of the groups: g and
    // h are joined where an unknown of one appears in the equation of one of
    // the other.
    const std::size_t groups = static_cast<std::size_t>(*std::max_element(block_.begin(), block_.end())) + 1;
    // Group g owns members[first[g]] up to, but not including, members[first[g + 1]]. For block_ =
    // {0, 1, 0} this gives first = {0, 2, 3} and members = {0, 2, 1}.
    std::vector<int> first(groups + 1, 0), members(block_.size());
    for (int g : block_) ++first[static_cast<std::size_t>(g) + 1];
    for (std::size_t g = 0; g < groups; ++g) first[g + 1] += first[g];
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (std::size_t u = 0; u < block_.size(); ++u)
        members[static_cast<std::size_t>(fill[static_cast<std::size_t>(block_[u])]++)] = static_cast<int>(u);
    std::vector<int> gp{0}, gi, seen(groups, -1);
    for (std::size_t h = 0; h < groups; ++h) {
        for (int q = first[h]; q < first[h + 1]; ++q) {
            const std::size_t c = static_cast<std::size_t>(members[static_cast<std::size_t>(q)]);
            for (int e = colptr_[c]; e < colptr_[c + 1]; ++e) {
                const int g = block_[static_cast<std::size_t>(rowind_[static_cast<std::size_t>(e)])];
                // Storing h in seen lists a neighbour once per group h, however many of its
                // unknowns couple to it, and needs no clearing for the next group.
                if (static_cast<std::size_t>(g) == h || seen[static_cast<std::size_t>(g)] == static_cast<int>(h)) continue;
                seen[static_cast<std::size_t>(g)] = static_cast<int>(h);
                gi.push_back(g);
            }
        }
        gp.push_back(static_cast<int>(gi.size()));
    }
    std::vector<int> order(groups);
    // The neighbour lists are not sorted. AMD reports that with a positive status and still orders
    // them, so only negative codes count as failure.
    if (amd_order(static_cast<int>(groups), gp.data(), gi.data(), order.data(), nullptr, nullptr) < AMD_OK)
        return {};
    std::vector<int> unknowns;
    unknowns.reserve(block_.size());
    for (int g : order)
        unknowns.insert(unknowns.end(), members.begin() + first[static_cast<std::size_t>(g)],
                        members.begin() + first[static_cast<std::size_t>(g) + 1]);
    return unknowns;
}

bool SparseLU::analyse() {
    KeptFactors& k = kept();
    // The comparison includes the sequence of rows within a column, so the same matrix assembled
    // from J entries in another order is analysed again. A failed analysis leaves symbolic null,
    // and the next call tries once more.
    if (k.symbolic && k.colptr == colptr_ && k.rowind == rowind_ && k.block == block_) return true;
    k.forget();
    k.colptr = colptr_;
    k.rowind = rowind_;
    k.block = block_;
    std::vector<int> order = block_.empty() ? std::vector<int>{} : group_ordering();
    // The same order is given for rows and columns, which keeps the diagonal entries of the matrix
    // on the diagonal of the ordered one.
    k.symbolic = order.empty() ? klu_analyze(n_, k.colptr.data(), k.rowind.data(), &k.common)
                               : klu_analyze_given(n_, k.colptr.data(), k.rowind.data(), order.data(),
                                                   order.data(), &k.common);
    if (!k.symbolic) failure_ = "the sparse analysis failed";
    return k.symbolic != nullptr;
}

// False means that the old pivots cannot be used, not that the system has failed: failure_ stays
// untouched and factor() goes on to factor_afresh().
bool SparseLU::refactor() {
    KeptFactors& k = kept();
    const int kind = complex_ ? 1 : 0;
    if (!k.numeric[kind]) return false;
    const int ok = complex_ ? klu_z_refactor(colptr_.data(), rowind_.data(), work_.data(), k.symbolic, k.numeric[kind], &k.common)
                            : klu_refactor(colptr_.data(), rowind_.data(), work_.data(), k.symbolic, k.numeric[kind], &k.common);
    if (!ok) return false;
    const double rcond = k.rcond(kind);
    // The measure is the estimate taken when the pivots were chosen, not that of the previous
    // refactorisation, so a slow decline over many frequencies is still noticed. With a fresh
    // value of 1e-6 the pivots are dropped below 1e-8.
    return std::isfinite(rcond) && rcond >= POOR_PIVOTS * k.fresh_rcond[kind];
}

// Ownership is given up first and regained only at the end, so after any failure solve() refuses
// instead of using factors of other values. An omega of exactly zero selects the real
// factorisation, which the solve for several real columns requires.
bool SparseLU::factor(double omega) {
    KeptFactors& k = kept();
    k.owner = 0;
    if (!analyse()) return false;
    complex_ = omega != 0.0;
    const std::size_t nnz = rowind_.size();
    // Row scale: the largest modulus of each row after the column scaling.
    rowscale_.assign(static_cast<std::size_t>(n_), 0.0);
    for (int c = 0; c < n_; ++c)
        for (int q = colptr_[static_cast<std::size_t>(c)]; q < colptr_[static_cast<std::size_t>(c) + 1]; ++q) {
            const std::size_t e = static_cast<std::size_t>(q);
            // Both parts count towards the row scale: a real part of 3 with omega times M equal to
            // 4 gives 5. The scales therefore depend on frequency and are rebuilt on each call.
            const double modulus = complex_ ? std::abs(std::complex<double>(jval_[e], omega * mval_[e])) : std::fabs(jval_[e]);
            const double a = modulus * colscale_[static_cast<std::size_t>(c)];
            double& r = rowscale_[static_cast<std::size_t>(rowind_[e])];
            r = std::max(r, a);
        }
    // A row of zeros keeps the scale 1, which avoids a division by zero and leaves it to KLU to
    // report the singular matrix.
    for (double& r : rowscale_) r = r > 0.0 ? 1.0 / r : 1.0;
    work_.assign(complex_ ? 2 * nnz : nnz, 0.0);
    for (int c = 0; c < n_; ++c)
        for (int q = colptr_[static_cast<std::size_t>(c)]; q < colptr_[static_cast<std::size_t>(c) + 1]; ++q) {
            const std::size_t e = static_cast<std::size_t>(q);
            const double s = colscale_[static_cast<std::size_t>(c)] * rowscale_[static_cast<std::size_t>(rowind_[e])];
            if (complex_) {
                // KLU's complex routines take real and imaginary parts interleaved, hence twice
                // the length of work_.
                work_[2 * e] = s * jval_[e];
                work_[2 * e + 1] = s * omega * mval_[e];
            } else {
                work_[e] = s * jval_[e];
            }
        }
    // Zeroes column 0, whose entries are the first colptr_[1] of the arrays, which makes the
    // matrix singular whatever its other values.
    if (singular_for_tests)
        std::fill(work_.begin(), work_.begin() + (complex_ ? 2 : 1) * colptr_[1], 0.0);
    if (!refactor() && !factor_afresh()) return false;
    k.owner = id_;
    return true;
}

// Chooses new pivots and records their condition as the reference for later refactorisations.
// After a failure numeric stays null, so the next factor() comes here again.
bool SparseLU::factor_afresh() {
    KeptFactors& k = kept();
    const int kind = complex_ ? 1 : 0;
    k.free_numeric(kind);
    k.numeric[kind] = complex_ ? klu_z_factor(colptr_.data(), rowind_.data(), work_.data(), k.symbolic, &k.common)
                               : klu_factor(colptr_.data(), rowind_.data(), work_.data(), k.symbolic, &k.common);
    if (k.numeric[kind]) {
        k.fresh_rcond[kind] = k.rcond(kind);
        return true;
    }
    failure_ = k.common.status == KLU_SINGULAR ? "the linearised system is singular"
                                                : "the sparse factorisation failed";
    return false;
}

bool SparseLU::factorised() {
    if (kept().owner == id_) return true;
    failure_ = "the sparse solve has no factorisation of its system";
    return false;
}

// Replaces the right-hand side by the solution. The factors belong to the scaled matrix, so the
// row scale multiplies what goes in and the column scale what comes out. For 4 x = 2 with column
// scale 0.5, the row scale is 0.5, the scaled equation 1 y = 1, and x = 0.5 y = 0.5.
bool SparseLU::solve(std::vector<std::complex<double>>& x) {
    if (!factorised()) return false;
    KeptFactors& k = kept();
    klu_numeric* numeric = k.numeric[complex_ ? 1 : 0];
    const std::size_t N = static_cast<std::size_t>(n_);
    std::vector<double> b(complex_ ? 2 * N : N);
    for (std::size_t k = 0; k < N; ++k) {
        const std::complex<double> v = x[k] * rowscale_[k];
        if (complex_) {
            b[2 * k] = v.real();
            b[2 * k + 1] = v.imag();
        } else {
            b[k] = v.real();
        }
    }
    const int ok = complex_ ? klu_z_solve(k.symbolic, numeric, n_, 1, b.data(), &k.common)
                            : klu_solve(k.symbolic, numeric, n_, 1, b.data(), &k.common);
    if (!complex_) {  // a real system solves the real and the imaginary part apart
        std::vector<double> bi(N);
        for (std::size_t k = 0; k < N; ++k) bi[k] = x[k].imag() * rowscale_[k];
        // A purely real right-hand side, as the voltage derivatives are, saves the second solve.
        const bool any = std::any_of(bi.begin(), bi.end(), [](double v) { return v != 0.0; });
        if (any && ok) klu_solve(k.symbolic, numeric, n_, 1, bi.data(), &k.common);
        for (std::size_t k = 0; k < N; ++k) x[k] = std::complex<double>(b[k], any ? bi[k] : 0.0) * colscale_[k];
    } else {
        for (std::size_t k = 0; k < N; ++k) x[k] = std::complex<double>(b[2 * k], b[2 * k + 1]) * colscale_[k];
    }
    // Overflow or a NaN can pass through the substitution without KLU reporting it, so the values
    // themselves are tested. On failure x has already been overwritten.
    const bool finite = std::all_of(x.begin(), x.end(), [](const std::complex<double>& v) {
        return std::isfinite(v.real()) && std::isfinite(v.imag());
    });
    if (!ok || !finite) failure_ = "the sparse solve gave no finite solution";
    return ok && finite;
}

// Needs a preceding factor(0.0) of this object. All columns go to KLU in one call, and one value
// that is not finite fails the whole set.
bool SparseLU::solve(std::vector<std::vector<double>>& columns) {
    if (!factorised()) return false;
    if (complex_) {
        failure_ = "the sparse solve of real right-hand sides has a complex factorisation";
        return false;
    }
    KeptFactors& k = kept();
    const std::size_t N = static_cast<std::size_t>(n_), nrhs = columns.size();
    std::vector<double> b(N * nrhs);
    // The columns lie one after another with n_ as the stride: for N = 5, row 1 of column 2 is
    // b[11].
    for (std::size_t j = 0; j < nrhs; ++j)
        for (std::size_t q = 0; q < N; ++q) b[j * N + q] = columns[j][q] * rowscale_[q];
    const int ok = klu_solve(k.symbolic, k.numeric[0], n_, static_cast<int>(nrhs), b.data(), &k.common);
    bool finite = true;
    for (std::size_t j = 0; j < nrhs; ++j)
        for (std::size_t q = 0; q < N; ++q) {
            columns[j][q] = b[j * N + q] * colscale_[q];
            finite = finite && std::isfinite(columns[j][q]);
        }
    if (!ok || !finite) failure_ = "the sparse solve gave no finite solution";
    return ok && finite;
}
