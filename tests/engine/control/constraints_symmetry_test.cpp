/*
 * Runs Set_Symmetry_Constraints on jobs set up in the engine's globals and checks the codes,
 * counts, messages and debug listing it leaves. In a code, 10 * number + multiplier, a bare
 * multiplier such as 1 asks for a new parameter, numbered above the highest already in use. Cell
 * codes are then tied by Laue class, propagation vectors get their opposites and atom codes follow
 * the site. One call does all these steps, so the state must be complete before it; a test with
 * several cases resets the job for each and sets again the switches it needs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codes_test_support.h"
#include "engine/control/constraints.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using Six = quarnel::Vec<float, 6>;
namespace fs = std::filesystem;

// Starts each test from a reset job with Aut_Flag on, without which cell and atom codes are left
// untouched. The helpers work on phase 1 and on parameter slots 6 to 11, the cell codes of a
// pattern.
class Symmetry_Constraints : public ::testing::Test {
  protected:
    void SetUp() override {
        codes_test::Reset_Job();
        Run_Controls.Aut_Flag = true;
        Phase_Flags.Jbt(1) = 1;  // a magnetic phase: no atom step unless a test asks for it
    }
    static void Set_Cell_Codes(int pattern, const Six& codes) {
        for (int i = 1; i <= 6; ++i)
            Phase_Pattern_Params.Phase_Param_Codes(1, 5 + i, pattern) = codes(i);
    }
    static Six Cell_Codes(int pattern) {
        Six c;
        for (int i = 1; i <= 6; ++i)
            c(i) = Phase_Pattern_Params.Phase_Param_Codes(1, 5 + i, pattern);
        return c;
    }
};

void Expect_Six(const Six& got, const Six& expected, const std::string& what) {
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(got(i), expected(i)) << what << ", " << i;
}

TEST_F(Symmetry_Constraints, OppositeVectorsCompleteTheList) {
    auto& PF = Phase_Flags;
    Global_Params.Global_Param_Codes(3, 1) = 71.0f;  // highest number in use: 7
    PF.Nvk(1) = 2;
    PF.Nvk_Sign(1) = "Y";
    const float values[2][3] = {{0.1f, 0.2f, 0.3f}, {0.5f, 0.0f, 0.0f}};
    // The multiplier survives the numbering: 1.0 becomes 81, 0.5 becomes 90.5, and the second
    // vector goes on with 101. A 0 stays fixed and uses no number.
    const float codes[2][3] = {{1.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f}};
    for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= 3; ++j) {
            PF.Kvec_Values(1, j, v) = values[v - 1][j - 1];
            PF.Kvec_Codes(1, j, v) = codes[v - 1][j - 1];
        }
    Set_Symmetry_Constraints(false);
    ASSERT_EQ(PF.Nvk(1), 4);
    const float expected[2][3] = {{81.0f, 0.0f, 90.5f}, {101.0f, 0.0f, 0.0f}};
    for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_FLOAT_EQ(PF.Kvec_Codes(1, j, v), expected[v - 1][j - 1]) << v << " " << j;
            // The opposites follow the whole list, vector v at v + 2, and carry the same number
            // with the sign turned, so -k moves with k. They take no numbers of their own, which
            // leaves the highest at 10.
            EXPECT_FLOAT_EQ(PF.Kvec_Codes(1, j, v + 2), -expected[v - 1][j - 1]) << v << " " << j;
            EXPECT_FLOAT_EQ(PF.Kvec_Values(1, j, v + 2), -values[v - 1][j - 1]) << v << " " << j;
        }
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 10);
    EXPECT_EQ(PF.Nvk_Sign(1), "Y");
}

TEST_F(Symmetry_Constraints, WithoutAutomaticNumberingOrForAnnealingOnlyVectorsAndDlim) {
    for (const bool annealing : {false, true}) {
        codes_test::Reset_Job();
        Run_Controls.Aut_Flag = annealing;  // annealing with Aut = 1, else Aut = 0
        if (annealing) Run_Controls.Cry = 3;
        auto& PF = Phase_Flags;
        PF.Laue(1) = 5;
        PF.Nat(1) = 1;
        // Only DLIM of this line may act; xyz, b and cell belong to steps that are skipped in both
        // runs.
        PF.Phase_Name(1) = "Phase VARY xyz b cell DLIM 1 0.9";
        Atom_Arrays.xl(1, 1) = 0.1f;
        Atom_Arrays.xl_Code(1, 1) = 0.5f;
        // Laue class 5 would tie b to a, so unchanged codes show that the cell step did not run.
        // The 41 still counts as in use, which makes the vector's new code 51 when numbering is
        // on.
        Set_Cell_Codes(1, Six{{1, 21, 0, 41, 0, 0}});
        PF.Nvk(1) = 1;
        PF.Nvk_Sign(1) = "Y";
        PF.Kvec_Values(1, 1, 1) = 0.25f;
        PF.Kvec_Codes(1, 1, 1) = 1.0f;
        Set_Symmetry_Constraints(false);
        Expect_Six(Cell_Codes(1), Six{{1, 21, 0, 41, 0, 0}}, "cell codes untouched");
        EXPECT_FLOAT_EQ(Atom_Arrays.xl_Code(1, 1), 0.5f);
        EXPECT_EQ(PF.Nvk(1), 2);
        // Completed without numbering when Aut = 0; numbered otherwise.
        EXPECT_FLOAT_EQ(PF.Kvec_Codes(1, 1, 1), annealing ? 51.0f : 1.0f);
        EXPECT_FLOAT_EQ(PF.Kvec_Codes(1, 1, 2), annealing ? -51.0f : -1.0f);
        EXPECT_FLOAT_EQ(Pattern_Block.Dlim(1, 1), 0.9f);
    }
}

TEST_F(Symmetry_Constraints, CellCodesNumberedPerPatternAndTied) {
    // The same codes go into both patterns; pattern1 and pattern2 are what must come out. A bare
    // multiplier gets its own number in each pattern, 31 and then 41 in the tetragonal row, where
    // b follows a. A code that already has a number keeps it, so the patterns share it, as in the
    // hexagonal row. Unlike a vector code, a newly numbered cell code comes out with multiplier 1:
    // 0.5 gives 31.
    struct Case {
        const char* what;
        int laue;
        const char* setting;
        Six codes, pattern1, pattern2;
    };
    // The global code 21 is in use: new numbers start above the highest of 2 and the cell's own.
    const Case cases[] = {
        {"tetragonal", 5, "", Six{{1, 0, 0, 0, 0, 0}}, Six{{31, 31, 0, 0, 0, 0}},
         Six{{41, 41, 0, 0, 0, 0}}},
        {"hexagonal", 12, "", Six{{21, 0, 31, 41, 51, 0}}, Six{{21, 21, 31, 0, 0, 21}},
         Six{{21, 21, 31, 0, 0, 21}}},
        {"rhombohedral", 7, "", Six{{0.5f, 0, 0, 1, 0, 0}}, Six{{31, 31, 31, 41, 41, 41}},
         Six{{51, 51, 51, 61, 61, 61}}},
        {"monoclinic -c1", 2, "-c1", Six{{11, 21, 31, 41, 51, 61}}, Six{{11, 21, 31, 0, 0, 61}},
         Six{{11, 21, 31, 0, 0, 61}}},
        {"no Laue class", 0, "", Six{{0.02f, 0, 0, 41, 0, 0}}, Six{{51, 0, 0, 41, 0, 0}},
         Six{{61, 0, 0, 41, 0, 0}}},
        {"below 0.01 not numbered", 0, "", Six{{0.005f, 0, 0, 0, 0, 0}},
         Six{{0.005f, 0, 0, 0, 0, 0}}, Six{{0.005f, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        codes_test::Reset_Job(1, 2);
        Run_Controls.Aut_Flag = true;
        Phase_Flags.Jbt(1) = 1;
        Global_Params.Global_Param_Codes(1, 1) = 21.0f;
        Phase_Flags.Laue(1) = c.laue;
        Phase_Flags.Phase_SpaceGroup(1).Setting_Choice = c.setting;
        Set_Cell_Codes(1, c.codes);
        Set_Cell_Codes(2, c.codes);
        Set_Symmetry_Constraints(false);
        Expect_Six(Cell_Codes(1), c.pattern1, std::string(c.what) + ", pattern 1");
        Expect_Six(Cell_Codes(2), c.pattern2, std::string(c.what) + ", pattern 2");
    }
}

TEST_F(Symmetry_Constraints, VaryAndFixCellFixesAll) {
    Phase_Flags.Laue(1) = 3;
    Phase_Flags.Phase_Command_Count(1) = 2;
    Phase_Flags.Phase_Command_Lines(1, 1) = "VARY cell";
    Phase_Flags.Phase_Command_Lines(1, 2) = "FIX cell";
    Set_Cell_Codes(1, Six{{11, 0, 0, 0, 0, 0}});
    Set_Symmetry_Constraints(false);
    // FIX outweighs VARY and clears the given 11 as well.
    Expect_Six(Cell_Codes(1), Six{}, "VARY and FIX cell");
    // VARY alone refines every unset cell code, a first and with a number.
    codes_test::Reset_Job();
    Run_Controls.Aut_Flag = true;
    Phase_Flags.Jbt(1) = 1;
    Phase_Flags.Laue(1) = 3;
    Phase_Flags.Phase_Command_Count(1) = 1;
    Phase_Flags.Phase_Command_Lines(1, 1) = "  VARY cell";
    Set_Symmetry_Constraints(false);
    // Laue class 3 fixes the angles, so their codes end at 0 although VARY covers the whole cell.
    Expect_Six(Cell_Codes(1), Six{{11, 1, 1, 0, 0, 0}}, "VARY cell");
}

TEST_F(Symmetry_Constraints, NewNumbersAboveEveryNumberInUse) {
    auto& PF = Phase_Flags;
    PF.Laue(1) = 13;
    PF.Mag_Domain_Set(1) = 1;
    PF.Mag_Domain_Sets(1).Domain_Count = 2;
    // Population codes count as numbers in use: 251 is parameter 25, so a gets 26, and the cubic
    // class gives 261 to b and c too.
    PF.Mag_Domain_Sets(1).Population_Codes(2, 2) = 251.0f;
    Set_Cell_Codes(1, Six{{1, 0, 0, 0, 0, 0}});
    Set_Symmetry_Constraints(false);
    Expect_Six(Cell_Codes(1), Six{{261, 261, 261, 0, 0, 0}}, "cubic");
    EXPECT_EQ(Run_Controls.Highest_Param_Number, 26);
}

TEST_F(Symmetry_Constraints, TooManyPropagationVectorsAreRefused) {
    // 193 vectors with their opposites make 386, over the limit of 384; 385 exceeds it without any
    // doubling.
    for (const int nvk : {193, 385}) {
        codes_test::Reset_Job();
        Phase_Flags.Nvk(1) = nvk;
        Phase_Flags.Nvk_Sign(1) = nvk == 193 ? "Y" : "N";
        Set_Symmetry_Constraints(false);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100) << nvk;
        ASSERT_EQ(quarnel::FindFMT_Messages.nlines, 1);
        EXPECT_EQ(quarnel::FindFMT_Messages.lines(1),
                  " Too many propagation vectors in phase: 1 -> " +
                      std::to_string(nvk == 193 ? 386 : 385) + " vectors, at most 384");
        // A refused phase keeps its count: no opposites are added.
        EXPECT_EQ(Phase_Flags.Nvk(1), nvk);
    }
}

// Fills s with blanks, or cuts it, to column - 1 characters, so that text appended next starts in
// that column. Columns count from 1; a 0 would wrap round to a huge size.
std::string Padded(std::string s, std::size_t column) {
    s.resize(column - 1, ' ');
    return s;
}

TEST_F(Symmetry_Constraints, DebugListingLayout) {
    // The process id keeps runs at the same time from sharing a directory.
    const fs::path dir =
        fs::temp_directory_path() / ("marlinde_codes_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string code = (dir / "job").string();
    Run_File_Names(0) = code;

    auto& PF = Phase_Flags;
    quarnel::Set_SpaceGroup("P 4/m m m", PF.Phase_SpaceGroup(1));
    PF.Laue(1) = 5;
    PF.Jbt(1) = 0;
    PF.Nat(1) = 2;
    PF.Phase_Name(1) = "Test VARY xyz 0.5 b";
    auto& A = Atom_Arrays;
    // The first atom lies on the mirror z = 0 and the second in a general position, so only the
    // first lists a stabiliser operator.
    const float x[2][3] = {{0.1f, 0.2f, 0.0f}, {0.11f, 0.23f, 0.37f}};
    for (int a = 1; a <= 2; ++a)
        for (int j = 1; j <= 3; ++j) A.xl(a, j) = x[a - 1][j - 1];
    Set_Symmetry_Constraints(true);

    std::ifstream in(code + "_debug.inf");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string rule = "    " + std::string(65, '-');
    const std::vector<std::string> expected = {
        rule,
        "    Debug symmetry constraints on ZID-file: " + code + ".zid",
        rule,
        "",
        "",
        "    Space Group        of phase:    1    P 4/m m m           ",
        "    Space Group number of phase:    1 -> 123",
        "    Hall Symbol of Space Group : -P 4 2          ",
        "    Maximum_Lcode before CELL_const:    0",
        "    Multiplier for xyz:   0.5000",
        "    Multiplier for   b:   1.0000",
        "    Maximum_Lcode  after CELL_const:    0",
        " => Atom Position:   0.10000   0.20000   0.00000",
        " => List of symmetry element of the stabilizer without identity:",
        Padded(Padded(Padded("     Operator  2: ", 20) + "x,y,-z", 55) + "m x,y,0", 90) +
            "  ssymb:  a    b    0  ",
        "     Codes positions:    20.5000   30.5000    0.0000",
        "     Codes   string : (   a  b  0 )",
        " => Atom Position:   0.11000   0.23000   0.37000",
        "     Codes positions:    60.5000   70.5000   80.5000",
        "     Codes   string : (   a  b  c )",
        "    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr:    8",
    };
    // The lengths must agree first, as the loop indexes expected by the lines read.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
    // Each atom takes the number for b before those of its coordinates: 1, then 2 to 4 for x, y
    // and z. The mirror clears the z code, yet 4 stays used, so the second atom starts at 5 and
    // ends at 8.
    EXPECT_FLOAT_EQ(A.xl_Code(1, 4), 11.0f);
    EXPECT_FLOAT_EQ(A.xl_Code(2, 4), 51.0f);
    in.close();
    fs::remove_all(dir);
}

}  // namespace
