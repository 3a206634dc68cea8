// Timings of the dense linear algebra of the general mathematics on matrices of order 200 to
// 500, the sizes of the normal matrices of a refinement.
#include <benchmark/benchmark.h>

#include "math_linalg_matrices.h"
#include "numerics/array.h"
#include "numerics/math_eigen.h"
#include "numerics/math_linalg.h"

namespace {

using quarnel::Array;

using marlinde_bench::Random_Matrix;

// The random matrix is built before the loop and is const, and each inversion writes to the
// separate inverse, so every timed pass starts from the same data.
void BM_Invert_Matrix_LU(benchmark::State& state) {
    const int Order = static_cast<int>(state.range(0));
    const Array<float, 2> a = Random_Matrix(Order, false);
    Array<float, 2> inverse(Order, Order);
    bool singular = false;
    for (auto _ : state) {
        quarnel::Invert_Matrix_LU(a, inverse, singular);
        benchmark::DoNotOptimize(inverse.data());
    }
    // Tested once after the loop, which keeps the check out of the timing; a singular matrix turns
    // the run into an error instead of a plausible time.
    if (singular) state.SkipWithError("matrix reported singular");
}
// Dense inversion costs about the cube of the order, so 500 means some 15.6 times the arithmetic
// of 200 (2.5 cubed).
BENCHMARK(BM_Invert_Matrix_LU)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Diagonalize_SYMM_Values(benchmark::State& state) {
    const int Order = static_cast<int>(state.range(0));
    const Array<float, 2> a = Random_Matrix(Order, true);
    Array<float, 1> e(Order);
    for (auto _ : state) {
        // With no fourth argument only the eigenvalues are asked for; the benchmark below passes
        // &r as well, and the gap between the two is the price of the vectors.
        quarnel::Diagonalize_SYMM(a, Order, e);
        benchmark::DoNotOptimize(e.data());
    }
}
BENCHMARK(BM_Diagonalize_SYMM_Values)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Diagonalize_SYMM_Vectors(benchmark::State& state) {
    const int Order = static_cast<int>(state.range(0));
    const Array<float, 2> a = Random_Matrix(Order, true);
    Array<float, 1> e(Order);
    Array<float, 2> r(Order, Order);
    for (auto _ : state) {
        quarnel::Diagonalize_SYMM(a, Order, e, &r);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_Diagonalize_SYMM_Vectors)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
