/*
 * Checks the directive reader for atom lists: vary, fix and EQUAL lines go in, and the codes and
 * multipliers on the atoms are compared with the module-level parameter vector. Each entry has a
 * name, value, bounds, step, boundary flag and atom number, and atoms point to it by its 1-based
 * position. Removing an entry moves the later ones down, so the codes on all atoms have to follow,
 * which many of the tests probe. The vector outlives a read, so a test resets it with enough room
 * first and may then send several batches of lines that build on each other. The last test drives
 * random lines through the same path and checks these rules as a whole.
 */
#include "refcodes/refcodes_atoms.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "refcodes/parser_state.h"

namespace quarnel {
namespace {

using refcodes_test::Atoms;
using refcodes_test::Group;
using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// Feeds all the lines in one pass. Neither the vector nor the atoms are reset, so a second call
// continues from the codes the first one left.
void Read(std::initializer_list<std::string> texts, Atom_List_Record& list,
          const SpaceGroup_Record& group) {
    const File_Lines lines = Lines(texts);
    Read_Refinement_Directives(lines, 1, lines.Number_Of_Lines, list, group);
}

// Row 1 of the bounds is the lower limit, row 2 the upper and row 3 the step. A directive that
// gives no numbers leaves all three and the boundary flag at 0.
void Expect_Entry(int n, const char* name, float value, float lower, float upper, float step,
                  int boundary, int atom) {
    EXPECT_EQ(Param_Name(n), name) << n;
    EXPECT_FLOAT_EQ(Param_Value(n), value) << name;
    EXPECT_FLOAT_EQ(Param_Bounds(1, n), lower) << name;
    EXPECT_FLOAT_EQ(Param_Bounds(2, n), upper) << name;
    EXPECT_FLOAT_EQ(Param_Bounds(3, n), step) << name;
    EXPECT_EQ(Param_Boundary(n), boundary) << name;
    EXPECT_EQ(Param_Atom(n), atom) << name;
}

// Fe1 general, O1 on the mirror z = 0, O2 at the origin (mmm) of P m m m.
Atom_List_Record Mirror_Atoms() {
    return Atoms({{"Fe1", 0.11f, 0.23f, 0.37f}, {"O1", 0.13f, 0.29f, 0.0f}, {"O2", 0, 0, 0}});
}

TEST(AtomDirectives, VaryXyzOnEveryAtomFollowsTheSiteSymmetry) {
    // 33 is three atoms times eleven items each: three coordinates, B, occupancy and six tensor
    // components.
    Reset_Parser(33);
    Atom_List_Record list = Mirror_Atoms();
    Read({"vary xyz"}, list, Group("P m m m"));
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    // Three free coordinates for Fe1, two for O1 on its mirror and none for O2 make 3 + 2 + 0 = 5
    // entries.
    ASSERT_EQ(Num_Refinable, 5);
    Expect_Entry(1, "X_Fe1", 0.11f, 0, 0, 0, 0, 1);
    Expect_Entry(3, "Z_Fe1", 0.37f, 0, 0, 0, 0, 1);
    Expect_Entry(4, "X_O1", 0.13f, 0, 0, 0, 0, 2);
    Expect_Entry(5, "Y_O1", 0.29f, 0, 0, 0, 0, 2);
    EXPECT_EQ(list.Atoms(2).Position_Code, (IVec3{{4, 5, 0}}));
    EXPECT_EQ(list.Atoms(2).Position_Mult, (Vec3{{1, 1, 0}}));
    EXPECT_EQ(list.Atoms(3).Position_Code, IVec3{});
    // A coordinate fixed by the site loses its multiplier as well as its code.
    EXPECT_EQ(list.Atoms(3).Position_Mult, Vec3{});
}

TEST(AtomDirectives, BoundsFollowTheirNames) {
    const SpaceGroup_Record p1 = Group("P 1");
    {
        Reset_Parser(33);
        Atom_List_Record list = Mirror_Atoms();
        // Numbers that directly follow the option, with no label between, apply to all the atoms
        // it covers: 3 atoms * 3 coordinates in P 1.
        Read({"vary xyz 0.1 0.9 0.01"}, list, p1);
        ASSERT_EQ(Num_Refinable, 9);
        for (int n = 1; n <= 9; ++n) {
            EXPECT_FLOAT_EQ(Param_Bounds(1, n), 0.1f);
            EXPECT_FLOAT_EQ(Param_Bounds(2, n), 0.9f);
            EXPECT_FLOAT_EQ(Param_Bounds(3, n), 0.01f);
        }
    }
    {
        Reset_Parser(33);
        Atom_List_Record list = Mirror_Atoms();
        // Numbers belong to the label just before them, so Fe1 gets 0.1 and 0.9 while O1 keeps
        // zeros. A single number serves as both limits, which is why B_O2 ends with 0.35 twice.
        Read({"vary xyz Fe1 0.1 0.9 O1", "vary B_O2 0.35"}, list, p1);
        ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
        ASSERT_EQ(Num_Refinable, 3 + 3 + 1 + 0);
        Expect_Entry(2, "Y_Fe1", 0.23f, 0.1f, 0.9f, 0, 0, 1);
        Expect_Entry(6, "Z_O1", 0.0f, 0, 0, 0, 0, 2);
        Expect_Entry(7, "B_O2", list.Atoms(3).Biso, 0.35f, 0.35f, 0, 0, 3);
        EXPECT_TRUE(Code_Parser_Error == false);
    }
    {
        Reset_Parser(33);
        Atom_List_Record list = Mirror_Atoms();
        // The numbers are read as lower, upper, step and boundary flag. After a code name the
        // surplus 9 9 is ignored without an error.
        Read({"vary occ 0.2 0.8 0.05 2", "vary B_Fe1 -1 1 0.05 1 9 9"}, list, p1);
        ASSERT_EQ(Num_Refinable, 4);
        Expect_Entry(3, "Occ_O2", list.Atoms(3).Occ, 0.2f, 0.8f, 0.05f, 2, 3);
        Expect_Entry(4, "B_Fe1", list.Atoms(1).Biso, -1, 1, 0.05f, 1, 1);
    }
}

TEST(AtomDirectives, OptionWordsSplitALineButCodeNamesDoNot) {
    const SpaceGroup_Record p1 = Group("P 1");
    Reset_Parser(33);
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"O1", 0.4f, 0.5f, 0.6f}});
    // The groups run one after the other, each over all atoms: xyz takes entries 1 to 6, biso
    // takes 7 and 8, and the next line adds 9.
    Read({"vary xyz biso", "vary Occ_O1"}, list, p1);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Refinable, 9);
    EXPECT_EQ(Param_Name(6), "Z_O1");
    EXPECT_EQ(Param_Name(7), "B_Fe1");
    EXPECT_EQ(Param_Name(8), "B_O1");
    EXPECT_EQ(Param_Name(9), "Occ_O1");
    int count = 0;
    Array<std::string, 1> groups(5);
    // Words ahead of the first option word form a group of their own, and Occ_O2 stays inside the
    // biso group because a code name opens no new one.
    Split_Option_Groups("Fe1 0.1 xyz O1 biso Occ_O2 all", count, groups);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(groups(1), "Fe1 0.1");
    EXPECT_EQ(groups(2), "xyz O1");
    EXPECT_EQ(groups(3), "biso Occ_O2");
    EXPECT_EQ(groups(4), "all");
}

