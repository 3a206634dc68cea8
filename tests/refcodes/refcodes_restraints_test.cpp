/*
 * Checks how DFIX, AFIX and TFIX lines become restraints: which atoms, sigmas and symmetry codes
 * are stored, which lines are refused and with what message. The readers write into global lists
 * that Allocate_Restraint_Lists sizes from a counting pass, so the tests reset the parser,
 * allocate, read and then look at the counts and records. The last two tests cover the limits of
 * that scheme, with lists never allocated and lists already full.
 */
#include "refcodes/refcodes_restraints.h"

#include <gtest/gtest.h>

#include "refcodes/parser_state.h"
#include "refcodes/refcodes_atoms.h"

namespace quarnel {
namespace {

using refcodes_test::Atoms;
using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// Restraints store atoms by their 1-based place in this list, so C1 to C4 are 1 to 4, Fe1 is 5 and
// O1 is 6.
Atom_List_Record Carbons() {
    return Atoms({{"C1", 0.1f, 0.1f, 0.1f},
                  {"C2", 0.2f, 0.1f, 0.1f},
                  {"C3", 0.3f, 0.1f, 0.1f},
                  {"C4", 0.4f, 0.1f, 0.1f},
                  {"Fe1", 0.5f, 0.5f, 0.5f},
                  {"O1", 0.6f, 0.5f, 0.5f}});
}

// Lists with room for ten restraints of each kind.
void Room_For_Ten() {
    Reset_Parser(1);
    // Allocation is given no atom list, so the made-up names a to d do for counting: 20 names in
    // pairs, 30 in threes and 40 in fours each make ten restraints.
    Allocate_Restraint_Lists(
        Lines({"DFIX 1 a b a b a b a b a b a b a b a b a b a b",
               "AFIX 1 a b c a b c a b c a b c a b c a b c a b c a b c a b c a b c",
               "TFIX 1 a b c d a b c d a b c d a b c d a b c d a b c d a b c d "
               "a b c d a b c d a b c d"}));
    // A failed ASSERT leaves only this helper, and the calling test still runs on.
    ASSERT_EQ(Dist_Restraints.size(), 10);
    ASSERT_EQ(Angle_Restraints.size(), 10);
    ASSERT_EQ(Torsion_Restraints.size(), 10);
}

TEST(Restraints, DistancesWithTheirSigmasAndSymmetryCodes) {
    const Atom_List_Record list = Carbons();
    Room_For_Ten();
    // The four lines give five restraints, as the third holds two pairs. A number after the
    // distance is the sigma; without one it is 0.02, and 0.00001 is raised to 0.0001. The
    // lower-case c1 finds C1, and _123.5556 is cut to the eight characters _123.555.
    Read_DFIX_Line("1.54 C1 C2", list);
    Read_DFIX_Line("2.0 0.00001 Fe1 O1_2.556", list);
    Read_DFIX_Line("1.5 0.01 c1 C2 C3 C4", list);
    Read_DFIX_Line("2.1 Fe1 O1_123.5556", list);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Dist_Restraints, 5);
    struct Expected {
        float obs, sigma;
        int a1, a2;
        const char* code;
    } expected[] = {{1.54f, 0.02f, 1, 2, ""},
                    {2.0f, 0.0001f, 5, 6, "_2.556"},
                    {1.5f, 0.01f, 1, 2, ""},
                    {1.5f, 0.01f, 3, 4, ""},
                    {2.1f, 0.02f, 5, 6, "_123.555"}};
    for (int i = 1; i <= 5; ++i) {
        const Dist_Restraint_Rec& r = Dist_Restraints(i);
        const Expected& e = expected[i - 1];
        EXPECT_FLOAT_EQ(r.Obs, e.obs) << i;
        EXPECT_FLOAT_EQ(r.Sigma, e.sigma) << i;
        EXPECT_EQ(r.Calc, 0.0f);
        EXPECT_EQ(r.Atoms(1), e.a1) << i;
        EXPECT_EQ(r.Atoms(2), e.a2) << i;
        EXPECT_EQ(r.Sym_Code, e.code) << i;
    }
}

TEST(Restraints, AnglesAndTorsionsWithTheirSmallestSigmas) {
    const Atom_List_Record list = Carbons();
    Room_For_Ten();
    // For angles the sigma is 0.2 when left out and at least 0.001, so 0.0001 is raised; for
    // torsions it is 0.5 and at least 0.02, so 0.01 is raised.
    Read_AFIX_Line("109.5 C2 C1 C3", list);
    Read_AFIX_Line("109.5 0.0001 C2 C1_2 C3_3.645", list);
    Read_TFIX_Line("180 C1 C2 C3 C4", list);
    Read_TFIX_Line("60 0.01 C1 C2_2 C3 C4_4.565", list);
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Angle_Restraints, 2);
    ASSERT_EQ(Num_Torsion_Restraints, 2);
    EXPECT_FLOAT_EQ(Angle_Restraints(1).Sigma, 0.2f);
    EXPECT_FLOAT_EQ(Angle_Restraints(2).Sigma, 0.001f);
    EXPECT_EQ(Angle_Restraints(2).Atoms(1), 2);
    EXPECT_EQ(Angle_Restraints(2).Atoms(2), 1);
    EXPECT_EQ(Angle_Restraints(2).Atoms(3), 3);
    // The first atom cannot carry a code, so Sym_Codes(1) belongs to the second atom; an atom
    // written without a code leaves an empty text in its place, as C3 does in the second torsion.
    EXPECT_EQ(Angle_Restraints(2).Sym_Codes(1), "_2");
    EXPECT_EQ(Angle_Restraints(2).Sym_Codes(2), "_3.645");
    EXPECT_FLOAT_EQ(Torsion_Restraints(1).Obs, 180.0f);
    EXPECT_FLOAT_EQ(Torsion_Restraints(1).Sigma, 0.5f);
    EXPECT_FLOAT_EQ(Torsion_Restraints(2).Sigma, 0.02f);
    EXPECT_EQ(Torsion_Restraints(2).Atoms(4), 4);
    EXPECT_EQ(Torsion_Restraints(2).Sym_Codes(1), "_2");
    EXPECT_EQ(Torsion_Restraints(2).Sym_Codes(2), "");
    EXPECT_EQ(Torsion_Restraints(2).Sym_Codes(3), "_4.565");
}

