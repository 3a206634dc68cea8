// The bond-valence run of a phase: rutile as phase 3 of the run abc, its QKF file, the
// distances of its .dis file against cctbx's pair search and the bond-valence sums against the
// published parameters (make_bond_valence_reference.py), and the files that Jdi, Rpa and bad
// input leave.

#include "engine/output/bond_valence_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "engine/control/zid_test_support.h"
#include "engine/storage/data_model.h"
#include "formats/formats_loader.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;
using output_test::Containing;
using quarnel::Vec3;

// From make_bond_valence_reference.py: cctbx's neighbours within 2.6 A and the sums with
// R0 = 1.815, B = 0.37 of TI+4 and O-2.
const std::vector<double> Ti_Distances = {1.948482, 1.948482, 1.948482,
                                          1.948482, 1.980125, 1.980125};
const std::vector<double> O_Distances = {1.948482, 1.948482, 1.980125, 2.536223};
constexpr double Ti_Sum = 4.068582, O_Sum = 2.034291;

// The distances listed around each atom and the bond-valence sum of each atom.
struct Dis_File {
    std::map<std::string, std::vector<double>> distances;
    std::map<std::string, double> sums;
};
Dis_File Read_Dis(const std::vector<std::string>& lines) {
    Dis_File f;
    std::string around, bv;
    for (const auto& l : lines) {
        if (l.find("Distances less than") != std::string::npos) {
            std::istringstream(l.substr(l.find("to atom:") + 8)) >> around;
        } else if (l.find("Angles around atom:") != std::string::npos) {
            around.clear();
        } else if (!around.empty() && l.find(")-(") != std::string::npos &&
                   l.find("):") != std::string::npos) {
            f.distances[around].push_back(std::stod(l.substr(l.find("):") + 2)));
        } else if (l.find("Bond-valence and coordination of atom:") != std::string::npos) {
            std::istringstream(l.substr(l.find("atom:") + 5)) >> bv;
            around.clear();
        } else if (!bv.empty() && l.find("Sums:") != std::string::npos) {
            f.sums[bv] = std::stod(l.substr(l.find("Sums:") + 5));
        }
    }
    return f;
}

class Bond_Valence_Run : public ::testing::Test {
  protected:
    void SetUp() override {
        zid_test::Fresh_Job();
        Run_File_Names(0) = "abc";
        auto& pf = Phase_Flags;
        pf.Nph = 3;
        for (int n = 1; n <= 2; ++n) pf.Nat(n) = 0;
        Set_Rutile(3, 1);
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        rt::Open_Unit(7, "abc.out", how);
        Run_Controls.Rpa = 0;
    }
    void TearDown() override { rt::Close_All_Units(); }

    static void Set_Rutile(int n, int first_atom) {
        auto& pf = Phase_Flags;
        auto& aa = Atom_Arrays;
        pf.Phase_Name(n) = "Rutile";
        pf.Space_Group_Symbol(n) = "P 42/m n m";
        quarnel::Set_SpaceGroup("P 42/m n m", pf.Phase_SpaceGroup(n));
        quarnel::Setup_Cell_Metrics(Vec3{{4.5937f, 4.5937f, 2.9587f}}, Vec3{{90.0f, 90.0f, 90.0f}},
                                    pf.Phase_Cell(n));
        pf.Jbt(n) = 0;
        pf.Nat(n) = 2;
        pf.Jdi(n) = 3;
        pf.Max_dst(n) = 2.6f;
        pf.Max_Angle_Dist(n) = 2.0f;
        pf.Bvs_Keyword(n) = "BVS";
        pf.N_cations(n) = 1;
        pf.N_anions(n) = 1;
        pf.Bvs_Tolerance(n) = 20.0f;
        pf.Cation_Names(n, 1) = "TI+4";
        pf.Anion_Names(n, 1) = "O-2";
        const char* labels[] = {"Ti1", "Oxygen"};
        const char* types[] = {"TI", "O"};
        const Vec3 x[] = {Vec3{{0.0f, 0.0f, 0.0f}}, Vec3{{0.3048f, 0.3048f, 0.0f}}};
        for (int i = 0; i < 2; ++i) {
            const int a = first_atom + i;
            aa.Atom_Label(a) = labels[i];
            aa.Atom_Type(a) = types[i];
            aa.Spc(a) = i + 1;
            for (int s = 1; s <= NAT_P; ++s) {
                aa.xl(a, s) = 0.0f;
                aa.xl_Number(a, s) = 0;
            }
            for (int k = 1; k <= 3; ++k) aa.xl(a, k) = x[i](k);
            aa.xl(a, atom_slot::Biso) = 0.4f;
            // Occupancies in the multiplicity convention: 2a and 4f of 16.
            aa.xl(a, atom_slot::Occ) = i == 0 ? 0.125f : 0.25f;
        }
        // The x of oxygen refined: parameter 1.
        aa.xl_Number(first_atom + 1, atom_slot::X) = 1;
        Parameter_Arrays.SVALX(1) = 0.0003f;
    }
    static std::vector<std::string> File(const std::string& name) {
        return output_test::Lines(output_test::File_Text(name));
    }
    static std::vector<std::string> Listing() {
        rt::Flush_Unit(7);
        return output_test::Lines(output_test::File_Text("abc.out"));
    }
    zid_test::Control_File file_{""};
    zid_test::Message_Capture messages_;
};

