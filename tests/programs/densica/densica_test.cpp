// densica on input files written here: file names, directives, reflection input, every map kind
// against a direct sum over the reflections, peaks at the atoms, the binary map and peaks files
// and the import of a density grid completed by symmetry.
#include "densica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "densica_test_support.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

using namespace densica_test;
namespace rt = quarnel::runtime;
using densica::State;

// The input by its full name or its stem; the outputs take the stem of the file name, whatever
// dots it or its folders hold.
TEST(Densica_Names, TheStemOfTheFileNameGivesTheCodeAndTheOutputs) {
    console_test::Scratch_Directory dir;
    console_test::Write_File("a.b.inp", "");  // a.b is then the stem of a job
    struct Case {
        const char *input, *output, *code, *inp, *fout, *pks, *bin, *fou;
    } cases[] = {
        {"x", "", "x", "x.inp", "x.fout", "x.pks", "x.bin", "x.fou"},
        {"x.inp", "out", "x", "x.inp", "out.fout", "x.pks", "x.bin", "x.fou"},
        {"x.inp", "out.lst", "x", "x.inp", "out.lst", "x.pks", "x.bin", "x.fou"},
        {"a.b.inp", "", "a.b", "a.b.inp", "a.b.fout", "a.b.pks", "a.b.bin", "a.b.fou"},
        {"a.b", "", "a.b", "a.b.inp", "a.b.fout", "a.b.pks", "a.b.bin", "a.b.fou"},
        // A "." in a directory is not the file name's.
        {"run.2/a.inp", "", "run.2/a", "run.2/a.inp", "run.2/a.fout", "run.2/a.pks", "run.2/a.bin",
         "run.2/a.fou"},
        {"run.2/a", "", "run.2/a", "run.2/a.inp", "run.2/a.fout", "run.2/a.pks", "run.2/a.bin",
         "run.2/a.fou"},
    };
    for (const Case& c : cases) {
        densica::Reset_State();
        densica::Derive_File_Names(c.input, c.output);
        EXPECT_EQ(State.Code, c.code) << c.input;
        EXPECT_EQ(State.Input_File, c.inp) << c.input;
        EXPECT_EQ(State.Output_File, c.fout) << c.input;
        EXPECT_EQ(State.Peaks_File, c.pks) << c.input;
        EXPECT_EQ(State.Binary_File, c.bin) << c.input;
        EXPECT_EQ(State.Reflection_File, c.fou) << c.input;
    }
}

