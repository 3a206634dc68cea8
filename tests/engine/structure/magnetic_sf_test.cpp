// Magnetic structure factors against closed forms and a direct summation over the magnetic
// atoms of the cell.

#include "engine/structure/magnetic_sf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/structure/crystal_sf.h"
#include "engine/structure/magnetic_basis_sf.h"
#include "engine/structure/structure_test_support.h"
#include "symmetry/symmetry_reference.h"

namespace {

using namespace engine;
using namespace sf_test;

// <j0> of Mn3+ (A, a, B, b, C, c, D).
const float Mn3_j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};

double J0(double s2) {
    const float* c = Mn3_j0;
    return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
           c[6];
}

class Magnetic_SF : public Structure_Job {
  protected:
    // A magnetic phase: the group's reduced operators with the given time reversals (one per
    // reduced operator, +1 for the centre) as a single magnetic set.
    void Magnetic_Phase(std::string_view group, const Vec3& cell, const Vec3& angles,
                        const std::vector<int>& time_reversal, int jbt = 1) {
        Set_Phase(1, group, cell, angles, jbt);
        const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
        // Magnetic phases take the lattice points alone as their factor.
        Phase_Flags.Lattice_Factor(1) = static_cast<float>(g.Num_Lattice_Points);
        Phase_Flags.Lattice_Factor_Sq(1) = g.Num_Lattice_Points * g.Num_Lattice_Points;
        Phase_Flags.MagMat(1) = 1;
        for (int k = 1; k <= Phase_Flags.Nsym(1); ++k) {
            const quarnel::IMat3 R = g.Operators(k).Rotation;
            int code = 0;
            quarnel::Find_Ref_Rotation(R, 1, 36, code);
            // The moment turns with the proper part of the rotation: its code is positive.
            Phase_Flags.Mag_Op_Rotation(1, 1, k) = std::abs(code) * time_reversal[k - 1];
        }
        Set_Magnetic_Species(1, "MMN3", Mn3_j0);
        Pattern_Block.Jtyp(1, 1) = 1;
    }
    int Magnetic_Atom(const Vec3& r, const Vec3& m, float occ, const Vec3& mi = V(0, 0, 0)) {
        const int iat = Add_Atom(1, "Mn", "MMN3", r, 0.3f, occ, 1);
        Atom_Arrays.Atom_Mag_Species(iat, 1) = 1;
        Atom_Arrays.N_t(iat) = 1;
        Atom_Arrays.Mag(iat) = 1;
        for (int c = 1; c <= 3; ++c) {
            Atom_Arrays.xl(iat, 5 + c) = m(c);
            Atom_Arrays.xl(iat, 8 + c) = mi(c);
        }
        return iat;
    }
    float Result(const Vec3& h, const Magnetic_SF_Options& opt = {}) {
        float r = 0.0f;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_Magnetic_SF(1, 1, 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1), h,
                         S2_Of(1, h), r, opt);
        return r;
    }
};

