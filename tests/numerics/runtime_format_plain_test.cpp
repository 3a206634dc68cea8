// Plain lists of numbers (I, F and E fields without scale factor or sign mode) take a shorter
// road through the formatter. Its texts, statuses and messages must be those of the general
// editing, byte for byte, at the edges of rounding, sign, width and range.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace rt = quarnel::runtime;

namespace {

struct Outcome {
    int status;
    std::string text;
    std::string message;
};

template <class... Args>
Outcome usual(std::string_view format, const Args&... items) {
    rt::IO_Message.clear();
    Outcome o;
    o.status = rt::Format_Text_Checked(o.text, format, items...);
    o.message = o.status != 0 ? rt::IO_Message : "";
    return o;
}

template <class... Args>
Outcome general(std::string_view format, const Args&... items) {
    rt::IO_Message.clear();
    const std::array<rt::detail::Out_Item, sizeof...(Args)> list{rt::detail::make_out(items)...};
    Outcome o;
    o.status = rt::detail::format_items_general(o.text, format, list);
    o.message = o.status != 0 ? rt::IO_Message : "";
    return o;
}

template <class... Args>
void expect_same(std::string_view format, const Args&... items) {
    const Outcome a = usual(format, items...);
    const Outcome b = general(format, items...);
    EXPECT_EQ(a.status, b.status) << format;
    EXPECT_EQ(a.text, b.text) << format;
    EXPECT_EQ(a.message, b.message) << format;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Values at the edges: exact ties at several places (binary fractions), negative zero and
// values that round to zero, the decade boundaries where rounding carries a digit, the limit of
// the exact integer road (4e15) and the float range, subnormals, infinities and NaN.
std::vector<double> edge_values() {
    std::vector<double> v = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             0.125,
                             0.375,
                             2.5,
                             3.5,
                             -2.5,
                             0.0625,
                             1.0 / 1024,
                             -0.001,
                             -0.0004,
                             0.0005,
                             0.00049999,
                             0.9999995,
                             9.9999995,
                             9.9995,
                             0.99995,
                             99999.5,
                             123.456,
                             -123.456,
                             12345.678,
                             1.0,
                             10.0,
                             100.0,
                             999.9999,
                             1.0e9,
                             1.0e12,
                             3.9e15,
                             4.0e15,
                             9.0e15,
                             1.0e16,
                             1.0e20,
                             1.0e38,
                             3.4028234663852886e38,
                             3.5e38,
                             1.1754943508222875e-38,
                             1.401298464324817e-45,
                             1.0e-13,
                             1.0e-30,
                             1.0e-300,
                             1.0e300,
                             0.1,
                             0.2,
                             0.3,
                             inf,
                             -inf,
                             nan};
    for (int d = 1; d <= 6; ++d)
        for (int k = 0; k < 12; ++k) {
            const double x = (k + 0.5) / std::pow(2.0, d);
            v.push_back(x);
            v.push_back(-x);
            v.push_back(x * 1000.0);
        }
    return v;
}

const std::vector<const char*> real_formats = {
    "(f10.6)",   "(f14.6)",  "(f5.2)",  "(f4.2)",   "(f3.2)",   "(f3.0)",   "(f1.0)",
    "(f2.1)",    "(f2.0)",   "(f6.0)",  "(f7.3)",   "(f8.2)",   "(f20.12)", "(f30.13)",
    "(f40.5)",   "(f12.12)", "(e12.4)", "(e9.2)",   "(e7.4)",   "(e8.1)",   "(e10.3e1)",
    "(e15.8e3)", "(e12.0)",  "(e20.9)", "(e20.12)", "(e25.13)", "(e6.1)",   "(e13.5e2)"};

}  // namespace

TEST(FormatPlainLists, RealFieldsAtTheEdgesMatchTheGeneralEditing) {
    for (const char* format : real_formats)
        for (const double x : edge_values()) {
            SCOPED_TRACE(std::string(format) + " of " + std::to_string(x));
            expect_same(format, x);
            if (std::isnan(x) || std::fabs(x) <= 3.4028234663852886e38)
                expect_same(format, static_cast<float>(x));
        }
}

