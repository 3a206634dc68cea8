// wirrevo's window offscreen: the file of the command line, the checks of the form and their
// order, the atom grid following its count, New, Save as, Run with a stand-in irrevo that
// records its arguments, the viewers and help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "irreps_window.h"
#include "support/console_files.h"
#include "support/menu_walk.h"
#include "support/save_table.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wirrevo;
using console_test::Read_File;

class Irreps_Window : public ::testing::Test {
  protected:
    fs::path dir;
    window_test::Scratch_Folder scratch;
    std::vector<std::string> errors, warnings, viewed;
    std::deque<std::optional<std::string>> save_choices;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" / info->name();
        scratch.Enter(dir);
        unsetenv("MARLINDE");
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& b) {
            (b.title == "Error Message" ? errors : warnings).push_back(b.text);
            return 1;
        });
        wk::Set_Save_Dialog_Responder([this](const wk::File_Dialog& d) {
            EXPECT_EQ(d.title, "irrevo Gui Interface");
            return window_test::Next_Choice(save_choices);
        });
        wk::Set_Text_View_Responder([this](std::string_view title, const std::string& path) {
            EXPECT_EQ(title, "irrevo Text Editor");
            viewed.push_back(path);
        });
        // The stand-in writes the report and the block file that irrevo would.
        window_test::Write_Argument_Recorder(dir / "my bin" / "irrevo", dir / "irrevo.args",
                                             "echo report > \"$1.zbk\"\necho block > \"$1.mld\"\n");
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        scratch.Leave();
    }
    static void Fill_Job(const std::string& code) {
        wk::Dlg_Put_Text(Code_Field, code);
        wk::Dlg_Put_Text(Title_Field, "Mn site");
        wk::Dlg_Put_Text(Group_Field, "P n m a");
        for (int c = 1; c <= 3; ++c) wk::Dlg_Grid_Put_Text(K_Grid, 1, c, c == 1 ? "0.5" : "0");
        wk::Dlg_Put_Text(Zone_Field, "X");
        wk::Dlg_User_Integer(Atom_Count_Spin, 1);
        wk::Dlg_Grid_Put_Text(Atom_Grid, 1, 1, "Mn");
        for (int c = 2; c <= 4; ++c) wk::Dlg_Grid_Put_Text(Atom_Grid, 1, c, c == 4 ? "0.5" : "0");
    }
};

TEST_F(Irreps_Window, TheFileOfTheCommandLineIsShown) {
    fs::create_directories("data.v2");
    std::ofstream("data.v2/fe.smb") << "TITLE iron\nSPGR I m -3 m\nKVEC 0 0 1 H\nBASIR AXIAL\n"
                                       "ATOM Fe Fe 0 0 0\n";
    std::ofstream("fe.smb") << "TITLE iron\nSPGR I m -3 m\nKVEC 0 0 1 H\nBASIR AXIAL\n"
                               "ATOM Fe Fe 0 0 0\n";
    Start_Irreps_Window({(dir / "fe.smb").string()});
    EXPECT_EQ(Job().Code_Path, (dir / "fe").string());
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "fe");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "iron");
    EXPECT_EQ(wk::Dlg_Grid_Cell(K_Grid, 1, 3), "  1.00000");
    EXPECT_TRUE(wk::Dlg_Get_Check(Axial_Radio));
    EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Spin), 1);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Atom_Grid, 1), "Atom #1");
    EXPECT_TRUE(wk::Dlg_Enabled(Atom_Grid));
    // Only the file name's own extension counts, whatever dots a folder holds; the job may be
    // given by its stem as well.
    wk::Close_Dialog_Window();
    Start_Irreps_Window({"data.v2/fe.smb"});
    EXPECT_EQ(Job().Code_Path, "data.v2/fe");
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "fe");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "iron");
    EXPECT_TRUE(errors.empty());
    wk::Close_Dialog_Window();
    Start_Irreps_Window({"fe"});
    EXPECT_EQ(Job().Code_Path, "fe");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "iron");
    EXPECT_TRUE(errors.empty());
    // A job that does not exist is reported and nothing is shown.
    wk::Close_Dialog_Window();
    Start_Irreps_Window({"data.v2/nosuch"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "File does not exist: data.v2/nosuch.smb");
    EXPECT_FALSE(wk::Dlg_Enabled(Atom_Grid));
}

