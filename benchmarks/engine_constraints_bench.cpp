// Symmetry constraints of a phase with 200 atoms in F m -3 m, and the decoding of the job's
// codewords that the run set-up does afterwards.

#include <benchmark/benchmark.h>

#include "engine/control/codes.h"
#include "engine/control/constraints.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;

// Times how raw refinement codes become symmetry-constrained parameters. Both benchmarks work on
// the same global model: the phase is set up before the loop, and the raw codes are written again
// in each iteration with the clock stopped. The first benchmark times the constraint step alone,
// while the second runs that step untimed and times the decoding and copying that follow it.
constexpr int Atoms = 200;

// Sites of every kind of the group, each atom with its own free parameters.
quarnel::Vec3 Site(int a) {
    // With a from 1 to 200, t runs from 0.0113 to 0.27, so a coordinate stays below 1 even with
    // the largest offset, 0.45. Atom 200 has 200 % 7 = 4 and lands on (0.27, 0.25, 0.25).
    const float t = 0.01f + 0.0013f * a;
    switch (a % 7) {
        case 0:
            return quarnel::Vec3{{t, 0.0f, 0.0f}};
        case 1:
            return quarnel::Vec3{{t, t, t}};
        case 2:
            return quarnel::Vec3{{0.0f, t, t}};
        case 3:
            return quarnel::Vec3{{t, t, 0.3f + t}};
        case 4:
            return quarnel::Vec3{{t, 0.25f, 0.25f}};
        case 5:
            return quarnel::Vec3{{0.0f, t, 0.4f + t}};
        default:
            return quarnel::Vec3{{t, 0.2f + t, 0.45f + t}};
    }
}

void Set_Up_Phase() {
    Dimensions.Number_of_Patterns = 1;
    Dimensions.MaxPARAM = 5000;
    auto& valx = Parameter_Arrays.VALX;
    // The array is global and both benchmarks come through here, so a later call keeps the
    // existing allocation.
    if (!valx.allocated()) valx.allocate({Dimensions.MaxPARAM + 1});
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = Atoms;
    Phase_Flags.Jbt(1) = 0;
    Phase_Flags.Laue(1) = 14;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    quarnel::Set_SpaceGroup("F m -3 m", Phase_Flags.Phase_SpaceGroup(1));
    Run_Controls.Aut_Flag = true;
}

// Raw codewords as read: every position and displacement refined, numbers to be given.
void Set_Raw_Codes() {
    auto& A = Atom_Arrays;
    for (int a = 1; a <= Atoms; ++a) {
        const quarnel::Vec3 x = Site(a);
        A.N_t(a) = a % 2 == 0 ? 2 : 0;
        // Every slot is cleared first, so no code or number from the previous iteration is left in
        // a slot that is not set below.
        for (int s = 1; s <= NAT_P; ++s) {
            A.xl(a, s) = 0.0f;
            A.xl_Code(a, s) = 0.0f;
            A.xl_Number(a, s) = 0;
        }
        for (int j = 1; j <= 3; ++j) {
            A.xl(a, j) = x(j);
            A.xl_Code(a, j) = 1.0f;
        }
        A.xl(a, 4) = 0.5f;
        A.xl_Code(a, 4) = 1.0f;
        for (int s = 13; s <= 18; ++s) {
            A.xl(a, s) = s <= 15 ? 0.004f : 0.001f;
            // Even atoms have ten codes set and odd atoms four. With the six phase codes below
            // that makes 100 * 10 + 100 * 4 + 6 = 1406, well within MaxPARAM = 5000.
            A.xl_Code(a, s) = A.N_t(a) == 2 ? 1.0f : 0.0f;
        }
    }
    for (int s = 6; s <= 11; ++s) Phase_Pattern_Params.Phase_Param_Codes(1, s, 1) = 1.0f;
}

void BM_Symmetry_Constraints_200_Atoms_Cubic(benchmark::State& state) {
    Set_Up_Phase();
    for (auto _ : state) {
        state.PauseTiming();
        Set_Raw_Codes();
        state.ResumeTiming();
        Set_Symmetry_Constraints(false);
        benchmark::DoNotOptimize(Run_Controls.Highest_Param_Number);
    }
    state.counters["parameters"] = Run_Controls.Highest_Param_Number;
}
BENCHMARK(BM_Symmetry_Constraints_200_Atoms_Cubic)->Unit(benchmark::kMicrosecond);

void BM_Decode_And_Number_200_Atoms(benchmark::State& state) {
    Set_Up_Phase();
    for (auto _ : state) {
        state.PauseTiming();
        Set_Raw_Codes();
        Set_Symmetry_Constraints(false);
        // The error code is global, so it is cleared to keep an earlier value out of the timed
        // calls.
        quarnel::FindFMT_Error_Code = 0;
        state.ResumeTiming();
        Decode_Codewords();
        Copy_Atom_Codes();
        benchmark::DoNotOptimize(Run_Controls.Num_Refined_Params);
    }
    state.counters["refined"] = Run_Controls.Num_Refined_Params;
}
BENCHMARK(BM_Decode_And_Number_200_Atoms)->Unit(benchmark::kMicrosecond);

}  // namespace
