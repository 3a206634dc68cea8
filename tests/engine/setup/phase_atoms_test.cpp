// The initial atom listings of magnetic phases and of phases with nuclear and magnetic
// parameters together: headings by kind and moment description, the rows of each atom, the
// spin-density models with their local axes, the displacement waves and the SASH block.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup/phase_steps.h"
#include "setup_job.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

// Fills the global phase and atom tables for one phase, runs List_Initial_Atoms(1) and compares
// the text from Listing() with the expected lines, column by column. The fixture starts from a P
// -1 phase with one atom; a test then sets Jbt, the atom type and N_t, which decide the heading
// and the blocks that follow the atom row. The tables are global, so all inputs must be in place
// before the call. The call also writes back to them: site multiplicities and magnetic flags are
// checked as well as text.
class Atom_Listing : public Setup_Job {
  protected:
    // Fill comes after the base SetUp, so its phase values are the last ones written before the
    // test body runs.
    void SetUp() override {
        Setup_Job::SetUp();
        Fill();
    }
    // One atom in a phase of P -1.
    static void Fill() {
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 1;
        quarnel::Set_SpaceGroup("P -1", Phase_Flags.Phase_SpaceGroup(1));
    }
    // Sets label and type alone. Coordinates, occupancy and codes stay as the setup left them, and
    // the expected rows show those as zeros, which puts such an atom at the origin.
    static void Atom(int i, const char* label, const char* type) {
        Atom_Arrays.Atom_Label(i) = label;
        Atom_Arrays.Atom_Type(i) = type;
    }
};

// Indent of the continuation rows. With the seven-character row label it fills 24 columns, so the
// values line up under those of the atom row.
const std::string Blank17(17, ' ');

TEST_F(Atom_Listing, MagneticRowsUnderTheHeadingOfTheMomentDescription) {
    Phase_Flags.Jbt(1) = 1;
    Atom(1, "Fe1", "MFE3");
    auto& aa = Atom_Arrays;
    aa.Mag(1) = 1;
    aa.Vek(1) = 1;
    // Slots 1 to 8 fill the first row: x, y, z, B, occupancy and the three real moment components.
    // Slots 9 to 15 fill the second, but not in storage order: slot 12 (0.25, the magnetic phase)
    // is printed last, after slots 13 to 15 (0.01, 0.02, 0.03).
    const float values[] = {0.125f, 0.0f, 0.25f, 0.5f,  1.0f,  3.0f,  0.0f, 1.5f,
                            0.1f,   0.2f, 0.3f,  0.25f, 0.01f, 0.02f, 0.03f};
    for (int s = 1; s <= 15; ++s) aa.xl(1, s) = values[s - 1];
    // The two codes show where a slot lands and how it is formatted. Slot 6 appears as 11.00 under
    // Mxr in the first codes row, which has two decimals; slot 9 opens the second codes row as
    // 21.00000, with five.
    aa.xl_Code(1, 6) = 11.0f;
    aa.xl_Code(1, 9) = 21.0f;
    List_Initial_Atoms(1);
    EXPECT_EQ(
        Listing(),
        (Lines{"", " => Initial parameters ==>",
               " Atom    Ntyp   R-Mag          x         y         z         B      occ.      "
               "Mxr       Myr       Mzr",
               "                             Mxi       Myi       Mzi       b11       b22      "
               "b33    Magnetic Phase",
               " Fe1    MFE3      1   1    0.12500   0.00000   0.25000   0.50000   1.00000   "
               "3.00000   0.00000   1.50000",
               Blank17 + "Codes:       0.00      0.00      0.00      0.00      0.00     11.00"
                         "      0.00      0.00",
               Blank17 + " Imm->    0.10000   0.20000   0.30000   0.01000   0.02000   0.03000"
                         "   0.25000",
               Blank17 + "Codes:   21.00000   0.00000   0.00000   0.00000   0.00000   0.00000"
                         "   0.00000"}));
    // Listing is more than printing: with Mag and Vek both 1, the call also sets this flag.
    EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 1), 1);
}

// The summary's atom table prints each atom's site multiplicity, magnetic phases included: in
// P -1 a point off the centres of inversion has two images, a centre one.
TEST_F(Atom_Listing, MagneticAtomsGetTheirSiteMultiplicity) {
    Phase_Flags.Jbt(1) = 1;
    // Overrides the single atom of Fill, so that both atoms are processed in one call.
    Phase_Flags.Nat(1) = 2;
    Atom(1, "Fe1", "MFE3");
    Atom(2, "Fe2", "MFE3");
    auto& aa = Atom_Arrays;
    // Inversion takes (0.125, 0, 0.25) to (0.875, 0, 0.75), a different point, hence multiplicity
    // 2.
    aa.xl(1, 1) = 0.125f, aa.xl(1, 3) = 0.25f;
    // Inversion takes (0.5, 0, 0.5) to (-0.5, 0, -0.5), which is the same point after a lattice
    // translation, hence multiplicity 1.
    aa.xl(2, 1) = 0.5f, aa.xl(2, 3) = 0.5f;
    aa.xl(1, 5) = aa.xl(2, 5) = 1.0f;
    List_Initial_Atoms(1);
    EXPECT_EQ(aa.Site_Mult(1), 2);
    EXPECT_EQ(aa.Site_Mult(2), 1);
}

