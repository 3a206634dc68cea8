// Molecule blocks and free atoms read from units and from lines in memory.
#include "molecules/molecule_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "molecule_test_support.h"
#include "numerics/runtime_units.h"
#include "support/number_fields.h"

namespace {

using namespace quarnel;
using namespace molecules_test;

const std::vector<std::string> Water_Block = {
    "MOLEX 3 water Z",
    "! Xc Yc Zc Phi Theta Chi TypeAngles TypeThermal",
    "0.25 0.25 0.25 10.0 20.0 30.0 E T",
    "1.0 1.0 1.0 0 0 0 ! centre refined",
    "0.01 0.01 0.01 0 0 0",
    "0 0 0 0 0 0",
    "O1 O",
    "H1 H 0.96 0 0 1 0 0 1.5 VARY",
    "1 0 0",
    "H2 H 0.96 104.5 0 1 2 0 1.5",
};

// Moves the lines from a vector counted from 0 to an array counted from 1, so that line numbers in
// the tests and in error texts start at 1.
Array<std::string, 1> As_Lines(const std::vector<std::string>& v) {
    Array<std::string, 1> a(int(v.size()));
    for (int i = 1; i <= int(v.size()); ++i) a(i) = v[i - 1];
    return a;
}

// Compares a record with what Water_Block must give. It reads the global error state too, so it
// has to follow the reading directly. The ASSERT leaves only this helper and not the calling test.
void Expect_Water(const Molecule_Record& m) {
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_EQ(m.Molecule_Name, "water");
    EXPECT_EQ(m.Coordinates_Type, "Z");
    EXPECT_EQ(m.Angle_Type, "E");
    EXPECT_EQ(Padded(m.Thermal_Type, 3), "T  ");
    EXPECT_TRUE(m.In_Crystal && m.Euler_Matrix_Set && m.Connectivity_Set);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(m.Centre(k), 0.25f);
        EXPECT_FLOAT_EQ(m.Centre_Mult(k), 1.0f);
        // The angles in the block are 10, 20 and 30, which is 10 times k.
        EXPECT_FLOAT_EQ(m.Orientation(k), 10.0f * k);
        EXPECT_EQ(m.Orientation_Mult(k), 0.0f);
    }
    const float t[6] = {0.01f, 0.01f, 0.01f, 0, 0, 0};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_FLOAT_EQ(m.T_Tensor(k), t[k - 1]);
        EXPECT_EQ(m.T_Mult(k), 0.0f);
        // No L lines stand in the block, so the tensor must hold zeros.
        EXPECT_EQ(m.L_Tensor(k), 0.0f);
    }
    const char* labels[3] = {"O1", "H1", "H2"};
    const float xyz[3][3] = {{0, 0, 0}, {0.96f, 0, 0}, {0.96f, 104.5f, 0}};
    const int conn[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    // The O1 row has no numbers, so its value is the default 0.5; both hydrogen rows give 1.5
    // themselves.
    const float biso[3] = {0.5f, 1.5f, 1.5f};
    // Only H1 has a line of codes, "1 0 0", which fills the second row here. The other two atoms
    // keep zeros.
    const float mult[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(m.Atom_Label(i), labels[i - 1]);
        EXPECT_EQ(m.Atom_Type(i), i == 1 ? "O" : "H");
        EXPECT_EQ(m.Atomic_Number(i), 0);
        EXPECT_FLOAT_EQ(m.Biso(i), biso[i - 1]);
        // None of the three rows reaches the eighth number, so the occupancy is the default 1
        // throughout.
        EXPECT_FLOAT_EQ(m.Occ(i), 1.0f);
        // The codes line of H1 has three numbers, which cover the coordinates alone; the
        // multipliers of Biso and Occ stay at zero.
        EXPECT_EQ(m.Biso_Mult(i), 0.0f);
        EXPECT_EQ(m.Occ_Mult(i), 0.0f);
        for (int k = 1; k <= 3; ++k) {
            // The record stores the coordinate index first and the atom second, whereas the tables
            // above have the atom first.
            EXPECT_FLOAT_EQ(m.Atom_Coordinates(k, i), xyz[i - 1][k - 1]);
            EXPECT_EQ(m.Atom_Conn(k, i), conn[i - 1][k - 1]);
            EXPECT_EQ(m.Coordinates_Mult(k, i), mult[i - 1][k - 1]);
        }
    }
    Mat3 e;
    // The comparison is exact, since the reader is expected to get its matrix from the same
    // routine with the same angles in the same order.
    Calc_Euler_Matrix("E", 10, 20, 30, e);
    EXPECT_EQ(m.Euler_Matrix, e);
}

TEST(MoleculeBlocks, ExampleFromUnitAndFromLines) {
    {
        // This reading has its own scope and its own record, so nothing it stored can help the
        // second reading pass.
        Input_Unit in(31, Water_Block);
        Molecule_Record m;
        Get_Molecule_From_Unit(in.unit(), m);
        Expect_Water(m);
    }
    Molecule_Record m;
    // The line number goes in as the place to start and comes back as the last line read, here 10,
    // the H2 row.
    int line = 1;
    Get_Molecule_From_Lines(As_Lines(Water_Block), line, 10, m);
    Expect_Water(m);
    EXPECT_EQ(line, 10);
}

