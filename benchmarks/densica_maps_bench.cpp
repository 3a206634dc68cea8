// densica's synthesis of a 128 x 128 x 128 observed Fourier map from 20 000 unique reflections of
// a P 21/c structure, and the search of the 100 highest peaks on it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "bench_scratch.h"
#include "densica.h"
#include "symmetry/symmetry_construct.h"

namespace {

using densica::State;

void Set_Up_Job() {
    densica::Reset_State();
    State.Kind = densica::Fourier_Fo;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{12.0f, 14.0f, 16.0f}},
                                quarnel::Vec3{{90.0f, 98.0f, 90.0f}}, State.Cell);
    quarnel::Set_SpaceGroup("P 1 21/c 1", State.Group);
    // Unique reflections h >= 0, k >= 0 of the monoclinic Laue class, with made-up amplitudes
    // and phases, enough of them for the 128-point grid.
    for (int h = 0; h <= 30 && State.Reflections.size() < 20000; ++h)
        for (int k = 0; k <= 30 && State.Reflections.size() < 20000; ++k)
            for (int l = -30; l <= 30 && State.Reflections.size() < 20000; ++l) {
                if (h == 0 && k == 0 && l <= 0) continue;
                densica::Fourier_Reflection r;
                r.Hkl = quarnel::IVec3{{h, k, l}};
                r.Fo = 10.0f + 5.0f * std::sin(0.7f * h + 1.3f * k + 0.4f * l);
                r.Phase = std::fmod(37.0f * h + 71.0f * k + 13.0f * l, 360.0f);
                r.S = 0.1f;
                State.Reflections.push_back(r);
            }
    State.Smin = 0.0f;
    State.Smax = 1.0f;
    State.Grid = {128, 128, 128};
}

void BM_Fobs_Map_128(benchmark::State& state) {
    Set_Up_Job();
    for (auto _ : state) {
        densica::Calc_Fourier_Map();
        benchmark::DoNotOptimize(State.Rho(1, 1, 1));
    }
    state.counters["reflections"] = static_cast<double>(State.Reflections.size());
}
BENCHMARK(BM_Fobs_Map_128)->Unit(benchmark::kMillisecond);

void BM_Search_100_Peaks(benchmark::State& state) {
    Set_Up_Job();
    densica::Calc_Fourier_Map();
    State.Peaks_Wanted = 100;
    State.Peaks_File = bench::Run_Scratch().file("marlinde_densica_bench.pks");
    for (auto _ : state) {
        densica::Search_Map_Peaks();
        benchmark::DoNotOptimize(State.Peaks_Found);
    }
    std::filesystem::remove(State.Peaks_File);
}
BENCHMARK(BM_Search_100_Peaks)->Unit(benchmark::kMillisecond);

}  // namespace
