// Every numeric field of rigidor's input in one table: the cell line, the xyz_frame lines and
// the numbers of the molecule blocks (the head's atom count, the centre and orientation, their
// codes and every number of an atom row). Each damaged form of a number is refused with the
// file and the line, status 1, the fragment of the run before left as it was; each valid form
// is read as its plain value. The frame line is a list of nine numbers that a comma may
// separate.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "rigidor.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using rigidor::State;

inv::Outcome Run_Rigidor() {
    return inv::Console_Run([] { return rigidor::Main_Mol_To_Rigid_Body({"job"}); });
}

inv::Program Job() {
    inv::Program p;
    p.job = {{"job.qkf", console_test::Read_File(std::string(TEST_DATA_DIR) + "/molecules.qkf")}};
    p.run = Run_Rigidor;
    return p;
}

// A tab between the words of a line reads as the blank it stands for, in every line of the
// file: the cell, the frames and the molecule blocks, which the library's molecule reader
// reads.
TEST(Rigidor_Number_Inventory, ATabReadsAsTheBlankItStandsFor) {
    tab_words::Check_Tabs(Job(), {"job.qkf"});
}

// So do a no-break space, a form feed and a vertical tab, and a NUL or a carriage return within
// a line is refused with it.
TEST(Rigidor_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Job(), {"job.qkf"});
}

TEST(Rigidor_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Job(), {"job.qkf"});
}

// A misspelt keyword (of a cell, a frame or a molecule's head) is named with its line, or its
// line refused; an atom line of a block begins with its label.
TEST(Rigidor_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    const std::regex keyword(R"(^\s*(CELL|SPGR|TITLE|MOLE|xyz_|XYZ_))");
    tab_words::Check_Misspelt_Keywords(
        Job(), {"job.qkf"}, {.keyword_line = [&](const std::string&, int, const std::string& l) {
            return std::regex_search(l, keyword);
        }});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Rigidor_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    const std::regex keyword(R"(^\s*(CELL|SPGR|TITLE|MOLE|xyz_|XYZ_))");
    tab_words::Check_Keyword_Ends(
        Job(), {"job.qkf"}, {.keyword_line = [&](const std::string&, int, const std::string& l) {
            return std::regex_search(l, keyword);
        }});
}

TEST(Rigidor_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p = Job();
    const auto edge = [](double v) { return v > 0; };
    const auto angle = [](double v) { return v >= 0 && v < 180; };
    const std::vector<number_forms::Valid> edges = {
        {"7.", 7.0, false}, {"7.5E0", 7.5, false}, {"-.5", -0.5, false}, {"7.25", 7.25, false}};
    const std::vector<number_forms::Valid> angles = {{"104.", 104.0, false},
                                                     {"1.045E2", 104.5, false},
                                                     {"-.5", -0.5, false},
                                                     {"104.5", 104.5, false}};
    const auto cell = [](int i) {
        return i <= 3 ? State.Crystal_Cell.Lengths(i) : State.Crystal_Cell.Angles(i - 3);
    };
    const std::vector<Field> fields = {
        {"job.qkf", "CELL {} 8.2 9.1 90 104.5 90", "7.5", inv::Plain, [&] { return cell(1); }, edge,
         edges},
        {"job.qkf", "CELL 7.5 8.2 9.1 90 {} 90", "104.5", inv::Plain, [&] { return cell(5); },
         angle, angles},
        {"job.qkf", "XYZ_FRAME {} 0.5 0.5 0.5 0.62 0.48 0.5 0.5 0.5", "0.6", inv::List,
         [] { return State.XYZ_Frame_P1(2)(1); }},
        {"job.qkf", "XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 0.5 0.5 {}", "0.5", inv::List,
         [] { return State.XYZ_Frame_P3(2)(3); }},
        {"job.qkf", "  xyz_Frame 0.25 0.22 0.28, 0.15 0.38 0.31, 0.10 0.20 {}", "0.30", inv::List,
         [] { return State.XYZ_Frame_P3(1)(3); }},
        {"job.qkf", "MOLEX {} water C", "3", inv::Integer},
        // The atoms of a molecule placed by its frame keep their place in it: near the file's.
        {"job.qkf",
         "C2 C {} 0.22 0.28 0 0 0 1.2 1.0",
         "0.25",
         inv::Plain,
         nullptr,
         nullptr,
         {{".25", 0.25, false}, {"2.5E-1", 0.25, false}, {"0.250", 0.25, false}}},
        {"job.qkf",
         "C2 C 0.25 0.22 {} 0 0 0 1.2 1.0",
         "0.28",
         inv::Plain,
         nullptr,
         nullptr,
         {{".28", 0.28, false}, {"2.8E-1", 0.28, false}, {"0.280", 0.28, false}}},
        {"job.qkf",
         "C2 C 0.25 0.22 0.28 0 0 0 {} 1.0",
         "1.2",
         inv::Plain,
         nullptr,
         nullptr,
         {{"1.", 1.0, false}, {"1.2E0", 1.2, false}, {".9", 0.9, false}}},
        {"job.qkf",
         "C2 C 0.25 0.22 0.28 0 0 0 1.2 {}",
         "1.0",
         inv::Plain,
         nullptr,
         nullptr,
         {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {".5", 0.5, false}}},
        {"job.qkf", "A3 C 0.1 {} 0.1", "0.2", inv::Plain},
        {"job.qkf", "A2 C 0.2 0.1 {}", "0.1", inv::Plain},
    };
    inv::Check_Inventory(p, fields);
}

