// The words and refusals of the workbench's own readers of numbers: the words as blanks (or a
// list's commas) cut them, a decimal comma among blank-separated numbers, and the refusals in
// the readers' words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tvsk_numbers.h"

namespace {

using tervisk::Refused_Number;

TEST(Workbench_Numbers, WordsAndDecimalCommas) {
    EXPECT_EQ(tervisk::Blank_Words(" a\tb,c \r\n d "), (std::vector<std::string>{"a", "b,c", "d"}));
    EXPECT_EQ(tervisk::List_Words("100,100 , 100\t5"),
              (std::vector<std::string>{"100", "100", "100", "5"}));
    EXPECT_TRUE(tervisk::Blank_Words(" \t\r\n").empty());
    struct Case {
        const char* text;
        const char* comma;  // the decimal comma word, "" for none
    };
    for (const Case& c : {Case{"12,5 400", "12,5"}, Case{"1 2,5", "2,5"}, Case{"1,5", ""},
                          Case{"1, 2 ,3", ""}, Case{"1,2,3 4", ""}, Case{"-0,5 1", "-0,5"}})
        EXPECT_EQ(tervisk::Decimal_Comma_Word(c.text), c.comma) << c.text;
}

TEST(Workbench_Numbers, RefusalsInTheReadersWords) {
    using quarnel::Number_Verdict;
    EXPECT_EQ(tervisk::Refusal_Text({"0x10", Number_Verdict::Not_A_Number}, "line 3 of a.eff",
                                    "1 0x10\r"),
              "The word 0x10 in line 3 of a.eff is not a number: 1 0x10");
    EXPECT_EQ(tervisk::Refusal_Text({"nan", Number_Verdict::Not_Finite}, "line 1 of b.eff", "nan"),
              "The number nan in line 1 of b.eff is not finite: nan");
    EXPECT_EQ(tervisk::Refusal_Text({"2.5", Number_Verdict::Not_A_Number, true}, "line 1", "2.5"),
              "The word 2.5 in line 1 is not an integer: 2.5");
    EXPECT_FALSE(Refused_Number{});
}

}  // namespace
