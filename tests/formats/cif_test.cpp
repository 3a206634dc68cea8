#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_cif.h"
#include "formats/formats_loader.h"
#include "formats_test_support.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "support/shifted_origin.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"

using namespace quarnel;
using formats_test::Data_File;
using formats_test::Lines_Of;

namespace {

TEST(CIF_Items, Cell_Symbols_Wave_Z_Formula_And_Title) {
    int first = 1;
    Vec6 cell, sigma;
    // An error that an earlier reading left set does not stop the cell at its first item
    // without a number.
    Set_Format_Error(" => an earlier reading's error");
    Get_CIF_Cell(Lines_Of({"_cell_angle_beta 95.2", "_cell_length_a 10.5(1)", "_cell_length_b ?",
                           "_cell_angle_gamma 120 121"}),
                 first, 4, cell, &sigma);
    const float want[6] = {10.5f, 1.0f, 1.0f, 90.0f, 95.2f, 90.0f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(cell(k + 1), want[k]);
    EXPECT_NEAR(sigma(1), 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(sigma(5), 0.0f);
    Clear_Format_Error();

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
        // A value needs no quotes where it holds no blank.
        {{"_symmetry_space_group_name_H-M P21/c"}, "P21/c"},
        {{"_symmetry_space_group_name_H-M", "'P n m a'"}, "P n m a"},
        {{"data_x", "_space_group_name_H-M_alt 'F d -3 m S'"}, "F d -3 m"},
        {{"_SYMMETRY_SPACE_GROUP_NAME_H-M '?'"}, "?"},
        {{"_symmetry_space_group_name_H-M ?"}, ""},
        // Without the item, the line after the block's first line is not taken for its value.
        {{"data_x", "_audit_creation_method 'by hand'"}, ""},
        {{"_symmetry_space_group_name_H-M 'P 21/c 1 1 1 1 1 1 1 1'"}, "P 21/c 1 1 1 1 1 1 1"},
        {{"_symmetry_space_group_name_H-M", "# the symbol on the next line", "\"P 21/n\""},
         "P 21/n"},
        {{"_space_group_name_H-M_alt", ";", "I 41/a m d", ";"}, "I 41/a m d"},
        // A suffix after a colon is the setting already, whatever its letter.
        {{"_symmetry_space_group_name_H-M 'R -3 c:R'"}, "R -3 c:R"},
        {{"_space_group_name_H-M_alt 'R -3 c :H'"}, "R -3 c :H"},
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
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(counts(2), 2.0f);
    first = 1;
    Get_CIF_Formula(Lines_Of({"_chemical_formula_sum ?"}), first, 1, n, species, &counts);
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
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,-y,-z", "loop_",
          "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "Fe1 0 0 0"},
         " => Unbalanced quotes or an incomplete row in the symmetry operators at line 7"},
        {{"loop_", "_space_group_symop_id", "_space_group_symop_operation_xyz", "1 x,y,z 2",
          "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
          "_atom_site_fract_z", "Fe1 0 0 0"},
         " => Unbalanced quotes or an incomplete row in the symmetry operators at line 8"},
        // A shear is no symmetry operation of a lattice, and no symbol stands in for it.
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "x+y,y,z", "loop_", "_atom_site_label",
          "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Fe1 0 0 0"},
         " => The space group given by the operators at line 6 could not be built: "},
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
        EXPECT_EQ(Format_Error_Text.substr(0, std::string_view(c.error).size()), c.error);
        EXPECT_EQ(group.Multiplicity, 0);
    }
}

// The block of the table tests of the numbers: a cell of edges 5.1(1), 5.2, 5.3 and right angles
// (lines 2 to 7), P 1, the oxidation number 3 of type Fe on line 12, the atom rows of Fe1 and O1
// on lines 21 and 22 (x, y, z, occupancy, U), and O1's tensor on line 31.
std::vector<std::string> Refusals_Block() {
    return {
        "data_refusals",
        "_cell_length_a 5.1(1)",
        "_cell_length_b 5.2",
        "_cell_length_c 5.3",
        "_cell_angle_alpha 90",
        "_cell_angle_beta 90",
        "_cell_angle_gamma 90",
        "_symmetry_space_group_name_H-M 'P 1'",
        "loop_",
        "_atom_type_symbol",
        "_atom_type_oxidation_number",
        "Fe 3",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "_atom_site_occupancy",
        "_atom_site_U_iso_or_equiv",
        "Fe1 Fe 0.1 0.2 0.3 1.0 0.01",
        "O1 O 0.4 0.5 0.6 1.0 0.02",
        "loop_",
        "_atom_site_aniso_label",
        "_atom_site_aniso_U_11",
        "_atom_site_aniso_U_22",
        "_atom_site_aniso_U_33",
        "_atom_site_aniso_U_12",
        "_atom_site_aniso_U_13",
        "_atom_site_aniso_U_23",
        "O1 0.01 0.02 0.03 0 0 0",
    };
}