TEST(AtomDirectives, AVaryOfARefinedItemChangesNothing) {
    Reset_Parser(33);
    Atom_List_Record list = Mirror_Atoms();
    const SpaceGroup_Record p1 = Group("P 1");
    // The second line does not replace the bounds 0.1 and 0.2, and the third adds only y and z,
    // since x already has code 1.
    Read({"vary X_Fe1 0.1 0.2", "vary X_Fe1 0.3 0.4", "vary xyz Fe1"}, list, p1);
    ASSERT_EQ(Num_Refinable, 3);
    Expect_Entry(1, "X_Fe1", 0.11f, 0.1f, 0.2f, 0, 0, 1);
    EXPECT_EQ(list.Atoms(1).Position_Code, (IVec3{{1, 2, 3}}));
}

TEST(AtomDirectives, FixAllReleasesEachCodeAsItReadsAfterTheEarlierReleases) {
    Reset_Parser(33);
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"O1", 0.4f, 0.5f, 0.6f}});
    const SpaceGroup_Record p1 = Group("P 1");
    // O1 x y z: 1 2, Fe1 x: 3, O1 z: 4, Fe1 y: 5, O1 B: 6, Fe1 B: 7.
    Read({"vary X_O1 Y_O1 X_Fe1 Z_O1 Y_Fe1 B_O1 B_Fe1"}, list, p1);
    ASSERT_EQ(list.Atoms(1).Position_Code(1), 3);
    ASSERT_EQ(list.Atoms(1).Biso_Code, 7);
    // Each release renumbers the codes still to be released. Once Fe1 x (3) is gone, Fe1 y drops
    // from 5 to 4 and O1 B from 6 to 5, so a code noted beforehand would remove O1 B instead of
    // Fe1 y. Fe1 B has come down from 7 to 5 by the time its turn comes.
    Read({"fix all Fe1"}, list, p1);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Num_Refinable, 4);
    EXPECT_EQ(list.Atoms(1).Position_Code, IVec3{});
    EXPECT_EQ(list.Atoms(1).Biso_Code, 0);
    EXPECT_EQ(list.Atoms(2).Position_Code, (IVec3{{1, 2, 3}}));
    EXPECT_EQ(list.Atoms(2).Biso_Code, 4);
    EXPECT_EQ(Param_Name(3), "Z_O1");
    EXPECT_EQ(Param_Name(4), "B_O1");
}

