// The pattern grid of a series and its views: stacked curves, surface and contour map, drawn
// offscreen and read back from the picture's record and pixels.

#include <QColor>
#include <QImage>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "base/tvsk_preferences.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_series_views.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/winkit_pictures.h"
#include "tvsk_main.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

// Profile k of n points from x0 in steps dx, intensity f(i, k), at temperature t.
template <class F>
void Put_Series_Profile(int k, int n, float x0, float dx, float t, F f) {
    // Slot k of the store is emptied before it is filled, so a slot can be loaded twice, as the
    // case with unequal sizes does with profile 3. Points count from 1, as in the store's arrays,
    // and f receives the point number and the profile number.
    Profile_Store& s = Store();
    Diffraction_Pattern& p = s.Profiles[k];
    Clear_Profile(p);
    Clear_Profile_Extra(s.Extras[k]);
    quarnel::Allocate_Pattern_Arrays(p, n);
    // The extremes start at the far ends of the float range so that the first point replaces both.
    // With n = 0 the loop does not run and they stay inverted.
    p.ymin = std::numeric_limits<float>::max();
    p.ymax = -p.ymin;
    for (int i = 1; i <= n; ++i) {
        p.x(i) = x0 + dx * static_cast<float>(i - 1);
        p.y(i) = f(i, k);
        p.ymin = std::min(p.ymin, p.y(i));
        p.ymax = std::max(p.ymax, p.y(i));
    }
    // The limits are taken from the first and last points, not searched for, so dx has to be
    // positive.
    p.xmin = n > 0 ? p.x(1) : 0.0f;
    p.xmax = n > 0 ? p.x(n) : 0.0f;
    p.tsample = t;
    p.scat_var = "2theta";
    s.Extras[k].kind = "DATA";
    s.Extras[k].filename = "series" + std::to_string(k) + ".dat";
    s.Profile_Selected[static_cast<std::size_t>(k)] = true;
    // The count only grows here: replacing profile 3 of four leaves it at 4. Clearing the store is
    // what brings it down.
    s.nperfiles = std::max(s.nperfiles, k);
}

// Point 12 of profile 3 holds 312. One column too far changes a value by 1 and one row too far by
// 100, so a shifted grid shows at once. The values are small whole numbers, exact in float, and
// can be compared with EXPECT_EQ.
float Value_Of(int i, int k) { return static_cast<float>(100 * k + i); }

class Series : public Workbench_Test {
  protected:
    // The preferences and the x space are shared state outside the fixture, so each test starts
    // them from the defaults and in "2theta", the space in which the grid is built here.
    void SetUp() override {
        Workbench_Test::SetUp();
        Pref() = Plot_Preferences{};
        Set_Default_Preferences();
        XSpace().xspace = "2theta";
    }
    // The tests change surface, contour and title preferences, so the defaults are put back before
    // the base class tears down.
    void TearDown() override {
        Pref() = Plot_Preferences{};
        Set_Default_Preferences();
        Workbench_Test::TearDown();
    }
    // Four or more profiles of n points from 10 in steps of 0.1 at the given temperatures.
    void Load(int n, const std::vector<float>& temperatures) {
        // temperatures[0] goes to profile 1. The length of the list is the number of profiles
        // loaded.
        for (std::size_t k = 0; k < temperatures.size(); ++k)
            Put_Series_Profile(static_cast<int>(k) + 1, n, 10.0f, 0.1f, temperatures[k], Value_Of);
    }
};

