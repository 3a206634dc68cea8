// A cubic pattern refined from a cell that is too long: rock salt (NaCl, F m -3 m) simulated by
// the program's simulation mode as a laboratory Cu K-alpha-1 pattern (1.54056 A) from 20 to 135
// degrees in steps of 0.02, seeded Poisson noise on the counts, and refined with the zero, the
// background, the scale, U, V, W, the cell and both Biso free, from the true model but for its
// cell. A cell 0.2 % long puts the last peaks two widths away from their places; the refinement
// still ends at the minimum the true model's own refinement ends at. (The range ends where no
// reflection stands near its end: at 140 degrees, 4 4 4 lies just beyond the reflections the true
// cell takes in and just within those of a cell 0.1 % long, whose run, its list made at its start,
// keeps a tail that the simulated counts have not.)

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/storage/data_model.h"
#include "round_trip_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace cycle_test;

constexpr double True_Cell = 5.6402;

// Job 2 simulates the pattern of the model with cell `a`; 0 refines it against nacl.dat.
std::string Control_File(int job, double a) {
    const bool refine = job == 0;
    int code = 0;
    const auto c = [&] { return F(refine ? 10.0 * ++code + 1.0 : 0.0, "%9.2f"); };
    std::string s = "Rock salt NaCl\nNPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nnacl.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n";
    s += "   0   0   1   0   0   0   0  10   0   0   0\n";
    s +=
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
    s += " 1.540560 1.540560  0.00000   70.000 12.0000  0.8000  0.0000   50.00    0.0000  0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  50  0.01  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "    20.0000     0.0200   135.0000   0.000   0.000\n!\n";
    s += std::string(refine ? "  10" : "   0") + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += F(0.02) + c() + "  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += F(80.0) + F(-20.0) + "  10.0000   0.0000   0.0000   0.0000\n";
    s += c() + c() + "     0.00     0.00     0.00     0.00\n";
    s += One_Phase_Head("Rock salt", 2);
    s += "F m -3 m                 <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    // Sites 4a and 4b of the general 192.
    s += "Na     NA+1    0.00000  0.00000  0.00000" + F(1.2) + "   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00" + c() + "     0.00\n";
    s += "Cl     CL-1    0.50000  0.50000  0.50000" + F(0.9) + "   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00" + c() + "     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(0.05, "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c() + "     0.000     0.000     0.000     0.000     0.000\n";
    s +=
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
    s += F(0.006, "%12.6f") + F(-0.004, "%12.6f") + F(0.003, "%12.6f") + F(0.02) +
         "  0.030000  0.000000  0.000000    0\n";
    s += c() + c() + c() + "    0.000    0.000    0.000    0.000\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += F(a) + F(a) + F(a) + "  90.000000  90.000000  90.000000\n";
    const std::string cell = c();
    s += cell + cell + cell + "    0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02000  0.01500\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   20.000       135.000       1\n";
    return s;
}

struct Outcome {
    bool converged = false;
    double chi2 = 0.0, cell = 0.0;  // the reduced chi-square of all the points, the cell
};

Outcome Refine_From(console_test::Console_Capture& console, double a) {
    const std::size_t shown = console.text().size();
    console_test::Write_File("fit.zid", Control_File(0, a));
    Run_Code("fit");
    return {console.text().find("Convergence reached at this CYCLE", shown) != std::string::npos,
            Pattern_Block.Pattern_Chi2(1), Pattern_Block.Saved_Cell(1, 1, 1)};
}

// From the true model, and from cells 0.1 % and 0.2 % long: each run converges at the chi-square
// of the refinement from the true model (within the 0.5 % that tells one minimum from another),
// near 1 as the noise makes it, its cell within a hundred-thousandth of the true one.
TEST(Cubic_Cell, ALongCellIsRefinedToTheMinimumOfTheTrueModel) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    console_test::Write_File("nacl.dat", "");
    console_test::Write_File("sim.zid", Control_File(2, True_Cell));
    Run_Code("sim");
    const auto points = Pattern_Points();
    ASSERT_GT(Largest_Count(points), 5000.0);
    Write_XY_Data("nacl.dat", "Rock salt simulated", With_Poisson_Noise(points, 11u), points);
    const Outcome truth = Refine_From(console, True_Cell);
    ASSERT_TRUE(truth.converged);
    EXPECT_LT(truth.chi2, 1.2);
    for (const double part : {0.001, 0.002}) {
        const std::string what = "a cell " + std::to_string(100.0 * part) + " % long";
        const Outcome r = Refine_From(console, True_Cell * (1.0 + part));
        EXPECT_TRUE(r.converged) << what;
        EXPECT_LE(r.chi2, 1.005 * truth.chi2) << what << ", from the true model " << truth.chi2;
        EXPECT_NEAR(r.cell, True_Cell, 1.0e-5 * True_Cell) << what;
    }
}

}  // namespace
