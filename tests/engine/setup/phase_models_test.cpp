// The size, strain and peak-shift models of a phase in a pattern: the model lines, the hkl
// conditions with their parameters, the harmonic coefficient tables and the axes, written out
// from their layouts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup/phase_steps.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

// Gives short access to the refinable parameters of phase 1 in pattern 1. The tests put a model
// number, its conditions and a few values into the tables, call one of the two listing steps, and
// compare the complete text, so the slot from which a number is taken shows in the column where it
// appears.
class Phase_Models : public Setup_Job {
  protected:
    // Returns a reference, so a test can assign through it. A value and its code share the same
    // slot number: V(51) and C(51) belong to one parameter.
    static float& V(int slot) { return Phase_Pattern_Params.Phase_Param_Values(1, slot, 1); }
    static float& C(int slot) { return Phase_Pattern_Params.Phase_Param_Codes(1, slot, 1); }
};

TEST_F(Phase_Models, AntiphaseSizeModelListsItsConditions) {
    auto& pf = Phase_Flags;
    // With a model of -3 three conditions are listed, one for each row of n below.
    pf.Size_Model(1) = -3;
    pf.Str(1) = 1;
    pf.Strain_Model(1) = 4;  // Str not 0: no strain lines
    // A row holds n1 to n5 of n1.H+n2.K+n3.L = n4.n + n5. The second one, 0 1 1 2 1, reads K + L =
    // 2n +/- 1.
    const float n[3][5] = {{1, 0, 0, 2, 0}, {0, 1, 1, 2, 1}, {0, 0, 1, 3, 0}};
    for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 5; ++k) pf.Size_Condition_Values(1, k, j) = n[j - 1][k - 1];
    // The second index is the component and the third the condition, so the additional condition 0
    // 1 0 shows up on the third line and the other two keep 0 0 0.
    pf.Size_Condition_Indices(1, 2, 3) = 1;
    V(51) = 0.5f;
    C(51) = 61.0f;
    // Condition j takes its parameter from slot 50 + j. Slot 52 is left unset, so the second line
    // shows 0.00000, and a shift of the slots by one would put -1.25 on the wrong line.
    V(53) = -1.25f;
    List_Size_Strain_Models(1, 1);
    EXPECT_EQ(
        Listing(),
        (Lines{" => The -3th model for size is used", "",
               " =>  Broadening of Bragg reflections according to the expressions: ",
               "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
               "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
               "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
               "     SZ is the refined parameter for reflections with hkl satisfying the ",
               "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
               "     The presence of this type of broadening is typical of antiphase domains ", "",
               " => Size-Broadening hkl-conditions and corresponding size parameter "
               "(p=1000/D): ",
               "     1.00 H +   0.00 K +   0.00 L =   2.00 n +/-   0.00 ;    Size-param:     "
               "0.50000  Code:     61.000  Additional condition:  0  0  0",
               "     0.00 H +   1.00 K +   1.00 L =   2.00 n +/-   1.00 ;    Size-param:     "
               "0.00000  Code:      0.000  Additional condition:  0  0  0",
               "     0.00 H +   0.00 K +   1.00 L =   3.00 n +/-   0.00 ;    Size-param:    "
               "-1.25000  Code:      0.000  Additional condition:  0  1  0"}));
}

TEST_F(Phase_Models, HarmonicSizeModelOfNegativeNumberListsOnlyItsTable) {
    // Unlike -3, this negative number brings neither the broadening formulas nor a list of
    // conditions; the sign alone does not choose the block that is written.
    Phase_Flags.Size_Model(1) = -15;
    // Slot s holds 0.1 * (s - 50), so a printed value tells its slot: 0.700000 under Y42+ comes
    // from slot 57. The nine coefficients are written as a row of six and a row of three.
    for (int s = 51; s <= 59; ++s) V(s) = 0.1f * static_cast<float>(s - 50);
    // A single code other than zero shows that codes line up with their values: slot 52 is the
    // second column, Y22+.
    C(52) = 71.0f;
    List_Size_Strain_Models(1, 1);
    // -15 does not fit the two-character field of the model number: it is written whole.
    EXPECT_EQ(Listing(),
              (Lines{" => The -15th model for size is used", "",
                     " => Coefficients of Spherical Harmonics for anisotropic size ",
                     "    broadening for a monoclinic lattice (b-unique)",
                     "    Y00        Y22+        Y22-       Y20         Y44+      Y44-",
                     "   0.100000   0.200000   0.300000   0.400000   0.500000   0.600000",
                     "     0.0000    71.0000     0.0000     0.0000     0.0000     0.0000",
                     "    Y42+       Y42-        Y40", "   0.700000   0.800000   0.900000",
                     "     0.0000     0.0000     0.0000"}));
}

TEST_F(Phase_Models, ModelNumbersWithoutADescriptionAndTheMicrostrainAxis) {
    auto& pf = Phase_Flags;
    // A size model of 30 writes its title and a blank line only.
    pf.Size_Model(1) = 30;
    // Str has to be 0 for the strain block to appear; the antiphase test sets it to 1 and gets no
    // strain lines although its strain model is 4.
    pf.Str(1) = 0;
    // A one-digit number is padded to the two columns of its field, hence the two blanks in front
    // of 7 in the expected title.
    pf.Strain_Model(1) = 7;
    // Only the third component is set, which gives the axis 0 0 1 on the closing line.
    pf.Strain_Axial_Vector(1, 3) = 1.0f;
    List_Size_Strain_Models(1, 1);
    EXPECT_EQ(Listing(), (Lines{" => The 30th model for size is used", "",
                                " => The  7th model for strain is used", "",
                                " => Uniaxial strain along a direction [S1,S2,S3] ",
                                "    Gaussian FWHM= P.E.cos(Phi)",
                                "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]",
                                "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", "",
                                " => Microstrain axis:   0.0000  0.0000  1.0000", ""}));
    // No model at all writes nothing.
    Prepare(1);
    List_Size_Strain_Models(1, 1);
    EXPECT_EQ(Listing(), Lines{});
}

