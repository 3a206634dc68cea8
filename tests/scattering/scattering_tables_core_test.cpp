/*
 * Checks the reader that splits table text into rows of fields, and the helpers that convert a
 * field to a number, a list or a checked text. Each row remembers its line in the text, which
 * error messages then quote. Good input is checked by value; bad input has to end the process, so
 * those cases are death tests that match the message.
 */
#include "scattering/scattering_tables_core.h"

#include <gtest/gtest.h>

namespace sd = quarnel::scattering_detail;

TEST(TableText, RowsSkipCommentsAndKeepLineNumbers) {
    // The unbalanced quote would be fatal in a data row, so the comment must be dropped before
    // quotes are parsed. The text also mixes line endings and has no newline at its end.
    const auto rows = sd::Read_Table_Text("t.txt",
                                          "# a comment with \"unbalanced quotes\n"
                                          "\n"
                                          "H \"Hydrogen\" 1 -0.3739 -1,1\r\n"
                                          "  # indented comment\n"
                                          "KU \"\" 104 0 -");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 3);
    ASSERT_EQ(rows[0].fields.size(), 5u);
    EXPECT_EQ(rows[0].fields[1], "Hydrogen");
    EXPECT_FLOAT_EQ(sd::Real_Field(rows[0], 3), -0.3739f);
    quarnel::Vec<int, 5> states;
    EXPECT_EQ(sd::List_Field(rows[0], 4, states), 2);
    EXPECT_EQ(states, (quarnel::Vec<int, 5>{{-1, 1, 0, 0, 0}}));

    EXPECT_EQ(rows[1].line, 5);
    EXPECT_EQ(rows[1].fields[1], "");
    EXPECT_EQ(sd::Integer_Field(rows[1], 2), 104);
    // The stale 7 shows that "-", an empty list, clears the whole vector and does not merely
    // return 0.
    states(1) = 7;
    EXPECT_EQ(sd::List_Field(rows[1], 4, states), 0);
    EXPECT_EQ(states, (quarnel::Vec<int, 5>{}));
}

// A built-in text that does not read as its table is a build defect: the loader stops with
// the text and line rather than reading past a row or filling a row with garbage.
TEST(TableTextDeathTest, MalformedTextStopsWithTableAndLine) {
    const auto row = [](std::string_view text) { return sd::Read_Table_Text("t.txt", text)[0]; };
    quarnel::Vec<float, 5> radii;
    EXPECT_DEATH(sd::Real_Field(row("x 1.5e"), 1), "t.txt, line 1: not a number: 1.5e");
    EXPECT_DEATH(sd::Real_Field(row("x nan"), 1), "line 1: not a finite number");
    EXPECT_DEATH(sd::Integer_Field(row("x 2.5"), 1), "not a number: 2.5");
    EXPECT_DEATH(sd::Real_Field(row("x"), 3), "missing field");
    EXPECT_DEATH(sd::Text_Field(row("abcde"), 0, 4), "text too long: abcde");
    EXPECT_DEATH(sd::List_Field(row("x 1,2,3,4,5,6"), 1, radii), "list too long");
    EXPECT_DEATH(sd::List_Field(row("x 1,,2"), 1, radii), "not a number");
    EXPECT_DEATH(sd::Read_Table_Text("t.txt", "\nH \"Hydrogen 1"), "t.txt, line 2: badly quoted");
    EXPECT_DEATH(sd::Read_Table_Text("t.txt", "H \"Hy\"x 1"), "badly quoted");
    const auto rows = sd::Read_Table_Text("t.txt", "a 1\nb 2\nc 3 4\n");
    EXPECT_DEATH(sd::Check_Table_Shape("t.txt", rows, 4, 2), "3 rows instead of 4");
    EXPECT_DEATH(sd::Check_Table_Shape("t.txt", rows, 3, 2), "line 3: 3 fields instead of 2");
}
