// difrago's window offscreen: New, Template, Open, Save, Close, Pattern Calculation and View
// Results through scripted dialogs, the dialog read into the job and shown again, and the
// plotting workbench, a stand-in on PATH that records the arguments it receives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "difrago_window.h"
#include "powder_job.h"
#include "support/console_files.h"
#include "support/cut_fields.h"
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
using namespace difrago;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;

class Powder_Window_Test : public ::testing::Test {
  protected:
    fs::path dir;
    window_test::Scratch_Folder scratch;
    std::vector<wk::Message_Box> boxes;
    std::deque<int> answers;  // of the message boxes, in turn; Yes (or OK) when none waits
    std::deque<std::optional<std::string>> open_choices, save_choices, folder_choices;
    std::vector<std::string> viewed;
    // The paths Print handed to the kit's hard copy, once Record_Prints set it to record them.
    std::vector<std::string> printed;
    void Record_Prints() {
        wk::Set_Print_Responder([this](const std::string& path) {
            printed.push_back(path);
            return true;
        });
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per process: the whole suite and its single tests may run at once.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              (std::string(info->name()) + "_" + std::to_string(getpid()));
        scratch.Enter(dir);
        fs::create_directories(dir / "work");
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            if (answers.empty()) return 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        using window_test::Next_Choice;
        wk::Set_File_Dialog_Responder(
            [this](const wk::File_Dialog&) { return Next_Choice(open_choices); });
        wk::Set_Save_Dialog_Responder(
            [this](const wk::File_Dialog&) { return Next_Choice(save_choices); });
        wk::Set_Directory_Responder(
            [this](std::string_view) { return Next_Choice(folder_choices); });
        wk::Set_Text_View_Responder([this](std::string_view title, const std::string& path) {
            EXPECT_EQ(title, "PowCalc Text Editor");
            viewed.push_back(path);
        });
        // The stand-in records how many arguments it got and each of them, under another name
        // first: the record the test waits for appears whole.
        window_test::Write_Argument_Recorder(
            dir / "my bin" / Workbench_Program, dir / "workbench_args.tmp",
            "mv \"" + (dir / "workbench_args.tmp").string() + "\" \"" +
                (dir / "workbench_args.txt").string() + "\"\n");
        Powder_Job = Powder_Job_Record{};
        Open_Powder_Window();
    }

    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Directory_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        wk::Set_Print_Responder(nullptr);
        scratch.Leave();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<std::string> Workbench_Arguments() {
        const fs::path record = dir / "workbench_args.txt";
        for (int i = 0; i < 2400 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return File_Lines(record);
    }
};

// A keyword file named on the command line, in a folder whose path holds dots and by its full
// name or its stem, opens with its settings, the keywords as the suite's other programs write
// them; one that cannot be read leaves the window without a job.
TEST_F(Powder_Window_Test, TheCommandLineOpensTheJobWithItsSettings) {
    fs::create_directories(dir / "try.v2" / "job.d");
    Write_File(dir / "try.v2" / "job.d" / "si.v1.qkf",
               "TITLE Silicon with copper radiation\nCELL 5.4309 5.4309 5.4309 90 90 90\n"
               "SPGR F d -3 m\nRADIATION X-RAYS\nWAVE 1.5406\nATOM Si Si 0.125 0.125 0.125 0.5 "
               "1.0\n");
    for (const char* argument : {"try.v2/job.d/si.v1.qkf", "try.v2/job.d/si.v1"}) {
        SCOPED_TRACE(argument);
        fs::current_path(dir);
        Set_Default_Job();
        Set_Job_Controls_State(0);
        Open_Command_Line_Job(argument);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_EQ(fs::current_path(), dir / "try.v2" / "job.d");
        EXPECT_EQ(Powder_Job.Code, "si.v1");
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Silicon with copper radiation");
        EXPECT_TRUE(wk::Dlg_Get_Check(Xray_Radio));
        EXPECT_FALSE(wk::Dlg_Get_Check(Neutron_Radio));
        EXPECT_EQ(wk::Dlg_Get_Text(Lambda_Field), "1.54060");
        EXPECT_EQ(wk::Dlg_Get_Text(Output_Field), "si.v1_powcalc.dat");
        EXPECT_TRUE(wk::Dialog_Menu_Enabled(Calculate_Command));
    }
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(std::string(TEST_OUTPUT_DIR) +
                                               "/difrago_command_line_job.png"));
    fs::current_path(dir);
    Set_Default_Job();
    Set_Job_Controls_State(0);
    for (const char* missing : {"try.v2/job.d/none.qkf", "try.v2/job.d/none"}) {
        boxes.clear();
        Open_Command_Line_Job(missing);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string("The file ") + missing + " does not exist!");
        EXPECT_FALSE(wk::Dialog_Menu_Enabled(Calculate_Command));
        EXPECT_EQ(fs::current_path(), dir);
    }
}

// What the form shows: every field and grid cell of the job, the radio buttons and whether a
// job is open.
std::vector<std::string> Form_Texts() {
    std::vector<std::string> t;
    for (int id : {Title_Field, Group_Field, Lambda_Field, Background_Field, Lorentz_Field,
                   Gauss_Field, Directory_Field, Output_Field, Box_Side_Field})
        t.push_back(wk::Dlg_Get_Text(id));
    const std::pair<int, int> grids[] = {
        {Cell_Grid, 6}, {Resolution_Grid, 4}, {Range_Grid, 3}, {Tile_Grid, 3}};
    for (const auto& [grid, columns] : grids)
        for (int c = 1; c <= columns; ++c)
            t.push_back(wk::Dlg_Grid_Cell(grid, 1, c).value_or("(none)"));
    const int atoms = wk::Dlg_Get_Integer(Atom_Count_Field);
    t.push_back(std::to_string(atoms));
    for (int r = 1; r <= atoms; ++r)
        for (int c = 1; c <= 7; ++c)
            t.push_back(wk::Dlg_Grid_Cell(Atom_Grid, r, c).value_or("(none)"));
    for (int id : {Xray_Radio, Neutron_Radio, Supercell_Check, Reflection_List_Check})
        t.push_back(wk::Dlg_Get_Check(id) ? "on" : "off");
    t.push_back(wk::Dialog_Menu_Enabled(Calculate_Command) ? "job" : "no job");
    return t;
}

