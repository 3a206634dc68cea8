// The smooth renderings of the kit's painter, pixel by pixel: Gouraud blends the corners' lit
// colours by a pixel's barycentric coordinates, Phong lights each pixel at the interpolated
// normal and place. The expected pixels are worked here from the barycentric coordinates of
// the pixel centre and the lighting formula (ambient + diffuse |cos| of the angle between the
// unit normal and the line to the light), not read from the painter.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "winkit/winkit_graphics.h"
#include "winkit/winkit_model3d.h"
#include "winkit/winkit_postscript.h"
#include "winkit/winkit_view3d.h"

namespace {

using Vec = std::array<double, 3>;

int rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}
int channel(int colour, int k) {
    return (colour >> (8 * k)) & 255;
}

// Within one step of every channel (the rounding of a blend).
::testing::AssertionResult Near_Colour(int got, int expected) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(channel(got, k) - channel(expected, k)) > 1)
            return ::testing::AssertionFailure()
                   << "(" << channel(got, 0) << ", " << channel(got, 1) << ", " << channel(got, 2)
                   << ") for (" << channel(expected, 0) << ", " << channel(expected, 1) << ", "
                   << channel(expected, 2) << ")";
    return ::testing::AssertionSuccess();
}

// A surface of 200 by 100 pixels whose drawing units are its pixels from the bottom left: the
// pixel of column i and row j (from the top) has its centre at (i + 0.5, 100 - j - 0.5).
constexpr int W = 200, H = 100;
struct Pixel {
    int column, row;
    double x() const { return column + 0.5; }
    double y() const { return H - row - 0.5; }
};

// The barycentric coordinates of (x, y) in the triangle a, b, c: p = a + u (b - a) + v (c - a)
// solved by Cramer's rule, then (1 - u - v, u, v).
Vec Barycentric(const double (&tx)[3], const double (&ty)[3], double x, double y) {
    const double bx = tx[1] - tx[0], by = ty[1] - ty[0], cx = tx[2] - tx[0], cy = ty[2] - ty[0];
    const double px = x - tx[0], py = y - ty[0];
    const double det = bx * cy - cx * by;
    const double u = (px * cy - cx * py) / det, v = (bx * py - px * by) / det;
    return {1 - u - v, u, v};
}

const double X[3] = {10, 190, 60}, Y[3] = {10, 20, 90};
// Pixels inside the triangle, from near each corner to its middle.
const Pixel Inside[] = {{12, 88}, {186, 79}, {60, 11}, {86, 60}, {120, 70}, {40, 75}};
// Pixels outside it keep the background.
const Pixel Outside[] = {{5, 95}, {195, 5}, {150, 20}};

TEST(Shading, GouraudBlendsTheCornersColoursByBarycentricCoordinates) {
    const int corners[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(40, 80, 250)};
    winkit::Graphics_Surface s(W, H, W, H);
    s.Clear(rgb(1, 2, 3));
    s.Gouraud_Polygon(X, Y, 3, corners);
    const winkit::Pixel_Buffer p = s.Pixels();
    for (const Pixel& q : Inside) {
        const Vec l = Barycentric(X, Y, q.x(), q.y());
        int expected = 0;
        for (int k = 0; k < 3; ++k) {
            const double v = l[0] * channel(corners[0], k) + l[1] * channel(corners[1], k) +
                             l[2] * channel(corners[2], k);
            expected += static_cast<int>(std::lround(v)) << (8 * k);
        }
        EXPECT_TRUE(Near_Colour(p.At(q.column, q.row), expected)) << q.column << ", " << q.row;
    }
    for (const Pixel& q : Outside) EXPECT_EQ(p.At(q.column, q.row), rgb(1, 2, 3));
    // The vector files get one colour: the mean of the corners' (98, 112, 83).
    const std::string svg = winkit::SVG_Text(s.Record(), s.Background(), W, H);
    EXPECT_NE(svg.find("fill=\"#627053\""), std::string::npos) << svg;
    EXPECT_NE(winkit::PostScript_Text(s.Record(), s.Background(), W, H).find("closepath fill"),
              std::string::npos);
}

