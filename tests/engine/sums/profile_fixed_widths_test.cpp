// Reflections whose squared Gaussian width or Lorentzian width came out negative and was fixed at
// 1e-10: every derivative of the calculated pattern, in the general path, the fast nuclear path
// and the fast pseudo-Voigt path, against central differences of the pattern recomputed through
// the same point loop. A fixed width no longer depends on the parameters it is made of, so their
// derivatives through it are 0; the reflections of the same pattern whose widths are not fixed
// keep theirs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/profiles/cw_widths.h"
#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;

// Steps that move each quantity far beyond its single-precision rounding.
const Param Scale{"Scale", false, 1, 0.001f};
const Param Cell_A{"Cell_A", false, 6, 4.0e-5f};
const Param U{"U", false, 3, 2.0e-3f}, V{"V", false, 4, 1.0e-3f}, W{"W", false, 5, 1.0e-3f};
const Param GauSiz{"GauSiz", false, 34, 1.0e-3f};
const Param Zero{"Zero", true, 1, 0.004f}, SyCos{"SyCos", true, 2, 0.004f};
const Param Shape1{"Shape1", false, 17, 0.01f}, X{"X", false, 15, 0.002f};
const Param Y{"Y", false, 16, 0.002f}, LorStr{"LorStr", false, 33, 0.01f};
const Param U_R{"U-Rght", false, 46, 0.002f}, W_R{"W-Rght", false, 48, 0.002f};
// The split peak's curvature jumps at its maximum, where its halves meet: the differences of its
// position are off by the order of the step there.
const Param Cell_A_Split{"Cell_A", false, 6, 1.0e-5f, 2.0e-3};
// The axial-divergence profile is kinked in S/L and D/L where a quadrature angle crosses the
// peak (see the profile tests): 1e-2 of the profile's scale there.
const Param S_L{"S_L", false, 41, 5.0e-5f, 1.0e-2}, D_L{"D_L", false, 42, 5.0e-5f, 1.0e-2};

// The five reflections of the cubic cell (tan theta 0.186, 0.269, 0.336, 0.395, 0.449) with the
// Gaussian widths of the first two fixed: HG^2 = 2 tan^2 - 0.18 + 0.002 / cos^2 is -0.11 and
// -0.033 there, 0.048 to 0.23 for the others, far beyond what a difference step moves it.
// The Thompson-Cox-Hastings peaks are then Lorentzian ones of HL = 0.05 tan + 0.2 / cos: wide
// enough for the difference steps of the positions.
void fixed_gaussian() {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 3, 1) = 2.0f, v(1, 4, 1) = 0.0f, v(1, 5, 1) = -0.18f;
    v(1, 15, 1) = 0.05f, v(1, 16, 1) = 0.2f;
}
// The Lorentzian widths of the first two fixed: HL = 0.326 tan - 0.0943 / cos is -0.035 and
// -0.010 there, 0.010 to 0.043 for the others.
void fixed_lorentzian() {
    auto& v = Phase_Pattern_Params.Phase_Param_Values;
    v(1, 15, 1) = 0.326f, v(1, 16, 1) = -0.0943f;
}

