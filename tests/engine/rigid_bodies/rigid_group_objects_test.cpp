// Objects (atoms whose type names a form factor: spheres, shells, ellipsoids, anomalous scatterers)
// in phases of rigid groups: free objects as the crystal routine gives them, a sphere placed by a
// group against its closed form, and every derivative against a central difference.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/structure/structure_test_support.h"
#include "rigid_group_job.h"

namespace {

using namespace engine;
using namespace sf_test;
using namespace rigid_test;

using Objects_Job = Rigid_Group_Job;

// A free object of the phase (species -1, so its f' and f'' are those of species 1) with its
// form-factor parameters FF1, FF2, ... from slot 19.
int Free_Object(const char* typ, const Vec3& r, const std::vector<float>& ff, int n_t = 4) {
    const int a = Add_Atom(1, typ, typ, r, 0.4f, 0.9f, -1);
    Atom_Arrays.N_t(a) = n_t;
    for (std::size_t k = 0; k < ff.size(); ++k)
        Atom_Arrays.xl(a, Form_Factor_Slot(static_cast<int>(k) + 1)) = ff[k];
    return a;
}

// A spherical shell, an anomalous scatterer, a sphere and an ellipsoid of three shells turned by
// its three angles (FF8 to FF10), the last with betas (N_t 5); beside them an iron atom.
void Objects() {
    Free_Object("SPHS", V(0.11f, 0.23f, 0.31f), {1.3f, 0.7f});
    Free_Object("ANOM", V(0.32f, 0.61f, 0.12f), {-0.8f, 2.2f});
    Free_Object("SPHE", V(0.71f, 0.13f, 0.43f), {0.9f, 0.6f, 1.0f});
    const int e =
        Free_Object("ELLI", V(0.22f, 0.84f, 0.62f),
                    {0.6f, 0.9f, 1.2f, 1.3f, 0, 0, 0, 0.4f, 0.7f, 0.2f, 1.0f, -0.3f, 0.2f}, 5);
    const float b[6] = {0.004f, 0.003f, 0.002f, 0.0006f, -0.0004f, 0.0003f};
    for (int k = 0; k < 6; ++k) Atom_Arrays.xl(e, atom_slot::B11 + k) = b[k];
    Add_Atom(1, "Fe", "FE", V(0.13f, 0.27f, 0.41f), 0.5f, 1.0f, 1);
}

class Free_Objects : public Objects_Job, public ::testing::WithParamInterface<int> {};

// Labels without digits are free atoms, objects among them: result, A, B and the derivatives of
// every refined slot (form-factor parameters included) as the crystal routine gives them.
TEST_P(Free_Objects, AgreeWithTheCrystalRoutine) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles, true);
    Objects();
    const int slots_of[4][8] = {
        {1, 4, 5, 19, 20}, {2, 3, 19, 20}, {1, 19, 20}, {2, 19, 21, 22, 26, 29, 13, 16}};
    for (int a = 1; a <= 4; ++a)
        for (int s : slots_of[a - 1])
            if (s != 0) Refine(a, s, s % 2 ? 1.0f : -1.0f);
    Expect_As_The_Crystal_Routine({V(1, 0, 2), V(2, 3, -1), V(-3, 1, 4)}, refined);
}
INSTANTIATE_TEST_SUITE_P(Cells, Free_Objects, ::testing::Values(0, 1));

