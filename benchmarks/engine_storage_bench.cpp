// The job reset over the fixed blocks and the allocated run-time arrays, and one allocation and
// release of the run-time arrays, both with the standard dimensions and one pattern.

#include <benchmark/benchmark.h>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"

namespace {

void Standard_Dimensions() {
    engine::Dimensions = {1, engine::Standard_MaxPOINT, engine::Standard_MaxREFLX,
                          engine::Standard_MaxPARAM, engine::Standard_MaxOVERL};
}

void BM_Reset_Job_Defaults(benchmark::State& state) {
    engine::Deallocate_Refinement_Arrays();
    Standard_Dimensions();
    engine::Allocate_Refinement_Arrays();
    for (auto _ : state) {
        engine::Reset_Job_Defaults();
        benchmark::DoNotOptimize(engine::Pattern_Block.Job(1));
    }
    engine::Deallocate_Refinement_Arrays();
}
BENCHMARK(BM_Reset_Job_Defaults)->Unit(benchmark::kMillisecond);

void BM_Allocate_And_Release(benchmark::State& state) {
    engine::Deallocate_Refinement_Arrays();
    Standard_Dimensions();
    for (auto _ : state) {
        engine::Allocate_Refinement_Arrays();
        benchmark::DoNotOptimize(engine::Point_Arrays.Y.data());
        engine::Deallocate_Refinement_Arrays();
    }
}
BENCHMARK(BM_Allocate_And_Release)->Unit(benchmark::kMillisecond);

}  // namespace
