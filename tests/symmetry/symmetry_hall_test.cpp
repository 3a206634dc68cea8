/*
 * Checks the reading of Hall symbols, the rotations behind their matrix symbols and the completion
 * of operator tables. Most symbol tests follow one path: a text is read into a reduced list, the
 * whole group is rebuilt from that list with its centre and centring, and the resulting set is
 * compared with properties of the group or with the same group reached by another route. Operators
 * are compared as integers, with translations in 24ths, so equality is exact. The table tests
 * bypass the reader and start from Seitz matrices, whose translations are in twelfths.
 */
#include "symmetry/symmetry_hall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "hall_group_check.h"
#include "numerics/fixed_text.h"
#include "symmetry/symmetry_lattice.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

using hall_test::Group;
using hall_test::Op;

// Outputs of one read together with its error state. The integers start at -1, which is no valid
// code or count, so an output left unwritten stands out. Centric is 1 without a centre, 2 with a
// centre at the origin and 0 with a centre elsewhere.
struct Hall_Result {
    int System = -1, Centric = -1, Ibravl = -1, N_Ops = -1, N_Generators = -1;
    // No reduced list needs more than 24 entries: the largest point group has 48 operations and a
    // centre, which halves them, and 432 has 24 without a centre.
    Rotation_List Rot = Rotation_List(24);
    Translation_List Tr = Translation_List(24);
    std::string Bravais;
    Vec3 Centre;
    bool Error = false;
    std::string Message;
};

Hall_Result Read(std::string_view text) {
    Hall_Result r;
    Read_Hall_Symbol(r.System, r.Centric, r.Ibravl, r.N_Ops, r.Rot, r.Tr, r.Bravais, r.Centre,
                     r.N_Generators, text);
    // The error state is global and the next read replaces it, so it is copied at once. Tests that
    // hold several results depend on this.
    r.Error = Symmetry_Error;
    r.Message = Symmetry_Error_Text;
    return r;
}

