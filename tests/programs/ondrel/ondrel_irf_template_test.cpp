// The resolution-file template: a file saved from the dialog read by the engine's resolution
// reader and loaded back into the dialog, the table layout, and the refusals.

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "engine/data/resolution_file.h"
#include "numerics/runtime_units.h"
#include "ondrel_test_support.h"
#include "support/save_table.h"
#include "winkit/winkit_save_target.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using ondrel_test::Editor_Test;
namespace rt = quarnel::runtime;

constexpr int Irf = 305;

class Irf_Template : public Editor_Test {
  protected:
    void Run(std::function<void()> script) {
        scripts[Irf] = std::move(script);
        Edit_IRF_Template();
    }
};

void check(int id) {
    winkit::Dlg_Put_Check(id, true);
    winkit::Dlg_User_Change(id);
}

void cells(int grid, int row, const std::vector<const char*>& texts) {
    for (std::size_t c = 0; c < texts.size(); ++c)
        winkit::Dlg_Grid_Put_Text(grid, row, int(c) + 1, texts[c]);
}

TEST_F(Irf_Template, SavedFileReadsInTheEngineAndLoadsBack) {
    Start({});
    Run([] {
        winkit::Dlg_Put_Text(1460, "d1b.irf");  // the typed extension is not doubled
        winkit::Dlg_Put_Text(1463, "Two-axis test instrument");
        winkit::Dlg_Put_Integer(1488, 1);
        check(1501);
        winkit::Dlg_Put_Combo(1465, 3);  // neutrons
        check(1467);
        winkit::Dlg_Put_Combo(1470, 7);  // pseudo-Voigt
        cells(1461, 1, {"0.3", "0", "0"});
        check(1466);
        cells(1469, 1, {"1.5406", "1.5444", "0.5"});
        check(1502);
        cells(1503, 1, {"5", "0.05", "120"});
        check(1468);
        cells(1471, 1, {"0.01", "0.02"});
        check(1484);
        cells(1485, 1, {"0.01", "-0.02", "0.03", "0.001", "0.002", "0"});
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("irf_template")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Press_Button(1458);
        winkit::Dlg_Press_Button(1486);
    });
    ASSERT_TRUE(std::filesystem::exists("d1b.irf"));
    EXPECT_FALSE(std::filesystem::exists("d1b.irf.irf"));
    const std::string text = Read_File("d1b.irf");
    EXPECT_EQ(text.substr(0, text.find('\n')), "Two-axis test instrument ireso    1");
    EXPECT_NE(text.find("\nJOBT NEUT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPROF      5         0.3000      0.0000      0.0000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nWAVE       1.5406      1.5444      0.5000\n"), std::string::npos)
        << text;
    EXPECT_NE(
        text.find("\n     0.01000    -0.02000     0.03000     0.00100     0.00200     0.00000\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(Read_IRF_Resolution_Type("d1b.irf"), 1);

    // The engine's reader takes the file for pattern 1 of a job.
    winkit::Trigger_Dialog_Command(40006);
    engine::Dimensions.Number_of_Patterns = 1;
    engine::Phase_Flags.Nph = 1;
    rt::Open_Unit(7, (scratch_.path() / "job.out").string(),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    rt::Open_Unit(8, (scratch_.path() / "job.sum").string(),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    engine::Resolution_File_Names(1) = (scratch_.path() / "d1b.irf").string();
    engine::Pattern_Block.Res(1) = 1;
    engine::Pattern_Block.Uni(1) = 0;
    engine::Read_Resolution_File(1);
    ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
    const auto& pb = engine::Pattern_Block;
    const auto& ir = engine::Instrument_Resolution;
    EXPECT_EQ(pb.Job(1), 1);
    EXPECT_EQ(pb.Npr(1), 5);
    EXPECT_FLOAT_EQ(pb.Lambda(1, 1), 1.5406f);
    EXPECT_FLOAT_EQ(pb.Lambda(2, 1), 1.5444f);
    EXPECT_FLOAT_EQ(pb.Lambda_Weights(2, 1), 0.5f);
    EXPECT_FLOAT_EQ(pb.Thmin(1), 5.0f);
    EXPECT_FLOAT_EQ(pb.Thmax(1), 120.0f);
    EXPECT_FLOAT_EQ(ir.U_inst(1, 1), 0.01f);
    EXPECT_FLOAT_EQ(ir.V_inst(1, 1), -0.02f);
    EXPECT_FLOAT_EQ(ir.X_inst(1, 1), 0.001f);
    EXPECT_FLOAT_EQ(ir.Y_inst(1, 1), 0.002f);
    EXPECT_TRUE(ir.Irf_Asym(1));
    EXPECT_FLOAT_EQ(ir.Tab_SL(1, 1), 0.01f);
    EXPECT_FLOAT_EQ(ir.Tab_DL(1, 1), 0.02f);
    EXPECT_FLOAT_EQ(engine::Phase_Pattern_Params.Phase_Param_Values(1, 17, 1), 0.3f);

    // Loaded back, the dialog shows what was saved.
    Run([] {
        winkit::Dlg_Put_Text(1460, "d1b");
        winkit::Dlg_Press_Button(1459);
        int type = 0;
        winkit::Dlg_Get_Integer(1488, type);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(winkit::Dlg_Get_Text(1463), "Two-axis test instrument ireso    1");
        EXPECT_TRUE(winkit::Dlg_Get_Check(1501));
        EXPECT_EQ(winkit::Dlg_Get_Combo(1465), 3);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1470), 7);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1469, 1, 2), "1.5444");
        EXPECT_TRUE(winkit::Dlg_Get_Check(1468));
        EXPECT_FALSE(winkit::Dlg_Get_Check(1496));
        EXPECT_FALSE(winkit::Dlg_Enabled(1499));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1485, 1, 2), "-0.02000");
        // Saved again under the title read, the file is the same.
        winkit::Dlg_Put_Text(1460, "again");
        winkit::Dlg_Press_Button(1458);
        winkit::Dlg_Press_Button(1486);
    });
    EXPECT_EQ(Read_File("again.irf"), text);
}

