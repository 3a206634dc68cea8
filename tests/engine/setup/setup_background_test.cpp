// The starting background of every model on a grid of five points against its formula worked
// out here, the background files and the additional profiles, and the size check of Fourier
// filtering.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/setup/setup_steps.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;

constexpr double Pi = 3.14159265358979323846;
const std::vector<float> Grid = {20.0f, 40.0f, 60.0f, 80.0f, 100.0f};

// The range (Thmin, Step, Thmax, NPTS) and the points in TXV describe the same five positions and
// must stay in step with Grid: the Chebychev and time-of-flight cosine models scale by the range,
// while BK is checked point by point.
class Background : public Setup_Job {
  protected:
    void SetUp() override {
        Setup_Job::SetUp();
        Run_File_Names(1) = "si";
        Pattern_Block.NPTS(1) = 5;
        Pattern_Block.Thmin(1) = 20.0f;
        Pattern_Block.Step(1) = 20.0f;
        Pattern_Block.Thmax(1) = 100.0f;
        for (int i = 1; i <= 5; ++i) Point_Arrays.TXV(i, 1) = Grid[i - 1];
    }
    // The number and its sign choose the model together: 1 with -1 is the polynomial with
    // Debye-like terms, 1 with +1 a file of pairs. For the interpolated models the number is also
    // the count of points given.
    static void Model(int nba, int sign) {
        Pattern_Block.Nba(1) = nba;
        Pattern_Block.Nba_Sign(1) = sign;
    }
    // Returns a reference, so a test can set a coefficient and also read back what the set-up
    // stored. The background coefficients begin at slot 14.
    static float& B(int slot) { return Global_Params.Global_Param_Values(slot, 1); }
    // The tolerance is relative above 1 and absolute below it: an expected 150 allows 0.015, an
    // expected 0.2 allows 0.0001. The list must hold five values, counted from 0 where the points
    // count from 1.
    static void Expect_Background(const std::vector<double>& expected, double tolerance = 1.0e-4) {
        for (int i = 1; i <= 5; ++i)
            EXPECT_NEAR(Point_Arrays.BK(i, 1), expected[i - 1],
                        tolerance * std::max(1.0, std::fabs(expected[i - 1])))
                << "point " << i;
    }
};

// Takes its coefficients from the slots the test has filled, so it must be called after them. At x
// = bkpos q is 0 and std::pow(0, 0) gives 1, which leaves slot 14 and the inverse powers. Neither
// x nor bkpos may be 0.
double polynomial(double x, double bkpos) {
    const double q = x / bkpos - 1.0;
    double sum = 0.0;
    for (int k = 0; k <= 8; ++k)
        sum += Global_Params.Global_Param_Values(14 + k, 1) * std::pow(q, k);
    // Slots 23 to 25 multiply inverse powers of x itself, not of the reduced q.
    for (int k = 1; k <= 3; ++k)
        sum += Global_Params.Global_Param_Values(22 + k, 1) / std::pow(x, k);
    return sum;
}

TEST_F(Background, PolynomialOfNineTermsAndThreeInversePowers) {
    Model(0, 1);
    Pattern_Block.Bkpos(1) = 50.0f;
    const float b[] = {150.0f, -12.0f,  3.5f,    0.7f,   -0.2f,    0.05f,
                       0.01f,  -0.002f, 0.0004f, 800.0f, -3000.0f, 9000.0f};
    // Twelve values for slots 14 to 25. At x = 100 q is 1, so the nine polynomial terms simply add
    // up to 142.0584 and the inverse powers give 8 - 0.3 + 0.009, in total 149.7674.
    for (int k = 0; k < 12; ++k) B(14 + k) = b[k];
    Set_Up_Background(1);
    std::vector<double> expected;
    for (const float x : Grid) expected.push_back(polynomial(x, 50.0));
    Expect_Background(expected);
}

