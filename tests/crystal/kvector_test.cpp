/*
 * Checks propagation-vector code: lattice equivalence of two vectors, the little group G_k with
 * the star of k, images under G_k, the space group made from G_k and the printed listing. Most
 * tests take a tabulated group, pass it with k through build, and examine the K_Group_Record that
 * comes back; the later stages need such a built record as input. Errors arrive through the
 * globals Kvector_Error and Symmetry_Error, which the helpers clear before a call so that an old
 * failure is not mistaken for a new one.
 */
#include "crystal/kvector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_record.h"

using namespace quarnel;
namespace rt = quarnel::runtime;
namespace fs = std::filesystem;

namespace {

Vec3 v3(float a, float b, float c) {
    return Vec3{{a, b, c}};
}

// k R for the row vector k, written out independently of the library.
Vec3 image(const Vec3& k, const IMat3& r) {
    // The vector multiplies from the left, so component j sums over column j of the rotation. With
    // fourfold_x below, (0.5, 0.1, 0.2) becomes (0.5, 0.2, -0.1); multiplying from the right would
    // give the inverse rotation.
    Vec3 h{};
    for (int j = 1; j <= 3; ++j)
        h(j) = k(1) * float(r(1, j)) + k(2) * float(r(2, j)) + k(3) * float(r(3, j));
    return h;
}

// Sums straight into the result, so it relies on a default-constructed IMat3 being zero.
IMat3 product(const IMat3& a, const IMat3& b) {
    IMat3 c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int l = 1; l <= 3; ++l) c(i, j) += a(i, l) * b(l, j);
    return c;
}

// Number of operators that the construction goes through. With Centring 1 these are the reduced
// operators alone; with another code a second set of the same size follows, as in group 221, where
// 24 becomes 48.
int examined(const SpaceGroup_Record& g) {
    return g.Centring == 1 ? g.Num_Reduced_Ops : 2 * g.Num_Reduced_Ops;
}

// Builds a record that is expected to succeed. A failure is recorded with the library's message
// but does not stop the test, so the caller still gets the record.
K_Group_Record build(const Vec3& k, const SpaceGroup_Record& g) {
    K_Group_Record gk;
    Clear_Kvector_Error();
    Build_K_Little_Group(k, g, gk);
    EXPECT_FALSE(Kvector_Error) << Kvector_Error_Text;
    return gk;
}

// The operators of each coset (column i of the table, the identity standing for row 1 of
// column 1).
std::vector<std::vector<int>> cosets(const K_Group_Record& gk) {
    // Unpacks the table into one list per arm. Column i of Co_Set belongs to arm i and ends at the
    // first zero, or at the last row when the column is full.
    std::vector<std::vector<int>> out(gk.Nk);
    for (int i = 1; i <= gk.Nk; ++i) {
        if (i == 1) out[0].push_back(1);
        for (int row = 1; row <= Max_K_Group_Ops; ++row) {
            // Row 1 of column 1 stands for the identity, which has been added above. Reading it as
            // an ordinary entry could end the first list before it began.
            if (row == 1 && i == 1) continue;
            if (gk.Co_Set(row, i) == 0) break;
            out[i - 1].push_back(gk.Co_Set(row, i));
        }
    }
    return out;
}

