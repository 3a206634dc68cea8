// modusel on satellite files: the file names, the reading of the .sat file, the search on
// satellites computed by numpy (make_modusel_fixtures.py) for k = (1/2, 0, 0) in a P lattice,
// (0, 0, 1/2) in an I lattice and an incommensurate (0.137, 0, 0.41), the result file and the
// errors of the input.
#include "modusel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "support/console_files.h"

namespace {

using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;

struct Run_Result {
    int status = 0;
    std::string console;
};

Run_Result Run_Modusel(const std::vector<std::string>& args, const std::string& typed = "\n") {
    console_test::Console_Capture console(typed);
    Run_Result r;
    r.status = modusel::Main_Propagation_Vector_Search(args);
    r.console = console.text();
    return r;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void Copy_Fixture(const std::string& name) {
    std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/" + name, name);
}

// The solution lines of the result file: kx ky kz R.
std::vector<std::array<double, 4>> Best_List(const std::vector<std::string>& lines) {
    std::vector<std::array<double, 4>> out;
    auto at = std::find(lines.begin(), lines.end(),
                        "       Kx          Ky          Kz         R-factor ");
    if (at == lines.end()) return out;
    for (++at; at != lines.end() && !at->empty(); ++at) {
        std::array<double, 4> v{};
        std::istringstream(*at) >> v[0] >> v[1] >> v[2] >> v[3];
        out.push_back(v);
    }
    return out;
}

const std::string Small_Sat =
    "CELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nK_COMMENSURATE\nD*_LIST 3\n"
    "0.1\n0.2236\n0.3\n";

TEST(Modusel_Names, CodeFileNameAndPrompts) {
    struct Case {
        std::vector<std::string> args;
        std::string typed, input, result;
    } cases[] = {
        {{"scan.b.sat"}, "\n", "scan.b.sat", "scan.b.kup"},
        {{"scan"}, "\n", "scan.sat", "scan.kup"},
        {{}, "\n\n\n", "modusel.sat", "modusel.kup"},
        {{}, "my.dat\nmine.res\n\n", "my.dat", "mine.res"},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        Write_File(c.input, Small_Sat);
        const Run_Result r = Run_Modusel(c.args, c.typed);
        EXPECT_EQ(r.status, 0) << c.input << r.console;
        EXPECT_EQ(modusel::Input_File_Name, c.input);
        EXPECT_EQ(modusel::Result_File_Name, c.result);
        EXPECT_TRUE(std::filesystem::exists(c.result)) << c.result;
        // No wait for Enter on a console input that is not a terminal.
        EXPECT_FALSE(Has(r.console, " => Press <enter> to finish ")) << c.input;
    }
}

TEST(Modusel_Search, HalfAlongAInAPrimitiveLatticeIsTheSpecialVector) {
    console_test::Scratch_Directory dir;
    Copy_Fixture("kp.sat");
    const Run_Result r = Run_Modusel({"kp"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto lines = File_Lines("kp.kup");
    const auto best = Best_List(lines);
    ASSERT_FALSE(best.empty());
    EXPECT_NEAR(best[0][0], 0.5, 1e-6);
    EXPECT_NEAR(best[0][1], 0.0, 1e-6);
    EXPECT_NEAR(best[0][2], 0.0, 1e-6);
    // Errors of at most 0.02 degrees against a window of 0.2: R well below Rexp.
    EXPECT_LT(best[0][3], 1.0);
    EXPECT_TRUE(
        Has(Read_File("kp.kup"),
            " => A probable solution is the special kvector ks =(  0.5000  0.0000  0.0000)"));
    EXPECT_TRUE(Has(r.console, " => Special k-vector solutions found! "));
    // Commensurate only: no grid and no k range in the file.
    EXPECT_FALSE(Has(Read_File("kp.kup"), "Total number of points in the grid"));
    EXPECT_FALSE(Has(Read_File("kp.kup"), "Propagation vector to be searched between"));
    // The head: the first observation as 2theta, d* and its window.
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "       8.484     0.0960     0.0023    1") !=
                lines.end());
    EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                          " => Number of solutions to be retained:  5") != lines.end());
    // Vectors with components 1 or 3/2 are skipped in a P lattice: 84 vectors, numbered
    // trials only for those that matched.
    EXPECT_FALSE(Has(r.console, "k =( 1.5000"));
    EXPECT_FALSE(Has(r.console, "k =( 1.0000"));
}

