#include "numerics/error_state.h"

#include <gtest/gtest.h>

#include <string>

#include "numerics/math_core.h"
#include "numerics/strings_core.h"

namespace quarnel {
namespace {

// A message is kept whole (a long folder's file name and the line after it alike), without the
// blanks after it.
TEST(ErrorState, SetKeepsTheMessageWholeAndClearEmptiesIt) {
    Error_State s;
    const std::string message = "Bad file /" + std::string(300, 'd') + "/x.txt near line 7";
    s.Set(message + "   ");
    EXPECT_TRUE(s.Flag);
    EXPECT_EQ(s.Text, message);
    s.Set(" short message   ");
    EXPECT_EQ(s.Text, " short message");
    s.Clear();
    EXPECT_FALSE(s.Flag);
    EXPECT_TRUE(s.Text.empty());
}

// The module's names are the two parts of its error state.
TEST(ErrorState, ModuleNamesAreTheStateItself) {
    const Scoped_Restore keep(Math_Error_State);
    Set_Math_Error(" failure");
    EXPECT_TRUE(Math_Error_State.Flag);
    EXPECT_EQ(&Math_Error, &Math_Error_State.Flag);
    EXPECT_EQ(&Math_Error_Text, &Math_Error_State.Text);
    Math_Error = false;
    EXPECT_FALSE(Math_Error_State.Flag);
    Clear_Math_Error();
    EXPECT_TRUE(Math_Error_State.Text.empty());
}

TEST(ScopedRestore, PutsBackEveryVariableAtTheEndOfTheScope) {
    Strings_Error_State.Set(" before");
    int count = 3;
    std::string name = "old";
    {
        const Scoped_Restore keep(Strings_Error_State, count, name);
        Clear_Strings_Error();
        count = 7;
        name = "new";
        Set_Strings_Error(" inside");
    }
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(Strings_Error_Text, " before");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(name, "old");
    Clear_Strings_Error();
}

}  // namespace
}  // namespace quarnel
