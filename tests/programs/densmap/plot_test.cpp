// The plot window driven offscreen on maps sampled from analytic densities: its commands, the
// section values, levels and contour lines read back from the drawing record, the layer sums,
// the atoms on a section, the pointer read-out and the exports.
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "densmap_test_support.h"
#include "support/form_walk.h"
#include "support/menu_walk.h"
#include "support/number_fields_window.h"
#include "support/save_table.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_postscript.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace densmap_test;

constexpr double Two_Pi = 6.283185307179586;

// A whole-cell map of n divisions per axis on a cubic cell of the edge a, sampled from rho.
void Make_Map(std::array<int, 3> n, float a,
              const std::function<double(double, double, double)>& rho) {
    auto& in = densmap::Input;
    auto& m = densmap::Map;
    in.Grid_Points = n;
    in.Input_Title = "Analytic map";
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{a, a, a}}, quarnel::Vec3{{90.0f, 90.0f, 90.0f}},
                                m.cell);
    quarnel::Set_SpaceGroup("P 1", m.space_group);
    m.x_range = m.y_range = m.z_range = {0.0f, 1.0f};
    m.grid_step = {1.0f / n[0], 1.0f / n[1], 1.0f / n[2]};
    densmap::Allocate_Map_Arrays();
    float lo = 1e30f, hi = -1e30f;
    double sum = 0, sum2 = 0;
    for (int k = 1; k <= n[2]; ++k)
        for (int j = 1; j <= n[1]; ++j)
            for (int i = 1; i <= n[0]; ++i) {
                const float v =
                    static_cast<float>(rho((i - 1.0) / n[0], (j - 1.0) / n[1], (k - 1.0) / n[2]));
                m.rho(i, j, k) = v;
                lo = std::min(lo, v), hi = std::max(hi, v);
                sum += v, sum2 += double(v) * v;
            }
    const double count = double(n[0]) * n[1] * n[2];
    m.rho_min = lo, m.rho_max = hi;
    m.rho_average = static_cast<float>(sum / count);
    m.rho_sigma =
        static_cast<float>(std::sqrt(std::max(0.0, sum2 / count - sum * sum / count / count)));
    densmap::Build_Plot_Grid();
}

double Cosines(double x, double y, double) {
    return std::cos(Two_Pi * x) + std::cos(Two_Pi * y);
}

std::vector<winkit::Drawn_Shape> Lines_Of_Colour(int colour) {
    std::vector<winkit::Drawn_Shape> out;
    for (const auto& s : densmap::Plot_Bitmap().Record())
        if (s.kind == winkit::Shape_Kind::Line && s.colour == colour) out.push_back(s);
    return out;
}

void Save(const std::string& name) {
    EXPECT_TRUE(densmap::Plot_Bitmap().Save_Picture(std::string(TEST_OUTPUT_DIR) + "/" + name));
}

TEST_F(Densmap_Test, LevelsDivideTheRangeIntoEqualSteps) {
    densmap::Plot.Level_Count = 20;
    densmap::Compute_Levels(-1.0f, 20.0f);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(densmap::Plot.Level_Value[i], i, 1e-5) << i;
    densmap::Plot.Level_Count = 3;
    densmap::Compute_Levels(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(densmap::Plot.Level_Value[0], 0.25f);
    EXPECT_FLOAT_EQ(densmap::Plot.Level_Value[2], 0.75f);
}

// The drawn contour lines of cos 2πx + cos 2πy: every end of every segment lies within one grid
// step of the analytic curve of its level (the density takes the level somewhere in the disk of
// that radius around it), and each level is drawn.
// Filled bands of cos 2πx + cos 2πy (from -2 to 2) over the whole cell: one raster edge to edge,
// no pixel of the section left in the background (the values below the lowest level, around
// the centre, take the lowest level's colour), the maximum at the corner in the highest one.
TEST_F(Densmap_Test, FilledBandsCoverTheSectionWithoutHolesOrSeams) {
    Make_Map({24, 24, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    winkit::Trigger_Menu_Command(densmap::Cmd_Fill_Contour_2D);
    auto& s = densmap::Plot;
    ASSERT_EQ(s.View_Kind, 2);
    int rasters = 0, cell_rectangles = 0;
    for (const auto& d : densmap::Plot_Bitmap().Record()) {
        rasters += d.kind == winkit::Shape_Kind::Cells;
        cell_rectangles += d.kind == winkit::Shape_Kind::Fill && d.fx2 - d.fx1 < 0.05;
    }
    EXPECT_EQ(rasters, 1);
    EXPECT_EQ(cell_rectangles, 0);
    winkit::Process_Paint_Events();
    const auto p = winkit::Drawing_Pane_Pixels();
    const auto& a = s.Plot_Area;
    const int x0 = static_cast<int>(a[0] * p.width) + 3, x1 = static_cast<int>(a[2] * p.width) - 3;
    const int y0 = static_cast<int>((1 - a[3]) * p.height) + 3,
              y1 = static_cast<int>((1 - a[1]) * p.height) - 3;
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    const int background = densmap::Palette_Colour(0);
    int holes = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) holes += p.At(x, y) == background;
    EXPECT_EQ(holes, 0);
    // The levels rise from -2 + 4/21 to 2 - 4/21 in steps of 4/21.
    int lowest = 0, highest = 0;
    for (int i = 1; i < s.Level_Count; ++i) {
        if (s.Level_Value[i] < s.Level_Value[lowest]) lowest = i;
        if (s.Level_Value[i] > s.Level_Value[highest]) highest = i;
    }
    EXPECT_NEAR(s.Level_Value[highest], 2.0 - 4.0 / 21.0, 1e-5);
    EXPECT_EQ(p.At(x0, y1), densmap::Palette_Colour(s.Level_Style[highest].colour));
    EXPECT_EQ(p.At((x0 + x1) / 2, (y0 + y1) / 2),
              densmap::Palette_Colour(s.Level_Style[lowest].colour));
    Save("densmap_filled_bands.png");
}

// Every command of the plot view (its two tool bars): none answers that it is not there.
TEST_F(Densmap_Test, EveryPlotCommandDoesWhatItSays) {
    Make_Map({24, 24, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    ASSERT_TRUE(densmap::Plot_Window_Active);
    const auto walk = window_test::Walk_Menus({"Exit"}, dir / "walk bin");
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("densmap", walk.saves), std::vector<std::string>{});
    // Rightly nothing: the view that is already shown, the parameters already at their start.
    const auto idle = window_test::Idle_Commands(
        walk, {"Tool bar > Contour 2D", "Initialize all graphics parameters"});
    EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
    const auto ran = window_test::Joined(walk.run);
    for (const char* path : {"Tool bar > Background colours", "Tool bar > Isosurface",
                             "Tool bar > Fill Contour 2D", "Tool bar > Defining Levels on Maps"})
        EXPECT_NE(ran.find(path), std::string::npos) << path << "\n" << ran;
}

// The colour commands of the plot: the chosen background fills the picture outside the section,
// the chosen foreground draws its frame, and a cancelled choice keeps the colour.
TEST_F(Densmap_Test, BackgroundAndForegroundColours) {
    Make_Map({24, 24, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    std::optional<int> answer = winkit::Colour_Green;
    winkit::Set_Colour_Responder([&answer](int) { return answer; });
    winkit::Trigger_Menu_Command(densmap::Cmd_Background);
    auto& s = densmap::Plot;
    EXPECT_EQ(s.Background_Colour, winkit::Colour_Green);
    winkit::Process_Paint_Events();
    auto pixels = winkit::Drawing_Pane_Pixels();
    ASSERT_GT(pixels.width, 4);
    EXPECT_EQ(pixels.At(1, 1), winkit::Colour_Green);
    answer = std::nullopt;
    winkit::Trigger_Menu_Command(densmap::Cmd_Foreground);
    EXPECT_EQ(s.Foreground_Colour, 16777215);
    answer = winkit::Colour_Red;
    winkit::Trigger_Menu_Command(densmap::Cmd_Foreground);
    EXPECT_EQ(s.Foreground_Colour, winkit::Colour_Red);
    // The frame of the section: its left edge at the area's left, half way up.
    winkit::Process_Paint_Events();
    pixels = winkit::Drawing_Pane_Pixels();
    const int x = static_cast<int>(std::lround(s.Plot_Area[0] * pixels.width));
    const int y = static_cast<int>((1 - 0.5 * (s.Plot_Area[1] + s.Plot_Area[3])) * pixels.height);
    // A line may be smoothed into its neighbours: a pixel mostly red.
    bool red = false;
    for (int dx = -2; dx <= 2; ++dx) {
        const int c = pixels.At(x + dx, y);
        red = red || ((c & 255) >= 128 && ((c >> 8) & 255) <= 100 && ((c >> 16) & 255) <= 100);
    }
    EXPECT_TRUE(red) << x << " " << y;
    winkit::Set_Colour_Responder(nullptr);
}

TEST_F(Densmap_Test, ContourLinesLieOnTheAnalyticLevelCurves) {
    const int n = 24;
    Make_Map({n, n, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    ASSERT_TRUE(densmap::Plot_Window_Active);
    EXPECT_EQ(winkit::Main_Window_Title().rfind("densmap Program: Analytic map", 0), 0u);
    EXPECT_TRUE(winkit::Menu_Checked(densmap::Cmd_Contour_2D));
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Perspective));
    auto& s = densmap::Plot;
    ASSERT_EQ(s.Level_Count, 20);
    // The levels divide the density range of the whole cell, -2 to 2.
    EXPECT_NEAR(s.Level_Value[0], -2.0 + 4.0 / 21.0, 1e-5);
    const double step = 1.0 / n;
    int drawn = 0;
    for (int level = 1; level <= s.Level_Count; ++level) {
        const double value = s.Level_Value[level - 1];
        const auto lines =
            Lines_Of_Colour(densmap::Palette_Colour(s.Level_Style[level - 1].colour));
        EXPECT_FALSE(lines.empty()) << level;
        for (const auto& l : lines) {
            for (const auto& [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
                double lo = Cosines(x, y, 0), hi = lo;
                for (int t = 0; t < 32; ++t)
                    for (double r : {0.5 * step, step}) {
                        const double f = Cosines(x + r * std::cos(t * Two_Pi / 32),
                                                 y + r * std::sin(t * Two_Pi / 32), 0);
                        lo = std::min(lo, f), hi = std::max(hi, f);
                    }
                EXPECT_TRUE(lo <= value && value <= hi)
                    << "level " << value << " at " << x << " " << y;
                ++drawn;
            }
        }
    }
    EXPECT_GT(drawn, 400);
    Save("densmap_contour_2d.png");

    // Filled bands and the relief, with the legend.
    winkit::Trigger_Menu_Command(densmap::Cmd_Legends);
    EXPECT_TRUE(s.Legends_On);
    EXPECT_EQ(s.Legend_Text[0], "    -1.810     ");
    winkit::Trigger_Menu_Command(densmap::Cmd_Fill_Contour_2D);
    EXPECT_EQ(s.View_Kind, 2);
    EXPECT_TRUE(winkit::Menu_Checked(densmap::Cmd_Fill_Contour_2D));
    EXPECT_FALSE(winkit::Menu_Checked(densmap::Cmd_Contour_2D));
    Save("densmap_filled_contour.png");
    winkit::Trigger_Menu_Command(densmap::Cmd_Contour_3D);
    EXPECT_EQ(s.View_Kind, 3);
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Pointer));
    // Dragging with the left button turns the relief: an upward move turns the azimuth by -1
    // and raises the elevation by 0.75, which stays within 0 and 45.
    densmap::Handle_Plot_Mouse_Press(1, 0.5, 0.5);
    densmap::Handle_Plot_Mouse_Move(0.5, 0.55);
    EXPECT_FLOAT_EQ(s.Azimuth, -91.0f);
    EXPECT_FLOAT_EQ(s.Elevation, 23.25f);
    for (int i = 0; i < 40; ++i) densmap::Handle_Plot_Mouse_Move(0.5, 0.56 + 0.001 * i);
    EXPECT_FLOAT_EQ(s.Elevation, 45.0f);
    for (int i = 0; i < 80; ++i) densmap::Handle_Plot_Mouse_Move(0.5, 0.5 - 0.001 * i);
    EXPECT_FLOAT_EQ(s.Elevation, 0.0f);
    densmap::Handle_Plot_Mouse_Release();
    densmap::Handle_Plot_Mouse_Move(0.5, 0.9);
    EXPECT_FLOAT_EQ(s.Elevation, 0.0f);  // no button, no turn
    s.Elevation = 22.5f, s.Azimuth = -90.0f;
    densmap::Draw_Section_View();
    Save("densmap_contour_3d.png");
    {
        // The scales: eleven tenths on each section axis (each value twice), the density in
        // its own colour, and the relief's titles (x along the vertical axis).
        std::map<std::string, int> texts;
        int density_lines = 0;
        for (const auto& shape : densmap::Plot_Bitmap().Record()) {
            if (shape.kind == winkit::Shape_Kind::Text) ++texts[shape.text];
            if (shape.kind == winkit::Shape_Kind::Line &&
                shape.colour == densmap::Palette_Colour(60))
                ++density_lines;
        }
        for (int k = 0; k <= 10; ++k) {
            char value[8];
            std::snprintf(value, sizeof value, "%.2f", k / 10.0);
            EXPECT_GE(texts[value], 2) << value;
        }
        for (const char* title : {"y/b", "x/a", "Density"}) EXPECT_EQ(texts[title], 1) << title;
        EXPECT_EQ(density_lines, 7);
    }
    winkit::Trigger_Menu_Command(densmap::Cmd_Contour_2D);
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Pointer));

    // Leaving gives the main window back.
    winkit::Trigger_Menu_Command(densmap::Cmd_Plot_Exit);
    EXPECT_FALSE(densmap::Plot_Window_Active);
    EXPECT_EQ(winkit::Main_Window_Title(), "densmap Program");
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Menu_File));
}

