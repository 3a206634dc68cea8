#pragma once
// Small single-crystal jobs for the tests of the global searches and of the simulation: a
// neutron job in the short form of the control file, one phase of P 21 21 21 with an iron and
// an oxygen atom (six free coordinates), run through the run sequence in a scratch folder.
// Cry 4 simulates its F^2 into <code>.int; Cry 3 and +-2 search the coordinates against a
// .int file given as the phase's reflections.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace search_test {

// The true model.
inline constexpr float True_Fe[3] = {0.12f, 0.23f, 0.34f};
inline constexpr float True_O[3] = {0.41f, 0.05f, 0.77f};

struct Search_Spec {
    int cry = 4;
    int ncy = 1;
    // Positions written in the control file, and codes of the six coordinates (0 fixed).
    float fe[3] = {True_Fe[0], True_Fe[1], True_Fe[2]};
    float o[3] = {True_O[0], True_O[1], True_O[2]};
    bool coded = false;
    std::string group = "P 21 21 21";
    std::string cell = "  5.100000  6.200000  7.300000  90.000000  90.000000  90.000000";
    int job = 1;  // 1 neutrons, 0 X-rays
    int ls2 = 0;
    int ipr = 0;  // -1: the search fits the points of <code>.spr
    float thmax = 70.0f;
    // Further phases (Cry 4): their whole blocks, after the first.
    std::vector<std::string> more_phases;
    std::string atoms_override;  // replaces the atom records when given
    int nat = 2;
    int jbt = 0;
    int isy = 0;
    // Lines after the space-group line: the symmetry block of a phase whose Isy is not 0.
    std::string symmetry;
    // The basis-function coefficients whose real/imaginary switch is annealed.
    std::vector<int> switches;
    // Annealing records.
    float T_ini = 40.0f, anneal = 0.85f, accept = 0.002f;
    int num_temps = 40, num_thcyc = 2, initconf = 0, seed = 3471;
    int ncyclm = 30, nsolu = 3, num_ref = 0, nscalef = 1, nalgor = 0;
    // Limits lines: parameter, low, high, step, boundary.
    struct Limit {
        int n;
        float low, high, step;
        int bound;
        const char* name;
    };
    std::vector<Limit> limits = {{1, 0, 1, 0.1f, 1, "X_Fe1"}, {2, 0, 1, 0.1f, 1, "Y_Fe1"},
                                 {3, 0, 1, 0.1f, 1, "Z_Fe1"}, {4, 0, 1, 0.1f, 1, "X_O1"},
                                 {5, 0, 1, 0.1f, 1, "Y_O1"},  {6, 0, 1, 0.1f, 1, "Z_O1"}};
    bool write_limits = true;
};

