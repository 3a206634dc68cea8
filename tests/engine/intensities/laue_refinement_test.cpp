// Laue sets refined end to end through the run sequence: three sets of a three-atom neutron
// model in P 21 21 21 whose observations are the cctbx F^2 of the true model with the Laue
// corrections written from their formulas (laue_sets/make_reference.py: set scales 1, 2 and
// 0.5, extinction, one spectrum coefficient, detector obliquity), refined back from a displaced
// start, without and with seeded noise; the engine's F^2 of the unique reflections against
// cctbx's; the files of the final pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/laue_sets.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "laue_job.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

using laue_test::Fixture;

// A refined value, where the engine keeps it, with the number it was given.
struct Refined {
    const char* name;
    float truth;
    float (*value)();
    int (*number)();
};

const Refined Parameters[] = {
    {"Fe1 x", 0.12f, [] { return Atom_Arrays.xl(1, 1); },
     [] { return Atom_Arrays.xl_Number(1, 1); }},
    {"Fe1 y", 0.23f, [] { return Atom_Arrays.xl(1, 2); },
     [] { return Atom_Arrays.xl_Number(1, 2); }},
    {"O1 z", 0.77f, [] { return Atom_Arrays.xl(2, 3); },
     [] { return Atom_Arrays.xl_Number(2, 3); }},
    {"flux_1", 0.4f, [] { return Global_Params.Global_Param_Values(Laue_Flux_Slot(1), 1); },
     [] { return Global_Params.Global_Param_Numbers(Laue_Flux_Slot(1), 1); }},
    {"Scale1", 1.0f, [] { return Phase_Pattern_Params.Phase_Param_Values(1, 1, 1); },
     [] { return Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1); }},
    {"Scale2", 2.0f, [] { return Phase_Pattern_Params.Phase_Param_Values(1, 2, 1); },
     [] { return Phase_Pattern_Params.Phase_Param_Numbers(1, 2, 1); }},
    {"Scale3", 0.5f, [] { return Phase_Pattern_Params.Phase_Param_Values(1, 3, 1); },
     [] { return Phase_Pattern_Params.Phase_Param_Numbers(1, 3, 1); }},
    {"Ext1", 0.05f, [] { return Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Ext1, 1); },
     [] { return Phase_Pattern_Params.Phase_Param_Numbers(1, phase_slot::Ext1, 1); }},
};

// The sets with Gaussian noise of their sigma, from a fixed seed.
std::string Noisy(const std::string& clean, std::mt19937& generator) {
    std::normal_distribution<double> unit(0.0, 1.0);
    std::istringstream in(clean);
    std::string out, line;
    std::getline(in, line);
    out = line + "\n";
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int h, k, l;
        double I, s;
        f >> h >> k >> l >> I >> s;
        std::string rest;
        std::getline(f, rest);
        char head[96];
        std::snprintf(head, sizeof head, "%4d%4d%4d %14.6f %12.6f", h, k, l,
                      I + s * unit(generator), s);
        out += head + rest + "\n";
    }
    return out;
}

class Laue_Refinement : public laue_test::Laue_Job {
  protected:
    void Run(const std::string& zid, const std::vector<std::string>& sets) {
        ASSERT_EQ(Laue_Job::Run(zid, sets), "") << console.text();
    }
};

TEST_F(Laue_Refinement, NoiselessSetsRefineBackToTheTrueModel) {
    Run(Zid(), Sets());
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    for (const Refined& p : Parameters) {
        EXPECT_GE(p.number(), 1) << p.name;
        EXPECT_NEAR(p.value(), p.truth, 1.0e-4f * std::abs(p.truth)) << p.name;
    }
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    EXPECT_EQ(d.Nref_Int, 119 + 60 + 40);
    EXPECT_LT(d.RF2, 0.01f);
    // One structure factor per measured unique reflection and cycle, however many
    // observations share it: the 219 observations refer to the 119 independent reflections.
    const Set_Unique_Table& u = Set_Unique(1);
    const int measured = static_cast<int>(std::count_if(
        u.Rows.begin(), u.Rows.end(), [](const Set_Unique_Row& r) { return r.measured; }));
    EXPECT_EQ(measured, 119);
    EXPECT_EQ(Set_Structure_Factor_Count, measured);
}

