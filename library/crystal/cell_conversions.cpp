/*
 * Carries vectors and displacement tensors between crystal and Cartesian descriptions of a cell,
 * builds rotation matrices and searches for the two shortest lattice vectors of a zone. The code
 * reads matrices and lengths already stored in a `Cell_Type`, so `Setup_Cell_Metrics` must have
 * succeeded on that cell first. The tensor conversions differ by a constant and, where Beta is
 * involved, by a product of reciprocal lengths from one shared helper; `Convert_Aniso` picks among
 * them by name.
 */
#include "crystal/cell_conversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"

namespace quarnel {

using cell_detail::Mat_Vec;
using cell_detail::Norm;

namespace {

// Two times pi squared, not the square of two pi; the constant below is four times this one. That
// ratio makes U to Beta agree with U to B to Beta: U11 = 0.02 with a* = 0.1 gives 0.00395 either
// way.
constexpr float Two_Pi_Squared = 19.739208f;
constexpr float Eight_Pi_Squared = 78.95683f;

// Products of the reciprocal lengths for the six components 11, 22, 33, 12, 13, 23.
struct Pair {
    int i, j;
};
// The indices start at 1 to suit `cell.GD(i, j)`, while the array itself is read at k - 1. The
// order has to stay that of the `Vec6` components.
constexpr Pair Pairs[6] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};

// A squared reciprocal length is already on the diagonal of GR. Off the diagonal GR also holds the
// cosine between the axes, which does not belong here, so the plain lengths are multiplied.
float Reciprocal_Product(const Cell_Type& cell, int k) {
    const Pair p = Pairs[k - 1];
    if (p.i == p.j) return cell.GR(p.i, p.i);
    return cell.Rec_Lengths(p.i) * cell.Rec_Lengths(p.j);
}

// Nearest integer of x + 1, halves away from zero, capped at `cap`.
int Index_Limit(float x, int cap) {
    const double v = static_cast<double>(x) + 1.0;
    // Written so that NaN also gives the cap, and tested before `lround` so that a huge quotient
    // is not converted to int. With cap 10, x = 2.3 gives 3 and x = 2.6 gives 4: below the cap,
    // the result is never less than x.
    if (!(v < cap)) return cap;
    return std::min(cap, static_cast<int>(std::lround(v)));
}

// Negated when more than one component is negative, or one is and the other two are zero.
void Normalise_Sign(IVec3& v) {
    int negative = 0, zero = 0;
    for (int x : v) {
        negative += x < 0;
        zero += x == 0;
    }
    // (-1, -2, 3) becomes (1, 2, -3) and (0, -1, 0) becomes (0, 1, 0), but (-1, 2, 0) stays. A
    // lattice vector and its opposite describe the same direction, so length and collinearity are
    // unaffected.
    if (negative > 1 || (negative == 1 && zero == 2))
        for (int& x : v) x = -x;
}

float Metric_Length_Squared(const Mat3& g, const IVec3& t) {
    float m = 0.0f;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            m += static_cast<float>(t(i)) * g(i, j) * static_cast<float>(t(j));
    return m;
}

}  // namespace

Vec3 Calc_Cartesian_Vector(std::string_view mode, const Vec3& v, const Cell_Type& cell) {
    const std::string_view m = Trimmed(mode);
    if (m == "D" || m == "d") return Mat_Vec(cell.Cr_Orth_cel, v);
    // GR turns reciprocal components into components along a, b, c, which Cr_Orth_cel can then
    // take to Cartesian axes. Mode BLD goes the other way, through GD, before BL_M.
    if (m == "R" || m == "r") return Mat_Vec(cell.Cr_Orth_cel, Mat_Vec(cell.GR, v));
    if (m == "BL" || m == "bl") return Mat_Vec(cell.BL_M, v);
    if (m == "BLD" || m == "bld") return Mat_Vec(cell.BL_M, Mat_Vec(cell.GD, v));
    return {};
}

Vec3 Calc_Cartesian_Unit_Vector(std::string_view mode, const Vec3& v, const Cell_Type& cell) {
    Vec3 r = Calc_Cartesian_Vector(mode, v, cell);
    const float len = Norm(r);
    if (len > 0.0f)
        for (float& x : r) x /= len;
    return r;
}

Vec6 Convert_B_To_Beta(const Vec6& b, const Cell_Type& cell) {
    Vec6 beta;
    for (int k = 1; k <= 6; ++k) beta(k) = b(k) * Reciprocal_Product(cell, k) / 4.0f;
    return beta;
}

Vec6 Convert_U_To_Beta(const Vec6& u, const Cell_Type& cell) {
    Vec6 beta;
    for (int k = 1; k <= 6; ++k) beta(k) = Two_Pi_Squared * u(k) * Reciprocal_Product(cell, k);
    return beta;
}

