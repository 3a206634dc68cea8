// The automatic search on synthetic patterns of known peaks on a sloping background with
// Poisson noise, copper doublets among them; its output files; the failures; and the exchange
// sort that keeps the mouse's tables in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fitting/tvsk_peak_search.h"
#include "support/console_files.h"

namespace {

using namespace tervisk;
using quarnel::Diffraction_Pattern;
using console_test::Read_File;
using console_test::Scratch_Directory;

// Radians in one degree: multiplying turns an angle for std::sin into radians, dividing turns the
// result of std::asin back into degrees.
constexpr double Deg = 3.141592653589793 / 180.0;

// The position is a 2theta angle in degrees; the height is in counts above the background, not the
// total at the maximum.
struct Synthetic_Peak {
    double position, height;
};

// Gaussian peaks of FWHM `fwhm` with K-alpha2 companions of half the height when `doublet`,
// on the background a + b x, with Poisson noise from a fixed seed (none for seed 0).
Diffraction_Pattern Synthetic_Pattern(const std::vector<Synthetic_Peak>& peaks, double x0,
                                      double x1, double step, double fwhm, bool doublet,
                                      double a, double b, unsigned seed = 7) {
    Diffraction_Pattern p;
    // Rounding keeps the last point when the division falls just short of a whole number, and the
    // 1 added counts both ends: 20 to 40 by 0.02 gives 1000 steps and 1001 points.
    const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
    quarnel::Allocate_Pattern_Arrays(p, n);
    std::mt19937 gen(seed);
    // A Gaussian's FWHM is sqrt(8 ln 2), about 2.355, times its standard deviation, so a width of
    // 0.12 gives s of about 0.051.
    const double s = fwhm / std::sqrt(8.0 * std::log(2.0));
    for (int i = 1; i <= n; ++i) {
        const double x = x0 + step * (i - 1);
        double y = a + b * x;
        for (const auto& pk : peaks) {
            y += pk.height * std::exp(-0.5 * std::pow((x - pk.position) / s, 2));
            if (doublet) {
                // Bragg's law at one lattice spacing: sin(theta) grows with the wavelength, here
                // by 1.0025, and the position is halved because it is 2theta. The companion of a
                // peak at 28.4 falls near 28.47, and the gap widens with angle to about 0.47
                // degrees at 117.3.
                const double t2 =
                    2.0 * std::asin(1.0025 * std::sin(pk.position * 0.5 * Deg)) / Deg;
                y += 0.5 * pk.height * std::exp(-0.5 * std::pow((x - t2) / s, 2));
            }
        }
        // The mean must be above zero even for seed 0, where the distribution is built but not
        // drawn from. A caller with a falling background has to keep a + b x positive up to x1.
        std::poisson_distribution<int> poisson(y);
        p.x(i) = static_cast<float>(x);
        p.y(i) = seed == 0 ? static_cast<float>(y) : static_cast<float>(poisson(gen));
        // Holds the count itself, which is the Poisson variance and not its square root; the floor
        // of 1 keeps a point of no counts from getting zero.
        p.sigma(i) = std::max(p.y(i), 1.0f);
    }
    p.file_name = "synthetic.dat";
    p.instrument = "  0  - XYSIGMA";
    return p;
}

// The search writes its files under fixed names in the current directory and reads settings shared
// by the whole process. Each test therefore runs in a scratch directory with default settings, and
// can take the absence of a file as a result.
class Peak_Search : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        Search_Settings() = Search_Conditions{};
    }
    // Runs before the fixture's members are destroyed, so the process has left the scratch
    // directory by the time dir_ goes.
    void TearDown() override {
        std::filesystem::current_path(old_);
        Search_Settings() = Search_Conditions{};
    }
    Scratch_Directory dir_;
    std::filesystem::path old_;
};

