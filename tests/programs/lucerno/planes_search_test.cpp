// The electron-diffraction plane file, the structure factors of the input and the search of a
// cell from the spots of measured planes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "crystal/cell_core.h"
#include "lucerno_proc.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using console_test::Write_File;
using quarnel::Vec3;
namespace rt = quarnel::runtime;

void Read_Planes(const std::string& text) {
    Write_File("planes.eld", text);
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.action = rt::File_Action::Read;
    ASSERT_EQ(rt::Open_Unit(lucerno::ED_Unit, "planes.eld", options), rt::IO_OK);
    lucerno::Read_Input_ED(lucerno::ED_Unit);
    rt::Close_Unit(lucerno::ED_Unit);
}

TEST(Plane_File, Camera_Constant_Scales_And_Sorts) {
    Scratch_Directory dir;
    Console_Capture console;
    lucerno::ED_Setting = {};
    Read_Planes("! planes\ncamera_constant 2.5\nreciprocal_bases\n1.0 2.0 90\n0.5 1.5 60\n");
    ASSERT_EQ(lucerno::Input.Plane_Count, 2);
    const auto& p = lucerno::Input.Planes;
    EXPECT_FLOAT_EQ(p(1).U1_Length, 1.25f);
    EXPECT_FLOAT_EQ(p(1).U2_Length, 3.75f);
    EXPECT_FLOAT_EQ(p(1).Angle, 60.0f);
    EXPECT_FLOAT_EQ(p(2).U1_Length, 2.5f);
    EXPECT_EQ(p(2).Name, " Input plane number:   1");
    EXPECT_TRUE(p(1).Selected && p(2).Selected);
    // Settings keep their value to the next file.
    Read_Planes("reciprocal_bases\n1.0 2.0 90\n");
    EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).U1_Length, 2.5f);
}

TEST(Plane_File, Centred_Description_Reference_Angles_And_Names) {
    Scratch_Directory dir;
    Console_Capture console;
    lucerno::ED_Setting = {};
    Read_Planes("reciprocal_bases\n"
                "0.2 0.3 90 15 C !  first plane  \n"
                "0.6 0.7 80 C\n"
                "end_reciprocal_bases\n");
    ASSERT_EQ(lucerno::Input.Plane_Count, 2);
    const auto& c = lucerno::Input.Planes(1);
    EXPECT_NEAR(c.U1_Length, 0.4, 1e-6);
    EXPECT_NEAR(c.U2_Length, std::sqrt(0.13), 1e-6);
    EXPECT_NEAR(c.U2_Length, 0.3606, 1e-4);
    EXPECT_NEAR(c.Angle, std::atan(1.5) * 180.0 / M_PI, 1e-4);
    EXPECT_NEAR(c.Angle, 56.31, 5e-3);
    EXPECT_FLOAT_EQ(c.Reference_Angle, 15.0f);
    EXPECT_EQ(c.Centring_Letter, "P");
    EXPECT_EQ(c.Name, "  first plane");
    // Three numbers and the letter: the letter is no reference angle, the plane stays primitive.
    const auto& d = lucerno::Input.Planes(2);
    EXPECT_FLOAT_EQ(d.U1_Length, 0.6f);
    EXPECT_FLOAT_EQ(d.U2_Length, 0.7f);
    EXPECT_FLOAT_EQ(d.Reference_Angle, 25.0f);
    EXPECT_EQ(d.Centring_Letter, "P");
}

