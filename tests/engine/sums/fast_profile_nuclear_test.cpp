#include "engine/sums/fast_profile_nuclear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/data_test_support.h"
#include "engine/profiles/derivative_table.h"
#include "engine/profiles/profile_axial_asym.h"
#include "symmetry/symmetry_construct.h"

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;

// One constant-wavelength pattern of 1201 points from 20 to 80 degrees with a profile-matching
// cubic phase (a = 4 A) of four reflections, walked point by point as the refinement cycle
// does: the reflections are prepared when the walk reaches them, then the point is computed.
class FastNuclearPath : public data_test::Job_Test {
  protected:
    static constexpr int Points = 1201;
    void SetUp() override {
        Job_Test::SetUp();
        Allocate(Points, 50, 40, 16);
        Init_Axial_Asym_Tables();
        auto& pb = Pattern_Block;
        pb.Uni(1) = 0;
        pb.Job(1) = 0;
        pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5f;
        pb.Lambda_Weights(1, 1) = 1.0f;
        pb.Wdt(1) = 10.0f;
        pb.AsyLim(1) = 0.0f;
        pb.W_PAT(1) = 1.0f;
        pb.NPTS(1) = Points;
        Phase_Flags.Nph = 1;
        Phase_Flags.Jbt(1) = 2;
        quarnel::Set_SpaceGroup("P 1", Phase_Flags.Phase_SpaceGroup(1));
        pb.Phase_Contribution(1, 1) = 1;
        pb.Phase_Npr(1, 1) = 7;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        for (int s = 1; s <= 100; ++s) v(1, s, 1) = 0.0f;
        v(1, 1, 1) = 0.5f;                                            // Scale
        v(1, 3, 1) = 0.02f, v(1, 4, 1) = -0.01f, v(1, 5, 1) = 0.03f;  // U V W
        v(1, 15, 1) = 0.05f, v(1, 16, 1) = 0.03f;                     // X Y
        for (int m = 6; m <= 8; ++m) v(1, m, 1) = 1.0f / 16.0f;       // A, B, C of a = 4 A
        const int hkl[4][3] = {{1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
        for (int j = 1; j <= 4; ++j) {
            const int h = hkl[j - 1][0], k = hkl[j - 1][1], l = hkl[j - 1][2];
            Reflection_Arrays.IREFS(j, 1) =
                (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) + (1 << 27);
            Reflection_Arrays.FF(j, 1) = 100.0f * j;
            Reflection_Arrays.REFS(j, refs_column::profile::Intensity_Factor, 1) =
                2.0f + j;  // intensity factors
            Reflection_Arrays.MLT(j, 1) = 6;
        }
        pb.Phase_Refl_Count(1, 1) = 4;
        for (int i = 1; i <= Points; ++i) {
            Point_Arrays.TXV(i, 1) = X(i);
            Point_Arrays.Y(i, 1) = 10.0f;
            Point_Arrays.VAR(i, 1) = 4.0f;
            Point_Arrays.BK(i, 1) = 1.0f;
            Point_Arrays.IWW(i, 1) = 1;
        }
    }
    static float X(int i) { return 20.0f + 0.05f * (i - 1); }
    // The cycle's walk: KR from the positions, each reflection prepared once.
    void Walk() {
        auto& r = Reflection_Arrays;
        auto& pa = Point_Arrays;
        const int maxr = Dimensions.MaxREFLX;
        // Positions first: the per-reflection routine sets them.
        bool hg = false, hl = false;
        for (int j = 1; j <= 4; ++j) Calc_Peaks_CM_Nuclear(j, 1, hg, hl);
        for (int k = 1; k <= Run_Controls.Num_Refined_Params; ++k) {
            Parameter_Arrays.VX(k) = 0.0f;
            for (int m = 1; m <= Run_Controls.Num_Refined_Params; ++m)
                Parameter_Arrays.RJAC(k, m) = 0.0f;
        }
        int prepared = 0;
        for (int i = 1; i <= Points; ++i) {
            int first = 0, last = 0;
            for (int j = 1; j <= 4; ++j) {
                if (std::fabs(X(i) - r.REFS(j, refs_column::profile::Position, 1)) <=
                    Pattern_Block.Wdt(1) * r.REFS(j, refs_column::profile::FWHM, 1)) {
                    if (first == 0) first = j;
                    last = j;
                }
            }
            pa.KR(i, 1) = first == 0 ? maxr : first + maxr * last;
            for (int j = prepared + 1; j <= last; ++j) Calc_Peaks_CM_Nuclear(j, 1, hg, hl);
            prepared = std::max(prepared, last);
            Calc_Profile_CM_Nuclear(i, 1, X(i));
            if (i == Probe) {
                probe_deriv.assign(Run_Controls.Num_Refined_Params + 1, 0.0f);
                for (int k = 1; k <= Run_Controls.Num_Refined_Params; ++k)
                    probe_deriv[k] = Parameter_Arrays.DERIV(k);
            }
        }
    }
    int Probe = 0;
    std::vector<float> probe_deriv;
};

// The calculated profile holds each reflection's intensity Scale LP F^2 CORR: its sum over the
// points times the step is their total (peaks close to Gaussian, cut beyond ten widths).
TEST_F(FastNuclearPath, ProfileCarriesTheIntensities) {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 15, 1) = v(1, 16, 1) = 0.0f;
    Walk();
    double sum = 0.0;
    for (int i = 1; i <= Points; ++i) sum += Point_Arrays.YC(i, 1) * 0.05;
    double expect = 0.0;
    for (int j = 1; j <= 4; ++j) {
        expect += 0.5 * Reflection_Arrays.REFS(j, refs_column::profile::Intensity_Factor, 1) *
                  100.0 * j * Reflection_Arrays.CORR(j, 1);
        // 2theta of hkl on a = 4 A.
    }
    EXPECT_NEAR(sum, expect, 1.0e-3 * expect);
    const double tt110 = 2.0 * std::asin(1.5 * std::sqrt(2.0) / 8.0) * 180.0 / Pi;
    EXPECT_NEAR(Reflection_Arrays.REFS(1, refs_column::profile::Position, 1), tt110, 1.0e-3);
    EXPECT_NEAR(Reflection_Arrays.REFS(1, refs_column::profile::D_Spacing, 1), 4.0 / std::sqrt(2.0),
                1.0e-5);
}

// Every derivative of the calculated intensity of a point against central differences of the
// whole path, at points on the flanks of the (111) peak, with and without asymmetry.
TEST_F(FastNuclearPath, DerivativesAgreeWithFiniteDifferences) {
    auto& pb = Pattern_Block;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    auto& num = Phase_Pattern_Params.Phase_Param_Numbers;
    auto& gval = Global_Params.Global_Param_Values;
    auto& gn = Global_Params.Global_Param_Numbers;
    // Steps long enough for the single-precision positions (some 4e-6 degrees apart near 40
    // degrees) and widths to move well beyond their rounding, with the quotients of two steps
    // extrapolated to keep the curvature of the peak out.
    struct Param {
        std::string name;
        float* value;
        double step;
    };
    std::vector<Param> params;
    auto phase_param = [&](const char* name, int slot, double step) {
        num(1, slot, 1) = static_cast<int>(params.size()) + 1;
        Phase_Pattern_Params.Phase_Param_Codes(1, slot, 1) = 1.0f;
        params.push_back({name, &v(1, slot, 1), step});
    };
    auto global_param = [&](const char* name, int slot, double step) {
        gn(slot, 1) = static_cast<int>(params.size()) + 1;
        Global_Params.Global_Param_Codes(slot, 1) = 1.0f;
        params.push_back({name, &gval(slot, 1), step});
    };
    phase_param("Scale", 1, 1e-3);
    phase_param("U", 3, 4e-3);
    phase_param("V", 4, 1e-3);
    phase_param("W", 5, 1e-3);
    phase_param("X", 15, 4e-3);
    phase_param("Y", 16, 1e-3);
    phase_param("Asym1", 14, 1e-3);
    phase_param("Asym2", 35, 1e-3);
    phase_param("Asym3", 36, 1e-3);
    phase_param("Asym4", 37, 1e-3);
    phase_param("SL", 41, 1e-4);
    phase_param("DL", 42, 1e-4);
    global_param("Zero", 1, 1e-2);
    global_param("SyCos", 2, 1e-2);
    global_param("SySin", 3, 1e-2);
    Run_Controls.Num_Refined_Params = static_cast<int>(params.size());
    gval(1, 1) = 0.01f;

    for (int npr : {7, 5}) {
        for (bool asym : {false, true}) {
            pb.Phase_Npr(1, 1) = npr;
            v(1, 17, 1) = 0.4f;  // Shape1 of profile function 5
            pb.AsyLim(1) = asym ? 60.0f : 0.0f;
            v(1, 14, 1) = asym ? 0.04f : 0.0f, v(1, 35, 1) = asym ? 0.01f : 0.0f;
            v(1, 36, 1) = asym ? 0.02f : 0.0f, v(1, 37, 1) = asym ? -0.01f : 0.0f;
            v(1, 41, 1) = 0.03f, v(1, 42, 1) = 0.04f;
            Walk();
            const float tt = Reflection_Arrays.REFS(2, refs_column::profile::Position, 1),
                        H = Reflection_Arrays.REFS(2, refs_column::profile::FWHM, 1);
            for (float offset : {-1.3f, -0.5f, 0.6f, 1.8f}) {
                Probe = static_cast<int>(std::lround((tt + offset * H - 20.0f) / 0.05f)) + 1;
                Walk();
                const std::vector<float> analytic = probe_deriv;
                const int probe = Probe;
                std::vector<test::Derivative_Row> rows;
                for (std::size_t k = 0; k < params.size(); ++k) {
                    const Param& prm = params[k];
                    if (npr == 5 && (prm.name == "X" || prm.name == "Y")) continue;
                    if (!asym && prm.name.rfind("Asym", 0) == 0) continue;
                    rows.push_back({"pf " + std::to_string(npr) + (asym ? " asym " : " ") +
                                        prm.name + " at " + std::to_string(offset) + " H",
                                    *prm.value, prm.step,
                                    [this, prm, probe](double x) {
                                        const float saved = *prm.value;
                                        *prm.value = static_cast<float>(x);
                                        Walk();
                                        *prm.value = saved;
                                        return double(Point_Arrays.YC(probe, 1));
                                    },
                                    analytic[k + 1], 0.05, 4});
                }
                Probe = 0;
                // The asymmetric profile is a quadrature sum with kinks where its angles cross
                // the inflection angle (see the axial-divergence tests): 2e-3 there.
                test::Check_Derivative_Table(rows, asym ? 2.0e-3 : 1.0e-3);
            }
        }
    }
}

// Parameters that share a number each keep their own factor: the three metric coefficients of
// the cubic cell refined as one parameter give the derivative of a common change of all three.
TEST_F(FastNuclearPath, SharedNumberTakesTheSumOfItsTerms) {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    auto& num = Phase_Pattern_Params.Phase_Param_Numbers;
    for (int m = 6; m <= 8; ++m) num(1, m, 1) = 1;
    num(1, 3, 1) = 2;  // U beside them
    for (int m : {3, 6, 7, 8}) Phase_Pattern_Params.Phase_Param_Codes(1, m, 1) = 1.0f;
    Run_Controls.Num_Refined_Params = 2;
    for (int npr : {5, 7}) {
        Pattern_Block.Phase_Npr(1, 1) = npr;
        v(1, 17, 1) = 0.4f;
        Walk();
        const float tt = Reflection_Arrays.REFS(2, refs_column::profile::Position, 1),
                    H = Reflection_Arrays.REFS(2, refs_column::profile::FWHM, 1);
        std::vector<test::Derivative_Row> rows;
        for (float offset : {-1.3f, 0.6f}) {
            Probe = static_cast<int>(std::lround((tt + offset * H - 20.0f) / 0.05f)) + 1;
            Walk();
            const int probe = Probe;
            const float analytic = probe_deriv[1];
            Probe = 0;
            rows.push_back(
                {"pf " + std::to_string(npr) + " cubic cell at " + std::to_string(offset) + " H",
                 v(1, 6, 1), 1e-5,
                 [&, this, probe](double x) {
                     const float saved = v(1, 6, 1);
                     for (int m = 6; m <= 8; ++m) v(1, m, 1) = static_cast<float>(x);
                     Walk();
                     for (int m = 6; m <= 8; ++m) v(1, m, 1) = saved;
                     return double(Point_Arrays.YC(probe, 1));
                 },
                 analytic, 0.05, 4});
        }
        // The cell's factor of profile function 5 leaves out that the widths follow the Bragg
        // angle, and the peak positions round to 4e-6 degrees: 5e-3 (a factor applied once per
        // sharing coefficient is off by far more).
        test::Check_Derivative_Table(rows, 5.0e-3);
    }
}

// A point between a peak inside the asymmetry range and one beyond it: the two reflections have
// different profile parameters, each with its own factors.
TEST_F(FastNuclearPath, ReflectionsWithDifferentParametersAtOnePoint) {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    auto& num = Phase_Pattern_Params.Phase_Param_Numbers;
    Pattern_Block.Phase_Npr(1, 1) = 5;
    v(1, 17, 1) = 0.4f;
    v(1, 14, 1) = 0.04f, v(1, 35, 1) = 0.01f;
    const int slots[] = {3, 5, 14, 35, 17};  // U, W, Asym1, Asym2, Shape1
    for (int k = 0; k < 5; ++k) {
        num(1, slots[k], 1) = k + 1;
        Phase_Pattern_Params.Phase_Param_Codes(1, slots[k], 1) = 1.0f;
    }
    Run_Controls.Num_Refined_Params = 5;
    Pattern_Block.Wdt(1) = 20.0f;
    Walk();
    // Halfway between (200) and (210), both within their windows.
    const float x = (Reflection_Arrays.REFS(3, refs_column::profile::Position, 1) +
                     Reflection_Arrays.REFS(4, refs_column::profile::Position, 1)) /
                    2.0f;
    Pattern_Block.AsyLim(1) = x;
    Probe = static_cast<int>(std::lround((x - 20.0f) / 0.05f)) + 1;
    Walk();
    const int maxr = Dimensions.MaxREFLX, kr = Point_Arrays.KR(Probe, 1);
    ASSERT_EQ(kr % maxr, 3);
    ASSERT_EQ(kr / maxr, 4);
    const int probe = Probe;
    const std::vector<float> analytic = probe_deriv;
    Probe = 0;
    std::vector<test::Derivative_Row> rows;
    for (int k = 0; k < 5; ++k) {
        float* value = &v(1, slots[k], 1);
        rows.push_back({"parameter " + std::to_string(k + 1), *value, 1e-3,
                        [this, value, probe](double t) {
                            const float saved = *value;
                            *value = static_cast<float>(t);
                            Walk();
                            *value = saved;
                            return double(Point_Arrays.YC(probe, 1));
                        },
                        analytic[k + 1], 0.05, 4});
    }
    test::Check_Derivative_Table(rows, 2.0e-3);
}

// A ring of three slots for the four reflections: the slots wrap around between the reflections
// of a point, and the pattern is the one of a ring of sixteen.
TEST_F(FastNuclearPath, SmallerRingGivesTheSamePattern) {
    Pattern_Block.Wdt(1) = 20.0f;
    Walk();
    std::vector<float> wide(Points + 1);
    for (int i = 1; i <= Points; ++i) wide[i] = Point_Arrays.YC(i, 1);
    Dimensions.MaxOVERL = 3;
    Walk();
    for (int i = 1; i <= Points; ++i) ASSERT_EQ(Point_Arrays.YC(i, 1), wide[i]) << i;
}

TEST_F(FastNuclearPath, NormalEquationsNegativeWidthsAndEmptyPoints) {
    auto& num = Phase_Pattern_Params.Phase_Param_Numbers;
    num(1, 1, 1) = 1;
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 1.0f;
    Run_Controls.Num_Refined_Params = 1;
    Walk();
    // VX and RJAC of the one parameter against the points' derivatives and residuals.
    double vx = 0.0, rjac = 0.0;
    for (int i = 1; i <= Points; ++i) {
        const double yc = Point_Arrays.YC(i, 1);
        const double d = yc / 0.5;  // d(YC)/d(Scale)
        const double e = Point_Arrays.Y(i, 1) - yc - Point_Arrays.BK(i, 1);
        vx += e * d / 4.0;
        rjac += d * d / 4.0;
    }
    EXPECT_NEAR(Parameter_Arrays.VX(1), vx, 1.0e-3 * std::fabs(vx));
    EXPECT_NEAR(Parameter_Arrays.RJAC(1, 1), rjac, 1.0e-3 * rjac);
    // A point without reflections: no intensity.
    EXPECT_EQ(Point_Arrays.YC(1, 1), 0.0f);

    // A Gaussian width whose square comes out negative is fixed, flagged and reported.
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 5, 1) = -1.0f;
    bool hg = false, hl = false;
    Calc_Peaks_CM_Nuclear(1, 1, hg, hl);
    EXPECT_TRUE(hg);
    EXPECT_FALSE(hl);
    EXPECT_FLOAT_EQ(Reflection_Arrays.HALFG(1, 1), 1.0e-10f);
    const std::vector<std::string> lines = listing.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 37), " => Square of FWHM(G) < 0 at 2theta: ");
    EXPECT_EQ(lines.back().substr(45), " for phase no.    1  Fixing to HG=1.0e-10");
    // A profile function the path does not have stops the run.
    Pattern_Block.Phase_Npr(1, 1) = 6;
    v(1, 5, 1) = 0.03f;
    EXPECT_THROW(Walk(), Run_Stop);
}

}  // namespace
}  // namespace engine
