// Timing of a 500-atom molecule placed in a crystal taken from its Z-matrix to fractional
// coordinates and back in place (the connectivity set, as after a first conversion).
// The Z-matrix is a helical chain: bonds 1.5 A, angles 110 degrees, torsions 60 degrees.
#include <benchmark/benchmark.h>

#include "crystal/cell_core.h"
#include "molecules/molecule_records.h"
#include "molecules/molecule_zmatrix.h"

using namespace quarnel;

namespace {

Molecule_Record Chain(int n) {
    Molecule_Record m;
    Setup_Molecule(m, n);
    m.Molecule_Name = "chain";
    m.Coordinates_Type = "Z";
    m.In_Crystal = true;
    m.Angle_Type = "E";
    m.Orientation = {{25, -40, 70}};
    m.Centre = {{0.3f, 0.6f, 0.15f}};
    m.Connectivity_Set = true;
    for (int i = 1; i <= n; ++i) {
        m.Atom_Label(i) = "C" + std::to_string(i);
        m.Atom_Type(i) = "C";
        m.Atom_Coordinates(1, i) = i > 1 ? 1.5f : 0.0f;
        m.Atom_Coordinates(2, i) = i > 2 ? 110.0f : 0.0f;
        m.Atom_Coordinates(3, i) = i > 3 ? 60.0f : 0.0f;
        for (int k = 1; k <= 3; ++k) m.Atom_Conn(k, i) = i - k > 0 ? i - k : 0;
        m.Biso(i) = 1.0f;
        m.Occ(i) = 1.0f;
    }
    return m;
}

void BM_Zmatrix_To_Fractional_And_Back_500(benchmark::State& state) {
    Cell_Type cell;
    Setup_Cell_Metrics({{40.0f, 45.0f, 50.0f}}, {{80.0f, 100.0f, 115.0f}}, cell);
    // The round trip ends in a Z-matrix again, so the same record is converted over and over.
    Molecule_Record work = Chain(500);
    Clear_Molecule_Error();
    for (auto _ : state) {
        Zmatrix_to_Fractional(work, cell);
        Fractional_to_Zmatrix(work, cell);
        benchmark::DoNotOptimize(work.Atom_Coordinates.data());
    }
    if (Molecule_Error) state.SkipWithError(Molecule_Error_Text.c_str());
}
BENCHMARK(BM_Zmatrix_To_Fractional_And_Back_500)->Unit(benchmark::kMicrosecond);

}  // namespace