// A garbled file, chosen through Open or named on the command line, is refused with its file
// and line; the form, the job's name and the folder stay as they were, so that a Save writes
// the job shown to its own file and leaves the refused one alone. A missing file is named.
TEST_F(Powder_Window_Test, AGarbledFileIsRefusedWithItsLineAndTheFormIsKept) {
    const std::string good =
        "TITLE  Strontium titanate\nCell 3.905 3.905 3.905 90 90 90\nSpgr P m -3 m\n"
        "JOBTYPE X-rays\nLAMBDA 0.7093\nAtom Sr Sr 0.5 0.5 0.5 0.44 1.0\n"
        "Atom Ti Ti 0 0 0 0.34 1.0\n";
    Write_File(dir / "work" / "good.qkf", good);
    fs::create_directories(dir / "other.v1");
    const std::string bad_wave =
        "Cell 4 4 4 90 90 90\nSpgr P m -3 m\n"
        "Atom O O 0 0 0 0.5 1.0\nWAVE -1.5406\n";
    const std::string bad_cell = "Cell 4 4 four 90 90 90\nSpgr P m -3 m\nAtom O O 0 0 0 0.5 1\n";
    const std::string short_cell = "Title  x\nCell 4 4\nSpgr P m -3 m\nAtom O O 0 0 0 0.5 1\n";
    Write_File(dir / "other.v1" / "wave.qkf", bad_wave);
    Write_File(dir / "other.v1" / "cell.qkf", bad_cell);
    Write_File(dir / "other.v1" / "short.qkf", short_cell);
    open_choices.push_back((dir / "work" / "good.qkf").string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_EQ(wk::Dlg_Get_Text(Lambda_Field), "0.70930");
    const std::vector<std::string> shown = Form_Texts();
    struct Row {
        const char* file;
        std::string message;  // empty: the loader's own words, naming the file and line 1
    };
    const Row rows[] = {
        {"wave.qkf",
         "The value of WAVE is out of range (above 0) in the file wave.qkf, line 4: "
         "WAVE -1.5406"},
        {"cell.qkf", ""},
        {"short.qkf", "Bad Cell Parameters... (the file short.qkf, line 2: Cell 4 4)"},
        {"none.qkf", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        boxes.clear();
        open_choices.push_back((dir / "other.v1" / r.file).string());
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_EQ(boxes.size(), 1u);
        if (!r.message.empty()) {
            EXPECT_EQ(boxes[0].text, r.message);
        } else {
            EXPECT_NE(boxes[0].text.find(r.file), std::string::npos) << boxes[0].text;
        }
        if (std::string(r.file) == "cell.qkf") {
            EXPECT_NE(boxes[0].text.find("line 1"), std::string::npos) << boxes[0].text;
        }
        EXPECT_EQ(Form_Texts(), shown);
        EXPECT_EQ(Powder_Job.Code, "good");
        EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 0.7093f);
        EXPECT_EQ(fs::current_path(), dir / "work");
    }
    // Save writes the job shown, with a new wavelength, to its own file: its line takes the
    // writer's layout, the other lines stay, and the data file's name the form gave the job, the
    // default one, adds no line.
    boxes.clear();
    wk::Dlg_Put_Text(Lambda_Field, "0.7107");
    wk::Trigger_Dialog_Command(Save_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    std::string saved = good;
    saved.replace(saved.find("LAMBDA 0.7093"), 13, "Lambda      0.71070");
    EXPECT_EQ(Read_File(dir / "work" / "good.qkf"), saved);
    EXPECT_EQ(Read_File(dir / "other.v1" / "wave.qkf"), bad_wave);
    EXPECT_EQ(Read_File(dir / "other.v1" / "cell.qkf"), bad_cell);
    EXPECT_EQ(Read_File(dir / "other.v1" / "short.qkf"), short_cell);
    EXPECT_FALSE(fs::exists(dir / "other.v1" / "none.qkf"));

    // On the command line the window stays as it starts, without a job, in its folder.
    wk::Close_Dialog_Window();
    Powder_Job = Powder_Job_Record{};
    Open_Powder_Window();
    fs::current_path(dir);
    const std::vector<std::string> empty = Form_Texts();
    const std::pair<const char*, std::string> named[] = {
        {"other.v1/wave.qkf",
         "The value of WAVE is out of range (above 0) in the file wave.qkf, "
         "line 4: WAVE -1.5406"},
        {"other.v1/short", "Bad Cell Parameters... (the file short.qkf, line 2: Cell 4 4)"},
        {"other.v1/none.qkf", "The file other.v1/none.qkf does not exist!"},
    };
    for (const auto& [argument, message] : named) {
        SCOPED_TRACE(argument);
        boxes.clear();
        Open_Command_Line_Job(argument);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, message);
        EXPECT_EQ(Form_Texts(), empty);
        EXPECT_EQ(Powder_Job.Code, "");
        EXPECT_EQ(fs::current_path(), dir);
    }
}

// The fluorapatite job of the fixture holds more digits than the form shows (a cell of
// 9.371724 shown as 9.3717, x 0.24198 as 0.24198 but its Biso 0.5270), an uncertainty and
// comments (one of them the visualiser's D_MIN line) that difrago does not read. Every command
// that reads the form and writes or prints the job, with nothing changed, leaves the file byte
// for byte as it was, and the job it calculates keeps every digit.
TEST_F(Powder_Window_Test, AJobLeftAloneIsWrittenAsItsFileHadIt) {
    const std::string fap = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    const fs::path file = dir / "work" / "fap.qkf";
    Record_Prints();
    const struct {
        const char* name;
        int command;
    } commands[] = {{"Close", Close_Command},
                    {"Save", Save_Command},
                    {"Print", Print_Command},
                    {"Pattern Calculation", Calculate_Command}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        Write_File(file, fap);
        open_choices.push_back(file.string());
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        ASSERT_EQ(wk::Dlg_Grid_Cell(Cell_Grid, 1, 1), "9.3717");
        ASSERT_EQ(wk::Dlg_Grid_Cell(Atom_Grid, 1, 3), "0.33333");
        // The values as read, the file's digits and not the form's.
        auto values = [] {
            const Powder_Job_Record& j = Powder_Job;
            return std::vector<float>{j.Cell.Lengths(1),
                                      j.Cell.Lengths(3),
                                      j.Atoms.Atoms(1).Position(1),
                                      j.Atoms.Atoms(2).Position(1),
                                      j.Atoms.Atoms(7).Occ,
                                      j.Calc.Lambda,
                                      j.Calc.U,
                                      j.Calc.Lorentz_Size};
        };
        const std::vector<float> read = values();
        const float file_values[] = {9.371724f, 6.884135f, 0.333333f, 0.24198f,
                                     0.166667f, 1.54056f,  0.00417f,  1800.0f};
        for (std::size_t k = 0; k < read.size(); ++k)
            ASSERT_NEAR(read[k], file_values[k], 2e-6 * std::max(1.0f, file_values[k])) << k;
        wk::Trigger_Dialog_Command(c.command);
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
        boxes.clear();
        EXPECT_EQ(Read_File(file), fap);
        if (c.command == Close_Command) continue;
        EXPECT_EQ(values(), read);
        EXPECT_EQ(Powder_Job.Group.Number, 176);
    }
    EXPECT_EQ(printed, std::vector<std::string>{"fap.qkf"});
}

// Every line the job file's writer may add or rewrite, each missing from the file, written
// otherwise or added to it: the job opened and saved unchanged writes the file byte for byte
// (the writer adds no line the user did not change, drops none it does not write itself).
TEST_F(Powder_Window_Test, A_Job_Saved_Unchanged_Keeps_Every_Line_The_Writer_May_Write) {
    const std::string fap = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    const auto without = [&](const std::string& line) {
        std::string text = fap;
        const std::size_t at = text.find(line + "\n");
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos) text.erase(at, line.size() + 1);
        return text;
    };
    const auto instead = [&](const std::string& line, const std::string& other) {
        std::string text = fap;
        const std::size_t at = text.find(line + "\n");
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos) text.replace(at, line.size(), other);
        return text;
    };
    const auto before_atoms = [&](const std::string& lines) {
        std::string text = fap;
        text.insert(text.find("! The sites"), lines);
        return text;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no title line", without("TITLE  Fluorapatite Ca5F(PO4)3 with Cu K-alpha1 X-rays")},
        {"no job type", without("JOBTYPE X-rays")},
        {"no wavelength", without("LAMBDA 1.540560")},
        {"no profile line", without("UVWX 0.004170 -0.003260 0.002710 0.0")},
        {"no pattern range", without("PATTERN 10.00 0.02 120.00")},
        {"no background", without("BACKGD 35.0")},
        {"no sizes", without("SIZE_LG 1800.0 2100.0")},
        {"no pattern file", without("POWFILE fap_powcalc.dat")},
        {"the pattern file by its default name alone",
         instead("POWFILE fap_powcalc.dat", "POWFILE")},
        {"the radiation by its other keyword", instead("JOBTYPE X-rays", "Radiation  neutrons")},
        {"the wavelength by its other keyword", instead("LAMBDA 1.540560", "wave 1.5405600")},
        {"the reflection list asked for", before_atoms("REFLIST\n")},
        {"a supercell", before_atoms("SUPCEL 2 2 1 Y\nRANDOMB 0.25\n")},
        {"a supercell without its atom list", before_atoms("SupCel  1 1 3   N\n")},
        {"a box side without a supercell", before_atoms("RANDOMB 0.25\n")},
        {"another pattern file", instead("POWFILE fap_powcalc.dat", "POWfile my.run/fap.v2.dat")},
    };
    fs::create_directories(dir / "my.jobs");
    const fs::path file = dir / "my.jobs" / "fap.qkf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File(file, c.text);
        fs::current_path(dir);
        boxes.clear();
        Set_Default_Job();
        Set_Job_Controls_State(0);
        open_choices.push_back(file.string());
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        wk::Trigger_Dialog_Command(Save_Command);
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
        const std::string saved = Read_File(file);
        EXPECT_EQ(saved, c.text) << "changed lines: "
                                 << save_table::Changed_Lines(c.text, saved).size();
    }
}

