// Atom records of every kind of phase, read from control-file fragments into the atom slots.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "phase_test_support.h"

namespace {

using namespace engine;
using phase_test::Phase_Fixture;

// Feeds small pieces of control-file text to Read_Atom_Records and checks what lands in the global
// Atom_Arrays and Phase_Flags. A row of this table supplies the phase kind, the vector count and
// the atom count, which go into the flags of phase 1 before the text is read; check runs
// afterwards and takes no arguments, so it reads the globals directly. Later tests cover
// coordinate conversions, the cell transform, the place of a later phase's atoms and the warnings,
// setting the flags by hand in the same order: flags, Feed, read, compare.
struct Atom_Case {
    std::string name;
    int jbt;
    int nvk;
    int count;
    std::string lines;
    std::function<void()> check;
};

// Atoms and slots both count from 1, as in the arrays behind them.
float X(int atom, int slot) {
    return Atom_Arrays.xl(atom, slot);
}
// The codeword sits under the same atom and slot numbers as its value, so X(a, s) and C(a, s)
// describe one parameter.
float C(int atom, int slot) {
    return Atom_Arrays.xl_Code(atom, slot);
}

// Checks a run of neighbouring slots and stops where the list stops: first = 13 with six values
// covers slots 13 to 18 and says nothing of slot 19.
void Expect_Slots(int atom, int first, const std::vector<float>& values) {
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_FLOAT_EQ(X(atom, first + static_cast<int>(k)), values[k])
            << "atom " << atom << " slot " << first + k;
}
// Works as Expect_Slots does, on codewords. A short list leaves the rest of a block unchecked:
// seven codes from slot 19 end at slot 25, so the second half of a form factor block needs a check
// of its own.
void Expect_Codes(int atom, int first, const std::vector<float>& codes) {
    for (std::size_t k = 0; k < codes.size(); ++k)
        EXPECT_FLOAT_EQ(C(atom, first + static_cast<int>(k)), codes[k])
            << "atom " << atom << " code slot " << first + k;
}

// A column of an atom record: its slot, the value and the codeword read into it.
struct Column {
    int slot;
    float value, code;
};
// N is deduced from the array, so a plain braced table can be passed without a count. Rows may
// come in any slot order, which suits records whose columns are not stored in the order they are
// written.
template <std::size_t N>
void Expect_Columns(int atom, const Column (&columns)[N]) {
    for (const Column& c : columns) {
        EXPECT_FLOAT_EQ(X(atom, c.slot), c.value) << c.slot;
        EXPECT_FLOAT_EQ(C(atom, c.slot), c.code) << c.slot;
    }
}

// The name becomes part of a GoogleTest name, so it must be unique here and hold just letters and
// digits. The count must match the atoms written in the text: too small a count leaves lines
// behind, which the test body reports.
const std::vector<Atom_Case> Cases = {
    {"NuclearIsotropicAndAnisotropic", 0, 0, 2,
     "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
     "Fe1    FE     0.12500  0.25000  0.37500  0.45000  0.50000   3   4   0    1   # iron site\n"
     "                 11.00     0.00     21.00    31.00     0.00\n"
     "O1     O      0.50000  0.00000  0.25000  0.80000  1.00000   0   0   2    2\n"
     "                  0.00     0.00     0.00     0.00     0.00\n"
     "  0.00100  0.00200  0.00300 -0.00040  0.00050  0.00060\n"
     "    41.00    41.00    51.00     0.00     0.00     0.00\n",
     [] {
         EXPECT_EQ(Atom_Arrays.Atom_Label(1), "Fe1");
         EXPECT_EQ(Atom_Arrays.Atom_Type(1), "FE");
         Expect_Slots(1, 1, {0.125f, 0.25f, 0.375f, 0.45f, 0.5f});
         Expect_Codes(1, 1, {11.0f, 0.0f, 21.0f, 31.0f, 0.0f});
         EXPECT_EQ(Atom_Arrays.In(1), 3);
         EXPECT_EQ(Atom_Arrays.Fin(1), 4);
         EXPECT_EQ(Atom_Arrays.N_t(1), 0);
         EXPECT_EQ(Atom_Arrays.Spc(1), 1);
         EXPECT_EQ(Atom_Arrays.Atom_Comment(1), "# iron site");
         // N_t = 2 is what gives O1 two more lines, the betas and their codes; Fe1 with N_t = 0
         // ends after its first code line.
         EXPECT_EQ(Atom_Arrays.N_t(2), 2);
         EXPECT_EQ(Atom_Arrays.Spc(2), 2);
         Expect_Slots(2, 13, {0.001f, 0.002f, 0.003f, -0.0004f, 0.0005f, 0.0006f});
         Expect_Codes(2, 13, {41.0f, 41.0f, 51.0f, 0.0f, 0.0f, 0.0f});
         EXPECT_EQ(Atom_Arrays.Atom_Comment(2), "");
     }},
    {"FormFactorObjectsWithAndWithoutBetas", 0, 0, 2,
     "Ce1 CE 0 0 0 0.3 1 0 0 5 1\n0 0 0 0 0\n"
     "1 2 3 4 5 6 7\n11 21 31 41 51 61 71\n8 9 10 11 12 13 14\n0 0 0 0 0 0 0\n"
     "0.01 0.02 0.03 0.004 0.005 0.006\n81 0 0 0 0 0\n"
     "Ce2 CE 0.5 0.5 0.5 0.3 1 0 0 -5 1\n0 0 0 0 0\n"
     "-1 -2 -3 -4 -5 -6 -7\n0 0 0 0 0 0 0\n-8 -9 -10 -11 -12 -13 -14\n0 0 0 0 0 0 91\n"
     "NEXT RECORD\n",
     [] {
         // The fourteen numbers come as two lines of seven with a code line after each, so 1 to 7
         // fill slots 19 to 25 and 8 to 14 fill slots 26 to 32.
         Expect_Slots(1, 19, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
         Expect_Codes(1, 19, {11, 21, 31, 41, 51, 61, 71});
         Expect_Slots(1, 13, {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f});
         EXPECT_FLOAT_EQ(C(1, 13), 81.0f);
         Expect_Slots(2, 19, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14});
         // Slot 32 is the last of the fourteen (19 + 13), so this catches a second code line
         // stored in the wrong block.
         EXPECT_FLOAT_EQ(C(2, 32), 91.0f);
         // The sign of N_t decides whether beta lines follow: 5 on Ce1 reads them, -5 on Ce2 does
         // not. The betas of Ce2 stay zero and the sentinel line after it must be left unread.
         Expect_Slots(2, 13, {0, 0, 0, 0, 0, 0});
     }},
    {"ProfileMatchingPhaseHasNoCodes", 2, 0, 1,
     "Si Si 0.125 0.125 0.125 0.4 1 0 0 2 1\n11 21 31 41 51\n"
     "0.001 0.001 0.001 0 0 0\n61 61 61 0 0 0\n",
     [] {
         Expect_Slots(1, 1, {0.125f, 0.125f, 0.125f, 0.4f, 1.0f});
         // The text does hold codes, 11 to 51 and three times 61. For this kind the lines have to
         // be consumed but their codes not kept, hence the sweep over the whole row up to NAT_P.
         for (int slot = 1; slot <= NAT_P; ++slot) EXPECT_EQ(C(1, slot), 0.0f) << slot;
     }},
    {"SashScatterers", 0, 0, 2,
     "S1 SASH 0 0 0 0 1 0 0 4 7\n0 0 0 0 0\n"
     "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
     "YLMP 2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n"
     "1 0 1 2 -1 1\n"
     "S2 SASH 0 0 0 0 1 0 0 4 7\n0 0 0 0 0\n"
     "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
     "klj 1 0.3 0.1 0.1 0.1 0.0 0.1 0.1 0.1 0.0\n"
     "3 4\n",
     [] {
         EXPECT_EQ(Atom_Arrays.SASH_Records, 2);
         // Both atoms have 7 in the Spc column; the reader replaces it with the running number of
         // the SASH record, which is the last index of the SASH arrays below.
         EXPECT_EQ(Atom_Arrays.Spc(1), 1);
         EXPECT_EQ(Atom_Arrays.Spc(2), 2);
         // The keyword is stored in lower case, whatever its case in the text.
         EXPECT_EQ(Atom_Arrays.SASH_Type(1), "ylmp");
         EXPECT_EQ(Atom_Arrays.SASH_Count(1), 2);
         // The six integers after the matrix line are cut into triples, one per term: 1 0 1 and 2
         // -1 1. SASH_Terms takes the component first, then the term, then the record.
         const int triples[2][3] = {{1, 0, 1}, {2, -1, 1}};
         for (int t = 1; t <= 2; ++t)
             for (int i = 1; i <= 3; ++i)
                 EXPECT_EQ(Atom_Arrays.SASH_Terms(i, t, 1), triples[t - 1][i - 1]);
         // Nine reals of 0.2 sum to 1.8: the matrix keeps them.
         for (int i = 1; i <= 3; ++i)
             for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(Atom_Arrays.SASH_Matrix(i, j, 1), 0.2f);
         // Reals that sum to 0.9 get a unit diagonal; the first three fill column 1.
         EXPECT_EQ(Atom_Arrays.SASH_Type(2), "klj");
         // The diagonal reals, first, fifth and ninth on the line, are 0.3, 0.0 and 0.0; all three
         // are overwritten by 1, while the off-diagonal 0.1 values stay as read.
         EXPECT_FLOAT_EQ(Atom_Arrays.SASH_Matrix(1, 1, 2), 1.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.SASH_Matrix(2, 1, 2), 0.1f);
         EXPECT_FLOAT_EQ(Atom_Arrays.SASH_Matrix(1, 2, 2), 0.1f);
         EXPECT_FLOAT_EQ(Atom_Arrays.SASH_Matrix(2, 2, 2), 1.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.SASH_Matrix(3, 3, 2), 1.0f);
         EXPECT_EQ(Atom_Arrays.SASH_Terms(1, 1, 2), 3);
         EXPECT_EQ(Atom_Arrays.SASH_Terms(2, 1, 2), 4);
         // This type gives two integers for its term, 3 and 4, so the third component stays 0.
         EXPECT_EQ(Atom_Arrays.SASH_Terms(3, 1, 2), 0);
     }},
    {"OrdinaryMagnetic", 1, 1, 1,
     "!Atom Typ  Mag Vek X   Y   Z   Biso  Occ  Rx Ry Rz\n"
     "Mn1  MN    1   1  0.1 0.2 0.3 0.5  1.0   3.0 4.0 5.0\n"
     " 11 21 31 0 0 41 51 61\n"
     " 0.5 0.6 0.7 0.01 0.02 0.03 0.25\n"
     " 71 81 91 0 0 0 101\n",
     [] {
         // The record of this kind has no N_t column, so the 1 is set by the reader, not read from
         // the text.
         EXPECT_EQ(Atom_Arrays.N_t(1), 1);
         EXPECT_EQ(Atom_Arrays.Mag(1), 1);
         EXPECT_EQ(Atom_Arrays.Vek(1), 1);
         Expect_Slots(1, 1, {0.1f, 0.2f, 0.3f, 0.5f, 1.0f, 3.0f, 4.0f, 5.0f});
         Expect_Codes(1, 1, {11, 21, 31, 0, 0, 41, 51, 61});
         // Storage order differs from the order on the line: the seventh number, 0.25, goes to
         // slot 12, ahead of the betas, which move to slots 13 to 15.
         Expect_Slots(1, 9, {0.5f, 0.6f, 0.7f, 0.25f, 0.01f, 0.02f, 0.03f});
         // Codes must make the same move as their values, so 101 from the end of the line belongs
         // to slot 12.
         Expect_Codes(1, 9, {71, 81, 91, 101, 0, 0, 0});
         EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 1), 1);
     }},
    {"MagneticWithoutVectorsDropsVek", 1, 0, 1,
     "Mn1 MN 1 2 0 0 0 0.5 1 1 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n",
     [] {
         // The record asks for vector 2, but the phase has none (nvk = 0), so Vek is cleared.
         EXPECT_EQ(Atom_Arrays.Vek(1), 0);
         EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 1), 1);
         // The magnetic mark must follow the cleared Vek: it goes under index 1, and the 2 from
         // the text leaves no trace.
         EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 2), 0);
     }},
    {"MixedAtoms", 10, 1, 3,
     "O1 O 0 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\n"
     "Fe1 FE 1 1 0.25 0.25 0.25 0.3 1 1 2\n11 0 0 0 0\n"
     "1.5 2.5 3.5 0.1 0.2 0.3 0.5\n21 31 41 0 0 0 51\n"
     "Cu1 MULT 0 0 0.5 0.5 0.5 0.3 1 4 0\n0 0 0 0 0\n"
     "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
     "3 3 3 3 3 3 3\n0 0 0 0 0 0 0\n4 4 4 4 4 4 4\n0 0 0 0 0 0 0\n"
     "5 5 5 5 5 5 5\n0 0 0 0 0 0 0\n"
     "4 4 2 2 2 2\n"
     "1 2 Cu1 O1 O2 O3\n",
     [] {
         EXPECT_EQ(Atom_Arrays.N_t(1), 0);
         EXPECT_EQ(Atom_Arrays.Atom_Label(2), "Fe1");
         Expect_Slots(2, 1, {0.25f, 0.25f, 0.25f, 0.3f, 1.0f});
         // In a mixed phase the moments start the second pair of lines, and the seven numbers go
         // to slots 6 to 12 in the order written, with no reordering.
         Expect_Slots(2, 6, {1.5f, 2.5f, 3.5f, 0.1f, 0.2f, 0.3f, 0.5f});
         Expect_Codes(2, 6, {21, 31, 41, 0, 0, 0, 51});
         // Fe1 has no density model, so its Spc stays as read; for Cu1 below, the 0 in the text
         // becomes 1, the number of its model.
         EXPECT_EQ(Atom_Arrays.Spc(2), 2);
         EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 1), 1);
         // MULT brings five blocks of seven. Block g holds the value g + 1 throughout, so looking
         // at its first slot (19, 26, 33, 40, 47) shows whether a block was skipped or a code line
         // was taken for values.
         for (int g = 0; g < 5; ++g) EXPECT_FLOAT_EQ(X(3, 19 + 7 * g), g + 1.0f) << g;
         EXPECT_EQ(Atom_Arrays.Density_Model_Count, 1);
         EXPECT_EQ(Atom_Arrays.Spc(3), 1);
         const int exponents[6] = {4, 4, 2, 2, 2, 2};
         for (int k = 1; k <= 6; ++k)
             EXPECT_EQ(Atom_Arrays.Density_Model_Exponents(k, 1), exponents[k - 1]);
         // A frame line that names atoms is kept whole as text and flagged -1; a line with an
         // angle and an axis gives flag 0, as a later case shows.
         EXPECT_EQ(Atom_Arrays.Density_Model_Frame_Flag(1), -1);
         EXPECT_EQ(Atom_Arrays.Density_Model_Frame_Text(1), "1 2 Cu1 O1 O2 O3");
         // With the frame given by atoms no axis is read, and the axis still has to hold the z
         // direction.
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(3, 1), 1.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(1, 1), 0.0f);
     }},
    {"MultiVectorAtom", 15, 2, 1,
     "Ho1 HO 1 1 0 0 0 0.2 1 1 2\n0 0 0 0 0\n"
     "1 2 3 4 5 6 0.5\n11 21 31 41 51 61 71\n"
     "7 8 9 10 11 12 0.25 1 2\n81 0 0 0 0 0 0\n"
     "13 14 15 16 17 18 0.75 0 0\n0 0 0 0 0 0 91\n",
     [] {
         // The last column of the record, 2, is the number of further waves, so two more pairs of
         // lines follow the first moment lines.
         EXPECT_EQ(Atom_Arrays.Nki(1), 2);
         Expect_Slots(1, 6, {1, 2, 3, 4, 5, 6, 0.5f});
         // A wave takes seven slots, 19 to 25 and then 26 to 32. The two integers that end a
         // wave's value line are not slots; they go to Dep and Dvek.
         Expect_Slots(1, 19, {7, 8, 9, 10, 11, 12, 0.25f, 13, 14, 15, 16, 17, 18, 0.75f});
         EXPECT_FLOAT_EQ(C(1, 19), 81.0f);
         EXPECT_FLOAT_EQ(C(1, 32), 91.0f);
         EXPECT_EQ(Atom_Arrays.Dep(1, 1), 1);
         EXPECT_EQ(Atom_Arrays.Dvek(1, 1), 2);
         EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 1), 1);
         // The first wave has Dvek = 2, and the mark is expected under that vector in the separate
         // array for extra waves.
         EXPECT_EQ(Phase_Flags.K_Magnetic_Flag_Extra(1, 2), 1);
     }},
    {"RigidBodyRolesAndCylindricalMembers", 4, 0, 4,
     "O   O  0.1 0.2 0.3 0.5 1.0 1.6 0 0 1\n11 21 31 0 0 99\n"
     "0.001 0.002 0.003 0 0 0\n0 0 0 0 0 0\n"
     "C1  C  0.25 0.25 0.25 1.0 1.0 0 0 0 1\n0 0 0 0 0 0 41 0\n"
     "1.5 90.0 0.5 0.1 0.2 0.3 0 0 1 -21\n51 0 0 0 0 0 0\n"
     "C2  C  0 0 0 1.0 1.0 0 0 0 1\n61 0 0 0 0 0 0 0\n"
     "2.0 0.0 1.0 0 0 0 0 0\n71 0 0 0 0 0 0\n"
     "C10 C  0 0 0 1.0 1.0 0 0 0 1\n0 0 0 0 0 0 0 0\n"
     "1.0 180.0 -1.0 0 0 0 0 0\n0 0 0 0 0 0 0\n",
     [] {
         // O is plain (no digit), C1 an origin, C2 and C10 its members.
         EXPECT_EQ(Atom_Arrays.N_t(1), 2);
         // For a plain atom the sixth column serves as N_t: 1.6 is rounded to 2, not cut to 1. It
         // is then no refinable value, so its code 99 must be dropped.
         Expect_Codes(1, 1, {11, 21, 31, 0, 0, 0});
         Expect_Slots(1, 13, {0.001f, 0.002f, 0.003f});
         EXPECT_EQ(Atom_Arrays.Mag(1), 0);
         // The eight codes of an origin's first code line go to slots 1 to 8, and the next code
         // line starts at slot 9, where 51 is expected.
         EXPECT_FLOAT_EQ(C(2, 7), 41.0f);
         EXPECT_FLOAT_EQ(C(2, 9), 51.0f);
         EXPECT_FLOAT_EQ(C(3, 1), 61.0f);
         EXPECT_FLOAT_EQ(C(3, 9), 71.0f);
         // (rho, phi, z) = (1.5, 90, 0.5) -> (0, 1.5, 0.5); (2, 0, 1) -> (2, 0, 1);
         // (1, 180, -1) -> (-1, 0, -1).
         const float expected[3][3] = {
             {0.0f, 1.5f, 0.5f}, {2.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, -1.0f}};
         // C1 alone gives DEG 1 and KIND -21; the lines of C2 and C10 stop before those columns.
         // Their converted coordinates show that members take both settings from their origin.
         for (int a = 0; a < 3; ++a) {
             for (int k = 0; k < 3; ++k)
                 EXPECT_NEAR(X(2 + a, 9 + k), expected[a][k], 1e-5f) << "atom " << 2 + a;
             // After the conversion KIND names the form now stored, 1 for Cartesian, no longer the
             // request -21.
             EXPECT_EQ(Atom_Arrays.Mag(2 + a), 1) << "KIND of atom " << 2 + a;
             EXPECT_EQ(Atom_Arrays.Vek(2 + a), 1) << "DEG of atom " << 2 + a;
         }
         // Slots 12 to 14 are the origin's X0, Y0 and Z0. They lie next to the converted
         // coordinates and must come through unchanged.
         Expect_Slots(2, 12, {0.1f, 0.2f, 0.3f});
     }},
    {"RigidBodyAnglesInRadians", 4, 0, 2,
     "Fe1 FE 0 0 0 1 1 0 1.5707963 0.7853982 1\n0 0 0 0 0 0 0 0\n"
     "1.0 1.5707963 3.1415927 0 0 0 0.5235988 0 -1 0\n0 0 0 0 0 0 0\n"
     "Fe2 FE 0 0 0 1 1 0 0 0 1\n0 0 0 0 0 0 0 0\n"
     "2.0 0.7853982 1.0471976 0 0 0 0 0\n0 0 0 0 0 0 0\n",
     [] {
         // DEG = -1 marks angles in radians. THETA, PHI and CHI are converted on reading: pi/2
         // gives 90, pi/4 gives 45 and pi/6 gives 30.
         EXPECT_NEAR(X(1, 7), 90.0f, 1e-3f);
         EXPECT_NEAR(X(1, 8), 45.0f, 1e-3f);
         EXPECT_NEAR(X(1, 15), 30.0f, 1e-3f);
         // KIND 0 is spherical, so the distance stays as it is and both angles after it are
         // converted.
         EXPECT_NEAR(X(1, 9), 1.0f, 1e-6f);
         EXPECT_NEAR(X(1, 10), 90.0f, 1e-3f);
         EXPECT_NEAR(X(1, 11), 180.0f, 1e-3f);
         // Fe2 carries no DEG of its own; 0.7853982 turning into 45 shows that the origin's
         // setting is applied to it.
         EXPECT_NEAR(X(2, 9), 2.0f, 1e-6f);
         EXPECT_NEAR(X(2, 10), 45.0f, 1e-3f);
         EXPECT_NEAR(X(2, 11), 60.0f, 1e-3f);
         for (int a = 1; a <= 2; ++a) {
             // DEG must change from -1 to 1 along with the values, since the stored angles are now
             // degrees.
             EXPECT_EQ(Atom_Arrays.Vek(a), 1) << "DEG";
             EXPECT_EQ(Atom_Arrays.Mag(a), 0) << "KIND";
         }
     }},
    {"LocalFramesByAngleAndAxis", 10, 0, 2,
     "Cu1 DIPO 0 0 0 0 0 0.5 1 4 9\n0 0 0 0 0\n"
     "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
     "4 4 2 2 2 2\n30.0 1 1 0\n"
     "Cu2 QUAD 0 0 0.5 0.5 0.5 0.5 1 4 9\n0 0 0 0 0\n"
     "3 3 3 3 3 3 3\n0 0 0 0 0 0 0\n4 4 4 4 4 4 4\n0 0 0 0 0 0 0\n"
     "2 2 0 0 0 0\n45 0 0 0\n",
     [] {
         EXPECT_EQ(Atom_Arrays.Density_Model_Count, 2);
         for (int a = 1; a <= 2; ++a) {
             // The 9 written in the Spc column is replaced by the number of the atom's density
             // model, counted in reading order.
             EXPECT_EQ(Atom_Arrays.Spc(a), a);
             EXPECT_EQ(Atom_Arrays.Density_Model_Number(a), a);
             EXPECT_EQ(Atom_Arrays.Density_Model_Frame_Flag(a), 0);
         }
         EXPECT_EQ(Atom_Arrays.Density_Model_Exponents(1, 1), 4);
         EXPECT_EQ(Atom_Arrays.Density_Model_Exponents(6, 1), 2);
         EXPECT_EQ(Atom_Arrays.Density_Model_Exponents(1, 2), 2);
         // The frame line is the angle followed by three axis components. The axis is kept as
         // written, (1, 1, 0), without being scaled to unit length.
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Angle(1), 30.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(1, 1), 1.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(2, 1), 1.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(3, 1), 0.0f);
         // A zero axis becomes the z axis.
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Angle(2), 45.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(1, 2), 0.0f);
         EXPECT_FLOAT_EQ(Atom_Arrays.Density_Model_Axis(3, 2), 1.0f);
         Expect_Slots(2, 19, {3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4});
         // This record type has two blocks of seven, so the slots from 33 on, which a MULT atom
         // would fill, stay zero.
         Expect_Slots(2, 33, {0, 0, 0, 0, 0, 0, 0});
     }},
    {"RigidBodyCylindricalAnglesInRadiansAndAPlainFormFactorAtom", 4, 0, 3,
     "O  O  0.1 0.2 0.3 0.5 1.0 4 0 0 1\n11 0 0 0 0 0\n"
     "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n8 9 10 11 12 13 14\n0 0 0 0 0 0 21\n"
     "C1 C  0 0 0 1 1 0 0.5 0.25 1\n0 0 0 0 0 0 0 0\n"
     "1.0 0.5 2.0 0 0 0 0.1 0 -1 2\n0 0 0 0 0 0 0\n"
     "C2 C  0 0 0 1 1 0 0 0 1\n0 0 0 0 0 0 0 0\n1.5 1.0 3.0 0 0 0 0 0\n0 0 0 0 0 0 0\n",
     [] {
         EXPECT_EQ(Atom_Arrays.N_t(1), 4);
         EXPECT_FLOAT_EQ(C(1, 1), 11.0f);
         Expect_Slots(1, 19, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
         EXPECT_FLOAT_EQ(C(1, 32), 21.0f);
         // Vek and Mag hold DEG and KIND in a rigid-body phase; a plain atom has neither, so both
         // stay 0.
         EXPECT_EQ(Atom_Arrays.Vek(1), 0);
         EXPECT_EQ(Atom_Arrays.Mag(1), 0);
         // Radians to degrees: THETA, PHI and CHI of the origin; of the cylindrical
         // coordinates (rho, phi, z) only phi.
         const double deg = 180.0 / M_PI;
         // The factor is 180/pi, about 57.2958, so 0.5 becomes about 28.648 degrees.
         EXPECT_NEAR(X(2, 7), 0.5 * deg, 1e-4);
         EXPECT_NEAR(X(2, 8), 0.25 * deg, 1e-4);
         EXPECT_NEAR(X(2, 15), 0.1 * deg, 1e-4);
         Expect_Slots(2, 9, {1.0f});
         EXPECT_NEAR(X(2, 10), 0.5 * deg, 1e-4);
         Expect_Slots(2, 11, {2.0f});
         Expect_Slots(3, 9, {1.5f});
         // C2 has phi = 1.0 and no DEG or KIND, so about 57.2958 here means that the origin's
         // radians and cylindrical kind reached it; rho and z must not be scaled.
         EXPECT_NEAR(X(3, 10), deg, 1e-4);
         Expect_Slots(3, 11, {3.0f});
         for (int a = 2; a <= 3; ++a) {
             EXPECT_EQ(Atom_Arrays.Vek(a), 1) << "DEG of atom " << a;
             EXPECT_EQ(Atom_Arrays.Mag(a), 2) << "KIND of atom " << a;
         }
     }},
    // The slot names read the columns their records name (each column a value of its own).
    {"SlotNamesOfAMagneticAtom", 1, 1, 1,
     "!Atom Typ  Mag Vek X   Y   Z   Biso  Occ  Rx Ry Rz\n"
     "Mn1  MN    1   1  0.1 0.2 0.3 0.5  0.9   3.0 4.0 5.0\n"
     " 11 21 31 0 0 41 51 61\n"
     "!    Ix   Iy   Iz  beta11 beta22 beta33 MagPh\n"
     " 0.5 0.6 0.7 0.01 0.02 0.03 0.25\n"
     " 71 81 91 0 0 0 101\n",
     [] {
         namespace as = atom_slot;
         namespace ms = moment_slot;
         // Because the values differ from column to column, two swapped slot names cannot pass.
         // The betas and MagPh are listed in the order of the text, although MagPh is stored
         // before the betas.
         const Column columns[] = {
             {as::X, 0.1f, 11},   {as::Y, 0.2f, 21},   {as::Z, 0.3f, 31},      {as::Biso, 0.5f, 0},
             {as::Occ, 0.9f, 0},  {ms::Rx, 3.0f, 41},  {ms::Ry, 4.0f, 51},     {ms::Rz, 5.0f, 61},
             {ms::Ix, 0.5f, 71},  {ms::Iy, 0.6f, 81},  {ms::Iz, 0.7f, 91},     {as::B11, 0.01f, 0},
             {as::B22, 0.02f, 0}, {as::B33, 0.03f, 0}, {ms::MagPh, 0.25f, 101}};
         Expect_Columns(1, columns);
     }},
    {"SlotNamesOfARigidBodyOrigin", 4, 0, 1,
     "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
     "C1  C  0.1 0.2 0.3 0.4 0.9 0 10 20 1\n11 21 31 41 51 61 71 81\n"
     "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n"
     "1.5 2.5 3.5 0.01 0.02 0.03 30 7 1 1\n91 101 111 121 131 141 151\n",
     [] {
         namespace rs = rigid_slot;
         // DEG and KIND are both 1, which asks for no conversion, so the columns can be compared
         // as written. P16 has no column on the seven-number code line, hence its code of 0.
         const Column columns[] = {
             {atom_slot::X, 0.1f, 11}, {atom_slot::Occ, 0.9f, 51}, {rs::P6, 0, 61},
             {rs::Theta, 10, 71},      {rs::Phi, 20, 81},          {rs::Coord1, 1.5f, 91},
             {rs::Coord2, 2.5f, 101},  {rs::Coord3, 3.5f, 111},    {rs::X0, 0.01f, 121},
             {rs::Y0, 0.02f, 131},     {rs::Z0, 0.03f, 141},       {rs::Chi, 30, 151},
             {rs::P16, 7, 0}};
         Expect_Columns(1, columns);
     }},
    {"SlotNamesOfTheWavesOfAModulatedAtom", 15, 2, 1,
     "Ho1 HO 1 1 0 0 0 0.2 1 1 2\n0 0 0 0 0\n"
     "1 2 3 4 5 6 0.5\n11 21 31 41 51 61 71\n"
     "!   Rx Ry Rz Ix Iy Iz MagPh Dep Dvek\n"
     "7 8 9 10 11 12 0.25 1 2\n81 82 83 84 85 86 87\n"
     "13 14 15 16 17 18 0.75 0 0\n91 92 93 94 95 96 97\n",
     [] {
         namespace ms = moment_slot;
         // Names are listed in the order of the columns on the line, so moment[c - 1] is the slot
         // for column c, counted from 1 as Wave_Slot counts it.
         const int moment[7] = {ms::Rx, ms::Ry, ms::Rz, ms::Ix, ms::Iy, ms::Iz, ms::MagPh};
         const float first[7] = {1, 2, 3, 4, 5, 6, 0.5f};
         const float waves[2][7] = {{7, 8, 9, 10, 11, 12, 0.25f}, {13, 14, 15, 16, 17, 18, 0.75f}};
         for (int c = 1; c <= wave_slot::Values; ++c) {
             EXPECT_FLOAT_EQ(X(1, moment[c - 1]), first[c - 1]) << c;
             for (int k = 1; k <= 2; ++k) {
                 EXPECT_FLOAT_EQ(X(1, wave_slot::Wave_Slot(k, c)), waves[k - 1][c - 1]) << k << c;
                 // The codes are numbered so that they can be computed: wave 1 column 1 gives 70 +
                 // 10 + 1 = 81, and wave 2 column 7 gives 70 + 20 + 7 = 97.
                 EXPECT_FLOAT_EQ(C(1, wave_slot::Wave_Slot(k, c)), 70.0f + 10 * k + c) << k << c;
             }
         }
     }},
    {"SlotNamesOfAFormFactorObjectAndItsBetas", 0, 0, 1,
     "Ce1 CE 0 0 0 0.3 1 0 0 5 1\n0 0 0 0 0\n"
     "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n8 9 10 11 12 13 14\n0 0 0 0 0 0 0\n"
     "!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes\n"
     "0.01 0.02 0.03 0.004 0.005 0.006\n0 0 0 0 0 0\n",
     [] {
         namespace as = atom_slot;
         // The fourteen values equal their own positions, so k serves both as the argument and as
         // the expected value, across the break between the two lines.
         for (int k = 1; k <= 14; ++k) EXPECT_FLOAT_EQ(X(1, Form_Factor_Slot(k)), k) << k;
         const int betas[6] = {as::B11, as::B22, as::B33, as::B12, as::B13, as::B23};
         const float b[6] = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
         // Beta_Count bounds the loop over two arrays of six, so it must not grow past 6 without
         // them.
         for (int k = 0; k < as::Beta_Count; ++k) EXPECT_FLOAT_EQ(X(1, betas[k]), b[k]) << k;
     }},
};

