// Every way a name or a path reaches absentia, longer than any width it once cut it at (the code
// at 40 characters, the reflection file's field at 256, Browse's choice at 150, the installation
// folder at 150): each is taken whole, so that the file read, the report written and the help
// looked for are the ones named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker_job.h"
#include "checker_window.h"
#include "messages/messages_window.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace absentia;
using console_test::Write_File;

// Working folder, MARLINDE and the three responders belong to the whole process, so SetUp puts
// them in a known state and TearDown puts back the folder and clears the rest. The responders
// stand in for the user and record what the window asks of them.
class Checker_Names : public ::testing::Test {
  public:
    fs::path dir, previous, deep;
    // A stem of more than 40 characters, with dots in it.
    const std::string stem = "p21c.v2." + std::string(60, 'c');
    std::vector<wk::Message_Box> boxes;
    // Read at the moment the file dialog opens; it stays empty until Browse sets it.
    std::optional<std::string> choice;
    std::vector<std::string> help;

    void SetUp() override {
        previous = fs::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("absentia names.v1." + std::to_string(getpid()));
        fs::remove_all(dir);
        // A folder whose path, from the data folder, is longer than 256 characters.
        deep = dir / "data" / "deep.v1";
        // Each folder name has 102 characters, within the usual limit of 255 for one name, so the
        // length has to come from nesting: three of them with their separators add 309.
        for (const char c : {'a', 'b', 'd'}) deep /= std::string(100, c) + ".d";
        fs::create_directories(deep);
        fs::copy_file(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl", dir / "data" / "p21c.hkl");
        fs::copy_file(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl", deep / (stem + ".hkl"));
        unsetenv("MARLINDE");
        quarnel::Close_Info_Window();
        // The lambdas hold this fixture's address, so TearDown must unset them before the fixture
        // is destroyed.
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            return 1;
        });
        wk::Set_File_Dialog_Responder([this](const wk::File_Dialog&) { return choice; });
        wk::Set_Help_File_Responder([this](const std::string& path) { help.push_back(path); });
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        quarnel::Close_Info_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Help_File_Responder(nullptr);
        unsetenv("MARLINDE");
        // Browse moves the process into the scratch tree, so the old folder is restored before
        // that tree is deleted.
        fs::current_path(previous);
        std::error_code ec;
        // With an error code the removal does not throw, so a failed clean-up does not fail the
        // test.
        fs::remove_all(dir, ec);
    }
    // The dialog filled from the short file by Browse, the data folder current.
    void Browse(const fs::path& file) {
        choice = file.string();
        wk::Dlg_Press_Button(Browse_Button);
    }
};

struct Name_Case {
    const char* what;
    std::function<void(Checker_Names&)> run;
};

TEST_F(Checker_Names, EveryNameAndPathIsTakenWhole) {
    const std::vector<Name_Case> cases = {
        {"Browse's choice of a long path: the file, its folder and the code it gives",
         [](Checker_Names& t) {
             const fs::path file = t.deep / (t.stem + ".hkl");
             t.Browse(file);
             EXPECT_EQ(wk::Dlg_Get_Text(Reflection_File_Field), file.string());
             EXPECT_EQ(fs::current_path(), t.deep);
             // The bare name is enough here because Browse has made the file's own folder current.
             EXPECT_EQ(Checker_Job.Reflection_File, t.stem + ".hkl");
             // Only the last extension is dropped: the dots inside the stem stay in the code.
             EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), t.stem);
             wk::Dlg_Press_Button(Run_Button);
             EXPECT_TRUE(fs::exists(t.deep / (t.stem + ".spg")));
         }},
        {"the code field of a long code",
         [](Checker_Names& t) {
             t.Browse(t.dir / "data" / "p21c.hkl");
             wk::Dlg_Put_Text(Code_Field, t.stem);
             wk::Dlg_Press_Button(Run_Button);
             EXPECT_EQ(Checker_Job.Code, t.stem);
             EXPECT_TRUE(fs::exists(t.dir / "data" / (t.stem + ".spg")));
         }},
        {"the reflection file's field of a path longer than 256 characters",
         [](Checker_Names& t) {
             // Browsing the short file first makes the data folder current, which the relative
             // path below depends on, and sets the code to p21c, which names the report.
             t.Browse(t.dir / "data" / "p21c.hkl");
             const std::string relative =
                 (t.deep / (t.stem + ".hkl")).lexically_relative(t.dir / "data").string();
             // The path has 389 characters: 7 for deep.v1, 309 for the nested folders, 73 for the
             // separator and file name. A failure here leaves only this lambda, and the loop goes
             // on.
             ASSERT_GT(relative.size(), 256u);
             wk::Dlg_Put_Text(Reflection_File_Field, relative);
             wk::Dlg_Press_Button(Run_Button);
             EXPECT_EQ(Checker_Job.Reflection_File, relative);
             EXPECT_TRUE(fs::exists(t.dir / "data" / "p21c.spg"));
         }},
        {"the installation folder of more than 150 characters, where the help is looked for",
         [](Checker_Names& t) {
             // The loop opened this window with MARLINDE unset; it is replaced by one started with
             // the variable set.
             wk::Close_Dialog_Window();
             fs::create_directories(t.deep / "Html");
             Write_File(t.deep / "Html" / "absentia.html", "<html></html>\n");
             setenv("MARLINDE", t.deep.c_str(), 1);
             Start_Checker_Window({});
             wk::Dlg_Press_Button(Help_Button);
             EXPECT_EQ(t.help,
                       std::vector<std::string>{(t.deep / "Html" / "absentia.html").string()});
         }},
    };
    // All cases share one scratch folder, so each expects a report at a path no other case writes;
    // a leftover cannot satisfy the check.
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir);
        unsetenv("MARLINDE");
        Start_Checker_Window({});
        // Cleared after the window starts, so only messages raised by the case itself count.
        boxes.clear();
        help.clear();
        c.run(*this);
        // The streamed text is evaluated only on failure, when there is a first box to read.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        wk::Close_Dialog_Window();
        quarnel::Close_Info_Window();
    }
}

}  // namespace