// Every examined operator in exactly one coset, each coset as large as G_k, each operator of a
// coset carrying k onto its arm, the arms pairwise distinct, and G_k closed under products.
void check_decomposition(const K_Group_Record& gk, const std::string& what) {
    SCOPED_TRACE(what);
    const SpaceGroup_Record& g = gk.G0;
    const std::string& lattice = g.Lattice_Type;
    const Vec3& k = gk.Star_K(1);
    // The order of the little group times the number of arms must give the number of operators,
    // for example 16 * 3 = 48 at the X point. The test stops here on a mismatch, because the loops
    // below rely on these counts.
    ASSERT_EQ(gk.Ngk * gk.Nk, examined(g));
    // Counts how often each operator turns up. Operators are numbered from 1, so element 0 stays
    // unused.
    std::vector<int> seen(examined(g) + 1, 0);
    const auto classes = cosets(gk);
    for (int i = 1; i <= gk.Nk; ++i) {
        EXPECT_EQ(int(classes[i - 1].size()), gk.Ngk) << "arm " << i;
        // Gk_Ops is filled from both ends: G_k itself from the front and one representative per
        // arm from the back. The last entry belongs to arm 1, the one before it to arm 2, and so
        // on.
        EXPECT_EQ(gk.Gk_Ops(Max_K_Group_Entries + 1 - i), classes[i - 1][0]) << "arm " << i;
        for (int op : classes[i - 1]) {
            // These two checks must stop the test, since op is used as an index right after them.
            ASSERT_GE(op, 1);
            ASSERT_LE(op, examined(g));
            ++seen[op];
            EXPECT_TRUE(
                Test_K_Equivalent(image(k, g.Operators(op).Rotation), gk.Star_K(i), lattice))
                << "op " << op << " arm " << i;
        }
        // Two equivalent arms would mean that one coset had been split in two, even if the
        // products of the counts still agreed.
        for (int j = 1; j < i; ++j)
            EXPECT_FALSE(Test_K_Equivalent(gk.Star_K(i), gk.Star_K(j), lattice));
    }
    for (int op = 1; op <= examined(g); ++op) EXPECT_EQ(seen[op], 1) << "op " << op;

    // Rotations are kept as plain lists of nine integers, which a set can order. Translations are
    // left out because they do not act on k.
    std::set<std::vector<int>> rotations;
    for (int n = 1; n <= gk.Ngk; ++n) {
        const IMat3& r = g.Operators(gk.Gk_Ops(n)).Rotation;
        rotations.insert(std::vector<int>(r.m.begin(), r.m.end()));
        if (n > 1) {
            // The operators of G_k are listed in ascending order. This also rules out a repeated
            // number.
            EXPECT_GT(gk.Gk_Ops(n), gk.Gk_Ops(n - 1));
        }
    }
    // Fewer entries than Ngk would mean that two operators of G_k share one rotation.
    EXPECT_EQ(int(rotations.size()), gk.Ngk);
    for (int a = 1; a <= gk.Ngk; ++a)
        for (int b = 1; b <= gk.Ngk; ++b) {
            // A finite set of rotations that is closed under products is a group; the inverses
            // follow by themselves and need no check of their own.
            const IMat3 p =
                product(g.Operators(gk.Gk_Ops(a)).Rotation, g.Operators(gk.Gk_Ops(b)).Rotation);
            EXPECT_TRUE(rotations.count(std::vector<int>(p.m.begin(), p.m.end())));
        }
}

// Looks for a rotation by value, so a test does not depend on the numbering of the operators in
// the table.
bool has_rotation(const K_Group_Record& gk, const IMat3& r) {
    for (int n = 1; n <= gk.Ngk; ++n)
        if (gk.G0.Operators(gk.Gk_Ops(n)).Rotation == r) return true;
    return false;
}

const IMat3 inversion = IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
const IMat3 fourfold_x = IMat3::from_rows({{1, 0, 0}, {0, 0, -1}, {0, 1, 0}});

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lattice equivalence.

