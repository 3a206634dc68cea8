// Calc_Aniso_Shift: the hkl-dependent shift of a reflection's position, by the phase's ModS:
// the second- and fourth-order polynomial of a Laue class, the axial shift about the shift axis,
// the shift by the structure-factor phase, and the phase's shift conditions.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/profiles/broadening_common.h"
#include "engine/profiles/broadening_models.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

using namespace broadening;

float multiplier(int n, float g, float s2) {
    switch (Pattern_Block.Uni(n)) {
        case 0:
            return 2.0f * g / s2 * 0.01f;
        case 1:
            return -0.01f * g * Pattern_Block.Dtt1_Total(n) / s2;
        case 2:
            // The whole conversion constant, with the resolution file's part.
            return 0.5f * Pattern_Block.Dtt1_Total(n) / g * 0.01f;
        default:
            return 0.0f;
    }
}

// The monomials of the polynomial shift of ModS 101 .. 114 and -102 (second order, then fourth
// order); 0 terms for another model.
int shift_monomials(int model, float h, float k, float l, float M[Derivative_Count]) {
    const float h2 = h * h, k2 = k * k, l2 = l * l;
    const float T = h2 + h * k + k2;
    switch (model) {
        case 101:
            M[0] = h2, M[1] = k2, M[2] = l2, M[3] = k * l, M[4] = h * l, M[5] = h * k;
            M[6] = h2 * h2, M[7] = k2 * k2, M[8] = l2 * l2, M[9] = h2 * k2, M[10] = h2 * l2;
            M[11] = k2 * l2, M[12] = h2 * k * l, M[13] = h * k2 * l, M[14] = h * k * l2;
            M[15] = h2 * h * k, M[16] = h2 * h * l, M[17] = h * k2 * k, M[18] = h * l2 * l;
            M[19] = k * l2 * l, M[20] = k2 * k * l;
            return 21;
        case 102:
            M[0] = h2, M[1] = k2, M[2] = l2, M[3] = h * l;
            M[4] = h2 * h2, M[5] = k2 * k2, M[6] = l2 * l2, M[7] = h2 * k2, M[8] = h2 * l2;
            M[9] = k2 * l2, M[10] = h * k2 * l, M[11] = h2 * h * l, M[12] = h * l2 * l;
            return 13;
        case -102:
            M[0] = h2, M[1] = k2, M[2] = l2, M[3] = h * k;
            M[4] = h2 * h2, M[5] = k2 * k2, M[6] = l2 * l2, M[7] = h2 * k2, M[8] = h2 * l2;
            M[9] = k2 * l2, M[10] = h * k * l2, M[11] = h2 * h * k, M[12] = h * k2 * k;
            return 13;
        case 103:
            M[0] = h2, M[1] = k2, M[2] = l2;
            M[3] = h2 * h2, M[4] = k2 * k2, M[5] = l2 * l2, M[6] = h2 * k2, M[7] = h2 * l2;
            M[8] = k2 * l2;
            return 9;
        case 104:
        case 105:
            M[0] = h2 + k2, M[1] = l2;
            M[2] = h2 * h2 + k2 * k2, M[3] = l2 * l2, M[4] = h2 * k2, M[5] = (h2 + k2) * l2;
            return 6;
        case 106:
        case 107:
            // The (3,1) term of -3 R with its k^3 l part, as in the quartic strain form.
            M[0] = T, M[1] = l2;
            M[2] = T * T, M[3] = l2 * l2, M[4] = T * l2;
            M[5] = (h2 * k - h * k2 + (2.0f / 3.0f) * (h2 * h - k2 * k)) * l;
            return 6;
        case 108:
        case 109:
        case 110:
        case 111:
        case 112:
            M[0] = T, M[1] = l2;
            M[2] = T * T, M[3] = l2 * l2, M[4] = T * l2;
            return 5;
        case 113:
        case 114:
            M[0] = h2 + k2 + l2 + h * k + h * l + k * l;
            M[1] = h2 * h2 + k2 * k2 + l2 * l2, M[2] = h2 * k2 + h2 * l2 + k2 * l2;
            return 3;
        default:
            return 0;
    }
}

