// Timings of the solution of a cycle's normal equations (Invert_Normal_Matrix: equilibration,
// partial pivoting, the inverse and the shifts in double precision) at 100, 200 and 400 refined
// parameters, beside the library's inverse by LU decomposition on the same matrices as the
// yardstick. The matrices are normal matrices J^T J of a random Jacobian of twice as many rows
// as columns, with column scales spread over six decades, as those of a refinement are.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/cycle/lsq_solver.h"
#include "numerics/array.h"
#include "numerics/math_linalg.h"

namespace {

using quarnel::Array;

Array<float, 2> Normal_Matrix(int n) {
    std::mt19937 gen(20261230u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int rows = 2 * n;
    std::vector<double> j(static_cast<std::size_t>(rows) * n), scale(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) scale[c] = std::pow(10.0, 6.0 * c / n - 3.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < n; ++c) j[static_cast<std::size_t>(r) * n + c] = u(gen) * scale[c];
    Array<float, 2> a(n, n);
    for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) {
            double sum = 0.0;
            for (int r = 0; r < rows; ++r)
                sum +=
                    j[static_cast<std::size_t>(r) * n + c] * j[static_cast<std::size_t>(r) * n + d];
            a(c + 1, d + 1) = static_cast<float>(sum);
        }
    return a;
}

void BM_Invert_Normal_Matrix(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Array<float, 2> normal = Normal_Matrix(n);
    Array<float, 2> a(n, n);
    Array<float, 1> b(n);
    float condition = 0.0f;
    int failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a = normal;
        for (int i = 1; i <= n; ++i) b(i) = 1.0f;
        state.ResumeTiming();
        failed += engine::Invert_Normal_Matrix(a, b, n, condition);
        benchmark::DoNotOptimize(a.data());
    }
    if (failed != 0) state.SkipWithError("matrix reported singular");
    state.counters["GFLOP/s"] = benchmark::Counter(2.0 * n * n * n * state.iterations() / 1.0e9,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Invert_Normal_Matrix)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_Invert_Matrix_LU(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Array<float, 2> normal = Normal_Matrix(n);
    Array<float, 2> inverse(n, n);
    bool singular = false;
    for (auto _ : state) {
        quarnel::Invert_Matrix_LU(normal, inverse, singular);
        benchmark::DoNotOptimize(inverse.data());
    }
    if (singular) state.SkipWithError("matrix reported singular");
}
BENCHMARK(BM_Invert_Matrix_LU)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
