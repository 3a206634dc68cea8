// Every numeric field of the .smb file wirrevo opens, in one table: the propagation vector, the
// atom lines and the SUBL blocks. Each damaged form of a number is refused with the file and the
// line (the job in the window stays as it was); each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smb_file.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

wirrevo::Irreps_Job_Data Job;

inv::Outcome Open_Smb() {
    inv::Outcome o;
    std::vector<std::string> notes;
    Job = wirrevo::Irreps_Job_Data{};
    const bool read =
        wirrevo::Read_Smb_Lines(Job, console_test::File_Lines("job.smb"), "job.smb", notes, o.said);
    o.status = read ? 0 : 1;
    return o;
}

TEST(Wirrevo_Number_Inventory, EveryNumericFieldOfTheSmbFileIsReadWholeOrRefused) {
    inv::Program atoms;
    atoms.job = {
        {"job.smb", "TITLE t\nSPGR P -1\nKVEC 0.5 0 0 X\nBASIR\nATOM Fe Fe 0.1 0.2 0.3\n"}};
    atoms.run = Open_Smb;
    inv::Check_Inventory(
        atoms,
        {{"job.smb", "KVEC {} 0 0 X", "0.5", inv::Plain, [] { return Job.K_Vector[0]; }},
         {"job.smb", "KVEC 0.5 0 {} X", "0", inv::Plain, [] { return Job.K_Vector[2]; }},
         {"job.smb", "ATOM Fe Fe 0.1 {} 0.3", "0.2", inv::Plain, [] { return Job.Atoms[0].x[1]; }},
         {"job.smb", "ATOM Fe Fe 0.1 0.2 {}", "0.3", inv::Plain,
          [] { return Job.Atoms[0].x[2]; }}});
    inv::Program sublattice;
    sublattice.job = {{"job.smb", "TITLE t\nSPGR P -1\nKVEC 0 0 0 GM\nSUBL Mn 1\nAt   0 0.5 0\n"}};
    sublattice.run = Open_Smb;
    inv::Check_Inventory(sublattice, {{"job.smb", "SUBL Mn {}", "1", inv::Integer},
                                      {"job.smb", "At   0 {} 0", "0.5", inv::Plain,
                                       [] { return Job.Atoms[0].x[1]; }}});
}

}  // namespace
