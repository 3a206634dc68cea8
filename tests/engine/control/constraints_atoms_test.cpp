/*
 * Runs Constrain_Phase_Atoms on a small phase built by hand and checks the values and codes it
 * leaves on the atoms. The fixture supplies a cubic cell of edge 4 in P 1; a test then adds atoms,
 * sets codes and directives, and gives Highest_Param_Number, above which new numbers are taken.
 * Slots 1 to 3 of an atom hold the position, slot 4 the isotropic B and slots 13 to 18 the six
 * betas. A code is 10 times the parameter number plus the multiplier, so 40.5 is parameter 4 with
 * multiplier 0.5.
 */
#include <gtest/gtest.h>

#include <string>

#include "codes_test_support.h"
#include "crystal/cell_core.h"
#include "engine/control/constraints.h"
#include "engine/storage/data_model.h"
#include "numerics/math_core.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using quarnel::Vec3;
using Six = quarnel::Vec<float, 6>;

class Atom_Constraints : public ::testing::Test {
  protected:
    void SetUp() override {
        codes_test::Reset_Job();
        Group("P 1");
        quarnel::Setup_Cell_Metrics(Vec3{{4, 4, 4}}, Vec3{{90, 90, 90}}, Phase_Flags.Phase_Cell(1),
                                    "A");
        // Has to come after Reset_Job, which puts the tolerance back to its default.
        quarnel::Set_Math_Tolerance(0.001f);
    }
    // The tolerance is global and would otherwise carry over into later tests of the same program.
    void TearDown() override { quarnel::Reset_Math_Tolerance(); }
    static void Group(const char* symbol) {
        quarnel::Set_SpaceGroup(symbol, Phase_Flags.Phase_SpaceGroup(1));
    }
    // An atom of phase 1 at x, y, z with its label, type and kind of displacements.
    static int Add_Atom(const char* label, const char* type, Vec3 x, int nt = 0) {
        // Nat serves as both the atom count and the index of the new atom, so atoms are numbered
        // from 1 in the order they are added. Their codes stay as the reset left them.
        const int a = ++Phase_Flags.Nat(1);
        Atom_Arrays.Atom_Label(a) = label;
        Atom_Arrays.Atom_Type(a) = type;
        Atom_Arrays.N_t(a) = nt;
        for (int j = 1; j <= 3; ++j) Atom_Arrays.xl(a, j) = x(j);
        return a;
    }
    // Returns a reference, so the same call sets a code and reads it back.
    static float& Code(int atom, int slot) { return Atom_Arrays.xl_Code(atom, slot); }
    static Vec3 Position_Codes(int a) { return Vec3{{Code(a, 1), Code(a, 2), Code(a, 3)}}; }
};

TEST_F(Atom_Constraints, IsotropicBToBetasInTheCell) {
    Six betas, codes;
    // With edge 4 the diagonal is 0.8 / 4 / 16 = 0.0125, and right angles leave no cross terms.
    // The code of B goes to b11, while the other five get 1, which asks for a new number later.
    Convert_Atom_Biso_To_Betas(1, 0.8f, 41.0f, betas, codes);
    const Six expected{{0.0125f, 0.0125f, 0.0125f, 0, 0, 0}};  // B/4 times 1/a^2
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(betas(i), expected(i), 1.0e-8) << i;
        EXPECT_FLOAT_EQ(codes(i), i == 1 ? 41.0f : 1.0f) << i;
    }
    // An unrefined B must not start a refinement of the betas, so here the codes are all 0 and not
    // 1.
    Convert_Atom_Biso_To_Betas(1, 0.8f, 0.0f, betas, codes);
    EXPECT_EQ(codes, Six{});
}

TEST_F(Atom_Constraints, AnisotropicWantedFromIsotropicB) {
    // The kind -2 asks for the change from B to betas. It ends as 2, and B and its code are
    // cleared once the betas have taken them over.
    const int a = Add_Atom("Fe1", "Fe", Vec3{{0.11f, 0.23f, 0.37f}}, -2);
    Atom_Arrays.xl(a, 4) = 0.8f;
    Code(a, 4) = 41.0f;
    Run_Controls.Highest_Param_Number = 4;
    Constrain_Phase_Atoms(1, Phase_Directives{});
    EXPECT_EQ(Atom_Arrays.N_t(a), 2);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 4), 0.0f);
    EXPECT_FLOAT_EQ(Code(a, 4), 0.0f);
    EXPECT_NEAR(Atom_Arrays.xl(a, 13), 0.0125f, 1.0e-8);
    // beta11 follows B; the five others take numbers of their own at the general position.
    const Six expected{{41, 51, 61, 71, 81, 91}};
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(Code(a, 12 + i), expected(i)) << i;
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 9);
}

