// Seeing a model without OpenGL: the turns of the model matrix, the perspective of a viewpoint,
// and the facets painted far to near with their shading.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "winkit/winkit_view3d.h"

namespace {

using winkit::Matrix3D;

constexpr double Deg = std::numbers::pi / 180.0;

// Row r, column c (from 0) of a matrix kept column by column.
double at(const Matrix3D& m, int r, int c) { return m[static_cast<std::size_t>(4 * c + r)]; }

TEST(View3D, TurnsAreRightHandedAndActFirstOnWhatFollows) {
    const Matrix3D id = winkit::Identity_Matrix3D();
    // About y by 30 degrees: the z axis goes to (sin 30, 0, cos 30).
    const Matrix3D y = winkit::Rotate_Matrix3D(id, 30.0, 2);
    EXPECT_NEAR(y[8], 0.5, 1e-12);
    EXPECT_NEAR(y[9], 0.0, 1e-12);
    EXPECT_NEAR(y[10], std::sqrt(3.0) / 2, 1e-12);
    // About x by 90: y goes to z, z to -y.
    const Matrix3D x = winkit::Rotate_Matrix3D(id, 90.0, 1);
    EXPECT_NEAR(at(x, 2, 1), 1.0, 1e-12);
    EXPECT_NEAR(at(x, 1, 2), -1.0, 1e-12);
    // About z by 90: x goes to y.
    const Matrix3D z = winkit::Rotate_Matrix3D(id, 90.0, 3);
    EXPECT_NEAR(at(z, 1, 0), 1.0, 1e-12);
    // Y(a) then X(b) on the right: the third column is Y(a) X(b) e3 =
    // (cos b sin a, -sin b, cos b cos a).
    const double a = 20.0, b = 35.0;
    const Matrix3D yx = winkit::Rotate_Matrix3D(winkit::Rotate_Matrix3D(id, a, 2), b, 1);
    EXPECT_NEAR(yx[8], std::cos(b * Deg) * std::sin(a * Deg), 1e-12);
    EXPECT_NEAR(yx[9], -std::sin(b * Deg), 1e-12);
    EXPECT_NEAR(yx[10], std::cos(b * Deg) * std::cos(a * Deg), 1e-12);
    EXPECT_NEAR(yx[15], 1.0, 1e-12);
}

TEST(View3D, PerspectiveOfAViewpoint) {
    winkit::Viewpoint3D v;
    v.eye = {0, 0, 10};
    v.target = {0, 0, 0};
    v.field_of_view = 90.0;  // tan 45 = 1: the picture's top edge at height = depth
    const auto c = winkit::Project_Point3D(v, 2.0, {0, 0, 0});
    EXPECT_NEAR(c.fx, 0.5, 1e-12);
    EXPECT_NEAR(c.fy, 0.5, 1e-12);
    EXPECT_NEAR(c.depth, 10.0, 1e-12);
    // At depth 10, height 5 is half way up; width 5 is a quarter of the way right (aspect 2).
    const auto p = winkit::Project_Point3D(v, 2.0, {5, 5, 0});
    EXPECT_NEAR(p.fy, 0.75, 1e-12);
    EXPECT_NEAR(p.fx, 0.625, 1e-12);
    // Behind the eye.
    EXPECT_LE(winkit::Project_Point3D(v, 1.0, {0, 0, 20}).depth, 0.0);
    // Looking straight down the up direction still gives a picture.
    v.eye = {0, 10, 0};
    const auto q = winkit::Project_Point3D(v, 1.0, {0, 0, 0});
    EXPECT_NEAR(q.fx, 0.5, 1e-12);
    EXPECT_NEAR(q.fy, 0.5, 1e-12);
}

TEST(View3D, FacetsArePaintedFarToNearAndShadedByTheirSlant) {
    winkit::Model3D m;
    m.Begin(12, 3, 2);
    // A square facing the eye at z = 0, one at z = 5 nearer to it, and one tilted by 60
    // degrees about x; the eye far up the z axis.
    const float c = 0.5f, s = static_cast<float>(std::sqrt(3.0) / 2);
    const float x[] = {-1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1};
    const float y[] = {-1, -1, 1, 1, -1, -1, 1, 1, -c, -c, c, c};
    const float z[] = {0, 0, 0, 0, 5, 5, 5, 5, -20 - s, -20 - s, -20 + s, -20 + s};
    m.Set_Vertices(x, y, z, 12);
    m.Define_Material(1, 255 * 65536);
    m.Define_Material(2, 200);
    const int near[] = {5, 6, 7, 8}, far[] = {1, 2, 3, 4}, tilted[] = {9, 10, 11, 12};
    m.Use_Material(2);
    m.Facet(near, 4);
    m.Use_Material(1);
    m.Facet(far, 4);
    m.Facet(tilted, 4);
    winkit::Viewpoint3D v;
    v.eye = {0, 0, 1000};
    winkit::Graphics_Surface surface(200, 100);
    const auto painted = winkit::Paint_Model3D(m, v, 0, surface);
    EXPECT_EQ(painted.facets_painted, 3);
    EXPECT_EQ(painted.facets_left_out, 0);
    // The background, then the tilted square (farthest), the far one, the near one last.
    const auto& r = surface.Record();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].kind, winkit::Shape_Kind::Polygon);
    EXPECT_TRUE(r[1].filled);
    // Seen from almost straight above, the slant of the tilted one is close to 60 degrees:
    // 255 (0.3 + 0.7 cos 60) = 165.75.
    EXPECT_NEAR(((r[1].colour >> 16) & 255), 166, 1);
    EXPECT_EQ(r[2].colour, 255 * 65536);
    EXPECT_EQ(r[3].colour, 200);
    // The near square, 995 in front of the eye, spans 2 / 995 / tan 22.5 of the height.
    const double h = r[3].fpoints[2][1] - r[3].fpoints[0][1];
    EXPECT_NEAR(h, 0.5 * 2.0 / (995.0 * std::tan(22.5 * Deg)), 1e-9);

    // An eye between the squares sees the far one only; the near one is behind it.
    v.eye = {0, 0, 3};
    const auto part = winkit::Paint_Model3D(m, v, 0, surface);
    EXPECT_EQ(part.facets_painted, 2);
    EXPECT_EQ(part.facets_left_out, 1);
}

}  // namespace

