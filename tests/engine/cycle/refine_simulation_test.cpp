// The round trip through the program's own simulation mode: a laboratory X-ray pattern of NaCl
// (Thompson-Cox-Hastings peaks with axial divergence, K-alpha doublet, polynomial background)
// simulated by a run with the simulation job value, written as an X, Y, sigma data file (as it
// stands, or with seeded Poisson noise), refined by a second run from perturbed values, and
// recovered.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "round_trip_job.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using namespace cycle_test;

// The refined quantities, in the order their codes number them.
enum Item { Zero, Bck0, Bck1, Scale, U, W, X, Y, Cell, B_Na, B_Cl, Items };

struct Model {
    double v[Items];
};

constexpr Model Truth = {{0.1, 120.0, -30.0, 0.004, 0.004, 0.003, 0.02, 0.03, 5.6402, 1.2, 0.9}};

// How a refinement job differs from the simulation: the items it refines (all by default) and,
// with a window, the Fourier-filtered background in place of the polynomial.
struct Refinement {
    unsigned items = (1u << Items) - 1;
    double eps = 0.001;
    double fourier_window = 0.0;
    // The pattern: up to `thmax` degrees, with the K-alpha doublet or K-alpha1 alone; of NaCl or
    // of ceria, CeO2 (fluorite: Ce at the origin, O at 1/4 1/4 1/4, the B items theirs).
    double thmax = 120.0;
    bool doublet = true;
    bool ceria = false;
};

// The job: Job 2 simulates the pattern from the model; Job 0 refines the model against nacl.dat.
std::string Control_File(int job, const Model& m, const Refinement& r = {}) {
    const bool refine = job == 0;
    const bool fourier = refine && r.fourier_window > 0.0;
    int numbers[Items] = {}, count = 0;
    for (int i = 0; i < Items; ++i)
        if (refine && (r.items >> i & 1u) && !(fourier && (i == Bck0 || i == Bck1)))
            numbers[i] = ++count;
    const auto c = [&](Item i) { return F(numbers[i] ? 10.0 * numbers[i] + 1.0 : 0.0, "%9.2f"); };
    const Model& v = m;
    std::string s;
    s += "Sodium chloride, laboratory X-rays\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + "   7" + (fourier ? "  -2" : "   0") +
         "   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nnacl.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   0   0   0  10   0   0   "
         "0\n";
    s +=
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
    s += r.doublet ? " 1.540560 1.544390  0.50000   70.000 12.0000  0.8000  0.0000   50.00    "
                     "0.0000  0.0000\n"
                   : " 1.540560 1.540560  0.00000   70.000 12.0000  0.8000  0.0000   50.00    "
                     "0.0000  0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  50" + F(r.eps, "%7.3f") +
         "  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "    20.0000     0.0200" + F(r.thmax, "%11.4f") + "   0.000   0.000\n!\n";
    s += "  " + std::to_string(count) + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += F(v.v[Zero]) + c(Zero) + "  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
    if (fourier) {
        s += "!   Window for Fourier filtering\n" + F(r.fourier_window, "%10.2f") + "\n";
    } else {
        s += "!   Background coefficients/codes\n";
        s += F(v.v[Bck0]) + F(v.v[Bck1]) + "  10.0000   0.0000   0.0000   0.0000\n";
        s += c(Bck0) + c(Bck1) + "     0.00     0.00     0.00     0.00\n";
    }
    s += One_Phase_Head(r.ceria ? "CeO2" : "NaCl", 2);
    s += "F m -3 m                 <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    // Occupancies: multiplicity 4 of the general 192 (ceria's oxygen 8).
    s += (r.ceria ? "Ce     CE      0.00000  0.00000  0.00000"
                  : "Na     NA      0.00000  0.00000  0.00000") +
         F(v.v[B_Na]) + "   0.0208333   0   0   0    0\n";
    s += "                  0.00     0.00     0.00" + c(B_Na) + "     0.00\n";
    s += (r.ceria ? "O      O       0.25000  0.25000  0.25000" + F(v.v[B_Cl]) +
                        "   0.0416667   0   0   0    0\n"
                  : "Cl     CL      0.50000  0.50000  0.50000" + F(v.v[B_Cl]) +
                        "   0.0208333   0   0   0    0\n");
    s += "                  0.00     0.00     0.00" + c(B_Cl) + "     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(v.v[Scale], "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c(Scale) + "     0.000     0.000     0.000     0.000     0.000\n";
    s +=
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
    s += F(v.v[U]) + " -0.002000" + F(v.v[W]) + F(v.v[X]) + F(v.v[Y]) +
         "  0.000000  0.000000    0\n";
    s += c(U) + "    0.000" + c(W) + c(X) + c(Y) + "    0.000    0.000\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += F(v.v[Cell]) + F(v.v[Cell]) + F(v.v[Cell]) + "  90.000000  90.000000  90.000000\n";
    s += c(Cell) + c(Cell) + c(Cell) + "    0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02000  0.01500\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   20.000    " + F(r.thmax, "%10.3f") +
         "       1\n";
    return s;
}

