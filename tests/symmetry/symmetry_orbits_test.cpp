/*
 * Checks site multiplicities, occupancy factors, orbits, site stabilisers and the splitting of
 * orbits under a subgroup. The broad test takes each tabulated setting, builds its group, turns
 * the Wyckoff representatives into points and requires the routines to agree with the table and
 * with each other: stabiliser order times multiplicity must equal the order of the group. The
 * other tests use a few groups whose results can be worked out by hand. The Wyckoff table must be
 * loaded before it is searched, and the mathematical tolerance is shared state that the
 * multiplicity routine resets.
 */
#include "symmetry/symmetry_orbits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"
#include "tables/wyckoff_table.h"

namespace quarnel {
namespace {

using test_groups::Generic;
using test_groups::Group_Of;
using test_groups::Op;
using test_groups::Point_Of;
using test_groups::Read_Settings;
using test_groups::Same_Modulo_Cell;
using test_groups::Setting;
using test_groups::Tabulated_Group;
using test_groups::V;

// Compares the coordinates themselves and not modulo the cell, so a point displaced by a whole
// cell fails.
void Expect_Point(const Vec3& got, const Vec3& want, const std::string& what = {}) {
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(got(i), want(i), 1e-5f) << what << " component " << i;
}

// The stabiliser fixes X exactly with its lattice translations and is closed under products
// modulo whole cell translations.
void Expect_Site_Group(const Vec3& X, const SpaceGroup_Record& g, int order,
                       const Array<int, 1>& ops, const Array<Vec3, 1>& latt,
                       const std::string& what) {
    // The identity must come first in the list. A failed ASSERT leaves only this helper; the
    // calling loop goes on with the next position.
    ASSERT_EQ(ops(1), 1) << what;
    std::vector<Sym_Operator_Record> members;
    for (int k = 1; k <= order; ++k) {
        const Sym_Operator_Record& op = g.Operators(ops(k));
        Vec3 image = Apply_Operator(op, X);
        // The translation is added after the operator has acted; the sum must return X itself, not
        // merely an equivalent point.
        for (int i = 1; i <= 3; ++i) image(i) += latt(k)(i);
        Expect_Point(image, X, what);
        members.push_back(op);
    }
    for (const Sym_Operator_Record& a : members)
        for (const Sym_Operator_Record& b : members) {
            const Sym_Operator_Record p = Compose_Operators(a, b);
            bool found = false;
            // The product is sought modulo whole cells ("P") because members holds the operators
            // without their added translations. Two operators may each need a cell translation to
            // fix X, and their product then differs from the listed one by whole cells.
            for (const Sym_Operator_Record& m : members)
                found = found || Operators_Equal_Mod_Lattice(m, p, "P");
            ASSERT_TRUE(found) << what << ": product " << test_groups::Text(p);
        }
}

TEST(SiteMultiplicity, WyckoffPositionsOfAllTabulatedSettings) {
    Load_Wyckoff_Table();
    const std::vector<Setting> settings = Read_Settings();
    // Stops a shortened list of settings from passing unnoticed.
    ASSERT_EQ(settings.size(), 273u);
    int positions = 0;
    for (const Setting& s : settings) {
        // Rows count from 1, so a result of 0 or less means that the key was not found.
        const int row = Find_Wyckoff_Row(s.key);
        ASSERT_GT(row, 0) << s.key;
        const Wyckoff_Table_Entry& entry = Wyckoff_Table(row);
        ASSERT_EQ(entry.Num_Orbits, static_cast<int>(s.multiplicities.size())) << s.key;
        const SpaceGroup_Record g = Group_Of(s);
        ASSERT_EQ(g.Multiplicity, s.general_multiplicity) << s.key;

        const Vec3 general = Reduce_To_Unit_Cell(Generic);
        // A general point is fixed by the identity alone, so its orbit must be as large as the
        // group.
        EXPECT_EQ(Calc_Site_Multiplicity(general, g), g.Multiplicity) << s.key;
        for (int k = 1; k <= entry.Num_Orbits; ++k) {
            const std::string what = s.key + " position " + entry.Representatives(k);
            const Vec3 X = Reduce_To_Unit_Cell(Point_Of(entry.Representatives(k), Generic));
            // The table counts positions from 1, the vector from 0.
            const int want = s.multiplicities[k - 1];
            ASSERT_EQ(Calc_Site_Multiplicity(X, g), want) << what;
            // The factor is the site multiplicity over the general one, for instance 2/4 = 0.5 for
            // the inversion centre of P 21/c tested further down.
            EXPECT_FLOAT_EQ(Calc_Site_Occupancy_Factor(X, g),
                            static_cast<float>(want) / static_cast<float>(g.Multiplicity))
                << what;

            int mult = 0;
            Array<Vec3, 1> orbit;
            Generate_Orbit(X, g, mult, orbit);
            EXPECT_EQ(mult, want) << what;
            Generate_Orbit(X, g, mult, orbit, nullptr, true);
            // With the extra argument the orbit leaves out the centring copies; multiplying by the
            // number of lattice points restores the full multiplicity.
            EXPECT_EQ(mult * g.Num_Lattice_Points, want) << what;

            int order = 0;
            Array<int, 1> ops;
            Array<Vec3, 1> latt;
            Find_Site_Stabilizer(X, g, order, ops, latt);
            // Orbit and stabiliser sizes multiply to the group order: in P m -3 m a site with 6
            // points has a stabiliser of 8, and 6 * 8 = 48.
            ASSERT_EQ(order * want, g.Multiplicity) << what;
            Expect_Site_Group(X, g, order, ops, latt, what);
            ++positions;
        }
    }
    // Shows that the nested loops really visited the positions; with empty lists the checks inside
    // would pass without testing anything.
    EXPECT_GT(positions, 1500);
}

TEST(SiteMultiplicity, PartsOfTheCellAndTheTolerance) {
    const SpaceGroup_Record p21c = Tabulated_Group(14);
    EXPECT_EQ(Calc_Site_Multiplicity(Generic, p21c), 4);
    EXPECT_FLOAT_EQ(Calc_Site_Occupancy_Factor(Generic, p21c), 1.0f);
    // The inversion maps the origin onto itself, which halves the 4 general positions.
    EXPECT_EQ(Calc_Site_Multiplicity(V(0, 0, 0), p21c), 2);
    EXPECT_FLOAT_EQ(Calc_Site_Occupancy_Factor(V(0, 0, 0), p21c), 0.5f);

    // Images within 0.001 count as one position, whatever tolerance the caller had set, and
    // the tolerance is back at its default afterwards.
    Set_Math_Tolerance(1e-6f);
    // The inversion takes 0.0004 to -0.0004, a distance of 0.0008 and so below the limit. With
    // 0.003 the distance is 0.006 and the points stay apart.
    EXPECT_EQ(Calc_Site_Multiplicity(V(0.0004f, 0, 0), p21c), 2);
    EXPECT_EQ(Math_Tolerance, 1.0e-5f);
    EXPECT_EQ(Calc_Site_Multiplicity(V(0.003f, 0, 0), p21c), 4);

    const SpaceGroup_Record c2m = Tabulated_Group(12);
    EXPECT_EQ(Calc_Site_Multiplicity(Generic, c2m), 8);
    // The two points are the origin and its copy at (1/2,1/2,0); centring copies count towards the
    // multiplicity.
    EXPECT_EQ(Calc_Site_Multiplicity(V(0, 0, 0), c2m), 2);

    // A record with the identity alone.
    const SpaceGroup_Record p1 = Tabulated_Group(1);
    EXPECT_EQ(Calc_Site_Multiplicity(V(0, 0, 0), p1), 1);
    int mult = 0, order = 0;
    Array<Vec3, 1> orbit, latt;
    Array<int, 1> ops;
    Generate_Orbit(V(0.5f, 0, 0), p1, mult, orbit);
    EXPECT_EQ(mult, 1);
    Find_Site_Stabilizer(V(0, 0, 0), p1, order, ops, latt);
    EXPECT_EQ(order, 1);
    // A default-constructed record must give a plain 0; a NaN from a division would fail this
    // comparison.
    EXPECT_EQ(Calc_Site_Occupancy_Factor(V(0, 0, 0), SpaceGroup_Record{}), 0.0f);
}

TEST(GenerateOrbit, CentringOptionsOperatorNumbersAndOriginShift) {
    const SpaceGroup_Record c2m = Tabulated_Group(12);
    // The first coordinate lies outside the cell on purpose, to tell the first point, which is
    // kept, from the others, which are reduced into the range from 0 up to but not including 1.
    const Vec3 X = V(1.25f, 0.6f, 0.1f);
    int mult = 0;
    Array<Vec3, 1> orbit;
    Array<int, 1> index;
    Generate_Orbit(X, c2m, mult, orbit, &index);
    ASSERT_EQ(mult, 8);
    Expect_Point(orbit(1), X);  // the given point is kept as it is
    for (int k = 1; k <= mult; ++k) {
        if (k > 1)
            for (int i = 1; i <= 3; ++i) {
                EXPECT_GE(orbit(k)(i), 0.0f);
                EXPECT_LT(orbit(k)(i), 1.0f);
            }
        // The index names an operator that carries X to this point, up to whole cells.
        EXPECT_TRUE(Same_Modulo_Cell(orbit(k), Apply_Operator(c2m.Operators(index(k)), X)));
        for (int j = 1; j < k; ++j) EXPECT_FALSE(Same_Modulo_Cell(orbit(j), orbit(k)));
    }
    Generate_Orbit(X, c2m, mult, orbit, nullptr, false);  // present: its value is not read
    // Half of the 8 points are copies by the C centring and drop out.
    EXPECT_EQ(mult, 4);

    Array<Vec3, 1> shifted;
    Generate_Orbit(X, c2m, mult, shifted, nullptr, std::nullopt, false);
    ASSERT_EQ(mult, 8);
    // In this mode the first point is moved as well: 1.25 becomes 0.25 and 0.6 becomes -0.4.
    Expect_Point(shifted(1), V(0.25f, -0.4f, 0.1f));
    for (int k = 2; k <= mult; ++k)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_GE(shifted(k)(i), -0.5f);
            EXPECT_LT(shifted(k)(i), 0.5f);
            // The range runs from -1/2 up to but not including 1/2, so coordinates of 1/2 or more
            // move down by one cell.
            const float want = orbit(k)(i) >= 0.5f ? orbit(k)(i) - 1 : orbit(k)(i);
            EXPECT_NEAR(shifted(k)(i), want, 1e-6f);
        }
    Generate_Orbit(V(1.25f, 0.5f, 0), Tabulated_Group(2), mult, shifted, nullptr, std::nullopt,
                   true);
    ASSERT_EQ(mult, 2);
    // A coordinate of exactly 1/2 becomes -1/2, since the upper end is excluded. The inverted
    // point (-1.25,-0.5,0) likewise ends at (-0.25,-0.5,0).
    Expect_Point(shifted(1), V(0.25f, -0.5f, 0));
    Expect_Point(shifted(2), V(-0.25f, -0.5f, 0));