// A value a block leaves out, or gives as "?" (unknown) or "." (inapplicable), is a value that is
// missing, never 0 or 1: a cell edge and a coordinate are required, and their absence is refused
// with the item; an angle takes the dictionary's 90 degrees, an occupancy the full site (as does
// one of 0 or below), a displacement 0 and an oxidation number the charge of the type symbol.
// An item of two values where one is wanted is refused too, as a number read in part would be.
TEST(CIF_Structure, Values_That_Are_Missing) {
    // A monoclinic cell, so that an angle of 90 degrees is the default, and a type symbol that
    // tells the charge 3 with its oxidation number 2.
    std::vector<std::string> base = Refusals_Block();
    base[5] = "_cell_angle_beta 95";
    base[11] = "Fe3+ 2";
    base[20] = "Fe1 Fe3+ 0.1 0.2 0.3 0.5 0.01";
    struct Case {
        int line;             // the line written, from 1; 0: the line left out
        std::string text;     // its text
        std::string refusal;  // the error, "" when the block is read
        std::function<double(const formats_test::Structure&)> value = {};
        double want = 0;
    };
    using S = formats_test::Structure;
    const auto a = [](const S& s) { return s.cell.Lengths(1); };
    const auto beta = [](const S& s) { return s.cell.Angles(2); };
    const auto occ = [](const S& s) { return s.atoms.Atoms(1).Occ; };
    const auto biso = [](const S& s) { return s.atoms.Atoms(1).Biso; };
    const std::string a_missing = " => The item _cell_length_a in line 2 has no value: ";
    const std::string z_missing = " => The item _atom_site_fract_z in line 21 has no value: ";
    const Case cases[] = {
        {2, "_cell_length_a ?", a_missing + "_cell_length_a ?"},
        {2, "_cell_length_a .", a_missing + "_cell_length_a ."},
        {2, "_cell_length_a", a_missing + "_cell_length_a"},
        {0, "", " => The item _cell_length_a is missing"},
        {2, "_cell_length_a 1e", " => The word 1e in line 2 is not a number: _cell_length_a 1e"},
        {2, "_cell_length_a 5.1 5.2",
         " => The item _cell_length_a in line 2 has more than one value: _cell_length_a 5.1 5.2"},
        {2, "_cell_length_a 0",
         " => The cell needs finite edges above 0 and angles between 0 and 180 degrees (line 2): "
         "_cell_length_a 0"},
        {2, "_cell_length_a +5.25", "", a, 5.25},
        {6, "_cell_angle_beta ?", "", beta, 90},
        {6, "_cell_angle_beta .", "", beta, 90},
        {0, "", "", beta, 90},
        {6, "_cell_angle_beta 95 96",
         " => The item _cell_angle_beta in line 6 has more than one value: _cell_angle_beta 95 96"},
        {6, "_cell_angle_beta 180",
         " => The cell needs finite edges above 0 and angles between 0 and 180 degrees (line 6): "
         "_cell_angle_beta 180"},
        {21, "Fe1 Fe3+ 0.1 0.2 ? 0.5 0.01", z_missing + "Fe1 Fe3+ 0.1 0.2 ? 0.5 0.01"},
        {21, "Fe1 Fe3+ 0.1 0.2 . 0.5 0.01", z_missing + "Fe1 Fe3+ 0.1 0.2 . 0.5 0.01"},
        {21, "Fe1 Fe3+ 0.1 0.2 0.3 ? 0.01", "", occ, 1.0},
        {21, "Fe1 Fe3+ 0.1 0.2 0.3 . 0.01", "", occ, 1.0},
        {21, "Fe1 Fe3+ 0.1 0.2 0.3 0 0.01", "", occ, 1.0},
        {21, "Fe1 Fe3+ 0.1 0.2 0.3 -0.5 0.01", "", occ, 1.0},
        {21, "Fe1 Fe3+ 0.1 0.2 0.3 0.5 ?", "", biso, 0.0},
        {21, "Fe1 Fe3+ 0.1 0.2 0.3 0.5 .", "", biso, 0.0},
        {12, "Fe3+ .", "", [](const S& s) { return s.atoms.Atoms(1).Charge; }, 3.0},
        {12, "Fe3+ ?", "", [](const S& s) { return s.atoms.Atoms(1).Charge; }, 3.0},
        // A coordinate is at most 1000 in magnitude, as every structure reader takes one.
        {21, "Fe1 Fe3+ 1000 0.2 0.3 0.5 0.01", "",
         [](const S& s) { return s.atoms.Atoms(1).Position(1); }, 1000},
        {21, "Fe1 Fe3+ 0.1 -1000.5 0.3 0.5 0.01",
         " => Atom Fe1: a coordinate is not a finite number of at most 1000 in magnitude "
         "(line 21): Fe1 Fe3+ 0.1 -1000.5 0.3 0.5 0.01"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts = base;
        const int written = c.line > 0 ? c.line : c.refusal.empty() ? 6 : 2;
        if (c.line > 0)
            texts[static_cast<std::size_t>(written - 1)] = c.text;
        else
            texts.erase(texts.begin() + (written - 1));
        SCOPED_TRACE(c.line > 0 ? c.text : "without line " + std::to_string(written));
        const auto lines = Lines_Of(texts);
        S s;
        Clear_Format_Error();
        Get_CIF_Structure(lines, lines.size(), s.cell, s.group, s.atoms);
        if (!c.refusal.empty()) {
            EXPECT_EQ(Format_Error_Text, c.refusal);
            continue;
        }
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_NEAR(c.value(s), c.want, 1e-5);
    }
}

// Whether every operator of one group is one of the other's, translations modulo whole cells.
bool Same_Operators(const SpaceGroup_Record& a, const SpaceGroup_Record& b) {
    if (a.Multiplicity != b.Multiplicity || a.Multiplicity <= 0) return false;
    for (int i = 1; i <= a.Multiplicity; ++i) {
        bool found = false;
        for (int j = 1; j <= b.Multiplicity && !found; ++j) {
            if (!(a.Operators(i).Rotation == b.Operators(j).Rotation)) continue;
            found = true;
            for (int k = 1; k <= 3; ++k) {
                const float d = a.Operators(i).Translation(k) - b.Operators(j).Translation(k);
                found = found && std::fabs(d - std::round(d)) < 1e-4f;
            }
        }
        if (!found) return false;
    }
    return true;
}

SpaceGroup_Record Group_Of_Hall(const char* hall) {
    SpaceGroup_Record g;
    Set_SpaceGroup(hall, g, nullptr, std::nullopt, "HAL");
    EXPECT_FALSE(Symmetry_Error) << hall << Symmetry_Error_Text;
    return g;
}

// A block whose symbol item is `item 'symbol'`, with an operator loop when `ops` has any.
// Every number of the cell, atom-site and aniso items the structure reader takes, and the
// wavelength, Z and formula counts of the item readers, with each number that is not finite
// (and for Z, an integer, one beyond 32 bits), each damaged form of a number and each valid one
// in its place: the reader's error names the number, the line and its text, where it would read
// the digits before the fault or no value; a valid form is read as its plain value, or refused
// where the cell's range does not take it. The good value in the same place is read.
TEST(CIF_Structure, Every_Number_Is_Read_Whole_Or_Refused_With_Its_Line) {
    const std::vector<std::string> base = Refusals_Block();
    constexpr double Pi = 3.14159265358979;
    using formats_test::Structure;
    // Every value may carry its uncertainty. A "." is a CIF null, which each item reads by its
    // own rule (CIF_Structure.Values_That_Are_Missing).
    const std::vector<std::string> null = {"."};
    const std::vector<number_fields::Field<Structure>> fields = {
        {3,
         "_cell_length_b {}",
         "6.25",
         6.25,
         [](auto& s) { return s.cell.Lengths(2); },
         false,
         true,
         formats_test::Edge_Range,
         {},
         null},
        {6,
         "_cell_angle_beta {}",
         "95.5",
         95.5,
         [](auto& s) { return s.cell.Angles(2); },
         false,
         true,
         formats_test::Angle_Range,
         {},
         null},
        {2,
         "_cell_length_a {}(2)",
         "5.5",
         5.5,
         [](auto& s) { return s.cell.Lengths(1); },
         false,
         true,
         {},
         {},
         number_fields::Every_Form()},
        {12,
         "Fe {}",
         "2",
         2,
         [](auto& s) { return s.atoms.Atoms(1).Charge; },
         false,
         true,
         {},
         {},
         null},
        {21,
         "Fe1 Fe {} 0.2 0.3 1.0 0.01",
         "0.125",
         0.125,
         [](auto& s) { return s.atoms.Atoms(1).Position(1); },
         false,
         true,
         {},
         {},
         null},
        {21,
         "Fe1 Fe 0.1 0.2 {} 1.0 0.01",
         "0.375",
         0.375,
         [](auto& s) { return s.atoms.Atoms(1).Position(3); },
         false,
         true,
         {},
         {},
         null},
        // An occupancy of 0 or below is a full site, 1 in P 1.
        {21,
         "Fe1 Fe 0.1 0.2 0.3 {} 0.01",
         "0.5",
         0.5,
         [](auto& s) { return s.atoms.Atoms(1).Occ; },
         false,
         true,
         {},
         [](double x) { return x < 1e-5 ? 1.0 : x; },
         null},
        {21,
         "Fe1 Fe 0.1 0.2 0.3 1.0 {}",
         "0.05",
         8 * Pi * Pi * 0.05,
         [](auto& s) { return s.atoms.Atoms(1).Biso; },
         false,
         true,
         {},
         {},
         null},
        // U33 as beta33 = 2 pi^2 U33 c*^2 of the orthogonal cell.
        {31,
         "O1 0.01 0.02 {} 0 0 0",
         "0.04",
         2 * Pi * Pi * 0.04 / (5.3 * 5.3),
         [](auto& s) { return s.atoms.Atoms(2).Aniso(3); },
         false,
         true,
         {},
         {},
         null},
    };
    number_fields::Check_Fields(base, fields,
                                formats_test::Structure_Read(2,
                                                             [](auto& lines, Structure& s) {
                                                                 Get_CIF_Structure(
                                                                     lines, lines.size(), s.cell,
                                                                     s.group, s.atoms);
                                                             }),
                                formats_test::Format_Refusal);

    // The item readers: a wavelength written with its uncertainty is no plain number and leaves
    // the default (as does the null "."), a wavelength lies above 0, Z is an integer (4.0 is 4;
    // "." and one written with its uncertainty give 0), and a formula's count
    // follows its element's symbol (a form that begins with a sign, or a word, is read as part
    // of the symbol there).
    using Item = number_fields::Field<float>;
    const auto self = [](float x) { return x; };
    const std::vector<Item> items = {
        {2,
         "_diffrn_radiation_wavelength {}",
         "1.5406",
         1.5406,
         self,
         false,
         true,
         formats_test::Edge_Range,
         [](double x) { return x == 1.234 || x == 0.5 ? 0.71073 : x; },
         {"."}},
        {2,
         "_cell_formula_units_Z {}",
         "4",
         4,
         self,
         true,
         false,
         {},
         {},
         {".", "1.234(5)", ".5(12)"}},
        {2,
         "_chemical_formula_sum 'Fe O{}'",
         "1.5",
         1.5,
         self,
         false,
         false,
         {},
         {},
         {"-", "+-1", "nan", "inf", "abc", "-.5", "NaN", "Inf", "-Inf"}},
    };
    const auto read_item = [](const std::vector<std::string>& texts,
                              float& value) -> std::optional<std::string> {
        const auto l = Lines_Of(texts);
        int first = 1;
        Clear_Format_Error();
        if (texts[1].starts_with("_diffrn")) {
            Get_CIF_Wave(l, first, 2, value);
        } else if (texts[1].starts_with("_cell")) {
            int z = 0;
            Get_CIF_Z(l, first, 2, z);
            value = static_cast<float>(z);
        } else {
            int count = 0;
            Array<std::string, 1> species(4);
            Array<float, 1> counts(4);
            Get_CIF_Formula(l, first, 2, count, species, &counts);
            value = count == 2 ? counts(2) : -1.0f;
        }
        if (Format_Error) return Format_Error_Text;
        return std::nullopt;
    };
    number_fields::Check_Fields(
        std::vector<std::string>{"data_items", ""}, items, read_item,
        [](const std::string& number, const Item& f, const std::string& line,
           number_fields::Refused why) {
            if (why == number_fields::Refused::Out_Of_Range)
                return " => The wavelength is not a finite number above 0 (line 2): " + line;
            // The formula's word is the element with its count; a count that is not finite is
            // named alone.
            const bool formula = f.text.find("formula_sum") != std::string::npos &&
                                 why != number_fields::Refused::Not_Finite;
            return " => " +
                   number_fields::Refusal(formula ? "O" + number : number, f.line, line, why);
        });
}

std::vector<std::string> Symbol_Block(const std::string& item, const std::string& symbol,
                                      const SpaceGroup_Record* ops) {
    // An R symbol on the axes it names: rhombohedral ones for ":R", hexagonal ones otherwise,
    // the letters of either case.
    const bool r_symbol = symbol.starts_with("R") || symbol.starts_with("r");
    const bool rhombohedral = r_symbol && (symbol.ends_with(":R") || symbol.ends_with(":r"));
    std::vector<std::string> texts = {"data_x", "_cell_length_a 5.1", "_cell_length_b 5.1",
                                      rhombohedral ? "_cell_length_c 5.1" : "_cell_length_c 13.9",
                                      item + " '" + symbol + "'"};
    if (rhombohedral)
        texts.insert(texts.end(),
                     {"_cell_angle_alpha 55.3", "_cell_angle_beta 55.3", "_cell_angle_gamma 55.3"});
    else if (r_symbol)
        texts.push_back("_cell_angle_gamma 120");
    if (ops) {
        texts.insert(texts.end(), {"loop_", "_space_group_symop_operation_xyz"});
        for (int k = 1; k <= ops->Multiplicity; ++k)
            texts.push_back("'" + std::string(Trimmed(ops->Operator_Texts(k))) + "'");
        texts.push_back("");
    }
    texts.insert(texts.end(), {"loop_", "_atom_site_label", "_atom_site_fract_x",
                               "_atom_site_fract_y", "_atom_site_fract_z", "Al1 0 0 0.352"});
    return texts;
}

// Setting suffixes as other programs write them, read to the operators of their setting, with
// the operator loop of the file or without; a symbol that cannot be read gives way to the
// file's operators with a warning, and fails where the file has none.
TEST(CIF_Structure, Setting_Suffixes_With_And_Without_Operator_Loops) {
    struct Case {
        const char* item;
        const char* symbol;
        const char* hall;
    };
    const char* hm = "_symmetry_space_group_name_H-M";
    const char* alt = "_space_group_name_H-M_alt";
    const Case cases[] = {
        {hm, "R -3 c:H", "-R 3 2\"c"},
        {alt, "R -3 c :H", "-R 3 2\"c"},
        {hm, "R -3 c:R", "-P 3* 2n"},
        {alt, "R -3 c :R", "-P 3* 2n"},
        {hm, "R -3 c", "-R 3 2\"c"},
        {hm, "F d -3 m:2", "-F 4vw 2vw 3"},
        {alt, "F d -3 m :2", "-F 4vw 2vw 3"},
        {hm, "F d -3 m:1", "F 4d 2 3 -1d"},
        {alt, "F d -3 m :1", "F 4d 2 3 -1d"},
        {hm, "P n n n S", "-P 2ab 2bc"},
        // The letters of the axes in lower case name the same settings.
        {hm, "R -3 c:r", "-P 3* 2n"},
        {alt, "r -3 c :h", "-R 3 2\"c"},
        {hm, "R 3 m :r", "P 3* -2"},
        {alt, "R 3 m:h", "R 3 -2\""},
    };
    for (const Case& c : cases) {
        const SpaceGroup_Record want = Group_Of_Hall(c.hall);
        for (const SpaceGroup_Record* ops :
             {static_cast<const SpaceGroup_Record*>(nullptr), &want}) {
            SCOPED_TRACE(std::string(c.symbol) + (ops ? " with its operators" : " alone"));
            const auto lines = Lines_Of(Symbol_Block(c.item, c.symbol, ops));
            Cell_Type cell;
            SpaceGroup_Record group;
            Atom_List_Record atoms;
            Clear_Format_Error();
            Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
            ASSERT_FALSE(Format_Error) << Format_Error_Text;
            EXPECT_FALSE(Format_Warning) << Format_Warning_Text;
            EXPECT_TRUE(Same_Operators(group, want));
            ASSERT_EQ(atoms.Atom_Count, 1);
            EXPECT_EQ(atoms.Atoms(1).Mult, Calc_Site_Multiplicity(atoms.Atoms(1).Position, want));
        }
    }

    const SpaceGroup_Record corundum = Group_Of_Hall("-R 3 2\"c");
    for (const SpaceGroup_Record* ops :
         {&corundum, static_cast<const SpaceGroup_Record*>(nullptr)}) {
        const auto lines = Lines_Of(Symbol_Block(hm, "R -3 c :X", ops));
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Clear_Format_Error();
        Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
        if (ops) {
            ASSERT_FALSE(Format_Error) << Format_Error_Text;
            EXPECT_TRUE(Format_Warning);
            const std::string said =
                "line 5: the space group \"R -3 c :X\" cannot be read, the file's symmetry "
                "operators are used (";
            EXPECT_EQ(Format_Warning_Text.substr(0, said.size()), said);
            EXPECT_TRUE(Same_Operators(group, corundum));
        } else {
            EXPECT_TRUE(Format_Error);
            const std::string said = " => The space group \"R -3 c :X\" could not be built: ";
            EXPECT_EQ(Format_Error_Text.substr(0, said.size()), said);
            EXPECT_EQ(group.Multiplicity, 0);
        }
    }
}

// Data names written with a dot, as CIF-2 and several programs write them, read as their
// underscore forms; the lines of a text field stay values.
TEST(CIF_Structure, Dotted_Data_Names) {
    const auto lines = Lines_Of({
        "data_silicon",
        "_publ_section_title",
        ";",
        "_cell.length_a 99 is a line of the title",
        ";",
        "_cell.length_a 5.4307(2)",
        "_cell.length_b 5.4307(2)",
        "_cell.length_c 5.4307(2)",
        "_space_group.name_H-M_alt 'F d -3 m :1'",
        "loop_",
        "_atom_site.label",
        "_atom_site.type_symbol",
        "_atom_site.fract_x",
        "_atom_site.fract_y",
        "_atom_site.fract_z",
        "_atom_site.U_iso_or_equiv",
        "Si1 Si 0 0 0 0.0051(3)",
        "loop_",
        "_atom_site_aniso.label",
        "_atom_site_aniso.U_11",
        "_atom_site_aniso.U_22",
        "_atom_site_aniso.U_33",
        "_atom_site_aniso.U_12",
        "_atom_site_aniso.U_13",
        "_atom_site_aniso.U_23",
        "Si1 0.0051(3) 0.0051(3) 0.0051(3) 0 0 0",
    });
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Clear_Format_Error();
    Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(cell.Lengths(i), 5.4307f);
        EXPECT_NEAR(cell.Lengths_Std(i), 0.0002f, 1e-9);
    }
    EXPECT_EQ(group.Number, 227);
    EXPECT_EQ(group.Multiplicity, 192);
    ASSERT_EQ(atoms.Atom_Count, 1);
    EXPECT_EQ(atoms.Atoms(1).Label, "Si1");
    EXPECT_EQ(atoms.Atoms(1).Mult, 8);
    EXPECT_EQ(atoms.Atoms(1).Thermal_Type, "aniso");
    // beta11 = 2 pi^2 a*^2 U11 with a* = 1/a, its uncertainty alike.
    EXPECT_NEAR(atoms.Atoms(1).Aniso(1), 2 * 9.8696044 * 0.0051 / (5.4307 * 5.4307), 1e-8);
    EXPECT_NEAR(atoms.Atoms(1).Aniso_Std(1), 2 * 9.8696044 * 0.0003 / (5.4307 * 5.4307), 1e-9);

    // The single-item readers take the same names.
    int first = 1;
    Vec6 values;
    Get_CIF_Cell(lines, first, lines.size(), values);
    EXPECT_FLOAT_EQ(values(1), 5.4307f);
    std::string hm;
    first = 1;
    Get_CIF_HM(lines, first, lines.size(), hm);
    EXPECT_EQ(hm, "F d -3 m :1");
}

