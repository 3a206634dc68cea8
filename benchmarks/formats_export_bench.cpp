// Writing a 128^3 map (8 MiB of values) as a VTK structured grid and as a binary grid file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "crystal/cell_core.h"
#include "formats/formats_export.h"

namespace {

using namespace quarnel;

// Times two map writers on the same data, rewriting one file per iteration. Map_Case fills the map
// with a repeating ramp from 0 to 976 and builds a base name from the process id, so that
// concurrent runs do not share files. Its destructor tries both extensions, and the error_code
// overload keeps a missing file from throwing.
struct Map_Case {
    Array<float, 3> map{128, 128, 128};
    Cell_Type cell;
    std::string name = (std::filesystem::temp_directory_path() /
                        ("marlinde_bench_map_" + std::to_string(::getpid())))
                           .string();
    Map_Case() {
        Setup_Cell_Metrics(Vec3{{10.2f, 11.3f, 12.4f}}, Vec3{{88.0f, 101.0f, 95.0f}}, cell);
        float* v = map.data();
        for (long long i = 0; i < 128LL * 128 * 128; ++i) v[i] = static_cast<float>(i % 977);
    }
    ~Map_Case() {
        std::error_code ec;
        for (const char* ext : {".vts", ".pgrid"}) std::filesystem::remove(name + ext, ec);
    }
};

void BM_Save_Grid_VTS_128(benchmark::State& state) {
    Map_Case c;
    for (auto _ : state) Save_Grid_VTS(c.map, c.cell, 0, 1, 0, 1, 0, 1, c.name);
    // Looked at once, after the loop, so the check adds nothing to the timing; an error marks the
    // benchmark as failed.
    if (Export_Error) state.SkipWithError(Export_Error_Text.c_str());
}
BENCHMARK(BM_Save_Grid_VTS_128)->Unit(benchmark::kMillisecond);

void BM_Save_Grid_File_128(benchmark::State& state) {
    Map_Case c;
    for (auto _ : state) Save_Grid_File(c.map, c.cell, "Benchmark map", c.name, "P");
    if (Export_Error) state.SkipWithError(Export_Error_Text.c_str());
}
BENCHMARK(BM_Save_Grid_File_128)->Unit(benchmark::kMillisecond);

}  // namespace
