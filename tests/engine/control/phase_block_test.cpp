// A whole phase block of a realistic job, read as the control-file reader's phase loop reads
// it: the atoms, the profile records of its pattern and its soft constraints.

#include <fstream>
#include <sstream>
#include <string>

#include "engine/control/phase_records.h"
#include "phase_test_support.h"

namespace {

using namespace engine;
using phase_test::Phase_Fixture;

// Y3(Fe,Al)5O12 in I a -3 d, a = 12.19 A: Fe and Al share the 16a and 24d sites.
TEST_F(Phase_Fixture, GarnetPhaseBlock) {
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = 6;
    Phase_Flags.Dis(1) = 1;
    Phase_Flags.Ang(1) = 0;
    Phase_Flags.Laue(1) = 14;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 7;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/phase/garnet_phase.zid");
    std::stringstream text;
    text << in.rdbuf();
    Feed(text.str());
    Read_Atom_Records(1, 6);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    Read_Profile_Records(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    Read_Soft_Constraints(1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Next_Control_Line(), "");
    EXPECT_TRUE(Messages().empty());

    EXPECT_EQ(Atom_Arrays.Atom_Label(6), "O6");
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(6, 1), -0.03f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(3, 5), 0.08333f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl_Code(3, 5), -31.0f);
    EXPECT_EQ(Atom_Arrays.Spc(5), 2);
    EXPECT_EQ(Atom_Arrays.Atom_Comment(4), "# 24d");
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 41, 1), 0.02f);
    // a* squared for a = 12.19; no cross terms in a cubic cell.
    const double a_star2 = 1.0 / (12.19 * 12.19);
    for (int slot = 6; slot <= 8; ++slot)
        EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, slot, 1), a_star2, 1e-5 * a_star2);
    for (int slot = 9; slot <= 11; ++slot)
        EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, slot, 1), 0.0, 1e-10);
    EXPECT_EQ(Phase_Flags.Cell_Info_Text(1), "# a from the tutorial");
    EXPECT_EQ(Soft_Constraints.Dist_Atoms(1, 1, 1), 5);
    EXPECT_EQ(Soft_Constraints.Dist_Atoms(1, 1, 2), 6);
    EXPECT_FLOAT_EQ(Soft_Constraints.Dist_Value(1, 1), 2.0f);
    // Every line of the block was counted.
    EXPECT_EQ(quarnel::FindFMT_Line_Number, 29);
}

}  // namespace
