// wvaloria's window offscreen: the form, its commands through scripted dialogs (New, Open,
// Save as, Import CIF, Run, Run-VESTA), the checks, the grids, and the two programs it starts,
// stand-ins on PATH that record the arguments they receive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bv_job.h"
#include "bv_window.h"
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
using namespace wvaloria;
using console_test::Read_File;

class Window_Test : public ::testing::Test {
  protected:
    fs::path dir;
    window_test::Scratch_Folder scratch;
    std::vector<wk::Message_Box> boxes;
    std::deque<int> answers;
    std::deque<std::optional<std::string>> open_choices, save_choices;
    std::vector<std::string> viewed;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" / info->name();
        scratch.Enter(dir);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("MARLINDE");
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            if (answers.empty()) return 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        wk::Set_File_Dialog_Responder(
            [this](const wk::File_Dialog&) { return window_test::Next_Choice(open_choices); });
        wk::Set_Save_Dialog_Responder(
            [this](const wk::File_Dialog&) { return window_test::Next_Choice(save_choices); });
        wk::Set_Text_View_Responder([this](std::string_view title, const std::string& path) {
            EXPECT_EQ(title, "valoria Text Editor");
            viewed.push_back(path);
        });
        // The stand-ins record how many arguments they got and the first one.
        Stub(dir / "my bin" / "valoria", "valoria_args.txt");
        Stub(dir / "my bin" / "vesta", "vesta_args.txt");
    }

    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        scratch.Leave();
    }

    void Stub(const fs::path& path, const std::string& record) {
        std::ofstream(path) << "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$1\"; } > \"" +
                                   (dir / record).string() + "\"\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    static void write(const fs::path& name, const std::string& content) {
        std::ofstream(name) << content;
    }
    static std::vector<std::string> lines(const fs::path& name) {
        std::vector<std::string> out;
        std::ifstream in(name);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    int boxes_with(const std::string& part) const {
        int n = 0;
        for (const auto& b : boxes) n += b.text.find(part) != std::string::npos;
        return n;
    }
    void Fill_Valid_Form(const std::string& code) {
        wk::Dlg_Put_Text(Code_Field, code);
        wk::Dlg_Put_Text(Title_Field, "edited title");
        wk::Dlg_Put_Text(Group_Field, "P 42/m n m");
        wk::Dlg_Put_Text(Cell_Field, "4.5937 4.5937 2.9587 90 90 90");
        wk::Dlg_User_Integer(Atom_Count_Field, 2);
        wk::Dlg_Grid_Put_Text(Atom_Grid, 1, 1, "Ti1 Ti+4 0 0 0 0.4 0.125");
        wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 1, "O1 O-2 0.3048 0.3048 0 0.5 0.25");
    }
};

const char* Job_Text =
    "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
    "Atom Ti1 Ti+4 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\n"
    "SOFTBVS\nMAP 20 20 20 Li+1 4.0 0.2\nbvparm ti+4 o-2 1.815 0.37\nQVS_CMD conn Ti O 0 2.1\n";

