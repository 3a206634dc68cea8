// The plain listings: distances and angles, distances with operators, and the distances of a
// structure expanded to the whole cell.
#include "geometry/geometry_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "geometry_test_support.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace {

using namespace quarnel;
using namespace geometry_test;
namespace fs = std::filesystem;

class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = (fs::temp_directory_path() /
                 ("geometry_listing_" + std::to_string(::getpid()) + ".txt"))
                    .string();
        ASSERT_EQ(Open_For_Writing(41, path_), 0);
    }
    void TearDown() override {
        runtime::Close_Unit(41);
        fs::remove(path_);
        Free_Coordination_Arrays();
    }
    std::vector<std::string> Lines() {
        runtime::Close_Unit(41);
        std::ifstream in(path_);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.emplace_back(Trimmed(l));
        return v;
    }
    std::string path_;
};

TEST_F(Listing, OperatorsWithTheInversionAreListedTwoToALine) {
    const Cell_Type cell = Make_Cell({4, 4, 4, 90, 90, 90});
    Print_Distances_Angles(1.0f, 0.0f, cell, Make_Group("P -1"), Make_Atoms({}), 41);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "", " => Symmetry operators combined with inversion centre:",
                           std::string(35, ' ') + " => SYMM( 2): -x,-y,-z", ""}));
}

TEST_F(Listing, DistancesAndAnglesInACentredCell) {
    // NaCl: around Na the six Cl at a/2, with translations that hold the centring vectors.
    const Cell_Type cell = Make_Cell({5.6402, 5.6402, 5.6402, 90, 90, 90});
    const SpaceGroup_Record g = Make_Group("F m -3 m");
    const Atom_List_Record atoms = Make_Atoms({{"Na", 0, 0, 0}, {"Cl", 0.5, 0.5, 0.5}});
    Print_Distances_Angles(3.0f, 3.0f, cell, g, atoms, 41);
    EXPECT_FALSE(Geometry_Error);
    const std::vector<std::string> lines = Lines();
    int distances = 0, right = 0, straight = 0;
    for (const std::string& l : lines) {
        if (l.find("(Na   )-(Cl   ):   2.8201") != std::string::npos ||
            l.find("(Cl   )-(Na   ):   2.8201") != std::string::npos)
            ++distances;
        if (l.find(":  90.000") != std::string::npos) ++right;
        if (l.find(": 180.000") != std::string::npos) ++straight;
    }
    EXPECT_EQ(distances, 6 + 6);
    // Around each atom 15 pairs of its six neighbours: 12 right angles and 3 straight ones.
    EXPECT_EQ(right, 2 * 12);
    EXPECT_EQ(straight, 2 * 3);
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(1), 6);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "    1   2   1  (Na   )-(Cl   ):   2.8201     0.0000  0.0000 -0.5000  "
                        "(-1/2,-1/2,-1) x,y,z"),
              lines.end());
}

TEST_F(Listing, DistancesWithOperatorsOfOneAtomInACubicCell) {
    const Cell_Type cell = Make_Cell({4, 4, 4, 90, 90, 90});
    Print_Distances_Operators(41, 4.5f, cell, Make_Group("P 1"), Make_Atoms({{"Fe", 0, 0, 0}}));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 12u + 6u);
    EXPECT_EQ(lines[3], "    Distances less than  4.5000  to atom: Fe     0.0000  0.0000  0.0000");
    EXPECT_EQ(
        lines[9],
        " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    EXPECT_EQ(lines[12], "    1   1   1   (Fe   )-(Fe   ):    4.0000  (-1,0,0)" +
                             std::string(14, ' ') + "-1.0000  0.0000  0.0000");
    for (std::size_t k = 12; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].substr(0, 32), "    1   1   1   (Fe   )-(Fe   ):");
        EXPECT_EQ(lines[k].substr(32, 10), "    4.0000");
    }
}

TEST(P1Distances, OneAtomInACubicCell) {
    const Cell_Type cell = Make_Cell({4, 4, 4, 90, 90, 90});
    P1_Atom_Set_Record set;
    Allocate_P1_Atom_Set(1, 1, 4.5f, set);
    set.P1_Label(1) = "Fe";
    P1_dist(4.5f, cell, Make_Group("P 1"), set);
    EXPECT_FALSE(Geometry_Error);
    ASSERT_EQ(set.P1_Neighbour_Count(1), 6);
    int unit_steps = 0;
    for (int l = 1; l <= 6; ++l) {
        EXPECT_NEAR(set.P1_Neighbour_Distance(l, 1), 4.0f, 1e-5);
        float s = 0;
        for (int k = 1; k <= 3; ++k) s += std::abs(set.P1_Neighbour_Translation(k, l, 1));
        unit_steps += s == 1.0f;
    }
    EXPECT_EQ(unit_steps, 6);
    // Labels without "_" never match: one entry per image.
    EXPECT_EQ(set.P1_Distance_Count, 6);
}

TEST(P1Distances, PairKeysCentringAndTheNeighbourLimit) {
    // Fe_1 and O_2 at the ends of two equal Fe-O bonds in a body-centred cell.
    const Cell_Type cell = Make_Cell({3, 3, 8, 90, 90, 90});
    P1_Atom_Set_Record set;
    Allocate_P1_Atom_Set(2, 1, 3.0f, set);
    set.P1_Label(1) = "Fe_1";
    set.P1_Label(2) = "O_2";
    set.P1_Position(2) = {{0, 0, 0.25f}};
    P1_dist(2.9f, cell, Make_Group("I 4/m m m"), set);
    EXPECT_FALSE(Geometry_Error);
    // Around Fe: O at 2.0 A (along +c) and, through the centring, none nearer than the a-edge
    // of 3 A; around O the one Fe; the Fe-O key is entered once.
    EXPECT_EQ(set.P1_Neighbour_Count(1), 1);
    EXPECT_EQ(set.P1_Neighbour_Count(2), 1);
    EXPECT_EQ(set.P1_Distance_Count, 1);
    EXPECT_EQ(set.P1_Distance_Pair(1), "Fe  O");
    P1_dist(4.0f, cell, Make_Group("I 4/m m m"), set);
    // The body centre (1/2,1/2,1/2) of Fe: sqrt(2 x 1.5^2 + 4^2) = 4.53 > 4; O of the body
    // centre: (1.5, 1.5, 2.0) gives 2.9155.
    bool centred = false;
    for (int l = 1; l <= set.P1_Neighbour_Count(1); ++l)
        if (set.P1_Neighbour_Atom(l, 1) == 2 &&
            std::abs(set.P1_Neighbour_Distance(l, 1) - std::sqrt(2 * 2.25 + 4.0)) < 1e-4)
            centred = std::abs(set.P1_Neighbour_Translation(1, l, 1)) == 0.5f;
    EXPECT_TRUE(centred);
    // Dmax below 0.965 A allows no neighbour at all.
    P1_dist(0.9f, Make_Cell({0.8, 0.8, 0.8, 90, 90, 90}), Make_Group("P 1"), set);
    EXPECT_TRUE(Geometry_Error);
    EXPECT_EQ(Geometry_Error_Text, "Too many connected atoms! in sub. P1_dist");
    // A set without arrays is refused.
    P1_Atom_Set_Record empty;
    empty.P1_Atom_Count = 3;
    P1_dist(2.0f, cell, Make_Group("P 1"), empty);
    EXPECT_TRUE(Geometry_Error);
}

}  // namespace

namespace {

// Two atoms on one site, both 1.2 A from a third: around the third they form no angle (the
// triangle has a side of length 0), the other pairs do.
TEST_F(Listing, CoincidentNeighboursFormNoAngle) {
    const Cell_Type cell = Make_Cell({4, 5, 6, 90, 90, 90});
    const Atom_List_Record atoms =
        Make_Atoms({{"A", 0.1, 0.1, 0.1}, {"B", 0.1, 0.1, 0.1}, {"C", 0.4, 0.1, 0.1}});
    Print_Distances_Angles(1.5f, 1.5f, cell, Make_Group("P 1"), atoms, 41);
    EXPECT_FALSE(Geometry_Error);
    int triangles = 0;
    for (const std::string& l : Lines()) {
        EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
        EXPECT_EQ(l.find("nan"), std::string::npos) << l;
        triangles += l.find("Atm-1") != std::string::npos;
    }
    EXPECT_EQ(Coordination_Arrays.Neighbour_Count(3), 2);
    EXPECT_EQ(triangles, 0);
}

}  // namespace
