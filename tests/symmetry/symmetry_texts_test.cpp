/*
 * Checks the reading of operator texts into a rotation matrix and translation, the writing of both
 * back as text, the texts of positions, and the naming of a generator's rotation kind. Small
 * wrappers turn the library's output arguments into return values that one expectation can
 * compare. Errors do not come back through those wrappers: they sit in Symmetry_Error and
 * Symmetry_Error_Text, shared by all the calls. A flag or message must therefore be examined
 * before the next reading replaces it. The reader and writer are also run against each other over
 * the generators of the 230 space groups.
 */
#include "symmetry/symmetry_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "numerics/strings_core.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

struct Parsed {
    IMat3 r;
    Vec3 t;
};

// Returns whatever was filled in, also after a failed reading, so a caller that cares must look at
// Symmetry_Error itself. Start counts characters from 1.
Parsed Parse(std::string_view text, int start = 1, std::optional<bool> check = std::nullopt) {
    Parsed p;
    Parse_Operator_Text(text, start, p.r, &p.t, check);
    return p;
}

IMat3 Rows(std::initializer_list<std::initializer_list<int>> rows) {
    return IMat3::from_rows(rows);
}

TEST(ParseOperatorText, ReadsTripletsInTheirUsualForms) {
    Parsed p = Parse("x,y+1/2,-z");
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(p.r, Rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
    EXPECT_EQ(p.t, (Vec3{{0, 0.5f, 0}}));

    // The constant may stand before or after the letters: 1/3-x+y and -x+y+1/3 both mean the row
    // (-1, 1, 0) with a shift of 1/3. Element access by t(i) and r(i, j) counts from 1, so t(3) is
    // the z shift.
    const Parsed a = Parse("-x+y,-x,z+1/3"), b = Parse("1/3-x+y,-x,1/3+z");
    EXPECT_EQ(a.r, Rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(b.r, a.r);
    EXPECT_FLOAT_EQ(a.t(3), 1.0f / 3);
    EXPECT_FLOAT_EQ(b.t(1), 1.0f / 3);
    EXPECT_FLOAT_EQ(b.t(3), 1.0f / 3);

    // Capital letters and blanks around the components make no difference to the result.
    p = Parse(" X , Y , Z ");
    EXPECT_EQ(p.r, IMat3::identity());
    EXPECT_EQ(p.t, Vec3{});

    // Constants may be decimals without a leading digit (.5) or without decimals after the point
    // (1.), or fractions, and the sign before them counts.
    EXPECT_FLOAT_EQ(Parse("x-0.25,y,z").t(1), -0.25f);
    EXPECT_FLOAT_EQ(Parse("x+.5,y,z").t(1), 0.5f);
    EXPECT_FLOAT_EQ(Parse("x,y,z+5/12").t(3), 5.0f / 12);
    EXPECT_FLOAT_EQ(Parse("-y-1/4,x,z").t(1), -0.25f);
    EXPECT_FLOAT_EQ(Parse("x+1.,y,z").t(1), 1.0f);
    EXPECT_FLOAT_EQ(Parse("x, y, 0.5 - z").t(3), 0.5f);
    // The flag speaks for the latest reading only, here that of "x, y, 0.5 - z"; the lines before
    // it rely on their values.
    EXPECT_FALSE(Symmetry_Error);
    // A multiplier digit does not give the constant its sign.
    p = Parse("1/2-2x,y,z");
    // The minus belongs to the term 2x that follows it, so the constant stays +0.5 and the
    // coefficient becomes -2.
    EXPECT_FLOAT_EQ(p.t(1), 0.5f);
    EXPECT_EQ(p.r(1, 1), -2);
    // "*" separates components as "," does; nothing after the third component is read.
    p = Parse("-y*x*z,junk");
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(p.r, Rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}));
}

// Numbers of any length: the fraction is the quotient of the digits as written, and a number
// beyond the single-precision range is refused.
TEST(ParseOperatorText, LongNumbers) {
    // 4444444444 is above 2147483647, the largest 32-bit signed integer, so digits gathered in
    // such an integer would overflow.
    Parsed p = Parse("x,y,z+1/4444444444");
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_FLOAT_EQ(p.t(3), static_cast<float>(1.0 / 4444444444.0));
    p = Parse("x,y+22222222222/44444444444,z");
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_FLOAT_EQ(p.t(2), 0.5f);
    // A divisor of 400 sevens is beyond even double range, yet the text is accepted: the quotient
    // is too small for a float and becomes exactly 0. Only the value of the constant has to fit,
    // not each of its parts.
    p = Parse("x+1/" + std::string(400, '7') + ",y,z");
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(p.t(1), 0.0f);
    // Sixty nines are about 1e60. A double holds that, but a float ends near 3.4e38, so the
    // constant is refused.
    const std::string huge = "x+" + std::string(60, '9') + ",y,z";
    Parse(huge);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " The above operator is wrong: " + huge);
}

