#include "numerics/strings_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "numerics/math_core.h"
#include "numerics/strings_core.h"

using namespace quarnel;

TEST(StringsFormat, RealFittedToAWidth) {
    // k integer digits, the point and a sign column: F10.(10-k-2), else E10.(10-6) or (10-7).
    EXPECT_EQ(Format_Real_Fitted(123.456f, 10), " 123.45600");
    EXPECT_EQ(Format_Real_Fitted(-123.456f, 10), "-123.45600");
    EXPECT_EQ(Format_Real_Fitted(0.5f, 10), " 0.5000000");
    EXPECT_EQ(Format_Real_Fitted(1.0e12f, 10), "0.1000E+13");
    EXPECT_EQ(Format_Real_Fitted(-1.0e12f, 10), "-0.100E+13");
    EXPECT_EQ(Format_Real_Fitted(-10.0f, 10), "-10.000000");
    EXPECT_EQ(Format_Real_Fitted(std::numeric_limits<float>::quiet_NaN(), 6), "   NaN");
    EXPECT_EQ(Format_Real_Fitted(-std::numeric_limits<float>::infinity(), 5), "  INF");
    // Widths that leave an exponent field no decimals: the number does not fit.
    EXPECT_EQ(Format_Real_Fitted(1.0e6f, 6), "******");
    EXPECT_EQ(Format_Real_Fitted(-1.0e6f, 7), "*******");
}

