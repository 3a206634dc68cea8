// The rule that judges the step of each least-squares cycle, through whole runs: rutile (TiO2,
// P 42/m n m) simulated by the program's simulation mode as a laboratory X-ray and as a
// constant-wavelength neutron pattern, seeded Poisson noise on the counts, refined from a start
// away from the minimum with U, V, W, the cell, the zero, the free coordinate of O and both Biso
// free. Where every step lowers the sum of squares the rule leaves the cycles as they are; where
// the widths start near zero and the first steps overshoot, it turns the steps and reaches the
// minimum; a run ends at the best point it accepted, and one that uses its cycles says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "round_trip_job.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using namespace cycle_test;

enum Item { Zero, Bck0, Bck1, Scale, U, V, W, Cell_A, Cell_C, X_O, B_Ti, B_O, Items };

struct Model {
    double v[Items];
};

// The X-ray scale; the neutron pattern takes Neutron_Scale for counts of the same size.
constexpr Model Truth = {
    {0.05, 120.0, -30.0, 0.02, 0.010, -0.006, 0.004, 4.5937, 2.9587, 0.30479, 0.45, 0.65}};
constexpr double Neutron_Scale = 15.0;

struct Job {
    bool xray = true;
    int ias = 0;
    int ncy = 50;
    // The Lorentzian width X (0.02 in the simulations), refined or not.
    bool free_x = false;
    double x = 0.02;
};

// Job 2 (X-rays) or 3 (neutrons) simulates the pattern of the model; 0 or 1 refines every item
// against rut.dat from the model as a start.
std::string Control_File(int job, const Model& m, const Job& j) {
    const bool refine = job <= 1;
    const auto c = [&](Item i) { return F(refine ? 10.0 * (i + 1) + 1.0 : 0.0, "%9.2f"); };
    const double* v = m.v;
    std::string s = "Rutile TiO2\nNPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   " + std::to_string(j.ias) + "   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nrut.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n";
    s += "   0   0   1   0   0   0   0  10   0   0   0\n";
    s +=
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
    s += j.xray ? " 1.540560 1.544390  0.50000" : " 1.540000 1.540000  0.00000";
    s += "   70.000 12.0000  0.8000  0.0000   50.00    0.0000  0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n" + F(j.ncy, "%4.0f") +
         "  0.01  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "    20.0000     0.0200   140.0000   0.000   0.000\n!\n";
    const bool free_x = refine && j.free_x;
    s += std::string(!refine  ? "   0"
                     : free_x ? "  13"
                              : "  12") +
         "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += F(v[Zero]) + c(Zero) + "  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += F(v[Bck0]) + F(v[Bck1]) + "  10.0000   0.0000   0.0000   0.0000\n";
    s += c(Bck0) + c(Bck1) + "     0.00     0.00     0.00     0.00\n";
    s += One_Phase_Head("Rutile", 2);
    s += "P 42/m n m               <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    // Occupancies: multiplicities 2 and 4 of the general 16; x and y of O are one parameter.
    s +=
        "Ti     TI      0.00000  0.00000  0.00000" + F(v[B_Ti]) + "   0.1250000   0   0   0    0\n";
    s += "                  0.00     0.00     0.00" + c(B_Ti) + "     0.00\n";
    s += "O      O     " + F(v[X_O], "%9.5f") + F(v[X_O], "%9.5f") + "  0.00000" + F(v[B_O]) +
         "   0.2500000   0   0   0    0\n";
    s += "              " + c(X_O) + c(X_O) + "     0.00" + c(B_O) + "     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(v[Scale], "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c(Scale) + "     0.000     0.000     0.000     0.000     0.000\n";
    s +=
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
    s += F(v[U], "%12.6f") + F(v[V], "%12.6f") + F(v[W], "%12.6f") + F(j.x) +
         "  0.030000  0.000000  0.000000    0\n";
    s += c(U) + c(V) + c(W) + (free_x ? F(10.0 * (Items + 1) + 1.0, "%9.2f") : "    0.000") +
         "    0.000    0.000    0.000\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += F(v[Cell_A]) + F(v[Cell_A]) + F(v[Cell_C]) + "  90.000000  90.000000  90.000000\n";
    s += c(Cell_A) + c(Cell_A) + c(Cell_C) + "    0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02000  0.01500\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   20.000       140.000       1\n";
    return s;
}