TEST(KvectorLattice, MinusKFollowsTheCentringOfTwoK) {
    // k and -k are equivalent when 2k is a reciprocal lattice vector. For (1/2, 1/2, 0) it is (1,
    // 1, 0), allowed by C because h + k = 2 is even; for (1/2, 0, 0) it is (1, 0, 0), which C
    // forbids and P allows.
    struct Case {
        Vec3 k;
        const char* lattice;
        bool equivalent;
    };
    // Some rows probe the limits. An offset of 4e-6 is within the tolerance and 1e-4 is not, 1e30
    // is a whole number in float, and the unknown letter "Q" accepts nothing, not even the zero
    // vector.
    const Case cases[] = {
        {v3(0.5f, 0.5f, 0.0f), "C", true},         {v3(0.5f, 0.0f, 0.0f), "C", false},
        {v3(0.5f, 0.0f, 0.0f), "P", true},         {v3(1 / 3.0f, 1 / 3.0f, 1 / 3.0f), "R", false},
        {v3(0.0f, 0.5f, 0.5f), "A", true},         {v3(0.5f, 0.5f, 0.5f), "I", false},
        {v3(0.5f, 0.5f, 0.5f), "F", true},         {v3(1.0f, 0.0f, 0.0f), "F", true},
        {v3(0.5f, 0.0f, 0.0f), "F", false},        {v3(-0.5f, 0.5f, 0.5f), "I", false},
        {v3(0.5f, 0.5f, 0.0f), "I", true},         {v3(0.0f, 0.0f, 0.3f), "P", false},
        {v3(0.5f + 4e-6f, 0.0f, 0.0f), "P", true}, {v3(0.5f + 1e-4f, 0.0f, 0.0f), "P", false},
        {v3(1e30f, 0.0f, 0.0f), "P", true},        {v3(0.0f, 0.0f, 0.0f), "Q", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Test_K_Minus_K(c.k, c.lattice), c.equivalent)
            << c.k(1) << " " << c.k(2) << " " << c.k(3) << " " << c.lattice;
}

TEST(KvectorLattice, UnitVectorAlongAIsALatticeVectorOfPAndAOnly) {
    const Vec3 a = v3(1, 0, 0), zero = v3(0, 0, 0);
    for (const char* yes : {"P", "A"}) EXPECT_TRUE(Test_K_Equivalent(a, zero, yes)) << yes;
    for (const char* no : {"B", "C", "I", "R", "F", "Q", ""})
        EXPECT_FALSE(Test_K_Equivalent(a, zero, no)) << no;
    // Rhombohedral obverse centring on hexagonal axes: -h + k + l = 3n.
    EXPECT_TRUE(Test_K_Equivalent(v3(1, 1, 0), zero, "R"));
    // Here -h + k + l is 1 + 0 + 2 = 3. The next vector gives 2 and is refused.
    EXPECT_TRUE(Test_K_Equivalent(v3(-1, 0, 2), zero, "R"));
    EXPECT_FALSE(Test_K_Equivalent(v3(-1, 0, 1), zero, "R"));
}

TEST(KvectorLattice, LetterIsFirstNonBlankInEitherCase) {
    // The difference is (1, 1, 0), which C centring allows. The letters "xyz" after the C must be
    // ignored.
    const Vec3 k1 = v3(0.5f, 0.5f, 0.0f), k2 = v3(-0.5f, -0.5f, 0.0f);
    for (const char* c : {" c", "c", "C", "  Cxyz"}) EXPECT_TRUE(Test_K_Equivalent(k1, k2, c)) << c;
    // The difference (1, 0, 0) would pass for a primitive lattice, so this shows that the blank
    // before the letter is not read as "no centring".
    EXPECT_FALSE(Test_K_Equivalent(v3(0.5f, 0, 0), v3(-0.5f, 0, 0), " c"));
}

TEST(KvectorLattice, NonFiniteVectorsAreNeverEquivalent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN vector is not even equivalent to itself, so a bad input cannot slip through by being
    // compared with its own copy.
    EXPECT_FALSE(Test_K_Equivalent(v3(nan, 0, 0), v3(nan, 0, 0), "P"));
    EXPECT_FALSE(Test_K_Equivalent(v3(inf, 0, 0), v3(0, 0, 0), "P"));
    EXPECT_FALSE(Test_K_Minus_K(v3(0, inf, 0), "P"));
}

// ---------------------------------------------------------------------------------------------
// The little group and the star.

TEST(KvectorGroup, XPointOfCubicPrimitiveHasThreeArmsAndGroup4Overmmm) {
    const SpaceGroup_Record g = test_groups::Tabulated_Group(221);
    const K_Group_Record gk = build(v3(0.5f, 0, 0), g);
    EXPECT_EQ(gk.Nk, 3);
    EXPECT_EQ(gk.Ngk, 16);
    EXPECT_TRUE(gk.K_Equiv_Minus_K);
    EXPECT_TRUE(has_rotation(gk, inversion));
    EXPECT_TRUE(has_rotation(gk, fourfold_x));
    const Vec3 arms[] = {v3(0.5f, 0, 0), v3(0, 0.5f, 0), v3(0, 0, 0.5f)};
    // The star may list its arms in another order or with another sign, so each expected arm is
    // looked up modulo the lattice and must match exactly one star vector.
    for (const Vec3& arm : arms) {
        int found = 0;
        for (int i = 1; i <= gk.Nk; ++i) found += Test_K_Equivalent(gk.Star_K(i), arm, "P");
        EXPECT_EQ(found, 1);
    }
    check_decomposition(gk, "P m -3 m, X");
}

TEST(KvectorGroup, APointOfHexagonalGroupKeepsTheWholePointGroup) {
    const SpaceGroup_Record g = test_groups::Tabulated_Group(194);
    // The rotations of this group take the third index to plus or minus itself, and 1/2 and -1/2
    // differ by a lattice vector. So nothing leaves k, and the 24 operators form one coset.
    const K_Group_Record gk = build(v3(0, 0, 0.5f), g);
    EXPECT_TRUE(gk.K_Equiv_Minus_K);
    EXPECT_EQ(gk.Nk, 1);
    EXPECT_EQ(gk.Ngk, 24);
    check_decomposition(gk, "P 63/m m c, A");
}

// Textbook stars: the L point of the face-centred cubic lattice has 4 arms and the little
// co-group -3m; the H point of the body-centred one is its own star; a vector along [110] in
// m-3m has 12 arms and the group mm2.
TEST(KvectorGroup, StarsOfCentredCubicGroups) {
    struct Case {
        int number;
        Vec3 k;
        int arms;
        int order;
        bool minus_k;
    };
    // Arms times order gives the size of the point group: 48 for the m-3m groups, 12 for 198 and 4
    // for 10 and 12. The last column concerns equivalence modulo the lattice alone. With (0.2,
    // 0.2, 0) the vector -k is an arm of the star, yet 2k = (0.4, 0.4, 0) is not integral, so the
    // answer is false.
    const Case cases[] = {
        {225, v3(0.5f, 0.5f, 0.5f), 4, 12, true},  {225, v3(1, 0, 0), 3, 16, true},
        {229, v3(0, 0, 1), 1, 48, true},           {229, v3(0.5f, 0.5f, 0), 6, 8, true},
        {221, v3(0.2f, 0.2f, 0), 12, 4, false},    {221, v3(0, 0, 0), 1, 48, true},
        {221, v3(0.1f, 0.2f, 0.3f), 48, 1, false}, {12, v3(0.5f, 0, 0), 2, 2, false},
        {10, v3(0.5f, 0, 0), 1, 4, true},          {198, v3(0.5f, 0.5f, 0.5f), 1, 12, true},
        {198, v3(0.1f, 0.1f, 0.1f), 4, 3, false},
    };
    for (const Case& c : cases) {
        const SpaceGroup_Record g = test_groups::Tabulated_Group(c.number);
        const std::string what = std::to_string(c.number) + " k=(" + std::to_string(c.k(1)) + "," +
                                 std::to_string(c.k(2)) + "," + std::to_string(c.k(3)) + ")";
        const K_Group_Record gk = build(c.k, g);
        EXPECT_EQ(gk.Nk, c.arms) << what;
        EXPECT_EQ(gk.Ngk, c.order) << what;
        EXPECT_EQ(gk.K_Equiv_Minus_K, c.minus_k) << what;
        check_decomposition(gk, what);
    }
}

TEST(KvectorGroup, TriclinicStarIsKAloneAndMinusKNeedsTwoKIntegral) {
    const SpaceGroup_Record g = test_groups::Tabulated_Group(1);
    struct Case {
        Vec3 k;
        bool minus_k;
    };
    // Doubling decides these rows: (-1.5, 2, 0.5) gives (-3, 4, 1), which is integral, and (0.5,
    // 0.25, 0) gives (1, 0.5, 0), which is not.
    const Case cases[] = {{v3(0.3f, 0.1f, 0.2f), false}, {v3(0.5f, 0, 0.5f), true},
                          {v3(0.5f, 0.25f, 0), false},   {v3(-1.5f, 2, 0.5f), true},
                          {v3(0, 0, 0), true},           {v3(1 / 3.0f, 0, 0), false}};
    for (const Case& c : cases) {
        const K_Group_Record gk = build(c.k, g);
        EXPECT_EQ(gk.Nk, 1);
        EXPECT_EQ(gk.Ngk, 1);
        EXPECT_EQ(gk.K_Equiv_Minus_K, c.minus_k) << c.k(1) << " " << c.k(2) << " " << c.k(3);
        EXPECT_EQ(gk.Gk_Ops(1), 1);
        // The identity is both the one operator of G_k and the representative of the one arm, so
        // it appears in the first slot and in the last.
        EXPECT_EQ(gk.Gk_Ops(Max_K_Group_Entries), 1);
    }
}

TEST(KvectorGroup, RebuildingGivesTheSameTables) {
    const SpaceGroup_Record g = test_groups::Tabulated_Group(221);
    const K_Group_Record first = build(v3(0.2f, 0.2f, 0), g);
    // This vector fills the record with 48 arms of one operator each. Going back to 12 arms of
    // four operators then shows whether entries of the larger star remain, since the tables are
    // compared whole.
    K_Group_Record gk = build(v3(0.1f, 0.2f, 0.3f), g);
    Build_K_Little_Group(v3(0.2f, 0.2f, 0), g, gk);
    EXPECT_EQ(gk.Co_Set, first.Co_Set);
    EXPECT_EQ(gk.Gk_Ops, first.Gk_Ops);
    EXPECT_EQ(gk.Nk, first.Nk);
    Build_K_Little_Group(v3(0.2f, 0.2f, 0), g, gk);
    EXPECT_EQ(gk.Co_Set, first.Co_Set);
}

TEST(KvectorGroup, UnknownLatticeLetterMakesEveryOperatorAnArm) {
    SpaceGroup_Record g = test_groups::Tabulated_Group(47);
    // With an unknown letter no vector is equivalent to another, not even to itself. The identity
    // alone stays in G_k, and the other seven operators each open an arm, giving 8 * 1.
    g.Lattice_Type = "Q";
    const K_Group_Record gk = build(v3(0, 0, 0), g);
    EXPECT_EQ(gk.Ngk, 1);
    EXPECT_EQ(gk.Nk, 8);
    EXPECT_FALSE(gk.K_Equiv_Minus_K);
}

TEST(KvectorGroup, BadInputLeavesAClearedRecordAndAMessage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SpaceGroup_Record cubic = test_groups::Tabulated_Group(221);
    // The counts stay as in the full group while the operators are gone, so a check of the counts
    // alone would not notice.
    SpaceGroup_Record no_operators = cubic;
    no_operators.Operators.release();
    SpaceGroup_Record bad_code = cubic;
    bad_code.Centring = 7;
    SpaceGroup_Record too_many = test_groups::Tabulated_Group(225);
    // This group has its inversion at the origin, so 48 reduced operators would stand for 96,
    // twice what the largest point group has.
    too_many.Num_Reduced_Ops = 48;
    struct Case {
        Vec3 k;
        const SpaceGroup_Record* g;
    };
    const SpaceGroup_Record empty;
    const Case cases[] = {{v3(nan, 0, 0), &cubic},         {v3(0, inf, 0), &cubic},
                          {v3(0, 0, -inf), &cubic},        {v3(0.5f, 0, 0), &empty},
                          {v3(0.5f, 0, 0), &no_operators}, {v3(0.5f, 0, 0), &bad_code},
                          {v3(0.5f, 0, 0), &too_many}};
    for (const Case& c : cases) {
        // Starting from a filled record makes the clearing visible. The error raised by the
        // previous row is dropped by build, and the flag is cleared once more before the failing
        // call.
        K_Group_Record gk = build(v3(0.5f, 0, 0), cubic);
        Clear_Kvector_Error();
        Build_K_Little_Group(c.k, *c.g, gk);
        EXPECT_TRUE(Kvector_Error);
        EXPECT_FALSE(Kvector_Error_Text.empty());
        EXPECT_EQ(gk.Ngk, 0);
        EXPECT_EQ(gk.Nk, 0);
        EXPECT_EQ(gk.G0.Multiplicity, 0);
        // A cleared record has no operators, not even the identity, so a vector is not an image of
        // itself.
        EXPECT_FALSE(Is_K_Equivalent_In_Group(v3(0.5f, 0, 0), v3(0.5f, 0, 0), gk));
    }
}

// ---------------------------------------------------------------------------------------------
// Images under G_k.

TEST(KvectorImages, OnlyOperatorsOfTheLittleGroupWithoutLatticeShift) {
    const K_Group_Record gk = build(v3(0.5f, 0, 0), test_groups::Tabulated_Group(221));
    // The first component equals that of k and the others are general, so different operators of
    // G_k give different images.
    const Vec3 k1 = v3(0.5f, 0.1f, 0.2f);
    EXPECT_TRUE(Is_K_Equivalent_In_Group(k1, k1, gk));
    EXPECT_TRUE(Is_K_Equivalent_In_Group(k1, v3(-0.5f, -0.1f, -0.2f), gk));  // inversion
    EXPECT_TRUE(Is_K_Equivalent_In_Group(k1, v3(0.5f, -0.2f, 0.1f), gk));    // 4 along x
    // The images must agree as they stand. A shift by a lattice vector, which the star
    // construction accepts, is refused here.
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, v3(1.5f, 0.1f, 0.2f), gk));    // k1 + a*
    // Exchanging x and y is an operation of the cubic group but moves k to another arm, so it is
    // not part of G_k.
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, v3(0.1f, 0.5f, 0.2f), gk));    // x and y swapped
    EXPECT_TRUE(Is_K_Equivalent_In_Group(k1, v3(0.5f + 1e-4f, 0.1f, 0.2f), gk));
    // The tolerance for images lies between 1e-4, accepted above, and 5e-4.
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, v3(0.5f + 5e-4f, 0.1f, 0.2f), gk));
}

