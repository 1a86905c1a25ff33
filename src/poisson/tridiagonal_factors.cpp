// The tridiagonal kernels of the line solves: twisted factorisation, its
// solve and the bidiagonal sweep.
#include "poisson/tridiagonal_factors.h"

namespace {

// Meeting index of the twisted factorisation of order N: the middle row, both
// eliminations end there.
int meeting_index(int N) {
    const int M = (N - 1) / 2;
    return M + 2 - N % 2;
}

// True when the off-diagonal E of order N vanishes at every multiple of L < N.
bool splits_into(Arr1<double> E, int N, int L) {
    if (N % L != 0) return false;
    for (int i = L; i < N; i += L)
        if (E(i) != 0.0) return false;
    return true;
}

// Length L of independent blocks of the tridiagonal matrix of order N, at
// least 2 and at most N / `least` blocks long: its off-diagonal E vanishes at
// every multiple of L (the grid rows laid end to end); 0 when there is none.
// The length last found is tried first: the solves of one system repeat it.
int block_length(Arr1<double> E, int N, int least) {
    static int last = 0;
    if (last >= 2 && last <= N / least && splits_into(E, N, last)) return last;
    for (int L = 2; L <= N / least; ++L)
        if (E(L) == 0.0 && splits_into(E, N, L)) return last = L;
    return 0;
}

// Blocks solved side by side: their recurrences are independent, so several
// run interleaved and the processor overlaps them.
constexpr int GROUP = 4;

// Forward sweep Z(i) -= E(i-1)*Z(i-1) inside the blocks b0 .. b1-1 of length L.
void forward_blocks(Arr1<double> E, Arr1<double> Z, int L, int b0, int b1) {
    int b = b0;
    for (; b + GROUP <= b1; b += GROUP)
        for (int l = 2; l <= L; ++l)
            for (int g = 0; g < GROUP; ++g) {
                const int i = (b + g) * L + l;
                Z(i) -= E(i - 1) * Z(i - 1);
            }
    for (; b < b1; ++b)
        for (int i = b * L + 2; i <= (b + 1) * L; ++i) Z(i) -= E(i - 1) * Z(i - 1);
}

// Backward sweep Z(i) -= E(i)*Z(i+1) inside the blocks b0 .. b1-1 of length L.
void backward_blocks(Arr1<double> E, Arr1<double> Z, int L, int b0, int b1) {
    int b = b0;
    for (; b + GROUP <= b1; b += GROUP)
        for (int l = L - 1; l >= 1; --l)
            for (int g = 0; g < GROUP; ++g) {
                const int i = (b + g) * L + l;
                Z(i) -= E(i) * Z(i + 1);
            }
    for (; b < b1; ++b)
        for (int i = (b + 1) * L - 1; i >= b * L + 1; --i) Z(i) -= E(i) * Z(i + 1);
}

// TRISOL for a matrix of independent blocks of length L: the same operations
// in the same order within every block, the blocks interleaved. Only the
// products with the vanishing couplings between blocks are left out.
void solve_blocks(Arr1<double> E, Arr1<double> Z, Arr1<double> F, int N, int K, int L) {
    const int nb = N / L, bK = (K - 1) / L;  // blocks, and the block of the meeting row
    const int sK = bK * L + 1, eK = sK + L - 1;
    forward_blocks(E, Z, L, 0, bK);
    for (int i = sK + 1; i <= K - 1; ++i) Z(i) -= E(i - 1) * Z(i - 1);
    for (int i = eK - 1; i >= K + 1; --i) Z(i) -= E(i) * Z(i + 1);
    backward_blocks(E, Z, L, bK + 1, nb);
    if (K > 1) Z(K) -= E(K - 1) * Z(K - 1);
    if (K < N) Z(K) -= E(K) * Z(K + 1);
    for (int i = 1; i <= N; ++i) Z(i) = F(i) * Z(i);
    for (int i = K - 1; i >= sK; --i) Z(i) -= E(i) * Z(i + 1);
    backward_blocks(E, Z, L, 0, bK);
    for (int i = K + 1; i <= eK; ++i) Z(i) -= E(i - 1) * Z(i - 1);
    forward_blocks(E, Z, L, bK + 1, nb);
}

}  // namespace

// Twisted factorisation of a symmetric tridiagonal matrix: Gaussian
// elimination runs down from row 1 and up from row N and meets at row K.
void TRIFAC(Arr1<double> D, Arr1<double> E, Arr1<double> F, int N) {
    if (N <= 0) return;
    const int K = meeting_index(N);
    Arr1<double> P = F;  // pivots, inverted in place at the end
    P(1) = D(1);
    P(N) = D(N);
    for (int i = 2; i <= K - 1; ++i) P(i) = D(i) - E(i - 1) * E(i - 1) / P(i - 1);
    for (int i = N - 1; i >= K + 1; --i) P(i) = D(i) - E(i) * E(i) / P(i + 1);
    double pk = D(K);
    if (K < N) pk -= E(K) * E(K) / P(K + 1);
    if (K > 1) pk -= E(K - 1) * E(K - 1) / P(K - 1);
    P(K) = pk;
    for (int i = 1; i <= N; ++i) F(i) = 1.0 / P(i);
    for (int i = 1; i <= K - 1; ++i) E(i) = F(i) * E(i);
    for (int i = K; i <= N - 1; ++i) E(i) = F(i + 1) * E(i);
}

// Solves with the twisted factors: eliminates towards row K from both ends,
// divides by the pivots, and substitutes back outwards. Independent blocks
// (the grid rows of a half of the Poisson system) are solved side by side.
void TRISOL(Arr1<double> E, Arr1<double> Z, Arr1<double> F, int N) {
    if (N <= 0) return;
    const int K = meeting_index(N);
    if (const int L = block_length(E, N, 2 * GROUP); L > 0)
        return solve_blocks(E, Z, F, N, K, L);
    BIDIA(E, Z, 1, K - 1);
    if (K < N) BIDIA(E.from(K + 1), Z.from(K + 1), -1, N - K);
    if (K > 1) Z(K) -= E(K - 1) * Z(K - 1);
    if (K < N) Z(K) -= E(K) * Z(K + 1);
    for (int i = 1; i <= N; ++i) Z(i) = F(i) * Z(i);
    BIDIA(E, Z, -1, K);
    BIDIA(E.from(K), Z.from(K), 1, N - K + 1);
}

// One bidiagonal sweep, eight entries per loop pass and the remainder singly;
// the result is that of the plain recurrence.
void BIDIA(Arr1<double> E, Arr1<double> Z, int DIR, int N) {
    if (DIR == 1) {
        int i = 2;
        for (; i + 7 <= N; i += 8)
            for (int l = i; l < i + 8; ++l) Z(l) -= E(l - 1) * Z(l - 1);
        for (; i <= N; ++i) Z(i) -= E(i - 1) * Z(i - 1);
    } else {
        int i = N - 1;
        for (; i - 7 >= 1; i -= 8)
            for (int l = i; l > i - 8; --l) Z(l) -= E(l) * Z(l + 1);
        for (; i >= 1; --i) Z(i) -= E(i) * Z(i + 1);
    }
}
