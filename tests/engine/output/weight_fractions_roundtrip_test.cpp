// Weight fractions through a whole simulation and refinement: a laboratory X-ray pattern of a
// NaCl-KCl mixture simulated with the scales that give 30 and 70 weight per cent by Hill and
// Howard's relation (W ~ S Z M V, Z M from the formulas and the standard atomic weights), seeded
// Poisson noise on the counts, the two scales refined back from 5 % off, and the fractions of
// the end of the run within three of their deviations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/output/bragg_intensities.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

using namespace engine;

// The result is cut at 31 characters, which is enough for the formats used here, at most 16 wide
// for values of ordinary size. The width also separates the columns: callers join fields with no
// blank between them, so a number must leave at least one leading space.
std::string F(double x, const char* format = "%10.6f") {
    char b[32];
    std::snprintf(b, sizeof b, format, x);
    return b;
}

struct Salt {
    const char* name;
    const char* cation;
    double a, zm;  // cell length; Z x M of the formula unit (Z = 4 of the rock-salt cell)
};

// NaCl: 4 (22.98977 + 35.453); KCl: 4 (39.0983 + 35.453).
const Salt Salts[2] = {{"NaCl", "NA", 5.6402, 4 * (22.98977 + 35.453)},
                       {"KCl", "K", 6.2917, 4 * (39.0983 + 35.453)}};