TEST_F(Series, PatternGridCases) {
    // These are the first and last abscissae of a 500-point profile, 10.0 and 59.9, written with
    // the same expression as the loader. Used as window ends they fall outside it, because the
    // window is open at both ends: 500 - 2 = 498 columns.
    const float x1 = 10.0f, x500 = 10.0f + 0.1f * 499.0f;
    struct Case {
        const char* name;
        std::vector<float> temperatures;
        std::function<void()> change;  // after loading
        float xlow, xhigh;
        // Profile numbers, both ends included.
        int first, last;
        std::string message;  // empty: built
        // Compared only when the grid is built; the refused cases leave it at 0.
        int nx;
        std::string y_title;
        // Expected row coordinates: temperatures, or profile numbers under the title "Pattern".
        // Left empty, the rows are not compared.
        std::vector<float> y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows take the temperatures if these run strictly one way over the chosen profiles: 50, 40,
    // 30, 20 qualifies once the equal first profile is left out, while 10, 20, 15, 30 falls back
    // to 1 to 4. Two windows fix the smallest width: 10.95 to 11.95 holds 11.0 to 11.9, ten
    // points, and is built; 11.05 to 11.95 holds nine and is refused.
    const std::vector<Case> cases = {
        {"four profiles, ends outside", {0, 0, 0, 0}, {}, x1, x500, 1, 4, "", 498, "Pattern",
         {1, 2, 3, 4}},
        {"rising temperatures", {10, 20, 30, 40}, {}, x1, x500, 1, 4, "", 498, "Temperature",
         {10, 20, 30, 40}},
        {"falling temperatures", {40, 30, 20, 10}, {}, x1, x500, 1, 4, "", 498, "Temperature",
         {40, 30, 20, 10}},
        {"a first equal pair, then falling", {50, 50, 40, 30, 20}, {}, x1, x500, 2, 5, "", 498,
         "Temperature", {50, 40, 30, 20}},
        {"temperatures turn back", {10, 20, 15, 30}, {}, x1, x500, 1, 4, "", 498, "Pattern",
         {1, 2, 3, 4}},
        {"rows from the range", {0, 0, 0, 0, 0, 0}, {}, x1, x500, 2, 5, "", 498, "Pattern",
         {2, 3, 4, 5}},
        {"window of ten points", {0, 0, 0, 0}, {}, 10.95f, 11.95f, 1, 4, "", 10, "Pattern", {}},
        {"x space d", {0, 0, 0, 0}, [] { XSpace().xspace = "d-space"; }, x1, x500, 1, 4,
         "Graphic type not permitted in present xspace", 0, "", {}},
        {"sizes differ", {0, 0, 0, 0},
         [] { Put_Series_Profile(3, 499, 10.0f, 0.1f, 0, Value_Of); }, x1, x500, 1, 4,
         "X Size mismatch data", 0, "", {}},
        {"abscissae differ", {0, 0, 0, 0}, [] { Store().Profiles[4].x(250) += 0.001f; }, x1,
         x500, 1, 4, "X-values of different patterns are not equal ", 0, "", {}},
        {"an abscissa not a number", {0, 0, 0, 0},
         [nan] {
             // Both profiles get the NaN at the same point. It is unequal even to itself, so the
             // refusal is expected although the two match; a check that asked whether the
             // difference exceeds a tolerance would be false for NaN and let them through.
             Store().Profiles[2].x(7) = nan;
             Store().Profiles[1].x(7) = nan;
         },
         x1, x500, 1, 4, "X-values of different patterns are not equal ", 0, "", {}},
        {"three rows", {0, 0, 0, 0}, {}, x1, x500, 1, 3, "Data points along Y < 4", 0, "", {}},
        {"intensities shorter than the abscissae", {0, 0, 0, 0},
         [] { Store().Profiles[3].y = quarnel::Array<float, 1>(300); }, x1, x500, 1, 4,
         "X Size mismatch data", 0, "", {}},
        {"nine columns", {0, 0, 0, 0}, {}, 11.05f, 11.95f, 1, 4, "Data points along X < 10", 0,
         "", {}},
        {"window beyond the data", {0, 0, 0, 0}, {}, 100.0f, 200.0f, 1, 4,
         "Data points along X < 10", 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store and the x space carry over from the previous case. Without the clearing, a
        // six-profile case would leave two extra profiles behind, and without the reset the
        // d-space case would make the later ones fail.
        Clear_All_Profiles();
        XSpace().xspace = "2theta";
        Load(500, c.temperatures);
        // The change comes after loading because it damages profiles that must already exist.
        if (c.change) c.change();
        // A grid from before, which a refusal must keep.
        Pattern_Grid& g = Grid();
        g.Grid_X = quarnel::Array<float, 1>(3);
        g.Grid_Y = quarnel::Array<float, 1>(2);
        g.Grid_Z = quarnel::Array<float, 2>(3, 2);
        // Only this element is given a known value and is compared after a refusal, together with
        // the sizes and the title.
        g.Grid_X(2) = -7.0f;
        g.Grid_Y_Title = "old";
        bool failed = false;
        // A successful build must leave the message as it was, which this text makes visible.
        std::string message = "unchanged";
        Build_Pattern_Grid(c.xlow, c.xhigh, c.first, c.last, failed, message);
        if (!c.message.empty()) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(g.Grid_X.extent(), 3);
            EXPECT_EQ(g.Grid_X(2), -7.0f);
            EXPECT_EQ(g.Grid_Z.extent(2), 2);
            EXPECT_EQ(g.Grid_Y_Title, "old");
            continue;
        }
        ASSERT_FALSE(failed) << message;
        EXPECT_EQ(message, "unchanged");
        // Both ends count: profiles 2 to 5 give 4 rows.
        const int ny = c.last - c.first + 1;
        // The sizes are asserted, not just expected, because the element reads below would run out
        // of range on a smaller grid.
        ASSERT_EQ(g.Grid_X.extent(), c.nx);
        ASSERT_EQ(g.Grid_Y.extent(), ny);
        ASSERT_EQ(g.Grid_Z.extent(1), c.nx);
        ASSERT_EQ(g.Grid_Z.extent(2), ny);
        EXPECT_EQ(quarnel::Trimmed(g.Grid_Y_Title), c.y_title);
        // The title is kept at a fixed width of 30 characters, hence the trimming in the
        // comparison above.
        EXPECT_EQ(g.Grid_Y_Title.size(), 30u);
        if (!c.y.empty()) {
            for (int j = 1; j <= ny; ++j) EXPECT_EQ(g.Grid_Y(j), c.y[static_cast<std::size_t>(j - 1)]);
        }
        // The first column is the first point strictly inside the window.
        const auto& x = Store().Profiles[1].x;
        // For the window starting at 10.95 the search passes 10.0 to 10.9 and stops at point 11, x
        // = 11.0. It needs a point above xlow, which a built grid guarantees.
        int i1 = 1;
        while (!(x(i1) > c.xlow)) ++i1;
        EXPECT_EQ(g.Grid_X(1), x(i1));
        EXPECT_LT(g.Grid_X(c.nx), c.xhigh);
        // The first and last rows are sampled at their first, middle and last columns. In the
        // ten-point window column 1 is point 11, so Grid_Z(1, 1) must be 111 and Grid_Z(10, 1)
        // must be 120.
        for (int j : {1, ny})
            for (int col : {1, c.nx / 2, c.nx})
                EXPECT_EQ(g.Grid_Z(col, j), Value_Of(i1 + col - 1, c.first + j - 1));
    }
}

TEST_F(Series, CommandsRefuseWithTheMessageAndKeepTheMode) {
    Load(50, {0, 0, 0});  // three profiles: too few rows
    // The refusals below are judged by the mode staying "multi", so that mode is established and
    // asserted first.
    Plot_ReMake();
    ASSERT_EQ(Graph().Graph_Mode, "multi");
    tervisk::ihand_winroot(Cmd_Graph_Contour);
    ASSERT_EQ(boxes.size(), 1u);
    // The message is looked for inside the box text, so other text around it does not matter.
    EXPECT_NE(boxes[0].find("ERROR: Data points along Y < 4"), std::string::npos);
    EXPECT_EQ(Graph().Graph_Mode, "multi");
    tervisk::ihand_winroot(Cmd_Graph_3D_Surface);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Graph().Graph_Mode, "multi");
    // The fourth profile completes the smallest allowed number of rows. From here the box count
    // has to stay at 2, which shows that the same command is now accepted.
    Put_Series_Profile(4, 50, 10.0f, 0.1f, 0, Value_Of);
    Plot_ReMake();
    tervisk::ihand_winroot(Cmd_Graph_Contour);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Graph().Graph_Mode, "graph2dcontour");
    EXPECT_EQ(Last_Series_View().view, "graph2dcontour");
    tervisk::ihand_winroot(Cmd_Graph_3D);
    EXPECT_EQ(Graph().Graph_Mode, "graph3d");
    EXPECT_EQ(Last_Series_View().elevation, 22.0f);
    // A redraw has to follow the mode set by the last command, so the record must still name the
    // stacked curves.
    Redraw_Graph();
    EXPECT_EQ(Last_Series_View().view, "graph3d");
}