// The three occupancies are refined, then the molecule option stops the pass, so the biso line
// behind it adds nothing and the error flag stays clear.
TEST(AtomDirectives, MoleculeOptionsEndTheReadingWithoutError) {
    Reset_Parser(33);
    Atom_List_Record list = Mirror_Atoms();
    Read({"vary occ", "fix cent", "vary biso"}, list, Group("P 1"));
    EXPECT_FALSE(Code_Parser_Error);
    EXPECT_EQ(Num_Refinable, 3);
}

TEST(AtomDirectives, AnisotropicComponentsShareTheEntriesTheSiteTies) {
    // 0,0,z of P 6/m m m: b22 = b11, b12 = b11 / 2, b13 = b23 = 0.
    Reset_Parser(33);
    Atom_List_Record list = Atoms({{"Ti1", 0, 0, 0.25f}, {"O1", 0.1f, 0.2f, 0.3f}});
    // b22 and b12 start at 0, against what the site demands, so the test also sees the directive
    // write the tied values 0.012 and 0.006 into the tensor.
    list.Atoms(1).Aniso = Vec6{{0.012f, 0.0f, 0.02f, 0.0f, 0.0f, 0.0f}};
    const SpaceGroup_Record g = Group("P 6/m m m");
    Read({"vary bani Ti1 0 1", "vary B33_O1 B11_O1"}, list, g);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    const Atom_Record& t = list.Atoms(1);
    // Four nonzero codes rest on two entries: b11, b22 and b12 share the first, b12 with factor
    // 0.5, and b33 has the second.
    EXPECT_EQ(t.Aniso_Code, (IVec6{{1, 1, 2, 1, 0, 0}}));
    EXPECT_EQ(t.Aniso_Mult, (Vec6{{1, 1, 1, 0.5f, 0, 0}}));
    EXPECT_EQ(t.Aniso, (Vec6{{0.012f, 0.012f, 0.02f, 0.006f, 0, 0}}));
    ASSERT_EQ(Num_Refinable, 4);
    Expect_Entry(1, "B11_Ti1", 0.012f, 0, 1, 0, 0, 1);
    Expect_Entry(2, "B33_Ti1", 0.02f, 0, 1, 0, 0, 1);
    // One component named at a time gets its entry alone, whatever the site left on the others.
    const Atom_Record& o = list.Atoms(2);
    // Numbers follow the order in which the names were typed, B33 before B11, not the order of the
    // components.
    EXPECT_EQ(o.Aniso_Code, (IVec6{{4, 0, 3, 0, 0, 0}}));
    Expect_Entry(3, "B33_O1", 0.017f, 0, 0, 0, 0, 2);
    Expect_Entry(4, "B11_O1", 0.011f, 0, 0, 0, 0, 2);
}