TEST_F(Irf_Template, TableOfPointsTwoARow) {
    Start({});
    Run([] {
        winkit::Dlg_Put_Text(1460, "table");
        winkit::Dlg_Put_Text(1463, "table ireso 4");
        winkit::Dlg_Put_Integer(1488, 4);
        winkit::Dlg_User_Change(1488);
        winkit::Dlg_Put_Integer(1493, 3);
        winkit::Dlg_User_Change(1493);
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1489, 2, 6), winkit::Cell_Disabled);
        cells(1489, 1, {"01", "10", "0.1", "0.01", "02", "20", "0.2", "0.02"});
        cells(1489, 2, {"03", "30", "0.3", "0.03"});
        winkit::Dlg_Press_Button(1458);
        winkit::Dlg_Press_Button(1486);
    });
    // The comments stand before the count: the engine reads the points from the line after it.
    EXPECT_EQ(Read_File("table.irf"),
              "table ireso 4\n!   Points\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n   3\n"
              "        10.0000       0.100000       0.010000\n"
              "        20.0000       0.200000       0.020000\n"
              "        30.0000       0.300000       0.030000\n");

    // The engine's reader takes the table for pattern 1 of a job, and Load shows it again.
    winkit::Trigger_Dialog_Command(40006);
    engine::Dimensions.Number_of_Patterns = 1;
    engine::Phase_Flags.Nph = 1;
    rt::Open_Unit(7, (scratch_.path() / "job.out").string(),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    rt::Open_Unit(8, (scratch_.path() / "job.sum").string(),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    engine::Resolution_File_Names(1) = (scratch_.path() / "table.irf").string();
    engine::Pattern_Block.Res(1) = 4;
    engine::Pattern_Block.Uni(1) = 0;
    ASSERT_NO_THROW(engine::Read_Resolution_File(1));
    ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
    const auto& ir = engine::Instrument_Resolution;
    ASSERT_EQ(ir.Table_Points(1), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(ir.Tab_X(i, 1), 10.0f * i);
        EXPECT_FLOAT_EQ(ir.Tab_HG(i, 1), 0.1f * i);
        EXPECT_FLOAT_EQ(ir.Tab_HL(i, 1), 0.01f * i);
    }
    Run([this] {
        winkit::Dlg_Put_Text(1460, "table");
        winkit::Dlg_Press_Button(1459);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        int n = 0;
        winkit::Dlg_Get_Integer(1493, n);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1489, 2, 2), "30.0000");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1489, 1, 8), "0.0200");
        winkit::Dlg_Press_Button(1486);
    });
}

