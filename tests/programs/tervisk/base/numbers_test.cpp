// The workbench's own lists of numbers, read by the grammar of a number: every value read whole,
// the list cut as the run time's list reader cuts it, and the first word that is no number named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tvsk_numbers.h"
#include "support/number_forms.h"

namespace {

using tervisk::Refused_Number;
using tervisk::Text_Numbers;

TEST(Text_Numbers, ListsReadWholeAndTheFirstWordRefused) {
    struct Case {
        const char* text;
        std::vector<double> values;  // the numbers before the refused word, if any
        const char* refused;         // "" when every value is a number
    };
    for (const Case& c : {
             Case{"1 2.5 -3", {1, 2.5, -3}, ""},
             Case{" 1, 2 ,3\t4\r", {1, 2, 3, 4}, ""},
             // Commas alone between the numbers: a list, not decimal commas.
             Case{"1,5", {1, 5}, ""},
             Case{"3*0.5 1", {0.5, 0.5, 0.5, 1}, ""},
             Case{"1 2 / 0x10", {1, 2}, ""},
             Case{"1.E1 -.5 5.", {10, -0.5, 5}, ""},
             Case{"", {}, ""},
             Case{"1 0x10 3", {1}, "0x10"},
             Case{"1 7e", {1}, "7e"},
             Case{"junk 1 2", {}, "junk"},
             Case{"1,,2", {1}, ","},
             Case{"1 '2'", {1}, "'2'"},
             Case{"0*3", {}, "0*3"},
             // A decimal comma among blank-separated numbers, which the list would take for two.
             Case{"12,5 400", {12, 5, 400}, "12,5"},
             Case{"1 2,5", {1, 2, 5}, "2,5"},
         }) {
        std::vector<double> v;
        const Refused_Number r = Text_Numbers(c.text, v);
        EXPECT_EQ(r.word, c.refused) << c.text;
        EXPECT_EQ(static_cast<bool>(r), *c.refused != 0) << c.text;
        EXPECT_EQ(v, c.values) << c.text;
    }
    // Every damaged form of a number among numbers, and alone but for the list of two that
    // 1,5 alone is.
    for (const std::string& d : number_forms::Damaged) {
        std::vector<double> v;
        for (const std::string& text : {d, "1 " + d + " 2"}) {
            if (text == "1,5") continue;
            const Refused_Number r = Text_Numbers(text, v);
            EXPECT_TRUE(r) << text;
            EXPECT_EQ(r.word, d) << text;
        }
    }
    // At most `most` values, one more standing for any further ones.
    std::vector<double> v;
    EXPECT_FALSE(Text_Numbers("1 2 3 4 5 100*6", v, 3));
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4}));
    // More numbers than wanted where a comma joins two of them: a decimal comma.
    EXPECT_EQ(Text_Numbers("1,5", v, 1).word, "1,5");
    EXPECT_EQ(Text_Numbers("0 1,5", v, 2).word, "1,5");
    EXPECT_FALSE(Text_Numbers("1,5", v, 2));
}

TEST(Text_Numbers, RefusalsInTheReadersWords) {
    std::vector<double> v;
    EXPECT_EQ(tervisk::Refusal_Text(Text_Numbers("1 0x10", v), "line 3 of a.eff", "1 0x10\r"),
              "The word 0x10 in line 3 of a.eff is not a number: 1 0x10");
    EXPECT_EQ(tervisk::Refusal_Text(Text_Numbers("nan", v), "the field Cell", "nan"),
              "The number nan in the field Cell is not finite: nan");
    EXPECT_EQ(tervisk::Refusal_Text(Text_Numbers("2.5", v, 1, {.Integer = true}), "line 1", "2.5"),
              "The word 2.5 in line 1 is not an integer: 2.5");
    EXPECT_EQ(tervisk::Blank_Words(" a\tb,c \r\n d "),
              (std::vector<std::string>{"a", "b,c", "d"}));
}

}  // namespace
