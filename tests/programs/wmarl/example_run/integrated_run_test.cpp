// The windowed engine refines single-crystal F^2 (the neutron test job of the engine's tests,
// tests/engine/intensities/sxtal_neutron) with the engine's run sequence: the live plot shows
// the observed and calculated intensities of the observations against sin(theta)/lambda,
// drawn once per cycle, and a screenshot of the window is kept in the build tree
// (wmarl_integrated_run.png).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "live_plot.h"
#include "main_program.h"
#include "run_state.h"
#include "support/winkit_pictures.h"
#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int pixels_of(int colour) {
    const QImage image = winkit_test::Drawing_Pane_Picture();
    const QRgb wanted = QColor(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == wanted;
    return n;
}

TEST(Integrated_Run, TheLivePlotShowsTheObservationsOfEachCycle) {
    const fs::path fixture =
        fs::path(EXAMPLES_DIR) / ".." / "tests" / "engine" / "intensities" / "sxtal_neutron";
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "scratch_integrated_run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fixture / "sxtal.int", dir / "sxtal.int");
    // Two cycles from the displaced start: observed and calculated values still differ.
    std::string zid = read_text(fixture / "sxtal.zid");
    zid.replace(zid.find("  20  0.01"), 10, "   2  0.01");
    std::ofstream(dir / "sxtal.zid") << zid;
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    std::vector<std::string> boxes;
    winkit::Set_Message_Box_Responder([&boxes](const winkit::Message_Box& box) {
        boxes.push_back(box.text);
        return 1;
    });

    const int before = wmarl::Plot_Drawings;
    wmarl::Start_Up({"sxtal.zid"});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(engine::Pattern_Block.Ls2(1), 4);
    // One drawing per pass of the factors: the report of each of the two cycles and the final
    // pass.
    EXPECT_GE(wmarl::Plot_Drawings - before, 3);
    // The plotted points are the observations.
    EXPECT_EQ(engine::Pattern_Block.NPTS(1), engine::Int_Data(1, 1).Nobs_Int);
    for (int colour : {winkit::Colour_Red, winkit::Colour_Black, winkit::Colour_Blue})
        EXPECT_GT(pixels_of(colour), 20) << colour;
    EXPECT_TRUE(winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) +
                                                 "/wmarl_integrated_run.png"));
    winkit::Close_Main_Window();
    winkit::Set_Message_Box_Responder(nullptr);
    fs::current_path(previous);
}

}  // namespace