// The conditions of the phase whose three index factors are all zero, among the first `count`.
int zero_conditions(int phase, int count) {
    int zeros = 0;
    for (int i = 1; i <= count; ++i) {
        bool zero = true;
        for (int m = 1; m <= 3; ++m) zero = zero && Phase_Flags.Shift_Conditions(phase, m, i) == 0;
        zeros += zero;
    }
    return zeros;
}

// The first shift condition that applies, 0 when none does (or when a condition with n4 != n5
// meets t = 0, which ends the search).
int matching_condition(int phase, int model, const quarnel::Vec3& h) {
    const int stored = std::min(std::abs(model), Max_Shift_Conditions);
    const int count = std::min(std::abs(model) - zero_conditions(phase, stored), stored);
    for (int i = 1; i <= count; ++i) {
        const auto c = [&](int m) { return Phase_Flags.Shift_Conditions(phase, m, i); };
        const int t = Nearest_Integer(c(1) * h(1) + c(2) * h(2) + c(3) * h(3));
        const int n4 = c(4), n5 = c(5);
        if (n4 == n5) {
            if (t == 0 || Is_Multiple(t, n5, n4)) return i;
        } else {
            if (t == 0) return 0;
            if (Is_Multiple(t, n5, n4)) return i;
        }
    }
    return 0;
}

}  // namespace

int Shift_Derivative_Slot(int phase, int e) {
    const int model = Phase_Flags.ModS(phase);
    if (model == 1 || model == -1 || model == 2) return e == 0 ? 38 : 0;
    return 64 + e;
}

float Calc_Aniso_Shift(int n, int ir, int j, const quarnel::Vec3& h, int phase, float g, float s2,
                       const quarnel::Mat3& metric, float* derivatives) {
    float* d = derivatives;
    Clear_Derivatives(d);
    const int model = Phase_Flags.ModS(phase);
    if (model == 0 || !(s2 > 0.0f)) return 0.0f;
    const float b = multiplier(n, g, s2);
    if (!std::isfinite(b)) return 0.0f;

    if ((model >= 101 && model <= 114) || model == -102) {
        float M[Derivative_Count];
        const int m = shift_monomials(model, h(1), h(2), h(3), M);
        float sum = 0.0f;
        for (int i = 0; i < m; ++i) {
            sum += Slot_Value(phase, 64 + i, n) * M[i];
            if (d) d[i] = b * M[i];
        }
        return b * sum;
    }
    if (model == 1 || model == -1) {
        const float c = Axial_Cosine(metric, h, s2, Shift_Axis(phase));
        const float factor = model == 1 ? c : std::sqrt(std::fabs(1.0f - c * c));
        if (d) d[0] = factor;
        return Slot_Value(phase, phase_slot::Shift1, n) * factor;
    }
    if (model == 2) {
        const float lambda = Pattern_Block.Lambda(j == 2 ? 2 : 1, n);
        const float v = 0.25f * s2 * lambda * lambda;
        // tan theta; a reflection at theta = 90 has none.
        const float t = v != 1.0f ? std::sqrt(std::fabs(v / (1.0f - v))) : 0.0f;
        const auto& fh = Reflection_Arrays.FHASEN;
        const float phase_angle =
            ir >= 1 && ir <= fh.extent(1) && n >= 1 && n <= fh.extent(2) ? fh(ir, n) : 0.0f;
        if (d) d[0] = t * phase_angle;
        return Slot_Value(phase, phase_slot::Shift1, n) * t * phase_angle;
    }
    if (model >= -10 && model <= -2) {
        const int i = matching_condition(phase, model, h);
        if (i == 0) return 0.0f;
        if (d) d[i - 1] = b;
        return b * Slot_Value(phase, 63 + i, n);
    }
    return 0.0f;
}

}  // namespace engine
