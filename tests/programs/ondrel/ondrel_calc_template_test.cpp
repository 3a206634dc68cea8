// The simple-calculation template: an empty calculation job, a job made from an imported CIF
// that the console engine runs to its calculated pattern, whatever job was open before, and a
// resolution file's profile.

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/storage/atom_slots.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/storage/soft_constraints.h"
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

// The lines of `made` that differ from those of `fresh`, each with its number and the line it
// should be.
std::vector<std::string> Lines_That_Differ(const std::string& made, const std::string& fresh) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const auto a = lines(made), b = lines(fresh);
    std::vector<std::string> differ;
    for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        const std::string x = k < a.size() ? a[k] : "(none)", y = k < b.size() ? b[k] : "(none)";
        if (x != y) differ.push_back("line " + std::to_string(k + 1) + ": " + x + " | " + y);
    }
    return differ;
}

// The job the template makes holds nothing of the job open before it: every count and value of
// every phase and pattern is the template's or the CIF's, so that the control file saved is the
// one made with no job open before, and the engine runs it. The user's case first: the garnet
// job with one soft angle restraint, whose count stood in the new phase's line without its
// restraint (the engine refused the file). Then each example job of the suite, of every kind
// (X-rays and neutrons, constant wavelength and time of flight, one pattern and several).
TEST_F(Calc_Template, TheCalculationTakesNothingOfTheJobBefore) {
    fs::copy_file(fs::path(TEST_DATA_DIR) / "LaMnO3.cif", "LaMnO3.cif");
    const fs::path folder = scratch_.path();
    auto calculation = [&] {
        open_names = {(folder / "LaMnO3.cif").string()};
        scripts[Template] = [] {
            winkit::Dlg_Press_Button(1452);     // Cif
            winkit::Dlg_Put_Check(1379, true);  // neutrons
            winkit::Dlg_Press_Button(1);
        };
        winkit::Trigger_Dialog_Command(40018);
        EXPECT_EQ(Phase_Flags.Nph, 1);
        EXPECT_EQ(Phase_Flags.Nat(1), 4);
        EXPECT_EQ(Phase_Flags.Ang(1), 0);
        EXPECT_EQ(Phase_Flags.Dis(1), 0);
        std::error_code ec;
        fs::remove(folder / "calc.zid", ec);
        return Save_As("calc.zid");
    };
    Start({});
    const std::string fresh = calculation();
    ASSERT_FALSE(fresh.empty());

    struct Before {
        const char* what;
        std::function<void()> open;
    };
    const std::vector<Before> jobs = {
        {"garnet with one soft angle restraint",
         [this] {
             Open("garnet");
             auto& sc = engine::Soft_Constraints;
             Phase_Flags.Ang(1) = 1;
             for (int a = 1; a <= 3; ++a) sc.Angle_Atom_Names(1, 1, a) = a == 2 ? "Fe2" : "O6";
             sc.Angle_ITnum(1, 1, 1) = 1;
             sc.Angle_ITnum(1, 1, 2) = 1;
             sc.Angle_Value(1, 1) = 90.0f;
             sc.Angle_Sigma(1, 1) = 1.0f;
             Save_As("garnet_soft.zid");
             Forget_Job();
             Start({"garnet_soft.zid"});
             ASSERT_EQ(Phase_Flags.Ang(1), 1);
         }},
        {"fap", [this] { Open("fap"); }},
        {"lab6", [this] { Open("lab6"); }},
        {"lamno3", [this] { Open("lamno3"); }},
        {"nac, time of flight",
         [this] {
             Copy_Example("nac");
             Start({"nac_tof2.zid"});
         }},
        {"pbso4, neutrons",
         [this] {
             Copy_Example("pbso4");
             Start({"pbso4_n.zid"});
         }},
    };
    for (const Before& job : jobs) {
        SCOPED_TRACE(job.what);
        Forget_Job();
        job.open();
        ASSERT_GE(Phase_Flags.Nph, 1);
        const std::string made = calculation();
        EXPECT_EQ(Lines_That_Differ(made, fresh), std::vector<std::string>{});
        if (std::string(job.what).rfind("garnet", 0) != 0) continue;
        ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"calc"}, winkit::Process_Mode::Hidden_Wait),
                  0)
            << made;
        EXPECT_TRUE(fs::exists("calc.prf")) << console_test::Read_File("calc.out");
    }
}
#endif

}  // namespace