TEST(Densica_Run, WrongCommandLinesAndMissingInputEndInErrorWithoutAListing) {
    console_test::Scratch_Directory dir;
    {
        console_test::Console_Capture console;
        EXPECT_EQ(densica::Run_Densica({"a.inp", "b", "c"}), 1);
        EXPECT_NE(console.text().find("Wrong arguments in command line"), std::string::npos);
    }
    {
        console_test::Console_Capture console;
        EXPECT_EQ(densica::Run_Densica({"none.inp"}), 1);
        const std::string text = console.text();
        EXPECT_NE(text.find("Input Control File does not exist"), std::string::npos);
        EXPECT_NE(text.find("Densica Program finished in Error"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists("none.fout"));
    }
}

// The directives alone: the settings they leave, or the message of the line that fails.
TEST(Densica_Directives, SettingsAndMessagesOfEachCommand) {
    struct Case {
        std::string lines;
        std::string message;  // in the listing; empty when the lines are accepted
        bool (*check)();
    } cases[] = {
        {"TITLE My Map\n", "", [] { return State.Title == "my map"; }},
        {"titl\n", "",
         [] { return State.Title == " !****  Fourier Maps Calculations Program ****!"; }},
        {"Cell 5 5 5 90 90\n", "Cell Parameters in Input File", nullptr},
        {"f000\n", "", [] { return State.F000 == 0.0f && State.Scale == 1.0f; }},
        {"f000 120 0.5\n", "", [] { return State.F000 == 120.0f && State.Scale == 0.5f; }},
        {"f000 1 2 3\n", "F000 Parameters in Input File", nullptr},
        {"spgr p 21/c\n", "", [] { return State.Symbol == "P 21/C      "; }},
        {"atom Fe12b 0.1 0.2 0.3\n", "", [] { return State.Atoms.Atoms(1).Label == "Fe12"; }},
        {"atom 12 0.1 0.2 0.3\n", "Name of the atom not found", nullptr},
        {"atom O1 0.1 0.2\n", "Coordinates of the atom are wrong", nullptr},
        {"spgr P m -3 m\natom O1 0 0 0\n", "",
         [] {
             const auto& a = State.Atoms.Atoms(1);
             return a.Mult == 1 && std::fabs(a.Occ - 1.0f / 48.0f) < 1e-7f;
         }},
        {"spgr P 21/n 21/m 21/a\n", "", nullptr},
        {"four patterson fosq\n", "", [] { return State.Kind == densica::Patterson_Fo; }},
        {"four patterson\n", "Patterson type wrong", nullptr},
        {"four user\n", "", [] { return State.Kind == densica::Coefficients_AB; }},
        {"four aabb\n", "", [] { return State.Kind == densica::Coefficients_AB; }},
        {"four fobs sflist msf\n", "", [] { return State.Signed_Fo && State.SF_List; }},
        {"four fcal msf\n", "", [] { return !State.Signed_Fo && !State.SF_List; }},
        {"four map\n", "Fourier Synthesis Type Wrong", nullptr},
        {"four fobs mem none.mem\n", "File with Maximum Entropy Density doesn't exist!", nullptr},
        {"tran\n", "", [] { return State.Tran_Given; }},
        {"tran matr 1 0 0 0 1 0 0 0 1\n", "", [] { return State.U[1][1] == 1.0f; }},
        {"tran matr 1 0 0\n0 2 0\n0 0 3\n", "", [] { return State.U[2][2] == 3.0f; }},
        {"tran matr 1 0\n", "In U transformation matrix", nullptr},
        {"tran matr\n1 0 0\n0 1\n", "Invalid format for transformation U matrix", nullptr},
        {"refl sran 0.6 0.1\n", "", [] { return State.Smin == 0.1f && State.Smax == 0.6f; }},
        {"refl smax\n", "Write the value for Smax", nullptr},
        {"refl xx 1\n", "In reflections limits", nullptr},
        {"grid 30 30\n", "In Grid values", nullptr},
        {"form h k l fo fc ph\n", "",
         [] {
             const auto& c = State.Columns;
             return c.h == 1 && c.k == 2 && c.l == 3 && c.fo == 4 && c.fc == 5 && c.ph == 6 &&
                    c.si == 0;
         }},
        {"form h k l f\n", "In the format instructions", nullptr},
        {"form\n", "You are using an incorrect format for reading data...", nullptr},
        {"file bin out\n", "",
         [] { return State.Binary_Requested && State.Binary_File == "out.bin"; }},
        {"file bin\n", "", [] { return State.Binary_Requested && State.Binary_File == "job.bin"; }},
        {"file fou missing.fou\n", "Opening the HKL - F's Data File: missing.fou", nullptr},
        {"atom O1 0 0 0\nfile atom x.atm\n", "Atom command incompatible with atoms file", nullptr},
        {"file atom x.atm\natom O1 0 0 0\n", "", [] { return State.File_State == 2; }},
        {"file atom x.atm\nfile fou x.fou\n", "", [] { return State.File_State == 3; }},
        {"list dist 3.0 1.5\n", "",
         [] { return State.Dmin == 1.5f && State.Dmax == 3.0f && State.Dangl == 0.0f; }},
        {"list dist 2\n", "In List Dist values", nullptr},
        {"scan 0\n", "Number of peaks to found is zero", nullptr},
        {"scan 2147483648\n",
         "The number of peaks to find is larger than the largest the program can hold: 100000",
         nullptr},
        {"scan\n", "You need indicate the number of peaks to found...", nullptr},
        {"endx\n", "Unknown command name: endx", nullptr},
        {"end of data\ntitl after\n", "", [] { return State.Title.empty(); }},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        Write_File("x.atm", "O1 0.1 0.2 0.3\n");
        Write_File("x.fou", "1 0 0 10 10 0\n");
        Write_File("job.inp", c.lines);
        densica::Reset_State();
        densica::Derive_File_Names("job.inp", "");
        rt::Open_Options in;
        in.status = rt::File_Status::Old;
        ASSERT_EQ(rt::Open_Unit(densica::Input_Unit, "job.inp", in), rt::IO_OK);
        ASSERT_EQ(rt::Open_Unit(densica::Listing_Unit, "job.fout"), rt::IO_OK);
        State.Listing_Open = true;
        densica::Read_Fourier_Commands();
        rt::Close_All_Units();
        if (c.lines == "spgr P 21/n 21/m 21/a\n") {
            // Only the first 12 characters reach the group builder, whatever it makes of them.
            EXPECT_EQ(State.Symbol, "P 21/N 21/M ");
            continue;
        }
        const std::string listing = Read_File("job.fout");
        if (c.message.empty()) {
            EXPECT_FALSE(State.Stop) << c.lines << listing;
            if (c.check) {
                EXPECT_TRUE(c.check()) << c.lines;
            }
        } else {
            EXPECT_TRUE(State.Stop) << c.lines;
            EXPECT_NE(listing.find(" => Message Error: " + c.message), std::string::npos)
                << c.lines << listing;
        }
    }
}

// A run in a scratch directory on the directives and the reflection file given.
struct Run_Result {
    int status = 0;
    std::string listing, console;
    Binary_Map map;
};

Run_Result Run_Job(const std::string& inp, const std::string& fou) {
    Write_File("job.inp", inp);
    if (!fou.empty()) Write_File("job.fou", fou);
    Run_Result r;
    {
        console_test::Console_Capture console;
        r.status = densica::Run_Densica({"job.inp"});
        r.console = console.text();
    }
    r.listing = Read_File("job.fout");
    if (std::filesystem::exists("job.bin")) r.map = Read_Binary_Map("job.bin");
    return r;
}

TEST(Densica_Maps, SingleReflectionCasesAndTheConstantMap) {
    console_test::Scratch_Directory dir;
    const std::string head =
        "cell 4 5 6 90 90 90\nspgr P 1\nfile fou job.fou\nfile bin\n"
        "f000 12 0.5\n";
    const double volume = 4.0 * 5.0 * 6.0;
    auto expect_map = [&](const Run_Result& r, auto value) {
        ASSERT_EQ(r.status, 0) << r.listing;
        ASSERT_TRUE(r.map.ok);
        // 4, 5 and 6 angstroms at 0.25 give 16, 20 and 24 points, raised to powers of two.
        ASSERT_EQ(r.map.n[0], 16);
        ASSERT_EQ(r.map.n[1], 32);
        ASSERT_EQ(r.map.n[2], 32);
        for (int k = 0; k < 32; k += 3)
            for (int j = 0; j < 32; j += 5)
                for (int i = 0; i < 16; ++i)
                    ASSERT_NEAR(r.map.at(i, j, k), value(i / 16.0, j / 32.0, k / 32.0), 1e-5)
                        << i << " " << j << " " << k;
    };
    // Patterson of (1 0 0) with Fo = 10, a sum over the half of reciprocal space: scale (F000
    // + 100 cos 2 pi x) / V.
    const Run_Result patterson = Run_Job(head + "four patt fosq\n", "1 0 0 10 7 0\n");
    expect_map(patterson, [&](double x, double, double) {
        return 0.5 * (12.0 + 100.0 * std::cos(2.0 * M_PI * x)) / volume;
    });
    EXPECT_NE(patterson.listing.find("over the half of\n       reciprocal space"),
              std::string::npos)
        << patterson.listing;
    // Given coefficients A = 0, B = 5 of (0 0 1) and their conjugate at (0 0 -1): scale (F000 +
    // 5i exp(-2 pi i z) - 5i exp(2 pi i z)) / V = scale (F000 + 10 sin 2 pi z) / V.
    expect_map(Run_Job(head + "four user\nform h k l a b\n", "0 0 1 0 5\n"),
               [&](double, double, double z) {
                   return 0.5 * (12.0 + 10.0 * std::sin(2.0 * M_PI * z)) / volume;
               });
    // No reflection in the range: the map is F000 / V everywhere.
    const Run_Result flat = Run_Job(head + "four fobs\nrefl smin 0.9\n", "1 0 0 10 7 0\n");
    expect_map(flat, [&](double, double, double) { return 0.5 * 12.0 / volume; });
    EXPECT_FLOAT_EQ(flat.map.min_max[0], flat.map.min_max[1]);
    EXPECT_EQ(flat.map.mean_sigma[1], 0.0f);
    EXPECT_NE(flat.listing.find("Reflections used:        0"), std::string::npos);
}

// sin(theta)/lambda of (h k l) from the reciprocal metric of the cell (angles in degrees).
double Sinthl(int h, int k, int l, const std::array<double, 6>& cell) {
    const double d = M_PI / 180.0;
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb},
                            {a * b * cg, b * b, b * c * ca},
                            {a * c * cb, b * c * ca, c * c}};
    // The reciprocal metric is the inverse of the direct one.
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    const int v[3] = {h, k, l};
    double q = 0;
    for (int r = 0; r < 3; ++r)
        for (int t = 0; t < 3; ++t) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, t1 = (t + 1) % 3, t2 = (t + 2) % 3;
            const double inverse = (g[t1][r1] * g[t2][r2] - g[t1][r2] * g[t2][r1]) / det;
            q += v[r] * inverse * v[t];
        }
    return 0.5 * std::sqrt(q);
}

