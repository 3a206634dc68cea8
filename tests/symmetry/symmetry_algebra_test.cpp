/*
 * Checks operator arithmetic on small hand-computed cases, then on the tabulated generators of the
 * 230 space groups. Triplet texts become rotation and translation records, which the functions
 * under test combine, invert, compare, classify or print, and the results are compared with
 * literal values or an independent calculation. Multiplication tables and operator set comparisons
 * run on records that a helper fills by hand. The last part closes each group's generators,
 * compares the result with a list read from a data file and then verifies the group axioms.
 * Failures are observed through a global error flag and text shared by the tests.
 */
#include "symmetry/symmetry_algebra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/math_predicates.h"
#include "support/op_triplets.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {
namespace {

using test_groups::Closure;
using test_groups::Contains;
using test_groups::From_Reference;
using test_groups::Op;
using test_groups::Tabulated_Generators;
using test_groups::Text;

TEST(OperatorAlgebra, ApplyAndCompare) {
    // 0.75 + 1/2 is expected as 1.25, not 0.25: applying an operator leaves the point outside the
    // cell.
    EXPECT_EQ(Apply_Operator(Op("x+1/2,y,z"), Vec3{{0.75f, 0, 0}}), (Vec3{{1.25f, 0, 0}}));
    EXPECT_EQ(Apply_Operator(Op("-y,x-y,z+1/3"), Vec3{{0.1f, 0.3f, 0.5f}}),
              (Vec3{{-0.3f, 0.1f - 0.3f, 0.5f + 1.0f / 3}}));

    Sym_Operator_Record a = Op("x,y,z"), b = a;
    // The two shifts, 0.00019 and 0.00021, bracket the translation tolerance, so changing it even
    // slightly makes one of the expectations fail.
    b.Translation(2) = 0.00019f;
    EXPECT_TRUE(Operators_Equal(a, b));
    b.Translation(2) = 0.00021f;
    EXPECT_FALSE(Operators_Equal(a, b));
    EXPECT_FALSE(Operators_Equal(a, Op("-x,y,z")));

    // A whole-cell shift is a different operator in the plain comparison but the same one modulo
    // every lattice, while (1/2,1/2,0) vanishes only where the lattice has that vector: under C,
    // not under P.
    const Sym_Operator_Record shifted = Op("x+1,y,z"), centred = Op("x+1/2,y+1/2,z");
    EXPECT_FALSE(Operators_Equal(a, shifted));
    for (const char* letter : {"P", "A", "C", "I", "R", "F"})
        EXPECT_TRUE(Operators_Equal_Mod_Lattice(a, shifted, letter)) << letter;
    EXPECT_TRUE(Operators_Equal_Mod_Lattice(a, centred, "C"));
    EXPECT_FALSE(Operators_Equal_Mod_Lattice(a, centred, "P"));
    // The lattice excuses translations only; operators with different rotations stay different.
    EXPECT_FALSE(Operators_Equal_Mod_Lattice(Op("-x,y,z"), shifted, "P"));

    Array<Sym_Operator_Record, 1> list(2);
    list(1) = Op("-x,-y,z");
    list(2) = Op("x,y,z");
    // The count limits the search to the leading entries. The identity is at index 2, so it is
    // found with 2, missed with 1, and a count of 0 finds nothing.
    EXPECT_FALSE(Operator_Not_In_List(a, 2, list));
    EXPECT_TRUE(Operator_Not_In_List(a, 1, list));
    EXPECT_TRUE(Operator_Not_In_List(a, 0, list));
}

TEST(OperatorAlgebra, ProductsApplyTheRightFactorFirst) {
    const Sym_Operator_Record a = Op("-y,x,z+1/4"), b = Op("x+1/2,-y,z");
    const Vec3 p{{0.1f, 0.2f, 0.3f}};
    // (A.B) p = A (B p), for a point and for the product's matrices.
    const Sym_Operator_Record ab = Multiply_Operators(a, b);
    // By hand, b takes p to (0.6,-0.2,0.3) and a takes that to (0.2,0.6,0.55), which is
    // y,x+1/2,z+1/4 at p. The reversed product below has another text, so swapping the factors
    // cannot pass unnoticed.
    const Vec3 direct = Apply_Operator(a, Apply_Operator(b, p)), product = Apply_Operator(ab, p);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(product(i), direct(i), 1e-6f);
    EXPECT_EQ(Text(ab), "y,x+1/2,z+1/4");
    EXPECT_EQ(Text(Multiply_Operators(b, a)), "-y+1/2,-x,z+1/4");

    const Sym_Operator_Record half = Op("x+1/2,y,z");
    // Two halves add up to a whole cell. Composition reduces that to 0 unless its last argument is
    // false, whereas the plain product keeps the 1. Likewise 3/4 + 1/2 = 5/4 comes out as 1/4
    // below.
    EXPECT_EQ(Compose_Operators(half, half).Translation, Vec3{});
    EXPECT_EQ(Compose_Operators(half, half, true).Translation, Vec3{});
    EXPECT_EQ(Compose_Operators(half, half, false).Translation, (Vec3{{1, 0, 0}}));
    EXPECT_EQ(Multiply_Operators(half, half).Translation, (Vec3{{1, 0, 0}}));
    EXPECT_EQ(Text(Compose_Operators(Op("-x,-y,z+3/4"), Op("x,y,z+1/2"))), "-x,-y,z+1/4");
}

TEST(OperatorAlgebra, InverseUndoesTheOperator) {
    IMat3 r;
    Vec3 t;
    // The inverse translation is minus the inverse rotation applied to t. The z row is untouched
    // by this rotation, so 1/3 becomes -1/3 and is not brought back into the cell as 2/3.
    Invert_Operator(Op("-y,x-y,z").Rotation, Vec3{{0, 0, 1.0f / 3}}, r, t);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(r, Op("-x+y,-x,z").Rotation);
    EXPECT_FLOAT_EQ(t(3), -1.0f / 3);

    for (const char* text : {"y+1/4,-x+y,-z+1/2", "-x+1/2,y+1/4,-z", "z,x+1/2,y-1/3"}) {
        const Sym_Operator_Record g = Op(text);
        Sym_Operator_Record inv;
        Invert_Operator(g.Rotation, g.Translation, inv.Rotation, inv.Translation);
        // The product does not reduce translations, so the inverse has to cancel them to zero
        // itself; being off by a whole cell would fail here.
        const Sym_Operator_Record e = Multiply_Operators(g, inv);
        EXPECT_EQ(e.Rotation, IMat3::identity()) << text;
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(e.Translation(i), 0.0f, 1e-6f) << text;
    }

    // The stale message and the nonzero outputs are set on purpose: a singular matrix must replace
    // the text and zero both outputs, not leave earlier values behind.
    Set_Symmetry_Error("earlier");
    r = IMat3::identity();
    t = Vec3{{1, 1, 1}};
    Invert_Operator(IMat3{}, Vec3{{0.5f, 0, 0}}, r, t);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Inversion Matrix Failed");
    EXPECT_EQ(r, IMat3{});
    EXPECT_EQ(t, Vec3{});
}

// The rotation type from det and trace against the textbook relation: a proper rotation of
// order n has code n; an improper R has the code of -R with the sign reversed.
int Order(const IMat3& r) {
    // At the top of each pass p holds the n-th power of r, so the first n that gives the identity
    // is the order.
    IMat3 p = r;
    for (int n = 1; n <= 12; ++n) {
        if (p == IMat3::identity()) return n;
        // The operator product serves here as a matrix product; the translations are empty and
        // dropped.
        p = Multiply_Operators(Sym_Operator_Record{r, {}}, Sym_Operator_Record{p, {}}).Rotation;
    }
    // No power up to 12 was the identity. Crystallographic rotations have order 1, 2, 3, 4 or 6,
    // so the bound leaves room to spare.
    return 0;
}

TEST(ClassifyRotation, AgreesWithDeterminantAndOrder) {
    std::vector<std::string_view> texts(Oh_Op_Triplets.begin(), Oh_Op_Triplets.end());
    texts.insert(texts.end(), D6h_Op_Triplets.begin(), D6h_Op_Triplets.end());
    std::map<int, int> seen;
    for (std::string_view text : texts) {
        const auto ref = tables_test::Parse_Triplet(text);
        ASSERT_TRUE(ref) << text;
        const IMat3 r = From_Reference(*ref).Rotation;
        // Multiplying by the determinant, +1 or -1, turns an improper matrix into its proper
        // counterpart. For the mirror x,-y,z the determinant is -1 and the counterpart -x,y,-z has
        // order 2, giving the code -2.
        IMat3 proper = r;
        const int det = Determinant_3x3(r);
        for (int& x : proper.m) x *= det;
        const int code = Classify_Rotation(r);
        EXPECT_EQ(code, det * Order(proper)) << text;
        ++seen[code];
    }
    // Every code of the two holohedries occurs.
    for (int code : {1, 2, 3, 4, 6, -1, -2, -3, -4, -6}) EXPECT_GT(seen[code], 0) << code;
    EXPECT_EQ(Classify_Rotation(IMat3{}), 0);
    EXPECT_EQ(Classify_Rotation(IMat3::identity()), 1);
    EXPECT_EQ(Classify_Rotation(Op("-x,-y,-z").Rotation), -1);
    EXPECT_EQ(Classify_Rotation(Op("x,-y,z").Rotation), -2);
    // Determinant 2 belongs to no rotation of a lattice, so the code is 0, as for the zero matrix.
    EXPECT_EQ(Classify_Rotation(IMat3::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}})), 0);
}

