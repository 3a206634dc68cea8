/*
 * Checks the readers that turn symbolic crystallographic text into numbers, from a single
 * coefficient through linear expressions and three-row matrix symbols to a full setting
 * transformation with an origin. Most tests feed short texts and compare the resulting numbers,
 * the error flag and the exact message. Both error values are shared global state, so a test
 * clears them, or relies on the parser doing so, before it looks at them. Outputs are often
 * prefilled with values no correct result contains, which shows whether a call wrote them. The
 * last test judges the matrices by the geometry of the bases they produce.
 */
#include "numerics/strings_expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

using namespace quarnel;

namespace {

// The order of the letters fixes the output order: the coefficient of the first letter goes to
// component or column 1, the second to 2, the third to 3.
constexpr std::array<char, 3> XYZ = {'x', 'y', 'z'};
constexpr std::array<char, 3> ABC = {'a', 'b', 'c'};

// The matrix counts from 1 and the nested vectors from 0, hence the shift in the index. The
// tolerance is absolute and suits elements of about unit size.
void Expect_Rows(const Mat3& m, const std::vector<std::vector<float>>& rows) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(m(i, j), rows[i - 1][j - 1], 1e-6f) << "element " << i << "," << j;
}

void Expect_Vec(const Vec3& v, float a, float b, float c) {
    EXPECT_NEAR(v(1), a, 1e-6f);
    EXPECT_NEAR(v(2), b, 1e-6f);
    EXPECT_NEAR(v(3), c, 1e-6f);
}

// Gives a matrix whose elements all differ from the expected ones, so an element the parser leaves
// unwritten makes the comparison fail.
Mat3 Filled(float x) {
    Mat3 m;
    for (float& e : m.m) e = x;
    return m;
}

// New basis vectors (rows) from a transformation and the old basis (rows, Cartesian).
std::array<std::array<double, 3>, 3> Transform_Basis(
    const Mat3& m, const std::array<std::array<double, 3>, 3>& old) {
    std::array<std::array<double, 3>, 3> out{};
    // Row i of the matrix holds the weights of the old vectors in new vector i: a row (1, -1, 0)
    // gives a-b.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][k] += m(i + 1, j + 1) * old[j][k];
    return out;
}

double Dot(const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

}  // namespace

