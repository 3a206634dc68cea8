// The transforms of bench_fft computed by FFTW in single precision, so that the two can be
// compared on one machine: plans made with FFTW_MEASURE before the timed loop, in place, on the
// same inputs, each iteration copying a fresh input as bench_fft does. FFTW scales nothing; the
// library's scalings are one multiplication per point folded into a pass. Built only where
// CMake finds FFTW.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

namespace {

using cf = std::complex<float>;

// The inputs of bench_fft: uniform deviates in (-1, 1) from the same generator and seed.
std::vector<cf> random_points(std::size_t n, bool real) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<cf> a(n);
    for (cf& z : a) {
        const float re = u(gen);
        z = cf(re, real ? 0.0f : u(gen));
    }
    return a;
}

// Times the plan on a fresh copy of the input per iteration.
void run(benchmark::State& state, const std::vector<int>& dims, int sign, bool real) {
    std::size_t n = 1;
    for (int d : dims) n *= static_cast<std::size_t>(d);
    const std::vector<cf> input = random_points(n, real);
    auto* a = static_cast<fftwf_complex*>(fftwf_malloc(n * sizeof(fftwf_complex)));
    // FFTW takes the last dimension as the contiguous one: the library's first.
    std::vector<int> rev(dims.rbegin(), dims.rend());
    fftwf_plan plan =
        fftwf_plan_dft(static_cast<int>(rev.size()), rev.data(), a, a, sign, FFTW_MEASURE);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), reinterpret_cast<cf*>(a));
        fftwf_execute(plan);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    fftwf_destroy_plan(plan);
    fftwf_free(a);
}

void BM_Reference_1D(benchmark::State& state) {
    run(state, {static_cast<int>(state.range(0))}, FFTW_FORWARD, false);
}
BENCHMARK(BM_Reference_1D)
    ->Arg(1 << 16)
    ->Arg(3 * 5 * 7 * 9 * 16)
    ->Arg(10007)
    ->Arg(2 * 3 * 1667)
    ->Unit(benchmark::kMicrosecond);

// The map transform with direction -1 has the negative exponent.
void BM_Reference_3D(benchmark::State& state) {
    const int l = static_cast<int>(state.range(0));
    run(state, {l, l, l}, FFTW_FORWARD, false);
}
BENCHMARK(BM_Reference_3D)->Arg(64)->Unit(benchmark::kMillisecond);

// Real data held as complex points, as the library's transforms take it.
void BM_Reference_2D_Real(benchmark::State& state) {
    const int l = static_cast<int>(state.range(0));
    run(state, {l, l}, FFTW_FORWARD, true);
}
BENCHMARK(BM_Reference_2D_Real)->Arg(1000)->Unit(benchmark::kMillisecond);

// FFTW's own real-input transform of the same data (half the spectrum), for comparison.
void BM_Reference_2D_Real_To_Half(benchmark::State& state) {
    const int l = static_cast<int>(state.range(0));
    const std::size_t n = static_cast<std::size_t>(l) * l;
    const std::vector<cf> points = random_points(n, true);
    std::vector<float> input(n);
    for (std::size_t i = 0; i < n; ++i) input[i] = points[i].real();
    auto* in = static_cast<float*>(fftwf_malloc(n * sizeof(float)));
    auto* out = static_cast<fftwf_complex*>(
        fftwf_malloc(static_cast<std::size_t>(l) * (l / 2 + 1) * sizeof(fftwf_complex)));
    fftwf_plan plan = fftwf_plan_dft_r2c_2d(l, l, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), in);
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_Reference_2D_Real_To_Half)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
