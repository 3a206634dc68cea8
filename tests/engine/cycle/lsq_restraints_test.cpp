// Restraints in the normal equations: the distance and angle of a restraint and their
// derivatives by the coordinates against central differences, across symmetry operators and
// translations; the moment magnitude of a magnetic atom and its derivatives by the moment
// components; and the normal-equation terms of linear, distance and moment restraints.

#include "engine/cycle/lsq_restraints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"

namespace {

using namespace engine;

class Restraints : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        quarnel::Setup_Cell_Metrics({{5.0f, 6.0f, 7.0f}}, {{80.0f, 100.0f, 95.0f}},
                                    Phase_Flags.Phase_Cell(1), "A");
        Phase_Flags.Nat(1) = 3;
        const float x[3][3] = {{0.11f, 0.23f, 0.31f}, {0.42f, 0.18f, 0.07f}, {0.27f, 0.61f, 0.44f}};
        for (int i = 1; i <= 3; ++i)
            for (int c = 1; c <= 3; ++c) Atom_Arrays.xl(i, c) = x[i - 1][c - 1];
        auto& sc = Soft_Constraints;
        // A distance between atom 1 and atom 2 moved by the rotation 3 inverted, plus (1, 0, -1).
        sc.Dist_Atoms(1, 1, 1) = 1;
        sc.Dist_Atoms(1, 1, 2) = 2;
        sc.Dist_ITnum(1, 1) = -3;
        sc.Dist_Translation(1, 1, 1) = 1.0f;
        sc.Dist_Translation(1, 1, 3) = -1.0f;
        // An angle 1 - 2 - 3 with atom 3 moved by the rotation 2.
        for (int a = 1; a <= 3; ++a) sc.Angle_Atoms(1, 1, a) = a;
        sc.Angle_ITnum(1, 1, 1) = 1;
        sc.Angle_ITnum(1, 1, 2) = 2;
        sc.Angle_Translation(1, 1, 2, 2) = 1.0f;
    }
};

template <class F>
void Expect_Derivatives(F value_of, const Restraint_Value& r, int natoms, float tolerance) {
    for (int a = 0; a < natoms; ++a)
        for (int c = 1; c <= 3; ++c) {
            float& x = Atom_Arrays.xl(a + 1, c);
            const float x0 = x, h = 1.0e-3f;
            x = x0 + h;
            const double plus = value_of().value;
            x = x0 - h;
            const double minus = value_of().value;
            x = x0;
            EXPECT_NEAR(r.d[3 * a + c - 1], (plus - minus) / (2 * h), tolerance)
                << "atom " << a + 1 << " coordinate " << c;
        }
}

TEST_F(Restraints, DistanceAndItsDerivativesMatchCentralDifferences) {
    const Restraint_Value r = Calc_Restraint_Distance(1, 1);
    EXPECT_GT(r.value, 0.0f);
    Expect_Derivatives([] { return Calc_Restraint_Distance(1, 1); }, r, 2, 2.0e-2f);
}

TEST_F(Restraints, AngleAndItsDerivativesMatchCentralDifferences) {
    const Restraint_Value r = Calc_Restraint_Angle(1, 1);
    EXPECT_GT(r.value, 0.0f);
    EXPECT_LT(r.value, 180.0f);
    Expect_Derivatives([] { return Calc_Restraint_Angle(1, 1); }, r, 3, 0.5f);
}

TEST_F(Restraints, DistanceRestraintEntersTheNormalEquationsThroughItsCoordinates) {
    // x of atom 1 is parameter 1, x of atom 2 parameter 2 with multiplier -1.
    Run_Controls.Num_Refined_Params = 2;
    Atom_Arrays.xl_Number(1, 1) = 1;
    Atom_Arrays.xl_Code(1, 1) = 1.0f;
    Atom_Arrays.xl_Number(2, 1) = 2;
    Atom_Arrays.xl_Code(2, 1) = -1.0f;
    Phase_Flags.Dis(1) = 1;
    const Restraint_Value r = Calc_Restraint_Distance(1, 1);
    Soft_Constraints.Dist_Value(1, 1) = r.value + 0.1f;
    Soft_Constraints.Dist_Sigma(1, 1) = 0.05f;
    Apply_Distance_Angle_Restraints(2.0f);
    const float w = 2.0f / (0.05f * 0.05f);
    const float g1 = r.d[0], g2 = -r.d[3];
    auto& pa = Parameter_Arrays;
    EXPECT_NEAR(pa.VX(1), w * 0.1f * g1, 1.0e-3f * std::fabs(w * g1));
    EXPECT_NEAR(pa.VX(2), w * 0.1f * g2, 1.0e-3f * std::fabs(w * g2));
    EXPECT_NEAR(pa.RJAC(1, 2), w * g1 * g2, 1.0e-4f * std::fabs(w * g1 * g2));
    EXPECT_FLOAT_EQ(pa.RJAC(2, 1), 0.0f);  // upper triangle only
    EXPECT_EQ(Restraint_Stats[1][1].count, 1);
    EXPECT_NEAR(Restraint_Stats[1][1].rms, 0.1f, 1.0e-5f);
}

