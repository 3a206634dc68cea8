/*
 * Checks the generators of reflection lists against a brute-force enumeration of reciprocal space.
 * Present_In_Shell walks a box of index triplets and keeps those in a shell of s that are not
 * absent; the tests compare that set with what the generators write, or rebuild it by expanding
 * unique reflections into their orbits. Other tests pin down loop order, inclusive limits, full
 * arrays, reallocation and refused input. The generators return their count through an argument
 * and report trouble through the global Reflections_Error, so a test has to read that state before
 * the next generator call overwrites it.
 */
#include "crystal/reflection_generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crystal/reflection_asu.h"
#include "crystal/reflection_equivalence.h"
#include "reflection_test_support.h"
#include "support/failed_runs.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {
namespace {

using reflection_test::Hkl;
using reflection_test::Key;
using reflection_test::Make_Cell;
using reflection_test::Standard_Group;

IVec3 V(int h = 0, int k = 0, int l = 0) {
    return IVec3{{h, k, l}};
}

// A space group number with a cell whose metric fits its crystal system. The fit matters:
// equivalent reflections have the same s only if the rotations preserve the cell, and the tests
// compare whole orbits with a shell cut by s. The name serves failure messages.
struct Case {
    const char* name;
    int number;
    Cell_Type cell;
};

std::vector<Case> Cases() {
    return {
        {"P 1", 1, Make_Cell(4.1f, 5.2f, 6.3f, 81, 97, 104)},
        {"P 21/c", 14, Make_Cell(5.1f, 6.2f, 7.3f, 90, 101, 90)},
        {"F m -3 m", 225, Make_Cell(8, 8, 8)},
        {"I 41/a m d", 141, Make_Cell(5.3f, 5.3f, 9.1f)},
        {"R -3 c", 167, Make_Cell(4.9f, 4.9f, 13.5f, 90, 90, 120)},
        {"P 63/m m c", 194, Make_Cell(3.2f, 3.2f, 5.2f, 90, 90, 120)},
    };
}

// Every reflection with smin <= s <= smax that the phase sum does not forbid. The indices of a
// reflection with s <= smax are bounded by 2 smax times the cell lengths.
std::set<Hkl> Present_In_Shell(const Cell_Type& cell, const SpaceGroup_Record& g, float smin,
                               float smax) {
    // The plain triple loop uses no symmetry to save work, so both h and -h are in the set, as are
    // the equivalents of a reflection. A generator that picks representatives wrongly cannot hide
    // the mistake here.
    std::set<Hkl> present;
    // The conversion to int cuts off the fraction, and the added 1 covers a product rounded just
    // below a whole number. For a = 8 and smax = 0.7 the product is 11.2, so h runs from -12 to 12
    // and the test on s discards the surplus.
    const int m[3] = {int(2 * smax * cell.Lengths(1)) + 1, int(2 * smax * cell.Lengths(2)) + 1,
                      int(2 * smax * cell.Lengths(3)) + 1};
    for (int h = -m[0]; h <= m[0]; ++h)
        for (int k = -m[1]; k <= m[1]; ++k)
            for (int l = -m[2]; l <= m[2]; ++l) {
                // The origin has s = 0 and would pass the test on s when smin is 0, but it does
                // not count as a reflection.
                if (h == 0 && k == 0 && l == 0) continue;
                const float s = Calc_Sinthl(V(h, k, l), cell);
                // Both ends belong to the shell. The generators are expected to keep reflections
                // lying exactly on a limit, so a strict comparison here would make the sets
                // differ.
                if (s < smin || s > smax) continue;
                if (!reflection_test::Absent_By_Phase_Sum({h, k, l}, g)) present.insert({h, k, l});
            }
    return present;
}

// The other tests draw their expected values from these records, so a wrongly built group would
// make their failures misleading. This one checks the records by themselves.
TEST(TestGroups, BuiltRecordsMatchTheTextbook) {
    struct Want {
        int number, multiplicity, reduced, centring;
        std::string lattice, system, laue;
    };
    // The multiplicity is the reduced count, times 2 if centric, times the lattice points per
    // cell. For 225 that is 24 x 2 x 4 = 192, for 167 it is 6 x 2 x 3 = 36. A centring of 2 means
    // centric with the centre at the origin, 1 means acentric.
    const Want want[] = {
        {1, 1, 1, 1, "P", "Triclinic", "-1"},    {14, 4, 2, 2, "P", "Monoclinic", "2/m"},
        {225, 192, 24, 2, "F", "Cubic", "m-3m"}, {141, 32, 8, 2, "I", "Tetragonal", "4/mmm"},
        {167, 36, 6, 2, "R", "Trigonal", "-3m"}, {194, 24, 12, 2, "P", "Hexagonal", "6/mmm"},
    };
    for (const Want& w : want) {
        const SpaceGroup_Record g = Standard_Group(w.number);
        EXPECT_EQ(g.Multiplicity, w.multiplicity) << w.number;
        EXPECT_EQ(g.Num_Reduced_Ops, w.reduced) << w.number;
        EXPECT_EQ(g.Centring, w.centring) << w.number;
        EXPECT_EQ(g.Lattice_Type, w.lattice) << w.number;
        EXPECT_EQ(g.Crystal_System, w.system) << w.number;
        EXPECT_EQ(g.Laue_Class, w.laue) << w.number;
        EXPECT_EQ(g.Operators(1).Rotation, IMat3::identity());
        // In a centric group the operators after the reduced ones start with the inversion: for
        // number 14, with 2 reduced operators, it is operator 3.
        if (w.centring == 2) {
            EXPECT_EQ(Classify_Rotation(g.Operators(w.reduced + 1).Rotation), -1);
        }
    }
}

// The unique reflections, each times its multiplicity, account for every reflection of the
// sphere that is not absent: their sets of equivalents are disjoint and cover the sphere.
void Expect_Sphere_Accounted_For(const std::string& name, const Cell_Type& cell,
                                 const SpaceGroup_Record& g, float smax) {
    const std::set<Hkl> present = Present_In_Shell(cell, g, 0.0f, smax);
    for (bool friedel : {true, false}) {
        // Laue_Orbit contains the Friedel mates. In an acentric group without Friedel's law a
        // multiplicity counts fewer reflections than that orbit: (1, 2, 3) in P 1 has multiplicity
        // 1 but a Laue orbit of 2. In the centric groups the two agree for either value of the
        // flag.
        if (!friedel && g.Centring == 1) continue;
        // The capacity has to exceed the number of unique reflections. A generator stops at a full
        // array without an error, and the sphere would then seem to have holes.
        Array<Reflection_Short_Record, 1> list(20000);
        int n = 0;
        // The limits are passed with the larger one first; this generator takes them in either
        // order.
        Gen_Unique_Hkl(cell, g, friedel, smax, 0.0f, n, list);
        ASSERT_FALSE(Reflections_Error) << Reflections_Error_Text;
        ASSERT_GT(n, 0) << name;
        std::set<Hkl> covered;
        long total = 0;
        for (int i = 1; i <= n; ++i) {
            const Hkl h = Key(list(i).Hkl);
            const std::set<Hkl> orbit = reflection_test::Laue_Orbit(h, g);
            EXPECT_EQ(list(i).Mult, static_cast<int>(orbit.size())) << name;
            // The listed reflection must be the very member Get_Asu_Member chooses from its orbit,
            // so that lists and reductions to the asymmetric unit name the same representative.
            EXPECT_EQ(Key(Get_Asu_Member(list(i).Hkl, g)), h) << name;
            EXPECT_EQ(list(i).Sinthl, Calc_Sinthl(list(i).Hkl, cell));
            // insert reports false for a triplet already present, which means that two listed
            // reflections share an orbit.
            for (const Hkl& x : orbit)
                EXPECT_TRUE(covered.insert(x).second)
                    << name << ": " << x[0] << " " << x[1] << " " << x[2] << " twice";
            total += list(i).Mult;
        }
        // Equal sets show that nothing is missing and nothing absent was listed. The sum of the
        // multiplicities then checks the stored Mult values against the same sphere.
        EXPECT_EQ(covered, present) << name;
        EXPECT_EQ(total, static_cast<long>(present.size())) << name;
    }
}

TEST(UniqueGeneration, AccountsForTheWholeSphere) {
    for (const Case& c : Cases())
        Expect_Sphere_Accounted_For(c.name, c.cell, Standard_Group(c.number), 0.7f);
}

// Groups given on rhombohedral axes: every such row of the table, in a cell whose reflections of
// one shell mix all classes.
TEST(UniqueGeneration, AccountsForTheWholeSphereOnRhombohedralAxes) {
    // Three equal lengths and three equal angles: the metric that permuting the axes leaves
    // unchanged, as the three-fold axis along the cell diagonal requires.
    const Cell_Type cell = Make_Cell(6.1f, 6.1f, 6.1f, 71.5f, 71.5f, 71.5f);
    int rows = 0;
    for (const char* symbol :
         {"R 3:R", "R -3:R", "R 3 2:R", "R 3 m:R", "R 3 c:R", "R -3 m:R", "R -3 c:R"}) {
        SpaceGroup_Record g;
        Set_SpaceGroup(symbol, g);
        ASSERT_FALSE(Symmetry_Error) << symbol << Symmetry_Error_Text;
        // On rhombohedral axes the cell is primitive, so the R lattice shows up as P and brings no
        // centring absences.
        ASSERT_EQ(g.Lattice_Type, "P") << symbol;
        Expect_Sphere_Accounted_For(symbol, cell, g, 0.5f);
        ++rows;
    }
    EXPECT_EQ(rows, 7);

    // The pair and the class of the report that found the fault.
    SpaceGroup_Record g;
    Set_SpaceGroup("R -3 m:R", g);
    Array<Reflection_Short_Record, 1> list(2000);
    int n = 0;
    Gen_Unique_Hkl(cell, g, true, 0.0f, 0.5f, n, list);
    std::set<Hkl> got;
    for (int i = 1; i <= n; ++i) got.insert(Key(list(i).Hkl));
    // Exchanging two axes is a symmetry of this group and turns (0, 2, 1) into (0, 1, 2), so at
    // most one of them may be listed.
    EXPECT_FALSE(got.count({0, 2, 1}) && got.count({0, 1, 2}));
    int minus_one_one_zero = 0;
    // Counts the listed reflections whose orbit contains (-1, 1, 0). A sum of 0 would mean that
    // the class was lost, 2 that it was listed twice.
    for (const Hkl& h : got)
        minus_one_one_zero += reflection_test::Laue_Orbit(h, g).count({-1, 1, 0});
    EXPECT_EQ(minus_one_one_zero, 1);
}

TEST(AllReflections, EveryPresentReflectionOnce) {
    const float smin = 0.2f, smax = 0.6f;
    for (const Case& c : Cases()) {
        const SpaceGroup_Record g = Standard_Group(c.number);
        const std::set<Hkl> present = Present_In_Shell(c.cell, g, smin, smax);
        Array<Reflection_Short_Record, 1> list(20000);
        int n = 0;
        Gen_Reflections_Limits(c.cell, g, smin, smax, n, list);
        ASSERT_FALSE(Reflections_Error) << Reflections_Error_Text;
        std::set<Hkl> got;
        for (int i = 1; i <= n; ++i) {
            got.insert(Key(list(i).Hkl));
            // This generator lists equivalents separately, and Mult follows the count without
            // Friedel's law, so a general reflection of P 1 carries 1.
            EXPECT_EQ(list(i).Mult, Calc_Reflection_Multiplicity(list(i).Hkl, g, false));
        }
        // A set swallows duplicates. Only its size against n shows that no reflection was written
        // twice.
        EXPECT_EQ(static_cast<int>(got.size()), n) << c.name;
        EXPECT_EQ(got, present) << c.name;

        Reflection_List_Record all;
        int m = 0;
        Gen_Reflection_List_Limits(c.cell, g, smin, smax, m, all);
        ASSERT_EQ(m, n) << c.name;
        ASSERT_EQ(all.Count, n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(all.Reflections(i).Hkl, list(i).Hkl);
            EXPECT_EQ(all.Reflections(i).Mult, list(i).Mult);
            EXPECT_EQ(all.Reflections(i).Sinthl, list(i).Sinthl);
            // The longer records start out cleared: fields that the generation does not compute,
            // such as Fobs, must read zero.
            EXPECT_EQ(all.Reflections(i).Fobs, 0.0f);
        }
    }
}

TEST(SortedGeneration, UniqueSetInAscendingOrder) {
    for (const Case& c : Cases()) {
        const SpaceGroup_Record g = Standard_Group(c.number);
        Array<Reflection_Short_Record, 1> unique(5000), sorted(5000);
        int n = 0, m = 0;
        Gen_Unique_Hkl(c.cell, g, true, 0.0f, 0.5f, n, unique);
        Gen_Reflections_Sorted(c.cell, g, true, 0.5f, 0.0f, "s", m, sorted);
        ASSERT_EQ(m, n) << c.name;
        // The two lists are compared as sets because the unsorted one comes in loop order, and
        // reflections of equal s have no prescribed order among themselves.
        std::set<Hkl> a, b;
        for (int i = 1; i <= n; ++i) {
            a.insert(Key(unique(i).Hkl));
            b.insert(Key(sorted(i).Hkl));
            if (i > 1) {
                EXPECT_LE(sorted(i - 1).Sinthl, sorted(i).Sinthl) << c.name;
            }
        }
        EXPECT_EQ(a, b) << c.name;
    }
}

TEST(SortedGeneration, FriedelMatesOfTriclinicGroups) {
    const Cell_Type cell = Make_Cell(4.1f, 5.2f, 6.3f, 81, 97, 104);
    const SpaceGroup_Record p1 = Standard_Group(1), p_1 = Standard_Group(2);
    // P -1 has no absences either, so the sphere of P 1 serves as the reference for both groups.
    const std::set<Hkl> sphere = Present_In_Shell(cell, p1, 0.0f, 0.5f);
    Array<Reflection_Short_Record, 1> list(5000);
    int n = 0;
    // P 1 without Friedel's law: the whole sphere once, multiplicity 1.
    Gen_Reflections_Sorted(cell, p1, false, 0.0f, 0.5f, "", n, list, true);
    std::set<Hkl> got;
    for (int i = 1; i <= n; ++i) {
        got.insert(Key(list(i).Hkl));
        EXPECT_EQ(list(i).Mult, 1);
    }
    EXPECT_EQ(got, sphere);
    EXPECT_EQ(n, static_cast<int>(sphere.size()));
    // With Friedel's law one of each pair, multiplicity 2.
    Gen_Reflections_Sorted(cell, p1, true, 0.0f, 0.5f, "", n, list);
    // The origin is not in the sphere, so no reflection is its own mate and the pairs divide it
    // exactly in half.
    EXPECT_EQ(2 * n, static_cast<int>(sphere.size()));
    for (int i = 1; i <= n; ++i) EXPECT_EQ(list(i).Mult, 2);

    // P -1 without Friedel's law: the plane l = 0 gives both mates, the rest one of each pair.
    int unique = 0;
    Gen_Unique_Hkl(cell, p_1, false, 0.0f, 0.5f, unique, list);
    EXPECT_EQ(2 * unique, static_cast<int>(sphere.size()));
    Gen_Reflections_Sorted(cell, p_1, false, 0.0f, 0.5f, "", n, list);
    int plane = 0;
    for (const Hkl& h : sphere) plane += h[2] == 0;
    // The sorted generator gives the half with l > 0 and the whole plane l = 0. With 100
    // reflections, 20 of them in the plane, that is 40 + 20 = 60, which equals the 50 unique ones
    // plus half the plane.
    EXPECT_EQ(n, unique + plane / 2);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(list(i).Mult, 2);
        if (list(i).Hkl(3) < 0) ADD_FAILURE() << "l < 0 reached";
    }
}