TEST(ParseOperatorText, StartsAfterALabel) {
    // "SYMM " takes characters 1 to 5, so the operator begins at character 6.
    const Parsed p = Parse("SYMM x,-y,z", 6);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(p.r, Rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
}

TEST(ParseOperatorText, DeterminantCheckIsOptional) {
    // The rows (2, 0, 0), (1, 0, 0) and (0, 0, 0) have determinant 0, and the last is zero because
    // "1/4" names no letter. With the check switched off the text is still a valid reading; with
    // the default check, further down, the same text is an error.
    Parsed p = Parse("2x,x,1/4", 1, false);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(p.r, Rows({{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_FLOAT_EQ(p.t(3), 0.25f);
    Parse("2x,x,1/4");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " The above operator is wrong: 2x,x,1/4");
}

// The check left out, given as absent or given outright: the same reading, and without a
// translation to fill. Under valgrind, the absent check once read an undefined flag.
TEST(ParseOperatorText, CheckLeftOutIsTheDeterminantCheck) {
    // One text passes the determinant check (its determinant is 1) and one fails it (0), so the
    // three ways of calling are compared on both outcomes.
    for (const std::string text : {"-y,x-y,z", "2x,x,1/4"}) {
        IMat3 plain, absent, given;
        Parse_Operator_Text(text, 0, plain);
        // Copied at once, because the next call overwrites the shared flag.
        const bool plain_error = Symmetry_Error;
        Parse_Operator_Text(text, 0, absent, nullptr, std::nullopt);
        EXPECT_EQ(Symmetry_Error, plain_error);
        Parse_Operator_Text(text, 0, given, nullptr, std::optional<bool>(true));
        EXPECT_EQ(Symmetry_Error, plain_error);
        // Compared for the failing text too: a refused determinant must leave the same matrix
        // whichever way the check was requested.
        EXPECT_EQ(plain, absent);
        EXPECT_EQ(plain, given);
        EXPECT_EQ(plain_error, text == "2x,x,1/4");
    }
    // The loop only compares the calls with one another; this fixes the actual matrix, and shows
    // that a start of 0 reads from the first character.
    IMat3 r;
    Parse_Operator_Text("-y,x-y,z", 0, r);
    EXPECT_EQ(r, Rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}));
}

TEST(ParseOperatorText, BadTextsSetTheErrorState) {
    struct Case {
        const char* text;
        std::string message;
    };
    // A missing or empty component is reported as blank, an unknown character is named by itself,
    // and the remaining cases quote the text. Among those, x,x,z is well formed but has
    // determinant 0, and x+1/2+1/4 has two constants in one component.
    const Case cases[] = {
        {"x,y", " Blank operator field"},
        {"x,y,", " Blank operator field"},
        {"x,,z", " Blank operator field"},
        {"   ", " Blank operator field"},
        {"", " Blank operator field"},
        {"x;y;z", " Invalid character... ; in operator string"},
        {"x,y,q", " Invalid character... q in operator string"},
        {"x+1/0,y,z", " The above operator is wrong: x+1/0,y,z"},
        {"x+1/,y,z", " The above operator is wrong: x+1/,y,z"},
        {"x+1/2+1/4,y,z", " The above operator is wrong: x+1/2+1/4,y,z"},
        {"x+1.2.3,y,z", " The above operator is wrong: x+1.2.3,y,z"},
        {"x,x,z", " The above operator is wrong: x,x,z"},
        // A constant that is not read whole: read in part, each would stand as another
        // operator (-x+--/2 as -x, 12x as 1+2x, 1.5x as 1+5x).
        {"-x+--/2,-y,z+1/2", " The above operator is wrong: -x+--/2,-y,z+1/2"},
        {"x+/2,y,z", " The above operator is wrong: x+/2,y,z"},
        {"x+.,y,z", " The above operator is wrong: x+.,y,z"},
        {"x+./4,y,z", " The above operator is wrong: x+./4,y,z"},
        {"12x,y,z", " The above operator is wrong: 12x,y,z"},
        {"1.5x,y,z", " The above operator is wrong: 1.5x,y,z"},
        {"x,y,z+1/2x", " The above operator is wrong: x,y,z+1/2x"},
        {"x+-1/2,y,z", " The above operator is wrong: x+-1/2,y,z"},
        {"x,--y,z", " The above operator is wrong: x,--y,z"},
        {"x+,y,z", " The above operator is wrong: x+,y,z"},
        {"x,y,z-", " The above operator is wrong: x,y,z-"},
        {"x+1/-2,y,z", " The above operator is wrong: x+1/-2,y,z"},
    };
    for (const Case& c : cases) {
        // Without this, the flag left by the previous case would satisfy the expectation even if
        // the current text were accepted.
        Clear_Symmetry_Error();
        Parse(c.text);
        EXPECT_TRUE(Symmetry_Error) << c.text;
        EXPECT_EQ(Symmetry_Error_Text, c.message) << c.text;
    }
    // What was read before the failure stays; the rest is zero.
    const Parsed p = Parse("-y,x+1/2,q");
    EXPECT_EQ(p.r, Rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(p.t, (Vec3{{0, 0.5f, 0}}));
    // The message carries a long text whole.
    const std::string long_text = std::string("x,y,z") + std::string(300, '+') + "x,y,z";
    // Reading starts at the first plus sign, after the five characters of "x,y,z", but the message
    // must still hold all 310 characters, the skipped ones included.
    Parse(long_text, 6);
    EXPECT_NE(Symmetry_Error_Text.find(long_text), std::string::npos) << Symmetry_Error_Text;
    // A success clears an earlier error.
    Parse("x,y,z");
    EXPECT_FALSE(Symmetry_Error);
}

std::string Format(const IMat3& r, const Vec3& t) {
    std::string s;
    Format_Operator_Text(r, t, s);
    return s;
}

TEST(FormatOperatorText, WritesCompactTriplets) {
    EXPECT_EQ(Format(Rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), Vec3{{0, 0.5f, 0}}), "-x,y+1/2,-z");
    // A whole translation is written as it stands, not reduced into the unit cell.
    EXPECT_EQ(Format(IMat3::identity(), Vec3{{1, 0, 0}}), "x+1,y,z");
    // A shift of 0.0001 counts as zero and is left out, while floats such as 1/6 and 5/12 are
    // recognised as fractions.
    EXPECT_EQ(Format(IMat3::identity(), Vec3{{0.0001f, 0, 0}}), "x,y,z");
    EXPECT_EQ(Format(Rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}), Vec3{{0, 0, 1.0f / 6}}),
              "x-y,x,z+1/6");
    EXPECT_EQ(Format(Rows({{2, 0, 0}, {0, -2, 0}, {0, 0, 1}}), Vec3{{-0.25f, 0.75f, 5.0f / 12}}),
              "2x-1/4,-2y+3/4,z+5/12");
    // A component with no letter and no shift is written as nothing at all, unlike in position
    // texts, which show a 0.
    EXPECT_EQ(Format(Rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3{}), ",y,z");
    std::string s;
    // The last argument limits the length: "-x+y,-x,z+2/3" is cut after 8 characters, which ends
    // it at the second comma.
    Format_Operator_Text(Rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}), Vec3{{0, 0, 2.0f / 3}}, s, 8);
    EXPECT_EQ(s, "-x+y,-x,");
}

