// Molecular crystals from structure files: free atoms and the molecules of MOLE or MOLEX blocks,
// placed by their XYZ_FRAME lines.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/formats_molecular.h"
#include "formats_test_support.h"
#include "geometry/geometry_orientation.h"
#include "support/number_forms.h"

using namespace quarnel;
using formats_test::Scratch_File;
using formats_test::Text_Of;

namespace {

constexpr std::string_view Cell = "cell 10.0 11.0 12.0 90 95 90";

TEST(Molecular_Crystal, FreeAtomsAndAMoleculePlacedByItsFrame) {
    Scratch_File file("molecular.qkf", Text_Of({"TITLE a MOLEcular test", Cell, "spgr P 1 21/c 1",
                                                "atom Fe1 Fe 0.1 0.2 0.3", "atom O9 O 0.4 0.2 0.1",
                                                "MOLE 2 co C", "C1 C 0 0 0", "O1 O 1.13 0 0",
                                                "XYZ_FRAME 0.6 0.5 0.5 0.5 0.6 0.5 0.5 0.5 0.5"}));
    Molecular_Crystal_Record crystal;
    Load_Molecular_Crystal(file.Name(), crystal);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_EQ(crystal.N_Free_Atoms, 2);
    EXPECT_EQ(crystal.Free_Atoms(2).Label, "O9");
    // The title holds "MOLE" but is no molecule line.
    ASSERT_EQ(crystal.N_Molecules, 1);
    const Molecule_Record& m = crystal.Molecules(1);
    EXPECT_EQ(m.N_Atoms, 2);
    EXPECT_TRUE(m.In_Crystal);
    EXPECT_TRUE(m.Euler_Matrix_Set);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(m.Centre(k), 0.5f);
    // The angles are those of the frame of the three points in the cell's Cartesian axes, and
    // the stored matrix is the molecule's rotation of those angles.
    float phi = 0, theta = 0, chi = 0;
    Calc_Frame_Angles(Vec3{{0.6f, 0.5f, 0.5f}}, Vec3{{0.5f, 0.6f, 0.5f}}, Vec3{{0.5f, 0.5f, 0.5f}},
                      crystal.Cell.Cr_Orth_cel, phi, theta, chi);
    EXPECT_FLOAT_EQ(m.Orientation(1), phi);
    EXPECT_FLOAT_EQ(m.Orientation(2), theta);
    EXPECT_FLOAT_EQ(m.Orientation(3), chi);
    Mat3 r;
    Calc_Euler_Matrix(m.Angle_Type, phi, theta, chi, r);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(m.Euler_Matrix(i, j), r(i, j));
}

TEST(Molecular_Crystal, FramesBelongToTheirOwnBlockAndFailuresAreKept) {
    // Without a frame line the molecule is as its block says; the valid cell places it. A frame
    // after the second block belongs to the second molecule.
    Scratch_File two(
        "two_molecules.qkf",
        Text_Of({std::string(Cell), "spgr P -1", "MOLE 1 a C", "C1 C 0.1 0.2 0.3", "MOLE 1 b C",
                 "N1 N 0.3 0.2 0.1", "XYZ_FRAME 0.6 0.5 0.5 0.5 0.6 0.5 0.25 0.5 0.5"}));
    Molecular_Crystal_Record crystal;
    Load_Molecular_Crystal(two.Name(), crystal);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(crystal.N_Molecules, 2);
    EXPECT_TRUE(crystal.Molecules(1).In_Crystal);
    EXPECT_FALSE(crystal.Molecules(1).Euler_Matrix_Set);
    EXPECT_FLOAT_EQ(crystal.Molecules(2).Centre(1), 0.25f);
    EXPECT_EQ(crystal.N_Free_Atoms, 0);
    // A block the molecule reader refuses keeps the molecules before it and says why.
    Scratch_File bad("bad_molecule.qkf", Text_Of({std::string(Cell), "spgr P -1", "MOLE 1 a C",
                                                  "C1 C 0.1 0.2 0.3", "MOLE 2 b Q"}));
    Load_Molecular_Crystal(bad.Name(), crystal);
    EXPECT_TRUE(Format_Error);
    EXPECT_EQ(Format_Error_Text, "Coordinates Type for Molecule Unknown!");
    EXPECT_EQ(crystal.N_Molecules, 1);
    // A failure of the structure's readers is not hidden by a molecule read without fault.
    Scratch_File no_group("no_group.qkf", Text_Of({std::string(Cell), "MOLE 1 a C", "C1 C 0 0 0"}));
    Load_Molecular_Crystal(no_group.Name(), crystal);
    EXPECT_TRUE(Format_Error);
    EXPECT_EQ(crystal.N_Free_Atoms, 0);
    // A frame point that is not finite is refused with its line and file: a frame left out would
    // place the molecule by its block in silence.
    for (const std::string v : {"NaN", "Inf", "-Inf", "1e400"}) {
        const std::string frame = "XYZ_FRAME 0.6 0.5 0.5 0.5 " + v + " 0.5 0.25 0.5 0.5";
        Scratch_File nan("frame_nan.qkf", Text_Of({std::string(Cell), "spgr P -1", "MOLE 1 a C",
                                                   "C1 C 0.1 0.2 0.3", frame}));
        Load_Molecular_Crystal(nan.Name(), crystal);
        EXPECT_TRUE(Format_Error);
        const std::string said =
            " => The number " + v + " in line 5 of " + nan.Name() + " is not finite: " + frame;
        EXPECT_EQ(Format_Error_Text, said);
        EXPECT_EQ(crystal.N_Molecules, 0);
    }
    // Every damaged form of a number, and one written with an uncertainty, is refused there as
    // a word; the frame's numbers are a free-format list, so that a comma separates two of them
    // and a "/" ends them (the coordinates after it 0), and a line short of them is refused.
    for (const std::string& v : number_forms::Damaged) {
        if (v == "1,5") continue;
        const std::string frame = "XYZ_FRAME 0.6 0.5 0.5 0.5 " + v + " 0.5 0.25 0.5 0.5";
        SCOPED_TRACE(frame);
        Scratch_File damaged(
            "frame_damaged.qkf",
            Text_Of({std::string(Cell), "spgr P -1", "MOLE 1 a C", "C1 C 0.1 0.2 0.3", frame}));
        Load_Molecular_Crystal(damaged.Name(), crystal);
        EXPECT_TRUE(Format_Error);
        const bool not_finite = v == "nan" || v == "inf" || v == "1e400";
        const std::string said = std::string(" => The ") + (not_finite ? "number " : "word ") + v +
                                 " in line 5 of " + damaged.Name() +
                                 (not_finite ? " is not finite: " : " is not a number: ") + frame;
        EXPECT_EQ(Format_Error_Text, said);
        EXPECT_EQ(crystal.N_Molecules, 0);
    }
    for (const number_forms::Valid& v : number_forms::Valid_Forms) {
        const std::string frame = "XYZ_FRAME 0.6 0.5 0.5 " + v.text + " 0.6 0.5 0.25 0.5 0.5";
        SCOPED_TRACE(frame);
        Scratch_File valid("frame_valid.qkf", Text_Of({std::string(Cell), "spgr P -1", "MOLE 1 a C",
                                                       "C1 C 0.1 0.2 0.3", frame}));
        Load_Molecular_Crystal(valid.Name(), crystal);
        EXPECT_EQ(Format_Error, v.has_uncertainty) << Format_Error_Text;
        if (!v.has_uncertainty) {
            EXPECT_FLOAT_EQ(crystal.Molecules(1).Centre(1), 0.25f);
        }
    }
    const struct {
        std::string numbers;
        bool read;
        float centre_x;
    } lists[] = {
        {"0.6 0.5 0.5 0.5 0.6 0.5 0.25,0.5,0.5", true, 0.25f},
        // 1,5 is two numbers: the points are those the list gives.
        {"0.6 0.5 0.5 0.5 0.6 1,5 0.25 0.5", true, 5.0f},
        {"0.6 0.5 0.5 0.5 0.6 0.5 /", true, 0.0f},
        {"0.6 0.5 0.5 0.5 0.6 0.5 0.25 0.5", false, 0.0f},
        {"0.6 0.5 0.5 0.5 0.6 0.5 3*0.25", true, 0.25f},
        {"0.6 0.5 0.5 0.5 0.6 0.5 1.5*0.25", false, 0.0f},
    };
    for (const auto& c : lists) {
        const std::string frame = "XYZ_FRAME " + c.numbers;
        SCOPED_TRACE(frame);
        Scratch_File list("frame_list.qkf", Text_Of({std::string(Cell), "spgr P -1", "MOLE 1 a C",
                                                     "C1 C 0.1 0.2 0.3", frame}));
        Load_Molecular_Crystal(list.Name(), crystal);
        EXPECT_EQ(Format_Error, !c.read) << Format_Error_Text;
        if (c.read) {
            EXPECT_FLOAT_EQ(crystal.Molecules(1).Centre(1), c.centre_x);
        } else if (c.numbers.find('*') == std::string::npos) {
            EXPECT_EQ(Format_Error_Text,
                      (" => The XYZ_FRAME line in line 5 of " + list.Name() +
                       " does not give the nine coordinates of its three points: " + frame));
        }
    }
    // A CIF file gives free atoms only.
    Load_Molecular_Crystal(formats_test::Data_File("two_blocks.cif"), crystal, "CIF");
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_GT(crystal.N_Free_Atoms, 0);
    EXPECT_EQ(crystal.N_Molecules, 0);
}

}  // namespace
