// The Bragg and RF factors of a cycle for every kind of powder data: the observed net counts of
// each reflection's window shared out in proportion to its calculated profile, against the same
// sums formed here from closed forms of the peak shapes; and a profile-matching phase's second
// wavelength taking over the intensity of its first.

#include "engine/cycle/rfactors_bragg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/reflections_peak.h"
#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"

namespace {

using namespace engine;

constexpr double Pi = 3.14159265358979323846;
constexpr double Ln2 = 0.69314718055994531;

// The unit-area pseudo-Voigt of FWHM H and mixing eta at Delta.
double Pseudo_Voigt(double delta, double H, double eta) {
    const double t = delta / H;
    const double lorentz = 2.0 / (Pi * H) / (1.0 + 4.0 * t * t);
    const double gauss = 2.0 * std::sqrt(Ln2 / Pi) / H * std::exp(-4.0 * Ln2 * t * t);
    return eta * lorentz + (1.0 - eta) * gauss;
}

// The unit-area Pearson VII of FWHM H and exponent m.
double Pearson_VII(double delta, double H, double m) {
    const double w2 = std::pow(2.0, 1.0 / m) - 1.0, t = delta / H;
    const double C = 2.0 * std::tgamma(m) * std::sqrt(w2) / (std::sqrt(Pi) * std::tgamma(m - 0.5));
    return C / H * std::pow(1.0 + 4.0 * w2 * t * t, -m);
}

// One reflection of the job: its place and width as the cycle's peak routine leaves them, its
// intensity terms, and the peak position the test expects the factors to take.
struct Reflection {
    int h, k, l, wave;
    float stored, H, d, eta, alpha, beta;
    float FF, factor;
    double T;
};

class Bragg_R : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        Prepare(1, 3000, 400, 60, 64);
    }
    // Pattern 1 of kind `uni` with `points` points from `first` by `step`, a background of 10
    // and a calculated Bragg part of 100 at every point, one phase of profile code `code` and
    // scale 0.8 holding the reflections.
    void Make(int uni, int code, float first, float step, int points,
              const std::vector<Reflection>& refl) {
        auto& pb = Pattern_Block;
        auto& pa = Point_Arrays;
        auto& ra = Reflection_Arrays;
        pb.Pattern_Flags(1) = 1;
        pb.W_PAT(1) = 1.0f;
        pb.Uni(1) = uni;
        pb.Job(1) = 1;
        pb.NPTS(1) = points;
        pb.Thmin(1) = first;
        pb.Step(1) = step;
        pb.Constant_Step(1) = 1;
        pb.Thmax(1) = first + (points - 1) * step;
        pb.Wdt(1) = 5.0f;
        pb.AsyLim(1) = 0.0f;
        Run_Controls.YMAX(1) = 1000.0f;
        Phase_Flags.Nph = 1;
        Phase_Flags.Jbt(1) = 0;
        pb.Phase_Contribution(1, 1) = 1;
        pb.Phase_Npr(1, 1) = code;
        pb.Phase_Refl_Count(1, 1) = static_cast<int>(refl.size());
        Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Scale, 1) = 0.8f;
        for (std::size_t j = 0; j < refl.size(); ++j) {
            const int X = static_cast<int>(j) + 1;
            const Reflection& r = refl[j];
            ra.IREFS(X, 1) = Pack_Reflection_Code(r.h, r.k, r.l, r.wave, 1);
            ra.REFS(X, refs_column::profile::FWHM, 1) = r.H;
            ra.REFS(X, refs_column::profile::Position, 1) = r.stored;
            ra.REFS(X, refs_column::profile::Intensity_Factor, 1) = r.factor;
            ra.REFS(X, refs_column::profile::D_Spacing, 1) = r.d;
            ra.REFS(X, refs_column::profile::Alpha, 1) = r.alpha;
            ra.REFS(X, refs_column::profile::Beta, 1) = r.beta;
            ra.GAM(X, 1) = r.eta;
            ra.FF(X, 1) = r.FF;
            ra.CORR(X, 1) = 1.0f;
        }
        for (int i = 1; i <= points; ++i) {
            pa.TXV(i, 1) = first + static_cast<float>(i - 1) * step;
            pa.KR(i, 1) = 1;
            pa.BK(i, 1) = 10.0f;
            pa.YC(i, 1) = 100.0f;
        }
    }

    // The observed counts: the background plus k(x) times the calculated Bragg part.
    static void Observe(const std::function<double(double)>& k) {
        for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
            const double x = Point_Arrays.TXV(i, 1);
            Point_Arrays.Y(i, 1) = static_cast<float>(10.0 + 100.0 * k(x));
        }
    }

    // The factors by hand: each reflection's window of Wdt widths about T, the shape `omega`
    // times the interval to the next point as its share P, the share times k(x) as Q; Icalc =
    // A P and Iobs = A Q with A = scale FF factor, F = sqrt(I / (scale factor)).
    struct Factors {
        double RB = 0.0, RF = 0.0, sum_Iobs = 0.0;
    };
    static Factors By_Hand(const std::vector<Reflection>& refl,
                           const std::function<double(const Reflection&, double)>& omega,
                           const std::function<double(double)>& k) {
        const auto& pb = Pattern_Block;
        const int points = pb.NPTS(1);
        double SB = 0.0, SI = 0.0, SF = 0.0, SR = 0.0;
        for (const Reflection& r : refl) {
            double P = 0.0, Q = 0.0;
            for (int i = 1; i < points; ++i) {
                const double x = Point_Arrays.TXV(i, 1), delta = x - r.T;
                if (std::fabs(delta) > pb.Wdt(1) * r.H) continue;
                const double w = omega(r, delta) * (Point_Arrays.TXV(i + 1, 1) - x);
                P += w;
                Q += w * k(x);
            }
            const double s = 0.8 * r.factor, A = s * r.FF;
            const double Ic = A * P, Io = A * Q;
            SI += Io;
            SB += std::fabs(Io - Ic);
            SF += std::sqrt(Io / s);
            SR += std::fabs(std::sqrt(Io / s) - std::sqrt(Ic / s));
        }
        return {100.0 * SB / SI, 100.0 * SR / SF, SI};
    }

    static void Expect_Factors(const Factors& f) {
        EXPECT_NEAR(Pattern_Block.Phase_R_Bragg(1, 1), f.RB, 1.0e-3 * f.RB);
        EXPECT_NEAR(Pattern_Block.Phase_RF(1, 1), f.RF, 1.0e-3 * f.RF);
        EXPECT_NEAR(Pattern_Block.Phase_Sum_Iobs(1, 1), f.sum_Iobs, 1.0e-4 * f.sum_Iobs);
    }
};

