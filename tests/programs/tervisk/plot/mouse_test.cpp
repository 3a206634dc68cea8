// The mouse on the main graph with synthetic events: zoom and click, the right-button reset,
// the read-out, the reflections under the cursor (the 28 cut, unchanged prefixes), the label
// box, the clipboard's limits, the pointed pattern; the contour zoom and its clamps; the turn
// and tilt of the 3-D views.

#include <cmath>
#include <cstdlib>

#include "base/tvsk_preferences.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_hklgen.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_reflection_marks.h"
#include "plot/tvsk_series_views.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using E = winkit::Pane_Event;
using tervisk_test::Graphics_X;
using tervisk_test::Graphics_Y;

class Mouse_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Start_Afresh();
        Mouse() = Mouse_State{};
        Pref().PRF_Live_Reflections = true;
    }
    void TearDown() override {
        Unload_Clipboard_Dialog();
        Set_Calculation_Click(nullptr);
        winkit::Close_Main_Window();
        Pref() = Plot_Preferences{};
        Set_Default_Preferences();
        Workbench_Test::TearDown();
    }
    // Profile k: n points over x0..x1, intensities y0 + k + slope i, at temperature t.
    void Put(int k, int n, float x0, float x1, float y0, float slope, float t = 0,
             const std::string& kind = "DATA") {
        tervisk_test::Put_Profile(
            k, n, x0, x1,
            [&](int i) { return y0 + static_cast<float>(k) + slope * static_cast<float>(i); },
            kind, "m" + std::to_string(k));
        Diffraction_Pattern& p = Store().Profiles[k];
        if (p.ycalc.allocated())
            for (int i = 1; i <= n; ++i) p.ycalc(i) = p.y(i);
        p.tsample = t;
        p.wavelengths(1) = 1.5406f;
        p.wavelengths(2) = 1.5444f;
        p.wavelengths(4) = 1.3922f;
    }
    void Drag(float x0, float y0, float x1, float y1) {
        const float a = Graphics_X(x0), b = Graphics_Y(y0), c = Graphics_X(x1), d = Graphics_Y(y1);
        MouseMovement_Graph2D(E::Left_Press, a, b);
        MouseMovement_Graph2D(E::Mouse_Move, 0.5f * (a + c), 0.5f * (b + d));
        MouseMovement_Graph2D(E::Left_Release, c, d);
    }
    // A PRF profile whose reflections lie at the given positions, one phase.
    void Put_Prf(const std::vector<float>& at) {
        Put(1, 201, 10.0f, 110.0f, 100.0f, 1.0f, 0, "PRF");
        Profile_Extras& e = Store().Extras[1];
        e.nphases = 1;
        e.nrefl = static_cast<int>(at.size());
        e.refl_pos = quarnel::Array<float, 1>(e.nrefl);
        e.refl_phase = quarnel::Array<int, 1>(e.nrefl);
        e.refl_code = quarnel::Array<int, 1>(e.nrefl);
        e.refl_label = std::vector<std::string>();
        for (int j = 1; j <= e.nrefl; ++j) {
            (*e.refl_pos)(j) = at[static_cast<std::size_t>(j - 1)];
            (*e.refl_phase)(j) = 1;
            (*e.refl_code)(j) = 0;
            std::string l = "  reflection number " + std::to_string(j);
            l.resize(60, ' ');
            e.refl_label->push_back(l);
        }
        Store().Profile_Has_Calc[1] = true;
        Plot_ReMake();
    }
    float Band_Middle() const {
        const Graph_State& g = Graph();
        return g.Refl_Band_Base + 0.5f * (g.Tick_Top[1] + g.Tick_Bottom[1]);
    }
};

