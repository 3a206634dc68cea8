// rigidor on molecules of our own: file names, the frames against numpy, blocks whose internal
// coordinates rebuild the atoms' positions in the crystal, the block columns, and the runs that
// stop after their message.
#include "rigidor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/console_files.h"

namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using Vec = std::array<double, 3>;
using Mat = std::array<std::array<double, 3>, 3>;  // [row][column]

// Groups the numbers of reference.txt by the word that opens each line. Lines with the same tag
// append rows in file order, so ref["WATER_ATOM"][1] is the second such line. A file that cannot
// be opened gives an empty map, and the tests then fail with the exception of `at`.
std::map<std::string, std::vector<std::vector<double>>> Reference() {
    std::map<std::string, std::vector<std::vector<double>>> ref;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        std::vector<double> v;
        // Extraction ends at the first word that is not a number, so rows may differ in length:
        // nine values for a matrix, fewer for an atom.
        for (double x; words >> x;) v.push_back(x);
        ref[tag].push_back(v);
    }
    return ref;
}

// The console text of a run; `status` receives its exit status when given.
std::string Run_Rigidor(const std::vector<std::string>& args, const std::string& typed = "",
                        int* status = nullptr) {
    // The capture has to exist before the run, which reads `typed` as its answers, and its text
    // has to be taken before it goes out of scope.
    Console_Capture console(typed);
    const int s = rigidor::Main_Mol_To_Rigid_Body(args);
    if (status) *status = s;
    return console.text();
}

// Returns a fresh copy of the text on each call, so a test can edit it without touching the data
// file.
std::string Fixture() {
    return console_test::Read_File(std::string(TEST_DATA_DIR) + "/molecules.qkf");
}

// Reads a fixed-width number by its column counted from 1: Field(line, 66, 9) takes the characters
// at indices 65 to 73. Leading blanks are skipped; an all-blank field or a line that ends before
// the column throws, which fails the test.
double Field(const std::string& line, int first_column, int width) {
    return std::stod(line.substr(first_column - 1, width));
}

