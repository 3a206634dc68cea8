// Every number wirrevo reads its own way, in tables: the cells of the K-vector and atom grids as a
// user types them before Save, the number of a space group typed into its field, and the values
// of the database file. A damaged number is refused naming the cell (row and column), the job
// keeping its value and its file left byte for byte; a valid one is read whole. A binary file or
// a text of another kind is no job: it is refused naming the file, where it opened as an empty
// form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "irreps_window.h"
#include "support/console_files.h"
#include "support/long_names.h"
#include "support/number_fields_window.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "wirrevo_database.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wirrevo;
using console_test::Read_File;
using console_test::Write_File;

// The forms of the damaged numbers a user types into a cell beside those of the shared list: a
// decimal comma between two values, a sum, a list repeat, Fortran's exponent without its letter
// and its D exponent, a hexadecimal float, a word after the number, two numbers, infinity.
const std::vector<std::string> Typed_Forms = {"0.5,0.25", "1+5",   "2*0.4",    "15-1",
                                              "4d-1",     "0x1p3", "1.5e3e2",  "0.5 junk",
                                              "0.5 0.25", "-nan",  "infinity", "1e+"};

class Wirrevo_Numbers : public ::testing::Test {
  protected:
    window_test::Scratch_Folder scratch;
    std::vector<std::string> boxes;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch.Enter(fs::path(TEST_OUTPUT_DIR) / "scratch" / "numbers.v1" / info->name());
        unsetenv("MARLINDE");
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& b) {
            boxes.push_back(b.text);
            return 1;
        });
        // A stand-in irrevo records that it was started.
        window_test::Write_Argument_Recorder("my bin/irrevo", fs::current_path() / "irrevo.args");
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        scratch.Leave();
    }
    // A job of two atoms in the form, saved once as mn.smb.
    void Start_Job() {
        Start_Irreps_Window({});
        wk::Dlg_Put_Text(Code_Field, "mn");
        wk::Dlg_Put_Text(Title_Field, "Mn site");
        wk::Dlg_Put_Text(Group_Field, "P n m a");
        wk::Dlg_Put_Text(Zone_Field, "X");
        for (int c = 1; c <= 3; ++c) wk::Dlg_Grid_Put_Text(K_Grid, 1, c, "0.5");
        wk::Dlg_User_Integer(Atom_Count_Spin, 2);
        for (int r = 1; r <= 2; ++r) {
            wk::Dlg_Grid_Put_Text(Atom_Grid, r, 1, r == 1 ? "Mn" : "O");
            for (int c = 2; c <= 4; ++c) wk::Dlg_Grid_Put_Text(Atom_Grid, r, c, "0.25");
        }
        wk::Trigger_Dialog_Command(Save_Command);
        ASSERT_TRUE(boxes.empty()) << boxes.front();
    }
};

struct Cell {
    int grid, row, column;
    std::string what;  // the cell as the refusal names it
    std::function<double()> held;
};

std::vector<Cell> Numeric_Cells() {
    std::vector<Cell> cells;
    for (int c = 1; c <= 3; ++c)
        cells.push_back({K_Grid, 1, c, "row K-Vector, column k" + std::to_string(c),
                         [c] { return Job().K_Vector[c - 1]; }});
    for (int r = 1; r <= 2; ++r)
        for (int c = 2; c <= 4; ++c)
            cells.push_back({Atom_Grid, r, c,
                             "row Atom #" + std::to_string(r) + ", column " + "xyz"[c - 2] + "/a",
                             [r, c] { return Job().Atoms[r - 1].x[c - 2]; }});
    return cells;
}

// Every numeric cell of the form, each damaged form of the shared list refused naming the cell
// with the job's value kept, each valid form read whole.
TEST_F(Wirrevo_Numbers, EveryCellIsReadWholeOrRefusedNamingIt) {
    Start_Job();
    std::vector<field_inventory::Field> fields;
    for (const Cell& cell : Numeric_Cells())
        fields.push_back({cell.what, false,
                          [this, cell](const std::string& typed) {
                              wk::Dlg_Grid_Put_Text(cell.grid, cell.row, cell.column, typed);
                              boxes.clear();
                              wk::Trigger_Dialog_Command(Save_Command);
                          },
                          cell.held});
    field_inventory::Check_Fields(fields, boxes);
}

