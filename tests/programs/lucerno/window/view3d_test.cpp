// The view in space offscreen, read back from the drawing record: the spots far to near in the
// colours of their intensities, the axes of cell 1 and the cell lattices; the turns, moves and
// zooms of the mouse against rotations computed apart (make_rotations.py); the view commands
// with their check marks; and the settings dialogs answered by the test.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "lucerno_test_support.h"
#include "numerics/fixed_text.h"
#include "support/winkit_pictures.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_picture_window.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace lucerno_test;
using console_test::Write_File;
using winkit::Shape_Kind;

const char* Cubic = "TITLE cubic test\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P m -3 m\n";

std::vector<winkit::Drawn_Shape> Shapes(Shape_Kind kind) {
    std::vector<winkit::Drawn_Shape> out;
    for (const auto& s : lucerno::Surface.Record())
        if (s.kind == kind) out.push_back(s);
    return out;
}

using M3 = std::array<std::array<double, 3>, 3>;

M3 Product(const M3& a, const M3& b) {
    M3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

M3 Turn_Y(double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

M3 Turn_X(double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

void Expect_Matrix(const quarnel::Mat3& m, const M3& want, const char* what) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m(i + 1, j + 1), want[i][j], 2e-5) << what << " " << i << j;
}

const M3 Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

class View_3D_Test : public Lucerno_Test {
  protected:
    // The cubic cell with a few observed reflections, shown in space.
    void Open_In_Space() {
        Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n2 1 0 20.0 21.0 0.5\n"
                              "0 0 2 30.0 29.0 0.5\n");
        Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
        ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
        winkit::Trigger_Menu_Command(lucerno::Cmd_View_3D);
        ASSERT_TRUE(lucerno::View.Mode_3D);
        const auto size = winkit::Drawing_Pane_Size();
        w = size.width, h = size.height;
    }
    // A drag from the pixel (100, 100) through the moves given as pixel steps.
    void Drag(int key_state, const std::vector<std::array<double, 2>>& steps) {
        double x = 100, y = 100;
        lucerno::Evento_Mousebutdown(1, x, -y, x, y);
        for (const auto& s : steps) {
            x += s[0], y += s[1];
            lucerno::Evento_Mousemove(key_state, x, -y, x, y);
        }
        lucerno::Evento_Mousebutup();
    }
    // n points of x, y, z, intensity and d value.
    static void Set_Points(const std::vector<std::array<float, 5>>& rows) {
        auto& p = lucerno::Points_3D;
        const int n = static_cast<int>(rows.size());
        p = lucerno::Point_Set{};
        p.Coordinates = quarnel::Array<float, 2>(std::max(n, 1), 5);
        p.In_Limits = quarnel::Array<char, 1>(std::max(n, 1));
        p.Indices = quarnel::Array<int, 2>(3, std::max(n, 1));
        p.Capacity = std::max(n, 1);
        p.Count = n;
        for (int i = 1; i <= n; ++i) {
            for (int c = 1; c <= 5; ++c) p.Coordinates(i, c) = rows[i - 1][c - 1];
            p.In_Limits(i) = 1;
        }
    }
    double w = 0, h = 0;
};

TEST_F(View_3D_Test, Drags_Turn_The_Points_And_Cells_By_The_Products_Of_Their_Turns) {
    Open_In_Space();
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, Identity, "rotation at start");
    Expect_Matrix(lucerno::View.Plot_Rotation, Identity, "cell rotation at start");
    // The point of (0 0 2) before the drags.
    int p002 = 0;
    for (int i = 1; i <= lucerno::Points_3D.Count; ++i)
        if (lucerno::Points_3D.Indices(3, i) == 2) p002 = i;
    ASSERT_GT(p002, 0);
    const double z0 = lucerno::Points_3D.Coordinates(p002, 3);
    EXPECT_NEAR(z0, 0.4, 1e-5);
    // +30 about Y, +45 about X, then one diagonal move: +15 about Y and -20 about X.
    Drag(lucerno::Key_Left, {{w / 6, 0}, {0, h / 4}, {w / 12, -h / 9}});
    const M3 want{{{0.74500995, 0.18301270, 0.64145656},
                   {0.13876774, 0.89806713, -0.41739544},
                   {-0.65245972, 0.39997723, 0.64367269}}};
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, want, "rotation");
    Expect_Matrix(lucerno::View.Plot_Rotation, want, "cell rotation");
    for (int c = 1; c <= 3; ++c)
        EXPECT_NEAR(lucerno::Points_3D.Coordinates(p002, c), want[c - 1][2] * z0, 1e-5) << c;

    // Ctrl turns only the drawn cells; Shift only the reflections and their axes.
    Drag(lucerno::Key_Left_Ctrl, {{w / 6, 0}});
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, want, "rotation after Ctrl");
    Expect_Matrix(lucerno::View.Plot_Rotation, Product(Turn_Y(30), want), "cells after Ctrl");
    Drag(lucerno::Key_Left_Shift, {{0, h / 4}});
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, Product(Turn_X(45), want), "rotation after Shift");
    Expect_Matrix(lucerno::View.Plot_Rotation, Product(Turn_Y(30), want), "cells after Shift");
    // A cell that does not move stays as it is.
    lucerno::View.Cell_Moves[0] = false;
    Drag(lucerno::Key_Left, {{w / 6, h / 4}});
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, Product(Turn_X(45), want), "fixed cell");
}

// Spots are discs of a few pixels at the start and grow with the zoom exactly as the distance
// between two spots does.
TEST_F(View_3D_Test, Spots_Grow_With_The_Zoom) {
    Open_In_Space();
    auto spots = [] {
        auto c = Shapes(Shape_Kind::Circle);
        std::vector<winkit::Drawn_Shape> filled;
        for (const auto& s : c)
            if (s.filled) filled.push_back(s);
        return filled;
    };
    const auto before = spots();
    ASSERT_GE(before.size(), 2u);
    const double pixels = before[0].fradius * w;
    EXPECT_GE(pixels, 3.0 - 1e-9);
    const double gap = std::hypot(before[1].fx1 - before[0].fx1, before[1].fy1 - before[0].fy1);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Zoom);
    Drag(lucerno::Key_Left, {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}});
    const auto after = spots();
    ASSERT_EQ(after.size(), before.size());
    const double zoom = std::pow(1.1, 5);
    EXPECT_NEAR(after[0].fradius / before[0].fradius, zoom, 1e-4);
    const double gap_after = std::hypot(after[1].fx1 - after[0].fx1, after[1].fy1 - after[0].fy1);
    EXPECT_NEAR(gap_after / gap, zoom, 1e-3);
    // The painted picture holds the spot's colour a few pixels from its centre.
    winkit::Process_Paint_Events();
    const auto picture = winkit::Drawing_Pane_Pixels();
    // The spot farthest from the centre, away from the key and its labels: the points a little
    // inside its rim on the diagonals (away from the axes) hold its colour.
    std::vector<winkit::Drawn_Shape> shown;
    for (const auto& d : after)
        if (d.fx1 > 0.1 && d.fx1 < 0.75 && d.fy1 > 0.1 && d.fy1 < 0.75) shown.push_back(d);
    ASSERT_FALSE(shown.empty());
    const auto& far =
        *std::max_element(shown.begin(), shown.end(), [](const auto& p, const auto& q) {
            return std::hypot(p.fx1 - 0.5, p.fy1 - 0.5) < std::hypot(q.fx1 - 0.5, q.fy1 - 0.5);
        });
    const int cx = static_cast<int>(far.fx1 * picture.width);
    const int cy = static_cast<int>((1 - far.fy1) * picture.height);
    const int off = static_cast<int>(far.fradius * picture.width * 0.45);
    ASSERT_GE(off, 2);
    int inside = 0;
    for (auto [x, y] : {std::pair{cx + off, cy + off},
                        {cx - off, cy - off},
                        {cx + off, cy - off},
                        {cx - off, cy + off}})
        inside += x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                  picture.At(x, y) == far.colour;
    EXPECT_GE(inside, 3) << far.fx1 << " " << far.fy1;
}