TEST_F(Irf_Template, RefusalsWriteNothing) {
    Start({});
    Run([this] {
        winkit::Dlg_Press_Button(1458);
        EXPECT_EQ(boxes.back(), "You need introduce the name of the IRF file");
        winkit::Dlg_Put_Text(1460, "tof");
        check(1501);
        winkit::Dlg_Put_Combo(1465, 5);  // time of flight on the constant-wavelength page
        winkit::Dlg_Press_Button(1458);
        EXPECT_EQ(boxes.back(), "JOBT and IRESO are incompatible!");
        winkit::Dlg_Put_Integer(1488, 0);
        winkit::Dlg_User_Change(1488);
        EXPECT_EQ(boxes.back(), "Zero value is not permitted");
        winkit::Dlg_Put_Text(1460, "absent");
        winkit::Dlg_Press_Button(1459);
        EXPECT_EQ(boxes.back().substr(0, 24), "Error reading IRF File! ");
        winkit::Dlg_Press_Button(1486);
    });
    EXPECT_FALSE(std::filesystem::exists("tof.irf"));
    Write_File("plain.irf", "no type here\n");
    EXPECT_EQ(Read_IRF_Resolution_Type("plain.irf"), 0);
}

// A page filled as a user fills it, every key checked with a value.
void fill_page(int type) {
    winkit::Dlg_Put_Text(1463, "instrument");
    winkit::Dlg_Put_Integer(1488, type);
    winkit::Dlg_User_Change(1488);
    if (type == 4) {
        winkit::Dlg_Put_Integer(1493, 2);
        winkit::Dlg_User_Change(1493);
        cells(1489, 1, {"01", "10", "0.1", "0.01", "02", "20", "0.2", "0.02"});
        return;
    }
    if (type == 5) {
        check(1475);
        winkit::Dlg_Put_Text(1481, "145");
        check(1472);
        cells(1480, 1, {"6500", "-1.5"});
        check(1476);
        cells(1482, 1, {"50", "20", "0"});
        return;
    }
    check(1467);
    winkit::Dlg_Put_Combo(1470, 7);
    cells(1461, 1, {"0.3", "0", "0"});
    check(1466);
    cells(1469, 1, {"1.5406", "1.5444", "0.5"});
    check(1496);
    winkit::Dlg_Put_Combo(1499, 3);
    winkit::Dlg_User_Change(1499);
    winkit::Dlg_Put_Text(1500, "0.8");
    check(1502);
    cells(1503, 1, {"5", "0.05", "120"});
    check(1494);
    winkit::Dlg_Put_Text(1497, "0.7998");
    check(1495);
    winkit::Dlg_Put_Text(1498, "0.5");
    check(1468);
    cells(1471, 1, {"0.01", "0.02"});
    check(1484);
    cells(1485, 1, {"0.01", "-0.02", "0.03", "0.001", "0.002", "0"});
    cells(1485, 2, {"0.02", "-0.03"});
}