TEST_F(Atom_Listing, HeadingAndRowLabelOfEachMagneticDescription) {
    // The second and third cases differ in Hel alone, which blanks the Imm label. The second and
    // fourth share Hel 2 and differ in Jbt, which brings the P9-15 label. Isy -2 changes the title
    // line.
    const struct {
        int jbt, isy, hel;
        std::string first, label;
    } cases[] = {
        {1, -2, 0, " => Initial parameters (Ci-> Coefficients of basis vectors) ==>", "       "},
        {-1, 0, 2, " => Initial parameters ==>", "       "},
        {-1, 0, 0, " => Initial parameters ==>", " Imm-> "},
        {-5, 0, 2, " => Initial parameters ==>", "P9-15->"},
    };
    for (const auto& c : cases) {
        // Folds the three selectors into one number that tells the cases apart in a failure
        // message: 80, -98, -100 and -498.
        SCOPED_TRACE(c.jbt * 100 + c.isy * 10 + c.hel);
        // A case must not inherit the lines of the one before: the size check below expects
        // exactly the eight lines of a single atom.
        Prepare(1);
        Fill();
        Phase_Flags.Jbt(1) = c.jbt;
        Phase_Flags.Isy(1) = c.isy;
        Phase_Flags.Hel(1) = c.hel;
        Atom(1, "Mn1", "MMN2");
        List_Initial_Atoms(1);
        const Lines listing = Listing();
        // A blank line, the title, two heading lines and four rows. The assertion stops the test
        // before the indexing below could run past the end.
        ASSERT_EQ(listing.size(), 8u);
        EXPECT_EQ(listing[1], c.first);
        // Row 6 is the second value row; its label occupies the seven characters after the
        // 17-column indent.
        EXPECT_EQ(listing[6].substr(17, 7), c.label);
        // Every value row starts its values in column 25: eight values, then seven.
        for (int r = 4; r <= 7; ++r) EXPECT_EQ(listing[r].size(), 24u + (r < 6 ? 80u : 70u));
    }
    // A magnetic atom without a propagation vector sets no flag.
    EXPECT_EQ(Phase_Flags.K_Magnetic_Flag(1, 1), 0);
}

TEST_F(Atom_Listing, MultipolarAtomListsFiveFormFactorGroupsAndItsModel) {
    Phase_Flags.Jbt(1) = 10;
    Atom(1, "Cu1", "MULT");
    auto& aa = Atom_Arrays;
    // N_t 4 brings the form-factor rows and the model description. It is printed under Icod,
    // followed by Spc and the multiplicity, which is 1 because the atom sits on the inversion
    // centre at the origin.
    aa.N_t(1) = 4;
    aa.Spc(1) = 1;
    aa.xl(1, 4) = 0.4f;
    aa.xl(1, 5) = 1.0f;
    aa.Density_Model_Number(1) = 1;
    const int exponents[] = {4, 4, 4, 4, 4, 4};
    // The first index is the exponent, the second the model number, which matches
    // Density_Model_Number(1) set above.
    for (int k = 1; k <= 6; ++k) aa.Density_Model_Exponents(k, 1) = exponents[k - 1];
    // With flag 0 the local axes are described by a rotation angle and an axis. The orbital test
    // below uses -1, where a text naming atoms takes their place.
    aa.Density_Model_Frame_Flag(1) = 0;
    aa.Density_Model_Angle(1) = 30.0f;
    aa.Density_Model_Axis(3, 1) = 1.0f;
    List_Initial_Atoms(1);
    const std::string formf =
        Blank17 + "Formf:    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000";
    const std::string codes =
        Blank17 + "Codes:    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000";
    Lines expected = {
        "", " => Initial parameters ==>",
        " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.  "
        "   Icod  Spc  Mult",
        " Cu1    MULT      0   0    0.00000   0.00000   0.00000   0.40000   1.00000    "
        "   4    1    1",
        Blank17 + "Codes:       0.00      0.00      0.00      0.00      0.00"};
    // A group is a value row followed by its codes row, so the five groups add ten lines between
    // the atom rows and the model.
    for (int g = 0; g < 5; ++g) {
        expected.push_back(formf);
        expected.push_back(codes);
    }
    const Lines model = {
        "   Scattering density approximated by multipolar development ",
        "   List of 32 coefficients read:",
        "       A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
        "       Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
        "       A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
        "       Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)",
        "       A(41+),  A(41-), A(40+),  Zed(4)",
        "   Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):  4  4  4  4  4  4",
        "   Rotation to local cartesian axes: ",
        "                  -> Angle:  30.0000    -> Axis:   0.0000  0.0000  1.0000"};
    expected.insert(expected.end(), model.begin(), model.end());
    EXPECT_EQ(Listing(), expected);
}