// The angle is in radians and the matrix acts on column vectors: a quarter turn takes +x to +y.
Mat Rz(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
// The signs of s are the reverse of those in Rz by position, so that a quarter turn takes +z to
// +x.
Mat Ry(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
// In the product a b, applied to a column vector, b acts first; Rebuild depends on this order.
Mat Mul(const Mat& a, const Mat& b) {
    // The braces zero the matrix, which the sums below add to.
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
Vec Apply(const Mat& m, const Vec& v) {
    Vec r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i] += m[i][k] * v[k];
    return r;
}
Vec Sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Add(const Vec& a, const Vec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec Scale(const Vec& a, double f) {
    return {a[0] * f, a[1] * f, a[2] * f};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// Right-handed, so swapping the arguments flips the sign; Place_Zmatrix relies on the order for
// the sense of its torsions.
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero: the division would give NaN. For Place_Zmatrix this means that N1
// and N2 lie apart and that N1, N2 and N3 are not on one line.
Vec Unit(const Vec& a) {
    return Scale(a, 1.0 / std::sqrt(Dot(a, a)));
}
double Distance(const Vec& a, const Vec& b) {
    const Vec d = Sub(a, b);
    return std::sqrt(Dot(d, d));
}

// One block of the fragment: its orientation, origin and the atoms' internal coordinates with
// their Z-matrix references.
struct Block {
    // In degrees, as printed; Rebuild converts them to radians.
    double phi = 0, theta = 0, chi = 0;
    // In fractions of the cell, unlike the internal coordinates, so only the origin goes through
    // the cell matrix.
    Vec origin{};
    // The meaning of the three numbers depends on the block's title: r, theta, phi for spherical,
    // x, y, z for Cartesian, and distance, angle, torsion for a Z-matrix.
    std::vector<Vec> internal;
    // Atom numbers N1, N2, N3 counted from 1, with 0 for none. There is one entry per atom in
    // every kind of block, so it shares its index with `internal`.
    std::vector<std::array<int, 3>> refs;
    // The two column headings followed by four lines per atom, so the first line of atom a,
    // counted from 0, is lines[2 + 4 * a].
    std::vector<std::string> lines;
};

// Collects the blocks under an exactly matching title line, in the order of the fragment. Relative
// to the title at i, the headings are at i + 2 and i + 3 and the atoms start at i + 4; a caller
// picks its molecule by position in the result.
std::vector<Block> Blocks_After(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != title) continue;
        // Four lines per atom up to the blank line that follows the block.
        int atoms = 0;
        while (i + 7 + 4 * atoms < lines.size() && !lines[i + 4 + 4 * atoms].empty()) ++atoms;
        Block b;
        // The end is exclusive: a block of 4 atoms gives 2 + 16 = 18 lines, without the blank line
        // after it.
        b.lines.assign(lines.begin() + i + 2, lines.begin() + i + 4 + 4 * atoms);
        // Orientation and origin belong to the whole block but are printed only with its first
        // atom, on that atom's first and third lines.
        const std::string& l1 = lines[i + 4];
        const std::string& l3 = lines[i + 6];
        // THETA is printed before PHI, so the columns run in the opposite order to the fields of
        // Block.
        b.theta = Field(l1, 66, 9);
        b.phi = Field(l1, 75, 9);
        b.chi = Field(l3, 57, 9);
        b.origin = {Field(l3, 30, 9), Field(l3, 39, 9), Field(l3, 48, 9)};
        for (int a = 0; a < atoms; ++a) {
            const std::string& first = lines[i + 4 + 4 * a];
            const std::string& third = lines[i + 6 + 4 * a];
            b.internal.push_back({Field(third, 3, 9), Field(third, 12, 9), Field(third, 21, 9)});
            // The first atom is left out because its columns from 66 on hold THETA and PHI, which
            // would be read as references. Later atoms have N1, N2 and N3 there, four columns each
            // from column 65.
            if (a > 0 && title.find("Z-matrix") != std::string::npos)
                b.refs.push_back(
                    {int(Field(first, 65, 4)), int(Field(first, 69, 4)), int(Field(first, 73, 4))});
            else
                b.refs.push_back({0, 0, 0});
        }
        blocks.push_back(b);
    }
    return blocks;
}

// Internal Z-matrix positions: atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane
// (y >= 0), then each atom from its distance to N1, angle at N1 with N2 and torsion with N3.
std::vector<Vec> Place_Zmatrix(const Block& b) {
    std::vector<Vec> p(b.internal.size());
    const double deg = M_PI / 180.0;
    // Each atom is built from positions already computed, so its references must name earlier
    // atoms.
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double d = b.internal[i][0], ang = b.internal[i][1] * deg,
                     tor = b.internal[i][2] * deg;
        if (i == 0) {
            p[i] = {0, 0, 0};
        } else if (i == 1) {
            p[i] = {d, 0, 0};
        } else {
            // The references count from 1, the vector from 0.
            const Vec& a = p[b.refs[i][0] - 1];
            const Vec& r = p[b.refs[i][1] - 1];
            const Vec u = Unit(Sub(r, a));
            Vec n;
            if (i == 2) {
                // The third atom has no N3 to define a plane; taking z as the normal keeps it in
                // the xy plane.
                n = {0, 0, 1};
            } else {
                const Vec& c = p[b.refs[i][2] - 1];
                // The normal of the plane through N3, N2 and N1. With N1 at (0,0,0), N2 at (1,0,0)
                // and N3 at (1,1,0), u is (1,0,0) and n is (0,0,1).
                n = Unit(Cross(Sub(r, c), u));
            }
            // Perpendicular to u and pointing to the side where N3 lies, so torsion 0 is cis to N3
            // and 180 is trans. In the example above v is (0,1,0), and an atom at distance 1,
            // angle 90, torsion 0 lands on (0,1,0).
            const Vec v = Cross(n, u);
            // Torsion measured about the a -> r axis, from c.
            p[i] = Add(a, Add(Scale(u, d * std::cos(ang)),
                              Scale(Add(Scale(v, std::cos(tor)), Scale(n, std::sin(tor))),
                                    d * std::sin(ang))));
            // When the third atom is bound to atom 2, u points along -x and v along -y, which puts
            // the atom below the axis; the mirror restores y >= 0 and leaves its distance and
            // angle as they were.
            if (i == 2 && p[i][1] < 0) p[i][1] = -p[i][1];
        }
    }
    return p;
}

// Crystal Cartesian positions of a block: Cr_Orth X0 + Rz(phi) Ry(theta) Rz(chi) internal.
std::vector<Vec> Rebuild(const Block& b, const std::string& kind, const Mat& cr) {
    const double deg = M_PI / 180.0;
    // The angles are applied to an internal position in the order chi, theta, phi, since the
    // rightmost matrix acts first.
    const Mat e = Mul(Mul(Rz(b.phi * deg), Ry(b.theta * deg)), Rz(b.chi * deg));
    std::vector<Vec> internal = b.internal;
    // Theta is measured from z and phi from x in the xy plane: r = 2, theta = 90, phi = 0 becomes
    // (2, 0, 0). Kind "C" passes through unchanged, being Cartesian already.
    if (kind == "S")
        for (Vec& s : internal)
            s = {s[0] * std::sin(s[1] * deg) * std::cos(s[2] * deg),
                 s[0] * std::sin(s[1] * deg) * std::sin(s[2] * deg), s[0] * std::cos(s[1] * deg)};
    if (kind == "Z") internal = Place_Zmatrix(b);
    std::vector<Vec> out;
    for (const Vec& x : internal) out.push_back(Add(Apply(cr, b.origin), Apply(e, x)));
    return out;
}

// The nine values come row by row, so v[5] becomes m[1][2]. The vector must hold at least nine; no
// length is checked here.
Mat Cr_Orth(const std::vector<double>& v) {
    Mat m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = v[3 * i + j];
    return m;
}

// The input by its full name or its stem, the output always .tpcr; only the file name's own
// extension counts, whatever dots the folders hold.
TEST(Rigidor_Names, CompletionOfTheInputAndOutputNames) {
    Scratch_Directory dir;
    // This file exists under its own extension, so "mol.dat" is expected to stay as it is, while
    // "job.v2", for which only job.v2.qkf exists, is expected to gain .qkf.
    console_test::Write_File("mol.dat", "");
    std::filesystem::create_directories("a.b/c.d");
    console_test::Write_File("a.b/c.d/job.v2.qkf", "");
    struct Case {
        std::vector<std::string> args;
        const char *input, *output;
    } cases[] = {
        {{"mol"}, "mol.qkf", "mol.tpcr"},
        {{"mol.dat"}, "mol.dat", "mol.tpcr"},
        {{"mol.qkf", "result.txt"}, "mol.qkf", "result.tpcr"},
        {{"mol.qkf", "result"}, "mol.qkf", "result.tpcr"},
        {{"mol", "a.b.c"}, "mol.qkf", "a.b.tpcr"},
        {{"./mol"}, "./mol.qkf", "./mol.tpcr"},
        {{"a.b/c.d/job.v2"}, "a.b/c.d/job.v2.qkf", "a.b/c.d/job.v2.tpcr"},
        {{"a.b/c.d/job.v2.qkf"}, "a.b/c.d/job.v2.qkf", "a.b/c.d/job.v2.tpcr"},
    };
    // The cases share one global State, so each also shows that the names of the case before are
    // replaced.
    for (const Case& c : cases) {
        rigidor::Read_File_Names(c.args);
        EXPECT_FALSE(rigidor::State.Input_Error);
        EXPECT_EQ(rigidor::State.Input_File_Name, c.input);
        EXPECT_EQ(rigidor::State.Output_File_Name, c.output);
    }
    // Three names are one too many. This comes last, so that no case above starts from a State
    // with the error set.
    rigidor::Read_File_Names({"a", "b", "c"});
    EXPECT_TRUE(rigidor::State.Input_Error);
}

// Every stop is a failure of the run and leaves no fragment behind.
TEST(Rigidor_Run, EmptyAnswersAndMissingMoleculesStopWithTheirMessage) {
    Scratch_Directory dir;
    int status = 0;
    // Two empty lines answer the two prompts.
    std::string out = Run_Rigidor({}, "\n\n", &status);
    EXPECT_NE(out.find(" =>  Input Data File (.qkf ):  => Output Data File (.tpcr): "),
              std::string::npos);
    EXPECT_NE(out.find("\n => No molecule is loaded!... program interrupted!\n"),
              std::string::npos);
    EXPECT_EQ(status, 1);
    // Checked before the first input file is written, since the directory would not be empty
    // afterwards.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    console_test::Write_File("empty.qkf", "TITLE nothing\nCELL 5 5 5 90 90 90\n");
    out = Run_Rigidor({"empty"}, "", &status);
    EXPECT_NE(out.find("  Error in read_molecule: Molecule not found in file! (empty.qkf)"),
              std::string::npos);
    EXPECT_NE(out.find(" => No molecule is loaded!... program interrupted!"), std::string::npos);
    EXPECT_EQ(status, 1);
    out = Run_Rigidor({"missing.qkf"}, "", &status);
    EXPECT_NE(out.find("missing.qkf cannot be opened"), std::string::npos);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists("empty.tpcr") || std::filesystem::exists("missing.tpcr"));
}

