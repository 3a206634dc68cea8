#include "molecules/molecule_records.h"

#include <gtest/gtest.h>

using namespace quarnel;

namespace {

TEST(Molecule_Records, Setup_Sizes_Anew_And_Reset_Makes_Empty_Molecules_First) {
    Molecule_Record m;
    Setup_Molecule(m, 10);
    m.Molecule_Name = "old";
    m.Euler_Matrix(1, 1) = 1.0f;
    m.Atom_Coordinates(2, 7) = 3.0f;
    Setup_Molecule(m, 3);
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_TRUE(m.Molecule_Name.empty());
    EXPECT_EQ(m.Atom_Label.size(), 3);
    EXPECT_EQ(m.Atom_Coordinates.extent(2), 3);
    EXPECT_EQ(m.Atom_Conn.extent(1), 3);
    EXPECT_EQ(m.Euler_Matrix(1, 1), 0.0f);
    EXPECT_FALSE(m.Euler_Matrix_Set);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(m.Biso(i), 0.0f);
        EXPECT_EQ(m.Occ(i), 0.0f);
        EXPECT_EQ(m.Atom_Coordinates(2, i), 0.0f);
    }
    for (int n : {0, -2}) {
        Setup_Molecule(m, n);
        EXPECT_EQ(m.N_Atoms, 0);
        EXPECT_EQ(m.Biso.size(), 0);
    }

    Molecular_Crystal_Record c;
    Reset_Molecular_Crystal(c, std::nullopt, 2);
    EXPECT_EQ(c.N_Molecules, 2);
    EXPECT_EQ(c.Molecules(2).N_Atoms, 0);
    EXPECT_EQ(c.N_Free_Atoms, 0);
    EXPECT_EQ(c.Free_Atoms.size(), 0);
    Reset_Molecular_Crystal(c, 3);
    EXPECT_EQ(c.N_Molecules, 0);
    EXPECT_EQ(c.Molecules.size(), 0);
    EXPECT_EQ(c.Free_Atoms(3).Thermal_Type, "isotr");
    Reset_Molecular_Crystal(c, 0, -1);
    EXPECT_EQ(c.N_Free_Atoms + c.N_Molecules + c.Free_Atoms.size() + c.Molecules.size(), 0);
}

}  // namespace
