/*
 * Checks which reflection stands for a set of symmetry equivalents. Tables of single indices pin
 * down Get_Asu_Member, which tries a reflection and its mate -h and gives zero when neither lies
 * in the unit, and Find_Asu_Equivalent, which also tries the group's operators. A sweep over
 * sample groups then compares both functions with orbits computed by the test support code. The
 * last test checks the Laue class text those same groups carry, matched to them by position.
 */
#include "crystal/reflection_asu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "reflection_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {
namespace {

using reflection_test::Hkl;
using reflection_test::Key;

// Omitted indices are zero, so V() is the zero vector, which in the expected values below means
// that no member was found.
IVec3 V(int h = 0, int k = 0, int l = 0) {
    return IVec3{{h, k, l}};
}

// The fields that choose the unit.
SpaceGroup_Record Named_Group(int number, std::string laue = "", std::string setting = "") {
    // No operators are filled in. That is enough for Get_Asu_Member, but Find_Asu_Equivalent has
    // nothing to apply and returns its input.
    SpaceGroup_Record g;
    g.Number = number;
    g.Laue_Class = laue;
    g.Setting_Choice = setting;
    return g;
}

// One call of Get_Asu_Member: number, laue and setting select the unit, h goes in and want comes
// out. A want of zero says that neither h nor -h is in the unit.
struct Member_Case {
    int number;
    std::string laue, setting;
    IVec3 h, want;
};

TEST(GetAsuMember, HandCases) {
    // For 2/m with axis b, (-1,2,3) is in the unit, so h may be negative while l is positive.
    // (1,-2,3) fails on k and its mate (-1,2,-3) fails on l, which gives zero. On the plane l = 0
    // the sign of h matters too: (1,2,0) is kept and (-1,2,0) is not.
    const Member_Case cases[] = {
        {2, "-1", "", V(0, 0, -1), V(0, 0, 1)},
        {2, "-1", "", V(0, -1, 0), V(0, 1, 0)},
        {2, "-1", "", V(-1, 2, 0), V(1, -2, 0)},
        {10, "2/m", "b1", V(-1, 2, 3), V(-1, 2, 3)},
        {10, "2/m", "b1", V(1, -2, 3), V()},
        {10, "2/m", "b1", V(-1, 2, 0), V()},
        {10, "2/m", "b1", V(1, 2, 0), V(1, 2, 0)},
        {123, "4/mmm", "", V(2, 1, 3), V(2, 1, 3)},
        {123, "4/mmm", "", V(1, 2, 3), V()},
        {123, "4/mmm", "", V(-2, -1, -3), V(2, 1, 3)},
        {147, "-3", "", V(0, 0, 2), V(0, 0, 2)},
        {147, "-3", "", V(1, -1, 1), V()},
        {147, "-3", "", V(2, -1, 1), V(2, -1, 1)},
        {164, "-3m", "", V(1, 2, 1), V(1, 2, 1)},
        {164, "-3m", "", V(2, 1, -1), V()},
        {164, "-3m", "", V(1, 1, 0), V(1, 1, 0)},
        {164, "-3m", "", V(1, 2, 0), V()},
        {162, "-31m", "", V(2, 1, -1), V(2, 1, -1)},
        {162, "-31m", "", V(1, 0, -1), V()},
        {162, "-31m", "", V(1, 0, 1), V(1, 0, 1)},
        {200, "m-3", "", V(2, 1, 1), V(2, 1, 1)},
        {200, "m-3", "", V(1, 1, 2), V()},
        {200, "m-3", "", V(1, 1, 1), V(1, 1, 1)},
        {10, "2/m", "a1", V(1, 1, 0), V(1, 1, 0)},
        {10, "2/m", "a1", V(1, -1, 0), V()},
        {10, "2/m", "a1", V(0, -1, 1), V(0, -1, 1)},
        {10, "2/m", "-c2", V(1, 0, 0), V(1, 0, 0)},  // axis c after a minus sign
        {10, "2/m", " x", V(1, 2, 0), V(1, 2, 0)},   // any other letter counts as b
        // Outside the standard numbers the Laue-class text decides, compared exactly.
        {0, "mmm", "", V(-1, -2, -3), V(1, 2, 3)},
        {0, "mmm", "", V(-1, 2, -3), V()},
        {0, "2/m", "c1", V(1, -2, 0), V()},  // unique axis b whatever the note
        {0, "-3m1", "", V(1, 1, 0), V()},
        {0, "m3m", "", V(3, 2, 1), V()},
        {231, "m-3m", "", V(-1, -2, -3), V()},
        {231, "m-3m", "", V(-3, -2, -1), V(3, 2, 1)},
        {-5, " m-3m", "", V(3, 2, 1), V()},
    };
    for (const Member_Case& c : cases) {
        const SpaceGroup_Record g = Named_Group(c.number, c.laue, c.setting);
        EXPECT_EQ(Key(Get_Asu_Member(c.h, g)), Key(c.want))
            << c.number << " " << c.laue << " " << c.setting << " " << c.h(1) << c.h(2) << c.h(3);
    }
    // The origin is its own mate and comes back as zero, the same value as no member found, so
    // callers cannot tell the two apart.
    for (int number : {1, 2, 14, 47, 88, 123, 147, 162, 164, 175, 191, 200, 225, 0})
        EXPECT_EQ(Key(Get_Asu_Member(V(0, 0, 0), Named_Group(number, "m-3m"))), Key(V(0, 0, 0)));
}

// Called directly, the family functions ignore letter case and surrounding blanks, unlike the
// exact comparison made for groups outside the standard numbers, where " m-3m" finds nothing. The
// rest of the text must still match in full, so "4/mmm1" gives zero.
TEST(GetAsuMember, FamilyTestsReadTheirTexts) {
    // This index lies in both the 4/mmm and the 6/mmm unit, so a zero below is caused by the text
    // and not by the index.
    const IVec3 h = V(2, 1, 3);
    EXPECT_EQ(Key(Get_Asu_Member_Tetragonal(h, "  4/MMM  ")), Key(h));
    EXPECT_EQ(Key(Get_Asu_Member_Tetragonal(h, "4/mmm1")), Key(V()));
    EXPECT_EQ(Key(Get_Asu_Member_Tetragonal(h, "")), Key(V()));
    EXPECT_EQ(Key(Get_Asu_Member_Tetragonal(h, "6/mmm")), Key(V()));
    EXPECT_EQ(Key(Get_Asu_Member_Hexagonal(h, "6/MMM")), Key(h));
    EXPECT_EQ(Key(Get_Asu_Member_Cubic(V(3, 2, 1), "M-3M")), Key(V(3, 2, 1)));
    EXPECT_EQ(Key(Get_Asu_Member_Cubic(V(3, 2, 1), "m3m")), Key(V()));
    EXPECT_EQ(Key(Get_Asu_Member_Trigonal(V(2, 1, -1), " -31M")), Key(V(2, 1, -1)));
    EXPECT_EQ(Key(Get_Asu_Member_Trigonal(V(2, 1, -1), "-3m1")), Key(V()));
    EXPECT_EQ(Key(Get_Asu_Member_Triclinic(V(0, -1, 0))), Key(V(0, 1, 0)));
    EXPECT_EQ(Key(Get_Asu_Member_Orthorhombic(V(-1, -2, -3))), Key(V(1, 2, 3)));
    // Monoclinic: b when absent or blank, c or a in either case, nothing for other letters.
    const IVec3 m = V(1, -2, 0);  // in the c unit, not in the b or a unit
    EXPECT_EQ(Key(Get_Asu_Member_Monoclinic(m)), Key(V()));
    EXPECT_EQ(Key(Get_Asu_Member_Monoclinic(m, "   ")), Key(V()));
    // Here the mate is returned: k = -2 is negative in m, while (-1,2,0) has k positive.
    EXPECT_EQ(Key(Get_Asu_Member_Monoclinic(m, " C")), Key(V(-1, 2, 0)));
    EXPECT_EQ(Key(Get_Asu_Member_Monoclinic(V(1, 1, 0), "c")), Key(V(1, 1, 0)));
    EXPECT_EQ(Key(Get_Asu_Member_Monoclinic(V(0, -1, 1), "A1")), Key(V(0, -1, 1)));
    // An unknown letter gives zero here, whereas the group-level call with setting " x" above
    // falls back to axis b.
    EXPECT_EQ(Key(Get_Asu_Member_Monoclinic(V(1, 2, 3), "x")), Key(V()));
}

TEST(FindAsuEquivalent, HandCases) {
    const SpaceGroup_Record pmmm = reflection_test::Standard_Group(47);
    // Neither (-1,2,-3) nor (1,-2,3) has all indices positive, so Get_Asu_Member would give zero;
    // an operator of the group is needed to reach (1,2,3).
    EXPECT_EQ(Key(Find_Asu_Equivalent(V(-1, 2, -3), pmmm)), Key(V(1, 2, 3)));
    const SpaceGroup_Record p_1 = reflection_test::Standard_Group(2);
    EXPECT_EQ(Key(Find_Asu_Equivalent(V(0, 0, -2), p_1)), Key(V(0, 0, 2)));
    // Without operators the reflection comes back as it is.
    EXPECT_EQ(Key(Find_Asu_Equivalent(V(-1, -2, -3), Named_Group(47, "mmm"))), Key(V(-1, -2, -3)));
}

// Builds a group from its symbol. The suffix ":R" selects rhombohedral axes, which the numbered R
// groups in the list below do not use.
SpaceGroup_Record Tabulated(const char* symbol) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    return g;
}