TEST_F(Atom_Listing, OrbitalAtomsWithMomentsBetasAndAxesFromAtoms) {
    Phase_Flags.Jbt(1) = -10;
    Phase_Flags.Nat(1) = 2;
    auto& aa = Atom_Arrays;
    Atom(1, "Ni1", "DIPO");
    aa.N_t(1) = 4;
    aa.Density_Model_Number(1) = 1;
    aa.Density_Model_Exponents(1, 1) = 3;
    aa.Density_Model_Frame_Flag(1) = -1;
    // The trailing blanks of this text do not show up in the listed line.
    aa.Density_Model_Frame_Text(1) = "1 2 Ni1 O1 Ni1 O2   ";
    Atom(2, "O1", "O");
    aa.N_t(2) = 3;
    aa.xl(2, 1) = 0.1f;
    List_Initial_Atoms(1);
    const Lines listing = Listing();
    // Three heading lines, the two rows of Ni1, two form-factor groups of two rows, six model
    // lines, then six rows for O1. The model therefore starts at index 9 and O1 at index 15, which
    // the indices below rely on.
    ASSERT_EQ(listing.size(), 3u + 2u + 4u + 6u + 6u);
    // Two form-factor groups for an orbital, then its model.
    EXPECT_EQ(
        Lines(listing.begin() + 9, listing.begin() + 14),
        (Lines{"   Scattering density from a p-orbital (l=1) ", "   List of 6+1 coefficients read:",
               "       Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff",
               "   Radial Model (n):  3",
               "   Local cartesian axes obtained from the following "
               "info: "}));
    EXPECT_EQ(listing[14], "   -> V1 V2  Atoms 1->4 : 1 2 Ni1 O1 Ni1 O2");
    // N_t 3: the moment rows, then the beta rows; no model for oxygen.
    EXPECT_EQ(listing[17], std::string(16, ' ') +
                               "Mag Par    0.00000   0.00000   0.00000   0.00000"
                               "   0.00000   0.00000   0.00000");
    // Index 18 holds the codes of the seven moment parameters, in two decimals although their
    // values have five.
    EXPECT_EQ(listing[18], Blank17 +
                               "Codes:       0.00      0.00      0.00      0.00      0.00"
                               "      0.00      0.00");
    EXPECT_EQ(listing[19], Blank17 +
                               "Betas:    0.00000   0.00000   0.00000   0.00000   0.00000"
                               "   0.00000");
    EXPECT_EQ(listing[20], Blank17 +
                               "Codes:       0.00      0.00      0.00      0.00      0.00"
                               "      0.00");
}

TEST_F(Atom_Listing, ModulatedAtomListsItsDisplacementWaves) {
    Phase_Flags.Jbt(1) = 15;
    auto& aa = Atom_Arrays;
    Atom(1, "Ti1", "TI");
    aa.N_t(1) = 0;
    // Nki is the number of waves: it appears before the multiplicity in the atom row, and a value
    // row and a codes row follow for both waves.
    aa.Nki(1) = 2;
    // Dep and Dvek are indexed by atom, then wave, and close the value row of their wave: 1 and 1
    // for the first, 2 and 3 for the second.
    aa.Dep(1, 1) = 1;
    aa.Dvek(1, 1) = 1;
    aa.Dep(1, 2) = 2;
    aa.Dvek(1, 2) = 3;
    // Slot 26 is the first of the seven values of the second wave, so the first wave's row stays
    // all zero. The code 31 at the same slot lands directly beneath it.
    aa.xl(1, 26) = 0.01f;
    aa.xl_Code(1, 26) = 31.0f;
    List_Initial_Atoms(1);
    const std::string zeros =
        "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000";
    EXPECT_EQ(
        Listing(),
        (Lines{"", " => Initial parameters ==>",
               " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.   "
               "  Icod   Mult ",
               " Ti1    TI        0   0    0.00000   0.00000   0.00000   0.00000   0.00000   0"
               "   2    1",
               Blank17 + "Codes:       0.00      0.00      0.00      0.00      0.00",
               Blank17 + "depla: " + zeros + "   1   1",
               Blank17 + "Codes:       0.00      0.00      0.00      0.00      0.00      0.00"
                         "      0.00",
               Blank17 + "depla:    0.01000   0.00000   0.00000   0.00000   0.00000   0.00000"
                         "   0.00000   2   3",
               Blank17 + "Codes:      31.00      0.00      0.00      0.00      0.00      0.00"
                         "      0.00"}));
}

