/*
 * Turns the six coefficients of a reciprocal metric and their covariance into direct cell
 * constants with standard deviations. Get_Param_Covariance collects both from the phase's
 * parameters and RJAC, which must hold the inverse by then, and hands them to
 * Convert_Metric_Covariance, which overwrites them in place. For each length and angle the
 * conversion forms a gradient over the coefficients, and Sigma_From_Gradient propagates the
 * covariance through it.
 */
#include "engine/cycle/lsq_cell.h"

#include <cmath>

#include "engine/storage/data_model.h"

namespace engine {

float Sigma_From_Gradient(const quarnel::Mat<float, 6, 6>& m, const quarnel::Vec<float, 6>& g,
                          float r) {
    double q = 0.0, size = 0.0;
    bool known = true;
    for (int i = 1; i <= 6; ++i) {
        if (g(i) != 0.0f && m(i, i) < 0.0f) known = false;
        for (int k = i; k <= 6; ++k) {
            const double term = (i == k ? 1.0 : 2.0) * m(i, k) * g(i) * g(k);
            q += term;
            // The sum of absolute terms sets the scale for rounding: with a size of 10, q down to
            // -0.0001 counts as a zero variance, anything lower as unknown.
            size += std::fabs(term);
        }
    }
    // A sum below 0 by no more than its rounding is a variance of 0.
    if (q < -1.0e-5 * size) known = false;
    const float s = static_cast<float>(std::sqrt(std::fabs(q) * r));
    if (known) return q > 0.0 ? s : 0.0f;
    // Unknown is told by the sign alone, so a zero s must become -1, or it would read as a known
    // deviation of 0.
    return s > 0.0f ? -s : -1.0f;
}

namespace {

constexpr double Rad = 180.0 / 3.1415927;

// Position of a coefficient after rotating (A, B, C) and (D, E, F) together by `shift`.
int rotated(int i, int shift) {
    // With shift 1, positions 1, 2, 3 go to 2, 3, 1 and 4, 5, 6 to 5, 6, 4, so one set of formulas
    // serves all three axes.
    return i <= 3 ? (i - 1 + shift) % 3 + 1 : (i - 4 + shift) % 3 + 4;
}

}  // namespace

void Convert_Metric_Covariance(quarnel::Mat<float, 6, 6>& m, quarnel::Vec<float, 6>& v, float r) {
    const double c[6] = {v(1), v(2), v(3), v(4), v(5), v(6)};
    double cell[6];
    float sd[6];
    for (int shift = 0; shift < 3; ++shift) {
        // In the rotated frame the length is a, the angle alpha.
        const double A = c[rotated(1, shift) - 1], B = c[rotated(2, shift) - 1],
                     C = c[rotated(3, shift) - 1], D = c[rotated(4, shift) - 1],
                     E = c[rotated(5, shift) - 1], F = c[rotated(6, shift) - 1];
        // delta is four times the determinant of the reciprocal metric, so N / delta is a squared:
        // A = B = C = 0.01 with the rest 0 gives 0.0004 / 0.000004 = 100, a length of 10.
        const double delta = 4 * A * B * C + D * E * F - A * D * D - B * E * E - C * F * F;
        const double dDelta[6] = {4 * B * C - D * D, 4 * A * C - E * E, 4 * A * B - F * F,
                                  E * F - 2 * A * D, D * F - 2 * B * E, D * E - 2 * C * F};
        const double N = 4 * B * C - D * D;
        const double dN[6] = {0, 4 * C, 4 * B, -2 * D, 0, 0};
        const double a2 = N / delta;
        const double a = std::sqrt(std::fabs(a2));
        quarnel::Vec<float, 6> g{};
        for (int i = 0; i < 6; ++i)
            g(rotated(i + 1, shift)) =
                static_cast<float>((delta * dN[i] - N * dDelta[i]) / (delta * delta));
        const int len = shift + 1;
        cell[len - 1] = a;
        sd[len - 1] = a > 0.0 ? Sigma_From_Gradient(m, g, r) / static_cast<float>(2.0 * a) : 0.0f;

        // cos^2 alpha = K^2 / (P Q), K = EF - 2AD, P = 4AC - E^2, Q = 4AB - F^2.
        const double K = E * F - 2 * A * D, P = 4 * A * C - E * E, Q = 4 * A * B - F * F;
        const double dK[6] = {-2 * D, 0, 0, -2 * A, F, E};
        const double dP[6] = {4 * C, 0, 4 * A, 0, -2 * E, 0};
        const double dQ[6] = {4 * B, 4 * A, 0, 0, 0, -2 * F};
        const double PQ = P * Q;
        const double c2 = K * K / PQ;
        double phi = 90.0;
        float sphi = 0.0f;
        if (std::fabs(c2) > 1.0e-10) {
            phi = std::atan(std::sqrt(std::fabs(1.0 - c2) / c2)) * Rad;
            quarnel::Vec<float, 6> gc{};
            for (int i = 0; i < 6; ++i)
                gc(rotated(i + 1, shift)) = static_cast<float>(
                    (2 * K * dK[i] * PQ - K * K * (dP[i] * Q + P * dQ[i])) / (PQ * PQ));
            // The gradient is that of cos^2, whose derivative by the angle has the size 2 |cos
            // sin|. That divisor vanishes at 90 degrees, hence the threshold on c2 above.
            sphi = static_cast<float>(Sigma_From_Gradient(m, gc, r) /
                                      (2.0 * std::sqrt(std::fabs(c2 * (1.0 - c2)))) * Rad);
            if (K < 0.0) phi = 180.0 - phi;
        }
        const int own = 4 + shift;  // D for alpha, E for beta, F for gamma
        if (std::fabs(m(own, own)) <= 1.0e-30f) sphi = 0.0f;
        cell[3 + shift] = phi;
        sd[3 + shift] = sphi;
    }
    if (std::fabs(cell[0] - cell[1]) < 1.0e-9) sd[0] = sd[1];
    // The diagonal of m is replaced only here, since every pass above still reads the variances in
    // it.
    for (int i = 1; i <= 6; ++i) {
        m(i, i) = sd[i - 1];
        v(i) = static_cast<float>(cell[i - 1]);
    }
}

void Get_Param_Covariance(int ipat, quarnel::Mat<float, 6, 6>& m, quarnel::Vec<float, 6>& v,
                          int iph) {
    const auto& pp = Phase_Pattern_Params;
    const auto& rjac = Parameter_Arrays.RJAC;
    const int nfit = Run_Controls.Num_Refined_Params;
    for (int i = 1; i <= 6; ++i) {
        v(i) = pp.Phase_Param_Values(iph, phase_slot::Cell_A - 1 + i, ipat);
        const int ni = pp.Phase_Param_Numbers(iph, phase_slot::Cell_A - 1 + i, ipat);
        for (int j = 1; j <= 6; ++j) {
            const int nj = pp.Phase_Param_Numbers(iph, phase_slot::Cell_A - 1 + j, ipat);
            // A coefficient that is not refined has number 0 and contributes no covariance. Two
            // tied to one parameter share its variance through their codes: codes 1 and 0.5 with
            // an inverse element of 4 give 2.
            const bool both = ni > 0 && nj > 0 && ni <= nfit && nj <= nfit;
            m(i, j) = both ? pp.Phase_Param_Codes(iph, phase_slot::Cell_A - 1 + i, ipat) *
                                 pp.Phase_Param_Codes(iph, phase_slot::Cell_A - 1 + j, ipat) *
                                 rjac(ni, nj)
                           : 0.0f;
        }
    }
    Convert_Metric_Covariance(m, v, 1.0f);
}

}  // namespace engine
