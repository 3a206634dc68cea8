// The background of the fast paths (calculation mode 1, the nuclear path with pseudo-Voigt peaks,
// and 11, the pseudo-Voigt path with Thompson-Cox-Hastings peaks): the value they subtract and the
// derivatives they form are those of the general constant-wavelength path on the same job, for a
// background read from a file and scaled, user-given background profiles, background points and
// a Chebyshev series; and they agree with central differences of the pattern. Every point sums
// fifteen reflections of two wavelengths.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;
using profile_test::Points;

class Fast_Background : public profile_test::Profile_CW {
  protected:
    // The pattern of profile function 5 (mode 1) or 7 (mode 11) as the fast paths take it.
    void Make_Job(int mode) {
        Make_Fast_Pattern(mode == 1 ? 5 : 7);
        // The five reflections again for the second wavelength and once more with other
        // intensities, so that every point sums fifteen, beyond one block of lanes.
        auto& ra = Reflection_Arrays;
        for (int j = 6; j <= 15; ++j) {
            const int code = ra.IREFS(j <= 10 ? j - 5 : j - 10, 1);
            ra.IREFS(j, 1) = j <= 10 ? code + (1 << 24) : code;
            ra.REFS(j, refs_column::profile::Intensity_Factor, 1) = 1.0f + 0.05f * j;
            ra.FF(j, 1) = 50.0f * j;
        }
        Pattern_Block.Phase_Refl_Count(1, 1) = reflections_ = 15;
    }
    void TearDown() override {
        Point_Arrays.Bkg_Profiles.release();
        Profile_CW::TearDown();
    }
    // The background of a file is what BK holds: the cycle recomputes BK only for the models
    // evaluated at every point.
    void Begin_Cycle() override {
        if (Pattern_Block.Profile_All_Points(1)) Calc_Cycle_Background(1);
    }
};

const Param Scale{"Scale", false, 1, 0.001f};
const Param W{"W", false, 5, 1.0e-4f};
const Param Zero{"Zero", true, 1, 0.001f};
Param Bck(int k, float step) {
    static const char* names[] = {"Bck_0", "Bck_1", "Bck_2", "Bck_3"};
    return {k < 4 ? names[k] : k == 277 ? "Bck_277" : "Bck_278", true, 14 + k, step};
}

struct Background_Case {
    const char* name;
    void (*set_up)();
    std::vector<Param> params;
};

// A smooth curve in BK as the file gave it, scaled by 1.3, offset by 4, its abscissa stretched by
// 0.002 and shifted by -0.05 degrees.
void file_background() {
    auto& pb = Pattern_Block;
    pb.Nba(1) = 1;
    pb.Nba_Sign(1) = 1;
    Set_Background_Flags(1);
    for (int i = 1; i <= Points; ++i) Point_Arrays.BK(i, 1) = 30.0f + 0.02f * i + 2.0e-5f * i * i;
    auto& g = Global_Params.Global_Param_Values;
    g(14, 1) = 1.3f, g(15, 1) = 4.0f, g(16, 1) = 0.002f, g(17, 1) = -0.05f;
}

// The fixture's polynomial with two user-given profiles (coefficients Bck_277, Bck_278).
void background_profiles() {
    auto& pb = Pattern_Block;
    pb.MORE(1) = 2;
    pb.Bkg_Profile_Count(1) = 2;
    auto& prof = Point_Arrays.Bkg_Profiles;
    prof.allocate({Dimensions.MaxPOINT, Max_Bkg_Profiles, 1});
    for (int i = 1; i <= Points; ++i) {
        prof(i, 1, 1) = 10.0f + 0.05f * i;
        prof(i, 2, 1) = 40.0f * std::exp(-0.5f * ((i - 250.0f) / 40.0f) * ((i - 250.0f) / 40.0f));
    }
    auto& g = Global_Params.Global_Param_Values;
    g(14 + 277, 1) = 0.5f, g(14 + 278, 1) = 0.2f;
}

// Four background points, interpolated linearly (with the end point the cycle appends).
void background_points() {
    auto& pb = Pattern_Block;
    pb.Nba(1) = 4;
    pb.Nba_Sign(1) = 1;
    Set_Background_Flags(1);
    const float pos[4] = {18.0f, 26.5f, 33.0f, 41.0f}, height[4] = {40.0f, 25.0f, 32.0f, 20.0f};
    for (int k = 1; k <= 4; ++k) {
        pb.Bkg_Pos(k, 1) = pos[k - 1];
        Global_Params.Global_Param_Values(13 + k, 1) = height[k - 1];
    }
}