// A value of a checked key that the kit refuses (a damaged form, or a number the field would hold
// as 0) stops the save: the box names the field, the text typed stays in it for the user to
// mend, and the file saved before is byte for byte as it was, or no file is made.
TEST_F(Irf_Template, A_Refused_Value_Stops_The_Save_And_Stays_In_Its_Field) {
    const struct {
        const char* what;
        int type;
        int id;
        int row, column;  // 0: a real field
        const char* typed;
        const char* named;
    } cases[] = {
        {"CTHM", 1, 1497, 0, 0, "0.8x", "the field "},
        {"CTHM below what a field holds", 1, 1497, 0, 0, "1e-320", "the field "},
        {"RKK", 1, 1498, 0, 0, "1,5", "the field "},
        {"the geometry's parameter", 1, 1500, 0, 0, "1e", "the field "},
        {"a WAVE cell", 1, 1469, 1, 2, "1.5444.1", "column Lambda2"},
        {"a WAVE cell of 0 in a field", 1, 1469, 1, 1, "1e-400", "column Lambda1"},
        {"a THRG cell", 1, 1503, 1, 3, "nan", "column Th_max"},
        {"an ASYM cell", 1, 1471, 1, 1, "1e400", "column S_L"},
        {"a shape cell", 1, 1461, 1, 1, "0x10", "column Shape_1"},
        {"a cell of the first U-V-W row", 1, 1485, 1, 4, "1..5", "column X_ins"},
        {"a cell of the second U-V-W row", 1, 1485, 2, 2, "abc", "column V_ins"},
        {"a point of the table", 4, 1489, 1, 7, "0,2", "column HG(2Th)"},
        {"the bank's two-theta", 5, 1481, 0, 0, "1e-320", "the field "},
        {"a SIGMA cell", 5, 1482, 1, 2, "2O", "column Sig1_i"},
        {"a D2TOF cell", 5, 1480, 1, 1, "+-1", "column Dtt1_i"},
    };
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool saved_before : {true, false}) {
            const std::string name = saved_before ? "saved" : "unsaved";
            std::filesystem::remove(name + ".irf");
            std::string before;
            Run([&] {
                fill_page(c.type);
                winkit::Dlg_Put_Text(1460, name);
                if (saved_before) {
                    winkit::Dlg_Press_Button(1458);
                    before = Read_File(name + ".irf");
                }
                boxes.clear();
                if (c.row == 0)
                    winkit::Dlg_Put_Text(c.id, c.typed);
                else
                    winkit::Dlg_Grid_Put_Text(c.id, c.row, c.column, c.typed);
                winkit::Dlg_Press_Button(1458);
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_NE(boxes[0].find(c.named), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find(std::string(" ") + c.typed + " "), std::string::npos)
                    << boxes[0];
                EXPECT_EQ(c.row == 0 ? winkit::Dlg_Get_Text(c.id)
                                     : winkit::Dlg_Grid_Get_Text(c.id, c.row, c.column),
                          c.typed);
                winkit::Dlg_Press_Button(1486);
            });
            if (saved_before) {
                EXPECT_FALSE(before.empty());
                EXPECT_EQ(Read_File(name + ".irf"), before);
            } else {
                EXPECT_FALSE(std::filesystem::exists(name + ".irf"));
            }
        }
    }
}

// Values each of which the kit takes, but that together make a line the template's Load and the
// engine refuse (the WAVE line's wavelengths: one above 0, a second within a tenth of it where
// the ratio is not 0), are not saved: the box names the line's fields and says why, and the file
// saved before is as it was, or no file is made.
TEST_F(Irf_Template, A_Line_That_Load_Would_Refuse_Is_Not_Saved) {
    const struct {
        const char* what;
        std::vector<const char*> wave;
    } cases[] = {
        {"a second wavelength beyond a tenth of the first", {"0.5", "1.5444", "0.5"}},
        {"a first wavelength of 0", {"0", "0", "0"}},
        {"a negative first wavelength", {"-1.5406", "0", "0"}},
        {"a ratio without a second wavelength", {"1.5406", "0", "0.5"}},
    };
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool saved_before : {true, false}) {
            const std::string name = saved_before ? "saved" : "unsaved";
            std::filesystem::remove(name + ".irf");
            std::string before;
            Run([&] {
                fill_page(1);
                winkit::Dlg_Put_Text(1460, name);
                if (saved_before) {
                    winkit::Dlg_Press_Button(1458);
                    before = Read_File(name + ".irf");
                }
                boxes.clear();
                cells(1469, 1, c.wave);
                winkit::Dlg_Press_Button(1458);
                ASSERT_EQ(boxes.size(), 1u);
                for (const char* column : {"column Lambda1", "column Lambda2", "column Ratio"})
                    EXPECT_NE(boxes[0].find(column), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find("the wavelengths of a WAVE line are one above 0"),
                          std::string::npos)
                    << boxes[0];
                winkit::Dlg_Press_Button(1486);
            });
            if (saved_before) {
                EXPECT_FALSE(before.empty());
                EXPECT_EQ(Read_File(name + ".irf"), before);
            } else {
                EXPECT_FALSE(std::filesystem::exists(name + ".irf"));
            }
        }
    }
}