// The key of the spot colours: the 20 colours bottom to top with the lowest and highest
// observed intensities of the file at its ends, and the axes named in their colours.
TEST_F(View_3D_Test, Intensity_Key_And_Axis_Names) {
    Open_In_Space();
    std::vector<winkit::Drawn_Shape> key;
    for (const auto& s : Shapes(Shape_Kind::Fill))
        if (s.fx2 - s.fx1 < 0.5) key.push_back(s);  // not the background
    ASSERT_EQ(key.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(key[i].colour, lucerno::View.Intensity_Colours[i]) << i;
        if (i > 0) {
            EXPECT_GT(key[i].fy1, key[i - 1].fy1) << i;
        }
    }
    std::map<std::string, int> texts;
    for (const auto& t : Shapes(Shape_Kind::Text)) texts[t.text] = t.colour;
    // The observed intensities of obs.hkl run from 10 to 40.
    EXPECT_TRUE(texts.count("10")) << texts.size();
    EXPECT_TRUE(texts.count("40"));
    EXPECT_TRUE(texts.count("Intensity"));
    const char* names[] = {"a*", "b*", "c*"};
    for (int a = 0; a < 3; ++a) {
        ASSERT_TRUE(texts.count(names[a])) << names[a];
        EXPECT_EQ(texts[names[a]], lucerno::View.Cell_Colours[0][a]) << names[a];
    }
    // The painted key: the middle of its top swatch holds the highest colour.
    winkit::Process_Paint_Events();
    const auto picture = winkit::Drawing_Pane_Pixels();
    const auto& top = key.back();
    const int x = static_cast<int>((top.fx1 + top.fx2) / 2 * picture.width);
    const int y = static_cast<int>((1 - (top.fy1 + top.fy2) / 2) * picture.height);
    EXPECT_EQ(picture.At(x, y), lucerno::View.Intensity_Colours[19]);
}

TEST_F(View_3D_Test, Zoom_Translation_And_Drags_Without_Reflections_Shown) {
    Open_In_Space();
    const double x1 = lucerno::Points_3D.Coordinates(1, 1);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Zoom);
    EXPECT_TRUE(lucerno::View.Mouse_Zoom);
    EXPECT_FALSE(lucerno::View.Mouse_Rotate_XY);
    // Three small moves up zoom by 1.1 each, one long move down by 0.9, a sideways move not.
    Drag(lucerno::Key_Left, {{0, -1}, {0, -1}, {0, -1}, {0, 200}, {5, 0}});
    EXPECT_NEAR(lucerno::View.Zoom_3D, 1.1 * 1.1 * 1.1 * 0.9, 1e-5);
    EXPECT_NEAR(lucerno::Points_3D.Coordinates(1, 1), x1 * 1.1 * 1.1 * 1.1 * 0.9, 1e-5);
    lucerno::Get_Rotcell();
    EXPECT_NEAR(lucerno::View.Plot_Rotation(1, 1), 1.1 * 1.1 * 1.1 * 0.9, 1e-5);
    // Translation in plot units divided by the scale; the zoom stays.
    winkit::Trigger_Menu_Command(lucerno::Cmd_Translate);
    const double s = lucerno::View.Plot_Scale;
    Drag(lucerno::Key_Left, {{30, -20}});
    EXPECT_NEAR(lucerno::View.Pan_X, 30 / s, 1e-5);
    EXPECT_NEAR(lucerno::View.Pan_Y, 20 / s, 1e-5);
    // Without reflections shown neither orientation nor zoom changes; moving still does.
    winkit::Trigger_Menu_Command(lucerno::Cmd_Observed);
    EXPECT_FALSE(lucerno::View.Show_Observed);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Zoom);
    Drag(lucerno::Key_Left, {{0, -10}});
    winkit::Trigger_Menu_Command(lucerno::Cmd_Rotate_XY);
    Drag(lucerno::Key_Left, {{w / 6, h / 4}});
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, Identity, "no turn without reflections");
    EXPECT_NEAR(lucerno::View.Zoom_3D, 1.1 * 1.1 * 1.1 * 0.9, 1e-5);
    // The new centre goes back to rotation and the origin.
    winkit::Trigger_Menu_Command(lucerno::Cmd_Translate);
    winkit::Trigger_Menu_Command(lucerno::Cmd_New_Centre);
    EXPECT_TRUE(lucerno::View.Mouse_Rotate_XY);
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_Rotate_XY));
    EXPECT_FALSE(winkit::Menu_Checked(lucerno::Cmd_Translate));
    EXPECT_EQ(lucerno::View.Pan_X, 0.0f);
    // Moves with no button down do nothing.
    lucerno::Evento_Mousemove(lucerno::Key_Left, 0, 0, 500, 500);
    lucerno::Get_Rotmat();
    Expect_Matrix(lucerno::View.Rotation_Matrix, Identity, "no drag");
}

