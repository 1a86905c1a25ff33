// Adaption of the grid lines to the grid weight functions: golden-ratio splits
// of the coarsest intervals with grading of their neighbours, extension of the
// grid to the depletion extent beyond source and drain, and trimming of the
// lines that lie beyond it.
#include "grid/grid_adaption.h"

#include <algorithm>
#include <cmath>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sp.h"
#include "grid/grid_generation.h"
#include "io/channels.h"
#include "io/fatal_stop.h"

namespace {

constexpr short SPLIT_LIMIT = 10;                // inserted lines before no new split starts
constexpr double RATIO_TOLERANCE = sp(1.001f);   // allowance of the spacing-ratio rule
constexpr double ADAPTION_STEP_CM = sp(5e-8f);   // adaption step before the factor R_g

// Lines X(1..N) of one direction with their spacings H and interval weights W.
struct Lines {
    Arr1<double> X, H, W;
    short& N;
};

// Splits interval k at the fraction theta of its spacing. Both parts carry the
// weight of the interval, made non-positive, in the proportion of their lengths,
// so that neither is chosen for a split again.
void insert_line(Lines& g, short k, double theta, short& inserted) {
    for (int j = g.N; j >= k + 1; --j) g.X(j + 1) = g.X(j);
    for (int j = g.N - 1; j >= k + 1; --j) {
        g.H(j + 1) = g.H(j);
        g.W(j + 1) = g.W(j);
    }
    g.X(k + 1) = g.X(k) + theta * g.H(k);
    g.H(k + 1) = g.X(k + 2) - g.X(k + 1);
    g.H(k) = g.X(k + 1) - g.X(k);
    const double w = -std::fabs(g.W(k));
    g.W(k) = theta * w;
    g.W(k + 1) = (1 - theta) * w;
    ++g.N;
    ++inserted;
}

// First interval with the largest weight.
short coarsest_interval(const Lines& g) {
    short m = 1;
    for (short k = 2; k <= g.N - 1; ++k)
        if (g.W(k) > g.W(m)) m = k;
    return m;
}

// Fraction at which interval m is split: the smaller part goes next to the
// neighbour with the larger weight, next to the interior at the ends of the
// grid, and to the left at a tie.
double split_fraction(const Lines& g, short m, double R) {
    const double right_small = R - 1, left_small = 2 - R;
    if (m == g.N - 1) return m == 1 ? right_small : left_small;
    const short right = std::min<short>(g.N - 1, m + 1), left = std::max<short>(1, m - 1);
    if (std::fabs(g.W(right)) > std::fabs(g.W(left))) return right_small;
    return m == 1 ? right_small : left_small;
}

// Splits the coarsest intervals in the golden ratio and grades the spacings
// next to each split, until no weight exceeds 1, ten lines have been added or
// the capacity is reached.
void refine(Lines& g, double ha, short nmax, double R) {
    short inserted = 0;
    while (inserted < SPLIT_LIMIT && g.N < nmax && g.N >= 2) {
        const short m = coarsest_interval(g);
        if (!(g.W(m) > 1)) return;
        if (g.H(m) <= ha) {  // too small to split: taken as fine
            g.W(m) = 0;
            continue;
        }
        insert_line(g, m, split_fraction(g, m, R), inserted);
        // To the right: cut the piece next to the right part of the split until
        // it keeps the ratio rule.
        const short c = m + 1;
        while (g.N < nmax && c < g.N - 1 && std::max(RATIO_TOLERANCE * R * g.H(c), ha) < g.H(c + 1))
            insert_line(g, c + 1, 2 - R, inserted);
        // To the left: split the neighbour and walk outward with its outer part.
        short l = m;
        while (g.N < nmax && l > 1 && std::max(RATIO_TOLERANCE * R * g.H(l), ha) < g.H(l - 1)) {
            --l;
            insert_line(g, l, R - 1, inserted);
        }
    }
}

// Adds lines in front of the first and behind the last line, each spacing R
// times the one before, until the grid reaches lo and hi within ha.
void extend(Lines& g, double lo, double hi, double ha, short nmax, double R) {
    while (g.N < nmax && lo + ha < g.X(1)) {
        for (int j = g.N; j >= 1; --j) g.X(j + 1) = g.X(j);
        for (int j = g.N - 1; j >= 1; --j) {
            g.H(j + 1) = g.H(j);
            g.W(j + 1) = g.W(j);
        }
        g.X(1) = g.X(2) - R * g.H(2);
        g.H(1) = g.X(2) - g.X(1);
        g.W(1) = 0;
        ++g.N;
    }
    while (g.N < nmax && hi - ha > g.X(g.N)) {
        g.X(g.N + 1) = g.X(g.N) + R * g.H(g.N - 1);
        g.H(g.N) = g.X(g.N + 1) - g.X(g.N);
        g.W(g.N) = 0;
        ++g.N;
    }
}

// Removes the lines beyond lo and hi that the line next to them makes
// unnecessary. At least one interval always remains.
void trim(Lines& g, double lo, double hi, double ha) {
    while (g.N > 2 && lo - ha >= g.X(2)) {
        for (int j = 1; j <= g.N - 1; ++j) g.X(j) = g.X(j + 1);
        for (int j = 1; j <= g.N - 2; ++j) {
            g.H(j) = g.H(j + 1);
            g.W(j) = g.W(j + 1);
        }
        --g.N;
    }
    while (g.N > 2 && hi + ha <= g.X(g.N - 1)) --g.N;
}

// Depletion width of an abrupt one-sided junction at 1 V built-in potential
// plus the reverse bias of contact voltage u against the bulk.
double depletion_width(double u) {
    const double v = 1.0 / SCL.UT - PAR.BI.UB.v + u;
    return std::sqrt(2 * std::max(0.0, v) / PAR.PR.NB.v);
}

// A scaled length in micrometres.
double micrometres(double v) { return v * 1e4 * SCL.L0; }

// The adaption log of one CHECK call on the reference file; the header comes
// before its first line.
struct AdaptionLog {
    bool written = false;

