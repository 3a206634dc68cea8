// The whole run on a phase of rigid groups: a laboratory X-ray pattern of a free calcium atom and
// a phosphate tetrahedron placed by its origin, three angles and its P-O distance, simulated by a
// run with the simulation job value, written as an X, Y, sigma data file (as it stands, or with
// seeded Poisson noise), and refined back from perturbed group parameters by a second run.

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

enum Item { Scale, B_Ca, X_Ca, X0, Y0, Z0, Theta, Phi, Chi, R_PO, Items };

struct Model {
    double v[Items];
};

constexpr Model Truth = {{0.0008, 0.8, 0.12, 0.31, 0.42, 0.15, 25.0, 40.0, 10.0, 1.54}};
const char* const Names[Items] = {"Scale", "B(Ca)", "x(Ca)", "X0", "Y0",
                                  "Z0",    "THETA", "PHI",   "CHI", "r(P-O)"};

// The TLS tensors of the group when it is a TLS group: T11, T22, T33 refined (the items after
// the model's), the others held.
constexpr double Truth_TLS[21] = {0.010, 0.014, 0.008, 0.001, 0.0, -0.002, 0.003, 0.002, 0.004,
                                  0.0, 0.0005, 0.0, 0.001, 0.0, 0.002, 0.0, 0.0, 0.001, 0.0, 0.0,
                                  0.0};
constexpr int TLS_Refined = 3;
const char* const TLS_Names[21] = {"T11", "T22", "T33", "T12", "T13", "T23", "L11",
                                   "L22", "L33", "L12", "L13", "L23", "S11", "S22",
                                   "S33", "S12", "S13", "S23", "S21", "S31", "S32"};

// A free sphere of the phase (an object of type SPHE): its x and its radius FF1 refined, its
// contrast FF2 held.
struct Sphere {
    double x, radius;
};
constexpr Sphere Truth_Sphere = {0.05, 1.2};

