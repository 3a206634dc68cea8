// Timings of the structure loader on large files written here: a CIF data block of 5000 atom
// sites, each with an anisotropic row, in P 1 21/c 1, and a SHELX instruction file of 2000
// atoms (half of them anisotropic, on two lines each) in the same group. Each iteration loads
// the file from disk through Load_Crystal_Structure, as a program does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/formats_loader.h"

using namespace quarnel;

namespace {

// The process id keeps two runs at the same time from writing over each other's file. It comes
// last, so "sites.cif" turns into "marlinde_bench_sites.cif_" and the number: the name does not
// end in the extension, and Run_Load gives the format as its mode.
std::string Scratch(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("marlinde_bench_" + name + "_" + std::to_string(::getpid())))
        .string();
}

// A coordinate that differs from site to site, in [0, 1).
double Coordinate(int i, int k) {
    // Site 1 with k = 1 gives (7919 + 104729) % 100000 = 12648, so 0.12648. The results are
    // multiples of 0.00001, which the writers' five decimals hold in full.
    return ((i * 7919 + k * 104729) % 100000) / 100000.0;
}

// The stream is closed when the function returns, so the file is complete on disk before the
// caller loads it.
std::string Write_CIF(int n) {
    const std::string path = Scratch("sites.cif");
    std::ofstream out(path);
    out << "data_large\n_cell_length_a 17.1234(3)\n_cell_length_b 19.8765(4)\n"
           "_cell_length_c 25.4321(2)\n_cell_angle_alpha 90\n_cell_angle_beta 104.567(8)\n"
           "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n"
           "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n"
           "_atom_site_occupancy\n";
    char row[160];
    for (int i = 1; i <= n; ++i) {
        // 100 + i % 800 stays between 100 and 899, always three digits, so the U value runs from
        // 0.0100 to 0.0899; site 1 gets 0.0101.
        std::snprintf(row, sizeof row, "C%d C %.5f(4) %.5f(5) %.5f(3) 0.0%03d(2) Uani 1\n", i,
                      Coordinate(i, 1), Coordinate(i, 2), Coordinate(i, 3), 100 + i % 800);
        out << row;
    }
    out << "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
           "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
           "_atom_site_aniso_U_23\n";
    // The anisotropic rows run backwards, C5000 first, while the site loop began with C1. A row
    // therefore belongs to its site by label and not by its place in the loop.
    for (int i = n; i >= 1; --i) {
        std::snprintf(row, sizeof row,
                      "C%d 0.0210(5) 0.0150(4) 0.0190(5) 0.0021(3) 0.0042(4) -0.0013(3)\n", i);
        out << row;
    }
    return path;
}

std::string Write_SHELX(int n) {
    const std::string path = Scratch("atoms.ins");
    std::ofstream out(path);
    out << "TITL large test cell\nCELL 0.71073 17.1234 19.8765 25.4321 90 104.567 90\n"
           "ZERR 4 0.0003 0.0004 0.0002 0 0.008 0\nLATT 1\nSYMM -X, 1/2+Y, 1/2-Z\n"
           "SFAC C H N O\nUNIT 1000 600 200 200\nL.S. 10\nFVAR 0.54321 0.3\n";
    char row[200];
    for (int i = 1; i <= n; ++i) {
        // Odd atoms are anisotropic C, with "=" carrying the card on to a second line; even ones
        // are isotropic H. In SHELX coding 11.00000 is an occupancy fixed at 1, 21.00000 is 1
        // times the second FVAR value, here 0.3, and -1.20000 is 1.2 times the equivalent U of the
        // preceding atom. The number i % 1000 keeps labels within four characters, so they repeat:
        // atoms 1 and 1001 are both C1.
        if (i % 2 == 1)
            std::snprintf(row, sizeof row,
                          "C%d 1 %.5f %.5f %.5f 11.00000 0.02100 0.01800 =\n"
                          "    0.01900 0.00100 0.00300 -0.00200\n",
                          i % 1000, Coordinate(i, 1), Coordinate(i, 2), Coordinate(i, 3));
        else
            std::snprintf(row, sizeof row, "H%d 2 %.5f %.5f %.5f 21.00000 -1.20000\n", i % 1000,
                          Coordinate(i, 1), Coordinate(i, 2), Coordinate(i, 3));
        out << row;
    }
    out << "HKLF 4\nEND\n";
    return path;
}

void Run_Load(benchmark::State& state, const std::string& path, const char* mode,
              int atoms_wanted) {
    // The records live outside the loop, so from the second pass on a load goes into records that
    // already hold the previous result.
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    for (auto _ : state) {
        Load_Crystal_Structure(path, cell, group, atoms, mode);
        benchmark::DoNotOptimize(atoms.Atoms.data());
    }
    // The error state and the atom count are looked at after the loop, which keeps them out of the
    // timing; they show what the last load left.
    if (Format_Error) state.SkipWithError(Format_Error_Text.c_str());
    if (atoms.Atom_Count != atoms_wanted) state.SkipWithError("not every atom was read");
    state.counters["atoms"] = atoms.Atom_Count;
    // SkipWithError does not leave the function, so the file is removed after a failed check too.
    // The benchmark library may call the function several times, and each call writes its file
    // anew.
    std::filesystem::remove(path);
}

void BM_Load_CIF_5000_Sites(benchmark::State& state) {
    Run_Load(state, Write_CIF(5000), "CIF", 5000);
}
BENCHMARK(BM_Load_CIF_5000_Sites)->Unit(benchmark::kMillisecond);

void BM_Load_SHELX_2000_Atoms(benchmark::State& state) {
    Run_Load(state, Write_SHELX(2000), "SHX", 2000);
}
BENCHMARK(BM_Load_SHELX_2000_Atoms)->Unit(benchmark::kMillisecond);

}  // namespace