TEST_F(Laue_Refinement, TheUniqueFSquaredAreThoseOfAnIndependentLibrary) {
    Run(True_Zid(), Sets());
    std::map<std::tuple<int, int, int>, double> reference;
    std::ifstream in(Fixture / "unique_f2.dat");
    int h, k, l;
    double F2;
    double strongest = 0.0;
    while (in >> h >> k >> l >> F2) {
        reference[{h, k, l}] = F2;
        strongest = std::max(strongest, F2);
    }
    ASSERT_EQ(reference.size(), 119u);
    int compared = 0;
    for (const Set_Unique_Row& r : Set_Unique(1).Rows) {
        if (!r.measured) continue;
        // The generated row may be any member of the class of the file's reflection.
        const auto it = std::find_if(reference.begin(), reference.end(), [&](const auto& e) {
            const auto [a, b, c] = e.first;
            return std::abs(a) == std::abs(r.h) && std::abs(b) == std::abs(r.k) &&
                   std::abs(c) == std::abs(r.l);
        });
        ASSERT_NE(it, reference.end()) << r.h << " " << r.k << " " << r.l;
        EXPECT_NEAR(r.F2, it->second, 1.0e-4 * strongest) << r.h << " " << r.k << " " << r.l;
        ++compared;
    }
    EXPECT_EQ(compared, 119);
    // Every observation is fitted by its calculated intensity: scale x CORR x F^2.
    const auto& ra = Reflection_Arrays;
    int first = 0, last = 0;
    ASSERT_TRUE(Set_Pattern_Slots(1, first, last));
    for (int j = first; j >= last; --j) {
        const float S = Phase_Pattern_Params.Phase_Param_Values(1, ra.ICOD(j, 1), 1);
        EXPECT_NEAR(S * ra.CORR(j, 1) * ra.FF(j, 1), ra.FOBS(j, 1), 2.0e-4f * ra.FOBS(j, 1) + 1e-3f)
            << "slot " << j;
    }
}

TEST_F(Laue_Refinement, NoisySetsWithinThreeSigmaAndChiSquareNearOne) {
    std::mt19937 generator(20261229);
    std::vector<std::string> sets;
    for (const std::string& s : Sets()) sets.push_back(Noisy(s, generator));
    Run(Zid(), sets);
    for (const Refined& p : Parameters) {
        const float sigma = Parameter_Arrays.SVALX(p.number());
        ASSERT_GT(sigma, 0.0f) << p.name;
        EXPECT_LT(std::abs(p.value() - p.truth), 3.0f * sigma) << p.name;
    }
    EXPECT_GT(Int_Data(1, 1).Sxtal_Chi2, 0.6f);
    EXPECT_LT(Int_Data(1, 1).Sxtal_Chi2, 1.5f);
}