TEST_F(Densmap_Test, LayersStepWithinTheBoxAndTheLabelNamesThem) {
    Make_Map({8, 8, 24}, 10.0f, [](double, double, double z) { return std::sin(Two_Pi * z); });
    densmap::Show_Map_Plot();
    auto& s = densmap::Plot;
    for (int i = 0; i < 30; ++i) winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Up);
    EXPECT_EQ(s.Layer_Index[2], 25);
    // Layer 25 is the cell's far face, equal to layer 1.
    EXPECT_NEAR(s.Section_Values(3, 4), 0.0f, 1e-6);
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Down);
    EXPECT_EQ(s.Layer_Index[2], 24);
    EXPECT_NEAR(s.Section_Values(3, 4), std::sin(Two_Pi * 23 / 24), 1e-5);
    for (int i = 0; i < 30; ++i) winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Down);
    EXPECT_EQ(s.Layer_Index[2], 1);
    // The next orientation steps the a axis and keeps the other indices.
    winkit::Trigger_Menu_Command(densmap::Cmd_Orientation);
    EXPECT_EQ(s.Section_Axis, 2);
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Up);
    EXPECT_EQ(s.Layer_Index, (std::array<int, 3>{2, 1, 1}));
    winkit::Trigger_Menu_Command(densmap::Cmd_Orientation);
    winkit::Trigger_Menu_Command(densmap::Cmd_Orientation);
    EXPECT_EQ(s.Section_Axis, 1);
    // The show runs through every layer and stays on the last.
    winkit::Trigger_Menu_Command(densmap::Cmd_Simulation);
    EXPECT_EQ(s.Layer_Index[2], 25);

    // Layer 5 of 41 along z, step 0.025 from 0.
    Make_Map({8, 8, 40}, 10.0f, Cosines);
    s.Layer_Index = {1, 1, 5};
    densmap::Draw_Section_View();
    EXPECT_EQ(densmap::Section_Label, " Layer Z:   5/ 41" + std::string(10, ' ') + " Z:  0.1000" +
                                          std::string(100 - 38, ' '));
    EXPECT_EQ(winkit::Status_Text(1).rfind(" Layer Z:   5/ 41", 0), 0u);
}

TEST_F(Densmap_Test, LayerSumIntervalsAndSums) {
    struct Case {
        float from, to;
        int count;
        std::array<std::array<float, 2>, 2> ranges;
        std::string error;
    };
    const Case cases[] = {
        {0.25f, 0.75f, 1, {{{0.25f, 0.75f}, {0, 0}}}, ""},
        {0.5f, 1.5f, 2, {{{0.5f, 1.0f}, {0.0f, 0.5f}}}, ""},
        {1.25f, 1.75f, 1, {{{0.25f, 0.75f}, {0, 0}}}, ""},
        {-0.75f, -0.25f, 1, {{{0.25f, 0.75f}, {0, 0}}}, ""},
        {-0.5f, 0.25f, 2, {{{0.0f, 0.25f}, {0.5f, 1.0f}}}, ""},
        {-0.9f, 1.5f, 0, {}, "Interval exceedes 2 units"},
        {-0.2f, 1.5f, 0, {}, "Upper conditions exceedes the unit"},
    };
    for (const Case& c : cases) {
        const auto r = densmap::Layer_Sum_Intervals(c.from, c.to);
        EXPECT_EQ(r.error, c.error) << c.from << " " << c.to;
        EXPECT_EQ(r.count, c.count) << c.from << " " << c.to;
        for (int i = 0; i < r.count; ++i)
            for (int e = 0; e < 2; ++e)
                EXPECT_NEAR(r.ranges[i][e], c.ranges[i][e], 1e-6) << c.from << " " << c.to;
    }
    EXPECT_NEAR(densmap::Layer_Sum_Intervals(-0.75f, -0.25f).window[0], 0.25f, 1e-6);

    // 0 to 0.25 on 48 divisions sums layers 1 (0 is raised to 1) to 12; the levels span the sum.
    Make_Map({6, 6, 48}, 10.0f,
             [](double x, double, double z) { return std::cos(Two_Pi * x) + z; });
    densmap::Show_Map_Plot();
    forms.push_back([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1115)->value = "0.0";
        winkit::Find_Control(d, 1173)->value = "0.25";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Sum);
    auto& s = densmap::Plot;
    ASSERT_TRUE(s.Layer_Sum_On);
    double expected = 0;
    for (int k = 1; k <= 12; ++k) expected += 1.0 + (k - 1) / 48.0;  // at x = 0
    EXPECT_NEAR(s.Section_Values(1, 2), expected, 1e-4);
    double lo = 1e30, hi = -1e30;
    for (int i = 1; i <= 7; ++i)
        lo = std::min(lo, double(s.Section_Values(i, 1))),
        hi = std::max(hi, double(s.Section_Values(i, 1)));
    EXPECT_NEAR(s.Level_Value[0], lo + (hi - lo) / 21, 1e-3);
    EXPECT_EQ(densmap::Section_Label.substr(0, 42),
              " Add Layers Z " + std::string(10, ' ') + " 0.0000 <-> 0.2500");
    // A bad From leaves the sum as it was; the step clears it.
    forms.push_back([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1115)->value = "one";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Sum);
    EXPECT_TRUE(Box_Said("numbers"));
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Up);
    EXPECT_FALSE(s.Layer_Sum_On);

    // Positive values alone: the negative points count as 0.
    s.Sum_All = false, s.Sum_Positive = true;
    s.Layer_Index[2] = 1;
    densmap::Draw_Section_View();
    EXPECT_NEAR(s.Section_Values(1, 1), 1.0f, 1e-5);
    EXPECT_EQ(s.Section_Values(4, 1), 0.0f);  // x = 0.5, cos = -1
}

TEST_F(Densmap_Test, LevelDialogStoresDensityOrSigmaRanges) {
    Make_Map({8, 8, 8}, 10.0f, Cosines);
    densmap::Map.rho_sigma = 0.5f;
    densmap::Show_Map_Plot();
    auto& s = densmap::Plot;
    std::vector<std::string> shown;
    auto answer = [&](bool sigma, const char* lo, const char* hi, bool ok) {
        scripts.push_back([&, sigma, lo, hi, ok](int number) {
            ASSERT_EQ(number, 114);
            shown = {winkit::Dlg_Get_Text(1089), winkit::Dlg_Get_Text(1090)};
            const int radio = sigma ? 1180 : 1179;
            winkit::Dlg_Put_Check(radio, true);
            winkit::Dlg_User_Change(radio);
            winkit::Dlg_Put_Text(1089, lo);
            winkit::Dlg_Put_Text(1090, hi);
            winkit::Dlg_Put_Integer(1088, 4);
            winkit::Dlg_Press_Button(ok ? 1 : 2);
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Levels);
    };
    // The first opening offers the density range of the plot grid.
    answer(true, "1", "4", true);
    EXPECT_NEAR(std::stof(shown[0]), -2.0f, 1e-5);
    EXPECT_NEAR(std::stof(shown[1]), 2.0f, 1e-5);
    EXPECT_TRUE(s.Levels_Scaled && s.Levels_Fixed);
    EXPECT_FLOAT_EQ(s.Level_Range_Scaled[0], 0.5f);
    EXPECT_FLOAT_EQ(s.Level_Range_Scaled[1], 2.0f);
    EXPECT_EQ(s.Level_Count, 4);
    EXPECT_FLOAT_EQ(s.Level_Value[0], 0.5f + 1.5f / 5);
    // The next opening shows 1 and 4; Cancel restores everything.
    answer(false, "-7", "7", false);
    EXPECT_FLOAT_EQ(std::stof(shown[0]), 1.0f);
    EXPECT_FLOAT_EQ(std::stof(shown[1]), 4.0f);
    EXPECT_TRUE(s.Levels_Scaled);
    EXPECT_FLOAT_EQ(s.Level_Range_Scaled[1], 2.0f);
    // Density mode leaves the sigma range; a non-number changes nothing.
    answer(false, "-1", "1.5", true);
    EXPECT_FALSE(s.Levels_Scaled);
    EXPECT_FLOAT_EQ(s.Level_Range[1], 1.5f);
    EXPECT_FLOAT_EQ(s.Level_Range_Scaled[1], 2.0f);
    answer(false, "x", "1", true);
    EXPECT_TRUE(Box_Said("numbers"));
    EXPECT_FLOAT_EQ(s.Level_Range[0], -1.0f);
    // Each kind of range shows its stored values, whatever was typed over the other; the
    // increment is the shown range over the number of levels.
    std::vector<std::string> density, sigmas;
    scripts.push_back([&](int) {
        EXPECT_TRUE(winkit::Dlg_Get_Check(1179));
        EXPECT_FLOAT_EQ(std::stof(winkit::Dlg_Get_Text(1183)), 2.5f / 4);
        EXPECT_TRUE(winkit::Dlg_Read_Only(1183));
        EXPECT_TRUE(winkit::Dlg_Enabled(1244));  // the 2-D contour view has line styles
        winkit::Dlg_Put_Text(1089, "-9");
        winkit::Dlg_Put_Integer(1088, 10);
        winkit::Dlg_Put_Check(1180, true);
        winkit::Dlg_User_Change(1180);
        sigmas = {winkit::Dlg_Get_Text(1089), winkit::Dlg_Get_Text(1090),
                  winkit::Dlg_Get_Text(1183)};
        int count = 0;
        winkit::Dlg_Get_Integer(1088, count);
        EXPECT_EQ(count, 4);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                "/densmap_level_density.png"));
        winkit::Dlg_Put_Check(1179, true);
        winkit::Dlg_User_Change(1179);
        density = {winkit::Dlg_Get_Text(1089), winkit::Dlg_Get_Text(1090)};
        winkit::Dlg_Press_Button(2);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Levels);
    ASSERT_EQ(sigmas.size(), 3u);
    EXPECT_FLOAT_EQ(std::stof(sigmas[0]), 1.0f);
    EXPECT_FLOAT_EQ(std::stof(sigmas[1]), 4.0f);
    EXPECT_FLOAT_EQ(std::stof(sigmas[2]), 3.0f / 4);
    ASSERT_EQ(density.size(), 2u);
    EXPECT_FLOAT_EQ(std::stof(density[0]), -1.0f);
    EXPECT_FLOAT_EQ(std::stof(density[1]), 1.5f);
    // A range typed upside down still draws its levels.
    answer(false, "1.5", "-1", true);
    EXPECT_FALSE(Lines_Of_Colour(densmap::Palette_Colour(s.Level_Style[0].colour)).empty());
}