TEST(OperatorAlgebra, HexagonalRotations) {
    Array<IMat3, 1> r(2);
    r(1) = Op("x-y,x,z").Rotation;
    r(2) = IMat3::identity();
    EXPECT_FALSE(Has_Hexagonal_Rotations(1, r));
    EXPECT_FALSE(Has_Hexagonal_Rotations(2, r));  // the first matrix is not looked at
    r(2) = Op("-y,x-y,z").Rotation;
    EXPECT_TRUE(Has_Hexagonal_Rotations(2, r));
    // This three-fold axis along the cell diagonal has the same trace and order as -y,x-y,z, so
    // order alone must not count as hexagonal.
    r(2) = Op("z,x,y").Rotation;
    EXPECT_FALSE(Has_Hexagonal_Rotations(2, r));
}

TEST(OperatorAlgebra, CharacterTests) {
    // These expectations fit a substring search in the ascending digits: the empty text and the
    // run 45 are accepted, while 54 and a digit followed by a blank are not.
    EXPECT_TRUE(Is_Numeral_Char("7"));
    EXPECT_FALSE(Is_Numeral_Char("7 "));
    EXPECT_TRUE(Is_Numeral_Char(""));
    EXPECT_TRUE(Is_Numeral_Char("45"));
    EXPECT_FALSE(Is_Numeral_Char("54"));
    // Here trailing blanks are ignored but a leading one is not, and 7 is refused because no
    // crystal axis has that order.
    EXPECT_TRUE(Is_Rotation_Order_Char("6   "));
    EXPECT_FALSE(Is_Rotation_Order_Char("7"));
    EXPECT_FALSE(Is_Rotation_Order_Char(" 6"));
    // Glide letters count in upper case only, while the coordinate letters below are accepted in
    // either case, one letter at a time.
    EXPECT_TRUE(Is_Mirror_Glide_Letter("N"));
    EXPECT_FALSE(Is_Mirror_Glide_Letter("n"));
    EXPECT_FALSE(Is_Mirror_Glide_Letter("E"));
    EXPECT_TRUE(Is_Coordinate_Letter("Y"));
    EXPECT_TRUE(Is_Coordinate_Letter("z"));
    EXPECT_FALSE(Is_Coordinate_Letter("xy"));
}

