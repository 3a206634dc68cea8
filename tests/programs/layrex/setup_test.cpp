// Set-up of the working data: atom types from the data file, atom-overlap warnings, the
// reciprocal metric and the calculation set-up's flags and digits.
#include "layrex_test_support.h"

namespace layrex_test {
namespace {

TEST(Scattering_Data, Names_In_Any_Case_Share_One_Type_With_The_Files_Values) {
    console_test::Console_Capture console;
    Close_Packed_Model(2, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    M.Unique_Layer_Count = 2;
    M.Unique_Layer_Of(2) = 2;
    M.Atom_Name(1, 1) = "fe";
    M.Layer_Atom_Count(2) = 2;
    M.Atom_Name(1, 2) = "O", M.Atom_Name(2, 2) = "Fe";
    ASSERT_TRUE(Load_Scattering_Data());
    EXPECT_EQ(Atom_Type_Count, 2);
    EXPECT_EQ(Atom_Type_Names(1), "FE  ");
    EXPECT_EQ(Atom_Type_Index(2, 2), 1);
    EXPECT_EQ(Atom_Type_Index(1, 2), 2);
    EXPECT_EQ(M.Atom_Name(1, 1), "fe");  // the model's name is not changed
    // The ITC coefficients of Fe: a1 = 11.7695, b1 = 4.7611, c = 1.0369.
    EXPECT_NEAR(Xray_Coefficients(1, 1), 11.7695, 1e-6);
    EXPECT_NEAR(Xray_Coefficients(2, 1), 4.7611, 1e-6);
    EXPECT_NEAR(Xray_Coefficients(9, 1), 1.0369, 1e-6);
    EXPECT_EQ(console.lines().back(), " => Scattering factor data read in.");
}

TEST(Scattering_Data, Twenty_One_Types_Are_Too_Many) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    const char* names[] = {"H",  "He", "Li", "Be", "B", "C",  "N",  "O", "F",  "Ne", "Na",
                           "Mg", "Al", "Si", "P",  "S", "Cl", "Ar", "K", "Ca", "Sc"};
    M.Layer_Atom_Count(1) = 21;
    for (int m = 1; m <= 21; ++m) M.Atom_Name(m, 1) = names[m - 1];
    EXPECT_FALSE(Load_Scattering_Data());
    const auto lines = console.lines();
    EXPECT_TRUE(Has_Line(lines, "  => There are too many types of atoms in layer  1"));
    EXPECT_TRUE(Has_Line(lines, "        Atom type 20   CA  "));
    EXPECT_EQ(lines.back(), "  => Maximum number of types allowed is 20");
    EXPECT_TRUE(quarnel::runtime::Unit_Is_Open(Scattering_Factor_Unit));
    quarnel::runtime::Close_Unit(Scattering_Factor_Unit);
}

TEST(Overlaps, Close_Atoms_Cell_Edges_Inverted_Images_And_Layers_Reaching_Over) {
    console_test::Console_Capture console;
    Close_Packed_Model(2, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    M.cell_c = 10.0;
    M.Layer_Atom_Count(1) = 4;
    for (int m = 1; m <= 4; ++m) M.Atom_Name(m, 1) = "Cu", M.Atom_Number(m, 1) = m;
    // Atoms 1 and 2 at one place with 0.6 + 0.5; atoms 3 and 4 across the cell edge along a.
    M.Atom_Occupancy(1, 1) = 0.6, M.Atom_Occupancy(2, 1) = 0.5;
    M.Atom_Position(1, 3, 1) = 0.000001, M.Atom_Position(1, 4, 1) = 0.999995;
    M.Atom_Position(2, 3, 1) = M.Atom_Position(2, 4, 1) = 0.4;
    M.Atom_Occupancy(3, 1) = M.Atom_Occupancy(4, 1) = 1.0;
    M.Layer_Top_Height(1) = 0.5;
    M.Transition_Probability(2, 1) = 1.0, M.Transition_Probability(1, 1) = 0.0;
    M.Stacking_Vector(3, 2, 1) = 0.4;
    bool ok = true;
    Set_Pair_Flags(ok);
    Check_Atom_Overlaps();
    const auto lines = console.lines();
    EXPECT_TRUE(Has_Line(lines, " WARNING: Atom Cu (number   2) and atom Cu (number   1)"));
    EXPECT_TRUE(Has_Line(lines, " Their combined occupancy is   1.1000    "));
    EXPECT_TRUE(Has_Line(lines, " WARNING: Atom Cu (number   4) and atom Cu (number   3)"));
    EXPECT_TRUE(Has_Line(lines, " WARNING: Atoms from layer  2 extend into layer  1"));
    EXPECT_FALSE(Has_Line(lines, " => No overlap of atoms has been detected"));

    // A centrosymmetric layer whose atoms are each other's images: two inverted pairs.
    console_test::Console_Capture again;
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    M.Layer_Symmetry(1) = Layer_Centrosymmetric;
    M.Layer_Atom_Count(1) = 2;
    M.Atom_Name(2, 1) = "Cu", M.Atom_Occupancy(2, 1) = 1.0;
    M.Atom_Position(1, 1, 1) = M.Atom_Position(2, 1, 1) = 0.25;
    M.Atom_Position(1, 2, 1) = M.Atom_Position(2, 2, 1) = 0.75;
    Check_Atom_Overlaps();
    int inverted = 0;
    for (const auto& l : again.lines())
        inverted += l == "          (inverted) are too close in layer  1";
    EXPECT_EQ(inverted, 2);
}

TEST(Calculation_Set_Up, Layer_Count_Digits_Flags_And_Wedge) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 8);
    auto& M = Stacking_Core_Data;
    M.cell_gamma = std::numbers::pi / 2.0;
    M.Transition_Probability(1, 1) = 1.0;
    M.Infinite_Stacking = false;
    M.l_cnt = 1022;
    ASSERT_TRUE(Prepare_Model());
    EXPECT_EQ(Highest_Layer_Bit, 10);
    for (int b = 1; b <= 10; ++b) EXPECT_EQ(Layer_Count_Bits(b), 1);
    EXPECT_TRUE(Layer_Single_B(1));  // all B = 0
    EXPECT_TRUE(No_Uncertainty && Same_Uncertainty && Pair_Without_Uncertainty(1, 1));
    EXPECT_FALSE(Real_Form_Factors);
    EXPECT_EQ(Trial_Count, 25);
    EXPECT_EQ(Sampling_Bounds.H_Bound, 2);  // trunc(2 sin 22.5 deg a / lambda)
    EXPECT_EQ(Wedge_Multiplicity, 8);
    EXPECT_EQ(Wedge_Edge_Weight, 0.5);
    EXPECT_NEAR(Wedge_End_Angle - Wedge_Start_Angle, std::numbers::pi / 4.0, 1e-12);
    EXPECT_TRUE(Has_L_Mirror);
    // gamma = 90 degrees: ab vanishes and aa = 1/a^2.
    EXPECT_NEAR(Reciprocal_Metric.ab, 0.0, 1e-15);
    EXPECT_NEAR(Reciprocal_Metric.aa, 1.0 / (M.cell_a * M.cell_a), 1e-14);
    // "2/M(2)" without a mirror flag falls back to "-1".
    bool ok = true;
    M.Symmetry_Code = 3;
    H_Mirror = K_Mirror = false;
    OPTIMZ("test", ok);
    EXPECT_EQ(M.Symmetry_Code, 1);
    EXPECT_EQ(M.Point_Group_Symbol, "-1          ");
    EXPECT_EQ(console.lines().back(), " => To be safe, symmetry is being set to -1");
}

TEST(Calculation_Set_Up, Finite_Recursion_Of_1022_Layers_Approaches_The_Infinite_Crystal) {
    console_test::Console_Capture console;
    Shift_Direction_Model(0.5, Radiation_Neutron, 1);
    auto& M = Stacking_Core_Data;
    M.Infinite_Stacking = false;
    M.l_cnt = 1022;
    ASSERT_TRUE(Prepare_Model());
    for (double l : {0.1, 0.37, 0.8}) {
        bool ok = true;
        M.Infinite_Stacking = false;
        const double finite = PNTINT(1, 0, l, ok);
        M.Infinite_Stacking = true;
        const double infinite = PNTINT(1, 0, l, ok);
        EXPECT_NEAR(finite, infinite, 0.01 * infinite) << l;
    }
}

}  // namespace
}  // namespace layrex_test
