/*
 * Finds which reflection conditions a space group obeys by trying them on small indices instead of
 * reading them from its symbol. Each condition names a set of test reflections and the ones it
 * forbids, and it holds when Is_Reflection_Absent finds all the forbidden ones extinct. Three
 * writers cover centring, glide planes and screw axes and print the numbered texts of the
 * conditions that hold. The texts sit in a shared table that must be filled before a writer
 * prints; Write_Extinction_Conditions and List_Extinction_Conditions see to that. The latter
 * collects the printed lines through a scratch file.
 */
#include "crystal/reflection_absences.h"

#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "crystal/reflection_records.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

// The position of a text is its condition number, counted from 1: 1 to 6 are integral, 7 to 39
// zonal and 40 to 58 serial. The numbers in the tables of the three writers point here, so a text
// inserted in the middle would shift all later ones against them.
constexpr std::string_view Condition_Texts[Num_Extinction_Conditions] = {
    "(h k l)    h+k=2n : xy0 centred face (C)",
    "(h k l)    k+l=2n : 0yz centred face (A)",
    "(h k l)    h+l=2n : x0z centred face (B)",
    "(h k l)  h+k+l=2n : body centred (I)",
    "(h k l)  h,k,l same parity: all-face centred (F)",
    "(h k l) -h+k+l=3n : rhombohedrally centred (R)",
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)",
};

// This gives 13 values per free index, hence 2197 reflections for the box, 169 for a zone and 13
// for a row. The range must reach past the largest divisor tested, 6, far enough to meet every
// nonzero remainder, which 1 to 5 already do.
constexpr int Index_Range = 6;  // test reflections have indices from -6 to 6

// Which groups a condition is tested for.
enum class Gate {
    // The gate decides which wording fits the group; the extinction test itself would run for any
    // system.
    Every_Group,
    Monoclinic_To_Cubic,  // monoclinic, orthorhombic, tetragonal, cubic
    Orthorhombic_Cubic,
    Monoclinic_Orthorhombic_Cubic,
    Tetragonal_Cubic,
    Cubic,
    Hexagonal_Family,
    Hexagonal_Family_6m  // the hexagonal family with a Laue class beginning "6/m"
};

bool Is_System(const SpaceGroup_Record& spg, std::string_view name) {
    // A prefix is compared, so blanks after the name do no harm. A shorter or empty system name
    // simply fails to match.
    return std::string_view(spg.Crystal_System).substr(0, name.size()) == name;
}

bool Is_Hexagonal_Family(const SpaceGroup_Record& spg) {
    // The first letter covers symbols such as hP and hR, so trigonal lattices belong to the family
    // too.
    return !spg.Lattice_Symbol.empty() && spg.Lattice_Symbol[0] == 'h';
}

bool Has_Six_Fold_Laue(const SpaceGroup_Record& spg) {
    // The prefix accepts both 6/m and 6/mmm.
    return std::string_view(spg.Laue_Class).substr(0, 3) == "6/m";
}

bool Is_Tested(const SpaceGroup_Record& spg, Gate gate) {
    const auto any_of = [&spg](std::initializer_list<std::string_view> names) {
        for (std::string_view name : names)
            if (Is_System(spg, name)) return true;
        return false;
    };
    switch (gate) {
        case Gate::Every_Group:
            return true;
        case Gate::Monoclinic_To_Cubic:
            return any_of({"Monoclinic", "Orthorhombic", "Tetragonal", "Cubic"});
        case Gate::Orthorhombic_Cubic:
            return any_of({"Orthorhombic", "Cubic"});
        case Gate::Monoclinic_Orthorhombic_Cubic:
            return any_of({"Monoclinic", "Orthorhombic", "Cubic"});
        case Gate::Tetragonal_Cubic:
            return any_of({"Tetragonal", "Cubic"});
        case Gate::Cubic:
            return any_of({"Cubic"});
        case Gate::Hexagonal_Family:
            return Is_Hexagonal_Family(spg);
        case Gate::Hexagonal_Family_6m:
            return Is_Hexagonal_Family(spg) && Has_Six_Fold_Laue(spg);
    }
    return false;
}

bool Odd(int n) {
    // The remainder of a negative odd number is -1 in C++, so the test is against 0 and not for 1.
    return n % 2 != 0;
}
bool Not_Multiple(int n, int m) {
    return n % m != 0;
}

