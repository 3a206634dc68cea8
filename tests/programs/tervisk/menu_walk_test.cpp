// Every command of the workbench's windows, with a profile loaded: none answers that it is not
// there.
#include "support/menu_walk.h"
#include "tervisk_test_support.h"

namespace {

using tervisk_test::Workbench_Test;

TEST_F(Workbench_Test, Every_Menu_Command_Does_What_It_Says) {
    Start_Afresh();
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, scratch.path() / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace
