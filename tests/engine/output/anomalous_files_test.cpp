// The anomalous differences of a resonant pattern against a non-resonant reference: the grid
// interpolation, the reduction to 1/d without background and Lorentz-polarisation factor, the
// non-resonant profile and its simulated observation, and the names of the files.

#include "engine/output/anomalous_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/bragg_intensities.h"
#include "engine/output/point_contributions.h"
#include "engine/output/point_files.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/pattern_table.h"
#include "engine/structure/magnetic_files.h"
#include "output_test_support.h"
#include "point_jobs.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using output_test::File_Text;
using output_test::Lines;
namespace fs = std::filesystem;

constexpr double Pi = 3.14159265358979323846;

TEST(Interpolate_To_Grid, AStraightLineComesBackExactlyAndOutsidePointsAreZero) {
    // Unevenly spaced points of y = 3 x - 2 onto a grid of more points than the source.
    std::vector<float> x = {0.5f, 0.75f, 1.5f, 2.0f, 3.25f, 4.0f, 0.0f, 0.0f};
    std::vector<float> y;
    for (float v : x) y.push_back(3.0f * v - 2.0f);
    Interpolate_To_Grid(6, x, y, 0.5f, 0.55f, 8);
    for (int j = 0; j < 7; ++j)
        EXPECT_NEAR(y[j], 3.0f * (0.5f + 0.55f * static_cast<float>(j)) - 2.0f, 2.0e-6f) << j;
    // 0.5 + 7 x 0.55 lies beyond the last source point.
    EXPECT_EQ(y[7], 0.0f);
}

class Anomalous : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset_Job_Defaults();
        Dimensions.Number_of_Patterns = 2;
        Dimensions.MaxPOINT = 40;
        Dimensions.MaxREFLX = 40;
        Dimensions.MaxPARAM = 20;
        Dimensions.MaxOVERL = 40;
        Deallocate_Refinement_Arrays();
        Allocate_Refinement_Arrays();
        Run_File_Names(0) = "job";
        Run_File_Names(1) = "near";
        Run_File_Names(2) = "away";
        Run_Controls.Job_Title = "Anomalous test";
        for (int p = 1; p <= 2; ++p) {
            Pattern_Block.Lambda(1, p) = 1.5406f;
            Pattern_Block.Rpolarz(p) = 0.3f;
            Pattern_Block.Nba(p) = 0;
        }
    }
    void TearDown() override { Deallocate_Refinement_Arrays(); }

    // Pattern p at the 2theta whose sin(theta) are `s`, with observed net o, calculated c and
    // background b at each point.
    void Pattern(int p, const std::vector<double>& s, const std::vector<float>& o,
                 const std::vector<float>& c, float b) {
        Pattern_Block.NPTS(p) = static_cast<int>(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            Point_Arrays.TXV(k, p) = static_cast<float>(2.0 * std::asin(s[i]) * 180.0 / Pi);
            Point_Arrays.BK(k, p) = b;
            Point_Arrays.Y(k, p) = b + o[i];
            Point_Arrays.YC(k, p) = c[i];
        }
    }

    // The data lines of curve `curve` of a plot file: (x, y).
    static std::vector<std::pair<float, float>> Curve(const std::vector<std::string>& lines,
                                                      int curve) {
        std::vector<std::pair<float, float>> v;
        int seen = 0;
        bool in = false;
        for (const std::string& l : lines) {
            if (l.rfind("#        DATA: X Y", 0) == 0) {
                in = ++seen == curve;
                continue;
            }
            if (l.rfind("#", 0) == 0) {
                in = false;
                continue;
            }
            if (in) v.emplace_back(std::stof(l.substr(0, 10)), std::stof(l.substr(10)));
        }
        return v;
    }

    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
};

TEST_F(Anomalous, PatternsInProportionGiveThreeCurvesOfZero) {
    const std::vector<double> s = {0.2, 0.3, 0.4, 0.5, 0.6};
    const std::vector<float> o = {40.0f, 90.0f, 15.0f, 60.0f, 25.0f};
    const std::vector<float> c = {38.0f, 95.0f, 14.0f, 61.0f, 20.0f};
    const float k = 2.5f;
    std::vector<float> ko, kc;
    for (std::size_t i = 0; i < o.size(); ++i) ko.push_back(k * o[i]), kc.push_back(k * c[i]);
    Pattern(1, s, ko, kc, 30.0f);
    Pattern(2, s, o, c, 12.0f);
    Write_Anomalous_PGF(1, 2, 5, 5);
    const auto lines = Lines(File_Text("job_12.pgf"));
    ASSERT_GT(lines.size(), 25u);
    EXPECT_EQ(lines[1], "# .PGF (Tervisk Graphics file) created by Marlinde:");
    EXPECT_EQ(lines[24], "# NUMBER OF PATTERNS:            3          ");
    EXPECT_EQ(lines.back(), "# END OF FILE ");
    for (int curve = 1; curve <= 3; ++curve) {
        const auto v = Curve(lines, curve);
        ASSERT_EQ(v.size(), 5u);
        // X = 2 sin(theta) / lambda, the grid evenly spaced since sin(theta) is.
        for (std::size_t j = 0; j < v.size(); ++j) {
            EXPECT_NEAR(v[j].first, 2.0 * s[j] / 1.5406, 2.0e-6) << j;
            // The third curve is shifted by 1.2 times the lowest observed difference, 0.
            EXPECT_NEAR(v[j].second, 0.0, 2.0e-4) << "curve " << curve << " point " << j;
        }
    }
}

TEST_F(Anomalous, TheReductionDividesByTheLorentzPolarisationFactor) {
    const std::vector<double> s = {0.25, 0.45, 0.65};
    const std::vector<float> o = {50.0f, 80.0f, 120.0f};
    const std::vector<float> c = {10.0f, 10.0f, 10.0f};
    const std::vector<float> none = {0.0f, 0.0f, 0.0f};
    // Equal calculated intensities scale by 1; the reference observes nothing above background.
    Pattern(1, s, o, c, 5.0f);
    Pattern(2, s, none, c, 5.0f);
    Write_Anomalous_PGF(1, 2, 3, 3);
    const auto v = Curve(Lines(File_Text("job_12.pgf")), 1);
    ASSERT_EQ(v.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
        const double sn = s[j], cs = std::sqrt(1.0 - sn * sn), c2 = 1.0 - 2.0 * sn * sn;
        const double LP = 0.5 / (cs * sn * sn) * (1.0 - 0.3 + 0.3 * c2 * c2);
        EXPECT_NEAR(v[j].first, 2.0 * sn / 1.5406, 2.0e-6);
        EXPECT_NEAR(v[j].second, o[j] / LP, 1.0e-5 * o[j] / LP + 2.0e-6) << j;
    }
}

TEST_F(Anomalous, TheGridHasThePointsOfTheLargerPatternOverTheRangeBothCover) {
    const std::vector<float> five = {10.0f, 20.0f, 30.0f, 20.0f, 10.0f};
    const std::vector<float> three = {20.0f, 30.0f, 20.0f};
    Pattern(1, {0.2, 0.3, 0.4, 0.5, 0.6}, five, five, 3.0f);
    Pattern(2, {0.3, 0.4, 0.5}, three, three, 3.0f);
    Write_Anomalous_PGF(2, 1, 3, 5);
    const auto v = Curve(Lines(File_Text("job_21.pgf")), 2);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v.front().first, 2.0 * 0.3 / 1.5406, 2.0e-6);
    EXPECT_NEAR(v.back().first, 2.0 * 0.5 / 1.5406, 2.0e-6);
}

TEST_F(Anomalous, PatternsThatCannotBeReducedGetAMessageAndNoFile) {
    const std::vector<float> one = {10.0f, 10.0f};
    // A point at theta = 0.
    Pattern(1, {0.0, 0.3}, one, one, 1.0f);
    Pattern(2, {0.1, 0.3}, one, one, 1.0f);
    Write_Anomalous_PGF(1, 2, 2, 2);
    EXPECT_FALSE(fs::exists("job_12.pgf"));
    EXPECT_NE(console.text().find("theta = 0"), std::string::npos);
    // One point only.
    Pattern(1, {0.2}, {10.0f}, {10.0f}, 1.0f);
    Write_Anomalous_PGF(1, 2, 1, 2);
    EXPECT_FALSE(fs::exists("job_12.pgf"));
    // No net intensity anywhere for the patterns of the non-resonant profile.
    Pattern(1, {0.2, 0.3}, {-1.0f, 0.0f}, one, 1.0f);
    Write_Anomalous_PRF(1, 2, 2);
    EXPECT_FALSE(fs::exists("job_12.prf"));
    EXPECT_FALSE(fs::exists("job_12.pgf"));
    EXPECT_NE(console.text().find("nowhere above the background"), std::string::npos);
}

TEST_F(Anomalous, WithoutAReferenceNothingIsWritten) {
    const std::vector<float> v = {10.0f, 20.0f};
    Pattern(1, {0.2, 0.3}, v, v, 1.0f);
    Pattern(2, {0.2, 0.3}, v, v, 1.0f);
    Pattern_Block.Anm(1) = 1;
    Pattern_Block.Anm(2) = 2;
    Write_Anomalous_Differences();
    EXPECT_FALSE(fs::exists("job_12.pgf"));
    EXPECT_FALSE(fs::exists("job_21.prf"));
    EXPECT_NE(console.text().find("no pattern is the non-resonant reference"), std::string::npos);
}

TEST_F(Anomalous, FileNamesKeepEveryDigitAndStayApartFromThePatternFiles) {
    EXPECT_EQ(Anomalous_File_Base(2, 1), "job_21");
    EXPECT_EQ(Anomalous_File_Base(12, 3), "job_12_3");
    EXPECT_EQ(Anomalous_File_Base(3, 10), "job_3_10");
    // With 21 patterns job_21 is the name of pattern 21's own files.
    Dimensions.Number_of_Patterns = 21;
    EXPECT_EQ(Anomalous_File_Base(2, 1), "job_2_1");
    EXPECT_EQ(Anomalous_File_Base(1, 3), "job_1_3");
    EXPECT_EQ(Anomalous_File_Base(3, 1), "job_31");
    Dimensions.Number_of_Patterns = 2;
}

TEST(Anomalous_Profile, WithACopyAsReferenceTheNonResonantProfileIsTheBraggProfile) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    struct Seed_Reset {
        ~Seed_Reset() { Simulation_Seed.clear(); }
    } reset;
    Simulation_Seed = {4242, 17};
    point_jobs::Job sim;
    sim.dum = 1;
    sim.background = 60.0f;
    sim.phases = {point_jobs::NaCl, point_jobs::KCl};
    point_jobs::Run(sim, "sim");
    point_jobs::Job obs = sim;
    obs.job = 0;
    obs.dum = 0;
    point_jobs::Run(obs, "job", "sim", ".sim");

    // The pattern and its copy, both with the Bragg part alone in YC, as the end of a run has it
    // when the anomalous differences are written.
    const int n = Pattern_Block.NPTS(1);
    auto& pa = Point_Arrays;
    for (int i = 1; i <= n; ++i) pa.YC(i, 1) -= pa.BK(i, 1);
    Copy_Pattern(1);
    Dimensions.Number_of_Patterns = 2;
    Pattern_Block.Anm(1) = 2;
    Pattern_Block.Anm(2) = -1;
    const std::vector<float> C = Calc_NonResonant_Profile(1, 2);
    ASSERT_EQ(static_cast<int>(C.size()), n);
    float top = 0.0f;
    for (int i = 1; i <= n; ++i) {
        top = std::max(top, pa.YC(i, 1));
        ASSERT_NEAR(C[i - 1], pa.YC(i, 1), 1.0e-4f * std::max(1.0f, pa.YC(i, 1))) << i;
    }
    ASSERT_GT(top, 100.0f);

    Write_Anomalous_Differences();
    EXPECT_NE(console.text().find("Calculating Anomalous_Simulated_Difference_Patterns"),
              std::string::npos);
    const auto lines = Lines(File_Text("job_12.prf"));
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Anomalous-Difference patterns for : Point files");
    // The observed block A - D: counts about the same profile and background, scaled by
    // G = 100 / max(Y - b); its mean is 0 within three standard deviations.
    float cmax = 0.0f;
    double variance = 0.0;
    for (int i = 1; i <= n; ++i) {
        cmax = std::max(cmax, pa.Y(i, 1) - pa.BK(i, 1));
        variance += 2.0 * (pa.YC(i, 1) + pa.BK(i, 1));
    }
    const double G = 100.0 / cmax;
    double sum = 0.0;
    int values = 0;
    for (std::size_t l = 5; l < lines.size() && values < n; ++l)
        for (std::size_t c = 0; c + 7 <= lines[l].size() && values < n; c += 8, ++values)
            sum += std::stod(lines[l].substr(c, 7));
    ASSERT_EQ(values, n);
    EXPECT_LT(std::fabs(sum), 3.0 * G * std::sqrt(variance));
    EXPECT_TRUE(fs::exists("job_12.pgf"));
}