TEST_F(Magnetic_SF, MomentAlongTheScatteringVectorGivesNoIntensity) {
    Magnetic_Phase("P 1", V(4, 4, 4), V(90, 90, 90), {1});
    Magnetic_Atom(V(0, 0, 0), V(2.5f, 0, 0), 1.0f);
    EXPECT_NEAR(Result(V(1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(Result(V(3, 0, 0)), 0.0f, 1e-6f);
    const Vec3 h = V(0, 1, 0);
    const double p = 0.26954200863838196 * std::exp(-0.3 * S2_Of(1, h)) * J0(S2_Of(1, h));
    EXPECT_NEAR(Result(h), p * p * 6.25, 1e-5 * p * p * 6.25);
    // At 45 degrees half the moment is perpendicular.
    const Vec3 h2 = V(1, 1, 0);
    const double p2 = 0.26954200863838196 * std::exp(-0.3 * S2_Of(1, h2)) * J0(S2_Of(1, h2));
    EXPECT_NEAR(Result(h2), 0.5 * p2 * p2 * 6.25, 1e-5 * p2 * p2 * 6.25);
}

TEST_F(Magnetic_SF, CollinearAntiferromagnetMatchesItsClosedForm) {
    Magnetic_Phase("P 1", V(4, 5, 6), V(90, 90, 90), {1});
    const float m = 3.2f;
    Magnetic_Atom(V(0, 0, 0), V(0, 0, m), 1.0f);
    Magnetic_Atom(V(0.5f, 0, 0), V(0, 0, -m), 1.0f);
    for (const Vec3& h : {V(1, 0, 0), V(1, 1, 0), V(3, 2, 0), V(1, 0, 1)}) {
        const float s2 = S2_Of(1, h);
        const double p = 0.26954200863838196 * std::exp(-0.3 * s2) * J0(s2);
        // F = 2 p m along z for odd h; the part along q is removed: q_z^2 / q^2.
        const double qx = h(1) / 4.0, qy = h(2) / 5.0, qz = h(3) / 6.0;
        const double perp = 1.0 - qz * qz / (qx * qx + qy * qy + qz * qz);
        EXPECT_NEAR(Result(h), 4 * p * p * m * m * perp, 1e-5 * 4 * p * p * m * m);
    }
    for (const Vec3& h : {V(2, 0, 0), V(2, 1, 0), V(0, 1, 1)}) EXPECT_NEAR(Result(h), 0.0f, 1e-6f);
}

// LaMnO3: Pnma, k = 0, moments on Mn at 4b (0, 0, 1/2), the A-type arrangement of the magnetic
// space group with time reversal -1 on two of the screw axes.
TEST_F(Magnetic_SF, LaMnO3EqualsTheDirectSumOverTheMnSites) {
    const Vec3 cell = V(5.742f, 7.668f, 5.532f);
    Magnetic_Phase("P n m a", cell, V(90, 90, 90), {1, -1, -1, 1});
    ASSERT_EQ(Phase_Flags.Nsym(1), 4);
    ASSERT_EQ(Phase_Flags.Cen(1), 2);
    const Vec3 M = V(3.87f, 0.0f, 0.3f);
    Magnetic_Atom(V(0, 0, 0.5f), M, 0.5f);
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
    // The Mn sites with their moments: T det(R) R M of the first operator giving each site.
    struct Site {
        quarnel::DVec3 r;
        double m[3];
    };
    std::vector<Site> sites;
    const std::vector<Image> images = Distinct_Images(g, quarnel::DVec3{{0, 0, 0.5}});
    ASSERT_EQ(images.size(), 4u);
    for (const Image& im : images) {
        int code = 0;
        quarnel::Find_Ref_Rotation(im.R, 1, 36, code);
        int t = 0;
        for (int k = 1; k <= 4; ++k)
            if (std::abs(Phase_Flags.Mag_Op_Rotation(1, 1, k)) == std::abs(code))
                t = Phase_Flags.Mag_Op_Rotation(1, 1, k) > 0 ? 1 : -1;
        ASSERT_NE(t, 0);
        const quarnel::IMat3& P = quarnel::Ref_Rotation_Matrices(std::abs(code));
        Site s{im.r, {}};
        for (int i = 0; i < 3; ++i)
            s.m[i] = t * (P(i + 1, 1) * M(1) + P(i + 1, 2) * M(2) + P(i + 1, 3) * M(3));
        sites.push_back(s);
    }
    for (const Vec3& h : {V(1, 0, 0), V(0, 1, 1), V(1, 1, 0), V(0, 0, 1), V(1, 2, 1), V(2, 1, 3)}) {
        const float s2 = S2_Of(1, h);
        const double p = 0.26954200863838196 * std::exp(-0.3 * s2) * J0(s2);
        std::complex<double> F[3];
        for (const Site& s : sites) {
            const std::complex<double> e =
                std::polar(1.0, 2 * M_PI * (h(1) * s.r(1) + h(2) * s.r(2) + h(3) * s.r(3)));
            for (int i = 0; i < 3; ++i) F[i] += p * s.m[i] * e;
        }
        const double q[3] = {h(1) / cell(1), h(2) / cell(2), h(3) / cell(3)};
        const double q2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
        std::complex<double> qF = (q[0] * F[0] + q[1] * F[1] + q[2] * F[2]) / std::sqrt(q2);
        double I = 0.0;
        for (int i = 0; i < 3; ++i) I += std::norm(F[i] - qF * q[i] / std::sqrt(q2));
        EXPECT_NEAR(Result(h), I, 1e-5 * std::max(I, 1.0)) << h(1) << h(2) << h(3);
    }
}

TEST_F(Magnetic_SF, SphericalMomentsEqualTheirCellComponents) {
    Magnetic_Phase("P 1", V(4, 4, 4), V(90, 90, 90), {1}, -1);
    const int iat = Magnetic_Atom(V(0.1f, 0.2f, 0.3f), V(2, 0, 90), 1.0f);  // Rm Rphi Rtheta
    const Vec3 h = V(0, 1, 2);
    const float spherical = Result(h);
    Phase_Flags.Jbt(1) = 1;
    Atom_Arrays.xl(iat, 6) = 2.0f;
    Atom_Arrays.xl(iat, 7) = 0.0f;
    Atom_Arrays.xl(iat, 8) = 0.0f;
    EXPECT_NEAR(spherical, Result(h), 1e-6f * Result(h));
}

TEST_F(Magnetic_SF, PropagationVectorFactorsAndImaginaryMoments) {
    Magnetic_Phase("P 1", V(4, 4, 4), V(90, 90, 90), {1});
    Magnetic_Atom(V(0, 0, 0), V(0, 0, 2), 1.0f, V(0, 1, 0));
    Reflection_Arrays.Mhv.fill({});
    const Vec3 h = V(1.25f, 0, 0);
    const float s2 = S2_Of(1, h);
    const float p = static_cast<float>(0.26954200863838196 * std::exp(-0.3 * s2) * J0(s2));
    struct Case {
        int nvk, kv, minus_k;
        float H, sk;
    } cases[] = {{0, 0, 0, 1.0f, -1.0f},
                 {1, 1, 0, 0.5f, 1.0f},
                 {1, 1, 1, 1.0f, -1.0f},
                 {2, 1, 0, 0.5f, -1.0f},
                 {2, 2, 0, 0.5f, 1.0f}};
    for (const Case& c : cases) {
        Phase_Flags.Nvk(1) = c.nvk;
        Phase_Flags.K_Minus_K_Flag(1, 1) = c.minus_k;
        Phase_Flags.K_Minus_K_Flag(1, 2) = 0;
        Magnetic_SF_Options opt;
        opt.kvector = c.kv;
        Result(h, opt);
        // F = p H (MR - i s_k MI): the imaginary moment along y.
        EXPECT_NEAR(Reflection_Arrays.Mhv(3, 1).real(), p * c.H * 2.0f, 1e-6f);
        EXPECT_NEAR(Reflection_Arrays.Mhv(2, 1).imag(), -p * c.H * c.sk, 1e-6f);
        opt.reverse_imaginary = true;
        Result(h, opt);
        EXPECT_NEAR(Reflection_Arrays.Mhv(2, 1).imag(), p * c.H * c.sk, 1e-6f);
    }
}

TEST_F(Magnetic_SF, RefinedMagneticPhasesLoseTheirIntegerPartOncePerCycle) {
    Magnetic_Phase("P 1", V(4, 4, 4), V(90, 90, 90), {1});
    const int a = Magnetic_Atom(V(0, 0, 0), V(0, 0, 2), 1.0f);
    const int b = Magnetic_Atom(V(0.5f, 0, 0), V(0, 0, 2), 1.0f);
    Atom_Arrays.xl(a, 12) = 1.3f;
    Atom_Arrays.xl(b, 12) = -1.3f;
    Atom_Arrays.xl_Number(a, 12) = 1;
    Atom_Arrays.xl_Number(b, 12) = 2;
    float r;
    Calc_Magnetic_SF(1, 1, 1, 1, 2, 0, 1, V(1, 0, 0), 0.1f, r);
    EXPECT_NEAR(Atom_Arrays.xl(a, 12), 0.3f, 1e-6f);
    EXPECT_NEAR(Atom_Arrays.xl(b, 12), -0.3f, 1e-6f);
    Atom_Arrays.xl(a, 12) = 2.4f;  // within the cycle the phase is not prepared again
    Calc_Magnetic_SF(1, 1, 1, 1, 2, 0, 1, V(1, 0, 0), 0.1f, r);
    EXPECT_NEAR(Atom_Arrays.xl(a, 12), 2.4f, 1e-6f);
    Atom_Arrays.xl_Number(b, 12) = 0;
    Atom_Arrays.xl(b, 12) = 1.7f;
    Phase_Flags.Phase_Prepared_Flag(1) = 0;
    Calc_Magnetic_SF(1, 1, 1, 1, 2, 0, 1, V(1, 0, 0), 0.1f, r);
    EXPECT_NEAR(Atom_Arrays.xl(b, 12), 1.7f, 1e-6f);
}

TEST_F(Magnetic_SF, FastFormsEqualTheRefinementFormsWithTheirTable) {
    Magnetic_Phase("P n m a", V(5.742f, 7.668f, 5.532f), V(90, 90, 90), {1, -1, -1, 1});
    Magnetic_Atom(V(0, 0, 0.5f), V(3.87f, 0.0f, 0.3f), 0.5f);
    Magnetic_Atom(V(0.1f, 0.2f, 0.3f), V(0.5f, 1.0f, -0.3f), 1.0f);
    const Vec3 h = V(1, 2, 1);
    const float s2 = S2_Of(1, h);
    // Rows of Nat entries, row 0 the highest reflection number (here 5, the reflection is 3).
    for (int j = 0; j < 2; ++j) Point_Arrays.VAR(2 * 2 + j + 1, 2) = static_cast<float>(J0(s2));
    Reflection_Arrays.IHKL(3, 1) = 0;
    float slow, fast;
    Phase_Flags.Phase_Prepared_Flag(1) = 0;
    Calc_Magnetic_SF(1, 3, 1, 4, 2, 0, 2, h, s2, slow);
    const std::complex<float> m = Reflection_Arrays.Mhv(1, 3);
    Phase_Flags.Phase_Prepared_Flag(1) = 0;
    Calc_Moment_SF_SA(1, 5, 3, 1, 4, 2, 0, 2, h, s2, fast);
    EXPECT_NEAR(fast, slow, 1e-6f * slow);
    EXPECT_EQ(Reflection_Arrays.Mhv(1, 3), m);
}

// The fast forms over a list of reflections, as the annealing and the simulation call them:
// the form factor of atom j at reflection slot r in entry (top - r) Nat + j of the table, filled
// here from the published <j0> coefficients of two species, so that a row or an atom read from
// the wrong entry shows; the intensity and the stored vector of the refinement forms, and the
// derivative vector left as it was although parameters are refined.
TEST_F(Magnetic_SF, FastFormsOverAReflectionListReadTheirTableRowsAndLeaveTheDerivatives) {
    // <j0> of Fe3+ (A, a, B, b, C, c, D), the magnetic form-factor table's.
    const float Fe3_j0[7] = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
    const auto j0 = [](const float* c, double s2) {
        return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) +
               c[4] * std::exp(-c[5] * s2) + c[6];
    };
    const Vec3 cell = V(5.742f, 7.668f, 5.532f);
    const struct Reflection {
        Vec3 H;  // integer indices
        int kv;  // propagation vector number
    } list[] = {{V(1, 0, 0), 0}, {V(0, 1, 1), 1}, {V(1, 2, 1), 0}, {V(2, 1, 3), 1},
                {V(0, 0, 1), 0}, {V(3, 1, 2), 1}, {V(1, 1, 0), 0}};
    const int n = static_cast<int>(std::size(list));
    const int top = 30;
    enum Form { Moments, Basis };
    for (const Form form : {Moments, Basis}) {
        SCOPED_TRACE(form == Moments ? "moments" : "basis functions");
        SetUp();
        Magnetic_Phase("P n m a", cell, V(90, 90, 90), {1, -1, -1, 1});
        Set_Magnetic_Species(2, "MFE3", Fe3_j0);
        Phase_Flags.Nvk(1) = 1;
        const float k[3] = {0.5f, 0.0f, 0.25f};
        for (int c = 1; c <= 3; ++c) Phase_Flags.Kvec_Values(1, c, 1) = k[c - 1];
        const int a = Magnetic_Atom(V(0, 0, 0.5f), V(3.87f, 0.0f, 0.3f), 0.5f, V(0, 1.1f, 0));
        const int b = Magnetic_Atom(V(0.1f, 0.2f, 0.3f), V(0.5f, 1.0f, -0.3f), 1.0f,
                                    V(0.2f, 0.0f, 0.4f));
        Atom_Arrays.Atom_Mag_Species(b, 1) = 2;
        const float beta[6] = {0.004f, 0.003f, 0.005f, 0.001f, -0.0005f, 0.0008f};
        for (int m = 0; m < 6; ++m) Atom_Arrays.xl(b, atom_slot::B11 + m) = beta[m];
        Atom_Arrays.xl(a, moment_slot::MagPh) = 0.15f;
        if (form == Basis) {
            // Two basis functions, the second imaginary, turned by each operator.
            Phase_Flags.Isy(1) = -2;
            Phase_Flags.N_Bas(1) = 2;
            Phase_Flags.Basis_Coeff_Kind(1, 2) = 1;
            for (int g = 1; g <= Phase_Flags.Nsym(1); ++g)
                for (int c = 1; c <= 3; ++c) {
                    Phase_Flags.Basis_Real(c, 1, 1, g) = c == g % 3 + 1 ? 1.0f : 0.25f * c;
                    Phase_Flags.Basis_Real(c, 2, 1, g) = c == 3 ? (g % 2 ? 1.0f : -1.0f) : 0.0f;
                    Phase_Flags.Basis_Imag(c, 2, 1, g) = c == 1 ? 0.5f : 0.0f;
                }
            for (int iat : {a, b}) {
                Atom_Arrays.xl(iat, basis_slot::Coefficient_Slot(1)) = iat == a ? 2.5f : -1.2f;
                Atom_Arrays.xl(iat, basis_slot::Coefficient_Slot(2)) = iat == a ? 0.7f : 1.9f;
            }
        }
        // Refined: a coordinate, a moment or coefficient, and the magnetic phase.
        Run_Controls.Num_Refined_Params = 3;
        Atom_Arrays.xl_Number(b, atom_slot::X) = 1;
        Atom_Arrays.xl_Number(a, moment_slot::Rx) = 2;
        Atom_Arrays.xl_Number(a, moment_slot::MagPh) = 3;
        for (int c = 1; c <= 3; ++c) Atom_Arrays.xl_Code(a, c) = Atom_Arrays.xl_Code(b, c) = 1.0f;
        Atom_Arrays.xl_Code(a, moment_slot::Rx) = Atom_Arrays.xl_Code(a, moment_slot::MagPh) = 1.0f;
        Atom_Arrays.xl_Code(b, atom_slot::X) = 1.0f;
        // The table of the list, row 0 the highest slot.
        std::vector<Vec3> h(n);
        std::vector<float> s2(n);
        for (int row = 0; row < n; ++row) {
            const int slot = top - row;
            Reflection_Arrays.IHKL(slot, 1) = list[row].kv;
            h[row] = list[row].H;
            if (list[row].kv == 1)
                for (int c = 1; c <= 3; ++c) h[row](c) += k[c - 1];
            s2[row] = S2_Of(1, h[row]);
            Point_Arrays.VAR(row * 2 + 1, 2) = static_cast<float>(j0(Mn3_j0, s2[row]));
            Point_Arrays.VAR(row * 2 + 2, 2) = static_cast<float>(j0(Fe3_j0, s2[row]));
        }
        const int Nsym = Phase_Flags.Nsym(1), Cen = Phase_Flags.Cen(1);
        int derivatives_seen = 0, strong = 0;
        for (int row = 0; row < n; ++row) {
            SCOPED_TRACE(row);
            const int slot = top - row;
            auto& d = Parameter_Arrays.DERIV;
            for (int p = 1; p <= 3; ++p) d(p) = 7.0f;
            float fast = -1.0f, slow = -1.0f;
            Phase_Flags.Phase_Prepared_Flag(1) = 0;
            if (form == Moments)
                Calc_Moment_SF_SA(1, top, slot, 1, Nsym, 2, 0, Cen, h[row], s2[row], fast);
            else
                Calc_Magnetic_SF_SA(1, top, slot, 1, Nsym, 2, 0, Cen, h[row], s2[row], fast);
            for (int p = 1; p <= 3; ++p) EXPECT_EQ(d(p), 7.0f) << "parameter " << p;
            std::complex<float> stored[3];
            for (int c = 0; c < 3; ++c) stored[c] = Reflection_Arrays.Mhv(c + 1, slot);
            for (int c = 1; c <= 3; ++c) Reflection_Arrays.Mhv(c, slot) = {};
            Phase_Flags.Phase_Prepared_Flag(1) = 0;
            if (form == Moments)
                Calc_Magnetic_SF(1, slot, 1, Nsym, 2, 0, Cen, h[row], s2[row], slow);
            else
                Calc_Magnetic_SF_Basis(1, slot, 1, Nsym, 2, 0, Cen, h[row], s2[row], slow);
            for (int p = 1; p <= 3; ++p) derivatives_seen += d(p) != 7.0f;
            if (slow > 1e-3f) ++strong;
            const float scale = std::max(slow, 1.0f);
            EXPECT_NEAR(fast, slow, 2e-6f * scale);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(std::abs(stored[c] - Reflection_Arrays.Mhv(c + 1, slot)), 0.0f,
                            2e-6f * std::sqrt(scale))
                    << "component " << c + 1;
        }
        EXPECT_GE(strong, n - 2);
        // The refinement forms did compute derivatives: the fast forms had something to skip.
        EXPECT_GT(derivatives_seen, 0);
    }
}

// Helices: the frame of the two unit vectors and the constant factor 0.5.
TEST_F(Magnetic_SF, HelixVectorsFollowTheirAngles) {
    Magnetic_Phase("P 1", V(4, 4, 4), V(90, 90, 90), {1});
    Phase_Flags.Hel(1) = 2;
    Phase_Flags.Nvk(1) = 1;
    const int iat = Magnetic_Atom(V(0, 0, 0), V(2, 1, 0), 1.0f);  // Mr, Mi, HChi
    Atom_Arrays.xl(iat, 9) = 0.0f;                                // HPhi
    Atom_Arrays.xl(iat, 10) = 0.0f;                               // HThet
    const Vec3 h = V(0.3f, 1.0f, 2.0f);
    const float s2 = S2_Of(1, h);
    const float p = static_cast<float>(0.26954200863838196 * std::exp(-0.3 * s2) * J0(s2));
    Magnetic_SF_Options opt;
    opt.kvector = 1;  // not equivalent to its opposite: s_k = +1
    const auto mhv = [&] {
        float r;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_Magnetic_SF_Helix(1, 1, 1, 1, 1, 0, 1, h, s2, r, opt);
        return std::array<std::complex<float>, 3>{
            Reflection_Arrays.Mhv(1, 1), Reflection_Arrays.Mhv(2, 1), Reflection_Arrays.Mhv(3, 1)};
    };
    // chi = phi = theta = 0: R along x, I along y: F = 0.5 p (R - i I).
    auto F = mhv();
    EXPECT_NEAR(F[0].real(), 0.5f * p * 2.0f, 1e-6f);
    EXPECT_NEAR(F[1].imag(), -0.5f * p * 1.0f, 1e-6f);
    EXPECT_NEAR(std::abs(F[2]), 0.0f, 1e-6f);
    // theta = 90: R along -z, I along y.
    Atom_Arrays.xl(iat, 10) = 90.0f;
    F = mhv();
    EXPECT_NEAR(F[2].real(), -0.5f * p * 2.0f, 1e-6f);
    EXPECT_NEAR(F[1].imag(), -0.5f * p * 1.0f, 1e-6f);
    EXPECT_NEAR(std::abs(F[0]), 0.0f, 1e-6f);
    // The interaction vector is F without its part along the scattering vector.
    std::array<std::complex<float>, 3> Q;
    float r;
    Calc_Magnetic_SF_Helix(1, 1, 1, 1, 1, 0, 1, h, s2, r, opt, &Q);
    const double q[3] = {h(1) / 4.0, h(2) / 4.0, h(3) / 4.0};
    const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    std::complex<double> along = 0.0;
    for (int i = 0; i < 3; ++i) along += std::complex<double>(F[i]) * q[i] / qn;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(
            std::abs(std::complex<double>(Q[i]) - (std::complex<double>(F[i]) - along * q[i] / qn)),
            0.0, 1e-6);
    }
}

TEST_F(Magnetic_SF, BasisFunctionsEqualTheMomentsTheyBuild) {
    Magnetic_Phase("P 1", V(4, 5, 6), V(90, 90, 90), {1});
    const int iat = Magnetic_Atom(V(0.1f, 0.2f, 0.3f), V(0, 0, 0), 1.0f);
    const Vec3 h = V(1, 1, 0);
    const float moment = Result(h);
    EXPECT_EQ(moment, 0.0f);
    // One real basis function along z with coefficient 2.5 is the moment (0, 0, 2.5).
    Atom_Arrays.xl(iat, 8) = 2.5f;
    const float direct = Result(h);
    Atom_Arrays.xl(iat, 8) = 0.0f;
    Phase_Flags.Isy(1) = -2;
    Phase_Flags.N_Bas(1) = 1;
    Phase_Flags.Basis_Real(3, 1, 1, 1) = 1.0f;
    Atom_Arrays.xl(iat, 6) = 2.5f;  // C1
    float r;
    Phase_Flags.Phase_Prepared_Flag(1) = 0;
    Calc_Magnetic_SF_Basis(1, 1, 1, 1, 1, 0, 1, h, S2_Of(1, h), r);
    EXPECT_NEAR(r, direct, 1e-6f * direct);
    const std::complex<float> real_coefficient = Reflection_Arrays.Mhv(3, 1);
    // An imaginary coefficient enters as -i s_k C (s_k = -1 without propagation vectors): the
    // same intensity, F turned by a quarter period.
    Phase_Flags.Basis_Coeff_Kind(1, 1) = 1;
    Phase_Flags.Phase_Prepared_Flag(1) = 0;
    Calc_Magnetic_SF_Basis(1, 1, 1, 1, 1, 0, 1, h, S2_Of(1, h), r);
    EXPECT_NEAR(r, direct, 1e-6f * direct);
    const std::complex<float> turned = std::complex<float>(0, 1) * real_coefficient;
    EXPECT_NEAR(std::abs(Reflection_Arrays.Mhv(3, 1) - turned), 0.0f, 1e-6f);
}

TEST_F(Magnetic_SF, ConeAxisOrientationFactor) {
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90), 5);
    Set_Magnetic_Species(1, "MMN3", Mn3_j0);
    const int iat = Add_Atom(1, "Mn", "MMN3", V(0, 0, 0), 0.0f, 1.0f, 1);
    Atom_Arrays.Atom_Mag_Species(iat, 1) = 1;
    Atom_Arrays.xl(iat, 6) = 2.0f;   // Mom
    Atom_Arrays.xl(iat, 7) = 30.0f;  // Phic
    Atom_Arrays.xl(iat, 9) = 0.0f;   // axis along z
    Atom_Arrays.xl(iat, 10) = 0.0f;
    Phase_Flags.Nvk(1) = 1;
    const auto value = [&](const Vec3& h, int kv) {
        float r;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_SF_Jbt5(1, 1, 1, 0, 1, 0, 1, quarnel::IVec3{{0, 0, 1}}, h, S2_Of(1, h), r, kv);
        return r;
    };
    const Vec3 along = V(0, 0, 1), across = V(1, 0, 0);
    const auto F2 = [&](const Vec3& h, double mu) {
        const double s2 = S2_Of(1, h);
        const double p = 0.26954200863838196 * J0(s2);
        return p * p * mu * mu;
    };
    const double mz = 2.0 * std::cos(M_PI / 6), mxy = 2.0 * std::sin(M_PI / 6);
    EXPECT_NEAR(value(along, 0), 0.0, 1e-7);
    EXPECT_NEAR(value(along, 1), 0.5 * F2(along, mxy), 1e-6 * F2(along, mxy));
    EXPECT_NEAR(value(across, 0), F2(across, mz), 1e-6 * F2(across, mz));
    EXPECT_NEAR(value(across, 1), 0.25 * F2(across, mxy), 1e-6 * F2(across, mxy));
    Atom_Arrays.xl(iat, 7) = 0.0f;  // the whole moment on the axis: no satellites
    EXPECT_NEAR(value(across, 1), 0.0, 1e-9);
}

}  // namespace

