// The whole run on a phase with a satellite group and a Z-matrix molecule: a laboratory X-ray
// pattern of a free calcium atom, a phosphate tetrahedron, a satellite pair hung on one of its
// oxygen atoms, and a four-atom molecule placed by its centre, three angles and its Z-matrix,
// simulated by a run, written as an X, Y, sigma data file, and refined back from perturbed
// parameters by a second run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/cycle/round_trip_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace cycle_test;

// The order is a contract: the codes written by Control_File, the braces of Truth, Names and
// Refined(), and the index into SVALX all follow it. The last four items must stay angles, because
// the noise test converts every sigma from M_Theta on to degrees. Items, 17, closes the list as
// its count.
enum Item { Scale, X0, Y0, Z0, Theta, Phi, Chi, R_PO, R_Sat, Chi_Sat, M_X0, M_Y0, M_Z0, M_Theta,
            M_Phi, M_Chi, M_Torsion, Items };

struct Model {
    double v[Items];
};

// Coordinates are fractions of the cell, angles degrees and distances angstroms. No value may be
// zero, because the noiseless tests scale their tolerance by the value itself, and a zero would
// demand an exact match.
constexpr Model Truth = {{0.0008, 0.31, 0.42, 0.15, 25.0, 40.0, 10.0, 1.54, 1.40, 30.0, 0.66,
                          0.78, 0.61, 50.0, 20.0, 35.0, 150.0}};
// Serves only the failure messages, where a bare index would not tell which parameter went astray.
const char* const Names[Items] = {"Scale",  "X0",      "Y0",    "Z0",    "THETA", "PHI",
                                  "CHI",    "r(P-O)",  "r(sat)", "CHI(sat)", "X0(mol)", "Y0(mol)",
                                  "Z0(mol)", "THETA(mol)", "PHI(mol)", "CHI(mol)", "torsion"};

