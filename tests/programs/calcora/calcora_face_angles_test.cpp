// Geometry options [9] (zone planes and special angles) and [10] (edges of a quadrilateral
// face): the plane frame against the metric of a triclinic cell, the listings of a cubic cell
// against angles worked out by hand, and the dialogue's limits and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>

#include "calcora_test_support.h"
#include "crystal/cell_conversions.h"
#include "crystal/cell_core.h"

namespace {

using namespace calcora_test;
using quarnel::IVec3;

const std::string Cubic = "5\n1\n1\nc\n5 5 5 90 90 90\n\n0\n";

// G(i, j) = a_i a_j cos(angle between them), from the six cell parameters alone.
std::array<std::array<double, 3>, 3> Direct_Metric(const std::array<double, 6>& p) {
    const double pi = std::acos(-1.0);
    const double c[3] = {std::cos(p[3] * pi / 180), std::cos(p[4] * pi / 180),
                         std::cos(p[5] * pi / 180)};
    return {{{p[0] * p[0], p[0] * p[1] * c[2], p[0] * p[2] * c[1]},
             {p[0] * p[1] * c[2], p[1] * p[1], p[1] * p[2] * c[0]},
             {p[0] * p[2] * c[1], p[1] * p[2] * c[0], p[2] * p[2]}}};
}

double Metric_Dot(const std::array<std::array<double, 3>, 3>& g, const IVec3& u, const IVec3& v) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += u(i + 1) * g[i][j] * v(j + 1);
    return s;
}

TEST(Calcora_FaceAngles, PlaneFrameKeepsTheMetricOfATriclinicCell) {
    const std::array<double, 6> p{5.1, 6.3, 7.2, 78.0, 95.0, 104.0};
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{5.1f, 6.3f, 7.2f}, quarnel::Vec3{78, 95, 104}, cell);
    const auto g = Direct_Metric(p);
    for (const IVec3 hkl : {IVec3{1, 0, 0}, IVec3{1, 1, 0}, IVec3{2, -1, 3}, IVec3{0, 1, 1}}) {
        quarnel::Zone_Axis_Record basis;
        bool found = false;
        quarnel::Calc_Zone_Axis_Basis(20.0f, hkl, cell, basis, found, "R");
        ASSERT_TRUE(found);
        calcora::Plane_Vector_List list;
        calcora::List_Plane_Lattice_Vectors(basis.First_Vector, basis.Second_Vector, 20.0f, cell,
                                            list, "D");
        const auto& e = list.Entries;
        ASSERT_GE(e.size(), 4u);
        for (std::size_t k = 0; k < e.size(); ++k) {
            const IVec3& t = e[k].Indices;
            SCOPED_TRACE(std::to_string(t(1)) + " " + std::to_string(t(2)) + " " +
                         std::to_string(t(3)));
            // In the plane, primitive, not longer than the limit, its image in the plane z = 0
            // with the metric length; the opposite vector mirrored in the list.
            EXPECT_EQ(hkl(1) * t(1) + hkl(2) * t(2) + hkl(3) * t(3), 0);
            EXPECT_EQ(std::gcd(std::gcd(std::abs(t(1)), std::abs(t(2))), std::abs(t(3))), 1);
            const double length = std::sqrt(Metric_Dot(g, t, t));
            EXPECT_LE(length, 20.0 + 1e-4);
            EXPECT_NEAR(e[k].Length, length, 2e-4 * length);
            EXPECT_NEAR(e[k].Cartesian(3), 0.0, 2e-4 * length);
            const IVec3& o = e[e.size() - 1 - k].Indices;
            EXPECT_EQ(o, (IVec3{-t(1), -t(2), -t(3)}));
        }
        // Angles between images are those of the metric.
        for (std::size_t k = 1; k < e.size(); k += 3) {
            const double cosine = Metric_Dot(g, e[0].Indices, e[k].Indices) /
                                  std::sqrt(Metric_Dot(g, e[0].Indices, e[0].Indices) *
                                            Metric_Dot(g, e[k].Indices, e[k].Indices));
            EXPECT_NEAR(calcora::Calc_Cartesian_Angle(e[0].Cartesian, e[k].Cartesian, e[0].Length,
                                                      e[k].Length),
                        std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::acos(-1.0), 0.02);
        }
    }
}

TEST(Calcora_FaceAngles, ZonePlanesOfTheCubicC) {
    // Zone [001], d >= 2.4 in a 5 A cube: the eight planes +-(100), +-(010), +-(110), +-(1-10),
    // all pairs but the last two: 27 lines.
    const std::string out =
        Run_Calcora(Cubic + "9\n0 0 1\n2\n90\n90.5\n0.5\n2.4\n\n" + "0 0 1\n0\n2.4\n\n\n0\n0\n\n");
    const auto passes = Split_At(out,
                                 "    ============    ============     ============     "
                                 "==========\n");
    ASSERT_EQ(passes.size(), 3u);
    const auto rows = [](const std::string& pass) {
        std::vector<std::string> lines;
        std::istringstream in(pass);
        for (std::string line; std::getline(in, line) && line.size() == 64;) lines.push_back(line);
        return lines;
    };
    const auto first = rows(passes[1]);
    ASSERT_EQ(first.size(), 27u);
    EXPECT_EQ(first[0], "      -1  -1   0      -1   0   0         45.0000        135.0000");
    // Opposite planes: normals at 180, faces at 0.
    EXPECT_NE(passes[1].find("      -1   0   0       1   0   0        180.0000          0.0000"),
              std::string::npos);
    EXPECT_EQ(passes[1].find("       1   0   0       1   1   0"), std::string::npos);
    // A 90-degree pair is within the (raised) tolerance of both 90 and 90.5: written twice, in
    // the order of the special angles. 45 and 135 match neither.
    const std::size_t table = passes[1].find("    Special angles to compare with calculations");
    ASSERT_NE(table, std::string::npos);
    const std::string special = passes[1].substr(table);
    EXPECT_NE(special.find("      -1  -1   0      -1   1   0          90.0000          90.0000\n"
                           "      -1  -1   0      -1   1   0          90.5000          90.0000\n"),
              std::string::npos);
    EXPECT_EQ(special.find("45.0000"), std::string::npos);
    // No special angles: no tolerance asked, no table.
    EXPECT_EQ(rows(passes[2]).size(), 27u);
    EXPECT_EQ(passes[2].find("Special angles"), std::string::npos);
}

