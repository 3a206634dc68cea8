/*
 * Checks the step that carries refined parameters back into atom and molecule data. One helper
 * fills the module-level parameter vector, another sets codes and multipliers by hand, and the
 * tests apply the vector and read the fields back. A code is the 1-based number of a parameter, 0
 * leaves the field alone, and the multiplier scales what the parameter contributes. The vector is
 * shared state, so it has to be reset and filled before codes that point into it are applied. The
 * last test gets its codes from a directive instead and measures the result against the site
 * symmetry.
 */
#include "refcodes/refcodes_apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "refcodes/parser_state.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/site_fixture.h"
#include "symmetry/symmetry_orbits.h"

namespace quarnel {
namespace {

using refcodes_test::Atoms;
using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// Parameters 1..4 with values, shifts and deviations that tell them apart.
void Load_Vector() {
    // Room for six entries but only four in use, so code 5 lies inside the allocation and is still
    // refused as above the count.
    Reset_Parser(6);
    for (int n = 1; n <= 4; ++n) {
        Add_Refinable_Entry(0.0f, "P", 0, 0, 0, 0, 0);
        Param_Value(n) = 0.1f * n;
        Param_Shift(n) = 0.01f * n;
        Param_Std(n) = 0.001f * n;
    }
}

// Fe1 x and y hang on parameter 1 with opposite signs and z has code 0. The other coded fields
// have a parameter each, so a mixed-up index shows as a wrong number.
Atom_List_Record Coded_Atoms() {
    Atom_List_Record list = Atoms({{"Fe1", 0.5f, 0.5f, 0.5f}, {"O1", 0.2f, 0.3f, 0.4f}});
    Atom_Record& a = list.Atoms(1);
    a.Position_Code = IVec3{{1, 1, 0}};
    a.Position_Mult = Vec3{{1.0f, -1.0f, 0.0f}};
    a.Biso_Code = 2;
    a.Biso_Mult = 2.0f;
    a.Aniso_Code(6) = 4;
    a.Aniso_Mult(6) = 0.5f;
    Atom_Record& o = list.Atoms(2);
    o.Occ_Code = 3;
    o.Occ_Mult = 1.0f;
    return list;
}

TEST(ApplyState, ValueShiftAndOtherModesOnAnAtomList) {
    struct Case {
        std::optional<std::string_view> mode;
        float x, y, biso, occ, b23;
    } cases[] = {
        {"v", 0.1f, -0.1f, 0.4f, 0.3f, 0.5f * 0.4f},
        {"V", 0.1f, -0.1f, 0.4f, 0.3f, 0.2f},
        {std::nullopt, 0.51f, 0.49f, 0.6f + 0.04f, 0.9f + 0.03f, 0.005f + 0.02f},
        {"S", 0.51f, 0.49f, 0.64f, 0.93f, 0.025f},
        {"x", 0.5f, 0.5f, 0.6f, 0.9f, 0.005f},
    };
    for (const Case& c : cases) {
        // Vector and atoms are rebuilt for each mode, because a shift adds to what the field
        // already holds and would build up from case to case.
        Load_Vector();
        Atom_List_Record list = Coded_Atoms();
        Apply_State_To_Atoms(list, c.mode);
        const char* m = c.mode ? c.mode->data() : "none";
        EXPECT_FALSE(Code_Parser_Error) << m;
        const Atom_Record& a = list.Atoms(1);
        EXPECT_FLOAT_EQ(a.Position(1), c.x) << m;
        EXPECT_FLOAT_EQ(a.Position(2), c.y) << m;
        EXPECT_FLOAT_EQ(a.Position(3), 0.5f) << m;
        EXPECT_FLOAT_EQ(a.Biso, c.biso) << m;
        EXPECT_FLOAT_EQ(a.Aniso(6), c.b23) << m;
        EXPECT_FLOAT_EQ(list.Atoms(2).Occ, c.occ) << m;
        EXPECT_FLOAT_EQ(list.Atoms(2).Position(1), 0.2f) << m;
        // Deviations in every mode, from each field's own multiplier.
        EXPECT_FLOAT_EQ(a.Position_Std(1), 0.001f) << m;
        // The deviation keeps the sign of the multiplier: -1 * 0.001, not the absolute value.
        EXPECT_FLOAT_EQ(a.Position_Std(2), -0.001f) << m;
        EXPECT_EQ(a.Position_Std(3), 0.0f) << m;
        EXPECT_FLOAT_EQ(a.Biso_Std, 0.004f) << m;
        EXPECT_FLOAT_EQ(a.Aniso_Std(6), 0.002f) << m;
        EXPECT_FLOAT_EQ(list.Atoms(2).Occ_Std, 0.003f) << m;
        EXPECT_EQ(list.Atoms(2).Biso_Std, 0.0f) << m;
    }
}

// Nothing is rolled back: fields reached before the bad code keep their new values. Code 5 on the
// first tensor component exceeds the count of 4, and the second component stays at 0.013 although
// its own code 1 is valid.
TEST(ApplyState, ACodeAboveTheVectorStopsAtThatField) {
    Load_Vector();
    Atom_List_Record list = Coded_Atoms();
    list.Atoms(2).Occ_Code = 4;  // the last entry: applied
    list.Atoms(2).Aniso_Code(1) = 5;
    list.Atoms(2).Aniso_Mult(1) = 1.0f;
    list.Atoms(2).Aniso_Code(2) = 1;
    list.Atoms(2).Aniso_Mult(2) = 1.0f;
    Apply_State_To_Atoms(list, "v");
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_EQ(Code_Parser_Error_Text, "Number of Refinable parameters is wrong");
    EXPECT_FLOAT_EQ(list.Atoms(1).Biso, 0.4f);
    EXPECT_FLOAT_EQ(list.Atoms(2).Occ, 0.4f);
    EXPECT_FLOAT_EQ(list.Atoms(2).Aniso(1), 0.011f);
    EXPECT_FLOAT_EQ(list.Atoms(2).Aniso(2), 0.013f);
    // An empty list changes nothing and clears the flag.
    Atom_List_Record empty;
    Apply_State_To_Atoms(empty, "v");
    EXPECT_FALSE(Code_Parser_Error);
}

TEST(ApplyState, MoleculesMoveTheirAtomsThenCentreOrientationAndTensors) {
    Load_Vector();
    Molecular_Crystal_Record crystal;
    Reset_Molecular_Crystal(crystal, 1, 1);
    crystal.Free_Atoms(1).Biso = 1.0f;
    crystal.Free_Atoms(1).Biso_Code = 1;
    crystal.Free_Atoms(1).Biso_Mult = 1.0f;
    Molecule_Record& m = crystal.Molecules(1);
    Setup_Molecule(m, 2);
    m.Atom_Coordinates(3, 2) = 1.5f;
    m.Coordinates_Code(3, 2) = 2;
    m.Coordinates_Mult(3, 2) = -1.0f;
    m.Centre(1) = 0.25f;
    m.Centre_Code(1) = 3;
    m.Centre_Mult(1) = 1.0f;
    m.S_Tensor(2, 1) = 0.01f;
    m.S_Code(2, 1) = 4;
    m.S_Mult(2, 1) = 1.0f;
    Apply_State_To_Atoms(crystal);
    EXPECT_FALSE(Code_Parser_Error);
    EXPECT_FLOAT_EQ(crystal.Free_Atoms(1).Biso, 1.01f);
    // Unlike in an atom list, the deviation of a crystal's free atom stays 0 here, though
    // parameter 1 carries 0.001.
    EXPECT_EQ(crystal.Free_Atoms(1).Biso_Std, 0.0f);
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 2), 1.48f);
    EXPECT_FLOAT_EQ(m.Centre(1), 0.28f);
    EXPECT_FLOAT_EQ(m.S_Tensor(2, 1), 0.05f);
    // Replacing forgets the shifted numbers: the coordinate goes from 1.5 - 0.02 = 1.48 to -1 *
    // 0.2 = -0.2.
    Apply_State_To_Atoms(m, "v");
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 2), -0.2f);
    EXPECT_FLOAT_EQ(m.Centre(1), 0.3f);
    EXPECT_FLOAT_EQ(m.S_Tensor(2, 1), 0.4f);
    Apply_State_To_Atoms(m, "?");
    EXPECT_FLOAT_EQ(m.Centre(1), 0.3f);
    m.Orientation_Code(2) = 5;
    Apply_State_To_Atoms(crystal, "v");
    EXPECT_TRUE(Code_Parser_Error);
    EXPECT_FLOAT_EQ(m.Centre(1), 0.3f);
}

