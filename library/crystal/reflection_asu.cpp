/*
 * Turns a space group or a class text into one region of reciprocal space, then tests a reflection
 * and its negative against that region's inequalities. A group of standard number is placed by
 * that number, helped by its setting note or operators, and other groups by their Laue text; the
 * family functions use their own argument instead. Both ways meet in Member_Or_Zero, where a
 * failed choice gives the zero vector. The search over operators chooses the region once and takes
 * a zero result as the sign to try the next image.
 */
#include "crystal/reflection_asu.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

using detail::Asu_Region;

// The class text as the family tests compare it: no leading blanks, lower case.
std::string Class_Key(std::string_view text) {
    return Lower_Case(Trimmed_Both(text));
}

IVec3 Member_Or_Zero(const IVec3& h, Asu_Region region) {
    return region == Asu_Region::None ? IVec3{} : detail::Asu_Member_In_Region(h, region);
}

// Region by the number of a standard group; trigonal groups split by the setting of their
// two-fold axes and mirrors.
Asu_Region Region_By_Number(const SpaceGroup_Record& spg) {
    // The bounds are tested in ascending order, and each range relies on the earlier returns for
    // its lower end. The caller has already limited n to 1 to 230; without that, 0 would count as
    // triclinic and 231 as cubic.
    const int n = spg.Number;
    if (n <= 2) return Asu_Region::Triclinic;
    if (n <= 15) {
        switch (detail::Monoclinic_Unique_Axis(spg)) {
            case 'c':
                return Asu_Region::Monoclinic_C;
            case 'a':
                return Asu_Region::Monoclinic_A;
            default:
                return Asu_Region::Monoclinic_B;
        }
    }
    if (n <= 74) return Asu_Region::Orthorhombic;
    if (n <= 88) return Asu_Region::Tetragonal_4m;
    if (n <= 142) return Asu_Region::Tetragonal_4mmm;
    if (n <= 148)
        return detail::On_Rhombohedral_Axes(spg) ? Asu_Region::Rhombohedral_3
                                                 : Asu_Region::Trigonal_3;
    if (n <= 167) {
        // This has to come before the split below, which would otherwise send a group such as 155
        // on rhombohedral axes to Trigonal_3m and test its indices untransformed.
        if (detail::On_Rhombohedral_Axes(spg)) return Asu_Region::Rhombohedral_3m;
        constexpr int axial_31m[] = {149, 151, 153, 157, 159, 162, 163};
        return std::find(std::begin(axial_31m), std::end(axial_31m), n) != std::end(axial_31m)
                   ? Asu_Region::Trigonal_31m
                   : Asu_Region::Trigonal_3m;
    }
    if (n <= 176) return Asu_Region::Hexagonal_6m;
    if (n <= 194) return Asu_Region::Hexagonal_6mmm;
    if (n <= 206) return Asu_Region::Cubic_m3;
    return Asu_Region::Cubic_m3m;
}

// Region by the Laue-class text as stored, compared exactly.
Asu_Region Region_By_Laue_Text(std::string_view laue) {
    struct Entry {
        std::string_view text;
        Asu_Region region;
    };
    // "2/m" carries no axis, so it stands for unique axis b here. The setting note is read only
    // for groups of standard number.
    static constexpr Entry table[] = {
        {"-1", Asu_Region::Triclinic},          {"2/m", Asu_Region::Monoclinic_B},
        {"mmm", Asu_Region::Orthorhombic},      {"4/m", Asu_Region::Tetragonal_4m},
        {"4/mmm", Asu_Region::Tetragonal_4mmm}, {"-3", Asu_Region::Trigonal_3},
        {"-3m", Asu_Region::Trigonal_3m},       {"-31m", Asu_Region::Trigonal_31m},
        {"6/m", Asu_Region::Hexagonal_6m},      {"6/mmm", Asu_Region::Hexagonal_6mmm},
        {"m-3", Asu_Region::Cubic_m3},          {"m-3m", Asu_Region::Cubic_m3m},
    };
    for (const Entry& e : table)
        if (Same_Text(laue, e.text)) return e.region;
    return Asu_Region::None;
}

// Region of a family test from its class text; None for a text the family does not know.
Asu_Region Region_Of_Class(std::string_view text,
                           std::initializer_list<std::pair<std::string_view, Asu_Region>> known) {
    // Only the incoming text is lowered, so the names in the list must be lower case to match.
    const std::string key = Class_Key(text);
    for (const auto& [name, region] : known)
        if (key == name) return region;
    return Asu_Region::None;
}

}  // namespace

