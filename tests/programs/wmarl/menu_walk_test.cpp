// Every command of the windowed engine's window before a run: none answers that it is not
// there.
#include "support/menu_walk.h"
#include "window_test_support.h"

namespace {

using wmarl_test::Window_Test;

TEST_F(Window_Test, Every_Menu_Command_Does_What_It_Says) {
    open_window();
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace
