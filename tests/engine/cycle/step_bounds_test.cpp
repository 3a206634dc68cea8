// The bounds the steps of the cycles keep, rule by rule, on the kept equations of an accepted
// point set by hand (so that each step is known in closed form): the axial-divergence ratios S_L
// and D_L within their ranges and their growth, the edge of the ratios against the instrumental
// terms, the Gaussian width of a mostly Gaussian peak half way to 0, the steepest-descent step
// where the equations have no Gauss-Newton step, the step solved again after a refusal judged at
// the accepted point, and the ratios a control file starts outside their meaning brought into it.

#include "engine/cycle/step_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/model_snapshot.h"
#include "engine/cycle/run_cycles.h"
#include "engine/data/reflections_peak.h"
#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"

namespace {

using namespace engine;
namespace ps = phase_slot;

class Step_Bounds : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        auto& pb = Pattern_Block;
        pb.Pattern_Flags(1) = 1;
        pb.Uni(1) = 0;
        pb.Phase_Npr(1, 1) = 7;
        pb.Phase_Refl_Count(1, 1) = 3;
        for (int j = 1; j <= 3; ++j) {
            Reflection_Arrays.IREFS(j, 1) = Pack_Reflection_Code(j, 0, 0, 1, 1);
            Reflection_Arrays.SL_I(j, 1) = Reflection_Arrays.DL_I(j, 1) = 0.0f;
        }
        for (int s = 1; s <= MPAR; ++s) Phase_Pattern_Params.Phase_Param_Numbers(1, s, 1) = 0;
    }

    // Slot s of phase 1 in pattern 1 refined as parameter j (multiplier 1) at `value`.
    static void Refine(int s, int j, float value) {
        auto& pp = Phase_Pattern_Params;
        pp.Phase_Param_Numbers(1, s, 1) = j;
        pp.Phase_Param_Codes(1, s, 1) = 1.0f;
        pp.Phase_Param_Values(1, s, 1) = value;
        Parameter_Arrays.VALX(j) = value;
        Parameter_Arrays.NAMPAR(j) = s == ps::S_L ? "SL_asym_ph1_pat1" : "DL_asym_ph1_pat1";
        Run_Controls.Num_Refined_Params = std::max(Run_Controls.Num_Refined_Params, j);
    }

    static float Value(int s) { return Phase_Pattern_Params.Phase_Param_Values(1, s, 1); }

    // Kept equations of n parameters: the normal matrix (by columns) and vector, unit scales.
    static Cycle_Memory Equations(int n, std::vector<float> normal, std::vector<float> g) {
        Cycle_Memory m;
        m.normal = std::move(normal);
        m.vector = std::move(g);
        m.scales.assign(static_cast<std::size_t>(n), 1.0);
        return m;
    }

    // The Gauss-Newton step of the kept equations (no radius).
    static std::vector<double> Step(const Cycle_Memory& m, int n) {
        double lambda = 0.0;
        return Kept_Step(m, n, 0.0, lambda);
    }
};