namespace detail {

char Monoclinic_Unique_Axis(const SpaceGroup_Record& Spg) {
    std::string_view note = Trimmed_Left(Spg.Setting_Choice);
    note = note.substr(0, 2);
    // "-c1" gives 'c' and "b2" gives 'b'; an empty note or a lone "-" leaves a blank, which ends
    // as 'b'. Case is not folded, so "C" also ends as 'b'.
    char letter = note.empty() ? ' ' : note[0];
    if (letter == '-') letter = note.size() > 1 ? note[1] : ' ';
    return letter == 'c' || letter == 'a' ? letter : 'b';
}

bool On_Rhombohedral_Axes(const SpaceGroup_Record& Spg) {
    constexpr int numbers[] = {146, 148, 155, 160, 161, 166, 167};
    if (std::find(std::begin(numbers), std::end(numbers), Spg.Number) == std::end(numbers))
        return false;
    // The smaller of the two counts keeps the loop inside the operator list if the record's count
    // exceeds it.
    const int n = std::min(Spg.Num_Reduced_Ops, Spg.Operators.size());
    for (int i = 1; i <= n; ++i) {
        const IMat3& r = Spg.Operators(i).Rotation;
        // The trace alone cannot decide: a threefold on hexagonal axes also has trace 0, but four
        // non-zero entries. The count alone cannot either, as the identity has three entries and
        // trace 3.
        int entries = 0;
        for (int x : r.m) entries += x != 0;
        const int trace = r(1, 1) + r(2, 2) + r(3, 3);
        // A signed permutation with trace 0 and three entries is a threefold along a diagonal.
        if (entries == 3 && trace == 0) return true;
    }
    return false;
}

Asu_Region Asu_Region_Of(const SpaceGroup_Record& Spg) {
    return Is_Standard_Group_Number(Spg.Number) ? Region_By_Number(Spg)
                                                : Region_By_Laue_Text(Spg.Laue_Class);
}

// Some regions accept (0, 0, 0) and others reject it; callers see no difference, because the
// member returned is zero either way.
bool In_Asu_Region(const IVec3& hkl, Asu_Region Region) {
    const int h = hkl(1), k = hkl(2), l = hkl(3);
    switch (Region) {
        case Asu_Region::None:
            return false;
        case Asu_Region::Triclinic:
            return l > 0 || (l == 0 && h > 0) || (h == 0 && l == 0 && k > 0);
        case Asu_Region::Monoclinic_B:
            return k >= 0 && (l > 0 || (l == 0 && h >= 0));
        case Asu_Region::Monoclinic_C:
            return l >= 0 && (k > 0 || (k == 0 && h >= 0));
        case Asu_Region::Monoclinic_A:
            return h >= 0 && (l > 0 || (l == 0 && k >= 0));
        case Asu_Region::Orthorhombic:
            return h >= 0 && k >= 0 && l >= 0;
        case Asu_Region::Tetragonal_4m:
        case Asu_Region::Hexagonal_6m:
            // k = 0 with h > 0 is left out because the axis turns (2, 0, 1) into (0, 2, 1), which
            // is the one kept.
            return l >= 0 && ((h > 0 && k > 0) || (h == 0 && k >= 0));
        case Asu_Region::Tetragonal_4mmm:
        case Asu_Region::Hexagonal_6mmm:
            return h >= k && k >= 0 && l >= 0;
        case Asu_Region::Trigonal_3:
            // k may be negative while h + k stays positive: (3, -2, 1) passes. On the edge h + k =
            // 0, (2, -2, 1) fails and its equivalent (0, 2, 1) stands for it.
            return (l > 0 && h >= 0 && h + k > 0) || (h == 0 && k == 0 && l > 0) ||
                   (l == 0 && h > 0 && k >= 0);
        case Asu_Region::Trigonal_3m:
            // At l = 0 the class also makes (h, k, 0) and (k, h, 0) equivalent, hence the extra h
            // >= k: (2, 1, 0) passes, (1, 2, 0) does not.
            return (l > 0 && h >= 0 && k >= 0) || (l == 0 && h >= k && k >= 0);
        case Asu_Region::Trigonal_31m:
            return (h >= k && k > 0) || (k == 0 && h >= 0 && l >= 0);
        case Asu_Region::Rhombohedral_3:
        case Asu_Region::Rhombohedral_3m: {
            // (2, 1, 0) becomes (1, 1, 3), which passes. The transformed indices serve the test
            // only, so callers get rhombohedral indices back, and the call recurses once at most.
            const IVec3 hexagonal{{h - k, k - l, h + k + l}};
            return In_Asu_Region(hexagonal, Region == Asu_Region::Rhombohedral_3
                                                ? Asu_Region::Trigonal_3
                                                : Asu_Region::Trigonal_3m);
        }
        case Asu_Region::Cubic_m3:
            // The strict h > l picks one of three cyclic permutations: of (2, 1, 1), (1, 2, 1) and
            // (1, 1, 2) only the first passes. Equal indices need the second clause.
            return l >= 0 && ((h > l && k >= l) || (h == k && k == l));
        case Asu_Region::Cubic_m3m:
            return h >= k && k >= l && l >= 0;
    }
    return false;
}

}  // namespace detail

