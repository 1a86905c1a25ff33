// Inner product, length and difference measure of vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/vector_norms.h"

namespace {
Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }
}  // namespace

TEST(VectorNorms, InnerProductAndLength) {
    std::vector<double> u{1.0, 2.0, 3.0, 100.0}, v{4.0, -5.0, 6.0, 100.0}, w{3.0, 4.0};
    EXPECT_EQ(DOTPRO(view(u), view(v), 3), 12.0);  // only the first N entries count
    EXPECT_EQ(DOTPRO(view(u), view(v), 0), 0.0);
    EXPECT_EQ(PYTV(view(w), 2), 5.0);
    EXPECT_EQ(PYTV(view(w), 0), 0.0);
}

// Closed forms: the measure is |ln(a/b)| for parallel vectors, the angle for
// vectors of equal length, and sqrt(l^2 + angle^2) in general. Tolerance: a few
// roundings (1e-14), except for opposite vectors, where the arc cosine turns a
// rounding of the cosine near -1 into an error of its square root (1e-7).
TEST(VectorNorms, DifferenceMeasure) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* what;
        std::vector<double> u, v;
        double expect;
        double tol = 1e-14;
    };
    const Case cases[] = {
        {"vector with itself", {0.3, -1.2, 2.5}, {0.3, -1.2, 2.5}, 0.0},
        {"X and 2X: ln 2", {0.3, -1.2, 2.5}, {0.6, -2.4, 5.0}, std::log(2.0)},
        {"2X and X: ln 2", {0.6, -2.4, 5.0}, {0.3, -1.2, 2.5}, std::log(2.0)},
        {"orthogonal, equal length: pi/2", {1.0, 1.0, 0.0}, {1.0, -1.0, 0.0}, pi / 2},
        {"opposite: pi", {0.1, 0.7, -0.3}, {-0.1, -0.7, 0.3}, pi, 1e-7},
        {"orthogonal, length ratio e", {std::exp(1.0), 0.0}, {0.0, 1.0}, std::sqrt(1.0 + pi * pi / 4)},
        {"zero and non-zero: 1", {0.0, 0.0}, {0.0, 3.0}, 1.0},
        {"non-zero and zero: 1", {2.0, 0.0}, {0.0, 0.0}, 1.0},
        {"both zero: 0", {0.0, 0.0}, {0.0, 0.0}, 0.0},
        {"angle with cosine above 0.9999 is ignored", {1.0, 0.0}, {2.0, 0.01}, std::log(std::sqrt(4.0001))},
        {"angle with cosine below 0.9999 counts", {1.0, 0.0}, {1.0, 0.02}, std::hypot(0.5 * std::log(1.0004), std::atan(0.02))},
    };
    for (auto c : cases) {
        const int n = static_cast<int>(c.u.size());
        EXPECT_NEAR(DIFNRM(view(c.u), view(c.v), n), c.expect, c.tol) << c.what;
    }
}
