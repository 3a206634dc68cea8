#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "formats_test_support.h"
#include "symmetry/symmetry_construct.h"

using namespace quarnel;
using formats_test::Lines_Of;

namespace {

constexpr double Pi = 3.14159265358979;

// The reciprocal lengths of a monoclinic (unique axis b) cell, by hand.
void Monoclinic_Reciprocal(double a, double b, double c, double beta, double r[3]) {
    const double s = std::sin(beta * Pi / 180.0);
    r[0] = 1.0 / (a * s);
    r[1] = 1.0 / b;
    r[2] = 1.0 / (c * s);
}

TEST(QKF_Atom_Line, Fields_Charges_And_Failures) {
    struct Case {
        const char* line;
        const char* label;
        const char* chem;
        const char* scatt;
        float charge, biso, biso_std, occ;
        const char* error;
    };
    const Case cases[] = {
        {"ATOM Fe1 Fe3+ 0.125 0.125 0.125 0.35(2) 1.0", "Fe1", "Fe", "Fe3+", 3, 0.35f, 0.02f, 1.0f,
         ""},
        {"atom O1 o2- 0.1 0.2 0.3", "O1", "O", "o2-", -2, 0, 0, 0, ""},
        {"Atom Fe2 Fe+3 0.1 0.2 0.3 0.5 0.5", "Fe2", "Fe", "Fe+3", 3, 0.5f, 0, 0.5f, ""},
        // A sign alone is a charge of one.
        {"Atom Na1 Na+ 0.1 0.2 0.3", "Na1", "Na", "Na+", 1, 0, 0, 0, ""},
        {"Atom O3 O-2 0.1 0.2 0.3", "O3", "O", "O-2", -2, 0, 0, 0, ""},
        {"Atom Ca12345 Ca 0.1 0.2 0.3 0.4 1.0 0 1.5", "Ca123", "Ca", "Ca", 1.5f, 0.4f, 0, 1.0f, ""},
        {"ATOM Fe1 Fe3+ 0.125 0.125", "Fe1", "Fe", "Fe3+", 0, 0, 0, 0,
         "Error reading Coordinates of atom:Fe1"},
        {"ATOM O5 O#a note", "O5", "O", "O#a", 0, 0, 0, 0, "Error reading parameters of atom:O5"},
        {"ATOX O5 O 0.1 0.2 0.3", "", "", "", 0, 0, 0, 0, " Error reading the ATOM keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        Atom_Record atom;
        Get_Atom_Line(line, atom);
        EXPECT_EQ(Format_Error, *c.error != '\0');
        EXPECT_EQ(Format_Error_Text, c.error);
        if (Format_Error) continue;
        EXPECT_EQ(atom.Label, c.label);
        EXPECT_EQ(atom.Chem_Symbol, c.chem);
        EXPECT_EQ(atom.Scatt_Symbol, c.scatt);
        EXPECT_FLOAT_EQ(atom.Charge, c.charge);
        EXPECT_FLOAT_EQ(atom.Biso, c.biso);
        EXPECT_NEAR(atom.Biso_Std, c.biso_std, 1e-7);
        EXPECT_FLOAT_EQ(atom.Occ, c.occ);
    }
    std::string noted = "ATOM O5 O 0.1 0.2 0.3 # a note";
    Atom_Record atom;
    Get_Atom_Line(noted, atom);
    EXPECT_FALSE(Format_Error);
    EXPECT_EQ(atom.Info, " a note");
    EXPECT_FLOAT_EQ(atom.Position(2), 0.2f);
}

TEST(QKF_Items, Wave_Range_Spacegroup_And_Transform) {
    float l1, l2, ratio, lo, hi;
    Get_QKF_Wave(Lines_Of({"title wave test", "wave 1.5406 1.5444"}), 1, 2, l1, l2, ratio);
    EXPECT_FLOAT_EQ(l1, 1.5406f);
    EXPECT_FLOAT_EQ(l2, 1.5444f);
    EXPECT_FLOAT_EQ(ratio, 0.5f);
    Get_QKF_Wave(Lines_Of({"! wave 1.0"}), 1, 1, l1, l2, ratio);
    EXPECT_FLOAT_EQ(l1, 1.54056f);
    EXPECT_FLOAT_EQ(l2, 1.54056f);
    EXPECT_FLOAT_EQ(ratio, 0.0f);
    Get_QKF_Range(Lines_Of({"rngsl 0.7"}), 1, 1, lo, hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 0.7f);

    std::string symbol;
    Get_QKF_Spacegroup(Lines_Of({"spaceg P 21/c"}), 1, 1, symbol);
    EXPECT_FALSE(Format_Error);
    EXPECT_EQ(symbol, "P 21/c");
    Get_QKF_Spacegroup(Lines_Of({"cell 1 2 3 90 90 90"}), 1, 1, symbol);
    EXPECT_EQ(Format_Error_Text, " Problems reading the Space Group symbol/number");

    Mat3 m;
    Vec3 o;
    const double want[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    for (const char* line : {"trans 0 1 0 1 0 0 0 0 -1 0.5 0 0", "Trans b,a,-c;1/2,0,0"}) {
        SCOPED_TRACE(line);
        Get_QKF_Transform(Lines_Of({line}), 1, 1, m, o);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), want[i - 1][j - 1], 1e-6);
        EXPECT_NEAR(o(1), 0.5, 1e-6);
        EXPECT_NEAR(o(2), 0.0, 1e-6);
    }
    Get_QKF_Transform(Lines_Of({"cell 1 1 1 90 90 90"}), 1, 1, m, o);
    EXPECT_EQ(Format_Error_Text, " Bad matrix/origin setting...");

    Vec6 cell{};
    Get_QKF_Cell(Lines_Of({"! cell 9 9 9 90 90 90", "Cell 5 6 7 90 91 92"}), 1, 2, cell);
    EXPECT_FLOAT_EQ(cell(1), 5.0f);
    EXPECT_FLOAT_EQ(cell(6), 92.0f);
    Get_QKF_Cell(Lines_Of({"cell 5 6 7 90 91"}), 1, 1, cell);
    EXPECT_EQ(Format_Error_Text, " Bad Cell Parameters...");
    // A word among the six numbers is refused with the line; one after them is no concern of
    // the cell's.
    Get_QKF_Cell(Lines_Of({"title x", "cell 5 6 7..5 90 91 92"}), 1, 2, cell);
    EXPECT_EQ(Format_Error_Text,
              " => The word 7..5 in line 2 is not a number: cell 5 6 7..5 90 91 92");
    EXPECT_FLOAT_EQ(cell(3), 7.0f);
    Get_QKF_Cell(Lines_Of({"cell 5 6 7 90 91 92 cubic"}), 1, 1, cell);
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
    std::string line = "CELL 5 6 7 90 91 92x";
    Get_Cell_Line(line, cell);
    EXPECT_EQ(Format_Error_Text, " => The word 92x is not a number: CELL 5 6 7 90 91 92x");
    line = "CELL 5 6 7 90 91 92 ! a note";
    Get_Cell_Line(line, cell);
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
}

TEST(QKF_Atoms, Anisotropic_Lines_And_Dropped_Atoms) {
    const auto lines = Lines_Of(
        {"  ATOM C1 C 0.1 0.2 0.3", "     u_ij 0.01 0.02 0.03 0.001 0.002 0.003",
         "ATOM C2 C 0.4 0.5 0.6", "U_IJ 0.01 0.02 0.03 0.001 0.002", "ATOM C3 C 0.7 0.8 0.9"});
    Atom_List_Record atoms;
    Allocate_Atom_List(3, atoms);
    Get_QKF_Atoms(lines, 1, 5, atoms);
    // The short U_IJ line of C2 is refused with its line: C2 is not left out without a word,
    // and the walk ends there.
    EXPECT_EQ(Format_Error_Text,
              "  Error reading the anisotropic thermal parameters of atom:C2 in line 4: "
              "U_IJ 0.01 0.02 0.03 0.001 0.002");
    ASSERT_EQ(atoms.Atom_Count, 1);
    EXPECT_EQ(atoms.Atoms(1).Label, "C1");
    EXPECT_EQ(atoms.Atoms(1).Aniso_Type, "u_ij");
    EXPECT_EQ(atoms.Atoms(1).Thermal_Type, "aniso");
    EXPECT_FLOAT_EQ(atoms.Atoms(1).Aniso(6), 0.003f);
    Get_QKF_Atoms(lines, 5, 5, atoms);
    ASSERT_EQ(atoms.Atom_Count, 1);
    EXPECT_EQ(atoms.Atoms(1).Label, "C3");
    EXPECT_EQ(atoms.Atoms(1).Thermal_Type, "isotr");

    Atom_Position_List_Record list;
    list.Labels.resize(3);
    list.Tags.resize(3);
    list.Positions.resize(3, 3);
    Get_QKF_Atom_Positions(lines, 1, 5, list);
    ASSERT_EQ(list.Atom_Count, 3);
    EXPECT_EQ(list.Labels(2), "C2");
    EXPECT_FLOAT_EQ(list.Positions(3, 3), 0.9f);
}

// Block 1 is monoclinic with every kind of anisotropic line; block 2 has its group from
// generators. A spgr line before the first block belongs to no phase.
const std::vector<std::string> Two_Blocks = {
    "TITLE cell study of two phases",
    "spgr P m -3",
    "Phase_1 oblique",
    "Cell 7.1234(3) 9.8765(4) 5.4321(2) 90 104.567(8) 90",
    "Spgr P 21/c",
    "Atom Fe1 Fe3+ 0.12345(6) 0.23456(7) 0.34567(8) 0.35(2) 1.0",
    "U_ij 0.0110 0.0130 0.0125 0.0010 0.0030 -0.0005",
    "atom O1 O2- 0.5 0 0.5 0.8",
    "Atom O2 O2- 0.4 0.1 0.2 0.6 0.5",
    "  B_ij 1.0 1.2 0.9 0.1 0.2 -0.1",
    "Atom S1 S 0.25 0.25 0.25 0.5 1.0",
    "BETA 0.002 0.003 0.004 0.0001 0.0002 0.0003",
    "phase_2 cubic",
    "cell 5.4307 5.4307 5.4307 90 90 90",
    "gen -x,-y,z",
    "gen -x,y,-z",
    "gen z,x,y",
    "gen -x,-y,-z",
    "symm x,y,z",
    "atom Si1 Si 0 0 0 0.4",
    "atom Si2 Si 0.25 0.3 0.35 0.4 1.0",
};

TEST(QKF_Structure, Phase_Blocks_Occupancies_And_Betas) {
    const auto lines = Lines_Of(Two_Blocks);
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Get_QKF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, 1);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_FLOAT_EQ(cell.Lengths(2), 9.8765f);
    EXPECT_NEAR(cell.Angles_Std(2), 0.008f, 1e-7);
    EXPECT_EQ(group.Multiplicity, 4);
    ASSERT_EQ(atoms.Atom_Count, 4);
    double r[3];
    Monoclinic_Reciprocal(7.1234, 9.8765, 5.4321, 104.567, r);
    const double u[6] = {0.0110, 0.0130, 0.0125, 0.0010, 0.0030, -0.0005};
    const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    const Atom_Record& fe = atoms.Atoms(1);
    EXPECT_EQ(fe.Aniso_Type, "beta");
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(fe.Aniso(k + 1), 2 * Pi * Pi * u[k] * r[ij[k][0]] * r[ij[k][1]], 1e-7);
    EXPECT_NEAR(fe.Aniso_Std(1), 0.0, 1e-12);
    // O1 on a centre of symmetry, no occupancy: m/M = 2/4.
    EXPECT_EQ(atoms.Atoms(2).Mult, 2);
    EXPECT_FLOAT_EQ(atoms.Atoms(2).Occ, 0.5f);
    const Atom_Record& o2 = atoms.Atoms(3);
    const double b[6] = {1.0, 1.2, 0.9, 0.1, 0.2, -0.1};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(o2.Aniso(k + 1), 0.25 * b[k] * r[ij[k][0]] * r[ij[k][1]], 1e-7);
    EXPECT_FLOAT_EQ(o2.Occ, 0.5f);
    EXPECT_FLOAT_EQ(atoms.Atoms(4).Aniso(3), 0.004f);
    EXPECT_EQ(atoms.Atoms(4).Aniso_Type, "beta");