// The test reflections of a condition: the box of all indices, a zone of two free indices or
// an axial row of one, each free index from -6 to 6 (u, v, w in the order they are free).
using Zone = IVec3 (*)(int u, int v, int w);
using Forbids = bool (*)(const IVec3& h);

// Zone and Forbids are plain function pointers, so a lambda placed in a table must not capture
// anything.
struct Condition {
    int index;
    Gate gate;
    int free_indices;  // 3 for the box, 2 for a zone, 1 for a row
    Zone zone;
    Forbids forbids;  // whether the condition forbids a test reflection
};

IVec3 Box(int u, int v, int w) {
    return IVec3{{u, v, w}};
}
// The zone functions spread the free indices over (h k l) in order, so u is k and v is l here; the
// unnamed argument stays 0.
IVec3 Zone_0kl(int u, int v, int) {
    return IVec3{{0, u, v}};
}
IVec3 Zone_h0l(int u, int v, int) {
    return IVec3{{u, 0, v}};
}
IVec3 Zone_hk0(int u, int v, int) {
    return IVec3{{u, v, 0}};
}
// Hexagonal reflections are tested with three indices, the third of the four being -(h + k): (h -h
// 0 l) becomes (u, -u, v).
IVec3 Zone_h_mh_l(int u, int v, int) {
    return IVec3{{u, -u, v}};
}
IVec3 Zone_hhl(int u, int v, int) {
    return IVec3{{u, u, v}};
}
// The doubled index runs from -12 to 12, beyond the range of the free ones. The four-index form is
// (-2h h h l).
IVec3 Zone_m2h_h_l(int u, int v, int) {
    return IVec3{{-2 * u, u, v}};
}
IVec3 Zone_h_m2h_l(int u, int v, int) {
    return IVec3{{u, -2 * u, v}};
}
IVec3 Zone_hkk(int u, int v, int) {
    return IVec3{{u, v, v}};
}
IVec3 Zone_hkh(int u, int v, int) {
    return IVec3{{u, v, u}};
}
IVec3 Zone_hk_mk(int u, int v, int) {
    return IVec3{{u, v, -v}};
}
// The h of the printed text is u, which stands in the third place; the first holds its negative.
IVec3 Zone_mh_k_h(int u, int v, int) {
    return IVec3{{-u, v, u}};
}
IVec3 Row_h00(int u, int, int) {
    return IVec3{{u, 0, 0}};
}
IVec3 Row_0k0(int u, int, int) {
    return IVec3{{0, u, 0}};
}
IVec3 Row_00l(int u, int, int) {
    return IVec3{{0, 0, u}};
}

// Whether every test reflection that the condition forbids is absent.
bool Holds(const SpaceGroup_Record& spg, const Condition& c) {
    // An index that is not free gets the range 0, so its loop runs once with the value 0.
    const int v_range = c.free_indices >= 2 ? Index_Range : 0;
    const int w_range = c.free_indices >= 3 ? Index_Range : 0;
    for (int u = -Index_Range; u <= Index_Range; ++u)
        for (int v = -v_range; v <= v_range; ++v)
            for (int w = -w_range; w <= w_range; ++w) {
                const IVec3 h = c.zone(u, v, w);
                if (c.forbids(h) && !Is_Reflection_Absent(h, spg)) return false;
            }
    return true;
}

// The free-format record of a text: one blank before it.
std::string Free_Record(std::string_view text) {
    return " " + std::string(text);
}

// Two digits are enough for the number, as the last condition is 58. The text comes from the
// shared table, which has to be filled by then.
std::string Condition_Line(int index) {
    return runtime::Format_Text("(5x,a,i2,a,a)", "#", index, ": ",
                                Padded(Extinction_Condition_Texts(index), Extinction_Text_Length));
}

// Writes a section when a unit is given: the header, then the lines of the conditions that
// hold, or the closing line when none does.
void Write_Section(std::optional<int> unit, std::string_view title, int rule_length,
                   const std::vector<int>& held, std::string_view none_text) {
    // Without a unit nothing is written; the conditions have been tested by this point and the
    // result is dropped.
    if (!unit) return;
    const int lun = *unit;
    runtime::Write_Line(lun, Free_Record(" "));
    runtime::Write_Line(lun, Free_Record(title));
    runtime::Write_Line(lun, Free_Record(std::string(rule_length, '-')));
    runtime::Write_Line(lun, Free_Record(" "));
    for (int index : held) runtime::Write_Line(lun, Condition_Line(index));
    // Every section thus has four heading lines and at least one more.
    if (held.empty()) runtime::Write_Line(lun, Free_Record(none_text));
}

