// densmap's loading of a binary map of 128 x 128 x 128 points with its plot grid over the whole
// cell, and the plot grid alone over a box across the cell (the interpolating path).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_scratch.h"
#include "crystal/atom_files.h"
#include "crystal/cell_files.h"
#include "densmap.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

namespace {

namespace rt = quarnel::runtime;

// In a scratch folder of the run's own, removed when the run ends.
std::string Map_Name() {
    return bench::Run_Scratch().file("densmap_bench_128.bin");
}

// Nothing written here marks where one field ends and the next begins, so a change of a width, a
// type or the order has to go with the same change in the reader.
void Write_Map(int n) {
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{12.0f, 14.0f, 16.0f}},
                                quarnel::Vec3{{90.0f, 98.0f, 90.0f}}, cell);
    quarnel::SpaceGroup_Record group;
    quarnel::Set_SpaceGroup("P 1 21/c 1", group);
    quarnel::Atom_List_Record atoms;
    const int unit = 90;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    o.form = rt::File_Form::Unformatted;
    o.access = rt::File_Access::Stream;
    rt::Open_Unit(unit, Map_Name(), o);
    auto text = [&](std::string t, std::size_t w) {
        // Pads with blanks, or cuts, to exactly w characters: the 13 of "benchmark map" are
        // followed by 67 blanks.
        t.resize(w, ' ');
        rt::Write_Stream(unit, t.data(), w);
    };
    // Copies the bytes of the value as they lie in memory, so the type of the argument sets the
    // width in the file; hence the explicit std::int32_t at the calls.
    auto put = [&](const auto& v) { rt::Write_Stream(unit, &v, sizeof v); };
    text("benchmark map", 80);
    text("04.06", 5);
    quarnel::Write_Cell_Record(cell, unit);
    quarnel::Write_SpaceGroup_Record(group, unit);
    quarnel::Write_Atom_List_Record(atoms, unit);
    for (int i = 0; i < 4; ++i) text("", 150);
    for (int i = 0; i < 10; ++i) put(std::int32_t{0});
    for (float v : {1.0f, 2.5f, 0.0f, 0.0f, 1.0f}) put(v);
    put(std::int32_t{1});
    for (float v : {0.0f, 0.0f, 0.0f}) put(v);
    for (std::int32_t v : {0, n, n, n}) put(v);
    const float step = 1.0f / static_cast<float>(n);
    for (float v : {-1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, step, step, step, 0.0f, 1.0f})
        put(v);
    // The cast comes first so that the whole product is formed in std::size_t: 2 097 152 values
    // for n = 128, 8 MiB of floats.
    std::vector<float> rho(static_cast<std::size_t>(n) * n * n);
    for (std::size_t i = 0; i < rho.size(); ++i) rho[i] = std::sin(0.001f * static_cast<float>(i));
    rt::Write_Stream(unit, rho.data(), rho.size() * sizeof(float));
    // Closed before any load, so that the reader finds the complete file and the unit number is
    // free for the next call.
    rt::Close_Unit(unit);
}

void BM_Load_Binary_Map_128(benchmark::State& state) {
    Write_Map(128);
    for (auto _ : state) {
        // Cleared before each load, so the test after the loop tells of the last one.
        densmap::Program.Error_Flag = false;
        densmap::Read_Binary_Map_File(Map_Name());
        benchmark::DoNotOptimize(densmap::Map.plot_rho.data());
    }
    if (densmap::Program.Error_Flag) state.SkipWithError("the map did not load");
}
BENCHMARK(BM_Load_Binary_Map_128)->Unit(benchmark::kMillisecond);

void BM_Plot_Grid_Across_The_Cell_128(benchmark::State& state) {
    Write_Map(128);
    densmap::Read_Binary_Map_File(Map_Name());
    auto& m = densmap::Map;
    // Each range is one cell long but starts off the origin. With 128 steps per cell, x starts at
    // -0.3 * 128 = -38.4 steps and y at 25.6, between the points of the map, which calls for
    // interpolation; z starts at -64, on a point.
    m.x_range = {-0.3f, 0.7f}, m.y_range = {0.2f, 1.2f}, m.z_range = {-0.5f, 0.5f};
    m.grid_step = {1.0f / 128, 1.0f / 128, 1.0f / 128};
    for (auto _ : state) {
        densmap::Build_Plot_Grid();
        benchmark::DoNotOptimize(m.plot_rho.data());
    }
}
BENCHMARK(BM_Plot_Grid_Across_The_Cell_128)->Unit(benchmark::kMillisecond);

}  // namespace
