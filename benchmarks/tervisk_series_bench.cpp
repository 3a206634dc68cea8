// The workbench's series views: building the pattern grid of 200 profiles of 5000 points and
// drawing its filled contour (the custom fill with 20 levels and its key) into the graph's
// picture of 1200 by 800 pixels (target: under 100 ms on one core); and the shaded surface of
// that grid with the stacked curves of its 200 profiles. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "base/tvsk_preferences.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_series_views.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"

namespace {

void Load_Series(int profiles, int points) {
    static bool started = false;
    if (!started) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        winkit::Initialise(0, nullptr);
        started = true;
    }
    tervisk::Clear_All_Profiles();
    tervisk::Set_Default_Preferences();
    tervisk::Profile_Store& s = tervisk::Store();
    for (int k = 1; k <= profiles; ++k) {
        tervisk::Diffraction_Pattern& p = s.Profiles[k];
        quarnel::Allocate_Pattern_Arrays(p, points);
        for (int i = 1; i <= points; ++i) {
            p.x(i) = 10.0f + 0.02f * static_cast<float>(i - 1);
            const float peak = 40.0f + 0.05f * static_cast<float>(k) - p.x(i);
            p.y(i) = 100.0f + 1000.0f * std::exp(-peak * peak) +
                     static_cast<float>((i * 31 + k * 17) % 13);
        }
        p.tsample = 10.0f + static_cast<float>(k);
        s.nperfiles = k;
    }
    tervisk::XSpace().xspace = "2theta";
}

void BM_Grid_And_Filled_Contour_200_By_5000(benchmark::State& state) {
    Load_Series(200, 5000);
    tervisk::Pref().Contour_Type = 5;
    tervisk::Pref().Contour_Levels = 20;
    for (auto _ : state) {
        bool failed = true;
        std::string message;
        tervisk::Build_Pattern_Grid(9.0f, 120.0f, 1, 200, failed, message);
        if (failed) state.SkipWithError(message.c_str());
        tervisk::Plot_Graph2DContour(200, 9.0f, 120.0f, 1, 200);
        benchmark::DoNotOptimize(tervisk::Graph().Graph_Bitmap.get());
    }
}
BENCHMARK(BM_Grid_And_Filled_Contour_200_By_5000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The shaded surface of the same grid (drawn on at most 120 by 120 cells) and the stacked
// curves of the 200 profiles.
void BM_Surface_And_Stacked_200_By_5000(benchmark::State& state) {
    Load_Series(200, 5000);
    bool failed = true;
    std::string message;
    tervisk::Build_Pattern_Grid(9.0f, 120.0f, 1, 200, failed, message);
    if (failed) state.SkipWithError(message.c_str());
    for (auto _ : state) {
        tervisk::Plot_Graph3DSurf(30.0f, 30.0f);
        tervisk::Plot_Graph3D(200, 10.0f, 110.0f, 0.0f, 1200.0f, 30.0f, 22.0f);
        benchmark::DoNotOptimize(tervisk::Graph().Graph_Bitmap.get());
    }
}
BENCHMARK(BM_Surface_And_Stacked_200_By_5000)->Unit(benchmark::kMillisecond);

}  // namespace