TEST_F(Mouse_Test, ZoomClickAndReset) {
    Put(1, 101, 10.0f, 60.0f, 0.0f, 10.0f);
    Put(2, 101, 10.0f, 60.0f, 500.0f, 10.0f);
    Plot_ReMake();
    ASSERT_EQ(Graph().Graph_Mode, "multi");
    const float xa = Graph().Plot_Xmin, xb = Graph().Plot_Xmax;
    // A drag across 20..30 zooms to the band.
    Drag(20.0f, 200.0f, 30.0f, 800.0f);
    EXPECT_NEAR(Graph().Plot_Xmin, 20.0f, 1e-3);
    EXPECT_NEAR(Graph().Plot_Xmax, 30.0f, 1e-3);
    EXPECT_NEAR(Graph().Plot_Ymin, 200.0f, 0.1);
    EXPECT_NEAR(Graph().Plot_Ymax, 800.0f, 0.1);
    EXPECT_EQ(Graph().Last_Xmin, Graph().Plot_Xmin);
    // A long vertical drag within 0.002 in x is a click: no zoom; in "multi" the pointed
    // pattern is named.
    const float w0 = Graph().Plot_Xmin, w1 = Graph().Plot_Xmax;
    const float x = 25.0f;
    const float gx = Graphics_X(x);
    MouseMovement_Graph2D(E::Left_Press, gx, Graphics_Y(300.0f));
    MouseMovement_Graph2D(E::Left_Release, gx + 0.0001f, Graphics_Y(790.0f));
    EXPECT_EQ(Graph().Plot_Xmin, w0);
    EXPECT_EQ(Graph().Plot_Xmax, w1);
    // Profile 2 is at 500 + 2 + 10 i, profile 1 at 1 + 10 i: at y = 300 profile 1 is nearer.
    EXPECT_EQ(winkit::Status_Text(2), "Pointed Pattern    1");
    EXPECT_EQ(Search_Pointed_Pattern(x, 700.0f), 2);
    EXPECT_EQ(Search_Pointed_Pattern(5.0f, 700.0f), 0);
    // A release without a press does nothing.
    MouseMovement_Graph2D(E::Left_Release, Graphics_X(40.0f), Graphics_Y(300.0f));
    EXPECT_EQ(Graph().Plot_Xmin, w0);
    // The right button rebuilds the full view.
    MouseMovement_Graph2D(E::Right_Press, gx, Graphics_Y(300.0f));
    EXPECT_EQ(Graph().Plot_Xmin, xa);
    EXPECT_EQ(Graph().Plot_Xmax, xb);
    EXPECT_EQ(Graph().Graph_Mode, "multi");

    // In "calculation" the right button shows the data with 5 % margins.
    Set_Calculation_Mode(2);
    Graph().Plot_Xmin = 30.0f;
    MouseMovement_Graph2D(E::Right_Press, gx, Graphics_Y(300.0f));
    const float d = 0.05f * (Graph().Ymax_All - Graph().Ymin_All);
    EXPECT_EQ(Graph().Plot_Xmin, Graph().Xmin_All);
    EXPECT_EQ(Graph().Plot_Ymin, Graph().Ymin_All - d);
    EXPECT_EQ(Graph().Plot_Ymax, Graph().Ymax_All + d);
    // A click inside the plot goes to the sub-mode's pick at the press point.
    int picks = 0;
    float px = 0;
    Set_Calculation_Click([&](int sub, float cx, float) {
        EXPECT_EQ(sub, 2);
        px = cx;
        ++picks;
    });
    MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(33.0f), Graphics_Y(400.0f));
    MouseMovement_Graph2D(E::Left_Press, Graphics_X(33.0f), Graphics_Y(400.0f));
    MouseMovement_Graph2D(E::Left_Release, Graphics_X(33.0f), Graphics_Y(400.0f));
    EXPECT_EQ(picks, 1);
    EXPECT_NEAR(px, 33.0f, 1e-3);
}

TEST_F(Mouse_Test, ReadOut) {
    Put(1, 101, 10.0f, 60.0f, 0.0f, 10.0f);
    Plot_ReMake();
    struct Case {
        float x, y;
        std::string n, xs, ys;
    };
    for (const Case& c : {Case{10.0f, 100.0f, " N=      1", " X=      10.0000", " Y=        100.0"},
                          Case{35.25f, 512.5f, " N=     51", " X=      35.2500", " Y=        512.5"}}) {
        MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(c.x), Graphics_Y(c.y));
        EXPECT_EQ(winkit::Status_Text(2), c.n);
        EXPECT_NEAR(std::stof(winkit::Status_Text(3).substr(4)), c.x, 2e-4);
        EXPECT_NEAR(std::stof(winkit::Status_Text(4).substr(4)), c.y, 0.1);
        EXPECT_EQ(winkit::Status_Text(3).size(), c.xs.size());
    }
    // Outside the plotted limits the three parts are blank.
    MouseMovement_Graph2D(E::Mouse_Move, 50.0f, 50.0f);
    for (int part : {2, 3, 4}) EXPECT_EQ(winkit::Status_Text(part), " ");
    EXPECT_FALSE(Mouse().in_zone);
}

