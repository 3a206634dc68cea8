// The texts that keep a value's digits: the shortest text that reads back, the layouts that never
// cut a digit and the value(s.u.) texts of the structure writers.
#include "numerics/strings_digits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_words.h"

namespace quarnel {
namespace {

// The value and uncertainty the library's word reader gives a text.
std::pair<float, float> Word_Reading(const std::string& text) {
    Array<float, 1> values(2), sigmas(2);
    int count = 0;
    Get_Numbers_With_Sigma(text, values, sigmas, count);
    EXPECT_EQ(count, 1) << text;
    return {values(1), sigmas(1)};
}

float Nearest(const std::string& text) {
    float v = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A number a file gives with at most seven significant digits comes back as it was written,
// whether the word reader (which may land an ulp beside the nearest real: 0.24866 gives
// 0.24866001, 0.48775 gives 0.48775002) or the nearest real took it in.
TEST(Strings_Digits, A_Value_Read_From_A_Text_Is_Written_As_The_Text) {
    struct Case {
        const char *written, *shortest;
    } cases[] = {{"0.24866", "0.24866"}, {"0.120610", "0.12061"}, {"0.48775", "0.48775"},
                 {"1.540598", "1.540598"}, {"-12", "-12"},         {"90.0", "90"},
                 {"5.123456", "5.123456"}, {"0.0001", "0.0001"},   {"-0.3333333", "-0.3333333"},
                 {"1.5E-06", "1.5e-06"},   {"2.5e9", "2.5e+09"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(Shortest_Number_Text(Word_Reading(c.written).first), c.shortest);
        EXPECT_EQ(Shortest_Number_Text(Nearest(c.written)), c.shortest);
    }
    EXPECT_EQ(Shortest_Number_Text(0.0f), "0");
    EXPECT_EQ(Shortest_Number_Text(1.0 / 3.0), "0.3333333333333333");
}

// Every finite single-precision value: its shortest text reads back as it, through one of the
// readers at least, and the same digits one decimal shorter do not.
TEST(Strings_Digits, The_Shortest_Text_Reads_Back_And_No_Shorter_One_Does) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
    std::uniform_int_distribution<int> exponent(-4, 7);
    for (int i = 0; i < 2000; ++i) {
        const float v = mantissa(random) * std::pow(10.0f, static_cast<float>(exponent(random)));
        const std::string text = Shortest_Number_Text(v);
        SCOPED_TRACE(text);
        ASSERT_TRUE(Text_Reads_As(text, v));
        const std::size_t dot = text.find('.');
        if (dot == std::string::npos || text.find('e') != std::string::npos) continue;
        const int decimals = static_cast<int>(text.size() - dot - 1);
        char shorter[64];
        const auto end = std::to_chars(shorter, shorter + sizeof shorter, static_cast<double>(v),
                                       std::chars_format::fixed, decimals - 1)
                             .ptr;
        EXPECT_FALSE(Text_Reads_As(std::string(shorter, end), v));
        EXPECT_EQ(Shortest_Decimals(v), decimals);
    }
}

// A layout that would cut a digit gives way to the shortest text; one that keeps the value keeps
// its own form. The structure writers' form keeps the layout for a computed value.
TEST(Strings_Digits, A_Layout_Never_Cuts_A_Digit_The_Value_Holds) {
    EXPECT_EQ(Layout_Number_Text(1.540598f, "(f12.5)"), "1.540598");
    EXPECT_EQ(Layout_Number_Text(1.5406f, "(f12.5)"), "1.54060");
    EXPECT_EQ(Layout_Number_Text(Word_Reading("5.123456").first, "(f12.4)"), "5.123456");
    EXPECT_EQ(Layout_Number_Text(5.1234567, "(f12.6)"), "5.1234567");
    EXPECT_EQ(Written_Number_Text(Word_Reading("0.123456").first, "(f11.5)"), "0.123456");
    EXPECT_EQ(Written_Number_Text(0.5f, "(f11.5)"), "0.50000");
    EXPECT_EQ(Written_Number_Text(1.0f / 3.0f, "(f11.5)"), "0.33333");
}

// value(s.u.) texts: a pair read with its digits comes back as written, the s.u. in the digits of
// the value; the usual rounding (one or two s.u. digits) where it reads back as the same pair.
TEST(Strings_Digits, A_Value_And_Its_Uncertainty_Keep_Their_Digits) {
    for (const char* written : {"0.48775(25)", "5.4307(2)", "9.87(1)", "10.233(25)", "0.1200(5)",
                                "-0.0005(4)", "101.25(3)", "7.12345(15)", "1234.5(12)",
                                "0.24866", "0.12061"}) {
        SCOPED_TRACE(written);
        const auto [value, sigma] = Word_Reading(written);
        EXPECT_EQ(Trimmed_Both(Value_Sigma_Digits(value, sigma)), written);
    }
    // A computed value and s.u. (a beta from U, a third): the usual rounding.
    EXPECT_EQ(Trimmed_Both(Value_Sigma_Digits(0.0045680134f, 0.0000831007f)), "0.00457(8)");
    EXPECT_EQ(Trimmed_Both(Value_Sigma_Digits(1.0f / 3.0f, 0.0f)), "0.33333");
    EXPECT_EQ(Value_Sigma_Digits(0.5f, 0.0f).front(), ' ');
}

}  // namespace
}  // namespace quarnel