Model Scaled(Model m, bool xray) {
    if (!xray) m.v[Scale] *= Neutron_Scale / Truth.v[Scale];
    return m;
}

// The pattern of the true model with seeded Poisson noise, as rut.dat.
void Simulate(bool xray, unsigned seed) {
    console_test::Write_File("rut.dat", "");
    console_test::Write_File("sim.zid", Control_File(xray ? 2 : 3, Scaled(Truth, xray), {xray}));
    Run_Code("sim");
    const auto points = Pattern_Points();
    Write_XY_Data("rut.dat", "Rutile simulated", With_Poisson_Noise(points, seed), points);
}

struct Outcome {
    bool converged = false;
    int cycles = 0;                // cycles the run went through
    double chi2 = 0.0;             // the final global chi-square
    std::vector<double> sums;      // Sum{w(yobs-ycal)**2} of every point the listing reports
    std::string console, listing;  // what the run showed and wrote
    std::string written;           // the control file the run rewrote
    Model refined{};
};

// "Residual" of every block of reliability factors of all points in the listing: the weighted
// sum of squares of each point the cycles calculated, in the order of the cycles. With
// `accepted_only`, of the points the rule accepted: a block preceded, since the block before, by
// the line of a refused point is left out.
std::vector<double> Listed_Sums(const std::string& listing, bool accepted_only = false) {
    std::vector<double> sums;
    std::istringstream in(listing);
    bool block = false, refused = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" since the last accepted point") != std::string::npos ||
            (line.rfind(" => Sum{w(yobs-ycal)**2}:", 0) == 0 &&
             line.find("back to that point") == std::string::npos))
            refused = true;
        if (line.find("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS") != std::string::npos)
            block = true;
        if (!block || line.find("SumYdif") == std::string::npos) continue;
        std::getline(in, line);
        std::istringstream row(line);
        double v[5] = {};
        for (double& x : v) row >> x;
        if (!(accepted_only && refused)) sums.push_back(v[4]);
        block = refused = false;
    }
    return sums;
}

Outcome Refine(console_test::Console_Capture& console, const Model& start, const Job& j,
               bool rule = true) {
    const std::size_t shown = console.text().size();
    console_test::Write_File("fit.zid", Control_File(j.xray ? 0 : 1, Scaled(start, j.xray), j));
    Step_Rule_On = rule;
    Run_Code("fit");
    Step_Rule_On = true;
    Outcome o;
    o.console = console.text().substr(shown);
    o.listing = console_test::Read_File("fit.out");
    o.written = console_test::Read_File("fit.zid");
    const std::string mark = "Convergence reached at this CYCLE";
    o.converged = o.console.find(mark) != std::string::npos;
    for (std::size_t at = 0; (at = o.console.find(">>> CYCLE:", at)) != std::string::npos; ++at)
        ++o.cycles;
    o.chi2 = Run_Controls.Global_Chi2;
    o.sums = Listed_Sums(o.listing);
    const auto& g = Global_Params.Global_Param_Values;
    const auto& p = Phase_Pattern_Params.Phase_Param_Values;
    const auto& x = Atom_Arrays.xl;
    o.refined = {{g(1, 1), g(14, 1), g(15, 1), p(1, 1, 1), p(1, 3, 1), p(1, 4, 1), p(1, 5, 1),
                  Pattern_Block.Saved_Cell(1, 1, 1), Pattern_Block.Saved_Cell(1, 3, 1), x(2, 1),
                  x(1, 4), x(2, 4)}};
    return o;
}

// The last listed sum is that of the point the run ends at (the final report's); it is the
// lowest the run reached, within the four digits the listing gives.
void Expect_Ends_At_Its_Best(const Outcome& o, const std::string& what) {
    ASSERT_FALSE(o.sums.empty()) << what;
    const double best = *std::min_element(o.sums.begin(), o.sums.end());
    EXPECT_LE(o.sums.back(), best * (1.0 + 1.0e-3))
        << what << ": ends at " << o.sums.back() << ", its best was " << best;
}