TEST_F(Mouse_Test, ReflectionsUnderTheCursor) {
    // Forty reflections within 0.02 of the window (2.0 degrees) of 50, then two far off.
    std::vector<float> at;
    for (int j = 0; j < 40; ++j) at.push_back(49.2f + 0.04f * static_cast<float>(j));
    at.push_back(80.0f);
    at.push_back(90.0f);
    Put_Prf(at);
    ASSERT_TRUE(Store().PRF_Loaded);
    const float y = Band_Middle();
    MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(50.0f), Graphics_Y(y));
    ASSERT_EQ(Mouse().prf_found.size(), 28u);
    for (int j = 1; j <= 28; ++j) EXPECT_EQ(Mouse().prf_found[static_cast<std::size_t>(j - 1)], j);
    // The highlights (red, width 3) and the label box on the window's picture.
    ASSERT_NE(Window_Picture(), nullptr);
    int red = 0;
    for (const auto& s : Window_Picture()->Plot_Record().segments) red += s.colour == 255;
    EXPECT_EQ(red, 28);
    int labels = 0;
    for (const auto& t : Window_Picture()->Plot_Record().texts)
        labels += t.text.find("reflection number") != std::string::npos;
    EXPECT_EQ(labels, 28);

    struct Step {
        float x, y;
        bool redraw, clear;
        std::size_t n;
    };
    // Back at the same place: unchanged. At 80: another list. Off the band: cleared once,
    // then nothing. Away from every reflection: nothing.
    for (const Step& s : {Step{50.0f, y, false, false, 28}, Step{80.0f, y, true, false, 1},
                          Step{80.0f, y + 1000.0f, false, true, 0},
                          Step{80.0f, y + 1000.0f, false, false, 0},
                          Step{30.0f, y, false, false, 0}}) {
        bool redraw = true, clear = true;
        std::vector<int> list;
        Search_PRF_Refl(s.x, s.y, redraw, clear, list);
        EXPECT_EQ(redraw, s.redraw) << s.x << " " << s.y;
        EXPECT_EQ(clear, s.clear) << s.x << " " << s.y;
        EXPECT_EQ(list.size(), s.n);
    }
    // A shorter prefix of the shown list counts as unchanged.
    bool redraw = false, clear = false;
    std::vector<int> list;
    Search_PRF_Refl(50.0f, y, redraw, clear, list);
    EXPECT_TRUE(redraw);
    Search_PRF_Refl(48.0f, y, redraw, clear, list);  // 49.2 .. 49.96 inside 46..50
    EXPECT_GT(list.size(), 0u);
    EXPECT_LT(list.size(), 28u);
    EXPECT_FALSE(redraw);

    // A click lists the found reflections in the clipboard, the last first.
    MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(80.0f), Graphics_Y(y));
    MouseMovement_Graph2D(E::Left_Press, Graphics_X(80.0f), Graphics_Y(y));
    MouseMovement_Graph2D(E::Left_Release, Graphics_X(80.0f), Graphics_Y(y));
    ASSERT_TRUE(Clipboard_Open());
    ASSERT_TRUE(winkit::Dlg_Select(128));
    EXPECT_EQ(winkit::Dlg_Get_Text(1264),
              "   1)    80.0000  reflection number 41\r\n---------\r\n");
}

