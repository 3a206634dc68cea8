// Browsing the numors of the area-detector window: the numor and frame steps and the states of
// their buttons, the numor's information fields, the search in the raw-data tree, the progress
// of a read, the tool-bar modes, and the zoom and cross section made with the mouse.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "base/tvsk_preferences.h"
#include "detector2d_test_support.h"
#include "plot/tvsk_graphics.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_detector2d_browse.h"
#include "raw/tvsk_detector2d_window.h"
#include "rawdata/numor_paths.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_writer.h"
#include "tvsk_main.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
using numor_test::Numor_Writer;
using namespace tervisk;

constexpr int Nx = 32, Ny = 32;

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

struct Numor_Spec {
    int numor = 100;
    int frames = 3;
    std::string scan_type = "omega";
    std::array<double, 3> hkl_min{1.4, -0.5, 2.5}, hkl_max{0, 0, 0};
    std::array<double, 4> angles{5.0, 6.0, 7.0, 30.0};  // phi, chi, omega, 2-theta
    // The frame's moving angles (stored in thousandths, as the instrument writes them).
    std::function<std::vector<double>(int)> scan_angles = [](int f) {
        return std::vector<double>{10000.0 + 100.0 * f};
    };
    // The count of pixel (column i, row j) of frame f.
    std::function<long long(int, int, int)> count = [](int i, int j, int f) {
        return i + 3 * j + 100 * f;
    };
};

// A W7 numor of Nx by Ny pixels.
Numor_Writer w7_numor(const Numor_Spec& s) {
    Numor_Writer w;
    w.R(s.numor);
    w.A(pad("W7  user      28-Dec-26 09:00", 80));
    w.A(pad("Browse test " + std::to_string(s.numor), 72) + pad(s.scan_type, 8));
    std::vector<long long> ints(31, 0);
    ints[1] = 2;
    ints[3] = 4;
    ints[4] = static_cast<long long>(s.scan_angles(1).size());
    ints[6] = s.frames;
    ints[8] = 1;
    ints[23] = Nx * Ny;
    w.I(ints);
    std::vector<double> reals(50, 0.0);
    for (int k = 0; k < 3; ++k) {
        reals[static_cast<std::size_t>(k)] = s.hkl_min[static_cast<std::size_t>(k)];
        reals[static_cast<std::size_t>(21 + k)] = s.hkl_max[static_cast<std::size_t>(k)];
    }
    for (int k = 0; k < 4; ++k)
        reals[static_cast<std::size_t>(3 + k)] = s.angles[static_cast<std::size_t>(k)];
    reals[17] = 1.25;
    const double ub[9] = {0.11, 0.01, 0.0, -0.02, 0.13, 0.0, 0.0, 0.0, 0.09};
    for (int k = 0; k < 9; ++k) reals[static_cast<std::size_t>(8 + k)] = ub[k];
    w.F(reals);
    for (int f = 1; f <= s.frames; ++f) {
        std::vector<double> values{100.0, 1000.0, 50.0 * f};
        for (double a : s.scan_angles(f)) values.push_back(a);
        w.F(values);
        std::vector<long long> counts;
        for (int j = 1; j <= Ny; ++j)
            for (int i = 1; i <= Nx; ++i) counts.push_back(s.count(i, j, f));
        w.I(counts);
    }
    return w;
}

quarnel::Sxtal_Numor_Record record_of(const Numor_Spec& s) {
    quarnel::Sxtal_Numor_Record r;
    r.scan_type = s.scan_type;
    for (std::size_t k = 0; k < 3; ++k) {
        r.hkl_min[k] = static_cast<float>(s.hkl_min[k]);
        r.hkl_max[k] = static_cast<float>(s.hkl_max[k]);
    }
    for (std::size_t k = 0; k < 4; ++k) r.angles[k] = static_cast<float>(s.angles[k]);
    const std::vector<double> a = s.scan_angles(1);
    r.frame_values.resize(static_cast<int>(3 + a.size()), 1);
    for (std::size_t k = 0; k < a.size(); ++k)
        r.frame_values(static_cast<int>(4 + k), 1) = static_cast<float>(a[k] * 0.001);
    return r;
}

