#include "refcodes/refcodes_site.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refcodes/site_fixture.h"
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
    for (int i = 1; i <= N; ++i)
        if (codes(i) > 0 && !column.count(codes(i)))
            column[codes(i)] = static_cast<int>(column.size());
    for (auto& row : m) row.assign(column.size(), 0.0);
    for (int i = 1; i <= N; ++i)
        if (codes(i) > 0) m[i - 1][column[codes(i)]] = mults(i);
    EXPECT_LE(static_cast<int>(column.size()), counter);
    return m;
}

// Same column space, of the dimension cctbx gives.
bool Same_Space(const std::vector<std::vector<double>>& ours,
                const std::vector<std::vector<double>>& theirs, int k) {
    std::vector<std::vector<double>> joined = ours;
    for (std::size_t i = 0; i < joined.size(); ++i)
        joined[i].insert(joined[i].end(), theirs[i].begin(), theirs[i].end());
    return Rank(ours) == k && Rank(joined) == k &&
           static_cast<int>(ours.empty() ? 0 : ours[0].size()) == k;
}

TEST(SiteCodes, EveryWyckoffPositionMatchesTheSiteConstraintsOfCctbx) {
    const std::vector<Site_Row> rows = refcodes_test::Read_Site_Rows();
    ASSERT_EQ(rows.size(), 1783u);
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
        EXPECT_EQ(counter, 3);
    }
}

}  // namespace
}  // namespace quarnel