std::vector<int> Held_Conditions(const SpaceGroup_Record& spg,
                                 std::initializer_list<Condition> conditions) {
    // The order of the table is kept, so the numbers are reported in ascending order.
    std::vector<int> held;
    // The gate is checked before the search over indices, which is the costly part.
    for (const Condition& c : conditions)
        if (Is_Tested(spg, c.gate) && Holds(spg, c)) held.push_back(c.index);
    return held;
}

void Fill_Condition_Texts_Once() {
    // The flag is set here and not in Set_Extinction_Condition_Texts. While it is false, the next
    // report writes all the standard texts over whatever the table holds; afterwards a changed
    // text is left alone.
    if (Condition_Texts_Set) return;
    Set_Extinction_Condition_Texts();
    Condition_Texts_Set = true;
}

}  // namespace

// An operator that maps h onto itself multiplies its structure factor by a phase of h·t turns, so
// the factor must vanish unless h·t is whole. For a 21 axis along c with t = (0, 0, 1/2), (0 0 3)
// gives 1.5 and is absent, while (0 0 4) gives 2 and is not.
bool Is_Reflection_Absent(const IVec3& h, const SpaceGroup_Record& Spg) {
    // The bound keeps the loop inside the stored list. Centring is seen through operators that
    // pair the identity rotation with a translation, so those have to be among the first n. With
    // no operators nothing is absent and no condition holds.
    const int n = std::min(Spg.Multiplicity, Spg.Operators.size());
    for (int i = 1; i <= n; ++i) {
        const Sym_Operator_Record& op = Spg.Operators(i);
        if (detail::Rotation_Keeps(h, op.Rotation) && detail::Phase_Forbids(h, op.Translation))
            return true;
    }
    return false;
}

void Set_Extinction_Condition_Texts() {
    // The shared table counts from 1, the constant one from 0.
    for (int i = 1; i <= Num_Extinction_Conditions; ++i)
        Extinction_Condition_Texts(i) = Condition_Texts[i - 1];
}

void Write_Extinction_Conditions(const SpaceGroup_Record& Spg, std::optional<int> Unit) {
    Fill_Condition_Texts_Once();
    Write_Integral_Conditions(Spg, Unit);
    Write_Zonal_Conditions(Spg, Unit);
    Write_Serial_Conditions(Spg, Unit);
}

void Write_Integral_Conditions(const SpaceGroup_Record& Spg, std::optional<int> Unit) {
    constexpr Gate all = Gate::Every_Group;
    // Several of these can hold at once. For an F lattice the result is 1, 2, 3 and 5, since an
    // odd sum of any two indices means mixed parity. Condition 4 fails there, because it would
    // also forbid (1 3 5), whose parities agree but whose sum is 9.
    const std::vector<int> held = Held_Conditions(
        Spg,
        {
            {1, all, 3, Box, [](const IVec3& h) { return Odd(h(1) + h(2)); }},
            {2, all, 3, Box, [](const IVec3& h) { return Odd(h(2) + h(3)); }},
            {3, all, 3, Box, [](const IVec3& h) { return Odd(h(1) + h(3)); }},
            {4, all, 3, Box, [](const IVec3& h) { return Odd(h(1) + h(2) + h(3)); }},
            {5, all, 3, Box,
             [](const IVec3& h) { return !(Odd(h(1)) == Odd(h(2)) && Odd(h(2)) == Odd(h(3))); }},
            {6, all, 3, Box, [](const IVec3& h) { return Not_Multiple(-h(1) + h(2) + h(3), 3); }},
        });
    Write_Section(Unit, " >>> Integral reflections conditions for centred lattices:", 58, held,
                  "     =====>>> no general reflection condition");
}