// Job 2 simulates the pattern from the model; Job 0 refines every item against rigid.dat. With
// `tls` the group is a TLS group (P6 5) whose first tensor values are `tls`; with `sphere` the
// phase holds that sphere too.
std::string Control_File(int job, const Model& v, const double* tls = nullptr,
                         const Sphere* sphere = nullptr) {
    const bool refine = job == 0;
    const auto c = [&](Item i) {
        return F(refine ? 10.0 * (static_cast<int>(i) + 1) + 1.0 : 0.0, "%9.2f");
    };
    std::string s;
    s += "Calcium and a phosphate group, laboratory X-rays\n";
    s += "NPATT   1     1\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "   " + std::to_string(job) + "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    s += "!File names of data(patterns) files\nrigid.dat\n";
    s += std::string("!Mat Zid NLI Rpa Sym Sho\n   0") + (refine ? "   1" : "   0") +
         "   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   0   0   0  10   0   0   "
         "0\n";
    s += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  "
         "2nd-muR\n";
    s += " 1.540560 1.540560  0.00000   60.000  8.0000  0.8000  0.0000   50.00    0.0000  0.0000\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  40  0.001  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "    10.0000     0.0200    70.0000   0.000   0.000\n!\n";
    const int count = refine ? Items + (tls ? TLS_Refined : 0) + (sphere ? 2 : 0) : 0;
    s += "  " + std::to_string(count) + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += "  0.0000    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += "  50.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!-------------------------------------------------------------------------------\n";
    s += "CaPO4 groups\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    s += std::string(sphere ? "   7" : "   6") + "   0   0   4   0   0" + (tls ? "  21" : "   0") +
         "      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
    s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   7   0   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    s += "P 21 21 21               <--Space group symbol\n";
    s += "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  "
         "Spc\n";
    s += "Ca     CA  " + F(v.v[X_Ca], "%9.5f") + "  0.23000  0.34000" + F(v.v[B_Ca], "%9.5f") +
         "  1.00000  0.00000  0.00000  0.00000   0\n";
    s += "         " + c(X_Ca) + "     0.00     0.00" + c(B_Ca) + "     0.00\n";
    // The group: P at its origin, four O at r around it; angles in degrees (DEG 1), spherical
    // internal coordinates (KIND 0).
    s += std::string("T1     P     0.00000  0.00000  0.00000  ") + (tls ? "0.00000" : "0.50000") +
         "  1.00000" + (tls ? "  5.00000" : "  1.00000") +
         F(v.v[Theta], "%9.4f") + F(v.v[Phi], "%9.4f") + "   0\n";
    s += "             0.00     0.00     0.00     0.00     0.00     0.00" + c(Theta) + c(Phi) +
         "\n";
    s += "    0.00000  0.00000  0.00000" + F(v.v[X0], "%9.5f") + F(v.v[Y0], "%9.5f") +
         F(v.v[Z0], "%9.5f") + F(v.v[Chi], "%9.4f") + "  0.00000     1     0\n";
    s += "        0.00     0.00     0.00" + c(X0) + c(Y0) + c(Z0) + c(Chi) + "\n";
    const double angles[4][2] = {{0.0, 0.0}, {109.4712, 0.0}, {109.4712, 120.0}, {109.4712, 240.0}};
    for (int k = 0; k < 4; ++k) {
        s += "T" + std::to_string(k + 2) +
             "     O     0.00000  0.00000  0.00000  " + (tls ? "0.00000" : "0.90000") +
             "  1.00000  1.00000  0.00000  0.00000   0\n";
        s += "             0.00     0.00     0.00     0.00     0.00\n";
        s += "   " + F(v.v[R_PO], "%9.5f") + F(angles[k][0], "%9.4f") + F(angles[k][1], "%9.4f") +
             "\n";
        s += "   " + c(R_PO) + "     0.00     0.00\n";
    }
    if (sphere) {
        // Parameters Items + 1 and Items + 2: x and the radius.
        const auto o = [&](int k) { return F(refine ? 10.0 * (Items + k) + 1.0 : 0.0, "%9.2f"); };
        s += "Sa     SPHE" + F(sphere->x, "%9.5f") +
             "  0.60000  0.80000  1.00000  1.00000  4.00000  0.00000  0.00000   0\n";
        s += "         " + o(1) + "     0.00     0.00     0.00     0.00\n";
        s += "! Form-factor refinable parameters\n";
        s += F(sphere->radius, "%10.4f") +
             "   15.0000    1.0000    0.0000    0.0000    0.0000    0.0000\n";
        s += o(2) + "      0.00      0.00      0.00      0.00      0.00      0.00\n";
        s += "    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n";
        s += "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
    }
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(v.v[Scale], "%12.8f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += c(Scale) + "     0.000     0.000     0.000     0.000     0.000\n";
    s += "!       U         V          W           X          Y        GauSiz   LorSiz "
         "Size-Model\n";
    s += "  0.010000 -0.005000  0.004000  0.000000  0.020000  0.000000  0.000000    0\n";
    s += "     0.000     0.000     0.000     0.000     0.000     0.000     0.000\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += "  7.100000  8.300000  9.200000  90.000000  90.000000  90.000000\n";
    s += "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    if (tls) {
        s += "! TLS parameters:\n";
        for (int k = 0; k < 21; ++k) {
            const double code = refine && k < TLS_Refined ? 10.0 * (Items + k + 1) + 1.0 : 0.0;
            s += std::string(TLS_Names[k]) + "  " + F(tls[k], "%14.6f") + F(code, "%14.2f") + "\n";
        }
    }
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   10.000        70.000       1\n";
    return s;
}

constexpr double To_Degrees = 57.29577951308232;

// The refined model; the control-file writer has turned the angles back into degrees when it
// wrote the file (and cleared the phase's flag of radians).
Model Refined() {
    const auto& x = Atom_Arrays.xl;
    const double d = Phase_Flags.Rigid_Angles_In_Radians(1) ? To_Degrees : 1.0;
    return {{Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), x(1, 4), x(1, 1), x(2, 12),
             x(2, 13), x(2, 14), x(2, 7) * d, x(2, 8) * d, x(2, 15) * d, x(3, 9)}};
}

std::vector<std::pair<double, double>> Simulate(const double* tls = nullptr,
                                                const Sphere* sphere = nullptr) {
    console_test::Write_File("rigid.dat", "");
    console_test::Write_File("sim.zid", Control_File(2, Truth, tls, sphere));
    Run_Code("sim");
    return Pattern_Points();
}

void Write_Data(const std::vector<std::pair<double, double>>& points,
                const std::vector<std::pair<double, double>>& expected) {
    Write_XY_Data("rigid.dat", "rigid groups simulated", points, expected);
}

