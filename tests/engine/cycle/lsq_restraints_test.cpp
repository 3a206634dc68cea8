// Restraints in the normal equations: the distance and angle of a restraint and their
// derivatives by the coordinates against central differences, across symmetry operators and
// translations, and the normal-equation terms of linear and distance restraints.

#include "engine/cycle/lsq_restraints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cycle_test_job.h"
#include "engine/storage/data_model.h"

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

}  // namespace
