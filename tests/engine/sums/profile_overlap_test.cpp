// The contributing reflections of each point: the ranges against a brute-force scan of the peak
// windows, excluded regions, the overlap limit and the checks that stop a run.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Points;
using profile_test::Profile_CW;

class Overlap : public Profile_CW {
  protected:
    using Profile_CW::Make;
    // The pattern with peak windows of `wdt` FWHM on either side.
    void Make(float wdt, int max_overl = 64) {
        Prepare(1, 700, 40, 60, max_overl);
        Make_Pattern(5);
        Pattern_Block.Wdt(1) = wdt;
        int fg = 0, fl = 0;
        for (int r = 1; r <= 5; ++r) Calc_CW_Peak_Params(r, 1, fg, fl);
    }
    // Stops the run the way the cycle calls it, and gives the stop's message.
    std::string Stop_Message() {
        try {
            Set_Contributing_Reflections(1, Points);
        } catch (const Run_Stop& stop) {
            return stop.what();
        }
        return {};
    }
    // The first and last reflection whose window holds point i, by the window itself: the
    // points within half a step of [P - wdt H + z, P + wdt H + z].
    std::pair<int, int> Scan(int i) {
        const auto& pb = Pattern_Block;
        const auto& ra = Reflection_Arrays;
        const float x = Point_Arrays.TXV(i, 1), step = pb.Step(1);
        int first = 0, last = 0;
        for (int j = 1; j <= 5; ++j) {
            const float P = ra.REFS(j, refs_column::profile::Position, 1),
                        H = ra.REFS(j, refs_column::profile::FWHM, 1);
            const auto g = [](int s) { return Global_Params.Global_Param_Values(s, 1); };
            const auto v = [](int s) { return Phase_Pattern_Params.Phase_Param_Values(1, s, 1); };
            const float z = g(1) + v(95) + (g(3) + v(97)) * std::sin(P * 0.017453292f) +
                            (g(2) + v(96)) * std::cos(P * 0.017453292f / 2.0f);
            const float lo = P - pb.Wdt(1) * H + z - step / 2.0f;
            const float hi = P + pb.Wdt(1) * H + z + step / 2.0f;
            if (x >= lo && x < hi) {
                if (first == 0) first = j;
                last = j;
            }
        }
        return {first, last};
    }
};

TEST_F(Overlap, RangesEqualABruteForceScanOfThePeakWindows) {
    Make(4.0f);
    Set_Contributing_Reflections(1, Points);
    const int maxr = Dimensions.MaxREFLX;
    bool widened = false;
    for (int i = 1; i <= Points; ++i) {
        auto [first, last] = Scan(i);
        // The first point with reflections starts at reflection 1.
        if (!widened && first > 0) {
            widened = true;
            first = 1;
        }
        EXPECT_EQ(Point_Arrays.KR(i, 1), last * maxr + first) << "point " << i;
    }
    EXPECT_TRUE(widened);
}

TEST_F(Overlap, FirstPointWithReflectionsIsWidenedToReflectionOne) {
    Make(2.0f);
    // Reflection 1 lies out of the pattern: the first point reached starts at 2, widened to 1.
    Reflection_Arrays.REFS(1, refs_column::profile::Position, 1) = 5.0f;
    Set_Contributing_Reflections(1, Points);
    const int maxr = Dimensions.MaxREFLX;
    int i = 1;
    while (Point_Arrays.KR(i, 1) == 0) ++i;
    EXPECT_EQ(Point_Arrays.KR(i, 1) % maxr, 1);
    EXPECT_EQ(Point_Arrays.KR(i, 1) / maxr, 2);
    EXPECT_EQ(Point_Arrays.KR(i + 1, 1) % maxr, 2);
}

TEST_F(Overlap, ExcludedRegionsWinOverWindowsAndThePointLoopSkipsThem) {
    Make(4.0f);
    auto& pb = Pattern_Block;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 29.0f;
    pb.Excl_High(1, 1) = 31.0f;
    Set_Contributing_Reflections(1, Points);
    const int maxr = Dimensions.MaxREFLX;
    int excluded = 0;
    for (int i = 1; i <= Points; ++i) {
        const float x = Point_Arrays.TXV(i, 1);
        if (x > 29.04f && x < 30.96f) {
            EXPECT_EQ(Point_Arrays.KR(i, 1), maxr) << "point " << i;
        }
        if (Point_Arrays.KR(i, 1) == maxr) {
            EXPECT_TRUE(x > 28.96f && x < 31.04f) << "point " << i;
            ++excluded;
            Point_Arrays.YC(i, 1) = 123.0f;
        }
    }
    EXPECT_GT(excluded, 30);
    // The point loop leaves excluded points a defined calculated value, not the last cycle's.
    int fg = 0, fl = 0;
    Run_CW_Pattern_Step(1, fg, fl);
    for (int i = 1; i <= Points; ++i)
        if (Point_Arrays.KR(i, 1) == maxr) {
            EXPECT_EQ(Point_Arrays.YC(i, 1), 0.0f);
        }
    EXPECT_EQ(pb.Contributing_Points(1), Points - excluded);
}