double Cell_Volume(const std::array<double, 6>& cell) {
    const double d = M_PI / 180.0;
    const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
    return cell[0] * cell[1] * cell[2] *
           std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

// Every map kind against the direct sum written here: the density (F000 + sum over every h,
// Friedel mates included, of C(h) exp(-2 pi i h.x)) / V, and for the Patterson maps the sum
// over the half of reciprocal space, with the coefficients C formed from structure factors
// summed over the atoms of the cell. In the groups with screw axes of 1/3 and 1/4 the file
// holds one reflection of each class of equivalents and Friedel mates, so that the phase shifts
// of the equivalents and the mates are densica's own; the quartz job asks for a grid that holds
// the indices of the file but not those of their equivalents.
TEST(Densica_Maps, EveryKindEqualsTheDirectSumOverAllReflections) {
    struct Structure {
        std::string symbol;
        std::array<double, 6> cell;
        std::vector<Test_Atom> atoms;
        int hmax;
        double smax;
        bool one_per_class;
    } structures[] = {
        {"P 1 21/c 1",
         {5.1, 6.3, 7.2, 90, 104, 90},
         {{0.11, 0.23, 0.37, 26}, {0.31, 0.07, 0.19, 8}, {0.42, 0.36, 0.08, 14}},
         5,
         1e9,
         false},
        {"F m -3 m",
         {5.64, 5.64, 5.64, 90, 90, 90},
         {{0, 0, 0, 11}, {0.5, 0.5, 0.5, 17}},
         6,
         1e9,
         false},
        {"P 32 2 1",
         {4.913, 4.913, 5.405, 90, 90, 120},
         {{0.4697, 0, 0, 14}, {0.4135, 0.2669, 0.1191, 8}},
         6,
         0.5,
         true},
        {"P 41 21 2",
         {5.0, 5.0, 7.0, 90, 90, 90},
         {{0.12, 0.31, 0.07, 26}, {0.3, 0.3, 0, 14}},
         8,
         0.5,
         true},
    };
    for (const Structure& st : structures) {
        const std::vector<Test_Atom> cell_atoms = Cell_Atoms(st.atoms, st.symbol);
        const double volume = Cell_Volume(st.cell);
        quarnel::SpaceGroup_Record g;
        quarnel::Set_SpaceGroup(st.symbol, g);
        // Every h of the box within smax, with Fo 5 % off |Fc| by a function of s alone.
        struct Ref {
            int h, k, l;
            std::complex<double> f;
            double fo;
        };
        std::vector<Ref> all;
        std::map<std::array<int, 3>, std::array<int, 3>> listed;  // class -> its member in the file
        std::array<int, 3> lim_file{}, lim_all{};
        for (int h = -st.hmax; h <= st.hmax; ++h)
            for (int k = -st.hmax; k <= st.hmax; ++k)
                for (int l = -st.hmax; l <= st.hmax; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const double s = Sinthl(h, k, l, st.cell);
                    if (s > st.smax) continue;
                    const std::complex<double> f = Structure_Factor(cell_atoms, h, k, l, s);
                    if (std::abs(f) < 1e-3) continue;
                    all.push_back(
                        {h, k, l, f, std::abs(f) * (1.0 + 0.05 * std::cos(4.0 * M_PI * s))});
                    lim_all = {std::max(lim_all[0], std::abs(h)), std::max(lim_all[1], std::abs(k)),
                               std::max(lim_all[2], std::abs(l))};
                    // The class of h: h R and -h R for every rotation; the file holds the member
                    // of smallest largest index.
                    std::array<int, 3> key{h, k, l}, pick{h, k, l};
                    for (int j = 1; j <= g.Multiplicity; ++j)
                        for (const int sign : {1, -1}) {
                            std::array<int, 3> e{};
                            for (int c = 0; c < 3; ++c)
                                e[c] = sign * (h * g.Operators(j).Rotation(1, c + 1) +
                                               k * g.Operators(j).Rotation(2, c + 1) +
                                               l * g.Operators(j).Rotation(3, c + 1));
                            key = std::min(key, e);
                            auto size = [](const std::array<int, 3>& v) {
                                return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])});
                            };
                            if (size(e) < size(pick)) pick = e;
                        }
                    listed.emplace(key, pick);
                }
        std::string fou = "! h k l fo fc phase a b\n";
        for (const Ref& q : all) {
            if (st.one_per_class) {
                bool in_file = false;
                for (const auto& [key, pick] : listed)
                    in_file = in_file || pick == std::array<int, 3>{q.h, q.k, q.l};
                if (!in_file) continue;
            }
            lim_file = {std::max(lim_file[0], std::abs(q.h)), std::max(lim_file[1], std::abs(q.k)),
                        std::max(lim_file[2], std::abs(q.l))};
            char line[160];
            std::snprintf(line, sizeof line, "%4d%4d%4d %12.6f %12.6f %10.5f %12.6f %12.6f\n", q.h,
                          q.k, q.l, q.fo, std::abs(q.f), std::arg(q.f) * 180.0 / M_PI, q.f.real(),
                          q.f.imag());
            fou += line;
        }
        // The quartz job: the grid of powers of two just above twice the file's indices, which
        // the indices of the equivalents pass on some axis.
        std::string grid;
        if (st.symbol == "P 32 2 1") {
            bool folds = false;
            grid = "grid";
            for (int c = 0; c < 3; ++c) {
                int n = 8;
                while (n <= 2 * lim_file[c]) n *= 2;
                folds = folds || n <= 2 * lim_all[c];
                grid += " " + std::to_string(n);
            }
            grid += "\n";
            ASSERT_TRUE(folds) << grid;
        }
        for (int kind = 1; kind <= 6; ++kind) {
            console_test::Scratch_Directory dir;
            const char* words[] = {"", "fobs", "fcal", "diff", "patt fosq", "patt fcsq", "aabb"};
            char cell[120];
            std::snprintf(cell, sizeof cell, "cell %g %g %g %g %g %g\n", st.cell[0], st.cell[1],
                          st.cell[2], st.cell[3], st.cell[4], st.cell[5]);
            const Run_Result r =
                Run_Job(std::string(cell) + "spgr " + st.symbol + "\n" + grid +
                            "file fou job.fou\nfile bin\nf000 20\nform h k l fo fc ph a b\nfour " +
                            words[kind] + "\n",
                        fou);
            ASSERT_EQ(r.status, 0) << r.listing;
            ASSERT_TRUE(r.map.ok);
            const bool patterson = kind == 4 || kind == 5;
            std::vector<std::tuple<int, int, int, std::complex<double>>> terms;
            for (const Ref& q : all) {
                // The Patterson maps: l > 0, or l = 0 and h > 0, or l = h = 0 and k > 0.
                if (patterson &&
                    !(q.l > 0 || (q.l == 0 && q.h > 0) || (q.l == 0 && q.h == 0 && q.k > 0)))
                    continue;
                const std::complex<double> unit = q.f / std::abs(q.f);
                const std::complex<double> c = kind == 1   ? q.fo * unit
                                               : kind == 3 ? (q.fo - std::abs(q.f)) * unit
                                               : kind == 4 ? std::complex<double>(q.fo * q.fo)
                                               : kind == 5 ? std::complex<double>(std::norm(q.f))
                                                           : q.f;
                terms.emplace_back(q.h, q.k, q.l, c);
            }
            double largest = 0.0;
            for (float v : r.map.rho)
                largest = std::max(largest, std::fabs(static_cast<double>(v)));
            const int n[3] = {r.map.n[0], r.map.n[1], r.map.n[2]};
            // exp(-2 pi i index point / n) for each axis, index and grid point.
            std::vector<std::complex<double>> table[3];
            for (int axis = 0; axis < 3; ++axis)
                for (int index = -st.hmax; index <= st.hmax; ++index)
                    for (int point = 0; point < n[axis]; ++point)
                        table[axis].push_back(
                            std::polar(1.0, -2.0 * M_PI * index * point / n[axis]));
            auto phase = [&](int axis, int index, int point) {
                return table[axis][static_cast<std::size_t>((index + st.hmax) * n[axis] + point)];
            };
            // A lattice of points through the cell, on no plane of symmetry in particular.
            for (int k = 0; k < n[2]; k += 5)
                for (int j = 0; j < n[1]; j += 3)
                    for (int i = 0; i < n[0]; i += 2) {
                        double sum = 20.0;
                        for (const auto& [h, kk, l, c] : terms)
                            sum += std::real(c * phase(0, h, i) * phase(1, kk, j) * phase(2, l, k));
                        ASSERT_NEAR(r.map.at(i, j, k), sum / volume, 1e-4 * largest)
                            << st.symbol << " kind " << kind << " at " << i << " " << j << " " << k;
                    }
        }
    }
}