// A value too wide for the columns of its key is written whole, apart from its neighbours, and
// loads back as it was typed: in asterisks, or run into the value before it, the engine's reader
// would find no number there. Each value is one a float holds exactly in the decimals written.
TEST_F(Irf_Template, A_Value_Too_Wide_For_Its_Columns_Is_Written_Whole) {
    const struct {
        const char* what;
        int type, id, row;  // row 0: a real field
        std::vector<const char*> typed;
        const char* key;  // the start of the line in the file
    } cases[] = {
        {"THRG, each value filling its 12 columns",
         1,
         1503,
         1,
         {"1234567.125", "1234567.125", "1234567.125"},
         "THRG "},
        {"a WAVE of the largest integer", 1, 1469, 1, {"2147483647", "2147483647", "0"}, "WAVE "},
        {"a shape", 1, 1461, 1, {"-12345678", "0", "0"}, "PROF "},
        {"the geometry's parameter", 1, 1500, 0, {"2147483647"}, "GEOM SYNC "},
        {"a U-V-W row", 1, 1485, 1, {"-12345678", "-12345678", "0", "0", "0", "0"}, ""},
        {"a D2TOF", 5, 1480, 1, {"2147483647", "-1.5"}, "D2TOF "},
        {"the bank's two-theta", 5, 1481, 0, {"123456789"}, "TWOTH "},
        {"a point of the table",
         4,
         1489,
         1,
         {"01", "2147483647", "123456792", "-12345678", "02", "20", "0.25", "0.5"},
         ""},
    };
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("wide.irf");
        Run([&] {
            fill_page(c.type);
            winkit::Dlg_Put_Text(1460, "wide");
            if (c.row == 0)
                winkit::Dlg_Put_Text(c.id, c.typed[0]);
            else
                cells(c.id, c.row, c.typed);
            boxes.clear();
            winkit::Dlg_Press_Button(1458);
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            winkit::Dlg_Press_Button(1486);
        });
        // Every word of the file's number lines is a number.
        std::istringstream file(Read_File("wide.irf"));
        bool keyed = false;
        for (std::string line; std::getline(file, line);) {
            if (line.empty() || line[0] == '!' || line.find("ireso") != std::string::npos) continue;
            if (*c.key && line.rfind(c.key, 0) == 0) keyed = true;
            std::istringstream words(line);
            for (std::string w; words >> w;) {
                if (std::isalpha(static_cast<unsigned char>(w[0]))) continue;  // the key
                char* end = nullptr;
                std::strtod(w.c_str(), &end);
                EXPECT_EQ(end, w.c_str() + w.size()) << w << " in: " << line;
            }
        }
        if (*c.key) {
            EXPECT_TRUE(keyed) << c.key;
        }
        // Loaded back, each cell typed shows its value.
        Run([&] {
            winkit::Dlg_Put_Text(1460, "wide");
            boxes.clear();
            winkit::Dlg_Press_Button(1459);
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            for (std::size_t k = 0; k < c.typed.size(); ++k) {
                // The table's points' numbers are its own.
                if (c.id == 1489 && (k == 0 || k == 4)) continue;
                const std::string shown = c.row == 0
                                              ? winkit::Dlg_Get_Text(c.id)
                                              : winkit::Dlg_Grid_Get_Text(c.id, c.row, int(k) + 1);
                EXPECT_EQ(std::strtof(shown.c_str(), nullptr), std::strtof(c.typed[k], nullptr))
                    << "column " << k + 1 << " shows " << shown;
            }
            winkit::Dlg_Press_Button(1486);
        });
    }
}

