// The 1-based views address the elements the formulas name.
#include <gtest/gtest.h>

#include "core/arrays.h"

TEST(Arrays, TwoDimensionalViewUsesGridNodeNumbering) {
    double nodes[12];
    for (int k = 0; k < 12; ++k) nodes[k] = k + 1;  // node numbers 1..12
    Arr2<double> a(nodes, 4, 3);                      // NX = 4, NY = 3
    EXPECT_EQ(a(1, 1), 1.0);
    EXPECT_EQ(a(4, 1), 4.0);
    EXPECT_EQ(a(2, 3), 2.0 + 2 * 4);                  // i + (j - 1) * NX
}

TEST(Arrays, FromStartsTheViewAtAnOffset) {
    double v[5] = {1, 2, 3, 4, 5};
    Arr1<double> a(v, 5);
    Arr1<double> tail = a.from(3);
    EXPECT_EQ(tail.size(), 3);
    EXPECT_EQ(tail(1), 3.0);
    EXPECT_EQ(tail(3), 5.0);
}
