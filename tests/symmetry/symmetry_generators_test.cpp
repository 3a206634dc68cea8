/*
 * Feeds generator lists to Build_Group_From_Generators and centring vectors to
 * Complete_Centring_Vectors, and checks that the result is the whole group or lattice generated by
 * the input. Build passes exact operators to the call and gathers its outputs in a Built;
 * Expect_Group_Of_Generators expands that reduced result with its centre and lattice and compares
 * it with the closure of the same generators. The lattice is read from global state left by the
 * latest call, so a result has to be checked before the next Build. The error flag is global too,
 * and Build copies it straight after the call.
 */
#include "symmetry/symmetry_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hall_group_check.h"
#include "symmetry/symmetry_lattice.h"
#include "tables/pointgroup_lists.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

using hall_test::Group;
using hall_test::Op;

struct Built {
    int System = -1, Centric = -1, Ibravl = -1, N_Ops = -1, N_Generators = -1;
    Rotation_List Rot;
    Translation_List Tr;
    std::string Bravais, Letter;
    Vec3 Centre;
    bool Error = false;
    std::string Message;
    std::vector<Op> Generators;
};

// Turns operators with translations in twenty-fourths into the one-based float arrays of the call:
// 12 becomes 0.5. The arrays have room for at least 24 operators because the reduced list can be
// longer than the list of generators.
Built Build(const std::vector<Op>& generators, int* n_centring = nullptr,
            Array<Vec3, 1>* centring = nullptr) {
    Built b;
    b.Generators = generators;
    const int n = static_cast<int>(generators.size());
    b.Rot.resize(std::max(n, 24));
    b.Tr.resize(std::max(n, 24));
    for (int k = 1; k <= n; ++k) {
        const Op& op = generators[static_cast<std::size_t>(k - 1)];
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) b.Rot(k)(i, j) = op(i - 1, j - 1);
            b.Tr(k)(i) = static_cast<float>(op.t[static_cast<std::size_t>(i - 1)]) / 24.0f;
        }
    }
    // Goes in as the number of generators and comes out as the number of reduced operators. On
    // failure it keeps the input value, which the tests of refused lists rely on.
    b.N_Ops = n;
    Build_Group_From_Generators(b.System, b.Centric, b.Ibravl, b.N_Ops, b.Rot, b.Tr, b.Bravais,
                                b.Centre, b.N_Generators, b.Letter, n_centring, centring);
    b.Error = Symmetry_Error;
    b.Message = Symmetry_Error_Text;
    return b;
}

Built Build(std::initializer_list<const char*> texts) {
    std::vector<Op> ops;
    for (const char* t : texts) ops.push_back(tables_test::Parse_Triplet(t).value());
    return Build(ops);
}

// The centring translations of the lattice the call has left as the current one.
std::vector<Op> Current_Centring() {
    // Reads the global lattice, origin included. After another Build it would pair one group with
    // the lattice of a different one.
    std::vector<Op> c;
    for (int k = 1; k <= Lattice_Point_Count; ++k)
        c.push_back(hall_test::From_Matrix(IMat3::identity(), Lattice_Translations(k)).value());
    return c;
}

Group Whole(const Built& b, const std::vector<Op>& centring) {
    std::optional<Group> g =
        hall_test::Whole_Group(b.N_Ops, b.Rot, b.Tr, b.Centric, b.Centre, centring);
    EXPECT_TRUE(g.has_value());
    return g.value_or(Group{});
}

// The reduced list holds one operator per rotation, none the minus of another when the group
// is centrosymmetric, and with its centre and lattice it is the group the generators generate.
void Expect_Group_Of_Generators(const Built& b) {
    ASSERT_FALSE(b.Error) << b.Message;
    std::set<std::array<int, 9>> rotations;
    for (int k = 1; k <= b.N_Ops; ++k) {
        std::array<int, 9> w{};
        for (int i = 0; i < 9; ++i)
            w[static_cast<std::size_t>(i)] = b.Rot(k).m[static_cast<std::size_t>(i)];
        rotations.insert(w);
        // Centric is 1 without a centre, 2 with the centre at the origin and 0 with it elsewhere.
        // With a centre each rotation also enters with its sign turned, so operators that are
        // minus each other coincide in the set and the count falls short: 24 operators must give
        // 48 matrices.
        if (b.Centric != 1) {
            for (int& x : w) x = -x;
            rotations.insert(w);
        }
    }
    EXPECT_EQ(rotations.size(), static_cast<std::size_t>(b.N_Ops * (b.Centric != 1 ? 2 : 1)));
    std::vector<Op> gens = b.Generators;
    const std::vector<Op> centring = Current_Centring();
    EXPECT_EQ(Whole(b, centring), hall_test::Closure(gens));
}

