// The structure factor of phases of rigid groups: free atoms as in the crystal routine, groups
// placed where a hand calculation puts them, the TLS displacement against its closed form, every
// derivative against a central difference, and the set-up's label rules, options and stops.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/rigid_bodies/group_sf.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/structure/crystal_sf.h"
#include "engine/structure/structure_test_support.h"
#include "rigid_group_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace sf_test;
using namespace rigid_test;

using Rigid_Job = Rigid_Group_Job;

void Betas(int iat) {
    const float b[6] = {0.004f, 0.003f, 0.002f, 0.0006f, -0.0004f, 0.0003f};
    for (int k = 0; k < 6; ++k) Atom_Arrays.xl(iat, atom_slot::B11 + k) = b[k];
    Atom_Arrays.N_t(iat) = 2;
}

const std::vector<Vec3> Reflections = {V(1, 0, 2), V(2, 3, -1), V(-3, 1, 4), V(0, 4, 1)};

class Free_Atoms : public Rigid_Job, public ::testing::WithParamInterface<int> {};

// Labels without digits are free atoms: result, A, B and every derivative as the crystal routine
// gives them on the same atoms, anomalous scattering included.
TEST_P(Free_Atoms, AgreeWithTheCrystalRoutine) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles, true);
    const int fe = Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
    const int o = Add_Atom(1, "O", "O", V(0.31f, 0.08f, 0.22f), 0.9f, 0.8f, 2);
    Betas(fe);
    for (int slot = 1; slot <= 5; ++slot) Refine(fe, slot), Refine(o, slot, -1.0f);
    for (int u = 0; u < 6; ++u) Refine(fe, atom_slot::B11 + u);
    Expect_As_The_Crystal_Routine(Reflections, refined);
}
INSTANTIATE_TEST_SUITE_P(Cells, Free_Atoms, ::testing::Values(0, 1));

// A group turned by THETA = 90 degrees (Ry maps x, y, z to z, y, -x) in an orthorhombic cell puts
// Cartesian (1, 0, 0), (0, 2, 0), (0, 0, 1.5) at origin + (0, 0, -1/c), (0, 2/b, 0), (1.5/a, 0, 0);
// the same atoms as free atoms give the same F^2.
TEST_F(Rigid_Job, GroupAtomsStandWhereTheRotationPutsThem) {
    Phase("P 21 21 21", V(7.0f, 8.0f, 9.0f), V(90, 90, 90), true);
    const Vec3 o = V(0.21f, 0.33f, 0.47f);
    Group_Origin("T1", "FE", 1, 1.0f, V(90, 0, 0), o, V(1, 0, 0), 1);
    Group_Member("T2", "O", 2, V(0, 2, 0), 1);
    Group_Member("T3", "O", 2, V(0, 0, 1.5f), 1);
    const float want[3][3] = {{o(1), o(2), o(3) - 1.0f / 9}, {o(1), o(2) + 2.0f / 8, o(3)},
                              {o(1) + 1.5f / 7, o(2), o(3)}};
    const float f2 = Rigid(V(1, 2, 3));
    for (int a = 1; a <= 3; ++a)
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Atom_Arrays.xl(a, k), want[a - 1][k - 1], 1e-6);
    // The same positions as free atoms of a crystal phase.
    Atom_Arrays.Atom_Label(1) = "Fe", Atom_Arrays.Atom_Label(2) = "Oa", Atom_Arrays.Atom_Label(3) = "Ob";
    for (int a = 1; a <= 3; ++a)
        for (int slot = rigid_slot::P6; slot <= atom_slot::B11 + 5; ++slot) Atom_Arrays.xl(a, slot) = 0.0f;
    EXPECT_NEAR(Crystal(V(1, 2, 3)), f2, 1e-5 * f2);
    EXPECT_NEAR(Rigid(V(1, 2, 3)), f2, 1e-5 * f2);
}

// T = t I, L = S = 0 on a monoclinic cell is an isotropic U = t: the factor exp(-8 pi^2 t s^2),
// as a free atom of B = 8 pi^2 t. For a, b, c = 5, 6, 7, beta = 100, h = (1, 0, 2) and t = 0.01
// the exponent is 0.028795.
TEST_F(Rigid_Job, IsotropicTranslationTensorIsAnIsotropicDisplacement) {
    Phase("P 1", V(5, 6, 7), V(90, 100, 90), false);
    Group_Origin("T1", "FE", 0, 5.0f, V(30, 20, 10), V(0.1f, 0.2f, 0.3f), V(1.2f, 0.7f, 0.4f), 0);
    Atom_Arrays.xl(1, atom_slot::Biso) = 0.0f;
    for (int k = 0; k < 3; ++k) Phase_Pattern_Params.Phase_Param_Values(1, First_TLS_Slot + k, 1) = 0.01f;
    const Vec3 h = V(1, 0, 2);
    const double s2 = S2_Of(1, h);
    EXPECT_NEAR(8 * Pi * Pi * 0.01 * s2, 0.028795, 2e-6);
    EXPECT_NEAR(Rigid(h), std::exp(-2 * 0.028795), 1e-5);
}