TEST_F(Atom_Listing, SashAtomOfACrystalPhaseListsItsKljTerms) {
    Phase_Flags.Jbt(1) = 0;
    auto& aa = Atom_Arrays;
    Atom(1, "C1", "SASH");
    aa.N_t(1) = 4;
    // Spc selects the entry of the SASH tables, whose last index is therefore 2 below although
    // this is atom 1.
    aa.Spc(1) = 2;
    aa.SASH_Type(2) = "klj";
    aa.SASH_Count(2) = 2;
    // The first index picks l or j and the second the term, so these four lines store the pairs
    // (2,1) and (4,1), listed in that order.
    aa.SASH_Terms(1, 1, 2) = 2;
    aa.SASH_Terms(2, 1, 2) = 1;
    aa.SASH_Terms(1, 2, 2) = 4;
    aa.SASH_Terms(2, 2, 2) = 1;
    for (int i = 1; i <= 3; ++i) aa.SASH_Matrix(i, i, 2) = 1.0f;
    List_Initial_Atoms(1);
    const Lines listing = Listing();
    // Ten lines precede the SASH block, which itself takes six.
    ASSERT_EQ(listing.size(), 4u + 2u + 4u + 6u);
    EXPECT_EQ(Lines(listing.begin() + 10, listing.end()),
              (Lines{"  Symmetry Adapted Spherical Harmonics: klj    Number of coefficients:   2",
                     "  Transformation matrix to local cartesian axes: ",
                     "                   1.0000    0.0000    0.0000",
                     "                   0.0000    1.0000    0.0000",
                     "                   0.0000    0.0000    1.0000",
                     "  Indices of Klj (l,j):   2  1    4  1"}));
}

}  // namespace

namespace {

TEST_F(Atom_Listing, SymmetryModesListVectorsAmplitudesAndVectorsOfUnknownAtoms) {
    Phase_Flags.Jbt(1) = -6;
    Phase_Flags.N_Vector_Modes(1) = 2;
    Phase_Flags.N_Amplitudes(1) = 1;
    Atom(1, "O1", "O");
    // The table is sized as two mode vectors by one phase.
    Mode_Table.resize(2, 1);
    Mode_Table(1, 1) = {1, "O1", "GM4+", 1.0f, {{0.1f, 0.0f, 0.0f}}};
    // The label differs from atom O1 by case alone. Labels are matched exactly, so this vector is
    // listed with the others and then reported as not applied.
    Mode_Table(2, 1) = {1, "o1", "GM4+", -0.5f, {{0.0f, 0.2f, 0.0f}}};
    // Name, value and code of the amplitude share parameter row 98, and the listing joins them
    // into one line.
    Phase_Flags.Phase_Param_Names(1, 98) = "A1_GM4+";
    Phase_Pattern_Params.Phase_Param_Values(1, 98, 1) = 0.25f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 98, 1) = 101.0f;
    List_Initial_Atoms(1);
    // Mode_Table is global, so it is released before any check can end the test early, and later
    // tests do not find these modes.
    Mode_Table.release();
    const Lines listing = Listing();
    const int start =
        Find_Line(listing, " ==>  Polarisation Vectors of Symmetry Modes for each atom ");
    // Find_Line gives -1 for a missing line; going on would form an iterator before the start of
    // the listing.
    ASSERT_GE(start, 0);
    const std::string gap(8, ' ');
    EXPECT_EQ(
        Lines(listing.begin() + start, listing.end()),
        (Lines{" ==>  Polarisation Vectors of Symmetry Modes for each atom ",
               "      Number of vector modes:    2", "",
               " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz    "
               "   Coeff",
               "       1" + gap + "O1    " + gap +
                   "GM4+            0.100000  0.000000  0.000000"
                   "    1.000000",
               "       1" + gap + "o1    " + gap +
                   "GM4+            0.000000  0.200000  0.000000"
                   "   -0.500000",
               "", "  W A R N I N G! The following polarisation vector contribution not applied ",
               "       1" + gap + "o1    " + gap + "GM4+            0.000000  0.200000  0.000000",
               "  The atom label o1     is not in the asymmetric unit! ", "",
               " ==>   Amplitudes of Symmetry Modes  ", "       Number of independent modes:    1",
               "", "   Amplitude_Name         Amplitude_value      Refinement_code     ",
               "      A1_GM4+                0.250000            101.0000"}));
    // The warning goes to two places, the listing and the messages, where it must be the last
    // entry.
    EXPECT_NE(Messages().back().find(
                  "W A R N I N G! The atom label o1     is not in the asymmetric unit!"),
              std::string::npos);
}

}  // namespace
