// The fast pseudo-Voigt calculation modes (10 and above) against the general constant-wavelength
// path on the same job, and their derivatives against central differences of the pattern
// recomputed through the cycle's point loop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;

class PV_Mode : public profile_test::Profile_CW {
  protected:
    // The pattern of code 7 as the pseudo-Voigt modes take it, with the phase's models.
    void Make_Job(const std::function<void()>& models = {}) {
        Make_Fast_Pattern(7);
        if (models) models();
    }
};

const Param Scale{"Scale", false, 1, 0.001f};
const Param Cell_A{"Cell_A", false, 6, 1.0e-5f};
const Param U{"U", false, 3, 1.0e-4f}, V{"V", false, 4, 1.0e-4f}, W{"W", false, 5, 1.0e-4f};
const Param GauSiz{"GauSiz", false, 34, 1.0e-4f};
const Param Asy1{"Asy1", false, 14, 0.002f}, Asy2{"Asy2", false, 35, 0.002f};
const Param Asy3{"Asy3", false, 36, 0.002f}, Asy4{"Asy4", false, 37, 0.002f};
const Param Zero{"Zero", true, 1, 0.001f}, SyCos{"SyCos", true, 2, 0.001f};
const Param SySin{"SySin", true, 3, 0.001f};
const Param Lambda{"Lambda", true, 9, 1.0e-5f};
const Param Bck0{"Bck_0", true, 14, 1.0f}, Bck1{"Bck_1", true, 15, 1.0f};
const Param X{"X", false, 15, 0.0002f}, Y{"Y", false, 16, 0.002f};
const Param S_L{"S_L", false, 41, 5.0e-5f, 1.0e-2}, D_L{"D_L", false, 42, 5.0e-5f, 1.0e-2};
const Param Strain1{"Strain_18", false, 18, 2.0e-3f}, Strain2{"Strain_19", false, 19, 2.0e-3f};
const Param Size1{"Size_51", false, 51, 5.0e-4f}, Size4{"Size_54", false, 54, 5.0e-4f};
const Param Shift1{"Shift_64", false, 64, 5.0e-3f};
const Param LorStr{"LorStr", false, 33, 0.002f};

// A quartic strain of the cubic Laue class, a quadratic size term and a polynomial shift.
void models() {
    auto& pf = Phase_Flags;
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    pf.Str(1) = 1;
    pf.Strain_Model(1) = 14;
    pf.Laue(1) = 14;
    v(1, 18, 1) = 0.01f, v(1, 19, 1) = 0.004f;
    pf.Size_Model(1) = 30;
    v(1, 51, 1) = 0.002f, v(1, 52, 1) = 0.002f, v(1, 53, 1) = 0.002f, v(1, 54, 1) = 0.001f;
    pf.ModS(1) = 101;
    v(1, 64, 1) = 0.01f, v(1, 65, 1) = -0.005f;
}

// Two implementations of the same job: the fast mode's pattern and every derivative equal the
// general path's, with and without the anisotropic models. The two form the Bragg angle in
// degrees by different roundings (theta 114.59155 and 2 theta 57.29578), a few 1e-6 degrees
// apart, which the flank of a peak of 0.1 degrees turns into 3e-5 of its height.
TEST_F(PV_Mode, AgreesWithTheGeneralPath) {
    const std::vector<Param> params = {Scale, Cell_A, U,    V,     W,       GauSiz, Asy1,   Asy2,
                                       Asy3,  Asy4,   Zero, SyCos, SySin,   Lambda, Bck0,   Bck1,
                                       X,     Y,      S_L,  D_L,   Strain1, Size1,  Shift1, LorStr};
    for (bool with_models : {false, true}) {
        SCOPED_TRACE(with_models ? "with models" : "plain");
        Prepare(1, 700, 40, 60, 64);
        Make_Job(with_models ? models : std::function<void()>{});
        Refine(params);
        Prepare_Cycle();
        const auto general = Pattern_In(0);
        const auto fast = Pattern_In(11);
        EXPECT_LT(Relative(fast, general), 1.0e-4);
        const int n = static_cast<int>(params.size());
        const auto d_general = Derivatives_In(0, n);
        const auto d_fast = Derivatives_In(11, n);
        for (int k = 1; k <= n; ++k)
            EXPECT_LE(Relative(d_fast[k], d_general[k]), 2.0e-4) << params[k - 1].name;
    }
}

