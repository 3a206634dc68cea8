// densica on input files written here: file names, directives, reflection input, every map kind
// against a direct sum over the reflections, peaks at the atoms, the binary map and peaks files
// and the import of a density grid completed by symmetry.
#include "densica.h"

#include <gtest/gtest.h>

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
        {"scan 0\n", "", [] { return State.Scan && State.Peaks_Wanted == 0; }},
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
    std::string listing;
    Binary_Map map;
};

Run_Result Run_Job(const std::string& inp, const std::string& fou) {
    Write_File("job.inp", inp);
    if (!fou.empty()) Write_File("job.fou", fou);
    Run_Result r;
    r.status = densica::Run_Densica({"job.inp"});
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
    // Patterson of (1 0 0) with Fo = 10: scale (F000 + 100 cos 2 pi x) / V.
    expect_map(Run_Job(head + "four patt fosq\n", "1 0 0 10 7 0\n"), [&](double x, double, double) {
        return 0.5 * (12.0 + 100.0 * std::cos(2.0 * M_PI * x)) / volume;
    });
    // Given coefficients A = 0, B = 5 of (0 0 1): scale (F000 + 5 sin 2 pi z) / V.
    expect_map(Run_Job(head + "four user\nform h k l a b\n", "0 0 1 0 5\n"),
               [&](double, double, double z) {
                   return 0.5 * (12.0 + 5.0 * std::sin(2.0 * M_PI * z)) / volume;
               });
    // No reflection in the range: the map is F000 / V everywhere.
    const Run_Result flat = Run_Job(head + "four fobs\nrefl smin 0.9\n", "1 0 0 10 7 0\n");
    expect_map(flat, [&](double, double, double) { return 0.5 * 12.0 / volume; });
    EXPECT_FLOAT_EQ(flat.map.min_max[0], flat.map.min_max[1]);
    EXPECT_EQ(flat.map.mean_sigma[1], 0.0f);
    EXPECT_NE(flat.listing.find("Reflections used:        0"), std::string::npos);
}

// Reciprocal metric of a monoclinic cell (unique axis b), for sin(theta)/lambda.
double Sinthl(int h, int k, int l, double a, double b, double c, double beta_deg) {
    const double be = beta_deg * M_PI / 180.0, sb = std::sin(be);
    const double q = h * h / (a * a * sb * sb) + k * k / (b * b) + l * l / (c * c * sb * sb) -
                     2.0 * h * l * std::cos(be) / (a * c * sb * sb);
    return 0.5 * std::sqrt(q);
}

