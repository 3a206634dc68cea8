// The step rule of the least-squares cycles, case by case, on a pattern of one Gaussian peak over
// a flat background with a profile model of the test's own (chosen through the cycle loop's
// hook): its scale and its background are linear, so that the sum of squares of every point and
// every step of the normal equations are known in closed form. The model can report the
// derivative of a parameter times a factor (steps that overshoot by its inverse, as the steps of
// a curved model do) and can scale the weights of one calculation (the sum of squares of that
// point alone moves, the steps do not), so that each rule is met where it decides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"
#include "model_profile_job.h"
#include "numerics/runtime_format.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

constexpr int Points = 401;
constexpr float Peak_Position = 25.0f, Peak_Width = 1.5f;
constexpr double True_Scale = 500.0, True_Background = 20.0;

// The unit-area Gaussian of the peak at x.
double Shape(double x) {
    const double c = 4.0 * std::log(2.0) / (Peak_Width * Peak_Width);
    return std::sqrt(c / 3.14159265358979) *
           std::exp(-c * (x - Peak_Position) * (x - Peak_Position));
}

struct Point {
    double scale, background;
};

// What the model does, set by each test.
struct Model_Settings {
    double scale_factor = 1.0, background_factor = 1.0;  // of the reported derivatives
    // The scale's factor of the calculations (in their order) in place of scale_factor; 0 keeps
    // scale_factor.
    std::vector<double> scale_factors;
    // The sums of squares the calculations (in their order) are to have; 0 leaves a calculation's
    // own.
    std::vector<double> sums;
    bool clamp_background = false;  // a background below 0 counts as 0, without derivative
    // A background below `floor` counts as the floor, its derivative reported all the same (a
    // width held at its limit); `flag_floor` reports it as a negative width of the pattern.
    double floor = -1.0e30;
    bool flag_floor = false;
    // The reflection's width, that the peak windows are made from, follows the scale (the
    // profile itself keeps its width): windows made for another point are other windows.
    bool width_follows_scale = false;
    // The calculations (in their order) whose sum is `start`'s less this part of the fall the
    // start's equations foretell for their step from it (Foretold_Fall); NaN leaves a
    // calculation's own.
    std::vector<double> fall_parts;
    Point start{};
};
Model_Settings Settings;
std::vector<Point> Path;
std::vector<double> Variance;
// The width of the reflection's window in each calculation (in their order) as its points met it.
std::vector<float> Window_Widths;

Point Current() {
    return {Phase_Pattern_Params.Phase_Param_Values(1, 1, 1),
            Global_Params.Global_Param_Values(14, 1)};
}

double Background_Of(const Point& p) {
    const double b = std::max(p.background, Settings.floor);
    return Settings.clamp_background ? std::max(b, 0.0) : b;
}

// The sum of squares of the model at p against the observed points, with their own variances.
double Sum_Of(const Point& p) {
    double sum = 0.0;
    for (int i = 1; i <= Points; ++i) {
        const double r =
            Point_Arrays.Y(i, 1) - (p.scale * Shape(Point_Arrays.TXV(i, 1)) + Background_Of(p));
        sum += r * r / Variance[static_cast<std::size_t>(i - 1)];
    }
    return sum;
}

double Foretold_Fall(const Point& start, double step);

// At the first reflection: the point recorded once per calculation, the background laid under
// every point, and the weights scaled where the calculation is to have another sum.
void Model_Peaks(int refl, int n, int& gauss_flag, int&) {
    if (refl != 1) return;
    const Point p = Current();
    if (Settings.flag_floor && p.background < Settings.floor) gauss_flag = 1;
    if (Settings.width_follows_scale)
        Reflection_Arrays.REFS(1, refs_column::profile::FWHM, n) =
            static_cast<float>(Peak_Width * (1.0 + (p.scale - 500.0) / 500.0));
    cycle_test::Record_Once_Per_Calculation(Path, p);
    const std::size_t call = Path.size() - 1;
    double target = call < Settings.sums.size() ? Settings.sums[call] : 0.0;
    if (call < Settings.fall_parts.size() && !std::isnan(Settings.fall_parts[call]))
        target = Sum_Of(Settings.start) -
                 Settings.fall_parts[call] *
                     Foretold_Fall(Settings.start, p.scale - Settings.start.scale);
    const double scale = target > 0.0 ? target / Sum_Of(p) : 1.0;
    for (int i = 1; i <= Pattern_Block.NPTS(n); ++i) {
        Point_Arrays.BK(i, n) = static_cast<float>(Background_Of(p));
        Point_Arrays.VAR(i, n) =
            static_cast<float>(Variance[static_cast<std::size_t>(i - 1)] / scale);
    }
}