TEST_F(Background, DebyeLikeTermsAddedToThePolynomial) {
    Model(1, -1);
    Pattern_Block.Bkpos(1) = 50.0f;
    Pattern_Block.Lambda(1, 1) = 1.54056f;
    B(14) = 100.0f;
    B(15) = 5.0f;
    // Amplitudes go to slots 26 to 31 and distances to slots 32 to 37. The third pair has no
    // distance and the fourth no amplitude, to cover both degenerate terms.
    const float c[] = {40.0f, -15.0f, 8.0f, 0.0f, 3.0f, 2.0f};
    const float d[] = {2.35f, 3.84f, 0.0f, 1.5f, 4.5f, 5.2f};
    for (int k = 1; k <= 6; ++k) {
        B(25 + k) = c[k - 1];
        B(31 + k) = d[k - 1];
    }
    Set_Up_Background(1);
    std::vector<double> expected;
    for (const float x : Grid) {
        // x is 2theta in degrees, so x * Pi / 360 is theta in radians. At x = 60 the sine is 0.5
        // and q is about 4.0785.
        const double q = 4.0 * Pi * std::sin(x * Pi / 360.0) / 1.54056;
        double sum = polynomial(x, 50.0);
        // With a distance of 0 the quotient would be 0/0. Its limit is 1, so the third term adds
        // its full amplitude of 8 at each point.
        for (int k = 0; k < 6; ++k)
            sum += d[k] == 0.0f ? c[k] : c[k] * std::sin(q * d[k]) / (q * d[k]);
        expected.push_back(sum);
    }
    Expect_Background(expected);
}

TEST_F(Background, CosineSeriesInDegreesAndOverTheTimeOfFlightRange) {
    Model(4, -1);
    for (int j = 0; j <= 17; ++j) B(14 + j) = 10.0f / (1.0f + j) * (j % 2 == 0 ? 1.0f : -1.0f);
    // Both rounds use the same coefficients, so a background added to the one before, instead of
    // replacing it, would fail in the second round.
    for (const int uni : {0, 1}) {
        Pattern_Block.Uni(1) = uni;
        Set_Up_Background(1);
        // With uni 1 the range is stretched until Thmax stands for 180 degrees. At x = 100 the
        // cosines are then +1 and -1 in turn, the same signs as the coefficients, and the 18 terms
        // add up to about 34.95.
        const double u = uni == 1 ? 180.0 / 100.0 : 1.0;
        std::vector<double> expected;
        for (const float x : Grid) {
            double sum = B(14);
            for (int j = 1; j <= 17; ++j) sum += B(14 + j) * std::cos(j * u * x * Pi / 180.0);
            expected.push_back(sum);
        }
        SCOPED_TRACE(uni);
        Expect_Background(expected);
    }
}

TEST_F(Background, ChebychevSeriesOverTheRange) {
    Model(5, -1);
    // The constant term is 205 and the other 23 amplitudes are at most 5, so the sum cannot fall
    // below 90.
    for (int j = 0; j <= 23; ++j) B(14 + j) = 5.0f * std::cos(0.7f * j) + (j == 0 ? 200.0f : 0.0f);
    Set_Up_Background(1);
    std::vector<double> expected;
    for (const float x : Grid) {
        // Maps 20 to 100 onto -1 to 1, with 60 as the centre and 80 as the width: x = 40 gives
        // -0.5. The ends come out as exactly -1 and 1, so std::acos stays within its domain.
        const double t = 2.0 * (x - 60.0) / 80.0;
        double sum = B(14);
        for (int j = 1; j <= 23; ++j) sum += B(14 + j) * std::cos(j * std::acos(t));
        expected.push_back(sum);
    }
    Expect_Background(expected);
}

TEST_F(Background, LinearInterpolationBetweenThePointsHoldsTheLastHeightToThmax) {
    Model(3, 1);
    // The first position lies below Thmin, so the point at 20 is interpolated and not
    // extrapolated.
    const float pos[] = {15.0f, 50.0f, 90.0f}, height[] = {100.0f, 140.0f, 120.0f};
    for (int k = 1; k <= 3; ++k) {
        Pattern_Block.Bkg_Pos(k, 1) = pos[k - 1];
        B(13 + k) = height[k - 1];
    }
    Set_Up_Background(1);
    // A point appended at Thmax with the last height; the last point repeats the one before.
    EXPECT_FLOAT_EQ(Pattern_Block.Bkg_Pos(4, 1), 100.0f);
    // The appended height takes the slot after the last one given: three heights fill slots 14 to
    // 16, the fourth is slot 17.
    EXPECT_FLOAT_EQ(B(17), 120.0f);
    // The values are about 105.71, 128.57, 135, 125 and 125. The fifth repeats the background at
    // 80 and is not the appended height of 120.
    Expect_Background({100.0 + 40.0 / 35.0 * 5.0, 100.0 + 40.0 / 35.0 * 25.0, 140.0 - 0.5 * 10.0,
                       140.0 - 0.5 * 30.0, 140.0 - 0.5 * 30.0});
}