TEST(Rigidor_Run, WithoutAnAcceptedCellTheRunStops) {
    Scratch_Directory dir;
    // A cell line that Setup_Cell_Metrics rejects is refused with its line.
    std::string text = Fixture();
    text.replace(text.find("CELL 7.5 8.2 9.1 90 104.5 90"), 28, "CELL 7.5 8.2 9.1 90 190 90");
    console_test::Write_File("badcell.qkf", text);
    int status = 0;
    std::string out = Run_Rigidor({"badcell"}, "", &status);
    EXPECT_NE(out.find("    line 2 of badcell.qkf: CELL 7.5 8.2 9.1 90 190 90"), std::string::npos);
    EXPECT_EQ(out.find("PROGRAM RIGIDOR"), std::string::npos);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists("badcell.tpcr"));
    // A file without a cell line stops the run on its message.
    text = Fixture();
    // One character more than the 28 of the cell line, so that its line end goes too and no blank
    // line stays in its place.
    text.erase(text.find("CELL 7.5 8.2 9.1 90 104.5 90"), 29);
    console_test::Write_File("nocell.qkf", text);
    out = Run_Rigidor({"nocell"}, "", &status);
    EXPECT_NE(out.find(" => No cell given! ... program interrupted!"), std::string::npos);
    EXPECT_EQ(out.find("PROGRAM RIGIDOR"), std::string::npos);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists("nocell.tpcr"));
}

