// The searches' structure factor of a phase of rigid groups against a direct sum over the cell,
// and the lines the set-up lists for its groups and free atoms, written out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/rigid_bodies/group_sf.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/rigid_bodies/rigid_listing.h"
#include "engine/structure/crystal_sf.h"
#include "engine/structure/structure_test_support.h"
#include "numerics/runtime_units.h"
#include "rigid_group_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace sf_test;
using namespace rigid_test;
namespace rt = quarnel::runtime;

class Group_Job : public Structure_Job {
  protected:
    void SetUp() override {
        Structure_Job::SetUp();
        Reset_Rigid_Groups();
        Run_Controls.Current_Cycle = 1;
        Run_Controls.NCY = 3;
    }
    void Phase(std::string_view group, const Vec3& lengths, const Vec3& angles, float fpp) {
        Set_Group_Phase(group, lengths, angles, fpp, fpp / 100);
    }
};

int Group_Atom(std::string_view label, std::string_view typ, int species, const Vec3& coords, int kind) {
    const int a = Add_Atom(1, label, typ, V(0, 0, 0), 0.7f, 0.9f, species);
    for (int k = 0; k < 3; ++k) Atom_Arrays.xl(a, rigid_slot::Coord1 + k) = coords(k + 1);
    Atom_Arrays.Mag(a) = kind;
    return a;
}

void Open_Group(int a, float p6, const Vec3& angles_deg, const Vec3& origin) {
    auto& x = Atom_Arrays.xl;
    x(a, rigid_slot::P6) = p6;
    x(a, rigid_slot::Theta) = static_cast<float>(angles_deg(1) * Pi / 180);
    x(a, rigid_slot::Phi) = static_cast<float>(angles_deg(2) * Pi / 180);
    x(a, rigid_slot::Chi) = static_cast<float>(angles_deg(3) * Pi / 180);
    for (int k = 0; k < 3; ++k) x(a, rigid_slot::X0 + k) = origin(k + 1);
}

float Searched(const Vec3& h, int iref = 1) {
    float r = 0.0f;
    Calc_SF_With_Groups(1, iref, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1), h,
                        S2_Of(1, h), r);
    return r;
}

// Free atoms with betas, a standard group and a TLS group (whose tensors this path leaves out),
// in an acentric and a centric cell with f'' != 0: the Friedel average of |F(h)|^2 and |F(-h)|^2
// of the direct sum over the cell (group atoms where the set-up put them, no anisotropic part),
// F(h) itself in ASFA and BSFA, and |F(h)|^2 for integrated single-crystal data.
TEST_F(Group_Job, FriedelAverageOfTheDirectSum) {
    for (const Cell_Case& c : Cells) {
        SetUp();
        Phase(c.group, c.lengths, c.angles, 2.5f);
        const int fe = Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
        const float b[6] = {0.004f, 0.003f, 0.002f, 0.0006f, -0.0004f, 0.0003f};
        for (int k = 0; k < 6; ++k) Atom_Arrays.xl(fe, atom_slot::B11 + k) = b[k];
        Open_Group(Group_Atom("S1", "O", 2, V(0.3f, 0.4f, 0.5f), 0), 1.0f, V(35, 50, 20), V(0.2f, 0.35f, 0.15f));
        Group_Atom("S2", "FE", 1, V(1.2f, 0.5f, -0.4f), 1);
        Open_Group(Group_Atom("T1", "O", 2, V(0.5f, 0.9f, 0.4f), 0), 5.0f, V(20, 70, 40), V(0.6f, 0.1f, 0.7f));
        Group_Atom("T2", "O", 2, V(1.3f, 2.0f, 0.7f), 2);
        for (int k = 0; k < 3; ++k) Phase_Pattern_Params.Phase_Param_Values(1, First_TLS_Slot + k, 1) = 0.02f;
        Searched(V(1, 0, 0));
        // The set-up has placed the group atoms for the cycle; their group slots (the origin
        // and CHI share slots with the betas) are not seen by the direct sum.
        for (int iat = 2; iat <= 5; ++iat)
            for (int slot = rigid_slot::P6; slot <= atom_slot::B11 + 5; ++slot) Atom_Arrays.xl(iat, slot) = 0.0f;
        for (const Vec3& h : {V(1, 0, 2), V(2, 3, -1), V(-3, 1, 4)}) {
            const float got = Searched(h);
            const double s2 = S2_Of(1, h);
            const auto f = [&](int iat) { return Species_Factor(iat, s2); };
            const std::complex<double> Fp = Direct_Sum(1, h, s2, f);
            const std::complex<double> Fm = Direct_Sum(1, V(-h(1), -h(2), -h(3)), s2, f);
            const double want = 0.5 * (std::norm(Fp) + std::norm(Fm));
            EXPECT_NEAR(got, want, 2e-5 * want) << c.group;
            EXPECT_NEAR(Reflection_Arrays.ASFA(1, 1), Fp.real(), 2e-5 * std::abs(Fp)) << c.group;
            EXPECT_NEAR(Reflection_Arrays.BSFA(1, 1), Fp.imag(), 2e-5 * std::abs(Fp)) << c.group;
            Pattern_Block.Irf(1, 1) = 4;
            Pattern_Block.iPow(1, 1) = 0;
            EXPECT_NEAR(Searched(h), std::norm(Fp), 2e-5 * want) << c.group;
            Pattern_Block.Irf(1, 1) = 0;
        }
        // The positions are those the refinement's set-up gives.
        EXPECT_EQ(Atom_Rigid_Group(4), 2);
    }
}