TEST(MoleculeBlocks, TwoBlocksOnOneUnitThenNotFound) {
    // The long keyword in lower case and the word cartesian must be taken like MOLE and C. Without
    // the X of MOLEX there is no position line, so the atoms follow at once.
    std::vector<std::string> lines = {"molecule 2 m1 cartesian ! first", "C1 C 0 0 0",
                                      "C2 C 1.5 0 0"};
    lines.insert(lines.end(), Water_Block.begin(), Water_Block.end());
    Input_Unit in(32, lines);
    Molecule_Record m;
    Get_Molecule_From_Unit(in.unit(), m);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(m.Molecule_Name, "m1");
    EXPECT_EQ(m.Coordinates_Type, "C");
    // A plain MOLE block has no place in a crystal: no angles are read and no matrix is built.
    EXPECT_FALSE(m.In_Crystal || m.Euler_Matrix_Set);
    EXPECT_EQ(m.Angle_Type, "");
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(1, 2), 1.5f);
    // The record of the first molecule is used again on purpose. The flags, angles and atoms must
    // all be replaced, and the reading must go on where the first block ended.
    Get_Molecule_From_Unit(in.unit(), m);
    Expect_Water(m);
    // Nothing is left on the unit. The failed search also has to clear the molecule of the
    // previous call, which the count of 0 shows.
    Get_Molecule_From_Unit(in.unit(), m);
    EXPECT_TRUE(Molecule_Error);
    EXPECT_EQ(Molecule_Error_Text, "Molecule not found in file!");
    EXPECT_EQ(m.N_Atoms, 0);
}

TEST(MoleculeBlocks, LinesStartAndNotFound) {
    const auto lines = As_Lines({"TITLE x", "MOLE 1 a C", "C1 C 1 2 3", "END"});
    Molecule_Record m;
    int line = 1;
    Get_Molecule_From_Lines(lines, line, 4, m);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(line, 3);
    Get_Molecule_From_Lines(lines, ++line, 4, m);
    EXPECT_EQ(Molecule_Error_Text, "Not found Molecule");
    EXPECT_EQ(line, 5);
    // A start already beyond the last line is reported as not found too, but the number is left at
    // 7 and not set to 5.
    line = 7;
    Get_Molecule_From_Lines(lines, line, 4, m);
    EXPECT_EQ(Molecule_Error_Text, "Not found Molecule");
    EXPECT_EQ(line, 7);
}

// Reads the block from lines; the error text ("" when none) and the molecule.
std::string Read(const std::vector<std::string>& block, Molecule_Record& m, int* last = nullptr) {
    // Reading starts at the first line and may use the whole block. The error state is global, so
    // the text returned belongs to this call only until the next reading.
    int line = 1;
    Get_Molecule_From_Lines(As_Lines(block), line, int(block.size()), m);
    if (last) *last = line;
    return Molecule_Error ? Molecule_Error_Text : std::string();
}