// Peaks must be listed by increasing position, since results are compared index by index. The
// ASSERT lines leave only this helper, not the calling test.
void Expect_Peaks_Found(const std::vector<Synthetic_Peak>& peaks, double x0, double x1,
                        double fwhm, bool doublet) {
    const double step = 0.02;
    const Diffraction_Pattern p =
        Synthetic_Pattern(peaks, x0, x1, step, fwhm, doublet, 400.0, -2.0);
    Search_Result r;
    Find_Peaks_And_Background(p, static_cast<float>(x0), static_cast<float>(x1), " ", r);
    ASSERT_FALSE(Search_State().Search_Error) << Search_State().Search_Error_Text;
    // An exact count, so a noise maximum taken for a peak or a companion left in fails as surely
    // as a missed peak.
    ASSERT_EQ(r.Count, static_cast<int>(peaks.size()));
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        EXPECT_NEAR(r.Positions[k], peaks[k].position, step / 2) << "peak " << k;
        // The background under the peak is the sloping line, to the noise of the points.
        const double bg = 400.0 - 2.0 * peaks[k].position;
        // Six standard deviations of one point's count: at 22.13 the line is at 355.7, which
        // allows about 113 either way.
        EXPECT_NEAR(r.Backgrounds[k], bg, 6.0 * std::sqrt(bg)) << "peak " << k;
        // Intensities include the background, so a peak of height 3000 at 22.13 must come out
        // above 355.7 + 2100.
        EXPECT_GT(r.Intensities[k], bg + 0.7 * peaks[k].height);
    }
    // The file beside the result holds the same peaks.
    const auto lines = console_test::Console_Capture::split_lines(Read_File("peak.aps"));
    ASSERT_EQ(lines.size(), peaks.size() + 3);
    EXPECT_EQ(lines[0], "! Data file: synthetic.dat");
    EXPECT_EQ(lines[1], "! Format:      0  - XYSIGMA");
    EXPECT_EQ(lines[2], "! peak_position   peak_intensity   background");
    for (std::size_t k = 0; k < peaks.size(); ++k)
        EXPECT_NEAR(std::stod(lines[k + 3].substr(0, 15)), r.Positions[k], 1e-5);
}

TEST_F(Peak_Search, finds_every_peak_of_a_noisy_pattern_within_half_a_step) {
    Expect_Peaks_Found(
        {{22.13, 3000}, {25.61, 1500}, {28.4, 6000}, {31.77, 900}, {35.02, 2500}, {38.3, 4000}},
        20.0, 40.0, 0.12, false);
}

TEST_F(Peak_Search, removes_the_copper_kalpha2_companions) {
    // Has to be set before the search runs. The pattern holds twelve Gaussians, the closest pair
    // about 0.14 degrees apart at a width of 0.08, and only the six main peaks may be returned.
    Search_Settings().peak_type = 2;
    Expect_Peaks_Found({{52.3, 3000}, {61.7, 1500}, {70.4, 6000}, {84.1, 2000}, {101.6, 2500},
                        {117.3, 4000}},
                       50.0, 120.0, 0.08, true);
}

TEST_F(Peak_Search, doublets_searched_as_single_peaks_keep_their_companions) {
    const std::vector<Synthetic_Peak> peaks = {{28.4, 6000}, {38.3, 4000}};
    const Diffraction_Pattern p =
        Synthetic_Pattern(peaks, 26.0, 40.0, 0.01, 0.06, true, 300.0, 0.0);
    Search_Result r;
    Find_Peaks_And_Background(p, 26.0f, 40.0f, " ", r);
    ASSERT_FALSE(Search_State().Search_Error) << Search_State().Search_Error_Text;
    ASSERT_EQ(r.Count, 4);
    // Results run main peak, companion, main peak, companion, so the odd indices are companions.
    // Each is checked against the position found for its own main peak, not the nominal one.
    for (int k : {1, 3}) {
        const double t2 = 2.0 * std::asin(1.0025 * std::sin(r.Positions[k - 1] * 0.5 * Deg)) / Deg;
        EXPECT_NEAR(r.Positions[k], t2, 0.01);
    }
}

