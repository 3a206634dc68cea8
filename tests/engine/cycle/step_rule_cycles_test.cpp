// The step rule of the least-squares cycles, case by case, on a pattern of one Gaussian peak over
// a flat background with a profile model of the test's own (chosen through the cycle loop's
// hook): its scale and its background are linear, so that the sum of squares of every point is
// known in closed form. The model can report the derivative of a parameter times a factor
// (steps that overshoot by its inverse, as the steps of a curved model do) and can scale the
// weights of one calculation (the sum of squares of that point alone moves, the steps do not),
// so that each rule is met where it decides.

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

namespace {

using namespace engine;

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
    // The sums of squares the calculations (in their order) are to have; 0 leaves a calculation's
    // own.
    std::vector<double> sums;
    bool clamp_background = false;  // a background below 0 counts as 0, without derivative
    // A background below `floor` counts as the floor, its derivative reported all the same (a
    // width held at its limit); `flag_floor` reports it as a negative width of the pattern.
    double floor = -1.0e30;
    bool flag_floor = false;
};
Model_Settings Settings;
std::vector<Point> Path;
std::vector<double> Variance;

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

// Once per calculation, at its first reflection: the point is recorded, the background laid under
// every point, and the weights scaled where the calculation is to have another sum.
void Model_Peaks(int refl, int n, int& gauss_flag, int&) {
    if (refl != 1) return;
    const Point p = Current();
    if (Settings.flag_floor && p.background < Settings.floor) gauss_flag = 1;
    Path.push_back(p);
    const std::size_t call = Path.size() - 1;
    const double scale = call < Settings.sums.size() && Settings.sums[call] > 0.0
                             ? Settings.sums[call] / Sum_Of(p)
                             : 1.0;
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
    pa.YC(point, n) = static_cast<float>(p.scale * f);
    const double e = pa.Y(point, n) - (p.scale * f + Background_Of(p));
    const double w = Pattern_Block.W_PAT(n) / pa.VAR(point, n);
    const bool background_acts = !Settings.clamp_background || p.background > 0.0;
    const double d[2] = {Settings.scale_factor * f,
                         background_acts ? Settings.background_factor : 0.0};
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

    // Refines the scale alone, or with the background, from the start given.
    void Refine_From(const Point& start, bool background) {
        Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1) = 1;
        Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 1.0f;
        Parameter_Arrays.NAMPAR(1) = "Scale";
        if (background) {
            Global_Params.Global_Param_Numbers(14, 1) = 2;
            Global_Params.Global_Param_Codes(14, 1) = 1.0f;
            Parameter_Arrays.NAMPAR(2) = "Bck_0";
        }
        Run_Controls.Num_Refined_Params = background ? 2 : 1;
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

// Derivatives reported at a fiftieth: the plain step overshoots fiftyfold. Its point is refused,
// the step solved again with the factor 1e-4 and bounded by a tenth of the refused one (the
// parabola through the two sums asks for less); that point, still four times as far from the
// minimum as the start, is refused too: the factor rises tenfold and the bound is a tenth of the
// second step, so that the third point is s0 - 0.5 (s0 - s^), half-way to the minimum s^, and is
// accepted.
TEST_F(Step_Rule_Cycles, TwoRefusalsInARowRaiseTheFactorTenfoldAndBoundTheStepAgain) {
    Settings.scale_factor = 0.02;
    Run_Controls.Eps = 1.0e-4f;
    Run_Controls.NCY = 4;
    const double s0 = 440.0;  // below the minimum: the overshoot keeps the scale positive
    Refine_From({s0, True_Background}, false);
    ASSERT_GE(Path.size(), 4u);
    const double best = Best_Scale(True_Background), e0 = s0 - best;
    EXPECT_NEAR(Path[1].scale, s0 - 50.0 * e0, 1.0e-4 * std::fabs(50.0 * e0));
    EXPECT_NEAR(Path[2].scale, s0 - 5.0 * e0, 1.0e-4 * std::fabs(5.0 * e0));
    EXPECT_NEAR(Path[3].scale, s0 - 0.5 * e0, 1.0e-4 * std::fabs(e0));
    EXPECT_LT(Sum_Of(Path[3]), Sum_Of(Path[0]));
    const auto refusals = Lines_With(" of the last accepted point: solved again from it");
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_NE(refusals[0].find("Marquardt factor 1.00E-04"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[1].find("Marquardt factor 1.00E-03"), std::string::npos) << refusals[1];
}

// The bar of a point is the accepted one's sum, the best the cycles reached: a point above it by
// a millionth is refused and the step solved again from the accepted point, no more than half as
// long as the refused one, the same way; a point at the same sum or below it is accepted, and the
// plain step from it follows.
TEST_F(Step_Rule_Cycles, PointAboveTheAcceptedOneIsRefused) {
    struct Case {
        double second;
        bool refused;
    };
    for (const Case& c : {Case{1000.001, true}, Case{1000.0, false}, Case{999.0, false}}) {
        const std::string what = std::to_string(c.second);
        SetUp();
        Settings.scale_factor = 0.8;  // steps a quarter past the minimum: the cycles go on
        Settings.sums = {1000.0, c.second};
        Run_Controls.Eps = 1.0e-4f;
        Run_Controls.NCY = 4;
        Refine_From({440.0, True_Background}, false);
        ASSERT_GE(Path.size(), 3u) << what;
        EXPECT_EQ(Listed(" of the last accepted point: solved again from it"), c.refused) << what;
        const double refused = Path[1].scale - Path[0].scale, next = Path[2].scale - Path[0].scale;
        if (c.refused) {
            EXPECT_LE(std::fabs(next), 0.5 * std::fabs(refused) * (1.0 + 1.0e-5)) << what;
            EXPECT_GT(next * refused, 0.0) << what << ": the same way";
        } else {
            // The plain step from the second point, a quarter past the minimum again.
            const double best = Best_Scale(True_Background);
            EXPECT_NEAR(Path[2].scale - best, -0.25 * (Path[1].scale - best), 1.0e-3) << what;
        }
    }
}

// A start at the minimum whose second point is made 10 % worse by its weights: that point is
// refused, and the refinement cannot converge there, though the step kept from the first point
// is small; it converges at the next point, solved again from the first.
TEST_F(Step_Rule_Cycles, RefusedPointIsNotTestedForConvergence) {
    const Point start{Best_Scale(True_Background), True_Background};
    Settings.sums = {0.0, 1.1 * Sum_Of(start)};
    Refine_From(start, false);
    EXPECT_EQ(abnormal_, 0);
    EXPECT_TRUE(Listed(" of the last accepted point: solved again from it"));
    const std::string console = Console();
    EXPECT_EQ(console.find("Convergence reached at this CYCLE !!!!: CYCLE No.       2"),
              std::string::npos);
    EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos);
    ASSERT_GE(Path.size(), 3u);
    EXPECT_NEAR(Current().scale, Best_Scale(True_Background), 1.0e-3);
}

// A step that lowers the sum by far more than tenfold but takes the background below 0, where
// it stops acting (it counts as 0, without derivative): the point is accepted with the background
// held there, and the scale goes on to its least-squares value for a background of 0.
TEST_F(Step_Rule_Cycles, LostDerivativeDoesNotRefuseAPointThatLowersTheSumTenfold) {
    Settings.clamp_background = true;
    Settings.background_factor = 0.5;  // the background's step is doubled: 60 -> -20
    const Point start{2000.0, 60.0};
    Refine_From(start, true);
    ASSERT_GE(Path.size(), 3u);
    EXPECT_LT(Path[1].background, 0.0);
    EXPECT_LT(Sum_Of(Path[1]), 0.1 * Sum_Of(start));
    EXPECT_TRUE(Listed(" of the last accepted point: accepted, held there"));
    EXPECT_FALSE(Listed(" since the last accepted point"));
    EXPECT_FLOAT_EQ(Path[2].background, Path[1].background);
    EXPECT_NEAR(Current().scale, Best_Scale(0.0), 1.0e-3 * Best_Scale(0.0));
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
        Parameter_Arrays.VX(1) = c.shift;
        // The test reads the plain step of the best accepted point, not the step the cycle took.
        Parameter_Arrays.VX(1) = 100.0f * c.shift;
        Cycle_Memory memory;
        memory.check_steps = true;
        memory.accepted = true;
        memory.gauss_newton = {c.shift};
        EXPECT_EQ(Test_Convergence(c.cycle, 1, memory), c.converged)
            << c.cycle << ", " << c.chi2 << ", " << c.shift;
    }
}