// The map is the physical density: the peak of one atom of 26 electrons (a Gaussian form
// factor 26 exp(-4 s^2), so that the data end where it has faded) holds its 26 electrons. The
// file gives one reflection of each Friedel pair.
TEST(Densica_Maps, AnAtomsPeakHoldsItsElectrons) {
    console_test::Scratch_Directory dir;
    const double a = 6.0;
    std::string fou;
    for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = 0; l <= 12; ++l) {
                if (l == 0 && (h < 0 || (h == 0 && k <= 0))) continue;
                const double s = 0.5 * std::sqrt(h * h + k * k + l * l) / a;
                if (s > 1.0) continue;
                const double f = 26.0 * std::exp(-4.0 * s * s);
                char line[120];
                std::snprintf(line, sizeof line, "%4d%4d%4d %12.6f %12.6f 0\n", h, k, l, f, f);
                fou += line;
            }
    const Run_Result r = Run_Job(
        "cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfile bin\nf000 26\nfour fobs\n", fou);
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_TRUE(r.map.ok);
    const int n = r.map.n[0];
    ASSERT_EQ(r.map.n[1], n);
    ASSERT_EQ(r.map.n[2], n);
    // The electrons within 1.2 angstrom of the atom: the density times the volume of a grid
    // point, summed over the points of that sphere (the peak's deviation is 0.23 angstrom).
    double electrons = 0;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                auto along = [&](int p) { return a * std::min(p, n - p) / n; };
                const double d2 = along(i) * along(i) + along(j) * along(j) + along(k) * along(k);
                if (d2 <= 1.2 * 1.2) electrons += r.map.at(i, j, k) * a * a * a / (n * n * n);
            }
    EXPECT_NEAR(electrons, 26.0, 0.05 * 26.0);
    EXPECT_NE(r.listing.find("over all h, Friedel mates"), std::string::npos);
}

