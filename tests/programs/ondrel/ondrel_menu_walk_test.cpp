// Every command of the editor's window, with no job and with a job open: none answers that it
// is not there, and each one that is not greyed changes what one can see or find.
#include "ondrel_test_support.h"
#include "support/menu_walk.h"
#include "support/save_table.h"

namespace {

using ondrel_test::Editor_Test;

TEST_F(Editor_Test, Every_Menu_Command_Does_What_It_Says) {
    Start({});
    const auto empty = window_test::Walk_Menus({"Exit", "Quit"}, scratch_.path() / "walk bin");
    EXPECT_TRUE(empty.missing.empty()) << window_test::Joined(empty.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("ondrel", empty.saves), std::vector<std::string>{});
    EXPECT_TRUE(empty.idle.empty()) << window_test::Joined(empty.idle);
    EXPECT_FALSE(empty.run.empty());
}

TEST_F(Editor_Test, Every_Command_Of_An_Open_Job_Does_What_It_Says) {
    Open("garnet");
    ASSERT_EQ(ondrel::Job_Code(), "garnet");
    // The commands that put another job in its place (walked with no job above) are left out,
    // so that every other one runs on the job.
    const auto open =
        window_test::Walk_Menus({"Exit", "Quit", "File > New", "File > Open", "File > Close",
                                 "Conversions", "Simple Calculations"},
                                scratch_.path() / "walk bin");
    EXPECT_TRUE(open.missing.empty()) << window_test::Joined(open.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("ondrel", open.saves), std::vector<std::string>{});
    // Rightly nothing: Reload of a job whose file holds what the editor shows.
    const auto idle = window_test::Idle_Commands(open, {"File > Reload"});
    EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
    const std::string ran = window_test::Joined(open.run);
    for (const char* path : {"Input Control File (.ZID)", "Unsaved Input File", "File > Reload"})
        EXPECT_NE(ran.find(path), std::string::npos) << path << "\n" << ran;
}

}  // namespace