TEST_F(Window_Test, StartUpNewAndOpen) {
    Start_BV_Window({});
    EXPECT_TRUE(wk::Dlg_Get_Check(No_Map_Radio));
    EXPECT_TRUE(wk::Dlg_Get_Check(No_Ascii_Radio));
    EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 0);
    EXPECT_FALSE(wk::Dlg_Enabled(Atom_Grid));
    EXPECT_TRUE(boxes.empty());
    wk::Trigger_Dialog_Command(New_Command);
    EXPECT_EQ(wk::Dlg_Get_Text(Dmax_Field), "  3.200  0.000");
    EXPECT_EQ(wk::Dlg_Get_Text(Tolerance_Field), "   30.00");
    write("rutile.qkf", Job_Text);
    open_choices.push_back((dir / "rutile.qkf").string());
    wk::Trigger_Dialog_Command(Open_Command);
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "rutile");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "rutile job");
    EXPECT_TRUE(wk::Dlg_Get_Check(Bvs_Radio));
    EXPECT_TRUE(wk::Dlg_Get_Check(Soft_Check));
    EXPECT_EQ(wk::Dlg_Get_Text(Map_Text_Field), "20 20 20 Li+1 4.0 0.2");
    EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 2);
    EXPECT_EQ(wk::Dlg_Grid_Cell(Atom_Grid, 2, 1).value_or("?"), "O1 O-2 0.3048 0.3048 0 0.5 0.25");
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Atom_Grid, 2), "Atom #           2");
    EXPECT_EQ(wk::Dlg_Grid_Cell(Param_Grid, 1, 1).value_or("?"), "TI+4 O-2 1.815 0.37");
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Param_Grid, 1), "BVSpar #           1");
    EXPECT_EQ(wk::Dlg_Grid_Cell(Command_Grid, 1, 1).value_or("?"), "conn Ti O 0 2.1");
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Command_Grid, 1), "Qvs #            1");
    // A cancelled Open leaves the form as it stands.
    wk::Trigger_Dialog_Command(Open_Command);
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "rutile job");
    EXPECT_TRUE(boxes.empty());
    // A job named on the command line is read at the start.
    wk::Close_Dialog_Window();
    Start_BV_Window({"rutile.qkf"});
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "rutile");
    EXPECT_TRUE(wk::Dlg_Get_Check(Bvs_Radio));
}

// A job file that is missing or refused, on the command line or through Open, is named; the
// form keeps what it showed. The viewers without a job say that there is none to name a file.
TEST_F(Window_Test, MissingAndGarbledFilesAreNamedAndTheFormIsKept) {
    Start_BV_Window({});
    wk::Trigger_Dialog_Command(Results_Tool);
    wk::Trigger_Dialog_Command(Summary_Command);
    wk::Trigger_Dialog_Command(Edit_Input_Tool);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text,
              "There is no job yet, so no .bvs file to show: open a job or save the form first");
    EXPECT_EQ(boxes[1].text,
              "There is no job yet, so no summary file (<code>_sum.bvs) to show: "
              "open a job or save the form first");
    EXPECT_EQ(boxes[2].text,
              "There is no job yet, so no .qkf file to show: open a job or save the form first");
    EXPECT_TRUE(viewed.empty());
    wk::Close_Dialog_Window();
    boxes.clear();

    const std::string garbled = std::string(Job_Text) + "DMAX 2.8 two\n";
    write("bad.qkf", garbled);
    for (const char* start : {"gone", "bad"}) {
        SCOPED_TRACE(start);
        boxes.clear();
        Start_BV_Window({start});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string(start) == "gone"
                                     ? "Operation Cancelled: File does not exist: gone.qkf"
                                     : "Unreadable value of DMAX in the file bad.qkf, line 10: "
                                       "DMAX 2.8 two");
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "");
        EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 0);
        wk::Close_Dialog_Window();
    }
    write("rutile.qkf", Job_Text);
    Start_BV_Window({"rutile"});
    boxes.clear();
    for (const char* chosen : {"bad.qkf", "gone.qkf"}) {
        SCOPED_TRACE(chosen);
        open_choices.push_back((dir / chosen).string());
        wk::Trigger_Dialog_Command(Open_Command);
        EXPECT_EQ(boxes.size(), 1u);
        boxes.clear();
        EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "rutile");
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "rutile job");
        EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 2);
        EXPECT_EQ(wvaloria::BV_Job.Code, "rutile");
        EXPECT_EQ(wvaloria::BV_Job.Atom_Count, 2);
    }
    EXPECT_EQ(Read_File(dir / "bad.qkf"), garbled);
    // The job's own files are named where they are missing.
    wk::Trigger_Dialog_Command(Results_Tool);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file rutile.bvs does not exist!");
}

