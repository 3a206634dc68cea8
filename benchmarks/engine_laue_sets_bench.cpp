// One least-squares cycle of a pattern of Laue sets: 50000 observations in five sets of the
// 10000 unique reflections of a P m m m phase (8 operators, a = 19, b = 20, c = 21 angstrom) of
// 20 atoms, neutrons, 40 refined parameters (x and y of every atom), with the Chebyshev
// spectrum, the detector obliquity and isotropic extinction. The set files (and a dimension
// file for their 50000 reflections) are written once in a scratch directory and the job is set
// up once through the control file; the loop times Calc_Integrated_Sets alone (the F^2 of every
// unique reflection once, every observation's corrections and its share of the normal
// equations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/laue_sets.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine_bench_jobs.h"

using namespace engine;
using namespace engine_bench;

namespace {

constexpr int Atoms = 20;
constexpr int Unique = 10000;
constexpr int Sets = 5;
constexpr double A = 19.0, B = 20.0, C = 21.0;

double s_of(int h, int k, int l) {
    return 0.5 * std::sqrt(h * h / (A * A) + k * k / (B * B) + l * l / (C * C));
}

void write_job(double smax) {
    std::ofstream z("lauebench.zid");
    z << "Benchmark: 20 atoms in P m m m, 50000 Laue observations of 10000 reflections\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1  10   0   0   0\n"
         "!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   0   0   0   0   0   0  10   0   0   0   0   0   0\n";
    char line[200];
    std::snprintf(line, sizeof line, "   %d   1   0   0   0.0000 %8.4f   0.0020\n", Sets, smax);
    z << line;
    for (int s = 1; s <= Sets; ++s) z << "set" << s << ".dat\n";
    z << "   0.80000   3.20000   1.50000\n  0.30000 -0.10000  0.00000  0.00000  0.00000  0.00000\n";
    for (int g = 1; g < 10; ++g) z << "  0.0 0.0 0.0 0.0 0.0 0.0\n";
    z << "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
         "   1  0.01  1.00  1.00  1.00  1.00      0.0000     0.0000     0.0000   0.000   0.000\n"
         "      40    !Number of refined parameters\n"
         "Benchmark phase\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
         "  20   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0\n"
         "P m m m                  <--Space group symbol\n";
    const char* types[] = {"FE", "O", "C", "N"};
    for (int a = 0; a < Atoms; ++a) {
        const double x = std::fmod(0.0371 * (a + 1) + 0.013 * a * a, 0.45) + 0.02;
        const double y = std::fmod(0.0593 * (a + 1) + 0.007 * a * a, 0.45) + 0.03;
        const double w = std::fmod(0.0829 * (a + 1) + 0.011 * a * a, 0.45) + 0.04;
        std::snprintf(line, sizeof line,
                      "A%-5d %-4s   %9.5f%9.5f%9.5f  0.5000   1.00000   0   0   0    0\n", a + 1,
                      types[a % 4], x, y, w);
        z << line;
        std::snprintf(line, sizeof line, "              %8.2f %8.2f     0.00     0.00     0.00\n",
                      (2 * a + 1) * 10.0 + 1, (2 * a + 2) * 10.0 + 1);
        z << line;
    }
    z << "! Scale1  Scale2  Scale3  Scale4  Scale5  Scale6  NumScaleFact\n"
         "  1.0000  1.1000  0.9000  1.2000  0.8000  0.0000   1\n"
         "    0.00    0.00    0.00    0.00    0.00    0.00\n"
         "! Ext\n"
         "  0.0200  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1\n"
         "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
         "! cell\n"
         " 19.000000 20.000000 21.000000  90.000000  90.000000  90.000000\n"
         "    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
         "! x-Lamb/2\n"
         "  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "   0.0000   0.0000   0.0000   0.0000   0.0000\n";
}

// The first 10000 reflections h, k, l >= 0 by sin(theta)/lambda; returns the largest s.
double write_sets() {
    std::vector<std::tuple<double, int, int, int>> all;
    for (int h = 0; h <= 40; ++h)
        for (int k = 0; k <= 40; ++k)
            for (int l = 0; l <= 40; ++l)
                if (h + k + l > 0 && s_of(h, k, l) < 0.75) all.emplace_back(s_of(h, k, l), h, k, l);
    std::sort(all.begin(), all.end());
    all.resize(Unique);
    char line[200];
    for (int set = 1; set <= Sets; ++set) {
        std::ofstream f("set" + std::to_string(set) + ".dat");
        f << "benchmark set " << set << "\n";
        int n = 0;
        for (const auto& [s, h, k, l] : all) {
            // Within the window and below sin(theta) = 0.9.
            const double span = std::min(2.2, 0.9 / s - 0.9);
            const double lambda = 0.85 + std::fmod(0.37 * ++n + 0.11 * set, span);
            const double beta = std::fmod(7.0 * n + 13.0 * set, 55.0);
            std::snprintf(line, sizeof line,
                          "%4d%4d%4d %12.4f %10.4f  0.0 %10.6f  0.0 %8.3f %9.5f  0.0  0.0\n", h, k,
                          l, 100.0, 10.0, 0.5 / s, beta, lambda);
            f << line;
        }
    }
    return std::get<0>(all.back()) + 1.0e-4;
}

void BM_Laue_Sets_Cycle(benchmark::State& state) {
    Quiet_Console quiet;
    Scratch_Folder scratch("marlinde_laue_sets_bench");
    write_job(write_sets());
    std::ofstream("marlinde.dim") << "MaxPOINT = 120000 !\nMaxREFLX = 60000 !\nMaxPARAM = 100 !\n";
    Run_File_Names(0) = Run_File_Names(1) = "lauebench";
    Set_Up_Job();
    const int n = Run_Controls.Num_Refined_Params;
    Time_Normal_Equations(state, n, Calc_Integrated_Sets);
    state.counters["observations"] = Int_Data(1, 1).Nref_Int;
    state.counters["unique"] = Set_Structure_Factor_Count;
    state.counters["atoms"] = Phase_Flags.Nat(1);
    state.counters["refined"] = n;
}
BENCHMARK(BM_Laue_Sets_Cycle)->Unit(benchmark::kMillisecond);

}  // namespace