TEST(OperatorAlgebra, FractionTexts) {
    std::string s;
    // A positive fraction gets a blank where a minus sign would stand, and a zero gets none. The
    // basis form further down writes no such blanks and puts a,b,c for x,y,z, so the row x-y reads
    // a-b.
    Format_Translation_Text(Vec3{{0.5f, 0, -0.25f}}, s);
    EXPECT_EQ(s, "( 1/2,0,-1/4)");
    Format_Translation_Text(Vec3{}, s);
    EXPECT_EQ(s, "(0,0,0)");
    Format_Translation_Text(Vec3{{1.0f / 3, 2.0f / 3, 1}}, s);
    EXPECT_EQ(s, "( 1/3, 2/3, 1)");
    Format_Operator_Basis_Text(IMat3::identity(), Vec3{{0.5f, 0, 0}}, s);
    EXPECT_EQ(s, "(1/2,0,0; a,b,c)");
    Format_Operator_Basis_Text(Op("-y,x-y,z").Rotation, Vec3{{0, -0.25f, 1.0f / 3}}, s);
    EXPECT_EQ(s, "(0,-1/4,1/3; -b,a-b,c)");
}

TEST(OperatorAlgebra, VectorTable) {
    Vector_Table_Record v;
    // The flag adds a fourth row to the usual three.
    Init_Vector_Table(v, 5, true);
    EXPECT_EQ(v.Items.rows(), 4);
    EXPECT_EQ(v.Items.cols(), 5);
    EXPECT_EQ(v.Capacity, 5);
    v.Count = 3;
    // This element also lies inside the smaller 3 by 2 table made next, so a value surviving the
    // second call would show.
    v.Items(2, 2) = 7;
    Init_Vector_Table(v, 2);
    EXPECT_EQ(v.Items.rows(), 3);
    EXPECT_EQ(v.Items.cols(), 2);
    EXPECT_EQ(v.Items(2, 2), 0.0f);
    EXPECT_EQ(v.Count, 0);
    Init_Vector_Table(v, 0);
    EXPECT_EQ(v.Capacity, 0);
    EXPECT_EQ(v.Items.size(), 0);
}

