// Extinction of integrated intensities against the closed forms of each model, in their limits,
// and its derivatives against central differences.

#include "engine/intensities/sxtal_extinction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "support/unit_multipliers.h"

namespace {

using namespace engine;
using quarnel::Vec3;

Vec3 V(float x, float y, float z) {
    return Vec3{{x, y, z}};
}

// One phase, one pattern, reflection 1 with F^2 = 250 and the Becker-Coppens constants
// x0 = 0.02, A = 0.3, B = 0.6 in REFS columns 1 to 3.
class Extinction : public ::testing::Test {
  protected:
    void SetUp() override {
        Deallocate_Refinement_Arrays();
        Reset_Job_Defaults();
        Dimensions = {1, 100, 20, 20, 8};
        Allocate_Refinement_Arrays();
        engine_test::Set_Unit_Multipliers();
        Phase_Flags.Nph = 1;
        Pattern_Block.Jtyp(1, 1) = 1;
        Reflection_Arrays.FF(1, 1) = 250.0f;
        Reflection_Arrays.REFS(1, refs_column::integrated::Path_Factor, 1) = 0.02f;
        Reflection_Arrays.REFS(1, refs_column::integrated::Extinction_A, 1) = 0.3f;
        Reflection_Arrays.REFS(1, refs_column::integrated::Extinction_B, 1) = 0.6f;
        Extinction_Warning = false;
        Extinction_Warning_Text.clear();
    }
    void TearDown() override {
        // The model is read with every job and kept otherwise: no later test starts with it.
        Phase_Flags.Ext_Model(1) = 0;
        Deallocate_Refinement_Arrays();
    }

