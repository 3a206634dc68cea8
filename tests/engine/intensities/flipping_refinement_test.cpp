// Flipping ratios refined end to end through the run sequence: a control file with a phase of
// kind 10 (an "MPOL" iron whose induced moment is W0 <j0> + W2 <j2>, beside a nuclear oxygen) and
// a flipping-ratio .int file written here, the ratios worked out by hand from the published
// Fermi lengths and <j0>, <j2> coefficients of Fe3+, the moment displaced and refined back.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/storage/data_model.h"
#include "integrated_job.h"

namespace {

using namespace engine;
using namespace integrated_test;
using Complex = std::complex<double>;

constexpr double Pi = 3.141592653589793;
constexpr double A = 5.0, B = 6.0, C = 7.0;  // the orthorhombic cell of the test phase
constexpr double Lambda = 0.84;

// Published coefficients (A a B b C c D) of Fe3+: <j0>, and <j2> / s^2.
const double Fe3_j0[7] = {0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044};
const double Fe3_j2[7] = {1.3602, 11.998, 1.5188, 5.003, 0.4705, 1.991, 0.0038};
// Coherent scattering lengths (10^-12 cm).
constexpr double b_Fe = 0.945, b_O = 0.5803;

double Seven(const double c[7], double s2) {
    return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
           c[6];
}

struct Moment {
    double W0, W2;
};

// R = I+ / I- of (h, k, l) for a beam polarised to P in both states and no extinction: F_N of
// both atoms, F_M of the iron, 0.269542 (W0 <j0> + W2 <j2>) times its position and temperature
// terms, and I+- = |F_N|^2 + q |F_M|^2 +- 2 P q Re(F_N conj F_M).
double Hand_Ratio(int h, int k, int l, double q, Moment m, double P = 1.0) {
    const double s2 = 0.25 * (h * h / (A * A) + k * k / (B * B) + l * l / (C * C));
    const auto wave = [&](double x, double y, double z) {
        return std::polar(1.0, 2.0 * Pi * (h * x + k * y + l * z));
    };
    const Complex e_Fe = wave(0.1, 0.2, 0.3) * std::exp(-0.3 * s2);
    const Complex e_O = wave(0.4, 0.1, 0.7) * std::exp(-0.5 * s2);
    const Complex FN = b_Fe * e_Fe + b_O * e_O;
    const Complex FM = 0.269542 * (m.W0 * Seven(Fe3_j0, s2) + m.W2 * s2 * Seven(Fe3_j2, s2)) * e_Fe;
    const double G = std::norm(FN) + q * std::norm(FM);
    const double X = P * q * (FN.real() * FM.real() + FN.imag() * FM.imag());
    return (G + 2.0 * X) / (G - 2.0 * X);
}

struct Reflection {
    int h, k, l;
    double q;
};

std::vector<Reflection> Reflections() {
    const int hkl[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
                          {1, 1, 1}, {2, 1, 0}, {1, 2, 1}, {2, 0, 1}, {0, 2, 2}, {2, 2, 1},
                          {1, 1, 3}, {3, 1, 1}, {2, 3, 1}, {3, 2, 2}, {1, 3, 3}, {3, 3, 2}};
    std::vector<Reflection> r;
    int n = 0;
    for (const auto& i : hkl) r.push_back({i[0], i[1], i[2], 0.3 + 0.035 * (n++)});
    return r;
}

// The phase: the MPOL iron with its form-factor groups (W0, W2 numbered 1 and 2 when refined),
// the nuclear oxygen.
Job_Spec Flip_Job(Moment m, bool refine) {
    Job_Spec j;
    j.npar = refine ? 2 : 0;
    j.ncy = 20;
    Phase_Spec& p = j.phases[0];
    p.jbt = 10;
    p.nat = 2;
    p.cell = "  5.000000  6.000000  7.000000  90.000000  90.000000  90.000000";
    char atoms[1200];
    std::snprintf(atoms, sizeof atoms,
                  "Fe3  MPOL   1   0  0.10000  0.20000  0.30000  0.30000  1.00000   4   0\n"
                  "                  0.00     0.00     0.00     0.00     0.00\n"
                  "  %7.5f  %7.5f  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                  "  %s  0.00  0.00  0.00  0.00  0.00\n"
                  "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                  "     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
                  "O1   O      0   0  0.40000  0.10000  0.70000  0.50000  1.00000   0   0\n"
                  "                  0.00     0.00     0.00     0.00     0.00\n",
                  m.W0, m.W2, refine ? "   11.00   21.00" : "    0.00    0.00");
    p.atoms = atoms;
    return j;
}

// The ratios of the model as a flipping-ratio file without UB matrix: R, sigma, code 1, then
// q and the three (unused) extinction values.
std::string Flip_File(Moment m, double noise = 0.0, double P = 1.0) {
    std::mt19937 generator(20261229);
    std::normal_distribution<double> unit(0.0, 1.0);
    std::vector<std::string> lines;
    char line[128];
    for (const Reflection& r : Reflections()) {
        const double R = Hand_Ratio(r.h, r.k, r.l, r.q, m, P), sigma = 0.005 * R;
        std::snprintf(line, sizeof line, "%4d%4d%4d%13.6f%13.6f%3d%8.4f%8.4f%8.4f%8.4f%8.4f", r.h,
                      r.k, r.l, R + noise * sigma * unit(generator), sigma, 1, r.q, 0.0, 0.0, 0.0,
                      0.0);
        lines.push_back(line);
    }
    char header[80];
    std::snprintf(header, sizeof header, "  0.8400   2   0  %6.4f  %6.4f   0   0   0", P, P);
    return Int_Text("(3i4,2f13.6,i3,5f8.4)", header, lines);
}

class Flipping_Refinement : public Integrated_Job {
  protected:
    static float W(int slot) { return Atom_Arrays.xl(1, Form_Factor_Slot(slot)); }
};

const Moment True_Moment{1.2, 0.3};

TEST_F(Flipping_Refinement, TheRatiosOfTheTrueModelAreThoseWorkedOutByHand) {
    // The beam polarised to 0.92: the header's polarisations reach the ratios.
    ASSERT_EQ(Run(Flip_Job(True_Moment, false), {Flip_File(True_Moment, 0.0, 0.92)}), "");
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    ASSERT_EQ(d.Itypdata, 2);
    const auto r = Reflections();
    ASSERT_EQ(d.Nref_Int, static_cast<int>(r.size()));
    double largest = 0.0;
    for (std::size_t n = 0; n < r.size(); ++n) {
        const int i = Dimensions.MaxREFLX - static_cast<int>(n);
        const double R = Hand_Ratio(r[n].h, r[n].k, r[n].l, r[n].q, True_Moment, 0.92);
        largest = std::max(largest, std::abs(R - 1.0));
        EXPECT_NEAR(Reflection_Arrays.GAM(i, 1), r[n].q, 1e-6);
        EXPECT_NEAR(Reflection_Arrays.FF(i, 1), R, 2e-5 * R) << r[n].h << r[n].k << r[n].l;
    }
    // The magnetic scattering must move the ratios well away from 1 for the test to mean
    // anything.
    EXPECT_GT(largest, 0.3);
    EXPECT_LT(d.RF2, 1.0e-4f);
}

TEST_F(Flipping_Refinement, ADisplacedMomentRefinesBack) {
    ASSERT_EQ(Run(Flip_Job({1.0, 0.5}, true), {Flip_File(True_Moment)}), "");
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_NEAR(W(1), 1.2f, 1.2e-4f);
    EXPECT_NEAR(W(2), 0.3f, 0.3e-4f);
    EXPECT_LT(Int_Data(1, 1).RF2, 1.0e-3f);
}

TEST_F(Flipping_Refinement, WithSeededNoiseWithinThreeSigmaAndChiSquareNearOne) {
    ASSERT_EQ(Run(Flip_Job({1.0, 0.5}, true), {Flip_File(True_Moment, 1.0)}), "");
    const float s0 = Parameter_Arrays.SVALX(1), s2 = Parameter_Arrays.SVALX(2);
    ASSERT_GT(s0, 0.0f);
    ASSERT_GT(s2, 0.0f);
    EXPECT_LT(std::abs(W(1) - 1.2f), 3.0f * s0);
    EXPECT_LT(std::abs(W(2) - 0.3f), 3.0f * s2);
    EXPECT_GT(Int_Data(1, 1).Sxtal_Chi2, 0.4f);
    EXPECT_LT(Int_Data(1, 1).Sxtal_Chi2, 1.8f);
}

// A simulation job (Cry 4) of the same phase with a UB matrix and a beam polarised to 0.92: the
// ratios it writes to <code>.int are those worked out by hand for the q the matrix gives, and
// the file, read back by a refinement from a displaced moment, gives the true moment again.
TEST_F(Flipping_Refinement, SimulatedRatiosReadBackAndRefine) {
    // A UB matrix that turns the scattering vectors off the polarisation axis z.
    Job_Spec sim = Simulation_Job(Flip_Job(True_Moment, false),
                                  "  0.8400       2       0   0.92000   0.92000    1\n"
                                  "   0.18000   0.05000   0.03000\n"
                                  "  -0.04000   0.15000   0.02000\n"
                                  "   0.02000  -0.03000   0.12000\n");
    sim.thmax = 60.0f;
    ASSERT_EQ(Run(sim, {}), "");
    const std::string written = console_test::Read_File("job.int");
    std::istringstream in(written);
    std::string line;
    int n = 0;
    for (int skip = 0; skip < 7 && std::getline(in, line); ++skip) {
    }
    const double UB[3][3] = {{0.18, 0.05, 0.03}, {-0.04, 0.15, 0.02}, {0.02, -0.03, 0.12}};
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int h, k, l, code;
        double R, sigma;
        if (!(w >> h >> k >> l >> R >> sigma >> code)) continue;
        double x[3];
        for (int a = 0; a < 3; ++a) x[a] = UB[a][0] * h + UB[a][1] * k + UB[a][2] * l;
        const double q = 1.0 - x[2] * x[2] / (x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        EXPECT_NEAR(R, Hand_Ratio(h, k, l, q, True_Moment, 0.92), 1.0e-4) << h << k << l;
        ++n;
    }
    EXPECT_GT(n, 50);

    console_test::Write_File("job1.hkl", written);
    ASSERT_EQ(Run(Flip_Job({1.0, 0.5}, true), {written}), "");
    EXPECT_NEAR(W(1), 1.2f, 1.2e-3f);
    EXPECT_NEAR(W(2), 0.3f, 3.0e-3f);
}

// A simulation whose limits leave no range of sin(theta)/lambda (2theta max of 0) stops with a
// message instead of listing an infinite dmin and writing an empty file.
TEST_F(Flipping_Refinement, ASimulationWithoutARangeOfReflectionsStops) {
    const Job_Spec sim = Simulation_Job(Flip_Job(True_Moment, false),
                                        "  0.8400       2       0   0.92000   0.92000    0\n");
    EXPECT_EQ(Run(sim, {}), " Zero reflections!!");
    EXPECT_NE(console.text().find(" => No reflection of phase  1 can be generated for pattern#  1"),
              std::string::npos);
    EXPECT_EQ(console.text().find("Infinity"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("job.int"));
}

}  // namespace
