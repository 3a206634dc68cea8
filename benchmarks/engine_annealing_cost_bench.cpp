// One cost evaluation of a global search from the atom-by-reflection table: 500 reflections,
// 10 atoms in general positions of P 4 3 2 (24 operators), an R-factor on F^2. An annealing run
// of 30 temperatures x 100 cycles x 10 parameters makes 30 000 of them. The same job as a
// magnetic phase whose moments are given atom by atom (each operator turning the moments by its
// own rotation), the magnetic form factors taken from the table.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_scratch.h"
#include "crystal/cell_core.h"
#include "engine/data/integrated_file.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

constexpr int Reflections = 500, Atoms = 10;
constexpr int Message_Sink = 63;

int High = 0, Low = 0;
float Sum_Fo = 0;

void Build_Job(bool magnetic = false) {
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    Dimensions.MaxPOINT = 20000;
    Dimensions.MaxREFLX = 2 * Reflections;
    Dimensions.MaxPARAM = 40;
    Dimensions.MaxOVERL = 80;
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    const std::string base = bench::Run_Scratch().file("bench_anneal");
    Run_File_Names(0) = base;
    rt::Open_Unit(Message_Sink, base + ".msg", {rt::File_Status::Replace, rt::File_Action::Write});
    Message_Unit = Message_Sink;
    auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    pf.Nph = 1;
    pf.Nat(1) = Atoms;
    quarnel::Set_SpaceGroup("P 4 3 2", pf.Phase_SpaceGroup(1));
    pf.Nsym(1) = 24;
    pf.Cen(1) = 1;
    pf.Lattice_Factor_Sq(1) = 1;
    pf.Jbt(1) = magnetic ? 1 : 0;
    pf.Lattice_Factor(1) = 1;
    if (magnetic) {
        pf.MagMat(1) = 1;
        const auto& g = pf.Phase_SpaceGroup(1);
        for (int k = 1; k <= pf.Nsym(1); ++k) {
            int code = 0;
            quarnel::Find_Ref_Rotation(g.Operators(k).Rotation, 1, 36, code);
            pf.Mag_Op_Rotation(1, 1, k) = std::abs(code);
        }
        pb.Jtyp(1, 1) = 1;
    }
    pb.Irf(1, 1) = 4;
    const float a = 12.0f;
    for (int k = 0; k < 3; ++k)
        Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Cell_A + k, 1) = 1.0f / (a * a);
    Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = 1.0f;
    // One species with Gaussian coefficients.
    const float coeffs[9] = {3.0f, 13.0f, 2.3f, 5.7f, 1.5f, 0.3f, 0.9f, 33.0f, 0.25f};
    for (int k = 1; k <= 9; ++k) pb.Scatt_Table_Y(k, 1, 1) = coeffs[k - 1];
    // A magnetic form factor <j0> (A, a, B, b, C, c, D) for the magnetic job.
    const float j0[7] = {0.42f, 14.3f, 0.61f, 5.5f, 0.92f, -0.01f, -0.95f};
    for (int k = 1; k <= 7; ++k) pb.Scatt_Table_Y(k, 2, 1) = j0[k - 1];
    for (int j = 1; j <= Atoms; ++j) {
        Atom_Arrays.Atom_Species(j, 1) = 1;
        Atom_Arrays.xl(j, 1) = std::fmod(0.137f * j, 1.0f);
        Atom_Arrays.xl(j, 2) = std::fmod(0.291f * j + 0.05f, 1.0f);
        Atom_Arrays.xl(j, 3) = std::fmod(0.413f * j + 0.11f, 1.0f);
        Atom_Arrays.xl(j, 4) = 0.5f;
        Atom_Arrays.xl(j, 5) = 1.0f;
        if (magnetic) {
            Atom_Arrays.Atom_Mag_Species(j, 1) = 2;
            Atom_Arrays.N_t(j) = 1;
            Atom_Arrays.Mag(j) = 1;
            for (int c = 0; c < 3; ++c) Atom_Arrays.xl(j, 6 + c) = std::fmod(0.7f * (j + c), 3.0f);
        }
    }
    auto& ra = Reflection_Arrays;
    int n = 0;
    for (int h = 0; h <= 20 && n < Reflections; ++h)
        for (int k = 0; k <= h && n < Reflections; ++k)
            for (int l = 0; l <= k && n < Reflections; ++l) {
                if (h + k + l == 0) continue;
                const int i = Dimensions.MaxREFLX - n;
                ra.IREFS(i, 1) = Pack_Integrated_Code(h, k, l, 1);
                ra.IHKL(i, 1) = 0;
                ra.ICOD(i, 1) = 1;
                ra.FOBS(i, 1) = 100.0f;
                ra.SIGM(i, 1) = 1.0f;
                ++n;
            }
    Int_Data(1, 1).Nref_Int = n;
    Int_Data(1, 1).Lambda = 1.0f;
    Integrated_Phase_Slots(1, 1, High, Low);
    Sum_Fo = 100.0f * n;
    Build_Atom_Reflection_Tables(1, 1, 0, High, Low, Phase_Reciprocal_Metric(1, 1));
}

void BM_Annealing_Cost(benchmark::State& state) {
    Build_Job();
    for (auto _ : state) benchmark::DoNotOptimize(SA_Cost_Function(1, 1, 0, High, Low, Sum_Fo));
    state.counters["reflections"] = High - Low + 1;
}
BENCHMARK(BM_Annealing_Cost)->Unit(benchmark::kMicrosecond);

void BM_Annealing_Cost_Magnetic(benchmark::State& state) {
    Build_Job(true);
    for (auto _ : state) benchmark::DoNotOptimize(SA_Cost_Function(1, 1, 0, High, Low, Sum_Fo));
    state.counters["reflections"] = High - Low + 1;
}
BENCHMARK(BM_Annealing_Cost_Magnetic)->Unit(benchmark::kMicrosecond);

}  // namespace