// One atom at the group's mass centre gets U = T whatever L and S are.
TEST_F(Rigid_Job, AnAtomAtTheMassCentreHasTheTranslationTensorAlone) {
    Phase("P 1", V(5, 6, 7), V(90, 100, 90), false);
    Group_Origin("T1", "FE", 0, 5.01f, V(30, 20, 10), V(0.1f, 0.2f, 0.3f), V(1.2f, 0.7f, 0.4f), 0);
    Atom_Arrays.xl(1, atom_slot::Biso) = 0.0f;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    const float tls[21] = {0.01f, 0.01f, 0.01f, 0, 0, 0, 0.002f, 0.003f, 0.001f, 0.0005f, 0, 0,
                           0.001f, 0, -0.002f, 0.003f, 0, 0, 0.001f, 0, 0};
    for (int k = 0; k < 21; ++k) v(1, First_TLS_Slot + k, 1) = tls[k];
    const Vec3 h = V(1, 0, 2);
    EXPECT_NEAR(Rigid(h), std::exp(-2 * 0.028795), 1e-5);
}

// Every T, L and S term non-zero, and two atoms away from their group's mass centre: iron at the
// origin o and oxygen at o + v (Cartesian, angles 0) in an orthorhombic P 1 cell, f = 1, B = 0.
// The mass centre is 16 v / (55.85 + 16); an atom at offset r from it has
//   U11 = T11 + L22 r3^2 + L33 r2^2 - 2 L23 r2 r3 + 2 (S21 r3 - S31 r2)
//   U22 = T22 + L11 r3^2 + L33 r1^2 - 2 L13 r1 r3 + 2 (S32 r1 - S12 r3)
//   U33 = T33 + L11 r2^2 + L22 r1^2 - 2 L12 r1 r2 + 2 (S13 r2 - S23 r1)
//   U12 = T12 + L23 r1 r3 + L13 r2 r3 - L12 r3^2 - L33 r1 r2 + (S22 - S11) r3 + S31 r1 - S32 r2
//   U13 = T13 + L23 r1 r2 - L13 r2^2 + L12 r2 r3 - L22 r1 r3 + (S11 - S33) r2 + S23 r3 - S21 r1
//   U23 = T23 - L23 r1^2 + L13 r1 r2 + L12 r1 r3 - L11 r2 r3 + (S33 - S22) r1 + S12 r2 - S13 r3
// (T + A L A' + A S + S' A', A the matrix of the cross product with r) and the factor
// exp(-2 pi^2 m' U m) with m = (h / a, k / b, l / c).
TEST_F(Rigid_Job, TLSTermsOfAtomsAwayFromTheMassCentre) {
    const double a = 5, b = 6, c = 7;
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), false);
    const Vec3 o = V(0.1f, 0.2f, 0.3f);
    const double v[3] = {0.6, -0.9, 1.2};
    Group_Origin("T1", "FE", 0, 5.01f, V(0, 0, 0), o, V(0, 0, 0), 1);
    Group_Member("T2", "O", 0, V(0.6f, -0.9f, 1.2f), 1, 0.0f);
    Atom_Arrays.xl(1, atom_slot::Biso) = 0.0f;
    // T11 T22 T33 T12 T13 T23, L11 .. L23, S11 S22 S33 S12 S13 S23 S21 S31 S32, S22 = -(S11 + S33).
    const float tls[21] = {0.010f,  0.012f,  0.008f,  0.001f,   -0.002f, 0.0015f, 0.002f,
                           0.003f,  0.0025f, 0.0005f, -0.0004f, 0.0003f, 0.001f,  0.001f,
                           -0.002f, 0.003f,  0.0012f, -0.001f,  0.001f,  0.0008f, -0.0006f};
    for (int k = 0; k < 21; ++k)
        Phase_Pattern_Params.Phase_Param_Values(1, First_TLS_Slot + k, 1) = tls[k];
    const double T11 = tls[0], T22 = tls[1], T33 = tls[2], T12 = tls[3], T13 = tls[4], T23 = tls[5];
    const double L11 = tls[6], L22 = tls[7], L33 = tls[8], L12 = tls[9], L13 = tls[10],
                 L23 = tls[11];
    const double S11 = tls[12], S22 = tls[13], S33 = tls[14], S12 = tls[15], S13 = tls[16],
                 S23 = tls[17], S21 = tls[18], S31 = tls[19], S32 = tls[20];
    const auto exponent = [&](const double r[3], const double m[3]) {
        const double r1 = r[0], r2 = r[1], r3 = r[2];
        const double U11 =
            T11 + L22 * r3 * r3 + L33 * r2 * r2 - 2 * L23 * r2 * r3 + 2 * (S21 * r3 - S31 * r2);
        const double U22 =
            T22 + L11 * r3 * r3 + L33 * r1 * r1 - 2 * L13 * r1 * r3 + 2 * (S32 * r1 - S12 * r3);
        const double U33 =
            T33 + L11 * r2 * r2 + L22 * r1 * r1 - 2 * L12 * r1 * r2 + 2 * (S13 * r2 - S23 * r1);
        const double U12 = T12 + L23 * r1 * r3 + L13 * r2 * r3 - L12 * r3 * r3 - L33 * r1 * r2 +
                           (S22 - S11) * r3 + S31 * r1 - S32 * r2;
        const double U13 = T13 + L23 * r1 * r2 - L13 * r2 * r2 + L12 * r2 * r3 - L22 * r1 * r3 +
                           (S11 - S33) * r2 + S23 * r3 - S21 * r1;
        const double U23 = T23 - L23 * r1 * r1 + L13 * r1 * r2 + L12 * r1 * r3 - L11 * r2 * r3 +
                           (S33 - S22) * r1 + S12 * r2 - S13 * r3;
        return 2 * Pi * Pi *
               (U11 * m[0] * m[0] + U22 * m[1] * m[1] + U33 * m[2] * m[2] + 2 * U12 * m[0] * m[1] +
                2 * U13 * m[0] * m[2] + 2 * U23 * m[1] * m[2]);
    };
    const double share = 16.0 / (55.85 + 16.0);
    const double r_fe[3] = {-share * v[0], -share * v[1], -share * v[2]};
    const double r_o[3] = {(1 - share) * v[0], (1 - share) * v[1], (1 - share) * v[2]};
    for (const Vec3& h : {V(1, -2, 3), V(2, 1, -1)}) {
        const double m[3] = {h(1) / a, h(2) / b, h(3) / c};
        const double t_fe = h(1) * o(1) + h(2) * o(2) + h(3) * o(3);
        const double t_o = t_fe + h(1) * v[0] / a + h(2) * v[1] / b + h(3) * v[2] / c;
        const std::complex<double> F =
            std::exp(-exponent(r_fe, m)) * std::polar(1.0, 2 * Pi * t_fe) +
            0.9 * std::exp(-exponent(r_o, m)) * std::polar(1.0, 2 * Pi * t_o);
        Run_Controls.Current_Cycle += 1;
        EXPECT_NEAR(Rigid(h), std::norm(F), 1e-5 * std::norm(F));
    }
}

