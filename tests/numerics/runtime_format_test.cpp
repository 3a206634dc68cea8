/*
 * Checks text output and input driven by format descriptors, and free-format list input, against
 * fixed texts, values and statuses, then against printf and by reading written numbers back.
 * Tables of cases run through small loops, while the input tests reuse their variables from one
 * expectation to the next, so the order of those lines matters. Error texts come from the shared
 * rt::IO_Message, which is examined right after the call that failed. The unit test writes
 * records, rewinds and reads them in the same order.
 */
#include "numerics/runtime_format.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "numerics/runtime_units.h"

namespace rt = quarnel::runtime;
using rt::Format_Text;
using rt::Format_Text_Checked;
using rt::Read_Formatted;
using rt::Read_List;

namespace {

// The value is a double, so these tables exercise double precision only. Single precision, where
// the digits of the value itself differ, has separate tests.
struct Real_Case {
    const char* format;
    double x;
    const char* expected;
};

// Requires status 0 as well as the text. A field filled with asterisks therefore counts as normal
// output and not as a failure: 123.4 in f4.1 gives "****" with status 0.
void check_reals(const std::vector<Real_Case>& cases) {
    for (const Real_Case& c : cases) {
        std::string out;
        EXPECT_EQ(Format_Text_Checked(out, c.format, c.x), 0) << c.format << " " << c.x;
        EXPECT_EQ(out, c.expected) << c.format << " of " << c.x;
    }
}

// As an expected value infinity can be compared with ==, but NaN is unequal even to itself, so the
// input tests have to use std::isnan for it.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(FormatOutput, FixedPointRoundingSignAndLeadingZero) {
    // The scaled cases show why the point must move in the decimal digits and not by a division.
    // 12345 with -2p is exactly 123.45, a tie that goes to 123.4, whereas the double 123.45 lies
    // slightly above the tie and prints as 123.5. Likewise 25 with -1p is 2.5 and gives "2.", and
    // 35 is 3.5 and gives "4.".
    check_reals({
        {"(f5.2)", 0.125, " 0.12"},  // exact tie: to even
        {"(f5.2)", 0.375, " 0.38"},
        {"(f3.0)", 2.5, " 2."},
        {"(f3.0)", 3.5, " 4."},
        {"(f5.2)", 2.675, " 2.67"},   // 2.67499999999999982... in binary
        {"(f5.1)", 123.45, "123.5"},  // 123.45000000000000284...
        {"(f10.4)", 3.14159265, "    3.1416"},
        {"(f5.2)", -0.0, "-0.00"},
        {"(f5.2)", -0.001, "-0.00"},
        {"(f4.2)", -0.001, "-.00"},
        {"(f5.2)", 0.5, " 0.50"},
        {"(f3.2)", 0.5, ".50"},
        {"(f3.1)", -0.04, "-.0"},
        {"(f4.1)", 123.4, "****"},
        {"(f8.3)", 1.0e300, "********"},
        {"(f2.0)", 0.3, "0."},
        {"(f2.0)", -0.3, "**"},
        {"(f1.0)", 0.3, "*"},
        {"(f6.0)", 0.0, "    0."},
        {"(f0.2)", 0.5, ".50"},
        {"(f0.2)", -3.14159, "-3.14"},
        {"(f0.0)", 0.3, "0."},
        {"(sp,f6.2)", 1.5, " +1.50"},
        {"(sp,f0.1)", 0.5, "+.5"},
        // The scale factor moves the point of the exactly rounded value.
        {"(2pf8.2)", 1.2345, "  123.45"},
        {"(-2pf10.1)", 12345.0, "     123.4"},
        {"(-1pf6.0)", 25.0, "    2."},
        {"(-1pf6.0)", 35.0, "    4."},
        {"(-2pf6.0)", 51.0, "    1."},
        {"(-3pf6.0)", 51.0, "    0."},
    });
}

// The E form puts its first digit after the point, so its exponent is one higher than in
// scientific notation. Hence 1.234e99 is 0.1234 with exponent 100, which fits the default form
// only by dropping the letter, while 1.0e-100 is 0.1000E-99 and keeps it.
TEST(FormatOutput, ExponentForms) {
    // A carry in rounding must renormalize the number: 0.96 with one digit becomes 0.1E+01, and
    // 999.9996 in en12.3 becomes 1.000E+03 because 1000.000 would have four digits before the
    // point. A positive scale factor k puts k digits before the point and d-k+1 after it, so
    // 2pe12.4 of 12.345 is 12.345E+00. With -1p one zero follows the point and three digits
    // remain.
    check_reals({
        {"(e12.4)", 12.3456, "  0.1235E+02"},
        {"(e10.4)", -12.3456, "-.1235E+02"},
        {"(e9.4)", 12.3456, ".1235E+02"},
        {"(e8.4)", 12.3456, "********"},
        {"(e10.4)", 0.0, "0.0000E+00"},
        {"(e10.4)", -0.0, "-.0000E+00"},
        {"(e10.4)", 1.234e99, "0.1234+100"},
        {"(e10.4)", 1.0e-100, "0.1000E-99"},
        {"(e11.4)", 1.0e-101, " 0.1000-100"},
        {"(e12.4e3)", 12.3456, " 0.1235E+002"},
        {"(e12.4e1)", 1.0e10, "************"},
        {"(e8.1)", 0.96, " 0.1E+01"},
        {"(e10.3)", 0.9996, " 0.100E+01"},
        {"(d12.4)", 12.5, "  0.1250D+02"},
        {"(1pe12.4)", 12.3456, "  1.2346E+01"},
        {"(2pe12.4)", 12.345, "  12.345E+00"},
        {"(-1pe12.4)", 12.345, "  0.0123E+03"},
        {"(e0.4)", 12.3456, "0.1235E+2"},
        {"(es12.4)", 12.3456, "  1.2346E+01"},
        {"(es10.3)", 0.0, " 0.000E+00"},
        {"(es9.2)", -0.00123, "-1.23E-03"},
        {"(es10.3e1)", 1.0e10, "**********"},
        {"(es11.3)", 9.9996e99, "  1.000+100"},
        {"(es0.4)", 12.3456, "1.2346E+1"},
        {"(en12.3)", 999.96, " 999.960E+00"},
        {"(en12.3)", 999.9996, "   1.000E+03"},
        {"(en12.3)", 99.9996, " 100.000E+00"},
        {"(en12.3)", 0.0123, "  12.300E-03"},
        {"(en12.3)", -1234.5, "  -1.234E+03"},  // tie to even
        {"(en10.2)", 0.0, "  0.00E+00"},
        // Exponent widths beyond those of any number: every digit written, or the field starred.
        {"(e40.3e25)", 1.5, "        0.150E+0000000000000000000000001"},
        {"(es40.2e30)", -2.5, "   -2.50E+000000000000000000000000000000"},
        {"(en45.1e30)", 1500.0, "          1.5E+000000000000000000000000000003"},
        {"(e2.1e422)", 1.0, "**"},
    });
}

