// Timings of the bond-valence module: the energy landscape of a lithium test ion in a cubic
// 10 A cell of 40 ions (20 O-2, 12 MG+2, 8 AL+3 at fixed pseudo-random places, P 1) on a
// 100^3 grid with a cut-off of 8 A, the grid file included; and one step of a structure
// optimiser on the same structure: one ion moved, the coordination arrays refilled around
// it (dmax 3.5 A) and the bond-valence cost evaluated.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench_scratch.h"
#include "bondvalence/bond_valence_core.h"
#include "bondvalence/bond_valence_maps.h"
#include "bondvalence/bond_valence_params.h"
#include "bondvalence/bond_valence_sums.h"
#include "crystal/cell_core.h"
#include "geometry/geometry_coordination.h"
#include "support/group_builder.h"

using namespace quarnel;

namespace {

constexpr float Dmax = 3.5f;

struct Fixture {
    explicit Fixture(bool energy) {
        group = group_builder::Tabulated_Group(1);
        Setup_Cell_Metrics({{10.0f, 10.0f, 10.0f}}, {{90.0f, 90.0f, 90.0f}}, cell);
        // The energy landscape takes its test ion as a 41st atom.
        const int n = energy ? 41 : 40;
        Allocate_Bv_Config_List(n, config);
        std::mt19937 rng(40);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 1; i <= n; ++i) {
            Atom_Record& a = config.Atom(i);
            const char* symbol = i == 41 ? "Li" : i <= 20 ? "O" : i <= 32 ? "Mg" : "Al";
            a.Label = symbol + std::to_string(i);
            a.Chem_Symbol = symbol;
            a.Charge = i == 41 ? 1.0f : i <= 20 ? -2.0f : i <= 32 ? 2.0f : 3.0f;
            a.Mult = 1;
            a.Occ = 1.0f;
            a.Position = {{u(rng), u(rng), u(rng)}};
        }
        Build_Species_List(config, 1, 20.0f, energy, energy);
        if (energy)
            Set_Bvel_Pair_Params(config);
        else
            Set_Bvs_Pair_Params(config);
    }
    SpaceGroup_Record group;
    Cell_Type cell;
    Bv_Config_List_Record config;
};

void BM_Bvel_Map_40_Atoms_100_Cubed(benchmark::State& state) {
    Fixture f(true);
    const std::string stem = bench::Run_Scratch().file("marlinde_bench_bvel");
    float volume = 0, emin = 0;
    int count = 0;
    for (auto _ : state) {
        Build_Bvel_Map(f.config, f.group, f.cell, stem, 100, 100, 100, "LI+1", 8.0f, 0.5f, &volume,
                       &emin, &count);
        benchmark::DoNotOptimize(emin);
    }
    if (BondValence_Error) state.SkipWithError(BondValence_Error_Text.c_str());
    state.counters["min_energy_eV"] = emin;
    state.counters["points_within_0.5_eV"] = count;
    std::filesystem::remove(stem + "_bvel.pgrid");
}
BENCHMARK(BM_Bvel_Map_40_Atoms_100_Cubed)->Unit(benchmark::kMillisecond);

// Each step moves the next ion by a small pseudo-random shift, refills around it and
// evaluates the mean cost.
void BM_Optimiser_Step_40_Atoms(benchmark::State& state) {
    Fixture f(false);
    Atom_List_Record atoms;
    Allocate_Atom_List(f.config.Num_Atoms, atoms);
    for (int i = 1; i <= atoms.Atom_Count; ++i) atoms.Atoms(i) = f.config.Atom(i);
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, f.group.Multiplicity, Dmax, slots);
    Fill_Coordination_Arrays(slots, Dmax, f.cell, f.group, atoms);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> shift(-0.01f, 0.01f);
    int moved = 0;
    float cost = 0;
    for (auto _ : state) {
        moved = moved % atoms.Atom_Count + 1;
        Vec3& x = atoms.Atoms(moved).Position;
        x = {{x(1) + shift(rng), x(2) + shift(rng), x(3) + shift(rng)}};
        f.config.Atom(moved).Position = x;
        Fill_Coordination_Partial(moved, slots, Dmax, f.cell, f.group, atoms);
        Calc_Bvs_Cost(f.config, cost);
        benchmark::DoNotOptimize(cost);
    }
    if (BondValence_Error) state.SkipWithError(BondValence_Error_Text.c_str());
    state.counters["cost"] = cost;
}
BENCHMARK(BM_Optimiser_Step_40_Atoms)->Unit(benchmark::kMicrosecond);

}  // namespace
