// The searches recover a known structure from its simulated F^2: simulated annealing with
// Corana steps and with fixed steps, the Monte Carlo search (and its grid-search title), and a
// least-squares refinement started from the best configuration; one seed repeats a search
// byte for byte, the clock seed does not.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/data/integrated_file.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/configuration_store.h"
#include "engine/optimisation/search_files.h"
#include "numerics/runtime_units.h"
#include "search_job.h"
#include "support/cut_fields.h"

namespace {

using namespace search_test;
using console_test::Read_File;

class Search : public Search_Job {
  protected:
    Search_Spec Annealing(int nalgor) {
        Search_Spec s;
        s.cry = 3;
        s.coded = true;
        s.nalgor = nalgor;
        for (float& v : s.fe) v = 0.5f;
        for (float& v : s.o) v = 0.5f;
        return s;
    }
    // A refinement of the six coordinates from the model the search left.
    void Refine_From_Search(const std::string& data) {
        Search_Spec r;
        r.cry = 1;
        r.coded = true;
        r.ncy = 15;
        for (int c = 0; c < 3; ++c) {
            r.fe[c] = engine::Atom_Arrays.xl(1, c + 1);
            r.o[c] = engine::Atom_Arrays.xl(2, c + 1);
        }
        ASSERT_EQ(Run("lsq", r, data), "");
        EXPECT_TRUE(Holds_True_Model(2.0e-4f)) << Positions();
        EXPECT_LT(engine::Int_Data(1, 1).RF2, 0.01f);
    }
};

TEST_F(Search, AnnealingWithCoranaStepsFindsTheModelAndRefinementConverges) {
    const std::string data = Simulated();
    ASSERT_EQ(Run("job", Annealing(0), data), "");
    EXPECT_TRUE(Holds_True_Model(0.01f)) << Positions();
    EXPECT_LT(engine::Int_Data(1, 1).RF2, 2.0f);
    const std::string anl = Read_File("job.anl"), cfg = Read_File("job.cfg");
    const auto lines = [](const std::string& t) {
        std::vector<std::string> v;
        std::size_t a = 0, b;
        while ((b = t.find('\n', a)) != std::string::npos) {
            v.push_back(t.substr(a, b - a));
            a = b + 1;
        }
        return v;
    };
    const auto A = lines(anl), C = lines(cfg);
    ASSERT_GE(A.size(), 5u);
    ASSERT_GE(C.size(), 5u);
    EXPECT_EQ(A[0], "! Simulated Anneling Run from Marlinde 2000");
    EXPECT_EQ(C[0], A[0]);
    EXPECT_EQ(A[1], "! Search phase");
    EXPECT_EQ(A[2].rfind("! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp     ", 0), 0u);
    EXPECT_EQ(C[2].rfind("! NT    Temp   R-optimum  ", 0), 0u);
    EXPECT_NE(A[2].find("Z_O1"), std::string::npos);
    // I4 and eleven F10.4 per temperature; I4 and eight F10.4 per cycle.
    EXPECT_EQ(A[3].size(), 4u + 11 * 10);
    EXPECT_EQ(A[3].substr(0, 14), "   1   40.0000");
    EXPECT_EQ(C[3].size(), 4u + 8 * 10);
    // Every cycle of every temperature done has its record.
    const std::size_t temperatures = A.size() - 3;
    EXPECT_EQ(C.size() - 3, temperatures * 30);
    // One .cfg record per cycle of every temperature done.
    const std::string listing = Read_File("job.out");
    EXPECT_NE(listing.find("BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:  1"),
              std::string::npos);
    Refine_From_Search(data);
}

// The same two atoms as free atoms of a phase of rigid groups (kind 4): its simulated F² are
// those of the crystal phase, and the annealing, which rates it through the groups' structure
// factor, finds the model as well.
TEST_F(Search, APhaseOfRigidGroupsIsSimulatedAndSearchedLikeItsCrystalPhase) {
    const std::string data = Simulated();
    const auto free_atoms = [](const Search_Spec& s, bool coded) {
        const auto line = [&](const char* label, const char* type, const float* x, float b,
                              const char* codes) {
            return std::string(label) + "    " + type + "    " + F(x[0], "%9.5f") +
                   F(x[1], "%9.5f") + F(x[2], "%9.5f") + F(b, "%9.5f") +
                   "  1.00000  0.00000  0.00000  0.00000   0\n" +
                   (coded ? codes : "                  0.00     0.00     0.00     0.00     0.00\n");
        };
        // Labels without a number: atoms of no group.
        return line("Fe ", "FE", s.fe, 0.3f,
                    "                 11.00    21.00    31.00     0.00     0.00\n") +
               line("O  ", "O ", s.o, 0.5f,
                    "                 41.00    51.00    61.00     0.00     0.00\n");
    };
    Search_Spec sim;
    sim.jbt = 4;
    sim.atoms_override = free_atoms(sim, false);
    ASSERT_EQ(Run("rsim", sim), "") << console.text();
    const auto rigid = console_test::File_Lines("rsim.int"),
               crystal = console_test::File_Lines("sim.int");
    ASSERT_EQ(rigid.size(), crystal.size());
    int compared = 0;
    for (std::size_t i = 0; i < rigid.size(); ++i) {
        std::istringstream a(rigid[i]), b(crystal[i]);
        int h1, k1, l1, h2, k2, l2;
        double f1, f2;
        if (!(a >> h1 >> k1 >> l1 >> f1) || !(b >> h2 >> k2 >> l2 >> f2)) continue;
        ASSERT_EQ(h1 * 10000 + k1 * 100 + l1, h2 * 10000 + k2 * 100 + l2) << i;
        EXPECT_NEAR(f1, f2, 1e-4 * std::max(1.0, std::fabs(f2))) << rigid[i];
        ++compared;
    }
    EXPECT_GT(compared, 100);
    Search_Spec s = Annealing(0);
    s.jbt = 4;
    s.atoms_override = free_atoms(s, true);
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_TRUE(Holds_True_Model(0.01f)) << Positions();
    EXPECT_LT(engine::Int_Data(1, 1).RF2, 2.0f);
}

TEST_F(Search, AnnealingWithFixedStepsStopsOnTheAcceptanceRateAndFindsTheModel) {
    const std::string data = Simulated();
    Search_Spec s = Annealing(2);
    for (auto& l : s.limits) l.step = 0.1f;
    s.accept = 1.0f;
    s.anneal = 0.92f;
    s.ncyclm = 40;
    s.num_temps = 120;
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_TRUE(Holds_True_Model(0.01f)) << Positions() << Read_File("job.anl");
    EXPECT_LT(engine::Int_Data(1, 1).RF2, 2.0f);
    // Fixed steps stay as given.
    EXPECT_NE(Read_File("job.out").find("   0.1000   0.1000   0.1000"), std::string::npos);
}

TEST_F(Search, OneSeedRepeatsTheSearchAndTheClockSeedDoesNot) {
    const std::string data = Simulated();
    Search_Spec s = Annealing(0);
    s.num_temps = 6;
    ASSERT_EQ(Run("job", s, data), "");
    const std::string anl = Read_File("job.anl"), cfg = Read_File("job.cfg"),
                      so1 = Read_File("job.so1");
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_EQ(Read_File("job.anl"), anl);
    EXPECT_EQ(Read_File("job.cfg"), cfg);
    EXPECT_EQ(Read_File("job.so1"), so1);
    s.seed = 0;
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_NE(Read_File("job.cfg"), cfg);
}

Search_Spec Monte_Carlo(int cry) {
    Search_Spec s;
    s.cry = cry;
    s.coded = true;
    s.ncyclm = 30000;
    s.nsolu = 10;
    s.seed = 977;
    s.num_ref = 60;
    // Random draws come close in six dimensions only in a small box: 0.008 wide around each true
    // coordinate.
    const float truth[6] = {True_Fe[0], True_Fe[1], True_Fe[2], True_O[0], True_O[1], True_O[2]};
    for (int m = 0; m < 6; ++m) {
        s.limits[m].low = truth[m] - 0.004f;
        s.limits[m].high = truth[m] + 0.004f;
    }
    return s;
}

TEST_F(Search, MonteCarloFindsTheModelAndTheGridSearchDiffersOnlyInItsTitle) {
    const std::string data = Simulated();
    ASSERT_EQ(Run("job", Monte_Carlo(2), data), "");
    EXPECT_TRUE(Holds_True_Model(0.01f)) << Positions();
    EXPECT_LT(engine::Int_Data(1, 1).RF2, 2.0f);
    const std::string positions = Positions();
    // Nsolu 10 writes the files 9 down to 1; the tenth configuration is written nowhere.
    std::string so[10];
    for (int s = 1; s <= 9; ++s) {
        so[s] = Read_File("job.so" + std::to_string(s));
        EXPECT_FALSE(so[s].empty()) << s;
    }
    EXPECT_FALSE(quarnel::runtime::File_Exists("job.so10"));
    EXPECT_NE(so[1].find("!  Data for PHASE number:   1  ==> Current R_Bragg:"), std::string::npos);
    EXPECT_NE(console.text().find("**** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****"),
              std::string::npos);
    EXPECT_EQ(console.text().find("GRID SEARCH"), std::string::npos);

    ASSERT_EQ(Run("job", Monte_Carlo(-2), data), "");
    EXPECT_EQ(Positions(), positions);
    EXPECT_NE(console.text().find("**** GRID SEARCH FOR STARTING CONFIGURATION ****"),
              std::string::npos);
    for (int s = 1; s <= 9; ++s) EXPECT_EQ(Read_File("job.so" + std::to_string(s)), so[s]) << s;
    Refine_From_Search(data);
}

// A profile contribution file of the simulated data: point p holds 0.6 of reflection p and 0.4
// of reflection p + 1 of the phase's list.
std::string Spr_Text(const std::string& int_text, double scale = 1.0) {
    std::istringstream in(int_text);
    std::string line;
    std::vector<double> f2;
    for (int skip = 0; skip < 5 && std::getline(in, line); ++skip) {
    }
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int h, k, l;
        double v;
        if (w >> h >> k >> l >> v) f2.push_back(v);
    }
    const int n = static_cast<int>(f2.size()) - 1;
    std::string t = "Profile contributions of the simulated model\n" + I(n, "%6d") +
                    I(n + 1, "%6d") + "  2Theta\n!\n!\n";
    for (int p = 1; p <= n; ++p) {
        const double y = scale * (0.6 * f2[p - 1] + 0.4 * f2[p]);
        t += I(p, "%6d") + I(1, "%4d") + I(p, "%6d") + I(p + 1, "%6d") + F(y, " %14.5f") +
             F(0.0001 * y * y + 0.01, " %14.5f") + F(y, " %14.5f") + F(0.0, "%10.3f") +
             F(p * 0.1, "%10.3f") + "\n";
        t += std::string(24, ' ') + F(0.6, "%12.4f") + F(0.4, "%12.4f") + "\n";
    }
    return t;
}

