// Every numeric field of lucerno's input file and of the side files it names, in one table: the
// structure (cell, atoms), the visualiser's keywords (a further cell, d_min, the wavelength, the
// detector distance, the geometry), the reflection file, the intensity points and the angle
// file. Each damaged form of a number is refused with the file and the line (the error flag set,
// no file changed); each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lucerno_proc.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using lucerno::Input;

inv::Outcome Read_Input() {
    return inv::Console_Run([] {
        lucerno::Reset_Input();
        Input.Input_File = "in.qkf";
        return lucerno::Read_Input_File() ? 1 : 0;
    });
}

TEST(Lucerno_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"in.qkf",
              "TITLE  a test structure\nCELL 5.0 6.0 7.0 90 90 90\nSPGR P m m m\n"
              "ATOM Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nCELL 4 4 4 90 90 90\nD_MIN 0.8\nWAVE 0.71\n"
              "DETSAMP 700\nDIFGEOM 0\nHKLFIL refl.hkl\nREFFIL points.txt\nANGFIL angles.txt\n"},
             {"refl.hkl", "1 0 0 10.0 5.0 0.5\n0 1 0 8.0 4.0 0.4\n"},
             {"points.txt", "0.1 0.2 0.3 100\n0.2 0.1 0.0 50\n"},
             {"angles.txt", "10.0 20.0 30.0\n15.0 25.0 35.0\n"}};
    p.run = Read_Input;
    const auto positive = [](double v) { return v > 0; };
    const std::vector<Field> fields = {
        // The cell lines are read by the visualiser's keyword search too, which takes no
        // uncertainty.
        {"in.qkf",
         "CELL 5.0 {} 7.0 90 90 90",
         "6.0",
         inv::Plain,
         [] { return Input.Cells[0].Lengths(2); },
         positive,
         {{"6.", 6.0, false}, {"6.5E0", 6.5, false}, {"-.5", -0.5, false}}},
        {"in.qkf", "ATOM Fe1 Fe 0.1 {} 0.3 0.5 1.0", "0.2", inv::Uncertainty,
         [] { return Input.Atoms.Atoms(1).Position(2); }},
        {"in.qkf",
         "CELL 4 4 {} 90 90 90",
         "4",
         inv::Plain,
         [] { return Input.Cells[1].Lengths(3); },
         positive,
         {{"4.", 4.0, false}, {"4.5E0", 4.5, false}, {"-.5", -0.5, false}}},
        // A keyword followed by a word gives no value: the default stays, as for no keyword.
        {"in.qkf",
         "D_MIN {}",
         "0.8",
         inv::Plain,
         [] { return Input.D_Min; },
         positive,
         {{".8", 0.8, false}, {"1.E0", 1.0, false}, {"-.5", -0.5, false}},
         {"abc"}},
        {"in.qkf",
         "WAVE {}",
         "0.71",
         inv::Plain,
         [] { return Input.Wavelength; },
         nullptr,
         {},
         {"abc"}},
        {"in.qkf",
         "DETSAMP {}",
         "700",
         inv::Plain,
         [] { return Input.Detector_Distance; },
         nullptr,
         {},
         {"abc"}},
        {"in.qkf", "DIFGEOM {}", "0", inv::Integer, nullptr, nullptr, {}, {"abc"}},
        // A line of another count of numbers (a heading, a line of words) is not a reflection
        // or a point: the reflection file keeps its record, the point file skips it.
        {"refl.hkl", "0 1 0 {} 4.0 0.4", "8.0", inv::Plain, nullptr, nullptr, {}, {"abc"}},
        {"points.txt",
         "0.1 0.2 {} 100",
         "0.3",
         inv::Plain,
         [] { return Input.Points(1).Values[2]; },
         nullptr,
         {},
         {"abc"}},
        {"angles.txt", "15.0 {} 35.0", "25.0", inv::Plain,
         [] { return Input.Angles(2).Values[3]; }},
    };
    inv::Check_Inventory(p, fields);
}

}  // namespace