TEST(BuildGroupFromGenerators, EveryTabulatedGeneratorList) {
    Load_SpaceGroup_Table();
    // The row only moves forward, to the first entry of each group, so the table must list the
    // group numbers in ascending order.
    int row = 1;
    for (int number = 1; number <= 230; ++number) {
        while (SpaceGroup_Table(row).Group_Number != number) ++row;
        std::string text;
        Lookup_IT_Generators(std::to_string(number), text);
        SCOPED_TRACE(text);
        const std::optional<std::vector<Op>> ops = hall_test::Parse_Generators(text);
        ASSERT_TRUE(ops.has_value());
        const Built b = Build(*ops);
        Expect_Group_Of_Generators(b);

        const std::string_view pg = Point_Group_Names(SpaceGroup_Table(row).Point_Group_Number);
        EXPECT_EQ(b.N_Ops * (b.Centric != 1 ? 2 : 1), hall_test::Point_Group_Order(pg));
        EXPECT_EQ(b.System, hall_test::Crystal_System_Of_Point_Group(
                                SpaceGroup_Table(row).Point_Group_Number));
        // The symbol is a crystal letter followed by the lattice letter, as in mC; Ibravl is the
        // one-based place of the lattice letter in Lattice_Letters.
        EXPECT_EQ(b.Bravais.size(), 2u);
        EXPECT_EQ(b.Bravais.substr(1), b.Letter);
        EXPECT_EQ(b.Ibravl, static_cast<int>(Lattice_Letters.find(b.Letter)) + 1);
    }
}

TEST(BuildGroupFromGenerators, CentringAndCentreOfC2) {
    const Built c2 = Build({"x+1/2,y+1/2,z", "-x,y,-z"});
    Expect_Group_Of_Generators(c2);
    EXPECT_EQ(c2.Letter, "C");
    EXPECT_EQ(c2.Ibravl, 4);
    EXPECT_EQ(c2.Bravais, "mC");
    EXPECT_EQ(c2.N_Ops, 2);
    // The centring translation goes into the lattice and is not counted as a generator.
    EXPECT_EQ(c2.N_Generators, 1);
    EXPECT_EQ(c2.Centric, 1);

    const Built at_origin = Build({"x+1/2,y+1/2,z", "-x,y,-z", "-x,-y,-z"});
    Expect_Group_Of_Generators(at_origin);
    EXPECT_EQ(at_origin.Centric, 2);
    EXPECT_EQ(at_origin.N_Ops, 2);

    // The inversion -x+1/2,-y,-z fixes x = 1/4, which is where the centre must be reported.
    const Built off_origin = Build({"x+1/2,y+1/2,z", "-x,y,-z", "-x+1/2,-y,-z"});
    Expect_Group_Of_Generators(off_origin);
    EXPECT_EQ(off_origin.Centric, 0);
    EXPECT_FLOAT_EQ(off_origin.Centre(1), 0.25f);
    EXPECT_FLOAT_EQ(off_origin.Centre(2), 0.0f);
    EXPECT_FLOAT_EQ(off_origin.Centre(3), 0.0f);
    // An inversion translated by the centring vector is the inversion at the origin.
    const Built centred = Build({"x+1/2,y+1/2,z", "-x,y,-z", "-x+1/2,-y+1/2,-z"});
    Expect_Group_Of_Generators(centred);
    EXPECT_EQ(centred.Centric, 2);
    // Taken alone the inversion fixes (1/4,1/4,0), but combined with the centring it becomes
    // -x,-y,-z, and the centre at the origin is preferred.
    EXPECT_TRUE(centred.Centre == Vec3{});
}