TEST_F(Search, AnnealingAgainstAProfileContributionFileFindsTheModel) {
    const std::string data = Simulated();
    console_test::Write_File("job.spr", Spr_Text(data));
    Search_Spec s = Annealing(0);
    s.ipr = -1;
    ASSERT_EQ(Run("job", s, data), "");
    EXPECT_TRUE(Holds_True_Model(0.01f)) << Positions();
    EXPECT_NE(Read_File("job.out").find(
                  "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED "
                  "ANNEALING ---"),
              std::string::npos);
    // The best configuration reproduces the points.
    double num = 0, den = 0;
    for (const auto& p : engine::Spr_Profile_Data.Points) {
        num += std::abs(p.Yobs - p.Ycal);
        den += p.Yobs;
    }
    EXPECT_LT(100 * num / den, 2.0);
}

// The searches' listings, traces and files against the largest values their inputs accept:
// the control file bounds neither a temperature nor a parameter's limits and step, and a
// profile's counts are the file's; every value a search lists is written whole, none of its
// outputs (nor the console) holds the asterisks of a field written in part.
TEST_F(Search, TheSearchesWriteTheLargestValuesTheirInputsAcceptWhole) {
    const std::string data = Simulated();
    struct Case {
        std::string label;
        Search_Spec spec;
        double profile_scale;  // 0: no profile
        // A text of the control file replaced: limits wider than its writer's columns.
        std::string from = {}, to = {};
    };
    std::vector<Case> cases;
    const auto wide = [](Search_Spec s, float limit, float step) {
        s.limits[0].low = -limit;
        s.limits[0].high = limit;
        s.limits[0].step = step;
        s.num_temps = 4;
        s.ncyclm = 5;
        return s;
    };
    Search_Spec hot = wide(Annealing(0), 99999.0f, 1000.0f);
    hot.T_ini = 1.0e7f;
    cases.push_back({"Corana steps, T 1e7, limits 99999", hot, 0});
    cases.push_back(
        {"fixed steps, limits and step 99999", wide(Annealing(2), 99999.0f, 99999.0f), 0});
    Search_Spec profile = wide(Annealing(0), 99999.0f, 1000.0f);
    profile.ipr = -1;
    cases.push_back({"a profile of counts 1e5 times the F^2", profile, 1.0e5});
    Search_Spec monte = Monte_Carlo(2);
    monte.ncyclm = 50;
    monte.limits[0].low = -99999.0f;
    monte.limits[0].high = 99999.0f;
    cases.push_back({"Monte Carlo, limits 99999", monte, 0});
    Search_Spec frames = wide(Annealing(0), 99999.0f, 1000.0f);
    frames.ls2 = 6;
    cases.push_back({"the multi-frame file, limits 99999", frames, 0});
    cases.push_back({"limits 1e7, frames and step 1e6", frames, 0,
                     " -99999.0000  99999.0000   1000.0000", " -1e7 1e7 1e6"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& e : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(e.path());
        if (c.profile_scale > 0)
            console_test::Write_File("job.spr", Spr_Text(data, c.profile_scale));
        const std::size_t said = console.text().size();
        std::string zid = Zid_Text(c.spec);
        if (!c.from.empty()) {
            ASSERT_NE(zid.find(c.from), std::string::npos);
            zid.replace(zid.find(c.from), c.from.size(), c.to);
        }
        ASSERT_EQ(Run_Text("job", zid, data), "") << console.text().substr(said);
        std::istringstream screen(console.text().substr(said));
        EXPECT_EQ(cut_fields::Lines_Cut(screen), std::vector<std::string>{});
        std::size_t outputs = 0;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            const std::string name = e.path().filename().string();
            if (name == "job.zid" || name == "job1.hkl" || name == "job.spr") continue;
            ++outputs;
            EXPECT_EQ(cut_fields::Lines_Cut(e.path()), std::vector<std::string>{}) << name;
        }
        EXPECT_GT(outputs, 2u);
    }
}