TEST_F(Laue_Refinement, TheFinalPassWritesTheListingAndTheSetFiles) {
    Run(Zid(), Sets());
    const std::string listing = console_test::Read_File("laue.out");
    EXPECT_NE(listing.find(" => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2"),
              std::string::npos);
    EXPECT_NE(listing.find("     R-Factors and Chi2 for Integrated Intensity Pattern #  1"),
              std::string::npos);
    EXPECT_TRUE(fs::exists("laue.prf"));
    EXPECT_TRUE(fs::exists("laue_bad_refl.hkl"));
    // The correction file: every observation of the pattern, by increasing wavelength, each
    // line's factors those of the observation.
    std::istringstream c(console_test::Read_File("correction_file.inf"));
    std::string line;
    std::getline(c, line);
    EXPECT_EQ(line, "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
    int lines = 0;
    float previous = 0.0f;
    const double x0 = 2 * (1.5 - 2.0) / 2.4;
    while (std::getline(c, line)) {
        ASSERT_EQ(line.size(), 72u) << line;
        std::istringstream f(line);
        int h, k, l;
        float lambda, flux, abs, eff, ext;
        f >> h >> k >> l >> lambda >> flux >> abs >> eff >> ext;
        EXPECT_GE(lambda, previous);
        previous = lambda;
        EXPECT_NEAR(flux, std::exp(-0.4 * (2 * (lambda - 2.0) / 2.4 - x0)), 2e-5) << line;
        EXPECT_EQ(abs, 1.0f);
        EXPECT_GE(eff, 1.0f);
        EXPECT_LE(eff, 2.0f);
        EXPECT_GT(ext, 0.5f);
        EXPECT_LE(ext, 1.0f);
        ++lines;
    }
    EXPECT_EQ(lines, 219);
    EXPECT_TRUE(fs::exists("exp_wavelength_histogram.dat"));
}

// Values of the job far beyond those of a measurement leave the set files whole: each number a
// fixed field cannot hold is written in the width it needs after a blank, where a reader of
// numbers parted by blanks takes it back.
// - A window of wavelengths from -1e9: the histogram's first line holds its ends and its step,
//   (lmax - lmin) / (bins - 1), as given.
// - Scale2 of 1e9 at the true model: the calculated intensity of each reflection of set 2 in the
//   file of rejected reflections is 1e9 / 2 = 5e8 times its observed one, its true intensity.
// - Ext1 of 1e4: the refinement drives the flux far up; the correction file lists it whole, each
//   flux exp(-F (2 (lambda - 2) / 2.4 - x0)) of the refined coefficient F.
TEST_F(Laue_Refinement, TheSetFilesWriteValuesTheirFieldsCannotHoldWhole) {
    const auto no_stars = [](const std::string& file) {
        std::istringstream in(console_test::Read_File(file));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            // The head of the rejected reflections writes its formulas with "*": its lines of
            // numbers begin with one.
            std::istringstream first(line);
            double number = 0;
            if (!(first >> number)) continue;
            EXPECT_EQ(line.find('*'), std::string::npos) << file << ", line " << n << ": " << line;
        }
    };
    {
        SCOPED_TRACE("Lambda_min -1e9");
        Run(laue_test::Replace_All(Zid(), "   0.80000   3.20000", "   -1e9   3.20000"), Sets());
        no_stars("exp_wavelength_histogram.dat");
        std::istringstream h(console_test::Read_File("exp_wavelength_histogram.dat"));
        double lmin = 0, step = 0, lmax = 0;
        ASSERT_TRUE(h >> lmin >> step >> lmax);
        std::string rest;
        std::getline(h, rest);
        int bins = 0;
        for (int count; h >> count;) ++bins;
        ASSERT_GT(bins, 1);
        EXPECT_EQ(lmin, -1.0e9);
        EXPECT_EQ(lmax, 3.2);
        EXPECT_NEAR(step, (3.2 + 1.0e9) / (bins - 1), 1.0e-6 * step);
    }
    {
        SCOPED_TRACE("Scale2 1e9");
        Run(laue_test::Replace_All(True_Zid(), "  1.0000  2.0000  0.5000", "  1.0000  1e9  0.5000"),
            Sets());
        no_stars("laue_bad_refl.hkl");
        std::istringstream b(console_test::Read_File("laue_bad_refl.hkl"));
        std::string line;
        int rows = 0;
        while (std::getline(b, line)) {
            std::istringstream f(line);
            int h, k, l, iv, set;
            double fo, ical, dif;
            if (!(f >> h >> k >> l >> iv >> set >> fo >> ical >> dif)) continue;
            if (set != 2) continue;
            EXPECT_NEAR(ical / fo, 5.0e8, 5.0e8 * 1.0e-4) << line;
            ++rows;
        }
        EXPECT_GT(rows, 0);
    }
    {
        SCOPED_TRACE("Ext1 1e4");
        Run(laue_test::Replace_All(Zid(), "  0.0300  0.0000", "  1e4  0.0000"), Sets());
        no_stars("correction_file.inf");
        std::istringstream c(console_test::Read_File("correction_file.inf"));
        std::string line;
        std::getline(c, line);
        std::vector<std::pair<double, double>> fluxes;  // (x - x0, flux)
        const double x0 = 2 * (1.5 - 2.0) / 2.4;
        while (std::getline(c, line)) {
            std::istringstream f(line);
            int h, k, l;
            double lambda, flux, abs, eff, ext;
            ASSERT_TRUE(f >> h >> k >> l >> lambda >> flux >> abs >> eff >> ext) << line;
            fluxes.push_back({2 * (lambda - 2.0) / 2.4 - x0, flux});
        }
        ASSERT_FALSE(fluxes.empty());
        // The coefficient the file was written with, from its largest flux (the longest
        // wavelength, the last line): every other flux lies on the same curve.
        const auto [x_last, largest] = fluxes.back();
        EXPECT_GT(largest, 1.0e6);
        const double F = -std::log(largest) / x_last;
        for (const auto& [x, flux] : fluxes) {
            const double expected = std::exp(-F * x);
            // The wavelengths written to five decimals put x within 2 / 2.4 x 5e-6 of its
            // value, the flux within |F| x 4.2e-6 of its own relatively.
            EXPECT_NEAR(flux, expected, expected * (std::abs(F) * 1.0e-5 + 1.0e-6) + 1.0e-5) << x;
        }
        const int lines = static_cast<int>(fluxes.size());
        EXPECT_EQ(lines, 219);
    }
}

}  // namespace

