/*
 * Exercises the refinement directives for a molecular crystal, which has free atoms and molecules,
 * and for a single molecule read on its own. Both forms put their parameters in the same global
 * vector, so a test that starts over must reset the parser and take a fresh crystal or molecule,
 * since the old one still holds codes. The two Read overloads choose the reader by the type of
 * their first argument. In the crystal a selector word such as ATM, MOL or MOL2 comes before the
 * options; the single molecule takes none.
 */
#include "refcodes/refcodes_molecules.h"

#include <gtest/gtest.h>

#include "refcodes/parser_state.h"
#include "refcodes/refcodes_reports.h"
#include "support/console_files.h"

namespace quarnel {
namespace {

using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// Sizes the molecule from the number of labels before filling it. Coordinate j of atom i is 0.1i +
// 0.01j, so y of the second atom is 0.22, and its Biso is 3.
void Fill_Molecule(Molecule_Record& m, std::initializer_list<const char*> labels) {
    Setup_Molecule(m, static_cast<int>(labels.size()));
    int i = 0;
    for (const char* l : labels) {
        ++i;
        m.Atom_Label(i) = l;
        for (int j = 1; j <= 3; ++j) m.Atom_Coordinates(j, i) = 0.1f * i + 0.01f * j;
        m.Biso(i) = 1.0f + i;
        m.Occ(i) = 1.0f;
    }
    m.Centre = Vec3{{0.11f, 0.23f, 0.37f}};
    m.Orientation = Vec3{{10, 20, 30}};
}

// One free atom Fe1 and two molecules: C1 C2 and C3 C1, in P 1.
Molecular_Crystal_Record Crystal() {
    Molecular_Crystal_Record c;
    Reset_Molecular_Crystal(c, 1, 2);
    Set_SpaceGroup("P 1", c.Space_Group);
    c.Free_Atoms(1).Label = "Fe1";
    c.Free_Atoms(1).Position = Vec3{{0.1f, 0.2f, 0.3f}};
    Fill_Molecule(c.Molecules(1), {"C1", "C2"});
    Fill_Molecule(c.Molecules(2), {"C3", "C1"});
    return c;
}

// Works on the caller's crystal, so a second call continues from the codes left by the first.
void Read(Molecular_Crystal_Record& c, std::initializer_list<std::string> texts) {
    const File_Lines lines = Lines(texts);
    Read_MolCrys_Refinement_Directives(lines, 1, lines.Number_Of_Lines, c);
}

TEST(MolCrysDirectives, SelectorsReachFreeAtomsMoleculeAtomsAndMolecules) {
    Reset_Parser(60);
    Molecular_Crystal_Record c = Crystal();
    // The centre of molecule 2 takes 1 to 3 and the coordinates of the four molecule atoms 4 to
    // 15. Fixing the free atom, which has no codes yet, changes nothing, and its Biso becomes 16.
    Read(c, {"vary MOL2 cent", "vary MOL xyz", "fix free xyz", "vary ATM biso Fe1 0 2"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Refinable, 3 + 12 + 1);
    EXPECT_EQ(Param_Name(1), "Xc_entre_Mol2");
    EXPECT_EQ(Param_Name(3), "Zc_entre_Mol2");
    // A parameter of a molecule as a whole stores the negated molecule number in place of an atom
    // number.
    EXPECT_EQ(Param_Atom(1), -2);
    EXPECT_EQ(Param_Name(4), "X_C1");
    // Atoms are numbered through the crystal with free atoms first: Fe1 is 1, C1 and C2 are 2 and
    // 3, C3 and the second C1 are 4 and 5. Entries 4 and 13 share the name X_C1, so only this
    // number tells them apart.
    EXPECT_EQ(Param_Atom(4), 2);
    EXPECT_EQ(Param_Name(13), "X_C1");
    EXPECT_EQ(Param_Atom(13), 5);
    EXPECT_EQ(c.Molecules(2).Coordinates_Code(1, 2), 13);
    EXPECT_EQ(Param_Name(16), "B_Fe1");
    EXPECT_FLOAT_EQ(Param_Bounds(2, 16), 2);
    // A label found in both molecules: with selector 0 the last molecule holding it.
    Read(c, {"fix MOL X_C1"});
    EXPECT_EQ(c.Molecules(2).Coordinates_Code(1, 2), 0);
    EXPECT_EQ(c.Molecules(1).Coordinates_Code(1, 1), 4);
    EXPECT_EQ(Num_Refinable, 15);
    // For a quantity of the whole molecule the atom label does not narrow the choice: MOL refines
    // Theta in both molecules although C3 is only in the second. A number behind MOL does narrow
    // it.
    Read(c, {"vary MOL Theta_C3", "vary MOL1 Yc_C2"});
    EXPECT_EQ(Param_Name(16), "Theta_Orient_Mol1");
    EXPECT_EQ(Param_Name(17), "Theta_Orient_Mol2");
    EXPECT_EQ(Param_Name(18), "Yc_entre_Mol1");
    Read(c, {"vary MOL Xc_C3"});
    // The code-name gives the x centre the name Xc_Mol1, while the option cent named it
    // Xc_entre_Mol2 above.
    EXPECT_EQ(Param_Name(19), "Xc_Mol1");
    EXPECT_EQ(Num_Refinable, 19) << "the x centre of Mol2 was refined already";
    EXPECT_EQ(c.Molecules(2).Centre_Code(1), 1);
}

// The third column counts the entries present after the refusal. ATM all keeps the eleven it made
// for Fe1 before it was refused. An empty message marks a case where neither the error flag nor
// the text is checked.
TEST(MolCrysDirectives, RefusalsEndTheReading) {
    struct Case {
        const char* line;
        const char* message;
        int refined;
    } cases[] = {
        {"vary xyz Fe1", "Option Not defined", 0},
        {"vary ATM all Fe1", "Option Not defined", 11},
        {"vary MOL bani C1", "Option Not defined", 0},
        {"vary MOL B11_C1", "Option Not defined", 0},
        {"vary ATM cent", "", 0},
        {"vary MOL3 xyz", "No molecule 3 in the molecular crystal", 0},
        {"vary MOL xyz Zn1", " Atom label not found for Zn1", 0},
        {"vary MOL Q_C1", "Code-name not found for Q_C1", 0},
        {"vary MOL xyz 1 2 3 4 5", "Only numbers in 1 2 3 4 5", 0},
    };
    for (const Case& c : cases) {
        Reset_Parser(60);
        Molecular_Crystal_Record cr = Crystal();
        // The second line would refine the occupancies of the molecule atoms, so a count above the
        // expected one shows that reading went on after the refusal.
        Read(cr, {c.line, "vary MOL occ"});
        EXPECT_EQ(Num_Refinable, c.refined) << c.line;
        if (*c.message) {
            EXPECT_TRUE(Code_Parser_Error) << c.line;
            EXPECT_EQ(Code_Parser_Error_Text, c.message) << c.line;
        }
    }
}

TEST(MolCrysDirectives, EqualChildrenTakeTheFathersParameter) {
    Reset_Parser(60);
    Molecular_Crystal_Record c = Crystal();
    // The angles take 1 to 6 and Occ_Fe1 takes 7. Tying Theta of molecule 1 to that of molecule 2
    // releases entry 1, so the father itself moves from 4 to 3, and the child must receive the
    // lowered number. Occ_Fe1 ends as 6.
    Read(c, {"vary MOL1 orie", "vary MOL2 orie", "vary ATM occ", "EQUAL Theta_MOL2 Theta_MOL1 -1",
             "equal Occ_Fe1 Occ_C2 0.5"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Num_Refinable, 6);
    EXPECT_EQ(c.Molecules(1).Orientation_Code(1), 3);
    EXPECT_EQ(c.Molecules(1).Orientation_Mult(1), -1.0f);
    EXPECT_EQ(c.Molecules(2).Orientation_Code(1), 3);
    EXPECT_EQ(Param_Name(3), "Theta_Orient_Mol2");
    EXPECT_EQ(c.Molecules(1).Occ_Code(2), 6);
    EXPECT_EQ(c.Molecules(1).Occ_Mult(2), 0.5f);
    EXPECT_EQ(Num_Constraints, 2);
    // Releasing a parameter held by an S component lowers every higher code.
    c.Molecules(2).S_Code(1, 2) = 7;
    Num_Refinable = 7;
    c.Molecules(1).Centre_Code(3) = 8;
    Num_Refinable = 8;
    Release_MolCrys_Param(7, c);
    EXPECT_EQ(c.Molecules(2).S_Code(1, 2), 0);
    EXPECT_EQ(c.Molecules(1).Centre_Code(3), 7);
    EXPECT_EQ(Num_Refinable, 7);
}

TEST(MolCrysDirectives, ReportListsFreeAtomsMoleculeAtomsAndMolecules) {
    Reset_Parser(60);
    Molecular_Crystal_Record c = Crystal();
    Read(c, {"vary ATM X_Fe1", "vary MOL2 B_C3 cent"});
    ASSERT_EQ(Num_Refinable, 5);
    console_test::Console_Capture out;
    Write_Refinable_Parameters(c);
    const auto lines = out.lines();
    // Five heading lines, the free atom, a blank line, B_C3, another blank line, and the three
    // centre rows.
    ASSERT_EQ(lines.size(), 5u + 1 + 1 + 1 + 1 + 3);
    EXPECT_EQ(lines[1], " =>  Refinable Parameters:     5");
    EXPECT_EQ(lines[5].substr(0, 9), "    X_Fe1");
    EXPECT_EQ(lines[6], " ");
    EXPECT_EQ(lines[7].substr(0, 8), "    B_C3");
    EXPECT_EQ(lines[8], " ");
    EXPECT_EQ(lines[9].substr(0, 12), "    Xc_entre");
    // The value column overwrites a parameter name beyond column 38.
    EXPECT_EQ(lines[9].substr(26, 13), "Xc_entre_Mol ");
}

// The third label has eight characters, for the lookup of a name that is too long.
Molecule_Record Molecule() {
    Molecule_Record m;
    Fill_Molecule(m, {"C1", "C2", "C1ABCDEF"});
    return m;
}

void Read(Molecule_Record& m, std::initializer_list<std::string> texts) {
    const File_Lines lines = Lines(texts);
    // Built at the first call and kept for the later ones, as the group is the same for all of
    // them.
    static const SpaceGroup_Record p1 = refcodes_test::Group("P 1");
    Read_Molecule_Directives(lines, 1, lines.Number_Of_Lines, m, p1);
}

TEST(MoleculeDirectives, OptionsAndCodeNamesGiveTheirNamesAndConditions) {
    Reset_Parser(60);
    Molecule_Record m = Molecule();
    // The second xyz adds nothing, and all C2 adds only occupancy and Biso because the coordinates
    // of C2 are refined already. That makes 9 + 3 + 2 + 3 entries.
    Read(m, {"vary xyz", "vary xyz", "vary cent", "vary all C2", "vary orie 0 360 1 1"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Refinable, 9 + 3 + 2 + 3);
    EXPECT_EQ(Param_Name(10), "Xc_Mol");
    // A lone molecule's own parameters carry atom number 0, not a negated molecule number as in
    // the crystal.
    EXPECT_EQ(Param_Atom(10), 0);
    EXPECT_EQ(Param_Name(13), "Occ_C2");
    EXPECT_EQ(Param_Name(14), "B_C2");
    EXPECT_EQ(Param_Name(15), "Theta_Orient_Mol");
    EXPECT_EQ(Param_Boundary(15), 0);
    Reset_Parser(60);
    m = Molecule();
    // Theta is refined already when its code-name arrives, so the second line adds no entry but
    // renames entry 1 and sets its condition to 1. On a first refinement the condition is stored
    // as 0, as the cases before and after this one show.
    Read(m, {"vary orie 0 360 1 1", "vary Theta_C1 0 360 1 1", "vary X_C1ABCDEF"});
    EXPECT_EQ(Param_Name(1), "Theta_Mol");
    EXPECT_EQ(Param_Boundary(1), 1);
    EXPECT_FLOAT_EQ(Param_Bounds(2, 1), 360);
    EXPECT_EQ(Num_Refinable, 3) << "X_C1ABCDEF names the atom C1ABCD, which is not there";
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Code_Parser_Error_Text, " Atom label not found for X_C1ABCDEF");
    Reset_Parser(60);
    m = Molecule();
    Read(m, {"vary Theta_C1 0 360 1 1"});
    EXPECT_EQ(Param_Name(1), "Theta_Mol");
    EXPECT_EQ(Param_Boundary(1), 0);
}

TEST(MoleculeDirectives, FixBaniAndRefusals) {
    Reset_Parser(60);
    Molecule_Record m = Molecule();
    Read(m, {"vary xyz", "fix xyz C1"});
    EXPECT_EQ(Num_Refinable, 6);
    // With the three entries of C1 gone, the codes of the other two atoms drop by three: 4 becomes
    // 1 and 9 becomes 6.
    EXPECT_EQ(m.Coordinates_Code(1, 2), 1);
    EXPECT_EQ(m.Coordinates_Code(3, 3), 6);
    // The occupancy is added, then bani ends the reading without an error, so the biso line is not
    // reached and the count is 7.
    Read(m, {"vary occ C1 bani", "vary biso"});
    EXPECT_FALSE(Code_Parser_Error);
    EXPECT_EQ(Num_Refinable, 7);
    Read(m, {"vary B11_C1"});
    EXPECT_EQ(Code_Parser_Error_Text, "Option not defined");
}

TEST(MoleculeDirectives, EqualRelations) {
    Reset_Parser(60);
    Molecule_Record m = Molecule();
    // A number applies to the target named just before it: Yc gets 0.5, while Zc has none and gets
    // 1. Two of the five entries are released.
    Read(m, {"vary cent", "vary X_C1 X_C2", "EQUAL Xc_C1 Yc_C1 0.5 Zc_C1"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(m.Centre_Code, (IVec3{{1, 1, 1}}));
    EXPECT_EQ(m.Centre_Mult, (Vec3{{1, 0.5f, 1}}));
    EXPECT_EQ(Num_Refinable, 3);
    EXPECT_EQ(Num_Constraints, 2);
    // The first line releases X_C1 and lowers X_C2 from 3 to 2. The second finds the two already
    // sharing a code, so it changes only the multiplier and releases nothing more.
    Read(m, {"EQUAL X_C2 X_C1", "EQUAL X_C2 X_C1 0.25"});
    EXPECT_EQ(m.Coordinates_Code(1, 1), 2);
    EXPECT_EQ(m.Coordinates_Mult(1, 1), 0.25f);
    EXPECT_EQ(Num_Refinable, 2);
    // The first four lines fail on the father, the last two on the child. They run on one molecule
    // with no reset between them, so each message has to replace the one before.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"EQUAL Th_L_C1 X_C2", "Code-name not found for parameter name: Th_L_C1"},
        {"EQUAL X_C9 X_C2", "Incompatible relation: X_C9"},
        {"EQUAL B11_C1 X_C2", "Incompatible Code-name for parameter name: B11_C1"},
        {"EQUAL Y_C1 X_C2", "No refinable parameter was selected for Y_C1"},
        {"EQUAL X_C2 Bns_C1", "Incompatible Code-name for Bns_C1"},
        {"EQUAL X_C2 B_C9", "Incompatible relation: B_C9"},
    };
    for (const Case& c : cases) {
        Read(m, {c.line});
        EXPECT_TRUE(Code_Parser_Error) << c.line;
        EXPECT_EQ(Code_Parser_Error_Text, c.message);
        EXPECT_EQ(Num_Refinable, 2);
    }
}

TEST(MoleculeDirectives, ReportWithItsOwnRowsAndRelations) {
    Reset_Parser(60);
    Molecule_Record m = Molecule();
    Read(m, {"vary X_C1 B_C1 Occ_C1", "vary cent", "EQUAL Xc_C1 Yc_C1", "EQUAL B_C1 Occ_C1"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    console_test::Console_Capture out;
    Write_Refinable_Parameters(m);
    const auto lines = out.lines();
    // Five heading lines, three atom rows, a blank line and three centre rows, then a second table
    // with five heading lines and two relations. Yc and the occupancy keep their rows although
    // they no longer have entries of their own.
    ASSERT_EQ(lines.size(), 5u + 3 + 1 + 3 + 5 + 2);
    EXPECT_EQ(lines[6].substr(0, 10), "    Occ_C1");
    EXPECT_EQ(lines[7].substr(0, 8), "    B_C1");
    EXPECT_EQ(lines[8], " ");
    EXPECT_EQ(lines[10].substr(0, 12), "    Yc_entre");
    // Biso is the father by name, so the visit leaves the atom before its occupancy; the own
    // rows are named Xc_entre, the parameter Xc_Mol, so every own item gets a relation row.
    EXPECT_EQ(lines[17].substr(20, 8), "Xc_entre");
    EXPECT_EQ(lines[17].substr(30, 6), "Xc_Mol");
    EXPECT_EQ(lines[18].substr(20, 8), "Yc_entre");
}

}  // namespace
}  // namespace quarnel
