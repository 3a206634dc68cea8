#include <gtest/gtest.h>

#include <cmath>

#include "formats/formats_cif.h"
#include "formats_test_support.h"

using namespace quarnel;
using formats_test::Lines_Of;

namespace {

TEST(CIF_Items, Cell_Symbols_Wave_Z_Formula_And_Title) {
    int first = 1;
    Vec6 cell, sigma;
    Get_CIF_Cell(Lines_Of({"_cell_angle_beta 95.2", "_cell_length_a 10.5(1)", "_cell_length_b ?",
                           "_cell_angle_gamma 120 121"}),
                 first, 4, cell, &sigma);
    const float want[6] = {10.5f, 1.0f, 1.0f, 90.0f, 95.2f, 90.0f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(cell(k + 1), want[k]);
    EXPECT_NEAR(sigma(1), 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(sigma(5), 0.0f);

    struct Symbol_Case {
        std::vector<std::string> lines;
        const char* hm;
    };
    const Symbol_Case symbols[] = {
        {{"_symmetry_space_group_name_H-M 'R -3 m R'"}, "R -3 m :R"},
        {{"_symmetry_space_group_name_H-M 'P n n n S'"}, "P n n n"},
        {{"_symmetry_space_group_name_H-M 'P n n n Z1'"}, "P n n n :1"},
        {{"_symmetry_space_group_name_H-M 'R -3 m HS'"}, "R -3 m"},
        {{"_symmetry_space_group_name_H-M 'P 21/c'"}, "P 21/c"},
        {{"_symmetry_space_group_name_H-M P21/c"}, ""},
        {{"_symmetry_space_group_name_H-M", "'P n m a'"}, "P n m a"},
        {{"data_x", "_space_group_name_H-M_alt 'F d -3 m S'"}, "F d -3 m"},
        {{"_SYMMETRY_SPACE_GROUP_NAME_H-M '?'"}, "?"},
        {{"_symmetry_space_group_name_H-M ?"}, ""},
        // Without the item, the line after the block's first line is not taken for its value.
        {{"data_x", "_audit_creation_method 'by hand'"}, ""},
        {{"_symmetry_space_group_name_H-M 'P 21/c 1 1 1 1 1 1 1'"}, ""},
    };
    for (const Symbol_Case& c : symbols) {
        SCOPED_TRACE(c.lines.back());
        std::string hm;
        first = 1;
        Get_CIF_HM(Lines_Of(c.lines), first, static_cast<int>(c.lines.size()), hm);
        EXPECT_EQ(hm, c.hm);
    }
    std::string hall;
    first = 1;
    Get_CIF_Hall(Lines_Of({"_space_group_name_Hall '-P 2ybc'"}), first, 1, hall);
    EXPECT_EQ(hall, "-P 2ybc");

    struct Number_Case {
        const char* line;
        float wave;
        int z;
    };
    const Number_Case numbers[] = {{"_diffrn_radiation_wavelength 1.5406", 1.5406f, 0},
                                   {"_diffrn_radiation_wavelength 1.5406(1)", 0.71073f, 0},
                                   {"_diffrn_radiation_wavelength 1.5406 1.5444", 0.71073f, 0},
                                   {"_cell_formula_units_Z 4", 0.71073f, 4},
                                   {"_cell_formula_units_Z 4.0", 0.71073f, 4},
                                   {"_cell_formula_units_Z ?", 0.71073f, 0}};
    for (const Number_Case& c : numbers) {
        SCOPED_TRACE(c.line);
        float wave;
        int z;
        first = 1;
        Get_CIF_Wave(Lines_Of({c.line}), first, 1, wave);
        first = 1;
        Get_CIF_Z(Lines_Of({c.line}), first, 1, z);
        EXPECT_FLOAT_EQ(wave, c.wave);
        EXPECT_EQ(z, c.z);
    }

    Array<std::string, 1> species(15);
    Array<float, 1> counts(15);
    int n = 0;
    first = 1;
    Get_CIF_Formula(Lines_Of({"_chemical_formula_sum 'Ca C O3'"}), first, 1, n, species, &counts);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(species(1), "Ca");
    EXPECT_EQ(species(3), "O");
    EXPECT_FLOAT_EQ(counts(3), 3.0f);
    first = 1;
    Get_CIF_Formula(Lines_Of({"_chemical_formula_sum", "'Fe2 Se3 H12 Ca2'"}), first, 2, n, species,
                    &counts);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(species(1), "Fe");
    EXPECT_FLOAT_EQ(counts(1), 2.0f);
    EXPECT_EQ(species(2), "Se");
    EXPECT_FLOAT_EQ(counts(2), 3.0f);
    EXPECT_EQ(species(3), "H");
    EXPECT_FLOAT_EQ(counts(3), 12.0f);
    EXPECT_FLOAT_EQ(counts(4), 2.0f);
    first = 1;
    Get_CIF_Formula(Lines_Of({"_chemical_formula_sum \"Si O2\""}), first, 1, n, species, &counts);
    EXPECT_EQ(n, 0);

    std::string text;
    first = 1;
    Get_CIF_Title(Lines_Of({"_publ_section_title", ";", "Structure of a new phase", ";"}), first, 4,
                  text);
    EXPECT_EQ(text, "Structure of a new phase");
    first = 1;
    Get_CIF_ChemName(Lines_Of({"_chemical_name_common Calcite"}), first, 1, text);
    EXPECT_EQ(text, "Calcite");

    Array<std::string, 1> ops(4);
    first = 1;
    Get_CIF_Symops(Lines_Of({"loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'", "'-x, -y, -z'", "",
                             "_other 'x'"}),
                   first, 6, n, ops);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ops(2), "-x, -y, -z");
    EXPECT_EQ(first, 6);
}

std::vector<std::string> Block(const std::string& name, const std::string& label) {
    return {"data_" + name,
            "_cell_length_a 5.0",
            "_cell_length_b 6.0",
            "_cell_length_c 7.0",
            "_symmetry_space_group_name_H-M 'P m m m'",
            "loop_",
            "_atom_site_label",
            "_atom_site_fract_x",
            "_atom_site_fract_y",
            "_atom_site_fract_z",
            label + " 0.1 0.2 0.3"};
}

TEST(CIF_Structure, Data_Blocks_And_Their_Limit) {
    std::vector<std::string> texts = {"data_global", "_journal_year 2026"};
    for (int k = 1; k <= 20; ++k) {
        auto b = Block("phase" + std::to_string(k), "A" + std::to_string(k));
        texts.insert(texts.end(), b.begin(), b.end());
    }
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    auto lines = Lines_Of(texts);
    for (int k : {1, 20}) {
        Clear_Format_Error();
        Get_CIF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, k);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_EQ(atoms.Atom_Count, 1);
        EXPECT_EQ(atoms.Atoms(1).Label, "A" + std::to_string(k));
        // Pmmm: a general position, so m/M = 1.
        EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 1.0f);
        EXPECT_EQ(atoms.Atoms(1).Chem_Symbol, "A");
    }
    auto extra = Block("phase21", "A21");
    texts.insert(texts.end(), extra.begin(), extra.end());
    lines = Lines_Of(texts);
    Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
    EXPECT_EQ(Format_Error_Text, " => Too many phases in this file");
    EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST(CIF_Structure, Loop_Rows_And_The_Mended_Cases) {
    // Header names in capitals, B instead of U, a split row, a comment between rows and an
    // aniso row whose label begins another atom's label.
    const auto lines = Lines_Of({
        "data_x",
        "_cell_length_a 5.0",
        "_cell_length_b 6.0",
        "_cell_length_c 7.0",
        "_cell_angle_beta 100",
        "_symmetry_space_group_name_H-M 'P 1 2/m 1'",
        "loop_",
        "_ATOM_SITE_LABEL",
        "_atom_site_type_symbol",
        "_Atom_Site_Fract_X",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "_atom_site_occupancy",
        "_atom_site_B_iso_or_equiv",
        "C101 C 0.125",
        "0.5 0.375 0.0 1.5(1)",
        "# a comment between two rows",
        "C1011 C 0.1 0.2 0.3 1 2.0",
        "CL3 Cl 0 0 0 1 0.8",
        "loop_",
        "_atom_site_aniso_label",
        "_atom_site_aniso_U_11",
        "_atom_site_aniso_U_22",
        "_atom_site_aniso_U_33",
        "_atom_site_aniso_U_12",
        "_atom_site_aniso_U_13",
        "_atom_site_aniso_U_23",
        "C1011 0.01 0.02 0.03 0 0.005 0",
    });
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Clear_Format_Error();
    Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(atoms.Atom_Count, 3);
    const Atom_Record& c101 = atoms.Atoms(1);
    EXPECT_EQ(c101.Label, "C101");
    EXPECT_EQ(c101.Thermal_Type, "isotr");
    // Occupancy 0 in the file: a full site, m/M = 2/4 on the mirror.
    EXPECT_EQ(c101.Mult, 2);
    EXPECT_FLOAT_EQ(c101.Occ, 0.5f);
    EXPECT_NEAR(c101.Biso, 1.5, 1e-5);
    EXPECT_NEAR(c101.Biso_Std, 0.1, 1e-6);
    const Atom_Record& c1011 = atoms.Atoms(2);
    EXPECT_EQ(c1011.Thermal_Type, "aniso");
    EXPECT_EQ(c1011.Aniso_Type, "beta");
    // beta22 = 2 pi^2 U22 b*^2 with b* = 1/b in a monoclinic cell.
    EXPECT_NEAR(c1011.Aniso(2), 2 * 9.8696044 * 0.02 / 36.0, 1e-7);
    EXPECT_NEAR(c1011.Aniso_Std(2), 0.0, 1e-12);
    EXPECT_EQ(atoms.Atoms(3).Chem_Symbol, "Cl");
    EXPECT_EQ(atoms.Atoms(3).Scatt_Symbol, "Cl");
    EXPECT_EQ(atoms.Atoms(3).Mult, 1);
    EXPECT_FLOAT_EQ(atoms.Atoms(3).Occ, 0.25f);
}

TEST(CIF_Structure, Failures) {
    struct Case {
        std::vector<std::string> tail;
        const char* error;
    };
    const std::vector<std::string> head = {"_cell_length_a 5", "_cell_length_b 6",
                                           "_cell_length_c 7"};
    const Case cases[] = {
        {{"_symmetry_space_group_name_H-M 'P 1'", "_journal_year 2026"}, " Error reading atoms"},
        {{"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
          "_atom_site_fract_z", "Fe1 0 0 0"},
         " => No Space Group/No Symmetry information in this file"},
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "-x,-y,-z", "", "loop_",
          "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "Fe1 0 0 0"},
         " => No Space Group/No Symmetry information in this file"},
        {{"_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label", "_atom_site_fract_x",
          "_atom_site_fract_y", "_atom_site_fract_z", "Fe1 0 0", "_journal_year 2026"},
         " => Incomplete row at the end of the atom loop, line 11"},
        {{"_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label", "_atom_site_fract_x",
          "_atom_site_fract_y", "_atom_site_fract_z", "\"Fe1 0 0 0"},
         " => Unbalanced quotes in the atom loop at line 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> texts = head;
        texts.insert(texts.end(), c.tail.begin(), c.tail.end());
        const auto lines = Lines_Of(texts);
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Clear_Format_Error();
        Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
        EXPECT_TRUE(Format_Error);
        EXPECT_EQ(Format_Error_Text, c.error);
        EXPECT_EQ(group.Multiplicity, 0);
    }
}

}  // namespace
