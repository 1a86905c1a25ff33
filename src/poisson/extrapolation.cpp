// Extrapolation of the Poisson iterates: the new potential is the affine
// combination of the last Newton iterates whose combined Newton update is
// shortest, found from the Gram matrix of the stored updates.
#include "poisson/extrapolation.h"

#include <algorithm>
#include <cmath>

#include "core/grid_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "core/vector_norms.h"
#include "io/slot_file.h"

namespace {

constexpr int M = 3;  // memory depth: updates and iterates kept

// GRAM(m, l): inner product of the update at position m with the update
// stored l steps before it (l = 0: its squared norm). Each product is formed
// once, when the newer update is stored.
double gram_table[M][M + 1];
double& GRAM(int m, int l) { return gram_table[m - 1][l]; }

// Cyclic position of the vector stored l steps before the one at position J.
int behind(int J, int l) {
    const int m = J - l;
    return m <= 0 ? m + M : m;
}

// <delta_{J-r}, delta_{J-s}> from the table, r, s = 0 ... NHIST. The update of
// lag M was held at position J until this step; its squared norm is `old_norm`.
double inner(int J, int r, int s, double old_norm) {
    const int newer = std::min(r, s), lag = std::max(r, s) - newer;
    if (newer == M) return old_norm;
    return GRAM(behind(J, newer), lag);
}

// Element (r, s), s <= r, of a packed lower triangle.
double& packed(Vec1<double, M*(M + 1) / 2>& a, int r, int s) { return a(r * (r - 1) / 2 + s); }

// Cholesky factorisation L L^T of the packed symmetric matrix H of order K, in
// place. Returns the number of leading columns factorised: the factorisation
// stops at a pivot that is not positive against its diagonal, where the
// difference vector lies (to rounding) in the span of the earlier ones.
int cholesky(Vec1<double, M*(M + 1) / 2>& H, int K) {
    for (int r = 1; r <= K; ++r) {
        for (int s = 1; s <= r; ++s) {
            double sum = packed(H, r, s);
            for (int k = 1; k <= s - 1; ++k) sum -= packed(H, r, k) * packed(H, s, k);
            if (s < r) {
                packed(H, r, s) = sum / packed(H, s, s);
            } else {
                if (!(sum > 4.0 * LIM.EPSM * packed(H, r, r))) return r - 1;
                packed(H, r, r) = std::sqrt(sum);
            }
        }
    }
    return K;
}

// Solves L L^T c = b with the factor of `cholesky`, b replaced by c.
void cholesky_solve(Vec1<double, M*(M + 1) / 2>& L, Vec1<double, M>& b, int K) {
    for (int r = 1; r <= K; ++r) {
        for (int k = 1; k <= r - 1; ++k) b(r) -= packed(L, r, k) * b(k);
        b(r) /= packed(L, r, r);
    }
    for (int r = K; r >= 1; --r) {
        for (int k = r + 1; k <= K; ++k) b(r) -= packed(L, k, r) * b(k);
        b(r) /= packed(L, r, r);
    }
}

}  // namespace

void ACCEL(Arr1<double> PSI, Arr1<double> DPSI, Arr1<double> W) {
    const int NXNY = GRD.NXNY;
    const int nxny = NXNY;
    slot_store(SPSI, PSI.head(nxny));  // the Newton iterate psi_J

    const int J = SIM.KHIST % M + 1;
    SIM.KHIST = static_cast<short>(J);
    const int K = SIM.NHIST;
    const double old_norm = K == M ? GRAM(J, 0) : 0.0;
    GRAM(J, 0) = DOTPRO(DPSI, DPSI, NXNY);
    for (int l = 1; l <= K; ++l) {
        SLTGET(W, KSLOT(SUPD1 + behind(J, l) - 1), nxny);
        GRAM(J, l) = DOTPRO(DPSI, W, NXNY);
    }

    // Least squares: min || delta_J - sum c_r d_r ||, d_r = delta_J - delta_{J-r}.
    Vec1<double, M*(M + 1) / 2> H;
    Vec1<double, M> c;
    const double djj = GRAM(J, 0);
    for (int r = 1; r <= K; ++r) {
        const double djr = inner(J, 0, r, old_norm);
        for (int s = 1; s <= r; ++s)
            packed(H, r, s) = djj + inner(J, r, s, old_norm) - inner(J, 0, s, old_norm) - djr;
        c(r) = djj - djr;
    }
    const int KUSED = cholesky(H, K);
    cholesky_solve(H, c, KUSED);

    if (KUSED > 0) {
        double w = 1.0;
        for (int r = 1; r <= KUSED; ++r) w -= c(r);
        for (int k = 1; k <= NXNY; ++k) PSI(k) *= w;
        for (int r = 1; r <= KUSED; ++r) {
            SLTGET(W, KSLOT(SHIS1 + behind(J, r) - 1), nxny);
            for (int k = 1; k <= NXNY; ++k) PSI(k) += c(r) * W(k);
        }
    }

    SIM.NHIST = static_cast<short>(std::min(K + 1, M));
    std::swap(KSLOT(SHIS1 + J - 1), KSLOT(SPSI));  // psi_J becomes history position J
    SLTPUT(DPSI, KSLOT(SUPD1 + J - 1), nxny);
}
