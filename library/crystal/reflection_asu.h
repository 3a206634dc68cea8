// Reflections module: the asymmetric unit of reciprocal space of a space group's Laue class.
// For a reflection h it tells which of h and its Friedel mate -h lies in the unit, and finds the
// member of the unit that is equivalent to h.
//
// Indices are row vectors: an operator (R, t) maps h to h R. The regions, h, k, l not all zero
// (trigonal and hexagonal classes on hexagonal axes):
//   -1           l > 0; or l = 0 and h > 0; or h = l = 0 and k > 0
//   2/m (b)      l > 0 and k >= 0; or l = 0, k >= 0 and h >= 0
//   2/m (c)      l >= 0 and k > 0; or l >= 0, k = 0 and h >= 0
//   2/m (a)      l > 0 and h >= 0; or l = 0, h >= 0 and k >= 0
//   mmm          h >= 0, k >= 0, l >= 0
//   4/m, 6/m     l >= 0, and either h > 0 and k > 0, or h = 0 and k >= 0
//   4/mmm, 6/mmm h >= k >= 0, l >= 0
//   -3           l > 0, h >= 0 and h + k > 0; or h = k = 0 and l > 0; or l = 0, h > 0, k >= 0
//   -3m          l > 0, h >= 0 and k >= 0; or l = 0 and h >= k >= 0
//   -31m         h >= k > 0, any l; or k = 0, h >= 0 and l >= 0
//   m-3          l >= 0, and either h > l and k >= l, or h = k = l
//   m-3m         h >= k >= l >= 0
// A rhombohedral group given on rhombohedral axes (numbers 146, 148, 155, 160, 161, 166, 167
// with threefold axes along a body diagonal) takes the -3 or -3m unit of its obverse hexagonal
// cell: h lies in its unit when (h1 - h2, h2 - h3, h1 + h2 + h3) lies in the hexagonal one. The
// obverse cell maps the rhombohedral reflections one to one onto its own with -H + K + L = 3n,
// and its Laue group keeps that set, so the unit again holds one reflection of each set of
// equivalents.
#pragma once

#include <optional>
#include <string_view>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// h when h lies in the unit of the group's Laue class, -h when -h does, (0, 0, 0) when neither
// does or when no unit applies. Groups numbered 1 to 230 choose the unit by number (monoclinic
// groups by the unique axis of their setting note); any other number by the Laue-class text
// ("-1", "2/m" with unique axis b, "mmm", "4/m", "4/mmm", "-3", "-3m", "-31m", "6/m", "6/mmm",
// "m-3", "m-3m", compared exactly).
IVec3 Get_Asu_Member(const IVec3& h, const SpaceGroup_Record& Spg);

// The member of the unit reached first by the images h R of the reduced operators, in list
// order; the image under the last reduced operator when none reaches the unit (h itself for a
// group without operators). The result is equivalent to h under the Laue group.
IVec3 Find_Asu_Equivalent(const IVec3& h, const SpaceGroup_Record& Spg);

// The tests of one crystal family, by the same rule as Get_Asu_Member. A class text is taken
// without its leading blanks and in lower case; a text the family does not know gives
// (0, 0, 0) for every reflection. The monoclinic axis text chooses the unique axis by its first
// non-blank character, b, c or a in either case (b when absent or blank).
IVec3 Get_Asu_Member_Triclinic(const IVec3& h);
IVec3 Get_Asu_Member_Monoclinic(const IVec3& h,
                                std::optional<std::string_view> Axis = std::nullopt);
IVec3 Get_Asu_Member_Orthorhombic(const IVec3& h);
IVec3 Get_Asu_Member_Tetragonal(const IVec3& h, std::string_view Laue);  // "4/m", "4/mmm"
IVec3 Get_Asu_Member_Trigonal(const IVec3& h, std::string_view Laue);    // "-3", "-3m", "-31m"
IVec3 Get_Asu_Member_Hexagonal(const IVec3& h, std::string_view Laue);   // "6/m", "6/mmm"
IVec3 Get_Asu_Member_Cubic(const IVec3& h, std::string_view Laue);       // "m-3", "m-3m"

namespace detail {

// The unit that a group uses, decided once so that loops over many reflections test only the
// inequalities.
enum class Asu_Region {
    None,
    Triclinic,
    Monoclinic_B,
    Monoclinic_C,
    Monoclinic_A,
    Orthorhombic,
    Tetragonal_4m,
    Tetragonal_4mmm,
    Trigonal_3,
    Trigonal_3m,
    Trigonal_31m,
    Rhombohedral_3,
    Rhombohedral_3m,
    Hexagonal_6m,
    Hexagonal_6mmm,
    Cubic_m3,
    Cubic_m3m
};

// The unique-axis letter of a monoclinic group: the first of the first two characters of the
// setting note after leading blanks, the second when the first is "-"; 'b', 'c' or 'a', any
// other character counting as 'b'.
char Monoclinic_Unique_Axis(const SpaceGroup_Record& Spg);

// Whether a group of a rhombohedral number is given on rhombohedral axes: one of its reduced
// rotations is a threefold that permutes the axes (on hexagonal axes none is). Records without
// operators count as hexagonal.
bool On_Rhombohedral_Axes(const SpaceGroup_Record& Spg);

// Whether a group number is one of the standard 230.
inline bool Is_Standard_Group_Number(int Number) {
    return Number >= 1 && Number <= 230;
}

Asu_Region Asu_Region_Of(const SpaceGroup_Record& Spg);

bool In_Asu_Region(const IVec3& h, Asu_Region Region);

// h, -h or (0, 0, 0) by the region's inequalities.
inline IVec3 Asu_Member_In_Region(const IVec3& h, Asu_Region Region) {
    if (In_Asu_Region(h, Region)) return h;
    const IVec3 minus{{-h(1), -h(2), -h(3)}};
    if (In_Asu_Region(minus, Region)) return minus;
    return IVec3{};
}

}  // namespace detail

}  // namespace quarnel
