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
// next to each split, until no weight exceeds 1, `split_limit` lines have been
// added or the capacity is reached.
void refine(Lines& g, double ha, short nmax, double R, short split_limit) {
    short inserted = 0;
    while (inserted < split_limit && g.N < nmax && g.N >= 2) {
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
    void interval(const char* d, int i, const Vec1<double, MAXLINES>& X,
                  const Vec1<double, MAXLINES>& H, double w) {
        line({d, i, micrometres((X(i) + X(i + 1)) / 2), micrometres(H(i)), w});
    }
    // Required grid extent at position v, beyond the line numbered i - 1 or i + 1.
    void boundary(const char* d, int i, double v) { line({d, i, micrometres(v)}); }
    void close() {
        if (written) write_records(CH_REFERENCE, "(11X,' END  OF GRID ADAPTION'/)");
    }
};

// Multiplies the n interval weights by the factor K of --refine, so that the
// adaption splits intervals until they are about K times finer than without it.
void scale_weights(Arr1<double> W, int n) {
    if (RUN.refine == 1) return;
    for (int i = 1; i <= n; ++i) W(i) *= RUN.refine;
}

// True when the n lines X are the lines `before` of count n_before.
bool same_lines(const Vec1<double, MAXLINES>& before, short n_before,
                const Vec1<double, MAXLINES>& X, short n) {
    if (n != n_before) return false;
    for (int i = 1; i <= n; ++i)
        if (X(i) != before(i)) return false;
    return true;
}

// Splits, extends and trims the lines of one direction (CHECKZ), starting at
// most `split_limit` lines.
void adapt_lines(Lines& g, double lo, double hi, double ha, short nmax, double R, short split_limit) {
    refine(g, ha, nmax, R, split_limit);
    extend(g, lo, hi, ha, nmax, R);
    trim(g, lo, hi, ha);
}

// Adapts the N lines X (spacings H, interval weights W already multiplied by
// K) of one direction whose intervals are those of the adapted lines cut into
// k parts: every k-th line is adapted, an interval to the largest weight of its
// parts, ten lines started as without --refine, and its intervals are cut into
// k parts again, so that a refined grid is the adapted grid of its own
// solution cut K times. True when the lines reached the capacity.
bool adapt_direction(Vec1<double, MAXLINES>& X, Vec1<double, MAXLINES>& H, short& N, Arr1<double> W,
                     double lo, double hi, double ha, short k, short capacity, double R) {
    if (k == 1) {
        CHECKZ(X.view(), H.view(), lo, hi, ha, W, N, capacity, R);
        return N >= capacity;
    }
    if ((N - 1) % k != 0) ABTKAL(FATAL_INTERNAL);  // the lines are no cut adapted grid
    Vec1<double, MAXLINES> Xa, Ha, Wa;
    short n = static_cast<short>((N - 1) / k + 1);
    for (int i = 1; i <= n; ++i) Xa(i) = X(1 + (i - 1) * k);
    for (int i = 1; i <= n - 1; ++i) {
        Ha(i) = Xa(i + 1) - Xa(i);
        Wa(i) = 0;
        for (int part = 1; part <= k; ++part) Wa(i) += W((i - 1) * k + part) / k;
    }
    const short nmax = static_cast<short>((capacity - 1) / k + 1);
    Lines a{Xa.view(), Ha.view(), Wa.view(), n};
    adapt_lines(a, lo, hi, ha, nmax, R, static_cast<short>(SPLIT_LIMIT * RUN.refine / k));
    subdivide_lines(Xa, Ha, n, k);
    X = Xa;
    H = Ha;
    N = n;
    return (N - 1) / k + 1 >= nmax;
}

}  // namespace

void CHECKZ(Arr1<double> X, Arr1<double> H, double lo, double hi, double ha, Arr1<double> W,
            short& N, short Nmax, double R) {
    Lines g{X, H, W, N};
    adapt_lines(g, lo, hi, ha, Nmax, R, static_cast<short>(SPLIT_LIMIT * RUN.refine));
}

void CHECK(Arr1<double> WFX, Arr1<double> WFY, bool& DONE) {
    Grid& g = GRD;
    const double R = SCL.RG, ha = R * ADAPTION_STEP_CM / SCL.L0;
    const double wS = depletion_width(PAR.BI.US.v), wD = depletion_width(PAR.BI.UD.v);
    const double d1 = SCL.D1, d2 = SCL.D2;
    const short capacity = grid_line_capacity();
    AdaptionLog log;
    DONE = true;
    scale_weights(WFX, g.NX - 1);
    scale_weights(WFY, g.NY - 1);

    // Lateral: the depletion regions of source and drain, or twice the junction
    // depth, beyond the contact edges.
    double lo = g.X(g.IXSC) - std::max(wS, 2 * d2);
    double hi = g.X(g.IXDC) + std::max(wD, 2 * d1);
    if (lo < g.X(1)) log.boundary("X", 0, lo);
    for (int i = 1; i <= g.NX - 1; ++i)
        if (WFX(i) > 1) log.interval("X", i, g.X, g.HX, WFX(i));
    if (hi > g.X(g.NX)) log.boundary("X", g.NX + 1, hi);
    const Vec1<double, MAXLINES> x_before = g.X;
    const short nx_before = g.NX;
    if (adapt_direction(g.X, g.HX, g.NX, WFX, lo, hi, ha, grid_subdivision().x, capacity, R) && RUN.refine > 1)
        RUN.refined_grid_full = true;
    if (!same_lines(x_before, nx_before, g.X, g.NX)) DONE = false;

    // Vertical: the whole film, or the depletion regions below the junctions.
    lo = g.Y(1);
    hi = SCL.LSOI ? g.Y(g.NY)
                  : std::max({d2 + 1.5 * wS, 3 * d2, d1 + 1.5 * wD, 3 * d1});
    for (int j = 1; j <= g.NY - 1; ++j)
        if (WFY(j) > 1) log.interval("Y", j, g.Y, g.HY, WFY(j));
    if (hi > g.Y(g.NY)) log.boundary("Y", g.NY + 1, hi);
    log.close();
    const Vec1<double, MAXLINES> y_before = g.Y;
    const short ny_before = g.NY;
    if (adapt_direction(g.Y, g.HY, g.NY, WFY, lo, hi, ha, grid_subdivision().y, capacity, R) && RUN.refine > 1)
        RUN.refined_grid_full = true;
    if (!same_lines(y_before, ny_before, g.Y, g.NY)) DONE = false;
}
