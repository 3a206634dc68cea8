// The powder-pattern calculator's whole calculation (reflections, structure factors, profile
// sum, data file and listing): the SrTiO3 template job, and a 5 x 5 x 5 supercell of it (625
// atoms in P 1) for X-rays over 1 to 140 degrees. Targets: under 20 ms and under 1 s.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_scratch.h"
#include "powder_job.h"

namespace {

using namespace difrago;

// A folder of the run's own, the current one while it lives.
struct Scratch {
    std::filesystem::path old = std::filesystem::current_path();
    bench::Scratch_Dir dir{"difrago_bench"};
    Scratch() { std::filesystem::current_path(dir.path()); }
    ~Scratch() { std::filesystem::current_path(old); }
};

void Template_Job() {
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Write_Template_Keywords("SrTiO3_Template.qkf");
    Powder_Job.Input_File = "SrTiO3_Template.qkf";
    Read_Job_File();
}

void BM_TemplatePattern(benchmark::State& state) {
    Scratch scratch;
    Template_Job();
    for (auto _ : state) benchmark::DoNotOptimize(Calculate_Powder_Pattern());
    state.counters["points"] = Powder_Job.Pattern.npts;
}
BENCHMARK(BM_TemplatePattern)->Unit(benchmark::kMillisecond);

void BM_Supercell555Xrays(benchmark::State& state) {
    Scratch scratch;
    Template_Job();
    Powder_Job.Calc.Radiation = 0;
    Powder_Job.Calc.Lambda = 1.5406f;
    Powder_Job.Supercell_On = true;
    Powder_Job.Supercell_Dims = quarnel::IVec3{5, 5, 5};
    Powder_Job.Box_Side = 0.2f;
    for (auto _ : state) benchmark::DoNotOptimize(Calculate_Powder_Pattern());
    state.counters["atoms"] = Powder_Job.Work_Atoms.Atom_Count;
    state.counters["reflections"] = Powder_Job.Reflections.Count;
}
BENCHMARK(BM_Supercell555Xrays)->Unit(benchmark::kMillisecond);

}  // namespace
