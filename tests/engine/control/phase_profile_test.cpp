// Profile records of a phase: the pattern blocks, their model and special-reflection records,
// the cell as the reciprocal metric, the propagation vectors and chiral fractions.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/io/run_io.h"
#include "phase_test_support.h"

namespace {

using namespace engine;
using phase_test::Phase_Fixture;

// Takes the slot first so that pattern and phase can be left out, while the table itself is
// indexed by phase, slot and pattern. Mind the order: V(39, 2) is slot 39 of phase 1 in pattern 2.
float V(int slot, int pattern = 1, int phase = 1) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, pattern);
}
// The codeword of the slot that V gives the value of, with the same argument order.
float C(int slot, int pattern = 1, int phase = 1) {
    return Phase_Pattern_Params.Phase_Param_Codes(phase, slot, pattern);
}

// The reciprocal metric as the inverse of the direct metric G (a, b, c in angstrom, angles in
// degrees), in double precision: G*11, G*22, G*33, 2 G*23, 2 G*13, 2 G*12.
std::array<double, 6> Reciprocal_Coefficients(const std::array<double, 6>& cell) {
    const double d = M_PI / 180.0;
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
    // Element (i, j) is the scalar product of cell edges i and j, so the matrix is symmetric and
    // its determinant is the square of the cell volume.
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb},
                            {a * b * cg, b * b, b * c * ca},
                            {a * c * cb, b * c * ca, c * c}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    // Taking the rows and columns cyclically gives each cofactor its sign, so no factor of -1 is
    // needed. For (0, 0) it is g11 g22 - g12 g21 over the determinant: with a cubic edge of 5, 625
    // / 15625 = 0.04.
    auto inv = [&](int i, int j) {
        // Cofactor of element (j, i) over the determinant.
        const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
        return (g[r1][c1] * g[r2][c2] - g[r1][c2] * g[r2][c1]) / det;
    };
    // The mixed terms kl, hl and hk occur twice in the product of the indices with the symmetric
    // matrix, hence the factor 2. The order, with 23 before 13 and 12, is that of slots 9 to 11.
    return {inv(0, 0), inv(1, 1), inv(2, 2), 2 * inv(1, 2), 2 * inv(0, 2), 2 * inv(0, 1)};
}

// The records every constant-wavelength pattern block opens with, in the normal form, up to the
// preferred orientation and asymmetry (an Npr 7 block, eight values there).
std::string Block_Head(const std::string& cell, int strain_model = 0, int size_model = 0,
                       const std::string& shape = "0.0", bool npr7 = true) {
    // A line that starts with "!" is a comment to the reader, so the heading does not count as a
    // record.
    std::string t = "!-------> Profile Parameters for Pattern #  1\n";
    // The strain model is the last number of this record, and the size model that of the
    // half-width record below.
    t +=
        "  0.12345E-01  " + shape + "  0.25  0.0  0.0  0.0  " + std::to_string(strain_model) + "\n";
    // Codes differ from slot to slot so that a misplaced one shows: 11 belongs to slot 1, 81 to
    // the shape in slot 17 and 91 to slot 18.
    t += "  11.0  81.0  0.0  91.0  0.0  0.0\n";
    t += "  0.012 -0.023  0.034  0.0  0.045  0.0  0.0  " + std::to_string(size_model) + "\n";
    t += "  21.0  31.0  41.0  0.0  51.0  0.0  0.0\n";
    t += "  " + cell + "\n";
    // The test of the Laue class searches for exactly this text, blanks included, to put other
    // codes in. A change here must be made there too.
    t += "  61.0  61.0  61.0  0.0  0.0  0.0\n";
    // Npr 7 has eight asymmetry values, the other functions tested with this head have six. `npr7`
    // must agree with the Phase_Npr the test has set, or the lines would not fit what the reader
    // expects.
    if (npr7) {
        t += "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
    } else {
        t += "  0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n";
    }
    return t;
}

// Base of the tests in this file. A test changes the flags it needs after SetUp and then calls
// Read; TearDown followed by SetUp gives a fresh job in the middle of a test.
class Profile_Records : public Phase_Fixture {
  protected:
    // One phase that contributes to pattern 1 with Npr 7 and has no extinction model or
    // orientation directions. The values written here are set after the base set-up so that they
    // are the ones that hold.
    void SetUp() override {
        Phase_Fixture::SetUp();
        Phase_Flags.Nph = 1;
        Phase_Flags.Jbt(1) = 0;
        Phase_Flags.Laue(1) = 1;
        Phase_Flags.Ext_Model(1) = 0;
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        Pattern_Block.Phase_Npr(1, 1) = 7;
        Pattern_Block.naxes(1, 1) = 0;
    }
    // Reads phase 1; a test that needs the records of another phase calls Feed and
    // Read_Profile_Records itself. The error code is left as it is, so a test that reads on after
    // an expected error sets it back to 0 first.
    void Read(const std::string& text) {
        Feed(text);
        Read_Profile_Records(1);
    }
};

