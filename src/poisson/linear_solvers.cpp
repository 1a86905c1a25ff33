// Solver of the Poisson Newton system: odd/even row reordering around the line
// conjugate-gradient solver.
#include "poisson/linear_solvers.h"

#include <cassert>

#include "poisson/conjugate_gradients.h"

namespace {

// View of `count` elements of `a` starting at element `first`.
Arr1<double> part(Arr1<double> a, int first, int count) {
    assert(first >= 1 && count >= 0 && first - 1 + count <= a.size());
    return Arr1<double>(a.data() + (first - 1), count);
}

}  // namespace

// Solves the five-point Newton system for the potential update. The four input
// arrays are rotated through the reordering so that no further storage is
// needed: W1 <- right-hand side, RHS <- x-couplings, CX <- y-couplings,
// CY <- diagonal, all odd rows first; the solution is built in DIAG.
void SOLVSY(Arr1<double> DIAG, Arr1<double> CX, Arr1<double> CY, Arr1<double> RHS,
            Arr1<double> W1, Arr1<double> W2, Arr1<double> W3, [[maybe_unused]] Arr1<double> W4,
            int NX, int NROW, short& KIT) {
    const int N = NX * NROW;
    const int K_o = (NROW + 1) / 2 * NX;  // odd rows 1, 3, 5, ...
    const int K_e = N - K_o;              // even rows 2, 4, ...
    SWAPB(RHS, W1, NX, NROW);
    SWAPB(CX, RHS, NX, NROW);
    SWAPB(CY, CX, NX, NROW);
    SWAPB(DIAG, CY, NX, NROW);

    Arr1<double> E_o = part(RHS, 1, K_o), E_e = part(RHS, K_o + 1, K_e);
    Arr1<double> CY_o = part(CX, 1, K_o), CY_e = part(CX, K_o + 1, K_e);
    Arr1<double> D_o = part(CY, 1, K_o), D_e = part(CY, K_o + 1, K_e);
    Arr1<double> B_o = part(W1, 1, K_o), B_e = part(W1, K_o + 1, K_e);
    Arr1<double> X_o = part(DIAG, 1, K_o), X_e = part(DIAG, K_o + 1, K_e);
    Arr1<double> W_o = part(W2, 1, K_o), W_e = part(W2, K_o + 1, K_e);
    Arr1<double> F_o = part(W3, 1, K_o), F_e = part(W3, K_o + 1, K_e);
    if (K_o == K_e)
        CJCG1(E_o, E_e, CY_o, CY_e, D_o, D_e, B_o, B_e, X_o, X_e, W_o, W_e, F_o, F_e, NX, K_o, KIT);
    else
        CJCG2(E_o, E_e, CY_o, CY_e, D_o, D_e, B_o, B_e, X_o, X_e, W_o, W_e, F_o, F_e, NX, K_o, K_e,
              KIT);

    SWAPBI(RHS, DIAG, NX, NROW);
}

// Copies the NX x NY array A in natural row order into B, odd rows first.
void SWAPB(Arr1<double> A, Arr1<double> B, int NX, int NY) {
    int c = 0;
    for (int p = 1; p <= 2; ++p)
        for (int j = p; j <= NY; j += 2) {
            ++c;
            for (int i = 1; i <= NX; ++i) B(i + (c - 1) * NX) = A(i + (j - 1) * NX);
        }
}

// Inverse of SWAPB: copies B (odd rows first) back into A in natural order.
void SWAPBI(Arr1<double> A, Arr1<double> B, int NX, int NY) {
    int c = 0;
    for (int p = 1; p <= 2; ++p)
        for (int j = p; j <= NY; j += 2) {
            ++c;
            for (int i = 1; i <= NX; ++i) A(i + (j - 1) * NX) = B(i + (c - 1) * NX);
        }
}
