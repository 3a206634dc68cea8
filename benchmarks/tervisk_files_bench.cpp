// The workbench's calculated-pattern reader on a block file of 10^5 points and 5000
// reflections (target: under 30 ms on one core), and a full redraw of the x-y plot of 20
// profiles of 10^4 points at 1200 by 800 (target: under 40 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/tvsk_preferences.h"
#include "bench_scratch.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;

// A block file as the engine writes it: one phase, points from 5 degrees in steps of 0.001.
std::string Block_File(int points, int reflections) {
    const fs::path path = bench::Run_Scratch().path() / "tervisk_bench.prf";
    std::ofstream out(path);
    char line[128];
    out << "benchmark pattern\n3111   1.0000   0.0000\n";
    std::snprintf(line, sizeof line, "%8.3f%8.3f%8.5f%8d%8d\n", 5.0 + 0.001 * (points - 1), 5.0,
                  0.001, 8, 0);
    out << line;
    std::snprintf(line, sizeof line, "%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n", 1, points, 1.5406,
                  1.5406, 0.01, 0.002, -0.001);
    out << line;
    std::snprintf(line, sizeof line, "%5d%5d\n", reflections, 0);
    out << line;
    for (int block = 0; block < 2; ++block)
        for (int i = 0; i < points; ++i) {
            std::snprintf(line, sizeof line, "%7.2f ", 1000.0 + (i * 37 % 5000) * 0.25);
            out << line;
            if (i % 8 == 7 || i == points - 1) out << '\n';
        }
    for (int j = 0; j < reflections; ++j) {
        const int code = 159416448 + 65536 * (j % 20) + 256 * (j % 7) + j % 5;
        std::snprintf(line, sizeof line, "%10d", code);
        out << line;
        if (j % 8 == 7 || j == reflections - 1) out << '\n';
    }
    for (int j = 0; j < reflections; ++j) {
        std::snprintf(line, sizeof line, "%8.3f", 5.0 + 0.02 * j);
        out << line;
        if (j % 10 == 9 || j == reflections - 1) out << '\n';
    }
    out << "       0\n";
    return path.string();
}

void BM_Read_Prf_Block(benchmark::State& state) {
    const std::string path = Block_File(100000, 5000);
    quarnel::Diffraction_Pattern p;
    tervisk::Profile_Extras e;
    std::string message;
    for (auto _ : state) {
        if (!tervisk::Read_PRF_File(path, p, e, message)) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(p.x.data());
    }
    fs::remove(path);
}
BENCHMARK(BM_Read_Prf_Block)->Unit(benchmark::kMillisecond);

// Argument 1: one-pixel dots at the points (as for long series); 2: the default circles.
void BM_Redraw_Twenty_Profiles(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    winkit::Initialise(0, nullptr);
    tervisk::Set_Default_Preferences();
    auto& s = tervisk::Store();
    for (int k = 1; k <= 20; ++k) {
        auto& p = s.Profiles[k];
        p = quarnel::Diffraction_Pattern{};
        p.npts = 10000;
        p.x.resize(10000);
        p.y.resize(10000);
        for (int i = 1; i <= 10000; ++i) {
            p.x(i) = 5.0f + 0.015f * static_cast<float>(i);
            p.y(i) = 100.0f * k + static_cast<float>((i * 37) % 1000);
        }
        s.Extras[k].filename = "profile" + std::to_string(k);
    }
    s.nperfiles = 20;
    // The look of series of many points: lines, no markers.
    for (int c = 1; c <= 12; ++c)
        tervisk::Pref().Curve[static_cast<std::size_t>(c)].Marker_Type = static_cast<int>(state.range(0));
    for (auto _ : state) tervisk::plot_graph2d(20, 5.0f, 155.0f, 0.0f, 3100.0f);
    tervisk::Clear_All_Profiles();
}
BENCHMARK(BM_Redraw_Twenty_Profiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