TEST(Plane_File, Running_Reference_Angles_And_The_Forty_First_Plane) {
    Scratch_Directory dir;
    Console_Capture console;
    lucerno::ED_Setting = {};
    Read_Planes("reciprocal_bases\n0.1 0.2 90\n0.1 0.3 90\n0.1 0.4 90\n");
    ASSERT_EQ(lucerno::Input.Plane_Count, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(lucerno::Input.Planes(i).Reference_Angle, 10.0f * (i - 1));
        EXPECT_NEAR(lucerno::Input.Planes(i).U2_Length, 0.1 * (i + 1), 1e-6);
    }
    std::string text = "reciprocal_bases\n";
    for (int i = 1; i <= 41; ++i) text += std::to_string(0.1 + 0.001 * i) + " 0.5 90 0\n";
    Read_Planes(text);
    EXPECT_EQ(lucerno::Input.Plane_Count, 40);
    EXPECT_NEAR(lucerno::Input.Planes(40).U1_Length, 0.14, 1e-6);
}

TEST(Plane_File, Unreadable_Settings_Unknown_Letters_And_Zero_Lengths) {
    Scratch_Directory dir;
    Console_Capture console;
    lucerno::ED_Setting = {};
    Read_Planes("angular_tolerance  wide\nreciprocal_bases\n0.2 0.3 90 0 X\n0.0 0.3 90 10 P\n"
                "0.25 0.35 90 20 P\n");
    EXPECT_FLOAT_EQ(lucerno::ED_Setting.Angular_Tolerance, 3.0f);
    // Each message names the file and the line.
    EXPECT_NE(console.text().find(" => Error reading angular_tolerance, line-> angular_tolerance  "
                                  "wide (file planes.eld, line 1)\n"),
              std::string::npos)
        << console.text();
    ASSERT_EQ(lucerno::Input.Plane_Count, 2);
    // An unknown letter is reported and its lengths kept as written, not left unset.
    EXPECT_EQ(lucerno::Input.Planes(1).Centring_Letter, "X");
    EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).U1_Length, 0.2f);
    EXPECT_FLOAT_EQ(lucerno::Input.Planes(1).U2_Length, 0.3f);
    EXPECT_NE(console.text().find(" => Unknown centring letter X of plane 1: its lengths are taken "
                                  "as primitive (file planes.eld, line 3)\n"),
              std::string::npos);
    // The plane of zero length is refused.
    EXPECT_FLOAT_EQ(lucerno::Input.Planes(2).U1_Length, 0.25f);
    EXPECT_NE(console.text().find("not positive refused, line-> 0.0 0.3 90 10 P (file planes.eld, "
                                  "line 4)\n"),
              std::string::npos);
    lucerno::ED_Setting = {};
    Read_Planes("reciprocal_bases\n0.2 0.3 90\n");
    EXPECT_FLOAT_EQ(lucerno::ED_Setting.Angular_Tolerance, 0.5f);
}

std::map<std::tuple<int, int, int>, double> Reference_NaCl(const std::string& key = "nacl") {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/reference_values.txt");
    std::map<std::tuple<int, int, int>, double> out;
    for (std::string line; std::getline(f, line);) {
        std::istringstream in(line);
        std::string kind;
        int h, k, l;
        double fc;
        if (in >> kind >> h >> k >> l >> fc && kind == key) out[{h, k, l}] = fc;
    }
    return out;
}

// Occupancies are site fractions m/M: 4/192 on 4a and 4b.
const char* NaCl = "TITLE rock salt\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                   "ATOM Na1 Na 0.0 0.0 0.0 0.5 0.0208333\nATOM Cl1 Cl 0.5 0.5 0.5 0.8 0.0208333\n";