TEST_F(Window_Test, ChecksAndGridsBeforeSaving) {
    Start_BV_Window({});
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(boxes_with("Codefil is not defined"), 1);
    EXPECT_EQ(boxes_with("Space Group is not defined"), 1);
    Fill_Valid_Form("g");
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Atom_Grid), 2);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Atom_Grid, 1), "Atom #           1");
    // A count above the grid's rows (set without the change report) stops the save.
    wk::Dlg_Put_Integer(Atom_Count_Field, 3);
    boxes.clear();
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(boxes_with("Maybe some cells of the Atom information lines are not defined"), 1);
    EXPECT_FALSE(fs::exists("g.qkf"));
    wk::Dlg_Put_Integer(Atom_Count_Field, 2);
    wk::Dlg_User_Integer(Command_Count_Field, 2);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Command_Grid, 2), "Qvs # 2");
    wk::Dlg_User_Integer(Command_Count_Field, 0);
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Command_Grid), 2);
    EXPECT_FALSE(wk::Dlg_Enabled(Command_Grid));
    boxes.clear();
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty());
    const auto written = lines("g.qkf");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0], "Title edited title");
    EXPECT_EQ(written[6], "Atom Ti1 Ti+4 0 0 0 0.4 0.125");
    // Save as: cancelled, nothing is written; confirmed, the new code.
    fs::remove("g.qkf");
    wk::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_FALSE(fs::exists("g.qkf"));
    save_choices.push_back((dir / "other.qkf").string());
    wk::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_TRUE(fs::exists("other.qkf"));
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "other");
}

TEST_F(Window_Test, RunPassesTheCodeAsOneArgumentAndKeepsEditsAfterAFailedCheck) {
    Start_BV_Window({});
    const std::string code = "a b'c;d\"e";
    Fill_Valid_Form(code);
    wk::Trigger_Dialog_Command(Run_Command);
    EXPECT_TRUE(fs::exists(code + ".qkf"));
    const auto args = lines("valoria_args.txt");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], code);
    // The stand-in wrote no listing: the viewer's box names it.
    EXPECT_EQ(boxes_with("The file " + code + ".bvs does not exist!"), 1);
    EXPECT_EQ(wk::Dialog_Status_Text(1), "");
    EXPECT_FALSE(wk::Note_Window_Shown());
    // A failed check: the edits stay in the form and valoria is not started.
    fs::remove("valoria_args.txt");
    wk::Dlg_Put_Text(Group_Field, "");
    wk::Dlg_Put_Text(Title_Field, "unsaved edit");
    wk::Trigger_Dialog_Command(Run_Command);
    EXPECT_EQ(boxes_with("Space Group is not defined"), 1);
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "unsaved edit");
    EXPECT_FALSE(fs::exists("valoria_args.txt"));
    // Result files are shown by the viewer once they exist.
    write(code + ".bvs", "listing\n");
    write("QRNL_Restraints.tpcr", "restraints\n");
    wk::Trigger_Dialog_Command(Bvs_Files_Command);
    wk::Trigger_Dialog_Command(Tpcr_Command);
    wk::Trigger_Dialog_Command(Edit_Input_Tool);
    EXPECT_EQ(viewed,
              (std::vector<std::string>{code + ".bvs", "QRNL_Restraints.tpcr", code + ".qkf"}));
    wk::Trigger_Dialog_Command(Summary_Command);
    EXPECT_EQ(boxes_with("The file " + code + "_sum.bvs does not exist!"), 1);
    wk::Trigger_Dialog_Command(Help_Command);  // no MARLINDE: nothing happens
}

