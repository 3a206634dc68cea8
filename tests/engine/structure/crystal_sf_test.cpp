// The nuclear structure factor against closed forms and against the direct summation over the
// P 1 expansion of the phase.

#include "engine/structure/crystal_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "engine/structure/modulated_sf.h"
#include "engine/structure/structure_test_support.h"
#include "numerics/vector_path.h"

namespace {

using namespace engine;
using namespace sf_test;

class Crystal_SF : public Structure_Job {};

float Result(int iref, const Vec3& h, int iph = 1) {
    float r = 0.0f;
    const int offset = iph == 1 ? 0 : Phase_Flags.Nat(1);
    Calc_Crystal_SF(1, iref, iph, Phase_Flags.Nsym(iph), Phase_Flags.Nat(iph), offset,
                    Phase_Flags.Cen(iph), h, S2_Of(iph, h), r);
    return r;
}

// The X-ray factor of an atom's species at s2 from its table in double precision: the four
// Gaussians, the constant and the anomalous terms.
std::complex<double> Xray_Factor(int iat, double s2) {
    const int sp = Atom_Arrays.Atom_Species(iat, 1);
    const auto& y = Pattern_Block.Scatt_Table_Y;
    double f = y(9, sp, 1) + Pattern_Block.Scatt_Value1(sp, 1);
    for (int i = 0; i < 4; ++i)
        f += y(2 * i + 1, sp, 1) * std::exp(-double(y(2 * i + 2, sp, 1)) * s2);
    return std::complex<double>(f, Pattern_Block.Scatt_Value2(sp, 1));
}

// The centred phase (reduced operators, n = 8) sees only the reflections of its lattice; with
// every operator of the cell (centring included, n = 1) the mixed ones vanish.
TEST_F(Crystal_SF, FaceCentredCubicAndRockSaltGiveTheirClosedForms) {
    const float b1 = 0.363f, b2 = 0.9577f;  // Na, Cl
    Set_Neutron_Species(1, "Na", b1);
    Set_Neutron_Species(2, "Cl", b2);
    Set_Phase(1, "F m -3 m", V(5.64f, 5.64f, 5.64f), V(90, 90, 90));
    EXPECT_EQ(Phase_Flags.Nsym(1), 24);
    EXPECT_EQ(Phase_Flags.Lattice_Factor_Sq(1), 64);
    // Occupancies as multiplicity over the general multiplicity 192.
    Add_Atom(1, "Na", "Na", V(0, 0, 0), 0.0f, 4.0f / 192.0f, 1);
    const float fcc = 16 * b1 * b1;
    for (const Vec3& h : {V(1, 1, 1), V(2, 0, 0), V(3, 1, 1), V(4, 2, 0)})
        EXPECT_NEAR(Result(1, h), fcc, 1e-5f * fcc) << h(1);
    const auto all_operators = [] {
        Phase_Flags.Nsym(1) = 192;
        Phase_Flags.Cen(1) = 1;
        Phase_Flags.Lattice_Factor(1) = 1.0f;
        Phase_Flags.Lattice_Factor_Sq(1) = 1;
    };
    all_operators();
    for (const Vec3& h : {V(1, 1, 1), V(2, 0, 0), V(3, 1, 1)})
        EXPECT_NEAR(Result(1, h), fcc, 1e-5f * fcc) << h(1);
    for (const Vec3& h : {V(1, 0, 0), V(2, 1, 0), V(1, 1, 2)})
        EXPECT_NEAR(Result(1, h), 0.0f, 1e-5f * fcc) << h(1);

    Set_Phase(1, "F m -3 m", V(5.64f, 5.64f, 5.64f), V(90, 90, 90));
    Add_Atom(1, "Cl", "Cl", V(0.5f, 0.5f, 0.5f), 0.0f, 4.0f / 192.0f, 2);
    const float even = 16 * (b1 + b2) * (b1 + b2), odd = 16 * (b1 - b2) * (b1 - b2);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_NEAR(Result(1, V(2, 0, 0)), even, 1e-5f * even);
        EXPECT_NEAR(Result(1, V(2, 2, 0)), even, 1e-5f * even);
        EXPECT_NEAR(Result(1, V(1, 1, 1)), odd, 1e-5f * even);
        EXPECT_NEAR(Result(1, V(3, 3, 1)), odd, 1e-5f * even);
        all_operators();
    }
    EXPECT_NEAR(Result(1, V(1, 1, 0)), 0.0f, 1e-5f * even);
}