TEST(Modusel_Search, HalfAlongCInABodyCentredLatticeFromIncreasingD) {
    console_test::Scratch_Directory dir;
    Copy_Fixture("ki.sat");
    const Run_Result r = Run_Modusel({"ki.sat"});
    ASSERT_EQ(r.status, 0) << r.console;
    // The list was given in increasing d: S increases along the list after reading.
    ASSERT_EQ(modusel::Input.N, 10);
    for (int i = 1; i < 10; ++i) EXPECT_LT(modusel::Input.S[i - 1], modusel::Input.S[i]);
    EXPECT_EQ(modusel::Input.Lattice_Type, 4);
    const auto best = Best_List(File_Lines("ki.kup"));
    ASSERT_FALSE(best.empty());
    EXPECT_NEAR(best[0][0], 0.0, 1e-6);
    EXPECT_NEAR(best[0][1], 0.0, 1e-6);
    EXPECT_NEAR(best[0][2], 0.5, 1e-6);
    EXPECT_LT(best[0][3], 1.0);
    // No output: nothing between the number of grid points and the report.
    const std::string c = r.console;
    const std::size_t grid = c.find(" =>  Total number of points in the grid :         216");
    ASSERT_NE(grid, std::string::npos) << c;
    EXPECT_EQ(c.find("R-best", grid), std::string::npos);
}

TEST(Modusel_Search, IncommensurateVectorWithinOneGridStep) {
    console_test::Scratch_Directory dir;
    Copy_Fixture("kx.sat");
    const Run_Result r = Run_Modusel({"kx"});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto lines = File_Lines("kx.kup");
    const auto best = Best_List(lines);
    ASSERT_FALSE(best.empty());
    const double step = 0.5 / 50;
    EXPECT_LE(std::abs(best[0][0] - 0.137), step);
    EXPECT_LE(std::abs(best[0][1] - 0.0), step);
    EXPECT_LE(std::abs(best[0][2] - 0.41), step);
    // NSOL 4: entries still at the initial R of 30 are not listed.
    EXPECT_LE(best.size(), 4u);
    for (const auto& b : best) EXPECT_LE(b[3], 29.0);
    EXPECT_TRUE(Has(Read_File("kx.kup"), " =>  Total number of points in the grid :      132651"));
    EXPECT_TRUE(Has(Read_File("kx.kup"),
                    "     I from    0 to       50  for (Kxmin, Kxmax) = (  0.0000  0.5000)"));
    // The satellite listing of the best solution: one row per observation.
    const auto at = std::find(lines.begin(), lines.end(), "     " + std::string(73, '-') + " ");
    ASSERT_NE(at, lines.end());
    EXPECT_FALSE((at + 16)->empty());
    EXPECT_TRUE((at + 17)->empty());
}

TEST(Modusel_Search, CommensurateOnlyWithoutAnySpecialMatch) {
    console_test::Scratch_Directory dir;
    std::string text = Read_File(std::string(TEST_DATA_DIR) + "/kx.sat");
    Write_File("c.sat", "K_COMMENSURATE\n" + text);
    const Run_Result r = Run_Modusel({"c"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.console,
                    " => No solutions found! for commensurate special k-vectors\n    "
                    "Remove the keyword K_COMMENSURATE in the input file and give "
                    "k_range & k_ndiv!"));
    EXPECT_TRUE(Has(r.console, "CPU-seconds"));
    EXPECT_FALSE(Has(Read_File("c.kup"), "List of the best"));
}