// A run of valoria that fails names its reason: the lines valoria writes just before the line
// that ends it in error, not the time it took; without that line, its last one.
TEST_F(Window_Test, AFailedRunNamesTheReasonValoriaGives) {
    struct Case {
        const char* output;
        const char* reason;
    };
    const Case cases[] = {
        {"\n    (Version: January 2015)\n\n\n"
         " => Bond-Valence calculations impossible: ionic charges must be provided!\n\n"
         " => PROGRAM VALORIA finished in error!\n => Global results in File: j.bvs\n"
         " => CPU-time:   0.0024 seconds\n",
         "valoria ended with status 1: => Bond-Valence calculations impossible: ionic charges "
         "must be provided!"},
        {"    (Version: January 2015)\n\n => Error reading the cell\n => Input file: j.qkf\n\n"
         " => PROGRAM VALORIA finished in error!\n\n",
         "valoria ended with status 1: => Error reading the cell\n=> Input file: j.qkf"},
        {" File: j.qkf (or .cif) does not exist!\n",
         "valoria ended with status 1: File: j.qkf (or .cif) does not exist!"},
    };
    Start_BV_Window({});
    Fill_Valid_Form("j");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        write(dir / "my bin" / "valoria.txt", c.output);
        std::ofstream(dir / "my bin" / "valoria")
            << "#!/bin/sh\ncat \"" << (dir / "my bin" / "valoria.txt").string() << "\"\nexit 1\n";
        fs::permissions(dir / "my bin" / "valoria", fs::perms::owner_all);
        boxes.clear();
        wk::Trigger_Dialog_Command(Run_Command);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, c.reason);
        EXPECT_EQ(boxes_with("CPU-time"), 0);
    }
}

TEST_F(Window_Test, RunVestaWithThePathOfTheSettingsFile) {
    fs::create_directories(dir / ".mlds");
    // Tabs stand for blanks, as the launcher reads its lines.
    write(dir / ".mlds" / "tmld.set",
          "! launcher settings\n\tVESTA\t=\t\"" + (dir / "my bin" / "vesta").string() + "\"\t\n");
    Start_BV_Window({});
    EXPECT_EQ(BV_Settings.VESTA_Path, "\"" + (dir / "my bin" / "vesta").string() + "\"");
    wk::Close_Dialog_Window();
    // A no-break space and a form feed too; a line that holds a carriage return within it is
    // named with the file and the line, and not read.
    write(dir / ".mlds" / "tmld.set",
          "! launcher settings\n  VES\rTA = /elsewhere/vesta\n"
          "\xc2\xa0VESTA\f=\xc2\xa0/opt/vesta.d/VESTA\n");
    boxes.clear();
    Start_BV_Window({});
    EXPECT_EQ(BV_Settings.VESTA_Path, "/opt/vesta.d/VESTA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find((dir / ".mlds" / "tmld.set").string() + ", line 2"),
              std::string::npos)
        << boxes[0].text;
    wk::Close_Dialog_Window();
    boxes.clear();
    write(dir / ".mlds" / "tmld.set", "! launcher settings\n  TERMINAL = xterm\n  VESTA = \"" +
                                          (dir / "my bin" / "vesta").string() + "\"\n");
    Start_BV_Window({});
    EXPECT_EQ(BV_Settings.VESTA_Path, "\"" + (dir / "my bin" / "vesta").string() + "\"");
    const std::string code = "x y;z'";
    Fill_Valid_Form(code);
    BV_Job.Code = code;
    wk::Trigger_Dialog_Command(Vesta_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Info_Message");
    EXPECT_EQ(boxes[0].text, "The file: " + code + "_str.vesta does not exist!");
    write(code + "_str.vesta", "#VESTA_FORMAT_VERSION 3.1.9\n");
    wk::Trigger_Dialog_Command(Vesta_Command);
    std::vector<std::string> args;
    for (int i = 0; i < 1200 && args.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        args = lines("vesta_args.txt");
    }
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], code + "_str.vesta");
}

