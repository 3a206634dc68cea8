// The fitting dialogs when a value does not do: the box names the field, the dialog stays open
// with everything typed, the tables stay as they were until the values read, and mending the
// field lets the dialog go on. The peaks' integrated intensities enter the fit as shown.

#include <functional>
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_peak_commands.h"
#include "fitting/tvsk_peak_fit.h"
#include "profiles/tvsk_fitting.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using tervisk_test::Fitting_Test;

// A typed cell of a dialog grid.
struct Cell {
    int grid, row, column;
};

// Each case: the cell given a value that does not do, what is typed there, the box it gives,
// and a value that mends it.
struct Refusal {
    const char* what;
    Cell cell;
    const char* typed;
    const char* box;
    const char* mended;
};

class Fit_Dialog : public Fitting_Test {
  protected:
    // Two doublet peaks to fit between background points at 51 and 60 degrees.
    void CW_Job() {
        tervisk_test::Start_Fit_Job({{51.0f, 200.0f}, {60.0f, 210.0f}}, 2);
        Fitting_Tables& t = Fitting();
        t.Fit_Range_Low_Y = 200.0f, t.Fit_Range_High_Y = 210.0f;
        t.Fit_Range_Low_Set = t.Fit_Range_High_Set = true;
        t.Fit_Lambda = {0.0f, 1.5406f, 1.5444f};
        t.Fit_Ka_Ratio = 0.5f;
        t.Fit_Cycles = 10;
        t.Fit_Global_Params = {0.0f, 0.0f, 0.0f, 0.004f, 0.0f, 0.3f, 0.0f};
        const float at[3] = {0.0f, 52.3f, 58.7f};
        for (int k = 1; k <= 2; ++k) {
            Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            p.Position = at[k];
            p.Intensity = 1000.0f * static_cast<float>(k);  // heights
            p.Width_Shift = 0.12f;
            p.Active = 1;
            p.Flags = {0, 1, 1, 0, 0, 0, 0};
        }
        Peak_Fit().Intensities_Integrated = false;
        tervisk_test::Put_Fit_Profile({51.0f, 55.0f, 60.0f}, {200.0f, 300.0f, 210.0f}, "2theta",
                                      "two doublets");
    }
    void TOF_Job() {
        tervisk_test::Start_Fit_Job({{9000.0f, 80.0f}, {11000.0f, 60.0f}}, 2);
        Fitting_Tables& t = Fitting();
        t.Fit_Range_Low_Y = 80.0f, t.Fit_Range_High_Y = 60.0f;
        t.Fit_Range_Low_Set = t.Fit_Range_High_Set = true;
        t.Fit_Dtt1 = 6500.0f;
        t.Fit_Cycles = 10;
        t.Fit_Global_Params = {0.0f, 0.7f, 0.3f, 0.0f, 40.0f, 0.0f, 0.0f};
        for (int k = 1; k <= 2; ++k) {
            Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            p.Position = 9500.0f + 1000.0f * static_cast<float>(k - 1);
            p.Intensity = 3000.0f;
            p.Active = 1;
            p.Flags = {0, 1, 1, 0, 0, 0, 0};
        }
        tervisk_test::Put_Fit_Profile({9000.0f, 10000.0f, 11000.0f}, {80.0f, 90.0f, 60.0f}, "TOF",
                                      "two peaks");
    }

    // Runs the dialog `number` through `edit` (its open) for each case: the bad value typed
    // together with another edit, OK pressed; then the box, the dialog still open with both
    // texts, and the tables as before are checked; then the value mended and OK pressed again.
    void Expect_Refusals(int number, bool (*edit)(), const std::vector<Refusal>& cases,
                         const Cell& other, const char* other_text,
                         const std::function<void()>& job) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.what);
            job();
            boxes.clear();
            const Fitting_Tables before = Fitting();
            bool open_after_box = false, typed_kept = false, other_kept = false;
            std::vector<std::string> seen;
            winkit::Set_Dialog_Responder([&](int n) {
                if (n != number) return;
                winkit::Dlg_Grid_Put_Text(other.grid, other.row, other.column, other_text);
                winkit::Dlg_Grid_Put_Text(c.cell.grid, c.cell.row, c.cell.column, c.typed);
                winkit::Dlg_Press_Button(1);
                seen = boxes;
                open_after_box = winkit::Dlg_Open(number);
                typed_kept =
                    winkit::Dlg_Grid_Get_Text(c.cell.grid, c.cell.row, c.cell.column) == c.typed;
                other_kept =
                    winkit::Dlg_Grid_Get_Text(other.grid, other.row, other.column) == other_text;
                tervisk_test::Expect_Same_Fit_Values(Fitting(), before);
                winkit::Dlg_Grid_Put_Text(c.cell.grid, c.cell.row, c.cell.column, c.mended);
                winkit::Dlg_Press_Button(1);
            });
            EXPECT_TRUE(edit());
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0], c.box);
            EXPECT_EQ(boxes.size(), 1u) << "the mended values are taken without a box";
            EXPECT_TRUE(open_after_box);
            EXPECT_TRUE(typed_kept);
            EXPECT_TRUE(other_kept);
        }
    }
};