// Every derivative against a central difference of the same routine, f'' = 0: a free atom, three
// groups with the three kinds of internal coordinates, and a TLS group with its mass centre.
class Group_Derivatives : public Rigid_Job, public ::testing::WithParamInterface<int> {};

TEST_P(Group_Derivatives, EqualCentralDifferences) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles, false);
    const int fe = Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
    Betas(fe);
    std::vector<Refined_Slot> slots;
    for (int s = 1; s <= 5; ++s) slots.push_back({fe, s, s <= 3 ? 1e-3f : 1e-2f, "free"});
    // The result is single precision: at steps of 1e-4 its last bits alone move a beta's
    // difference by 0.2 %, at 5e-4 by a few in 1e5 (the exponent is linear in the betas, and
    // the combined differences leave an error of the fourth order in the step).
    for (int u = 0; u < 6; ++u) slots.push_back({fe, atom_slot::B11 + u, 5e-4f, "beta"});
    const float kinds_c[3][3][3] = {
        {{0.3f, 0.4f, 0.5f}, {1.5f, 1.1f, 0.6f}, {1.4f, 2.2f, -1.3f}},    // r, theta, phi
        {{0.2f, -0.1f, 0.3f}, {1.2f, 0.5f, -0.4f}, {-0.6f, 1.1f, 0.2f}},  // x, y, z
        {{0.3f, 0.2f, 0.1f}, {1.3f, 2.0f, 0.7f}, {1.1f, -1.2f, -0.5f}}};  // rho, phi, z
    const char* prefixes[3] = {"S", "C", "Y"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string p = prefixes[kind];
        const Vec3 o = V(0.2f + 0.2f * kind, 0.35f, 0.15f + 0.25f * kind);
        const int a1 = Group_Origin(p + "1", "O", 2, 1.0f, V(35 + 10 * kind, 50, 20), o,
                                    V(kinds_c[kind][0][0], kinds_c[kind][0][1], kinds_c[kind][0][2]), kind);
        const int a2 = Group_Member(p + "2", "FE", 1,
                                    V(kinds_c[kind][1][0], kinds_c[kind][1][1], kinds_c[kind][1][2]), kind);
        const int a3 = Group_Member(p + "3", "O", 2,
                                    V(kinds_c[kind][2][0], kinds_c[kind][2][1], kinds_c[kind][2][2]), kind);
        for (int s : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0})
            slots.push_back({a1, s, 1e-3f, "origin"});
        for (int s : {rigid_slot::Theta, rigid_slot::Phi, rigid_slot::Chi})
            slots.push_back({a1, s, 4e-3f, "angle"});
        for (int a : {a1, a2, a3})
            for (int s = rigid_slot::Coord1; s <= rigid_slot::Coord3; ++s)
                slots.push_back({a, s, 4e-3f, "internal"});
        slots.push_back({a2, atom_slot::Biso, 1e-2f, "group B"});
        slots.push_back({a3, atom_slot::Occ, 1e-2f, "group occ"});
    }
    // The TLS group, centred on its mass centre (IPG 1).
    const int t1 = Group_Origin("T1", "FE", 1, 5.01f, V(20, 70, 40), V(0.6f, 0.1f, 0.7f),
                                V(0.5f, 0.9f, 0.4f), 0);
    const int t2 = Group_Member("T2", "O", 2, V(1.5f, 1.0f, 2.1f), 0, 0.0f);
    const int t3 = Group_Member("T3", "O", 2, V(1.4f, 2.0f, -0.8f), 0, 0.0f);
    Atom_Arrays.xl(t1, atom_slot::Biso) = 0.0f;
    for (int s : {rigid_slot::X0, rigid_slot::Theta, rigid_slot::Phi, rigid_slot::Chi})
        slots.push_back({t1, s, 4e-3f, "TLS group"});
    for (int a : {t1, t2, t3}) slots.push_back({a, rigid_slot::Coord2, 4e-3f, "TLS internal"});
    slots.push_back({t2, rigid_slot::Coord1, 4e-3f, "TLS internal"});
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    const float tls[21] = {0.010f, 0.012f, 0.008f, 0.001f, -0.002f, 0.0015f, 0.002f,
                           0.003f, 0.0025f, 0.0005f, -0.0004f, 0.0003f, 0.001f, 0.0f,
                           -0.002f, 0.003f, 0.0012f, -0.001f, 0.001f, 0.0008f, -0.0006f};
    for (int k = 0; k < 21; ++k) v(1, First_TLS_Slot + k, 1) = tls[k];
    Refine_Slots(slots);
    const int first_tls = refined + 1;
    for (int k = 0; k < 21; ++k) {
        Phase_Pattern_Params.Phase_Param_Numbers(1, First_TLS_Slot + k, 1) = ++refined;
        Phase_Pattern_Params.Phase_Param_Codes(1, First_TLS_Slot + k, 1) = k % 3 == 0 ? -1.0f : 1.0f;
    }
    Run_Controls.Num_Refined_Params = refined;

    for (const Vec3& h : {V(1, 2, 3), V(-2, 1, 4)}) {
        // The groups set up afresh from the restored values.
        const Derivatives got = Derivatives_Of_Next_Cycle(h, refined);
        const auto value = [&] { return double(Rigid(h)); };
        Expect_Central_Differences(slots, got, value);
        for (int k = 0; k < 21; ++k) {
            if (k == 13) continue;  // S22 follows from S11 and S33
            float& x = v(1, First_TLS_Slot + k, 1);
            const float keep = x;
            const auto at = [&](float y) {
                x = y;
                Run_Controls.Current_Cycle += 1;
                return value();
            };
            // Central differences at steps 2e-3 and 1e-3, combined (Richardson).
            const auto central = [&](float step) {
                const float up = keep + step, down = keep - step;
                return (at(up) - at(down)) / (double(up) - double(down));
            };
            const double fd = (4.0 * central(1e-3f) - central(2e-3f)) / 3.0;
            x = keep;
            const double sign = k % 3 == 0 ? -1.0 : 1.0;
            EXPECT_NEAR(got.d[first_tls + k], sign * fd, 2e-3 * std::fabs(fd) + 1e-5 * got.scale)
                << "TLS parameter " << k + 1;
        }
        EXPECT_EQ(got.d[first_tls + 13], 0.0);
    }
}
INSTANTIATE_TEST_SUITE_P(Cells, Group_Derivatives, ::testing::Values(0, 1));