// Every derivative of the fast mode against central differences of its own pattern.
TEST_F(PV_Mode, DerivativesAgreeWithCentralDifferences) {
    const std::vector<Param> params = {
        Scale, Cell_A, U, V, W,   GauSiz, Asy1,    Asy2,    Asy3,  Asy4,  Zero,   SyCos,
        SySin, Bck0,   X, Y, S_L, D_L,    Strain1, Strain2, Size1, Size4, Shift1, LorStr};
    Make_Job(models);
    Refine(params);
    Prepare_Cycle();
    const int n = static_cast<int>(params.size());
    const auto analytic = Derivatives_In(11, n);
    for (int k = 1; k <= n; ++k) {
        const Param& p = params[k - 1];
        const auto fd = Central_Difference(p);
        EXPECT_GT(Largest(fd), 0.0) << p.name << " acts on nothing";
        EXPECT_LE(Relative(analytic[k], fd), p.tol > 0.0 ? p.tol : 5.0e-3) << p.name;
    }
}

// A second axial argument below 1e-5 takes the combined convention with S = D = a1 / 2: the
// pattern with S_L = 0.03, D_L = 0 is the one with S_L = D_L = 0.015; a larger second argument
// is read in the plain convention again.
TEST_F(PV_Mode, SmallSecondAxialArgumentSplitsTheFirst) {
    Make_Job();
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    Prepare_Cycle();
    v(1, 41, 1) = 0.03f, v(1, 42, 1) = 0.0f;
    const auto combined = Pattern_In(11);
    v(1, 41, 1) = 0.015f, v(1, 42, 1) = 0.015f;
    const auto plain = Pattern_In(11);
    EXPECT_LT(Relative(combined, plain), 1.0e-5);
    v(1, 41, 1) = 0.03f, v(1, 42, 1) = 2.0e-5f;
    const auto general = Pattern_In(0);
    const auto fast = Pattern_In(11);
    EXPECT_LT(Relative(fast, general), 1.0e-4);
    EXPECT_GT(Relative(fast, combined), 1.0e-3);
}

// A special reflection moves by its shift and broadens by its width terms; the others stay.
TEST_F(PV_Mode, SpecialReflectionMovesAndBroadensAlone) {
    Make_Job();
    Prepare_Cycle();
    const auto before = Pattern_In(11);
    std::vector<float> position(6), width(6);
    for (int r = 1; r <= 5; ++r) {
        position[r] = Reflection_Arrays.REFS(r, refs_column::profile::Position, 1);
        width[r] = Reflection_Arrays.REFS(r, refs_column::profile::FWHM, 1);
    }
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    Reflection_Arrays.SPEC_REF(3, 1) = true;
    Reflection_Arrays.ICOD(3, 1) = 110;
    v(1, 110, 1) = 0.01f;  // W
    v(1, 111, 1) = 0.02f;  // Lorentzian width
    v(1, 112, 1) = 0.05f;  // shift
    v(1, 113, 1) = 0.01f;  // U
    v(1, 114, 1) = 0.01f;  // Y
    Pattern_In(11);
    for (int r = 1; r <= 5; ++r) {
        if (r == 3) {
            EXPECT_NEAR(Reflection_Arrays.REFS(r, refs_column::profile::Position, 1),
                        position[r] + 0.05f, 1.0e-4f);
            EXPECT_GT(Reflection_Arrays.REFS(r, refs_column::profile::FWHM, 1), width[r] + 0.02f);
        } else {
            EXPECT_EQ(Reflection_Arrays.REFS(r, refs_column::profile::Position, 1), position[r]);
            EXPECT_EQ(Reflection_Arrays.REFS(r, refs_column::profile::FWHM, 1), width[r]);
        }
    }
    EXPECT_NE(before, Pattern_In(11));
}

}  // namespace