namespace {

TEST(View3D, FieldOfViewThatFitsTheModel) {
    winkit::Model3D m;
    m.Begin(2, 0, 1);
    // The farthest vertex 5 from the point looked at (3, 4 away), the eye 13 from it: the
    // sphere's outline at tan = 5 / 12, nine tenths of the picture's height.
    const float x[] = {1, 4}, y[] = {1, 5}, z[] = {0, 0};
    m.Set_Vertices(x, y, z, 2);
    winkit::Viewpoint3D v;
    v.target = {1, 1, 0};
    v.eye = {1, 1, 13};
    const double fov = winkit::Fitting_Field_Of_View(m, v, 1.5);
    EXPECT_NEAR(fov, 2.0 * std::atan(5.0 / 12.0 / 0.9) / Deg, 1e-9);
    // The same from any side of the point.
    v.eye = {1 + 12, 1 + 5, 0};
    EXPECT_NEAR(winkit::Fitting_Field_Of_View(m, v, 1.5), fov, 1e-9);
    // A picture taller than wide: the width must hold the sphere.
    EXPECT_NEAR(winkit::Fitting_Field_Of_View(m, v, 0.5), 2.0 * std::atan(5.0 / 12.0 / 0.9 / 0.5) / Deg, 1e-9);
    // The eye inside the sphere.
    v.eye = {1, 1, 2};
    EXPECT_DOUBLE_EQ(winkit::Fitting_Field_Of_View(m, v, 1.0), 150.0);
}

}  // namespace
