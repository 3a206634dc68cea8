// Satellite groups, groups given by positions and Z-matrix molecules of rigid-body phases: where
// they put their atoms (hand calculations), every derivative against a central difference, the
// molecules' listings and the engine's Z-matrix routines against each other, and the stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/rigid_bodies/group_sf.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/rigid_bodies/rigid_molecules.h"
#include "engine/structure/structure_test_support.h"
#include "numerics/runtime_units.h"
#include "rigid_group_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace sf_test;
using namespace rigid_test;

using Kinds_Job = Rigid_Group_Job;

// A Z-matrix atom: references, distance, bond angle and torsion in degrees.
int Zatom(std::string_view label, std::string_view typ, int species, int n1, int n2, int n3, float d,
          float angle, float torsion) {
    const int a = Add_Atom(1, label, typ, V(0, 0, 0), 0.7f, 1.0f, species);
    auto& x = Atom_Arrays.xl;
    x(a, rigid_slot::P6) = static_cast<float>(n1);
    x(a, rigid_slot::Theta) = static_cast<float>(n2);
    x(a, rigid_slot::Phi) = static_cast<float>(n3);
    x(a, rigid_slot::Coord1) = d;
    x(a, rigid_slot::Coord2) = static_cast<float>(angle * Pi / 180);
    x(a, rigid_slot::Coord3) = static_cast<float>(torsion * Pi / 180);
    return a;
}

// The Cartesian position of an atom in the phase cell.
std::array<double, 3> Cart(int iat) {
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) c[i] += Phase_Flags.Phase_Cr_Orth(1, i + 1, k + 1) * Atom_Arrays.xl(iat, k + 1);
    return c;
}
double Distance(int a, int b) {
    const auto p = Cart(a), q = Cart(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// A four-atom molecule: PHI = THETA = CHI = 0 puts its frame on the Cartesian axes, atom 1 at the
// centre, atom 2 at (1.5, 0, 0), atom 3 at 1.4 (cos 109.5, sin 109.5, 0) from atom 1; atom 4 at
// 1.3 from atom 1 at 100 degrees from atom 2, and torsions of +60 and -60 put it on opposite
// sides of the plane of atoms 1-3 (z = +-1.3 sin 100 sin 60).
TEST_F(Kinds_Job, MoleculeAtomsStandWhereTheirZmatrixPutsThem) {
    for (float torsion : {60.0f, -60.0f}) {
        SetUp();
        Phase("P 21 21 21", V(7, 8, 9), V(90, 90, 90));
        const Vec3 centre = V(0.21f, 0.33f, 0.47f);
        const int a1 = Group_Origin("M1", "FE", 1, 4.0f, V(0, 0, 0), centre, V(0.7f, 0.2f, 0.3f));
        const int a2 = Zatom("M2", "O", 2, 1, 0, 0, 1.5f, 0, 0);
        const int a3 = Zatom("M3", "O", 2, 1, 2, 0, 1.4f, 109.5f, 0);
        const int a4 = Zatom("M4", "O", 2, 1, 2, 3, 1.3f, 100.0f, torsion);
        Rigid(V(1, 2, 3));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(Atom_Arrays.xl(a1, k + 1), centre(k + 1), 1e-6);
        const double cell[3] = {7, 8, 9};
        const double t = 109.5 * Pi / 180, u = 100 * Pi / 180, w = torsion * Pi / 180;
        const double want[3][3] = {{1.5, 0, 0},
                                   {1.4 * std::cos(t), 1.4 * std::sin(t), 0},
                                   {1.3 * std::cos(u), 0, 1.3 * std::sin(u) * std::sin(w)}};
        const int atoms[3] = {a2, a3, a4};
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < 3; ++k) {
                if (m == 2 && k == 1) continue;  // y of atom 4 follows from the other two
                EXPECT_NEAR(Atom_Arrays.xl(atoms[m], k + 1), centre(k + 1) + want[m][k] / cell[k], 1e-5)
                    << "atom " << m + 2 << " axis " << k;
            }
        EXPECT_NEAR(Distance(a4, a1), 1.3, 1e-5);
        EXPECT_NEAR(Distance(a2, a1), 1.5, 1e-5);
        EXPECT_EQ(Engine_Molecule(1).Name, "RGB_M");
    }
}

// A satellite whose second reference atom is 0 takes its main group's THETA and PHI, stands on
// reference atom 1, and writes that origin into X0-Z0; with a second reference atom its z axis
// lies along the bond from atom 2 to atom 1.
TEST_F(Kinds_Job, SatelliteStandsOnItsReferenceAtom) {
    Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
    Group_Origin("A1", "FE", 1, 1.0f, V(40, 30, 20), V(0.2f, 0.3f, 0.4f), V(0, 0, 0));
    const int r1 = Group_Member("A2", "O", 2, V(1.5f, 1.1f, 0.6f));
    const int r2 = Group_Member("A3", "O", 2, V(1.4f, 2.2f, -1.3f));
    // P6 2.01: main group 1; P16 2.00: reference atom 2 alone.
    const int s1 = Group_Origin("B1", "O", 2, 2.01f, V(0, 0, 10), V(0, 0, 0), V(1.2f, 0.0f, 0.0f));
    Atom_Arrays.xl(s1, rigid_slot::P16) = 2.0f;
    const int t1 = Group_Origin("C1", "O", 2, 2.01f, V(0, 0, 0), V(0, 0, 0), V(1.1f, 0.0f, 0.0f));
    Atom_Arrays.xl(t1, rigid_slot::P16) = 2.03f;
    Rigid(V(1, 2, 3));
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(s1, rigid_slot::Theta), Atom_Arrays.xl(1, rigid_slot::Theta));
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(s1, rigid_slot::Phi), Atom_Arrays.xl(1, rigid_slot::Phi));
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(Atom_Arrays.xl(s1, rigid_slot::X0 + k), Atom_Arrays.xl(r1, k + 1));
    EXPECT_NEAR(Distance(s1, r1), 1.2, 1e-5);
    EXPECT_EQ(Group_Of_Number(2).Ref_Group, 1);
    EXPECT_EQ(Group_Of_Number(3).Ref_Atom2, 3);
    // theta = 0 puts the atom on the z axis: along the bond r2 -> r1, 1.1 beyond r1.
    const auto p1 = Cart(r1), p2 = Cart(r2), q = Cart(t1);
    const double b = Distance(r1, r2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p1[k] + 1.1 * (p1[k] - p2[k]) / b, 1e-5);
    // Reference atom 2 equal to atom 1: a bond of zero length, both angles 0.
    Atom_Arrays.xl(t1, rigid_slot::P16) = 2.02f;
    Run_Controls.Current_Cycle += 1;
    EXPECT_TRUE(std::isfinite(Rigid(V(1, 2, 3))));
    EXPECT_EQ(Atom_Arrays.xl(t1, rigid_slot::Theta), 0.0f);
    EXPECT_EQ(Atom_Arrays.xl(t1, rigid_slot::Phi), 0.0f);
}