// Job 2 simulates the pattern of salts.dat; Job 0 refines the two scales (codes 11 and 21).
std::string Control_File(int job, const double scale[2]) {
    // Both jobs get the same text except for the job number, the count of refined parameters, the
    // scales and their codes. The model that is refined is therefore the one that made the data,
    // which is why a Chi2 near 1 can be expected at the end.
    const bool refine = job == 0;
    std::string s;
    s += "NaCl and KCl, laboratory X-rays\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   2   0   0   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nsalts.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   0   0   0  10   0   0   "
         "0\n";
    s +=
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
    s += " 1.540560 1.544390  0.50000   70.000 12.0000  0.8000  0.0000   50.00    0.0000  0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  30  0.01  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    // The range fixes the number of points the test checks: (120 - 20) / 0.02 + 1 = 5001, both
    // ends included.
    s += "    20.0000     0.0200   120.0000   0.000   0.000\n!\n";
    // This count has to agree with the nonzero codes written below, one scale for each of the two
    // phases.
    s += std::string(refine ? "   2" : "   0") + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += "  0.0000    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += "  100.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    for (int n = 0; n < 2; ++n) {
        const Salt& x = Salts[n];
        s += "!-------------------------------------------------------------------------------\n";
        s += std::string(x.name) + "\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
        s += "   2   0   0   0   0   0   0      0.0000   0   0\n";
        s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
        s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   7   0   0   0\n";
        s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
        s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
        s += "F m -3 m                 <--Space group symbol\n";
        s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
        // Occupancies: multiplicity 4 of the general 192.
        s += std::string(x.cation) + (n == 0 ? "    " : "     ") + std::string(x.cation) +
             (n == 0 ? "      " : "       ") +
             "0.00000  0.00000  0.00000  1.0000   0.0208333   0   0   0    0\n";
        s += "                  0.00     0.00     0.00     0.00     0.00\n";
        s += "Cl     CL      0.50000  0.50000  0.50000  1.0000   0.0208333   0   0   0    0\n";
        s += "                  0.00     0.00     0.00     0.00     0.00\n";
        s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
        // Eight decimals rather than the default six: the second scale, near 0.005271, would
        // otherwise keep only four significant digits.
        s += F(scale[n], "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
        // The phase index gives 10 * 1 + 1 = 11 and 10 * 2 + 1 = 21, so each scale has a code of
        // its own; in the simulation both are 0.
        s += F(refine ? 10.0 * (n + 1) + 1.0 : 0.0, "%9.2f") +
             "     0.000     0.000     0.000     0.000     0.000\n";
        s += "!       U         V          W           X          Y        GauSiz   LorSiz "
             "Size-Model\n";
        s += "  0.004000 -0.002000  0.003000  0.020000  0.030000  0.000000  0.000000    0\n";
        s += "    0.000    0.000    0.000    0.000    0.000    0.000    0.000\n";
        s += "!     a          b         c        alpha      beta       gamma\n";
        s += F(x.a) + F(x.a) + F(x.a) + "  90.000000  90.000000  90.000000\n";
        s += "    0.00000   0.00000   0.00000    0.00000   0.00000   0.00000\n";
        s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
        s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02000  0.01500\n";
        s += "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   20.000       120.000       1\n";
    return s;
}

TEST(Weight_Fractions_Round_Trip, ThirtySeventyMixtureIsRefinedBackWithinThreeSigma) {
    // Declared ahead of both runs because the convergence message of the second is looked up in
    // the captured text.
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    // W1 / W2 = S1 (ZMV)1 / (S2 (ZMV)2) = 30 / 70.
    const double zmv[2] = {Salts[0].zm * std::pow(Salts[0].a, 3),
                           Salts[1].zm * std::pow(Salts[1].a, 3)};
    // The relation solved for S2 with S1 = 0.004: (ZMV)1 is about 41944 and (ZMV)2 about 74271, so
    // S2 = 0.004 * 2.3333 * 0.56475, about 0.005271.
    const double truth[2] = {0.004, 0.004 * (70.0 / 30.0) * zmv[0] / zmv[1]};
    // Both control files name salts.dat, so an empty one stands there for the simulation; the
    // noisy counts replace it before the refinement.
    console_test::Write_File("salts.dat", "");
    console_test::Write_File("sim.zid", Control_File(2, truth));
    Run_File_Names(0) = "sim";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    // The simulated pattern is copied out of the engine's global arrays, which count from 1,
    // before the second run uses them again.
    std::vector<std::pair<double, double>> points;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i)
        points.emplace_back(Point_Arrays.TXV(i, 1), Point_Arrays.Y(i, 1));
    ASSERT_EQ(points.size(), 5001u);
    double largest = 0;
    for (const auto& p : points) largest = std::max(largest, p.second);
    ASSERT_GT(largest, 2000.0);

    // The fixed seed repeats the same draws with a given standard library. The generator's
    // sequence is set by the C++ standard but the Poisson algorithm is not, so the checks below
    // use tolerances instead of exact numbers.
    std::mt19937 g(20261229);
    std::string data = "XYDATA\n! NaCl and KCl simulated\n!\n!\n!\n!\n";
    // Each count is drawn with the noise-free intensity as its mean, which must be positive; the
    // background of 100 sees to that. The deviation comes from that mean too, not from the draw:
    // an intensity of 100 gets 10 whatever count is drawn, so the weights do not follow the noise.
    for (const auto& [x, y] : points)
        data += F(x, "%14.8f") + F(std::poisson_distribution<int>(y)(g), "%16.6f") +
                F(std::sqrt(y), "%14.6f") + "\n";
    console_test::Write_File("salts.dat", data);

    // The scales are moved in opposite directions because a common factor would cancel in the
    // fractions. The start corresponds to 31.5 / (31.5 + 66.5), about 32.1 per cent NaCl.
    const double start[2] = {truth[0] * 1.05, truth[1] * 0.95};
    console_test::Write_File("fit.zid", Control_File(0, start));
    Run_File_Names(0) = "fit";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    // The engine's Z M (ATZ) of each phase from its atoms, against the formula.
    for (int n = 1; n <= 2; ++n) EXPECT_NEAR(Phase_Flags.ATZ(n), Salts[n - 1].zm, 0.01) << n;
    // Taken from the state the refinement left behind, so no other run may come in between. The
    // results count from 0, the engine's phases from 1.
    const Weight_Fractions w = Compute_Weight_Fractions(1);
    for (int n = 0; n < 2; ++n) {
        const double expected = n == 0 ? 30.0 : 70.0;
        // A deviation of zero would leave the comparison below no tolerance, and a very large one
        // would let it pass with poor fractions; the limit of 1 keeps the tolerance under 3 weight
        // per cent.
        ASSERT_GT(w.Sigma[n], 0.0f) << n;
        EXPECT_LT(w.Sigma[n], 1.0f) << n;
        EXPECT_NEAR(w.Fraction[n], expected, 3.0 * w.Sigma[n]) << n;
    }
    EXPECT_NEAR(w.Fraction[0] + w.Fraction[1], 100.0, 1e-3);
    // Residuals of counting noise alone.
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0, 0.1);
}

}  // namespace