TEST_F(Window_Test, ImportCifAsksBeforeReplacingAndSavesAScreenshot) {
    write("salt.cif",
          "data_salt\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
          "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
          "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
          "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
          "_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
    Start_BV_Window({});
    open_choices.push_back((dir / "salt.cif").string());
    wk::Trigger_Dialog_Command(Import_Command);
    // The CIF gives no charges: the import says so at once, naming the atoms.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("no ionic charge for Na1, Cl1 (2 of 2 atoms)"), std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("salt_qkf.qkf"), std::string::npos);
    boxes.clear();
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "salt_qkf");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "QKF-file imported from CIF-file:salt.cif");
    EXPECT_TRUE(wk::Dlg_Get_Check(Distances_Check));
    EXPECT_EQ(wk::Dlg_Get_Text(Dmax_Field), " 3.200 0.000");
    EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 2);
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "wvaloria_imported_job.png";
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(shot.string()));
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
    EXPECT_GT(fs::file_size(shot), 1000u);
    // A second import asks first; No keeps the file.
    write("salt_qkf.qkf", "kept\n");
    answers.push_back(wk::Result_No);
    open_choices.push_back((dir / "salt.cif").string());
    wk::Trigger_Dialog_Command(Import_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, wk::Buttons_Yes_No);
    EXPECT_EQ(lines("salt_qkf.qkf"), std::vector<std::string>{"kept"});
    // Yes replaces it.
    open_choices.push_back((dir / "salt.cif").string());
    wk::Trigger_Dialog_Command(Import_Command);
    EXPECT_EQ(lines("salt_qkf.qkf").back(), "DMAX   3.200  0.000");
    // A CIF without atoms: the message, no keyword file, the window usable.
    write("none.cif", "data_n\n_cell_length_a 5\n");
    open_choices.push_back((dir / "none.cif").string());
    boxes.clear();
    wk::Trigger_Dialog_Command(Import_Command);
    EXPECT_FALSE(fs::exists("none_qkf.qkf"));
    EXPECT_GE(boxes.size(), 1u);
    EXPECT_TRUE(wk::Dialog_Window_Open());
}

}  // namespace