// A group given by positions keeps its atoms where they are, and from then on is a standard
// group (P6 1) whose angles and internal coordinates put them back there.
TEST_F(Kinds_Job, GroupGivenByPositionsKeepsItsAtoms) {
    Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
    const Vec3 x1 = V(0.31f, 0.12f, 0.27f), x2 = V(0.45f, 0.18f, 0.22f), x3 = V(0.36f, 0.29f, 0.11f);
    const int a1 = Group_Origin("P1", "FE", 1, 3.0f, V(0, 0, 0), V(0.25f, 0.2f, 0.3f), V(0.4f, 0.05f, 0.2f));
    const int a2 = Group_Member("P2", "O", 2, V(0, 0, 0), 1);
    const int a3 = Group_Member("P3", "O", 2, V(0, 0, 0), 2);
    const int atoms[3] = {a1, a2, a3};
    const Vec3 want[3] = {x1, x2, x3};
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 3; ++k) Atom_Arrays.xl(atoms[m], k + 1) = want[m](k + 1);
    for (int cycle = 1; cycle <= 2; ++cycle) {
        Run_Controls.Current_Cycle = cycle;
        Rigid(V(1, 2, 3));
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(Atom_Arrays.xl(atoms[m], k + 1), want[m](k + 1), 2e-6);
        EXPECT_EQ(Atom_Arrays.xl(a1, rigid_slot::P6), 1.0f);
    }
}

// The refinement's structure factor at h from a fresh set-up, so that what the set-up derives
// follows a step.
std::function<double()> Fresh_Value(const Vec3& h) {
    return [h] {
        Run_Controls.Current_Cycle += 1;
        return double(Rigid(h));
    };
}

// The derivative of every slot at two reflections equals its central difference, each value from
// a fresh set-up.
void Expect_Fresh_Set_Up_Differences(const std::vector<Refined_Slot>& slots, int refined) {
    for (const Vec3& h : {V(1, 2, 3), V(-2, 1, 4)})
        Expect_Central_Differences(slots, Derivatives_Of_Next_Cycle(h, refined), Fresh_Value(h));
}

// Every derivative of satellites (with and without a second reference atom), a group given by
// positions and a Z-matrix molecule equals a central difference, on an orthorhombic and a
// monoclinic cell with f'' = 0.
class Kinds_Derivatives : public Kinds_Job, public ::testing::WithParamInterface<int> {};

TEST_P(Kinds_Derivatives, EqualCentralDifferences) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles);
    std::vector<Refined_Slot> slots;
    const int f = Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
    const int a1 = Group_Origin("A1", "FE", 1, 1.0f, V(40, 30, 20), V(0.2f, 0.3f, 0.4f), V(0.3f, 0.4f, 0.5f));
    const int a2 = Group_Member("A2", "O", 2, V(1.5f, 1.1f, 0.6f));
    const int a3 = Group_Member("A3", "O", 2, V(1.4f, 2.2f, -1.3f));
    const int s1 = Group_Origin("B1", "O", 2, 2.01f, V(0, 0, 25), V(0, 0, 0), V(1.2f, 0.9f, 0.4f));
    Atom_Arrays.xl(s1, rigid_slot::P16) = static_cast<float>(a2);
    const int s2 = Group_Member("B2", "O", 2, V(1.3f, 1.9f, 2.0f));
    const int t1 = Group_Origin("C1", "O", 2, 2.01f, V(0, 0, 15), V(0, 0, 0), V(1.1f, 0.7f, 0.2f));
    Atom_Arrays.xl(t1, rigid_slot::P16) = a3 + 0.01f * f;
    const int t2 = Group_Member("C2", "FE", 1, V(1.0f, 2.0f, -0.5f), 1);
    const int m1 = Group_Origin("M1", "FE", 1, 4.0f, V(30, 50, 70), V(0.6f, 0.1f, 0.7f), V(0, 0, 0));
    const int m2 = Zatom("M2", "O", 2, 1, 0, 0, 1.5f, 0, 0);
    const int m3 = Zatom("M3", "O", 2, 2, 1, 0, 1.4f, 105.0f, 0);
    const int m4 = Zatom("M4", "O", 2, 3, 2, 1, 1.3f, 110.0f, 55.0f);
    const int m5 = Zatom("M5", "FE", 1, 1, 2, 4, 1.6f, 95.0f, -70.0f);
    // Steps of 1e-3 for the free atom's position, 4e-3 for the rest.
    for (int s = 1; s <= 3; ++s) slots.push_back({f, s, 1e-3f, "free"});
    for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0, rigid_slot::Theta, rigid_slot::Phi,
                  rigid_slot::Chi})
        slots.push_back({a1, s, 4e-3f, "main group"});
    for (int a : {a2, a3})
        for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s)
            slots.push_back({a, s, 4e-3f, "main internal"});
    for (int a : {s1, s2, t1, t2})
        for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s)
            slots.push_back({a, s, 4e-3f, "satellite internal"});
    slots.push_back({s1, rigid_slot::Chi, 4e-3f, "satellite angle"});
    slots.push_back({t1, rigid_slot::Chi, 4e-3f, "satellite angle"});
    for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0, rigid_slot::Theta, rigid_slot::Phi,
                  rigid_slot::Chi})
        slots.push_back({m1, s, 4e-3f, "molecule"});
    for (int a : {m2, m3, m4, m5})
        for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s) {
            if ((a == m2 && s != rigid_slot::Coord1) || (a == m3 && s == rigid_slot::Coord3)) continue;
            slots.push_back({a, s, 4e-3f, "molecule internal"});
        }
    slots.push_back({m4, atom_slot::Biso, 4e-3f, "molecule B"});
    Refine_Slots(slots);

    Expect_Fresh_Set_Up_Differences(slots, refined);
}
INSTANTIATE_TEST_SUITE_P(Cells, Kinds_Derivatives, ::testing::Values(0, 1));

