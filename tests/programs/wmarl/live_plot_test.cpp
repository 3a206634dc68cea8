// The live plot: limits of the plotted range, the caption, one drawing per cycle of a run with
// its curves, and the zoom of the mouse.

#include <QColor>
#include <QImage>
#include <cmath>

#include "support/winkit_pictures.h"
#include "window_test_support.h"

namespace wmarl_test {

using Live_Plot = Window_Test;

namespace {

// A pattern of n points from x0 in steps of dx, all with intensity y, in the run's arrays.
void pattern(int n, float x0, float dx, float y) {
    engine::Deallocate_Refinement_Arrays();
    engine::Dimensions = {1, n + 1, 10, 10, 4};
    engine::Allocate_Refinement_Arrays();
    engine::Pattern_Block.NPTS(1) = n;
    engine::Pattern_Block.Nex(1) = 0;
    engine::Pattern_Block.Int_Flag(1) = false;
    for (int i = 1; i <= n; ++i) {
        engine::Point_Arrays.TXV(i, 1) = x0 + dx * (i - 1);
        engine::Point_Arrays.Y(i, 1) = y;
    }
}

// Pixels of exactly this colour in the drawing pane's picture.
int pixels_of(int colour) {
    const QImage image = winkit_test::Drawing_Pane_Picture();
    const QRgb wanted = QColor(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == wanted;
    return n;
}

}  // namespace

TEST_F(Live_Plot, TheRangeStartsBehindAnExcludedRegion) {
    pattern(551, 5.0f, 0.2f, 50.0f);
    auto& pb = engine::Pattern_Block;
    pb.Plot_Start(1) = 10.0f;
    pb.Plot_End(1) = 120.0f;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 0.0f;
    pb.Excl_High(1, 1) = 15.0f;
    engine::Point_Arrays.Y(6, 1) = 900.0f;  // at 6 degrees, outside the range
    wmarl::Set_Plot_Limits();
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_min, 15.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_max, 115.0f);  // the last point
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_max, 50.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_offset, 0.08f * (50.0f - 50.0f));
}

TEST_F(Live_Plot, ARangeEndingInAnExcludedRegionEndsAtItsLowerLimit) {
    pattern(200, 1000.0f, 50.0f, 10.0f);  // time of flight 1000 to 10950
    auto& pb = engine::Pattern_Block;
    pb.Plot_Start(1) = 1000.0f;
    pb.Plot_End(1) = 10000.0f;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 9000.0f;
    pb.Excl_High(1, 1) = 20000.0f;
    engine::Point_Arrays.Y(150, 1) = 500.0f;  // at 8450, inside the range
    engine::Point_Arrays.Y(190, 1) = 900.0f;  // at 10450, excluded
    engine::Point_Arrays.Y(3, 1) = -40.0f;    // negative counts do not lower the minimum
    wmarl::Set_Plot_Limits();
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_min, 1000.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_max, 9000.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_min, 0.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_max, 500.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_offset, 40.0f);
}

TEST_F(Live_Plot, IntegratedDataStartAtZeroAndSpanAllPoints) {
    pattern(10, 0.1f, 0.05f, 30.0f);
    engine::Pattern_Block.Int_Flag(1) = true;
    engine::Pattern_Block.Plot_Start(1) = 0.3f;  // not used for integrated data
    engine::Point_Arrays.Y(4, 1) = 75.0f;
    wmarl::Set_Plot_Limits();
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_min, 0.1f - 0.02f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_max, 0.1f + 9 * 0.05f + 0.02f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_min, 0.0f);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.y_max, 75.0f);
    // The flag outlives the run's arrays: a later test's run of profile data must not meet it.
    engine::Pattern_Block.Int_Flag(1) = false;
}

TEST_F(Live_Plot, TheCaptionNamesTemperatureCycleChiSquareAndDataFile) {
    open_window();
    pattern(20, 10.0f, 1.0f, 5.0f);
    engine::Pattern_Block.Sample_Temperature(1) = 300.0f;
    engine::Pattern_Block.Pattern_Chi2(1) = 2.345f;
    engine::Pattern_Block.Plot_Start(1) = 10.0f;
    engine::Pattern_Block.Plot_End(1) = 30.0f;
    engine::Phase_Flags.Nph = 1;
    wmarl::Set_Data_File_Name("mno");
    wmarl::Set_Data_File_Ext(".dat");
    engine::Refresh_Live_Plot(12);
    EXPECT_EQ(wmarl::Plot_Caption, "Temperature:   300.00    Cycle: 12     Chi2:  2.35    mno.dat");
    engine::Pattern_Block.Sample_Temperature(1) = 0.0f;
    engine::Refresh_Live_Plot(3);
    EXPECT_EQ(wmarl::Plot_Caption, "Cycle:  3     Chi2:  2.35    mno.dat");
}