    Get_QKF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, 2);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    SpaceGroup_Record from_symbol;
    Set_SpaceGroup("P m -3", from_symbol);
    ASSERT_EQ(group.Multiplicity, 24);
    for (int k = 1; k <= 24; ++k) {
        bool found = false;
        for (int j = 1; j <= 24 && !found; ++j)
            found = group.Operators(k) == from_symbol.Operators(j);
        EXPECT_TRUE(found) << k;
    }
    ASSERT_EQ(atoms.Atom_Count, 2);
    EXPECT_EQ(atoms.Atoms(1).Mult, 1);
    EXPECT_NEAR(atoms.Atoms(1).Occ, 1.0 / 24.0, 1e-7);
    EXPECT_FLOAT_EQ(atoms.Atoms(2).Occ, 1.0f);

    Get_QKF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, 3);
    EXPECT_EQ(Format_Error_Text, " Bad Cell Parameters...");
    EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST(QKF_Structure, Symmetry_Lines_Missing_Symbol_And_Failing_Atoms) {
    // The title holds "cell": it is not taken for the cell line.
    const auto symm =
        Lines_Of({"TITLE a cell study", "cell 6 7 8 90 97 90", "symm x,y,z", "symm -x,y+1/2,-z+1/2",
                  "symm -x,-y,-z", "symm x,-y+1/2,z+1/2", "atom Cu1 Cu 0 0 0"});
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Get_QKF_Structure(symm, symm.size(), cell, group, atoms);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_EQ(group.Multiplicity, 4);
    EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.5f);

    Get_QKF_Structure(Lines_Of({"cell 6 7 8 90 97 90", "atom Cu1 Cu 0 0 0"}), 2, cell, group,
                      atoms);
    EXPECT_EQ(Format_Error_Text, " Problems reading the Space Group symbol/number");
    EXPECT_EQ(atoms.Atom_Count, 0);

    Get_QKF_Structure(Lines_Of({"cell 6 7 8 90 97 90", "spgr P 21/c", "atom Cu1 Cu 0 0 0",
                                "atom Cl1 Cl 0.1 0.2"}),
                      4, cell, group, atoms);
    EXPECT_EQ(Format_Error_Text,
              "Error reading Coordinates of atom:Cl1 in line 4: atom Cl1 Cl 0.1 0.2");
    ASSERT_EQ(atoms.Atom_Count, 1);
    EXPECT_EQ(atoms.Atoms(1).Mult, 0);

    // A symbol the builder cannot read is reported, and no occupancy is divided by zero.
    Get_QKF_Structure(Lines_Of({"cell 6 7 8 90 97 90", "spgr Q 9 9 9", "atom Cu1 Cu 0 0 0"}), 3,
                      cell, group, atoms);
    EXPECT_TRUE(Format_Error);
    EXPECT_NE(Format_Error_Text.find("Q 9 9 9"), std::string::npos) << Format_Error_Text;
    EXPECT_EQ(atoms.Atom_Count, 0);
}

