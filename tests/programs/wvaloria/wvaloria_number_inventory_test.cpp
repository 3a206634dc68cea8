// Every numeric field of the keyword file wvaloria opens, in one table: the structure (cell,
// atoms) and the keywords DMAX and TOL, which the window reads into its form. Each damaged form
// of a number is refused with the file and the line (the job in the window stays as it was);
// each valid form is read as its plain value. The map line and the user's parameters are held as
// texts for valoria, whose inventory reads them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bv_job.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using wvaloria::BV_Job;

inv::Outcome Open_Job() {
    inv::Outcome o;
    BV_Job = wvaloria::BV_Job_Record{};
    wvaloria::Reset_BV_Job();
    wvaloria::Take_Job_Name("job.qkf");
    o.status = wvaloria::Read_BV_Job_Lines(o.said) ? 0 : 1;
    return o;
}

double Read_Text(const std::string& text, int i) {
    std::istringstream in(text);
    double v = 0;
    for (int k = 0; k <= i; ++k) in >> v;
    return v;
}

TEST(Wvaloria_Number_Inventory, EveryNumericFieldOfTheJobFileIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"job.qkf",
              "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
              "Atom Ti1 Ti+4 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\n"
              "DMAX 3.2 0.5\nTOL 20\n"}};
    p.run = Open_Job;
    const std::vector<number_forms::Valid> edges = {{"4.5937(5)", 4.5937, true},
                                                    {"4.", 4.0, false},
                                                    {"4.5937E0", 4.5937, false},
                                                    {"-.5", -0.5, false}};
    const std::vector<Field> fields = {
        {"job.qkf", "Cell 4.5937 {} 2.9587 90 90 90", "4.5937", inv::Uncertainty,
         [] { return BV_Job.Cell.Lengths(2); }, [](double v) { return v > 0; }, edges},
        {"job.qkf", "Atom O1 O-2 0.3048 0.3048 {} 0.5 0.25", "0", inv::Uncertainty,
         [] { return BV_Job.Atoms.Atoms(2).Position(3); }},
        // The form shows the distances in its own layout, three decimals.
        {"job.qkf",
         "DMAX {} 0.5",
         "3.2",
         inv::Plain,
         [] { return Read_Text(BV_Job.Dmax_Text, 0); },
         nullptr,
         {{"3.", 3.0, false}, {"2.5E0", 2.5, false}, {"-.5", -0.5, false}}},
        {"job.qkf",
         "TOL {}",
         "20",
         inv::Plain,
         [] { return Read_Text(BV_Job.Tolerance_Text, 0); },
         nullptr,
         {{"20.", 20.0, false}, {"2.5E1", 25.0, false}, {"+15", 15.0, false}}},
    };
    inv::Check_Inventory(p, fields);
}

}  // namespace