TEST_F(Profile_Records, NormalBlockOfAConstantWavelengthPattern) {
    Read(Block_Head("5.43 5.43 5.43 90 90 90  # Si standard", 0, 0, "0.7") + "NEXT RECORD\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    EXPECT_FLOAT_EQ(V(1), 0.012345f);
    EXPECT_FLOAT_EQ(V(2), 0.25f);
    // Npr 7: the value of Shape1 is cleared; the codewords line that follows counts.
    EXPECT_FLOAT_EQ(V(17), 0.0f);
    EXPECT_FLOAT_EQ(C(1), 11.0f);
    EXPECT_FLOAT_EQ(C(17), 81.0f);
    EXPECT_FLOAT_EQ(C(18), 91.0f);
    // The slots of one record are not consecutive: the seven half-width numbers go to 3, 4, 5, 15,
    // 16, 34 and 51 in the order in which they are written.
    const std::vector<std::pair<int, float>> widths = {
        {3, 0.012f}, {4, -0.023f}, {5, 0.034f}, {15, 0.0f}, {16, 0.045f}, {34, 0.0f}, {51, 0.0f}};
    for (auto [slot, value] : widths) EXPECT_FLOAT_EQ(V(slot), value) << slot;
    EXPECT_FLOAT_EQ(C(3), 21.0f);
    EXPECT_FLOAT_EQ(C(16), 51.0f);
    // What follows the six cell numbers is kept as text, with its "#".
    EXPECT_EQ(Phase_Flags.Cell_Info_Text(1), "# Si standard");
    // The cell survives as written in Saved_Cell, indexed by phase, cell parameter and pattern,
    // because its slots 6 to 11 are overwritten with the reciprocal metric.
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 1), 5.43f);
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 6, 1), 90.0f);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// Slots 6-11 end as the coefficients of 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
TEST_F(Profile_Records, CellBecomesTheReciprocalMetric) {
    // The class goes with the shape of the cell, since the reader applies the constraints of the
    // Laue class to it. The triclinic row has no special angle, so all six coefficients differ
    // from zero.
    const struct {
        const char* name;
        int laue;
        std::array<double, 6> cell;
    } table[] = {
        {"cubic", 14, {5.0, 5.0, 5.0, 90.0, 90.0, 90.0}},
        {"hexagonal", 12, {3.0, 3.0, 5.0, 90.0, 90.0, 120.0}},
        {"triclinic", 1, {5.1, 6.2, 7.3, 81.0, 97.5, 104.25}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // A fresh job for each row, so that neither the cell nor the class of the row before can
        // stand in for a value that was not read.
        TearDown();
        SetUp();
        Phase_Flags.Laue(1) = c.laue;
        std::string cell;
        for (double v : c.cell) cell += std::to_string(v) + " ";
        Read(Block_Head(cell));
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        const std::array<double, 6> expected = Reciprocal_Coefficients(c.cell);
        // The tolerance follows the size of the first coefficient: for the cubic cell 1/25 = 0.04,
        // hence 4e-7. This is near what single precision can hold, and it also works for
        // coefficients that are zero, where a relative tolerance would not.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(V(6 + k), expected[k], 1e-5 * std::abs(expected[0])) << "slot " << 6 + k;
        for (int k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, k + 1, 1), static_cast<float>(c.cell[k]));
    }
    // The hand values: a cubic cell of 5 gives 0.04; the hexagonal cell 4/27 for A, B and F.
    TearDown();
    SetUp();
    Phase_Flags.Laue(1) = 12;
    // The angle is written as 119.9 on purpose: for Laue class 12 the reader must make it exactly
    // 120 before it forms the metric. Then A = 4 / (3 * 9) = 4/27, C = 1/25 = 0.04, and F is twice
    // the mixed element 2/27, again 4/27.
    Read(Block_Head("3.0 3.0 5.0 90 90 119.9"));
    EXPECT_NEAR(V(6), 4.0 / 27.0, 1e-6);
    EXPECT_NEAR(V(11), 4.0 / 27.0, 1e-6);
    EXPECT_NEAR(V(8), 0.04, 1e-7);
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 6, 1), 120.0f);
}

// What becomes of the shape depends on Npr. For 2 the value is cleared along with the codes of
// slots 17 to 20. For 5 a zero is replaced by 1.0e-5 and its code stays. For 7, as the normal
// block shows, the value is cleared but the code counts.
TEST_F(Profile_Records, ShapeByProfileFunction) {
    Pattern_Block.Phase_Npr(1, 1) = 2;
    Read(Block_Head("5 5 5 90 90 90", 0, 0, "0.7", false));
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(V(17), 0.0f);
    for (int slot = 17; slot <= 20; ++slot) EXPECT_FLOAT_EQ(C(slot), 0.0f) << slot;
    Pattern_Block.Phase_Npr(1, 1) = 5;
    // The code 81 in the head must survive this time, so the zero value is replaced without the
    // parameter being switched off.
    Read(Block_Head("5 5 5 90 90 90", 0, 0, "0.0", false));
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(V(17), 1.0e-5f);
    EXPECT_FLOAT_EQ(C(17), 81.0f);
}

// Feeds the same block twice and changes just the flag for the resolution file, so the different
// outcome can come from nothing else.
TEST_F(Profile_Records, ZeroHalfWidthsNeedAResolutionFile) {
    const std::string zero =
        "!\n 0.1 0 0 0 0 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
        " 5 5 5 90 90 90\n 0 0 0 0 0 0\n"
        " 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
    Read(zero);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    EXPECT_EQ(Error_Lines(),
              (std::vector<std::string>{
                  " Zero half-width parameters for phase 1 and NO resolution-file provided!",
                  " Please provide a resolution file (Res/=0) or give appropriate values for "
                  "U,V,W,X,Y .."}));
    // Read does not reset the code. Left at 100, it would make the second check fail whatever the
    // reader did.
    quarnel::FindFMT_Error_Code = 0;
    // With a resolution file announced for the pattern, widths of zero are accepted: the phase
    // then needs none of its own.
    Pattern_Block.Res(1) = 1;
    Read(zero);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
}