// The non-resonant profile summed point by point: at each point the reflections of its range
// in rising order, each with the squared structure factor of its partner in Q.
std::vector<float> Point_By_Point_Profile(int R, int Q) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    auto in_use = [&](int p) {
        int count = 0;
        for (int n = 1; n <= Phase_Flags.Nph; ++n)
            if (Phase_Is_Active(n)) count += pb.Phase_Refl_Count(n, p);
        return std::min(count, ra.REFS.extent(1));
    };
    const int F = in_use(R), FQ = in_use(Q);
    std::vector<int> match(static_cast<std::size_t>(F) + 1, 0);
    for (int j = 1, start = 1; j <= F; ++j)
        for (int d = start; d <= FQ; ++d)
            if (ra.IREFS(d, Q) == ra.IREFS(j, R)) {
                match[static_cast<std::size_t>(j)] = d;
                start = std::max(1, d - 5);
                break;
            }
    const int N = pb.NPTS(R);
    std::vector<float> C(static_cast<std::size_t>(N), 0.0f);
    for (int i = 1; i <= N; ++i) {
        const auto [first, last] = Point_Reflection_Range(i, R);
        if (first == 0) continue;
        double sum = 0.0;
        for (int h = first; h <= std::min(last, F); ++h) {
            const int m = match[static_cast<std::size_t>(h)];
            const int n = Decode_Reflection_Code(ra.IREFS(h, R)).phase;
            if (m == 0 || n < 1 || n > Phase_Flags.Nph) continue;
            const Reflection_Peak peak =
                Set_Up_Reflection_Peak(R, n, h, pb.AsyLim(R), pb.Npr(R) == 10);
            const float intensity =
                Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, R) *
                ra.REFS(h, refs_column::profile::Intensity_Factor, R) * ra.CORR(h, R) * ra.FF(m, Q);
            sum += static_cast<double>(intensity) *
                   Reflection_Peak_Value(peak, Point_Arrays.TXV(i, R), true);
        }
        C[static_cast<std::size_t>(i - 1)] = static_cast<float>(sum);
    }
    return C;
}

// Two phases of pseudo-Voigt peaks, some with asymmetry; reflection ranges of the points wider
// than the peaks' cut, a stretch of points without reflections and points whose ranges run past
// the reflections in use; partners in Q out of order, and some reflections without one. The
// peaks summed by reflection take their Gaussian part in base 2, to a relative 2.1e-7 of the
// library's exponential that a single peak value uses: the sums agree to 1e-6 of each point's,
// far below the share of a reflection at the end of its range.
TEST(Anomalous_Profile, SummedByReflectionItIsThePointByPointSum) {
    Reset_Job_Defaults();
    constexpr int Points = 400, Reflections = 60;
    Dimensions.Number_of_Patterns = 2;
    Dimensions.MaxPOINT = Points;
    Dimensions.MaxREFLX = Reflections + 5;
    Dimensions.MaxPARAM = 20;
    Dimensions.MaxOVERL = 40;
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    struct Release {
        ~Release() { Deallocate_Refinement_Arrays(); }
    } release;
    auto& pb = Pattern_Block;
    auto& ra = Reflection_Arrays;
    auto& pa = Point_Arrays;
    Phase_Flags.Nph = 2;
    auto code = [](int phase, int X) {
        return phase * 134217728 + 16777216 + (X % 20 + 128) * 65536 + (X / 20 % 20 + 128) * 256 +
               129;
    };
    for (int p = 1; p <= 2; ++p) {
        pb.NPTS(p) = Points;
        pb.Wdt(p) = 6.0f;
        pb.AsyLim(p) = 14.0f;
        pb.Lambda(1, p) = 1.5406f;
        pb.Pattern_Flags(p) = 1;
        for (int n = 1; n <= 2; ++n) {
            pb.Phase_Contribution(n, p) = 1;
            pb.Phase_Npr(n, p) = 5;
            pb.Phase_Refl_Count(n, p) = Reflections / 2;
            auto par = [&](int s) -> float& {
                return Phase_Pattern_Params.Phase_Param_Values(n, s, p);
            };
            par(phase_slot::Scale) = n == 1 ? 0.02f : 0.013f;
            par(phase_slot::Shape1) = n == 1 ? 0.35f : 0.6f;
            par(phase_slot::X) = 0.004f;
            par(phase_slot::Asy1) = n == 1 ? 0.05f : -0.03f;
            par(phase_slot::Asy2) = 0.01f;
        }
        for (int X = 1; X <= Reflections; ++X) {
            ra.REFS(X, refs_column::profile::FWHM, p) = 0.05f + 0.0007f * static_cast<float>(X % 9);
            ra.REFS(X, refs_column::profile::Position, p) = 10.5f + 0.12f * static_cast<float>(X);
            ra.REFS(X, refs_column::profile::Intensity_Factor, p) =
                1.0f + static_cast<float>(X % 4);
            ra.CORR(X, p) = 0.8f + 0.01f * static_cast<float>(X % 7);
            ra.FF(X, p) = 50.0f + static_cast<float>(X % 13) * 7.5f + 3.0f * static_cast<float>(p);
        }
    }
    for (int X = 1; X <= Reflections; ++X) ra.IREFS(X, 1) = code((X - 1) % 2 + 1, X);
    // Q: neighbours swapped in threes, every seventh reflection without a partner.
    for (int X = 1; X <= Reflections; ++X) {
        const int from = X % 3 == 1 && X + 2 <= Reflections ? X + 2 : X % 3 == 0 ? X - 2 : X;
        ra.IREFS(X, 2) = from % 7 == 0 ? code(1, 300 + X) : code((from - 1) % 2 + 1, from);
    }
    const int M = Dimensions.MaxREFLX;
    for (int i = 1; i <= Points; ++i) {
        const float x = 10.0f + 0.02f * static_cast<float>(i - 1);
        pa.TXV(i, 1) = x;
        int first = 0, last = 0;
        for (int X = 1; X <= Reflections; ++X) {
            const float reach = 9.0f * ra.REFS(X, refs_column::profile::FWHM, 1);
            if (std::fabs(x - ra.REFS(X, refs_column::profile::Position, 1)) > reach) continue;
            if (first == 0) first = X;
            last = X;
        }
        if (i > 300 && last > 0) last = std::min(Reflections + 4, last + 3);  // past those in use
        pa.KR(i, 1) = first == 0 || (i > 120 && i <= 150) ? M : first + M * last;
    }
    // Ranges that rise with the points, then ranges that do not: every 40th point reaches five
    // reflections further back and every 55th ends two sooner than the point before.
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising ranges" : "ranges out of step");
        if (!rising) {
            for (int i = 40; i <= Points; i += 40) {
                const auto [first, last] = Point_Reflection_Range(i, 1);
                if (first > 0) pa.KR(i, 1) = std::max(1, first - 5) + M * last;
            }
            for (int i = 55; i <= Points; i += 55) {
                const auto [first, last] = Point_Reflection_Range(i, 1);
                if (first > 0 && last - 2 >= first) pa.KR(i, 1) = first + M * (last - 2);
            }
        }
        const std::vector<float> by_point = Point_By_Point_Profile(1, 2);
        const std::vector<float> C = Calc_NonResonant_Profile(1, 2);
        ASSERT_EQ(C.size(), by_point.size());
        int nonzero = 0;
        for (std::size_t i = 0; i < C.size(); ++i) {
            ASSERT_NEAR(C[i], by_point[i], 1e-6f * std::fabs(by_point[i])) << "point " << i + 1;
            nonzero += C[i] != 0.0f;
        }
        // The fixture reaches its cases: most points see peaks, the gap sees none.
        EXPECT_GT(nonzero, 250);
        for (int i = 121; i <= 150; ++i) EXPECT_EQ(C[static_cast<std::size_t>(i - 1)], 0.0f) << i;
    }
}

}  // namespace