// The forms the issue found and their siblings: refused naming the cell, the job's value kept,
// the file as it was; Run starts nothing on them.
TEST_F(Wirrevo_Numbers, TypedFormsAreRefusedAndNothingIsWrittenOrRun) {
    Start_Job();
    const std::string saved = Read_File("mn.smb");
    for (const Cell& cell : Numeric_Cells())
        for (const std::string& typed : Typed_Forms)
            for (const int command : {Save_Command, Run_Command}) {
                SCOPED_TRACE(std::string(cell.what) + ": " + typed);
                const double before = cell.held();
                wk::Dlg_Grid_Put_Text(cell.grid, cell.row, cell.column, typed);
                boxes.clear();
                fs::remove("irrevo.args");
                wk::Trigger_Dialog_Command(command);
                EXPECT_EQ(cell.held(), before);
                EXPECT_EQ(Read_File("mn.smb"), saved);
                EXPECT_FALSE(fs::exists("irrevo.args"));
                const bool named =
                    std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) {
                        return b.find(" in the field " + cell.what) != std::string::npos &&
                               b.find(quarnel::Trimmed_Both(typed).substr(0, 3)) !=
                                   std::string::npos;
                    });
                EXPECT_TRUE(named) << (boxes.empty() ? "no box" : boxes.front());
                wk::Dlg_Grid_Put_Text(cell.grid, cell.row, cell.column, "0.25");
            }
}

// A cell the form filled from a file keeps the value of the file whole, which it shows cut to
// five decimals; a cell typed afresh is read whole as typed.
TEST_F(Wirrevo_Numbers, CellsLeftAsShownKeepTheFilesDigits) {
    Write_File("fe.smb",
               "TITLE iron\nSPGR I m -3 m\nKVEC 0.1234567 0 0.5 H\nBASIR\n"
               "ATOM Fe Fe 0.123456789 0.25 0\n");
    Start_Irreps_Window({"fe"});
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    wk::Dlg_Grid_Put_Text(K_Grid, 1, 3, "0.33333333");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Job().K_Vector[0], 0.1234567f);
    EXPECT_EQ(Job().K_Vector[2], 0.33333333f);
    EXPECT_EQ(Job().Atoms[0].x[0], 0.123456789f);
}

// Files that hold no job: refused naming the file (a binary one its line), the form and the job
// staying as they were, at the start and through Open.
TEST_F(Wirrevo_Numbers, AFileThatIsNoJobIsRefusedNamingIt) {
    Write_File("fe.smb", "TITLE iron\nSPGR I m -3 m\nKVEC 0 0 1 H\nBASIR\nATOM Fe Fe 0 0 0\n");
    struct Case {
        std::string what, text, said;
    } cases[] = {
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10) +
             "TITLE x\n",
         "x.smb, line 1: the file is not a text file (the byte 0x7f at column 1)"},
        {"a zero byte on line 3", std::string("TITLE t\nSPGR P 1\nKV\0EC 0 0 0 G\n", 29),
         "x.smb, line 3: the file is not a text file (the byte 0x00 at column 3)"},
        {"empty", "",
         "The file x.smb holds no line of an irreps job (TITLE, SPGR, KVEC, BASIR, "
         "ATOM, ...): it is empty"},
        {"another kind", "h k l F sigma\n1 0 0 10.5 0.3\n",
         "The file x.smb holds no line of an irreps job (TITLE, SPGR, KVEC, BASIR, ATOM, ...); "
         "its line 1 reads: h k l F sigma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("x.smb", c.text);
        boxes.clear();
        Start_Irreps_Window({"x"});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.said);
        EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "");
        wk::Close_Dialog_Window();

        Start_Irreps_Window({"fe"});
        wk::Set_File_Dialog_Responder([](const wk::File_Dialog&) {
            return std::optional<std::string>((fs::current_path() / "x.smb").string());
        });
        boxes.clear();
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.said.substr(c.said.find("x.smb"))), std::string::npos)
            << boxes[0];
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "iron");
        EXPECT_EQ(Job().Codefil, "fe");
        EXPECT_EQ(Job().Atom_Count, 1);
        EXPECT_EQ(Read_File("x.smb"), c.text);
        wk::Close_Dialog_Window();
    }
}