// A data name with a character glued to it that no data name holds (a byte-order mark, a line
// or paragraph separator, a no-break space, a lone byte of another encoding) is no name any
// reader knows: every tag of the block, in a loop or as an item, so spoilt makes each reader
// refuse the block naming its line and the byte, where the column or item was dropped without a
// word (every U_iso read as 0, the labels made Atom1, Atom2).
TEST(CIF_Structure, Data_Names_Holding_A_Foreign_Character_Are_Refused_With_Their_Line) {
    const std::vector<std::string> good = {
        "data_x",
        "_publ_section_title 'glued names'",
        "_cell_length_a 5.0",
        "_cell_length_b 6.0",
        "_cell_length_c 7.0",
        "_cell_formula_units_Z 2",
        "_diffrn_radiation_wavelength 1.5406",
        "_chemical_formula_sum 'Na Cl'",
        "_symmetry_space_group_name_H-M 'P m m m'",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "_atom_site_U_iso_or_equiv",
        "_atom_site_occupancy",
        "Na1 Na 0.1 0.2 0.3 0.0125 1",
        "Cl1 Cl 0.5 0.5 0.5 0.0250 1",
    };
    auto lines = Lines_Of(good);
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Get_CIF_Structure(lines, lines.size(), cell, group, atoms);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(atoms.Atom_Count, 2);
    EXPECT_EQ(atoms.Atoms(2).Label, "Cl1");
    EXPECT_NEAR(atoms.Atoms(2).Biso, 78.95683f * 0.025f, 1e-5f);
    const struct {
        const char* name;
        std::string bytes;
        const char* hex;
    } glued[] = {
        {"a byte-order mark", "\xEF\xBB\xBF", "0xEF"},
        {"a line separator", "\xE2\x80\xA8", "0xE2"},
        {"a paragraph separator", "\xE2\x80\xA9", "0xE2"},
        {"a no-break space", "\xC2\xA0", "0xC2"},
        {"a Latin-1 byte", "\xE9", "0xE9"},
        {"a delete", "\x7F", "0x7F"},
    };
    using Reader = std::function<void(const Array<std::string, 1>&)>;
    const std::vector<std::pair<const char*, Reader>> readers = {
        {"structure",
         [&](const Array<std::string, 1>& l) {
             Get_CIF_Structure(l, l.size(), cell, group, atoms);
         }},
        {"atoms",
         [&](const Array<std::string, 1>& l) {
             int first = 1, count = 0;
             Get_CIF_Atoms(l, first, l.size(), count, atoms);
         }},
        {"cell",
         [](const Array<std::string, 1>& l) {
             int first = 1;
             Vec6 v;
             Get_CIF_Cell(l, first, l.size(), v);
         }},
        {"title",
         [](const Array<std::string, 1>& l) {
             int first = 1;
             std::string t;
             Get_CIF_Title(l, first, l.size(), t);
         }},
        {"Z",
         [](const Array<std::string, 1>& l) {
             int first = 1, z = 0;
             Get_CIF_Z(l, first, l.size(), z);
         }},
        {"wavelength",
         [](const Array<std::string, 1>& l) {
             int first = 1;
             float w = 0;
             Get_CIF_Wave(l, first, l.size(), w);
         }},
        {"formula",
         [](const Array<std::string, 1>& l) {
             int first = 1, n = 0;
             Array<std::string, 1> species(4);
             Get_CIF_Formula(l, first, l.size(), n, species);
         }},
        {"Hermann-Mauguin",
         [](const Array<std::string, 1>& l) {
             int first = 1;
             std::string hm;
             Get_CIF_HM(l, first, l.size(), hm);
         }},
        {"Hall",
         [](const Array<std::string, 1>& l) {
             int first = 1;
             std::string hall;
             Get_CIF_Hall(l, first, l.size(), hall);
         }},
        {"operators",
         [](const Array<std::string, 1>& l) {
             int first = 1, n = 0;
             Array<std::string, 1> ops(4);
             Get_CIF_Symops(l, first, l.size(), n, ops);
         }},
    };
    for (std::size_t at = 0; at < good.size(); ++at) {
        if (good[at].front() != '_') continue;
        const std::size_t end = good[at].find(' ');
        const std::size_t column = (end == std::string::npos ? good[at].size() : end) + 1;
        for (const auto& g : glued) {
            std::vector<std::string> texts = good;
            texts[at].insert(column - 1, g.bytes);
            lines = Lines_Of(texts);
            const std::string said = " => The data name in line " + std::to_string(at + 1) +
                                     " holds a character that no data name holds (the byte " +
                                     g.hex + " at column " + std::to_string(column) +
                                     "): " + texts[at];
            for (const auto& [what, read] : readers) {
                SCOPED_TRACE(texts[at] + " (" + g.name + "), the " + what + " reader");
                Clear_Format_Error();
                read(lines);
                EXPECT_TRUE(Format_Error);
                EXPECT_EQ(Format_Error_Text, said);
            }
        }
    }
}

