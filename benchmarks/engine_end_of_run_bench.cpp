// The main pass of the end of a run on a job of 20 000 points, 3 000 reflections and two
// phases: the observed intensities shared out of the profile, the factors, the listing's
// reflection table and the .hkl and .fou records (written to files in a scratch folder of the run's
// own).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench_scratch.h"
#include "engine/output/bragg_intensities.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

// Builds a finished refinement directly in the global data model, without a control file or any
// cycles, and times the output pass over it. Build_Job runs once before the loop. Each iteration
// then opens the four output units, computes the weight fractions, writes both phase blocks and
// the summary with one shared tables object, and closes the units.
constexpr int Points = 20000, Reflections = 3000;

void Build_Job() {
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    Dimensions.MaxPOINT = Points + Reflections;
    Dimensions.MaxREFLX = Reflections;
    Dimensions.MaxPARAM = 20;
    Dimensions.MaxOVERL = 40;
    // The dimensions are set before this pair of calls, so that arrays left from an earlier job
    // are released and the new ones are allocated for this job's sizes.
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    auto& pb = Pattern_Block;
    pb.Pattern_Flags(1) = 1;
    pb.NPTS(1) = Points;
    pb.Thmin(1) = 5.0f;
    pb.Step(1) = 0.0075f;
    pb.Thmax(1) = 5.0f + 0.0075f * (Points - 1);
    pb.Constant_Step(1) = 1;
    pb.Wdt(1) = 8.0f;
    pb.Ioc(1) = 1;
    pb.Hkl(1) = 2;
    pb.Fou(1) = 4;
    Phase_Flags.Nph = 2;
    for (int n = 1; n <= 2; ++n) {
        pb.Phase_Npr(n, 1) = 5;
        pb.Phase_Contribution(n, 1) = 1;
        pb.Phase_Refl_Count(n, 1) = Reflections / 2;
        pb.Phase_Volume(1, n, 1) = 500.0f;
        Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, 1) = 0.01f;
        Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Shape1, 1) = 0.4f;
    }
    auto& ra = Reflection_Arrays;
    for (int X = 1; X <= Reflections; ++X) {
        // Odd X goes to phase 2 and even X to phase 1, which gives each phase the Reflections / 2
        // = 1500 entries stated in Phase_Refl_Count.
        const int n = X % 2 + 1;
        // The phase is a multiple of 2^27, and the three low bytes hold small numbers raised by
        // 128. X = 45 gives phase 2 and the bytes 133, 130 and 129, that is 5, 2 and 1.
        ra.IREFS(X, 1) =
            n * 134217728 + 16777216 + (X % 20 + 128) * 65536 + (X / 20 % 20 + 128) * 256 + 129;
        ra.REFS(X, refs_column::profile::FWHM, 1) = 0.08f + 0.00002f * X;
        // Positions run from 6.048 to 150, inside the pattern's range of 5 to about 155.
        ra.REFS(X, refs_column::profile::Position, 1) = 6.0f + 0.048f * X;
        ra.REFS(X, refs_column::profile::Intensity_Factor, 1) = 1.0f;
        ra.REFS(X, refs_column::profile::D_Spacing, 1) = 1.0f + 2.0f / X;
        ra.MLT(X, 1) = 8;
        ra.FF(X, 1) = 100.0f + X % 37;
        ra.CORR(X, 1) = 1.0f;
        ra.ASFA(X, 1) = std::sqrt(ra.FF(X, 1));
    }
    auto& pa = Point_Arrays;
    for (int i = 1; i <= Points; ++i) {
        pa.TXV(i, 1) = 5.0f + 0.0075f * (i - 1);
        pa.KR(i, 1) = 1;
        pa.BK(i, 1) = 50.0f;
        // The calculated profile swings between 50 and 130, so it does not fall below the
        // background of 50. The observed one is 5 % higher, at most 136.5, and stays under the
        // YMAX of 200.
        pa.YC(i, 1) = 50.0f + 40.0f * (1.0f + std::sin(0.01f * i));
        pa.Y(i, 1) = pa.YC(i, 1) * 1.05f;
        pa.VAR(i, 1) = pa.Y(i, 1);
    }
    Run_Controls.YMAX(1) = 200.0f;
}

void BM_EndOfRunMainPass(benchmark::State& state) {
    Build_Job();
    const auto& dir = bench::Run_Scratch().path();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    for (auto _ : state) {
        // The units are opened with Replace in every iteration, so the files are written afresh
        // and do not grow with the iteration count.
        rt::Open_Unit(7, (dir / "bench_end_of_run.out").string(), how);
        rt::Open_Unit(8, (dir / "bench_end_of_run.sum").string(), how);
        rt::Open_Unit(9, (dir / "bench_end_of_run.fou").string(), how);
        rt::Open_Unit(10, (dir / "bench_end_of_run.hkl").string(), how);
        End_Run_Tables tables;
        // The tables start empty in each iteration, since both phase blocks and the summary work
        // on the same object.
        tables.Reset(1);
        const Weight_Fractions w = Compute_Weight_Fractions(1);
        for (int n = 1; n <= 2; ++n) Write_Phase_Block(1, n, tables);
        Write_Bragg_Summary(1, w, tables);
        // Closing is inside the timed loop, so its cost counts as part of the pass.
        for (int u : {7, 8, 9, 10}) rt::Close_Unit(u);
        benchmark::DoNotOptimize(tables.Bragg_R[1][0]);
    }
}
BENCHMARK(BM_EndOfRunMainPass)->Unit(benchmark::kMillisecond);

}  // namespace