TEST_F(Search, TheMultiFrameFileHoldsTheHeadAndOneOrbitFramePerCycle) {
    const std::string data = Simulated();
    Search_Spec s = Annealing(0);
    s.ls2 = 6;
    s.num_temps = 1;
    s.ncyclm = 3;
    s.num_thcyc = 1;
    // Labels go only into the first frame of the program's life.
    engine::Orbit_Frame_Labels = true;
    ASSERT_EQ(Run("job", s, data), "");
    std::istringstream in(Read_File("job.snl"));
    std::vector<std::string> L;
    for (std::string l; std::getline(in, l);) L.push_back(l);
    ASSERT_GE(L.size(), 5u + 3 * 9);
    EXPECT_EQ(L[0], "   Marlinde Simulated Annealing for: Search test job");
    EXPECT_EQ(L[1], "NFRAMES    3");
    // The cell in single precision, F12.7.
    EXPECT_EQ(L[2],
              "CELL    5.0999999   6.1999998   7.3000002  90.0000000  90.0000000  90.0000000");
    EXPECT_EQ(L[3], "LATT P");
    EXPECT_EQ(L[4], "Crystal Structure ");
    // Each frame: a line of three blanks, then the four images of each of the two atoms.
    ASSERT_EQ(L.size(), 5u + 3 * 9);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(L[5 + 9 * f], "   ");
        for (int k = 1; k <= 8; ++k) {
            const std::string& line = L[5 + 9 * f + k];
            ASSERT_EQ(line.size(), 3u * 14 + 10 + 16) << line;
            const std::string label = line.substr(52);
            if (f == 0)
                EXPECT_EQ(label, k <= 4 ? "FE    Fe1       " : "O     O1        ");
            else
                EXPECT_EQ(label, std::string(16, ' '));
        }
    }
}