TEST(Detector2D_Browse, ReflectionLineAndFrameAngles) {
    struct Case {
        Numor_Spec spec;
        std::string reflection;
        std::array<float, 4> angles;  // 2-theta, omega, chi, phi
    };
    Numor_Spec omega;
    Numor_Spec q;
    q.scan_type = "q-scan";
    q.hkl_min = {0, 0, 1};
    q.hkl_max = {0, 0, 3};
    q.scan_angles = [](int) { return std::vector<double>{40000, 20000, 3000, 4000}; };
    Numor_Spec capital = omega;
    capital.scan_type = "Omega";
    Numor_Spec phi = omega;
    phi.scan_type = "phi";
    phi.hkl_min = {-2.5, 2.5, 123456};
    Numor_Spec wide = q;
    wide.hkl_max = {-1000, 99.94, 999.9};
    for (const Case& c :
         {Case{omega, " ===> hkl: (   1  -1   3)", {30.0f, 10.1f, 6.0f, 5.0f}},
          Case{
              q, " => Q-scan: (  0.0  0.0  1.0) --> (  0.0  0.0  3.0)", {40.0f, 20.0f, 3.0f, 4.0f}},
          Case{capital, " ===> hkl: (   1  -1   3)", {30.0f, 7.0f, 6.0f, 5.0f}},
          Case{phi, " ===> hkl: (  -3   3****)", {30.0f, 7.0f, 6.0f, 10.1f}},
          Case{wide,
               " => Q-scan: (  0.0  0.0  1.0) --> (***** 99.9999.9)",
               {40.0f, 20.0f, 3.0f, 4.0f}}}) {
        const quarnel::Sxtal_Numor_Record r = record_of(c.spec);
        EXPECT_EQ(Reflection_Line(r), c.reflection) << c.spec.scan_type;
        const std::array<float, 4> a = Frame_Angles(r, 1);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(a[k], c.angles[k], 1e-4f) << c.spec.scan_type << k;
    }
    EXPECT_EQ(Angles_Text({30.0f, 10.1f, -6.0f, 12345678.0f}),
              "     30.0000     10.1000     -6.0000************");
    const std::vector<std::string> years = Year_Items(2013);
    ASSERT_EQ(years.size(), 42u);
    EXPECT_EQ(years.front(), "----");
    EXPECT_EQ(years[1], "1973");
    EXPECT_EQ(years.back(), "2013");
}

class Browse_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Detector2D() = Detector2D_State{};
        Detector2D_View() = Detector2D_View_State{};
        Pref().Contour_Type = 4;
        Pref().Contour_Colours = {RGB(255, 255, 255), RGB(230, 230, 230), RGB(0, 0, 255),
                                  RGB(255, 0, 0)};
        winkit::Set_Dialog_Responder([this](int number) { dialogs.push_back(number); });
        winkit::Set_Directory_Responder(
            [this](std::string_view) -> std::optional<std::string> { return data.string(); });
    }
    void TearDown() override {
        winkit::Set_Directory_Responder(nullptr);
        // The window's modes outlive it, as they do in the program: the next test starts anew.
        Detector2D_View() = Detector2D_View_State{};
        Workbench_Test::TearDown();
    }
    // Opens the window, chooses W7 and its directory, reads first..last, then runs the test's
    // part inside the window's loop and closes it.
    void run(int first, int last, const std::function<void(int)>& body) {
        bool looped = false;
        winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
            looped = true;
            ASSERT_TRUE(winkit::Dlg_Select(165));
            tervisk_test::Choose_Detector_Instrument(3);  // W7
            winkit::Dlg_Put_Integer(1582, first);
            winkit::Dlg_Put_Integer(1583, last);
            winkit::Dlg_Press_Button(1584);
            body(handle);
            winkit::Request_Menu_Window_Close(handle);
        });
        ihand_winroot(40169);
        EXPECT_TRUE(looped);
        EXPECT_EQ(Detector2D_Window(), 0);
    }
    int shown() {
        int n = 0;
        winkit::Dlg_Get_Integer(1585, n);
        return n;
    }
    int frame_field() {
        int n = 0;
        winkit::Dlg_Get_Integer(1586, n);
        return n;
    }
    // The enabled states of the four numor step buttons: first, previous, next, last.
    std::string numor_buttons() {
        std::string s;
        for (int id : {2023, 2017, 2019, 2021}) s += winkit::Dlg_Enabled(id) ? '1' : '0';
        return s;
    }
    std::string frame_buttons() {
        std::string s;
        for (int id : {2022, 2016, 2018, 2020}) s += winkit::Dlg_Enabled(id) ? '1' : '0';
        return s;
    }
    fs::path data;
    std::vector<int> dialogs;
};

