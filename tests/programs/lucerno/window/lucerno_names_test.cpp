// Every way a name, a path or a settings line reaches lucerno, with names longer than any width it
// once cut them at (the command line and the settings file's path at 512 characters, the input
// and the edited file at 150, the settings' lines at 80, the plane file's lines at 132): each is
// taken whole, so that the folder entered and the file read, edited or written is the one named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lucerno.h"
#include "lucerno_proc.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using console_test::Read_File;
using console_test::Write_File;

// The open case compares this title, and the plane-file case appends its own D_MIN and ELDFIL
// lines, so the text must end with a line break.
const char* const Structure =
    "TITLE  a long name\nCELL 5.0 6.0 7.0 90 90 90\nSPGR P m m m\n"
    "ATOM Fe1 Fe 0.1 0.2 0.3 0.5 1.0\n";

// One test runs all the cases on a single fixture object, so SetUp and TearDown run once while
// Fresh resets the state before each case. The members are public because the cases are free
// lambdas that get the fixture by reference.
class Lucerno_Names : public ::testing::Test {
  public:
    // The starting folder is taken at construction, before a case moves the process elsewhere;
    // Fresh and TearDown both return to it.
    fs::path dir, deep, previous = fs::current_path();
    std::string old_home;
    std::deque<std::string> choices;
    std::vector<wk::File_Dialog> dialogs;
    std::vector<wk::Message_Box> boxes;
    // A file stem of 200 characters with dots in it, and a folder whose path is longer than 512.
    const std::string stem = "job.v2." + std::string(193, 'c');

    void SetUp() override {
        const char* home = std::getenv("HOME");
        old_home = home ? home : "";
        // The process id keeps test processes running at the same time out of each other's folder.
        // Only the path is formed here; Fresh makes the folder.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("lucerno names.v1." + std::to_string(getpid()));
    }
    void TearDown() override {
        // The responders for files and message boxes hold this fixture's address, so they must be
        // gone before it is destroyed.
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Form_Responder(nullptr);
        setenv("HOME", old_home.c_str(), 1);
        // The process may still stand inside the scratch tree, so it steps out before the tree is
        // removed.
        fs::current_path(previous);
        std::error_code ec;
        // With the error code given, a failed removal does not throw out of the teardown.
        fs::remove_all(dir, ec);
    }
    // The folder made afresh and entered, its deep folder made, HOME in it, the dialogs answered.
    void Fresh() {
        fs::current_path(previous);
        fs::remove_all(dir);
        deep = dir / "deep.v1";
        // Each step adds a separator and 102 characters, so five add 515 and the path passes 512
        // however short the scratch folder is. Each component, like the 204 characters of the stem
        // with its extension, stays below the usual limit of 255 for one name.
        for (const char c : {'a', 'b', 'd', 'e', 'f'}) deep /= std::string(100, c) + ".d";
        fs::create_directories(deep);
        fs::current_path(dir);
        setenv("HOME", dir.c_str(), 1);
        choices.clear();
        dialogs.clear();
        boxes.clear();
        wk::Set_File_Dialog_Responder([this](const wk::File_Dialog& d) {
            dialogs.push_back(d);
            std::optional<std::string> answer;
            // Assignment binds tighter than the comma, so the front choice is copied before it is
            // popped. With no choice queued the answer stays empty, yet the dialog is still
            // recorded.
            if (!choices.empty()) answer = choices.front(), choices.pop_front();
            return answer;
        });
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& b) {
            boxes.push_back(b);
            return 1;
        });
        wk::Set_Form_Responder([](wk::Dialog_Resource&) { return false; });
    }
    // The settings file lucerno reads at its start and writes at its end.
    fs::path Settings() const { return fs::path(std::getenv("HOME")) / ".mlds" / "lucr.set"; }
};

struct Name_Case {
    const char* what;
    std::function<void(Lucerno_Names&)> run;
};

