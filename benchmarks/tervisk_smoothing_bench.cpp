// The workbench's smoothing: the Fourier kernel on one profile of 10^5 points (a transform of
// 131072 points; target: under 10 ms on one core) and the five-point filter over 2000 profiles
// of 5000 points (target: under 20 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "profiles/tvsk_profile_tools.h"

namespace {

void Fill(float* y, int n, int seed) {
    for (int i = 0; i < n; ++i)
        y[i] = 1000.0f + 500.0f * std::sin(0.01f * static_cast<float>(i + seed)) +
               static_cast<float>((static_cast<long long>(i) * 7919 + seed) % 97);
}

void BM_Fourier_Smoothing_100000(benchmark::State& state) {
    const int n = 100000;
    tervisk::Array<float, 1> y(n);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(y.data(), n, 1);
        state.ResumeTiming();
        tervisk::Fourier_Smooth_Kernel(y, n, 5.0f);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_Fourier_Smoothing_100000)->Unit(benchmark::kMillisecond);

void BM_Five_Point_2000_By_5000(benchmark::State& state) {
    const int n = 5000, profiles = 2000;
    std::vector<float> y(static_cast<std::size_t>(n) * profiles);
    Fill(y.data(), static_cast<int>(y.size()), 3);
    for (auto _ : state) {
        for (int k = 0; k < profiles; ++k)
            tervisk::Smooth_SavGol5(y.data() + static_cast<std::size_t>(k) * n, n);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_Five_Point_2000_By_5000)->Unit(benchmark::kMillisecond);

}  // namespace