// The molecules are listed three times in the first cycle (Z-matrix, Cartesian, fractional; the
// geometrical centre only in the last two) and not after.
TEST_F(Kinds_Job, MoleculesAreListedInTheFirstCycleOnly) {
    console_test::Scratch_Directory scratch;
    namespace rt = quarnel::runtime;
    ASSERT_EQ(rt::Open_Unit(7, "job.out", {rt::File_Status::Replace, rt::File_Action::Write}), 0);
    Phase("P 1", V(5, 6, 7), V(90, 90, 90));
    Group_Origin("C1", "C", 2, 4.0f, V(0, 0, 0), V(0.5f, 0.5f, 0.5f), V(0, 0, 0));
    Zatom("C2", "C", 2, 1, 0, 0, 1.5f, 0, 0);
    Zatom("C3", "ZE", 2, 1, 2, 0, 1.5f, 90.0f, 0);
    Rigid(V(1, 0, 0));
    Run_Controls.Current_Cycle = 2;
    Rigid(V(1, 0, 0));
    rt::Close_Unit(7);
    const std::vector<std::string> lines = console_test::File_Lines("job.out");
    int names = 0, centres = 0;
    for (const std::string& l : lines) {
        names += l == " =>  MOLECULE of name :  RGB_C";
        centres += l.rfind("  => Geometrical centre of molecule ( RGB_C ):", 0) == 0;
    }
    EXPECT_EQ(names, 3);
    EXPECT_EQ(centres, 2);
    // The Z-matrix form, atom 3 (species ZE), and the fractional centre: the ZE atom is left out
    // of the sum but counted in the divisor, (0.5 + 0.5 + 0.3) / 3 = 0.43333 along x.
    const std::string row3 = std::string(28, ' ') + "C3      ZE       1.50000    90.00000     0.00000   1   2   0     0.70000     1.00000";
    EXPECT_NE(std::find(lines.begin(), lines.end(), row3), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  => Geometrical centre of molecule ( RGB_C ):   0.43333   0.33333   0.33333"),
              lines.end());
}

