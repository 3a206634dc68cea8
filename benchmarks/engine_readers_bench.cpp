// Reading observed patterns of a million points: a free-format file (a range line and the
// intensities), an X,Y,sigma file and a GSAS STD file, each through Read_Pattern_Data with its
// common tail, as the run set-up reads them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_scratch.h"
#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

constexpr int Points = 1000000;

// A folder of the run's own: the files are written once in it and removed with it at the end.
const fs::path& scratch() {
    return bench::Run_Scratch().path();
}

// Gives the count of point i, between 100 and 5099; point 1 gets 100 + 2919 = 3019. The product is
// formed in 64 bits because a million times 7919 is about 7.9e9, beyond a 32-bit int.
int count_at(int i) {
    return 100 + static_cast<int>((static_cast<std::int64_t>(i) * 7919) % 5000);
}

// An existing file is reused, so repeated calls of the benchmark do not write it again. The stream
// closes on return, which puts the complete file on disk before it is read or measured.
fs::path free_format_file() {
    const fs::path p = scratch() / "free.dat";
    if (fs::exists(p)) return p;
    std::ofstream out(p);
    // The range line must agree with Points: 10.0 + 999999 x 0.0001 = 109.9999.
    out << "! a million points\n10.0 0.0001 109.9999\n";
    char buf[32];
    for (int i = 1; i <= Points; ++i) {
        std::snprintf(buf, sizeof buf, "%d%c", count_at(i), i % 10 == 0 ? '\n' : ' ');
        out << buf;
    }
    out << '\n';
    return p;
}

fs::path xy_sigma_file() {
    const fs::path p = scratch() / "points.xy";
    if (fs::exists(p)) return p;
    std::ofstream out(p);
    // Six heading lines precede the data. The first point then reads 10.00000 3019 301.900; five
    // decimals are enough to keep the step of 0.0001.
    out << "XYDATA\nh\nh\nh\nh\nh\n";
    char buf[64];
    for (int i = 1; i <= Points; ++i) {
        std::snprintf(buf, sizeof buf, "%.5f %d %.3f\n", 10.0 + 1.0e-4 * (i - 1), count_at(i),
                      0.1 * count_at(i));
        out << buf;
    }
    return p;
}

fs::path gsas_file() {
    const fs::path p = scratch() / "points.gsa";
    if (fs::exists(p)) return p;
    std::ofstream out(p);
    char line[96];
    std::snprintf(line, sizeof line, "%-80s\r\n", "a million points");
    out << line;
    std::snprintf(line, sizeof line, "BANK 1 %d %d CONST 1000 1 0 0 STD", Points, Points / 10);
    // Pads the line to 80 characters, as %-80s does for the title. The text must not exceed 80,
    // since the unsigned subtraction would wrap round.
    out << line << std::string(80 - std::string(line).size(), ' ') << "\r\n";
    for (int r = 0; r < Points / 10; ++r) {
        for (int k = 1; k <= 10; ++k) {
            // Each point takes 8 characters, two for a number from 1 to 3 and six for the count,
            // so ten points fill a record of 80. Point 1 is written as " 2  3019".
            std::snprintf(line, sizeof line, "%2d%6d", 1 + k % 3, count_at(10 * r + k));
            out << line;
        }
        out << "\r\n";
    }
    return p;
}

// Path and extension are stored apart, the extension with its dot: the folder and "free", then
// ".dat".
void prepare_job(const fs::path& file, int ins) {
    quarnel::runtime::Close_All_Units();
    Deallocate_Refinement_Arrays();
    Dimensions = {1, Points + 1, 20, 10, 10};
    Allocate_Refinement_Arrays();
    Run_File_Names(1) = (file.parent_path() / file.stem()).string();
    Data_File_Extensions(1) = file.extension().string();
    Pattern_Block.Ins(1) = ins;
    Pattern_Block.Job(1) = 0;
    Pattern_Block.Ste(1) = 0;
    Reset_Pattern_Reader();
}

// The job is prepared once and each iteration reads the whole file again. The point count is
// checked after the loop, so a misread file is reported as an error and not as a timing.
void read_file(benchmark::State& state, const fs::path& file, int ins) {
    prepare_job(file, ins);
    for (auto _ : state) {
        Read_Pattern_Data(1);
        benchmark::DoNotOptimize(Point_Arrays.Y(Points, 1));
    }
    if (Pattern_Block.NPTS(1) != Points) state.SkipWithError("wrong point count");
    state.SetItemsProcessed(state.iterations() * Points);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
}

void BM_Read_Free_Format(benchmark::State& state) {
    read_file(state, free_format_file(), 0);
}
BENCHMARK(BM_Read_Free_Format)->Unit(benchmark::kMillisecond);

// The last argument goes to Ins, which differs for each of the three formats: 0, 10 and 12.
void BM_Read_XY_Sigma(benchmark::State& state) {
    read_file(state, xy_sigma_file(), 10);
}
BENCHMARK(BM_Read_XY_Sigma)->Unit(benchmark::kMillisecond);

void BM_Read_GSAS_STD(benchmark::State& state) {
    read_file(state, gsas_file(), 12);
}
BENCHMARK(BM_Read_GSAS_STD)->Unit(benchmark::kMillisecond);

}  // namespace
