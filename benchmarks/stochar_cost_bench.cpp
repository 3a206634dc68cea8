// One evaluation of stochar's cost function on 50 atoms, 2000 reflections and the 8 operators
// of P m m m: a one-parameter move (one-atom path) and a move of every parameter (full path).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "numerics/runtime_units.h"
#include "refcodes/refcodes_core.h"
#include "stochar.h"

namespace {

// The library may call a benchmark function several times while it settles the iteration count,
// and both benchmarks share this setup, so the flag lets the files be written and the annealing be
// run only once per process.
void Set_Up_Job() {
    static bool done = false;
    if (done) return;
    done = true;
    // The job's files in a folder of the run's own, removed when the run ends.
    std::filesystem::current_path(bench::Run_Scratch().path());
    std::mt19937 rng(17);
    // Coordinates between 0.02 and 0.48 stay off the mirror planes of P m m m at 0 and 1/2, so
    // each atom has eight distinct images.
    std::uniform_real_distribution<float> u(0.02f, 0.48f);
    std::ofstream job("bench.qkf");
    job << "Title benchmark\nCell 20 21 22 90 90 90\nSpgr P m m m\n";
    for (int a = 1; a <= 50; ++a)
        job << "Atom C" << a << " C " << u(rng) << " " << u(rng) << " " << u(rng) << " 0.5 1.0\n";
    job << "opti fobs-fcal 1\nHKL-OBS bench.hkl\nvary xyz 0 0.5 0.01\n"
        << "SIM_ANN\nTEMPARM 1 0.9 1\nALGOR_T 2 1 2 0 0.01\nSEEDVAL 3\nINITCON given\n";
    job.close();
    std::ofstream hkl("bench.hkl");
    // The indices 0 to 12 give 2197 triples; without the origin 2196 remain, and the limit stops
    // the list at 2000, with 11 10 11 as its last reflection.
    int n = 0;
    for (int h = 0; h <= 12 && n < 2000; ++h)
        for (int k = 0; k <= 12 && n < 2000; ++k)
            for (int l = 0; l <= 12 && n < 2000; ++l)
                if (h + k + l > 0)
                    hkl << h << " " << k << " " << l << " " << 10.0f * u(rng) << " 0.1\n", ++n;
    hkl.close();
    // An empty input gives end of file to a console read instead of waiting at the terminal.
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::fopen("/dev/null", "w");
    quarnel::runtime::Set_Console_Streams(in, out);
    // Run for the state it leaves behind: the parameter count and values that Current_Vector
    // copies.
    stochar::Main_Anneal_Structure({"bench"});
    quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
}

std::vector<float> Current_Vector() {
    // Never shorter than 80 entries, padded with zeros, so the indices up to 59 used below stay in
    // range. Param_Value counts from 1, the vector from 0.
    std::vector<float> v(std::max(80, quarnel::Num_Refinable), 0.0f);
    for (int i = 1; i <= quarnel::Num_Refinable; ++i) v[i - 1] = quarnel::Param_Value(i);
    return v;
}

void BM_Cost_One_Atom(benchmark::State& state) {
    Set_Up_Job();
    std::vector<float> v = Current_Vector();
    float c = 0.0f;
    // Evaluated before the loop, so that the first timed vector differs from the last evaluated
    // one in a single entry.
    stochar::Calc_Total_Cost(v, c);
    int i = 0;
    float sign = 1.0f;
    for (auto _ : state) {
        v[i] += sign * 0.001f;
        stochar::Calc_Total_Cost(v, c);
        benchmark::DoNotOptimize(c);
        // One entry moves per pass; after all 60 the sign turns, so the next sweep takes back what
        // this one added and the vector returns to its start every 120 passes instead of drifting.
        i = (i + 1) % 60;
        if (i == 0) sign = -sign;
    }
}
BENCHMARK(BM_Cost_One_Atom)->Unit(benchmark::kMicrosecond);

void BM_Cost_Full(benchmark::State& state) {
    Set_Up_Job();
    std::vector<float> v = Current_Vector();
    float c = 0.0f;
    float sign = 1.0f;
    for (auto _ : state) {
        // The entries go up together in one pass and down in the next, staying within about 0.001
        // of the start.
        for (int i = 0; i < 60; ++i) v[i] += sign * 0.001f;
        sign = -sign;
        stochar::Calc_Total_Cost(v, c);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Cost_Full)->Unit(benchmark::kMicrosecond);

}  // namespace
