// The spin-density map: a density of Gaussian spins on two sites of a monoclinic P 21/c cell,
// its map against the direct synthesis over every reflection of the sphere (computed here from
// the same spins, h and -h both), its sum, its symmetry, the grid sizes, and the .pgrid file
// read back by a reader written from the grid-file layout.

#include "engine/output/spin_density_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/control/zid_test_support.h"
#include "engine/storage/data_model.h"
#include "engine/structure/density_models.h"
#include "formats/formats_export.h"
#include "symmetry/symmetry_construct.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using quarnel::IVec3;
using quarnel::Vec3;

// Checks spin-density maps against Fourier sums worked out term by term from the same structure
// factors. The spins defined here feed both the map routine and the direct sum, so that comparison
// tests the synthesis alone; the atom test takes its factors from the engine and its map from the
// written file. Map arrays count from 1 with the first index running fastest, and index i stands
// for the fractional coordinate (i - 1) / n. The tests of the writer go through the shared phase
// and atom arrays, which have to be filled before it is called.
constexpr double Two_Pi = 6.283185307179586;

// Both sites are in general positions, so each gives four spins in the cell, and the moments
// differ in sign so that the density has positive and negative regions. At the edge of the sphere,
// s = 1, f is still exp(-2.5) = 0.08: the terms have not died out, and a reference sum has to stop
// at the same limit as the map.
struct Spins {
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    std::vector<Vec3> sites{Vec3{{0.13f, 0.27f, 0.41f}}, Vec3{{0.62f, 0.08f, 0.85f}}};
    std::vector<double> moments{1.5, -0.7};
    double B = 2.5;  // f(s) = exp(-B s^2)

    Spins() {
        quarnel::Setup_Cell_Metrics(Vec3{{7.13f, 8.21f, 6.47f}}, Vec3{{90.0f, 103.7f, 90.0f}},
                                    cell);
        quarnel::Set_SpaceGroup("P 21/c", group);
    }
    // Square of sin(theta)/lambda = 1/(2d), as a quarter of h G* h with the reciprocal metric
    // tensor. For (0 16 0) and b = 8.21 it is (16 / 16.42)^2 = 0.95, inside the sphere; (0 17 0)
    // gives 1.07, outside.
    double s2(int h, int k, int l) const {
        const auto& G = cell.GR;
        const int v[3] = {h, k, l};
        double q = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q += v[i] * G(i + 1, j + 1) * v[j];
        return q / 4.0;
    }
    // F(h) = sum over sites and operators of m f(s) exp(2 pi i h.(R x + t)).
    std::complex<double> F(int h, int k, int l) const {
        std::complex<double> sum = 0;
        const double f = std::exp(-B * s2(h, k, l));
        for (std::size_t a = 0; a < sites.size(); ++a)
            for (int g = 1; g <= group.Multiplicity; ++g) {
                const auto& op = group.Operators(g);
                double phase = 0;
                const int hv[3] = {h, k, l};
                for (int i = 1; i <= 3; ++i) {
                    double xi = op.Translation(i);
                    for (int j = 1; j <= 3; ++j) xi += op.Rotation(i, j) * sites[a](j);
                    phase += hv[i - 1] * xi;
                }
                // The exponent is positive here and negative in the synthesis; the two signs have
                // to stay opposite.
                sum += moments[a] * f * std::polar(1.0, Two_Pi * phase);
            }
        return sum;
    }
};

class Spin_Density : public ::testing::Test {
  protected:
    void SetUp() override { zid_test::Fresh_Job(); }
    zid_test::Control_File file_{""};
};