TEST_F(Mouse_Test, ClipboardLimits) {
    std::vector<float> at(28, 50.0f);
    Put_Prf(at);
    std::vector<int> all;
    for (int j = 1; j <= 28; ++j) all.push_back(j);
    Show_Refl_Clipboard({2, 1});
    ASSERT_TRUE(winkit::Dlg_Select(128));
    EXPECT_EQ(winkit::Dlg_Get_Text(1264),
              "   2)    50.0000  reflection number 1\r\n"
              "   1)    50.0000  reflection number 2\r\n---------\r\n");
    // Many long labels: the block stops at 2000 characters, the field at 10000, the oldest
    // text cut first.
    for (auto& l : *Store().Extras[1].refl_label) l = std::string(59, 'x') + "y";
    for (int k = 0; k < 8; ++k) Show_Refl_Clipboard(all);
    ASSERT_TRUE(winkit::Dlg_Select(128));
    const std::string t = winkit::Dlg_Get_Text(1264);
    EXPECT_EQ(t.size(), 10000u);
    const std::size_t first = t.find("---------");
    EXPECT_EQ(first, 2000u);
    EXPECT_EQ(t.substr(0, 4), "  28");
    // Clear leaves one blank, and the next reflections come above it; Close unloads the box.
    winkit::Dlg_Press_Button(1266);
    ASSERT_TRUE(winkit::Dlg_Select(128));
    EXPECT_EQ(winkit::Dlg_Get_Text(1264), " ");
    Show_Refl_Clipboard({1});
    ASSERT_TRUE(winkit::Dlg_Select(128));
    EXPECT_EQ(winkit::Dlg_Get_Text(1264),
              "   1)    50.0000" + std::string(59, 'x') + "y\r\n---------\r\n ");
    winkit::Dlg_Press_Button(1267);
    EXPECT_FALSE(Clipboard_Open());
}

TEST_F(Mouse_Test, HKLGenReflectionsUnderTheCursor) {
    Put(1, 501, 10.0f, 110.0f, 0.0f, 2.0f);
    Plot_ReMake();
    HKLGen().HKLGen_SpaceGroup = "P m -3 m";
    HKLGen().HKLGen_CrystalSys = "Cubic";
    bool failed = true;
    std::string message;
    Generate_HKLGen_Reflections({4.0f, 0, 0, 0, 0, 0}, failed, message);
    ASSERT_FALSE(failed);
    Set_Calculation_Mode(4);
    const HKLGen_Reflection r = HKLGen().HKLGen_Refl[0];
    // Below the top of its mark it is found; above, not.
    MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(r.Position), Graphics_Y(0.5f * r.Height));
    ASSERT_EQ(Mouse().hkl_found.size(), 1u);
    int magenta = 0;
    for (const auto& s : Window_Picture()->Plot_Record().segments)
        magenta += s.colour == 255 + 65536 * 255;
    EXPECT_EQ(magenta, 1);
    bool found_label = false;
    for (const auto& t : Window_Picture()->Plot_Record().texts)
        found_label |= t.text == quarnel::Trimmed(r.Label);
    EXPECT_TRUE(found_label);
    bool redraw = false, clear = false;
    std::vector<int> list;
    Search_HKLGen_Refl(r.Position, r.Height + 1.0f, redraw, clear, list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(clear);
}

TEST_F(Mouse_Test, SpectralLinesFollowTheCursorAndNeverZoom) {
    Put(1, 101, 10.0f, 60.0f, 0.0f, 10.0f);
    Plot_ReMake();
    Mouse().spectral_enabled = true;
    const float w0 = Graph().Plot_Xmin, w1 = Graph().Plot_Xmax;
    MouseMovement_Graph2D(E::Left_Press, Graphics_X(30.0f), Graphics_Y(300.0f));
    MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(40.0f), Graphics_Y(300.0f));
    // K-alpha1 at the cursor, K-alpha2 and K-beta where they diffract; the W line too.
    const auto& at = Mouse().spectral_at;
    EXPECT_NEAR(at[0], 40.0f, 1e-3);
    const double k2 = 2.0 * std::asin(1.5444 / 1.5406 * std::sin(20.0 * M_PI / 180.0)) * 180.0 / M_PI;
    EXPECT_NEAR(at[1], k2, 1e-3);
    EXPECT_LT(at[2], 40.0f);
    EXPECT_EQ(Spectral_Line_Position(170.0f, 1.0f, 2.0f), 180.0f);
    MouseMovement_Graph2D(E::Left_Release, Graphics_X(50.0f), Graphics_Y(300.0f));
    EXPECT_EQ(Graph().Plot_Xmin, w0);
    EXPECT_EQ(Graph().Plot_Xmax, w1);
}

