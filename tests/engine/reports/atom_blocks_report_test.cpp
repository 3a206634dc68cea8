// The atom-model blocks, updated by the cycle step and then written: anisotropic betas,
// rigid-body coordinates with angles in degrees, and form-factor atoms with a spin-density
// moment and a refused crazy shift.

#include "engine/reports/atom_blocks_report.h"

#include "engine/cycle/cycle_step.h"

#include <array>
#include <string>

#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// Fixture with one pattern and one phase holding a single atom, Fe1. A test sets the phase's class
// and fills the atom's slots, then calls Update_And_Write, so the expected rows show values after
// the cycle's shifts, not the ones stored by the test.
class Atom_Blocks_Report : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        Report_Test::SetUp();
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 1;
        Dimensions.Number_of_Patterns = 1;
        Pattern_Block.Pattern_Flags(1) = 1;
        Atom_Arrays.Atom_Label(1) = "Fe1";
        Atom_Arrays.N_t(1) = 2;
    }
    // The cycle step's update of the blocks, then their report.
    void Update_And_Write() {
        // The update has to come first: it moves the slots by their shifts and records the new
        // values and deviations that the report then prints.
        Update_Atom_Model_Slots(context.phase, context.offset, context.beta_mark, stored,
                                out_of_limits, shift, sigma);
        Write_Atom_Model_Blocks(context);
    }
    // Fills slot s of atom 1. With n = 0 the slot has code 0 and stays fixed, so its shift and
    // deviation print as zero. With n > 0 it gets code 1 and is tied to parameter n, whose shift
    // is vx and whose variance is var; a variance of 1.0e-8 is listed as a deviation of 0.0001.
    void Slot(int s, float value, int n = 0, float vx = 0, float var = 0) {
        Atom_Arrays.xl(1, s) = value;
        Atom_Arrays.xl_Number(1, s) = n;
        Atom_Arrays.xl_Code(1, s) = n > 0 ? 1.0f : 0.0f;
        if (n > 0) Param(n, vx, var);
    }
    std::array<float, MPAR + 1> shift{}, sigma{};
    Atom_Block_Context context;
};

TEST_F(Atom_Blocks_Report, AnisotropicBetas) {
    Phase_Flags.Phase_Atom_Class(1) = 1;
    const float b[6] = {0.005f, 0.006f, 0.007f, 0.0001f, -0.0002f, 0.0003f};
    for (int k = 0; k < 6; ++k) Slot(13 + k, b[k]);
    // Ties B11 to parameter 1. This must follow the loop, which would otherwise set the slot's
    // number and code back to 0. The shift gives 0.005 + 0.0001 = 0.0051.
    Slot(13, 0.005f, 1, 0.0001f, 1.0e-8f);
    // The flag out asks for the cycle's listing and final for the summary; this test checks both.
    context.out = context.final = true;
    Update_And_Write();
    // The analysis of the displacement tensor follows the final rows (its own test has it).
    Lines out = listing.lines();
    ASSERT_GT(out.size(), 6u);
    EXPECT_EQ(out[6], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
    // Keeps the blank line, the two heading lines and the atom's two rows, dropping the tensor
    // analysis.
    out.resize(5);
    EXPECT_EQ(
        out, (Lines{"",
                    " Atom         B11      DB11      SB11       B22      DB22      SB22       B33 "
                    "     DB33      SB33",
                    "              B12      DB12      SB12       B13      DB13      SB13       B23 "
                    "     DB23      SB23",
                    " Fe1     0.005100  0.000100  0.000100  0.006000  0.000000  0.000000  0.007000 "
                    " 0.000000  0.000000",
                    "         0.000100  0.000000  0.000000 -0.000200  0.000000  0.000000  0.000300 "
                    " 0.000000  0.000000"}));
    // The summary scales values and deviations by 10000: 0.0051 becomes 51.0 and 0.0001 becomes
    // 1.0.
    EXPECT_EQ(summary.lines(),
              (Lines{"", " =>   Anisotropic Betas*1E04", "",
                     " Name        B11     B22     B33     B12     B13     B23  ",
                     "            sB11    sB22    sB33    sB12    sB13    sB23  ", "",
                     " Fe1        51.0    60.0    70.0     1.0    -2.0     3.0",
                     "             1.0     0.0     0.0     0.0     0.0     0.0"}));
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(1), 0.0051f);
}