class Rigidor_Molecules : public ::testing::Test {
  protected:
    // Runs the whole fixture through the program anew for each test; the fragment can only be read
    // once the run has written it.
    void SetUp() override {
        console_test::Write_File("molecules.qkf", Fixture());
        console = Run_Rigidor({"molecules"});
        fragment = console_test::File_Lines("molecules.tpcr");
    }
    // Constructed with the test object, before googletest calls SetUp, and destroyed after the
    // test body, so it spans the run and the checks.
    Scratch_Directory dir;
    std::string console;
    std::vector<std::string> fragment;
};

TEST_F(Rigidor_Molecules, ReportsAndFramesEqualNumpy) {
    EXPECT_NE(console.find(" => Number of molecules read:  4\n"), std::string::npos);
    EXPECT_NE(
        console.find("        Name of molecule # 2: water\n        Type of coordinates : C\n"),
        std::string::npos);
    EXPECT_NE(console.find(" => No XYZ_Frame instruction has been given for molecule # 4"),
              std::string::npos);
    EXPECT_NE(console.find(" => Transformation to Z-matrix of molecule # 4"), std::string::npos);
    EXPECT_NE(console.find(" => Program finished ... see output file: molecules.tpcr"),
              std::string::npos);
    // Stops the test here on a short fragment, before the fixed indices below are used.
    ASSERT_GT(fragment.size(), 6u);
    EXPECT_EQ(fragment[0], "  " + std::string(70, '-'));
    EXPECT_EQ(fragment[5], "  Information about the unit cell and reference frames: ");

    const auto ref = Reference();
    for (auto [name, number] : {std::pair<std::string, int>{"PYRA", 1}, {"WATER", 2}}) {
        SCOPED_TRACE(name);
        const std::vector<double>& f = ref.at(name + "_FRAME")[0];
        const std::string head = " => INPUT MOLECULE # " + std::to_string(number);
        const auto at = std::find(fragment.begin(), fragment.end(), head);
        ASSERT_NE(at, fragment.end());
        ASSERT_EQ(*(at + 4),
                  " => Euler Matrix (get_euler_from_fract)                      Input "
                  "Points                      Fractional to Cartesian");
        // The matrix is read back from the three rows that follow the heading, in columns 11, 21
        // and 31, ten wide each.
        Mat listed{};
        for (int k = 0; k < 3; ++k) {
            const std::string& row = *(at + 5 + k);
            for (int j = 0; j < 3; ++j) {
                listed[k][j] = Field(row, 11 + 10 * j, 10);
                EXPECT_NEAR(listed[k][j], f[3 * k + j], 2e-5);
            }
        }
        // Orthonormal and right-handed.
        const Mat product = Mul(Mat{{{listed[0][0], listed[1][0], listed[2][0]},
                                     {listed[0][1], listed[1][1], listed[2][1]},
                                     {listed[0][2], listed[1][2], listed[2][2]}}},
                                listed);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 5e-5);
    }
    // Molecule 3 has no frame: it gets listings and no block.
    EXPECT_NE(console.find(" => No XYZ_Frame instruction has been given for molecule # 3"),
              std::string::npos);
    EXPECT_EQ(std::find(fragment.begin(), fragment.end(), " => INPUT MOLECULE # 3"),
              fragment.end());
}

