// The 3-D surface of a zone of the area-detector image: the mesh of the zone, the eye's
// distance and turns, and the window with its own loop.

#include <cmath>
#include <numbers>

#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_surface3d.h"
#include "winkit/winkit_menu_window.h"

namespace {

using namespace tervisk;

constexpr double Deg = std::numbers::pi / 180.0;

// An image of ncol by nrow points whose value tells where it is: 1000 i + j.
quarnel::Array<float, 2> labelled_image(int ncol, int nrow) {
    quarnel::Array<float, 2> a(ncol, nrow);
    for (int j = 1; j <= nrow; ++j)
        for (int i = 1; i <= ncol; ++i) a(i, j) = static_cast<float>(1000 * i + j);
    return a;
}

TEST(Surface3D, MeshOfAZone) {
    const auto image = labelled_image(40, 30);
    struct Case {
        std::array<float, 4> zone;
        int i1, i2, j1, j2;
        bool too_small;
    };
    const Case cases[] = {
        {{1, 4, 1, 4}, 1, 4, 1, 4, false},            // 4 x 4 points: W = H = 3
        {{1, 3, 1, 10}, 1, 3, 1, 10, true},           // 3 x 10 points
        {{10, 14, 20, 22}, 10, 14, 20, 22, true},     // W = 4, H = 2
        {{10, 14, 20, 23}, 10, 14, 20, 23, false},    // H = 3
        {{9.5f, 14.49f, 19.5f, 23.5f}, 10, 14, 20, 24, false},  // halves away from zero
        {{-5, 50, 28, 99}, 1, 40, 28, 30, true},      // clipped to the image: H = 2
        {{-5, 50, -9, 99}, 1, 40, 1, 30, false},      // the whole image
        {{45, 60, 1, 30}, 45, 40, 1, 30, true},       // outside: clipped to nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone[0] << " " << c.zone[1] << " " << c.zone[2]
                                        << " " << c.zone[3]);
        const Zone_Surface m = Zone_Surface_Mesh(image, c.zone);
        EXPECT_EQ(m.i1, c.i1);
        EXPECT_EQ(m.i2, c.i2);
        EXPECT_EQ(m.j1, c.j1);
        EXPECT_EQ(m.j2, c.j2);
        EXPECT_EQ(m.too_small, c.too_small);
        const int W = c.i2 - c.i1, H = c.j2 - c.j1;
        if (W < 0 || H < 0) {
            EXPECT_TRUE(m.x.empty());
            EXPECT_TRUE(m.facets.empty());
            continue;
        }
        ASSERT_EQ(m.x.size(), static_cast<std::size_t>((W + 1) * (H + 1)));
        EXPECT_EQ(m.facets.size(), c.too_small ? 0u : static_cast<std::size_t>(W * H));
        // Vertices row by row, the image value as height.
        for (std::size_t n = 0; n < m.x.size(); ++n) {
            const int i = c.i1 + static_cast<int>(n) % (W + 1), j = c.j1 + static_cast<int>(n) / (W + 1);
            ASSERT_EQ(m.x[n], static_cast<float>(i));
            ASSERT_EQ(m.y[n], static_cast<float>(j));
            ASSERT_EQ(m.z[n], static_cast<float>(1000 * i + j));
        }
    }
    const Zone_Surface small = Zone_Surface_Mesh(image, {1, 4, 1, 4});
    EXPECT_EQ(small.x.size(), 16u);
    EXPECT_EQ(small.facets.size(), 9u);
    const Zone_Surface m = Zone_Surface_Mesh(image, {10, 14, 20, 23});
    EXPECT_EQ(m.facets.front(), (std::array<int, 4>{1, 2, 7, 6}));
    EXPECT_EQ(m.facets.back(), (std::array<int, 4>{14, 15, 20, 19}));
    // Counter-clockwise seen from above: the first facet's corners turn left at (10, 20).
    const auto corner = [&](int v) { return std::array<float, 2>{m.x[v - 1], m.y[v - 1]}; };
    const auto a = corner(1), b = corner(2), d = corner(6);
    EXPECT_GT((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]), 0.0f);
}

TEST(Surface3D, EyeDistanceAndTurns) {
    auto image = labelled_image(20, 10);  // largest 20010
    Start_Surface3D_View(image, {2, 8, 3, 9}, 280);
    Surface3D_View_State& v = Surface3D_View();
    EXPECT_DOUBLE_EQ(v.Eye_Distance, 3 * 20010.0);
    EXPECT_DOUBLE_EQ(v.Rotation_Rate, 180.0 / 280.0);
    const auto eye = Surface3D_Eye();
    EXPECT_EQ(eye, (std::array<double, 3>{0, 0, 3 * 20010.0}));
    EXPECT_EQ(Surface3D_Viewpoint().target, (std::array<double, 3>{5, 6, 0}));

    // The buttons that move the eye stop at 10 and at 500.
    for (int k = 0; k < 20; ++k) Surface3D_Button(5, 0, 0);
    EXPECT_DOUBLE_EQ(v.Eye_Distance, 500.0);
    for (int k = 0; k < 200; ++k) Surface3D_Button(4, 0, 0);
    EXPECT_DOUBLE_EQ(v.Eye_Distance, 10.0);
    Surface3D_Button(5, 0, 0);
    EXPECT_DOUBLE_EQ(v.Eye_Distance, 15.0);

    // No turn without the first button held.
    EXPECT_FALSE(Surface3D_Move(50, 50));
    // Ten pixels to the right: the eye turns by -10 r about y.
    const double r = v.Rotation_Rate, dd = v.Eye_Distance;
    Surface3D_Button(1, 100, 100);
    EXPECT_TRUE(Surface3D_Move(110, 100));
    auto e = Surface3D_Eye();
    EXPECT_NEAR(e[0], dd * std::sin(-10 * r * Deg), 1e-9);
    EXPECT_NEAR(e[1], 0.0, 1e-9);
    EXPECT_NEAR(e[2], dd * std::cos(-10 * r * Deg), 1e-9);
    // Then 20 pixels down: about x by 20 r, after the turn about y.
    EXPECT_TRUE(Surface3D_Move(110, 120));
    e = Surface3D_Eye();
    const double a = -10 * r * Deg, b = 20 * r * Deg;
    EXPECT_NEAR(e[0], dd * std::cos(b) * std::sin(a), 1e-9);
    EXPECT_NEAR(e[1], -dd * std::sin(b), 1e-9);
    EXPECT_NEAR(e[2], dd * std::cos(b) * std::cos(a), 1e-9);
    // The eye stays at its distance.
    EXPECT_NEAR(std::hypot(e[0], e[1], e[2]), dd, 1e-9);
    Surface3D_Release(1);
    EXPECT_FALSE(Surface3D_Move(0, 0));

    // A blank image still puts the eye off its plane.
    image.fill(0.0f);
    Start_Surface3D_View(image, {2, 8, 3, 9}, 280);
    EXPECT_DOUBLE_EQ(Surface3D_View().Eye_Distance, 10.0);
}

}  // namespace
