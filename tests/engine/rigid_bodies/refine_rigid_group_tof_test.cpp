// A time-of-flight pattern of a rigid-group phase through the whole run: the calcium atom and the
// phosphate group of the constant-wavelength round trip at a 150 degree bank (back-to-back
// exponentials convolved with a pseudo-Voigt), calculated by the engine on the job's points with
// nothing refined, written as the data file, and refined back from perturbed group parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/cycle/round_trip_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace cycle_test;

// The order is shared by Truth, Names, start and got, and an item's position plus one is also its
// parameter number in the refined control file. A new item therefore needs an entry in each of
// those arrays and a place in Control_File.
enum Item { Scale, X0, Y0, Z0, Theta, Phi, Chi, R_PO, Items };
// THETA, PHI and CHI are in degrees, as the control file takes them; X0 to Z0 are fractions of the
// cell. No value may be zero, because the final tolerance is a fraction of it.
constexpr double Truth[Items] = {20.0, 0.31, 0.42, 0.15, 25.0, 40.0, 10.0, 1.54};
const char* const Names[Items] = {"Scale", "X0", "Y0", "Z0", "THETA", "PHI", "CHI", "r(P-O)"};

// Builds the whole control file from the eight values in v. Only those values, their codes and the
// parameter count change between the two runs, so the profile, cell and background that made the
// data also fit it.
std::string Control_File(const double* v, bool refine) {
    // A code holds ten times the parameter number plus a multiplier of 1: Scale gives 11.00, X0
    // 21.00 and r(P-O) 81.00. Without refinement each code is 0.00, which keeps the value fixed.
    const auto c = [&](Item i) { return F(refine ? 10.0 * (i + 1) + 1.0 : 0.0, "%9.2f"); };
    std::string s = "Calcium and a phosphate group, neutron time of flight\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0\n";
    s += "!File names of data(patterns) files\nrigid.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   0   0   0   0   0  10   0   0   0\n";
    s += "!  Bkpos    Wdt  Iabscor\n 7000.000 8.0000   0\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  60  0.001 1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    // (11500 - 3500) / 8 + 1 = 1001 points, the length of the flat data and the count the test
    // asserts. Change them together.
    s += "  3500.0000     8.0000 11500.0000   0.000   0.000\n!\n";
    s += "  " + std::to_string(refine ? Items : 0) + "    !Number of refined parameters\n";
    s += "!  Zero    Code    Dtt1    Code    Dtt2    Code  2ThetaBank Code MORE\n";
    s += "  0.0000    0.00 5000.000   0.00 -2.0000    0.00 150.0000   0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += "  100.00    0.000   0.000   0.0000   0.0000   0.0000\n";
    s += "    0.00     0.00    0.00     0.00     0.00     0.00\n";
    s += "!-------------------------------------------------------------------------------\n";
    s += "CaPO4 groups\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    // Six atoms: calcium, phosphorus and the four oxygens of the loop below.
    s += "   6   0   0   4   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
    s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   9  -1   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    s += "P 21 21 21               <--Space group symbol\n";
    s += "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n";
    // P6 of 0 leaves calcium outside the group, so it has no line of internal coordinates.
    s += "Ca     CA    0.12000  0.23000  0.34000  0.80000  1.00000  0.00000  0.00000  0.00000   0\n";
    s += "                  0.00     0.00     0.00     0.00     0.00\n";
    s += "T1     P     0.00000  0.00000  0.00000  0.50000  1.00000  1.00000" +
         F(v[Theta], "%9.4f") + F(v[Phi], "%9.4f") + "   0\n";
    s += "             0.00     0.00     0.00     0.00     0.00     0.00" + c(Theta) + c(Phi) + "\n";
    // Phosphorus has internal coordinates of zero and so stands on the group origin, which this
    // line gives together with CHI. THETA and PHI are on the atom line above.
    s += "    0.00000  0.00000  0.00000" + F(v[X0], "%9.5f") + F(v[Y0], "%9.5f") +
         F(v[Z0], "%9.5f") + F(v[Chi], "%9.4f") + "  0.00000     1     0\n";
    s += "        0.00     0.00     0.00" + c(X0) + c(Y0) + c(Z0) + c(Chi) + "\n";
    // Directions of a regular tetrahedron: one oxygen on the group's z axis, three at 109.4712
    // degrees from it and 120 degrees apart. Between two of those three the cosine is 1/9 - 4/9 =
    // -1/3, the same angle again.
    const double angles[4][2] = {{0.0, 0.0}, {109.4712, 0.0}, {109.4712, 120.0}, {109.4712, 240.0}};
    for (int k = 0; k < 4; ++k) {
        s += "T" + std::to_string(k + 2) +
             "     O     0.00000  0.00000  0.00000  0.90000  1.00000  1.00000  0.00000  0.00000   0\n";
        s += "             0.00     0.00     0.00     0.00     0.00\n";
        s += "   " + F(v[R_PO], "%9.5f") + F(angles[k][0], "%9.4f") + F(angles[k][1], "%9.4f") + "\n";
        // The four oxygens carry the same code, 81.00, so one parameter moves all four bonds and
        // the group keeps its shape.
        s += "   " + c(R_PO) + "     0.00     0.00\n";
    }
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(v[Scale], "%10.5f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c(Scale) + "     0.000     0.000     0.000     0.000     0.000\n";
    s += "!  Sig-2     Sig-1     Sig-0       X         Y         Z1      GLorsz  Size-Model\n";
    s += "  2.0000   25.0000    5.0000    0.0000    0.0000    0.0000    0.0000    0\n";
    s += "    0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
    s += "!  Gam-2     Gam-1     Gam-0     LStr      LSiz\n";
    s += "  0.0000    2.0000    0.0000    0.0000    0.0000\n";
    s += "    0.00      0.00      0.00      0.00      0.00\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += "  7.100000  8.300000  9.200000  90.000000  90.000000  90.000000\n";
    s += "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2    Alph0    Beta0    Alph1    Beta1\n";
    s += "  0.00000  0.00000  0.00000  0.02700  0.26000  0.00500\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!  Abs1     Code     Abs2     Code\n  0.00000    0.00  0.00000    0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n  3500.000   11500.000       1\n";
    return s;
}

// The name must match the data file named in Control_File.
void Write_Data(const std::vector<double>& y) {
    Write_TOF_Data("rigid.dat", "rigid groups, time of flight", y);
}

TEST(Refine_Rigid_Group_TOF, NoiselessPatternIsRefinedBackToTheGroupParameters) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    // A flat pattern only gives the first run its points; the calculated one replaces it below.
    Write_Data(std::vector<double>(1001, 1.0e6));
    console_test::Write_File("model.zid", Control_File(Truth, false));
    ASSERT_NO_THROW(Run_Code("model")) << console.text();
    ASSERT_EQ(Pattern_Block.NPTS(1), 1001);
    const Calculated_Pattern calculated = Calculated_Points();
    // A pattern without real peaks would say nothing about the group, so the top must rise well
    // above the background coefficient of 100.
    ASSERT_GT(calculated.top, 300.0);
    Write_Data(calculated.y);
    double start[Items];
    for (int i = 0; i < Items; ++i) start[i] = Truth[i];
    // The fit starts from Scale 20.6, X0 0.313, THETA 23.5 and r(P-O) 1.55, for example.
    start[Scale] *= 1.03;
    for (int i : {X0, Y0, Z0}) start[i] += 0.003;
    for (int i : {Theta, Phi, Chi}) start[i] -= 1.5;
    start[R_PO] += 0.01;
    console_test::Write_File("fit.zid", Control_File(start, true));
    ASSERT_NO_THROW(Run_Code("fit")) << console.text();
    // Tells a fit that converged from one that merely used up its 60 cycles.
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    constexpr double To_Degrees = 57.29577951308232;
    const auto& x = Atom_Arrays.xl;
    // Atom 2 is phosphorus, which carries the group's origin and angles, the angles held in
    // radians. Atom 3 is the first oxygen, whose slot 9 is the distance shared by all four.
    const double got[Items] = {Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), x(2, 12),
                               x(2, 13), x(2, 14), x(2, 7) * To_Degrees, x(2, 8) * To_Degrees,
                               x(2, 15) * To_Degrees, x(3, 9)};
    // The tolerance is relative: 0.002 for Scale and 0.000031 for X0, about a hundredth of the
    // shift X0 started with.
    for (int i = 0; i < Items; ++i)
        EXPECT_NEAR(got[i], Truth[i], 1e-4 * std::fabs(Truth[i])) << Names[i];
}

}  // namespace