// The highest peaks of an Fcalc map lie at the atoms or their images, in the order of their
// scattering powers; the peaks file and the listing carry them in the layout the map window
// reads, and the binary map file holds them after the density.
TEST(Densica_Peaks, FcalcPeaksSitAtTheAtomsInOrderOfScatteringPower) {
    console_test::Scratch_Directory dir;
    const std::vector<Test_Atom> atoms = {
        {0.11, 0.23, 0.37, 26}, {0.31, 0.07, 0.19, 8}, {0.42, 0.36, 0.08, 14}};
    const std::vector<Test_Atom> cell_atoms = Cell_Atoms(atoms, "P 1 21/c 1");
    const double a = 5.1, b = 6.3, c = 7.2, beta = 104.0;
    std::string fou;
    for (int h = -9; h <= 9; ++h)
        for (int k = -11; k <= 11; ++k)
            for (int l = 0; l <= 12; ++l) {
                const double s = Sinthl(h, k, l, {a, b, c, 90, beta, 90});
                if ((h == 0 && k == 0 && l == 0) || s > 0.85) continue;
                const std::complex<double> f = Structure_Factor(cell_atoms, h, k, l, s);
                char line[120];
                std::snprintf(line, sizeof line, "%4d%4d%4d %12.5f %12.5f %10.4f\n", h, k, l,
                              std::abs(f), std::abs(f), std::arg(f) * 180.0 / M_PI);
                fou += line;
            }
    const Run_Result r = Run_Job(
        "cell 5.1 6.3 7.2 90 104 90\nspgr P 1 21/c 1\nfile fou job.fou\nfile bin\nfour fcal\n"
        "scan 3\n",
        fou);
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_TRUE(r.map.ok);
    EXPECT_EQ(r.map.peaks, 3);
    // The peaks file: the count, a blank, the heading, a blank, one line per peak.
    const std::vector<std::string> pks =
        console_test::Console_Capture::split_lines(Read_File("job.pks"));
    ASSERT_EQ(pks.size(), 7u);
    EXPECT_EQ(pks[0], "       Number of Peaks =     3");
    EXPECT_EQ(pks[2], "       Peak    x/a       y/b       z/c      Occ      Density");
    const double step[] = {1.0 / r.map.n[0], 1.0 / r.map.n[1], 1.0 / r.map.n[2]};
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup("P 1 21/c 1", g);
    double previous = 1e30;
    for (int p = 0; p < 3; ++p) {
        const std::string& line = pks[4 + p];
        ASSERT_EQ(line.substr(0, 11), "       Pk_" + std::to_string(p + 1));
        double v[5];
        for (int q = 0; q < 5; ++q) v[q] = std::stod(line.substr(11 + 10 * q, 10));
        EXPECT_LT(v[4], previous);
        previous = v[4];
        EXPECT_DOUBLE_EQ(v[3], 1.0) << "a general position";
        // Peak p + 1 is atom p (26, then 14, then 8 electrons) or one of its images.
        const Test_Atom& want = atoms[p == 0 ? 0 : p == 1 ? 2 : 1];
        bool near = false;
        for (const Test_Atom& image : Cell_Atoms({want}, "P 1 21/c 1")) {
            bool inside = true;
            const double d[] = {image.x - v[0], image.y - v[1], image.z - v[2]};
            for (int q = 0; q < 3; ++q)
                inside = inside && std::fabs(d[q] - std::round(d[q])) <= 0.5 * step[q] + 1e-4;
            near = near || inside;
        }
        EXPECT_TRUE(near) << line;
    }
    EXPECT_NE(r.listing.find("Scan Peaks Information"), std::string::npos);
    EXPECT_NE(r.listing.find("  Peaks Data:  job.pks"), std::string::npos);
    EXPECT_NE(r.listing.find("Densica Program finished OK"), std::string::npos);
}

