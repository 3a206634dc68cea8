// The windowed engine runs the garnet job (the control-file reader's whole-job fixture and the
// example's measured pattern) with the engine's run sequence: the live plot is drawn once per
// cycle with its curves, and a screenshot of the window is kept in the build tree
// (wmarl_example_run.png).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "live_plot.h"
#include "main_program.h"
#include "run_state.h"
#include "support/winkit_pictures.h"
#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

// The control file with the live plot asked for (Ls2 = 4) and five cycles.
std::string with_live_plot(const fs::path& control) {
    std::ifstream in(control);
    std::ostringstream out;
    std::string line;
    bool plot_record = false, cycles_record = false;
    while (std::getline(in, line)) {
        if (plot_record) {
            std::istringstream fields(line);
            int v[11] = {};
            for (int& x : v) fields >> x;
            v[4] = 4;
            for (int x : v) out << ' ' << x;
            out << '\n';
        } else if (cycles_record) {
            out << "   5" << line.substr(line.find_first_not_of(' ') + 2) << '\n';
        } else {
            out << line << '\n';
        }
        plot_record = line.rfind("!Ipr Ppl Ioc Ls1 Ls2", 0) == 0;
        cycles_record = line.rfind("!NCY", 0) == 0;
    }
    return out.str();
}

int pixels_of(int colour) {
    const QImage image = winkit_test::Drawing_Pane_Picture();
    const QRgb wanted = QColor(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == wanted;
    return n;
}

TEST(Example_Run, TheLivePlotIsRedrawnOncePerCycle) {
    // A folder of this process's own: ctest runs the test alone and within the whole executable
    // at the same time.
    const fs::path dir =
        fs::path(TEST_OUTPUT_DIR) / ("scratch_example_run." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", dir / "garnet.raw");
    std::ofstream(dir / "garnet.zid") << with_live_plot(
        fs::path(EXAMPLES_DIR) / ".." / "tests" / "engine" / "control" / "zid" / "garnet.zid");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    std::vector<std::string> boxes;
    winkit::Set_Message_Box_Responder([&boxes](const winkit::Message_Box& box) {
        boxes.push_back(box.text);
        return 1;
    });

    const int before = wmarl::Plot_Drawings;
    wmarl::Start_Up({"garnet.zid"});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const int cycles = engine::Run_Controls.Current_Cycle;
    EXPECT_GT(cycles, 0);
    EXPECT_EQ(engine::Pattern_Block.Ls2(1), 4);
    EXPECT_EQ(wmarl::Plot_Drawings - before, cycles);
    for (int colour :
         {winkit::Colour_Red, winkit::Colour_Black, winkit::Colour_Blue, winkit::Colour_Green})
        EXPECT_GT(pixels_of(colour), 20) << colour;
    EXPECT_TRUE(
        winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/wmarl_example_run.png"));
    winkit::Close_Main_Window();
    winkit::Set_Message_Box_Responder(nullptr);
    fs::current_path(previous);
}

}  // namespace

namespace {

// The windowed engine started on garnet.zid in a folder, as from that folder, and the boxes it
// showed; the window closes and the folder is left again at the end of the scope.
struct Run_In_Folder {
    explicit Run_In_Folder(const fs::path& dir) : previous(fs::current_path()) {
        fs::current_path(dir);
        setenv("HOME", dir.c_str(), 1);
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& box) {
            boxes.push_back(box);
            return 1;
        });
        wmarl::Start_Up({"garnet.zid"});
    }
    ~Run_In_Folder() {
        winkit::Close_Main_Window();
        winkit::Set_Message_Box_Responder(nullptr);
        fs::current_path(previous);
    }
    fs::path previous;
    std::vector<winkit::Message_Box> boxes;
};

std::string Text_Of(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A control file whose Job record holds a word: the engine's reader stops the run, and the stop
// box names the file, the line and its text, as the message pane does, not the stop alone.
TEST(Example_Run, AJobRecordWithAWordIsNamedInTheStopBox) {
    const fs::path dir =
        fs::path(TEST_OUTPUT_DIR) / ("scratch_job_word." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", dir / "garnet.raw");
    std::string text = Text_Of(fs::path(EXAMPLES_DIR) / ".." / "tests" / "engine" / "control" /
                               "zid" / "garnet.zid");
    const std::string job = "\n   1   7   0   0   0";
    ASSERT_NE(text.find(job), std::string::npos);
    text.replace(text.find(job), job.size(), "\n   1   7   0  xx   0");
    std::ofstream(dir / "garnet.zid") << text;
    const Run_In_Folder run(dir);
    const auto& boxes = run.boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Stop/Warning Box");
    const std::string& said = boxes[0].text;
    EXPECT_EQ(said.find("Program interrupted"), said.find_first_not_of(' ')) << said;
    EXPECT_NE(said.find("garnet.zid, line 11"), std::string::npos) << said;
    EXPECT_NE(said.find("   1   7   0  xx   0"), std::string::npos) << said;
    EXPECT_EQ(said.find("^"), std::string::npos) << said;
    EXPECT_NE(winkit::Pane_Text().find("garnet.zid, line 11"), std::string::npos);
}

}  // namespace

namespace {

// A refined control file that cannot take its place as the run ends (an older backup whose
// next name a directory holds): the run is a failure, its stop box names the file, the pane has
// the writer's reason, and the control file and its backups are as they were.
TEST(Example_Run, AControlFileThatCannotTakeItsPlaceIsNamedInTheStopBox) {
    const fs::path dir =
        fs::path(TEST_OUTPUT_DIR) / ("scratch_not_in_place." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "garnet.bak5");
    std::ofstream(dir / "garnet.bak5" / "kept") << "a file of the directory\n";
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", dir / "garnet.raw");
    const fs::path control =
        fs::path(EXAMPLES_DIR) / ".." / "tests" / "engine" / "control" / "zid" / "garnet.zid";
    fs::copy_file(control, dir / "garnet.zid");
    for (const char* k : {"", "1", "2", "3", "4"})
        std::ofstream(dir / ("garnet.bak" + std::string(k))) << "backup " << k << "\n";
    const Run_In_Folder run(dir);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].title, "Stop/Warning Box");
    EXPECT_EQ(run.boxes[0].text, " The refined control file was not written: garnet.zid");
    EXPECT_NE(winkit::Pane_Text().find("The control file could not be written:"),
              std::string::npos);
    EXPECT_EQ(Text_Of(dir / "garnet.zid"), Text_Of(control));
    for (const char* k : {"", "1", "2", "3", "4"})
        EXPECT_EQ(Text_Of(dir / ("garnet.bak" + std::string(k))), "backup " + std::string(k) + "\n")
            << k;
}

}  // namespace
