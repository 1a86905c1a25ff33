// Difference quotients and interval-to-line values on polynomials they must
// reproduce. Grid coordinates, spacings and coefficients are short binary
// fractions, so every difference and mean is exact and results compare equal.
#include <gtest/gtest.h>

#include <vector>

#include "core/differentiation.h"

namespace {

// The view covers the vector's own storage, so what a routine writes through it lands in the
// vector. The vector must outlive the view and must not be resized meanwhile.
Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), static_cast<int>(v.size())); }
// The number of lines in the second direction follows from the size, so ni must divide it: 20
// values with ni = 5 give a 5 by 4 view.
Arr2<double> view(std::vector<double>& v, int ni) {
    return Arr2<double>(v.data(), ni, static_cast<int>(v.size()) / ni);
}

// Uneven lines with binary-fraction spacings.
const std::vector<double> XS{-1.0, -0.5, 0.25, 0.5, 2.0};
const std::vector<double> YS{0.0, 0.75, 1.0, 2.5};

double quadratic(double x, double y) { return 3 + 2 * x - y + x * x - 0.5 * y * y + x * y; }

// Returns one value fewer than there are lines, since entry k is the distance from line k to line
// k + 1.
std::vector<double> spacings(const std::vector<double>& z) {
    std::vector<double> h;
    for (std::size_t k = 1; k < z.size(); ++k) h.push_back(z[k] - z[k - 1]);
    return h;
}

// x runs fastest, which matches the i + (j - 1) * NX numbering of Arr2.
std::vector<double> on_grid(double (*f)(double, double)) {
    std::vector<double> v;
    for (double y : YS)
        for (double x : XS) v.push_back(f(x, y));
    return v;
}

}  // namespace

TEST(Diff, ForwardQuotientsOfAQuadraticAreItsDerivativeAtTheMidpoints) {
    std::vector<double> f = on_grid(quadratic), hx = spacings(XS), hy = spacings(YS);
    // The fill of -1 shows that the zeros expected in the last column and the last row are really
    // written and not left over.
    std::vector<double> ex(f.size(), -1.0), ey(f.size(), -1.0);
    DIFFX(view(ex, 5), view(f, 5), view(hx), 5, 4);
    DIFFY(view(ey, 5), view(f, 5), view(hy), 5, 4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) {
            const int k = i + 5 * j;
            const double x = XS[i], y = YS[j];
            // A quadratic's forward quotient is its derivative 2 + 2x + y at the midpoint, where
            // 2x is the sum of the two end lines. At the first node this gives 2 + (-1 - 0.5) + 0
            // = 0.5, and the values 2 and 2.25 half a unit apart give the same.
            EXPECT_EQ(ex[k], i < 4 ? 2 + (x + XS[i + 1]) + y : 0.0) << "d/dx at " << i + 1 << "," << j + 1;
            EXPECT_EQ(ey[k], j < 3 ? -1 - 0.5 * (y + YS[j + 1]) + x : 0.0) << "d/dy at " << i + 1 << "," << j + 1;
        }
}

TEST(Diff, ConstantArrayGivesZerosAndInPlaceWorks) {
    std::vector<double> f(20, 4.5), hx = spacings(XS), hy = spacings(YS);
    DIFFX(view(f, 5), view(f, 5), view(hx), 5, 4);
    for (double e : f) EXPECT_EQ(e, 0.0);
    std::vector<double> g = on_grid(quadratic), e(20);
    // The result in a separate array is taken first, because the next call destroys g. A quotient
    // needs its own value and the following one, so working in place must not overwrite a value
    // still to be read.
    DIFFY(view(e, 5), view(g, 5), view(hy), 5, 4);
    DIFFY(view(g, 5), view(g, 5), view(hy), 5, 4);
    EXPECT_EQ(g, e);
}

TEST(Inter, EndLinesFollowTheMode) {
    // Interval values of one row (x) or one column (y): 1, 2, 4 on three intervals.
    struct Case {
        const char* what;
        short mode;
        std::vector<double> expect;
    };
    const Case cases[] = {
        {"mode 0: both ends zero", 0, {0, 1.5, 3, 0}},
        {"mode 1: first end copies its interval", 1, {1, 1.5, 3, 0}},
        {"mode 2: last end copies its interval", 2, {0, 1.5, 3, 4}},
        {"mode 3: both ends copy", 3, {1, 1.5, 3, 4}},
    };
    for (const auto& c : cases) {
        // Four lines bound only three intervals, so the fourth slot holds -9, which would spoil
        // the result if it were used. Row 2 is ten times row 1, which exposes any mixing of rows.
        std::vector<double> bx{1, 2, 4, -9, 10, 20, 40, -9}, ax(8);  // two rows of 4 lines
        INTERX(view(ax, 4), view(bx, 4), 4, 2, c.mode);
        std::vector<double> by{1, 10, 2, 20, 4, 40, -9, -9}, ay(8);  // two columns of 4 lines
        INTERY(view(ay, 2), view(by, 2), 2, 4, c.mode);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(ax[k], c.expect[k]) << c.what << ", x line " << k + 1;
            EXPECT_EQ(ax[4 + k], 10 * c.expect[k]) << c.what << ", x line " << k + 1 << ", row 2";
            EXPECT_EQ(ay[2 * k], c.expect[k]) << c.what << ", y line " << k + 1;
            EXPECT_EQ(ay[2 * k + 1], 10 * c.expect[k]) << c.what << ", y line " << k + 1 << ", column 2";
        }
        INTERX(view(bx, 4), view(bx, 4), 4, 2, c.mode);
        EXPECT_EQ(bx, ax) << c.what << ", in place";
        INTERY(view(by, 2), view(by, 2), 2, 4, c.mode);
        EXPECT_EQ(by, ay) << c.what << ", in place";
    }
}

TEST(Inter, MeanOfQuotientsGivesTheDerivativeOfAQuadraticOnEvenLines) {
    // On evenly spaced lines the mean of the two forward quotients of a quadratic
    // is its derivative at the line between them.
    const std::vector<double> xs{-1, -0.5, 0, 0.5, 1, 1.5}, ys{-0.25, 0.25, 0.75};
    std::vector<double> f, hx(5, 0.5), hy(2, 0.5);
    for (double y : ys)
        for (double x : xs) f.push_back(quadratic(x, y));
    std::vector<double> e(f.size()), a(f.size());
    DIFFX(view(e, 6), view(f, 6), view(hx), 6, 3);
    INTERX(view(a, 6), view(e, 6), 6, 3, 0);
    // On even lines the mean of the quotients on both sides of line i is 2 + 2 * xs[i] + y, for
    // example 2 - 1 - 0.25 = 0.75 at the second line of the first row. The end lines are skipped
    // because mode 0 sets them to zero.
    for (int j = 0; j < 3; ++j)
        for (int i = 1; i < 5; ++i) EXPECT_EQ(a[i + 6 * j], 2 + 2 * xs[i] + ys[j]) << i + 1 << "," << j + 1;
    DIFFY(view(e, 6), view(f, 6), view(hy), 6, 3);
    INTERY(view(a, 6), view(e, 6), 6, 3, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i + 6], -1 - ys[1] + xs[i]) << i + 1 << ",2";
}
