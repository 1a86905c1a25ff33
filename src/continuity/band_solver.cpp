// Direct solver of the five-point Newton systems of the continuity equations:
// unit-diagonal scaling, orientation of the block, red-black reduction and band
// elimination of the black nodes with the band factor kept in memory.
#include "continuity/band_solver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/sp.h"

namespace {

// Multipliers of at most this magnitude are not applied: after the unit-diagonal
// scaling such couplings cannot change the solution noticeably.
constexpr double TINY = sp(1.0e-8f);

// The completed windows of the band factor, record r (1-based) being the window
// after row pair r. The records live in one buffer of the process that grows to
// the largest factor met and is reused by every solve.
class WindowRecords {
public:
    explicit WindowRecords(std::size_t values) : values_(values) {}

    // Keeps the window as record `record`.
    void write(int record, const double* window) {
        const std::size_t end = static_cast<std::size_t>(record) * values_;
        if (buffer().size() < end) buffer().resize(end);
        std::copy(window, window + values_, at(record));
    }
    // Brings record `record` back into the window.
    void read(int record, double* window) const {
        std::copy(at(record), at(record) + values_, window);
    }

private:
    static std::vector<double>& buffer() {
        static std::vector<double> records;
        return records;
    }
    double* at(int record) const {
        return buffer().data() + static_cast<std::size_t>(record - 1) * values_;
    }

    std::size_t values_;
};

// The unit-diagonal system of GAUSS and the checkerboard numbering of its nodes.
// Node (i, j) is red if i + j is even, black otherwise; black nodes are numbered
// row by row, so every pair of rows holds L of them.
struct Block {
    Arr1<double> N, W, E, S, R;
    int L, NR;
    int h;  // black nodes in an odd row; an even row holds L - h
    const int* grid = nullptr;  // grid[beta]: grid node of black node beta, once tabulated