// Observed net counts that grow across the pattern, so that each window's shares and their
// place both count: energy-dispersive pseudo-Voigt peaks (mixing Shape1 + X E + LorStr H) at
// Zero + E + Dtt2 / d^2, and constant-wavelength Pearson VII peaks (m = 1.5) at 2theta + Zero +
// SyCos cos theta.
TEST_F(Bragg_R, EnergyAndPearsonVIIWindowsShareTheObservedCounts) {
    const auto k = [](double x) { return 1.0 + 0.01 * (x - 25.0); };
    {
        SCOPED_TRACE("energy dispersive, pseudo-Voigt");
        auto& g = Global_Params.Global_Param_Values;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        g(global_slot::Zero, 1) = 0.05f;
        Pattern_Block.Dtt2_Total(1) = 0.4f;
        v(1, phase_slot::Shape1, 1) = 0.3f, v(1, phase_slot::X, 1) = 0.01f;
        v(1, phase_slot::LorStr, 1) = 0.1f;
        std::vector<Reflection> refl = {{1, 1, 1, 1, 20.0f, 0.3f, 3.2f, 0, 0, 0, 400.0f, 1.5f, 0},
                                        {2, 0, 0, 1, 30.0f, 0.4f, 2.4f, 0, 0, 0, 250.0f, 1.2f, 0}};
        for (Reflection& r : refl) r.T = 0.05 + r.stored + 0.4 / (double(r.d) * r.d);
        Make(2, 5, 15.0f, 0.02f, 1001, refl);
        Observe(k);
        Calc_Bragg_R_Factors(0, 0);
        Expect_Factors(By_Hand(
            refl,
            [](const Reflection& r, double delta) {
                return Pseudo_Voigt(delta, r.H, 0.3 + 0.01 * r.stored + 0.1 * r.H);
            },
            k));
    }
    {
        SCOPED_TRACE("constant wavelength, Pearson VII");
        Prepare(1, 3000, 400, 60, 64);
        auto& g = Global_Params.Global_Param_Values;
        g(global_slot::Zero, 1) = 0.03f, g(global_slot::SyCos, 1) = -0.02f;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        v(1, phase_slot::Shape1, 1) = 1.5f, v(1, phase_slot::X, 1) = 0.0f;
        std::vector<Reflection> refl = {{1, 1, 0, 1, 30.0f, 0.2f, 2.97f, 0, 0, 0, 300.0f, 4.0f, 0},
                                        {2, 1, 1, 1, 50.0f, 0.3f, 1.82f, 0, 0, 0, 200.0f, 2.5f, 0}};
        for (Reflection& r : refl) r.T = r.stored + 0.03 - 0.02 * std::cos(r.stored * Pi / 360.0);
        Make(0, 6, 20.0f, 0.02f, 2501, refl);
        Observe(k);
        Calc_Bragg_R_Factors(0, 0);
        Expect_Factors(By_Hand(
            refl, [](const Reflection& r, double delta) { return Pearson_VII(delta, r.H, 1.5); },
            k));
    }
}

