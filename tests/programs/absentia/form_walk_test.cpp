// The walk of absentia's forms: its window's one dialog, whose numbers (the six of the cell, the
// wavelength, the threshold, n sigma, the maximum angle and the FWHM factor) each refuse every
// damaged form of a number, naming the field, with the job kept and no report written; the
// valid forms are read whole. The code, the title and the reflection file hold texts.
#include "support/form_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checker_job.h"
#include "checker_window.h"
#include "messages/messages_window.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace absentia;

std::vector<double> Values(std::initializer_list<float> v) {
    return std::vector<double>(v.begin(), v.end());
}

std::vector<form_walk::Form> Absentia_Forms() {
    const Checker_Job_Record& j = Checker_Job;
    // Every value here is above zero, and a cell's length is as good an angle: each valid form
    // stands for a value the run takes anywhere.
    const std::vector<number_forms::Valid> positive = {{"95.5", 95.5, false},
                                                       {"9.55E1", 95.5, false},
                                                       {"+96", 96.0, false},
                                                       {"9.550000000000000000e+01", 95.5, false}};
    const std::vector<number_forms::Valid> small = {{".5", 0.5, false},
                                                    {"5.E-1", 0.5, false},
                                                    {"+2", 2.0, false},
                                                    {"1.500000000000000000e+00", 1.5, false}};
    // What a run may find of a job read whole: too few reflections for the values, a cell the
    // metrics refuse, or a sphere of more than a calculation takes.
    const std::vector<std::string> found = {"Too few GOOD reflections!", "Bad Cell Parameters!",
                                            "The powder merit would generate more than"};
    const auto powder = [] { wk::Dlg_User_Combo(Layout_List, 4); };
    form_walk::Number_Control cell{
        .id = Cell_Field, .count = 6, .good = "7.1 9.3 11.2 90 104.5 90", .confirm = Run_Button};
    cell.valid = positive;
    cell.prepare = powder;
    cell.after = found;
    cell.held = [&j] {
        return Values({j.Cell(1), j.Cell(2), j.Cell(3), j.Angles(1), j.Angles(2), j.Angles(3)});
    };
    const auto one = [&](int id, const char* good, const std::vector<number_forms::Valid>& valid,
                         std::function<void()> prepare, std::function<float()> held) {
        form_walk::Number_Control c{.id = id, .good = good, .confirm = Run_Button};
        c.valid = valid;
        c.prepare = std::move(prepare);
        c.after = found;
        c.held = [held] { return Values({held()}); };
        return c;
    };
    const auto single = [] { wk::Dlg_User_Combo(Layout_List, 1); };
    return {
        {.title = "absentia Program",
         .numbers = {cell,
                     one(Wavelength_Field, "1.5406", small, powder, [&j] { return j.Wavelength; }),
                     one(Threshold_Field, "3", small, powder, [&j] { return j.Threshold; }),
                     one(Max_Angle_Field, "40", positive, powder, [&j] { return j.Max_Angle; }),
                     one(FWHM_Factor_Field, "1.5", small, powder, [&j] { return j.FWHM_Factor; }),
                     one(N_Sigma_Field, "3", small, single, [&j] { return j.N_Sigma; })},
         .texts = {{Code_Field}, {Title_Field}, {Reflection_File_Field}},
         .window = true}};
}

class Absentia_Form_Walk : public ::testing::Test {
  protected:
    fs::path dir, previous;
    void SetUp() override {
        previous = fs::current_path();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("absentia form walk." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        unsetenv("MARLINDE");
        quarnel::Close_Info_Window();
        fs::copy_file(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl", dir / "p21c.hkl");
        console_test::Write_File(dir / "mono.qkf",
                                 "TITL  monoclinic powder\nFILE  p21c.hkl\nSYST m\nCENT n\nPOWD\n"
                                 "LAMB 1.5406\nCELL 7.1 9.3 11.2 90 104.5 90\nANGM 40\nDFWH 1.5\n"
                                 "THRE 3\n");
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        quarnel::Close_Info_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(Absentia_Form_Walk, EveryNumberOfTheDialogIsReadWholeOrRefusedNamingItsField) {
    const window_test::Own_Walk_Places places(dir / "home", false);
    Start_Checker_Window({(dir / "mono.qkf").string()});
    ASSERT_EQ(fs::current_path(), dir);
    const form_walk::Walk walk = form_walk::Walk_Forms(
        Absentia_Forms(),
        {.leave_out = {"Exit"}, .stand_ins = dir / "walk bin", .push_buttons = true});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached, std::vector<std::string>{"absentia Program: the main window"});
}

}  // namespace
