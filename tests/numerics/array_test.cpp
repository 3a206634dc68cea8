/*
 * Pins the index arithmetic of Array to its memory layout by writing through the index operator
 * and reading the raw storage. Test values encode the indices of their element, so a misplaced
 * value shows where it came from. Copies, release and a small fixed-size matrix are checked the
 * same way, by value.
 */
#include "numerics/array.h"

#include <gtest/gtest.h>

using quarnel::Array;
using quarnel::Bounds;

TEST(Array, ColumnMajorWithLowerBounds) {
    Array<int, 2> a(3, 4);
    EXPECT_EQ(a.size(), 12);
    EXPECT_EQ(a.lbound(1), 1);
    EXPECT_EQ(a.ubound(2), 4);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = 10 * i + j;
    // Element (i, j) sits at (i-1) + 3 (j-1): the first column is contiguous.
    EXPECT_EQ(a.data()[0], 11);
    EXPECT_EQ(a.data()[1], 21);
    // Offset 3 is (1, 2): (1-1) + 3 (2-1) = 3, value 10 + 2 = 12.
    EXPECT_EQ(a.data()[3], 12);

    Array<double, 1> z({Bounds{0, 5}});
    EXPECT_EQ(z.lbound(), 0);
    EXPECT_EQ(z.extent(), 6);
    z(0) = 1.5;
    EXPECT_EQ(z.data()[0], 1.5);
    // Only z(0) was assigned, so this also requires new elements to start at zero.
    EXPECT_EQ(z(5), 0.0);
}

TEST(Array, SlabMovesAlongAnyDimension) {
    Array<int, 3> a(2, 3, 4);
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) a(i, j, k) = 100 * i + 10 * j + k;
    Array<int, 3> b = a;
    b.copy_slab(2, 1, 3);  // strided: every (i, 3, k) takes (i, 1, k)
    b.copy_slab(3, 4, 2);  // contiguous block of the last dimension
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) {
                int jj = j == 3 ? 1 : j;
                int kk = k == 2 ? 4 : k;
                EXPECT_EQ(b(i, j, k), 100 * i + 10 * jj + kk) << i << j << k;
            }
    b.fill_slab(1, 2, -1);
    EXPECT_EQ(b(2, 3, 4), -1);
    // Row 1 is outside the filled slab and still holds 114, brought from j = 1 by the first copy.
    EXPECT_EQ(b(1, 3, 4), a(1, 1, 4));
}

TEST(Array, CopiesAreDeepAndReleaseEmpties) {
    Array<float, 1> a{1.f, 2.f, 3.f};
    Array<float, 1> b = a;
    b(2) = 9.f;
    EXPECT_EQ(a(2), 2.f);
    a.release();
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.size(), 0);
}

TEST(FixedSize, MatFromRowsIsColumnMajor) {
    auto m = quarnel::IMat3::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(m(1, 2), 2);
    EXPECT_EQ(m(2, 1), 4);
    EXPECT_EQ(m.data()[1], 4);
    EXPECT_EQ(quarnel::IMat3::identity()(3, 3), 1);
    EXPECT_EQ(quarnel::IMat3::identity()(1, 3), 0);
}