namespace {

// Every command of the window, with a job open: none answers that it is not there.
TEST_F(Window_Test, Every_Menu_Command_Does_What_It_Says) {
    std::ofstream(dir / "rutile.qkf") << Job_Text;
    Start_BV_Window({"rutile.qkf"});
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("wvaloria", walk.saves), std::vector<std::string>{});
    EXPECT_TRUE(walk.idle.empty()) << window_test::Joined(walk.idle);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace

// A user's keyword file, saved after one field was changed through the form: every line,
// comment and digit the user did not change stays as it was (no DMAX or TOL line added, no
// trailing blanks), and valoria's reader of the job reads the change back.
TEST_F(Window_Test, A_Save_Keeps_Every_Byte_The_User_Did_Not_Change) {
    const std::string user =
        "! rutile, my own job\n"
        "Title rutile job\n"
        "Cell 4.593712 4.593712 2.958734 90 90 90\n"
        "Spgr P 42/m n m\n"
        "\n"
        "! the two sites\n"
        "Atom Ti1 Ti+4 0 0 0 0.4 0.125\n"
        "Atom O1 O-2 0.304817 0.304817 0 0.5 0.25   ! from the refinement\n"
        "DISTANCE\n";
    const window_test::Field_Change changes[] = {
        {"the title", Title_Field, "rutile at 10 K", "Title rutile job", "Title rutile at 10 K"},
        // A number narrower than the file's stands where that one ended, keeping the columns.
        {"the cell", Cell_Field, "4.593712 4.593712 2.96 90 90 90", "2.958734", "    2.96"},
        {"the group", Group_Field, "P 42/m", "Spgr P 42/m n m", "Spgr P 42/m"},
    };
    // The file as the user keeps it, and saved with a UTF-8 byte-order mark, which it keeps.
    for (const std::string& file_text : {user, "\xEF\xBB\xBF" + user})
        for (const window_test::Field_Change& c : changes) {
            SCOPED_TRACE(std::string(c.what) + (file_text == user ? "" : ", a byte-order mark"));
            std::ofstream("rutile.qkf", std::ios::binary) << file_text;
            boxes.clear();
            Start_BV_Window({"rutile.qkf"});
            ASSERT_TRUE(boxes.empty()) << boxes[0].text;
            wk::Dlg_Put_Text(c.field, c.text);
            wk::Trigger_Dialog_Command(Save_Command);
            EXPECT_TRUE(boxes.empty()) << boxes[0].text;
            const auto expected = window_test::Replaced(file_text, c.from, c.to);
            ASSERT_TRUE(expected) << c.from;
            EXPECT_EQ(Read_File(dir / "rutile.qkf"), *expected);
            wk::Close_Dialog_Window();
        }
}

namespace {

// Save as writes where the user chose, with the keyword file's extension, and that folder is the
// job's from then on: Save and Run write and run there, and the form names it.
TEST_F(Window_Test, Save_As_Writes_In_The_Folder_Chosen) {
    const fs::path folder = dir / "u.v1" / "job.d";
    fs::create_directories(folder);
    Start_BV_Window({});
    Fill_Valid_Form("g");
    save_choices = {(folder / "mine").string()};
    wk::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(folder / "mine.qkf"));
    EXPECT_FALSE(fs::exists(dir / "mine.qkf"));
    EXPECT_FALSE(fs::exists(folder / "mine"));
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "mine");
    EXPECT_EQ(fs::path(wk::Dlg_Get_Text(Directory_Field)), folder);
    const std::string saved = Read_File(folder / "mine.qkf");
    wk::Dlg_Put_Text(Title_Field, "second title");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(save_table::Changed_Lines(saved, Read_File(folder / "mine.qkf")).size(), 1u);
    wk::Trigger_Dialog_Command(Run_Command);
    EXPECT_EQ(lines(dir / "valoria_args.txt"), (std::vector<std::string>{"1", "mine"}));
    EXPECT_FALSE(fs::exists(dir / "mine.qkf"));
}

// A job opened in another folder is the file chosen, not one of its name in the working
// directory, and its Save changes only that file.
TEST_F(Window_Test, A_Job_Opened_Elsewhere_Is_The_File_Chosen) {
    const fs::path folder = dir / "u.v1" / "job.d";
    fs::create_directories(folder);
    const std::string other =
        "Title another job here\r\nCell 5 5 5 90 90 90\r\nSpgr P 1\r\n"
        "Atom Na1 Na+1 0 0 0 0.5 1\r\nAtom Cl1 Cl-1 0.5 0.5 0.5 0.5 1\r\n";
    console_test::Write_File(dir / "rutile.qkf", other);
    console_test::Write_File(folder / "rutile.qkf", Job_Text);
    Start_BV_Window({});
    open_choices = {(folder / "rutile.qkf").string()};
    wk::Trigger_Dialog_Command(Open_Command);
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "rutile job");
    wk::Dlg_Put_Text(Title_Field, "rutile at 10 K");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(Read_File(dir / "rutile.qkf"), other);
    EXPECT_EQ(save_table::Changed_Lines(Job_Text, Read_File(folder / "rutile.qkf")),
              std::vector<std::size_t>{0});
    // The same from the command line.
    wk::Close_Dialog_Window();
    fs::current_path(dir);
    Start_BV_Window({(folder / "rutile.qkf").string()});
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "rutile at 10 K");
}

