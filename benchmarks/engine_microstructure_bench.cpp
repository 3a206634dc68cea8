// The directional microstructure files of one phase with anisotropic size and strain: both text
// files (2 x 32 851 directions with the derivatives of the broadening functions) and their two
// 61^3 solids, each as .bin, .vts and .ggrid (six files), written in the temporary directory.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_scratch.h"
#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/output/directional_files.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;

// Fills the global job state with one phase in one pattern. The capacities go into Dimensions
// before the arrays are allocated, and the array entries are written only after that.
void Build_Phase() {
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    Dimensions.MaxPOINT = 100;
    Dimensions.MaxREFLX = 20;
    Dimensions.MaxPARAM = 40;
    Dimensions.MaxOVERL = 20;
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    Phase_Flags.Nph = 1;
    Pattern_Block.Uni(1) = 0;
    Pattern_Block.Lambda(1, 1) = 1.54056f;
    auto set = [](int slot, float v) { Phase_Pattern_Params.Phase_Param_Values(1, slot, 1) = v; };
    // With right angles 1/d^2 needs only the terms 1/a^2, 1/b^2 and 1/c^2, so lengths of 5, 6 and
    // 7 put 0.04, 0.0278 and 0.0204 into the slots from Cell_A on. The same lengths are repeated
    // in Setup_Cell_Metrics below and must change together.
    const float lengths[3] = {5.0f, 6.0f, 7.0f};
    for (int i = 1; i <= 3; ++i) {
        Pattern_Block.Phase_Pattern_Cell(1, i, 1) = lengths[i - 1];
        Pattern_Block.Phase_Pattern_Cell(1, i + 3, 1) = 90.0f;
        set(phase_slot::Cell_A + i - 1, 1.0f / (lengths[i - 1] * lengths[i - 1]));
    }
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{5.0f, 6.0f, 7.0f}},
                                quarnel::Vec3{{90.0f, 90.0f, 90.0f}}, Phase_Flags.Phase_Cell(1),
                                "A");
    quarnel::Set_SpaceGroup("P m m m", Phase_Flags.Phase_SpaceGroup(1));
    Phase_Flags.Size_Model(1) = 30;
    Phase_Flags.Str(1) = 1;
    Phase_Flags.Strain_Model(1) = 1;
    int k = 0;
    // Gives a slot its value and the next parameter number, and stores the sigma under that same
    // number, so that slot and sigma stay paired through k.
    auto refine = [&](int slot, float v, float sigma) {
        set(slot, v);
        Phase_Pattern_Params.Phase_Param_Numbers(1, slot, 1) = ++k;
        Parameter_Arrays.SVALX(k) = sigma;
    };
    // Six size terms (0.02 to 0.035), fifteen strain terms (0.1 to 0.24) and three widths bring k
    // to 24, which must stay within MaxPARAM = 40.
    for (int i = 0; i < 6; ++i) refine(phase_slot::LorSiz + i, 0.02f + 0.003f * i, 0.001f);
    for (int i = 0; i < 15; ++i) refine(phase_slot::Str1 + i, 0.1f + 0.01f * i, 0.01f);
    refine(phase_slot::Y, 0.01f, 0.001f);
    refine(phase_slot::X, 0.02f, 0.002f);
    refine(phase_slot::LorStr, 0.3f, 0.05f);
    Run_Controls.Num_Refined_Params = k;
    Run_File_Names(0) = bench::Run_Scratch().file("bench_micro");
}

// The phase is built once, outside the timed loop; each iteration writes under the same base name.
void BM_DirectionalFiles(benchmark::State& state) {
    Build_Phase();
    for (auto _ : state) {
        int phase = 1, pattern = 1;
        Write_SIZ_File(phase, pattern);
        Write_STR_File(phase, pattern);
    }
}
BENCHMARK(BM_DirectionalFiles)->Unit(benchmark::kMillisecond);

}  // namespace