TEST(Structure_Factors, Rock_Salt_As_Summed_Independently) {
    Scratch_Directory dir;
    Console_Capture console;
    const auto reference = Reference_NaCl();
    ASSERT_EQ(reference.size(), 7u);
    Write_File("in.qkf", std::string(NaCl) + "D_MIN 1.0\n");
    lucerno::Reset_Input();
    lucerno::Input.Input_File = "in.qkf";
    ASSERT_FALSE(lucerno::Read_Input_File());
    const auto& list = lucerno::Input.Reflections;
    ASSERT_GT(list.Count, 0);
    int matched = 0;
    for (int r = 1; r <= list.Count; ++r) {
        const auto& h = list.Reflections(r).Hkl;
        // Every generated reflection lies in the sphere of d >= d_min.
        EXPECT_LE(list.Reflections(r).Sinthl, 0.5f + 1e-5f);
        const auto it = reference.find({h(1), h(2), h(3)});
        if (it == reference.end()) continue;
        ++matched;
        EXPECT_NEAR(list.Reflections(r).Fc, it->second, 2e-3 * it->second);
    }
    EXPECT_EQ(matched, 7);

    // Reflections of five numbers keep their places and get |F|^2 from the structure, with the
    // dispersion of the wavelength (Cu K-alpha by default).
    const auto single = Reference_NaCl("nacl_cu");
    Write_File("obs.hkl", "2 0 0 80.0 1.0\n1 1 1 17.0 0.5\n");
    Write_File("in.qkf", std::string(NaCl) + "HKLFIL obs.hkl\n");
    ASSERT_FALSE(lucerno::Read_Input_File());
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Reflections(1).Hkl, (quarnel::IVec3{{2, 0, 0}}));
    EXPECT_NEAR(list.Reflections(1).Fc, single.at({2, 0, 0}), 1e-4 * single.at({2, 0, 0}));
    EXPECT_NEAR(list.Reflections(2).Fc, single.at({1, 1, 1}), 1e-4 * single.at({1, 1, 1}));
    // Six numbers on the last line: with atoms the list is generated in its place.
    Write_File("obs.hkl", "2 0 0 80.0 1.0\n1 1 1 17.0 16.0 0.5\n");
    ASSERT_FALSE(lucerno::Read_Input_File());
    EXPECT_GT(list.Count, 2);
}

TEST(Structure_Factors, Unknown_Species_Reported_Not_Drawn_As_Zero) {
    Scratch_Directory dir;
    Console_Capture console;
    Write_File("in.qkf", "CELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                         "ATOM Xx1 Qq 0.0 0.0 0.0 0.5 1.0\n");
    lucerno::Reset_Input();
    lucerno::Input.Input_File = "in.qkf";
    EXPECT_TRUE(lucerno::Read_Input_File());
    EXPECT_NE(console.text().find("Error"), std::string::npos);
}

// Spots of planes that share their first axis, as a tilt series about it gives them.
struct Plane_Spec {
    float u2, angle, reference;
};

void Place_Planes(float u1, const std::vector<Plane_Spec>& specs, float d_min) {
    lucerno::Reset_Input();
    lucerno::Input.D_Min = d_min;
    lucerno::Input.Limits = {-1 / d_min, -1 / d_min, -1 / d_min, 1 / d_min, 1 / d_min, 1 / d_min};
    lucerno::Input.ED_Loaded = true;
    lucerno::Input.Geometry = 5;
    lucerno::Input.Plane_Count = static_cast<int>(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto& p = lucerno::Input.Planes(static_cast<int>(i) + 1);
        p = lucerno::ED_Plane{};
        p.U1_Length = u1;
        p.U2_Length = specs[i].u2;
        p.Angle = specs[i].angle;
        p.Reference_Angle = specs[i].reference;
    }
    lucerno::Gen_Cartesian_ED(lucerno::Input.Planes, lucerno::Input.Plane_Count, d_min);
}

TEST(Cell_Search, Two_Planes_Of_A_Cubic_Lattice) {
    Console_Capture console;
    Place_Planes(0.2f, {{0.2f, 90.0f, 0.0f}, {0.2f, 90.0f, 90.0f}}, 1.0f);
    ASSERT_TRUE(lucerno::Search_Shortest_Vectors());
    const auto& cell = lucerno::Input.Cells[0];
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(cell.Lengths(i), 5.0, 1e-3);
        EXPECT_NEAR(cell.Angles(i), 90.0, 1e-2);
    }
    EXPECT_NE(console.text().find("RFactor:   0.0000"), std::string::npos);
    const auto& p = lucerno::Points_3D;
    // Every spot gets integer indices of its length in the cell found (whichever cube axis
    // the cell takes as a).
    for (int i = 1; i <= p.Count; ++i) {
        double q = 0.0, h = 0.0;
        for (int c = 1; c <= 3; ++c) {
            q += 25.0 * p.Coordinates(i, c) * p.Coordinates(i, c);
            h += p.Indices(c, i) * p.Indices(c, i);
        }
        EXPECT_NEAR(q, h, 1e-3);
    }
    for (int k = 1; k <= 2; ++k) {
        const auto& z = lucerno::Input.Zone_Axes(k);
        EXPECT_EQ(std::abs(z(1)) + std::abs(z(2)) + std::abs(z(3)), 1);
    }
}