// Some 1 % to 3 % off the truth: a start from which every plain step lowers the sum.
Model Start_Away() {
    Model m = Truth;
    const double start[Items] = {0.02,  100.0, -20.0, 0.016, 0.020, -0.012,
                                 0.007, 4.598, 2.956, 0.301, 0.8,   1.0};
    std::copy(std::begin(start), std::end(start), m.v);
    return m;
}

class Step_Rule : public ::testing::TestWithParam<bool> {};

// The plain cycles reach the minimum in about ten cycles; with the rule, for fixed windows and
// for windows that follow the widths, the runs reach the chi-square of the plain cycles or a
// lower one in at most one cycle more, at the noise level of the data, with every item within
// three standard deviations of the truth.
TEST_P(Step_Rule, KeepsThePlainCyclesWhereEveryStepLowersTheSum) {
    const bool xray = GetParam();
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    ASSERT_NO_THROW(Simulate(xray, xray ? 20261229u : 20261230u));
    for (int ias : {0, 1}) {
        const std::string what =
            std::string(xray ? "X-rays" : "neutrons") + ", Ias " + std::to_string(ias);
        Outcome plain, ruled;
        ASSERT_NO_THROW(plain = Refine(console, Start_Away(), {xray, ias}, false)) << what;
        ASSERT_TRUE(plain.converged) << what;
        EXPECT_LE(plain.cycles, 13) << what;
        ASSERT_NO_THROW(ruled = Refine(console, Start_Away(), {xray, ias})) << what;
        ASSERT_TRUE(ruled.converged) << what;
        EXPECT_LE(ruled.cycles, plain.cycles + 1) << what;
        // The sums the two runs end at: the same where the windows follow the widths; with Ias 0
        // the rule made the windows again for the widths it reached, where the plain cycles keep
        // those of the start, and may end lower.
        if (ias == 1) {
            EXPECT_NEAR(ruled.sums.back(), plain.sums.back(), 1.0e-3 * plain.sums.back()) << what;
        } else {
            EXPECT_LE(ruled.sums.back(), plain.sums.back() * (1.0 + 1.0e-3)) << what;
        }
        // Counting noise alone: a sum of squares of N - P on average, with a standard deviation of
        // sqrt(2 (N - P)).
        const double dof = Pattern_Block.NPTS(1) - Items;
        EXPECT_NEAR(ruled.sums.back() / dof, 1.0, 3.0 * std::sqrt(2.0 / dof)) << what;
        for (int i = 0; i < Items; ++i) {
            const double sigma = Parameter_Arrays.SVALX(i + 1);
            EXPECT_NEAR(ruled.refined.v[i], Scaled(Truth, xray).v[i], 3.0 * sigma)
                << what << ", item " << i;
        }
        Expect_Ends_At_Its_Best(plain, what + ", plain");
        Expect_Ends_At_Its_Best(ruled, what);
    }
}

// Widths near zero, the zero point 0.1 degrees and the cell some 0.1 % off: the first plain
// steps overshoot along the curved valley of U, V, W and the positions (the rule before this one
// went round in a loop from these starts, accepting points above its bar by force). With windows
// that follow the widths, refused points are solved again from the accepted one with a growing
// Marquardt factor; the run converges and ends at its best point, and with windows that follow
// the widths at the noise level of the data (fixed windows keep the narrow ones of the start).
TEST(Step_Rule, ReachesTheMinimumAlongACurvedValley) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    ASSERT_NO_THROW(Simulate(true, 20261231u));
    struct Case {
        int ias;
        double zero, a;
    };
    for (const Case& c : {Case{1, -0.05, 4.598}, Case{0, -0.03, 4.598}}) {
        const std::string what = "Ias " + std::to_string(c.ias);
        Model start = Truth;
        start.v[U] = 0.0001, start.v[V] = -0.0001, start.v[W] = 0.0001;
        start.v[Zero] = c.zero, start.v[Cell_A] = c.a, start.v[Cell_C] = 2.962;
        Outcome o;
        ASSERT_NO_THROW(o = Refine(console, start, {true, c.ias})) << what;
        EXPECT_TRUE(o.converged) << what;
        if (c.ias == 1) {
            EXPECT_NE(o.listing.find("solved again from it, Marquardt factor"), std::string::npos)
                << what;
        }
        Expect_Ends_At_Its_Best(o, what);
        const double dof = Pattern_Block.NPTS(1) - Items;
        if (c.ias == 1) {
            EXPECT_NEAR(o.sums.back() / dof, 1.0, 3.0 * std::sqrt(2.0 / dof)) << what;
        }
    }
}