TEST(MoleculeBlocks, FailureTable) {
    const std::string pos = "0.5 0.5 0.5 1 2 3 P TLS";
    // Lines of numbers that are valid in one place and wrong in another: six numbers where S needs
    // nine must fail.
    const std::string six = "1 2 3 4 5 6", nine = "1 2 3 4 5 6 7 8 9";
    struct Case {
        std::vector<std::string> block;
        std::string message;
        int atoms;        // N_Atoms afterwards
        bool in_crystal;  // In_Crystal afterwards
    };
    // The rows follow the reader through a block, from the keyword line to the codes of an atom.
    // The count tells how far it came: 0 while the keyword line is not understood, but 2 for the
    // unknown type Q, as the count is stored by then. In_Crystal turns true once the position line
    // and its codes are both read, so the tensor failures have it set.
    const std::vector<Case> cases = {
        {{"MOLEX 3 water Z extra"},
         "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!",
         0,
         false},
        {{"MOLE 0 a C"}, "Error reading the number of atoms in a molecule: MOLE 0 a C", 0, false},
        {{"MOLE -3 a C ! c"},
         "Error reading the number of atoms in a molecule: MOLE -3 a C",
         0,
         false},
        {{"MOLE 2.5 a C"},
         "Error reading the number of atoms in a molecule: MOLE 2.5 a C",
         0,
         false},
        {{"MOLE 2 a Q"}, "Coordinates Type for Molecule Unknown!", 2, false},
        {{"MOLE 2 \"a b C"},
         "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!",
         0,
         false},
        {{"MOLEX 1 a C", "0.5 0.5 0.5 1 2 3 P"},
         "Error reading the position and angles of the molecule: a",
         1,
         false},
        {{"MOLEX 1 a C", "0.5 0.5 x 1 2 3 P T"},
         "Error reading the position and angles of the molecule: a",
         1,
         false},
        {{"MOLEX 1 a C", pos, "1 2 3 4 5"},
         "Error reading the position and angles of the molecule: a",
         1,
         false},
        {{"MOLEX 1 a C", pos}, "Error reading Molecule information!", 1, false},
        {{"MOLEX 1 a C", pos, six, "1 2 3"},
         "Error reading the tensor T of the molecule: a",
         1,
         true},
        {{"MOLEX 1 a C", pos, six, six, "1"},
         "Error reading the codes of tensor T of the molecule: a",
         1,
         true},
        {{"MOLEX 1 a C", pos, six, six, six, "1 2 3 4 5 6 7"},
         "Error reading the tensor L of the molecule: a",
         1,
         true},
        {{"MOLEX 1 a C", pos, six, six, six, six, "1 2"},
         "Error reading the codes of the tensor L of the molecule: a",
         1,
         true},
        {{"MOLEX 1 a C", pos, six, six, six, six, six, six},
         "Error reading the tensor S of the molecule: a",
         1,
         true},
        {{"MOLEX 1 a C", pos, six, six, six, six, six, nine, six},
         "Error reading the code of tensor S of the molecule: a",
         1,
         true},
        {{"MOLE 2 a C", "C1 C 0 0 0"}, "Error reading Molecule information!", 2, false},
        {{"MOLE 1 a C", "C1 C vary"}, "Error reading Molecule information (II)!", 1, false},
        {{"MOLE 1 a C", "C1 C 1 2 3 4 5 6 7 8 9"},
         "Error reading the atoms in the molecule: a",
         1,
         false},
        {{"MOLE 2 a Z", "C1 C", "C2 C 1.5 0 0 2 0 0"},
         "The Z-matrix connectivity is wrong: 1.5 0 0 2 0 0",
         2,
         false},
        {{"MOLE 1 a C", "C1 C 1 2 3 VARY"},
         "Error reading the refinement codes of atoms in the molecule: a",
         1,
         false},
        {{"MOLE 1 a C", "C1 C 1 2 3 VARY", "1 1 1 1"},
         "Error reading the refinement codes of atoms in the molecule: a",
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.back());
        // A new record for each case, so that the count and the flag checked below come from this
        // reading.
        Molecule_Record m;
        EXPECT_EQ(Read(c.block, m), c.message);
        EXPECT_EQ(m.N_Atoms, c.atoms);
        EXPECT_EQ(m.In_Crystal, c.in_crystal);
    }
    // "As read so far": the centre and angles of a position line whose codes line fails, the
    // angle type upper-cased but not yet replaced, no matrix.
    Molecule_Record m;
    Read({"MOLEX 1 a C", "0.1 0.2 0.3 4 5 6 polar no", "1 2"}, m);
    EXPECT_FLOAT_EQ(m.Centre(3), 0.3f);
    EXPECT_FLOAT_EQ(m.Orientation(2), 5.0f);
    EXPECT_EQ(m.Angle_Type, "P");
    EXPECT_EQ(m.Thermal_Type, "NO");
    EXPECT_FALSE(m.Euler_Matrix_Set);
    // A faulty Z-matrix atom is stored whole, its torsion brought into range.
    Read({"MOLE 4 a Z", "A1 C", "A2 C 1", "A3 C 1 90 0 1 2", "A4 C 1 90 190 3 2 0"}, m);
    // A4 is at fault because its third reference is 0, while a fourth atom needs three references.
    EXPECT_TRUE(Molecule_Error);
    EXPECT_EQ(m.Atom_Label(4), "A4");
    // The torsion 190 is stored as 190 - 360 = -170, although the atom is refused.
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 4), -170.0f);
    // A failing codes line leaves the atom stored with zero multipliers.
    Read({"MOLE 1 a C", "C1 C 1 2 3 4 VARY", "1 1 1 1"}, m);
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 1), 3.0f);
    // The fourth number of the row is a reference to an atom, so it is found in the connectivity.
    EXPECT_EQ(m.Atom_Conn(1, 1), 4);
    // A codes line holds three numbers or five. With four it is refused, and none of them may be
    // stored.
    EXPECT_EQ(m.Coordinates_Mult(1, 1), 0.0f);
}

TEST(MoleculeBlocks, AtomFillFromZeroToEightNumbers) {
    // The order of the numbers in an atom row: three coordinates, three references, Biso and Occ.
    // All eight differ, so a value put in the wrong place shows up.
    const std::string nums[8] = {"1.5", "2.5", "3.5", "4", "5", "6", "0.7", "0.9"};
    for (int count = 0; count <= 8; ++count) {
        std::string line = "X1 Fe";
        for (int k = 0; k < count; ++k) line += " " + nums[k];
        Molecule_Record m;
        ASSERT_EQ(Read({"MOLE 1 a C", line}, m), "") << line;
        const float c[3] = {1.5f, 2.5f, 3.5f};
        const int n[3] = {4, 5, 6};
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(m.Atom_Coordinates(k, 1), k <= count ? c[k - 1] : 0.0f) << count;
            // References begin at the fourth number. With count 5, the first two are 4 and 5 and
            // the third stays 0.
            EXPECT_EQ(m.Atom_Conn(k, 1), k + 3 <= count ? n[k - 1] : 0) << count;
        }
        // Biso needs seven numbers and Occ eight; below that the defaults 0.5 and 1 hold.
        EXPECT_FLOAT_EQ(m.Biso(1), count >= 7 ? 0.7f : 0.5f) << count;
        EXPECT_FLOAT_EQ(m.Occ(1), count >= 8 ? 0.9f : 1.0f) << count;
        // Atom 1 referring to atom 4 breaks the rule in a Cartesian molecule: read on.
        EXPECT_EQ(m.Connectivity_Set, count < 4) << count;
    }
    Molecule_Record m;
    EXPECT_EQ(Read({"MOLE 1 a C", "X1 C 1 2 3 x 5"}, m),
              "The word x in line 2 is not a number: X1 C 1 2 3 x 5");
    // The coordinates before the faulty word are kept. The 5 after it must not slide into the
    // place of the first reference, which stays 0.
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 1), 3.0f);
    EXPECT_EQ(m.Atom_Conn(1, 1), 0);
    // An empty line counts as the row of the atom: the label is empty and the defaults are filled
    // in.
    Read({"MOLE 1 a C", ""}, m);
    EXPECT_EQ(m.Atom_Label(1), "");
    EXPECT_FLOAT_EQ(m.Biso(1), 0.5f);
}

