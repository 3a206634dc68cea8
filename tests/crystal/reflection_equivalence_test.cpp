#include "crystal/reflection_equivalence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reflection_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {
namespace {

using reflection_test::Group_From_Generators;
using reflection_test::Hkl;
using reflection_test::Key;
using reflection_test::Laue_Orbit;
using reflection_test::Standard_Group;

IVec3 V(int h = 0, int k = 0, int l = 0) {
    return IVec3{{h, k, l}};
}

// P 21/c with the centre of symmetry at (0, 1/4, 1/4): centric, the centre off the origin.
SpaceGroup_Record Shifted_P21c() {
    return Group_From_Generators(14, {"-x,y+1/2,-z", "-x,-y+1/2,-z+1/2"});
}

TEST(AbsenceOfRealIndices, ScrewAxisGlideAndTolerance) {
    const SpaceGroup_Record g = Standard_Group(14);
    EXPECT_TRUE(Is_Reflection_Absent_Real(Vec3{{0, 1, 0}}, g));
    EXPECT_TRUE(Is_Reflection_Absent_Real(Vec3{{0, 1.0001f, 0}}, g));
    // The screw axis keeps (h, 1, 0) only while h is within 0.0002 of -h.
    EXPECT_TRUE(Is_Reflection_Absent_Real(Vec3{{0.0001f, 1, 0}}, g));
    EXPECT_FALSE(Is_Reflection_Absent_Real(Vec3{{0.0003f, 1, 0}}, g));
    EXPECT_FALSE(Is_Reflection_Absent_Real(Vec3{{0, 2, 0}}, g));
    EXPECT_TRUE(Is_Reflection_Absent_Real(Vec3{{1, 0, 1}}, g));
    EXPECT_FALSE(Is_Reflection_Absent_Real(Vec3{{1, 0, 2}}, g));
    EXPECT_FALSE(Is_Reflection_Absent_Real(Vec3{{0, 0, 0}}, g));
    EXPECT_FALSE(Is_Reflection_Absent_Real(Vec3{{0, 1, 0}}, SpaceGroup_Record{}));
}

Lattice_Centring_Record Centring(std::vector<std::vector<float>> columns) {
    Lattice_Centring_Record c;
    c.Is_Set = true;
    c.Count = static_cast<int>(columns.size());
    c.Vectors.resize(static_cast<int>(columns[0].size()), c.Count);
    for (int j = 1; j <= c.Count; ++j)
        for (int i = 1; i <= c.Vectors.rows(); ++i) c.Vectors(i, j) = columns[j - 1][i - 1];
    return c;
}

TEST(LatticeAbsence, OrdinaryAndTimeReversedTranslations) {
    const Lattice_Centring_Record body = Centring({{0.5f, 0.5f, 0.5f}});
    EXPECT_TRUE(Is_Lattice_Absent(V(1, 0, 0), body));
    EXPECT_FALSE(Is_Lattice_Absent(V(1, 1, 0), body));
    const Lattice_Centring_Record anti = Centring({{0.5f, 0.5f, 0.5f, -1.0f}});
    EXPECT_FALSE(Is_Lattice_Absent(V(1, 0, 0), anti));
    EXPECT_TRUE(Is_Lattice_Absent(V(1, 1, 0), anti));
    const Lattice_Centring_Record ordinary = Centring({{0.5f, 0.5f, 0.5f, 1.0f}});
    EXPECT_TRUE(Is_Lattice_Absent(V(1, 0, 0), ordinary));

    Lattice_Centring_Record unset = body;
    unset.Is_Set = false;
    EXPECT_FALSE(Is_Lattice_Absent(V(1, 0, 0), unset));
    unset = body;
    unset.Count = 0;
    EXPECT_FALSE(Is_Lattice_Absent(V(1, 0, 0), unset));

    // Every vector counts: F allows only indices of one parity, R only -h + k + l = 3n.
    const Lattice_Centring_Record face =
        Centring({{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}});
    const Lattice_Centring_Record rhomb =
        Centring({{2 / 3.0f, 1 / 3.0f, 1 / 3.0f}, {1 / 3.0f, 2 / 3.0f, 2 / 3.0f}});
    for (int h = -4; h <= 4; ++h)
        for (int k = -4; k <= 4; ++k)
            for (int l = -4; l <= 4; ++l) {
                const bool mixed = !((h % 2 == 0) == (k % 2 == 0) && (k % 2 == 0) == (l % 2 == 0));
                EXPECT_EQ(Is_Lattice_Absent(V(h, k, l), face), mixed) << h << k << l;
                EXPECT_EQ(Is_Lattice_Absent(V(h, k, l), rhomb), (-h + k + l) % 3 != 0);
            }
}

TEST(Equivalence, InversionFriedelAndCentreOffTheOrigin) {
    const SpaceGroup_Record p_1 = Standard_Group(2), p1 = Standard_Group(1);
    EXPECT_TRUE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, -2, -3), p_1));
    EXPECT_FALSE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, -2, -3), p1));
    EXPECT_FALSE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, -2, -3), p1, false));
    EXPECT_TRUE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, -2, -3), p1, true));
    EXPECT_TRUE(Are_Equivalent_Reflections(V(1, 2, 3), V(1, 2, 3), p1));

    const SpaceGroup_Record shifted = Shifted_P21c();
    ASSERT_EQ(shifted.Centring, 0);
    EXPECT_TRUE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, 2, -3), shifted));
    EXPECT_TRUE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, -2, -3), shifted));
    EXPECT_TRUE(Are_Equivalent_Reflections(V(1, 2, 3), V(-1, -2, -3), shifted, true));
    EXPECT_FALSE(Are_Equivalent_Reflections(V(1, 2, 3), V(2, 1, 3), shifted));
    // The centre of symmetry relates h and -h whatever the origin: four images either way.
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 3), shifted, false), 4);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 3), shifted, true), 4);

    const SpaceGroup_Record p21c = Standard_Group(14);
    EXPECT_TRUE(Are_Equivalent_Reflections_Real(Vec3{{1, 2, 3}}, Vec3{{-1.0001f, -2, -3}}, p21c));
    EXPECT_FALSE(Are_Equivalent_Reflections_Real(Vec3{{1, 2, 3}}, Vec3{{-1.001f, -2, -3}}, p21c));
    EXPECT_FALSE(Are_Equivalent_Reflections(V(1, 2, 3), V(1, -2, -3), p21c, true));
}