TEST_F(Browse_Test, NumorStepsSkipMissingFilesAndStopAtTheEnd) {
    data = Path("steps");
    Numor_Spec a;  // 100: the largest count in frames 2 and 3 alike
    a.count = [](int i, int j, int f) { return i == 9 && j == 4 && f >= 2 ? 7000 : i + j; };
    Numor_Spec b;  // 101: a single frame
    b.numor = 101;
    b.frames = 1;
    Numor_Spec c;  // 103: 102 has no file
    c.numor = 103;
    c.frames = 4;
    c.scan_type = "phi";
    c.count = [](int i, int j, int f) { return f == 4 && i == 3 && j == 30 ? 900 : i + j; };
    for (const Numor_Spec& s : {a, b, c})
        w7_numor(s).write(data / ("000" + std::to_string(s.numor)));
    console_test::Write_File((data / "readme").string(), "not a numor");

    run(100, 104, [&](int) {
        ASSERT_EQ(Detector2D().Detector_Numor_Count, 3);
        // The read showed its progress and took the dialog away again.
        EXPECT_NE(std::find(dialogs.begin(), dialogs.end(), 166), dialogs.end());
        EXPECT_FALSE(winkit::Dlg_Open(166));
        EXPECT_EQ(shown(), 100);
        EXPECT_EQ(Detector2D().Current_Frame, 2);  // the first of the two frames of the maximum
        EXPECT_EQ(numor_buttons(), "0011");
        EXPECT_EQ(frame_buttons(), "1111");
        EXPECT_EQ(winkit::Dlg_Get_Text(1588), "Browse test 100");
        EXPECT_EQ(winkit::Dlg_Get_Text(1641), " ===> hkl: (   1  -1   3)");
        EXPECT_EQ(winkit::Dlg_Get_Text(1589), "     30.0000     10.2000      6.0000      5.0000");
        EXPECT_EQ(winkit::Dlg_Get_Text(1590), "omega");
        int frames = 0;
        winkit::Dlg_Get_Integer(1596, frames);
        EXPECT_EQ(frames, 3);

        // Frame steps within 1..3, and the angle of each frame.
        winkit::Dlg_Press_Button(2020);
        EXPECT_EQ(frame_field(), 3);
        EXPECT_EQ(frame_buttons(), "1100");
        EXPECT_EQ(winkit::Dlg_Get_Text(1589), "     30.0000     10.3000      6.0000      5.0000");
        winkit::Dlg_Press_Button(2022);
        EXPECT_EQ(frame_field(), 1);
        EXPECT_EQ(frame_buttons(), "0011");
        winkit::Dlg_Press_Button(2024);
        EXPECT_EQ(frame_field(), 2);

        // Next: the single-frame numor, whose frame buttons stay at frame 1.
        winkit::Dlg_Press_Button(2019);
        EXPECT_EQ(shown(), 101);
        EXPECT_EQ(numor_buttons(), "1111");
        EXPECT_EQ(frame_buttons(), "0011");
        winkit::Dlg_Press_Button(2018);
        EXPECT_EQ(frame_field(), 1);

        // Next again skips 102, which has no file.
        winkit::Dlg_Press_Button(2019);
        EXPECT_EQ(shown(), 103);
        EXPECT_EQ(Detector2D().Current_Frame, 4);
        EXPECT_EQ(winkit::Dlg_Get_Text(1590), "phi");
        EXPECT_EQ(winkit::Dlg_Get_Text(1589), "     30.0000      7.0000      6.0000     10.4000");
        // Past 103 no file follows up to 104: the step ends with its message, 103 stays.
        boxes.clear();
        winkit::Dlg_Press_Button(2019);
        EXPECT_EQ(shown(), 103);
        EXPECT_EQ(Detector2D().Current_Numor_Number, 103);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(
            boxes[0],
            "Searched Numor is not loaded in the list, change the range and re-start reading!");

        // Previous skips 102 back to 101; last shows 103, the last numor with a file.
        winkit::Dlg_Press_Button(2017);
        EXPECT_EQ(shown(), 101);
        winkit::Dlg_Press_Button(2021);
        EXPECT_EQ(shown(), 103);
        EXPECT_EQ(numor_buttons(), "1100");
        winkit::Dlg_Press_Button(2023);
        EXPECT_EQ(shown(), 100);
        EXPECT_EQ(numor_buttons(), "0011");
        // The drawing shows the numor and frame stepped to.
        ASSERT_NE(Detector2D_Picture(), nullptr);
        bool titled = false;
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts)
            titled = titled || t.text == "2D contour plot, Numor:     100  Frame:   2";
        EXPECT_TRUE(titled);

        // The projection sums the frames and turns the frame steps off, "^" left as it was.
        winkit::Dlg_Press_Button(1653);
        EXPECT_TRUE(Detector2D().Projection_View);
        EXPECT_EQ(frame_buttons(), "0000");
        EXPECT_TRUE(winkit::Dlg_Enabled(2024));
        EXPECT_FLOAT_EQ(Detector2D().Image_Data(9, 4), 7000.0f * 2 + 13.0f);
        winkit::Dlg_Press_Button(1653);
        EXPECT_FALSE(Detector2D().Projection_View);
        EXPECT_EQ(frame_buttons(), "1011");
        EXPECT_EQ(Detector2D().View_Frame_Count, 3);
    });
}