// A Chebyshev series of 24 terms.
void chebyshev() {
    auto& pb = Pattern_Block;
    pb.Nba(1) = 5;
    pb.Nba_Sign(1) = -1;
    Set_Background_Flags(1);
    auto& g = Global_Params.Global_Param_Values;
    g(14, 1) = 30.0f, g(15, 1) = 5.0f, g(16, 1) = -3.0f, g(17, 1) = 1.0f;
}

const Background_Case Cases[] = {
    {"scaled file",
     file_background,
     {Scale, W, Zero, Bck(0, 0.01f), Bck(1, 0.1f), Bck(2, 2.0e-3f), Bck(3, 0.05f)}},
    {"profiles",
     background_profiles,
     {Scale, W, Zero, Bck(0, 0.1f), Bck(1, 0.1f), Bck(277, 0.01f), Bck(278, 0.01f)}},
    {"points",
     background_points,
     {Scale, W, Bck(0, 0.1f), Bck(1, 0.1f), Bck(2, 0.1f), Bck(3, 0.1f)}},
    {"chebyshev", chebyshev, {Scale, W, Bck(0, 0.1f), Bck(1, 0.1f), Bck(3, 0.1f)}},
};

// Each fast mode against mode 0 on the same job, then its derivatives against central
// differences of its own pattern.
TEST_F(Fast_Background, AgreesWithTheGeneralPathAndCentralDifferences) {
    for (const int mode : {1, 11})
        for (const Background_Case& c : Cases) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            Point_Arrays.Bkg_Profiles.release();
            Prepare(1, 700, 40, 60, 64);
            Make_Job(mode);
            c.set_up();
            Refine(c.params);
            Prepare_Cycle();
            const auto general = Pattern_In(0);
            const auto fast = Pattern_In(mode);
            EXPECT_LT(Relative(fast, general), 1.0e-4);
            const int n = static_cast<int>(c.params.size());
            const auto d_general = Derivatives_In(0, n);
            const auto d_fast = Derivatives_In(mode, n);
            for (int k = 1; k <= n; ++k)
                EXPECT_LE(Relative(d_fast[k], d_general[k]), 2.0e-4) << c.params[k - 1].name;

            // The differences of the fast mode's own pattern.
            for (int k = 1; k <= n; ++k) {
                const Param& p = c.params[k - 1];
                const auto fd = Central_Difference(p);
                EXPECT_GT(Largest(fd), 0.0) << p.name << " acts on nothing";
                EXPECT_LE(Relative(d_fast[k], fd), 5.0e-3) << p.name;
            }
        }
}

// The normal equations of the fast path take the residual against the scaled file background:
// VX of the offset Bck_1 (derivative 1 at every point) is the weighted sum of Y - YC - B.
TEST_F(Fast_Background, ResidualIsTakenAgainstTheScaledFileBackground) {
    Make_Job(1);
    file_background();
    Refine({Bck(1, 0.1f)});
    Prepare_Cycle();
    Parameter_Arrays.VX(1) = 0.0f;
    Parameter_Arrays.RJAC(1, 1) = 0.0f;
    Pattern_In(1);
    // The file's curve at the stretched and shifted abscissa, interpolated between its points.
    const auto file = [](int j) { return 30.0 + 0.02 * j + 2.0e-5 * j * j; };
    double vx = 0.0, rjac = 0.0, size = 0.0;
    for (int i = 1; i <= Points; ++i) {
        const auto& pa = Point_Arrays;
        const double u = 1.0 + (1.002 * pa.TXV(i, 1) - 0.05 - 18.0) / 0.06;
        const int j = std::clamp(static_cast<int>(u), 1, Points - 1);
        const double b = 1.3 * (file(j) + (file(j + 1) - file(j)) * (u - j)) + 4.0;
        const double e = pa.Y(i, 1) - pa.YC(i, 1) - b;
        vx += e / pa.VAR(i, 1);
        size += std::fabs(e) / pa.VAR(i, 1);
        rjac += 1.0 / pa.VAR(i, 1);
    }
    EXPECT_NEAR(Parameter_Arrays.VX(1), vx, 1.0e-4 * size);
    EXPECT_NEAR(Parameter_Arrays.RJAC(1, 1), rjac, 1.0e-4 * rjac);
}

}  // namespace
