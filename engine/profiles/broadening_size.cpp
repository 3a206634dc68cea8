// Calc_Size_Broadening: the hkl-dependent size term of a reflection's Lorentzian width, by the
// phase's Size-Model: the quadratic form, the plain value of the reflection classes it names,
// platelets and needles about the size axis, the phase's hkl conditions and symmetry-adapted
// spherical harmonics.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystal/cell_conversions.h"
#include "engine/profiles/broadening_common.h"
#include "engine/profiles/broadening_harmonics.h"
#include "engine/profiles/broadening_models.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

using namespace broadening;

// Q of the pattern's kind of data: 360/(1000 pi^2) lambda for 2theta in degrees, 2/(1000 pi)
// times the conversion constant for time of flight and energy (the whole constant, with the
// resolution file's part, as the peak position takes it).
float unit_factor(int n, int j) {
    switch (Pattern_Block.Uni(n)) {
        case 0:
            return 0.036475625f * Pattern_Block.Lambda(j == 2 ? 2 : 1, n);
        case 1:
        case 2:
            return 0.00063661975f * Pattern_Block.Dtt1_Total(n);
        default:
            return 0.0f;
    }
}

// The propagation-vector index of reflection ir, 0 for a main reflection (or a number outside
// the list).
int satellite_index(int ir, int n) {
    const auto& a = Reflection_Arrays.IHKL;
    if (ir < 1 || ir > a.extent(1) || n < 1 || n > a.extent(2)) return 0;
    return a(ir, n);
}

int sign_of(int v) {
    return (v > 0) - (v < 0);
}

bool is_odd(int v) {
    return v % 2 != 0;
}

// The reflection classes of the models 2 .. 14 and -14 that take the plain value.
bool plain_class(int model, int ih, int ik, int il, int ihkl) {
    switch (model) {
        case -14:
            return !((!is_odd(ih) && !is_odd(ik) && !is_odd(il)) ||
                     (is_odd(ih) && is_odd(ik) && is_odd(il)));
        case 2:
            return ih == 0 && ik == 0 && il != 0;
        case 3:
            return ih == 0 && ik != 0 && il == 0;
        case 4:
            return ih != 0 && ik == 0 && il == 0;
        case 5:
            return ih != 0 && ik != 0 && il == 0;
        case 6:
            return ih != 0 && ik == 0 && il != 0;
        case 7:
            return ih == 0 && ik != 0 && il != 0;
        case 8:
            return ihkl != 0;
        case 9:
            return is_odd(ih) && is_odd(ik);
        case 10:
            return ik == 0 && !is_odd(ih + il);
        case 11:
            return ih != ik;
        case 12:
            return is_odd(ih);
        case 13:
            return !is_odd(ih) && is_odd(ik);
        case 14:
            return is_odd(il) && !(!is_odd(ih) && !is_odd(ik));
        default:
            return true;
    }
}

// The first of the phase's hkl conditions that the reflection meets, 0 when none does.
int matching_condition(int phase, int model, const quarnel::Vec3& h, int ih, int ik, int il) {
    const auto& pf = Phase_Flags;
    const int count = std::abs(model) - pf.Size_Zero_Hkl_Count(phase);
    const int last = std::min(count, Max_Size_Conditions);
    const int want[3] = {sign_of(ih), 2 * sign_of(ik), 3 * sign_of(il)};
    for (int i = 1; i <= last; ++i) {
        bool signs = true, zero = true;
        for (int m = 1; m <= 3; ++m) {
            const int code = pf.Size_Condition_Indices(phase, m, i);
            signs = signs && code == want[m - 1];
            zero = zero && code == 0;
        }
        if (!zero && !signs) continue;
        const auto v = [&](int m) { return pf.Size_Condition_Values(phase, m, i); };
        const int t = Nearest_Integer(v(1) * h(1) + v(2) * h(2) + v(3) * h(3));
        const int m4 = Nearest_Integer(v(4)), m5 = Nearest_Integer(v(5));
        if ((m4 == m5 && t == 0) || Is_Multiple(t, m5, m4)) return i;
    }
    return 0;
}

