// The area-detector window's reciprocal-space volume: a numor of 100 frames of the 640 by 256
// pixel detector of J26 (16.4 million pixels, an omega scan) mapped to (h, k, l) and averaged
// into a grid of about as many cells (target: under 1.5 s on one core).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "numerics/runtime_units.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_reciprocal_volume.h"
#include "rawdata/numor_records.h"

namespace {

void Load_J26_Numor(int frames) {
    tervisk::Detector2D_State& d = tervisk::Detector2D();
    d = tervisk::Detector2D_State{};
    d.Detector_Instrument = "J26";
    d.Detector_Nx = 640;
    d.Detector_Ny = 256;
    quarnel::Create_Sxtal_Numor_List(1, 0, 0, 0, d.Detector_Numors);
    quarnel::Sxtal_Numor_Record& r = d.Detector_Numors(1);
    quarnel::Init_Sxtal_Numor(r, 4, 640 * 256, frames);
    r.numor = 4321;
    r.scan_type = "omega";
    r.n_frames = frames;
    r.wavelength = 1.5f;
    r.angles = {-15.0f, 5.0f, 0.0f, 30.0f, 0.0f};
    r.ub = {{{0.09f, 0.0f, 0.01f}, {0.01f, 0.12f, 0.0f}, {-0.01f, 0.02f, 0.07f}}};
    for (int f = 1; f <= frames; ++f) {
        r.frame_values(3, f) = 1000.0f;
        r.frame_values(4, f) = 10.0f + 0.1f * static_cast<float>(f);
        for (int p = 1; p <= 640 * 256; ++p)
            r.counts(p, f) = static_cast<float>((p * 7 + f * 13) % 50);
    }
    d.Detector_Numor_Count = 1;
    d.Numors_Read = true;
    d.Current_Numor = 1;
    d.Current_Frame = 1;
    tervisk::Set_Numor_Geometry(r);
}

void BM_Reciprocal_Volume_J26_100_Frames(benchmark::State& state) {
    Load_J26_Numor(100);
    // The grid's listing goes to a scratch stream, not between the timings.
    std::FILE* out = std::tmpfile();
    quarnel::runtime::Set_Console_Streams(nullptr, out);
    for (auto _ : state) {
        tervisk::Build_Reciprocal_Volume();
        benchmark::DoNotOptimize(tervisk::Reciprocal().Reciprocal_Volume.data());
    }
    quarnel::runtime::Set_Console_Streams(nullptr, nullptr);
    std::fclose(out);
    const auto& n = tervisk::Reciprocal().Grid_Size;
    state.counters["cells"] = static_cast<double>(n[0]) * n[1] * n[2];
    state.SetItemsProcessed(state.iterations() * 100LL * 640 * 256);
}
BENCHMARK(BM_Reciprocal_Volume_J26_100_Frames)->Unit(benchmark::kMillisecond);

}  // namespace