// Free atoms alone agree with the crystal routine on the same atoms (result, ASFA, BSFA).
TEST_F(Group_Job, FreeAtomsAsTheCrystalRoutine) {
    Phase("P 1 21/c 1", V(5.0f, 6.0f, 7.0f), V(90, 100, 90), 0.0f);
    const int fe = Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
    Atom_Arrays.xl(fe, atom_slot::B11) = 0.004f;
    Atom_Arrays.xl(fe, atom_slot::B11 + 4) = -0.0007f;
    Atom_Arrays.N_t(fe) = 2;
    Add_Atom(1, "O", "O", V(0.31f, 0.08f, 0.22f), 0.9f, 0.8f, 2);
    for (const Vec3& h : {V(1, 0, 2), V(2, 3, -1), V(0, 4, 1)}) {
        float want = 0.0f;
        Calc_Crystal_SF(1, 1, 1, Phase_Flags.Nsym(1), 2, 0, Phase_Flags.Cen(1), h, S2_Of(1, h), want);
        const float a = Reflection_Arrays.ASFA(1, 1), b = Reflection_Arrays.BSFA(1, 1);
        EXPECT_NEAR(Searched(h), want, 1e-5 * want);
        EXPECT_NEAR(Reflection_Arrays.ASFA(1, 1), a, 1e-5 * std::hypot(a, b));
        EXPECT_NEAR(Reflection_Arrays.BSFA(1, 1), b, 1e-5 * std::hypot(a, b));
    }
}

// Irf 3: the stored parts, over the lattice factor, join the real parts of the sums, and stay.
// One atom in P 1 with f'' = 0 at the origin: Ar = f exp(-B s2) Occ, Br = 0.
TEST_F(Group_Job, StoredPartsAreAddedNotWritten) {
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), 0.0f);
    const int o = Add_Atom(1, "O", "O", V(0, 0, 0), 0.9f, 0.8f, 2);
    Pattern_Block.Irf(1, 1) = 3;
    Reflection_Arrays.ASFA(2, 1) = 1.5f;
    Reflection_Arrays.BSFA(2, 1) = -2.0f;
    const Vec3 h = V(1, 1, 0);
    const double s2 = S2_Of(1, h);
    const double ar = Species_Factor(o, s2).real() * std::exp(-0.9 * s2) * 0.8;
    EXPECT_NEAR(Searched(h, 2), (ar + 1.5) * (ar + 1.5) + 4.0, 1e-5);
    EXPECT_EQ(Reflection_Arrays.ASFA(2, 1), 1.5f);
    EXPECT_EQ(Reflection_Arrays.BSFA(2, 1), -2.0f);
}

