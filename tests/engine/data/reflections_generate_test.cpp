#include "engine/data/reflections_generate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "crystal/cell_core.h"
#include "data_test_support.h"
#include "engine/profiles/profile_kernels.h"
#include "symmetry/symmetry_construct.h"

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double A_Si = 5.43088;

struct Entry {
    int h, k, l, wave, phase, mult;
    float position, width;
};

// The entries of pattern 1, decoded from their packed codes.
std::vector<Entry> entries(int count) {
    std::vector<Entry> out;
    const auto& r = Reflection_Arrays;
    for (int i = 1; i <= count; ++i) {
        const int c = std::abs(r.IREFS(i, 1));
        int phase = c >> 27;
        if (r.IREFS(i, 1) < 0) phase += 8;
        out.push_back({((c >> 16) & 255) - 128, ((c >> 8) & 255) - 128, (c & 255) - 128,
                       (c >> 24) & 7, phase, r.MLT(i, 1),
                       r.REFS(i, refs_column::profile::Position, 1),
                       r.REFS(i, refs_column::profile::FWHM, 1)});
    }
    return out;
}

std::string f(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Silicon (a = 5.43088 A, F d -3 m) on a constant-wavelength pattern from 10 to 90 degrees.
class SiliconGeneration : public data_test::Job_Test {
  protected:
    void SetUp() override {
        Job_Test::SetUp();
        Allocate(4001, 1000);
        Configure();
    }
    void Configure() {
        auto& pb = Pattern_Block;
        pb.Uni(1) = 0;
        pb.Job(1) = 0;
        pb.Thmin(1) = 10.0f;
        pb.Thmax(1) = 90.0f;
        pb.Step(1) = 0.02f;
        pb.NPTS(1) = 4001;
        pb.Constant_Step(1) = 1;
        for (int i = 1; i <= 4001; ++i) Point_Arrays.TXV(i, 1) = 10.0f + 0.02f * (i - 1);
        pb.Lambda(1, 1) = 1.5406f;
        pb.Lambda(2, 1) = 1.5406f;
        pb.Lambda_Weights(1, 1) = 1.0f;
        pb.Lambda_Weights(2, 1) = 0.5f;
        pb.Phase_Npr(1, 1) = 7;
        Phase_Flags.Nph = 1;
        quarnel::Setup_Cell_Metrics({{float(A_Si), float(A_Si), float(A_Si)}},
                                    {{90.0f, 90.0f, 90.0f}}, Phase_Flags.Phase_Cell(1));
        quarnel::Set_SpaceGroup("F d -3 m", Phase_Flags.Phase_SpaceGroup(1));
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        v(1, 1, 1) = 1.0f;
        v(1, 3, 1) = 0.004f;
        v(1, 4, 1) = -0.002f;
        v(1, 5, 1) = 0.002f;
        v(1, 15, 1) = 0.0f;
        v(1, 16, 1) = 0.02f;
    }
    // A time-of-flight scan from 5000 to 20000 microseconds in steps of 3.75, its Dtt1 left to
    // the test.
    static void Flight_Time_Scan() {
        auto& pb = Pattern_Block;
        pb.Uni(1) = 1;
        pb.Thmin(1) = 5000.0f;
        pb.Thmax(1) = 20000.0f;
        pb.Phase_Npr(1, 1) = 9;
        pb.Npr(1) = 9;
        for (int i = 1; i <= 4001; ++i) Point_Arrays.TXV(i, 1) = 5000.0f + 3.75f * (i - 1);
    }
    static double two_theta(int h, int k, int l, double lambda) {
        return 2.0 * std::asin(lambda * std::sqrt(h * h + k * k + l * l) / (2.0 * A_Si)) * 180.0 /
               Pi;
    }
};

TEST_F(SiliconGeneration, PositionsMultiplicitiesAndAbsences) {
    Generate_Reflections(1, Dimensions.MaxREFLX, 1);
    const int count = Pattern_Block.Phase_Refl_Count(1, 1);
    const std::vector<Entry> list = entries(count);
    // (hkl) -> multiplicity of the m-3m form: 8 for hhh, 12 for hh0, 6 for h00, 24 for hkk and
    // hhl; (200) and (420) are absent, (222) is allowed by the group.
    const std::map<std::tuple<int, int, int>, int> expected{
        {{1, 1, 1}, 8}, {{2, 2, 0}, 12}, {{3, 1, 1}, 24}, {{2, 2, 2}, 8},
        {{4, 0, 0}, 6}, {{3, 3, 1}, 24}, {{4, 2, 2}, 24}};
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    float last = 0.0f;
    for (const Entry& e : list) {
        // The generator's representative of the form, in any order of its indices.
        std::array<int, 3> s{std::abs(e.h), std::abs(e.k), std::abs(e.l)};
        std::sort(s.begin(), s.end(), std::greater<>());
        const auto it = expected.find({s[0], s[1], s[2]});
        ASSERT_NE(it, expected.end()) << e.h << " " << e.k << " " << e.l;
        EXPECT_EQ(e.mult, it->second) << s[0] << s[1] << s[2];
        EXPECT_NEAR(e.position, two_theta(s[0], s[1], s[2], 1.5406), 0.01) << s[0] << s[1] << s[2];
        EXPECT_EQ(e.wave, 1);
        EXPECT_EQ(e.phase, 1);
        EXPECT_GT(e.width, 0.0f);
        EXPECT_GE(e.position, last);  // sorted by position
        last = e.position;
    }
    EXPECT_NEAR(list.front().position, 28.443, 0.01);  // (111)
}

TEST_F(SiliconGeneration, ListingLines) {
    Generate_Reflections(1, Dimensions.MaxREFLX, 1);
    const std::vector<std::string> lines = listing.lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " => Laue symmetry m-3m  will be used to generate HKL for pattern#   1");
    // smin = sin(5 deg) / lambda; smax = sin(45 deg + e / 2) / lambda with e = 2 Wdt H, H the
    // width at theta = 22.5 degrees.
    const double t = std::tan(22.5 * Pi / 180.0), c = std::cos(22.5 * Pi / 180.0);
    float H, eta;
    Calc_TCH_Width_Eta(static_cast<float>(std::sqrt(0.004 * t * t - 0.002 * t + 0.002)),
                       static_cast<float>(0.02 / c), H, eta);
    const double e = 2.0 * 8.0 * H;
    const double smin = std::sin(5.0 * Pi / 180.0) / 1.5406;
    const double smax = std::sin((45.0 + e / 2.0) * Pi / 180.0) / 1.5406;
    EXPECT_EQ(lines[2], " => Reflections generated between S(1/d)min:" + f("%8.4f", 2.0 * smin) +
                            " A-1 and S(1/d)max:" + f("%8.4f", 2.0 * smax) + " A-1");
    EXPECT_EQ(lines[3], " =>                                    dmax:" + f("%8.4f", 0.5 / smin) +
                            " A   and      dmin:" + f("%8.4f", 0.5 / smax) + " A");
    // 111, 220, 311, 222, 400, 331, 422.
    EXPECT_EQ(lines[4], " => The number of reflections generated is:      7");
    // In single precision, as the limit is kept.
    EXPECT_EQ(lines[5], " => The max. scatt. variable (gen.ref.) is: " +
                            f("%14.4f", 90.0f + H * 8.0f * 2.0f));
}