    // Ext1 to Ext6 are the phase parameters 13 to 18 of phase 1 in pattern 1. The reference lets a
    // test set a value and also read back one that the calculation has changed.
    float& Ext(int k) { return Phase_Pattern_Params.Phase_Param_Values(1, 12 + k, 1); }
    // Each call calculates afresh from the shared arrays, so a test changes one input and calls
    // again. s2 is (sin(theta)/lambda)^2: the defaults 0.1 and 1.5 give sin(theta) = sqrt(0.1) *
    // 1.5 = 0.474.
    float Corr(const Vec3& h = V(1, 2, 3), float s2 = 0.1f, float lambda = 1.5f) {
        Calc_Sxtal_Extinction(1, 1, 1, h, s2, lambda);
        return Reflection_Arrays.CORR(1, 1);
    }
};

// The Becker-Coppens factor written out: x = a phi x0 F2 / 1.5 with a = 1.5 r / L.
double BC_Closed(double F2, double x0, double L, double A, double B, double r, double g,
                 bool gaussian) {
    // Double precision and apart from the engine, so it can serve as the reference. With F2 = 250,
    // x0 = 0.02, L = 1.7, r = 1.3 and g = 0.8, a is 1.147; the Gaussian phi is 0.702 and x 2.685,
    // the Lorentzian phi 0.511 and x 1.955.
    const double a = 1.5 * r / L;
    const double phi =
        gaussian ? 1.0 / std::sqrt(1.0 + a * a / (2.0 * g * g)) : 1.0 / (1.0 + a / (1.5 * g));
    const double x = a * phi * x0 * F2 / 1.5;
    return 1.0 / std::sqrt(1.0 + 2.0 * x + A * x * x / (1.0 + B * x));
}

TEST_F(Extinction, BaseFactorAndTheCasesWithoutAModel) {
    struct Case {
        const char* what;
        int model, jtyp, ipow;
        float refs6;
        bool eff_moment;
        const char* sign;
        int ivk;
        Vec3 h;
        float expected;
    };
    // Two base factors multiply: the time-of-flight factor, taken with Jtyp -1 when positive, and
    // 3.0 for a satellite with EFF_MOMENT and sign Y; 0.7 * 3 gives the 2.1. A powder cluster
    // (iPow 2 or -2) returns the path factor 0.02 without the 0.7, while 0 0 0 keeps the base
    // factor alone.
    const Case cases[] = {
        {"no model", 0, 1, 0, 0.7f, false, "N", 0, V(1, 2, 3), 1.0f},
        {"time of flight factor", 0, -1, 0, 0.7f, false, "N", 0, V(1, 2, 3), 0.7f},
        {"non-positive factor ignored", 0, -1, 0, -0.7f, false, "N", 0, V(1, 2, 3), 1.0f},
        {"satellite of +-k with EFF_MOMENT", 0, 1, 0, 0.7f, true, "Y", 1, V(1, 2, 3), 3.0f},
        {"both factors", 0, -1, 0, 0.7f, true, "Y", 2, V(1, 2, 3), 2.1f},
        {"vectors given positive", 0, 1, 0, 0.7f, true, "N", 1, V(1, 2, 3), 1.0f},
        {"no EFF_MOMENT", 0, 1, 0, 0.7f, false, "Y", 1, V(1, 2, 3), 1.0f},
        {"main reflection", 0, 1, 0, 0.7f, true, "Y", 0, V(1, 2, 3), 1.0f},
        {"unknown model", 7, 1, 0, 0.7f, false, "N", 0, V(1, 2, 3), 1.0f},
        {"powder cluster", 1, 1, 2, 0.7f, false, "N", 0, V(1, 2, 3), 0.02f},
        {"powder cluster by TOF", 1, -1, -2, 0.7f, false, "N", 0, V(1, 2, 3), 0.02f},
        {"0 0 0 of a cluster", 1, -1, 2, 0.7f, false, "N", 0, V(0, 0, 0), 0.7f},
        {"0 0 0 of a crystal", 1, 1, 0, 0.7f, false, "N", 0, V(0, 0, 0), 1.0f},
    };
    Phase_Flags.Nvk(1) = 3;
    Ext(1) = 0.5f;
    for (const Case& c : cases) {
        Phase_Flags.Ext_Model(1) = c.model;
        Pattern_Block.Jtyp(1, 1) = c.jtyp;
        Pattern_Block.iPow(1, 1) = c.ipow;
        Reflection_Arrays.REFS(1, refs_column::integrated::TOF_Factor, 1) = c.refs6;
        Phase_Flags.Eff_Moment(1) = c.eff_moment;
        Phase_Flags.Nvk_Sign(1) = c.sign;
        Reflection_Arrays.IHKL(1, 1) = c.ivk;
        EXPECT_FLOAT_EQ(Corr(c.h), c.expected) << c.what;
    }
    EXPECT_FALSE(Extinction_Warning);
}

TEST_F(Extinction, ShelxModelsFollowTheirFormulas) {
    const double lambda = 1.5, s2 = 0.1, F2 = 250.0;
    const double sin_t = std::sqrt(s2) * lambda;
    const double sin_2t = 2.0 * sin_t * std::sqrt(1.0 - sin_t * sin_t);
    // Isotropic: the constant 0.001 for X-rays and neutrons alike.
    Phase_Flags.Ext_Model(1) = 1;
    Ext(1) = 0.8f;
    // sin(2 theta) is 0.835 here, so X = 0.001 * 3.375 * 250 / 0.835 = 1.010 and the factor
    // expected for Ext1 = 0.8 is 1 / sqrt(1.808) = 0.744.
    const double X = 0.001 * lambda * lambda * lambda * F2 / sin_2t;
    for (int jtyp : {0, 1}) {
        Pattern_Block.Jtyp(1, 1) = jtyp;
        EXPECT_NEAR(Corr(), 1.0 / std::sqrt(1.0 + 0.8 * X), 1e-6);
    }
    // A negative Ext1 becomes 1e-5, in the parameter too.
    Ext(1) = -0.3f;
    // This call has to come before the parameter is read in the next check, since it is the
    // calculation that writes the 1e-5 back.
    EXPECT_NEAR(Corr(), 1.0 / std::sqrt(1.0 + 1e-5 * X), 1e-6);
    EXPECT_FLOAT_EQ(Ext(1), 1e-5f);

    // Anisotropic: 1e-6 for X-rays (Jtyp 0 and 2), 0.001 otherwise.
    Phase_Flags.Ext_Model(1) = 4;
    const float e[6] = {0.4f, 0.3f, 0.2f, 0.05f, -0.02f, 0.01f};
    for (int k = 1; k <= 6; ++k) Ext(k) = e[k - 1];
    const double h = 1, k = 2, l = 3;
    // For 1 2 3 the terms are 0.4 + 1.2 + 1.8 + 0.1 - 0.06 + 0.06 = 3.5. The cross terms enter
    // once, without a factor of 2, in the order hk, hl, kl.
    const double Q =
        0.4 * h * h + 0.3 * k * k + 0.2 * l * l + 0.05 * h * k - 0.02 * h * l + 0.01 * k * l;
    for (int jtyp : {0, 2, 1, -1}) {
        Pattern_Block.Jtyp(1, 1) = jtyp;
        const double c = jtyp == 0 || jtyp == 2 ? 1e-6 : 0.001;
        // 0.25 / s2 is d^2 = 2.5. With the constant 0.001, Q Xa is 8.84 and the factor 0.319; with
        // 1e-6 it is 0.00884 and the factor 0.996.
        const double Xa = c * lambda * lambda * lambda * F2 / sin_2t * 0.25 / s2;
        EXPECT_NEAR(Corr(), 1.0 / std::sqrt(1.0 + Q * Xa), 1e-6) << jtyp;
    }
}

TEST_F(Extinction, BeckerCoppensFollowsItsFormulaAndLimits) {
    const float F2 = 250.0f, r = 1.3f, g = 0.8f;
    const float rec[4] = {0.02f, 1.7f, 0.3f, 0.6f};
    for (int model : {1, 2}) {
        float y;
        // rec holds x0, L, A and B in this order. In this function model 1 is Gaussian and 2
        // Lorentzian, one less than the Ext_Model numbers 2 and 3 used in the single-crystal
        // correction further down.
        Calc_Extinction_Factor(F2, rec, r, g, model, y);
        EXPECT_NEAR(y, BC_Closed(F2, 0.02, 1.7, 0.3, 0.6, r, g, model == 1), 1e-6) << model;
        // No extinction: r = 0, g = 0 (unbounded mosaic spread), no model.
        Calc_Extinction_Factor(F2, rec, 0.0f, g, model, y);
        EXPECT_EQ(y, 1.0f);
        Calc_Extinction_Factor(F2, rec, r, 0.0f, model, y);
        EXPECT_EQ(y, 1.0f);
        // Small x: y = 1 - x + (3 - A) x^2 / 2 + O(x^3).
        const float small[4] = {2e-5f, 1.7f, 0.3f, 0.6f};
        const double a = 1.5 * r / 1.7;
        const double phi =
            model == 1 ? 1.0 / std::sqrt(1.0 + a * a / (2.0 * g * g)) : 1.0 / (1.0 + a / (1.5 * g));
        const double x = a * phi * 2e-5 * F2 / 1.5;
        Calc_Extinction_Factor(F2, small, r, g, model, y);
        // The bound covers the dropped cubic term and single-precision rounding. In the Gaussian
        // case x is 0.002685 and the quadratic term about 1e-5, far above the bound of 1.4e-7, so
        // that term is really tested.
        EXPECT_NEAR(y, 1.0 - x + (3.0 - 0.3) / 2.0 * x * x, 2.0 * x * x * x + 1e-7);
    }
    float y;
    Calc_Extinction_Factor(F2, rec, r, g, 3, y);
    EXPECT_EQ(y, 1.0f);

    // In the single-crystal correction: L = lambda / sin(2 theta), (lambda / sin(theta))^2 for
    // time of flight, with the base factor.
    const double lambda = 1.5, sin_t = std::sqrt(0.1) * lambda;
    const double sin_2t = 2.0 * sin_t * std::sqrt(1.0 - sin_t * sin_t);
    Ext(1) = r;
    Ext(2) = g;
    for (int model : {2, 3}) {
        Phase_Flags.Ext_Model(1) = model;
        Pattern_Block.Jtyp(1, 1) = 1;
        EXPECT_NEAR(Corr(), BC_Closed(F2, 0.02, lambda / sin_2t, 0.3, 0.6, r, g, model == 2), 1e-6);
        Pattern_Block.Jtyp(1, 1) = -1;
        Reflection_Arrays.REFS(1, refs_column::integrated::TOF_Factor, 1) = 0.8f;
        // This is 1 / s2 = 10, against L = 1.5 / 0.835 = 1.796 at constant wavelength; the larger
        // L lowers x and so weakens the extinction.
        const double L = (lambda / sin_t) * (lambda / sin_t);
        EXPECT_NEAR(Corr(), 0.8 * BC_Closed(F2, 0.02, L, 0.3, 0.6, r, g, model == 2), 1e-6);
        Reflection_Arrays.REFS(1, refs_column::integrated::TOF_Factor, 1) = 0.0f;
    }
}

TEST_F(Extinction, FactorDerivativesEqualDifferences) {
    const float rec[4] = {0.02f, 1.7f, 0.3f, 0.6f};
    const float F2 = 250.0f, r = 1.3f, g = 0.8f;
    for (int model : {1, 2}) {
        float y, dr, dg, dF;
        Calc_Extinction_Factor(F2, rec, r, g, model, y, &dr, &dg, &dF);
        // The differences are taken on the closed form, because the rounding of a single-precision
        // y would be too coarse for a step of 1e-4 and a bound of 0.1 percent. The argument
        // shifted is F2 for which = 0, r for 1 and g for 2.
        const auto diff = [&](float F, float rr, float gg, double step, int which) {
            const double d[3] = {which == 0 ? step : 0, which == 1 ? step : 0,
                                 which == 2 ? step : 0};
            const double up =
                BC_Closed(F + d[0], 0.02, 1.7, 0.3, 0.6, rr + d[1], gg + d[2], model == 1);
            const double down =
                BC_Closed(F - d[0], 0.02, 1.7, 0.3, 0.6, rr - d[1], gg - d[2], model == 1);
            return (up - down) / (2.0 * step);
        };
        EXPECT_NEAR(dF, diff(F2, r, g, 1e-2, 0), 1e-3 * std::abs(dF)) << model;
        EXPECT_NEAR(dr, diff(F2, r, g, 1e-4, 1), 1e-3 * std::abs(dr)) << model;
        EXPECT_NEAR(dg, diff(F2, r, g, 1e-4, 2), 1e-3 * std::abs(dg)) << model;
        // At r = 0 the derivative by r is the limit, not 0 / 0.
        Calc_Extinction_Factor(F2, rec, 0.0f, g, model, y, &dr);
        // For small r both forms of phi tend to 1 and y to 1 - r x0 F2 / L, so the slope is -0.02
        // * 250 / 1.7 = -2.94 for either model. The lower point has r = -1e-4, which the closed
        // form still accepts.
        EXPECT_NEAR(dr, diff(F2, 0.0f, g, 1e-4, 1), 1e-3 * std::abs(dr)) << model;
        // Only what is asked for is written.
        float untouched = 42.0f;
        Calc_Extinction_Factor(F2, rec, r, g, model, y, nullptr, &untouched);
        EXPECT_NE(untouched, 42.0f);
    }
}

// DERIV(p) CORR is the derivative of FF CORR, for every model and a base factor other than 1.
TEST_F(Extinction, CorrectionDerivativesEqualDifferences) {
    Pattern_Block.Jtyp(1, 1) = -1;
    Reflection_Arrays.REFS(1, refs_column::integrated::TOF_Factor, 1) = 0.8f;
    Run_Controls.Num_Refined_Params = 6;
    for (int k = 1; k <= 6; ++k) Phase_Pattern_Params.Phase_Param_Numbers(1, 12 + k, 1) = k;
    const float start[6] = {0.9f, 0.7f, 0.2f, 0.05f, -0.02f, 0.01f};
    const Vec3 h = V(1, 2, 3);
    for (int model : {1, 2, 3, 4}) {
        Phase_Flags.Ext_Model(1) = model;
        for (int k = 1; k <= 6; ++k) Ext(k) = start[k - 1];
        // Cleared for each model, so that the zeros checked at the end of the pass show which Ext
        // the model left alone.
        Parameter_Arrays.DERIV.fill(0.0f);
        const double corr = Corr(h);
        double deriv[7];
        // Copied before the differences are taken, because the Corr calls below calculate the
        // derivatives again.
        for (int k = 1; k <= 6; ++k) deriv[k] = Parameter_Arrays.DERIV(k);
        const int used = model == 1 ? 1 : model == 4 ? 6 : 2;
        for (int k = 1; k <= used; ++k) {
            const double d = deriv[k] * corr;
            // These differences go through the single-precision CORR, so the step is wide:
            // rounding of about 6e-8, times 250 / (2 * step), gives some 1e-3 here but nearly 0.1
            // with a step of 1e-4.
            const float keep = Ext(k), step = 1e-2f;
            Ext(k) = keep + step;
            const double up = Corr(h);
            Ext(k) = keep - step;
            const double down = Corr(h);
            Ext(k) = keep;
            const double expected = 250.0 * (up - down) / (2.0 * step);
            EXPECT_NEAR(d, expected, 2e-3 * std::abs(expected) + 1e-6)
                << "model " << model << " Ext" << k;
        }
        for (int k = used + 1; k <= 6; ++k) EXPECT_EQ(deriv[k], 0.0) << model;
    }
}

TEST_F(Extinction, ImpossibleGeometryFixesTheCorrectionAndWarns) {
    Phase_Flags.Ext_Model(1) = 1;
    Ext(1) = 0.5f;
    Ext(2) = 0.5f;
    Phase_Pattern_Params.Phase_Param_Numbers(1, 13, 1) = 1;
    Run_Controls.Num_Refined_Params = 1;
    for (int model : {1, 2, 3, 4}) {
        Phase_Flags.Ext_Model(1) = model;
        Extinction_Warning = false;
        // The 7 is a marker: DERIV(1) belongs to the refined Ext1 and must come out unchanged,
        // neither added to nor cleared, when the correction is fixed.
        Parameter_Arrays.DERIV.fill(7.0f);
        // sin(theta) = 1.2: no Bragg angle.
        EXPECT_EQ(Corr(V(1, 2, -3), 0.64f, 1.5f), 1.0f) << model;
        EXPECT_TRUE(Extinction_Warning);
        EXPECT_EQ(Extinction_Warning_Text,
                  " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: "
                  "    1.00    2.00   -3.00  Check cell parameters !!!");
        EXPECT_EQ(Parameter_Arrays.DERIV(1), 7.0f);
    }
}

}  // namespace
