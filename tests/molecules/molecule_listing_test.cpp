// Listings of molecules, free atoms and molecular crystals against lines written out by hand.
#include "molecules/molecule_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "molecule_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace quarnel;
using namespace molecules_test;

// 28 blanks, so that text appended to it starts in column 29.
const std::string Col29(28, ' ');

// Builds a two-atom crystal molecule with mostly different numbers, so that a value printed in the
// wrong place shows up. Whatever is not assigned here keeps the state left by Setup_Molecule, such
// as the zero second coordinate of atom 2.
Molecule_Record Crystal_Molecule() {
    Molecule_Record m;
    // Has to come first: it sizes the per-atom arrays and would wipe the fields filled in below.
    Setup_Molecule(m, 2);
    m.Molecule_Name = "benz";
    m.Coordinates_Type = "C";
    m.In_Crystal = true;
    m.Angle_Type = "E";
    m.Thermal_Type = "TLS";
    m.Centre = {{0.1f, 0.2f, 0.3f}};
    m.Centre_Mult = {{1, 0, 0}};
    m.Orientation = {{10, 20, 30}};
    // Components run 11, 22, 33, 12, 13, 23, so the -0.001 is T23 and is listed last.
    m.T_Tensor = {{0.01f, 0.02f, 0.03f, 0, 0, -0.001f}};
    m.L_Tensor = {{1, 2, 3, 4, 5, 6}};
    m.L_Mult = {{0, 0, 0, 0, 0, 1}};
    // The decimals spell the indices: S(2,3) is 0.23, so a transposed listing would be noticed.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m.S_Tensor(i, j) = 0.1f * i + 0.01f * j;
    m.S_Mult(2, 1) = 1;
    m.Euler_Matrix = Mat3::identity();
    // One off-diagonal element breaks the symmetry; it must appear in the first printed row,
    // second column.
    m.Euler_Matrix(1, 2) = -0.5f;
    m.Atom_Label(1) = "C1";
    m.Atom_Type(1) = "C";
    m.Atom_Coordinates(1, 1) = 1.0f;
    m.Atom_Coordinates(2, 1) = -2.0f;
    m.Atom_Coordinates(3, 1) = 3.5f;
    m.Biso(1) = 0.5f;
    m.Occ(1) = 1.0f;
    // This single nonzero multiplier gives atom 1 a second line in the listing. Atom 2 has none
    // set and gets no such line.
    m.Occ_Mult(1) = 0.5f;
    // Counting this atom would move the geometrical centre from (1, -2, 3.5) to (2, -1, 1.5).
    m.Atom_Label(2) = "ZE1";
    m.Atom_Type(2) = "ZE";
    m.Atom_Coordinates(1, 2) = 3.0f;
    m.Atom_Coordinates(3, 2) = -0.5f;
    // The first index picks the N1 column and the second the atom, so atom 2 refers to atom 1.
    m.Atom_Conn(1, 2) = 1;
    m.Biso(2) = 1.0f;
    m.Occ(2) = 1.0f;
    return m;
}

TEST(MoleculeListing, MoleculeInCrystal) {
    const Molecule_Record m = Crystal_Molecule();
    // Prefix of the code lines printed beneath centre, orientation, T and L. The S-tensor differs:
    // its codes stand to the right of the values in the same row.
    const std::string codes = "                         Refinement codes: ";
    // The whole listing is compared, so an extra or missing blank line fails as well. The radians
    // repeat the angles converted: 10 degrees is 0.17453.
    const std::vector<std::string> expected = {
        "",
        "",
        " =>  MOLECULE of name :  benz",
        "            Type of Molecular description: CARTESIAN COORDINATES",
        "                          Number of atoms:   2",
        "         Fractional coordinates of centre:     0.10000    0.20000    0.30000",
        codes + "    1.00000    0.00000    0.00000",
        "   Orientation EULER angles (alp,bet,gam):    10.00000   20.00000   30.00000 (radians:  "
        "0.17453  0.34907  0.52360)",
        codes + "    0.00000    0.00000    0.00000",
        "       T-tensor (T11,T22,T33,T12,T13,T23):     0.01000    0.02000    0.03000    0.00000"
        "    0.00000   -0.00100",
        codes + "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
        "       L-tensor (L11,L22,L33,L12,L13,L23):     1.00000    2.00000    3.00000    4.00000"
        "    5.00000    6.00000",
        codes + "    0.00000    0.00000    0.00000    0.00000    0.00000    1.00000",
        "       S-tensor             (S11,S12,S13):     0.11000    0.12000    0.13000         "
        "0.00000    0.00000    0.00000",
        "     + Refinement codes     (S21,S22,S23):     0.21000    0.22000    0.23000         "
        "1.00000    0.00000    0.00000",
        "                            (S31,S32,S33):     0.31000    0.32000    0.33000         "
        "0.00000    0.00000    0.00000",
        Col29 +
            "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
        Col29 +
            "C1                    C        1.00000    -2.00000     3.50000   0   0   0     0.50000"
            "     1.00000",
        std::string(40, ' ') + "     0.00000     0.00000     0.00000" + std::string(12, ' ') +
            "     0.00000     0.50000",
        Col29 +
            "ZE1                   ZE       3.00000     0.00000    -0.50000   1   0   0     1.00000"
            "     1.00000",
        "",
        "",
        // The ZE atom is left out of the centre and out of the count.
        "  => Geometrical centre of molecule ( benz ):   1.00000  -2.00000   3.50000",
        "",
        "  => Euler Matrix of molecule ( benz ):",
        Col29 + "   1.00000  -0.50000   0.00000",
        Col29 + "   0.00000   1.00000   0.00000",
        Col29 + "   0.00000   0.00000   1.00000",
    };
    EXPECT_EQ(Listing_Of([&](int u) { List_Molecule(m, u); }), expected);
}

