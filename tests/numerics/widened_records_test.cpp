// The records of a fixed-column layout, as a writer that widens a value leaves them: read by
// their words when they hold one a value, by their columns when values that fill their fields
// run together, and refused otherwise.

#include "numerics/widened_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace {

using quarnel::Record_Column;

// The layout (3i4,2f8.2): indices and two reals, right-adjusted.
const std::vector<Record_Column> Layout = {{0, 4}, {4, 4}, {8, 4}, {12, 8}, {20, 8}};

TEST(Widened_Records, WordsOrColumnsOrRefused) {
    namespace rt = quarnel::runtime;
    struct Case {
        std::string line;
        std::vector<std::string> texts;  // trimmed; empty with `refused`
        bool refused = false;
    };
    const Case cases[] = {
        // As the layout writes it, every value apart.
        {rt::Format_Text("(3i4,2f8.2)", 1, -2, 3, 10.5f, 0.25f), {"1", "-2", "3", "10.50", "0.25"}},
        // Indices that fill their fields run together: the columns.
        {rt::Format_Text("(3i4,2f8.2)", -100, -120, -128, 10.5f, 0.25f),
         {"-100", "-120", "-128", "10.50", "0.25"}},
        // A real wider than its field, written whole: every field after it moves.
        {rt::Format_Text_Whole("(3i4,2f8.2)", 1, 2, 3, 1234567.5f, 0.25f),
         {"1", "2", "3", "1234567.50", "0.25"}},
        {rt::Format_Text_Whole("(3i4,2f8.2)", -100, -120, -128, -123456.5f, 0.25f),
         {"-100", "-120", "-128", "-123456.50", "0.25"}},
        // A field of blanks at its columns.
        {"   1   2   3   10.50        ", {"1", "2", "3", "10.50", ""}},
        // A negative value that fills its field beside a value written past its own: its sign
        // parts it from the digits before it.
        {rt::Format_Text_Whole("(3i4,2f8.2)", 1234567, 2, 3, 10.5f, -1000.25f),
         {"1234567", "2", "3", "10.50", "-1000.25"}},
        {rt::Format_Text_Whole("(3i4,2f8.2)", -999, 12345, -999, -1000.25f, -1000.25f),
         {"-999", "12345", "-999", "-1000.25", "-1000.25"}},
        // A word beyond the values, and words that stand away from the columns.
        {rt::Format_Text("(3i4,2f8.2)", 1, 2, 3, 10.5f, 0.25f) + " 7", {}, true},
        {" 1 2 3 10.5", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> texts;
        const bool read = quarnel::Record_Texts(c.line, Layout, texts);
        EXPECT_EQ(read, !c.refused) << "'" << c.line << "'";
        if (!read || c.refused) continue;
        ASSERT_EQ(texts.size(), c.texts.size()) << c.line;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const std::string_view t = texts[k];
            const std::size_t first = t.find_first_not_of(' ');
            EXPECT_EQ(
                first == std::string_view::npos ? std::string() : std::string(t.substr(first)),
                c.texts[k])
                << "'" << c.line << "' value " << k;
        }
    }
}

// The numbers of a line: a sign after a digit or a point begins one (a negative value that
// filled its field), one after an exponent's letter or a blank stays in its number.
TEST(Widened_Records, NumberWordsPartSignsAfterFigures) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"  12.3456-100.00000", {"12.3456", "-100.00000"}},
        {"-999-999-999", {"-999", "-999", "-999"}},
        {"  1.5E-05 -2.0D+03  7.-3", {"1.5E-05", "-2.0D+03", "7.", "-3"}},
        {"\t-1\t+2 3+4", {"-1", "+2", "3", "+4"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const std::string_view w : quarnel::Number_Words(c.line)) got.emplace_back(w);
        EXPECT_EQ(got, c.words) << "'" << c.line << "'";
        // The line parted by blanks reads as the same words.
        got.clear();
        const std::string parted = quarnel::Signs_Parted(c.line);
        for (const std::string_view w : quarnel::Parted_Words(parted)) got.emplace_back(w);
        EXPECT_EQ(got, c.words) << "'" << c.line << "' parted";
    }
}

// A record of a format line's layout, as a writer that widens its values leaves it: laid out
// anew where its values moved, so that the format read of the new layout gives each value
// written; left to the format where the values keep their columns.
TEST(Widened_Records, RealignedToTheFormat) {
    namespace rt = quarnel::runtime;
    const std::string format = "(3i4,2f13.4,i3,2f8.4)";
    struct Case {
        int h, k, l;
        float f, sigma;
        int cod;
        float r1, r2;
        bool moved;  // a value written past its field
    };
    const Case cases[] = {
        {1, 2, 3, 10.5f, 0.25f, 1, 0.5f, 0.25f, false},
        // Values that fill their fields, negative ones parted by their signs only.
        {-999, -999, -999, -1234567.125f, 0.5f, 24, -99.5f, 0.125f, false},
        // Values past their fields, beside negative ones that fill theirs.
        {-1000, -999, 12345, -1.0e9f, -99999.5f, 1, -999.5f, 12345.5f, true},
        {1, -999, 3, 1.5e8f, 2.0e8f, 100, -99.5f, -99.25f, true},
    };
    for (const Case& c : cases) {
        // Written in the format's columns, or as a writer that widens writes it.
        const std::string line =
            (c.moved ? rt::Format_Text_Whole(format, c.h, c.k, c.l, c.f, c.sigma, c.cod, c.r1, c.r2)
                     : rt::Format_Text(format, c.h, c.k, c.l, c.f, c.sigma, c.cod, c.r1, c.r2)) +
            " label";
        std::string record, wide;
        std::size_t width = 0;
        const bool moved = quarnel::Realigned_Record(line, format, record, wide, width);
        EXPECT_EQ(moved, c.moved) << line;
        if (!moved) {
            record = line;
            wide = format;
            width = 57;
        }
        int h = 0, k = 0, l = 0, cod = 0;
        float f = 0, sigma = 0, r[2] = {9, 9};
        ASSERT_EQ(rt::Read_Formatted(record, wide, h, k, l, f, sigma, cod, r[0], r[1]), 0)
            << line << " -> " << record << " " << wide;
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(k, c.k);
        EXPECT_EQ(l, c.l);
        EXPECT_FLOAT_EQ(f, c.f) << line;
        EXPECT_FLOAT_EQ(sigma, c.sigma) << line;
        EXPECT_EQ(cod, c.cod);
        EXPECT_FLOAT_EQ(r[0], c.r1) << line;
        EXPECT_FLOAT_EQ(r[1], c.r2) << line;
        // The text after the values follows them.
        EXPECT_EQ(quarnel::Trimmed_Both(std::string_view(record).substr(width)), "label") << record;
    }
    // A line of text, and formats of other items, are left to the format's own reading.
    std::string record, wide;
    std::size_t width = 0;
    EXPECT_FALSE(quarnel::Realigned_Record(" end of the list", format, record, wide, width));
    EXPECT_FALSE(quarnel::Realigned_Record(" 1 2 3 4.5", "(3i4,a8)", record, wide, width));
    EXPECT_FALSE(quarnel::Realigned_Record(" 1 2 3 4.5", "(3i4,2(f8.2))", record, wide, width));
}

}  // namespace
