// Every refined slot's derivative against a central finite difference of the same routine, for
// each phase kind, with the codeword multiplier rules: the nuclear routines take only the sign
// of the multiplier, the magnetic ones the multiplier itself.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/structure/crystal_sf.h"
#include "engine/structure/magnetic_basis_sf.h"
#include "engine/structure/magnetic_sf.h"
#include "engine/structure/modulated_sf.h"
#include "engine/structure/structure_test_support.h"
#include "symmetry/symmetry_reference.h"

namespace {

using namespace engine;
using namespace sf_test;

// Each list holds seven numbers because Set_Magnetic_Species takes the coefficients as one plain
// array in this fixed order.
const float Mn3_j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};
// The four amplitudes go with the four exponents by index. With the constant 1.04 that
// Xray_Species passes, the amplitudes add up to 11.77 + 7.36 + 3.52 + 2.30 + 1.04 = 25.99, close
// to the 26.0 passed last. Keep that balance when changing one of them.
const float Fe_a[4] = {11.77f, 7.36f, 3.52f, 2.30f}, Fe_b[4] = {4.76f, 0.31f, 15.35f, 76.88f};
// As for iron: 3.05 + 2.29 + 1.55 + 0.87 and the constant 0.25 give 8.01, close to the 8.0 passed
// last.
const float O_a[4] = {3.05f, 2.29f, 1.55f, 0.87f}, O_b[4] = {13.28f, 5.70f, 0.32f, 32.91f};

// One refined quantity: the 1-based atom and the second index of Atom_Arrays.xl. The step serves
// twice, as half the span of the finite difference and as the divisor of the rounding floor in the
// tolerance, so a shorter step also loosens the check.
struct Slot {
    int iat;
    int slot;
    float step;
};

// A case is a recipe that the test runs in a fixed order: setup fills the engine's arrays, the
// slots get parameter numbers, then value is called once for the derivatives and again for the
// differences. The value closure must therefore read its state from the engine's arrays at each
// call and have no effect that changes the next result. A slot's place in the list, counted from
// 1, is its parameter number.
struct Case {
    std::string name;
    std::function<void()> setup;
    std::function<float()> value;
    std::vector<Slot> slots;
    bool magnetic = false;
};

// The multipliers given to the refined slots in turn: signs and sizes other than 1, as the
// constraints of special positions (2x) and shared sites give them. The derivative by a
// parameter is its slot's multiplier times the derivative by the slot's value, in every kind.
constexpr float Multipliers[] = {1.0f, -1.0f, 2.5f, -0.5f};

// The integer parameter indexes Case_Names and the vector from Cases() alike, so both must keep
// the same order.
class Slot_Derivatives : public Structure_Job, public ::testing::WithParamInterface<int> {};

// Fills species 1 and 2, the numbers the atoms name in the last argument of Add_Atom. Jtyp is set
// to 0 here and to 1 in the magnetic setups, so a setup uses one or the other.
void Xray_Species() {
    Set_Xray_Species(1, "fe", Fe_a, Fe_b, 1.04f, -1.2f, 3.1f, 26.0f);
    Set_Xray_Species(2, "o", O_a, O_b, 0.25f, 0.05f, 0.03f, 8.0f);
    Pattern_Block.Jtyp(1, 1) = 0;
}

// Writes slots 13 to 18 in the order 11, 22, 33, 12, 13, 23. It also sets the atom's type to 2,
// overwriting what was there: a caller that needs another type has to set it again afterwards, as
// the magnetic setups do.
void Betas(int iat, float scale) {
    const float b[6] = {0.004f, 0.003f, 0.002f, 0.0006f, -0.0004f, 0.0003f};
    for (int k = 0; k < 6; ++k) Atom_Arrays.xl(iat, 13 + k) = scale * b[k];
    Atom_Arrays.N_t(iat) = 2;
}

// Gives the same step to each listed slot, so a case that needs several steps is put together from
// several calls.
std::vector<Slot> Slots(int iat, std::initializer_list<int> list, float step) {
    std::vector<Slot> s;
    for (int k : list) s.push_back({iat, k, step});
    return s;
}

// Adding at the end keeps the numbers of the slots already listed. In the first case atom 1 takes
// parameters 1 to 11 (slots 1 to 5, then 13 to 18) and atom 2 takes 12 to 16.
void Append(std::vector<Slot>& a, const std::vector<Slot>& b) {
    a.insert(a.end(), b.begin(), b.end());
}

// The operator count, atom count and centric code are read from Phase_Flags when called, not when
// the case is built, so one helper fits phases of any size that setup leaves behind.
float Nuclear(const Vec3& h) {
    float r = 0.0f;
    Calc_Crystal_SF(1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1), h,
                    S2_Of(1, h), r);
    return r;
}