// Save as a name without an extension writes one file, with the job file's extension, and a
// later Save as of the same name writes that file again. Where the name with its extension is
// another job's file, the user is asked: No asks for a name again, and a cancelled dialog leaves
// that file byte for byte.
TEST_F(Powder_Window_Test, Save_As_A_Name_Without_Extension_Writes_The_Job_File) {
    const std::string fap = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    const fs::path folder = dir / "my.jobs" / "v1.2";
    fs::create_directories(folder);
    Write_File(folder / "fap.qkf", fap);
    open_choices.push_back((folder / "fap.qkf").string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    for (int round = 0; round < 2; ++round) {
        save_choices = {(folder / "mine").string()};
        wk::Trigger_Dialog_Command(Save_As_Command);
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
        EXPECT_FALSE(fs::exists(folder / "mine"));
        EXPECT_EQ(Read_File(folder / "mine.qkf"), fap);
    }
    const std::string own = "! my own job\nTITLE another\nCELL 5 5 5 90 90 90\n";
    Write_File(folder / "other.qkf", own);
    answers = {2};
    save_choices = {(folder / "other").string(), std::nullopt};
    wk::Trigger_Dialog_Command(Save_As_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, wk::Replace_Question((folder / "other.qkf").string(), ""));
    EXPECT_EQ(boxes[0].buttons, wk::Buttons_Yes_No);
    EXPECT_EQ(Read_File(folder / "other.qkf"), own);
    EXPECT_FALSE(fs::exists(folder / "other"));
    boxes.clear();
    answers = {1};
    save_choices = {(folder / "other").string()};
    wk::Trigger_Dialog_Command(Save_As_Command);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Read_File(folder / "other.qkf"), fap);
}

// Template writes a job file: a new name typed without an extension is written with the job
// file's, and nothing else; another job's file at the name is asked about once, by the name
// written: No asks for another name, a cancelled choice leaves that file byte for byte and opens
// no job, Yes replaces it with the template.
TEST_F(Powder_Window_Test, Template_Writes_A_Job_File_And_Asks_Once_Before_Another_Jobs) {
    const fs::path folder = dir / "my.jobs" / "v1.2";
    fs::create_directories(folder);
    save_choices = {(folder / "mine").string()};
    wk::Trigger_Dialog_Command(Template_Command);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_FALSE(fs::exists(folder / "mine"));
    const std::string mine = Read_File(folder / "mine.qkf");
    EXPECT_EQ(mine.rfind("Title  Powder diffraction pattern calculation for SrTiO3\n", 0), 0u);
    EXPECT_EQ(Powder_Job.Code, "mine");
    const std::string own = "! my own job\r\nTITLE another\r\nCELL 5 5 5 90 90 90";
    for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
        SCOPED_TRACE(c.what);
        Write_File(folder / "other.qkf", own);
        std::error_code ec;
        fs::remove(folder / "another.qkf", ec);
        Powder_Job.Code.clear();
        boxes.clear();
        answers = {c.answer};
        save_choices = {(folder / "other").string()};
        if (c.answer == 2)
            save_choices.push_back(c.other ? std::optional((folder / *c.other).string())
                                           : std::nullopt);
        wk::Trigger_Dialog_Command(Template_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wk::Replace_Question((folder / "other.qkf").string(), ""));
        EXPECT_EQ(boxes[0].buttons, wk::Buttons_Yes_No);
        EXPECT_TRUE(save_choices.empty());
        const bool replaced = c.answer == 1;
        EXPECT_EQ(Read_File(folder / "other.qkf") == own, !replaced);
        if (replaced) {
            // The template, its calculated pattern named after the file.
            std::string expected = mine;
            expected.replace(expected.find("POWfile mine"), 12, "POWfile other");
            EXPECT_EQ(Read_File(folder / "other.qkf"), expected);
        }
        EXPECT_EQ(fs::exists(folder / "another.qkf"), c.other.has_value());
        EXPECT_FALSE(fs::exists(folder / "other"));
        EXPECT_FALSE(fs::exists(folder / "another"));
        EXPECT_EQ(Powder_Job.Code, replaced ? "other" : c.other ? "another" : "");
    }
}

// The job file saved from a CIF writes each value the CIF gives with the CIF's digits (the cell,
// the positions, a B and an occupancy given as such), whatever the layout of the form; a B the
// CIF gives as a U is written as the form shows it, every such B alike; a value the user
// changed in the form is written in the writer's layout, as every changed value is.
TEST_F(Powder_Window_Test, The_Job_File_Of_A_CIF_Keeps_The_CIFs_Digits) {
    const fs::path folder = dir / "my.jobs" / "v1.2";
    fs::create_directories(folder);
    const std::string cif =
        "data_nac\n_cell_length_a 10.251218(5)\n_cell_length_b 7.12345(15)\n"
        "_cell_length_c 9.87(1)\n_cell_angle_alpha 90\n_cell_angle_beta 101.2537(3)\n"
        "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 21/c'\n"
        ";\nloop_ in a text field is no loop\n;\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
        "Na1 Na 0.48775(25) 0.24866 0.120610 0.0213(4) 1\n"
        "Cl1 Cl 0.1234567(3) 0.5678(3) 0.9012(3) 0.0086(2) 0.987654\n"
        "Cl2 Cl 0.25 0.5 0.75 0.0255 1.0\n";
    Write_File(folder / "nac.cif", cif);
    Open_Command_Line_Job((folder / "nac.cif").string());
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    // A value changed in the form.
    wk::Dlg_Grid_Put_Text(Atom_Grid, 3, 3, "0.26");
    wk::Trigger_Dialog_Command(Save_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    std::map<std::string, std::vector<std::string>> words;
    for (const std::string& line : File_Lines(folder / "nac.qkf")) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string x; in >> x;) w.push_back(x);
        if (w.size() > 1) words[w[0] == "Atom" ? w[1] : w[0]] = w;
    }
    EXPECT_EQ(words["Cell"], (std::vector<std::string>{"Cell", "10.251218", "7.12345", "9.87", "90",
                                                       "101.2537", "90"}));
    // 8 pi^2 U: 1.68178..., 0.67903... and 2.01340..., each in the form's four decimals.
    EXPECT_EQ(words["Na1"], (std::vector<std::string>{"Atom", "Na1", "Na", "0.48775", "0.24866",
                                                      "0.120610", "1.6818", "1"}));
    EXPECT_EQ(words["Cl1"], (std::vector<std::string>{"Atom", "Cl1", "Cl", "0.1234567", "0.5678",
                                                      "0.9012", "0.6790", "0.987654"}));
    EXPECT_EQ(words["Cl2"], (std::vector<std::string>{"Atom", "Cl2", "Cl", "0.2600", "0.5", "0.75",
                                                      "2.0134", "1.0"}));
}