TEST_F(Densmap_Test, AtomsOnAboveAndBelowTheSection) {
    Make_Map({10, 10, 10}, 10.0f, Cosines);
    auto& in = densmap::Input;
    in.Input_Atoms = Atom_List({"Edge", "Mid", "Up", "Down", "Far", "pk1", "P2"});
    const float at[7][3] = {{0, 0.3f, 0},        {0.5f, 0.5f, 0},    {0.3f, 0.7f, 0.03f},
                            {0.7f, 0.2f, 0.97f}, {0.2f, 0.2f, 0.3f}, {0.4f, 0.4f, 0},
                            {0.6f, 0.6f, 0}};
    for (int i = 0; i < 7; ++i)
        in.Input_Atoms.Atoms(i + 1).Position = quarnel::Vec3{{at[i][0], at[i][1], at[i][2]}};
    densmap::Show_Map_Plot();
    answers.push_back(winkit::Result_No);  // no peaks
    winkit::Trigger_Menu_Command(densmap::Cmd_Atoms);
    ASSERT_TRUE(densmap::Plot.Atoms_On);
    EXPECT_TRUE(Box_Said("Do you want plot also Peaks?"));
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Contour_3D));
    auto circles = [](const std::string& label) {
        std::vector<winkit::Drawn_Shape> texts, out;
        const auto& r = densmap::Plot_Bitmap().Record();
        for (std::size_t i = 1; i < r.size(); ++i)
            if (r[i].kind == winkit::Shape_Kind::Text && r[i].text == label &&
                r[i - 1].kind == winkit::Shape_Kind::Circle)
                out.push_back(r[i - 1]);
        return out;
    };
    const auto edge = circles("Edge");
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_NEAR(std::min(edge[0].x1, edge[1].x1), 0.0, 1e-6);
    EXPECT_NEAR(std::max(edge[0].x1, edge[1].x1), 1.0, 1e-6);
    EXPECT_EQ(edge[0].colour, densmap::Palette_Colour(16));
    ASSERT_EQ(circles("Mid").size(), 1u);
    ASSERT_EQ(circles("Up").size(), 1u);
    EXPECT_EQ(circles("Up")[0].colour, densmap::Palette_Colour(192));
    ASSERT_EQ(circles("Down").size(), 1u);  // at z = -0.03 through the wrap
    EXPECT_EQ(circles("Down")[0].colour, densmap::Palette_Colour(128));
    EXPECT_TRUE(circles("Far").empty());
    EXPECT_TRUE(circles("pk1").empty());
    EXPECT_EQ(circles("P2").size(), 1u);
    std::set<int> colours{densmap::Palette_Colour(16), densmap::Palette_Colour(192),
                          densmap::Palette_Colour(128)};
    EXPECT_EQ(colours.size(), 3u);
    Save("densmap_atoms.png");
    // With peaks.
    winkit::Trigger_Menu_Command(densmap::Cmd_Atoms);
    answers.push_back(winkit::Result_Yes_Or_OK);
    winkit::Trigger_Menu_Command(densmap::Cmd_Atoms);
    EXPECT_EQ(circles("pk1").size(), 1u);
}

TEST_F(Densmap_Test, PointerReadsTheSectionUnderIt) {
    Make_Map({12, 12, 4}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    winkit::Trigger_Menu_Command(densmap::Cmd_Pointer);
    EXPECT_TRUE(densmap::Plot.Pointer_On);
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Contour_3D));
    // The centre of the drawing pane is the centre of the section.
    densmap::Handle_Plot_Mouse_Move(0.5, 0.5);
    const float v = densmap::Section_Value_At(0.5f, 0.5f);
    EXPECT_NEAR(v, -2.0f, 1e-5);  // a grid point: the map value
    EXPECT_EQ(
        winkit::Status_Text(1).rfind("X:  0.500   Y:  0.500   Z:  0.000   Density:   -2.000", 0),
        0u)
        << winkit::Status_Text(1);
    // Off the section the label comes back.
    densmap::Handle_Plot_Mouse_Move(0.01, 0.5);
    EXPECT_EQ(winkit::Status_Text(1).rfind(" Layer Z:", 0), 0u);
    // Between grid points the read-out is bilinear.
    const float h = 1.0f / 24;
    const float mid = 0.5f * (densmap::Map.plot_rho(1, 1, 1) + densmap::Map.plot_rho(2, 1, 1));
    EXPECT_NEAR(densmap::Section_Value_At(h, 0), mid, 1e-5);
    winkit::Trigger_Menu_Command(densmap::Cmd_Pointer);
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Contour_3D));
}

// A name without an extension is given the export's; any other name is written whole, dots and
// all, and a folder's dots are none of the file's.
TEST_F(Densmap_Test, ExportsGiveANameWithoutExtensionTheirOwn) {
    EXPECT_EQ(densmap::Export_File_Name("map", "ps"), "map.ps");
    EXPECT_EQ(densmap::Export_File_Name("map.x.y", "asc"), "map.x.y");
    EXPECT_EQ(densmap::Export_File_Name("/tmp/run.2/map", "wmf"), "/tmp/run.2/map.wmf");
    EXPECT_EQ(densmap::Export_File_Name("/tmp/run.2/map.eps", "ps"), "/tmp/run.2/map.eps");
    EXPECT_EQ(densmap::Export_File_Name("/tmp/run.2/.map", "asc"), "/tmp/run.2/.map.asc");

    Make_Map({8, 8, 8}, 10.0f, Cosines);
    auto& p = densmap::Program;
    p.Job_Code = "salt";
    p.Text_Map_File = "salt.map";
    densmap::Show_Map_Plot();
    fs::create_directories("out.d");
    choices.push_back("out.d/view");
    winkit::Trigger_Menu_Command(densmap::Cmd_PostScript);
    EXPECT_EQ(dialogs.back().initial, "salt.ps");
    EXPECT_EQ(dialogs.back().title, "Graphics File");
    ASSERT_TRUE(fs::exists("out.d/view.ps"));
    const std::string ps = Read_File("out.d/view.ps");
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_NE(ps.find("lineto stroke"), std::string::npos);
    if (fs::exists("/usr/bin/gs")) {
        const int rc =
            std::system("/usr/bin/gs -q -dBATCH -dNOPAUSE -sDEVICE=nullpage out.d/view.ps");
        EXPECT_EQ(rc, 0);
    }
    choices.push_back("view");
    winkit::Trigger_Menu_Command(densmap::Cmd_Metafile);
    EXPECT_NE(Read_File("view.wmf").find("<svg"), std::string::npos);
    // The text export writes the section and leaves the job's text-map name alone.
    choices.push_back("section.txt");
    winkit::Trigger_Menu_Command(densmap::Cmd_Ascii);
    EXPECT_EQ(dialogs.back().initial, "salt.asc");
    EXPECT_EQ(p.Text_Map_File, "salt.map");
    const auto lines = Read_Lines("section.txt");
    ASSERT_EQ(lines.size(), 2u + 81u);
    EXPECT_EQ(lines[2], "    0.0000    0.0000             2.000");
    // A cancelled dialog writes nothing.
    winkit::Trigger_Menu_Command(densmap::Cmd_PostScript);
    EXPECT_FALSE(fs::exists("salt.ps"));
    // Printing the view: without a printer into a PDF file, whose failure is said.
    if (!winkit::Printer_Available()) {
        auto print_into = [](std::string pdf) {
            return [pdf](winkit::Dialog_Resource& d) {
                winkit::Find_Control(d, winkit::Print_PDF_File_Field)->value = pdf;
                return true;
            };
        };
        forms.push_back(print_into("out.d/view.pdf"));
        boxes.clear();
        winkit::Trigger_Menu_Command(densmap::Cmd_Print_View);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Read_File("out.d/view.pdf").rfind("%PDF-", 0), 0u);
        forms.push_back(print_into("no.such/view.pdf"));
        winkit::Trigger_Menu_Command(densmap::Cmd_Print_View);
        EXPECT_TRUE(Box_Said("The file no.such/view.pdf could not be written"));
    }
}

// Every export of the plot names its file in a save dialog. Another job's file at the name is
// asked about: No shows the dialog again (cancelled: that file byte for byte, nothing written),
// Yes replaces it; a new name is written whole, dots and all, in a folder whose path holds dots.
TEST_F(Densmap_Test, Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole) {
    Make_Map({8, 8, 8}, 10.0f, Cosines);
    densmap::Program.Job_Code = "kcl";
    densmap::Show_Map_Plot();
    fs::create_directories("my.jobs");
    const struct {
        const char* what;
        int command;
        const char* ext;
        const char* kind;  // how the file written begins
    } exports[] = {{"the text section", densmap::Cmd_Ascii, "asc", "Analytic map"},
                   {"the PostScript picture", densmap::Cmd_PostScript, "ps", "%!PS"},
                   {"the metafile", densmap::Cmd_Metafile, "wmf", "<"}};
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> typed;  // the names given, in turn
        std::deque<int> answers;                        // to each question
        const char* written;  // the file written (with {} for the extension); none: nothing
    };
    const Case cases[] = {
        {"another job's file, No, cancelled", {"my.jobs/other.{}", std::nullopt}, {2}, nullptr},
        {"another job's file, No, a new name",
         {"my.jobs/other.{}", "my.jobs/run.1.v2"},
         {2},
         "my.jobs/run.1.v2"},
        {"another job's file, Yes", {"my.jobs/other.{}"}, {1}, "my.jobs/other.{}"},
        {"a new name of dots", {"my.jobs/kcl.2.{}"}, {}, "my.jobs/kcl.2.{}"},
        {"a new name without an extension", {"my.jobs/fresh"}, {}, "my.jobs/fresh.{}"},
        {"cancelled", {std::nullopt}, {}, nullptr},
    };
    const auto with_ext = [](std::string name, const std::string& ext) {
        if (const auto at = name.find("{}"); at != std::string::npos) name.replace(at, 2, ext);
        return name;
    };
    for (const auto& e : exports)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.what) + ", " + c.what);
            for (const auto& entry : fs::directory_iterator("my.jobs")) fs::remove(entry.path());
            const std::string other = "my.jobs/other." + std::string(e.ext);
            const std::string theirs = "another job's file, kept by its user\n";
            Write_File(other, theirs);
            const auto before = console_test::Folder_Files("my.jobs");
            choices.clear();
            for (const auto& t : c.typed)
                choices.push_back(t ? std::optional(with_ext(*t, e.ext)) : std::nullopt);
            answers = c.answers;
            boxes.clear();
            save_titles.clear();
            winkit::Trigger_Menu_Command(e.command);
            // Every name came from the save dialog, and every question was of the file named.
            EXPECT_EQ(save_titles, std::vector<std::string>(c.typed.size(), "Graphics File"));
            EXPECT_TRUE(choices.empty());
            ASSERT_EQ(boxes.size(), c.answers.size());
            for (const auto& b : boxes) EXPECT_NE(b.text.find(other), std::string::npos) << b.text;
            auto after = console_test::Folder_Files("my.jobs");
            if (!c.written) {
                EXPECT_EQ(after, before);
                continue;
            }
            const std::string written = with_ext(c.written, e.ext);
            ASSERT_TRUE(fs::exists(written)) << written;
            EXPECT_EQ(console_test::Read_File(written).rfind(e.kind, 0), 0u)
                << console_test::Read_File(written).substr(0, 80);
            // Nothing but the file named: the other job's file stays unless it was that one.
            after.erase(fs::path(written).filename().string());
            auto kept = before;
            kept.erase(fs::path(written).filename().string());
            EXPECT_EQ(after, kept);
        }
}

}  // namespace