    void line(Items items) {
        if (!written)
            write_records(CH_REFERENCE,
                          "(/11X,'START OF GRID ADAPTION'/11X,'D  I      Z         DZ      BWF')");
        written = true;
        write_records(CH_REFERENCE, "(11X,A,I3,2F10.4,1PE10.2)", items);
    }
    // Interval i of lines X with spacings H and weight w.
    void interval(const char* d, int i, Arr1<double> X, Arr1<double> H, double w) {
        line({d, i, micrometres((X(i) + X(i + 1)) / 2), micrometres(H(i)), w});
    }
    // Required grid extent at position v, beyond the line numbered i - 1 or i + 1.
    void boundary(const char* d, int i, double v) { line({d, i, micrometres(v)}); }
    void close() {
        if (written) write_records(CH_REFERENCE, "(11X,' END  OF GRID ADAPTION'/)");
    }
};

// True when the n lines X are the lines `before` of count n_before.
bool same_lines(const Vec1<double, MAXLINES>& before, short n_before,
                const Vec1<double, MAXLINES>& X, short n) {
    if (n != n_before) return false;
    for (int i = 1; i <= n; ++i)
        if (X(i) != before(i)) return false;
    return true;
}

// Splits, extends and trims the lines of one direction (CHECKZ).
void adapt_lines(Lines& g, double lo, double hi, double ha, short nmax, double R) {
    refine(g, ha, nmax, R);
    extend(g, lo, hi, ha, nmax, R);
    trim(g, lo, hi, ha);
}

// Logs the required extent below lo (when `below`), the intervals of weight
// above 1 and the required extent above hi of the lines g.
void log_direction(AdaptionLog& log, const char* d, const Lines& g, double lo, double hi, bool below) {
    if (below && lo < g.X(1)) log.boundary(d, 0, lo);
    for (int i = 1; i <= g.N - 1; ++i)
        if (g.W(i) > 1) log.interval(d, i, g.X, g.H, g.W(i));
    if (hi > g.X(g.N)) log.boundary(d, g.N + 1, hi);
}

// The lines of a grid refined K times that the adaption works on: every K-th
// line, an interval weighted by the sum of the weights of its K parts.
struct AdaptedLines {
    Vec1<double, MAXLINES> X, H, W;
    short N = 0;
};

AdaptedLines every_kth_line(const Vec1<double, MAXLINES>& X, short N, Arr1<double> W, short K) {
    if ((N - 1) % K != 0) ABTKAL(FATAL_INTERNAL);  // the lines are no adapted grid cut K times
    AdaptedLines a;
    a.N = static_cast<short>((N - 1) / K + 1);
    for (int i = 1; i <= a.N; ++i) a.X(i) = X(1 + (i - 1) * K);
    for (int i = 1; i <= a.N - 1; ++i) {
        a.H(i) = a.X(i + 1) - a.X(i);
        a.W(i) = 0;
        for (int part = 1; part <= K; ++part) a.W(i) += W((i - 1) * K + part);
    }
    return a;
}

// Logs and adapts the N lines X (spacings H, interval weights W) of one
// direction to at most `capacity` lines. A grid refined K times is adapted on
// every K-th line as the unrefined grid is, and its new intervals are cut into
// K parts again: the refined grid is the adapted grid of its own solution cut K
// times. True when the adapted lines of a refined grid reached their capacity.
bool adapt_direction(AdaptionLog& log, const char* d, Vec1<double, MAXLINES>& X, Vec1<double, MAXLINES>& H,
                     short& N, Arr1<double> W, double lo, double hi, bool below, short capacity) {
    const double R = SCL.RG, ha = R * ADAPTION_STEP_CM / SCL.L0;
    const short K = RUN.refine;
    if (K == 1) {
        Lines g{X.view(), H.view(), W, N};
        log_direction(log, d, g, lo, hi, below);
        adapt_lines(g, lo, hi, ha, capacity, R);
        return false;
    }
    AdaptedLines a = every_kth_line(X, N, W, K);
    Lines g{a.X.view(), a.H.view(), a.W.view(), a.N};
    log_direction(log, d, g, lo, hi, below);
    const short nmax = static_cast<short>((capacity - 1) / K + 1);
    adapt_lines(g, lo, hi, ha, nmax, R);
    subdivide_lines(a.X, a.H, a.N, K);
    X = a.X;
    H = a.H;
    N = a.N;
    return (N - 1) / K + 1 >= nmax;
}

}  // namespace