TEST(KvectorImages, MinusKCountsOnlyWhenAskedInAGroupWithoutInversionAtTheOrigin) {
    // P 2 with k = (1/2, 0, 1/2): G_k = {1, 2y} and k is equivalent to -k.
    const K_Group_Record gk = build(v3(0.5f, 0, 0.5f), test_groups::Tabulated_Group(3));
    ASSERT_EQ(gk.Ngk, 2);
    ASSERT_TRUE(gk.K_Equiv_Minus_K);
    const Vec3 k1 = v3(0.1f, 0.2f, 0.3f), minus = v3(-0.1f, -0.2f, -0.3f);
    EXPECT_TRUE(Is_K_Equivalent_In_Group(k1, v3(-0.1f, 0.2f, -0.3f), gk));
    // Leaving out the last argument must act like passing false: the negative is not considered.
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, minus, gk));
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, minus, gk, false));
    EXPECT_TRUE(Is_K_Equivalent_In_Group(k1, minus, gk, true));

    // Not equivalent to -k: the negative is never taken.
    const K_Group_Record general = build(v3(0.1f, 0.2f, 0.3f), test_groups::Tabulated_Group(3));
    // The flag is set, but 2k = (0.2, 0.4, 0.6) is not integral, so asking for the negative has no
    // effect.
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, minus, general, true));

    // A centre at the origin: the negative only through an operator of G_k.
    const K_Group_Record centric = build(v3(0, 0.2f, 0), test_groups::Tabulated_Group(10));
    ASSERT_EQ(centric.G0.Centring, 2);
    // Inversion takes (0, 0.2, 0) to the other arm, so it is missing from G_k and the flag does
    // not bring it back.
    EXPECT_FALSE(Is_K_Equivalent_In_Group(k1, minus, centric, true));
}