// A count of solutions the i2 field cannot hold is written whole, after a blank, where it
// was two asterisks: the file would not say how many solutions it lists.
TEST(Modusel_Result, NsolOfAHundredAndMoreIsWrittenWhole) {
    console_test::Scratch_Directory dir;
    for (const char* nsol : {"100", "6000"}) {
        Write_File("n.sat", "NSOL " + std::string(nsol) + "\n" + Small_Sat);
        const Run_Result r = Run_Modusel({"n"});
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string f = Read_File("n.kup");
        EXPECT_TRUE(Has(f, " => Number of solutions to be retained: " + std::string(nsol) + "\n"))
            << nsol;
        EXPECT_TRUE(
            Has(f, " => List of the best " + std::string(nsol) + " solutions for  3 satellites"))
            << nsol;
    }
}

TEST(Modusel_Reading, KeywordsValuesAndConversions) {
    console_test::Scratch_Directory dir;
    Write_File("r.sat",
               "title  lower case\ncell 4 5 6 90 100 90\nspgr -P 2\ntoftol 6000\n"
               "k_commensurate\nTOF_LIST 2\n3000\n2000\nK_RANGEX 1 2 3 4 5 6\n");
    const Run_Result r = Run_Modusel({"r"});
    ASSERT_EQ(r.status, 0) << r.console;
    const modusel::Satellite_Search_Input& in = modusel::Input;
    EXPECT_EQ(in.Title, " LOWER CASE");
    EXPECT_EQ(in.Lattice_Type, 1);
    EXPECT_TRUE(in.TOF);
    EXPECT_FALSE(in.CW);
    EXPECT_FLOAT_EQ(in.Dtt1, 6000.0f);
    EXPECT_FLOAT_EQ(in.Tolerance, 20.0f);
    EXPECT_EQ(in.K_Range[0], 0.0f);  // K_RANGEX is no keyword
    // TOF decreasing along the list already: S = dtt1 / TOF increases; window t dtt1 / TOF^2.
    ASSERT_EQ(in.N, 2);
    EXPECT_FLOAT_EQ(in.S[0], 2.0f);
    EXPECT_FLOAT_EQ(in.S[1], 3.0f);
    EXPECT_NEAR(in.Error[0], 20.0 * 6000 / 9.0e6, 1e-7);
    // Rexp = 100 sum(err / S).
    EXPECT_NEAR(in.Rexp, 100 * (20.0 * 6000 / 9.0e6 / 2 + 20.0 * 6000 / 4.0e6 / 3), 1e-4);

    Write_File("q.sat", "CELL 4 5 6 90 90 90\nCWTOL 1.54\nQ_LIST 2\n1.0\n2.0\nK_COMMENSURATE\n");
    ASSERT_EQ(Run_Modusel({"q"}).status, 0);
    EXPECT_FLOAT_EQ(modusel::Input.Tolerance, 0.3f);
    EXPECT_NEAR(modusel::Input.S[0], 1.0 / (2 * M_PI), 1e-6);
    const double s = 1.0 / (2 * M_PI);
    EXPECT_NEAR(modusel::Input.X[0], 2 * std::asin(1.54 * s / 2) * 180 / M_PI, 1e-3);
    EXPECT_NEAR(modusel::Input.Error[0],
                0.3 * M_PI / 360 * std::sqrt(4 - 1.54 * 1.54 * s * s) / 1.54, 1e-7);
}