// Shifts through the refined parameters keep every atom of the Wyckoff table on its site and
// its displacement tensor invariant under the site's operators.
TEST(ApplyState, RandomShiftsKeepEveryWyckoffSiteAndItsTensorSymmetry) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> shift(-0.02f, 0.02f);
    int failures = 0;
    for (const refcodes_test::Site_Row& row : refcodes_test::Read_Site_Rows()) {
        const SpaceGroup_Record& group = refcodes_test::Group_Of(row);
        Reset_Parser(11);
        Atom_List_Record list = Atoms({{"M1", row.point(1), row.point(2), row.point(3)}});
        const File_Lines lines = Lines({"vary xyz bani"});
        // The directive sets the codes and multipliers that tie the coordinates and tensor
        // components, so independent random shifts can still respect the site.
        Read_Refinement_Directives(lines, 1, 1, list, group);
        ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
        ASSERT_EQ(Num_Refinable, row.k + row.m) << row.key << " " << row.letter;
        for (int n = 1; n <= Num_Refinable; ++n) Param_Shift(n) = shift(rng);
        Apply_State_To_Atoms(list);
        const Atom_Record& a = list.Atoms(1);
        int order = 0;
        Array<int, 1> ops(48);
        Array<Vec3, 1> latt(48);
        Find_Site_Stabilizer(row.point, group, order, ops, latt);
        for (int k = 2; k <= order; ++k) {
            const Sym_Operator_Record& op = group.Operators(ops(k));
            for (int i = 1; i <= 3; ++i) {
                double image = op.Translation(i) + latt(k)(i);
                for (int j = 1; j <= 3; ++j) image += op.Rotation(i, j) * double(a.Position(j));
                // The operator with its lattice translation must map the shifted position onto
                // itself, not merely onto an equivalent one.
                if (std::fabs(image - a.Position(i)) > 1e-6) ++failures;
            }
            const double b[3][3] = {{a.Aniso(1), a.Aniso(4), a.Aniso(5)},
                                    {a.Aniso(4), a.Aniso(2), a.Aniso(6)},
                                    {a.Aniso(5), a.Aniso(6), a.Aniso(3)}};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    // r is one element of R b R^T. The six stored components are unpacked above in
                    // the order 11, 22, 33, 12, 13, 23, with each off-diagonal one used twice.
                    double r = 0.0;
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q)
                            r += op.Rotation(i + 1, p + 1) * b[p][q] * op.Rotation(j + 1, q + 1);
                    if (std::fabs(r - b[i][j]) > 1e-6) ++failures;
                }
        }
        EXPECT_EQ(failures, 0) << row.key << " " << row.letter;
        // The count runs over all rows, so going on after a failure would report every later row
        // as well.
        if (failures) return;
    }
}

}  // namespace
}  // namespace quarnel