// The binary map file field by field, with a 32 x 32 x 32 grid: the settings, the box, the
// steps, 131072 bytes of densities whose first 32 values are the row y = z = 0.
TEST(Densica_Files, BinaryMapFileLayout) {
    console_test::Scratch_Directory dir;
    const Run_Result r = Run_Job(
        "titl binary layout\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfile bin\n"
        "grid 30 30 30\nf000 3 2\nrefl sigm 0.5\nlist dist 3.0 1.5 2.0\nfour fobs\n",
        "1 0 0 4 4 0 0.1\n0 1 1 3 3 90 0.1\n2 1 0 2 2 45 0.1\n");
    ASSERT_EQ(r.status, 0) << r.listing;
    const Binary_Map& m = r.map;
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.title.substr(0, 14), "binary layout ");
    EXPECT_EQ(m.version, "04.06");
    EXPECT_FLOAT_EQ(m.cell.Lengths(1), 6.0f);
    EXPECT_EQ(m.inp.substr(0, 8), "job.inp ");
    EXPECT_EQ(m.bin.substr(0, 8), "job.bin ");
    EXPECT_EQ(m.fou.substr(0, 8), "job.fou ");
    EXPECT_EQ(m.atm, std::string(150, ' '));
    const std::int32_t columns[] = {1, 2, 3, 4, 5, 0, 6, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.columns[i], columns[i]) << i;
    EXPECT_EQ(m.list_state, 2);
    EXPECT_FLOAT_EQ(m.dist[0], 1.5f);
    EXPECT_FLOAT_EQ(m.dist[1], 3.0f);
    EXPECT_FLOAT_EQ(m.dist[2], 2.0f);
    EXPECT_FLOAT_EQ(m.f000, 3.0f);
    EXPECT_FLOAT_EQ(m.scale, 2.0f);
    EXPECT_EQ(m.kind, 1);
    EXPECT_FLOAT_EQ(m.s[0], 1.0f / 12.0f);  // s of (1 0 0), the smallest of the data
    EXPECT_FLOAT_EQ(m.sigma_factor, 0.5f);
    EXPECT_EQ(m.peaks, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.n[i], 32);  // grid 30 is raised to 32
    EXPECT_FLOAT_EQ(m.box[1], 1.0f);
    EXPECT_FLOAT_EQ(m.steps[2], 1.0f / 32.0f);
    ASSERT_EQ(m.rho.size() * sizeof(float), 131072u);
    EXPECT_TRUE(m.ends_after_density) << "no peaks: nothing after the density";
    // The grid export's header: four integers, then the title with the map's units.
    EXPECT_EQ(Read_File("job.pgrid").substr(16, 22), "binary layout [F/A^3] ");
    // Row y = z = 0, where every reflection and its Friedel mate contribute: scale (F000 + 2
    // sum Fo cos(2 pi h x - phase)) / V.
    for (int i = 0; i < 32; ++i) {
        const double x = i / 32.0;
        const double want = 2.0 *
                            (3.0 + 2.0 * (4.0 * std::cos(2 * M_PI * x) + 3.0 * std::cos(-M_PI / 2) +
                                          2.0 * std::cos(2 * M_PI * 2 * x - M_PI / 4))) /
                            216.0;
        EXPECT_NEAR(m.rho[i], want, 1e-5) << i;
    }
}

