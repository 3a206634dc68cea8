// Every numeric field of densica's inputs in one table: the directives of the .inp file (cell,
// F000 and scale, atoms, the transformation, the reflection limits, the grid, the peak count,
// the distance list), the reflection file and the atom file. Each damaged form of a number is
// refused with the file and the line, status 1, every output of the run before left as it was;
// each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "densica.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using densica::State;
using inv::Field;

inv::Outcome Run_Densica() {
    return inv::Console_Run([] { return densica::Run_Densica({"job.inp"}); });
}

const std::string Fou = "1 0 0 4 4 0\n0 1 0 3 3 90\n0 0 1 2 2 45\n1 1 0 1 1 0\n";

TEST(Densica_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"job.inp",
              "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\n"
              "f000 12 1\ntran matr 1 0 0 0 1 0 0 0 1\nrefl smax 0.6\ngrid 16 16 16\nscan 3\n"
              "list dist 3.0 1.5\natom O1 0.1 0.2 0.3\nfile bin\n"},
             {"job.fou", Fou}};
    p.run = Run_Densica;
    const std::vector<number_forms::Valid> edges = {
        {"6.", 6.0, false}, {"6.5E0", 6.5, false}, {"-.5", -0.5, false}, {"6.0", 6.0, false}};
    const std::vector<Field> fields = {
        {"job.inp", "cell {} 6 6 90 90 90", "6", inv::Plain, [] { return State.Cell.Lengths(1); },
         [](double v) { return v > 0; }, edges},
        {"job.inp",
         "cell 6 6 6 90 90 {}",
         "90",
         inv::Plain,
         [] { return State.Cell.Angles(3); },
         nullptr,
         {{"90.", 90.0, false}, {"1.2E2", 120.0, false}, {"95.5", 95.5, false}}},
        {"job.inp", "f000 {} 1", "12", inv::Plain, [] { return State.F000; }},
        {"job.inp", "f000 12 {}", "1", inv::Plain, [] { return State.Scale; }},
        {"job.inp", "tran matr 1 0 0 0 1 0 0 0 {}", "1", inv::Plain, [] { return State.U[2][2]; }},
        {"job.inp",
         "refl smax {}",
         "0.6",
         inv::Plain,
         nullptr,
         nullptr,
         {{".6", 0.6, false}, {"5.E-1", 0.5, false}, {"0.55", 0.55, false}}},
        {"job.inp", "grid 16 16 {}", "16", inv::Integer},
        {"job.inp", "scan {}", "3", inv::Integer},
        {"job.inp",
         "list dist 3.0 {}",
         "1.5",
         inv::Plain,
         [] { return State.Dmin; },
         nullptr,
         {{"1.", 1.0, false}, {"1.5E0", 1.5, false}, {".5", 0.5, false}}},
        {"job.inp", "atom O1 0.1 0.2 {}", "0.3", inv::Plain,
         [] { return State.Atoms.Atoms(1).Position(3); }},
        // The reflections, in the default columns h k l fo fc phase.
        {"job.fou", "0 {} 0 3 3 90", "1", inv::Integer},
        {"job.fou", "0 1 0 {} 3 90", "3", inv::Plain},
        {"job.fou", "0 1 0 3 3 {}", "90", inv::Plain},
    };
    inv::Check_Inventory(p, fields);
    // The atom file, which the directive names in place of atom directives.
    inv::Program a = p;
    a.job["job.inp"] =
        "titl inventory map\ncell 6 6 6 90 90 90\nspgr P 1\nfile fou job.fou\nfour fobs\n"
        "f000 12 1\nscan 3\nfile atom job.atm\nfile bin\n";
    a.job["job.atm"] = "O1 0.1 0.2 0.3\nO2 0.5 0.5 0.5 1.0\n";
    inv::Check_Inventory(a, {{"job.atm", "O1 0.1 0.2 {}", "0.3", inv::Plain,
                              [] { return State.Atoms.Atoms(1).Position(3); }},
                             {"job.atm", "O2 0.5 0.5 0.5 {}", "1.0", inv::Plain}});
}

}  // namespace