// Skips leading blanks and one minus sign and folds the case: "  -p 2yb" gives P. A character must
// follow them, so neither a blank text nor a lone minus sign may be passed.
char Lattice_Letter_Of(std::string_view hall) {
    // For an all-blank text the search gives npos. The minimum turns that into the length, the
    // most that remove_prefix may take.
    hall.remove_prefix(std::min(hall.find_first_not_of(' '), hall.size()));
    const char c = hall[0] == '-' ? hall[1] : hall[0];
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Expands the reduced list by the centre and the centring vectors of the letter. If no group comes
// back, the test is marked as failed and an empty set is returned, so the caller can go on without
// touching an empty optional.
Group Whole(const Hall_Result& r, char letter) {
    std::optional<Group> g = hall_test::Whole_Group(r.N_Ops, r.Rot, r.Tr, r.Centric, r.Centre,
                                                    hall_test::Centring_24(letter));
    EXPECT_TRUE(g.has_value());
    return g.value_or(Group{});
}

// The centring is taken from the symbol's own letter, not from r.Bravais, so a wrongly reported
// lattice cannot confirm itself. EXPECT is used because a fatal ASSERT cannot stand in a function
// that returns a value.
Group Whole_Of(std::string_view hall) {
    const Hall_Result r = Read(hall);
    EXPECT_FALSE(r.Error) << hall << ": " << r.Message;
    return Whole(r, Lattice_Letter_Of(hall));
}

Op Op_Of(std::string_view triplet) {
    return tables_test::Parse_Triplet(triplet).value();
}

// The reduced operator whose rotation is that of the triplet, or nullopt.
std::optional<Op> With_Rotation(const Hall_Result& r, std::string_view triplet) {
    // The translation of the triplet plays no part in the search: asking for "x,-y,-z" may return
    // x,-y,-z+1/6, which the caller then compares in full. The first match suffices, as a reduced
    // list holds each rotation once.
    const Op wanted = Op_Of(triplet);
    for (int k = 1; k <= r.N_Ops; ++k) {
        const std::optional<Op> op = hall_test::From_Matrix(r.Rot(k), r.Tr(k));
        if (op && op->w == wanted.w) return op;
    }
    return std::nullopt;
}

// SetUp runs before each test of the fixture, so each one finds the table loaded even when it is
// run alone.
class HallTable : public ::testing::Test {
  protected:
    void SetUp() override { Load_SpaceGroup_Table(); }
};

// Every tabulated symbol against what its row says of the group: the order of its point group,
// its centring, whether it is centrosymmetric and its crystal system, checked on the whole
// group built here from the reduced list.
TEST_F(HallTable, EveryTabulatedSymbolGivesAClosedGroupOfTheRightOrder) {
    // Indexed by the crystal system number less one. The h stands twice because trigonal and
    // hexagonal lattices share the letter.
    const std::string families = "amothhc";
    for (int row = 1; row <= SpaceGroup_Table_Rows; ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        SCOPED_TRACE(e.Hall_Symbol);
        const Hall_Result r = Read(e.Hall_Symbol);
        ASSERT_FALSE(r.Error) << r.Message;

        const char letter = Lattice_Letter_Of(e.Hall_Symbol);
        const std::string_view point_group = Point_Group_Names(e.Point_Group_Number);
        const int order = hall_test::Point_Group_Order(point_group);
        const bool centric = hall_test::Is_Centric_Point_Group(point_group);
        const int system = hall_test::Crystal_System_Of_Point_Group(e.Point_Group_Number);

        // The lattice code is the letter's place in this string, counted from 1: P gives 1, R
        // gives 6 and F gives 7.
        EXPECT_EQ(r.Ibravl, static_cast<int>(std::string_view("PABCIRF").find(letter)) + 1);
        EXPECT_EQ(r.System, system);
        const std::string bravais{families[static_cast<std::size_t>(system - 1)], letter};
        EXPECT_EQ(r.Bravais, bravais);
        // The reduced list keeps one operator of each pair related by the centre. For -P 2ab 2bc
        // it holds 4, and 4 * 2 is the order 8 of mmm.
        EXPECT_EQ(r.N_Ops * (centric ? 2 : 1), order);
        EXPECT_EQ(r.Centric != 1, centric);

        std::set<std::array<int, 9>> rotations;
        for (int k = 1; k <= r.N_Ops; ++k) {
            for (int i = 1; i <= 3; ++i) {
                // The range is half open so that each translation has a single form: a full cell
                // edge must appear as 0, not as 1.
                EXPECT_GE(r.Tr(k)(i), 0.0f);
                EXPECT_LT(r.Tr(k)(i), 1.0f);
            }
            // The translation is left at zero so that the set counts rotations only. Two entries
            // with one rotation and different translations would make it smaller than N_Ops.
            rotations.insert(hall_test::From_Matrix(r.Rot(k), Vec3{}).value().w);
        }
        EXPECT_EQ(static_cast<int>(rotations.size()), r.N_Ops);
        EXPECT_TRUE(r.Rot(1) == IMat3::identity());

        const Group g = Whole(r, letter);
        EXPECT_TRUE(hall_test::Is_Closed(g));
        // Each point group operation occurs once per centring vector, the null vector included:
        // mmm on an F lattice gives 8 * 4 = 32 operators.
        EXPECT_EQ(g.size(),
                  static_cast<std::size_t>(order) * hall_test::Centring_24(letter).size());
        EXPECT_EQ(hall_test::Has_Inversion(g), centric);
        // The centre is at the origin exactly when the whole group holds -x,-y,-z itself.
        EXPECT_EQ(r.Centric == 2, g.count(Op_Of("-x,-y,-z")) == 1);
        // The check runs one way only, since a centre at the origin needs no leading minus: P -1
        // has one too.
        if (e.Hall_Symbol[0] == '-') {
            EXPECT_EQ(r.Centric, 2);
        }
    }
}

// The group of the tabulated generators of each space group is that of its default setting:
// the first row of its number that is not origin choice 1.
TEST_F(HallTable, TabulatedSymbolsAgreeWithTheGeneratorTable) {
    for (int number = 1; number <= 230; ++number) {
        // The scan has no end test and relies on each number from 1 to 230 having a row.
        int row = 1;
        while (SpaceGroup_Table(row).Group_Number != number) ++row;
        // A single step suffices only if the row after origin choice 1 belongs to the same group.
        if (SpaceGroup_Table(row).Setting_Code == "1") ++row;
        const std::string& hall = SpaceGroup_Table(row).Hall_Symbol;
        SCOPED_TRACE(hall);
        std::string generators;
        Lookup_IT_Generators(std::to_string(number), generators);
        ASSERT_FALSE(Tables_Error);
        const std::optional<std::vector<Op>> ops = hall_test::Parse_Generators(generators);
        ASSERT_TRUE(ops.has_value()) << generators;
        // Whole sets are compared, so the symbol and the generator table may choose different
        // generators and different representatives modulo the centring.
        EXPECT_EQ(Whole_Of(hall), hall_test::Closure(*ops));
    }
}

TEST(HallSymbols, DescribedExamples) {
    struct Case {
        const char* symbol;
        int n_ops, centric, ibravl, n_generators;
        const char* bravais;
    };
    // n_ops is the reduced count, so -F 4vw 2vw 3 lists 24 of 48 operations. n_generators leaves
    // out a matrix symbol that is the inversion: P 2 2 -1n gives 2 and P -1 gives 0, while the 1
    // in -P 1 is counted.
    const Case cases[] = {
        {"P 1", 1, 1, 1, 1, "aP"},           {"-P 1", 1, 2, 1, 1, "aP"},
        {"P -1", 1, 2, 1, 0, "aP"},          {"P 2 2 -1n", 4, 0, 1, 2, "oP"},
        {"-P 2ab 2bc", 4, 2, 1, 2, "oP"},    {"P 61 2 (0 0 -1)", 12, 1, 1, 2, "hP"},
        {"-F 4vw 2vw 3", 24, 2, 7, 3, "cF"}, {"R 3 2\"", 6, 1, 6, 2, "hR"},
        {"P 3*", 3, 1, 1, 1, "hP"},          {"p 2yb", 2, 1, 1, 1, "mP"},
        {"P 4 2 3", 24, 1, 1, 3, "cP"},      {"-I 4bd 2c 3", 24, 2, 5, 3, "cI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const Hall_Result r = Read(c.symbol);
        ASSERT_FALSE(r.Error) << r.Message;
        EXPECT_EQ(r.N_Ops, c.n_ops);
        EXPECT_EQ(r.Centric, c.centric);
        EXPECT_EQ(r.Ibravl, c.ibravl);
        EXPECT_EQ(r.N_Generators, c.n_generators);
        EXPECT_EQ(r.Bravais, c.bravais);
    }
}

TEST(HallSymbols, CentreOffTheOriginIsHalfTheTranslationOfTheInversion) {
    const Hall_Result r = Read("P 2 2 -1n");
    // The n makes the inversion -x+1/2,-y+1/2,-z+1/2, and the point it leaves fixed is 1/4 on each
    // axis.
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(r.Centre(i), 0.25f);
    const Hall_Result origin = Read("-P 2ab 2bc");
    EXPECT_TRUE(origin.Centre == Vec3{});
}

// An inversion whose translation is a centring vector is the inversion at the origin combined
// with that centring.
TEST(HallSymbols, InversionTranslatedByACentringVectorIsAtTheOrigin) {
    // In the first symbol, halving the translation (1/2,0,1/2) would put the centre at
    // (1/4,0,1/4). That vector is the B centring, however, so the group also holds -x,-y,-z and
    // the origin is the centre to report.
    for (const char* symbol : {"B 2ab 2c -1ac", "C 2bc 2n -1ab", "I 2 2 -1n", "F 2 2 -1bc"}) {
        const Hall_Result r = Read(symbol);
        ASSERT_FALSE(r.Error) << symbol << r.Message;
        EXPECT_EQ(r.Centric, 2) << symbol;
        EXPECT_TRUE(r.Centre == Vec3{}) << symbol;
    }
    // A translation that is no lattice vector keeps the centre where it is.
    const Hall_Result shifted = Read("C 2 2 -1bc");
    // The C centring is (1/2,1/2,0), so the translation (0,1/2,1/2) cannot be removed and its half
    // remains as the centre.
    EXPECT_EQ(shifted.Centric, 0);
    EXPECT_FLOAT_EQ(shifted.Centre(2), 0.25f);
    EXPECT_FLOAT_EQ(shifted.Centre(3), 0.25f);
}

TEST(HallSymbols, ScrewsAxesAndOriginShiftsInTwelfths) {
    // An origin shift v changes the translation of a rotation R by v - Rv. That is nothing along a
    // direction R keeps and 2v along one it reverses, which is why the sixfold screw and the
    // twofold respond differently to the same shift.
    const Hall_Result p61 = Read("P 61 2 (0 0 -1)");
    // The sixfold screw keeps 1/6 along c; the shifted twofold along the prime axis moves by
    // -2/12, reported in the cell as 5/6.
    EXPECT_EQ(With_Rotation(p61, "x-y,x,z"), Op_Of("x-y,x,z+1/6"));
    EXPECT_EQ(With_Rotation(p61, "-y,-x,-z"), Op_Of("-y,-x,-z+5/6"));

    // The shift (0 0 1) is 1/12 of c: a twofold along a then moves by twice that.
    EXPECT_EQ(With_Rotation(Read("P 2x (0 0 1)"), "x,-y,-z"), Op_Of("x,-y,-z+1/6"));
    // Negative translations come back into the cell: (1/12, -1/12, 0) is reported as
    // (1/12, 11/12, 0), here in 24ths.
    Op p4 = Op_Of("-y,x,z");
    p4.t = {2, 22, 0};
    EXPECT_EQ(With_Rotation(Read("P 4 (1 0 0)"), "-y,x,z"), p4);

    EXPECT_EQ(With_Rotation(Read("P 3*"), "z,x,y"), Op_Of("z,x,y"));
    // The digit after the order is a screw component along the axis, that digit divided by the
    // order: 1/4 for 41, 5/6 for 65 and 2/3 for 32.
    EXPECT_EQ(With_Rotation(Read("P 41"), "-y,x,z"), Op_Of("-y,x,z+1/4"));
    EXPECT_EQ(With_Rotation(Read("P 65"), "x-y,x,z"), Op_Of("x-y,x,z+5/6"));
    EXPECT_EQ(With_Rotation(Read("P 32"), "-y,x-y,z"), Op_Of("-y,x-y,z+2/3"));
    EXPECT_EQ(With_Rotation(Read("P 2yb"), "-x,y,-z"), Op_Of("-x,y+1/2,-z"));
}

TEST(HallSymbols, CaseBlanksAndLengthOfTheText) {
    // The spellings are compared as whole groups, so they need only describe the same set of
    // operators.
    const Group p21 = Whole_Of("P 2yb");
    EXPECT_EQ(Whole_Of("p 2yb"), p21);
    EXPECT_EQ(Whole_Of("   P 2yb"), p21);
    // Only the first 16 characters are read.
    EXPECT_EQ(Whole_Of("P 2yb           3"), p21);
}

// A centre of symmetry follows the origin shift like every other operator.
TEST(HallSymbols, OriginShiftMovesTheCentre) {
    // The shift is 3/12 = 1/4 of c. The inversion is moved by twice that, to -z+1/2, so its centre
    // lies at 1/4 and Centric becomes 0 in spite of the leading minus.
    const Hall_Result r = Read("-P 1 (0 0 3)");
    ASSERT_FALSE(r.Error) << r.Message;
    EXPECT_EQ(r.Centric, 0);
    EXPECT_FLOAT_EQ(r.Centre(3), 0.25f);
    EXPECT_EQ(Whole(r, 'P'), hall_test::Closure({Op_Of("-x,-y,-z+1/2")}));
}

// Improper matrix symbols may spell a centrosymmetric group: the reduced list still holds one
// operator per coset of the centre.
TEST(HallSymbols, ImproperGeneratorsOfCentrosymmetricGroups) {
    const Hall_Result mmm = Read("-P 2 -2");
    ASSERT_FALSE(mmm.Error) << mmm.Message;
    EXPECT_EQ(mmm.N_Ops, 4);
    EXPECT_EQ(Whole(mmm, 'P'), Whole_Of("-P 2 2"));

    // Here the centre comes from the generators alone: -x,-y,z times the mirror x,y,-z is
    // -x,-y,-z. The four operators therefore reduce to two, with the centre at the origin.
    const Hall_Result p2m = Read("P 2 -2z");
    ASSERT_FALSE(p2m.Error) << p2m.Message;
    EXPECT_EQ(p2m.N_Ops, 2);
    EXPECT_EQ(p2m.Centric, 2);
    EXPECT_EQ(Whole(p2m, 'P'), Whole_Of("-P 2"));
}

TEST(HallSymbols, MalformedSymbolsReportAndLeaveTheLatticeAlone) {
    // Some of these are well spelled but impossible. In C 4x the fourfold axis along a takes the
    // centring (1/2,1/2,0) to (1/2,0,1/2), which is no vector of a C lattice. Blanks are skipped
    // before the lattice letter, but a doubled one after it, as in "P  2", is refused.
    const char* const symbols[] = {
        "",        "-",           "Q 2",      "P  2",        "P 5",           "P 21",
        "P 2q",    "P 2'",        "P 3 2*",   "P 45",        "P 1a",          "P 3*1",
        "P2",      "P 2 2 2 2 2", "P 2 (0 0", "P 2 (0 0 x)", "P 2 (0 0 1 1)", "P 2 (0 0)",
        "P 2 -1q", "P 2 -1 2",    "P 3 4x",   "P 2 2 2 2",   "P 2 2c 2",      "P 1 2",
        "C 4x",    "I 3",
    };
    for (const char* symbol : symbols) {
        SCOPED_TRACE(symbol);
        // The lattice is global state. Setting F before each read gives a known state, letter F
        // with 4 lattice points, that a refused symbol must leave as it was.
        Make_Centring_Vectors("F");
        const Hall_Result r = Read(symbol);
        EXPECT_TRUE(r.Error);
        EXPECT_FALSE(r.Message.empty());
        EXPECT_EQ(r.N_Ops, 0);
        EXPECT_EQ(Lattice_Letter, "F");
        EXPECT_EQ(Lattice_Point_Count, 4);
    }
    EXPECT_EQ(Read("Q 2").Message, " IBRAVL is Equal Zero");
    // The threefold on hexagonal axes and the fourfold along a generate an infinite group, so the
    // operator table overflows instead of closing.
    EXPECT_EQ(Read("P 3 4x").Message, " Dimension of Table exceeded (II)");
}

// Texts made of the characters of the notation: every one is either read into a reduced list
// whose whole group is closed, with one operator per rotation, or refused with a message.
TEST(HallSymbols, ArbitraryTextsGiveGroupsOrMessages) {
    // Characters that occur more than once, such as P, the minus sign and the blank, are drawn
    // more often.
    const std::string alphabet = "PPICFR-- 234661XYZ'\"*abcnuvwd(0 1-)";
    // A fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        // The arithmetic wraps modulo 2^32, which is well defined for unsigned types. The low 8
        // bits are dropped because they repeat with short periods in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int accepted = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        // Half of the texts start with a valid lattice, so that more of them get as far as the
        // matrix symbols. With up to 13 drawn characters the longest text has 15, within the 16
        // that are read.
        std::string text = trial % 2 == 0 ? "P " : "";
        const std::size_t length = next() % 14;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
        SCOPED_TRACE(text);
        const Hall_Result r = Read(text);
        if (r.Error) {
            EXPECT_FALSE(r.Message.empty());
            EXPECT_EQ(r.N_Ops, 0);
            continue;
        }
        ++accepted;
        std::set<std::array<int, 9>> rotations;
        for (int k = 1; k <= r.N_Ops; ++k)
            rotations.insert(hall_test::From_Matrix(r.Rot(k), Vec3{}).value().w);
        EXPECT_EQ(static_cast<int>(rotations.size()), r.N_Ops);
        const Group g = Whole(r, Lattice_Letter_Of(Fixed_Text(text, 16)));
        EXPECT_TRUE(hall_test::Is_Closed(g));
        EXPECT_EQ(hall_test::Has_Inversion(g), r.Centric != 1);
    }
    // Without this bound the test would also pass if every text were refused.
    EXPECT_GT(accepted, 50);
}

TEST(HallSymbols, SmallOutputArraysAreEnlarged) {
    Hall_Result r;
    // Read is of no use here, as it passes lists that already have room for 24. P 4 2 3 has no
    // centre and needs all 24 entries.
    r.Rot = Rotation_List(1);
    r.Tr = Translation_List();
    Read_Hall_Symbol(r.System, r.Centric, r.Ibravl, r.N_Ops, r.Rot, r.Tr, r.Bravais, r.Centre,
                     r.N_Generators, "P 4 2 3");
    ASSERT_FALSE(Symmetry_Error);
    EXPECT_EQ(r.N_Ops, 24);
    EXPECT_GE(r.Rot.extent(), 24);
    EXPECT_GE(r.Tr.extent(), 24);
}

// ---------------------------------------------------------------------------------------------
// The rotations of the matrix symbols.

TEST(HallReferenceRotations, OrderAxisAndDeterminant) {
    // The direction is a vector the rotation must leave unchanged, written in the cell axes.
    struct Case {
        int order;
        char axis, first;
        IVec3 direction;
    };
    // The first axis matters only for the two quote marks: with x, the single quote gives the
    // diagonal b-c and the double quote b+c. For a named axis it has no effect, as {6, 'z', 'x'}
    // shows.
    const Case cases[] = {
        {1, 'z', 'z', {{0, 0, 1}}},   {2, 'x', 'z', {{1, 0, 0}}},   {2, 'y', 'z', {{0, 1, 0}}},
        {2, 'z', 'z', {{0, 0, 1}}},   {2, '\'', 'x', {{0, 1, -1}}}, {2, '\'', 'y', {{1, 0, -1}}},
        {2, '\'', 'z', {{1, -1, 0}}}, {2, '\'', '*', {{1, -1, 0}}}, {2, '"', 'x', {{0, 1, 1}}},
        {2, '"', 'y', {{1, 0, 1}}},   {2, '"', 'z', {{1, 1, 0}}},   {3, 'x', 'z', {{1, 0, 0}}},
        {3, 'y', 'z', {{0, 1, 0}}},   {3, 'Z', 'z', {{0, 0, 1}}},   {3, '*', 'z', {{1, 1, 1}}},
        {4, 'x', 'z', {{1, 0, 0}}},   {4, 'y', 'z', {{0, 1, 0}}},   {4, 'z', 'z', {{0, 0, 1}}},
        {6, 'x', 'z', {{1, 0, 0}}},   {6, 'y', 'z', {{0, 1, 0}}},   {6, 'z', 'x', {{0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + c.axis + c.first);
        IMat3 r;
        ASSERT_TRUE(Hall_Reference_Rotation(c.order, c.axis, c.first, r));
        Op op;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) op.w[3 * i + j] = r(i + 1, j + 1);
        EXPECT_EQ(tables_test::Determinant(op), 1);
        Op power = op;
        // No lower power may be the identity. Checking the last power alone would accept a twofold
        // rotation as a sixfold one, since its sixth power is the identity too.
        for (int k = 1; k < c.order; ++k) {
            EXPECT_NE(power, hall_test::Identity());
            power = tables_test::Product(power, op);
        }
        EXPECT_EQ(power, hall_test::Identity());
        // The matrix times the direction must give the direction back, which for a proper rotation
        // other than the identity fixes the axis.
        for (int i = 1; i <= 3; ++i) {
            int image = 0;
            for (int j = 1; j <= 3; ++j) image += r(i, j) * c.direction(j);
            EXPECT_EQ(image, c.direction(i));
        }
    }
}

TEST(HallReferenceRotations, PairingsOutsideTheNotation) {
    struct Case {
        int order;
        char axis, first;
    };
    // The star goes with order 3 only and the quotes with order 2 only. Even then the preceding
    // axis must suit: a star before the double quote is refused, though it is accepted before the
    // single quote.
    const Case cases[] = {{1, '\'', 'z'}, {1, '*', 'z'}, {2, '*', 'z'},  {2, '\'', '\''},
                          {2, '\'', '"'}, {2, '"', '*'}, {3, '\'', 'z'}, {3, '"', 'z'},
                          {4, '*', 'z'},  {6, '"', 'z'}, {5, 'z', 'z'},  {2, 'q', 'z'}};
    for (const Case& c : cases) {
        // Seven times the identity is no rotation, so any write to the matrix by a refused call
        // would show.
        const IMat3 untouched = IMat3::from_rows({{7, 0, 0}, {0, 7, 0}, {0, 0, 7}});
        IMat3 r = untouched;
        EXPECT_FALSE(Hall_Reference_Rotation(c.order, c.axis, c.first, r))
            << c.order << c.axis << c.first;
        EXPECT_TRUE(r == untouched);
    }
}

// ---------------------------------------------------------------------------------------------
// Completion of operator tables.

Seitz_Matrix Seitz(std::string_view triplet) {
    const Op op = Op_Of(triplet);
    // The loops fill only the first three rows; the last row of the Seitz matrix stays that of the
    // identity.
    Seitz_Matrix s = Seitz_Matrix::identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) s(i + 1, j + 1) = op.w[3 * i + j];
        // Translations go from 24ths to twelfths: 1/6 is 4 and becomes 2. An odd value such as 3,
        // for 1/8, would be cut by the integer division, so it fails the test here.
        EXPECT_EQ(op.t[i] % 2, 0) << triplet;
        s(i + 1, 4) = op.t[i] / 2;
    }
    return s;
}