TEST(MoleculeListing, MoleculeOutsideCrystal) {
    Molecule_Record m = Make_Molecule("c", {{9, 9, 9}, {1, 2, 3}});
    m.Molecule_Name = "free";
    // A DU atom is skipped in the centre too, which is why the listing gives (1, 2, 3) and not the
    // mean (5, 5.5, 6).
    m.Atom_Type(1) = "DU";
    m.Atom_Conn(1, 2) = 1;
    m.Coordinates_Mult(1, 1) = 1;  // no multiplier line outside a crystal
    // Outside a crystal the centre position, orientation, tensors, Biso and Occ all disappear,
    // while the Euler matrix is still printed, here as zeros.
    const std::vector<std::string> expected = {
        "",
        "",
        " =>  MOLECULE of name :  free",
        "            Type of Molecular description: CARTESIAN COORDINATES",
        "                          Number of atoms:   2",
        Col29 + "Atom    Type        XC          YC          ZC    N1  N2  N3 ",
        Col29 + "A1                    DU       9.00000     9.00000     9.00000   0   0   0",
        Col29 + "A2                    C        1.00000     2.00000     3.00000   1   0   0",
        "",
        "",
        "  => Geometrical centre of molecule ( free ):   1.00000   2.00000   3.00000",
        "",
        "  => Euler Matrix of molecule ( free ):",
        Col29 + "   0.00000   0.00000   0.00000",
        Col29 + "   0.00000   0.00000   0.00000",
        Col29 + "   0.00000   0.00000   0.00000",
    };
    EXPECT_EQ(Listing_Of([&](int u) { List_Molecule(m, u); }), expected);
}