// Cartesian_to_Zmatrix undoes the placement: a molecule placed from its Z-matrix and turned gives
// back its distances, angles and torsions, and Centre and the orientation put atom 1 where it
// stood; Connectivity bonds what lies within the bounds, never two atoms labelled H.
TEST(Engine_Zmatrix, CartesianToZmatrixUndoesThePlacement) {
    Engine_Molecule_Record m;
    Setup_Engine_Molecule(m, 5);
    const double z[5][3] = {{0, 0, 0}, {1.5, 0, 0}, {1.4, 109.5, 0}, {1.3, 110, 60}, {1.2, 100, -150}};
    const int conn[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {2, 1, 3}};
    for (int j = 0; j < 5; ++j) {
        m.Atom_Labels[j] = "A" + std::to_string(j + 1);
        for (int k = 0; k < 3; ++k) m.Atom_Coords[j][k] = z[j][k], m.Atom_Conn[j][k] = conn[j][k];
    }
    ASSERT_TRUE(Engine_Zmatrix_to_Cartesian(m));
    // Turn the Cartesian molecule by a rotation and shift it; the orientation E takes it back.
    const double c = std::cos(0.7), s = std::sin(0.7);
    const double R[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    for (auto& p : m.Atom_Coords) {
        std::array<double, 3> q{};
        for (int i = 0; i < 3; ++i) q[i] = R[i][0] * p[0] + R[i][1] * p[1] + R[i][2] * p[2] + 0.3 * (i + 1);
        p = q;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.Euler_Matrix[i][j] = R[j][i];  // R'
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(V(5, 6, 7), V(90, 90, 90), cell);
    m.Connectivity_Set = true;
    ASSERT_TRUE(Cartesian_to_Zmatrix(m, cell)) << Engine_Molecule_Error_Text;
    EXPECT_EQ(m.Coordinate_Type, 'Z');
    for (int j = 1; j < 5; ++j)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Atom_Coords[j][k], z[j][k], 1e-4) << j << " " << k;
    // Atom 1 stood at R' (0.3, 0.6, 0.9) in the old frame: Centre moved by that over the cell.
    const double back[3] = {R[0][0] * 0.3 + R[1][0] * 0.6 + R[2][0] * 0.9,
                            R[0][1] * 0.3 + R[1][1] * 0.6 + R[2][1] * 0.9, 0.9};
    const double lengths[3] = {5, 6, 7};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Centre[k], back[k] / lengths[k], 1e-5);

    // Connectivity: a chain H-C-H with two atoms labelled H closer than dmax.
    Engine_Molecule_Record h;
    Setup_Engine_Molecule(h, 4);
    const double p[4][3] = {{0, 0, 0}, {1.1, 0, 0}, {-0.4, 1.0, 0}, {0.6, 2.4, 0}};
    const char* labels[4] = {"C", "H", "H", "O"};
    for (int j = 0; j < 4; ++j) {
        h.Atom_Labels[j] = labels[j];
        for (int k = 0; k < 3; ++k) h.Atom_Coords[j][k] = p[j][k];
    }
    Connectivity(h, 0.6f, 2.0f);
    EXPECT_EQ(h.Atom_Conn[1], (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(h.Atom_Conn[2], (std::array<int, 3>{1, 2, 0}));  // H-H not bonded: N2 by the rule
    // O is 1.72 from atom 3, 2.47 from atom 1 and 2.45 from atom 2: bonded to 3 only.
    EXPECT_EQ(h.Atom_Conn[3][0], 3);
}

// Bad molecules and satellites stop the run with a message, never a number that is not finite.
TEST_F(Kinds_Job, BadMoleculesAndSatellitesStopTheRun) {
    const Vec3 a0 = V(0, 0, 0), o = V(0.1f, 0.2f, 0.3f), c = V(1, 0.5f, 0.5f);
    Expect_Stops({
        {"two atoms",
         [&] {
             Group_Origin("M1", "O", 2, 4.0f, a0, o, c);
             Zatom("M2", "O", 2, 1, 0, 0, 1.5f, 0, 0);
         },
         "A molecule given by a Z-matrix cannot be placed"},
        {"later reference",
         [&] {
             Group_Origin("M1", "O", 2, 4.0f, a0, o, c);
             Zatom("M2", "O", 2, 1, 0, 0, 1.5f, 0, 0);
             Zatom("M3", "O", 2, 1, 2, 0, 1.5f, 100, 0);
             Zatom("M4", "O", 2, 1, 2, 5, 1.5f, 100, 0);
         },
         "A molecule given by a Z-matrix cannot be placed"},
        {"coincident",
         [&] {
             Group_Origin("M1", "O", 2, 4.0f, a0, o, c);
             Zatom("M2", "O", 2, 1, 0, 0, 0.0f, 0, 0);
             Zatom("M3", "O", 2, 1, 2, 0, 1.5f, 100, 0);
             Zatom("M4", "O", 2, 1, 2, 3, 1.5f, 100, 0);
         },
         "A molecule given by a Z-matrix cannot be placed"},
        // Atom 4 a bond of length zero from atom 1: it stands where atom 1 does.
        {"zero-length bond",
         [&] {
             Group_Origin("M1", "O", 2, 4.0f, a0, o, c);
             Zatom("M2", "O", 2, 1, 0, 0, 1.5f, 0, 0);
             Zatom("M3", "O", 2, 2, 1, 0, 1.5f, 100, 0);
             Zatom("M4", "O", 2, 1, 2, 3, 0.0f, 100, 60);
         },
         "Atoms of a rigid group at the same place (a bond of length zero): M1 and M4 of phase 1"},
        {"satellite first",
         [&] {
             const int s = Group_Origin("S1", "O", 2, 2.02f, a0, o, c);
             Atom_Arrays.xl(s, rigid_slot::P16) = 2.0f;
             Group_Origin("T1", "O", 2, 1.0f, a0, o, c);
         },
         "Put Main Group before its satellites"},
        {"no main group",
         [&] {
             Group_Origin("T1", "O", 2, 1.0f, a0, o, c);
             const int s = Group_Origin("S1", "O", 2, 2.01f, a0, o, c);
             Atom_Arrays.xl(s, rigid_slot::P16) = 7.0f;
         },
         "Satellite group without ref. group"},
        {"positions on a line",
         [&] {
             const int p = Group_Origin("P1", "O", 2, 3.0f, a0, o, o);
             for (int k = 0; k < 3; ++k) Atom_Arrays.xl(p, k + 1) = o(k + 1);
         },
         "cannot be formed"},
    });
}

}  // namespace

namespace {

// The searches' set-up places standard and satellite groups where the refinement's set-up puts
// them, leaves TLS groups and groups given by positions where they stand, registers molecules
// (its result) and makes P6 positive when |Cry| is 2 or more.
TEST_F(Kinds_Job, SilentSetUpPlacesStandardAndSatelliteGroupsOnly) {
    Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
    Group_Origin("A1", "FE", 1, -1.0f, V(40, 30, 20), V(0.2f, 0.3f, 0.4f), V(0.3f, 0.4f, 0.5f));
    const int a2 = Group_Member("A2", "O", 2, V(1.5f, 1.1f, 0.6f));
    const int s1 = Group_Origin("B1", "O", 2, 2.01f, V(0, 0, 25), V(0, 0, 0), V(1.2f, 0.9f, 0.4f));
    Atom_Arrays.xl(s1, rigid_slot::P16) = static_cast<float>(a2);
    const int s2 = Group_Member("B2", "O", 2, V(1.3f, 1.9f, 2.0f), 2);
    const int t1 = Group_Origin("T1", "O", 2, 5.0f, V(10, 20, 30), V(0.5f, 0.5f, 0.5f), V(1.0f, 0.5f, 0.5f));
    const int p1 = Group_Origin("P1", "O", 2, 3.0f, V(0, 0, 0), V(0.25f, 0.2f, 0.3f), V(0.4f, 0.05f, 0.2f));
    Group_Origin("M1", "C", 2, 4.0f, V(0, 0, 0), V(0.5f, 0.5f, 0.5f), V(0, 0, 0));
    Zatom("M2", "C", 2, 1, 0, 0, 1.5f, 0, 0);
    Zatom("M3", "C", 2, 1, 2, 0, 1.5f, 100.0f, 0);
    for (int a : {t1, p1})
        for (int k = 1; k <= 3; ++k) Atom_Arrays.xl(a, k) = 0.1f * k;
    Run_Controls.Cry = 2;
    const int nat = Phase_Flags.Nat(1);
    EXPECT_EQ(Setup_Satellite_Groups(1, nat, 0), 1);
    EXPECT_EQ(Atom_Arrays.xl(1, rigid_slot::P6), 1.0f);
    EXPECT_EQ(Atom_Arrays.xl(p1, rigid_slot::P6), 3.0f);
    for (int a : {t1, p1})
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(Atom_Arrays.xl(a, k), 0.1f * k);
    std::vector<float> silent;
    for (int a : {1, a2, s1, s2})
        for (int k = 1; k <= 3; ++k) silent.push_back(Atom_Arrays.xl(a, k));
    Run_Controls.Cry = 0;
    Setup_Rigid_Groups(1, 1, nat, 0);
    std::size_t n = 0;
    for (int a : {1, a2, s1, s2})
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Atom_Arrays.xl(a, k), silent[n++], 1e-6) << a << " " << k;
}

}  // namespace