Vec6 Convert_Beta_To_B(const Vec6& beta, const Cell_Type& cell) {
    Vec6 b;
    // Divides by the reciprocal product, so the reciprocal lengths of the cell must not be zero.
    for (int k = 1; k <= 6; ++k) b(k) = 4.0f * beta(k) / Reciprocal_Product(cell, k);
    return b;
}

Vec6 Convert_Beta_To_U(const Vec6& beta, const Cell_Type& cell) {
    Vec6 u;
    for (int k = 1; k <= 6; ++k) u(k) = beta(k) / (Two_Pi_Squared * Reciprocal_Product(cell, k));
    return u;
}

Vec6 Convert_B_To_U(const Vec6& b) {
    Vec6 u;
    for (int k = 1; k <= 6; ++k) u(k) = b(k) / Eight_Pi_Squared;
    return u;
}

Vec6 Convert_U_To_B(const Vec6& u) {
    Vec6 b;
    for (int k = 1; k <= 6; ++k) b(k) = u(k) * Eight_Pi_Squared;
    return b;
}

Vec6 Calc_Beta_From_Biso(float biso, const Cell_Type& cell) {
    const Mat3& o = cell.Orth_Cr_cel;
    Vec6 beta;
    for (int k = 1; k <= 6; ++k) {
        const Pair p = Pairs[k - 1];
        // The rows of Orth_Cr_cel are a*, b*, c* in Cartesian components, so the bracket is the
        // dot product of two of them. In a cube of edge 10 a B of 2 gives 0.5 * 0.01 = 0.005 on
        // the diagonal and zero elsewhere.
        beta(k) =
            biso / 4.0f * (o(p.i, 1) * o(p.j, 1) + o(p.i, 2) * o(p.j, 2) + o(p.i, 3) * o(p.j, 3));
    }
    return beta;
}

namespace {

// The weight of each component in U_eq: a*_i a*_j (a_i . a_j) / 3, twice that for i != j, in
// double precision from the metric tensors.
std::array<double, 6> Ueq_Weights(const Cell_Type& cell) {
    std::array<double, 6> w{};
    for (int k = 1; k <= 6; ++k) {
        const Pair p = Pairs[k - 1];
        const double rec = static_cast<double>(cell.Rec_Lengths(p.i)) * cell.Rec_Lengths(p.j);
        // An off-diagonal component is stored once but occurs twice in the symmetric tensor, hence
        // the 2. With right angles the diagonal weights are 1/3 and the others 0, so U_eq is the
        // mean of the first three components.
        w[static_cast<std::size_t>(k - 1)] =
            (p.i == p.j ? 1.0 : 2.0) * rec * static_cast<double>(cell.GD(p.i, p.j)) / 3.0;
    }
    return w;
}

}  // namespace

float Calc_Ueq(const Cell_Type& cell, const Vec6& u) {
    float sigma = 0.0f;
    return Calc_Ueq(cell, u, Vec6{}, sigma);
}

float Calc_Ueq(const Cell_Type& cell, const Vec6& u, const Vec6& u_sigma, float& ueq_sigma) {
    const std::array<double, 6> w = Ueq_Weights(cell);
    double sum = 0.0, variance = 0.0;
    for (int k = 1; k <= 6; ++k) {
        const double wk = w[static_cast<std::size_t>(k - 1)];
        sum += wk * u(k);
        variance += wk * wk * static_cast<double>(u_sigma(k)) * u_sigma(k);
    }
    ueq_sigma = static_cast<float>(std::sqrt(variance));
    return static_cast<float>(sum);
}

bool Convert_Aniso(std::string_view from, std::string_view to, Vec6& values, Vec6& sigmas,
                   const Cell_Type& cell) {
    const auto kind = [](std::string_view t) {
        const std::string_view k = Trimmed(t);
        return k == "u_ij" ? 1 : k == "b_ij" ? 2 : k == "beta" ? 3 : 0;
    };
    const int a = kind(from), b = kind(to);
    if (a == 0 || b == 0) return false;
    if (a == b) return true;
    // Every factor is positive, so an uncertainty converts as its value does.
    const auto convert = [&](const Vec6& v) {
        // Two digits, source form then target form: 13 is U to Beta. Equal forms have returned
        // already, so the default is reached only by 32, Beta to B.
        switch (a * 10 + b) {
            case 12:
                return Convert_U_To_B(v);
            case 13:
                return Convert_U_To_Beta(v, cell);
            case 21:
                return Convert_B_To_U(v);
            case 23:
                return Convert_B_To_Beta(v, cell);
            case 31:
                return Convert_Beta_To_U(v, cell);
            default:
                return Convert_Beta_To_B(v, cell);
        }
    };
    values = convert(values);
    sigmas = convert(sigmas);
    return true;
}