// What the user changes is written as the form shows it, in the writer's layout of its line;
// the numbers of that line left alone keep the file's text, an uncertainty too; an atom taken
// away takes its line along, a list switched on comes after the file's last keyword, and every
// other line stays as it was.
TEST_F(Powder_Window_Test, AChangedJobKeepsTheLinesAndDigitsItDidNotChange) {
    const std::string fap = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    const fs::path file = dir / "work" / "fap.qkf";
    Write_File(file, fap);
    open_choices.push_back(file.string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    wk::Dlg_Grid_Put_Text(Cell_Grid, 1, 3, "6.88512");  // more digits than the form shows
    wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 3, "0.2421");
    wk::Dlg_Grid_Put_Text(Atom_Grid, 6, 6, "1.0");
    wk::Dlg_User_Integer(Atom_Count_Field, 6);
    wk::Dlg_User_Check(Reflection_List_Check, true);
    wk::Trigger_Dialog_Command(Save_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    std::vector<std::string> expected = File_Lines(fs::path(TEST_DATA_DIR) / "fap.qkf");
    expected[1] = "Cell   9.371724  9.371724   6.88512      90.0      90.0     120.0";
    expected[13] =
        "Atom Ca2       Ca        0.2421       0.99297          0.25      0.5270"
        "         0.5";
    expected[17] =
        "Atom O3         O       0.34190       0.25672    0.07031(9)      1.0000"
        "         1.0";
    expected.pop_back();
    expected.insert(expected.begin() + 11, "Reflist ");
    EXPECT_EQ(File_Lines(file), expected);
    // Read back, the file gives the job that was saved.
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Input_File = file.string();
    Read_Job_File();
    ASSERT_EQ(Powder_Job.Command_State, 0);
    EXPECT_NEAR(Powder_Job.Cell.Lengths(1), 9.371724, 2e-5);
    EXPECT_NEAR(Powder_Job.Cell.Lengths(3), 6.88512, 2e-5);
    ASSERT_EQ(Powder_Job.Atoms.Atom_Count, 6);
    EXPECT_NEAR(Powder_Job.Atoms.Atoms(2).Position(1), 0.2421, 2e-6);
    EXPECT_NEAR(Powder_Job.Atoms.Atoms(6).Position(3), 0.07031, 2e-6);
    EXPECT_NEAR(Powder_Job.Atoms.Atoms(6).Biso, 1.0, 2e-6);
    EXPECT_TRUE(Powder_Job.Save_Reflection_List);
}

// The user's keyword file as a user may keep it (a note after the values of one line, a tab in
// another, CRLF ends, no final line end), one value changed in the form and written by each
// command that writes the job's own file: only that value's line differs.
TEST_F(Powder_Window_Test, Every_Write_Of_A_Read_File_Changes_Only_The_Changed_Line) {
    const fs::path folder = dir / "my.jobs" / "v1.2";
    fs::create_directories(folder);
    const std::string plain = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    // The note after the wavelength, the tab in the space group; the lambda line changed.
    const std::string dressed = save_table::Dressed(plain, 4, "   ! my wavelength", 8);
    Record_Prints();
    // The file as the user keeps it, and saved with a UTF-8 byte-order mark, which it keeps.
    for (const std::string& user : {dressed, "\xEF\xBB\xBF" + dressed})
        for (const int command : {Save_Command, Close_Command, Print_Command}) {
            SCOPED_TRACE(std::to_string(command) + (user == dressed ? "" : ", a byte-order mark"));
            Write_File(folder / "fap.qkf", user);
            fs::current_path(dir);
            boxes.clear();
            Set_Default_Job();
            Set_Job_Controls_State(0);
            open_choices.push_back((folder / "fap.qkf").string());
            wk::Trigger_Dialog_Command(Open_Command);
            ASSERT_TRUE(boxes.empty()) << boxes[0].text;
            wk::Dlg_Put_Text(Title_Field, "Fluorapatite, the user's title");
            wk::Trigger_Dialog_Command(command);
            EXPECT_TRUE(boxes.empty()) << boxes[0].text;
            const std::string saved = Read_File(folder / "fap.qkf");
            EXPECT_EQ(save_table::Changed_Lines(user, saved), std::vector<std::size_t>{0}) << saved;
            EXPECT_TRUE(save_table::Same_Line_Ends(user, saved));
            EXPECT_NE(saved.find("   ! my wavelength"), std::string::npos);
            EXPECT_NE(saved.find('\t'), std::string::npos);
        }
}

// A job read from a CIF beside the user's own keyword file of another job, in a folder whose
// path holds dots: Close, Save and Print write the job as NAC.qkf only on the user's word. No
// offers another name, and a cancelled choice writes nothing (and Close keeps the job); the
// user's file stays byte for byte unless the answer is Yes.
TEST_F(Powder_Window_Test, A_File_The_Job_Was_Not_Read_From_Is_Replaced_Only_On_The_Users_Word) {
    const fs::path folder = dir / "my.jobs" / "v1.2";
    fs::create_directories(folder);
    const std::string own =
        "! my own job, another structure\nTITLE Sodium chloride at 300 K\n"
        "CELL 5.6402 5.6402 5.6402 90 90 90\nSPGR F m -3 m\nATOM Na Na 0 0 0 1.2 1.0\n"
        "ATOM Cl Cl 0.5 0.5 0.5 1.1 1.0\n";
    const std::string cif =
        "data_nac\n_cell_length_a 5.4307(2)\n_cell_length_b 7.12345(15)\n_cell_length_c 9.87(1)\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 101.25(3)\n_cell_angle_gamma 90\n"
        "_symmetry_space_group_name_H-M 'P 21/c'\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n"
        "Na1 Na 0.48775(25) 0.24866 0.120610 0.0213(4) Uani\n"
        "Cl1 Cl 0.1234(3) 0.5678(3) 0.9012(3) 0.0187(2) Uiso\nloop_\n_atom_site_aniso_label\n"
        "_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
        "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
        "Na1 0.0200(5) 0.0220(5) 0.0219(5) 0.0010(4) 0.0020(4) -0.0005(4)\n";
    Record_Prints();
    struct Case {
        const char* what;
        int command;
        int answer;                         // to the question
        std::optional<std::string> chosen;  // the other name, when asked for one
        bool replaced;
    } cases[] = {
        {"Close, No, no other name", Close_Command, 2, std::nullopt, false},
        {"Save, No, no other name", Save_Command, 2, std::nullopt, false},
        {"Print, No, no other name", Print_Command, 2, std::nullopt, false},
        {"Save, No, another name", Save_Command, 2, "nac_from_cif.qkf", false},
        {"Close, Yes", Close_Command, 1, std::nullopt, true},
        {"Save, Yes", Save_Command, 1, std::nullopt, true},
        {"Print, Yes", Print_Command, 1, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir);
        Write_File(folder / "NAC.qkf", own);
        Write_File(folder / "NAC.cif", cif);
        std::error_code ec;
        fs::remove(folder / "nac_from_cif.qkf", ec);
        Set_Default_Job();
        Set_Job_Controls_State(0);
        Open_Command_Line_Job((folder / "NAC.cif").string());
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        // The form shows the anisotropic atom's B, 8 pi^2 U_iso_or_equiv.
        EXPECT_EQ(wk::Dlg_Grid_Cell(Atom_Grid, 1, 6), "1.6818");
        answers = {c.answer};
        save_choices = {c.chosen};
        printed.clear();
        wk::Trigger_Dialog_Command(c.command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("NAC.qkf holds another job"), std::string::npos)
            << boxes[0].text;
        EXPECT_EQ(boxes[0].buttons, wk::Buttons_Yes_No);
        boxes.clear();
        const std::string after = Read_File(folder / "NAC.qkf");
        if (!c.replaced) {
            EXPECT_EQ(after, own);
            EXPECT_EQ(fs::exists(folder / "nac_from_cif.qkf"), c.chosen.has_value());
            // A cancelled choice writes nothing: nothing printed, the job still open.
            EXPECT_EQ(printed.empty(), c.command != Print_Command || !c.chosen);
            if (!c.chosen) {
                EXPECT_TRUE(wk::Dialog_Menu_Enabled(Calculate_Command));
            }
        } else {
            EXPECT_NE(after, own);
            // The job the CIF gave, its digits kept.
            EXPECT_NE(after.find("0.48775"), std::string::npos) << after;
            EXPECT_NE(after.find("0.24866"), std::string::npos) << after;
            EXPECT_EQ(after.find("0.24866001"), std::string::npos) << after;
            EXPECT_NE(after.find("1.6818"), std::string::npos) << after;
        }
        if (c.chosen) {
            // The job is that file's now: a second Save asks nothing and writes it there.
            const std::string other = Read_File(folder / "nac_from_cif.qkf");
            EXPECT_NE(other.find("0.48775"), std::string::npos) << other;
            wk::Trigger_Dialog_Command(Save_Command);
            EXPECT_TRUE(boxes.empty()) << boxes[0].text;
            EXPECT_EQ(Read_File(folder / "NAC.qkf"), own);
        }
    }
}

TEST_F(Powder_Window_Test, StartsWithoutAJobAndNewOpensAnEmptyOne) {
    EXPECT_FALSE(wk::Dialog_Menu_Enabled(Calculate_Command));
    EXPECT_FALSE(wk::Dialog_Menu_Enabled(Save_Command));
    EXPECT_FALSE(wk::Dlg_Enabled(Title_Field));
    EXPECT_TRUE(wk::Dialog_Menu_Enabled(New_Command));
    // Job commands do nothing without a job; View Results says that there is none.
    wk::Trigger_Dialog_Command(Calculate_Command);
    EXPECT_TRUE(boxes.empty());
    wk::Trigger_Dialog_Command(View_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "There is no job yet, so no .powder file to show: open a job or save the form first");
    EXPECT_EQ(boxes[0].title, "Information Message");
    EXPECT_TRUE(viewed.empty());
    boxes.clear();
    // The listing that a calculation after Save as (the job's name blank) wrote is shown.
    Write_File(dir / ".powder", "listing\n");
    wk::Trigger_Dialog_Command(View_Command);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], ".powder");
    viewed.clear();
    fs::remove(dir / ".powder");
    wk::Trigger_Dialog_Command(New_Command);
    EXPECT_TRUE(wk::Dialog_Menu_Enabled(Calculate_Command));
    EXPECT_TRUE(wk::Dlg_Enabled(Title_Field));
    EXPECT_FALSE(wk::Dlg_Enabled(Box_Side_Field));
    EXPECT_EQ(wk::Dlg_Get_Text(Directory_Field), fs::current_path().string());
    EXPECT_TRUE(wk::Dlg_Get_Check(Xray_Radio));
    // The supercell fields follow the check box; the atom grid the count.
    wk::Dlg_User_Check(Supercell_Check, true);
    EXPECT_TRUE(wk::Dlg_Enabled(Box_Side_Field));
    EXPECT_TRUE(wk::Dlg_Enabled(Tile_Grid));
    wk::Dlg_User_Check(Supercell_Check, false);
    EXPECT_FALSE(wk::Dlg_Enabled(Tile_Grid));
    wk::Dlg_User_Integer(Atom_Count_Field, 3);
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Atom_Grid), 9);
    EXPECT_TRUE(wk::Dlg_Enabled(Atom_Grid));
    // An empty dialog cannot be calculated: the first group's message, the job stays open.
    wk::Trigger_Dialog_Command(Calculate_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Problems reading cell parameters!");
    EXPECT_EQ(Powder_Job.Command_State, 0);
    EXPECT_TRUE(wk::Dialog_Window_Open());
}