// A symbol with a setting suffix in other programs' spelling is the group of that setting;
// one that cannot be read gives way to the block's generator or operator lines, with a warning
// that names its line.
TEST(QKF_Structure, Setting_Suffixes_And_Symmetry_Lines_For_An_Unreadable_Symbol) {
    struct Case {
        std::vector<std::string> lines;
        const char* hall;  // the group expected
        bool warned;
    };
    const Case cases[] = {
        {{"cell 4.76 4.76 12.99 90 90 120", "spgr R -3 c :H", "atom Al1 Al 0 0 0.352"},
         "-R 3 2\"c",
         false},
        {{"cell 5.13 5.13 5.13 55.3 55.3 55.3", "spgr R -3 c:R", "atom Al1 Al 0.352 0.352 0.352"},
         "-P 3* 2n",
         false},
        // The letters of the axes in lower case name the same settings.
        {{"cell 4.76 4.76 12.99 90 90 120", "spgr r -3 c :h", "atom Al1 Al 0 0 0.352"},
         "-R 3 2\"c",
         false},
        {{"cell 5.13 5.13 5.13 55.3 55.3 55.3", "spgr R -3 c:r", "atom Al1 Al 0.352 0.352 0.352"},
         "-P 3* 2n",
         false},
        {{"cell 8 8 8 90 90 90", "spgr F d -3 m :2", "atom Si1 Si 0.125 0.125 0.125"},
         "-F 4vw 2vw 3",
         false},
        {{"cell 6 7 8 90 97 90", "spgr P 21/k", "gen -x,y+1/2,-z+1/2", "gen -x,-y,-z",
          "atom Cu1 Cu 0 0 0"},
         "-P 2ybc",
         true},
        {{"cell 6 7 8 90 97 90", "spgr P 21/k", "symm x,y,z", "symm -x,y+1/2,-z+1/2",
          "symm -x,-y,-z", "symm x,-y+1/2,z+1/2", "atom Cu1 Cu 0 0 0"},
         "-P 2ybc",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[1]);
        SpaceGroup_Record want;
        Set_SpaceGroup(c.hall, want, nullptr, std::nullopt, "HAL");
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        const auto lines = Lines_Of(c.lines);
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Get_QKF_Structure(lines, lines.size(), cell, group, atoms);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_EQ(Format_Warning, c.warned) << Format_Warning_Text;
        if (c.warned) {
            const std::string said = "line 2: the space group \"P 21/k\" cannot be read, the ";
            EXPECT_EQ(Format_Warning_Text.substr(0, said.size()), said);
        }
        ASSERT_EQ(group.Multiplicity, want.Multiplicity);
        for (int i = 1; i <= want.Multiplicity; ++i) {
            bool found = false;
            for (int j = 1; j <= group.Multiplicity && !found; ++j) {
                found = group.Operators(j).Rotation == want.Operators(i).Rotation;
                for (int k = 1; k <= 3 && found; ++k) {
                    const float d =
                        group.Operators(j).Translation(k) - want.Operators(i).Translation(k);
                    found = std::fabs(d - std::round(d)) < 1e-4f;
                }
            }
            EXPECT_TRUE(found) << Trimmed(want.Operator_Texts(i));
        }
        EXPECT_EQ(atoms.Atom_Count, 1);
    }
}

