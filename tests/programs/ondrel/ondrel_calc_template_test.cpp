// The simple-calculation template: an empty calculation job, a job made from an imported CIF
// that the console engine runs to its calculated pattern, and a resolution file's profile.

#include <filesystem>

#include "engine/storage/atom_slots.h"
#include "engine/storage/instrument_resolution.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using engine::Pattern_Block;
using engine::Phase_Flags;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

constexpr int Template = 213;

class Calc_Template : public Editor_Test {};

TEST_F(Calc_Template, DefaultValuesWithoutAStructure) {
    Start({});
    scripts[Template] = [] {
        winkit::Dlg_Put_Check(1384, true);  // time of flight
        winkit::Dlg_Press_Button(1);
    };
    winkit::Trigger_Dialog_Command(40018);
    EXPECT_EQ(engine::Dimensions.Number_of_Patterns, 1);
    EXPECT_EQ(Phase_Flags.Nph, 1);
    EXPECT_EQ(Phase_Flags.Nat(1), 0);
    EXPECT_EQ(engine::Run_Controls.Job_Title, "COMM");
    EXPECT_EQ(Pattern_Block.Job(1), -3);
    EXPECT_EQ(Pattern_Block.Uni(1), 1);
    EXPECT_EQ(Pattern_Block.Ls2(1), 4);
    EXPECT_EQ(Pattern_Block.Prf(1), 3);
    EXPECT_TRUE(Job_Is_New);
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40008));
    EXPECT_EQ(winkit::Dialog_Status_Text(3), "Phases:  1");
}

TEST_F(Calc_Template, EmptyResolutionFileNameKeepsTheDialogOpen) {
    Start({});
    scripts[Template] = [this] {
        winkit::Dlg_Put_Check(1450, true);
        winkit::Dlg_User_Change(1450);
        EXPECT_TRUE(winkit::Dlg_Enabled(1370));
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(Template));
        EXPECT_EQ(boxes.back(), "Instrumental Resolution File is necessary...");
        winkit::Dlg_Put_Text(1370, "absent.irf");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(Template));
        winkit::Dlg_Press_Button(2);
    };
    winkit::Trigger_Dialog_Command(40018);
    EXPECT_FALSE(Job_Is_New);
}

// A resolution file the engine's reader would stop at is refused before the job is made anew:
// the dialog stays open and the job in the editor stays as it was.
TEST_F(Calc_Template, AResolutionFileRefusedLeavesTheJob) {
    console_test::Write_File("bad.irf", "D1B ireso 1\nWAVE 1.5406 1.5444x 0.5\n 0 0 0 0 0 0\n");
    Open("garnet");
    scripts[Template] = [this] {
        winkit::Dlg_Put_Check(1450, true);
        winkit::Dlg_User_Change(1450);
        winkit::Dlg_Put_Text(1370, "bad.irf");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(Template));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().rfind("Error reading IRF File! bad.irf, line 2: ", 0), 0u)
            << boxes.back();
        winkit::Dlg_Press_Button(2);
    };
    winkit::Trigger_Dialog_Command(40018);
    EXPECT_EQ(Job_Code(), "garnet");
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "Y3(Fe,Al)5O12 garnet");
    EXPECT_EQ(Phase_Flags.Nat(1), 6);
    EXPECT_FALSE(Job_Is_New);
}

TEST_F(Calc_Template, ResolutionFileOfType5GivesTheTofProfile) {
    console_test::Write_File("bank.irf",
                             "TOF bank ireso 5\nTOFRG 1000.0 5.0 20000.0\nD2TOF 7000.0 -2.0\n"
                             "TWOTH 90.0\nSIGMA 10.0 20.0 1.0\nGAMMA 0.0 1.0 0.0\n"
                             "ALFBE 0.1 0.02 0.1 0.01\n");
    Start({});
    scripts[Template] = [this] {
        winkit::Dlg_Put_Check(1384, true);
        winkit::Dlg_Put_Check(1450, true);
        winkit::Dlg_Put_Text(1370, (scratch_.path() / "bank.irf").string());
        winkit::Dlg_Press_Button(1);
        EXPECT_FALSE(winkit::Dlg_Open(Template))
            << boxes.size() << (boxes.empty() ? "" : boxes.back());
    };
    winkit::Trigger_Dialog_Command(40018);
    EXPECT_EQ(Pattern_Block.Res(1), 5);
    EXPECT_EQ(Pattern_Block.Phase_Npr(1, 1), 9);
    EXPECT_FLOAT_EQ(engine::Instrument_Resolution.Sig1_i(1), 20.0f);
}

#ifdef MARL_PROGRAM
TEST_F(Calc_Template, ImportedStructureRunsInTheEngine) {
    fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", "LaMnO3.cif");
    Start({});
    open_names = {(scratch_.path() / "LaMnO3.cif").string()};
    scripts[Template] = [] {
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1374), 0);
        winkit::Dlg_Press_Button(1452);  // Cif
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1374), 4);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1374, 1, 1), "La1");
        EXPECT_EQ(winkit::Dlg_Get_Text(1373), "P n m a");
        winkit::Dlg_Put_Tab(1388, 2);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(ondrel_test::Picture_Path("calc_template_lamno3")));
        ondrel_test::Expect_Sound_Layout();
        winkit::Dlg_Put_Check(1379, true);  // neutrons
        winkit::Dlg_Press_Button(1);
    };
    winkit::Trigger_Dialog_Command(40018);
    ASSERT_EQ(Phase_Flags.Nat(1), 4);
    EXPECT_EQ(Pattern_Block.Job(1), 3);
    save_names = {(scratch_.path() / "calc.zid").string()};
    winkit::Trigger_Dialog_Command(40009);
    ASSERT_TRUE(fs::exists("calc.zid"));
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"calc"}, winkit::Process_Mode::Hidden_Wait), 0)
        << console_test::Read_File("calc.zid");
    ASSERT_TRUE(fs::exists("calc.prf")) << console_test::Read_File("calc.out");
    EXPECT_GT(fs::file_size("calc.prf"), 1000u);
}
#endif

}  // namespace
