/*
 * Checks what happens to a space group when its basis and origin are changed. A matrix whose rows
 * are the new basis vectors and an origin shift go through Setting_Change_NonConv, and the
 * resulting operators, symbols, lattice and centre data are compared with known answers. Expected
 * groups come from Hall symbols or are worked out by hand, so a wrong transformation cannot
 * confirm itself. Outcomes are reported through the shared Symmetry_Error and Symmetry_Error_Text,
 * which is why the tests look at them before the next step that could change them. Singular,
 * non-finite, oversized and empty input must leave a cleared record behind.
 */
#include "symmetry/symmetry_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "settings_group_check.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_record.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {
namespace {

using settings_test::Group;
using settings_test::Group_Of;
using settings_test::Group_Of_Hall;
using settings_test::Record_Of_Hall;

// Each inner list is one new basis vector on the old axes, so {1, 0, 1} as the first row means a'
// = a + c.
Mat3 Rows(std::initializer_list<std::initializer_list<float>> rows) {
    return Mat3::from_rows(rows);
}

// Switches between basis vectors as rows and basis vectors as columns. Mat3 is indexed from 1
// here.
Mat3 Transposed(const Mat3& a) {
    Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
    return t;
}

// The change back: the old basis on the new one (rows of the inverse of P^T) and the old
// origin in new coordinates, -Q origin.
void Inverse_Setting(const Mat3& rows, const Vec3& origin, Mat3& back_rows, Vec3& back_origin) {
    // For a' = a + c, b' = b, c' = -a the old vectors are a = -c' and c = a' + c', so back_rows
    // becomes {0,0,-1}, {0,1,0}, {1,0,1}.
    const Mat3 P = Transposed(rows);
    Mat3 Q;
    int fail = 0;
    Invert_3x3_With_Flag(P, Q, fail);
    // ASSERT_EQ needs a function returning void, hence the output references. A failure leaves
    // this helper only and the calling test runs on.
    ASSERT_EQ(fail, 0);
    back_rows = Transposed(Q);
    for (int i = 1; i <= 3; ++i)
        back_origin(i) = -(Q(i, 1) * origin(1) + Q(i, 2) * origin(2) + Q(i, 3) * origin(3));
}

TEST(TransformationText, WrittenAsBasisVectorsAndOrigin) {
    // An absent convention means that the rows are the basis vectors; the expected text must match
    // exactly, including the two blanks before the arrow.
    struct Case {
        Mat3 matrix;
        Vec3 origin;
        std::optional<std::string_view> convention;
        std::string expected;
    };
    const Mat3 rows = Rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}});
    const Case cases[] = {
        {Mat3::identity(), Vec3{}, std::nullopt, "a'=a, b'=b, c'=c  -> Origin: (0,0,0)"},
        {rows, Vec3{{0, 0, 0.5f}}, std::nullopt, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)"},
        // The same basis as the columns of the International Tables matrix.
        {Transposed(rows), Vec3{{0, 0, 0.5f}}, "IT", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)"},
        {Transposed(rows), Vec3{{0, 0, 0.5f}}, "it", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,1/2)"},
        // Only "it" and "IT" name that convention: otherwise the rows are the basis vectors.
        {Transposed(rows), Vec3{}, "It", "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,0)"},
        {Rows({{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 1}}), Vec3{{0.25f, -0.125f, 0}},
         std::nullopt, "a'=a/2-b/2, b'=a/2+b/2, c'=c  -> Origin: (1/4,-1/8,0)"},
        {Rows({{2, 0, 0}, {0, 1, 0}, {1, 0, 3}}), Vec3{}, std::nullopt,
         "a'=2a, b'=b, c'=a+3c  -> Origin: (0,0,0)"},
    };
    for (const Case& c : cases) {
        // The old contents must be replaced, not appended to.
        std::string text = "old contents";
        Format_Transformation_Text(c.matrix, c.origin, text, c.convention);
        EXPECT_EQ(text, c.expected);
    }
    std::string text;
    // With a limit of 20 characters the text is simply cut, here in the middle of the third
    // vector: 8 characters up to the first blank, 9 up to the second, then the 3 of c'=.
    Format_Transformation_Text(rows, Vec3{}, text, std::nullopt, 20);
    EXPECT_EQ(text, "a'=a+b, b'=-a+b, c'=");
}

