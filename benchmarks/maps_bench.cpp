// Density-map utilities on grids of the size the Fourier programs produce: a 128^3 map made of
// 60 Gaussian atoms, and a 512^2 section.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "crystal/cell_core.h"
#include "maps/maps.h"

using namespace quarnel;

namespace {

// Times isosurface meshing, statistics with peak search, and contouring on synthetic densities.
// The first two share one periodic N^3 map, while the contour benchmark computes its own section.
// Inputs and output arrays are prepared before the timed loops, and the counters report what the
// last pass produced.
constexpr int N = 128;

// Built on the first call and kept for the program's life, so the roughly 126 million atom
// distances are computed once. The fixed seed keeps the atoms the same from run to run.
const Array<float, 3>& Atom_Map() {
    static const Array<float, 3> rho = [] {
        std::mt19937 gen(17);
        std::uniform_real_distribution<float> pos(0.0f, static_cast<float>(N)), h(2.0f, 10.0f);
        std::vector<std::array<float, 4>> atoms(60);
        for (auto& a : atoms) a = {pos(gen), pos(gen), pos(gen), h(gen)};
        Array<float, 3> r(N, N, N);
        for (int k = 1; k <= N; ++k)
            for (int j = 1; j <= N; ++j)
                for (int i = 1; i <= N; ++i) {
                    float v = 0;
                    for (const auto& a : atoms) {
                        // Takes the nearest periodic image: a difference of 120 becomes -8, so an
                        // atom near one face continues at the opposite one.
                        auto d = [](float t) { return t - N * std::round(t / N); };
                        const float dx = d(static_cast<float>(i - 1) - a[0]),
                                    dy = d(static_cast<float>(j - 1) - a[1]),
                                    dz = d(static_cast<float>(k - 1) - a[2]);
                        const float r2 = dx * dx + dy * dy + dz * dz;
                        // Beyond 12 grid steps a term is below 10 * exp(-18), about 1.5e-7, and is
                        // dropped to save the exponential.
                        if (r2 < 144.0f) v += a[3] * std::exp(-r2 / 8.0f);
                    }
                    r(i, j, k) = v;
                }
        return r;
    }();
    return rho;
}

void BM_Isosurface_128(benchmark::State& state) {
    const Array<float, 3>& rho = Atom_Map();
    // Peak heights start at 2, so every atom rises above this level and adds to the surface.
    Array<float, 1> levels{1.0f};
    Array<int, 1> npts(1);
    Array<float, 2> mesh(4, Max_Mesh_Vertices);
    for (auto _ : state) {
        Build_Isosurface_Mesh(rho, IVec3{N, N, N}, 1, levels, "POLY", npts, mesh);
        benchmark::DoNotOptimize(npts(1));
    }
    state.counters["vertices"] = static_cast<double>(npts(1));
}
BENCHMARK(BM_Isosurface_128)->Unit(benchmark::kMillisecond);

void BM_Statistics_And_50_Peaks_128(benchmark::State& state) {
    const Array<float, 3>& rho = Atom_Map();
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{20, 20, 20}, Vec3{90, 90, 90}, cell);
    SpaceGroup_Record p1;
    p1.Multiplicity = 1;
    p1.Operators.resize(1);
    // An identity operator and upper limits of 1 along each axis: the search covers the full cell
    // without symmetry copies.
    for (int d = 1; d <= 3; ++d) p1.Operators(1).Rotation(d, d) = 1, p1.Asym_Unit(d, 2) = 1;
    Array<float, 2> peaks(5, 50);
    int npks = 0;
    for (auto _ : state) {
        float mx, mn, mean, sigma;
        Get_Map_Statistics(rho, mx, mn, mean, sigma);
        // Restored to the number of columns in peaks before each search, so a count left by the
        // previous pass cannot carry over.
        npks = 50;
        Find_Density_Peaks(rho, p1, cell, npks, peaks, true);
        benchmark::DoNotOptimize(peaks(1, 1));
    }
    state.counters["peaks"] = npks;
}
BENCHMARK(BM_Statistics_And_50_Peaks_128)->Unit(benchmark::kMillisecond);

void BM_Contours_512_10_Levels(benchmark::State& state) {
    constexpr int M = 512;
    Array<float, 2> d(M, M);
    Array<float, 1> x(M), y(M), z(10);
    for (int i = 1; i <= M; ++i) x(i) = y(i) = static_cast<float>(i - 1) / M;
    for (int j = 1; j <= M; ++j)
        for (int i = 1; i <= M; ++i)
            d(i, j) = std::sin(6.0f * x(i)) * std::cos(9.0f * y(j)) +
                      0.5f * std::sin(23.0f * x(i) * y(j));
    // Levels run from -0.96 to 1.2 in steps of 0.24, inside the section's bounds of -1.5 and 1.5.
    for (int k = 1; k <= 10; ++k) z(k) = -1.2f + 0.24f * static_cast<float>(k);
    Array<float, 2> seg(3, Max_Contour_Columns);
    int np = 0;
    for (auto _ : state) {
        // Cleared so that each pass starts from an empty segment list.
        np = 0;
        Build_Contour_Segments(d, 1, M, 1, M, x, y, z, 10, np, seg);
        benchmark::DoNotOptimize(np);
    }
    state.counters["columns"] = np;
}
BENCHMARK(BM_Contours_512_10_Levels)->Unit(benchmark::kMillisecond);

}  // namespace
