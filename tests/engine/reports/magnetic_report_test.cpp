// The magnetic parameter report: one small phase per representation of moments, filled into
// the data model directly, its lines against the layouts written out by hand.

#include "engine/reports/magnetic_report.h"

#include "crystal/cell_core.h"
#include "engine/cycle/cycle_step.h"
#include "reports_test_support.h"

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// Each test fills atom 1 of phase 1 through Slot, calls Report, and compares the listing, the
// summary and, in some tests, the parameter file with literal lines. The sign of Jbt, and the Isy,
// Hel and Phase_Atom_Class settings, select the layout under test. The variances are negative
// powers of two with exact square roots, so the deviations can be worked out by hand.
class Magnetic_Report : public reports_test::Report_Test {
  protected:
    void SetUp() override {
        Report_Test::SetUp();
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 1;
        Dimensions.Number_of_Patterns = 1;
        Pattern_Block.Pattern_Flags(1) = 1;
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        // Elements 4 to 6 of the saved cell are the angles. With right angles and equal edges of
        // 4, the modulus of a moment is the plain root of its squared components, which the
        // expected figures rely on.
        for (int i = 4; i <= 6; ++i) Pattern_Block.Saved_Cell(1, i, 1) = 90.0f;
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{4, 4, 4}}, quarnel::Vec3{{90, 90, 90}},
                                    Phase_Flags.Phase_Cell(1), "A");
        Atom_Arrays.Atom_Label(1) = "Fe1";
        // This gives the atom its moment row. The domain test sets it back to 0 and the row
        // disappears while the heading stays.
        Atom_Arrays.N_t(1) = 1;
        Run_Controls.Rpa = 1;
    }
    // Slot s of atom 1: value, and when n > 0 its parameter n with multiplier m, raw shift vx
    // and variance var.
    void Slot(int s, float value, int n = 0, float vx = 0, float var = 0, float m = 1) {
        // Without a parameter the slot gets number 0 and multiplier 0, so the update leaves its
        // value alone and the report shows zero shift and deviation. Two slots given the same n
        // would share one shift and variance, because Param is called by parameter number.
        Atom_Arrays.xl(1, s) = value;
        Atom_Arrays.xl_Number(1, s) = n;
        Atom_Arrays.xl_Code(1, s) = n > 0 ? m : 0.0f;
        if (n > 0) Param(n, vx, var);
    }
    void Report(bool listing, bool final, const Magnetic_Restraint_Fit& fit = {}) {
        // The cycle step's update, then the report.
        const int spherical = Phase_Flags.Jbt(1) < 0 ? 1 : 0;
        // The update has to come first: it applies the raw shifts to the slots, and the report
        // prints the shifted values, as when 2.0 with a shift of 0.1 is listed as 2.100. Both
        // calls must receive the same spherical flag, or the angles would be treated as Cartesian
        // components.
        Update_Magnetic_Slots(1, 1, 0, spherical, stored, out_of_limits);
        Write_Magnetic_Report(1, 1, 0, spherical, listing, final, fit);
    }
};