TEST_F(Spin_Density, MapIsTheDirectSynthesisOverTheSphere) {
    const Spins s;
    quarnel::Array<float, 3> rho;
    // The factors are computed in double and narrowed to float for the map, which is one reason
    // the comparisons below use a tolerance relative to the largest density.
    const auto sf = [&](const quarnel::Reflection_Record& r) {
        return std::complex<float>(s.F(r.Hkl(1), r.Hkl(2), r.Hkl(3)));
    };
    ASSERT_TRUE(Calc_Spin_Density_Map(s.cell, s.group, IVec3{}, 20000, sf, rho));
    const int n1 = rho.extent(1), n2 = rho.extent(2), n3 = rho.extent(3);
    // a / 0.2 = 35.65 gives 36, more than twice the largest h (14), raised to 64; c gives 32.
    EXPECT_EQ(n1, 64);
    // b / 0.2 = 41.05 is above 32, so the next power of two is taken.
    EXPECT_EQ(n2, 64);
    // The largest l is 12, from 2 c = 12.94, and twice that still fits into 32.
    EXPECT_EQ(n3, 32);

    // Every reflection with sin(theta)/lambda up to 1, h and -h both.
    struct Term {
        int h, k, l;
        std::complex<double> F;
    };
    std::vector<Term> sphere;
    // The box has to enclose the sphere: at s = 1 the indices reach at most 2a = 14.26, 2b = 16.42
    // and 2c = 12.94, so 16, 17 and 15 lose no reflection.
    for (int h = -16; h <= 16; ++h)
        for (int k = -17; k <= 17; ++k)
            for (int l = -15; l <= 15; ++l)
                if (s.s2(h, k, l) <= 1.0) sphere.push_back({h, k, l, s.F(h, k, l)});
    const double V = s.cell.Volume;
    float largest = 0;
    double sum = 0;
    for (int k = 1; k <= n3; ++k)
        for (int j = 1; j <= n2; ++j)
            for (int i = 1; i <= n1; ++i) {
                // The largest magnitude sets the scale of the tolerances, since the density passes
                // through zero and a pointwise relative error would be meaningless there.
                largest = std::max(largest, std::fabs(rho(i, j, k)));
                sum += rho(i, j, k);
            }
    // A fixed seed and a plain modulo pick the same points in every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int t = 0; t < 20; ++t) {
        const int i = 1 + static_cast<int>(random() % n1), j = 1 + static_cast<int>(random() % n2),
                  k = 1 + static_cast<int>(random() % n3);
        const double x[3] = {(i - 1.0) / n1, (j - 1.0) / n2, (k - 1.0) / n3};
        std::complex<double> direct = 0;
        for (const auto& r : sphere)
            direct += r.F * std::polar(1.0, -Two_Pi * (r.h * x[0] + r.k * x[1] + r.l * x[2]));
        EXPECT_NEAR(rho(i, j, k), direct.real() / V, 1e-4 * largest) << i << " " << j << " " << k;
        // The terms of h and -h are conjugates, so the imaginary parts cancel; a remainder would
        // mean that the reference sphere lacks one of a pair.
        EXPECT_NEAR(direct.imag() / V, 0.0, 1e-4 * largest);
    }
    // The map times the voxel volume sums to F(000): the spins times the operators.
    const double F000 = 4 * (1.5 - 0.7);
    // Summed over the grid, every wave but h = 0 cancels, as no index in the sphere reaches a grid
    // size. What is left is the number of points times F(000) / V, with F(000) = 4 * 0.8 = 3.2.
    EXPECT_NEAR(sum * V / (static_cast<double>(n1) * n2 * n3), F000, 1e-3);
    // Points related by the operators carry the same density.
    for (int g = 1; g <= s.group.Multiplicity; ++g) {
        const auto& op = s.group.Operators(g);
        for (int t = 0; t < 10; ++t) {
            // These indices count from 0, so that the operator acts on p / len directly; 1 is
            // added only when the map is read.
            const int p[3] = {static_cast<int>(random() % n1), static_cast<int>(random() % n2),
                              static_cast<int>(random() % n3)};
            const int len[3] = {n1, n2, n3};
            int q[3];
            for (int a = 0; a < 3; ++a) {
                // The operator is applied in grid steps: a translation of 1/2 is 32 steps on a
                // side of 64 but 16 on a side of 32. With (-x, y + 1/2, -z + 1/2) the point (5,
                // 10, 3) goes to (-5, 42, 13).
                double y = op.Translation(a + 1) * len[a];
                for (int b = 0; b < 3; ++b) y += op.Rotation(a + 1, b + 1) * p[b] * len[a] / len[b];
                // C++ keeps the sign in %, so the side is added before the second modulo: -5 on a
                // side of 64 becomes 59. Rounding comes first because the translations are
                // floating-point numbers.
                q[a] = ((static_cast<int>(std::lround(y)) % len[a]) + len[a]) % len[a];
            }
            EXPECT_NEAR(rho(p[0] + 1, p[1] + 1, p[2] + 1), rho(q[0] + 1, q[1] + 1, q[2] + 1),
                        1e-4 * largest);
        }
    }
}

