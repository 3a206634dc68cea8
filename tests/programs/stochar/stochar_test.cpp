// stochar driven in-process: cost terms against cctbx structure factors and numpy geometry
// (fixtures.h, made by make_fixtures.py), the one-atom path against full evaluations, the
// recovery of displaced atoms, the result files and the bad-input ends.
#include "stochar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bv_fixture.h"
#include "crystal/cell_core.h"
#include "fixtures.h"
#include "formats/formats_loader.h"
#include "refcodes/refcodes_core.h"
#include "support/console_files.h"
#include "support/failed_runs.h"
#include "support/long_names.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace quarnel;
namespace fx = stochar_fixture;
// The scratch-file helpers shared by the tests of console programs.
using console_test::Read_File;
using console_test::Write_File;

std::string Atom_Line(const char* label, const char* el, const double* x, double b) {
    std::ostringstream s;
    s.precision(7);
    s << "Atom " << label << " " << el << " " << x[0] << " " << x[1] << " " << x[2] << " " << b
      << " 1.0\n";
    return s.str();
}

// The job structure: P1 and O1 displaced from their true positions as in the fixture script.
std::string Structure(bool displaced) {
    const double p1[3] = {0.3974 + 0.021, 0.3677 - 0.013, 0.2800 + 0.017};
    const double o1[3] = {0.3251 - 0.015, 0.4848 + 0.024, 0.1350 - 0.011};
    std::string s =
        "Title stochar test structure\nCell 9.3717 6.8859 9.3717 90 104.3 90\n"
        "Spgr P 1 21/c 1\n";
    s += Atom_Line("Ca1", "Ca", fx::True_Ca1, 0.48);
    s += Atom_Line("P1", "P", displaced ? p1 : fx::True_P1, 0.31);
    s += Atom_Line("F1", "F", fx::True_F1, 1.09);
    s += Atom_Line("O1", "O", displaced ? o1 : fx::True_O1, 0.39);
    s += Atom_Line("O2", "O", fx::True_O2, 0.52);
    return s;
}

void Write_Observations(const std::string& name) {
    std::ostringstream s;
    for (const auto& r : fx::Reflections)
        s << r.h << " " << r.k << " " << r.l << " " << 3.0 * r.f_true << " " << 0.05 << "\n";
    Write_File(name, s.str());
}

std::string Anneal_Block(int seed, int temps = 3, int cycles = 4) {
    return "SIM_ANN\nTEMPARM 2.0 0.9 " + std::to_string(temps) + "\nALGOR_T 0 1 " +
           std::to_string(cycles) + " 0 0.01\nSEEDVAL " + std::to_string(seed) + "\n";
}

class Stochar : public ::testing::Test {
  protected:
    int Run(const std::string& code) { return stochar::Main_Anneal_Structure({code}); }
    console_test::Scratch_Directory dir_;
    console_test::Console_Capture console_{"\n"};
};

TEST_F(Stochar, CostTermsEqualIndependentValues) {
    Write_Observations("obs.hkl");
    Write_File("job.qkf",
               Structure(true) +
                   "opti f2obs-f2cal 0.5 fobs-fcal 1 dis-restr 1 ang-restr 1 tor-restr 1\n"
                   "HKL-OBS obs.hkl\n"
                   "vary xyz P1 0 1 0.01\nvary xyz O1 0 1 0.01\n"
                   "DFIX 1.95 0.02 P1 O1\nDFIX 1.80 0.03 P1 O2\nDFIX 8.8 0.1 P1 O2_1.556\n"
                   "AFIX 100 2 O1 P1 O2\nTFIX -170 5 F1 O1 P1 O2\n" +
                   Anneal_Block(11));
    ASSERT_EQ(Run("job"), 0);
    // Evaluate the starting structure again (a full evaluation: six parameters move).
    const double p1[3] = {0.3974 + 0.021, 0.3677 - 0.013, 0.2800 + 0.017};
    const double o1[3] = {0.3251 - 0.015, 0.4848 + 0.024, 0.1350 - 0.011};
    ASSERT_EQ(Num_Refinable, 6);
    std::vector<float> v(80, 0.0f);
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(p1[i]), v[3 + i] = static_cast<float>(o1[i]);
    float total = 0.0f;
    stochar::Calc_Total_Cost(v, total);

    double so = 0, sc = 0, sc2 = 0;
    for (const auto& r : fx::Reflections)
        so += 3.0 * r.f_true, sc += r.f_job, sc2 += r.f_job * r.f_job;
    double c1 = 0, c0 = 0;
    for (const auto& r : fx::Reflections) {
        c1 += std::fabs(3.0 * r.f_true - so / sc * r.f_job);
        c0 += std::fabs(3.0 * r.f_true - so / sc2 * r.f_job * r.f_job);
    }
    c1 *= 100.0 / so;
    c0 *= 100.0 / so;
    EXPECT_NEAR(stochar::Cost.value[1], c1, 1e-4 * c1);
    EXPECT_NEAR(stochar::Cost.value[0], c0, 1e-4 * c0);

    ASSERT_EQ(Num_Dist_Restraints, 3);
    EXPECT_NEAR(Dist_Restraints(1).Calc, fx::D_P1_O1, 1e-4);
    EXPECT_NEAR(Dist_Restraints(2).Calc, fx::D_P1_O2, 1e-4);
    EXPECT_NEAR(Dist_Restraints(3).Calc, fx::D_P1_O2_c, 1e-4);
    ASSERT_EQ(Num_Angle_Restraints, 1);
    EXPECT_NEAR(Angle_Restraints(1).Calc, fx::A_O1_P1_O2, 1e-3);
    ASSERT_EQ(Num_Torsion_Restraints, 1);
    // The library's dihedral carries the sign opposite to the IUPAC one of the script.
    EXPECT_NEAR(Torsion_Restraints(1).Calc, -fx::T_F1_O1_P1_O2, 1e-3);
    auto sq = [](double o, double c, double s) { return (o - c) * (o - c) / (s * s); };
    const double c2 =
        sq(1.95, fx::D_P1_O1, 0.02) + sq(1.80, fx::D_P1_O2, 0.03) + sq(8.8, fx::D_P1_O2_c, 0.1);
    EXPECT_NEAR(stochar::Cost.value[2], c2, 1e-3 * c2);
    EXPECT_NEAR(stochar::Cost.value[3], sq(100, fx::A_O1_P1_O2, 2), 1e-3);
    EXPECT_NEAR(stochar::Cost.value[4], sq(-170, -fx::T_F1_O1_P1_O2, 5), 1e-3);
    // Weights 0.5, 1, 1, 1, 1 normalised by their sum 4.5.
    const double expected_total =
        (0.5 * c0 + c1 + c2 + sq(100, fx::A_O1_P1_O2, 2) + sq(-170, -fx::T_F1_O1_P1_O2, 5)) / 4.5;
    EXPECT_NEAR(total, expected_total, 1e-4 * expected_total);
}