TEST_F(Search, ASolutionsFilePastedIntoTheControlFileReadsBackAsTheStoredConfiguration) {
    const std::string data = Simulated();
    Search_Spec s = Annealing(0);
    s.num_temps = 4;
    ASSERT_EQ(Run("job", s, data), "");
    float stored[7];
    for (int n = 1; n <= 6; ++n) stored[n] = engine::Parameter_Arrays.SOLUC(n, 1);
    // The phase block of the control file, from its title down to its atom records, replaced by
    // the file; the reflections of the phase named again (the file writes Irf as 0).
    std::string so1 = Read_File("job.so1");
    // Read by an annealing that starts from the control file and does no temperature.
    Search_Spec r = Annealing(0);
    r.num_temps = 0;
    r.initconf = 1;
    std::string zid = Zid_Text(r);
    const std::size_t a = zid.find("Search phase\n"), b = zid.find("! Scale1");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // Jbt and Irf: columns 25 to 32 of the line under the phase record's header.
    const std::size_t head = so1.find("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf");
    ASSERT_NE(head, std::string::npos) << so1;
    const std::size_t irf = so1.find('\n', head) + 1 + 24;
    ASSERT_EQ(so1.substr(irf, 8), "   0   0") << so1;
    so1.replace(irf, 8, "   0   4");
    zid.replace(a, b - a, so1);
    ASSERT_EQ(Run_Text("back", zid, data), "");
    for (int n = 1; n <= 6; ++n)
        EXPECT_NEAR(engine::Atom_Arrays.xl((n - 1) / 3 + 1, (n - 1) % 3 + 1), stored[n], 1.0e-5f)
            << n;
}

