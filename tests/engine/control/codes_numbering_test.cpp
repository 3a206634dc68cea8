/*
 * Fills code cells by hand, runs the engine's numbering routines on them and compares the numbers,
 * multipliers and values they leave in the shared data model. A code packs 10 times a parameter
 * number plus a multiplier, so 51 is parameter 5 with multiplier 1; a code too small to hold a
 * number asks for an automatic one. Decode_Codewords splits the codes, numbers them and fills
 * VALX, and Copy_Atom_Codes packs the cells again so that they can be decoded once more. The
 * engine state is global, so the fixture resets the job before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codes_test_support.h"
#include "engine/control/codes.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"

namespace {

using namespace engine;
using codes_test::Atom_Cell;
using codes_test::Cell;
using codes_test::Expect_Cell;
using codes_test::Global_Cell;
using codes_test::Phase_Cell;
using quarnel::FindFMT_Error_Code;

class Numbering : public ::testing::Test {
  protected:
    // Reset_Job turns Aut_Flag off, so it has to come first. A test that calls Reset_Job again for
    // another job size must also set the flag again.
    void SetUp() override {
        codes_test::Reset_Job();
        Run_Controls.Aut_Flag = true;
    }
    // The number cell is not written: it stays at 0 from the reset until decoding fills it.
    static void Set_Global(int slot, float code, float value, int pattern = 1) {
        Global_Params.Global_Param_Codes(slot, pattern) = code;
        Global_Params.Global_Param_Values(slot, pattern) = value;
    }
};

TEST_F(Numbering, FreeNumberReusedThenNumberingCompacted) {
    Set_Global(1, 11.0f, 1.5f);
    Set_Global(2, 51.0f, 2.5f);
    Set_Global(3, 1.0f, 3.5f);
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    // Numbers 2, 3, 4 are free: the automatic code takes 2, and 5 moves down to 3.
    Expect_Cell(Global_Cell(3), 2, 1.0f, "automatic code");
    Expect_Cell(Global_Cell(2), 3, 1.0f, "compacted code");
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 3);
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 5);  // found by decoding, before numbering
    // VALX is indexed by the final number: slot 3 holds parameter 2 and gives 3.5, while slot 2
    // has moved to parameter 3 and gives 2.5.
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(2), 3.5f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(3), 2.5f);
    Copy_Atom_Codes();
    EXPECT_FALSE(Run_Controls.Codes_Decoded);
    EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(1, 1), 11.0f);
    // Packing uses the compacted number, so slot 2 comes back as 10 * 3 + 1 = 31 and not as the 51
    // it was given.
    EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(2, 1), 31.0f);
    EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(3, 1), 21.0f);
}

TEST_F(Numbering, NewNumbersAboveTheHighestWhenNoneIsFree) {
    Set_Global(1, 11.0f, 0.0f);
    Set_Global(2, 21.0f, 0.0f);
    // An automatic code above 1 gives up 1 to leave its multiplier: 1.5 leaves 0.5 and 2.0 leaves
    // 1. A code of exactly 1 keeps multiplier 1, as the test above shows.
    Set_Global(3, 1.5f, 0.0f);
    Set_Global(4, 2.0f, 0.0f);
    Decode_Codewords();
    Expect_Cell(Global_Cell(3), 3, 0.5f, "code 1.5");
    Expect_Cell(Global_Cell(4), 4, 1.0f, "code 2.0");
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 4);
}

// The expected order is global slots, phase slots, atoms, although the atom is filled first here.
// With no explicit number present, counting starts at 1.
TEST_F(Numbering, OnlyAutomaticCodesAreNumberedInVisitingOrder) {
    codes_test::Reset_Job(1, 2);
    Run_Controls.Aut_Flag = true;
    Phase_Flags.Nat(1) = 1;
    Atom_Arrays.xl_Code(1, 1) = 1.0f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 2.0f;
    // A negative automatic code moves towards zero by 1, so -3 becomes multiplier -2; the sign
    // stays in the multiplier and the number is positive.
    Set_Global(1, -3.0f, 4.25f, 2);
    Set_Global(2, 0.0005f, 9.0f, 1);  // below 0.001: stays fixed
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    Expect_Cell(Global_Cell(1, 2), 1, -2.0f, "global slot of pattern 2");
    Expect_Cell(Phase_Cell(1, 1), 2, 1.0f, "phase slot");
    Expect_Cell(Atom_Cell(1, 1), 3, 1.0f, "atom");
    Expect_Cell(Global_Cell(2, 1), 0, 0.0005f, "code 0.0005");
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 3);
    // An automatic number takes the item's value whatever the sign of its multiplier.
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(1), 4.25f);
}

// Copy_Atom_Codes runs here without a decoding before it, on cells set by hand, so Codes_Decoded
// is raised first. A cell with number 0 counts as fixed: its code is kept under automatic
// numbering and becomes 0 otherwise.
TEST_F(Numbering, RebuildingFixedItemsByAutomaticNumbering) {
    for (const bool aut : {false, true}) {
        codes_test::Reset_Job();
        Run_Controls.Aut_Flag = aut;
        Phase_Flags.Jbt(1) = 2;  // profile matching: its atom codes are never decoded
        Phase_Flags.Nat(1) = 1;
        Atom_Arrays.xl_Code(1, 1) = 11.0f;
        Global_Params.Global_Param_Codes(1, 1) = 0.5f;  // multiplier of a fixed item
        Global_Params.Global_Param_Codes(2, 1) = -1.5f;
        Global_Params.Global_Param_Numbers(2, 1) = 3;
        Run_Controls.Codes_Decoded = true;
        Copy_Atom_Codes();
        EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(1, 1), aut ? 0.5f : 0.0f);
        // The sign of the multiplier goes to the whole code: number 3 with -1.5 packs to -(30 +
        // 1.5) = -31.5 in both modes.
        EXPECT_FLOAT_EQ(Global_Params.Global_Param_Codes(2, 1), -31.5f);
        EXPECT_FLOAT_EQ(Atom_Arrays.xl_Code(1, 1), aut ? 11.0f : 0.0f);
    }
}

// The explicit numbers 1, 4, 9, 12 and 17 leave gaps, and five more items ask for automatic
// numbers. The first decoding closes the gaps, so the second one meets explicit numbers 1 to 10
// and must change nothing.
TEST_F(Numbering, DecodeRebuildDecodeKeepsTheNumbering) {
    codes_test::Reset_Job(2, 2);
    Run_Controls.Aut_Flag = true;
    auto& PF = Phase_Flags;
    PF.Nat(1) = 2;
    PF.Nat(2) = 1;
    PF.Nvk(2) = 1;
    PF.Mag_Domain_Set(2) = 1;
    PF.Mag_Domain_Sets(1).Domain_Count = 2;
    PF.Mag_Domain_Sets(1).Chirality = true;
    PF.Mag_Domain_Sets(1).Population_Codes(1, 1) = 1.0f;
    PF.Mag_Domain_Sets(1).Population_Codes(2, 1) = 171.0f;
    auto& A = Atom_Arrays;
    A.xl_Code(1, 1) = 41.0f;
    // This splits into number 4 and multiplier -0.5, so the slot shares its parameter with the one
    // above.
    A.xl_Code(1, 2) = -40.5f;
    A.xl_Code(2, 3) = 1.0f;
    A.xl_Code(3, 4) = -2.0f;
    PF.Kvec_Codes(2, 1, 1) = 91.0f;
    Phase_Pattern_Params.Phase_Param_Codes(2, 6, 2) = 1.25f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 6, 1) = 121.0f;
    Set_Global(1, 11.0f, 0.1f, 2);
    Set_Global(5, 0.5f, 0.2f, 1);

    std::vector<float> first_multipliers, second_multipliers;
    std::vector<int> first_numbers, second_numbers;
    // Must run between decoding and packing, because packing puts full codes back into the cells
    // that hold the multipliers. The reading order is fixed, so equal indices in two snapshots
    // mean the same item.
    const auto snapshot = [&](std::vector<int>& numbers, std::vector<float>& multipliers) {
        const Cell cells[] = {Atom_Cell(1, 1),   Atom_Cell(1, 2),     Atom_Cell(2, 3),
                              Atom_Cell(3, 4),   Phase_Cell(2, 6, 2), Phase_Cell(1, 6, 1),
                              Global_Cell(1, 2), Global_Cell(5, 1)};
        for (const Cell& c : cells) {
            numbers.push_back(c.number);
            multipliers.push_back(c.multiplier);
        }
        numbers.push_back(PF.Kvec_Numbers(2, 1, 1));
        multipliers.push_back(PF.Kvec_Codes(2, 1, 1));
        for (int i = 1; i <= 2; ++i) {
            numbers.push_back(static_cast<int>(PF.Mag_Domain_Sets(1).Population_Numbers(i, 1)));
            multipliers.push_back(PF.Mag_Domain_Sets(1).Population_Codes(i, 1));
        }
    };
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    snapshot(first_numbers, first_multipliers);
    Copy_Atom_Codes();
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    snapshot(second_numbers, second_multipliers);
    EXPECT_EQ(first_numbers, second_numbers);
    for (std::size_t i = 0; i < first_multipliers.size(); ++i)
        EXPECT_FLOAT_EQ(first_multipliers[i], second_multipliers[i]) << i;
    // Eleven refined items on ten parameters (4 shared by two atom slots): 1 .. 10 without gaps.
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 10);
    std::vector<bool> seen(11, false);
    for (int n : second_numbers) {
        // Asserted and not just expected, because n is used as an index into seen on the next
        // line.
        ASSERT_LE(n, 10);
        seen[n] = true;
    }
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(seen[n]) << n;
}

TEST_F(Numbering, NumberingBeyondTheParameterLimitIsRefused) {
    // With MaxPARAM at 3, the three explicit codes use up the range, and the automatic code in
    // slot 4 finds no number.
    codes_test::Reset_Job(1, 1, 3);
    Run_Controls.Aut_Flag = true;
    Set_Global(1, 11.0f, 0.0f);
    Set_Global(2, 21.0f, 0.0f);
    Set_Global(3, 31.0f, 0.0f);
    Set_Global(4, 1.0f, 0.0f);
    Decode_Codewords();
    EXPECT_EQ(FindFMT_Error_Code, 100);
    EXPECT_EQ(quarnel::FindFMT_Messages.lines(1),
              "   Automatic numbering needs more parameters than allowed");
    EXPECT_EQ(quarnel::FindFMT_Messages.lines(2), "    The maximum number of parameters is: 3");
    Expect_Cell(Global_Cell(4), 0, 1.0f, "the code that found no number");
}

// Which numbers count depends on Jbt: with 0 an atom number keeps the phase unflagged and a
// further number does not, while with 4 and -6 a further number is enough.
TEST_F(Numbering, PhasesWithoutRefinedStructureAreFlagged) {
    struct Case {
        int jbt;
        int atom_number, further_number;
        bool fixed;
    };
    const Case cases[] = {
        {0, 0, 0, true},  {0, 3, 0, false},  {0, 0, 5, true},
        {4, 0, 5, false}, {-6, 0, 5, false}, {4, 0, 0, true},
    };
    for (const Case& c : cases) {
        codes_test::Reset_Job();
        Phase_Flags.Jbt(1) = c.jbt;
        Phase_Flags.Nat(1) = 2;
        Phase_Flags.Furth(1) = 1;
        Atom_Arrays.xl_Number(2, 40) = c.atom_number;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 98, 1) = c.further_number;
        Flag_Phases_Without_Codes();
        EXPECT_EQ(Phase_Flags.Phase_Structure_Fixed(1), c.fixed ? -1 : 0)
            << c.jbt << " " << c.atom_number << " " << c.further_number;
    }
    // The flag is only ever set here, never cleared.
    Atom_Arrays.xl_Number(1, 1) = 2;
    // The last table case left the flag at -1 and no reset comes between, so this call meets a
    // flagged phase that now has a numbered atom slot.
    Flag_Phases_Without_Codes();
    EXPECT_EQ(Phase_Flags.Phase_Structure_Fixed(1), -1);
}

}  // namespace
