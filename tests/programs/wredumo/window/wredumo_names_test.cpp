// Every way a name or a path reaches wredumo, with names longer than any width it once cut them
// at (the code at 40 characters, the reflection file and the output code at 256, the space
// groups at 60 and 40): each is taken whole, so that the file read, saved, run, viewed or named
// in the control file is the one named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "red_window.h"
#include "support/console_files.h"
#include "support/save_table.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wredumo;
using console_test::Read_File;
using console_test::Write_File;

// The members are public because the cases reach them through a plain Wredumo_Names reference,
// which protected access would not allow.
class Wredumo_Names : public ::testing::Test {
  public:
    fs::path dir, deep;
    window_test::Scratch_Folder scratch;
    std::vector<wk::Message_Box> boxes;
    std::deque<std::optional<std::string>> open_choices, save_choices;
    std::vector<std::string> viewed;
    // A file stem of 150 characters with dots in it, and a folder whose path is longer than 250.
    const std::string stem = "tw.v2." + std::string(144, 'c');

    void SetUp() override {
        // The process number keeps two runs of the suite at the same time out of each other's
        // folder.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("wredumo names.v1." + std::to_string(getpid()));
        scratch.Enter(dir);
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        scratch.Leave();
        // The folder is removed only after Leave. With the error code a failed removal does not
        // throw, so a leftover folder cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The folder made afresh, the window's responders set, no window open.
    void Fresh() {
        // The window of the case before goes first, so that its form does not carry over into this
        // one.
        wk::Close_Dialog_Window();
        // Cases write relative names such as x.red, and the folder a former case worked in is
        // about to be deleted, so the current directory has to be dir again.
        fs::current_path(dir);
        // This also deletes redumo.args, so a record left by one case cannot satisfy the check of
        // the next.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "my bin") fs::remove_all(e.path());
        // Each long folder name has 102 characters, and the stem with ".red" 154. Both stay under
        // the usual limit of 255 for a single name, so only the whole path is unusually long.
        deep = dir / "deep.v1" / (std::string(100, 'a') + ".d") / (std::string(100, 'b') + ".d");
        fs::create_directories(deep);
        boxes.clear();
        viewed.clear();
        // A choice the last case left unused would otherwise answer a dialog of this one.
        open_choices.clear();
        save_choices.clear();
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            return 1;
        });
        wk::Set_File_Dialog_Responder(
            [this](const wk::File_Dialog&) { return window_test::Next_Choice(open_choices); });
        wk::Set_Save_Dialog_Responder(
            [this](const wk::File_Dialog&) { return window_test::Next_Choice(save_choices); });
        wk::Set_Text_View_Responder(
            [this](std::string_view, const std::string& path) { viewed.push_back(path); });
        // A script in place of redumo notes what it was started with, so Run can be checked
        // without a real calculation.
        window_test::Write_Argument_Recorder(dir / "my bin" / "redumo", dir / "redumo.args");
    }
    std::string Job(const std::string& outfil) const {
        return "TITLE t\nINPFIL x.hkl\nOUTFIL " + outfil +
               "\nCELL 5 6 7 90 90 90\nSPGR P 1\nWAVE 1.5406\nHKL_T 1\n";
    }
    // The job read from the deep folder is the file named: its code shown, Run given it, its
    // control file the one viewed and saved.
    void Expect_Job_Of_The_Deep_Folder() {
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), stem);
        EXPECT_EQ(wk::Dialog_Status_Text(4), stem);
        EXPECT_EQ(wk::Dialog_Status_Text(2), deep.string() + "/");
        wk::Trigger_Dialog_Command(Run_Command);
        // The code is expected alone, without its folder or ".red".
        EXPECT_EQ(Read_File(dir / "redumo.args"), "1\n" + stem + "\n");
        // Run may have opened a listing in the viewer, so the list is emptied to hold only what
        // View_Red shows.
        viewed.clear();
        wk::Trigger_Dialog_Command(View_Red);
        EXPECT_EQ(viewed, std::vector<std::string>{stem + ".red"});
        wk::Dlg_Put_Text(Title_Field, "another title");
        save_choices = {(deep / (stem + ".red")).string()};
        wk::Trigger_Dialog_Command(Save_Command);
        EXPECT_EQ(save_table::Changed_Lines(Job(stem), Read_File(deep / (stem + ".red"))),
                  std::vector<std::size_t>{0});
        // One entry in the folder means that Save replaced the job's file and left no second file
        // under a shortened name.
        EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1);
    }
};

// The text names the case in a failure, and run gets the fixture so that it can queue choices and
// read what was recorded.
struct Name_Case {
    const char* what;
    std::function<void(Wredumo_Names&)> run;
};