TEST_F(Atom_Blocks_Report, RigidBodyWithCartesianCoordinatesAndAnAngle) {
    Phase_Flags.Jbt(1) = 4;
    Phase_Flags.Phase_Atom_Class(1) = 1;
    Atom_Arrays.Vek(1) = 1;  // DEG: angles in degrees
    Atom_Arrays.Mag(1) = 1;  // KIND: Cartesian, only Chi15 is an angle
    const float v[7] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.5f};
    // Slots 9 to 15, all fixed. Only the last, 0.5 in slot 15, is an angle; the 0.1, 0.2 and 0.3
    // of slots 12 to 14 must print unconverted.
    for (int k = 0; k < 7; ++k) Slot(9 + k, v[k]);
    context.out = context.final = true;
    Update_And_Write();
    const Lines l = listing.lines();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[5],
              " Fe1     1.000000  0.000000  0.000000     2.000     0.000     0.000     3.000 "
              "    0.000     0.000");
    EXPECT_EQ(l[6],
              "         0.100000  0.000000  0.000000  0.200000  0.000000  0.000000  0.300000 "
              " 0.000000  0.000000");
    // The angle is stored in radians: 0.5 * 180 / pi = 28.648 degrees.
    EXPECT_EQ(l[7], "           28.648     0.000     0.000");
    const Lines s = summary.lines();
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[6], " Fe1      1.00000   0.00000     2.000     0.000     3.000     0.000");
    EXPECT_EQ(s[7],
              "          0.10000   0.00000   0.20000   0.00000   0.30000   0.00000    28.648 "
              "    0.000");
}

TEST_F(Atom_Blocks_Report, SpinDensityMomentAndACrazyShift) {
    Phase_Flags.Phase_Atom_Class(1) = 3;
    Atom_Arrays.N_t(1) = 4;
    Atom_Arrays.Atom_Type(1) = "MULT";
    Slot(19, 1.2f, 1, 0.0f, 0.0025f);
    // The shift of 10.5 is many times the value of 0.8, which triggers the warning.
    Slot(20, 0.8f, 3, 10.5f, 0.01f);  // refused: it keeps its value
    Slot(21, 0.3f, 2, 0.0f, 0.0004f);
    context.final = true;  // no listing of the cycle: the warnings go to it all the same
    Update_And_Write();
    // After the analysis of the betas' tensor (the summary is written, so the analysis is).
    Lines out = listing.lines();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[1], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
    // The warning is the last thing in the listing; the size check above keeps end() - 3 within
    // the lines.
    out.erase(out.begin(), out.end() - 3);
    EXPECT_EQ(
        out,
        (Lines{"", " ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
               "       Program is fixing such parameter to its previous value (s.d. "
               "unreliable)"}));
    EXPECT_EQ(messages.lines(),
              (Lines{" =>  Warning! A form-factor parameter is undergoing a crazy variation!",
                     " =>  Program is fixing such parameter to its previous value!"}));
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 20), 0.8f);
    // The refused parameter's deviation is recorded as 0, although its variance of 0.01 would give
    // 0.1.
    EXPECT_EQ(Parameter_Arrays.SVALX(3), 0.0f);
    const Lines s = summary.lines();
    ASSERT_GE(s.size(), 2u);
    // The moment is 1.2 + 0.3 = 1.5, without the 0.8 of slot 20. The deviations add linearly, 0.05
    // + 0.02 = 0.07; a sum in quadrature would give about 0.054.
    EXPECT_EQ(s[s.size() - 2],
              "        Magnetic Moment:     1.5000 (+/-     0.0700) Bohr magnetons");
    EXPECT_EQ(s.back(), "");
}

}  // namespace