// The groups are placed once a cycle: a moved origin shows only in the next cycle, and the
// set-up of this path lists nothing though the group asks for its listing.
TEST_F(Group_Job, PlacedOnceACycleAndSilently) {
    console_test::Scratch_Directory scratch;
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    ASSERT_EQ(rt::Open_Unit(Rigid_Listing_Unit, "job.out", how), 0);
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), 0.0f);
    const int a = Group_Atom("T1", "O", 2, V(1, 0, 0), 1);
    Open_Group(a, -1.0f, V(0, 0, 0), V(0.1f, 0.2f, 0.3f));
    console_test::Console_Capture screen;
    Searched(V(1, 0, 0));
    EXPECT_NEAR(Atom_Arrays.xl(a, 1), 0.3f, 1e-6);
    Atom_Arrays.xl(a, rigid_slot::X0) = 0.4f;
    Searched(V(1, 0, 0));
    EXPECT_NEAR(Atom_Arrays.xl(a, 1), 0.3f, 1e-6);
    Run_Controls.Current_Cycle = 2;
    Searched(V(1, 0, 0));
    EXPECT_NEAR(Atom_Arrays.xl(a, 1), 0.6f, 1e-6);
    rt::Close_Unit(Rigid_Listing_Unit);
    EXPECT_EQ(console_test::Read_File("job.out"), "");
    EXPECT_EQ(screen.text(), "");
}

}  // namespace

namespace {

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> T_Eigen = {
    " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 1(T )",
    "    Eigen Value ---->    Eigen vector(Orth. syst.)",
    "       1.0000   ----    1.00000    0.00000    0.00000",
    "       0.4000   ----    0.00000    1.00000    0.00000",
    "       0.2000   ----    0.00000    0.00000    1.00000"};
const std::string L_Title = " => Diagonalization of L-tensor(degrees**2) of RBG no. 1(T )";
const std::string Eigen_Header = "    Eigen Value ---->    Eigen vector(Orth. syst.)";
const std::string TL_Header = " => TL-tensors of RBG defined for the refined phase(s) below:";

class Listed_Job : public Group_Job {
  protected:
    void SetUp() override {
        Group_Job::SetUp();
        scratch = std::make_unique<console_test::Scratch_Directory>();
    }
    void TearDown() override {
        rt::Close_Unit(Rigid_Listing_Unit);
        rt::Close_Unit(Rigid_Summary_Unit);
        scratch.reset();
        Group_Job::TearDown();
    }
    void Open(int unit, const char* name) {
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        how.action = rt::File_Action::Write;
        ASSERT_EQ(rt::Open_Unit(unit, name, how), 0);
    }
    std::vector<std::string> Lines(int unit, const char* name) {
        rt::Close_Unit(unit);
        return console_test::File_Lines(name);
    }
    std::unique_ptr<console_test::Scratch_Directory> scratch;
};

// T with T11 = 0.01 gives the eigen value 1.0 (hundredths of square angstroms), L with L33 =
// 0.0001 square radians 0.3283 square degrees (L11, L22 0.00002, 0.00005: 0.0657, 0.1641); the
// second unit only in the last cycle. With T11 alone the values are 1, 0, 0 in some order.
TEST_F(Listed_Job, EigenAnalysisOfTAndL) {
    const double T[6] = {0.01, 0.004, 0.002, 0, 0, 0}, L[6] = {0.00002, 0.00005, 0.0001, 0, 0, 0};
    const std::vector<std::string> l_lines = {L_Title, Eigen_Header,
                                              "       0.0657   ----    1.00000    0.00000    0.00000",
                                              "       0.1641   ----    0.00000    1.00000    0.00000",
                                              "       0.3283   ----    0.00000    0.00000    1.00000"};
    for (int cycle : {2, 3}) {
        Open(41, "a.txt");
        Open(42, "b.txt");
        List_TL_Eigen("T", T, L, 1, 41, 42, cycle, 3);
        EXPECT_EQ(Lines(41, "a.txt"), With(T_Eigen, l_lines));
        const std::vector<std::string> second =
            cycle == 3 ? With(With({"", TL_Header, ""}, With(T_Eigen, l_lines)), {" "})
                       : std::vector<std::string>{};
        EXPECT_EQ(Lines(42, "b.txt"), second) << "cycle " << cycle;
    }
    const double t11[6] = {0.01, 0, 0, 0, 0, 0}, l33[6] = {0, 0, 0.0001, 0, 0, 0};
    Open(41, "c.txt");
    List_TL_Eigen("T", t11, l33, 1, 41, 42, 1, 3);
    const std::vector<std::string> lines = Lines(41, "c.txt");
    ASSERT_EQ(lines.size(), 10u);
    for (int block : {2, 7}) {
        std::vector<std::string> values;
        for (int k = 0; k < 3; ++k) values.push_back(lines[block + k].substr(0, 13));
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, (std::vector<std::string>{"       0.0000", "       0.0000",
                                                    block == 2 ? "       1.0000" : "       0.3283"}));
    }
}