Model Refined() {
    const auto& g = Global_Params.Global_Param_Values;
    const auto& p = Phase_Pattern_Params.Phase_Param_Values;
    const auto& x = Atom_Arrays.xl;
    return {{g(1, 1), g(14, 1), g(15, 1), p(1, 1, 1), p(1, 3, 1), p(1, 5, 1), p(1, 15, 1),
             p(1, 16, 1), Pattern_Block.Saved_Cell(1, 1, 1), x(1, 4), x(2, 4)}};
}

const char* const Names[Items] = {"Zero", "Bck_0", "Bck_1", "Scale", "U",    "W",
                                  "X",    "Y",     "a",     "B(Na)", "B(Cl)"};

// The pattern of the simulation run from the true model, as points (2theta, counts).
std::vector<std::pair<double, double>> Simulate(const Model& truth = Truth,
                                                const Refinement& pattern = {}) {
    // The reader wants the data file to exist even when the job only simulates it.
    console_test::Write_File("nacl.dat", "");
    console_test::Write_File("sim.zid", Control_File(2, truth, pattern));
    Run_Code("sim");
    return Pattern_Points();
}

// The points as an X, Y, sigma file; the expected counts stand above a background of some 90,
// so that sigma is their square root.
void Write_Data(const std::vector<std::pair<double, double>>& points,
                const std::vector<std::pair<double, double>>& expected) {
    Write_XY_Data("nacl.dat", "NaCl simulated", points, expected);
}

// Refines from every item 3 % off, the zero by 0.01 degrees and the cell by 2e-5.
Model Refine_From_Perturbed(console_test::Console_Capture& console, const Refinement& r,
                            const Model& truth = Truth) {
    Model start = truth;
    for (int i = 0; i < Items; ++i) start.v[i] *= i % 2 == 0 ? 1.03 : 0.97;
    start.v[Zero] = truth.v[Zero] - 0.01;
    start.v[Cell] = truth.v[Cell] * 1.00002;
    console_test::Write_File("fit.zid", Control_File(0, start, r));
    Run_Code("fit");
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    return Refined();
}

// Noiseless: every item back to 1e-4 of its value; the Biso, which share the fall-off of the
// intensities with the scale, to 2e-4, the limit that the single-precision profile leaves them
// (a hundredth of their standard deviation at these counts).
TEST(Refine_Simulation, NoiselessPatternOfTheSimulationModeIsRefinedBack) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate());
    ASSERT_EQ(points.size(), 5001u);
    const double largest = Largest_Count(points);
    ASSERT_GT(largest, 5000.0);
    ASSERT_LT(largest, 50000.0);
    Write_Data(points, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, {}));
    // The Lorentzian width X to 2e-4 too: the run ends where no step lowers the sum of squares,
    // a few parts in 1e4 of the counts, the last digits of the single-precision profile in the
    // windows that its widths give.
    for (int i = 0; i < Items; ++i) {
        const double tol = i == B_Na || i == B_Cl || i == X ? 2e-4 : 1e-4;
        EXPECT_NEAR(got.v[i], Truth.v[i], tol * std::fabs(Truth.v[i])) << Names[i];
    }
    EXPECT_LT(Pattern_Reliability[1].All.Rwp, 0.03f);
}

// With seeded Poisson noise on the counts: every item within three of its standard
// deviations, and a reduced chi-square near 1.
TEST(Refine_Simulation, PoissonNoisyPatternIsRefinedWithinItsStandardDeviations) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate());
    const std::vector<std::pair<double, double>> noisy = With_Poisson_Noise(points, 20261219);
    Write_Data(noisy, points);
    Pattern_Reliability[1].Scor = 0.0f;
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, {.eps = 0.01}));
    for (int i = 0; i < Items; ++i) {
        const double sigma = Parameter_Arrays.SVALX(i + 1);
        ASSERT_GT(sigma, 0.0) << Names[i];
        EXPECT_NEAR(got.v[i], Truth.v[i], 3.0 * sigma) << Names[i];
    }
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0, 0.1);
    // The run converged before its last cycle: the final pass still gives Berar's factor, near 1
    // for residuals of counting noise alone.
    EXPECT_NEAR(Pattern_Reliability[1].Scor, 1.0, 0.3);
}

// One noisy pattern refined from cells 0, 0.05 and 0.1 % above the true one, every other item
// at its true value: the Lorentz-polarisation factor follows the Bragg angles through the
// cycles, so the three runs end on one scale and one cell (a factor kept at the starting cell
// would leave the scale some 0.14 % off per 0.1 % of the start's error, and the Biso with it).
TEST(Refine_Simulation, ScaleDoesNotDependOnTheStartingCell) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate());
    Write_Data(With_Poisson_Noise(points, 20261231), points);
    // The structure, the scale, the cell and the background refined; the profile at its true
    // values.
    const unsigned items =
        1u << Bck0 | 1u << Bck1 | 1u << Scale | 1u << Cell | 1u << B_Na | 1u << B_Cl;
    const auto number = [items](Item i) { return std::popcount(items & ((1u << i) - 1u)) + 1; };
    std::vector<Model> got;
    double sigma_scale = 0.0, sigma_cell = 0.0;
    for (const double off : {0.0, 0.0005, 0.001}) {
        Model start = Truth;
        start.v[Cell] = Truth.v[Cell] * (1.0 + off);
        console_test::Write_File("fit.zid", Control_File(0, start, {items, 0.01}));
        ASSERT_NO_THROW(Run_Code("fit"));
        got.push_back(Refined());
        if (off == 0.0) {
            sigma_scale = Parameter_Arrays.SVALX(number(Scale));
            sigma_cell = Parameter_Arrays.SVALX(number(Cell));
        }
    }
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    ASSERT_GT(sigma_scale, 0.0);
    EXPECT_NEAR(got[0].v[Scale], Truth.v[Scale], 3.0 * sigma_scale);
    for (std::size_t k = 1; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].v[Scale], got[0].v[Scale], 0.1 * sigma_scale) << "start " << k;
        EXPECT_NEAR(got[k].v[Cell], got[0].v[Cell], 0.1 * sigma_cell) << "start " << k;
    }
}

// A Lorentzian-dominated profile whose Gaussian width is zero below 68 degrees: HG^2 =
// 0.004 tan^2 - 0.002 tan - 0.0005 is negative up to tan theta = 0.683 and fixed at 1e-10 there.
// With seeded Poisson noise every item comes back within three of its standard deviations, U and
// W from the reflections above 68 degrees alone, with a reduced chi-square near 1.
TEST(Refine_Simulation, LorentzianProfileWithoutGaussianWidthAtLowAnglesIsRefinedBack) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Model truth = Truth;
    truth.v[W] = -0.0005;
    truth.v[X] = 0.04;
    truth.v[Y] = 0.05;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate(truth));
    ASSERT_NE(console.text().find("negative GAUSSIAN FWHM"), std::string::npos);
    const std::vector<std::pair<double, double>> noisy = With_Poisson_Noise(points, 20261228);
    Write_Data(noisy, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, {.eps = 0.01}, truth));
    for (int i = 0; i < Items; ++i) {
        const double sigma = Parameter_Arrays.SVALX(i + 1);
        ASSERT_GT(sigma, 0.0) << Names[i];
        EXPECT_NEAR(got.v[i], truth.v[i], 3.0 * sigma) << Names[i];
    }
    EXPECT_EQ(console.text().find("Singular"), std::string::npos);
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0, 0.1);
}