namespace {

// A Gaussian blob at the centre of a 10 Å cube: every vertex of the surface at avg + kσ lies
// within one grid step of the sphere on which the blob takes that level.
TEST_F(Densmap_Test, IsosurfaceOfAGaussianBlobLiesOnItsSphere) {
    const int n = 24;
    const double width = 1.2;  // Å
    auto blob = [&](double x, double y, double z) {
        const double dx = 10 * (x - 0.5), dy = 10 * (y - 0.5), dz = 10 * (z - 0.5);
        return std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * width * width));
    };
    Make_Map({n, n, n}, 10.0f, blob);
    densmap::Show_Map_Plot();
    auto& s = densmap::Plot;
    winkit::Trigger_Menu_Command(densmap::Cmd_Isosurface);
    ASSERT_EQ(s.View_Kind, 4);
    EXPECT_TRUE(winkit::Menu_Checked(densmap::Cmd_Isosurface));
    EXPECT_FALSE(winkit::Menu_Checked(densmap::Cmd_Contour_2D));
    for (int id : densmap::Iso_Disabled_Commands) EXPECT_FALSE(winkit::Menu_Enabled(id)) << id;
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Pointer));
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Background));
    // The cell's outline, unturned: twelve edges whose ends, put back from the view centre, are
    // the corners of the 10 Å cube seen along z, at 0 or 10 Å across and up.
    {
        int edges = 0, along_x = 0, along_y = 0, end_on = 0;
        for (const auto& l : Lines_Of_Colour(densmap::Palette_Colour(120))) {
            const double x1 = l.x1 + s.View_Centre[0], y1 = l.y1 + s.View_Centre[1];
            const double x2 = l.x2 + s.View_Centre[0], y2 = l.y2 + s.View_Centre[1];
            auto corner = [](double v) { return std::abs(v) < 1e-3 || std::abs(v - 10) < 1e-3; };
            if (!(corner(x1) && corner(y1) && corner(x2) && corner(y2))) continue;
            ++edges;
            const bool same_x = std::abs(x1 - x2) < 1e-3, same_y = std::abs(y1 - y2) < 1e-3;
            along_x += same_y && !same_x;
            along_y += same_x && !same_y;
            end_on += same_x && same_y;
        }
        EXPECT_EQ(edges, 12);
        EXPECT_EQ(along_x, 4);
        EXPECT_EQ(along_y, 4);
        EXPECT_EQ(end_on, 4);  // the edges along z, seen end on
        // The window holds the whole outline.
        EXPECT_LE(s.View_Box[0], -s.View_Centre[0]);
        EXPECT_GE(s.View_Box[1], 10 - s.View_Centre[0]);
        EXPECT_LE(s.View_Box[2], -s.View_Centre[1]);
        EXPECT_GE(s.View_Box[3], 10 - s.View_Centre[1]);
    }

    auto check_sphere = [&](double k) {
        const double level = densmap::Map.rho_average + k * densmap::Map.rho_sigma;
        ASSERT_GT(level, 0.0);
        ASSERT_LT(level, 1.0);
        const double radius = std::sqrt(-2 * width * width * std::log(level));
        ASSERT_GT(s.Display_Count, 100);
        double worst = 0;
        for (int i = 1; i <= s.Display_Count; ++i) {
            double r2 = 0;
            for (int c = 0; c < 3; ++c) {
                const double p = s.Display_List(c + 1, i) + s.View_Centre[c] - 5.0;
                r2 += p * p;
            }
            worst = std::max(worst, std::abs(std::sqrt(r2) - radius));
        }
        EXPECT_LE(worst, 10.0 / n) << "k " << k;
    };
    check_sphere(1.5);
    Save("densmap_isosurface.png");
    // Depth shades: the nearest vertex colours are drawn among the others.
    EXPECT_EQ(densmap::Level_Colour_Index(0.0f, 0.0f, 2.0f), 95);
    EXPECT_EQ(densmap::Level_Colour_Index(2.0f, 0.0f, 2.0f), 83);
    EXPECT_EQ(densmap::Level_Colour_Index(1.0f, 0.0f, 2.0f), 89);
    EXPECT_EQ(densmap::Level_Colour_Index(3.0f, 3.0f, 3.0f), 89);

    // A new level in sigma rebuilds the surface.
    forms.push_back([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(winkit::Find_Control(d, 1256)->value, " 1.5");
        winkit::Find_Control(d, 1256)->value = "3.0";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Levels);
    EXPECT_FLOAT_EQ(s.Iso_Level, 3.0f);
    check_sphere(3.0);

    // Dialog 121: centre 0.5 and range 3 Å on the 10 Å cube give the box 0.35 .. 0.65.
    forms.push_back([](winkit::Dialog_Resource& d) {
        for (int id : {1261, 1262, 1263}) winkit::Find_Control(d, id)->value = "0.5";
        EXPECT_EQ(winkit::Find_Control(d, 1260)->value, "3.00");
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Limits);
    ASSERT_TRUE(s.Iso_Box_On);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.Iso_Box[i], i % 2 ? 0.65f : 0.35f, 1e-6) << i;
    // The cubes that meet the box are kept whole: the surface ends within a grid step of it.
    ASSERT_GT(s.Display_Count, 0);
    for (int i = 1; i <= s.Display_Count; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(s.Display_List(c + 1, i) + s.View_Centre[c] - 5.0), 1.5 + 10.0 / n);
    // A box of zero size, or a non-number, leaves the view as it was.
    const auto box = s.Iso_Box;
    forms.push_back([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1260)->value = "0";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Limits);
    EXPECT_TRUE(Box_Said("The range must be above zero"));
    EXPECT_EQ(s.Iso_Box, box);

    // A drag by a tenth of the box turns the surface by 4.5 degrees about y; the right button
    // zooms by 1.05 going up and 0.95 going down.
    const auto& area = s.Plot_Area;
    const double tenth = 0.1 * (area[2] - area[0]);
    densmap::Handle_Plot_Mouse_Press(1, 0.5, 0.5);
    densmap::Handle_Plot_Mouse_Move(0.5 + tenth, 0.5);
    const double t = 4.5 * Two_Pi / 360;
    EXPECT_NEAR(s.View_Rotation[0], std::cos(t), 1e-4);
    EXPECT_NEAR(s.View_Rotation[2], -std::sin(t), 1e-4);
    EXPECT_NEAR(s.View_Rotation[4], 1.0, 1e-6);
    densmap::Handle_Plot_Mouse_Release();
    const float x1 = s.Display_List(1, 1);
    densmap::Handle_Plot_Mouse_Press(3, 0.5, 0.5);
    densmap::Handle_Plot_Mouse_Move(0.5, 0.6);
    EXPECT_NEAR(s.Display_List(1, 1), 1.05f * x1, 1e-4);
    densmap::Handle_Plot_Mouse_Move(0.5, 0.5);
    EXPECT_NEAR(s.Display_List(1, 1), 1.05f * 0.95f * x1, 1e-4);
    densmap::Handle_Plot_Mouse_Release();

    // Back to the contours: the commands come back and the box is dropped.
    winkit::Trigger_Menu_Command(densmap::Cmd_Contour_2D);
    EXPECT_EQ(s.View_Kind, 1);
    EXPECT_FALSE(s.Iso_Box_On);
    for (int id : densmap::Iso_Disabled_Commands) EXPECT_TRUE(winkit::Menu_Enabled(id)) << id;
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Pointer));
}

}  // namespace

namespace {

// The plane through (0.5, 0, 0), (0.5, 1, 0), (0.5, 0, 1) of a 10 Å cube: the normal, angles,
// window and label, and on ρ = cos 2πy the 50 by 50 plane values equal the density there within
// the error of trilinear interpolation, h² (2π)² / 8 on a grid of step h.
TEST_F(Densmap_Test, PlaneThroughThreePointsSamplesTheDensity) {
    const int n = 24;
    Make_Map({n, n, n}, 10.0f, [](double, double y, double) { return std::cos(Two_Pi * y); });
    densmap::Show_Map_Plot();
    auto answer = [&](const char* p1, const char* p2, const char* p3) {
        forms.push_back([=](winkit::Dialog_Resource& d) {
            winkit::Find_Control(d, 1095)->value = p1;
            winkit::Find_Control(d, 1096)->value = p2;
            winkit::Find_Control(d, 1097)->value = p3;
            return true;
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Plane);
    };
    auto& s = densmap::Plot;
    // Points on a line, and a plane that is a layer, leave the view as it was.
    answer("0 0 0", "0.5 0 0", "1 0 0");
    EXPECT_TRUE(Box_Said("The points aren't defining a plane"));
    answer("0 0 0", "1 0 0", "0 1 0");
    EXPECT_TRUE(Box_Said("For these points you don't need define a plane"));
    EXPECT_FALSE(s.Plane_Mode);

    answer("0.5 0 0", "0.5 1 0", "0.5 0 1");
    ASSERT_TRUE(s.Plane_Mode);
    EXPECT_NEAR(s.Plane_Normal[0], 100.0f, 1e-3);
    EXPECT_NEAR(s.Plane_Normal[1], 0.0f, 1e-3);
    EXPECT_NEAR(s.Plane_Normal[2], 0.0f, 1e-3);
    EXPECT_NEAR(s.Plane_Theta, 90.0f, 1e-4);
    EXPECT_NEAR(s.Plane_Phi, 0.0f, 1e-4);
    const std::array<float, 4> window{-10, 0, 0, 10};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.Plane_Extent[i], window[i], 1e-4) << i;
    EXPECT_NEAR(s.Plane_Offset, 5.0f, 1e-4);
    EXPECT_EQ(s.Plane_Point_Text[0],
              "0.5000" + std::string(9, ' ') + "0.0000" + std::string(9, ' ') + "0.0000");
    EXPECT_EQ(densmap::Section_Label.substr(0, 62),
              "Plane    100.000X +      0.000Y +      0.000Z     -500.000 = 0");
    ASSERT_EQ(s.Section_Values.extent(1), 50);
    ASSERT_EQ(s.Section_Values.extent(2), 50);
    const double h = 1.0 / n, bound = h * h * Two_Pi * Two_Pi / 8 + 1e-5;
    for (int i = 1; i <= 50; ++i)
        for (int j = 1; j <= 50; ++j) {
            // The plane frame's (p, q, t) is the Cartesian (t, q, -p): y = q / 10 Å.
            const double q = (j - 1) * 10.0 / 49;
            ASSERT_NEAR(s.Section_Values(i, j), std::cos(Two_Pi * q / 10), bound) << i << " " << j;
        }
    Save("densmap_plane.png");
    // The read-out on the plane: its centre (p, q) = (-5, 5) at height 5 is the point
    // (0.5, 0.5, 0.5) of the cell, where cos 2πy is -1.
    winkit::Trigger_Menu_Command(densmap::Cmd_Pointer);
    densmap::Handle_Plot_Mouse_Move(0.5, 0.5);
    EXPECT_EQ(winkit::Status_Text(1).rfind("X:  0.500   Y:  0.500   Z:  0.500   Density:", 0), 0u)
        << winkit::Status_Text(1);
    EXPECT_NEAR(densmap::Section_Value_At(-5.0f, 5.0f), -1.0f, bound);
    winkit::Trigger_Menu_Command(densmap::Cmd_Pointer);
    // The layer keys move the plane by a tenth of an ångström.
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Up);
    EXPECT_NEAR(s.Plane_Offset, 5.1f, 1e-5);
    // The next dialog shows the points as they were taken.
    forms.push_back([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(winkit::Find_Control(d, 1095)->value.substr(0, 6), "0.5000");
        return false;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Plane);
    winkit::Trigger_Menu_Command(densmap::Cmd_Orientation);
    EXPECT_FALSE(s.Plane_Mode);
}

}  // namespace

