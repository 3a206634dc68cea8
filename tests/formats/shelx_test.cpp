#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_shelx.h"
#include "formats_test_support.h"
#include "numerics/strings_core.h"

using namespace quarnel;
using formats_test::Lines_Of;

namespace {

constexpr float Eight_Pi2 = 78.95683f;

struct Read {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    explicit Read(const std::vector<std::string>& texts) {
        const auto lines = Lines_Of(texts);
        Clear_Format_Error();
        Get_SHELX_Structure(lines, lines.size(), cell, group, atoms);
    }
};

const std::vector<std::string> Head = {"CELL 0.71073 5.0 6.0 7.0 90 90 90", "SFAC C H O"};

std::vector<std::string> With_Head(std::initializer_list<std::string> tail) {
    std::vector<std::string> texts = Head;
    texts.insert(texts.end(), tail);
    return texts;
}

TEST(SHELX_Atoms, Free_Variables_Fixed_Values_And_Riding) {
    struct Case {
        const char* sof;
        float occ;
    };
    const Case cases[] = {{"21.0", 0.3f},  {"-21.0", 0.7f}, {"20.5", 0.15f},
                          {"10.5", 0.5f},  {"11.0", 1.0f},  {"0.75", 0.75f},
                          {"31.0", 31.0f}, {"20.0", 20.0f}, {"-15.0", -15.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sof);
        Read r(With_Head({"FVAR 1.0 0.3", std::string("C1 1 0.1 0.2 0.3 ") + c.sof + " 0.02"}));
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_EQ(r.atoms.Atom_Count, 1);
        EXPECT_NEAR(r.atoms.Atoms(1).Occ, c.occ, 1e-6);
    }
    Read r(With_Head({"FVAR 1.0", "C1 1 10.25 -10.25 0.3 11 0.02", "C2 1 0.1 0.2 0.3 11 0.04",
                      "H2 2 0.1 0.2 0.3 11 -1.5", "H3 2 0.1 0.2 0.3 11 -1.2",
                      "O1 3 0.1 0.2 0.3 11 -0.3", "O2 3 0.1 0.2 0.3 11 -6.0", "O3 3 0.1 0.2 0.3"}));
    ASSERT_EQ(r.atoms.Atom_Count, 7);
    EXPECT_FLOAT_EQ(r.atoms.Atoms(1).Position(1), 0.25f);
    EXPECT_FLOAT_EQ(r.atoms.Atoms(1).Position(2), -10.25f);
    EXPECT_NEAR(r.atoms.Atoms(3).Uequiv, 0.06, 1e-6);   // rides on C2, not on C1
    EXPECT_NEAR(r.atoms.Atoms(4).Uequiv, 0.048, 1e-6);  // H atoms are passed over
    EXPECT_NEAR(r.atoms.Atoms(4).Biso, 0.048 * Eight_Pi2, 1e-5);
    EXPECT_FLOAT_EQ(r.atoms.Atoms(5).Uequiv, -0.3f);
    EXPECT_FLOAT_EQ(r.atoms.Atoms(6).Uequiv, -6.0f);
    EXPECT_FLOAT_EQ(r.atoms.Atoms(7).Occ, 1.0f);
    EXPECT_NEAR(r.atoms.Atoms(7).Biso, 3.9478416, 1e-5);
    EXPECT_EQ(r.atoms.Atoms(7).Chem_Symbol, "O");

    Read first(With_Head({"H1 2 0.1 0.2 0.3 11 -1.2"}));
    EXPECT_FLOAT_EQ(first.atoms.Atoms(1).Uequiv, -1.2f);
}

TEST(SHELX_Atoms, Lines_That_Are_No_Atoms) {
    Read r(With_Head({"UNIT 4 8 12 2", "SUMP 1 0.0001 1 2 1 3", "MOVE 1 1 1 -1",
                      "C1 1 0.1 0.2 0.3 11 0.02 0.03 =", "   0.04 0.001 0.002 0.003",
                      "C2 1 0.1 0.2 0.3 11 0.02 0.03 0.04 0.001 0.002 0.003",
                      "CL123456 3 0.1 0.2 0.3 11 0.02 1.23", "Q1 1 0.1 0.2 0.3 11 0.05 1.23",
                      "C3 1 0.1 0.2 0.3 11 0.02 0.03 ="}));
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    // C2 holds C1's tensor on one line of twelve words.
    ASSERT_EQ(r.atoms.Atom_Count, 3);
    const Atom_Record& c1 = r.atoms.Atoms(1);
    EXPECT_EQ(c1.Label, "C1");
    EXPECT_EQ(c1.Thermal_Type, "aniso");
    EXPECT_EQ(c1.Aniso_Type, "beta");
    // An orthogonal cell: beta_ij = 2 pi^2 U_ij / (a_i a_j); U12 is the last continuation number.
    EXPECT_NEAR(c1.Aniso(1), 2 * 9.8696044 * 0.02 / 25.0, 1e-7);
    EXPECT_NEAR(c1.Aniso(3), 2 * 9.8696044 * 0.04 / 49.0, 1e-7);
    EXPECT_NEAR(c1.Aniso(4), 2 * 9.8696044 * 0.003 / 30.0, 1e-8);
    EXPECT_NEAR(c1.Aniso(6), 2 * 9.8696044 * 0.001 / 42.0, 1e-8);
    EXPECT_NEAR(c1.Uequiv, 0.03, 1e-6);
    EXPECT_NEAR(c1.Biso, 0.03 * Eight_Pi2, 1e-5);
    const Atom_Record& c2 = r.atoms.Atoms(2);
    EXPECT_EQ(c2.Label, "C2");
    EXPECT_EQ(c2.Thermal_Type, "aniso");
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(c2.Aniso(k), c1.Aniso(k)) << k;
    EXPECT_FLOAT_EQ(c2.Biso, c1.Biso);
    EXPECT_EQ(r.atoms.Atoms(3).Label, "CL12");
    EXPECT_EQ(r.atoms.Atoms(3).Chem_Symbol, "O");

    Read bad(With_Head({"C1 1 0.1 0.2 0.3 11 0.02", "X1 4 0.1 0.2 0.3 11 0.02"}));
    EXPECT_TRUE(Format_Error);
    EXPECT_EQ(Format_Error_Text,
              " => Atom X1 on line 4 names species 4, which is not in the SFAC list");
}

TEST(SHELX_Structure, Lattice_Codes_Give_Their_Groups) {
    struct Case {
        const char* latt;
        int order;
        int centring;  // 0 centric away from the origin, 1 acentric, 2 centric at the origin
    };
    const Case cases[] = {{"", 2, 2},        {"LATT 1", 2, 2},  {"LATT -1", 1, 1}, {"LATT 2", 4, 2},
                          {"LATT -7", 2, 1}, {"LATT 4", 8, 2},  {"LATT 5", 4, 2},  {"LATT 9", 2, 2},
                          {"LATT -3", 3, 1}, {"LATT 1 2", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latt);
        Read r({"TITL a title with cell and latt in it", "CELL 0.71073 5.0 5.0 7.0 90 90 120",
                "ZERR 2 0.001 0.001 0.002 0 0 0", c.latt, "SFAC C", "C1 1 0.1 0.2 0.3 11 0.02"});
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_EQ(r.group.Multiplicity, c.order);
        EXPECT_EQ(r.group.Centring, c.centring);
        EXPECT_FLOAT_EQ(r.cell.Lengths(3), 7.0f);
        EXPECT_FLOAT_EQ(r.cell.Lengths_Std(3), 0.002f);
    }
    Read p21({"CELL 0.71073 5.0 6.0 7.0 90 100 90", "LATT -1", "SYMM -X, 1/2+Y, -Z", "SFAC C",
              "C1 1 0.1 0.2 0.3 11 0.02"});
    EXPECT_EQ(p21.group.Multiplicity, 2);
    EXPECT_EQ(p21.group.Number, 4);
    EXPECT_FLOAT_EQ(p21.cell.Lengths_Std(1), 0.0f);
}

TEST(SHELX_Items, Cell_Content_Fvar_Latt_Symm_And_Title) {
    const auto lines = Lines_Of({"TITL cell of something", "CELL 1.5418 5 6 7 90 91 92",
                                 "ZERR 4.0 0.1 0.2 0.3 0.4 0.5 0.6", "LATT 3", "SYMM -X,-Y,Z",
                                 "SYMM X,-Y,-Z", "SFAC C H N", "UNIT 4 8 2", "FVAR 0.5 0.25"});
    int start = 1;
    Vec6 cell, sigma;
    float wave;
    int z;
    Get_SHELX_Cell(lines, start, 9, cell, &sigma, &wave, &z);
    EXPECT_FLOAT_EQ(wave, 1.5418f);
    EXPECT_FLOAT_EQ(cell(6), 92.0f);
    EXPECT_FLOAT_EQ(sigma(6), 0.6f);
    EXPECT_EQ(z, 4);
    int latt = 0;
    start = 1;
    Get_SHELX_Latt(lines, start, 9, latt);
    EXPECT_EQ(latt, 3);
    int n = 0;
    Array<std::string, 1> ops(4);
    start = 1;
    Get_SHELX_Symm(lines, start, 9, n, ops);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ops(2), "X,-Y,-Z");
    EXPECT_EQ(start, 7);
    Array<std::string, 1> species(15);
    Array<float, 1> contents(15);
    start = 1;
    Get_SHELX_Content(lines, start, 9, n, species, &contents);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(species(3), "N");
    EXPECT_FLOAT_EQ(contents(2), 8.0f);
    EXPECT_FLOAT_EQ(contents(4), 0.0f);
    Array<float, 1> fv(15);
    start = 1;
    Get_SHELX_Fvar(lines, start, 9, n, fv);
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(fv(2), 0.25f);
    EXPECT_FLOAT_EQ(fv(3), 0.0f);
    std::string title;
    start = 1;
    Get_SHELX_Title(lines, start, 9, title);
    EXPECT_EQ(title, "cell of something");
}