// The choice between F and E form depends on the value after rounding to d digits. With four
// digits 9999.5 ties to 10000 and takes the E form, while 0.099996 rounds up to 0.1000 and takes
// the F form. With two digits 98.5 ties down to 98 and stays, but 99.5 becomes 100 and changes
// form.
TEST(FormatOutput, GeneralFormChoosesFixedOrExponent) {
    // In F form the columns of the exponent stay blank at the right: four by default, five with
    // e3. That is why 5.0 in g5.1 is starred, as only one column is left for "5.".
    check_reals({
        {"(g12.4)", 3.14159, "   3.142    "},
        {"(g12.4)", 999.95, "   1000.    "},  // rounds to 4 digits 1000: still F form
        {"(g12.4)", 9999.5, "  0.1000E+05"},  // tie rounds to 10000: E form
        {"(g12.4)", 0.1, "  0.1000    "},
        {"(g12.4)", 0.09996, "  0.9996E-01"},
        {"(g12.4)", 0.099996, "  0.1000    "},  // rounds up into the F range
        {"(g12.4)", 1.25e7, "  0.1250E+08"},
        {"(g10.3)", 0.0, "  0.00    "},
        {"(g10.1)", 0.0, "    0.    "},
        {"(g10.2)", 99.5, "  0.10E+03"},
        {"(g10.2)", 98.5, "   98.    "},
        {"(g5.1)", 5.0, "*****"},
        {"(g11.3e3)", 1.5, "  1.50     "},
        {"(g11.3e3)", 1.0e10, " 0.100E+011"},
        {"(1pg12.4)", 12.5, "   12.50    "},  // the scale factor does not touch F form
        {"(1pg12.4)", 1.25e7, "  1.2500E+07"},
        {"(g12.4)", -0.0, "  -0.000    "},
    });
}

// The long word needs eight columns, or nine with a sign; below that the short one is used, so
// -infinity in f8.2 is "    -Inf". Where even "Inf" with its sign or "NaN" does not fit, the field
// is starred.
TEST(FormatOutput, InfinityAndNaN) {
    check_reals({
        {"(f8.2)", infinity, "Infinity"},
        {"(f7.2)", infinity, "    Inf"},
        {"(f8.2)", -infinity, "    -Inf"},
        {"(f9.2)", -infinity, "-Infinity"},
        {"(sp,f9.2)", infinity, "+Infinity"},
        {"(f3.1)", -infinity, "***"},
        {"(f5.1)", not_a_number, "  NaN"},
        {"(e10.3)", not_a_number, "       NaN"},
        {"(f2.0)", not_a_number, "**"},
        {"(g10.3)", infinity, "  Infinity"},
    });
}

// Going through the shortest decimal text of 0.1f, which is 0.1, would print 0.1000000000 here.
// The expected digits 15 at the end show that the stored value is expanded instead.
TEST(FormatOutput, SinglePrecisionIsFormattedFromItsOwnValue) {
    // 0.1f is 0.100000001490116119384765625 exactly.
    EXPECT_EQ(Format_Text("(f12.10)", 0.1f), "0.1000000015");
    // Eight digits end just before the part where 0.1f differs from 0.1, so the difference is
    // rounded away.
    EXPECT_EQ(Format_Text("(e15.8)", 0.1f), " 0.10000000E+00");
    EXPECT_EQ(Format_Text("(f5.2)", 0.125f), " 0.12");
}