TEST(AtomDirectives, EqualTiesTargetsToTheReferenceWithTheirFactors) {
    const SpaceGroup_Record p1 = Group("P 1");
    Reset_Parser(33);
    Atom_List_Record list =
        Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"Fe2", 0.4f, 0.5f, 0.6f}, {"Fe3", 0.7f, 0.8f, 0.9f}});
    Read({"vary X_Fe1", "vary xyz Fe2 Fe3"}, list, p1);
    ASSERT_EQ(Num_Refinable, 7);
    // A factor of -1 on the reference tells an inherited factor from a default of 1.
    list.Atoms(1).Position_Mult(1) = -1.0f;
    // X_Fe2 gives up entry 2, which moves Y_Fe3 from 6 to 5, and then Y_Fe3 gives up 5. Seven
    // entries become five. The factor 0.5 is taken as written, not multiplied by the reference's
    // -1, while Y_Fe3 has no number and inherits that -1.
    Read({"EQUAL X_Fe1 X_Fe2 0.5 Y_Fe3"}, list, p1);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Num_Refinable, 5);
    EXPECT_EQ(Num_Constraints, 2);
    EXPECT_EQ(list.Atoms(2).Position_Code, (IVec3{{1, 2, 3}}));
    EXPECT_EQ(list.Atoms(2).Position_Mult(1), 0.5f);
    EXPECT_EQ(list.Atoms(3).Position_Code, (IVec3{{4, 1, 5}}));
    EXPECT_EQ(list.Atoms(3).Position_Mult(2), -1.0f);
    EXPECT_EQ(Param_Name(2), "Y_Fe2");
    EXPECT_EQ(Param_Name(5), "Z_Fe3");
    // A target already on the reference's parameter only takes the new factor.
    Read({"equal X_Fe1 X_Fe2 0.25"}, list, p1);
    EXPECT_EQ(Num_Refinable, 5);
    EXPECT_EQ(list.Atoms(2).Position_Code(1), 1);
    EXPECT_EQ(list.Atoms(2).Position_Mult(1), 0.25f);
    // The constraint count goes up for each target named, even one that was already tied and
    // released no entry.
    EXPECT_EQ(Num_Constraints, 3);
}

TEST(AtomDirectives, EqualTargetBelowTheReferenceGivesTheRenumberedCode) {
    const SpaceGroup_Record p1 = Group("P 1");
    Reset_Parser(33);
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"Fe2", 0.4f, 0.5f, 0.6f}});
    // B_Fe2 holds entry 1 and B_Fe1 entry 2. Releasing the target moves the reference down to 1,
    // and the target must take that new number; the old 2 would tie it to an occupancy. The last
    // line shows that Bns is accepted as a target without touching the entries, although it is
    // refused as a reference.
    Read({"vary B_Fe2", "vary B_Fe1", "vary occ", "EQUAL B_Fe1 B_Fe2", "equal Occ_Fe1 Bns_Fe2"},
         list, p1);
    EXPECT_TRUE(Code_Parser_Error == false) << Code_Parser_Error_Text;
    EXPECT_EQ(list.Atoms(1).Biso_Code, 1);
    EXPECT_EQ(list.Atoms(2).Biso_Code, 1);
    EXPECT_EQ(Num_Refinable, 3);
    EXPECT_EQ(Param_Name(1), "B_Fe1");
    EXPECT_EQ(Param_Name(3), "Occ_Fe2");
}