// The name only labels failure messages; the unit is chosen from the fields of the group.
struct Class_Group {
    const char* name;
    SpaceGroup_Record group;
};

// One group of every Laue class, monoclinic ones on all three unique axes.
std::vector<Class_Group> Laue_Class_Groups() {
    using reflection_test::Group_From_Generators;
    using reflection_test::Standard_Group;
    // The order matters: BuiltGroupsCarryTheirLaueClass pairs its texts with these entries by
    // position.
    return {
        {"P -1", Standard_Group(2)},
        {"P 1 2/m 1", Standard_Group(10, "b1")},
        {"P 1 1 2/m", Group_From_Generators(10, {"-x,-y,z", "-x,-y,-z"}, "c1")},
        {"P 2/m 1 1", Group_From_Generators(10, {"x,-y,-z", "-x,-y,-z"}, "a1")},
        {"P 21/c", Standard_Group(14)},
        {"P m m m", Standard_Group(47)},
        {"P 4/m", Standard_Group(83)},
        {"I 41/a", Standard_Group(88)},
        {"P 4/m m m", Standard_Group(123)},
        {"P -3", Standard_Group(147)},
        {"R -3 (hexagonal axes)", Standard_Group(148)},
        {"P -3 1 m", Standard_Group(162)},
        {"P -3 m 1", Standard_Group(164)},
        {"R -3 c (hexagonal axes)", Standard_Group(167)},
        {"R -3 (rhombohedral axes)", Tabulated("R -3:R")},
        {"R -3 m (rhombohedral axes)", Tabulated("R -3 m:R")},
        {"P 6/m", Standard_Group(175)},
        {"P 63/m m c", Standard_Group(194)},
        {"P m -3", Standard_Group(200)},
        {"F m -3 m", Standard_Group(225)},
        {"I a -3 d", Standard_Group(230)},
    };
}

