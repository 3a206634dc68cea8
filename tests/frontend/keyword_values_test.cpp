// The values of a keyword line read whole: the run time's free-format list, without what that
// reader would take in part (a real that is not finite, a number left over after the items).
#include "frontend/keyword_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fe = quarnel::frontend;
namespace rt = quarnel::runtime;

TEST(Keyword_Values, TheItemsAreReadWholeOrRefused) {
    float x = 0.0f;
    int n = 0;
    std::string word;
    EXPECT_EQ(fe::Read_Whole_List(" 1.5406 ", x), rt::IO_OK);
    EXPECT_EQ(x, 1.5406f);
    EXPECT_EQ(fe::Read_Whole_List("2.5, 7 ! the rest is a comment", x, n), rt::IO_OK);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(fe::Read_Whole_List("O P 1.5 6", word, word, x, n), rt::IO_OK);
    EXPECT_EQ(word, "P");
    // A word after the items is no number: it may stand there.
    EXPECT_EQ(fe::Read_Whole_List("3 cycles", n), rt::IO_OK);
    // A slash ends the list and leaves the item after it as it was.
    n = 4;
    EXPECT_EQ(fe::Read_Whole_List("1.5 /", x, n), rt::IO_OK);
    EXPECT_EQ(n, 4);
    // A decimal comma is two values, a number more than the items take, as is any number left
    // over; a real that is not finite is no value of a keyword.
    for (const char* text : {"1,5406", "1.5 2", "1.5 -1", "1.5 .5", "NaN", "-Inf"})
        EXPECT_EQ(fe::Read_Whole_List(text, x), rt::IO_Error_Value) << text;
    EXPECT_EQ(fe::Read_Whole_List("2 3 4", x, n), rt::IO_Error_Value);
    std::vector<float> v(3);
    EXPECT_EQ(fe::Read_Whole_List("1 2 3", v), rt::IO_OK);
    EXPECT_EQ(fe::Read_Whole_List("1 2 3,5", v), rt::IO_Error_Value);
    EXPECT_EQ(fe::Read_Whole_List("1 NaN 3", v), rt::IO_Error_Value);
    // What the run time's reader refuses stays refused with its own status.
    EXPECT_NE(fe::Read_Whole_List("1e", x), rt::IO_OK);
    EXPECT_EQ(fe::Read_Whole_List("1e400", x), rt::IO_Error_Overflow);
    EXPECT_EQ(fe::Read_Whole_List("1.5", x, n), rt::IO_End);
}

// The reader's list ends at a "/": a number written across one (a fraction, a damaged word)
// would be taken in part, so the word is named; a "/" alone or ending a word ends the values.
TEST(Keyword_Values, AWordCutByASlashIsNamed) {
    struct Case {
        const char* text;
        const char* word;
    };
    for (const Case& c : std::vector<Case>{{"1/2x", "1/2x"},
                                           {"7", ""},
                                           {"0.5 1/2 0", "1/2"},
                                           {"1.5406/2", "1.5406/2"},
                                           {"2,-1/3", "-1/3"},
                                           {"3\t.5/2", ".5/2"},
                                           {"1.5 / 2", ""},
                                           {"1.5/ 2", ""},
                                           {"x/y 3", ""},
                                           {"3 ! 1/2 in a comment", ""},
                                           {"O O 2.2 6/x", "6/x"}})
        EXPECT_EQ(fe::Word_Cut_By_Slash(c.text), c.word) << c.text;
}

}  // namespace
