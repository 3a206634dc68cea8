// The stacking-fault program's example job (faulted close-packed copper, 30-120 degrees in
// steps of 0.02) from its input file to the simulated pattern, as one run of the program on
// one core (the listing and pattern are replaced at each run), and its spectrum alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "layrex.h"
#include "stacking_broadening.h"
#include "numerics/runtime_units.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// Runs the program once in a scratch directory; `each` is then timed `state` times.
template <class Step>
void In_Example_Directory(benchmark::State& state, bool whole_run, Step each) {
    const fs::path dir = fs::temp_directory_path() / "layrex_bench_simulation";
    fs::create_directories(dir);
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
    fs::remove_all(dir);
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

}  // namespace