TEST_F(View_3D_Test, Spots_Far_To_Near_In_Intensity_Colours_With_Axes_And_Lattices) {
    Open_In_Space();
    lucerno::Input.D_Min = 1.5f;
    // x, y, z, intensity, d: two spots on one place (z -0.1 and +0.2), one below D_Min, one
    // exactly at it, one hidden by the limits.
    Set_Points({{0.1f, 0.1f, 0.2f, 100.0f, 2.0f},
                {0.1f, 0.1f, -0.1f, 0.0f, 2.0f},
                {-0.2f, 0.0f, 0.0f, 50.0f, 1.4f},
                {0.0f, -0.2f, 0.5f, 52.0f, 1.5f},
                {0.3f, 0.3f, -0.5f, 10.0f, 3.0f}});
    lucerno::Points_3D.In_Limits(5) = 0;
    lucerno::View.Pan_X = 0.05f;
    lucerno::Draw_Plot_3D();
    const auto circles = Shapes(Shape_Kind::Circle);
    ASSERT_EQ(circles.size(), 3u);
    const double s = lucerno::View.Plot_Scale;
    // Far to near: z -0.1, +0.2, +0.5; levels nint((I - 0)/5) held to 1..20.
    const auto& colours = lucerno::View.Intensity_Colours;
    EXPECT_NEAR(circles[0].x1, 0.15 * s, 1e-3);
    EXPECT_EQ(circles[0].colour, colours[0]);
    EXPECT_NEAR(circles[1].x1, 0.15 * s, 1e-3);
    EXPECT_EQ(circles[1].colour, colours[19]);
    EXPECT_NEAR(circles[2].y1, -0.2 * s, 1e-3);
    EXPECT_EQ(circles[2].colour, colours[9]);  // 52/5 = 10.4
    for (const auto& c : circles) {
        EXPECT_TRUE(c.filled);
        EXPECT_NEAR(c.radius, 0.004 * s, 1e-6);
    }
    // Of the two spots on one place the nearer is the one left visible.
    const QImage picture = winkit_test::Picture_Of(lucerno::Surface);
    const double fx = circles[1].fx1, fy = circles[1].fy1;
    const QRgb at = picture.pixel(int(fx * picture.width()), int((1 - fy) * picture.height()));
    EXPECT_EQ(int(qRed(at) + 256 * qGreen(at) + 65536 * qBlue(at)), colours[19]);

    // The axes of cell 1: three lines from the origin to a*, b*, c* (0.2 per reciprocal axis).
    auto lines = Shapes(Shape_Kind::Line);
    ASSERT_EQ(lines.size(), 3u);
    const auto& cc = lucerno::View.Cell_Colours[0];
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(lines[a].colour, cc[a]);
        EXPECT_NEAR(lines[a].x1, 0.05 * s, 1e-3);
        EXPECT_NEAR(lines[a].y1, 0.0, 1e-3);
    }
    EXPECT_NEAR(lines[0].x2, 0.25 * s, 1e-3);
    EXPECT_NEAR(lines[1].y2, 0.2 * s, 1e-3);
    EXPECT_NEAR(lines[2].x2, 0.05 * s, 1e-3);  // c* along z projects onto the origin

    // The lattice of cell 1 for -1..1 on every axis: 27 lines, 9 along each axis.
    lucerno::View.Cell_Plotted[0] = true;
    lucerno::View.Cell_Ranges[0] = {{{-1, 1}, {-1, 1}, {-1, 1}}};
    lucerno::View.Show_Observed = false;
    lucerno::Draw_Plot_3D();
    EXPECT_TRUE(Shapes(Shape_Kind::Circle).empty());
    lines = Shapes(Shape_Kind::Line);
    ASSERT_EQ(lines.size(), 30u);
    int along_a = 0;
    for (std::size_t i = 3; i < lines.size(); ++i)
        if (lines[i].colour == cc[0]) {
            ++along_a;
            EXPECT_NEAR(lines[i].x1, (0.05 - 0.2) * s, 1e-3);
            EXPECT_NEAR(lines[i].x2, (0.05 + 0.2) * s, 1e-3);
        }
    EXPECT_EQ(along_a, 9);
    // An h range that runs backwards: no lines along b* and c*, the 9 along a* from 2 to 1.
    lucerno::View.Cell_Ranges[0][0] = {2, 1};
    lucerno::Draw_Plot_3D();
    lines = Shapes(Shape_Kind::Line);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_NEAR(lines[3].x1, (0.05 + 0.4) * s, 1e-3);
    // No cell: nothing but the spots.
    lucerno::Input.Cell_Count = 0;
    lucerno::View.Show_Observed = true;
    lucerno::Draw_Plot_3D();
    EXPECT_TRUE(Shapes(Shape_Kind::Line).empty());
    EXPECT_EQ(Shapes(Shape_Kind::Circle).size(), 3u);
    // Equal intensities all take the first colour; no points draw nothing.
    Set_Points({{0.1f, 0.1f, 0.0f, 7.0f, 2.0f}, {0.2f, 0.1f, 0.0f, 7.0f, 2.0f}});
    lucerno::Draw_Plot_3D();
    for (const auto& c : Shapes(Shape_Kind::Circle)) EXPECT_EQ(c.colour, colours[0]);
    Set_Points({});
    lucerno::Draw_Plot_3D();
    EXPECT_TRUE(Shapes(Shape_Kind::Circle).empty());
}

TEST_F(View_3D_Test, Observed_Reflections_Are_Held_To_D_Min_By_Their_D_Spacing) {
    // d of (2 0 0) is 2.5, of (4 0 0) 1.25, of (5 0 0) 1.0 and of (6 0 0) 0.833.
    Write_File("obs.hkl", "2 0 0 10.0 9.0 0.5\n4 0 0 40.0 38.0 0.5\n5 0 0 20.0 21.0 0.5\n"
                          "6 0 0 30.0 29.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    winkit::Trigger_Menu_Command(lucerno::Cmd_View_3D);
    // The reflection list may hold the reflections in its own order: count by position.
    const auto circles = Shapes(Shape_Kind::Circle);
    EXPECT_EQ(circles.size(), 3u);
    for (const auto& c : circles) EXPECT_LT(std::abs(c.x1), 1.0 / 0.9 * lucerno::View.Plot_Scale);
    // The spots carry the intensity of the kind chosen: I_Calc, then I_Obs - I_Calc.
    for (int kind : {lucerno::Cmd_I_Calc, lucerno::Cmd_I_Diff}) {
        winkit::Trigger_Menu_Command(lucerno::Cmd_View_2D);
        winkit::Trigger_Menu_Command(kind);
        winkit::Trigger_Menu_Command(lucerno::Cmd_View_3D);
        for (int i = 1; i <= lucerno::Points_3D.Count; ++i) {
            const int h = lucerno::Points_3D.Indices(1, i);
            const float fc = h == 2 ? 9.0f : h == 4 ? 38.0f : h == 5 ? 21.0f : 29.0f;
            const float fo = h == 2 ? 10.0f : h == 4 ? 40.0f : h == 5 ? 20.0f : 30.0f;
            EXPECT_FLOAT_EQ(lucerno::Points_3D.Coordinates(i, 4), kind == lucerno::Cmd_I_Calc ? fc : fo - fc) << h;
        }
    }
    Save_Picture("lucerno_space_view.png");
}

TEST_F(View_3D_Test, View_Commands_Keep_State_And_Check_Marks_In_Step) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 1 40.0 38.0 0.5\n2 1 2 20.0 21.0 0.5\n"
                          "1 0 -1 30.0 29.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    using namespace lucerno;
    struct Step {
        int command;
        std::function<bool()> state;
        std::vector<int> checked, unchecked;
    };
    const std::vector<Step> steps = {
        {Cmd_View_A, [] { return View.View_Direction == 1 && View.Plane_U1 == Vec3{{0, 1, 0}} &&
                                 View.Plane_U2 == Vec3{{0, 0, 1}}; },
         {Cmd_View_A}, {Cmd_View_B, Cmd_View_C, Cmd_View_User}},
        // The h layers run from 1 to 2; Up at the end stays there.
        {Cmd_Up, [] { return View.Layer[0] == 2; }, {}, {}},
        {Cmd_Up, [] { return View.Layer[0] == 2 && Plane_Label == "H= 2"; }, {}, {}},
        {Cmd_Down, [] { return View.Layer[0] == 1; }, {}, {}},
        {Cmd_Down, [] { return View.Layer[0] == 1; }, {}, {}},
        {Cmd_View_B, [] { return View.View_Direction == 2 && View.Plane_U2 == Vec3{{0, 0, 1}}; },
         {Cmd_View_B}, {Cmd_View_A, Cmd_View_C}},
        // The l layers run from -1 to 2, starting at 0.
        {Cmd_View_C, [] { return View.View_Direction == 3 && View.Layer[2] == 0; }, {Cmd_View_C},
         {Cmd_View_B}},
        {Cmd_Down, [] { return View.Layer[2] == -1; }, {}, {}},
        {Cmd_Down, [] { return View.Layer[2] == -1; }, {}, {}},
        {Cmd_I_Calc, [] { return View.Intensity_Kind == 1; }, {Cmd_I_Calc}, {Cmd_I_Obs, Cmd_I_Diff}},
        {Cmd_I_Diff, [] { return View.Intensity_Kind == 2; }, {Cmd_I_Diff}, {Cmd_I_Obs, Cmd_I_Calc}},
        {Cmd_I_Obs, [] { return View.Intensity_Kind == 0; }, {Cmd_I_Obs}, {Cmd_I_Calc, Cmd_I_Diff}},
        {Cmd_Observed, [] { return !View.Show_Observed; }, {}, {Cmd_Observed}},
        {Cmd_Observed, [] { return View.Show_Observed; }, {Cmd_Observed}, {}},
        {Cmd_Absences, [] { return View.Show_Absences; }, {Cmd_Absences}, {}},
        {Cmd_Resolution_Switch, [] { return View.Show_Resolution_Circles; }, {Cmd_Resolution_Switch}, {}},
        {Cmd_Recip_Cell, [] { return View.Show_Recip_Cell && !View.Cell_Plotted[0]; }, {Cmd_Recip_Cell}, {}},
        {Cmd_Recip_Cell, [] { return !View.Show_Recip_Cell; }, {}, {Cmd_Recip_Cell}},
        // To space and back: the off-screen picture is made, then dropped.
        {Cmd_View_3D, [] { return View.Mode_3D && !View.Mode_2D && View.View_Bitmap > 0 &&
                                  View.Mouse_Rotate_XY; },
         {Cmd_View_3D, Cmd_Rotate_XY}, {Cmd_View_2D}},
        // In space the reciprocal-cells dialog opens (the responder leaves it at once): leaving
        // it switches the tool off again, the lattice of cell 1 stays chosen.
        {Cmd_Recip_Cell, [] { return !View.Show_Recip_Cell && View.Cell_Plotted[0] &&
                                     !View.Recip_Cells_Dialog_Open; }, {}, {Cmd_Recip_Cell}},
        {Cmd_Rotate_Z, [] { return View.Mouse_Rotate_Z && !View.Mouse_Rotate_XY; }, {Cmd_Rotate_Z},
         {Cmd_Rotate_XY, Cmd_Translate, Cmd_Zoom}},
        {Cmd_View_2D, [] { return View.Mode_2D && !View.Mode_3D && View.View_Bitmap == 0; },
         {Cmd_View_2D}, {Cmd_View_3D}},
    };
    std::vector<int> dialogs;
    winkit::Set_Dialog_Responder([&dialogs](int number) {
        dialogs.push_back(number);
        winkit::Dlg_Press_Button(1037);
    });
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        winkit::Trigger_Menu_Command(s.command);
        EXPECT_TRUE(s.state()) << "step " << i << " command " << s.command;
        for (int id : s.checked) EXPECT_TRUE(winkit::Menu_Checked(id)) << "step " << i << " " << id;
        for (int id : s.unchecked) EXPECT_FALSE(winkit::Menu_Checked(id)) << "step " << i << " " << id;
    }
    winkit::Set_Dialog_Responder(nullptr);
    EXPECT_EQ(dialogs, std::vector<int>{106});
}