// The four widths U, V, W and X free, from starts away from the minimum (widths a third to a
// fifth of the truth and X 2.5 times it, or near zero with the zero and the cell off): plain
// Gauss-Newton cycles converge there (from the second start, where they do not stop on a singular
// matrix in the windows of the start, to a chi-square well above the
// minimum's, where the Gaussian widths of the lowest reflections reach zero), and the rule
// converges too, in at most twice their cycles, with fixed windows and with windows that follow
// the widths, to no higher a chi-square (from the first start with windows that follow the widths
// at the noise level of the data); no point it accepts lies above the best before it, and a second
// run from the control file it wrote finds nothing lower.
TEST(Step_Rule, ConvergesWithTheFourWidthsFreeWithinTwiceThePlainCycles) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    ASSERT_NO_THROW(Simulate(true, 20261231u));
    struct Case {
        const char* what;
        double u, v, w, x, zero, a;
    };
    const Case cases[] = {
        {"narrow Gaussian, broad Lorentzian", 0.003, -0.002, 0.0013, 0.05, 0.05, 4.5937},
        {"widths near zero, zero and cell off", 0.0001, -0.0001, 0.0001, 0.005, 0.02, 4.5957},
    };
    for (const Case& c : cases) {
        for (int ias : {0, 1}) {
            const std::string what = std::string(c.what) + ", Ias " + std::to_string(ias);
            Model start = Start_Away();
            start.v[U] = c.u, start.v[V] = c.v, start.v[W] = c.w;
            start.v[Zero] = c.zero, start.v[Cell_A] = c.a;
            const Job job{true, ias, 50, true, c.x};
            Outcome plain, ruled;
            // From widths near zero in the windows of the start (Ias 0) the plain cycles may also
            // stop on a singular matrix, by the rounding of the vector path: then there is nothing
            // to compare with.
            bool plain_ran = true;
            try {
                plain = Refine(console, start, job, false);
            } catch (const Run_Stop& stop) {
                plain_ran = false;
                EXPECT_TRUE(ias == 0 && c.u < 0.001) << what << ": " << stop.what();
            }
            ASSERT_NO_THROW(ruled = Refine(console, start, job)) << what;
            EXPECT_TRUE(ruled.converged) << what;
            if (plain_ran) {
                ASSERT_TRUE(plain.converged) << what;
                EXPECT_LE(ruled.cycles, 2 * plain.cycles) << what << ", plain " << plain.cycles;
                EXPECT_LE(ruled.chi2, plain.chi2 * (1.0 + 2.0e-3)) << what;
            }
            // Windows that follow the widths reach the noise level of the data: a sum of squares
            // of N - P on average, with a standard deviation of sqrt(2 (N - P)).
            const double dof = Pattern_Block.NPTS(1) - Items - 1;
            if (ias == 1 && c.u > 0.001) {
                EXPECT_NEAR(ruled.sums.back() / dof, 1.0, 3.0 * std::sqrt(2.0 / dof)) << what;
            }
            const std::vector<double> accepted = Listed_Sums(ruled.listing, true);
            double best = 1.0e300;
            for (const double sum : accepted) {
                // The listing gives four or five digits.
                EXPECT_LE(sum, best * (1.0 + 1.0e-3)) << what;
                best = std::min(best, sum);
            }
            Expect_Ends_At_Its_Best(ruled, what);
            // A second run from the control file the first one rewrote finds nothing lower: the
            // first ended at its minimum.
            const std::size_t shown = console.text().size();
            ASSERT_NO_THROW(Run_Code("fit")) << what;
            EXPECT_NE(console.text().find("Convergence reached at this CYCLE", shown),
                      std::string::npos)
                << what << ", second run";
            const std::vector<double> again = Listed_Sums(console_test::Read_File("fit.out"));
            ASSERT_FALSE(again.empty()) << what;
            EXPECT_GE(again.back(), ruled.sums.back() * (1.0 - 2.0e-3)) << what << ", second run";
        }
    }
}

