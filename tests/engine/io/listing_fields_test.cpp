#include "engine/io/listing_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

namespace rt = quarnel::runtime;

constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// What Write_Listing puts on a unit for the items, its records joined by '\n' as Listing_Text
// joins them.
template <class... Args>
std::string Written(std::string_view format, const Args&... items) {
    console_test::Scratch_Directory scratch;
    constexpr int unit = 7;
    EXPECT_EQ(rt::Open_Unit(unit, "job.out", {rt::File_Status::Replace, rt::File_Action::Write}),
              0);
    EXPECT_EQ(engine::Write_Listing(unit, format, items...), 0);
    rt::Close_Unit(unit);
    std::string text = console_test::Read_File("job.out");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The record as both writers give it: the text of a listing's line and the lines on its unit.
template <class... Args>
void Expect_Listed(const std::string& record, std::string_view format, const Args&... items) {
    EXPECT_EQ(engine::Listing_Text(format, items...), record) << format;
    EXPECT_EQ(Written(format, items...), record) << format << " on a unit";
}

// A figure that is no number takes a word that fills its field: the word right-justified over
// the columns the formatter gave it and the blanks before them, one blank kept after text.
TEST(Listing_Fields, FiguresThatAreNoNumberAreWrittenAsWordsInTheirFields) {
    struct Case {
        const char* format;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {"(a,g10.3)", Inf, "Chi2:  overflow"}, {"(a,g10.3)", -Inf, "Chi2:  overflow"},
        {"(a,g10.3)", NaN, "Chi2: undefined"}, {"(a,f8.4)", NaN, "Chi2:   undef"},
        {"(a,f7.4)", Inf, "Chi2:   over"},     {"(a,f4.1)", Inf, "Chi2: big"},
        {"(a,f3.1)", NaN, "Chi2:n/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Expect_Listed(c.text, c.format, "Chi2:", c.value);
    }
    // A word that merely begins with the formatter's spelling stays (a file name, a plural).
    Expect_Listed(" file NaN.dat:   undef NaNs", "(a,f8.3,a)", " file NaN.dat:", NaN, " NaNs");
    // Beside a figure written whole, in a field of its own: the columns of the record stay.
    const std::vector<float> row{1.5f, Inf, 2.25f};
    Expect_Listed("     1.500  overflow     2.250", "(3f10.3)", row);
    const std::string text = engine::Listing_Text("(3f10.3)", row);
    EXPECT_EQ(text.size(), 30u);
}

// A record whose figures are all numbers is the formatter's own text, whatever its texts say.
TEST(Listing_Fields, RecordsOfNumbersAreTheFormattersText) {
    Expect_Listed(" => NaN   16.4     Inf", "(a,g10.3,a)", " => NaN ", 16.4f, " Inf");
    Expect_Listed(" R:  0.5000  1.2500\n P:  7", "(a,2f8.4,/,a,i3)", " R:", 0.5f, 1.25f, " P:", 7);
    Expect_Listed(" R:  0.5000   undef\n P:  over", "(a,2f8.4,/,a,f6.2)", " R:", 0.5f, NaN,
                  " P:", -Inf);
}

// A number too wide for its field, or one that fills it against the digits of the number
// before it, is written whole after a blank; a negative one that fills its field is parted by
// its sign and keeps the columns, as a record whose numbers all fit does.
TEST(Listing_Fields, NumbersTheirFieldsCannotPartAreWrittenWhole) {
    struct Case {
        const char* format;
        std::vector<float> values;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"(3f8.5)", {0.5f, 1.25f, 2.0f}, " 0.50000 1.25000 2.00000"},
        {"(3f8.5)", {0.78713f, -0.00247f, 0.33698f}, " 0.78713-0.00247 0.33698"},
        {"(3f8.5)", {33.4129f, 15.38164f, 1.0f}, "33.41290 15.38164 1.00000"},
        {"(3f8.4)", {-0.044f, -0.0440969f, 969.2767f}, " -0.0440 -0.0441 969.2767"},
        {"(2f8.4)", {-8.8817f, 748.6784f}, " -8.8817 748.6784"},
        {"(2f6.2)", {1.5f, 1234.5f}, "  1.50 1234.50"},
        {"(2f6.2)", {-99.99f, -99.99f}, "-99.99-99.99"},
    };
    for (const Case& c : cases) Expect_Listed(c.text, c.format, c.values);
    // Integers that fill their fields: after the digits of the one before, written whole after a
    // blank (the codes of reflections of phases 7 and 8 in ten columns); a negative one parted
    // by its sign keeps its columns.
    struct Integer_Case {
        const char* format;
        std::vector<int> values;
        const char* text;
    };
    const std::vector<Integer_Case> integers = {
        {"(3i10)", {958260089, 1092477816, 7}, " 958260089 1092477816         7"},
        {"(3i4)", {1, 1000, 2000}, "   1 1000 2000"},
        {"(3i4)", {-999, -999, 12}, "-999-999  12"},
        {"(i3,2i4)", {-99, -999, 1000}, "-99 -999 1000"},
    };
    for (const Integer_Case& c : integers) Expect_Listed(c.text, c.format, c.values);
    Expect_Listed("   1 1000 2000 0.5", "(3i4,f4.1)", 1, 1000, 2000, 0.5f);
}

// A standard deviation of a variance that is not positive (negative), or one that is no number,
// reads "(n/a)" in its field, right-aligned, "n/a" where the field is narrower or stands between
// parentheses of the record's own; the values and shifts beside it keep their figures and their
// own words, and a deviation that is known keeps its digits.
TEST(Listing_Fields, DeviationsThatAreNotKnownAreNotAvailableInTheirFields) {
    using engine::Deviation;
    using engine::Figures;
    struct Case {
        const char* format;
        float value, deviation;
        const char* text;
    };
    const Case cases[] = {
        {"(2f8.5)", 0.51f, -0.02f, " 0.51000   (n/a)"},
        {"(2f8.5)", 0.51f, 0.02f, " 0.51000 0.02000"},
        {"(2f8.5)", 0.51f, 0.0f, " 0.51000 0.00000"},
        {"(2f8.5)", 0.51f, NaN, " 0.51000   (n/a)"},
        {"(2f8.5)", 0.51f, Inf, " 0.51000   (n/a)"},
        {"(2f8.5)", NaN, -0.02f, "   undef   (n/a)"},
        {"(f8.5,f6.2)", 0.51f, -3.0f, " 0.51000 (n/a)"},
        {"(f8.5,f5.2)", 0.51f, -3.0f, " 0.51000  n/a"},
        {"(f8.5,f4.1)", 0.51f, -3.0f, " 0.51000 n/a"},
        {"(f8.3,'(',f6.3,')')", 0.51f, -3.0f, "   0.510(   n/a)"},
        {"(f8.3,'(',f6.3,')')", 0.51f, 0.25f, "   0.510( 0.250)"},
        {"(f8.4,a,f10.4,a)", 0.51f, -3.0f, "  0.5100 (+/-        n/a) mu"},
        // Glued to the figure before it where that fills its field.
        {"(2f12.6)", -15.518629f, -1233.382568f, "  -15.518629       (n/a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.deviation));
        const std::string text =
            std::string(c.format).find(",a,") != std::string::npos
                ? engine::Listing_Text(c.format, c.value, " (+/- ", Deviation{c.deviation}, ") mu")
                : engine::Listing_Text(c.format, c.value, Deviation{c.deviation});
        EXPECT_EQ(text, c.text);
    }
    // In a record's figures, the deviations among values and shifts; Inf of a shift stays its
    // own word.
    Figures row;
    row.add(0.5f, Inf, Deviation{-4.0e-4f}, 1.25f, 0.125f, Deviation{0.25f});
    EXPECT_EQ(engine::Listing_Text("(6f9.4)", row),
              "   0.5000 overflow    (n/a)   1.2500   0.1250   0.2500");
    const std::vector<float> sigmas{0.5f, -1.0f, 0.25f};
    EXPECT_EQ(engine::Listing_Text("(a,3f10.5)", "SIGM ", engine::Deviations(sigmas)),
              "SIGM    0.50000     (n/a)   0.25000");
}

}  // namespace

namespace {

// An uncertainty in parentheses: its digits where the field holds them, "n/a" where it does not
// (one beyond the field, no number) and where it is negative, the sign of a variance that is not
// positive: no uncertainty is shown negative.
TEST(Listing_Fields, UncertaintiesTheirFieldCannotHoldAreNotAvailable) {
    struct Case {
        double units;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {23.0, 3, " 23"},
        {0.0, 3, "  0"},
        {999.9, 3, "999"},
        {1000.0, 3, "n/a"},
        {-5.0, 3, "n/a"},
        {-1.0, 4, " n/a"},
        {-100.0, 3, "n/a"},
        {99999.0, 4, " n/a"},
        {9999.0, 4, "9999"},
        {-1.0e30, 4, " n/a"},
        {std::numeric_limits<double>::quiet_NaN(), 3, "n/a"},
        {std::numeric_limits<double>::infinity(), 4, " n/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(engine::Esd_Field(engine::Field_Integer(c.units), c.width), c.text);
    }
    // A value that is no number before the parentheses of its uncertainty takes its word too.
    Expect_Listed("  overflow(   0)", "(a,f8.3,a,a4,a)", "  ", Inf, "(", engine::Esd_Field(0, 4),
                  ")");
    // In its record, the value and its parentheses keep their columns.
    Expect_Listed(" 1.200(n/a)", "(f6.3,'(',a3,')')", 1.2f,
                  engine::Esd_Field(engine::Field_Integer(-14584787.0), 3));
}

}  // namespace
