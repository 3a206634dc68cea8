// Every way a name, a path or a line reaches wvaloria, with names longer than any width it once
// cut them at (a path at 150 or 250 characters, a file to view or the code valoria is run on at
// 80, the settings' lines at 150, the job's lines at 80 and 130): each is taken whole, so that the
// file read, saved, shown or started is the one named. A scratch path of 153 characters once made
// the name chosen for Save as "another" into "anot", and Save wrote a file of that name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bv_job.h"
#include "bv_window.h"
#include "support/console_files.h"
#include "support/save_table.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wvaloria;
using console_test::Read_File;

// The title is the first line, so a save that changes only the title gives the changed-line list
// {0}. The cell, the group, both atoms with charges and DISTANCE must come back as written.
const char* const Job_Text =
    "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
    "Atom Ti1 Ti+4 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\nDISTANCE\n";

// One fixture serves all the cases: Fresh resets its state before each, and the cases drive the
// window through its queues and records. The members are public because the cases are lambdas that
// reach them through a plain reference to this class.
class Wvaloria_Names : public ::testing::Test {
  public:
    fs::path dir, deep;
    window_test::Scratch_Folder scratch;
    std::vector<wk::Message_Box> boxes;
    std::deque<std::optional<std::string>> open_choices, save_choices;
    std::vector<std::string> viewed;
    // A file stem of 150 characters with dots in it, and a folder whose path is longer than 250.
    const std::string stem = "rutile.v2." + std::string(140, 'c');

    void SetUp() override {
        // The process id keeps two runs of the test at once out of each other's folder.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("wvaloria names.v1." + std::to_string(getpid()));
        scratch.Enter(dir);
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        // The responders hold a pointer to this fixture, so they are taken away before it is
        // destroyed.
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        scratch.Leave();
        // With an error code the removal does not throw, so a file that can't be deleted doesn't
        // fail the test here.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The folder made afresh, the window's responders set, no window open.
    void Fresh() {
        // The cases leave their window open. It is closed here before the files of its job are
        // deleted; TearDown closes the last one.
        wk::Close_Dialog_Window();
        // A case may have left the working directory in the deep folder, which is about to be
        // deleted. The cases also write and look for files by relative names, which must mean this
        // folder.
        fs::current_path(dir);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "my bin") fs::remove_all(e.path());
        // These parts add 214 characters to the scratch path, and the stem with its slash and
        // extension 155 more, so a file here is named by at least 369. Each part stays below the
        // 255 bytes that common file systems allow for one name.
        deep = dir / "deep.v1" / (std::string(100, 'a') + ".d") / (std::string(100, 'b') + ".d");
        fs::create_directories(deep);
        // The settings file is looked for under HOME, so the user's own settings stay out of the
        // test and the VESTA case can supply its own.
        setenv("HOME", dir.c_str(), 1);
        unsetenv("MARLINDE");
        boxes.clear();
        viewed.clear();
        open_choices.clear();
        save_choices.clear();
        // Each box is recorded and answered at once with 1, so none waits for a user. An
        // unexpected question would therefore be accepted silently, which is why the cases check
        // that no box came.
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
        window_test::Write_Argument_Recorder(dir / "my bin" / "valoria", dir / "valoria_args.txt");
    }
    // A record that does not exist yet is read as empty text, so the VESTA case can ask repeatedly
    // while the program is still starting.
    std::vector<std::string> Arguments(const fs::path& record) const {
        return console_test::Console_Capture::split_lines(fs::exists(record) ? Read_File(record)
                                                                             : std::string());
    }
    void Fill_Valid_Form(const std::string& code) {
        wk::Dlg_Put_Text(Code_Field, code);
        wk::Dlg_Put_Text(Title_Field, "edited title");
        wk::Dlg_Put_Text(Group_Field, "P 42/m n m");
        wk::Dlg_Put_Text(Cell_Field, "4.5937 4.5937 2.9587 90 90 90");
        // The count comes before the texts, because it gives the grid its rows. It is set as a
        // user's entry, which reports the change; a plain put would leave the grid without them.
        wk::Dlg_User_Integer(Atom_Count_Field, 2);
        wk::Dlg_Grid_Put_Text(Atom_Grid, 1, 1, "Ti1 Ti+4 0 0 0 0.4 0.125");
        wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 1, "O1 O-2 0.3048 0.3048 0 0.5 0.25");
    }
    // The job opened from the deep folder is the file named: its title shown, a save changing
    // only its title line, valoria run on its code, its keyword file the one viewed.
    void Expect_Job_Of_The_Deep_Folder() {
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "rutile job");
        EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), stem);
        EXPECT_EQ(fs::path(wk::Dlg_Get_Text(Directory_Field)), deep);
        wk::Dlg_Put_Text(Title_Field, "rutile at 10 K");
        wk::Trigger_Dialog_Command(Save_Command);
        EXPECT_EQ(save_table::Changed_Lines(Job_Text, Read_File(deep / (stem + ".qkf"))),
                  std::vector<std::size_t>{0});
        wk::Trigger_Dialog_Command(Run_Command);
        EXPECT_EQ(Arguments(dir / "valoria_args.txt"), (std::vector<std::string>{"1", stem}));
        // Whatever Run may have shown is dropped, so that the list holds just the file the next
        // command opens.
        viewed.clear();
        wk::Trigger_Dialog_Command(Edit_Input_Tool);
        EXPECT_EQ(viewed, std::vector<std::string>{stem + ".qkf"});
        // An empty folder would let the loop below pass without checking anything.
        EXPECT_EQ(fs::directory_iterator(deep) == fs::directory_iterator(), false);
        // Each file left by the save and the run must begin with the whole stem. A name cut short
        // does not contain it, so the search gives npos and fails.
        for (const auto& e : fs::directory_iterator(deep))
            EXPECT_EQ(e.path().filename().string().rfind(stem, 0), 0u) << e.path();
    }
};