// A start at the minimum: the plain step foretells almost no fall, is taken as it is, and the
// point it reaches (its weights make its sum a little higher, within Minimum_Fall of the start's)
// shows the start a minimum, where the run converges and ends. Where the point brings the fall
// its equations foretold, however small, the run goes on and converges by the shift test.
TEST_F(Step_Rule_Cycles, PlainStepThatBringsNoFallShowsTheAcceptedPointAMinimum) {
    const Point start{Best_Scale(True_Background), True_Background};
    Run_Controls.Eps = 1.0e-6f;  // the shift test alone would want more cycles
    Settings.sums = {0.0, (1.0 + 0.5 * Minimum_Fall) * Sum_Of(start)};
    Refine_From(start, false);
    EXPECT_EQ(abnormal_, 0);
    EXPECT_TRUE(Listed(" => Sum{w(yobs-ycal)**2} after the step of the best point:"));
    EXPECT_NE(Console().find(" The sum cannot fall further: the best accepted point is a minimum"),
              std::string::npos);
    EXPECT_NE(Console().find("Convergence reached at this CYCLE !!!!: CYCLE No.       2"),
              std::string::npos);
    ASSERT_EQ(Path.size(), 3u) << "two cycles and the pass at the accepted point";
    EXPECT_FLOAT_EQ(Current().scale, static_cast<float>(start.scale));
    EXPECT_NEAR(Run_Controls.Weighted_SumSq_Total, Sum_Of(start), 1.0e-5 * Sum_Of(start));
}

