/*
 * Checks the factors that multiply a reflection's calculated intensity (temperature factor,
 * wavelength weight, preferred orientation, absorption, microabsorption, extinction) for constant
 * wavelength, time of flight and energy-dispersive data. The tests write parameters into the
 * engine's global blocks, then call a correction through a fixture wrapper that hands it the value
 * 1, so what comes back is the bare factor. Values are compared with closed forms. Derivatives
 * appear in the shared DERIV array when the call asks for them, and are compared with closed forms
 * or finite differences. Because the blocks are shared, settings made early in a test stay in
 * force until that test changes them.
 */
#include "engine/data/reflections_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/profiles/derivative_table.h"
#include "support/unit_multipliers.h"
#include "symmetry/symmetry_construct.h"

namespace engine {
namespace {

using quarnel::Mat3;
using quarnel::Vec3;

// A cubic phase of a = 5 A in pattern 1, one direction (0 0 1): for h = 5 (sin a, 0, cos a),
// q2 = 1 and cos^2 of the angle to the direction is cos^2 a.
class Corrections : public data_test::Job_Test {
  protected:
    void SetUp() override {
        Job_Test::SetUp();
        engine_test::Set_Unit_Multipliers();
        Group("P 1");
        // The metric has to be filled before Direction runs, which reads it for the squared
        // length. With 1/25 on the diagonal, h = (0, 0, 5) gives 25/25 = 1.
        for (int i = 1; i <= 3; ++i) GR(i, i) = 1.0f / 25.0f;
        Direction(1, {0.0f, 0.0f, 1.0f});
        Pattern_Block.Lambda_Weights(1, 1) = 1.0f;
        Pattern_Block.Lambda_Weights(2, 1) = 0.5f;
    }
    void Group(const char* symbol) {
        quarnel::Set_SpaceGroup(symbol, Phase_Flags.Phase_SpaceGroup(1));
    }
    // Stores direction i as three components plus its squared length in the fourth place. Only the
    // diagonal of GR enters, so this holds for orthogonal axes alone. For (0 0 1) the length is
    // 0.04, for (1 1 0) it is 0.08.
    void Direction(int i, Vec3 p) {
        auto& pd = Pattern_Block.Pref_Directions;
        for (int c = 1; c <= 3; ++c) pd(1, c, i, 1) = p(c);
        float len = 0.0f;
        for (int c = 1; c <= 3; ++c) len += GR(c, c) * p(c) * p(c);
        pd(1, 4, i, 1) = len;
    }
    static Vec3 At_Angle(double alpha) {
        return {{static_cast<float>(5.0 * std::sin(alpha)), 0.0f,
                 static_cast<float>(5.0 * std::cos(alpha))}};
    }
    // The corrected value of 1 for the reflection h at sin(theta) = 0.4 and s = 0.5.
    float CW(const Vec3& h, int j = 1, int want = 0) {
        // The correction works on v in place, so starting from 1 returns the factor itself. The j
        // argument picks the wavelength whose weight applies, and a nonzero want also asks for the
        // derivatives.
        float v = 1.0f;
        Calc_PO_Correction_CW(1, 1, j, 1, 1.0f, 0.25f, h, GR, 0.4f, v, want);
        return v;
    }
    float TOF(const Vec3& h, int want = 0) {
        float v = 1.0f;
        Calc_PO_Correction_TOF(1, 1, 1, 1.0f, 0.25f, h, GR, v, want);
        return v;
    }
    float Energy(const Vec3& h, int want = 0) {
        float v = 1.0f;
        Calc_PO_Correction_Energy(1, 1, 1, 1.0f, 0.25f, h, GR, v, want);
        return v;
    }
    static void Set(int slot, float v) { Phase_Pattern_Params.Phase_Param_Values(1, slot, 1) = v; }
    // Returns the message of the Run_Stop that f throws, or an empty string if f returns normally,
    // so a stop that fails to happen shows up as a text mismatch. Other exceptions pass through.
    static std::string Stop_Text(const std::function<void()>& f) {
        try {
            f();
        } catch (const Run_Stop& stop) {
            return stop.what();
        }
        return "";
    }

