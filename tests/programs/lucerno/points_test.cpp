// Lattice points of planes and of the resolution sphere, reflection point sets, the spots of
// electron-diffraction planes and the scattering vectors of diffractometer angles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "crystal/cell_core.h"
#include "lucerno_proc.h"
#include "support/console_files.h"

namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using console_test::Write_File;
using quarnel::Vec3;

// D_Min is set last and to 1.0, so a test that needs another resolution has to assign it after
// this call, as the one with 0.8 does. Input is reset first, so anything a test puts into Input
// must also come after this call.
void Set_Cell(float a, float b, float c, float al, float be, float ga) {
    lucerno::Reset_Input();
    quarnel::Setup_Cell_Metrics(Vec3{{a, b, c}}, Vec3{{al, be, ga}}, lucerno::Input.Cells[0]);
    lucerno::Input.Cell_Count = 1;
    lucerno::Input.D_Min = 1.0f;
}

// Collects the lines of the form "cartesian name h k l x y z" for one cell, keyed by their
// indices. A file that cannot be opened gives an empty map and no failure here, so a caller that
// loops over matches has to check the size first.
std::map<std::tuple<int, int, int>, std::array<double, 3>> Reference_Cartesian(
    const std::string& cell) {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/reference_values.txt");
    std::map<std::tuple<int, int, int>, std::array<double, 3>> out;
    for (std::string line; std::getline(f, line);) {
        std::istringstream in(line);
        std::string kind, name;
        int h, k, l;
        double x, y, z;
        // The extraction stands before the comparisons, so a line with fewer fields, or with a
        // word where an index is expected, is skipped whatever its first word.
        if (in >> kind >> name >> h >> k >> l >> x >> y >> z && kind == "cartesian" && name == cell)
            out[{h, k, l}] = {x, y, z};
    }
    return out;
}

TEST(Point_Sets, Cubic_Plane_Holds_The_Points_Of_The_Circle) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    lucerno::List_Reflec_Plane(Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}, 1.0f);
    ASSERT_FALSE(lucerno::Input.Error);
    const auto& list = lucerno::Plane_Points.List;
    // The estimate (2 r2 + 1)(2 r1 + 1) with r1 = r2 = 6.
    EXPECT_EQ(list.Reflections.size(), 169);
    // In this cell a point (h, k, 0) has length sqrt(h*h + k*k)/5, and 1/d_min is 1, so the points
    // allowed are those with h*h + k*k up to 25, without the origin.
    std::set<std::pair<int, int>> expected;
    for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j)
            if (i * i + j * j > 0 && i * i + j * j <= 25) expected.insert({i, j});
    ASSERT_EQ(list.Count, static_cast<int>(expected.size()));
    // The circle of radius 5 holds 81 lattice points, 80 without the origin. Of the 169 places
    // allocated only the first Count are filled, so loops run to Count and not to the size. The
    // count also catches a point listed twice, which the set below would hide.
    ASSERT_EQ(list.Count, 80);
    std::set<std::pair<int, int>> got;
    for (int r = 1; r <= list.Count; ++r) {
        const auto& h = list.Reflections(r).Hkl;
        got.insert({h(1), h(2)});
        EXPECT_EQ(h(3), 0);
        // For a plane, Sinthl holds the d-spacing: 5 for (1 0 0) and 1 for (3 4 0). The list of
        // the sphere keeps the inverse, 1/d, in the same field.
        EXPECT_NEAR(list.Reflections(r).Sinthl, 5.0 / std::sqrt(h(1) * h(1) + h(2) * h(2)), 1e-4);
        EXPECT_NEAR(lucerno::Plane_Points.XYZ(r, 1), h(1) / 5.0, 1e-6);
        EXPECT_NEAR(lucerno::Plane_Points.XYZ(r, 2), h(2) / 5.0, 1e-6);
        EXPECT_NEAR(lucerno::Plane_Points.XYZ(r, 3), 0.0, 1e-6);
    }
    EXPECT_EQ(got, expected);
    // 0.2 is the length of a* in this cell, 1/5, so the scale comes to 0.14.
    EXPECT_NEAR(lucerno::Drawing_Scale, 0.7 * 0.2, 1e-6);
}

