// Helpers of the cell tests: cells from parameters, and double-precision references computed
// from the textbook formulas, independent of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "crystal/cell_core.h"

namespace cell_test {

using quarnel::Cell_Type;
using quarnel::Mat3;
using quarnel::Vec3;

inline constexpr double Rad = std::numbers::pi / 180.0;

struct Params {
    double a, b, c, alpha, beta, gamma;
};

inline Cell_Type Make_Cell(const Params& p, std::optional<std::string_view> letter = {}) {
    Cell_Type cell;
    quarnel::Setup_Cell_Metrics({{float(p.a), float(p.b), float(p.c)}},
                                {{float(p.alpha), float(p.beta), float(p.gamma)}}, cell, letter);
    EXPECT_FALSE(quarnel::Metrics_Error) << quarnel::Metrics_Error_Text;
    return cell;
}

// Direct metric tensor of the parameters, in double precision.
inline void Metric(const Params& p, double g[3][3]) {
    const double ca = std::cos(p.alpha * Rad), cb = std::cos(p.beta * Rad),
                 cg = std::cos(p.gamma * Rad);
    const double l[3] = {p.a, p.b, p.c};
    const double cosines[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = l[i] * l[j] * cosines[i][j];
}

inline double Det3(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Volume as the square root of the metric's determinant.
inline double Volume(const Params& p) {
    double g[3][3];
    Metric(p, g);
    return std::sqrt(Det3(g));
}

// The product A B of two 3 x 3 matrices of the library, in double precision.
inline void Product(const Mat3& a, const Mat3& b, double c[3][3]) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double s = 0.0;
            for (int k = 1; k <= 3; ++k) s += double(a(i, k)) * b(k, j);
            c[i - 1][j - 1] = s;
        }
}

inline Mat3 Transposed(const Mat3& a) {
    Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
    return t;
}

// Every element of A B within `tol` of the identity.
inline void Expect_Identity_Product(const Mat3& a, const Mat3& b, double tol) {
    double c[3][3];
    Product(a, b, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[i][j], i == j ? 1.0 : 0.0, tol) << i << j;
}

// Lengths and angles of a cell, compared within `len_tol` and `ang_tol`.
inline void Expect_Parameters(const Cell_Type& cell, const Params& p, double len_tol = 1e-4,
                              double ang_tol = 1e-3) {
    EXPECT_NEAR(cell.Lengths(1), p.a, len_tol);
    EXPECT_NEAR(cell.Lengths(2), p.b, len_tol);
    EXPECT_NEAR(cell.Lengths(3), p.c, len_tol);
    EXPECT_NEAR(cell.Angles(1), p.alpha, ang_tol);
    EXPECT_NEAR(cell.Angles(2), p.beta, ang_tol);
    EXPECT_NEAR(cell.Angles(3), p.gamma, ang_tol);
}

}  // namespace cell_test