namespace {

// A hexagonal cell: sections across c are drawn on Cartesian axes as a parallelogram sampled
// with 2n + 1 points a side, and nothing is drawn outside it.
TEST_F(Densmap_Test, HexagonalSectionsAreParallelograms) {
    const int n = 12;
    Make_Map({n, n, 6}, 6.0f, Cosines);
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{6.0f, 6.0f, 8.0f}},
                                quarnel::Vec3{{90.0f, 90.0f, 120.0f}}, densmap::Map.cell);
    auto& s = densmap::Plot;
    s.Cartesian_Section = {true, false, false};
    densmap::Show_Map_Plot();
    ASSERT_EQ(s.Section_Values.extent(1), 2 * n + 1);
    ASSERT_EQ(s.Section_Values.extent(2), 2 * n + 1);
    // Corners: the edges along a (c1 c4) and b (c1 c2) are 6 Å long at 120 degrees.
    const auto& k = s.Section_Corners;
    const double ax = k[3][0] - k[0][0], ay = k[3][1] - k[0][1];
    const double bx = k[1][0] - k[0][0], by = k[1][1] - k[0][1];
    EXPECT_NEAR(std::hypot(ax, ay), 6.0, 1e-4);
    EXPECT_NEAR(std::hypot(bx, by), 6.0, 1e-4);
    EXPECT_NEAR(ax * bx + ay * by, 36.0 * std::cos(Two_Pi / 3), 1e-3);
    EXPECT_NEAR(k[2][0] - k[1][0], ax, 1e-4);
    EXPECT_NEAR(k[2][1] - k[1][1], ay, 1e-4);
    const double det = ax * by - ay * bx;
    // Each drawn contour point lies inside the parallelogram and on its analytic level.
    int lines = 0;
    for (int level = 1; level <= s.Level_Count; ++level) {
        const double value = s.Level_Value[level - 1];
        for (const auto& l :
             Lines_Of_Colour(densmap::Palette_Colour(s.Level_Style[level - 1].colour))) {
            for (const auto& [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
                const double px = x - k[0][0], py = y - k[0][1];
                const double fa = (px * by - py * bx) / det, fb = (ax * py - ay * px) / det;
                EXPECT_GE(fa, -2e-3);
                EXPECT_LE(fa, 1 + 2e-3);
                EXPECT_GE(fb, -2e-3);
                EXPECT_LE(fb, 1 + 2e-3);
                // Within about a sampling step (a grid step of the cell) of the level.
                const double f = Cosines(fa, fb, 0);
                const double slope = 2 * Two_Pi;
                EXPECT_LE(std::abs(f - value), slope * 1.5 / n) << x << " " << y;
            }
            ++lines;
        }
    }
    EXPECT_GT(lines, 100);
    Save("densmap_hexagonal.png");
}

}  // namespace

namespace {

TEST_F(Densmap_Test, MapLimitsAndTheReset) {
    Make_Map({10, 10, 10}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    auto& s = densmap::Plot;
    auto& m = densmap::Map;
    s.Layer_Index = {3, 4, 5};
    forms.push_back([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(winkit::Find_Control(d, 1102)->value, "   1.000");
        winkit::Find_Control(d, 1101)->value = "0.25";
        winkit::Find_Control(d, 1102)->value = "0.75";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Limits);
    EXPECT_EQ(s.Layer_Index, (std::array<int, 3>{1, 1, 1}));
    EXPECT_FLOAT_EQ(m.grid_step[0], 0.05f);
    // The section now starts at x = 0.25: cos 2π·0.25 + cos 0 = 1.
    EXPECT_NEAR(s.Section_Values(1, 1), 1.0f, 1e-5);
    EXPECT_NEAR(s.Section_Start[0], 0.25f, 1e-6);
    // Non-numbers or limits beyond two cells leave the box.
    forms.push_back([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1103)->value = "2.5";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Limits);
    EXPECT_TRUE(Box_Said("The limits must be numbers from -1 to 2"));
    EXPECT_FLOAT_EQ(m.y_range[1], 1.0f);
    // The reset returns to the whole cell and the start values.
    s.Legends_On = true, s.Levels_Fixed = true, s.Azimuth = 10;
    winkit::Trigger_Menu_Command(densmap::Cmd_Reset_Graphics);
    EXPECT_EQ(m.x_range, (std::array<float, 2>{0, 1}));
    EXPECT_FLOAT_EQ(m.grid_step[0], 0.1f);
    EXPECT_FALSE(s.Legends_On || s.Levels_Fixed);
    EXPECT_FLOAT_EQ(s.Azimuth, -90.0f);
    EXPECT_NEAR(s.Section_Values(1, 1), 2.0f, 1e-5);
}

}  // namespace

namespace {

using namespace densmap_test;

void Set_Atoms(const std::vector<std::array<float, 3>>& positions) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < positions.size(); ++i)
        labels.push_back("C" + std::to_string(i + 1));
    auto& atoms = densmap::Input.Input_Atoms;
    atoms = Atom_List(labels);
    for (std::size_t i = 0; i < positions.size(); ++i)
        atoms.Atoms(static_cast<int>(i) + 1).Position =
            quarnel::Vec3{{positions[i][0], positions[i][1], positions[i][2]}};
}

std::array<float, 3> Entry_Cartesian(int i) {
    const auto& c = densmap::Enlarged.enl_cartesian;
    return {c(1, i), c(2, i), c(3, i)};
}

// The list places each entry by its operator (in P 1 21 1 the second is -x, y+1/2, -z) about the
// centroid of the Cartesian positions, with a window 40 % wider than their spread; every bad line
// is reported with its line number and leaves the list that was loaded.
TEST_F(Densmap_Test, EnlargedListPlacesEntriesAndRejectsBadLines) {
    Make_Map({8, 8, 8}, 10.0f, [](double, double, double) { return 0.0; });
    quarnel::Set_SpaceGroup("P 1 21 1", densmap::Map.space_group);
    ASSERT_EQ(densmap::Map.space_group.Multiplicity, 2);
    Set_Atoms({{0.1f, 0.2f, 0.3f}, {0.2f, 0.25f, 0.35f}, {0.3f, 0.1f, 0.4f}});
    densmap::Program.Job_Code = "job";
    Write_File("job.enl", "! three entries\n1 1 1 2\n  2 2 2 1 3\n3 1 1 2\n");
    densmap::Load_Enlarged_List();
    const auto& l = densmap::Enlarged;
    ASSERT_TRUE(l.enl_loaded);
    ASSERT_EQ(l.enl_count, 3);
    const float frac[3][3] = {{0.1f, 0.2f, 0.3f}, {-0.2f, 0.75f, -0.35f}, {0.3f, 0.1f, 0.4f}};
    std::array<double, 3> mean{};
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(l.enl_fractional(r + 1, i + 1), frac[i][r], 1e-6) << i << r;
            mean[r] += 10.0 * frac[i][r] / 3;
        }
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(l.enl_centroid[r], mean[r], 1e-5);
        EXPECT_NEAR(
            l.enl_cartesian(r + 1, 1) + l.enl_cartesian(r + 1, 2) + l.enl_cartesian(r + 1, 3), 0.0,
            1e-5);
    }
    EXPECT_EQ(l.enl_entries(2).atom, 2);
    EXPECT_EQ(l.enl_entries(2).neighbour_count, 2);
    EXPECT_EQ(l.enl_entries(2).neighbours[1], 3);
    // x spreads over 1 .. -2 .. 3 Å (5 Å), y over 2, 7.5, 1 Å (6.5 Å).
    const auto& box = densmap::Plot.View_Box;
    EXPECT_NEAR(box[1] - box[0], 1.4 * 5.0, 1e-4);
    EXPECT_NEAR(box[3] - box[2], 1.4 * 6.5, 1e-4);
    EXPECT_NEAR(box[0], -2.0 - mean[0] - 1.0, 1e-4);

    const struct {
        const char* text;
        const char* said;
    } bad[] = {
        {"! c\n4 1 0\n1 1 0\n", "line 2: no atom number 4"},
        {"! c\n1 3 0\n1 1 0\n", "line 2: no operator number 3"},
        {"! c\n1 1 0\n1 1 11 1 1 1 1 1 1 1 1 1 1 1\n",
         "line 3: an entry has at most 10 neighbours"},
        {"! c\n1 1 1 5\n1 1 0\n", "line 2: no entry number 5"},
        {"! c\n1 1 x\n1 1 0\n", "line 2: \"x\" is not an integer"},
        {"! c\n1 1 2 2\n1 1 0\n", "line 2: the neighbour count differs"},
        {"! c\n1 1\n1 1 0\n", "line 2: the atom, the operator"},
    };
    for (const auto& c : bad) {
        boxes.clear();
        Write_File("job.enl", c.text);
        densmap::Load_Enlarged_List();
        EXPECT_TRUE(Box_Said("job.enl, " + std::string(c.said))) << c.said;
        EXPECT_EQ(l.enl_count, 3) << c.said;
        EXPECT_NEAR(l.enl_fractional(2, 2), 0.75f, 1e-6) << c.said;
    }
    // One line, or no file, changes nothing and says nothing.
    boxes.clear();
    Write_File("job.enl", "1 1 0\n");
    densmap::Load_Enlarged_List();
    densmap::Program.Job_Code = "none";
    densmap::Load_Enlarged_List();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(l.enl_count, 3);
    // Without the comment line no entry is lost.
    densmap::Program.Job_Code = "job";
    Write_File("job.enl", "1 1 1 2\n3 2 1 1\n");
    densmap::Load_Enlarged_List();
    ASSERT_EQ(l.enl_count, 2);
    EXPECT_NEAR(l.enl_fractional(2, 2), 0.6f, 1e-6);
}

TEST_F(Densmap_Test, VectorTurnsFollowTheirAxes) {
    auto near = [](std::array<float, 3> a, std::array<float, 3> b) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
    };
    near(densmap::Turn_About_X({0, 1, 0}, 90), {0, 0, -1});
    near(densmap::Turn_About_Y({1, 0, 0}, 90), {0, 0, 1});
    near(densmap::Turn_About_Z({1, 0, 0}, 90), {0, -1, 0});
    densmap::Plot.Plane_Theta = 30, densmap::Plot.Plane_Phi = 50;
    const std::array<float, 3> v{0.3f, -1.2f, 2.5f};
    near(densmap::Turn_About_View_Axes_Inverse(densmap::Turn_About_View_Axes(v)), v);
    // The plane frame's z is the normal at those angles.
    const double t = 30 * Two_Pi / 360, p = 50 * Two_Pi / 360;
    const std::array<float, 3> n{float(std::sin(t) * std::cos(p)), float(std::sin(t) * std::sin(p)),
                                 float(std::cos(t))};
    near(densmap::Turn_About_View_Axes(n), {0, 0, 1});
}