TEST(Generation, LimitsAreInclusiveAndDSpacingsWork) {
    const Cell_Type cell = Make_Cell(4, 4, 4);
    const SpaceGroup_Record pm3m = Standard_Group(221);
    Array<Reflection_Short_Record, 1> list(100);
    int n = 0;
    // For a = 4 the reflection (1, 0, 0) has s = 1/8 = 0.125, while (1, 1, 0) has 0.177, so an
    // upper limit of 0.13 leaves one.
    Gen_Unique_Hkl(cell, pm3m, false, 0.0f, 0.13f, n, list);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(Key(list(1).Hkl), (Hkl{1, 0, 0}));
    EXPECT_EQ(list(1).Mult, 6);
    EXPECT_FLOAT_EQ(list(1).Sinthl, 0.125f);

    const float s110 = Calc_Sinthl(V(1, 1, 0), cell);
    // The shell has no thickness. The reflection is found only if both comparisons include
    // equality and the generator computes the same float as Calc_Sinthl.
    Gen_Unique_Hkl(cell, pm3m, true, s110, s110, n, list);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(Key(list(1).Hkl), (Hkl{1, 1, 0}));
    Gen_Reflections_Limits(cell, pm3m, s110, s110, n, list);
    EXPECT_EQ(n, 12);

    // d from 1 to 2 angstroms is s from 0.25 to 0.5.
    const Cell_Type mono = Make_Cell(5.1f, 6.2f, 7.3f, 90, 101, 90);
    const SpaceGroup_Record p21c = Standard_Group(14);
    Array<Reflection_Short_Record, 1> by_d(2000), by_s(2000);
    int nd = 0, ns = 0;
    // With the mode R the limits are spacings and s = 1 / (2d), so 2.0 and 1.0 become 0.25 and
    // 0.5. The last argument switches sorting off; both lists stay in loop order and can be
    // compared entry by entry.
    Gen_Reflections_Sorted(mono, p21c, true, 2.0f, 1.0f, "R", nd, by_d, true);
    Gen_Reflections_Sorted(mono, p21c, true, 0.25f, 0.5f, "S", ns, by_s, true);
    ASSERT_GT(nd, 0);
    ASSERT_EQ(nd, ns);
    for (int i = 1; i <= nd; ++i) {
        EXPECT_EQ(by_d(i).Hkl, by_s(i).Hkl);
        EXPECT_GE(by_d(i).Sinthl, 0.25f);
        EXPECT_LE(by_d(i).Sinthl, 0.5f);
    }
    Gen_Unique_Hkl(mono, p21c, true, 0.0f, 0.5f, n, by_s);
    // Room to spare proves that the list was not cut short, without which the checks for missing
    // reflections would say little.
    ASSERT_LT(n, by_s.size());
    for (int i = 1; i <= n; ++i) {
        // The screw axis forbids (0, k, 0) with odd k and the glide plane (h, 0, l) with odd l.
        // Finding (0, 2, 0) below shows that the row as a whole is not thrown away.
        EXPECT_NE(Key(by_s(i).Hkl), (Hkl{0, 1, 0}));
        EXPECT_NE(Key(by_s(i).Hkl), (Hkl{1, 0, 1}));
    }
    bool has_020 = false;
    for (int i = 1; i <= n; ++i) has_020 = has_020 || Key(by_s(i).Hkl) == Hkl{0, 2, 0};
    EXPECT_TRUE(has_020);
}

