// Magnetic phases in the simulation and the searches: the intensities that the simulation and
// the annealing compute from the atom-by-reflection table against the closed form of the
// magnetic cross-section summed here in double precision, a cost evaluation that follows the
// moments of each trial configuration, and searches that find a moment from simulated data.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/storage/data_model.h"
#include "search_job.h"

namespace {

using namespace search_test;
using namespace engine;
using console_test::Read_File;
using cd = std::complex<double>;

// <j0> of Mn3+ (A, a, B, b, C, c, D), as the magnetic form-factor table of the suite gives it.
constexpr double Mn3_j0[7] = {0.4198, 14.2829, 0.6054, 5.4689, 0.9241, -0.0088, -0.9498};
constexpr double Cell[3] = {5.0, 6.0, 7.0};

struct Magnetic_Atom {
    double r[3];
    cd m[3];  // along the (orthogonal) cell axes
    double biso, occ;
};

// |F|^2 - |e.F|^2 of the moments of a P 1 cell of orthogonal axes, e the unit scattering
// vector, with the form factor and the Debye-Waller factor of each atom.
double Magnetic_Intensity(const std::vector<Magnetic_Atom>& atoms, int h, int k, int l) {
    const double q[3] = {h / Cell[0], k / Cell[1], l / Cell[2]};
    const double q2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    const double s2 = 0.25 * q2;
    const double* c = Mn3_j0;
    const double j0 = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) +
                      c[4] * std::exp(-c[5] * s2) + c[6];
    cd F[3];
    for (const Magnetic_Atom& a : atoms) {
        const double p = 0.26954200863838196 * a.occ * std::exp(-a.biso * s2) * j0;
        const cd e = std::polar(1.0, 2 * M_PI * (h * a.r[0] + k * a.r[1] + l * a.r[2]));
        for (int i = 0; i < 3; ++i) F[i] += p * a.m[i] * e;
    }
    const cd along = (q[0] * F[0] + q[1] * F[1] + q[2] * F[2]) / std::sqrt(q2);
    return std::norm(F[0]) + std::norm(F[1]) + std::norm(F[2]) - std::norm(along);
}

// Two Mn3+ moments in P 1 given atom by atom (a magnetic matrix set of one operator); the z
// moment of the second coded as parameter 1 when `coded`.
Search_Spec Moment_Job(int cry, float rz2, bool coded = false) {
    Search_Spec s;
    s.cry = cry;
    s.jbt = 1;
    s.isy = -1;
    s.nat = 2;
    s.group = "P 1";
    s.cell = "  5.000000  6.000000  7.000000  90.000000  90.000000  90.000000";
    s.thmax = 70.0f;
    s.symmetry = "!Nsym Cen Laue MagMat\n   1   1   1   1\nSYMM x,y,z\nMSYM u,v,w,0.0\n";
    const std::string no_codes = "     0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00\n";
    const std::string second = "     0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
                               "      0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
    s.atoms_override =
        "Mn1  MMN3   1   0  0.10000  0.20000  0.30000  0.30000  1.00000   0.000   0.000   3.000\n" +
        no_codes + second +
        "Mn2  MMN3   1   0  0.60000  0.25000  0.80000  0.50000  0.80000   1.000   0.000" +
        F(rz2, "%8.3f") + "\n" +
        (coded ? std::string("     0.00  0.00  0.00  0.00  0.00  0.00  0.00 11.00\n") : no_codes) +
        second;
    s.limits = {{1, -4.0f, 4.0f, 0.4f, 0, "Rz_Mn2"}};
    return s;
}

std::vector<Magnetic_Atom> Moment_Atoms(double rz2) {
    return {{{0.1, 0.2, 0.3}, {0.0, 0.0, 3.0}, 0.3, 1.0},
            {{0.6, 0.25, 0.8}, {1.0, 0.0, rz2}, 0.5, 0.8}};
}