// Job 2 simulates the pattern from the model; Job 0 refines every item against kinds.dat. With
// `tof` the pattern is a neutron time-of-flight pattern of a 150 degree bank (job -1, the
// simulation made by a run with nothing refined).
std::string Control_File(int job, const Model& v, bool tof = false) {
    // Apart from the fields that depend on this flag, both kinds of job get the same text, so the
    // fit describes exactly the structure that was simulated.
    const bool refine = job == 0;
    // A code is ten times the parameter number plus a multiplier of 1; zero holds the value. X0
    // has index 1, so it gets 21.00 and is parameter 2, and M_Torsion, index 16, gets 171.00 and
    // is parameter 17. Nine columns leave a blank in front of each, so codes can be joined without
    // separators.
    const auto c = [&](Item i) {
        return F(refine ? 10.0 * (static_cast<int>(i) + 1) + 1.0 : 0.0, "%9.2f");
    };
    const std::string zero5 = "     0.00     0.00     0.00     0.00     0.00";
    std::string s;
    s += "Calcium, a phosphate group, a satellite and a molecule\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += std::string("!Nph Dum Ias Nre Cry Opt Aut\n   1   0   ") + (tof ? "0" : "1") + "   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    // A time-of-flight file carries -1 whatever `job` is; there the argument decides only whether
    // codes are written, so 2 gives a plain calculation and 0 a refinement.
    if (tof) s += "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0\n";
    else s += "   " + std::to_string(job) + "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nkinds.dat\n";
    // Zid is 1 only in the refining job, whose control file the noiseless test reads again after
    // the run.
    s += std::string("!Mat Zid NLI Rpa Sym Sho\n   0") + (refine ? "   1" : "   0") + "   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   0   0   0  10   0   0   0\n";
    if (tof) {
        s += "!  Bkpos    Wdt  Iabscor\n 7000.000 8.0000   0\n";
        s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  60  0.001 1.00  1.00  1.00  1.00\n";
        s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
        // From 3500 to 11500 in steps of 8 makes 8000 / 8 + 1 = 1001 points, the number the
        // time-of-flight test writes and asserts. Change the range and that test has to follow.
        s += "  3500.0000     8.0000 11500.0000   0.000   0.000\n!\n";
    } else {
        s += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
        s += " 1.540560 1.540560  0.00000   60.000  8.0000  0.8000  0.0000   50.00    0.0000  0.0000\n";
        s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  40  0.001  1.00  1.00  1.00  1.00\n";
        s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
        // This range gives 70 / 0.02 + 1 = 3501 points.
        s += "    10.0000     0.0200    80.0000   0.000   0.000\n!\n";
    }
    // The count has to agree with the highest code in the file: 17 parameters for code 171.00, or
    // none when all codes are zero.
    s += "  " + std::to_string(refine ? Items : 0) + "    !Number of refined parameters\n!\n";
    if (tof) {
        s += "!  Zero    Code    Dtt1    Code    Dtt2    Code  2ThetaBank Code MORE\n";
        s += "  0.0000    0.00 5000.000   0.00 -2.0000    0.00 150.0000   0.00   0\n";
        s += "!   Background coefficients/codes\n";
        s += "  100.00    0.000   0.000   0.0000   0.0000   0.0000\n";
        s += "    0.00     0.00    0.00     0.00     0.00     0.00\n";
    } else {
        s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
        s += "  0.0000    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
        s += "!   Background coefficients/codes\n";
        s += "  50.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n";
        s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
    s += "!-------------------------------------------------------------------------------\n";
    s += "Groups of three kinds\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    // Twelve atoms in file order: Ca is 1, the phosphate T1 to T5 is 2 to 6, the satellite S1 and
    // S2 is 7 and 8, and the molecule M1 to M4 is 9 to 12. Refined() reads its rows by these
    // numbers, so an atom added or moved here shifts them.
    s += "  12   0   0   4   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
    s += std::string("!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0") + (tof ? "   9  -1" : "   7   0") + "   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    s += "P 21 21 21               <--Space group symbol\n";
    s += "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n";
    s += "Ca     CA    0.12000  0.23000  0.34000  0.80000  1.00000  0.00000  0.00000  0.00000   0\n";
    // The calcium atom is held completely, which fixes a reference that does not move with any
    // group.
    s += zero5 + "\n";
    // An origin record: option, angles, internal coordinates, origin, CHI, P16, DEG 1, KIND 0.
    // A satellite's THETA and PHI follow its main group: they carry no codes of their own.
    const auto origin = [&](const std::string& label, const char* type, const char* p6, Item theta,
                            Item phi, const std::string& coords, const std::string& x0,
                            const std::string& chi, const char* p16, const std::string& codes) {
        // P6 of 2.01000 marks the satellite. Its record still shows the main group's THETA and PHI
        // values, but with zero codes. The std::string makes this a comparison of text rather than
        // of pointers.
        const bool own = std::string(p6) != "2.01000";
        s += label + "     " + type + "     0.00000  0.00000  0.00000  0.50000  1.00000  " + p6 +
             F(v.v[theta], "%9.4f") + F(v.v[phi], "%9.4f") + "   0\n";
        s += zero5 + "     0.00" + (own ? c(theta) + c(phi) : std::string("     0.00     0.00")) + "\n";
        s += coords + x0 + chi + "  " + p16 + "     1     0\n";
        s += codes + "\n";
    };
    const auto member = [&](const std::string& label, const char* type, const char* refs,
                            const std::string& coords, const std::string& codes) {
        // `refs` fills the P6, THETA and PHI columns, which in a member record carry references
        // instead of angles.
        s += label + "     " + type + "     0.00000  0.00000  0.00000  0.70000  1.00000  " + refs + "   0\n";
        s += zero5 + "\n";
        s += coords + "\n";
        s += codes + "\n";
    };
    const std::string none3 = "     0.00     0.00     0.00";
    // The phosphate, P at its origin and four O at r around it.
    origin("T1", "P ", "1.00000", Theta, Phi, "    0.00000  0.00000  0.00000",
           F(v.v[X0], "%9.5f") + F(v.v[Y0], "%9.5f") + F(v.v[Z0], "%9.5f"), F(v.v[Chi], "%9.4f"),
           "0.00000", "        0.00     0.00     0.00" + c(X0) + c(Y0) + c(Z0) + c(Chi));
    // Directions of a regular tetrahedron: one oxygen along the polar axis, the other three
    // 109.4712 degrees from it, that is arccos(-1/3), and 120 degrees apart in azimuth.
    const double angles[4][2] = {{0.0, 0.0}, {109.4712, 0.0}, {109.4712, 120.0}, {109.4712, 240.0}};
    // All four oxygens carry the same code, 81.00, so the P-O distances change together as one
    // parameter and the tetrahedron stays regular.
    for (int k = 0; k < 4; ++k)
        member("T" + std::to_string(k + 2), "O ", "1.00000  0.00000  0.00000",
               "   " + F(v.v[R_PO], "%9.5f") + F(angles[k][0], "%9.4f") + F(angles[k][1], "%9.4f"),
               "   " + c(R_PO) + "     0.00     0.00");
    // The satellite on T2 (engine atom 3) of group 1: C on the P-O line, O beside T2, turned by
    // its own CHI.
    origin("S1", "C ", "2.01000", Theta, Phi, "   " + F(v.v[R_Sat], "%9.5f") + "   0.0000   0.0000",
           "  0.00000  0.00000  0.00000", F(v.v[Chi_Sat], "%9.4f"), "3.00000",
           "   " + c(R_Sat) + "     0.00     0.00     0.00     0.00     0.00" + c(Chi_Sat));
    // The second satellite atom is held in its internal coordinates; it moves only through the
    // distance and CHI of S1 and through the main group.
    member("S2", "O ", "1.00000  0.00000  0.00000", "     1.25000 115.0000   0.0000",
           "        0.00     0.00     0.00");
    // The molecule: C at its centre, O at 1.25, O at 1.3 and 120 degrees, C at 1.5, 115 degrees
    // and the torsion.
    origin("M1", "C ", "4.00000", M_Theta, M_Phi, "    0.00000  0.00000  0.00000",
           F(v.v[M_X0], "%9.5f") + F(v.v[M_Y0], "%9.5f") + F(v.v[M_Z0], "%9.5f"), F(v.v[M_Chi], "%9.4f"),
           "0.00000", "        0.00     0.00     0.00" + c(M_X0) + c(M_Y0) + c(M_Z0) + c(M_Chi));
    // Each further atom of the Z-matrix refers to one more earlier atom, numbered within the
    // molecule: M2 needs a distance, M3 also an angle, M4 also a torsion. Coordinates without a
    // reference stay zero.
    member("M2", "O ", "1.00000  0.00000  0.00000", "     1.25000   0.0000   0.0000", none3);
    member("M3", "O ", "1.00000  2.00000  0.00000", "     1.30000 120.0000   0.0000", none3);
    // The torsion is the molecule's only refined internal coordinate; its code therefore stands in
    // the third field.
    member("M4", "C ", "1.00000  2.00000  3.00000",
           "     1.50000 115.0000" + F(v.v[M_Torsion], "%9.4f"), "        0.00     0.00" + c(M_Torsion));
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    // Eight decimals are needed because the scale is as small as 0.0008, and its perturbed start,
    // 0.000824, must survive the formatting.
    s += F(v.v[Scale], "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c(Scale) + "     0.000     0.000     0.000     0.000     0.000\n";
    if (tof) {
        s += "!  Sig-2     Sig-1     Sig-0       X         Y         Z1      GLorsz  Size-Model\n";
        s += "  2.0000   25.0000    5.0000    0.0000    0.0000    0.0000    0.0000    0\n";
        s += "    0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
        s += "!  Gam-2     Gam-1     Gam-0     LStr      LSiz\n";
        s += "  0.0000    2.0000    0.0000    0.0000    0.0000\n";
        s += "    0.00      0.00      0.00      0.00      0.00\n";
    } else {
        s += "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
        s += "  0.010000 -0.005000  0.004000  0.000000  0.020000  0.000000  0.000000    0\n";
        s += "     0.000     0.000     0.000     0.000     0.000     0.000     0.000\n";
    }
    s += "!     a          b         c        alpha      beta       gamma\n";
    // The cell is held. Along these axes a coordinate offset of 0.003 is a shift of about 0.021 to
    // 0.028 A.
    s += "  7.100000  8.300000  9.200000  90.000000  90.000000  90.000000\n";
    s += "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
    // The two kinds of pattern end in different records, so the time-of-flight text is completed
    // and returned here.
    if (tof) {
        s += "!  Pref1    Pref2    Alph0    Beta0    Alph1    Beta1\n";
        s += "  0.00000  0.00000  0.00000  0.02700  0.26000  0.00500\n";
        s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
        s += "!  Abs1     Code     Abs2     Code\n  0.00000    0.00  0.00000    0.00\n";
        s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n  3500.000   11500.000       1\n";
        return s;
    }
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   10.000        80.000       1\n";
    return s;
}

constexpr double To_Degrees = 57.29577951308232;

// Reads the result from the engine's global arrays, so it must follow the fit before another run
// replaces them. The rows are atom numbers: 2 is T1, 3 is T2, 7 is S1, 9 is M1 and 12 is M4.
// Columns 7 and 8 hold THETA and PHI, 9 to 11 the internal coordinates, 12 to 14 the origin and 15
// CHI. One oxygen is enough for r(P-O), since all four share the parameter.
Model Refined() {
    const auto& x = Atom_Arrays.xl;
    // The phase's flag tells which unit the run left the angles in; converting without asking
    // would scale angles already in degrees a second time.
    const double d = Phase_Flags.Rigid_Angles_In_Radians(1) ? To_Degrees : 1.0;
    return {{Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), x(2, 12), x(2, 13), x(2, 14), x(2, 7) * d,
             x(2, 8) * d, x(2, 15) * d, x(3, 9), x(7, 9), x(7, 15) * d, x(9, 12), x(9, 13), x(9, 14),
             x(9, 7) * d, x(9, 8) * d, x(9, 15) * d, x(12, 11) * d}};
}

// The control file names kinds.dat even for a simulation, so an empty one is put in place first.
// The points are taken from the engine's globals straight after the run, before the fit overwrites
// them.
std::vector<std::pair<double, double>> Simulate() {
    console_test::Write_File("kinds.dat", "");
    console_test::Write_File("sim.zid", Control_File(2, Truth));
    Run_Code("sim");
    return Pattern_Points();
}

// `points` is the pattern to be fitted and `expected` the noise-free one; the noiseless test
// passes the same list for both.
void Write_Data(const std::vector<std::pair<double, double>>& points,
                const std::vector<std::pair<double, double>>& expected) {
    Write_XY_Data("kinds.dat", "groups of three kinds simulated", points, expected);
}

// Moves all 17 items off `truth`, so none can pass by staying at its start: the scale goes from
// 0.0008 to 0.000824, THETA from 25 to 23.5 and r(P-O) from 1.54 to 1.55. The offsets are small
// because least squares only finds the minimum near its start.
Model Refine_From_Perturbed(console_test::Console_Capture& console, bool tof = false,
                            const Model& truth = Truth) {
    Model start = truth;
    start.v[Scale] *= 1.03;
    for (int i : {X0, Y0, Z0, M_X0, M_Y0, M_Z0}) start.v[i] += 0.003;
    for (int i : {Theta, Phi, Chi, Chi_Sat, M_Theta, M_Phi, M_Chi, M_Torsion}) start.v[i] -= 1.5;
    for (int i : {R_PO, R_Sat}) start.v[i] += 0.01;
    console_test::Write_File("fit.zid", Control_File(0, start, tof));
    Run_Code("fit");
    // This check does not stop the test, so a fit that fails to converge still reports which
    // parameters are off.
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    return Refined();
}

TEST(Refine_Group_Kinds, NoiselessPatternIsRefinedBack) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate()) << console.text();
    const double largest = Largest_Count(points);
    // Without a pattern of real height the later comparison of Rwp and parameters would say
    // little.
    ASSERT_GT(largest, 2000.0) << console.text();
    Write_Data(points, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console)) << console.text();
    // The tolerance is relative: 0.015 degrees for the torsion of 150, but only 0.000031 for X0.
    for (int i = 0; i < Items; ++i)
        EXPECT_NEAR(got.v[i], Truth.v[i], 1e-4 * std::fabs(Truth.v[i])) << Names[i];
    EXPECT_LT(Pattern_Reliability[1].All.Rwp, 0.01f);
    // The refined control file keeps the molecule's connectivity and gives its angles in degrees.
    const std::vector<std::string> lines = console_test::File_Lines("fit.zid");
    // The blank after the label and the search at position 0 accept only a line that begins with
    // this atom's record.
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("M4 ", 0) == 0; });
    ASSERT_NE(at, lines.end());
    // The values stand two lines below the atom line, after its codes, so three lines must exist
    // before at + 2 is read.
    ASSERT_GE(lines.end() - at, 3);
    EXPECT_NE(at->find("  1   2   3"), std::string::npos) << *at;
    // The fit started from 148.5, so finding 150.000 shows that the refined torsion was written
    // back, and in degrees.
    EXPECT_NE((at + 2)->find("150.000"), std::string::npos) << *(at + 2);
}

