// Symmetry-mode structures of a small phase of two atoms moved by three modes: the files and
// listings for each choice of the first mode's flag, positions against x + sum A c V computed
// here, distances against cctbx (make_mode_reference.py), the QKF file read back by the
// library's QKF reader.

#include "engine/output/mode_structures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "engine/control/zid_test_support.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "formats/formats_loader.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace engine;
using output_test::Containing;
using output_test::Words;
using quarnel::Vec3;

struct Entry {
    int mode;
    const char* atom;
    const char* irrep;
    float c;
    Vec3 V;
};
const Entry Entries[] = {{1, "Ti1", "GM1+", 1.0f, Vec3{{0.01f, 0.0f, 0.02f}}},
                         {2, "Ti1", "X3", 0.5f, Vec3{{0.0f, 0.04f, 0.0f}}},
                         {3, "O1", "GM1+", 1.0f, Vec3{{0.02f, 0.01f, 0.0f}}},
                         {1, "O1", "GM1+", 0.5f, Vec3{{0.0f, 0.0f, 0.04f}}}};
const float Amplitudes[] = {0.5f, -0.3f, 0.2f};
const Vec3 Stored[] = {Vec3{{0.1f, 0.2f, 0.3f}}, Vec3{{0.25f, 0.25f, 0.25f}}};
const char* Labels[] = {"Ti1", "O1"};

class Modes : public ::testing::Test {
  protected:
    void SetUp() override {
        zid_test::Fresh_Job();
        auto& pf = Phase_Flags;
        auto& aa = Atom_Arrays;
        pf.Nph = 1;
        pf.Phase_Name(1) = "Perovskite modes";
        pf.Space_Group_Symbol(1) = "P 21/c";
        quarnel::Set_SpaceGroup("P 21/c", pf.Phase_SpaceGroup(1));
        quarnel::Setup_Cell_Metrics(Vec3{{5.0f, 6.0f, 7.0f}}, Vec3{{90.0f, 100.0f, 90.0f}},
                                    pf.Phase_Cell(1));
        pf.Phase_Cell(1).Lengths_Std = Vec3{{0.0003f, 0.0f, 0.0f}};
        pf.Jbt(1) = 6;
        pf.Nat(1) = 2;
        pf.Jdi(1) = 3;
        pf.Max_dst(1) = 3.2f;
        pf.Max_Angle_Dist(1) = 2.8f;
        pf.Bvs_Tolerance(1) = 20.0f;
        pf.N_Amplitudes(1) = 3;
        pf.N_Vector_Modes(1) = 4;
        const char* names[] = {"GM1_a", "X3_b", "GM1_c"};
        for (int m = 1; m <= 3; ++m) {
            pf.Phase_Param_Names(1, 97 + m) = names[m - 1];
            Phase_Pattern_Params.Phase_Param_Values(1, Amplitude_Slot(m), 1) = Amplitudes[m - 1];
            Phase_Pattern_Params.Phase_Param_Numbers(1, Amplitude_Slot(m), 1) = 0;
        }
        // Modes 1 and 3 refined as parameters 1 and 2; mode 2 fixed.
        Phase_Pattern_Params.Phase_Param_Numbers(1, Amplitude_Slot(1), 1) = 1;
        Phase_Pattern_Params.Phase_Param_Numbers(1, Amplitude_Slot(3), 1) = 2;
        Parameter_Arrays.VALX(1) = 0.5f;
        Parameter_Arrays.SVALX(1) = 0.03f;
        Parameter_Arrays.VALX(2) = 0.2f;
        Parameter_Arrays.SVALX(2) = 0.01f;
        Set_Vectors(4, 1);
        for (int e = 1; e <= 4; ++e) {
            const Entry& x = Entries[e - 1];
            Set_Vector(e, 1, x.mode, x.atom, x.irrep, x.c, x.V);
        }
        for (int a = 1; a <= 2; ++a) {
            aa.Atom_Label(a) = Labels[a - 1];
            aa.Atom_Type(a) = a == 1 ? "TI" : "O";
            aa.Atom_Comment(a) = a == 1 ? "# COLOR BLUE" : "";
            for (int s = 1; s <= NAT_P; ++s) {
                aa.xl(a, s) = 0.0f;
                aa.xl_Number(a, s) = 0;
            }
            for (int k = 1; k <= 3; ++k) aa.xl(a, k) = Stored[a - 1](k);
            aa.xl(a, atom_slot::Biso) = 0.5f;
            aa.xl(a, atom_slot::Occ) = 1.0f;
        }
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        rt::Open_Unit(7, "job.out", how);
        rt::Open_Unit(8, "job.sum", how);
    }
    void TearDown() override {
        rt::Close_All_Units();
        auto& m = Mode_Arrays;
        m.Mode_Nm.release();
        m.Mode_Atm.release();
        m.Mode_Irrep.release();
        m.Mode_Coeff.release();
        m.Mode_V.release();
    }
    // The table of polarisation vectors as the reader allocates it: rows, one column per phase.
    static void Set_Vectors(int rows, int phases) {
        auto& m = Mode_Arrays;
        for (Run_Array_Base* a : std::initializer_list<Run_Array_Base*>{
                 &m.Mode_Nm, &m.Mode_Atm, &m.Mode_Irrep, &m.Mode_Coeff})
            a->release(), a->allocate({rows, phases});
        m.Mode_V.release();
        m.Mode_V.allocate({3, rows, phases});
    }
    static void Set_Vector(int e, int n, int mode, const std::string& atom,
                           const std::string& irrep, float c, const Vec3& V) {
        auto& m = Mode_Arrays;
        m.Mode_Nm(e, n) = mode;
        m.Mode_Atm(e, n) = atom;
        m.Mode_Irrep(e, n) = irrep;
        m.Mode_Coeff(e, n) = c;
        for (int k = 1; k <= 3; ++k) m.Mode_V(k, e, n) = V(k);
    }
    void Run(int f1, int f2, int f3) {
        Phase_Flags.Amplitude_Flags(1, 1) = f1;
        Phase_Flags.Amplitude_Flags(1, 2) = f2;
        Phase_Flags.Amplitude_Flags(1, 3) = f3;
        Write_Mode_Structures(1, 2);
        rt::Close_Unit(7);
        rt::Close_Unit(8);
        out_ = output_test::Lines(output_test::File_Text("job.out"));
        sum_ = output_test::Lines(output_test::File_Text("job.sum"));
    }
    // x + sum A c V over the entries of the atom that `take` accepts.
    static Vec3 Expected(int atom, bool (*take)(const Entry&)) {
        Vec3 p = Stored[atom - 1];
        for (const Entry& e : Entries)
            if (std::string(e.atom) == Labels[atom - 1] && take(e))
                for (int k = 1; k <= 3; ++k) p(k) += Amplitudes[e.mode - 1] * e.c * e.V(k);
        return p;
    }
    static std::vector<std::string> File(const std::string& name) {
        return output_test::Lines(output_test::File_Text(name));
    }
    zid_test::Control_File file_{""};
    std::vector<std::string> out_, sum_;
};

