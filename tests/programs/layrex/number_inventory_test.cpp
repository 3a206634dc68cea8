// Every numeric field of layrex's input file in one table, section by section: the
// wavelength and the profile's parameters with their codes, the cell, the layer count, an atom,
// a transition's probability and stacking vector (fractions too), and the calculation's range.
// Each damaged form of a number is refused with the section and the line, status 1, every
// output of the run before left as it was; each valid form is read as its plain value. The
// file's lines are free-format lists: a comma separates two values there.
#include "support/number_inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layrex.h"
#include "lrx_job.h"

namespace layrex_test {
namespace {

namespace inv = number_inventory;
using inv::Field;

inv::Outcome Run_Job() {
    Sfc_Path();
    return inv::Console_Run([] { return Run_Layrex({"job.lrx"}); });
}

TEST(Layrex_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    Lrx_Job job;
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 30 120 0.02\nREPLACE_FILES\n";
    inv::Program p;
    p.job = {{"job.lrx", job.Text()}};
    p.run = Run_Job;
    // layrex names a line as " => Section INSTRUMENTAL, line 4 of job.lrx".
    p.names = [](const std::string& said, const std::string& file, int line) {
        return inv::Holds(said, ", line " + std::to_string(line) + " of " + file);
    };
    const auto positive = [](double v) { return v > 0; };
    const std::vector<Field> fields = {
        {"job.lrx",
         "WAVELENGTH {}",
         "1.5406",
         inv::List,
         nullptr,
         positive,
         {{"1.5", 1.5, false}, {"1.5406E0", 1.5406, false}, {"-.5", -0.5, false}}},
        {"job.lrx",
         "PSEUDO-VOIGT 0.01 -0.005 0.005 0.0 {} 5000",
         "5000",
         inv::List,
         nullptr,
         positive,
         {{"5000.", 5000.0, false}, {"4.E3", 4000.0, false}, {"+4500", 4500.0, false}}},
        {"job.lrx",
         "  0 0 0 0 0 {}",
         "0",
         inv::List,
         nullptr,
         nullptr,
         {{"0.", 0.0, false}, {"0.E0", 0.0, false}, {"+0", 0.0, false}}},
        {"job.lrx",
         "CELL 2.556191 2.556191 {} 120",
         "2.087121",
         inv::List,
         nullptr,
         positive,
         {{"2.", 2.0, false}, {"2.087121E0", 2.087121, false}, {"-.5", -0.5, false}}},
        {"job.lrx", "NLAYERS {}", "1", inv::Integer | inv::List},
        {"job.lrx", "ATOM CU 1 0 0 0 {} 1.0", "0.5", inv::List},
        {"job.lrx",
         "LT 1 2/3 1/3 {}",
         "1",
         inv::List,
         nullptr,
         nullptr,
         {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {".5", 0.5, false}}},
        {"job.lrx",
         "POWDER 30 {} 0.02",
         "120",
         inv::List,
         nullptr,
         nullptr,
         {{"120.", 120.0, false}, {"1.1E2", 110.0, false}, {"+100", 100.0, false}}},
    };
    inv::Check_Inventory(p, fields);
}

}  // namespace
}  // namespace layrex_test