// The fixed seed keeps the outcome repeatable. With 17 parameters tested at three sigma, a new
// seed would fail by chance in roughly one case in twenty, so a failure after changing it need not
// mean a fault in the engine.
TEST(Refine_Group_Kinds, PoissonNoisyPatternIsRefinedWithinItsStandardDeviations) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate()) << console.text();
    const std::vector<std::pair<double, double>> noisy = With_Poisson_Noise(points, 20261230);
    Write_Data(noisy, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console)) << console.text();
    for (int i = 0; i < Items; ++i) {
        // SVALX counts from 1 in the order of the codes, so item i is found at i + 1.
        double sigma = Parameter_Arrays.SVALX(i + 1);
        // The deviations of the angles are in radians while the model is in degrees.
        if (i == Theta || i == Phi || i == Chi || i == Chi_Sat || i >= M_Theta) sigma *= To_Degrees;
        // A deviation of zero would mean the parameter was not refined, and would leave no
        // tolerance for the comparison below.
        ASSERT_GT(sigma, 0.0) << Names[i];
        EXPECT_NEAR(got.v[i], Truth.v[i], 3.0 * sigma) << Names[i];
    }
    // Chi-squared near 1 shows that the sigmas in the data file match the noise. For about 3500
    // points its natural spread is near 0.024, so 0.1 is a wide margin.
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0, 0.1);
}

}  // namespace

