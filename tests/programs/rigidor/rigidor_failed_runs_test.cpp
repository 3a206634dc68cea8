// Runs that fail: after a good run in a folder whose path holds dots, every kind of bad input of
// rigidor ends with status 1 and its message, naming the line where there is one, and leaves
// the fragment of the good run as it was; every number the converter reads that cannot be used
// is refused at once and makes no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "rigidor.h"
#include "support/cut_fields.h"
#include "support/failed_runs.h"

namespace {

std::string Fixture() {
    return console_test::Read_File(std::string(TEST_DATA_DIR) + "/molecules.qkf");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

int Run_Job(std::string& console) {
    console_test::Console_Capture capture;
    const int status = rigidor::Main_Mol_To_Rigid_Body({"job"});
    console = capture.text();
    return status;
}

const std::string Water_Frame = "XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 0.5 0.5 0.5";

TEST(Rigidor_Failed_Runs, BadInputLeavesTheFragmentOfAGoodRun) {
    failed_runs::Dotted_Folder folder;
    const std::string good = Fixture();
    std::string console;
    console_test::Write_File("job.qkf", good);
    ASSERT_EQ(Run_Job(console), 0) << console;
    const auto before = failed_runs::Snapshot();
    ASSERT_TRUE(before.count("job.tpcr"));
    std::string twelve = good;
    for (int i = 0; i < 8; ++i) twelve += "MOLE 1 extra C\nX1 C 0 0 0\n";
    const struct {
        std::string job, message;
    } cases[] = {
        // A frame line cut to 7 of its 9 numbers, as in real use.
        {Replaced(good, Water_Frame, "XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 0.5"),
         "line 18 of job.qkf: XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 0.5"},
        {Replaced(good, Water_Frame, "XYZ_FRAME 0.1 0.1 0.1 0.2 0.2 0.2 0.3 0.3 0.3"),
         " => ERROR for Molecule # 2: the xyz_frame points coincide or lie on one line\n"
         "    line 18 of job.qkf: XYZ_FRAME 0.1 0.1 0.1 0.2 0.2 0.2 0.3 0.3 0.3"},
        {Replaced(good, "CELL 7.5 8.2 9.1 90 104.5 90", "CELL 7.5 8.2 9.1 90 104.5"),
         "line 2 of job.qkf: CELL 7.5 8.2 9.1 90 104.5"},
        {Replaced(good, "CELL 7.5 8.2 9.1 90 104.5 90", "CELL 7.5 0 9.1 90 104.5 90"),
         "line 2 of job.qkf: CELL 7.5 0 9.1 90 104.5 90"},
        {Replaced(good, "CELL 7.5 8.2 9.1 90 104.5 90\n", ""),
         " => No cell given! ... program interrupted!"},
        {"", " => No molecule is loaded!... program interrupted!"},
        {twelve, " => More than 10 molecules in job.qkf"},
        {Replaced(good, "MOLE 3 free F", "MOLE three free F"),
         "MOLE three free F (molecule 4 of job.qkf, line 25)"},
        // A line that reads as an atom row put among a block's atoms: the block takes it and
        // leaves its last atom out, which is then refused for what it is, where it was named
        // as a misspelt keyword and the run converted a molecule that is not the file's.
        {Replaced(good, "C2 C 0.25 0.22 0.28 0 0 0 1.2 1.0\n",
                  "C2 C 0.25 0.22 0.28 0 0 0 1.2 1.0\nN5 N 0.12 0.21 0.33 0 0 0 1.1 1.0\n"),
         " => An atom row after the 4 atoms that the block of line 4 gives: is its count short, "
         "or a line put among its atoms?\n    line 11 of job.qkf: O4 O 0.22 0.30 0.45 0 0 0 1.4 "
         "1.0"},
        {Replaced(good, "A1 C 0.1 0.1 0.1\n", "A1 C 0.1 0.1 0.1\nA9 C 0.3 0.3 0.3\n"),
         " => An atom row after the 3 atoms that the block of line 25 gives: is its count short, "
         "or a line put among its atoms?\n    line 29 of job.qkf: A3 C 0.1 0.2 0.1"},
        {Replaced(good, "MOLEX 3 water C", "MOLEX 2 water C"),
         " => An atom row after the 2 atoms that the block of line 12 gives: is its count short, "
         "or a line put among its atoms?\n    line 17 of job.qkf: H3 H -0.24 0.93 0.0"},
        {Replaced(good, "SPGR P 21/c\n", "SPGR P 21/c\nX0 C 0.5 0.5 0.5\n"),
         " => An atom row before the first molecule\n    line 4 of job.qkf: X0 C 0.5 0.5 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        console_test::Write_File("job.qkf", c.job);
        EXPECT_EQ(Run_Job(console), 1);
        EXPECT_NE(console.find(c.message), std::string::npos) << console;
        EXPECT_EQ(failed_runs::Changed_Outputs(before, "job.qkf"), std::vector<std::string>{});
    }
}

// A word among the numbers of a molecule's atom row stops the run with the file, the row's line
// and its text, and the line of the molecule's block, whichever molecule it is in: the lines the
// molecule reader takes, the frame lines and the head lines stepped back over all count.
TEST(Rigidor_Failed_Runs, AWordInAnAtomRowIsNamedWithItsLine) {
    failed_runs::Dotted_Folder folder;
    const std::string good = Fixture();
    const struct {
        std::string row, bad, word, molecule;
        int block;
    } cases[] = {
        {"C2 C 0.25 0.22 0.28 0 0 0 1.2 1.0", "C2 C 0.25 x 0.28 0 0 0 1.2 1.0", "x", "", 4},
        {"H3 H -0.24 0.93 0.0", "H3 H -0.24 0.93 zero", "zero", "molecule 2 of ", 12},
        {"A2 C 0.2 0.1 0.1", "A2 C 0.2 B 0.1", "B", "molecule 4 of ", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::size_t at = good.find(c.row);
        ASSERT_NE(at, std::string::npos);
        const auto line = 1 + std::count(good.begin(), good.begin() + static_cast<long>(at), '\n');
        console_test::Write_File("job.qkf", Replaced(good, c.row, c.bad));
        std::string console;
        EXPECT_EQ(Run_Job(console), 1);
        EXPECT_NE(
            console.find("  Error in read_molecule: The word " + c.word + " in line " +
                         std::to_string(line) + " is not a number: " + c.bad + " (" + c.molecule +
                         "job.qkf, in the block of line " + std::to_string(c.block) + ")"),
            std::string::npos)
            << console;
        EXPECT_EQ(failed_runs::Snapshot().size(), 1u);
    }
}

// A molecule's atom row short of a coordinate (its z left out) stops the run with the file, the
// row's line and its text and the line of its block, and makes no file: the atom would have
// stood at z = 0.
TEST(Rigidor_Failed_Runs, AnAtomRowShortOfACoordinateIsNamedWithItsLine) {
    failed_runs::Dotted_Folder folder;
    const std::string good = Fixture();
    const struct {
        std::string row, bad, molecule;
        int block;
    } cases[] = {
        {"H2 H 0.96 0.0 0.0", "H2 H 0.96 0.1", "molecule 2 of ", 12},
        {"C2 C 0.25 0.22 0.28 0 0 0 1.2 1.0", "C2 C 0.25 0.22", "", 4},
        {"A3 C 0.1 0.2 0.1", "A3 C", "molecule 4 of ", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::size_t at = good.find(c.row);
        ASSERT_NE(at, std::string::npos);
        const auto line = 1 + std::count(good.begin(), good.begin() + static_cast<long>(at), '\n');
        console_test::Write_File("job.qkf", Replaced(good, c.row, c.bad));
        std::string console;
        EXPECT_EQ(Run_Job(console), 1);
        EXPECT_NE(
            console.find("  Error in read_molecule: The atom in line " + std::to_string(line) +
                         " lacks a coordinate: " + c.bad + " (" + c.molecule +
                         "job.qkf, in the block of line " + std::to_string(c.block) + ")"),
            std::string::npos)
            << console;
        EXPECT_EQ(failed_runs::Snapshot().size(), 1u);
    }
}

// Each number of the frame and cell lines and of an atom of a molecule block, with one that
// cannot be used in its place: status 1 within a second, no file made.
TEST(Rigidor_Failed_Runs, NumbersThatCannotBeUsedAreRefused) {
    failed_runs::Dotted_Folder folder;
    const std::string good = Fixture();
    struct Field {
        std::string line;               // with {} for the field
        std::vector<std::string> also;  // 0 and negatives where they make no sense
    };
    std::vector<Field> fields;
    for (int i = 0; i < 9; ++i) {
        std::vector<std::string> numbers = {"0.6",  "0.5", "0.5", "0.5", "0.62",
                                            "0.48", "0.5", "0.5", "0.5"};
        numbers[static_cast<std::size_t>(i)] = "{}";
        std::string line = "XYZ_FRAME";
        for (const auto& n : numbers) line += " " + n;
        fields.push_back({line, {}});
    }
    for (int i = 0; i < 6; ++i) {
        std::vector<std::string> numbers = {"7.5", "8.2", "9.1", "90", "104.5", "90"};
        numbers[static_cast<std::size_t>(i)] = "{}";
        std::string line = "CELL";
        for (const auto& n : numbers) line += " " + n;
        fields.push_back({line, i < 3 ? std::vector<std::string>{"0", "-1"}
                                      : std::vector<std::string>{"-1", "180"}});
    }
    fields.push_back({"H2 H {} 0.0 0.0", {}});
    for (const auto& f : fields) {
        const std::string original = f.line.rfind("XYZ", 0) == 0 ? Water_Frame
                                     : f.line.rfind("CELL", 0) == 0
                                         ? std::string("CELL 7.5 8.2 9.1 90 104.5 90")
                                         : std::string("H2 H 0.96 0.0 0.0");
        std::vector<std::string> values = failed_runs::Non_Finite;
        values.insert(values.end(), failed_runs::Beyond_Int.begin(), failed_runs::Beyond_Int.end());
        values.insert(values.end(), f.also.begin(), f.also.end());
        for (const auto& v : values) {
            std::string line = f.line;
            line.replace(line.find("{}"), 2, v);
            SCOPED_TRACE(line);
            console_test::Write_File("job.qkf", Replaced(good, original, line));
            std::string console;
            const failed_runs::Cpu_Stopwatch clock;
            const int status = Run_Job(console);
            EXPECT_LT(clock.seconds(), 1.0);
            // An internal Cartesian coordinate of 2147483648 angstroms is a number the
            // converter can hold and work with.
            if (f.line.rfind("H2", 0) == 0 && v == "2147483648" && status == 0) {
                std::filesystem::remove("job.tpcr");
                continue;
            }
            EXPECT_EQ(status, 1) << console;
            // The molecule reader refuses a number that is not finite, with the file; a
            // molecule whose coordinate is beyond an int fails its conversion, which the run
            // names.
            EXPECT_TRUE(console.find("job.qkf") != std::string::npos ||
                        console.find(" => ERROR for Molecule # 2") != std::string::npos)
                << console;
            EXPECT_EQ(failed_runs::Snapshot().size(), 1u);
        }
    }
}

// A number the run's outputs or its conversions cannot be made with stops the run after a good
// one with status 1, naming the line it stands on (and what else made the molecule: its block,
// its frame, the cell), and leaves the good run's fragment as it was.
TEST(Rigidor_Failed_Runs, ANumberTheOutputsCannotBeMadeWithIsNamedWithItsLine) {
    failed_runs::Dotted_Folder folder;
    const std::string good = Fixture();
    std::string console;
    console_test::Write_File("job.qkf", good);
    ASSERT_EQ(Run_Job(console), 0) << console;
    const auto before = failed_runs::Snapshot();
    const std::string water = "MOLEX 3 water C\n0.0 0.0 0.0 0.0 0.0 0.0 P I\n0 0 0 0 0 0\n";
    const struct {
        std::string from, to, message;
    } cases[] = {
        // Its volume and metric are beyond single precision.
        {"CELL 7.5 8.2 9.1 90 104.5 90", "CELL 3.4e38 8.2 9.1 90 104.5 90",
         "precision cannot hold (its volume, its reciprocal or its matrices beyond 3.4e38 or "
         "below 1.2e-38)\n    line 2 of job.qkf: CELL 3.4e38 8.2 9.1 90 104.5 90"},
        {"CELL 7.5 8.2 9.1 90 104.5 90", "CELL 7.5 1e-30 9.1 90 104.5 90",
         "    line 2 of job.qkf: CELL 7.5 1e-30 9.1 90 104.5 90"},
        // A cell so long along a that the pyramid's frame points fall on one line.
        {"CELL 7.5 8.2 9.1 90 104.5 90", "CELL 1e9 8.2 9.1 90 104.5 90",
         " => ERROR for Molecule # 1: the xyz_frame points coincide or lie on one line\n"
         "    line 11 of job.qkf: xyz_Frame 0.25 0.22 0.28, 0.15 0.38 0.31, 0.10 0.20 0.30\n"
         "    in the cell of line 2 of job.qkf"},
        {"N1 N 0.10 0.20 0.30 0 0 0 1.1 1.0", "N1 N 1e4 0.20 0.30 0 0 0 1.1 1.0",
         "  Error in read_molecule: a coordinate of atom N1 in line 7 is beyond 1000 in "
         "fractional coordinates (job.qkf)"},
        {"A2 C 0.2 0.1 0.1", "A2 C 0.2 -1001 0.1",
         "  Error in read_molecule: a coordinate of atom A2 in line 27 is beyond 1000 in "
         "fractional coordinates (molecule 4 of job.qkf)"},
        {"0.0 0.0 0.0 0.0 0.0 0.0 P I", "0.0 0.0 2e3 0.0 0.0 0.0 P I",
         "  Error in read_molecule: the centre in line 5 is beyond 1000 in fractional "
         "coordinates (job.qkf)"},
        // An atom count beyond the block's atoms reads its frame line as an atom.
        {"MOLEX 4 pyra F", "MOLEX 100 pyra F",
         "in line 11 is not a number: xyz_Frame 0.25 0.22 0.28, 0.15 0.38 0.31, 0.10 0.20 0.30 "
         "(job.qkf, in the block of line 4)"},
        // An atom far from the others has no bond to place it in a Z-matrix by.
        {"N1 N 0.10 0.20 0.30 0 0 0 1.1 1.0", "N1 N 100 0.20 0.30 0 0 0 1.1 1.0",
         " => ERROR for Molecule # 1\n"
         "    Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!\n"
         "    (molecule 1 of job.qkf: its block from line 4 to line 10, its xyz_frame at line "
         "11, the cell at line 2)"},
        // A molecule of a MOLE block is not in the crystal: its Cartesian coordinates give no
        // fractional ones, which the first columns of every block need.
        {water, "MOLE 3 water C\n",
         " => ERROR for Molecule # 2\n"
         "    Error in Cartesian_to_Fractional: the input molecule haven't crystal information\n"
         "    (molecule 2 of job.qkf: its block from line 12 to line 15, its xyz_frame at line "
         "16, the cell at line 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        console_test::Write_File("job.qkf", Replaced(good, c.from, c.to));
        EXPECT_EQ(Run_Job(console), 1);
        EXPECT_NE(console.find(c.message), std::string::npos) << console;
        EXPECT_EQ(failed_runs::Changed_Outputs(before, "job.qkf"), std::vector<std::string>{});
    }
}

// A molecule without a frame whose Cartesian atoms stand near the largest number single
// precision holds is listed whole: the mean of its coordinates (the geometrical centre) is
// finite, where a sum in single precision was Infinity.
TEST(Rigidor_Failed_Runs, AGeometricalCentreOfHugeCoordinatesIsFinite) {
    failed_runs::Dotted_Folder folder;
    console_test::Write_File("job.qkf",
                             "CELL 7 8 9 90 90 90\nMOLE 3 huge C\nX1 C 3e38 0 0\nX2 C 3e38 1 0\n"
                             "X3 C 3e38 0 1\n");
    std::string console;
    ASSERT_EQ(Run_Job(console), 0) << console;
    const std::string fragment = console_test::Read_File("job.tpcr");
    EXPECT_EQ(cut_fields::Lines_Unsound(fragment), std::vector<std::string>{});
    // The mean of three equal coordinates is that coordinate, written whole in f10.5's place.
    char mean[64];
    std::snprintf(mean, sizeof mean, "%.5f", static_cast<double>(3e38f));
    EXPECT_NE(fragment.find("  => Geometrical centre of molecule ( huge ):" + std::string(mean)),
              std::string::npos)
        << fragment;
}

}  // namespace
