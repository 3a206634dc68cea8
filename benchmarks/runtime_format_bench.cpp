// Formatted output and input of listing lines: the per-line cost with a cached format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/runtime_format.h"

namespace rt = quarnel::runtime;

// The string is kept from pass to pass, so its storage can be reused. The counter is raised before
// use, which keeps the divisions by i away from zero and changes the digits to be edited each
// time. The fields add up to 67 columns: 6 + 30 + 2 + 8 + 13 + 8.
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

// Here each pass gets a new string by value, so its construction and release count in the time,
// unlike in the benchmark above.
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
        // The widths cut the line by column: "  12", "    1.5E-3", one blank skipped by tr1,
        // "ABCDE", "   -42" and "  1234.5678", 37 columns in all. Moving a blank in the line
        // shifts every later field. The .0 of the f fields has no effect where the text has its
        // own decimal point.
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
        // Free-form counterpart: blanks or the comma separate the items, so the order of the
        // arguments alone ties each to its text, and T goes to the logical b.
        rt::Read_List(line, n, x, name, m, y, b);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read_List_Line);

// A long list of single-precision pairs written as a point file writes its curves: one call,
// one record per pair by reversion. The second form takes the general editing alone, the
// yardstick of the plain-list road.
static std::vector<float> Curve_Pairs() {
    // The 20000 pairs run from x = 5 to 154.9925, which takes exactly the ten columns of f10.6 as
    // 154.992500, while y stays between -3 and 77. Values of 1000 or more would not fit the first
    // field.
    std::vector<float> v;
    for (int j = 0; j < 20000; ++j) {
        v.push_back(5.0f + 0.0075f * static_cast<float>(j));
        v.push_back(40.0f * (1.0f + std::sin(0.01f * static_cast<float>(j))) - 3.0f);
    }
    return v;
}

static void BM_Format_Curve_Pairs(benchmark::State& state) {
    const std::vector<float> v = Curve_Pairs();
    std::string out;
    for (auto _ : state) {
        rt::Format_Text_Checked(out, "(f10.6,f14.6)", v);
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts single numbers, 40000 a pass, not the 20000 records.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_Format_Curve_Pairs);

static void BM_Format_Curve_Pairs_General(benchmark::State& state) {
    const std::vector<float> v = Curve_Pairs();
    // Made once outside the loop, so the timing covers the editing alone; the whole vector goes in
    // as a single item.
    const rt::detail::Out_Item item = rt::detail::make_out(v);
    std::string out;
    for (auto _ : state) {
        rt::detail::format_items_general(out, "(f10.6,f14.6)", {&item, 1});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_Format_Curve_Pairs_General);

static void BM_Format_Integer_And_Exponent_Lists(benchmark::State& state) {
    std::vector<int> codes;
    std::vector<float> values;
    for (int j = 0; j < 3000; ++j) {
        // The codes run from 150994944 to 151765687, nine digits each, so every i10 field is full
        // but for one blank.
        codes.push_back(134217728 + 16777216 + j * 257);
        values.push_back(1.0e-3f * static_cast<float>(j * j + 1));
    }
    std::string out;
    for (auto _ : state) {
        rt::Format_Text_Checked(out, "(8i10)", codes);
        benchmark::DoNotOptimize(out.data());
        rt::Format_Text_Checked(out, "(6e12.4)", values);
        benchmark::DoNotOptimize(out.data());
    }
    // 3000 integers in 375 records and 3000 reals in 500 records.
    state.SetItemsProcessed(state.iterations() * 6000);
}
BENCHMARK(BM_Format_Integer_And_Exponent_Lists);
