// The records of a fixed-column layout, as a writer that widens a value leaves them: read by
// their words when they hold one a value, by their columns when values that fill their fields
// run together, and refused otherwise.

#include "numerics/widened_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