TEST(Generation, LoopNestingAndIndexLimits) {
    const Cell_Type cell = Make_Cell(4.1f, 5.2f, 6.3f, 81, 97, 104);
    const SpaceGroup_Record p1 = Standard_Group(1);
    Mat<int, 3, 2> box;
    // Row j is an index, column 1 its lower and column 2 its upper limit. The box holds 27
    // triplets, 26 without the origin, and the limit 5.0 on s excludes none of them.
    for (int j = 1; j <= 3; ++j) box(j, 1) = -1, box(j, 2) = 1;
    Array<Reflection_Short_Record, 1> list(100);
    int n = 0;
    Gen_Reflections_Limits(cell, p1, 0.0f, 5.0f, n, list, std::nullopt, box);
    ASSERT_EQ(n, 26);
    EXPECT_EQ(Key(list(1).Hkl), (Hkl{-1, -1, -1}));
    EXPECT_EQ(Key(list(2).Hkl), (Hkl{-1, -1, 0}));
    // The order names the axes from the innermost loop outwards. Here h runs fastest: entry 2
    // raises h, and entry 4 raises k after three values of h. Without an order l runs fastest.
    Gen_Reflections_Limits(cell, p1, 0.0f, 5.0f, n, list, IVec3{{1, 2, 3}}, box);
    ASSERT_EQ(n, 26);
    EXPECT_EQ(Key(list(2).Hkl), (Hkl{0, -1, -1}));
    EXPECT_EQ(Key(list(4).Hkl), (Hkl{-1, 0, -1}));
    EXPECT_EQ(Key(list(26).Hkl), (Hkl{1, 1, 1}));
    for (int i = 1; i <= n; ++i) EXPECT_EQ(list(i).Mult, 1);

    Reflection_List_Record all;
    Gen_Reflection_List_Limits(cell, p1, 0.0f, 5.0f, n, all, IVec3{{2, 1, 3}}, box);
    ASSERT_EQ(n, 26);
    EXPECT_EQ(Key(all.Reflections(2).Hkl), (Hkl{-1, 0, -1}));
}