TEST(MoleculeBlocks, ZmatrixTorsionsAndReferences) {
    Molecule_Record m;
    ASSERT_EQ(Read({"MOLE 6 t Z", "A1 C", "A2 C 1.5", "A3 C 1.5 109 0 2 1 0",
                    "A4 C 1.5 109 190 3 2 1", "A5 C 1.5 109 -200 4 3 2", "A6 C 1.5 109 600 5 4 3"},
                   m),
              "");
    // The row of A2 gives a distance alone, yet its reference to atom 1 is filled in, being the
    // only one possible.
    EXPECT_EQ(m.Atom_Conn(1, 2), 1);
    // One turn of 360 is added or taken off, once: 190 gives -170, -200 gives 160 and 600 gives
    // 240.
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 4), -170.0f);
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 5), 160.0f);
    EXPECT_FLOAT_EQ(m.Atom_Coordinates(3, 6), 240.0f);
    // The second atom may refer only to the first. A reference to itself or a negative one is
    // refused.
    for (const char* bad : {"A2 C 1 0 0 2", "A2 C 1 0 0 -1"}) {
        EXPECT_NE(Read({"MOLE 2 t Z", "A1 C", bad}, m), "") << bad;
    }
    // A third atom needs two references, and here the second is 0. The next check does the same
    // for a fourth atom whose third reference is 0.
    EXPECT_NE(Read({"MOLE 3 t Z", "A1 C", "A2 C 1", "A3 C 1 90 0 1 0"}, m), "");
    EXPECT_NE(Read({"MOLE 4 t Z", "A1 C", "A2 C 1", "A3 C 1 90 0 1 2", "A4 C 1 90 0 3 2 0"}, m),
              "");
    // The same references in a Cartesian molecule are read, without a connectivity.
    EXPECT_EQ(Read({"MOLE 3 t C", "A1 C", "A2 C 1 0 0 2", "A3 C 1 1 0 1 0"}, m), "");
    // The flag must be false even though the rows were read without an error.
    EXPECT_FALSE(m.Connectivity_Set);
}

TEST(MoleculeBlocks, AngleThermalAndVaryWords) {
    // Each pair is a word from the position line and the letter stored for it. Case does not
    // matter and the first letter decides. The unknown X ends up as P.
    const std::vector<std::pair<std::string, std::string>> angles = {
        {"e", "E"}, {"Euler", "E"}, {"E", "E"}, {"p", "P"}, {"polar", "P"}, {"X", "P"}};
    for (const auto& [word, letter] : angles) {
        Molecule_Record m;
        // The codes line has a word after its six numbers, which must not disturb the reading.
        ASSERT_EQ(
            Read({"MOLEX 1 a C", "0 0 0 30 40 50 " + word + " no", "0 0 0 0 0 0 words", "C1 C"}, m),
            "");
        EXPECT_EQ(m.Angle_Type, letter) << word;
        Mat3 e;
        Calc_Euler_Matrix(letter, 30, 40, 50, e);
        // The matrix must be built with the letter finally stored; for X that means the polar
        // form.
        EXPECT_EQ(m.Euler_Matrix, e);
    }
    const std::string six = "1 2 3 4 5 6", nine = "1 2 3 4 5 6 7 8 9";
    struct Thermal {
        std::string word;
        std::vector<std::string> lines;
        std::string stored;
    };
    // The place of a letter counts, not only its presence: T is looked for first, L second and S
    // third. So TS brings two lines for T and none for S, while xxs brings just the two lines of
    // nine numbers.
    const std::vector<Thermal> thermal = {
        {"TLS", {six, six, six, six, nine, nine}, "TLS"},
        {"t", {six, six}, "T"},
        {"TL", {six, six, six, six}, "TL"},
        {"TS", {six, six}, "TS"},
        {"NO", {}, "NO"},
        {"xxs", {nine, nine}, "XXS"},
    };
    for (const Thermal& t : thermal) {
        // The six numbers after the position line are its codes; the tensor lines of the case come
        // after them.
        std::vector<std::string> block = {"MOLEX 1 a C", "0 0 0 0 0 0 P " + t.word, six};
        block.insert(block.end(), t.lines.begin(), t.lines.end());
        block.push_back("C1 C 1 1 1");
        Molecule_Record m;
        ASSERT_EQ(Read(block, m), "") << t.word;
        EXPECT_EQ(m.Thermal_Type, t.stored);
        // This shows that the right number of tensor lines was used up. One too many or too few
        // would put another line in the place of the atom row.
        EXPECT_FLOAT_EQ(m.Atom_Coordinates(1, 1), 1.0f) << t.word;
        if (t.stored == "TLS" || t.stored == "XXS") {
            // The nine numbers fill the tensor row by row, so (2,3) holds number 3 + 3 = 6 and
            // (3,1) holds number 6 + 1 = 7.
            EXPECT_FLOAT_EQ(m.S_Tensor(2, 3), 6.0f);
            EXPECT_FLOAT_EQ(m.S_Mult(3, 1), 7.0f);
        }
    }
    // The keyword is known by its first four letters in either case, so VARYING works as well.
    for (const std::string& vary : std::vector<std::string>{"vary", "Vary", "VARYING"}) {
        Molecule_Record m;
        ASSERT_EQ(Read({"MOLE 1 a C", "C1 C 1 2 3 " + vary, "0.5 0.25 1"}, m), "");
        EXPECT_FLOAT_EQ(m.Coordinates_Mult(2, 1), 0.25f);
        // Three codes are enough and leave the multiplier of Biso at zero.
        EXPECT_EQ(m.Biso_Mult(1), 0.0f);
    }
    Molecule_Record m;
    // A comment between the row and its codes is passed over. With five codes, the fourth belongs
    // to Biso and the fifth to Occ.
    ASSERT_EQ(Read({"MOLE 1 a C", "C1 C 1 2 3 VARY", "! comment", "1 2 3 4 5"}, m), "");
    EXPECT_FLOAT_EQ(m.Biso_Mult(1), 4.0f);
    EXPECT_FLOAT_EQ(m.Occ_Mult(1), 5.0f);
}