void Model_Profile(int& point, int n, float x) {
    const Point p = Current();
    auto& pa = Point_Arrays;
    const double f = Shape(x);
    const std::size_t call = Path.size() - 1;
    if (Window_Widths.size() <= call && !Reflection_Windows[1].empty()) {
        Window_Widths.resize(call + 1, 0.0f);
        Window_Widths[call] = Reflection_Windows[1][0].High - Reflection_Windows[1][0].Low;
    }
    const double scale_factor = call < Settings.scale_factors.size() && Settings.scale_factors[call]
                                    ? Settings.scale_factors[call]
                                    : Settings.scale_factor;
    pa.YC(point, n) = static_cast<float>(p.scale * f);
    const double e = pa.Y(point, n) - (p.scale * f + Background_Of(p));
    const double w = Pattern_Block.W_PAT(n) / pa.VAR(point, n);
    const bool background_acts = !Settings.clamp_background || p.background > 0.0;
    const double d[2] = {scale_factor * f, background_acts ? Settings.background_factor : 0.0};
    const int numbers[2] = {Phase_Pattern_Params.Phase_Param_Numbers(1, 1, n),
                            Global_Params.Global_Param_Numbers(14, n)};
    auto& par = Parameter_Arrays;
    for (int a = 0; a < 2; ++a) {
        if (numbers[a] == 0) continue;
        par.VX(numbers[a]) += static_cast<float>(w * e * d[a]);
        for (int b = 0; b < 2; ++b)
            if (numbers[b] >= numbers[a])
                par.RJAC(numbers[a], numbers[b]) += static_cast<float>(w * d[a] * d[b]);
    }
}

Profile_Routines Model_Routines(int) {
    return {Model_Peaks, Model_Profile};
}

