// Flipping ratios against their closed forms, and their derivatives against differences.

#include "engine/intensities/flipping_ratio.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>

#include "engine/structure/structure_test_support.h"

namespace {

using namespace engine;
using namespace sf_test;

// Checks the calculated flipping ratio of one reflection, the nuclear and magnetic structure
// factors behind it, its extinction factors and its derivatives. The fixture writes a two-atom
// crystal into the engine's global arrays; a test then changes single entries, calls R or
// Calc_Flip_Extinction, and reads the return value, the output arguments or the arrays. Closed
// forms are worked out in double precision beside the single-precision results. As the state is
// global, a test that calls R several times has to undo its changes and copy out results in
// between.
const float Fe3_j0[7] = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};

// P 1 keeps the expected sums to one term per atom, with the phase h.x in turns: for (1, 1, 0)
// that is 0.1 + 0.2 = 0.3 for the MPOL atom and 0.4 + 0.1 = 0.5 for the oxygen.
class Flipping_Ratio : public Structure_Job {
  protected:
    void SetUp() override {
        Structure_Job::SetUp();
        Set_Phase(1, "P 1", V(5, 6, 7), V(90, 90, 90), 10);
        Set_Neutron_Species(1, "Fe", 0.945f);
        Set_Magnetic_Species(2, "MFE3", Fe3_j0);
        Set_Neutron_Species(3, "O", 0.5803f);
        mpol_ = Add_Atom(1, "Fe1", "MPOL", V(0.1f, 0.2f, 0.3f), 0.3f, 1.0f, -1);
        // Minus the index of species 2, MFE3, whose j0 coefficients the expected F_M uses.
        Atom_Arrays.Atom_Mag_Species(mpol_, 1) = -2;
        Atom_Arrays.N_t(mpol_) = 4;
        Atom_Arrays.xl(mpol_, 19) = 1.2f;  // W0
        Atom_Arrays.xl(mpol_, 20) = 0.3f;  // W2
        Add_Atom(1, "O1", "O", V(0.4f, 0.1f, 0.7f), 0.5f, 1.0f, 3);
        Reflection_Arrays.ICOD(1, 1) = 1;
        Reflection_Arrays.GAM(1, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = 1.5f;
        Pattern_Block.Lambda(1, 1) = 0.84f;
        // Both polarisations at 1 let the ratio reduce to its simple closed form; the derivative
        // test lowers them to 0.95 and 0.9.
        Flip_Polarisation_Plus = Flip_Polarisation_Minus = 1.0f;
        // One test turns this global flag on and leaves it on, so it has to be cleared here for
        // the next.
        Flip_Nuclear_Given = false;
    }
    // Besides the ratio, the call leaves F_N in GGI and CCI and F_M in ASFA and BSFA of reflection
    // 1, and the derivatives in DERIV. Read them before calling R again.
    float R(const Vec3& h) {
        float r;
        Calc_Flip_Ratio_SF(1, 1, 1, 1, 2, 0, 1, h, S2_Of(1, h), r);
        return r;
    }
    int mpol_ = 0;
};

TEST_F(Flipping_Ratio, FullPolarisationWithoutExtinction) {
    const Vec3 h = V(1, 1, 0);
    const float r = R(h);
    const std::complex<double> FN(Reflection_Arrays.GGI(1, 1), Reflection_Arrays.CCI(1, 1));
    const std::complex<double> FM(Reflection_Arrays.ASFA(1, 1), Reflection_Arrays.BSFA(1, 1));
    // Holds because GAM is 1 as well. With GAM = q2 below 1 the magnetic terms are weighted, as in
    // the intensities of the mosaic test.
    EXPECT_NEAR(r, std::norm(FN + FM) / std::norm(FN - FM), 1e-5 * r);
    // The direct sums: F_N from both atoms, F_M from the MPOL atom times the scale.
    const double s2 = S2_Of(1, h);
    const double j0 = Fe3_j0[0] * std::exp(-Fe3_j0[1] * s2) +
                      Fe3_j0[2] * std::exp(-Fe3_j0[3] * s2) +
                      Fe3_j0[4] * std::exp(-Fe3_j0[5] * s2) + Fe3_j0[6];
    const double j2 = s2 * 0.0;  // the <j2> block of the species is empty here
    const std::complex<double> e1 = std::polar(1.0, 2 * M_PI * 0.3),
                               e2 = std::polar(1.0, 2 * M_PI * 0.5);
    const std::complex<double> fn =
        0.945 * std::exp(-0.3 * s2) * e1 + 0.5803 * std::exp(-0.5 * s2) * e2;
    const std::complex<double> fm =
        1.5 * 0.269542 * (1.2 * j0 + 0.3 * j2) * std::exp(-0.3 * s2) * e1;
    // The ratio alone would miss an error common to F_N and F_M, since it cancels in the quotient.
    // Comparing the complex values with the direct sums fixes scale and phase too.
    EXPECT_NEAR(std::abs(FN - fn), 0.0, 1e-6);
    EXPECT_NEAR(std::abs(FM - fm), 0.0, 1e-6);
}

// With the scale or GAM at 0 the plus and minus intensities both fall to |F_N|^2, so the ratio is
// exactly 1. Each case restores the entry it zeroed before the next, so that one cause is tested
// at a time.
TEST_F(Flipping_Ratio, NoMagneticScatteringGivesOne) {
    Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = 0.0f;
    EXPECT_FLOAT_EQ(R(V(1, 1, 0)), 1.0f);
    Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = 1.5f;
    Reflection_Arrays.GAM(1, 1) = 0.0f;
    EXPECT_FLOAT_EQ(R(V(1, 1, 0)), 1.0f);
    Reflection_Arrays.GAM(1, 1) = 1.0f;
    Reflection_Arrays.ICOD(1, 1) = 7;  // warns, takes the scale as 0
    EXPECT_FLOAT_EQ(R(V(1, 1, 0)), 1.0f);
    // A given nuclear structure factor stands whatever the atoms say.
    Reflection_Arrays.ICOD(1, 1) = 1;
    Flip_Nuclear_Given = true;
    Reflection_Arrays.REFS(1, refs_column::flipping::Nuclear_Re, 1) = 2.0f;
    Reflection_Arrays.REFS(1, refs_column::flipping::Nuclear_Im, 1) = 0.0f;
    R(V(1, 1, 0));
    EXPECT_EQ(Reflection_Arrays.GGI(1, 1), 2.0f);
}

// The mosaic models take each intensity's Becker-Coppens factor, with L = lambda / sin(2 theta)
// and the constants x0, A, B of the reflection.
TEST_F(Flipping_Ratio, MosaicModelsTakeTheBeckerCoppensFactors) {
    Reflection_Arrays.REFS(1, refs_column::flipping::Path_Factor, 1) = 0.3f;
    Reflection_Arrays.REFS(1, refs_column::flipping::Extinction_A, 1) = 0.3f;
    Reflection_Arrays.REFS(1, refs_column::flipping::Extinction_B, 1) = 0.6f;
    Reflection_Arrays.GAM(1, 1) = 0.8f;
    Phase_Pattern_Params.Phase_Param_Values(1, 13, 1) = 0.85f;
    Phase_Pattern_Params.Phase_Param_Values(1, 14, 1) = 0.9f;
    const Vec3 h = V(1, 2, 1);
    // s2 is (sin theta / lambda)^2, so its root times lambda is sin theta. For (1, 2, 1) in the 5
    // x 6 x 7 cell s2 is about 0.0429, sin theta 0.174 and L 2.45.
    const double s2 = S2_Of(1, h), lambda = 0.84, sin_t = std::sqrt(s2) * lambda;
    const double L = lambda / (2.0 * sin_t * std::sqrt(1.0 - sin_t * sin_t));
    const double FNr = 1.2, FNi = 0.3, FMr = 0.5, FMi = -0.2, q2 = 0.8;
    const double FN2 = FNr * FNr + FNi * FNi, FM2 = FMr * FMr + FMi * FMi;
    const double X = FNr * FMr + FNi * FMi;
    // The plus, minus and spin-flip intensities, in the order of y. Here FN2 = 1.53, FM2 = 0.29
    // and X = 0.54, which gives 2.626, 0.898 and 0.0464.
    const double I[3] = {FN2 + q2 * (FM2 + 2 * X), FN2 + q2 * (FM2 - 2 * X), q2 * (1 - q2) * FM2};
    for (int model : {2, 3}) {
        Phase_Flags.Ext_Model(1) = model;
        float y[3];
        std::array<float, 6> dyp, dym, dy0, dyF;
        // The structure factors are passed in directly, so the atoms play no part; q2 still comes
        // from GAM, set to 0.8 above.
        Calc_Flip_Extinction(1, 1, 1, h, static_cast<float>(s2), FNr, FNi, FMr, FMi, y[0], y[1],
                             y[2], dyp, dym, dy0, dyF);
        for (int n = 0; n < 3; ++n) {
            // a is about 0.52. Model 2 damps it by a root, phi = 0.926, model 3 by a plain
            // quotient, phi = 0.722; 0.81 is the square of the 0.9 in slot 14. For model 2 and the
            // plus intensity x is then 0.253 and y about 0.81.
            const double a = 1.5 * 0.85 / L;
            const double phi = model == 2 ? 1.0 / std::sqrt(1.0 + a * a / (2.0 * 0.81))
                                          : 1.0 / (1.0 + a / (1.5 * 0.9));
            const double x = a * phi * 0.3 * I[n] / 1.5;
            EXPECT_NEAR(y[n], 1.0 / std::sqrt(1.0 + 2.0 * x + 0.3 * x * x / (1.0 + 0.6 * x)), 1e-6)
                << model << " " << n;
        }
        // A powder cluster has no extinction.
        Pattern_Block.iPow(1, 1) = 2;
        Calc_Flip_Extinction(1, 1, 1, h, static_cast<float>(s2), FNr, FNi, FMr, FMi, y[0], y[1],
                             y[2], dyp, dym, dy0, dyF);
        EXPECT_EQ(y[0], 1.0f);
        // Without this reset model 3 would be run as a powder cluster and return no extinction.
        Pattern_Block.iPow(1, 1) = 0;
    }
}

// Takes the analytic derivatives from one call of R per extinction model and compares them with
// central differences of R, obtained by stepping the stored parameter values.
TEST_F(Flipping_Ratio, DerivativesEqualDifferences) {
    // The constants of the mosaic models: x0, A, B.
    Reflection_Arrays.REFS(1, refs_column::flipping::Path_Factor, 1) = 0.3f;
    Reflection_Arrays.REFS(1, refs_column::flipping::Extinction_A, 1) = 0.3f;
    Reflection_Arrays.REFS(1, refs_column::flipping::Extinction_B, 1) = 0.6f;
    for (int model : {0, 1, 2, 3, 4}) {
        Phase_Flags.Ext_Model(1) = model;
        Flip_Polarisation_Plus = 0.95f;
        Flip_Polarisation_Minus = 0.9f;
        Reflection_Arrays.GAM(1, 1) = 0.8f;
        // Runs from 0.85 in slot 13 to 1.1 in slot 18. Refilling on each pass also removes the 0.3
        // that models 2 and 3 put in slot 14, before model 4 runs.
        for (int i = 13; i <= 18; ++i)
            Phase_Pattern_Params.Phase_Param_Values(1, i, 1) = 0.2f + 0.05f * i;
        // A narrow mosaic, where the factors depend on g.
        if (model == 2 || model == 3) Phase_Pattern_Params.Phase_Param_Values(1, 14, 1) = 0.3f;
        // Parameters: the scale (1), extinction 13, 16 and 14 (2, 3, 6), the weights W0, W2
        // (4, 5).
        Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1) = 1;
        Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 13, 1) = 2;
        Phase_Pattern_Params.Phase_Param_Codes(1, 13, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 16, 1) = 3;
        Phase_Pattern_Params.Phase_Param_Codes(1, 16, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 14, 1) = 6;
        Phase_Pattern_Params.Phase_Param_Codes(1, 14, 1) = 1.0f;
        Atom_Arrays.xl_Number(mpol_, 19) = 4;
        Atom_Arrays.xl_Code(mpol_, 19) = 1.0f;
        Atom_Arrays.xl_Number(mpol_, 20) = 5;
        Atom_Arrays.xl_Code(mpol_, 20) = 1.0f;
        Run_Controls.Num_Refined_Params = 6;
        Pattern_Block.Job(1) = 0;
        const Vec3 h = V(1, 2, 1);
        // Starts each model from zero, so that nothing of the previous pass remains in the sums.
        Parameter_Arrays.DERIV.fill(0.0f);
        R(h);
        // Copied out at once, because the difference runs below call R again. Index 0 stays unused
        // to match the numbering from 1.
        float d[7];
        for (int k = 1; k <= 6; ++k) d[k] = Parameter_Arrays.DERIV(k);
        // Steps the live slot both ways through a reference and puts back the kept value itself;
        // adding the step again could leave a rounding error in the slot for later checks.
        const auto phase_difference = [&](int slot, float step) {
            float& v = Phase_Pattern_Params.Phase_Param_Values(1, slot, 1);
            const float keep = v;
            v = keep + step;
            const double up = R(h);
            v = keep - step;
            const double down = R(h);
            v = keep;
            return (up - down) / (2 * step);
        };
        // The relative tolerance serves large derivatives, the small constant those at or near
        // zero.
        EXPECT_NEAR(d[1], phase_difference(1, 1e-2f), 1e-3 * std::abs(d[1]) + 1e-5) << model;
        if (model == 1) {
            EXPECT_NEAR(d[2], phase_difference(13, 0.1f), 1e-3 * std::abs(d[2]) + 1e-5);
        }
        if (model == 4) {
            EXPECT_NEAR(d[3], phase_difference(16, 0.1f), 1e-3 * std::abs(d[3]) + 1e-5);
        }
        // An error of 1e-6 in R becomes 1e-6 / 0.08 = 1.25e-5 for the step of 0.04, which stays
        // under the constant of 3e-5.
        if (model == 2 || model == 3) {
            // R is single precision (about 1e-6 at R = 9): the steps keep its rounding small.
            EXPECT_NEAR(d[2], phase_difference(13, 0.04f), 1e-3 * std::abs(d[2]) + 3e-5) << model;
            EXPECT_NEAR(d[6], phase_difference(14, 0.01f), 1e-3 * std::abs(d[6]) + 3e-5) << model;
            // A derivative and a difference that were both zero would pass the comparisons above,
            // so these two lines make sure that the parameters really act.
            EXPECT_NE(d[2], 0.0f);
            EXPECT_NE(d[6], 0.0f);
        }
        const auto value = [&] { return double(R(h)); };
        EXPECT_NEAR(d[4], Slot_Difference(mpol_, 19, 1e-2f, value), 1e-3 * std::abs(d[4]) + 1e-5)
            << model;
        EXPECT_NEAR(d[5], Slot_Difference(mpol_, 20, 1e-2f, value), 1e-3 * std::abs(d[5]) + 1e-5)
            << model;
    }
}

}  // namespace