namespace {

const float TLS_Values[21] = {0.010f, 0.012f, 0.008f, 0.001f, -0.002f, 0.0015f, 0.002f,
                              0.003f, 0.0025f, 0.0005f, -0.0004f, 0.0003f, 0.001f, 0.0f,
                              -0.002f, 0.003f, 0.0012f, -0.001f, 0.001f, 0.0008f, -0.0006f};

// An atom hung as a satellite on a TLS group gets the displacement of the main group's atom at
// the same place: a main group of P and O with an X atom 1.3 beyond O as its third member gives
// the F^2 of the same group with X as a satellite on O (centre at the origin).
TEST_F(Kinds_Job, SatelliteOfATLSGroupTakesItsTensors) {
    const auto value = [&](bool satellite) {
        SetUp();
        Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
        Group_Origin("T1", "FE", 1, 5.0f, V(30, 50, 20), V(0.2f, 0.3f, 0.4f), V(0, 0, 0));
        Group_Member("T2", "O", 2, V(1.5f, 0.0f, 0.0f));
        if (satellite) {
            Group_Origin("S1", "O", 2, 2.01f, V(0, 0, 0), V(0, 0, 0), V(1.3f, 0.0f, 0.0f));
            Atom_Arrays.xl(3, rigid_slot::P16) = 2.0f;
        } else {
            Group_Member("T3", "O", 2, V(2.8f, 0.0f, 0.0f));
        }
        for (int a = 1; a <= 3; ++a) Atom_Arrays.xl(a, atom_slot::Biso) = 0.0f, Atom_Arrays.xl(a, atom_slot::Occ) = 1.0f;
        for (int k = 0; k < 21; ++k) Phase_Pattern_Params.Phase_Param_Values(1, First_TLS_Slot + k, 1) = TLS_Values[k];
        Run_File_Names(0) = "abc";
        const double f2 = Rigid(V(2, -1, 3));
        Run_File_Names(0) = "";
        return f2;
    };
    console_test::Scratch_Directory scratch;
    const double plain = value(false);
    const std::vector<std::string> ort = console_test::File_Lines("abc1.ort");
    const double hung = value(true);
    EXPECT_NEAR(hung, plain, 1e-5 * plain);
    // The .ort file lists the satellite atom with the same position and displacement.
    ASSERT_EQ(ort.size(), 6u);
    EXPECT_EQ(console_test::File_Lines("abc1.ort"), ort);
    // Without the TLS displacement the value differs: the tensors matter here.
    EXPECT_GT(std::fabs(plain - [&] {
                  SetUp();
                  Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
                  Group_Origin("T1", "FE", 1, 1.0f, V(30, 50, 20), V(0.2f, 0.3f, 0.4f), V(0, 0, 0));
                  Group_Member("T2", "O", 2, V(1.5f, 0.0f, 0.0f));
                  Group_Member("T3", "O", 2, V(2.8f, 0.0f, 0.0f));
                  for (int a = 1; a <= 3; ++a)
                      Atom_Arrays.xl(a, atom_slot::Biso) = 0.0f, Atom_Arrays.xl(a, atom_slot::Occ) = 1.0f;
                  return double(Rigid(V(2, -1, 3)));
              }()),
              1e-3 * plain);
}

// Every derivative of a TLS group with its mass centre and two satellites on it (one along the
// main group's axes, one along a bond) against central differences, on both cells.
class TLS_Satellite_Derivatives : public Kinds_Job, public ::testing::WithParamInterface<int> {};

TEST_P(TLS_Satellite_Derivatives, EqualCentralDifferences) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles);
    const int t1 =
        Group_Origin("T1", "FE", 1, 5.01f, V(20, 70, 40), V(0.6f, 0.1f, 0.7f), V(0.5f, 0.9f, 0.4f));
    const int t2 = Group_Member("T2", "O", 2, V(1.5f, 1.0f, 2.1f));
    const int t3 = Group_Member("T3", "O", 2, V(1.4f, 2.0f, -0.8f));
    const int s1 = Group_Origin("S1", "O", 2, 2.01f, V(0, 0, 25), V(0, 0, 0), V(1.2f, 0.9f, 0.4f));
    Atom_Arrays.xl(s1, rigid_slot::P16) = static_cast<float>(t2);
    const int s2 = Group_Member("S2", "FE", 1, V(1.3f, 1.9f, 2.0f));
    const int u1 = Group_Origin("U1", "O", 2, 2.01f, V(0, 0, 15), V(0, 0, 0), V(1.1f, 0.7f, 0.2f));
    Atom_Arrays.xl(u1, rigid_slot::P16) = t3 + 0.01f * t1;
    for (int a : {t1, t2, t3, s1, s2, u1}) Atom_Arrays.xl(a, atom_slot::Biso) = 0.0f;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    for (int k = 0; k < 21; ++k) v(1, First_TLS_Slot + k, 1) = TLS_Values[k];
    std::vector<Refined_Slot> slots;
    for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0, rigid_slot::Theta, rigid_slot::Phi,
                  rigid_slot::Chi})
        slots.push_back({t1, s, 4e-3f});
    for (int a : {t1, t2, t3, s1, s2, u1})
        for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s) slots.push_back({a, s, 4e-3f});
    slots.push_back({s1, rigid_slot::Chi, 4e-3f});
    slots.push_back({u1, rigid_slot::Chi, 4e-3f});
    Refine_Slots(slots);
    const int first_tls = refined + 1;
    for (int k = 0; k < 21; ++k) {
        Phase_Pattern_Params.Phase_Param_Numbers(1, First_TLS_Slot + k, 1) = ++refined;
        Phase_Pattern_Params.Phase_Param_Codes(1, First_TLS_Slot + k, 1) = 1.0f;
    }
    Run_Controls.Num_Refined_Params = refined;
    for (const Vec3& h : {V(1, 2, 3), V(-2, 1, 4)}) {
        const Derivatives got = Derivatives_Of_Next_Cycle(h, refined);
        const auto value = Fresh_Value(h);
        Expect_Central_Differences(slots, got, value);
        for (int k = 0; k < 21; ++k) {
            if (k == 13) continue;  // S22 follows from S11 and S33
            float& x = v(1, First_TLS_Slot + k, 1);
            const float keep = x;
            const auto central = [&](float step) {
                x = keep + step;
                const double up = value();
                x = keep - step;
                const double down = value();
                return (up - down) / (2.0 * step);
            };
            const double fd = (4.0 * central(1e-3f) - central(2e-3f)) / 3.0;
            x = keep;
            EXPECT_NEAR(got.d[first_tls + k], fd, 2e-3 * std::fabs(fd) + 1e-5 * got.scale)
                << "TLS parameter " << k + 1;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Cells, TLS_Satellite_Derivatives, ::testing::Values(0, 1));

}  // namespace