class Step_Rule_Cycles : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        Profile_Routine_Choice = Model_Routines;
        Settings = {};
        Path.clear();
        Window_Widths.clear();
        cycle_test::Set_Model_Profile_Job(10, 15.0f, 0.05f, Points, 1, "Peak");
        auto& pb = Pattern_Block;
        Run_File_Names(0) = Run_File_Names(1) = "peak";
        auto& r = Reflection_Arrays;
        r.IREFS(1, 1) = 134217728 + 129 * 65536 + 128 * 256 + 128;
        r.REFS(1, refs_column::profile::FWHM, 1) = Peak_Width;
        r.REFS(1, refs_column::profile::Position, 1) = Peak_Position;
        r.REFS(1, refs_column::profile::Intensity_Factor, 1) = 1.0f;
        r.FF(1, 1) = 1.0f;
        r.CORR(1, 1) = 1.0f;
        // Counts of the true model with a deterministic scatter of about one standard deviation,
        // so that the least sum is some hundreds, not 0.
        Variance.assign(Points, 0.0);
        for (int i = 1; i <= Points; ++i) {
            const double x = pb.Thmin(1) + (i - 1) * pb.Step(1);
            const double y = True_Scale * Shape(x) + True_Background;
            Point_Arrays.TXV(i, 1) = static_cast<float>(x);
            Point_Arrays.Y(i, 1) = static_cast<float>(y + std::sqrt(y) * std::sin(7.3 * i));
            Variance[static_cast<std::size_t>(i - 1)] = y;
        }
        Run_Controls.YMAX(1) = 1000.0f;
    }
    void TearDown() override {
        Profile_Routine_Choice = nullptr;
        Cycle_Job::TearDown();
    }

    // Refines the scale alone, or with the background, or the background alone (the scale held
    // at its start), from the start given.
    void Refine_From(const Point& start, bool background, bool scale = true) {
        int n = 0;
        if (scale) {
            Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1) = ++n;
            Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 1.0f;
            Parameter_Arrays.NAMPAR(n) = "Scale";
        }
        if (background) {
            Global_Params.Global_Param_Numbers(14, 1) = ++n;
            Global_Params.Global_Param_Codes(14, 1) = 1.0f;
            Parameter_Arrays.NAMPAR(n) = "Bck_0";
        }
        Run_Controls.Num_Refined_Params = n;
        Phase_Pattern_Params.Phase_Param_Values(1, 1, 1) = static_cast<float>(start.scale);
        Global_Params.Global_Param_Values(14, 1) = static_cast<float>(start.background);
        abnormal_ = 0;
        Run_Refinement_Cycles(abnormal_, Run_Controls.Num_Refined_Params);
    }

    // The least-squares scale for a fixed background b: sum w (y - b) f / sum w f^2.
    double Best_Scale(double b) const {
        double num = 0.0, den = 0.0;
        for (int i = 1; i <= Points; ++i) {
            const double f = Shape(Point_Arrays.TXV(i, 1)),
                         w = 1.0 / Variance[static_cast<std::size_t>(i - 1)];
            num += w * (Point_Arrays.Y(i, 1) - b) * f;
            den += w * f * f;
        }
        return num / den;
    }

    // The least-squares scale and background together: the 2 x 2 normal equations.
    Point Joint_Fit() const {
        double ff = 0.0, f1 = 0.0, w1 = 0.0, yf = 0.0, y1 = 0.0;
        for (int i = 1; i <= Points; ++i) {
            const double f = Shape(Point_Arrays.TXV(i, 1)),
                         w = 1.0 / Variance[static_cast<std::size_t>(i - 1)],
                         y = Point_Arrays.Y(i, 1);
            ff += w * f * f, f1 += w * f, w1 += w, yf += w * y * f, y1 += w * y;
        }
        const double det = ff * w1 - f1 * f1;
        return {(yf * w1 - y1 * f1) / det, (ff * y1 - f1 * yf) / det};
    }

    // A start whose sum is `fall` of itself above the least one, with derivatives reported so
    // large that its Gauss-Newton step is an eighth of the rounding of its scale: no step moves
    // the model.
    Point Start_No_Step_Moves(double fall) {
        const double best = Best_Scale(True_Background);
        double normal = 0.0;
        for (int i = 1; i <= Points; ++i) {
            const double f = Shape(Point_Arrays.TXV(i, 1));
            normal += f * f / Variance[static_cast<std::size_t>(i - 1)];
        }
        // S(best + d) = S(best) + N d^2 for the scale alone.
        const Point start{best + std::sqrt(fall * Sum_Of({best, True_Background}) / normal),
                          True_Background};
        const float value = static_cast<float>(start.scale);
        const double ulp = std::nextafter(value, 2.0f * value) - value;
        Settings.scale_factor = 8.0 * (start.scale - best) / ulp;
        Run_Controls.Eps = 1.0e-9f;
        Run_Controls.NCY = 20;
        return start;
    }

    bool Listed(const std::string& text) {
        const auto listing = Listing();
        return std::any_of(listing.begin(), listing.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> Lines_With(const std::string& text) {
        std::vector<std::string> found;
        for (const auto& l : Listing())
            if (l.find(text) != std::string::npos) found.push_back(l);
        return found;
    }

    int abnormal_ = 0;
};

// The lengths of the steps from the accepted point `from` to the points of the path that follow.
double Step(std::size_t from, std::size_t to) {
    return Path[to].scale - Path[from].scale;
}

// Derivatives reported at a fiftieth: the Gauss-Newton step of the scale overshoots fiftyfold, to
// a sum far above the start's. The first step is Gauss-Newton's; each refusal of a step that
// raised the sum that far (far beyond what the slope along it allows) takes the next step from
// the start a tenth as long (the trust radius, as MINPACK shrinks it, within the tenth of it that
// its factor is found to), until one lowers the sum and is accepted. No step is tried twice.
TEST_F(Step_Rule_Cycles, RefusalsShortenTheStepUntilTheSumFalls) {
    Settings.scale_factor = 0.02;
    Run_Controls.Eps = 1.0e-6f;
    Run_Controls.NCY = 4;
    const double s0 = 440.0;
    Refine_From({s0, True_Background}, false);
    ASSERT_GE(Path.size(), 4u);
    const double e0 = Best_Scale(True_Background) - s0;
    EXPECT_NEAR(Step(0, 1), 50.0 * e0, 1.0e-4 * 50.0 * std::fabs(e0));
    for (std::size_t k = 2; k <= 3; ++k) {
        const double part = Step(0, k) / Step(0, k - 1);
        EXPECT_GE(part, 0.08) << k;
        EXPECT_LE(part, 0.12) << k;
    }
    EXPECT_GT(Sum_Of(Path[1]), Sum_Of(Path[0]));
    EXPECT_GT(Sum_Of(Path[2]), Sum_Of(Path[0]));
    EXPECT_LT(Sum_Of(Path[3]), Sum_Of(Path[0]));
    EXPECT_EQ(Lines_With(" of the last accepted point: solved again from it").size(), 2u);
}

// The fall of the sum that the start's equations (the model's derivatives as reported) foretell
// for a step of the scale from the start: 2 g s - N s^2.
double Foretold_Fall(const Point& start, double step) {
    double g = 0.0, normal = 0.0;
    for (int i = 1; i <= Points; ++i) {
        const double f = Shape(Point_Arrays.TXV(i, 1)),
                     w = 1.0 / Variance[static_cast<std::size_t>(i - 1)],
                     d = Settings.scale_factor * f;
        g += w * (Point_Arrays.Y(i, 1) - (start.scale * f + Background_Of(start))) * d;
        normal += w * d * d;
    }
    return 2.0 * g * step - normal * step * step;
}

// Each trial is rated by the fall of the sum it brought against the fall its step foretold, and
// the step after it is as long as the rating allows: a second point (a step a tenth of the refused
// first one, with a factor) given the sum of a part of the fall foretold for it, and the third
// step measured against the second. A good part doubles the step, a middling one keeps its
// length, a poor one halves it; a point that fell by less than a ten-thousandth of what its step
// foretold, or not at all, is refused and the step from the start halved; one that rose shortens
// it more.
TEST_F(Step_Rule_Cycles, TheNextStepFollowsTheFallBroughtAgainstTheFallForetold) {
    struct Case {
        double part;  // of the foretold fall, the second point's
        bool accepted;
        double shortest, longest;  // the third step against the second
    };
    // A row on each side of each threshold: Good_Ratio 0.75, Poor_Ratio 0.25, Minimum_Ratio 1e-4.
    const Case cases[] = {
        {1.0, true, 1.6, 2.4},     {0.8, true, 1.6, 2.4},    {0.7, true, 0.8, 1.25},
        {0.5, true, 0.8, 1.25},    {0.3, true, 0.8, 1.25},   {0.2, true, 0.4, 0.6},
        {0.1, true, 0.4, 0.6},     {1.0e-3, true, 0.4, 0.6}, {2.0e-4, true, 0.4, 0.6},
        {0.5e-4, false, 0.4, 0.6}, {0.0, false, 0.4, 0.6},   {-1.0, false, 0.08, 0.55},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.part);
        SetUp();
        Settings.scale_factor = 0.02;
        Run_Controls.Eps = 1.0e-9f;
        Run_Controls.NCY = 4;
        const Point start{440.0, True_Background};
        Settings.start = start;
        Settings.fall_parts = {NAN, NAN, c.part};
        Refine_From(start, false);
        ASSERT_GE(Path.size(), 4u) << what;
        ASSERT_GT(Sum_Of(Path[1]), Sum_Of(start)) << what;
        // An accepted second point lies past the minimum, and the third step goes back from it.
        const double second = std::fabs(Step(0, 2));
        const double third = std::fabs(c.accepted ? Step(2, 3) : Step(0, 3));
        EXPECT_GE(third / second, c.shortest) << what;
        EXPECT_LE(third / second, c.longest) << what;
        EXPECT_EQ(Lines_With(" of the last accepted point: solved again from it").size(),
                  c.accepted ? 1u : 2u)
            << what;
    }
}

