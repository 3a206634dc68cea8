// The grammar of a number: every damaged form of the shared list is no number in any field, every
// valid form is read as its plain value where the grammar allows it, and the options of a field
// (uncertainty, D exponent, plus sign, integer, double precision) widen or narrow it as they say.
#include "numerics/strings_numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "numerics/runtime_format.h"
#include "support/number_forms.h"

using namespace quarnel;

namespace {

const std::vector<Number_Grammar> Every_Grammar = {
    {},
    {.Uncertainty = true},
    {.D_Exponent = true},
    {.Plus_Sign = false},
    {.Integer = true},
    {.Single = false},
    {.Uncertainty = true, .D_Exponent = true, .Single = false},
};

TEST(StringsNumbers, EveryDamagedFormIsRefusedInEveryGrammar) {
    for (const std::string& word : number_forms::Damaged) {
        SCOPED_TRACE(word);
        for (const Number_Grammar& g : Every_Grammar) {
            const Number_Reading r = Read_Number(word, g);
            EXPECT_NE(r.Verdict, Number_Verdict::Number);
            float f = 7.0f;
            EXPECT_FALSE(Read_Number(word, f, g));
            EXPECT_EQ(f, 7.0f);
        }
    }
}

TEST(StringsNumbers, NotFiniteIsToldFromNoNumber) {
    struct Case {
        const char* word;
        Number_Verdict single;
        Number_Verdict in_double;
    };
    using V = Number_Verdict;
    const Case cases[] = {
        {"nan", V::Not_Finite, V::Not_Finite},      {"-Inf", V::Not_Finite, V::Not_Finite},
        {"Infinity", V::Not_Finite, V::Not_Finite}, {"1e400", V::Not_Finite, V::Not_Finite},
        {"1e39", V::Not_Finite, V::Number},         {"-3.5E38", V::Not_Finite, V::Number},
        {"3.4e38", V::Number, V::Number},           {"1e", V::Not_A_Number, V::Not_A_Number},
        {"-", V::Not_A_Number, V::Not_A_Number},    {"0x10", V::Not_A_Number, V::Not_A_Number},
        {"abc", V::Not_A_Number, V::Not_A_Number},  {"1,5", V::Not_A_Number, V::Not_A_Number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Read_Number(c.word).Verdict, c.single);
        EXPECT_EQ(Read_Number(c.word, {.Single = false}).Verdict, c.in_double);
    }
}

TEST(StringsNumbers, ValidFormsReadAsTheirPlainValue) {
    for (const number_forms::Valid& v : number_forms::Valid_Forms) {
        SCOPED_TRACE(v.text);
        const Number_Reading with = Read_Number(v.text, {.Uncertainty = true});
        ASSERT_EQ(with.Verdict, Number_Verdict::Number);
        EXPECT_DOUBLE_EQ(with.Value, static_cast<double>(static_cast<float>(v.value)));
        EXPECT_EQ(with.Has_Uncertainty, v.has_uncertainty);
        // Without an uncertainty in its format a field refuses the bracket.
        EXPECT_EQ(Is_Number(v.text), !v.has_uncertainty);
        double d = 0.0;
        ASSERT_EQ(Read_Number(v.text, d, {.Uncertainty = true, .Single = false}), true);
        EXPECT_DOUBLE_EQ(d, v.value);
    }
}

TEST(StringsNumbers, FormsOfTheGrammar) {
    struct Case {
        const char* word;
        double value;
        double uncertainty;
    };
    // Values and uncertainties as written, in double precision; the uncertainty counts in units
    // of the last decimal of the mantissa, scaled by the exponent.
    const Case cases[] = {
        {"5", 5, 0},
        {"5.", 5, 0},
        {".5", 0.5, 0},
        {"-5.5", -5.5, 0},
        {"+0.25", 0.25, 0},
        {"1e3", 1000, 0},
        {"1E+3", 1000, 0},
        {"2.5e-3", 0.0025, 0},
        {"12(3)", 12, 3},
        {"12.(3)", 12, 3},
        {"-1.23(4)", -1.23, 0.04},
        {"5.4321(2)", 5.4321, 0.0002},
        {"0.48775(25)", 0.48775, 0.00025},
        {"1.2e-3(4)", 1.2e-3, 4e-4},
        {"1.5E2(3)", 150, 30},
        {"007.50", 7.5, 0},
        {"0e400", 0, 0},
        {"1e-400", 0, 0},
        {"  3.5  ", 3.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const Number_Reading r = Read_Number(c.word, {.Uncertainty = true, .Single = false});
        ASSERT_EQ(r.Verdict, Number_Verdict::Number);
        EXPECT_DOUBLE_EQ(r.Value, c.value);
        EXPECT_NEAR(r.Uncertainty, c.uncertainty, 1e-12 * (1.0 + c.uncertainty));
    }
    // No numbers of any grammar: an uncertainty that is not digits, empty, signed or unclosed; a
    // blank inside; an exponent before a point.
    for (const char* word : {"1.5()", "1.5(-3)", "1.5(0.3)", "1.5(3", "(3)", "1 5", "1e3.5",
                             "1.5(3)(4)", "e5", "E", "++1", "1-", "1e+", "5.6402e", "1.5 (3)"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Read_Number(word, {.Uncertainty = true}).Verdict, Number_Verdict::Not_A_Number);
    }
}

TEST(StringsNumbers, OptionsOfAField) {
    // D exponents where the field's format writes them.
    EXPECT_FALSE(Is_Number("1.53d0"));
    EXPECT_FALSE(Is_Number("1.53D0"));
    double d = 0.0;
    EXPECT_TRUE(Read_Number("1.53d0", d, {.D_Exponent = true, .Single = false}));
    EXPECT_DOUBLE_EQ(d, 1.53);
    EXPECT_TRUE(Read_Number("-2.5D-2", d, {.D_Exponent = true, .Single = false}));
    EXPECT_DOUBLE_EQ(d, -0.025);
    EXPECT_FALSE(Is_Number("1.5d", {.D_Exponent = true}));

    // A leading plus sign where the format allows it.
    EXPECT_TRUE(Is_Number("+1.5"));
    EXPECT_FALSE(Is_Number("+1.5", {.Plus_Sign = false}));
    EXPECT_TRUE(Is_Number("-1.5", {.Plus_Sign = false}));

    // Integers: digits alone, within 32 bits.
    int i = 0;
    EXPECT_TRUE(Read_Number("-2147483648", i));
    EXPECT_EQ(i, -2147483648);
    EXPECT_TRUE(Read_Number("+2147483647", i));
    EXPECT_EQ(i, 2147483647);
    EXPECT_TRUE(Read_Number("0007", i));
    EXPECT_EQ(i, 7);
    for (const char* word : {"1.5", "1e3", "1.", "5(2)", "-"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Read_Number(word, {.Integer = true}).Verdict, Number_Verdict::Not_A_Number);
    }
    for (const char* word : {"2147483648", "-2147483649", "99999999999999999999"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Read_Number(word, {.Integer = true}).Verdict, Number_Verdict::Not_Finite);
    }

    // Single precision rounds once from the decimal text; double keeps what single cannot.
    float f = 0.0f;
    EXPECT_TRUE(Read_Number("0.1", f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(Read_Number("0.1", d, {.Single = false}));
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(Read_Number("0.1").Value, static_cast<double>(0.1f));
}

// A free-format list is cut as the run time's list reader cuts it: blanks, tabs and commas
// between the values, ",," a null, r*value a repeat, "/" its end; each value must be a number.
TEST(StringsNumbers, ValuesOfAFreeFormatList) {
    struct Case {
        const char* text;
        const char* word;
        Number_Verdict verdict;
    };
    using V = Number_Verdict;
    const Case cases[] = {
        {"1 2.5,-3\t.5e1", "", V::Number},  {"1,,3", "", V::Number},
        {"3*0.5 2* 7", "", V::Number},       {"1 2 / 1e x", "", V::Number},
        {"1 2/1e", "", V::Number},           {"1 1e 2", "1e", V::Not_A_Number},
        {"1 - 2", "-", V::Not_A_Number},     {"0x10", "0x10", V::Not_A_Number},
        {"1 NaN", "NaN", V::Not_Finite},     {"2*1e400", "1e400", V::Not_Finite},
        {"1.5*2", "1.5*2", V::Not_A_Number}, {"*2", "*2", V::Not_A_Number},
        {"1.5(3)", "1.5(3)", V::Not_A_Number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Number_Verdict verdict = V::Not_A_Number;
        EXPECT_EQ(List_Value_Not_A_Number(c.text, {}, &verdict), c.word);
        EXPECT_EQ(verdict, c.verdict);
    }
    EXPECT_EQ(List_Value_Not_A_Number("1.0D0 2", {.D_Exponent = true}), "");
    EXPECT_EQ(List_Value_Not_A_Number("1.0D0 2"), "1.0D0");
    // The values a read of so many items takes, and no further: a comment may follow them.
    EXPECT_EQ(List_Value_Not_A_Number("25 ! threshold", {}, nullptr, 1), "");
    EXPECT_EQ(List_Value_Not_A_Number("25 ! threshold"), "!");
    EXPECT_EQ(List_Value_Not_A_Number("2*3 x", {}, nullptr, 2), "");
    EXPECT_EQ(List_Value_Not_A_Number("2*3 x", {}, nullptr, 3), "x");
    EXPECT_EQ(List_Value_Not_A_Number("1,,x 4", {}, nullptr, 2), "");
    EXPECT_EQ(List_Value_Not_A_Number("1,,x 4", {}, nullptr, 3), "x");
    EXPECT_EQ(List_Value_Not_A_Number("0*3"), "0*3");
}

TEST(StringsNumbers, RefusalTextsFollowTheVerdict) {
    EXPECT_EQ(Number_Word_Refusal_Text("1e", Number_Verdict::Not_A_Number, "line 7 of a.qkf",
                                       "  Cell 1e 2 3  "),
              "The word 1e in line 7 of a.qkf is not a number: Cell 1e 2 3");
    EXPECT_EQ(Number_Word_Refusal_Text("NaN", Number_Verdict::Not_Finite, "line 2", "x NaN"),
              "The number NaN in line 2 is not finite: x NaN");
    EXPECT_EQ(Number_Word_Refusal_Text("9e12", Number_Verdict::Not_Finite, "", "n 9e12", true),
              "The number 9e12 is beyond the range of an integer field: n 9e12");
    EXPECT_EQ(
        Number_Word_Refusal_Text("1.5", Number_Verdict::Not_A_Number, "line 3", "n 1.5", true),
        "The word 1.5 in line 3 is not an integer: n 1.5");
}

}  // namespace

// Every reading is rounded once from the decimal text, whichever way the value is reached (one
// exact operation for short mantissas and small powers, the full decimal text otherwise): the
// value equals that of the standard library's correctly rounded conversion of the same text,
// in single and in double precision, across the border of the exact operation (24 and 53 bits
// of mantissa, powers 10 and 22) and with leading and trailing zeros.
TEST(StringsNumbers, ValuesAreRoundedOnceFromTheirText) {
    std::uint64_t seed = 12345;
    const auto next = [&seed](std::uint64_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % n;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string text = k % 7 == 0 ? "-" : "";
        text += std::string(next(3), '0');
        const std::size_t digits = 1 + next(22);
        const std::size_t point = next(digits + 1);
        for (std::size_t d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + next(10));
        }
        if (next(2) == 0) text += "e" + std::to_string(static_cast<int>(next(81)) - 50);
        SCOPED_TRACE(text);
        float want_f = 0.0f;
        double want_d = 0.0;
        const auto rf = std::from_chars(text.data(), text.data() + text.size(), want_f);
        const auto rd = std::from_chars(text.data(), text.data() + text.size(), want_d);
        ASSERT_EQ(rd.ec, std::errc());
        float got_f = 1.0f;
        double got_d = 1.0;
        // A value below the range of single precision reads as 0, as the run time reads it; one
        // above it is no value of the field.
        const bool beyond = rf.ec == std::errc::result_out_of_range;
        if (beyond && std::fabs(want_d) < 1.0) want_f = 0.0f;
        const bool read = Read_Number(text, got_f);
        ASSERT_EQ(read, !beyond || std::fabs(want_d) < 1.0);
        if (read) {
            EXPECT_EQ(got_f, want_f);
        }
        ASSERT_TRUE(Read_Number(text, got_d, {.Single = false}));
        EXPECT_EQ(got_d, want_d);
    }
}

// The walk of a list is the run time's list reader's: for each text, the items that the reader
// leaves as they were are the walk's nulls (a leading comma, two commas, a comma after blanks
// after a comma, r*), and the others get the walk's values, in the walk's order and repeats.
TEST(StringsNumbers, TheWalkOfAListIsTheListReaders) {
    const char* texts[] = {",5 6 7",  "5,,6 7",  "5, ,6 7", ",,5 6",    "2*,5",  "2* ,5",
                           "5 , 6 7", "5,6,7",   ", , ,",   "3*2.5",    "1 2/3", "  ,\t5,6",
                           "1,2,,",   "2*1 ,,3", "'a' 5 6", "(1,2) 3 4"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        constexpr float unset = -7.0f;
        float read[4] = {unset, unset, unset, unset};
        quarnel::runtime::Read_List(text, read[0], read[1], read[2], read[3]);
        float walked[4] = {unset, unset, unset, unset};
        bool words = false;
        For_Each_List_Value(text, [&](const List_Value& v) {
            words = words || v.quoted;
            for (long long k = v.item; k < std::min<long long>(v.item + v.repeat, 4); ++k)
                if (!v.null && !v.quoted) Read_Number(v.value, walked[k]);
            return v.item + v.repeat < 4;
        });
        // A quoted text stops a read of reals; the walk goes on past it.
        if (words) continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(walked[k], read[k]) << k;
    }
}

// A leading comma is a null value in every check of a list: the first value is the second
// item, so that a read of two items takes ",5 1e" whole up to 5 and leaves 1e, and refuses
// ",1e".
TEST(StringsNumbers, ALeadingCommaIsANullValue) {
    Number_Verdict v = Number_Verdict::Number;
    EXPECT_EQ(List_Value_Not_A_Number(",5 1e", {}, &v, 2), "");
    EXPECT_EQ(v, Number_Verdict::Number);
    EXPECT_EQ(List_Value_Not_A_Number(",1e 5", {}, &v, 2), "1e");
    EXPECT_EQ(v, Number_Verdict::Not_A_Number);
    EXPECT_EQ(List_Value_Not_A_Number("5, ,1e", {}, &v, 2), "");
    EXPECT_EQ(List_Value_Not_A_Number("5, ,1e", {}, &v, 3), "1e");
    EXPECT_EQ(List_Value_Not_A_Number("0*5", {}, &v), "0*5");
    EXPECT_EQ(List_Value_Not_A_Number("1 'a'", {}, &v), "'a'");
}
