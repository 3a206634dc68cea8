// Every numeric field of the map-synthesis input file densmap opens, in one table: the cell,
// F000 and its scale, an atom, the transformation, the reflection limits, the grid, the peak
// count and the distance list. Each damaged form of a number is refused with the file and the
// line (the error flag set, the window told, no file changed); each valid form is read as its
// plain value. What the format designs holds: a cell or a transformation of another count of
// numbers changes nothing, an F000 without a number is 0.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "densmap.h"
#include "support/number_inventory_window.h"

namespace {

namespace inv = number_inventory;
using densmap::Input;
using inv::Field;

inv::Outcome Open_Input() {
    return inv::Boxed_Run([] {
        Input = {};
        densmap::Reset_Program_State();
        densmap::Program.Input_File = "job.inp";
        std::ifstream in("job.inp");
        densmap::Read_Fourier_Input(in);
        return densmap::Program.Error_Flag ? 1 : 0;
    });
}

TEST(Densmap_Number_Inventory, EveryNumericFieldOfTheInputFileIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"job.inp",
              "titl map\ncell 6 6 6 90 90 90\nspgr P 1\nfour fobs\nf000 12 1\n"
              "atom O1 0.1 0.2 0.3\ntran matr 1 0 0 0 1 0 0 0 1\nrefl smax 0.6\ngrid 16 16 16\n"
              "scan 3\nlist dist 3.0 1.5\nfile fou job.fou\nend\n"}};
    p.run = Open_Input;
    const std::vector<Field> fields = {
        {"job.inp",
         "cell 6 6 {} 90 90 90",
         "6",
         inv::Plain,
         [] { return densmap::Map.cell.Lengths(3); },
         nullptr,
         {},
         {"abc"}},
        {"job.inp", "f000 {} 1", "12", inv::Plain, [] { return Input.F000; }, nullptr, {}, {"abc"}},
        {"job.inp", "atom O1 0.1 0.2 {}", "0.3", inv::Plain,
         [] { return Input.Input_Atoms.Atoms(1).Position(3); }},
        // A transformation of another count of numbers on its line is ignored.
        {"job.inp",
         "tran matr 1 0 0 0 1 0 0 0 {}",
         "1",
         inv::Plain,
         [] { return Input.Transform_Matrix[2][2]; },
         nullptr,
         {},
         {"abc"}},
        {"job.inp", "refl smax {}", "0.6", inv::Plain, [] { return Input.S_Max; }},
        {"job.inp", "grid 16 16 {}", "16", inv::Integer},
        {"job.inp", "scan {}", "3", inv::Integer},
        {"job.inp",
         "list dist 3.0 {}",
         "1.5",
         inv::Plain,
         [] { return Input.Dist_Min; },
         nullptr,
         {{"1.", 1.0, false}, {"1.5E0", 1.5, false}, {".5", 0.5, false}}},
    };
    inv::Check_Inventory(p, fields);
}

inv::Outcome Convert_Text_Map() {
    return inv::Boxed_Run([] {
        Input = {};
        densmap::Reset_Program_State();
        densmap::Program.Text_Map_File = "job.map";
        densmap::Program.Binary_Map_File = "job.bin";
        densmap::Convert_Text_Map_To_Binary();
        return densmap::Program.Error_Flag ? 1 : 0;
    });
}

// The one of the map's extremes that is not `other`, the other value of the line: the value a
// row of the two-value map tests.
float Other_Extreme(float other) {
    const auto& m = densmap::Map;
    return m.rho_min == other ? m.rho_max : m.rho_min;
}

// The text map's grid line and its density values, read whole or refused with the file and
// the line; no binary map written for a refused one.
TEST(Densmap_Number_Inventory, EveryNumberOfATextMapIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"job.map",
              "! a map\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\n"
              "DENSITY_MAP\n1.5 2.5\n"}};
    p.run = Convert_Text_Map;
    const std::vector<Field> fields = {
        {"job.map", "GRID 1 1 {} 0 0 0 0 0 1", "2", inv::Integer},
        {"job.map", "GRID 1 1 2 0 0 0 0 0 {}", "1", inv::Integer},
        // The value of each row is the extreme of the map that the other value is not; commas
        // separate values too.
        {"job.map", "1.5 {}", "2.5", inv::List, [] { return Other_Extreme(1.5f); }},
        {"job.map", "{} 2.5", "1.5", inv::List, [] { return Other_Extreme(2.5f); }},
    };
    inv::Check_Inventory(p, fields);
}

}  // namespace