// The natural cubic spline through (x, y) at u, from the tridiagonal system of its second
// derivatives.
double natural_spline(const std::vector<double>& x, const std::vector<double>& y, double u) {
    // Needs at least two knots in strictly ascending order: n - 2 would wrap below that, and the
    // spacings are divisors.
    const std::size_t n = x.size();
    std::vector<double> m(n, 0.0), c(n, 0.0), d(n, 0.0);
    // Forward sweep over the inner knots. The zeros in c[0] and d[0] carry the natural end
    // condition, a second derivative of 0 at the first knot, into the first step.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        const double a = h0, b = 2.0 * (h0 + h1),
                     r = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        const double w = b - a * c[i - 1];
        c[i] = h1 / w;
        d[i] = (r - a * d[i - 1]) / w;
    }
    // Back substitution from the last inner knot. m[n - 1] stays 0 as the other natural end, and
    // the loop stops at 1 because an unsigned index cannot go below 0.
    for (std::size_t i = n - 2; i >= 1; --i) m[i] = d[i] - c[i] * m[i + 1];
    // Finds the interval that holds u. The bound on k keeps the last interval for a u at or beyond
    // the last knot.
    std::size_t k = 0;
    while (k + 2 < n && u > x[k + 1]) ++k;
    // a and b are linear weights with sum 1. At a knot one is 1 and the other 0, the cubic part
    // vanishes and the given height comes back.
    const double h = x[k + 1] - x[k], a = (x[k + 1] - u) / h, b = (u - x[k]) / h;
    return a * y[k] + b * y[k + 1] +
           ((a * a * a - a) * m[k] + (b * b * b - b) * m[k + 1]) * h * h / 6.0;
}

TEST_F(Background, NaturalSplineThroughThePoints) {
    Model(6, -1);
    const std::vector<double> pos = {12.0, 30.0, 45.0, 58.0, 75.0, 92.0};
    const std::vector<double> height = {210.0, 160.0, 150.0, 170.0, 140.0, 155.0};
    for (int k = 1; k <= 6; ++k) {
        Pattern_Block.Bkg_Pos(k, 1) = static_cast<float>(pos[k - 1]);
        B(13 + k) = static_cast<float>(height[k - 1]);
    }
    Set_Up_Background(1);
    // The reference curve needs the point that the set-up appends at Thmax with the last height.
    // The extra knot changes the curve between the other knots too, not just beyond 92.
    std::vector<double> x = pos, y = height;
    x.push_back(100.0);
    y.push_back(155.0);
    std::vector<double> expected;
    for (const float u : Grid) expected.push_back(natural_spline(x, y, u));
    Expect_Background(expected);
}

TEST_F(Background, FileOfPairsPassesOverItsCommentLines) {
    Model(1, 1);
    // The first line is a title. A comment line is recognised by its exclamation mark even when
    // blanks stand before it.
    console_test::Write_File("job.bac",
                             "Background of si\n20 101\n! a comment\n 40 102\n60 103\n"
                             "  ! another one\n80 104\n100 105\n");
    Set_Up_Background(1);
    Expect_Background({101, 102, 103, 104, 105});
}

TEST_F(Background, FileOfValuesForTheGeneratedPointsOfACalculatedPattern) {
    Model(2, -1);
    Pattern_Block.Generated_Points_Flag(1) = 1;
    // Five values without positions, spread over two lines after the title: a line end does not
    // end the list.
    console_test::Write_File("si.bac", "Background of si\n1 2 3\n4 5\n");
    Set_Up_Background(1);
    Expect_Background({1, 2, 3, 4, 5});
    console_test::Write_File("si.bac", "Background of si\n1 2 3\n");
    EXPECT_EQ(Stop_Message([] { Set_Up_Background(1); }), " End of file *.BAC");
    // The file and its line that is missing.
    EXPECT_GE(Find_Line(Messages(), " => Background file si.bac, line 3"), 0);
}