TEST_F(Browse_Test, ToolBarModesAndTheirCheckMarks) {
    data = Path("tools");
    Numor_Spec a;
    a.frames = 9;
    a.count = [](int i, int j, int f) { return (f == 7 || f == 9) && i == 2 && j == 2 ? 800 : 1; };
    w7_numor(a).write(data / "000100");
    run(100, 100, [&](int w) {
        auto marks = [&] {
            std::string s;
            for (int id : {40189, 40190, 40181, 40182, 40183, 40184, 40185, 40186, 40187})
                s += winkit::Menu_Window_Checked(w, id) ? '1' : '0';
            return s;
        };
        const Detector2D_View_State& v = Detector2D_View();
        EXPECT_EQ(marks(), "100010010");
        EXPECT_EQ(Detector2D().Current_Frame, 7);
        winkit::Trigger_Menu_Window_Command(w, 40181);
        EXPECT_EQ(v.Companion_Plot_Kind, 1);
        EXPECT_EQ(marks(), "101010001");
        winkit::Trigger_Menu_Window_Command(w, 40182);  // the 3-D kind takes over
        EXPECT_EQ(v.Companion_Plot_Kind, 2);
        EXPECT_EQ(marks(), "100110010");
        winkit::Trigger_Menu_Window_Command(w, 40182);
        EXPECT_EQ(v.Companion_Plot_Kind, 0);
        winkit::Trigger_Menu_Window_Command(w, 40181);
        winkit::Trigger_Menu_Window_Command(w, 40181);  // twice: back to the zoom
        EXPECT_EQ(v.Companion_Plot_Kind, 0);
        EXPECT_EQ(marks(), "100010010");
        // The scales behave as one radio group.
        winkit::Trigger_Menu_Window_Command(w, 40184);
        EXPECT_EQ(Detector2D().Intensity_Scale, 2);
        EXPECT_EQ(marks(), "100001010");
        winkit::Trigger_Menu_Window_Command(w, 40185);
        EXPECT_EQ(Detector2D().Intensity_Scale, 1);
        EXPECT_EQ(marks(), "100000110");
        winkit::Trigger_Menu_Window_Command(w, 40183);
        EXPECT_EQ(marks(), "100010010");

        // The omega scan: frame 1, the frame steps off, the companion kinds ignored.
        winkit::Trigger_Menu_Window_Command(w, 40190);
        EXPECT_EQ(v.Detector_View_Mode, 1);
        EXPECT_EQ(Detector2D().Current_Frame, 1);
        EXPECT_EQ(frame_buttons(), "0000");
        EXPECT_FALSE(winkit::Dlg_Enabled(2024));
        EXPECT_FALSE(winkit::Dlg_Enabled(1586));
        winkit::Trigger_Menu_Window_Command(w, 40181);
        EXPECT_EQ(v.Companion_Plot_Kind, 0);
        EXPECT_EQ(marks(), "010010010");
        // The read-out on the scan: the numor, the frame under the cursor and the intensity.
        const auto lim = v.Image_Limits;
        const double fx = 0.1 + 0.8 * (2.6 - lim[0]) / (lim[1] - lim[0]);
        const double fy = 0.1 + 0.8 * (55.0 - lim[2]) / (lim[3] - lim[2]);
        winkit::Send_Menu_Window_Pane_Event(w, winkit::Pane_Event::Mouse_Move, fx, fy);
        EXPECT_EQ(winkit::Menu_Window_Status(w, 1), " Numor=      100");
        EXPECT_EQ(winkit::Menu_Window_Status(w, 2), " Frame=    3");
        EXPECT_EQ(winkit::Menu_Window_Status(w, 3), " Int=      55.00");
        // Back to the image: the first frame of the largest count, "^" and the field again.
        winkit::Trigger_Menu_Window_Command(w, 40189);
        EXPECT_EQ(v.Detector_View_Mode, 0);
        EXPECT_EQ(Detector2D().Current_Frame, 7);
        EXPECT_TRUE(winkit::Dlg_Enabled(2024));
        EXPECT_TRUE(winkit::Dlg_Enabled(1586));
        EXPECT_EQ(frame_buttons(), "1111");
        EXPECT_EQ(marks(), "100010010");
    });
}

