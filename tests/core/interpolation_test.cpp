// Akima derivatives, the piecewise-cubic surface and the grid-to-grid transfer
// on data they must reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "core/interpolation.h"


namespace {

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }
Arr2<double> view(std::vector<double>& v, int ni) {
    return Arr2<double>(v.data(), ni, static_cast<int>(v.size()) / ni);
}

using Function = std::function<double(double, double)>;

// Values of f on the tensor grid xs x ys, element (i, j) at i + (j - 1) * nx.
std::vector<double> tabulate(const Function& f, const std::vector<double>& xs,
                             const std::vector<double>& ys) {
    std::vector<double> v;
    for (double y : ys)
        for (double x : xs) v.push_back(f(x, y));
    return v;
}

// Increasing coordinates from `from` to `to`, n of them, randomly spaced.
std::vector<double> random_lines(double from, double to, int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(from, to);
    std::vector<double> z(n);
    z.front() = from;
    z.back() = to;
    for (int k = 1; k < n - 1; ++k) z[k] = u(rng);
    std::sort(z.begin(), z.end());
    return z;
}

}  // namespace

TEST(Akid, DerivativesOfTabulatedData) {
    struct Case {
        const char* what;
        std::vector<double> x, f, expect;
    };
    const Case cases[] = {
        {"straight line on uneven spacing: its slope", {0, 0.5, 1.5, 1.75, 3},
         {1, 2.25, 4.75, 5.375, 8.5}, {2.5, 2.5, 2.5, 2.5, 2.5}},
        {"two points: the single slope at both", {1, 3}, {2, 7}, {2.5, 2.5}},
        {"step: the limiter cuts to three times a zero slope", {0, 1, 2, 3}, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"parabola at unit spacing: the exact derivative", {0, 1, 2, 3, 4}, {0, 1, 4, 9, 16},
         {0, 2, 4, 6, 8}},
        {"unequal weights (hand computed)", {0, 1, 2, 3, 4}, {0, 1, 2, 4, 8}, {1, 1, 1, 8.0 / 3.0, 5}},
        {"flat part stays flat", {0, 1, 2, 3, 4}, {0, 0, 0, 1, 2}, {0, 0, 0, 1, 1}},
        // Akima gives -4.8, 5, 5, -4.8; the adjacent slopes of 0.1 cap each at 0.3.
        {"limiter keeps the sign", {0, 1, 2, 3}, {0, 0.1, 10, 10.1}, {-0.3, 0.3, 0.3, -0.3}},
    };
    for (auto c : cases) {
        std::vector<double> d(c.x.size());
        AKID(view(c.x), view(c.f), view(d), 1, static_cast<short>(c.x.size()));
        // A handful of roundings on values of order ten.
        for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], c.expect[k], 1e-14) << c.what << ", point " << k + 1;
    }
}

TEST(Akid, StridedValuesLeaveTheOtherElementsAlone) {
    std::vector<double> x{0, 1, 2, 3, 4};
    const double sentinel = -99.0;
    std::vector<double> f(13, sentinel), d(13, sentinel);
    const double values[] = {0, 1, 2, 4, 8};
    for (int k = 0; k < 5; ++k) f[3 * k] = values[k];  // stride 3
    AKID(view(x), view(f), view(d), 3, 5);
    const double expect[] = {1, 1, 1, 8.0 / 3.0, 5};
    for (int q = 0; q < 13; ++q)
        EXPECT_NEAR(d[q], q % 3 == 0 ? expect[q / 3] : sentinel, 1e-14) << "element " << q + 1;
}

namespace {

// The twelve monomials 1, x, x^2, x^3, y, xy, x^2 y, x^3 y, y^2, x y^2, y^3, x y^3,
// which values and first derivatives at the four corners of a cell determine:
// the surface must reproduce every combination of them exactly.
struct Polynomial {
    double c[12];
    double f(double x, double y) const {
        return c[0] + x * (c[1] + x * (c[2] + x * c[3])) + y * (c[4] + x * (c[5] + x * (c[6] + x * c[7]))) +
               y * y * (c[8] + x * c[9]) + y * y * y * (c[10] + x * c[11]);
    }
    double fx(double x, double y) const {
        return c[1] + x * (2 * c[2] + 3 * x * c[3]) + y * (c[5] + x * (2 * c[6] + 3 * x * c[7])) +
               y * y * c[9] + y * y * y * c[11];
    }
    double fy(double x, double y) const {
        return c[4] + x * (c[5] + x * (c[6] + x * c[7])) + 2 * y * (c[8] + x * c[9]) +
               3 * y * y * (c[10] + x * c[11]);
    }
};

}  // namespace