TEST_F(Crystal_SF, BodyCentringOfTwoAtomsInP1) {
    const float f1 = 2.0f, f2 = 0.7f;
    Set_Neutron_Species(1, "A", f1);
    Set_Neutron_Species(2, "B", f2);
    Set_Phase(1, "P 1", V(3, 4, 5), V(90, 95, 90));
    Add_Atom(1, "A", "A", V(0, 0, 0), 0.0f, 1.0f, 1);
    Add_Atom(1, "B", "B", V(0.5f, 0.5f, 0.5f), 0.0f, 1.0f, 2);
    EXPECT_NEAR(Result(1, V(1, 0, 0)), (f1 - f2) * (f1 - f2), 1e-5f);
    EXPECT_NEAR(Result(1, V(1, 1, 1)), (f1 - f2) * (f1 - f2), 1e-5f);
    EXPECT_NEAR(Result(1, V(1, 1, 0)), (f1 + f2) * (f1 + f2), 1e-5f);
    EXPECT_NEAR(Result(1, V(2, -1, 3)), (f1 + f2) * (f1 + f2), 1e-5f);
}

TEST_F(Crystal_SF, CentricPhaseTakesItsPhaseFromTheAnomalousTerm) {
    const float a[4] = {12.0f, 7.0f, 4.0f, 1.5f}, b[4] = {4.0f, 0.5f, 15.0f, 60.0f};
    const float fp = -1.1f, fpp = 3.2f;
    Set_Xray_Species(1, "fe", a, b, 1.0f, fp, fpp, 26.0f);
    Pattern_Block.Jtyp(1, 1) = 0;
    Pattern_Block.Fou(1) = 1;
    Set_Phase(1, "P -1", V(4, 5, 6), V(80, 95, 100));
    EXPECT_EQ(Phase_Flags.Cen(1), 2);
    Add_Atom(1, "Fe", "Fe", V(0.1f, 0.2f, 0.3f), 0.4f, 1.0f, 1);
    for (const Vec3& h : {V(1, 0, 0), V(1, 1, 0), V(0, 2, 1), V(2, -1, 3)}) {
        const float s2 = S2_Of(1, h);
        Result(1, h);
        const double f = 1.0 + fp + a[0] * std::exp(-b[0] * s2) + a[1] * std::exp(-b[1] * s2) +
                         a[2] * std::exp(-b[2] * s2) + a[3] * std::exp(-b[3] * s2);
        const double cosine = std::cos(2 * M_PI * (0.1 * h(1) + 0.2 * h(2) + 0.3 * h(3)));
        // F = 2 (f + i f'') cos(2 pi h.r) exp(-B s2): the phase is that of f + i f'' or its
        // opposite.
        double expected = std::atan2(fpp * cosine, f * cosine);
        if (expected < 0) expected += 2 * M_PI;
        EXPECT_NEAR(Reflection_Arrays.FHASEN(1, 1), expected, 2e-5) << h(1) << h(2) << h(3);
        EXPECT_NEAR(Reflection_Arrays.BSFA(1, 1) / Reflection_Arrays.ASFA(1, 1), fpp / f, 1e-5);
    }
    // Without the anomalous term B vanishes and the phase is 0 or pi.
    Pattern_Block.Scatt_Value2(1, 1) = 0.0f;
    Result(1, V(1, 1, 0));
    EXPECT_EQ(Reflection_Arrays.BSFA(1, 1), 0.0f);
    const float phi = Reflection_Arrays.FHASEN(1, 1);
    EXPECT_TRUE(phi == 0.0f || std::abs(phi - 3.14159265f) < 1e-6f) << phi;
}

// An acentric low-symmetry phase with anomalous scattering and anisotropic atoms, and the
// garnet in I a -3 d, against the direct summation.
struct Direct_Case {
    const char* group;
    Vec3 cell, angles;
};

class Crystal_SF_Direct : public Crystal_SF, public ::testing::WithParamInterface<int> {};

