/*
 * Fills the engine's global tables with codewords, values and flags, calls Decode_Codewords and
 * checks what it leaves there. A codeword packs a parameter number and a multiplier into one
 * float; decoding puts the number in a table of its own and leaves the multiplier where the
 * codeword stood, so an undecoded cell still shows number 0 and its full codeword. A refused code
 * is reported through FindFMT_Error_Code and FindFMT_Messages. The tables outlive a test, so each
 * decoding must be preceded by Reset_Job, from the fixture or from the loop over the cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codes_test_support.h"
#include "engine/control/codes.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"

namespace {

using namespace engine;
using codes_test::Atom_Cell;
using codes_test::Expect_Cell;
using codes_test::Global_Cell;
using codes_test::Phase_Cell;
using quarnel::FindFMT_Error_Code;
using quarnel::FindFMT_Messages;

class Decode : public ::testing::Test {
  protected:
    // GoogleTest calls this before each test, not before each case; a test that decodes repeatedly
    // must call Reset_Job itself, or codes of one case would leak into the next.
    void SetUp() override { codes_test::Reset_Job(); }
};

TEST_F(Decode, CodewordGivesNumberAndSignedMultiplier) {
    struct Case {
        float code;
        int number;
        float multiplier;
    };
    // The number is the whole tens of the magnitude, and the rest, with the sign of the code, is
    // the multiplier: 21.5 = 2 * 10 + 1.5, so -21.5 gives number 2 and multiplier -1.5.
    const Case cases[] = {{11.0f, 1, 1.0f}, {-21.5f, 2, -1.5f}, {10.0f, 1, 0.0f},
                          {0.5f, 0, 0.5f},  {0.0f, 0, 0.0f},    {-0.0f, 0, 0.0f}};
    int slot = 0;
    for (const Case& c : cases) {
        ++slot;
        Global_Params.Global_Param_Codes(slot, 1) = c.code;
        Global_Params.Global_Param_Values(slot, 1) = 3.5f + slot;
    }
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    EXPECT_TRUE(Run_Controls.Codes_Decoded);
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 2);
    slot = 0;
    for (const Case& c : cases) {
        ++slot;
        Expect_Cell(Global_Cell(slot), c.number, c.multiplier, "code " + std::to_string(c.code));
    }
    // -0 gives the multiplier +0, not -0.
    EXPECT_FALSE(std::signbit(Global_Cell(6).multiplier));
    // Parameter 1 takes its start from the first item with a positive multiplier (slot 1), not
    // from slot 3 with multiplier 0; parameter 2 has only a negative multiplier.
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(1), 4.5f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(2), 0.0f);
}

TEST_F(Decode, LargestNumberAcceptedAndNextRefused) {
    Global_Params.Global_Param_Codes(1, 1) = 5000.0f;  // 10 MaxPARAM
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    Expect_Cell(Global_Cell(1), 500, 0.0f, "10 MaxPARAM");

    codes_test::Reset_Job();
    // A value from before the call: a failed decoding must leave it at 7, although code 21 has
    // already been split into number 2.
    Run_Controls.Highest_Param_Number = 7;
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 21.0f;
    Global_Params.Global_Param_Codes(1, 1) = 5010.0f;  // 10 (MaxPARAM + 1)
    Global_Params.Global_Param_Codes(2, 1) = 31.0f;
    Decode_Codewords();
    EXPECT_EQ(FindFMT_Error_Code, 100);
    ASSERT_EQ(FindFMT_Messages.nlines, 2);
    EXPECT_EQ(FindFMT_Messages.lines(1), "                        Error in a code: 5010.00000");
    EXPECT_EQ(FindFMT_Messages.lines(2), "    The maximum number of parameters is: 500");
    // The flag is set after a failure too, so it does not tell whether the decoding succeeded; the
    // error code does.
    EXPECT_TRUE(Run_Controls.Codes_Decoded);
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 7);
    // Phase slots come before the global ones and were decoded; the rest keeps its codewords.
    Expect_Cell(Phase_Cell(1, 1), 2, 1.0f, "phase slot before the error");
    Expect_Cell(Global_Cell(2), 0, 31.0f, "global slot after the error");

    // A code that is no number at all, or too large for any table, is refused alike.
    for (const float bad : {std::nanf(""), 3.0e38f}) {
        codes_test::Reset_Job();
        // NaN compares false with everything, so a test for "too large" alone would let it
        // through, and 3.0e38 is beyond the range of an int.
        Global_Params.Global_Param_Codes(1, 1) = bad;
        Decode_Codewords();
        EXPECT_EQ(FindFMT_Error_Code, 100) << bad;
    }
}

TEST_F(Decode, FirstPositiveMultiplierSeedsTheParameter) {
    struct Case {
        float atom_code, global_code;
        float expected;
    };
    // The atom (value 2) is visited before the global slot (value 7).
    const Case cases[] = {
        {-30.5f, 31.0f, 7.0f},  // the positive one wherever it stands
        {31.0f, -30.5f, 2.0f},
        {31.0f, 32.0f, 2.0f},  // of two positive ones the first visited
        {-31.0f, 0.0f, 0.0f},  // a negative multiplier alone never seeds
    };
    // In the first case code -30.5 gives multiplier -0.5, so the atom is passed over and the
    // global value 7 seeds parameter 3. In the third the atom's multiplier 1 wins over the later
    // 2.
    for (const Case& c : cases) {
        codes_test::Reset_Job();
        Phase_Flags.Nat(1) = 1;
        Atom_Arrays.xl(1, 2) = 2.0f;
        Atom_Arrays.xl_Code(1, 2) = c.atom_code;
        Global_Params.Global_Param_Values(4, 1) = 7.0f;
        Global_Params.Global_Param_Codes(4, 1) = c.global_code;
        Decode_Codewords();
        ASSERT_EQ(FindFMT_Error_Code, 0);
        EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(3), c.expected)
            << c.atom_code << " " << c.global_code;
    }
    EXPECT_EQ(Atom_Cell(1, 2).number, 3);
    EXPECT_FLOAT_EQ(Atom_Cell(1, 2).multiplier, -1.0f);
}

TEST_F(Decode, ExcludedPatternFixesItsCodesAndNumbersTheRest) {
    for (const bool aut_on_entry : {false, true}) {
        codes_test::Reset_Job(1, 2);
        Run_Controls.Aut_Flag = aut_on_entry;
        // Flag 0 takes pattern 2 out of the refinement, so its codes 21 and 31 are dropped and do
        // not count for the highest number.
        Pattern_Block.Pattern_Flags(2) = 0;
        Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 11.0f;
        Phase_Pattern_Params.Phase_Param_Codes(1, 1, 2) = 21.0f;
        Global_Params.Global_Param_Codes(1, 2) = 31.0f;
        Global_Params.Global_Param_Codes(2, 1) = 1.0f;  // refined, number to be given
        Decode_Codewords();
        ASSERT_EQ(FindFMT_Error_Code, 0);
        Expect_Cell(Phase_Cell(1, 1, 2), 0, 0.0f, "phase slot of the excluded pattern");
        Expect_Cell(Global_Cell(1, 2), 0, 0.0f, "global slot of the excluded pattern");
        Expect_Cell(Phase_Cell(1, 1, 1), 1, 1.0f, "phase slot of the refined pattern");
        // The automatic numbering ran: the next number after the highest one, 1.
        Expect_Cell(Global_Cell(2, 1), 2, 1.0f, "automatic code");
        // The automatic numbering hands out 2 but leaves the highest number as the decoding found
        // it.
        EXPECT_EQ(Run_Controls.Highest_Param_Number, 1);
        EXPECT_EQ(Run_Controls.Aut_Flag, aut_on_entry);
        // The count of refined parameters is filled in only if the automatic numbering was asked
        // for on entry; otherwise it stays 0.
        EXPECT_EQ(Run_Controls.Num_Refined_Params, aut_on_entry ? 2 : 0);
    }
}

TEST_F(Decode, PhaseOutOfRefinementFixesAtomsAndVectorsOnly) {
    codes_test::Reset_Job(1, 2);
    Pattern_Block.Pattern_Flags(2) = 0;
    Pattern_Block.Phase_Contribution(1, 1) = 0;  // only in the excluded pattern
    auto& PF = Phase_Flags;
    PF.Nat(1) = 1;
    Atom_Arrays.xl_Code(1, 1) = 11.0f;
    PF.Nvk(1) = 1;
    PF.Kvec_Codes(1, 2, 1) = 21.0f;
    PF.Mag_Domain_Set(1) = 1;
    auto& set = PF.Mag_Domain_Sets(1);
    set.Domain_Count = 2;
    set.Chirality = true;
    set.Population_Codes(1, 1) = 31.0f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 41.0f;
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    EXPECT_TRUE(PF.Phase_Out_Of_Refinement(1));
    Expect_Cell(Atom_Cell(1, 1), 0, 0.0f, "atom");
    EXPECT_EQ(PF.Kvec_Numbers(1, 2, 1), 0);
    EXPECT_FLOAT_EQ(PF.Kvec_Codes(1, 2, 1), 0.0f);
    // The domain population (3) and the phase slot (4) stay refined; the excluded pattern
    // switched the automatic numbering on, which compacts 4 -> 1 and 3 -> 2.
    EXPECT_FLOAT_EQ(set.Population_Numbers(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(set.Population_Codes(1, 1), 1.0f);
    Expect_Cell(Phase_Cell(1, 1, 1), 1, 1.0f, "phase slot of the refined pattern");
    // Still the 4 of code 41, although the numbers in use now end at 2.
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 4);
}

TEST_F(Decode, ProfileMatchingPhaseKeepsItsAtomCodewords) {
    Phase_Flags.Jbt(1) = 2;
    Phase_Flags.Nat(1) = 1;
    // A preset class: an ordinary phase whose atom has N_t 0 and slot 9 empty gets class 0, so a
    // surviving 3 shows that it was not worked out.
    Phase_Flags.Phase_Atom_Class(1) = 3;
    Atom_Arrays.xl_Code(1, 1) = 11.0f;
    Decode_Codewords();
    ASSERT_EQ(FindFMT_Error_Code, 0);
    Expect_Cell(Atom_Cell(1, 1), 0, 11.0f, "atom of a profile-matching phase");
    EXPECT_EQ(Phase_Flags.Phase_Atom_Class(1), 3);
}

TEST_F(Decode, AtomClassOfThePhase) {
    struct Case {
        int jbt;
        int nt1, nt2;
        float slot9;
        int expected;
    };
    // One atom with a nonzero N_t adds 1 and one with a value in slot 9 adds 2, so 5, 2 and 0.5
    // give 3. A slot 9 of 1.0e-10 counts as zero. With Jbt = 4 the class is 1 even though both N_t
    // are 0.
    const Case cases[] = {
        {0, 0, 0, 0.0f, 0},     {0, 2, 0, 0.0f, 1}, {0, 0, 3, 0.0f, 1}, {0, 0, 0, 0.5f, 2},
        {0, 0, 0, 1.0e-10f, 0}, {0, 5, 2, 0.5f, 3}, {4, 0, 0, 0.5f, 1},  // a rigid-body phase: slot
                                                                         // 9 is not a moment
    };
    for (const Case& c : cases) {
        codes_test::Reset_Job();
        Phase_Flags.Jbt(1) = c.jbt;
        Phase_Flags.Nat(1) = 2;
        Atom_Arrays.N_t(1) = c.nt1;
        Atom_Arrays.N_t(2) = c.nt2;
        Atom_Arrays.xl(2, 9) = c.slot9;
        Decode_Codewords();
        EXPECT_EQ(Phase_Flags.Phase_Atom_Class(1), c.expected)
            << c.jbt << " " << c.nt1 << " " << c.nt2 << " " << c.slot9;
    }
}

// The moment of a phase with Hel = 1 and components along unit axes: Iz makes the imaginary part
// perpendicular to the real part in the metric of the cell's angles.
TEST_F(Decode, HelicalComponentsMadePerpendicular) {
    // The angles come from the cell record when Phase_Cell_Ready is set, else from parameter slots
    // 9 to 11; the 0.01 put there in the first case would spoil the cosines if it were read.
    for (const bool cell_record : {true, false}) {
        codes_test::Reset_Job();
        auto& PF = Phase_Flags;
        PF.Jbt(1) = 1;
        PF.Hel(1) = 1;
        PF.Nat(1) = 1;
        const float angles[3] = {80.0f, 95.0f, 120.0f};
        if (cell_record) {
            PF.Phase_Cell_Ready(1) = true;
            for (int i = 1; i <= 3; ++i) PF.Phase_Cell(1).Angles(i) = angles[i - 1];
            // What the cell slots hold once the profile records are read.
            for (int i = 1; i <= 3; ++i)
                Phase_Pattern_Params.Phase_Param_Values(1, 8 + i, 1) = 0.01f;
        } else {
            for (int i = 1; i <= 3; ++i)
                Phase_Pattern_Params.Phase_Param_Values(1, 8 + i, 1) = angles[i - 1];
        }
        auto& A = Atom_Arrays;
        const float r[3] = {1.0f, 0.5f, 2.0f}, im[2] = {0.3f, 1.2f};
        // Slots 6 to 8 hold the real part and 9 to 11 the imaginary part; Iz starts at 5 and has
        // to be replaced.
        for (int i = 0; i < 3; ++i) A.xl(1, 6 + i) = r[i];
        A.xl(1, 9) = im[0];
        A.xl(1, 10) = im[1];
        A.xl(1, 11) = 5.0f;
        A.xl_Code(1, 8) = 21.0f;
        A.xl_Code(1, 11) = 31.0f;
        Decode_Codewords();
        const double deg = std::acos(-1.0) / 180.0;
        const double ca = std::cos(angles[0] * deg), cb = std::cos(angles[1] * deg),
                     cg = std::cos(angles[2] * deg);
        const double iz = A.xl(1, 11);
        // Scalar product on unit axes: products of different components are weighted by the cosine
        // of the angle between their axes. Setting it to zero gives Iz = -0.589 / 2.000, about
        // -0.295.
        const double dot = r[0] * im[0] + r[1] * im[1] + r[2] * iz +
                           (r[0] * im[1] + r[1] * im[0]) * cg + (r[0] * iz + r[2] * im[0]) * cb +
                           (r[1] * iz + r[2] * im[1]) * ca;
        EXPECT_NEAR(dot, 0.0, 1.0e-5) << "cell record " << cell_record;
        Expect_Cell(Atom_Cell(1, 11), 0, 0.0f, "Iz is fixed");
    }
}

// With right angles the factor of Iz in the scalar product is the real z component alone. It is 0
// here, so no Iz can be solved for and the value given, 0.7, must stay.
TEST_F(Decode, HelicalComponentsWithoutOffPlaneRealPartKeepIz) {
    auto& PF = Phase_Flags;
    PF.Jbt(1) = 1;
    PF.Hel(1) = 1;
    PF.Nat(1) = 1;
    PF.Phase_Cell_Ready(1) = true;
    PF.Phase_Cell(1).Angles = quarnel::Vec3{{90.0f, 90.0f, 90.0f}};
    Atom_Arrays.xl(1, 11) = 0.7f;
    Atom_Arrays.xl_Code(1, 8) = 21.0f;
    Decode_Codewords();
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 11), 0.7f);
    Expect_Cell(Atom_Cell(1, 11), 0, 0.0f, "Iz is fixed");
}

TEST_F(Decode, HelicalModuliAndAnglesMadePerpendicular) {
    auto& PF = Phase_Flags;
    PF.Jbt(1) = -1;
    PF.Hel(1) = 1;
    PF.Nat(1) = 2;
    auto& A = Atom_Arrays;
    // Atom 1: RThet - IThet = 120 degrees.
    A.xl(1, 7) = 30.0f;
    A.xl(1, 8) = 150.0f;
    A.xl(1, 11) = 30.0f;
    A.xl_Code(1, 7) = 21.0f;
    // Atom 2: the azimuth is found from the two polar angles.
    A.xl(2, 7) = 10.0f;
    A.xl(2, 8) = 60.0f;
    A.xl(2, 11) = 100.0f;
    A.xl_Code(2, 7) = 31.0f;
    A.xl_Code(2, 10) = 41.0f;
    Decode_Codewords();
    // No azimuth makes directions with polar angles 150 and 30 perpendicular: the cosine needed,
    // -cot 150 * cot 30, is 3. IPhi then takes the value of slot 7, 30, and IThet becomes 150 + 90
    // = 240.
    EXPECT_FLOAT_EQ(A.xl(1, 10), 30.0f);
    EXPECT_FLOAT_EQ(A.xl(1, 11), 240.0f);
    const double deg = std::acos(-1.0) / 180.0;
    // For 60 and 100 degrees the azimuths must differ by about 84.2 degrees; the cosine accepts
    // either direction.
    const double t1 = 60.0 * deg, t2 = 100.0 * deg, dphi = (A.xl(2, 10) - 10.0) * deg;
    EXPECT_NEAR(std::sin(t1) * std::sin(t2) * std::cos(dphi) + std::cos(t1) * std::cos(t2), 0.0,
                1.0e-5);
    for (int a = 1; a <= 2; ++a) Expect_Cell(Atom_Cell(a, 10), 0, 0.0f, "IPhi is fixed");
}

// The last population in use is fixed: domain 3 of the first row without chirality, of the second
// row with it. Without chirality the second row is cleared altogether, whatever codes it held.
TEST_F(Decode, DomainPopulationsWithAndWithoutChirality) {
    for (const bool chiral : {false, true}) {
        codes_test::Reset_Job();
        Phase_Flags.Mag_Domain_Set(1) = 2;
        auto& set = Phase_Flags.Mag_Domain_Sets(2);
        set.Domain_Count = 3;
        set.Chirality = chiral;
        for (int d = 1; d <= 3; ++d) {
            set.Population_Codes(1, d) = 10.0f * d + 1.0f;
            set.Population_Codes(2, d) = 10.0f * (d + 3) + 1.0f;
        }
        Decode_Codewords();
        ASSERT_EQ(FindFMT_Error_Code, 0);
        // (population, domain): the expected parameter numbers; 0 means fixed.
        const int without[2][3] = {{1, 2, 0}, {0, 0, 0}};
        const int with[2][3] = {{1, 2, 3}, {4, 5, 0}};
        const auto& expected = chiral ? with : without;
        for (int i = 1; i <= 2; ++i)
            for (int d = 1; d <= 3; ++d) {
                const int n = expected[i - 1][d - 1];
                EXPECT_FLOAT_EQ(set.Population_Numbers(i, d), static_cast<float>(n))
                    << chiral << " " << i << " " << d;
                EXPECT_FLOAT_EQ(set.Population_Codes(i, d), n == 0 ? 0.0f : 1.0f);
            }
        EXPECT_EQ(Run_Controls.Highest_Param_Number, chiral ? 5 : 2);
    }
}

TEST_F(Decode, BadAtomCodeEndsThePhaseAtomsOnlyAndTheLastErrorIsReported) {
    Phase_Flags.Nat(1) = 2;
    Phase_Flags.Nvk(1) = 1;
    auto& A = Atom_Arrays;
    A.xl_Code(1, 1) = 51.0f;
    // Number 502 stops the atoms of the phase here, but its propagation vector and phase slot are
    // still decoded.
    A.xl_Code(1, 2) = 5020.0f;  // beyond MaxPARAM
    A.xl_Code(1, 3) = 11.0f;
    A.xl_Code(2, 1) = 21.0f;
    Phase_Flags.Kvec_Codes(1, 1, 1) = 31.0f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 41.0f;
    Global_Params.Global_Param_Codes(5, 1) = -6000.5f;
    Global_Params.Global_Param_Codes(6, 1) = 61.0f;
    Decode_Codewords();
    EXPECT_EQ(FindFMT_Error_Code, 100);
    // The global error came after the atom's and replaced its message. The size of a code is
    // checked without its sign, while the message prints the sign.
    EXPECT_EQ(FindFMT_Messages.lines(1), "                        Error in a code: -6000.50000");
    Expect_Cell(Atom_Cell(1, 1), 5, 1.0f, "atom slot before the error");
    Expect_Cell(Atom_Cell(1, 3), 0, 11.0f, "rest of the atom");
    Expect_Cell(Atom_Cell(2, 1), 0, 21.0f, "next atom");
    EXPECT_EQ(Phase_Flags.Kvec_Numbers(1, 1, 1), 3);
    Expect_Cell(Phase_Cell(1, 1), 4, 1.0f, "phase slot");
    Expect_Cell(Global_Cell(6), 0, 61.0f, "global slot after the error");
}

}  // namespace
