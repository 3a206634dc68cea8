// Timing of the transfer of the parameter vector into a 100-atom list with 600 refined fields
// (x, y, z, Biso, occupancy and B11 of every atom), in value mode: the call the structure
// optimiser makes at every full evaluation of its cost.
#include <benchmark/benchmark.h>

#include <string>

#include "crystal/atom_records.h"
#include "formats/formats_core.h"
#include "refcodes/refcodes_apply.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/refcodes_core.h"
#include "symmetry/symmetry_construct.h"

using namespace quarnel;

namespace {

void BM_Apply_State_Value_100_Atoms_600_Fields(benchmark::State& state) {
    constexpr int n = 100;
    Atom_List_Record list;
    Allocate_Atom_List(n, list);
    for (int i = 1; i <= n; ++i) {
        Atom_Record& a = list.Atoms(i);
        a.Label = "A" + std::to_string(i);
        a.Position = Vec3{{0.01f * i, 0.37f - 0.003f * i, 0.5f + 0.002f * i}};
        a.Biso = 1.0f;
        a.Occ = 1.0f;
    }
    SpaceGroup_Record p1;
    Set_SpaceGroup("P 1", p1);
    Num_Refinable = 0;
    Allocate_Refinable_Vectors(11 * n);
    File_Lines lines;
    lines.Number_Of_Lines = 1;
    lines.Lines.resize(1);
    lines.Lines(1) = "vary xyz biso occ";
    Read_Refinement_Directives(lines, 1, 1, list, p1);
    for (int i = 1; i <= n; ++i) Set_Atom_Code(0, "var", i, 6, 0, 0, 0, 0, list, p1);
    if (Num_Refinable != 600) state.SkipWithError("the directives did not give 600 parameters");
    for (int k = 1; k <= Num_Refinable; ++k) Param_Value(k) = 0.001f * k;
    for (auto _ : state) {
        Apply_State_To_Atoms(list, "v");
        benchmark::DoNotOptimize(list.Atoms(n).Aniso(1));
    }
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_Apply_State_Value_100_Atoms_600_Fields);

}  // namespace