// A file whose KVEC, ATOM or sublattice lines lack their numbers is refused with the file, the
// line and its text: on the command line the form stays empty, through Open it keeps the job it
// showed.
TEST_F(Irreps_Window, AGarbledFileIsNamedWithItsLine) {
    std::ofstream("fe.smb") << "TITLE iron\nSPGR I m -3 m\nKVEC 0 0 1 H\nBASIR\nATOM Fe Fe 0 0 0\n";
    struct Case {
        const char* text;
        const char* said;
    } cases[] = {
        {"TITLE t\nKVEC 0.5 x 0 X\n",
         "bad.smb, line 2: the KVEC line needs the three components of k and the label of its "
         "point: KVEC 0.5 x 0 X"},
        {"TITLE t\nKVEC 0.5 0 0\n",
         "bad.smb, line 2: the KVEC line needs the three components of k and the label of its "
         "point: KVEC 0.5 0 0"},
        {"TITLE t\nKVEC 0 0 0 G\nATOM Mn Mn 0 0.5\n",
         "bad.smb, line 3: the ATOM line needs a label, a second word and three coordinates: "
         "ATOM Mn Mn 0 0.5"},
        {"TITLE t\nSUBL Mn 2\nAt   0 0 0\nAt   0 q 0\n",
         "bad.smb, line 4: an atom of the sublattice Mn needs three coordinates: At   0 q 0"},
        {"TITLE t\nSUBL Mn 3\nAt   0 0 0\nAt   0 0.5 0\n",
         "bad.smb, line 4: the sublattice Mn announces 3 atoms; the file ends after 2"},
    };
    std::deque<std::optional<std::string>> open_choices;
    wk::Set_File_Dialog_Responder(
        [&open_choices](const wk::File_Dialog&) { return window_test::Next_Choice(open_choices); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream("bad.smb") << c.text;
        errors.clear();
        Start_Irreps_Window({"bad"});
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.said);
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "");
        EXPECT_EQ(Job().Atom_Count, 0);
        wk::Close_Dialog_Window();

        Start_Irreps_Window({"fe"});
        open_choices.push_back((dir / "bad.smb").string());
        errors.clear();
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "iron");
        EXPECT_EQ(Job().Title, "iron");
        EXPECT_EQ(Job().Atom_Count, 1);
        EXPECT_EQ(Job().Codefil, "fe");
        wk::Close_Dialog_Window();
    }
    wk::Set_File_Dialog_Responder(nullptr);
}

TEST_F(Irreps_Window, ChecksRunInOrderAndNothingIsWrittenOrStarted) {
    Start_Irreps_Window({});
    wk::Dlg_Put_Text(Group_Field, "P n m a");
    wk::Dlg_Put_Text(Zone_Field, "X");
    wk::Dlg_Grid_Put_Text(K_Grid, 1, 1, "0.5");
    wk::Dlg_Grid_Put_Text(K_Grid, 1, 2, "0");
    wk::Trigger_Dialog_Command(Run_Command);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Codefil isn't defined, please enter a code for files!",
                                        "K-Vector isn't defined"}));
    EXPECT_FALSE(fs::exists("irrevo.args"));
    errors.clear();
    Fill_Job("mn");
    wk::Dlg_Grid_Put_Text(Atom_Grid, 1, 3, "y");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Some cells of the atoms information are not defined"}));
    EXPECT_FALSE(fs::exists("mn.smb"));
}

// The database of representations is not part of the suite: a job that asks for it is written
// without its block, and the user is told which file is missing.
TEST_F(Irreps_Window, AMissingDatabaseIsNamed) {
    Start_Irreps_Window({});
    Fill_Job("mn");
    wk::Dlg_User_Check(Database_Check, true);
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("The suite does not ship PIR_data.txt"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("mn.smb is written without the full representations"),
              std::string::npos);
    const std::string written = Read_File("mn.smb");
    EXPECT_NE(written.find("ATOM Mn"), std::string::npos);
    EXPECT_NE(written.find("PIR_data failed"), std::string::npos);
}

TEST_F(Irreps_Window, AtomGridFollowsItsCount) {
    Start_Irreps_Window({});
    wk::Dlg_User_Integer(Atom_Count_Spin, 4);
    EXPECT_TRUE(wk::Dlg_Enabled(Atom_Grid));
    ASSERT_EQ(wk::Dlg_Grid_Row_Count(Atom_Grid), 4);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Atom_Grid, 4), "Atom #4");
    wk::Dlg_User_Integer(Atom_Count_Spin, 0);
    EXPECT_FALSE(wk::Dlg_Enabled(Atom_Grid));
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Atom_Grid), 3);
}

