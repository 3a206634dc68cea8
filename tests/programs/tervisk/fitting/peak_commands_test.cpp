// The Calculations menu's search and fitting commands, offscreen with scripted dialogs: a
// synthetic pattern searched for peaks and background, the fitting peaks seeded with their
// widths, the constant-wavelength dialog accepted and the fit shown with observed, calculated
// and difference curves and marks at the fitted positions; the detection limits and failures.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "fit_test_support.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_peak_commands.h"
#include "fitting/tvsk_peak_files.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_peak_search.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_reflection_marks.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "tvsk_main.h"

namespace {

using namespace tervisk;
using tervisk_test::Fitting_Test;

constexpr double Deg = 3.141592653589793 / 180.0;

// Profile 1: pseudo-Voigt-like Gaussian copper doublets on a flat background with Poisson
// noise, abscissa 2theta.
void Put_Doublets(const std::vector<std::pair<double, double>>& peaks, double x0, double x1,
                  double step = 0.02, double fwhm = 0.1, double bg = 200.0) {
    Profile_Store& s = Store();
    s.nperfiles = 1;
    Diffraction_Pattern& p = s.Profiles[1];
    Clear_Profile(p);
    const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
    quarnel::Allocate_Pattern_Arrays(p, n);
    std::mt19937 gen(3);
    const double sg = fwhm / std::sqrt(8.0 * std::log(2.0));
    for (int i = 1; i <= n; ++i) {
        const double x = x0 + step * (i - 1);
        double y = bg;
        for (const auto& [t, h] : peaks) {
            const double t2 = 2.0 * std::asin(1.54439 / 1.540599 * std::sin(t * 0.5 * Deg)) / Deg;
            y += h * std::exp(-0.5 * std::pow((x - t) / sg, 2)) +
                 0.5 * h * std::exp(-0.5 * std::pow((x - t2) / sg, 2));
        }
        p.x(i) = static_cast<float>(x);
        p.y(i) = static_cast<float>(std::poisson_distribution<int>(y)(gen));
        p.sigma(i) = std::max(p.y(i), 1.0f);
    }
    p.npts = n;
    p.step = static_cast<float>(step);
    p.scat_var = "2theta";
    p.title = "two doublets";
    p.xmin = p.x(1), p.xmax = p.x(n);
    p.ymin = bg * 0.8f, p.ymax = static_cast<float>(bg + 6000);
    p.wavelengths(1) = 1.540599f;
    s.Extras[1].kind = "DATA";
    s.Extras[1].filename = "doublets.dat";
    Graph().Plot_Xmin = static_cast<float>(x0);
    Graph().Plot_Xmax = static_cast<float>(x1);
}

class Peak_Commands : public Fitting_Test {
  protected:
    void SetUp() override {
        Fitting_Test::SetUp();
        Peak_Fit().Intensities_Integrated = false;
        Store().N_Selected_Peaks = Store().N_Background_Points = 0;
        Search_Settings() = Search_Conditions{};
        winkit::Set_Dialog_Responder([this](int number) {
            dialogs.push_back(number);
            if (number == 148) {
                if (peak_type > 0) winkit::Dlg_Put_Check(1019 + peak_type, true);
                winkit::Dlg_Press_Button(answer_148);
            } else if (number == 149) {
                winkit::Dlg_Press_Button(1);
            } else if (number == 170 || number == 178) {
                if (on_fit_dialog) on_fit_dialog();
                winkit::Dlg_Press_Button(1);
            }
        });
    }
    void TearDown() override {
        Search_Settings() = Search_Conditions{};
        Fitting_Test::TearDown();
    }
    std::vector<int> dialogs;
    int peak_type = 2;
    int answer_148 = 1;
    std::function<void()> on_fit_dialog;
};

TEST_F(Peak_Commands, search_seed_and_fit_end_to_end) {
    Put_Doublets({{52.3, 3000}, {58.7, 5000}}, 51.0, 60.0);
    Store().Extras[1].filepath = scratch.path().string();
    ASSERT_TRUE(Peak_Fit_Command(40092));  // peak detection, copper doublets
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(Store().N_Selected_Peaks, 2);
    EXPECT_NEAR(Fitting().Selected_Peaks[1].Peak_Position, 52.3f, 0.01f);
    EXPECT_NEAR(Fitting().Selected_Peaks[2].Peak_Position, 58.7f, 0.01f);
    EXPECT_FLOAT_EQ(Fitting().Fit_Lambda[2], 1.54439f);
    EXPECT_TRUE(Peak_Fit().Peaks_From_Search);
    ASSERT_TRUE(Peak_Fit_Command(40159));  // background detection
    ASSERT_GE(Store().N_Background_Points, 3);
    ASSERT_TRUE(Peak_Fit_Command(40194));  // the fitting peaks with their widths
    EXPECT_EQ(Fitting().N_Fit_Peaks, 2);
    for (int k = 1; k <= 2; ++k) {
        const Fit_Peak_Record& p = Fitting().Fit_Peaks[static_cast<std::size_t>(k)];
        EXPECT_TRUE(p.Pointed);
        EXPECT_TRUE(p.Width_Marked);
        EXPECT_NEAR(p.Width_Shift, 0.1f, 0.03f) << "the estimated FWHM of peak " << k;
    }
    // The dialog takes the estimated FWHMs as the shifts of a zero width law and heights as
    // integrated intensities (height 1.6064467 FWHM).
    on_fit_dialog = [] {
        EXPECT_NEAR(winkit::Dlg_Grid_Get_Text(1625, 1, 4).empty() ? 0.0 : std::stod(winkit::Dlg_Grid_Get_Text(1625, 1, 4)),
                    (Fitting().Fit_Peaks[1].Intensity) * 1.6064467 * Fitting().Fit_Peaks[1].Width_Shift, 1.0);
        winkit::Dlg_Grid_Put_Real(1615, 1, 9, 0.5, "(f8.3)");  // Eta0
        winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_cw_fit_dialog.png");
    };
    dialogs.clear();
    ASSERT_TRUE(Peak_Fit_Command(40150));
    EXPECT_EQ(dialogs, std::vector<int>{170});
    EXPECT_TRUE(Fitting().Fit_Result_Available);
    const auto& v = Peak_Fit().Fit_State;
    const int nbac = Peak_Fit().N_Fit_Background;
    const float p1 = v.value(10 + nbac), p2 = v.value(14 + nbac);
    EXPECT_NEAR(p1, 52.3f, 0.005f);
    EXPECT_NEAR(p2, 58.7f, 0.005f);
    // The plot: observed, calculated and difference curves, a mark at each fitted position.
    const winkit::Drawn_Picture& pic = Graph().Graph_Bitmap->Plot_Record();
    ASSERT_GE(pic.curves.size(), 3u);
    int marks = 0;
    for (const auto& s : pic.segments)
        if (s.x1 == s.x2 && (std::fabs(s.x1 - p1) < 1e-4 || std::fabs(s.x1 - p2) < 1e-4)) ++marks;
    EXPECT_EQ(marks, 2);
    const Diffraction_Pattern& p = Store().Profiles[1];
    ASSERT_TRUE(p.ycalc.allocated());
    // The stored height is the integrated intensity over 1.6064467 times the whole FWHM.
    const float H = CW_Peak_FWHM(1);
    EXPECT_NEAR(Fitting().Fit_Peaks[1].Intensity, v.value(11 + nbac) / (1.6064467f * H), 1e-3f);
    EXPECT_TRUE(std::isfinite(Fitting().Fit_Peaks[1].Intensity));
    // A second start does not seed again: it opens the dialog on the stored values, the
    // stored heights turned back into the fitted integrated intensities.
    dialogs.clear();
    const double fitted = v.value(11 + nbac);
    double shown = 0.0;
    on_fit_dialog = [&shown] {
        const std::string t = winkit::Dlg_Grid_Get_Text(1625, 1, 4);
        shown = t.empty() ? 0.0 : std::stod(t);
    };
    Peak_Fit_Command(40150);
    EXPECT_EQ(dialogs, std::vector<int>{170});
    EXPECT_NEAR(shown, fitted, 1e-3 * std::fabs(fitted) + 0.01);
}

TEST_F(Peak_Commands, detection_cases) {
    Put_Doublets({{52.3, 3000}, {58.7, 5000}}, 51.0, 60.0);
    // Cancel changes neither the conditions nor the tables.
    answer_148 = 2;
    Search_Settings().peak_threshold = 0.03f;
    bool failed = false;
    std::string message;
    Detect_Peaks(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Cancelled");
    EXPECT_FLOAT_EQ(Search_Settings().peak_threshold, 0.03f);
    EXPECT_EQ(Store().N_Selected_Peaks, 0);
    // Satellites with copper doublets leave the wavelengths.
    answer_148 = 1;
    Fitting().Fit_Lambda = {0.0f, 9.0f, 9.0f};
    Detect_Satellites(failed, message);
    EXPECT_FALSE(failed) << message;
    EXPECT_FLOAT_EQ(Fitting().Fit_Lambda[1], 9.0f);
    // A search that fails reports the search's text; the table keeps what it had.
    const int before = Store().N_Selected_Peaks;
    Graph().Plot_Xmin = 70.0f, Graph().Plot_Xmax = 70.01f;
    Store().Profiles[1].npts = 3;
    Detect_Peaks(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_NE(message.find("background points is too low"), std::string::npos);
    EXPECT_EQ(Store().N_Selected_Peaks, before);
}

// The same road through the main window's commands: the window shows the fit.
TEST_F(Peak_Commands, the_main_window_shows_the_fit) {
    setenv("HOME", scratch.path().c_str(), 1);
    unsetenv("MARLINDE");
    Start_Workbench({});
    Put_Doublets({{52.3, 3000}, {58.7, 5000}}, 51.0, 60.0);
    Store().Extras[1].filepath = scratch.path().string();
    Set_Mode_Single();
    Graph().Plot_Xmin = 51.0f, Graph().Plot_Xmax = 60.0f;
    for (int command : {40092, 40159, 40150}) ihand_winroot(command);
    EXPECT_EQ(dialogs, (std::vector<int>{148, 149, 170}));
    ASSERT_TRUE(Fitting().Fit_Result_Available);
    const winkit::Drawn_Picture& pic = Graph().Graph_Bitmap->Plot_Record();
    EXPECT_GE(pic.curves.size(), 3u);
    const int nbac = Peak_Fit().N_Fit_Background;
    int marks = 0;
    for (const auto& seg : pic.segments)
        for (int k = 0; k < 2; ++k)
            if (seg.x1 == seg.x2 && std::fabs(seg.x1 - Peak_Fit().Fit_State.value(10 + nbac + 4 * k)) < 1e-4) ++marks;
    EXPECT_EQ(marks, 2);
    EXPECT_TRUE(winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) +
                                                 "/tervisk_cw_fit_window.png"));
    winkit::Close_Main_Window();
}

// More than 300 peaks: refused, the detected-peak table as it was.
TEST_F(Peak_Commands, more_than_300_peaks_are_refused) {
    std::vector<std::pair<double, double>> peaks;
    for (int k = 0; k < 310; ++k) peaks.push_back({10.2 + 0.5 * k, 2000.0});
    peak_type = 1;
    Put_Doublets({}, 10.0, 166.0, 0.02, 0.1, 200.0);
    Diffraction_Pattern& p = Store().Profiles[1];
    const double s = 0.1 / std::sqrt(8.0 * std::log(2.0));
    for (int i = 1; i <= p.npts; ++i) {
        double y = 200.0;
        for (const auto& [t, h] : peaks)
            if (std::fabs(p.x(i) - t) < 1.0) y += h * std::exp(-0.5 * std::pow((p.x(i) - t) / s, 2));
        p.y(i) = static_cast<float>(y);
    }
    Store().N_Selected_Peaks = 2;
    Fitting().Selected_Peaks[1] = {1.0f, 2.0f, 3.0f};
    bool failed = false;
    std::string message;
    Detect_Peaks(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Maximum number of peaks reached!");
    EXPECT_EQ(Store().N_Selected_Peaks, 2);
    EXPECT_FLOAT_EQ(Fitting().Selected_Peaks[1].Peak_Position, 1.0f);
}

// The peaks found on the patterns go with them: once the patterns are cleared (Reset, or new
// ones read in their place), no peak is left for a peak file, which would otherwise hold the
// positions of the patterns before.
TEST_F(Peak_Commands, clearing_the_patterns_clears_their_peaks) {
    Put_Doublets({{52.3, 3000}, {58.7, 5000}}, 51.0, 60.0);
    Store().Extras[1].filepath = scratch.path().string();
    ASSERT_TRUE(Peak_Fit_Command(40092));
    ASSERT_EQ(Store().N_Selected_Peaks, 2);
    Clear_All_Profiles();
    EXPECT_EQ(Store().N_Selected_Peaks, 0);
    Put_Doublets({{45.0, 2000}}, 44.0, 46.0);
    boxes.clear();
    bool failed = false;
    std::string message;
    Write_Peaks_File("GanterixFormat", failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "No peaks has been selected");
}

TEST_F(Peak_Commands, seeded_widths_cases) {
    // No background points: the range is the visible window with two points at its ends.
    Put_Doublets({{52.3, 3000}}, 51.0, 54.0);
    Graph().Plot_Xmin = 51.5f, Graph().Plot_Xmax = 53.5f;
    Store().N_Selected_Peaks = 3;
    Fitting().Selected_Peaks[1] = {51.8f, 600.0f, 200.0f};
    Fitting().Selected_Peaks[2] = {52.3f, 3200.0f, 200.0f};
    Fitting().Selected_Peaks[3] = {53.2f, 205.0f, 200.0f};
    Store().Profiles[1].scat_var = "d-space";  // neither 2theta nor tof: widths kept
    Fitting().Fit_Peaks[1].Width_Shift = 0.1f;
    Fitting().Fit_Peaks[2].Width_Shift = -1.0f;
    Fitting().Fit_Peaks[3].Width_Shift = 0.3f;
    dialogs.clear();
    Detect_Fit_Peaks();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Store().N_Background_Points, 2);
    EXPECT_FLOAT_EQ(Fitting().Background_Points[1].Position, 51.5f);
    EXPECT_FLOAT_EQ(Fitting().Background_Points[2].Position, 53.5f);
    EXPECT_FLOAT_EQ(Fitting().Fit_Range_Low_X, 51.5f);
    EXPECT_EQ(Fitting().N_Fit_Peaks, 3);
    EXPECT_FLOAT_EQ(Fitting().Fit_Peaks[2].Width_Shift, 0.2f);
    EXPECT_FLOAT_EQ(Fitting().Fit_Peaks[2].Position, 52.3f);
}

TEST_F(Peak_Commands, fitting_path_by_abscissa) {
    Put_Doublets({{52.3, 3000}}, 51.0, 54.0);
    Store().Profiles[1].scat_var = "d-space";
    Store().N_Background_Points = 2;
    Store().N_Selected_Peaks = 1;
    Fitting().Fit_Peaks_Prepared = true;
    Start_Repeat_Refinement();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Fitting procedure is not available for this type of data");
    // Without background points the dialog refuses to start.
    boxes.clear();
    Store().Profiles[1].scat_var = "2Theta";
    Store().N_Background_Points = 0;
    dialogs.clear();
    Start_Repeat_Refinement();
    EXPECT_TRUE(dialogs.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: The background line is not yet selected!");
}

// The centres (fractions of the window, from its bottom left) of the filled ellipses drawn
// over the plot in one colour.
std::vector<std::array<double, 2>> Ellipse_Centres(int colour) {
    std::vector<std::array<double, 2>> out;
    for (const winkit::Drawn_Shape& d : Window_Picture()->Record()) {
        if (d.kind != winkit::Shape_Kind::Polygon || d.colour != colour || d.fpoints.empty())
            continue;
        double x = 0, y = 0;
        for (const auto& q : d.fpoints) x += q[0], y += q[1];
        out.push_back(
            {x / static_cast<double>(d.fpoints.size()), y / static_cast<double>(d.fpoints.size())});
    }
    return out;
}

// Where a point of the plot window lies, as fractions of the window.
std::array<double, 2> Window_Fraction(double x, double y) {
    const Graph_State& g = Graph();
    return {0.15 + 0.7 * (x - g.Plot_Xmin) / (g.Plot_Xmax - g.Plot_Xmin),
            0.15 + 0.7 * (y - g.Plot_Ymin) / (g.Plot_Ymax - g.Plot_Ymin)};
}

int Count_Near(const std::vector<std::array<double, 2>>& centres, std::array<double, 2> at) {
    return static_cast<int>(std::count_if(centres.begin(), centres.end(), [&](const auto& c) {
        return std::fabs(c[0] - at[0]) < 1e-3 && std::fabs(c[1] - at[1]) < 1e-3;
    }));
}

// Whether the window's picture holds a segment of the colour joining two points (data units).
bool Has_Segment(int colour, double x1, double y1, double x2, double y2) {
    const auto& segments = Window_Picture()->Plot_Record().segments;
    const auto same = [](double u, double v) {
        return std::fabs(u - v) <= 1e-4 * (1.0 + std::fabs(v));
    };
    return std::any_of(segments.begin(), segments.end(), [&](const winkit::Drawn_Segment& d) {
        if (d.colour != colour) return false;
        return (same(d.x1, x1) && same(d.y1, y1) && same(d.x2, x2) && same(d.y2, y2)) ||
               (same(d.x1, x2) && same(d.y1, y2) && same(d.x2, x1) && same(d.y2, y1));
    });
}

// The status bar's own steps in the window: fitting enabled, two clicks on the background for
// the range, a click on each peak top, Start/Repeat Refinement. Each click is drawn over the
// plot as it is made, and the fit runs with the line through the range ends as background.
TEST_F(Peak_Commands, a_fit_by_the_status_bar_steps_alone) {
    setenv("HOME", scratch.path().c_str(), 1);
    unsetenv("MARLINDE");
    Start_Workbench({});
    Put_Doublets({{52.3, 3000}, {58.7, 5000}}, 51.0, 60.0);
    Store().Extras[1].filepath = scratch.path().string();
    // The copper doublet the pattern was made with, as a data file gives it.
    Store().Profiles[1].wavelengths(2) = 1.54439f;
    Store().Profiles[1].wavelengths(3) = 0.5f;
    // No search has set the fitting wavelengths.
    Fitting().Fit_Lambda = {};
    Plot_ReMake();
    ihand_winroot(40095);
    EXPECT_EQ(winkit::Status_Text(1),
              "Select the range for fitting procedure on two Background points");
    auto click = [](float x, float y) {
        using E = winkit::Pane_Event;
        const float gx = tervisk_test::Graphics_X(x), gy = tervisk_test::Graphics_Y(y);
        MouseMovement_Graph2D(E::Mouse_Move, gx, gy);
        MouseMovement_Graph2D(E::Left_Press, gx, gy);
        MouseMovement_Graph2D(E::Left_Release, gx, gy);
    };
    const int marker = RGB(0, 0, 200);
    click(51.2f, 200.0f);
    EXPECT_EQ(winkit::Status_Text(1), "Select now the upper limit on background points");
    EXPECT_EQ(Count_Near(Ellipse_Centres(marker), Window_Fraction(51.2, 200.0)), 1);
    click(59.8f, 200.0f);
    EXPECT_EQ(winkit::Status_Text(1),
              "From now, you only need add/delete peaks into the range defined previously");
    EXPECT_EQ(Count_Near(Ellipse_Centres(marker), Window_Fraction(59.8, 200.0)), 1);
    click(52.3f, 3150.0f);
    click(58.7f, 5150.0f);
    EXPECT_EQ(winkit::Status_Text(1), "A peak was added");
    ASSERT_EQ(Fitting().N_Fit_Peaks, 2);
    // Each peak: its marker, the drop to the line through the range ends (level at 200) and its
    // half-width bar with a marker at each end.
    const auto centres = Ellipse_Centres(marker);
    for (int k = 1; k <= 2; ++k) {
        const Fit_Peak_Record& p = Fitting().Fit_Peaks[static_cast<std::size_t>(k)];
        SCOPED_TRACE(p.Position);
        EXPECT_EQ(Count_Near(centres, Window_Fraction(p.Position, p.Intensity)), 1);
        EXPECT_TRUE(Has_Segment(RGB(0, 0, 255), p.Position, p.Intensity, p.Position, 200.0));
        ASSERT_TRUE(p.Width_Marked);
        // The estimated width of a Gaussian of FWHM 0.1 (its doublet partner lies 0.2 away).
        EXPECT_NEAR(p.Width_Shift, 0.1, 0.04);
        EXPECT_EQ(Count_Near(centres, Window_Fraction(p.Alpha_Shift, p.Beta_Shift)), 1);
        EXPECT_EQ(
            Count_Near(centres, Window_Fraction(2.0 * p.Position - p.Alpha_Shift, p.Beta_Shift)),
            1);
        EXPECT_TRUE(Has_Segment(RGB(0, 0, 255), p.Alpha_Shift, p.Beta_Shift,
                                2.0 * p.Position - p.Alpha_Shift, p.Beta_Shift));
    }
    // The overlay is on the window: a pixel at the first peak's marker is its colour.
    {
        const winkit::Pixel_Buffer px = Window_Picture()->Pixels();
        const auto at =
            Window_Fraction(Fitting().Fit_Peaks[1].Position, Fitting().Fit_Peaks[1].Intensity);
        const int ix = static_cast<int>(at[0] * px.width),
                  iy = static_cast<int>((1.0 - at[1]) * px.height);
        // Beside the drop line through the centre.
        bool seen = false;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) seen = seen || px.At(ix + dx, iy + dy) == marker;
        EXPECT_TRUE(seen) << ix << " " << iy;
    }
    boxes.clear();
    ihand_winroot(40150);
    EXPECT_EQ(boxes.end(), std::find_if(boxes.begin(), boxes.end(), [](const std::string& b) {
                  return b.find("ERROR") != std::string::npos;
              }));
    ASSERT_EQ(dialogs, std::vector<int>{170});
    ASSERT_TRUE(Fitting().Fit_Result_Available) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Peak_Fit().N_Fit_Background, 2);
    EXPECT_NEAR(Fitting().Fit_Peaks[1].Position, 52.3, 0.01);
    EXPECT_NEAR(Fitting().Fit_Peaks[2].Position, 58.7, 0.01);
    EXPECT_NEAR(Fitting().Background_Points[1].Value, 200.0, 10.0);
    // Once a fit result exists the clicks are no longer drawn.
    Redraw_Graph();
    EXPECT_TRUE(Ellipse_Centres(marker).empty());
    winkit::Close_Main_Window();
}