TEST_F(Phase_Models, SelectiveShiftsCountTheConditionsWithoutHkl) {
    auto& pf = Phase_Flags;
    pf.ModS(1) = -3;
    // A stale count, to show that the call replaces it and does not add to it.
    pf.Shift_Zero_Conditions(1) = 9;
    // Conditions 1 and 3 have n1 = n2 = n3 = 0 and are the ones counted. Their n4 and n5 differ, 0
    // and 1 against 1 and 0, so these two play no part in the count.
    const int n[3][5] = {{0, 0, 0, 0, 1}, {1, 0, 0, 2, 0}, {0, 0, 0, 1, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 5; ++k) pf.Shift_Conditions(1, k, i) = n[i - 1][k - 1];
    // Two groups of slots are read: 38 is the first of the three general shift parameters, while
    // 65 belongs to the second condition. Distinct values keep the groups apart in the text.
    V(38) = 0.2f;
    C(38) = 81.0f;
    V(65) = 0.03f;
    C(65) = 91.0f;
    Report_Peak_Shift_Model(1, 1);
    EXPECT_EQ(
        Listing(),
        (Lines{"", " => The -3th model for hkl-dependent Shift is used", "",
               " =>  Shifts of Bragg reflections according to the expressions: ",
               "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
               "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
               "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
               "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
               "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
               "     The presence of this type of shifts is typical of stacking and twin faults ",
               "", "", " => Shift parameters:    0.20000   0.00000   0.00000",
               "              Codes :   81.00000   0.00000   0.00000", "",
               " => Shift conditions and shift parameters",
               "     0H +   0K +   0L =   0n +/-   1 ;    Shift-param:     0.00000  Code:      "
               "0.000",
               "     1H +   0K +   0L =   2n +/-   0 ;    Shift-param:     0.03000  Code:     "
               "91.000",
               "     0H +   0K +   0L =   1n +/-   0 ;    Shift-param:     0.00000  Code:      "
               "0.000"}));
    // The 9 has become 2, the number of conditions whose three hkl coefficients are zero.
    EXPECT_EQ(pf.Shift_Zero_Conditions(1), 2);
}

TEST_F(Phase_Models, ShiftModelsByNumber) {
    // These lines follow the description whatever the model, even when none is available. The
    // numbers are zero because no slot is filled in this test.
    const Lines parameters = {"", " => Shift parameters:    0.00000   0.00000   0.00000",
                              "              Codes :    0.00000   0.00000   0.00000", ""};
    // The expected listing is put together as title, head, parameters, tail. Only model -1 has a
    // tail, its axis line.
    const struct {
        int mods;
        Lines head;
        Lines tail;
    } cases[] = {
        {-1,
         {" => Uniaxial shifts along a direction [S1,S2,S3] ",
          "     Shift of Bragg reflections of the form: ",
          "             Shv = Shift1 * cos(Phi)    (Ishif= 1)",
          "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
          "     Where Phi is the angle: between [hkl] and [S1,S2,S3]", ""},
         {" => Shift-cos(1) or Shift-sin(-1) axis:   0.0000  1.0000  0.0000", ""}},
        {2,
         {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
          "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
          "     Where coeff(hkl) is a user-given coefficient for each",
          "     reflection read in CODFILn.hkl", ""},
         {}},
        {7, {" ==> Sorry, no shift model available!   7"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mods);
        Prepare(1);
        Phase_Flags.ModS(1) = c.mods;
        // The axis is set for the three models alike, so its absence from the listings of 2 and 7
        // comes from the model and not from missing input.
        Phase_Flags.Shift_Axis(1, 2) = 1.0f;
        // Counting belongs to the model with conditions; for -1, 2 and 7 the 4 must still be there
        // after the call.
        Phase_Flags.Shift_Zero_Conditions(1) = 4;
        Report_Peak_Shift_Model(1, 1);
        // The title is formatted with the same two-column field as the listing: -1 fills it, while
        // 2 and 7 get a leading blank.
        Lines expected = {"",
                          rt::Format_Text("(a,i2,a)", " => The ", c.mods,
                                          "th model for hkl-dependent Shift is used"),
                          ""};
        expected.insert(expected.end(), c.head.begin(), c.head.end());
        expected.insert(expected.end(), parameters.begin(), parameters.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Listing(), expected);
        EXPECT_EQ(Phase_Flags.Shift_Zero_Conditions(1), 4);
    }
    // Model 105: the general block, 0: nothing.
    Prepare(1);
    Phase_Flags.ModS(1) = 105;
    Report_Peak_Shift_Model(1, 1);
    // One line is enough to identify the general block. Reading it with at() makes a listing that
    // is too short throw instead of reading past its end.
    EXPECT_EQ(Listing().at(7),
              "     Shift is calculated according to a general expression of the form:");
    Prepare(1);
    Report_Peak_Shift_Model(1, 1);
    EXPECT_EQ(Listing(), Lines{});
}

}  // namespace