TEST_F(Fit_Dialog, a_value_that_does_not_do_keeps_the_constant_wavelength_dialog_open) {
    const std::vector<Refusal> cases = {
        {"an intensity of the background",
         {1624, 2, 2},
         "21o",
         " Error in the Background parameters on line: 2   !\nIntensity: \"21o\" is not a number",
         "210"},
        {"the first wavelength zero",
         {1614, 1, 1},
         "0",
         " Error in the wavelength fields!\nLambda1: a wavelength above 0 is needed",
         "1.5406"},
        {"the second wavelength",
         {1614, 1, 2},
         "1.54,4",
         " Error in the wavelength fields!\nLambda2: \"1.54,4\" is not a number",
         "1.5444"},
        {"an empty profile parameter",
         {1615, 1, 3},
         "",
         " Errors in the Profiles parameters!\nV: no number is given",
         "0"},
        {"an asymmetry parameter",
         {1619, 1, 3},
         "D",
         " Errors in the Asymmetry parameters!\nD_L: \"D\" is not a number",
         "0"},
        {"a shift of a peak",
         {1625, 2, 6},
         "..",
         " Error in the Peak parameters on line: 2   !\nShift-FWHM: \"..\" is not a number",
         "0"},
        {"a peak beyond the last background point",
         {1625, 2, 2},
         "61.25",
         "The refinement cannot start: these peaks lie outside the fitting range 51 to 60, where "
         "no point can constrain them:\nPeak line 2, 2Theta: 61.25\nMove them into the range or "
         "clear their use boxes.",
         "58.7"},
        {"the first background point beyond the last",
         {1624, 1, 1},
         "60.5",
         "The refinement cannot start: the first background point must lie below the last, "
         "which close the fitting range.",
         "51"},
    };
    Expect_Refusals(170, Edit_CW_Fit, cases, {1615, 1, 5}, "0.0031", [this] { CW_Job(); });
    // The W typed beside the refused value is taken with the mended one.
    EXPECT_FLOAT_EQ(Fitting().Fit_Global_Params[3], 0.0031f);
}

TEST_F(Fit_Dialog, a_value_that_does_not_do_keeps_the_time_of_flight_dialog_open) {
    const std::vector<Refusal> cases = {
        {"a global parameter",
         {1053, 1, 7},
         "4O",
         "Profiles values were undefined! Please check it!\nSig_1: \"4O\" is not a number",
         "40"},
        {"a position of the background",
         {1052, 1, 1},
         "",
         " Error in the Background parameters on line: 1   !\nPosition: no number is given",
         "9000"},
        {"a peak before the first background point",
         {1630, 1, 2},
         "8999",
         "The refinement cannot start: these peaks lie outside the fitting range 9000 to 11000, "
         "where no point can constrain them:\nPeak line 1, TOF_Position: 8999\nMove them into "
         "the range or clear their use boxes.",
         "9500"},
    };
    Expect_Refusals(178, Edit_TOF_Fit, cases, {1053, 1, 9}, "1.5", [this] { TOF_Job(); });
    EXPECT_FLOAT_EQ(Fitting().Fit_Global_Params[5], 1.5f);
}

// A coefficient that does not read keeps the dialog; cancelled then, nothing typed is kept.
TEST_F(Fit_Dialog, a_cancelled_dialog_after_a_refusal_stores_nothing) {
    TOF_Job();
    winkit::Set_Dialog_Responder([](int n) {
        if (n != 178) return;
        winkit::Dlg_Put_Text(1631, "six");
        winkit::Dlg_Grid_Put_Text(1052, 2, 2, "66");
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(178));
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_FALSE(Edit_TOF_Fit());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              " Error in the d to TOF coefficient!\nd to TOF Coeff: \"six\" is not a number");
    EXPECT_EQ(Fitting().Fit_Dtt1, 6500.0f);
    EXPECT_EQ(Fitting().Background_Points[2].Value, 60.0f);
}

// A peak whose use box is cleared takes no part, so its row may hold anything.
TEST_F(Fit_Dialog, a_peak_left_out_may_hold_what_does_not_read) {
    CW_Job();
    winkit::Set_Dialog_Responder([](int n) {
        if (n != 170) return;
        winkit::Dlg_Grid_Put_Check(1625, 2, 1, false);
        winkit::Dlg_Grid_Put_Text(1625, 2, 2, "somewhere");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_TRUE(Edit_CW_Fit());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Fitting().Fit_Peaks[2].Active, 0);
    EXPECT_EQ(Fitting().Fit_Peaks[2].Position, 58.7f);
    EXPECT_EQ(Peak_Fit().Fit_State.npar, 9 + 2 + 4);
}

// The grid shows a height as height x 1.6064467 x FWHM; that value is the fit's starting
// integrated intensity, once, and the next opening shows the same number.
TEST_F(Fit_Dialog, the_intensities_shown_are_the_fit_starting_values) {
    CW_Job();
    std::string shown, shown_again;
    winkit::Set_Dialog_Responder([&](int n) {
        if (n != 170) return;
        shown = winkit::Dlg_Grid_Get_Text(1625, 2, 4);
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_TRUE(Edit_CW_Fit());
    const double area = 2000.0 * 1.6064467 * 0.12;  // 385.547208
    EXPECT_NEAR(std::stod(shown), area, 1e-3);
    EXPECT_NEAR(Peak_Fit().Fit_State.value(9 + 2 + 4 + 2), area, 1e-3);
    winkit::Set_Dialog_Responder([&](int n) {
        if (n != 170) return;
        shown_again = winkit::Dlg_Grid_Get_Text(1625, 2, 4);
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_TRUE(Edit_CW_Fit());
    EXPECT_EQ(shown_again, shown);
    EXPECT_NEAR(Peak_Fit().Fit_State.value(9 + 2 + 4 + 2), area, 1e-3);
}

}  // namespace
