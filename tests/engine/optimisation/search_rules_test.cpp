// The small rules of the searches: the Metropolis test, the boundary of a trial value, Corana's
// step control, moves of a parameter carried by several slots and of domain populations, the
// ranked store; and the settings and limits that a search refuses before it starts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/optimisation/configuration_store.h"
#include "engine/optimisation/search_files.h"
#include "engine/optimisation/solutions_file.h"
#include "engine/storage/data_model.h"
#include "numerics/random_core.h"
#include "numerics/runtime_units.h"
#include "search_job.h"

namespace {

using namespace engine;
using namespace search_test;

TEST(Metropolis, RisesAreTakenWithTheBoltzmannProbability) {
    quarnel::runtime::Put_Uniform_Seed({12345, 678});
    const struct {
        float dE, T;
    } cases[] = {{1.0f, 1.0f}, {0.3f, 2.0f}, {5.0f, 2.5f}, {0.01f, 0.01f}};
    const int n = 100000;
    for (const auto& c : cases) {
        int taken = 0;
        for (int i = 0; i < n; ++i)
            taken += Metropolis_Accepts(c.dE, c.T, quarnel::runtime::Uniform_Random()) ? 1 : 0;
        const double p = std::exp(-double(c.dE) / c.T);
        const double sigma = std::sqrt(n * p * (1 - p));
        EXPECT_NEAR(taken, n * p, 3 * sigma) << c.dE << " " << c.T;
    }
    // Falls and no change are always taken, whatever the deviate.
    EXPECT_TRUE(Metropolis_Accepts(-3.0f, 0.1f, 0.999999f));
    EXPECT_TRUE(Metropolis_Accepts(0.0f, 0.1f, 0.999999f));
    // Beyond 88.7228 the exponential underflows: always rejected, even for the smallest deviate.
    EXPECT_FALSE(Metropolis_Accepts(88.73f, 1.0f, 0.0f));
    EXPECT_GT(Metropolis_Probability(88.72f, 1.0f), 0.0f);
    EXPECT_EQ(Metropolis_Probability(1.0f, 0.0f), 0.0f);
}

TEST(Boundaries, PeriodicValuesWrapOnceAndBoundedOnesAreClamped) {
    const struct {
        float x, low, high;
        int bcond;
        float expected;
    } cases[] = {
        {0.5f, 0, 1, 1, 0.5f},   {-0.25f, 0, 1, 1, 0.75f}, {1.25f, 0, 1, 1, 0.25f},
        {-1.5f, 0, 1, 1, -0.5f},  // more than one range below stays below
        {2.5f, 0, 1, 1, 1.5f},   {-0.25f, 0, 1, 0, 0.0f},  {1.25f, 0, 1, 0, 1.0f},
        {0.3f, 0.2f, 0.4f, 0, 0.3f}, {-7.0f, -5, 5, 3, 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Bounded_Trial(c.x, c.low, c.high, c.bcond), c.expected, 1e-6f)
            << c.x << " " << c.bcond;
}

TEST(Corana, TheStepFollowsTheAcceptanceRate) {
    // r = 0.8: widened by 1 + c (r - 0.6)/0.4 = 2 for c = 2; r = 0.5 kept; r = 0.2: narrowed by
    // 1 + c (0.4 - r)/0.4 = 2.
    EXPECT_NEAR(Corana_Step(0.1f, 0.8f, 2.0f, 1.0f), 0.2f, 1e-6f);
    EXPECT_NEAR(Corana_Step(0.1f, 0.5f, 2.0f, 1.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(Corana_Step(0.1f, 0.2f, 2.0f, 1.0f), 0.05f, 1e-6f);
    // Never wider than the range.
    EXPECT_NEAR(Corana_Step(0.8f, 1.0f, 2.0f, 1.0f), 1.0f, 1e-6f);
}

class Store : public Search_Job {
  protected:
    void SetUp() override {
        // A search job read and set up leaves the model and the parameter tables in place.
        Search_Spec s;
        s.cry = 3;
        s.coded = true;
        s.num_temps = 0;
        s.nsolu = 3;
        const std::string data = Simulated();
        ASSERT_EQ(Run("job", s, data), "");
    }
};

TEST_F(Store, InsertionMovesTheRanksDownAndTheLastDropsOut) {
    auto& pa = Parameter_Arrays;
    Run_Controls.Nsolu = 3;
    for (int k = 1; k <= 3; ++k) Solution_Costs[k] = 9.9999e34f;
    auto enter = [&](float x, int k, float cost) {
        Atom_Arrays.xl(1, 1) = x;
        List_Configuration(1, k, 1, 1, 0, 2, cost, 0);
    };
    enter(0.1f, 1, 30.0f);
    enter(0.2f, 1, 20.0f);
    enter(0.3f, 2, 20.0f);  // a tie enters below the equal cost it is ranked after
    ASSERT_FLOAT_EQ(Solution_Costs[1], 20.0f);
    EXPECT_FLOAT_EQ(Solution_Costs[2], 20.0f);
    EXPECT_FLOAT_EQ(Solution_Costs[3], 30.0f);
    EXPECT_FLOAT_EQ(pa.SOLUC(1, 1), 0.2f);
    EXPECT_FLOAT_EQ(pa.SOLUC(1, 2), 0.3f);
    EXPECT_FLOAT_EQ(pa.SOLUC(1, 3), 0.1f);
    enter(0.4f, 1, 5.0f);  // the 30 drops out
    EXPECT_FLOAT_EQ(Solution_Costs[3], 20.0f);
    EXPECT_FLOAT_EQ(pa.SOLUC(1, 3), 0.3f);
    EXPECT_FLOAT_EQ(pa.SOLUC(1, 1), 0.4f);
    // Loading rank 1 puts its value back into the model.
    Atom_Arrays.xl(1, 1) = 0.9f;
    Load_Configuration(1, 1, 0, 2);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 1), 0.4f);
}

TEST_F(Store, AParameterOfSeveralSlotsMovesWithTheirMultipliers) {
    // Parameter 1 also carried by the oxygen's z with multiplier -0.5.
    Atom_Arrays.xl_Number(2, 3) = 1;
    Atom_Arrays.xl_Code(2, 3) = -0.5f;
    Atom_Arrays.xl(1, 1) = 0.10f;
    Atom_Arrays.xl(2, 3) = 0.70f;
    Parameter_Location_Tables loc;
    ASSERT_TRUE(Locate_Parameter_Slots(1, 1, 2, 0, Run_Controls.Nre, loc));
    EXPECT_EQ(loc.count[1], 2);
    EXPECT_EQ(loc.atom[1], 65 * 1 + 1);
    int cursor = Run_Controls.Nre;
    float shift = 0.2f;
    bool reduced = false;
    SA_Apply_Move(1, 1, 1, cursor, loc, shift, reduced);
    EXPECT_FALSE(reduced);
    EXPECT_EQ(cursor, Run_Controls.Nre + 1);
    EXPECT_NEAR(Atom_Arrays.xl(1, 1), 0.30f, 1e-6f);
    EXPECT_NEAR(Atom_Arrays.xl(2, 3), 0.60f, 1e-6f);
    // Setting the value moves the other slot by its multiplier times the change.
    Set_Parameter_Value(1, 1, 0, 2, 1, 0.50f);
    EXPECT_NEAR(Atom_Arrays.xl(1, 1), 0.50f, 1e-6f);
    EXPECT_NEAR(Atom_Arrays.xl(2, 3), 0.50f, 1e-6f);
    // The store keeps the first slot's value; loading writes it there and shifts the other.
    Run_Controls.Nsolu = 1;
    List_Configuration(1, 1, 1, 1, 0, 2, 1.0f, 0);
    Atom_Arrays.xl(1, 1) = 0.0f;
    Load_Configuration(1, 1, 0, 2);
    EXPECT_NEAR(Atom_Arrays.xl(1, 1), 0.50f, 1e-6f);
    EXPECT_NEAR(Atom_Arrays.xl(2, 3), 0.25f, 1e-6f);  // 0.5 - 0.5 x 0.5
}

TEST_F(Store, DomainPopulationMovesKeepTheirSum) {
    auto& set = Phase_Flags.Mag_Domain_Sets(1);
    set = Mag_Domain_Set_Record{};
    set.Domain_Count = 3;
    const float start[3] = {0.5f, 0.3f, 0.2f};
    for (int d = 1; d <= 3; ++d) {
        set.Populations(1, d) = start[d - 1];
        set.Population_Codes(1, d) = 1.0f;
    }
    Phase_Flags.Mag_Domain_Set(1) = 1;
    Parameter_Location_Tables loc;
    loc.count.assign(3, -1);
    loc.domain[1] = 1;  // parameter 1 moves domain 1; the last domain balances
    loc.domain[2] = 3;  // parameter 2 is the balancing population itself
    int cursor = 2;
    auto sum = [&] {
        return set.Populations(1, 1) + set.Populations(1, 2) + set.Populations(1, 3);
    };
    float shift = 0.1f;
    bool reduced = false;
    SA_Apply_Move(1, 1, 1, cursor, loc, shift, reduced);
    EXPECT_FALSE(reduced);
    EXPECT_NEAR(set.Populations(1, 1), 0.6f, 1e-6f);
    EXPECT_NEAR(sum(), 1.0f, 1e-6f);
    // A move that would drive the balance below 0 is halved until it fits: 0.4 -> 0.2 -> 0.1.
    shift = 0.4f;
    SA_Apply_Move(1, 1, 1, cursor, loc, shift, reduced);
    EXPECT_TRUE(reduced);
    EXPECT_NEAR(shift, 0.1f, 1e-6f);
    EXPECT_NEAR(set.Populations(1, 3), 0.0f, 1e-6f);
    EXPECT_NEAR(sum(), 1.0f, 1e-6f);
    // Moving the balancing population itself leaves it unchanged; the cursor never moves.
    shift = 0.05f;
    SA_Apply_Move(1, 1, 2, cursor, loc, shift, reduced);
    EXPECT_NEAR(sum(), 1.0f, 1e-6f);
    EXPECT_EQ(cursor, 2);
    Phase_Flags.Mag_Domain_Set(1) = 0;
}

TEST_F(Store, TheSolutionsFileRewritesTheDomainLinesWithTheirPopulations) {
    auto& pf = Phase_Flags;
    auto& set = pf.Mag_Domain_Sets(1);
    set = Mag_Domain_Set_Record{};
    set.Domain_Count = 2;
    set.Populations(1, 1) = 0.625f;
    set.Populations(1, 2) = 0.375f;
    set.Population_Numbers(1, 1) = 7.0f;
    set.Population_Codes(1, 1) = 1.0f;
    pf.Mag_Domain_Set(1) = 1;
    pf.Phase_Command_Count(1) = 3;
    pf.Phase_Command_Lines(1, 1) = "magdom  1 0 0  0 1 0  0 0 1 : 0.1111 99.00";
    pf.Phase_Command_Lines(1, 2) = "MAGDOM without a colon";
    pf.Phase_Command_Lines(1, 3) = "MagDom -1 0 0  0 -1 0  0 0 1 :";
    Run_Controls.Nsolu = 1;
    Solution_Costs[1] = 1.0f;
    Write_Solutions_File(1);
    pf.Mag_Domain_Set(1) = 0;
    pf.Phase_Command_Count(1) = 0;
    const std::string so1 = console_test::Read_File("job.so1");
    auto padded = [](std::string s) {
        s.resize(132, ' ');
        return s;
    };
    EXPECT_NE(so1.find("COMMANDS\n" +
                       padded("magdom  1 0 0  0 1 0  0 0 1 :   0.62500   71.00") + "\n" +
                       padded("MAGDOM without a colon") + "\n" +
                       padded("MagDom -1 0 0  0 -1 0  0 0 1 :   0.37500    0.00") +
                       "\nEND COMMANDS\n"),
              std::string::npos)
        << so1;
}

TEST_F(Store, TheStructureViewerFileOfAModePhaseHoldsItsAtomsAndDisplayPieces) {
    Atom_Arrays.xl(1, 1) = 0.12f;
    Atom_Arrays.xl(1, 2) = -0.25f;
    Atom_Arrays.xl(1, 3) = 0.5f;
    Atom_Arrays.xl(2, 1) = 0.41f;
    Atom_Arrays.xl(2, 2) = 0.05f;
    Atom_Arrays.xl(2, 3) = 0.77f;
    Atom_Arrays.Atom_Comment(1) = "# COLOR red";
    Atom_Arrays.Atom_Comment(2) = "# ball CONN O1 Fe1 0.0 2.5 BOND Fe1 O1 0.0 2.2";
    quarnel::runtime::Open_Unit(
        41, "head.qvs",
        {quarnel::runtime::File_Status::Replace, quarnel::runtime::File_Action::Write});
    Write_SA_Structure_Head(1, 41);
    quarnel::runtime::Close_Unit(41);
    Atom_Arrays.Atom_Comment(1) = Atom_Arrays.Atom_Comment(2) = "";
    std::istringstream in(console_test::Read_File("head.qvs"));
    std::vector<std::string> L;
    for (std::string l; std::getline(in, l);) L.push_back(l);
    ASSERT_EQ(L.size(), 8u);
    auto padded = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    EXPECT_EQ(L[0], "!Title: Current Structure output by Simulated Annealing");
    EXPECT_EQ(L[1], padded("SPACEG P 21 21 21", 80));
    EXPECT_EQ(L[2], padded("CELL      5.10000     6.20000     7.30000      90.000      90.000      90.000", 80));
    EXPECT_EQ(L[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
    // x from column 17, y from 29, z from 41 (F14.5 left-justified, a blank before a positive
    // value); then two blanks and the display piece with the colour turned into numbers.
    EXPECT_EQ(L[4], "Atom Fe1    FE   0.12000    -0.25000     0.50000   COLOR  1.00 0.00 0.00 1.00");
    // The piece ends before BOND and so keeps the CONN before it; then the BOND line, and the
    // CONN line with the rest of the text (the BOND part too), each to column 80.
    EXPECT_EQ(L[5], "Atom O1     O    0.41000     0.05000     0.77000   ball CONN O1 Fe1 0.0 2.5");
    EXPECT_EQ(L[6], padded("BOND Fe1 O1 0.0 2.2", 80 - 27));
    EXPECT_EQ(L[7], padded("CONN O1 Fe1 0.0 2.5 BOND Fe1 O1 0.0 2.2", 80 - 7));
}

// The frames of a magnetic phase: the test job's phase made of kind 1 with a centre of symmetry
// (P 21 21 21 has none of its own: the four inverses are images of their own), the iron atom
// magnetic with a moment along a and k = (0, 1/2, 0). Its stored y = -0.25 is written 0.75 and
// its phase grows by k.(0, 1, 0) = 1/2; the oxygen atom (N_t 0) is left out; the operator lines
// come once, before the first frame.
TEST_F(Store, TheFramesOfAMagneticPhaseHoldEveryImageWithItsMomentAndPhase) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    pf.Jbt(1) = 1;
    pf.Cen(1) = 2;
    pf.Nvk(1) = 1;
    pf.Nvk_Sign(1) = "N";
    pf.Kvec_Values(1, 1, 1) = 0.0f;
    pf.Kvec_Values(1, 2, 1) = 0.5f;
    pf.Kvec_Values(1, 3, 1) = 0.0f;
    aa.xl(1, 1) = 0.12f, aa.xl(1, 2) = -0.25f, aa.xl(1, 3) = 0.5f;
    for (int k = 6; k <= 12; ++k) aa.xl(1, k) = 0.0f;
    aa.xl(1, 6) = 2.0f;
    aa.N_t(1) = 1, aa.N_t(2) = 0;
    aa.Mag(1) = 0, aa.Vek(1) = 0;
    quarnel::runtime::Open_Unit(
        41, "frames.snl",
        {quarnel::runtime::File_Status::Replace, quarnel::runtime::File_Action::Write});
    Write_SA_Structure_Atoms(1, 0, 41);
    Write_SA_Structure_Atoms(1, 0, 41);
    quarnel::runtime::Close_Unit(41);
    pf.Jbt(1) = 0;
    pf.Cen(1) = 1;
    pf.Nvk(1) = 0;
    std::istringstream in(console_test::Read_File("frames.snl"));
    std::vector<std::string> L;
    for (std::string l; std::getline(in, l);) L.push_back(l);
    ASSERT_EQ(L.size(), 1u + 4u + 2u * (1u + 16u));
    EXPECT_EQ(L[0], "MULT   8  4");
    EXPECT_EQ(L[1].substr(0, 10), "SYMM x,y,z");
    EXPECT_EQ(L[5], "     8");
    EXPECT_EQ(L[6], "ATOM Fe1         0.12000     0.75000     0.50000     FE  ");
    EXPECT_EQ(L[7], "Sk_j           2.00000     0.00000     0.00000     0.00000     0.00000     0.00000  0.50000");
    // The inverse of the identity takes the reduced (0.12, 0.75, 0.5) to (-0.12, -0.75, -0.5),
    // brought in by (1, 1, 1): its phase grows by a further k.(1, 1, 1) = 1/2.
    EXPECT_EQ(L[14], "ATOM Fe1         0.88000     0.25000     0.50000     FE  ");
    EXPECT_EQ(L[15].substr(L[15].size() - 7), "1.00000");
    EXPECT_EQ(L[22], "     8");
    EXPECT_EQ(L[23], L[6]);
}

class Refusal : public Search_Job {};

TEST_F(Refusal, SettingsAndLimitsTheSearchCannotUseStopTheRunWithAMessage) {
    const std::string data = Simulated();
    const struct {
        const char* what;
        void (*change)(Search_Spec&);
        const char* message;
    } cases[] = {
        {"low above high", [](Search_Spec& s) { s.limits[1].low = 0.8f, s.limits[1].high = 0.2f; },
         "the lower limit is above the upper limit"},
        {"zero step", [](Search_Spec& s) { s.nalgor = 2, s.limits[2].step = 0.0f; },
         "the step is zero"},
        {"missing parameter", [](Search_Spec& s) { s.limits.push_back({9, 0, 1, 0.1f, 1, "P9"}); },
         "no searched phase of the job carries this parameter"},
        {"T_ini", [](Search_Spec& s) { s.T_ini = 0.0f; }, "(T_ini) must be above 0"},
        {"Anneal", [](Search_Spec& s) { s.anneal = 1.2f; }, "(Anneal) must lie between 0 and 1"},
        {"NCyclM", [](Search_Spec& s) { s.ncyclm = 2, s.num_thcyc = 2; },
         "must exceed the thermalisation cycles"},
        {"Nsolu", [](Search_Spec& s) { s.nsolu = 11; }, "is above 10, the size of the store"},
    };
    for (const auto& c : cases) {
        Search_Spec s;
        s.cry = 3;
        s.coded = true;
        c.change(s);
        const std::string stop = Run("job", s, data);
        EXPECT_NE(stop.find(c.message), std::string::npos) << c.what << ": " << stop;
    }
    // The Monte Carlo search refuses the same faults of its own settings.
    Search_Spec mc;
    mc.cry = 2;
    mc.coded = true;
    mc.nsolu = 12;
    EXPECT_NE(Run("job", mc, data).find("is above 10"), std::string::npos);
}

TEST_F(Refusal, ObservationsThatSumToZeroEndTheSearchOfThePhase) {
    std::string data = "zeros\n(3i4,2f13.4,i3)\n  1.0000   0   0\n"
                       "   0   1   1       0.0000       0.1000  1\n"
                       "   1   0   1       0.0000       0.1000  1\n";
    Search_Spec s;
    s.cry = 3;
    s.coded = true;
    EXPECT_EQ(Run("job", s, data), "");
    EXPECT_NE(console.text().find("the observations used sum to zero"), std::string::npos);
    s.cry = 2;
    EXPECT_EQ(Run("job", s, data), "");
}

TEST_F(Refusal, ATableLargerThanThePointDimensionStopsTheRunNamingIt) {
    const std::string data = Simulated();  // 235 reflections: with three atoms a table of 705
    Search_Spec s;
    s.cry = 3;
    s.coded = true;
    s.num_temps = 1;
    s.nat = 3;
    s.atoms_override =
        "Fe1    FE      0.50000  0.50000  0.50000  0.3000   1.00000   0   0   0    0\n"
        "                 11.00    21.00    31.00     0.00     0.00\n"
        "O1     O       0.50000  0.50000  0.50000  0.5000   1.00000   0   0   0    0\n"
        "                 41.00    51.00    61.00     0.00     0.00\n"
        "O2     O       0.71000  0.38000  0.15000  0.5000   1.00000   0   0   0    0\n"
        "                  0.00     0.00     0.00     0.00     0.00\n";
    for (int points : {705, 704}) {
        console_test::Write_File("marlinde.dim", "MaxPOINT = " + std::to_string(points) +
                                                     " !\nMaxREFLX = 400 !\nMaxPARAM = 100 !\n"
                                                     "MaxOVERL = 100 !\n");
        const std::string stop = Run("job", s, data);
        if (points == 705) {
            EXPECT_EQ(stop, "") << points;
            continue;
        }
        EXPECT_NE(stop.find("increase MaxPOINT above NATM x NREF in marlinde.dim"),
                  std::string::npos)
            << stop;
        EXPECT_NE(console.text().find(
                      "W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =     705"),
                  std::string::npos);
    }
    std::remove("marlinde.dim");
}

}  // namespace