TEST_F(Stochar, OneAtomMovesEqualFullEvaluations) {
    Write_Observations("obs.hkl");
    Write_File("job.qkf",
               Structure(true) +
                   "opti fobs-fcal 1 dis-restr 0.5 ang-restr 0.2 tor-restr 0.1\n"
                   "HKL-OBS obs.hkl\nvary xyz P1 0 1 0.01\nvary xyz O1 0 1 0.01\n"
                   "vary biso O1 0.1 2 0.1\nvary occ P1 0.5 1.5 0.1\n"
                   "DFIX 1.95 0.02 P1 O1\nAFIX 100 2 O1 P1 O2\nTFIX 170 5 F1 O1 P1 O2\n" +
                   Anneal_Block(5, 1, 2));
    ASSERT_EQ(Run("job"), 0);
    const int np = Num_Refinable;
    ASSERT_EQ(np, 8);
    std::vector<float> v(80, 0.0f);
    for (int i = 1; i <= np; ++i) v[i - 1] = Param_Value(i);
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> which(0, np - 1);
    std::uniform_real_distribution<float> step(-0.02f, 0.02f);
    float one = 0.0f, full = 0.0f;
    stochar::Calc_Total_Cost(v, one);
    for (int m = 0; m < 200; ++m) {
        const int i = which(rng);
        v[i] += i >= 6 ? 10.0f * step(rng) : step(rng);
        stochar::Calc_Total_Cost(v, one);  // one parameter moved: the one-atom path
        const std::array<float, 12> parts = stochar::Cost.value;
        stochar::Reset_Cost_Function();  // the next call takes the full path
        stochar::Calc_Total_Cost(v, full);
        ASSERT_NEAR(one, full, 1e-5f * std::fabs(full)) << "move " << m << " parameter " << i;
        for (int k : {1, 2, 3, 4})
            ASSERT_NEAR(parts[k], stochar::Cost.value[k], 1e-5f * std::fabs(parts[k]) + 1e-6f);
    }
}

// Rutile with the occupancies of Ti and O as written, the job's directives after it.
std::string Rutile(double ti, double o, const std::string& directives) {
    std::ostringstream job;
    job.precision(7);
    job << "Title rutile\nCell " << fx::Rutile_a << " " << fx::Rutile_a << " " << fx::Rutile_c
        << " 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti+4 0 0 0 0.3 " << ti << "\nAtom O1 O-2 "
        << fx::Rutile_x << " " << fx::Rutile_x << " 0 0.4 " << o << "\n"
        << directives << "vary xyz O1 0.2 0.4 0.01\n" << Anneal_Block(3, 1, 2);
    return job.str();
}

// The total cost of rutile's true structure, from the state of the last run.
float Rutile_Total_Cost() {
    std::vector<float> v(80, 0.0f);
    for (int i = 1; i <= Num_Refinable; ++i)
        v[i - 1] = Param_Name(i).starts_with("Z_") ? 0.0f : static_cast<float>(fx::Rutile_x);
    float total = 0.0f;
    stochar::Reset_Cost_Function();
    stochar::Calc_Total_Cost(v, total);
    return total;
}

TEST_F(Stochar, BondValenceAndCoordinationTermsOfRutile) {
    Write_File("rutile.qkf",
               Rutile(0.125, 0.25, "coordination 5 3\nopti Bond-Valence 2 coordination 1\n"));
    ASSERT_EQ(Run("rutile"), 0);
    const float total = Rutile_Total_Cost();
    EXPECT_NEAR(stochar::Cost.value[5], fx::Rutile_Bv_Cost, 1e-4 * fx::Rutile_Bv_Cost);
    // Six neighbours of Ti and three of O: C8 = 100/(5+3) x |5 - 6|.
    EXPECT_NEAR(stochar::Cost.value[8], 12.5, 1e-4);
    EXPECT_NEAR(total, (2.0 * fx::Rutile_Bv_Cost + 12.5) / 3.0, 1e-4 * total);
}

// A QKF file may write its occupancies at any one scale: m/M (0.125 for Ti on 2a of the 16
// operators), twice that, or the multiplicities divided by two (every site full). The
// bond-valence term takes the file's convention from the structure and weighs every neighbour
// as one full site, so each scale costs what the chemical occupancies do.
TEST_F(Stochar, BondValenceTermTakesTheOccupancyScaleOfTheStructureFile) {
    for (const auto& [ti, o] : {std::pair{0.125, 0.25}, {0.25, 0.5}, {1.0, 2.0}}) {
        SCOPED_TRACE(std::to_string(ti) + " " + std::to_string(o));
        Write_File("rutile.qkf", Rutile(ti, o, "opti Bond-Valence 1\n"));
        ASSERT_EQ(Run("rutile"), 0);
        Rutile_Total_Cost();
        EXPECT_NEAR(stochar::Cost.value[5], fx::Rutile_Bv_Cost, 1e-4 * fx::Rutile_Bv_Cost);
    }
}