// The coordinates of an "Atom" line (label first).
Vec3 Coordinates(const std::string& line) {
    const auto w = Words(line);
    Vec3 x{};
    for (int k = 1; k <= 3; ++k) x(k) = std::stof(w[2 + k]);
    return x;
}

TEST_F(Modes, SingleModeFilesAndTheFinalStructure) {
    Run(1, 0, -1);
    // Three listings; files for the modes with a flag of 0 or more.
    EXPECT_EQ(Containing(out_, " => Structure corresponding to the single mode #").size(), 3u);
    EXPECT_TRUE(fs::exists("job_1_mode_1.qvs"));
    EXPECT_TRUE(fs::exists("job_1_mode_2.qvs"));
    EXPECT_FALSE(fs::exists("job_1_mode_3.qvs"));

    const auto one = File("job_1_mode_1.qvs");
    ASSERT_GE(one.size(), 6u);
    EXPECT_EQ(
        one[0],
        "!Title: Structure corresponding to the single mode #  1 with amplitude GM1_a :   0.50000");
    EXPECT_EQ(quarnel::Trimmed(one[1]), "SPACEG P 21/c");
    EXPECT_EQ(one[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
    // Mode 1 shows the stored coordinates, with the colour of the comment, then arrows.
    EXPECT_EQ(one[4],
              "Atom Ti1    TI   0.10000     0.20000     0.30000   COLOR  0.00 0.00 1.00 1.00");
    EXPECT_EQ(quarnel::Trimmed(one[5]), "Atom O1     O    0.25000     0.25000     0.25000");
    EXPECT_EQ(Containing(one, "arrow_disp").size(), 1u);
    // Four listed operators of P 21/c, each with its moment record.
    const auto msym = Containing(one, "MSYM ");
    ASSERT_EQ(msym.size(), 4u);
    EXPECT_EQ(quarnel::Trimmed(msym[1]), "MSYM -u,v,-w, 0.0");
    // Arrows: D = 10 (dx a, dy b, dz c) scaled to 1.2 for the largest component.
    const auto matom = Containing(one, "MATOM");
    const auto skp = Containing(one, "SKP");
    ASSERT_EQ(matom.size(), 2u);
    const double ti[3] = {10 * 0.005 * 5, 0, 10 * 0.01 * 7}, o[3] = {0, 0, 10 * 0.01 * 7};
    // 1.2 / 0.7 = 1.714286.
    EXPECT_EQ(matom[0], "MATOM Ti1    TI     0.10000   0.20000   0.30000   Scale   1.7143");
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(std::stod(Words(skp[0])[3 + k]), ti[k], 2e-5);
        EXPECT_NEAR(std::stod(Words(skp[1])[3 + k]), o[k], 2e-5);
    }
    // Mode 2 shows the displaced coordinates and no arrows.
    const auto two = File("job_1_mode_2.qvs");
    EXPECT_TRUE(Containing(two, "arrow_disp").empty());
    const Vec3 ti2 = Coordinates(Containing(two, "Atom Ti1")[0]);
    const Vec3 want2 = Expected(1, [](const Entry& e) { return e.mode == 2; });
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(ti2(k), want2(k), 1e-5);

    // Listing of mode 1: displacements and the distance against cctbx.
    const auto listed = Containing(out_, "Atom Ti1");
    ASSERT_GE(listed.size(), 4u);
    EXPECT_NEAR(std::stod(Words(listed[0]).back()), 0.070123, 1e-5);
    EXPECT_NEAR(std::stod(Words(Containing(out_, "Atom O1")[0]).back()), 0.070000, 1e-5);

    // The final structure on the listing, the summary and in the QKF file; the refined modes
    // give deviations, the fixed coordinate none.
    const auto final_ti = listed.back();
    EXPECT_NEAR(std::stod(Words(final_ti).back()), 0.078824, 1e-5);
    EXPECT_NEAR(std::stod(Words(Containing(out_, "Atom O1").back()).back()), 0.070412, 1e-5);
    const auto qkf = File("job_1.qkf");
    ASSERT_GE(qkf.size(), 8u);
    EXPECT_EQ(qkf[1], "Title  QKF-file generated from Marlinde for phase: Perovskite modes");
    EXPECT_EQ(qkf[2], "CELL  5.0000(3)  6.00000  7.00000  90.00000  100.00000  90.00000");
    EXPECT_EQ(qkf[4], "SpGR  P 21/c");
    const auto atoms = Containing(qkf, "Atom ");
    ASSERT_EQ(atoms.size(), 2u);
    // x of Ti1: 0.1 + 0.5 x 0.01 with deviation 0.01 x 0.03; y moved by the fixed mode only.
    EXPECT_EQ(atoms[0].substr(0, 60),
              "Atom Ti1    TI     0.1050(3)     0.19400       0.3100(6)    ");
    EXPECT_EQ(Containing(sum_, "Atom Ti1").size(), 1u);
    EXPECT_TRUE(Containing(qkf, "DISTANCE").size() == 1 &&
                Containing(qkf, "RESTRAINTS").size() == 1);
    EXPECT_EQ(qkf.back(), "TOL   20.0000");
    EXPECT_TRUE(Containing(qkf, "DMAX   3.2000  2.8000").size() == 1);

    // The stored positions are the final ones now.
    for (int a = 1; a <= 2; ++a) {
        const Vec3 want = Expected(a, [](const Entry&) { return true; });
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Atom_Arrays.xl(a, k), want(k), 1e-6);
    }

    // The QKF file reads back with the final positions.
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record list;
    quarnel::Load_Crystal_Structure("job_1.qkf", cell, group, list, "QKF");
    ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
    ASSERT_EQ(list.Atom_Count, 2);
    EXPECT_EQ(quarnel::Trimmed(list.Atoms(1).Label), "Ti1");
    EXPECT_EQ(quarnel::Trimmed(list.Atoms(2).Label), "O1");
    for (int a = 1; a <= 2; ++a) {
        const Vec3 want = Expected(a, [](const Entry&) { return true; });
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(list.Atoms(a).Position(k), want(k), 1e-5);
    }
    EXPECT_NEAR(cell.Lengths(1), 5.0, 1e-5);
    EXPECT_NEAR(cell.Angles(2), 100.0, 1e-4);
}