TEST(SettingChange, IdentityKeepsTheGroupAndStatesTheChange) {
    SpaceGroup_Record p21c;
    Set_SpaceGroup("P 1 21/c 1", p21c);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    NonConv_SpaceGroup_Record g;
    Setting_Change_NonConv(Mat3::identity(), Vec3{}, p21c, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    // The record's text is the plain transformation text with the determinant added, which is the
    // ratio of the new cell volume to the old one.
    EXPECT_EQ(g.Setting_Type, "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00");
    EXPECT_EQ(g.HM_Symbol, "P121/c1");
    EXPECT_EQ(g.Hall_Symbol, "From:-P 2ybc");
    EXPECT_EQ(g.Lattice_Symbol, "mP");
    EXPECT_EQ(g.Lattice_Type, "P");
    EXPECT_EQ(g.Crystal_System, "Monoclinic");
    // Centring is 2 when an inversion sits at the origin; a centre elsewhere gives 0, as the F d
    // -3 m test shows.
    EXPECT_EQ(g.Centring, 2);
    EXPECT_EQ(g.Centre_Text, "Centric, -1 at (0,0,0)");
    // The reduced operators leave out the inversion: 2 of them, doubled by the centre on a
    // primitive lattice, make the 4 operators of the group.
    EXPECT_EQ(g.Num_Reduced_Ops, 2);
    EXPECT_EQ(g.Multiplicity, p21c.Multiplicity);
    EXPECT_EQ(Group_Of(g), Group_Of(p21c));
    EXPECT_EQ(g.Operator_Texts(2), "-x,y+1/2,-z+1/2");
    EXPECT_EQ(g.Bravais_Lattice, Trimmed(Centring_Descriptions(1)));
}

// Settings of one group that the space-group table lists: the change of basis from its first
// setting leads to the group of the other row's Hall symbol, and back.
TEST(SettingChange, TableSettingsOfOneGroup) {
    // The group reached from from_hall by rows and origin is compared with the one built
    // separately from to_hall.
    struct Case {
        int number;
        std::string_view from_hall, hm, system;
        Mat3 rows;
        Vec3 origin;
        std::string_view to_hall;
        int centring;
    };
    // The rhombohedral basis needs thirds, which floats hold only approximately, so that row also
    // tests the rounding. Its determinant is 1/3, so the 36 operators on hexagonal axes become 12.
    const float third = 1.0f / 3.0f;
    const Case cases[] = {
        // P 1 21/c 1 to P 1 21/n 1: a' = a + c, c' = -a.
        {14, "-P 2ybc", "P 1 21/c 1", "Monoclinic", Rows({{1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}),
         Vec3{}, "-P 2yn", 2},
        // P n m a to P b n m (setting cab).
        {62, "-P 2ac 2n", "P n m a", "Orthorhombic", Rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}),
         Vec3{}, "-P 2c 2ab", 2},
        // F d -3 m, origin choice 1 to origin choice 2 at the centre of symmetry.
        {227, "F 4d 2 3 -1d", "F d -3 m:1", "Cubic", Mat3::identity(),
         Vec3{{0.125f, 0.125f, 0.125f}}, "-F 4vw 2vw 3", 2},
        // R -3 m on hexagonal axes to rhombohedral axes: the R centring vanishes.
        {166, "-R 3 2\"", "R -3 m", "Trigonal",
         Rows({{2 * third, third, third}, {-third, third, third}, {-third, -2 * third, third}}),
         Vec3{}, "-P 3* 2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hm);
        SpaceGroup_Record from = Record_Of_Hall(c.from_hall, c.hm, c.system);
        // The number is set by hand because the symbol depends on it: a numbered group keeps the
        // blanks after "From:", while an unnumbered one gives "From:P4/mmm" in a later test.
        from.Number = c.number;
        char letter = 0;
        // The call also returns the lattice letter of the target symbol, against which
        // Lattice_Type is checked below.
        const Group expected = Group_Of_Hall(c.to_hall, &letter);
        NonConv_SpaceGroup_Record to;
        Setting_Change_NonConv(c.rows, c.origin, from, to);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        EXPECT_EQ(Group_Of(to), expected);
        EXPECT_EQ(to.Multiplicity, static_cast<int>(expected.size()));
        EXPECT_EQ(to.Lattice_Type, std::string(1, letter));
        EXPECT_EQ(to.Centring, c.centring);
        // The limit of 16 matters for the cubic row, where "From:F 4d 2 3 -1d" has 17 characters.
        EXPECT_EQ(to.Hall_Symbol, Fixed_Text("From:" + std::string(c.from_hall), 16));
        // The symbol as given after a change of basis, without blanks for a change of origin.
        if (c.rows == Mat3::identity())
            EXPECT_EQ(to.HM_Symbol, Remove_Blanks(c.hm));
        else
            EXPECT_EQ(to.HM_Symbol, "From:" + std::string(c.hm));
        EXPECT_EQ(to.Number, c.number);

        // Back to the first setting through the record of integral rotations.
        SpaceGroup_Record copy;
        // The setting change takes a SpaceGroup_Record as its source, so the result has to be
        // copied before it can be transformed again. The copy succeeds because the rotations of
        // these rows are integral in the new setting too.
        Copy_SpgN_To_Spg(to, copy);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        Mat3 back_rows;
        Vec3 back_origin;
        Inverse_Setting(c.rows, c.origin, back_rows, back_origin);
        NonConv_SpaceGroup_Record back;
        Setting_Change_NonConv(back_rows, back_origin, copy, back);
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        // On the way back the rhombohedral row goes to a cell of three times the volume, so the R
        // centring that vanished has to be found again.
        EXPECT_EQ(Group_Of(back), Group_Of(from));
        EXPECT_EQ(back.Lattice_Type, from.Lattice_Type);
    }
}

TEST(SettingChange, InternationalTablesMatrixGivesTheSameGroup) {
    const SpaceGroup_Record p4mmm = Record_Of_Hall("-P 4 2", "P 4/m m m", "Tetragonal");
    const Mat3 rows = Rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}});
    NonConv_SpaceGroup_Record by_rows, by_columns;
    Setting_Change_NonConv(rows, Vec3{}, p4mmm, by_rows);
    // The transposed matrix together with "IT" describes the same change, so both calls must agree
    // in text and operators. Without the convention the transpose would mean a' = a - b, b' = a +
    // b.
    Setting_Change_NonConv(Transposed(rows), Vec3{}, p4mmm, by_columns, "IT");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(by_rows.Setting_Type, by_columns.Setting_Type);
    // The determinant is 1*1 - 1*(-1) = 2: the new cell holds two old ones.
    EXPECT_EQ(by_rows.Setting_Type, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0) det:   2.00");
    // The cell of twice the volume, C-centred: the group of C 4/m m m (-C 4 2).
    EXPECT_EQ(Group_Of(by_rows), Group_Of_Hall("-C 4 2"));
    EXPECT_EQ(Group_Of(by_columns), Group_Of(by_rows));
    EXPECT_EQ(by_rows.Lattice_Symbol, "tC");
    // A group that is not numbered keeps its symbol without blanks.
    EXPECT_EQ(by_rows.HM_Symbol, "From:P4/mmm");
    // The 16 operators of P 4/m m m are combined with 2 lattice points.
    EXPECT_EQ(by_rows.Multiplicity, 32);
}

