// Every numeric field of irrevo's input in one table: the propagation vector, the atom lines, the
// SUBL blocks (their count and positions) and a LITTLE_GROUP block (its head, its operators'
// translations and the matrices of its irreps). Each damaged form of a number is refused with
// the file and the line, status 1, the report and block file of the run before left as they
// were; each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irrevo.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

inv::Outcome Run_Irrevo() {
    return inv::Console_Run([] { return irrevo::Run_Irrevo({"job"}); });
}

inv::Program Job(const std::string& smb) {
    inv::Program p;
    p.job = {{"job.smb", smb}};
    p.run = Run_Irrevo;
    return p;
}

TEST(Irrevo_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    const std::vector<number_forms::Valid> fraction = {
        {".5", 0.5, false}, {"5.E-1", 0.5, false}, {"-.5", -0.5, false}, {"0.25", 0.25, false}};
    inv::Check_Inventory(
        Job("SPGR P -1\nKVEC 0.5 0 0 X\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n"
            "SUBL Co 1\nAt 0.5 0.5 0.5\n"),
        {{"job.smb", "KVEC {} 0 0 X", "0.5", inv::Plain, nullptr, nullptr, fraction},
         {"job.smb", "KVEC 0.5 0 {} X", "0", inv::Plain, nullptr, nullptr, fraction},
         {"job.smb", "ATOM Fe Fe 0.1 {} 0.3", "0.2", inv::Plain},
         {"job.smb", "ATOM Fe Fe 0.1 0.2 {}", "0.3", inv::Plain},
         {"job.smb", "SUBL Co {}", "1", inv::Integer},
         // The positions of a site are images of one another.
         {"job.smb",
          "At 0.5 0.5 {}",
          "0.5",
          inv::Plain,
          nullptr,
          nullptr,
          {{".5", 0.5, false}, {"5.E-1", 0.5, false}, {"0.50", 0.5, false}}}});
    // A little group given by the user: one operator, one irrep of dimension 1.
    inv::Check_Inventory(
        Job("SPGR P -1\nLITTLE_GROUP 1 1 1\nSG_SYMM: x,y,z\nIRREPR#1  1\nKVEC 0 0 0 GM\n"
            "ATOM Fe Fe 0.1 0.2 0.3\n"),
        {{"job.smb", "LITTLE_GROUP {} 1 1", "1", inv::Integer},
         {"job.smb", "LITTLE_GROUP 1 1 {}", "1", inv::Integer},
         {"job.smb",
          "IRREPR#1  {}",
          "1",
          inv::Plain,
          nullptr,
          nullptr,
          {{"1.", 1.0, false}, {"1.E0", 1.0, false}, {"+1", 1.0, false}}}});
}

}  // namespace