TEST(Cell_Search, No_Point_In_Limits_Finds_Nothing) {
    Console_Capture console;
    Place_Planes(0.2f, {{0.2f, 90.0f, 0.0f}}, 1.0f);
    for (int i = 1; i <= lucerno::Points_3D.Count; ++i) lucerno::Points_3D.In_Limits(i) = 0;
    const auto before = lucerno::Input.Cells[0].Lengths;
    EXPECT_FALSE(lucerno::Search_Shortest_Vectors());
    EXPECT_EQ(lucerno::Input.Cells[0].Lengths, before);
    EXPECT_NE(console.text().find("Number of spot + inter-spot vectors:      0"), std::string::npos);
}

TEST(Cell_Search, Volumes_Outside_The_Window_Are_Never_Kept) {
    // Cubic lattices of 3 and 25 angstroms: cells of 27 and 15625 cubic angstroms.
    struct Case {
        float a, d_min;
    };
    for (const Case& c : {Case{3.0f, 1.0f}, Case{25.0f, 5.0f}}) {
        SCOPED_TRACE(c.a);
        Console_Capture console;
        Place_Planes(1.0f / c.a, {{1.0f / c.a, 90.0f, 0.0f}, {1.0f / c.a, 90.0f, 90.0f}}, c.d_min);
        EXPECT_FALSE(lucerno::Search_Shortest_Vectors());
        EXPECT_NE(console.text().find(" => A total of    0 different cells has been found"),
                  std::string::npos);
    }
}

TEST(Cell_Search, Antiparallel_Vectors_Average_Along_Their_Leader) {
    Console_Capture console;
    lucerno::Reset_Input();
    lucerno::Input.D_Min = 1.0f;
    // Two points of equal length on opposite sides of the origin, and their difference.
    auto& p = lucerno::Points_3D;
    p = lucerno::Point_Set{};
    p.Capacity = p.Count = 2;
    p.Coordinates = quarnel::Array<float, 2>(2, 5);
    p.In_Limits = quarnel::Array<char, 1>(2);
    p.Indices = quarnel::Array<int, 2>(3, 2);
    p.Coordinates(1, 1) = 0.3f, p.Coordinates(2, 1) = -0.3f;
    p.In_Limits(1) = p.In_Limits(2) = 1;
    EXPECT_FALSE(lucerno::Search_Shortest_Vectors());
    // Three vectors; the last (the difference, 0.6) joins the direction but never leads it, and
    // only the two of the leader's length make its mean.
    const std::string text = console.text();
    EXPECT_NE(text.find(" => Number of spot + inter-spot vectors:      3"), std::string::npos);
    EXPECT_NE(text.find(" => There are      1 non-parallel vectors"), std::string::npos);
    // The leader is either of the two; the mean keeps its length instead of cancelling.
    EXPECT_NE(text.find("     1     2    0.3000: ["), std::string::npos) << text;
    EXPECT_NE(text.find("0.3000    0.0000    0.0000]"), std::string::npos) << text;
}