TEST_F(SiliconGeneration, DoubletGivesTwoEntriesPerReflection) {
    Pattern_Block.Lambda(2, 1) = 1.5444f;
    Generate_Reflections(1, Dimensions.MaxREFLX, 1);
    const int count = Pattern_Block.Phase_Refl_Count(1, 1);
    ASSERT_EQ(count, 14);
    std::map<std::tuple<int, int, int>, std::vector<Entry>> by_hkl;
    for (const Entry& e : entries(count)) by_hkl[{e.h, e.k, e.l}].push_back(e);
    ASSERT_EQ(by_hkl.size(), 7u);
    for (const auto& [hkl, pair] : by_hkl) {
        ASSERT_EQ(pair.size(), 2u);
        const Entry& a = pair[0].wave == 1 ? pair[0] : pair[1];
        const Entry& b = pair[0].wave == 1 ? pair[1] : pair[0];
        EXPECT_EQ(b.wave, 2);
        const auto [h, k, l] = hkl;
        EXPECT_NEAR(a.position, two_theta(h, k, l, 1.5406), 0.01);
        EXPECT_NEAR(b.position, two_theta(h, k, l, 1.5444), 0.01);
    }
    // The packed codes of the two entries differ by 2^24 only.
    const auto& r = Reflection_Arrays;
    for (int i = 1; i <= count; ++i) {
        for (int j = 1; j <= count; ++j) {
            if ((r.IREFS(i, 1) & 0xFFFFFF) == (r.IREFS(j, 1) & 0xFFFFFF) && i != j) {
                EXPECT_EQ(std::abs(r.IREFS(i, 1) - r.IREFS(j, 1)), 1 << 24);
            }
        }
    }
}