struct Name_Case {
    const char* what;
    std::function<void(Wvaloria_Names&)> run;
};

TEST_F(Wvaloria_Names, EveryNameAndLineIsTakenWhole) {
    const std::vector<Name_Case> cases = {
        {"a job named on the command line by its full path",
         [](Wvaloria_Names& t) {
             console_test::Write_File(t.deep / (t.stem + ".qkf"), Job_Text);
             Start_BV_Window({(t.deep / (t.stem + ".qkf")).string()});
             t.Expect_Job_Of_The_Deep_Folder();
         }},
        {"a job named on the command line by its stem",
         [](Wvaloria_Names& t) {
             console_test::Write_File(t.deep / (t.stem + ".qkf"), Job_Text);
             // The stem has dots of its own: what follows its last dot is 140 letters that must
             // not be taken for an extension and dropped.
             Start_BV_Window({(t.deep / t.stem).string()});
             t.Expect_Job_Of_The_Deep_Folder();
         }},
        {"a job chosen in the Open dialog",
         [](Wvaloria_Names& t) {
             console_test::Write_File(t.deep / (t.stem + ".qkf"), Job_Text);
             Start_BV_Window({});
             t.open_choices = {(t.deep / (t.stem + ".qkf")).string()};
             wk::Trigger_Dialog_Command(Open_Command);
             t.Expect_Job_Of_The_Deep_Folder();
         }},
        {"a name chosen in the Save as dialog",
         [](Wvaloria_Names& t) {
             Start_BV_Window({});
             t.Fill_Valid_Form("g");
             const std::string mine = "another.v3." + std::string(140, 'e');
             t.save_choices = {(t.deep / (mine + ".qkf")).string()};
             wk::Trigger_Dialog_Command(Save_As_Command);
             EXPECT_TRUE(t.boxes.empty());
             EXPECT_TRUE(fs::exists(t.deep / (mine + ".qkf")));
             EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), mine);
             // Exactly one entry means that no second file was written under a shortened name.
             EXPECT_EQ(std::distance(fs::directory_iterator(t.deep), fs::directory_iterator()), 1);
         }},
        {"a code typed into the form",
         [](Wvaloria_Names& t) {
             Start_BV_Window({});
             // The code has 209 characters, 213 with its extension: far past 80, yet still a valid
             // file name.
             const std::string code = "typed.v4." + std::string(200, 'f');
             t.Fill_Valid_Form(code);
             wk::Trigger_Dialog_Command(Save_Command);
             EXPECT_TRUE(fs::exists(code + ".qkf"));
             wk::Trigger_Dialog_Command(Run_Command);
             EXPECT_EQ(t.Arguments(t.dir / "valoria_args.txt"),
                       (std::vector<std::string>{"1", code}));
             console_test::Write_File(code + ".bvs", "listing\n");
             t.viewed.clear();
             wk::Trigger_Dialog_Command(Bvs_Files_Command);
             EXPECT_EQ(t.viewed, std::vector<std::string>{code + ".bvs"});
         }},
        {"a CIF chosen by its full path for the import",
         [](Wvaloria_Names& t) {
             // The import reads the CIF of the chosen name in the working directory.
             console_test::Write_File(
                 t.stem + ".cif",
                 "data_salt\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n"
                 "_cell_length_c 5.6402\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
                 "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
                 "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                 "_atom_site_fract_y\n_atom_site_fract_z\nNa1 Na+1 0 0 0\nCl1 Cl-1 0.5 0.5 0.5\n");
             // The atoms' types carry charges (Na+1, Cl-1), since an import without them raises a
             // box and the check for none would fail.
             Start_BV_Window({});
             t.open_choices = {(t.dir / (t.stem + ".cif")).string()};
             wk::Trigger_Dialog_Command(Import_Command);
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
             EXPECT_TRUE(fs::exists(t.stem + "_qkf.qkf"));
             EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), t.stem + "_qkf");
             EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 2);
         }},
        {"the VESTA program named by a settings line of 300 characters",
         [](Wvaloria_Names& t) {
             const fs::path vesta = t.deep / "vesta.v5";
             window_test::Write_Argument_Recorder(vesta, t.dir / "vesta_args.txt");
             fs::create_directories(t.dir / ".mlds");
             console_test::Write_File(
                 t.dir / ".mlds" / "tmld.set",
                 "! launcher settings\n  VESTA = \"" + vesta.string() + "\"\n");
             // The settings are read as the window starts, so their file has to be written before
             // this.
             Start_BV_Window({});
             t.Fill_Valid_Form("x");
             // Nothing is saved in this case, so the job's code is set directly; the VESTA command
             // takes its file's name from the job.
             BV_Job.Code = "x";
             console_test::Write_File("x_str.vesta", "#VESTA_FORMAT_VERSION 3.1.9\n");
             wk::Trigger_Dialog_Command(Vesta_Command);
             std::vector<std::string> args;
             // The program runs on its own, so its record is awaited for up to a minute (1200
             // times 50 ms). Two lines are needed, because the count may be there before the
             // argument.
             for (int i = 0; i < 1200 && args.size() < 2; ++i) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 args = t.Arguments(t.dir / "vesta_args.txt");
             }
             EXPECT_EQ(args, (std::vector<std::string>{"1", "x_str.vesta"}));
             EXPECT_TRUE(t.boxes.empty());
         }},
        {"the job's lines wider than the form's cells (a cell, an atom, the map, a parameter)",
         [](Wvaloria_Names& t) {
             // With 120 blanks inside, the numbers after the gap start past column 130 in all four
             // lines. The atom's line has 27 characters before the gap, so 0.5 begins after 147,
             // and a cut at 130 would lose both last values.
             const std::string wide(120, ' ');
             const std::string cell = "Cell 4.5937(2)" + wide + "4.5937(2) 2.9587(3) 90 90 90";
             const std::string atom = "Atom O1 O-2 0.3048 0.3048 0" + wide + "0.5 0.25";
             const std::string map = "MAP 8 8 8 LI+1" + wide + "4.0 0.2";
             const std::string param = "BVPARM TI+4 O-2" + wide + "1.815 0.37";
             const std::string text = "Title rutile job\n" + cell +
                                      "\nSpgr P 42/m n m\nAtom Ti1 Ti+4 0 0 0 0.4 0.125\n" + atom +
                                      "\nSOFTBVS\n" + map + "\n" + param + "\n";
             console_test::Write_File("wide.qkf", text);
             Start_BV_Window({"wide.qkf"});
             EXPECT_TRUE(t.boxes.empty()) << t.boxes.front().text;
             // The form holds a line without its keyword: five characters go for "Cell " and "Atom
             // ", four for "MAP ". The blanks inside stay.
             EXPECT_EQ(wk::Dlg_Get_Text(Cell_Field), cell.substr(5));
             EXPECT_EQ(wk::Dlg_Grid_Cell(Atom_Grid, 2, 1).value_or("?"), atom.substr(5));
             EXPECT_EQ(wk::Dlg_Get_Text(Map_Text_Field), map.substr(4));
             EXPECT_EQ(wk::Dlg_Grid_Cell(Param_Grid, 1, 1).value_or("?"),
                       "TI+4 O-2" + wide + "1.815 0.37");
             wk::Dlg_Put_Text(Title_Field, "rutile at 10 K");
             wk::Trigger_Dialog_Command(Save_Command);
             EXPECT_EQ(save_table::Changed_Lines(text, Read_File("wide.qkf")),
                       std::vector<std::size_t>{0});
             // The atom's line typed anew is saved whole, in the columns the file gave it.
             wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 1, "O1 O-2 0.3048 0.3048 0" + wide + "0.5 0.5");
             wk::Trigger_Dialog_Command(Save_Command);
             const std::vector<std::string> saved =
                 console_test::Console_Capture::split_lines(Read_File("wide.qkf"));
             // A failed ASSERT leaves only this case's lambda, and it keeps the index below within
             // the lines read.
             ASSERT_GE(saved.size(), 5u);
             // The new last number is one character narrower than the file's 0.25, so a second
             // blank goes before it and it ends in the column where the old one ended.
             EXPECT_EQ(saved[4], "Atom O1 O-2 0.3048 0.3048 0" + wide + "0.5  0.5");
         }},
    };
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.run(*this);
    }
}

}  // namespace