    // A small output array is enlarged.
    Array<Vec3, 1> small(2);
    Generate_Orbit(Generic, Tabulated_Group(221), mult, small);
    EXPECT_EQ(mult, 48);
    EXPECT_GE(small.extent(), 48);
}

TEST(SiteStabilizer, InversionCentresWithTheirLatticeTranslations) {
    const SpaceGroup_Record p1bar = Tabulated_Group(2);
    int order = 0;
    Array<int, 1> ops(5);
    Array<Vec3, 1> latt(5);
    // A leftover value beyond the single entry expected, to show whether the tail of a larger
    // array is cleared.
    ops(5) = 9;
    Find_Site_Stabilizer(Generic, p1bar, order, ops, latt);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(ops(1), 1);
    EXPECT_EQ(ops(5), 0);  // cleared over the whole array

    Find_Site_Stabilizer(V(0, 0, 0), p1bar, order, ops, latt);
    ASSERT_EQ(order, 2);
    EXPECT_EQ(p1bar.Operator_Texts(ops(2)), "-x,-y,-z");
    Expect_Point(latt(2), V(0, 0, 0));

    Find_Site_Stabilizer(V(0.5f, 0, 0), p1bar, order, ops, latt);
    ASSERT_EQ(order, 2);
    // The inversion sends (1/2,0,0) to (-1/2,0,0), and one cell along x brings it back.
    Expect_Point(latt(2), V(1, 0, 0));

    // Ordered by lattice translation (the last component fastest), then by operator number:
    // at (1/2,1/2,1/2) in P m -3 m the operators need translations from (0,0,0) to (1,1,1).
    const SpaceGroup_Record pm3m = Tabulated_Group(221);
    Find_Site_Stabilizer(V(0.5f, 0.5f, 0.5f), pm3m, order, ops, latt);
    ASSERT_EQ(order, 48);
    Expect_Point(latt(2), V(0, 0, 0));  // the three-fold rotations fix it in place
    Expect_Point(latt(48), V(1, 1, 1));
    // Folds translation and operator number into one sortable value. The components are 0 or 1, so
    // the weights 9, 3 and 1 keep their order, and the factor 100 exceeds the largest operator
    // number, 48. Translation (0,1,0) with operator 7 gives 307.
    auto key = [&](int k) {
        return std::lround(9 * latt(k)(1) + 3 * latt(k)(2) + latt(k)(3)) * 100 + ops(k);
    };
    for (int k = 3; k <= order; ++k) EXPECT_LT(key(k - 1), key(k));
}

TEST(SplitOrbit, SubOrbitsUnderSubgroups) {
    const SpaceGroup_Record c2m = Tabulated_Group(12);
    Array<int, 1> all(c2m.Multiplicity);
    for (int k = 1; k <= c2m.Multiplicity; ++k) all(k) = k;
    int mult = 0;
    Array<Vec3, 1> orbit;
    Array<int, 1> sub;
    Split_Orbit_Subgroup(Generic, c2m, all, mult, orbit, sub);
    EXPECT_EQ(mult, 4);
    // The whole group carries any point of the orbit to any other, so there is a single sub-orbit.
    for (int k = 1; k <= mult; ++k) EXPECT_EQ(sub(k), 1);
    // Passing the last argument, even as false, brings the centring copies back: 8 points instead
    // of 4.
    Split_Orbit_Subgroup(Generic, c2m, all, mult, orbit, sub, false);
    EXPECT_EQ(mult, 8);

    // P m -3 m: the 24 proper rotations split the general orbit into two orbits of 24, each
    // closed under them; the identity alone gives 48 sub-orbits.
    const SpaceGroup_Record pm3m = Tabulated_Group(221);
    // Sized for the whole group but filled only up to the 24th place; the zeros behind mark the
    // end of the list.
    Array<int, 1> proper(pm3m.Multiplicity);
    int n = 0;
    for (int k = 1; k <= pm3m.Multiplicity; ++k)
        if (Determinant_3x3(pm3m.Operators(k).Rotation) > 0) proper(++n) = k;
    ASSERT_EQ(n, 24);
    Split_Orbit_Subgroup(Generic, pm3m, proper, mult, orbit, sub);
    ASSERT_EQ(mult, 48);
    std::map<int, int> sizes;
    for (int k = 1; k <= mult; ++k) ++sizes[sub(k)];
    // Sub-orbits are numbered from 1 without gaps, and the given point, first in the orbit,
    // belongs to number 1.
    EXPECT_EQ(sizes, (std::map<int, int>{{1, 24}, {2, 24}}));
    EXPECT_EQ(sub(1), 1);
    for (int k = 1; k <= mult; ++k)
        for (int e = 1; e <= n; ++e) {
            // Each rotation must carry a point to one with the same sub-orbit number; images are
            // matched modulo the cell because they may lie outside it.
            const Vec3 image = Apply_Operator(pm3m.Operators(proper(e)), orbit(k));
            for (int j = 1; j <= mult; ++j) {
                if (Same_Modulo_Cell(orbit(j), image)) {
                    EXPECT_EQ(sub(j), sub(k));
                }
            }
        }

    Array<int, 1> identity{1, 0, 5};  // the list ends at its first 0
    Split_Orbit_Subgroup(Generic, pm3m, identity, mult, orbit, sub);
    // The 5 behind the zero is not used: with the identity alone each point forms its own
    // sub-orbit, numbered in orbit order.
    for (int k = 1; k <= mult; ++k) EXPECT_EQ(sub(k), k);

    // On a special position: (x,0,0) in P m -3 m has 6 points; the four-fold rotations about
    // the x axis leave two of them ((x,0,0) and (-x,0,0)) in separate sub-orbits of one point.
    Array<int, 1> four_x(pm3m.Multiplicity);
    n = 0;
    for (int k = 1; k <= pm3m.Multiplicity; ++k) {
        const IMat3& r = pm3m.Operators(k).Rotation;
        // A positive determinant together with a first diagonal element of 1 selects the rotations
        // that leave the x axis pointing the same way: by 0, 90, 180 and 270 degrees.
        if (Determinant_3x3(r) > 0 && r(1, 1) == 1) four_x(++n) = k;
    }
    ASSERT_EQ(n, 4);
    Split_Orbit_Subgroup(V(0.2f, 0, 0), pm3m, four_x, mult, orbit, sub);
    ASSERT_EQ(mult, 6);
    sizes.clear();
    for (int k = 1; k <= mult; ++k) ++sizes[sub(k)];
    std::vector<int> counts;
    for (const auto& [number, size] : sizes) counts.push_back(size);
    std::sort(counts.begin(), counts.end());
    // The two points on the x axis stay fixed, while the four on the y and z axes turn into each
    // other. The counts are sorted so that the check does not depend on the numbering of the
    // sub-orbits.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 4}));
    // Number 1 holds the given point (0.2,0,0), which lies on the rotation axis and so stays
    // alone.
    EXPECT_EQ(sizes[1], 1);
}

}  // namespace
}  // namespace quarnel
