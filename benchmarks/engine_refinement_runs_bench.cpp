// Whole refinements of the shipped examples, from the control file to the end of the run, as the
// engine's console program runs them: the cycles until convergence, or until the run gives up.
// - garnet, fap, lamno3, PbSO4 X-ray and neutron (pbso4_x, pbso4_n), the line-profile standard
//   LaB6 with windows that follow the peaks (Ias 1) and with fixed ones (Ias 0).
// - LaMnO3 with its wavelength 2 % above the truth (1.5711 for 1.5403 angstrom): a fit the cell
//   and the zero can only partly make up for, which ends far from a fit.
// - LaMnO3 (both phases), PbSO4 X-ray and fluoroapatite with U, V, W = 1000, -1000, 1000: peaks
//   that cover the pattern, which the run gives up on in a few cycles.
// Each iteration copies the job into a new scratch folder (not timed), as the run rewrites its
// control file. The counters give the cycles run, the whole calculations (with derivatives), how
// many of them were of a trial once more in the windows of the accepted point (Ias 0), and the
// Rwp of the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    const char* label = "";
    const char* from = nullptr;  // a text of the control file replaced by `to` wherever it stands
    const char* to = nullptr;
};

const Example_Run Runs[] = {
    {"garnet", "garnet", "garnet.raw"},
    {"fap", "fap", "FAP.XRA"},
    {"lamno3", "lamno3", "LaMnO3_50k.gsas"},
    {"pbso4", "pbso4_x", "PBSO4.XRA"},
    {"pbso4", "pbso4_n", "PBSO4.CWN"},
    {"lab6", "lab6", "NIST660CBI.gsas", ", Ias 1"},
    {"lab6", "lab6", "NIST660CBI.gsas", ", Ias 0", "   1   0   1   0   0   0   0\n",
     "   1   0   0   0   0   0   0\n"},
    {"lamno3", "lamno3", "LaMnO3_50k.gsas", ", wavelength 2 % off", " 1.540300 1.540300",
     " 1.571106 1.571106"},
    {"lamno3", "lamno3", "LaMnO3_50k.gsas", ", peaks that cover the pattern",
     "  0.132918 -0.165357  0.100257", "  1000.000 -1000.000  1000.000"},
    {"pbso4", "pbso4_x", "PBSO4.XRA", ", peaks that cover the pattern",
     "0.00110904 -0.00110904 0.00277259", "1000.00000 -1000.0000 1000.00000"},
    {"fap", "fap", "FAP.XRA", ", peaks that cover the pattern", "  0.001109 -0.001109  0.002773",
     "  1000.0000 -1000.0000  1000.0000"},
};

void copy_job(const Example_Run& r) {
    const fs::path from = fs::path(MARLINDE_EXAMPLES_DIR) / r.folder;
    const std::string control = std::string(r.code) + ".zid";
    fs::copy_file(from / r.data, r.data, fs::copy_options::overwrite_existing);
    std::ifstream in(from / control, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string zid = text.str();
    if (r.from != nullptr) {
        const std::string from = r.from, to = r.to;
        for (std::size_t at = 0; (at = zid.find(from, at)) != std::string::npos; at += to.size())
            zid.replace(at, from.size(), to);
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

// How often the console text written since `from` holds `line`.
int times_shown(std::FILE* console, long from, const std::string& line) {
    std::fflush(console);
    std::fseek(console, from, SEEK_SET);
    std::string text;
    for (int c; (c = std::fgetc(console)) != EOF;) text += static_cast<char>(c);
    int times = 0;
    for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size())
        ++times;
    return times;
}

void BM_Refinement_Run(benchmark::State& state) {
    const Example_Run& r = Runs[state.range(0)];
    Quiet_Console quiet;
    int cycles = 0, calculations = 0, again = 0;
    float rwp = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Scratch_Folder scratch("marlinde_refinement_bench");
            copy_job(r);
            std::fseek(quiet.out, 0, SEEK_END);
            const long shown = std::ftell(quiet.out);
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
            // Each calculation says so, one of a trial once more after a note of its own.
            calculations = times_shown(quiet.out, shown, " Calculation of Yi for all points");
            again = times_shown(quiet.out, shown,
                                " Calculation in the peak windows of the accepted point");
        }
        state.ResumeTiming();
    }
    state.counters["cycles"] = cycles;
    state.counters["calculations"] = calculations;
    state.counters["judged_again"] = again;
    state.counters["Rwp"] = rwp;
    state.SetLabel(std::string(r.code) + r.label);
}
BENCHMARK(BM_Refinement_Run)
    ->DenseRange(0, static_cast<int>(std::size(Runs)) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