// Every number of a phase that the structure reader takes, with each number that is not finite
// (and for the space-group number, which is an integer, one beyond 32 bits), each damaged form
// of a number and each valid one in its place: the reader's error names the number, the line
// and its text, and no atom is left out in silence; a valid form is read as its plain value, or
// refused where the cell's range does not take it. The good value in the same place is read.
TEST(QKF_Structure, Every_Number_Is_Read_Whole_Or_Refused_With_Its_Line) {
    using formats_test::Structure;
    const std::vector<std::string> base = {"Title refusals",
                                           "cell 5.1 5.2 5.3 90 90 90",
                                           "spgr P 1",
                                           "Atom Fe1 Fe 0.1 0.2 0.3 0.5 1.0",
                                           "Atom O1 O 0.4 0.2 0.3 0.5 1.0",
                                           "U_ij 0.01 0.02 0.03 0 0 0"};
    const double b_star = 1.0 / 5.2;
    // Every number of the keyword lines is written with its uncertainty or without.
    using number_fields::Refused;
    const std::vector<number_fields::Field<Structure>> fields = {
        {2, "cell 5.1 5.2 5.3 90 {} 90", "95.5", 95.5, [](auto& s) { return s.cell.Angles(2); },
         false, true, formats_test::Angle_Range},
        {2, "cell {} 5.2 5.3 90 90 90", "5.125", 5.125, [](auto& s) { return s.cell.Lengths(1); },
         false, true, formats_test::Edge_Range},
        {4, "Atom Fe1 Fe {} 0.2 0.3 0.5 1.0", "0.125", 0.125,
         [](auto& s) { return s.atoms.Atoms(1).Position(1); }, false, true},
        {4, "Atom Fe1 Fe 0.1 0.2 {} 0.5 1.0", "0.375", 0.375,
         [](auto& s) { return s.atoms.Atoms(1).Position(3); }, false, true},
        {4, "Atom Fe1 Fe 0.1 0.2 0.3 {} 1.0", "0.75", 0.75,
         [](auto& s) { return s.atoms.Atoms(1).Biso; }, false, true},
        // An occupancy of 0 or below is the site's full occupancy, 1 in P 1.
        {4,
         "Atom Fe1 Fe 0.1 0.2 0.3 0.5 {}",
         "0.5",
         0.5,
         [](auto& s) { return s.atoms.Atoms(1).Occ; },
         false,
         true,
         {},
         [](double x) { return x < 1e-5 ? 1.0 : x; }},
        {4, "Atom Fe1 Fe 0.1 0.2 0.3 0.5(1) 1.0 0 {}", "-2", -2,
         [](auto& s) { return s.atoms.Atoms(1).Charge; }, false, true},
        // U22 as beta22 = 2 pi^2 U22 b*^2 of the orthogonal cell.
        {6, "U_ij 0.01 {} 0.03 0 0 0", "0.02", 2 * Pi * Pi * 0.02 * b_star * b_star,
         [](auto& s) { return s.atoms.Atoms(2).Aniso(2); }, false, true},
        // A symbol never begins with a digit or a point: the text is the group's number then.
        // Other words are symbols, which the symmetry module refuses by its own words. The
        // symbol is a text of 20 characters: numpy's 25-character form is refused as the
        // number it begins with.
        {3,
         "spgr {}",
         "2",
         2,
         [](auto& s) { return s.group.Number; },
         true,
         false,
         {},
         {},
         {"-", "+-1", "abc", "-5.000000000000000000e-01"}},
    };
    number_fields::Check_Fields(
        base, fields,
        formats_test::Structure_Read(2,
                                     [](auto& lines, Structure& s) {
                                         Get_QKF_Structure(lines, lines.size(), s.cell, s.group,
                                                           s.atoms);
                                     }),
        [](const std::string& number, const auto& f, const std::string& line, Refused why) {
            if (f.line == 3 && why == Refused::Not_A_Number) why = Refused::Not_An_Integer;
            return formats_test::Format_Refusal(number, f, line, why);
        });
    // Its lines are keyword lines read whole, wherever their numbers stand.
    number_fields::Check_Fields_Across_The_Cuts(
        base, fields, formats_test::Structure_Read(2, [](auto& lines, Structure& s) {
            Get_QKF_Structure(lines, lines.size(), s.cell, s.group, s.atoms);
        }));
}