    int node(int i, int j) const { return i + (j - 1) * L; }
    int black_in_row(int j) const { return j % 2 == 1 ? h : L - h; }
    int black_column(int s, int j) const { return j % 2 == 1 ? 2 * s : 2 * s - 1; }
    int black_count() const { return (NR / 2) * L + (NR % 2 == 1 ? h : 0); }
    // Grid node of black node beta, from its row pair and its place in the pair.
    int black_node_of(int beta) const {
        const int pairs = (beta - 1) / L;
        const int t = beta - pairs * L;
        return t <= h ? node(2 * t, 2 * pairs + 1) : node(2 * (t - h) - 1, 2 * pairs + 2);
    }
    int black_node(int beta) const { return grid[beta]; }
    // Window row of black node beta: its position within its row pair.
    int window_row(int beta) const { return (beta - 1) % L + 1; }
};

// y(m) -= a * x(m) for m = 1 ... n: one row operation of the band elimination.
inline void subtract_row(int n, double a, const double* x, double* y) {
    for (int m = 0; m < n; ++m) y[m] -= a * x[m];
}

// Reduced equation of the black node (i, j) into the row buffer, whose position
// L + o belongs to the black node o places away (o = -(L-1) ... L). Expects the
// buffer positions L ... 2L prepared; returns the reduced right-hand-side terms
// of the red neighbours in `g` and the coupling two rows down in `down2`.
void reduce_node(const Block& b, Arr1<double> WK, int i, int j, double& g, double& down2) {
    const int L = b.L;
    const bool odd = j % 2 == 1;
    // Black offsets of the diagonal neighbours: down-left, down-right, up-left, up-right.
    const int dl = odd ? b.h : L - b.h - 1, dr = dl + 1;
    const int ul = odd ? -(L - b.h) : -(b.h + 1), ur = ul + 1;
    const int k = b.node(i, j);
    double d = 1.0;
    down2 = 0.0;
    if (i < L) {  // east red neighbour
        const int r = k + 1;
        const double c = b.E(k);
        d -= c * b.W(r);
        g -= c * b.R(r);
        if (i + 2 <= L) WK(L + 1) -= c * b.E(r);
        if (j < b.NR) WK(L + dr) -= c * b.S(r);
        if (j > 1) WK(L + ur) -= c * b.N(r);
    }
    if (i > 1) {  // west red neighbour
        const int r = k - 1;
        const double c = b.W(k);
        d -= c * b.E(r);
        g -= c * b.R(r);
        if (i > 2) WK(L - 1) -= c * b.W(r);
        if (j < b.NR) WK(L + dl) -= c * b.S(r);
        if (j > 1) WK(L + ul) -= c * b.N(r);
    }
    if (j < b.NR) {  // south red neighbour
        const int r = k + L;
        const double c = b.S(k);
        d -= c * b.N(r);
        g -= c * b.R(r);
        if (j + 2 <= b.NR) down2 = -c * b.S(r);
        if (i < L) WK(L + dr) -= c * b.E(r);
        if (i > 1) WK(L + dl) -= c * b.W(r);
    }
    if (j > 1) {  // north red neighbour; its partner two rows up is eliminated already
        const int r = k - L;
        const double c = b.N(k);
        d -= c * b.S(r);
        g -= c * b.R(r);
        if (i < L) WK(L + ur) -= c * b.E(r);
        if (i > 1) WK(L + ul) -= c * b.W(r);
    }
    WK(L) += d;
}

// Forward elimination of the reduced system, black node beta at (i, j). The
// window holds the normalised upper coefficients of the last L black nodes.
void eliminate_node(Block& b, Arr2<double> win, Arr1<double> WK, int i, int j, int beta) {
    const int L = b.L;
    const int k = b.node(i, j);
    const int t = b.window_row(beta);
    double g = b.R(k);
    for (int p = L + 1; p <= 2 * L; ++p) WK(p) = 0.0;
    // The partner two rows up shares window row t with b and is eliminated first.
    double a = 0.0;
    if (j >= 3) {
        a = -b.N(k) * b.N(k - L);
        g -= a * b.R(k - 2 * L);
    }
    if (std::abs(a) > TINY)
        for (int m = 1; m <= L; ++m) WK(m) = -a * win(m, t);
    else
        for (int m = 1; m <= L; ++m) WK(m) = 0.0;
    double down2 = 0.0;
    reduce_node(b, WK, i, j, g, down2);
    // The couplings to the L - 1 preceding black nodes, in order.
    for (int o = std::max(-(L - 1), 1 - beta); o <= -1; ++o) {
        const double c = WK(L + o);
        if (std::abs(c) <= TINY) continue;
        const int beta_o = beta + o;
        subtract_row(L, c, &win(1, b.window_row(beta_o)), &WK(L + o + 1));
        g -= c * b.R(b.black_node(beta_o));
    }
    WK(2 * L) = down2;  // no earlier row reaches two rows down
    const double pivot = WK(L);
    b.R(k) = g / pivot;
    for (int m = 1; m <= L; ++m) win(m, t) = WK(L + m) / pivot;
}

// Forward elimination of all black nodes; the window of each completed row pair
// is kept as a record before the next pair overwrites it.
void eliminate(Block& b, Arr2<double> win, Arr1<double> WK, WindowRecords& file) {
    int beta = 0;
    for (int j = 1; j <= b.NR; ++j) {
        if (j % 2 == 1 && j >= 3) file.write(j / 2, win.base);
        for (int s = 1; s <= b.black_in_row(j); ++s)
            eliminate_node(b, win, WK, b.black_column(s, j), j, ++beta);
    }
}

// Back substitution of the black nodes, last to first, reading the windows of
// the earlier row pairs back from their records.
void substitute(Block& b, Arr2<double> win, WindowRecords& file) {
    const int nblack = b.black_count();
    int beta = nblack + 1;
    for (int j = b.NR; j >= 1; --j) {
        if (j % 2 == 0 && j < b.NR) file.read(j / 2, win.base);
        for (int s = b.black_in_row(j); s >= 1; --s) {
            const int k = b.node(b.black_column(s, j), j);
            const int t = b.window_row(--beta);
            const int mmax = std::min(b.L, nblack - beta);
            double x = b.R(k);
            for (int m = 1; m <= mmax; ++m) x -= win(m, t) * b.R(b.black_node(beta + m));
            b.R(k) = x;
        }
    }
}

// The red nodes from their own equations, once all black nodes are known.
void recover_red(Block& b) {
    for (int j = 1; j <= b.NR; ++j)
        for (int i = 2 - j % 2; i <= b.L; i += 2) {
            const int k = b.node(i, j);
            double x = b.R(k);
            if (i < b.L) x -= b.E(k) * b.R(k + 1);
            if (i > 1) x -= b.W(k) * b.R(k - 1);
            if (j < b.NR) x -= b.S(k) * b.R(k + b.L);
            if (j > 1) x -= b.N(k) * b.R(k - b.L);
            b.R(k) = x;
        }
}

}  // namespace