// Every generator of the table reads into an operator that writes back as the same text, and
// that text reads into the same operator again.
TEST(FormatOperatorText, GeneratorsOfAllGroupsRoundTrip) {
    int generators = 0;
    for (int number = 1; number <= 230; ++number) {
        std::string row;
        Lookup_IT_Generators(std::to_string(number), row);
        ASSERT_FALSE(Tables_Error) << number;
        std::size_t start = 0;
        // The last generator has no semicolon after it: end then becomes row.size() and start one
        // more, which ends the loop.
        while (start <= row.size()) {
            std::size_t end = row.find(';', start);
            if (end == std::string::npos) end = row.size();
            // The writer puts out no blanks, so they must go before the texts can be compared.
            const std::string text = Remove_Blanks(row.substr(start, end - start));
            start = end + 1;
            if (text.empty()) continue;
            const Parsed p = Parse(text);
            ASSERT_FALSE(Symmetry_Error) << text << ": " << Symmetry_Error_Text;
            const std::string back = Format(p.r, p.t);
            EXPECT_EQ(back, text) << "group " << number;
            // Equality is exact here, so a fraction must give the identical float each time it is
            // read.
            const Parsed again = Parse(back);
            EXPECT_EQ(again.r, p.r);
            EXPECT_EQ(again.t, p.t);
            ++generators;
        }
    }
    // Guards against a loop that finds nothing to compare and so passes without testing.
    EXPECT_GT(generators, 230);
}

std::string Position(std::initializer_list<std::initializer_list<float>> rows, Vec3 t) {
    std::string s;
    Format_Position_Text(Mat3::from_rows(rows), t, s);
    return s;
}

