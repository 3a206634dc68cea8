// What the fits do with input they cannot use and with fits that do not converge: a range
// without points, a profile with a value that is not a number, the continue question; and the
// time-of-flight dialog's start on the tables.

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/profiles/profile_axial_asym.h"
#include "fit_test_support.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_peak_commands.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_tof_fit.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"

namespace {

using namespace tervisk;
using tervisk_test::Fitting_Test;

class Fit_Input : public Fitting_Test {
  protected:
    void SetUp() override {
        Fitting_Test::SetUp();
        Peak_Fit().Intensities_Integrated = true;
        if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    }
    // One doublet at 30 degrees on 100 counts drawn by the model, 29 to 31 degrees.
    void CW_Job(int cycles) {
        Fitting_Tables& t = Fitting();
        Peak_Fit_Data& d = Peak_Fit();
        d.N_Fit_Background = 2;
        d.Background_Codes.fill(1);
        t.Background_Points[1] = {29.0f, 100.0f};
        t.Background_Points[2] = {31.0f, 100.0f};
        t.Fit_Range_Low_X = 29.0f, t.Fit_Range_High_X = 31.0f;
        t.N_Fit_Peaks = 1;
        t.Fit_Peaks[1].Position = 30.0f, t.Fit_Peaks[1].Intensity = 5000.0f;
        t.Fit_Peaks[1].Width_Shift = 0.02f, t.Fit_Peaks[1].Active = 1;
        t.Fit_Peaks[1].Flags = {0, 1, 1, 1, 1, 0, 0};
        t.Fit_Global_Params = {0.0f, 0.0f, 0.0f, 0.004f, 0.0f, 0.3f, 0.0f};
        t.Fit_Ka_Ratio = 0.5f;
        t.Fit_Lambda = {0.0f, 1.5406f, 1.5444f};
        t.Fit_Cycles = cycles;
        d.Fit_Jobt = 1;
        Load_CW_Vector();
        Profile_Store& s = Store();
        s.nperfiles = 1;
        Diffraction_Pattern& p = s.Profiles[1];
        Clear_Profile(p);
        quarnel::Allocate_Pattern_Arrays(p, 101);
        auto truth = d.Fit_State;
        CW_Switches() = {false, false};
        for (int i = 1; i <= 101; ++i) {
            p.x(i) = 29.0f + 0.02f * static_cast<float>(i - 1);
            Calc_CW_Profile(i, p.x(i), p.y(i), truth, false);
            p.y(i) = std::round(p.y(i) * (1.0f + 0.05f * std::sin(static_cast<float>(i))));
            p.sigma(i) = p.y(i);
        }
        p.title = "one doublet";
        t.Fit_Peaks[1].Position = 30.03f;  // a start the fit must move
        Load_CW_Vector();
    }
};

TEST_F(Fit_Input, a_range_without_points_leaves_the_tables) {
    CW_Job(20);
    Fitting().Fit_Range_Low_X = 50.0f, Fitting().Fit_Range_High_X = 50.01f;
    const float before = Fitting().Fit_Peaks[1].Position;
    int failure = 0;
    Fit_CW_Peaks(Path("a.dat"), Store().Profiles[1], failure);
    EXPECT_EQ(failure, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "No point of the profile lies inside the fitting range!");
    EXPECT_FLOAT_EQ(Fitting().Fit_Peaks[1].Position, before);
    EXPECT_FALSE(Fitting().Fit_Result_Available);
    EXPECT_FALSE(std::filesystem::exists(Path("a_new.pik")));
}

// An observation that is not a number takes no part in the fit and keeps its place in the
// calculated curve; nothing stored is not a number.
TEST_F(Fit_Input, an_observation_that_is_not_a_number_is_left_out) {
    CW_Job(20);
    Diffraction_Pattern& p = Store().Profiles[1];
    p.y(40) = std::numeric_limits<float>::quiet_NaN();
    int failure = 0;
    Fit_CW_Peaks(Path("b.dat"), p, failure);
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(Peak_Fit().Fit_Npts, 98);  // 99 inside the range, one left out
    const auto& v = Peak_Fit().Fit_State;
    for (int i = 1; i <= v.npar; ++i) EXPECT_TRUE(std::isfinite(v.value(i)) && std::isfinite(v.sigma(i))) << v.name(i);
    EXPECT_NEAR(v.value(12), 30.0f, 0.005f);
    EXPECT_TRUE(std::isfinite(Fitting().Fit_Peaks[1].Intensity));
    for (int i = 41; i <= 99; ++i) EXPECT_TRUE(std::isfinite(p.ycalc(i))) << i;
}

TEST_F(Fit_Input, an_unconverged_fit_asks_whether_to_go_on) {
    CW_Job(1);
    box_answer = winkit::Result_No;
    int failure = 0;
    Fit_CW_Peaks(Path("c.dat"), Store().Profiles[1], failure);
    EXPECT_EQ(failure, 0);
    int questions = 0;
    for (const auto& b : boxes) questions += b == "Convergence not reached! Do you want to continue?";
    EXPECT_EQ(questions, 1);
    // Answered No: the values of the one cycle are reported and stored like converged ones.
    EXPECT_TRUE(Fitting().Fit_Result_Available);
    EXPECT_TRUE(std::filesystem::exists(Path("c_new.pik")));
    // Answered Yes, with enough cycles for the second run to converge: asked once more at most.
    boxes.clear();
    box_answer = winkit::Result_Yes_Or_OK;
    CW_Job(1);
    Peak_Fit().Fit_Conditions.ncyc = 1;
    Fit_CW_Peaks(Path("d.dat"), Store().Profiles[1], failure);
    EXPECT_NEAR(Peak_Fit().Fit_State.value(12), 30.0f, 0.01f);
}

TEST_F(Fit_Input, time_of_flight_dialog_start) {
    Profile_Store& s = Store();
    Fitting_Tables& t = Fitting();
    s.N_Background_Points = 2;
    s.N_Selected_Peaks = 5;
    t.Fit_Range_Low_X = 9000.0f, t.Fit_Range_Low_Y = 80.0f;
    t.Fit_Range_High_X = 11000.0f, t.Fit_Range_High_Y = 60.0f;
    for (int i = 1; i <= 5; ++i) {
        t.Selected_Peaks[static_cast<std::size_t>(i)] = {9000.0f + 300.0f * i, 1000.0f, 70.0f + i};
        t.Fit_Peaks[static_cast<std::size_t>(i)].Width_Shift = 20.0f + 2.0f * i;
        t.Fit_Peaks[static_cast<std::size_t>(i)].Position = 9000.0f + 300.0f * i;
    }
    Peak_Fit().Peaks_From_Search = true;
    ASSERT_TRUE(Prepare_TOF_Fit());
    // Two background points and five detected peaks: range start, peaks 1 and 3, range end.
    EXPECT_EQ(s.N_Background_Points, 4);
    EXPECT_FLOAT_EQ(t.Background_Points[2].Position, 9300.0f);
    EXPECT_FLOAT_EQ(t.Background_Points[2].Value, 71.0f);
    EXPECT_FLOAT_EQ(t.Background_Points[3].Position, 9900.0f);
    EXPECT_FLOAT_EQ(t.Background_Points[4].Position, 11000.0f);
    // Seeds of a search: dtt1 5000 and Sig-1 from the mean estimated FWHM.
    EXPECT_FLOAT_EQ(t.Fit_Dtt1, 5000.0f);
    const double f = 10000.0 / 2000.0 / 2.35482;
    EXPECT_NEAR(t.Fit_Global_Params[4], f * f * 26.0, 1e-3);
    EXPECT_EQ(t.Fit_Global_Flags[4], 1);
    EXPECT_EQ(t.Fit_Peaks[1].Width_Shift, 0.0f);
    EXPECT_FALSE(Peak_Fit().Peaks_From_Search);
    EXPECT_FLOAT_EQ(t.Fit_Global_Params[1], 0.7f);
    EXPECT_FLOAT_EQ(t.Fit_Global_Params[2], 0.3f);
    // The dialog accepted: the field still shows the coefficient from before the start, and
    // one below 10 is stored as 6000; the names carry their numbers.
    t.Fit_Dtt1 = 5.0f;
    winkit::Set_Dialog_Responder([](int number) {
        if (number == 178) winkit::Dlg_Press_Button(1);
    });
    Peak_Fit().Peaks_From_Search = false;
    ASSERT_TRUE(Edit_TOF_Fit()) << ::testing::PrintToString(boxes);
    EXPECT_FLOAT_EQ(t.Fit_Dtt1, 6000.0f);
    const auto& v = Peak_Fit().Fit_State;
    EXPECT_EQ(v.npar, 6 + 4 + 6 * 5);
    EXPECT_EQ(v.name(10), "background_4");
    EXPECT_EQ(v.name(6 + 4 + 6 * 4 + 1), "TOF___Pos_5");
}

}  // namespace
