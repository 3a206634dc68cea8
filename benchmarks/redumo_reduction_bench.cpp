// redumo on 400,000 observations of a P 21/c data set, about 100,000 unique reflections each
// measured four times as different equivalents: the whole run (reading, ordering, absences,
// grouping, averaging, statistics, listing and integrated-intensity file) in a scratch
// directory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "numerics/runtime_units.h"
#include "redumo.h"

namespace {

namespace fs = std::filesystem;

fs::path Write_Job() {
    const fs::path dir =
        fs::temp_directory_path() / ("marlinde_redumo_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream red(dir / "b.red");
    red << "TITLE benchmark\nINPFIL b.hkl\nOUTFIL b\nCELL 10 12 14 90 100 90\nWAVE 0.3\n"
           "SPGR P 21/c\nHKL_T 0\n";
    std::ofstream hkl(dir / "b.hkl");
    char line[64];
    int written = 0;
    // Unique reflections h >= 0, k >= 0 of the Laue class 2/m; the equivalents (h, k, l),
    // (-h, k, -l), (-h, -k, -l), (h, -k, l).
    for (int h = 0; h <= 40 && written < 400000; ++h)
        for (int k = 0; k <= 40 && written < 400000; ++k)
            for (int l = -40; l <= 40 && written < 400000; ++l) {
                if (h == 0 && k == 0 && l <= 0) continue;
                if ((k == 0 && l % 2 != 0) || (h == 0 && l == 0 && k % 2 != 0)) continue;
                const int eq[4][3] = {{h, k, l}, {-h, k, -l}, {-h, -k, -l}, {h, -k, l}};
                for (const auto& e : eq) {
                    const double i = 100.0 + ((h * 37 + k * 11 + l * 5 + written) % 50);
                    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", e[0], e[1], e[2], i,
                                  10.0);
                    hkl << line;
                    ++written;
                }
            }
    return dir;
}

void BM_Reduce_400000_Observations(benchmark::State& state) {
    const fs::path dir = Write_Job();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fputs("\n", in);
    for (auto _ : state) {
        std::rewind(in);
        std::rewind(out);
        quarnel::runtime::Set_Console_Streams(in, out);
        benchmark::DoNotOptimize(redumo::Main_Data_Reduction({"b"}));
        quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
    }
    state.counters["observations"] = redumo::State.Obs.N;
    state.counters["merged"] = redumo::State.Merged.M;
    std::fclose(in);
    std::fclose(out);
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_Reduce_400000_Observations)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