namespace {

// Connectivity's rules as a table: atoms all farther apart than dmax hang on atoms 1 and 2 (N3
// the lowest other atom), distances equal to the bounds bond, two atoms labelled H never bond
// but H1 and H2 do; and a stored connectivity is used as it is, a zero reference of atom 4
// refused with the atom named and the record left as it was.
TEST(Engine_Zmatrix, ConnectivityRulesAndRefusals) {
    const auto molecule = [](std::vector<std::array<double, 3>> p, std::vector<std::string> labels) {
        Engine_Molecule_Record m;
        Setup_Engine_Molecule(m, static_cast<int>(p.size()));
        for (std::size_t j = 0; j < p.size(); ++j) m.Atom_Coords[j] = p[j], m.Atom_Labels[j] = labels[j];
        m.Coordinate_Type = 'C';
        return m;
    };
    Engine_Molecule_Record far = molecule({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {4, 4, 4}},
                                          {"A", "B", "C", "D", "E"});
    Connectivity(far, 0.6f, 3.0f);
    EXPECT_EQ(far.Atom_Conn[2], (std::array<int, 3>{1, 2, 0}));
    EXPECT_EQ(far.Atom_Conn[3], (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(far.Atom_Conn[4], (std::array<int, 3>{1, 2, 3}));
    // Bounds included: atom 2 at exactly dmin of atom 1 bonds to it, atom 3 at exactly dmax of
    // atom 2 (and farther from atom 1) bonds to atom 2.
    Engine_Molecule_Record edge = molecule({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {"A", "B", "C"});
    Connectivity(edge, 1.0f, 2.0f);
    EXPECT_EQ(edge.Atom_Conn[2], (std::array<int, 3>{2, 1, 0}));
    for (const auto& [l2, l3, n1] : {std::tuple{"H", "H", 1}, std::tuple{"H1", "H2", 2}}) {
        Engine_Molecule_Record h = molecule({{0, 0, 0}, {1.0, 0, 0}, {1.5, 0.9, 0}}, {"C", l2, l3});
        Connectivity(h, 0.6f, 1.2f);
        EXPECT_EQ(h.Atom_Conn[2][0], n1) << l2 << " " << l3;
    }
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(V(5, 6, 7), V(90, 90, 90), cell);
    Engine_Molecule_Record bad = molecule({{0, 0, 0}, {1.5, 0, 0}, {0, 1.4, 0}, {1, 1, 1}}, {"A", "B", "C", "D4"});
    bad.Connectivity_Set = true;
    bad.Atom_Conn[3] = {1, 2, 0};
    const auto kept = bad.Atom_Coords;
    EXPECT_FALSE(Cartesian_to_Zmatrix(bad, cell, 10.0f, 20.0f));
    EXPECT_TRUE(Engine_Molecule_Error);
    EXPECT_EQ(Engine_Molecule_Error_Text, "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: D4");
    EXPECT_EQ(bad.Atom_Coords, kept);
    EXPECT_EQ(bad.Coordinate_Type, 'C');
}

}  // namespace

namespace {

// A satellite whose reference atom 2 stands in a later satellite: B on atom A2 of the main group
// A, its direction the bond from C2 (an atom of satellite C, hung on A3 and placed after B) to A2.
// Two levels deep: D takes its direction from E2 of E, which takes its own from C2.
struct Later_Reference {
    int a1, a2, a3, b1, b2, c1, c2, d1, e1, e2;
};
Later_Reference Later_Reference_Groups() {
    Later_Reference g{};
    g.a1 = Group_Origin("A1", "FE", 1, 1.0f, V(40, 30, 20), V(0.2f, 0.3f, 0.4f), V(0.3f, 0.4f, 0.5f));
    g.a2 = Group_Member("A2", "O", 2, V(1.5f, 1.1f, 0.6f));
    g.a3 = Group_Member("A3", "O", 2, V(1.4f, 2.2f, -1.3f));
    // B: theta 0 puts B1 on the bond's line, 1.1 beyond A2.
    g.b1 = Group_Origin("B1", "O", 2, 2.01f, V(0, 0, 25), V(0, 0, 0), V(1.1f, 0.0f, 0.0f));
    g.b2 = Group_Member("B2", "O", 2, V(1.3f, 1.9f, 2.0f));
    g.d1 = Group_Origin("D1", "O", 2, 2.01f, V(0, 0, 35), V(0, 0, 0), V(1.2f, 0.8f, 0.3f));
    g.c1 = Group_Origin("C1", "O", 2, 2.01f, V(0, 0, 15), V(0, 0, 0), V(1.1f, 0.7f, 0.2f));
    g.c2 = Group_Member("C2", "FE", 1, V(1.0f, 2.0f, -0.5f), 1);
    g.e1 = Group_Origin("E1", "O", 2, 2.01f, V(0, 0, 45), V(0, 0, 0), V(1.0f, 0.6f, 0.9f));
    g.e2 = Group_Member("E2", "O", 2, V(1.2f, 1.0f, 2.4f));
    auto& x = Atom_Arrays.xl;
    x(g.b1, rigid_slot::P16) = g.a2 + 0.01f * g.c2;
    x(g.c1, rigid_slot::P16) = static_cast<float>(g.a3);
    x(g.d1, rigid_slot::P16) = g.a3 + 0.01f * g.e2;
    x(g.e1, rigid_slot::P16) = g.a2 + 0.01f * g.c2;
    return g;
}

TEST_F(Kinds_Job, SatelliteFollowsAReferenceAtomOfALaterSatellite) {
    Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
    const Later_Reference g = Later_Reference_Groups();
    // The first set-up: C2 still stands where the atom list put it (the origin).
    Rigid(V(1, 2, 3));
    const auto p1 = Cart(g.a2), p2 = Cart(g.c2), q = Cart(g.b1);
    const double b = Distance(g.a2, g.c2);
    ASSERT_GT(b, 0.5);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p1[k] + 1.1 * (p1[k] - p2[k]) / b, 1e-5);
    // The same structure factor as a set-up that starts from these positions.
    const float first = Rigid(V(1, 2, 3));
    Run_Controls.Current_Cycle += 1;
    EXPECT_NEAR(Rigid(V(1, 2, 3)), first, 1e-5 * std::fabs(first));
    // The searches' set-up, C2 and E2 moved back to the origin first, puts B1 and D1 there too.
    const auto placed_b = Cart(g.b1), placed_d = Cart(g.d1);
    for (int k = 1; k <= 3; ++k) Atom_Arrays.xl(g.c2, k) = Atom_Arrays.xl(g.e2, k) = 0.0f;
    Setup_Satellite_Groups(1, Phase_Flags.Nat(1), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Cart(g.b1)[k], placed_b[k], 1e-5);
        EXPECT_NEAR(Cart(g.d1)[k], placed_d[k], 1e-5);
    }
}

class Later_Reference_Derivatives : public Kinds_Job, public ::testing::WithParamInterface<int> {};

TEST_P(Later_Reference_Derivatives, EqualCentralDifferences) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles);
    const Later_Reference g = Later_Reference_Groups();
    std::vector<Refined_Slot> slots;
    for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0, rigid_slot::Theta, rigid_slot::Phi,
                  rigid_slot::Chi})
        slots.push_back({g.a1, s, 4e-3f});
    for (int a : {g.a2, g.a3, g.b1, g.b2, g.c1, g.c2, g.d1, g.e1, g.e2})
        for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s) slots.push_back({a, s, 4e-3f});
    for (int a : {g.b1, g.c1, g.d1, g.e1}) slots.push_back({a, rigid_slot::Chi, 4e-3f});
    Refine_Slots(slots);
    Expect_Fresh_Set_Up_Differences(slots, refined);
}
INSTANTIATE_TEST_SUITE_P(Cells, Later_Reference_Derivatives, ::testing::Values(0, 1));

