#include "crystal/atom_constraints.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "atom_test_support.h"
#include "numerics/runtime_units.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_orbits.h"
#include "tables/wyckoff_table.h"

namespace quarnel {
namespace {

namespace rt = quarnel::runtime;
using atom_test::Generic;
using atom_test::V;
using test_groups::Point_Of;
using test_groups::Tabulated_Group;

// Distinct values, so that any relation the routine imposes shows.
const Vec6 Start_Values{{0.011f, 0.023f, 0.037f, 0.0041f, 0.0053f, 0.0067f}};

struct Result {
    Vec6 values = Start_Values;
    int counter = 0;
    IVec6 codes{};
    Vec6 multipliers{{1, 1, 1, 1, 1, 1}};
};

Result Constrain(const Vec3& x, const SpaceGroup_Record& g, Result r = {}) {
    Get_Tensor_Constraints(x, r.values, g, r.counter, r.codes, r.multipliers);
    return r;
}

Mat<double, 3> Tensor(const Vec6& u) {
    return Mat<double, 3>::from_rows({{u(1), u(4), u(5)}, {u(4), u(2), u(6)}, {u(5), u(6), u(3)}});
}

// The tensor is left unchanged by every rotation of the site group: R U R^t = U.
void Expect_Invariant(const Vec3& x, const SpaceGroup_Record& g, const Vec6& u,
                      const std::string& what) {
    int order = 0;
    Array<int, 1> ops;
    Array<Vec3, 1> latt;
    Find_Site_Stabilizer(x, g, order, ops, latt);
    const Mat<double, 3> U = Tensor(u);
    for (int m = 1; m <= order; ++m) {
        const IMat3& R = g.Operators(ops(m)).Rotation;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                double s = 0.0;
                for (int k = 1; k <= 3; ++k)
                    for (int l = 1; l <= 3; ++l) s += R(i, k) * U(k, l) * R(j, l);
                ASSERT_NEAR(s, U(i, j), 1e-6) << what << " operator " << g.Operator_Texts(ops(m));
            }
    }
}

// The dimension of the symmetric tensors that the site group leaves unchanged, from the
// character of the symmetric square: the mean over the group of (tr(R)^2 + tr(R^2)) / 2.
int Invariant_Dimension(const Vec3& x, const SpaceGroup_Record& g) {
    int order = 0;
    Array<int, 1> ops;
    Array<Vec3, 1> latt;
    Find_Site_Stabilizer(x, g, order, ops, latt);
    int sum = 0;
    for (int m = 1; m <= order; ++m) {
        const IMat3& R = g.Operators(ops(m)).Rotation;
        int tr = 0, tr2 = 0;
        for (int i = 1; i <= 3; ++i) {
            tr += R(i, i);
            for (int k = 1; k <= 3; ++k) tr2 += R(i, k) * R(k, i);
        }
        sum += (tr * tr + tr2) / 2;
    }
    EXPECT_EQ(sum % order, 0);
    return sum / order;
}

int Free_Parameters(const IVec6& codes) {
    std::set<int> distinct;
    for (int i = 1; i <= 6; ++i)
        if (codes(i) != 0) distinct.insert(codes(i));
    return static_cast<int>(distinct.size());
}

void Expect_Vec6(const Vec6& got, const Vec6& want, const std::string& what = {}) {
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(got(i), want(i)) << what << " component " << i;
}

TEST(TensorConstraints, GeneralPositionLeavesEveryComponentFree) {
    const Result r = Constrain(Generic, Tabulated_Group(14));
    Expect_Vec6(r.values, Start_Values);
    Expect_Vec6(r.multipliers, Vec6{{1, 1, 1, 1, 1, 1}});
    EXPECT_EQ(r.codes, (IVec6{{1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(r.counter, 6);
}

TEST(TensorConstraints, KnownFormsOfSpecialPositions) {
    const float u11 = Start_Values(1), u22 = Start_Values(2), u33 = Start_Values(3);
    const float u12 = Start_Values(4), u13 = Start_Values(5), u23 = Start_Values(6);
    struct Case {
        int group;
        Vec3 site;
        Vec6 values, multipliers;
        IVec6 codes;
    };
    const std::vector<Case> cases = {
        // 4mm on a four-fold axis along c: U11 = U22, U12 = U13 = U23 = 0.
        {123,
         V(0, 0, 0.31f),
         {{u11, u11, u33, 0, 0, 0}},
         {{1, 1, 1, 0, 0, 0}},
         {{1, 1, 3, 0, 0, 0}}},
        // m-3m: isotropic.
        {225, V(0, 0, 0), {{u11, u11, u11, 0, 0, 0}}, {{1, 1, 1, 0, 0, 0}}, {{1, 1, 1, 0, 0, 0}}},
        // 6/mmm on hexagonal axes: U11 = U22 = 2 U12.
        {191,
         V(0, 0, 0),
         {{u11, u11, u33, u11 / 2, 0, 0}},
         {{1, 1, 1, 0.5f, 0, 0}},
         {{1, 1, 3, 1, 0, 0}}},
        // A two-fold axis along [110] of a tetragonal cell: U11 = U22, U23 = -U13.
        {89,
         V(0.17f, 0.17f, 0),
         {{u11, u11, u33, u12, u13, -u13}},
         {{1, 1, 1, 1, 1, -1}},
         {{1, 1, 3, 4, 5, 5}}},
        // A two-fold axis along b (P2/m, 1/2,y,0): U12 = U23 = 0.
        {10,
         V(0.5f, 0.21f, 0),
         {{u11, u22, u33, 0, u13, 0}},
         {{1, 1, 1, 0, 1, 0}},
         {{1, 2, 3, 0, 5, 0}}},
        // A three-fold axis along [111] (P2_13, x,x,x): U11 = U22 = U33, U12 = U13 = U23.
        {198,
         V(0.13f, 0.13f, 0.13f),
         {{u11, u11, u11, u12, u12, u12}},
         {{1, 1, 1, 1, 1, 1}},
         {{1, 1, 1, 4, 4, 4}}},
        // A two-fold axis along a of a hexagonal cell (P622, x,0,0): U12 = U22/2, U13 = U23/2.
        {177,
         V(0.23f, 0, 0),
         {{u11, u22, u33, u22 / 2, u23 / 2, u23}},
         {{1, 1, 1, 0.5f, 0.5f, 1}},
         {{1, 2, 3, 2, 6, 6}}},
    };
    for (const Case& c : cases) {
        const SpaceGroup_Record g = Tabulated_Group(c.group);
        const std::string what = "group " + std::to_string(c.group);
        const Result r = Constrain(c.site, g);
        Expect_Vec6(r.values, c.values, what);
        Expect_Vec6(r.multipliers, c.multipliers, what);
        EXPECT_EQ(r.codes, c.codes) << what;
        EXPECT_EQ(r.counter, 6) << what;
        Expect_Invariant(c.site, g, r.values, what);
    }
}

TEST(TensorConstraints, CodesFromTheCounterAndTiedComponents) {
    const SpaceGroup_Record fm3m = Tabulated_Group(225);
    Result start;
    start.counter = 10;
    Result r = Constrain(V(0, 0, 0), fm3m, start);
    EXPECT_EQ(r.codes, (IVec6{{11, 11, 11, 0, 0, 0}}));
    EXPECT_EQ(r.counter, 16);

    // A component neither refined nor weighted gets no number; tied, it takes its partner's.
    start = Result{};
    start.codes = IVec6{{5, 0, 0, 0, 0, 0}};
    start.multipliers = Vec6{{1, 0, 0, 0, 0, 0}};
    start.counter = 5;
    r = Constrain(V(0, 0, 0), fm3m, start);
    EXPECT_EQ(r.codes, (IVec6{{5, 5, 5, 0, 0, 0}}));
    EXPECT_EQ(r.counter, 5);

    // A tied component with multiplier -1 keeps the code of the component it follows.
    start = Result{};
    start.codes = IVec6{{1, 2, 3, 4, 5, 6}};
    r = Constrain(V(0.17f, 0.17f, 0), Tabulated_Group(89), start);
    EXPECT_EQ(r.codes, (IVec6{{1, 1, 3, 4, 5, 5}}));
    EXPECT_EQ(r.counter, 0);
}

TEST(TensorConstraints, AGivenSiteGroupIsUsedAsGiven) {
    // The identity alone: no relation, although the site itself is cubic.
    Array<int, 1> ops(1);
    ops(1) = 1;
    Result r;
    Get_Tensor_Constraints(V(0, 0, 0), r.values, Tabulated_Group(225), r.counter, r.codes,
                           r.multipliers, 1, &ops);
    Expect_Vec6(r.values, Start_Values);
    EXPECT_EQ(r.codes, (IVec6{{1, 2, 3, 4, 5, 6}}));
    // Order without operators: the site group is found from the position.
    r = Result{};
    Get_Tensor_Constraints(V(0, 0, 0), r.values, Tabulated_Group(225), r.counter, r.codes,
                           r.multipliers, 1);
    EXPECT_EQ(r.codes, (IVec6{{1, 1, 1, 0, 0, 0}}));
}

// Every special position of every tabulated setting: the constrained tensor is invariant under
// its site group and keeps exactly as many free parameters as that group allows.
TEST(TensorConstraints, AllWyckoffPositionsOfAllSettings) {
    Load_Wyckoff_Table();
    int sites = 0;
    for (const atom_test::Setting& s : atom_test::Read_Settings()) {
        const Wyckoff_Table_Entry& entry = Wyckoff_Table(Find_Wyckoff_Row(s.key));
        const SpaceGroup_Record g = atom_test::Group_Of(s);
        for (int k = 0; k <= entry.Num_Orbits; ++k) {
            const Vec3 x = k == 0 ? Generic : Point_Of(entry.Representatives(k), Generic);
            const std::string what = s.key + " " + (k == 0 ? "general" : entry.Representatives(k));
            const Result r = Constrain(x, g);
            Expect_Invariant(x, g, r.values, what);
            EXPECT_EQ(Free_Parameters(r.codes), Invariant_Dimension(x, g)) << what;
            ++sites;
        }
    }
    EXPECT_GT(sites, 1700);
}

TEST(TensorConstraints, ReportOnAUnit) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("marlinde_constraints_" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    constexpr int unit = 32;
    ASSERT_EQ(rt::Open_Unit(unit, path, {.status = rt::File_Status::Replace}), rt::IO_OK);
    Result r;
    Get_Tensor_Constraints(V(0, 0, 0.31f), r.values, Tabulated_Group(123), r.counter, r.codes,
                           r.multipliers, std::nullopt, nullptr, unit);
    rt::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::filesystem::remove(path);
    // The sums over the eight rotations of 4mm, half of which swap a and b: 4 (17 + 13) on the
    // first two diagonal places, 8 x 11 on the third.
    const std::vector<std::string> want = {
        "     Codes on TensVal       :      1    1    3    0    0    0",
        "     Codes and multipliers:  a a c 0 0 0   1.000  1.000  1.000  0.000  0.000  0.000",
        "     Tensor_TOT matrix:  ",
        std::string(22, ' ') + "    120.0000      0.0000      0.0000",
        std::string(22, ' ') + "      0.0000    120.0000      0.0000",
        std::string(22, ' ') + "      0.0000      0.0000     88.0000",
    };
    EXPECT_EQ(lines, want);
}

TEST(TensorConstraints, BadInputIsRefusedUnchanged) {
    Array<int, 1> ops(2);
    ops(1) = 1;
    ops(2) = 500;
    const SpaceGroup_Record g = Tabulated_Group(14);
    for (int pass = 0; pass < 3; ++pass) {
        Clear_Atoms_Error();
        Result r;
        if (pass == 0)
            Get_Tensor_Constraints(Generic, r.values, SpaceGroup_Record{}, r.counter, r.codes,
                                   r.multipliers);
        else
            Get_Tensor_Constraints(Generic, r.values, g, r.counter, r.codes, r.multipliers,
                                   pass == 1 ? 2 : 0, &ops);
        EXPECT_TRUE(Atoms_Error) << pass;
        EXPECT_NE(Atoms_Error_Text.find("Get_Tensor_Constraints"), std::string::npos);
        Expect_Vec6(r.values, Start_Values);
        EXPECT_EQ(r.codes, IVec6{});
        EXPECT_EQ(r.counter, 0);
    }
}

}  // namespace
}  // namespace quarnel
