// Single-crystal geometry: the scattering vector of every pixel of a 1024 x 1024 flat-detector
// frame of a q-scan, and the bisecting setting angles of 10^5 reflections.
#include <benchmark/benchmark.h>

#include "rawdata/current_instrument.h"
#include "rawdata/numor_records.h"
#include "rawdata/sxtal_geometry_core.h"
#include "rawdata/sxtal_geometry_detector.h"

namespace {

using namespace quarnel;

void BM_Pixel_Z1_Frame_1024(benchmark::State& state) {
    // Get_Pixel_Z1 is handed just the pixel, the frame number and the numor, so the instrument,
    // orientation and detector have to be set before the loop.
    Set_Default_Instrm();
    Set_Orientation_UB(
        1.2f,
        Mat3::from_rows({{0.11f, -0.03f, 0.02f}, {0.04f, 0.09f, -0.05f}, {-0.02f, 0.06f, 0.13f}}));
    Set_Detector_Geometry(488.0f, 0.25f, 0.25f, 1024, 1024, 2);
    Sxtal_Numor_Record numor;
    numor.scan_type = "q-scan";
    // Seven values for a single frame, counted from 1; the call below asks for frame 1. Pixel rows
    // and columns, in contrast, run from 0 to 1023.
    numor.frame_values.resize(7, 1);
    numor.frame_values(4, 1) = 35.0f;
    numor.frame_values(5, 1) = 12.0f;
    numor.frame_values(6, 1) = 40.0f;
    numor.frame_values(7, 1) = -75.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int r = 0; r < 1024; ++r)
            for (int c = 0; c < 1024; ++c) {
                Vec3 z1;
                Get_Pixel_Z1(r, c, 1, numor, z1);
                sum += z1(1) + z1(3);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_Pixel_Z1_Frame_1024)->Unit(benchmark::kMillisecond);

void BM_Setting_Angles_1e5(benchmark::State& state) {
    const Mat3 ub =
        Mat3::from_rows({{0.11f, -0.03f, 0.02f}, {0.04f, 0.09f, -0.05f}, {-0.02f, 0.06f, 0.13f}});
    std::vector<Vec3> hkl;
    // The indices are the base-41 digits of k, shifted to -20..20: k = 0 gives (-20, -20, -20) and
    // k = 840 gives (0, 0, -20). After 41^3 = 68921 triples the sequence starts again, and k =
    // 34460 is (0, 0, 0), so the call has to cope with that one as well.
    for (int k = 0; k < 100000; ++k)
        hkl.push_back(Vec3{{static_cast<float>(k % 41 - 20), static_cast<float>(k / 41 % 41 - 20),
                            static_cast<float>(k / 1681 % 41 - 20)}});
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Vec3& h : hkl) {
            // Reset for each reflection, so that angles of the previous one cannot enter the sum
            // if the call leaves some unset.
            float tth = 0, om = 0, chi = 0, phi = 0;
            int code = 0;
            Calc_Setting_Angles_Hkl(h, tth, om, chi, phi, code, 0.8f, ub, 1);
            sum += tth + chi + phi;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Setting_Angles_1e5)->Unit(benchmark::kMillisecond);

}  // namespace
