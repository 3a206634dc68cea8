// Phases of different profile codes in one constant-wavelength pattern: a point that takes
// pseudo-Voigt reflections in lanes and Thompson-Cox-Hastings reflections with the axial
// divergence one by one gives the sum of what each phase gives alone, in its calculated
// intensity and in every derivative.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Points;
using profile_test::Profile_CW;

class Mixed_Codes : public Profile_CW {
  protected:
    // Phase 1 with code 5 (cubic, a = 4.2), phase 2 with code 7 (a = 4.35) and the widths,
    // mixing and axial divergence that the profile tests give code 7; the ten reflections in
    // order of position, each of phase 2 just below that of phase 1 with the same indices.
    void Make_Phases() {
        Make_Pattern(7);
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        for (int s = 1; s <= v.extent(2); ++s) v(2, s, 1) = v(1, s, 1);
        Make_Pattern(5);
        auto& pb = Pattern_Block;
        auto& ra = Reflection_Arrays;
        Phase_Flags.Nph = 2;
        Phase_Flags.Jbt(2) = 2;
        pb.Phase_Contribution(2, 1) = 1;
        pb.Phase_Npr(2, 1) = 7;
        pb.Ph_Shift(2, 1) = 1;
        cycle_test::Set_Phase_Cell(2, 1, 4.35f, 4.35f, 4.35f, 90.0f, 90.0f, 90.0f);
        const int hkl[5][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
        for (int j = 1; j <= 10; ++j) {
            const int* m = hkl[(j - 1) / 2];
            const int phase = j % 2 == 1 ? 2 : 1;
            ra.IREFS(j, 1) = Pack_Reflection_Code(m[0], m[1], m[2], 1, phase);
            ra.REFS(j, refs_column::profile::Intensity_Factor, 1) = 1.0f + 0.1f * j;
            ra.FF(j, 1) = 150.0f * j;
        }
        pb.Phase_Refl_Count(1, 1) = pb.Phase_Refl_Count(2, 1) = 5;
        reflections_ = 10;
        // The scales of both phases, Zero, the U of phase 1 and the W and D_L of phase 2.
        Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1) = 1;
        Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(2, 1, 1) = 2;
        Phase_Pattern_Params.Phase_Param_Codes(2, 1, 1) = 1.0f;
        Global_Params.Global_Param_Numbers(1, 1) = 3;
        Global_Params.Global_Param_Codes(1, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(1, 3, 1) = 4;
        Phase_Pattern_Params.Phase_Param_Codes(1, 3, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(2, 5, 1) = 5;
        Phase_Pattern_Params.Phase_Param_Codes(2, 5, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Numbers(2, 42, 1) = 6;
        Phase_Pattern_Params.Phase_Param_Codes(2, 42, 1) = 1.0f;
        Run_Controls.Num_Refined_Params = 6;
        Prepare_Cycle();
    }

    // YC at every point (index 0) and DERIV(1 .. 6) there, with the phases' contributions as
    // given.
    std::vector<std::vector<double>> Profile(int first, int second) {
        Pattern_Block.Phase_Contribution(1, 1) = first;
        Pattern_Block.Phase_Contribution(2, 1) = second;
        auto d = Derivatives(6);
        Pattern();
        for (int i = 1; i <= Points; ++i) d[0][i] = Point_Arrays.YC(i, 1);
        return d;
    }
};

TEST_F(Mixed_Codes, APointOfBothCodesTakesTheSumOfEachPhase) {
    Make_Phases();
    const auto both = Profile(1, 1);
    const auto pv = Profile(1, 0);
    const auto tch = Profile(0, 1);
    for (int k = 0; k <= 6; ++k) {
        double largest = 0.0;
        for (int i = 1; i <= Points; ++i) largest = std::max(largest, std::fabs(both[k][i]));
        ASSERT_GT(largest, 0.0) << k;
        for (int i = 1; i <= Points; ++i)
            ASSERT_NEAR(both[k][i], pv[k][i] + tch[k][i], 2.0e-5 * largest)
                << (k == 0 ? "YC" : "DERIV") << " " << k << " at point " << i;
    }
    // Each phase alone reaches the points: the sum is no copy of one of them.
    double pv_sum = 0.0, tch_sum = 0.0;
    for (int i = 1; i <= Points; ++i) pv_sum += pv[0][i], tch_sum += tch[0][i];
    EXPECT_GT(pv_sum, 0.1 * tch_sum);
    EXPECT_GT(tch_sum, 0.1 * pv_sum);
}

}  // namespace