// The user's own file at the name typed, which the dialog neither loaded nor saved, is replaced
// only on the user's word: No offers another name, and a cancelled choice leaves it byte for
// byte. The file the dialog loaded or saved is saved again without a question.
TEST_F(Irf_Template, Another_File_At_The_Name_Is_Replaced_Only_On_The_Users_Word) {
    const std::string mine = "my own instrument ireso 1\n! kept\nWAVE 1.909 0 0\n";
    Start({});
    for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
        SCOPED_TRACE(c.what);
        Write_File("d1a.irf", mine);
        std::filesystem::remove("another.irf");
        boxes.clear();
        answers = {c.answer};
        save_names = {};
        if (c.answer == 2)
            save_names.push_back(c.other ? std::optional<std::string>(*c.other) : std::nullopt);
        std::string shown_name;
        Run([&] {
            fill_page(1);
            winkit::Dlg_Put_Text(1460, "d1a");
            winkit::Dlg_Press_Button(1458);
            shown_name = winkit::Dlg_Get_Text(1460);
            winkit::Dlg_Press_Button(1486);
        });
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], winkit::Replace_Question("d1a.irf", ""));
        if (c.answer == 1) {
            EXPECT_NE(Read_File("d1a.irf").find("\nPROF "), std::string::npos);
            continue;
        }
        EXPECT_EQ(Read_File("d1a.irf"), mine);
        if (c.other) {
            EXPECT_NE(Read_File("another.irf").find("\nPROF "), std::string::npos);
            EXPECT_EQ(shown_name, "another");
        } else {
            EXPECT_FALSE(std::filesystem::exists("another.irf"));
        }
    }
    // Loaded, changed and saved again; saved, changed and saved again: no question.
    Write_File("d1a.irf", mine);
    boxes.clear();
    answers.clear();
    Run([] {
        winkit::Dlg_Put_Text(1460, "d1a");
        winkit::Dlg_Press_Button(1459);
        winkit::Dlg_Grid_Put_Text(1469, 1, 1, "1.9");
        winkit::Dlg_Press_Button(1458);
        winkit::Dlg_Put_Text(1460, "fresh");
        winkit::Dlg_Press_Button(1458);
        winkit::Dlg_Grid_Put_Text(1469, 1, 1, "1.8");
        winkit::Dlg_Press_Button(1458);
        winkit::Dlg_Press_Button(1486);
    });
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_NE(Read_File("d1a.irf").find("WAVE 1.9000 0 0"), std::string::npos)
        << Read_File("d1a.irf");
    EXPECT_NE(Read_File("fresh.irf").find("WAVE       1.8000"), std::string::npos);
}