TEST(Multiplicity, HandCases) {
    const SpaceGroup_Record pm3m = Standard_Group(221), p1 = Standard_Group(1);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 0, 0), pm3m, true), 6);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 1, 0), pm3m, false), 12);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 1, 1), pm3m, false), 8);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 3), pm3m, true), 48);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 3), p1, false), 1);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 3), p1, true), 2);
    // Without Friedel's law the two-fold image (-1, 0, -1) of (1, 0, 1) is a reflection of its
    // own; (1, 2, 1) and (-1, 2, -1) are the two of their set.
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 0, 1), Standard_Group(3), false), 2);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 0, 1), Standard_Group(3), true), 2);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 1), Standard_Group(3), false), 2);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 2, 1), Standard_Group(3), true), 4);
    EXPECT_EQ(Calc_Reflection_Multiplicity_Real(Vec3{{1, 0, 0}}, pm3m, true), 6);
    EXPECT_EQ(Calc_Reflection_Multiplicity_Real(Vec3{{0.5f, 0.5f, 0}}, pm3m, true), 12);
}

// Indices at the ends of the range of an int: a hexagonal image such as 2h does not fit in one,
// and the smallest int has no negative in it. The images are compared exactly all the same.
TEST(Equivalence, IndicesAtTheLimitsOfAnInt) {
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    const SpaceGroup_Record p_1 = Standard_Group(2), p6 = Standard_Group(168);
    EXPECT_TRUE(Are_Equivalent_Reflections(V(lo, 0, 0), V(lo, 0, 0), p_1, true));
    // -(lo) is hi + 1, no int: no reflection of an int is the mate of (lo, 0, 0).
    EXPECT_FALSE(Are_Equivalent_Reflections(V(lo, 0, 0), V(hi, 0, 0), p_1, true));
    EXPECT_TRUE(Are_Equivalent_Reflections(V(hi, 0, 0), V(-hi, 0, 0), p_1, true));
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(hi, hi, 0), p6, false), 6);
    EXPECT_EQ(Calc_Reflection_Multiplicity(V(lo, lo, lo), p_1, true), 2);
    // The six-fold images of (h, h, 0) are (h, h, 0), (-h, 2h, 0), ...: 2h is beyond an int for
    // h = hi, and its image ends at the limit instead of wrapping round to a small index.
    int n = 0;
    Array<int, 2> list;
    Get_Equivalent_Reflections(V(hi, hi, 0), p6, false, n, list);
    ASSERT_EQ(n, 6);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= 2; ++i) EXPECT_GE(std::abs(static_cast<long long>(list(i, j))), hi);
}