TEST_F(Series, StackedCurves) {
    // The third profile is the shortest, and all five curves are expected to be cut to its 800
    // points.
    const int sizes[] = {1000, 1000, 800, 1000, 1000};
    for (int k = 1; k <= 5; ++k)
        Put_Series_Profile(k, sizes[k - 1], 10.0f, 0.1f, 0,
                           [](int i, int kk) { return 50.0f + 40.0f * std::sin(0.05f * i) + kk; });
    // The values lie between 11 and 95, inside the intensity range 0 to 100 given here. The last
    // two arguments are the rotation and the elevation.
    Plot_Graph3D(5, 10.0f, 110.0f, 0.0f, 100.0f, 0.0f, 22.0f);
    const Series_View_Record& r = Last_Series_View();
    EXPECT_EQ(r.points_per_curve, 800);
    EXPECT_EQ(r.axis1_min, 0.0f);
    // The curves are placed at 0 to 4, so the axis ends at the number of curves less one.
    EXPECT_EQ(r.axis1_max, 4.0f);
    const auto& curves = Graph().Graph_Bitmap->Plot_Record().curves;
    ASSERT_EQ(curves.size(), 5u);
    for (const auto& c : curves) EXPECT_EQ(c.x.size(), 800u);
    const QImage& image = winkit_test::Picture_Of(*Graph().Graph_Bitmap);
    // The picture is saved for looking at; the checks below work on the image in memory.
    image.save(QString(TEST_OUTPUT_DIR) + "/tervisk_graph3d.png");
    // Every curve's colour is on the picture.
    std::set<QRgb> seen;
    // The mask drops the alpha byte, leaving red, green and blue to compare with the preferences.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) & 0xffffff);
    for (int k = 1; k <= 5; ++k) {
        // The preferences keep red in the lowest byte and QRgb keeps it in the third, so the outer
        // bytes change places: 0x0000ff, pure red, becomes 0xff0000.
        const int c = Pref().Curve[static_cast<std::size_t>(k)].Line_Colour;
        EXPECT_TRUE(seen.count(static_cast<QRgb>(((c & 255) << 16) | (c & 0xff00) | ((c >> 16) & 255))))
            << "curve " << k;
    }

    // Thirteen profiles: the thirteenth takes the first style's colour.
    Clear_All_Profiles();
    for (int k = 1; k <= 13; ++k) Put_Series_Profile(k, 100, 10.0f, 0.1f, 0, Value_Of);
    Plot_Graph3D(13, 10.0f, 20.0f, 0.0f, 2000.0f, 0.0f, 22.0f);
    ASSERT_EQ(Last_Series_View().curve_colours.size(), 13u);
    // The recorded colours count from 0 and the curve styles from 1. Twelve styles are used in
    // turn, so index 12, the thirteenth curve, is back at style 1, while index 1 is style 2.
    EXPECT_EQ(Last_Series_View().curve_colours[12], Pref().Curve[1].Line_Colour);
    EXPECT_EQ(Last_Series_View().curve_colours[1], Pref().Curve[2].Line_Colour);

    struct Angles {
        float rotation, elevation, drawn_rotation, drawn_elevation;
    };
    // The elevation is held to 0 to 45, so 60 is drawn as 45 and -5 as 0. A negative rotation
    // gains a full turn, -90 becoming 270, but one of 360 or more goes to 0: 400 gives 0, not 40.
    for (const Angles& a : {Angles{0, 22, 0, 22}, Angles{-90, 60, 270, 45}, Angles{400, -5, 0, 0},
                            Angles{359.5f, 45, 359.5f, 45}, Angles{-360, 10, 0, 10},
                            Angles{360, 0, 0, 0}}) {
        Plot_Graph3D(13, 10.0f, 20.0f, 0.0f, 2000.0f, a.rotation, a.elevation);
        EXPECT_EQ(Last_Series_View().rotation, a.drawn_rotation) << a.rotation;
        EXPECT_EQ(Last_Series_View().elevation, a.drawn_elevation) << a.elevation;
    }
}