TEST_F(Powder_Window_Test, TemplateCalculationWorkbenchAndListing) {
    save_choices.push_back((dir / "work" / "SrTiO3_Template.qkf").string());
    wk::Trigger_Dialog_Command(Template_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(fs::current_path(), dir / "work");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Powder diffraction pattern calculation for SrTiO3");
    EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 3);
    EXPECT_EQ(wk::Dlg_Grid_Cell(Atom_Grid, 3, 1), "O");
    EXPECT_TRUE(wk::Dlg_Get_Check(Neutron_Radio));
    EXPECT_EQ(wk::Dlg_Get_Text(Output_Field), "SrTiO3_Template_powcalc.dat");
    // Results before any calculation: the listing is not there yet.
    wk::Trigger_Dialog_Command(View_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file SrTiO3_Template.powder does not exist!");
    EXPECT_EQ(boxes[0].title, "Information Message");
    boxes.clear();
    // The work directory chosen with Browse... takes effect when the dialog is read.
    folder_choices.push_back((dir / "work").string());
    wk::Dlg_Press_Button(Browse_Button);
    EXPECT_EQ(wk::Dlg_Get_Text(Directory_Field), (dir / "work").string());
    wk::Trigger_Dialog_Command(Calculate_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_TRUE(fs::exists(dir / "work" / "SrTiO3_Template_powcalc.dat"));
    EXPECT_TRUE(fs::exists(dir / "work" / "SrTiO3_Template.powder"));
    const auto args = Workbench_Arguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], "SrTiO3_Template_powcalc.dat");
    wk::Trigger_Dialog_Command(View_Command);
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], "SrTiO3_Template.powder");
    EXPECT_TRUE(
        wk::Save_Dialog_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/difrago_template_job.png"));
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
}

TEST_F(Powder_Window_Test, DialogFileAndDialogAgainGiveTheSameJob) {
    wk::Trigger_Dialog_Command(New_Command);
    wk::Dlg_Put_Text(Title_Field, "Rock salt by hand");
    wk::Dlg_Put_Text(Group_Field, "F m -3 m");
    const char* cell[] = {"5.64", "5.64", "5.64", "90", "90", "90"};
    for (int c = 1; c <= 6; ++c) wk::Dlg_Grid_Put_Text(Cell_Grid, 1, c, cell[c - 1]);
    wk::Dlg_User_Check(Supercell_Check, true);
    wk::Dlg_Put_Text(Box_Side_Field, "0.2");
    for (int c = 1; c <= 3; ++c) wk::Dlg_Grid_Put_Text(Tile_Grid, 1, c, "2");
    for (int c = 1; c <= 3; ++c) wk::Dlg_Grid_Put_Text(Tile_Grid, 1, c, "2");
    wk::Dlg_User_Check(Atom_List_Check, true);
    wk::Dlg_User_Integer(Atom_Count_Field, 2);
    const char* atoms[2][7] = {{"Na1", "Na", "0", "0", "0", "1.1", "0.02083"},
                               {"Cl1", "Cl", "0.5", "0.5", "0.5", "0.9", "0.02083"}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 7; ++c) wk::Dlg_Grid_Put_Text(Atom_Grid, r, c, atoms[r - 1][c - 1]);
    wk::Dlg_User_Check(Xray_Radio, true);
    wk::Dlg_Put_Text(Lambda_Field, "1.5406");
    const char* uvwx[] = {"0.01", "-0.01", "0.05", "0.002"};
    for (int c = 1; c <= 4; ++c) wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, c, uvwx[c - 1]);
    const char* range[] = {"10", "0.025", "100"};
    for (int c = 1; c <= 3; ++c) wk::Dlg_Grid_Put_Text(Range_Grid, 1, c, range[c - 1]);
    wk::Dlg_Put_Text(Background_Field, "12.5");
    wk::Dlg_Put_Text(Lorentz_Field, "3000");
    wk::Dlg_Put_Text(Gauss_Field, "2500");
    wk::Dlg_Put_Text(Output_Field, "result");
    wk::Dlg_User_Check(Reflection_List_Check, true);
    // Close of a new job asks for a name; cancelling it keeps the job open and unsaved.
    save_choices.push_back(std::nullopt);
    wk::Trigger_Dialog_Command(Close_Command);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(wk::Dialog_Menu_Enabled(Calculate_Command));
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Rock salt by hand");
    EXPECT_EQ(Powder_Job.Output_File, "result.dat");
    save_choices.push_back((dir / "nacl.qkf").string());
    wk::Trigger_Dialog_Command(Save_As_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_TRUE(fs::exists(dir / "nacl.qkf"));
    EXPECT_EQ(Powder_Job.Code, "");  // Save as leaves the code blank
    const Powder_Job_Record shown = Powder_Job;
    // Open it again in a fresh window.
    wk::Close_Dialog_Window();
    Powder_Job = Powder_Job_Record{};
    Open_Powder_Window();
    open_choices.push_back((dir / "nacl.qkf").string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(Powder_Job.Code, "nacl");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Rock salt by hand");
    EXPECT_EQ(wk::Dlg_Get_Text(Group_Field), "F m -3 m");
    EXPECT_EQ(wk::Dlg_Grid_Cell(Cell_Grid, 1, 1), "5.6400");
    EXPECT_TRUE(wk::Dlg_Get_Check(Supercell_Check));
    EXPECT_TRUE(wk::Dlg_Enabled(Tile_Grid));
    EXPECT_EQ(wk::Dlg_Grid_Cell(Tile_Grid, 1, 2), "2");
    EXPECT_TRUE(wk::Dlg_Get_Check(Xray_Radio));
    EXPECT_EQ(wk::Dlg_Grid_Cell(Range_Grid, 1, 2), "0.02500");
    EXPECT_EQ(wk::Dlg_Get_Text(Output_Field), "result.dat");
    EXPECT_TRUE(wk::Dlg_Get_Check(Atom_List_Check));
    EXPECT_TRUE(wk::Dlg_Get_Check(Reflection_List_Check));
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Atom_Grid), 5);
    EXPECT_EQ(wk::Dlg_Grid_Cell(Atom_Grid, 2, 1), "Cl1");
    ASSERT_TRUE(Collect_Job_Dialog());
    const Powder_Job_Record& again = Powder_Job;
    EXPECT_EQ(again.Calc.Title, shown.Calc.Title);
    EXPECT_EQ(again.Calc.Radiation, shown.Calc.Radiation);
    for (float Powder_Calc_Block::*m :
         {&Powder_Calc_Block::Lambda, &Powder_Calc_Block::U, &Powder_Calc_Block::V,
          &Powder_Calc_Block::W, &Powder_Calc_Block::X, &Powder_Calc_Block::Lorentz_Size,
          &Powder_Calc_Block::Gauss_Size, &Powder_Calc_Block::Two_Theta_Min,
          &Powder_Calc_Block::Two_Theta_Max, &Powder_Calc_Block::Two_Theta_Step,
          &Powder_Calc_Block::Background, &Powder_Calc_Block::Stl_Max})
        EXPECT_FLOAT_EQ(again.Calc.*m, shown.Calc.*m);
    EXPECT_EQ(again.Supercell_Dims, shown.Supercell_Dims);
    EXPECT_FLOAT_EQ(again.Box_Side, shown.Box_Side);
    EXPECT_EQ(again.Save_Atom_List, shown.Save_Atom_List);
    EXPECT_EQ(again.Output_File, shown.Output_File);
    ASSERT_EQ(again.Atoms.Atom_Count, 2);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(again.Atoms.Atoms(i).Label, shown.Atoms.Atoms(i).Label);
        EXPECT_EQ(again.Atoms.Atoms(i).Position, shown.Atoms.Atoms(i).Position);
        EXPECT_FLOAT_EQ(again.Atoms.Atoms(i).Occ, shown.Atoms.Atoms(i).Occ);
    }
    // Save writes the job under its code, without a dialog.
    wk::Dlg_Put_Text(Title_Field, "Rock salt saved");
    wk::Trigger_Dialog_Command(Save_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(File_Lines(dir / "nacl.qkf").at(0), "Title  Rock salt saved");
    // A cancelled Open or Template returns to the window with the job as it was.
    wk::Trigger_Dialog_Command(Open_Command);
    wk::Trigger_Dialog_Command(Template_Command);
    EXPECT_TRUE(wk::Dialog_Window_Open());
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Rock salt saved");
    // Pattern calculation of the supercell job: the data file named in the dialog is plotted.
    wk::Trigger_Dialog_Command(Calculate_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    const auto args = Workbench_Arguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], "result.dat");
    EXPECT_EQ(Powder_Job.Work_Atoms.Atom_Count, 8 * 8);
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(std::string(TEST_OUTPUT_DIR) +
                                               "/difrago_supercell_job.png"));
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
    // Close saves the job under its code and ends it.
    wk::Trigger_Dialog_Command(Close_Command);
    EXPECT_FALSE(wk::Dialog_Menu_Enabled(Calculate_Command));
    EXPECT_TRUE(fs::exists(dir / "nacl.qkf"));
}