// Entry 1 is the identity and the generators follow from entry 2 in the order given. Later checks
// look them up at these places.
Operator_Table Table_Of(std::initializer_list<const char*> generators) {
    Operator_Table t;
    t.Entries(1) = Seitz_Matrix::identity();
    t.N_Entries = 1;
    for (const char* g : generators) t.Entries(++t.N_Entries) = Seitz(g);
    return t;
}

// Inverse of Seitz: twelfths are doubled to 24ths. The reduction to the cell lets entries that
// differ by whole cell translations compare equal.
Op Op_Of(const Seitz_Matrix& s) {
    Op op;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) op.w[3 * i + j] = s(i + 1, j + 1);
        op.t[i] = 2 * s(i + 1, 4);
    }
    tables_test::Reduce(op);
    return op;
}

// The table times its centring translations, and the group generated by both, built here.
void Expect_Table_Is_Group(const Operator_Table& t, const std::vector<Op>& centring,
                           std::initializer_list<const char*> generators) {
    // The centring list must hold the identity, or the table's own entries would be missing from
    // the products. For an F lattice, 24 entries and 4 vectors give 96 operators.
    Group whole;
    std::set<std::array<int, 9>> rotations;
    for (int k = 1; k <= t.N_Entries; ++k) {
        rotations.insert(Op_Of(t.Entries(k)).w);
        for (const Op& c : centring) whole.insert(tables_test::Product(c, Op_Of(t.Entries(k))));
    }
    // Two entries that differ by a centring vector would give the same products, and the set would
    // merge them unnoticed. Counting the rotations reveals such a repeat.
    EXPECT_EQ(static_cast<int>(rotations.size()), t.N_Entries);
    std::vector<Op> gens = centring;
    for (const char* g : generators) gens.push_back(Op_Of(g));
    EXPECT_EQ(whole, hall_test::Closure(gens));
    EXPECT_EQ(Op_Of(t.Entries(1)), hall_test::Identity());
}

