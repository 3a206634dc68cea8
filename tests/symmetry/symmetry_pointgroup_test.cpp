/*
 * Derives crystal system, Laue class, point group and lattice letter from symmetry operators and
 * compares them with known answers. The small tests pack handwritten triplets into a record and
 * pass it through the derivation. The large test reads the general positions of 230 groups from a
 * data file and checks each group against the space-group table. Errors, the lattice letter and
 * the lattice point count come back through globals that later calls overwrite, so expectations on
 * them must directly follow the call they belong to.
 */
#include "symmetry/symmetry_pointgroup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/op_triplets.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_reference.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

using test_groups::From_Reference;
using test_groups::Op;

// Fills in just the fields set here, the rest keeping their defaults. Multiplicity equals the
// number of operators passed even for a centric group, so the inversion images are told by the
// centring code alone. The vector counts from 0 and Operators from 1, hence the k - 1.
SpaceGroup_Record Reduced_Group(const std::vector<Sym_Operator_Record>& ops, int centring,
                                bool hexagonal) {
    SpaceGroup_Record g;
    g.Num_Reduced_Ops = g.Multiplicity = static_cast<int>(ops.size());
    g.Centring = centring;
    g.Hexagonal = hexagonal;
    g.Operators.resize(g.Multiplicity);
    for (int k = 1; k <= g.Multiplicity; ++k) g.Operators(k) = ops[k - 1];
    return g;
}

// Takes a braced list of triplets and hands the parsed operators to the overload above. A plain
// array such as p422 does not convert to an initializer_list and must be turned into a vector
// first.
SpaceGroup_Record Reduced_Group(std::initializer_list<const char*> texts, int centring,
                                bool hexagonal = false) {
    std::vector<Sym_Operator_Record> ops;
    for (const char* t : texts) ops.push_back(Op(t));
    return Reduced_Group(ops, centring, hexagonal);
}

// Both names start as "old", so a derivation that leaves a name untouched shows up as "old" and
// cannot be mistaken for the empty result that stands for "not determined".
std::pair<std::string, std::string> Derive(const SpaceGroup_Record& g) {
    std::string laue = "old", point_group = "old";
    Derive_Laue_And_Point_Group(g, laue, point_group);
    return {laue, point_group};
}

using Names = std::pair<std::string, std::string>;

TEST(NameLookups, LaueAndPointGroupNumbers) {
    EXPECT_EQ(Find_Laue_Index("m3m"), 14);
    EXPECT_EQ(Find_Laue_Index("m3"), 13);
    // Leading blanks are skipped, but the rest must be a whole name: "-3m" gives 0 although "-3m1"
    // and "-3m R" are both found. The value 0 means no match, since the indices start at 1.
    EXPECT_EQ(Find_Laue_Index("  -3"), 8);
    EXPECT_EQ(Find_Laue_Index("-3m"), 0);
    EXPECT_EQ(Find_Laue_Index("-3m1"), 9);
    EXPECT_EQ(Find_Laue_Index("-3m R"), 7);
    EXPECT_EQ(Find_Laue_Index(""), 0);
    EXPECT_EQ(Find_Point_Group_Index("m3"), 36);
    EXPECT_EQ(Find_Point_Group_Index("m3m"), 39);
    EXPECT_EQ(Find_Point_Group_Index("6/mmm"), 34);
    // Trailing blanks do not count. Only the first five characters take part, so "4/mmmx" is cut
    // to "4/mmm" and found, while "4/mm" has no entry of its own and is not accepted as a prefix.
    EXPECT_EQ(Find_Point_Group_Index("-4m2   "), 17);
    EXPECT_EQ(Find_Point_Group_Index("4/mmmx"), 18);  // five characters compared
    EXPECT_EQ(Find_Point_Group_Index("4/mm"), 0);
}