// Every map kind of a P 21/c and an F m -3 m structure against the direct sum over the half of
// reciprocal space that the reflections and their images fill: (F000 + sum Re(C(h) exp(-2 pi i
// h.x))) / V, the coefficients C formed here from structure factors summed over the atoms.
TEST(Densica_Maps, EveryKindEqualsTheDirectSumOverTheReflections) {
    struct Structure {
        std::string symbol;
        double a, b, c, beta;
        std::vector<Test_Atom> atoms;
        int hmax;
    } structures[] = {
        {"P 1 21/c 1",
         5.1,
         6.3,
         7.2,
         104.0,
         {{0.11, 0.23, 0.37, 26}, {0.31, 0.07, 0.19, 8}, {0.42, 0.36, 0.08, 14}},
         5},
        {"F m -3 m", 5.64, 5.64, 5.64, 90.0, {{0, 0, 0, 11}, {0.5, 0.5, 0.5, 17}}, 6},
    };
    for (const Structure& st : structures) {
        const std::vector<Test_Atom> cell_atoms = Cell_Atoms(st.atoms, st.symbol);
        const double sb = std::sin(st.beta * M_PI / 180.0);
        const double volume = st.a * st.b * st.c * sb;
        // Every h of a box (both halves, all equivalents), with Fo 5 % off Fc.
        struct Ref {
            int h, k, l;
            std::complex<double> f;
            double fo;
        };
        std::vector<Ref> refs;
        std::string fou = "! h k l fo fc phase a b\n";
        for (int h = -st.hmax; h <= st.hmax; ++h)
            for (int k = -st.hmax; k <= st.hmax; ++k)
                for (int l = -st.hmax; l <= st.hmax; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const double s = Sinthl(h, k, l, st.a, st.b, st.c, st.beta);
                    const std::complex<double> f = Structure_Factor(cell_atoms, h, k, l, s);
                    if (std::abs(f) < 1e-3) continue;
                    // Fo departs from |Fc| by a function of s alone, the same for equivalents.
                    const double fo = std::abs(f) * (1.0 + 0.05 * std::cos(4.0 * M_PI * s));
                    refs.push_back({h, k, l, f, fo});
                    double phase = std::arg(f) * 180.0 / M_PI;
                    char line[160];
                    std::snprintf(line, sizeof line,
                                  "%4d%4d%4d %12.6f %12.6f %10.5f %12.6f %12.6f\n", h, k, l, fo,
                                  std::abs(f), phase, f.real(), f.imag());
                    fou += line;
                }
        for (int kind = 1; kind <= 6; ++kind) {
            console_test::Scratch_Directory dir;
            const char* words[] = {"", "fobs", "fcal", "diff", "patt fosq", "patt fcsq", "aabb"};
            char cell[120];
            std::snprintf(cell, sizeof cell, "cell %g %g %g 90 %g 90\n", st.a, st.b, st.c, st.beta);
            const Run_Result r =
                Run_Job(std::string(cell) + "spgr " + st.symbol +
                            "\nfile fou job.fou\nfile bin\nf000 20\nform h k l fo fc "
                            "ph a b\nfour " +
                            words[kind] + "\n",
                        fou);
            ASSERT_EQ(r.status, 0) << r.listing;
            ASSERT_TRUE(r.map.ok);
            // The half of reciprocal space: l > 0, or l = 0 and h > 0, or l = h = 0 and k > 0.
            std::vector<std::tuple<int, int, int, std::complex<double>>> half;
            for (const Ref& q : refs) {
                if (!(q.l > 0 || (q.l == 0 && q.h > 0) || (q.l == 0 && q.h == 0 && q.k > 0)))
                    continue;
                const std::complex<double> unit = q.f / std::abs(q.f);
                std::complex<double> c;
                switch (kind) {
                    case 1:
                        c = q.fo * unit;
                        break;
                    case 2:
                        c = q.f;
                        break;
                    case 3:
                        c = (q.fo - std::abs(q.f)) * unit;
                        break;
                    case 4:
                        c = q.fo * q.fo;
                        break;
                    case 5:
                        c = std::norm(q.f);
                        break;
                    default:
                        c = q.f;
                        break;
                }
                half.emplace_back(q.h, q.k, q.l, c);
            }
            double largest = 0.0;
            for (float v : r.map.rho)
                largest = std::max(largest, std::fabs(static_cast<double>(v)));
            const int nx = r.map.n[0], ny = r.map.n[1], nz = r.map.n[2];
            for (int k = 0; k < nz; k += 3)
                for (int j = 0; j < ny; j += 2)
                    for (int i = 0; i < nx; i += 1) {
                        const double x = static_cast<double>(i) / nx,
                                     y = static_cast<double>(j) / ny,
                                     z = static_cast<double>(k) / nz;
                        double sum = 20.0;
                        for (const auto& [h, kk, l, c] : half)
                            sum += std::real(
                                c * std::polar(1.0, -2.0 * M_PI * (h * x + kk * y + l * z)));
                        ASSERT_NEAR(r.map.at(i, j, k), sum / volume, 1e-4 * largest)
                            << st.symbol << " kind " << kind << " at " << i << " " << j << " " << k;
                    }
        }
    }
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
                const double s = Sinthl(h, k, l, a, b, c, beta);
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
    // Row y = z = 0, where every reflection contributes: scale (F000 + sum Fo cos(2 pi h x -
    // phase)) / V.
    for (int i = 0; i < 32; ++i) {
        const double x = i / 32.0;
        const double want = 2.0 *
                            (3.0 + 4.0 * std::cos(2 * M_PI * x) + 3.0 * std::cos(-M_PI / 2) +
                             2.0 * std::cos(2 * M_PI * 2 * x - M_PI / 4)) /
                            216.0;
        EXPECT_NEAR(m.rho[i], want, 1e-5) << i;
    }
}

// Failures end the listing with the banner again, the processor time and "finished in Error",
// and the run with a non-zero status.
TEST(Densica_Run, FailuresEndTheListingInErrorWithANonZeroStatus) {
    struct Case {
        std::string inp, message;
    } cases[] = {
        {"spgr P 1\nfour fobs\nfile fou job.fou\n", "You must provide cell parameters"},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfour fobs\n", "You must provide a Reflections File"},
        // A `file fou` without a name opens nothing.
        {"cell 6 6 6 90 90 90\nspgr P 1\nfour fobs\nfile fou\n", "In the Reflections File"},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\n",
         "You need give the type of Fourier synthesis"},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nscan 0\n",
         "Number of peaks to found is zero"},
        // A grid beyond what the FFT transforms.
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\ngrid 2000000 32 32\n",
         "The grid 2000000 x 32 x 32 cannot be transformed"},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nform h k fo\n",
         "No defined HKL-index"},
        {"cell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\nfile bin no/dir/map\n",
         "Opening the Binary File: no/dir/map.bin"},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        const Run_Result r = Run_Job(c.inp, "1 0 0 4 4 0\n");
        EXPECT_EQ(r.status, 1) << c.inp;
        EXPECT_NE(r.listing.find(" => Message Error: " + c.message), std::string::npos)
            << c.inp << r.listing;
        EXPECT_NE(r.listing.find("       Densica Program finished in Error"), std::string::npos);
        EXPECT_NE(r.listing.find("Cpu Time:"), std::string::npos);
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
            EXPECT_NE(r.listing.find(" => Message Error: " + c.message), std::string::npos)
                << c.fou << r.listing;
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