// The Berar-Baldinozzi correction acts on the Thompson-Cox-Hastings peaks too, as in the profile
// sums: 1 - Asy1 Fa(z) / tan theta with Fa = 2 z exp(-z^2), z = Delta / H, below AsyLim. Without
// axial divergence the peak is the pseudo-Voigt of its mixing GAM.
TEST_F(Bragg_R, AsymmetryCorrectionActsOnThompsonCoxHastingsPeaks) {
    const auto k = [](double x) { return 1.0 + 0.02 * (x - 30.0); };
    Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Asy1, 1) = 0.1f;
    std::vector<Reflection> refl = {{1, 0, 0, 1, 25.0f, 0.25f, 3.56f, 0.4f, 0, 0, 300.0f, 3.0f, 0},
                                    {1, 1, 0, 1, 36.0f, 0.3f, 2.49f, 0.5f, 0, 0, 200.0f, 2.0f, 0}};
    for (Reflection& r : refl) r.T = r.stored;
    Make(0, 7, 20.0f, 0.01f, 2001, refl);
    Pattern_Block.AsyLim(1) = 90.0f;
    Observe(k);
    Calc_Bragg_R_Factors(0, 0);
    Expect_Factors(By_Hand(
        refl,
        [](const Reflection& r, double delta) {
            const double z = delta / r.H, Fa = 2.0 * z * std::exp(-z * z);
            const double a = 1.0 - 0.1 * Fa / std::tan(r.stored * Pi / 360.0);
            return Pseudo_Voigt(delta, r.H, r.eta) * a;
        },
        k));
}

// Time of flight: back-to-back exponentials on a Gaussian at Zero + TOF + Dtt2 d^2, each of unit
// area within its window; observed net counts k = 1.21 times the calculated ones share out k
// times every calculated intensity: R_Bragg = 100 (k - 1) / k, RF = 100 (sqrt k - 1) / sqrt k.
TEST_F(Bragg_R, TimeOfFlightWindowsShareTheObservedCounts) {
    const double k = 1.21;
    Global_Params.Global_Param_Values(global_slot::Zero, 1) = 3.0f;
    Pattern_Block.Dtt2_Total(1) = -1.5f;
    std::vector<Reflection> refl = {
        {2, 0, 0, 1, 5000.0f, 12.0f, 2.1f, 0.0f, 0.4f, 0.15f, 300.0f, 2.0f, 0},
        {1, 1, 0, 1, 7000.0f, 15.0f, 2.97f, 0.0f, 0.3f, 0.1f, 200.0f, 3.0f, 0}};
    Make(1, 9, 4000.0f, 2.0f, 2001, refl);
    Pattern_Block.Wdt(1) = 8.0f;
    Observe([k](double) { return k; });
    Calc_Bragg_R_Factors(0, 0);
    EXPECT_NEAR(Pattern_Block.Phase_R_Bragg(1, 1), 100.0 * (k - 1.0) / k, 1.0e-3);
    EXPECT_NEAR(Pattern_Block.Phase_RF(1, 1), 100.0 * (std::sqrt(k) - 1.0) / std::sqrt(k), 1.0e-3);
    const double sum = k * 0.8 * (300.0 * 2.0 + 200.0 * 3.0);
    EXPECT_NEAR(Pattern_Block.Phase_Sum_Iobs(1, 1), sum, 2.0e-3 * sum);
}

// A profile-matching phase takes the observed intensities for the next cycle; the second
// wavelength's reflection takes over the new intensity of its first-wavelength twin, not a
// ratio of its own (the observed counts are twice the calculated ones about the first
// wavelength's peak and three times about the second's).
TEST_F(Bragg_R, SecondWavelengthTakesTheIntensityOfItsTwin) {
    std::vector<Reflection> refl = {{1, 1, 1, 1, 30.0f, 0.2f, 2.97f, 0, 0, 0, 300.0f, 4.0f, 0},
                                    {1, 1, 1, 2, 36.0f, 0.2f, 2.97f, 0, 0, 0, 300.0f, 2.0f, 0}};
    Make(0, 5, 20.0f, 0.02f, 2501, refl);
    Phase_Flags.Jbt(1) = 2;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, phase_slot::Shape1, 1) = 0.5f, v(1, phase_slot::X, 1) = 0.0f;
    Observe([](double x) { return x < 33.0 ? 2.0 : 3.0; });
    Calc_Bragg_R_Factors(0, 0);
    EXPECT_NEAR(Reflection_Arrays.FF(1, 1), 600.0f, 0.01f);
    EXPECT_EQ(Reflection_Arrays.FF(2, 1), Reflection_Arrays.FF(1, 1));
}

}  // namespace
