// Timings of the Fourier transforms: one-dimensional lines of 2^16 points by the radix-2 and the
// mixed-radix routines, lines of awkward lengths (one of them prime) and the density-map
// transform of 64^3 points, and real data on a grid of 1000 x 1000. Every iteration transforms a
// fresh copy of the same data: repeated transforms of their own results would grow without bound or
// shrink towards subnormal numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <random>

#include "numerics/fft.h"
#include "numerics/fft_map.h"

using namespace quarnel;

namespace {

using cf = std::complex<float>;

template <class A>
void fill_random(A& a) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (cf& z : a) z = cf(u(gen), u(gen));
}

void BM_Radix2_InPlace(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Array<cf, 1> input(n);
    fill_random(input);
    Array<cf, 1> a = input;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), a.begin());
        FFT_Radix2_InPlace(a);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Radix2_InPlace)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

void BM_Mixed_Radix_1D(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Array<cf, 1> input(n);
    fill_random(input);
    Array<cf, 1> a = input;
    const Array<int, 1> shape{n};
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), a.begin());
        FFT_Mixed_Radix(a, shape);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Mixed_Radix_1D)
    ->Arg(1 << 16)
    ->Arg(3 * 5 * 7 * 9 * 16)
    ->Arg(10007)
    ->Arg(2 * 3 * 1667)
    ->Unit(benchmark::kMicrosecond);

void BM_FFT_1D_Complex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Array<cf, 1> a(n);
    fill_random(a);
    for (auto _ : state) {
        Array<cf, 1> b = FFT_1D_Complex(a);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FFT_1D_Complex)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

void BM_FFT_3D_Map(benchmark::State& state) {
    const int l = static_cast<int>(state.range(0));
    Array<cf, 3> input(l, l, l);
    fill_random(input);
    Array<cf, 3> map = input;
    int error = 0;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), map.begin());
        FFT_3D_Map(map, -1, error);
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * map.size());
}
BENCHMARK(BM_FFT_3D_Map)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_FFT_3D_Complex(benchmark::State& state) {
    const int l = static_cast<int>(state.range(0));
    Array<cf, 3> input(l, l, l);
    fill_random(input);
    Array<cf, 3> map = input;
    const Array<int, 1> shape{l, l, l};
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), map.begin());
        FFT_Mixed_Radix(map, shape);
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * map.size());
}
BENCHMARK(BM_FFT_3D_Complex)->Arg(64)->Unit(benchmark::kMillisecond);

// Real data (imaginary parts 0) on a square grid, both dimensions transformed.
void BM_FFT_2D_Real(benchmark::State& state) {
    const int l = static_cast<int>(state.range(0));
    Array<cf, 2> input(l, l);
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (cf& z : input) z = cf(u(gen), 0.0f);
    Array<cf, 2> a = input;
    const Array<int, 1> shape{l, l};
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), a.begin());
        FFT_Mixed_Radix(a, shape);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * a.size());
}
BENCHMARK(BM_FFT_2D_Real)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
