// valoria's whole run on two jobs: the energy landscape of fluoroapatite on a 0.1 angstrom grid
// (94 x 94 x 69 points) and the bond-valence sums of a 200-atom rock-salt slab in P 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "numerics/runtime_units.h"
#include "valoria.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory with the job, the console on a scratch file.
struct Job_Directory {
    // Taken before the constructor changes directory, since members are initialised first; the
    // destructor returns here.
    fs::path old = fs::current_path();
    // The process id keeps simultaneous runs of the benchmark apart.
    fs::path dir =
        fs::temp_directory_path() / ("marlinde_valoria_bench_" + std::to_string(::getpid()));
    std::FILE* out = std::tmpfile();
    // The directory is entered before the job file is written because its name is relative. The
    // temporary stream closes at the end of its statement, so the file is complete before any run.
    Job_Directory(const std::string& name, const std::string& qkf) {
        fs::create_directories(dir);
        fs::current_path(dir);
        std::ofstream(name + ".qkf") << qkf;
        quarnel::runtime::Set_Console_Streams(nullptr, out);
    }
    // The console is detached before its file is closed, and the working directory is restored
    // before the scratch one is removed. The error code keeps a failed removal from throwing out
    // of the destructor.
    ~Job_Directory() {
        quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
        std::fclose(out);
        quarnel::runtime::Close_All_Units();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_Fap_Energy_Landscape(benchmark::State& state) {
    // Built outside the timed loop, so writing the job is not measured. The grid steps are
    // 9.371724 / 94 and 6.885867 / 69, both about 0.0998.
    Job_Directory job("fap",
                      "Title fluoroapatite\n"
                      "Cell 9.371724 9.371724 6.885867 90 90 120\n"
                      "Spgr P 63/m\n"
                      "Atom CA1 Ca+2 0.333333 0.666667 0.001913 0.48 0.3333333\n"
                      "Atom CA2 Ca+2 0.241976 0.992603 0.250000 0.36 0.5\n"
                      "Atom P3  P+5  0.397416 0.367704 0.250000 0.31 0.5\n"
                      "Atom F4  F-1  0.0 0.0 0.25 1.09 0.1666667\n"
                      "Atom O5  O-2  0.325053 0.484763 0.250000 0.39 0.5\n"
                      "Atom O6  O-2  0.591494 0.469954 0.250000 0.52 0.5\n"
                      "Atom O7  O-2  0.339510 0.258126 0.070641 0.53 1.0\n"
                      "SOFTBVS\nBVEL 94 94 69 CA+2 8.0 0.5\n");
    for (auto _ : state) benchmark::DoNotOptimize(valoria::Run_Valoria({"fap"}));
}
BENCHMARK(BM_Fap_Energy_Landscape)->Unit(benchmark::kMillisecond);

void BM_Sums_200_Atoms(benchmark::State& state) {
    std::string qkf = "Title slab\nCell 28.201 28.201 5.6402 90 90 90\nSpgr P 1\n";
    const double na[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    int n = 0;
    // 5 x 5 cells of 4 sites with 2 ions each give 200 atoms; the cell edge is 5 x 5.6402 =
    // 28.201.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (const auto& p : na)
                for (int ion = 0; ion < 2; ++ion) {
                    // The second ion sits half a cell along all three axes from the first. x and y
                    // may reach 1.0, as in (4 + 0.5 + 0.5) / 5.
                    const double x = (i + p[0] + 0.5 * ion) / 5, y = (j + p[1] + 0.5 * ion) / 5;
                    const double z = p[2] + 0.5 * ion;
                    char line[160];
                    // The counter runs on over both ions (Na1, Cl2, Na3), so labels stay unique.
                    // Dropping the integer part folds z = 1.0 to 0.
                    std::snprintf(line, sizeof line, "Atom %s%d %s %.6f %.6f %.6f 0.5 1.0\n",
                                  ion ? "Cl" : "Na", ++n, ion ? "Cl-1" : "Na+1", x, y,
                                  z - static_cast<int>(z));
                    qkf += line;
                }
    Job_Directory job("slab", qkf + "DMAX 3.2 0\n");
    for (auto _ : state) benchmark::DoNotOptimize(valoria::Run_Valoria({"slab"}));
}
BENCHMARK(BM_Sums_200_Atoms)->Unit(benchmark::kMillisecond);

}  // namespace