// Fills the fields of the next form dialogs from (id, text) pairs and answers OK or Cancel.
struct Scripted_Form {
    std::vector<std::pair<int, std::string>> values;
    std::vector<int> checks;
    bool ok = true;
    std::vector<std::string> titles;
};

void Script(Scripted_Form& form) {
    winkit::Set_Form_Responder([&form](winkit::Dialog_Resource& d) {
        form.titles.push_back(d.title);
        for (const auto& [id, text] : form.values)
            if (auto* f = winkit::Find_Control(d, id)) f->value = text;
        for (int id : form.checks)
            if (auto* f = winkit::Find_Control(d, id)) f->checked = true;
        return form.ok;
    });
}

TEST_F(View_3D_Test, Zone_Axis_Dialog_Chooses_The_Plane_Or_Leaves_The_View) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    Scripted_Form form;
    form.values = {{1034, "0 0"}};
    Script(form);
    winkit::Trigger_Menu_Command(lucerno::Cmd_View_User);
    EXPECT_EQ(form.titles, std::vector<std::string>{"Zone Axis Direction"});
    EXPECT_EQ(lucerno::View.View_Direction, 3);
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_View_User));
    EXPECT_FALSE(winkit::Menu_Enabled(lucerno::Cmd_Up));
    EXPECT_FALSE(winkit::Menu_Enabled(lucerno::Cmd_Recip_Cell));
    // Pressing it again goes back to c*; then [0 0 1] gives view 4 with the plane of a* and b*.
    winkit::Trigger_Menu_Command(lucerno::Cmd_View_User);
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_View_C));
    EXPECT_TRUE(winkit::Menu_Enabled(lucerno::Cmd_Up));
    form.values = {{1034, "0 0 1"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_View_User);
    EXPECT_EQ(lucerno::View.View_Direction, 4);
    EXPECT_EQ(lucerno::View.User_Zone_Axis.uvw, (quarnel::IVec3{{0, 0, 1}}));
    for (int r = 1; r <= lucerno::Plane_Points.List.Count; ++r)
        EXPECT_EQ(lucerno::Plane_Points.List.Reflections(r).Hkl(3), 0) << r;
    EXPECT_GT(lucerno::Plane_Points.List.Count, 0);
    // Up changes no layer in the user view.
    const auto layers = lucerno::View.Layer;
    lucerno::Evento_Menu(lucerno::Cmd_Up);
    EXPECT_EQ(lucerno::View.Layer, layers);
}