// With a list the bonds are drawn first, one line for each bond between entries of different
// depths, and the surface over them as filled polygons; the atoms share the surface's centre and
// turns, and the box dialog takes the atoms' extent.
TEST_F(Densmap_Test, IsosurfaceDrawsBondsBehindFilledPolygons) {
    const int n = 16;
    const double width = 1.2;
    auto blob = [&](double x, double y, double z) {
        const double dx = 10 * (x - 0.5), dy = 10 * (y - 0.5), dz = 10 * (z - 0.5);
        return std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * width * width));
    };
    Make_Map({n, n, n}, 10.0f, blob);
    Set_Atoms({{0.2f, 0.5f, 0.45f}, {0.5f, 0.5f, 0.5f}, {0.8f, 0.75f, 0.58f}});
    densmap::Program.Job_Code = "job";
    Write_File("job.enl", "! chain\n1 1 1 2\n2 1 2 1 3\n3 1 1 2\n");
    densmap::Show_Map_Plot();
    winkit::Trigger_Menu_Command(densmap::Cmd_Isosurface);
    auto& s = densmap::Plot;
    const auto& l = densmap::Enlarged;
    ASSERT_TRUE(l.enl_loaded);
    ASSERT_GT(s.Display_Count, 100);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(s.View_Centre[r],
                    10.0 * (0.2 + 0.5 + 0.8) / 3 * (r == 0) +
                        10.0 * (0.5 + 0.5 + 0.75) / 3 * (r == 1) +
                        10.0 * (0.45 + 0.5 + 0.58) / 3 * (r == 2),
                    1e-4);
    // The window is the atoms' (6 Å by 2.5 Å, 40 % wider), not the surface's.
    EXPECT_NEAR(s.View_Box[1] - s.View_Box[0], 8.4, 1e-4);
    EXPECT_NEAR(s.View_Box[3] - s.View_Box[2], 3.5, 1e-4);
    // The surface about that centre is still the sphere of its level.
    const double level = densmap::Map.rho_average + s.Iso_Level * densmap::Map.rho_sigma;
    const double radius = std::sqrt(-2 * width * width * std::log(level));
    for (int i = 1; i <= s.Display_Count; ++i) {
        double r2 = 0;
        for (int c = 0; c < 3; ++c) {
            const double p = s.Display_List(c + 1, i) + s.View_Centre[c] - 5.0;
            r2 += p * p;
        }
        ASSERT_LE(std::abs(std::sqrt(r2) - radius), 10.0 / n) << i;
    }
    auto check_record = [&] {
        // The record starts with the cleared surface.
        auto rec = densmap::Plot_Bitmap().Record();
        while (!rec.empty() && rec.front().kind == winkit::Shape_Kind::Fill) rec.erase(rec.begin());
        ASSERT_GT(rec.size(), 3u);
        // Bonds 1-2 and 2-3, each from its farther end: two lines, then only the surface.
        const std::pair<int, int> bonds[2] = {{1, 2}, {2, 3}};
        std::set<std::pair<int, int>> drawn;
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(rec[k].kind, winkit::Shape_Kind::Line) << k;
            for (auto [a, b] : bonds) {
                const auto pa = Entry_Cartesian(a), pb = Entry_Cartesian(b);
                const bool forward =
                    std::abs(rec[k].x1 - pa[0]) < 1e-5 && std::abs(rec[k].y1 - pa[1]) < 1e-5 &&
                    std::abs(rec[k].x2 - pb[0]) < 1e-5 && std::abs(rec[k].y2 - pb[1]) < 1e-5;
                const bool backward =
                    std::abs(rec[k].x1 - pb[0]) < 1e-5 && std::abs(rec[k].y1 - pb[1]) < 1e-5 &&
                    std::abs(rec[k].x2 - pa[0]) < 1e-5 && std::abs(rec[k].y2 - pa[1]) < 1e-5;
                if (forward || backward) {
                    drawn.insert({a, b});
                    // From the entry of the smaller depth.
                    EXPECT_LE((forward ? pa : pb)[2], (forward ? pb : pa)[2]);
                }
            }
        }
        EXPECT_EQ(drawn.size(), 2u);
        ASSERT_EQ(rec[2].kind, winkit::Shape_Kind::Polygon);
        int polygons = 0;
        for (std::size_t k = 2; k < rec.size(); ++k) {
            if (rec[k].kind != winkit::Shape_Kind::Polygon) continue;
            ++polygons;
            EXPECT_TRUE(rec[k].filled);
            ASSERT_TRUE(rec[k].points.size() == 3 || rec[k].points.size() == 4);
        }
        EXPECT_GT(polygons, 30);
    };
    check_record();
    Save("densmap_isosurface_bonds.png");
    // The filled polygons reach both vector writers; ghostscript reads the PostScript.
    {
        std::string message;
        ASSERT_TRUE(winkit::Write_PostScript(densmap::Plot_Bitmap(), "surface.ps", message))
            << message;
        ASSERT_TRUE(winkit::Write_SVG(densmap::Plot_Bitmap(), "surface.svg", message)) << message;
        EXPECT_NE(Read_File("surface.ps").find("closepath fill"), std::string::npos);
        EXPECT_NE(Read_File("surface.svg").find("<polygon points="), std::string::npos);
        if (fs::exists("/usr/bin/gs")) {
            EXPECT_EQ(std::system("/usr/bin/gs -q -dBATCH -dNOPAUSE -sDEVICE=nullpage surface.ps"),
                      0);
        }
    }

    // A drag turns the atoms with the surface; a new level keeps the turn for both.
    std::array<std::array<float, 3>, 4> before{};
    for (int i = 1; i <= 3; ++i) before[i] = Entry_Cartesian(i);
    auto turned = [&](int i) {
        const auto& v = s.View_Rotation;
        const auto& p = before[i];
        return std::array<float, 3>{v[0] * p[0] + v[3] * p[1] + v[6] * p[2],
                                    v[1] * p[0] + v[4] * p[1] + v[7] * p[2],
                                    v[2] * p[0] + v[5] * p[1] + v[8] * p[2]};
    };
    const auto& area = s.Plot_Area;
    densmap::Handle_Plot_Mouse_Press(1, 0.5, 0.5);
    densmap::Handle_Plot_Mouse_Move(0.5 + 0.1 * (area[2] - area[0]),
                                    0.5 + 0.05 * (area[3] - area[1]));
    densmap::Handle_Plot_Mouse_Release();
    EXPECT_LT(s.View_Rotation[0], 0.999f);
    for (int i = 1; i <= 3; ++i)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(Entry_Cartesian(i)[r], turned(i)[r], 1e-4) << i << r;
    check_record();
    forms.push_back([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1256)->value = "2.0";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Levels);
    ASSERT_FLOAT_EQ(s.Iso_Level, 2.0f);
    for (int i = 1; i <= 3; ++i)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(Entry_Cartesian(i)[r], turned(i)[r], 1e-4) << i << r;

    // Dialog 121 with a list: the box is the atoms' fractional extent whatever range is typed,
    // atoms and surface about the typed centre, a window without margin.
    forms.push_back([](winkit::Dialog_Resource& d) {
        for (int id : {1261, 1262, 1263}) winkit::Find_Control(d, id)->value = "0.5";
        winkit::Find_Control(d, 1260)->value = "9";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Limits);
    const float extent[6] = {0.2f, 0.8f, 0.5f, 0.75f, 0.45f, 0.58f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.Iso_Box[i], extent[i], 1e-6) << i;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(s.View_Centre[r], 5.0, 1e-5);
    EXPECT_NEAR(Entry_Cartesian(2)[0], 0.0, 1e-5);
    EXPECT_NEAR(Entry_Cartesian(3)[2], 0.8, 1e-5);
    EXPECT_NEAR(s.View_Box[0], -3.0, 1e-5);
    EXPECT_NEAR(s.View_Box[1], 3.0, 1e-5);
    EXPECT_NEAR(s.View_Box[3], 2.5, 1e-5);
    // Leaving the plot parameters to their start puts the atoms back about their own centroid.
    winkit::Trigger_Menu_Command(densmap::Cmd_Reset_Graphics);
    EXPECT_NEAR(Entry_Cartesian(1)[0] + Entry_Cartesian(2)[0] + Entry_Cartesian(3)[0], 0.0, 1e-5);
    check_record();
    // Coming back to the view after a turn, with the file gone, shows the kept list unturned.
    densmap::Handle_Plot_Mouse_Press(1, 0.5, 0.5);
    densmap::Handle_Plot_Mouse_Move(0.5 + 0.1 * (area[2] - area[0]), 0.5);
    densmap::Handle_Plot_Mouse_Release();
    fs::remove("job.enl");
    winkit::Trigger_Menu_Command(densmap::Cmd_Contour_2D);
    winkit::Trigger_Menu_Command(densmap::Cmd_Isosurface);
    ASSERT_TRUE(l.enl_loaded);
    for (int i = 1; i <= 3; ++i)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(Entry_Cartesian(i)[r], before[i][r], 1e-4) << i << r;
}

}  // namespace

namespace {

using namespace densmap_test;

// The levels dialog's two buttons: the colours dialog sets a built-in set or re-picks swatches of
// the user set, and the styles dialog gives levels their line type and width, which the contour
// lines of the 2-D view carry into the drawing record.
TEST_F(Densmap_Test, LevelColoursAndStylesFromTheLevelsDialog) {
    Make_Map({12, 12, 4}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    auto& s = densmap::Plot;
    auto& p = densmap::Program;
    std::deque<std::function<void(int)>> dialogs;
    std::vector<int> numbers;
    int level_button = 0;
    winkit::Set_Dialog_Responder([&](int number) {
        // The levels dialog opens the colours or styles dialog, then is confirmed.
        if (number == 114) {
            winkit::Dlg_Press_Button(level_button);
            winkit::Dlg_Press_Button(1);
            return;
        }
        numbers.push_back(number);
        if (dialogs.empty()) return;
        auto f = dialogs.front();
        dialogs.pop_front();
        f(number);
    });
    int chooser_calls = 0;
    winkit::Set_Colour_Responder([&](int) -> std::optional<int> {
        ++chooser_calls;
        return 256 * 255;
    });
    auto levels_dialog = [&](int button) {
        level_button = button;
        winkit::Trigger_Menu_Command(densmap::Cmd_Levels);
    };
    auto packed = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };

    // "Use Set #2": the level colours are set #2; the user set and the settings are untouched.
    dialogs.push_back([](int) {
        winkit::Dlg_Put_Check(1221, true);
        winkit::Dlg_Press_Button(1);
    });
    levels_dialog(1243);
    ASSERT_EQ(numbers, std::vector<int>{112});
    EXPECT_EQ(s.Colour_Set, 2);
    EXPECT_EQ(densmap::Palette_Colour(197), packed(68, 120, 57));
    EXPECT_EQ(densmap::Palette_Colour(216), packed(3, 204, 255));
    EXPECT_FALSE(s.User_Colours_Defined);
    EXPECT_FALSE(p.Settings_Modified);

    // With a user set defined, a swatch pressed under set #1 opens no chooser; under the user
    // set it re-picks that level alone and OK stores the set.
    for (int i = 0; i < 20; ++i) s.User_Colours[i] = {10 * i, 5, 200};
    s.User_Colours_Defined = true;
    dialogs.push_back([](int) {
        winkit::Dlg_Put_Check(1198, true);
        winkit::Dlg_Press_Button(1224);
        winkit::Dlg_Put_Check(1242, true);
        winkit::Dlg_Press_Button(1224);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                "/densmap_level_colours.png"));
        winkit::Dlg_Press_Button(1);
    });
    levels_dialog(1243);
    EXPECT_EQ(chooser_calls, 1);
    EXPECT_EQ(s.Colour_Set, 3);
    EXPECT_TRUE(p.Settings_Modified);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(s.User_Colours[i],
                  (i == 2 ? std::array<int, 3>{0, 255, 0} : std::array<int, 3>{10 * i, 5, 200}))
            << i;
    EXPECT_EQ(densmap::Palette_Colour(199), packed(0, 255, 0));
    EXPECT_EQ(densmap::Palette_Colour(198), packed(10, 5, 200));

    // Cancel after a pick keeps the set and the colours.
    p.Settings_Modified = false;
    dialogs.push_back([](int) {
        winkit::Dlg_Press_Button(1222);
        winkit::Dlg_Put_Check(1198, true);
        winkit::Dlg_Press_Button(2);
    });
    levels_dialog(1243);
    EXPECT_EQ(chooser_calls, 2);
    EXPECT_EQ(s.Colour_Set, 3);
    EXPECT_EQ(s.User_Colours[0], (std::array<int, 3>{0, 5, 200}));
    EXPECT_FALSE(p.Settings_Modified);

    // Level 3 stored with OK as width 2 and dashes, then Cancel: the pair is applied.
    dialogs.push_back([](int) {
        winkit::Dlg_Put_Integer(1246, 3);
        winkit::Dlg_Put_Integer(1245, 2);
        winkit::Dlg_Put_Check(1249, true);
        EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                "/densmap_level_styles_dialog.png"));
        winkit::Dlg_Press_Button(1);
        winkit::Dlg_Put_Integer(1246, 5);
        winkit::Dlg_Put_Integer(1245, 4);
        winkit::Dlg_Put_Check(1250, true);
        winkit::Dlg_Press_Button(2);
    });
    levels_dialog(1244);
    EXPECT_EQ(numbers.back(), 117);
    EXPECT_EQ(s.Level_Style[2].line_type, winkit::Line_Dashes);
    EXPECT_EQ(s.Level_Style[2].line_width, 2);
    EXPECT_EQ(s.Level_Style[4].line_type, 0);
    EXPECT_TRUE(p.Settings_Modified);
    // "Finish" stores and leaves.
    dialogs.push_back([](int) {
        winkit::Dlg_Put_Integer(1246, 1);
        winkit::Dlg_Put_Integer(1245, 3);
        winkit::Dlg_Put_Check(1248, true);
        winkit::Dlg_Press_Button(1254);
    });
    levels_dialog(1244);
    EXPECT_EQ(s.Level_Style[0].line_type, winkit::Line_Dots);
    EXPECT_EQ(s.Level_Style[0].line_width, 3);
    // Each level's contour lines carry its style; a level never styled is drawn solid.
    std::set<std::array<int, 2>> styles[20];
    for (const auto& shape : densmap::Plot_Bitmap().Record())
        if (shape.kind == winkit::Shape_Kind::Line)
            for (int l = 0; l < s.Level_Count; ++l)
                if (shape.colour == densmap::Palette_Colour(s.Level_Style[l].colour))
                    styles[l].insert({shape.line_type, shape.line_width});
    EXPECT_EQ(styles[2], (std::set<std::array<int, 2>>{{winkit::Line_Dashes, 2}}));
    EXPECT_EQ(styles[0], (std::set<std::array<int, 2>>{{winkit::Line_Dots, 3}}));
    EXPECT_EQ(styles[5], (std::set<std::array<int, 2>>{{winkit::Line_Solid, 1}}));
    Save("densmap_level_styles.png");
    // The styles reach the PostScript writer as dash patterns.
    std::string message;
    ASSERT_TRUE(winkit::Write_PostScript(densmap::Plot_Bitmap(), "styles.ps", message)) << message;
    const std::string ps = Read_File("styles.ps");
    EXPECT_NE(ps.find("[4 2] 0 setdash"), std::string::npos);
    EXPECT_NE(ps.find("[1 2] 0 setdash"), std::string::npos);

    // The filled view greys the "Style" button.
    winkit::Trigger_Menu_Command(densmap::Cmd_Fill_Contour_2D);
    bool has_style = true;
    winkit::Set_Dialog_Responder([&](int) {
        has_style = winkit::Dlg_Enabled(1244);
        winkit::Dlg_Press_Button(1244);  // a greyed button does nothing
    });
    const int styles_before = static_cast<int>(numbers.size());
    winkit::Trigger_Menu_Command(densmap::Cmd_Levels);
    EXPECT_FALSE(has_style);
    EXPECT_EQ(static_cast<int>(numbers.size()), styles_before);
    winkit::Set_Dialog_Responder(nullptr);
    winkit::Set_Colour_Responder(nullptr);
}

}  // namespace

