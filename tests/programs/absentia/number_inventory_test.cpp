// Every numeric field of absentia's inputs in one table: the keyword file (threshold, n sigma,
// format, wavelength, cell, maximum angle, FWHM factor) and the reflection files in the powder,
// SHELX and free layouts. Each damaged form of a number is refused with the file and the line
// (the job as it was, no file changed); each valid form is read as its plain value. The free
// format and the powder lines are lists: a comma separates two values there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker_job.h"
#include "support/number_inventory_window.h"

namespace {

namespace inv = number_inventory;
using absentia::Checker_Job;
using inv::Field;

// Runs `read` as the window does, with its message boxes: status 1 when it refused the file.
inv::Outcome With_Boxes(const std::function<bool()>& read) {
    return inv::Boxed_Run([&] { return read() ? 0 : 1; });
}

absentia::Checker_Reflections_Record Table;

// The reflections of the file in its layout.
inv::Outcome Read_Reflections(bool powder, int format) {
    return With_Boxes([&] {
        absentia::Create_Checker_Reflections(Table, 300);
        std::string title;
        return absentia::Read_Checker_Reflections(console_test::File_Lines("r.hkl"), powder, format,
                                                  "r.hkl", 40.0f, 1.5f, Table, title);
    });
}

TEST(Absentia_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program keys;
    keys.job = {{"job.qkf",
                 "TITL job\nFILE r.hkl\nSYST M\nTHRE 5.5\nNSIG 2.5\nHKL_ 1\nLAMB 0.71073\n"
                 "CELL 7.1 9.3 11.2 90 104.5 90\nANGM 55\nDFWH 2.0\n"}};
    keys.run = [] {
        return With_Boxes([] {
            absentia::Set_Checker_Defaults();
            return absentia::Read_Checker_Keywords("job.qkf");
        });
    };
    inv::Check_Inventory(
        keys, {{"job.qkf", "THRE {}", "5.5", inv::Plain, [] { return Checker_Job.Threshold; }},
               {"job.qkf", "NSIG {}", "2.5", inv::Plain, [] { return Checker_Job.N_Sigma; }},
               {"job.qkf", "HKL_ {}", "1", inv::Integer},
               {"job.qkf", "LAMB {}", "0.71073", inv::Plain, [] { return Checker_Job.Wavelength; }},
               {"job.qkf", "CELL 7.1 9.3 11.2 90 {} 90", "104.5", inv::Plain,
                [] { return Checker_Job.Angles(2); }},
               {"job.qkf", "ANGM {}", "55", inv::Plain, [] { return Checker_Job.Max_Angle; }},
               {"job.qkf", "DFWH {}", "2.0", inv::Plain, [] { return Checker_Job.FWHM_Factor; }}});
    inv::Program powder;
    powder.job = {{"r.hkl",
                   "a powder pattern\n6\n1 0 0 1 50 1.0 10.0 0.1\n1 1 0 1 60 1.0 12.0 0.1\n"
                   "1 1 1 1 70 1.0 14.0 0.1\n2 0 0 1 80 1.0 16.0 0.1\n"
                   "2 1 0 1 90 1.0 18.0 0.1\n2 1 1 1 30 1.0 20.0 0.1\n"}};
    powder.run = [] { return Read_Reflections(true, 0); };
    inv::Check_Inventory(
        powder,
        {{"r.hkl", "1 1 1 1 {} 1.0 14.0 0.1", "70", inv::List, [] { return Table.Intensity(3); }},
         {"r.hkl",
          "1 1 1 1 70 1.0 {} 0.1",
          "14.0",
          inv::List,
          [] { return Table.Two_Theta(3); },
          nullptr,
          {{"14.", 14.0, false}, {"1.45E1", 14.5, false}, {"+15", 15.0, false}}}});
    inv::Program shelx;
    shelx.job = {{"r.hkl",
                  "   1   2   3  123.45   12.50\n  -1   0   2   10.00    1.00\n"
                  "   0   1   1   50.00    2.00\n"}};
    shelx.run = [] { return Read_Reflections(false, 0); };
    inv::Check_Inventory(shelx, {{"r.hkl", "  -1   0   2{}    1.00", "   10.00", inv::Fixed,
                                  [] { return Table.Intensity(2); }}});
    inv::Program free;
    free.job = {{"r.hkl", "1 2 3 50.5 2\n-2 0 1 7 1\n0 1 1 20 3\n"}};
    free.run = [] { return Read_Reflections(false, 1); };
    inv::Check_Inventory(
        free, {{"r.hkl", "-2 0 1 {} 1", "7", inv::List, [] { return Table.Intensity(2); }}});
}

}  // namespace
