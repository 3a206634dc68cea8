// Every command of the workbench's windows and tool bars, as the user would choose it, with
// every dialog answered cautiously and no other program to be found: none answers that it is
// not there, and each one that is not greyed changes the window, opens a window or a message,
// or writes a file. Walked at the start and with two patterns loaded from files (which opens
// the Quick View, the 2-D detector, the generic graphs and the 3-D model windows on the way).

#include "support/menu_walk.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model3d/tvsk_model3d.h"
#include "runs/tvsk_runs.h"
#include "support/save_table.h"
#include "tervisk_test_support.h"
#include "winkit/winkit_model_window.h"

namespace {

using tervisk_test::Workbench_Test;

class Menu_Walk : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
        // The programs are started for real: the walk's search path finds none of them.
        tervisk::Set_Command_Starter(nullptr);
    }
    void TearDown() override {
        if (winkit::Model_Window_Open()) winkit::Close_Model_Window();
        winkit::Close_Main_Window();
        std::filesystem::current_path(old_);
        Workbench_Test::TearDown();
    }
    window_test::Menu_Walk Walk() {
        return window_test::Walk_Menus({"Exit", "Quit"}, scratch.path() / "walk.bin");
    }
    std::filesystem::path old_;
};

bool Ran(const window_test::Menu_Walk& walk, const std::string& path) {
    return std::any_of(walk.run.begin(), walk.run.end(), [&](const std::string& r) {
        return r.size() >= path.size() && r.compare(r.size() - path.size(), path.size(), path) == 0;
    });
}

TEST_F(Menu_Walk, at_the_start_every_command_does_what_it_says_or_is_greyed) {
    Start_Afresh();
    const auto walk = Walk();
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("tervisk", walk.saves), std::vector<std::string>{});
    // Reset with nothing loaded draws the start screen it shows.
    EXPECT_EQ(window_test::Idle_Commands(walk, {"File > Reset"}), std::vector<std::string>{});
    // Nothing to fit, search or mark: the calculation modes and the spectral lines are greyed.
    for (const char* greyed :
         {"Profile fitting > Enable", "Peak detection > Enable", "Background > Enable",
          "Spectral Lines > Enable", "Spectral Lines > Settings", "Crystallographic Calc"})
        EXPECT_FALSE(Ran(walk, greyed)) << greyed;
    EXPECT_TRUE(Ran(walk, "Help > PDF file"));
}

TEST_F(Menu_Walk, with_patterns_loaded_every_command_does_what_it_says_or_is_greyed) {
    Start_Afresh();
    const std::filesystem::path folder = scratch.path() / "walk.v2" / "data.d";
    std::filesystem::create_directories(folder);
    // Two patterns of a peak on a sloping background, x, y and sigma, 10 to 19.95 degrees.
    for (const char* name : {"a.xy", "b.xy"}) {
        std::string text = "a peak\n";
        for (int i = 0; i < 200; ++i) {
            const double x = 10.0 + 0.05 * i,
                         y = 100.0 + 2.0 * i + 900.0 * std::exp(-std::pow((x - 15.0) / 0.3, 2));
            text += std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(std::sqrt(y)) + "\n";
        }
        console_test::Write_File(folder / name, text);
    }
    chosen = {(folder / "a.xy").string(), (folder / "b.xy").string()};
    tervisk::Open_Pattern_Files("");
    tervisk::Plot_ReMake();
    chosen.clear();
    ASSERT_EQ(tervisk::Store().nperfiles, 2);
    boxes.clear();
    const auto walk = Walk();
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("tervisk", walk.saves), std::vector<std::string>{});
    // "All left" with the plot already at the data's first point.
    EXPECT_EQ(window_test::Idle_Commands(walk, {"Tool bar > All left"}),
              std::vector<std::string>{});
    // The windows the commands open are walked too, their tool bars with them.
    for (const char* path :
         {"Quick View PRF Window: Tool bar > Select the directory to view",
          "Render Method > Lit / Flat shading", "Animate > Stop", "Tool bar > Go Down",
          "Tool bar > Contract graph", "Spectral Lines > K-alpha1"})
        EXPECT_TRUE(Ran(walk, path)) << path;
    for (const char* greyed : {"Crystallographic Calc", "File > Save as..."})
        EXPECT_FALSE(Ran(walk, greyed)) << greyed;
    // A program that cannot be found is named in the kit's box.
    EXPECT_NE(std::find_if(walk.boxes.begin(), walk.boxes.end(),
                           [](const std::string& b) {
                               return b.rfind("ondrel could not be started", 0) == 0;
                           }),
              walk.boxes.end())
        << window_test::Joined(walk.boxes);
}

}  // namespace