// The background and detected-peak sub-modes draw what their clicks set.
TEST_F(Peak_Commands, background_points_and_detected_peaks_are_drawn) {
    setenv("HOME", scratch.path().c_str(), 1);
    unsetenv("MARLINDE");
    Start_Workbench({});
    Put_Doublets({{52.3, 3000}, {58.7, 5000}}, 51.0, 60.0);
    Plot_ReMake();
    Fitting_Tables& t = Fitting();
    t.Background_Points[1] = {51.5f, 210.0f};
    t.Background_Points[2] = {55.0f, 190.0f};
    t.Background_Points[3] = {59.5f, 205.0f};
    Store().N_Background_Points = 3;
    t.Selected_Peaks[1] = {52.3f, 3100.0f, 200.0f};
    t.Selected_Peaks[2] = {58.7f, 5100.0f, 200.0f};
    Store().N_Selected_Peaks = 2;
    ihand_winroot(40138);
    const auto centres = Ellipse_Centres(RGB(0, 0, 200));
    EXPECT_EQ(centres.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        const auto& b = t.Background_Points[static_cast<std::size_t>(i)];
        EXPECT_EQ(Count_Near(centres, Window_Fraction(b.Position, b.Value)), 1) << i;
        if (i > 1) {
            const auto& a = t.Background_Points[static_cast<std::size_t>(i - 1)];
            EXPECT_TRUE(Has_Segment(RGB(0, 0, 255), a.Position, a.Value, b.Position, b.Value));
        }
    }
    ihand_winroot(40139);
    ihand_winroot(40096);
    EXPECT_TRUE(Ellipse_Centres(RGB(0, 0, 200)).empty());
    for (int i = 1; i <= 2; ++i) {
        const Selected_Peak& p = t.Selected_Peaks[static_cast<std::size_t>(i)];
        EXPECT_TRUE(Has_Segment(RGB(0, 0, 0), p.Peak_Position, Graph().Plot_Ymin, p.Peak_Position,
                                p.Peak_Intensity))
            << i;
    }
    winkit::Close_Main_Window();
}

}  // namespace
