// The kit's painter on the 3-D model window's largest surface (120 by 120 cells, a smooth hill
// with ripples) in its 800 by 600 picture, seen from the window's first viewpoint and lit from
// its first light: flat (argument 0), Gouraud (1) and Phong (2) shading. The drawing record alone
// (the model painted far to near), and the record painted into the picture as the window shows
// it. Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_view3d.h"

namespace {

constexpr int N = 121;  // vertices a side

winkit::Model3D hill() {
    std::vector<float> x, y, z;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
            const double u = -1.5 + 3.0 * i / (N - 1), v = -1.0 + 2.0 * j / (N - 1);
            x.push_back(static_cast<float>(u));
            z.push_back(static_cast<float>(v));
            y.push_back(static_cast<float>(1.5 * std::exp(-(u * u + v * v)) +
                                           0.1 * std::sin(8 * u) * std::cos(6 * v)));
        }
    winkit::Model3D m;
    m.Begin(N * N, (N - 1) * (N - 1), 1);
    m.Set_Vertices(x.data(), y.data(), z.data(), N * N);
    m.Define_Material(1, 160 + 256 * 50 + 65536 * 192);
    for (int j = 0; j + 1 < N; ++j)
        for (int i = 0; i + 1 < N; ++i) {
            const int v = j * N + i + 1;
            const int facet[5] = {v, v + 1, v + 1 + N, v + N, v};
            m.Facet(facet, 5);
        }
    return m;
}

void BM_Paint_A_120_By_120_Surface(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    winkit::Initialise(0, nullptr);
    const winkit::Model3D model = hill();
    // The window's first observer (elevation 22.5, rotation -45, distance 20) and light (45, 0,
    // 12), as positions.
    const double d = 3.14159265358979 / 180;
    winkit::Viewpoint3D view;
    view.eye = {20 * std::cos(22.5 * d) * std::sin(-45 * d), 20 * std::sin(22.5 * d),
                20 * std::cos(22.5 * d) * std::cos(-45 * d)};
    view.field_of_view = winkit::Fitting_Field_Of_View(model, view, 800.0 / 600.0);
    winkit::Lighting light;
    light.light = {0, 12 * std::sin(45 * d), 12 * std::cos(45 * d)};
    const auto shading = static_cast<winkit::Model3D_Shading>(state.range(0));
    winkit::Graphics_Surface surface(800, 600);
    for (auto _ : state) {
        winkit::Paint_Model3D(model, view, 192 + 256 * 192 + 65536 * 192, surface, shading, light);
        if (state.range(1)) benchmark::DoNotOptimize(surface.Pixels().At(400, 300));
    }
}
BENCHMARK(BM_Paint_A_120_By_120_Surface)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"shading", "picture"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