TEST(Generation, FullArraysKeepTheFirstReflectionsMet) {
    const Cell_Type cell = Make_Cell(4.1f, 5.2f, 6.3f, 81, 97, 104);
    const SpaceGroup_Record p1 = Standard_Group(1);
    Array<Reflection_Short_Record, 1> big(1000), small(10);
    int n_big = 0, n = 0;
    Gen_Unique_Hkl(cell, p1, true, 0.0f, 0.4f, n_big, big);
    ASSERT_GE(n_big, 50);
    Gen_Unique_Hkl(cell, p1, true, 0.0f, 0.4f, n, small);
    ASSERT_EQ(n, 10);
    // The small array must be a prefix of the big one, which holds only if the capacity affects
    // where the generation stops and not the order in which it runs.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(small(i).Hkl, big(i).Hkl);

    // The sorted generators sort only what they collected: the first ten in loop order.
    Gen_Reflections_Sorted(cell, p1, true, 0.0f, 0.4f, "", n_big, big, true);
    // Values of s are compared instead of indices, and a multiset keeps the repeated ones.
    std::multiset<float> first;
    for (int i = 1; i <= 10; ++i) first.insert(big(i).Sinthl);
    Gen_Reflections_Sorted(cell, p1, true, 0.0f, 0.4f, "", n, small);
    ASSERT_EQ(n, 10);
    std::multiset<float> got;
    for (int i = 1; i <= 10; ++i) {
        got.insert(small(i).Sinthl);
        if (i > 1) {
            EXPECT_LE(small(i - 1).Sinthl, small(i).Sinthl);
        }
    }
    EXPECT_EQ(got, first);

    Array<Reflection_Short_Record, 1> none;
    Gen_Unique_Hkl(cell, p1, true, 0.0f, 0.4f, n, none);
    EXPECT_EQ(n, 0);
    Gen_Reflections_Limits(cell, p1, 0.0f, 0.4f, n, small);
    EXPECT_EQ(n, 10);
}