// Irf 3 and -4: a stored part joins the atoms' own structure factor. Here the stored part is the
// structure factor of one further atom in general position (f0 = 6, no dispersion in the
// acentric cell, f0'' = 1.7 in the centric one), and the atoms of the phase have f'' != 0:
// the result must be the Friedel average of |F(h)|^2 and |F(-h)|^2 of the direct sum over the
// cell and over the further atom (or |F(h)|^2 for integrated single-crystal data), from the
// refinement's structure factor and from the searches' alike, with the stored parts kept; and
// the refinement's derivatives must be those of that result.
class Stored_Parts : public Rigid_Job, public ::testing::WithParamInterface<int> {
  protected:
    // A free Fe with betas, a free O and a group of two atoms; the slots refined when asked.
    void Build(bool refine) {
        const Cell_Case& c = Cells[GetParam()];
        Phase(c.group, c.lengths, c.angles, true);
        const int fe = Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
        const int o = Add_Atom(1, "O", "O", V(0.31f, 0.08f, 0.22f), 0.9f, 0.8f, 2);
        Betas(fe);
        const int s1 = Group_Origin("S1", "O", 2, 1.0f, V(35, 50, 20), V(0.2f, 0.35f, 0.15f),
                                    V(0.3f, 0.4f, 0.5f), 0);
        const int s2 = Group_Member("S2", "FE", 1, V(1.5f, 1.1f, 0.6f), 0);
        Pattern_Block.Irf(1, 1) = 3;
        if (!refine) return;
        for (int a : {fe, o})
            for (int slot = 1; slot <= 5; ++slot)
                slots.push_back({a, slot, slot <= 3 ? 1e-3f : 1e-2f});
        for (int u = 0; u < 6; ++u) slots.push_back({fe, atom_slot::B11 + u, 5e-4f});
        for (int slot : {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0})
            slots.push_back({s1, slot, 1e-3f});
        for (int slot : {rigid_slot::Theta, rigid_slot::Phi, rigid_slot::Chi})
            slots.push_back({s1, slot, 4e-3f});
        for (int slot = rigid_slot::Coord1; slot <= rigid_slot::Coord3; ++slot)
            slots.push_back({s2, slot, 4e-3f});
        slots.push_back({s2, atom_slot::Biso, 1e-2f});
        slots.push_back({s2, atom_slot::Occ, 1e-2f});
        Refine_Slots(slots);
    }
    std::vector<Refined_Slot> slots;
    bool acentric() const { return GetParam() == 0; }
    // F of the further atom, summed over its images in the cell.
    std::complex<double> Stored(const Vec3& h) const {
        const quarnel::DVec3 r0{{0.37, 0.11, 0.29}};
        std::complex<double> F = 0.0;
        for (const Image& im : Distinct_Images(Phase_Flags.Phase_SpaceGroup(1), r0))
            F += std::polar(1.0, 2.0 * Pi * (h(1) * im.r(1) + h(2) * im.r(2) + h(3) * im.r(3)));
        return F * std::complex<double>(6.0, acentric() ? 0.0 : 1.7);
    }
    void Store(const Vec3& h) const {
        const std::complex<double> F = Stored(h);
        Reflection_Arrays.ASFA(1, 1) = static_cast<float>(F.real());
        Reflection_Arrays.BSFA(1, 1) = static_cast<float>(F.imag());
    }
};