// The coordinates belong to the plane's own frame: x runs along the first vector given and y
// across it within the plane. So (1 1 0) lies on x at sqrt(2)/5 = 0.283, not at (0.2, 0.2).
TEST(Point_Sets, Diagonal_Plane_Frame) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    lucerno::List_Reflec_Plane(Vec3{{1, 1, 0}}, Vec3{{0, 0, 1}}, 1.0f);
    const auto& list = lucerno::Plane_Points.List;
    int seen = 0;
    for (int r = 1; r <= list.Count; ++r) {
        const auto& h = list.Reflections(r).Hkl;
        const double x = lucerno::Plane_Points.XYZ(r, 1), y = lucerno::Plane_Points.XYZ(r, 2);
        if (h == quarnel::IVec3{{1, 1, 0}}) {
            EXPECT_NEAR(x, std::sqrt(2.0) / 5.0, 1e-6);
            EXPECT_NEAR(y, 0.0, 1e-6);
            ++seen;
        }
        if (h == quarnel::IVec3{{0, 0, 1}}) {
            EXPECT_NEAR(x, 0.0, 1e-6);
            EXPECT_NEAR(y, 0.2, 1e-6);
            ++seen;
        }
    }
    // Without this count the loop would pass even if neither point were in the list.
    EXPECT_EQ(seen, 2);
}

TEST(Point_Sets, Sphere_Of_The_Cubic_Cell) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    lucerno::List_Reflec_3D();
    const auto& list = lucerno::Plane_Points.List;
    int expected = 0;
    for (int h = -5; h <= 5; ++h)
        for (int k = -5; k <= 5; ++k)
            for (int l = -5; l <= 5; ++l) {
                const int q = h * h + k * k + l * l;
                if (q > 0 && q <= 25) ++expected;
            }
    // The sphere of radius 5 holds 515 lattice points, and the origin is left out.
    EXPECT_EQ(expected, 514);
    ASSERT_EQ(list.Count, expected);
    for (int r = 1; r <= list.Count; ++r) {
        const auto& h = list.Reflections(r).Hkl;
        // Here Sinthl is 1/d: 0.2 for (1 0 0) and 1 for (3 4 0), at the limit of the sphere.
        EXPECT_NEAR(list.Reflections(r).Sinthl,
                    std::sqrt(h(1) * h(1) + h(2) * h(2) + h(3) * h(3)) / 5.0, 1e-5);
    }
    // Without reflections the point set is left as it was.
    EXPECT_EQ(lucerno::Points_3D.Count, 0);
}

TEST(Point_Sets, Cartesian_Coordinates_Of_Hexagonal_And_Monoclinic_Cells) {
    Console_Capture console;
    struct Case {
        const char* name;
        std::array<float, 6> cell;
    };
    for (const Case& c : {Case{"hexagonal", {3, 3, 5, 90, 90, 120}},
                          Case{"monoclinic", {5, 6, 7, 90, 100, 90}}}) {
        SCOPED_TRACE(c.name);
        const auto reference = Reference_Cartesian(c.name);
        ASSERT_EQ(reference.size(), 5u);
        Set_Cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
        // Replaces the 1.0 that Set_Cell has just written, so it has to stay between that call and
        // the listing.
        lucerno::Input.D_Min = 0.8f;
        lucerno::List_Reflec_3D();
        const auto& list = lucerno::Plane_Points.List;
        int matched = 0;
        for (int r = 1; r <= list.Count; ++r) {
            const auto& h = list.Reflections(r).Hkl;
            const auto it = reference.find({h(1), h(2), h(3)});
            // The reference gives five points of each cell while the list holds the whole sphere,
            // so other points are passed over and the count after the loop proves that all five
            // were met.
            if (it == reference.end()) continue;
            ++matched;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(lucerno::Plane_Points.XYZ(r, k + 1), it->second[k], 2e-6);
        }
        EXPECT_EQ(matched, 5);
    }
}

