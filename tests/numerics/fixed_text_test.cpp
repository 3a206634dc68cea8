// The trims of texts: which end each takes characters off, and which characters.
#include "numerics/fixed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

TEST(Trims, EachTakesItsEndsAndItsCharactersOnly) {
    struct Case {
        std::string_view text, chars;
        std::string_view right, left, both;
    };
    const std::vector<Case> cases = {
        {"", " ", "", "", ""},
        {"   ", " ", "", "", ""},
        {"a", " ", "a", "a", "a"},
        {"  a b  ", " ", "  a b", "a b  ", "a b"},
        // A tab or a NUL is a character of the text unless the set names it.
        {"\ta\t ", " ", "\ta\t", "\ta\t ", "\ta\t"},
        {"\t a\t ", " \t", "\t a", "a\t ", "a"},
        {" a\r\n", " \t\r\n", " a", "a\r\n", "a"},
        {"name\0\0 \0"sv, " ", "name\0\0 \0"sv, "name\0\0 \0"sv, "name\0\0 \0"sv},
        {"\0 name \0\0"sv, " \0"sv, "\0 name"sv, "name \0\0"sv, "name"},
        {"\0\0 "sv, " \0"sv, "", "", ""},
    };
    for (const Case& c : cases) {
        const std::string shown(c.text);
        EXPECT_EQ(quarnel::Trimmed(c.text, c.chars), c.right) << shown;
        EXPECT_EQ(quarnel::Trimmed_Left(c.text, c.chars), c.left) << shown;
        EXPECT_EQ(quarnel::Trimmed_Both(c.text, c.chars), c.both) << shown;
        if (c.chars == " ") {
            EXPECT_EQ(quarnel::Trimmed(c.text), c.right) << shown;
            EXPECT_EQ(quarnel::Trimmed_Left(c.text), c.left) << shown;
            EXPECT_EQ(quarnel::Trimmed_Both(c.text), c.both) << shown;
        }
    }
    // The named sets are the characters they say.
    EXPECT_EQ(quarnel::Blanks_And_Tabs, " \t"sv);
    EXPECT_EQ(quarnel::White_Space, " \t\r\n"sv);
    EXPECT_EQ(quarnel::Blanks_And_Nuls, " \0"sv);
}

}  // namespace