TEST_F(Browse_Test, ZoomAndCrossSection) {
    data = Path("zoom");
    Numor_Spec a;
    a.frames = 2;
    w7_numor(a).write(data / "000100");
    run(100, 100, [&](int w) {
        const Detector2D_View_State& v = Detector2D_View();
        const int frame = Detector2D().Current_Frame;
        // Pane fractions of a point in the plot's units, as the drawing shows it.
        auto at = [&](float px, float py, double& fx, double& fy) {
            const auto l = v.Image_Limits;
            fx = 0.1 + 0.8 * (px - l[0]) / (l[1] - l[0]);
            fy = 0.1 + 0.8 * (py - l[2]) / (l[3] - l[2]);
        };
        auto drag = [&](int window, float x0, float y0, float x1, float y1) {
            double a0 = 0, b0 = 0, a1 = 0, b1 = 0;
            at(x0, y0, a0, b0);
            at(x1, y1, a1, b1);
            winkit::Send_Menu_Window_Pane_Event(window, winkit::Pane_Event::Left_Press, a0, b0);
            winkit::Send_Menu_Window_Pane_Event(window, winkit::Pane_Event::Mouse_Move, a1, b1);
            winkit::Send_Menu_Window_Pane_Event(window, winkit::Pane_Event::Left_Release, a1, b1);
        };
        // The read-out at (10.5, 3.2): the count of column 11, row 3.
        double fx = 0, fy = 0;
        at(10.5f, 3.2f, fx, fy);
        winkit::Send_Menu_Window_Pane_Event(w, winkit::Pane_Event::Mouse_Move, fx, fy);
        EXPECT_EQ(winkit::Menu_Window_Status(w, 3), " X=    10.5000");
        EXPECT_EQ(winkit::Menu_Window_Status(w, 4), " Y=     3.2000");
        char expected[64];
        std::snprintf(expected, sizeof expected, " Int= %10.2f", 11.0 + 9.0 + 100.0 * frame);
        EXPECT_EQ(winkit::Menu_Window_Status(w, 2), expected);
        winkit::Send_Menu_Window_Pane_Event(w, winkit::Pane_Event::Mouse_Move, 0.02, 0.5);
        EXPECT_EQ(winkit::Menu_Window_Status(w, 2), " ");

        // A zoom drag from (5, 6) to (20, 15).
        drag(w, 5.0f, 6.0f, 20.0f, 15.0f);
        EXPECT_NEAR(v.Image_Limits[0], 5.0f, 1e-3f);
        EXPECT_NEAR(v.Image_Limits[1], 20.0f, 1e-3f);
        EXPECT_NEAR(v.Image_Limits[2], 6.0f, 1e-3f);
        EXPECT_NEAR(v.Image_Limits[3], 15.0f, 1e-3f);
        winkit::Save_Menu_Window_Picture(w, std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_zoom.png");
        // A drag that hardly moves across is a click: the part shown stays, however tall.
        drag(w, 8.0f, 7.0f, 8.01f, 14.0f);
        EXPECT_NEAR(v.Image_Limits[0], 5.0f, 1e-3f);
        EXPECT_NEAR(v.Image_Limits[3], 15.0f, 1e-3f);
        // The right button shows the whole detector again.
        winkit::Send_Menu_Window_Pane_Event(w, winkit::Pane_Event::Right_Press, 0.5, 0.5);
        EXPECT_EQ(v.Image_Limits, (std::array<float, 4>{1.0f, 32.0f, 1.0f, 32.0f}));

        // A line in the cross-section kind: 50 values along x = 5, y from 5 to 20, where the
        // frame's counts are 5 + 3 y + 100 f, a plane that the interpolation keeps exact.
        winkit::Trigger_Menu_Window_Command(w, 40181);
        drag(w, 5.0f, 5.0f, 5.0f, 20.0f);
        ASSERT_GT(v.CrossSection_Window, 0);
        ASSERT_NE(Cross_Section_Picture(), nullptr);
        const auto& curves = Cross_Section_Picture()->Plot_Record().curves;
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_EQ(curves[0].y.size(), 50u);
        for (int i = 0; i < 50; ++i) {
            const double y = 5.0 + 15.0 * i / 49.0;
            EXPECT_NEAR(curves[0].y[static_cast<std::size_t>(i)], 5.0 + 3.0 * y + 100.0 * frame,
                        1e-2)
                << i;
        }
        std::vector<std::string> texts;
        for (const auto& t : Cross_Section_Picture()->Plot_Record().texts) texts.push_back(t.text);
        for (const char* t : {"Cross Section", "Pixels", "Intensity"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
        winkit::Save_Menu_Window_Picture(
            v.CrossSection_Window, std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_cross_section.png");
        // A frame step closes the companion, so that it never shows another frame than the image.
        winkit::Dlg_Press_Button(2022);
        EXPECT_EQ(v.CrossSection_Window, -1);
        // A new line opens it again; the right button inside closes it, the image stays.
        drag(w, 3.0f, 3.0f, 25.0f, 10.0f);
        ASSERT_GT(v.CrossSection_Window, 0);
        winkit::Send_Menu_Window_Pane_Event(v.CrossSection_Window, winkit::Pane_Event::Right_Press,
                                            0.5, 0.5);
        EXPECT_EQ(v.CrossSection_Window, -1);
        EXPECT_TRUE(Detector2D().Image_Shown);
        // Left open, it closes with the window.
        drag(w, 3.0f, 3.0f, 25.0f, 10.0f);
        ASSERT_GT(v.CrossSection_Window, 0);
    });
    EXPECT_EQ(Detector2D_View().CrossSection_Window, -1);
}

TEST_F(Browse_Test, SearchANumorInTheDataTree) {
    const fs::path root = Path("zrn");
    data = Path("elsewhere");
    fs::create_directories(data);
    Numor_Spec a;
    a.numor = 4242;
    w7_numor(a).write(root / "data" / "w7" / "w7_0" / "004242");
    Numor_Spec b;
    b.numor = 4243;
    w7_numor(b).write(root / "data" / "w7" / "w7_0" / "004243");
    Numor_Spec c;
    c.numor = 5150;
    w7_numor(c).write(root / "082" / "w7" / "w7_0" / "005150");
    const char* old = std::getenv("ZRNDATA");
    const std::string saved = old ? old : "";
    setenv("ZRNDATA", root.string().c_str(), 1);
    std::vector<std::string> messages;
    int shown_after = 0;
    std::string directory;
    bool looped = false;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        looped = true;
        ASSERT_TRUE(winkit::Dlg_Select(165));
        EXPECT_FALSE(winkit::Dlg_Enabled(1628));  // no instrument yet
        winkit::Dlg_Put_Combo(1577, 3);
        winkit::Dlg_User_Change(1577);
        EXPECT_TRUE(winkit::Dlg_Enabled(1628));
        // A cycle without a year, and a year without a cycle, are refused.
        winkit::Dlg_Put_Integer(1620, 4242);
        winkit::Dlg_Put_Combo(1627, 2);
        winkit::Dlg_Press_Button(1628);
        winkit::Dlg_Put_Combo(1627, 8);
        winkit::Dlg_Put_Combo(1626, 2);  // 1973
        winkit::Dlg_Press_Button(1628);
        // 2008, cycle 2: the cycle folder.
        winkit::Dlg_Put_Combo(1626, 2008 - 1973 + 2);
        winkit::Dlg_Put_Combo(1627, 2);
        winkit::Dlg_Put_Integer(1620, 5150);
        winkit::Dlg_Press_Button(1628);
        EXPECT_EQ(winkit::Dlg_Get_Text(1579), (root / "082" / "w7" / "w7_0").string() + "/");
        messages = boxes;
        boxes.clear();
        // Without year and cycle: the current data; the range becomes the numor alone.
        winkit::Dlg_Put_Combo(1626, 1);
        winkit::Dlg_Put_Combo(1627, 8);
        winkit::Dlg_Put_Integer(1620, 4243);
        winkit::Dlg_Press_Button(1628);
        directory = winkit::Dlg_Get_Text(1579);
        int from = 0, to = 0, lowest = 0, highest = 0;
        winkit::Dlg_Get_Integer(1582, from);
        winkit::Dlg_Get_Integer(1583, to);
        winkit::Dlg_Get_Integer(1580, lowest);
        winkit::Dlg_Get_Integer(1581, highest);
        EXPECT_EQ(from, 4243);
        EXPECT_EQ(to, 4243);
        EXPECT_EQ(lowest, 4242);
        EXPECT_EQ(highest, 4243);
        winkit::Dlg_Press_Button(1584);
        winkit::Dlg_Get_Integer(1585, shown_after);
        // A numor not in the tree: its message, the search fields reset.
        winkit::Dlg_Put_Integer(1620, 999);
        winkit::Dlg_Press_Button(1628);
        int numor = 0;
        winkit::Dlg_Get_Integer(1620, numor);
        EXPECT_EQ(numor, 1);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1627), 8);
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    if (old)
        setenv("ZRNDATA", saved.c_str(), 1);
    else
        unsetenv("ZRNDATA");
    quarnel::Set_Numor_Data_Paths();
    EXPECT_TRUE(looped);
    const std::string ask = "Please, Select a Year and the Reactor cycle on the respective list!!";
    EXPECT_EQ(messages, (std::vector<std::string>{ask, ask}));
    EXPECT_EQ(directory, (root / "data" / "w7" / "w7_0").string() + "/");
    EXPECT_EQ(shown_after, 4243);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Given Numor not found! Please check it!"),
              boxes.end());
}

}  // namespace