void SOLVNS(Arr1<double> N, Arr1<double> W, Arr1<double> D, Arr1<double> E, Arr1<double> S,
            Arr1<double> R, Arr1<double> WK, short NX, short NROW) {
    const int nx = NX;
    const int m = nx * NROW;
    double s = 0.0;
    for (int k = 1; k <= m; ++k) {
        D(k) = 1.0 / D(k);
        R(k) = R(k) * D(k);
        s = std::max(s, std::abs(R(k)));
    }
    if (s == 0.0) {  // nothing to correct: the update is zero
        for (int k = 1; k <= m; ++k) R(k) = 0.0;
        return;
    }
    s = std::sqrt(s);
    for (int k = 1; k <= m; ++k) R(k) = R(k) / s;
    // Rows scaled to a unit diagonal.
    for (int k = 1; k <= m - 1; ++k) {
        E(k) = E(k) * D(k);
        W(k + 1) = W(k + 1) * D(k + 1);
    }
    for (int k = 1; k <= m - nx; ++k) {
        S(k) = S(k) * D(k);
        N(k + nx) = N(k + nx) * D(k + nx);
    }
    if (NX > NROW) {
        // Transposed block: old south -> new east, north -> west, east -> south, west -> north.
        SWAP(E, D, NX, NROW);
        SWAP(S, E, NX, NROW);
        SWAP(W, S, NX, NROW);
        SWAP(N, W, NX, NROW);
        SWAP(R, N, NX, NROW);
        GAUSS(S, W, E, D, N, R, WK, NROW, NX);
        SWAP(N, R, NROW, NX);
    } else {
        GAUSS(N, W, E, S, R, D, WK, NX, NROW);
    }
    for (int k = 1; k <= m; ++k) R(k) = R(k) * s;
}

void GAUSS(Arr1<double> N, Arr1<double> W, Arr1<double> E, Arr1<double> S, Arr1<double> R,
           Arr1<double> T, Arr1<double> WK, short L, short NR) {
    assert(T.size() >= L * L && WK.size() >= 2 * L);
    Block b{N, W, E, S, R, L, NR, L / 2};
    static std::vector<int> grid;  // the grid node of every black node, reused by every solve
    grid.resize(static_cast<std::size_t>(b.black_count()) + 1);
    for (int beta = 1; beta <= b.black_count(); ++beta) grid[beta] = b.black_node_of(beta);
    b.grid = grid.data();
    WindowRecords file(static_cast<std::size_t>(L) * L);
    Arr2<double> win(T.data(), L, L);  // win(m, t): coefficient m of window row t
    for (int q = 1; q <= L * L; ++q) T(q) = 0.0;
    eliminate(b, win, WK, file);
    substitute(b, win, file);
    recover_red(b);
}

void SWAP(Arr1<double> A, Arr1<double> B, short N1, short N2) {
    for (int i = 1; i <= N1; ++i)
        for (int j = 1; j <= N2; ++j) B(j + (i - 1) * N2) = A(i + (j - 1) * N1);
}