TEST_F(Restraints, LinearRestraintTermsAndTheirSum) {
    auto& rc = Run_Controls;
    rc.Num_Refined_Params = 3;
    rc.NLI = 1;
    auto& r = rc.Linear_Restraints(1);
    r.N_Terms = 2;
    r.Coeff(1) = 1.0f, r.Param(1) = 1;
    r.Coeff(2) = 2.0f, r.Param(2) = 3;
    r.Value = 1.0f;
    r.Sigma = 0.1f;
    auto& pa = Parameter_Arrays;
    pa.VALX(1) = 0.2f;
    pa.VALX(3) = 0.3f;
    Apply_Linear_Restraints(4.0f);
    const float w = 4.0f / 0.01f, d = 1.0f - 0.8f;
    EXPECT_NEAR(r.Calculated, 0.8f, 1.0e-6f);
    EXPECT_NEAR(pa.VX(1), w * d, 1.0e-3f);
    EXPECT_NEAR(pa.VX(3), 2.0f * w * d, 1.0e-3f);
    EXPECT_NEAR(pa.RJAC(1, 1), w, 1.0e-3f);
    EXPECT_NEAR(pa.RJAC(1, 3), 2.0f * w, 1.0e-3f);
    EXPECT_NEAR(pa.RJAC(3, 3), 4.0f * w, 1.0e-3f);
    EXPECT_NEAR(rc.Linear_Restraint_Sum, w * d * d, 1.0e-3f);
    // A chi-square of 0 weighs every restraint with 0.
    pa.VX(1) = 0.0f;
    Apply_Linear_Restraints(0.0f);
    EXPECT_FLOAT_EQ(pa.VX(1), 0.0f);
}

// A second, magnetic phase after the three atoms of phase 1: atoms 4 to 6, moments along the
// axes of a triclinic cell.
class Moment_Restraints : public Restraints {
  protected:
    void SetUp() override {
        Restraints::SetUp();
        auto& pf = Phase_Flags;
        pf.Nph = 2;
        pf.Jbt(2) = 1;
        pf.Nat(2) = 3;
        quarnel::Setup_Cell_Metrics({{5.0f, 6.0f, 7.0f}}, {{80.0f, 100.0f, 95.0f}},
                                    pf.Phase_Cell(2), "A");
        auto& at = Atom_Arrays;
        const char* types[3] = {"MMN3", "MFE3", "MMN4"};
        const float m[3][3] = {{2.1f, -1.3f, 0.8f}, {1.0f, 1.0f, 1.0f}, {0.4f, 2.5f, -1.7f}};
        for (int j = 0; j < 3; ++j) {
            at.Atom_Type(4 + j) = types[j];
            at.N_t(4 + j) = 1;
            for (int c = 0; c < 3; ++c) at.xl(4 + j, 6 + c) = m[j][c];
        }
    }
};

// The moment's length from its Cartesian vector: the components along the unit vectors of the
// cell axes times those unit vectors (the columns of the crystal-to-Cartesian matrix, scaled).
double Cartesian_Length(int iat) {
    const auto& M = Phase_Flags.Phase_Cell(2).Cr_Orth_cel;
    const auto& L = Phase_Flags.Phase_Cell(2).Lengths;
    double v[3] = {};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) v[i - 1] += M(i, j) / L(j) * Atom_Arrays.xl(iat, 5 + j);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST_F(Moment_Restraints, MagnitudeInTheCellMetricAndItsDerivativesMatchCentralDifferences) {
    for (int iat : {4, 6}) {
        const Restraint_Value r = Calc_Restraint_Moment(2, iat);
        EXPECT_NEAR(r.value, Cartesian_Length(iat), 1.0e-5 * r.value) << iat;
        for (int c = 0; c < 3; ++c) {
            float& m = Atom_Arrays.xl(iat, 6 + c);
            const float m0 = m, h = 1.0e-2f;
            m = m0 + h;
            const double plus = Cartesian_Length(iat);
            m = m0 - h;
            const double minus = Cartesian_Length(iat);
            m = m0;
            EXPECT_NEAR(r.d[c], (plus - minus) / (2 * h), 1.0e-3) << iat << " component " << c;
        }
    }
    // Given by modulus and angles, the magnitude is the modulus.
    Phase_Flags.Jbt(2) = -1;
    const Restraint_Value r = Calc_Restraint_Moment(2, 4);
    EXPECT_FLOAT_EQ(r.value, 2.1f);
    EXPECT_EQ(r.d[0], 1.0f);
    EXPECT_EQ(r.d[1], 0.0f);
    EXPECT_EQ(r.d[2], 0.0f);
}

