// The diffraction-pattern module on patterns of a million points: reading the free format, a
// GSAS STD bank and an XRDML scan, writing XYSIGMA, stripping the background and the noisy-point
// test. The input files are written once, into the temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "patterns/diffraction_patterns.h"

namespace {

using namespace quarnel;
namespace fs = std::filesystem;

constexpr int Points = 1000000;

// A made-up count: a floor of 100, a sawtooth of 0 to 899 and a peak of height 500 in the middle
// of every 5000 points. Point 2500 gives 100 + 700 + 500 = 1300. The total stays below 1500, so it
// fits the six-character field of the GSAS file, and i * 37 stays far inside the range of int.
int Count(int i) {
    return 100 + (i * 37) % 900 +
           static_cast<int>(500.0 * std::exp(-std::pow((i % 5000 - 2500) / 40.0, 2)));
}

// The process number in the name keeps runs side by side from writing over each other's files.
fs::path File(const char* name) {
    return fs::temp_directory_path() / ("marlinde_bench_" + std::to_string(::getpid()) + name);
}

const fs::path& Free_File() {
    // The initialiser of the static runs once, at the first call; later calls just return the
    // path. The benchmarks call this before their timed loop, so the writing is not measured.
    static const fs::path path = [] {
        const fs::path p = File(".dat");
        std::ofstream out(p);
        // The end follows from the other two numbers and Points: 5.0 + 999 999 * 0.0001 =
        // 104.9999. A change of Points has to change it here and in the XRDML file.
        out << "5.0 0.0001 104.9999 million points\n";
        for (int i = 0; i < Points; ++i) out << Count(i) << ((i + 1) % 10 ? ' ' : '\n');
        return p;
    }();
    return path;
}

const fs::path& Gsas_File() {
    static const fs::path path = [] {
        const fs::path p = File(".gsa");
        std::FILE* f = std::fopen(p.c_str(), "w");
        std::fprintf(f, "million points\n");
        // GSAS gives constant-step angles in hundredths of a degree, so 500 and 0.01 are the same
        // 5.0 and 0.0001 degrees as in the free format. The record count Points / 10 matches the
        // ten points per line below.
        std::fprintf(f, "BANK 1 %d %d CONST 500 0.01 0 0 STD\n", Points, Points / 10);
        for (int i = 0; i < Points; ++i)
            std::fprintf(f, " 1%6d%s", Count(i), (i + 1) % 10 ? "" : "\n");
        std::fclose(f);
        return p;
    }();
    return path;
}

const fs::path& Xrdml_File() {
    static const fs::path path = [] {
        const fs::path p = File(".xrdml");
        std::ofstream out(p);
        out << "<xrdMeasurements>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
               "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n<kBeta "
               "unit=\"Angstrom\">1.3922500</kBeta>\n"
               "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n<positions axis=\"2Theta\" "
               "unit=\"deg\">\n"
               "<startPosition>5.0</startPosition>\n<endPosition>104.9999</endPosition>\n"
               "<intensities unit=\"counts\">";
        // All the counts go on one line of several megabytes, so the reader cannot rely on a short
        // line length.
        for (int i = 0; i < Points; ++i) out << Count(i) << ' ';
        out << "</intensities>\n";
        return p;
    }();
    return path;
}

// The same pattern object is read into again at each iteration, so later reads start from a filled
// one. The error flag is tested once, after the loop.
void Read(benchmark::State& state, const fs::path& path, const char* mode) {
    Diffraction_Pattern p;
    for (auto _ : state) {
        Read_Pattern_File(path.string(), p, mode);
        benchmark::DoNotOptimize(p.y.data());
    }
    if (DiffPattern_Error) state.SkipWithError(DiffPattern_Error_Text.c_str());
    state.counters["points"] = p.npts;
}

void BM_Read_Free(benchmark::State& state) {
    Read(state, Free_File(), "");
}
void BM_Read_Gsas_Std(benchmark::State& state) {
    Read(state, Gsas_File(), "GSAS");
}
void BM_Read_Xrdml(benchmark::State& state) {
    const std::string name = Xrdml_File().string();
    Diffraction_Pattern p;
    for (auto _ : state) {
        Read_Pattern_File(name, p, "PANALYTICAL");
        benchmark::DoNotOptimize(p.y.data());
    }
    state.counters["points"] = p.npts;
}
BENCHMARK(BM_Read_Free)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Gsas_Std)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Xrdml)->Unit(benchmark::kMillisecond);

// Reads the free-format file, making it first if no earlier benchmark has; callers do this outside
// their timed loops.
Diffraction_Pattern Million() {
    Diffraction_Pattern p;
    Read_Pattern_File(Free_File().string(), p);
    return p;
}

void BM_Write_XYSigma(benchmark::State& state) {
    const Diffraction_Pattern p = Million();
    const fs::path out = File("_written.xy");
    for (auto _ : state) Write_XYSigma_Pattern(out.string(), p);
    fs::remove(out);
}
BENCHMARK(BM_Write_XYSigma)->Unit(benchmark::kMillisecond);

void BM_Stripping(benchmark::State& state) {
    Diffraction_Pattern p = Million();
    for (auto _ : state) Estimate_Background_Stripping(p, 5, 20);
}
BENCHMARK(BM_Stripping)->Unit(benchmark::kMillisecond);

void BM_Noisy_Points(benchmark::State& state) {
    const Diffraction_Pattern start = Million();
    Diffraction_Pattern p = start;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The search may change the pattern it is given, so each iteration gets the original
        // counts back, with the clock stopped. p began as a copy of start, so its y has room for
        // them.
        std::copy(start.y.begin(), start.y.end(), p.y.begin());
        state.ResumeTiming();
        Find_Noisy_Points(p, count);
    }
    // The count of the last iteration, found on the same restored data as the others.
    state.counters["noisy"] = count;
}
BENCHMARK(BM_Noisy_Points)->Unit(benchmark::kMillisecond);

}  // namespace