// A phase with a listed free atom (its Uij turned into betas and listed), a listed TLS group and
// a group that asks for nothing: the banner at the first set-up of the run, the phase header,
// the atom's lines, the group's lines with the TLS matrices and their eigen analysis, as written
// out by hand (a, b, c = 5, 6, 7, the group unturned: Cartesian (1, 0, 0) is x + 1/5; U11 = 0.01
// gives beta11 = 2 pi^2 0.01 / 25 = 0.0078957; L in square degrees, 0.00002 and 0.00005 square
// radians 0.0657 and 0.1641).
TEST_F(Listed_Job, GroupsAndFreeAtomsAsked) {
    Open(Rigid_Listing_Unit, "job.out");
    Open(Rigid_Summary_Unit, "job.sum");
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), 0.0f);
    const int fe = Add_Atom(1, "Fe", "FE", V(0.1f, 0.2f, 0.3f), 0.5f, 1.0f, 1);
    auto& x = Atom_Arrays.xl;
    x(fe, 6) = -1.0f, x(fe, 7) = 1.0f, x(fe, 8) = -1.0f, x(fe, atom_slot::B11) = 0.01f;
    Open_Group(Group_Atom("T1", "FE", 1, V(1, 0, 0), 1), -5.0f, V(0, 0, 0), V(0.1f, 0.2f, 0.3f));
    Group_Atom("T2", "O", 2, V(0, 1.2f, 0), 1);
    Open_Group(Group_Atom("S1", "O", 2, V(1, 0, 0), 1), 1.0f, V(0, 0, 0), V(0.5f, 0.5f, 0.5f));
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    const float tls[9] = {0.01f, 0.004f, 0.002f, 0, 0, 0, 0.00002f, 0.0001f, 0.00005f};
    for (int k = 0; k < 9; ++k) v(1, First_TLS_Slot + k, 1) = tls[k];
    console_test::Console_Capture screen;
    Setup_Rigid_Groups(1, 1, Phase_Flags.Nat(1), 0);
    const std::vector<std::string> l_lines = {L_Title, Eigen_Header,
                                              "       0.0657   ----    1.00000    0.00000    0.00000",
                                              "       0.3283   ----    0.00000    1.00000    0.00000",
                                              "       0.1641   ----    0.00000    0.00000    1.00000"};
    const std::vector<std::string> cycle_lines = With(
        With({"",
              " ==========> Phase  1",
              " Fe     0.100 0.200 0.300  Biso: 0.500",
              " Betaij:    0.00790   0.00000   0.00000   0.00000   0.00000   0.00000",
              "",
              " ==> Standard option : rigid-body group T  Nr  1",
              " T  : 0.100 0.200 0.300    Theta : 0.000  Phi : 0.000  Chi : 0.000",
              " ==> TLS option: coord. of centre of mass: 0.100 0.200 0.300",
              "    |0.0100 0.0000 0.0000 |    |  0.07   0.00   0.00 |    |0.0000 0.0000 0.0000 |",
              " T= |       0.0040 0.0000 | L= |         0.33   0.00 | S= |0.0000 0.0000 0.0000 |",
              "    |              0.0020 |    |                0.16 |    |0.0000 0.0000 0.0000 |"},
             With(T_Eigen, l_lines)),
        {" Nr   X     Y     Z     Biso      D     Alpha     Rz",
         "  1 0.300 0.200 0.300   0.700   1.000   1.571   0.000",
         "  2 0.100 0.400 0.300   0.700   1.200   1.571   1.571"});
    std::vector<std::string> first = cycle_lines;
    first.insert(first.begin() + 3, "==> Converting Uij factors into Betaij factors");
    const std::vector<std::string> banner = {
        "", "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)", "",
        "    " + std::string(72, '='), ""};
    // A second set-up in the run lists again, without the banner; the betas are converted once.
    Run_Controls.Current_Cycle = 3;
    Setup_Rigid_Groups(1, 1, Phase_Flags.Nat(1), 0);
    EXPECT_EQ(Lines(Rigid_Listing_Unit, "job.out"), With(With(banner, first), cycle_lines));
    EXPECT_EQ(Lines(Rigid_Summary_Unit, "job.sum"),
              With(With({"", TL_Header, ""}, With(T_Eigen, l_lines)), {" "}));
    const std::string shown = screen.text();
    EXPECT_NE(shown.find(" ==> TLS option: coord. of centre of mass:  0.100  0.200  0.300\n"), std::string::npos);
    EXPECT_NE(shown.find(" T=|       0.0040 0.0000 | L=|         0.33   0.00 | S=|0.0000 0.0000 0.0000 |\n"), std::string::npos)
        << shown;
    // A new run shows the banner again.
    Reset_Rigid_Groups();
    Open(Rigid_Listing_Unit, "job2.out");
    Setup_Rigid_Groups(1, 1, Phase_Flags.Nat(1), 0);
    const std::vector<std::string> again = Lines(Rigid_Listing_Unit, "job2.out");
    ASSERT_GE(again.size(), banner.size());
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 5), banner);
}

