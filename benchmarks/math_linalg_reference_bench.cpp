// The same inversion and symmetric eigenvalue problems as bench_math_linalg, solved by the
// optimised BLAS/LAPACK of the machine (OpenBLAS, one thread), so that the two can be compared
// on one machine: LU inversion by sgetrf and sgetri, eigenvalues by ssyev without vectors
// (JOBZ 'N') and with them (JOBZ 'V'). Each timing includes the copy of the input that the
// library's routines also make, since LAPACK overwrites its matrix. Built only where CMake finds
// the library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "math_linalg_matrices.h"
#include "numerics/array.h"

// The Fortran interfaces: every argument by address, the lengths of character arguments
// appended by value.
extern "C" {
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work, const int* lwork,
             int* info);
void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w,
            float* work, const int* lwork, int* info, std::size_t jobz_length,
            std::size_t uplo_length);
void openblas_set_num_threads(int threads);
}

namespace {

using marlinde_bench::Random_Matrix;
using quarnel::Array;

void One_Thread() {
    static const bool done = [] {
        openblas_set_num_threads(1);
        return true;
    }();
    (void)done;
}

void BM_Reference_sgetrf_sgetri(benchmark::State& state) {
    One_Thread();
    const int n = static_cast<int>(state.range(0));
    const Array<float, 2> a = Random_Matrix(n, false);
    Array<float, 2> w(n, n);
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    int info = 0;
    int lwork = -1;
    float query = 0.0f;
    sgetri_(&n, w.data(), &n, ipiv.data(), &query, &lwork, &info);
    lwork = static_cast<int>(query);
    std::vector<float> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        std::copy_n(a.data(), static_cast<std::size_t>(n) * n, w.data());
        sgetrf_(&n, &n, w.data(), &n, ipiv.data(), &info);
        if (info == 0) sgetri_(&n, w.data(), &n, ipiv.data(), work.data(), &lwork, &info);
        benchmark::DoNotOptimize(w.data());
    }
    if (info != 0) state.SkipWithError("matrix reported singular");
}
BENCHMARK(BM_Reference_sgetrf_sgetri)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

void Reference_ssyev(benchmark::State& state, char jobz) {
    One_Thread();
    const int n = static_cast<int>(state.range(0));
    const Array<float, 2> a = Random_Matrix(n, true);
    Array<float, 2> w(n, n);
    std::vector<float> values(static_cast<std::size_t>(n));
    const char uplo = 'L';
    int info = 0;
    int lwork = -1;
    float query = 0.0f;
    ssyev_(&jobz, &uplo, &n, w.data(), &n, values.data(), &query, &lwork, &info, 1, 1);
    lwork = static_cast<int>(query);
    std::vector<float> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        std::copy_n(a.data(), static_cast<std::size_t>(n) * n, w.data());
        ssyev_(&jobz, &uplo, &n, w.data(), &n, values.data(), work.data(), &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(w.data());
    }
    if (info != 0) state.SkipWithError("ssyev did not converge");
}

void BM_Reference_ssyev_Values(benchmark::State& state) {
    Reference_ssyev(state, 'N');
}
BENCHMARK(BM_Reference_ssyev_Values)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Reference_ssyev_Vectors(benchmark::State& state) {
    Reference_ssyev(state, 'V');
}
BENCHMARK(BM_Reference_ssyev_Vectors)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