// From the origin 0.003 off in each direction, the angles 1.5 degrees, the distance 0.01 A,
// the scale and B 3 %.
Model Refine_From_Perturbed(console_test::Console_Capture& console, const double* tls = nullptr,
                            const Sphere* sphere = nullptr) {
    Model start = Truth;
    start.v[Scale] *= 1.03;
    start.v[B_Ca] *= 0.97;
    start.v[X_Ca] += 0.002;
    for (int i : {X0, Y0, Z0}) start.v[i] += 0.003;
    for (int i : {Theta, Phi, Chi}) start.v[i] -= 1.5;
    start.v[R_PO] += 0.01;
    double tls_start[21];
    if (tls) {
        for (int k = 0; k < 21; ++k) tls_start[k] = tls[k] * (k < TLS_Refined ? 1.2 : 1.0);
    }
    // The sphere 0.003 off in x and 5 % in its radius.
    Sphere sphere_start{};
    if (sphere) sphere_start = {sphere->x + 0.003, sphere->radius * 1.05};
    console_test::Write_File("fit.zid", Control_File(0, start, tls ? tls_start : nullptr,
                                                     sphere ? &sphere_start : nullptr));
    Run_Code("fit");
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    return Refined();
}

TEST(Refine_Rigid_Group, NoiselessPatternIsRefinedBackToTheGroupParameters) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate());
    const double largest = Largest_Count(points);
    ASSERT_GT(largest, 2000.0) << console.text();
    Write_Data(points, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console)) << console.text();
    for (int i = 0; i < Items; ++i)
        EXPECT_NEAR(got.v[i], Truth.v[i], 1e-4 * std::fabs(Truth.v[i])) << Names[i];
    EXPECT_LT(Pattern_Reliability[1].All.Rwp, 0.01f);
    // The control file written back gives the group's angles in degrees again, and the refined
    // distance.
    const std::vector<std::string> lines = console_test::File_Lines("fit.zid");
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("T1 ", 0) == 0; });
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 7);
    EXPECT_NE(at->find("   25.000   40.000"), std::string::npos) << *at;
    EXPECT_NE((at + 2)->find("   10.000"), std::string::npos) << *(at + 2);
    EXPECT_NE((at + 6)->find("  1.54000    0.000    0.000"), std::string::npos) << *(at + 6);
}

TEST(Refine_Rigid_Group, PoissonNoisyPatternIsRefinedWithinItsStandardDeviations) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate());
    const std::vector<std::pair<double, double>> noisy = With_Poisson_Noise(points, 20261229);
    Write_Data(noisy, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console)) << console.text();
    for (int i = 0; i < Items; ++i) {
        double sigma = Parameter_Arrays.SVALX(i + 1);
        if (i == Theta || i == Phi || i == Chi) sigma *= To_Degrees;
        ASSERT_GT(sigma, 0.0) << Names[i];
        EXPECT_NEAR(got.v[i], Truth.v[i], 3.0 * sigma) << Names[i];
    }
    EXPECT_NEAR(Pattern_Block.Pattern_Chi2(1), 1.0, 0.1);
}

}  // namespace

namespace {

// The group as a TLS group: the phosphate's displacements from T, L and S alone (its atoms' B 0),
// T11, T22 and T33 refined back beside the group's position, from 20 % off.
TEST(Refine_Rigid_Group, TLSGroupIsRefinedBackWithItsTranslationTensor) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate(Truth_TLS)) << console.text();
    Write_Data(points, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, Truth_TLS)) << console.text();
    for (int i = 0; i < Items; ++i)
        EXPECT_NEAR(got.v[i], Truth.v[i], 1e-4 * std::fabs(Truth.v[i])) << Names[i];
    for (int k = 0; k < TLS_Refined; ++k)
        EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, 98 + k, 1), Truth_TLS[k],
                    1e-4 * Truth_TLS[k])
            << TLS_Names[k];
    // S22 came back as -(S11 + S33).
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 98 + 13, 1),
                    static_cast<float>(-(Truth_TLS[12] + Truth_TLS[14])));
}

}  // namespace

namespace {

// A phase of rigid groups that holds an object: the sphere's x and radius refined back with the
// group from their perturbed starts.
TEST(Refine_Rigid_Group, SphereOfTheGroupPhaseIsRefinedBack) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<double, double>> points;
    ASSERT_NO_THROW(points = Simulate(nullptr, &Truth_Sphere)) << console.text();
    Write_Data(points, points);
    Model got{};
    ASSERT_NO_THROW(got = Refine_From_Perturbed(console, nullptr, &Truth_Sphere)) << console.text();
    for (int i = 0; i < Items; ++i)
        EXPECT_NEAR(got.v[i], Truth.v[i], 1e-4 * std::fabs(Truth.v[i])) << Names[i];
    // The sphere is atom 7, after the group.
    EXPECT_NEAR(Atom_Arrays.xl(7, 1), Truth_Sphere.x, 1e-4 * Truth_Sphere.x);
    EXPECT_NEAR(Atom_Arrays.xl(7, 19), Truth_Sphere.radius, 1e-4 * Truth_Sphere.radius);
    EXPECT_LT(Pattern_Reliability[1].All.Rwp, 0.01f);
}

}  // namespace
