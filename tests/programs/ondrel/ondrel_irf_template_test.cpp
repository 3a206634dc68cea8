// The resolution-file template: a file saved from the dialog read by the engine's resolution
// reader and loaded back into the dialog, the table layout, and the refusals.

#include "engine/data/resolution_file.h"
#include "numerics/runtime_units.h"
#include "ondrel_test_support.h"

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
    EXPECT_EQ(Read_File("table.irf"),
              "table ireso 4\n!   Points\n   3\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n"
              "        10.0000       0.100000       0.010000\n"
              "        20.0000       0.200000       0.020000\n"
              "        30.0000       0.300000       0.030000\n");
}

// Lines whose values do not read are passed over; the rest of the file is taken.
TEST_F(Irf_Template, BadLinesAreIgnored) {
    Write_File("bad.irf",
               "bad lines ireso 1\nWAVE 1.5406 abc\nPROF\nGEOM XXXX\n# note\nTHRG 5 0.05 120\n"
               "1 2\n 0.1 0.2 0.3 0.4 0.5 0.6\n\x01\x02\x03\n");
    Start({});
    Run([] {
        winkit::Dlg_Put_Text(1460, "bad");
        winkit::Dlg_Press_Button(1459);
        EXPECT_FALSE(winkit::Dlg_Get_Check(1466));  // WAVE
        EXPECT_TRUE(winkit::Dlg_Get_Check(1502));   // THRG
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1503, 1, 3), "120.0000");
        EXPECT_TRUE(winkit::Dlg_Get_Check(1484));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1485, 1, 6), "0.60000");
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

}  // namespace
