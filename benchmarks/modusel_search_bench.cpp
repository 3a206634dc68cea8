// modusel's search over a 20 x 20 x 20 grid (9261 trial vectors after the 90 special ones) with
// about 2000 parent points and 40 satellites of k = (0.15, 0.2, 0.4), a grid point, spread up to d*
// = 1.4.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "modusel.h"
#include "numerics/runtime_units.h"

namespace {

void Set_Up_Input() {
    modusel::Satellite_Search_Input& in = modusel::Input;
    in = modusel::Satellite_Search_Input{};
    in.Cell = {4.0f, 4.5f, 5.0f, 90.0f, 90.0f, 90.0f};
    in.Cell_Given = in.List_Given = true;
    in.Lambda = 1.0f;
    in.Tolerance = 0.2f;
    in.K_Div = {20, 20, 20};
    in.Short_Output = false;
    // The 40 lowest satellites |H - k| of k in the orthorhombic cell, as d*.
    const double k[3] = {0.15, 0.2, 0.4};
    std::vector<float> s;
    for (int h = -5; h <= 5; ++h)
        for (int kk = -6; kk <= 6; ++kk)
            for (int l = -7; l <= 7; ++l)
                for (int sign : {1, -1}) {
                    const double u = (h - sign * k[0]) / 4.0, v = (kk - sign * k[1]) / 4.5,
                                 w = (l - sign * k[2]) / 5.0;
                    s.push_back(static_cast<float>(std::sqrt(u * u + v * v + w * w)));
                }
    std::sort(s.begin(), s.end());
    s.erase(std::upper_bound(s.begin(), s.end(), 1.4f), s.end());
    // 40 of them spread up to d* = 1.4, which sets a box of about 2000 parents.
    std::vector<float> picked;
    for (int i = 0; i < 40; ++i)
        picked.push_back(s[static_cast<std::size_t>(i) * (s.size() - 1) / 39]);
    s = picked;
    in.N = 40;
    for (float x : s) {
        in.S.push_back(x);
        in.X.push_back(2.0f * std::asin(x / 2.0f) / 0.017453292f);
        in.Error.push_back(in.Tolerance * 0.008726646f * std::sqrt(4.0f - x * x));
        in.Value.push_back(x);
    }
    in.Rexp = 1.0f;
    in.Threshold = 2.0f;
}

void BM_Search_Grid_20(benchmark::State& state) {
    Set_Up_Input();
    std::FILE* out = std::tmpfile();
    quarnel::runtime::Set_Console_Streams(nullptr, out);
    quarnel::runtime::Open_Options o;
    o.status = quarnel::runtime::File_Status::Scratch;
    quarnel::runtime::Open_Unit(modusel::Result_Unit, "", o);
    for (auto _ : state) {
        modusel::Search_K_Vector();
        benchmark::DoNotOptimize(modusel::Search.Best_R);
    }
    state.counters["parents"] = static_cast<double>(modusel::Search.Parents.size());
    state.counters["rated"] = modusel::Search.Rated;
    quarnel::runtime::Close_Unit(modusel::Result_Unit);
    quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
    std::fclose(out);
}
BENCHMARK(BM_Search_Grid_20)->Unit(benchmark::kMillisecond);

}  // namespace