TEST_F(Stochar, FirstCallTakesTheFullPath) {
    Write_Observations("obs.hkl");
    Write_File("job.qkf", Structure(true) +
                              "opti fobs-fcal 1\nHKL-OBS obs.hkl\n"
                              "vary xyz P1 0 1 0.01\nvary xyz O1 0 1 0.01\n" +
                              Anneal_Block(5, 1, 2));
    ASSERT_EQ(Run("job"), 0);
    // Stored values that the atoms and tables do not describe (a new run's starting values),
    // then a first call that differs from them in one parameter only.
    std::vector<float> v = {0.40f, 0.36f, 0.29f, 0.33f, 0.47f, 0.14f};
    for (int i = 1; i <= 6; ++i) Param_Value(i) = v[i - 1];
    v[2] += 0.01f;
    v.resize(80, 0.0f);
    stochar::Reset_Cost_Function();
    float first = 0.0f, again = 0.0f;
    stochar::Calc_Total_Cost(v, first);
    stochar::Reset_Cost_Function();
    stochar::Calc_Total_Cost(v, again);
    EXPECT_FLOAT_EQ(first, again);
}

// X-rays on one lead atom at the origin, against moduli without anomalous dispersion: the
// Cromer-Mann sum of lead (International Tables Vol. C, Table 6.1.1.4), at sin(theta)/lambda
// = |h| / 2a of a cubic cell of 5 A. A job without a wavelength applies no dispersion, so the
// true structure costs nothing; with the wavelength of silver Ka it does cost. (A wavelength of
// 0 or less is refused: see BadInputLeavesTheOutputsOfAGoodRun.)
TEST_F(Stochar, WithoutAWavelengthNoDispersionIsApplied) {
    constexpr double a[4] = {31.0617, 13.0637, 18.442, 5.9696};
    constexpr double b[4] = {0.6902, 2.3576, 8.618, 47.2579};
    constexpr double c = 13.4118;
    std::ostringstream obs;
    for (int h = 0; h <= 3; ++h)
        for (int k = 0; k <= 3; ++k)
            for (int l = 1; l <= 3; ++l) {
                const double s2 = (h * h + k * k + l * l) / (4.0 * 25.0);
                double f = c;
                for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s2);
                obs << h << " " << k << " " << l << " " << f << " 0.05\n";
            }
    const struct {
        const char* wave_line;
        bool dispersion;
    } cases[] = {{"", false},
                 {"wave 0.5609\n", true},
                 {"wave 0.5609 0.5594 0.5 ! Ag\n", true},
                 {"wave 0.5609, 0.5\n", true}};
    for (const auto& w : cases) {
        Write_File("obs.hkl", obs.str());
        Write_File("job.qkf",
                   std::string("Title one lead atom\nCell 5 5 5 90 90 90\nSpgr P 1\n"
                               "Atom Pb1 Pb 0 0 0 0 1.0\nopti fobs-fcal 1\nradi xray\n") +
                       w.wave_line + "HKL-OBS obs.hkl\nvary xyz Pb1 0 1 0.01\n" +
                       Anneal_Block(7, 1, 2));
        ASSERT_EQ(Run("job"), 0) << w.wave_line;
        std::vector<float> v(80, 0.0f);
        float total = 0.0f;
        stochar::Calc_Total_Cost(v, total);
        if (w.dispersion)
            EXPECT_GT(stochar::Cost.value[1], 0.1f) << w.wave_line;
        else
            EXPECT_LT(stochar::Cost.value[1], 1e-3f) << w.wave_line;
        const bool missed = Read_File("job.out").find(
                                "  Missed lambda, anomalous dipersion "
                                "corrections not applied") != std::string::npos;
        EXPECT_EQ(missed, !w.dispersion) << w.wave_line;
    }
}

Atom_List_Record Read_Atoms(const std::string& file, const char* mode) {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Format_Error_State.Clear();
    Load_Crystal_Structure(file, cell, group, atoms, mode);
    EXPECT_FALSE(Format_Error) << file << ": " << Format_Error_Text;
    return atoms;
}

void Expect_Recovered(const Atom_List_Record& atoms, const std::string& where) {
    ASSERT_EQ(atoms.Atom_Count, 5) << where;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(atoms.Atoms(2).Position(i), fx::True_P1[i - 1], 0.005) << where << " P1 " << i;
        EXPECT_NEAR(atoms.Atoms(4).Position(i), fx::True_O1[i - 1], 0.005) << where << " O1 " << i;
    }
}

TEST_F(Stochar, DisplacedAtomsAreRecoveredWithOneConfiguration) {
    Write_Observations("obs.hkl");
    Write_File("job.qkf", Structure(true) +
                              "opti fobs-fcal 1\nHKL-OBS obs.hkl\n"
                              "vary xyz P1 0.2 0.6 0.05\nvary xyz O1 0.0 0.6 0.05\n"
                              "QVS_CMD CONN P O 0.0 2.0;POLY P\n" +
                              Anneal_Block(2024, 60, 40));
    ASSERT_EQ(Run("job"), 0);
    Expect_Recovered(Read_Atoms("job_sol.qkf", "QKF"), "job_sol.qkf");
    Expect_Recovered(Read_Atoms("job_gen.cif", "CIF"), "job_gen.cif");
    const std::string qvs = Read_File("job.qvs");
    EXPECT_NE(qvs.find("TITLE  QVS-file generated with Write_QVS\nSPACEG P 1 21/c 1"),
              std::string::npos);
    EXPECT_TRUE(qvs.ends_with("CONN P O 0.0 2.0\nPOLY P\n!\n")) << qvs;
    const std::string out = Read_File("job.out");
    EXPECT_NE(out.find("= Final Cost of minimized functions ="), std::string::npos);
    EXPECT_NE(out.find("  CPU-Time: "), std::string::npos);
}