namespace origin_cases {

using origin_test::Exact_Op;

// The distances from atom `a` to its neighbours up to dmax, by the library's neighbour search
// over the whole group, sorted.
std::vector<float> Neighbour_Distances(const Cell_Type& cell, const SpaceGroup_Record& group,
                                       const Atom_List_Record& atoms, int a, float dmax) {
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, group.Multiplicity, dmax, slots);
    Fill_Coordination_Arrays(slots, dmax, cell, group, atoms);
    EXPECT_FALSE(Geometry_Error) << Geometry_Error_Text;
    std::vector<float> d;
    for (int k = 1; k <= Coordination_Arrays.Neighbour_Count(a); ++k)
        d.push_back(Coordination_Arrays.Neighbour_Distance(k, a));
    Free_Coordination_Arrays();
    std::sort(d.begin(), d.end());
    return d;
}

struct Read_Structure {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
};

Read_Structure Load(const std::string& file) {
    Read_Structure s;
    Load_Crystal_Structure(file, s.cell, s.group, s.atoms, "CIF");
    return s;
}

Read_Structure Read_Text(const std::vector<std::string>& texts) {
    Read_Structure s;
    const auto lines = Lines_Of(texts);
    Clear_Format_Error();
    Get_CIF_Structure(lines, lines.size(), s.cell, s.group, s.atoms);
    return s;
}

