// Every numeric field of the resolution (IRF) file the workbench's fitting dialogs read, in one
// table: the wavelengths, the profile and its parameters, the angular and time-of-flight ranges,
// the asymmetry, the widths' tables. Each damaged form of a number is refused with the file and
// the line, the error set and no file changed; each valid form is read as its plain value. A
// keyword whose values are words is not found, and a line of bare numbers ends at a word, as
// the format designs. The lines of bare numbers and the title's ireso are read so too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/tvsk_irf_file.h"
#include "support/number_inventory_window.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using tervisk::IRF_Data;

inv::Outcome Load_IRF() {
    return inv::Boxed_Run([] {
        int error = 0;
        tervisk::Load_IRF_File("res.irf", error);
        return error;
    });
}

TEST(IRF_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"res.irf",
              "laboratory x-rays ireso 6\nJOBT XRAY\nWAVE 1.54056 1.54439 0.5\nPROF 7 0.1 0.2 0.3\n"
              "ASYM 0.03 0.02\nTHRG 10 0.02 120\nRKK 0.8\nCTHM 0.8\nSIGMA 1 2 3\n"
              "ALFBE 0.1 0.2 0.3 0.4\n  0.01 -0.005 0.003 0.001 0.4 0.0\n  1 2 3\n"}};
    p.run = Load_IRF;
    const std::vector<std::string> word = {"abc"};
    std::vector<Field> fields = {
        {"res.irf",
         "WAVE 1.54056 {} 0.5",
         "1.54439",
         inv::Plain,
         [] { return IRF_Data().Wave[1]; },
         nullptr,
         {},
         word},
        {"res.irf",
         "PROF 7 0.1 {} 0.3",
         "0.2",
         inv::Plain,
         [] { return IRF_Data().Prof_Params[1]; },
         nullptr,
         {},
         word},
        {"res.irf",
         "ASYM 0.03 {}",
         "0.02",
         inv::Plain,
         [] { return IRF_Data().Asym[1]; },
         nullptr,
         {},
         word},
        {"res.irf",
         "THRG 10 0.02 {}",
         "120",
         inv::Plain,
         [] { return IRF_Data().Range[2]; },
         nullptr,
         {},
         word},
        {"res.irf", "RKK {}", "0.8", inv::Plain, [] { return IRF_Data().Rkk; }, nullptr, {}, word},
        {"res.irf",
         "CTHM {}",
         "0.8",
         inv::Plain,
         [] { return IRF_Data().Cthm; },
         nullptr,
         {},
         word},
        {"res.irf",
         "SIGMA 1 2 {}",
         "3",
         inv::Plain,
         [] { return IRF_Data().Sigma[2]; },
         nullptr,
         {},
         word},
        {"res.irf",
         "ALFBE 0.1 0.2 0.3 {}",
         "0.4",
         inv::Plain,
         [] { return IRF_Data().Alfbe[3]; },
         nullptr,
         {},
         word},
    };
    // Lines of bare numbers and the title's ireso: a word ends the numbers, as the format designs
    // (a line of another count is not taken).
    fields.push_back({"res.irf",
                      "  0.01 -0.005 {} 0.001 0.4 0.0",
                      "0.003",
                      inv::Plain,
                      [] { return IRF_Data().Six_Table[0][2]; },
                      nullptr,
                      {},
                      word});
    fields.push_back({"res.irf",
                      "  1 {} 3",
                      "2",
                      inv::Plain,
                      [] { return IRF_Data().Three_Table[0][1]; },
                      nullptr,
                      {},
                      word});
    fields.push_back({"res.irf",
                      "laboratory x-rays ireso {}",
                      "6",
                      inv::Integer | inv::Placed,
                      nullptr,
                      nullptr,
                      {},
                      word});
    inv::Check_Inventory(p, fields);
}

// Every number of the resolution file at the largest and smallest values its reader takes and
// just beyond: a file that is read leaves every output whole and finite, a value beyond is
// refused with the file and the line.
TEST(IRF_Number_Inventory, EveryNumberAtItsExtremesIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"res.irf",
              "laboratory x-rays ireso 6\nJOBT XRAY\nWAVE 1.54056 1.54439 0.5\nPROF 7 0.1 0.2 0.3\n"
              "ASYM 0.03 0.02\nTHRG 10 0.02 120\nRKK 0.8\nCTHM 0.8\nSIGMA 1 2 3\n"
              "ALFBE 0.1 0.2 0.3 0.4\n  0.01 -0.005 0.003 0.001 0.4 0.0\n  1 2 3\n"}};
    p.run = Load_IRF;
    inv::Check_Extremes(p, inv::Every_Number(p, "res.irf"));
}

}  // namespace