// Builds a record directly from texts, bypassing the group construction. The counts are taken on
// trust: the caller must list the reduced operators first and pass numbers that fit, such as 2
// reduced operators with centring code 2 for four operators per lattice point.
SpaceGroup_Record Group_Of(const std::vector<std::string>& texts, int reduced, int centring,
                           std::string_view lattice) {
    SpaceGroup_Record g;
    g.HM_Symbol = "Test group";
    g.Multiplicity = static_cast<int>(texts.size());
    g.Num_Reduced_Ops = reduced;
    g.Centring = centring;
    g.Lattice_Type = lattice;
    g.Operators.resize(g.Multiplicity);
    g.Operator_Texts.resize(g.Multiplicity);
    // Record arrays count from 1 and the vector from 0.
    for (int k = 1; k <= g.Multiplicity; ++k) {
        g.Operators(k) = Op(texts[k - 1]);
        g.Operator_Texts(k) = texts[k - 1];
    }
    return g;
}

TEST(MultiplicationTable, ReducedAndFullOperatorSets) {
    Array<int, 2> table;
    Build_Multiplication_Table(Group_Of({"x,y,z"}, 1, 1, "P"), table);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(table(1, 1), 1);

    // C 2/m: reduced operators, then the inversion images, then the C-centred copies.
    const SpaceGroup_Record c2m =
        Group_Of({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z",
                  "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z"},
                 2, 2, "C");
    Build_Multiplication_Table(c2m, table);
    EXPECT_FALSE(Symmetry_Error);
    // Entry (i,j) is operator i times operator j. For example (2,3) is -x,y,-z after -x,-y,-z,
    // which gives x,-y,z, operator 4.
    const int modulo_c[4][4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(table(i, j), modulo_c[i - 1][j - 1]);

    // With the flag set the table covers all eight operators, so centred copies keep indices of
    // their own instead of folding onto the first four.
    Build_Multiplication_Table(c2m, table, true);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(table(1, 5), 5);
    EXPECT_EQ(table(2, 5), 6);  // (-x,y,-z).(x+1/2,y+1/2,z) = -x+1/2,y+1/2,-z
    EXPECT_EQ(table(5, 5), 1);  // a whole lattice vector away from the identity
    EXPECT_EQ(table(5, 3), 7);

    // A set that is not closed stops at the first product not found.
    Clear_Symmetry_Error();
    // The square of -y,x,z is -x,-y,z, which the list lacks. Entry (1,2) is filled before that
    // product is reached, and (2,2) stays 0.
    Build_Multiplication_Table(Group_Of({"x,y,z", "-y,x,z"}, 2, 1, "P"), table);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text,
              " Problems constructing the multiplication Table of the space group: Test group");
    EXPECT_EQ(table(1, 2), 2);
    EXPECT_EQ(table(2, 2), 0);
}