TEST_F(Bond_Valence_Run, DistancesAndSumsOfRutile) {
    Run_Controls.Rpa = -1;
    Run_Bond_Valence_Phase(3);
    ASSERT_TRUE(fs::exists("abc_3.qkf"));
    ASSERT_TRUE(fs::exists("abc_3.dis"));
    EXPECT_TRUE(fs::exists("QRNL_Restraints_3.tpcr"));
    EXPECT_TRUE(fs::exists("abc_3_dis.cif"));
    EXPECT_GT(fs::file_size("abc_3_dis.cif"), 0u);

    const auto qkf = File("abc_3.qkf");
    ASSERT_GE(qkf.size(), 12u);
    EXPECT_EQ(qkf[1], "Title  QKF-file generated from Marlinde for phase: Rutile");
    EXPECT_EQ(qkf[5], "SpGR  P 42/m n m");
    const auto atoms = Containing(qkf, "Atom ");
    ASSERT_EQ(atoms.size(), 2u);
    // The whole six-character label, a blank, the ion name; a refined x with its deviation.
    EXPECT_EQ(atoms[1].substr(0, 32), "Atom Oxygen O-2    0.3048(3)    ");
    EXPECT_TRUE(Containing(qkf, "DISTANCE").size() == 1 &&
                Containing(qkf, "RESTRAINTS").size() == 1);

    // The file reads back through the library's reader, which keeps five characters of a
    // label, with the ion as its species.
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record list;
    quarnel::Load_Crystal_Structure("abc_3.qkf", cell, group, list, "QKF");
    ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
    ASSERT_EQ(list.Atom_Count, 2);
    EXPECT_EQ(quarnel::Trimmed(list.Atoms(2).Label), "Oxyge");
    EXPECT_EQ(quarnel::Trimmed(list.Atoms(2).Scatt_Symbol), "O-2");
    EXPECT_NEAR(list.Atoms(2).Position(1), 0.3048, 1e-6);

    const auto dis = File("abc_3.dis");
    EXPECT_FALSE(Containing(dis, "====== PROGRAM VALORIA ======").empty());
    ASSERT_EQ(Containing(dis, " => PARVAL (Numfile/Temperature): ").size(), 1u);
    EXPECT_EQ(Containing(dis, " => PARVAL (Numfile/Temperature): ")[0],
              " => PARVAL (Numfile/Temperature):         1     0.000");
    EXPECT_FALSE(Containing(dis, "         SpGR  P 42/m n m").empty());
    const Dis_File f = Read_Dis(dis);
    ASSERT_EQ(f.distances.count("Ti1"), 1u);
    ASSERT_EQ(f.distances.count("Oxyge"), 1u);
    auto ti = f.distances.at("Ti1"), o = f.distances.at("Oxyge");
    std::sort(ti.begin(), ti.end());
    std::sort(o.begin(), o.end());
    ASSERT_EQ(ti.size(), Ti_Distances.size());
    ASSERT_EQ(o.size(), O_Distances.size());
    for (std::size_t i = 0; i < ti.size(); ++i) EXPECT_NEAR(ti[i], Ti_Distances[i], 1e-4);
    for (std::size_t i = 0; i < o.size(); ++i) EXPECT_NEAR(o[i], O_Distances[i], 1e-4);
    ASSERT_EQ(f.sums.count("Ti1"), 1u);
    EXPECT_NEAR(f.sums.at("Ti1"), Ti_Sum, 0.001);
    // The sums name the atom with four characters.
    ASSERT_EQ(f.sums.count("Oxyg"), 1u);
    EXPECT_NEAR(f.sums.at("Oxyg"), O_Sum, 0.001);
}

