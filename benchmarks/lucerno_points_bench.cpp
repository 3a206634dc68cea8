// lucerno's calculations at their largest sizes: the lattice points of the resolution sphere
// of a cubic cell of 10 angstroms at d_min 0.3 (about 1.5e5 points), and the cell search over
// three measured planes of about 200 spots each (a cubic lattice of 10 angstroms seen along
// [001], [011] and [010], the planes sharing a*).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "crystal/cell_core.h"
#include "lucerno_proc.h"
#include "numerics/runtime_units.h"

namespace {

void Quiet_Console() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    quarnel::runtime::Set_Console_Streams(nullptr, sink);
}

void BM_Sphere_Points(benchmark::State& state) {
    Quiet_Console();
    lucerno::Reset_Input();
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{10, 10, 10}}, quarnel::Vec3{{90, 90, 90}},
                                lucerno::Input.Cells[0]);
    lucerno::Input.D_Min = 0.3f;
    for (auto _ : state) {
        lucerno::List_Reflec_3D();
        benchmark::DoNotOptimize(lucerno::Plane_Points.List.Count);
    }
    state.counters["points"] = lucerno::Plane_Points.List.Count;
}
BENCHMARK(BM_Sphere_Points)->Unit(benchmark::kMillisecond);

void BM_Cell_Search(benchmark::State& state) {
    Quiet_Console();
    lucerno::Reset_Input();
    const float d_min = 1.2f;
    lucerno::Input.D_Min = d_min;
    lucerno::Input.Limits = {-1 / d_min, -1 / d_min, -1 / d_min, 1 / d_min, 1 / d_min, 1 / d_min};
    lucerno::Input.ED_Loaded = true;
    lucerno::Input.Plane_Count = 3;
    const float u2[3] = {0.1f, 0.1f, 0.141421f};
    const float reference[3] = {0.0f, 90.0f, 45.0f};
    for (int k = 1; k <= 3; ++k) {
        auto& p = lucerno::Input.Planes(k);
        p = lucerno::ED_Plane{};
        p.U1_Length = 0.1f;
        p.U2_Length = u2[k - 1];
        p.Angle = 90.0f;
        p.Reference_Angle = reference[k - 1];
    }
    const auto cell = lucerno::Input.Cells[0];
    int spots = 0;
    bool found = false;
    for (auto _ : state) {
        state.PauseTiming();
        lucerno::Input.Cells[0] = cell;
        lucerno::Gen_Cartesian_ED(lucerno::Input.Planes, 3, d_min);
        spots = lucerno::Points_3D.Count;
        state.ResumeTiming();
        found = lucerno::Search_Shortest_Vectors();
    }
    state.counters["spots"] = spots;
    state.counters["a"] = found ? lucerno::Input.Cells[0].Lengths(1) : 0.0;
}
BENCHMARK(BM_Cell_Search)->Unit(benchmark::kMillisecond);

}  // namespace
