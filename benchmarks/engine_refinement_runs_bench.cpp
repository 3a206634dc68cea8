// Whole refinements of the shipped examples, from the control file to the end of the run, as the
// engine's console program runs them: the cycles until convergence, or until the run gives up.
// - PbSO4, X-ray (examples/pbso4, pbso4_x): the slowest of the examples to converge.
// - PbSO4, neutron (pbso4_n).
// - LaMnO3 with its wavelength 2 % above the truth (1.5711 for 1.5403 angstrom): a fit the cell
//   and the zero can only partly make up for, which ends at a local minimum or after its cycles.
// Each iteration copies the job into a new scratch folder (not timed), as the run rewrites its
// control file. The counters give the cycles run and the Rwp of the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine_bench_jobs.h"
#include "numerics/runtime_units.h"

using namespace engine;
using namespace engine_bench;
namespace fs = std::filesystem;

namespace {

struct Example_Run {
    const char* folder;
    const char* code;
    const char* data;
    const char* from = nullptr;  // a text of the control file replaced by `to`
    const char* to = nullptr;
};

const Example_Run Runs[] = {
    {"pbso4", "pbso4_x", "PBSO4.XRA"},
    {"pbso4", "pbso4_n", "PBSO4.CWN"},
    {"lamno3", "lamno3", "LaMnO3_50k.gsas", " 1.540300 1.540300", " 1.571106 1.571106"},
};

void copy_job(const Example_Run& r) {
    const fs::path from =
        fs::absolute(fs::path(__FILE__).parent_path().parent_path() / "examples" / r.folder);
    const std::string control = std::string(r.code) + ".zid";
    fs::copy_file(from / r.data, r.data, fs::copy_options::overwrite_existing);
    std::ifstream in(from / control, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string zid = text.str();
    if (r.from != nullptr) {
        const std::size_t at = zid.find(r.from);
        if (at != std::string::npos) zid.replace(at, std::string(r.from).size(), r.to);
    }
    std::ofstream(control, std::ios::binary | std::ios::trunc) << zid;
}

// The last cycle the listing reports (the last one is reported twice, at its end and at the end
// of the run).
int cycles_listed(const std::string& listing) {
    quarnel::runtime::Close_All_Units();
    std::ifstream in(listing);
    const std::string head = " => CYCLE No.:";
    int cycles = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0)
            cycles = std::max(cycles, std::atoi(line.c_str() + head.size()));
    return cycles;
}

void BM_Refinement_Run(benchmark::State& state) {
    const Example_Run& r = Runs[state.range(0)];
    Quiet_Console quiet;
    int cycles = 0;
    float rwp = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Scratch_Folder scratch("marlinde_refinement_bench");
            copy_job(r);
            state.ResumeTiming();
            Run_File_Names(0) = r.code;
            Engine_Error = false;
            try {
                Run_Job(0);
            } catch (const Run_Stop&) {
                // A run that stops is timed to its stop, as a user waits for it.
            }
            state.PauseTiming();
            cycles = cycles_listed(std::string(r.code) + ".out");
            rwp = Pattern_Reliability[1].All.Rwp;
        }
        state.ResumeTiming();
    }
    state.counters["cycles"] = cycles;
    state.counters["Rwp"] = rwp;
    state.SetLabel(std::string(r.code) + (r.from != nullptr ? ", wavelength 2 % off" : ""));
}
BENCHMARK(BM_Refinement_Run)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