// The reduced chi-square of the searches, against the points of a profile contribution file and
// against integrated intensities, for each weighting scheme: the cost of a displaced model
// equals the sum worked out from the points and reflections it leaves. A short annealing
// (one temperature) sets the job and its tables up.
class Chi_Square_Cost : public Search {
  protected:
    static constexpr float a = 0.05f, b = 0.1f, d = 0.2f, e = 0.3f, f = 0.4f;
    void SetUp() override {
        data = Simulated();
        console_test::Write_File("job.spr", Spr_Text(data));
    }
    std::string Run_Short(int ipr) {
        Search_Spec s = Annealing(0);
        s.accept = -0.002f;  // a negative Accept: the chi-square is the cost
        s.ipr = ipr;
        s.num_temps = 1;
        s.ncyclm = 3;
        s.num_thcyc = 1;
        return Run("job", s, data);
    }
    // The model displaced from the best configuration, and the weighting record of Iwg 3 (c
    // below, in the test).
    static void Displace_And_Weigh(float c) {
        engine::Atom_Arrays.xl(1, 1) += 0.03f;
        engine::Atom_Arrays.xl(2, 2) -= 0.05f;
        auto& w = engine::Point_Arrays.WGHT(1).Coefficients;
        w(1) = a;
        w(2) = b;
        w(3) = c;
        w(4) = d;
        w(5) = e;
        w(6) = f;
    }
    float Cost() {
        int high = 0, low = 0;
        EXPECT_TRUE(engine::Integrated_Phase_Slots(1, 1, high, low));
        return engine::SA_Cost_Function(1, 1, 0, high, low, engine::Int_Data(1, 1).SumF2);
    }
    std::string data;
};

TEST_F(Chi_Square_Cost, ProfilePointsForEveryWeightingScheme) {
    ASSERT_EQ(Run_Short(-1), "");
    ASSERT_TRUE(engine::Run_Controls.Accept_Negative);
    Displace_And_Weigh(0.0f);
    const auto& spr = engine::Spr_Profile_Data;
    const int N = static_cast<int>(spr.Points.size()), t = engine::Run_Controls.Nre;
    ASSERT_GT(N, t);
    ASSERT_EQ(t, 6);
    double mean_sigma2 = 0;
    for (const auto& p : spr.Points) mean_sigma2 += p.Sigma2;
    mean_sigma2 /= N;
    for (int iwg = 0; iwg <= 3; ++iwg) {
        engine::Pattern_Block.Iwg(1) = iwg;
        const float E = Cost();
        // Point p is 0.6 of reflection p and 0.4 of reflection p + 1, times the scale, which the
        // cost first brings to the sum of the observations.
        const float Sc = engine::Phase_Pattern_Params.Phase_Param_Values(1, 1, 1);
        const int top = engine::Dimensions.MaxREFLX;
        double sum_yc = 0, sum_yo = 0, chi2 = 0;
        for (int j = 1; j <= N; ++j) {
            const auto& p = spr.Points[j - 1];
            const double yc = Sc * (0.6 * engine::Reflection_Arrays.FF(top - j + 1, 1) +
                                    0.4 * engine::Reflection_Arrays.FF(top - j, 1));
            EXPECT_NEAR(p.Ycal, yc, 1e-5 * (yc + 1)) << "point " << j;
            sum_yc += yc;
            sum_yo += p.Yobs;
            double V = p.Sigma2;
            if (iwg == 1) V = mean_sigma2;
            if (iwg == 2) V = 0.04 * (p.Yobs + 2 * yc) * (p.Yobs + 2 * yc) / 9 + p.Sigma2;
            if (iwg == 3) {
                const double P = f * p.Yobs + (1 - f) * yc;
                V = a * P * a * P + p.Sigma2 + d + b * P;
            }
            chi2 += (p.Yobs - yc) * (p.Yobs - yc) / V;
        }
        EXPECT_NEAR(sum_yc, sum_yo, 1e-4 * sum_yo);
        chi2 /= N - t;
        ASSERT_GT(chi2, 1.0) << "the displaced model must be seen";
        EXPECT_NEAR(E, chi2, 1e-4 * chi2) << "Iwg " << iwg;
    }
}