TEST_F(Irreps_Window, RunSaveAsNewViewersAndHelp) {
    Start_Irreps_Window({});
    // Before a job there is nothing to show, and the viewers say so.
    wk::Trigger_Dialog_Command(View_Results);
    wk::Trigger_Dialog_Command(Edit_Input);
    EXPECT_TRUE(viewed.empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "There is no job yet, so no .zbk file to show: open a .smb file or save "
              "the form first");
    EXPECT_EQ(errors[1],
              "There is no job yet, so no .smb file to show: open a .smb file or save "
              "the form first");
    errors.clear();
    Fill_Job("mn site");
    wk::Trigger_Dialog_Command(Run_Command);
    EXPECT_TRUE(errors.empty());
    // The code with its blank arrives as one argument.
    EXPECT_EQ(Read_File(dir / "irrevo.args"), "1\nmn site\n");
    EXPECT_EQ(Read_File("mn site.smb"),
              "TITLE Mn site\nSPGR  P n m a\nKVEC   0.5000  0.0000  0.0000 X \nBASIR\n"
              "ATOM Mn   Mn    0.00000  0.00000  0.50000\n");
    EXPECT_EQ(viewed, (std::vector<std::string>{"mn site.zbk"}));
    // A later change of the code field is not seen until the next Run or Save.
    wk::Dlg_Put_Text(Code_Field, "other");
    wk::Trigger_Dialog_Command(View_Mld);
    EXPECT_EQ(viewed.back(), "mn site.mld");

    save_choices = {std::nullopt, (dir / "copy.smb").string()};
    wk::Trigger_Dialog_Command(Save_As_Command);  // cancelled: nothing written
    EXPECT_FALSE(fs::exists("other.smb"));
    wk::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_TRUE(fs::exists(dir / "copy.smb"));
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "other");  // the form is not updated

    wk::Dlg_Put_Check(Database_Check, true);
    wk::Trigger_Dialog_Command(Save_Command);
    // The database is not shipped: the file is written without its block, and the user told.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("does not ship PIR_data.txt"), std::string::npos) << warnings[0];
    wk::Trigger_Dialog_Command(New_Command);
    EXPECT_TRUE(wk::Dlg_Get_Check(Database_Check));
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "");
    EXPECT_TRUE(wk::Dlg_Get_Check(Polar_Radio));
    // With MARLINDE unset, help does nothing.
    wk::Trigger_Dialog_Command(Help_Command);
    EXPECT_TRUE(errors.empty());
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "wirrevo_new_job.png";
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(shot.string()));
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
}

}  // namespace

namespace {

// Every command of the window: none answers that it is not there.
TEST_F(Irreps_Window, Every_Menu_Command_Does_What_It_Says) {
    Start_Irreps_Window({});
    const window_test::Own_Walk_Places places(dir / "walk home", false);
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("wirrevo", walk.saves), std::vector<std::string>{});
    EXPECT_TRUE(walk.idle.empty()) << window_test::Joined(walk.idle);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace

// A user's .smb file, saved after one field was changed through the form: every line, comment
// and digit the user did not change stays as it was, and the reader reads the change back.
TEST_F(Irreps_Window, A_Save_Keeps_Every_Byte_The_User_Did_Not_Change) {
    const std::string user =
        "! magnetic iron, written by hand\n"
        "TITLE iron at 4 K\n"
        "SPGR I m -3 m\n"
        "\n"
        "KVEC 0.1234567 0 0.5 H   ! incommensurate\n"
        "BASIR\n"
        "! the two sites\n"
        "ATOM Fe1 Fe3+ 0.123456 0.25 0.0\n"
        "ATOM Fe2 Fe   0.5 0.5 0.333333\n";
    struct Change {
        const char* what;
        std::function<void()> edit;
        std::string from, to;  // the text of the file that changes, before and after
    } changes[] = {
        {"the group", [] { wk::Dlg_Put_Text(Group_Field, "P m -3 m"); }, "SPGR I m -3 m",
         "SPGR P m -3 m"},
        {"the title", [] { wk::Dlg_Put_Text(Title_Field, "iron at 2 K"); }, "TITLE iron at 4 K",
         "TITLE iron at 2 K"},
        {"one coordinate", [] { wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 2, "0.45"); }, "Fe   0.5 0.5",
         "Fe 0.45000 0.5"},
        {"a component of k", [] { wk::Dlg_Grid_Put_Text(K_Grid, 1, 3, "0.25"); }, "0 0.5 H",
         "0 0.2500 H"},
    };
    // The file as written, and saved with a UTF-8 byte-order mark, which it keeps.
    for (const std::string& text : {user, "\xEF\xBB\xBF" + user})
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.what) + (text == user ? "" : ", a byte-order mark"));
            std::ofstream(dir / "fe.smb", std::ios::binary) << text;
            errors.clear();
            Start_Irreps_Window({(dir / "fe.smb").string()});
            ASSERT_TRUE(errors.empty()) << errors[0];
            c.edit();
            wk::Trigger_Dialog_Command(Save_Command);
            EXPECT_TRUE(errors.empty());
            const auto expected = window_test::Replaced(text, c.from, c.to);
            ASSERT_TRUE(expected) << c.from;
            EXPECT_EQ(Read_File(dir / "fe.smb"), *expected);
            wk::Close_Dialog_Window();
        }
}

