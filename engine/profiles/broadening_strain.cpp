// STRAIN: the anisotropic strain term of a reflection's Gaussian width, by the phase's family
// (Str) and model (Strain-Model): the classic models, the quartic form in h, k, l of a Laue
// class, symmetry-adapted spherical harmonics, and the general model of standard deviations
// of the cell parameters.

#include <cmath>

#include "crystal/cell_conversions.h"
#include "engine/io/run_io.h"
#include "engine/profiles/broadening_common.h"
#include "engine/profiles/broadening_harmonics.h"
#include "engine/profiles/broadening_models.h"
#include "engine/storage/data_model.h"
#include "numerics/math_core.h"

namespace engine {

namespace {

using namespace broadening;

// Serves twice: it converts angles for sin and cos, and it is the chain-rule factor in derivatives
// taken by a coefficient or cell angle that is given in degrees.
constexpr float Deg_To_Rad = 0.017453292f;
// The longest model, the triclinic quartic form, takes 15 coefficients, so slots 18 to 32 are read
// and the 21-entry derivative vector has room for every term.
constexpr int Max_Terms = 15;

// 8 ln 2 (180/pi)^2 1e-8 for 2theta in degrees; the time-of-flight and energy factors follow
// from the pattern's conversion constant.
float unit_factor(int n) {
    // The constant-wavelength factor contains 8 ln 2, which turns a variance into a squared full
    // width at half maximum; the time-of-flight factor has none and leaves a variance. An unknown
    // kind of data gives 0, which zeroes each model that multiplies by F; classic model 9 does
    // not.
    switch (Pattern_Block.Uni(n)) {
        case 0:
            return 1.8203743e-4f;
        case 1: {
            const float dtt1 = Pattern_Block.Dtt1_Total(n);
            return 2.5e-9f * dtt1 * dtt1;
        }
        case 2:
            return 1.0e-8f * Pattern_Block.Dtt1_Total(n);
        default:
            return 0.0f;
    }
}

// The strain coefficients t1 .. t15 (slots 18 ..) of the phase in the pattern.
struct Coefficients {
    // The index starts at 1 to match the coefficient names, so t[i] pairs with derivative entry i
    // - 1 and t[0] stays 0 and unread.
    float t[Max_Terms + 1] = {};  // t[1] .. t[15]
};

// Reads all fifteen slots whatever the model, for example t[1] from slot 18 and t[15] from slot
// 32. Each model then uses only the leading ones it defines.
Coefficients coefficients(int phase, int n) {
    Coefficients c;
    for (int i = 1; i <= Max_Terms; ++i) c.t[i] = Slot_Value(phase, 17 + i, n);
    return c;
}

// The monomials of the quartic form of a Laue class (by Strain-Model); 0 terms for a model the
// form does not have.
int quartic_monomials(int model, float h, float k, float l, float M[Max_Terms]) {
    const float h2 = h * h, k2 = k * k, l2 = l * l;
    // Unchanged by the three-fold and six-fold axes along c in hexagonal indices: (1,1) and its
    // equivalent (-1,2) both give 3.
    const float T = h2 + h * k + k2;
    switch (model) {
        // With the two-fold axis along c only even powers of l survive; case 2 is the counterpart
        // along b and keeps only even powers of k. The last three terms therefore stand for
        // different monomials in the two cases.
        case -2:
            M[0] = h2 * h2, M[1] = k2 * k2, M[2] = l2 * l2, M[3] = h2 * k2, M[4] = h2 * l2;
            M[5] = k2 * l2, M[6] = h * k * l2, M[7] = h2 * h * k, M[8] = h * k2 * k;
            return 9;
        case 1:
            M[0] = h2 * h2, M[1] = k2 * k2, M[2] = l2 * l2, M[3] = h2 * k2, M[4] = h2 * l2;
            M[5] = k2 * l2, M[6] = h2 * k * l, M[7] = h * k2 * l, M[8] = h * k * l2;
            M[9] = h2 * h * k, M[10] = h2 * h * l, M[11] = h * k2 * k, M[12] = h * l2 * l;
            M[13] = k * l2 * l, M[14] = k2 * k * l;
            return 15;
        case 2:
            M[0] = h2 * h2, M[1] = k2 * k2, M[2] = l2 * l2, M[3] = h2 * k2, M[4] = h2 * l2;
            M[5] = k2 * l2, M[6] = h * k2 * l, M[7] = h2 * h * l, M[8] = h * l2 * l;
            return 9;
        case 3:
            M[0] = h2 * h2, M[1] = k2 * k2, M[2] = l2 * l2, M[3] = h2 * k2, M[4] = h2 * l2;
            M[5] = k2 * l2;
            return 6;
        case 4:
        case 5:
            M[0] = h2 * h2 + k2 * k2, M[1] = l2 * l2, M[2] = h2 * k2, M[3] = (h2 + k2) * l2;
            return 4;
        case 6:
        case 7:
            // The (3,1) term of -3 R: without its k^3 l part it would not be invariant under the
            // three-fold axis.
            M[0] = T * T, M[1] = l2 * l2, M[2] = T * l2;
            // The equivalent reflections (1,0,1), (0,-1,1) and (-1,1,1) all give 2/3 here; for the
            // last one the sum is 1 + 1 - 4/3. The term is odd in l, so it tells (1,0,1) from
            // (1,0,-1).
            M[3] = (h2 * k - h * k2 + (2.0f / 3.0f) * (h2 * h - k2 * k)) * l;
            return 4;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            M[0] = T * T, M[1] = l2 * l2, M[2] = T * l2;
            return 3;
        case 13:
        case 14:
            M[0] = h2 * h2 + k2 * k2 + l2 * l2, M[1] = h2 * k2 + h2 * l2 + k2 * l2;
            return 2;
        default:
            return 0;
    }
}

// The grouping differs from the quartic form: 8 joins 6, 9 joins 7, and 10 to 12 each have a set
// of their own. The set also fixes how many coefficients, at most nine, are used.
Harmonic_Set strain_harmonics(int model) {
    switch (model) {
        case -2:
            return Harmonic_Set::Monoclinic_C;
        case 1:
            return Harmonic_Set::Triclinic;
        case 2:
            return Harmonic_Set::Monoclinic_B;
        case 3:
            return Harmonic_Set::Orthorhombic;
        case 4:
            return Harmonic_Set::Tetragonal_Low;
        case 5:
            return Harmonic_Set::Tetragonal_High;
        case 6:
        case 8:
            return Harmonic_Set::Trigonal_Low;
        case 7:
        case 9:
            return Harmonic_Set::Trigonal_High;
        case 10:
            return Harmonic_Set::Trigonal_31m;
        case 11:
            return Harmonic_Set::Hexagonal_Low;
        case 12:
            return Harmonic_Set::Hexagonal_High;
        case 13:
            return Harmonic_Set::Cubic_Low;
        case 14:
            return Harmonic_Set::Cubic_High;
        default:
            return Harmonic_Set::None;
    }
}

// The variance of 1/d^2 that the standard deviations of the cell parameters produce (t1 .. t4
// with the correlation angles t5 .. t10; t1 .. t3 for the hexagonal metric), from the
// derivatives g of 1/d^2 by those parameters.
float general_model(int phase, int n, const quarnel::Vec3& hv, float s2, const Coefficients& c,
                    float F, float* d) {
    const float h = hv(1), k = hv(2), l = hv(3);
    const Cell_Parameters cell = Phase_Cell_In_Pattern(phase, n);
    const float* t = c.t;
    // Dividing by s2 squared makes the variance of 1/d^2 a relative one, which is what the unit
    // factor expects.
    const float f = F / (s2 * s2);
    const int laue = Phase_Flags.Laue(phase);
    if (laue >= 6 && laue <= 12) {
        const float a = cell.a, cc = cell.c;
        // Derivatives of 1/d^2 = 4(h^2 + hk + k^2)/(3a^2) + l^2/c^2 by a and by c. The minus signs
        // matter only through the product ga gc, which is positive or zero.
        const float ga = -8.0f * (h * h + h * k + k * k) / (3.0f * a * a * a);
        const float gc = -2.0f * l * l / (cc * cc * cc);
        const float angle = quarnel::Degrees_Within_Turn(t[3]) * Deg_To_Rad;
        const float sn = std::sin(angle), cs = std::cos(angle);
        // The sine of t3 acts as the correlation coefficient, so it stays within -1 and 1 for
        // every t3. At 0 degrees the two contributions add as squares; at 90 degrees the variance
        // becomes (t1 ga + t2 gc)^2.
        const float var = (t[1] * ga) * (t[1] * ga) + (t[2] * gc) * (t[2] * gc) +
                          2.0f * sn * t[1] * t[2] * ga * gc;
        if (d) {
            d[0] = f * 2.0f * ga * (t[1] * ga + sn * t[2] * gc);
            d[1] = f * 2.0f * gc * (t[2] * gc + sn * t[1] * ga);
            // t3 is refined in degrees, hence the conversion factor. The derivative vanishes when
            // t1 or t2 is 0, and also at 90 degrees, where the cosine is 0.
            d[2] = f * 2.0f * t[1] * t[2] * ga * gc * cs * Deg_To_Rad;
        }
        return f * var;
    }
    // The monoclinic metric with the two-fold axis along b (beta = 90 for the orthogonal cells).
    const float a = cell.a, b = cell.b, cc = cell.c;
    const float beta = cell.beta * Deg_To_Rad;
    const float sb = std::sin(beta), cb = std::cos(beta);
    const float sb2 = sb * sb;
    float g[4];
    // Follows from 1/d^2 = (h^2/a^2 + l^2/c^2 - 2hl cos(beta)/(ac))/sin^2(beta) + k^2/b^2. At beta
    // = 90 the cosine terms vanish and g[0] reduces to -2h^2/a^3.
    g[0] = (-2.0f * h * h / (a * a * a) + 2.0f * h * l * cb / (a * a * cc)) / sb2;
    g[1] = -2.0f * k * k / (b * b * b);
    g[2] = (-2.0f * l * l / (cc * cc * cc) + 2.0f * h * l * cb / (a * cc * cc)) / sb2;
    // d(1/d^2)/d(beta) per degree: the hl term acts also at beta = 90.
    g[3] = 2.0f * Deg_To_Rad * ((k * k / (b * b) - s2) * cb + h * l / (a * cc)) / sb;
    // Each w is the change of 1/d^2 for one standard deviation of its parameter, with its sign;
    // the cross terms below need that sign.
    float w[4];
    for (int i = 0; i < 4; ++i) w[i] = t[i + 1] * g[i];
    // The correlation angles t5 .. t10 of the pairs (a,b), (a,c), (a,beta), (b,c), (b,beta),
    // (c,beta).
    constexpr int pair_i[6] = {0, 0, 0, 1, 1, 2};
    // Read together with pair_i: entry p names the two parameters that the angle t[5 + p]
    // correlates. For example, p = 3 is (1,2), so t8 couples b and c. The order fixes the meaning
    // of slots 22 to 27.
    constexpr int pair_j[6] = {1, 2, 3, 2, 3, 3};
    float sn[6], cs[6];
    float var = 0.0f;
    for (int i = 0; i < 4; ++i) var += w[i] * w[i];
    for (int p = 0; p < 6; ++p) {
        const float angle = quarnel::Degrees_Within_Turn(t[5 + p]) * Deg_To_Rad;
        sn[p] = std::sin(angle);
        cs[p] = std::cos(angle);
        var += 2.0f * sn[p] * w[pair_i[p]] * w[pair_j[p]];
    }
    if (d) {
        for (int i = 0; i < 4; ++i) {
            // Half the derivative of the variance by w[i]. Each pair is tested on both sides
            // because parameter i can be its first or second member; g[i] then carries the result
            // from w[i] to t[i + 1].
            float sum = w[i];
            for (int p = 0; p < 6; ++p) {
                if (pair_i[p] == i) sum += sn[p] * w[pair_j[p]];
                if (pair_j[p] == i) sum += sn[p] * w[pair_i[p]];
            }
            d[i] = f * 2.0f * g[i] * sum;
        }
        for (int p = 0; p < 6; ++p)
            d[4 + p] = f * 2.0f * w[pair_i[p]] * w[pair_j[p]] * cs[p] * Deg_To_Rad;
    }
    return f * var;
}

// The form is linear in the coefficients, so the derivatives do not depend on their values.
// Numerator and s2 squared are both of fourth order in the indices, so (1,0,0) and (2,0,0) get the
// same value. The sum is not clamped: negative coefficients can make the result negative.
float quartic_model(int model, const quarnel::Vec3& hv, float s2, const Coefficients& c, float F,
                    float* d) {
    float M[Max_Terms];
    const int m = quartic_monomials(model, hv(1), hv(2), hv(3), M);
    const float f = F / (s2 * s2);
    float sum = 0.0f;
    for (int i = 0; i < m; ++i) {
        sum += c.t[i + 1] * M[i];
        if (d) d[i] = f * M[i];
    }
    return f * sum;
}

// Here the harmonic sum is a strain amplitude that is squared, unlike the quartic form, whose sum
// is already a variance. The result therefore cannot be negative, but the derivatives carry a
// factor S: with all coefficients at 0 every derivative is 0 too.
float harmonic_model(int model, int phase, const quarnel::Vec3& hv, float s2, const Coefficients& c,
                     float F, float* d) {
    const Harmonic_Set set = strain_harmonics(model);
    if (set == Harmonic_Set::None) return 0.0f;
    const quarnel::Vec3 r = quarnel::Calc_Cartesian_Vector("r", hv, Phase_Flags.Phase_Cell(phase));
    // Scales the reciprocal-space vector, whose length is 1/d, to the unit direction that
    // Harmonic_Values requires. STRAIN has already returned for s2 = 0, so the division is
    // defined.
    const float inv = 1.0f / std::sqrt(s2);
    float H[Max_Harmonics];
    const int m = Harmonic_Values(set, r(1) * inv, r(2) * inv, r(3) * inv, H);
    float S = 0.0f;
    for (int i = 0; i < m; ++i) S += c.t[i + 1] * H[i];
    if (d)
        for (int i = 0; i < m; ++i) d[i] = 2.0f * F * S * H[i];
    return F * S * S;
}

// The classic models 1 .. 11 with x = h/a, y = k/b, z = l/c.
float classic_model(int model, int phase, int n, const quarnel::Vec3& hv, float s2,
                    const quarnel::Mat3& metric, const Coefficients& c, float F, float* d) {
    const float h = hv(1), k = hv(2), l = hv(3);
    const float* t = c.t;
    const Cell_Parameters cell = Phase_Cell_In_Pattern(phase, n);
    // In an orthogonal cell x^2 + y^2 + z^2 = 1/d^2, so x2/s2 and its companions are squared
    // direction cosines.
    const float x = h / cell.a, y = k / cell.b, z = l / cell.c;
    const float x2 = x * x, y2 = y * y, z2 = z * z;
    const float h2 = h * h, k2 = k * k, l2 = l * l;
    const float s4 = s2 * s2;
    switch (model) {
        case 1:
        case 2: {
            // Model 1 gives no broadening where |h| = |k|, as for (1,1,0) or (0,0,l); model 2
            // gives none where h = 0.
            const float q = 2.0f * (model == 1 ? std::fabs(h2 - k2) : h2) / (cell.a * cell.a * s2);
            if (d) d[0] = 2.0f * F * t[1] * q * q;
            return F * (t[1] * q) * (t[1] * q);
        }
        case 3: {
            const float cg = std::cos(0.5f * cell.gamma * Deg_To_Rad);
            // For a = b this is twice the squared cosine of the angle between the scattering
            // vector and a + b, whose length is 2a cos(gamma/2). With gamma = 120, (1,1,0) gives
            // (8/a^2)/(4/a^2) = 2, the largest value.
            const float q = (h + k) * (h + k) / (2.0f * cell.a * cell.a * cg * cg * s2);
            if (d) d[0] = 2.0f * F * t[1] * q * q;
            return F * (t[1] * q) * (t[1] * q);
        }
        case 4: {
            const float half = 0.5f * cell.gamma * Deg_To_Rad;
            const float cg = std::cos(half), sg = std::sin(half);
            // For a = b, q1 and q2 are the squared cosines to a + b and a - b. With gamma = 90,
            // (1,1,0) has q1 = 1 and q2 = 0, so only t1 broadens it.
            const float q1 = (h + k) * (h + k) / (4.0f * cell.a * cell.a * cg * cg * s2);
            const float q2 = (h - k) * (h - k) / (4.0f * cell.b * cell.b * sg * sg * s2);
            if (d) {
                d[0] = 2.0f * F * t[1] * q1 * q1;
                d[1] = 2.0f * F * t[2] * q2 * q2;
            }
            return F * ((t[1] * q1) * (t[1] * q1) + (t[2] * q2) * (t[2] * q2));
        }
        case 5: {
            // The 4 is the square of the 2 in d(x^2) = -2 x^2 da/a, so t1 and t2 act as relative
            // spreads of a and b. t3 is their correlation, used directly and not as an angle: 1
            // gives (t1 x^2 + t2 y^2)^2.
            const float f = 4.0f * F / s4;
            const float xy = x2 * y2;
            if (d) {
                d[0] = f * (2.0f * t[1] * x2 * x2 + 2.0f * t[2] * t[3] * xy);
                d[1] = f * (2.0f * t[2] * y2 * y2 + 2.0f * t[1] * t[3] * xy);
                d[2] = f * 2.0f * t[1] * t[2] * xy;
            }
            return f *
                   (t[1] * t[1] * x2 * x2 + t[2] * t[2] * y2 * y2 + 2.0f * t[1] * t[2] * t[3] * xy);
        }
        // The couplings have fixed signs and no coefficient: a against b is negative, a with c
        // positive, and b with c has no cross term. The derivatives must keep the same signs.
        case 6: {
            const float f = 4.0f * F / s4;
            const float xy = x2 * y2, xz = x2 * z2;
            if (d) {
                d[0] = f * (2.0f * t[1] * x2 * x2 - 2.0f * t[2] * xy + 2.0f * t[3] * xz);
                d[1] = f * (2.0f * t[2] * y2 * y2 - 2.0f * t[1] * xy);
                d[2] = f * (2.0f * t[3] * z2 * z2 + 2.0f * t[1] * xz);
            }
            return f * (t[1] * t[1] * x2 * x2 + t[2] * t[2] * y2 * y2 + t[3] * t[3] * z2 * z2 -
                        2.0f * t[1] * t[2] * xy + 2.0f * t[1] * t[3] * xz);
        }
        case 7: {
            const Model_Axis u = Strain_Axis(phase);
            const float norm = s2 * u.length2;
            // A zero axis gives no direction; returning here avoids the division and leaves the
            // derivatives cleared. Beyond it r is the squared cosine to the axis, 1 along it and 0
            // perpendicular to it.
            if (!(norm > 0.0f)) return 0.0f;
            const float q = Metric_Product(metric, hv, u.v);
            const float r = q * q / norm;
            if (d) d[0] = 2.0f * F * t[1] * r * r;
            return F * (t[1] * r) * (t[1] * r);
        }
        // Works on bare indices, so t1 and t2 are spreads of the metric coefficients of h^2 + hk +
        // k^2 and l^2, not relative spreads of a and c. t3 is their correlation.
        case 8: {
            const float f = F / s4;
            const float T = h2 + h * k + k2;
            if (d) {
                d[0] = f * (2.0f * t[1] * T * T + 2.0f * t[2] * t[3] * T * l2);
                d[1] = f * (2.0f * t[2] * l2 * l2 + 2.0f * t[1] * t[3] * T * l2);
                d[2] = f * 2.0f * t[1] * t[2] * T * l2;
            }
            return f * (t[1] * t[1] * T * T + t[2] * t[2] * l2 * l2 +
                        2.0f * t[1] * t[2] * t[3] * T * l2);
        }
        case 9: {
            // Every term is a function of the direction alone, the h^2 k^2 part of the third
            // one included.
            const float N = h2 + k2 + l2;
            if (!(N > 0.0f)) return 0.0f;
            const float N2 = N * N;
            // For (1,1,1) the factors are 1, 1/9, 2/9 and 1/9; for (0,0,1) they are 1, 1, 0 and 0.
            const float m[4] = {1.0f, l2 * l2 / N2, (k2 * l2 + h2 * k2) / N2, h2 * k2 / N2};
            float v = 0.0f;
            for (int i = 0; i < 4; ++i) {
                v += t[i + 1] * m[i];
                if (d) d[i] = m[i];
            }
            // Neither F nor s2 enters, so the coefficients are already in the units of the result,
            // and the derivatives are the bare factors.
            return v;
        }
        // t1 to t3 are spreads of the coefficients of h^2, k^2 and l^2 in 1/d^2; t4, t5 and t6
        // correlate the pairs (1,2), (1,3) and (2,3).
        case 10: {
            const float f = F / s4;
            const float H4 = h2 * h2, K4 = k2 * k2, L4 = l2 * l2;
            const float hk = h2 * k2, hl = h2 * l2, kl = k2 * l2;
            if (d) {
                d[0] = f * (2.0f * t[1] * H4 + 2.0f * t[4] * t[2] * hk + 2.0f * t[5] * t[3] * hl);
                d[1] = f * (2.0f * t[2] * K4 + 2.0f * t[4] * t[1] * hk + 2.0f * t[6] * t[3] * kl);
                d[2] = f * (2.0f * t[3] * L4 + 2.0f * t[5] * t[1] * hl + 2.0f * t[6] * t[2] * kl);
                d[3] = f * 2.0f * t[1] * t[2] * hk;
                d[4] = f * 2.0f * t[1] * t[3] * hl;
                d[5] = f * 2.0f * t[2] * t[3] * kl;
            }
            return f * (t[1] * t[1] * H4 + t[2] * t[2] * K4 + t[3] * t[3] * L4 +
                        2.0f * t[4] * t[1] * t[2] * hk + 2.0f * t[5] * t[1] * t[3] * hl +
                        2.0f * t[6] * t[2] * t[3] * kl);
        }
        // Extends model 10 by a spread t4 of the hk coefficient, which moves the correlations to
        // t5 to t7; t8 couples t4 with t3. That coupling contains h k l^2 and so changes sign with
        // h or k, while the other terms are even in every index.
        case 11: {
            const float f = F / s4;
            const float H4 = h2 * h2, K4 = k2 * k2, L4 = l2 * l2;
            const float hk = h2 * k2, hl = h2 * l2, kl = k2 * l2, hkl = h * k * l2;
            if (d) {
                d[0] = f * (2.0f * t[1] * H4 + 2.0f * t[5] * t[2] * hk + 2.0f * t[6] * t[3] * hl);
                d[1] = f * (2.0f * t[2] * K4 + 2.0f * t[5] * t[1] * hk + 2.0f * t[7] * t[3] * kl);
                d[2] = f * (2.0f * t[3] * L4 + 2.0f * t[6] * t[1] * hl + 2.0f * t[7] * t[2] * kl +
                            2.0f * t[8] * t[4] * hkl);
                d[3] = f * (2.0f * t[4] * hk + 2.0f * t[8] * t[3] * hkl);
                d[4] = f * 2.0f * t[1] * t[2] * hk;
                d[5] = f * 2.0f * t[1] * t[3] * hl;
                d[6] = f * 2.0f * t[2] * t[3] * kl;
                d[7] = f * 2.0f * t[3] * t[4] * hkl;
            }
            return f * (t[1] * t[1] * H4 + t[2] * t[2] * K4 + t[3] * t[3] * L4 + t[4] * t[4] * hk +
                        2.0f * t[5] * t[1] * t[2] * hk + 2.0f * t[6] * t[1] * t[3] * hl +
                        2.0f * t[7] * t[2] * t[3] * kl + 2.0f * t[8] * t[3] * t[4] * hkl);
        }
        default:
            return 0.0f;
    }
}

}  // namespace

// Returns the strain term without any angular factor such as tan theta, since it is given none.
// The reflection number serves only the limit check; the value depends on the indices, s2 and the
// phase's coefficients.
float STRAIN(int n, int ir, const quarnel::Vec3& h, int phase, float s2,
             const quarnel::Mat3& metric, float* derivatives) {
    const float F = unit_factor(n);
    if (ir > Dimensions.MaxREFLX) Show_Stop_Warning("  Too many reflections passed to STRAIN!", 1);
    // Clearing comes before every return below, so a model that gives 0 or fills only some entries
    // leaves no values from an earlier reflection.
    Clear_Derivatives(derivatives);
    // A reflection without a scattering vector has no direction and no strain.
    if (!(s2 > 0.0f)) return 0.0f;
    const Coefficients c = coefficients(phase, n);
    const int model = Phase_Flags.Strain_Model(phase);
    switch (Phase_Flags.Str(phase)) {
        case 0:
            return classic_model(model, phase, n, h, s2, metric, c, F, derivatives);
        case 1:
            // These are exactly the model numbers for which quartic_monomials has no terms; they
            // take the cell-parameter model instead of giving 0.
            if (model == 0 || model == -1 || model < -2 || model > 14)
                return general_model(phase, n, h, s2, c, F, derivatives);
            return quartic_model(model, h, s2, c, F, derivatives);
        case 4:
            return harmonic_model(model, phase, h, s2, c, F, derivatives);
        default:
            return general_model(phase, n, h, s2, c, F, derivatives);
    }
}

}  // namespace engine
