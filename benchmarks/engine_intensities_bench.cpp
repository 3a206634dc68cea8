// One least-squares cycle of single-crystal data: the calculated F^2 of 20000 reflections with
// their derivatives and the normal matrix and vector. A P 21 21 21 phase (4 operators, a = b =
// c = 30 angstrom) of 40 anisotropic atoms, neutrons, 120 refined parameters (x, y, z of every
// atom), the reflections h, k, l >= 0 up to sin(theta)/lambda 0.6, read from an .int file
// written once in a scratch directory; the job is set up once through the control file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "crystal/reflection_absences.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine_bench_jobs.h"

using namespace engine;
using namespace engine_bench;

namespace {

// Writes a single-crystal job as a control file and a reflection file, loads it through the normal
// job set-up, and times the calculation of the normal equations. The scratch folder has to exist
// before write_job, which uses bare file names, and both files have to be there before Set_Up_Job.
// From then on the data is in the global model, and Time_Normal_Equations is handed the function
// to time.
constexpr int Atoms = 40;
constexpr int Reflections = 20000;

// The atom count 40 and the parameter count 120 are also written out as plain text in the control
// file, so a change of Atoms has to be made there too. Both streams close on return, which
// completes the files before the job is set up.
void write_job() {
    std::ofstream z("sxbench.zid");
    z << "Benchmark: 40 anisotropic atoms in P 21 21 21, 20000 single-crystal reflections\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
         "!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   0   0   0   0   0   0  10   0   0   0   0   0   0\n"
         "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
         "   1  0.01  1.00  1.00  1.00  1.00      0.0000     0.0000     0.0000   0.000   0.000\n"
         "     120    !Number of refined parameters\n"
         "Benchmark phase\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
         "  40   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0\n"
         "P 21 21 21               <--Space group symbol\n";
    const char* types[] = {"FE", "O", "C", "N"};
    char line[200];
    for (int a = 0; a < Atoms; ++a) {
        // The quadratic term makes the spacing between atoms uneven, and fmod keeps each
        // coordinate in [0, 1). Atom index 1 gets x = 0.0742 + 0.013 = 0.0872.
        const double x = std::fmod(0.0371 * (a + 1) + 0.013 * a * a, 1.0);
        const double y = std::fmod(0.0593 * (a + 1) + 0.007 * a * a, 1.0);
        const double w = std::fmod(0.0829 * (a + 1) + 0.011 * a * a, 1.0);
        std::snprintf(line, sizeof line,
                      "A%-5d %-4s   %9.5f%9.5f%9.5f  0.0000   1.00000   0   0   2    0\n", a + 1,
                      types[a % 4], x, y, w);
        z << line;
        // Each code is a parameter number times ten plus 1. The first atom gets 11, 21 and 31 and
        // the last one 1181, 1191 and 1201, so the numbers run from 1 to 120 without a gap and
        // match the count in the header.
        std::snprintf(line, sizeof line, "              %8.2f %8.2f %8.2f     0.00     0.00\n",
                      (3 * a + 1) * 10.0 + 1, (3 * a + 2) * 10.0 + 1, (3 * a + 3) * 10.0 + 1);
        z << line;
        // The six anisotropic values have zero codes below them, which keeps them out of the
        // refinement and the total at three parameters per atom.
        z << "  0.00100  0.00120  0.00090  0.00010 -0.00005  0.00008\n"
             "     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
    z << "! Scale1  Scale2  Scale3  Scale4  Scale5  Scale6  NumScaleFact\n"
         "  1.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1\n"
         "    0.00    0.00    0.00    0.00    0.00    0.00\n"
         "! Ext\n"
         "  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   0\n"
         "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
         "! cell\n"
         " 30.000000 30.000000 30.000000  90.000000  90.000000  90.000000\n"
         "    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
         "! x-Lamb/2\n"
         "  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "   0.0000   0.0000   0.0000   0.0000   0.0000\n";
    std::ofstream f("sxbench.int");
    // The second line is the Fortran format of the records, so the widths in the snprintf below
    // have to follow it: three of 4, two of 13 and one of 3. The three trailing f8.4 fields are
    // left out of the records.
    f << "benchmark reflections\n(3i4,2f13.4,i3,3f8.4)\n  0.8400   0   0\n";
    int n = 0;
    // All three loops test n, so reaching the limit ends the whole search. The sphere octant holds
    // more than 24000 points, so the list fills up before the largest h are reached.
    for (int h = 0; h <= 36 && n < Reflections; ++h)
        for (int k = 0; k <= 36 && n < Reflections; ++k)
            for (int l = 0; l <= 36 && n < Reflections; ++l) {
                // Leaves out the origin and the odd orders along each axis, which the three screw
                // axes of P 21 21 21 make absent.
                if (h + k + l == 0 || (h == 0 && k == 0 && l % 2 == 1) ||
                    (h == 0 && l == 0 && k % 2 == 1) || (k == 0 && l == 0 && h % 2 == 1))
                    continue;
                // For a = 30, sin(theta)/lambda is the length of (h, k, l) divided by 60. The
                // limit 0.6 is thus a length of 36, which is also why the loops end at 36.
                if (std::sqrt(double(h * h + k * k + l * l)) / 60.0 > 0.6) continue;
                std::snprintf(line, sizeof line, "%4d%4d%4d%13.4f%13.4f%3d\n", h, k, l, 100.0, 10.0,
                              1);
                f << line;
                ++n;
            }
}

void BM_Integrated_Cycle(benchmark::State& state) {
    Quiet_Console quiet;
    Scratch_Folder scratch("marlinde_intensities_bench");
    write_job();
    // Both names get the same stem, the one shared by sxbench.zid and sxbench.int.
    Run_File_Names(0) = Run_File_Names(1) = "sxbench";
    Set_Up_Job();
    const int n = Run_Controls.Num_Refined_Params;
    Time_Normal_Equations(state, n, Calc_Integrated_Intensities);
    // The counters are read from the model after set-up and not from the constants, so they show
    // what was actually loaded.
    state.counters["reflections"] = Int_Data(1, 1).Nref_Int;
    state.counters["atoms"] = Phase_Flags.Nat(1);
    state.counters["refined"] = n;
}
BENCHMARK(BM_Integrated_Cycle)->Unit(benchmark::kMillisecond);

}  // namespace