// The light factor worked from its formula.
double Lit(const Vec& normal, const Vec& place, const Vec& light) {
    const Vec l{light[0] - place[0], light[1] - place[1], light[2] - place[2]};
    const double nn =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    const double ll = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    return 0.25 +
           0.75 * std::abs((normal[0] * l[0] + normal[1] * l[1] + normal[2] * l[2]) / (nn * ll));
}

int Times(int colour, double f) {
    int out = 0;
    for (int k = 0; k < 3; ++k)
        out += std::clamp(static_cast<int>(std::lround(channel(colour, k) * f)), 0, 255) << (8 * k);
    return out;
}

TEST(Shading, PhongLightsEveryPixelAtTheInterpolatedNormal) {
    // A curved patch seen from above: the normals lean away from the middle, the light stands
    // above and to the right. The places in space are the corners' drawing units over 100.
    const Vec normals[3] = {{-0.6, -0.3, 0.74}, {0.7, -0.1, 0.7071}, {0.0, 0.8, 0.6}};
    Vec places[3];
    for (int i = 0; i < 3; ++i) places[i] = {X[i] / 100, Y[i] / 100, 0.0};
    const Vec light{1.6, 0.9, 0.6};
    const int material = rgb(200, 150, 100);
    winkit::Lighting lighting;
    lighting.light = light;
    winkit::Graphics_Surface phong(W, H, W, H), gouraud(W, H, W, H);
    phong.Clear(0);
    phong.Phong_Polygon(X, Y, 3, normals, places, material, lighting);
    int lit_corners[3];
    for (int i = 0; i < 3; ++i) lit_corners[i] = Times(material, Lit(normals[i], places[i], light));
    gouraud.Clear(0);
    gouraud.Gouraud_Polygon(X, Y, 3, lit_corners);
    const winkit::Pixel_Buffer p = phong.Pixels(), g = gouraud.Pixels();
    int differing = 0;
    for (const Pixel& q : Inside) {
        const Vec l = Barycentric(X, Y, q.x(), q.y());
        Vec normal{}, place{};
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c) {
                normal[c] += l[i] * normals[i][c];
                place[c] += l[i] * places[i][c];
            }
        const int expected = Times(material, Lit(normal, place, light));
        EXPECT_TRUE(Near_Colour(p.At(q.column, q.row), expected)) << q.column << ", " << q.row;
        differing += !Near_Colour(g.At(q.column, q.row), expected);
    }
    // Inside, the light of the interpolated normal is not the blend of the corners' lights.
    EXPECT_GE(differing, 2);
    for (const Pixel& q : Outside) EXPECT_EQ(p.At(q.column, q.row), 0);
}

TEST(Shading, APolygonIsShadedInTheTrianglesOfAFanFromItsFirstCorner) {
    // A square: triangles (1, 2, 3) and (1, 3, 4). The pixel on the lower right half blends
    // corners 1, 2 and 3 only.
    const double x[4] = {0, 200, 200, 0}, y[4] = {0, 0, 100, 100};
    const int corners[4] = {rgb(0, 0, 0), rgb(200, 0, 0), rgb(200, 200, 0), rgb(0, 200, 200)};
    winkit::Graphics_Surface s(W, H, W, H);
    s.Clear(rgb(1, 2, 3));
    s.Gouraud_Polygon(x, y, 4, corners);
    const winkit::Pixel_Buffer p = s.Pixels();
    for (const Pixel& q : {Pixel{150, 80}, Pixel{40, 30}}) {
        const bool lower = q.y() * 2 < q.x();
        const double tx[3] = {x[0], lower ? x[1] : x[2], lower ? x[2] : x[3]};
        const double ty[3] = {y[0], lower ? y[1] : y[2], lower ? y[2] : y[3]};
        const int c[3] = {corners[0], lower ? corners[1] : corners[2],
                          lower ? corners[2] : corners[3]};
        const Vec l = Barycentric(tx, ty, q.x(), q.y());
        int expected = 0;
        for (int k = 0; k < 3; ++k)
            expected +=
                static_cast<int>(std::lround(l[0] * channel(c[0], k) + l[1] * channel(c[1], k) +
                                             l[2] * channel(c[2], k)))
                << (8 * k);
        EXPECT_TRUE(Near_Colour(p.At(q.column, q.row), expected)) << q.column << ", " << q.row;
    }
    // Every pixel of the square is painted: no seam along the diagonal.
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            if (p.At(i, j) == rgb(1, 2, 3)) ADD_FAILURE() << "seam at " << i << ", " << j;
}