TEST_F(Series, SurfaceOverFallingTemperatures) {
    // The temperatures fall with the profile number, so the axis limits checked below come out
    // right only if the smaller one is taken as the minimum.
    Load(60, {300, 250, 200, 150, 100});
    // Starting from true proves that a successful build clears the flag.
    bool failed = true;
    std::string message;
    Build_Pattern_Grid(10.0f, 20.0f, 1, 5, failed, message);
    ASSERT_FALSE(failed) << message;
    struct Shading {
        int type, code;
    };
    // The surface is drawn from the shared grid, so one build serves all five shadings, and each
    // type is set before its drawing.
    for (const Shading& s : {Shading{1, 2065}, Shading{2, 513}, Shading{3, 33}, Shading{4, 17},
                             Shading{5, 5}}) {
        Pref().Surf_Type = s.type;
        Plot_Graph3DSurf(30.0f, 30.0f);
        EXPECT_EQ(Last_Series_View().surface_code, s.code);
    }
    const Series_View_Record& r = Last_Series_View();
    EXPECT_EQ(r.axis2_min, 100.0f);
    EXPECT_EQ(r.axis2_max, 300.0f);
    // The axis starts at the first grid column, 10.1, and not at the 10.0 asked for, since the
    // point at the window's edge is left out.
    EXPECT_EQ(r.axis1_min, Grid().Grid_X(1));
    EXPECT_EQ(r.zmin, Grid().Grid_Z(1, 1));  // the intensities rise along x and with k
    // Points 2 to 60 make 59 columns, so the extremes are 102 at the first corner and 560 at the
    // last.
    EXPECT_EQ(r.zmax, Grid().Grid_Z(Grid().Grid_X.extent(), 5));
    EXPECT_EQ(r.y_title, "Temperature");
    // The loop above left the last shading in place; the picture to be saved and measured is drawn
    // again with the first.
    Pref().Surf_Type = 1;
    Plot_Graph3DSurf(30.0f, 30.0f);
    const QImage& image = winkit_test::Picture_Of(*Graph().Graph_Bitmap);
    image.save(QString(TEST_OUTPUT_DIR) + "/tervisk_graph3dsurf.png");
    // The surface covers part of the picture in colours other than the background.
    const int bg = Pref().Surf_Colours[0];
    // The stored colour has red in its low byte, so the bytes are handed to qRgb one at a time.
    const QRgb background = qRgb(bg & 255, (bg >> 8) & 255, (bg >> 16) & 255);
    int other = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) other += image.pixel(x, y) != background;
    // Every fourth pixel is taken in both directions, a sixteenth of the picture, and more than
    // one sample in fifty has to differ from the background.
    EXPECT_GT(other, image.width() * image.height() / 16 / 50);
}