TEST(FormatPlainLists, IntegerFieldsMatchTheGeneralEditing) {
    const std::vector<long long> values = {
        0, 1, -1, 9, 10, -99, 100, 12345, -12345, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
    for (const char* format : {"(i1)", "(i2)", "(i3)", "(i5)", "(i10)", "(i20)", "(i3.2)", "(i5.0)",
                               "(i6.6)", "(i24)"}) {
        for (const long long v : values) {
            SCOPED_TRACE(std::string(format) + " of " + std::to_string(v));
            expect_same(format, v);
            if (v >= INT_MIN && v <= INT_MAX) expect_same(format, static_cast<int>(v));
        }
        expect_same(format, ULLONG_MAX);
        expect_same(format, std::int8_t{-128});
        expect_same(format, std::uint16_t{65535});
        expect_same(format, std::uint8_t{200});
    }
}

// Groups, reversion, column skips, records, literal texts and colons, over lists of every
// length from none to past several reversions.
TEST(FormatPlainLists, ListsWithGroupsReversionAndTextsMatchTheGeneralEditing) {
    const std::vector<const char*> formats = {"(f10.6,f14.6)",
                                              "(8(f7.3,1x))",
                                              "(10f8.3)",
                                              "(3(1x,e12.4))",
                                              "(f8.3,/)",
                                              "(2/,f6.1)",
                                              "('x=',f8.3,:,' y=',f8.3)",
                                              "(3x,f6.1,2x)",
                                              "(f6.2,2(f5.1,1x),e10.3)",
                                              "(f5.1,(2f6.2))",
                                              "(' head',/,(3f6.1))",
                                              "(2(3(f5.1),/))"};
    std::mt19937_64 gen(97531);
    std::uniform_real_distribution<float> spread(-150.0f, 150.0f);
    for (const char* format : formats)
        for (std::size_t n : {0, 1, 2, 3, 7, 8, 9, 17, 40}) {
            SCOPED_TRACE(std::string(format) + " with " + std::to_string(n) + " values");
            std::vector<float> single(n);
            for (float& x : single) x = spread(gen);
            const std::vector<double> twice(single.begin(), single.end());
            expect_same(format, single);
            expect_same(format, twice);
        }
    // Integer lists and mixed items.
    const std::vector<int> codes = {1, -22, 333, 4444, -55555, 666666, 0, 88, 9, 10, 11};
    for (const char* format : {"(8i10)", "(16i5)", "(24i3)", "(i3,2(1x,i4),/)", "(i8)"})
        expect_same(format, codes);
    expect_same("(a1,i3,f6.2)", 'x', 5, 2.5);  // text items leave the plain road
    expect_same("(i3,f8.3,i3,f8.3)", 1, 2.5f, -3, 4.75);
    expect_same("(i3,f8.3)", 1, 2.5f, 3, 4.5, 5);  // reversion across separate items
    expect_same("(2(i2,f4.1))", std::vector<int>{1, 2}, 3.5);
}

// A mismatch of item and field, items with nothing to revert to, a too long record: the same
// status, the same text written before it and the same message.
TEST(FormatPlainLists, FailuresMatchTheGeneralEditing) {
    expect_same("(f8.3,i4)", 1.5, 2.5);
    expect_same("(i4,f8.3)", 1, 2);
    expect_same("(2i4)", std::vector<int>{1, 2}, std::vector<double>{3.0});
    expect_same("(e8.3,i2)", 1.0f, 2.0f);
    expect_same("('x')", 1);
    expect_same("(i2,('x'))", 1, 2);
    expect_same("(e12.0)", 1.0);
    expect_same("(e12.0,i3)", 2.0, 3);
    expect_same("(2000(f8.1))", std::vector<double>(3000, 1.0));
    expect_same("(4000(f4.1),4000(f4.1))", std::vector<float>(9000, 2.5f));  // too long to unroll
    expect_same("(f4.1,20(1000000x),f8.1)", 1.0, 2.0);  // a column past the record limit
    expect_same("(100(tr1000000),'x')");
}

// Random values of both precisions through F and E fields of every decimal count the plain road
// takes, and some it leaves to the general editing.
TEST(FormatPlainLists, RandomValuesMatchTheGeneralEditing) {
    std::mt19937_64 gen(86420);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> expo(-16, 18), decimals(0, 14), width(1, 24);
    for (int i = 0; i < 20000; ++i) {
        const double x = mant(gen) * std::pow(10.0, expo(gen));
        const float xf = static_cast<float>(x);
        const int d = decimals(gen);
        const int w = width(gen) + d / 2;
        const std::string f = "(f" + std::to_string(w) + "." + std::to_string(d) + ")";
        const std::string e = "(e" + std::to_string(w + 6) + "." + std::to_string(d) + ")";
        const Outcome a = usual(f, xf), b = general(f, xf);
        ASSERT_EQ(a.text, b.text) << f << " of " << xf;
        ASSERT_EQ(usual(f, x).text, general(f, x).text) << f << " of " << x;
        ASSERT_EQ(usual(e, xf).text, general(e, xf).text) << e << " of " << xf;
        ASSERT_EQ(usual(e, x).text, general(e, x).text) << e << " of " << x;
    }
    // Single-precision neighbours of decimal ties and of powers of ten.
    for (int k = -12; k <= 15; ++k) {
        const float p = std::pow(10.0f, static_cast<float>(k));
        for (float x : {p, std::nextafter(p, 0.0f), std::nextafter(p, 2.0f * p), 5.0f * p,
                        std::nextafter(5.0f * p, 0.0f), 9.5f * p, 9.995f * p})
            for (const char* format :
                 {"(f20.6)", "(f25.12)", "(e14.5)", "(e12.1)", "(e20.9)", "(e12.3e3)"}) {
                ASSERT_EQ(usual(format, x).text, general(format, x).text) << format << " " << x;
                ASSERT_EQ(usual(format, -x).text, general(format, -x).text) << format << " " << -x;
            }
    }
}

// Columns of F fields laid out by the caller: each field where the F fields alone can give it is
// the general editing's text, and the first value they cannot give stops the column there.
TEST(FormatPlainLists, ColumnFieldsMatchTheGeneralEditingOrStop) {
    std::vector<float> values;
    for (const double x : edge_values())
        if (std::isnan(x) || std::fabs(x) <= 3.4028234663852886e38)
            values.push_back(static_cast<float>(x));
    for (const auto& [w, d] : {std::pair{10, 6}, {14, 6}, {7, 3}, {8, 2}, {3, 0}, {12, 9}, {5, 4}}) {
        const std::string format = "(f" + std::to_string(w) + "." + std::to_string(d) + ")";
        for (const float x : values) {
            // Two fields seven columns apart, the first over a column already written.
            std::string text(static_cast<std::size_t>(w) + 7 + static_cast<std::size_t>(w), '#');
            const bool done = rt::Format_F_Fields(text.data(), static_cast<std::size_t>(w) + 7, w,
                                                  d, std::vector<float>{x, -x});
            const std::string one = general(format, x).text, other = general(format, -x).text;
            SCOPED_TRACE(format + " of " + std::to_string(x));
            if (done) {
                EXPECT_EQ(text.substr(0, w), one);
                EXPECT_EQ(text.substr(static_cast<std::size_t>(w), 7), "#######");
                EXPECT_EQ(text.substr(static_cast<std::size_t>(w) + 7), other);
            } else {
                // Left to the format: a value not finite, too wide or of more digits.
                EXPECT_TRUE(!std::isfinite(x) || one.find('*') != std::string::npos ||
                            other.find('*') != std::string::npos ||
                            std::fabs(x) * std::pow(10.0, d) >= 4294967295.0);
            }
        }
    }
}
