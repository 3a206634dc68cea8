// Every numeric field of the control file wredumo opens, in one table: the keywords and the twin
// block. Each damaged form of a number is refused with the file and the line (the form and the
// store stay as they were, no file changes); each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "red_file.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

wredumo::Red_Form_State Read;

inv::Outcome Open_Red() {
    inv::Outcome o;
    o.status = wredumo::Read_Red_File("x.red", Read, o.said) ? 0 : 1;
    return o;
}

inv::Program Job() {
    inv::Program p;
    p.job = {{"x.red",
              "TITLE t\nINPFIL x.hkl\nOUTFIL x\nCELL 5 6 7 90 90 90\nWAVE 1.5406\nHKL_T 1\n"
              "TRANSF 1 0 0 0 1 0 0 0 1\nSCALE 1.0\nEPSIL 0.01\nWARN  0.25\nKVEC 0 0 0\n"
              "TWIN\nTWIN_typ 1\nTWIN_trf 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
              "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_end\n"}};
    p.run = Open_Red;
    return p;
}

std::vector<Field> Fields() {
    return {
        {"x.red", "CELL 5 6 {} 90 90 90", "7", inv::Plain, [] { return Read.cell[2]; }},
        {"x.red", "WAVE {}", "1.5406", inv::Plain, [] { return Read.wavelength; }},
        {"x.red", "HKL_T {}", "1", inv::Integer},
        {"x.red", "TRANSF 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, [] { return Read.t[8]; }},
        {"x.red", "SCALE {}", "1.0", inv::Plain, [] { return Read.scale; }},
        {"x.red", "EPSIL {}", "0.01", inv::Plain, [] { return Read.epsilon; }},
        // The warning threshold is read from column 7.
        {"x.red", "WARN  {}", "0.25", inv::Plain, [] { return Read.warn; }},
        {"x.red", "KVEC 0 {} 0", "0", inv::Plain, [] { return Read.k[1]; }},
        {"x.red", "TWIN_typ {}", "1", inv::Integer},
        {"x.red", "TWIN_trf 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, [] { return Read.ub_trf[8]; }},
        {"x.red", "TWIN_mat 1 0 0 0 {} 0 0 0 1", "1", inv::Plain,
         [] { return Read.domains.at(0)[4]; }},
        {"x.red", "TWIN_ubm 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, [] { return Read.ub[8]; }},
    };
}

TEST(Wredumo_Number_Inventory, EveryNumericFieldOfTheControlFileIsReadWholeOrRefused) {
    inv::Check_Inventory(Job(), Fields());
}

// Forms the run time's list reader takes for a number, beside those of the shared list: a sign
// for Fortran's exponent letter (1+5 is 100000), a D exponent without digits, a hexadecimal
// float, not-a-number and infinity spelled out. Each is refused with the file and the line.
TEST(Wredumo_Number_Inventory, FormsTheListReaderTakesAreRefusedToo) {
    failed_runs::Dotted_Folder folder;
    const inv::Program p = Job();
    for (const Field& f : Fields())
        for (const std::string form : {"1+5", "15-1", "1.5-3", "0x1p3", "-nan", "infinity", "1d"})
            inv::Expect_Refused(p, f, form);
}

}  // namespace