namespace {

using namespace engine;

// The point loop holds the normal-matrix shares back and adds eight points at a time: the
// matrix and vector are those of the points added one by one.
TEST_F(PV_Mode, HeldNormalEquationsEqualThoseAddedPointByPoint) {
    Make_Job();
    Refine({Scale, U, W, Zero, X, Y, S_L, Bck0, Bck1});
    Prepare_Cycle();
    const int n = Run_Controls.Num_Refined_Params;
    auto& P = Parameter_Arrays;
    const auto clear = [&] {
        for (int a = 1; a <= n; ++a) {
            P.VX(a) = 0.0f;
            for (int b = 1; b <= n; ++b) P.RJAC(a, b) = 0.0f;
        }
    };
    clear();
    Pattern_In(11);  // the point loop, holding
    std::vector<double> held_vx(n + 1), held_rjac((n + 1) * (n + 1));
    for (int a = 1; a <= n; ++a) {
        held_vx[a] = P.VX(a);
        for (int b = 1; b <= n; ++b) held_rjac[a * (n + 1) + b] = P.RJAC(a, b);
    }
    clear();
    Derivatives_In(11, n);  // the same points, each added at once
    for (int a = 1; a <= n; ++a) {
        EXPECT_NEAR(P.VX(a), held_vx[a], 1.0e-4 * std::fabs(held_vx[a]) + 1.0e-6) << a;
        for (int b = 1; b <= n; ++b) {
            const double h = held_rjac[a * (n + 1) + b];
            if (b < a) {
                EXPECT_EQ(P.RJAC(a, b), 0.0f);  // the upper triangle only
                EXPECT_EQ(h, 0.0);
            } else {
                EXPECT_NEAR(P.RJAC(a, b), h, 1.0e-4 * std::fabs(h) + 1.0e-6) << a << " " << b;
            }
        }
    }
}

}  // namespace

namespace {

using namespace engine;

// A negative squared Gaussian width or Lorentzian width is fixed at 1.0e-10 with its line in the
// listing (the position in f8.3, the phase in i4), the flag goes to the caller, and the pattern
// stays finite.
TEST_F(PV_Mode, NegativeWidthsAreFixedWithTheirLines) {
    struct Case {
        int slot;
        const char* what;
        const char* fix;
        bool gaussian;
    };
    const Case cases[] = {
        {5, " => Square of FWHM(G) < 0 at 2theta: ", " -> Fixing to HG=1.0e-10", true},
        {16, " => Lorentzian FWHM < 0 at 2theta: ", " -> Fixing to HL=1.0e-10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(1, 700, 40, 60, 64);
        Make_Job();
        Phase_Pattern_Params.Phase_Param_Values(1, c.slot, 1) = -5.0f;
        int fg = 0, fl = 0;
        Calc_Peaks_PV_Mode(2, 1, fg, fl);
        EXPECT_EQ(fg, c.gaussian ? -1 : 0);
        EXPECT_EQ(fl, c.gaussian ? 0 : -1);
        EXPECT_EQ(c.gaussian ? Reflection_Arrays.HALFG(2, 1) : Reflection_Arrays.HALFL(2, 1),
                  1.0e-10f);
        // 1 1 0 of the cubic cell a = 4.2 at 1.5406 A.
        const double two_theta =
            2.0 * std::asin(1.5406 / (2.0 * 4.2 / std::sqrt(2.0))) * 180.0 / M_PI;
        char position[16];
        std::snprintf(position, sizeof position, "%8.3f", two_theta);
        EXPECT_EQ(Listing().back(), std::string(c.what) + position + " for phase no.    1" + c.fix);
        Prepare_Cycle();
        for (const double y : Pattern_In(11)) EXPECT_TRUE(std::isfinite(y));
    }
}

}  // namespace