void CHECKZ(Arr1<double> X, Arr1<double> H, double lo, double hi, double ha, Arr1<double> W,
            short& N, short Nmax, double R) {
    Lines g{X, H, W, N};
    adapt_lines(g, lo, hi, ha, Nmax, R);
}

void CHECK(Arr1<double> WFX, Arr1<double> WFY, bool& DONE) {
    Grid& g = GRD;
    const double wS = depletion_width(PAR.BI.US.v), wD = depletion_width(PAR.BI.UD.v);
    const double d1 = SCL.D1, d2 = SCL.D2;
    const short capacity = grid_line_capacity();
    AdaptionLog log;
    DONE = true;

    // Lateral: the depletion regions of source and drain, or twice the junction
    // depth, beyond the contact edges.
    double lo = g.X(g.IXSC) - std::max(wS, 2 * d2);
    double hi = g.X(g.IXDC) + std::max(wD, 2 * d1);
    const Vec1<double, MAXLINES> x_before = g.X;
    const short nx_before = g.NX;
    if (adapt_direction(log, "X", g.X, g.HX, g.NX, WFX, lo, hi, true, capacity))
        RUN.refined_grid_full = true;
    if (!same_lines(x_before, nx_before, g.X, g.NX)) DONE = false;

    // Vertical: the whole film, or the depletion regions below the junctions.
    lo = g.Y(1);
    hi = SCL.LSOI ? g.Y(g.NY)
                  : std::max({d2 + 1.5 * wS, 3 * d2, d1 + 1.5 * wD, 3 * d1});
    const Vec1<double, MAXLINES> y_before = g.Y;
    const short ny_before = g.NY;
    if (adapt_direction(log, "Y", g.Y, g.HY, g.NY, WFY, lo, hi, false, capacity))
        RUN.refined_grid_full = true;
    log.close();
    if (!same_lines(y_before, ny_before, g.Y, g.NY)) DONE = false;
}
