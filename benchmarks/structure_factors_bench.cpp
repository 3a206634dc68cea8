// The library's structure factors of a reflection list: 3000 reflections of 50 atoms in
// P 1 21/c 1 (tables and sums), and the update after one atom moved, as the structure optimiser
// makes it after every trial move.
#include <benchmark/benchmark.h>

#include <string>

#include "crystal/cell_core.h"
#include "crystal/reflection_generation.h"
#include "sfactors/structure_factors.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace quarnel;

// The list in reflections is generated from the same group that the atoms are summed with, so the
// three are built and handed round as one. Both benchmarks use the same input.
struct Job {
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Reflection_List_Record reflections;
};

Job Make_Job() {
    Job job;
    Set_SpaceGroup("P 1 21/c 1", job.group);
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{10.1f, 12.3f, 11.2f}}, Vec3{{90, 101.5f, 90}}, cell);
    int n = 3000;
    Gen_Reflection_List_Alloc(cell, job.group, true, 0.01f, 0.8f, "s", n, job.reflections);
    const char* symbols[] = {"C", "O", "N", "Fe", "S"};
    job.atoms.Atom_Count = 50;
    job.atoms.Atoms.resize(50);
    for (int i = 1; i <= 50; ++i) {
        Atom_Record& a = job.atoms.Atoms(i);
        // The index runs from 1, so atom 1 is O, atom 5 is C again, and each of the five symbols
        // gets ten atoms.
        a.Scatt_Symbol = a.Chem_Symbol = symbols[i % 5];
        // Multiplying by 7 modulo 50 gives all 50 atoms different y values. Atom 17 lands at x =
        // 0.289, y = 0.031 * 19 = 0.589 and z = 0.023 * 11 = 0.253.
        a.Position = Vec3{{0.017f * i, 0.031f * ((i * 7) % 50), 0.023f * ((i * 3) % 40)}};
        a.Occ = 1.0f;
        a.Biso = 0.5f + 0.01f * i;
    }
    return job;
}

void BM_Reflection_List(benchmark::State& state) {
    Job job = Make_Job();
    for (auto _ : state) {
        // The tables are set up inside the loop, so the reported time is that of tables and sums
        // together.
        Init_SF_Tables(job.reflections, job.atoms, job.group, "XRA", 1.5406f);
        Calc_SF_Reflection_List(job.atoms, job.group, job.reflections, "XRA");
        benchmark::DoNotOptimize(job.reflections.Reflections(1).Fc);
    }
    state.counters["reflections"] = job.reflections.Count;
}
BENCHMARK(BM_Reflection_List)->Unit(benchmark::kMillisecond);

void BM_Update_One_Atom(benchmark::State& state) {
    Job job = Make_Job();
    // Tables and full sums are made once before the loop, which leaves the update alone in the
    // timing.
    Init_SF_Tables(job.reflections, job.atoms, job.group, "XRA", 1.5406f);
    Calc_SF_Reflection_List(job.atoms, job.group, job.reflections, "XRA");
    const int moved[] = {17};
    float step = 0.001f;
    for (auto _ : state) {
        job.atoms.Atoms(17).Position(1) += step;
        // The sign flips after each move, so x of atom 17 swings between 0.289 and 0.290. Every
        // pass has a real change to work on, yet the structure does not drift however many
        // iterations run.
        step = -step;
        Update_SF_For_Atom(job.reflections, job.atoms, job.group, moved, 1, "CO", "XRA");
        benchmark::DoNotOptimize(job.reflections.Reflections(1).Fc);
    }
}
BENCHMARK(BM_Update_One_Atom)->Unit(benchmark::kMicrosecond);

}  // namespace