// Without a requested size a side starts from a / 0.2; it must also exceed twice the largest
// index, and ends at a power of two. So 10 gives 50 and then 64, but an index of 40 needs more
// than 80 and gives 128. A requested 40 is raised to 64 as well, and a cell of 1 gives 5 and then
// 8.
TEST_F(Spin_Density, GridSizes) {
    struct Case {
        float a;
        IVec3 nn, largest, want;
    };
    const Case cases[] = {
        {10.0f, IVec3{}, IVec3{{20, 20, 20}}, IVec3{{64, 64, 64}}},
        {8.0f, IVec3{{40, 40, 40}}, IVec3{{16, 16, 16}}, IVec3{{64, 64, 64}}},
        {10.0f, IVec3{}, IVec3{{20, 20, 40}}, IVec3{{64, 64, 128}}},
        {1.0f, IVec3{}, IVec3{{0, 0, 0}}, IVec3{{8, 8, 8}}},
    };
    for (const auto& c : cases) {
        quarnel::Cell_Type cell;
        quarnel::Setup_Cell_Metrics(Vec3{{c.a, c.a, c.a}}, Vec3{{90.0f, 90.0f, 90.0f}}, cell);
        EXPECT_EQ(Spin_Density_Grid_Sizes(cell, c.nn, c.largest), c.want) << c.a;
    }
}

// The header and values of a .pgrid file, read as the grid-file layout gives them.
struct Grid_File {
    std::int32_t head[4]{}, kind = 0, zero = 0, one = 0, three = 0, n[3]{}, count = 0;
    std::string title;
    float cell[6]{};
    std::vector<float> values;
};
// Reads the fields strictly in file order, 152 bytes ahead of the values, in the byte order of the
// machine. A failed read leaves the stream failed, so the one check at the end catches a file cut
// short anywhere and reports it as a count of -1.
Grid_File Read_Grid(const std::string& path) {
    Grid_File g;
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(g.head), 16);
    char title[80];
    in.read(title, 80);
    g.title.assign(title, 80);
    for (std::int32_t* v : {&g.kind, &g.zero, &g.one, &g.three})
        in.read(reinterpret_cast<char*>(v), 4);
    in.read(reinterpret_cast<char*>(g.n), 12);
    in.read(reinterpret_cast<char*>(&g.count), 4);
    in.read(reinterpret_cast<char*>(g.cell), 24);
    // A negative count would turn into a huge unsigned size, so it is clamped to 0.
    g.values.resize(std::max(g.count, 0));
    in.read(reinterpret_cast<char*>(g.values.data()),
            4 * static_cast<std::streamsize>(g.values.size()));
    if (!in) g.count = -1;
    return g;
}