class Atom_Reading : public Phase_Fixture, public ::testing::WithParamInterface<Atom_Case> {};

// The flags come before the read because the layout of a record depends on the kind of phase. The
// two assertions have different weights: a reader error ends the test before check looks at
// half-filled arrays, while leftover text is reported after it.
TEST_P(Atom_Reading, FillsTheSlotsOfItsKind) {
    const Atom_Case& c = GetParam();
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = c.count;
    Phase_Flags.Jbt(1) = c.jbt;
    Phase_Flags.Nvk(1) = c.nvk;
    Feed(c.lines);
    Read_Atom_Records(1, c.count);
    // The message is evaluated just when the assertion fails, so front() is not called on the
    // empty error list of a good read.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    c.check();
    // Every line of the atoms is consumed and nothing after them.
    const std::string rest = Next_Control_Line();
    // An empty string means the text has run out. The sentinel covers the opposite mistake, a
    // reader that takes one record too many.
    EXPECT_TRUE(rest.empty() || rest == "NEXT RECORD") << rest;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Atom_Reading, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return info.param.name; });

// Coordinate kinds of a rigid body converted while reading, checked on the origin's own
// coordinates (slots 9-11), with the angles in degrees.
TEST_F(Phase_Fixture, RigidBodyCoordinateConversions) {
    struct Conversion {
        int kind;
        float in[3];
        float out[3];
        int final_kind;
    };
    const float r2 = std::sqrt(2.0f);
    // The digits of the negative kind are source and target, with 0 for spherical, 1 for Cartesian
    // and 2 for cylindrical: -12 goes from 1 to 2 and ends as kind 2. Spherical triples are (r,
    // angle from z, azimuth), so (2, 90, 90) has rho = 2 sin 90 = 2 and z = 2 cos 90 = 0.
    const Conversion table[] = {
        {-1, {2.0f, 90.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, 1},    // spherical -> Cartesian
        {-2, {2.0f, 90.0f, 90.0f}, {2.0f, 90.0f, 0.0f}, 2},  // spherical -> cylindrical
        {-10, {1.0f, 1.0f, 0.0f}, {r2, 90.0f, 45.0f}, 0},    // Cartesian -> spherical
        {-12, {0.0f, 2.0f, 3.0f}, {2.0f, 90.0f, 3.0f}, 2},   // Cartesian -> cylindrical
        {-20, {1.0f, 0.0f, 1.0f}, {r2, 45.0f, 0.0f}, 0},     // cylindrical -> spherical
        {-21, {1.0f, 90.0f, 2.0f}, {0.0f, 1.0f, 2.0f}, 1},   // cylindrical -> Cartesian
        {-7, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, -7},    // no conversion asked
    };
    for (const Conversion& c : table) {
        SCOPED_TRACE(c.kind);
        // The rows share one test body, so the job data and the reader's error state must be reset
        // before the next row, and the flags set again after that.
        Reset_Job_Defaults();
        quarnel::Reset_FindFMT();
        Phase_Flags.Nat(1) = 1;
        Phase_Flags.Jbt(1) = 4;
        // The 1 before the kind is DEG, so the angles in the table are taken as degrees.
        Feed("C1 C 0 0 0 1 1 0 0 0 1\n0 0 0 0 0 0 0 0\n" + std::to_string(c.in[0]) + " " +
             std::to_string(c.in[1]) + " " + std::to_string(c.in[2]) + " 0 0 0 0 0 1 " +
             std::to_string(c.kind) + "\n0 0 0 0 0 0 0\n");
        Read_Atom_Records(1, 1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(X(1, 9 + k), c.out[k], 2e-5f) << k;
        EXPECT_EQ(Atom_Arrays.Mag(1), c.final_kind);
    }
}

TEST_F(Phase_Fixture, CellTransformIsResetAndReadEvenWithoutAtoms) {
    Phase_Flags.Jbt(1) = 0;
    // A wrong value is planted off the diagonal, so the loop below proves a reset and not just
    // untouched defaults.
    Phase_Flags.Cell_Transform(1, 1, 2) = 5.0f;
    Feed("");
    Read_Atom_Records(1, 0);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
    // The transform is three rows by four columns. The fourth column is the shift, where i == j
    // cannot hold, so zero is expected there.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_EQ(Phase_Flags.Cell_Transform(1, i, j), i == j ? 1.0f : 0.0f);
    // Jdi = -2 makes the reader take three matrix lines even with a count of 0 atoms; the text
    // starts with a "!" line, which must be passed over.
    Phase_Flags.Jdi(1) = -2;
    Feed("! IT convention\n 2 0 0 0.5\n 0 1 0 0.0\n 0 0 1 0.25\n");
    Read_Atom_Records(1, 0);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Phase_Flags.Cell_Transform(1, 1, 1), 2.0f);
    // The last number on a line is that row's shift, so 0.5 belongs to row 1 and 0.25 to row 3.
    EXPECT_EQ(Phase_Flags.Cell_Transform(1, 1, 4), 0.5f);
    EXPECT_EQ(Phase_Flags.Cell_Transform(1, 3, 4), 0.25f);
    EXPECT_EQ(Phase_Flags.Cell_Transform(1, 2, 2), 1.0f);
}

TEST_F(Phase_Fixture, AtomsOfALaterPhaseFollowThoseOfTheEarlierPhases) {
    Phase_Flags.Nph = 2;
    // The place of a phase's first atom comes from the counts of the phases before it: 12 + 1 =
    // 13. Phase 1 is not read here, so row 1 must stay empty.
    Phase_Flags.Nat(1) = 12;
    Phase_Flags.Nat(2) = 1;
    Feed("Zn Zn 0.5 0.5 0.5 1 1 0 0 0 0\n0 0 0 0 0\n");
    Read_Atom_Records(2, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Atom_Arrays.Atom_Label(13), "Zn");
    EXPECT_EQ(Atom_Arrays.Atom_Label(1), "");
}

// The warnings on implausible values, each written exactly as one message line.
TEST_F(Phase_Fixture, SanityWarnings) {
    struct Warning_Case {
        int jbt;
        int layer;
        std::string atom_line;
        std::vector<std::string> expected;
    };
    // The rows bracket the limits: -1.3 and 1.3 each give a message, so the size counts and not
    // the sign, and Biso of -0.5 passes where -1.5 is reported. Layer 3 silences the coordinate
    // test for kind 0 but not for kind 10.
    const std::vector<Warning_Case> table = {
        {0,
         0,
         "Fe1 FE 1.25 0 0 0 1 0 0 0 0",
         {" =>  Warning!!, Fractional coordidate of atom Fe1    exceeds 1.2!"}},
        {0, 3, "Fe1 FE 1.25 0 0 0 1 0 0 0 0", {}},
        {0,
         0,
         "O1 O 0 -1.3 1.3 -0.5 -0.5 0 0 0 0",
         {" =>  Warning!!, Fractional coordidate of atom O1     exceeds 1.2!",
          " =>  Warning!!, Fractional coordidate of atom O1     exceeds 1.2!",
          " =>  Warning!!, Occupation factor of atom O1     is negative !"}},
        {0,
         0,
         "O1 O 0 0 0 -1.5 1 0 0 0 0",
         {" =>  Warning!!, Isotropic temperature factor of atom O1     is strongly negative !"}},
        {10,
         3,
         "Fe1 FE 0 0 1.25 0 0 1 0 0 0",
         {" =>  Warning!!, Fractional coordinate of atom Fe1    exceeds 1.2!"}},
    };
    for (const Warning_Case& w : table) {
        SCOPED_TRACE(w.atom_line);
        // The fixture is rebuilt by hand between rows so that messages from one row do not add to
        // those of the next. Flags must be set after SetUp.
        TearDown();
        SetUp();
        Phase_Flags.Jbt(1) = w.jbt;
        Phase_Flags.Layer_Kind(1) = w.layer;
        Feed(w.atom_line + "\n0 0 0 0 0\n");
        Read_Atom_Records(1, 1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        // The whole list is compared, so an extra message, a missing one or a change of order or
        // wording fails the row; an empty list demands silence.
        EXPECT_EQ(Messages(), w.expected);
    }
}

TEST_F(Phase_Fixture, MomentAndBetaWarnings) {
    Phase_Flags.Jbt(1) = 1;
    Phase_Flags.Nvk(1) = 1;
    // The components 15 and -14.5 both pass 14 in size, giving one message each, and 0.6, the
    // fourth number of the third line, is a beta above 0.5. Moment messages come before the beta
    // message.
    Feed("Mn1 MN 1 1 0 0 0 0.5 1 15 0 -14.5\n0 0 0 0 0 0 0 0\n0 0 0 0.6 0 0 0\n0 0 0 0 0 0 0\n");
    Read_Atom_Records(1, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  " =>  Warning!!, Some magnetic moment component of atom Mn1    exceeds 14 muB!",
                  " =>  Warning!!, Some magnetic moment component of atom Mn1    exceeds 14 muB!",
                  " =>  Warning!!, Some anisotropic Beta of atom Mn1    exceeds 0.5!"}));
    // The moment test belongs to kind 1 alone.
    TearDown();
    SetUp();
    // The same moment of 15 is used with another kind of phase, and with zero betas, so that any
    // message would have to come from the moment test.
    Phase_Flags.Jbt(1) = 5;
    Phase_Flags.Nvk(1) = 1;
    Feed("Mn1 MN 1 1 0 0 0 0.5 1 15 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n");
    Read_Atom_Records(1, 1);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