// Failures of the reading leave no listing and give their reason on the console; later ones
// end the listing with the banner again, the processor time, "finished in Error" and the
// reason. Either way the status is not zero.
TEST(Densica_Run, FailuresEndTheListingInErrorWithANonZeroStatus) {
    struct Case {
        std::string inp, message;
        bool read;  // the inputs were read: a listing is written
    } cases[] = {
        {"spgr P 1\nfour fobs\nfile fou job.fou\n", "You must provide cell parameters", false},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfour fobs\n", "You must provide a Reflections File",
         false},
        // A `file fou` without a name opens nothing.
        {"cell 6 6 6 90 90 90\nspgr P 1\nfour fobs\nfile fou\n", "In the Reflections File", false},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\n",
         "You need give the type of Fourier synthesis", false},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nscan 0\n",
         "Number of peaks to found is zero", false},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\ngrid 2000000 32 32\n",
         "In Grid values: the largest grid along an axis is 1048576", false},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nform h k fo\n",
         "No defined HKL-index", false},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nfile bin no/dir/map\n",
         "Opening the Binary File: no/dir/map.bin", true},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        const Run_Result r = Run_Job(c.inp, "1 0 0 4 4 0\n");
        EXPECT_EQ(r.status, 1) << c.inp;
        EXPECT_NE(r.console.find(" => Message Error: " + c.message), std::string::npos)
            << c.inp << r.console;
        EXPECT_EQ(std::filesystem::exists("job.fout"), c.read) << c.inp;
        if (!c.read) continue;
        EXPECT_NE(r.listing.find("       Densica Program finished in Error"), std::string::npos);
        EXPECT_NE(r.listing.find("Cpu Time:"), std::string::npos);
        // The last line is the reason, as the console gives it.
        const std::string last = " => Message Error: " + c.message + "\n";
        ASSERT_GE(r.listing.size(), last.size());
        EXPECT_EQ(r.listing.substr(r.listing.size() - last.size()), last) << r.listing;
    }
}