TEST_F(Powder_Window_Test, UnreadableFieldsAreReportedGroupByGroup) {
    save_choices.push_back((dir / "t.qkf").string());
    wk::Trigger_Dialog_Command(Template_Command);
    ASSERT_TRUE(boxes.empty());
    struct Row {
        std::function<void()> spoil, mend;
        const char* message;
    };
    const Row rows[] = {
        {[] { wk::Dlg_Grid_Put_Text(Cell_Grid, 1, 5, "ninety"); },
         [] { wk::Dlg_Grid_Put_Text(Cell_Grid, 1, 5, "90"); }, "Problems reading cell parameters!"},
        {[] { wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 4, "0.0.1"); },
         [] { wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 4, "0"); }, "Problem reading atoms parameters!"},
        {[] { wk::Dlg_Put_Text(Lambda_Field, "1.5 1.6"); },
         [] { wk::Dlg_Put_Text(Lambda_Field, "1.56"); }, "Problem reading wavelength value!"},
        {[] { wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, 4, ""); },
         [] { wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, 4, "0"); },
         "Problem reading UVW, X parameters!"},
        {[] { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 3, "max"); },
         [] { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 3, "140"); },
         "Problem reading Thmin, Step, Thmax parameters!"},
        {[] { wk::Dlg_Put_Text(Background_Field, "low"); },
         [] { wk::Dlg_Put_Text(Background_Field, "20"); }, "Problem reading Background level!"},
        {[] { wk::Dlg_Put_Text(Gauss_Field, "big"); },
         [] { wk::Dlg_Put_Text(Gauss_Field, "4900"); },
         "Problem reading Lorentzian/Gaussian size parameter!"},
        {[] { wk::Dlg_User_Integer(Atom_Count_Field, 0); },
         [] { wk::Dlg_User_Integer(Atom_Count_Field, 3); }, "No atoms was defined!"},
        // Numbers that are no finite reals are no better than words.
        {[] { wk::Dlg_Grid_Put_Text(Cell_Grid, 1, 1, "NaN"); },
         [] { wk::Dlg_Grid_Put_Text(Cell_Grid, 1, 1, "5.64"); },
         "Problems reading cell parameters!"},
        {[] { wk::Dlg_Grid_Put_Text(Atom_Grid, 1, 3, "inf"); },
         [] { wk::Dlg_Grid_Put_Text(Atom_Grid, 1, 3, "0"); }, "Problem reading atoms parameters!"},
        {[] { wk::Dlg_Put_Text(Lambda_Field, "1e39"); },
         [] { wk::Dlg_Put_Text(Lambda_Field, "1.56"); }, "Problem reading wavelength value!"},
        {[] { wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, 1, "NaN"); },
         [] { wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, 1, "0.02"); },
         "Problem reading UVW, X parameters!"},
        {[] { wk::Dlg_Put_Text(Background_Field, "-Infinity"); },
         [] { wk::Dlg_Put_Text(Background_Field, "20"); }, "Problem reading Background level!"},
        {[] { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 2, "0"); },
         [] { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 2, "0.05"); },
         "The 2Theta range needs Thmax above Thmin and a positive step!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        r.spoil();
        boxes.clear();
        const auto before = fs::exists("t_powcalc.dat");
        wk::Trigger_Dialog_Command(Calculate_Command);
        // A word that is no number is first refused by its field, which names it.
        ASSERT_GE(boxes.size(), 1u);
        ASSERT_LE(boxes.size(), 2u);
        if (boxes.size() == 2) {
            EXPECT_NE(boxes[0].text.find(" in the field "), std::string::npos) << boxes[0].text;
        }
        EXPECT_EQ(boxes.back().text, r.message);
        EXPECT_EQ(boxes.back().title, "Error Message");
        EXPECT_EQ(fs::exists("t_powcalc.dat"), before);
        EXPECT_TRUE(wk::Dialog_Menu_Enabled(Calculate_Command));
        r.mend();
    }
    // An output name keeps a ".dat" anywhere in it.
    wk::Dlg_Put_Text(Output_Field, "result.dat.old");
    ASSERT_TRUE(Collect_Job_Dialog());
    EXPECT_EQ(Powder_Job.Output_File, "result.dat.old");
    wk::Dlg_Put_Text(Output_Field, "");
    ASSERT_TRUE(Collect_Job_Dialog());
    EXPECT_EQ(Powder_Job.Output_File, "t_powcalc.dat");
    // Without the stand-in on the path the workbench cannot start: said, and nothing else.
    fs::remove(dir / "my bin" / Workbench_Program);
    boxes.clear();
    wk::Trigger_Dialog_Command(Calculate_Command);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Program not started");
    EXPECT_EQ(boxes[0].text.rfind("tervisk-2006 could not be started: ", 0), 0u) << boxes[0].text;
    // Exit ends the program's window.
    wk::Trigger_Dialog_Command(Exit_Command);
    EXPECT_FALSE(wk::Dialog_Window_Open());
}

}  // namespace

