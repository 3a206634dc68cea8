// The windowed engine runs a shipped example job with the engine's run sequence: the live plot
// is drawn once per cycle with its curves, and a screenshot of the window is kept in the build
// tree (wmarl_example_run.png).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "live_plot.h"
#include "main_program.h"
#include "run_state.h"
#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

TEST(Example_Run, TheLivePlotIsRedrawnOncePerCycle) {
    const fs::path example = fs::path(EXAMPLES_DIR) / "garnet";
    if (!fs::exists(example / "garnet.zid")) GTEST_SKIP() << "no control file in " << example;
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "scratch_example_run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(example))
        fs::copy_file(entry.path(), dir / entry.path().filename());
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    std::vector<std::string> stops;
    winkit::Set_Message_Box_Responder([&stops](const winkit::Message_Box& box) {
        stops.push_back(box.text);
        return 1;
    });

    const int before = wmarl::Plot_Drawings;
    wmarl::Start_Up({"garnet.zid", "garnet.raw"});
    EXPECT_TRUE(stops.empty()) << stops.front();
    if (std::abs(engine::Pattern_Block.Ls2(1)) == 4) {
        const int cycles = engine::Run_Controls.Current_Cycle;
        EXPECT_GT(cycles, 0);
        EXPECT_GE(wmarl::Plot_Drawings - before, cycles);
        EXPECT_LE(wmarl::Plot_Drawings - before, cycles + 1);  // and once after the last
        EXPECT_TRUE(winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) +
                                                     "/wmarl_example_run.png"));
    }
    winkit::Close_Main_Window();
    winkit::Set_Message_Box_Responder(nullptr);
    fs::current_path(previous);
}

}  // namespace
