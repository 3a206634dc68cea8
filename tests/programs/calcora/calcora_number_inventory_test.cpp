// Every numeric field of the files calcora reads, in one table: the structure file the
// atomistics menu loads, QKF or CIF (cell, atoms). calcora answers its menus and goes on: a
// file with a damaged number is refused with the file and the line, the structure loaded
// before stays, and no file of the folder changes; each valid form is read as its plain value.
// (The menus' typed answers are read through one parser, which the failed-runs test checks.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calcora_test_support.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

// The atomistics menu, its reading of a structure file, and out of both menus: status 0 when
// the file was read, 1 when it was refused.
inv::Outcome Load(const std::string& file) {
    inv::Outcome o;
    o.said = calcora_test::Run_Calcora("3\n2\n" + file + "\n\n\n0\n0\n\n");
    o.status = o.said.find(" => File: " + file + " successfully read!") != std::string::npos &&
                       calcora::Current_Structure.Loaded
                   ? 0
                   : 1;
    return o;
}

const auto& Atoms() {
    return calcora::Current_Structure.Atoms;
}

TEST(Calcora_Number_Inventory, EveryNumericFieldOfAStructureFileIsReadWholeOrRefused) {
    const auto edge = [](double v) { return v > 0; };
    const std::vector<number_forms::Valid> edges = {
        {"5.64(2)", 5.64, true}, {"5.", 5.0, false}, {"5.64E0", 5.64, false}, {"-.5", -0.5, false}};
    inv::Program qkf;
    qkf.job = {{"job.qkf", console_test::Read_File(std::string(TEST_DATA_DIR) + "/nacl.qkf")}};
    qkf.run = [] { return Load("job.qkf"); };
    inv::Check_Inventory(qkf,
                         {{"job.qkf", "CELL {} 5.64 5.64 90 90 90", "5.64", inv::Uncertainty,
                           [] { return calcora::Current_Structure.Cell.Lengths(1); }, edge, edges},
                          {"job.qkf", "ATOM Cl1 Cl1- 0.5 {} 0.5 0.5 1.0", "0.5", inv::Uncertainty,
                           [] { return Atoms().Atoms(2).Position(2); }},
                          {"job.qkf", "ATOM Cl1 Cl1- 0.5 0.5 0.5 {} 1.0", "0.5", inv::Uncertainty,
                           [] { return Atoms().Atoms(2).Biso; }}});
    inv::Program cif;
    cif.job = {{"job.cif",
                "data_nacl\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
                "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
                "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                "_atom_site_fract_z\nNa1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n"}};
    cif.run = [] { return Load("job.cif"); };
    inv::Check_Inventory(cif,
                         {{"job.cif", "_cell_length_b {}", "5.64", inv::Uncertainty,
                           [] { return calcora::Current_Structure.Cell.Lengths(2); }, edge, edges},
                          {"job.cif", "Cl1 Cl1- 0.5 0.5 {}", "0.5", inv::Uncertainty,
                           [] { return Atoms().Atoms(2).Position(3); }}});
}

}  // namespace