TEST(CompleteOperatorTable, ClosesKnownGeneratorSets) {
    Operator_Table p422 = Table_Of({"-y,x,z", "x,-y,-z"});
    EXPECT_EQ(Complete_Operator_Table(p422, 'P', false), Table_Completion::Complete);
    EXPECT_EQ(p422.N_Entries, 8);
    EXPECT_EQ(Op_Of(p422.Entries(2)), Op_Of("-y,x,z"));
    EXPECT_EQ(Op_Of(p422.Entries(3)), Op_Of("x,-y,-z"));
    Expect_Table_Is_Group(p422, {hall_test::Identity()}, {"-y,x,z", "x,-y,-z"});

    Operator_Table p432 = Table_Of({"z,x,y", "-y,x,z"});
    EXPECT_EQ(Complete_Operator_Table(p432, 'P', true), Table_Completion::Complete);
    EXPECT_EQ(p432.N_Entries, 24);
    Expect_Table_Is_Group(p432, {hall_test::Identity()}, {"z,x,y", "-y,x,z"});

    // F 41 3 2: no entry may differ from another by a face-centring translation only.
    Operator_Table f4132 = Table_Of({"-y+1/4,x+1/4,z+1/4", "x,-y,-z", "z,x,y"});
    EXPECT_EQ(Complete_Operator_Table(f4132, 'F', false), Table_Completion::Complete);
    EXPECT_EQ(f4132.N_Entries, 24);
    Expect_Table_Is_Group(f4132, hall_test::Centring_24('F'),
                          {"-y+1/4,x+1/4,z+1/4", "x,-y,-z", "z,x,y"});
}