TEST(StringsExpr, ReadCoefficient) {
    struct Case {
        const char* text;
        float value;
    };
    // A blank text or a lone sign counts as 1 with that sign, which is what lets "x" and "-x"
    // carry unit coefficients. A fraction may have a signed or decimal part on either side:
    // ".5/-2" is 0.5 / -2 = -0.25. A D exponent reads like an E exponent.
    const std::vector<Case> cases = {
        {"", 1.0f},    {"   ", 1.0f},     {"+", 1.0f},     {"-", -1.0f},          {"3/4", 0.75f},
        {"1/2", 0.5f}, {"-1/4", -0.25f},  {"0.25", 0.25f}, {" -2.5e-1 ", -0.25f}, {"1.5D0", 1.5f},
        {"3", 3.0f},   {".5/-2", -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear_Strings_Error();
        float v = 99.0f;
        Read_Coefficient(c.text, v);
        EXPECT_FALSE(Strings_Error) << Strings_Error_Text;
        EXPECT_FLOAT_EQ(v, c.value);
    }
}

TEST(StringsExpr, ReadCoefficientRejectsWhatIsNoNumber) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The message names just the part that failed. The text is split at its first slash, so
    // "1/2/3" blames "2/3", while in "1/0" both parts are numbers and the whole quotient is named.
    const std::vector<Case> cases = {
        {"y", " The provided symbol is illegal: y"},
        {"1,", " The provided symbol is illegal: 1,"},
        {"1 2", " The provided symbol is illegal: 1 2"},
        {"nan", " The provided symbol is illegal: nan"},
        {"a/2", " The provided symbol is illegal: a"},
        {"2/x", " The provided symbol is illegal: x"},
        {"1/2/3", " The provided symbol is illegal: 2/3"},
        {"1/0", " The provided symbol is illegal: 1/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear_Strings_Error();
        float v = 99.0f;
        Read_Coefficient(c.text, v);
        EXPECT_TRUE(Strings_Error);
        EXPECT_EQ(Strings_Error_Text, c.message);
        // A failure still writes the output: the 99 is replaced by exactly 0.
        EXPECT_EQ(v, 0.0f);
    }
}

TEST(StringsExpr, LinearExpressionCoefficients) {
    struct Case {
        const char* expression;
        float x, y, z;
    };
    // What is left of a term without its letter is the coefficient, so "-2z/3" gives -2/3. A
    // constant such as 1/2 is accepted but adds to no component.
    const std::vector<Case> cases = {
        {"x-y+1/2", 1, -1, 0},  {"-y+x/2", 0.5f, -1, 0},    {"1/2", 0, 0, 0},
        {"2x", 2, 0, 0},        {"-2x", -2, 0, 0},          {"-x/2", -0.5f, 0, 0},
        {"0.5x", 0.5f, 0, 0},   {"-2z/3", 0, 0, -2.0f / 3}, {"+y", 0, 1, 0},
        {" - x + z", -1, 0, 1}, {"-x+y+z", -1, 1, 1},       {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Clear_Strings_Error();
        Vec3 v;
        // Letters absent from the expression must come back as 0, which the 9s would reveal if
        // they were left alone.
        v(1) = v(2) = v(3) = 9.0f;
        Parse_Linear_Expression(c.expression, v, XYZ);
        EXPECT_FALSE(Strings_Error) << Strings_Error_Text;
        Expect_Vec(v, c.x, c.y, c.z);
    }
}

TEST(StringsExpr, LinearExpressionErrors) {
    Vec3 v;
    Clear_Strings_Error();
    Parse_Linear_Expression("x+x", v, XYZ);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, " The provided symbol is illegal: x+x");
    // The first x keeps its coefficient; the repeated one is refused, not added to give 2.
    Expect_Vec(v, 1, 0, 0);

    // x is found first in xy, which leaves y to be read as the coefficient.
    Clear_Strings_Error();
    Parse_Linear_Expression("xy", v, XYZ);
    EXPECT_EQ(Strings_Error_Text, " The provided symbol is illegal: y");
    Expect_Vec(v, 0, 0, 0);

    // Letters are case-sensitive: X is no letter of x, y, z and the term is read as a number.
    Clear_Strings_Error();
    Parse_Linear_Expression("X+y", v, XYZ);
    EXPECT_FALSE(Strings_Error);
    Expect_Vec(v, 0, 1, 0);

    // More than three terms are refused rather than read in part.
    for (const char* e : {"x+y+z+1/2", "-x+y-z+1/2", "x+y+z"}) {
        SCOPED_TRACE(e);
        Clear_Strings_Error();
        Parse_Linear_Expression(e, v, XYZ);
        // The three-term text is the control case that must pass. A leading minus belongs to its
        // term and does not count as one more.
        bool four_terms = std::string(e) != "x+y+z";
        EXPECT_EQ(Strings_Error, four_terms);
        if (four_terms) {
            EXPECT_EQ(Strings_Error_Text, std::string(" The provided symbol is illegal: ") + e);
            Expect_Vec(v, 0, 0, 0);
        }
    }
}

TEST(StringsExpr, MatrixSymbol) {
    Mat3 m = Filled(9.0f);
    // Raised on purpose to show that the call resets the error state itself; the later calls in
    // this test depend on that.
    Strings_Error = true;
    Parse_Matrix_Symbol("a+b,-a+b,c", m, ABC);
    EXPECT_FALSE(Strings_Error);
    Expect_Rows(m, {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}});

    Parse_Matrix_Symbol("  a + b , - a+ b ,c  ", m, ABC);
    EXPECT_FALSE(Strings_Error);
    Expect_Rows(m, {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}});

    // One comma leaves row 2 zero, none rows 1 and 2, without an error.
    Parse_Matrix_Symbol("a,b", m, ABC);
    EXPECT_FALSE(Strings_Error);
    Expect_Rows(m, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    Parse_Matrix_Symbol("-c", m, ABC);
    EXPECT_FALSE(Strings_Error);
    Expect_Rows(m, {{0, 0, 0}, {0, 0, 0}, {0, 0, -1}});

    // A failing row keeps its message and the later rows are still read.
    Parse_Matrix_Symbol("a+a,b,2c", m, ABC);
    EXPECT_EQ(Strings_Error_Text, " The provided symbol is illegal: a+a");
    Expect_Rows(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}});
}

