// The yardstick of bench_lsq: double-precision MINPACK (the machine's libcminpack, lmder) on the
// same 20 Gaussian peaks on a constant over 5000 points, with the same counters. Built only
// where CMake finds libcminpack.
#include <benchmark/benchmark.h>
#include <cminpack-1/cminpack.h>

#include <chrono>
#include <vector>

#include "lsq_peaks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fits the shared peak problem with lmder in double precision and separates the time spent in the
// model from the solver's own. Fit passes the object itself as lmder's user pointer, and Model
// casts it back to reach the data and add to the two totals. These totals run on over all fits of
// one object, so the benchmark divides them by the iteration or Jacobian count.
struct Reference_Problem : lsq_bench::Peak_Data {
    using Peak_Data::Peak_Data;
    double model_seconds = 0;
    int jacobians = 0;

    // With iflag 1 it fills the residuals, model minus observation, and with 2 the Jacobian. A
    // negative return would stop lmder, so it returns 0.
    static int Model(void* self, int m, int n, const double* b, double* f, double* j, int ld,
                     int iflag) {
        auto& p = *static_cast<Reference_Problem*>(self);
        const auto t0 = Clock::now();
        std::vector<double> der(static_cast<std::size_t>(n));
        for (int i = 0; i < m; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (iflag == 1) f[i] = p.Value<double>(b, p.x[k], nullptr) - p.y[k];
            if (iflag == 2) {
                p.Value<double>(b, p.x[k], der.data());
                // Column-major with ld rows per column: at ld = 5000, point 3 of parameter 2 lands
                // at 10003.
                for (int c = 0; c < n; ++c) j[i + c * ld] = der[static_cast<std::size_t>(c)];
            }
        }
        if (iflag == 2) ++p.jacobians;
        p.model_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        return 0;
    }

    double Fit() {
        const int n = 3 * peaks + 1;
        // A fresh copy of the start, so every fit repeats the same path. The work arrays are
        // allocated before the clock starts.
        std::vector<double> b(start.begin(), start.end()), f(static_cast<std::size_t>(m)),
            j(static_cast<std::size_t>(m) * static_cast<std::size_t>(n)),
            diag(static_cast<std::size_t>(n)), qtf(diag), wa1(diag), wa2(diag), wa3(diag), wa4(f);
        std::vector<int> ipvt(static_cast<std::size_t>(n));
        int nfev = 0, njev = 0;
        const auto t0 = Clock::now();
        // Mode 1 lets lmder scale the variables itself, so diag needs no values beforehand.
        lmder(Model, this, m, n, b.data(), f.data(), j.data(), m, 1.0e-6, 1.0e-6, 0.0,
              100 * (n + 1), diag.data(), 1, 100.0, 0, &nfev, &njev, ipvt.data(), qtf.data(),
              wa1.data(), wa2.data(), wa3.data(), wa4.data());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

void BM_MINPACK_Lmder_20_Peaks(benchmark::State& state) {
    Reference_Problem problem(5000, 20);
    double total = 0;
    for (auto _ : state) total += problem.Fit();
    state.counters["outer_iterations_per_fit"] =
        static_cast<double>(problem.jacobians) / static_cast<double>(state.iterations());
    // The Jacobian count stands for the outer iterations, as lmder evaluates one in each.
    state.counters["module_ms_per_iteration"] =
        1.0e3 * (total - problem.model_seconds) / problem.jacobians;
    state.counters["model_ms_per_iteration"] = 1.0e3 * problem.model_seconds / problem.jacobians;
}
BENCHMARK(BM_MINPACK_Lmder_20_Peaks)->Unit(benchmark::kMillisecond);

}  // namespace