TEST_F(View_3D_Test, Settings_Dialogs_Change_Limits_Cells_And_Groups_Or_Refuse) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    Scripted_Form form;
    Script(form);
    // d_min lowered from 1.0 to 0.8: the limits become +-1.25; raised, they stay.
    form.values = {{1040, "0.8"}, {1065, "50"}, {1041, "1.54"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Dmin);
    EXPECT_FLOAT_EQ(lucerno::Input.D_Min, 0.8f);
    for (const auto& l : lucerno::View.XYZ_Limits) {
        EXPECT_FLOAT_EQ(l[0], -1.25f);
        EXPECT_FLOAT_EQ(l[1], 1.25f);
    }
    form.values = {{1040, "1.2"}, {1065, "50"}, {1041, "1.54"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Dmin);
    EXPECT_FLOAT_EQ(lucerno::View.XYZ_Limits[2][1], 1.25f);
    // A d_min that is no number is refused naming the field, and the old one kept; one of zero
    // is no resolution.
    boxes.clear();
    form.values = {{1040, "abc"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Dmin);
    EXPECT_FLOAT_EQ(lucerno::Input.D_Min, 1.2f);
    EXPECT_NE(Box_Texts().find("The word abc in the field D_Min (Angstroms) is not a number"),
              std::string::npos)
        << Box_Texts();
    EXPECT_EQ(Box_Texts().find("must be positive numbers"), std::string::npos);
    boxes.clear();
    form.values = {{1040, "0"}, {1065, "50"}, {1041, "1.54"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Dmin);
    EXPECT_FLOAT_EQ(lucerno::Input.D_Min, 1.2f);
    EXPECT_NE(Box_Texts().find("must be positive numbers"), std::string::npos);
    // Default limits with d_min 0.5 are +-2.0 whatever the fields hold.
    lucerno::Input.D_Min = 0.5f;
    form.values = {{1100, "7"}};
    form.checks = {1064};
    winkit::Trigger_Menu_Command(lucerno::Cmd_XYZ_Limits);
    for (const auto& l : lucerno::View.XYZ_Limits) {
        EXPECT_FLOAT_EQ(l[0], -2.0f);
        EXPECT_FLOAT_EQ(l[1], 2.0f);
    }
    // The point sets are held to them.
    EXPECT_FLOAT_EQ(lucerno::Input.Limits[0], -2.0f);
    EXPECT_FLOAT_EQ(lucerno::Input.Limits[5], 2.0f);
    // Limits typed in the fields; one that is no number keeps them all.
    form.checks.clear();
    form.values = {{1100, "-0.5"}, {1101, "0.5"}, {1102, "-1"}, {1103, "1"}, {1104, "-1.5"}, {1105, "1.5"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_XYZ_Limits);
    EXPECT_FLOAT_EQ(lucerno::Input.Limits[0], -0.5f);
    EXPECT_FLOAT_EQ(lucerno::Input.Limits[5], 1.5f);
    form.values = {{1100, "x"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_XYZ_Limits);
    EXPECT_FLOAT_EQ(lucerno::View.XYZ_Limits[0][0], -0.5f);
    form.checks.clear();
    lucerno::Input.D_Min = 1.0f;
    // A cell of five numbers, or of seven, is refused with the message naming the field, and
    // the cell kept; six are taken.
    for (const char* text : {"6.0 6.0 6.0 90 90", "6.0 6.5 7.0 90 90 90 99"}) {
        boxes.clear();
        form.values = {{1042, text}};
        winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Cells);
        EXPECT_NE(Box_Texts().find("6 real numbers should be given for the cell parameters (the "
                                   "field Cell Parameters (1) holds " +
                                   std::string(text) + ")"),
                  std::string::npos)
            << Box_Texts();
        EXPECT_FLOAT_EQ(lucerno::Input.Cells[0].Lengths(1), 5.0f);
    }
    form.values = {{1042, "6.0 6.5 7.0 90 90 90"}, {1043, "4 4 4 90 90 90"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Cells);
    EXPECT_FLOAT_EQ(lucerno::Input.Cells[0].Lengths(2), 6.5f);
    EXPECT_EQ(lucerno::Input.Cell_Count, 1);  // the second cell is read only when asked for
    EXPECT_NE(winkit::Status_Text(2).find("6.5000"), std::string::npos);
    // A cell the library refuses keeps the old one.
    boxes.clear();
    form.values = {{1042, "6.0 6.5 7.0 90 90 200"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Cells);
    EXPECT_FALSE(boxes.empty());
    EXPECT_FLOAT_EQ(lucerno::Input.Cells[0].Angles(3), 90.0f);
    // Space groups: a number is taken, a refused symbol keeps the group.
    form.values = {{1039, "225"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Group);
    EXPECT_EQ(winkit::Status_Text(4).substr(0, 1), "F");
    const std::string before = winkit::Status_Text(4);
    boxes.clear();
    form.values = {{1039, "Q 9 9 9"}};
    winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Group);
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(winkit::Status_Text(4), before);
}

TEST_F(View_3D_Test, Drawing_Before_The_Off_Screen_Picture_Exists_Makes_It) {
    Open_In_Space();
    lucerno::Destroy_View_Bitmap();
    lucerno::Draw_Plot_3D();
    EXPECT_GT(lucerno::View.View_Bitmap, 0);
    EXPECT_FALSE(Shapes(Shape_Kind::Circle).empty());
}

}  // namespace

namespace {

std::string Text_Of(int id) {
    return std::string(quarnel::Trimmed(winkit::Dlg_Get_Text(id)));
}

void Move_Bar(int id, int position) {
    winkit::Dlg_Put_Integer(id, position);
    winkit::Dlg_User_Change(id);
}

TEST_F(View_3D_Test, Resolution_Circles_Take_The_Checked_Rows_In_Order) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    winkit::Set_Colour_Responder([](int) { return std::optional<int>(lucerno::RGB(1, 2, 3)); });
    std::vector<int> numbers;
    winkit::Set_Dialog_Responder([&numbers](int number) {
        numbers.push_back(number);
        // Rows 1 and 3 of the left half and row 2 of the right half (circle 7).
        const std::array<std::array<int, 3>, 3> rows{{{1, 2, 3}, {3, 2, 3}, {2, 7, 8}}};
        const char* d[3] = {"2.0", "1.5", "1.0"};
        for (int i = 0; i < 3; ++i) {
            winkit::Dlg_Grid_Set_Current_Cell(1009, rows[i][0], rows[i][1]);
            winkit::Dlg_Grid_User_Check(1009, rows[i][0], rows[i][1], true);
            winkit::Dlg_Grid_Put_Text(1009, rows[i][0], rows[i][2], d[i]);
        }
        // A colour picked for circle 3: its box goes back off and the colour is kept.
        winkit::Dlg_Grid_Set_Current_Cell(1009, 3, 5);
        winkit::Dlg_Grid_User_Check(1009, 3, 5, true);
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1009, 3, 5));
        EXPECT_EQ(Text_Of(1005), "1.00");
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(lucerno::Cmd_Resolution_Circles);
    winkit::Set_Dialog_Responder(nullptr);
    winkit::Set_Colour_Responder(nullptr);
    EXPECT_EQ(numbers, std::vector<int>{103});
    ASSERT_EQ(lucerno::View.Resolution_Circle_Count, 3);
    const auto& c = lucerno::View.Resolution_Circles;
    EXPECT_FLOAT_EQ(c[0].d, 2.0f);
    EXPECT_EQ(c[0].colour, lucerno::RGB(0, 0, 255));
    EXPECT_FLOAT_EQ(c[1].d, 1.5f);
    EXPECT_EQ(c[1].colour, lucerno::RGB(1, 2, 3));
    EXPECT_FLOAT_EQ(c[2].d, 1.0f);
    EXPECT_EQ(c[2].colour, lucerno::RGB(255, 0, 0));
}

struct Dynamic_Case {
    const char* cell;
    const char* group;
    std::function<void()> script;
};

TEST_F(View_3D_Test, Dynamic_Cell_Bars_Follow_The_Crystal_System) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    const std::vector<Dynamic_Case> cases = {
        {"5.0 5.0 5.0 90 90 90", "P m -3 m",
         [] {
             Move_Bar(1057, 10);
             EXPECT_EQ(Text_Of(1051), "5.5000");
             EXPECT_EQ(Text_Of(1052), "5.5000");
             EXPECT_EQ(Text_Of(1053), "5.5000");
             int t = 0;
             winkit::Dlg_Get_Integer(1059, t);
             EXPECT_EQ(t, 10);
             EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(3), 5.5, 1e-4);
             EXPECT_FALSE(winkit::Dlg_Enabled(1058));
             // Fine: the base becomes 5.5, the bar goes back to 0, the range text to 10%.
             winkit::Dlg_Put_Check(1507, true);
             winkit::Dlg_User_Change(1507);
             int back = 7;
             winkit::Dlg_Get_Integer(1057, back);
             EXPECT_EQ(back, 0);
             EXPECT_EQ(Text_Of(1513), "-10%");
             EXPECT_EQ(Text_Of(1524), "+10%");
             Move_Bar(1057, 50);
             EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(1), 5.775, 1e-4);
             EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(2), 5.775, 1e-4);
             // A group the library refuses keeps the cubic one; a tetragonal one frees c.
             winkit::Dlg_Put_Text(1050, "Q 9 9 9");
             winkit::Dlg_User_Change(1050);
             EXPECT_EQ(lucerno::Dynamic_Cell.Crystal_System, "Cubic");
             EXPECT_FALSE(winkit::Dlg_Enabled(1059));
             // A change of the group's field writes the current symbol back before it is read;
             // the next read-back, at a bar's move, takes a new one typed there.
             winkit::Dlg_Put_Text(1050, "P 4/m m m");
             winkit::Dlg_User_Change(1050);
             EXPECT_EQ(lucerno::Dynamic_Cell.Crystal_System, "Cubic");
             winkit::Dlg_Put_Text(1050, "P 4/m m m");
             Move_Bar(1059, 0);
             EXPECT_EQ(lucerno::Dynamic_Cell.Crystal_System, "Tetragonal");
             winkit::Dlg_User_Change(1050);
             EXPECT_TRUE(winkit::Dlg_Enabled(1059));
             EXPECT_FALSE(winkit::Dlg_Enabled(1058));
         }},
        {"5.0 6.0 7.0 90 100 90", "P 1 2/c 1",
         [] {
             EXPECT_TRUE(winkit::Dlg_Read_Only(1054));
             EXPECT_TRUE(winkit::Dlg_Read_Only(1056));
             EXPECT_FALSE(winkit::Dlg_Read_Only(1055));
             EXPECT_FALSE(winkit::Dlg_Enabled(1060));  // the bar of alpha
             EXPECT_TRUE(winkit::Dlg_Read_Only(1509));  // its "Fine" box
             Move_Bar(1061, 50);
             EXPECT_EQ(Text_Of(1055), "150.000");
             EXPECT_NEAR(lucerno::Input.Cells[0].Angles(2), 150.0, 1e-3);
             EXPECT_NEAR(lucerno::Input.Cells[0].Angles(1), 90.0, 1e-4);
             // The bar of alpha does not move alpha in this system.
             Move_Bar(1060, 20);
             EXPECT_NEAR(lucerno::Input.Cells[0].Angles(1), 90.0, 1e-4);
         }},
        // A trigonal group on hexagonal axes in a cell of other angles (an R symbol would be
        // refused on it, whatever axes it named).
        {"4.0 4.0 6.0 90 90 90", "P -3",
         [] {
             EXPECT_EQ(Text_Of(1056), "90.000");
             EXPECT_FALSE(winkit::Dlg_Enabled(1058));
             EXPECT_TRUE(winkit::Dlg_Enabled(1059));
             Move_Bar(1059, 10);
             EXPECT_NEAR(lucerno::Input.Cells[0].Angles(3), 120.0, 1e-3);
             EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(3), 6.6, 1e-4);
             EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(2), 4.0, 1e-4);
         }},
        // Angles that span no volume are refused: the cell stays and is drawn as it was.
        {"5.0 5.0 5.0 90 90 90", "P -1",
         [] {
             winkit::Dlg_Put_Text(1054, "170.0");
             winkit::Dlg_Put_Text(1055, "10.0");
             Move_Bar(1062, 0);
             EXPECT_NEAR(lucerno::Input.Cells[0].Angles(1), 90.0, 1e-4);
             EXPECT_NEAR(lucerno::View.Cell_Axes_Plot[0][1](1), 0.2, 1e-5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        Open("dyn.qkf", std::string("TITLE dynamic\nCELL ") + c.cell + "\nSPGR " + c.group +
                            "\nHKLFIL obs.hkl\nD_MIN 1.0\n");
        ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
        winkit::Trigger_Menu_Command(lucerno::Cmd_View_3D);
        boxes.clear();
        int opened = 0;
        winkit::Set_Dialog_Responder([&](int number) {
            ++opened;
            EXPECT_EQ(number, 115);
            c.script();
            winkit::Dlg_Press_Button(2);
        });
        winkit::Trigger_Menu_Command(lucerno::Cmd_Dynamic_Cell);
        winkit::Set_Dialog_Responder(nullptr);
        EXPECT_EQ(opened, 1);
        if (std::string(c.group) == "P -1") {
            EXPECT_FALSE(boxes.empty());
        }
        winkit::Trigger_Menu_Command(lucerno::Cmd_Close);
    }
}

}  // namespace

namespace {

void Set_Measured(const std::vector<std::array<float, 4>>& points) {
    lucerno::Input.Points = quarnel::Array<lucerno::Intensity_Point, 1>(std::max<int>(1, points.size()));
    lucerno::Input.Point_Count = static_cast<int>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto& v = lucerno::Input.Points(static_cast<int>(i) + 1).Values;
        v = {};
        v[0] = points[i][0], v[1] = points[i][1], v[2] = points[i][2], v[6] = points[i][3];
    }
}

TEST_F(View_3D_Test, Intensity_Map_Takes_The_Points_Near_The_Reflection) {
    lucerno::Contour_Map m;
    // View 2 (k fixed) for (2 0 1): 0.5 across is taken, 0.06 along k is not.
    Set_Measured({{2.5f, 0.0f, 1.0f, 1.0f},
                  {2.0f, 0.06f, 1.0f, 2.0f},
                  {2.0f, 0.05f, 0.5f, 3.0f},
                  {1.49f, 0.0f, 1.0f, 4.0f},
                  {2.2f, 0.0f, 1.2f, 5.0f}});
    EXPECT_EQ(lucerno::Collect_Contour_Points(quarnel::IVec3{{2, 0, 1}}, 2, m), 3);
    EXPECT_FLOAT_EQ(m.X[0], 2.5f);
    EXPECT_FLOAT_EQ(m.Y[1], 0.5f);
    EXPECT_FLOAT_EQ(m.Z[2], 5.0f);
    // View 4 takes none; view 1 takes k and l as x and y.
    EXPECT_EQ(lucerno::Collect_Contour_Points(quarnel::IVec3{{2, 0, 1}}, 4, m), 0);
    Set_Measured({{2.0f, 0.3f, 0.8f, 1.0f}});
    EXPECT_EQ(lucerno::Collect_Contour_Points(quarnel::IVec3{{2, 0, 1}}, 1, m), 1);
    EXPECT_FLOAT_EQ(m.X[0], 0.3f);
    EXPECT_FLOAT_EQ(m.Y[0], 0.8f);
    // Of 1500 points that qualify the first 1000 are used; x from 1.8 to 2.2 gives a step 0.2.
    std::vector<std::array<float, 4>> many;
    for (int i = 0; i < 1500; ++i) many.push_back({1.8f + 0.4f * (i % 11) / 10, 0.0f, 1.0f, float(i)});
    Set_Measured(many);
    EXPECT_EQ(lucerno::Collect_Contour_Points(quarnel::IVec3{{2, 0, 1}}, 2, m), 1000);
    EXPECT_FLOAT_EQ(m.Z[999], 999.0f);
    lucerno::Grid_Contour_Points(m);
    EXPECT_FLOAT_EQ(m.X_Step, 0.2f);
}

TEST_F(View_3D_Test, Intensity_Map_Of_A_Gaussian_Peaks_On_The_Reflection) {
    Write_File("obs.hkl", "2 0 1 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_TRUE(lucerno::View.Mode_2D);
    // A Gaussian of sigma 0.1 round (2 0) in the layer l = 1, sampled every 0.04.
    const double sigma = 0.1;
    std::vector<std::array<float, 4>> points;
    for (int i = 0; i <= 25; ++i)
        for (int j = 0; j <= 25; ++j) {
            const double x = 1.5 + 0.04 * i, y = -0.5 + 0.04 * j;
            const double z = 100 * std::exp(-((x - 2) * (x - 2) + y * y) / (2 * sigma * sigma));
            points.push_back({float(x), float(y), 1.0f, float(z)});
        }
    Set_Measured(points);
    lucerno::View.View_Direction = 3;
    lucerno::Picked_Hkl = quarnel::IVec3{{2, 0, 1}};
    lucerno::Evento_Mousebutdown(3, 0, 0, 0, 0);
    ASSERT_GT(lucerno::View.Contour_Handle, 0);
    EXPECT_EQ(winkit::Picture_Window_Title(lucerno::View.Contour_Handle), "HKL 2  0  1");
    const auto& m = lucerno::Contour;
    ASSERT_EQ(m.Count, 676);
    // The grid's largest node lies on the reflection, within one node.
    const double gx = (m.X_Max - m.X_Min) / 49, gy = (m.Y_Max - m.Y_Min) / 49;
    int bi = 0, bj = 0;
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            if (m.Grid[i][j] > m.Grid[bi][bj]) bi = i, bj = j;
    EXPECT_LE(std::abs(m.X_Min + bi * gx - 2.0), gx);
    EXPECT_LE(std::abs(m.Y_Min + bj * gy), gy);
    // Every contour line of a level lies on the Gaussian's circle of that level, within a step
    // of the grid.
    const auto& record = lucerno::Contour_Surface.Record();
    int blue = 0;
    double worst = 0;
    for (const auto& s : record) {
        if (s.kind != Shape_Kind::Line) continue;
        blue += s.colour == lucerno::RGB(0, 0, 255);
        // The level of the line from its colour is not unique: find the nearest level.
        const double r1 = std::hypot(s.x1 - 2.0, s.y1), r2 = std::hypot(s.x2 - 2.0, s.y2);
        double best = 1e9;
        for (int k = 1; k <= 10; ++k) {
            const double level = m.Z_Min + k * (m.Z_Max - m.Z_Min) / 11.0;
            const double r = sigma * std::sqrt(2 * std::log(100 / level));
            best = std::min(best, std::max(std::abs(r1 - r), std::abs(r2 - r)));
        }
        worst = std::max(worst, best);
    }
    EXPECT_GT(blue, 0);
    EXPECT_LE(worst, gx);
    lucerno::Contour_Surface.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/lucerno_contour.png");
    // The surface turned by a drag in the window: +2 degrees per move, elevation held to 0..45.
    lucerno::Cursor_Hkl = quarnel::IVec3{{2, 0, 1}};
    lucerno::View.Contour_Elevation = 44.0f;
    lucerno::Contour_Mouse_Down(100, 100);
    lucerno::Contour_Mouse_Move(110, 110);
    lucerno::Contour_Mouse_Move(120, 120);
    EXPECT_FLOAT_EQ(lucerno::View.Contour_Azimuth, 4.0f);
    EXPECT_FLOAT_EQ(lucerno::View.Contour_Elevation, 45.0f);
    lucerno::Contour_Mouse_Move(120, 100);
    EXPECT_FLOAT_EQ(lucerno::View.Contour_Azimuth, 2.0f);
    EXPECT_FLOAT_EQ(lucerno::View.Contour_Elevation, 43.0f);
    lucerno::Contour_Mouse_Up();
    EXPECT_FALSE(lucerno::Contour_Surface.Record().empty());
    lucerno::Contour_Surface.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/lucerno_surface.png");
    const int handle = lucerno::View.Contour_Handle;
    lucerno::Picked_Hkl = quarnel::IVec3{{1, 1, 1}};
    lucerno::Evento_Mousebutdown(3, 0, 0, 0, 0);
    EXPECT_EQ(lucerno::View.Contour_Handle, handle);
    EXPECT_EQ(winkit::Picture_Window_Title(handle), "HKL 1  1  1");
}

}  // namespace

namespace {

// The spots of plane k carry the tag 10 k.
int Spots_Of_Plane(int k) {
    int n = 0;
    for (int i = 1; i <= lucerno::Points_3D.Count; ++i)
        n += lucerno::Points_3D.Coordinates(i, 4) == 10.0f * k;
    return n;
}

TEST_F(View_3D_Test, Plane_Angles_Dialog_Turns_Chooses_And_Indexes_The_Planes) {
    Write_File("planes.eld", "reciprocal_bases\n0.2 0.2 90 0\n0.2 0.2 90 90\nend_reciprocal_bases\n");
    Open("ed.qkf", std::string(Cubic) + "ELDFIL planes.eld\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    ASSERT_TRUE(lucerno::View.Mode_3D);
    const int both = lucerno::Points_3D.Count;
    ASSERT_GT(Spots_Of_Plane(1), 0);
    ASSERT_GT(Spots_Of_Plane(2), 0);
    int opened = 0;
    winkit::Set_Dialog_Responder([&](int number) {
        ++opened;
        EXPECT_EQ(number, 112);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1043, 1, 2), "  0.2000  0.2000   90.00");
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1043, 2, 3));
        // The cell from the two planes, their indices written into the list.
        winkit::Dlg_Press_Button(1066);
        EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(1), 5.0, 1e-3);
        for (int row = 1; row <= 2; ++row) {
            const std::string indices = winkit::Dlg_Grid_Get_Text(1043, row, 5);
            EXPECT_EQ(indices.size(), 30u) << indices;
            EXPECT_EQ(indices.substr(0, 1), "(");
            EXPECT_EQ(indices.substr(13, 4), ")  (");
            const std::string zone = winkit::Dlg_Grid_Get_Text(1043, row, 6);
            EXPECT_EQ(zone.size(), 14u) << zone;
            EXPECT_EQ(zone.substr(0, 1), "[");
        }
        // Plane 1 turned by 90 degrees: its (0 1) spot moves from y to z.
        const int spot = lucerno::Input.Planes(1).U2_Spot;
        EXPECT_NEAR(lucerno::Points_3D.Coordinates(spot, 2), 0.2, 1e-5);
        winkit::Dlg_Grid_Put_Text(1043, 1, 4, "90");
        winkit::Dlg_Grid_Set_Current_Cell(1043, 1, 4);
        winkit::Dlg_User_Change(1043);
        EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).Reference_Angle, 90.0f);
        const int turned = lucerno::Input.Planes(1).U2_Spot;
        EXPECT_NEAR(lucerno::Points_3D.Coordinates(turned, 2), 0.0, 1e-5);
        EXPECT_NEAR(lucerno::Points_3D.Coordinates(turned, 3), 0.2, 1e-5);
        // Only plane 2, then all again; an angle that is no number keeps the old one.
        winkit::Dlg_Put_Integer(1049, 2);
        winkit::Dlg_Put_Check(1048, true);
        winkit::Dlg_User_Change(1048);
        EXPECT_EQ(Spots_Of_Plane(1), 0);
        EXPECT_EQ(lucerno::Points_3D.Count, Spots_Of_Plane(2));
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1043, 1, 3));
        winkit::Dlg_Put_Check(1047, true);
        winkit::Dlg_User_Change(1047);
        EXPECT_FALSE(winkit::Dlg_Get_Check(1048));
        EXPECT_EQ(lucerno::Points_3D.Count, both);
        winkit::Dlg_Grid_Put_Text(1043, 1, 4, "abc");
        winkit::Dlg_User_Change(1043);
        EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).Reference_Angle, 90.0f);
        // A plane number that names no plane leaves no plane shown.
        winkit::Dlg_Put_Check(1048, false);
        winkit::Dlg_Put_Integer(1049, 7);
        winkit::Dlg_Put_Check(1048, true);
        winkit::Dlg_User_Change(1048);
        EXPECT_EQ(lucerno::Points_3D.Count, 0);
        winkit::Dlg_Press_Button(1037);
    });
    winkit::Trigger_Menu_Command(lucerno::Cmd_ED_Angles);
    winkit::Set_Dialog_Responder(nullptr);
    EXPECT_EQ(opened, 1);
}