TEST_F(Spin_Density, FileOfEachPhaseHoldsItsMap) {
    // Phases 1 and 2 both hold spin-density data, without atoms: two files, not one.
    auto& pf = Phase_Flags;
    pf.Nph = 2;
    for (int n = 1; n <= 2; ++n) {
        // The a axes differ, 5 and 6, so the cell in the second file tells which phase it was
        // written from.
        quarnel::Setup_Cell_Metrics(Vec3{{4.0f + n, 5.0f, 6.0f}}, Vec3{{90.0f, 90.0f, 90.0f}},
                                    pf.Phase_Cell(n));
        quarnel::Set_SpaceGroup("P 1", pf.Phase_SpaceGroup(n));
        pf.Nsym(n) = 1;
        pf.Cen(n) = 1;
        pf.Nat(n) = 0;
        pf.itypd(n) = 2;
        // Zero sizes leave the grid to be chosen from the cell.
        for (int i = 1; i <= 3; ++i) pf.NN_Grid(n, i) = 0;
    }
    zid_test::Message_Capture messages;  // the P 1 phases reach the reflection limit
    EXPECT_EQ(Spin_Density_File_Stem(1), "job_dens");
    // Only the second phase gets a number in its name; without it the second map would overwrite
    // the first.
    EXPECT_EQ(Spin_Density_File_Stem(2), "job_dens_2");
    Write_Spin_Density_Map(1, 1, 0, 0);
    Write_Spin_Density_Map(1, 2, 0, 0);
    ASSERT_TRUE(fs::exists("job_dens.pgrid"));
    ASSERT_TRUE(fs::exists("job_dens_2.pgrid"));
    const Grid_File g = Read_Grid("job_dens_2.pgrid");
    EXPECT_EQ(g.kind, 1);
    // The title field is 80 characters wide, so only the 34 of the text are compared.
    EXPECT_EQ(g.title.substr(0, 34), "Spin Density Generated by Marlinde");
    EXPECT_FLOAT_EQ(g.cell[0], 6.0f);
    EXPECT_EQ(g.n[0], 32);  // 6 / 0.2
    EXPECT_EQ(g.count, g.n[0] * g.n[1] * g.n[2]);

    // The map of the spins above, saved and read back value by value.
    const Spins s;
    quarnel::Array<float, 3> rho;
    ASSERT_TRUE(Calc_Spin_Density_Map(
        s.cell, s.group, IVec3{}, 20000,
        [&](const quarnel::Reflection_Record& r) {
            return std::complex<float>(s.F(r.Hkl(1), r.Hkl(2), r.Hkl(3)));
        },
        rho));
    quarnel::Save_Grid_File(rho, s.cell, "Spin Density Generated by Marlinde", "spins", "P");
    const Grid_File back = Read_Grid("spins.pgrid");
    ASSERT_EQ(back.count, rho.size());
    EXPECT_EQ(back.n[0], rho.extent(1));
    EXPECT_EQ(back.n[2], rho.extent(3));
    // The running index follows the file order, i fastest and k slowest. Equality is exact because
    // the floats are stored in binary without rounding, and ASSERT stops at the first mismatch
    // instead of reporting thousands.
    for (int k = 1, at = 0; k <= rho.extent(3); ++k)
        for (int j = 1; j <= rho.extent(2); ++j)
            for (int i = 1; i <= rho.extent(1); ++i, ++at) ASSERT_EQ(back.values[at], rho(i, j, k));
}