// SPGR gives the lattice: a letter alone, as the workbench writes it, or a space group the
// library reads (whose centring is that of its symbol: rhombohedral axes are primitive); what
// is no space group is refused with its line.
TEST(Modusel_Reading, SpaceGroupOfSpgrGivesTheLatticeOrIsRefused) {
    const struct {
        const char* symbol;
        int lattice;  // 1 P, 2 R, 3 F, 4 I, 5 C, 6 A, 7 B; 0 refused
    } cases[] = {{"P", 1},      {"b", 7},        {"I 4/m m m", 4}, {"F d -3 m", 3},
                 {"R -3 m", 2}, {"R -3 m:R", 1}, {"C 1 2/c 1", 5}, {"A m m 2", 6},
                 {"-I 4 2", 4}, {"225", 3},      {"Q 4/m m m", 0}, {"P 7/q", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        console_test::Scratch_Directory dir;
        Write_File("g.sat",
                   "CELL 5 5 5 90 90 90\nSPGR " + std::string(c.symbol) +
                       "\nCWTOL 1.5406 0.2\nK_COMMENSURATE\nD*_LIST 3\n0.1\n0.2236\n0.3\n");
        const Run_Result r = Run_Modusel({"g"}, "");
        if (c.lattice == 0) {
            EXPECT_EQ(r.status, 1) << c.symbol;
            const std::string refused =
                *c.symbol ? " => The space group " + std::string(c.symbol) +
                                " of SPGR cannot be read, line 2 of g.sat:"
                          : std::string(" => SPGR without a space-group symbol, line 2 of g.sat");
            EXPECT_TRUE(Has(r.console, refused)) << r.console;
            EXPECT_TRUE(Read_File("g.kup").empty()) << c.symbol;
        } else {
            EXPECT_EQ(r.status, 0) << c.symbol << r.console;
            EXPECT_EQ(modusel::Input.Lattice_Type, c.lattice) << c.symbol;
        }
    }
}

TEST(Modusel_Reading, BadInputEndsWithItsMessageAndAnEmptyResultFile) {
    struct Case {
        const char* content;  // null: no file
        std::string message;
    } cases[] = {
        {nullptr, " => Warning! ... File: e.sat, not found! "},
        {"", " => The file e.sat contains nothing"},
        {"CELL 5 5 x\nD*_LIST 1\n0.1\n", " => Error reading the cell parameters"},
        {"CELL 5 5 5 90 90 180\nD*_LIST 1\n0.1\n",
         " => The cell parameters span no volume: 5 5 5 90 90 180"},
        {"CELL 5 5 5 90 90 90\nHARMONIC two\nD*_LIST 1\n0.1\n",
         " => Error reading the HARMONIC value"},
        {"CELL 5 5 5 90 90 90\nD*_LIST many\n",
         " => Error reading the number of observation in D*_LIST"},
        {"CELL 5 5 5 90 90 90\nK_RANGE 0 1\nD*_LIST 1\n0.1\n",
         " => Error reading the k-vectors range values"},
        {"CELL 5 5 5 90 90 90\nK_DIV 10 0 10\nD*_LIST 1\n0.1\n",
         " => The numbers of divisions of K_DIV must be at least 1"},
        {"CELL 5 5 5 90 90 90\nK_DIV 10 10\nD*_LIST 1\n0.1\n",
         " => Error reading number of divisions of k-vector ranges"},
        {"CELL 5 5 5 90 90 90\nNSOL 7000\nD*_LIST 1\n0.1\n",
         " => The number of solutions NSOL must be between 1 and 6000"},
        {"CELL 5 5 5 90 90 90\nD*_LIST 81\n0.1\n",
         " => The number of observations in D*_LIST must be between 1 and 80"},
        {"CELL 5 5 5 90 90 90\nD*_LIST 3\n0.1\n0.2\n",
         " => The list D*_LIST ends before its 3 values"},
        {"CELL 5 5 5 90 90 90\n", " => No list of satellite peak positions has been provided!"},
        {"TITLE nothing\n", " => No unit cell parameters have been provided!"},
    };
    for (const Case& c : cases) {
        console_test::Scratch_Directory dir;
        if (c.content) Write_File("e.sat", c.content);
        const Run_Result r = Run_Modusel({"e"}, "");
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(Has(r.console, c.message + "\n => Some errors have been found ")) << r.console;
        // A file with neither cell nor list reports only the missing cell.
        if (c.message.find("unit cell") != std::string::npos) {
            EXPECT_FALSE(Has(r.console, "No list of satellite"));
        }
        EXPECT_FALSE(std::filesystem::exists("e.kup")) << c.message;
    }
}

TEST(Modusel_Insert, EqualRTakesTheFirstPlaceOnlyInTheGrid) {
    modusel::Input.NSOL = 3;
    modusel::Input.N = 0;
    modusel::Search = modusel::Search_State{};
    modusel::Search.Solution_List.assign(3, modusel::Solution_Entry{});
    modusel::Insert_Solution({0.1f, 0, 0}, 5.0f, false);
    modusel::Insert_Solution({0.2f, 0, 0}, 5.0f, false);  // special: after the equal entry
    EXPECT_FLOAT_EQ(modusel::Search.Solution_List[0].K[0], 0.1f);
    EXPECT_FLOAT_EQ(modusel::Search.Solution_List[1].K[0], 0.2f);
    modusel::Insert_Solution({0.3f, 0, 0}, 5.0f, true);  // grid: first
    EXPECT_FLOAT_EQ(modusel::Search.Solution_List[0].K[0], 0.3f);
    EXPECT_FLOAT_EQ(modusel::Search.Solution_List[1].K[0], 0.1f);
    EXPECT_FLOAT_EQ(modusel::Search.Solution_List[2].K[0], 0.2f);
    modusel::Insert_Solution({0.4f, 0, 0}, 6.0f, true);  // larger than all: not kept
    EXPECT_FLOAT_EQ(modusel::Search.Solution_List[2].K[0], 0.2f);
    EXPECT_FLOAT_EQ(modusel::Search.Best_R, 5.0f);
}

}  // namespace

