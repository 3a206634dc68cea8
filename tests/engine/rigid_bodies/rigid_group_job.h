// Test helper of the rigid-group structure-factor tests: phase 1 of rigid groups (kind 4) with
// iron and oxygen X-ray species, the atoms that open and fill a group, the refinement's structure
// factor, and the check of its derivatives against central differences of a slot.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/structure/crystal_sf.h"
#include "engine/structure/structure_test_support.h"

namespace rigid_test {

using quarnel::Vec3;
using sf_test::V;

constexpr double Pi = 3.141592653589793;
inline constexpr float Fe_a[4] = {11.77f, 7.36f, 3.52f, 2.30f},
                       Fe_b[4] = {4.76f, 0.31f, 15.35f, 76.88f};
inline constexpr float O_a[4] = {3.05f, 2.29f, 1.55f, 0.87f},
                       O_b[4] = {13.28f, 5.70f, 0.32f, 32.91f};

// Phase 1 of kind 4 in the cell, with the cell's matrices where the run set-up puts them; species
// 1 iron and 2 oxygen with the given f''.
inline void Set_Group_Phase(std::string_view group, const Vec3& lengths, const Vec3& angles,
                            float fe_fpp, float o_fpp) {
    using namespace engine;
    sf_test::Set_Phase(1, group, lengths, angles, 4);
    const auto& cell = Phase_Flags.Phase_Cell(1);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            Phase_Flags.Phase_Cr_Orth(1, i, j) = cell.Cr_Orth_cel(i, j);
            Phase_Flags.Phase_Orth_Cr(1, i, j) = cell.Orth_Cr_cel(i, j);
        }
    sf_test::Set_Xray_Species(1, "fe", Fe_a, Fe_b, 1.04f, -1.2f, fe_fpp, 26.0f);
    sf_test::Set_Xray_Species(2, "o", O_a, O_b, 0.25f, 0.05f, o_fpp, 8.0f);
    Pattern_Block.Jtyp(1, 1) = 0;
}

// The species' f + i f'' at s2, from the coefficients of Set_Group_Phase.
inline std::complex<double> Species_Factor(int iat, double s2) {
    using namespace engine;
    const int sp = Atom_Arrays.Atom_Species(iat, 1);
    const float* a = sp == 1 ? Fe_a : O_a;
    const float* b = sp == 1 ? Fe_b : O_b;
    double f = sp == 1 ? 1.04 - 1.2 : 0.25 + 0.05;
    for (int k = 0; k < 4; ++k) f += a[k] * std::exp(-b[k] * s2);
    return {f, Pattern_Block.Scatt_Value2(sp, 1)};
}

// The acentric and the centric cell the derivative tests run on.
struct Cell_Case {
    const char* group;
    Vec3 lengths, angles;
};
inline const Cell_Case Cells[] = {{"P 21 21 21", V(7.1f, 8.3f, 9.2f), V(90, 90, 90)},
                                  {"P 1 21/c 1", V(5.0f, 6.0f, 7.0f), V(90, 100, 90)}};

// A refined slot of an atom, the step of its central difference, and what it is (for the
// failure message).
struct Refined_Slot {
    int iat, slot;
    float step;
    const char* name = nullptr;
};

// A phase's atoms that the set-up refuses, and the text its stop of the run gives.
struct Stop_Case {
    const char* name;
    std::function<void()> atoms;
    const char* stop;
};

class Rigid_Group_Job : public sf_test::Structure_Job {
  protected:
    void SetUp() override {
        using namespace engine;
        Structure_Job::SetUp();
        // Room for the derivative table's parameters.
        Deallocate_Refinement_Arrays();
        Dimensions = {1, 400, 40, 200, 8};
        Allocate_Refinement_Arrays();
        Reset_Rigid_Groups();
        Run_Controls.Current_Cycle = 1;
        // No .ort file in the working directory from the job a run before left named.
        Run_File_Names(0) = "";
    }
    // The group phase in the cell; anomalous: f'' of 3.1 for iron and 0.03 for oxygen, else 0.
    void Phase(std::string_view group, const Vec3& lengths, const Vec3& angles,
               bool anomalous = false) {
        Set_Group_Phase(group, lengths, angles, anomalous ? 3.1f : 0.0f, anomalous ? 0.03f : 0.0f);
    }
    int refined = 0;
    void Refine(int iat, int slot, float code = 1.0f) {
        engine::Atom_Arrays.xl_Number(iat, slot) = ++refined;
        engine::Atom_Arrays.xl_Code(iat, slot) = code;
        engine::Run_Controls.Num_Refined_Params = refined;
    }
    // The atoms of each case, in a fresh job on a P 1 phase, stop the run at the refinement's
    // structure factor with the case's text.
    void Expect_Stops(const std::vector<Stop_Case>& cases);
    // Every slot in turn, the code +1 on an odd slot and -1 on an even one, so that the
    // derivatives carry both signs.
    void Refine_Slots(const std::vector<Refined_Slot>& slots) {
        for (const Refined_Slot& s : slots) Refine(s.iat, s.slot, (s.slot % 2) ? 1.0f : -1.0f);
    }
};

// The origin atom of a group: option p6, angles in degrees, origin and its internal coordinates.
inline int Group_Origin(std::string_view label, std::string_view typ, int species, float p6,
                        const Vec3& angles, const Vec3& origin, const Vec3& coords, int kind = 0) {
    using namespace engine;
    const int a = sf_test::Add_Atom(1, label, typ, V(0, 0, 0), 0.6f, 1.0f, species);
    auto& x = Atom_Arrays.xl;
    x(a, rigid_slot::P6) = p6;
    x(a, rigid_slot::Theta) = static_cast<float>(angles(1) * Pi / 180);
    x(a, rigid_slot::Phi) = static_cast<float>(angles(2) * Pi / 180);
    x(a, rigid_slot::Chi) = static_cast<float>(angles(3) * Pi / 180);
    for (int k = 0; k < 3; ++k) {
        x(a, rigid_slot::X0 + k) = origin(k + 1);
        x(a, rigid_slot::Coord1 + k) = coords(k + 1);
    }
    Atom_Arrays.Mag(a) = kind;
    return a;
}