class Magnetic_Search : public Search_Job {
  protected:
    // FF of every reflection of phase 1 against the closed form; the number compared.
    static int Expect_Closed_Form(const std::vector<Magnetic_Atom>& atoms) {
        const auto& ra = Reflection_Arrays;
        int high = 0, low = 0;
        EXPECT_TRUE(Integrated_Phase_Slots(1, 1, high, low));
        int compared = 0;
        for (int i = high; i >= low; --i) {
            int h, k, l;
            Unpack_Integrated_Code(ra.IREFS(i, 1), h, k, l);
            const double I = Magnetic_Intensity(atoms, h, k, l);
            EXPECT_NEAR(ra.FF(i, 1), I, 2e-5 * I + 1e-6) << h << " " << k << " " << l;
            ++compared;
        }
        return compared;
    }
};

TEST_F(Magnetic_Search, TheSimulationOfMomentsIsTheMagneticCrossSection) {
    ASSERT_EQ(Run("sim", Moment_Job(4, -2.0f)), "");
    EXPECT_GT(Expect_Closed_Form(Moment_Atoms(-2.0)), 20);
}

TEST_F(Magnetic_Search, TheSimulationOfBasisFunctionsIsTheMagneticCrossSection) {
    // One Mn3+ atom, C1 = 2 along x and an imaginary C2 = 1.5 along y.
    Search_Spec s;
    s.cry = 4;
    s.jbt = 1;
    s.isy = -2;
    s.nat = 1;
    s.group = "P 1";
    s.cell = "  5.000000  6.000000  7.000000  90.000000  90.000000  90.000000";
    s.thmax = 70.0f;
    s.symmetry = "!Nsym Cen Laue MagMat N_Bas\n   1   1   1   1   2\n! kinds of C1, C2\n   0   1\n"
                 "SYMM x,y,z\nBASR  1 0 0  0 1 0\n";
    s.atoms_override =
        "Mn1  MMN3   1   0  0.10000  0.20000  0.30000  0.30000  1.00000   2.000   1.500   0.000\n"
        "     0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00\n"
        "     0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
        "      0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
    ASSERT_EQ(Run("sim", s), "");
    const std::vector<Magnetic_Atom> atoms = {{{0.1, 0.2, 0.3}, {2.0, cd(0, 1.5), 0.0}, 0.3, 1.0}};
    EXPECT_GT(Expect_Closed_Form(atoms), 20);
}

// Each evaluation of the cost is a new configuration: the moments of the model as it stands
// then, not those of the first evaluation.
TEST_F(Magnetic_Search, EveryCostEvaluationTakesTheMomentsOfItsConfiguration) {
    ASSERT_EQ(Run("sim", Moment_Job(4, -2.0f)), "");
    int high = 0, low = 0;
    ASSERT_TRUE(Integrated_Phase_Slots(1, 1, high, low));
    Build_Atom_Reflection_Tables(1, 1, 0, high, low, Phase_Reciprocal_Metric(1, 1));
    for (const float rz : {0.5f, 2.5f, -1.0f}) {
        SCOPED_TRACE(rz);
        Atom_Arrays.xl(2, moment_slot::Rz) = rz;
        SA_Cost_Function(1, 1, 0, high, low, 1.0f);
        EXPECT_GT(Expect_Closed_Form(Moment_Atoms(rz)), 20);
    }
}

// Both searches move the moment from one configuration to the next: the annealing (Cry 3) and
// the Monte Carlo search (Cry 2), from a start far from the data's moment.
TEST_F(Magnetic_Search, TheSearchesFindAMomentFromItsSimulatedData) {
    ASSERT_EQ(Run("sim", Moment_Job(4, -2.0f)), "");
    const std::string data = Read_File("sim.int");
    for (const int cry : {3, 2}) {
        SCOPED_TRACE(cry);
        Search_Spec s = Moment_Job(cry, 3.5f, true);
        s.num_temps = 20;
        s.ncyclm = cry == 2 ? 400 : s.ncyclm;
        s.nscalef = 0;  // the scale stays 1: the moment's size is the data's
        ASSERT_EQ(Run("job", s, data), "");
        EXPECT_NEAR(Atom_Arrays.xl(2, moment_slot::Rz), -2.0f, cry == 2 ? 0.05f : 0.02f);
        EXPECT_LT(Int_Data(1, 1).RF2, cry == 2 ? 3.0f : 1.0f);
    }
}

}  // namespace