// Listed satellites on an unlisted main group (a, b, c = 5, 6, 7, all unturned, Cartesian
// internal coordinates): M2 stands 1.5 along x from M1. S hangs on M2 alone: S1 1.4 above it.
// R hangs on M2 along the bond M1 -> M2 (theta 90 degrees): R1 1.2 beyond M2 on that line (the
// angle M1-M2-R1 180 degrees), R2 1 below M2 (90 degrees).
TEST_F(Listed_Job, SatelliteDistancesAndAngles) {
    Open(Rigid_Listing_Unit, "job.out");
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), 0.0f);
    Open_Group(Group_Atom("M1", "FE", 1, V(0, 0, 0), 1), 1.0f, V(0, 0, 0), V(0.2f, 0.2f, 0.2f));
    const int m2 = Group_Atom("M2", "O", 2, V(1.5f, 0, 0), 1);
    const int s1 = Group_Atom("S1", "O", 2, V(0, 0, 1.4f), 1);
    Open_Group(s1, -2.01f, V(0, 0, 0), V(0, 0, 0));
    Atom_Arrays.xl(s1, rigid_slot::P16) = static_cast<float>(m2);
    const int r1 = Group_Atom("R1", "O", 2, V(0, 0, 1.2f), 1);
    Open_Group(r1, -2.01f, V(0, 0, 0), V(0, 0, 0));
    Atom_Arrays.xl(r1, rigid_slot::P16) = m2 + 0.01f;
    Group_Atom("R2", "O", 2, V(1.0f, 0, 0), 1);
    Group_Atom("R3", "O", 2, V(0, 0, 0), 1);
    console_test::Console_Capture screen;
    Setup_Rigid_Groups(1, 1, Phase_Flags.Nat(1), 0);
    const std::vector<std::string> expected = {
        "",
        "        Rigid-body-constraints / TLS option  Version 2.0 (January 2005)",
        "",
        "    " + std::string(72, '='),
        "",
        "",
        " ==========> Phase  1",
        " ==> Satellite group S  Nr  2  -> reference atoms : (M2    ,M2    ) of group Nr  1",
        " S  : 0.500 0.200 0.200    Theta : 0.000  Phi : 0.000  Chi : 0.000",
        "  1 0.500 0.200 0.400   0.700 D( 1- 2) : 1.400                      RZ: 0.000",
        " ==> Satellite group R  Nr  3  -> reference atoms : (M2    ,M1    ) of group Nr  1",
        " R  : 0.500 0.200 0.200    Theta : 1.571  Phi : 0.000  Chi : 0.000",
        "  1 0.740 0.200 0.200   0.700 D( 1- 2) : 1.200 ( 1- 2- 1) : 180.000 RZ: 0.000",
        "  2 0.500 0.200 0.057   0.700 D( 2- 2) : 1.000 ( 2- 2- 1) :  90.000 RZ: 0.000",
        // An atom on reference atom 1: a distance of zero and no angle.
        " **** The distance (R3    )-(M2    ) is zero ****",
        "  3 0.500 0.200 0.200   0.700 D( 3- 2) : 0.000                      RZ: 0.000"};
    EXPECT_EQ(Lines(Rigid_Listing_Unit, "job.out"), expected);
    const std::string shown = screen.text();
    EXPECT_NE(shown.find("\n ==> Satellite group R  Nr  3  -> reference atoms : (M2    ,M1    ) of group Nr  1\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\n =>  **** The distance (R3    )-(M2    ) is zero ****\n"), std::string::npos) << shown;
}

}  // namespace

