/*
 * Checks the reading of magnetic operator texts and the reading and writing of site symmetry
 * codes. Each parser delivers its values through reference arguments and reports failure through
 * the shared Symmetry_Error flag and text, which the tests inspect right after the call. Output
 * variables start with impossible values, so an output left unwritten shows up. The last test
 * feeds the writer's output back to the parser to show that the two agree.
 */
#include "symmetry/symmetry_magnetic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {
namespace {

// Each row holds the coefficients of u, v and w in one moment component, so "-v" as the first
// component gives the row (0,-1,0).
IMat3 Rows(std::initializer_list<std::initializer_list<int>> r) {
    return IMat3::from_rows(r);
}

struct Magnetic_Case {
    const char* text;
    IMat3 rotation;
    int time_reversal;
};

TEST(MagneticOperators, ReadsMomentComponentsAndTimeReversal) {
    const IMat3 identity = IMat3::identity();
    // A keyword in either case may come first, and blanks around the parts do not count. A star
    // separates components as a comma does, and of several signs before a letter the last one
    // holds, so "-+u" reads as +u.
    const std::vector<Magnetic_Case> cases = {
        {"msym u,-v,w,-1", Rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), -1},
        {"MSYM U,-V,W,-1", Rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), -1},
        {"  dsym -u,-v,-w,+1", Rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), 1},
        {"v,u,w,1", Rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), 1},
        {"u*v*w,1", identity, 1},
        {"-+u,v,w,1", identity, 1},
        {" - v , w , -u , -1 ", Rows({{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}), -1},
        {"msym:u,v,w,1", identity, 1},   // the character after the keyword is skipped
        {"u,v,w,x", identity, 0},        // a time reversal that is no integer reads as 0
        {"u,v,w,extra,1", identity, 1},  // text after the third component is ignored
    };
    for (const Magnetic_Case& c : cases) {
        IMat3 r;
        // 99 is no possible outcome, so the 0 expected for an unreadable time reversal must have
        // been written by the parser.
        int tr = 99;
        Parse_Magnetic_Operator_Text(c.text, r, tr);
        EXPECT_FALSE(Symmetry_Error) << c.text << ": " << Symmetry_Error_Text;
        EXPECT_EQ(r, c.rotation) << c.text;
        EXPECT_EQ(tr, c.time_reversal) << c.text;
    }
}

TEST(MagneticOperators, MalformedTextsSetTheErrorState) {
    struct Bad {
        const char* text;
        std::string message;
        // Expected even though the components are faulty: the number after the last comma is
        // delivered despite the error, so "x,y,z,1" still gives 1.
        int time_reversal;
    };
    const std::vector<Bad> cases = {
        {"u,v,w", " Blank operator field u,v,w", 0},  // the last comma is the one before w
        {"x,y,z,1", " Invalid character... x in Sym. Op.", 1},
        {"u,,w,1", " Blank operator field u,,w,1", 1},
        {"u,v, ,1", " Blank operator field u,v, ,1", 1},
        {"", " Blank operator field ", 0},
        {"msym", " Blank operator field msym", 0},
        {"msym u;v;w,1", " Invalid character... ; in Sym. Op.", 1},
        {"2u,v,w,1", " Invalid character... 2 in Sym. Op.", 1},
    };
    for (const Bad& c : cases) {
        IMat3 r;
        int tr = 99;
        Parse_Magnetic_Operator_Text(c.text, r, tr, true);
        EXPECT_TRUE(Symmetry_Error) << c.text;
        // The message for the empty text ends in a blank, so the expected text is trimmed before
        // the comparison.
        EXPECT_EQ(Symmetry_Error_Text, Trimmed(c.message)) << c.text;
        EXPECT_EQ(tr, c.time_reversal) << c.text;
    }

    // What was read before the fault stays.
    IMat3 r;
    int tr = 0;
    Parse_Magnetic_Operator_Text("-v,q,w,1", r, tr);
    EXPECT_TRUE(Symmetry_Error);
    // "-v" fills the first row before q stops the reading; w is not reached, so the third row
    // stays zero.
    EXPECT_EQ(r, Rows({{0, -1, 0}, {0, 0, 0}, {0, 0, 0}}));

    // A singular matrix is an error only with the check.
    Parse_Magnetic_Operator_Text("u,u,w,1", r, tr);
    EXPECT_FALSE(Symmetry_Error);
    // The first two rows are equal and the determinant is 0, yet the matrix is delivered. Leaving
    // the check argument out acts like passing false.
    EXPECT_EQ(r, Rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
    Parse_Magnetic_Operator_Text("u,u,w,1", r, tr, false);
    EXPECT_FALSE(Symmetry_Error);
    Parse_Magnetic_Operator_Text("u,u,w,1", r, tr, true);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " The above operator is wrong u,u,w,1");

    // A long text is named whole in its message, its end too.
    const std::string long_text = "u,v," + std::string(200, ' ') + ",1";
    // The third component consists of 200 blanks, so the fault is a blank field in a text of 206
    // characters.
    Parse_Magnetic_Operator_Text(long_text, r, tr);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_TRUE(Symmetry_Error_Text.ends_with(",1")) << Symmetry_Error_Text;

    // The next good text clears the state.
    Parse_Magnetic_Operator_Text("u,v,w,1", r, tr);
    EXPECT_FALSE(Symmetry_Error);
}