namespace {

TEST(Modusel_Capacity, MoreThan25000ParentsAreRefusedWithAHarmonic) {
    // d* up to 0.8 in a cell of 20 angstrom: indices up to 16, 33^3 = 35937 parents.
    const std::string sat =
        "CELL 20 20 20 90 90 90\nCWTOL 1.0 0.1\nK_COMMENSURATE\nD*_LIST 2\n"
        "0.5\n0.8\n";
    {
        console_test::Scratch_Directory dir;
        Write_File("h.sat", "HARMONIC 2\n" + sat);
        const Run_Result r = Run_Modusel({"h"});
        EXPECT_TRUE(Has(r.console, " => Too many parent reflections: more than 25000 points"))
            << r.console;
        // The search was not made: the run fails and leaves no result file.
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(std::filesystem::exists("h.kup"));
    }
    {
        console_test::Scratch_Directory dir;
        Write_File("p.sat", sat);
        const Run_Result r = Run_Modusel({"p"});
        EXPECT_TRUE(
            Has(Read_File("p.kup"), " => Total number of generated parent reflections:    35937"));
    }
}

}  // namespace

namespace {

TEST(Modusel_Search, HarmonicOrderAddsThePositionsOfItsMultiple) {
    console_test::Scratch_Directory dir;
    const std::string text = Read_File(std::string(TEST_DATA_DIR) + "/kx.sat");
    Write_File("n.sat", text);
    ASSERT_EQ(Run_Modusel({"n"}).status, 0);
    const auto without = Best_List(File_Lines("n.kup"));
    ASSERT_FALSE(without.empty());
    Write_File("h.sat", "HARMONIC 2\n" + text);
    const Run_Result r = Run_Modusel({"h"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(modusel::Search.Positions.size(), 2 * modusel::Search.Parents.size());
    const auto best = Best_List(File_Lines("h.kup"));
    ASSERT_FALSE(best.empty());
    // The positions of 2k only add candidates: the best R is at most the one without them.
    EXPECT_LE(best[0][3], without[0][3] + 1e-6);
    const std::string f = Read_File("h.kup");
    const double kx = best[0][0], ky = best[0][1], kz = best[0][2];
    char line[120];
    std::snprintf(line, sizeof line, "     and its harmonic of order  2, kn = (%8.4f%8.4f%8.4f) ",
                  2 * kx, 2 * ky, 2 * kz);
    EXPECT_TRUE(Has(f, line)) << line;
}

}  // namespace
