// wredumo's window offscreen: a control file shown in the form, the twin group's reactions,
// Save through the scripted dialog, Run with a stand-in redumo that records its arguments, and
// a bad file opened from the menu leaving the form as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "red_window.h"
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
using namespace wredumo;
using console_test::Read_File;

class Red_Window : public ::testing::Test {
  protected:
    fs::path dir;
    window_test::Scratch_Folder scratch;
    std::vector<wk::Message_Box> boxes;
    std::deque<std::optional<std::string>> open_choices, save_choices;
    std::vector<std::string> viewed;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" / info->name();
        scratch.Enter(dir);
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& b) {
            boxes.push_back(b);
            return 1;
        });
        wk::Set_File_Dialog_Responder(
            [this](const wk::File_Dialog&) { return window_test::Next_Choice(open_choices); });
        wk::Set_Save_Dialog_Responder(
            [this](const wk::File_Dialog&) { return window_test::Next_Choice(save_choices); });
        wk::Set_Text_View_Responder([this](std::string_view title, const std::string& path) {
            EXPECT_EQ(title, "redumo Text Editor");
            viewed.push_back(path);
        });
        // The stand-in records its arguments, one a line, and writes the listing it would.
        window_test::Write_Argument_Recorder(dir / "my bin" / "redumo", dir / "redumo.args",
                                             "echo listing > \"$1_out.out\"\n");
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        scratch.Leave();
    }
};

const char* Twin_File =
    "TITLE Twinned crystal\nINPFIL tw.int\nOUTFIL tw_out\nCELL 4 4 6.5 90 90 90\n"
    "SPGR I 41/a m d\nHKL_T 3\nTWIN\nTWIN_nam law\nTWIN_typ 2\n"
    "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_mac D9\nTWIN_end\n";

TEST_F(Red_Window, File_In_The_Form_Save_And_Run) {
    fs::create_directories(dir / "job dir");
    std::ofstream(dir / "job dir" / "tw.red") << Twin_File;
    Start_Red_Window({(dir / "job dir" / "tw.red").string()});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(fs::current_path(), dir / "job dir");
    EXPECT_EQ(wk::Dialog_Status_Text(2), (dir / "job dir").string() + "/");
    EXPECT_EQ(wk::Dialog_Status_Text(4), "tw");
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "tw");
    EXPECT_EQ(wk::Dlg_Get_Text(Group_Field), "I 41/a m d");
    EXPECT_EQ(wk::Dlg_Get_Combo(Format_Choice), 4);
    EXPECT_TRUE(wk::Dlg_Get_Check(Twin_Check));
    EXPECT_TRUE(wk::Dlg_Enabled(Twin_Name_Field));
    EXPECT_EQ(wk::Dlg_Get_Integer(Domains_Spin), 2);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Domain_Grid, 2), "Domain 2");
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Domain_Grid), 3);
    EXPECT_TRUE(wk::Dialog_Menu_Enabled(Run_Command));
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "wredumo_twin_job.png";
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(shot.string()));
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
    EXPECT_GT(fs::file_size(shot), 1000u);

    // Average K-domains without a k-vector is unticked again.
    wk::Dlg_User_Check(Average_Check, true);
    EXPECT_FALSE(wk::Dlg_Get_Check(Average_Check));
    // Unticking Twin disables its group.
    wk::Dlg_User_Check(Twin_Check, false);
    EXPECT_FALSE(wk::Dlg_Enabled(Twin_Name_Field));
    wk::Dlg_User_Check(Twin_Check, true);

    // Print hands the control file to the kit's hard copy.
    std::vector<std::string> printed;
    wk::Set_Print_Responder([&printed](const std::string& path) {
        printed.push_back(path);
        return true;
    });
    wk::Trigger_Dialog_Command(Print_Command);
    wk::Set_Print_Responder(nullptr);
    EXPECT_EQ(printed, (std::vector<std::string>{(dir / "job dir" / "tw.red").string()}));

    // Save as a new name; a cancelled dialog writes nothing.
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_FALSE(fs::exists(dir / "job dir" / "tw.red.new"));
    wk::Dlg_Put_Text(Code_Field, "tw2");
    save_choices.push_back((dir / "job dir" / "tw2.red").string());
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty());
    // The file's own lines, the code on its OUTFIL line.
    std::string expected = Twin_File;
    expected.replace(expected.find("OUTFIL tw_out"), 13, "OUTFIL tw2");
    EXPECT_EQ(Read_File(dir / "job dir" / "tw2.red"), expected);

    // Run: redumo gets the code as its one argument; the saved file names its outputs by that
    // code, so its listing is shown and not the one an earlier run of tw.red left.
    std::ofstream(dir / "job dir" / "tw_out.out") << "listing of tw.red\n";
    std::ofstream(dir / "job dir" / "tw2.out") << "listing of tw2.red\n";
    wk::Trigger_Dialog_Command(Run_Command);
    EXPECT_EQ(Read_File(dir / "redumo.args"), "1\ntw2\n");
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], "tw2.out");
}