// The four widths U, V, W and X free on the simulated pattern (Poisson counts): from the true
// values the run converges within five cycles; from widths 30 to 50 % off it converges at the
// same minimum (the chi-square within 0.2 %), with the windows that follow the widths and with
// those of Ias 0; a second run from the control file either run wrote converges at once and is
// written (never far from a fit).
TEST(Step_Rule, FourWidthsFromTheTruthAndFromWidthsOffReachOneMinimum) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    ASSERT_NO_THROW(Simulate(true, 20261232u));
    for (int ias : {1, 0}) {
        const std::string what = "Ias " + std::to_string(ias);
        const Job truth{true, ias, 50, true, 0.02};
        Outcome from_truth, from_off;
        ASSERT_NO_THROW(from_truth = Refine(console, Truth, truth)) << what;
        EXPECT_TRUE(from_truth.converged) << what;
        EXPECT_LE(from_truth.cycles, 5) << what;
        Model off = Truth;
        off.v[U] *= 1.5, off.v[V] *= 0.6, off.v[W] *= 1.3;
        const Job wide{true, ias, 50, true, 0.02 * 1.4};
        ASSERT_NO_THROW(from_off = Refine(console, off, wide)) << what;
        EXPECT_TRUE(from_off.converged) << what;
        EXPECT_NEAR(from_off.chi2, from_truth.chi2, 2.0e-3 * from_truth.chi2) << what;
        for (const Outcome* o : {&from_truth, &from_off}) {
            const std::string which = what + (o == &from_truth ? ", from the truth" : ", from off");
            // The run rewrote fit.zid: the second run starts where the first ended.
            console_test::Write_File("fit.zid",
                                     o == &from_truth ? from_truth.written : from_off.written);
            const std::size_t shown = console.text().size();
            ASSERT_NO_THROW(Run_Code("fit")) << which;
            const std::string said = console.text().substr(shown);
            EXPECT_NE(said.find("Convergence reached at this CYCLE"), std::string::npos) << which;
            EXPECT_EQ(said.find("far from a fit"), std::string::npos) << which;
            int cycles = 0;
            for (std::size_t at = 0; (at = said.find(">>> CYCLE:", at)) != std::string::npos; ++at)
                ++cycles;
            EXPECT_LE(cycles, 3) << which;
        }
    }
}

