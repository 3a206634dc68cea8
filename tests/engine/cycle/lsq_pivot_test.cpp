// The pivot search of the normal-matrix inversion on matrices whose only usable pivot at a step
// is the row right after the step's own: a search that passes that row over meets a zero pivot
// and calls a regular matrix singular.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/cycle/lsq_solver.h"

namespace {

using quarnel::Array;

struct Pivot_Case {
    std::string name;
    int n;
    // The element (i, j), from 0.
    std::function<double(int, int)> element;
};

// Each has a zero in the step's own row at every step that searches, and the one non-zero of
// the column in the next row; sizes beyond one block of steps (8) and beyond one outer block
// (48) take the blocked elimination's other paths.
std::vector<Pivot_Case> Cases() {
    // Pairs (2m, 2m+1) coupled only off the diagonal: [[0, c], [c, 0]], symmetric.
    auto pairs = [](int i, int j) {
        if (i / 2 != j / 2 || i == j) return 0.0;
        return 1.0 + 0.25 * (i / 2);
    };
    // Row i holds its non-zero in column i - 1 (row 0 in the last column): at step k the
    // column's only non-zero is in the row k + 1 of the order the earlier steps left.
    auto shifted = [](int n) {
        return [n](int i, int j) {
            if (j != (i + n - 1) % n) return 0.0;
            return 2.0 + 0.5 * i;
        };
    };
    // A dense symmetric matrix with a zero first diagonal element whose largest element of
    // column 0 is in row 1.
    auto dense = [](int i, int j) {
        if (i == 0 && j == 0) return 0.0;
        if (i + j == 1) return 9.0;
        return (i == j ? 20.0 : 0.0) + 1.0 / (1.0 + i + j);
    };
    return {
        {"swap", 2, pairs},        {"pairs6", 6, pairs},         {"pairs20", 20, pairs},
        {"shift3", 3, shifted(3)}, {"shift12", 12, shifted(12)}, {"shift60", 60, shifted(60)},
        {"dense5", 5, dense},
    };
}

TEST(Invert_Normal_Matrix, TakesThePivotOfTheNextRow) {
    for (const Pivot_Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const int n = c.n;
        Array<float, 2> a(n, n);
        Array<float, 1> b(n);
        // b = A x for x = (1, 2, ..., n): the solution is known without an inversion.
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j) {
                a(i + 1, j + 1) = static_cast<float>(c.element(i, j));
                sum += c.element(i, j) * (j + 1);
            }
            b(i + 1) = static_cast<float>(sum);
        }
        float condition = 0.0f;
        ASSERT_EQ(engine::Invert_Normal_Matrix(a, b, n, condition), 0);
        EXPECT_GT(condition, 0.0f);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(b(i + 1), i + 1.0, 1.0e-4 * (i + 1)) << i;
        // A times the inverse is the identity, A taken from its definition.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double sum = 0.0;
                for (int k = 0; k < n; ++k) sum += c.element(i, k) * a(k + 1, j + 1);
                EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1.0e-5) << i << " " << j;
            }
    }
}

}  // namespace