    // Zero-initialised because SetUp writes the diagonal only; the off-diagonal terms must be 0
    // for a cubic cell.
    Mat3 GR{};
};

// Over directions spread evenly on the sphere (cos a uniform in [0, 1]) the March-Dollase
// factor averages to 1, whatever G.
TEST_F(Corrections, MarchDollaseAveragesToOneOverDirections) {
    Pattern_Block.Nor(1) = 1;
    for (float G : {0.5f, 0.8f, 1.3f, 2.0f}) {
        Set(12, G);
        // Simpson's rule needs an even number of intervals. The weights run 1, 4, 2, ..., 4, 1,
        // and with a step of 1/m the integral over [0, 1] is sum / (3m).
        const int m = 2000;
        double sum = 0.0;
        for (int i = 0; i <= m; ++i) {
            const double c = double(i) / m;
            sum += CW(At_Angle(std::acos(c))) * (i == 0 || i == m ? 1.0 : (i % 2 ? 4.0 : 2.0));
        }
        EXPECT_NEAR(sum / (3.0 * m), 1.0, 1.0e-4) << G;
        // Parallel to the direction G^-3, perpendicular G^(3/2).
        EXPECT_NEAR(CW(At_Angle(0.0)), std::pow(G, -3.0f), 1.0e-5f * std::pow(G, -3.0f));
        EXPECT_NEAR(CW(At_Angle(M_PI / 2)), std::pow(G, 1.5f), 1.0e-5f * std::pow(G, 1.5f));
    }
    // The exponential model: a perpendicular reflection takes alpha^2 = (pi/2)^2.
    Pattern_Block.Nor(1) = 0;
    Set(12, 0.1f);
    Set(13, 0.2f);
    // Slot 13 is the untextured fraction and slot 12 the exponent's coefficient: 0.2 + 0.8 exp(0.1
    // alpha^2). At alpha = 0 the two parts add up to 1.
    EXPECT_NEAR(CW(At_Angle(M_PI / 2)), 0.2f + 0.8f * std::exp(0.1f * 2.4674013f), 1.0e-6f);
    EXPECT_NEAR(CW(At_Angle(0.0)), 1.0f, 1.0e-6f);
}

TEST_F(Corrections, SymmetryAverageDirectionsAndPlainCases) {
    // Without texture: the temperature factor times the wavelength weight.
    Set(2, 0.8f);
    // The exponent is -2 B s^2 = -2 * 0.8 * 0.25 = -0.4.
    EXPECT_NEAR(CW(At_Angle(0.3)), std::exp(-0.4f), 1.0e-6f);
    EXPECT_NEAR(CW(At_Angle(0.3), 2), 0.5f * std::exp(-0.4f), 1.0e-6f);
    // Read before the TOF and Energy calls, while CORR still belongs to the second wavelength.
    EXPECT_NEAR(Reflection_Arrays.CORR(1, 1), 0.5f * std::exp(-0.4f), 1.0e-6f);
    EXPECT_NEAR(TOF(At_Angle(0.3)), std::exp(-0.4f), 1.0e-6f);
    EXPECT_NEAR(Energy(At_Angle(0.3)), std::exp(-0.4f), 1.0e-6f);
    // Back to 0 so that the texture factors below are not scaled by the temperature factor.
    Set(2, 0.0f);

    // m-3m: of the 48 equivalents of (1 0 0), 16 lie along (0 0 1) and 32 across it.
    Group("P m -3 m");
    Pattern_Block.Nor(1) = 1;
    Set(12, 0.7f);
    // The weights are 32/48 and 16/48. With G = 0.7, across gives 0.5857 and along gives 2.9155,
    // so the average is about 1.362.
    const float h100 = (2.0f * std::pow(0.7f, 1.5f) + std::pow(0.7f, -3.0f)) / 3.0f;
    EXPECT_NEAR(CW({{5.0f, 0.0f, 0.0f}}), h100, 1.0e-5f * h100);
    // The energy-dispersive model takes h alone.
    EXPECT_NEAR(Energy({{5.0f, 0.0f, 0.0f}}), std::pow(0.7f, 1.5f), 1.0e-5f);

    // Two directions of fractions 0.3 and 0.7: 0.3 t1 + 0.7 t2, and d/dF1 = t1 - t2.
    Group("P 1");
    Pattern_Block.Nor(1) = 2;
    Pattern_Block.naxes(1, 1) = 2;
    Direction(2, {1.0f, 0.0f, 0.0f});
    Set(85, 0.6f), Set(86, 0.3f), Set(87, 1.5f), Set(88, 0.7f);
    const Vec3 h = At_Angle(0.4);
    // March-Dollase factor for a squared cosine c2: c2 = 1 gives G^-3 and c2 = 0 gives G^1.5. The
    // second direction is a axis, so its squared cosine is sin^2 a.
    auto md = [](float G, float c2) { return std::pow(G * G * c2 + (1.0f - c2) / G, -1.5f); };
    const float c1 = std::pow(std::cos(0.4f), 2.0f), c2 = std::pow(std::sin(0.4f), 2.0f);
    const float t1 = md(0.6f, c1), t2 = md(1.5f, c2);
    Run_Controls.Num_Refined_Params = 1;
    // Giving the first fraction the parameter number 1 sends its derivative to DERIV(1), which is
    // cleared first because contributions are added to it.
    Phase_Pattern_Params.Phase_Param_Numbers(1, 86, 1) = 1;
    Parameter_Arrays.DERIV(1) = 0.0f;
    EXPECT_NEAR(CW(h, 1, 1), 0.3f * t1 + 0.7f * t2, 1.0e-5f);
    EXPECT_NEAR(Parameter_Arrays.DERIV(1), t1 - t2, 1.0e-5f);
}

TEST_F(Corrections, UnavailableModelsStopTheRun) {
    Set(12, 0.7f);
    Pattern_Block.Nor(1) = 3;
    // The same NORI gives different outcomes by data kind: 3 stops time of flight and
    // energy-dispersive runs but is accepted by constant wavelength, which is why CW is tried with
    // 7.
    EXPECT_EQ(Stop_Text([&] { TOF(At_Angle(0.2)); }), " Illegal value of NORI for TOF");
    Pattern_Block.Nor(1) = 2;
    EXPECT_EQ(Stop_Text([&] { Energy(At_Angle(0.2)); }), " P.Orient. Model not available");
    Pattern_Block.Nor(1) = 3;
    EXPECT_EQ(Stop_Text([&] { Energy(At_Angle(0.2)); }), " Illegal value of NORI");
    Pattern_Block.Nor(1) = 7;
    EXPECT_EQ(Stop_Text([&] { CW(At_Angle(0.2)); }), " Illegal value of NORI");
    EXPECT_EQ(messages.lines().back(), " =>  Illegal value of NORI");
}

TEST_F(Corrections, TimeOfFlightAbsorptionSeriesMeetsTheClosedForm) {
    Pattern_Block.Iabscor(1) = 1;
    Global_Params.Global_Param_Values(9, 1) = 1.0f;
    Reflection_Arrays.REFS(1, refs_column::profile::D_Spacing, 1) = 1.0f;  // lambda = 1
    Set(41, 0.0f);
    Set(42, 0.001f);  // x at the switch: the series
    const float series = TOF(At_Angle(0.2));
    Set(42, 0.0010001f);  // just above: the closed form
    const float closed = TOF(At_Angle(0.2));
    // The true function falls by about 1e-7 between the two x values, and float spacing just below
    // 1 is about 6e-8, so a jump at the switch larger than these would fail.
    EXPECT_NEAR(series, closed, 2.0e-7f);  // a unit of the last place and the step
    // The closed form is (1 - exp(-2x)) / (2x), here about 0.9990006 for x = 0.0010001.
    EXPECT_NEAR(closed, (1.0 - std::exp(-0.0020002)) / 0.0020002, 1.0e-6);
}

// Every derivative the corrections add, against central differences of the corrected value.
TEST_F(Corrections, DerivativesAgreeWithFiniteDifferences) {
    const Vec3 h = At_Angle(0.5);
    Run_Controls.Num_Refined_Params = 12;
    auto& numbers = Phase_Pattern_Params.Phase_Param_Numbers;
    auto& gnumbers = Global_Params.Global_Param_Numbers;
    // The value and DERIV after one call; DERIV(12) starts at 1 and must come out as CORR.
    auto run = [&](const std::function<float()>& call) {
        for (int k = 1; k <= 12; ++k) Parameter_Arrays.DERIV(k) = 0.0f;
        Parameter_Arrays.DERIV(12) = 1.0f;
        const float v = call();
        // Entry 12 belongs to no parameter here, so it shows that derivatives already present are
        // multiplied by the correction.
        EXPECT_NEAR(Parameter_Arrays.DERIV(12), v, 1.0e-6f * std::fabs(v));
        return v;
    };
    // One row for parameter `param` (number `number`), checked while the other parameters hold
    // their present values.
    auto add = [&](const std::string& name, int number, float& param, double step,
                   const std::function<float()>& call) {
        // The analytic derivative must be copied out now, since each later evaluation goes through
        // run and clears DERIV.
        run(call);
        const double analytic = Parameter_Arrays.DERIV(number);
        const float saved = param;
        test::Check_Derivative_Table({{name, saved, step,
                                       [&param, call, run](double v) {
                                           // The reference is to the engine's own storage, so
                                           // writing it changes what the next correction call
                                           // reads.
                                           param = static_cast<float>(v);
                                           return double(run(call));
                                       },
                                       analytic, 1.0e-3}});
        // The table leaves the parameter at the last value it tried; later rows rely on the
        // original.
        param = saved;
    };
    auto& val = Phase_Pattern_Params.Phase_Param_Values;
    auto& gval = Global_Params.Global_Param_Values;

    numbers(1, 2, 1) = 1, numbers(1, 12, 1) = 2, numbers(1, 13, 1) = 3;
    val(1, 2, 1) = 0.3f;
    for (int nori : {0, 1}) {
        Pattern_Block.Nor(1) = nori;
        val(1, 12, 1) = nori == 0 ? 0.3f : 0.8f;
        val(1, 13, 1) = 0.15f;
        auto cw = [&] { return CW(h, 1, 1); };
        const std::string m = " NORI " + std::to_string(nori);
        add("Bover" + m, 1, val(1, 2, 1), 1e-3, cw);
        add("Pref1" + m, 2, val(1, 12, 1), 1e-3, cw);
        add("Pref2" + m, 3, val(1, 13, 1), 1e-3, cw);
        if (nori == 1) {
            auto en = [&] { return Energy(h, 1); };
            add("Pref1 energy", 2, val(1, 12, 1), 1e-3, en);
            add("Pref2 energy", 3, val(1, 13, 1), 1e-3, en);
        }
    }
    // Detaches the single-direction parameters; numbers 2 and 3 are given to other slots further
    // down.
    numbers(1, 12, 1) = numbers(1, 13, 1) = 0;
    Pattern_Block.naxes(1, 1) = 2;
    // For this direction the squared cosine is sin^2(a) / 2, about 0.115 at a = 0.5, so the two
    // directions contribute different factors.
    Direction(2, {1.0f, 1.0f, 0.0f});
    val(1, 85, 1) = 0.7f, val(1, 86, 1) = 0.4f, val(1, 87, 1) = 1.3f, val(1, 88, 1) = 0.6f;
    numbers(1, 85, 1) = 4, numbers(1, 86, 1) = 5, numbers(1, 87, 1) = 6;
    Pattern_Block.N_Int_steps(1, 1) = 12;
    for (int nori : {2, 3}) {
        Pattern_Block.Nor(1) = nori;
        auto cw = [&] { return CW(h, 1, 1); };
        const std::string m = " NORI " + std::to_string(nori);
        add("G1 dir 1" + m, 4, val(1, 85, 1), 1e-3, cw);
        add("G1 dir 2" + m, 6, val(1, 87, 1), 1e-3, cw);
        // The fraction of direction 1 against the last one's complement: F2 = 1 - F1.
        const float saved = val(1, 86, 1);
        run(cw);
        const double dF = Parameter_Arrays.DERIV(5);
        // The add helper moves one value only, which would break F1 + F2 = 1. Here both fractions
        // move together: 0.401 with 0.599, then 0.399 with 0.601.
        auto po = [&](double f1) {
            val(1, 86, 1) = static_cast<float>(f1);
            val(1, 88, 1) = static_cast<float>(1.0 - f1);
            return double(run(cw));
        };
        const double fd = (po(saved + 1e-3) - po(saved - 1e-3)) / 2e-3;
        EXPECT_NEAR(dF, fd, 1.0e-3 * std::fabs(fd)) << m;
        val(1, 86, 1) = saved;
        val(1, 88, 1) = 1.0f - saved;
    }
    // With slots 12 and 13 both 0 the exponential model gives 0 + 1 * exp(0) = 1, so texture drops
    // out of the checks that follow.
    Pattern_Block.Nor(1) = 0;
    numbers(1, 85, 1) = numbers(1, 86, 1) = numbers(1, 87, 1) = 0;
    val(1, 12, 1) = 0.0f, val(1, 13, 1) = 0.0f;

    // Wavelength weight and microabsorption.
    Pattern_Block.MORE(1) = 1;
    Pattern_Block.Job(1) = 0;
    gval(10, 1) = 0.05f, gval(11, 1) = 0.3f, gval(12, 1) = 0.2f;
    gnumbers(10, 1) = 7, gnumbers(11, 1) = 8, gnumbers(12, 1) = 9, gnumbers(13, 1) = 10;
    // The second wavelength is used because its weight is the value being varied. That value lives
    // in Pattern_Block, while its parameter number sits in global slot 13.
    auto cw2 = [&] { return CW(h, 2, 1); };
    add("Lambda_rat", 10, Pattern_Block.Lambda_Weights(2, 1), 1e-3, cw2);
    add("P0_mabs", 7, gval(10, 1), 1e-3, cw2);
    add("Cp_mabs", 8, gval(11, 1), 1e-3, cw2);
    add("Tau_mabs", 9, gval(12, 1), 1e-3, cw2);

    // Time-of-flight absorption of each code, and extinction.
    Global_Params.Global_Param_Values(9, 1) = 1.6f;
    Reflection_Arrays.REFS(1, refs_column::profile::D_Spacing, 1) = 1.2f;
    Reflection_Arrays.FF(1, 1) = 400.0f;
    Pattern_Block.Phase_Volume(1, 1, 1) = 125.0f;
    auto& k = Run_Controls.Cylinder_Abs_Coeffs;
    const float kappa[10] = {0.5f, 0.1f, 0.6f, 0.05f, 0.01f, 0.001f, 0.3f, 0.5f, 1.2f, 0.05f};
    for (int i = 1; i <= 10; ++i) k(i) = kappa[i - 1];
    // Number 1 passes to slot 41 next; left on slot 2 as well, the temperature factor would feed
    // the same DERIV entry.
    numbers(1, 2, 1) = 0;
    numbers(1, 41, 1) = 1, numbers(1, 42, 1) = 2, numbers(1, 17, 1) = 3;
    auto tof = [&] { return TOF(h, 1); };
    struct Abs_Case {
        int code;
        float a1;
    };
    for (const Abs_Case& c : {Abs_Case{1, 0.2f}, Abs_Case{2, 0.3f}, Abs_Case{3, 0.4f},
                              Abs_Case{4, 0.6f}, Abs_Case{4, 2.5f}}) {
        Pattern_Block.Iabscor(1) = c.code;
        val(1, 41, 1) = c.a1;
        val(1, 42, 1) = 0.05f;
        const std::string m = " Iabscor " + std::to_string(c.code) + " a1 " + std::to_string(c.a1);
        add("TOF_Abs1" + m, 1, val(1, 41, 1), 1e-3, tof);
        // Slot 42 keeps its number and value under every code, but its derivative is compared
        // under code 1 alone.
        if (c.code == 1) add("TOF_Abs2" + m, 2, val(1, 42, 1), 1e-3, tof);
    }
    for (float ext : {0.05f, 3.0f}) {  // both branches of the Lorentzian extinction
        val(1, 17, 1) = ext;
        // The step scales with the parameter, 0.0025 at 0.05 and 0.15 at 3. Absorption code 4 with
        // a1 = 2.5 is still set from the loop above, so extinction is checked on top of it.
        add("ExtTOF " + std::to_string(ext), 3, val(1, 17, 1), 5e-2 * ext, tof);
    }
}

}  // namespace
}  // namespace engine