TEST(Bicubi, ReproducesTheCubicPatchPolynomials) {
    std::mt19937 rng(9601);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    for (int trial = 0; trial < 5; ++trial) {
        Polynomial p;
        for (double& c : p.c) c = coefficient(rng);
        std::vector<double> xo = random_lines(-1.0, 2.0, 7, rng), yo = random_lines(0.0, 1.5, 5, rng);
        std::vector<double> fo = tabulate([&](double x, double y) { return p.f(x, y); }, xo, yo);
        std::vector<double> dx = tabulate([&](double x, double y) { return p.fx(x, y); }, xo, yo);
        std::vector<double> dy = tabulate([&](double x, double y) { return p.fy(x, y); }, xo, yo);
        // New lines inside, plus the old end lines themselves.
        std::vector<double> xn = random_lines(-1.0, 2.0, 11, rng), yn = random_lines(0.0, 1.5, 9, rng);
        std::vector<double> fn(xn.size() * yn.size());
        BICUBI(view(xo), view(yo), view(fo, 7), view(dx, 7), view(dy, 7), view(xn), view(yn),
               view(fn, 11), 7, 5, 11, 11, 9);
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 11; ++i)
                // Values of order one from a dozen terms: a few 1e-16 of rounding.
                EXPECT_NEAR(fn[i + 11 * j], p.f(xn[i], yn[j]), 1e-13)
                    << "trial " << trial << " at (" << xn[i] << ", " << yn[j] << ")";
    }
}

TEST(Bicubi, PointsOutsideTakeTheBoundaryValue) {
    Polynomial p{{0.3, -0.2, 0.5, 0.1, 0.7, -0.4, 0.2, 0.05, -0.3, 0.6, 0.15, -0.25}};
    std::vector<double> xo{0, 0.5, 1.25, 2}, yo{0, 1, 1.5};
    std::vector<double> fo = tabulate([&](double x, double y) { return p.f(x, y); }, xo, yo);
    std::vector<double> dx = tabulate([&](double x, double y) { return p.fx(x, y); }, xo, yo);
    std::vector<double> dy = tabulate([&](double x, double y) { return p.fy(x, y); }, xo, yo);
    std::vector<double> xn{-3, 0.75, 5}, yn{-1, 0.4, 2.5};
    std::vector<double> fn(9);
    BICUBI(view(xo), view(yo), view(fo, 4), view(dx, 4), view(dy, 4), view(xn), view(yn), view(fn, 3),
           4, 3, 3, 3, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const double x = std::clamp(xn[i], 0.0, 2.0), y = std::clamp(yn[j], 0.0, 1.5);
            EXPECT_NEAR(fn[i + 3 * j], p.f(x, y), 1e-14) << "at (" << xn[i] << ", " << yn[j] << ")";
        }
}

TEST(Bicub, TransfersBetweenGrids) {
    struct Case {
        const char* what;
        short mode;
        double shift;
        Function f;
        bool same_grid;
        double tolerance;  // relative to the largest value
    };
    const Case cases[] = {
        // Akima derivatives of a smooth function are not exact, but at the old
        // nodes the patch returns the stored values.
        {"same grid returns the old values", 0, 0.0,
         [](double x, double y) { return std::sin(2 * x) * std::cos(y) + 0.5; }, true, 1e-15},
        // A linear function has exact Akima derivatives, so any grid reproduces it.
        {"linear function onto another grid", 0, 0.0, [](double x, double y) { return 1.5 - 2 * x + 0.75 * y; },
         false, 1e-14},
        // Its logarithm is linear; exp amplifies the rounding of the logarithm by
        // at most its size (about 6 here).
        {"exponential in logarithmic form", 1, 0.0,
         [](double x, double y) { return std::exp(1.5 * x - 2.0 * y); }, false, 1e-14},
        {"shifted logarithmic form", 2, 3.0, [](double x, double y) { return std::exp(x + 0.5 * y) - 3.0; },
         false, 1e-14},
    };
    std::mt19937 rng(9602);
    for (const auto& c : cases) {
        std::vector<double> xo = random_lines(0.0, 3.0, 8, rng), yo = random_lines(-1.0, 1.0, 6, rng);
        std::vector<double> xn = c.same_grid ? xo : random_lines(0.0, 3.0, 13, rng);
        std::vector<double> yn = c.same_grid ? yo : random_lines(-1.0, 1.0, 10, rng);
        const int nxn = static_cast<int>(xn.size()), nyn = static_cast<int>(yn.size());
        const int ldn = nxn + 2;  // two spare rows that must stay untouched
        std::vector<double> fo = tabulate(c.f, xo, yo), dx(fo.size()), dy(fo.size());
        std::vector<double> fn(ldn * nyn, -7.0);
        BICUB(view(xo), view(yo), view(fo, 8), view(dx, 8), view(dy, 8), view(xn), view(yn), view(fn, ldn),
              8, 6, ldn, nxn, nyn, c.shift, c.mode);
        double scale = 0.0;
        for (double y : yn)
            for (double x : xn) scale = std::max(scale, std::abs(c.f(x, y)));
        for (int j = 0; j < nyn; ++j) {
            for (int i = 0; i < nxn; ++i)
                EXPECT_NEAR(fn[i + ldn * j], c.f(xn[i], yn[j]), c.tolerance * scale)
                    << c.what << " at (" << xn[i] << ", " << yn[j] << ")";
            EXPECT_EQ(fn[nxn + ldn * j], -7.0) << c.what;
            EXPECT_EQ(fn[nxn + 1 + ldn * j], -7.0) << c.what;
        }
    }
}