TEST_F(View_3D_Test, Reciprocal_Cells_Dialog_Sets_Lattices_Movement_And_Ranges) {
    Open_In_Space();
    // The ranges outlive Close: start from those of a new run.
    for (auto& cell : lucerno::View.Cell_Ranges) cell = {{{-3, 3}, {-3, 3}, {-3, 3}}};
    int opened = 0;
    winkit::Set_Dialog_Responder([&](int number) {
        ++opened;
        EXPECT_EQ(number, 106);
        EXPECT_TRUE(lucerno::View.Recip_Cells_Dialog_Open);
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1035, 1, 1));
        int value = 0;
        winkit::Dlg_Grid_Get_Integer(1046, 2, 3, value);
        EXPECT_EQ(value, 3);
        // Ranges -1..1 on every axis: 27 lattice lines beside the three axes.
        for (int axis = 1; axis <= 3; ++axis) {
            winkit::Dlg_Grid_Put_Integer(1046, 1, axis, -1);
            winkit::Dlg_Grid_Put_Integer(1046, 2, axis, 1);
            // Rows of cells that are not loaded are not read back.
            winkit::Dlg_Grid_Put_Integer(1046, 3, axis, -9);
        }
        winkit::Dlg_User_Change(1046);
        EXPECT_EQ(Shapes(Shape_Kind::Line).size(), 30u);
        EXPECT_EQ(lucerno::View.Cell_Ranges[1][0][0], -3);
        winkit::Dlg_Grid_User_Check(1036, 1, 1, false);
        EXPECT_FALSE(lucerno::View.Cell_Moves[0]);
        winkit::Dlg_Grid_User_Check(1035, 1, 1, false);
        EXPECT_FALSE(lucerno::View.Cell_Plotted[0]);
        EXPECT_EQ(Shapes(Shape_Kind::Line).size(), 3u);
        winkit::Dlg_Press_Button(1037);
    });
    winkit::Trigger_Menu_Command(lucerno::Cmd_Recip_Cell);
    winkit::Set_Dialog_Responder(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(lucerno::View.Show_Recip_Cell);
    EXPECT_FALSE(winkit::Menu_Checked(lucerno::Cmd_Recip_Cell));
    EXPECT_TRUE(lucerno::View.Cell_Moves[0]);
    EXPECT_EQ(lucerno::View.Cell_Ranges[0][2], (std::array<int, 2>{-1, 1}));
}

}  // namespace