// Two phases on one simulated pattern: rutile and, a fifth of it by scale, fluorite-type ceria
// (F m -3 m), each with its own scale, cell and widths refined, from a start away from the
// minimum. The run converges within a few cycles of reaching its minimum (the cycle from which
// its best sum stays within 0.1 % of the last); the same pattern with every sigma divided by
// three (a chi-square near 9) converges as well and is written, status 0.
TEST(Step_Rule, TwoPhasesConvergeNearTheirMinimumAndUnderstatedSigmasAreWritten) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const auto two_phases = [](std::string job, double ceria_scale, double a, double u) {
        const auto nph = job.find("\n   1   0   ");
        job.replace(nph, 5, "\n   2");
        const bool refine = job.find("  12    !Number of refined") != std::string::npos;
        if (refine) job.replace(job.find("  12    !Number of refined"), 4, "  16");
        const auto c = [&](int code) { return F(refine ? 10.0 * code + 1.0 : 0.0, "%9.2f"); };
        std::string p = One_Phase_Head("Ceria", 2);
        p += "F m -3 m                 <--Space group symbol\n";
        p += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
        p += "Ce     CE+4    0.00000  0.00000  0.00000   0.40000   0.0208333   0   0   0    0\n";
        p += "                  0.00     0.00     0.00     0.00     0.00\n";
        p += "O      O-2     0.25000  0.25000  0.25000   0.60000   0.0416667   0   0   0    0\n";
        p += "                  0.00     0.00     0.00     0.00     0.00\n";
        p += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
        p += F(ceria_scale, "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
        p += c(13) + "     0.000     0.000     0.000     0.000     0.000\n";
        p += "!       U         V          W           X          Y        GauSiz   LorSiz "
             "Size-Model\n";
        p += F(u, "%12.6f") +
             "   -0.004000    0.003000  0.020000  0.030000  0.000000  0.000000    0\n";
        p += c(15) + "    0.000    0.000    0.000    0.000    0.000    0.000\n";
        p += "!     a          b         c        alpha      beta       gamma\n";
        p += F(a) + F(a) + F(a) + "  90.000000  90.000000  90.000000\n";
        p += c(14) + c(14) + c(14) + "    0.00000   0.00000   0.00000\n";
        p += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
        p += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02000  0.01500\n";
        p += "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
        if (refine) p.replace(p.find(c(15) + "    0.000"), c(15).size() + 9, c(15) + c(16));
        job.insert(job.find("!  2Th1/TOF1"), p);
        return job;
    };
    // The simulation of both phases.
    console_test::Write_File("rut.dat", "");
    console_test::Write_File("sim.zid",
                             two_phases(Control_File(2, Truth, {true}), 0.004, 5.4110, 0.008));
    ASSERT_NO_THROW(Run_Code("sim")) << console.text();
    const auto points = Pattern_Points();
    const auto noisy = With_Poisson_Noise(points, 20261233u);
    for (const double sigma_part : {1.0, 1.0 / 3.0}) {
        const std::string what = "sigmas times " + std::to_string(sigma_part);
        std::string data = "XYDATA\n! two phases\n!\n!\n!\n!\n";
        for (std::size_t i = 0; i < points.size(); ++i)
            data += F(noisy[i].first, "%14.8f") + F(noisy[i].second, "%16.6f") +
                    F(sigma_part * std::sqrt(std::max(points[i].second, 1.0)), "%14.6f") + "\n";
        console_test::Write_File("rut.dat", data);
        const Model start = Start_Away();
        console_test::Write_File(
            "fit.zid", two_phases(Control_File(0, start, {true, 1}), 0.003, 5.4150, 0.012));
        const std::size_t shown = console.text().size();
        std::string stop;
        try {
            Run_Code("fit");
        } catch (const Run_Stop& s) {
            stop = s.what();
        }
        const std::string said = console.text().substr(shown);
        EXPECT_EQ(stop, "") << what;
        EXPECT_NE(said.find("Convergence reached at this CYCLE"), std::string::npos) << what;
        const std::vector<double> sums = Listed_Sums(console_test::Read_File("fit.out"), true);
        ASSERT_GE(sums.size(), 2u) << what;
        // The first cycle from which the best sum stays within 0.1 % of the last one.
        const double last = sums.back();
        std::size_t reached = sums.size() - 1;
        double best = 1.0e300;
        std::vector<double> bests;
        for (const double x : sums) bests.push_back(best = std::min(best, x));
        while (reached > 0 && bests[reached - 1] <= last * (1.0 + 1.0e-3)) --reached;
        EXPECT_LE(sums.size() - 1 - reached, 4u) << what;
    }
}