namespace {

// Every command of the window does what its text says, each checked by its effect on a job
// built from the template (a command the table does not know fails the test); then the walk
// through every menu from the start finds none that answers that it is not there or changes
// nothing.
TEST_F(Powder_Window_Test, Every_Menu_Command_Does_What_It_Says) {
    const fs::path work = dir / "work", job = work / "SrTiO3_Template.qkf";
    std::vector<std::string> printed, help;
    wk::Set_Print_Responder([&](const std::string& path) {
        printed.push_back(path);
        return true;
    });
    wk::Set_Help_File_Responder([&](const std::string& path) { help.push_back(path); });
    fs::create_directories(dir / "install" / "Html");
    Write_File(dir / "install" / "Html" / "difrago.html", "<html></html>\n");
    const char* marlinde = std::getenv("MARLINDE");
    const std::string saved_marlinde = marlinde ? marlinde : "";
    setenv("MARLINDE", (dir / "install").c_str(), 1);
    auto title_line = [](const fs::path& file) {
        const auto lines = File_Lines(file);
        return lines.empty() ? std::string() : lines[0];
    };
    struct Effect {
        const char* path;
        std::function<void()> before;  // the user's answers and edits
        std::function<void()> check;
    };
    const std::vector<Effect> effects = {
        {"File > New", [] {},
         [&] {
             EXPECT_TRUE(wk::Dlg_Enabled(Title_Field));
             EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "");
             EXPECT_TRUE(wk::Dialog_Menu_Enabled(Calculate_Command));
         }},
        {"File > Template", [&] { save_choices.push_back(job.string()); },
         [&] {
             EXPECT_TRUE(fs::exists(job));
             EXPECT_EQ(fs::current_path(), work);
             EXPECT_EQ(wk::Dlg_Get_Text(Title_Field),
                       "Powder diffraction pattern calculation for SrTiO3");
             EXPECT_EQ(wk::Dlg_Get_Integer(Atom_Count_Field), 3);
         }},
        {"File > Save", [] { wk::Dlg_Put_Text(Title_Field, "Saved by Save"); },
         [&] { EXPECT_EQ(title_line(job), "Title  Saved by Save"); }},
        {"File > Save as ...",
         [&] {
             wk::Dlg_Put_Text(Title_Field, "Saved by Save as");
             save_choices.push_back((work / "copy.qkf").string());
         },
         [&] {
             EXPECT_EQ(title_line(work / "copy.qkf"), "Title  Saved by Save as");
             EXPECT_EQ(title_line(job), "Title  Saved by Save");
             EXPECT_EQ(Powder_Job.Code, "");
         }},
        {"File > Open", [&] { open_choices.push_back(job.string()); },
         [&] {
             EXPECT_EQ(Powder_Job.Code, "SrTiO3_Template");
             EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Saved by Save");
         }},
        {"File > Print", [] { wk::Dlg_Put_Text(Title_Field, "Printed"); },
         [&] {
             ASSERT_EQ(printed.size(), 1u);
             EXPECT_EQ(fs::absolute(printed[0]), job);
             EXPECT_EQ(title_line(job), "Title  Printed");
         }},
        {"Pattern Calculation", [] {},
         [&] {
             EXPECT_TRUE(fs::exists(work / "SrTiO3_Template_powcalc.dat"));
             EXPECT_TRUE(fs::exists(work / "SrTiO3_Template.powder"));
             const auto args = Workbench_Arguments();
             ASSERT_EQ(args.size(), 2u);
             EXPECT_EQ(args[1], "SrTiO3_Template_powcalc.dat");
         }},
        {"View Results", [] {},
         [&] {
             ASSERT_EQ(viewed.size(), 1u);
             EXPECT_EQ(viewed[0], "SrTiO3_Template.powder");
         }},
        {"Help > About", [] {},
         [&] {
             ASSERT_EQ(boxes.size(), 1u);
             EXPECT_EQ(boxes[0].title, "About...");
             EXPECT_EQ(boxes[0].text.rfind("difrago, the powder-pattern calculator", 0), 0u);
         }},
        {"Help > Manual", [] {},
         [&] {
             ASSERT_EQ(help.size(), 1u);
             EXPECT_EQ(fs::path(help[0]), dir / "install" / "Html" / "difrago.html");
         }},
        {"File > Close", [] { wk::Dlg_Put_Text(Title_Field, "Closed"); },
         [&] {
             EXPECT_EQ(title_line(job), "Title  Closed");
             EXPECT_FALSE(wk::Dialog_Menu_Enabled(Calculate_Command));
             EXPECT_FALSE(wk::Dlg_Enabled(Title_Field));
         }},
        {"File > Exit", [] {}, [] { EXPECT_FALSE(wk::Dialog_Window_Open()); }},
    };
    std::set<std::string> checked;
    for (const Effect& e : effects) {
        SCOPED_TRACE(e.path);
        checked.insert(e.path);
        const auto commands = wk::List_Window_Commands();
        std::size_t at = commands.size();
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (commands[i].path == e.path) at = i;
        ASSERT_LT(at, commands.size());
        e.before();
        boxes.clear();
        ASSERT_TRUE(wk::Trigger_Listed_Command(at));
        if (std::string(e.path) != "Help > About") {
            EXPECT_TRUE(boxes.empty()) << boxes[0].text;
        }
        e.check();
    }
    setenv("MARLINDE", saved_marlinde.c_str(), 1);
    if (!marlinde) unsetenv("MARLINDE");