TEST_F(Red_Window, Bad_File_From_The_Menu_Keeps_The_Form) {
    std::ofstream(dir / "tw.red") << Twin_File;
    std::ofstream(dir / "bad.red") << "TITLE x\nTWIN\nTWIN_typ 4\n";
    Start_Red_Window({"tw.red"});
    open_choices.push_back((dir / "bad.red").string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Illegal TWIN_typ: It should be 1,2 or 3! (the file bad.red, line 3: "
              "TWIN_typ 4)");
    EXPECT_TRUE(wk::Dialog_Window_Open());
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "tw");
    EXPECT_EQ(Current_Code(), "tw");
    EXPECT_EQ(Form_State().output_code, "tw_out");
    // After New there is no code to run: Run is off, and the command as the user chooses it
    // starts nothing and says nothing.
    wk::Trigger_Dialog_Command(New_Command);
    EXPECT_FALSE(wk::Dialog_Menu_Enabled(Run_Command));
    wk::Trigger_Dialog_Command(Run_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "redumo.args"));
}

// With no job named the viewers say so, never looking for a file named by its extension alone;
// once a job is named, a missing file is named in full, and a file that is there is shown.
TEST_F(Red_Window, Viewers_Name_What_Is_Missing) {
    const struct {
        int command;
        std::string extension;
    } viewers[] = {{View_Out, "out"}, {View_Red, "red"}, {View_Int, "int"}, {View_Rej, "rej"}};
    auto answers = [&] {
        std::vector<std::string> texts;
        for (const auto& v : viewers) {
            boxes.clear();
            wk::Trigger_Dialog_Command(v.command);
            EXPECT_LE(boxes.size(), 1u) << v.extension;
            texts.push_back(boxes.empty() ? std::string() : boxes.back().text);
        }
        return texts;
    };
    auto no_job = [](const std::string& extension) {
        return "There is no job yet, so no ." + extension +
               " file to show: open a .red file or save the form first";
    };
    // A file named by the extension alone is there, so a viewer that looked for it would show it.
    for (const auto& v : viewers) std::ofstream(dir / ("." + v.extension)) << "stray\n";

    Start_Red_Window({});
    std::vector<std::string> expected;
    for (const auto& v : viewers) expected.push_back(no_job(v.extension));
    EXPECT_EQ(answers(), expected);
    std::ofstream(dir / "tw.red") << Twin_File;
    open_choices.push_back((dir / "tw.red").string());
    wk::Trigger_Dialog_Command(Open_Command);
    wk::Trigger_Dialog_Command(New_Command);
    EXPECT_EQ(answers(), expected);

    // A job read: its outputs are named by its output code, its input by its code.
    open_choices.push_back((dir / "tw.red").string());
    wk::Trigger_Dialog_Command(Open_Command);
    EXPECT_EQ(answers(), (std::vector<std::string>{"The file tw_out.out does not exist!", "",
                                                   "The file tw_out.int does not exist!",
                                                   "The file tw_out.rej does not exist!"}));
    EXPECT_EQ(viewed, (std::vector<std::string>{"tw.red"}));

    // A form saved after New wrote its code as the output code: that code names the outputs.
    wk::Trigger_Dialog_Command(New_Command);
    wk::Dlg_Put_Text(Code_Field, "fresh");
    wk::Dlg_Put_Text(Cell_Field, "4 4 6.5 90 90 90");
    wk::Dlg_Put_Text(Group_Field, "P 1");
    wk::Dlg_Put_Text(File_Field, "fresh.hkl");
    wk::Dlg_User_Change(File_Field);
    save_choices.push_back((dir / "fresh.red").string());
    boxes.clear();
    wk::Trigger_Dialog_Command(Save_Command);
    ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    ASSERT_NE(Read_File(dir / "fresh.red").find("OUTFIL fresh\n"), std::string::npos);
    fs::remove(dir / "fresh.red");
    viewed.clear();
    EXPECT_EQ(answers(),
              (std::vector<std::string>{
                  "The file fresh.out does not exist!", "The file fresh.red does not exist!",
                  "The file fresh.int does not exist!", "The file fresh.rej does not exist!"}));
    EXPECT_TRUE(viewed.empty());
}