TEST_F(Chi_Square_Cost, IntegratedIntensitiesForEveryWeightingScheme) {
    ASSERT_EQ(Run_Short(0), "");
    const auto& ra = engine::Reflection_Arrays;
    int high = 0, low = 0;
    ASSERT_TRUE(engine::Integrated_Phase_Slots(1, 1, high, low));
    // The six coordinates are the phase's refined parameters.
    int nobs = 0;
    double sum_sigma2 = 0;
    for (int i = high; i >= low; --i)
        if (ra.ICOD(i, 1) != 0 && ra.FOBS(i, 1) >= 0) {
            ++nobs;
            sum_sigma2 += double(ra.SIGM(i, 1)) * ra.SIGM(i, 1);
        }
    ASSERT_EQ(engine::Int_Data(1, 1).Nobs_Int, nobs);
    // Sigmas of their own from here on, so that the schemes differ; the mean variance of Iwg 1
    // stays the reader's.
    auto& sigma = engine::Reflection_Arrays.SIGM;
    for (int i = high; i >= low; --i) sigma(i, 1) *= 1.0f + 0.2f * static_cast<float>(i % 5);
    for (const float c : {0.0f, -0.5f, 0.5f}) {
        Displace_And_Weigh(c);
        for (int iwg = 0; iwg <= 3; ++iwg) {
            if (c != 0.0f && iwg != 3) continue;  // c weighs only the scheme of Iwg 3
            engine::Pattern_Block.Iwg(1) = iwg;
            const float E = Cost();
            const float Sc = engine::Phase_Pattern_Params.Phase_Param_Values(1, 1, 1);
            double chi2 = 0, sum_ic = 0, sum_fo = 0;
            for (int i = high; i >= low; --i) {
                if (ra.ICOD(i, 1) == 0 || ra.FOBS(i, 1) < 0) continue;
                const double Fo = ra.FOBS(i, 1), sig = ra.SIGM(i, 1);
                const double Ic = Sc * ra.CORR(i, 1) * ra.FF(i, 1);
                const double s = ra.REFS(i, engine::refs_column::integrated::Sin_Theta_Lambda, 1);
                sum_ic += Ic;
                sum_fo += Fo;
                double V = sig * sig, q = 1;
                if (iwg == 1) V = sum_sigma2 / nobs;
                if (iwg == 2) V = sig * sig + 0.04 * (Fo + 2 * Ic) * (Fo + 2 * Ic) / 9;
                if (iwg == 3) {
                    const double P = f * Fo + (1 - f) * Ic;
                    V = e * s + d + a * P * a * P + b * P + sig * sig;
                    q = c < 0 ? 1 - std::exp(c * s * s) : c > 0 ? std::exp(c * s * s) : 1.0;
                }
                chi2 += q * (Fo - Ic) * (Fo - Ic) / V;
            }
            EXPECT_NEAR(sum_ic, sum_fo, 1e-4 * sum_fo);
            chi2 /= nobs - 6;
            ASSERT_GT(chi2, 1.0) << "the displaced model must be seen";
            EXPECT_NEAR(E, chi2, 1e-4 * chi2) << "Iwg " << iwg << ", c " << c;
        }
    }
}

}  // namespace