TEST_F(Lucerno_Names, EveryNameAndLineIsTakenWhole) {
    const std::vector<Name_Case> cases = {
        {"a file named on the command line enters its folder",
         [](Lucerno_Names& t) {
             // This file is never created: the case checks only that its folder is entered. The
             // string must be a named variable because argv points into it.
             const std::string argument = (t.deep / (t.stem + ".qkf")).string();
             char* argv[] = {const_cast<char*>("lucerno"), const_cast<char*>(argument.c_str())};
             lucerno::Start_Visualiser(2, argv);
             EXPECT_EQ(fs::current_path(), t.deep);
             lucerno::Finish_Visualiser();
         }},
        {"an input of a long name opened in a deep folder, its picture exported by its stem",
         [](Lucerno_Names& t) {
             Write_File(t.deep / (t.stem + ".qkf"), Structure);
             lucerno::Start_Visualiser(0, nullptr);
             t.choices = {(t.deep / (t.stem + ".qkf")).string()};
             wk::Trigger_Menu_Command(lucerno::Cmd_Open);
             // The streamed text is evaluated only when the check fails, that is, when there is a
             // box for front() to return.
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
             EXPECT_EQ(lucerno::Files.Input_File, t.stem + ".qkf");
             EXPECT_EQ(std::string(quarnel::Trimmed(lucerno::Input.Title)), "a long name");
             EXPECT_EQ(fs::current_path(), t.deep);
             // Only the last extension may go: the stem has dots of its own, and a cut at the
             // first one would leave just "job".
             EXPECT_EQ(lucerno::View.Export_Base_Name, t.stem);
             // The next Open starts in that folder.
             wk::Trigger_Menu_Command(lucerno::Cmd_Open);
             // A failed ASSERT returns from this lambda alone, before the index below, and the
             // loop over the cases goes on.
             ASSERT_EQ(t.dialogs.size(), 2u);
             EXPECT_EQ(t.dialogs[1].initial, (t.deep / "*.qkf").string());
             lucerno::Finish_Visualiser();
         }},
        {"a file chosen to edit is offered again by its whole name",
         [](Lucerno_Names& t) {
             const std::string edited = (t.deep / (t.stem + ".txt")).string();
             Write_File(edited, "notes\n");
             lucerno::Start_Visualiser(0, nullptr);
             t.choices = {edited};
             wk::Trigger_Menu_Command(lucerno::Cmd_Edit_Any_File);
             // The queue is empty by now, so this second command serves only to record which name
             // the dialog starts with.
             wk::Trigger_Menu_Command(lucerno::Cmd_Edit_Any_File);
             ASSERT_EQ(t.dialogs.size(), 2u);
             EXPECT_EQ(t.dialogs[1].initial, edited);
             lucerno::Finish_Visualiser();
         }},
        {"the last folder of a settings line of 600 characters, read and written",
         [](Lucerno_Names& t) {
             fs::create_directories(t.Settings().parent_path());
             Write_File(t.Settings(),
                        "! Last Working Directory \n  LastDirectory = " + t.deep.string() + "\n");
             lucerno::Start_Visualiser(0, nullptr);
             EXPECT_EQ(fs::current_path(), t.deep);
             EXPECT_EQ(lucerno::Files.Last_Dir, t.deep.string());
             lucerno::Finish_Visualiser();
             // The current folder has not changed since the start, so the file written at the end
             // must match the one read, heading line included.
             EXPECT_EQ(Read_File(t.Settings()),
                       "! Last Working Directory \n  LastDirectory = " + t.deep.string() + "\n");
         }},
        {"the last folder of a settings line written with tabs for blanks",
         [](Lucerno_Names& t) {
             fs::create_directories(t.Settings().parent_path());
             // Tabs stand before the key, around the equals sign and after the path; the last one
             // must not become part of the folder's name.
             Write_File(t.Settings(), "\tLastDirectory\t=\t" + t.deep.string() + "\t\n");
             lucerno::Start_Visualiser(0, nullptr);
             EXPECT_EQ(fs::current_path(), t.deep);
             EXPECT_EQ(lucerno::Files.Last_Dir, t.deep.string());
             lucerno::Finish_Visualiser();
         }},
        {"a settings file under a home folder of more than 512 characters",
         [](Lucerno_Names& t) {
             // Settings() reads HOME at each call, so from here on it gives the path under the
             // deep folder.
             setenv("HOME", t.deep.c_str(), 1);
             fs::create_directories(t.Settings().parent_path());
             const fs::path last = t.dir / "last.v3";
             fs::create_directories(last);
             Write_File(t.Settings(), "  LastDirectory = " + last.string() + "\n");
             lucerno::Start_Visualiser(0, nullptr);
             EXPECT_EQ(fs::current_path(), last);
             // Moving away from the folder that was read shows that the current folder is what
             // gets written at the end.
             fs::current_path(t.dir);
             lucerno::Finish_Visualiser();
             // The line break in the sought text matters: this folder is the parent of last.v3, so
             // without it the old line would match too.
             EXPECT_NE(Read_File(t.Settings()).find("LastDirectory = " + t.dir.string() + "\n"),
                       std::string::npos);
         }},
        {"a plane file whose setting and plane stand past column 132",
         [](Lucerno_Names& t) {
             // These blanks alone exceed 132: after the 15 characters of camera_constant, the
             // value 2.0 starts at column 156, and after "0.2 0.25" the angle 90 starts at column
             // 149.
             const std::string wide(140, ' ');
             // Both names are relative and land in the scratch folder, which Fresh has made the
             // current one.
             Write_File("in.qkf", std::string(Structure) + "D_MIN 0.8\nELDFIL planes.eld\n");
             Write_File("planes.eld", "camera_constant" + wide + "2.0\nreciprocal_bases\n0.2 0.25" +
                                          wide + "90 0 P\nend_reciprocal_bases\n");
             lucerno::Start_Visualiser(0, nullptr);
             t.choices = {(t.dir / "in.qkf").string()};
             wk::Trigger_Menu_Command(lucerno::Cmd_Open);
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
             EXPECT_FLOAT_EQ(lucerno::ED_Setting.Camera_Constant, 2.0f);
             // Planes is indexed from 1, so the count is asserted before the first plane is looked
             // at.
             ASSERT_EQ(lucerno::Input.Plane_Count, 1);
             EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).U2_Length, 0.5f);
             EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).Angle, 90.0f);
             // The setting is a global that outlives the case; resetting it keeps the camera
             // constant of 2.0 from being carried into later tests.
             lucerno::ED_Setting = {};
             lucerno::Finish_Visualiser();
         }},
    };
    for (const Name_Case& c : cases) {
        // The trace adds the case's description to its failures, which would otherwise not tell
        // which entry of the table was running.
        SCOPED_TRACE(c.what);
        Fresh();
        c.run(*this);
    }
}

}  // namespace