TEST(SettingChange, LargerCellGainsLatticePoints) {
    const SpaceGroup_Record p2m = Record_Of_Hall("-P 2y", "P 1 2/m 1", "Monoclinic");
    NonConv_SpaceGroup_Record g;
    // With a' = 2a the old translation a becomes a'/2, a lattice point inside the new cell. No
    // standard centring letter stands for (1/2,0,0) alone, so the type is Z.
    Setting_Change_NonConv(Rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3{}, p2m, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "Z");
    // This count is shared state outside the record, so it is read before another setting change
    // can overwrite it.
    EXPECT_EQ(Lattice_Point_Count, 2);
    EXPECT_EQ(g.Num_Lattice_Points, 2);
    EXPECT_EQ(g.Centring_Vectors(2), (Vec3{{0.5f, 0, 0}}));
    EXPECT_EQ(g.Multiplicity, 2 * p2m.Multiplicity);
    EXPECT_EQ(g.Bravais_Lattice, Trimmed(Centring_Descriptions(8)));
    EXPECT_EQ(g.Lattice_Symbol, "mZ");
    EXPECT_NE(g.Setting_Type.find("det:   2.00"), std::string::npos);
    // The operators are those of the old group, x' = x/2, with the new translation (1/2,0,0).
    Group expected;
    // The rotations of 2/m are diagonal, so doubling a leaves them as they are.
    for (const tables_test::Op& op : Group_Of_Hall("-P 2y")) {
        tables_test::Op half = op;
        // Translations count in twenty-fourths, so adding 12 below is a shift by 1/2. The integer
        // division loses nothing, as the operators of -P 2y have no translation.
        half.t[0] = op.t[0] / 2;
        expected.insert(half);
        half.t[0] += 12;
        expected.insert(half);
    }
    EXPECT_EQ(Group_Of(g), expected);

    // A cell three times as large along c.
    Setting_Change_NonConv(Rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 3}}), Vec3{}, p2m, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Num_Lattice_Points, 3);
    EXPECT_EQ(g.Multiplicity, 3 * p2m.Multiplicity);
}