// Crystallographic databases write silicon and anatase in origin choice 1 with a symbol that
// names no origin choice: the operators hold, the symbol is reported, and the distances are
// those of the structures (worked out here from the cell and the coordinates).
TEST(CIF_Structure, Origin_Choice_1_Of_Silicon_And_Anatase_Comes_From_Their_Operators) {
    const Read_Structure si = Load(Data_File("silicon_origin_1.cif"));
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_TRUE(Format_Warning);
    const std::string said = "line 10: the space group \"F d -3 m\" does not have the file's";
    EXPECT_NE(Format_Warning_Text.find(said), std::string::npos) << Format_Warning_Text;
    SpaceGroup_Record origin_1;
    Set_SpaceGroup("F d -3 m:1", origin_1);
    EXPECT_TRUE(Same_Operator_Set(si.group, origin_1));
    EXPECT_EQ(si.group.HM_Symbol, "F d -3 m:1");
    ASSERT_EQ(si.atoms.Atom_Count, 1);
    // 8a: a site fraction of 8/192 for a full site.
    EXPECT_EQ(si.atoms.Atoms(1).Mult, 8);
    EXPECT_NEAR(si.atoms.Atoms(1).Occ * 192.0f / 8.0f, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(si.atoms.Atoms(1).Charge, 0.0f);
    // Four neighbours at a sqrt(3) / 4.
    const std::vector<float> d = Neighbour_Distances(si.cell, si.group, si.atoms, 1, 3.0f);
    ASSERT_EQ(d.size(), 4u);
    for (float x : d) EXPECT_NEAR(x, 5.431 * std::sqrt(3.0) / 4.0, 1e-4);
    EXPECT_NEAR(d[0], 2.352, 5e-4);

    const Read_Structure tio2 = Load(Data_File("anatase_origin_1.cif"));
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_TRUE(Format_Warning);
    ASSERT_EQ(tio2.group.Multiplicity, 32);
    EXPECT_EQ(tio2.group.Number, 141);
    ASSERT_EQ(tio2.atoms.Atom_Count, 2);
    const Atom_Record& ti = tio2.atoms.Atoms(1);
    const Atom_Record& o = tio2.atoms.Atoms(2);
    EXPECT_EQ(ti.Mult, 4);
    EXPECT_EQ(o.Mult, 8);
    EXPECT_NEAR(ti.Occ * 32.0f / 4.0f, 1.0f, 1e-6);
    EXPECT_NEAR(o.Occ * 32.0f / 8.0f, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(ti.Charge, 4.0f);
    EXPECT_FLOAT_EQ(o.Charge, -2.0f);
    // The aniso loop stands before the atoms; beta11 = 2 pi^2 U11 / a^2.
    EXPECT_EQ(ti.Thermal_Type, "aniso");
    EXPECT_NEAR(ti.Aniso(1), 2 * 9.8696044 * 0.006 / (3.785 * 3.785), 1e-8);
    EXPECT_NEAR(o.Aniso(3), 2 * 9.8696044 * 0.009 / (9.514 * 9.514), 1e-8);
    // Ti at the origin, O at (0, 0, z): two apical oxygens at z c, four at
    // sqrt((a/2)^2 + ((1/4 - z) c)^2) through the I centring.
    const double a = 3.785, c = 9.514, z = 0.2066;
    const double apical = z * c, equatorial = std::hypot(a / 2, (0.25 - z) * c);
    const std::vector<float> t = Neighbour_Distances(tio2.cell, tio2.group, tio2.atoms, 1, 2.2f);
    ASSERT_EQ(t.size(), 6u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(t[k], equatorial, 1e-4) << k;
    for (int k = 4; k < 6; ++k) EXPECT_NEAR(t[k], apical, 1e-4) << k;
    EXPECT_NEAR(equatorial, 1.937, 5e-4);
    EXPECT_NEAR(apical, 1.966, 5e-4);
}

const std::vector<std::string> P21c = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};

std::vector<std::string> Block_With(const std::vector<std::string>& symmetry) {
    std::vector<std::string> texts = {"data_layout", "_cell_length_a 5.1", "_cell_length_b 6.2",
                                      "_cell_length_c 7.3", "_cell_angle_beta 101.5"};
    texts.insert(texts.end(), symmetry.begin(), symmetry.end());
    texts.insert(texts.end(), {"loop_", "_atom_site_label", "_atom_site_fract_x",
                               "_atom_site_fract_y", "_atom_site_fract_z", "C1 0.1 0.2 0.3"});
    return texts;
}

// Operator lists in the layouts the field writes: each gives the four operators of P 21/c, and
// nothing after the loop is taken for an operator.
TEST(CIF_Structure, Operator_Loops_In_Every_Layout) {
    struct Case {
        std::vector<std::string> symmetry;
        const char* what;
    };
    const Case cases[] = {
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,y+1/2,-z+1/2'", "'-x,-y,-z'",
          "'x,-y+1/2,z+1/2'"},
         "quoted, one to a line"},
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "", "x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z",
          "x,-y+1/2,z+1/2"},
         "unquoted, a blank line after the header"},
        {{"loop_", "_space_group_symop_id", "_space_group_symop_operation_xyz", "1 'x, y, z'",
          "2 '-x, y+1/2, -z+1/2'", "# the centre", "3 '-x, -y, -z'", "4 'x, -y+1/2, z+1/2'"},
         "ids, blanks inside quotes, a comment"},
        {{"loop_", "_space_group_symop.operation_xyz", "\"x,y,z\" \"-x,y+1/2,-z+1/2\"",
          "\"-x,-y,-z\" \"x,-y+1/2,z+1/2\""},
         "two to a line, double quotes, a dotted name"},
        {{"loop_", "_symmetry_equiv_pos_site_id", "_symmetry_equiv_pos_as_xyz",
          "1 x,y,z 2 -x,y+1/2,-z+1/2", "3 -x,-y,-z 4 x,-y+1/2,z+1/2"},
         "ids, two rows to a line"},
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "x, y, z", "-x, y+1/2, -z+1/2", "-x, -y, -z",
          "x, -y+1/2, z+1/2"},
         "unquoted with blanks"},
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,y+1/2,-z+1/2'", "'-x,-y,-z'",
          "'x,-y+1/2,z+1/2'", "_space_group_name_Hall '-P 2ybc'"},
         "an item with a quoted value right after the loop"},
        {{"_symmetry_space_group_name_H-M 'P 1 21/c 1'", "loop_", "_symmetry_equiv_pos_as_xyz",
          "'x,y,z'", "'-x,y+1/2,-z+1/2'", "'-x,-y,-z'", "'x,-y+1/2,z+1/2'", "loop_",
          "_atom_type_symbol", "'C'"},
         "a loop with a quoted value right after the loop"},
    };
    const std::vector<Exact_Op> want = origin_test::Read_Ops(P21c);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read_Structure s = Read_Text(Block_With(c.symmetry));
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_FALSE(Format_Warning) << Format_Warning_Text;
        EXPECT_TRUE(origin_test::Same_Set(want, s.group));
        EXPECT_EQ(s.group.Number, 14);
        ASSERT_EQ(s.atoms.Atom_Count, 1);
        EXPECT_EQ(s.atoms.Atoms(1).Mult, 4);
    }
    // The single-item reader takes the same layouts.
    Array<std::string, 1> ops(8);
    int first = 1, n = 0;
    const auto lines = Lines_Of(Block_With(cases[4].symmetry));
    Get_CIF_Symops(lines, first, lines.size(), n, ops);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ops(2), "-x,y+1/2,-z+1/2");
}