TEST(StringsFormat, Fractions) {
    struct Case {
        float x;
        const char* one;
        const char* two;
    };
    const Case cases[] = {
        {0.5f, "+1/2", "+1/2"},
        {-0.25f, "-1/4", "-1/4"},
        {1.5f, "+3/2", "+3/2"},
        {2.0f, "+2", "+2"},
        {0.0f, "0", "0"},
        {-3.0f, "-3", "-3"},
        {0.1f, "+0.100", "+1/10"},
        {-0.1f, "-0.1000", "-1/10"},
        {0.2f, "+1/5", "+1/5"},
        {1.0f / 12, "+0.083", "+1/12"},
        {5.0f / 24, "+0.208", "+5/24"},
        {0.04f, "+0.040", "+0.0400"},
        {2.0f / 4, "+1/2", "+1/2"},
        {1.0e-6f, "+0", "+0"},
        {2.0f / 3, "+2/3", "+2/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::string t;
        Format_Fraction_1Digit(c.x, t);
        EXPECT_EQ(t, c.one);
        Format_Fraction_2Digit(c.x, t);
        EXPECT_EQ(t, c.two);
    }
    std::string t;
    Format_Fraction_Vector_1Digit({0.5f, 0.0f, -0.25f}, t);
    EXPECT_EQ(t, "(1/2,0,-1/4)");
    Format_Fraction_Vector_2Digit({1.0f / 3, 1.0f / 12, 1.0f}, t);
    EXPECT_EQ(t, "(1/3,1/12,1)");
    Format_Fraction_Vector_1Digit({0.123f, -0.1234f, 1.0f}, t);
    EXPECT_EQ(t, "(0.123,-0.1234,1)");
    Format_Fraction_Vector_1Digit({0.5f, 0.5f, 0.0f}, t, 6);
    EXPECT_EQ(t, "(1/2,1");
}

// The fraction chosen is the first pair (p, q) in the order numerators outermost, 1 to the
// largest term, denominators 2 to the largest term, whose quotient matches within the general
// tolerance; checked against that search over values near and between fractions, and with a
// tolerance so wide that many pairs match.
TEST(StringsFormat, FractionsAreTheFirstMatchingPair) {
    auto first_pair = [](float x, int max_term) -> std::string {
        const float ax = std::fabs(x);
        for (int p = 1; p <= max_term; ++p)
            for (int q = 2; q <= max_term; ++q)
                if (Is_Negligible(static_cast<float>(p) / static_cast<float>(q) - ax))
                    return (x > 0.0f ? "+" : "-") + std::to_string(p) + "/" + std::to_string(q);
        return "";
    };
    std::mt19937 gen(77);
    std::uniform_real_distribution<float> u(-30.0f, 30.0f);
    std::vector<float> values;
    for (int q = 1; q <= 30; ++q)
        for (int p = -40; p <= 40; ++p)
            for (float d : {0.0f, 4.0e-6f, -9.0e-6f, 1.2e-5f, 3.0e-4f})
                values.push_back(static_cast<float>(p) / static_cast<float>(q) + d);
    for (int i = 0; i < 2000; ++i) values.push_back(u(gen));
    for (float tolerance : {1.0e-5f, 1.0e-3f, 0.1f}) {
        Set_Math_Tolerance(tolerance);
        for (float x : values) {
            if (Is_Integral(x)) continue;
            std::string one, two;
            Format_Fraction_1Digit(x, one);
            Format_Fraction_2Digit(x, two);
            const std::string want_one = first_pair(x, 9), want_two = first_pair(x, 24);
            if (!want_one.empty()) {
                EXPECT_EQ(one, want_one) << x << " " << tolerance;
            }
            if (want_two.empty()) {
                EXPECT_EQ(two.find('/'), std::string::npos) << x;
            } else {
                EXPECT_EQ(two, want_two) << x << " " << tolerance;
            }
        }
    }
    Reset_Math_Tolerance();
}

TEST(StringsFormat, ValueWithSigma) {
    struct Case {
        float value, sigma;
        const char* text;
    };
    const Case cases[] = {
        {12.345f, 0.006f, " 12.345(6)"},
        {-0.5f, 0.03f, "-0.50(3)"},
        {12.345f, 150.0f, " 12(150)"},
        {12.345f, 5.0f, " 12(5)"},
        // 0.0196 scales to 19.6: three decimals and 20.
        {1.2345f, 0.0196f, " 1.235(20)"},
        {12.345f, 0.0f, " 12.34500"},
        {1234567.0f, 0.0f, " 1234567.00"},
        // The size of a negative sigma counts.
        {12.345f, -0.006f, " 12.345(6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string t;
        Format_Value_Sigma(c.value, c.sigma, t);
        EXPECT_EQ(t, c.text);
    }
    // The digits are placed only when they and ")" fit; the sign column added last then cuts
    // the end of a full text.
    std::string t;
    Format_Value_Sigma(12.345f, 0.006f, t, 8);
    EXPECT_EQ(t, " 12.345(");
    Format_Value_Sigma(12.345f, 0.006f, t, 9);
    EXPECT_EQ(t, " 12.345(6");
    Format_Value_Sigma(-12.345f, 0.006f, t, 9);
    EXPECT_EQ(t, "-12.345(*");
    Format_Value_Sigma(12.345f, std::numeric_limits<float>::quiet_NaN(), t);
    EXPECT_EQ(t, " 12.34500");
    // A huge sigma keeps all its digits; an infinite one has none to show.
    Format_Value_Sigma(5.0f, 1.0e20f, t, 132);
    EXPECT_EQ(t, " 5(100000002004087734272)");
    Format_Value_Sigma(5.0f, std::numeric_limits<float>::infinity(), t, 132);
    EXPECT_EQ(t, " 5(*)");
}

TEST(StringsFormat, ColumnsOfANumericFormat) {
    struct Case {
        const char* format;
        int n;
    };
    const Case good[] = {
        {"(3f10.4,2x,i5)", 37}, {"(f8.3)", 8}, {"(2i5,3x,f8.3)", 21}, {" (2E12.4, 1X, I3)", 28}};
    for (const Case& c : good) {
        Clear_Strings_Error();
        int n = -1;
        NumCol_from_NumFmt(c.format, n);
        EXPECT_EQ(n, c.n) << c.format;
        EXPECT_FALSE(Strings_Error);
    }
    // Column counts beyond the integer range describe no record.
    for (const char* bad : {"(a10)", "(f8.3,a4)", "()", "", "(2*55555f2)",
                            "(99999f9999,99999f9999,99999f9999)", "(2000000000x,2000000000x)"}) {
        Clear_Strings_Error();
        int n = -1;
        NumCol_from_NumFmt(bad, n);
        EXPECT_EQ(n, 0) << bad;
        EXPECT_TRUE(Strings_Error);
        EXPECT_EQ(Strings_Error_Text,
                  "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    }
}
