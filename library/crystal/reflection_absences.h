// Reflections module: the systematic-absence test of integer indices and the analysis that
// derives from it the reflection conditions of a space group. Fixed sets of reflections with
// indices from -6 to 6 are tested against the group's operators, and each of 58 tabulated
// conditions (integral ones of centred lattices, zonal ones of glide planes, serial ones of
// screw axes) holds when every reflection that it forbids is absent.
//
// The report is written to a numbered unit, or returned as text lines passed through a scratch
// file of its own, which exists only during that call. The condition table is module state for
// a single thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

constexpr int Num_Extinction_Conditions = 58;
constexpr std::size_t Extinction_Text_Length = 80;

// Condition texts, indexed by the number printed in front of each condition: 1-6 integral,
// 7-39 zonal, 40-58 serial. Filled once by Set_Extinction_Condition_Texts.
inline Vec<std::string, Num_Extinction_Conditions> Extinction_Condition_Texts;
inline bool Condition_Texts_Set = false;

// True when an operator of the whole list (centring copies and inversion images included) keeps
// h, h R = h, with a phase h.t that is not an integer within 0.0002 (single precision). Never
// true for (0, 0, 0) nor for a group without operators.
bool Is_Reflection_Absent(const IVec3& h, const SpaceGroup_Record& Spg);

namespace detail {

// Whether h R = h, in integers (64 bits wide, so that indices anywhere in an int's range
// cannot overflow).
inline bool Rotation_Keeps(const IVec3& h, const IMat3& r) {
    for (int j = 1; j <= 3; ++j) {
        const long long k = static_cast<long long>(h(1)) * r(1, j) +
                            static_cast<long long>(h(2)) * r(2, j) +
                            static_cast<long long>(h(3)) * r(3, j);
        if (k != h(j)) return false;
    }
    return true;
}

// Whether the phase h.t, in single precision, is farther than 0.0002 from an integer.
inline bool Phase_Forbids(const IVec3& h, const Vec3& t) {
    const float p = (static_cast<float>(h(1)) * t(1) + static_cast<float>(h(2)) * t(2)) +
                    static_cast<float>(h(3)) * t(3);
    return std::abs(p - std::round(p)) > 0.0002f;
}

}  // namespace detail

void Set_Extinction_Condition_Texts();

// Fills the condition table when needed, then writes the integral, zonal and serial sections.
void Write_Extinction_Conditions(const SpaceGroup_Record& Spg,
                                 std::optional<int> Unit = std::nullopt);

// One section each: a header, then the conditions that hold or the section's line for none.
// The tests run also without a unit; nothing is written then. They read the condition table,
// which the drivers fill.
void Write_Integral_Conditions(const SpaceGroup_Record& Spg,
                               std::optional<int> Unit = std::nullopt);
void Write_Zonal_Conditions(const SpaceGroup_Record& Spg, std::optional<int> Unit = std::nullopt);
void Write_Serial_Conditions(const SpaceGroup_Record& Spg, std::optional<int> Unit = std::nullopt);

// The whole report, one line per element without trailing blanks, in Texts(1..N); every other
// element is cleared, and an array with fewer elements than the report has lines is enlarged
// to hold them all. When the scratch file cannot be used, N is 0 and the reflections module's
// error state says why.
void List_Extinction_Conditions(const SpaceGroup_Record& Spg, int& N, Array<std::string, 1>& Texts);

}  // namespace quarnel