TEST(CompleteOperatorTable, PowersComeRightAfterTheGenerators) {
    // One sixfold screw fills the whole table: the identity, the generator, then its powers 2 to
    // 5. Entry 4 is the third power, -x,-y,z+1/2.
    Operator_Table t = Table_Of({"x-y,x,z+1/6"});
    ASSERT_EQ(Complete_Operator_Table(t, 'P', true), Table_Completion::Complete);
    ASSERT_EQ(t.N_Entries, 6);
    Op power = Op_Of("x-y,x,z+1/6");
    for (int k = 2; k <= 6; ++k) {
        EXPECT_EQ(Op_Of(t.Entries(k)), power);
        power = tables_test::Product(power, Op_Of("x-y,x,z+1/6"));
    }
}

TEST(CompleteOperatorTable, CentringVectorsOfAZLattice) {
    // Hexagonal axes with the centring (2/3,1/3,0), (1/3,2/3,0).
    const std::vector<IVec3> z = {IVec3{{8, 4, 0}}, IVec3{{4, 8, 0}}};
    // The vectors passed to the completion are in twelfths, 8/12 = 2/3, and leave out the null
    // vector. The check below takes them in 24ths, 16/24, with the identity added. The 12 entries
    // and 3 lattice points make 36 operators.
    Operator_Table t = Table_Of({"x-y+2/3,x+1/3,z", "y,x,-z"});
    ASSERT_EQ(Complete_Operator_Table(t, 'Z', true, z), Table_Completion::Complete);
    EXPECT_EQ(t.N_Entries, 12);
    Expect_Table_Is_Group(t,
                          {hall_test::Identity(), hall_test::Translation_24(16, 8, 0),
                           hall_test::Translation_24(8, 16, 0)},
                          {"x-y+2/3,x+1/3,z", "y,x,-z"});
}