Harmonic_Set size_harmonics(int model, int phase) {
    switch (model) {
        case 15:
            return Harmonic_Set::Monoclinic_B;
        case 16:
            return Phase_Flags.Laue(phase) == 10 ? Harmonic_Set::Trigonal_31m
                                                 : Harmonic_Set::Trigonal_High;
        case 17:
            return Harmonic_Set::Cubic_Low;
        case 18:
            return Harmonic_Set::Orthorhombic;
        case 19:
            return Harmonic_Set::Hexagonal_Low;
        case 20:
            return Harmonic_Set::Trigonal_Low;
        case 21:
            return Harmonic_Set::Tetragonal_Low;
        case 22:
            return Harmonic_Set::Triclinic;
        default:
            return Harmonic_Set::None;
    }
}

float harmonic_model(int model, int phase, int n, const quarnel::Vec3& h, float s2,
                     const quarnel::Mat3& G, float Q, float* d) {
    const float inv = 1.0f / std::sqrt(s2);
    float x, y, z;
    if (model == 19 || model == 20) {
        const float ra = std::sqrt(std::fabs(G(1, 1))), rb = std::sqrt(std::fabs(G(2, 2)));
        x = ra * (h(1) + 0.5f * h(2)) * inv;
        y = 0.8660254f * rb * h(2) * inv;
        z = std::sqrt(std::fabs(G(3, 3))) * h(3) * inv;
    } else if (model == 21) {
        x = std::sqrt(std::fabs(G(1, 1))) * h(1) * inv;
        y = std::sqrt(std::fabs(G(2, 2))) * h(2) * inv;
        z = std::sqrt(std::fabs(G(3, 3))) * h(3) * inv;
    } else {
        const quarnel::Vec3 r =
            quarnel::Calc_Cartesian_Vector("r", h, Phase_Flags.Phase_Cell(phase));
        x = r(1) * inv, y = r(2) * inv, z = r(3) * inv;
    }
    float H[Max_Harmonics];
    const int m = Harmonic_Values(size_harmonics(model, phase), x, y, z, H);
    float sum = 0.0f;
    for (int i = 0; i < m; ++i) {
        sum += Slot_Value(phase, 51 + i, n) * H[i];
        if (d) d[i] = Q * H[i];
    }
    return Q * sum;
}

}  // namespace

float Calc_Size_Broadening(int n, int ir, int j, const quarnel::Vec3& h, int phase, float s2,
                           const quarnel::Mat3& metric, float* derivatives) {
    float* d = derivatives;
    const float Q = unit_factor(n, j);
    const int ih = Nearest_Integer(h(1)), ik = Nearest_Integer(h(2)), il = Nearest_Integer(h(3));
    Clear_Derivatives(d);
    // A reflection without a scattering vector has no direction and no size term.
    if (!(s2 > 0.0f)) return 0.0f;
    const int model = Phase_Flags.Size_Model(phase);
    const int str = Phase_Flags.Str(phase);
    const auto z = [&](int i) { return Slot_Value(phase, 50 + i, n); };

    if (str == 2 || str == 3 || model == 30) {
        const float q = Q / s2;
        const float m[6] = {h(1) * h(1),        h(2) * h(2),        h(3) * h(3),
                            2.0f * h(2) * h(3), 2.0f * h(1) * h(3), 2.0f * h(1) * h(2)};
        float v = 0.0f;
        for (int i = 0; i < 6; ++i) {
            v += z(i + 1) * m[i];
            if (d) d[i] = q * m[i];
        }
        return q * v;
    }
    if (model == 0) return 0.0f;

    // The plain value Q z1 (times the axial factor) with its derivative.
    const auto plain = [&](float factor) {
        if (d) d[0] = Q * factor;
        return Q * z(1) * factor;
    };
    if (model == 1 || model == -1) {
        const float c = Axial_Cosine(metric, h, s2, Size_Axis(phase));
        return plain(model == 1 ? c : std::sqrt(std::fabs(1.0f - c * c)));
    }
    if (model >= -9 && model <= -2) {
        const int i = matching_condition(phase, model, h, ih, ik, il);
        if (i == 0) return 0.0f;
        if (d) d[i - 1] = Q;
        return Q * z(i);
    }
    if (model >= 15 && model <= 22) return harmonic_model(model, phase, n, h, s2, metric, Q, d);
    return plain_class(model, ih, ik, il, model == 8 ? satellite_index(ir, n) : 0) ? plain(1.0f)
                                                                                   : 0.0f;
}

}  // namespace engine
