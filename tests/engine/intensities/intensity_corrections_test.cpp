// The cylinder-absorption coefficients against the transmission of a cylinder integrated over
// its cross-section, and the intensity-correction curve of a pattern by hand.

#include "engine/data/intensity_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"

namespace {

using namespace engine;

class Corrections : public ::testing::Test {
  protected:
    void SetUp() override {
        Deallocate_Refinement_Arrays();
        Reset_Job_Defaults();
        Dimensions = {1, 100, 20, 20, 8};
        Allocate_Refinement_Arrays();
    }
    void TearDown() override { Deallocate_Refinement_Arrays(); }
};

// Gauss-Legendre nodes and weights on (-1, 1).
std::vector<std::pair<double, double>> Gauss_Legendre(int n) {
    std::vector<std::pair<double, double>> out;
    for (int i = 1; i <= n; ++i) {
        double x = std::cos(M_PI * (i - 0.25) / (n + 0.5)), dp = 1.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1.0);
            const double dx = p1 / dp;
            x -= dx;
            if (std::abs(dx) < 1e-15) break;
        }
        out.push_back({x, 2.0 / ((1.0 - x * x) * dp * dp)});
    }
    return out;
}

// The transmission of a cylinder of radius 1 and absorption mu R for the Bragg angle theta: the
// mean of exp(-mu (l_in + l_out)) over the cross-section, l_in the path back along the incident
// beam to the surface, l_out the path along the beam scattered by 2 theta.
double Cylinder_Transmission(double muR, double theta) {
    static const auto nodes = Gauss_Legendre(48);
    const double ux = std::cos(2.0 * theta), uy = std::sin(2.0 * theta);
    const auto to_surface = [](double x, double y, double dx, double dy) {
        const double pu = x * dx + y * dy;
        return -pu + std::sqrt(std::max(pu * pu - (x * x + y * y - 1.0), 0.0));
    };
    double sum = 0.0;
    for (const auto& [yn, wy] : nodes) {
        const double half = std::sqrt(1.0 - yn * yn);
        for (const auto& [xn, wx] : nodes) {
            const double x = xn * half;
            const double l = to_surface(x, yn, -1.0, 0.0) + to_surface(x, yn, ux, uy);
            sum += wy * wx * half * std::exp(-muR * l);
        }
    }
    return sum / M_PI;
}

// The two transmission forms the time-of-flight corrections build from kappa0 .. kappa9.
double Two_Term(double y) {
    const auto& k = Run_Controls.Cylinder_Abs_Coeffs;
    return std::exp(-(k(2) * y + k(1)) * y);
}
double Full_Range(double y) {
    const auto& k = Run_Controls.Cylinder_Abs_Coeffs;
    if (y >= 3.0) return k(10) + (k(7) - k(10)) / std::pow(1.0 + (y - 3.0) * k(8), k(9));
    return std::exp(-y * (((k(6) * y + k(5)) * y + k(4)) * y + k(3)));
}

TEST_F(Corrections, CylinderCoefficientsGiveTheCylinderTransmission) {
    // At theta = 0 the coefficients are the constants of their formulas; the linear term of the
    // full-range form is the mean path 16 R / (3 pi) through a cylinder.
    Set_Cylinder_Absorption(0.0f);
    const double at_zero[10] = {1.71133,
                                -0.0927,
                                1.697653,
                                25.99978 - 26.0456,
                                -0.02489,
                                0.003045,
                                0.01433902,
                                0.013869 + 0.337894,
                                1.163198 + 1.933433,
                                0.00044365 - 0.004259};
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(Run_Controls.Cylinder_Abs_Coeffs(i), at_zero[i - 1], 1e-6) << i;
    EXPECT_NEAR(Run_Controls.Cylinder_Abs_Coeffs(3), 16.0 / (3.0 * M_PI), 1e-6);

    for (double theta_deg : {30.0, 60.0}) {
        const double theta = theta_deg * M_PI / 180.0;
        Set_Cylinder_Absorption(static_cast<float>(std::sin(theta)));
        for (double muR : {0.1, 0.3, 1.0, 2.0, 3.5}) {
            const double exact = Cylinder_Transmission(muR, theta);
            EXPECT_NEAR(Full_Range(muR) / exact, 1.0, 5e-3) << theta_deg << " " << muR;
            if (muR <= 0.3) {
                EXPECT_NEAR(Two_Term(muR) / exact, 1.0, 1e-2) << theta_deg;
            }
        }
    }
}

TEST_F(Corrections, CorrectionCurveByTableAndPolynomial) {
    auto& pb = Pattern_Block;
    pb.Cor(1) = 1;
    pb.Corr_Table_Points(1) = 3;
    const float table[3][2] = {{10.0f, 1.0f}, {20.0f, 1.5f}, {40.0f, 0.5f}};
    for (int i = 1; i <= 3; ++i) {
        pb.Corr_Table(1, i, 1) = table[i - 1][0];
        pb.Corr_Table(2, i, 1) = table[i - 1][1];
    }
    const std::pair<float, float> points[] = {
        {15.0f, 1.25f}, {30.0f, 1.0f}, {20.0f, 1.5f}, {5.0f, 0.75f}, {50.0f, 0.0f}};
    for (const auto& [x, c] : points) EXPECT_FLOAT_EQ(Intensity_Correction(1, x), c) << x;
    Global_Params.Global_Param_Values(9, 1) = 1.6f;
    // q^4 G9 / 2 = 16 * 0.8 at q = 2.
    EXPECT_FLOAT_EQ(Intensity_Correction_Scaled(1, 2.0f, 15.0f), 12.8f * 1.25f);

    pb.Cor(1) = 2;
    pb.Corr_Poly_Count(1) = 3;
    pb.Corr_Poly_Coeffs(1, 1) = 2.0f;
    pb.Corr_Poly_Coeffs(2, 1) = -0.5f;
    pb.Corr_Poly_Coeffs(3, 1) = 0.25f;
    EXPECT_FLOAT_EQ(Intensity_Correction(1, 2.0f), 2.0f - 1.0f + 1.0f);
    // The scaled form takes the polynomial only with the polynomial flag.
    EXPECT_FLOAT_EQ(Intensity_Correction_Scaled(1, 2.0f, 2.0f), 12.8f);
    pb.Corr_Poly_Flag(1) = true;
    EXPECT_FLOAT_EQ(Intensity_Correction_Scaled(1, 2.0f, 2.0f), 12.8f * 2.0f);
    for (int n : {0, 1}) {
        pb.Corr_Poly_Count(1) = n;
        EXPECT_FLOAT_EQ(Intensity_Correction(1, 2.0f), 2.0f) << n;
    }
}

}  // namespace