TEST(CompleteOperatorTable, InfiniteGroupsFillTheTable) {
    // A threefold on hexagonal axes and a fourfold along a suit no common cell, so their products
    // never close.
    Operator_Table products = Table_Of({"-y,x-y,z", "x,-z,y"});
    EXPECT_EQ(Complete_Operator_Table(products, 'P', false), Table_Completion::Full_In_Products);
    EXPECT_EQ(products.N_Entries, Max_Table_Operators);

    // Sixfold axes along a, b and c, a threefold along the body diagonal, fourfold axes and a
    // twofold screw: the powers alone need a 25th entry.
    Operator_Table powers = Table_Of(
        {"x-y,x,z", "x,y-z,y", "z,y,-x+z", "z,x,y", "x,-z,y", "z,y,-x", "-y,x,z", "-x,-y,z+1/2"});
    EXPECT_EQ(Complete_Operator_Table(powers, 'P', true), Table_Completion::Full_In_Powers);
    EXPECT_EQ(powers.N_Entries, Max_Table_Operators);

    // A shear has no finite order: its powers grow until they count as filling the table.
    Operator_Table shear = Table_Of({"x+y,y,z"});
    // The powers run x+y, x+2y, x+3y and so on without reaching the identity, yet the code
    // expected is Full_In_Products, unlike the case above.
    EXPECT_EQ(Complete_Operator_Table(shear, 'P', true), Table_Completion::Full_In_Products);
}

}  // namespace
}  // namespace quarnel