TEST_P(Stored_Parts, JoinTheDirectSumOfTheCell) {
    Build(false);
    ASSERT_EQ(Phase_Flags.Cen(1) == 1, acentric());
    Rigid(V(1, 0, 0));
    // The group atoms stand where the set-up put them for the cycle; their group slots (the
    // origin and CHI share slots with the betas) are not seen by the direct sum.
    for (int iat = 3; iat <= 4; ++iat)
        for (int slot = rigid_slot::P6; slot <= atom_slot::B11 + 5; ++slot)
            Atom_Arrays.xl(iat, slot) = 0.0f;
    const auto searched = [](const Vec3& h) {
        float r = 0.0f;
        Calc_SF_With_Groups(1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1),
                            h, S2_Of(1, h), r);
        return r;
    };
    const std::function<float(const Vec3&)> routines[2] = {Rigid, searched};
    const char* names[2] = {"refinement", "search"};
    for (const Vec3& h : {V(1, 2, 3), V(2, 3, -1), V(-3, 1, 4)}) {
        const Vec3 minus = V(-h(1), -h(2), -h(3));
        const double s2 = S2_Of(1, h);
        const auto f = [&](int iat) { return Species_Factor(iat, s2); };
        const std::complex<double> Fp = Direct_Sum(1, h, s2, f) + Stored(h);
        const std::complex<double> Fm = Direct_Sum(1, minus, s2, f) + Stored(minus);
        const double average = 0.5 * (std::norm(Fp) + std::norm(Fm));
        for (int r = 0; r < 2; ++r) {
            Store(h);
            const float a = Reflection_Arrays.ASFA(1, 1), b = Reflection_Arrays.BSFA(1, 1);
            Pattern_Block.Irf(1, 1) = 3;
            EXPECT_NEAR(routines[r](h), average, 2e-5 * average) << names[r] << " Irf 3";
            Pattern_Block.Irf(1, 1) = -4;
            Pattern_Block.iPow(1, 1) = 2;
            EXPECT_NEAR(routines[r](h), average, 2e-5 * average) << names[r] << " Irf -4, powder";
            Pattern_Block.iPow(1, 1) = 0;
            EXPECT_NEAR(routines[r](h), std::norm(Fp), 2e-5 * average)
                << names[r] << " Irf -4, integrated";
            EXPECT_EQ(Reflection_Arrays.ASFA(1, 1), a) << names[r];
            EXPECT_EQ(Reflection_Arrays.BSFA(1, 1), b) << names[r];
        }
    }
}