TEST_F(Stochar, DisplacedAtomsAreRecoveredWithThreeConfigurations) {
    Write_Observations("obs.hkl");
    Write_File("job.qkf", Structure(true) +
                              "opti fobs-fcal 1\nHKL-OBS obs.hkl\n"
                              "vary xyz P1 0.2 0.6 0.05\nvary xyz O1 0.0 0.6 0.05\nLOCAL_OPT\n"
                              "SIM_ANN\nTEMPARM 2.0 0.9 60\nALGOR_T 0 3 40 0 0.01\nSEEDVAL 99\n"
                              "THRESHOLD 3.0\n");
    ASSERT_EQ(Run("job"), 0);
    EXPECT_FALSE(std::filesystem::exists("job_sol.qkf"));
    for (const char* f : {"job_sol01.qkf", "job_sol02.qkf", "job_sol03.qkf"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_NE(
        Read_File("job_sol01.qkf").find("Configuration # 1 found by SimAnneal_MultiConf,  cost="),
        std::string::npos);
    // The working list, written to the CIF, is the best configuration.
    Expect_Recovered(Read_Atoms("job_gen.cif", "CIF"), "job_gen.cif");
}

// Term 7: groups of two consecutive fixture reflections, each observed as three times the sum of
// the true moduli; the term against the same sums of cctbx's moduli of the job structure.
TEST_F(Stochar, GroupTermEqualsTheSumsOfIndependentModuli) {
    std::ostringstream groups;
    const auto& refl = fx::Reflections;
    const std::size_t n = std::size(refl) / 2 * 2;
    for (std::size_t i = 0; i < n; i += 2)
        groups << refl[i].h << " " << refl[i].k << " " << refl[i].l << " 0 0 0\n"
               << refl[i + 1].h << " " << refl[i + 1].k << " " << refl[i + 1].l << " "
               << 3.0 * (refl[i].f_true + refl[i + 1].f_true) << " 0.5 0\n";
    Write_File("obs.grp", groups.str());
    Write_File("job.qkf", Structure(true) +
                              "opti fofc-powder 1\nHKL-OBS obs.grp\n"
                              "vary xyz P1 0 1 0.01\nvary xyz O1 0 1 0.01\n" +
                              Anneal_Block(3, 1, 2));
    ASSERT_EQ(Run("job"), 0);
    ASSERT_EQ(stochar::Obs.groups.size(), n / 2);
    const double p1[3] = {0.3974 + 0.021, 0.3677 - 0.013, 0.2800 + 0.017};
    const double o1[3] = {0.3251 - 0.015, 0.4848 + 0.024, 0.1350 - 0.011};
    std::vector<float> v(80, 0.0f);
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(p1[i]), v[3 + i] = static_cast<float>(o1[i]);
    float total = 0.0f;
    stochar::Calc_Total_Cost(v, total);
    double sobs = 0, sfc = 0;
    for (std::size_t i = 0; i < n; ++i) sobs += 3.0 * refl[i].f_true, sfc += refl[i].f_job;
    double c7 = 0;
    for (std::size_t i = 0; i < n; i += 2)
        c7 += std::fabs(3.0 * (refl[i].f_true + refl[i + 1].f_true) -
                        sobs / sfc * (refl[i].f_job + refl[i + 1].f_job));
    c7 *= 100.0 / sobs;
    EXPECT_NEAR(stochar::Cost.value[7], c7, 1e-4 * c7);
    EXPECT_NEAR(total, c7, 1e-4 * c7);
    const std::string out = Read_File("job.out");
    EXPECT_NE(out.find("    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(NEUTRONS)\n"
                       "    ==================================================================="),
              std::string::npos);
    EXPECT_NE(out.find("  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = "), std::string::npos);
}

TEST_F(Stochar, GroupReaderMergesEquivalentMembersAndDropsAnOpenGroup) {
    quarnel::Cell_Type cubic, mono;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{5, 5, 5}, quarnel::Vec3{90, 90, 90}, cubic);
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{9.37f, 6.89f, 9.37f}, quarnel::Vec3{90, 104.3f, 90},
                                mono);
    quarnel::SpaceGroup_Record pm3m, p21c;
    quarnel::Set_SpaceGroup("P m -3 m", pm3m);
    quarnel::Set_SpaceGroup("P 1 21/c 1", p21c);
    auto& obs = stochar::Obs;
    // Three cubic-equivalent members close one group: one reflection, referred to three times.
    Write_File("cubic.grp", "1 0 0 0.0 1.0 0.0\n0 1 0 0.0 1.0 0.0\n0 0 1 250.0 5.0 0.0\n");
    stochar::Read_Observed_Groups("cubic.grp", cubic, pm3m, true, obs.groups, obs.reflections);
    ASSERT_EQ(obs.groups.size(), 1u);
    EXPECT_EQ(obs.groups[0].Gobs, 250.0f);
    EXPECT_EQ(obs.groups[0].SGobs, 5.0f);
    EXPECT_EQ(obs.reflections.Count, 1);
    EXPECT_EQ(obs.groups[0].members, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(obs.sum, 250.0f);
    // In 2/m, (1 2 3) and (-1 2 -3) are one reflection; (0 2 0) sorts first. The last group is
    // still open at the end of the file and is dropped. Records may span lines; the header of
    // an upper-case .INT name is read.
    Write_File("mono.INT",
               "title\n(3i4,2f10.2)\n1.5406 0 0\n1 2 3 0 0 0\n-1 2 -3 90 3 0\n"
               "0 2 0\n 40 2 0\n2 0 0 0 0 0\n");
    stochar::Read_Observed_Groups("mono.INT", mono, p21c, true, obs.groups, obs.reflections);
    EXPECT_TRUE(obs.is_int);
    EXPECT_FLOAT_EQ(obs.wavelength, 1.5406f);
    ASSERT_EQ(obs.groups.size(), 2u);
    ASSERT_EQ(obs.reflections.Count, 2);
    EXPECT_EQ(obs.reflections.Reflections(1).Hkl, (quarnel::IVec3{0, 2, 0}));
    EXPECT_EQ(obs.groups[0].members, (std::vector<int>{2, 2}));
    EXPECT_EQ(obs.groups[1].members, (std::vector<int>{1}));
    EXPECT_EQ(obs.sum, 130.0f);
    // (0 2 0) lies at sin(theta)/lambda 0.1451. A cut at d-min 8 (limit 0.0631) keeps it alone:
    // the first group, whose members are reflection 2, reaches past the list and ends the groups.
    stochar::Apply_Resolution_Cut(8.0f, true);
    EXPECT_EQ(obs.reflections.Count, 1);
    EXPECT_TRUE(obs.groups.empty());
    EXPECT_EQ(obs.sum, 0.0f);
    Write_File("small.grp", "0 2 0 40 2 0\n1 2 3 0 0 0\n-1 2 -3 90 3 0\n");
    stochar::Read_Observed_Groups("small.grp", mono, p21c, true, obs.groups, obs.reflections);
    EXPECT_FALSE(obs.is_int);
    stochar::Apply_Resolution_Cut(8.0f, true);
    EXPECT_EQ(obs.reflections.Count, 1);
    ASSERT_EQ(obs.groups.size(), 1u);
    EXPECT_EQ(obs.sum, 40.0f);
}

TEST_F(Stochar, VestaProjectTakesBoundsBondsAndPolyhedraFromTheViewerCommands) {
    const std::string job = Structure(false) +
                            "opti dis-restr\nDFIX 1.5 0.1 P1 O1\n"
                            "vary xyz P1 0 1 0.01\n" +
                            Anneal_Block(2, 1, 2);
    const std::string head =
        "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n   file generated by stochar\n \n"
        "IMPORT_STRUCTURE\n";
    const std::string tail =
        "  0 0 0 0\n \nSTYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\n";
    struct Case {
        std::string name, qvs, body;
    };
    const std::vector<Case> cases = {
        {"given", "QVS_CMD CONN Si O 0.0 2.0;POLY Si;BOX -0.2 1.2 -0.2 1.2 -0.2 1.2\n",
         "BOUND\n -0.2 1.2 -0.2 1.2 -0.2 1.2\n  0   0   0   0  0\nSBOND\n"
         "  1  Si O 0.0 2.0  0  1  1  0  1\n" +
             tail + "POLYS  1\n"},
        {"none", "",
         "BOUND\n    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n  0   0   0   0  0\n"
         "SBOND\n" +
             tail + "POLYS  0\n"},
        // "box" is found in upper case and written as given; a polyhedron of another species
        // leaves the bond's value at 0.
        {"lower", "QVS_CMD conn P O 0 1.8; box 0 1 0 1 0 1;poly Ca\n",
         "BOUND\n 0 1 0 1 0 1\n  0   0   0   0  0\nSBOND\n  1  P O 0 1.8  0  1  0  0  1\n" + tail +
             "POLYS  1\n"},
    };
    for (const Case& c : cases) {
        Write_File(c.name + ".qkf", job + c.qvs);
        ASSERT_EQ(Run(c.name), 0) << c.name;
        EXPECT_EQ(Read_File(c.name + ".vesta"), head + c.name + "_gen.cif\n \n \n" + c.body)
            << c.name;
    }
}

// Terms 10 and 11: an observed profile whose points take consecutive fixture reflections with
// known coefficients, in the order of an integrated-intensity file (which keeps its order). The
// terms against the same sums of cctbx's moduli of the job structure, and the profile file.
TEST_F(Stochar, ProfileTermsEqualTheSumsOfIndependentModuli) {
    const auto& refl = fx::Reflections;
    const int nr = 40;
    const double lambda = 1.54, a = 9.3717, b = 6.8859, c = 9.3717, beta = 104.3 * M_PI / 180;
    std::ostringstream obs;
    obs << "fixture reflections\n(3i4,2f12.4,3f8.2,f10.4)\n" << lambda << " 0 0\n";
    obs.precision(9);
    for (int r = 0; r < nr; ++r) {
        const double h = refl[r].h, k = refl[r].k, l = refl[r].l;
        const double q =
            (h * h / (a * a) + l * l / (c * c) - 2 * h * l * std::cos(beta) / (a * c)) /
                (std::sin(beta) * std::sin(beta)) +
            k * k / (b * b);
        const double tt = 2 * std::asin(lambda * std::sqrt(q) / 2) * 180 / M_PI;
        obs << refl[r].h << " " << refl[r].k << " " << refl[r].l << " " << refl[r].f_true
            << " 0.1 0 0 0 " << tt << "\n";
    }
    Write_File("obs.int", obs.str());
    // Point i takes reflections i+1 .. i+3 (1-based) with coefficients 0.5, 1, 0.25.
    const int np = nr - 3;
    const double coef[3] = {0.5, 1.0, 0.25};
    std::vector<double> yobs(np), ycal_job(np);
    std::ostringstream spr;
    spr << "! Npoi  Neff x-unit\n"
        << std::setw(6) << np << std::setw(6) << nr << "     0\n"
        << "! header\n! contributions\n";
    double syobs = 0;
    for (int i = 0; i < np; ++i) {
        double t = 0, j = 0;
        for (int m = 0; m < 3; ++m) {
            t += coef[m] * refl[i + m].f_true * refl[i + m].f_true;
            j += coef[m] * refl[i + m].f_job * refl[i + m].f_job;
        }
        yobs[i] = 2.0 * t;
        ycal_job[i] = j;
        syobs += yobs[i];
        char line[200];
        std::snprintf(line, sizeof line, "%6d%6d%6d%6d%12.3f%12.3f%12.3f%12.3f%12.3f\n", i + 1,
                      i + 1, i + 1, i + 3, yobs[i], 4.0, 0.0, 0.0, 10.0 + 0.1 * i);
        spr << line << std::string(24, ' ');
        for (double x : coef) {
            std::snprintf(line, sizeof line, "%12.4f", x);
            spr << line;
        }
        spr << "\n";
    }
    Write_File("obs.spr", spr.str());
    const std::string vary = "vary xyz P1 0 1 0.01\nvary xyz O1 0 1 0.01\n";
    const double p1[3] = {0.3974 + 0.021, 0.3677 - 0.013, 0.2800 + 0.017};
    const double o1[3] = {0.3251 - 0.015, 0.4848 + 0.024, 0.1350 - 0.011};
    std::vector<float> v(80, 0.0f);
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(p1[i]), v[3 + i] = static_cast<float>(o1[i]);
    double sjob = 0;
    for (double y : ycal_job) sjob += y;
    const double s = syobs / sjob;
    double absdev = 0, chi2 = 0, chi2_mean = 0;
    for (int i = 0; i < np; ++i) {
        const double d = yobs[i] - s * ycal_job[i];
        absdev += std::fabs(d);
        chi2 += d * d / 4.0;
        const double y = (yobs[i] + 2 * s * ycal_job[i]) / 3;
        chi2_mean += d * d / (0.04 * y * y + 4.0);
    }
    struct Case {
        std::string keys;
        int term;
        double expected;
    };
    const std::vector<Case> cases = {
        {"opti powder_profile\n", 10, 100.0 * absdev / syobs},
        {"opti powder_wprofile\nWEIGHT 0\n", 11, chi2 / (np - 6)},
        {"opti powder_wprofile\nWEIGHT 2\n", 11, chi2_mean / (np - 6)},
    };
    for (const Case& k : cases) {
        Write_File("job.qkf", Structure(true) + k.keys + "HKL-OBS obs.int\nPROFILE-OBS obs\n" +
                                  vary + Anneal_Block(3, 1, 2));
        ASSERT_EQ(Run("job"), 0) << k.keys;
        ASSERT_EQ(stochar::Obs.profile.Npoi, np) << k.keys;
        float total = 0.0f;
        stochar::Reset_Cost_Function();
        stochar::Calc_Total_Cost(v, total);
        EXPECT_NEAR(stochar::Cost.value[k.term], k.expected, 1e-4 * k.expected) << k.keys;
    }
    // The profile file of the last run: the header, the points and the reflections' lines.
    const std::string prf = Read_File("job.prf");
    EXPECT_TRUE(prf.starts_with(" Observed and calculated profiles at the end of stoch\n  1" +
                                std::string(7 - std::to_string(np).size(), ' ') +
                                std::to_string(np) + "     1.54000     1.54000"));
    EXPECT_NE(prf.find(" 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"),
              std::string::npos);
    EXPECT_NE(prf.find("\t        \t        \t        \t        \t       0\t("), std::string::npos);
}

// After a good run of the job, each kind of bad input ends with status 1 and its message and
// leaves every output of the good run as it was.
TEST_F(Stochar, BadInputLeavesTheOutputsOfAGoodRun) {
    failed_runs::Dotted_Folder folder;
    Write_Observations("obs.hkl");
    Write_File("zero.hkl", "1 0 0 0.0 0.1\n0 1 1 0.0 0.1\n");
    Write_File("cut.hkl", "1 0 0 10.0 0.1\n0 1 1 5.0\n1 1 1 3.0 0.1\n");
    Write_File("nan.hkl", "1 0 0 10.0 0.1\n0 1 1 NaN 0.1\n");
    std::filesystem::create_directory("folder.hkl");
    const std::string vary = "vary xyz P1 0 1 0.01\n";
    const std::string good = Structure(true) + "opti fobs-fcal 1\nHKL-OBS obs.hkl\n" + vary +
                             "QVS_CMD BOX -0.1 1.1 -0.1 1.1 -0.1 1.1\n" + Anneal_Block(1);
    Write_File("job.qkf", good);
    ASSERT_EQ(Run("job"), 0);
    const auto before = failed_runs::Snapshot();
    ASSERT_TRUE(before.count("job.out") && before.count("job_sol.qkf") &&
                before.count("job_gen.cif") && before.count("job.qvs"));
    const struct {
        std::string job, console_line;
    } cases[] = {
        {"", "The file job.qkf contains nothing"},
        {good.substr(0, good.find("Atom O1") + 12), "Error reading Coordinates of atom:O1"},
        {Structure(true) + "opti fobs-fcal 1\nHKL-OBS obs.hkl\n" + vary,
         " => No Simulated Annealing conditions in input file"},
        {Structure(true) + "opti fobs-fcal\nHKL-OBS obs.hkl\n" + vary + "sim_ann\n",
         " => No Simulated Annealing conditions in input file"},
        {Structure(true) + vary + Anneal_Block(1), " => Cost_Error:"},
        {Structure(true) + "opti fobs-fcal\nHKL-OBS zero.hkl\n" + vary + Anneal_Block(1),
         " => Cost_Error: the sum of the observed values (Sobs) is zero"},
        // Found after its leading blanks, but the name comes from column 9 as written.
        {Structure(true) + "opti fobs-fcal\n   HKL-OBS obs.hkl\n" + vary + Anneal_Block(1),
         " => No hkl-file (or wrong name!) has been provided!"},
        {Structure(true) + "opti fobs-fcal\ndis-restr\nHKL-OBS   none.hkl\n" + vary +
             Anneal_Block(1),
         " => No hkl-file (or wrong name!) has been provided!"},
        {Structure(true) + "opti fobs-fcal\nHKL-OBS folder.hkl\n" + vary + Anneal_Block(1),
         " => No hkl-file (or wrong name!) has been provided!"},
        {Structure(true) + "opti fobs-fcal\nHKL-OBS cut.hkl\n" + vary + Anneal_Block(1),
         "Reflection that begins on one line and ends inside a later one, whose other numbers "
         "would be lost: line 3 of cut.hkl"},
        {Structure(true) + "opti fobs-fcal\nHKL-OBS nan.hkl\n" + vary + Anneal_Block(1),
         "line 2 of nan.hkl"},
        {Structure(true) + "opti powder_profile\nHKL-OBS obs.hkl\nPROFILE-OBS none\n" + vary +
             Anneal_Block(1),
         " => No profile-file (or wrong name!) has been provided!"},
        {Structure(true) + "opti dis-restr\nDFIX 1.9 0.1 P1 O1\nvary xyz Zn9 0 1 0.1\n" + vary +
             Anneal_Block(1),
         "Zn9"},
        {Structure(true) + "opti dis-restr\nDFIX 1.9 0.1 P1 O1\n" + Anneal_Block(1),
         " => No parameter is refined"},
        {Structure(true) + "opti dis-restr\nDFIX 1.9 0.1 P1 O1\n" + vary +
             "SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 1 4 4 0.01\n",
         " Too many thermalization cycles"},
        {Structure(true) + "opti dis-restr\nDFIX 1.9 0.1 P1 O1\n" + vary +
             "SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 31 4 0 0.01\n",
         " => Wrong number of configurations!"},
        {Structure(true) + "opti anti_bump\ndamin O P 1.5\n" + vary + Anneal_Block(1),
         "Some anti-bump relations are badly written!"},
        {Structure(true) + "opti fobs-fcal 1\nradi xray\nwave 0\nHKL-OBS obs.hkl\n" + vary +
             Anneal_Block(1),
         " => The wave directive needs a wavelength above 0 (angstrom)\n    line 11 of job.qkf: "
         "wave 0"},
        {Structure(true) + "opti fobs-fcal 1\nradi xray\nwave -1.5406\nHKL-OBS obs.hkl\n" + vary +
             Anneal_Block(1),
         "line 11 of job.qkf: wave -1.5406"},
        {Structure(true) + "opti fobs-fcal 1\nradi xray\nwave 1.54x\nHKL-OBS obs.hkl\n" + vary +
             Anneal_Block(1),
         " => The wave directive needs a wavelength above 0 (angstrom)\n    line 11 of job.qkf: "
         "wave 1.54x"},
    };
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& c : cases) all.emplace_back(c.job, c.console_line);
    // A decimal comma reads as two numbers, 1 and 5406: the second is no second wavelength
    // (within a tenth of the first) and no ratio (0 to 1), and 1 is no wavelength either.
    for (const char* wave : {"wave 1,5406", "wave 1.5406 2.0", "wave 1.5406 1.5444 0.5 0.5"})
        all.emplace_back(
            Structure(true) + "opti fobs-fcal 1\nradi xray\n" + wave + "\nHKL-OBS obs.hkl\n" +
                vary + Anneal_Block(1),
            " => The values of the wave directive after the wavelength are no second wavelength "
            "or ratio (a wavelength within a tenth of the first, a ratio from 0 to 1; a decimal "
            "comma reads as two values)\n    line 11 of job.qkf: " +
                std::string(wave));
    // A seed that cannot be read is refused with its line, never replaced by the clock's.
    for (const char* seed : {"abc", "2147483648", "99999999999"}) {
        const std::string job = Structure(true) + "opti dis-restr\nDFIX 1.9 0.1 P1 O1\n" + vary +
                                "SIM_ANN\nTEMPARM 1 0.9 2\nALGOR_T 0 1 4 0 0.01\n";
        const int line = static_cast<int>(std::count(job.begin(), job.end(), '\n')) + 1;
        all.emplace_back(job + "SEEDVAL " + seed + "\n",
                         " => The seed is not a whole number of at most 10 digits (Error in line: "
                         "SEEDVAL seed)\n    line " +
                             std::to_string(line) + " of job.qkf: SEEDVAL " + seed);
    }
    for (const auto& c : all) {
        SCOPED_TRACE(c.first.substr(c.first.size() > 80 ? c.first.size() - 80 : 0));
        Write_File("job.qkf", c.first);
        console_test::Console_Capture cap("");  // no Enter at all: the end of input ends the wait
        EXPECT_EQ(Run("job"), 1);
        EXPECT_NE(cap.text().find(c.second), std::string::npos) << cap.text();
        EXPECT_EQ(failed_runs::Changed_Outputs(before, "job.qkf"), std::vector<std::string>{});
    }
    // A job that does not exist makes nothing either.
    console_test::Console_Capture cap("");
    EXPECT_EQ(Run("missing"), 1);
    EXPECT_NE(cap.text().find(" File: missing.cif (or .qkf) does not exist!"), std::string::npos);
}