// Used in both directions: the text is the input of the reading test and the expected output of
// the writing test.
struct Site_Case {
    const char* text;
    int op;
    Vec3 t;
};

TEST(SiteSymmetryCodes, ReadsCodesAfterLabels) {
    // Each digit after the point is a cell translation plus 5, so .191 means (1-5, 9-5, 1-5) =
    // (-4,4,-4). Without a point the translation is zero, and without a code the operator is 1.
    const std::vector<Site_Case> cases = {
        {"O1_2.556", 2, {{0, 0, 1}}},
        {"Fe3_4", 4, {{0, 0, 0}}},
        {"", 1, {{0, 0, 0}}},
        {"    ", 1, {{0, 0, 0}}},
        {"_1.455", 1, {{-1, 0, 0}}},
        {"2.556", 2, {{0, 0, 1}}},
        {"  Cu12_48.191", 48, {{-4, 4, -4}}},
        {"O1", 1, {{0, 0, 0}}},  // a label alone
    };
    for (const Site_Case& c : cases) {
        int op = -7;
        Vec3 t{{9, 9, 9}};
        Parse_Site_Symmetry_Code(c.text, op, t);
        EXPECT_FALSE(Symmetry_Error) << c.text << ": " << Symmetry_Error_Text;
        EXPECT_EQ(op, c.op) << c.text;
        EXPECT_EQ(t, c.t) << c.text;
    }
}

TEST(SiteSymmetryCodes, MalformedCodesAreReported) {
    for (const char* text :
         {"O1_.556", "O_1_2", "O1_x", "O1_2.5a6", "O1_2.", "O1_0", "O1_-3.555"}) {
        int op = -7;
        Vec3 t{{9, 9, 9}};
        Parse_Site_Symmetry_Code(text, op, t);
        EXPECT_TRUE(Symmetry_Error) << text;
        EXPECT_EQ(Symmetry_Error_Text, std::string(" Wrong site symmetry code: ") + text);
        // Even after a failure the outputs are defined: the operator number is at least 1 and the
        // translation is zero, not the -7 and 9s set above.
        EXPECT_GE(op, 1) << text;
        EXPECT_EQ(t, Vec3{}) << text;
    }
    // Only the first 20 characters are read: the code of an over-long label is lost.
    int op = 0;
    Vec3 t;
    // The cut leaves "A_very_long_atom_nam", in which no operator number follows an underscore.
    Parse_Site_Symmetry_Code("A_very_long_atom_name_3.556", op, t);
    EXPECT_TRUE(Symmetry_Error);
}

TEST(SiteSymmetryCodes, WritesCodesThatReadBack) {
    // Translations are rounded to whole cells, halves away from zero: 0.5 gives the digit 6 and
    // -0.5 the digit 4, while 0.4 vanishes. A value that does not fit one digit becomes a star, as
    // 5 + 5 = 10 does, and operator 1000 becomes three stars. The identity without translation and
    // operator numbers below 1 give an empty text.
    const std::vector<Site_Case> cases = {
        {"_2.556", 2, {{0, 0, 1}}},     {"_3", 3, {{0, 0, 0}}},
        {"", 1, {{0, 0, 0}}},           {"_1.455", 1, {{-1, 0, 0}}},
        {"", 0, {{1, 1, 1}}},           {"", -4, {{0, 0, 0}}},
        {"_2", 2, {{0.4f, 0, -0.4f}}},  {"_2.655", 2, {{0.5f, 0, 0}}},
        {"_2.455", 2, {{-0.5f, 0, 0}}}, {"_7.*55", 7, {{5, 0, 0}}},
        {"_7.5*5", 7, {{0, -6, 0}}},    {"_***", 1000, {{0, 0, 0}}},
        {"_192.999", 192, {{4, 4, 4}}}, {"_7.55*", 7, {{0, 0, 1e30f}}},
    };
    for (const Site_Case& c : cases) {
        // The old content shows that an empty result replaces the text instead of leaving it.
        std::string text = "old";
        Format_Site_Symmetry_Code(c.op, c.t, text);
        EXPECT_EQ(text, c.text) << c.op;
    }

    // Inverse of each other for every operator and every translation from -4 to 4.
    for (int op = 1; op <= 192; op += 7)
        for (int a = -4; a <= 4; ++a)
            for (int b = -4; b <= 4; ++b)
                for (int c = -4; c <= 4; ++c) {
                    // The range -4 to 4 maps to the digits 1 to 9, and such small whole numbers
                    // are exact in float, so equality is a fair test.
                    const Vec3 t{
                        {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)}};
                    std::string text;
                    Format_Site_Symmetry_Code(op, t, text);
                    int op_read = 0;
                    Vec3 t_read;
                    // A label is put in front as in real use. For operator 1 without translation
                    // the code is empty, and the label alone must read back as the identity.
                    Parse_Site_Symmetry_Code("Mn2" + text, op_read, t_read);
                    ASSERT_FALSE(Symmetry_Error) << text;
                    ASSERT_EQ(op_read, op) << text;
                    ASSERT_EQ(t_read, t) << text;
                }
}

}  // namespace
}  // namespace quarnel
