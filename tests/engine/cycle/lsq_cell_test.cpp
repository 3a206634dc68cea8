// The direct cell from the reciprocal-metric coefficients and the propagation of their
// covariance into the standard deviations of a, b, c, alpha, beta, gamma, against the cell
// record's own inversion of the metric and a finite-difference propagation.

#include "engine/cycle/lsq_cell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "crystal/cell_core.h"

namespace {

using M6 = quarnel::Mat<float, 6, 6>;
using V6 = quarnel::Vec<float, 6>;

// A..F of a cell: 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
V6 Coefficients(float a, float b, float c, float al, float be, float ga) {
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics({{a, b, c}}, {{al, be, ga}}, cell, "A");
    const auto& G = cell.GR;
    V6 v;
    v(1) = G(1, 1), v(2) = G(2, 2), v(3) = G(3, 3);
    v(4) = 2 * G(2, 3), v(5) = 2 * G(1, 3), v(6) = 2 * G(1, 2);
    return v;
}

// The cell of the coefficients, in double precision through the inverse of the metric.
void Cell_Of(const double c[6], double out[6]) {
    const double G[3][3] = {
        {c[0], c[5] / 2, c[4] / 2}, {c[5] / 2, c[1], c[3] / 2}, {c[4] / 2, c[3] / 2, c[2]}};
    const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) -
                       G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    double D[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            D[j][i] = (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
        }
    for (int i = 0; i < 3; ++i) out[i] = std::sqrt(D[i][i]);
    out[3] = std::acos(D[1][2] / (out[1] * out[2])) * 180.0 / M_PI;
    out[4] = std::acos(D[0][2] / (out[0] * out[2])) * 180.0 / M_PI;
    out[5] = std::acos(D[0][1] / (out[0] * out[1])) * 180.0 / M_PI;
}

TEST(Metric_Cell, TriclinicCellAndItsDeviationsAgreeWithFiniteDifferences) {
    const V6 coeff = Coefficients(5.1f, 7.3f, 9.2f, 81.0f, 104.0f, 95.0f);
    // A covariance of the coefficients with correlations.
    M6 cov{};
    double sd[6];
    for (int i = 1; i <= 6; ++i) sd[i - 1] = 1.0e-3 * std::fabs(coeff(i)) + 1.0e-6;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
            cov(i, j) = static_cast<float>(sd[i - 1] * sd[j - 1] * (i == j ? 1.0 : 0.3));
    M6 m = cov;
    V6 v = coeff;
    engine::Convert_Metric_Covariance(m, v, 1.0f);

    double c0[6], cell0[6];
    for (int i = 0; i < 6; ++i) c0[i] = coeff(i + 1);
    Cell_Of(c0, cell0);
    const double expected_cell[6] = {5.1, 7.3, 9.2, 81.0, 104.0, 95.0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(cell0[i], expected_cell[i], 1.0e-4 * expected_cell[i]);
        EXPECT_NEAR(v(i + 1), cell0[i], 2.0e-5 * cell0[i]) << i;
    }
    // Gradient of each constant by central differences, then g' cov g.
    double grad[6][6];
    for (int k = 0; k < 6; ++k) {
        double plus[6], minus[6], cp[6], cm[6];
        for (int i = 0; i < 6; ++i) cp[i] = cm[i] = c0[i];
        const double h = 1.0e-6 * std::fabs(c0[k]) + 1.0e-9;
        cp[k] += h;
        cm[k] -= h;
        Cell_Of(cp, plus);
        Cell_Of(cm, minus);
        for (int i = 0; i < 6; ++i) grad[i][k] = (plus[i] - minus[i]) / (2 * h);
    }
    for (int i = 0; i < 6; ++i) {
        double q = 0.0;
        for (int k = 0; k < 6; ++k)
            for (int l = 0; l < 6; ++l) q += grad[i][k] * cov(k + 1, l + 1) * grad[i][l];
        const double expected = std::sqrt(q);
        EXPECT_NEAR(m(i + 1, i + 1), expected, 1.0e-3 * expected) << "constant " << i + 1;
    }
    // The covariances of the coefficients stay off the diagonal.
    EXPECT_FLOAT_EQ(m(1, 2), cov(1, 2));
}

TEST(Metric_Cell, CubicMetricGivesRightAnglesWithoutDeviations) {
    V6 v;
    v(1) = v(2) = v(3) = 1.0f / (4.0f * 4.0f);
    v(4) = v(5) = v(6) = 0.0f;
    M6 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = 1.0e-10f;  // one refined A = B = C
    engine::Convert_Metric_Covariance(m, v, 1.0f);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(v(i), 4.0f, 1.0e-5f);
    for (int i = 4; i <= 6; ++i) {
        EXPECT_FLOAT_EQ(v(i), 90.0f);
        EXPECT_FLOAT_EQ(m(i, i), 0.0f);
    }
    // d a / d A = -a^3 / 2: sigma(a) = a^3 / 2 sqrt(var A), the same for b.
    EXPECT_NEAR(m(1, 1), 32.0f * 1.0e-5f, 1.0e-3f * 32.0f * 1.0e-5f);
    EXPECT_FLOAT_EQ(m(1, 1), m(2, 2));
}

TEST(Metric_Cell, ObtuseAndHexagonalAnglesTakeTheirSupplement) {
    V6 v = Coefficients(6.0f, 6.0f, 9.0f, 90.0f, 90.0f, 120.0f);
    M6 m{};
    engine::Convert_Metric_Covariance(m, v, 1.0f);
    EXPECT_NEAR(v(6), 120.0f, 1.0e-3f);
    v = Coefficients(5.0f, 6.0f, 7.0f, 90.0f, 110.0f, 90.0f);
    m = M6{};
    engine::Convert_Metric_Covariance(m, v, 1.0f);
    EXPECT_NEAR(v(5), 110.0f, 1.0e-3f);
    EXPECT_NEAR(v(4), 90.0f, 1.0e-3f);
}

}  // namespace