// Every refused line leaves the vector, the model and the counters as they were.
TEST(AtomDirectives, BadDirectivesAreRefusedWithTheirMessages) {
    const SpaceGroup_Record p1 = Group("P 1");
    // More words than the word lists hold, within the 132 characters that are read.
    std::string long_group = "vary", long_equal = "EQUAL X_Fe1 Y_O1";
    for (int i = 0; i < 31; ++i) long_group += " Fe1";
    for (int i = 0; i < 29; ++i) long_equal += " 1";
    // An empty message means that only the refusal is checked, not its wording.
    struct Case {
        std::string line, message;
    } cases[] = {
        {"vary xyz 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
        {"vary Q_Fe1", "Code-name not found for Q_Fe1"},
        {"vary xyz Fe1 O1 Zn1 0.1", " Atom label not found for Fe1 O1 Zn1 0.1"},
        {"vary xyz Oxygen12", " Atom label not found for Oxygen12"},
        {"vary Fe1", "Option not defined"},
        {"fix Fe1", "Option not defined"},
        {"fix Xc_Fe1", "Option not defined for this type of variable "},
        {"vary Theta_Fe1", "Option Not defined by this type of variables"},
        {long_group, "Too many words in" + long_group.substr(4)},
        {"vary xyz a xyz b xyz c occ d biso e bani f all", ""},
        {long_equal, ("Too many words in EQUAL line: " + long_equal.substr(6)).substr(0, 150)},
        {"EQUAL X_Fe1", "EQUAL keyword needs two labels: X_Fe1"},
        {"EQUAL Fe1 X_O1", "The name Fe1 does not fit any known code-name of Quarnel "},
        {"EQUAL X_Zn1 X_O1", " Atom label not found for X_Zn1 X_O1"},
        {"EQUAL Q_Fe1 X_O1", "Code-name not found for parameter name: Q_Fe1"},
        {"EQUAL Xc_Fe1 X_O1", "Incompatible Code-name for parameter name: Xc_Fe1"},
        {"EQUAL Bns_Fe1 Bns_O1", "No refinable parameter was selected for Bns_Fe1"},
        {"EQUAL Y_O1 X_Fe1", "No refinable parameter was selected for Y_O1"},
        {"EQUAL X_Fe1 O1", "No Quarnel code-name was found for O1"},
        {"EQUAL X_Fe1 X_Zn1", " Atom label not found for X_Zn1"},
        {"EQUAL X_Fe1 Q_O1", "Code-name not found for Q_O1"},
        {"EQUAL X_Fe1 Xc_O1", "Incompatible Code-name for parameter name: X_Fe1"},
    };
    for (const Case& c : cases) {
        Reset_Parser(40);
        // The third atom does carry the label Oxygen12, so the refusal of that name in the table
        // does not come from a missing atom.
        Atom_List_Record list = Atoms(
            {{"Fe1", 0.1f, 0.2f, 0.3f}, {"O1", 0.4f, 0.5f, 0.6f}, {"Oxygen12", 0.7f, 0.8f, 0.9f}});
        // One refined item gives the EQUAL lines a valid reference and the counters a known start.
        // Without it, lines meant to fail on their target would already fail on X_Fe1.
        Read({"vary X_Fe1"}, list, p1);
        const Atom_List_Record before = list;
        Read({c.line}, list, p1);
        EXPECT_TRUE(Code_Parser_Error) << c.line;
        if (!c.message.empty()) {
            EXPECT_EQ(Code_Parser_Error_Text, Trimmed(c.message)) << c.line;
        }
        EXPECT_EQ(Num_Refinable, 1) << c.line;
        EXPECT_EQ(Num_Constraints, 0) << c.line;
        // A line may name valid atoms before the faulty word, as in Fe1 O1 Zn1, so the codes of
        // all atoms are compared to catch a half-applied directive.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(list.Atoms(i).Position_Code, before.Atoms(i).Position_Code) << c.line;
            EXPECT_EQ(list.Atoms(i).Biso_Code, before.Atoms(i).Biso_Code) << c.line;
            EXPECT_EQ(list.Atoms(i).Occ_Code, before.Atoms(i).Occ_Code) << c.line;
        }
    }
}