TEST(Generation, RecordArraysAndAllocatedLists) {
    const Cell_Type cell = Make_Cell(5.1f, 6.2f, 7.3f, 90, 101, 90);
    const SpaceGroup_Record p21c = Standard_Group(14);
    Array<Reflection_Record, 1> records(500);
    // Marker values: the generator fills in the indices, Mult and Sinthl of the caller's records
    // and must leave the other fields as they were.
    for (Reflection_Record& r : records) r.Fobs = 7.0f, r.Phase = 45.0f;
    Array<Reflection_Short_Record, 1> shorts(500);
    int n = 0, m = 0;
    Gen_Reflections_Hkl_Array(cell, p21c, true, 0.0f, 0.45f, "", n, records);
    Gen_Reflections_Sorted(cell, p21c, true, 0.0f, 0.45f, "", m, shorts);
    ASSERT_EQ(n, m);
    ASSERT_GT(n, 20);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(records(i).Sinthl, shorts(i).Sinthl);
        EXPECT_EQ(records(i).Mult, shorts(i).Mult);
        EXPECT_EQ(records(i).Fobs, 7.0f);
        EXPECT_EQ(records(i).Phase, 45.0f);
    }

    Reflection_List_Record list;
    // The list starts with seven records and a nonzero Fobs, so the checks below show that old
    // storage is replaced and not reused with stale contents.
    Allocate_Reflection_List(list, 7);
    list.Reflections(1).Fobs = 3.0f;
    // This argument goes both ways: on entry the largest number of records wanted, on return the
    // number stored. 1000 is more than exist and comes back as n, 5 cuts the list, and 0 leaves
    // the array unallocated.
    int wanted = 1000;
    Gen_Reflection_List_Alloc(cell, p21c, true, 0.0f, 0.45f, "", wanted, list);
    ASSERT_EQ(wanted, n);
    EXPECT_EQ(list.Count, n);
    EXPECT_EQ(list.Reflections.size(), n);
    EXPECT_EQ(list.Reflections(1).Fobs, 0.0f);
    EXPECT_EQ(list.Reflections(n).Sinthl, shorts(n).Sinthl);
    wanted = 5;
    Gen_Reflection_List_Alloc(cell, p21c, true, 0.0f, 0.45f, "", wanted, list);
    EXPECT_EQ(wanted, 5);
    EXPECT_EQ(list.Reflections.size(), 5);
    wanted = 0;
    Gen_Reflection_List_Alloc(cell, p21c, true, 0.0f, 0.45f, "", wanted, list);
    EXPECT_EQ(wanted, 0);
    EXPECT_EQ(list.Count, 0);
    EXPECT_FALSE(list.Reflections.allocated());
}