TEST_F(Peak_Search, background_search_writes_its_points) {
    const Diffraction_Pattern p =
        Synthetic_Pattern({{30.0, 5000}}, 20.0, 40.0, 0.02, 0.12, false, 400.0, -5.0);
    Search_Result r;
    Find_Peaks_And_Background(p, 20.0f, 40.0f, "background", r);
    ASSERT_FALSE(Search_State().Search_Error) << Search_State().Search_Error_Text;
    ASSERT_GE(r.Count, 20);
    EXPECT_TRUE(r.Backgrounds.empty());
    for (int k = 0; k < r.Count; ++k) {
        EXPECT_GT(std::abs(r.Positions[k] - 30.0f), 0.15f);  // never on the peak
        const double bg = 400.0 - 5.0 * r.Positions[k];
        // sqrt(bg / 3) is the spread of a mean of three Poisson counts; four of these plus 3
        // counts allow about 39.5 at a background of 250.
        EXPECT_NEAR(r.Intensities[k], bg, 4.0 * std::sqrt(bg / 3.0) + 3.0);
        if (k > 0) {
            EXPECT_GT(r.Positions[k], r.Positions[k - 1]);
        }
    }
    const std::string text = Read_File("background.xy");
    EXPECT_NE(text.find("! position      background_value\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("peak.aps"));
}

TEST_F(Peak_Search, satellites_are_what_the_calculated_pattern_lacks) {
    Diffraction_Pattern p = Synthetic_Pattern({{25.0, 3000}, {30.0, 800}, {35.0, 3000}}, 20.0,
                                              40.0, 0.02, 0.12, false, 200.0, 0.0, 0);
    for (int i = 1; i <= p.npts; ++i) {
        // A noiseless calculated curve: the same peaks without the one at 30 degrees.
        const double x = p.x(i);
        // Must match the width given to Synthetic_Pattern: a different one would leave differences
        // on the flanks at 25 and 35 that could pass for satellites.
        const double s = 0.12 / std::sqrt(8.0 * std::log(2.0));
        p.ycalc(i) = static_cast<float>(200.0 + 3000.0 * std::exp(-0.5 * std::pow((x - 25) / s, 2)) +
                                        3000.0 * std::exp(-0.5 * std::pow((x - 35) / s, 2)));
        p.bgr(i) = 200.0f;
    }
    Search_Result r;
    Find_Peaks_And_Background(p, 20.0f, 40.0f, "satellites", r);
    ASSERT_FALSE(Search_State().Search_Error) << Search_State().Search_Error_Text;
    ASSERT_EQ(r.Count, 1);
    EXPECT_NEAR(r.Positions[0], 30.0f, 0.01f);
}

// The window and failure cases of the search, one row each.
TEST_F(Peak_Search, window_and_failure_cases) {
    const Diffraction_Pattern p =
        Synthetic_Pattern({{25.0, 3000}, {35.0, 3000}}, 20.0, 40.0, 0.02, 0.12, false, 300, 0, 0);
    // A smooth step and nothing else: flat background on both sides, no maximum.
    Diffraction_Pattern step = Synthetic_Pattern({}, 20.0, 40.0, 0.02, 0.12, false, 300, 0, 0);
    // erfc goes from 0 to 2 as its argument falls, so the curve rises from 300 through 500 at 30
    // degrees to 700.
    for (int i = 1; i <= step.npts; ++i)
        step.y(i) = static_cast<float>(300.0 + 200.0 * std::erfc(-(step.x(i) - 30.0)));
    // A decay without maximum or shoulder.
    Diffraction_Pattern decay = step;
    // Falls steadily from 5100 at 20 degrees to about 106 at 40.
    for (int i = 1; i <= decay.npts; ++i)
        decay.y(i) = static_cast<float>(100.0 + 5000.0 * std::exp(-(decay.x(i) - 20.0) / 3.0));
    // A count of 0 is a search that succeeded and kept nothing, distinct from the -1 of a failure.
    struct Case {
        const char* what;
        const Diffraction_Pattern* profile;
        float lo, hi;
        int count;          // -1: a failure
        const char* error;  // its text
    } cases[] = {
        {"window starting before the data", &p, 0.0f, 30.0f, 1, ""},
        {"window beyond the data takes every point", &p, 50.0f, 60.0f, 2, ""},
        {"window of three points", &p, 24.99f, 25.03f, -1,
         " The number of determined background points is too low, peak search impossible!"},
        {"a pattern without any peak", &decay, 20.0f, 40.0f, -1, " ! No peak detected ! "},
        {"candidates, all weak: no failure, nothing kept", &step, 20.0f, 40.0f, 0, ""},
        {"a second search succeeds on its own", &p, 30.0f, 40.0f, 1, ""},
    };
    // The order of the rows matters: the error state is shared between calls, so a success placed
    // after a failing row also shows that a search clears it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Search_Result r;
        Find_Peaks_And_Background(*c.profile, c.lo, c.hi, " ", r);
        if (c.count < 0) {
            EXPECT_TRUE(Search_State().Search_Error);
            EXPECT_EQ(Search_State().Search_Error_Text, c.error);
            EXPECT_EQ(r.Count, 0);
            EXPECT_TRUE(r.Positions.empty());
        } else {
            EXPECT_FALSE(Search_State().Search_Error) << Search_State().Search_Error_Text;
            EXPECT_EQ(r.Count, c.count);
        }
    }
}

// Equal minima in a background interval: the first is the candidate. On a flat background
// every interval away from the peak gives its first point.
TEST_F(Peak_Search, equal_minima_give_the_first_point) {
    const Diffraction_Pattern p =
        Synthetic_Pattern({{30.0, 1000}}, 20.0, 40.0, 0.02, 0.2, false, 100.0, 0.0, 0);
    Search_Result r;
    Find_Peaks_And_Background(p, 20.0f, 40.0f, "background", r);
    ASSERT_FALSE(Search_State().Search_Error) << Search_State().Search_Error_Text;
    const int n = p.npts;
    // Repeats the division into intervals that the expected points rest on: 1001 points give 31
    // intervals of about 0.645 degrees.
    const int nb = static_cast<int>(std::sqrt(static_cast<float>(n)));
    const float x1 = p.x(1), span = p.x(n) - p.x(1);
    // The first interval is expected to give the second point of the pattern, not the first.
    std::vector<float> firsts = {p.x(2)};
    for (int j = 1; j < nb; ++j) {
        const float a = x1 + (static_cast<float>(j) * span) / static_cast<float>(nb);
        // Finds the first point not below the interval's start: for j = 1 the start is about
        // 20.645 and the point 20.66. It stops within the data because j stays below nb.
        int i = 1;
        while (p.x(i) < a) ++i;
        firsts.push_back(p.x(i));
    }
    int away = 0;
    for (int k = 0; k < r.Count; ++k) {
        // Near the peak its tails tilt the background, so the minimum need not be the interval's
        // first point.
        if (std::fabs(r.Positions[k] - 30.0f) < 1.0f) continue;
        ++away;
        // The match is exact, so a background point must carry the abscissa of a pattern point,
        // not an average of several.
        EXPECT_NE(std::find(firsts.begin(), firsts.end(), r.Positions[k]), firsts.end())
            << "background point at " << r.Positions[k];
    }
    // Keeps the test from passing merely because few or no points were left to compare.
    EXPECT_GT(away, 20);
}

// The positions are the key; the values and the optional third array must follow them in the same
// exchanges.
TEST(Sort_Positions, exchange_sort_cases) {
    struct Case {
        std::vector<float> positions, values, more;
        int n;
        std::vector<float> want_positions, want_values, want_more;
    } cases[] = {
        {{3, 1, 2}, {30, 10, 20}, {}, 3, {1, 2, 3}, {10, 20, 30}, {}},
        {{3, 1, 2}, {30, 10, 20}, {0.3f, 0.1f, 0.2f}, 3, {1, 2, 3}, {10, 20, 30}, {0.1f, 0.2f, 0.3f}},
        // Equal positions are never exchanged, yet the sort is not stable: 2a, 2b, 1 ends
        // as 1, 2b, 2a.
        {{2, 2, 1}, {1, 2, 3}, {}, 3, {1, 2, 2}, {3, 2, 1}, {}},
        {{5, 4}, {1, 2}, {}, 1, {5, 4}, {1, 2}, {}},
        {{5, 4}, {1, 2}, {}, 0, {5, 4}, {1, 2}, {}},
        // Only the first n entries take part.
        {{4, 3, 1}, {1, 2, 3}, {}, 2, {3, 4, 1}, {2, 1, 3}, {}},
    };
    for (auto& c : cases) {
        // Sorts in place, hence the non-const rows. An empty third list is passed as a null
        // pointer, which the sort has to accept.
        Sort_Positions(c.positions.data(), c.values.data(), c.n,
                       c.more.empty() ? nullptr : c.more.data());
        EXPECT_EQ(c.positions, c.want_positions);
        EXPECT_EQ(c.values, c.want_values);
        EXPECT_EQ(c.more, c.want_more);
    }
}

}  // namespace
