// The stacking-fault program's example job (faulted close-packed copper, 30-120 degrees in
// steps of 0.02) from its input file to the simulated pattern, as one run of the program on
// one core (the listing and pattern are replaced at each run), and its spectrum alone; and the
// model evaluations of one Levenberg-Marquardt iteration (the point and a forward-difference
// column per parameter) with five parameters on a 5000-point pattern of that model.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_scratch.h"
#include "layrex.h"
#include "stacking_model.h"
#include "stacking_refinement.h"
#include "stacking_broadening.h"
#include "numerics/runtime_units.h"
#include "stacking_transfer.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using quarnel::Array;

// Runs the program once in a scratch directory of the run's own; `each` is then timed `state`
// times.
template <class Step>
void In_Example_Directory(benchmark::State& state, bool whole_run, Step each) {
    const bench::Scratch_Dir scratch("layrex_bench_simulation");
    const fs::path& dir = scratch.path();
    std::ifstream in(std::string(LAYREX_EXAMPLES_DIR) + "/cu_faults.lrx");
    std::stringstream job;
    job << in.rdbuf() << "REPLACE_FILES\n";
    std::ofstream(dir / "cu_faults.lrx") << job.str();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    setenv("MARLINDE", LAYREX_SFC_DIR, 1);
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::FILE* empty = std::fopen("/dev/null", "r");
    rt::Set_Console_Streams(empty, sink);
    if (!whole_run && layrex::Run_Layrex({"cu_faults.lrx"}) != 0)
        state.SkipWithError("the example run failed");
    for (auto _ : state)
        if (!each()) state.SkipWithError("the example run failed");
    rt::Set_Console_Streams(nullptr, nullptr);
    std::fclose(sink);
    std::fclose(empty);
    fs::current_path(old);
}
void Simulate_Example(benchmark::State& state) {
    In_Example_Directory(state, true, [] { return layrex::Run_Layrex({"cu_faults.lrx"}) == 0; });
}
BENCHMARK(Simulate_Example)->Unit(benchmark::kMillisecond);

// The powder spectrum and its broadening alone, on the core's data as the run leaves them.
void Spectrum_Of_Example(benchmark::State& state) {
    In_Example_Directory(state, false, [] {
        bool ok = true;
        layrex::GOSPEC(ok);
        return ok;
    });
}
BENCHMARK(Spectrum_Of_Example)->Unit(benchmark::kMillisecond);

// The example over 20-119.98 degrees (5000 points) simulated, then refined on scale, fault
// probability, U, the in-plane cell length and the zero shift; the timed step repeats the
// evaluations of one iteration at the refined point.
void Refinement_Iteration(benchmark::State& state) {
    std::ifstream in(std::string(LAYREX_EXAMPLES_DIR) + "/cu_faults.lrx");
    std::stringstream text;
    text << in.rdbuf();
    std::string job = text.str();
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = job.find(from);
        if (at != std::string::npos) job.replace(at, from.size(), to);
    };
    replace("POWDER  30  120  0.02", "POWDER  20  119.98  0.02");
    auto fit = [&] {
        std::string f = job;
        auto put = [&](const std::string& from, const std::string& to) {
            const auto at = f.find(from);
            if (at != std::string::npos) f.replace(at, from.size(), to);
        };
        put("ABERRATIONS  0.0   0.0    0.0\n             0     0      0",
            "ABERRATIONS  0.0   0.0    0.0\n             51    0      0");
        put("0.0   5000   5000   TRIM\n                       0       0",
            "0.0   5000   5000   TRIM\n                       31      0");
        put("CELL  2.556191  2.556191  2.087121  120.0\n      0         0",
            "CELL  2.556191  2.556191  2.087121  120.0\n      41        41");
        for (int k = 0; k < 4; ++k)
            put("\n    0      0     0    0\n", k == 0 || k == 3 ? "\n    -21    0     0    0\n"
                                                             : "\n    21     0     0    0\n");
        put("SIMULATION\nPOWDER  20  119.98  0.02  SCALEF 1.0  BCKG_LEVEL 20",
            "LMA\nCORRMAX 50\nMAXFUN 100\nTOL 1e-4\nNPRINT 0\nEXPERIMENTAL\n"
            "FILE sim.dat 1.2 11\nFFORMAT FREE\nBGRCHEB 1\n 20\n 0");
        return f;
    }();
    const bench::Scratch_Dir scratch("layrex_bench_refinement");
    const fs::path& dir = scratch.path();
    std::ofstream(dir / "sim.lrx") << job << "REPLACE_FILES\n";
    std::ofstream(dir / "fit.lrx") << fit << "\n";
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    setenv("MARLINDE", LAYREX_SFC_DIR, 1);
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::FILE* empty = std::fopen("/dev/null", "r");
    rt::Set_Console_Streams(empty, sink);
    if (layrex::Run_Layrex({"sim.lrx"}) != 0 || layrex::Run_Layrex({"fit.lrx"}) != 0)
        state.SkipWithError("the example refinement failed");
    const int n = layrex::LM_State_Data.npar;
    const int m = layrex::Observed_Pattern.npts;
    if (n != 5 || m != 5000) state.SkipWithError("not five parameters on 5000 points");
    Array<float, 1> x(n), fvec(m);
    for (int p = 1; p <= n; ++p) x(p) = layrex::LM_State_Data.value(p);
    for (auto _ : state) {
        int code = 1;
        layrex::Calc_Stacking_Cost(m, n, x, fvec, code);
        code = 2;
        for (int p = 1; p <= n; ++p) {
            Array<float, 1> shifted = x;
            shifted(p) += 1.0e-3f * std::max(std::abs(x(p)), 1.0f);
            layrex::Calc_Stacking_Cost(m, n, shifted, fvec, code);
        }
    }
    rt::Set_Console_Streams(nullptr, nullptr);
    std::fclose(sink);
    std::fclose(empty);
    fs::current_path(old);
}
BENCHMARK(Refinement_Iteration)->Unit(benchmark::kMillisecond);

}  // namespace