TEST_F(Series, ContourTypesLevelsAndKey) {
    // A ramp from 0 to 1000 across the grid, so that every band shows.
    for (int k = 1; k <= 6; ++k)
        Put_Series_Profile(k, 101, 0.0f, 1.0f, static_cast<float>(k), [](int i, int kk) {
            // Profile 6 is given the factor 1 explicitly: the formula would give it 1.1 and a top
            // of 1100, while the level checks need a maximum of exactly 1000 at point 101.
            return static_cast<float>(i - 1) * 10.0f * (kk == 6 ? 1.0f : 0.5f + 0.1f * kk);
        });
    bool failed = true;
    std::string message;
    // The limits lie one step outside the data because points on the edge are dropped; this way
    // all 101 columns from 0 to 100 stay.
    Build_Pattern_Grid(-1.0f, 101.0f, 1, 6, failed, message);
    ASSERT_FALSE(failed) << message;
    ASSERT_EQ(Grid().Grid_X.extent(), 101);
    struct Case {
        int type, levels, granularity;
        // data_sets is read from the record of the drawing; the two stored values are what the
        // preferences hold afterwards.
        int data_sets, stored_levels, stored_granularity;
    };
    // For type 5 the levels are brought down to a multiple of 4 and held between 4 and 20: 10
    // becomes 8, 15 becomes 12, 2 becomes 4 and 25 becomes 20. The granularity is held between 3
    // and 50. The other types leave both numbers as they were set.
    for (const Case& c : {Case{1, 20, 30, 10, 20, 30}, Case{2, 4, 30, 10, 4, 30},
                          Case{3, 20, 30, 2, 20, 30}, Case{4, 16, 30, 2, 16, 30},
                          Case{5, 10, 30, 8, 8, 30}, Case{5, 2, 1, 4, 4, 3},
                          Case{5, 25, 60, 20, 20, 50}, Case{5, 15, 30, 12, 12, 30}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.levels));
        // Type 5 writes its corrected numbers back into the preferences, so all three are set anew
        // for each case.
        Pref().Contour_Type = c.type;
        Pref().Contour_Levels = c.levels;
        Pref().Contour_Granularity = c.granularity;
        Plot_Graph2DContour(6, -1.0f, 101.0f, 1, 6);
        const Series_View_Record& r = Last_Series_View();
        EXPECT_EQ(r.data_sets, c.data_sets);
        EXPECT_EQ(Pref().Contour_Levels, c.stored_levels);
        EXPECT_EQ(Pref().Contour_Granularity, c.stored_granularity);
        if (c.type == 5) {
            EXPECT_EQ(r.granularity, c.stored_granularity);
            ASSERT_EQ(r.levels.size(), static_cast<std::size_t>(c.data_sets));
            // A level is the upper edge of its band, so the last one equals the largest intensity.
            EXPECT_EQ(r.levels.back(), 1000.0f);
            EXPECT_EQ(r.key_labels.size(), r.levels.size());
        }
        // The type is part of the file name, so the four cases of type 5 overwrite one another and
        // the last picture remains.
        winkit_test::Picture_Of(*Graph().Graph_Bitmap)
            .save(
                QString::fromStdString(std::string(TEST_OUTPUT_DIR) + "/tervisk_contour_type%1.png")
                    .arg(c.type));
    }
    Pref().Contour_Type = 5;
    Pref().Contour_Levels = 4;
    Plot_Graph2DContour(6, -1.0f, 101.0f, 1, 6);
    const Series_View_Record& r = Last_Series_View();
    EXPECT_EQ(r.zmin, 0.0f);
    EXPECT_EQ(r.zmax, 1000.0f);
    // The range 0 to 1000 divided by 4 gives steps of 250, and the minimum itself is not listed as
    // a level.
    EXPECT_EQ(r.levels, (std::vector<float>{250.0f, 500.0f, 750.0f, 1000.0f}));
    EXPECT_EQ(r.key_labels, (std::vector<std::string>{"1 Min", "2", "3", "4 Max"}));
    EXPECT_EQ(r.y_title, "Temperature");
    // The key's labels are on the picture, and each band's colour fills part of the map.
    std::set<std::string> texts;
    for (const auto& t : Graph().Graph_Bitmap->Plot_Record().texts) texts.insert(t.text);
    for (const char* l : {"1 Min", "2", "3", "4 Max"}) EXPECT_TRUE(texts.count(l)) << l;
    const QImage& image = winkit_test::Picture_Of(*Graph().Graph_Bitmap);
    for (int k = 0; k < 4; ++k) {
        const int c = Pref().Contour_Palette[static_cast<std::size_t>(k)];
        const QRgb want = qRgb(c & 255, (c >> 8) & 255, (c >> 16) & 255);
        // Along the middle row of the plot area, the ramp passes through every band.
        const int y = image.height() / 2;
        bool found = false;
        // The scan leaves out the outer 16 percent on each side, so a colour present only there
        // does not count. The match is exact, so a band needs at least one unblended pixel in this
        // row.
        for (int x = image.width() * 16 / 100; x < image.width() * 84 / 100 && !found; ++x)
            found = image.pixel(x, y) == want;
        EXPECT_TRUE(found) << "band " << k + 1;
    }
    // The labels are indexed from 0. Only the first and last carry "Min" and "Max", so the tenth
    // of twenty is a bare number.
    EXPECT_EQ(Contour_Key_Labels(8)[7], "8 Max");
    EXPECT_EQ(Contour_Key_Labels(20)[9], "10");

    // The title position "-none-" draws no main title; a pattern grid reads "Pattern".
    Pref().G2D_Text[1].Position = 1;
    Pref().Contour_Title = "A title to hide";
    // With equal temperatures the rows fall back to profile numbers. The title travels with the
    // grid, so the grid has to be rebuilt before the drawing can read "Pattern".
    for (int k = 1; k <= 6; ++k) Store().Profiles[k].tsample = 0;
    Build_Pattern_Grid(-1.0f, 101.0f, 1, 6, failed, message);
    ASSERT_FALSE(failed);
    Plot_Graph2DContour(6, -1.0f, 101.0f, 1, 6);
    EXPECT_EQ(Last_Series_View().y_title, "Pattern");
    for (const auto& t : Graph().Graph_Bitmap->Plot_Record().texts)
        EXPECT_NE(t.text, "A title to hide");
    // Drawing also leaves its profile range and upper x limit in the shared state, where they can
    // be read afterwards.
    EXPECT_EQ(Series_Views().Contour_First, 1);
    EXPECT_EQ(Series_Views().Contour_Last, 6);
    EXPECT_EQ(Graph().Last_Xmax, 101.0f);
}

}  // namespace