// A control file with a number that cannot be read, named on the command line, is refused with
// its file and line; the form stays as a new job shows it, the file as it was.
TEST_F(Red_Window, A_Garbled_File_Is_Named_With_Its_Line) {
    const std::string text = "TITLE x\nINPFIL x.int\nOUTFIL x_out\nCELL 4 4 6.5 ninety 90 90\n";
    std::ofstream(dir / "x.red") << text;
    Start_Red_Window({"x"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Unreadable value of CELL in the file x.red, line 4: CELL 4 4 6.5 ninety 90 90");
    EXPECT_TRUE(wk::Dialog_Window_Open());
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "");
    EXPECT_EQ(wk::Dlg_Get_Text(Cell_Field), "");
    EXPECT_EQ(Form_State().output_code, "");
    EXPECT_EQ(Read_File(dir / "x.red"), text);
}

TEST_F(Red_Window, Domain_Count_Changes_The_Grid) {
    std::ofstream(dir / "tw.red") << Twin_File;
    Start_Red_Window({"tw.red"});
    wk::Dlg_User_Integer(Domains_Spin, 5);
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Domain_Grid), 5);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Domain_Grid, 5), "Domain 5");
    wk::Dlg_User_Integer(Domains_Spin, 4);
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Domain_Grid), 4);
    wk::Dlg_User_Integer(Domains_Spin, 2);
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Domain_Grid), 3);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Domain_Grid, 3), " ");
    EXPECT_EQ(wk::Dlg_Grid_Cell(Domain_Grid, 3, 1).value_or("?"), "");
    EXPECT_NE(wk::Dlg_Grid_Cell(Domain_Grid, 2, 1).value_or("").find("-1.0000"), std::string::npos);
}

}  // namespace