// The item readers refuse as the structure reader does, with the line of their keyword: every
// number of their items, written with each form a number takes in a file. Their items are plain
// numbers, and a wavelength and a cell lie in their range.
TEST(QKF_Items, Every_Number_Is_Read_Whole_Or_Refused_With_Its_Line) {
    using number_fields::Refused;
    // Each reader gives the number its item holds in place of "{}".
    const std::vector<std::pair<std::string, std::function<float(const Array<std::string, 1>&)>>>
        readers = {
            {"cell",
             [](auto& l) {
                 Vec6 c{};
                 Get_QKF_Cell(l, 1, 2, c);
                 return c(3);
             }},
            {"wave",
             [](auto& l) {
                 float l1, l2, ratio;
                 Get_QKF_Wave(l, 1, 2, l1, l2, ratio);
                 return l2;
             }},
            {"rngsl",
             [](auto& l) {
                 float lo, hi;
                 Get_QKF_Range(l, 1, 2, lo, hi);
                 return hi;
             }},
            {"trans",
             [](auto& l) {
                 Mat3 m;
                 Vec3 o;
                 Get_QKF_Transform(l, 1, 2, m, o);
                 return o(1);
             }},
        };
    using Field = number_fields::Field<float>;
    const std::vector<Field> fields = {
        {2, "cell 5 6 {} 90 90 90", "7", 7, [](float x) { return x; }, false, false,
         formats_test::Edge_Range},
        {2, "wave 1.5406 {}", "1.5444", 1.5444, [](float x) { return x; }, false, false,
         formats_test::Edge_Range},
        {2, "rngsl 0.1 {}", "0.8", 0.8, [](float x) { return x; }},
        {2, "trans 0 1 0 1 0 0 0 0 -1 {} 0 0", "0.5", 0.5, [](float x) { return x; }},
    };
    number_fields::Check_Fields(
        std::vector<std::string>{"title items", ""}, fields,
        [&](const std::vector<std::string>& texts, float& value) -> std::optional<std::string> {
            Clear_Format_Error();
            for (const auto& [keyword, read] : readers)
                if (texts[1].starts_with(keyword)) value = read(Lines_Of(texts));
            if (Format_Error) return Format_Error_Text;
            return std::nullopt;
        },
        [](const std::string& number, const Field& f, const std::string& line, Refused why) {
            if (why != Refused::Out_Of_Range)
                return " => " + number_fields::Refusal(number, f.line, line, why);
            return std::string(line.starts_with("wave")
                                   ? " => The wavelength is not a finite number above 0"
                                   : " => The cell needs finite edges above 0 and angles "
                                     "between 0 and 180 degrees") +
                   " (line 2): " + line;
        });
    // One line alone knows no line number.
    for (const std::string v : {"NaN", "1e400"}) {
        std::string line = "CELL 5 6 7 " + v + " 90 90";
        const std::string whole = line;
        Vec6 cell{};
        Get_Cell_Line(line, cell);
        EXPECT_EQ(Format_Error_Text, " => The number " + v + " is not finite: " + whole);
        line = "ATOM O1 O 0.1 " + v + " 0.3";
        Atom_Record atom;
        Get_Atom_Line(line, atom);
        EXPECT_EQ(Format_Error_Text,
                  " => The number " + v + " is not finite: ATOM O1 O 0.1 " + v + " 0.3");
    }
    // A word that is no number after the numbers is a note, and what follows it is not read.
    std::string noted = "ATOM O5 O 0.1 0.2 0.3 # not read: NaN";
    Atom_Record atom;
    Get_Atom_Line(noted, atom);
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
}