namespace {

TEST(Lookup_Atomic_Mass, SymbolUpperCasedAndLookedUp) {
    struct Case {
        const char* symbol;
        const char* after;
        float mass;
        int error;
    };
    const Case cases[] = {{"fe", "FE", 55.85f, 0}, {"Xx", "XX", -1.0f, 1}, {"I ", "I ", 126.9f, 0},
                          {"O2", "O2", -1.0f, 1}, {"c", "C", 12.01f, 0}};
    for (const Case& c : cases) {
        std::string symbol = c.symbol;
        float mass = -1.0f;
        int error = 7;
        Lookup_Atomic_Mass(symbol, mass, error);
        EXPECT_EQ(symbol, c.after);
        EXPECT_FLOAT_EQ(mass, c.mass) << c.symbol;
        EXPECT_EQ(error, c.error) << c.symbol;
    }
}

// The derivatives of a group atom's Cartesian offset by the group's angles and its internal
// coordinates against central differences of the set-up's placement, for the three kinds; for
// KIND 1 the internal rows are the columns of Rot.
TEST_F(Group_Job, GroupAtomOffsetDerivatives) {
    Phase("P 1 21/c 1", V(5.0f, 6.0f, 7.0f), V(90, 100, 90), 0.0f);
    const Vec3 coords[3] = {V(1.3f, 0.9f, 0.4f), V(0.7f, -0.5f, 1.1f), V(1.2f, 0.8f, -0.6f)};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string p(1, static_cast<char>('A' + kind));
        Open_Group(Group_Atom(p + "1", "O", 2, V(0.2f, 0.3f, 0.4f), kind), 1.0f, V(30 + 10 * kind, 50, 20),
                   V(0.1f, 0.2f, 0.3f));
        Group_Atom(p + "2", "O", 2, coords[kind], kind);
    }
    const auto offset = [&](int a) {
        Setup_Rigid_Groups(1, 1, Phase_Flags.Nat(1), 0);
        std::array<double, 3> w{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                w[i] += Phase_Flags.Phase_Cr_Orth(1, i + 1, k + 1) *
                        (double(Atom_Arrays.xl(a, k + 1)) - Atom_Arrays.xl(a - 1, rigid_slot::X0 + k));
        return w;
    };
    for (int kind = 0; kind < 3; ++kind) {
        const int first = 2 * kind + 1, a = first + 1;
        offset(a);
        double D[18];
        Calc_Group_Atom_Derivatives(kind + 1, a, D);
        const int slots[6][2] = {{first, rigid_slot::Theta}, {first, rigid_slot::Phi}, {first, rigid_slot::Chi},
                                 {a, rigid_slot::Coord1},    {a, rigid_slot::Coord2}, {a, rigid_slot::Coord3}};
        for (int k = 0; k < 6; ++k) {
            float& v = Atom_Arrays.xl(slots[k][0], slots[k][1]);
            const float v0 = v, h = 1e-3f;
            v = v0 + h;
            const auto up = offset(a);
            v = v0 - h;
            const auto down = offset(a);
            v = v0;
            for (int c = 0; c < 3; ++c) {
                const double fd = (up[c] - down[c]) / (2.0 * h);
                EXPECT_NEAR(D[k + 6 * c], fd, 2e-3 * (1 + std::fabs(fd))) << "kind " << kind << " k " << k << " c " << c;
            }
        }
        if (kind == 1) {
            const Rigid_Group& g = Group_Of_Number(2);
            for (int q = 0; q < 3; ++q)
                for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(D[3 + q + 6 * c], g.Rot[c][q]);
        }
    }
}

}  // namespace
