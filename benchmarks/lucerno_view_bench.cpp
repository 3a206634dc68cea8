// lucerno's redraw of the view in space, as every mouse move of a drag does it: 10^5 spots
// sorted far to near and painted in their intensity colours, the axes of cell 1 and the lattices
// of two cells (147 lines each), recorded and painted into the picture of 1000 by 800 pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "crystal/cell_core.h"
#include "lucerno.h"
#include "winkit/winkit.h"

namespace {

void Set_Up(int n) {
    static char name[] = "bench_lucerno_view";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    winkit::Initialise(1, argv);
    lucerno::Init_Global_Parameters();
    auto& input = lucerno::Input;
    input.Cell_Count = 2;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{5.0f, 6.0f, 7.0f}}, quarnel::Vec3{{90.0f, 100.0f, 90.0f}},
                                input.Cells[0]);
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{7.0f, 7.0f, 9.0f}}, quarnel::Vec3{{90.0f, 90.0f, 120.0f}},
                                input.Cells[1]);
    input.D_Min = 0.5f;
    lucerno::Recip_Cell_3D();
    auto& v = lucerno::View;
    for (int c = 0; c < 3; ++c) v.Cell_Axes_Plot[c] = v.Cell_Axes_Crystal[c] = lucerno::Cell_Axes[c].Points;
    v.Cell_Plotted = {true, true, false};
    v.Show_Observed = true;
    v.Mode_3D = true;
    v.View_Bitmap = 1;
    v.Plot_Scale = 350.0f;
    lucerno::Surface.Resize(1000, 800);
    lucerno::Surface.Set_Units(-500, -400, 500, 400);
    auto& p = lucerno::Points_3D;
    p = lucerno::Point_Set{};
    p.Coordinates = quarnel::Array<float, 2>(n, 5);
    p.In_Limits = quarnel::Array<char, 1>(n);
    p.Indices = quarnel::Array<int, 2>(3, n);
    p.Capacity = p.Count = n;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-1.0f, 1.0f), intensity(0.0f, 1000.0f);
    for (int i = 1; i <= n; ++i) {
        for (int c = 1; c <= 3; ++c) p.Coordinates(i, c) = x(random);
        p.Coordinates(i, 4) = intensity(random);
        p.Coordinates(i, 5) = 2.0f;
        p.In_Limits(i) = 1;
    }
}

void BM_Redraw_View_In_Space(benchmark::State& state) {
    Set_Up(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        lucerno::Draw_Plot_3D();
        benchmark::DoNotOptimize(lucerno::Surface.Record().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Redraw_View_In_Space)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