TEST(Restraints, BadLinesStoreNothingAndSayWhy) {
    const Atom_List_Record list = Carbons();
    std::string twenty_one = "1.5";
    // Ten pairs after the distance make 21 words, one piece of text that is refused for its length
    // although its atoms exist.
    for (int i = 0; i < 10; ++i) twenty_one += " C1 C2";
    // Messages are matched to the character, leading and doubled blanks included. Three atoms on a
    // DFIX line leave one without a partner and are reported like an unknown name, and Fe is
    // refused because a label has to match whole, not as the start of Fe1.
    struct Case {
        void (*reader)(std::string_view, const Atom_List_Record&);
        std::string text, message;
    } cases[] = {
        {Read_DFIX_Line, "1.5 C1 C2 C3",
         "  Some atom names in1.5 C1 C2 C3 not found in the asymmetric unit"},
        {Read_DFIX_Line, "C1 C2", "Error in DFIX line: C1 C2"},
        {Read_DFIX_Line, "1.5 0.02", "Illegal DFIX command  1.5 0.02"},
        {Read_DFIX_Line, "1.5 O1_2 C1",
         " The first atom in DFIX command must belong to the asymmetric unit: 1.5 O1_2 C1"},
        {Read_DFIX_Line, "1.5 Fe Fe1",
         "  Some atom names in1.5 Fe Fe1 not found in the asymmetric unit"},
        {Read_DFIX_Line, twenty_one, "Too many words in DFIX line: " + twenty_one},
        {Read_AFIX_Line, "90 C1 C2 X9",
         "  Some atom names in 90 C1 C2 X9 not found in the asymmetric unit"},
        {Read_AFIX_Line, "90 C1_1 C2 C3",
         " The first atom in AFIX command must belong to the asymmetric unit: 90 C1_1 C2 C3"},
        {Read_TFIX_Line, "x C1 C2 C3 C4", "Error in TFIX line: x C1 C2 C3 C4"},
        {Read_TFIX_Line, "60 C1_2 C2 C3 C4",
         " The first atom in TFIX must belong to the asymmetric unit: 60 C1_2 C2 C3 C4"},
        {Read_TFIX_Line, "60 0.1", "Illegal TFIX command  60 0.1"},
    };
    for (const Case& c : cases) {
        // Fresh state for each case: an error flag left from the case before would let a line that
        // was wrongly accepted pass. The room for ten makes sure that a line is refused for its
        // text and not for want of space.
        Room_For_Ten();
        c.reader(c.text, list);
        EXPECT_TRUE(Code_Parser_Error) << c.text;
        EXPECT_EQ(Code_Parser_Error_Text, c.message.substr(0, 150));
        EXPECT_EQ(Num_Dist_Restraints + Num_Angle_Restraints + Num_Torsion_Restraints, 0) << c.text;
    }
}

TEST(Restraints, AListNotAllocatedTakesNoLines) {
    const Atom_List_Record list = Carbons();
    // The reset leaves no lists behind, even after tests that allocated them. A reader then skips
    // the line without an error, unlike the full list below, which raises one.
    Reset_Parser(1);
    Read_DFIX_Line("1.54 C1 C2", list);
    EXPECT_FALSE(Code_Parser_Error);
    EXPECT_EQ(Num_Dist_Restraints, 0);
}

// The counting pass sizes the lists for one file; the lines of a second file find them full.
TEST(Restraints, TheCountedFileFillsTheListsAndASecondFileCannotWritePastThem) {
    Atom_List_Record list = Carbons();
    const SpaceGroup_Record p1 = refcodes_test::Group("P 1");
    // The counting pass must agree with the readers: two pairs and one pair make 3 distances, the
    // lower-case afix counts too, and the word after the exclamation mark is not taken for an
    // atom.
    const File_Lines main_file = Lines({"DFIX 1.54 C1 C2 C3 C4", "afix 109.5 0.5 C1 C2 C3",
                                        "TFIX 180 C1 C2 C3 C4 ! trans", "DFIX 2.0 0.1 Fe1 O1"});
    Reset_Parser(1);
    Allocate_Restraint_Lists(main_file);
    Read_Refinement_Directives(main_file, 1, main_file.Number_Of_Lines, list, p1);
    EXPECT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Num_Dist_Restraints, Dist_Restraints.size());
    EXPECT_EQ(Num_Dist_Restraints, 3);
    EXPECT_EQ(Num_Angle_Restraints, 1);
    EXPECT_EQ(Num_Torsion_Restraints, 1);
    const File_Lines second = Lines({"DFIX 1.6 C3 C4"});
    // The lists keep the size counted for the first file, so a fourth distance is refused, and
    // record 3 must still hold the 2.0 read before.
    Read_Refinement_Directives(second, 1, 1, list, p1);
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Code_Parser_Error_Text, "No room for the restraints of the DFIX line: 1.6 C3 C4");
    EXPECT_EQ(Num_Dist_Restraints, 3);
    EXPECT_FLOAT_EQ(Dist_Restraints(3).Obs, 2.0f);
}

}  // namespace
}  // namespace quarnel
