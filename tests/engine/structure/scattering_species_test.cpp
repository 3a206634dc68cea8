// The species tables of the patterns: assignment, reuse, listing and the stops.

#include "engine/structure/scattering_species.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/structure/structure_test_support.h"
#include "numerics/runtime_units.h"

namespace {

using namespace engine;
using namespace sf_test;
namespace rt = quarnel::runtime;

// The listing (unit 7) on a scratch file, read back line by line.
class Species_Tables : public Structure_Job {
  protected:
    // The base sets the job up first; unit 7 then opens on a file whose name holds the process id,
    // so that test processes running side by side do not write into each other's listing.
    void SetUp() override {
        Structure_Job::SetUp();
        path_ = (std::filesystem::temp_directory_path() /
                 ("species_" + std::to_string(::getpid()) + ".out"))
                    .string();
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(7, path_, how), 0);
    }
    // Unit 7 is closed before its file is removed, and the job's arrays go last. This also runs
    // after a test whose stop has closed the unit already.
    void TearDown() override {
        rt::Close_Unit(7);
        std::filesystem::remove(path_);
        Structure_Job::TearDown();
    }
    // The flush brings lines still buffered in unit 7 to the file. Each call reads from the top,
    // so lines of earlier loads in the same test are there too.
    std::vector<std::string> Listing() {
        rt::Flush_Unit(7);
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    bool Listed(const std::string& line) {
        for (const std::string& l : Listing())
            if (l == line) return true;
        return false;
    }
    // The species starts as 0, so a nonzero number found later was assigned by the load under
    // test.
    int Atom(int iph, const char* label, const char* typ) {
        return Add_Atom(iph, label, typ, V(0, 0, 0), 0.0f, 1.0f, 0);
    }
    std::string path_;
};

TEST_F(Species_Tables, NeutronLengthsAreSharedByKeyAndListed) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    const int fe = Atom(1, "Fe1", "Fe");
    const int fe3 = Atom(1, "Fe2", "FE3+");
    const int o = Atom(1, "O1", "O");
    const int o2 = Atom(1, "O2", "O");
    Load_Scatt_Tables(1, 1, 4, 0, 3, 1);
    // Four atoms give three species: both O atoms share number 3, while Fe and FE3+ stay apart
    // although their lengths are equal, since the type is the key and not the length.
    EXPECT_EQ(Pattern_Block.Species_Count(1), 3);
    EXPECT_EQ(Atom_Arrays.Atom_Species(fe, 1), 1);
    EXPECT_EQ(Atom_Arrays.Atom_Species(fe3, 1), 2);
    EXPECT_EQ(Atom_Arrays.Atom_Species(o, 1), 3);
    EXPECT_EQ(Atom_Arrays.Atom_Species(o2, 1), 3);
    // Fe and FE3+ are both iron.
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Value1(1, 1), 0.945f);
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Value1(2, 1), 0.945f);
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Value1(3, 1), 0.5803f);
    const std::vector<std::string> l = Listing();
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[0], " => Scattering coefficients from internal table");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], " => Scattering lengths:");
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], " Fe     0.9450");
    EXPECT_EQ(l[5], " FE3+   0.9450");
    EXPECT_EQ(l[6], " O      0.5803");

    // A second phase reuses the species of the first; a phase 1 restarts the count.
    Set_Phase(2, "P 1", V(4, 4, 4), V(90, 90, 90));
    const int fe_b = Atom(2, "Fe9", "Fe");
    // The count of 1 is that of phase 2 alone. Its atom has run number 5, after the four of phase
    // 1, and finds Fe as species 1, so the total stays 3.
    Load_Scatt_Tables(1, 2, 1, 0, 3, 1);
    EXPECT_EQ(Atom_Arrays.Atom_Species(fe_b, 1), 1);
    EXPECT_EQ(Pattern_Block.Species_Count(1), 3);
    Pattern_Block.Scatt_Name(1, 1) = "U1";
    Pattern_Block.Scatt_Name(2, 1) = "U2";
    // The fourth argument keeps the first two entries for the user. They are now named U1 and U2,
    // so Fe no longer matches entry 1 and takes the next free number, 3.
    Load_Scatt_Tables(1, 1, 4, 2, 3, 1);
    EXPECT_EQ(Atom_Arrays.Atom_Species(fe, 1), 3);  // species 1 and 2 are the user's
}

TEST_F(Species_Tables, UnknownSpeciesStopTheRun) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    Atom(1, "O1", "O2-");
    try {
        Load_Scatt_Tables(1, 1, 1, 0, 3, 1);
        FAIL() << "no stop";
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " Some scattering length NOT FOUND");
    }
    // The units were closed by the stop: the listing line went to the file first, and the
    // stop's reason after it.
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);
    // Only the end of the file is compared. The name is padded with blanks to five characters
    // between the asterisks.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{" => Scattering length NOT FOUND for *O2-  *", "",
                                        " =>  Some scattering length NOT FOUND"}));

    // With the count back at 0 the next atom takes number 1 again and overwrites O2-, so the
    // second load meets only the unknown Qq.
    Phase_Flags.Nat(1) = 0;
    Atom(1, "X1", "Qq");
    Pattern_Block.Jtyp(1, 1) = 0;
    try {
        Load_Scatt_Tables(1, 1, 1, 0, 3, 0);
        FAIL() << "no stop";
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " Some scattering coefficients NOT FOUND");
    }
}

TEST_F(Species_Tables, SeventeenthSpeciesStopsTheRun) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    const char* typs[] = {"H",  "He", "Li", "Be", "B",  "C", "N", "O", "F",
                          "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl"};
    for (const char* t : typs) Atom(1, t, t);
    try {
        Load_Scatt_Tables(1, 1, 17, 0, 3, 1);
        FAIL() << "no stop";
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " Too many chemical species");
    }
}