namespace {

TEST_F(Browse_Test, PreviousStepGivesUpAfterElevenMissingNumbers) {
    data = Path("gap");
    Numor_Spec a;
    Numor_Spec b;
    b.numor = 115;  // 101..114 have no file
    for (const Numor_Spec& s : {a, b}) w7_numor(s).write(data / ("000" + std::to_string(s.numor)));
    run(100, 115, [&](int) {
        winkit::Dlg_Press_Button(2019);
        EXPECT_EQ(shown(), 115);
        boxes.clear();
        winkit::Dlg_Press_Button(2017);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(
            boxes[0],
            "Searched Numor is not loaded in the list, change the range and re-start reading!");
        // The numor shown is still one of the list, and its fields agree with it.
        EXPECT_EQ(Detector2D().Current_Numor_Number, 115);
        EXPECT_EQ(Detector2D().Detector_Numors(Detector2D().Current_Numor).numor, 115);
        EXPECT_EQ(winkit::Dlg_Get_Text(1588), "Browse test 115");
        winkit::Dlg_Press_Button(2023);
        EXPECT_EQ(shown(), 100);
    });
}

// A P6V numor of 3200 by 128 pixels: shown frame by frame in the readers' count order, with no
// (h, k, l), since the numor carries no UB matrix.
TEST_F(Browse_Test, PowderAreaDetectorNumors) {
    data = Path("p6v");
    constexpr int Px = 3200, Py = 128, Frames = 2;
    auto count = [](int i, int j, int f) {
        return i == 3000 && j == 20 && f == 2 ? 9 : (i + 7 * j) % 5;
    };
    Numor_Writer w;
    w.R(321);
    w.A(pad("P6V user      28-Dec-26 09:00", 80));
    w.A(pad("P6V frames", 72) + pad("omega", 8));
    std::vector<long long> ints(31, 0);
    ints[4] = 1;
    ints[6] = Frames;
    ints[23] = Px * Py;
    w.I(ints);
    std::vector<double> reals(50, 0.0);
    reals[17] = 2.4;
    w.F(reals);
    for (int f = 1; f <= Frames; ++f) {
        w.F({100.0, 1000.0, 10.0 * f, 20000.0 + 500.0 * f});
        std::vector<long long> counts;
        counts.reserve(Px * Py);
        for (int j = 1; j <= Py; ++j)
            for (int i = 1; i <= Px; ++i) counts.push_back(count(i, j, f));
        w.I(counts);
    }
    w.write(data / "000321");
    bool looped = false;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        looped = true;
        ASSERT_TRUE(winkit::Dlg_Select(165));
        tervisk_test::Read_Instrument_Numors(2);  // P6V
        const Detector2D_State& d = Detector2D();
        ASSERT_EQ(d.Detector_Numor_Count, 1) << (boxes.empty() ? "" : boxes[0]);
        EXPECT_EQ(shown(), 321);
        EXPECT_EQ(d.Current_Frame, 2);
        EXPECT_EQ(winkit::Dlg_Get_Text(1588), "P6V frames");
        EXPECT_EQ(winkit::Dlg_Get_Text(1589), "      0.0000     21.0000      0.0000      0.0000");
        for (const auto& [i, j] :
             std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {3000, 20}, {3200, 128}})
            EXPECT_FLOAT_EQ(d.Image_Data(i, j), static_cast<float>(count(i, j, 2)))
                << i << " " << j;
        winkit::Set_Menu_Window_Status(handle, 1, "before");
        const auto l = Detector2D_View().Image_Limits;
        winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move,
                                            0.1 + 0.8 * (3000 - l[0]) / (l[1] - l[0]),
                                            0.1 + 0.8 * (20 - l[2]) / (l[3] - l[2]));
        EXPECT_EQ(winkit::Menu_Window_Status(handle, 2), " Int=       9.00");
        EXPECT_EQ(winkit::Menu_Window_Status(handle, 1), "before");
        winkit::Save_Menu_Window_Picture(handle,
                                         std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_p6v.png");
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    EXPECT_TRUE(looped);
}

}  // namespace