// Satellites that place each other (B along a bond to an atom of C, C hung on an atom of B)
// have no placement to start from: the run stops.
TEST_F(Kinds_Job, SatellitesThatPlaceEachOtherStopTheRun) {
    Phase("P 1", V(5, 6, 7), V(90, 100, 90));
    Group_Origin("A1", "FE", 1, 1.0f, V(40, 30, 20), V(0.2f, 0.3f, 0.4f), V(0.3f, 0.4f, 0.5f));
    const int a2 = Group_Member("A2", "O", 2, V(1.5f, 1.1f, 0.6f));
    const int b1 = Group_Origin("B1", "O", 2, 2.01f, V(0, 0, 25), V(0, 0, 0), V(1.1f, 0.3f, 0.0f));
    const int b2 = Group_Member("B2", "O", 2, V(1.3f, 1.9f, 2.0f));
    const int c1 = Group_Origin("C1", "O", 2, 2.02f, V(0, 0, 15), V(0, 0, 0), V(1.1f, 0.7f, 0.2f));
    const int c2 = Group_Member("C2", "O", 2, V(1.0f, 2.0f, -0.5f));
    Atom_Arrays.xl(b1, rigid_slot::P16) = a2 + 0.01f * c2;
    Atom_Arrays.xl(c1, rigid_slot::P16) = static_cast<float>(b2);
    try {
        Rigid(V(1, 2, 3));
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& e) {
        EXPECT_NE(std::string(e.what()).find("Satellite groups that place each other"), std::string::npos)
            << e.what();
    }
}

}  // namespace