namespace {

// Three twin domains, each set a domain: S1 = 2 and the fractions 0.5 and 0.3 in the slots of
// Scale2 and Scale3, the third domain taking 1 - 0.5 - 0.3 = 0.2.
std::string Twin_Zid(const std::string& scales, const std::string& codes) {
    std::string z = laue_test::Laue_Job::True_Zid_Text();
    z = laue_test::Replace_All(
        z, "0.000   0   0   0\n!\nP 21 21 21",
        "0.000   0   0   1\n"
        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Dom\n"
        "   0   0   0   0   0   0 1.0000 1.0000 0.0000 0.0000      0       0       0     3\n"
        "P 21 21 21");
    z = laue_test::Replace_All(z,
                               "  1.0000  2.0000  0.5000  0.0000  0.0000  0.0000   1\n"
                               "    0.00    0.00    0.00",
                               scales + "  0.0000  0.0000  0.0000\n" + codes);
    return z;
}

TEST_F(Laue_Refinement, TwinDomainsTakeTheRestOfTheFractionsAndRefineBack) {
    Run(Twin_Zid("  2.0000  0.5000  0.3000", "    0.00    0.00    0.00"), Sets());
    ASSERT_TRUE(Run_Controls.Twin_Domains_Present);
    // The observations the twin model gives, by the fraction rule, written as new sets.
    const auto& ra = Reflection_Arrays;
    const float fraction[4] = {0.0f, 0.5f, 0.3f, 0.2f};
    std::vector<std::string> sets(3);
    for (int s = 1; s <= 3; ++s) sets[s - 1] = "twin domain " + std::to_string(s) + "\n";
    int first = 0, last = 0;
    ASSERT_TRUE(Set_Pattern_Slots(1, first, last));
    for (int j = first; j >= last; --j) {
        int h = 0, k = 0, l = 0;
        Unpack_Integrated_Code(ra.IREFS(j, 1), h, k, l);
        const int d = ra.ICOD(j, 1);
        ASSERT_GE(d, 1);
        ASSERT_GT(ra.FF(j, 1), 0.0f);
        const double I = 2.0 * fraction[d] * ra.FF(j, 1) * ra.CORR(j, 1);
        sets[d - 1] += laue_test::Obs(h, k, l, I, 0.03 * I + 0.2, ra.BETI(j, 1),
                                      ra.REFS(j, refs_column::set::Wavelength, 1));
    }
    Run(laue_test::Replace_All(Twin_Zid("  1.8000  0.4500  0.3300", "    1.00    1.00    1.00"),
                               "   1  0.01", "  20  0.01"),
        sets);
    const float truth[3] = {2.0f, 0.5f, 0.3f};
    for (int s = 1; s <= 3; ++s)
        EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, s, 1), truth[s - 1],
                    2.0e-4f * truth[s - 1])
            << "slot " << s;
    EXPECT_LT(Int_Data(1, 1).RF2, 0.05f);
}

}  // namespace