// A group typed by its number is an integer read whole; any other word is a symbol, which these
// are not.
TEST(Wirrevo_Group_Number, AGroupByItsNumberIsAnIntegerReadWhole) {
    const std::pair<const char*, int> texts[] = {
        {"62", 62},   {" 225 ", 225}, {"+62", 62}, {"14 P 21/c", 14}, {"2*7", 0},    {"1,5", 0},
        {"6.2e1", 0}, {"62.", 0},     {"0x3e", 0}, {"1+5", 0},        {"62junk", 0}, {"nan", 0},
    };
    for (const auto& [text, number] : texts) EXPECT_EQ(Find_PIR_Space_Group(text), number) << text;
}

// The database's values: a damaged one is a bad file, named with its line; a valid one is read
// whole (the matrix value 1 in every form). The database stands in a long folder, whose name the
// message holds whole before the line.
TEST(Wirrevo_Database_Values, EveryValueIsReadWholeOrTheFileRefused) {
    const long_names::Long_Folder folder(fs::path(TEST_OUTPUT_DIR) / "scratch");
    const fs::path dir = folder.path() / "database.d";
    fs::create_directories(dir);
    const std::string header = "Physically Irreducible Representations (fixture)\nv\nnone\n";
    // Entry 1, P1 at k = (0, 0, 1/2): its head, its k vector, its operator and its matrix.
    const auto file = [&](const std::string& head, const std::string& k, const std::string& op,
                          const std::string& matrix) {
        Write_File(dir / "PIR_data.txt",
                   header + head + "\n" + k + "\n" + op + "\n" + matrix + "\n");
    };
    const std::string head = "1 1 'P1' 'Z1' 1 1 1 1 1", k = "0 0 1 2 0 0 0 0 0 0 0 0 0 0 0 0",
                      op = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    const std::string directory = dir.string() + "/";
    // The file is Fortran's: a D exponent is its own.
    for (const char* one : {"1", "1.0", "1.E0", "+1", "10e-1", ".1e1", "1.0D0", "1d0"}) {
        SCOPED_TRACE(one);
        file(head, k, op, one);
        ASSERT_TRUE(Read_PIR_Database(directory)) << PIR_Error_State.Text;
        EXPECT_EQ(Select_PIR_Entries(1, {0, 0, 0.5f}, 1), std::vector<int>{1});
    }
    const std::vector<std::string> damaged = {"1+5",   "2*1", "nan", "0x1",   "1e",
                                              "1.0.0", "1d",  "inf", "1e400", "--1"};
    for (const std::string& d : damaged) {
        SCOPED_TRACE(d);
        // In the matrix, the k vector, the operator and a translation's place alike.
        file(head, k, op, d);
        EXPECT_FALSE(Read_PIR_Database(directory));
        EXPECT_NE(PIR_Error_State.Text.find("Bad database file"), std::string::npos)
            << PIR_Error_State.Text;
        EXPECT_NE(PIR_Error_State.Text.find("line 7"), std::string::npos) << PIR_Error_State.Text;
        file(head, "0 0 " + d + " 2 0 0 0 0 0 0 0 0 0 0 0 0", op, "1");
        EXPECT_FALSE(Read_PIR_Database(directory)) << "k vector";
        EXPECT_NE(PIR_Error_State.Text.find("line 5"), std::string::npos) << PIR_Error_State.Text;
        file(head, k, "1 0 0 0 0 " + d + " 0 0 0 0 1 0 0 0 0 1", "1");
        EXPECT_FALSE(Read_PIR_Database(directory)) << "operator";
        EXPECT_NE(PIR_Error_State.Text.find("line 6"), std::string::npos) << PIR_Error_State.Text;
    }
}

}  // namespace
