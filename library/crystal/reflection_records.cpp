/*
 * Implements the arithmetic on index triplets that the reflections module shares, together with
 * its error state and list allocation. The integer and real forms of s and of the scattering
 * vector go through common helpers working in single precision, so both give the same result for
 * the same indices. The cell's metric and orthogonalisation matrices must be filled in beforehand.
 */
#include "crystal/reflection_records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numerics/fixed_text.h"

namespace quarnel {

namespace {

float sinthl_of(float h, float k, float l, const Mat3& g) {
    return 0.5f * std::sqrt(h * h * g(1, 1) + k * k * g(2, 2) + l * l * g(3, 3) +
                            2.0f * (h * k * g(1, 2) + h * l * g(1, 3) + k * l * g(2, 3)));
}

// The reciprocal metric turns the indices into components along the direct axes, which the second
// matrix takes to the Cartesian frame.
Vec3 unit_scattering_vector(const Vec3& h, const Cell_Type& cell) {
    Vec3 v{}, x{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) v(i) += cell.GR(i, j) * h(j);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) x(i) += cell.Cr_Orth_cel(i, j) * v(j);
    float length = std::sqrt(x(1) * x(1) + x(2) * x(2) + x(3) * x(3));
    // Without this test the origin would be divided by zero and give NaN components.
    if (length > 0.0f)
        for (float& c : x) c /= length;
    return x;
}

Vec3 to_real(const IVec3& h) {
    return Vec3{{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))}};
}

int clamp_to_int(double x) {
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // NaN must go first: clamp would pass it through, and converting it to int is undefined.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::clamp(x, lo, hi));
}

}  // namespace

void Clear_Reflections_Error() {
    Reflections_Error_State.Clear();
}

void Set_Reflections_Error(std::string_view message) {
    Reflections_Error_State.Set(message);
}

void Allocate_Reflection_List(Reflection_List_Record& list, std::optional<int> n) {
    list.Reflections.release();
    list.Count = 0;
    if (!n) return;
    // Count takes n even when it is zero or negative, whereas records are made for a positive n.
    list.Count = *n;
    if (*n <= 0) return;
    list.Reflections.resize(*n);
}

float Calc_Sinthl(const IVec3& hkl, const Cell_Type& cell) {
    return sinthl_of(static_cast<float>(hkl(1)), static_cast<float>(hkl(2)),
                     static_cast<float>(hkl(3)), cell.GR);
}

float Calc_Sinthl_Real(const Vec3& hkl, const Cell_Type& cell) {
    return sinthl_of(hkl(1), hkl(2), hkl(3), cell.GR);
}

Vec3 Calc_Unit_Scattering_Vector_Int(const IVec3& hkl, const Cell_Type& cell) {
    return unit_scattering_vector(to_real(hkl), cell);
}

Vec3 Calc_Unit_Scattering_Vector(const Vec3& hkl, const Cell_Type& cell) {
    return unit_scattering_vector(hkl, cell);
}

bool Is_Same_Reflection(const IVec3& a, const IVec3& b) {
    return a == b;
}

bool Is_Same_Reflection_Real(const Vec3& a, const Vec3& b) {
    for (int i = 1; i <= 3; ++i)
        if (std::fabs(a(i) - b(i)) > 0.0002f) return false;
    return true;
}

// Summed in 64 bits: indices read from a file may lie anywhere in an int's range, and the image
// of -2^31 (or a sum of three large products) has no int. Such an image ends at the int's limits,
// as the equivalence tests' images do.
IVec3 Rotate_Reflection(const IVec3& hkl, const IMat3& rotation) {
    IVec3 out{};
    for (int j = 1; j <= 3; ++j) {
        const long long k = static_cast<long long>(hkl(1)) * rotation(1, j) +
                            static_cast<long long>(hkl(2)) * rotation(2, j) +
                            static_cast<long long>(hkl(3)) * rotation(3, j);
        out(j) = static_cast<int>(std::clamp<long long>(k, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
    }
    return out;
}

Vec3 Rotate_Reflection_Real(const Vec3& hkl, const IMat3& rotation) {
    Vec3 out{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) out(j) += hkl(i) * static_cast<float>(rotation(i, j));
    return out;
}

int Estimate_Reflection_Count(float smax, float volume, std::optional<float> smin,
                              std::optional<int> multiplicity) {
    // The sphere's radius in reciprocal space is 2 s, hence 8 s^3. For smax 0.5 and volume 1000, x
    // is 1.05 and n is 4398; a multiplicity of 8 then gives 8796 / 8 = 1099.
    float x = 8.0f * smax * smax * smax * 1.05f;
    if (smin) x -= 8.0f * *smin * *smin * *smin;
    constexpr double four_pi = 4.0 * 3.141592653589793;
    std::int64_t n = clamp_to_int(std::trunc(double(x) * four_pi * double(volume) / 3.0));
    // Doubling n can pass int's range, so it is done in 64 bits and clamped again on return.
    if (multiplicity) n = (2 * n) / std::max(*multiplicity, 1);
    return clamp_to_int(static_cast<double>(n));
}

}  // namespace quarnel