// The reflection file's rules: comments, tolerated short lines, the ends of the list, values
// derived from A and B or from signed amplitudes, phases folded into 0 to 360, the limits and
// the grid chosen from the data.
TEST(Densica_Reflections, LinesValuesLimitsAndGrid) {
    const std::string cell10 = "cell 10 10 10 90 90 90\nspgr P 1\nfile fou job.fou\n";
    struct Case {
        std::string inp, fou;
        std::string message;  // a failure's message, or empty
        bool (*check)();
    } cases[] = {
        {cell10 + "four fobs\n", "heading\nsecond heading\nthird\n1 0 0 5 5 0\n", "",
         [] { return State.Reflections.size() == 1; }},
        {cell10 + "four fobs\n", "a\nb\n ! not a comment\n1 0 0 5 5 0\nc\n",
         "In the Reflections File...", nullptr},
        {cell10 + "four fobs\n", "! comment\n# comment\n1 0 0 5 5 0\n0 0 0 1 1 0\n2 0 0 5 5 0\n",
         "", [] { return State.Reflections.size() == 1; }},
        {cell10 + "four fobs\n",
         "1 0 0 5 5 0\n2 0 0 5 5 0\n3 0 0 5 5 0\n4 0 0 5 5 0\n5 0 0 5 5 0\n6 0 0 5 5 0\n"
         "Phase 2\n7 0 0 5 5 0\n",
         "", [] { return State.Reflections.size() == 6; }},
        {cell10 + "four aabb\nform h k l a b\n", "1 0 0 3 4\n2 0 0 0 2\n", "",
         [] {
             const auto& r = State.Reflections;
             return std::fabs(r[0].Fc - 5.0f) < 1e-6f &&
                    std::fabs(r[0].Phase - 53.130102f) < 1e-4f && r[1].Fc == 2.0f &&
                    r[1].Phase == 0.0f;
         }},
        {cell10 + "four fobs msf\n", "1 0 0 -12.5 3 45\n2 0 0 7 3 45\n", "",
         [] {
             const auto& r = State.Reflections;
             return r[0].Fo == 12.5f && r[0].Fc == 12.5f && r[0].Phase == 180.0f &&
                    r[1].Fo == 7.0f && r[1].Fc == 7.0f && r[1].Phase == 0.0f;
         }},
        {cell10 + "four fobs\n", "1 0 0 5 5 -90\n2 0 0 5 5 725\n", "",
         [] { return State.Reflections[0].Phase == 270.0f && State.Reflections[1].Phase == 5.0f; }},
        // s from 0.05 to 0.6; only the lower limit given.
        {cell10 + "four fobs\nrefl smin 0.2\n", "1 0 0 5 5 0\n12 0 0 5 5 0\n", "",
         [] { return State.Smin == 0.2f && std::fabs(State.Smax - 0.6f) < 1e-6f; }},
        {cell10 + "four fobs\nrefl sigm 3\n", "1 0 0 5 5 0\n12 0 0 5 5 0\n", "",
         [] { return std::fabs(State.Smin - 0.05f) < 1e-7f && State.Sigma_Factor == 3.0f; }},
        // a = 10: 40 points at 0.25 angstrom; above 2 x 12 it stands and becomes 64.
        {cell10 + "four fobs\n", "12 0 0 5 5 0\n", "", [] { return State.Grid[0] == 64; }},
        // 40 is not above 2 x 25: 51, raised to 64.
        {cell10 + "four fobs\n", "25 0 0 5 5 0\n", "",
         [] { return State.Grid[0] == 64 && State.Grid[1] == 64; }},
        {cell10 + "four fobs\ngrid 30 30 30\n", "10 10 10 5 5 0\n", "",
         [] {
             return State.Grid == std::array<int, 3>{32, 32, 32};
         }},
        {cell10 + "four fobs\ngrid 16 16 16\n", "10 0 0 5 5 0\n", "",
         [] {
             return State.Grid == std::array<int, 3>{64, 64, 64};
         }},
        {"cell 10 10 10 90 90 90\nspgr P 1\nfile atom job.atm\nfile fou job.fou\nfour fobs\n",
         "1 0 0 5 5 0\n", "",
         [] {
             const auto& a = State.Atoms;
             return a.Atom_Count == 1 && a.Atoms(1).Label == "O1" && a.Atoms(1).Occ == 1.0f &&
                    a.Atoms(1).Chem_Symbol == "O";
         }},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        Write_File("job.atm", "O1 0.1 0.2 0.3 0.5\n");
        const Run_Result r = Run_Job(c.inp, c.fou);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << c.inp << c.fou << r.listing;
            EXPECT_TRUE(c.check()) << c.inp << c.fou;
        } else {
            EXPECT_NE(r.console.find(" => Message Error: " + c.message), std::string::npos)
                << c.fou << r.console;
        }
    }
    {  // The 100001st reflection is not stored; the run goes on.
        console_test::Scratch_Directory dir;
        std::string fou;
        for (int i = 0; i < 100001; ++i) fou += "1 0 0 5 5 0\n";
        const Run_Result r = Run_Job(cell10 + "four fobs\n", fou);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(State.Reflections.size(), 100000u);
        EXPECT_NE(r.listing.find(" => You have more than 100000 reflections"), std::string::npos);
    }
    {  // A grid the data forbid is replaced, with a message.
        console_test::Scratch_Directory dir;
        const Run_Result r = Run_Job(cell10 + "four fobs\ngrid 16 16 16\n", "10 0 0 5 5 0\n");
        EXPECT_NE(r.listing.find(" => Modifying your Grid dimensions: Grid > 2 H max"),
                  std::string::npos);
    }
}

// A density file holding one half of a P 21 cell (y from 0 to 1/2) is completed by the screw
// axis into the whole map.
TEST(Densica_Density_Import, HalfACellIsCompletedBySymmetry) {
    console_test::Scratch_Directory dir;
    // A map invariant under (-x, y + 1/2, -z), given on the 32 x 16 x 32 points of y < 1/2.
    auto rho = [](int i, int j, int k) {
        const double x = i / 32.0, y = j / 32.0, z = k / 32.0;
        return 1.0 + std::cos(2 * M_PI * (x + z)) * std::cos(4 * M_PI * y) +
               0.5 * std::cos(2 * M_PI * (2 * x - z)) * std::sin(2 * M_PI * y + 0.3) +
               0.5 * std::cos(2 * M_PI * (-2 * x + z)) * std::sin(2 * M_PI * (y + 0.5) + 0.3);
    };
    std::string file = "maximum-entropy density\n  32  16  32\n";
    file += " 0.000 1.000   1.000 0.000 0.000\n 0.000 0.500   0.000 1.000 0.000\n";
    file += " 0.000 1.000   0.000 0.000 1.000\nvalues\n";
    int count = 0;
    for (int k = 0; k < 32; ++k)
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 32; ++i) {
                char v[16];
                std::snprintf(v, sizeof v, "%10.3E", rho(i, j, k));
                file += v;
                if (++count % 8 == 0) file += "\n";
            }
    Write_File("half.mem", file);
    const Run_Result r =
        Run_Job("cell 5 6 7 90 100 90\nspgr P 1 21 1\nfour fobs mem half.mem\nfile bin\n", "");
    ASSERT_EQ(r.status, 0) << r.listing;
    ASSERT_TRUE(r.map.ok);
    ASSERT_EQ(r.map.n[1], 32);
    for (int k = 0; k < 32; ++k)
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i)
                ASSERT_NEAR(r.map.at(i, j, k), rho(i, j, k), 1e-3) << i << " " << j << " " << k;
    EXPECT_FLOAT_EQ(r.map.box[3], 1.0f);
}

}  // namespace