TEST_P(Stored_Parts, DerivativesEqualCentralDifferences) {
    Build(true);
    for (const Vec3& h : {V(1, 2, 3), V(-2, 1, 4)}) {
        Store(h);
        const Derivatives got = Derivatives_Of_Next_Cycle(h, refined);
        Expect_Central_Differences(slots, got, [&] { return double(Rigid(h)); });
    }
}
INSTANTIATE_TEST_SUITE_P(Cells, Stored_Parts, ::testing::Values(0, 1));

}  // namespace

namespace {

TEST(Split_Group_Label, PrefixAndNumberOrARefusal) {
    struct Case {
        const char* label;
        bool ok;
        const char* prefix;
        int seq;
    } cases[] = {{"O", true, "O", 0},      {"Ow", true, "Ow", 0},     {"Oxy", true, "Ox", 0},
                 {"O1", true, "O", 1},     {"Cl12", true, "Cl", 12},  {"  Fe3 ", true, "Fe", 3},
                 {"ABC1", false, "", 0},   {"C1A", false, "", 0},     {"1C", false, "", 0}};
    for (const Case& c : cases) {
        std::string prefix = "?";
        int seq = -7;
        EXPECT_EQ(Split_Group_Label(c.label, prefix, seq), c.ok) << c.label;
        if (!c.ok) continue;
        EXPECT_EQ(prefix, c.prefix) << c.label;
        EXPECT_EQ(seq, c.seq) << c.label;
    }
}

TEST(Element_Mass, TheElementOfASpecies) {
    EXPECT_FLOAT_EQ(Element_Mass("O2-"), 16.0f);
    EXPECT_FLOAT_EQ(Element_Mass("CA"), 40.08f);
    EXPECT_FLOAT_EQ(Element_Mass("Fe3+"), 55.85f);
    EXPECT_FLOAT_EQ(Element_Mass("c"), 12.01f);
    EXPECT_FLOAT_EQ(Element_Mass("XX"), 0.0f);
}

// The option and IPG of P6, the TLS blocks of 21 slots from the first further phase parameter,
// and S22 written back as -(S11 + S33).
TEST_F(Rigid_Job, OptionsAndTLSBlocksOfTheSetUp) {
    Phase("P 1", V(5, 6, 7), V(90, 100, 90), false);
    const Vec3 a0 = V(0, 0, 0), o = V(0.1f, 0.2f, 0.3f), c = V(1, 0.5f, 0.5f);
    const int g1 = Group_Origin("A1", "O", 2, 0.0f, a0, o, c, 0);
    const int g2 = Group_Origin("B1", "O", 2, 1.01f, a0, o, c, 0);
    Group_Member("B2", "FE", 1, V(1.5f, 0.5f, 0.5f), 0);
    const int g3 = Group_Origin("C1", "O", 2, -5.0f, a0, o, c, 0);
    const int g4 = Group_Origin("D1", "O", 2, 5.0f, a0, o, c, 0);
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    for (int k = 0; k < 42; ++k) v(1, First_TLS_Slot + k, 1) = 0.001f * (k + 1);
    Setup_Rigid_Groups(1, 1, Phase_Flags.Nat(1), 0);
    ASSERT_EQ(Rigid_Group_Count(), 4);
    EXPECT_EQ(Group_Of_Number(1).Option, 1);
    EXPECT_EQ(Atom_Arrays.xl(g1, rigid_slot::P6), 1.0f);
    EXPECT_EQ(Group_Of_Number(2).Option, 1);
    EXPECT_EQ(Group_Of_Number(2).IPG, 1);
    EXPECT_NEAR(Group_Of_Number(2).Mass, 16.0 + 55.85, 1e-4);
    EXPECT_EQ(Group_Of_Number(3).Option, -5);
    EXPECT_EQ(Group_Of_Number(4).Option, 5);
    EXPECT_EQ(Group_Of_Number(3).TLS_Slot, 98);
    EXPECT_EQ(Group_Of_Number(4).TLS_Slot, 119);
    for (int first : {98, 119}) {
        const float s11 = v(1, first + 12, 1), s33 = v(1, first + 14, 1);
        EXPECT_FLOAT_EQ(v(1, first + 13, 1), -(s11 + s33));
    }
    EXPECT_FLOAT_EQ(static_cast<float>(Group_Of_Number(4).T[0]), 0.022f);
    EXPECT_EQ(Atom_Rigid_Group(g2 + 1), 2);
    EXPECT_EQ(Atom_Rigid_Group(g3), 3);
    EXPECT_EQ(Atom_Rigid_Group(g4), 4);
}

// Each bad group stops the run with its text; none leaves a number that is not finite.
TEST_F(Rigid_Job, BadGroupsStopTheRun) {
    const Vec3 a0 = V(0, 0, 0), o = V(0.1f, 0.2f, 0.3f), c = V(1, 0.5f, 0.5f);
    Expect_Stops({
        {"option 7", [&] { Group_Origin("T1", "O", 2, 7.0f, a0, o, c, 0); },
         "abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
        {"prefix", [&] { Group_Origin("T1", "O", 2, 1.0f, a0, o, c, 0); Group_Member("O2", "O", 2, c, 0); },
         "Atoms in a group must have the same label"},
        {"member first", [&] { Group_Member("T2", "O", 2, c, 0); },
         "Atoms in a group must have the same label"},
        {"label", [&] { Group_Member("ABC1", "O", 2, c, 0); },
         "Atoms in a group must have the same label"},
        {"mass", [&] { Group_Origin("T1", "XX", 2, 1.01f, a0, o, c, 0); }, "Problem with IPG=1 option"},
        {"91 groups",
         [&] {
             for (int k = 0; k < 91; ++k) Group_Origin("T1", "O", 2, 1.0f, a0, o, c, 0);
         },
         "Number of groups greater than maximum:  90"},
        {"satellite", [&] { Group_Origin("T1", "O", 2, 2.0f, a0, o, c, 0); },
         "Satellite group without ref. group"},
        {"molecule", [&] { Group_Origin("T1", "O", 2, 4.0f, a0, o, c, 0); },
         "A molecule given by a Z-matrix cannot be placed"},
        // Two members of one place, and a bond of length zero to the group's centre atom; in
        // Cartesian coordinates too.
        {"coincident members",
         [&] {
             Group_Origin("T1", "O", 2, 1.0f, a0, o, V(0, 0, 0), 0);
             Group_Member("T2", "O", 2, c, 0);
             Group_Member("T3", "O", 2, c, 0);
         },
         "Atoms of a rigid group at the same place (a bond of length zero): T2 and T3 of phase 1"},
        {"zero-length bond",
         [&] {
             Group_Origin("T1", "O", 2, 1.0f, a0, o, V(0, 0, 0), 0);
             Group_Member("T2", "O", 2, V(0, 0.5f, 0.5f), 0);
         },
         "Atoms of a rigid group at the same place (a bond of length zero): T1 and T2 of phase 1"},
        {"Cartesian members",
         [&] {
             Group_Origin("T1", "O", 2, 5.0f, a0, o, V(0.3f, 0.2f, 0.1f), 1);
             Group_Member("T2", "O", 2, V(0.3f, 0.2f, 0.1f), 1);
         },
         "Atoms of a rigid group at the same place (a bond of length zero): T1 and T2 of phase 1"},
    });
    // 90 groups are accepted.
    SetUp();
    Phase("P 1", V(5, 6, 7), V(90, 100, 90), false);
    for (int k = 0; k < 90; ++k) Group_Origin("T1", "O", 2, 1.0f, a0, o, c, 0);
    EXPECT_NO_THROW(Rigid(V(1, 2, 3)));
    EXPECT_EQ(Rigid_Group_Count(), 90);
}

// An atom of zero occupancy: a finite result and an occupancy derivative that is the atom's
// contribution per unit occupancy.
TEST_F(Rigid_Job, ZeroOccupancyGivesFiniteDerivatives) {
    Phase("P 21 21 21", V(7.1f, 8.3f, 9.2f), V(90, 90, 90), false);
    Group_Origin("T1", "FE", 1, 1.0f, V(20, 30, 40), V(0.1f, 0.2f, 0.3f), V(1.1f, 0.5f, 0.5f), 0);
    const int o = Group_Member("T2", "O", 2, V(1.3f, 1.0f, 2.0f), 0);
    Atom_Arrays.xl(o, atom_slot::Occ) = 0.0f;
    Refine(o, atom_slot::Occ);
    Clear_Deriv();
    const float r = Rigid(V(1, 2, 3));
    EXPECT_TRUE(std::isfinite(r));
    const double d = Parameter_Arrays.DERIV(1);
    ASSERT_TRUE(std::isfinite(d));
    const auto value = [&] { return double(Rigid(V(1, 2, 3))); };
    EXPECT_NEAR(d, Slot_Difference(o, atom_slot::Occ, 1e-2f, value), 1e-3 * std::fabs(d) + 1e-6);
}

}  // namespace

namespace {

// The .ort file of each phase, written at its first structure factor and closed: ATOM and BETA
// lines of its free atoms (their betas) and TLS atoms (2 pi^2 M U M': with T = 0.01 I and L = S = 0
// on a = 5, b = 6, c = 7, diagonal 2 pi^2 0.01 / a^2 = 0.0078957, / b^2 = 0.0054831, / c^2 =
// 0.0040284); other group atoms get none. Every phase has a file of its own.
TEST_F(Rigid_Job, EachPhaseWritesItsOrtFileOnce) {
    console_test::Scratch_Directory scratch;
    Run_File_Names(0) = "abc";
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), false);
    const int fe = Add_Atom(1, "Fe", "FE", V(0.125f, 0.25f, 0.5f), 0.5f, 1.0f, 1);
    Betas(fe);
    Group_Origin("T1", "O", 2, 5.0f, V(0, 0, 0), V(0.1f, 0.2f, 0.3f), V(0, 0, 0), 0);
    Group_Origin("S1", "O", 2, 1.0f, V(0, 0, 0), V(0.4f, 0.2f, 0.3f), V(0, 0, 0), 0);
    for (int k = 0; k < 3; ++k) Phase_Pattern_Params.Phase_Param_Values(1, First_TLS_Slot + k, 1) = 0.01f;
    Rigid(V(1, 2, 3));
    const std::vector<std::string> want = {
        "ATOM      FE 1 0.12500 0.25000 0.50000",
        "BETA      FE 1  0.00400 0.00300 0.00200 0.00060-0.00040 0.00030",
        "ATOM      O  2 0.10000 0.20000 0.30000",
        "BETA      O  2  0.00790 0.00548 0.00403 0.00000 0.00000 0.00000"};
    EXPECT_EQ(console_test::File_Lines("abc1.ort"), want);
    // Not rewritten by later structure factors of the run.
    console_test::Write_File("abc1.ort", "kept\n");
    Run_Controls.Current_Cycle += 1;
    Rigid(V(1, 0, 0));
    EXPECT_EQ(console_test::Read_File("abc1.ort"), "kept\n");
    // A second phase of rigid groups writes abc2.ort.
    Set_Phase(2, "P 1", V(5, 6, 7), V(90, 90, 90), 4);
    const int o = Add_Atom(2, "O", "O", V(0.5f, 0.5f, 0.5f), 0.5f, 1.0f, 2);
    float r = 0.0f;
    Apply_Rigid_Groups(1, 1, 2, 1, 1, o - 1, 1, V(1, 0, 0), 0.01f, r);
    EXPECT_EQ(console_test::File_Lines("abc2.ort"),
              (std::vector<std::string>{"ATOM      O  1 0.50000 0.50000 0.50000",
                                        "BETA      O  1  0.00000 0.00000 0.00000 0.00000 0.00000 0.00000"}));
    Run_File_Names(0) = "";
}

}  // namespace

