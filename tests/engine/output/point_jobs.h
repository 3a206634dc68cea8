// Small complete jobs for the tests of the end-of-run point files: simulations of up to three
// cubic phases with Cu K-alpha1 X-rays in the single-pattern form, nothing refined, so that the
// calculated profile of the last cycle is that of the final parameters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_format.h"
#include "support/console_files.h"

namespace point_jobs {

// Builds a control file from a few plain values and runs the engine on it inside the test process.
// A test fills a Job with phases, changes the fields it is about and hands it to Run, which saves
// the text from Control_File, resets the engine's global switches and file names and starts the
// job. The records have a fixed order and fixed column widths, and whatever Job and Phase don't
// hold is literal text, so counts in the headers must agree with the lines that follow.
struct Phase {
    const char* name;
    const char* group;
    float a;
    std::vector<std::string> atoms;  // atom records with their code lines
    float scale;
    // The ready-made phases are initialised by position and stop at scale, so the fields from here
    // on need defaults. A new field belongs below this line, or their values would land in the
    // wrong members.
    int jbt = 0;
    int npr = 7;
    float shape1 = 0.0f;
    float X = 0.005f;
    float Y = 0.03f;
    float asym1 = 0.0f;
};

// The occupancy is the multiplicity of the site over that of the general position: 4 / 192 in F m
// -3 m gives 0.02083. The object is const, so a test copies it to change a field.
inline const Phase NaCl{
    "NaCl",
    "F m -3 m",
    5.64f,
    {"Na     NA+1    0.00000  0.00000  0.00000  1.2000   0.02083   0   0   0    0",
     "Cl     CL-1    0.50000  0.50000  0.50000  0.9000   0.02083   0   0   0    0"},
    0.01f};
inline const Phase KCl{
    "KCl",
    "F m -3 m",
    6.29f,
    {"K      K+1     0.00000  0.00000  0.00000  1.5000   0.02083   0   0   0    0",
     "Cl     CL-1    0.50000  0.50000  0.50000  1.3000   0.02083   0   0   0    0"},
    0.006f};
// Eight atoms in the cell over 192 general positions give 0.04167. The atom at 1/8 1/8 1/8 belongs
// to the setting with the origin at the inversion centre.
inline const Phase Si{
    "Si",
    "F d -3 m",
    5.431f,
    {"Si     SI      0.12500  0.12500  0.12500  0.5000   0.04167   0   0   0    0"},
    0.02f};

struct Job {
    std::string title = "Point files";
    int job = 2;
    int nba = 0;
    int dum = 0;
    int ipr = 0;
    int ppl = 0;
    int prf = 0;
    int ins = 0;
    int nex = 0;
    float excl_low = 0.0f, excl_high = 0.0f;
    // From 20 to 120 in steps of 0.05 there are 100 / 0.05 + 1 = 2001 points, both ends counted.
    float thmin = 20.0f, step = 0.05f, thmax = 120.0f;
    float background = 10.0f;
    float slope = 0.0f;  // the second background coefficient
    float zero = 0.0f;
    // The default repeats the first wavelength, which Control_File writes as a literal; a test of
    // a doublet sets both fields.
    float lambda2 = 1.540560f, ratio = 0.0f;  // a second wavelength and its intensity ratio
    std::vector<Phase> phases;
};

// The control file of the job.
inline std::string Control_File(const Job& j) {
    namespace rt = quarnel::runtime;
    std::string s = j.title + "\n";
    s += "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
    // Nph is taken from the vector, so it can't disagree with the phase blocks below. The 19
    // values follow the 19 names of the heading; one added or dropped would shift all those after
    // it.
    s += rt::Format_Text("(19i4)", j.job, 7, static_cast<int>(j.phases.size()), j.nba, j.nex, 0, 0,
                         j.dum, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) +
         "\n!\n";
    s += "!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
    s += rt::Format_Text("(17i4)", j.ipr, j.ppl, 1, 0, 0, 0, 0, 0, 0, j.prf, j.ins, 0, 0, 0, 0, 0,
                         0) +
         "\n!\n";
    s +=
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
    s += rt::Format_Text("(a,f9.6,f9.5,a)", " 1.540560", j.lambda2, j.ratio,
                         "   60.000 10.0000  0.8000  0.0000   45.00    0.0000  0.0000") +
         "\n!\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
    s += rt::Format_Text("(a,3f11.4,a)", "   1  0.20  1.00  1.00  1.00  1.00", j.thmin, j.step,
                         j.thmax, "   0.000   0.000") +
         "\n";
    // Job holds one pair of limits and one line is written whatever the count, so nex has to be 0
    // or 1 to match.
    if (j.nex > 0)
        s += "!Excluded regions\n" + rt::Format_Text("(2f10.2)", j.excl_low, j.excl_high) + "\n";
    s += "!\n       0    !Number of refined parameters\n!\n";
    s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
    s += rt::Format_Text("(f8.4,a)", j.zero,
                         "    0.00  0.0000    0.00  0.0000    0.00 0.000000    0.00   0") +
         "\n";
    s += "!   Background coefficients/codes\n";
    s += rt::Format_Text("(2f9.3,a)", j.background, j.slope,
                         "      0.0      0.0      0.0      0.0") +
         "\n    0.00     0.00     0.00     0.00     0.00     0.00\n";
    for (const Phase& p : j.phases) {
        s += "!-------------------------------------------------------------------------------\n";
        s += std::string(p.name) + "\n!\n";
        s += "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n";
        s += rt::Format_Text("(i4,a,i4,a,i4,a)", static_cast<int>(p.atoms.size()),
                             "   0   0 0.0 0.0 1.0", p.jbt, "   0   0   0   0         0.000   0",
                             p.npr, "   0") +
             "\n!\n";
        s += std::string(p.group) + "                 <--Space group symbol\n";
        s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
        for (const std::string& a : p.atoms)
            s += a + "\n                  0.00     0.00     0.00     0.00     0.00\n";
        s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
        // The scale keeps six decimals and the shape four: 0.006 is written as 0.006000, while a
        // scale below 0.0000005 would reach the engine as zero.
        s += rt::Format_Text("(f10.6,f11.4,a)", p.scale, p.shape1,
                             "   0.0000   0.0000   0.0000   0.0000       0") +
             "\n     0.00000     0.000     0.000     0.000     0.000     0.000\n";
        s += "!       U         V          W           X          Y        GauSiz   LorSiz "
             "Size-Model\n";
        s += rt::Format_Text("(a,2f10.4,a)", "   0.0150   -0.0120    0.0080 ", p.X, p.Y,
                             "    0.0000    0.0000    0") +
             "\n     0.000      0.000     0.000     0.000     0.000     0.000     0.000\n";
        s += "!     a          b         c        alpha      beta       gamma\n";
        s += rt::Format_Text("(3f11.6,a)", p.a, p.a, p.a, "  90.000000  90.000000  90.000000") +
             "\n   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n";
        s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
        s += rt::Format_Text("(a,f9.5,a)", "  0.00000  0.00000", p.asym1,
                             "  0.00000  0.00000  0.00000") +
             "\n     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
    return s;
}

// Writes <code>.zid in the working directory and runs it as a front end runs a single job (no
// sequential series, no per-pattern suffixes); the data file, when the job reads one, is <data>
// + <extension>.
inline void Run(const Job& j, const std::string& code = "job", const std::string& data = "",
                const std::string& extension = "") {
    console_test::Write_File(code + ".zid", Control_File(j));
    // These globals outlive a run, so a value left by an earlier test in the same process could
    // change this one.
    engine::Sequential_Mode = 0;
    engine::Multi_Pattern_Sequence = false;
    engine::Save_Calc_File = false;
    engine::Temperature_File_Switch = false;
    engine::File_Suffix_Mode = false;
    engine::File_Suffix.clear();
    engine::Run_File_Names(0) = code;
    engine::Run_File_Names(1) = data.empty() ? code : data;
    engine::Data_File_Extensions(1) = extension;
    // Cleared beforehand so that the check after the run can't trip over an error left by an
    // earlier job.
    engine::Engine_Error = false;
    // A failed ASSERT leaves Run but not the test that called it, so a test that goes on to read
    // output files can check HasFatalFailure first. ASSERT also requires this function to return
    // void.
    ASSERT_NO_THROW(engine::Run_Job(0));
    ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
}

}  // namespace point_jobs
