// The layers of the reciprocal-plane plot read back from the drawing record: the classes of the
// observed-intensity circles, the resolution circles, the cell grid and the layer label.
#include <cmath>

#include "lucerno_test_support.h"

namespace {

using namespace lucerno_test;
using console_test::Write_File;

const char* Cubic = "TITLE cubic test\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P m -3 m\n";

struct Circle {
    double x, y, radius;
    int colour;
};

std::vector<Circle> Circles(bool filled, double min_radius = 0.1001) {
    std::vector<Circle> out;
    for (const auto& s : lucerno::Surface.Record())
        if (s.kind == winkit::Shape_Kind::Circle && s.filled == filled && s.radius >= min_radius)
            out.push_back({s.x1, s.y1, s.radius, s.colour});
    return out;
}

TEST_F(Lucerno_Test, Intensity_Circles_Grow_By_Class) {
    // Observed 10, 40 and 20.6: step 30/18; classes 1 (0 raised), 18 and 6 (6.36 rounds down).
    // Calculated 5, 5, 5: every circle of class 1. Differences 5, 35, 15.6.
    Write_File("obs.hkl", "1 0 0 10.0 5.0 0.5\n1 1 0 40.0 5.0 0.5\n2 1 0 20.6 5.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    const double k = lucerno::View.Plot_Scale, spot = lucerno::View.Spot_Scale;
    EXPECT_NEAR(spot, 0.7 * 0.2, 1e-6);
    struct Case {
        int kind;
        int classes[3];
    };
    for (const Case& c : {Case{0, {1, 18, 6}}, Case{1, {1, 1, 1}}, Case{2, {1, 18, 6}}}) {
        SCOPED_TRACE(c.kind);
        lucerno::View.Intensity_Kind = c.kind;
        lucerno::Draw_Plot();
        const auto circles = Circles(true);
        ASSERT_EQ(circles.size(), 3u);
        const double positions[3][2] = {{0.2, 0.0}, {0.2, 0.2}, {0.4, 0.2}};
        for (int o = 0; o < 3; ++o) {
            bool found = false;
            for (const Circle& s : circles) {
                if (std::abs(s.x - positions[o][0] * k) > 1e-3 || std::abs(s.y - positions[o][1] * k) > 1e-3)
                    continue;
                found = true;
                EXPECT_NEAR(s.radius, 0.5 * spot * c.classes[o] / 18.0 * k, 1e-4);
                EXPECT_EQ(s.colour, lucerno::View.Intensity_Colours[c.classes[o] - 1]);
            }
            EXPECT_TRUE(found) << o;
        }
    }
    // Layer 1 of the c* view holds no observed reflection.
    lucerno::View.Layer[2] = 1;
    lucerno::Draw_Plot();
    EXPECT_TRUE(Circles(true).empty());
    EXPECT_EQ(lucerno::Plane_Label, "L= 1");
}

TEST_F(Lucerno_Test, Resolution_Circles_Through_The_Nearest_Reflection) {
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    auto& v = lucerno::View;
    v.Show_Resolution_Circles = true;
    v.Resolution_Circle_Count = 3;
    // d = 2.0 lies between the rings of i^2 + j^2 = 5 (2.236) and 8 (1.768): the nearer is 8.
    v.Resolution_Circles[0].d = 2.0f;
    v.Resolution_Circles[1].d = 0.5f;  // below d_min: not drawn, nor is the unset third one
    // d = 2.5 is the ring of i^2 + j^2 = 4 itself.
    lucerno::Draw_Plot();
    auto rings = Circles(false, 0.0);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].colour, lucerno::RGB(0, 0, 255));
    EXPECT_NEAR(rings[0].x, 0.0, 1e-9);
    EXPECT_NEAR(rings[0].radius, std::sqrt(8.0) / 5.0 * v.Plot_Scale, 1e-3);
    v.Resolution_Circles[0].d = 2.5f;
    lucerno::Draw_Plot();
    rings = Circles(false, 0.0);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(rings[0].radius, 0.4 * v.Plot_Scale, 1e-3);
}

TEST_F(Lucerno_Test, Cell_Grid_And_Labels_Of_The_Views) {
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    lucerno::View.Show_Recip_Cell = true;
    lucerno::Draw_Plot();
    // |u1| = |u2| = 0.2 and d_min = 1: m = 6 cells each side, 2 x 12 x 13 edges.
    int lines = 0, blue = 0;
    for (const auto& s : lucerno::Surface.Record()) {
        if (s.kind != winkit::Shape_Kind::Line) continue;
        ++lines;
        if (s.colour == lucerno::RGB(0, 0, 255)) {
            ++blue;
            EXPECT_NEAR(s.x1, 0.0, 1e-9);
            EXPECT_NEAR(s.y1, 0.0, 1e-9);
        } else {
            EXPECT_EQ(s.colour, lucerno::View.Grid_Colour);
        }
    }
    EXPECT_EQ(lines, 312);
    EXPECT_EQ(blue, 2);
    lucerno::View.View_Direction = 2;
    lucerno::View.Layer[1] = -3;
    lucerno::Draw_Plot();
    EXPECT_EQ(lucerno::Plane_Label, "K= -3");
    lucerno::View.View_Direction = 1;
    lucerno::View.Layer[0] = 2;
    lucerno::Draw_Plot();
    EXPECT_EQ(lucerno::Plane_Label, "H= 2");
}

}  // namespace