namespace {

// A job of two patterns of the fixture's phase: a neutron powder pattern (simulated first from
// the true model) and the three Laue sets. The sets keep their derivatives apart from the
// profile's, so both patterns refine the shared atoms and their own scales back together.
std::string F(double x, const char* format) {
    char b[40];
    std::snprintf(b, sizeof b, format, x);
    return b;
}

std::string Two_Pattern_Zid(bool simulate, bool with_sets, const std::vector<double>& v) {
    // v: Fe x, Fe y, O1 z, powder scale, Scale1, Scale2, Scale3. Job 3 simulates the neutron
    // powder pattern, job 1 refines it.
    const auto code = [&](int k) { return F(simulate ? 0.0 : 10.0 * k + 1.0, "%9.2f"); };
    const int patterns = with_sets ? 2 : 1;
    std::string s = "Powder and Laue sets of one phase\n";
    s += "NPATT   " + std::to_string(patterns) +
         (with_sets ? "     1 1\nW_PAT   1.0 1.0\n" : "     1\nW_PAT   1.0\n");
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += std::string("   ") + (simulate ? "3" : "1") +
         "   7   0   0   0   0   0   0   0   0   0   0   0   0\n";
    if (with_sets) s += "   1   0   0   0   0   0   0   0   0   0  10   0   0   1\n";
    s += "!File names of data(patterns) files\npowder.dat\n";
    if (with_sets) s += "sets\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n";
    s += "   0   0   1   0   0   0   0  10   0   0   0\n";
    if (with_sets) s += "   0   0   1   0   0   0   0  10   0   0   0\n";
    s +=
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
    s += " 1.500000 1.500000  0.00000   60.000  8.0000  0.0000  0.0000   50.00    0.0000  0.0000\n";
    if (with_sets) {
        s += "   3   1   0   0   0.0000   0.4600   0.0020\nset1.dat\nset2.dat\nset3.dat\n";
        s += "   0.80000   3.20000   1.50000\n  0.40000  0.00000  0.00000  0.00000  0.00000  "
             "0.00000\n";
        for (int g = 1; g < 10; ++g) s += "  0.0 0.0 0.0 0.0 0.0 0.0\n";
    }
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n" + std::string(simulate ? "   1" : "  30") +
         "  0.001  1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n";
    s += "    10.0000     0.0500   110.0000   0.000   0.000\n!\n";
    s += std::string(simulate ? "       0" : "       7") + "    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += "  0.0000    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += "  20.0000   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    s += "!-------------------------------------------------------------------------------\n";
    s += "Test phase\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    s += "   3   0   0   0   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the patterns\n" +
         std::string(with_sets ? " 1 1\n" : " 1\n");
    s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   7   0   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    if (with_sets) {
        s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   4   0   0   0   0\n";
        s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
        s += "  0.000  0.000  1.000  1.000  1.000  0.000  0.000\n";
    }
    s += "P 21 21 21               <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    s += "Fe1    FE    " + F(v[0], "%9.5f") + F(v[1], "%9.5f") +
         "  0.34000  0.5000   1.00000   0   0   0    0\n";
    s += "         " + code(1) + code(2) + "     0.00     0.00     0.00\n";
    s += "O1     O       0.41000  0.05000" + F(v[2], "%9.5f") +
         "  0.8000   1.00000   0   0   0    0\n";
    s += "              0.00     0.00" + code(3) + "     0.00     0.00\n";
    s += "O2     O       0.71000  0.38000  0.15000  0.7000   1.00000   0   0   0    0\n";
    s += "              0.00     0.00     0.00     0.00     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(v[3], "%12.6f") + "   0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += code(4) + "     0.000     0.000     0.000     0.000     0.000\n";
    s +=
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
    s += "  0.050000 -0.050000  0.050000  0.000000  0.000000  0.000000  0.000000    0\n";
    s += "     0.000     0.000     0.000     0.000     0.000     0.000     0.000\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += "  5.100000  6.200000  7.300000  90.000000  90.000000  90.000000\n";
    s += "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
    s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    if (with_sets) {
        s += "! Scale1  Scale2  Scale3  Scale4  Scale5  Scale6  NumScaleFact\n";
        s += F(v[4], "%8.4f") + F(v[5], "%8.4f") + F(v[6], "%8.4f") +
             "  0.0000  0.0000  0.0000   1\n";
        s += code(5) + code(6) + code(7) + "    0.00    0.00    0.00\n";
        s += "! Ext1    Ext2    Ext3    Ext4    Ext5    Ext6    Ext7   Ext-Model\n";
        s += "  0.0500  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1\n";
        s += "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
        s += "!     a          b         c        alpha      beta       gamma\n";
        s += "  5.100000  6.200000  7.300000  90.000000  90.000000  90.000000\n";
        s += "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
        s += "! x-Lamb/2\n  0.00000  0.00000  0.00000  0.00000  0.00000\n";
        s += "   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    }
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   10.000       110.000       1\n";
    return s;
}

class Powder_And_Sets : public laue_test::Laue_Job {};

TEST_F(Powder_And_Sets, BothPatternsRefineTheSharedModelBack) {
    const std::vector<double> truth = {0.12, 0.23, 0.77, 0.05, 1.0, 2.0, 0.5};
    console_test::Write_File("powder.dat", "");
    ASSERT_EQ(Run(Two_Pattern_Zid(true, false, truth), {}), "") << console.text();
    std::string data = "XYDATA\n! simulated\n!\n!\n!\n!\n";
    ASSERT_GT(Pattern_Block.NPTS(1), 1000);
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        const double y = Point_Arrays.Y(i, 1);
        data += F(Point_Arrays.TXV(i, 1), "%14.8f") + F(y, "%16.6f") +
                F(std::sqrt(std::max(y, 1.0)), "%14.6f") + "\n";
    }
    console_test::Write_File("powder.dat", data);
    // The data-file name of the set pattern is not read, but must name a file.
    console_test::Write_File("sets.int", "");
    const std::vector<double> start = {0.125, 0.226, 0.765, 0.048, 1.1, 1.8, 0.55};
    ASSERT_EQ(Run(Two_Pattern_Zid(false, true, start), Sets()), "") << console.text();
    const float values[7] = {Atom_Arrays.xl(1, 1),
                             Atom_Arrays.xl(1, 2),
                             Atom_Arrays.xl(2, 3),
                             Phase_Pattern_Params.Phase_Param_Values(1, 1, 1),
                             Phase_Pattern_Params.Phase_Param_Values(1, 1, 2),
                             Phase_Pattern_Params.Phase_Param_Values(1, 2, 2),
                             Phase_Pattern_Params.Phase_Param_Values(1, 3, 2)};
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(values[k], truth[k], 1.0e-4 * truth[k]) << "parameter " << k + 1;
    EXPECT_LT(Int_Data(1, 2).RF2, 0.1f);
    // The correction lists hold every observation of the set pattern, though pattern 1 has no
    // integrated observations at all.
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 0);
    EXPECT_EQ(Set_Corrections().Count, 219);
    EXPECT_GE(Set_Corrections().Entries.size(), 219u);
}

}  // namespace

namespace {

// More unique reflections than the reflection arrays hold slots (the range up to 0.9 gives
// about 950 of them, the arrays 250 slots for the 219 observations): the assignment keeps its
// own table, the unique reflections are computed at their observations' slots, and the
// refinement comes back as before.
TEST_F(Laue_Refinement, MoreUniqueReflectionsThanSlots) {
    console_test::Write_File("marlinde.dim",
                             "MaxPOINT = 20000 !\nMaxREFLX = 250 !\nMaxPARAM = 50 !\n");
    Run(laue_test::Replace_All(Zid(), "   0.0000   0.4600   0.0020", "   0.0000   0.9000   0.0020"),
        Sets());
    ASSERT_EQ(Dimensions.MaxREFLX, 250);
    EXPECT_GT(Set_Unique(1).Count, 2 * Dimensions.MaxREFLX);
    for (const Refined& p : Parameters)
        EXPECT_NEAR(p.value(), p.truth, 1.0e-4f * std::abs(p.truth)) << p.name;
    EXPECT_EQ(Set_Structure_Factor_Count, 119);
}

}  // namespace