// The images h R under the rotations of every operator of the record.
std::set<Hkl> Images(const Hkl& h, const SpaceGroup_Record& g) {
    std::set<Hkl> images;
    for (int i = 1; i <= g.Multiplicity; ++i)
        images.insert(reflection_test::Times(h, g.Operators(i).Rotation));
    return images;
}

SpaceGroup_Record Tabulated(const char* symbol) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(Symmetry_Error) << symbol;
    return g;
}

// With Friedel's law the multiplicity is the number of reflections equivalent under the Laue
// group; without it the number of distinct images under the group's rotations, whatever the
// origin. The list of equivalents is that set.
TEST(Multiplicity, CountsTheOrbit) {
    std::vector<std::pair<std::string, SpaceGroup_Record>> groups;
    for (int number : {1, 2, 4, 14, 19, 62, 88, 141, 148, 163, 167, 176, 194, 205, 225, 230})
        groups.emplace_back(std::to_string(number), Standard_Group(number));
    groups.emplace_back("P 21/c, centre off the origin", Shifted_P21c());
    for (const char* symbol :
         {"F d d d:1", "F d d d", "P n n n:1", "I 41/a:1", "F d -3 m:1", "R -3 c:R"})
        groups.emplace_back(symbol, Tabulated(symbol));
    for (const auto& [name, g] : groups) {
        for (int h = -3; h <= 3; ++h)
            for (int k = -3; k <= 3; ++k)
                for (int l = -3; l <= 3; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    for (bool friedel : {true, false}) {
                        const std::set<Hkl> orbit =
                            friedel ? Laue_Orbit({h, k, l}, g) : Images({h, k, l}, g);
                        const int want = static_cast<int>(orbit.size());
                        ASSERT_EQ(Calc_Reflection_Multiplicity(V(h, k, l), g, friedel), want)
                            << name << " " << h << " " << k << " " << l << " " << friedel;
                        EXPECT_EQ(Calc_Reflection_Multiplicity_Real(
                                      Vec3{{float(h), float(k), float(l)}}, g, friedel),
                                  want)
                            << name;
                        int n = 0;
                        Array<int, 2> list;
                        Get_Equivalent_Reflections(V(h, k, l), g, friedel, n, list);
                        ASSERT_EQ(n, want) << name << " " << h << " " << k << " " << l;
                        std::set<Hkl> listed;
                        for (int j = 1; j <= n; ++j)
                            listed.insert({list(1, j), list(2, j), list(3, j)});
                        EXPECT_EQ(listed, orbit) << name;
                        for (const Hkl& x : orbit)
                            EXPECT_TRUE(Are_Equivalent_Reflections(V(h, k, l), V(x[0], x[1], x[2]),
                                                                   g, friedel))
                                << name;
                    }
                }
    }
}

// F d d d in its two origin choices: (1, 1, 1) has eight images under the rotations of mmm.
TEST(Multiplicity, SameForBothOriginChoices) {
    for (const char* symbol : {"F d d d:1", "F d d d"}) {
        const SpaceGroup_Record g = Tabulated(symbol);
        EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 1, 1), g, false), 8) << symbol;
        EXPECT_EQ(Calc_Reflection_Multiplicity(V(1, 1, 1), g, true), 8) << symbol;
    }
}

TEST(EquivalentReflections, ListLayout) {
    const SpaceGroup_Record pm3m = Standard_Group(221);
    Array<int, 2> list(3, 2);  // too small: enlarged to 3 x 48
    int n = 0;
    Get_Equivalent_Reflections(V(1, 0, 0), pm3m, true, n, list);
    ASSERT_EQ(n, 6);
    ASSERT_EQ(list.cols(), 48);
    EXPECT_EQ(list(1, 1), 1);
    std::set<Hkl> axes;
    for (int j = 1; j <= 6; ++j) axes.insert({list(1, j), list(2, j), list(3, j)});
    EXPECT_EQ(axes,
              (std::set<Hkl>{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}));
    for (int j = 1; j <= 3; ++j)  // the second half holds the negatives of the first
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(list(i, j + 3), -list(i, j));
    for (int j = 7; j <= 48; ++j) EXPECT_EQ(list(1, j) * list(1, j) + list(3, j) * list(3, j), 0);

    // (1, 0, 1) in P 1 2/m 1: its two-fold image is its negative, listed once.
    Get_Equivalent_Reflections(V(1, 0, 1), Standard_Group(10), false, n, list);
    EXPECT_EQ(n, 2);
    // Acentric without Friedel's law: the images alone.
    Get_Equivalent_Reflections(V(1, 2, 3), Standard_Group(4), false, n, list);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Key(V(list(1, 2), list(2, 2), list(3, 2))), (Hkl{-1, 2, -3}));

    Array<float, 2> real;
    Get_Equivalent_Reflections_Real(Vec3{{0.5f, 0, 0}}, pm3m, true, n, real);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(real(1, 4), -0.5f);
}