TEST(MoleculeListing, TypesAndThermalTensors) {
    struct Case {
        std::string letter, type_line, header;
        bool centre;
    };
    // Mixed upper and lower case letters show that the coordinate type is read without regard to
    // case, and Q stands for an unrecognised one. A geometrical centre is expected just for
    // Cartesian and fractional coordinates, since averaging distances and angles does not give a
    // point.
    const std::vector<Case> cases = {
        {"C", "CARTESIAN COORDINATES",
         "Atom    Type        XC          YC          ZC    N1  N2  N3 ", true},
        {"f", "FRACTIONAL COORDINATES",
         "Atom    Type        X           Y           Z     N1  N2  N3 ", true},
        {"S", "SPHERICAL COORDINATES",
         "Atom    Type    distance      Theta       Phi     N1  N2  N3 ", false},
        {"z", "Z-MATRIX", "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ", false},
        {"Q", "UNKNOWN ", "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ", false},
    };
    // Substring search over the lines: it tells whether a text occurs, not where or how often.
    const auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    for (const Case& c : cases) {
        for (bool crystal : {false, true}) {
            // A fresh molecule for each pass keeps settings from one case out of the next.
            Molecule_Record m = Crystal_Molecule();
            m.Coordinates_Type = c.letter;
            m.In_Crystal = crystal;
            const auto lines = Listing_Of([&](int u) { List_Molecule(m, u); });
            // Index 3 because two blank lines and the name line come first.
            EXPECT_EQ(lines[3], "            Type of Molecular description: " + c.type_line);
            const std::string header = Col29 + c.header + (crystal ? "     Biso        Occ " : "");
            EXPECT_TRUE(std::find(lines.begin(), lines.end(), header) != lines.end()) << header;
            EXPECT_EQ(has(lines, "Geometrical centre"), c.centre) << c.letter;
            EXPECT_EQ(has(lines, "Fractional coordinates of centre"), crystal);
        }
    }
    // Pairs the thermal word with the tensors expected in the listing. TS yields T alone, since S
    // is listed only for the full word TLS. Unlike the coordinate type, this word is
    // case-sensitive, so tls lists nothing.
    const std::vector<std::pair<std::string, std::string>> thermal = {
        {"T", "T"}, {"TL", "TL"}, {"TLS", "TLS"}, {"TS", "T"}, {"tls", ""}, {"e", ""}};
    for (const auto& [word, listed] : thermal) {
        Molecule_Record m = Crystal_Molecule();
        m.Thermal_Type = word;
        const auto lines = Listing_Of([&](int u) { List_Molecule(m, u); });
        EXPECT_EQ(has(lines, "T-tensor"), listed.find('T') != std::string::npos) << word;
        EXPECT_EQ(has(lines, "L-tensor"), listed.find('L') != std::string::npos) << word;
        EXPECT_EQ(has(lines, "S-tensor"), listed.find('S') != std::string::npos) << word;
    }
    Molecule_Record m = Crystal_Molecule();
    // Lower-case e counts as polar, in line with Calc_Euler_Matrix, which shifts the angles for a
    // capital E only.
    m.Angle_Type = "e";
    EXPECT_TRUE(has(Listing_Of([&](int u) { List_Molecule(m, u); }), "POLAR angles"));
}

TEST(MoleculeListing, FreeAtomsAndCrystal) {
    Molecular_Crystal_Record c;
    Reset_Molecular_Crystal(c, 2, 1);
    c.Free_Atoms(1).Label = "Fe1";
    c.Free_Atoms(1).Chem_Symbol = "Fe";
    c.Free_Atoms(1).Position = {{0.1f, 0.2f, 0.3f}};
    c.Free_Atoms(1).Occ = 1.0f;
    c.Free_Atoms(1).Biso = 0.5f;
    // A label too long for its field, to fix how the columns overlap. It starts in column 5; the
    // symbol, O and a blank, then replaces L and M in columns 16 and 17. N, O and P remain
    // visible, and from column 21 the first coordinate takes the place of Q to T.
    c.Free_Atoms(2).Label = "ABCDEFGHIJKLMNOPQRST";
    c.Free_Atoms(2).Chem_Symbol = "O";
    c.Free_Atoms(2).Position = {{-0.25f, 0, 1}};
    const std::vector<std::string> free_atoms = {
        " ",
        " => Number of Free Atoms:    2",
        " ",
        "     Atom      Chem        x/a        y/b        z/c       Occ     Biso",
        "    " + std::string(68, '='),
        "    Fe1        Fe        0.1000     0.2000     0.3000     1.0000     0.5000",
        "    ABCDEFGHIJKO NOP    -0.2500     0.0000     1.0000     0.0000     0.0000",
    };
    EXPECT_EQ(Listing_Of([&](int u) { List_Free_Atoms(c.Free_Atoms, 2, u); }), free_atoms);

    c.Cell = Make_Cell(10, 11, 12, 90, 90, 90);
    Set_SpaceGroup("P 1", c.Space_Group);
    c.Molecules(1) = Crystal_Molecule();
    const auto lines = Listing_Of([&](int u) { List_Molecular_Crystal(c, u); });
    // ASSERT rather than EXPECT, because the fixed indices that follow would read past the end of
    // a shorter listing.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[2], "      Molecular Crystal Information  ");
    EXPECT_EQ(lines[3], "      ----------------------------- ");
    // Gives the index of the first line equal to l, or lines.size() when there is none.
    const auto at = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) - lines.begin();
    };
    const auto free_at = at(free_atoms[1]);
    const auto mol_at = at(" =>  MOLECULE of name :  benz");
    EXPECT_LT(free_at, mol_at);
    // Together with the check above this also proves that both lines were found, since a missing
    // one would have the index lines.size().
    EXPECT_LT(mol_at, std::ptrdiff_t(lines.size()));
    // The count line is entry 1 of free_atoms and the Fe1 line entry 5, hence the offset of 4.
    EXPECT_EQ(lines[free_at + 4], free_atoms[5]);
    // The listing closes with a line holding one blank, not an empty one.
    EXPECT_EQ(lines.back(), " ");
}

}  // namespace