// An atom or anisotropic line of a structure file that cannot be read whole is refused with the
// file and the line, its number and text, even when good atoms follow it: a word where a number
// stands, or fewer numbers than the line needs. Numbers the line may leave out are no fault, and
// a comment after the numbers ends them.
TEST(QKF_Structure, Atom_Lines_Not_Read_Whole_Are_Refused_With_File_And_Line) {
    const std::string head = "Title rock salt\ncell 5.64 5.64 5.64 90 90 90\nspgr P 1\n";
    const std::string chlorine = "Atom Cl1 Cl-1 0.5 0.5 0.5 0.7 1.0\n";
    const std::string word = " => The word ";
    const std::string coordinates = "Error reading Coordinates of atom:Na1";
    const std::string parameters = "Error reading parameters of atom:Na1";
    const std::string aniso = "  Error reading the anisotropic thermal parameters of atom:Na1";
    struct Case {
        const char* what;
        std::string lines;               // from line 4 on, before the chlorine atom
        std::string before, line;        // the refusal: before the file's name and after it; empty
                                         // when the structure is read
        float x = 0, biso = 0, occ = 0;  // of the first atom, when read
    };
    const Case cases[] = {
        {"word in x", "Atom Na1 Na+1 x 0 0 0.5 1.0\n", word + "x in line 4 of ",
         " is not a number: Atom Na1 Na+1 x 0 0 0.5 1.0"},
        {"word in B", "Atom Na1 Na+1 0 0 0 x 0.02\n", word + "x in line 4 of ",
         " is not a number: Atom Na1 Na+1 0 0 0 x 0.02"},
        {"word in occupancy", "Atom Na1 Na+1 0 0 0 0.5 full\n", word + "full in line 4 of ",
         " is not a number: Atom Na1 Na+1 0 0 0 0.5 full"},
        {"word in an uncertainty", "Atom Na1 Na+1 0 0 0 0.5(x) 1.0\n",
         word + "0.5(x) in line 4 of ", " is not a number: Atom Na1 Na+1 0 0 0 0.5(x) 1.0"},
        {"cut", "Atom Na1 Na+1 0 0.\n", coordinates + " in line 4 of ", ": Atom Na1 Na+1 0 0."},
        {"no numbers", "Atom Na1 Na+1\n", parameters + " in line 4 of ", ": Atom Na1 Na+1"},
        {"word in U", "Atom Na1 Na+1 0 0 0 0.5 1.0\nU_ij 0.01 0.01 x 0 0 0\n",
         word + "x in line 5 of ", " is not a number: U_ij 0.01 0.01 x 0 0 0"},
        {"cut U", "Atom Na1 Na+1 0 0 0 0.5 1.0\nU_ij 0.01 0.01 0.01 0 0\n",
         aniso + " in line 5 of ", ": U_ij 0.01 0.01 0.01 0 0"},
        {"optional numbers absent", "Atom Na1 Na+1 0.125 0 0\n", "", "", 0.125f, 0.0f, 1.0f},
        {"note after the numbers", "Atom Na1 Na+1 0.25 0 0 0.5 # x y\n", "", "", 0.25f, 0.5f, 1.0f},
        {"comment after the numbers", "Atom Na1 Na+1 0.25 0 0 0.5 0.5 ! x y\n", "", "", 0.25f, 0.5f,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        formats_test::Scratch_File file("qkf_atom_lines.qkf", head + c.lines + chlorine);
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Load_Crystal_Structure(file.Name(), cell, group, atoms);
        if (!c.before.empty()) {
            EXPECT_TRUE(Format_Error);
            EXPECT_EQ(Format_Error_Text, c.before + file.Name() + c.line);
            continue;
        }
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_EQ(atoms.Atom_Count, 2);
        EXPECT_FLOAT_EQ(atoms.Atoms(1).Position(1), c.x);
        EXPECT_FLOAT_EQ(atoms.Atoms(1).Biso, c.biso);
        EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, c.occ);
        EXPECT_FLOAT_EQ(atoms.Atoms(2).Biso, 0.7f);
    }
}