// A magnetic phase of a single set: the proper parts of the reduced operators with the given
// time reversals.
void Magnetic_Phase(std::string_view group, int jbt, const std::vector<int>& tr) {
    // Set_Phase comes first: the operator count and the space group record used below belong to
    // the phase it sets. The vector tr is indexed without a check and needs one entry for each of
    // the Nsym operators, four in the groups used here.
    Set_Phase(1, group, V(5.1f, 6.3f, 7.2f), V(90, 90, 90), jbt);
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
    Phase_Flags.Lattice_Factor(1) = 1.0f;
    Phase_Flags.Lattice_Factor_Sq(1) = 1;
    Phase_Flags.MagMat(1) = 1;
    // The sign of the code marks an improper rotation. Taking the absolute value keeps the proper
    // part, and the time reversal then supplies the sign: a code of -3 with tr = -1 is stored as
    // -3, with tr = 1 as 3.
    for (int k = 1; k <= Phase_Flags.Nsym(1); ++k) {
        int code = 0;
        quarnel::Find_Ref_Rotation(g.Operators(k).Rotation, 1, 36, code);
        Phase_Flags.Mag_Op_Rotation(1, 1, k) = std::abs(code) * tr[k - 1];
        // A different phase for each operator, 0.05, 0.10, 0.15 and 0.20 for four of them, so that
        // the operators do not share one common phase factor.
        Phase_Flags.Mag_Op_Phase(1, 1, k) = 0.05f * k;
    }
    Set_Magnetic_Species(1, "MMN3", Mn3_j0);
    Pattern_Block.Jtyp(1, 1) = 1;
}

// Values go to consecutive slots from 6 on: the first of {2.0, -1.0, 0.5, 0.3, 1.2, -0.4, 0.17}
// lands in slot 6 and the last in slot 12. More than seven would run into the betas from slot 13.
// Species 1 must be the magnetic one, so Magnetic_Phase runs first.
int Magnetic_Atom(const Vec3& r, const std::vector<float>& slots_6_12) {
    const int iat = Add_Atom(1, "Mn", "MMN3", r, 0.4f, 0.9f, 1);
    Atom_Arrays.Atom_Mag_Species(iat, 1) = 1;
    Atom_Arrays.N_t(iat) = 1;
    Atom_Arrays.Mag(iat) = 1;
    for (std::size_t k = 0; k < slots_6_12.size(); ++k) Atom_Arrays.xl(iat, 6 + k) = slots_6_12[k];
    return iat;
}

// The test names of the cases, in the order of Cases(); the cases themselves need the engine's
// tables, which are not there when the tests are listed.
constexpr const char* Case_Names[] = {"NuclearAcentricAnomalousAnisotropic",
                                      "NuclearIntegratedData",
                                      "NuclearOperatorsWithInversesHexagonal",
                                      "NuclearOperatorsWithInversesCubic",
                                      "NuclearCentricOperatorRangeAndFixedPart",
                                      "NuclearObjectsAndSash",
                                      "NuclearObjectsOfACentricPhase",
                                      "NuclearWithoutLatticeFactorsAnomalousObject",
                                      "ModulatedKind15OneWave",
                                      "ModulatedKind15CentricPartner",
                                      "MagneticMomentsPropagationVectorImaginaryPart",
                                      "MagneticMomentsDomainOperation",
                                      "MagneticMomentsByModulusAndAngles",
                                      "MagneticKind10Centric",
                                      "MagneticBasisFunctions",
                                      "MagneticHelices",
                                      "ConicalStructureKind5"};