TEST(StringsExpr, SettingTransformationForms) {
    // The two parts may stand in either order, and the parentheses, capitals and blanks make no
    // difference to the result.
    for (const char* text : {"(a-b,a+b,c;1/2,0,0)", "1/2,0,0;a-b,a+b,c", "(A-B,A+B,C;1/2,0,0)",
                             "  ( a - b, a + b, c ; 1/2, 0, 0 )"}) {
        SCOPED_TRACE(text);
        Mat3 m;
        Vec3 o;
        Parse_Setting_Transformation(text, m, o);
        EXPECT_FALSE(Strings_Error) << Strings_Error_Text;
        Expect_Rows(m, {{1, -1, 0}, {1, 1, 0}, {0, 0, 1}});
        Expect_Vec(o, 0.5f, 0, 0);
    }

    // Letters and separator of the caller's choice, in either case.
    for (const char* letters : {"xyz|", "XYZ|"}) {
        SCOPED_TRACE(letters);
        Mat3 m;
        Vec3 o;
        // The first three characters of the last argument name the axes and the fourth is the
        // separator between matrix and origin.
        Parse_Setting_Transformation("-y,x-y,z|0,0,1/4", m, o, letters);
        EXPECT_FALSE(Strings_Error) << Strings_Error_Text;
        Expect_Rows(m, {{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
        Expect_Vec(o, 0, 0, 0.25f);
    }

    // An empty origin component reads as a blank coefficient does.
    Mat3 m;
    Vec3 o;
    Parse_Setting_Transformation("a,b,c;0,,0", m, o);
    EXPECT_FALSE(Strings_Error);
    Expect_Vec(o, 0, 1, 0);
}

TEST(StringsExpr, SettingTransformationErrors) {
    const Mat3 m0 = Filled(7.0f);
    Vec3 o0;
    o0(1) = o0(2) = o0(3) = 7.0f;

    Mat3 m = m0;
    Vec3 o = o0;
    Parse_Setting_Transformation("(a-b,a+b,c)", m, o);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text,
              " No appropriate separator (;) is present in the input string:(a-b,a+b,c)");
    // Without a separator the call gives up before writing either output.
    EXPECT_EQ(m, m0);
    EXPECT_EQ(o, o0);

    for (const char* text : {"a,b,c;0,0,0,0", "a,b,c;  "}) {
        SCOPED_TRACE(text);
        m = m0;
        o = o0;
        Parse_Setting_Transformation(text, m, o);
        EXPECT_TRUE(Strings_Error);
        // Skips the six characters of "a,b,c;" to get the origin part, which the message repeats
        // without its trailing blanks.
        std::string part = std::string(text).substr(6);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        EXPECT_TRUE(Same_Text(Strings_Error_Text, " Bad origin setting...: " + part))
            << Strings_Error_Text;
        // The matrix has been stored by the time the origin is refused, whereas an origin without
        // exactly three components is left untouched.
        Expect_Rows(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        EXPECT_EQ(o, o0);
    }

    m = m0;
    o = o0;
    Parse_Setting_Transformation("a,b,c;1/2,y,0", m, o);
    EXPECT_EQ(Strings_Error_Text,
              " Bad origing setting...:  The provided symbol is illegal: y :: 1/2,y,0");
    // With three components present, the bad one becomes 0 and the good ones are kept.
    Expect_Vec(o, 0.5f, 0, 0);

    // A bad matrix is reported and the origin still read.
    Parse_Setting_Transformation("a+a,b,c;0,1/3,0", m, o);
    EXPECT_EQ(Strings_Error_Text, " Bad matrix setting...:  The provided symbol is illegal: a+a");
    Expect_Vec(o, 0, 1.0f / 3, 0);
}

TEST(StringsExpr, SettingTransformationsGiveTheExpectedBases) {
    // Hexagonal to orthohexagonal: a' = a-b, b' = a+b are orthogonal, |a'| = a*sqrt(3),
    // |b'| = a, and c stays.
    const double a = 3.0, c = 5.0;
    // Here b has length a and lies at 120 degrees to a. With a = 3, a-b = (4.5, -2.598, 0) has
    // length 5.196 and a+b = (1.5, 2.598, 0) has length 3; their product is 6.75 - 6.75 = 0.
    const std::array<std::array<double, 3>, 3> hex = {
        {{a, 0, 0}, {-a / 2, a * std::sqrt(3.0) / 2, 0}, {0, 0, c}}};
    Mat3 m;
    Vec3 o;
    Parse_Setting_Transformation("a-b,a+b,c;0,0,0", m, o);
    ASSERT_FALSE(Strings_Error);
    auto ortho = Transform_Basis(m, hex);
    EXPECT_NEAR(std::sqrt(Dot(ortho[0], ortho[0])), a * std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(std::sqrt(Dot(ortho[1], ortho[1])), a, 1e-6);
    EXPECT_NEAR(Dot(ortho[0], ortho[1]), 0.0, 1e-6);
    EXPECT_NEAR(Dot(ortho[0], ortho[2]), 0.0, 1e-6);
    EXPECT_NEAR(ortho[2][2], c, 1e-6);

    // Face-centred cubic to its primitive cell: three vectors of length a/sqrt(2) at 60
    // degrees, a quarter of the cubic volume; both ways of writing the halves agree.
    const double ac = 4.0;
    const std::array<std::array<double, 3>, 3> cubic = {{{ac, 0, 0}, {0, ac, 0}, {0, 0, ac}}};
    for (const char* text :
         {"b/2+c/2,a/2+c/2,a/2+b/2;0,0,0", "1/2b+1/2c,1/2a+1/2c,1/2a+1/2b;0,0,0"}) {
        SCOPED_TRACE(text);
        Parse_Setting_Transformation(text, m, o);
        ASSERT_FALSE(Strings_Error);
        auto p = Transform_Basis(m, cubic);
        // The modulo pairs the vectors 1-2, 2-3 and 3-1. With ac = 4 the squared length is 8 and
        // the product 4, so the cosine is 0.5, that is 60 degrees.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(std::sqrt(Dot(p[i], p[i])), ac / std::sqrt(2.0), 1e-6);
            EXPECT_NEAR(Dot(p[i], p[(i + 1) % 3]), ac * ac / 4, 1e-6);
        }
        // The determinant is the ratio of the new cell volume to the old: 0.125 + 0.125 = 0.25 for
        // these rows. Its positive sign also shows that the handedness is kept.
        double det = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
                     m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                     m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
        EXPECT_NEAR(det, 0.25, 1e-6);
    }
}