namespace {

// Save as a name without an extension writes the job file of that name; a file of another job at
// the name is asked about: No shows the dialog again, and cancelling it leaves the file byte for
// byte; Yes replaces it.
TEST_F(Irreps_Window, Save_As_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File) {
    Start_Irreps_Window({});
    Fill_Job("mn site");
    const fs::path folder = dir / "u.v1" / "job.d";
    fs::create_directories(folder);
    save_choices = {(folder / "mine").string()};
    wk::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(fs::exists(folder / "mine.smb"));
    EXPECT_FALSE(fs::exists(folder / "mine"));
    const std::string own = "TITLE my other job\r\nSPGR P 1\r\n";
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        console_test::Write_File(folder / "other.smb", own);
        warnings.clear();
        int asked = 0;
        wk::Set_Message_Box_Responder([&](const wk::Message_Box& b) {
            ++asked;
            EXPECT_EQ(b.text, wk::Replace_Question((folder / "other.smb").string(), ""));
            return answer;
        });
        save_choices = {(folder / "other").string(), std::nullopt};
        wk::Trigger_Dialog_Command(Save_As_Command);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Read_File(folder / "other.smb") == own, answer == 2);
    }
}

}  // namespace

namespace {

// Save and Run write the file the form's code names. Where that is another job's file than the
// one the form was read from, the user is asked: No offers another name (a cancelled choice
// leaves the file byte for byte and runs nothing), Yes replaces it. The job's own file is saved
// again without a question.
TEST_F(Irreps_Window, Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code) {
    const fs::path folder = dir / "u.v1" / "job.d";
    fs::create_directories(folder);
    fs::current_path(folder);
    const std::string own = "TITLE my other job\r\n! keep me\r\nSPGR P 1";
    for (const int command : {Save_Command, Run_Command})
        for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
            SCOPED_TRACE(std::to_string(command) + ", " + c.what);
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
            fs::remove(dir / "irrevo.args");
            console_test::Write_File(folder / "other.smb", own);
            Start_Irreps_Window({});
            Fill_Job("mine");
            wk::Trigger_Dialog_Command(Save_Command);
            ASSERT_TRUE(fs::exists(folder / "mine.smb"));
            std::vector<std::string> asked;
            wk::Set_Message_Box_Responder([&](const wk::Message_Box& b) {
                // The run's report is looked for too; only the questions count here.
                if (b.buttons == wk::Buttons_Yes_No) asked.push_back(b.text);
                return c.answer;
            });
            // The job's own file again: no question.
            wk::Trigger_Dialog_Command(Save_Command);
            EXPECT_EQ(asked, std::vector<std::string>{});
            wk::Dlg_Put_Text(Code_Field, "other");
            save_choices = {c.other ? std::optional((folder / *c.other).string()) : std::nullopt};
            fs::remove(dir / "irrevo.args");
            wk::Trigger_Dialog_Command(command);
            EXPECT_EQ(asked, std::vector<std::string>{wk::Replace_Question("other.smb", "")});
            EXPECT_EQ(Read_File(folder / "other.smb") == own, c.answer == 2);
            EXPECT_EQ(fs::exists(folder / "another.smb"), c.other.has_value());
            EXPECT_FALSE(fs::exists(folder / "another"));
            // A run goes on the file written, and on none when nothing was.
            const bool written = c.answer == 1 || c.other;
            EXPECT_EQ(fs::exists(dir / "irrevo.args"), command == Run_Command && written);
            if (command == Run_Command && c.other) {
                EXPECT_EQ(Read_File(dir / "irrevo.args"),
                          "1\n" + (folder / "another").string() + "\n");
            }
            wk::Close_Dialog_Window();
            wk::Set_Message_Box_Responder(nullptr);
        }
}

}  // namespace