namespace {

TEST_F(View_3D_Test, Plane_View_Mouse_Shows_And_Picks_The_Reflection_Under_The_Pointer) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_TRUE(lucerno::View.Mode_2D);
    const double s = lucerno::View.Plot_Scale;
    // A right click before any pick shows the map of (0 0 0), whose window is titled so.
    lucerno::Picked_Hkl = quarnel::IVec3{};
    lucerno::Evento_Mousebutdown(3, 0, 0, 0, 0);
    EXPECT_EQ(winkit::Picture_Window_Title(lucerno::View.Contour_Handle), "HKL 0  0  0");
    // (2 1 0) of the c* plane lies at (0.4, 0.2) reciprocal angstroms; 4 plot units off still
    // finds it, 6 do not.
    lucerno::Evento_Mousemove(lucerno::Key_Left, 0.4 * s + 4, 0.2 * s - 4, 0, 0);
    EXPECT_EQ(lucerno::Cursor_Hkl, (quarnel::IVec3{{2, 1, 0}}));
    const std::string shown = winkit::Status_Text(6);
    EXPECT_EQ(shown, "2  1  0");
    // Over an empty place the status bar keeps the last indices.
    lucerno::Evento_Mousemove(lucerno::Key_Left, 0.4 * s + 6, 0.2 * s, 0, 0);
    EXPECT_EQ(winkit::Status_Text(6), shown);
    lucerno::Evento_Mousebutdown(1, 0.4 * s, 0.2 * s, 0, 0);
    EXPECT_EQ(lucerno::Picked_Hkl, (quarnel::IVec3{{2, 1, 0}}));
    lucerno::Evento_Mousebutdown(1, 0.3 * s, 0.3 * s, 0, 0);
    EXPECT_EQ(lucerno::Picked_Hkl, (quarnel::IVec3{}));
    // With no file open the mouse does nothing.
    winkit::Trigger_Menu_Command(lucerno::Cmd_Close);
    lucerno::Evento_Mousebutdown(1, 10, 10, 10, 10);
    lucerno::Evento_Mousemove(lucerno::Key_Left, 50, 50, 50, 50);
    EXPECT_FALSE(lucerno::View.Dragging);
}

}  // namespace