// The fixture with every molecule's position, angles and codes its own, so that each of their
// numbers stands on a line of its own.
inv::Program Distinct_Job() {
    inv::Program p = Job();
    std::string& text = p.job["job.qkf"];
    const auto replace_nth = [&](const std::string& from, int nth, const std::string& to) {
        std::size_t at = text.find(from);
        for (int k = 1; k < nth; ++k) at = text.find(from, at + 1);
        text.replace(at, from.size(), to);
    };
    replace_nth("0.0 0.0 0.0 0.0 0.0 0.0 P I", 3, "0.1 0.2 0.3 10.0 20.0 30.0 P I");
    replace_nth("0.0 0.0 0.0 0.0 0.0 0.0 P I", 2, "0.4 0.5 0.6 40.0 50.0 60.0 E I");
    replace_nth("0 0 0 0 0 0", 3, "21 31 41 51 61 71");
    replace_nth("0 0 0 0 0 0", 2, "0 0 0 11 0 0");
    return p;
}

// A molecule that its conversion refuses is named by the lines of its block ("its block from
// line 4 to line 10 of job.qkf"), its frame's and the cell's: what it was made from. A line of
// the block is named by that range; any other by its number.
bool Names_Line_Or_Block(const std::string& said, const std::string& file, int line) {
    if (inv::Names_Line(said, file, line)) return true;
    const std::regex block(
        "molecule [0-9]+ of " +
        std::regex_replace(file, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
        ": its block from line ([0-9]+) to line ([0-9]+)");
    for (auto m = std::sregex_iterator(said.begin(), said.end(), block);
         m != std::sregex_iterator(); ++m)
        if (std::stoi((*m)[1]) <= line && line <= std::stoi((*m)[2])) return true;
    return false;
}

// A Z-matrix molecule with its T, L and S tensors and an atom's codes, and a spherical one with
// Euler angles, each placed by its frame: the lines of a block the fixture does not hold.
const std::string Tensors_Job =
    "TITLE  A Z-matrix with its tensors and a spherical molecule, each placed by its frame\n"
    "CELL 6.0 7.0 8.0 90 95 90\n"
    "MOLEX 3 zmat Z\n"
    "0.1 0.2 0.3 5.0 6.0 7.0 P TLS\n"
    "1 2 3 4 5 6\n"
    "0.01 0.02 0.03 0.004 0.005 0.006\n"
    "11 12 13 14 15 16\n"
    "0.1 0.2 0.3 0.04 0.05 0.06\n"
    "21 22 23 24 25 26\n"
    "0.001 0.002 0.003 0.004 0.005 0.006 0.007 0.008 0.009\n"
    "31 32 33 34 35 36 37 38 39\n"
    "O1 O 0.0 0.0 0.0 0 0 0 1.3 1.0\n"
    "H2 H 0.96 0.0 0.0 1 0 0 1.6 1.0\n"
    "H3 H 0.95 104.5 0.0 1 2 0 1.5 0.9 VARY\n"
    "41 42 43 44 45\n"
    "XYZ_FRAME 0.3 0.2 0.2 0.2 0.35 0.2 0.2 0.2 0.2\n"
    "MOLEX 3 sphere S\n"
    "0.6 0.6 0.6 8.0 9.0 10.0 E I\n"
    "51 52 53 54 55 56\n"
    "C1 C 0.0 0.0 0.0\n"
    "C2 C 1.5 90.0 0.0\n"
    "C3 C 1.45 90.0 120.0\n"
    "xyz_frame 0.8 0.6 0.6 0.6 0.8 0.6 0.6 0.6 0.6\n";

// Molecules without a frame only, whose conversions the run lists without a block: the cell
// meets no frame check here.
const std::string Frameless_Job =
    "TITLE  Molecules without a frame\n"
    "CELL 5.5 6.5 7.5 90 90 120\n"
    "MOLE 3 free F\n"
    "A1 C 0.1 0.1 0.1\n"
    "A2 C 0.3 0.1 0.1\n"
    "A3 C 0.1 0.3 0.1\n"
    "MOLEX 3 placed F\n"
    "0.2 0.3 0.4 10.0 20.0 30.0 P I\n"
    "1 2 3 4 5 6\n"
    "B1 O 0.5 0.5 0.5\n"
    "B2 O 0.6 0.5 0.5\n"
    "B3 O 0.5 0.6 0.5\n";

// Every number of the three jobs at the largest and smallest values its reader takes and just
// beyond: a run that ends well writes every field of its fragment whole and finite (codes of
// 1e6 and a centre of -100 were asterisks in the listings and the blocks, a cell edge of 1e-6
// the atoms' fractional coordinates), and a number the conversions cannot be carried through
// is refused with its line or its molecule's block (a coordinate of 1e4 ended "finished with
// errors" naming no line).
TEST(Rigidor_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    inv::Program p = Distinct_Job();
    p.names = Names_Line_Or_Block;
    inv::Check_Extremes(p, inv::Every_Number(p, "job.qkf"));
    inv::Program tensors = p;
    tensors.job = {{"job.qkf", Tensors_Job}};
    inv::Check_Extremes(tensors, inv::Every_Number(tensors, "job.qkf"));
    inv::Program frameless = p;
    frameless.job = {{"job.qkf", Frameless_Job}};
    inv::Check_Extremes(frameless, inv::Every_Number(frameless, "job.qkf"));
}

}  // namespace
