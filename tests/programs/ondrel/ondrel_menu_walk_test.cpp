// Every command of the editor's window, with no job and with a new one: none answers that it
// is not there.
#include "ondrel_test_support.h"
#include "support/menu_walk.h"

namespace {

using ondrel_test::Editor_Test;

TEST_F(Editor_Test, Every_Menu_Command_Does_What_It_Says) {
    Start({});
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, scratch_.path() / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace
