#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "constraints_test_support.h"
#include "engine/control/constraints.h"
#include "numerics/math_predicates.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_lattice.h"

namespace {

using engine::Get_atompos_ctr;
using quarnel::Vec3;

quarnel::SpaceGroup_Record Group(const char* symbol) {
    quarnel::SpaceGroup_Record spg;
    quarnel::Set_SpaceGroup(symbol, spg);
    EXPECT_FALSE(quarnel::Symmetry_Error) << symbol << ": " << quarnel::Symmetry_Error_Text;
    quarnel::Make_Centring_Vectors(spg.Lattice_Type);
    return spg;
}

struct Position_Case {
    const char* group;
    Vec3 position;
    Vec3 codes;
    Vec3 expected;
};

TEST(Position_Constraints, CodesFollowTheSiteSymmetry) {
    const Position_Case cases[] = {
        // General position: numbers and multipliers kept.
        {"P 4/m m m", Vec3{{0.11f, 0.23f, 0.37f}}, Vec3{{11, 21, 31}}, Vec3{{11, 21, 31}}},
        // Two-fold axis 0,y,0.
        {"P 1 2 1", Vec3{{0, 0.3f, 0}}, Vec3{{11, 21, 31}}, Vec3{{0, 21, 0}}},
        // Mirror x,-x,z: y opposite to x, with x's multiplier.
        {"P 4/m m m", Vec3{{0.1f, -0.1f, 0.3f}}, Vec3{{12, 0, 31}}, Vec3{{12, -12, 31}}},
        // Mirrors x,2x,z and 2x,x,z of hexagonal axes.
        {"P 63/m m c", Vec3{{0.2f, 0.4f, 0.1f}}, Vec3{{11, 0, 0}}, Vec3{{11, 12, 0}}},
        {"P 63/m m c", Vec3{{0.4f, 0.2f, 0.1f}}, Vec3{{11, 0, 0}}, Vec3{{11, 10.5f, 0}}},
        // Three-fold axis x,x,x.
        {"P 2 3", Vec3{{0.1f, 0.1f, 0.1f}}, Vec3{{11, 0, 0}}, Vec3{{11, 11, 11}}},
        // The centre of a -3 axis.
        {"P -3", Vec3{{0, 0, 0}}, Vec3{{11, 21, 31}}, Vec3{{0, 0, 0}}},
        // 0,y,-y: z opposite to y.
        {"P m -3 m", Vec3{{0, 0.2f, 0.8f}}, Vec3{{0, 21, 31}}, Vec3{{0, 21, -21}}},
        // A coordinate tied to a refined one is refined with it; tied to a fixed one, fixed.
        {"P 4/m m m", Vec3{{0.2f, 0.2f, 0.3f}}, Vec3{{11, 0, 31}}, Vec3{{11, 11, 31}}},
        {"P 4/m m m", Vec3{{0.2f, 0.2f, 0.3f}}, Vec3{{0, 21, 31}}, Vec3{{0, 0, 31}}},
        // x,y,y: z follows y also while x is free (the relation to y is not dropped).
        {"P m -3 m", Vec3{{0.1f, 0.3f, 0.3f}}, Vec3{{11, 21, 31}}, Vec3{{11, 21, 21}}},
        // x,x,0 where the mirror x,y,0 is met before the mirror x,x,z.
        {"P 4/m m m", Vec3{{0.2f, 0.2f, 0}}, Vec3{{11, 21, 31}}, Vec3{{11, 11, 0}}},
    };
    for (const Position_Case& c : cases) {
        const quarnel::SpaceGroup_Record spg = Group(c.group);
        int highest = 3;
        Vec3 codes = c.codes;
        Get_atompos_ctr(c.position, spg, highest, codes);
        for (int j = 1; j <= 3; ++j)
            EXPECT_FLOAT_EQ(codes(j), c.expected(j))
                << c.group << " at " << constraints_test::Point_Text(c.position) << ", " << j;
        EXPECT_EQ(highest, 3);
    }
}

TEST(Position_Constraints, AutomaticCodesTakeNumbersFirst) {
    const quarnel::SpaceGroup_Record spg = Group("P 4/m m m");
    int highest = 7;
    Vec3 codes{{1.0f, 0.0f, -2.0f}};
    Get_atompos_ctr(Vec3{{0.11f, 0.23f, 0.37f}}, spg, highest, codes);
    EXPECT_FLOAT_EQ(codes(1), 81.0f);
    EXPECT_FLOAT_EQ(codes(2), 0.0f);
    EXPECT_FLOAT_EQ(codes(3), -92.0f);
    EXPECT_EQ(highest, 9);
    // A site fixed in all three coordinates keeps the numbers it took.
    highest = 7;
    codes = Vec3{{1.0f, 1.0f, 1.0f}};
    Get_atompos_ctr(Vec3{{0, 0, 0}}, spg, highest, codes);
    EXPECT_EQ(codes, (Vec3{{0, 0, 0}}));
    EXPECT_EQ(highest, 10);
}

TEST(Position_Constraints, GivenStabiliserIsUsed) {
    // The identity alone: the site's own mirror is not looked at.
    const quarnel::SpaceGroup_Record spg = Group("P 4/m m m");
    quarnel::Array<int, 1> ops(48);
    quarnel::Array<Vec3, 1> latt(48);
    ops(1) = 1;
    int highest = 3;
    Vec3 codes{{11, 21, 31}};
    Get_atompos_ctr(Vec3{{0.1f, 0.2f, 0}}, spg, highest, codes, 1, &ops, &latt);
    EXPECT_EQ(codes, (Vec3{{11, 21, 31}}));
}

// At every special position of these groups (all points of each orbit), a shift along the
// refined directions leaves the atom on its site, and as many parameters stay free as the site
// allows.
TEST(Position_Constraints, ShiftAlongRefinedDirectionsKeepsTheSite) {
    for (const auto& group : constraints_test::Special_Positions()) {
        const quarnel::SpaceGroup_Record spg = Group(group.symbol);
        for (const Vec3& x : constraints_test::Special_Points(spg, group.sites)) {
            const auto rotations = constraints_test::Site_Rotations(spg, x);
            int highest = 3;
            Vec3 codes{{11, 21, 31}};
            Get_atompos_ctr(x, spg, highest, codes);
            const double parameter[4] = {0.0, 0.011, 0.017, 0.023};
            double shift[3];
            std::set<int> numbers;
            for (int j = 1; j <= 3; ++j) {
                const int n = static_cast<int>(std::fabs(codes(j)) / 10.0f);
                const double m = codes(j) - std::copysign(10.0 * n, codes(j));
                ASSERT_LE(n, 3);
                shift[j - 1] = m * parameter[n];
                if (n != 0) numbers.insert(n);
            }
            const std::string where =
                std::string(group.symbol) + " at " + constraints_test::Point_Text(x);
            for (const auto& r : rotations)
                for (int i = 1; i <= 3; ++i) {
                    double image = 0.0;
                    for (int j = 1; j <= 3; ++j) image += r(i, j) * shift[j - 1];
                    EXPECT_NEAR(image, shift[i - 1], 1.0e-6) << where;
                }
            EXPECT_EQ(static_cast<int>(numbers.size()),
                      constraints_test::Invariant_Shift_Dimension(rotations))
                << where;
        }
    }
}

}  // namespace