TEST(BuildGroupFromGenerators, RedundantGenerators) {
    const Built identity = Build({"x,y,z", "-x,y,-z"});
    Expect_Group_Of_Generators(identity);
    EXPECT_EQ(identity.N_Generators, 1);
    EXPECT_EQ(identity.Letter, "P");

    const Built repeated = Build({"-x,y,-z", "-x,y,-z"});
    Expect_Group_Of_Generators(repeated);
    EXPECT_EQ(repeated.N_Generators, 1);
    EXPECT_EQ(repeated.N_Ops, 2);

    // The same rotation with another translation implies the pure translation (0, 1/2, 0).
    const Built translated = Build({"-x,y,-z", "-x,y+1/2,-z"});
    Expect_Group_Of_Generators(translated);
    // Two points per cell that differ by half of b match none of the lettered centrings, so the
    // letter is Z.
    EXPECT_EQ(translated.Letter, "Z");
    EXPECT_EQ(translated.Ibravl, 8);
    EXPECT_EQ(Lattice_Point_Count, 2);

    // A whole cell is no centring.
    const Built whole_cell = Build({"x+1,y,z", "-x,y,-z"});
    Expect_Group_Of_Generators(whole_cell);
    EXPECT_EQ(whole_cell.Letter, "P");
    EXPECT_EQ(Lattice_Point_Count, 1);
}

TEST(BuildGroupFromGenerators, LatticesOfPureTranslations) {
    int n = -1;
    // Starts with five places and is resized to the vectors found. They leave out the origin and
    // include the sum of the two given ones, (1/2,1/2,1) reduced to (1/2,1/2,0).
    Array<Vec3, 1> list(5);
    const Built f = Build({tables_test::Parse_Triplet("x,y+1/2,z+1/2").value(),
                           tables_test::Parse_Triplet("x+1/2,y,z+1/2").value()},
                          &n, &list);
    Expect_Group_Of_Generators(f);
    EXPECT_EQ(f.Letter, "F");
    ASSERT_EQ(n, 3);
    ASSERT_EQ(list.extent(), 3);
    EXPECT_TRUE(list(1) == (Vec3{{0.5f, 0.5f, 0.0f}}));
    EXPECT_TRUE(list(2) == (Vec3{{0.5f, 0.0f, 0.5f}}));
    EXPECT_TRUE(list(3) == (Vec3{{0.0f, 0.5f, 0.5f}}));

    const Built p = Build({tables_test::Parse_Triplet("-x,-y,z").value()}, &n, &list);
    EXPECT_EQ(p.Letter, "P");
    EXPECT_EQ(n, 0);

    // Body and face centring together hold (1/2, 0, 0): no conventional lattice.
    const Built z = Build({"x+1/2,y+1/2,z+1/2", "x,y+1/2,z+1/2", "-x,-y,z"});
    Expect_Group_Of_Generators(z);
    EXPECT_EQ(z.Letter, "Z");
    // The origin, the two given vectors and their sum (1/2,1,1), which reduces to (1/2,0,0), make
    // four.
    EXPECT_EQ(Lattice_Point_Count, 4);

    const Built r = Build({"x+2/3,y+1/3,z+1/3", "-y,x-y,z"});
    Expect_Group_Of_Generators(r);
    EXPECT_EQ(r.Letter, "R");
    EXPECT_EQ(r.Bravais, "hR");
}

// The table of a centrosymmetric group holds both halves; one operator of each pair is kept.
TEST(BuildGroupFromGenerators, InversionsFoundInTheTable) {
    const Built minus3 = Build({"y,-x+y,-z"});
    Expect_Group_Of_Generators(minus3);
    // The generator has order six and its cube is the inversion, so the six operators are stored
    // as three and a centre that no generator names.
    EXPECT_EQ(minus3.N_Ops, 3);
    EXPECT_EQ(minus3.Centric, 2);

    // Fourfold axis and the mirror across it: the mirror comes before the twofold in the
    // table, and the twofold is its pair.
    const Built p4m = Build({"-y,x,z", "x,y,-z"});
    Expect_Group_Of_Generators(p4m);
    EXPECT_EQ(p4m.N_Ops, 4);
    EXPECT_EQ(p4m.Centric, 2);
    EXPECT_EQ(p4m.Bravais, "tP");

    // The product of the two generators is -x,-y,-z+1/2, an inversion that fixes z = 1/4.
    const Built shifted = Build({"-x,-y,z", "x,y,-z+1/2"});
    Expect_Group_Of_Generators(shifted);
    EXPECT_EQ(shifted.Centric, 0);
    EXPECT_FLOAT_EQ(shifted.Centre(3), 0.25f);
}