TEST_F(Rigidor_Molecules, EveryBlockRebuildsTheAtomsInTheCrystal) {
    const auto ref = Reference();
    const Mat cr = Cr_Orth(ref.at("CRORTH")[0]);
    struct Molecule {
        std::string name;
        int atoms;
        std::size_t index;  // the molecule's blocks among those of the fragment
    };
    // The titles must match the fragment's lines character for character; the letter selects the
    // conversion in Rebuild.
    const std::array<std::pair<std::string, std::string>, 3> kinds{
        {{" => Spherical internal coordinates r,the,phi", "S"},
         {" => Cartesian internal coordinates xc,yc,zc", "C"},
         {" => Z-matrix type: distance - bond angle - torsion angle", "Z"}}};
    for (const Molecule& m : {Molecule{"PYRA", 4, 0}, Molecule{"WATER", 3, 1}}) {
        SCOPED_TRACE(m.name);
        // The first three numbers of a row are the atom's Cartesian position in the crystal; the
        // WATER rows go on with its fractional coordinates.
        const auto& atoms = ref.at(m.name + "_ATOM");
        for (const auto& [title, kind] : kinds) {
            SCOPED_TRACE(kind);
            const std::vector<Block> blocks = Blocks_After(fragment, title);
            // Both assertions guard the indexing below: the first the block of the molecule, the
            // second its atoms.
            ASSERT_EQ(blocks.size(), 2u);  // one per molecule with a usable frame
            ASSERT_EQ(blocks[m.index].internal.size(), std::size_t(m.atoms));
            const std::vector<Vec> rebuilt = Rebuild(blocks[m.index], kind, cr);
            for (int a = 0; a < m.atoms; ++a)
                EXPECT_LT(Distance(rebuilt[a], {atoms[a][0], atoms[a][1], atoms[a][2]}), 1e-3)
                    << "atom " << a + 1;
            // The fractional columns of every block are the atoms' positions in the cell.
            for (int a = 0; a < m.atoms; ++a) {
                const std::string& line = blocks[m.index].lines[2 + 4 * a];
                Vec frac{Field(line, 12, 9), Field(line, 21, 9), Field(line, 30, 9)};
                const Vec expect =
                    m.name == "WATER" ? Vec{atoms[a][3], atoms[a][4], atoms[a][5]} : Vec{};
                // PYRA is compared as a distance after conversion to Cartesian. Five decimals
                // round a fraction by at most 5e-6, which on edges of 7.5, 8.2 and 9.1 adds up to
                // about 8e-5, within the 1e-4 allowed.
                if (m.name == "WATER") {
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(frac[k], expect[k], 2e-5);
                } else {
                    EXPECT_LT(Distance(Apply(cr, frac), {atoms[a][0], atoms[a][1], atoms[a][2]}),
                              1e-4);
                }
            }
        }
    }
}