// Every numeric value of the directives, the driver's keys and the annealing block, with a
// number that cannot be used in its place: status 1 within a second, naming the line, and no
// file made.
TEST_F(Stochar, NumbersThatCannotBeUsedAreRefused) {
    failed_runs::Dotted_Folder folder;
    Write_Observations("obs.hkl");
    const std::string vary = "vary xyz P1 0 1 0.01\n";
    const std::string obs = "HKL-OBS obs.hkl\n";
    struct Field {
        std::string keys;               // the job's lines after the structure; {} is the field
        std::vector<std::string> also;  // further values refused there (0, negatives)
    };
    const std::vector<std::string> no_sign = {"0", "-1"};
    const Field fields[] = {
        {"opti fobs-fcal {}\n" + obs, {"-1"}},
        {"opti bvs_coulomb 1 {}\n", {"-1"}},
        {"opti dis-restr\ndmax {}\n", no_sign},
        {"opti dis-restr\ntol {}\n", no_sign},
        {"opti fobs-fcal\nradi xray\nwave {}\n" + obs, no_sign},
        {"opti fobs-fcal\n" + obs + "MIN-DSPACING {}\n", {"-1"}},
        {"opti anti_bump\ndamin O P {} 6\n", no_sign},
        {"opti anti_bump\ndamin O P 1.5 {}\n", no_sign},
        {"coor {} 4 1 3 3\nopti coordination\n", {"-1"}},
        {"opti dis-restr\n", {}},  // the annealing block below
    };
    const std::string anneal_fields[] = {"SIM_ANN\nTEMPARM {} 0.9 2\nALGOR_T 0 1 4 0 0.01\n",
                                         "SIM_ANN\nTEMPARM 2 {} 2\nALGOR_T 0 1 4 0 0.01\n",
                                         "SIM_ANN\nTEMPARM 2 0.9 {}\nALGOR_T 0 1 4 0 0.01\n",
                                         "SIM_ANN\nTEMPARM 2 0.9 2\nALGOR_T 0 {} 4 0 0.01\n",
                                         "SIM_ANN\nTEMPARM 2 0.9 2\nALGOR_T 0 1 {} 0 0.01\n",
                                         "SIM_ANN\nTEMPARM 2 0.9 2\nALGOR_T 0 1 4 {} 0.01\n",
                                         "SIM_ANN\nTEMPARM 2 0.9 2\nALGOR_T 0 1 4 0 {}\n"};
    std::vector<std::pair<std::string, std::vector<std::string>>> jobs;
    for (const auto& f : fields) {
        if (f.keys == "opti dis-restr\n") continue;
        jobs.push_back(
            {Structure(true) + f.keys + "DFIX 1.9 0.1 P1 O1\n" + vary + Anneal_Block(1), f.also});
    }
    // Counts of the annealing block where 0 and negatives make no sense: the configurations and
    // the cycles per temperature.
    const std::vector<std::vector<std::string>> anneal_also = {{},      {}, {}, no_sign,
                                                               no_sign, {}, {}};
    for (std::size_t i = 0; i < std::size(anneal_fields); ++i)
        jobs.push_back(
            {Structure(true) + "opti dis-restr\nDFIX 1.9 0.1 P1 O1\n" + vary + anneal_fields[i],
             anneal_also[i]});
    for (const auto& [job, also] : jobs) {
        std::vector<std::string> values = failed_runs::Non_Finite;
        values.insert(values.end(), failed_runs::Beyond_Int.begin(), failed_runs::Beyond_Int.end());
        values.insert(values.end(), also.begin(), also.end());
        for (const auto& v : values) {
            std::string text = job;
            text.replace(text.find("{}"), 2, v);
            // A wavelength, weight or distance of 2147483648 is a number the reader can hold:
            // those fields refuse it by their own limits or not at all.
            SCOPED_TRACE(text.substr(text.find("Atom O2")));
            Write_File("job.qkf", text);
            console_test::Console_Capture cap("");
            const failed_runs::Cpu_Stopwatch clock;
            const int status = Run("job");
            EXPECT_LT(clock.seconds(), 1.0);
            const bool large = v == "2147483648" || v == "-2147483649";
            if (!large || status != 0) {
                EXPECT_EQ(status, 1) << cap.text();
                EXPECT_NE(cap.text().find("job.qkf"), std::string::npos) << cap.text();
                EXPECT_FALSE(std::filesystem::exists("job.out"));
            }
            for (const char* out : {"job.out", "job_sol.qkf", "job_gen.cif"})
                std::filesystem::remove(out);
        }
    }
}