TEST_F(Background, AdditionalProfilesAreAddedWithTheirCoefficients) {
    Model(0, 1);
    Pattern_Block.Bkpos(1) = 50.0f;
    B(14) = 100.0f;
    Pattern_Block.MORE(1) = 2;
    Pattern_Block.Bkg_Profile_Count(1) = 2;
    // The leading blank must be dropped to reach extra.bac. The second profile is given no code,
    // and its name is built from the pattern's file name and the profile number, si_2.bac.
    Pattern_Block.Bkg_Profile_File_Codes(1, 1) = " extra";
    // Slots 291 and 292 weight the two profiles, which gives 100 + 2 * 1 - 0.5 * 10 = 97 at the
    // first point.
    B(291) = 2.0f;
    B(292) = -0.5f;
    Global_Params.Global_Param_Codes(291, 1) = 41.0f;
    console_test::Write_File("extra.bac", "first profile\n1 2 3 4 5\n");
    console_test::Write_File("si_2.bac", "second profile\n10 10\n10 10 10\n");
    // The profiles must be read before the background is set up, because the set-up adds them to
    // the polynomial.
    Read_Background_Profiles(1);
    Set_Up_Background(1);
    Expect_Background({100 + 2 - 5, 100 + 4 - 5, 100 + 6 - 5, 100 + 8 - 5, 100 + 10 - 5});
    const std::vector<std::string> expected = {
        "",
        " => Additional background profiles read :  2",
        "    Coefficients of the linear combination and codes : ",
        "      2.0000     -0.5000",
        "     41.0000      0.0000",
        "",
        "    Background profile #1 read from file: extra.bac",
        "    Background profile #2 read from file: si_2.bac"};
    EXPECT_EQ(Listing(), expected);
}

TEST_F(Background, ProfilesOfAnXYFileNullifyAPointThatCannotBeRead) {
    Pattern_Block.Ins(1) = 10;
    Pattern_Block.MORE(1) = 3;
    Pattern_Block.Bkg_Profile_Count(1) = 1;
    // Six header lines, then pairs of position and height. The third pair is unreadable; it costs
    // its own point but not the ones after it.
    console_test::Write_File("si_1.bac",
                             "h1\nh2\nh3\nh4\nh5\nh6\n20 1\n40 2\nbad line\n80 4\n100 5\n");
    Read_Background_Profiles(1);
    EXPECT_FLOAT_EQ(Point_Arrays.Bkg_Profiles(2, 1, 1), 2.0f);
    EXPECT_FLOAT_EQ(Point_Arrays.Bkg_Profiles(3, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(Point_Arrays.Bkg_Profiles(5, 1, 1), 5.0f);
    EXPECT_EQ(Find_Line(Messages(), " =>  Read background has been nullified at point:      3"), 0);
    // A file shorter than the pattern is no profile of it.
    console_test::Write_File("si_1.bac", "h1\nh2\nh3\nh4\nh5\nh6\n20 1\n");
    EXPECT_EQ(Stop_Message([] { Read_Background_Profiles(1); }),
              " Error reading background profile in the file: si_1.bac");
    EXPECT_GE(Find_Line(Messages(),
                        " =>  Error reading background profile in the file: si_1.bac, line 8"),
              0);
}

TEST_F(Background, FourierFilteringMustFitThePointArrays) {
    Model(2, -1);
    Pattern_Block.Fourier_Filtering_Window(1) = 23.6f;
    // 2 * (1000 + 23.6) is 2047.2, so the next power of 2 is 2048: it fits arrays of 2048 points
    // and not arrays of 2000. The failing size comes last because the messages are checked after
    // the loop.
    for (const int max_point : {2048, 2000}) {
        Prepare(1, max_point);
        // The model, window and point count are given again after Prepare, so that they hold
        // whatever it resets.
        Model(2, -1);
        Pattern_Block.Fourier_Filtering_Window(1) = 23.6f;
        Pattern_Block.NPTS(1) = 1000;
        const std::string stop = Stop_Message([] { Check_Fourier_Filtering_Size(1); });
        SCOPED_TRACE(max_point);
        EXPECT_EQ(stop,
                  max_point == 2048 ? "" : " You should diminish your maximum 2Theta/TOF/En !");
    }
    const auto messages = Messages();
    EXPECT_GE(Find_Block(messages,
                         {" => Too many data points for Fourier filtering, NPTS=    1000",
                          " =>                                          FWINDOW=         23.6000",
                          " => Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)=    2048",
                          " => M(2^k) should be less than    2000"}),
              0);
}

}  // namespace