namespace {

using namespace densmap_test;

// On the plane through (0.5, 0, 0), (0.5, 1, 0), (0.5, 0, 1) of a 10 Å cube, whose frame's
// (p, q, t) is the Cartesian (t, q, -p) at height 5 Å: atoms within 0.1 Å of it are marked by
// side, images across the cell's edge included, and one 0.11 Å away is not.
TEST_F(Densmap_Test, AtomsNearThePlaneAreMarkedBySide) {
    Make_Map({10, 10, 10}, 10.0f, Cosines);
    auto& in = densmap::Input;
    in.Input_Atoms = Atom_List({"On", "Up", "Down", "Off", "Edge"});
    const float at[5][3] = {{0.5f, 0.3f, 0.4f},
                            {0.51f, 0.6f, 0.6f},
                            {0.495f, 0.2f, 0.7f},
                            {0.489f, 0.5f, 0.5f},
                            {0.5f, 0.0f, 0.4f}};
    for (int i = 0; i < 5; ++i)
        in.Input_Atoms.Atoms(i + 1).Position = quarnel::Vec3{{at[i][0], at[i][1], at[i][2]}};
    densmap::Show_Map_Plot();
    forms.push_back([](winkit::Dialog_Resource& d) {
        winkit::Find_Control(d, 1095)->value = "0.5 0 0";
        winkit::Find_Control(d, 1096)->value = "0.5 1 0";
        winkit::Find_Control(d, 1097)->value = "0.5 0 1";
        return true;
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Plane);
    ASSERT_TRUE(densmap::Plot.Plane_Mode);
    answers.push_back(winkit::Result_No);
    winkit::Trigger_Menu_Command(densmap::Cmd_Atoms);
    ASSERT_TRUE(densmap::Plot.Atoms_On);
    auto circles = [](const std::string& label) {
        std::vector<winkit::Drawn_Shape> out;
        const auto& r = densmap::Plot_Bitmap().Record();
        for (std::size_t i = 1; i < r.size(); ++i)
            if (r[i].kind == winkit::Shape_Kind::Text && r[i].text == label &&
                r[i - 1].kind == winkit::Shape_Kind::Circle)
                out.push_back(r[i - 1]);
        return out;
    };
    const struct {
        const char* label;
        double p, q;
        int entry;
    } expected[] = {{"On", -4, 3, 16}, {"Up", -6, 6, 192}, {"Down", -7, 2, 128}};
    for (const auto& e : expected) {
        const auto c = circles(e.label);
        ASSERT_EQ(c.size(), 1u) << e.label;
        EXPECT_NEAR(c[0].x1, e.p, 1e-4) << e.label;
        EXPECT_NEAR(c[0].y1, e.q, 1e-4) << e.label;
        EXPECT_EQ(c[0].colour, densmap::Palette_Colour(e.entry)) << e.label;
    }
    EXPECT_TRUE(circles("Off").empty());
    const auto edge = circles("Edge");
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_NEAR(std::min(edge[0].y1, edge[1].y1), 0.0, 1e-4);
    EXPECT_NEAR(std::max(edge[0].y1, edge[1].y1), 10.0, 1e-4);
    Save("densmap_plane_atoms.png");
}

// The plot's numeric form fields as a user types into them: the map's limits, the layers to sum
// and the plane's points and radius. Each damaged form of a number is refused in a box naming
// the field and the word, the map keeping its limits and the plane its points; each valid form
// is taken as its plain value.
TEST_F(Densmap_Test, ThePlotsNumericFieldsAreReadWholeOrRefusedNamingThem) {
    Make_Map({6, 6, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    std::vector<std::string> said;
    const auto limit = [&](int id, const std::string& typed) {
        boxes.clear();
        forms.push_back([id, typed](winkit::Dialog_Resource& d) {
            winkit::Find_Control(d, id)->value = typed;
            return true;
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Limits);
        said.clear();
        for (const auto& b : boxes) said.push_back(b.text);
    };
    // A limit lies from -1 to 2, the lower below the upper.
    const std::vector<number_forms::Valid> lower = {
        {"-.5", -0.5, false}, {"1.E-3", 0.001, false}, {"+.25", 0.25, false}, {"0", 0.0, false}};
    const std::vector<number_forms::Valid> upper = {
        {"1.5", 1.5, false}, {"2.", 2.0, false}, {"1.E0", 1.0, false}, {"+.75", 0.75, false}};
    std::vector<field_inventory::Field> fields;
    const char* names[6] = {"X min", "X max", "Y min", "Y max", "Z min", "Z max"};
    for (int i = 0; i < 6; ++i)
        fields.push_back({names[i], false, [&, i](const std::string& t) { limit(1101 + i, t); },
                          [i] {
                              const auto& m = densmap::Map;
                              const auto& r = i < 2 ? m.x_range : i < 4 ? m.y_range : m.z_range;
                              return double(r[i % 2]);
                          },
                          i % 2 ? upper : lower});
    // The layers to sum: From and To lie from -1 to 1.999, and the window shows them.
    const auto sum = [&](int id, const std::string& typed) {
        boxes.clear();
        forms.push_back([id, typed](winkit::Dialog_Resource& d) {
            winkit::Find_Control(d, id)->value = typed;
            winkit::Find_Control(d, id == 1115 ? 1173 : 1115)->value = id == 1115 ? "0.9" : "0.1";
            return true;
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Sum);
        said.clear();
        for (const auto& b : boxes) said.push_back(b.text);
    };
    const std::vector<number_forms::Valid> depth = {
        {".25", 0.25, false}, {"7.5E-1", 0.75, false}, {"+.5", 0.5, false}, {"0.", 0.0, false}};
    fields.push_back({"From", false, [&](const std::string& t) { sum(1115, t); },
                      [] {
                          return double(std::min(densmap::Plot.Layer_Sum_Window[0],
                                                 densmap::Plot.Layer_Sum_Window[1]));
                      },
                      depth});
    fields.push_back({"To",
                      false,
                      [&](const std::string& t) { sum(1173, t); },
                      [] {
                          return double(std::max(densmap::Plot.Layer_Sum_Window[0],
                                                 densmap::Plot.Layer_Sum_Window[1]));
                      },
                      {{".95", 0.95, false}, {"9.5E-1", 0.95, false}, {"+.5", 0.5, false}}});
    // The plane: each coordinate of each point, in a text of three, and the radius.
    const char* points[3] = {"0.5 0 0", "0.5 1 0", "0.5 0 1"};
    const auto plane = [&](int id, const std::string& text) {
        boxes.clear();
        forms.push_back([=](winkit::Dialog_Resource& d) {
            for (int p = 0; p < 3; ++p) winkit::Find_Control(d, 1095 + p)->value = points[p];
            winkit::Find_Control(d, id)->value = text;
            return true;
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Plane);
        said.clear();
        for (const auto& b : boxes) said.push_back(b.text);
    };
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c)
            fields.push_back({"P" + std::to_string(p + 1), false,
                              [&, p, c](const std::string& t) {
                                  std::string words[3] = {"0.5", "0", "0"};
                                  if (p > 0) words[p] = "1";
                                  words[c] = t;
                                  plane(1095 + p, words[0] + " " + words[1] + " " + words[2]);
                              },
                              [p, c] { return double(densmap::Plot.Plane_Points[p][c]); }});
    fields.push_back(
        {"Visualization radius",
         false,
         [&](const std::string& t) { plane(1059, t); },
         [] {
             const auto& e = densmap::Plot.Plane_Extent;
             return 0.5 * (double(e[1]) - double(e[0]));
         },
         {{"2.5", 2.5, false}, {"5.", 5.0, false}, {"1.E1", 10.0, false}, {"+3", 3.0, false}}});
    field_inventory::Check_Fields(fields, said);
}

// A point typed as the issue found it, and its siblings: refused naming the field, where it was
// taken for the origin or its last word dropped; the plane and its points stay as they were.
TEST_F(Densmap_Test, APlanesPointIsReadWholeOrRefusedNamingItsField) {
    Make_Map({6, 6, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    const auto plane = [&](const std::string& p1) {
        boxes.clear();
        forms.push_back([=](winkit::Dialog_Resource& d) {
            winkit::Find_Control(d, 1095)->value = p1;
            winkit::Find_Control(d, 1096)->value = "0.5 1 0";
            winkit::Find_Control(d, 1097)->value = "0.5 0 1";
            return true;
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Plane);
    };
    plane("0.5 0 0");
    ASSERT_TRUE(densmap::Plot.Plane_Mode);
    const auto extent = densmap::Plot.Plane_Extent;
    const auto texts = densmap::Plot.Plane_Point_Text;
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {"0,0,1", "The word 0,0,1 in the field P1 is not a number: 0,0,1"},
        {"0.5 0 0 junk", "The word junk in the field P1 is not a number: 0.5 0 0 junk"},
        {"0.5 0 1+5", "The word 1+5 in the field P1 is not a number: 0.5 0 1+5"},
        {"0.5 0 2*0.4", "The word 2*0.4 in the field P1 is not a number: 0.5 0 2*0.4"},
        {"0.5\t0 nan", "The number nan in the field P1 is not finite: 0.5\t0 nan"},
        {"0.5 0", "The field P1 takes the three coordinates x y z of a point: 0.5 0"},
        {"0.5 0 0 1", "The field P1 takes the three coordinates x y z of a point: 0.5 0 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        densmap::Plot.Plane_Points = {};
        plane(c.typed);
        EXPECT_TRUE(Box_Said(c.said)) << (boxes.empty() ? "no box" : boxes[0].text);
        EXPECT_EQ(densmap::Plot.Plane_Extent, extent);
        EXPECT_EQ(densmap::Plot.Plane_Point_Text, texts);
        EXPECT_EQ(densmap::Plot.Plane_Points, (std::array<std::array<float, 3>, 3>{}));
    }
    // Tabs between the numbers, and a blank point, which is the origin.
    plane("0.5\t0\t0");
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(densmap::Plot.Plane_Points[0], (std::array<float, 3>{0.5f, 0, 0}));
    plane("  ");
    EXPECT_EQ(densmap::Plot.Plane_Points[0], (std::array<float, 3>{0, 0, 0}));
}

// A plane or a sum of layers the window refuses leaves the section in force whole: what each
// redraw reads (the plane's points and normal, from which the label is written, its window, the
// layers summed and which values) stays, and the next redraw shows the same section. The plane
// through x = 0.5 of the 10 Å cube has the normal (0, 10, 0) x (0, 0, 10); the sum from 0.2 to
// 0.4 of positive values is one interval.
TEST_F(Densmap_Test, APlaneOrSumRefusedLeavesTheSectionInForce) {
    Make_Map({6, 6, 10}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    auto& s = densmap::Plot;
    const auto answer = [&](int command, std::vector<std::pair<int, std::string>> values) {
        boxes.clear();
        forms.push_back([=](winkit::Dialog_Resource& d) {
            for (const auto& [id, text] : values) {
                winkit::Dialog_Control* c = winkit::Find_Control(d, id);
                if (c->kind == winkit::Dialog_Control_Kind::Integer)
                    c->number = std::stoi(text);
                else
                    c->value = text;
            }
            return true;
        });
        winkit::Trigger_Menu_Command(command);
    };
    const auto sum = [&](const char* from, const char* to, const char* kind) {
        answer(densmap::Cmd_Layer_Sum, {{1115, from}, {1173, to}, {1098, kind}});
    };
    const auto plane = [&](const char* p1, const char* p2, const char* p3) {
        answer(densmap::Cmd_Plane, {{1095, p1}, {1096, p2}, {1097, p3}});
    };
    struct Held {
        std::array<std::array<float, 3>, 3> points;
        std::array<float, 3> normal;
        std::array<float, 4> extent;
        float offset, theta, phi;
        bool plane, summed, all, positive, negative;
        std::array<std::string, 3> texts;
        std::array<float, 2> window;
        int count;
        std::array<std::array<float, 2>, 20> ranges;
        std::string label;
        std::vector<float> values;
        bool operator==(const Held&) const = default;
    };
    const auto held = [&] {
        densmap::Redraw_Plot();
        std::vector<float> values;
        for (int i = 1; i <= s.Section_Values.extent(1); ++i)
            for (int j = 1; j <= s.Section_Values.extent(2); ++j)
                values.push_back(s.Section_Values(i, j));
        return Held{s.Plane_Points,
                    s.Plane_Normal,
                    s.Plane_Extent,
                    s.Plane_Offset,
                    s.Plane_Theta,
                    s.Plane_Phi,
                    s.Plane_Mode,
                    s.Layer_Sum_On,
                    s.Sum_All,
                    s.Sum_Positive,
                    s.Sum_Negative,
                    s.Plane_Point_Text,
                    s.Layer_Sum_Window,
                    s.Layer_Sum_Count,
                    s.Layer_Sum_Range,
                    densmap::Section_Label,
                    values};
    };
    struct Case {
        const char* what;
        std::function<void()> refused;
        const char* said;
    };
    const auto refuse_each = [&](const std::vector<Case>& cases) {
        const Held before = held();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.refused();
            EXPECT_TRUE(Box_Said(c.said)) << (boxes.empty() ? "no box" : boxes[0].text);
            const Held after = held();
            EXPECT_EQ(after.points, before.points);
            EXPECT_EQ(after.normal, before.normal);
            EXPECT_EQ(after.ranges, before.ranges);
            EXPECT_EQ(after.label, before.label);
            EXPECT_TRUE(after == before);
        }
    };

    sum("0.2", "0.4", "2");
    ASSERT_TRUE(s.Layer_Sum_On);
    ASSERT_TRUE(s.Sum_Positive);
    EXPECT_EQ(s.Layer_Sum_Count, 1);
    EXPECT_NEAR(s.Layer_Sum_Range[0][0], 0.2f, 1e-6);
    EXPECT_NEAR(s.Layer_Sum_Range[0][1], 0.4f, 1e-6);
    refuse_each({
        {"From beyond its range", [&] { sum("2.5", "0.4", "3"); }, "From and To must be numbers"},
        {"a damaged To", [&] { sum("0.2", "0.4x", "3"); }, "To"},
        {"signs mixed, more than 2 apart", [&] { sum("-0.5", "1.8", "3"); },
         "Interval exceedes 2 units"},
        {"signs mixed, above 1", [&] { sum("-0.2", "1.5", "1"); },
         "Upper conditions exceedes the unit"},
    });

    // The same refusals with no sum in force do not put one in force.
    winkit::Trigger_Menu_Command(densmap::Cmd_Layer_Up);
    ASSERT_FALSE(s.Layer_Sum_On);
    plane("0.5 0 0", "0.5 1 0", "0.5 0 1");
    ASSERT_TRUE(s.Plane_Mode);
    ASSERT_EQ(s.Plane_Points,
              (std::array<std::array<float, 3>, 3>{{{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 1}}}));
    EXPECT_NEAR(s.Plane_Normal[0], 100.0f, 1e-3);
    EXPECT_NEAR(s.Plane_Normal[1], 0.0f, 1e-3);
    EXPECT_NEAR(s.Plane_Normal[2], 0.0f, 1e-3);
    const std::string label = "Plane    100.000X +      0.000Y +      0.000Z     -500.000 = 0";
    EXPECT_EQ(held().label.substr(0, label.size()), label);
    refuse_each({
        {"points on a line", [&] { plane("0 0 0", "0.5 0 0", "1 0 0"); },
         "The points aren't defining a plane"},
        {"two points the same", [&] { plane("0.2 0.2 0.2", "0.2 0.2 0.2", "0.7 0.1 0.4"); },
         "The points aren't defining a plane"},
        {"a plane that is a layer", [&] { plane("0 0 0", "1 0 0", "0 1 0"); },
         "For these points you don't need define a plane"},
        {"a layer at half height", [&] { plane("0 0 0.5", "0.3 0.6 0.5", "1 0.2 0.5"); },
         "For these points you don't need define a plane"},
        {"signs mixed, more than 2 apart", [&] { sum("-0.5", "1.8", "3"); },
         "Interval exceedes 2 units"},
        {"signs mixed, above 1", [&] { sum("-0.2", "1.5", "1"); },
         "Upper conditions exceedes the unit"},
    });
}

}  // namespace

namespace {

using namespace densmap_test;

const std::vector<number_forms::Valid> Positive = {
    {"2.5", 2.5, false}, {".5", 0.5, false}, {"1.E0", 1.0, false}, {"+2", 2.0, false}};
const std::vector<number_forms::Valid> Fraction = {
    {".25", 0.25, false}, {"2.5E-1", 0.25, false}, {"+0.75", 0.75, false}, {"0.", 0.0, false}};

std::vector<form_walk::Form> Plot_Forms() {
    using form_walk::Number_Control;
    auto& s = densmap::Plot;
    // The isosurface's box: its centre and its range, which the form shows afresh each time.
    std::vector<Number_Control> box;
    for (int i = 0; i < 3; ++i) {
        Number_Control c{.id = 1261 + i, .valid = Fraction};
        c.held = [&s, i] {
            return std::vector<double>{0.5 * (double(s.Iso_Box[2 * i]) + s.Iso_Box[2 * i + 1])};
        };
        box.push_back(c);
    }
    Number_Control range{.id = 1260, .valid = Positive};
    range.held = [&s] { return std::vector<double>{10.0 * (double(s.Iso_Box[1]) - s.Iso_Box[0])}; };
    box.push_back(range);
    Number_Control level{.id = 1256};
    level.held = [&s] { return std::vector<double>{s.Iso_Level}; };
    // The map's limits lie from -1 to 2.
    const std::vector<number_forms::Valid> lower = {
        {"-.5", -0.5, false}, {"1.E-3", 0.001, false}, {"+.25", 0.25, false}, {"0", 0.0, false}};
    const std::vector<number_forms::Valid> upper = {
        {"1.5", 1.5, false}, {"2.", 2.0, false}, {"1.E0", 1.0, false}, {"+.75", 0.75, false}};
    std::vector<Number_Control> limits;
    for (int i = 0; i < 6; ++i) {
        Number_Control c{.id = 1101 + i, .valid = i % 2 ? upper : lower};
        c.held = [i] {
            const auto& m = densmap::Map;
            const auto& r = i < 2 ? m.x_range : i < 4 ? m.y_range : m.z_range;
            return std::vector<double>{r[i % 2]};
        };
        limits.push_back(c);
    }
    // The layers to sum: the window holds From and To in order.
    Number_Control from{.id = 1115, .valid = Fraction};
    from.held = [&s] {
        return std::vector<double>{std::min(s.Layer_Sum_Window[0], s.Layer_Sum_Window[1])};
    };
    Number_Control to{
        .id = 1173, .valid = {{".95", 0.95, false}, {"9.5E-1", 0.95, false}, {"+.5", 0.5, false}}};
    to.held = [&s] {
        return std::vector<double>{std::max(s.Layer_Sum_Window[0], s.Layer_Sum_Window[1])};
    };
    // The plane: each point of three numbers, the others a plane's; and its radius.
    const char* points[3] = {"0.5 0 0", "0.5 1 0", "0.5 0 1"};
    const auto plane_points = [points](winkit::Dialog_Resource& d) {
        for (int p = 0; p < 3; ++p) winkit::Find_Control(d, 1095 + p)->value = points[p];
    };
    std::vector<Number_Control> plane;
    for (int p = 0; p < 3; ++p) {
        // A valid point that keeps the three points a plane.
        Number_Control c{.id = 1095 + p,
                         .count = 3,
                         .good = points[p],
                         .valid = {{".25", 0.25, false},
                                   {"2.5E-1", 0.25, false},
                                   {"+0.75", 0.75, false},
                                   {"2.5000000000000000e-01", 0.25, false}}};
        c.prepare_form = plane_points;
        c.held = [&s, p] {
            return std::vector<double>{s.Plane_Points[p][0], s.Plane_Points[p][1],
                                       s.Plane_Points[p][2]};
        };
        plane.push_back(c);
    }
    Number_Control radius{.id = 1059, .valid = Positive};
    radius.prepare_form = plane_points;
    radius.held = [&s] {
        return std::vector<double>{0.5 * (double(s.Plane_Extent[1]) - s.Plane_Extent[0])};
    };
    plane.push_back(radius);
    return {{.title = "Print", .number = 9001, .texts = {{2}}},
            {.title = "IsoSurface Limits", .numbers = box},
            {.title = "IsoSurface Level", .numbers = {level}},
            {.title = "Limits of the Fourier Map", .numbers = limits},
            {.title = "Adding Layers", .numbers = {from, to, {.id = 1098, .integer = true}}},
            {.title = "Plane defined by 3 points", .numbers = plane},
            {.title = "Level Density",
             .number = 114,
             .numbers = {{.id = 1089}, {.id = 1090}, {.id = 1088, .integer = true}},
             .shown = {{1183}}},
            // The colours of the levels are swatches the colour chooser fills; the line styles'
            // level and width are spin boxes.
            {.title = "Levels Colours", .number = 112},
            {.title = "Levels Type",
             .number = 117,
             .numbers = {{.id = 1246, .integer = true}, {.id = 1245, .integer = true}}}};
}

// The walk of the plot window's forms and dialogs: every number refuses every damaged form
// naming its field, the map and the plot keeping their values, and reads every valid form whole.
TEST_F(Densmap_Test, TheFormWalkOfThePlotWindow) {
    Make_Map({6, 6, 8}, 10.0f, Cosines);
    densmap::Show_Map_Plot();
    const window_test::Own_Walk_Places places(dir / "plot walk.v1");
    // The views of the sections, whose forms are the limits, the layers, the plane and the
    // levels; the plain 2-D contours, where the levels' line styles are set; the isosurface's,
    // which its command opens. The commands that switch the views are the states' alone.
    const auto view = [](int command) {
        return [command] { winkit::Trigger_Menu_Command(command); };
    };
    const std::vector<form_walk::Form> forms = Plot_Forms();
    const form_walk::Walk walk = form_walk::Walk_Forms(
        forms, {.leave_out = {"Exit", "Quit", "Isosurface", "Contour", "Simulation"},
                .stand_ins = fs::current_path() / "walk bin",
                .states = {{"the sections"},
                           {"the 2-D contours", view(densmap::Cmd_Contour_2D)},
                           {"the isosurface", view(densmap::Cmd_Isosurface)}}});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached.size(), forms.size()) << window_test::Joined(walk.reached);
    EXPECT_GT(walk.typed, 600);
}

}  // namespace
