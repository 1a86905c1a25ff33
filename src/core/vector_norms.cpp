// Inner product, length and difference measure of grid vectors.
#include "core/vector_norms.h"

#include <algorithm>
#include <cmath>

#include "core/sp.h"

// Inner product of U(1..N) and V(1..N).
double DOTPRO(Arr1<const double> U, Arr1<const double> V, int N) {
    double sum = 0.0;
    for (int i = 1; i <= N; ++i) sum += U(i) * V(i);
    return sum;
}

// Euclidean length of U(1..N) (plain sum of squares, no rescaling).
double PYTV(Arr1<const double> U, int N) {
    double sum = 0.0;
    for (int i = 1; i <= N; ++i) sum += U(i) * U(i);
    return std::sqrt(sum);
}

// Difference of two vectors combining the logarithm of their length ratio and
// the angle between them; 1 when exactly one of them vanishes.
double DIFNRM(Arr1<const double> U, Arr1<const double> V, int N) {
    // Both lengths in one pass, each summed as PYTV sums it.
    double uu = 0.0, vv = 0.0;
    for (int i = 1; i <= N; ++i) {
        uu += U(i) * U(i);
        vv += V(i) * V(i);
    }
    const double a = std::sqrt(uu);
    const double b = std::sqrt(vv);
    if (a == 0.0 && b == 0.0) return 0.0;
    if (a == 0.0 || b == 0.0) return 1.0;
    double c = 0.0;
    for (int i = 1; i <= N; ++i) c += (U(i) / a) * (V(i) / b);
    const double l = std::log(a / b);
    if (c > sp(0.99989998f)) return std::abs(l);
    c = std::max(c, -1.0);  // rounding can push the cosine of opposite vectors below -1
    const double angle = std::acos(c);
    return std::sqrt(l * l + angle * angle);
}