namespace {

// Every command of the window: none answers that it is not there.
TEST_F(Red_Window, Every_Menu_Command_Does_What_It_Says) {
    Start_Red_Window({});
    const window_test::Own_Walk_Places places(dir / "walk home", false);
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("wredumo", walk.saves), std::vector<std::string>{});
    // Rightly nothing: New on a form that is new already.
    const auto idle = window_test::Idle_Commands(walk, {"File > New"});
    EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace

// A user's control file, saved after one field was changed through the form: every line,
// comment and digit of the file but the changed value stays as it was, and redumo's reader reads
// the changed value back.
TEST_F(Red_Window, A_Save_Keeps_Every_Byte_The_User_Did_Not_Change) {
    const std::string user =
        "! my own reduction, by hand\r\n"
        "TITLE  Garnet at 2 K\r\n"
        "\r\n"
        "INPFIL garnet.hkl\r\n"
        "OUTFIL garnet\r\n"
        "CELL 5.1234567  5.1234567 12.0000001   90 90 120 ! hexagonal setting\r\n"
        "SPGR  R -3 c\r\n"
        "WAVE 1.540598\r\n"
        "! the transformation came from the indexing\r\n"
        "TRANSF 1 0 0  0 1 0  0 0 1\r\n"
        "KVEC 0.1234567 0 0.5\r\n";
    struct Change {
        const char* what;
        int field;
        std::string shown, typed;  // what the user types over in the field's text, and in its place
        std::string from, to;      // the line of the file that changes, before and after
    } changes[] = {
        {"the title", Title_Field, "2 K", "4 K", "TITLE  Garnet at 2 K", "TITLE  Garnet at 4 K"},
        {"one cell angle", Cell_Field, "120.0000", "130", "90 90 120 !", "90 90 130.0000 !"},
        {"the wavelength", Wave_Field, "1.54060", "0.8", "WAVE 1.540598", "WAVE  0.80000"},
        {"the space group", Group_Field, "R -3 c", "R -3 c :H", "SPGR  R -3 c", "SPGR  R -3 c :H"},
    };
    // The file as the user keeps it, and saved with a UTF-8 byte-order mark, which it keeps.
    for (const std::string& file_text : {user, "\xEF\xBB\xBF" + user})
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.what) + (file_text == user ? "" : ", a byte-order mark"));
            std::ofstream(dir / "garnet.red", std::ios::binary) << file_text;
            boxes.clear();
            Start_Red_Window({(dir / "garnet.red").string()});
            ASSERT_TRUE(boxes.empty()) << boxes[0].text;
            std::string text = wk::Dlg_Get_Text(c.field);
            const std::size_t typed_at = text.find(c.shown);
            ASSERT_NE(typed_at, std::string::npos) << text;
            text.replace(typed_at, c.shown.size(), c.typed);
            wk::Dlg_Put_Text(c.field, text);
            save_choices.push_back((dir / "garnet.red").string());
            wk::Trigger_Dialog_Command(Save_Command);
            EXPECT_TRUE(boxes.empty());
            const auto expected = window_test::Replaced(file_text, c.from, c.to);
            ASSERT_TRUE(expected) << c.from;
            EXPECT_EQ(Read_File(dir / "garnet.red"), *expected);
            Red_Form_State back;
            std::string message;
            ASSERT_TRUE(Read_Red_File("garnet.red", back, message)) << message;
            EXPECT_FLOAT_EQ(static_cast<float>(back.wavelength),
                            std::string(c.what) == "the wavelength" ? 0.8f : 1.540598f);
            EXPECT_FLOAT_EQ(static_cast<float>(back.cell[5]),
                            std::string(c.what) == "one cell angle" ? 130.0f : 120.0f);
            wk::Close_Dialog_Window();
        }
}

namespace {

// Save under a name without an extension writes the control file of that name, and the next
// Save of the job's own file asks nothing; a file of another job at the name is asked about: No
// shows the dialog again, and cancelling it leaves the file byte for byte; Yes replaces it.
TEST_F(Red_Window, Save_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File) {
    const fs::path folder = dir / "u.v1" / "job.d";
    fs::create_directories(folder);
    console_test::Write_File(folder / "tw.red", Twin_File);
    Start_Red_Window({(folder / "tw.red").string()});
    ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    save_choices = {(folder / "mine").string()};
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_TRUE(fs::exists(folder / "mine.red"));
    EXPECT_FALSE(fs::exists(folder / "mine"));
    save_choices = {(folder / "mine.red").string()};
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    const std::string own = "TITLE my other job\r\nCELL 5 5 5 90 90 90\r\n";
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        console_test::Write_File(folder / "other.red", own);
        boxes.clear();
        wk::Set_Message_Box_Responder([&](const wk::Message_Box& b) {
            boxes.push_back(b);
            return answer;
        });
        save_choices = {(folder / "other").string(), std::nullopt};
        wk::Trigger_Dialog_Command(Save_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wk::Replace_Question((folder / "other.red").string(), ""));
        EXPECT_EQ(Read_File(folder / "other.red") == own, answer == 2);
    }
}

}  // namespace