TEST_F(Atom_Constraints, SameSiteTakesTheEarlierAtomsCodes) {
    Group("P 4/m m m");
    const int first = Add_Atom("Fe1", "Fe", Vec3{{0.2f, 0.2f, 0.3f}});
    // 0.3004 is 0.0004 away from 0.3, within the tolerance of 0.001, so this atom counts as being
    // on the site of the first.
    const int second = Add_Atom("Co1", "Co", Vec3{{0.2f, 0.2f, 0.3004f}});
    const int aniso = Add_Atom("Ni1", "Ni", Vec3{{0.2f, 0.2f, 0.3f}}, 2);
    Code(first, 1) = 11.0f;
    Code(first, 3) = 21.0f;
    Code(first, 4) = 31.0f;
    Code(second, 4) = 41.0f;
    Phase_Directives d;
    d.Fix_Labels(Xyz_Labels).Labels(1) = "Co1";
    d.Fix_Labels(Xyz_Labels).Count = 1;
    d.Vary_Labels(B_Labels).Labels(1) = "Ni1";
    d.Vary_Labels(B_Labels).Count = 1;
    Run_Controls.Highest_Param_Number = 4;
    Constrain_Phase_Atoms(1, d);
    // The first atom on x,x,z: y follows x.
    EXPECT_EQ(Position_Codes(first), (Vec3{{11, 11, 21}}));
    // The second takes its position values and codes, and its Biso code; FIX labels naming it do
    // nothing.
    EXPECT_EQ(Position_Codes(second), (Vec3{{11, 11, 21}}));
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(second, 3), 0.3f);
    EXPECT_FLOAT_EQ(Code(second, 4), 31.0f);
    // Another kind of displacements: no sharing; its own site, VARY b_ on its betas.
    EXPECT_EQ(Position_Codes(aniso), (Vec3{{0, 0, 0}}));
    // Six numbers are given out first, 5 to 10, as codes 51 to 101. The site then replaces b22 by
    // 51 and b23 by 91, so numbers 6 and 10 end up on no coefficient.
    const Six expected{{51, 51, 71, 81, 91, 91}};  // x,x,z: b22 = b11, b23 = b13
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(Code(aniso, 12 + i), expected(i)) << i;
}

TEST_F(Atom_Constraints, VaryBNumbersAtomByAtom) {
    const int a = Add_Atom("O1", "O", Vec3{{0.1f, 0.2f, 0.3f}});
    const int b = Add_Atom("O2", "O", Vec3{{0.4f, 0.2f, 0.3f}});
    Phase_Directives d;
    d.Vary_B = true;
    Run_Controls.Highest_Param_Number = 5;
    Constrain_Phase_Atoms(1, d);
    EXPECT_FLOAT_EQ(Code(a, 4), 61.0f);
    EXPECT_FLOAT_EQ(Code(b, 4), 71.0f);
}

TEST_F(Atom_Constraints, FixTypesThenSame) {
    const int o1 = Add_Atom("O1", "O", Vec3{{0.1f, 0.2f, 0.3f}});
    const int fe = Add_Atom("Fe1", "Fe", Vec3{{0.4f, 0.2f, 0.3f}});
    const int o2 = Add_Atom("O2", "O", Vec3{{0.6f, 0.2f, 0.3f}});
    Atom_Arrays.xl(fe, 4) = 0.9f;
    // Fills the whole row, so that the zeros checked below show FIX on a type clearing more than
    // the position.
    for (int s = 1; s <= 64; ++s) Code(o1, s) = 0.5f;
    Code(fe, 1) = 11.0f;
    Phase_Directives d;
    d.Fix_Type_Count = 1;
    d.Fix_Types(1) = "O";
    // The words come in pairs of atom type and B value, with one entry of Same_Params for each
    // pair: parameter 8 for O and 9 for Fe.
    d.Same_Word_Count = 4;
    d.Same_Words(1) = "O";
    d.Same_Words(2) = "-0.6";
    d.Same_Words(3) = "Fe";
    d.Same_Words(4) = "0.4";
    d.Same_Params(1) = 8;
    d.Same_Params(2) = 9;
    Run_Controls.Highest_Param_Number = 9;
    Constrain_Phase_Atoms(1, d);
    for (int s = 1; s <= 64; ++s) {
        // Slot 4 is left out because SAME acts after FIX and gives it code 81.
        if (s != 4) {
            EXPECT_FLOAT_EQ(Code(o1, s), 0.0f) << s;
        }
    }
    for (const int a : {o1, o2}) {
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, 4), 0.6f);
        EXPECT_FLOAT_EQ(Code(a, 4), 81.0f);
    }
    // The O atoms started at B 0 and took 0.6 from the word -0.6, whereas Fe keeps its 0.9 beside
    // the word 0.4 and gets just the code.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(fe, 4), 0.9f);
    EXPECT_FLOAT_EQ(Code(fe, 4), 91.0f);
    EXPECT_FLOAT_EQ(Code(fe, 1), 11.0f);
}

