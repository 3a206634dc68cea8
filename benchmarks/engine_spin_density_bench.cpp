// The spin-density map of a cubic 10 A phase with two magnetic sites to sin(theta)/lambda = 1
// (a 64^3 grid): reflections, their expansion over the 48 operators onto the grid and the
// transform. The structure factor of each reflection is that of two spins with a Gaussian form
// factor, summed over the operators as the engine's spin-density models are.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

#include "crystal/cell_core.h"
#include "engine/output/spin_density_map.h"
#include "symmetry/symmetry_construct.h"

namespace {

void BM_Spin_Density_Map_Cubic(benchmark::State& state) {
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{10.0f, 10.0f, 10.0f}},
                                quarnel::Vec3{{90.0f, 90.0f, 90.0f}}, cell);
    quarnel::SpaceGroup_Record group;
    quarnel::Set_SpaceGroup("P m -3 m", group);
    const quarnel::Vec3 sites[2] = {quarnel::Vec3{{0.0f, 0.0f, 0.0f}},
                                    quarnel::Vec3{{0.5f, 0.5f, 0.25f}}};
    const auto sf = [&](const quarnel::Reflection_Record& r) {
        const float f = std::exp(-2.0f * r.Sinthl * r.Sinthl);
        std::complex<float> F = 0;
        for (const auto& x : sites)
            for (int g = 1; g <= group.Multiplicity; ++g) {
                const auto& op = group.Operators(g);
                float phase = 0;
                for (int i = 1; i <= 3; ++i) {
                    float xi = op.Translation(i);
                    for (int j = 1; j <= 3; ++j) xi += op.Rotation(i, j) * x(j);
                    phase += r.Hkl(i) * xi;
                }
                F += std::polar(f, 6.2831853f * phase);
            }
        return F;
    };
    quarnel::Array<float, 3> rho;
    for (auto _ : state) {
        engine::Calc_Spin_Density_Map(cell, group, quarnel::IVec3{}, 20000, sf, rho);
        benchmark::DoNotOptimize(rho(1, 1, 1));
    }
    state.counters["grid"] = static_cast<double>(rho.extent(1));
}
BENCHMARK(BM_Spin_Density_Map_Cubic)->Unit(benchmark::kMillisecond);

}  // namespace
