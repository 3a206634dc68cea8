// The round trip of an energy-dispersive X-ray pattern through the whole run: sodium chloride at a
// fixed detector angle with split pseudo-Voigt peaks (profile code 11, a wider high-energy side),
// simulated by a run with the simulation job value, written as an X, Y, sigma file with seeded
// Poisson noise, and refined back by a second run from perturbed values; and the set-up's refusal
// of a profile code that follows the 2theta geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "objective_check.h"
#include "round_trip_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace cycle_test;

// The refined quantities, in the order their codes number them.
enum Item { Zero, Bck0, Scale, U, W, Shape1, Cell, U_Right, Eta_Right, Items };

struct Model {
    double v[Items];
};

constexpr Model Truth = {{0.05, 80.0, 0.5, 2.0e-4, 0.03, 0.3, 5.6402, 4.0e-4, 0.5}};
const char* const Names[Items] = {"Zero",   "Bck_0", "Scale",  "U",       "W",
                                  "Shape1", "a",     "U-Rght", "EtaRght0"};

// Job 2 simulates the pattern from the model; Job 0 refines the model against nacl.dat.
std::string Control_File(int job, const Model& v, int code = 11) {
    const bool refine = job == 0;
    const auto c = [&](Item i) { return F(refine ? 10.0 * (i + 1) + 1.0 : 0.0, "%9.2f"); };
    std::string s = "Sodium chloride, energy-dispersive X-rays\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + F(code, "%4.0f") +
         "   0   0   0   0   0   0   0   0   2   0   0   0\n";
    s += "!File names of data(patterns) files\nnacl.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   0   0   0  10   0   0   "
         "0\n";
    s += "!  Bkpos    Wdt  Iabscor\n   30.000 10.0000   0\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  50  0.010  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "    15.0000     0.0200    45.0000   0.000   0.000\n!\n";
    s += "  " + std::to_string(refine ? Items : 0) + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    Dtt1    Code    Dtt2    Code  2ThetaBank Code MORE\n";
    s += F(v.v[Zero]) + c(Zero) + " 71.1000    0.00  0.0000    0.00  10.0000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += F(v.v[Bck0]) + "   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    s += c(Bck0) + "     0.00     0.00     0.00     0.00     0.00\n";
    s += "!-------------------------------------------------------------------------------\n";
    s += "NaCl\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    s += "   2   0   0   0   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
    s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0" + F(code, "%4.0f") + "   0   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    s += "F m -3 m                 <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    s += "Na     NA      0.00000  0.00000  0.00000  1.20000   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00     0.00     0.00\n";
    s += "Cl     CL      0.50000  0.50000  0.50000  0.90000   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00     0.00     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(v.v[Scale], "%12.8f") + F(v.v[Shape1], "%9.4f") +
         "   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c(Scale) + c(Shape1) + "     0.000     0.000     0.000     0.000\n";
    s +=
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
    s += F(v.v[U]) + "  0.001000" + F(v.v[W]) + "  0.004000  0.000000  0.000000  0.000000    0\n";
    s += c(U) + "    0.000" + c(W) + "    0.000    0.000    0.000    0.000\n";
    if (code == 11) {
        s += "!  U-Rght    V-Rght    W-Rght   EtaRght0    X-Rght\n";
        s += F(v.v[U_Right]) + "  0.001000  0.040000" + F(v.v[Eta_Right]) + "  0.003000\n";
        s += c(U_Right) + "    0.000    0.000" + c(Eta_Right) + "    0.000\n";
    }
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += F(v.v[Cell]) + F(v.v[Cell]) + F(v.v[Cell]) + "  90.000000  90.000000  90.000000\n";
    s += c(Cell) + c(Cell) + c(Cell) + "    0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    if (code == 4 || code > 7)
        s += "!  S_L   Code    D_L   Code\n   0.0000   0.00   0.0000   0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   15.000        45.000       1\n";
    return s;
}

Model Refined() {
    const auto& g = Global_Params.Global_Param_Values;
    const auto& p = Phase_Pattern_Params.Phase_Param_Values;
    return {{g(1, 1), g(14, 1), p(1, 1, 1), p(1, 3, 1), p(1, 5, 1), p(1, 17, 1),
             Pattern_Block.Saved_Cell(1, 1, 1), p(1, 46, 1), p(1, 49, 1)}};
}

std::vector<std::pair<double, double>> Simulate(int code = 11) {
    console_test::Write_File("nacl.dat", "");
    console_test::Write_File("sim.zid", Control_File(2, Truth, code));
    Run_Code("sim");
    return Pattern_Points();
}

void Write_Data(const std::vector<std::pair<double, double>>& points,
                const std::vector<std::pair<double, double>>& expected) {
    Write_XY_Data("nacl.dat", "NaCl energy-dispersive, simulated", points, expected);
}

TEST(Refine_Energy_Run, NoisySplitPseudoVoigtPatternIsRefinedWithinItsStandardDeviations) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate()) << console.text();
    ASSERT_EQ(points.size(), 1501u);
    const double largest = Largest_Count(points);
    ASSERT_GT(largest, 2000.0);
    const std::vector<std::pair<double, double>> noisy = With_Poisson_Noise(points, 20261229);
    Write_Data(noisy, points);
    Model start = Truth;
    for (int i = 0; i < Items; ++i) start.v[i] *= i % 2 == 0 ? 1.04 : 0.96;
    start.v[Zero] = Truth.v[Zero] - 0.02;
    start.v[Cell] = Truth.v[Cell] * 1.0002;
    start.v[W] = Truth.v[W] * 1.15;
    console_test::Write_File("fit.zid", Control_File(0, start));
    ASSERT_NO_THROW(Run_Code("fit")) << console.text();
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const Model got = Refined();
    for (int i = 0; i < Items; ++i) {
        const double sigma = Parameter_Arrays.SVALX(i + 1);
        ASSERT_GT(sigma, 0.0) << Names[i];
        EXPECT_NEAR(got.v[i], Truth.v[i], 4.0 * sigma) << Names[i];
        EXPECT_GT(std::fabs(start.v[i] - Truth.v[i]), 2.0 * sigma) << Names[i];
    }
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0, 0.15);
}

