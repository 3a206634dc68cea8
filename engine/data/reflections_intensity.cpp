/*
 * Forms LP by the pattern's Uni: a law in d^4 for 1, in d^2 for 2, and for other values a constant
 * wavelength factor put together from absorption, Lorentz and polarisation terms that Ilo, Job,
 * Ins and Iabscor select. The helpers read Pattern_Block directly and change nothing in it; the
 * result leaves through the LP reference alone. The intensity correction comes last as a plain
 * multiplier, and the d^2 law goes without it.
 */
#include "engine/data/reflections_intensity.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/data_model.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"

namespace engine {

namespace {

using quarnel::Sin_Deg;

// The positions of a pattern's correction table as a vector for Find_Bracket_Index.
struct Table_Positions {
    int n;
    float operator()(int i) const { return Pattern_Block.Corr_Table(1, i, n); }
    int size() const { return Pattern_Block.Corr_Table_Points(n); }
};

// The full cylinder absorption of x = muR at s = sin(theta).
float full_cylinder(float x, float s) {
    // Two fitted forms meet at x = 3. The lower one gives exactly 1 at x = 0. In the upper one the
    // divisor is 1 at x = 3, so J cancels and the polynomial in s remains; for large x the value
    // tends to J.
    if (x < 3.0f) {
        const float Z1 = 0.109561f * std::sqrt(s) - 26.0456f +
                         (25.99978f - 0.01911f * std::pow(s, 0.25f)) * std::exp(-0.024514f * s);
        const float Q =
            ((0.871081f * s + 1.219077f) * std::sqrt(s) - 0.39499f - 0.2327f * s * s) * s -
            0.02489f - 1.31268f * s * s + (0.003045f - 0.03305f * s * s + 0.018167f * s) * x;
        return std::exp(-x * (1.697653f + x * (Z1 + x * Q)));
    }
    const float J = 4.4365e-4f - 0.004259f / std::pow(1.0f + 0.41051f * s, 148.42020f);
    const float K = (0.013869f - 0.01249f * s) * std::exp(3.27094f * s) +
                    (13.77317f * s + 0.337894f) / std::pow(1.0f + 11.53544f * s, 1.5550390f);
    const float e = 1.163198f - 0.13576f * std::sqrt(s) +
                    1.933433f / std::pow(1.0f + 23.12967f * s, 1.6867150f);
    return J + ((((0.1002088f - 0.0336778f * s) * s - 0.0877629f) * s + 0.11075504f) * s +
                0.01433902f - J) /
                   std::pow(1.0f + (x - 3.0f) * K, e);
}

// Absorption of the layers of the phases before this one and of the phase's own layer.
float multilayer(int phase, int n, float s) {
    const int job = Pattern_Block.Job(n);
    if (job != 0 && job != 2) return 1.0f;
    float M = 1.0f;
    // An earlier layer is crossed on the way in and again on the way out, hence the 2 / s in the
    // exponent.
    for (int k = 1; k < phase; ++k) M *= std::exp(-2.0f * Pattern_Block.Rmua(k, n) / s);
    const float mu = Pattern_Block.Rmua(phase, n);
    // The threshold keeps a layer without absorption from dividing by zero. With mu = 0.5 and s =
    // 0.5 the layer gives 0.5 * (1 - exp(-2)) / 0.5 = 0.86.
    if (mu > 1.0e-5f) M *= 0.5f * (1.0f - std::exp(-2.0f * mu / s)) / mu;
    return M;
}

float constant_wavelength_factor(int phase, int n, float s, float c, float t, int j) {
    const auto& pb = Pattern_Block;
    const int ilo = pb.Ilo(n), job = pb.Job(n);
    const float psi = pb.PSD(n), sent0 = pb.Sent0(n);
    const float half_sent = Sin_Deg(sent0 / 2.0f);
    float B = 1.0f;
    // Below half_sent the factor falls in proportion to s: s = 0.1 against half_sent = 0.2 gives B
    // = 0.5. Above it B stays 1.
    if (sent0 > 0.0f && (ilo == 0 || ilo == 3 || ilo == -1) && (job == 0 || job == 2) &&
        half_sent >= s) {
        B = s / half_sent;
    }
    // With t = 60 and psi = 30 both sines are 0.5 and h = 2; geometries other than ilo 1 keep h =
    // 1.
    const float h = ilo == 1 ? 1.0f + Sin_Deg(psi) / Sin_Deg(t - psi) : 1.0f;
    const float lorentz = 2.0f * s * s * c;
    const float muR = pb.muR(j, n);
    float F;
    if (ilo == 5 || ilo == 6) {
        const float M = multilayer(phase, n, s);
        F = ilo == 5 ? M / lorentz : M / (lorentz * h);
    } else if (ilo == -1) {
        F = 1.0f;
    } else if (muR < 1.0e-6f) {
        // This test has to come before the absorbing geometries: for ilo 4 a muR of zero would
        // make u1 = u2 = 1 and the whole factor zero.
        F = (ilo == 2 || ilo == 4) ? 1.0f / lorentz : 1.0f / (lorentz * h);
    } else if (ilo == 0 || ilo == 3 || ilo == -2) {
        float A = 1.0f;
        // Other values of Iabscor leave A at 1, however large muR is.
        if (pb.Iabscor(n) == 2) {
            A = std::exp(muR * (-1.7133f + 0.0368f * s * s + (0.0927f + 0.375f * s * s) * muR));
        } else if (pb.Iabscor(n) == 4) {
            A = full_cylinder(muR, s);
        }
        F = A / (lorentz * h);
    } else if (ilo == 2) {
        F = std::exp(-muR / c) / c / (lorentz * h);
    } else if (ilo == 4) {
        const float st = Sin_Deg(t + psi), sp = Sin_Deg(psi);
        const float u1 = std::exp(-muR / st), u2 = std::exp(-muR / sp);
        F = ((u1 - u2) / (1.0f - sp / st)) / lorentz;
    } else {
        F = 1.0f / (lorentz * h);
    }

    if (job == 0 || (job == 2 && ilo != -1)) {
        // p is the squared cosine of 2theta, from cos(2theta) = 1 - 2 sin^2(theta): s = 0.5 gives
        // p = 0.25.
        const float p = (1.0f - 2.0f * s * s) * (1.0f - 2.0f * s * s);
        const float cthm = pb.Cthm(n), rp = pb.Rpolarz(n);
        if (pb.Ins(n) == 4) {
            F *= 1.0f - rp + p * rp;
        } else if (ilo == 0 || ilo == 1 || ilo == 6) {
            F *= B * (1.0f + cthm * p);
        } else if (ilo == 2 || ilo == 4) {
            const float rc = std::sqrt(cthm);
            // rp weighs two normalised polarisation terms, one with cthm and one with its square
            // root; rp = 1 leaves the first alone.
            F *= B * (((1.0f + cthm * p) / (1.0f + cthm)) * rp +
                      ((1.0f + rc * p) / (1.0f + rc)) * (1.0f - rp));
        } else if (ilo == 3 || ilo == -2) {
            F *= 1.0f - rp + p * rp;
        }
    }
    if (ilo == 6) {
        const float sigma = sent0 / 2.0f, theta = t / 2.0f;
        const float ts = quarnel::Tan_Deg(sigma);
        F *= (2.0f * s * ts / (s * s - ts * ts * c * c)) /
             ((1.0f / Sin_Deg(sigma + theta) + 1.0f / Sin_Deg(theta - sigma)) * Sin_Deg(sigma));
    }
    return F;
}

// The pattern's tabulated or polynomial correction at the position t, 1 without one.
float correction(int n, float t) {
    const auto& pb = Pattern_Block;
    // The table goes before the polynomial: where Cor is 1 the coefficients are not looked at,
    // even if the table is empty.
    if (pb.Cor(n) == 1) {
        const int points = std::clamp(pb.Corr_Table_Points(n), 0, NPRC);
        if (points < 1) return 1.0f;
        if (points == 1) return pb.Corr_Table(2, 1, n);
        // Beyond the table's ends the end intervals are carried on, so that every position has
        // a bracket of two rows.
        const int i =
            std::clamp(quarnel::Find_Bracket_Index(Table_Positions{n}, points, t), 1, points - 1);
        const float x1 = pb.Corr_Table(1, i, n), x2 = pb.Corr_Table(1, i + 1, n);
        const float g1 = pb.Corr_Table(2, i, n), g2 = pb.Corr_Table(2, i + 1, n);
        // Linear between the two rows, and beyond them too: rows (20, 1.0) and (40, 1.2) give 1.3
        // at t = 50. Two rows at the same position would divide by zero, so the first one's value
        // is taken.
        return x2 == x1 ? g1 : g1 + (g2 - g1) * (t - x1) / (x2 - x1);
    }
    if (pb.Corr_Poly_Flag(n)) {
        const int count = std::clamp(pb.Corr_Poly_Count(n), 0, NPRC);
        if (count < 1) return 1.0f;
        float g = pb.Corr_Poly_Coeffs(1, n), power = 1.0f;
        for (int i = 1; i < count; ++i) {
            // power holds t^i here, so the coefficients run from the constant term upwards.
            power *= t;
            g += pb.Corr_Poly_Coeffs(i + 1, n) * power;
        }
        return g;
    }
    return 1.0f;
}

}  // namespace

void Calc_Reflection_Intensity_Factor(int phase, int n, float x4, float sin_theta, float cos_theta,
                                      float position, float& LP, int j) {
    switch (Pattern_Block.Uni(n)) {
        case 1: {
            const float d2 = x4 * x4;
            // The global value enters as it stands, with no sine taken here: a value of 1 and d =
            // 2 give 0.5 * 16 = 8 before the correction.
            LP = 0.5f * Global_Params.Global_Param_Values(global_slot::TOF_2Theta, n) * d2 * d2 *
                 correction(n, position);
            return;
        }
        case 2:
            LP = x4 * x4;
            return;
        default:
            LP = constant_wavelength_factor(phase, n, sin_theta, cos_theta, position, j) *
                 correction(n, position);
    }
}

}  // namespace engine