TEST(Point_Sets, Reflections_As_Points_And_Their_Index_Ranges) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    auto& list = lucerno::Input.Reflections;
    quarnel::Allocate_Reflection_List(list, 3);
    list.Count = 3;
    list.Reflections(1).Hkl = quarnel::IVec3{{-3, 1, 2}};
    list.Reflections(2).Hkl = quarnel::IVec3{{4, -2, 5}};
    list.Reflections(3).Hkl = quarnel::IVec3{{0, 0, 1}};
    for (int r = 1; r <= 3; ++r) {
        list.Reflections(r).Fobs = 10.0f * r;
        list.Reflections(r).Fc = 5.0f * r;
        list.Reflections(r).Sinthl = 0.25f;
    }
    lucerno::Reflec_Obs_Limits();
    // Each pair is the lowest and highest value of one index over the three reflections: h takes
    // -3, 4 and 0, which gives -3 to 4.
    EXPECT_EQ(lucerno::Ranges.Limits[0], (std::array<int, 2>{-3, 4}));
    EXPECT_EQ(lucerno::Ranges.Limits[1], (std::array<int, 2>{-2, 1}));
    EXPECT_EQ(lucerno::Ranges.Limits[2], (std::array<int, 2>{1, 5}));
    // The ranges of h and k contain 0 and start there; l runs from 1 to 5 and starts at 1.
    EXPECT_EQ(lucerno::Ranges.Start, (std::array<int, 4>{0, 0, 1, 0}));
    // The mode is a global that outlives the test, so it goes back to 0 right after the listing.
    lucerno::Intensity_Display_Mode = 1;
    lucerno::List_Reflec_3D();
    lucerno::Intensity_Display_Mode = 0;
    const auto& p = lucerno::Points_3D;
    ASSERT_EQ(p.Count, 3);
    EXPECT_NEAR(p.Coordinates(2, 1), 0.8, 1e-6);
    EXPECT_NEAR(p.Coordinates(2, 2), -0.4, 1e-6);
    EXPECT_NEAR(p.Coordinates(2, 3), 1.0, 1e-6);
    // The fourth column is the intensity to draw. In this mode it is 10 for the second reflection,
    // not its Fobs of 20.
    EXPECT_FLOAT_EQ(p.Coordinates(2, 4), 10.0f);
    EXPECT_FLOAT_EQ(p.Coordinates(2, 5), 2.0f);  // the d-spacing 1/(2 sin(theta)/lambda)
    // Indices are stored with the component first and the point second, the reverse of
    // Coordinates.
    EXPECT_EQ(p.Indices(3, 2), 5);
}

TEST(Point_Sets, Refused_Planes) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    // A zero vector has no direction, and in the next call (2 0 0) is a multiple of (1 0 0), so
    // neither pair spans a plane.
    lucerno::List_Reflec_Plane(Vec3{{0, 0, 0}}, Vec3{{0, 1, 0}}, 1.0f);
    EXPECT_TRUE(lucerno::Input.Error);
    lucerno::List_Reflec_Plane(Vec3{{1, 0, 0}}, Vec3{{2, 0, 0}}, 1.0f);
    EXPECT_TRUE(lucerno::Input.Error);
    EXPECT_NE(console.text().find("Parallel plane vectors"), std::string::npos);
}

TEST(Point_Sets, Reciprocal_Axes_Of_The_Cells) {
    Console_Capture console;
    Set_Cell(3, 3, 5, 90, 90, 120);
    quarnel::Setup_Cell_Metrics(Vec3{{4, 4, 4}}, Vec3{{90, 90, 90}}, lucerno::Input.Cells[1]);
    lucerno::Input.Cell_Count = 2;
    lucerno::Recip_Cell_3D();
    const auto reference = Reference_Cartesian("hexagonal");
    const auto& b = reference.at({0, 1, 0});
    EXPECT_NEAR(lucerno::Cell_Axes[0].Points[2](1), b[0], 1e-6);
    EXPECT_NEAR(lucerno::Cell_Axes[0].Points[2](2), b[1], 1e-6);
    // Points 1, 2 and 3 of each cell are a*, b* and c*. For the cubic cell of 4 angstroms, c* is
    // 1/4 along z.
    EXPECT_NEAR(lucerno::Cell_Axes[1].Points[3](3), 0.25, 1e-6);
    // The inverse carries a* back to (1, 0, 0).
    const auto& m = lucerno::Cell1_Basis_Inverse;
    const auto& a = lucerno::Cell_Axes[0].Points[1];
    // Only the first row is checked: it gives the index h of a*, which must be 1.
    EXPECT_NEAR(m(1, 1) * a(1) + m(1, 2) * a(2) + m(1, 3) * a(3), 1.0, 1e-5);
}