// P 21/c with its origin moved (t' = t + (I - R) s, derived here): the file's operators are the
// group, exactly, and the symbol of the file's header is reported as naming another origin.
TEST(CIF_Structure, Moved_Origins_Keep_The_Files_Operators) {
    struct Case {
        std::array<int, 3> s;  // in 1/240
        const char* hall;
        const char* what;
    };
    const Case cases[] = {{{20, 20, 20}, "-P 2ybc (1 1 1)", "1/12"},
                          {{15, 15, 15}, "", "1/16"},
                          {{24, 24, 24}, "", "1/10"},
                          {{15, 24, 20}, "", "1/16, 1/10, 1/12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Exact_Op> moved = origin_test::Shifted(origin_test::Read_Ops(P21c), c.s);
        std::vector<std::string> symmetry = {"_symmetry_space_group_name_H-M 'P 21/c'", "loop_",
                                             "_symmetry_equiv_pos_as_xyz"};
        for (const Exact_Op& op : moved) symmetry.push_back("'" + origin_test::Text_Of(op) + "'");
        const Read_Structure s = Read_Text(Block_With(symmetry));
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_TRUE(origin_test::Same_Set(moved, s.group));
        // Written back as the file wrote them, the reduced ones first.
        EXPECT_EQ(s.group.Operator_Texts(2), origin_test::Text_Of(moved[1]));
        EXPECT_EQ(s.group.HM_Symbol, "Unknown");
        EXPECT_EQ(s.group.Hall_Symbol, c.hall);
        ASSERT_TRUE(Format_Warning);
        EXPECT_NE(Format_Warning_Text.find("\"P 21/c\" does not have the file's"),
                  std::string::npos)
            << Format_Warning_Text;
        EXPECT_EQ(s.atoms.Atoms(1).Mult, 4);
    }
    // The 2-fold of the origin moved by 1/16 is -x+1/8,y+1/2,-z+5/8, not a nearest twelfth.
    EXPECT_EQ(
        origin_test::Text_Of(origin_test::Shifted(origin_test::Read_Ops(P21c), {15, 15, 15})[1]),
        "-x+1/8,y+1/2,-z+5/8");
}

// Without operators the symbol gives the group; a Hermann-Mauguin symbol that cannot be read
// gives way to the Hall symbol, with a warning.
TEST(CIF_Structure, Symbols_Where_No_Operators_Are_Given) {
    struct Case {
        std::vector<std::string> symmetry;
        bool warned;
        const char* what;
    };
    const Case cases[] = {
        {{"_symmetry_space_group_name_H-M 'P 1 21/c 1'"}, false, "H-M"},
        {{"_space_group_name_Hall '-P 2ybc'"}, false, "Hall"},
        {{"_symmetry_space_group_name_H-M 'Q 21/c'", "_symmetry_space_group_name_Hall '-P 2ybc'"},
         true,
         "an unreadable H-M and its Hall symbol"},
    };
    SpaceGroup_Record want;
    Set_SpaceGroup("P 1 21/c 1", want);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read_Structure s = Read_Text(Block_With(c.symmetry));
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_EQ(Format_Warning, c.warned) << Format_Warning_Text;
        EXPECT_TRUE(Same_Operator_Set(s.group, want));
    }
}