void Write_Zonal_Conditions(const SpaceGroup_Record& Spg, std::optional<int> Unit) {
    constexpr Gate mtc = Gate::Monoclinic_To_Cubic, oc = Gate::Orthorhombic_Cubic,
                   tc = Gate::Tetragonal_Cubic, c = Gate::Cubic, hex = Gate::Hexagonal_Family,
                   all = Gate::Every_Group;
    // These three look at one place of the full (h k l), whatever the zone. In a zone with tied
    // indices, such as (h k k), h_odd therefore tests the independent one.
    const auto h_odd = [](const IVec3& h) { return Odd(h(1)); };
    const auto k_odd = [](const IVec3& h) { return Odd(h(2)); };
    const auto l_odd = [](const IVec3& h) { return Odd(h(3)); };
    // The d glides ask for multiples of 4: in (h h l), 2h+l=4n allows (1 1 2) with 4 and forbids
    // (1 1 4) with 6. Where 10 holds, 9 holds as well. Conditions 25 and 28 make the same test
    // under different gates, so a tetragonal or cubic group that passes gets both lines. Condition
    // 39 takes its h from the third index; the negative one in first place would give the same
    // answer, as the two doubled values differ by 4h.
    const std::vector<int> held = Held_Conditions(
        Spg,
        {
            {7, mtc, 2, Zone_0kl, k_odd},
            {8, mtc, 2, Zone_0kl, l_odd},
            {9, mtc, 2, Zone_0kl, [](const IVec3& h) { return Odd(h(2) + h(3)); }},
            {10, oc, 2, Zone_0kl, [](const IVec3& h) { return Not_Multiple(h(2) + h(3), 4); }},
            {11, mtc, 2, Zone_h0l, h_odd},
            {12, mtc, 2, Zone_h0l, l_odd},
            {13, mtc, 2, Zone_h0l, [](const IVec3& h) { return Odd(h(1) + h(3)); }},
            {14, oc, 2, Zone_h0l, [](const IVec3& h) { return Not_Multiple(h(1) + h(3), 4); }},
            {15, mtc, 2, Zone_hk0, h_odd},
            {16, mtc, 2, Zone_hk0, k_odd},
            {17, mtc, 2, Zone_hk0, [](const IVec3& h) { return Odd(h(1) + h(2)); }},
            {18, oc, 2, Zone_hk0, [](const IVec3& h) { return Not_Multiple(h(1) + h(2), 4); }},
            {19, hex, 2, Zone_h_mh_l, l_odd},
            {20, hex, 2, Zone_0kl, l_odd},
            {21, hex, 2, Zone_h0l, l_odd},
            {22, hex, 2, Zone_hhl, l_odd},
            {23, hex, 2, Zone_m2h_h_l, l_odd},
            {24, hex, 2, Zone_h_m2h_l, l_odd},
            {25, all, 2, Zone_hhl, l_odd},
            {26, all, 2, Zone_hkk, h_odd},
            {27, all, 2, Zone_hkh, k_odd},
            {28, tc, 2, Zone_hhl, l_odd},
            {29, tc, 2, Zone_hhl, [](const IVec3& h) { return Not_Multiple(2 * h(1) + h(3), 4); }},
            {30, tc, 2, Zone_h_mh_l, l_odd},
            {31, tc, 2, Zone_h_mh_l,
             [](const IVec3& h) { return Not_Multiple(2 * h(1) + h(3), 4); }},
            {32, c, 2, Zone_hkk, h_odd},
            {33, c, 2, Zone_hkk, [](const IVec3& h) { return Not_Multiple(h(1) + 2 * h(2), 4); }},
            {34, c, 2, Zone_hk_mk, h_odd},
            {35, c, 2, Zone_hk_mk, [](const IVec3& h) { return Not_Multiple(h(1) + 2 * h(2), 4); }},
            {36, c, 2, Zone_hkh, k_odd},
            {37, c, 2, Zone_hkh, [](const IVec3& h) { return Not_Multiple(2 * h(1) + h(2), 4); }},
            {38, c, 2, Zone_mh_k_h, k_odd},
            {39, c, 2, Zone_mh_k_h,
             [](const IVec3& h) { return Not_Multiple(2 * h(3) + h(2), 4); }},
        });
    Write_Section(Unit, " >>> Zonal reflections conditions for glide planes:", 51, held,
                  "     =====>>> no zonal reflection condition");
}