// A further atom of the group opened last: its internal coordinates.
inline int Group_Member(std::string_view label, std::string_view typ, int species,
                        const Vec3& coords, int kind = 0, float biso = 0.8f) {
    using namespace engine;
    const int a = sf_test::Add_Atom(1, label, typ, V(0, 0, 0), biso, 0.9f, species);
    for (int k = 0; k < 3; ++k) Atom_Arrays.xl(a, rigid_slot::Coord1 + k) = coords(k + 1);
    Atom_Arrays.Mag(a) = kind;
    return a;
}

// A structure factor (one of the routines of a common argument list) of phase 1 at h, its
// reflection the first of pattern 1.
template <class Routine>
float Of_Phase_1(Routine routine, const Vec3& h) {
    using namespace engine;
    float r = 0.0f;
    routine(1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1), h,
            sf_test::S2_Of(1, h), r);
    return r;
}

// The refinement's structure factor of phase 1 at h.
inline float Rigid(const Vec3& h) {
    return Of_Phase_1(engine::Apply_Rigid_Groups, h);
}

inline void Clear_Deriv() {
    using engine::Parameter_Arrays;
    for (int k = 1; k <= Parameter_Arrays.DERIV.extent(1); ++k) Parameter_Arrays.DERIV(k) = 0.0f;
}

// The crystal routine's structure factor of phase 1 at h, on the same atoms.
inline float Crystal(const Vec3& h) {
    return Of_Phase_1(engine::Calc_Crystal_SF, h);
}

// At each h the refinement's structure factor of phase 1 gives the result, A, B and the
// derivatives of the `refined` parameters that the crystal routine gives (a new cycle each, so
// that cached shapes are formed again).
inline void Expect_As_The_Crystal_Routine(const std::vector<Vec3>& reflections, int refined) {
    using namespace engine;
    for (const Vec3& h : reflections) {
        Run_Controls.Current_Cycle += 1;
        Clear_Deriv();
        const float want = Crystal(h);
        const float a = Reflection_Arrays.ASFA(1, 1), b = Reflection_Arrays.BSFA(1, 1);
        std::vector<float> d(refined + 1);
        for (int k = 1; k <= refined; ++k) d[k] = Parameter_Arrays.DERIV(k);
        Clear_Deriv();
        const float got = Rigid(h);
        EXPECT_NEAR(got, want, 1e-5 * want);
        EXPECT_NEAR(Reflection_Arrays.ASFA(1, 1), a, 1e-5 * std::hypot(a, b));
        EXPECT_NEAR(Reflection_Arrays.BSFA(1, 1), b, 1e-5 * std::hypot(a, b));
        double scale = 0;
        for (int k = 1; k <= refined; ++k) scale = std::max(scale, std::fabs(double(d[k])));
        for (int k = 1; k <= refined; ++k)
            EXPECT_NEAR(Parameter_Arrays.DERIV(k), d[k], 1e-5 * scale) << "parameter " << k;
    }
}

inline void Rigid_Group_Job::Expect_Stops(const std::vector<Stop_Case>& cases) {
    for (const Stop_Case& k : cases) {
        SetUp();
        Phase("P 1", V(5, 6, 7), V(90, 100, 90));
        k.atoms();
        try {
            Rigid(V(1, 2, 3));
            ADD_FAILURE() << k.name << ": no stop";
        } catch (const engine::Run_Stop& e) {
            EXPECT_NE(std::string(e.what()).find(k.stop), std::string::npos)
                << k.name << ": " << e.what();
        }
    }
}

// The derivatives of the refined parameters (d[k] that of parameter k) and the largest of them
// in size.
struct Derivatives {
    std::vector<double> d;
    double scale = 0;
};

// The refinement's derivatives at h, the groups set up afresh in a new cycle.
inline Derivatives Derivatives_Of_Next_Cycle(const Vec3& h, int refined) {
    using engine::Parameter_Arrays;
    Clear_Deriv();
    engine::Run_Controls.Current_Cycle += 1;
    Rigid(h);
    Derivatives got{std::vector<double>(refined + 1), 0.0};
    for (int k = 1; k <= refined; ++k) {
        got.d[k] = Parameter_Arrays.DERIV(k);
        got.scale = std::max(got.scale, std::fabs(got.d[k]));
    }
    return got;
}

// The derivative of each slot (parameter i + 1 for slots[i], refined in that order) equals the
// central difference of `value` by it, the sign of its code taken off: within 1e-3 of the
// difference and 1e-5 of the largest derivative.
inline void Expect_Central_Differences(const std::vector<Refined_Slot>& slots,
                                       const Derivatives& got,
                                       const std::function<double()>& value) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Refined_Slot& s = slots[i];
        const double sign = engine::Atom_Arrays.xl_Code(s.iat, s.slot) < 0 ? -1.0 : 1.0;
        const double fd = sign * sf_test::Slot_Difference(s.iat, s.slot, s.step, value);
        EXPECT_NEAR(got.d[i + 1], fd, 1e-3 * std::fabs(fd) + 1e-5 * got.scale)
            << (s.name ? std::string(s.name) + " " : std::string()) << "atom " << s.iat << " slot "
            << s.slot;
    }
}

}  // namespace rigid_test