namespace {

// A free atom with P7 = 1 gives Uij: U = 0.01 I becomes betas whose exponent h' beta h' is
// 8 pi^2 0.01 s^2 (0.028795 for h = (1, 0, 2) on a, b, c = 5, 6, 7, beta = 100), once; P7 is then 0.
// Only U11 in an orthogonal cell gives beta11 = 2 pi^2 U11 / a^2 alone. A P7 of 2 stops the run.
TEST_F(Rigid_Job, FreeAtomUijBecomeBetasOnce) {
    Phase("P 1", V(5, 6, 7), V(90, 100, 90), false);
    const int a = Add_Atom(1, "Fe", "FE", V(0.1f, 0.2f, 0.3f), 0.0f, 1.0f, 0);
    for (int k = 0; k < 3; ++k) Atom_Arrays.xl(a, atom_slot::B11 + k) = 0.01f;
    Atom_Arrays.xl(a, 7) = 1.0f;
    Atom_Arrays.N_t(a) = 2;
    const Vec3 h = V(1, 0, 2);
    EXPECT_NEAR(Rigid(h), std::exp(-2 * 0.028795), 1e-5);
    EXPECT_EQ(Atom_Arrays.xl(a, 7), 0.0f);
    EXPECT_EQ(Run_Controls.Dum, 1);
    const float b11 = Atom_Arrays.xl(a, atom_slot::B11);
    Run_Controls.Current_Cycle += 1;
    Rigid(h);
    EXPECT_EQ(Atom_Arrays.xl(a, atom_slot::B11), b11);

    SetUp();
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), false);
    const int b = Add_Atom(1, "Fe", "FE", V(0.1f, 0.2f, 0.3f), 0.0f, 1.0f, 0);
    Atom_Arrays.xl(b, atom_slot::B11) = 0.01f;
    Atom_Arrays.xl(b, 7) = 1.0f;
    Rigid(h);
    EXPECT_NEAR(Atom_Arrays.xl(b, atom_slot::B11), 2 * Pi * Pi * 0.01 / 25, 1e-7);
    for (int u = 1; u < 6; ++u) EXPECT_NEAR(Atom_Arrays.xl(b, atom_slot::B11 + u), 0.0f, 1e-9f);

    SetUp();
    Phase("P 1", V(5, 6, 7), V(90, 90, 90), false);
    const int c = Add_Atom(1, "Fe", "FE", V(0.1f, 0.2f, 0.3f), 0.0f, 1.0f, 0);
    Atom_Arrays.xl(c, atom_slot::B11) = 0.01f;
    Atom_Arrays.xl(c, 7) = 2.0f;
    try {
        Rigid(h);
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& e) {
        EXPECT_NE(std::string(e.what()).find("Error in converting atomic temperature factors"),
                  std::string::npos);
    }
}

}  // namespace