TEST_F(Moment_Restraints, RestraintOfACodeReachesTheMatchingAtomsThroughTheirMultipliers) {
    auto& at = Atom_Arrays;
    auto& sc = Soft_Constraints;
    Run_Controls.Num_Refined_Params = 3;
    // Atom 4: Rx parameter 1, Ry parameter 2 with multiplier -1; atom 6: Rz parameter 3. Atom 5
    // (iron) matches no restraint; an atom without moment would be skipped.
    at.xl_Number(4, 6) = 1, at.xl_Code(4, 6) = 1.0f;
    at.xl_Number(4, 7) = 2, at.xl_Code(4, 7) = -1.0f;
    at.xl_Number(6, 8) = 3, at.xl_Code(6, 8) = 0.5f;
    at.xl_Number(5, 6) = 3, at.xl_Code(5, 6) = 1.0f;
    Phase_Flags.Soft_Moment_Count(2) = 1;
    sc.Moment_Id(2, 1) = "MM";
    sc.Moment_Value(2, 1) = 3.5f;
    sc.Moment_Sigma(2, 1) = 0.1f;
    const Restraint_Value r4 = Calc_Restraint_Moment(2, 4), r6 = Calc_Restraint_Moment(2, 6);
    const float chi2 = 1.5f, w = chi2 / (0.1f * 0.1f);
    const float d4 = 3.5f - r4.value, d6 = 3.5f - r6.value;
    Apply_Distance_Angle_Restraints(chi2);

    const auto& pa = Parameter_Arrays;
    const float g1 = r4.d[0], g2 = -r4.d[1], g3 = 0.5f * r6.d[2];
    EXPECT_NEAR(pa.VX(1), w * d4 * g1, 1.0e-4f * std::fabs(w * g1));
    EXPECT_NEAR(pa.VX(2), w * d4 * g2, 1.0e-4f * std::fabs(w * g2));
    EXPECT_NEAR(pa.VX(3), w * d6 * g3, 1.0e-4f * std::fabs(w * g3));
    EXPECT_NEAR(pa.RJAC(1, 1), w * g1 * g1, 1.0e-4f * w * g1 * g1);
    EXPECT_NEAR(pa.RJAC(1, 2), w * g1 * g2, 1.0e-4f * std::fabs(w * g1 * g2));
    EXPECT_NEAR(pa.RJAC(3, 3), w * g3 * g3, 1.0e-4f * w * g3 * g3);
    EXPECT_FLOAT_EQ(pa.RJAC(1, 3), 0.0f);  // two atoms, two observations
    EXPECT_FLOAT_EQ(pa.RJAC(2, 1), 0.0f);  // upper triangle only

    const Restraint_Statistics& st = Restraint_Stats[2][3];
    EXPECT_EQ(st.count, 2);
    EXPECT_NEAR(st.mean_weighted_square, w * (d4 * d4 + d6 * d6) / 2, 1.0e-4f * w);
    EXPECT_NEAR(st.rms, std::sqrt((d4 * d4 + d6 * d6) / 2), 1.0e-5f);

    // Without a moment the atom takes no part; a chi-square of 0 weighs the restraint with 0.
    at.N_t(4) = 0;
    Parameter_Arrays.VX(1) = 0.0f;
    Apply_Distance_Angle_Restraints(chi2);
    EXPECT_FLOAT_EQ(pa.VX(1), 0.0f);
    EXPECT_EQ(Restraint_Stats[2][3].count, 1);
    Parameter_Arrays.VX(3) = 0.0f;
    Apply_Distance_Angle_Restraints(0.0f);
    EXPECT_FLOAT_EQ(pa.VX(3), 0.0f);
}

}  // namespace