TEST(SameGroup, ComparesOperatorTextsInAnyOrder) {
    const SpaceGroup_Record a = Group_Of({"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, 4, 1, "P");
    const SpaceGroup_Record b = Group_Of({"-x,y,-z", "x,-y,-z", "x,y,z", "-x,-y,z"}, 4, 1, "P");
    EXPECT_TRUE(Is_Same_Group(a, b));
    SpaceGroup_Record c = b;
    // The operator is unchanged, only its text has blanks: this comparison works on the spelling,
    // not on the matrices.
    c.Operator_Texts(3) = "x, y, z";
    EXPECT_FALSE(Is_Same_Group(a, c));
    EXPECT_FALSE(Is_Same_Group(a, Group_Of({"x,y,z", "-x,-y,z"}, 2, 1, "P")));
    // Two records without operators do not count as the same group.
    EXPECT_FALSE(Is_Same_Group(SpaceGroup_Record{}, SpaceGroup_Record{}));
}

TEST(SameGroup, OperatorSetsModuloWholeCells) {
    const SpaceGroup_Record a =
        Group_Of({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}, 2, 2, "P");
    struct Case {
        std::vector<std::string> texts;
        bool same;
        const char* what;
    };
    const Case cases[] = {
        {{"x,-y+1/2,z+1/2", "-x,-y,-z", "x,y,z", "-x,y+1/2,-z+1/2"}, true, "another order"},
        {{"x,y,z", "-x,y-1/2,-z+3/2", "-x+1,-y,-z-2", "x,-y+1/2,z+1/2"}, true, "whole cells"},
        {{"x,y,z", "-x,y+1/2,-z+0.5001", "-x,-y,-z", "x,-y+1/2,z+1/2"}, true, "within 0.0002"},
        {{"x,y,z", "-x+1/6,y+1/2,-z+2/3", "-x+1/6,-y+1/6,-z+1/6", "x,-y+2/3,z+1/2"},
         false,
         "another origin"},
        {{"x,y,z", "-x,y+1/2,-z+1/2", "x,y,z", "x,-y+1/2,z+1/2"}, false, "one operator twice"},
        {{"x,y,z", "-x,y+1/2,-z+1/2"}, false, "a subgroup"},
    };
    for (const Case& c : cases) {
        // Both directions are needed for the repeated operator: each entry of that list occurs in
        // a, and only the reverse search finds that -x,-y,-z is missing.
        const SpaceGroup_Record b = Group_Of(c.texts, 2, 2, "P");
        EXPECT_EQ(Same_Operator_Set(a, b), c.same) << c.what;
        EXPECT_EQ(Same_Operator_Set(b, a), c.same) << c.what;
    }
    EXPECT_FALSE(Same_Operator_Set(SpaceGroup_Record{}, SpaceGroup_Record{}));
}

// ---------------------------------------------------------------------------------------------
// Group axioms over the tabulated generators of all 230 groups.

struct Expected_Group {
    std::vector<Sym_Operator_Record> ops;  // general positions times centring, in the cell
};

// Reads lines of the form number|centring|positions, with semicolons between the triplets. An
// unreadable data file yields an empty map, which the caller catches by asserting 230 groups.
std::map<int, Expected_Group> Read_General_Positions() {
    std::map<int, Expected_Group> groups;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/general_positions.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string number, centring, positions, item;
        std::getline(fields, number, '|');
        std::getline(fields, centring, '|');
        std::getline(fields, positions, '|');
        std::vector<tables_test::Op> c, p;
        for (std::istringstream s(centring); std::getline(s, item, ';');)
            c.push_back(*tables_test::Parse_Triplet(item));
        for (std::istringstream s(positions); std::getline(s, item, ';');)
            p.push_back(*tables_test::Parse_Triplet(item));
        Expected_Group& g = groups[std::stoi(number)];
        for (const auto& pos : p)
            for (const auto& cen : c) {
                tables_test::Op o = pos;
                // Only the translation of the centring entry is used; the sum may leave the cell,
                // so it is reduced before the operator is stored.
                for (int i = 0; i < 3; ++i) o.t[i] += cen.t[i];
                tables_test::Reduce(o);
                g.ops.push_back(From_Reference(o));
            }
    }
    return groups;
}

TEST(GroupAxioms, TabulatedGeneratorsGenerateTheGeneralPositions) {
    const std::map<int, Expected_Group> expected = Read_General_Positions();
    ASSERT_EQ(expected.size(), 230u);
    for (const auto& [number, want] : expected) {
        const std::vector<Sym_Operator_Record> group = Closure(Tabulated_Generators(number));
        // With equal sizes, finding each listed operator in the closure proves the two sets equal,
        // provided the list has no repeats.
        ASSERT_EQ(group.size(), want.ops.size()) << "group " << number;
        for (const Sym_Operator_Record& op : want.ops)
            EXPECT_TRUE(Contains(group, op)) << "group " << number << ": " << Text(op);

        // Identity, inverses and closure of the products; every row and column of the
        // multiplication table a permutation.
        SpaceGroup_Record g;
        g.Multiplicity = static_cast<int>(group.size());
        g.Lattice_Type = "P";
        g.Operators.resize(g.Multiplicity);
        for (int k = 1; k <= g.Multiplicity; ++k) g.Operators(k) = group[k - 1];
        EXPECT_TRUE(Contains(group, Op("x,y,z")));
        for (const Sym_Operator_Record& op : group) {
            Sym_Operator_Record inv;
            Invert_Operator(op.Rotation, op.Translation, inv.Rotation, inv.Translation);
            // The inverse of a shift by 1/2 carries -1/2, so this relies on a match modulo whole
            // cells.
            EXPECT_TRUE(Contains(group, inv)) << "group " << number << ": " << Text(op);
        }
        Array<int, 2> table;
        // The closure already holds the centred copies as separate operators, so the full table is
        // requested and the reduced count and centring code stay unset.
        Build_Multiplication_Table(g, table, true);
        ASSERT_FALSE(Symmetry_Error) << "group " << number;
        const int n = g.Multiplicity;
        for (int i = 1; i <= n; ++i) {
            // Table entries run from 1 to n, hence the extra slot. Index 0 would collect products
            // that were not found, leaving some count from 1 to n different from 1.
            std::vector<int> row(n + 1, 0), col(n + 1, 0);
            for (int j = 1; j <= n; ++j) ++row[table(i, j)], ++col[table(j, i)];
            for (int k = 1; k <= n; ++k) ASSERT_TRUE(row[k] == 1 && col[k] == 1) << number;
        }
    }
}

}  // namespace
}  // namespace quarnel