void Fill_Low_Symmetry() {
    const float a[4] = {6.9f, 5.0f, 3.0f, 1.1f}, b[4] = {2.2f, 12.0f, 0.3f, 40.0f};
    const float a2[4] = {3.0f, 2.3f, 1.6f, 0.9f}, b2[4] = {13.0f, 5.7f, 0.3f, 51.0f};
    Set_Xray_Species(1, "mn", a, b, 1.1f, -0.5f, 2.8f, 25.0f);
    Set_Xray_Species(2, "o", a2, b2, 0.2f, 0.05f, 0.03f, 8.0f);
    Pattern_Block.Jtyp(1, 1) = 0;
    Set_Phase(1, "P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90));
    const int mn = Add_Atom(1, "Mn1", "Mn", V(0.1123f, 0.2457f, 0.3791f), 0.5f, 1.0f, 1);
    Add_Atom(1, "O1", "O", V(0.4312f, 0.0711f, 0.8123f), 0.8f, 0.9f, 2);
    const int o2 = Add_Atom(1, "O2", "O", V(0.7012f, 0.6311f, 0.0523f), 0.0f, 1.0f, 2);
    const float beta[6] = {0.004f, 0.002f, 0.001f, 0.0005f, -0.0003f, 0.0002f};
    for (int k = 0; k < 6; ++k) {
        Atom_Arrays.xl(mn, 13 + k) = beta[k];
        Atom_Arrays.xl(o2, 13 + k) = 0.7f * beta[5 - k];
    }
    Atom_Arrays.N_t(mn) = 2;
    Atom_Arrays.N_t(o2) = 2;
}

void Fill_Garnet() {
    Set_Neutron_Species(1, "Y", 0.775f);
    Set_Neutron_Species(2, "Fe", 0.945f);
    Set_Neutron_Species(3, "O", 0.5803f);
    Set_Phase(1, "I a -3 d", V(12.376f, 12.376f, 12.376f), V(90, 90, 90));
    Add_Atom(1, "Y", "Y", V(0.125f, 0.0f, 0.25f), 0.45f, 24.0f / 96.0f, 1);
    Add_Atom(1, "Fe1", "Fe", V(0.0f, 0.0f, 0.0f), 0.35f, 16.0f / 96.0f, 2);
    Add_Atom(1, "Fe2", "Fe", V(0.375f, 0.0f, 0.25f), 0.4f, 24.0f / 96.0f, 2);
    const int o = Add_Atom(1, "O", "O", V(-0.0274f, 0.0572f, 0.1495f), 0.5f, 1.0f, 3);
    const float beta[6] = {0.0009f, 0.0007f, 0.0011f, 0.0001f, -0.0002f, 0.00015f};
    for (int k = 0; k < 6; ++k) Atom_Arrays.xl(o, 13 + k) = beta[k];
    Atom_Arrays.N_t(o) = 2;
}

TEST_P(Crystal_SF_Direct, EqualsTheDirectSummationOverTheP1Expansion) {
    const bool low = GetParam() == 0;
    if (low) {
        Fill_Low_Symmetry();
    } else {
        Fill_Garnet();
        EXPECT_EQ(Phase_Flags.Nsym(1), 24);
        EXPECT_EQ(Phase_Flags.Cen(1), 2);
    }
    const auto factor = [](int iat) {
        const int sp = Atom_Arrays.Atom_Species(iat, 1);
        const double fp = Pattern_Block.Scatt_Value1(sp, 1);
        const double fpp = Pattern_Block.Scatt_Value2(sp, 1);
        return std::complex<double>(fp, fpp);
    };
    std::vector<Vec3> hs;
    for (int h = -3; h <= 4; ++h)
        for (int k = -2; k <= 3; ++k)
            for (int l = 0; l <= 4; ++l) hs.push_back(V(h, k, l));
    // The scale of the comparison: the largest intensity of the set.
    std::vector<double> refs, got;
    std::vector<Vec3> taken;
    double largest = 0.0;
    for (const Vec3& h : hs) {
        if (h(1) == 0 && h(2) == 0 && h(3) == 0) continue;
        // The lattice factor stands for the centring: only reflections of the lattice.
        if (!low && (int(h(1) + h(2) + h(3)) % 2 != 0)) continue;
        const float s2 = S2_Of(1, h);
        // For X-rays f(s) is the species' full factor, and the direct sum takes it per atom.
        const auto f_of = [&](int iat) {
            if (!low) return factor(iat);
            return Xray_Factor(iat, s2);
        };
        const std::complex<double> Fp = Direct_Sum(1, h, s2, f_of);
        const Vec3 mh = V(-h(1), -h(2), -h(3));
        const std::complex<double> Fm = Direct_Sum(1, mh, s2, f_of);
        const double friedel = 0.5 * (std::norm(Fp) + std::norm(Fm));
        refs.push_back(friedel);
        got.push_back(Result(1, h));
        taken.push_back(h);
        largest = std::max(largest, friedel);
        if (low) {
            // Integrated data without Friedel averaging: |F(h)|^2.
            Pattern_Block.Irf(1, 1) = 4;
            Pattern_Block.iPow(1, 1) = 1;
            EXPECT_NEAR(Result(1, h), std::norm(Fp), 1e-5 * std::max(largest, std::norm(Fp)));
            Pattern_Block.Irf(1, 1) = 0;
        }
    }
    ASSERT_GT(largest, 0.0);
    for (std::size_t i = 0; i < refs.size(); ++i) {
        EXPECT_NEAR(got[i], refs[i], 1e-5 * std::max(refs[i], 0.01 * largest)) << i;
    }
    // The narrower instruction-set paths of the sums (those of other processors) as well.
    using quarnel::detail::Vector_Path;
    for (int path = 0; path < static_cast<int>(quarnel::detail::Widest_Vector_Path()); ++path) {
        quarnel::detail::Vector_Path_Limit = static_cast<Vector_Path>(path);
        for (std::size_t i = 0; i < refs.size(); ++i) {
            EXPECT_NEAR(Result(1, taken[i]), refs[i], 1e-5 * std::max(refs[i], 0.01 * largest))
                << "path " << path << ", reflection " << i;
        }
    }
    quarnel::detail::Vector_Path_Limit = Vector_Path::Avx512;
}

INSTANTIATE_TEST_SUITE_P(LowAndHighSymmetry, Crystal_SF_Direct, ::testing::Values(0, 1),
                         [](const auto& info) {
                             return std::string(info.param == 0 ? "LowSymmetry" : "HighSymmetry");
                         });

// Centric groups summed as acentric over every operator: each operator meets its inverse, whose
// phase factor is the conjugate of its own. Hexagonal and trigonal rotations are no signed
// permutations; cubic ones are.
TEST_F(Crystal_SF, OperatorsAndTheirInversesEqualTheDirectSum) {
    const float a[4] = {6.9f, 5.0f, 3.0f, 1.1f}, b[4] = {2.2f, 12.0f, 0.3f, 40.0f};
    Set_Xray_Species(1, "mn", a, b, 1.1f, -0.5f, 2.8f, 25.0f);
    Pattern_Block.Jtyp(1, 1) = 0;
    struct Group {
        const char* symbol;
        Vec3 cell, angles;
    };
    const Group groups[] = {{"P 63/m m c", V(3.2f, 3.2f, 5.2f), V(90, 90, 120)},
                            {"R -3 m", V(4.9f, 4.9f, 13.9f), V(90, 90, 120)},
                            {"P a -3", V(5.4f, 5.4f, 5.4f), V(90, 90, 90)}};
    for (const Group& grp : groups) {
        Phase_Flags.Nat(1) = 0;
        Set_Phase(1, grp.symbol, grp.cell, grp.angles);
        Sum_Every_Operator(1);
        const int at = Add_Atom(1, "Mn1", "Mn", V(0.1123f, 0.2457f, 0.3791f), 0.5f, 1.0f, 1);
        Atom_Arrays.N_t(at) = 2;
        const float beta[6] = {0.004f, 0.003f, 0.002f, 0.001f, -0.0005f, 0.0008f};
        for (int k = 0; k < 6; ++k) Atom_Arrays.xl(at, 13 + k) = beta[k];
        const auto f_of = [](int) {
            return std::complex<double>(Pattern_Block.Scatt_Value1(1, 1),
                                        Pattern_Block.Scatt_Value2(1, 1));
        };
        // Reflections that the R centring allows: -h + k + l = 3n.
        for (const Vec3& h : {V(1, 0, 1), V(2, -1, 3), V(1, 2, 2), V(3, 1, 2)}) {
            const float s2 = S2_Of(1, h);
            const auto f_at = [&](int iat) {
                const auto& y = Pattern_Block.Scatt_Table_Y;
                double f = y(9, 1, 1) + Pattern_Block.Scatt_Value1(1, 1);
                for (int i = 0; i < 4; ++i)
                    f += y(2 * i + 1, 1, 1) * std::exp(-double(y(2 * i + 2, 1, 1)) * s2);
                return std::complex<double>(f, f_of(iat).imag());
            };
            const std::complex<double> Fp = Direct_Sum(1, h, s2, f_at);
            const std::complex<double> Fm = Direct_Sum(1, V(-h(1), -h(2), -h(3)), s2, f_at);
            const double friedel = 0.5 * (std::norm(Fp) + std::norm(Fm));
            EXPECT_NEAR(Result(1, h), friedel, 1e-5 * friedel + 1e-4) << grp.symbol;
        }
    }
}

// In and Fin: Fin - In + 1 passes, the identity first, then In + 1 .. Fin. Confirmed by the
// direct sum over the orbit of an atom that operator In fixes: the identity stands for operator
// In, so the range In..Fin covers the orbit once (the identity followed by all of In..Fin would
// count the atom twice).
TEST_F(Crystal_SF, OperatorRangeSumsTheOrbitThatIndexesIt) {
    Set_Neutron_Species(1, "A", 1.0f);
    Set_Phase(1, "P 4 2 2", V(4, 4, 6), V(90, 90, 90));
    const float x = 0.23f;
    const int iat = Add_Atom(1, "A", "A", V(x, x, 0.0f), 0.0f, 1.0f, 1);
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
    ASSERT_EQ(g.Operator_Texts(5), "y,x,-z");  // fixes (x, x, 0)
    const std::vector<Image> orbit = Distinct_Images(g, quarnel::DVec3{{x, x, 0.0}});
    ASSERT_EQ(orbit.size(), 4u);
    Atom_Arrays.In(iat) = 5;
    Atom_Arrays.Fin(iat) = 8;
    const auto direct = [&](const Vec3& h) {
        std::complex<double> F = 0.0;
        for (const Image& im : orbit)
            F += std::polar(1.0, 2 * M_PI * (h(1) * im.r(1) + h(2) * im.r(2) + h(3) * im.r(3)));
        return std::norm(F);
    };
    for (const Vec3& h : {V(1, 0, 0), V(1, 2, 0), V(3, 1, 2), V(2, 1, 1)}) {
        EXPECT_NEAR(Result(1, h), direct(h), 1e-5 * 16) << h(1) << h(2) << h(3);
    }
    // In = 1: operators 1 .. Fin.
    Atom_Arrays.In(iat) = 1;
    Atom_Arrays.Fin(iat) = 8;
    Atom_Arrays.xl(iat, 5) = 0.5f;
    EXPECT_NEAR(Result(1, V(1, 2, 0)), direct(V(1, 2, 0)), 1e-5 * 16);
    // Fin below In: no pass; In or Fin 0: every operator.
    Atom_Arrays.In(iat) = 5;
    Atom_Arrays.Fin(iat) = 4;
    EXPECT_EQ(Result(1, V(1, 0, 0)), 0.0f);
    Atom_Arrays.In(iat) = 0;
    EXPECT_NEAR(Result(1, V(1, 2, 0)), direct(V(1, 2, 0)), 1e-5 * 16);
}

// Twenty atoms of a second phase, the last of the atom table, over three blocks of the routine's
// lanes (the last one partly filled): atoms with and without betas side by side, against the
// direct summation; an atom given the whole operator range as its own range gives the same
// result; and the derivatives of atoms in every block against central differences.
TEST_F(Crystal_SF, AtomsOfSeveralBlocksAtTheEndOfTheAtomTable) {
    const float a[4] = {6.9f, 5.0f, 3.0f, 1.1f}, b[4] = {2.2f, 12.0f, 0.3f, 40.0f};
    const float a2[4] = {3.0f, 2.3f, 1.6f, 0.9f}, b2[4] = {13.0f, 5.7f, 0.3f, 51.0f};
    Set_Xray_Species(1, "mn", a, b, 1.1f, -0.5f, 2.8f, 25.0f);
    Set_Xray_Species(2, "o", a2, b2, 0.2f, 0.05f, 0.03f, 8.0f);
    Pattern_Block.Jtyp(1, 1) = 0;
    Pattern_Block.Jtyp(2, 1) = 0;
    constexpr int Atoms = 20;
    Phase_Flags.Nph = 2;
    Set_Phase(1, "P 1", V(3, 3, 3), V(90, 90, 90));
    Phase_Flags.Nat(1) = NATS - Atoms;
    Set_Phase(2, "P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90));
    const float beta[6] = {0.004f, 0.002f, 0.001f, 0.0005f, -0.0003f, 0.0002f};
    for (int j = 1; j <= Atoms; ++j) {
        const Vec3 r = V(std::fmod(0.137f * j, 1.0f), std::fmod(0.291f * j + 0.05f, 1.0f),
                         std::fmod(0.0713f * j * j, 1.0f));
        const int iat = Add_Atom(2, "A", "A", r, 0.2f + 0.03f * j, 1.0f - 0.02f * j, 1 + j % 2);
        if (j % 7 == 3) {
            Atom_Arrays.N_t(iat) = 2;
            for (int k = 0; k < 6; ++k) Atom_Arrays.xl(iat, 13 + k) = beta[k] * (1 + 0.1f * j);
        }
    }
    ASSERT_EQ(Phase_Flags.Nat(1) + Phase_Flags.Nat(2), NATS);
    const auto f_of = [](double s2) { return [s2](int iat) { return Xray_Factor(iat, s2); }; };
    const Vec3 hs[] = {V(1, 2, 3), V(2, 0, 1), V(3, 1, 4), V(0, 4, 2), V(1, 1, 1)};
    for (const Vec3& h : hs) {
        const float s2 = S2_Of(2, h);
        const double Fp = std::norm(Direct_Sum(2, h, s2, f_of(s2)));
        const double Fm = std::norm(Direct_Sum(2, V(-h(1), -h(2), -h(3)), s2, f_of(s2)));
        const double friedel = 0.5 * (Fp + Fm);
        EXPECT_NEAR(Result(1, h, 2), friedel, 1e-5 * friedel) << h(1) << h(2) << h(3);
    }
    const int first = NATS - Atoms + 1;
    const float plain = Result(1, hs[0], 2);
    Atom_Arrays.In(first + 9) = 1;
    Atom_Arrays.Fin(first + 9) = Phase_Flags.Nsym(2);
    EXPECT_NEAR(Result(1, hs[0], 2), plain, 1e-6 * plain);

    // Slots of atoms in the first, second and last block: positions, Biso, Occ and betas.
    struct Refined {
        int iat, slot;
        float step;
    };
    const Refined refined[] = {{first, 1, 1e-3f},      {first + 2, 15, 2e-3f},
                               {first + 9, 2, 1e-3f},  {first + 9, 5, 2e-2f},
                               {first + 12, 4, 5e-2f}, {first + 16, 13, 2e-3f},
                               {first + 19, 3, 1e-3f}, {first + 19, 4, 5e-2f}};
    int np = 0;
    for (const Refined& r : refined) {
        Atom_Arrays.xl_Number(r.iat, r.slot) = ++np;
        Atom_Arrays.xl_Code(r.iat, r.slot) = np % 3 == 0 ? -1.0f : np % 4 == 0 ? 2.0f : 1.0f;
    }
    Run_Controls.Num_Refined_Params = np;
    for (const Vec3& h : {hs[0], hs[2]}) {
        Parameter_Arrays.DERIV.fill(0.0f);
        const double I = Result(1, h, 2);
        std::vector<float> got(np);
        for (int k = 1; k <= np; ++k) got[k - 1] = Parameter_Arrays.DERIV(k);
        for (int k = 1; k <= np; ++k) {
            const Refined& r = refined[k - 1];
            const double multiplier = Atom_Arrays.xl_Code(r.iat, r.slot);
            const double fd = multiplier * Slot_Difference(r.iat, r.slot, r.step,
                                                     [&] { return double(Result(1, h, 2)); });
            // The difference of single-precision results carries their rounding over the step.
            EXPECT_NEAR(got[k - 1], fd, 1e-3 * std::abs(fd) + 4e-6 * I / r.step)
                << "atom " << r.iat << " slot " << r.slot;
        }
    }
}

TEST_F(Crystal_SF, FixedContributionIsAddedAndKept) {
    Set_Neutron_Species(1, "A", 1.0f);
    Set_Phase(1, "P 1", V(3, 4, 5), V(90, 90, 90));
    Add_Atom(1, "A", "A", V(0.1f, 0.2f, 0.3f), 0.0f, 1.0f, 1);
    const Vec3 h = V(1, 1, 1);
    const double phase = 2 * M_PI * 0.6;
    Pattern_Block.Irf(1, 1) = 3;
    Reflection_Arrays.ASFA(2, 1) = 0.5f;
    Reflection_Arrays.BSFA(2, 1) = -0.25f;
    Pattern_Block.Fou(1) = 1;
    const float r = Result(2, h);
    // The fixed part is a structure factor without dispersion: at -h it is its conjugate, so
    // F(h) + X and F(-h) + X* have the same modulus.
    const std::complex<double> X(0.5, -0.25);
    const std::complex<double> F = std::polar(1.0, phase) + X;
    const std::complex<double> Fm = std::polar(1.0, -phase) + std::conj(X);
    EXPECT_NEAR(r, 0.5 * (std::norm(F) + std::norm(Fm)), 1e-5);
    EXPECT_EQ(Reflection_Arrays.ASFA(2, 1), 0.5f);
    EXPECT_EQ(Reflection_Arrays.BSFA(2, 1), -0.25f);
    double arg = std::arg(F);
    if (arg < 0) arg += 2 * M_PI;
    EXPECT_NEAR(Reflection_Arrays.FHASEN(2, 1), arg, 1e-5);
    // Any other Irf stores n A and n B.
    Pattern_Block.Irf(1, 1) = 0;
    Result(2, h);
    EXPECT_NEAR(Reflection_Arrays.ASFA(2, 1), std::cos(phase), 1e-6);
    EXPECT_NEAR(Reflection_Arrays.BSFA(2, 1), std::sin(phase), 1e-6);
}

// A stored part is the structure factor of further atoms, stored by an earlier calculation of
// the same routine: with it (Irf 3) the full and the simple structure factor give the Friedel
// average of the whole cell's direct sum, in an acentric and a centric group, with anomalous
// scattering in the calculated atoms (and in the stored ones where their mate can carry it,
// the centric group).
TEST_F(Crystal_SF, StoredPartsJoinTheFriedelAverageOfTheWholeCell) {
    const float a[4] = {6.9f, 5.0f, 3.0f, 1.1f}, b[4] = {2.2f, 12.0f, 0.3f, 40.0f};
    const float a2[4] = {3.0f, 2.3f, 1.6f, 0.9f}, b2[4] = {13.0f, 5.7f, 0.3f, 51.0f};
    using Routine = void (*)(int, int, int, int, int, int, int, const Vec3&, float, float&);
    const Routine routines[2] = {Calc_Crystal_SF, Calc_Crystal_SF_Simple};
    for (const char* group : {"P 21 21 21", "P 1 21/c 1"}) {
        for (int r = 0; r < 2; ++r) {
            const bool centric = std::string(group) != "P 21 21 21";
            Set_Xray_Species(1, "mn", a, b, 1.1f, -0.5f, 2.8f, 25.0f);
            Set_Xray_Species(2, "o", a2, b2, 0.2f, 0.05f, centric ? 0.7f : 0.0f, 8.0f);
            Pattern_Block.Jtyp(1, 1) = 0;
            const auto run = [&](const Vec3& h) {
                float v = 0.0f;
                routines[r](1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0,
                            Phase_Flags.Cen(1), h, S2_Of(1, h), v);
                return double(v);
            };
            for (const Vec3& h : {V(1, 2, 3), V(2, -1, 1), V(-3, 1, 2)}) {
                const Vec3 mh = V(-h(1), -h(2), -h(3));
                // The further atom alone: its calculation stores its part.
                Set_Phase(1, group, V(5.1f, 7.3f, 9.7f), V(90, centric ? 101.0f : 90.0f, 90));
                ASSERT_EQ(Phase_Flags.Cen(1), centric ? 2 : 1) << group;
                Phase_Flags.Nat(1) = 0;
                const double s2 = S2_Of(1, h);
                const auto f_of = [&](int iat) { return Xray_Factor(iat, s2); };
                Add_Atom(1, "O9", "O", V(0.37f, 0.11f, 0.29f), 0.6f, 1.0f, 2);
                Pattern_Block.Irf(1, 1) = 0;
                run(h);
                const std::complex<double> Xp = Direct_Sum(1, h, s2, f_of);
                const std::complex<double> Xm = Direct_Sum(1, mh, s2, f_of);
                // The calculated atoms, with the stored part added.
                Set_Phase(1, group, V(5.1f, 7.3f, 9.7f), V(90, centric ? 101.0f : 90.0f, 90));
                Phase_Flags.Nat(1) = 0;
                Add_Atom(1, "Mn1", "Mn", V(0.1123f, 0.2457f, 0.3791f), 0.5f, 1.0f, 1);
                Add_Atom(1, "O1", "O", V(0.4312f, 0.0711f, 0.8123f), 0.8f, 0.9f, 2);
                Pattern_Block.Irf(1, 1) = 3;
                const std::complex<double> Fp = Direct_Sum(1, h, s2, f_of) + Xp;
                const std::complex<double> Fm = Direct_Sum(1, mh, s2, f_of) + Xm;
                // The simple form leaves out the phase's lattice factor (2 for the centre).
                const double n2 = r == 0 ? 1.0 : Phase_Flags.Lattice_Factor_Sq(1);
                const double average = 0.5 * (std::norm(Fp) + std::norm(Fm)) / n2;
                EXPECT_NEAR(run(h), average, 2e-5 * average)
                    << group << (r == 0 ? " full" : " simple") << " h " << h(1) << h(2) << h(3);
                Pattern_Block.Irf(1, 1) = 0;
            }
        }
    }
}

TEST_F(Crystal_SF, ElectronsUseTheMottBetheFactorAndAbsentSpeciesScatterOne) {
    const float a[4] = {2.0f, 1.0f, 0.5f, 0.2f}, b[4] = {10.0f, 3.0f, 0.5f, 40.0f};
    Set_Xray_Species(1, "c", a, b, 0.1f, 0.3f, 0.0f, 6.0f);
    Pattern_Block.Jtyp(1, 1) = 4;
    Set_Phase(1, "P 1", V(3, 3, 3), V(90, 90, 90));
    Add_Atom(1, "C", "C", V(0, 0, 0), 0.0f, 1.0f, 1);
    const Vec3 h = V(1, 0, 0);
    const float s2 = S2_Of(1, h);
    double fx = 0.1 + 0.3;
    for (int i = 0; i < 4; ++i) fx += a[i] * std::exp(-b[i] * s2);
    const double fe = (6.0 - fx) * 0.023934 / s2;
    EXPECT_NEAR(Result(1, h), fe * fe, 1e-5 * fe * fe);
    Atom_Arrays.Atom_Species(1, 1) = 0;
    EXPECT_NEAR(Result(1, h), 1.0f, 1e-6f);
}

}  // namespace

namespace {

// A modulated phase without waves is the crystal phase before its lattice factor: acentric, and
// centric with the partner term that the division by Cen takes back.
TEST_F(Crystal_SF, ModulatedPhaseWithoutWavesEqualsTheCrystalPhase) {
    for (const char* group : {"P 21 21 21", "P -1"}) {
        Fill_Low_Symmetry();
        Set_Phase(1, group, V(5.1f, 7.3f, 9.7f), V(90, 95, 90), 15);
        Phase_Flags.Nvk(1) = 0;
        for (const Vec3& h : {V(1, 2, 3), V(2, 0, 1), V(3, 1, 1)}) {
            const float crystal = Result(1, h) / Phase_Flags.Lattice_Factor_Sq(1);
            float modulated;
            Calc_SF_Jbt15(1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1),
                          h, S2_Of(1, h), modulated);
            EXPECT_NEAR(modulated, crystal, 2e-5 * crystal) << group;
        }
        Phase_Flags.Nat(1) = 0;
    }
}

}  // namespace
