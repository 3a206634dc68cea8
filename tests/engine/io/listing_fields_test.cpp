#include "engine/io/listing_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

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
        EXPECT_EQ(engine::Listing_Text(c.format, "Chi2:", c.value), c.text);
    }
    // A word that merely begins with the formatter's spelling stays (a file name, a plural).
    EXPECT_EQ(engine::Listing_Text("(a,f8.3,a)", " file NaN.dat:", NaN, " NaNs"),
              " file NaN.dat:   undef NaNs");
    // Beside a figure written whole, in a field of its own: the columns of the record stay.
    const std::vector<float> row{1.5f, Inf, 2.25f};
    EXPECT_EQ(engine::Listing_Text("(3f10.3)", row), "     1.500  overflow     2.250");
    const std::string text = engine::Listing_Text("(3f10.3)", row);
    EXPECT_EQ(text.size(), 30u);
}

// A record whose figures are all numbers is the formatter's own text, whatever its texts say.
TEST(Listing_Fields, RecordsOfNumbersAreTheFormattersText) {
    EXPECT_EQ(engine::Listing_Text("(a,g10.3,a)", " => NaN ", 16.4f, " Inf"),
              " => NaN   16.4     Inf");
    EXPECT_EQ(engine::Listing_Text("(a,2f8.4,/,a,i3)", " R:", 0.5f, 1.25f, " P:", 7),
              " R:  0.5000  1.2500\n P:  7");
    EXPECT_EQ(engine::Listing_Text("(a,2f8.4,/,a,f6.2)", " R:", 0.5f, NaN, " P:", -Inf),
              " R:  0.5000   undef\n P:  over");
}

}  // namespace

namespace {

// An uncertainty in parentheses: its digits where the field holds them, "n/a" where it does not
// (one beyond the field, the negative one of a variance that is not positive, no number).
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
        {-5.0, 3, " -5"},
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
    EXPECT_EQ(engine::Listing_Text("(a,f8.3,a,a4,a)", "  ", Inf, "(", engine::Esd_Field(0, 4), ")"),
              "  overflow(   0)");
    // In its record, the value and its parentheses keep their columns.
    EXPECT_EQ(engine::Listing_Text("(f6.3,'(',a3,')')", 1.2f,
                                   engine::Esd_Field(engine::Field_Integer(-14584787.0), 3)),
              " 1.200(n/a)");
}

}  // namespace
