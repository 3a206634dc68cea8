// Running the engine from the editor, the tools menu, printing and the settings written at exit.

#include <filesystem>

#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

class Runs : public Editor_Test {};

#ifdef MARL_PROGRAM
// The engine is started on the saved job, the job is read again on Yes, and the listing it
// wrote can then be viewed.
TEST_F(Runs, EngineRunSavesReloadsAndEnablesTheViewers) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    Editor_Settings.engine_program = MARL_PROGRAM;
    EXPECT_FALSE(winkit::Dialog_Menu_Enabled(40025));
    answers = {1};
    winkit::Trigger_Dialog_Command(40013);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Re-load ZID File?");
    EXPECT_TRUE(fs::exists("garnet.out"));
    EXPECT_TRUE(fs::exists("garnet.bak"));  // saved by the editor before the run
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40025));
    EXPECT_FALSE(Job_Saved);  // read again from the refined file
    // The refined file was read: the watcher has its stamp and asks nothing.
    const std::size_t shown = boxes.size();
    winkit::Trigger_Dialog_Command(40021);
    EXPECT_EQ(boxes.size(), shown);
    winkit::Trigger_Dialog_Command(40025);
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], "garnet.out");
}
#endif

TEST_F(Runs, UserToolsInTheMenuAndTheSettingsWrittenAtExit) {
    fs::create_directories(scratch_.path() / ".mlds");
    console_test::Write_File(scratch_.path() / ".mlds" / "ondrel.set",
                             "  Marlinde = marl\n  Tools Defined = true first Text= First\n"
                             "  Tools Defined = true second Text= Second tool\n");
    Start({});
    EXPECT_EQ(winkit::Dialog_Menu_Text(40043), "First");
    EXPECT_EQ(winkit::Dialog_Menu_Text(40145), "Second tool");
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40042));
    winkit::Trigger_Dialog_Command(40012);
    EXPECT_TRUE(Editor_Exited());
    const std::string written = console_test::Read_File(scratch_.path() / ".mlds" / "ondrel.set");
    EXPECT_NE(written.find("  Tools Defined = true second Text= Second tool\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("  Marlinde = marl\n"), std::string::npos);
}

TEST_F(Runs, NoToolsDisableTheUserMenuAndPrintGoesToThePrinter) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    EXPECT_FALSE(winkit::Dialog_Menu_Enabled(40042));
    std::vector<std::string> printed;
    winkit::Set_Print_Responder([&](const std::string& path) {
        printed.push_back(path);
        return true;
    });
    open_names = {std::nullopt, (scratch_.path() / "garnet.zid").string()};
    winkit::Trigger_Dialog_Command(40022);
    EXPECT_TRUE(printed.empty());
    winkit::Trigger_Dialog_Command(40022);
    EXPECT_EQ(printed, std::vector<std::string>{(scratch_.path() / "garnet.zid").string()});
    winkit::Set_Print_Responder(nullptr);
}

}  // namespace