TEST(LaueAndPointGroup, TetragonalSettingsAndCentricity) {
    const char* p422[] = {"x,y,z",   "-x,-y,z", "-y,x,z", "y,-x,z",
                          "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z"};
    std::vector<Sym_Operator_Record> ops;
    for (const char* t : p422) ops.push_back(Op(t));
    // The same eight rotations of 422 give 4/mmm under codes 0 and 2, which both mean centric, and
    // stay 422 only under code 1. Code 0 is a centre away from the origin, code 2 a centre at the
    // origin.
    EXPECT_EQ(Derive(Reduced_Group(ops, 0, false)), Names("4/mmm", "4/mmm"));
    EXPECT_EQ(Derive(Reduced_Group(ops, 2, false)), Names("4/mmm", "4/mmm"));
    EXPECT_EQ(Derive(Reduced_Group(ops, 1, false)), Names("4/mmm", "422"));

    // -4m2 when the mirrors are normal to a and b, -42m when normal to [110] and [1-10],
    // whichever mirror comes first.
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x,y,z", "x,-y,z",
                                    "-y,-x,-z", "y,x,-z"},
                                   1)),
              Names("4/mmm", "-4m2"));
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-y,-x,z", "y,x,z",
                                    "-x,y,-z", "x,-y,-z"},
                                   1)),
              Names("4/mmm", "-42m"));
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "x,-y,z", "-x,y,z",
                                    "-y,-x,-z", "y,x,-z"},
                                   1)),
              Names("4/mmm", "-4m2"));
}