TEST(SettingChange, PrimitiveCellOfACentredGroupLosesTheCentring) {
    const SpaceGroup_Record c2c = Record_Of_Hall("-C 2yc", "C 1 2/c 1", "Monoclinic");
    NonConv_SpaceGroup_Record g;
    // Here a' = (a - b)/2 and b' = (a + b)/2, with determinant 1/4 + 1/4 = 1/2. The C translation
    // (a + b)/2 is now the whole cell vector b', so it no longer counts as centring and the
    // multiplicity halves.
    Setting_Change_NonConv(Rows({{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 1}}), Vec3{}, c2c, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Lattice_Type, "P");
    EXPECT_EQ(g.Num_Lattice_Points, 1);
    EXPECT_EQ(g.Multiplicity, c2c.Multiplicity / 2);
    EXPECT_EQ(g.Lattice_Symbol, "mP");
    EXPECT_NE(g.Setting_Type.find("det:   0.50"), std::string::npos);
    // The twofold axis along b becomes a twofold rotation exchanging a' and b'.
    bool found = false;
    for (int k = 1; k <= g.Multiplicity; ++k)
        found = found || g.Operator_Texts(k) == "-y,-x,-z+1/2";
    EXPECT_TRUE(found);
}

TEST(SettingChange, CentreOfSymmetryAtTheNewOrigin) {
    const SpaceGroup_Record fd3m = Record_Of_Hall("F 4d 2 3 -1d", "F d -3 m:1", "Cubic");
    // Origin choice 1 has its centre at (1/8,1/8,1/8), not at the origin, so the group starts with
    // Centring 0 although it is centrosymmetric.
    ASSERT_EQ(fd3m.Centring, 0);
    NonConv_SpaceGroup_Record g;
    Setting_Change_NonConv(Mat3::identity(), Vec3{{0.125f, 0.125f, 0.125f}}, fd3m, g);
    EXPECT_EQ(g.Centring, 2);
    EXPECT_EQ(g.Centre_Position, Vec3{});
    EXPECT_EQ(g.Centre_Text, "Centric, -1 at (0,0,0)");
    EXPECT_EQ(g.Gen_Hall_Symbol.substr(0, 3), "-F ");
    // 48 rotations and rotoinversions times the 4 points of the F lattice.
    EXPECT_EQ(g.Multiplicity, 192);

    // Without the shift the centre stays where it was, and the record filled by the previous call
    // must go back to Centring 0.
    Setting_Change_NonConv(Mat3::identity(), Vec3{}, fd3m, g);
    EXPECT_EQ(g.Centring, 0);
    EXPECT_EQ(g.Centre_Position, (Vec3{{0.125f, 0.125f, 0.125f}}));
    EXPECT_EQ(g.Centre_Text, "Centric, -1 at (1/8,1/8,1/8)");
    EXPECT_EQ(g.HM_Symbol, "Fd-3m:1");
    EXPECT_EQ(Group_Of(g), Group_Of(fd3m));
    // The inversion through the centre is the operator after the reduced ones.
    EXPECT_EQ(g.Operator_Texts(g.Num_Reduced_Ops + 1), "-x+1/4,-y+1/4,-z+1/4");
}