// All operators of a group, centring copies included, with the rotoinversions first: the
// operators that survive the clean-up are rotoinversions, whose products give both halves.
std::vector<Op> Rotoinversions_First(const std::vector<Op>& generators) {
    // Both passes keep the sorted order of the set, so the list does not depend on the order of
    // the generators.
    std::vector<Op> ops;
    const std::set<Op> all = hall_test::Closure(generators);
    for (const Op& op : all)
        if (tables_test::Determinant(op) < 0) ops.push_back(op);
    for (const Op& op : all)
        if (tables_test::Determinant(op) > 0) ops.push_back(op);
    return ops;
}

// Both halves of a cubic centrosymmetric group outgrow the table; the group is built modulo
// its centre. A smaller group keeps the rotoinversions it was given as its reduced operators.
TEST(BuildGroupFromGenerators, CompleteListsOfCentrosymmetricGroupsInAnyOrder) {
    auto ops = [](std::initializer_list<const char*> texts) {
        std::vector<Op> v;
        for (const char* t : texts) v.push_back(tables_test::Parse_Triplet(t).value());
        return v;
    };
    // P n -3 n, origin choice 1: centre at (1/4, 1/4, 1/4).
    const std::vector<Op> pn3n =
        Rotoinversions_First(ops({"-y,x,z", "x,-y,-z", "z,x,y", "-x+1/2,-y+1/2,-z+1/2"}));
    ASSERT_EQ(pn3n.size(), 48u);
    const Built p = Build(pn3n);
    Expect_Group_Of_Generators(p);
    EXPECT_EQ(p.N_Ops, 24);
    EXPECT_EQ(p.Centric, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(p.Centre(i), 0.25f);

    const std::vector<Op> fm3m = Rotoinversions_First(
        ops({"-y,x,z", "x,-y,-z", "z,x,y", "-x,-y,-z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}));
    // 48 rotation parts times the four points of the F lattice; operators that differ only by a
    // centring vector must reduce to one.
    ASSERT_EQ(fm3m.size(), 192u);
    const Built f = Build(fm3m);
    Expect_Group_Of_Generators(f);
    EXPECT_EQ(f.N_Ops, 24);
    EXPECT_EQ(f.Centric, 2);
    EXPECT_EQ(f.Letter, "F");
    EXPECT_EQ(f.Bravais, "cF");

    // P 4/m m m: the identity and the seven rotoinversions, in the order given.
    const std::vector<Op> p4mmm = Rotoinversions_First(ops({"-y,x,z", "x,-y,-z", "-x,-y,-z"}));
    ASSERT_EQ(p4mmm.size(), 16u);
    const Built t = Build(p4mmm);
    Expect_Group_Of_Generators(t);
    ASSERT_EQ(t.N_Ops, 8);
    std::vector<Op> kept;
    // The first operator is the identity, so the comparison starts at the second. Of the eight
    // rotoinversions given, the inversion goes into the centre, which leaves seven.
    for (int k = 2; k <= t.N_Ops; ++k)
        kept.push_back(hall_test::From_Matrix(t.Rot(k), t.Tr(k)).value());
    const std::vector<Op> given(p4mmm.begin() + 1, p4mmm.begin() + 8);  // -x,-y,-z is dropped
    EXPECT_EQ(kept, given);
}

TEST(BuildGroupFromGenerators, GeneratorsThatFormNoSpaceGroup) {
    struct Case {
        std::vector<const char*> generators;
        const char* message;
    };
    // A null message asks only for some error text. In the first case a hexagonal threefold and a
    // cubic fourfold generate no finite group, and the 25th operator overflows the table. In the
    // third, -x,-y,z after -x+1/4,y,-z gives x-1/4,-y,-z, whose square x-1/2,y,z is a translation
    // that the lattice P does not hold.
    const Case cases[] = {
        {{"-y,x-y,z", "x,-z,y"}, " Dimension of Table exceeded (II):    25"},
        {{"x-y,x,z", "x,y-z,y", "z,y,-x+z", "z,x,y", "x,-z,y", "z,y,-x", "-y,x,z", "-x,-y,z+1/2"},
         " Dimension of Table exceeded (I)"},
        {{"-x,-y,z", "-x+1/4,y,-z"},
         " The generators do not form a space group with the lattice P"},
        {{"-x,-y,-z", "-x,-y,-z+1/2"}, nullptr},
        {{"-x,-y,-z", "-x,-y,z", "x,y,-z+1/2"}, nullptr},
        {{"x,y,2z"}, nullptr},
        {{"x+y,y,z"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generators[0]);
        std::vector<Op> ops;
        for (const char* t : c.generators) ops.push_back(tables_test::Parse_Triplet(t).value());
        const Built b = Build(ops);
        EXPECT_TRUE(b.Error);
        EXPECT_FALSE(b.Message.empty());
        if (c.message != nullptr) {
            EXPECT_EQ(b.Message, c.message);
        }
        EXPECT_EQ(b.N_Ops, static_cast<int>(c.generators.size()));
    }
}

// Random generators from the rotations of m-3m and 6/mmm with translations in twelfths: every
// list either gives the group the generators generate, or is refused with a message.
TEST(BuildGroupFromGenerators, ArbitraryGeneratorListsGiveGroupsOrMessages) {
    // Places 0 to 47 hold the cubic rotations and 48 to 71 the hexagonal ones; the offsets used
    // for the random choice depend on this order.
    std::vector<Op> rotations;
    for (int k = 1; k <= 48; ++k)
        rotations.push_back(tables_test::Parse_Triplet(Oh_Op_Triplets(k)).value());
    for (int k = 1; k <= 24; ++k)
        rotations.push_back(tables_test::Parse_Triplet(D6h_Op_Triplets(k)).value());
    // A fixed seed repeats the same lists on each run. The unsigned product wraps modulo 2^32, and
    // the shift drops the low bits, which have the shortest periods in a generator of this kind.
    std::uint32_t seed = 2024;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int accepted = 0;
    for (int trial = 0; trial < 800; ++trial) {
        // Cubic and hexagonal rotations apart, with pure translations now and then.
        const std::size_t offset = trial % 3 == 0 ? 48 : 0;
        const std::size_t pool = trial % 3 == 0 ? 24 : 48;
        std::vector<Op> gens;
        const int n = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < n; ++k) {
            Op op = next() % 6 == 0 ? hall_test::Identity() : rotations[offset + next() % pool];
            // Two components in three are zero on average; the others are even twenty-fourths,
            // that is twelfths. On an identity rotation this makes a pure translation, or nothing
            // at all.
            for (int& t : op.t) t = 2 * static_cast<int>(next() % 12) * (next() % 3 == 0 ? 1 : 0);
            gens.push_back(op);
        }
        const Built b = Build(gens);
        if (b.Error) {
            EXPECT_FALSE(b.Message.empty());
            EXPECT_EQ(b.N_Ops, n);
            continue;
        }
        ++accepted;
        Expect_Group_Of_Generators(b);
    }
    // Guards against a build that refuses nearly every list, which the checks in the loop would
    // let pass.
    EXPECT_GT(accepted, 150);
}

TEST(BuildGroupFromGenerators, ArraysShorterThanTheGeneratorCount) {
    int system, centric, ibravl, n_generators;
    // Three generators are announced but the arrays hold two, so the call has to refuse and leave
    // the count at 3.
    int n_ops = 3;
    Rotation_List rot(2);
    Translation_List tr(2);
    std::string bravais, letter;
    Vec3 centre;
    Build_Group_From_Generators(system, centric, ibravl, n_ops, rot, tr, bravais, centre,
                                n_generators, letter);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(n_ops, 3);

    // No generators at all: the identity alone, arrays enlarged for the output.
    n_ops = 0;
    Rotation_List none;
    Translation_List none_t;
    Build_Group_From_Generators(system, centric, ibravl, n_ops, none, none_t, bravais, centre,
                                n_generators, letter);
    ASSERT_FALSE(Symmetry_Error);
    EXPECT_EQ(n_ops, 1);
    EXPECT_TRUE(none(1) == IMat3::identity());
    EXPECT_EQ(bravais, "aP");
}

// ---------------------------------------------------------------------------------------------
// Centring vectors.

struct Completed {
    // Leaves out the origin: a lattice with four points per cell has N = 3.
    int N = 0;
    std::vector<Vec3> Vectors;
    std::string Letter;
};

Completed Complete(std::vector<Vec3> in) {
    // Has exactly the size of the input, so a completed list that is longer relies on the call to
    // enlarge the array.
    Array<Vec3, 1> v(static_cast<int>(in.size()));
    for (std::size_t k = 0; k < in.size(); ++k) v(static_cast<int>(k) + 1) = in[k];
    Completed c;
    c.N = static_cast<int>(in.size());
    Complete_Centring_Vectors(c.N, v, c.Letter);
    for (int k = 1; k <= c.N; ++k) c.Vectors.push_back(v(k));
    return c;
}

// Compares components as they stand, without reducing by whole cells, so 0 does not match 1 and
// returned vectors must already lie within the cell.
bool Near(const Vec3& a, const Vec3& b) {
    for (int i = 1; i <= 3; ++i)
        if (std::abs(a(i) - b(i)) > 1e-5f) return false;
    return true;
}

TEST(CompleteCentringVectors, NamesAndCompletesCentrings) {
    const float third = 1.0f / 3.0f;
    // The flag is global and could still be set by an earlier test, which would spoil the check at
    // the end of this one.
    Clear_Symmetry_Error();
    EXPECT_EQ(Complete({}).Letter, "P");
    const Completed nulls = Complete({Vec3{}, Vec3{{1.0f, 0.0f, 2.0f}}});
    EXPECT_EQ(nulls.Letter, "P");
    EXPECT_EQ(nulls.N, 0);

    const Completed a = Complete({Vec3{{0.0f, 0.5f, 0.5f}}, Vec3{{0.0f, 0.5f, 0.5f}}});
    EXPECT_EQ(a.Letter, "A");
    EXPECT_EQ(a.N, 1);
    // Components are brought into the cell before the lattice is named: -1/2 becomes 1/2 here, and
    // 0.99995 counts as 0 in the next case.
    EXPECT_EQ(Complete({Vec3{{-0.5f, 0.5f, 0.0f}}}).Letter, "C");
    EXPECT_EQ(Complete({Vec3{{0.99995f, 0.5f, 0.5f}}}).Letter, "A");

    // Twice the vector is (4/3,2/3,2/3), reduced to (1/3,2/3,2/3); a third step returns to the
    // origin, so two vectors complete the lattice.
    const Completed r = Complete({Vec3{{2 * third, third, third}}});
    EXPECT_EQ(r.Letter, "R");
    ASSERT_EQ(r.N, 2);
    EXPECT_TRUE(Near(r.Vectors[1], Vec3{{third, 2 * third, 2 * third}}));

    const Completed f = Complete({Vec3{{0.0f, 0.5f, 0.5f}}, Vec3{{0.5f, 0.0f, 0.5f}}});
    EXPECT_EQ(f.Letter, "F");
    ASSERT_EQ(f.N, 3);
    EXPECT_TRUE(Near(f.Vectors[2], Vec3{{0.5f, 0.5f, 0.0f}}));

    const Completed z = Complete({Vec3{{third, third, 0.0f}}});
    EXPECT_EQ(z.Letter, "Z");
    ASSERT_EQ(z.N, 2);
    EXPECT_TRUE(Near(z.Vectors[1], Vec3{{2 * third, 2 * third, 0.0f}}));
    EXPECT_FALSE(Symmetry_Error);
}

// The completed list is closed under sums modulo whole cells.
TEST(CompleteCentringVectors, ClosureOfASupercellLattice) {
    const Completed z = Complete({Vec3{{0.25f, 0.0f, 0.0f}}, Vec3{{0.0f, 0.5f, 0.0f}}});
    EXPECT_EQ(z.Letter, "Z");
    ASSERT_EQ(z.N, 7);
    // The origin is put in by hand because the list omits it. Four steps along a and two along b
    // give eight points, and eight distinct entries also show that no vector is repeated.
    std::set<Op> points{hall_test::Identity()};
    for (const Vec3& v : z.Vectors)
        points.insert(hall_test::From_Matrix(IMat3::identity(), v).value());
    EXPECT_EQ(points.size(), 8u);
    EXPECT_TRUE(hall_test::Is_Closed(points));
}

// Whether every sum of two vectors of the list, and every vector, lies in the list modulo whole
// cells (the origin counting as in it).
bool Closed_Under_Sums(const std::vector<Vec3>& v) {
    // Brings the sum into the cell before comparing: floor also handles negative values, and a
    // component above 0.9994 becomes 0, so that rounding just below a whole cell still matches.
    // The limit of 0.0006 is far under the closest spacing tested here, 1/189 or about 0.0053.
    auto in_list = [&](Vec3 w) {
        for (int i = 1; i <= 3; ++i) {
            w(i) -= std::floor(w(i));
            if (w(i) > 0.9994f) w(i) = 0.0f;
        }
        if (std::abs(w(1)) + std::abs(w(2)) + std::abs(w(3)) < 0.0006f) return true;
        for (const Vec3& x : v)
            if (std::abs(w(1) - x(1)) + std::abs(w(2) - x(2)) + std::abs(w(3) - x(3)) < 0.0006f)
                return true;
        return false;
    };
    for (const Vec3& a : v)
        for (const Vec3& b : v) {
            Vec3 s;
            for (int i = 1; i <= 3; ++i) s(i) = a(i) + b(i);
            if (!in_list(s)) return false;
        }
    return true;
}

// Vectors whose multiples fill most of the room: the lattice is found in full, and the same
// however the generating vectors are split up.
TEST(CompleteCentringVectors, LatticesThatFillTheRoom) {
    Clear_Symmetry_Error();
    // 2/378 is 1/189, which takes 189 steps to return to the origin; without the origin 188
    // vectors remain.
    const Completed line = Complete({Vec3{{0.0f, 2.0f / 378.0f, 0.0f}}});
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(line.Letter, "Z");
    ASSERT_EQ(line.N, 188);
    EXPECT_TRUE(Near(line.Vectors[0], Vec3{{0.0f, 1.0f / 189.0f, 0.0f}}));
    EXPECT_TRUE(Closed_Under_Sums(line.Vectors));

    const Completed box =
        Complete({Vec3{{1.0f / 6.0f, 0.0f, 0.0f}}, Vec3{{0.0f, 1.0f / 4.0f, 0.0f}},
                  Vec3{{0.0f, 0.0f, 1.0f / 8.0f}}});
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    ASSERT_EQ(box.N, 6 * 4 * 8 - 1);
    EXPECT_TRUE(Closed_Under_Sums(box.Vectors));
    const Completed skew =
        Complete({Vec3{{1.0f / 6.0f, 1.0f / 4.0f, 1.0f / 8.0f}}, Vec3{{0.5f, 0.0f, 0.0f}}});
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_TRUE(Closed_Under_Sums(skew.Vectors));
    // The first vector returns to the origin after 24 steps, the least common multiple of 6, 4 and
    // 8. Before that, y and z are both whole only at steps 8 and 16, where x is 1/3 and 2/3, so
    // (1/2,0,0) is not among its multiples and doubles the 24 points to 48.
    EXPECT_EQ(skew.N, 47);
}

TEST(CompleteCentringVectors, ClosureBeyondTheRoomStops) {
    Clear_Symmetry_Error();
    // A step of 0.001 would need 1000 points to close. The list stops when every place beside the
    // origin is taken, and the error marks it as incomplete.
    const Completed c = Complete({Vec3{{0.001f, 0.0f, 0.0f}}});
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_FALSE(Symmetry_Error_Text.empty());
    EXPECT_EQ(c.N, Max_Lattice_Points - 1);
    EXPECT_EQ(c.Letter, "Z");
}

}  // namespace
}  // namespace quarnel
