// Every command of the windowed engine's window, before a job is loaded and with one: none
// answers that it is not there, and each changes the window, opens a window or message, starts
// a program or writes a file, unless it is greyed.
#include "support/menu_walk.h"

#include "support/save_table.h"
#include "window_test_support.h"

namespace {

using wmarl_test::Window_Test;

TEST_F(Window_Test, Every_Menu_Command_Does_What_It_Says) {
    open_window();
    auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("wmarl", walk.saves), std::vector<std::string>{});
    // The mode already chosen rightly changes nothing.
    EXPECT_TRUE(window_test::Idle_Commands(walk, {"Mode > Normal"}).empty())
        << window_test::Joined(window_test::Idle_Commands(walk, {"Mode > Normal"}));
    EXPECT_FALSE(walk.run.empty());
    // With a job loaded from the command line.
    winkit::Close_Main_Window();
    job("walk");
    wmarl::Start_Up({"walk.zid"});
    ASSERT_TRUE(wmarl::Loaded);
    walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("wmarl", walk.saves), std::vector<std::string>{});
    EXPECT_TRUE(window_test::Idle_Commands(walk, {"Mode > Normal"}).empty())
        << window_test::Joined(window_test::Idle_Commands(walk, {"Mode > Normal"}));
    const auto ran = window_test::Joined(walk.run);
    for (const char* path : {"Edit ZID", "Run", "Load"})
        EXPECT_NE(ran.find(path), std::string::npos) << path << "\n" << ran;
}

}  // namespace
