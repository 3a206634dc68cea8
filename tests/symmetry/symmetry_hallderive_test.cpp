#include "symmetry/symmetry_hallderive.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

// A record holding only what the derivation reads: the reduced operators, the centring code,
// the centre and the lattice letter.
SpaceGroup_Record Reduced(std::initializer_list<const char*> texts, int centring,
                          std::string lattice = "P", Vec3 centre = {}) {
    SpaceGroup_Record g;
    g.Num_Reduced_Ops = static_cast<int>(texts.size());
    g.Operators.resize(g.Num_Reduced_Ops);
    int k = 0;
    for (const char* t : texts) {
        ++k;
        Parse_Operator_Text(t, 1, g.Operators(k).Rotation, &g.Operators(k).Translation);
        EXPECT_FALSE(Symmetry_Error) << t;
    }
    g.Centring = centring;
    g.Centre_Position = centre;
    g.Lattice_Type = lattice;
    return g;
}

std::string Derived(SpaceGroup_Record g) {
    std::string text = "untouched";
    Clear_Symmetry_Error();
    Derive_Hall_Symbol(g, &text);
    EXPECT_EQ(g.Hall_Symbol, text.substr(0, 16));
    return text;
}

const Vec3 Quarter{{0.25f, 0.25f, 0.25f}};

TEST(Derive_Hall_Symbol, SymbolsWrittenFromOperators) {
    struct Case {
        SpaceGroup_Record g;
        const char* symbol;
    };
    const Case cases[] = {
        // The identity is never a usable operator: the order-1 symbol stands alone.
        {Reduced({"x,y,z"}, 1), " P 1"},
        {Reduced({"x,y,z"}, 2), "-P 1"},
        // A single usable operator always shows its axis.
        {Reduced({"x,y,z", "-x,y,-z"}, 2), "-P 2y"},
        {Reduced({"x,y,z", "x,-y,z"}, 1), " P -2y"},
        // Mirrors beside the inversion at the origin are written as two-folds.
        {Reduced({"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, 2), "-P 2 2"},
        // Two mirrors without the inversion keep both signs (P m m 2 in the c setting).
        {Reduced({"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, 1), " P 2 -2"},
        // A 6-fold screw of half a translation: letters, and the 3-fold operators passed over.
        {Reduced({"x,y,z", "x-y,x,z+1/2", "-y,x-y,z", "-x,-y,z+1/2", "-x+y,-x,z", "y,-x+y,z+1/2"},
                 1),
         " P 6c"},
        {Reduced({"x,y,z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x,-y,z+1/2", "-x+y,-x,z+2/3",
                  "y,-x+y,z+5/6"},
                 1),
         " P 61"},
        // The inversion off the origin moves behind the two-folds.
        {Reduced({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, 0, "P", Quarter), " P 2 2 -1n"},
        // Body centring takes the translation of that inversion away: the symbol written,
        // I 2 2 -1, is not tabulated, and the group is found by its operators as I m m m, whose
        // inversion is at the origin up to the centring.
        {Reduced({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, 0, "I", Quarter), "-I 2 2"},
        // (1/2,1/2,0) on a two-fold along y: nothing in a C lattice, "ab" in a P lattice.
        {Reduced({"x,y,z", "-x+1/2,y+1/2,-z"}, 1, "C"), " C 2y"},
        {Reduced({"x,y,z", "-x+1/2,y+1/2,-z"}, 1), " P 2yab"},
        // Cubic: the 4-fold along z, the 3-fold along the body diagonal, the 2-fold along x.
        {Reduced({"x,y,z", "-y,x,z", "z,x,y", "x,-y,-z"}, 2), "-P 4 2 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Derived(c.g), c.symbol) << c.symbol;
}

TEST(Derive_Hall_Symbol, TabulatedSymbolFillsTheRecordFromItsFirstRow) {
    Load_SpaceGroup_Table();
    SpaceGroup_Record g = Reduced({"x,y,z", "-x,y+1/2,-z+1/2"}, 2);
    g.Number = 99;
    Derive_Hall_Symbol(g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Hall_Symbol, "-P 2ybc");
    // Rows P 1 21/C 1 and P 21/C share the symbol; the first wins.
    EXPECT_EQ(g.Number, 14);
    EXPECT_EQ(g.HM_Symbol, "P 1 21/C 1");
    EXPECT_EQ(g.Laue_Class, "2/m");
    EXPECT_EQ(g.Point_Group, "2/m");
    EXPECT_EQ(g.Setting_Choice, "b1");
    EXPECT_FLOAT_EQ(g.Asym_Unit(2, 2), 0.25f);  // 6/24
    EXPECT_FLOAT_EQ(g.Asym_Unit(3, 2), 1.0f);
}

TEST(Derive_Hall_Symbol, SymbolMissingFromTheTableLeavesTheNumber) {
    SpaceGroup_Record g = Reduced({"x,y,z", "-x+1/2,y+1/2,-z"}, 1);
    g.Number = 7;
    g.Laue_Class = "kept";
    Derive_Hall_Symbol(g);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(g.Hall_Symbol, " P 2yab");
    EXPECT_EQ(g.HM_Symbol, "Unknown");
    EXPECT_EQ(g.Setting_Choice, "User-");
    EXPECT_EQ(g.Number, 7);
    EXPECT_EQ(g.Laue_Class, "kept");
}

// The symbol depends on which representatives the reduced list holds (modulo the centring and
// modulo the inversion); a group whose symbol misses the table for that reason is found by its
// operators, and the record carries the row's own symbol.
TEST(Derive_Hall_Symbol, TabulatedGroupsWithOtherRepresentativesAreFoundByTheirOperators) {
    Load_SpaceGroup_Table();
    struct Case {
        SpaceGroup_Record g;
        int number;
        const char* symbol;
    };
    const Case cases[] = {
        // A e m 2 with the mirror at y = 1/4 written as x,-y+1/2,z: "A 2 -2b" is not tabulated,
        // and with the A centring it is the c glide x,-y,z+1/2 of A 2 -2c.
        {Reduced({"x,y,z", "-x,-y,z", "x,-y+1/2,z", "-x,y+1/2,z"}, 1, "A"), 39, " A 2 -2c"},
        // P m m m with two mirrors and one two-fold as representatives.
        {Reduced({"x,y,z", "x,y,-z", "x,-y,-z", "x,-y,z"}, 2), 47, "-P 2 2"},
    };
    for (const Case& c : cases) {
        SpaceGroup_Record g = c.g;
        std::string text;
        Clear_Symmetry_Error();
        Derive_Hall_Symbol(g, &text);
        EXPECT_FALSE(Symmetry_Error) << c.symbol;
        EXPECT_EQ(g.Number, c.number) << c.symbol;
        EXPECT_EQ(g.Hall_Symbol, c.symbol);
        EXPECT_EQ(text, c.symbol);
        EXPECT_NE(g.HM_Symbol, "Unknown") << c.symbol;
    }
}

// The symbol names only operators with the rotations and translations a matrix symbol can
// carry. A group with others gets no symbol rather than the symbol of another group, nor the
// table row of that symbol.
TEST(Derive_Hall_Symbol, GroupsNoSymbolBuildsGetNone) {
    struct Case {
        SpaceGroup_Record g;
        const char* what;
    };
    const Case cases[] = {
        // -3 along the body diagonal (-x,x,x): no rotation of it is a Hall axis, and the symbol
        // -P 1 would make it P -1.
        {Reduced({"x,y,z", "-z,x,y", "-y,-z,x"}, 2), "-3 on the body diagonal"},
        // A two-fold along a of hexagonal axes, which P 1 would lose.
        {Reduced({"x,y,z", "x-y,-y,-z"}, 1), "two-fold along a, hexagonal axes"},
        // The 4-fold axis through (1/24,1/24,z): the off-axis twelfth has no letter, and
        // P 4c would be P 42 with its axis through the origin; no shift in twelfths moves it.
        {Reduced({"x,y,z", "-y+1/12,x,z+1/2", "-x+1/12,-y+1/12,z", "y,-x+1/12,z+1/2"}, 1),
         "4-fold through (1/24,1/24,z)"},
        // Translations off the grid of twelfths.
        {Reduced({"x,y,z", "-x,y+1/2,-z+1/24"}, 1), "translation 1/24"},
    };
    for (const Case& c : cases) {
        SpaceGroup_Record g = c.g;
        g.Number = 5;
        std::string text = "untouched";
        Derive_Hall_Symbol(g, &text);
        EXPECT_EQ(g.Hall_Symbol, "") << c.what;
        EXPECT_EQ(text, "") << c.what;
        EXPECT_EQ(g.HM_Symbol, "Unknown") << c.what;
        EXPECT_EQ(g.Number, 5) << c.what;
    }
}

TEST(Derive_Hall_Symbol, MoreThanFourMatrixSymbolsAreRefused) {
    // Rhombohedral axes, inversion off the origin, the 3-fold along the body diagonal and the
    // three diagonal two-folds.
    SpaceGroup_Record g =
        Reduced({"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"}, 0, "P", Quarter);
    const SpaceGroup_Record before = g;
    std::string text = "untouched";
    Clear_Symmetry_Error();
    Derive_Hall_Symbol(g, &text);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " Error in generators");
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(g.Hall_Symbol, before.Hall_Symbol);
    EXPECT_EQ(g.HM_Symbol, before.HM_Symbol);

    SpaceGroup_Record big = Reduced({"x,y,z"}, 1);
    big.Num_Reduced_Ops = 25;
    big.Operators.resize(25);
    Derive_Hall_Symbol(big);
    EXPECT_TRUE(Symmetry_Error);
}

}  // namespace
}  // namespace quarnel