TEST_F(Wredumo_Names, EveryNameIsTakenWhole) {
    const std::vector<Name_Case> cases = {
        {"a control file named on the command line",
         [](Wredumo_Names& t) {
             Write_File(t.deep / (t.stem + ".red"), t.Job(t.stem));
             Start_Red_Window({(t.deep / (t.stem + ".red")).string()});
             t.Expect_Job_Of_The_Deep_Folder();
         }},
        {"a control file chosen in the Open dialog",
         [](Wredumo_Names& t) {
             Write_File(t.deep / (t.stem + ".red"), t.Job(t.stem));
             // Started without a job, so the path can only come from the dialog's answer.
             Start_Red_Window({});
             t.open_choices = {(t.deep / (t.stem + ".red")).string()};
             wk::Trigger_Dialog_Command(Open_Command);
             t.Expect_Job_Of_The_Deep_Folder();
         }},
        {"a code typed into the form, and the name chosen to save it",
         [](Wredumo_Names& t) {
             Write_File("x.red", t.Job("x"));
             Start_Red_Window({"x.red"});
             // 209 characters, and 213 with ".red": far beyond the old width of 40, yet still
             // valid as one file name.
             const std::string code = "typed.v4." + std::string(200, 'f');
             wk::Dlg_Put_Text(Code_Field, code);
             t.save_choices = {(t.deep / (code + ".red")).string()};
             wk::Trigger_Dialog_Command(Save_Command);
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
             // The line breaks on both sides make this match the whole line, so a code cut short
             // or run together with other text is not found.
             EXPECT_NE(Read_File(t.deep / (code + ".red")).find("\nOUTFIL " + code + "\n"),
                       std::string::npos);
             EXPECT_EQ(wk::Dialog_Status_Text(4), code);
             wk::Trigger_Dialog_Command(Run_Command);
             EXPECT_EQ(Read_File(t.dir / "redumo.args"), "1\n" + code + "\n");
         }},
        {"a reflection file of 300 characters, read and chosen with Browse",
         [](Wredumo_Names& t) {
             // Neither this file nor the one chosen later is created, as only the names matter
             // here.
             const std::string hkl = (t.deep / (t.stem + ".hkl")).string();
             std::string text = t.Job("x");
             text.replace(text.find("x.hkl"), 5, hkl);
             Write_File("x.red", text);
             Start_Red_Window({"x.red"});
             EXPECT_EQ(wk::Dlg_Get_Text(File_Field), hkl);
             const std::string other = (t.deep / ("other." + t.stem + ".int")).string();
             t.open_choices = {other};
             wk::Dlg_Press_Button(Browse_Button);
             EXPECT_EQ(wk::Dlg_Get_Text(File_Field), other);
             t.save_choices = {(t.dir / "x.red").string()};
             wk::Trigger_Dialog_Command(Save_Command);
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
             EXPECT_NE(Read_File("x.red").find("\nINPFIL " + other + "\n"), std::string::npos);
         }},
        {"an output code of 300 characters names the files viewed",
         [](Wredumo_Names& t) {
             // The stem has dots of its own, so the extension must be added and not put in place
             // of what follows the last dot: "tw.v2.ccc" has to give "tw.v2.ccc.out", not
             // "tw.v2.out".
             const std::string out = (t.deep / t.stem).string();
             Write_File("x.red", t.Job(out));
             Write_File(out + ".out", "listing\n");
             Start_Red_Window({"x.red"});
             wk::Trigger_Dialog_Command(View_Out);
             EXPECT_EQ(t.viewed, std::vector<std::string>{out + ".out"});
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
         }},
        {"space groups with long runs of blanks",
         [](Wredumo_Names& t) {
             // 67 characters, with the last m after the blanks. A cut at 60 or 40 would leave what
             // looks like a complete "F m -3", so only a comparison of the whole text shows the
             // loss.
             const std::string group = "F m -3" + std::string(60, ' ') + "m";
             std::string text = t.Job("x");
             text.replace(text.find("SPGR P 1"), 8, "SPGR " + group);
             // The twin block brings in the second space group, so both fields are tested with the
             // same long text.
             text += "TWIN\nTWIN_typ 1\nTWIN_spg " + group + "\nTWIN_end\n";
             Write_File("x.red", text);
             Start_Red_Window({"x.red"});
             EXPECT_EQ(wk::Dlg_Get_Text(Group_Field), group);
             EXPECT_EQ(wk::Dlg_Get_Text(Twin_Group_Field), group);
             wk::Dlg_Put_Text(Title_Field, "another title");
             t.save_choices = {(t.dir / "x.red").string()};
             wk::Trigger_Dialog_Command(Save_Command);
             // Only the title may differ, so the runs of blanks in the SPGR and TWIN_spg lines
             // must come back from Save unchanged.
             EXPECT_EQ(save_table::Changed_Lines(text, Read_File("x.red")),
                       std::vector<std::size_t>{0});
         }},
    };
    // All cases share one test, so each starts from a fresh folder, and the trace tells which one
    // a failure belongs to. A failed EXPECT does not keep the later cases from running.
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.run(*this);
    }
}

}  // namespace
