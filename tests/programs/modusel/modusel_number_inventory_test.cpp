// Every numeric field of modusel's satellite file in one table: the cell, the wavelength and
// tolerance (or dtt1 and tolerance), the number of solutions, the harmonic, the range and
// divisions of the k grid, and the list of positions with its count. Each damaged form of a
// number is refused with the file and the line, status 1, the result file of the run before
// left as it was; each valid form is read as its plain value. A tolerance that cannot be read
// takes its default, as the format designs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modusel.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using modusel::Input;

inv::Outcome Run_Modusel() {
    return inv::Console_Run([] { return modusel::Main_Propagation_Vector_Search({"job"}); });
}

TEST(Modusel_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"job.sat",
              "TITLE half along a\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.2\nNSOL 5\nHARMONIC 1\n"
              "K_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 4 4 4\nK_COMMENSURATE\n"
              "D*_LIST 3\n0.1\n0.2236\n0.3\n"}};
    p.run = Run_Modusel;
    const std::vector<std::string> tolerance_words = {"1e",      "1e-", "-",        ".",
                                                      "0x10",    "+-1", "0.1.5",    "1..5",
                                                      "1.5(3)x", "abc", "1.234(5)", ".5(12)"};
    const std::vector<Field> fields = {
        {"job.sat",
         "CELL {} 5 5 90 90 90",
         "5",
         inv::Plain,
         [] { return Input.Cell[0]; },
         [](double v) { return v > 0; },
         {{"5.", 5.0, false}, {"5.5E0", 5.5, false}, {"-.5", -0.5, false}, {"+5", 5.0, false}}},
        {"job.sat",
         "CELL 5 5 5 90 90 {}",
         "90",
         inv::Plain,
         [] { return Input.Cell[5]; },
         nullptr,
         {{"90.", 90.0, false}, {"9.E1", 90.0, false}, {"+90", 90.0, false}}},
        {"job.sat", "CWTOL {} 0.2", "1.5406", inv::Plain, [] { return Input.Lambda; },
         [](double v) { return v > 0; }},
        // A tolerance that is no number takes the default of 0.3 degrees.
        {"job.sat",
         "CWTOL 1.5406 {}",
         "0.2",
         inv::Plain,
         [] { return Input.Tolerance; },
         [](double v) { return v > 0; },
         {},
         tolerance_words},
        {"job.sat", "NSOL {}", "5", inv::Integer},
        {"job.sat", "HARMONIC {}", "1", inv::Integer},
        {"job.sat", "K_RANGE 0 0.5 0 0.5 0 {}", "0.5", inv::Plain, [] { return Input.K_Range[5]; }},
        {"job.sat", "K_DIV 4 4 {}", "4", inv::Integer},
        {"job.sat", "D*_LIST {}", "3", inv::Integer},
        {"job.sat",
         "{}",
         "0.2236",
         inv::Plain,
         [] { return Input.Value[1]; },
         [](double v) { return v > 0; },
         {{".2236", 0.2236, false}, {"2.236E-1", 0.2236, false}, {"0.22360", 0.2236, false}}},
    };
    inv::Check_Inventory(p, fields);
}

// What the format designs: a CWTOL tolerance that cannot be read takes 0.3 degrees.
TEST(Modusel_Number_Inventory, AnUnreadableToleranceTakesItsDefault) {
    failed_runs::Dotted_Folder folder;
    console_test::Write_File("job.sat",
                             "CELL 5 5 5 90 90 90\nCWTOL 1.5406 abc\nK_COMMENSURATE\n"
                             "D*_LIST 3\n0.1\n0.2236\n0.3\n");
    ASSERT_EQ(Run_Modusel().status, 0);
    EXPECT_EQ(Input.Tolerance, 0.3f);
}

}  // namespace
