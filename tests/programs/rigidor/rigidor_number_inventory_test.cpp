// Every numeric field of rigidor's input in one table: the cell line, the xyz_frame lines and
// the numbers of the molecule blocks (the head's atom count, the centre and orientation, their
// codes and every number of an atom row). Each damaged form of a number is refused with the
// file and the line, status 1, the fragment of the run before left as it was; each valid form
// is read as its plain value. The frame line is a list of nine numbers that a comma may
// separate.
#include <gtest/gtest.h>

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

}  // namespace