// Nor 3 adds a record with the number of directions and of integration steps, followed by one
// record for each direction: h k l and two values, each with its code. A direction takes two
// slots, the first 85 and 86, the second 87 and 88.
TEST_F(Profile_Records, PreferredOrientationDirections) {
    Pattern_Block.Nor(1) = 3;
    Phase_Flags.Laue(1) = 14;
    Read(Block_Head("4 4 4 90 90 90") +
         " 2 0\n 1 1 1  0.0 71.0  0.6 81.0\n 0 0 1  1.2 0.0  0.4 91.0\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Pattern_Block.naxes(1, 1), 2);
    // The record gives 0 steps, for which the reader puts 20.
    EXPECT_EQ(Pattern_Block.N_Int_steps(1, 1), 20);
    // The first value of the direction is written as 0.0 and becomes 1, while its code 71 is kept.
    EXPECT_FLOAT_EQ(V(85), 1.0f);
    EXPECT_FLOAT_EQ(C(85), 71.0f);
    EXPECT_FLOAT_EQ(V(86), 0.6f);
    EXPECT_FLOAT_EQ(C(86), 81.0f);
    EXPECT_FLOAT_EQ(V(87), 1.2f);
    // The record writes the code 91 for the second value of the last direction, yet slot 88 must
    // end without a code.
    EXPECT_FLOAT_EQ(C(88), 0.0f);
    // Squared reciprocal lengths: (1 1 1) in a cubic cell of 4 is 3/16, (0 0 1) 1/16.
    EXPECT_NEAR(Pattern_Block.Pref_Directions(1, 4, 1, 1), 3.0 / 16.0, 1e-7);
    EXPECT_NEAR(Pattern_Block.Pref_Directions(1, 4, 2, 1), 1.0 / 16.0, 1e-7);
    // The same phase again with six directions, one above the maximum. The count is refused before
    // any direction is read, so none are given.
    Read(Block_Head("4 4 4 90 90 90") + " 6 0\n");
    EXPECT_EQ(quarnel::FindFMT_Error_Code, -2);
    EXPECT_EQ(Error_Lines(),
              std::vector<std::string>{"  Maximum 5 preferred orientation directions"});
}

// Pattern 2 gets no block, so the text has the block of pattern 3 directly after that of pattern
// 1, and the saved cell of pattern 2 stays 0. A block too many or too few would shift everything
// that follows.
TEST_F(Profile_Records, OnlyTheContributedPatternsHaveBlocks) {
    Dimensions.Number_of_Patterns = 3;
    Pattern_Block.Phase_Contribution(1, 3) = 1;
    Pattern_Block.Phase_Npr(1, 3) = 7;
    std::string third = Block_Head("6 6 6 90 90 90  # ignored");
    Read(Block_Head("5 5 5 90 90 90 # kept") + third + "NEXT RECORD\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 3), 6.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 2), 0.0f);
    // The text behind the cell is stored once for the phase, from its first block; the one in the
    // block of pattern 3 does not replace it.
    EXPECT_EQ(Phase_Flags.Cell_Info_Text(1), "# kept");
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
    // A phase that contributes to no pattern reads nothing.
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    Pattern_Block.Phase_Contribution(1, 3) = 0;
    Read("NEXT RECORD\n");
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// Irf 4 gives the block another form: scale factors in place of the scale and shape records, and
// no half-widths. The numbers 1 to 18 are written in sequence, so a value tells its place in the
// records.
TEST_F(Profile_Records, ScaleFactorForm) {
    Pattern_Block.Irf(1, 1) = 4;
    std::string t = "! Sc1..\n 1 2 3 4 5 6 13\n 11 21 31 41 51 61\n";
    t += " 7 8 9 10 11 12\n 0 0 0 0 0 71\n 13 14 15 16 17 18\n 0 0 0 0 0 0\n";
    t += " 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0\n 0.5 0 0 0 0 0 0\n";
    t += " 5 5 5 90 90 90\n 81 81 81 0 0 0\n";
    t += " 0.01 0.02 0.03 0.04 0.05\n 0 0 0 0 0\nNEXT RECORD\n";
    Read(t);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    // The count is the last number of the first scale record. Thirteen needs three records of six:
    // the first ends in slot 12, the second in 25 and the third in 31.
    EXPECT_EQ(Pattern_Block.Num_ScaleFact(1, 1), 13);
    EXPECT_FLOAT_EQ(V(12), 6.0f);
    EXPECT_FLOAT_EQ(V(25), 12.0f);
    EXPECT_FLOAT_EQ(C(25), 71.0f);
    EXPECT_FLOAT_EQ(V(31), 18.0f);
    EXPECT_FLOAT_EQ(V(19), 0.7f);
    // The record ends in 0 but the model must come out as 1. The test of the domain fractions
    // shows that a 2 written there is kept.
    EXPECT_EQ(Phase_Flags.Ext_Model(1), 1);
    // The codes 81 written for the three edges are dropped, so the cell of such a phase is not
    // refined.
    for (int slot = 6; slot <= 11; ++slot) EXPECT_FLOAT_EQ(C(slot), 0.0f);
    EXPECT_FLOAT_EQ(V(39), 0.05f);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// Time of flight with Npr 10 adds two things to the block: a second half-width record before the
// cell, and the records of slots 60 to 63 and of 41 and 42 after the asymmetry.
TEST_F(Profile_Records, TimeOfFlightRecords) {
    Pattern_Block.Uni(1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 10;
    std::string t = "!\n 1 0 0 0 0 0 0\n 0 0 0 0 0 0\n 1 2 3 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
    t += " -1 -2 -3 -4 -5\n 11 21 31 41 51\n";  // Gam-2, Gam-1, Gam-0, LStr, LSiz
    t += " 5 5 5 90 90 90\n 0 0 0 0 0 0\n";
    t += " 0 0 0.1 0.2 0.3 0.4\n 0 0 0 0 0 0\n";
    t += " 9 8 7 6 0 0\n 61 0 0 0 0 0\n";  // alph0t, beta0t, alph1t, beta1t
    t += " 0.5 71 0.6 81\n";               // slots 41 and 42 with their codes (Npr 10)
    Read(t);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    // The five values of the second half-width record fill slots 46 to 50 in order, so the last
    // code, 51, belongs to slot 50.
    EXPECT_FLOAT_EQ(V(46), -1.0f);
    EXPECT_FLOAT_EQ(C(50), 51.0f);
    // The third value of a six-value record, after two zeros: slots 12 and 13 come before 14.
    EXPECT_FLOAT_EQ(V(14), 0.1f);
    EXPECT_FLOAT_EQ(V(60), 9.0f);
    EXPECT_FLOAT_EQ(V(63), 6.0f);
    EXPECT_FLOAT_EQ(C(60), 61.0f);
    // This record pairs each value with its code on one line, unlike the records above, which have
    // the codes on a line of their own.
    EXPECT_FLOAT_EQ(V(41), 0.5f);
    EXPECT_FLOAT_EQ(C(42), 81.0f);
}

// A T-C-H block (Npr 7): time of flight adds the second half-width record and clears the
// asymmetry and axial-divergence slots; an energy-dispersive pattern reads and keeps them as a
// constant-wavelength pattern does.
TEST_F(Profile_Records, TchBlockByKindOfPattern) {
    // Uni 1 is the time-of-flight pattern, 2 the energy-dispersive one. The same block is used for
    // both, apart from the second half-width record.
    for (const int uni : {1, 2}) {
        SCOPED_TRACE(uni);
        TearDown();
        SetUp();
        Pattern_Block.Uni(1) = uni;
        std::string t = " 1 0 0 0 0 0 0\n 0 0 0 0 0 0\n 1 2 3 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
        // Uni 2 must not get this record, since the reader would take its first line for the cell.
        if (uni == 1) t += " -1 -2 -3 -4 -5\n 0 0 0 0 0\n";
        t += " 5 5 5 90 90 90\n 0 0 0 0 0 0\n";
        t += " 0.9 0.8 0.1 0.2 0.3 0.4 0.5 0.6\n 11 21 31 41 51 61 71 81\nNEXT RECORD\n";
        Read(t);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
        EXPECT_FLOAT_EQ(V(12), 0.9f);
        EXPECT_FLOAT_EQ(V(13), 0.8f);
        EXPECT_FLOAT_EQ(C(13), 21.0f);
        // The slots of the third to eighth value of the asymmetry record. The first two values, in
        // slots 12 and 13, are kept for both kinds of pattern.
        const int slots[] = {14, 35, 36, 37, 41, 42};
        for (int k = 0; k < 6; ++k) {
            // Slot number k of the list holds 0.1 (k + 1) and the code 10 (k + 3) + 1: slot 14 has
            // 0.1 and 31, slot 42 has 0.6 and 81. For time of flight value and code are both
            // cleared, though the record is still read.
            EXPECT_FLOAT_EQ(V(slots[k]), uni == 1 ? 0.0f : 0.1f * (k + 1)) << slots[k];
            EXPECT_FLOAT_EQ(C(slots[k]), uni == 1 ? 0.0f : 10.0f * (k + 3) + 1.0f) << slots[k];
        }
        EXPECT_FLOAT_EQ(V(46), uni == 1 ? -1.0f : 0.0f);
        EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
    }
}

// With the March-Dollase function of Nor 1, a first preferred-orientation value of zero means no
// texture: 1.
TEST_F(Profile_Records, MarchDollaseOfZeroBecomesOne) {
    Pattern_Block.Nor(1) = 1;
    Read(Block_Head("5 5 5 90 90 90"));
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(V(12), 1.0f);
    // The same block with Nor 0 shows that the 1 comes from the function chosen and not from the
    // record: the zero now stays.
    Pattern_Block.Nor(1) = 0;
    Read(Block_Head("5 5 5 90 90 90"));
    EXPECT_FLOAT_EQ(V(12), 0.0f);
}

// Domain fractions of integrated intensities: the scale record has no count, and more than six
// domains bring the record of slots 20-25.
TEST_F(Profile_Records, DomainFractionsOfIntegratedIntensities) {
    Pattern_Block.Irf(1, 1) = -4;
    // Seven domains are one more than a record holds. The seventh value therefore opens the second
    // record and lands in slot 20, not in slot 13.
    Phase_Flags.N_Domains(1) = 7;
    // In this form the first record has no thirteenth-style count at its end, so the number of
    // scale factors must still be 0 after the reading.
    Pattern_Block.Num_ScaleFact(1, 1) = 0;
    std::string t = " 1 2 3 4 5 6\n 11 0 0 0 0 61\n 7 8 9 10 11 12\n 71 0 0 0 0 0\n";
    t += " 0.1 0.2 0.3 0.4 0.5 0.6 0.7 2\n 0 0 0 0 0 0 0\n";
    t += " 5 5 5 90 90 90\n 0 0 0 0 0 0\n 0.01 0.02 0.03 0.04 0.05\n 0 0 0 0 0\nNEXT RECORD\n";
    Read(t);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    EXPECT_EQ(Pattern_Block.Num_ScaleFact(1, 1), 0);
    EXPECT_FLOAT_EQ(V(12), 6.0f);
    EXPECT_FLOAT_EQ(C(12), 61.0f);
    EXPECT_FLOAT_EQ(V(20), 7.0f);
    EXPECT_FLOAT_EQ(C(20), 71.0f);
    EXPECT_FLOAT_EQ(V(25), 12.0f);
    EXPECT_EQ(Phase_Flags.Ext_Model(1), 2);
    EXPECT_FLOAT_EQ(V(35), 0.01f);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// The model records that follow the asymmetry: a head with the given models, then the lines.
struct Model_Case {
    const char* name;
    int sol, str, strain, size, npr, jbt, furth;
    // The lines after the asymmetry records, exactly as many as the models ask for, each ending in
    // a newline.
    std::string lines;
    // Need not name each slot that is filled. The first and last slot of a record are enough to
    // fix its place, and a 0 just behind it shows that the record did not run on.
    std::vector<std::pair<int, float>> values;  // slot, value
};

// Takes the set-up and Read of Profile_Records and adds only the parameter, so each case starts
// from the same phase as the plain tests.
class Model_Records : public Profile_Records, public ::testing::WithParamInterface<Model_Case> {};

TEST_P(Model_Records, ReadTheirSlots) {
    const Model_Case& c = GetParam();
    // The flags must be in place before Read, because the reader decides from them which records
    // follow the asymmetry.
    Phase_Flags.Sol(1) = c.sol;
    Phase_Flags.Str(1) = c.str;
    Phase_Flags.Jbt(1) = c.jbt;
    Phase_Flags.Furth(1) = c.furth;
    Pattern_Block.Phase_Npr(1, 1) = c.npr;
    const bool npr7 = c.npr == 7;
    // The record put after the model lines makes the number of lines part of the test. A reader
    // that took one line too few or too many would leave something else for the check at the end,
    // even with all the slots right.
    Read(Block_Head("5 5 5 90 90 90", c.strain, c.size, "0.5", npr7) + c.lines + "NEXT RECORD\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    for (auto [slot, value] : c.values) EXPECT_FLOAT_EQ(V(slot), value) << "slot " << slot;
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// The seven numbers of a row are sol, str, strain, size, npr, jbt and furth. Most values simply
// count upward over the records, so 7 is the first number of a second record of six. Sizes go to
// slots from 51, strains to slots from 21 without a strain model and from 18 with one, and shifts
// to slots from 64, their second group from 70. Where a row has a strain model and Npr 7, one more
// record fills slot 33; with Npr 5 that record is absent.
INSTANTIATE_TEST_SUITE_P(
    Models, Model_Records,
    ::testing::Values(
        Model_Case{"ShiftOnly",
                   1,
                   2,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0.1 0.2 0.3 0\n 0 0 0\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n",
                   {{38, 0.1f}, {40, 0.3f}, {51, 1.0f}}},
        Model_Case{"ShiftConditions",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 -3\n 0 0 0\n 1 0 0 2 0 0.11 0\n 0 1 0 2 0 0.22 0\n 0 0 1 2 1 0.33 0\n",
                   {{64, 0.11f}, {65, 0.22f}, {66, 0.33f}}},
        Model_Case{"QuadraticAndQuarticShifts",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 101\n 0 0 0\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11\n 0 0 0 0 0\n"
                   " 12 13 14 15 16\n 0 0 0 0 0\n 17 18 19 20 21\n 0 0 0 0 0\n",
                   {{64, 1.0f}, {69, 6.0f}, {70, 7.0f}, {84, 21.0f}}},
        Model_Case{"PlateletThenAxialVector",
                   0,
                   0,
                   7,
                   1,
                   7,
                   0,
                   0,
                   " 0 0 1\n 1 0 0\n 0.002 0\n",
                   {{33, 0.002f}}},
        Model_Case{"QuadraticFormSize",
                   0,
                   2,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n",
                   {{51, 1.0f}, {56, 6.0f}}},
        Model_Case{"SizeConditions",
                   0,
                   0,
                   0,
                   -2,
                   7,
                   0,
                   0,
                   " 1 0 0 0 0 0 0 0 0.7 0\n 0 0 1 1 0 0 0 0 0.8 0\n",
                   {{51, 0.7f}, {52, 0.8f}}},
        Model_Case{"TwelveStrainParameters",
                   0,
                   1,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n",
                   {{21, 1.0f}, {32, 12.0f}}},
        Model_Case{"StrainModelOneInTwoPairs",
                   0,
                   4,
                   1,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5\n 0 0 0 0 0\n 6 7 8 9 10\n 0 0 0 0 0\n 0.003 0\n",
                   {{18, 1.0f}, {27, 10.0f}, {28, 0.0f}, {33, 0.003f}}},
        Model_Case{"StrainModelOneInThreePairs",
                   0,
                   1,
                   1,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5\n 0 0 0 0 0\n 6 7 8 9 10\n 0 0 0 0 0\n 11 12 13 14 15\n"
                   " 0 0 0 0 0\n 0.003 0\n",
                   {{18, 1.0f}, {32, 15.0f}}},
        Model_Case{"SizeThenStrainModelThree",
                   0,
                   -1,
                   3,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n 0.004 0\n",
                   {{51, 1.0f}, {56, 6.0f}, {18, 7.0f}, {23, 12.0f}, {33, 0.004f}}},
        Model_Case{"NoLorentzianStrainBelowNpr7",
                   0,
                   1,
                   3,
                   0,
                   5,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n",
                   {{18, 1.0f}, {23, 6.0f}, {33, 0.0f}}},
        Model_Case{"FurtherParametersOfARigidBodyPhase",
                   0,
                   5,
                   0,
                   0,
                   7,
                   4,
                   2,
                   " Tdep 0.5 11\n Tfac 1.5 0\n",
                   {{98, 0.5f}, {99, 1.5f}}},
        Model_Case{"MonoclinicShiftsUniqueAxisC",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 -102\n 0 0 0\n 1 2 3 4\n 0 0 0 0\n 5 6 7 8 9\n 0 0 0 0 0\n 10 11 12 "
                   "13\n 0 0 0 0\n",
                   {{64, 1.0f},
                    {67, 4.0f},
                    {68, 0.0f},
                    {70, 5.0f},
                    {74, 9.0f},
                    {75, 10.0f},
                    {78, 13.0f},
                    {79, 0.0f}}},
        Model_Case{"OrthorhombicShifts",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 103\n 0 0 0\n 1 2 3\n 0 0 0\n 4 5 6 7 8 9\n 0 0 0 0 0 0\n",
                   {{64, 1.0f}, {66, 3.0f}, {67, 0.0f}, {70, 4.0f}, {75, 9.0f}, {76, 0.0f}}},
        Model_Case{"TetragonalShifts",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 104\n 0 0 0\n 1 2\n 0 0\n 3 4 5 6\n 0 0 0 0\n",
                   {{64, 1.0f}, {65, 2.0f}, {66, 0.0f}, {70, 3.0f}, {73, 6.0f}, {74, 0.0f}}},
        Model_Case{"RhombohedralShifts",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 107\n 0 0 0\n 1 2\n 0 0\n 3 4 5 6\n 0 0 0 0\n",
                   {{64, 1.0f}, {65, 2.0f}, {70, 3.0f}, {73, 6.0f}, {74, 0.0f}}},
        Model_Case{"HexagonalShifts",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 112\n 0 0 0\n 1 2\n 0 0\n 3 4 5\n 0 0 0\n",
                   {{64, 1.0f}, {65, 2.0f}, {70, 3.0f}, {72, 5.0f}, {73, 0.0f}}},
        Model_Case{"CubicShifts",
                   1,
                   5,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 0 0 0 113\n 0 0 0\n 1\n 0\n 2 3\n 0 0\n",
                   {{64, 1.0f}, {65, 0.0f}, {70, 2.0f}, {71, 3.0f}, {72, 0.0f}}},
        Model_Case{"SizeModelWithThreeFurtherCoefficients",
                   0,
                   0,
                   0,
                   -21,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9\n 0 0 0\n",
                   {{51, 1.0f}, {56, 6.0f}, {57, 7.0f}, {59, 9.0f}}},
        Model_Case{"SizeModelWithSixCoefficients",
                   0,
                   0,
                   0,
                   17,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n",
                   {{51, 1.0f}, {56, 6.0f}, {57, 0.0f}}},
        Model_Case{"QuadraticFormSizeBeforeTheStrain",
                   0,
                   1,
                   0,
                   30,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n 13 14 15 16 17 "
                   "18\n 0 0 0 0 0 0\n",
                   {{51, 1.0f}, {56, 6.0f}, {21, 7.0f}, {26, 12.0f}, {27, 13.0f}, {32, 18.0f}}},
        Model_Case{"StrainModelTwo",
                   0,
                   1,
                   2,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5\n 0 0 0 0 0\n 6 7 8 9\n 0 0 0 0\n 0.001 0\n",
                   {{18, 1.0f}, {22, 5.0f}, {23, 6.0f}, {26, 9.0f}, {27, 0.0f}, {33, 0.001f}}},
        Model_Case{"StrainModelFiveInTwoRecords",
                   0,
                   4,
                   5,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4\n 0 0 0 0\n 5 6 7 8\n 0 0 0 0\n 0.001 0\n",
                   {{18, 1.0f}, {21, 4.0f}, {22, 5.0f}, {25, 8.0f}, {33, 0.001f}}},
        Model_Case{"StrainModelFiveInOneRecord",
                   0,
                   1,
                   5,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4\n 0 0 0 0\n 0.001 0\n",
                   {{18, 1.0f}, {21, 4.0f}, {22, 0.0f}, {33, 0.001f}}},
        Model_Case{"StrainModelNineInTwoRecords",
                   0,
                   4,
                   9,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4\n 0 0 0 0\n 5 6 7 8\n 0 0 0 0\n 0.001 0\n",
                   {{18, 1.0f}, {21, 4.0f}, {22, 5.0f}, {25, 8.0f}, {33, 0.001f}}},
        Model_Case{"StrainModelNineInOneRecord",
                   0,
                   1,
                   9,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3\n 0 0 0\n 0.001 0\n",
                   {{18, 1.0f}, {20, 3.0f}, {21, 0.0f}, {33, 0.001f}}},
        Model_Case{"StrainModelThirteen",
                   0,
                   1,
                   13,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5\n 0 0 0 0 0\n 0.001 0\n",
                   {{18, 1.0f}, {22, 5.0f}, {23, 0.0f}, {33, 0.001f}}},
        Model_Case{"StrainModelWithoutRecords",
                   0,
                   1,
                   20,
                   0,
                   7,
                   0,
                   0,
                   " 0.001 0\n",
                   {{18, 0.0f}, {33, 0.001f}}},
        Model_Case{"SizeAndTwelveStrainParameters",
                   0,
                   3,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n 13 14 15 16 17 "
                   "18\n 0 0 0 0 0 0\n",
                   {{51, 1.0f},
                    {56, 6.0f},
                    {21, 7.0f},
                    {26, 12.0f},
                    {27, 13.0f},
                    {32, 18.0f},
                    {33, 0.0f}}},
        Model_Case{"TwelveStrainParametersWithoutSize",
                   0,
                   -1,
                   0,
                   0,
                   7,
                   0,
                   0,
                   " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n",
                   {{21, 1.0f}, {32, 12.0f}, {51, 0.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers what the table of cases cannot express: an error, vectors with their lengths, and counts.
// Each part but the first starts with TearDown and SetUp, so that flags such as Str and Sol do not
// carry over.
TEST_F(Profile_Records, ModelDetails) {
    Phase_Flags.Str(1) = 5;
    Phase_Flags.Sol(1) = 1;
    // A negative number at the end of the shift record asks for that many conditions, and -11 asks
    // for eleven. They are not in the text, as the count is refused first.
    Read(Block_Head("5 5 5 90 90 90") + " 0 0 0 -11\n 0 0 0\n");
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    EXPECT_EQ(Error_Lines(), std::vector<std::string>{" Too many shift conditions!"});
    // Vectors of the phase get their squared reciprocal lengths in the pattern's cell.
    TearDown();
    SetUp();
    Phase_Flags.Laue(1) = 14;
    // The size model's vector comes before the strain model's, so (1 1 0) is the platelet and (0 0
    // 2) the axial vector. In a cubic cell of 4 their squared lengths are 2/16 and 4/16, stored as
    // the fourth component. The line "0 0" is the strain record of slot 33.
    Read(Block_Head("4 4 4 90 90 90", 7, 1) + " 1 1 0\n 0 0 2\n 0 0\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_NEAR(Phase_Flags.Platelet_Vector(1, 4), 2.0 / 16.0, 1e-7);
    EXPECT_NEAR(Phase_Flags.Strain_Axial_Vector(1, 4), 4.0 / 16.0, 1e-7);
    EXPECT_EQ(Phase_Flags.Size_Zero_Hkl_Count(1), 0);
    // The shift axis of a cosine or sine shift model: (1 1 1) in a cubic cell of 4 is 3/16.
    TearDown();
    SetUp();
    Phase_Flags.Laue(1) = 14;
    Phase_Flags.Sol(1) = 1;
    Phase_Flags.Str(1) = 5;
    // Here -1 is not a count of one condition: it chooses a model with an axis, and the line after
    // the codes is that axis and nothing more.
    Read(Block_Head("4 4 4 90 90 90") + " 0.1 0 0 -1\n 0 0 0\n 1 1 1\nNEXT RECORD\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Phase_Flags.ModS(1), -1);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(Phase_Flags.Shift_Axis(1, i), 1.0f);
    EXPECT_NEAR(Phase_Flags.Shift_Axis(1, 4), 3.0 / 16.0, 1e-7);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
    // Size conditions whose first three reals are zero are counted.
    TearDown();
    SetUp();
    // Size model -3 asks for three conditions. Each line has three integers, five reals, a value
    // and its code.
    Read(Block_Head("5 5 5 90 90 90", 0, -3) +
         " 1 0 0 0 0 0 0 0 0.7 0\n 0 0 1 1 0 0 0 0 0.8 0\n 0 0 1 0 0 0 1 0 0.9 0\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    // The first and third conditions begin their reals with three zeros, the second with a 1, so
    // two are counted.
    EXPECT_EQ(Phase_Flags.Size_Zero_Hkl_Count(1), 2);
    EXPECT_EQ(Phase_Flags.Size_Condition_Indices(1, 3, 2), 1);
    EXPECT_FLOAT_EQ(Phase_Flags.Size_Condition_Values(1, 1, 2), 1.0f);
    // The indices are phase, real and condition: the fourth real of the third condition. The first
    // three reals of that condition are zero, which is why it is among those counted.
    EXPECT_FLOAT_EQ(Phase_Flags.Size_Condition_Values(1, 4, 3), 1.0f);
    EXPECT_FLOAT_EQ(V(53), 0.9f);
}

// A reflection has four integers and five parameters with their codes. Both phases share one run
// of slots from 98 on: the three reflections of phase 1 take 98 to 112 and the two of phase 2 take
// 113 to 122, each in the row of its own phase.
TEST_F(Profile_Records, SpecialReflectionsOfTwoPhases) {
    Phase_Flags.Nph = 2;
    Pattern_Block.Phase_Contribution(2, 1) = 1;
    Pattern_Block.Phase_Npr(2, 1) = 7;
    Pattern_Block.Nsp_Ref(1, 1) = 3;
    Pattern_Block.Nsp_Ref(2, 1) = 2;
    Phase_Flags.Laue(2) = 1;
    std::string reflections;
    for (int j = 1; j <= 3; ++j)
        reflections += " 1 0 " + std::to_string(j) + " 0  0.1 11 0.2 0 0.3 0 0.4 0 0.5 0\n";
    Read(Block_Head("5 5 5 90 90 90") + reflections);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    // Read would read phase 1 again, so the second phase is fed and read directly. It has to come
    // second, as its slots follow from what the first phase has taken.
    Feed(Block_Head("5 5 5 90 90 90") +
         " 2 2 0 1  1 0 2 0 3 0 4 0 5 21\n 0 0 4 1  6 0 7 0 8 0 9 0 10 0\n");
    Read_Profile_Records(2);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    const auto& table = Pattern_Block.Special_Reflection_Table;
    // The indices are integer, reflection, phase and pattern. This is the l of the third
    // reflection, which the loop above sets to the reflection's number.
    EXPECT_EQ(table(3, 3, 1, 1), 3);
    EXPECT_EQ(table(1, 1, 2, 1), 2);
    EXPECT_EQ(table(4, 2, 2, 1), 1);
    EXPECT_FLOAT_EQ(V(98), 0.1f);
    EXPECT_FLOAT_EQ(C(98), 11.0f);
    EXPECT_FLOAT_EQ(V(112), 0.5f);
    // The second phase's reflections start after the first phase's fifteen slots.
    EXPECT_FLOAT_EQ(V(97 + 15 + 1, 1, 2), 1.0f);
    EXPECT_FLOAT_EQ(C(97 + 15 + 5, 1, 2), 21.0f);
    EXPECT_FLOAT_EQ(V(97 + 15 + 10, 1, 2), 10.0f);
    // In phase 2 the slots that the reflections of phase 1 occupy stay empty: slot 98 is 0 in the
    // row of the second phase.
    EXPECT_FLOAT_EQ(V(98, 1, 2), 0.0f);
    // The reflection generation counts from each phase's base past the earlier phases' slots.
    EXPECT_EQ(Phase_Flags.Special_Ref_Slot_Base(1), 97);
    EXPECT_EQ(Phase_Flags.Special_Ref_Slot_Base(2), 97);
}

// The block of pattern 2 is complete and correct, so only the error in pattern 1 can keep it from
// being read: the saved cell of pattern 2 must still be 0.
TEST_F(Profile_Records, ALetterInASpecialReflectionStopsTheReading) {
    Dimensions.Number_of_Patterns = 2;
    Pattern_Block.Phase_Contribution(1, 2) = 1;
    Pattern_Block.Nsp_Ref(1, 1) = 1;
    Read(Block_Head("5 5 5 90 90 90") + " 1 x 0 0  0 0 0 0 0 0 0 0 0 0\n" +
         Block_Head("6 6 6 90 90 90"));
    // Any positive code will do here; the exact codes of unreadable fields are tested with the
    // broken fragments.
    EXPECT_GT(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 2), 0.0f);
}

// A phase that contributes to no pattern, so that its text starts with the vectors. Two patterns
// are set because the chiral fractions are given pattern by pattern, and the P lattice because the
// centring decides which vectors are equivalent.
class Propagation_Vectors : public Profile_Records {
  protected:
    void SetUp() override {
        Profile_Records::SetUp();
        Phase_Flags.Jbt(1) = 1;
        Phase_Flags.Phase_SpaceGroup(1).Lattice_Type = "P";
        Pattern_Block.Phase_Contribution(1, 1) = 0;
        Dimensions.Number_of_Patterns = 2;
    }
};

// Each vector has a line of values and one of codes. In a P lattice 2 * 0.1 = 0.2 is not a whole
// number, so neither vector is equivalent to its opposite and the fractions may follow, one line
// for each pattern, kept in slot 39 of that pattern.
TEST_F(Propagation_Vectors, ChiralFractionsFollowVectorsNotEquivalentToTheirOpposites) {
    Phase_Flags.Nvk(1) = 2;
    Phase_Flags.Nvk_Sign(1) = "N";
    Read(
        " 0.1 0 0\n 11 0 0\n -0.1 0 0\n 0 0 0\n! Chiral fraction + code\n 0.3 21\n 0.4 0\n"
        "NEXT RECORD\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(Phase_Flags.Kvec_Values(1, 1, 1), 0.1f);
    EXPECT_FLOAT_EQ(Phase_Flags.Kvec_Codes(1, 1, 1), 11.0f);
    EXPECT_FLOAT_EQ(Phase_Flags.Kvec_Values(1, 1, 2), -0.1f);
    EXPECT_TRUE(Phase_Flags.Chirality_Flag(1));
    EXPECT_FLOAT_EQ(V(39, 1), 0.3f);
    EXPECT_FLOAT_EQ(C(39, 1), 21.0f);
    EXPECT_FLOAT_EQ(V(39, 2), 0.4f);
    // Irf was not set by the test: the reader itself puts -1 for both patterns.
    EXPECT_EQ(Pattern_Block.Irf(1, 1), -1);
    EXPECT_EQ(Pattern_Block.Irf(1, 2), -1);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// To find out whether fractions follow, the reader must look one line ahead. A line that is not a
// fraction is given back, and the line count goes back with it: it stands at 4, the lines of the
// two vectors.
TEST_F(Propagation_Vectors, AnyOtherLineIsLeftForTheNextReader) {
    Phase_Flags.Nvk(1) = 2;
    Read(" 0.1 0 0\n 0 0 0\n -0.1 0 0\n 0 0 0\nO1 O1 0 0 0 2.0 0.01\n");
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FALSE(Phase_Flags.Chirality_Flag(1));
    EXPECT_EQ(quarnel::FindFMT_Line_Number, 4);
    EXPECT_EQ(Next_Control_Line(), "O1 O1 0 0 0 2.0 0.01");
    // Vectors equivalent to their opposites need no fraction; the end of the file is no error.
    Read(" 0.5 0 0\n 0 0 0\n 0 0.5 0\n 0 0 0\n");
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FALSE(Phase_Flags.Chirality_Flag(1));
}

// The same vector is read twice, and only the sign flag changes between the readings: "N" is
// refused and "Y" is accepted.
TEST_F(Propagation_Vectors, ASingleVectorNotEquivalentToItsOppositeNeedsNvkNegative) {
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.Nvk_Sign(1) = "N";
    Read(" 0.1 0 0\n 0 0 0\n");
    EXPECT_EQ(quarnel::FindFMT_Error_Code, -2);
    EXPECT_EQ(Error_Lines(),
              std::vector<std::string>{"  K is not equivalent to -K and you have provided only a "
                                       "single vector: put Nvk=-1!"});
    // Cleared by hand because Read keeps the code of the reading before.
    quarnel::FindFMT_Error_Code = 0;
    Phase_Flags.Nvk_Sign(1) = "Y";
    Read(" 0.1 0 0\n 0 0 0\n");
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
}

// The edges 3 3 5 with 90 90 120 are the same in both halves, and so is the starting class. What
// differs is the line of cell codes: with 61 61 71 0 0 21 the class becomes 10, with the head's
// own 61 61 61 0 0 0 it stays 1.
TEST_F(Propagation_Vectors, HexagonalCellOfAMagneticPhaseGetsLaueClassTen) {
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Phase_Flags.Laue(1) = 1;
    std::string head = Block_Head("3 3 5 90 90 120");
    // The text to be replaced is 31 characters long and must match Block_Head to the blank. If it
    // were not found, the replacement would throw std::out_of_range.
    head.replace(head.find("61.0  61.0  61.0  0.0  0.0  0.0"), 31,
                 "61.0  61.0  71.0  0.0  0.0  21.0");
    Read(head);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Phase_Flags.Laue(1), 10);
    // The first reading has changed the class to 10, so it is set back; otherwise the second check
    // could not tell whether the reader had left it alone.
    Phase_Flags.Laue(1) = 1;
    Read(Block_Head("3 3 5 90 90 120"));
    EXPECT_EQ(Phase_Flags.Laue(1), 1);
}

// The cell in the control file is compared with the CELL line of the reflection file by the sum of
// the differences. For 5.40 the sum is 3 * 0.01 = 0.03, so the control file's cell stays.
TEST_F(Profile_Records, CellOfAPhaseWithoutAtomsFromItsReflectionFile) {
    Phase_Flags.Jbt(1) = 3;
    const std::string hkl =
        Write_File("phase.hkl", "Reflections of phase 1\nCELL: 5.41 5.41 5.41 90 90 90\n");
    Pattern_Block.Phase_Hkl_File(1, 1) = hkl;
    Read(Block_Head("5.40 5.40 5.40 90 90 90"));
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 1), 5.40f);
    // The differences must exceed 4 in all (a cell of 7.0 5.4 5.4 differs by 1.61).
    Read(Block_Head("7.0 5.4 5.4 90 90 90"));
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 1), 7.0f);
    // The sum is 4.59 + 0.01 + 0.01 = 4.61, above 4, so the cell of the reflection file replaces
    // the one just read.
    Read(Block_Head("10.0 5.4 5.4 90 90 90"));
    EXPECT_FLOAT_EQ(Pattern_Block.Saved_Cell(1, 1, 1), 5.41f);
    Pattern_Block.Phase_Hkl_File(1, 1) = (dir_ / "absent.hkl").string();
    // A reflection file that cannot be opened ends the run with an exception, not with an error
    // code. FAIL is reached if nothing is thrown, and an exception of another type would pass the
    // handler and fail the test as well.
    try {
        Read(Block_Head("5 5 5 90 90 90"));
        FAIL() << "the run goes on";
    } catch (const Run_Stop& stop) {
        EXPECT_EQ(std::string(stop.what()), " => Error opening the file " +
                                                (dir_ / "absent.hkl").string() +
                                                " when checking cell parameters");
    }
}

}  // namespace