TEST(Spots, One_Plane_In_The_XY_And_XZ_Planes) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    auto& planes = lucerno::Input.Planes;
    planes(1) = lucerno::ED_Plane{};
    planes(1).U1_Length = planes(1).U2_Length = 0.25f;
    planes(1).Angle = 90.0f;
    planes(2) = planes(1);
    // The second plane is a copy that is not selected and must add nothing: the count stays at 48,
    // not 96.
    planes(2).Selected = false;
    // The reference angle turns the plane about its first axis, which stays on x. The second axis
    // lies on y at 0 degrees and on z at 90.
    for (float reference : {0.0f, 90.0f}) {
        SCOPED_TRACE(reference);
        planes(1).Reference_Angle = reference;
        lucerno::Gen_Cartesian_ED(planes, 2, 1.0f);
        const auto& p = lucerno::Points_3D;
        // Room is made for indices from -5 to 5 on both axes, 11 * 11 = 121. The spots kept have
        // h*h + k*k up to 16, since 1/0.25 = 4: 49 points less the origin.
        EXPECT_EQ(p.Capacity, 121);
        ASSERT_EQ(p.Count, 48);
        EXPECT_EQ(lucerno::Input.Point_Count, 48);
        // Gen_Cartesian_ED writes into the plane the positions of its two axis spots in the point
        // set, so they are read after the call and again in each pass.
        const int u1 = planes(1).U1_Spot, u2 = planes(1).U2_Spot;
        EXPECT_NEAR(p.Coordinates(u1, 1), 0.25, 1e-6);
        EXPECT_NEAR(p.Coordinates(u1, 2), 0.0, 1e-6);
        EXPECT_NEAR(p.Coordinates(u2, reference == 0.0f ? 2 : 3), 0.25, 1e-6);
        EXPECT_NEAR(p.Coordinates(u2, reference == 0.0f ? 3 : 2), 0.0, 1e-6);
        for (int i = 1; i <= p.Count; ++i) {
            EXPECT_FLOAT_EQ(p.Coordinates(i, 4), 10.0f);
            const double x = p.Coordinates(i, 1), y = p.Coordinates(i, 2),
                         z = p.Coordinates(i, 3);
            EXPECT_NEAR(reference == 0.0f ? z : y, 0.0, 1e-6);
            // In units of the axis length the squared distance is h*h + k*k, so it must be a whole
            // number.
            const double r2 = (x * x + y * y + z * z) / (0.25 * 0.25);
            EXPECT_LE(r2, 16.0 + 1e-4);
            EXPECT_NEAR(r2, std::round(r2), 1e-4);
            EXPECT_NEAR(p.Coordinates(i, 5), 1.0 / std::sqrt(x * x + y * y + z * z), 1e-4);
        }
    }
    // Narrower limits keep every spot in the set, flagged.
    planes(1).Reference_Angle = 0.0f;
    // The three lower limits come first, then the three upper ones.
    lucerno::Input.Limits = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    lucerno::Gen_Cartesian_ED(planes, 2, 1.0f);
    int outside = 0;
    for (int i = 1; i <= lucerno::Points_3D.Count; ++i) {
        const bool in = std::abs(lucerno::Points_3D.Coordinates(i, 1)) <= 0.5f &&
                        std::abs(lucerno::Points_3D.Coordinates(i, 2)) <= 0.5f;
        EXPECT_EQ(bool(lucerno::Points_3D.In_Limits(i)), in);
        outside += in ? 0 : 1;
    }
    // 0.5/0.25 = 2, so the spots inside have both indices from -2 to 2: 25 less the origin, 24.
    EXPECT_EQ(outside, 48 - 24);
    // A plane of zero length gives no spots instead of an unbounded range.
    planes(1).U2_Length = 0.0f;
    lucerno::Gen_Cartesian_ED(planes, 2, 1.0f);
    EXPECT_EQ(lucerno::Points_3D.Count, 0);
}

TEST(Spots, Scattering_Vectors_Of_Angles) {
    Console_Capture console;
    Set_Cell(5, 5, 5, 90, 90, 90);
    lucerno::Input.Geometry = 1;
    lucerno::Input.Wavelength = 1.0f;
    lucerno::Input.Angles_Loaded = true;
    // Only the first entry gets an angle below. The second keeps its initial values and serves as
    // the case of zero angle.
    lucerno::Input.Angles = quarnel::Array<lucerno::Angle_Point, 1>(2);
    // 2 theta = 60 with the sample at rest: |q| = 2 sin(30)/lambda = 1, along (-sin 60, cos 60 - 1).
    lucerno::Input.Angles(1).Values[0] = 60.0f;
    lucerno::Reflec_Ang_3D();
    const auto& p = lucerno::Points_3D;
    ASSERT_EQ(p.Count, 2);
    EXPECT_NEAR(p.Coordinates(1, 1), -std::sin(M_PI / 3), 1e-5);
    EXPECT_NEAR(p.Coordinates(1, 2), std::cos(M_PI / 3) - 1.0, 1e-5);
    EXPECT_NEAR(p.Coordinates(1, 5), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(p.Coordinates(1, 4), 100.0f);
    // 2 theta = 0 gives q = 0.
    EXPECT_NEAR(p.Coordinates(2, 1), 0.0, 1e-7);
    // The fifth column is 1/|q|, which becomes infinite at q = 0; the point still stays in the
    // set, and code that uses this column has to allow for it.
    EXPECT_TRUE(std::isinf(p.Coordinates(2, 5)));
}

}  // namespace