// Operators whose rotations are not integral on the new basis stay real; the record is a
// group nonetheless: every product of two operators is one of them modulo whole cells.
TEST(SettingChange, RealRotationsOfAnArbitraryBasis) {
    const SpaceGroup_Record p4m = Record_Of_Hall("-P 4", "P 4/m", "Tetragonal");
    NonConv_SpaceGroup_Record g;
    // With b' = 2b the fourfold rotation -y,x,z becomes -2y,x/2,z: y is 2y' on the old axis, and
    // the new second coordinate is half the old one.
    Setting_Change_NonConv(Rows({{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}), Vec3{}, p4m, g);
    EXPECT_EQ(g.Multiplicity, 2 * p4m.Multiplicity);
    bool found_fourfold = false;
    for (int k = 1; k <= g.Multiplicity; ++k)
        found_fourfold = found_fourfold || g.Operator_Texts(k) == "-2y,x/2,z";
    EXPECT_TRUE(found_fourfold);
    // Closure is tested by brute force: for each pair A, B some operator C must equal A.B, where B
    // acts first.
    for (int a = 1; a <= g.Multiplicity; ++a)
        for (int b = 1; b <= g.Multiplicity; ++b) {
            const Real_Sym_Operator_Record& A = g.Operators(a);
            const Real_Sym_Operator_Record& B = g.Operators(b);
            bool found = false;
            for (int c = 1; c <= g.Multiplicity && !found; ++c) {
                const Real_Sym_Operator_Record& C = g.Operators(c);
                bool same = true;
                for (int i = 1; i <= 3 && same; ++i) {
                    // Collects the translation of A.B less that of C, that is A's own translation
                    // plus A's rotation applied to B's. It must come out as a whole number on each
                    // axis.
                    float t = A.Translation(i) - C.Translation(i);
                    for (int j = 1; j <= 3; ++j) {
                        float r = 0;
                        for (int k = 1; k <= 3; ++k) r += A.Rotation(i, k) * B.Rotation(k, j);
                        same = same && std::abs(r - C.Rotation(i, j)) < 1e-5f;
                        t += A.Rotation(i, j) * B.Translation(j);
                    }
                    // The distance to the nearest whole number is tested, so differences of -1, 0
                    // or 1 cells all count as equal.
                    same = same && std::abs(t - std::round(t)) < 1e-4f;
                }
                found = same;
            }
            EXPECT_TRUE(found) << a << " " << b;
        }
    SpaceGroup_Record copy;
    Copy_SpgN_To_Spg(g, copy);
    // The entry 1/2 has no place in the integral rotations of a SpaceGroup_Record, so the copy
    // must report an error.
    EXPECT_TRUE(Symmetry_Error);
}

TEST(SettingChange, BadChangesOfSettingAreRefused) {
    const SpaceGroup_Record p21c = Record_Of_Hall("-P 2ybc", "P 1 21/c 1", "Monoclinic");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Mat3 rows;
        Vec3 origin;
        std::string message;
    };
    // In turn: a zero vector, two parallel vectors, a NaN in the basis, an infinite origin, and a
    // cell of 1000 lattice points against the limit of 192.
    const Case cases[] = {
        {Rows({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}), Vec3{},
         "Inversion Matrix Failed on: Setting_Change_NonConv"},
        {Rows({{1, 1, 0}, {2, 2, 0}, {0, 0, 1}}), Vec3{},
         "Inversion Matrix Failed on: Setting_Change_NonConv"},
        {Rows({{1, 0, 0}, {0, nan, 0}, {0, 0, 1}}), Vec3{},
         "Change of setting holds no numbers on: Setting_Change_NonConv"},
        {Mat3::identity(), Vec3{{0, std::numeric_limits<float>::infinity(), 0}},
         "Change of setting holds no numbers on: Setting_Change_NonConv"},
        {Rows({{1000, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3{},
         "New cell too large (more than 192 lattice points) on: Setting_Change_NonConv"},
    };
    for (const Case& c : cases) {
        NonConv_SpaceGroup_Record g;
        // A valid change fills the record first, so the checks below prove that the failing call
        // clears old results.
        Setting_Change_NonConv(Mat3::identity(), Vec3{}, p21c, g);
        Setting_Change_NonConv(c.rows, c.origin, p21c, g);
        EXPECT_TRUE(Symmetry_Error);
        EXPECT_EQ(Symmetry_Error_Text, c.message);
        EXPECT_EQ(g.Multiplicity, 0);
        EXPECT_FALSE(g.Operators.allocated());
        EXPECT_FALSE(g.Centring_Vectors.allocated());
        // A cleared record counts one lattice point, not zero, although its centring vectors are
        // not allocated.
        EXPECT_EQ(g.Num_Lattice_Points, 1);
        EXPECT_TRUE(g.Setting_Type.empty());
    }

    // A record that was never built holds no operators to transform.
    NonConv_SpaceGroup_Record g;
    Setting_Change_NonConv(Mat3::identity(), Vec3{}, SpaceGroup_Record{}, g);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Incomplete space group on: Setting_Change_NonConv");
    EXPECT_EQ(g.Multiplicity, 0);
}

TEST(SettingChange, TriclinicGroupOfOneOperator) {
    const SpaceGroup_Record p1 = Record_Of_Hall("P 1", "P 1", "Triclinic");
    NonConv_SpaceGroup_Record g;
    // The axes are only permuted, with determinant 1. The origin shift has no effect either,
    // because the identity moves no point and so gains no translation.
    Setting_Change_NonConv(Rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}), Vec3{{0.5f, 0, 0}}, p1, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    EXPECT_EQ(g.Multiplicity, 1);
    EXPECT_EQ(g.Operator_Texts(1), "x,y,z");
    EXPECT_EQ(g.Gen_Hall_Symbol.substr(0, 1), "P");
    EXPECT_EQ(g.Centre_Text, "Acentric");
}

}  // namespace
}  // namespace quarnel