// Every number of the instructions and atom lines the structure reader takes, with each number
// that is not finite (and for the integer fields LATT and the species number, one beyond 32
// bits), each damaged form of a number and each valid one in its place: the reader's error names
// the line, where a line of atom words that are no numbers is no atom line at all; SHELX writes
// no uncertainties, and a valid form is read as its plain value where the range takes it. The
// good value in the same place is read.
// An instruction the file does not have after its last SYMM line (FVAR here) is searched from
// beyond the last line: its absence is no refusal, whatever error of the strings module a
// caller's earlier reading left.
TEST(SHELX_Structure, An_Instruction_Missing_After_The_Last_Line_Is_No_Refusal) {
    const auto lines = Lines_Of({"TITL x", "CELL 0.71073 5 6 7 90 90 90", "LATT 1", "SFAC C",
                                 "C1 1 0.1 0.2 0.3 11.0 0.02", "SYMM -X,Y,-Z"});
    formats_test::Structure s;
    Set_Strings_Error("an earlier reading's error");
    Clear_Format_Error();
    Get_SHELX_Structure(lines, lines.size(), s.cell, s.group, s.atoms);
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_EQ(s.group.Multiplicity, 4);
    Clear_Strings_Error();
}

TEST(SHELX_Structure, Every_Number_Is_Read_Whole_Or_Refused_With_Its_Line) {
    const std::vector<std::string> base = {
        "TITL refusals",
        "CELL 0.71073 5.1 5.2 5.3 90 90 90",
        "ZERR 2 0.001 0.001 0.001 0 0 0",
        "LATT -1",
        "SFAC Fe O",
        "FVAR 1.0 0.3",
        "Fe1 1 0.1 0.2 0.3 11.0 0.01",
        "O1 2 0.4 0.5 0.6 21.0 0.02 0.03 =",
        " 0.04 0 0 0",
        "END",
    };
    const double Pi = 3.14159265358979;
    using formats_test::Structure;
    using number_fields::Refused;
    const std::vector<number_fields::Field<Structure>> fields = {
        {2, "CELL 0.71073 5.1 {} 5.3 90 90 90", "6.25", 6.25,
         [](auto& s) { return s.cell.Lengths(2); }, false, false, formats_test::Edge_Range},
        {2, "CELL 0.71073 5.1 5.2 5.3 {} 90 90", "95.5", 95.5,
         [](auto& s) { return s.cell.Angles(1); }, false, false, formats_test::Angle_Range},
        {3, "ZERR 2 0.001 {} 0.001 0 0 0", "0.002", 0.002,
         [](auto& s) { return s.cell.Lengths_Std(2); }},
        {4, "LATT {}", "1", 2, [](auto& s) { return s.group.Multiplicity; }, true},
        {6, "FVAR 1.0 {}", "0.25", 0.25, [](auto& s) { return s.atoms.Atoms(2).Occ; }},
        // A word there makes the line no atom line.
        {7,
         "Fe1 {} 0.1 0.2 0.3 11.0 0.01",
         "1",
         1,
         [](auto& s) { return s.atoms.Atoms(1).Chem_Symbol == "Fe"; },
         true,
         false,
         {},
         {},
         {"abc"}},
        {7, "Fe1 1 0.1 {} 0.3 11.0 0.01", "0.25", 0.25,
         [](auto& s) { return s.atoms.Atoms(1).Position(2); }},
        {7, "Fe1 1 0.1 0.2 0.3 {} 0.01", "0.5", 0.5, [](auto& s) { return s.atoms.Atoms(1).Occ; }},
        {7, "Fe1 1 0.1 0.2 0.3 11.0 {}", "0.02", 8 * Pi * Pi * 0.02,
         [](auto& s) { return s.atoms.Atoms(1).Biso; }},
        {8, "O1 2 0.4 0.5 0.6 21.0 {} 0.03 =", "0.05", 2 * Pi * Pi * 0.05 / (5.1 * 5.1),
         [](auto& s) { return s.atoms.Atoms(2).Aniso(1); }},
        // U33 as beta33 = 2 pi^2 U33 c*^2 of the orthogonal cell.
        {9, " {} 0 0 0", "0.06", 2 * Pi * Pi * 0.06 / (5.3 * 5.3),
         [](auto& s) { return s.atoms.Atoms(2).Aniso(3); }},
    };
    number_fields::Check_Fields(
        base, fields,
        formats_test::Structure_Read(2,
                                     [](auto& lines, Structure& s) {
                                         Get_SHELX_Structure(lines, lines.size(), s.cell, s.group,
                                                             s.atoms);
                                     }),
        [](const std::string& number, const auto& f, const std::string& line, Refused why) {
            // A species beyond 32 bits, or one that is no integer, is beyond the SFAC list,
            // whatever its size.
            if (f.line == 7 && f.integer &&
                (why == Refused::Beyond_Integer || why == Refused::Not_An_Integer))
                return " => Atom Fe1 on line 7 names species " + number +
                       ", which is not in the SFAC list";
            return formats_test::Format_Refusal(number, f, line, why);
        });
}

}  // namespace
