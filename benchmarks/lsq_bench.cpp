// The Levenberg-Marquardt driver with an analytic Jacobian on two peak fits: 20 Gaussian peaks
// on a constant (61 parameters) over 5000 points, where the counter module_ms_per_iteration is
// the time per outer iteration spent outside the model routine; and one Gaussian on a constant
// (4 parameters) over 500 points, timed as a whole fit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "lsq/lsq_drivers.h"
#include "lsq_peaks.h"

namespace {

using quarnel::Array;
using Clock = std::chrono::steady_clock;

// The benchmark's problem with the module's model routine.
struct Peak_Problem : lsq_bench::Peak_Data {
    using Peak_Data::Peak_Data;

    quarnel::LM_Model_Der Model(double& model_seconds, int& jacobians) const {
        return
            [this, &model_seconds, &jacobians](int mm, int n, Array<float, 1>& b,
                                               Array<float, 1>& f, Array<float, 2>& j, int& iflag) {
                const auto t0 = Clock::now();
                std::vector<float> der(static_cast<std::size_t>(n));
                for (int i = 1; i <= mm; ++i) {
                    const auto k = static_cast<std::size_t>(i - 1);
                    if (iflag == 1) f(i) = Value<float>(b.data(), x[k], nullptr) - y[k];
                    if (iflag == 2) {
                        Value(b.data(), x[k], der.data());
                        for (int c = 1; c <= n; ++c) j(i, c) = der[static_cast<std::size_t>(c - 1)];
                    }
                }
                if (iflag == 2) ++jacobians;
                model_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            };
    }

    // One whole fit; returns its time and adds the model's time and the outer iterations.
    double Fit(double& model_seconds, int& jacobians) const {
        const int n = 3 * peaks + 1;
        quarnel::LM_State_Vector vs;
        vs.npar = n;
        for (int k = 1; k <= n; ++k) {
            vs.value(k) = start[static_cast<std::size_t>(k - 1)];
            vs.code(k) = static_cast<std::int16_t>(k);
        }
        quarnel::LM_Conditions c;
        c.nfree = n;
        c.tol = 1.0e-6f;
        c.ncyc = 100 * (n + 1);
        float chi2 = 0;
        std::string infout;
        const auto model = Model(model_seconds, jacobians);
        const auto t0 = Clock::now();
        quarnel::LM_Der(model, m, c, vs, chi2, true, infout);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

void BM_LM_Der_20_Peaks(benchmark::State& state) {
    const Peak_Problem problem(5000, 20);
    double total = 0, model = 0;
    int jacobians = 0;
    for (auto _ : state) total += problem.Fit(model, jacobians);
    state.counters["outer_iterations_per_fit"] =
        static_cast<double>(jacobians) / static_cast<double>(state.iterations());
    state.counters["module_ms_per_iteration"] = 1.0e3 * (total - model) / jacobians;
    state.counters["model_ms_per_iteration"] = 1.0e3 * model / jacobians;
}
BENCHMARK(BM_LM_Der_20_Peaks)->Unit(benchmark::kMillisecond);

void BM_LM_Der_One_Peak(benchmark::State& state) {
    const Peak_Problem problem(500, 1);
    double model = 0;
    int jacobians = 0;
    // The time of the LM_Der call alone, without setting up the state vector.
    for (auto _ : state) state.SetIterationTime(problem.Fit(model, jacobians));
    state.counters["outer_iterations_per_fit"] =
        static_cast<double>(jacobians) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LM_Der_One_Peak)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