// The Fourier-filtered background through the whole run: the refinement starts from a flat
// background file 30 % below the simulated polynomial, the cycle reports adjust it, and it comes
// out on the simulated one, with the structure refined beside it.
TEST(Refine_Simulation, FourierFilteredBackgroundFollowsTheSimulatedOne) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate());
    Write_Data(points, points);
    std::string flat = "Flat starting background\n";
    for (const auto& p : points) flat += F(p.first, "%14.8f") + "   70.0\n";
    console_test::Write_File("fit.bac", flat);
    const unsigned items = 1u << Zero | 1u << Scale | 1u << Cell | 1u << B_Na | 1u << B_Cl;
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, {items, 0.01, 200.0}));
    EXPECT_NEAR(got.v[Scale], Truth.v[Scale], 0.01 * Truth.v[Scale]);
    EXPECT_NEAR(got.v[Cell], Truth.v[Cell], 1e-5 * Truth.v[Cell]);
    EXPECT_NEAR(got.v[B_Na], Truth.v[B_Na], 0.05);
    EXPECT_NEAR(got.v[B_Cl], Truth.v[B_Cl], 0.05);
    // Within 2 % from 35 to 105 degrees, away from the ends that the filter's padding pulls down.
    const auto polynomial = [](double x) {
        const double t = x / 70.0 - 1.0;
        return Truth.v[Bck0] + Truth.v[Bck1] * t + 10.0 * t * t;
    };
    for (int i = 751; i <= 4251; ++i) {
        const double x = Point_Arrays.TXV(i, 1);
        EXPECT_NEAR(Point_Arrays.BK(i, 1), polynomial(x), 0.02 * polynomial(x)) << x;
    }
}

// A strong pattern of K-alpha1 alone (peaks of up to some 5 million counts on a background of
// 12000) out to 136 degrees, refined from cells up to 0.3 % off with the zero, the background, the
// scale, U and W. At 0.3 % the last peaks lie some eight of their widths from their observed ones:
// the first steps, solved while the peaks miss theirs, broaden them, and once the cell has found
// the peaks the equations of such broad peaks send U far below 0, where the Gaussian widths of
// every peak above a few degrees stand at their floor and U and W no longer act on them. From each
// start the run reaches the minimum that the run from the true cell reaches: the same sum and the
// same point. (The range ends between two reflections, 44 at 129.9 degrees and 48 at 142.2, so that
// every start generates the reflections the simulation made.)
TEST(Refine_Simulation, CellsUpToThreeTenthsOfAPercentOffReachTheTrueMinimum) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const Refinement pattern{.thmax = 136.0, .doublet = false};
    Model truth = Truth;
    truth.v[Scale] *= 100.0;
    truth.v[Bck0] *= 100.0;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate(truth, pattern));
    Write_Data(With_Poisson_Noise(points, 20270101), points);
    Refinement r = pattern;
    r.items = 1u << Zero | 1u << Bck0 | 1u << Bck1 | 1u << Scale | 1u << U | 1u << W | 1u << Cell;
    r.eps = 0.01;
    const auto number = [&r](Item i) { return std::popcount(r.items & ((1u << i) - 1u)) + 1; };
    const auto refine = [&](double off) {
        Model start = truth;
        start.v[Cell] = truth.v[Cell] * (1.0 + off);
        console_test::Write_File("fit.zid", Control_File(0, start, r));
        Run_Code("fit");
        return std::pair{Refined(), Pattern_Block.Pattern_Chi2(1)};
    };
    std::pair<Model, float> best;
    ASSERT_NO_THROW(best = refine(0.0));
    const double sigma_cell = Parameter_Arrays.SVALX(number(Cell));
    const double sigma_scale = Parameter_Arrays.SVALX(number(Scale));
    ASSERT_GT(sigma_cell, 0.0);
    ASSERT_NEAR(best.second, 1.0, 0.1);
    for (const double off : {-0.003, -0.002, -0.001, 0.001, 0.002, 0.003}) {
        SCOPED_TRACE(off);
        std::pair<Model, float> got;
        ASSERT_NO_THROW(got = refine(off));
        EXPECT_NEAR(got.second, best.second, 1.0e-3 * best.second);
        EXPECT_NEAR(got.first.v[Cell], best.first.v[Cell], 0.1 * sigma_cell);
        EXPECT_NEAR(got.first.v[Scale], best.first.v[Scale], 0.1 * sigma_scale);
        EXPECT_NEAR(got.first.v[U], best.first.v[U], 0.01 * std::fabs(best.first.v[U]));
    }
}