// The writer on a phase with one dipolar spin-density atom: the file's map against the direct
// synthesis with the engine's structure factor at every h of the sphere.
TEST_F(Spin_Density, WrittenMapOfADensityModelAtom) {
    auto& pf = Phase_Flags;
    auto& aa = Atom_Arrays;
    pf.Nph = 1;
    quarnel::Setup_Cell_Metrics(Vec3{{4.13f, 5.21f, 3.97f}}, Vec3{{90.0f, 101.3f, 90.0f}},
                                pf.Phase_Cell(1));
    quarnel::Set_SpaceGroup("P 21/c", pf.Phase_SpaceGroup(1));
    // Two operators and the centre together make up the four of P 21/c.
    pf.Nsym(1) = 2;
    pf.Cen(1) = 2;
    pf.Nat(1) = 1;
    pf.itypd(1) = 2;
    for (int i = 1; i <= 3; ++i) pf.NN_Grid(1, i) = 0;
    aa.Atom_Label(1) = "Cu1";
    aa.Atom_Type(1) = "DIPO";
    // All parameters of the atom are cleared first, so that only those set below contribute.
    for (int k = 1; k <= NAT_P; ++k) aa.xl(1, k) = 0.0f;
    aa.xl(1, 1) = 0.21f;
    aa.xl(1, 2) = 0.13f;
    aa.xl(1, 3) = 0.34f;
    aa.xl(1, atom_slot::Biso) = 0.2f;
    aa.xl(1, atom_slot::Occ) = 1.0f;
    aa.Atom_Species(1, 1) = -1;
    const float model[7] = {0.8f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3.0f};
    // The seven values of the model occupy slots 19 to 25 of the atom's parameters.
    for (int k = 0; k < 7; ++k) aa.xl(1, 19 + k) = model[k];
    aa.Density_Model_Number(1) = 1;
    const int exponents[6] = {0, 2, 0, 0, 0, 0};
    for (int i = 1; i <= 6; ++i) aa.Density_Model_Exponents(i, 1) = exponents[i - 1];
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) aa.Local_Frame_Matrix(i, k, 1) = i == k ? 1.0f : 0.0f;

    Write_Spin_Density_Map(1, 1, 0, 1);
    const Grid_File g = Read_Grid("job_dens.pgrid");
    ASSERT_GT(g.count, 0);
    const int n1 = g.n[0], n2 = g.n[1], n3 = g.n[2];
    ASSERT_EQ(g.count, n1 * n2 * n3);
    const auto& cell = pf.Phase_Cell(1);
    // Returns the engine's structure factor, whose real and imaginary parts come back in AB,
    // together with s2, so that the caller can apply the cutoff without computing it again.
    const auto engine_F = [&](int h, int k, int l) {
        float ap[2], AB[2];
        const double s2 = [&] {
            const int v[3] = {h, k, l};
            double q = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) q += v[i] * cell.GR(i + 1, j + 1) * v[j];
            return q / 4.0;
        }();
        Calc_Spin_Density_Grid(1, 1, 2, 1, 0, 2, Vec3{{float(h), float(k), float(l)}}, float(s2),
                               ap, AB);
        return std::make_pair(std::complex<double>(AB[0], AB[1]), s2);
    };
    std::vector<std::pair<std::array<int, 3>, std::complex<double>>> sphere;
    // The box encloses the sphere here too: 2a = 8.26, 2b = 10.42 and 2c = 7.94 are below 10, 12
    // and 10.
    for (int h = -10; h <= 10; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = -10; l <= 10; ++l) {
                const auto [F, s2] = engine_F(h, k, l);
                if (s2 <= 1.0) sphere.push_back({{h, k, l}, F});
            }
    float largest = 0;
    for (float v : g.values) largest = std::max(largest, std::fabs(v));
    // A map of zeros would leave a tolerance of zero and nothing worth comparing.
    ASSERT_GT(largest, 0.0f);
    std::mt19937 random(11);
    for (int t = 0; t < 20; ++t) {
        // Indices into the file's values count from 0, so the coordinates need no shift by one as
        // they do for the array above.
        const int i = static_cast<int>(random() % n1), j = static_cast<int>(random() % n2),
                  k = static_cast<int>(random() % n3);
        const double x[3] = {double(i) / n1, double(j) / n2, double(k) / n3};
        std::complex<double> direct = 0;
        for (const auto& [h, F] : sphere)
            direct += F * std::polar(1.0, -Two_Pi * (h[0] * x[0] + h[1] * x[1] + h[2] * x[2]));
        // Offset in the flat list with i fastest: on sides of 32 the point (1, 2, 3) is at (3 * 32
        // + 2) * 32 + 1 = 3137.
        const float value = g.values[(static_cast<std::size_t>(k) * n2 + j) * n1 + i];
        EXPECT_NEAR(value, direct.real() / cell.Volume, 1e-4 * largest)
            << i << " " << j << " " << k;
    }
}

}  // namespace
