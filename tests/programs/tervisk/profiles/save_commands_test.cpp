// Every command of the workbench's main window that writes a file of a name the user types: the
// free-format and XY exports and the buffer file. A new name typed without an extension is
// written with the command's; a file already at the name written is asked about once, whether
// the name was typed with its extension or without: the dialog does not ask of the name typed,
// the command asks of the file it writes. No ends the command and leaves the file byte for byte.

#include <deque>
#include <filesystem>

#include "profiles/tvsk_export.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

using namespace tervisk;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;

class Save_Commands : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        folder = scratch.path() / "u.v1" / "job.d";
        fs::create_directories(folder);
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            questions.push_back(b.title + ": " + b.text);
            if (answers.empty()) return int(winkit::Result_No);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        // The real dialog asks of the name typed, when it exists, before the command goes on.
        winkit::Set_Save_Dialog_Responder([this](const winkit::File_Dialog&) {
            std::error_code ec;
            if (winkit::Save_Dialog_Confirms_Replace() && fs::exists(typed, ec))
                questions.push_back("the dialog: " + typed + " exists");
            return std::optional<std::string>(typed);
        });
        // The XY export's window and background as offered.
        winkit::Set_Form_Responder([](winkit::Dialog_Resource&) { return true; });
        // Two profiles loaded from data files, the first selected.
        for (const char* n : {"one.xy", "two.xy"})
            Write_File(folder / n, tervisk_test::XY_Text(12, 10, 0.5f));
        chosen = {(folder / "one.xy").string(), (folder / "two.xy").string()};
        Open_Pattern_Files("");
        ASSERT_EQ(Store().nperfiles, 2);
        Store().Profile_Selected[1] = true;
    }
    fs::path folder;
    std::string typed;
    std::deque<int> answers;
    std::vector<std::string> questions;
};

struct Command {
    const char* what;
    int id;
    const char* extension;
    const char* title;  // of the command's question
    const char* start;  // the written file's first characters
};
const Command Commands[] = {
    {"Free Format File (.dat)", 40208, ".dat", "Overwrite DAT file?", "     "},
    {"XY / XYS Data File (.xys)", 40209, ".xys", "Overwrite XY file?", "XYDATA\n"},
    {"Save Buffer file...", Cmd_Save_Buffer, ".buf", "Over Write BUF file?", "/"},
};

// (c) A new name, typed without the command's extension, is written with it, and nothing else.
TEST_F(Save_Commands, A_New_Name_Is_Written_With_The_Commands_Extension) {
    for (const Command& c : Commands) {
        SCOPED_TRACE(c.what);
        questions.clear();
        typed = (folder / ("new " + std::to_string(c.id))).string();
        ihand_winroot(c.id);
        EXPECT_EQ(questions, std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(typed));
        EXPECT_EQ(Read_File(typed + c.extension).rfind(c.start, 0), 0u);
    }
}

// (b) A file of the user's at the name written: one question, the command's; No leaves it byte
// for byte, Yes replaces it.
TEST_F(Save_Commands, A_File_At_The_Name_Is_Asked_About_Once) {
    const std::string own = "my own file\r\n  1.0  2.0\r\n! keep me";
    for (const Command& c : Commands)
        for (const bool with_extension : {false, true})
            for (const int answer : {int(winkit::Result_No), int(winkit::Result_Yes_Or_OK)}) {
                const std::string target = (folder / "mine").string() + c.extension;
                SCOPED_TRACE(std::string(c.what) + (with_extension ? ", typed whole" : "") +
                             (answer == 1 ? ", Yes" : ", No"));
                Write_File(target, own);
                typed = with_extension ? target : (folder / "mine").string();
                questions.clear();
                answers = {answer};
                ihand_winroot(c.id);
                EXPECT_EQ(questions, std::vector<std::string>{std::string(c.title) +
                                                              ": The file exist,\rDo you want "
                                                              "overwrite it?"});
                const std::string after = Read_File(target);
                if (answer == 1) {
                    EXPECT_EQ(after.rfind(c.start, 0), 0u) << after;
                } else {
                    EXPECT_EQ(after, own);
                }
            }
}

}  // namespace