TEST(QKF_Structure, More_Blocks_Than_The_Table_Holds) {
    std::vector<std::string> texts;
    for (int k = 1; k <= 21; ++k) {
        texts.push_back("phase_" + std::to_string(k));
        texts.push_back("cell 5 5 5 90 90 90");
    }
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    const auto lines = Lines_Of(texts);
    Get_QKF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, 1);
    EXPECT_EQ(Format_Error_Text, " => Too many phases in this file");
}

// The structure a QKF text gives, phase by phase, in words a comparison can take: what a line
// the reader takes changes when the line goes.
std::string Structure_Of(const std::vector<std::string>& texts) {
    const Array<std::string, 1> lines = Lines_Of(texts);
    std::string out;
    for (int phase = 1; phase <= 2; ++phase) {
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Clear_Format_Error();
        Get_QKF_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, phase);
        out += Format_Error ? "error " + std::string(Format_Error_Text) : std::string();
        for (int k = 1; k <= 3; ++k)
            out += " " + std::to_string(cell.Lengths(k)) + " " + std::to_string(cell.Angles(k));
        out += " " + group.HM_Symbol + " " + std::to_string(atoms.Atom_Count) + "\n";
    }
    return out;
}

// The reading of each line agrees with what the structure reader does with it: a line it takes
// (its cell found after another word, "my cell 5 5 5 90 90 90", or a keyword line) is one whose
// loss changes the structure, and a line whose keyword is read from another line in its place
// is one whose loss changes nothing. Each file gives every line distinct values.
TEST(QKF_Line_Readings, AgreeWithWhatTheReaderTakes) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Per line but the comments: 't' taken, 'n' not the structure's (its first word no
        // keyword of it), or the number of the line read in its place.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a cell written after a word",
         {"Title a job", "my cell 5 6 7 90 90 90", "Spgr P 1", "Atom Na Na 0 0 0"},
         "tttt"},
        {"a note that holds the cell word before the cell's line",
         {"Note: cell 4 5 6 90 90 90 of the first refinement", "Cell 5 6 7 90 90 90", "Spgr P 1",
          "Atom Na Na 0 0 0"},
         "t1tt"},
        {"a second cell line and a second symbol",
         {"Cell 5 6 7 90 90 90", "Spgr P -1", "Atom Na Na 0 0 0", "cell 8 9 10 90 90 90",
          "spgr P 1"},
         "ttt12"},
        {"a space group given by spaceg when spgr gives no text",
         {"Cell 5 6 7 90 90 90", "Spgr", "Spacegroup P -1", "Atom Na Na 0 0 0"},
         "t3tt"},
        {"a line of no keyword, a comment and the title's words",
         {"Title the cell of a job", "! cell 1 2 3 90 90 90", "Cell 5 6 7 90 90 90", "Spgr P -1",
          "Atom Na Na 0 0 0", "Remark on it"},
         "ttttn"},
        {"two phase blocks, each its cell",
         {"Phase_1", "Cell 5 6 7 90 90 90", "Spgr P 1", "Atom Na Na 0 0 0", "Phase_2",
          "Cell 4 4 4 90 90 90", "Spgr P -1", "cell 3 3 3 90 90 90", "Atom Cl Cl 0 0 0"},
         "ttttttt6t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comment line of one case is neither: no reader takes it and none names it.
        const Array<std::string, 1> lines = Lines_Of(c.lines);
        const std::vector<QKF_Line_Reading> readings = QKF_Line_Readings(lines, lines.size());
        ASSERT_EQ(readings.size(), c.lines.size());
        const std::string whole = Structure_Of(c.lines);
        std::size_t k = 0;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(c.lines[i]);
            const QKF_Line_Reading& r = readings[i];
            const bool comment = c.lines[i][0] == '!';
            const char want = comment ? 'n' : c.expected[k++];
            if (want == 't') {
                EXPECT_TRUE(r.taken);
            }
            if (want == 'n') {
                EXPECT_FALSE(r.taken || r.read_from > 0);
            }
            if (want >= '1' && want <= '9') {
                EXPECT_FALSE(r.taken);
                EXPECT_EQ(r.read_from, want - '0');
            }
            std::vector<std::string> without = c.lines;
            without[i] = "";
            const bool changes = Structure_Of(without) != whole;
            // The title is a job's line, which the structure does not show.
            if (r.read_from > 0 || comment || want == 'n') {
                EXPECT_FALSE(changes);
            }
            if (r.taken && !c.lines[i].starts_with("Title")) {
                EXPECT_TRUE(changes);
            }
        }
    }
}

}  // namespace