namespace {

// The same phase in a neutron time-of-flight pattern: calculated by a run with nothing refined
// on the job's points, written as the data file, and refined back.
TEST(Refine_Group_Kinds, TimeOfFlightPatternIsRefinedBack) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const auto write = [](const std::vector<double>& y) {
        Write_TOF_Data("kinds.dat", "groups of three kinds, time of flight", y);
    };
    // The calculation runs on the points of a data file, so a flat pattern of the right length has
    // to exist first; its counts are replaced below.
    write(std::vector<double>(1001, 1.0e6));
    Model model = Truth;
    // The time-of-flight pattern needs its own scale; the same model is passed to the fit, which
    // then starts from 20.6.
    model.v[Scale] = 20.0;
    console_test::Write_File("model.zid", Control_File(2, model, true));
    ASSERT_NO_THROW(Run_Code("model")) << console.text();
    // A different number of points would put the calculated values at the wrong times when they
    // are written back.
    ASSERT_EQ(Pattern_Block.NPTS(1), 1001);
    const Calculated_Pattern calculated = Calculated_Points();
    // The background alone is 100, so a top above 300 proves that there are peaks to fit.
    ASSERT_GT(calculated.top, 300.0);
    // Overwrites the flat pattern; from here on kinds.dat holds the calculated one, which the fit
    // reads.
    write(calculated.y);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, true, model)) << console.text();
    for (int i = 0; i < Items; ++i) {
        // Only the scale differs from Truth in this test.
        const double want = i == Scale ? 20.0 : Truth.v[i];
        EXPECT_NEAR(got.v[i], want, 1e-4 * std::fabs(want)) << Names[i];
    }
}

}  // namespace