// Starts from which nothing can be refined. A phase whose atoms all have occupancy 0 scatters
// nothing and is refused at the set-up, naming the control file, the phase and its atoms' lines;
// the others run their cycles and end as failures: a chi-square that grows beyond 5000 times that
// of the first cycle stops the run as a divergence, and cycles that end far from a fit (widths of
// tens of degrees, a scale near 0) say so. None reports convergence with a normal end, and each
// leaves its control file as it was, without a backup. A magnetic moment of 1000 muB may also come
// back to the minimum, by the rounding of the vector path the build runs: either end is sound, the
// right minimum (the example's Rwp and the published moment) or a failure with the file as it
// was.
TEST(Step_Rule, HopelessStartsEndAsFailuresWithTheirControlFileUntouched) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    ASSERT_NO_THROW(Simulate(true, 20261231u));
    const std::string diverged = " The refinement ended abnormally: no results were written";
    const std::string far = " The refinement ended far from a fit: no results were written";
    const fs::path examples = EXAMPLES_DIR;
    // An example job in the scratch folder with one record replaced, 15 cycles or, with
    // `own_cycles`, the example's own 50.
    const auto example = [&](const char* code, const char* data, const std::string& from,
                             const std::string& to, bool own_cycles = false) {
        fs::copy_file(examples / code / data, data, fs::copy_options::overwrite_existing);
        std::string text = console_test::Read_File(examples / code / (std::string(code) + ".zid"));
        const std::string ncy = "\n  50  0.10";
        EXPECT_NE(text.find(ncy), std::string::npos) << code;
        if (!own_cycles) text.replace(text.find(ncy), ncy.size(), "\n  15  0.10");
        EXPECT_NE(text.find(from), std::string::npos) << code;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const auto rutile = [](int ias, double u, double v, double w, double scale) {
        Model start = Truth;
        start.v[U] = u, start.v[V] = v, start.v[W] = w, start.v[Scale] = scale;
        return Control_File(0, start, {true, ias, 15});
    };
    std::string empty = rutile(0, 0.010, -0.006, 0.004, 0.02);
    // The refusal names the atoms' lines: those where the occupancies were replaced.
    std::string atom_lines;
    for (const char* occupancy : {"   0.1250000", "   0.2500000"}) {
        const std::size_t at = empty.find(occupancy);
        empty.replace(at, 12, "   0.0000000");
        const auto line =
            std::count(empty.begin(), empty.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
        atom_lines += (atom_lines.empty() ? "line " : ", line ") + std::to_string(line);
    }
    struct Case {
        const char* what;
        const char* code;
        std::string text;
        std::vector<std::string> stops;  // the run's stop, one of these
        bool may_recover = false;        // or a normal end at the right minimum
    };
    const Case cases[] = {
        {"every occupancy 0",
         "fit",
         empty,
         {" => Phase 1 (Rutile) of the control file fit.zid: the occupancies of all its atoms are "
          "0, it scatters nothing and cannot be refined (its atoms on " +
          atom_lines + ")"}},
        {"widths of 30 degrees", "fit", rutile(0, 1000.0, -1000.0, 1000.0, 0.02), {diverged, far}},
        {"widths of 30 degrees, scale near 0",
         "fit",
         rutile(1, 1000.0, -1000.0, 1000.0, 1.0e-6),
         {diverged, far}},
        {"scale near 0", "fit", rutile(1, 0.010, -0.006, 0.004, 1.0e-8), {diverged, far}},
        {"garnet, U V W 1000 -1000 1000",
         "garnet",
         // Its own 50 cycles: cut at 15 the run is still falling, on its way to nowhere.
         example("garnet", "garnet.raw", "\n  0.196316 -0.421658  0.361319",
                 "\n1000.000000-1000.00000 1000.000000", true),
         {diverged, far}},
        {"LaMnO3, a moment of 1000 muB",
         "lamno3",
         // Its own 50 cycles, as a user runs it: cut at 15, the run ends on either side of
         // the divergence that stops it at cycle 15 to 17, by the rounding of the build.
         example("lamno3", "LaMnO3_50k.gsas", "0.50000   1.000   0.000   0.000",
                 "0.50000 1000.000   0.000   0.000", true),
         {diverged, far},
         true},
    };
    for (const Case& c : cases) {
        const std::string zid = std::string(c.code) + ".zid", bak = std::string(c.code) + ".bak";
        console_test::Write_File(zid, c.text);
        fs::remove(bak);
        const std::size_t shown = console.text().size();
        std::string stop = "(none)";
        try {
            Run_Code(c.code);
        } catch (const Run_Stop& s) {
            stop = s.what();
        }
        const std::string said = console.text().substr(shown);
        if (c.may_recover && stop == "(none)") {
            EXPECT_NE(said.find("Convergence reached"), std::string::npos) << c.what;
            EXPECT_LE(Pattern_Reliability[1].All.Rwp, 5.90f) << c.what;
            EXPECT_NEAR(std::fabs(Atom_Arrays.xl(5, 6)), 3.66f, 0.2f) << c.what;
            EXPECT_EQ(console_test::Read_File(bak), c.text) << c.what;
            continue;
        }
        EXPECT_NE(std::find(c.stops.begin(), c.stops.end(), stop), c.stops.end())
            << c.what << ": " << stop;
        EXPECT_EQ(console_test::Read_File(zid), c.text) << c.what;
        EXPECT_FALSE(fs::exists(bak)) << c.what;
        if (stop == far) {
            EXPECT_NE(said.find(" The refinement ends far from a fit: "), std::string::npos)
                << c.what;
            for (const std::string ext : {".out", ".sum"})
                EXPECT_NE(console_test::Read_File(c.code + ext)
                              .find(" => The refinement ends far from a fit: "),
                          std::string::npos)
                    << c.what << ext;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Radiations, Step_Rule, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "XRays" : "Neutrons"; });

}  // namespace
