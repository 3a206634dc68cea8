// The structure factor of a phase of rigid groups with every derivative: 2000 reflections, five
// TLS groups of ten atoms each, summed over the eight operators of P m m m taken acentric; the
// origins, angles, internal coordinates, B, occupancies and the 21 TLS parameters of every group
// refined.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/group_sf.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/run_arrays.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;

// Times one structure-factor call per reflection for a phase of rigid groups, through two engine
// entry points. Make_Job writes the phase into the engine's global blocks and returns just the
// reflection list, so it must run before the calls, which take no cell or atom data as arguments.
// The timed loops then walk the whole list once per iteration.
constexpr int Reflections = 2000;
constexpr int Groups = 5, Group_Atoms = 10, Atoms = Groups * Group_Atoms;

// Entry i of h and entry i of s2 belong to the same reflection.
struct Job {
    std::vector<quarnel::Vec3> h;
    std::vector<float> s2;
};

// Releases the arrays and resets the global blocks first, so that nothing an earlier benchmark set
// up is carried over. The benchmark library may call a function several times to settle its
// iteration count; each call builds the job anew, outside the timed loop.
Job Make_Job() {
    Deallocate_Refinement_Arrays();
    Reset_Job_Defaults();
    Reset_Rigid_Groups();
    // No job code: the run's group file is not written into the directory the benchmark runs in.
    Run_File_Names(0) = "";
    // The sizes must be set before the allocation. 400 parameters hold the 385 numbered below: 50
    // atoms with 5 each (250) and 5 groups with 6 + 21 each (135).
    Dimensions = {1, 1000, Reflections, 400, 8};
    Allocate_Refinement_Arrays();
    Phase_Flags.Nph = 1;
    Phase_Flags.Jbt(1) = 4;
    quarnel::Set_SpaceGroup("P m m m", Phase_Flags.Phase_SpaceGroup(1));
    Phase_Flags.Nsym(1) = 8;
    Phase_Flags.Cen(1) = 1;
    Phase_Flags.Lattice_Factor(1) = 1.0f;
    Phase_Flags.Lattice_Factor_Sq(1) = 1;
    auto& cell = Phase_Flags.Phase_Cell(1);
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{15.1f, 17.3f, 19.7f}}, quarnel::Vec3{{90, 90, 90}},
                                cell);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            Phase_Flags.Phase_Cr_Orth(1, i, j) = cell.Cr_Orth_cel(i, j);
            Phase_Flags.Phase_Orth_Cr(1, i, j) = cell.Orth_Cr_cel(i, j);
        }
    Pattern_Block.Jtyp(1, 1) = 1;
    for (int j = 1; j <= 2; ++j) Pattern_Block.Scatt_Value1(j, 1) = 0.5f + 0.2f * j;
    Phase_Flags.Nat(1) = Atoms;
    int np = 0;
    // Gives a slot the next parameter number, from 1 up. np is captured by reference, so these
    // numbers and those of the TLS terms form one sequence without gaps.
    auto refine = [&](int iat, int slot) {
        Atom_Arrays.xl_Number(iat, slot) = ++np;
        Atom_Arrays.xl_Code(iat, slot) = 1.0f;
    };
    for (int g = 0; g < Groups; ++g) {
        for (int k = 1; k <= Group_Atoms; ++k) {
            const int a = g * Group_Atoms + k;
            Atom_Arrays.Atom_Label(a) = "T" + std::to_string(k);
            Atom_Arrays.Atom_Type(a) = k % 2 ? "C" : "O";
            Atom_Arrays.Atom_Species(a, 1) = 1 + k % 2;
            auto& x = Atom_Arrays.xl;
            x(a, atom_slot::Biso) = 0.5f;
            x(a, atom_slot::Occ) = 1.0f;
            x(a, rigid_slot::Coord1) = 0.3f + 0.15f * k;
            x(a, rigid_slot::Coord2) = 0.2f + 0.27f * k;
            x(a, rigid_slot::Coord3) = 0.1f + 0.61f * k;
            for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s) refine(a, s);
            refine(a, atom_slot::Biso);
            refine(a, atom_slot::Occ);
            // What belongs to a group as a whole is set once, at its first atom: atoms 1, 11, 21,
            // 31 and 41.
            if (k != 1) continue;
            x(a, rigid_slot::P6) = 5.0f;
            x(a, rigid_slot::Theta) = 0.3f + 0.2f * g;
            x(a, rigid_slot::Phi) = 0.5f + 0.1f * g;
            x(a, rigid_slot::Chi) = 0.2f * g;
            x(a, rigid_slot::X0) = 0.11f + 0.17f * g;
            x(a, rigid_slot::Y0) = 0.23f + 0.13f * g;
            x(a, rigid_slot::Z0) = 0.31f + 0.07f * g;
            for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0, rigid_slot::Theta,
                          rigid_slot::Phi, rigid_slot::Chi})
                refine(a, s);
            for (int t = 0; t < TLS_Block_Size; ++t) {
                // Each group has its own block of consecutive slots; that of g = 1 starts
                // TLS_Block_Size slots after that of g = 0.
                const int slot = First_TLS_Slot + g * TLS_Block_Size + t;
                Phase_Pattern_Params.Phase_Param_Values(1, slot, 1) = t < 3 ? 0.01f : 0.0005f;
                Phase_Pattern_Params.Phase_Param_Numbers(1, slot, 1) = ++np;
                Phase_Pattern_Params.Phase_Param_Codes(1, slot, 1) = 1.0f;
            }
        }
    }
    Run_Controls.Num_Refined_Params = np;
    Job job;
    const quarnel::Mat3& G = cell.GR;
    // The size test in all three loops ends the list at exactly 2000: h = 0 gives 532 (0 0 0 is
    // left out), h = 1 and 2 give 533 each, and the last 402 end at 3 30 11.
    for (int h = 0; h <= 40 && static_cast<int>(job.h.size()) < Reflections; ++h)
        for (int k = 0; k <= 40 && static_cast<int>(job.h.size()) < Reflections; ++k)
            for (int l = 0; l <= 12 && static_cast<int>(job.h.size()) < Reflections; ++l) {
                if (h + k + l == 0) continue;
                job.h.push_back(quarnel::Vec3{{float(h), float(k), float(l)}});
                // This is 1/(4 d^2). With angles of 90 degrees the cross terms of the metric
                // vanish; an oblique cell would need them.
                job.s2.push_back((G(1, 1) * h * h + G(2, 2) * k * k + G(3, 3) * l * l) / 4.0f);
            }
    return job;
}

void Run(benchmark::State& state, bool derivatives) {
    const Job job = Make_Job();
    // Has to follow Make_Job, which sets the count to np.
    if (!derivatives) Run_Controls.Num_Refined_Params = 0;
    for (auto _ : state) {
        for (std::size_t r = 0; r < job.h.size(); ++r) {
            // Cleared inside the timed loop in both variants, so both timings include it.
            Parameter_Arrays.DERIV.fill(0.0f);
            float result = 0.0f;
            Apply_Rigid_Groups(1, static_cast<int>(r) + 1, 1, 8, Atoms, 0, 1, job.h[r], job.s2[r],
                               result);
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["reflections"] = static_cast<double>(job.h.size());
}

void BM_Rigid_Groups_TLS_With_Derivatives(benchmark::State& state) {
    Run(state, true);
}
void BM_Rigid_Groups_TLS_Without_Derivatives(benchmark::State& state) {
    Run(state, false);
}

// The searches' structure factor of the same phase (no derivatives, no TLS displacements).
void BM_Rigid_Groups_Searches(benchmark::State& state) {
    const Job job = Make_Job();
    // The loop below does not clear DERIV, so its time lacks that cost, unlike the timings from
    // Run.
    Run_Controls.Num_Refined_Params = 0;
    for (auto _ : state) {
        for (std::size_t r = 0; r < job.h.size(); ++r) {
            float result = 0.0f;
            Calc_SF_With_Groups(1, static_cast<int>(r) + 1, 1, 8, Atoms, 0, 1, job.h[r], job.s2[r], result);
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["reflections"] = static_cast<double>(job.h.size());
}

BENCHMARK(BM_Rigid_Groups_TLS_With_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_Groups_TLS_Without_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_Groups_Searches)->Unit(benchmark::kMillisecond);

}  // namespace