// Browse names the file in a save dialog: a new name in a folder whose path holds dots is taken
// whole (only an .irf ending dropped) and Save writes it; another file's name chosen there is
// replaced only on the user's word (No, then cancelled, keeps it byte for byte); Load reads a
// file so named.
TEST_F(Irf_Template, Browse_Names_A_New_File_Whole_And_Another_Is_Replaced_Only_On_The_Users_Word) {
    const std::string mine = "my own instrument ireso 1\n! kept\nWAVE 1.909 0 0\n";
    Start({});
    std::filesystem::create_directories("my.runs");
    const struct {
        const char* what;
        std::string chosen;  // in the save dialog
        std::string field;   // shown in the name field
        int answer;          // to the question before another file is replaced; 0: none
        bool written;
    } cases[] = {
        {"a new name of dots", "my.runs/d1b.v2", "my.runs/d1b.v2", 0, true},
        {"a new name with the extension", "my.runs/d1b.v3.irf", "my.runs/d1b.v3", 0, true},
        {"another file, No", "my.runs/mine.irf", "my.runs/mine", 2, false},
        {"another file, Yes", "my.runs/mine.irf", "my.runs/mine", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("my.runs/mine.irf", mine);
        boxes.clear();
        answers = {};
        if (c.answer) answers.push_back(c.answer);
        save_names = {c.chosen};
        std::string shown;
        Run([&] {
            fill_page(1);
            winkit::Dlg_Press_Button(1105);
            shown = winkit::Dlg_Get_Text(1460);
            winkit::Dlg_Press_Button(1458);
            winkit::Dlg_Press_Button(1486);
        });
        EXPECT_EQ(shown, c.field);
        EXPECT_TRUE(save_names.empty());
        const std::string file = c.field + ".irf";
        EXPECT_EQ(boxes.size(), c.answer ? 1u : 0u);
        if (c.written) {
            EXPECT_NE(Read_File(file).find("\nPROF "), std::string::npos) << Read_File(file);
        } else {
            EXPECT_EQ(Read_File(file), mine);
        }
    }
    // Load reads the file named so.
    Write_File("my.runs/mine.irf", mine);
    save_names = {"my.runs/mine.irf"};
    std::string wave;
    Run([&] {
        winkit::Dlg_Press_Button(1105);
        winkit::Dlg_Press_Button(1459);
        wave = winkit::Dlg_Grid_Get_Text(1469, 1, 1);
        winkit::Dlg_Press_Button(1486);
    });
    EXPECT_EQ(wave.substr(0, 5), "1.909");
}

// A file the dialog loaded, one value changed and saved: only that value's line changes; the
// user's notes, tabs, CR LF ends, missing last line end, the keys the template does not show and
// the sections of other patterns stay. Saved unchanged, the file stays byte for byte.
TEST_F(Irf_Template, A_Loaded_File_Saved_Changes_Only_The_Changed_Line) {
    const struct {
        const char* what;
        std::string text;
        int grid, row, column;
        const char* typed;
        const char* line;  // the changed line saved
    } cases[] = {
        {"constant wavelength, two sections",
         "D2B, my calibration ireso 1\r\n! from the silicon of May\r\nWAVE\t1.594  0 0   ! "
         "mine\r\nS2ENRG 1 2 3\r\nTHRG 5 0.05 160\r\n! widths\r\n 0.1 -0.2 0.3 0 0 0\r\n"
         "WAVE 1.2 0 0\r\n 0.5 0.5 0.5 0 0 0",
         1503, 1, 3, "150", "THRG 5 0.05 150.0000"},
        {"time of flight, END and another bank",
         "banks ireso 5\nTWOTH\t145.0\nSIGMA 50 20 0  ! bank 1\nEND\nTWOTH 90\nSIGMA 1 1 1\n", 1482,
         1, 2, "25", "SIGMA 50 25.00000 0  ! bank 1"},
        {"a table", "table ireso 4\n! my points\n   2\n 10 0.1 0.01\n 20\t0.2 0.02\n", 1489, 1, 8,
         "0.03", " 20\t0.2 0.030000"},
    };
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("mine.irf", c.text);
        Run([&] {
            winkit::Dlg_Put_Text(1460, "mine");
            winkit::Dlg_Press_Button(1459);
            winkit::Dlg_Press_Button(1458);
            EXPECT_EQ(Read_File("mine.irf"), c.text);
            winkit::Dlg_Grid_Put_Text(c.grid, c.row, c.column, c.typed);
            winkit::Dlg_Press_Button(1458);
            winkit::Dlg_Press_Button(1486);
        });
        EXPECT_EQ(boxes, std::vector<std::string>{});
        const std::string saved = Read_File("mine.irf");
        const std::vector<std::size_t> changed = save_table::Changed_Lines(c.text, saved);
        ASSERT_EQ(changed.size(), 1u) << saved;
        EXPECT_EQ(save_table::Lines_Of(saved)[changed[0]], c.line);
        EXPECT_TRUE(save_table::Same_Line_Ends(c.text, saved));
    }
}

}  // namespace