TEST_F(Mouse_Test, ContourZoomClampsAndReset) {
    for (int k = 1; k <= 8; ++k) Put(k, 201, 10.0f, 50.0f, 10.0f * k, 1.0f);
    Plot_ReMake();
    ihand_winroot(Cmd_Graph_Contour);
    ASSERT_EQ(Graph().Graph_Mode, "graph2dcontour");
    const Series_View_Record& r = Last_Series_View();
    auto gx = [&](float x) {
        return static_cast<float>((0.15 + (x - r.axis1_min) / (r.axis1_max - r.axis1_min) * 0.7) * 1200.0);
    };
    auto gy = [&](float p) {
        return static_cast<float>((0.15 + (p - r.axis2_min) / (r.axis2_max - r.axis2_min) * 0.7) * 800.0);
    };
    // Read-out: abscissa and the nearest pattern.
    MouseMovement_graph2dcontour(E::Mouse_Move, gx(20.0f), gy(3.4f));
    EXPECT_EQ(winkit::Status_Text(4), " Pattern:   3");
    // A band from 20 to 30 over patterns 2.6 to 6.4: patterns 3 to 6.
    MouseMovement_graph2dcontour(E::Left_Press, gx(20.0f), gy(2.6f));
    MouseMovement_graph2dcontour(E::Left_Release, gx(30.0f), gy(6.4f));
    EXPECT_NEAR(Graph().Plot_Xmin, 20.0f, 1e-3);
    EXPECT_NEAR(Graph().Plot_Xmax, 30.0f, 1e-3);
    EXPECT_EQ(Series_Views().Contour_First, 3);
    EXPECT_EQ(Series_Views().Contour_Last, 6);
    EXPECT_EQ(Grid().Grid_Y.extent(), 4);
    // A band beyond the plotted area is clamped to it and to patterns 1 .. 8... of the plotted
    // window 20..30 and the loaded patterns.
    MouseMovement_graph2dcontour(E::Left_Press, gx(15.0f), gy(0.0f));
    MouseMovement_graph2dcontour(E::Left_Release, gx(40.0f), gy(12.0f));
    EXPECT_NEAR(Graph().Plot_Xmin, 20.0f, 1e-3);
    EXPECT_NEAR(Graph().Plot_Xmax, 30.0f, 1e-3);
    EXPECT_EQ(Series_Views().Contour_First, 1);
    EXPECT_EQ(Series_Views().Contour_Last, 8);
    // A click restores the last plotted view.
    MouseMovement_graph2dcontour(E::Left_Press, gx(25.0f), gy(2.0f));
    MouseMovement_graph2dcontour(E::Left_Release, gx(25.001f), gy(5.0f));
    EXPECT_EQ(Series_Views().Contour_First, 1);
    EXPECT_EQ(Series_Views().Contour_Last, 8);
    EXPECT_NEAR(Graph().Plot_Xmax, 30.0f, 1e-3);
    // A band over too few patterns is refused with the grid's message; the plotted view stays.
    MouseMovement_graph2dcontour(E::Left_Press, gx(22.0f), gy(3.0f));
    MouseMovement_graph2dcontour(E::Left_Release, gx(28.0f), gy(4.0f));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("ERROR: Data points along Y < 4"), std::string::npos);
    EXPECT_EQ(Series_Views().Contour_First, 1);
    EXPECT_EQ(Series_Views().Contour_Last, 8);
    // The right button shows everything.
    MouseMovement_graph2dcontour(E::Right_Press, gx(25.0f), gy(4.0f));
    EXPECT_EQ(Graph().Plot_Xmin, 10.0f);
    EXPECT_EQ(Graph().Plot_Xmax, 50.0f);
    EXPECT_EQ(Graph().Last_Pattern, 8);
}

