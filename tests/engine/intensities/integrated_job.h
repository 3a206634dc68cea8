#pragma once
// Small single-crystal jobs for the tests of integrated intensities: one pattern in the short
// form of the control file (Cry 1), each phase one iron atom (or the atoms given), the .int
// files written beside it, run through the run sequence in a scratch folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/run_code.h"
#include "support/console_files.h"

namespace integrated_test {

struct Phase_Spec {
    std::string name = "Test phase";
    std::string group = "P 1";
    std::string cell = "  4.000000  5.000000  6.000000  90.000000  90.000000  90.000000";
    // Atom records with their code lines.
    std::string atoms =
        "Fe1    FE      0.00000  0.00000  0.00000  0.0000   1.00000   0   0   0    0\n"
        "                  0.00     0.00     0.00     0.00     0.00\n";
    int nat = 1;
    int jbt = 0;  // the phase kind
    int isy = 0;
    // Lines after the space-group line: the symmetry block of a phase whose Isy is not 0.
    std::string symmetry;
    float scale = 1.0f;
    float scale_code = 0.0f;
    float rmub = 0.0f, rmuc = 0.0f;
    int domains = 0;
    // Scale2 .. Scale6 (the twin fractions of domains 1 .. 5) and their codes.
    std::string more_scales = "  0.0000  0.0000  0.0000  0.0000  0.0000";
    std::string more_codes = "    0.00    0.00    0.00    0.00    0.00";
    std::string extinction = "  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   0";
    std::string extinction_codes = "    0.00    0.00    0.00    0.00    0.00    0.00    0.00";
    std::string lambda2 = "  0.00000  0.00000  0.00000  0.00000  0.00000";
    std::string lambda2_codes = "   0.0000   0.0000   0.0000   0.0000   0.0000";
    // Propagation vectors, one "kx ky kz" text each.
    std::vector<std::string> kvectors;
};

struct Job_Spec {
    int job = 1;  // 1 neutrons, 0 X-rays
    int iwg = 0;
    // The WGHT record of weighting scheme 3 (Iwg 3), which follows the job record.
    std::string wght;
    int npar = 0;
    int ncy = 1;
    int fou = 0, prf = 0, hkl = 0;
    int cry = 1;
    float thmax = 0.0f;  // the upper limit of a simulation's generated reflections
    // Records after the phases (a simulation's single-crystal record, Cry 4).
    std::string after_phases;
    std::vector<Phase_Spec> phases{Phase_Spec{}};
};

inline std::string Zid_Text(const Job_Spec& j) {
    auto f = [](float v, const char* fmt) {
        char b[32];
        std::snprintf(b, sizeof b, fmt, v);
        return std::string(b);
    };
    auto i = [](int v, const char* fmt) {
        char b[32];
        std::snprintf(b, sizeof b, fmt, v);
        return std::string(b);
    };
    std::string z = "Integrated-intensity test job\n";
    z += "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
    z += i(j.job, "%4d") + "   0" + i(static_cast<int>(j.phases.size()), "%4d") +
         "   0   0   0   0   0" + i(j.iwg, "%4d") + "   0   0   0   0   0" + i(j.cry, "%4d") +
         "   0   0   0   0\n";
    if (!j.wght.empty()) z += j.wght + "\n";
    z += "!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
    z += "   0   0   1   0   0   0   0   0   0" + i(j.prf, "%4d") + "  10   0   0" +
         i(j.hkl, "%4d") + i(j.fou, "%4d") + "   0   0\n";
    z += "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
    z += i(j.ncy, "%4d") + "  0.01  1.00  1.00  1.00  1.00      0.0000     0.0000" +
         f(j.thmax, "%11.4f") + "   0.000   0.000\n";
    z += i(j.npar, "%8d") + "    !Number of refined parameters\n";
    for (const Phase_Spec& p : j.phases) {
        z += "!-------------------------------------------------------------------------------\n";
        z += p.name + "\n";
        z += "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n";
        z += i(p.nat, "%4d") + "   0   0 0.0 0.0 1.0" + i(p.jbt, "%4d") + "   4" + i(p.isy, "%4d") +
             "   0   0         0.000" + i(static_cast<int>(p.kvectors.size()), "%4d") +
             "   0   1\n";
        z +=
            "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua   RMub   RMuc   Jtyp  Nsp_Ref Ph_Shift N_Dom\n";
        z += "   0   0   0   0   0   0 1.0000 1.0000" + f(p.rmub, "%7.4f") + f(p.rmuc, "%7.4f") +
             "      0       0       0" + i(p.domains, "%6d") + "\n";
        z += p.group + "                <--Space group symbol\n";
        z += p.symmetry;
        z += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
        z += p.atoms;
        z += "! Scale1  Scale2  Scale3  Scale4  Scale5  Scale6  NumScaleFact\n";
        z += f(p.scale, "%9.4f") + p.more_scales + (p.domains != 0 ? "\n" : "   1\n");
        z += f(p.scale_code, "%8.2f") + p.more_codes + "\n";
        z += "! Ext1    Ext2    Ext3    Ext4    Ext5    Ext6    Ext7   Ext-Model\n";
        z += p.extinction + "\n" + p.extinction_codes + "\n";
        z += "!     a          b         c        alpha      beta       gamma\n";
        z += p.cell + "\n";
        z += "    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
        z += "! x-Lamb/2 and four more\n";
        z += p.lambda2 + "\n" + p.lambda2_codes + "\n";
        for (const std::string& k : p.kvectors) z += k + "\n  0.00  0.00  0.00\n";
    }
    z += j.after_phases;
    return z;
}

// The job j as a simulation (Cry 4), with its single-crystal record after the phases: the line
// of wavelength, data kind, powder kind, the two polarisations and the UB switch, then the rows of
// the matrix where the switch is set.
inline Job_Spec Simulation_Job(Job_Spec j, const std::string& record) {
    j.cry = 4;
    j.after_phases =
        "! Parameters for Single X-tal calculations\n"
        "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n" +
        record;
    return j;
}

// The .int text: title, format, header, then the given reflection lines.
inline std::string Int_Text(const std::string& format, const std::string& header,
                            const std::vector<std::string>& lines) {
    std::string t = "test reflections\n" + format + "\n" + header + "\n";
    for (const auto& l : lines) t += l + "\n";
    return t;
}

class Integrated_Job : public ::testing::Test {
  protected:
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;

    // Writes job.zid and the .int files (one per phase: job1.hkl, job2.hkl, ...) and runs it;
    // the message of the run's stop, empty when it ends normally.
    std::string Run(const Job_Spec& job, const std::vector<std::string>& files) {
        console_test::Write_File("job.zid", Zid_Text(job));
        for (std::size_t k = 0; k < files.size(); ++k)
            console_test::Write_File("job" + std::to_string(k + 1) + ".hkl", files[k]);
        return job_test::Run_Code_With_Data("job");
    }
    std::string Listing() { return console_test::Read_File("job.out"); }
};

}  // namespace integrated_test