// The same strong pattern out to 140 degrees, of K-alpha1 alone with the seven parameters and of
// the doublet with nine (the zero, the background, the scale, U, W, X, Y and the cell), from cells
// 0.2 and 0.3 % off each way, and patterns of ceria with the doublet from its cell 0.2 % long (and,
// with a third of the counts and other noise, 0.2 % short):
// each run reaches the minimum that the run from the true cell reaches (its sum and its cell). At
// 140 degrees a cell 0.2 % long brings in reflection 48 of NaCl, whose tail the simulation never
// made, so that its minimum lies some 1e-3 of the sum above. From cells this
// far off the first steps, solved while the peaks miss theirs, broaden them, and the Gaussian
// widths of most peaks may end at their floor, U or W far below 0: the run looks across the floor
// from there and goes on to the fit.
TEST(Refine_Simulation, CellsOffOutToHundredFortyDegreesReachTheMinimum) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    struct Case {
        const char* what;
        bool doublet, ceria;
        unsigned items;
        std::vector<double> offs;
        unsigned seed = 20270102;
        double counts = 1.0;  // the ceria pattern's counts times this
    };
    const unsigned seven =
        1u << Zero | 1u << Bck0 | 1u << Bck1 | 1u << Scale | 1u << U | 1u << W | 1u << Cell;
    const Case cases[] = {
        {"NaCl, K-alpha1", false, false, seven, {-0.003, -0.002, 0.002, 0.003}},
        {"NaCl, K-alpha1 and 2", true, false, seven | 1u << X | 1u << Y,
         {-0.003, -0.002, 0.002, 0.003}},
        {"CeO2, K-alpha1 and 2", true, true, seven | 1u << X | 1u << Y, {0.002}},
        {"CeO2, K-alpha1 and 2, a third of the counts, other noise", true, true,
         seven | 1u << X | 1u << Y, {-0.002, 0.002}, 20270103, 1.0 / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Refinement pattern{.thmax = 140.0, .doublet = c.doublet, .ceria = c.ceria};
        Model truth = Truth;
        truth.v[Scale] *= 100.0;
        truth.v[Bck0] *= 100.0;
        if (c.ceria) {
            truth.v[Zero] = 0.05, truth.v[Scale] = 0.2, truth.v[Bck0] = 3000.0;
            truth.v[Bck1] = -600.0, truth.v[U] = 0.006, truth.v[W] = 0.004;
            truth.v[X] = 0.03, truth.v[Y] = 0.02, truth.v[Cell] = 5.4113;
            truth.v[B_Na] = 0.4, truth.v[B_Cl] = 0.9;
            truth.v[Scale] *= c.counts, truth.v[Bck0] *= c.counts, truth.v[Bck1] *= c.counts;
        }
        std::vector<std::pair<double, double>> points;
        ASSERT_NO_THROW(points = Simulate(truth, pattern));
        Write_Data(With_Poisson_Noise(points, c.seed), points);
        Refinement r = pattern;
        r.items = c.items;
        r.eps = 0.01;
        const auto number = [&r](Item i) { return std::popcount(r.items & ((1u << i) - 1u)) + 1; };
        struct Run {
            Model model{};
            float chi2 = 0.0f;
            bool converged = false;
            int reflections = 0;
        };
        const auto refine = [&](double off) {
            Model start = truth;
            start.v[Cell] = truth.v[Cell] * (1.0 + off);
            console_test::Write_File("fit.zid", Control_File(0, start, r));
            const std::size_t shown = console.text().size();
            Run_Code("fit");
            return Run{Refined(), Pattern_Block.Pattern_Chi2(1),
                       console.text().find("Convergence reached", shown) != std::string::npos,
                       Pattern_Block.Phase_Refl_Count(1, 1)};
        };
        Run best;
        ASSERT_NO_THROW(best = refine(0.0));
        ASSERT_TRUE(best.converged);
        ASSERT_NEAR(best.chi2, 1.0, 0.1);
        const double sigma_cell = Parameter_Arrays.SVALX(number(Cell));
        ASSERT_GT(sigma_cell, 0.0);
        for (const double off : c.offs) {
            SCOPED_TRACE(off);
            Run got;
            ASSERT_NO_THROW(got = refine(off));
            EXPECT_TRUE(got.converged);
            // A start that generated reflections beyond the true cell's (48 of NaCl, from cells
            // long enough) reaches the minimum of that model.
            EXPECT_NEAR(got.chi2, best.chi2,
                        (got.reflections != best.reflections ? 2.0e-3 : 1.0e-4) * best.chi2);
            EXPECT_NEAR(got.model.v[Cell], best.model.v[Cell], 0.1 * sigma_cell);
        }
    }
}

}  // namespace