TEST_F(Modes, RepresentationFilesAndGlobalAmplitudes) {
    Run(2, 0, 0);
    EXPECT_TRUE(fs::exists("job_1_Irrep_GM1+.qvs"));
    EXPECT_TRUE(fs::exists("job_1_Irrep_X3.qvs"));
    EXPECT_FALSE(fs::exists("job_1_mode_1.qvs"));
    const auto gm = File("job_1_Irrep_GM1+.qvs");
    EXPECT_EQ(gm[0],
              "!Title: Structure corresponding to the single Irreducible representation:GM1+");
    EXPECT_EQ(Containing(gm, "arrow_disp").size(), 1u);
    // sqrt(0.5^2 + 0.2^2) = 0.538516 with sqrt((0.5 0.03)^2 + (0.2 0.01)^2) / 0.538516 = 0.028101;
    // the fixed mode of X3 counts with its value.
    const auto global = Containing(out_, "=> Global Amplitude of Representation");
    ASSERT_EQ(global.size(), 2u);
    EXPECT_EQ(global[0], "   => Global Amplitude of Representation GM1+         :  0.54(3)");
    EXPECT_EQ(global[1], "   => Global Amplitude of Representation X3           :  0.30000");
    EXPECT_EQ(Containing(sum_, "=> Global Amplitude").size(), 2u);
    // Stored coordinates with arrows for 2; displaced coordinates for -2, without arrows.
    EXPECT_NEAR(Coordinates(Containing(gm, "Atom Ti1")[0])(1), 0.1, 1e-6);
}