// The background held at a floor of 25 above its true 20, its derivative reported as if it
// acted: each step lowers it by some 5 without changing the pattern, so that its plain step
// foretells the fall of the joint fit, some tens of per cent of the sum, which no step gives. That
// point is no minimum its equations can show, and the run never says it converged there: it uses
// its cycles, says so, and ends at its best point, no higher than the start.
TEST_F(Step_Rule_Cycles, EquationsThatForetellAFallNoStepGivesShowNoMinimum) {
    Settings.floor = 25.0;
    Run_Controls.NCY = 20;
    const Point start{440.0, 25.0};
    Refine_From(start, true);
    EXPECT_EQ(abnormal_, 0);
    const std::string console = Console();
    EXPECT_EQ(console.find("Convergence reached at this CYCLE"), std::string::npos);
    EXPECT_NE(console.find(" No convergence in  20 cycles"), std::string::npos);
    EXPECT_LE(Sum_Of(Current()), Sum_Of(start));
}

// A run that uses its cycles without converging (the background held at its floor, as above)
// with sums made by its weights: it ends far from a fit where it stalled (its best sum fell by less
// than a tenth of itself in its last three cycles) at a chi-square above 100, and ends as asked
// where the sum still falls faster or the chi-square is below 100.
TEST_F(Step_Rule_Cycles, RunThatStalledFarAboveItsExpectedChiSquareEndsFarFromAFit) {
    // The chi-square of a sum: the model's count of points with Bragg contributions.
    Settings.floor = 25.0;
    Run_Controls.NCY = 1;
    Refine_From({440.0, 25.0}, true);
    const double per_sum = Run_Controls.Global_Chi2 / Run_Controls.Weighted_SumSq_Total;
    struct Case {
        double chi2, fall;  // the first cycle's chi-square, the fall of each cycle's sum
        bool far;
    };
    const Case cases[] = {
        {300.0, 0.01, true},   // stalled at 300
        {300.0, 0.06, false},  // still falling: 17 % in three cycles
        {80.0, 0.0, false},    // stalled below 100
        {150.0, 0.0, true},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.chi2) + ", " + std::to_string(c.fall);
        TearDown();
        SetUp();
        Settings.floor = 25.0;
        Run_Controls.NCY = 8;
        for (int k = 0; k < 12; ++k)
            Settings.sums.push_back(c.chi2 / per_sum * std::pow(1.0 - c.fall, k));
        Refine_From({440.0, 25.0}, true);
        EXPECT_EQ(Console().find("Convergence reached"), std::string::npos) << what;
        EXPECT_EQ(abnormal_, c.far ? Abnormal_Far_From_Fit : 0) << what;
        EXPECT_EQ(Listed(" => The refinement ends far from a fit: Chi2 ="), c.far) << what;
    }
}

// Two refusals bound the step; an accepted step that met the bound and brought what its equations
// foretold doubles it, no more: the step after it is at most twice the one before (the plain
// step, fifty times too long, is never taken again at once).
TEST_F(Step_Rule_Cycles, GoodStepDoublesTheBoundItCarried) {
    Settings.scale_factor = 0.02;
    Run_Controls.Eps = 1.0e-6f;
    Run_Controls.NCY = 6;
    Refine_From({440.0, True_Background}, false);
    ASSERT_GE(Path.size(), 6u);
    // Points 1 and 2 were refused, 3 accepted half-way to the minimum (the test above).
    const double third = Path[3].scale - Path[0].scale, fourth = Path[4].scale - Path[3].scale;
    EXPECT_LT(Sum_Of(Path[3]), Sum_Of(Path[0]));
    EXPECT_LE(std::fabs(fourth), 2.0 * std::fabs(third) * (1.0 + 1.0e-5));
    EXPECT_GT(std::fabs(fourth), 0.0);
}

}  // namespace