TEST(PhaseTransfer, HandCase) {
    IVec3 k;
    float phase = 0;
    Transform_Reflection_Phase(V(1, 1, 0), 30.0f, reflection_test::Op("-x,y+1/2,-z"), k, phase);
    EXPECT_EQ(Key(k), (Hkl{-1, 1, 0}));
    EXPECT_FLOAT_EQ(phase, 210.0f);
    Transform_Reflection_Phase(V(2, 1, 3), 10.0f, reflection_test::Op("-y+1/4,x+3/4,z+1/4"), k,
                               phase);
    EXPECT_EQ(Key(k), (Hkl{1, -2, 3}));
    EXPECT_FLOAT_EQ(phase, std::fmod(10.0f - 360.0f * (0.5f + 0.75f + 0.75f) + 3600.0f, 360.0f));
    Vec3 kr;
    Transform_Reflection_Phase_Real(Vec3{{1, 1, 0}}, 30.0f, reflection_test::Op("-x,y+1/2,-z"), kr,
                                    phase);
    EXPECT_EQ(kr, (Vec3{{-1, 1, 0}}));
    EXPECT_FLOAT_EQ(phase, 210.0f);
}

// The structure factor of atoms in general positions obeys F(h R) = F(h) exp(-2 pi i h.t) for
// every operator (R, t): the transferred phase is the phase of the calculated F(h R).
TEST(PhaseTransfer, AgreesWithCalculatedStructureFactors) {
    const std::vector<Vec3> atoms = {Vec3{{0.113f, 0.271f, 0.389f}},
                                     Vec3{{0.407f, 0.052f, 0.161f}}};
    for (int number : {14, 19, 141, 167, 194}) {
        const SpaceGroup_Record g = Standard_Group(number);
        const auto f = [&](const IVec3& h) {
            std::complex<double> sum = 0.0;
            for (const Vec3& x : atoms)
                for (int i = 1; i <= g.Multiplicity; ++i) {
                    const Vec3 y = Apply_Operator(g.Operators(i), x);
                    const double p =
                        h(1) * double(y(1)) + h(2) * double(y(2)) + h(3) * double(y(3));
                    sum += std::polar(1.0, 2.0 * std::numbers::pi * p);
                }
            return sum;
        };
        int tested = 0;
        for (const IVec3& h : {V(1, 2, 3), V(2, -1, 1), V(3, 1, 4), V(1, 1, 2), V(2, 1, 4),
                               V(2, 1, 1), V(0, 1, 2), V(1, 3, 1)}) {
            const std::complex<double> fh = f(h);
            if (std::abs(fh) < 1.0e-2) continue;  // absent, or too weak to carry a phase
            ++tested;
            const float phase = static_cast<float>(std::arg(fh) * 180.0 / std::numbers::pi);
            for (int i = 1; i <= g.Multiplicity; ++i) {
                IVec3 k;
                float moved = 0;
                Transform_Reflection_Phase(h, phase, g.Operators(i), k, moved);
                const std::complex<double> fk = f(k);
                EXPECT_NEAR(std::abs(fk), std::abs(fh), 1.0e-6 * g.Multiplicity);
                const double want = std::arg(fk) * 180.0 / std::numbers::pi;
                const double diff = std::remainder(moved - want, 360.0);
                EXPECT_NEAR(diff, 0.0, 1.0e-2) << number << " op " << i;
                EXPECT_GE(moved, 0.0f);
                EXPECT_LE(moved, 360.0f);
            }
        }
        EXPECT_GE(tested, 2) << number;
    }
}

}  // namespace
}  // namespace quarnel