// Charges from the atom types: oxidation numbers of the atom-type loop (wherever it stands),
// else what the type symbols write.
TEST(CIF_Structure, Charges_Of_Type_Symbols_And_Oxidation_Numbers) {
    const Read_Structure s = Read_Text({
        "data_charges",
        "_cell_length_a 10",
        "_cell_length_b 10",
        "_cell_length_c 10",
        "_symmetry_space_group_name_H-M 'P 1'",
        "loop_",
        "_atom_type_symbol",
        "_atom_type_oxidation_number",
        "Fe 3",
        "Mn3+ 3.5",
        "loop_",
        "_atom_site_label",
        "_atom_site_type_symbol",
        "_atom_site_fract_x",
        "_atom_site_fract_y",
        "_atom_site_fract_z",
        "Al1 Al3+ 0.1 0.1 0.1",
        "O1 O2- 0.2 0.1 0.1",
        "Na1 Na1+ 0.3 0.1 0.1",
        "Fe1 Fe 0.4 0.1 0.1",
        "Fe2 Fe2.5+ 0.5 0.1 0.1",
        "Cr1 Cr+3 0.6 0.1 0.1",
        "Cl1 Cl- 0.7 0.1 0.1",
        "Mn1 Mn3+ 0.8 0.1 0.1",
        "Si1 Si 0.9 0.1 0.1",
    });
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    const float want[] = {3, -2, 1, 3, 2.5f, 3, -1, 3.5f, 0};
    const char* chem[] = {"Al", "O", "Na", "Fe", "Fe", "Cr", "Cl", "Mn", "Si"};
    ASSERT_EQ(s.atoms.Atom_Count, 9);
    for (int k = 1; k <= 9; ++k) {
        EXPECT_FLOAT_EQ(s.atoms.Atoms(k).Charge, want[k - 1]) << s.atoms.Atoms(k).Label;
        EXPECT_EQ(s.atoms.Atoms(k).Chem_Symbol, chem[k - 1]) << s.atoms.Atoms(k).Label;
    }
}

}  // namespace origin_cases

}  // namespace