// The unit holds exactly one reflection of each set of equivalents of the Laue group and never
// both h and -h, and every member of a set finds that one.
TEST(ReciprocalAsu, OneMemberOfEverySetOfEquivalents) {
    // Gives 11 x 11 x 11 = 1331 starting indices per group. Orbits may leave this cube, as on
    // hexagonal axes where (5,5,0) has the equivalent (5,-10,0).
    constexpr int r = 5;
    for (const auto& [name, g] : Laue_Class_Groups()) {
        std::set<Hkl> seen;
        for (int h = -r; h <= r; ++h)
            for (int k = -r; k <= r; ++k)
                for (int l = -r; l <= r; ++l) {
                    const Hkl x{h, k, l};
                    // Zero is skipped because it doubles as the no-member answer. Indices already
                    // seen belong to an orbit that has been checked, so each orbit is tested once.
                    if (x == Hkl{} || seen.count(x)) continue;
                    const std::set<Hkl> orbit = reflection_test::Laue_Orbit(x, g);
                    seen.insert(orbit.begin(), orbit.end());
                    std::vector<Hkl> members;
                    // A reflection counts as a member only when it comes back unchanged; a
                    // returned mate or zero does not count.
                    for (const Hkl& y : orbit)
                        if (Key(Get_Asu_Member(V(y[0], y[1], y[2]), g)) == y) members.push_back(y);
                    // A count of 0 would be a gap in the unit and 2 an overlap, such as both h and
                    // -h inside. The assertion ends the test on failure, so members[0] exists when
                    // it is read below.
                    ASSERT_EQ(members.size(), 1u) << name << " " << h << " " << k << " " << l;
                    for (const Hkl& y : orbit) {
                        EXPECT_EQ(Key(Find_Asu_Equivalent(V(y[0], y[1], y[2]), g)), members[0])
                            << name << " " << y[0] << " " << y[1] << " " << y[2];
                        const IVec3 m = Get_Asu_Member(V(y[0], y[1], y[2]), g);
                        const bool own = Key(m) == y;
                        const bool mate = Key(m) == Hkl{-y[0], -y[1], -y[2]};
                        // Three answers are allowed for an equivalent: itself, its mate, or zero.
                        // Any other index would mean that an operator had been applied.
                        EXPECT_TRUE(own || mate || m == IVec3{}) << name;
                    }
                }
    }
}

TEST(ReciprocalAsu, BuiltGroupsCarryTheirLaueClass) {
    // One text for each entry of Laue_Class_Groups, in the same order. A group added there needs
    // its text at the same place here, since the loop indexes this array without checking its
    // length.
    const char* want[] = {"-1",   "2/m",   "2/m", "2/m",   "2/m",  "mmm",  "4/m",
                          "4/m",  "4/mmm", "-3",  "-3",    "-31m", "-3m",  "-3m",
                          "-3 R", "-3m R", "6/m", "6/mmm", "m-3",  "m-3m", "m-3m"};
    int i = 0;
    for (const auto& [name, g] : Laue_Class_Groups()) EXPECT_EQ(g.Laue_Class, want[i++]) << name;
}

}  // namespace
}  // namespace quarnel