TEST(LaueAndPointGroup, TrigonalOnHexagonalAxes) {
    // The two-fold axis of -y,-x,-z runs along [1-10], because (1,-1,0) maps onto itself. Axes in
    // this direction give 312 with Laue class -31m.
    EXPECT_EQ(
        Derive(Reduced_Group(
            {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 1, true)),
        Names("-31m", "312"));
    // Here y,x,-z keeps (1,1,0) and x-y,-y,-z keeps (1,0,0), so the axes lie along the cell edges
    // and their equivalents, which gives 32 and Laue class -3m.
    EXPECT_EQ(
        Derive(Reduced_Group(
            {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z", "y,x,-z", "-x,-x+y,-z"}, 1, true)),
        Names("-3m", "32"));
    // The mirror y,x,z turns (1,-1,0) into (-1,1,0), so its normal is [1-10] and the setting is
    // 31m. The later case with x-y,-y,z first has the normal [120] and must give the same name.
    EXPECT_EQ(Derive(Reduced_Group(
                  {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,z", "x-y,-y,z", "-x,-x+y,z"}, 1, true)),
              Names("-31m", "31m"));
    // Any two-fold axis or mirror of a set tells the setting, not only the first of the set.
    EXPECT_EQ(
        Derive(Reduced_Group(
            {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x+y,y,-z", "-y,-x,-z", "x,x-y,-z"}, 1, true)),
        Names("-31m", "312"));
    EXPECT_EQ(Derive(Reduced_Group(
                  {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,z", "y,x,z", "-x,-x+y,z"}, 1, true)),
              Names("-31m", "31m"));
    // Both twelve-operator sets contain the mirror x,y,-z and three two-fold axes, so counts alone
    // cannot separate them. Axes along [100] and [110] mean -62m, while axes along [120] and
    // [1-10] in the next set mean -6m2.
    EXPECT_EQ(Derive(Reduced_Group(
                  {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z",
                   "x-y,-y,-z", "y,x,-z", "-x,-x+y,-z", "y,x,z", "x-y,-y,z", "-x,-x+y,z"},
                  1, true)),
              Names("6/mmm", "-62m"));
    EXPECT_EQ(Derive(Reduced_Group(
                  {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z",
                   "-x+y,y,-z", "-y,-x,-z", "x,x-y,-z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"},
                  1, true)),
              Names("6/mmm", "-6m2"));
    // Centric, with the mirrors among the reduced operators, and without them.
    EXPECT_EQ(Derive(Reduced_Group(
                  {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"}, 2, true)),
              Names("-3m", "-3m"));
    // With a centric code and two-fold axes instead of mirrors among the reduced operators, both
    // names come back empty. This is not an error, and the test of all the groups relies on the
    // blank result to know when to swap axes for mirrors.
    EXPECT_EQ(
        Derive(Reduced_Group(
            {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"}, 2, true)),
        Names("", ""));
    EXPECT_FALSE(Symmetry_Error);
}

TEST(LaueAndPointGroup, OrthorhombicSettingsAndFailures) {
    // The three orthorhombic cases differ in the direction of the single two-fold axis: along c it
    // is mm2, along a it is 2mm, along b it is m2m.
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"}, 1)),
              Names("mmm", "mm2"));
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "x,-y,-z", "x,-y,z", "x,y,-z"}, 1)),
              Names("mmm", "2mm"));
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "-x,y,-z", "x,y,-z", "-x,y,z"}, 1)),
              Names("mmm", "m2m"));
    // A two-fold axis that only hexagonal axes have.
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "x-y,-y,-z", "-x,-x+y,z", "x,y,-z"}, 1, true)),
              Names("mmm", "mm2"));
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_NE(Symmetry_Error_Text.find("P m -3 m"), std::string::npos);

    EXPECT_EQ(Derive(SpaceGroup_Record{}), Names("", ""));
    EXPECT_EQ(Symmetry_Error_Text, " No symmetry operators are given");
    // The matrix becomes upper triangular with diagonal 2, 1, 1. Its determinant is 2 and its
    // trace 4, which no crystallographic rotation has, so the type cannot be determined.
    SpaceGroup_Record bad = Reduced_Group({"x,y,z"}, 1);
    bad.Operators(1).Rotation(1, 2) = 1;
    bad.Operators(1).Rotation(1, 1) = 2;
    EXPECT_EQ(Derive(bad), Names("", ""));
    EXPECT_EQ(Symmetry_Error_Text, " Rotation Not Determined");
    // Counts of no group: no result and no error.
    EXPECT_EQ(Derive(Reduced_Group({"x,y,z", "-x,-y,-z"}, 1)), Names("", ""));
    EXPECT_FALSE(Symmetry_Error);
}

TEST(CrystalSystem, FromRotationsAndTexts) {
    // Starting values that no classification returns make sure the first call really writes both
    // outputs.
    int system = -5;
    std::string letter = "?";
    Array<IMat3, 1> r(6);
    r(1) = IMat3::identity();
    // The first argument says how many matrices to look at. The array has room for six, and its
    // unused tail must not influence the result.
    Classify_Crystal_System(1, r, system, letter);
    EXPECT_EQ(system, 1);
    EXPECT_EQ(letter, "a");
    const char* four[] = {"x,y,z", "-x,-y,z", "-y,x,z", "y,-x,z"};
    for (int k = 1; k <= 4; ++k) r(k) = Op(four[k - 1]).Rotation;
    Classify_Crystal_System(4, r, system, letter);
    EXPECT_EQ(system, 4);
    EXPECT_EQ(letter, "t");
    Array<std::string, 1> six(6);
    const char* rotations6[] = {"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z"};
    for (int k = 1; k <= 6; ++k) six(k) = rotations6[k - 1];
    Classify_Crystal_System_Texts(6, six, system, letter);
    EXPECT_EQ(system, 6);
    EXPECT_EQ(letter, "h");

    // The flag is global, so it is cleared first; otherwise an error left by an earlier call would
    // satisfy the expectation below.
    Clear_Symmetry_Error();
    r(2) = IMat3{};
    Classify_Crystal_System(2, r, system, letter);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " Axes rotation wrong");
    EXPECT_EQ(system, 6);  // unchanged
    // No operators at all counts as triclinic, even though the zero matrix that has just failed is
    // still in the array.
    Classify_Crystal_System(0, r, system, letter);
    EXPECT_EQ(system, 1);
}

TEST(LatticeLetterFromVectors, IgnoresUnmatchedVectors) {
    struct Case {
        std::vector<Vec3> v;
        const char* letter;
    };
    const Case cases[] = {
        {{}, "P"},
        {{{{0, 0.5f, 0.5f}}, {{0.5f, 0, 0.5f}}}, "F"},
        {{{{0.5f, 0.5f, 0.5f}}}, "I"},
        {{{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, {{1.0f / 3, 2.0f / 3, 2.0f / 3}}}, "R"},
        {{{{0.1f, 0, 0}}}, "P"},
        {{{{0.1f, 0, 0}}, {{0.5f, 0.5f, 0}}}, "C"},
        {{{{0.5f, 0.5f, 0.5f}}, {{0, 0.5f, 0.5f}}}, "I"},
    };
    // The list holds centring vectors without the origin, so an empty one means P. A vector that
    // fits no lattice, such as (0.1,0,0), must neither raise a false letter nor hide a valid one
    // that follows it.
    for (const Case& c : cases) {
        Array<Vec3, 1> list(static_cast<int>(c.v.size()));
        for (int k = 1; k <= list.size(); ++k) list(k) = c.v[k - 1];
        std::string letter;
        Lattice_Letter_From_Vectors(list.size(), list, letter);
        EXPECT_EQ(letter, c.letter);
    }
}

// ---------------------------------------------------------------------------------------------
// All 230 groups in their standard settings: the crystal system, Laue class, point group,
// lattice and centre of symmetry derived from the general positions against the tabulated
// names, the group numbers of the crystal systems and the lattice letter of the symbol.

struct Standard_Group {
    std::vector<Sym_Operator_Record> positions;  // one per coset of the centring translations
    std::vector<Vec3> centring;                  // the origin first
};

// Reads lines of the form number|centring|positions, with triplets separated by semicolons. For
// example, "5|x,y,z;x+1/2,y+1/2,z|x,y,z;-x,y,-z" gives group 5 two centring vectors and two
// positions. Each item must parse as a triplet and the number must be numeric. If the file cannot
// be opened the map stays empty, which the size check in the caller turns into a failure.
std::map<int, Standard_Group> Read_Standard_Groups() {
    std::map<int, Standard_Group> groups;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/general_positions.txt");
    std::string line, item;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string number, centring, positions;
        std::getline(fields, number, '|');
        std::getline(fields, centring, '|');
        std::getline(fields, positions, '|');
        Standard_Group& g = groups[std::stoi(number)];
        // Centring vectors are written as triplets too, and only the translation part of each is
        // kept.
        for (std::istringstream s(centring); std::getline(s, item, ';');)
            g.centring.push_back(From_Reference(*tables_test::Parse_Triplet(item)).Translation);
        for (std::istringstream s(positions); std::getline(s, item, ';');)
            g.positions.push_back(From_Reference(*tables_test::Parse_Triplet(item)));
    }
    return groups;
}

// Each entry of last is the highest group number of a system, so the first one not below the
// number wins. Group 148 passes 142 and stops at 167, giving 5 for trigonal. A number above 230
// gives 0.
int Textbook_System(int number) {
    const int last[] = {2, 15, 74, 142, 167, 194, 230};
    for (int s = 0; s < 7; ++s)
        if (number <= last[s]) return s + 1;
    return 0;
}

// Compares whole names, so the cubic ones must be spelled with the minus sign, as in "m-3". The
// set stores views of string literals, which live as long as the program.
bool Is_Centric_Point_Group(std::string_view pg) {
    static const std::set<std::string_view> centric = {
        "-1", "2/m", "mmm", "4/m", "4/mmm", "-3", "-3m", "-31m", "6/m", "6/mmm", "m-3", "m-3m"};
    return centric.count(pg) > 0;
}

// Takes the matrix by value, so the caller's copy is untouched. Negation combines a rotation with
// the inversion: a two-fold axis becomes the mirror normal to it.
IMat3 Minus(IMat3 r) {
    for (int& x : r.m) x = -x;
    return r;
}

TEST(StandardGroups, DerivedNamesAndLatticesMatchTheTables) {
    // The table must be loaded before any row is looked up below.
    Load_SpaceGroup_Table();
    const std::map<int, Standard_Group> groups = Read_Standard_Groups();
    ASSERT_EQ(groups.size(), 230u);
    // Counts how often the mirror swap was needed. The final check that it is above zero keeps
    // that branch from silently going untested.
    int blank_trigonal = 0;
    for (const auto& [number, sg] : groups) {
        // Takes the first row with this group number. The search has no upper bound, so each
        // number in the data file must occur in the table.
        int row = 1;
        while (SpaceGroup_Table(row).Group_Number != number) ++row;
        const SpaceGroup_Table_Entry& entry = SpaceGroup_Table(row);
        const std::string laue(Laue_Class_Names(entry.Laue_Number));
        const std::string point_group(Point_Group_Names(entry.Point_Group_Number));
        const bool centric = Is_Centric_Point_Group(point_group);

        // The reduced operators: the general positions without the inversion images.
        std::vector<Sym_Operator_Record> reduced;
        // Keeps the first listed operator of every pair R, -R. For x,y,z and -x,-y,-z the second
        // negates to the identity already kept and is dropped. Which half survives therefore
        // depends on the order in the data file.
        for (const Sym_Operator_Record& op : sg.positions) {
            bool image = false;
            for (const Sym_Operator_Record& kept : reduced)
                image = image || (centric && kept.Rotation == Minus(op.Rotation));
            if (!image) reduced.push_back(op);
        }
        ASSERT_EQ(reduced.size() * (centric ? 2 : 1), sg.positions.size()) << number;
        Array<IMat3, 1> rotations(static_cast<int>(reduced.size()));
        for (int k = 1; k <= rotations.size(); ++k) rotations(k) = reduced[k - 1].Rotation;
        const bool hexagonal = Has_Hexagonal_Rotations(rotations.size(), rotations);
        EXPECT_EQ(hexagonal, number >= 143 && number <= 194) << number;

        int system = 0;
        std::string family;
        Classify_Crystal_System(rotations.size(), rotations, system, family);
        EXPECT_EQ(system, Textbook_System(number)) << number;

        SpaceGroup_Record g = Reduced_Group(reduced, centric ? 2 : 1, hexagonal);
        auto [got_laue, got_pg] = Derive(g);
        if (got_pg.empty() && centric && hexagonal) {
            // The reduced set holds the two-fold axes, not the mirrors: no setting is told.
            ++blank_trigonal;
            // In a centric group each two-fold axis comes with its mirror, so replacing one by the
            // other describes the same group: y,x,-z becomes -y,-x,z. Only the record g changes;
            // the rotations classified above are separate copies.
            for (int k = 1; k <= g.Num_Reduced_Ops; ++k)
                if (Classify_Rotation(g.Operators(k).Rotation) == 2)
                    g.Operators(k).Rotation = Minus(g.Operators(k).Rotation);
            std::tie(got_laue, got_pg) = Derive(g);
        }
        EXPECT_EQ(got_pg, point_group) << number;
        // The trigonal Laue classes carry no setting suffix here.
        const std::string want_laue = laue == "-3m1" || laue == "-3m R" ? "-3m"
                                      : laue == "-3 R"                  ? "-3"
                                                                        : laue;
        EXPECT_EQ(got_laue, want_laue) << number;

        // Lattice type from the whole list: positions times centring translations.
        const int n = static_cast<int>(sg.positions.size() * sg.centring.size());
        Rotation_List all_r(n);
        Translation_List all_t(n);
        int k = 0;
        for (const Vec3& c : sg.centring)
            for (const Sym_Operator_Record& op : sg.positions) {
                ++k;
                all_r(k) = op.Rotation;
                for (int i = 1; i <= 3; ++i) all_t(k)(i) = op.Translation(i) + c(i);
                // The sum can leave the cell: 1/2 + 1/2 gives 1, which is the same translation as
                // 0. Reducing it keeps equivalent translations equal.
                all_t(k) = Reduce_To_Unit_Cell(all_t(k));
            }
        int system_number = 0, centric_code = -1, index = 0;
        std::string bravais, letter;
        // The centre starts at an impossible position, so the zero vector expected below must have
        // been written by the call.
        Vec3 centre{{9, 9, 9}};
        // Only the proper half keeps the crystal-system counts apart.
        Derive_Lattice_Type(system_number, centric_code, index, n, all_r, all_t, bravais, centre,
                            letter);
        const std::string lattice = entry.HM_Symbol.substr(0, 1);
        EXPECT_EQ(letter, lattice) << number;
        // The index is the position of the letter in Lattice_Letters counted from 1, hence the +
        // 1.
        EXPECT_EQ(index, static_cast<int>(Lattice_Letters.find(lattice[0])) + 1) << number;
        EXPECT_EQ(Lattice_Letter, lattice) << number;
        EXPECT_EQ(Lattice_Point_Count, static_cast<int>(sg.centring.size())) << number;
        EXPECT_EQ(centric_code, centric ? 2 : 1) << number;
        EXPECT_EQ(centre, Vec3{}) << number;
        ASSERT_EQ(bravais.size(), 2u) << number;
        EXPECT_EQ(bravais[1], lattice[0]) << number;
        // The family letter is "h" for both trigonal and hexagonal. Group 143 is system 5, so
        // entry 4 of the string is used, which is "h".
        if (!centric && sg.centring.size() == 1) {
            // Without the inversion half and the centring copies the counts tell the family.
            EXPECT_EQ(system_number, Textbook_System(number)) << number;
            EXPECT_EQ(bravais[0], "amothhc"[Textbook_System(number) - 1]) << number;
        }
    }
    EXPECT_GT(blank_trigonal, 0);
}

TEST(DeriveLatticeType, CentreOffTheOriginAndGivenLetters) {
    // P 21/c with -1 at (0, 1/4, 1/4) after an origin shift.
    const char* p21c[] = {"x,y,z", "-x,y+1/2,-z", "-x,-y+1/2,-z+1/2", "x,-y,z+1/2"};
    Rotation_List r(4);
    Translation_List t(4);
    for (int k = 1; k <= 4; ++k) {
        const Sym_Operator_Record op = Op(p21c[k - 1]);
        r(k) = op.Rotation;
        t(k) = op.Translation;
    }
    int system = 0, code = -1, index = -1;
    std::string bravais, letter;
    Vec3 centre;
    Derive_Lattice_Type(system, code, index, 4, r, t, bravais, centre, letter);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(centre, (Vec3{{0, 0.25f, 0.25f}}));
    EXPECT_EQ(letter, "P");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(system, 1);  // both halves given: the counts no longer tell the family
    EXPECT_EQ(bravais, "aP");

    // A letter given by the caller skips the derivation.
    Derive_Lattice_Type(system, code, index, 4, r, t, bravais, centre, letter, "I");
    EXPECT_EQ(letter, "I");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bravais, "a");
    EXPECT_EQ(Lattice_Point_Count, 2);
    // A lower-case letter is accepted as well, and p yields the index of P.
    Derive_Lattice_Type(system, code, index, 4, r, t, bravais, centre, letter, "p");
    EXPECT_EQ(index, 1);

    // A whole cell translation among the pure translations gives Z.
    Rotation_List r2(2);
    Translation_List t2(2);
    r2(1) = r2(2) = IMat3::identity();
    // Unlike the loop over the standard groups, nothing reduces this translation to the cell, so
    // (1,0,0) stays a second lattice point beside the origin and matches no standard lattice.
    t2(2) = Vec3{{1, 0, 0}};
    Derive_Lattice_Type(system, code, index, 2, r2, t2, bravais, centre, letter);
    EXPECT_EQ(letter, "Z");
    EXPECT_EQ(index, 8);
    EXPECT_EQ(Lattice_Point_Count, 2);
    EXPECT_EQ(code, 1);

    // An unknown letter from the caller is refused, and the message quotes it.
    Derive_Lattice_Type(system, code, index, 2, r2, t2, bravais, centre, letter, "Q");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Wrong Lattice Symbol Q");
}

}  // namespace
}  // namespace quarnel