namespace {

// The detector from an instrument file: its size replaces that of the instrument list.
TEST_F(Browse_Test, InstrumentFileGivesTheDetector) {
    console_test::Write_File(
        Path("mine.geo"),
        "NAME MyDet\nDET_TYPE Flat_rect ipsd   2\nDIST_DET  500.0\nDIM_XY 64 32 32 16\n");
    console_test::Write_File(Path("bad.geo"), "DIST_DET far\n");
    std::string file = Path("mine.geo");
    winkit::Set_File_Dialog_Responder(
        [&](const winkit::File_Dialog& d) -> std::optional<std::string> {
            EXPECT_EQ(d.title, "Open instrument file");
            return file;
        });
    bool looped = false;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        looped = true;
        ASSERT_TRUE(winkit::Dlg_Select(165));
        EXPECT_FALSE(winkit::Dlg_Enabled(1658));
        winkit::Dlg_Put_Check(1656, true);
        winkit::Dlg_User_Change(1656);
        EXPECT_TRUE(winkit::Dlg_Enabled(1658));
        winkit::Dlg_Press_Button(1658);
        EXPECT_EQ(winkit::Dlg_Get_Text(1657), Path("mine.geo"));
        winkit::Dlg_Put_Combo(1577, 6);  // J26: 640 by 256 in the list
        winkit::Dlg_User_Change(1577);
        EXPECT_EQ(Detector2D().Detector_Nx, 32);
        EXPECT_EQ(Detector2D().Detector_Ny, 16);
        EXPECT_EQ(Detector2D().Detector_Instrument, "MyDet");
        EXPECT_EQ(Detector2D().Image_Data.rows(), 32);
        EXPECT_TRUE(Detector2D_View().Instrument_Geometry_Known);
        // A file that cannot be read: its message, the field as it was.
        file = Path("bad.geo");
        boxes.clear();
        winkit::Dlg_Press_Button(1658);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("distance"), std::string::npos) << boxes[0];
        EXPECT_EQ(winkit::Dlg_Get_Text(1657), Path("mine.geo"));
        EXPECT_FALSE(quarnel::Instrm_Data_Error);
        // A damaged number, in a folder whose path holds dots: the keyword's message with the
        // word and the line.
        std::filesystem::create_directories(Path("raw.cfg/v1.2"));
        file = Path("raw.cfg/v1.2/bad.geo");
        console_test::Write_File(file, "NAME MyDet\nWAVE 1,5\n");
        boxes.clear();
        winkit::Dlg_Press_Button(1658);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Error in file: " + file +
                                ", reading the wavelength: The word 1,5 in line 2 is not a "
                                "number: WAVE 1,5");
        EXPECT_EQ(winkit::Dlg_Get_Text(1657), Path("mine.geo"));
        // The preferences of the contour plot, opened from the panel.
        winkit::Dlg_Press_Button(1597);
        EXPECT_EQ(Graph().Graph_Mode.substr(0, 15), "graph_2dcontour");
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    EXPECT_TRUE(looped);
}

}  // namespace

namespace {

// The listing of a data directory proposes a range from its smallest numor to the file in the
// middle of the listing.
TEST_F(Browse_Test, DirectoryListingProposesARange) {
    data = Path("listing");
    for (int n = 101; n <= 104; ++n) {
        Numor_Spec s;
        s.numor = n;
        s.frames = 1;
        w7_numor(s).write(data / ("000" + std::to_string(n)));
    }
    console_test::Write_File((data / "notes.txt").string(), "x");
    const fs::path cwd = fs::current_path();
    std::array<int, 4> fields{};
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        ASSERT_TRUE(winkit::Dlg_Select(165));
        tervisk_test::Choose_Detector_Instrument(3);  // W7
        for (int k = 0; k < 4; ++k)
            winkit::Dlg_Get_Integer(1580 + k, fields[static_cast<std::size_t>(k)]);
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    // Initial, final, from, and to: the second of the five names in order.
    EXPECT_EQ(fields, (std::array<int, 4>{101, 104, 101, 102}));
    EXPECT_EQ(fs::current_path(), cwd);
}

}  // namespace
