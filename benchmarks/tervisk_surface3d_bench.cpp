// The 3-D surface of the area-detector window over a whole J26 frame of 640 by 256 pixels
// (163 840 vertices, 162 945 facets): the mesh of the zone and the model built from it, and
// the model painted far to near in the window's 280 by 220 pixels: the drawing record only
// (argument 0) and shown in a window, the record painted into its picture (argument 1). Runs on
// Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "raw/tvsk_surface3d.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_window.h"

namespace {

constexpr int Columns = 640, Rows = 256;

const quarnel::Array<float, 2>& frame() {
    static const quarnel::Array<float, 2> image = [] {
        quarnel::Array<float, 2> a(Columns, Rows);
        for (int j = 1; j <= Rows; ++j)
            for (int i = 1; i <= Columns; ++i) {
                const double dx = (i - 300) / 6.0, dy = (j - 120) / 4.0;
                a(i, j) = static_cast<float>(20.0 + 800.0 * std::exp(-0.5 * (dx * dx + dy * dy)) +
                                             (i * 31 + j * 17) % 7);
            }
        return a;
    }();
    return image;
}

winkit::Model3D build() {
    const tervisk::Zone_Surface m = tervisk::Zone_Surface_Mesh(frame(), {1, Columns, 1, Rows});
    winkit::Model3D model;
    model.Begin(static_cast<int>(m.x.size()), static_cast<int>(m.facets.size()), 1);
    model.Set_Vertices(m.x.data(), m.y.data(), m.z.data(), static_cast<int>(m.x.size()));
    model.Define_Material(1, 255 * 65536);
    model.Use_Material(1);
    for (const auto& f : m.facets) model.Facet(f.data(), 4);
    return model;
}

void BM_Mesh_And_Model_Of_A_640_By_256_Frame(benchmark::State& state) {
    for (auto _ : state) {
        winkit::Model3D model = build();
        benchmark::DoNotOptimize(model.Facet_Count());
    }
}
BENCHMARK(BM_Mesh_And_Model_Of_A_640_By_256_Frame)->Unit(benchmark::kMillisecond);

void BM_Paint_A_640_By_256_Surface(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    winkit::Initialise(0, nullptr);
    const winkit::Model3D model = build();
    tervisk::Start_Surface3D_View(frame(), {1, Columns, 1, Rows}, 280);
    winkit::Viewpoint3D view = tervisk::Surface3D_Viewpoint();
    view.field_of_view = winkit::Fitting_Field_Of_View(model, view, 280.0 / 220.0);
    winkit::Graphics_Surface surface(280, 220);
    // Shown in a window as the surface's window shows it: the record painted into a picture.
    const int window = winkit::Open_Menu_Window("", 280, 220, {}, {}, 0, {});
    for (auto _ : state) {
        winkit::Paint_Model3D(model, view, 0, surface);
        if (state.range(0)) winkit::Show_In_Menu_Window(window, surface);
    }
    winkit::Close_Menu_Window(window);
}
BENCHMARK(BM_Paint_A_640_By_256_Surface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
