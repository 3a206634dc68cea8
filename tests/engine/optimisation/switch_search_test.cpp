// The real/imaginary switches of the annealing: a magnetic phase whose moment is given by two
// basis functions (Isy -2), the second coefficient imaginary in the simulated data, searched
// from a start that takes it real with that coefficient's switch annealed; and the number of
// cost evaluations the switches add, with and without their freezing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/data/integrated_file.h"
#include "engine/storage/data_model.h"
#include "search_job.h"

namespace {

using namespace search_test;
using console_test::Read_File;

// One Mn3+ moment in P 1: C1 (1, 0, 0) + C2 (0, 1, 0), the kinds of C1 and C2 given.
Search_Spec Basis_Job(int cry, int kind2, float c1, float c2) {
    Search_Spec s;
    s.cry = cry;
    s.jbt = 1;
    s.isy = -2;
    s.nat = 1;
    s.group = "P 1";
    s.cell = "  5.000000  6.000000  7.000000  90.000000  90.000000  90.000000";
    s.thmax = 60.0f;
    s.symmetry = "!Nsym Cen Laue MagMat N_Bas\n   1   1   1   1   2\n! kinds of C1, C2\n   0" +
                 I(kind2, "%4d") + "\nSYMM x,y,z\nBASR  1 0 0  0 1 0\n";
    const bool coded = cry != 4;
    s.atoms_override =
        "Mn1  MMN3   1   0  0.10000  0.20000  0.30000  0.30000  1.00000" + F(c1, "%8.3f") +
        F(c2, "%8.3f") + "   0.000\n" +
        std::string(coded ? "     0.00  0.00  0.00  0.00  0.00 11.00 21.00  0.00\n"
                          : "     0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00\n") +
        "     0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
        "      0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
    s.limits = {{1, 0.0f, 4.0f, 0.2f, 1, "C1_Mn1"}, {2, -3.0f, 3.0f, 0.2f, 1, "C2_Mn1"}};
    return s;
}

class Switch_Search : public Search_Job {
  protected:
    // The F^2 of C1 = 2 and an imaginary C2 = 1.5.
    std::string Data() {
        EXPECT_EQ(Run("sim", Basis_Job(4, 1, 2.0f, 1.5f)), "");
        return Read_File("sim.int");
    }
    static float C(int k) { return engine::Atom_Arrays.xl(1, 5 + k); }
};

TEST_F(Switch_Search, TheAnnealingFindsTheImaginaryCoefficient) {
    const std::string data = Data();
    // The simulation of a magnetic phase gives the intensities of the searches' cost: the true
    // model read back fits its data.
    Search_Spec truth = Basis_Job(3, 1, 2.0f, 1.5f);
    truth.num_temps = 0;
    truth.initconf = 1;
    ASSERT_EQ(Run("truth", truth, data), "");
    EXPECT_LT(engine::Int_Data(1, 1).RF2, 0.1f);  // per cent: the file's four decimals
    // The same model with C2 real does not: the switch has something to find.
    Search_Spec real = Basis_Job(3, 0, 2.0f, 1.5f);
    real.num_temps = 0;
    real.initconf = 1;
    ASSERT_EQ(Run("real", real, data), "");
    const float R_real = engine::Int_Data(1, 1).RF2;
    EXPECT_GT(R_real, 5.0f);

    Search_Spec s = Basis_Job(3, 0, 1.0f, 0.5f);
    s.switches = {2};
    s.num_temps = 30;
    s.nscalef = 0;  // the scale stays 1: the coefficients' size is the data's
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_EQ(engine::Phase_Flags.Basis_Coeff_Kind(1, 2), 1);
    EXPECT_EQ(engine::Phase_Flags.Basis_Coeff_Kind(1, 1), 0);  // not listed: never switched
    EXPECT_NEAR(C(1), 2.0f, 0.02f);
    EXPECT_NEAR(std::abs(C(2)), 1.5f, 0.02f);
    EXPECT_LT(engine::Int_Data(1, 1).RF2, 1.0f);
}

TEST_F(Switch_Search, WithoutTheSwitchTheSameSearchCannotFitTheData) {
    const std::string data = Data();
    Search_Spec s = Basis_Job(3, 0, 1.0f, 0.5f);
    s.num_temps = 30;
    s.nscalef = 0;
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_EQ(engine::Phase_Flags.Basis_Coeff_Kind(1, 2), 0);
    EXPECT_GT(engine::Int_Data(1, 1).RF2, 2.0f);
}

// Each listed switch is one more cost evaluation per cycle: with everything accepted at a high
// temperature (fixed steps, so no stop before the last temperature) the switches never freeze,
// and the evaluations are one before the search, NumTemps x NCyclM x (parameters + switches)
// and one for the best configuration.
TEST_F(Switch_Search, EverySwitchIsOneEvaluationPerCycleUntilFrozen) {
    const std::string data = Data();
    for (const std::vector<int>& switches :
         {std::vector<int>{}, std::vector<int>{2}, std::vector<int>{1, 2}}) {
        Search_Spec s = Basis_Job(3, 0, 1.0f, 0.5f);
        s.switches = switches;
        s.T_ini = 1.0e6f;
        s.anneal = 0.9f;
        s.nalgor = 2;
        s.num_temps = 3;
        s.ncyclm = 5;
        s.num_thcyc = 1;
        ASSERT_EQ(Run("job", s, data), "");
        const int expected = 1 + 3 * 5 * (2 + static_cast<int>(switches.size())) + 1;
        EXPECT_EQ(engine::Run_Controls.Current_Cycle, expected) << switches.size() << " switches";
    }
}

}  // namespace