TEST(Calcora_FaceAngles, TrapezoidOfTheCubicC) {
    // Edges along [-1-10], [-100], [110], [-110] close a quadrilateral with the angles 45, 135,
    // 90 and 90 between consecutive edge vectors.
    std::string out = Run_Calcora(Cubic + "10\n0 0 1\n45\n135\n90\n8\n2\n\n\n0\n0\n\n");
    EXPECT_NE(out.find("    Basis vector-a1: [   1   0   0 ]\n"
                       "    Basis vector-a2: [   0   1   0 ]\n"),
              std::string::npos);
    const std::string summary = out.substr(out.find(" -> The best solution"));
    EXPECT_NE(summary.find("of R-Factor(%)=  0.000"), std::string::npos);
    const char* obs_cal[] = {
        "      45.000      45.000       0.000\n", "     135.000     135.000       0.000\n",
        "      90.000      90.000       0.000\n", "      90.000      90.000       0.000\n"};
    std::size_t at = summary.find("Obs-Cal");
    for (const char* row : obs_cal) {
        at = summary.find(row, at);
        ASSERT_NE(at, std::string::npos) << row;
    }
    // Angles 45.5, 135, 90 (theta4 89.5): a tolerance of 0.2 is raised to one degree and finds
    // the same edges at R = (0.5 + 0.5) x 100 / 360.
    out = Run_Calcora(Cubic + "10\n0 0 1\n45.5\n135\n90\n8\n0.2\n\n\n0\n0\n\n");
    EXPECT_NE(out.find("of R-Factor(%)=  0.278"), std::string::npos);
    EXPECT_NE(out.find("      89.500      90.000      -0.500"), std::string::npos);
}

TEST(Calcora_FaceAngles, DialogueLimitsAndRefusals) {
    // A rectangle: every pair matching theta3 is stored under theta1, so no solution.
    std::string out = Run_Calcora(Cubic + "10\n0 0 1\n90\n90\n90\n8\n1\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => NO solution! ... increase tolerance?"), std::string::npos);
    // Angles 100, 80, 60: theta4 is 120 (no such edges in a cube).
    out = Run_Calcora(Cubic + "10\n0 0 1\n100\n80\n60\n8\nx\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => NO solution!"), std::string::npos);
    // Bad and zero indices, a distance too short for any basis, and the exits.
    out = Run_Calcora(Cubic + "10\n1 x 0\n\n0 0 0\n1\n1\n1\n8\n1\n\n0 0 1\n45\n135\n90\n2\n1\n\n" +
                      "0 0 1\n45\n135\n90\n\n9\n1 0\n\n0 0 1\nn\n\n0 0 1\n0\n0\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" -> Error in the indices ... retry!"), std::string::npos);
    EXPECT_NE(out.find(" => Problem in getting the basis in the direct plane perpendicular to "
                       "[  0  0  0]*"),
              std::string::npos);
    EXPECT_NE(out.find(" => Problem in getting the basis in the direct plane perpendicular to "
                       "[  0  0  1]*"),
              std::string::npos);
    EXPECT_NE(out.find(" -> Error in n_angles ... retry!"), std::string::npos);
    EXPECT_NE(out.find(" => Problem in getting the basis in the reciprocal plane perpendicular "
                       "to [  0  0  1]"),
              std::string::npos);
    // A long distance with a wide tolerance: in the plane (100) of the 5 A cube every pair of
    // the some 500 directions within 16 cell lengths that is less than 11 degrees apart matches
    // theta1 = 0, and the search would go over more than a million combinations. The pass is
    // refused at once and the dialogue goes on.
    out = Run_Calcora(Cubic +
                      "10\n1 0 0\n0\n152\n5\n80\n11\n\n0 0 1\n45\n135\n90\n8\n2\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" -> The search would try more than 1000000 combinations of edge pairs: "
                       "give a shorter distance or a smaller tolerance ... retry!"),
              std::string::npos);
    EXPECT_NE(out.find("of R-Factor(%)=  0.000"), std::string::npos);
    // A tolerance of 152 degrees puts every pair of those directions under theta1 and none
    // under theta3: nothing to combine, whatever the size of the table.
    out = Run_Calcora(Cubic + "10\n1 0 0\n0\n152\n5\n80\n152\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => NO solution! ... increase tolerance?"), std::string::npos);
    EXPECT_EQ(out.find(" -> The search would try more than"), std::string::npos);
    // Without a cell both refuse and return to the menu; end of input ends the program.
    out = Run_Calcora("5\n9\n\n10\n\n0\n0\n\n");
    EXPECT_EQ(Split_At(out, " -> The unit cell must be given first !").size(), 3u);
    out = Run_Calcora(Cubic + "10\n0 0 1\n45\n");
    EXPECT_TRUE(calcora::Input_Ended);
}

}  // namespace
