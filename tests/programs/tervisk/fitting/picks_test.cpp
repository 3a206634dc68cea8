// The calculation-mode clicks with synthetic events: the stages of the fitting range, fitting
// peaks added and removed inside it, detected peaks and background points up to the tables'
// limits, deletion of the first entry within the tolerance.

#include <cmath>

#include "fitting/tvsk_picks.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

class Picks : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Clear_Fitting_Data();
        Store().N_Selected_Peaks = Store().N_Background_Points = 0;
        Graph().Plot_Xmin = 0.0f, Graph().Plot_Xmax = 100.0f;
        Graph().Plot_Ymin = 0.0f, Graph().Plot_Ymax = 1000.0f;
    }
    // Profile 1: one Gaussian of FWHM 0.2 at 30 degrees on 100 counts.
    void Put_Peak() {
        Profile_Store& s = Store();
        s.nperfiles = 1;
        Diffraction_Pattern& p = s.Profiles[1];
        Clear_Profile(p);
        quarnel::Allocate_Pattern_Arrays(p, 501);
        for (int i = 1; i <= 501; ++i) {
            p.x(i) = 28.0f + 0.01f * static_cast<float>(i - 1);
            const double d = (p.x(i) - 30.0) / (0.2 / 2.3548);
            p.y(i) = static_cast<float>(100.0 + 1000.0 * std::exp(-0.5 * d * d));
        }
        p.scat_var = "2theta";
    }
};

TEST_F(Picks, fitting_range_stages_and_peaks) {
    Put_Peak();
    Fitting_Tables& t = Fitting();
    Pick_Fitting_Point(29.0f, 100.0f, false);
    EXPECT_TRUE(t.Fit_Range_Low_Set);
    // An upper point at the lower point's x is refused and the stage stays.
    Pick_Fitting_Point(29.0f, 100.0f, false);
    EXPECT_FALSE(t.Fit_Range_High_Set);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("ERROR: The maximal X-value CANNOT", 0), 0u);
    Pick_Fitting_Point(31.0f, 100.0f, false);
    EXPECT_TRUE(t.Fit_Range_High_Set);
    // A peak with its estimated width and marks.
    Pick_Fitting_Point(30.0f, 1100.0f, false);
    ASSERT_EQ(t.N_Fit_Peaks, 1);
    const Fit_Peak_Record& p = t.Fit_Peaks[1];
    EXPECT_NEAR(p.Width_Shift, 0.2f, 0.02f);
    EXPECT_NEAR(p.Alpha_Shift, 30.0f - p.Width_Shift / 2, 1e-5f);
    EXPECT_NEAR(p.Beta_Shift, 600.0f, 1e-3f);
    EXPECT_TRUE(p.Width_Marked);
    // Outside the range: nothing; at the limit itself: inside (time of flight: no width).
    Pick_Fitting_Point(31.5f, 100.0f, true);
    EXPECT_EQ(t.N_Fit_Peaks, 1);
    Pick_Fitting_Point(31.0f, 120.0f, true);
    EXPECT_EQ(t.N_Fit_Peaks, 2);
    EXPECT_FALSE(t.Fit_Peaks[2].Width_Marked);
    // A click within 0.001 of the range from a peak removes it.
    Pick_Fitting_Point(30.0015f, 1100.0f, false);
    EXPECT_EQ(t.N_Fit_Peaks, 1);
    EXPECT_FLOAT_EQ(t.Fit_Peaks[1].Position, 31.0f);
    // At 300 fitting peaks no click changes them.
    boxes.clear();
    t.N_Fit_Peaks = 300;
    Pick_Fitting_Point(31.0f, 120.0f, true);
    EXPECT_EQ(t.N_Fit_Peaks, 300);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The maximum number of peaks to fit was reached!");
}

TEST_F(Picks, detected_peaks_and_background_points) {
    Fitting_Tables& t = Fitting();
    // Into an empty list the peak takes the background at its position (the polyline of the
    // background points).
    Pick_Background_Point(10.0f, 100.0f, true, false);
    Pick_Background_Point(30.0f, 300.0f, true, false);
    Pick_Background_Point(20.0f, 150.0f, true, false);  // sorted in
    ASSERT_EQ(Store().N_Background_Points, 3);
    EXPECT_FLOAT_EQ(t.Background_Points[2].Position, 20.0f);
    Pick_Detected_Peak(25.0f, 900.0f, true, false);
    ASSERT_EQ(Store().N_Selected_Peaks, 1);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[1].Peak_Background, 225.0f);
    // Before the first of one peak: that peak's background; between two: their mean; after
    // the last: the last one's.
    Pick_Detected_Peak(15.0f, 800.0f, true, false);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[1].Peak_Position, 15.0f);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[1].Peak_Background, 225.0f);
    t.Selected_Peaks[1].Peak_Background = 100.0f;
    Pick_Detected_Peak(20.0f, 700.0f, true, false);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[2].Peak_Background, 162.5f);
    Pick_Detected_Peak(40.0f, 700.0f, true, false);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[4].Peak_Background, 225.0f);
    // Deletion takes the first within 1 % of the window, in list order, even when a later
    // one is nearer.
    Pick_Detected_Peak(20.6f, 650.0f, true, false);
    ASSERT_EQ(Store().N_Selected_Peaks, 5);
    Pick_Detected_Peak(20.5f, 0.0f, false, true);
    EXPECT_EQ(Store().N_Selected_Peaks, 4);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[2].Peak_Position, 20.6f);
    Pick_Detected_Peak(20.5f, 0.0f, false, true);
    EXPECT_EQ(Store().N_Selected_Peaks, 3);
    EXPECT_FLOAT_EQ(t.Selected_Peaks[2].Peak_Position, 25.0f);
    Pick_Detected_Peak(60.0f, 0.0f, false, true);
    EXPECT_EQ(boxes.back(), "No peaks found in this position for removing");
    Pick_Background_Point(20.5f, 155.0f, false, true);
    EXPECT_EQ(Store().N_Background_Points, 2);
    Pick_Background_Point(20.5f, 155.0f, false, true);
    EXPECT_EQ(boxes.back(), "No background point found in this position for removing");
    // Both switches equal: nothing.
    Pick_Detected_Peak(50.0f, 1.0f, true, true);
    EXPECT_EQ(Store().N_Selected_Peaks, 3);
}

TEST_F(Picks, the_300th_entry_is_accepted_and_the_301st_refused) {
    for (int i = 1; i <= 301; ++i) {
        Pick_Detected_Peak(static_cast<float>(i) * 0.1f, 10.0f, true, false);
        Pick_Background_Point(static_cast<float>(i) * 0.1f, 10.0f, true, false);
    }
    EXPECT_EQ(Store().N_Selected_Peaks, 300);
    EXPECT_EQ(Store().N_Background_Points, 300);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "The limit number of peaks has been attained!");
    EXPECT_EQ(boxes[1], "The limit number of background points has been attained!");
    for (int i = 2; i <= 300; ++i)
        EXPECT_LT(Fitting().Selected_Peaks[static_cast<std::size_t>(i - 1)].Peak_Position,
                  Fitting().Selected_Peaks[static_cast<std::size_t>(i)].Peak_Position);
}

}  // namespace
