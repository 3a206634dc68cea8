/*
 * Checks the codes and multipliers that symmetry imposes on the coordinates and betas of an atom
 * on a special position. The broad test runs every row of the site table through
 * Get_Site_Position_Codes and Get_Site_Beta_Codes, turns the results into linear maps with Map_Of
 * and compares these with the table's maps by Same_Space. The other tests pin exact codes,
 * multipliers, adjusted betas and the printed trace for chosen sites. Both routines take the
 * running parameter counter and move it on, so a caller has to start it at a known value.
 */
#include "refcodes/refcodes_site.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refcodes/site_fixture.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {
namespace {

using refcodes_test::Rank;
using refcodes_test::Site_Row;

// The linear map from the refined parameters to the components that codes and multipliers
// describe: column c is the change of every component per unit of parameter c.
template <int N, class Codes, class Mults>
std::vector<std::vector<double>> Map_Of(const Codes& codes, const Mults& mults, int counter) {
    std::vector<std::vector<double>> m(N, std::vector<double>());
    std::map<int, int> column;
    // Each distinct positive code gets the next column in order of first use; code 0 means fixed
    // and leaves its row at zero. Codes 1,1,3,1,0,0 with multipliers 1,1,1,0.5,0,0 give two
    // columns and the rows (1,0), (1,0), (0,1), (0.5,0), (0,0), (0,0). The size on the right is
    // taken before the new key goes in, as C++17 orders an assignment, so columns start at 0.
    for (int i = 1; i <= N; ++i)
        if (codes(i) > 0 && !column.count(codes(i)))
            column[codes(i)] = static_cast<int>(column.size());
    for (auto& row : m) row.assign(column.size(), 0.0);
    for (int i = 1; i <= N; ++i)
        if (codes(i) > 0) m[i - 1][column[codes(i)]] = mults(i);
    // Numbers may be handed out and dropped again, so the counter can exceed the columns but not
    // fall short of them.
    EXPECT_LE(static_cast<int>(column.size()), counter);
    return m;
}

// Same column space, of the dimension cctbx gives.
bool Same_Space(const std::vector<std::vector<double>>& ours,
                const std::vector<std::vector<double>>& theirs, int k) {
    // The two maps may scale or mix their parameters differently, so entries are not compared. If
    // the columns of theirs add no rank when set beside ours, they lie in our space: (1,1,0)
    // beside (2,2,0) still has rank 1. The test on the column count rules out a surplus parameter.
    // With k = 0 the rows are empty and all three conditions hold.
    std::vector<std::vector<double>> joined = ours;
    for (std::size_t i = 0; i < joined.size(); ++i)
        joined[i].insert(joined[i].end(), theirs[i].begin(), theirs[i].end());
    return Rank(ours) == k && Rank(joined) == k &&
           static_cast<int>(ours.empty() ? 0 : ours[0].size()) == k;
}

TEST(SiteCodes, EveryWyckoffPositionMatchesTheSiteConstraintsOfCctbx) {
    const std::vector<Site_Row> rows = refcodes_test::Read_Site_Rows();
    // The reader skips lines without eight fields and yields nothing for a file it cannot open;
    // the fixed count keeps such a loss from passing as success.
    ASSERT_EQ(rows.size(), 1783u);
    // Failures are gathered over the whole table, so one run names every position that disagrees.
    std::vector<std::string> position_failures, beta_failures;
    for (const Site_Row& row : rows) {
        const SpaceGroup_Record& group = refcodes_test::Group_Of(row);
        ASSERT_GT(group.Multiplicity, 0) << row.key;
        int counter = 0;
        IVec3 codes{};
        Vec3 mults{{1.0f, 1.0f, 1.0f}};
        Get_Site_Position_Codes(row.point, group, counter, codes, mults);
        if (!Same_Space(Map_Of<3>(codes, mults, counter), row.position_map, row.k))
            position_failures.push_back(row.key + " " + row.letter);
        int bcounter = 0;
        IVec6 bcodes{};
        Vec6 bmults{{1, 1, 1, 1, 1, 1}};
        Vec6 betas{{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f}};
        Get_Site_Beta_Codes(row.point, betas, group, bcounter, bcodes, bmults);
        if (!Same_Space(Map_Of<6>(bcodes, bmults, bcounter), row.beta_map, row.m))
            beta_failures.push_back(row.key + " " + row.letter);
    }
    std::string p, b;
    for (auto& s : position_failures) p += s + "; ";
    for (auto& s : beta_failures) b += s + "; ";
    EXPECT_TRUE(position_failures.empty()) << position_failures.size() << " positions: " << p;
    EXPECT_TRUE(beta_failures.empty()) << beta_failures.size() << " betas: " << b;
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Points on the mirrors y = z and y = -z of P m -3 m, which the table reaches only through the
// equivalent orientation x,x,z: z follows y whether or not x is free.
TEST(SiteCodes, AMirrorYEqualsZTiesZToYBesideAFreeX) {
    SpaceGroup_Record g;
    Set_SpaceGroup("P m -3 m", g);
    // In the second point 0.7543 is 1 - 0.2457, so z moves against y and the multiplier is -1; the
    // constant 1 does not enter the codes.
    struct Case {
        Vec3 point;
        float z_mult;
    } cases[] = {{{{0.1123f, 0.2457f, 0.2457f}}, 1.0f}, {{{0.1123f, 0.2457f, 0.7543f}}, -1.0f}};
    for (const Case& c : cases) {
        int counter = 0;
        IVec3 codes{};
        Vec3 mults{{1, 1, 1}};
        Get_Site_Position_Codes(c.point, g, counter, codes, mults);
        EXPECT_EQ(codes, (IVec3{{1, 2, 2}}));
        EXPECT_EQ(mults, (Vec3{{1, 1, c.z_mult}}));
        // The counter ends at 3 although the highest code in use is 2: z was given its own number
        // before it was tied to y, and that number is not reused.
        EXPECT_EQ(counter, 3);
    }
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

TEST(SiteCodes, TheTraceTellsTheStabiliserAndTheCodes) {
    SpaceGroup_Record g;
    Set_SpaceGroup("P m m m", g);
    console_test::Console_Capture out;
    // Starting at 4 shows that codes go on from the counter. The position takes 5, 6 and 7, so the
    // betas begin at 8 in the second call, while the letters in the trace start again from a.
    int counter = 4;
    IVec3 codes{};
    Vec3 mults{{1, 1, 1}};
    Get_Site_Position_Codes(Vec3{{0.13f, 0.29f, 0.0f}}, g, counter, codes, mults, std::nullopt,
                            nullptr, nullptr, 6);
    Vec6 betas{{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}};
    IVec6 bcodes{};
    Vec6 bmults{{1, 1, 1, 1, 1, 1}};
    Get_Site_Beta_Codes(Vec3{{0.13f, 0.29f, 0.0f}}, betas, g, counter, bcodes, bmults, std::nullopt,
                        nullptr, 6);
    const std::vector<std::string> lines = out.lines();
    // Seven lines come from the position call and six from the beta call; the size is asserted
    // first because the checks below index into the lines.
    ASSERT_EQ(lines.size(), 7u + 6);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " => Atom Position:   0.13000   0.29000   0.00000");
    EXPECT_EQ(lines[2], " => List of symmetry element of the stabilizer without identity:");
    EXPECT_EQ(lines[3].substr(0, 25), "     Operator  2:  x,y,-z");
    EXPECT_EQ(lines[3].substr(54, 7), "m x,y,0");
    EXPECT_EQ(lines[3].substr(89), "  Ssymb:    a    b    0");
    EXPECT_EQ(lines[4], "     Codes positions:     5    6    0");
    EXPECT_EQ(lines[5], "     Multipliers    :   1.0  1.0  0.0");
    EXPECT_EQ(lines[6], "     Codes   string : (   a  b  0 )");
    // Every component got a new code first (z: 7, fixed again); b13 = b23 = 0 on the mirror
    // z = 0: "abcd00".
    EXPECT_EQ(lines[7], "     Codes on Betas       :      8    9   10   11    0    0");
    EXPECT_EQ(
        lines[8],
        "     Codes and multipliers:  a b c d 0 0   1.000  1.000  1.000  1.000  0.000  0.000");
    EXPECT_EQ(lines[9], "     Beta_TOT matrix:  ");
    EXPECT_EQ(lines[10], std::string(22, ' ') + "     34.0000     14.0000      0.0000");
    // The routine also rewrites the betas it is given: the two that the mirror forbids become 0
    // and the other four stay as they were.
    EXPECT_EQ(betas, (Vec6{{0.01f, 0.02f, 0.03f, 0.004f, 0.0f, 0.0f}}));
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// "aaca00" on a hexagonal axis, "aaa000" on a site of full cubic symmetry; the codes are those
// the routine hands out (every component first gets its own, the ties then take the driver's).
TEST(SiteCodes, BetaRelationsOfAHexagonalAxisAndAFullCubicSite) {
    // On the hexagonal axes b22 takes the value and code of b11, and b12 shares that code with
    // multiplier 0.5, so 0.02 becomes 0.01 and 0.004 becomes 0.005; b33 keeps its 0.03. On the
    // cubic sites b33 follows b11 as well and the mixed terms vanish.
    struct Case {
        const char* group;
        Vec3 point;
        IVec6 codes;
        Vec6 mults;
        Vec6 betas;
    } cases[] = {
        {"P 6/m m m",
         {{0, 0, 0.2f}},
         {{1, 1, 3, 1, 0, 0}},
         {{1, 1, 1, 0.5f, 0, 0}},
         {{0.01f, 0.01f, 0.03f, 0.005f, 0, 0}}},
        {"P 63/m m c",
         {{1.0f / 3, 2.0f / 3, 0.25f}},
         {{1, 1, 3, 1, 0, 0}},
         {{1, 1, 1, 0.5f, 0, 0}},
         {{0.01f, 0.01f, 0.03f, 0.005f, 0, 0}}},
        {"F m -3 m",
         {{0, 0, 0}},
         {{1, 1, 1, 0, 0, 0}},
         {{1, 1, 1, 0, 0, 0}},
         {{0.01f, 0.01f, 0.01f, 0, 0, 0}}},
        {"P m -3 m",
         {{0.5f, 0.5f, 0.5f}},
         {{1, 1, 1, 0, 0, 0}},
         {{1, 1, 1, 0, 0, 0}},
         {{0.01f, 0.01f, 0.01f, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SpaceGroup_Record g;
        Set_SpaceGroup(c.group, g);
        int counter = 0;
        IVec6 codes{};
        Vec6 mults{{1, 1, 1, 1, 1, 1}};
        Vec6 betas{{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}};
        Get_Site_Beta_Codes(c.point, betas, g, counter, codes, mults);
        EXPECT_EQ(codes, c.codes) << c.group;
        EXPECT_EQ(mults, c.mults) << c.group;
        // Exact comparison works here because halving 0.01f loses no bits and gives just 0.005f.
        EXPECT_EQ(betas, c.betas) << c.group;
        // All six numbers are used up, even where a single code remains.
        EXPECT_EQ(counter, 6) << c.group;
    }
}

}  // namespace
}  // namespace quarnel