// A code longer than the 132 characters the viewer's file name was once cut at, with a dot
// ".qvs" in a folder of its path, names every output of the run whole; the viewer commands past
// column 132 of QVS_CMD reach the viewer's file.
TEST(Stochar_Long_Names, TheCodeAndTheViewerCommandsAreTakenWhole) {
    const std::string commands =
        "CONN P O 0.0 2.0;POLY P;CONN Ca O 0.0 2.6;CONN Ca F 0.0 2.6;CONN O O 0.0 2.9;"
        "CONN P F 0.0 3.0;CONN F F 0.0 3.1;BOX -0.2 1.2 -0.2 1.2 -0.2 1.2;POLY Ca";
    ASSERT_GT(commands.size(), 132u);
    const struct {
        const char* what;
        bool typed;
    } cases[] = {{"argument", false}, {"prompt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        long_names::Long_Folder folder;
        std::filesystem::create_directories("view.qvs.d");
        const std::string code = folder.file("view.qvs.d/apatite.v2.job");
        ASSERT_GT(code.size(), 300u);
        Write_Observations(code + ".hkl");
        Write_File(code + ".qkf", Structure(true) + "opti fobs-fcal 1\nHKL-OBS " + code +
                                      ".hkl\nvary xyz P1 0.2 0.6 0.05\nQVS_CMD " + commands + "\n" +
                                      Anneal_Block(7));
        const auto before = long_names::Files_Below(folder.top());
        int status = 0;
        {
            console_test::Console_Capture console(c.typed ? code + "\n\n" : "\n");
            status = c.typed ? stochar::Main_Anneal_Structure({})
                             : stochar::Main_Anneal_Structure({code});
        }
        EXPECT_EQ(status, 0);
        const auto made = long_names::Made(before, long_names::Files_Below(folder.top()));
        for (const char* output : {".qvs", ".out", "_sol.qkf", "_gen.cif"})
            EXPECT_TRUE(made.contains(code + output)) << output;
        for (const std::string& f : made) EXPECT_EQ(f.rfind(code, 0), 0u) << f;
        EXPECT_TRUE(
            Read_File(code + ".qvs").ends_with("BOX -0.2 1.2 -0.2 1.2 -0.2 1.2\nPOLY Ca\n!\n"))
            << Read_File(code + ".qvs");
    }
}

}  // namespace

// A small seeded run keeps its listing: the heading, the metric, group and atom information, the
// cost terms, the annealing conditions, every temperature's line, the best configuration and
// the final agreement listing, line for line (the CPU times masked). The agreement lines were
// checked against their layout by hand when the file was made; a change anywhere shows here.
TEST_F(Stochar, SmallSeededRunKeepsItsListing) {
    const std::string golden = std::string(TEST_DATA_DIR) + "/golden/";
    Write_File("small.qkf", Read_File(golden + "small.qkf"));
    Write_File("small.hkl", Read_File(golden + "small.hkl"));
    ASSERT_EQ(Run("small"), 0);
    std::istringstream out(Read_File("small.out"));
    std::string masked, line;
    while (std::getline(out, line))
        masked +=
            (line.starts_with("  CPU-Time: ") ? std::string("  CPU-Time: (masked)") : line) + "\n";
    EXPECT_EQ(masked, Read_File(golden + "small.out.golden"));
}