namespace {

// Satellites hung on atoms of a Z-matrix molecule: S on M3, along the bond from M2 to M3; T on
// M4, with the molecule's THETA and PHI. PHI = THETA = CHI = 0 puts the molecule's frame on the
// Cartesian axes: M2 at (d2, 0, 0) from M1, M3 at d3 (cos t, sin t, 0), M4 at
// d4 (cos u, sin u cos w, sin u sin w) (bond angle u at M1 from M2, torsion w about M1-M2 from M3).
struct Molecule_Satellites {
    int m1, m2, m3, m4, s1, s2, t1, t2;
};
Molecule_Satellites Molecule_Satellite_Groups(const Vec3& angles) {
    Molecule_Satellites g{};
    g.m1 = Group_Origin("M1", "FE", 1, 4.0f, angles, V(0.21f, 0.33f, 0.47f), V(0, 0, 0));
    g.m2 = Zatom("M2", "O", 2, 1, 0, 0, 1.5f, 0, 0);
    g.m3 = Zatom("M3", "O", 2, 1, 2, 0, 1.4f, 109.5f, 0);
    g.m4 = Zatom("M4", "O", 2, 1, 2, 3, 1.3f, 100.0f, 60.0f);
    // theta 0: S1 1.1 beyond M3 on the bond's line, T1 1.2 along the z axis of M4's frame.
    g.s1 = Group_Origin("S1", "O", 2, 2.01f, V(0, 0, 25), V(0, 0, 0), V(1.1f, 0.0f, 0.0f));
    g.s2 = Group_Member("S2", "O", 2, V(1.3f, 1.9f, 2.0f));
    g.t1 = Group_Origin("T1", "O", 2, 2.01f, V(0, 0, 15), V(0, 0, 0), V(1.2f, 0.0f, 0.0f));
    g.t2 = Group_Member("T2", "FE", 1, V(1.0f, 2.0f, -0.5f), 1);
    Atom_Arrays.xl(g.s1, rigid_slot::P16) = g.m3 + 0.01f * g.m2;
    Atom_Arrays.xl(g.t1, rigid_slot::P16) = static_cast<float>(g.m4);
    return g;
}

// Where the hand calculation puts S1 and T1 (Cartesian) from the molecule's parameters now.
void Expect_Satellites_On_Molecule(const Molecule_Satellites& g, const char* when) {
    auto& x = Atom_Arrays.xl;
    double c1[3] = {};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            c1[i] += Phase_Flags.Phase_Cr_Orth(1, i + 1, k + 1) * x(g.m1, rigid_slot::X0 + k);
    const double d2 = x(g.m2, rigid_slot::Coord1), d3 = x(g.m3, rigid_slot::Coord1),
                 t = x(g.m3, rigid_slot::Coord2);
    const double d4 = x(g.m4, rigid_slot::Coord1), u = x(g.m4, rigid_slot::Coord2),
                 w = x(g.m4, rigid_slot::Coord3);
    const double m2[3] = {c1[0] + d2, c1[1], c1[2]};
    const double m3[3] = {c1[0] + d3 * std::cos(t), c1[1] + d3 * std::sin(t), c1[2]};
    const double m4[3] = {c1[0] + d4 * std::cos(u), c1[1] + d4 * std::sin(u) * std::cos(w),
                          c1[2] + d4 * std::sin(u) * std::sin(w)};
    const double b = std::hypot(m3[0] - m2[0], m3[1] - m2[1], m3[2] - m2[2]);
    const auto s = Cart(g.s1), tt = Cart(g.t1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s[k], m3[k] + 1.1 * (m3[k] - m2[k]) / b, 1e-4) << when << ": S1 axis " << k;
        EXPECT_NEAR(tt[k], m4[k] + (k == 2 ? 1.2 : 0.0), 1e-4) << when << ": T1 axis " << k;
    }
}

// The molecule's origin, M3's distance and bond angle and M4's torsion change between the cycles:
// in the first structure factor of the next cycle both satellites stand where the new positions
// put them, in the refinement and in the searches' structure factor, which lists no molecule.
TEST_F(Kinds_Job, SatelliteOnAMoleculeFollowsItsPlacementOfTheCycle) {
    console_test::Scratch_Directory scratch;
    namespace rt = quarnel::runtime;
    ASSERT_EQ(rt::Open_Unit(7, "job.out", {rt::File_Status::Replace, rt::File_Action::Write}), 0);
    Phase("P 1 21/c 1", V(5, 6, 7), V(90, 100, 90));
    const Molecule_Satellites g = Molecule_Satellite_Groups(V(0, 0, 0));
    auto& x = Atom_Arrays.xl;
    const auto change = [&](float step) {
        Run_Controls.Current_Cycle += 1;
        x(g.m1, rigid_slot::X0) += step;
        x(g.m1, rigid_slot::Z0) -= 0.5f * step;
        x(g.m3, rigid_slot::Coord1) += step;
        x(g.m3, rigid_slot::Coord2) += 2 * step;
        x(g.m4, rigid_slot::Coord3) -= 5 * step;
    };
    const Vec3 h = V(1, 2, 3);
    const auto searches = [&] {
        float r = 0.0f;
        Calc_SF_With_Groups(1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1),
                            h, S2_Of(1, h), r);
        return r;
    };
    // The searches' structure factor of the first cycle places the molecule silently.
    searches();
    Expect_Satellites_On_Molecule(g, "searches, cycle 1");
    change(0.1f);
    Rigid(h);
    Expect_Satellites_On_Molecule(g, "refinement, cycle 2");
    change(-0.07f);
    const float found = searches();
    Expect_Satellites_On_Molecule(g, "searches, cycle 3");
    // The same structure as the refinement's structure factor of that cycle sees.
    Run_Controls.Current_Cycle += 1;
    const float refined_value = Rigid(h);
    EXPECT_NEAR(found, refined_value, 1e-5 * std::fabs(refined_value));
    rt::Close_Unit(7);
    for (const std::string& l : console_test::File_Lines("job.out"))
        EXPECT_EQ(l.find("MOLECULE"), std::string::npos) << l;
}

// Every derivative of the molecule and of the satellites hung on it equals a central difference:
// each value is the first structure factor of a new cycle, so a satellite that read the
// molecule's earlier placement would miss the molecule's share.
class Molecule_Satellite_Derivatives : public Kinds_Job,
                                       public ::testing::WithParamInterface<int> {};

TEST_P(Molecule_Satellite_Derivatives, EqualCentralDifferences) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles);
    const Molecule_Satellites g = Molecule_Satellite_Groups(V(30, 50, 70));
    Atom_Arrays.xl(g.s1, rigid_slot::Coord2) = 0.9f;
    Atom_Arrays.xl(g.t1, rigid_slot::Coord2) = 0.7f;
    std::vector<Refined_Slot> slots;
    for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0, rigid_slot::Theta,
                  rigid_slot::Phi, rigid_slot::Chi})
        slots.push_back({g.m1, s, 4e-3f});
    slots.push_back({g.m2, rigid_slot::Coord1, 4e-3f});
    for (int s : {rigid_slot::Coord1, rigid_slot::Coord2}) slots.push_back({g.m3, s, 4e-3f});
    for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s) slots.push_back({g.m4, s, 4e-3f});
    for (int a : {g.s1, g.s2, g.t1, g.t2})
        for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s) slots.push_back({a, s, 4e-3f});
    for (int a : {g.s1, g.t1}) slots.push_back({a, rigid_slot::Chi, 4e-3f});
    Refine_Slots(slots);
    Expect_Fresh_Set_Up_Differences(slots, refined);
}
INSTANTIATE_TEST_SUITE_P(Cells, Molecule_Satellite_Derivatives, ::testing::Values(0, 1));

}  // namespace