TEST(AtomDirectives, AFailedFixOrVaryEndsTheReadingAndALaterLineClearsARestraintError) {
    const SpaceGroup_Record p1 = Group("P 1");
    Reset_Parser(40);
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"O1", 0.4f, 0.5f, 0.6f}});
    // The lists are sized from a DFIX line of the same shape, so the failing line below has room
    // and its error comes from the unknown atom Zn1.
    Allocate_Restraint_Lists(Lines({"DFIX 2.0 Fe1 O1"}));
    // A restraint error does not stop the pass: vary occ still runs, adds two entries and leaves
    // the flag clear.
    Read({"DFIX 2.0 Fe1 Zn1", "vary occ"}, list, p1);
    EXPECT_FALSE(Code_Parser_Error);
    EXPECT_EQ(Num_Refinable, 2);
    // A failed vary does stop it: the biso line is not carried out, the count stays at 2 and the
    // error remains for the caller.
    Read({"vary B_Zn1", "vary biso"}, list, p1);
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Num_Refinable, 2);
}

TEST(AtomDirectives, AFullVectorRefusesTheItemsThatDoNotFit) {
    const SpaceGroup_Record p1 = Group("P 1");
    Reset_Parser(4);
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"O1", 0.4f, 0.5f, 0.6f}});
    // Coordinates are entered one by one. Fe1 fills 1 to 3, O1 x takes 4 and O1 y is refused, and
    // what was entered before the refusal stays.
    Read({"vary xyz"}, list, p1);
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Code_Parser_Error_Text,
              "No room for the refinable parameter Y_O1: the vector holds 4 parameters");
    EXPECT_EQ(Num_Refinable, 4);
    EXPECT_EQ(list.Atoms(2).Position_Code, (IVec3{{4, 0, 0}}));
    // Before any allocation nothing fits.
    Reset_Parser(0);
    Read({"vary B_Fe1"}, list, p1);
    EXPECT_EQ(Code_Parser_Error_Text,
              "No room for the refinable parameter B_Fe1: the vector holds 0 parameters");
    EXPECT_EQ(list.Atoms(1).Biso_Code, 0);
    Reset_Parser(2);
    list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}});
    // A tensor is taken whole or not at all. In P 1 it needs six entries and only one is free, so
    // no component gets a code, unlike the coordinates above, which were filled as far as they
    // went.
    Read({"vary X_Fe1", "vary bani"}, list, p1);
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Num_Refinable, 1);
    EXPECT_EQ(list.Atoms(1).Aniso_Code, IVec6{});
    EXPECT_EQ(list.Atoms(1).Aniso_Mult, Vec6{});
}