void Write_Serial_Conditions(const SpaceGroup_Record& Spg, std::optional<int> Unit) {
    constexpr Gate mtc = Gate::Monoclinic_To_Cubic, moc = Gate::Monoclinic_Orthorhombic_Cubic,
                   tc = Gate::Tetragonal_Cubic, c = Gate::Cubic, hex = Gate::Hexagonal_Family,
                   hex6 = Gate::Hexagonal_Family_6m;
    // Two of the indices are 0 on an axial row, so the sum is the free one and the same function
    // serves all three axes.
    const auto odd = [](const IVec3& h) { return Odd(h(1) + h(2) + h(3)); };
    const auto not_4n = [](const IVec3& h) { return Not_Multiple(h(1) + h(2) + h(3), 4); };
    // The divisors 3 and 6 are tested along c alone, so the third index is enough.
    const auto not_3n = [](const IVec3& h) { return Not_Multiple(h(3), 3); };
    const auto not_6n = [](const IVec3& h) { return Not_Multiple(h(3), 6); };
    // Tests that hold report the listed conditions together; a three-fold screw row of a
    // six-fold Laue class also reports the 62 and 64 axes.
    std::vector<int> held;
    // Absences cannot tell a 21 axis from a 42 axis, so a cubic group with l=2n on its row gets
    // both 48 and 49. The numbers missing from this table, 43, 47, 51, 54 to 56 and 58, share the
    // test of a listed one and are added in the switch.
    for (const Condition& cond : std::initializer_list<Condition>{
             {40, mtc, 1, Row_h00, odd},
             {41, c, 1, Row_h00, odd},
             {42, c, 1, Row_h00, not_4n},
             {44, mtc, 1, Row_0k0, odd},
             {45, c, 1, Row_0k0, odd},
             {46, c, 1, Row_0k0, not_4n},
             {48, moc, 1, Row_00l, odd},
             {49, tc, 1, Row_00l, odd},
             {50, tc, 1, Row_00l, not_4n},
             {52, hex, 1, Row_00l, odd},
             {53, hex, 1, Row_00l, not_3n},
             {57, hex6, 1, Row_00l, not_6n},
         }) {
        // A 61 axis shows how the tests add up: odd l, l not divisible by 3 and l not divisible by
        // 6 are all absent, so 52, 53 and 57 hold and the report runs from 52 to 58.
        if (!Is_Tested(Spg, cond.gate) || !Holds(Spg, cond)) continue;
        held.push_back(cond.index);
        switch (cond.index) {
            case 42:
            case 46:
            case 50:
            case 57:
                // The partner is the axis of opposite hand, 43 for 41 or 65 for 61. Translations
                // of l/4 and 3l/4 are whole for the same l, so the two give identical absences.
                held.push_back(cond.index + 1);
                break;
            case 53:
                // The 31 and 32 axes shift the phase by l/3 and 2l/3, which are whole for the same
                // l. The 62 and 64 axes have these same translations but need a six-fold class.
                held.push_back(54);
                if (Has_Six_Fold_Laue(Spg)) held.insert(held.end(), {55, 56});
                break;
            default:
                break;
        }
    }
    Write_Section(Unit, " >>> Serial reflections conditions for screw axes:", 51, held,
                  "     =====>>> no serial reflection condition");
}

void List_Extinction_Conditions(const SpaceGroup_Record& Spg, int& N,
                                Array<std::string, 1>& Texts) {
    // Count and texts are cleared first, so each early return leaves N at 0 and the array blank.
    N = 0;
    Texts.fill(std::string());
    Fill_Condition_Texts_Once();
    // A negative number stands for no unit; it is what remains if the search finds none.
    int unit = -1;
    Find_Free_Unit(unit);
    if (unit < 0) {
        Set_Reflections_Error(" List_Extinction_Conditions: no free unit for the scratch file");
        return;
    }
    // A scratch file of its own, so that two programs in one directory cannot clash.
    runtime::Open_Options options;
    options.status = runtime::File_Status::Scratch;
    if (runtime::Open_Unit(unit, "", options) != runtime::IO_OK) {
        Set_Reflections_Error(" List_Extinction_Conditions: " + runtime::IO_Message);
        return;
    }
    // The writers run in the order of the printed report, and the texts they need were filled
    // above.
    Write_Integral_Conditions(Spg, unit);
    Write_Zonal_Conditions(Spg, unit);
    Write_Serial_Conditions(Spg, unit);
    std::vector<std::string> lines;
    std::string line;
    // Writing leaves the file at its end, so it has to be rewound before it can be read. If that
    // fails, no lines are collected and N becomes 0.
    if (runtime::Rewind_Unit(unit) == runtime::IO_OK)
        while (runtime::Read_Line(unit, line) == runtime::IO_OK) lines.emplace_back(Trimmed(line));
    runtime::Close_Unit(unit, true);
    // N counts lines, not conditions: titles, rules and blank lines are included. A group without
    // any condition gives 15, five for each of the three sections.
    N = static_cast<int>(lines.size());
    // The array grows when it is too short but is not shrunk; entries beyond N stay blank from the
    // fill above.
    if (Texts.size() < N) Texts.resize(N);
    for (int i = 1; i <= N; ++i) Texts(i) = lines[i - 1];
}

}  // namespace quarnel