TEST_F(Magnetic_Report, CartesianComponentsWithTheModulus) {
    Phase_Flags.Jbt(1) = 1;
    // A variance of 1/4096 gives a deviation of 1/64 = 0.015625, listed as 0.016; 1/1024 gives
    // 0.03125. The y component in slot 7 has no parameter and stays at zero.
    Slot(6, 2.0f, 1, 0.1f, 1.0f / 4096);
    Slot(7, 0.0f);
    Slot(8, 1.0f, 3, -0.05f, 1.0f / 1024);
    Slot(12, 0.25f);
    Report(true, true);
    // The modulus follows from the updated components: sqrt(2.1^2 + 0.95^2) = 2.3049. Its
    // deviation is propagated from theirs: sqrt((2.1 x 0.015625)^2 + (0.95 x 0.03125)^2) / 2.3049
    // = 0.0192.
    EXPECT_EQ(listing.lines(),
              (Lines{"", "", " => Magnetic moment parameters, shifts, and standard deviations", "",
                     " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz "
                     "     M         sM   MPhas dMPhas sMPhas",
                     " Fe1       2.100  0.100  0.016   0.000  0.000  0.000   0.950 -0.050  0.031   "
                     "2.3049   0.0192  0.2500 0.0000 0.0000"}));
    // Deviations in brackets are integers in units of the last printed decimal, and here they are
    // truncated: 0.015625 gives 15, and 0.019198 against four decimals gives 191, not 192.
    EXPECT_EQ(summary.lines(),
              (Lines{"", " ==> MAGNETIC MOMENT PARAMETERS:", "",
                     "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   "
                     "sMPhas",
                     "",
                     " Fe1      2.100( 15)   0.000(  0)   0.950( 31)    2.3049( 191)    "
                     "0.2500(   0)"}));
    EXPECT_EQ(rpa.lines(), (Lines{"MOMR Fe1      2.10000   0.00000   0.95000   2.30489   0.25000",
                                  "SIGM        0.01562   0.00000   0.03125   0.01920   0.00000"}));
    // These arrays are indexed by parameter number, not by slot: slot 8 refines parameter 3, so
    // its deviation and shift are found at index 3.
    EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(1), 2.1f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.SVALX(3), 0.03125f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.DVX(3), -0.05f);
}

// In this form slot 6 holds the modulus, slot 7 phi and slot 8 theta, the angles in degrees. The
// summary adds a second row with the components derived from them.
TEST_F(Magnetic_Report, SphericalComponentsWithTheirCrystalComponents) {
    Phase_Flags.Jbt(1) = -1;
    Slot(6, 3.0f, 1, 0.5f, 1.0f / 64);
    Slot(7, 30.0f);
    Slot(8, 350.0f, 2, 20.0f, 4.0f);       // 370 turns back to 10
    Slot(12, 1.3f, 3, 0.0f, 1.0f / 4096);  // a phase of 1.3 turns is 0.3
    Report(true, true);
    EXPECT_EQ(
        listing.lines(),
        (Lines{"", "", " => Magnetic moment parameters, shifts, and standard deviations", "",
               " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe "
               "    sTe   MPhas dMPhas sMPhas ",
               " Fe1        3.500   0.500   0.125   30.000   0.000   0.000   10.000  20.000   "
               "2.000  0.3000 0.0000 0.0156"}));
    // The second row comes from 3.5 at phi 30 and theta 10: Mx = 3.5 sin10 cos30 = 0.526, My = 3.5
    // sin10 sin30 = 0.304, Mz = 3.5 cos10 = 3.447. Angular deviations enter in radians, so the 2
    // degrees of theta dominate the 0.106 of Mx. The first row prints its deviations as decimals,
    // except the phase, where 0.015625 becomes 156.
    EXPECT_EQ(summary.lines(),
              (Lines{"", " ==> MAGNETIC MOMENT PARAMETERS:", "",
                     "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   "
                     "sMPhas",
                     "          Mx      sMx      My      sMy      Mz      sMz", "",
                     " Fe1       3.500( 0.125)   30.000( 0.000)   10.000( 2.000)    0.3000( 156)",
                     "         0.526( 0.106)    0.304( 0.061)    3.447( 0.125)"}));
    EXPECT_EQ(rpa.lines(), (Lines{"SPHR Fe1      3.50000  30.00000  10.00000   0.30000",
                                  "SIGM        0.12500   0.00000   2.00000   0.01562"}));
}