namespace {

TEST_F(View_3D_Test, Dialogs_Beside_The_Window_Stay_Open_While_It_Works) {
    Open_In_Space();
    // The responder leaves both dialogs open.
    winkit::Set_Dialog_Responder([](int) {});
    winkit::Trigger_Menu_Command(lucerno::Cmd_Dynamic_Cell);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Recip_Cell);
    winkit::Set_Dialog_Responder(nullptr);
    EXPECT_TRUE(winkit::Dlg_Open(115));
    EXPECT_TRUE(winkit::Dlg_Open(106));
    EXPECT_TRUE(lucerno::View.Recip_Cells_Dialog_Open);
    // The main window's commands go on; the cell dialog is picked up again and its bar moved.
    winkit::Trigger_Menu_Command(lucerno::Cmd_Zoom);
    EXPECT_TRUE(lucerno::View.Mouse_Zoom);
    ASSERT_TRUE(winkit::Dlg_Select(115));
    Move_Bar(1057, 20);
    EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(1), 6.0, 1e-4);
    EXPECT_TRUE(winkit::Dlg_Open(106));
    // Switching the reciprocal cell off closes its dialog; Close closes the cell dialog.
    winkit::Trigger_Menu_Command(lucerno::Cmd_Recip_Cell);
    EXPECT_FALSE(winkit::Dlg_Open(106));
    EXPECT_FALSE(lucerno::View.Recip_Cells_Dialog_Open);
    ASSERT_TRUE(winkit::Dlg_Select(115));
    winkit::Dlg_Press_Button(2);
    EXPECT_FALSE(winkit::Dlg_Open(115));
    EXPECT_EQ(winkit::Dlg_Current(), 0);
}

}  // namespace