TEST(Generation, BadInputIsReportedQuickly) {
    const Cell_Type cell = Make_Cell(20, 20, 20);
    const SpaceGroup_Record p1 = Standard_Group(1);
    SpaceGroup_Record short_list = p1;
    // P 1 has a single operator, so a loop up to a multiplicity of 4 would read past the list.
    short_list.Multiplicity = 4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        const char* what;
        Cell_Type cell;
        SpaceGroup_Record group;
        float s1, s2;
    };
    // With a = 20 and s up to 16 the sphere has radius 32 and volume about 137000; times the cell
    // volume 8000 that gives 1.1 x 10^9 reflections. At s = 2.4e5 each index reaches 2 x 2.4e5 x
    // 20 = 9.6 million on either side, and the box about 7 x 10^21 triplets, against 9.2 x 10^18
    // for a signed 64-bit count.
    const Bad cases[] = {
        {"no operators", cell, SpaceGroup_Record{}, 0.0f, 0.5f},
        {"counts beyond the list", cell, short_list, 0.0f, 0.5f},
        {"cell not set up", Cell_Type{}, p1, 0.0f, 0.5f},
        {"upper limit zero", cell, p1, 0.0f, 0.0f},
        {"negative limit", cell, p1, -0.1f, 0.5f},
        {"not a number", cell, p1, 0.0f, nan},
        {"infinite", cell, p1, 0.0f, std::numeric_limits<float>::infinity()},
        {"10^9 reflections", cell, p1, 0.0f, 16.0f},
        {"absurd limit", cell, p1, 0.0f, 1.0e20f},
        // Index bounds just inside the estimate's bound: a box of (2e7)^3 triplets, beyond
        // the range of a 64-bit count.
        {"box past 64 bits", cell, p1, 0.0f, 2.4e5f},
    };
    // The refusals' cost is bounded by the CPU time they take: the clock on the wall runs many
    // times faster than the work on a machine busy with other work.
    const failed_runs::Cpu_Stopwatch clock;
    for (const Bad& b : cases) {
        Array<Reflection_Short_Record, 1> list(10);
        Array<Reflection_Record, 1> records(10);
        Reflection_List_Record alloc;
        Allocate_Reflection_List(alloc, 3);
        // A value no generator would return, so the later check for 0 proves that the count was
        // written on refusal.
        int n = -1;
        Gen_Unique_Hkl(b.cell, b.group, true, b.s1, b.s2, n, list);
        EXPECT_TRUE(Reflections_Error) << b.what;
        EXPECT_FALSE(Reflections_Error_Text.empty()) << b.what;
        EXPECT_EQ(n, 0) << b.what;
        n = -1;
        Gen_Reflections_Sorted(b.cell, b.group, false, b.s1, b.s2, "", n, list);
        EXPECT_TRUE(Reflections_Error && n == 0) << b.what;
        Gen_Reflections_Hkl_Array(b.cell, b.group, false, b.s1, b.s2, "", n, records);
        EXPECT_TRUE(Reflections_Error && n == 0) << b.what;
        n = 1000;
        Gen_Reflection_List_Alloc(b.cell, b.group, false, b.s1, b.s2, "", n, alloc);
        EXPECT_TRUE(Reflections_Error && n == 0 && alloc.Count == 0) << b.what;
        // These generators take the lower limit first. Comparisons with a NaN are false, so the
        // second condition is what lets that case through.
        if (b.s1 <= b.s2 || std::isnan(b.s2)) {
            Gen_Reflections_Limits(b.cell, b.group, b.s1, b.s2, n, list);
            EXPECT_TRUE(Reflections_Error && n == 0) << b.what;
            // The preceding call left the list with a count of 0. Filling it again gives the next
            // one something to clear.
            Allocate_Reflection_List(alloc, 3);
            Gen_Reflection_List_Limits(b.cell, b.group, b.s1, b.s2, n, alloc);
            EXPECT_TRUE(Reflections_Error && n == 0 && alloc.Count == 0) << b.what;
        }
    }
    // The bound covers the refusals of the whole table. It can hold only if sizes are estimated
    // beforehand, since stepping through a box of 10^21 triplets would never end in that time.
    EXPECT_LT(clock.seconds(), 2.0);

    Array<Reflection_Short_Record, 1> list(10);
    int n = 0;
    Gen_Reflections_Sorted(cell, p1, true, 0.0f, 1.0f, "r", n, list);  // d = 0
    EXPECT_TRUE(Reflections_Error);
    EXPECT_EQ(n, 0);
    // The loop order has to be a permutation of 1, 2, 3; this one repeats 1 and lacks 2.
    Gen_Reflections_Limits(cell, p1, 0.0f, 0.5f, n, list, IVec3{{1, 1, 3}});
    EXPECT_TRUE(Reflections_Error);
    Mat<int, 3, 2> huge;
    // About 8 x 10^15 triplets, refused although the limit on s would keep only indices up to 20.
    // In the next box a single range, 4 x 10^9 + 1 values, is already too wide for a 32-bit int.
    for (int j = 1; j <= 3; ++j) huge(j, 1) = -100000, huge(j, 2) = 100000;
    Gen_Reflections_Limits(cell, p1, 0.0f, 0.5f, n, list, std::nullopt, huge);
    EXPECT_TRUE(Reflections_Error);
    for (int j = 1; j <= 3; ++j) huge(j, 1) = -2000000000, huge(j, 2) = 2000000000;
    Gen_Reflections_Limits(cell, p1, 0.0f, 0.5f, n, list, std::nullopt, huge);
    EXPECT_TRUE(Reflections_Error);

    // A good call clears the state; a group whose unit is unknown gives nothing, silently.
    Gen_Unique_Hkl(cell, p1, true, 0.0f, 0.1f, n, list);
    EXPECT_FALSE(Reflections_Error);
    // The array has room for 10 and more reflections than that lie within the limit: a full array
    // is no error.
    EXPECT_EQ(n, 10);
    SpaceGroup_Record unknown = p1;
    unknown.Number = 0;
    // The records spell the cubic class m-3m, so this text matches no class and number 0 gives no
    // other way to find the unit.
    unknown.Laue_Class = "m3m";
    Gen_Unique_Hkl(cell, unknown, true, 0.0f, 0.5f, n, list);
    EXPECT_FALSE(Reflections_Error);
    EXPECT_EQ(n, 0);
}