// A ratio moves up at most Axial_Ratio_Growth times as far from its edge as it stands, and one
// that a step would take below the edge goes half way to it: from S_L = 0.001 (edge 0) the
// Gauss-Newton steps of +1 and -1 end at 0.003 and 0.0005; from D_L = 0.001 (edge 1e-6, below
// which the profile reads the pair as a sum and a difference) the step of -1 ends half way to
// 1e-6.
TEST_F(Step_Bounds, RatiosKeepTheirRangeAndGrowThreefoldAtMost) {
    struct Case {
        const char* what;
        int slot;
        float g;
        double end;
    };
    const Case cases[] = {
        {"S_L up", ps::S_L, 1.0f, 3.0 * 0.001},
        {"S_L down", ps::S_L, -1.0f, 0.5 * 0.001},
        {"D_L down", ps::D_L, -1.0f, 1.0e-6 + 0.5 * (0.001 - 1.0e-6)},
        {"D_L up", ps::D_L, 1.0f, 1.0e-6 + 3.0 * (0.001 - 1.0e-6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Phase_Pattern_Params.Phase_Param_Numbers(1, ps::S_L, 1) = 0;
        Phase_Pattern_Params.Phase_Param_Numbers(1, ps::D_L, 1) = 0;
        Refine(c.slot, 1, 0.001f);
        const std::vector<double> s = Step(Equations(1, {1.0f}, {c.g}), 1);
        EXPECT_NEAR(0.001 + s[0], c.end, 1.0e-9);
    }
    EXPECT_FLOAT_EQ(Profile_Step_Range(1, 1, ps::D_L).range.Low, 1.0e-6f);
    EXPECT_FLOAT_EQ(Profile_Step_Range(1, 1, ps::D_L).Growth, Axial_Ratio_Growth);
}

// The edge of a ratio keeps the ratio of every reflection, slot plus instrumental term, at or
// above 0: with terms -0.003, 0.001 and 0.002 the slot of S_L stops at 0.003, where the first
// reflection's ratio is 0; D_L's 1e-6 above that.
TEST_F(Step_Bounds, TheEdgeOfARatioIsSetByTheSmallestInstrumentalTerm) {
    const float terms[3] = {-0.003f, 0.001f, 0.002f};
    for (int j = 1; j <= 3; ++j)
        Reflection_Arrays.SL_I(j, 1) = Reflection_Arrays.DL_I(j, 1) = terms[j - 1];
    Refine(ps::S_L, 1, 0.01f);
    Refine(ps::D_L, 2, 0.01f);
    const float low = Profile_Step_Range(1, 1, ps::S_L).range.Low;
    for (const float t : terms) EXPECT_GE(low + t, 0.0f);
    EXPECT_FLOAT_EQ(low, 0.003f);
    EXPECT_FLOAT_EQ(Profile_Step_Range(1, 1, ps::D_L).range.Low, 0.003f + 1.0e-6f);
}

// A step that would take the squared Gaussian width HG^2 = U tan^2 + V tan + W of a mostly
// Gaussian reflection below 0 is shortened as a whole so that HG^2 ends at half its value: from
// 1e-3 at tan theta 0.5, the Gauss-Newton step of U by -0.01 and V by +0.001 (HG^2 would fall to
// -1e-3) is cut to a quarter, which leaves 5e-4.
TEST_F(Step_Bounds, AStepKeepsAMostlyGaussianWidthHalfWayToZero) {
    auto& pp = Phase_Pattern_Params;
    for (int k = 0; k < 3; ++k) {
        pp.Phase_Param_Numbers(1, ps::U + k, 1) = k + 1;
        pp.Phase_Param_Codes(1, ps::U + k, 1) = 1.0f;
    }
    Cycle_Memory m = Equations(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.01f, 0.001f, 0.0f});
    const double t = 0.5, hg2 = 1.0e-3;
    m.gaussian_widths.push_back({1, 1, ps::U, static_cast<float>(hg2), static_cast<float>(t)});
    const std::vector<double> s = Step(m, 3);
    const double after = hg2 + s[0] * t * t + s[1] * t + s[2];
    EXPECT_NEAR(after, 0.5 * hg2, 1.0e-9);
    // Shortened as a whole: the direction of the step is the Gauss-Newton step's.
    EXPECT_NEAR(s[1] / s[0], -0.1, 1.0e-6);
}

// Where the kept equations have no Gauss-Newton step (an indefinite matrix), the step is the
// steepest descent's to the least of the equations' quadratic along it, and it too keeps the
// ratios in their range: with N = [[1, 2], [2, 1]] and g = (-1, 0) it would take S_L from 0.001 by
// -1; it stops half way to 0.
TEST_F(Step_Bounds, TheSteepestDescentStepKeepsTheRanges) {
    Refine(ps::S_L, 1, 0.001f);
    Phase_Pattern_Params.Phase_Param_Numbers(1, ps::Y, 1) = 2;
    Phase_Pattern_Params.Phase_Param_Codes(1, ps::Y, 1) = 1.0f;
    const std::vector<double> s = Step(Equations(2, {1, 2, 2, 1}, {-1.0f, 0.0f}), 2);
    EXPECT_NEAR(0.001 + s[0], 0.0005, 1.0e-9);
    EXPECT_EQ(s[1], 0.0);
}

// After a refusal the step is solved again from the accepted point, and its ranges are judged
// there, not at the refused trial's values the model holds: from S_L = 0.001 the step of +1 ends
// at 0.003 (three times as far from the edge), not at three times the trial's 0.5; the model is
// the accepted point's again.
TEST_F(Step_Bounds, AStepSolvedAgainAfterARefusalIsBoundedAtTheAcceptedPoint) {
    Refine(ps::S_L, 1, 0.001f);
    Cycle_Memory m = Equations(1, {1.0f}, {1.0f});
    Take_Model_Snapshot(m.accepted_model);
    Phase_Pattern_Params.Phase_Param_Values(1, ps::S_L, 1) = 0.5f;
    double lambda = 0.0;
    const std::vector<double> s = Step_From_Accepted(m, 1, 10.0, lambda);
    EXPECT_FLOAT_EQ(Value(ps::S_L), 0.001f);
    EXPECT_NEAR(0.001 + s[0], 0.003, 1.0e-9);
}

// Refined ratios that a control file starts where they have no meaning as axial divergence (below
// 0, read either as two ratios or as their sum and difference) or no derivative (both 0) start at
// Axial_Ratio_Start above their edges, the listing told; a pair read as a sum and a difference
// that has its meaning, and ratios fixed by their codes, stay as written.
TEST_F(Step_Bounds, RatiosStartedOutsideTheirMeaningAreBroughtIntoIt) {
    struct Case {
        const char* what;
        float sl, dl;
        bool refined;
        float sl_after, dl_after;
    };
    const float start = Axial_Ratio_Start, d_start = Axial_Ratio_Separate + Axial_Ratio_Start;
    const Case cases[] = {
        {"both below 0", -0.04f, -0.04f, true, start, d_start},
        {"both 0", 0.0f, 0.0f, true, start, d_start},
        {"S_L below 0", -0.01f, 0.02f, true, start, 0.02f},
        {"a sum and a difference", 0.03f, -0.01f, true, 0.03f, -0.01f},
        {"a difference larger than the sum", 0.01f, -0.02f, true, 0.01f, d_start},
        {"as shipped", 0.015f, 0.015f, true, 0.015f, 0.015f},
        {"fixed below 0", -0.04f, -0.04f, false, -0.04f, -0.04f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Refine(ps::S_L, 1, c.sl);
        Refine(ps::D_L, 2, c.dl);
        if (!c.refined) {
            Phase_Pattern_Params.Phase_Param_Codes(1, ps::S_L, 1) = 0.0f;
            Phase_Pattern_Params.Phase_Param_Codes(1, ps::D_L, 1) = 0.0f;
        }
        Axial_Ratios_Into_Range(2);
        EXPECT_FLOAT_EQ(Value(ps::S_L), c.sl_after);
        EXPECT_FLOAT_EQ(Value(ps::D_L), c.dl_after);
        if (c.refined) {
            EXPECT_FLOAT_EQ(Parameter_Arrays.VALX(1), c.sl_after);
        }
    }
    bool told = false;
    for (const std::string& line : Listing())
        told = told || line.find(
                           "S_L of phase 1 in pattern  1 = -0.040000 stands where the "
                           "axial divergence has no meaning or no derivative") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace

namespace {

// The steps that look across the floor, for a width of each kind of data at its floor: each
// step applied to the widths (the form each is made of plus its rates times the step) lifts the
// width least below the floor just out of it (a small lift), or every width to the peak's other
// one (a full lift), or moves the parameter back to 0, or all of the terms together; the phase's
// own slots alone move. Worked out here from the records' forms and rates, not from the steps.
TEST_F(Step_Bounds, EveryKindOfWidthAtItsFloorIsLookedAcross) {
    auto& pb = Pattern_Block;
    struct Width {
        float formed, other;
        std::vector<std::pair<int, float>> terms;  // slot, rate
    };
    struct Case {
        const char* what;
        bool lorentzian;
        float per_root;
        int signed_slot;
        std::vector<Width> widths;
        std::vector<std::pair<int, float>> refined;  // slot, value
    };
    // Two or three reflections of each: the Gaussian FWHM^2 of constant wavelength (W, V tan, U tan^2), its
    // Lorentzian FWHM (Y / cos, X tan), the time-of-flight variance (Sig-2 d^4, Sig-1 d^2, Sig-0)
    // and Lorentzian FWHM (Gam-2 d^2, Gam-1 d, Gam-0), the energy-dispersive FWHM^2 (W, V E, U E^2).
    const Case cases[] = {
        {"constant wavelength, Gaussian", false, 1.0f, ps::V,
         {{-0.02f, 0.1f, {{ps::W, 1.0f}, {ps::V, 0.5f}, {ps::U, 0.25f}}},
          {-0.03f, 0.15f, {{ps::W, 1.0f}, {ps::V, 0.9f}, {ps::U, 0.81f}}},
          {-0.05f, 0.2f, {{ps::W, 1.0f}, {ps::V, 1.2f}, {ps::U, 1.44f}}}},
         {{ps::U, -0.1f}, {ps::V, -0.02f}, {ps::W, 0.01f}}},
        {"constant wavelength, Lorentzian", true, 1.0f, 0,
         {{-0.01f, 0.1f, {{ps::Y, 1.1f}, {ps::X, 0.5f}}},
          {-0.03f, 0.2f, {{ps::Y, 1.6f}, {ps::X, 1.2f}}}},
         {{ps::X, -0.02f}, {ps::Y, 0.001f}}},
        {"time of flight, Gaussian variance", false, 2.35482f, 0,
         {{-3.0f, 0.5f, {{ps::Sig_2, 1.0f}, {ps::Sig_1, 1.0f}, {ps::Sig_0, 1.0f}}},
          {-9.0f, 0.9f, {{ps::Sig_2, 16.0f}, {ps::Sig_1, 4.0f}, {ps::Sig_0, 1.0f}}}},
         {{ps::Sig_1, -5.0f}}},
        {"time of flight, Lorentzian", true, 1.0f, 0,
         {{-2.6f, 0.9f, {{ps::Gam_2, 1.0f}, {ps::Gam_1, 1.0f}, {ps::Gam_0, 1.0f}}},
          {-10.4f, 1.6f, {{ps::Gam_2, 4.0f}, {ps::Gam_1, 2.0f}, {ps::Gam_0, 1.0f}}}},
         {{ps::Gam_2, -2.6f}, {ps::Gam_0, 0.0f}}},
        {"energy dispersive, Gaussian", false, 1.0f, ps::V,
         {{-0.01f, 0.1f, {{ps::W, 1.0f}, {ps::V, 20.0f}, {ps::U, 400.0f}}},
          {-0.02f, 0.15f, {{ps::W, 1.0f}, {ps::V, 30.0f}, {ps::U, 900.0f}}},
          {-0.04f, 0.2f, {{ps::W, 1.0f}, {ps::V, 40.0f}, {ps::U, 1600.0f}}}},
         {{ps::U, -1.0e-4f}, {ps::V, -1.0e-3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pb.NPTS(1) = 1001;
        pb.Step(1) = 0.02f;
        for (int i = 1; i <= 1001; ++i)
            Point_Arrays.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
        Run_Controls.R_pr = 1.0f;
        int n = 0;
        for (const auto& [slot, value] : c.refined) Refine(slot, ++n, value);
        Cycle_Memory m;
        for (const Width& w : c.widths) {
            profile::Floored_Width f{1, 1, c.lorentzian, w.formed, w.other, c.per_root};
            f.signed_slot = c.signed_slot;
            for (const auto& [slot, rate] : w.terms) f.Add_Term(slot, rate);
            m.accepted_floored_widths.push_back(f);
        }
        const std::vector<Floor_Probe> probes = Floor_Probe_Steps(m, n);
        ASSERT_FALSE(probes.empty());
        EXPECT_TRUE(Floor_Reached(m, n));
        // The form of width w after a step, and the form of a FWHM.
        const auto form_after = [&](const Width& w, const Floor_Probe& p) {
            double form = w.formed;
            for (const auto& [slot, rate] : w.terms)
                for (int j = 1; j <= n; ++j)
                    if (c.refined[static_cast<std::size_t>(j - 1)].first == slot)
                        form += rate * p.step[static_cast<std::size_t>(j - 1)];
            return form;
        };
        const auto form_of = [&](double fwhm) {
            return c.lorentzian ? fwhm : (fwhm / c.per_root) * (fwhm / c.per_root);
        };
        bool small = false, full = false, joint = false;
        for (const Floor_Probe& p : probes) {
            std::vector<double> forms;
            for (const Width& w : c.widths) forms.push_back(form_after(w, p));
            if (p.joint) {
                joint = true;
                continue;
            }
            // The width least below its floor just out of it: two steps, or half its peak's other
            // width where that is less.
            for (std::size_t k = 0; k < forms.size(); ++k) {
                const double out = form_of(std::min(0.04, 0.5 * c.widths[k].other));
                if (std::fabs(forms[k] - out) <= 1.0e-4 * std::fabs(out) + 1.0e-9) small = true;
            }
            // Every width at least at its peak's other width, one of them there.
            bool all_out = true, one_at = false;
            for (std::size_t k = 0; k < forms.size(); ++k) {
                const double other = form_of(std::max<double>(c.widths[k].other, 0.04));
                all_out = all_out && forms[k] >= other * (1.0 - 1.0e-4);
                one_at = one_at || std::fabs(forms[k] - other) <= 1.0e-4 * other;
            }
            full = full || (all_out && one_at);
            // One parameter alone.
            int moved = 0;
            for (double x : p.step) moved += x != 0.0;
            EXPECT_EQ(moved, 1);
        }
        EXPECT_TRUE(small);
        EXPECT_TRUE(full);
        EXPECT_EQ(joint, n >= 2);
    }
}

}  // namespace