// A label with a path separator stays a file of the working directory.
TEST_F(Modes, RepresentationLabelsStayInTheFileName) {
    Set_Vector(2, 1, 2, "Ti1", "../X3", 0.5f, Vec3{{0.0f, 0.04f, 0.0f}});
    Run(2, 0, 0);
    EXPECT_TRUE(fs::exists("job_1_Irrep_.._X3.qvs"));
    EXPECT_FALSE(fs::exists("../X3.qvs"));
    EXPECT_EQ(File("job_1_Irrep_.._X3.qvs")[0],
              "!Title: Structure corresponding to the single Irreducible representation:../X3");
}

TEST_F(Modes, DisplacedRepresentationsAndNoSingleStructures) {
    Run(-2, 0, 0);
    const auto gm = File("job_1_Irrep_GM1+.qvs");
    EXPECT_TRUE(Containing(gm, "arrow_disp").empty());
    const Vec3 o = Coordinates(Containing(gm, "Atom O1")[0]);
    const Vec3 want = Expected(2, [](const Entry& e) { return std::string(e.irrep) == "GM1+"; });
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(o(k), want(k), 1e-5);
}

TEST_F(Modes, FlagThreeWritesOnlyTheFinalStructure) {
    Phase_Flags.Jdi(1) = 4;
    Run(3, 0, 0);
    EXPECT_FALSE(fs::exists("job_1_mode_1.qvs"));
    EXPECT_FALSE(fs::exists("job_1_Irrep_GM1+.qvs"));
    EXPECT_EQ(Containing(out_, "   ===    Preceded by the structures").size(), 1u);
    const auto qkf = File("job_1.qkf");
    EXPECT_EQ(Containing(qkf, "Atom ").size(), 2u);
    EXPECT_TRUE(Containing(qkf, "DISTANCE").empty());
    EXPECT_TRUE(Containing(qkf, "RESTRAINTS").empty());
    EXPECT_EQ(Containing(qkf, "DMAX").size(), 1u);
}

TEST_F(Modes, VectorsOfUnknownAtomsOrModesAreReportedAndAddNothing) {
    Set_Vector(3, 1, 7, "O1", "GM1+", 1.0f, Vec3{{0.5f, 0.5f, 0.5f}});
    Set_Vector(4, 1, 1, "Zz9", "GM1+", 1.0f, Vec3{{0.5f, 0.5f, 0.5f}});
    zid_test::Message_Capture messages;
    Run(0, 0, 0);
    const auto said = messages.lines();
    EXPECT_EQ(Containing(said, "names the mode     7, which the phase does not have").size(), 1u);
    EXPECT_EQ(Containing(said, "names the atom Zz9, which the phase does not have").size(), 1u);
    // O1 keeps its position: its only valid entry is gone.
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(Atom_Arrays.xl(2, k), Stored[1](k));
}