// Random vary, fix and EQUAL lines keep the codes dense and every entry with its own data.
TEST(AtomDirectives, RandomDirectivesKeepTheCodesDenseAndTheEntriesWhole) {
    const SpaceGroup_Record g = Group("P m m m");
    const char* labels[] = {"A1", "A2", "A3", "A4", "A5", "A6"};
    // The order matches the item numbers used further down: 1 to 3 coordinates, 4 B, 5 occupancy
    // and 6 to 11 tensor components.
    const char* prefixes[] = {"X_",   "Y_",   "Z_",   "B_",   "Occ_", "B11_",
                              "B22_", "B33_", "B12_", "B13_", "B23_"};
    const char* options[] = {"xyz", "occ", "biso", "bani", "all"};
    std::mt19937 rng(20261228);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int total_constraints = 0, total_entries = 0;
    for (int trial = 0; trial < 40; ++trial) {
        // 66 is six atoms times eleven items, so no line can fail for lack of room.
        Reset_Parser(66);
        Atom_List_Record list = Atoms({{"A1", 0.11f, 0.23f, 0.37f},
                                       {"A2", 0.13f, 0.29f, 0},
                                       {"A3", 0, 0.5f, 0.31f},
                                       {"A4", 0.5f, 0.5f, 0.5f},
                                       {"A5", 0.41f, 0.17f, 0.93f},
                                       {"A6", 0.07f, 0, 0}});
        std::map<std::string, std::vector<float>> made;  // name: value, bounds, step
        for (int step = 0; step < 30; ++step) {
            std::string line;
            // Limits change with the step and the step width with the trial, so an entry that
            // picks up a neighbour's data during renumbering shows a mismatch.
            const float lower = 0.01f * step, upper = lower + 0.5f, width = 0.001f * (trial + 1);
            const int kind = pick(4);
            const std::string item = std::string(prefixes[pick(11)]) + labels[pick(6)];
            if (kind == 0)
                line = "vary " + item;
            else if (kind == 1)
                line = std::string("vary ") + options[pick(5)] + " " + labels[pick(6)];
            else if (kind == 2)
                line = (pick(2) ? std::string("fix ") + options[pick(5)] + " " + labels[pick(6)]
                                : "fix " + item);
            else
                line = "EQUAL " + item + " " + prefixes[pick(11)] + labels[pick(6)] + " 0.5 " +
                       prefixes[pick(11)] + labels[pick(6)];
            if (kind <= 1)
                line += " " + std::to_string(lower) + " " + std::to_string(upper) + " " +
                        std::to_string(width);
            std::set<std::string> before;
            // Names are compared, not numbers, since a removal renumbers entries that are not new.
            // A name absent before the line is recorded with that line's limits, and an item fixed
            // and varied again has its record replaced.
            for (int n = 1; n <= Num_Refinable; ++n) before.insert(Param_Name(n));
            // The error flag is not checked, because random lines may be refused, for instance an
            // EQUAL whose reference is not refined.
            Read({line}, list, g);
            for (int n = 1; n <= Num_Refinable; ++n)
                if (!before.count(Param_Name(n)))
                    made[Param_Name(n)] = {Param_Value(n), lower, upper, width};
        }
        total_constraints += Num_Constraints;
        total_entries += Num_Refinable;
        std::set<int> used;
        for (int i = 1; i <= 6; ++i) {
            const Atom_Record& a = list.Atoms(i);
            std::vector<int> codes = {a.Position_Code(1), a.Position_Code(2), a.Position_Code(3),
                                      a.Biso_Code, a.Occ_Code};
            for (int j = 1; j <= 6; ++j) codes.push_back(a.Aniso_Code(j));
            for (int c : codes) {
                EXPECT_GE(c, 0);
                EXPECT_LE(c, Num_Refinable) << "trial " << trial;
                if (c > 0) used.insert(c);
            }
        }
        // Codes lie between 0 and the count, so as many distinct nonzero codes as entries means
        // that every number is used and none is skipped. A set is needed because tied items share
        // a code.
        EXPECT_EQ(static_cast<int>(used.size()), Num_Refinable) << "trial " << trial;
        for (int n = 1; n <= Num_Refinable; ++n) {
            ASSERT_TRUE(made.count(Param_Name(n))) << Param_Name(n);
            const std::vector<float>& m = made[Param_Name(n)];
            EXPECT_FLOAT_EQ(Param_Value(n), m[0]) << Param_Name(n);
            EXPECT_FLOAT_EQ(Param_Bounds(1, n), m[1]) << Param_Name(n);
            EXPECT_FLOAT_EQ(Param_Bounds(2, n), m[2]) << Param_Name(n);
            EXPECT_FLOAT_EQ(Param_Bounds(3, n), m[3]) << Param_Name(n);
            // The item the entry is named after still holds it.
            const std::string name = Param_Name(n);
            const int atom = refcodes_detail::Find_Atom(list, refcodes_detail::Label_Part(name));
            ASSERT_GT(atom, 0) << name;
            EXPECT_EQ(Param_Atom(n), atom) << name;
            const Atom_Record& a = list.Atoms(atom);
            const int index = refcodes_detail::Code_Name_Index(name);
            // Tensor components start at item 6, so B11 reads Aniso_Code(6 - 5) and B23, item 11,
            // reads Aniso_Code(6).
            const int code = index <= 3   ? a.Position_Code(index)
                             : index == 4 ? a.Biso_Code
                             : index == 5 ? a.Occ_Code
                                          : a.Aniso_Code(index - 5);
            EXPECT_EQ(code, n) << name;
        }
    }
    // The sequences did tie and refine (a generator that only failed would prove nothing).
    EXPECT_GT(total_constraints, 40);
    // Over 40 trials the limits ask for more than one tie and more than five surviving entries per
    // trial on average.
    EXPECT_GT(total_entries, 200);
}

}  // namespace
}  // namespace quarnel
