// Long lists of single-precision values through a format that is one row of F fields and column
// skips (the plot and profile files' columns) are laid out row by row in one buffer. The text
// must be that of the general editing, byte for byte: full and partial last rows, skips between
// and after the fields, several items, and values that need asterisks or another road.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/runtime_format.h"

namespace rt = quarnel::runtime;

namespace {

template <class... Args>
std::string usual(std::string_view format, const Args&... items) {
    std::string text;
    EXPECT_EQ(rt::Format_Text_Checked(text, format, items...), 0) << format;
    return text;
}

template <class... Args>
std::string general(std::string_view format, const Args&... items) {
    const std::array<rt::detail::Out_Item, sizeof...(Args)> list{rt::detail::make_out(items)...};
    std::string text;
    EXPECT_EQ(rt::detail::format_items_general(text, format, list), 0) << format;
    return text;
}

const std::vector<const char*> row_formats = {
    "(f10.6,f14.6)", "(8(f7.3,1x))", "(10f8.3)", "(1x,f5.2,2x,f9.0)", "(3(f4.1))",
    "(2(f3.0,3x))",  "(f12.9)",      "(f6.1,1x,f6.1,10x)"};

// Values where the digits carry, ties fall, the sign of a zero shows, the field overflows
// (asterisks), the digits leave 32 bits, and values that are not finite.
std::vector<float> edge_values() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.0f,    -0.0f,     0.5f,     -0.5f,    0.0625f,  -0.0004f, 0.0005f,
                            2.5f,    -2.5f,     9.9995f,  0.99995f, 99.95f,   -99.95f,  999.9999f,
                            1234.5f, -1234.5f,  99999.5f, 4.29e9f,  4.3e9f,   1.0e20f,  3.4e38f,
                            1.0e-30f, 1.4e-45f, 0.1f,     -0.3f,    123.456f, inf,      -inf,
                            std::numeric_limits<float>::quiet_NaN()};
    for (float p = 1.0e-6f; p < 1.0e7f; p *= 10.0f)
        for (float x : {p, std::nextafter(p, 0.0f), 5.0f * p, std::nextafter(5.0f * p, 0.0f)})
            v.push_back(x), v.push_back(-x);
    return v;
}

}  // namespace

TEST(FormatRows, EdgeValuesInEveryPlaceOfTheRowMatchTheGeneralEditing) {
    const std::vector<float> edges = edge_values();
    for (const char* format : row_formats)
        for (std::size_t shift = 0; shift < 11; ++shift) {
            // Each value in turn at each field of the row, with rows cut at every length.
            std::vector<float> v(edges.begin() + static_cast<long>(shift), edges.end());
            ASSERT_EQ(usual(format, v), general(format, v)) << format << " from " << shift;
            v.resize(shift + 1);
            ASSERT_EQ(usual(format, v), general(format, v)) << format << " of " << shift + 1;
        }
}

TEST(FormatRows, RandomListsAndSeveralItemsMatchTheGeneralEditing) {
    std::mt19937 gen(2718);
    std::uniform_real_distribution<float> mant(-10.0f, 10.0f);
    std::uniform_int_distribution<int> expo(-5, 5), length(1, 60);
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<float> a(static_cast<std::size_t>(length(gen))), b(a.size() / 2 + 1);
        for (float& x : a) x = mant(gen) * std::pow(10.0f, static_cast<float>(expo(gen)));
        for (float& x : b) x = mant(gen);
        const char* format = row_formats[static_cast<std::size_t>(trial) % row_formats.size()];
        ASSERT_EQ(usual(format, a), general(format, a)) << format;
        ASSERT_EQ(usual(format, a, b), general(format, a, b)) << format;
        ASSERT_EQ(usual(format, b[0], a), general(format, b[0], a)) << format;
    }
}

// Items the rows do not take (double precision, integers) and rows that are not plain F lists
// keep their own roads and texts.
TEST(FormatRows, OtherItemsAndFormatsKeepTheirRoads) {
    const std::vector<float> v = {1.5f, -2.25f, 3.0f};
    const std::vector<double> d = {1.5, -2.25, 3.0};
    EXPECT_EQ(usual("(f10.6,f14.6)", d), general("(f10.6,f14.6)", d));
    const std::vector<float> two = {1.5f, -2.25f};
    EXPECT_EQ(usual("(2f8.2,i4)", two, 7), general("(2f8.2,i4)", two, 7));
    EXPECT_EQ(usual("(f6.2,e12.4)", v), general("(f6.2,e12.4)", v));
    EXPECT_EQ(usual("(f6.2,/,f6.2)", v), general("(f6.2,/,f6.2)", v));
    EXPECT_EQ(usual("('x',2f6.2)", v), general("('x',2f6.2)", v));
    EXPECT_EQ(usual("(f6.2,(2f5.1))", v), general("(f6.2,(2f5.1))", v));
    // A known text: the skips after the last field of a row are not written.
    EXPECT_EQ(usual("(2(f5.2,1x))", v), " 1.50 -2.25\n 3.00");
    EXPECT_EQ(usual("(f10.6,f14.6)", std::vector<float>{0.5f, -0.0f}), "  0.500000     -0.000000");
}