// Isy of -2 turns the slots into basis-function coefficients. Slots 6 to 11 are C1 to C6, slot 12
// remains the phase, and the coefficients resume at slot 13 with C7, so 0.75 + 0.25 appears as C7
// = 1.0.
TEST_F(Magnetic_Report, BasisFunctionCoefficients) {
    Phase_Flags.Jbt(1) = 1;
    Phase_Flags.Isy(1) = -2;
    // The number of basis functions limits the indicator line to C1 to C3; the coefficient rows
    // still print all nine. The kind set for the second coefficient shows up as C2:1.
    Phase_Flags.N_Bas(1) = 3;
    Phase_Flags.Basis_Coeff_Kind(1, 2) = 1;
    Slot(6, 1.5f, 1, 0.0f, 1.0f / 4096);
    Slot(7, -0.5f);
    Slot(13, 0.75f, 2, 0.25f, 1.0f / 1024);
    Report(true, true);
    EXPECT_EQ(listing.lines(),
              (Lines{"", " =>   Coefficients of basis vectors, shifts, and standard deviations:",
                     " Atom        C1       dC1       sC1       C2       dC2       sC2        C3  "
                     "     dC3       sC3",
                     "             C4       dC4       sC4       C5       dC5       sC5        C6  "
                     "     dC6       sC6",
                     "             C7       dC7       sC7       C8       dC8       sC8        C9  "
                     "     dC9       sC9",
                     "          MPhas     dMPhas   sMPhas", "",
                     "   Fe1     1.500000  0.000000  0.015625 -0.500000  0.000000  0.000000  "
                     "0.000000  0.000000  0.000000",
                     "           0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  "
                     "0.000000  0.000000  0.000000",
                     "           1.000000  0.250000  0.031250  0.000000  0.000000  0.000000  "
                     "0.000000  0.000000  0.000000",
                     "           0.000000  0.000000  0.000000"}));
    // Here the bracketed integers are rounded to nearest, unlike the truncated ones of the
    // Cartesian rows: 0.03125 at four decimals is 312.5 and prints as 313, while 156.25 prints as
    // 156.
    EXPECT_EQ(summary.lines(),
              (Lines{"", "", " ==>  COEFFICIENTS OF BASIS VECTORS: ", "",
                     "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients",
                     "        C1:0    C2:1    C3:0  ", " ",
                     "   Fe1    C1=   1.5000( 156) C2=  -0.5000(   0) C3=   0.0000(   0)",
                     "          C4=   0.0000(   0) C5=   0.0000(   0) C6=   0.0000(   0)",
                     "          C7=   1.0000( 313) C8=   0.0000(   0) C9=   0.0000(   0)",
                     "          Phase/2pi=   0.0000(   0)"}));
    // The parameter file gets no record in this layout, although Rpa is set in SetUp.
    EXPECT_TRUE(rpa.lines().empty());
}

// Hel of 2 with a negative Jbt selects this layout, with slots 6 to 10 as Mr, Mi, Chi, Phi and
// Theta and slot 12 as the phase. Chi still wraps, from 370 to 10.
TEST_F(Magnetic_Report, HelixInModulusAndAnglesForm) {
    Phase_Flags.Jbt(1) = -1;
    Phase_Flags.Hel(1) = 2;
    Slot(6, 2.0f);
    Slot(7, 0.00015f, 1, -0.0002f, 1.0f / 65536);  // Mi of -0.00005 becomes +0.0001
    Slot(8, 350.0f, 2, 20.0f, 1.0f);
    Slot(9, 45.0f);
    Slot(10, 90.0f);
    Slot(12, 1.25f);  // the turn fraction is not taken in this form
    Report(true, true);
    // Six decimals show that Mi is raised to a small positive value and not just flipped in sign,
    // which would print 0.000050. The shift column keeps the raw -0.0002.
    EXPECT_EQ(listing.lines(),
              (Lines{"", "", " => Magnetic moment parameters, shifts, and standard deviations",
                     "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi  "
                     "    dChi      sChi",
                     "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas "
                     "   dPhas     sPhas",
                     " Fe1     2.000000  0.000000  0.000000  0.000100 -0.000200  0.003906 "
                     "10.000000 20.000000  1.000000",
                     "          45.000000  0.000000  0.000000 90.000000  0.000000  0.000000  "
                     "1.250000  0.000000  0.000000",
                     ""}));
    EXPECT_EQ(summary.lines(),
              (Lines{"", "", " => Magnetic moment parameters and standard deviations",
                     "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
                     "             sMr       sMi      sChi      sPhi    sTheta     sPhas",
                     " Fe1       2.0000    0.0001   10.0000   45.0000   90.0000    1.2500",
                     "             0.0000    0.0039    1.0000    0.0000    0.0000    0.0000"}));
    EXPECT_TRUE(rpa.lines().empty());
}

