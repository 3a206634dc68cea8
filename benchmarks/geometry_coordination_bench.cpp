// Timings of the coordination arrays: the complete fill of 100 atoms in P 21/c with dmax
// 3.5 A (400 atoms in a cell of about 7300 A^3, some 18 A^3 per atom as in oxides), and the
// partial refill after one atom moved. The atoms sit at fixed pseudo-random positions.
#include <benchmark/benchmark.h>

#include <random>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "support/group_builder.h"

using namespace quarnel;

namespace {

constexpr float Dmax = 3.5f;

struct Fixture {
    Fixture() {
        group = group_builder::Tabulated_Group(14);
        Setup_Cell_Metrics({{18.2f, 19.7f, 20.9f}}, {{90.0f, 101.5f, 90.0f}}, cell);
        Allocate_Atom_List(100, atoms);
        std::mt19937 rng(14);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 1; i <= 100; ++i) atoms.Atoms(i).Position = {{u(rng), u(rng), u(rng)}};
        Allocate_Coordination_Arrays(atoms, group.Multiplicity, Dmax, slots);
    }
    SpaceGroup_Record group;
    Cell_Type cell;
    Atom_List_Record atoms;
    int slots = 0;
};

void BM_Fill_Coordination_100_P21c(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        Fill_Coordination_Arrays(f.slots, Dmax, f.cell, f.group, f.atoms);
        benchmark::DoNotOptimize(Coordination_Arrays.Neighbour_Count.data());
    }
    if (Geometry_Error) state.SkipWithError(Geometry_Error_Text.c_str());
    int total = 0;
    for (int i = 1; i <= 100; ++i) total += Coordination_Arrays.Neighbour_Count(i);
    state.counters["neighbours"] = total;
}
BENCHMARK(BM_Fill_Coordination_100_P21c)->Unit(benchmark::kMillisecond);

// One atom moves back and forth between two places; each refill follows one move.
void BM_Fill_Partial_100_P21c(benchmark::State& state) {
    Fixture f;
    Fill_Coordination_Arrays(f.slots, Dmax, f.cell, f.group, f.atoms);
    const int moved = 37;
    const Vec3 a = f.atoms.Atoms(moved).Position;
    const Vec3 b{{a(1) + 0.02f, a(2) - 0.03f, a(3) + 0.01f}};
    bool flip = false;
    for (auto _ : state) {
        f.atoms.Atoms(moved).Position = flip ? a : b;
        flip = !flip;
        Fill_Coordination_Partial(moved, f.slots, Dmax, f.cell, f.group, f.atoms);
        benchmark::DoNotOptimize(Coordination_Arrays.Neighbour_Count.data());
    }
    if (Geometry_Error) state.SkipWithError(Geometry_Error_Text.c_str());
    state.counters["neighbours_of_moved"] = Coordination_Arrays.Neighbour_Count(moved);
}
BENCHMARK(BM_Fill_Partial_100_P21c)->Unit(benchmark::kMicrosecond);

}  // namespace