// The energy-dispersive job read and set up without a cycle: its weighted sum of squares is a
// function of its point and windows alone (objective_check.h).
TEST(Refine_Energy_Run, TheSumOfAPointIsTheSameWhateverWasCalculatedBeforeIt) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate()) << console.text();
    Write_Data(With_Poisson_Noise(points, 20261230), points);
    std::string job = Control_File(0, Truth);
    const std::string ncy = "\n  50  0.010";
    ASSERT_NE(job.find(ncy), std::string::npos);
    job.replace(job.find(ncy), ncy.size(), "\n   0  0.010");
    console_test::Write_File("fit.zid", job);
    ASSERT_NO_THROW(Run_Code("fit")) << console.text();
    cycle_test::Expect_Sum_Is_A_Function_Of_The_Point("energy dispersive, sodium chloride");
}

// A converged run reports the figures of the point it wrote: the same job run again from the
// control file it rewrote, without a cycle, gives the chi-square the run reported, within what
// the written digits allow. From a cell 0.2 % long.
TEST(Refine_Energy_Run, TheReportedChiSquareIsThatOfTheWrittenPoint) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate()) << console.text();
    Write_Data(With_Poisson_Noise(points, 20261231), points);
    Model start = Truth;
    start.v[Cell] = Truth.v[Cell] * 1.002;
    std::string job = Control_File(0, start);
    const std::string zid = "!Mat Zid NLI Rpa Sym Sho\n   0   0";
    ASSERT_NE(job.find(zid), std::string::npos);
    job.replace(job.find(zid), zid.size(), "!Mat Zid NLI Rpa Sym Sho\n   0   1");
    console_test::Write_File("fit.zid", job);
    ASSERT_NO_THROW(Run_Code("fit")) << console.text();
    ASSERT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const float reported = Run_Controls.Global_Chi2;
    std::string written = console_test::Read_File("fit.zid");
    const std::size_t at = written.find("!NCY");
    ASSERT_NE(at, std::string::npos);
    const std::size_t line = written.find('\n', at) + 1;
    written.replace(line, 4, "   0");
    console_test::Write_File("fit.zid", written);
    ASSERT_NO_THROW(Run_Code("fit")) << console.text();
    EXPECT_NEAR(Run_Controls.Global_Chi2, reported, 5.0e-3f * reported);
}

// One noisy pattern refined from cells 0, 0.2 and 1 % above the true one, every other item at
// its true value: the intensity factor d^2 follows the cell through the cycles, so the three runs
// end on one scale and one cell (a factor kept at the starting cell would leave the scale
// (a_true / a_start)^2 of the true one, 16 and 73 of its standard deviations off).
TEST(Refine_Energy_Run, ScaleAndCellDoNotDependOnTheStartingCell) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate()) << console.text();
    Write_Data(With_Poisson_Noise(points, 20261230), points);
    std::vector<Model> got;
    double sigma_scale = 0.0, sigma_cell = 0.0;
    for (const double off : {0.0, 0.002, 0.01}) {
        Model start = Truth;
        start.v[Cell] = Truth.v[Cell] * (1.0 + off);
        console_test::Write_File("fit.zid", Control_File(0, start));
        ASSERT_NO_THROW(Run_Code("fit")) << console.text();
        got.push_back(Refined());
        if (off == 0.0)
            sigma_scale = Parameter_Arrays.SVALX(Scale + 1),
            sigma_cell = Parameter_Arrays.SVALX(Cell + 1);
    }
    ASSERT_GT(sigma_scale, 0.0);
    EXPECT_NEAR(got[0].v[Scale], Truth.v[Scale], 3.0 * sigma_scale);
    // Each run ends where its sum can fall by no more than a part in 1e4, on whichever vector
    // path: within a third of a standard deviation of the others.
    for (std::size_t k = 1; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].v[Scale], got[0].v[Scale], 0.34 * sigma_scale) << "start " << k;
        EXPECT_NEAR(got[k].v[Cell], got[0].v[Cell], 0.34 * sigma_cell) << "start " << k;
    }
}

// The triple pseudo-Voigt and the axial-divergence profile stop the run where the control file
// is read, before any cycle, with the phase, the pattern and the line named.
TEST(Refine_Energy_Run, TwoThetaGeometryProfilesAreRefusedAtSetUp) {
    for (const int code : {4, 12}) {
        console_test::Console_Capture console;
        console_test::Scratch_Directory scratch;
        console_test::Write_File("nacl.dat", "");
        console_test::Write_File("sim.zid", Control_File(2, Truth, code));
        bool stopped = false;
        try {
            Run_Code("sim");
        } catch (const Run_Stop&) {
            stopped = true;
        }
        const std::string text = console.text();
        EXPECT_TRUE(stopped || Engine_Error) << code;
        EXPECT_NE(text.find(" Npr of phase  1 in pattern#  1 = " + std::to_string(code) +
                            " is none the run takes"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("sim.zid, line "), std::string::npos) << text;
        EXPECT_EQ(text.find("CYCLE"), std::string::npos) << code;
    }
}

}  // namespace