// The second step after a first one (derivatives reported at a half, so that Gauss-Newton's step
// overshoots to twice the way) whose point reports its derivative at another factor, so that its
// own Gauss-Newton step is that many times longer:
// - a Gauss-Newton step that did not do poorly lets the next step be twice as long whatever its
//   ratio above Poor_Ratio: after a middling 0.5, a step 5/3 of the first is taken whole (a radius
//   kept at the first step's length would damp it to that);
// - the scales of the steps are for each parameter the largest square root of its diagonal at the
//   accepted points so far, not that of the point alone: after a good 0.9, a Gauss-Newton step ten
//   times the first, measured in the first point's scale, is five times the doubled radius and is
//   damped to it, twice the first step (in its own faded scale it would fit whole).
TEST_F(Step_Rule_Cycles, TheSecondStepFollowsTheFirstsRatingInTheLargestScalesSoFar) {
    struct Case {
        const char* what;
        double factor, part, second;  // the point's derivative factor, the first's rating
    };
    const Case cases[] = {
        {"a middling Gauss-Newton step", 0.3, 0.5, -5.0 / 3.0},
        {"a faded scale", 0.05, 0.9, -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Settings.scale_factor = 0.5;
        Settings.scale_factors = {0.0, c.factor};
        Run_Controls.Eps = 1.0e-9f;
        Run_Controls.NCY = 3;
        const Point start{440.0, True_Background};
        Settings.start = start;
        Settings.fall_parts = {NAN, c.part};
        Refine_From(start, false);
        ASSERT_GE(Path.size(), 3u);
        const double first = Step(0, 1), e0 = Best_Scale(True_Background) - start.scale;
        EXPECT_NEAR(first, 2.0 * e0, 1.0e-3 * std::fabs(e0));
        EXPECT_NEAR(Step(1, 2) / first, c.second, 0.05 * std::fabs(c.second));
    }
}

// With Ias 0 a refused trial sends the cycles back to the accepted point's windows, and the next
// trial is judged against the widths those were made for: the first trial (a scale near 500,
// widths some 14 % wider than the start's) is calculated in windows made for it and refused, and
// so is the shorter second (its width 2 % wider); the third, within a few tenths of a per cent of
// the start's widths, is calculated in the start's windows, not in windows made anew against the
// refused trials' widths.
TEST_F(Step_Rule_Cycles, ARefusedTrialLeavesTheAcceptedPointsWindowsForTheNextStep) {
    Settings.width_follows_scale = true;
    Pattern_Block.Wdt(1) = 3.0f;
    Run_Controls.Ias = 0;
    Run_Controls.Eps = 1.0e-9f;
    Run_Controls.NCY = 4;
    const Point start{440.0, True_Background};
    Settings.start = start;
    // Each trial and its calculation once more in the accepted point's windows rose a hundredfold
    // of the fall foretold; the third trial keeps its own sum.
    Settings.fall_parts = {NAN, -100.0, -100.0, -100.0, -100.0};
    Refine_From(start, false);
    ASSERT_GE(Path.size(), 6u);
    ASSERT_GE(Window_Widths.size(), 6u);
    // The first two trials in windows made for them, each judged once more in the start's.
    EXPECT_GT(Window_Widths[1], 1.1f * Window_Widths[0]);
    EXPECT_EQ(Window_Widths[2], Window_Widths[0]);
    EXPECT_GT(Window_Widths[3], 1.01f * Window_Widths[0]);
    EXPECT_EQ(Window_Widths[4], Window_Widths[0]);
    EXPECT_LT(std::fabs(Step(0, 5) / Step(0, 1)), 0.02);
    EXPECT_EQ(Window_Widths[5], Window_Widths[0]);
}

// A start at the minimum: its Gauss-Newton step foretells almost no fall, and the point it reaches
// (its weights make its sum a little higher) shows the start a minimum where that sum rose by at
// most Minimum_Fall: the run converges at the second cycle and ends at the start, calculated once
// more, its reported sum the start's. A rise of three times Minimum_Fall shows no minimum: the
// point is refused, and the run converges where the step solved again from the start changes it
// by nothing (its sum changed by nothing).
TEST_F(Step_Rule_Cycles, AStepThatForetellsAndBringsAlmostNothingShowsAMinimum) {
    struct Case {
        double rise;
        bool minimum_at_two;
    };
    // Half and three times the tolerance of 1e-5.
    for (const Case& c : {Case{0.5e-5, true}, Case{3.0e-5, false}}) {
        const std::string what = std::to_string(c.rise);
        SetUp();
        const Point start{Best_Scale(True_Background), True_Background};
        Run_Controls.Eps = 1.0e-9f;  // the shift test alone would want more cycles
        Settings.sums = {0.0, (1.0 + c.rise) * Sum_Of(start)};
        Refine_From(start, false);
        EXPECT_EQ(abnormal_, 0) << what;
        const std::string console = Console();
        EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << what;
        EXPECT_EQ(Listed(" of the last accepted point: solved again from it"), !c.minimum_at_two)
            << what;
        if (c.minimum_at_two) {
            EXPECT_NE(console.find(" The sum cannot fall further: the best point is a minimum"),
                      std::string::npos);
            ASSERT_EQ(Path.size(), 3u) << "two cycles and the pass at the accepted point";
            EXPECT_FLOAT_EQ(Current().scale, static_cast<float>(start.scale));
            EXPECT_NEAR(Run_Controls.Weighted_SumSq_Total, Sum_Of(start), 1.0e-5 * Sum_Of(start));
        }
    }
}

// The parts of a minimum, each missing once: a trial whose sum changed by half the tolerance
// (1e-5) after a step that foretold a fall of tens of per cent (a start away from the minimum)
// shows none; a trial that fell by half the tolerance where its step foretold nothing (at the
// minimum) fell more than twice as far as foretold and shows none either, at the second cycle.
TEST_F(Step_Rule_Cycles, AMinimumNeedsAStepThatForetoldAlmostNothingAndBroughtAsMuch) {
    struct Case {
        const char* what;
        double start_part;  // of the least-squares scale
        double change;      // of the second point's sum, relative to the start's
    };
    const Case cases[] = {
        {"a fall foretold, none brought", 0.99, 0.5e-5},
        {"no fall foretold, one brought", 1.0, -0.5e-5},
    };
    for (const Case& c : cases) {
        SetUp();
        const Point start{c.start_part * Best_Scale(True_Background), True_Background};
        Run_Controls.Eps = 1.0e-9f;
        Settings.sums = {0.0, (1.0 + c.change) * Sum_Of(start)};
        Refine_From(start, false);
        EXPECT_EQ(abnormal_, 0) << c.what;
        const std::string console = Console();
        EXPECT_EQ(console.find("Convergence reached at this CYCLE !!!!: CYCLE No.       2"),
                  std::string::npos)
            << c.what;
        EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << c.what;
    }
}

// The background held at its floor, its derivative reported as if it acted, every point after the
// start made a little worse by its weights: the steps the growing factor allows get shorter until
// they foretell no measurable fall, but the Gauss-Newton step foretells tens of per cent, so that
// no trial shows a minimum; once a step changes nothing the cycles end there, not converged.
TEST_F(Step_Rule_Cycles, ShortStepsThatBringNothingShowNoMinimumWhereMoreIsForetold) {
    Settings.floor = 25.0;
    Run_Controls.NCY = 60;
    Run_Controls.Eps = 1.0e-9f;
    const Point start{440.0, 25.0};
    Settings.sums.assign(60, (1.0 + 0.5e-5) * Sum_Of(start));
    Settings.sums[0] = 0.0;
    Refine_From(start, true);
    EXPECT_EQ(abnormal_, 0);
    const std::string console = Console();
    EXPECT_EQ(console.find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_NE(console.find(" No step of the accepted point changes it: the cycles end there"),
              std::string::npos);
    EXPECT_LT(Path.size(), 60u);
    EXPECT_FLOAT_EQ(Current().scale, static_cast<float>(start.scale));
}

// Windows made for the peaks of each point (Ias 1), where the reflection's width follows the
// scale: a calculation finds its point's peaks first and makes its windows for them where those
// in place no longer follow them, so that a trial is judged in windows made for its own peaks and
// no point of the cycles is calculated twice.
TEST_F(Step_Rule_Cycles, ATrialIsCalculatedInTheWindowsMadeForItsPeaks) {
    Settings.width_follows_scale = true;
    Pattern_Block.Wdt(1) = 3.0f;
    Run_Controls.Ias = 1;
    Run_Controls.NCY = 6;
    Refine_From({440.0, True_Background}, false);
    EXPECT_EQ(abnormal_, 0);
    // One calculation a cycle, each at a point of its own; the passes at the end of the cycles
    // come after them.
    const std::string console = Console();
    std::size_t cycles = 0;
    for (std::size_t at = console.find(">>> CYCLE:"); at != std::string::npos;
         at = console.find(">>> CYCLE:", at + 1))
        ++cycles;
    ASSERT_GE(cycles, 2u);
    ASSERT_GE(Path.size(), cycles);
    for (std::size_t k = 1; k < cycles; ++k)
        EXPECT_FALSE(Path[k].scale == Path[k - 1].scale &&
                     Path[k].background == Path[k - 1].background)
            << k;
    const std::string made = " Peak windows made for the peaks of the point";
    const std::size_t first = console.find(made);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(console.find(made, first + made.size()), std::string::npos) << "made once only";
    // The windows in place are those of the last point's own peaks, to the part of a width by
    // which they may differ before they are made anew.
    const double width = Peak_Width * (1.0 + (Path.back().scale - 500.0) / 500.0);
    ASSERT_FALSE(Reflection_Windows[1].empty());
    const Reflection_Window& w = Reflection_Windows[1][0];
    EXPECT_NEAR(w.High - w.Low, 2.0 * 3.0 * width, 2.0 * Window_Width_Change * width);
}

// The background held at a floor of 25 above its true 20, its derivative reported as if it
// acted: its Gauss-Newton step foretells the fall of the joint fit, tens of per cent of the sum,
// which no step gives. That point is no minimum: the run creeps on in shorter steps, each tried
// once, uses its cycles, says so and ends at its best point, below the start.
TEST_F(Step_Rule_Cycles, EquationsThatForetellAFallNoStepGivesShowNoMinimum) {
    Settings.floor = 25.0;
    Run_Controls.NCY = 20;
    const Point start{440.0, 25.0};
    Refine_From(start, true);
    EXPECT_EQ(abnormal_, 0);
    const std::string console = Console();
    EXPECT_EQ(console.find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_NE(console.find(" No convergence in  20 cycles"), std::string::npos);
    EXPECT_LT(Sum_Of(Current()), Sum_Of(start));
    // No trial twice (the last calculation is that of the point where the run ends).
    for (std::size_t a = 1; a + 1 < Path.size(); ++a)
        for (std::size_t b = a + 1; b + 1 < Path.size(); ++b)
            EXPECT_FALSE(Path[a].scale == Path[b].scale && Path[a].background == Path[b].background)
                << a << " " << b;
}

// A start at the minimum whose every later point is made a little worse by its weights: each is
// refused, the step solved again with a larger factor, until the step the factor allows changes
// nothing; the start is then a minimum (its step foretold no fall), where the run converges and
// ends.
TEST_F(Step_Rule_Cycles, AStepThatChangesNothingEndsTheCycles) {
    const Point start{Best_Scale(True_Background) * (1.0 + 1.0e-7), True_Background};
    Run_Controls.Eps = 1.0e-9f;
    Run_Controls.NCY = 40;
    Settings.sums.assign(40, 0.0);
    for (std::size_t k = 1; k < Settings.sums.size(); ++k)
        Settings.sums[k] = (1.0 + 3.0 * Minimum_Fall) * Sum_Of(start);
    Refine_From(start, false);
    EXPECT_EQ(abnormal_, 0);
    const std::string console = Console();
    EXPECT_NE(
        console.find(" No step of the accepted point changes it: the accepted point is a minimum"),
        std::string::npos);
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_LT(Path.size(), 20u);
    EXPECT_FLOAT_EQ(Current().scale, static_cast<float>(start.scale));
}

// Derivatives reported so large that every step of the scale is below the rounding of its value:
// no step moves the model. Where the start's step foretold a fall of a thousandth of the sum it is
// no minimum (a model that cannot take a step says nothing of the sum beyond it): the cycles end
// there, not converged. Where it foretold a ten-millionth, it is one (the unchanged sum of the
// step shows it).
TEST_F(Step_Rule_Cycles, AModelNoStepMovesIsAMinimumOnlyWhereItsStepForetoldNoFall) {
    struct Case {
        double fall;  // the start's sum over the least one, less 1
        bool minimum;
    };
    for (const Case& c : {Case{1.0e-3, false}, Case{1.0e-7, true}}) {
        const std::string what = c.minimum ? "a ten-millionth" : "a thousandth";
        SetUp();
        const Point start = Start_No_Step_Moves(c.fall);
        const float value = static_cast<float>(start.scale);
        Refine_From(start, false);
        EXPECT_EQ(abnormal_, 0) << what;
        const std::string console = Console();
        if (!c.minimum) {
            EXPECT_NE(
                console.find(" No step of the accepted point changes it: the cycles end there"),
                std::string::npos)
                << what;
        }
        EXPECT_EQ(console.find("Convergence reached at this CYCLE") != std::string::npos, c.minimum)
            << what;
        EXPECT_FLOAT_EQ(Current().scale, value) << what;
    }
}

// The background reaches below 0 in one step, where it counts as 0 without derivative: the point
// is refused however low its sum, the step solved again with a larger factor until the background
// stays where it acts; the run ends at the joint least-squares fit.
TEST_F(Step_Rule_Cycles, AStepThatTakesAParameterOutOfItsRangeIsRefused) {
    Settings.clamp_background = true;
    Settings.background_factor = 0.5;  // the background's step is doubled: 60 -> -20
    const Point start{2000.0, 60.0};
    Run_Controls.NCY = 30;
    Refine_From(start, true);
    ASSERT_GE(Path.size(), 3u);
    EXPECT_LT(Path[1].background, 0.0);
    EXPECT_LT(Sum_Of(Path[1]), 0.1 * Sum_Of(start));
    EXPECT_TRUE(
        Listed(" => No derivative of parameter no.:    2 ->Bck_0 since the last accepted point"));
    const Point best = Joint_Fit();
    EXPECT_NEAR(Current().background, best.background, 1.0e-3 * best.background);
    EXPECT_NEAR(Current().scale, best.scale, 1.0e-3 * best.scale);
}

// A trial whose chi-square is beyond 5000 times the first cycle's would end the plain cycles as a
// divergence; the rule refuses it like any point above the accepted one and goes on from there.
TEST_F(Step_Rule_Cycles, ADivergentTrialIsRefusedAndTheCyclesGoOn) {
    const Point start{440.0, True_Background};
    Settings.sums = {0.0, 1.0e4 * Sum_Of(start)};
    Refine_From(start, false);
    EXPECT_EQ(abnormal_, 0);
    EXPECT_FALSE(Listed("Strong DIVERGENCE"));
    EXPECT_TRUE(Listed(" of the last accepted point: solved again from it"));
    EXPECT_NE(Console().find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_NEAR(Current().scale, Best_Scale(True_Background), 1.0e-3 * Best_Scale(True_Background));
}

// The last cycle's step is taken and its point calculated after the cycle's report: where its sum
// is below the accepted point's the run ends there, where it is not (its weights make it higher)
// the run ends at the accepted point, calculated once more. Either way the reported sum is that
// of the point the run ends at.
TEST_F(Step_Rule_Cycles, TheRunEndsAtTheBetterOfTheLastPointAndItsStep) {
    for (const bool worse : {false, true}) {
        SetUp();
        Settings.scale_factor = 0.8;  // steps a quarter past the minimum: no convergence in 2
        Run_Controls.Eps = 1.0e-9f;
        Run_Controls.NCY = 2;
        if (worse) Settings.sums = {0.0, 0.0, 1.0e6};
        Refine_From({440.0, True_Background}, false);
        EXPECT_EQ(abnormal_, 0) << worse;
        EXPECT_NE(Console().find(" No convergence in   2 cycles"), std::string::npos) << worse;
        ASSERT_EQ(Path.size(), worse ? 4u : 3u) << worse;
        const Point end = worse ? Path[1] : Path[2];
        EXPECT_FLOAT_EQ(Current().scale, static_cast<float>(end.scale)) << worse;
        EXPECT_NEAR(Run_Controls.Weighted_SumSq_Total, Sum_Of(end), 1.0e-5 * Sum_Of(end)) << worse;
    }
}

// However the cycles end, where the run writes its point the summary holds the R-factors of that
// point (its Rwp, without the background taken off, worked out here from the point's own sum):
// converged by the shift test, shown a minimum, stopped where no step moves the point, ended in
// the last cycle at its step or back at the point it accepted before it.
TEST_F(Step_Rule_Cycles, EveryEndingSummarisesTheRFactorsOfItsPoint) {
    struct Case {
        const char* what;
        const char* ending;  // on the console
        int kind;            // 0 as it comes, 1 no step moves, 2 the last cycle
        double fall = 0.0, last_sum = 0.0;
    };
    const Case cases[] = {
        {"converged", "Convergence reached at this CYCLE", 0},
        {"a minimum", "Convergence reached at this CYCLE", 1, 1.0e-7},
        {"no step moves it", "No step of the accepted point changes it: the cycles end there", 1,
         1.0e-3},
        {"the last cycle at its step", "No convergence in   2 cycles", 2},
        {"the last cycle, back", "No convergence in   2 cycles", 2, 0.0, 1.0e6},
    };
    for (const Case& c : cases) {
        SetUp();
        Point start{440.0, True_Background};
        if (c.kind == 1) start = Start_No_Step_Moves(c.fall);
        if (c.kind == 2) {
            Settings.scale_factor = 0.8;
            Run_Controls.Eps = 1.0e-9f;
            Run_Controls.NCY = 2;
            if (c.last_sum > 0.0) Settings.sums = {0.0, 0.0, c.last_sum};
        }
        Refine_From(start, false);
        ASSERT_EQ(abnormal_, 0) << c.what;
        ASSERT_NE(Console().find(c.ending), std::string::npos) << c.what;
        double weighted = 0.0;
        for (int i = 1; i <= Points; ++i)
            weighted += Point_Arrays.Y(i, 1) * Point_Arrays.Y(i, 1) /
                        Variance[static_cast<std::size_t>(i - 1)];
        const double rwp = 100.0 * std::sqrt(Sum_Of(Current()) / weighted);
        const std::string summary = Summary();
        // One final report; its first block of R-factors is that of all the points.
        const std::string results = " ==> RESULTS OF REFINEMENT:";
        const std::size_t report = summary.find(results);
        ASSERT_NE(report, std::string::npos) << c.what;
        EXPECT_EQ(summary.find(results, report + 1), std::string::npos) << c.what;
        const std::size_t at =
            summary.find(" =>  R-factors (not corrected for background) for Pattern:  1", report);
        ASSERT_NE(at, std::string::npos) << c.what;
        const std::size_t value = summary.find("Rwp:", at);
        ASSERT_NE(value, std::string::npos) << c.what;
        EXPECT_NEAR(std::stod(summary.substr(value + 4, 10)), rwp, 0.006 * rwp) << c.what;
    }
}

// The shift test by hand, one parameter of unscaled standard deviation 1 with Eps 0.1: the
// covariance the solution leaves is scaled by the chi-square, the test's standard deviations by
// at most 100 of it (sigma 10 at a chi-square of 10^4, not 100). The first cycle is never
// converged, however small its shift.
TEST_F(Step_Rule_Cycles, ShiftTestTakesTheChiSquareUpTo100) {
    struct Case {
        int cycle;
        float chi2, shift;
        bool converged;
    };
    const Case cases[] = {
        {2, 1.0e4f, 0.5f, true},    // 0.5 / (0.1 x 10)
        {2, 1.0e4f, 5.0f, false},   // 5 / (0.1 x 10); with the chi-square's 100, 0.5
        {2, 50.0f, 0.5f, true},     // 0.5 / (0.1 x 7.07)
        {2, 50.0f, 0.8f, false},    // 0.8 / 0.707
        {2, 0.5f, 0.09f, true},     // a chi-square below 1 leaves sigma at 1
        {1, 1.0f, 1.0e-6f, false},  // the first step has not been tried
    };
    for (const Case& c : cases) {
        Run_Controls.Eps = 0.1f;
        Run_Controls.Shift_Test_On = true;
        Run_Controls.Dum = 0;
        Run_Controls.Global_Chi2 = c.chi2;
        Parameter_Arrays.NAMPAR(1) = "Scale";
        Parameter_Arrays.RJAC(1, 1) = std::max(c.chi2, 1.0f);
        // The test reads the Gauss-Newton step of the accepted point, not the step the cycle took.
        Parameter_Arrays.VX(1) = 100.0f * c.shift;
        Cycle_Memory memory;
        memory.check_steps = true;
        memory.accepted = true;
        memory.gauss_newton = {c.shift};
        EXPECT_EQ(Test_Convergence(c.cycle, 1, memory), c.converged)
            << c.cycle << ", " << c.chi2 << ", " << c.shift;
    }
}

// Far from a fit is judged by what the phases explain. The background refined alone under a peak
// whose scale is held at a part r of its least-squares value: the phase explains 1 - (1 - r)^2 of
// the weighted counts above the background. With sigmas understated (their squares divided by a
// factor), so that the chi-square is far above 1, a run that converged explaining less than three
// quarters at a chi-square above 10 ends far from a fit (status 1, the reason listed); one that
// explains more, or whose chi-square is at most 10, is written. The least-squares fit itself with
// sigmas understated two-hundredfold (a chi-square near 200) explains nearly all and is written.
TEST_F(Step_Rule_Cycles, FarFromAFitIsJudgedByWhatThePhasesExplain) {
    struct Case {
        double scale_part;   // of the least-squares scale, held; 1 refines the scale too
        double understated;  // the sigmas divided by its square root
        bool far;
    };
    const Case cases[] = {
        {0.0, 10.0, true},    // the phase explains nothing
        {0.4, 10.0, true},    // 64 %
        {0.6, 10.0, false},   // 84 %
        {0.4, 1.0, false},    // 64 %, but at a chi-square below 10
        {1.0, 200.0, false},  // the fit, its chi-square near 200
    };
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.scale_part) + ", " + std::to_string(c.understated);
        SetUp();
        for (double& v : Variance) v /= c.understated;
        const double best = Best_Scale(True_Background);
        Run_Controls.NCY = 20;
        const bool fit = c.scale_part == 1.0;
        Refine_From({fit ? 440.0 : c.scale_part * best, 30.0}, true, fit);
        EXPECT_NE(Console().find("Convergence reached at this CYCLE"), std::string::npos) << what;
        EXPECT_EQ(abnormal_, c.far ? Abnormal_Far_From_Fit : 0) << what;
        EXPECT_EQ(Listed(" => The refinement ends far from a fit: the phases explain"), c.far)
            << what;
    }
}

// A run that uses its cycles without converging (its sums, made by its weights, fall by a part of
// themselves each cycle) at a point that explains 64 % at a chi-square above 10: it ends far from a
// fit where it stalled (its best sum fell by less than a tenth of itself in its last three cycles),
// and as asked where the sum still falls faster.
TEST_F(Step_Rule_Cycles, ARunThatStalledWhereItExplainsLittleEndsFarFromAFit) {
    struct Case {
        double fall;  // of each cycle's sum
        bool far;
    };
    // 1 % a cycle falls 3 % in three cycles; 4 % a cycle 13 % in three (8.5 % in two).
    for (const Case& c : {Case{0.01, true}, Case{0.04, false}, Case{0.06, false}}) {
        const std::string what = std::to_string(c.fall);
        SetUp();
        for (double& v : Variance) v /= 10.0;
        const double best = Best_Scale(True_Background);
        Run_Controls.NCY = 8;
        Run_Controls.Eps = 1.0e-9f;
        Settings.background_factor = 0.8;  // steps a quarter past the minimum: no convergence
        // The sum of the start, and of every later point a part lower than the one before.
        const Point start{0.4 * best, 30.0};
        double sum = 2.0 * Sum_Of(start);
        Settings.sums.assign(12, 0.0);
        for (double& x : Settings.sums) x = sum, sum *= 1.0 - c.fall;
        Refine_From(start, true, false);
        EXPECT_EQ(Console().find("Convergence reached"), std::string::npos) << what;
        EXPECT_EQ(abnormal_, c.far ? Abnormal_Far_From_Fit : 0) << what;
        EXPECT_EQ(Listed(" => The refinement ends far from a fit: the phases explain"), c.far)
            << what;
    }
}

}  // namespace