// A polygon thinner than a pixel, through whose pixels no centre falls, still shows along its
// edges, as a flat one shows by its outline, in its colours there: a thin peak of a model stays
// in the picture under Gouraud and Phong.
TEST(Shading, APolygonThinnerThanAPixelShowsAlongItsEdges) {
    const double x[3] = {20.2, 20.4, 20.3}, y[3] = {10.0, 10.0, 90.0};
    const int corners[3] = {rgb(200, 0, 0), rgb(200, 0, 0), rgb(0, 0, 200)};
    const std::array<double, 3> normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const std::array<double, 3> places[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (const bool phong : {false, true}) {
        SCOPED_TRACE(phong ? "Phong" : "Gouraud");
        winkit::Graphics_Surface s(W, H, W, H);
        s.Clear(rgb(1, 2, 3));
        if (phong)
            s.Phong_Polygon(x, y, 3, normals, places, rgb(200, 100, 0),
                            winkit::Lighting{{0, 0, 10}, 0.25, 0.75});
        else
            s.Gouraud_Polygon(x, y, 3, corners);
        const winkit::Pixel_Buffer p = s.Pixels();
        // Rows 10 to 89 (from the top) cover y from 90 down to 10.
        int shown = 0;
        for (int row = 10; row < 90; ++row) shown += p.At(20, row) != rgb(1, 2, 3);
        EXPECT_GE(shown, 78);
        for (int column : {18, 22}) EXPECT_EQ(p.At(column, 50), rgb(1, 2, 3)) << column;
        if (!phong) {
            // Near the red foot red, near the blue tip blue.
            EXPECT_TRUE(Near_Colour(p.At(20, 89), rgb(198, 0, 2)));
            EXPECT_GT(channel(p.At(20, 11), 2), 190);
        }
    }
}

// A roof of two facets meeting along a ridge seen from straight above, lit from the eye: Flat
// paints each facet in one colour, with a step at the ridge; Gouraud lights the ridge with the
// sum of the two normals (straight up) and runs smoothly across it.
TEST(Shading, TheModelPainterShadesAcrossTheEdgesOfItsFacets) {
    winkit::Model3D m;
    m.Begin(6, 2, 1);
    const float x[] = {-1, 0, 1, -1, 0, 1}, y[] = {-1, -1, -1, 1, 1, 1},
                z[] = {0, 0.5f, 0, 0, 0.5f, 0};
    m.Set_Vertices(x, y, z, 6);
    m.Define_Material(1, rgb(240, 180, 120));
    const int left[] = {1, 2, 5, 4}, right[] = {2, 3, 6, 5};
    m.Facet(left, 4);
    m.Facet(right, 4);
    winkit::Viewpoint3D v;
    v.eye = {0, 0, 10};
    v.field_of_view = 20;
    winkit::Lighting lighting;
    lighting.light = v.eye;
    winkit::Graphics_Surface flat(200, 200), smooth(200, 200), phong(200, 200);
    winkit::Paint_Model3D(m, v, 0, flat, winkit::Model3D_Shading::Flat, lighting);
    winkit::Paint_Model3D(m, v, 0, smooth, winkit::Model3D_Shading::Gouraud, lighting);
    winkit::Paint_Model3D(m, v, 0, phong, winkit::Model3D_Shading::Phong, lighting);
    const auto f = flat.Pixels(), g = smooth.Pixels(), ph = phong.Pixels();
    // The ridge x = 0 falls between columns 99 and 100; the middle row is 100.
    const int material = rgb(240, 180, 120);
    const int ridge = Times(material, Lit({0, 0, 1}, {0, 0, 0.5}, v.eye));
    for (int column : {99, 100}) {
        EXPECT_TRUE(Near_Colour(g.At(column, 100), ridge)) << column;
        EXPECT_TRUE(Near_Colour(ph.At(column, 100), ridge)) << column;
    }
    // Flat: the left facet's normal (-1, 0, 2) at its centre (-0.5, 0, 0.25).
    EXPECT_TRUE(
        Near_Colour(f.At(99, 100), Times(material, Lit({-1, 0, 2}, {-0.5, 0, 0.25}, v.eye))));
    EXPECT_NE(f.At(99, 100), g.At(99, 100));
    // The outer edge x = -1 at depth 10 lands 1 / (10 tan 10) of the half width from the middle:
    // there Gouraud gives the outer vertex's light, with the left facet's normal alone.
    const double edge = 100 - 100 / (10 * std::tan(10 * std::acos(-1.0) / 180));
    const int column = static_cast<int>(std::ceil(edge));
    EXPECT_TRUE(Near_Colour(g.At(column, 100), Times(material, Lit({-1, 0, 2}, {-1, 0, 0}, v.eye))))
        << column;
}

// A hill of 30 by 30 cells seen from above and aside: flat shading steps from cell to cell,
// the smooth methods do not. The pictures are kept to be looked at.
TEST(Shading, AHillIsSmoothUnderGouraudAndPhong) {
    constexpr int n = 31;
    std::vector<float> x, y, z;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = -1.5 + 3.0 * i / (n - 1), v = -1.0 + 2.0 * j / (n - 1);
            x.push_back(static_cast<float>(u));
            z.push_back(static_cast<float>(v));
            y.push_back(static_cast<float>(1.2 * std::exp(-(u * u + v * v))));
        }
    winkit::Model3D m;
    m.Begin(n * n, (n - 1) * (n - 1), 1);
    m.Set_Vertices(x.data(), y.data(), z.data(), n * n);
    m.Define_Material(1, rgb(160, 50, 192));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int v = j * n + i + 1;
            const int facet[5] = {v, v + 1, v + 1 + n, v + n, v};
            m.Facet(facet, 5);
        }
    winkit::Viewpoint3D view;
    view.eye = {-4, 3, 4};
    view.field_of_view = winkit::Fitting_Field_Of_View(m, view, 4.0 / 3.0);
    winkit::Lighting lighting;
    lighting.light = {0, 8.5, 8.5};
    const int background = rgb(192, 192, 192);
    // How often one channel steps by more than 3 between two neighbouring pixels of the surface
    // (where the surface hides itself it may step by more in any shading).
    auto steps = [&](winkit::Model3D_Shading shading, const char* name) {
        winkit::Graphics_Surface s(400, 300);
        winkit::Paint_Model3D(m, view, background, s, shading, lighting);
        s.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/winkit_hill_" + name + ".png");
        const auto p = s.Pixels();
        int count = 0;
        for (int row = 0; row < 300; ++row)
            for (int column = 1; column < 400; ++column) {
                const int a = p.At(column - 1, row), b = p.At(column, row);
                if (a == background || b == background) continue;
                bool step = false;
                for (int k = 0; k < 3; ++k)
                    step = step || std::abs(channel(a, k) - channel(b, k)) > 3;
                count += step;
            }
        return count;
    };
    const int flat = steps(winkit::Model3D_Shading::Flat, "flat");
    const int gouraud = steps(winkit::Model3D_Shading::Gouraud, "gouraud");
    const int phong = steps(winkit::Model3D_Shading::Phong, "phong");
    // Flat: a step at nearly every edge between two cells; smooth: where the hill hides itself
    // and on its steepest flank.
    EXPECT_GT(flat, 4 * std::max(gouraud, phong)) << flat << " " << gouraud << " " << phong;
}

}  // namespace