TEST(MoleculeBlocks, NamesAndLongLines) {
    Molecule_Record m;
    ASSERT_EQ(Read({"MOLE 1 abcdefghijklmnopqrstuvwxy C", "C1 C"}, m), "");
    // Names are cut at 20 characters: the word runs to y, the 25th letter, and the stored name
    // ends at t, the 20th.
    EXPECT_EQ(m.Molecule_Name, "abcdefghijklmnopqrst");
    ASSERT_EQ(Read({"MOLE 1 \"two words\" C", "C1 C"}, m), "");
    // Quotes keep a name with a blank together as one word and are not stored with it.
    EXPECT_EQ(m.Molecule_Name, "two words");
    // A line is read whole: the fourth number, from column 151, is read as it stands.
    std::string line = "C1 C 1 2 3";
    line.resize(150, ' ');
    line += "4";
    ASSERT_EQ(Read({"MOLE 1 a C", line}, m), "");
    EXPECT_EQ(m.Atom_Conn(1, 1), 4);
}

TEST(FreeAtoms, CountLinesAtomsAndCodes) {
    Array<Atom_Record, 1> atoms(4);
    // A starting value that no reading gives, so a count left unset would be noticed.
    int n = -9;
    {
        // The keyword is indented and in lower case. The four atoms include one with codes, one
        // with too few coordinates and one that is really a comment line.
        Input_Unit in(33, {"title", "   atom 4", "Fe1234567 fe 0.1 0.2 0.3 vary 0.4 0.5",
                           "! codes follow", "1 2 3 4 5", "O1 O 0.5 0.5 0.5", "C1 C 0.1 0.2",
                           "! a comment line read as an atom"});
        Get_Free_Atoms(in.unit(), atoms, n);
    }
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(n, 4);
    // Labels are cut at six characters, while the chemical symbol keeps its lower case.
    EXPECT_EQ(atoms(1).Label, "Fe1234");
    EXPECT_EQ(atoms(1).Chem_Symbol, "fe");
    EXPECT_FLOAT_EQ(atoms(1).Position(3), 0.3f);
    // The numbers 0.4 and 0.5 stand after vary and are not used. The default Biso of a free atom
    // is 0, unlike the 0.5 of an atom in a molecule.
    EXPECT_FLOAT_EQ(atoms(1).Biso, 0.0f);
    EXPECT_FLOAT_EQ(atoms(1).Occ, 1.0f);
    EXPECT_FLOAT_EQ(atoms(1).Position_Mult(2), 2.0f);
    EXPECT_FLOAT_EQ(atoms(1).Biso_Mult, 4.0f);
    EXPECT_FLOAT_EQ(atoms(1).Occ_Mult, 5.0f);
    EXPECT_FLOAT_EQ(atoms(2).Position(1), 0.5f);
    // Two numbers do not make a position: the first coordinate stays 0 and does not become 0.1.
    EXPECT_FLOAT_EQ(atoms(3).Position(1), 0.0f);
    EXPECT_FLOAT_EQ(atoms(3).Occ, 1.0f);
    // A comment line is skipped where codes are expected, but not where an atom is expected. There
    // it takes up one of the four places, with "!" as its label.
    EXPECT_EQ(atoms(4).Label, "!");

    struct Case {
        std::vector<std::string> lines;
        std::string message;
        int n;
    };
    // The count is stored before the atoms are read, so it stays 2 when the second atom is
    // missing. It is 0 when the keyword or its number fails, or when more atoms are asked for than
    // fit. A count of 0 is no error.
    const std::vector<Case> cases = {
        {{"nothing here"}, "Atoms Information not found in file!", 0},
        {{"ATOM"}, "Number of Free atoms not found in file!", 0},
        {{"ATOMS 2 3"}, "Number of Free atoms not found in file!", 0},
        {{"ATOM 0"}, "", 0},
        {{"ATOM 2", "A1 C 0 0 0"}, "Free atoms Information was incomplete", 2},
        {{"ATOM 1", "A1 C 0 0 0 VARY", "! only comments"},
         "Error reading the refinement codes of free atoms",
         1},
        {{"ATOM 1", "A1 C 0 0 0 VARY", "1 1 1 1"},
         "Error reading the refinement codes of free atoms",
         1},
        {{"ATOM 5"}, "Number of Free atoms exceeds the atoms available: 5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // Four places, so that "ATOM 5" is one more than the array can hold.
        Array<Atom_Record, 1> room(4);
        Input_Unit in(34, c.lines);
        Get_Free_Atoms(in.unit(), room, n);
        EXPECT_EQ(Molecule_Error ? Molecule_Error_Text : "", c.message);
        EXPECT_EQ(n, c.n);
        // A refused codes line must leave no multiplier behind, not even the first one.
        EXPECT_EQ(room(1).Position_Mult(1), 0.0f);
    }
}

// Every number of a MOLEX block (position, codes, tensor, atom and Z-matrix lines, the atom's
// codes), with each number that is not finite (and for the integer fields N_Atoms and the
// connectivity, one beyond 32 bits), each damaged form of a number and each valid one in its
// place: the reader's error names the number, the line and its text, where a shorter count
// would fill in a default or the digits before the fault be read; a valid form is read as its
// plain value. The good value in the same place is read.
TEST(MoleculeBlocks, EveryNumberIsReadWholeOrRefusedWithItsLine) {
    const std::vector<std::string> base = {
        "MOLEX 3 water Z",
        "0.25 0.25 0.25 10.0 20.0 30.0 E T",
        "1.0 1.0 1.0 0 0 0",
        "0.01 0.01 0.01 0 0 0",
        "0 0 0 0 0 0",
        "O1 O",
        "H1 H 0.96 0 0 1 0 0 1.5 VARY",
        "1 0 0",
        "H2 H 0.96 104.5 0 1 2 0 1.5 1.0 ! last atom",
    };
    using Field = number_fields::Field<Molecule_Record>;
    // A word that is no number at all leaves a line of a fixed count short, which its own
    // message names (MoleculeBlocks.FailureTable); every other form is refused by its line.
    const std::vector<std::string> word = {"abc"};
    // The first number of each entry is the line in base, counted from 1, and the braces mark
    // where the tested number goes. The text and the value that follow are the good case, and the
    // function fetches what was stored. The flag set to true marks the integer fields, a reference
    // and N_Atoms. The entries ending in word belong to lines with a fixed count of numbers.
    const std::vector<Field> fields = {
        {2,
         "0.25 {} 0.25 10.0 20.0 30.0 E T",
         "0.5",
         0.5,
         [](auto& m) { return m.Centre(2); },
         false,
         false,
         {},
         {},
         word},
        {2,
         "0.25 0.25 0.25 10.0 {} 30.0 E T",
         "25",
         25,
         [](auto& m) { return m.Orientation(2); },
         false,
         false,
         {},
         {},
         word},
        {3,
         "1.0 {} 1.0 0 0 0",
         "0.5",
         0.5,
         [](auto& m) { return m.Centre_Mult(2); },
         false,
         false,
         {},
         {},
         word},
        {4,
         "0.01 {} 0.01 0 0 0",
         "0.02",
         0.02,
         [](auto& m) { return m.T_Tensor(2); },
         false,
         false,
         {},
         {},
         word},
        {5,
         "0 0 {} 0 0 0",
         "1",
         1,
         [](auto& m) { return m.T_Mult(3); },
         false,
         false,
         {},
         {},
         word},
        {7, "H1 H {} 0 0 1 0 0 1.5 VARY", "0.97", 0.97,
         [](auto& m) { return m.Atom_Coordinates(1, 2); }},
        {8,
         "1 {} 0",
         "1",
         1,
         [](auto& m) { return m.Coordinates_Mult(2, 2); },
         false,
         false,
         {},
         {},
         word},
        {9, "H2 H 0.96 {} 0 1 2 0 1.5 1.0 ! last atom", "105", 105,
         [](auto& m) { return m.Atom_Coordinates(2, 3); }},
        {9, "H2 H 0.96 104.5 0 1 2 0 {} 1.0 ! last atom", "2.5", 2.5,
         [](auto& m) { return m.Biso(3); }},
        {9, "H2 H 0.96 104.5 0 1 2 0 1.5 {} ! last atom", "0.5", 0.5,
         [](auto& m) { return m.Occ(3); }},
        {9, "H2 H 0.96 104.5 0 1 {} 0 1.5 1.0 ! last atom", "2", 2,
         [](auto& m) { return m.Atom_Conn(2, 3); }, true},
        {1, "MOLEX {} water Z", "3", 3, [](auto& m) { return m.N_Atoms; }, true},
    };
    number_fields::Check_Fields(
        base, fields,
        [](const std::vector<std::string>& texts,
           Molecule_Record& m) -> std::optional<std::string> {
            // The reader changes this number, so each damaged text has to start again at 1.
            int current = 1;
            Get_Molecule_From_Lines(As_Lines(texts), current, int(texts.size()), m);
            // No value means the text was read; otherwise the message goes back for comparison.
            if (!Molecule_Error) return std::nullopt;
            return Molecule_Error_Text;
        },
        [](const std::string& number, const Field& f, const std::string& line,
           number_fields::Refused why) {
            // The line as the reader holds it: without its trailing comment.
            const std::string text = line.substr(0, line.find(" !"));
            // N_Atoms is a word of digits, refused with the keyword line.
            if (f.line == 1) return "Error reading the number of atoms in a molecule: " + text;
            return number_fields::Refusal(number, f.line, text, why);
        });
    // The block's lines are read whole, wherever their numbers stand.
    number_fields::Check_Fields_Across_The_Cuts(
        base, fields,
        [](const std::vector<std::string>& texts,
           Molecule_Record& m) -> std::optional<std::string> {
            int current = 1;
            Get_Molecule_From_Lines(As_Lines(texts), current, int(texts.size()), m);
            if (!Molecule_Error) return std::nullopt;
            return Molecule_Error_Text;
        });
    // From a unit, whose lines the reader does not number, the line is named by its text.
    std::vector<std::string> texts = base;
    // Index 8 is the ninth line, the H2 row. The Inf stands in the place of the torsion.
    texts[8] = "H2 H 0.96 104.5 Inf 1 2 0";
    Molecule_Record m;
    {
        Input_Unit in(35, texts);
        Get_Molecule_From_Unit(in.unit(), m);
    }
    EXPECT_EQ(Molecule_Error_Text, "The number Inf is not finite: H2 H 0.96 104.5 Inf 1 2 0");
}

// A word where an atom row has a number is refused with the row, by its number when the lines
// are in memory: the numbers after it would take their defaults. Rows that leave numbers out,
// or end in a comment or VARY, are read.
TEST(MoleculeBlocks, WordsAmongTheNumbersOfAnAtomRowAreRefused) {
    struct Case {
        std::string row, word;  // the word refused; empty: the row is read
    };
    // The word is tried in the place of a coordinate, of Biso and of Occ. A number with something
    // attached, like 1.0(1), counts as a word too. The last three rows must be read.
    const Case cases[] = {
        {"C2 C 0.5 x 0.5", "x"},
        {"C2 C 0.5 0.5 0.5 1 0 0 B 1.0", "B"},
        {"C2 C 0.5 0.5 0.5 1 0 0 1.2 full", "full"},
        {"C2 C 0.5 0.5 0.5 1 0 0 1.2 1.0(1)", "1.0(1)"},
        {"C2 C 0.5 0.5 0.5", ""},
        {"C2 C 0.5 0.5 0.5 1 0 0 1.2 1.0 ! a note", ""},
        {"C2 C 0.5 0.5 0.5 VARY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The fourth line serves as codes for the VARY row. For the other rows it is left over, as
        // the second atom completes the molecule.
        const std::vector<std::string> texts = {"MOLE 2 pair C", "C1 C 0 0 0", c.row, "1 1 1"};
        Molecule_Record m;
        int current = 1;
        Get_Molecule_From_Lines(As_Lines(texts), current, int(texts.size()), m);
        const std::string row = c.row.substr(0, c.row.find(" !"));
        if (c.word.empty()) {
            EXPECT_FALSE(Molecule_Error) << Molecule_Error_Text;
            // The second coordinate of the second atom is 0.5 in all the rows that are read.
            EXPECT_FLOAT_EQ(m.Atom_Coordinates(2, 2), 0.5f);
            continue;
        }
        EXPECT_EQ(Molecule_Error_Text, "The word " + c.word + " in line 3 is not a number: " + row);
        // The same lines from a unit give the same refusal, but without a line number, as no line
        // count is passed.
        Input_Unit in(35, texts);
        Get_Molecule_From_Unit(in.unit(), m);
        EXPECT_EQ(Molecule_Error_Text, "The word " + c.word + " is not a number: " + row);
    }
}

// An atom row short of a coordinate is placed with zeros for the rest by the block's rules; a
// caller that asks for whole coordinates gets it refused with its line instead (counted or not),
// and rows of three numbers or more read as before.
TEST(MoleculeBlocks, WholeCoordinatesRefuseAnAtomRowShortOfOne) {
    const struct {
        std::string row;
        bool whole;
    } cases[] = {
        {"H2 H 0.96 0.1", false},
        {"H2 H 0.96", false},
        {"H2 H", false},
        {"H2 H 0.96 0.1 0", true},
        {"H2 H 0.96 0.1 0 1 0 0 0.5 1 ! note", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::vector<std::string> texts = {"TITLE t", "MOLE 2 water C", "O1 O 0 0 0", c.row};
        for (const bool counted : {false, true}) {
            Molecule_Record m;
            {
                // The first reading leaves out the two optional arguments, and all the rows must
                // pass, short or not.
                Input_Unit in(38, texts);
                Get_Molecule_From_Unit(in.unit(), m);
            }
            EXPECT_FALSE(Molecule_Error) << Molecule_Error_Text;
            // A new unit with the same texts, because the first reading has used up the other one.
            Input_Unit in(38, texts);
            int lines = 0;
            // The null pointer means that lines are not counted. The final true asks for whole
            // coordinates and must work with a count and without one.
            Get_Molecule_From_Unit(in.unit(), m, counted ? &lines : nullptr, true);
            if (c.whole) {
                EXPECT_FALSE(Molecule_Error) << Molecule_Error_Text;
                EXPECT_FLOAT_EQ(m.Atom_Coordinates(1, 2), 0.96f);
                continue;
            }
            EXPECT_TRUE(Molecule_Error);
            // The line number appears in the message only when the caller counts.
            EXPECT_EQ(Molecule_Error_Text, std::string("The atom") + (counted ? " in line 4" : "") +
                                               " lacks a coordinate: " + c.row);
        }
    }
}

// A caller that counts the lines of its unit gets them counted on through the blocks, and the
// refusals of a unit's lines name them by number, as those of lines in memory do.
TEST(MoleculeBlocks, CountedUnitLinesAreNamedByNumber) {
    const std::vector<std::string> lines = {"TITLE two blocks", "CELL 5 5 5 90 90 90",
                                            "MOLE 2 pair C",    "C1 C 0 0 0",
                                            "! between",        "C2 C 1.5 0 0",
                                            "MOLE 2 bad C",     "C1 C 0 0 0",
                                            "C2 C 1.5 Inf 0",   "MOLE 1 word C",
                                            "C1 C 0 zero 0"};
    // Gives the number of a line from its text, counted from 1, and finds the first match. It
    // suits only texts that occur once; "C1 C 0 0 0" stands here twice.
    auto number_of = [&](const std::string& text) {
        return int(std::find(lines.begin(), lines.end(), text) - lines.begin()) + 1;
    };
    Input_Unit in(37, lines);
    std::string read;
    int counted = 0;
    // The caller reads the title and the cell itself and counts them, so the count is 2 when the
    // first block is looked for.
    for (int k = 0; k < 2; ++k, ++counted) runtime::Read_Line(in.unit(), read);
    Molecule_Record m;
    Get_Molecule_From_Unit(in.unit(), m, &counted);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(counted, number_of("C2 C 1.5 0 0"));
    Get_Molecule_From_Unit(in.unit(), m, &counted);
    EXPECT_EQ(Molecule_Error_Text, "The number Inf in line " +
                                       std::to_string(number_of("C2 C 1.5 Inf 0")) +
                                       " is not finite: C2 C 1.5 Inf 0");
    Get_Molecule_From_Unit(in.unit(), m, &counted);
    EXPECT_EQ(Molecule_Error_Text, "The word zero in line " +
                                       std::to_string(number_of("C1 C 0 zero 0")) +
                                       " is not a number: C1 C 0 zero 0");
    EXPECT_EQ(counted, int(lines.size()));
}

// The free atoms' count, atom and codes lines refuse a number that is not finite (and a count
// beyond an integer, which would read as no atoms), naming the line by its text; the good atom
// before it is read.
TEST(FreeAtoms, NumbersThatAreNotFiniteAreRefused) {
    // The value -2147483649 is one below the smallest 32-bit integer, and 1e400 is too large for a
    // double. The bad number is tried in the count, a coordinate, Biso and a code.
    const struct {
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {{"ATOM NaN"}, "The number NaN is not finite: ATOM NaN"},
        {{"ATOM -2147483649"},
         "The number -2147483649 is beyond the range of an integer field: ATOM -2147483649"},
        {{"ATOM 2", "A1 C 0 0 0", "A2 C 0.1 1e400 0.3 0.5"},
         "The number 1e400 is not finite: A2 C 0.1 1e400 0.3 0.5"},
        {{"ATOM 2", "A1 C 0 0 0", "A2 C 0.1 0.2 0.3 -Inf 1"},
         "The number -Inf is not finite: A2 C 0.1 0.2 0.3 -Inf 1"},
        {{"ATOM 2", "A1 C 0 0 0", "A2 C 0.1 0.2 0.3 VARY", "1 Inf 1"},
         "The number Inf is not finite: 1 Inf 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Array<Atom_Record, 1> atoms(4);
        int n = 0;
        Input_Unit in(36, c.lines);
        Get_Free_Atoms(in.unit(), atoms, n);
        EXPECT_TRUE(Molecule_Error);
        EXPECT_EQ(Molecule_Error_Text, c.message);
        // Only the cases with two atoms have more than two lines. In those, the first atom must
        // still be stored.
        if (c.lines.size() > 2) {
            EXPECT_EQ(atoms(1).Label, "A1");
        }
    }
}

}  // namespace