// Builds the closures without running a setup; the engine's arrays change only when the test runs
// the chosen one. Many entries reuse the entry before them through cases.back(), so moving or
// inserting a case can change what its neighbour inherits.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    const Vec3 hn = V(2, 1, 3);

    cases.push_back({"nuclear acentric, anomalous, anisotropic",
                     [] {
                         Xray_Species();
                         Set_Phase(1, "P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90));
                         const int a =
                             Add_Atom(1, "Fe", "Fe", V(0.11f, 0.23f, 0.37f), 0.5f, 1.0f, 1);
                         Add_Atom(1, "O", "O", V(0.43f, 0.07f, 0.81f), 0.8f, 0.9f, 2);
                         Betas(a, 1.0f);
                     },
                     [hn] { return Nuclear(hn); },
                     {},
                     false});
    // The step is a compromise. With l = 3, moving z by 2e-3 turns a phase by 2π · 3 · 0.002 =
    // 0.038 rad, and the central difference of its sine or cosine is then off by about 0.038² / 6
    // = 2.4e-4, below the relative tolerance of 1e-3.
    Append(cases.back().slots, Slots(1, {1, 2, 3}, 2e-3f));
    // Slots 4 and 5 stand a longer step. The occupancy in slot 5 enters the structure factor
    // linearly, its square is quadratic, and a central difference of a quadratic has no truncation
    // error; the longer step only reduces the rounding.
    Append(cases.back().slots, Slots(1, {4, 5}, 1e-2f));
    Append(cases.back().slots, Slots(1, {13, 14, 15, 16, 17, 18}, 1e-3f));
    Append(cases.back().slots, Slots(2, {1, 2, 3}, 2e-3f));
    Append(cases.back().slots, Slots(2, {4, 5}, 1e-2f));

    // Copying an element of the vector into itself is allowed: push_back must work even when it
    // reallocates. The copy brings the value closure and the slots, so only the name and the setup
    // need replacing.
    cases.push_back(cases.back());
    cases.back().name = "nuclear |F(h)|^2 of integrated data";
    // The init-capture copies the old setup into the new closure before the assignment replaces
    // it. Calling cases.back().setup from inside the body instead would not reach the old
    // function.
    cases.back().setup = [setup = cases.back().setup] {
        setup();
        // These two settings come after the inherited setup, so that nothing in it can overwrite
        // them. They select |F(h)|² of the one reflection.
        Pattern_Block.Irf(1, 1) = 4;
        Pattern_Block.iPow(1, 1) = 1;
    };

    // Every operator with its inverse, signed permutations or not.
    for (const char* group : {"P 63/m m c", "P a -3"}) {
        // The closure copies the pointer, not the text; that is enough because the group symbols
        // are string literals, which outlive the loop.
        cases.push_back(
            {std::string("nuclear, operators with their inverses, ") + group,
             [group] {
                 Xray_Species();
                 // The third character tells the two symbols apart: '6' in "P 63/m m c" gives an
                 // angle of 120, 'a' in "P a -3" gives 90. Another group added to the loop falls
                 // under the same test.
                 const bool hexagonal = group[2] == '6';
                 Set_Phase(1, group, V(5.4f, 5.4f, 5.9f), V(90, 90, hexagonal ? 120.0f : 90.0f));
                 // Has to follow Set_Phase, because it works on the phase set there, and to
                 // precede the evaluation, because Nuclear reads the operator count at that time.
                 Sum_Every_Operator(1);
                 const int a = Add_Atom(1, "Fe", "Fe", V(0.11f, 0.23f, 0.37f), 0.5f, 1.0f, 1);
                 Add_Atom(1, "O", "O", V(0.43f, 0.07f, 0.81f), 0.8f, 0.9f, 2);
                 Betas(a, 1.0f);
             },
             [hn] { return Nuclear(hn); },
             {},
             false});
        Append(cases.back().slots, Slots(1, {1, 2, 3}, 2e-3f));
        Append(cases.back().slots, Slots(1, {4, 5}, 1e-2f));
        Append(cases.back().slots, Slots(1, {13, 14, 15, 16, 17, 18}, 1e-3f));
        Append(cases.back().slots, Slots(2, {1, 2, 3}, 2e-3f));
    }

    cases.push_back({"nuclear centric with an operator range and a fixed part",
                     [] {
                         Xray_Species();
                         Set_Phase(1, "P n m a", V(5.7f, 7.7f, 5.5f), V(90, 90, 90));
                         const int a =
                             Add_Atom(1, "Fe", "Fe", V(0.11f, 0.25f, 0.37f), 0.5f, 0.5f, 1);
                         Add_Atom(1, "O", "O", V(0.43f, 0.07f, 0.81f), 0.8f, 1.0f, 2);
                         // Limits this atom to operators 2 to 3, while the oxygen keeps the range
                         // Add_Atom left it. A derivative summed over all operators would then
                         // disagree with the differences.
                         Atom_Arrays.In(a) = 2;
                         Atom_Arrays.Fin(a) = 3;
                         Betas(a, 1.0f);
                         // With Irf 3 the stored parts below join the calculated ones. They do not
                         // depend on the slots, yet they enter each derivative: the slope of (A +
                         // A0)² is 2 (A + A0) dA, so leaving A0 out of the derivative would show.
                         Pattern_Block.Irf(1, 1) = 3;
                         Reflection_Arrays.ASFA(1, 1) = 3.0f;
                         Reflection_Arrays.BSFA(1, 1) = -2.0f;
                     },
                     [hn] { return Nuclear(hn); },
                     {},
                     false});
    Append(cases.back().slots, Slots(1, {1, 2, 3}, 2e-3f));
    Append(cases.back().slots, Slots(1, {4, 5}, 1e-2f));
    Append(cases.back().slots, Slots(1, {13, 15, 16, 18}, 1e-3f));
    Append(cases.back().slots, Slots(2, {1, 3, 4, 5}, 1e-3f));

    // Objects: a spherical shell, an anomalous scatterer, a sphere, an ellipsoid and a SASH atom.
    cases.push_back({"nuclear objects and SASH",
                     [] {
                         Xray_Species();
                         Set_Phase(1, "P 2", V(6.1f, 7.3f, 8.2f), V(90, 101, 90));
                         // Gives every object species -1 and type 4, and returns its index so the
                         // caller can fill its own parameters from slot 19 on. The order of the
                         // calls fixes the atom numbers that the slot lists below use: SPHS 1,
                         // ANOM 2, SPHE 3, ELLI 4, SASH 5.
                         const auto object = [](const char* typ, const Vec3& r) {
                             const int i = Add_Atom(1, typ, typ, r, 0.3f, 1.0f, -1);
                             Atom_Arrays.N_t(i) = 4;
                             return i;
                         };
                         const int sphs = object("SPHS", V(0.1f, 0.2f, 0.3f));
                         Atom_Arrays.xl(sphs, 19) = 1.3f;
                         Atom_Arrays.xl(sphs, 20) = 0.7f;
                         const int anom = object("ANOM", V(0.3f, 0.6f, 0.1f));
                         Atom_Arrays.xl(anom, 19) = -0.8f;
                         Atom_Arrays.xl(anom, 20) = 2.2f;
                         const int sphe = object("SPHE", V(0.7f, 0.1f, 0.4f));
                         Atom_Arrays.xl(sphe, 19) = 0.9f;
                         Atom_Arrays.xl(sphe, 20) = 0.6f;
                         Atom_Arrays.xl(sphe, 21) = 1.0f;
                         const int elli = object("ELLI", V(0.2f, 0.8f, 0.6f));
                         const float ff[13] = {0.6f, 0.9f, 1.2f, 1.3f, 0,     0,   0,
                                               0.4f, 0.7f, 0.2f, 1.0f, -0.3f, 0.2f};
                         // Maps ff[0] to slot 19 and ff[12] to slot 31. The three zeros ff[4] to
                         // ff[6] end up in slots 23 to 25, the ones that the slot lists of this
                         // atom leave out.
                         for (int n = 1; n <= 13; ++n) Atom_Arrays.xl(elli, 18 + n) = ff[n - 1];
                         const int sash = object("SASH", V(0.5f, 0.3f, 0.9f));
                         Atom_Arrays.Spc(sash) = 1;
                         Atom_Arrays.SASH_Type(1) = "ylmp";
                         // Has to equal the number of rows in terms below.
                         Atom_Arrays.SASH_Count(1) = 3;
                         const int terms[3][3] = {{0, 0, 1}, {1, 1, 1}, {2, 1, -1}};
                         // The table is stored with the component first and the term second, both
                         // from 1: terms[2][1] goes to SASH_Terms(2, 3, 1).
                         for (int t = 0; t < 3; ++t)
                             for (int k = 0; k < 3; ++k)
                                 Atom_Arrays.SASH_Terms(k + 1, t + 1, 1) = terms[t][k];
                         // Sets only the diagonal to 1, which makes an identity matrix as long as
                         // the other elements are still zero from the start of the job.
                         for (int i = 1; i <= 3; ++i) Atom_Arrays.SASH_Matrix(i, i, 1) = 1.0f;
                         Atom_Arrays.xl(sash, 19) = 0.8f;
                         Atom_Arrays.xl(sash, 20) = 1.1f;
                         Atom_Arrays.xl(sash, 21) = 0.9f;
                         Atom_Arrays.xl(sash, 22) = 0.4f;
                         Atom_Arrays.xl(sash, 23) = -0.3f;
                     },
                     [] { return Nuclear(V(1, 2, 1)); },
                     {},
                     false});
    Append(cases.back().slots, Slots(1, {1, 19, 20}, 1e-3f));
    Append(cases.back().slots, Slots(2, {2, 19, 20}, 1e-3f));
    Append(cases.back().slots, Slots(3, {3, 19, 20}, 1e-3f));
    // Slots 26 to 28 of the ellipsoid follow in a list of their own because they take twice the
    // step.
    Append(cases.back().slots, Slots(4, {1, 19, 20, 21, 22, 29, 30, 31}, 1e-3f));
    Append(cases.back().slots, Slots(4, {26, 27, 28}, 2e-3f));
    Append(cases.back().slots, Slots(5, {2, 19, 20, 21, 22, 23}, 1e-3f));

    // Objects of a centric phase: the cosine sums change with the positions through the sines,
    // which the phase does not sum.
    cases.push_back({"nuclear objects of a centric phase",
                     [] {
                         Xray_Species();
                         Set_Phase(1, "P 1 21/c 1", V(6.1f, 7.3f, 8.2f), V(90, 101, 90));
                         const int sphs =
                             Add_Atom(1, "SPHS", "SPHS", V(0.1f, 0.2f, 0.3f), 0.3f, 1.0f, -1);
                         Atom_Arrays.N_t(sphs) = 4;
                         Atom_Arrays.xl(sphs, 19) = 1.3f;
                         Atom_Arrays.xl(sphs, 20) = 0.7f;
                         const int sphe =
                             Add_Atom(1, "SPHE", "SPHE", V(0.7f, 0.1f, 0.4f), 0.3f, 1.0f, -1);
                         Atom_Arrays.N_t(sphe) = 4;
                         Atom_Arrays.xl(sphe, 19) = 0.9f;
                         Atom_Arrays.xl(sphe, 20) = 0.6f;
                         Atom_Arrays.xl(sphe, 21) = 1.0f;
                     },
                     [] { return Nuclear(V(1, 2, 1)); },
                     {},
                     false});
    // All three coordinates of both objects are refined, since the position derivatives are the
    // point of this case; one shape parameter of each keeps the other path covered.
    Append(cases.back().slots, Slots(1, {1, 2, 3, 19}, 1e-3f));
    Append(cases.back().slots, Slots(2, {1, 2, 3, 20}, 1e-3f));

    cases.push_back(
        {"nuclear without lattice factors, an anomalous object",
         [] {
             Xray_Species();
             Set_Phase(1, "P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90));
             const int a = Add_Atom(1, "Fe", "Fe", V(0.11f, 0.23f, 0.37f), 0.5f, 1.0f, 1);
             Betas(a, 1.0f);
             const int o = Add_Atom(1, "ANOM", "ANOM", V(0.3f, 0.6f, 0.1f), 0.2f, 0.8f, -1);
             // Add_Atom alone does not make the atom an object for this test; each setup with
             // objects marks them with type 4 itself.
             Atom_Arrays.N_t(o) = 4;
             Atom_Arrays.xl(o, 19) = -0.8f;
             Atom_Arrays.xl(o, 20) = 2.2f;
         },
         [hn] {
             float r;
             // The atom count 2 and the centric code 1 are written out here, so they must be
             // changed together with the atoms or the group of the setup.
             Calc_Crystal_SF_Simple(1, 1, 1, Phase_Flags.Nsym(1), 2, 0, 1, hn, S2_Of(1, hn), r);
             return r;
         },
         {},
         false});
    Append(cases.back().slots, Slots(1, {1, 2, 3, 13, 17}, 1e-3f));
    Append(cases.back().slots, Slots(1, {4, 5}, 1e-2f));
    Append(cases.back().slots, Slots(2, {1, 4, 5, 19, 20}, 1e-3f));

    cases.push_back({"modulated kind 15, one wave",
                     [] {
                         Xray_Species();
                         Set_Phase(1, "P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90), 15);
                         Phase_Flags.Nvk(1) = 1;
                         // The first component of the wave vector is 0.5, which is why the
                         // reflection evaluated below has h = 1.5 = 1 + 0.5.
                         Phase_Flags.Kvec_Values(1, 1, 1) = 0.5f;
                         Phase_Flags.DepMat(1) = 1;
                         const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
                         for (int k = 1; k <= Phase_Flags.Nsym(1); ++k) {
                             int code = 0;
                             quarnel::Find_Ref_Rotation(g.Operators(k).Rotation, 1, 36, code);
                             // The signed code is stored as found, unlike in Magnetic_Phase: a
                             // displacement turns with the whole operator, its improper part
                             // included.
                             Phase_Flags.Disp_Op_Rotation(1, 1, k) = code;
                             Phase_Flags.Disp_Op_Phase(1, 1, k) = 0.1f * k;
                         }
                         const int a =
                             Add_Atom(1, "Fe", "Fe", V(0.11f, 0.23f, 0.37f), 0.5f, 1.0f, 1);
                         Betas(a, 1.0f);
                         Atom_Arrays.Nki(a) = 1;
                         Atom_Arrays.Dep(a, 1) = 1;
                         Atom_Arrays.Dvek(a, 1) = 1;
                         const float wave[7] = {0.05f, -0.03f, 0.02f, 0.04f, 0.01f, -0.02f, 0.15f};
                         // Fills slots 19 to 25, all seven of which are refined below. None of the
                         // values is zero, so no slope vanishes merely because its wave is absent.
                         for (int k = 0; k < 7; ++k) Atom_Arrays.xl(a, 19 + k) = wave[k];
                         Add_Atom(1, "O", "O", V(0.43f, 0.07f, 0.81f), 0.8f, 0.9f, 2);
                     },
                     [] {
                         float r;
                         const Vec3 h = V(1.5f, 1, 2);
                         Calc_SF_Jbt15(1, 1, 1, Phase_Flags.Nsym(1), 2, 0, 1, h, S2_Of(1, h), r);
                         return r;
                     },
                     {},
                     false});
    Append(cases.back().slots, Slots(1, {1, 2, 3}, 2e-3f));
    Append(cases.back().slots, Slots(1, {4, 5}, 1e-2f));
    Append(cases.back().slots, Slots(1, {13, 16}, 1e-3f));
    Append(cases.back().slots, Slots(1, {19, 20, 21, 22, 23, 24, 25}, 4e-3f));
    Append(cases.back().slots, Slots(2, {1, 2, 5}, 1e-3f));

    // Setup and slots are inherited; only the centric code passed to the routine changes, from 1
    // to 2.
    cases.push_back(cases.back());
    cases.back().name = "modulated kind 15, centric partner";
    cases.back().value = [] {
        float r;
        const Vec3 h = V(1.5f, 1, 2);
        Calc_SF_Jbt15(1, 1, 1, Phase_Flags.Nsym(1), 2, 0, 2, h, S2_Of(1, h), r);
        return r;
    };

    // Picks the step by slot: 2e-3 for the positions and for slot 12, 1e-2 for everything else. It
    // suits only the setups where slots 6 to 11 are of the order of 1; those that hold angles list
    // their steps by hand.
    const auto magnetic_slots = [](int iat, std::initializer_list<int> list) {
        std::vector<Slot> s;
        for (int k : list) {
            const float step = k <= 3 ? 2e-3f : k <= 5 ? 1e-2f : k == 12 ? 2e-3f : 1e-2f;
            s.push_back({iat, k, step});
        }
        return s;
    };
    cases.push_back(
        {"magnetic moments, propagation vector, imaginary part",
         [] {
             Magnetic_Phase("P 21 21 21", 1, {1, -1, -1, 1});
             Phase_Flags.Nvk(1) = 1;
             // The reflection below is (1.25 2 1), which is the node (1 2 1) plus this vector.
             Phase_Flags.Kvec_Values(1, 1, 1) = 0.25f;
             const int a = Magnetic_Atom(V(0.11f, 0.23f, 0.37f),
                                         {2.0f, -1.0f, 0.5f, 0.3f, 1.2f, -0.4f, 0.17f});
             Betas(a, 0.5f);
             // Betas has just set the type to 2; the atom goes back to 1, with its betas still in
             // slots 13 to 18. Swapping the two lines would leave it at type 2.
             Atom_Arrays.N_t(a) = 1;
             Magnetic_Atom(V(0.6f, 0.1f, 0.8f), {0.4f, 1.5f, -0.7f, -0.2f, 0.1f, 0.9f, 0.33f});
         },
         [] {
             float r;
             const Vec3 h = V(1.25f, 2, 1);
             Magnetic_SF_Options opt;
             opt.kvector = 1;
             Calc_Magnetic_SF(1, 1, 1, 4, 2, 0, 1, h, S2_Of(1, h), r, opt);
             return r;
         },
         {},
         true});
    Append(cases.back().slots, magnetic_slots(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    Append(cases.back().slots, magnetic_slots(2, {1, 5, 6, 9, 12}));

    // The braced value is built completely before push_back adds it, so cases.back() still means
    // the case above and its setup is the one copied.
    cases.push_back({"magnetic moments, domain operation on moments and positions",
                     cases.back().setup,
                     [] {
                         float r;
                         const Vec3 h = V(1.25f, 2, 1);
                         Magnetic_SF_Options opt;
                         opt.kvector = 1;
                         // Swaps the first two components and reverses the third. Its determinant
                         // is +1, a proper rotation, so no extra sign for an axial vector comes
                         // into play.
                         opt.domain = quarnel::IMat3::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
                         opt.translation = V(0.1f, 0.0f, 0.5f);
                         opt.domain_kind = 'D';
                         Calc_Magnetic_SF(1, 1, 1, 4, 2, 0, 1, h, S2_Of(1, h), r, opt);
                         return r;
                     },
                     magnetic_slots(1, {1, 2, 3, 6, 7, 8}), true});

    // The same slots now hold a modulus followed by two angles, twice: 6 to 8 and 9 to 11. The
    // angles are tens of units large and take steps of 0.1, the moduli 1e-2, hence the explicit
    // list.
    cases.push_back({"magnetic moments by modulus and angles",
                     [] {
                         Magnetic_Phase("P 21 21 21", -1, {1, -1, -1, 1});
                         Magnetic_Atom(V(0.11f, 0.23f, 0.37f),
                                       {2.0f, 30.0f, 70.0f, 1.0f, -40.0f, 110.0f, 0.2f});
                     },
                     [] {
                         float r;
                         const Vec3 h = V(1, 2, 1);
                         Calc_Magnetic_SF(1, 1, 1, 4, 1, 0, 1, h, S2_Of(1, h), r);
                         return r;
                     },
                     {{1, 6, 1e-2f},
                      {1, 7, 0.1f},
                      {1, 8, 0.1f},
                      {1, 9, 1e-2f},
                      {1, 10, 0.1f},
                      {1, 11, 0.1f},
                      {1, 2, 1e-3f}},
                     true});

    cases.push_back(
        {"magnetic kind 10, centric",
         [] {
             Magnetic_Phase("P n m a", 10, {1, -1, -1, 1});
             Magnetic_Atom(V(0.11f, 0.25f, 0.37f), {2.0f, -1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f});
             // Entry 5 is the one after the four operators passed to the routine. It is set after
             // Magnetic_Phase, which fills no entry of this table itself.
             Phase_Flags.Phase_Op_Time_Reversal(1, 5) = 1;
         },
         [] {
             float r;
             const Vec3 h = V(1, 2, 1);
             Calc_Magnetic_SF(1, 1, 1, 4, 1, 0, 2, h, S2_Of(1, h), r);
             return r;
         },
         magnetic_slots(1, {1, 2, 3, 4, 5, 6, 7, 8}), true});

    cases.push_back({"magnetic basis functions",
                     [] {
                         Magnetic_Phase("P 21 21 21", 1, {1, -1, -1, 1});
                         Phase_Flags.Isy(1) = -2;
                         Phase_Flags.N_Bas(1) = 3;
                         Phase_Flags.Basis_Coeff_Kind(1, 2) = 1;
                         Phase_Flags.Nvk(1) = 1;
                         // Four operators, as passed to the routine, and three functions, as N_Bas
                         // says. The formulas just give small varied numbers: for c = m = g = 1
                         // the real part is 0.1 · 3 - 0.1 = 0.2 and the imaginary part 0.05 · 2 =
                         // 0.1; for g = 2 they are -0.1 and 0.
                         for (int g = 1; g <= 4; ++g)
                             for (int m = 1; m <= 3; ++m)
                                 for (int c = 1; c <= 3; ++c) {
                                     Phase_Flags.Basis_Real(c, m, 1, g) =
                                         0.1f * ((c + m + g) % 4) - 0.1f;
                                     Phase_Flags.Basis_Imag(c, m, 1, g) = 0.05f * ((c * m + g) % 3);
                                 }
                         Magnetic_Atom(V(0.11f, 0.23f, 0.37f), {2.0f, -1.0f, 0.5f, 0, 0, 0, 0.21f});
                     },
                     [] {
                         float r;
                         const Vec3 h = V(1.25f, 2, 1);
                         Magnetic_SF_Options opt;
                         opt.kvector = 1;
                         Calc_Magnetic_SF_Basis(1, 1, 1, 4, 1, 0, 1, h, S2_Of(1, h), r, opt);
                         return r;
                     },
                     magnetic_slots(1, {1, 2, 3, 4, 5, 6, 7, 8, 12}), true});

    cases.push_back({"magnetic helices",
                     [] {
                         Magnetic_Phase("P 21 21 21", 1, {1, -1, -1, 1});
                         Phase_Flags.Hel(1) = 2;
                         Phase_Flags.Nvk(1) = 1;
                         const int a =
                             Magnetic_Atom(V(0.11f, 0.23f, 0.37f),
                                           {2.0f, 1.5f, 20.0f, 35.0f, 60.0f, 0.0f, 0.13f});
                         Betas(a, 0.5f);
                         // Set again after Betas, for the same reason as in the case with the
                         // propagation vector.
                         Atom_Arrays.N_t(a) = 1;
                     },
                     [] {
                         float r;
                         const Vec3 h = V(1.25f, 2, 1);
                         Magnetic_SF_Options opt;
                         opt.kvector = 1;
                         Calc_Magnetic_SF_Helix(1, 1, 1, 4, 1, 0, 1, h, S2_Of(1, h), r, opt);
                         return r;
                     },
                     {{1, 1, 1e-3f},
                      {1, 2, 1e-3f},
                      {1, 3, 1e-3f},
                      {1, 4, 1e-2f},
                      {1, 5, 1e-2f},
                      {1, 6, 1e-2f},
                      {1, 7, 1e-2f},
                      {1, 8, 0.1f},
                      {1, 9, 0.1f},
                      {1, 10, 0.1f},
                      {1, 12, 2e-3f}},
                     true});

    cases.push_back(
        {"conical structure of kind 5",
         [] {
             Set_Phase(1, "P 1", V(5.1f, 6.3f, 7.2f), V(90, 90, 90), 5);
             Set_Magnetic_Species(1, "MMN3", Mn3_j0);
             Pattern_Block.Jtyp(1, 1) = 1;
             Phase_Flags.Nvk(1) = 1;
             // The two atoms differ in x (0.1 and 0.5) and in slots 6 to 8: 2.0, 35 and 0.1
             // against 1.0, 45 and 0.3. Equal values could hide a mix-up between the atoms.
             for (int j = 0; j < 2; ++j) {
                 const int a =
                     Add_Atom(1, "Mn", "MMN3", V(0.1f + 0.4f * j, 0.2f, 0.35f), 0.4f, 0.9f, 1);
                 Atom_Arrays.Atom_Mag_Species(a, 1) = 1;
                 Atom_Arrays.xl(a, 6) = 2.0f - j;
                 Atom_Arrays.xl(a, 7) = 35.0f + 10 * j;
                 Atom_Arrays.xl(a, 8) = 0.1f + 0.2f * j;
             }
             // Only atom 1 gets values in slots 9 and 10, and only its entries of them are
             // refined.
             Atom_Arrays.xl(1, 9) = 30.0f;
             Atom_Arrays.xl(1, 10) = 50.0f;
         },
         [] {
             float r;
             const Vec3 h = V(1.25f, 2, 1);
             // The routine takes the integer node (1 2 1) as well as the actual reflection (1.25 2
             // 1); the two must be changed together.
             Calc_SF_Jbt5(1, 1, 1, 0, 2, 0, 1, quarnel::IVec3{{1, 2, 1}}, h, S2_Of(1, h), r, 1);
             return r;
         },
         {{1, 1, 1e-3f},
          {1, 2, 1e-3f},
          {1, 3, 1e-3f},
          {1, 4, 1e-2f},
          {1, 5, 1e-2f},
          {1, 6, 1e-2f},
          {1, 7, 0.1f},
          {1, 8, 2e-3f},
          {1, 9, 0.1f},
          {1, 10, 0.1f},
          {2, 1, 1e-3f},
          {2, 7, 0.1f},
          {2, 8, 2e-3f}},
         true});
    return cases;
}

// Runs one case: it numbers the slots, takes the derivatives from a single evaluation, and only
// then moves the slots one by one for the differences. The order matters because the evaluations
// for the differences write to the same derivative array.
TEST_P(Slot_Derivatives, EqualCentralDifferences) {
    const auto cases = Cases();
    // Every case runs under its own name.
    ASSERT_EQ(cases.size(), std::size(Case_Names));
    // A copy, so the closures and the slot list belong to the test itself.
    const Case c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    c.setup();
    int np = 0;
    // Numbers start at 1, so the multipliers come in the order -1, 2.5, -0.5, 1 and then repeat.
    // The comparison below finds them again from the same k % 4, and both places have to agree.
    for (const Slot& s : c.slots) {
        ++np;
        Atom_Arrays.xl_Number(s.iat, s.slot) = np;
        Atom_Arrays.xl_Code(s.iat, s.slot) = Multipliers[np % 4];
    }
    Run_Controls.Num_Refined_Params = np;
    // The array has to start from zero, or values from before would be counted as this
    // reflection's derivatives.
    Parameter_Arrays.DERIV.fill(0.0f);
    // Clears the flags of all phases and moves to a new cycle before the first evaluation, so that
    // it does not rely on a preparation done before the slots got their numbers and multipliers.
    for (int p = 1; p <= NPHT; ++p) Phase_Flags.Phase_Prepared_Flag(p) = 0;
    Run_Controls.Current_Cycle += 1;
    const float value = c.value();
    std::vector<float> deriv(np + 1);
    // Taken out before the difference loop, whose evaluations go through the same routine and
    // would change DERIV.
    for (int k = 1; k <= np; ++k) deriv[k] = Parameter_Arrays.DERIV(k);
    double largest = 0.0;
    std::vector<double> fd(np + 1);
    for (int k = 1; k <= np; ++k) {
        const Slot& s = c.slots[k - 1];
        // Works on the slot's value itself, without its multiplier, which is applied in the
        // comparison.
        fd[k] = Slot_Difference(s.iat, s.slot, s.step, [&] { return double(c.value()); });
        largest = std::max(largest, std::abs(fd[k]));
    }
    // Guards against an empty check: if the value or all the differences were zero, derivatives of
    // zero would pass every comparison below.
    ASSERT_GT(value, 0.0f);
    ASSERT_GT(largest, 0.0);
    for (int k = 1; k <= np; ++k) {
        const Slot& s = c.slots[k - 1];
        // The full multiplier, sign and size, is expected in nuclear and magnetic cases alike. For
        // parameter 2 the derivative must be 2.5 times the difference.
        const double rule = Multipliers[k % 4];
        // Below the rounding of the single-precision value over the step, a difference says
        // nothing: that floor is added to the relative tolerance.
        const double floor = 5e-6 * std::abs(value) / s.step + 1e-6 * largest;
        // With a value of 1000 and a step of 1e-3 the floor is 5e-6 · 1000 / 1e-3 = 5, plus the
        // small share of the largest slope; a step of 1e-2 brings it down to 0.5. A slot whose
        // true derivative is zero is thus compared against the floor alone.
        EXPECT_NEAR(deriv[k], rule * fd[k], 1e-3 * std::abs(rule * fd[k]) + floor)
            << "atom " << s.iat << " slot " << s.slot;
    }
}

// The range excludes its end: 17 names give the parameters 0 to 16. GoogleTest accepts only
// letters, digits and underscores in these names, and wants them unique, so the readable
// Case::name with its commas and blanks appears in the trace instead.
INSTANTIATE_TEST_SUITE_P(EveryKind, Slot_Derivatives,
                         ::testing::Range(0, static_cast<int>(std::size(Case_Names))),
                         [](const auto& info) { return std::string(Case_Names[info.param]); });

// The mode amplitudes of a phase of kind 6 take the derivatives of the positions they move.
TEST_F(Structure_Job, ModeAmplitudesTakeThePositionDerivatives) {
    Xray_Species();
    Set_Phase(1, "P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90), 6);
    Add_Atom(1, "Fe1", "Fe", V(0.11f, 0.23f, 0.37f), 0.5f, 1.0f, 1);
    Add_Atom(1, "O1", "O", V(0.43f, 0.07f, 0.81f), 0.8f, 0.9f, 2);
    Phase_Flags.N_Vector_Modes(1) = 3;
    Phase_Flags.N_Amplitudes(1) = 2;
    // The row count matches N_Vector_Modes. Each row starts with the number of its amplitude and
    // names its atom by the label given to Add_Atom, so renaming an atom above means renaming it
    // here.
    Mode_Table.resize(3, 1);
    Mode_Table(1, 1) = {1, "Fe1", "GM1", 0.5f, V(0.02f, 0.0f, 0.03f)};
    Mode_Table(2, 1) = {1, "O1", "GM1", 1.0f, V(0.0f, 0.04f, 0.0f)};
    Mode_Table(3, 1) = {2, "O1", "GM2", 0.7f, V(0.03f, 0.01f, 0.0f)};
    auto& values = Phase_Pattern_Params.Phase_Param_Values;
    // Amplitude 1 is kept at index 98 and amplitude 2 at 99. Both are nonzero, so the derivatives
    // are taken at displaced positions.
    values(1, 98, 1) = 0.6f;
    values(1, 99, 1) = -0.4f;
    Phase_Pattern_Params.Phase_Param_Numbers(1, 98, 1) = 1;
    Phase_Pattern_Params.Phase_Param_Codes(1, 98, 1) = 1.0f;
    Phase_Pattern_Params.Phase_Param_Numbers(1, 99, 1) = 2;
    // The negative code makes the sign visible: the derivative by parameter 2 must be the opposite
    // of the plain difference.
    Phase_Pattern_Params.Phase_Param_Codes(1, 99, 1) = -1.0f;
    Atom_Arrays.xl_Number(2, 1) = 3;  // refined in its own right: no mode derivative from x
    Atom_Arrays.xl_Code(2, 1) = 1.0f;
    Run_Controls.Num_Refined_Params = 3;
    const Vec3 h = V(2, 1, 3);
    const auto value = [&] {
        float r;
        // The flag is cleared at each evaluation so that the positions are worked out again from
        // the current amplitudes. Otherwise a changed amplitude could go unnoticed and the
        // difference come out as zero.
        Phase_Flags.Modes_Prepared_Flag(1) = 0;
        Calc_SF_Jbt6(1, 1, 1, 4, 2, 0, 1, h, S2_Of(1, h), r);
        return double(r);
    };
    // Zeroes the array, evaluates once and returns copies of the first two entries, so a later
    // evaluation cannot alter a result already taken.
    const auto derivatives = [&] {
        Parameter_Arrays.DERIV.fill(0.0f);
        value();
        return std::array<float, 2>{Parameter_Arrays.DERIV(1), Parameter_Arrays.DERIV(2)};
    };
    // A central difference for an entry of the phase's parameter table, which is not an atom slot.
    // The saved value is written back, not recomputed by adding the step, so no rounding is left
    // behind.
    const auto amplitude_difference = [&](int slot, float step) {
        const float keep = values(1, slot, 1);
        values(1, slot, 1) = keep + step;
        const double up = value();
        values(1, slot, 1) = keep - step;
        const double down = value();
        values(1, slot, 1) = keep;
        return (up - down) / (2 * step);
    };
    // Amplitude 1 moves Fe1 x, z and O1 y; amplitude 2 moves O1 x (refined in its own right
    // here, so that share goes to O1's parameter) and O1 y.
    const std::array<float, 2> with_x = derivatives();
    const double fd1 = amplitude_difference(98, 2e-3f);
    // This holds even while O1 x has its own parameter, because amplitude 1 does not move that
    // coordinate.
    EXPECT_NEAR(with_x[0], fd1, 1e-3 * std::abs(fd1));
    // With its number removed, O1 x is no longer a parameter of its own and its share goes to
    // amplitude 2. Only then can that derivative equal the full difference.
    Atom_Arrays.xl_Number(2, 1) = 0;
    const std::array<float, 2> without_x = derivatives();
    const double fd2 = amplitude_difference(99, 2e-3f);
    EXPECT_NEAR(without_x[1], -fd2, 1e-3 * std::abs(fd2));  // its codeword is negative
    // The two derivatives of amplitude 2 must differ by more than the tolerance used above, which
    // shows that the share of O1 x was really left out the first time.
    EXPECT_GT(std::abs(without_x[1] - with_x[1]), 1e-3 * std::abs(fd2));
    // Zero amplitudes: the kind-0 value.
    values(1, 98, 1) = 0.0f;
    values(1, 99, 1) = 0.0f;
    float r0;
    Calc_Crystal_SF(1, 1, 1, 4, 2, 0, 1, h, S2_Of(1, h), r0);
    // The call prepares the modes again with both amplitudes at zero, so the atoms stand at their
    // undisplaced positions.
    EXPECT_NEAR(value(), r0, 1e-6 * r0);
}

}  // namespace