// Only h and -h are tried, so zero does not mean that no equivalent lies in the unit: for mmm, (1,
// -1, 1) gives zero. Find_Asu_Equivalent searches further.
IVec3 Get_Asu_Member(const IVec3& h, const SpaceGroup_Record& Spg) {
    return Member_Or_Zero(h, detail::Asu_Region_Of(Spg));
}

IVec3 Find_Asu_Equivalent(const IVec3& h, const SpaceGroup_Record& Spg) {
    const Asu_Region region = detail::Asu_Region_Of(Spg);
    const int n = std::min(Spg.Num_Reduced_Ops, Spg.Operators.size());
    IVec3 image = h;
    for (int i = 1; i <= n; ++i) {
        const IMat3& r = Spg.Operators(i).Rotation;
        // Each image is formed from the original h, not from the previous image, and sums down the
        // columns of r because h is a row vector.
        for (int j = 1; j <= 3; ++j) image(j) = h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j);
        const IVec3 m = Member_Or_Zero(image, region);
        // The result can be the negative of the image, as the test covers both. For h = (0, 0, 0)
        // it is always zero, so the loop runs to its end.
        if (m != IVec3{}) return m;
    }
    // A group without a region also ends here, with its last image rather than zero.
    return image;
}

IVec3 Get_Asu_Member_Triclinic(const IVec3& h) {
    return Member_Or_Zero(h, Asu_Region::Triclinic);
}

IVec3 Get_Asu_Member_Monoclinic(const IVec3& h, std::optional<std::string_view> Axis) {
    const std::string key = Class_Key(Axis.value_or(""));
    // Unlike the setting note, a leading "-" is not skipped here, and an unknown letter selects no
    // region instead of falling back to b.
    const char letter = key.empty() ? 'b' : key[0];
    const Asu_Region region = letter == 'b'   ? Asu_Region::Monoclinic_B
                              : letter == 'c' ? Asu_Region::Monoclinic_C
                              : letter == 'a' ? Asu_Region::Monoclinic_A
                                              : Asu_Region::None;
    return Member_Or_Zero(h, region);
}

IVec3 Get_Asu_Member_Orthorhombic(const IVec3& h) {
    return Member_Or_Zero(h, Asu_Region::Orthorhombic);
}

// The class matters for the same reflection: (1, 2, 0) is returned for "4/m" but gives zero for
// "4/mmm", which needs h >= k.
IVec3 Get_Asu_Member_Tetragonal(const IVec3& h, std::string_view Laue) {
    return Member_Or_Zero(h, Region_Of_Class(Laue, {{"4/m", Asu_Region::Tetragonal_4m},
                                                    {"4/mmm", Asu_Region::Tetragonal_4mmm}}));
}

// Indices must be on hexagonal axes; no text leads to the rhombohedral regions, which are chosen
// from a group's operators.
IVec3 Get_Asu_Member_Trigonal(const IVec3& h, std::string_view Laue) {
    return Member_Or_Zero(h, Region_Of_Class(Laue, {{"-3", Asu_Region::Trigonal_3},
                                                    {"-3m", Asu_Region::Trigonal_3m},
                                                    {"-31m", Asu_Region::Trigonal_31m}}));
}

IVec3 Get_Asu_Member_Hexagonal(const IVec3& h, std::string_view Laue) {
    return Member_Or_Zero(h, Region_Of_Class(Laue, {{"6/m", Asu_Region::Hexagonal_6m},
                                                    {"6/mmm", Asu_Region::Hexagonal_6mmm}}));
}

IVec3 Get_Asu_Member_Cubic(const IVec3& h, std::string_view Laue) {
    return Member_Or_Zero(
        h, Region_Of_Class(Laue, {{"m-3", Asu_Region::Cubic_m3}, {"m-3m", Asu_Region::Cubic_m3m}}));
}

}  // namespace quarnel