TEST(FormatPositionText, WritesCoefficientsAtTheirLetters) {
    EXPECT_EQ(Position({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, Vec3{{0, 0.25f, 0}}), "x,1/4,z");
    // A zero row gives "0", and a coefficient of 0.5 is written as a divisor after its letter,
    // x/2; likewise 2/3 gives 2x/3.
    EXPECT_EQ(Position({{1, -1, 0}, {0, 0, 0}, {0.5f, 0, 0}}, Vec3{}), "x-y,0,x/2");
    EXPECT_EQ(Position({{2.0f / 3, 0, 0}, {1, 2, 0}, {-0.5f, 0, 0}}, Vec3{}), "2x/3,x+2y,-x/2");
    EXPECT_EQ(Position({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, Vec3{{0.5f, 0, 0}}), "-x+1/2,y,-z");
    EXPECT_EQ(Position({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}, Vec3{{0, 0, 1.0f / 6}}), "x-y,x,z+1/6");
    EXPECT_EQ(Position({{1, 0, 0}, {2, 0, 0}, {0, 0, 0}}, Vec3{{0, 0, 0.25f}}), "x,2x,1/4");
    EXPECT_EQ(Position({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, Vec3{{1.0f / 3, 2.0f / 3, 0}}),
              "1/3,2/3,z");
    EXPECT_EQ(Position({{0.5f, 0.5f, 0}, {0, 0, 0}, {0, 0, 1}}, Vec3{}), "x/2+y/2,0,z");
}

std::string Generator_Type(std::string_view text, bool expect_ok) {
    // Starts as the opposite of the expected result, so a call that leaves it unset fails the
    // test.
    bool ok = !expect_ok;
    std::string type;
    Read_Generator_Text(text, ok, &type);
    EXPECT_EQ(ok, expect_ok) << text;
    EXPECT_EQ(Symmetry_Error, !expect_ok) << text;
    return type;
}

TEST(ReadGeneratorText, NamesTheRotationKind) {
    // The expected names follow determinant and trace: -x,-y,z has 1 and -1, a twofold axis. The
    // translation does not decide between rotation and screw, hence "2 or 21". By the same rule
    // x+y,y,z, with determinant 1 and trace 3, is named 1 although it is not the identity.
    EXPECT_EQ(Generator_Type("-x,-y,z", true), "2 or 21  [undet. loc.]");
    EXPECT_EQ(Generator_Type("1/2-x,y,z", true), "m or g  [undet. loc.]");
    EXPECT_EQ(Generator_Type("x+y,y,z", true), "1  [undet. loc.]");
    EXPECT_EQ(Generator_Type("-y,x-y,z+1/3", true), "3 or 31/32  [undet. loc.]");
    EXPECT_EQ(Generator_Type("y,-x,z+1/4", true), "4 or 41,42...  [undet. loc.]");
    EXPECT_EQ(Generator_Type("x-y,x,z+1/6", true), "6 or 61,62,...  [undet. loc.]");
    EXPECT_EQ(Generator_Type("-x,-y,-z", true), "-1  [undet. loc.]");
    EXPECT_EQ(Generator_Type("y,-x,-z", true), "-4  [undet. loc.]");
    EXPECT_EQ(Generator_Type("y,-x+y,-z", true), "-3  [undet. loc.]");
    EXPECT_EQ(Generator_Type("-x+y,-x,-z", true), "-6  [undet. loc.]");
    EXPECT_EQ(Generator_Type("x+1/2,-y,z-1/4", true), "m or g  [undet. loc.]");
    bool ok = false;
    Read_Generator_Text("-x,-y,z", ok);  // without a type output
    EXPECT_TRUE(ok);
}

TEST(ReadGeneratorText, RefusesNonCrystallographicMatrices) {
    Generator_Type("x,y,2z", false);
    EXPECT_EQ(Symmetry_Error_Text,
              "The matrix corresponding to a generator has a determinant with absolute value "
              "different of 1.0");
    // The determinant is 1/2 here, but the message that stands is the one about non-integer
    // values.
    Generator_Type("x/2,y,z", false);
    EXPECT_EQ(Symmetry_Error_Text,
              "The matrix corresponding to a generator has non-integer values!");
    // A pair outside the table leaves the given type text in place before the suffix.
    bool ok = true;
    std::string type = "kept";
    Read_Generator_Text("x,y", ok, &type);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Symmetry_Error);
    // The suffix is added even on failure, so a non-empty type does not mean success; ok has to be
    // tested.
    EXPECT_EQ(type, "kept  [undet. loc.]");
}

}  // namespace
}  // namespace quarnel