// Save and Run write the file of the form's code. Where that is another job's file than the one
// read, the user is asked: No offers another name (a cancelled choice leaves the file byte for
// byte and runs nothing), Yes replaces it.
TEST_F(Window_Test, Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code) {
    const std::string own = "Title my other job\r\n! keep me\r\nSpgr P 1";
    for (const int command : {Save_Command, Run_Command})
        for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
            SCOPED_TRACE(std::to_string(command) + ", " + c.what);
            fs::current_path(dir);
            for (const char* f : {"mine.qkf", "another.qkf", "another", "valoria_args.txt"})
                fs::remove(dir / f);
            console_test::Write_File(dir / "other.qkf", own);
            Start_BV_Window({});
            Fill_Valid_Form("mine");
            wk::Trigger_Dialog_Command(Save_Command);
            ASSERT_TRUE(fs::exists(dir / "mine.qkf"));
            boxes.clear();
            // The job's own file again: no question.
            wk::Trigger_Dialog_Command(Save_Command);
            EXPECT_TRUE(boxes.empty());
            wk::Dlg_Put_Text(Code_Field, "other");
            answers = {c.answer};
            save_choices = {c.other ? std::optional((dir / *c.other).string()) : std::nullopt};
            wk::Trigger_Dialog_Command(command);
            EXPECT_EQ(boxes_with(wk::Replace_Question("other.qkf", "")), 1);
            EXPECT_EQ(Read_File(dir / "other.qkf") == own, c.answer == 2);
            EXPECT_EQ(fs::exists(dir / "another.qkf"), c.other.has_value());
            EXPECT_FALSE(fs::exists(dir / "another"));
            const bool written = c.answer == 1 || c.other;
            EXPECT_EQ(fs::exists(dir / "valoria_args.txt"), command == Run_Command && written);
            if (command == Run_Command && c.other) {
                EXPECT_EQ(lines("valoria_args.txt"), (std::vector<std::string>{"1", "another"}));
            }
            wk::Close_Dialog_Window();
        }
}

// Save as writes the keyword file of the name chosen, its stem with ".qkf" (x.txt, x and x.qkf
// all write x.qkf). Where that file holds another job, the user is asked about it, once, before
// it is written: No offers another name (a cancelled choice leaves it byte for byte), Yes
// replaces it. The name typed itself is never written, and a file of that name is not asked
// about.
TEST_F(Window_Test, Save_As_Asks_Before_The_Keyword_File_It_Writes) {
    const std::string own = "Title my other job\r\n! keep me\r\nSpgr P 1";
    const std::string notes = "my notes, not a job\n";
    for (const char* typed : {"x.txt", "x", "x.qkf", "x.dat.v2"})
        for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
            const std::string made = std::string(typed) == "x.dat.v2" ? "x.dat" : "x";
            SCOPED_TRACE(std::string(typed) + ", " + c.what);
            fs::current_path(dir);
            for (const char* f : {"another.qkf", "another", "x.txt", "x.dat.v2", "x.qkf.qkf"})
                fs::remove(dir / f);
            console_test::Write_File(dir / (made + ".qkf"), own);
            console_test::Write_File(dir / "x.txt", notes);
            Start_BV_Window({});
            Fill_Valid_Form("mine");
            boxes.clear();
            answers = {c.answer};
            save_choices = {(dir / typed).string(),
                            c.other ? std::optional((dir / *c.other).string()) : std::nullopt};
            wk::Trigger_Dialog_Command(Save_As_Command);
            EXPECT_EQ(boxes_with(wk::Replace_Question((dir / (made + ".qkf")).string(), "")), 1);
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(Read_File(dir / (made + ".qkf")) == own, c.answer == 2);
            EXPECT_EQ(fs::exists(dir / "another.qkf"), c.other.has_value());
            EXPECT_FALSE(fs::exists(dir / "another"));
            EXPECT_EQ(Read_File(dir / "x.txt"), notes);
            EXPECT_FALSE(fs::exists(dir / "x.dat.v2"));
            EXPECT_FALSE(fs::exists(dir / "x.qkf.qkf"));
            const std::string code = c.answer == 1 ? made : c.other ? "another" : "mine";
            EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), code);
            wk::Close_Dialog_Window();
            fs::remove(dir / "x.dat.qkf");
        }
}

}  // namespace
