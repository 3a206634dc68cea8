/*
 * Evaluates a pattern's correction curve, from its table when Cor is 1 and from its polynomial
 * otherwise, and computes the cylinder absorption coefficients. The two curve functions share the
 * private helpers and only read Pattern_Block. Set_Cylinder_Absorption fills the one coefficient
 * set in Run_Controls, which has no pattern index, so a call for another angle replaces the
 * previous set.
 */
#include "engine/data/intensity_corrections.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/data_model.h"
#include "numerics/math_predicates.h"

namespace engine {

namespace {

// Presents the abscissa row of one pattern to the bracket search, counted from 1. The stored count
// is clamped so that the search never runs past row NPRC.
struct Table_Abscissae {
    int n;
    float operator()(int i) const { return Pattern_Block.Corr_Table(1, i, n); }
    int size() const { return std::clamp(Pattern_Block.Corr_Table_Points(n), 0, NPRC); }
};

float Table_Value(int ipat, float x) {
    const auto& pb = Pattern_Block;
    const Table_Abscissae t{ipat};
    const int n = t.size();
    if (n < 1) return 1.0f;
    if (n == 1) return pb.Corr_Table(2, 1, ipat);
    // Keeping j within 1..n-1 guarantees that row j+1 exists and lets the end intervals serve x
    // outside the table: with n = 4, an index of 0 becomes 1 and 4 becomes 3.
    const int j = std::clamp(quarnel::Find_Bracket_Index(t, n, x), 1, n - 1);
    const float x1 = pb.Corr_Table(1, j, ipat), x2 = pb.Corr_Table(1, j + 1, ipat);
    const float y1 = pb.Corr_Table(2, j, ipat), y2 = pb.Corr_Table(2, j + 1, ipat);
    // Two rows at one abscissa: the first row's value rather than a division by zero.
    return x2 == x1 ? y1 : y1 + (x - x1) / (x2 - x1) * (y2 - y1);
}

float Polynomial_Value(int ipat, float x) {
    const auto& pb = Pattern_Block;
    const int n = std::clamp(pb.Corr_Poly_Count(ipat), 1, NPRC);
    float c = pb.Corr_Poly_Coeffs(n, ipat);
    // Horner's scheme from the highest coefficient down: y = 2, 3, 4 at x = 2 gives 4, then 4*2+3
    // = 11, then 11*2+2 = 24.
    for (int k = n - 1; k >= 1; --k) c = c * x + pb.Corr_Poly_Coeffs(k, ipat);
    return c;
}

}  // namespace

void Set_Cylinder_Absorption(float sin_theta) {
    const double m = double(sin_theta) * sin_theta, q = std::sqrt(m);
    auto& k = Run_Controls.Cylinder_Abs_Coeffs;
    const double v[10] = {
        1.71133 - 0.0368 * m * m,
        -0.0927 - 0.375 * m * m,
        1.697653,
        (25.99978 - 0.01911 * std::pow(m, 0.25)) * std::exp(-0.024514 * m) - 26.0456 + 0.109561 * q,
        (0.871081 * std::pow(m, 1.5) - 0.2327 * m * m - 0.39499) * m + 1.219077 * std::pow(m, 1.5) -
            0.02489 - 1.31268 * m * m,
        0.018167 * m + 0.003045 - 0.03305 * m * m,
        (((0.1002088 - 0.0336778 * m) * m - 0.0877629) * m + 0.11075504) * m + 0.01433902,
        (0.013869 - 0.01249 * m) * std::exp(3.27094 * m) +
            (13.77317 * m + 0.337894) / std::pow(1.0 + 11.53544 * m, 1.555039),
        1.163198 - 0.13576 * q + 1.933433 / std::pow(1.0 + 23.12967 * m, 1.686715),
        0.00044365 - 0.004259 / std::pow(1.0 + 0.41051 * m, 148.4202)};
    for (int i = 1; i <= 10; ++i) k(i) = static_cast<float>(v[i - 1]);
}

float Intensity_Correction(int ipat, float x) {
    return Pattern_Block.Cor(ipat) == 1 ? Table_Value(ipat, x) : Polynomial_Value(ipat, x);
}

float Intensity_Correction_Scaled(int ipat, float q, float x) {
    const float scale =
        q * q * q * q * Global_Params.Global_Param_Values(global_slot::TOF_2Theta, ipat) / 2.0f;
    if (Pattern_Block.Cor(ipat) == 1) return scale * Table_Value(ipat, x);
    // With the flag clear the bare scale is returned: q = 2 and G9 = 90 give 16 * 90 / 2 = 720.
    return Pattern_Block.Corr_Poly_Flag(ipat) ? scale * Polynomial_Value(ipat, x) : scale;
}

}  // namespace engine