TEST_F(Modes, NumbersFromTenOnAndTooManyRepresentations) {
    auto& pf = Phase_Flags;
    // Phase 12 (one atom after the two of phase 1) with mode 10.
    pf.Nph = 12;
    for (int n = 2; n <= 11; ++n) pf.Nat(n) = 0;
    pf.Nat(12) = 1;
    pf.Phase_Cell(12) = pf.Phase_Cell(1);
    pf.Phase_SpaceGroup(12) = pf.Phase_SpaceGroup(1);
    pf.Space_Group_Symbol(12) = "P 21/c";
    Atom_Arrays.Atom_Label(3) = "Zr1";
    Atom_Arrays.Atom_Type(3) = "ZR";
    pf.N_Amplitudes(12) = 10;
    pf.N_Vector_Modes(12) = 0;
    for (int m = 1; m <= 10; ++m) pf.Amplitude_Flags(12, m) = 0;
    pf.Jdi(12) = 3;
    Write_Mode_Structures(12, 1);
    EXPECT_TRUE(fs::exists("job_12.qkf"));
    EXPECT_TRUE(fs::exists("job_12_mode_10.qvs"));

    // More irreducible representations than the list holds: a message, and the first 48 files.
    pf.N_Amplitudes(1) = 1;
    pf.Amplitude_Flags(1, 1) = 2;
    pf.N_Vector_Modes(1) = 50;
    Set_Vectors(50, 1);
    for (int e = 1; e <= 50; ++e) Set_Vector(e, 1, 1, "Ti1", "R" + std::to_string(e), 0.0f, Vec3{});
    zid_test::Message_Capture messages;
    Write_Mode_Structures(1, 2);
    EXPECT_TRUE(fs::exists("job_1_Irrep_R48.qvs"));
    EXPECT_FALSE(fs::exists("job_1_Irrep_R49.qvs"));
    const auto said = messages.lines();
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said[0].find("more than 48 irreducible representations"), std::string::npos);
}

}  // namespace

namespace {

// The garnet example with its phase described by one fixed symmetry mode of the oxygen: the
// rewritten control file keeps the base position, the CIF report and the structure-viewer file
// written after the mode step show the final one.
TEST(Mode_Run, LaterFilesShowTheFinalPositionsAndTheControlFileTheBase) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = zid.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        zid.replace(at, from.size(), to);
    };
    replace("!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0",
            "!Mat Zid NLI Rpa Sym Sho\n   0   1   0  -1   0   0");
    replace("   6   0   0   0   0   0   0      0.0000   0   0",
            "   6   0   0   6   0   0   0      0.0000   0   0");
    replace("                201.00   211.00   221.00   231.00     0.00\n",
            "                201.00   211.00   221.00   231.00     0.00\n"
            "V_MODES   1\n"
            "   1 O6     GM1+       0.010000  0.000000  0.000000    1.000000\n"
            "A_MODES 1 1\n"
            "A1_GM1+   0.50000   0.00\n");
    console_test::Write_File("garnet.zid", zid);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    ASSERT_TRUE(fs::exists("garnet_1.qkf"));
    ASSERT_TRUE(fs::exists("garnet_1_mode_1.qvs"));

    // The final x of O6 is its refined base x plus 0.5 x 1 x 0.01.
    const float final_x = Atom_Arrays.xl(6, atom_slot::X);
    const auto words = [](const std::string& line) { return Words(line); };
    float base_x = 0.0f;
    for (const auto& l : output_test::Lines(console_test::Read_File("garnet.zid")))
        if (l.rfind("O6 ", 0) == 0) base_x = std::stof(words(l)[2]);
    EXPECT_NEAR(final_x - base_x, 0.005f, 2e-5);
    bool in_cif = false;
    for (const auto& l : output_test::Lines(console_test::Read_File("garnet.cif"))) {
        const auto w = words(l);
        if (w.size() > 3 && w[0] == "O6") {
            const std::string x = w[1].substr(0, w[1].find('('));
            EXPECT_NEAR(std::stof(x), final_x, 2e-5) << l;
            in_cif = true;
        }
    }
    EXPECT_TRUE(in_cif);
    bool in_viewer = false;
    for (const auto& l : output_test::Lines(console_test::Read_File("garnet1.qvs")))
        if (l.rfind("ATOM O6", 0) == 0) {
            EXPECT_NEAR(std::stof(words(l)[3]), final_x, 1e-5) << l;
            in_viewer = true;
        }
    EXPECT_TRUE(in_viewer);
    Run_Controls.Codes_Decoded = false;
    Deallocate_Refinement_Arrays();
}

}  // namespace