// A sphere (FF1 radius R, FF2 contrast K, FF3 kind 1) placed by a group in P 1: the group's first
// atom, oxygen, at the origin o, the sphere at o + (0, 0, r)/c (THETA = PHI = CHI = 0, internal
// theta 0). Its amplitude is K Phi(Q R) with Phi(x) = 3 (sin x - x cos x) / x^3, Q = 4 pi s, so
// F = f_O w_O e^(2 pi i h.o) + K Phi w_S e^(2 pi i h.(o + (0, 0, r/c))), w = Occ exp(-B s^2).
TEST_F(Objects_Job, SpherePlacedByAGroupHasItsClosedForm) {
    Phase("P 1", V(6, 7, 8), V(90, 90, 90), false);
    const Vec3 o = V(0.1f, 0.2f, 0.3f);
    Group_Origin("T1", "O", 2, 1.0f, V(0, 0, 0), o, V(0, 0, 0), 0);
    const int s = Group_Member("T2", "SPHE", -1, V(1.6f, 0, 0), 0, 0.7f);
    for (int k = 1; k <= 3; ++k)
        Atom_Arrays.xl(s, Form_Factor_Slot(k)) = std::vector<float>{0.8f, 2.5f, 1.0f}[k - 1];
    const Vec3 h = V(1, 2, 3);
    const double s2 = S2_Of(1, h), x = 4 * Pi * std::sqrt(s2) * 0.8;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    const double w_o = 1.0 * std::exp(-0.6 * s2), w_s = 0.9 * std::exp(-0.7 * s2);
    const double t_o = 2 * Pi * (1 * 0.1 + 2 * 0.2 + 3 * 0.3), t_s = t_o + 2 * Pi * 3 * 1.6 / 8;
    const std::complex<double> F =
        Species_Factor(1, s2) * w_o * std::polar(1.0, t_o) + 2.5 * phi * w_s * std::polar(1.0, t_s);
    EXPECT_NEAR(Rigid(h), std::norm(F), 1e-5 * std::norm(F));
    EXPECT_NEAR(Atom_Arrays.xl(s, 3), 0.3f + 1.6f / 8, 1e-6f);
}

// Every derivative against a central difference: the free objects (positions, B, Occ, their
// form-factor parameters and the ellipsoid's betas) and a sphere in a group, whose position
// moves with the group's origin, angles and its internal coordinates.
class Object_Derivatives : public Objects_Job, public ::testing::WithParamInterface<int> {};

TEST_P(Object_Derivatives, EqualCentralDifferences) {
    const Cell_Case& c = Cells[GetParam()];
    Phase(c.group, c.lengths, c.angles, true);
    Objects();
    std::vector<Refined_Slot> slots;
    const auto add = [&](int a, std::initializer_list<int> ss, float step, const char* what) {
        for (int s : ss) slots.push_back({a, s, step, what});
    };
    add(1, {1, 2, 3, 19, 20}, 1e-3f, "shell");
    add(1, {4, 5}, 1e-2f, "shell");
    add(2, {1, 3, 19, 20}, 1e-3f, "anomalous");
    add(2, {5}, 1e-2f, "anomalous");
    add(3, {2, 19, 20}, 1e-3f, "sphere");
    add(4, {1, 19, 20, 21, 22, 29, 30, 31}, 1e-3f, "ellipsoid");
    add(4, {26, 27, 28}, 2e-3f, "ellipsoid angle");
    add(4, {13, 16, 18}, 2e-3f, "ellipsoid beta");
    const int t1 = Group_Origin("T1", "O", 2, 1.0f, V(35, 50, 20), V(0.2f, 0.35f, 0.15f),
                                V(0.3f, 0.4f, 0.5f), 0);
    const int t2 = Group_Member("T2", "SPHE", -1, V(1.5f, 1.1f, 0.6f), 0);
    for (int k = 1; k <= 3; ++k)
        Atom_Arrays.xl(t2, Form_Factor_Slot(k)) = std::vector<float>{0.9f, 1.7f, 1.0f}[k - 1];
    add(t1, {rigid_slot::X0, rigid_slot::Y0, rigid_slot::Z0}, 1e-3f, "group origin");
    add(t1, {rigid_slot::Theta, rigid_slot::Phi, rigid_slot::Chi}, 4e-3f, "group angle");
    add(t2, {rigid_slot::Coord1, rigid_slot::Coord2, rigid_slot::Coord3}, 4e-3f, "sphere in group");
    add(t2, {atom_slot::Biso, atom_slot::Occ}, 1e-2f, "sphere in group");
    Refine_Slots(slots);
    for (const Vec3& h : {V(1, 2, 3), V(-2, 1, 4)}) {
        const Derivatives got = Derivatives_Of_Next_Cycle(h, refined);
        Expect_Central_Differences(slots, got, [&] { return double(Rigid(h)); });
    }
}
INSTANTIATE_TEST_SUITE_P(Cells, Object_Derivatives, ::testing::Values(0, 1));

}  // namespace