TEST_F(Species_Tables, XrayCoefficientsWithDispersionAndElectrons) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    const int fe = Atom(1, "Fe1", "FE+3");
    Load_Scatt_Tables(1, 1, 1, 0, 3, 0);
    EXPECT_EQ(Atom_Arrays.Atom_Species(fe, 1), 1);
    EXPECT_EQ(Pattern_Block.Scatt_Name(1, 1), "fe+3");
    const auto& y = Pattern_Block.Scatt_Table_Y;
    EXPECT_FLOAT_EQ(y(1, 1, 1), 11.1764f);  // a1
    EXPECT_FLOAT_EQ(y(2, 1, 1), 4.6147f);   // b1
    EXPECT_FLOAT_EQ(y(9, 1, 1), 0.9707f);   // c
    // Row 10 is the sum of the four a and c, the form factor at zero angle: 23.0006, the 26
    // electrons of iron less the ion's three. Row 11 holds 26, the atomic number.
    EXPECT_FLOAT_EQ(y(10, 1, 1), 11.1764f + 7.3863f + 3.3948f + 0.0724f + 0.9707f);
    EXPECT_FLOAT_EQ(y(11, 1, 1), 26.0f);
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Value1(1, 1), -1.179f);  // Cu K-alpha
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Value2(1, 1), 3.204f);
    EXPECT_TRUE(
        Listed(" FE+3   11.1764   4.6147   7.3863   0.3005   3.3948  11.6729   0.0724  38.5566   "
               "0.9707  23.0006  26.0000  -1.1790   3.2040"));
    // Electrons list f' and f'' as 0.
    Pattern_Block.Species_Count(1) = 0;
    // The X-ray load left -1.179 and 3.204 here, so zeros show that the electron load overwrites
    // both.
    Load_Scatt_Tables(1, 1, 1, 0, 3, 4);
    EXPECT_EQ(Pattern_Block.Scatt_Value1(1, 1), 0.0f);
    EXPECT_EQ(Pattern_Block.Scatt_Value2(1, 1), 0.0f);
    EXPECT_TRUE(Listed("    for calculating Electron Diffraction Scattering Factors."));
}

TEST_F(Species_Tables, ObjectsGetTheChemicalSpeciesOfTheirLabel) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90));
    const int shell = Atom(1, "Fe1", "SPHS");
    Load_Scatt_Tables(1, 1, 1, 0, 3, 0);
    // The minus sign marks an object; the magnitude, 1, is the entry with the chemical form
    // factor, whose name fe comes from the label Fe1 without its digit.
    EXPECT_EQ(Atom_Arrays.Atom_Species(shell, 1), -1);
    EXPECT_EQ(Phase_Flags.Object_Atom_Count(1), 1);
    EXPECT_EQ(Pattern_Block.Scatt_Name(1, 1), "fe");
    EXPECT_TRUE(Listed(" SPHS   Form-factor of an user-supplied object"));
    EXPECT_TRUE(Listed(" => X-ray chemical Species form-factor associated to the object:"));
}

TEST_F(Species_Tables, MagneticPassGivesFormFactorCoefficients) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90), 1);
    const int fe = Atom(1, "Fe1", "MFE3");
    const int mpol = Atom(1, "NI2", "MPOL");
    const int dipo = Atom(1, "Cu1", "DIPO");
    Load_Scatt_Tables(1, 1, 3, 0, 3, 1);
    EXPECT_EQ(Atom_Arrays.Atom_Mag_Species(fe, 1), 1);
    EXPECT_FLOAT_EQ(Pattern_Block.Scatt_Table_Y(1, 1, 1), 0.3972f);
    // MPOL takes its ion from the label: NI2 becomes MNI2 in entry 2, with the minus sign of an
    // object. DIPO gets 0, yet counts as an object too, hence the count of 2 below.
    EXPECT_EQ(Atom_Arrays.Atom_Mag_Species(mpol, 1), -2);
    EXPECT_EQ(Pattern_Block.Scatt_Name(2, 1), "MNI2");
    EXPECT_NE(Pattern_Block.Scatt_Table_Y(8, 2, 1), 0.0f);  // <j2> of the same ion
    EXPECT_EQ(Atom_Arrays.Atom_Mag_Species(dipo, 1), 0);
    EXPECT_EQ(Phase_Flags.Object_Atom_Count(1), 2);
    EXPECT_TRUE(Listed(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)"));
    EXPECT_TRUE(Listed(" MFE3    0.3972  13.2442   0.6295   4.9034  -0.0314   0.3496   0.0044"));
    EXPECT_TRUE(Listed(" MPOL   Magnetic Form-factor of an user-supplied object"));
}

TEST_F(Species_Tables, UserSpeciesTakeTheirCoefficientsFromTheTable) {
    Pattern_Block.Scatt_Name(1, 1) = "O";
    Check_Scatt_Coeffs(1, 1);
    EXPECT_EQ(Pattern_Block.Scatt_Name(1, 1), "o");
    // A neutral oxygen atom has 8 electrons; the range allows for coefficients that are a fit.
    EXPECT_GT(Pattern_Block.Scatt_Table_Y(10, 1, 1), 7.9f);
    EXPECT_LT(Pattern_Block.Scatt_Table_Y(10, 1, 1), 8.1f);
    Pattern_Block.Scatt_Name(2, 1) = "Xx";
    EXPECT_THROW(Check_Scatt_Coeffs(2, 1), Run_Stop);
}

}  // namespace