TEST_F(Live_Plot, ARefreshOfZeroDrawsNothing) {
    open_window();
    pattern(20, 10.0f, 1.0f, 5.0f);
    const int before = wmarl::Plot_Drawings;
    engine::Refresh_Live_Plot(0);
    EXPECT_EQ(wmarl::Plot_Drawings, before);
    EXPECT_TRUE(wmarl::Plot_Initialised);
}

TEST_F(Live_Plot, ARunRedrawsThePlotOncePerCycleWithItsCurves) {
    job("plot", "cycles 4\nls2 4\nphases 2\n");
    open_window();
    const int before = wmarl::Plot_Drawings;
    choices.push_back((dir / "plot.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(stand_in::Cycles_Run, 4);
    EXPECT_EQ(wmarl::Plot_Drawings - before, 4);
    EXPECT_EQ(wmarl::Plot_Caption, "Cycle:  4     Chi2: 0.375    plot.dat");
    // Observed points red, calculated curve black, difference blue, reflection marks green.
    for (int colour :
         {winkit::Colour_Red, winkit::Colour_Black, winkit::Colour_Blue, winkit::Colour_Green})
        EXPECT_GT(pixels_of(colour), 20) << colour;
    const std::string shot = std::string(TEST_OUTPUT_DIR) + "/wmarl_live_plot.png";
    EXPECT_TRUE(winkit::Save_Main_Window_Picture(shot));
    EXPECT_TRUE(fs::exists(shot));

    // A job that does not ask for the live plot leaves it alone.
    job("quiet", "cycles 2\nls2 0\n");
    const int after = wmarl::Plot_Drawings;
    choices.push_back((dir / "quiet.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    EXPECT_EQ(wmarl::Plot_Drawings, after);
}

TEST_F(Live_Plot, TheMouseZoomsAndTheRightButtonRestores) {
    job("zoom", "cycles 1\nls2 4\n");
    open_window();
    choices.push_back((dir / "zoom.zid").string());
    wmarl::Handle_Command(wmarl::Menu_Load);
    const wmarl::Plot_Limits_Record full = wmarl::Plot_Limits;
    using winkit::Pane_Event;

    // A click without movement does not zoom.
    wmarl::Handle_Pane_Event(Pane_Event::Left_Press, 0.5, 0.5);
    wmarl::Handle_Pane_Event(Pane_Event::Left_Release, 0.5005, 0.5);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_min, full.x_min);

    // The plot area spans 0.15 to 0.85 of the pane: a drag from 0.325 to 0.675 takes the
    // middle half of the x range, in either direction.
    double x1, y1, x2, y2;
    wmarl::Pane_To_Plot(0.325, 0.3, x1, y1);
    wmarl::Pane_To_Plot(0.675, 0.7, x2, y2);
    EXPECT_NEAR(x1, full.x_min + 0.25 * (full.x_max - full.x_min), 1e-3);
    EXPECT_NEAR(x2, full.x_min + 0.75 * (full.x_max - full.x_min), 1e-3);
    for (const auto& [from, to] : {std::pair{0.325, 0.675}, std::pair{0.675, 0.325}}) {
        wmarl::Set_Plot_Limits();
        wmarl::Init_Plot_Area();
        wmarl::Handle_Pane_Event(Pane_Event::Left_Press, from, from == 0.325 ? 0.3 : 0.7);
        wmarl::Handle_Pane_Event(Pane_Event::Mouse_Move, 0.5, 0.5);
        wmarl::Handle_Pane_Event(Pane_Event::Left_Release, to, to == 0.325 ? 0.3 : 0.7);
        EXPECT_NEAR(wmarl::Plot_Limits.x_min, x1, 1e-3);
        EXPECT_NEAR(wmarl::Plot_Limits.x_max, x2, 1e-3);
        EXPECT_NEAR(wmarl::Plot_Limits.y_min, y1, 1e-2);
        EXPECT_NEAR(wmarl::Plot_Limits.y_max, y2, 1e-2);
        EXPECT_NEAR(wmarl::Plot_Limits.y_offset, 0.08 * (y2 - y1), 1e-2);
    }
    wmarl::Handle_Pane_Event(Pane_Event::Right_Press, 0.5, 0.5);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_min, full.x_min);
    EXPECT_FLOAT_EQ(wmarl::Plot_Limits.x_max, full.x_max);
}

TEST_F(Live_Plot, TheMouseDoesNothingBeforeAJobWasLoaded) {
    open_window();
    const int before = wmarl::Plot_Drawings;
    wmarl::Handle_Pane_Event(winkit::Pane_Event::Right_Press, 0.5, 0.5);
    EXPECT_EQ(wmarl::Plot_Drawings, before);
}

}  // namespace wmarl_test