TEST(FormatOutput, Integers) {
    struct Case {
        const char* format;
        long long v;
        const char* expected;
    };
    // The number after the point is a minimum count of digits and the sign comes on top of it: -7
    // in i3.3 needs four columns and is starred. With a minimum of zero the value 0 has no digits,
    // so the field is blank even under sp, and i0.0 still gives one blank. LLONG_MIN fills its 20
    // columns exactly, and its magnitude does not fit in a long long.
    const std::vector<Case> cases = {
        {"(i5)", 42, "   42"},
        {"(i5)", -42, "  -42"},
        {"(i2)", 123, "**"},
        {"(i2)", -5, "-5"},
        {"(i1)", -5, "*"},
        {"(i5.3)", 7, "  007"},
        {"(i5.3)", -7, " -007"},
        {"(i3.3)", -7, "***"},
        {"(i4.0)", 0, "    "},
        {"(i4.0)", 3, "   3"},
        {"(i0)", -42, "-42"},
        {"(i0)", 0, "0"},
        {"(i0.0)", 0, " "},
        {"(i0.4)", 12, "0012"},
        {"(sp,i4)", 5, "  +5"},
        {"(sp,i4.0)", 0, "    "},
        {"(i20)", LLONG_MIN, "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format_Text(c.format, c.v), c.expected) << c.format;
    // This value lies above LLONG_MAX and would come out as -1 if it passed through a signed
    // 64-bit integer.
    EXPECT_EQ(Format_Text("(i20)", std::numeric_limits<unsigned long long>::max()),
              "18446744073709551615");
    const short s = -3;
    // An unsigned char is formatted as a number, unlike the plain char further down, which is a
    // text. 200 also has the top bit set, so a signed reading would show -56.
    const unsigned char u = 200;
    EXPECT_EQ(Format_Text("(2i4)", s, u), "  -3 200");
}

// Texts without a declared length are placed at the left of a wider field and padded with blanks,
// so "abc" in a5 is "abc  ". Those wrapped in Sized_Text are first brought to their length and
// then placed at the right: "abc" with length 4 in a6 gives two blanks, abc and one blank.
TEST(FormatOutput, LogicalsAndTexts) {
    EXPECT_EQ(Format_Text("(l3,l1)", true, false), "  TF");
    EXPECT_EQ(Format_Text("(a)", "abc"), "abc");
    EXPECT_EQ(Format_Text("(a0)", std::string("abc")), "abc");
    EXPECT_EQ(Format_Text("(a5,'|')", std::string_view("abc")), "abc  |");
    EXPECT_EQ(Format_Text("(a2)", "abc"), "ab");
    // A declared length gives the classic fixed-length rules.
    EXPECT_EQ(Format_Text("(a6,'|')", rt::Sized_Text("abc", 4)), "  abc |");
    EXPECT_EQ(Format_Text("(a2)", rt::Sized_Text("abc", 4)), "ab");
    EXPECT_EQ(Format_Text("(a,'|')", rt::Sized_Text("abcdef", 4)), "abcd|");
    EXPECT_EQ(Format_Text("(a3)", 'x'), "  x");
    // A null pointer to characters counts as an empty text and still uses up its descriptor.
    const char* none = nullptr;
    EXPECT_EQ(Format_Text("('<',a,'>')", none), "<>");
    // For texts, logicals and integers G uses the width alone: "ab" takes five columns, the T
    // stands at the right of three despite the .1, and 7 at the right of four.
    EXPECT_EQ(Format_Text("(g5,g3.1,g4)", std::string("ab"), true, 7), "ab     T   7");
}

TEST(FormatOutput, LiteralsPositioningAndSign) {
    EXPECT_EQ(Format_Text("('it''s',\"a\"\"b\")"), "it'sa\"b");
    EXPECT_EQ(Format_Text("(3habc,i2)", 5), "abc 5");
    // The count before h takes the next three characters blindly, here a comma, a blank and a
    // closing parenthesis. A parser that looked for parentheses first would end the format too
    // early.
    EXPECT_EQ(Format_Text("(3h, ),i2)", 5), ", ) 5");
    EXPECT_EQ(Format_Text("('abc',t2,'x')"), "axc");
    // Moves set the column for the next text and do not erase. The a lands in column 5, leaving
    // the position at 6; tl3 goes back to 3 for b, and tr2 goes from 4 to 6 for c.
    EXPECT_EQ(Format_Text("(t5,'a',tl3,'b',tr2,'c')"), "  b ac");
    // A move left past the start stops at column 1, so c overwrites the a.
    EXPECT_EQ(Format_Text("('ab',tl5,'c')"), "cb");
    EXPECT_EQ(Format_Text("(i2,5x)", 1), " 1");  // skipped columns at the end are not written
    EXPECT_EQ(Format_Text("(i2,5x,i1)", 1, 2), " 1     2");
    EXPECT_EQ(Format_Text("(x,i1)", 4), " 4");
    // sp stays in force over later fields until ss or s ends it, which is why the second integer
    // and the last real have no plus sign.
    EXPECT_EQ(Format_Text("(sp,i3,ss,i3,sp,f5.1,s,f5.1)", 1, 2, 1.5, 1.5), " +1  2 +1.5  1.5");
    EXPECT_EQ(Format_Text("  ( I 5 , F 8.3 )  ", 5, 1.5), "    5   1.500");
    EXPECT_EQ(Format_Text("(i2/i2)", 1, 2), " 1\n 2");
    EXPECT_EQ(Format_Text("(1pe10.3e1)", 12.5), "  1.250E+1");
    EXPECT_EQ(Format_Text("(2x3i2)", 1, 2, 3), "   1 2 3");
}

TEST(FormatOutput, GroupsRecordsAndReversion) {
    EXPECT_EQ(Format_Text("(a,i5,2f10.4,/,3(1x,e12.4))", "x=", 42, 1.5, -2.25, 1.0, 2.0, 3.0),
              "x=   42    1.5000   -2.2500\n   0.1000E+01   0.2000E+01   0.3000E+01");
    // Reversion goes back to the last top-level group, repeat count included, on a new record.
    EXPECT_EQ(Format_Text("(' head',/,(3i4))", 1, 2, 3, 4, 5, 6, 7),
              " head\n   1   2   3\n   4   5   6\n   7");
    EXPECT_EQ(Format_Text("(2i3)", 1, 2, 3, 4, 5), "  1  2\n  3  4\n  5");
    // Only the last group is used again, with its repeat count, so i2 serves the first item alone.
    // Items 2 to 5 fill the first record and 6 to 9 start a new one with i3.
    EXPECT_EQ(Format_Text("(i2,2(i3,i1))", 1, 2, 3, 4, 5, 6, 7, 8, 9), " 1  23  45\n  67  89");
    // With two groups side by side it is the last one, (i3), that takes the fourth item, as "  4".
    EXPECT_EQ(Format_Text("(i1,(i2),(i3))", 1, 2, 3, 4), "1 2  3\n  4");
    EXPECT_EQ(Format_Text("(2(i1,2(a1)))", 1, "a", "b", 2, "c", "d"), "1ab2cd");
    // Output stops at the first data descriptor without an item, or at a colon.
    EXPECT_EQ(Format_Text("('a=',i2,' b=',i2,' c=',i2)", 1, 2), "a= 1 b= 2 c=");
    // After the second item the colon stops the output before the comma, although the repeat count
    // of 3 is not used up.
    EXPECT_EQ(Format_Text("(3(i2,:,','))", 1, 2), " 1, 2");
    EXPECT_EQ(Format_Text("(i2,/)", 5), " 5\n");
    EXPECT_EQ(Format_Text("(2/)"), "\n\n");
    // Without items the first data descriptor stops the output at once, so not even the five blank
    // columns appear.
    EXPECT_EQ(Format_Text("(i5)"), "");
}

TEST(FormatOutput, RangesAndComplexExpandInStorageOrder) {
    EXPECT_EQ(Format_Text("(3i2)", std::vector<int>{1, 2, 3}), " 1 2 3");
    // The matrix is given by rows but written by columns, 1 3 2 4, since the elements are taken in
    // storage order.
    const auto m = quarnel::Mat<double, 2>::from_rows({{1, 2}, {3, 4}});
    EXPECT_EQ(Format_Text("(4f4.1)", m), " 1.0 3.0 2.0 4.0");
    quarnel::Array<int, 2> a(2, 2);
    a(1, 1) = 1, a(2, 1) = 2, a(1, 2) = 3, a(2, 2) = 4;
    EXPECT_EQ(Format_Text("(a,4i2)", "a:", a), "a: 1 2 3 4");
    EXPECT_EQ(Format_Text("(3i2)", quarnel::IVec3{{7, 8, 9}}), " 7 8 9");
    EXPECT_EQ(Format_Text("(2f4.1)", std::array<float, 2>{0.5f, 1.5f}), " 0.5 1.5");
    EXPECT_EQ(Format_Text("(3l2)", std::vector<bool>{true, false, true}), " T F T");
    EXPECT_EQ(Format_Text("(2a3)", std::vector<std::string>{"ab", "c"}), "ab c  ");
    const double c_array[2] = {1.0, 2.0};
    EXPECT_EQ(Format_Text("(2f4.1)", c_array), " 1.0 2.0");
    EXPECT_EQ(Format_Text("(2f6.2)", std::complex<double>(1.5, -2.25)), "  1.50 -2.25");
    EXPECT_EQ(Format_Text("(4f5.1)", std::vector<std::complex<float>>{{1, 2}, {3, 4}}),
              "  1.0  2.0  3.0  4.0");
    // An empty range gives no items and uses no descriptor, so 2 goes to the second field.
    EXPECT_EQ(Format_Text("(i2,i2)", 1, std::vector<double>{}, 2), " 1 2");
}

TEST(FormatOutput, BadFormatsAreReportedWithTheirPosition) {
    // The table covers missing and extra parentheses, unknown letters, absent or zero counts and
    // unclosed texts. The nested repeats ask for 10^12 copies of one character and have to be
    // refused before they are carried out.
    const char* bad[] = {"i5",
                         "(i5",
                         "(i5))",
                         "(q5)",
                         "(f10)",
                         "(i)",
                         "(e10.4e0)",
                         "(0i5)",
                         "(2'ab')",
                         "('abc)",
                         "(3(i2)",
                         "(g0.3)",
                         "(t0)",
                         "(l0)",
                         "(2pi5,-)",
                         "(5h abc)",
                         "(1000000(1000000('x')))",
                         "(a5.2)",
                         "(bq)"};
    for (const char* f : bad) {
        // The old content shows that a format that cannot be parsed still clears the output.
        // Errors found later, while items are being written, keep the text made so far.
        std::string out = "old";
        EXPECT_EQ(Format_Text_Checked(out, f, 1), rt::IO_Error_Format) << f;
        EXPECT_EQ(out, "") << f;
        EXPECT_NE(rt::IO_Message.find("position"), std::string::npos) << f;
    }
    // Parentheses nested 40 deep are refused as a format error, although they are balanced.
    std::string deep(40, '(');
    deep += "i1" + std::string(40, ')');
    std::string out;
    EXPECT_EQ(Format_Text_Checked(out, deep, 1), rt::IO_Error_Format);
}

TEST(FormatOutput, RunTimeErrorsKeepTheTextWrittenBefore) {
    std::string out;
    EXPECT_EQ(Format_Text_Checked(out, "(i5,i5)", 1, 2.0), rt::IO_Error_Item);
    EXPECT_EQ(out, "    1");
    EXPECT_NE(rt::IO_Message.find("item 2"), std::string::npos);
    // The unchecked call returns the same partial text and gives no sign of the failure in its
    // result.
    EXPECT_EQ(Format_Text("(i5,i5)", 1, 2.0), "    1");
    EXPECT_EQ(Format_Text_Checked(out, "(f5.1)", 3), rt::IO_Error_Item);
    EXPECT_EQ(Format_Text_Checked(out, "(a)", 1), rt::IO_Error_Item);
    EXPECT_EQ(Format_Text_Checked(out, "(l1)", 1), rt::IO_Error_Item);
    EXPECT_EQ(Format_Text_Checked(out, "(i3)", "x"), rt::IO_Error_Item);
    EXPECT_EQ(Format_Text_Checked(out, "(2i2)", std::vector<int>{1, 2}, std::vector<double>{3}),
              rt::IO_Error_Item);
    // The message counts arguments, not elements: the double is the third value in sequence but
    // belongs to the second argument.
    EXPECT_NE(rt::IO_Message.find("item 2"), std::string::npos);
    // Items left over but nothing to take them.
    EXPECT_EQ(Format_Text_Checked(out, "('x')", 1), rt::IO_Error_Format);
    EXPECT_EQ(Format_Text_Checked(out, "(i2,('x'))", 1, 2), rt::IO_Error_Format);
    // The group to which the format reverts holds no data descriptor, so repeating it could never
    // take the second item. The call must fail here instead of looping, after writing " 1" and one
    // x.
    EXPECT_EQ(out, " 1x");
    // Scale factor out of range for E, and E with no digits.
    EXPECT_EQ(Format_Text_Checked(out, "(3pe10.1)", 1.0), rt::IO_Error_Format);
    EXPECT_EQ(Format_Text_Checked(out, "(e12.0)", 1.0), rt::IO_Error_Format);
    EXPECT_EQ(Format_Text_Checked(out, "(g12.0)", 1.0), rt::IO_Error_Format);
    EXPECT_EQ(Format_Text_Checked(out, "(g12)", 1.0), rt::IO_Error_Format);
    // No single move is refused, but a hundred of them add up to 100 million columns. The position
    // has to be checked as a running sum.
    EXPECT_EQ(Format_Text_Checked(out, "(100(tr1000000),'x')"), rt::IO_Error_Position);
}

TEST(FormatOutput, CachedFormatsStayCorrectAcrossManyFormats) {
    // The second and third rounds ask for formats last used 299 formats ago. A stale or mixed-up
    // cache entry would show as a text of the wrong width.
    for (int round = 0; round < 3; ++round) {
        for (int w = 1; w <= 300; ++w) {
            const std::string f = "(i" + std::to_string(w) + ")";
            const std::string out = Format_Text(f, 7);
            ASSERT_EQ(out.size(), static_cast<std::size_t>(w));
            ASSERT_EQ(out.back(), '7');
        }
    }
}

TEST(FormatOutput, AgreesWithPrintfOnRandomValues) {
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> expo(-30, 30);
    char buf[128];
    for (int i = 0; i < 20000; ++i) {
        const double x = mant(gen) * std::pow(10.0, expo(gen));
        std::snprintf(buf, sizeof buf, "%.5f", x);
        std::string want = buf;
        // printf widens its output where a field of fixed width is starred, so the expected text
        // is converted to that rule. Values near 1e30 have 31 digits before the point and take
        // this path.
        if (want.size() > 30) want.assign(30, '*');
        if (want.size() < 30) want.insert(0, 30 - want.size(), ' ');
        ASSERT_EQ(Format_Text("(f30.5)", x), want) << x;
        // ES with 8 digits after the point is printf's %.8E with a two-digit exponent.
        std::snprintf(buf, sizeof buf, "%.8E", x);
        want = buf;
        if (want.size() < 20) want.insert(0, 20 - want.size(), ' ');
        ASSERT_EQ(Format_Text("(es20.8)", x), want) << x;
    }
}

// Single-precision values take a shorter road for up to 12 decimals: it must round exactly as
// the decimal expansion does, ties to even included (x.5 at the last place is exact in binary).
TEST(FormatOutput, SinglePrecisionAgreesWithPrintfOnRandomValuesAndTies) {
    std::mt19937_64 gen(2468);
    std::uniform_real_distribution<float> mant(-10.0f, 10.0f);
    // Decimals go up to 13 so that the draws fall on both sides of the limit of 12.
    std::uniform_int_distribution<int> expo(-12, 14), decimals(1, 13);
    char buf[128];
    // The conversion to double for printf is exact, so both sides round the same value. The
    // largest numbers drawn need about 31 columns, so a width of 40 leaves no case of asterisks to
    // allow for.
    auto check = [&](float x, int d) {
        std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(x));
        std::string want = buf;
        if (want.size() < 40) want.insert(0, 40 - want.size(), ' ');
        const std::string format = "(f40." + std::to_string(d) + ")";
        ASSERT_EQ(Format_Text(format, x), want) << x << " " << d;
    };
    for (int i = 0; i < 20000; ++i)
        check(mant(gen) * std::pow(10.0f, static_cast<float>(expo(gen))), decimals(gen));
    // Halfway cases: k + 1/2 at the last place written, for both parities of the kept digit.
    for (int d = 1; d <= 5; ++d)
        for (int k = 0; k < 40; ++k) {
            // This is (2k+1)/2^(d+1), exact in single precision and with d+1 decimals of which the
            // last is 5. Writing d decimals is thus a true tie: for d=1, k=1 gives 0.75, which
            // becomes 0.8, and k=2 gives 1.25, which becomes 1.2.
            const float x = (static_cast<float>(k) + 0.5f) / std::pow(2.0f, static_cast<float>(d));
            check(x, d - 1 > 0 ? d - 1 : 1);
            check(x, d);
            check(-x, d);
        }
    for (const float x : {0.5f, 1.5f, 2.5f, 0.125f, 0.375f, 0.0625f, 1.0e-13f, 9.0e15f, 1.0e16f})
        for (int d = 1; d <= 12; ++d) check(x, d);
}

// ---------------------------------------------------------------------------------------------

TEST(FormattedInput, IntegerFieldsWithBlanksNullOrZero) {
    int i = -1;
    EXPECT_EQ(Read_Formatted("   42", "(i5)", i), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(Read_Formatted("  4 2", "(i5)", i), 0);
    EXPECT_EQ(i, 42);
    // Under bz the blanks inside the field are zeros, so the field reads as 00402. Without it they
    // are skipped and the digits close up to 42.
    EXPECT_EQ(Read_Formatted("  4 2", "(bz,i5)", i), 0);
    EXPECT_EQ(i, 402);
    EXPECT_EQ(Read_Formatted("12", "(bz,i4)", i), 0);  // columns past the record are not zeros
    EXPECT_EQ(i, 12);
    EXPECT_EQ(Read_Formatted("     ", "(i5)", i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(Read_Formatted("  -7", "(i4)", i), 0);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(Read_Formatted("5-3", "(i1,i2)", i, i), 0);
    EXPECT_EQ(i, -3);
    // The value set here must survive the failed read below: an item is stored only after its
    // field has been accepted.
    i = 9;
    EXPECT_EQ(Read_Formatted("1.5", "(i3)", i), rt::IO_Error_Value);
    EXPECT_EQ(i, 9);
    EXPECT_NE(rt::IO_Message.find("\"1.5\""), std::string::npos);
    EXPECT_EQ(Read_Formatted("  - ", "(i4)", i), rt::IO_Error_Value);
    // The text is a valid integer but too large for int, which has its own status apart from
    // malformed text. A negative number for an unsigned item, further down, falls under the same
    // status.
    EXPECT_EQ(Read_Formatted("9999999999", "(i10)", i), rt::IO_Error_Overflow);
    long long big = 0;
    EXPECT_EQ(Read_Formatted("-9223372036854775808", "(i20)", big), 0);
    EXPECT_EQ(big, LLONG_MIN);
    short s = 0;
    EXPECT_EQ(Read_Formatted("40000", "(i5)", s), rt::IO_Error_Overflow);
    unsigned u = 0;
    EXPECT_EQ(Read_Formatted("-1", "(i2)", u), rt::IO_Error_Overflow);
}

TEST(FormattedInput, RealFieldsImpliedPointExponentsAndScale) {
    struct Case {
        const char* record;
        const char* format;
        double expected;
    };
    // Without a point in the field the last d digits are decimals: "1234" in f6.2 is 12.34, and
    // "15e2" is 0.15e2, or 15. Under bz trailing blanks count too, so the exponent in "1.0e+2  "
    // becomes 200. The scale 2p divides by 100 only where the field has no exponent: "5" gives
    // 0.05/100, but "5e1" gives 0.5.
    const std::vector<Case> cases = {
        {"  1234", "(f6.2)", 12.34},
        {" 12.5 ", "(f6.2)", 12.5},
        {"1.5e2 ", "(f6.2)", 150.0},
        {"  15e2", "(f6.2)", 15.0},
        {"1.5-3", "(f5.0)", 1.5e-3},
        {" 1 2 3  ", "(f8.2)", 1.23},
        {" 1 2 3  ", "(bz,f8.2)", 10203.0},
        {"1.0e+2  ", "(bz,f8.2)", 1.0e200},
        {"  -1.25D+3", "(e10.3)", -1250.0},
        {"     .5 ", "(2pf8.2)", 0.005},
        {"     5  ", "(2pf8.2)", 0.0005},
        {"   5e1  ", "(2pf8.2)", 0.5},
        {"        ", "(f8.2)", 0.0},
        {"-.5", "(g3.1)", -0.5},
        {"1e-999", "(f6.0)", 0.0},
        {"0.1000000000000000055511151231257827", "(f40.0)", 0.1},
        {"9007199254740993", "(f16.0)", 9007199254740992.0},  // tie to even
    };
    for (const Case& c : cases) {
        double x = -99;
        EXPECT_EQ(Read_Formatted(c.record, c.format, x), 0) << c.record << c.format;
        EXPECT_EQ(x, c.expected) << c.record << " " << c.format;
    }
    double x = 0;
    EXPECT_EQ(Read_Formatted("       inf", "(f10.0)", x), 0);
    EXPECT_EQ(x, infinity);
    EXPECT_EQ(Read_Formatted("  nan", "(f5.0)", x), 0);
    EXPECT_TRUE(std::isnan(x));
    EXPECT_EQ(Read_Formatted(" -0.0", "(f5.1)", x), 0);
    // Since -0.0 == 0 holds, the sign needs its own test.
    EXPECT_TRUE(x == 0 && std::signbit(x));
    for (const char* bad : {"1.5e ", "1..5 ", "abc  ", "1.5EE", "   . ", " e5  ", "1.5e+"}) {
        x = 7;
        EXPECT_EQ(Read_Formatted(bad, "(f5.1)", x), rt::IO_Error_Value) << bad;
        EXPECT_EQ(x, 7) << bad;
    }
    // A number beyond the range of its item is refused, not read as infinity: single precision
    // ends near 3.4028235e38, double near 1.7976931e308.
    float f = 7;
    EXPECT_EQ(Read_Formatted("3.4028234e38", "(f12.0)", f), 0);
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    for (const char* huge : {"3.5e38", "-1e39", "1e400"}) {
        f = 7;
        EXPECT_EQ(Read_Formatted(huge, "(f12.0)", f), rt::IO_Error_Overflow) << huge;
        EXPECT_EQ(f, 7) << huge;
        EXPECT_NE(rt::IO_Message.find(std::string("Real value \"") + huge + "\""),
                  std::string::npos)
            << rt::IO_Message;
    }
    // 1e39 would fit in a double, so the refusal depends on the type of the item it is read into.
    EXPECT_EQ(Read_List(" 1 1e39 3", x, f, x), rt::IO_Error_Overflow);
    EXPECT_EQ(Read_Formatted("1e308", "(f5.0)", x), 0);
    EXPECT_EQ(x, 1e308);
    EXPECT_EQ(Read_Formatted("1e999", "(f5.0)", x), rt::IO_Error_Overflow);
}

TEST(FormattedInput, SinglePrecisionIsRoundedOnceFromTheText) {
    // Just above the midpoint between 1 and the next float: via double it would tie to 1.
    float f = 0;
    // The text exceeds the midpoint 1 + 2^-24 only in its last digit, far below what a double can
    // hold. Rounding to double first would land on the midpoint itself, and the second rounding
    // would go to the even neighbour, 1.
    EXPECT_EQ(Read_Formatted("1.00000005960464477539062500000001", "(f40.0)", f), 0);
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
    EXPECT_EQ(Read_Formatted("0.1", "(f3.0)", f), 0);
    EXPECT_EQ(f, 0.1f);
}

TEST(FormattedInput, LogicalsTextsAndComplex) {
    bool b = false;
    EXPECT_EQ(Read_Formatted("  T", "(l3)", b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(Read_Formatted(".false.", "(l7)", b), 0);
    EXPECT_FALSE(b);
    EXPECT_EQ(Read_Formatted(" x", "(l2)", b), rt::IO_Error_Value);
    // A blank field is an error for a logical, while for numbers it reads as zero.
    EXPECT_EQ(Read_Formatted("   ", "(l3)", b), rt::IO_Error_Value);

    std::string s;
    std::string t;
    EXPECT_EQ(Read_Formatted("hello world  ", "(a)", s), 0);
    EXPECT_EQ(s, "hello world");
    EXPECT_EQ(Read_Formatted("abcdefg", "(a5)", s), 0);
    EXPECT_EQ(s, "abcde");
    EXPECT_EQ(Read_Formatted("abcdefg", "(a3,a)", s, t), 0);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(t, "defg");
    EXPECT_EQ(Read_Formatted("abcd", "(a4)", rt::Sized_Text(s, 2)), 0);
    EXPECT_EQ(s, "cd");  // the rightmost characters of a longer field
    EXPECT_EQ(Read_Formatted("abcd", "(a2)", rt::Sized_Text(s, 3)), 0);
    EXPECT_EQ(s, "ab");
    // With no width in the format the declared length sets the field, so three characters are
    // taken.
    EXPECT_EQ(Read_Formatted("abcdefg", "(a)", rt::Sized_Text(s, 3)), 0);
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(Read_Formatted("ab", "(a5)", rt::Sized_Text(s, 2)), 0);
    EXPECT_EQ(s, "ab");  // the field ends with the record
    char c = 0;
    EXPECT_EQ(Read_Formatted("xyz", "(a3)", c), 0);
    EXPECT_EQ(c, 'z');
    // A char item beyond the end of the record becomes a blank and does not keep its old value.
    EXPECT_EQ(Read_Formatted("", "(a1)", c), 0);
    EXPECT_EQ(c, ' ');

    std::complex<double> z;
    EXPECT_EQ(Read_Formatted(" 1.5 -2.0", "(2f5.1)", z), 0);
    EXPECT_EQ(z, std::complex<double>(1.5, -2.0));
}

TEST(FormattedInput, PositioningRecordsAndRanges) {
    int a = 0;
    int b = 0;
    // t5 reads columns 5 and 6, leaving the position at 7; tl4 goes back to column 3, so the
    // second item reads 34.
    EXPECT_EQ(Read_Formatted("1234567", "(t5,i2,tl4,i2)", a, b), 0);
    EXPECT_EQ(a, 56);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(Read_Formatted("12   34", "(i2,3x,i2)", a, b), 0);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(Read_Formatted("12\n34", "(i2/i2)", a, b), 0);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    b = -1;
    EXPECT_EQ(Read_Formatted("12", "(i2/i2)", a, b), rt::IO_End);
    EXPECT_EQ(b, -1);
    // The format goes on after the last item up to a data descriptor: a '/' needs a record.
    EXPECT_EQ(Read_Formatted("12", "(i2/)", a), rt::IO_End);
    // The newline at the end opens a second, empty record, which is enough for the slash to move
    // to.
    EXPECT_EQ(Read_Formatted("13\n", "(i2/)", a), 0);
    EXPECT_EQ(a, 13);
    const std::vector<std::string> records = {" 1 2", " 3 4"};
    std::vector<int> v(4);
    // The size of the vector sets how many items are read, so it must be sized before the call.
    EXPECT_EQ(Read_Formatted(records, "(2i2)", v), 0);  // reversion takes the next record
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Read_Formatted(std::span<const std::string>(), "(i2)", a), rt::IO_End);

    quarnel::DVec3 p;
    EXPECT_EQ(Read_Formatted(" 1.0 2.0 3.0", "(3f4.1)", p), 0);
    EXPECT_EQ(p, (quarnel::DVec3{{1.0, 2.0, 3.0}}));
    quarnel::Array<int, 1> arr(3);
    EXPECT_EQ(Read_Formatted("  7  8  9", "(3i3)", arr), 0);
    EXPECT_EQ(arr(3), 9);

    // A line as the free-format line reader describes it: (i4,f10.0,tr1,a5).
    int n = 0;
    double x = 0;
    std::string name;
    EXPECT_EQ(Read_Formatted("  12    1.5E-3 ABCDE", "(i4,f10.0,tr1,a5)", n, x, name), 0);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(x, 1.5e-3);
    EXPECT_EQ(name, "ABCDE");
    // Fields beyond the end of the line read as zero.
    n = 5;
    EXPECT_EQ(Read_Formatted("3", "(i1,i1)", a, n), 0);
    EXPECT_EQ(n, 0);
}

TEST(FormattedInput, FailuresLeaveLaterItemsUnchanged) {
    int a = -1;
    int b = -1;
    int c = -1;
    // Reading stops at the first bad field. The third field holds a valid 3, yet c keeps -1.
    EXPECT_EQ(Read_Formatted(" 1 x 3", "(3i2)", a, b, c), rt::IO_Error_Value);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
    double x = 0;
    EXPECT_EQ(Read_Formatted("  1", "(i3)", x), rt::IO_Error_Item);
    EXPECT_EQ(Read_Formatted("  1", "(f3.0)", a), rt::IO_Error_Item);
    EXPECT_EQ(Read_Formatted("  1", "(a3)", a), rt::IO_Error_Item);
    EXPECT_EQ(Read_Formatted("  1", "('x',i3)", a), rt::IO_Error_Format);
    // Width 0 means "as wide as needed" in output; a read has no such width to derive, so it is a
    // format error.
    EXPECT_EQ(Read_Formatted("  1", "(i0)", a), rt::IO_Error_Format);
    EXPECT_EQ(Read_Formatted("  1", "(i3", a), rt::IO_Error_Format);
}

TEST(FormattedInput, WrittenValuesReadBackExactly) {
    std::mt19937_64 gen(777);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> expo(-300, 300);
    for (int i = 0; i < 5000; ++i) {
        const double x = mant(gen) * std::pow(10.0, expo(gen));
        // One digit before the point and 16 after it make 17 significant digits, enough to
        // identify a double. The exponent needs three digits as the values reach about 1e301.
        const std::string text = Format_Text("(es25.16e3)", x);
        double y = 0;
        ASSERT_EQ(Read_Formatted(text, "(e25.0)", y), 0) << text;
        ASSERT_EQ(x, y) << text;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(ListInput, ValuesOfEveryKind) {
    int i = 0;
    double x = 0;
    std::string s;
    bool b = false;
    EXPECT_EQ(Read_List("1 2.5 abc T", i, x, s, b), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(b);

    std::array<double, 7> r{};
    EXPECT_EQ(Read_List("1 1. 1.5e3 1.5d3 -.5 1.5+3 +2", r), 0);
    EXPECT_EQ(r, (std::array<double, 7>{1, 1, 1500, 1500, -0.5, 1500, 2}));

    std::array<bool, 4> flags{};
    // The first letter, after an optional point, decides the value, so "tomato" is true.
    EXPECT_EQ(Read_List(".true. .f tomato F", flags), 0);
    EXPECT_EQ(flags, (std::array<bool, 4>{true, false, true, false}));

    std::string q1;
    std::string q2;
    EXPECT_EQ(Read_List("'it''s here', \"q\"", q1, q2), 0);
    EXPECT_EQ(q1, "it's here");
    EXPECT_EQ(q2, "q");
    EXPECT_EQ(Read_List("'abcdef'", rt::Sized_Text(q1, 3)), 0);
    EXPECT_EQ(q1, "abc");

    std::complex<double> z;
    EXPECT_EQ(Read_List("(1.5, -2)", z), 0);
    EXPECT_EQ(z, std::complex<double>(1.5, -2.0));

    std::vector<float> v(3);
    EXPECT_EQ(Read_List("1\t2\n3", v), 0);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3}));
}

TEST(ListInput, SeparatorsNullsRepeatsAndSlash) {
    std::array<int, 4> a{};
    a.fill(99);
    // Two commas in a row make a null value, which skips its item: the third element keeps 99 and
    // the status is still 0.
    EXPECT_EQ(Read_List("1,2,,4", a), 0);
    EXPECT_EQ(a, (std::array<int, 4>{1, 2, 99, 4}));
    a.fill(99);
    EXPECT_EQ(Read_List(",5 , 6 ,7", a), 0);
    EXPECT_EQ(a, (std::array<int, 4>{99, 5, 6, 7}));

    std::array<int, 5> r{};
    r.fill(-1);
    // A repeat count with nothing after the star stands for that many nulls, so the last two
    // elements stay at -1.
    EXPECT_EQ(Read_List("3*7 2*", r), 0);
    EXPECT_EQ(r, (std::array<int, 5>{7, 7, 7, -1, -1}));
    std::array<std::string, 2> t;
    EXPECT_EQ(Read_List("2*'ab'", t), 0);
    EXPECT_EQ(t, (std::array<std::string, 2>{"ab", "ab"}));

    a.fill(0);
    // The slash ends the input successfully, so the 3 is not read and the remaining items stay as
    // they were.
    EXPECT_EQ(Read_List("1 2 / 3", a), 0);
    EXPECT_EQ(a, (std::array<int, 4>{1, 2, 0, 0}));
    a.fill(0);
    EXPECT_EQ(Read_List("1 2 2*,/ 3", a), 0);
    EXPECT_EQ(a, (std::array<int, 4>{1, 2, 0, 0}));
}

TEST(ListInput, EndAndErrors) {
    int a = 0;
    int b = 0;
    int c = -1;
    EXPECT_EQ(Read_List("1 2", a, b, c), rt::IO_End);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(Read_List("   ", a), rt::IO_End);
    // A comma at the end of the text does not supply a null for c: the input has run out.
    EXPECT_EQ(Read_List("1,2,", a, b, c), rt::IO_End);
    EXPECT_EQ(Read_List("", a), rt::IO_End);

    a = 5;
    EXPECT_EQ(Read_List("abc", a), rt::IO_Error_Value);
    EXPECT_EQ(a, 5);
    EXPECT_NE(rt::IO_Message.find("\"abc\""), std::string::npos);
    EXPECT_EQ(Read_List("1.5", a), rt::IO_Error_Value);
    EXPECT_EQ(Read_List("'7'", a), rt::IO_Error_Value);
    EXPECT_EQ(Read_List("0*5", a), rt::IO_Error_Value);
    EXPECT_EQ(Read_List("99999999999", a), rt::IO_Error_Overflow);
    double x = 0;
    EXPECT_EQ(Read_List("1.5e", x), rt::IO_Error_Value);
    bool flag = false;
    EXPECT_EQ(Read_List("1", flag), rt::IO_Error_Value);
    std::string s;
    EXPECT_EQ(Read_List("'open", s), rt::IO_Error_Value);
    std::complex<float> z{3, 4};
    // The real part is valid, but a complex value is stored only when both parts are.
    EXPECT_EQ(Read_List("(1.0, x)", z), rt::IO_Error_Value);
    EXPECT_EQ(z, std::complex<float>(3, 4));
    int none = 0;
    EXPECT_EQ(Read_List("1 2", none), 0);
    // A number read in part is none: a second point, a letter, text after the digits.
    for (const char* bad : {"0.1.5", "1..5", "90..5", "5.7327x", "0l.50000", "0.5(2)", "-", "."}) {
        float f = 7;
        x = 7;
        EXPECT_EQ(Read_List(bad, f), rt::IO_Error_Value) << bad;
        EXPECT_EQ(Read_List(bad, x), rt::IO_Error_Value) << bad;
        EXPECT_EQ(f, 7) << bad;
        EXPECT_EQ(x, 7) << bad;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(FormattedUnits, WriteAndReadBackThroughAUnit) {
    const int u = rt::First_Free_Unit();
    rt::Open_Options scratch;
    scratch.status = rt::File_Status::Scratch;
    ASSERT_EQ(rt::Open_Unit(u, "", scratch), rt::IO_OK);
    EXPECT_EQ(rt::Write_Formatted(u, "(i3,f6.2/a)", 7, 1.25, "name"), rt::IO_OK);
    EXPECT_EQ(rt::Write_Formatted(u, "(i2)", 8, 9), rt::IO_OK);  // two records by reversion
    EXPECT_EQ(rt::Write_Formatted(u, "('tail')"), rt::IO_OK);
    // The record is written in spite of the error, as the read of " 1" further down confirms.
    EXPECT_EQ(rt::Write_Formatted(u, "(i2,i5)", 1, 2.0), rt::IO_Error_Item);  // " 1" written
    ASSERT_EQ(rt::Rewind_Unit(u), rt::IO_OK);

    int n = 0;
    double x = 0;
    std::string s;
    EXPECT_EQ(rt::Read_Formatted(u, "(i3,f6.2/a)", n, x, s), rt::IO_OK);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(s, "name");
    std::vector<int> v(2);
    EXPECT_EQ(rt::Read_Formatted(u, "(i2)", v), rt::IO_OK);
    EXPECT_EQ(v, (std::vector<int>{8, 9}));
    EXPECT_EQ(rt::Read_Formatted(u, "(a)", s), rt::IO_OK);
    EXPECT_EQ(s, "tail");
    EXPECT_EQ(rt::Read_Formatted(u, "(a)", s), rt::IO_OK);
    EXPECT_EQ(s, " 1");
    EXPECT_EQ(rt::Read_Formatted(u, "(i2)", n), rt::IO_End);
    EXPECT_EQ(rt::Close_Unit(u), rt::IO_OK);
    EXPECT_EQ(rt::Write_Formatted(u, "(i2)", 1), rt::IO_Error_Unit);
    EXPECT_EQ(rt::Read_Formatted(u, "(i2)", n), rt::IO_Error_Unit);
}

TEST(ListDirected, DefaultTextsOfNumbers) {
    using quarnel::runtime::List_Directed_Text;
    // Nine significant digits of the single-precision value: 12.345f is 12.3450002670...
    EXPECT_EQ(List_Directed_Text(12.345f), "12.3450003");
    EXPECT_EQ(List_Directed_Text(0.5f), "0.500000000");
    EXPECT_EQ(List_Directed_Text(-0.5f), "-0.500000000");
    EXPECT_EQ(List_Directed_Text(1.5f), "1.50000000");
    EXPECT_EQ(List_Directed_Text(1234567.0f), "1234567.00");
    EXPECT_EQ(List_Directed_Text(123456789.0f), "123456792.");
    // This value has ten digits before the point, one more than the nine shown, so the exponent
    // form takes over.
    EXPECT_EQ(List_Directed_Text(1.0e9f), "1.00000000E+09");
    // 0.01f is 0.00999999977648...
    EXPECT_EQ(List_Directed_Text(0.01f), "9.99999978E-03");
    EXPECT_EQ(List_Directed_Text(0.0f), "0.00000000");
    EXPECT_EQ(List_Directed_Text(0.5), "0.50000000000000000");
    EXPECT_EQ(List_Directed_Text(1.0e-100), "1.0000000000000000E-100");
    EXPECT_EQ(List_Directed_Text(-42), "-42");
}

// Numbers for a free-format reader: where a field overflows or runs on from the number before
// it, the text differs from the classic one only by the width and blank it needs, and reads
// back as the values written.
TEST(FormatSeparated, WideAndTouchingNumbersAreSetApart) {
    struct Case {
        const char* format;
        std::vector<double> x;
        const char* classic;
        const char* separated;
    };
    // 151.87526 fills its nine columns and would touch the number before it, so it gets a blank;
    // 1234.56780 needs ten columns and is widened instead of starred. A line break already
    // separates, so 99999.0 at the start of a record gets the extra width and no blank.
    const std::vector<Case> cases = {
        {"(2f9.5)", {0.25, 1.5}, "  0.25000  1.50000", "  0.25000  1.50000"},
        {"(2f9.5)", {0.25, 151.87526}, "  0.25000151.87526", "  0.25000 151.87526"},
        {"(2f9.5)", {0.25, 1234.5678}, "  0.25000*********", "  0.25000 1234.56780"},
        {"(2f9.5)", {-12345.0, 0.5}, "*********  0.50000", "-12345.00000  0.50000"},
        {"(2e9.3)", {1.5, 2.5}, "0.150E+010.250E+01", "0.150E+01 0.250E+01"},
        // A full field after a number that ends in its decimal point.
        {"(f4.0,f5.2)", {123.0, 12.34}, "123.12.34", "123. 12.34"},
        {"(f5.1,/,f5.1)", {1.0, 99999.0}, "  1.0\n*****", "  1.0\n99999.0"},
        {"(g6.2)", {123456.0}, "******", "0.12E+06"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Format_Text(c.format, c.x), c.classic) << c.format;
        EXPECT_EQ(rt::Format_Text_Separated(out, c.format, c.x), 0) << c.format;
        EXPECT_EQ(out, c.separated) << c.format;
        std::vector<double> back(c.x.size());
        // Line breaks become blanks only after the text has been compared, so that one list read
        // takes the numbers of both records.
        for (char& ch : out)
            if (ch == '\n') ch = ' ';
        ASSERT_EQ(Read_List(out, back), 0) << out;
        for (std::size_t k = 0; k < back.size(); ++k)
            EXPECT_NEAR(back[k], c.x[k], 0.05 * std::abs(c.x[k])) << c.format << " " << out;
    }
    // Integers, through groups and reversion; a number after other text keeps its column.
    std::string out;
    EXPECT_EQ(rt::Format_Text_Separated(out, "(3i2)", std::vector<int>{1, 10, -1}), 0);
    EXPECT_EQ(out, " 1 10 -1");
    EXPECT_EQ(rt::Format_Text_Separated(out, "(2(i1))", std::vector<int>{1, 2, 3}), 0);
    EXPECT_EQ(out, "1 2\n3");
    // The blank is added only between numbers: 10.000 fills its six columns directly after the W,
    // and 123 follows the # in the same way.
    EXPECT_EQ(rt::Format_Text_Separated(out, "(a,f6.3,a,i3)", "W", 10.0, "#", 123), 0);
    EXPECT_EQ(out, "W10.000#123");
}