TEST(Generation, GroupsOutsideTheTablesGoByTheirLaueClass) {
    struct Case {
        int number;
        Cell_Type cell;
    };
    const Case cases[] = {{225, Make_Cell(8, 8, 8)},
                          {162, Make_Cell(4.9f, 4.9f, 6.5f, 90, 90, 120)},
                          {14, Make_Cell(5.1f, 6.2f, 7.3f, 90, 101, 90)}};
    for (const Case& c : cases) {
        SpaceGroup_Record g = Standard_Group(c.number);
        Array<Reflection_Short_Record, 1> standard(2000), other(2000);
        int n = 0, m = 0;
        // The reference list has to be made before the loop below overwrites the number in the
        // same record.
        Gen_Unique_Hkl(c.cell, g, true, 0.0f, 0.6f, n, standard);
        ASSERT_GT(n, 10);
        // Space group numbers run from 1 to 230, so these lie on both sides of the range.
        // Operators and Laue class stay as they were, and the class alone must lead to the same
        // unit.
        for (int number : {0, 231, 300}) {
            g.Number = number;
            Gen_Unique_Hkl(c.cell, g, true, 0.0f, 0.6f, m, other);
            ASSERT_EQ(m, n) << c.number << " as " << number;
            std::set<Hkl> a, b;
            for (int i = 1; i <= n; ++i)
                a.insert(Key(standard(i).Hkl)), b.insert(Key(other(i).Hkl));
            EXPECT_EQ(a, b) << c.number << " as " << number;
        }
    }
}

}  // namespace
}  // namespace quarnel