TEST_F(Atom_Constraints, PositionDirectivesBeforeTheSite) {
    const int a = Add_Atom("Mn1", "Mn", Vec3{{0.1f, 0.2f, 0.3f}});
    const int b = Add_Atom("Mn2", "Mn", Vec3{{0.4f, 0.2f, 0.3f}}, 2);
    const int c = Add_Atom("Mn3", "Mn", Vec3{{0.7f, 0.2f, 0.3f}});
    Code(a, 3) = 31.0f;
    for (int s = 13; s <= 18; ++s) Code(b, s) = 1.0f;
    Code(c, 4) = 21.0f;
    Phase_Directives d;
    d.Vary_Xyz = true;
    d.Xyz_Multiplier = 0.5f;
    d.Fix_Labels(B_Labels).Labels(1) = "Mn2";
    d.Fix_Labels(B_Labels).Count = 1;
    d.Vary_Labels(Y_Labels).Labels(1) = "Mn3";
    d.Vary_Labels(Y_Labels).Count = 1;
    d.Fix_Labels(Z_Labels).Labels(1) = "Mn3";
    d.Fix_Labels(Z_Labels).Count = 1;
    Run_Controls.Highest_Param_Number = 3;
    Constrain_Phase_Atoms(1, d);
    // Codes (0.5, 0.5, 31) go into the site step: numbers 4 and 5.
    EXPECT_EQ(Position_Codes(a), (Vec3{{40.5f, 50.5f, 31}}));
    for (int s = 13; s <= 18; ++s) EXPECT_FLOAT_EQ(Code(b, s), 0.0f) << s;
    // y_ gives multiplier 1 before Vary_Xyz; z is fixed by its label.
    EXPECT_EQ(Position_Codes(c), (Vec3{{90.5f, 101, 0}}));
    // The FIX b_ label names Mn2, so the B code of Mn3 stays as set.
    EXPECT_FLOAT_EQ(Code(c, 4), 21.0f);
}

TEST_F(Atom_Constraints, LabelsNamingNoAtomAreReported) {
    const int a = Add_Atom("Fe1", "Fe", Vec3{{0.1f, 0.2f, 0.3f}});
    Phase_Directives d;
    d.Fix_Labels(Xyz_Labels).Labels(1) = "Fe1";
    d.Fix_Labels(Xyz_Labels).Labels(2) = "Fe9";
    d.Fix_Labels(Xyz_Labels).Count = 2;
    d.Vary_Labels(B_Labels).Labels(1) = "O1";
    d.Vary_Labels(B_Labels).Count = 1;
    for (int j = 1; j <= 4; ++j) Code(a, j) = 10.0f * j + 1.0f;
    // Has to exist before the call, because its constructor points Message_Unit at the scratch
    // file.
    codes_test::Message_Capture capture;
    Constrain_Phase_Atoms(1, d);
    // The VARY list is reported before the FIX list, although the test fills them the other way
    // round. Fe1 is found and gives no line.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  " =>  Warning!!, no atom of phase 1 has the label \"O1\" of VARY b_",
                  " =>  Warning!!, no atom of phase 1 has the label \"Fe9\" of FIX xyz_"}));
    // The unknown label Fe9 does not cancel the valid one beside it: Fe1 loses its position codes,
    // while its B code 41 is outside the reach of xyz_.
    EXPECT_EQ(Position_Codes(a), (Vec3{{0, 0, 0}}));
    EXPECT_FLOAT_EQ(Code(a, 4), 41.0f);
}

}  // namespace