class Fixed_Widths : public profile_test::Profile_CW {
  protected:
    int mode_ = 0;
    // The general path's pattern, or the fast paths' one (mode 1 nuclear, 11 pseudo-Voigt).
    void Make(int code) override {
        if (mode_ == 0)
            Make_Pattern(code);
        else
            Make_Fast_Pattern(code);
        Pattern_Block.Calculation_Mode(1) = mode_;
    }
    // Every derivative against the central difference of the pattern, extrapolated from the
    // steps h and h/2 so that the peaks' curvature stays out of it: the worst point within 1e-3
    // of the parameter's largest difference, or where the pattern does not depend on the
    // parameter at all, within 1e-6 of the largest difference of any parameter.
    void Check_Table(int code, const std::vector<Param>& params,
                     const std::function<void()>& models) {
        Make(code);
        models();
        Refine(params);
        Prepare_Cycle();
        const auto analytic = Derivatives(static_cast<int>(params.size()));
        std::vector<std::vector<double>> fd;
        double overall = 0.0;
        for (const Param& p : params) {
            Param half = p;
            half.step = p.step / 2.0f;
            const auto wide = Central_Difference(p), narrow = Central_Difference(half);
            std::vector<double> d(profile_test::Points + 1, 0.0);
            for (int i = 1; i <= profile_test::Points; ++i)
                d[i] = (4.0 * narrow[i] - wide[i]) / 3.0;
            overall = std::max(overall, Largest(d));
            fd.push_back(d);
        }
        for (std::size_t k = 0; k < params.size(); ++k) {
            double worst = 0.0;
            for (int i = 1; i <= profile_test::Points; ++i)
                worst = std::max(worst, std::fabs(fd[k][i] - analytic[k + 1][i]));
            const double largest = Largest(fd[k]);
            const double tol = params[k].tol > 0.0 ? params[k].tol : 1.0e-3;
            EXPECT_LE(worst, largest > 1.0e-6 * overall ? tol * largest : 1.0e-6 * overall)
                << "code " << code << " " << params[k].name << ": worst " << worst << " of "
                << largest;
        }
    }
    // How many of the reflections have their Gaussian (or Lorentzian) width fixed.
    static int Fixed(bool gaussian) {
        int fixed = 0;
        for (int j = 1; j <= 5; ++j)
            fixed += (gaussian ? Reflection_Arrays.HALFG(j, 1) : Reflection_Arrays.HALFL(j, 1)) ==
                     Fixed_Width;
        return fixed;
    }
};

TEST_F(Fixed_Widths, DerivativesAgreeWithCentralDifferencesInEveryPath) {
    const std::vector<Param> common = {Scale, Cell_A, U, V, W, GauSiz, Zero, SyCos};
    const auto with = [&](std::initializer_list<Param> more) {
        std::vector<Param> p = common;
        p.insert(p.end(), more);
        return p;
    };
    // The fast nuclear path's pseudo-Voigt (function 5) takes the cell's change of the position
    // alone (its own rule): its table has the cell only for the Thompson-Cox-Hastings peaks.
    std::vector<Param> nuclear = {Scale, U, V, W, GauSiz, Zero, SyCos};
    struct Case {
        const char* name;
        int mode, code;
        bool gaussian;  // the Gaussian width fixed, else the Lorentzian one
        std::vector<Param> params;
    };
    std::vector<Case> cases = {
        {"general pseudo-Voigt", 0, 5, true, with({Shape1, X, LorStr})},
        {"general Thompson-Cox-Hastings", 0, 7, true, with({X, Y, S_L, D_L})},
        {"general Thompson-Cox-Hastings", 0, 7, false, with({X, Y, S_L, D_L})},
        {"general split pseudo-Voigt",
         0,
         11,
         true,
         {Scale, Cell_A_Split, U, V, W, GauSiz, Zero, SyCos, Shape1, X, LorStr, U_R, W_R}},
        {"general axial pseudo-Voigt", 0, 12, true, with({Shape1, X, LorStr, S_L, D_L})},
        {"fast nuclear pseudo-Voigt", 1, 5, true, nuclear},
        {"fast nuclear Thompson-Cox-Hastings", 1, 7, true, nuclear},
        {"fast nuclear Thompson-Cox-Hastings", 1, 7, false, nuclear},
        {"fast pseudo-Voigt mode", 11, 7, true, with({X, Y, S_L, D_L})},
        {"fast pseudo-Voigt mode", 11, 7, false, with({X, Y, S_L, D_L})},
    };
    cases[6].params.insert(cases[6].params.end(), {Cell_A, X, Y});
    cases[7].params.insert(cases[7].params.end(), {Cell_A, X, Y});
    for (const Case& c : cases) {
        for (const bool fix : {false, true}) {
            if (!fix && !c.gaussian) continue;  // the same job as the case before
            SCOPED_TRACE(std::string(c.name) +
                         (fix ? (c.gaussian ? ", Gaussian" : ", Lorentzian") : ", no") +
                         " widths fixed");
            Prepare(1, 700, 40, 60, 64);
            mode_ = c.mode;
            const auto models = [&] {
                if (!fix) return;
                c.gaussian ? fixed_gaussian() : fixed_lorentzian();
                // The split peak's low-angle width takes S_L / tan^2 theta too.
                if (c.code == 11) Phase_Pattern_Params.Phase_Param_Values(1, 41, 1) = 0.0f;
            };
            Check_Table(c.code, c.params, models);
            EXPECT_EQ(Fixed(c.gaussian), fix ? 2 : 0);
        }
    }
}

}  // namespace