TEST_F(Rigidor_Molecules, BlockColumnsDegAndKind) {
    // For each title, the text expected in the P6 column and the number expected under KIND.
    const std::array<std::tuple<std::string, const char*, int>, 3> kinds{
        {{" => Spherical internal coordinates r,the,phi", "  1.00000", 0},
         {" => Cartesian internal coordinates xc,yc,zc", "  1.00000", 1},
         {" => Z-matrix type: distance - bond angle - torsion angle", "  4.00000", 3}}};
    for (const auto& [title, p6, kind] : kinds) {
        SCOPED_TRACE(title);
        const Block b = Blocks_After(fragment, title)[0];
        EXPECT_EQ(b.lines[0],
                  "!Atom Typ       x        y        z         B      Occ       P6     "
                  "THETA     PHI  Spc");
        EXPECT_EQ(b.lines[1], kind == 3 ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0"
                                          "      CHI    Connectiv DEG  KIND"
                                        : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0"
                                          "      CHI    P16:SAT   DEG  KIND");
        const std::string& l1 = b.lines[2];
        // 11 characters of label and type, five fields of 9, then P6, THETA and PHI of 9 each and
        // 3 for Spc: 11 + 45 + 27 + 3 = 86.
        ASSERT_EQ(l1.size(), 86u);
        EXPECT_EQ(l1.substr(0, 11), "N1   N     ");
        EXPECT_EQ(l1.substr(11, 45), "  0.10000  0.20000  0.30000  1.10000  1.00000");
        EXPECT_EQ(l1.substr(56, 9), p6);
        EXPECT_EQ(l1.substr(83), "  0");
        EXPECT_EQ(
            b.lines[3], std::string(11, ' ') + [] {
                std::string s;
                for (int i = 0; i < 8; ++i) s += "     0.00";
                return s;
            }());
        const std::string& l3 = b.lines[4];
        ASSERT_EQ(l3.size(), 86u);
        EXPECT_EQ(l3.substr(65, 9), "    0.000");
        EXPECT_EQ(l3.substr(74, 6), "     1");
        EXPECT_EQ(std::stoi(l3.substr(80, 6)), kind);
        EXPECT_EQ(b.lines[5].size(), 65u);
        // Atom 3's label is cut to four characters; its line carries " 0 0 0 " or the
        // connectivity in columns 65-76.
        const std::string& m1 = b.lines[2 + 8];
        EXPECT_EQ(m1.substr(0, 11), "C3lo C     ");
        EXPECT_EQ(m1.substr(38, 18), "  1.30000  0.50000");
        // In a Z-matrix the columns before the references are blank and N1 must name an atom; in
        // the other kinds the same place holds zeros.
        if (kind == 3) {
            EXPECT_EQ(m1.substr(56, 8), std::string(8, ' '));
            EXPECT_EQ(m1.substr(83), "  0");
            EXPECT_GT(std::stoi(m1.substr(64, 4)), 0);
        } else {
            EXPECT_EQ(m1.substr(56), std::string(20, ' ') + " 0 0 0   0");
        }
        // Five fields here against eight for the first atom, as later atoms have no P6, THETA or
        // PHI.
        EXPECT_EQ(b.lines[2 + 9],
                  std::string(11, ' ') + "     0.00     0.00     0.00     0.00     0.00");
        // Two blanks and three fields of 9 make 29: the internal coordinates that Blocks_After
        // reads from columns 3, 12 and 21.
        EXPECT_EQ(b.lines[2 + 10].size(), 29u);
        EXPECT_EQ(b.lines[2 + 11], "       0.00     0.00     0.00");
    }
    // The molecule without a frame gets listings but no block: two molecules, three blocks each.
    int titles = 0;
    // The Z-matrix title does not contain "internal coordinates", so the count takes in the
    // spherical and Cartesian titles: 2 molecules times 2 titles gives 4.
    for (const std::string& line : fragment)
        if (line.find("internal coordinates") != std::string::npos && line.rfind(" => ", 0) == 0)
            ++titles;
    EXPECT_EQ(titles, 4);
}

}  // namespace