TEST_F(Bond_Valence_Run, DistancesOnlyWithoutSums) {
    auto& pf = Phase_Flags;
    pf.Jdi(3) = 4;
    pf.Bvs_Keyword(3) = "";
    Run_Controls.Rpa = -1;
    Run_Bond_Valence_Phase(3);
    const auto qkf = File("abc_3.qkf");
    EXPECT_TRUE(Containing(qkf, "DISTANCE").empty());
    EXPECT_TRUE(Containing(qkf, "RESTRAINTS").empty());
    EXPECT_EQ(Containing(qkf, "DMAX   2.6000  2.0000").size(), 1u);
    // Scattering symbols without "BVS".
    EXPECT_EQ(Containing(qkf, "Atom Oxygen O      0.3048(3)").size(), 1u);
    EXPECT_FALSE(fs::exists("QRNL_Restraints_3.tpcr"));
    EXPECT_FALSE(fs::exists("abc_3_dis.cif"));
    const Dis_File f = Read_Dis(File("abc_3.dis"));
    EXPECT_EQ(f.distances.at("Ti1").size(), Ti_Distances.size());
    EXPECT_TRUE(f.sums.empty());
}

TEST_F(Bond_Valence_Run, PhaseTwelveAndAPhaseWithoutAtoms) {
    auto& pf = Phase_Flags;
    pf.Nph = 12;
    for (int n = 4; n <= 11; ++n) pf.Nat(n) = 0;
    Set_Rutile(12, 3);
    Run_Bond_Valence_Phase(12);
    EXPECT_TRUE(fs::exists("abc_12.qkf"));
    EXPECT_TRUE(fs::exists("abc_12.dis"));
    EXPECT_TRUE(fs::exists("QRNL_Restraints_12.tpcr"));
    EXPECT_EQ(Read_Dis(File("abc_12.dis")).sums.size(), 2u);

    // Without atoms: no atom header and no "!" after it; the run goes on.
    pf.Nat(12) = 0;
    Run_Bond_Valence_Phase(12);
    const auto qkf = File("abc_12.qkf");
    EXPECT_TRUE(Containing(qkf, "Atom-strings").empty());
    ASSERT_GE(qkf.size(), 8u);
    EXPECT_EQ(qkf[6], "!");
    EXPECT_EQ(qkf[7], "!   valoria instructions");
}

TEST_F(Bond_Valence_Run, BadInputLeavesAMessageAndNoCalculation) {
    auto& pf = Phase_Flags;
    // A group named unknown: two lines in the QKF file and a message in the listing.
    pf.Space_Group_Symbol(3) = "unknown";
    Run_Bond_Valence_Phase(3);
    EXPECT_FALSE(fs::exists("abc_3.dis"));
    const auto qkf = File("abc_3.qkf");
    EXPECT_EQ(qkf.back(), " In a future release the user-given symmetry operators will be used");
    EXPECT_EQ(Containing(Listing(), "space group unknown").size(), 1u);

    // A .dis file that cannot be opened (a directory of that name).
    pf.Space_Group_Symbol(3) = "P 42/m n m";
    fs::create_directory("abc_3.dis");
    Run_Bond_Valence_Phase(3);
    const auto listing = Listing();
    EXPECT_EQ(Containing(listing, " => Error opening the file: abc_3.dis, probably").size(), 1u);
    EXPECT_EQ(Containing(listing, " => No calculation of distances/angles/BVS have been performed")
                  .size(),
              1u);
    fs::remove("abc_3.dis");

    // A QKF file that does not read back: the reader's message and the end in error.
    pf.Phase_Name(3) = "Rutile";
    pf.Phase_Cell(3).Lengths(2) = std::nanf("");
    Run_Bond_Valence_Phase(3);
    EXPECT_FALSE(fs::exists("abc_3.dis"));
    EXPECT_EQ(Containing(Listing(), " => PROGRAM VALORIA finished in error!").size(), 1u);
}

}  // namespace