TEST_F(SiliconGeneration, TimeOfFlightAndEnergyPositions) {
    auto& pb = Pattern_Block;
    // Time of flight: t = Dtt1 d, from 5000 to 20000 microseconds.
    Flight_Time_Scan();
    pb.Dtt1_Total(1) = 10000.0f;
    Generate_Reflections(1, Dimensions.MaxREFLX, 1);
    int count = pb.Phase_Refl_Count(1, 1);
    ASSERT_GT(count, 3);
    for (const Entry& e : entries(count)) {
        const double d = A_Si / std::sqrt(e.h * e.h + e.k * e.k + e.l * e.l);
        EXPECT_NEAR(e.position, 10000.0 * d, 0.05);
        // The window starts below the scan: d0 = 0.5 A lowered by 0.08 A.
        EXPECT_GE(e.position, 4200.0f);
        EXPECT_LE(e.position, 20000.0f);
    }
    // Energy dispersive: E = C / d, from 10 to 60 keV.
    pb.Uni(1) = 2;
    pb.Thmin(1) = 10.0f;
    pb.Thmax(1) = 60.0f;
    pb.Dtt1_Total(1) = 50.0f;
    for (int i = 1; i <= 4001; ++i) Point_Arrays.TXV(i, 1) = 10.0f + 0.0125f * (i - 1);
    Generate_Reflections(1, Dimensions.MaxREFLX, 1);
    count = pb.Phase_Refl_Count(1, 1);
    ASSERT_GT(count, 3);
    for (const Entry& e : entries(count)) {
        const double d = A_Si / std::sqrt(e.h * e.h + e.k * e.k + e.l * e.l);
        EXPECT_NEAR(e.position, 50.0 / d, 1.0e-4);
    }
}

// The flight times give d through Dtt1 alone: a Dtt1 for which the longest time of the scan is
// no finite positive d (the smallest normal and subnormal numbers of single precision, zero, or
// one of either sign below 0) leaves the pattern no range of d. The listing says so with the
// value, and no limit that is no number; no reflection is generated. The smallest Dtt1 that
// still gives a finite range, and a large one, generate the reflections their range holds.
TEST_F(SiliconGeneration, ADtt1ThatGivesNoFiniteRangeOfDGeneratesNoneAndSaysSo) {
    auto& pb = Pattern_Block;
    Flight_Time_Scan();
    const struct {
        float dtt1;
        const char* written;  // the value as the listing writes it (1pe12.4); none: a range
    } cases[] = {
        {1.2e-38f, "  1.2000E-38"},
        {1.0e-39f, "  1.0000E-39"},
        {-1.2e-38f, " -1.2000E-38"},
        {0.0f, "  0.0000E+00"},
        {-1.0e4f, " -1.0000E+04"},
        {-3.4e38f, " -3.4000E+38"},
        // 20000 / Dtt1 just below the largest float: a range of d, if one of no reflection.
        {2.0e4f / 3.0e38f, nullptr},
        {1.0e4f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dtt1);
        pb.Dtt1_Total(1) = c.dtt1;
        listing.lines();  // what an earlier case wrote
        Generate_Reflections(1, Dimensions.MaxREFLX, 1);
        const std::vector<std::string> lines = listing.lines();
        ASSERT_GE(lines.size(), 3u);
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
            EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
        }
        if (c.written != nullptr) {
            EXPECT_EQ(lines[2],
                      std::string(" => Pattern#  1: no reflection generated, since Dtt1 =") +
                          c.written + " gives no finite positive range of d");
            EXPECT_EQ(pb.Phase_Refl_Count(1, 1), 0);
        } else {
            EXPECT_EQ(lines[3].rfind(" =>                                    dmax:", 0), 0u)
                << lines[3];
        }
    }
    // 1e4: every reflection of d from 0.42 to 2 A, (111) the first beyond d = 2 excluded.
    EXPECT_GT(pb.Phase_Refl_Count(1, 1), 3);
}

TEST_F(SiliconGeneration, TooManyReflectionsStopsTheRun) {
    Allocate(4001, 7);  // the run stops before the 7th entry: 6 > 7 - 2
    Configure();
    try {
        Generate_Reflections(1, Dimensions.MaxREFLX, 1);
        ADD_FAILURE() << "the run went on";
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " Too many reflections");
    }
    const std::vector<std::string> m = messages.lines();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2], " => Too many reflections       7");
}

}  // namespace
}  // namespace engine
