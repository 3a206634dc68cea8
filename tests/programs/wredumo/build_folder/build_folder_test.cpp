// wredumo run from its folder of the build with an empty PATH: Run starts the build's redumo,
// found as the suite finds its programs, which writes the job's .int and its listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "red_window.h"
#include "support/console_files.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;

TEST(Red_Window_From_The_Build, RunMakesTheIntWithNothingOnThePath) {
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "scratch" / "from build.v2";
    window_test::Scratch_Folder scratch;
    scratch.Enter(dir);
    std::vector<wk::Message_Box> boxes;
    wk::Set_Message_Box_Responder([&boxes](const wk::Message_Box& b) {
        boxes.push_back(b);
        return 1;
    });
    std::vector<std::string> viewed;
    wk::Set_Text_View_Responder(
        [&viewed](std::string_view, const std::string& path) { viewed.push_back(path); });
    // F = sqrt(I) of three reflections of an orthorhombic cell.
    std::ofstream("p.hkl") << "1 0 0 400 20\n1 1 0 100 8\n1 1 1 64 4\n";
    std::ofstream("p.red") << "TITLE from the build\nINPFIL p.hkl\nOUTFIL p\n"
                              "CELL 5 6 7 90 90 90\nWAVE 1.5406\nSPGR P m m m\nPOWDER\n";
    wredumo::Start_Red_Window({(dir / "p.red").string()});
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "", 1);
    wk::Trigger_Dialog_Command(wredumo::Run_Command);
    setenv("PATH", old_path.c_str(), 1);
    for (const auto& b : boxes) ADD_FAILURE() << b.title << ": " << b.text;
    const auto lines = console_test::File_Lines("p.int");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "TITLE from the build");
    EXPECT_EQ(lines[2], "   1   0   0     2       20.0000        0.5000");
    EXPECT_EQ(viewed, std::vector<std::string>{"p.out"});
    wk::Close_Dialog_Window();
    wk::Set_Message_Box_Responder(nullptr);
    wk::Set_Text_View_Responder(nullptr);
    scratch.Leave();
}

}  // namespace
