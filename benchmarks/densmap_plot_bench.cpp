// densmap's plot window: building and drawing the isosurface of a 96 x 96 x 96 map of a few
// Gaussian atoms, and redrawing a filled-contour section with its atoms into the picture (the
// drawing record painted into the pane of a 1600 x 1000 window). Runs on Qt's offscreen
// platform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "crystal/atom_records.h"
#include "densmap.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace {

// Fills the program's global input and map records. The grid size, ranges and steps are set before
// the arrays are allocated, and the density with its mean and sigma before the plot grid is built
// from them.
void Make_Map(int n) {
    static bool started = false;
    if (!started) {
        // The last argument 0 keeps a platform already chosen in the environment. It has to be set
        // before the toolkit starts, as Qt reads it when the application object is made.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        winkit::Initialise(0, nullptr);
        // A window of a full screen's size: the drawings paint their picture into its pane.
        winkit::Open_Main_Window(1600, 1000, "densmap Program", {}, {});
        winkit::Show_Main_Text_Pane(false);
        started = true;
    }
    auto& in = densmap::Input;
    auto& m = densmap::Map;
    in.Grid_Points = {n, n, n};
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{12.0f, 12.0f, 12.0f}},
                                quarnel::Vec3{{90.0f, 90.0f, 90.0f}}, m.cell);
    quarnel::Set_SpaceGroup("P 1", m.space_group);
    m.x_range = m.y_range = m.z_range = {0.0f, 1.0f};
    m.grid_step = {1.0f / n, 1.0f / n, 1.0f / n};
    densmap::Allocate_Map_Arrays();
    const float sites[4][3] = {{0.25f, 0.25f, 0.25f}, {0.7f, 0.3f, 0.5f}, {0.4f, 0.75f, 0.6f},
                               {0.6f, 0.6f, 0.2f}};
    double sum = 0, sum2 = 0;
    for (int k = 1; k <= n; ++k)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) {
                double v = 0;
                for (const auto& s : sites) {
                    // Grid indices start at 1, so with n = 96 the index 25 is the fraction 24/96 =
                    // 0.25, the centre of the first atom. Images in neighbouring cells are left
                    // out: the centre nearest to a face is 2.4 A from it, where the density has
                    // dropped from 10 to about 0.007.
                    const double dx = 12 * ((i - 1.0) / n - s[0]), dy = 12 * ((j - 1.0) / n - s[1]),
                                 dz = 12 * ((k - 1.0) / n - s[2]);
                    v += 10 * std::exp(-(dx * dx + dy * dy + dz * dz) / 0.8);
                }
                m.rho(i, j, k) = static_cast<float>(v);
                sum += v, sum2 += v * v;
            }
    const double c = double(n) * n * n;
    m.rho_average = static_cast<float>(sum / c);
    // Mean of the squares less the square of the mean; the sums are kept in double because close
    // to a million terms are added for n = 96.
    m.rho_sigma = static_cast<float>(std::sqrt(sum2 / c - sum * sum / c / c));
    densmap::Build_Plot_Grid();
    quarnel::Allocate_Atom_List(4, in.Input_Atoms);
    in.Input_Atoms.Atom_Count = 4;
    for (int a = 0; a < 4; ++a) {
        auto& atom = in.Input_Atoms.Atoms(a + 1);
        atom.Label = "A" + std::to_string(a + 1);
        atom.Position = quarnel::Vec3{{sites[a][0], sites[a][1], sites[a][2]}};
        atom.Occ = 1;
    }
}

void BM_Isosurface_96(benchmark::State& state) {
    Make_Map(96);
    // Starts from default plot settings, so nothing set by a benchmark run earlier carries over.
    densmap::Plot = {};
    // A single atom, 10 exp(-r^2 / 0.8), falls to 1.5 at r = 1.23 A. The centres are more than 5 A
    // apart, so at this density the surface is four separate spheres.
    densmap::Plot.Iso_Level = 1.5f;
    for (auto _ : state) {
        densmap::Rebuild_Isosurface(false);
        densmap::Draw_Isosurface_View();
        benchmark::DoNotOptimize(densmap::Plot_Bitmap().Record().size());
    }
    state.counters["vertices"] = densmap::Plot.Display_Count;
}
BENCHMARK(BM_Isosurface_96)->Unit(benchmark::kMillisecond);

void BM_Filled_Section_With_Atoms(benchmark::State& state) {
    Make_Map(48);
    densmap::Plot = {};
    densmap::Plot.View_Kind = 2;
    densmap::Plot.Atoms_On = true;
    // Plane 13 of 48 lies at z = 12/48 = 0.25, through the centre of the first atom and 0.6 A from
    // that of the fourth.
    densmap::Plot.Layer_Index = {1, 1, 13};
    for (int i = 0; i < 20; ++i) densmap::Plot.Level_Style[i] = {197 + i, 0, 1};
    for (auto _ : state) {
        densmap::Draw_Section_View();
        benchmark::DoNotOptimize(densmap::Plot_Bitmap().Record().size());
    }
}
BENCHMARK(BM_Filled_Section_With_Atoms)->Unit(benchmark::kMillisecond);

}  // namespace
