// Timings of the peak kernels on a whole pattern: 10^4 points from 5 to 125 degrees 2theta and
// 2000 reflections spread as a powder's are (their number growing as sin^3 theta), each with
// Caglioti and Lorentzian widths combined by Thompson-Cox-Hastings. Every point takes the value
// and the five derivatives of each reflection within 8 FWHM, walking the points in order as the
// refinement cycle does; below 40 degrees with the axial-divergence asymmetry (S = 0.02,
// D = 0.03), above it the symmetric pseudo-Voigt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"

using namespace engine;

namespace {

struct Reflection {
    float x0, H, eta;
};

struct Pattern {
    std::vector<float> x;
    std::vector<Reflection> refl;
    std::vector<int> first, last;  // covering reflections of each point
};

Pattern make_pattern(int points, int reflections) {
    Pattern p;
    const float lo = 5.0f, hi = 125.0f, wdt = 8.0f;
    for (int i = 0; i < points; ++i) p.x.push_back(lo + (hi - lo) * i / (points - 1));
    const double s_lo = std::sin(lo * M_PI / 360.0), s_hi = std::sin(hi * M_PI / 360.0);
    for (int j = 0; j < reflections; ++j) {
        const double u = (j + 0.5) / reflections;
        const double s =
            std::cbrt(s_lo * s_lo * s_lo + u * (s_hi * s_hi * s_hi - s_lo * s_lo * s_lo));
        const double th = std::asin(s);
        const float t = static_cast<float>(std::tan(th)), c = static_cast<float>(std::cos(th));
        const float hg = std::sqrt(0.01f * t * t - 0.005f * t + 0.005f);
        const float hl = 0.02f * t + 0.01f / c;
        Reflection r{static_cast<float>(2.0 * th * 180.0 / M_PI), 0.0f, 0.0f};
        Calc_TCH_Width_Eta(hg, hl, r.H, r.eta);
        p.refl.push_back(r);
    }
    for (float x : p.x) {
        int f = -1, l = -2;
        for (int j = 0; j < reflections; ++j) {
            if (std::fabs(x - p.refl[j].x0) <= wdt * p.refl[j].H) {
                if (f < 0) f = j;
                l = j;
            }
        }
        p.first.push_back(f);
        p.last.push_back(l);
    }
    return p;
}

void BM_Pattern_PV_Asymmetric(benchmark::State& state) {
    Init_Axial_Asym_Tables();
    const Pattern p = make_pattern(10000, static_cast<int>(state.range(0)));
    const float asy_lim = 40.0f, wdt2 = 64.0f;
    long evaluations = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        evaluations = 0;
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            const float x = p.x[i];
            for (int j = p.first[i]; j <= p.last[i]; ++j) {
                const Reflection& r = p.refl[j];
                const float d = (x - r.x0) / r.H;
                if (d * d > wdt2) continue;
                float dx0, dH, deta, da1, da2, P;
                Calc_Axial_Asym_Profile(r.eta, r.H, 0.02f, 0.03f, x, r.x0, dx0, dH, deta, da1, da2,
                                        P, r.x0 <= asy_lim, false);
                sum += P + dx0 + dH + deta + da1 + da2;
                ++evaluations;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_Pattern_PV_Asymmetric)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