inline std::string F(double v, const char* fmt) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}
inline std::string I(int v, const char* fmt) {
    char b[32];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

inline std::string Zid_Text(const Search_Spec& j) {
    const int nre = j.cry == 4 ? 0 : static_cast<int>(j.limits.size());
    std::string z = "Search test job\n";
    z += "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
    z += I(j.job, "%4d") + "   0" + I(1 + static_cast<int>(j.more_phases.size()), "%4d") +
         "   0   0   0   0   0   0   0   0   0   0" + I(nre, "%4d") + I(j.cry, "%4d") +
         "   0   0   0   0\n";
    z += "!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
    z += I(j.ipr, "%4d") + "   0   1   0   0   0" + I(j.ls2, "%4d") +
         "   0   0   0  10   0   0   0   0   0   0\n";
    z += "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
    z += I(j.ncy, "%4d") + "  0.01  1.00  1.00  1.00  1.00      0.0000     0.0000" +
         F(j.thmax, "%11.4f") + "   0.000   0.000\n";
    z += I(j.coded ? 6 : 0, "%8d") + "    !Number of refined parameters\n";
    z += "!-------------------------------------------------------------------------------\n";
    z += "Search phase\n";
    z += "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n";
    z += I(j.nat, "%4d") + "   0   0 0.0 0.0 1.0" + I(j.jbt, "%4d") + "   4" + I(j.isy, "%4d") +
         "   0   0         0.000   0   0   1\n";
    z += "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Dom\n";
    z += "   0   0   0   0   0   0 1.0000 1.0000 0.0000 0.0000      0       0       0     0\n";
    z += j.group + "                <--Space group symbol\n";
    z += j.symmetry;
    z += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    if (!j.atoms_override.empty()) {
        z += j.atoms_override;
    } else {
        const char* c1 = j.coded ? "                 11.00    21.00    31.00     0.00     0.00\n"
                                 : "                  0.00     0.00     0.00     0.00     0.00\n";
        const char* c2 = j.coded ? "                 41.00    51.00    61.00     0.00     0.00\n"
                                 : "                  0.00     0.00     0.00     0.00     0.00\n";
        z += "Fe1    FE    " + F(j.fe[0], "%9.5f") + F(j.fe[1], "%9.5f") + F(j.fe[2], "%9.5f") +
             "  0.3000   1.00000   0   0   0    0\n" + c1;
        z += "O1     O     " + F(j.o[0], "%9.5f") + F(j.o[1], "%9.5f") + F(j.o[2], "%9.5f") +
             "  0.5000   1.00000   0   0   0    0\n" + c2;
    }
    z += "! Scale1  Scale2  Scale3  Scale4  Scale5  Scale6  NumScaleFact\n";
    z += "   1.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1\n";
    z += "    0.00    0.00    0.00    0.00    0.00    0.00\n";
    z += "! Ext1    Ext2    Ext3    Ext4    Ext5    Ext6    Ext7   Ext-Model\n";
    z += "  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   0\n";
    z += "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n";
    z += "!     a          b         c        alpha      beta       gamma\n";
    z += j.cell + "\n";
    z += "    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
    z += "! x-Lamb/2 and four more\n";
    z += "  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    z += "   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    for (const std::string& block : j.more_phases) z += block;
    if (nre > 0 && j.write_limits) {
        z += "!  Limits for selected parameters:\n";
        for (const auto& l : j.limits)
            z += I(l.n, "%4d") + F(l.low, "%12.4f") + F(l.high, "%12.4f") + F(l.step, "%12.4f") +
                 I(l.bound, "%4d") + "  " + l.name + "\n";
    }
    if (j.cry == 2 || j.cry == -2) {
        z += "! Nconfg   Nsolu  Num_Ref  Nscalef\n";
        z += I(j.ncyclm, "%8d") + I(j.nsolu, "%8d") + I(j.num_ref, "%8d") + I(j.nscalef, "%8d") +
             (j.seed != 0 ? I(j.seed, "%8d") : std::string()) + "\n";
    } else if (j.cry == 3 || j.cry == -3) {
        z += "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random\n";
        z += F(j.T_ini, "%9.5f") + F(j.anneal, "%9.4f") + F(j.accept, "%9.5f") +
             I(j.num_temps, "%9d") + I(j.num_thcyc, "%9d") + I(j.initconf, "%9d") +
             I(j.seed, "%13d") + "\n";
        z += "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n";
        z += I(j.ncyclm, "%8d") + I(j.nsolu, "%8d") + I(j.num_ref, "%8d") + I(j.nscalef, "%8d") +
             I(j.nalgor, "%8d") + "\n";
        z += "! ISwap     Var-Real/Imag\n";
        z += "       0" + I(static_cast<int>(j.switches.size()), "%8d") + "\n";
        if (!j.switches.empty()) {
            z += "! Coefficients for Real/Imag switch\n";
            for (int c : j.switches) z += I(c, "%4d");
            z += "\n";
        }
    }
    if (j.cry == 4) {
        z += "! Parameters for Single X-tal calculations\n";
        z += "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n";
        z += "  1.0000       0       0   0.00000   0.00000    0\n";
    }
    return z;
}

// Whether the atoms hold the true model to within tol, modulo the origins of P 21 21 21 (the
// eight half-translations), the enantiomorph (F^2 of neutrons without anomalous scattering does
// not tell the two apart) and the symmetry images of each atom.
inline bool Holds_True_Model(float tol) {
    const float truth[2][3] = {{True_Fe[0], True_Fe[1], True_Fe[2]},
                               {True_O[0], True_O[1], True_O[2]}};
    auto near = [tol](float a, float b) {
        float d = std::fmod(std::abs(a - b), 1.0f);
        return std::min(d, 1.0f - d) <= tol;
    };
    for (int sign : {1, -1})
        for (int o = 0; o < 8; ++o) {
            const float shift[3] = {0.5f * (o & 1), 0.5f * ((o >> 1) & 1), 0.5f * ((o >> 2) & 1)};
            bool all = true;
            for (int a = 0; a < 2 && all; ++a) {
                float t[3];
                for (int c = 0; c < 3; ++c) t[c] = sign * truth[a][c] + shift[c];
                // x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z.
                const float images[4][3] = {{t[0], t[1], t[2]},
                                            {-t[0] + 0.5f, -t[1], t[2] + 0.5f},
                                            {-t[0], t[1] + 0.5f, -t[2] + 0.5f},
                                            {t[0] + 0.5f, -t[1] + 0.5f, -t[2]}};
                bool found = false;
                for (const auto& im : images) {
                    bool same = true;
                    for (int c = 0; c < 3; ++c)
                        same = same && near(engine::Atom_Arrays.xl(a + 1, c + 1), im[c]);
                    found = found || same;
                }
                all = found;
            }
            if (all) return true;
        }
    return false;
}

inline std::string Positions() {
    std::string s;
    for (int a = 1; a <= 2; ++a)
        s += F(engine::Atom_Arrays.xl(a, 1), " %.4f") + F(engine::Atom_Arrays.xl(a, 2), " %.4f") +
             F(engine::Atom_Arrays.xl(a, 3), " %.4f") + ";";
    return s;
}

class Search_Job : public ::testing::Test {
  protected:
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;

    // Writes <code>.zid (and, when given, the .int text as the phase's reflections) and runs
    // it; the message of the run's stop, empty when it ends normally.
    std::string Run(const std::string& code, const Search_Spec& job,
                    const std::string& int_text = "") {
        return Run_Text(code, Zid_Text(job), int_text);
    }
    std::string Run_Text(const std::string& code, const std::string& zid,
                         const std::string& int_text = "") {
        console_test::Write_File(code + ".zid", zid);
        if (!int_text.empty()) console_test::Write_File(code + "1.hkl", int_text);
        return job_test::Run_Code_With_Data(code);
    }
    // The simulated F^2 of the true model, as an .int text.
    std::string Simulated() {
        Search_Spec s;
        EXPECT_EQ(Run("sim", s), "");
        return console_test::Read_File("sim.int");
    }
};

}  // namespace search_test