std::array<double, 6> Reference_Niggli(const std::string& name) {
    std::ifstream f(std::string(TEST_DATA_DIR) + "/reference_values.txt");
    for (std::string line; std::getline(f, line);) {
        std::istringstream in(line);
        std::string kind, n;
        std::array<double, 6> p{};
        if (in >> kind >> n >> p[0] >> p[1] >> p[2] >> p[3] >> p[4] >> p[5] && kind == "niggli" &&
            n == name)
            return p;
    }
    return {};
}

// The Niggli cell that the listing gives first for the best cell.
std::array<double, 6> Listed_Niggli(const std::string& text) {
    std::array<double, 6> p{};
    const auto at = text.find("Niggli Cell: ");
    if (at == std::string::npos) return p;
    std::istringstream in(text.substr(at + 13));
    for (double& x : p) in >> x;
    return p;
}

TEST(Cell_Search, Orthorhombic_And_Hexagonal_Cells_From_Noisy_Spots) {
    struct Case {
        const char* name;
        float u1;
        std::vector<Plane_Spec> planes;
        std::array<double, 6> cell;
    };
    const double as = 2.0 / (4.0 * std::sqrt(3.0));  // a* of the hexagonal cell
    const std::vector<Case> cases = {
        // a = 4, b = 5, c = 6: planes about c* holding b*, a* and a* + b*.
        {"orthorhombic",
         1.0f / 6.0f,
         {{0.2f, 90.0f, 0.0f},
          {0.25f, 90.0f, 90.0f},
          {float(std::hypot(0.2, 0.25)), 90.0f, float(std::atan2(0.25, 0.2) * 180 / M_PI)}},
         {4, 5, 6, 90, 90, 90}},
        // a = b = 4, c = 7, gamma = 120: planes about c* holding a*, b* and a* + b*.
        {"hexagonal",
         1.0f / 7.0f,
         {{float(as), 90.0f, 0.0f}, {float(as), 90.0f, 60.0f}, {float(as * std::sqrt(3.0)), 90.0f, 30.0f}},
         {4, 4, 7, 90, 90, 120}},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console_Capture console;
        std::vector<Plane_Spec> planes = c.planes;
        for (auto& p : planes) {
            p.u2 *= 1.0f + 2e-4f * noise(random);
            p.reference += 0.02f * noise(random);
        }
        Place_Planes(c.u1 * (1.0f + 2e-4f * noise(random)), planes, 0.9f);
        ASSERT_TRUE(lucerno::Search_Shortest_Vectors());
        const auto& cell = lucerno::Input.Cells[0];
        std::array<double, 6> got{};
        for (int i = 0; i < 3; ++i) {
            got[i] = cell.Lengths(i + 1);
            got[i + 3] = cell.Angles(i + 1);
        }
        // The conventional cell may come in another order of equal axes; compare sorted
        // lengths and the angle that differs from 90.
        std::array<double, 3> want_l{c.cell[0], c.cell[1], c.cell[2]}, got_l{got[0], got[1], got[2]};
        std::sort(want_l.begin(), want_l.end());
        std::sort(got_l.begin(), got_l.end());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got_l[i], want_l[i], 0.01);
        std::array<double, 3> want_a{c.cell[3], c.cell[4], c.cell[5]}, got_a{got[3], got[4], got[5]};
        for (double& x : got_a) x = std::abs(x - 90.0) < 45.0 ? x : (x > 90 ? x : 180.0 - x);
        std::sort(want_a.begin(), want_a.end());
        std::sort(got_a.begin(), got_a.end());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got_a[i], want_a[i], 0.1);
        const auto niggli = Listed_Niggli(console.text());
        const auto reference = Reference_Niggli(c.name);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(niggli[i], reference[i], 0.01);
        for (int i = 3; i < 6; ++i) EXPECT_NEAR(niggli[i], reference[i], 0.1);
    }
}

}  // namespace