Mat3 Calc_Axis_Rotation_Matrix(const Vec3& axis, float angle) {
    Vec3 n = axis;
    const float len = Norm(n);
    // A length below the smallest normal float cannot be divided by reliably, so the z axis stands
    // in.
    if (len < std::numeric_limits<float>::min())
        n = {{0.0f, 0.0f, 1.0f}};
    else
        for (float& x : n) x /= len;
    const float x = n(1), y = n(2), z = n(3);
    const float c = Cos_Deg(angle), s = Sin_Deg(angle), m = 1.0f - c;
    // The matrix acts on column vectors. About z by 90 degrees c = 0, s = 1 and m = 1, so the
    // first column is (0, 1, 0) and x turns into y.
    return Mat3::from_rows({{x * x * m + c, x * y * m - z * s, x * z * m + y * s},
                            {x * y * m + z * s, y * y * m + c, y * z * m - x * s},
                            {x * z * m - y * s, y * z * m + x * s, z * z * m + c}});
}

Mat3 Calc_Axis_Rotation_Matrix(const Vec3& axis, float angle, const Cell_Type& cell) {
    return Calc_Axis_Rotation_Matrix(Mat_Vec(cell.Cr_Orth_cel, axis), angle);
}

void Calc_Zone_Axis_Basis(float limit, const IVec3& zone_axis, const Cell_Type& cell,
                          Zone_Axis_Record& za, bool& found,
                          std::optional<std::string_view> direct_space) {
    // These starting vectors are placeholders. They remain in `za` after a refusal, and the second
    // may remain when only one direction is found, so callers must test `found` before using them.
    za.Leading = 0;
    za.Zone_Axis = zone_axis;
    za.First_Vector = {{71, 121, 113}};
    za.Second_Vector = {{117, 91, -111}};
    found = false;

    // The position of the largest component divides below; a zero axis has no zone.
    // In 64 bits: an index as large as an int holds has no negative of its own, and three times
    // it is no int.
    int p = 1;
    long long largest = 0;
    for (int i = 1; i <= 3; ++i) {
        const long long a = std::llabs(static_cast<long long>(zone_axis(i)));
        if (a > largest) {
            largest = a;
            p = i;
        }
    }
    // This bound on the largest component is also what makes the negation below fit in an int.
    if (largest == 0 || largest > std::numeric_limits<int>::max() || !(limit > 0.0f)) return;
    IVec3 zone = zone_axis;
    if (zone(p) < 0)
        for (int& x : zone) x = -x;
    const int q = p == 1 ? 2 : 1;
    const int r = p == 3 ? 2 : 3;

    const bool direct = direct_space.has_value();
    const Mat3& g = direct ? cell.GD : cell.GR;
    // Bounds are on squared lengths. In reciprocal space a limit of 2 allows lengths up to 0.5, so
    // the bound is 0.25.
    const float bound = direct ? limit * limit : 1.0f / (limit * limit);
    // Half the int range keeps the sum of two products below 2^62. As zone(p) is the largest
    // component, the quotient is at most lim_q + lim_r in size and fits in an int.
    const int cap = static_cast<int>(std::min<long long>(3 * largest, std::numeric_limits<int>::max() / 2));
    const float len_q = cell.Lengths(q), len_r = cell.Lengths(r);
    const int lim_q = Index_Limit(direct ? limit / len_q : len_q / limit, cap);
    const int lim_r = Index_Limit(direct ? limit / len_r : len_r / limit, cap);

    // Both hold squared lengths, like `m`.
    float first_len = 100000.0f, second_len = 100000.0f;
    int n_first = 0, n_second = 0;
    for (int iq = lim_q; iq >= -lim_q; --iq) {
        for (int ir = lim_r; ir >= -lim_r; --ir) {
            const long long num = -(static_cast<long long>(zone(q)) * iq +
                                    static_cast<long long>(zone(r)) * ir);
            // t(p) is solved from zone . t = 0, so only pairs that give a whole number are lattice
            // vectors of the plane.
            if (num % zone(p) != 0) continue;
            IVec3 t;
            t(p) = static_cast<int>(num / zone(p));
            t(q) = iq;
            t(r) = ir;
            const float m = Metric_Length_Squared(g, t);
            // The lower test drops the zero vector, which the loops pass through.
            if (m < 1.0e-20f || m > bound) continue;
            if (m < first_len) {
                // A new shortest vector pushes the old one into second place, unless both lie on
                // one line: after (2, 0, 0), taking (1, 0, 0) must not leave two parallel vectors.
                // The placeholder is displaced too, but `n_first` keeps it from counting as found.
                if (!Are_Collinear(t, za.First_Vector, 3)) {
                    za.Second_Vector = za.First_Vector;
                    second_len = first_len;
                    if (n_first > 0) ++n_second;
                }
                za.First_Vector = t;
                first_len = m;
                ++n_first;
            } else if (m < second_len && !Are_Collinear(t, za.First_Vector, 3)) {
                za.Second_Vector = t;
                second_len = m;
                ++n_second;
            }
        }
    }
    found = n_first > 0 && n_second > 0;
    Normalise_Sign(za.First_Vector);
    Normalise_Sign(za.Second_Vector);
}

}  // namespace quarnel