TEST_F(Mouse_Test, ContourBandOnATemperatureAxis) {
    for (int k = 1; k <= 6; ++k) Put(k, 101, 10.0f, 50.0f, 10.0f * k, 1.0f, 100.0f + 50.0f * k);
    Plot_ReMake();
    ihand_winroot(Cmd_Graph_Contour);
    ASSERT_EQ(quarnel::Trimmed(Grid().Grid_Y_Title), "Temperature");
    const Series_View_Record& r = Last_Series_View();
    auto gx = [&](float x) {
        return static_cast<float>((0.15 + (x - r.axis1_min) / (r.axis1_max - r.axis1_min) * 0.7) * 1200.0);
    };
    auto gy = [&](float p) {
        return static_cast<float>((0.15 + (p - r.axis2_min) / (r.axis2_max - r.axis2_min) * 0.7) * 800.0);
    };
    // From 175 K (between patterns 1 and 2) beyond the last temperature: patterns 1 to 6.
    MouseMovement_graph2dcontour(E::Left_Press, gx(15.0f), gy(175.0f));
    MouseMovement_graph2dcontour(E::Left_Release, gx(45.0f), gy(1000.0f));
    EXPECT_EQ(Series_Views().Contour_First, 1);
    EXPECT_EQ(Series_Views().Contour_Last, 6);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Mouse_Test, ThreeDDragLimits) {
    for (int k = 1; k <= 4; ++k) Put(k, 101, 10.0f, 50.0f, 10.0f * k, 1.0f);
    Plot_ReMake();
    ihand_winroot(Cmd_Graph_3D);
    ASSERT_EQ(Graph().Graph_Mode, "graph3d");
    Series_View_State& v = Series_Views();
    EXPECT_EQ(v.View_Rotation, 0.0f);
    EXPECT_EQ(v.View_Elevation, 22.0f);
    struct Move {
        float dx, dy;
        float rotation, elevation;
    };
    MouseMovement_graph3d(E::Left_Press, 600, 400);
    float x = 600, y = 400;
    // No motion lowers both by one; right and up raise them.
    for (const Move& m : {Move{0, 0, -1, 21}, Move{5, 5, 0, 22}, Move{5, -5, 1, 21}}) {
        x += m.dx;
        y += m.dy;
        MouseMovement_graph3d(E::Mouse_Move, x, y);
        EXPECT_EQ(v.View_Rotation, m.rotation);
        EXPECT_EQ(v.View_Elevation, m.elevation);
    }
    EXPECT_EQ(winkit::Status_Text(3), " Rotation :     1.00");
    for (int k = 0; k < 400; ++k) MouseMovement_graph3d(E::Mouse_Move, x += 1, y += 1);
    EXPECT_EQ(v.View_Rotation, 180.0f);
    EXPECT_EQ(v.View_Elevation, 45.0f);
    for (int k = 0; k < 400; ++k) MouseMovement_graph3d(E::Mouse_Move, x -= 1, y -= 1);
    EXPECT_EQ(v.View_Rotation, -180.0f);
    EXPECT_EQ(v.View_Elevation, 0.0f);
    EXPECT_EQ(Last_Series_View().rotation, 180.0f);  // -180 is drawn as 180
    MouseMovement_graph3d(E::Left_Release, x, y);
    MouseMovement_graph3d(E::Mouse_Move, x + 50, y + 50);
    EXPECT_EQ(v.View_Rotation, -180.0f);
}

}  // namespace

