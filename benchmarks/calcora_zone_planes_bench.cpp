// Option [11] of calcora's geometry menu: the planes around a zone axis in a 20 A cell with
// dmin 0.5 A, a search over (Na + 1)(2Nb + 1)(2Nc + 1) = 42 x 83 x 83 index triples. The
// dialogue runs on the console units, its output to a scratch file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "calcora.h"
#include "numerics/runtime_units.h"

namespace {

void BM_Planes_At_Zone_Axis(benchmark::State& state) {
    const std::string input =
        "1\n1\nc\n20 20 20 90 90 90\n\n0\n11\n1 0 0\n0 0 1\n0 180\n0.5\n\n\n0\n";
    for (auto _ : state) {
        std::FILE* in = std::tmpfile();
        std::FILE* out = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        quarnel::runtime::Set_Console_Streams(in, out);
        calcora::Input_Ended = false;
        calcora::Cell_Given = false;
        calcora::Geometry_Menu();
        quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
        std::fclose(in);
        std::fclose(out);
    }
}
BENCHMARK(BM_Planes_At_Zone_Axis)->Unit(benchmark::kMillisecond);

}  // namespace
