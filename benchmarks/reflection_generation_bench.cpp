// Timings of the unique-reflection generator up to sin(theta)/lambda = 1: F m -3 m with a = 10 A
// (few unique reflections, 192 operators for each absence test) and P 1 with a = b = c = 20 A
// (many reflections, one operator). The counter per_1e5 gives the time per 10^5 reflections
// generated.
#include <benchmark/benchmark.h>

#include "crystal/cell_core.h"
#include "crystal/reflection_generation.h"
#include "support/group_builder.h"

using namespace quarnel;

namespace {

void Run_Unique(benchmark::State& state, int number, float a) {
    const SpaceGroup_Record g = group_builder::Tabulated_Group(number);
    Cell_Type cell;
    Setup_Cell_Metrics({{a, a, a}}, {{90.0f, 90.0f, 90.0f}}, cell);
    Array<Reflection_Short_Record, 1> list(400000);
    int n = 0;
    for (auto _ : state) {
        Gen_Unique_Hkl(cell, g, true, 0.0f, 1.0f, n, list);
        benchmark::DoNotOptimize(list.data());
    }
    if (Reflections_Error) state.SkipWithError(Reflections_Error_Text.c_str());
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["reflections"] = n;
    // Shown as the time per 10^5 reflections generated.
    state.counters["per_1e5"] = benchmark::Counter(
        n * 1.0e-5, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Unique_Hkl_Fm3m(benchmark::State& state) {
    Run_Unique(state, 225, 10.0f);
}
BENCHMARK(BM_Unique_Hkl_Fm3m)->Unit(benchmark::kMillisecond);

void BM_Unique_Hkl_P1(benchmark::State& state) {
    Run_Unique(state, 1, 20.0f);
}
BENCHMARK(BM_Unique_Hkl_P1)->Unit(benchmark::kMillisecond);

}  // namespace