namespace {

using namespace tervisk;

class Focus_And_Labels : public Mouse_Test {};

TEST_F(Focus_And_Labels, FocusOnTheVisibleRange) {
    Put(1, 101, 10.0f, 60.0f, 0.0f, 10.0f);  // y = 1 + 10 i at x = 10 + 0.5 (i - 1)
    Plot_ReMake();
    Graph_State& g = Graph();
    // Points at 20.0 and 30.0 lie on the limits and do not count: 22 .. 40 are the points
    // strictly inside (y from 221 to 391... i = 22..40).
    g.Plot_Xmin = 20.0f;
    g.Plot_Xmax = 30.0f;
    Calc_Focus_YRange();
    const float lo = 1.0f + 10.0f * 22, hi = 1.0f + 10.0f * 40, e = 0.05f * (hi - lo);
    EXPECT_NEAR(g.Plot_Ymax, hi + e, 1e-3);
    EXPECT_NEAR(g.Plot_Ymin, lo - e, 1e-3);
    // A window without points, and one whose visible points are all equal: nothing changes.
    const float y0 = g.Plot_Ymin, y1 = g.Plot_Ymax;
    g.Plot_Xmin = 100.0f;
    g.Plot_Xmax = 200.0f;
    Calc_Focus_YRange();
    EXPECT_EQ(g.Plot_Ymin, y0);
    EXPECT_EQ(g.Plot_Ymax, y1);
    g.Plot_Xmin = 20.1f;
    g.Plot_Xmax = 20.9f;  // the one point 20.5
    Calc_Focus_YRange();
    EXPECT_EQ(g.Plot_Ymin, y0);

    // A PRF profile with two phases, the difference hidden and the reflections shown: the
    // bottom is the lower end of the second phase's tick row of the padded visible range.
    Put_Prf({30.0f, 40.0f});
    Store().Extras[1].nphases = 2;
    g.PRF_Nphases = 2;
    Store().Show_Difference = false;
    Store().Show_Reflections = true;
    g.Plot_Xmin = 20.0f;
    g.Plot_Xmax = 60.0f;
    Calc_Focus_YRange();
    const float top = g.Plot_Ymax;
    const float low = top - (top - g.Ymin_PRF) / 1.2f;  // R = top - lo', Ymin_PRF = lo' - 0.2 R
    const float r = top - low, b = 0.14f * r, s = b / 36.0f;
    EXPECT_NEAR(g.Refl_Band_Base, low - b, 1e-3);
    EXPECT_NEAR(g.Tick_Top[1], b - 10.0f * s, 1e-4);
    EXPECT_NEAR(g.Tick_Bottom[2], b - 25.0f * s, 1e-4);
    EXPECT_NEAR(g.Plot_Ymin, g.Refl_Band_Base + g.Tick_Bottom[2], 1e-3);
    Store().Show_Difference = true;
    Calc_Focus_YRange();
    EXPECT_EQ(g.Plot_Ymin, g.Ymin_PRF);
}

TEST_F(Focus_And_Labels, LabelBoxAndEmptyLists) {
    Put(1, 101, 10.0f, 60.0f, 0.0f, 10.0f);
    Plot_ReMake();
    Refresh_Graph();
    const std::size_t before = Window_Picture()->Plot_Record().texts.size();
    Draw_Refl_Labels(30.0f, 500.0f, 0, 30, {});
    Draw_PRF_Refl_Marks(0, {});
    Draw_HKLGen_Refl_Marks(0, {});
    EXPECT_EQ(Window_Picture()->Plot_Record().texts.size(), before);
    EXPECT_TRUE(Window_Picture()->Plot_Record().segments.empty());
    Draw_Refl_Labels(30.0f, 500.0f, 3, 30, {"first", "second", "third"});
    const auto& t = Window_Picture()->Plot_Record().texts;
    ASSERT_EQ(t.size(), before + 3);
    // The box's corner is the data point: 30 characters of 6 units and 3 lines of 20.
    const Graph_State& g = Graph();
    const double gx = (0.15 + (30.0 - g.Plot_Xmin) / (g.Plot_Xmax - g.Plot_Xmin) * 0.7) * 1200.0;
    const double gy = (0.15 + (500.0 - g.Plot_Ymin) / (g.Plot_Ymax - g.Plot_Ymin) * 0.7) * 800.0;
    EXPECT_NEAR(t[before].x, gx + 3.0, 1e-3);
    EXPECT_NEAR(t[before].y, gy + 10.0, 1e-3);
    EXPECT_NEAR(t[before + 2].y, gy + 50.0, 1e-3);  // the third line, 60 units up at its top
    EXPECT_EQ(t[before + 2].text, "third");
}

}  // namespace

namespace {

// The background mode through its menu commands: Enable, Insert point and a click put a point
// where the cursor is; Delete point and a click there take it away again; Disabled leaves the
// mode.
TEST_F(Mouse_Test, BackgroundPointsByTheMenuSwitchesAndClicks) {
    Put(1, 101, 10.0f, 60.0f, 0.0f, 10.0f);
    Plot_ReMake();
    ihand_winroot(40138);
    EXPECT_EQ(Graph().CalcMode, 3);
    EXPECT_EQ(winkit::Status_Text(1), "Background allocation: ");
    ihand_winroot(40144);
    EXPECT_EQ(winkit::Status_Text(1), "Background allocation: Insert point");
    const auto click = [&](float x, float y) {
        MouseMovement_Graph2D(E::Mouse_Move, Graphics_X(x), Graphics_Y(y));
        MouseMovement_Graph2D(E::Left_Press, Graphics_X(x), Graphics_Y(y));
        MouseMovement_Graph2D(E::Left_Release, Graphics_X(x), Graphics_Y(y));
    };
    click(33.0f, 400.0f);
    ASSERT_EQ(Store().N_Background_Points, 1);
    EXPECT_NEAR(Fitting().Background_Points[1].Position, 33.0f, 1e-3);
    ihand_winroot(40145);
    click(33.0f, 400.0f);
    EXPECT_EQ(Store().N_Background_Points, 0);
    ihand_winroot(40139);
    EXPECT_EQ(Graph().CalcMode, 0);
}

}  // namespace