// The last population is not refined but takes what the others leave: 0.5 + (-1) x (-0.125) =
// 0.625 for the first, so the 0.9 given to the second is replaced by 0.375.
TEST_F(Magnetic_Report, DomainsRenormaliseAndRestraintsSumUp) {
    Phase_Flags.Jbt(1) = 1;
    Phase_Flags.Soft_Moment_Count(1) = 1;  // the phase has a moment restraint
    Phase_Flags.Mag_Domain_Set(1) = 1;
    auto& dom = Phase_Flags.Mag_Domain_Sets(1);
    dom.Domain_Count = 2;
    dom.Populations(1, 1) = 0.5f;
    dom.Population_Numbers(1, 1) = 4.0f;
    // A negative multiplier: nothing stored, and a standard deviation of the multiplier's size
    // (none is shown negative).
    dom.Population_Codes(1, 1) = -1.0f;
    dom.Populations(1, 2) = 0.9f;
    Param(4, -0.125f, 1.0f / 64);
    Atom_Arrays.N_t(1) = 0;  // no moment row
    // The fit holds the number of restraints, their weighted sum, the rms difference, SM and S2.
    // The listing prints SM/S2 from the last two: 3 / 1200 = 0.0025.
    Report(true, false, {2, 0.5f, 0.1f, 3.0f, 1200.0f});
    EXPECT_EQ(listing.lines(),
              (Lines{"", "", " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ", "",
                     "      Domain # 1 Pop:     0.62500     0.12500     0.12500",
                     "      Domain # 2 Pop:     0.37500     0.00000     0.00000", " ", "", "",
                     " => Magnetic moment parameters, shifts, and standard deviations", "",
                     " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz "
                     "     M         sM   MPhas dMPhas sMPhas",
                     "", " => Restraints(mag):",
                     "         Sum{W(Mobs-Mcal)**2}/ 2 =   0.500         SM/S2 =     0.00250",
                     "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =    3.00    ",
                     "    S2=     Sum{w(yobs-ycal)**2} =   0.120E+04",
                     "   Rms=Sqrt{Sum[Mobs-Mcal]**2/ 2}=    0.1000"}));
    EXPECT_TRUE(summary.lines().empty());
    // stored is indexed by parameter number, so this looks at parameter 4 of the population.
    EXPECT_FALSE(stored[4]);
}

TEST_F(Magnetic_Report, AtomsWithoutMomentAndImaginaryParts) {
    Phase_Flags.Jbt(1) = 1;
    Phase_Flags.Phase_Atom_Class(1) = 2;
    Slot(6, 1.0f);
    Slot(9, 0.0f, 1, 0.0f, 1.0f / 4096);  // a zero imaginary modulus: 0 and deviation 0
    // Slots 9 to 11 hold the imaginary components. Dividing by the modulus to propagate its
    // deviation would give 0/0 here, so the expected deviation of the modulus is 0, while the
    // component keeps its own 15.
    Report(false, true);
    // The lines are read once into a local copy. The later count of 6, not 13, shows that a second
    // read returns just what was written after the first.
    const Lines sum = summary.lines();
    ASSERT_EQ(sum.size(), 7u);
    EXPECT_EQ(sum[5],
              " Fe1      1.000(  0)   0.000(  0)   0.000(  0)    1.0000(   0)    "
              "0.0000(   0)");
    EXPECT_EQ(sum[6],
              "        0.000( 15)   0.000(  0)   0.000(  0)    0.0000(   0)-> Imag. "
              "components");
    EXPECT_TRUE(listing.lines().empty());
    // An opposite vector equivalent to its own suppresses the imaginary rows.
    Atom_Arrays.Vek(1) = 1;
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.K_Minus_K_Flag(1, 1) = 1;
    // The marks left by the first report are cleared at unchanged size, so the second update
    // starts as a new cycle would.
    stored.assign(stored.size(), 0);
    Report(false, true);
    EXPECT_EQ(summary.lines().size(), 6u);
}

}  // namespace
