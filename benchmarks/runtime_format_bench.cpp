// Formatted output and input of listing lines: the per-line cost with a cached format.
#include <benchmark/benchmark.h>

#include <string>

#include "numerics/runtime_format.h"

namespace rt = quarnel::runtime;

static void BM_Format_Listing_Line(benchmark::State& state) {
    std::string out;
    int i = 0;
    const std::string name = "Fe2+";
    for (auto _ : state) {
        ++i;
        rt::Format_Text_Checked(out, "(i6,3f10.5,2x,a8,e13.5,f8.2)", i, 0.1234567 * i, -2.5 / i,
                                1.0e-3 * i, name, 6.02e23 / i, 99.5);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_Listing_Line);

static void BM_Format_Text_Returned(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        ++i;
        std::string s = rt::Format_Text("(3i5,2f12.4)", i, i + 1, i + 2, 1.5 * i, 0.25 / i);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format_Text_Returned);

static void BM_Read_Formatted_Line(benchmark::State& state) {
    const std::string line = "  12    1.5E-3 ABCDE   -42  1234.5678";
    int n = 0;
    int m = 0;
    double x = 0;
    double y = 0;
    std::string name;
    for (auto _ : state) {
        rt::Read_Formatted(line, "(i4,f10.0,tr1,a5,i6,f11.0)", n, x, name, m, y);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read_Formatted_Line);

static void BM_Read_List_Line(benchmark::State& state) {
    const std::string line = "12 1.5e-3 ABCDE, -42 1234.5678 T";
    int n = 0;
    int m = 0;
    double x = 0;
    double y = 0;
    bool b = false;
    std::string name;
    for (auto _ : state) {
        rt::Read_List(line, n, x, name, m, y, b);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read_List_Line);