// ---------------------------------------------------------------------------------------------
// Space group of G_k.

namespace {

// Turns a built record into a space group. Both error flags are cleared first and checked
// afterwards, because the step can fail in the symmetry code or in the k-vector code.
SpaceGroup_Record little_space_group(const K_Group_Record& gk) {
    SpaceGroup_Record g;
    Clear_Symmetry_Error();
    Clear_Kvector_Error();
    Set_K_Group_SpaceGroup(gk, g);
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_FALSE(Kvector_Error) << Kvector_Error_Text;
    return g;
}

// Every operator of the generated group leaves k invariant modulo the lattice of G0.
void expect_keeps_k(const SpaceGroup_Record& g, const K_Group_Record& gk) {
    // Goes through the full multiplicity, so operators combined with centring translations are
    // covered too. The lattice letter is that of the original group, in which k was given.
    for (int n = 1; n <= g.Multiplicity; ++n)
        EXPECT_TRUE(Test_K_Equivalent(image(gk.Star_K(1), g.Operators(n).Rotation), gk.Star_K(1),
                                      gk.G0.Lattice_Type))
            << g.Operator_Texts(n);
}

}  // namespace

TEST(KvectorSpaceGroup, LittleGroupsOfCubicAndOrthorhombicVectors) {
    struct Case {
        int number;
        Vec3 k;
        int multiplicity;
        int centring;
        const char* lattice;
    };
    // The multiplicity is the order of G_k times the number of lattice points: 48 * 2 = 96 for H
    // and 12 * 4 = 48 for L. The centring code is 2 where G_k contains the inversion and 1 where
    // it does not.
    const Case cases[] = {
        {221, v3(0.5f, 0, 0), 16, 2, "P"},        // X: P 4/m m m along a
        {229, v3(0, 0, 1), 96, 2, "I"},           // H: the whole group
        {225, v3(0.5f, 0.5f, 0.5f), 48, 2, "F"},  // L: -3m on each of 4 lattice points
        {47, v3(0.3f, 0, 0), 4, 1, "P"},          // line along a* in m m m: m m 2 with 2 // a
        {221, v3(0.2f, 0.2f, 0), 4, 1, "P"},      // line along [110]: m m 2
        {1, v3(0.1f, 0.2f, 0.3f), 1, 1, "P"},     // the identity alone
        {221, v3(0.1f, 0.2f, 0.3f), 1, 1, "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const K_Group_Record gk = build(c.k, test_groups::Tabulated_Group(c.number));
        const SpaceGroup_Record g = little_space_group(gk);
        EXPECT_EQ(g.Multiplicity, c.multiplicity);
        EXPECT_EQ(g.Centring, c.centring);
        EXPECT_EQ(g.Lattice_Type, c.lattice);
        EXPECT_EQ(g.Multiplicity, gk.Ngk * std::max(gk.G0.Num_Lattice_Points, 1));
        expect_keeps_k(g, gk);
    }
}

TEST(KvectorSpaceGroup, XPointGroupIsTetragonalHolohedry) {
    // Here k runs along c, so the fourfold axis of G_k is the third axis.
    const K_Group_Record gk = build(v3(0, 0, 0.5f), test_groups::Tabulated_Group(221));
    const SpaceGroup_Record g = little_space_group(gk);
    EXPECT_EQ(g.Laue_Class, "4/mmm");
    EXPECT_EQ(g.Crystal_System, "Tetragonal");
}

TEST(KvectorSpaceGroup, UnbuiltRecordGivesAClearedGroupAndAMessage) {
    // The output starts as a complete group, so that a multiplicity of 0 afterwards shows it has
    // been cleared.
    SpaceGroup_Record g = test_groups::Tabulated_Group(221);
    Clear_Kvector_Error();
    Set_K_Group_SpaceGroup(K_Group_Record{}, g);
    EXPECT_TRUE(Kvector_Error);
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_EQ(g.Operators.size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Listing.

namespace {

using Lines = std::vector<std::string>;
constexpr int unit = 33;

// Gives each test a file of its own and turns a printed listing into lines that can be compared.
// SetUp picks the name, listing writes and reads the file, and TearDown removes it.
class KvectorListing : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time from writing to
        // one file.
        path = (fs::temp_directory_path() /
                ("marlinde_kvector_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
    }
    void TearDown() override {
        // Units are closed before the file is removed, which also covers a test that ended while
        // its unit was open.
        rt::Close_All_Units();
        fs::remove(path);
    }
    Lines listing(const K_Group_Record& gk) {
        EXPECT_EQ(rt::Open_Unit(unit, path, {.status = rt::File_Status::Replace}), rt::IO_OK);
        Print_K_Group_Info(gk, unit);
        // Closing comes before reading, since text still held in a buffer would be missing from
        // the file.
        rt::Close_Unit(unit);
        Lines out;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::string path;
};

const Lines header = {
    "",
    "      PROPAGATION VECTOR GROUP INFORMATION",
    "      ====================================",
    "",
};
const std::string cosets_line =
    " => The operators following the k-vectors constitute the co-set decomposition G[Gk]";
// The blanks at the end belong to the line, as whole lines are compared.
const std::string right_line =
    "    The list of equivalent k-vectors are also given on the right of operators.     ";
// Indents the further operators of an arm so that their "Op:" stands below the one on the arm's
// first line, which is preceded by 49 characters.
const std::string blanks_49(49, ' ');

Lines joined(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// P 2/m with k = (0, 0.2, 0): G_k = {1, 2y}; the inversion and the mirror carry k onto -k.
TEST_F(KvectorListing, CentricGroupWithTwoArms) {
    // The expected listing quotes operator numbers and texts. Checking their order first separates
    // a change in the group table from a change in the printing.
    const SpaceGroup_Record g = test_groups::Tabulated_Group(10);
    ASSERT_EQ(g.Multiplicity, 4);
    ASSERT_EQ(g.Operator_Texts(2), "-x,y,-z");
    ASSERT_EQ(g.Operator_Texts(3), "-x,-y,-z");
    ASSERT_EQ(g.Operator_Texts(4), "x,-y,z");
    // Arm 2 carries the label "Eqv. -K:" because it is -k, although the line above says that K is
    // not equivalent to -K. The label speaks of the star, the line of the lattice. Further
    // operators of an arm show their own image on the right.
    const Lines expected = joined({
        header,
        {
            " => The input propagation vector is: K=(  0.0000  0.2000  0.0000 )",
            " => K .. IS NOT .. equivalent to -K ",
            cosets_line,
            right_line,
            " => The star of K is formed by the following   2 vectors:",
            "",
            "",
            "           k_1  = (  0.0000  0.2000  0.0000 )    Op: (  1) x,y,z",
            blanks_49 + "Op: (  2) -x,y,-z   -> (   0.0000  0.2000  0.0000 )",
            "",
            "  Eqv. -K: k_2  = (  0.0000 -0.2000  0.0000 )    Op: (  3) -x,-y,-z",
            blanks_49 + "Op: (  4) x,-y,z    -> (   0.0000 -0.2000  0.0000 )",
            "",
            " => G_k has the following symmetry operators: ",
            "",
            "      1 SYMM(  1) = x,y,z",
            "      2 SYMM(  2) = -x,y,-z",
        },
    });
    EXPECT_EQ(listing(build(v3(0, 0.2f, 0), g)), expected);
}

TEST_F(KvectorListing, AcentricGroupWithKNotEquivalentToMinusKEndsWithTheNote) {
    const SpaceGroup_Record g = test_groups::Tabulated_Group(3);
    ASSERT_EQ(g.Operator_Texts(2), "-x,y,-z");
    // The image under -x,y,-z is (-0.1, 0.2, -0.3), which is not -k, so arm 2 has no label. The
    // closing note appears because the group has no inversion and k is not equivalent to -k.
    const Lines expected = joined({
        header,
        {
            " => The input propagation vector is: K=(  0.1000  0.2000  0.3000 )",
            " => K .. IS NOT .. equivalent to -K ",
            cosets_line,
            right_line,
            " => The star of K is formed by the following   2 vectors:",
            "",
            "",
            "           k_1  = (  0.1000  0.2000  0.3000 )    Op: (  1) x,y,z",
            "",
            "           k_2  = ( -0.1000  0.2000 -0.3000 )    Op: (  2) -x,y,-z",
            "",
            " => G_k has the following symmetry operators: ",
            "",
            "      1 SYMM(  1) = x,y,z",
            "",
            " => The original space group is non-centrosymmetric and K is not equivalent to -K",
            "    If the vector k=-K does not appear within the arm of the K-vector, the "
            "propagation",
            "    vector k=-K should be included in applications where final vector components "
            "have ",
            "    to be real values.   ",
            "",
        },
    });
    EXPECT_EQ(listing(build(v3(0.1f, 0.2f, 0.3f), g)), expected);
}

TEST_F(KvectorListing, TenthArmHasATwoDigitLabel) {
    // A general vector in a group of 48 rotations has 48 arms with one operator each, so the
    // number of arm lines equals the number of operators.
    const K_Group_Record gk = build(v3(0.1f, 0.2f, 0.3f), test_groups::Tabulated_Group(221));
    const Lines lines = listing(gk);
    int arm_lines = 0;
    for (const std::string& l : lines)
        if (l.find(")    Op: (") != std::string::npos) ++arm_lines;
    EXPECT_EQ(arm_lines, 48);
    // Labels are padded to the same width, "k_9 " and "k_10", so they start in the same column
    // whatever the number of digits.
    const std::string ninth = " k_9  = (", tenth = " k_10 = (", last = " k_48 = (";
    int found = 0;
    for (const std::string& l : lines)
        found += l.find(ninth) == 10 || l.find(tenth) == 10 || l.find(last) == 10;
    EXPECT_EQ(found, 3);
    // The inversion image is -k itself.
    bool minus_k_arm = false;
    for (const std::string& l : lines)
        if (l.rfind("  Eqv. -K: k_", 0) == 0)
            minus_k_arm = l.find("( -0.1000 -0.2000 -0.3000 )") != std::string::npos;
    EXPECT_TRUE(minus_k_arm);
}

TEST_F(KvectorListing, UnbuiltRecordWritesNothingAndSaysSo) {
    Clear_Kvector_Error();
    // The file is still created, but it must stay empty: not even the heading may be written
    // before the record has been checked.
    EXPECT_TRUE(listing(K_Group_Record{}).empty());
    EXPECT_TRUE(Kvector_Error);
    EXPECT_FALSE(Kvector_Error_Text.empty());
}