    Powder_Job = Powder_Job_Record{};
    Open_Powder_Window();
    for (const auto& c : wk::List_Window_Commands())
        EXPECT_TRUE(checked.count(c.path)) << c.path << " has no check of what it does";
    const window_test::Own_Walk_Places places(dir / "walk home", false);
    const auto walk = window_test::Walk_Menus({"Exit", "Quit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("difrago", walk.saves), std::vector<std::string>{});
    EXPECT_TRUE(walk.idle.empty()) << window_test::Joined(walk.idle);
    EXPECT_FALSE(walk.run.empty());
}

}  // namespace

namespace {

// A number control of the form: how a word is typed into it, what the kit's refusal calls it,
// and the message of its group.
struct Number_Control {
    const char* name;  // as the kit names it in its refusal
    std::function<void(const std::string&)> put;
    std::function<std::string()> get;
    const char* message;
    bool supercell = false;
};

std::vector<Number_Control> Number_Controls() {
    const auto cell = [](int grid, int row, int column) {
        return std::pair<std::function<void(const std::string&)>, std::function<std::string()>>{
            [=](const std::string& t) { wk::Dlg_Grid_Put_Text(grid, row, column, t); },
            [=] { return wk::Dlg_Grid_Get_Text(grid, row, column); }};
    };
    const auto field = [](int id) {
        return std::pair<std::function<void(const std::string&)>, std::function<std::string()>>{
            [=](const std::string& t) { wk::Dlg_Put_Text(id, t); },
            [=] { return wk::Dlg_Get_Text(id); }};
    };
    std::vector<Number_Control> v;
    const auto add = [&v](const char* name, const auto& io, const char* message,
                          bool supercell = false) {
        v.push_back({name, io.first, io.second, message, supercell});
    };
    const char* cell_message = "Problems reading cell parameters!";
    const char* atom_message = "Problem reading atoms parameters!";
    const char* columns[] = {"a", "b", "c", "Alpha", "Beta", "Gamma"};
    std::vector<std::string> names;
    static std::vector<std::string> kept;  // the names the controls point at
    kept.clear();
    kept.reserve(64);
    const auto name = [](std::string n) { return kept.emplace_back(std::move(n)).c_str(); };
    for (int c = 1; c <= 6; ++c)
        add(name(std::string("row 1, column ") + columns[c - 1] + " of Cell"),
            cell(Cell_Grid, 1, c), cell_message);
    const char* atom_columns[] = {"x/a", "y/b", "z/c", "Biso", "Occ"};
    for (int c = 3; c <= 7; ++c)
        for (int r : {1, 7})
            add(name("row " + std::to_string(r) + ", column " + atom_columns[c - 3] + " of Atoms"),
                cell(Atom_Grid, r, c), atom_message);
    add("Wavelength", field(Lambda_Field), "Problem reading wavelength value!");
    const char* uvwx[] = {"U", "V", "W", "X"};
    for (int c = 1; c <= 4; ++c)
        add(name(std::string("row 1, column ") + uvwx[c - 1] + " of FWHM"),
            cell(Resolution_Grid, 1, c), "Problem reading UVW, X parameters!");
    const char* range[] = {"T_min", "Step", "T_max"};
    for (int c = 1; c <= 3; ++c)
        add(name(std::string("row 1, column ") + range[c - 1] + " of Range"),
            cell(Range_Grid, 1, c), "Problem reading Thmin, Step, Thmax parameters!");
    add("Background level", field(Background_Field), "Problem reading Background level!");
    add("Lorentzian", field(Lorentz_Field), "Problem reading Lorentzian/Gaussian size parameter!");
    add("Gaussian", field(Gauss_Field), "Problem reading Lorentzian/Gaussian size parameter!");
    add("Random distortion", field(Box_Side_Field), "Problem reading Random distortion parameter!",
        true);
    const char* tiles[] = {"N1", "N2", "N3"};
    for (int c = 1; c <= 3; ++c)
        add(name(std::string("row 1, column ") + tiles[c - 1] + " of Tilecraft"),
            cell(Tile_Grid, 1, c), "Problem reading the Tilecraft dimensions!", true);
    return v;
}

// Fortran's forms of a number (an exponent without its letter, the D of double precision), which
// the grammar of the form's fields is not, and the other damaged words: typed into any number
// control, Save refuses them naming the control, the text stays for the user to mend, and the
// job's file is left byte for byte.
TEST_F(Powder_Window_Test, Every_Number_Control_Refuses_A_Damaged_Word_By_Name) {
    const fs::path file = dir / "work" / "fap.qkf";
    Write_File(file, Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf"));
    open_choices.push_back(file.string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    wk::Dlg_User_Check(Supercell_Check, true);
    wk::Dlg_Put_Text(Box_Side_Field, "0.2");
    for (int c = 1; c <= 3; ++c) wk::Dlg_Grid_Put_Text(Tile_Grid, 1, c, "2");
    ASSERT_TRUE(Collect_Job_Dialog()) << (boxes.empty() ? "" : boxes.back().text);
    const std::string saved = Read_File(file);
    for (const Number_Control& n : Number_Controls())
        for (const char* word : {"15-1", "4d-1", "1.5D0", "0x10", "1,5", "1.5 2", "nan", "1e39"}) {
            SCOPED_TRACE(std::string(n.name) + ": " + word);
            const std::string was = n.get();
            n.put(word);
            boxes.clear();
            wk::Trigger_Dialog_Command(Save_Command);
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_NE(boxes[0].text.find(std::string(" in the field ") + n.name + " is "),
                      std::string::npos)
                << boxes[0].text;
            EXPECT_EQ(boxes[1].text, n.message);
            EXPECT_EQ(n.get(), word);
            EXPECT_EQ(Read_File(file), saved);
            n.put(was);
        }
    // Left alone, every control gives the job back: Save changes nothing.
    boxes.clear();
    wk::Dlg_User_Check(Supercell_Check, false);
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// A job file's number in Fortran's forms is refused with the file and the line, the window's job
// as it was.
TEST_F(Powder_Window_Test, A_Job_File_In_Fortrans_Forms_Is_Refused_With_Its_Line) {
    const std::string fap = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    const struct {
        const char* from;
        const char* to;
        int line;
    } cases[] = {
        {"LAMBDA 1.540560", "LAMBDA 15-1", 5},
        {"LAMBDA 1.540560", "LAMBDA 1.5D0", 5},
        {"BACKGD 35.0", "BACKGD 35d0", 8},
        {"UVWX 0.004170 -0.003260 0.002710 0.0", "UVWX 0.004170 -0.003260 0.002710 4-3", 6},
        {"0.25      0.5270  0.5", "0.25      4d-1  0.5", 14},
        {"CELL 9.371724 9.371724 6.884135", "CELL 9.371724 9.371724 6884135-6", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = fap;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        Write_File(dir / "work" / "bad.qkf", text);
        boxes.clear();
        open_choices.push_back((dir / "work" / "bad.qkf").string());
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("bad.qkf"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("line " + std::to_string(c.line)), std::string::npos)
            << boxes[0].text;
        EXPECT_NE(Powder_Job.Code, "bad");
    }
}

// Numbers each of which a field holds but which together give no pattern a file can hold: a
// wavelength of 1e-30 (sin(theta)/lambda of 1e30, and some 1e90 reflections) or 1e-4 (1e14
// reflections), a Biso of -1e30 (a Debye-Waller factor of exp(1e29)). They are refused where they
// are read, the file with its line and the form naming its field, and nothing is written; an
// occupancy of 1e30 reads, and the calculation refuses the pattern it gives. Values within
// reach give a pattern every number of which is finite.
TEST_F(Powder_Window_Test, Numbers_That_Give_No_Finite_Pattern_Are_Refused) {
    const std::string fap = Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf");
    const auto with = [&fap](const std::string& from, const std::string& to) {
        std::string text = fap;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string from, to;
        int line;
        const char* said;
    } read_cases[] = {
        {"LAMBDA 1.540560", "LAMBDA 1e-30", 5, "reflections, more than the 2000000"},
        {"LAMBDA 1.540560", "LAMBDA 1e-4", 5, "reflections, more than the 2000000"},
        {"0.25      0.5270  0.5", "0.25      -1e30  0.5", 14, "The Biso -1e+30 of atom Ca2"},
    };
    for (const auto& c : read_cases) {
        SCOPED_TRACE(c.to);
        Write_File(dir / "work" / "far.qkf", with(c.from, c.to));
        boxes.clear();
        open_choices.push_back((dir / "work" / "far.qkf").string());
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.said), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("(the file far.qkf, line "), std::string::npos);
        const std::size_t at = boxes[0].text.find("line " + std::to_string(c.line) + ": ");
        EXPECT_NE(at, std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.to.substr(c.to.rfind(' ', c.to.size() - 5) + 1), at),
                  std::string::npos)
            << boxes[0].text;
    }
    const fs::path file = dir / "work" / "fap.qkf";
    Write_File(file, fap);
    open_choices.push_back(file.string());
    boxes.clear();
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    const std::string saved = Read_File(file);
    const struct {
        std::function<void(const std::string&)> put;
        std::string word, restore, said;
    } form_cases[] = {
        {[](const std::string& t) { wk::Dlg_Put_Text(Lambda_Field, t); }, "1e-30", "1.54056",
         "(the field Wavelength)"},
        {[](const std::string& t) { wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 6, t); }, "-1e30", "0.5270",
         "(row 2, column Biso of Atoms)"},
    };
    for (const auto& c : form_cases) {
        SCOPED_TRACE(c.word);
        c.put(c.word);
        for (const int command : {Save_Command, Calculate_Command}) {
            boxes.clear();
            wk::Trigger_Dialog_Command(command);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find(c.said), std::string::npos) << boxes[0].text;
            EXPECT_EQ(Read_File(file), saved);
            EXPECT_FALSE(fs::exists("fap_powcalc.dat"));
        }
        c.put(c.restore);
    }
    // An occupancy of 1e30 squares to structure factors beyond a real: no pattern is written.
    for (const auto& [column, word] : {std::pair{7, "1e30"}}) {
        SCOPED_TRACE(word);
        const std::string was = wk::Dlg_Grid_Get_Text(Atom_Grid, 2, column);
        wk::Dlg_Grid_Put_Text(Atom_Grid, 2, column, word);
        boxes.clear();
        wk::Trigger_Dialog_Command(Calculate_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("is beyond single precision"), std::string::npos)
            << boxes[0].text;
        EXPECT_FALSE(fs::exists("fap_powcalc.dat"));
        EXPECT_FALSE(fs::exists("fap.powder"));
        wk::Dlg_Grid_Put_Text(Atom_Grid, 2, column, was);
    }
    // Within reach (a negative Biso of -5, a short wavelength of 0.5 A, and a Biso of -100,
    // which at sin(theta)/lambda 0.588 makes exp(-B s^2) exp(34.6) and intensities beyond the
    // pattern file's f16.4, written whole): every number written is finite and no field is cut.
    for (const auto& [biso, lambda] : {std::pair{"-5", "1.54056"}, std::pair{"0.527", "0.5"},
                                       std::pair{"-100", "1.54056"}}) {
        SCOPED_TRACE(std::string(biso) + ", " + lambda);
        wk::Dlg_Grid_Put_Text(Atom_Grid, 2, 6, biso);
        wk::Dlg_Put_Text(Lambda_Field, lambda);
        boxes.clear();
        wk::Trigger_Dialog_Command(Calculate_Command);
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        for (const char* out : {"fap_powcalc.dat", "fap.powder"}) {
            ASSERT_TRUE(fs::exists(out)) << out;
            EXPECT_EQ(cut_fields::Lines_Cut(fs::path(out)), std::vector<std::string>{}) << out;
            // No word is a number that is not finite, as the run time or C writes one.
            std::istringstream words(Read_File(out));
            for (std::string w; words >> w;) {
                std::string bare = w.substr(
                    w.find_first_not_of("+-") == std::string::npos ? 0 : w.find_first_not_of("+-"));
                for (char& ch : bare) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                EXPECT_TRUE(bare != "nan" && bare != "inf" && bare != "infinity" &&
                            !bare.starts_with("nan("))
                    << out << ": " << w;
            }
        }
    }
}

// Values the job file's reader refuses (a wavelength or a size not above 0, a range without
// points) are not saved either: Save says why and leaves the file as it was, which opens again.
TEST_F(Powder_Window_Test, A_Job_The_Reader_Would_Refuse_Is_Not_Saved) {
    const fs::path file = dir / "work" / "fap.qkf";
    Write_File(file, Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf"));
    open_choices.push_back(file.string());
    wk::Trigger_Dialog_Command(Open_Command);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    const std::string saved = Read_File(file);
    const struct {
        std::function<void(const char*)> put;
        const char *word, *restore, *said;
    } cases[] = {
        {[](const char* t) { wk::Dlg_Put_Text(Lambda_Field, t); }, "-0.5", "1.54056",
         "The wavelength must be positive!"},
        {[](const char* t) { wk::Dlg_Put_Text(Gauss_Field, t); }, "0", "2100",
         "The Lorentzian and Gaussian sizes must be positive!"},
        {[](const char* t) { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 2, t); }, "-0.02", "0.02",
         "The 2Theta range needs Thmax above Thmin and a positive step!"},
        {[](const char* t) { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 3, t); }, "5", "120",
         "The 2Theta range needs Thmax above Thmin and a positive step!"},
        {[](const char* t) { wk::Dlg_Grid_Put_Text(Range_Grid, 1, 2, t); }, "1e-5", "0.02",
         "The 2Theta range over its step gives more than 1000000 points!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        c.put(c.word);
        boxes.clear();
        wk::Trigger_Dialog_Command(Save_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.said);
        EXPECT_EQ(Read_File(file), saved);
        c.put(c.restore);
    }
    boxes.clear();
    open_choices.push_back(file.string());
    wk::Trigger_Dialog_Command(Open_Command);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

}  // namespace