namespace {

TEST_F(Magnetic_SF, ZeroScatteringVectorGivesFiniteValues) {
    Magnetic_Phase("P 1", V(4, 4, 4), V(90, 90, 90), {1});
    Magnetic_Atom(V(0, 0, 0), V(1, 2, 3), 1.0f);
    float r = -1.0f;
    Calc_Magnetic_SF(1, 1, 1, 1, 1, 0, 1, V(0, 0, 0), 0.0f, r);
    EXPECT_TRUE(std::isfinite(r));
    Phase_Flags.Hel(1) = 2;
    Calc_Magnetic_SF_Helix(1, 1, 1, 1, 1, 0, 1, V(0, 0, 0), 0.0f, r);
    EXPECT_TRUE(std::isfinite(r));
    Phase_Flags.Jbt(1) = 5;
    Calc_SF_Jbt5(1, 1, 1, 0, 1, 0, 1, quarnel::IVec3{}, V(0, 0, 0), 0.0f, r, 0);
    EXPECT_TRUE(std::isfinite(r));
    // Electrons at s2 = 0.
    const float a[4] = {2.0f, 1.0f, 0.5f, 0.2f}, b[4] = {10.0f, 3.0f, 0.5f, 40.0f};
    Set_Xray_Species(3, "c", a, b, 0.1f, 0.0f, 0.0f, 6.0f);
    Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90), 0);
    Pattern_Block.Jtyp(1, 1) = 4;
    Atom_Arrays.Atom_Species(1, 1) = 3;
    Calc_Crystal_SF(1, 1, 1, 1, 1, 0, 1, V(0, 0, 0), 0.0f, r);
    EXPECT_TRUE(std::isfinite(r));
}

}  // namespace