TEST_F(Overlap, MaxOverlIsAcceptedAndOneMoreStopsTheRun) {
    // With windows over the whole pattern every point holds all five reflections.
    Make(1000.0f, 5);
    EXPECT_EQ(Stop_Message(), "");
    Make(1000.0f, 4);
    EXPECT_EQ(Stop_Message(), " Excessive peak overlap");
    bool found = false;
    for (const std::string& line : Listing())
        if (line.find("th step there are      5 reflections") != std::string::npos) found = true;
    EXPECT_TRUE(found);
}

TEST_F(Overlap, ChecksThatStopTheRun) {
    // No reflection reaches the pattern (all below its first point).
    Make(2.0f);
    for (int j = 1; j <= 5; ++j)
        Reflection_Arrays.REFS(j, refs_column::profile::Position, 1) = 1.0f + j;
    EXPECT_EQ(Stop_Message(), " NO REFLECTIONS FOUND -> Check your input data");
    // Asy1 refined while the first reflection lies beyond the asymmetry limit.
    Make(2.0f);
    Pattern_Block.AsyLim(1) = 10.0f;
    Phase_Pattern_Params.Phase_Param_Numbers(1, 14, 1) = 1;
    Phase_Pattern_Params.Phase_Param_Codes(1, 14, 1) = 1.0f;
    EXPECT_EQ(Stop_Message(), " Asymmetry parameters usage invalid !!");
    // Pref2 refined with both preferred-orientation parameters zero.
    Make(2.0f);
    Phase_Pattern_Params.Phase_Param_Numbers(1, 13, 1) = 1;
    Phase_Pattern_Params.Phase_Param_Codes(1, 13, 1) = 1.0f;
    EXPECT_EQ(Stop_Message(), " Preferred orientation usage invalid !!");
    Phase_Pattern_Params.Phase_Param_Values(1, 12, 1) = 0.5f;
    EXPECT_EQ(Stop_Message(), "");
}

}  // namespace

namespace {

using namespace engine;

TEST_F(Overlap, ReflectionAndPointListings) {
    Make(4.0f);
    Pattern_Block.Ls3(1) = 1;
    Pattern_Block.Ls2(1) = 1;
    Set_Contributing_Reflections(1, profile_test::Points);
    const auto lines = Listing();
    ASSERT_GE(lines.size(), 5u + 3u + profile_test::Points);
    EXPECT_EQ(lines[0], " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ");
    // Reflection 3 is 1 1 1 of phase 1 and the first wavelength.
    std::istringstream r(lines[3]);
    int no, code, h, k, l, phase;
    float hw, tt;
    r >> no >> code >> h >> k >> l >> phase >> hw >> tt;
    EXPECT_EQ(no, 3);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(h * 100 + k * 10 + l, 111);
    EXPECT_EQ(phase, 1);
    EXPECT_NEAR(tt, Reflection_Arrays.REFS(3, refs_column::profile::Position, 1), 1e-3);
    EXPECT_EQ(lines[6].rfind(" Pattern from ", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find(" in steps of "), std::string::npos);
    EXPECT_NE(lines[6].find("  2theta  "), std::string::npos);
    EXPECT_EQ(lines[7],
              "     2theta         Ytotal         Backg         Ynet      Variance  K11  K21");
    // Each point: abscissa, observed, background, their difference, variance, first, last.
    std::istringstream p(lines[8]);
    float x, y, b, net, var;
    int first, last;
    p >> x >> y >> b >> net >> var >> first >> last;
    EXPECT_NEAR(x, Point_Arrays.TXV(1, 1), 1e-3);
    EXPECT_NEAR(net, y - b, 2e-3);
    const int kr = Point_Arrays.KR(1, 1), maxr = Dimensions.MaxREFLX;
    EXPECT_EQ(first, kr % maxr);
    EXPECT_EQ(last, kr / maxr);
}

}  // namespace
