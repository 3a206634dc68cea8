// The point-by-point tools without their dialogs: the five-point filter, the transforms and the
// Fourier kernel against sums done here in double precision, sums, averages and differences
// with their variances, the efficiency file and the shifts and multipliers.

#include <cmath>
#include <complex>
#include <filesystem>
#include <random>
#include <span>
#include <vector>

#include "numerics/fft.h"
#include "profiles/tvsk_profile_tools.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_inventory.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

// Kept in double: the reference sums are formed in double, so their own rounding stays far below
// the tolerances granted to the float results.
constexpr double Two_Pi = 6.283185307179586;

// Profile k of n points at x0 + i dx with the given intensities and variances.
void Put_Profile(int k, const std::vector<float>& y, const std::vector<float>& var,
                 std::string kind = "DATA", float x0 = 10.0f, float dx = 0.05f) {
    // Both halves of slot k, the pattern and its extras, are cleared first, so a test may fill the
    // same slot again without leftovers from the earlier profile.
    Profile_Store& s = Store();
    Diffraction_Pattern& p = s.Profiles[k];
    Clear_Profile(p);
    Clear_Profile_Extra(s.Extras[k]);
    const int n = static_cast<int>(y.size());
    quarnel::Allocate_Pattern_Arrays(p, n);
    for (int i = 1; i <= n; ++i) {
        // The pattern arrays count from 1 and the vectors from 0. With the default start and step,
        // x(1) = 10.00, x(2) = 10.05 and x(3) = 10.10, the positions the tests below rely on.
        p.x(i) = x0 + dx * static_cast<float>(i - 1);
        p.y(i) = y[static_cast<std::size_t>(i - 1)];
        // sigma holds the variance, not its square root. An empty var gives zero variances in an
        // array that is still allocated, which is not the same as a released one.
        p.sigma(i) = var.empty() ? 0.0f : var[static_cast<std::size_t>(i - 1)];
    }
    // min_element of an empty range returns its end, which must not be dereferenced, so an empty
    // profile skips the limits.
    if (n > 0) {
        p.ymin = *std::min_element(y.begin(), y.end());
        p.ymax = *std::max_element(y.begin(), y.end());
        p.xmin = p.x(1);
        p.xmax = p.x(n);
    }
    s.Extras[k].kind = std::move(kind);
    s.Extras[k].filename = "profile" + std::to_string(k) + ".dat";
    // The count only grows here: refilling slot 1 while three profiles are loaded leaves it at 3.
    // A test that wants a shorter list sets nperfiles itself, after this call.
    s.nperfiles = std::max(s.nperfiles, k);
}

// Copies the whole allocated extent into a vector counted from 0, so a profile compares with a
// literal list in one exact check of both length and values.
std::vector<float> Values(const Array<float, 1>& a) { return {a.data(), a.data() + a.extent()}; }

// Runs the test body in the scratch directory, where the efficiency file is written.
class Tools_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        // Read before the change of directory, since TearDown has nothing else to return to.
        before = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
        // The corrections outlive a single test, so each one starts from default values, whatever
        // was applied before it.
        Applied() = Applied_Corrections{};
    }
    void TearDown() override {
        // The working directory belongs to the whole process. Without this step later tests would
        // resolve their relative names inside this test's scratch directory.
        std::filesystem::current_path(before);
        Workbench_Test::TearDown();
    }
    std::filesystem::path before;
};

TEST(Five_Point_Filter, QuadraticSavitzkyGolayWeights) {
    // The quadratic five-point smoothing weights, as the least-squares parabola through five
    // equally spaced points evaluates at the centre: (-3, 12, 17, 12, -3) / 35.
    const double w[5] = {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35};
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-50.0f, 150.0f);
    std::vector<float> y(40);
    for (float& v : y) v = u(gen);
    // The filter writes in place, so the expectation needs the untouched input. Comparing against
    // it also catches a filter that feeds already smoothed points into the next ones.
    const std::vector<float> raw = y;
    Smooth_SavGol5(y.data(), static_cast<int>(y.size()));
    for (std::size_t i = 0; i < y.size(); ++i) {
        // The first two and last two points lack two neighbours on one side and must come back bit
        // for bit, hence the exact comparison.
        if (i < 2 || i + 2 >= y.size()) {
            EXPECT_EQ(y[i], raw[i]) << i;
            continue;
        }
        double c = 0.0;
        // A negative k becomes a huge unsigned number, and the addition wraps round to the index
        // wanted: k = -2 at i = 5 reads raw[3]. It cannot run below 0 because i is at least 2
        // here.
        for (int k = -2; k <= 2; ++k) c += w[k + 2] * raw[i + static_cast<std::size_t>(k)];
        EXPECT_NEAR(y[i], c, 2e-5 * 150.0) << i;
    }
    // A unit impulse gives the weights back; a parabola passes unchanged.
    std::vector<float> impulse(9, 0.0f), parabola(9);
    // A height of 35 cancels the divisor, so the expected values are whole numbers and can be
    // compared exactly.
    impulse[4] = 35.0f;
    Smooth_SavGol5(impulse.data(), 9);
    EXPECT_EQ(impulse, (std::vector<float>{0, 0, -3, 12, 17, 12, -3, 0, 0}));
    // Worked at i = 2: the neighbourhood is 2, 1.5, 2, 3.5, 6 and (-6 + 18 + 34 + 42 - 18) / 35 =
    // 70 / 35 = 2, the value already there.
    for (int i = 0; i < 9; ++i) parabola[static_cast<std::size_t>(i)] = 2.0f + 0.5f * i * i - i;
    std::vector<float> p = parabola;
    Smooth_SavGol5(p.data(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], parabola[i], 1e-5);
}

TEST(Five_Point_Filter, ShortArraysAndStrides) {
    // Four points are one fewer than the filter spans, so nothing may change; five leave exactly
    // one point, the middle one, to be smoothed.
    std::vector<float> four = {1, 9, 2, 8}, five = {1, 9, 2, 8, 3};
    Smooth_SavGol5(four.data(), 4);
    EXPECT_EQ(four, (std::vector<float>{1, 9, 2, 8}));
    Smooth_SavGol5(five.data(), 5);
    EXPECT_EQ(five[0], 1.0f);
    EXPECT_EQ(five[1], 9.0f);
    // (-3 + 108 + 34 + 96 - 9) / 35 = 226 / 35, about 6.457.
    EXPECT_FLOAT_EQ(five[2], (-3 * 1 + 12 * 9 + 17 * 2 + 12 * 8 - 3 * 3) / 35.0f);
    EXPECT_EQ(five[3], 8.0f);
    // A column of a 3 x 6 grid stored by rows: only that column changes.
    std::vector<float> grid(18, 7.0f);
    // Column 1 of row r sits at 3 r + 1, so the impulse of 35 is at index 7. The other two columns
    // hold 7 as a guard against writes with the wrong stride.
    for (int r = 0; r < 6; ++r) grid[static_cast<std::size_t>(3 * r + 1)] = (r == 2) ? 35.0f : 0.0f;
    // The pointer starts at the column's first element, 6 is the number of points in it and 3 the
    // distance between them.
    Smooth_SavGol5(grid.data() + 1, 6, 3);
    // The impulse's own row gets 35 * 17 / 35 = 17, and the row after it, one step away, gets 12.
    EXPECT_FLOAT_EQ(grid[1 + 3 * 2], 17.0f);
    EXPECT_FLOAT_EQ(grid[1 + 3 * 3], 12.0f);
    EXPECT_EQ(grid[0], 7.0f);
    EXPECT_EQ(grid[2 + 3 * 2], 7.0f);
    // A constant stays constant.
    std::vector<float> flat(12, 4.25f);
    Smooth_SavGol5(flat.data(), 12);
    for (float v : flat) EXPECT_FLOAT_EQ(v, 4.25f);
}

// The transforms against the discrete Fourier sums with exp(+2 pi i m k / n).
TEST(Packed_Transforms, EqualTheFourierSums) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // At n = 2 the loop over k below is empty, so only the two packed real terms are checked; that
    // is the shortest case of the layout.
    for (int n : {2, 8, 64, 256}) {
        std::vector<float> d(static_cast<std::size_t>(n));
        for (float& v : d) v = u(gen);
        const std::vector<float> raw = d;
        quarnel::Real_FFT_Packed(d, n, 1);
        // Works from raw, because d is overwritten by the transform. The cast to double comes
        // before the product, so the sum keeps double precision.
        auto F = [&](int k) {
            std::complex<double> s = 0.0;
            for (int m = 0; m < n; ++m)
                s += static_cast<double>(raw[static_cast<std::size_t>(m)]) *
                     std::polar(1.0, Two_Pi * m * k / n);
            return s;
        };
        // The tolerance grows with n because the sums have n terms.
        const double tol = 2e-6 * n;
        // For real input the terms at 0 and n / 2 are both real, so they share the first pair of
        // slots. The terms between them follow as real and imaginary parts at 2k and 2k + 1, and n
        // floats hold the whole half spectrum.
        EXPECT_NEAR(d[0], F(0).real(), tol) << n;
        EXPECT_NEAR(d[1], F(n / 2).real(), tol) << n;
        for (int k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(d[static_cast<std::size_t>(2 * k)], F(k).real(), tol) << n << " " << k;
            EXPECT_NEAR(d[static_cast<std::size_t>(2 * k + 1)], F(k).imag(), tol) << n << " " << k;
        }
        // The way back is not normalised: forward and backward together multiply the data by n /
        // 2, for example by 4 at n = 8. A caller has to divide by that itself.
        quarnel::Real_FFT_Packed(d, n, -1);
        for (int m = 0; m < n; ++m)
            EXPECT_NEAR(d[static_cast<std::size_t>(m)], 0.5 * n * raw[static_cast<std::size_t>(m)],
                        tol)
                << n;
    }
    // The sign is that of the exponent, and neither direction scales its result. The 32 complex
    // numbers lie in 64 floats, real part first.
    for (int sign : {1, -1}) {
        const int nn = 32;
        std::vector<float> c(2 * nn);
        for (float& v : c) v = u(gen);
        const std::vector<float> raw = c;
        quarnel::Complex_FFT_InPlace(c, nn, sign);
        for (int k = 0; k < nn; ++k) {
            std::complex<double> s = 0.0;
            for (int m = 0; m < nn; ++m)
                s += std::complex<double>(raw[2 * m], raw[2 * m + 1]) *
                     std::polar(1.0, sign * Two_Pi * m * k / nn);
            EXPECT_NEAR(c[2 * k], s.real(), 1e-5 * nn);
            EXPECT_NEAR(c[2 * k + 1], s.imag(), 1e-5 * nn);
        }
    }
}

TEST(Fourier_Kernel, TransformLengths) {
    EXPECT_EQ(Fourier_Transform_Length(1000, 5.0f), 1024);
    // These lengths agree with the smallest power of two not below the number of points plus the
    // window: 1020 + 5 = 1025 needs 2048, while 1019 + 5 = 1024 just fits.
    EXPECT_EQ(Fourier_Transform_Length(1020, 5.0f), 2048);
    EXPECT_EQ(Fourier_Transform_Length(1019, 5.0f), 1024);
    EXPECT_EQ(Fourier_Transform_Length(100, 1.0f), 128);
    EXPECT_EQ(Fourier_Transform_Length(1, 1.0f), 2);
}

// The kernel as a filter of the zero-padded data: weight 1 at frequency 0, max(0, 1 -
// (w j / 2L)^2) at 0 < j < L/2 and max(0, 1 - w^2 / 4) at L/2, done here with double sums.
std::vector<double> Filtered_By_Weights(const std::vector<float>& y, float w) {
    const int n = static_cast<int>(y.size());
    const int L = Fourier_Transform_Length(n, w);
    std::vector<std::complex<double>> F(static_cast<std::size_t>(L));
    // The inner loop stops at n, not L, since the padding zeros add nothing to the sums. The signs
    // of the exponents are the reverse of those in the transforms above, which makes no difference
    // because the weights are real and the same for k and L - k.
    for (int k = 0; k < L; ++k)
        for (int m = 0; m < n; ++m)
            F[static_cast<std::size_t>(k)] +=
                static_cast<double>(y[static_cast<std::size_t>(m)]) *
                std::polar(1.0, -Two_Pi * m * k / L);
    auto weight = [&](int j) {
        if (j == 0) return 1.0;
        // The highest frequency has its own rule and must be tested before the general one. With w
        // = 1 it gives 0.75, where the general formula at j = L / 2 would give 1 - 1 / 16 =
        // 0.9375.
        if (j == L / 2) return std::max(0.0, 1.0 - 0.25 * w * w);
        const double r = w * j / (2.0 * L);
        return std::max(0.0, 1.0 - r * r);
    };
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int m = 0; m < n; ++m) {
        std::complex<double> s = 0.0;
        for (int k = 0; k < L; ++k)
            s += weight(std::min(k, L - k)) * F[static_cast<std::size_t>(k)] *
                 std::polar(1.0, Two_Pi * m * k / L);
        // Both sums above are unscaled, so the division by L belongs here; the padded points
        // beyond n are dropped.
        out[static_cast<std::size_t>(m)] = s.real() / L;
    }
    return out;
}

TEST(Fourier_Kernel, FiltersWithItsWeightsAndCopiesTheEnds) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    // The wider windows reach the cut at zero. For w = 17.5 the length is 128 and w j / 2L passes
    // 1 from j = 15 on, so those frequencies vanish altogether.
    for (float w : {1.0f, 2.0f, 5.0f, 17.5f}) {
        std::vector<float> raw(100);
        for (float& v : raw) v = u(gen);
        Array<float, 1> y(100);
        for (int i = 1; i <= 100; ++i) y(i) = raw[static_cast<std::size_t>(i - 1)];
        Fourier_Smooth_Kernel(y, 100, w);
        const std::vector<double> expect = Filtered_By_Weights(raw, w);
        // The ends are left out because the kernel overwrites them with their neighbours, which
        // the two exact checks below confirm; the reference does not do that.
        for (int i = 2; i <= 99; ++i) EXPECT_NEAR(y(i), expect[i - 1], 1e-3) << w << " " << i;
        EXPECT_EQ(y(1), y(2));
        EXPECT_EQ(y(100), y(99));
    }
    // w = 1 keeps three quarters of the highest frequency of the transform: an alternating
    // train of 126 points (L = 128) comes back with 0.75 times its alternation in the middle.
    Array<float, 1> alt(126);
    for (int i = 1; i <= 126; ++i) alt(i) = (i % 2 == 0) ? 1.0f : -1.0f;
    std::vector<float> raw(alt.data(), alt.data() + 126);
    Fourier_Smooth_Kernel(alt, 126, 1.0f);
    const std::vector<double> expect = Filtered_By_Weights(raw, 1.0f);
    EXPECT_NEAR(alt(63), expect[62], 1e-4);
    // A constant keeps its value away from the ends.
    Array<float, 1> flat(400);
    for (int i = 1; i <= 400; ++i) flat(i) = 50.0f;
    Fourier_Smooth_Kernel(flat, 400, 5.0f);
    EXPECT_NEAR(flat(200), 50.0f, 0.05f);
    // Too few points stay as they are.
    Array<float, 1> two(2);
    two(1) = 1.0f;
    two(2) = 3.0f;
    Fourier_Smooth_Kernel(two, 2, 5.0f);
    EXPECT_EQ(two(1), 1.0f);
    EXPECT_EQ(two(2), 3.0f);
}

// A peak of height 400 in the middle of a flat base, with normal noise of 30. The base lies more
// than 30 noise widths above zero, so the values can also serve as variances and as divisors. The
// seed makes a run repeatable.
std::vector<float> Noisy(int n, unsigned seed, float base = 1000.0f) {
    std::mt19937 gen(seed);
    std::normal_distribution<float> g(0.0f, 30.0f);
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] =
            base + 400.0f * std::exp(-0.01f * (i - n / 2.0f) * (i - n / 2.0f)) + g(gen);
    return y;
}

TEST_F(Tools_Test, SmoothingCommandsByKind) {
    const std::vector<float> y = Noisy(60, 1);
    Put_Profile(1, y, y);
    Put_Profile(2, y, y, "MONO");
    Put_Profile(3, y, y, "SUMM");
    Smoothing_Request all;
    all.all_profiles = true;
    // Works in place on each profile it accepts: the MONO one is reported in a box and left alone,
    // the DATA and SUMM ones are smoothed.
    Run_Polynomial_Smoothing(all);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("Profile profile2.dat") + CR + "is of PRF type. It will be ignored");
    std::vector<float> five = y;
    Smooth_SavGol5(five.data(), 60);
    // Exact equality is fair here, since the expectation comes from the same filter on the same
    // floats.
    EXPECT_EQ(Values(Store().Profiles[1].y), five);
    EXPECT_EQ(Values(Store().Profiles[2].y), y);
    EXPECT_EQ(Values(Store().Profiles[3].y), five);
    // The stored limits must follow the smoothed data, not the raw peak.
    EXPECT_EQ(Store().Profiles[1].ymax, *std::max_element(five.begin(), five.end()));

    // The boxes pile up from one command to the next, so they are emptied before each count.
    boxes.clear();
    // The Fourier command is stricter: it turns away the SUMM profile as well as the MONO one,
    // hence two boxes, and profile 3 keeps its polynomial result.
    Run_Fourier_Smoothing(all);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], std::string("Profile profile3.dat") + CR +
                            "is not of DATA type. It will be ignored");
    EXPECT_EQ(Values(Store().Profiles[3].y), five);

    // A SUMM first profile: polynomial yes, Fourier no.
    boxes.clear();
    Put_Profile(1, y, y, "SUMM");
    Smoothing_Request first;
    // Without all_profiles the command takes the first profile, and with new_profile off it
    // overwrites it, so the count stays at 3 below.
    first.new_profile = false;
    Run_Fourier_Smoothing(first);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Operation not permitted over this profile type");
    EXPECT_EQ(Values(Store().Profiles[1].y), y);
    Run_Polynomial_Smoothing(first);
    EXPECT_EQ(Values(Store().Profiles[1].y), five);
    EXPECT_EQ(Store().nperfiles, 3);

    // Not-a-number belongs in this list because it fails every ordered comparison, so a range test
    // that only looks for values too low or too high would let it pass.
    for (float bad : {0.0f, 250.5f, std::nanf("")}) {
        boxes.clear();
        // Profile 1 was of SUMM kind until now. It goes back to DATA so that the refusal is for
        // the window and not for the kind.
        Put_Profile(1, y, y);
        first.window = bad;
        Run_Fourier_Smoothing(first);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Incorrect value of parameter");  // the box drops trailing blanks
        EXPECT_EQ(Values(Store().Profiles[1].y), y);
    }
}

TEST_F(Tools_Test, NewSmoothedProfileAndItsEfficiencyFile) {
    const std::vector<float> y = Noisy(200, 2);
    Put_Profile(1, y, y);
    Store().nperfiles = 1;
    Smoothing_Request r;
    r.efficiency_file = true;
    // The request keeps its default window, which the comparison with the kernel below takes to be
    // 5, and by default adds a new profile instead of overwriting the first.
    Run_Fourier_Smoothing(r);
    ASSERT_TRUE(boxes.empty());
    ASSERT_EQ(Store().nperfiles, 2);
    const Diffraction_Pattern& sm = Store().Profiles[2];
    const Profile_Extras& e = Store().Extras[2];
    EXPECT_TRUE(Kind_Is(e, "SMOO"));
    EXPECT_EQ(e.filename, "<smoothing>");
    // The title is filled with blanks to a fixed 180 characters: 33 of text, then padding, of
    // which five blanks are compared here.
    EXPECT_EQ(sm.title.substr(0, 38), "Smoothing Fourier of profile1.dat     ");
    EXPECT_EQ(sm.title.size(), 180u);
    EXPECT_EQ(Values(Store().Profiles[1].y), y);
    Array<float, 1> k(200);
    for (int i = 1; i <= 200; ++i) k(i) = y[static_cast<std::size_t>(i - 1)];
    Fourier_Smooth_Kernel(k, 200, 5.0f);
    EXPECT_EQ(Values(sm.y), Values(k));

    const std::string text = console_test::Read_File(scratch.path() / "tervisk-2006.eff");
    // One record for each point: the number in 5 columns, then the shift and the efficiency in 14
    // columns each.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 200);
    EXPECT_EQ(text.substr(0, 19), "    1       0.00000");
    // Applied, the file divides the raw profile back to its smoothed copy.
    const std::vector<float> smoothed = Values(sm.y);
    std::string message;
    ASSERT_FALSE(Apply_Efficiency_File("tervisk-2006.eff", message)) << message;
    for (int i = 1; i <= 200; ++i)
        EXPECT_NEAR(Store().Profiles[1].y(i), smoothed[static_cast<std::size_t>(i - 1)],
                    2e-5 * smoothed[static_cast<std::size_t>(i - 1)])
            << i;
}

TEST_F(Tools_Test, SumsAveragesAndDifferences) {
    Put_Profile(1, {3, 1, 0}, {3, 1, 0});
    Put_Profile(2, {6, 2, 0}, {6, 2, 0});
    Put_Profile(3, {9, 3, 30}, {9, 3, 30}, "PRF");
    Put_Profile(4, {9, 3, 3}, {9, 3, 3});
    std::string message;
    // The second argument selects the average (1) or the sum (0). The PRF profile is passed over
    // and not counted, so the first point is (3 + 6 + 9) / 3 = 6; counting it would bring in its
    // 30 at the last point.
    ASSERT_FALSE(Sum_Profile_List({1, 2, 3, 4}, 1, message)) << message;
    ASSERT_EQ(Store().nperfiles, 5);
    const Diffraction_Pattern& avg = Store().Profiles[5];
    EXPECT_EQ(Values(avg.y), (std::vector<float>{6, 2, 1}));
    EXPECT_EQ(avg.ymax, 6.0f);
    EXPECT_EQ(avg.ymin, 1.0f);
    // The variance of an average is the sum of the variances over the square of the count: 18 /
    // 3^2 = 2.
    EXPECT_FLOAT_EQ(avg.sigma(1), 18.0f / 9.0f);
    EXPECT_EQ(Store().Extras[5].filename, "<Average>");
    EXPECT_TRUE(Kind_Is(Store().Extras[5], "AVER"));
    EXPECT_EQ(avg.title, "Average of profiles ");

    ASSERT_FALSE(Sum_Profile_List({1, 4}, 0, message));
    EXPECT_EQ(Values(Store().Profiles[6].y), (std::vector<float>{12, 4, 3}));
    EXPECT_EQ(Values(Store().Profiles[6].sigma), (std::vector<float>{12, 4, 3}));
    EXPECT_EQ(Store().Extras[6].filename, "<summation>");

    // Variances add in a difference too: a profile minus itself gives intensities of 0 but a
    // variance of 9 + 9 = 18 at the first point.
    ASSERT_FALSE(Subtract_Profile_Pair(4, 4, message));
    EXPECT_EQ(Values(Store().Profiles[7].y), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Values(Store().Profiles[7].sigma), (std::vector<float>{18, 6, 6}));
    EXPECT_TRUE(Kind_Is(Store().Extras[7], "DIFF"));
    EXPECT_EQ(Store().Profiles[7].title, "Difference of profiles: profile4.dat - profile4.dat");
    EXPECT_EQ(Difference_List_Entry(3), "    3. profile3.dat");
    Store().Extras[3].filename = "a_rather_long_file_name.dat";
    // The name is cut after 13 characters, which with the 7 of the number makes an entry of 20.
    EXPECT_EQ(Difference_List_Entry(3), "    3. a_rather_long");

    // Refusals leave the list as it was.
    struct Refusal {
        std::vector<int> rows;
        const char* text;
    };
    Put_Profile(8, {1, 2}, {1, 2});
    Put_Profile(9, {1, 2, 3}, {1, 2, 3});
    // The smallest step a float can take: positions have to agree exactly, not within a tolerance.
    Store().Profiles[9].x(2) = std::nextafter(Store().Profiles[9].x(2), 100.0f);
    // PRF rows are dropped before the count, so {3} reads as an empty selection and {2, 3} as a
    // single profile.
    const Refusal refusals[] = {
        {{}, "ERROR: No profile selected to make sum/average"},
        {{3}, "ERROR: No profile selected to make sum/average"},
        {{2, 3}, "ERROR: Only one profile selected to make sum/average"},
        {{1, 8}, "ERROR: The X step size of selected profiles are not equal"},
        {{1, 9}, "ERROR: The points of selected profiles are at different positions "},
    };
    for (const Refusal& r : refusals) {
        EXPECT_TRUE(Sum_Profile_List(r.rows, 0, message));
        EXPECT_EQ(message, r.text);
        EXPECT_EQ(Store().nperfiles, 9);
    }
    EXPECT_TRUE(Subtract_Profile_Pair(1, 3, message));
    EXPECT_EQ(message, "Difference operation in PRF file is not permitted");
    EXPECT_TRUE(Subtract_Profile_Pair(1, 8, message));
    EXPECT_EQ(message, "Size of selected profiles must be the same");
    EXPECT_TRUE(Subtract_Profile_Pair(9, 1, message));
    EXPECT_EQ(message, "X arrays of each profile are different");
    // Not-a-number differs even from itself, so the profile is refused against its own positions.
    Store().Profiles[9].x(2) = std::nanf("");
    EXPECT_TRUE(Subtract_Profile_Pair(9, 9, message));
    EXPECT_EQ(Store().nperfiles, 9);
}

// Poisson counts with their counts as variances: the results against their expectations
// give a reduced chi-square of one within its spread sqrt(2 / n).
TEST_F(Tools_Test, CombinedVariancesOnPoissonProfiles) {
    const int n = 4000;
    std::mt19937 gen(2024);
    std::vector<std::vector<float>> mean(3, std::vector<float>(n));
    for (int k = 0; k < 3; ++k) {
        std::vector<float> y(n);
        for (int i = 0; i < n; ++i) {
            // The lowest mean is 500 - 200 = 300, so counts stay well away from zero and can be
            // divided by as variances.
            mean[k][i] = 500.0f + 300.0f * k + 200.0f * std::sin(0.01f * i);
            y[i] = static_cast<float>(std::poisson_distribution<int>(mean[k][i])(gen));
        }
        Put_Profile(k + 1, y, y);
    }
    std::string message;
    // The three results land in slots 4, 5 and 6 in this order, and the checks below address them
    // by those numbers.
    ASSERT_FALSE(Sum_Profile_List({1, 2, 3}, 0, message));
    ASSERT_FALSE(Sum_Profile_List({1, 2, 3}, 1, message));
    ASSERT_FALSE(Subtract_Profile_Pair(3, 1, message));
    // Mean squared deviation in units of the variance the tool stored. The pattern counts from 1
    // and the means from 0, hence expect(i - 1).
    auto chi2 = [&](int k, auto expect) {
        const Diffraction_Pattern& p = Store().Profiles[k];
        double s = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double d = p.y(i) - expect(i - 1);
            s += d * d / p.sigma(i);
        }
        return s / n;
    };
    // About 0.022 for 4000 points, so four spreads accept 0.91 to 1.09. Variances wrong by a
    // factor such as 3 would fall far outside.
    const double spread = std::sqrt(2.0 / n);
    EXPECT_NEAR(chi2(4, [&](int i) { return mean[0][i] + mean[1][i] + mean[2][i]; }), 1.0,
                4 * spread);
    EXPECT_NEAR(chi2(5, [&](int i) { return (mean[0][i] + mean[1][i] + mean[2][i]) / 3.0; }),
                1.0, 4 * spread);
    EXPECT_NEAR(chi2(6, [&](int i) { return mean[2][i] - mean[0][i]; }), 1.0, 4 * spread);
    // The variances of the first profile alone, as copied, would make the sum's far too big.
    const Diffraction_Pattern& sum = Store().Profiles[4];
    double s1 = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double d = sum.y(i) - (mean[0][i - 1] + mean[1][i - 1] + mean[2][i - 1]);
        s1 += d * d / Store().Profiles[1].sigma(i);
    }
    // The sum's variance is about 500 + 800 + 1100 = 2400 against 500 for the first profile, a
    // ratio near 4.8. This shows that the check above can tell the two apart.
    EXPECT_GT(s1 / n, 3.0);
}

TEST_F(Tools_Test, EfficiencyFileReadingAndCorrection) {
    Put_Profile(1, {10, 20, 30, 40, 50}, {10, 20, 30, 40, 50});
    Put_Profile(2, {1, 2, 3}, {});
    // A record is the point number, a shift added to x and an efficiency that divides y. Point 2
    // thus moves from 10.05 to 10.55 and falls from 20 to 10, while points without a record stay
    // as they are.
    console_test::Write_File(scratch.path() / "two.eff", "    2       0.50000       2.00000\n");
    std::string message;
    ASSERT_FALSE(Apply_Efficiency_File("two.eff", message));
    const Diffraction_Pattern& p = Store().Profiles[1];
    EXPECT_EQ(Values(p.y), (std::vector<float>{10, 10, 30, 40, 50}));
    EXPECT_FLOAT_EQ(p.x(2), 10.55f);
    EXPECT_FLOAT_EQ(p.x(3), 10.10f);
    EXPECT_FLOAT_EQ(p.sigma(2), 5.0f);  // 20 / 2^2
    // The same file corrects every loaded profile: 2 / 2 = 1 at point 2 of the second.
    EXPECT_EQ(Values(Store().Profiles[2].y), (std::vector<float>{1, 1, 3}));

    // Small, zero and negative efficiencies count as one; values may spread over lines and be
    // separated by commas; the reading stops at the first unreadable value.
    Put_Profile(1, {10, 20, 30, 40, 50}, {10, 20, 30, 40, 50});
    Store().nperfiles = 1;
    // Record by record: 0.00005 counts as one, the words after the second record are skipped, the
    // third goes on over a line end, 0.0002 is large enough to be used, and the x ends the reading
    // so point 5 keeps its 50.
    console_test::Write_File(scratch.path() / "odd.eff",
                             "1 0 0.00005\n2,0,0 extra words\n3\n 0.0 -1\n4 0.0 0.0002\n"
                             "5 0.0 x\n");
    ASSERT_FALSE(Apply_Efficiency_File("odd.eff", message));
    EXPECT_EQ(Store().Profiles[1].y(1), 10.0f);
    EXPECT_EQ(Store().Profiles[1].y(2), 20.0f);
    EXPECT_EQ(Store().Profiles[1].y(3), 30.0f);
    EXPECT_FLOAT_EQ(Store().Profiles[1].y(4), 40.0f / 0.0002f);
    EXPECT_EQ(Store().Profiles[1].y(5), 50.0f);
    EXPECT_FLOAT_EQ(Store().Profiles[1].ymax, 40.0f / 0.0002f);

    // Only as many reads as the longest profile has points.
    std::vector<float> shift, eff;
    console_test::Write_File(scratch.path() / "long.eff", "1 0 2\n2 0 2\n3 0 2\n4 0 2\n9 0 2\n");
    // With three points allowed, the fourth record is not read and the 9, beyond the arrays, is
    // not reached. Element 0 of eff is unused, so there are four elements for three points.
    ASSERT_TRUE(Read_Efficiency_File("long.eff", 3, shift, eff, message));
    EXPECT_EQ(eff, (std::vector<float>{1, 2, 2, 2}));

    EXPECT_TRUE(Apply_Efficiency_File("absent.eff", message));
    EXPECT_EQ(message, "ERROR opening the file absent.eff");
    // nperfiles is still 1 from above, so the filled profile 2 does not count as having points.
    Put_Profile(1, {}, {});
    Store().Profiles[1].npts = 0;
    EXPECT_TRUE(Apply_Efficiency_File("two.eff", message));
    EXPECT_EQ(message, "ERROR zero points in profiles!");
}

// A number of an efficiency file written wrong is refused naming the word, the line and the
// file, and nothing is applied; a word that does not begin as a number ends the reading, as the
// file's design has it, the records before it applied.
TEST_F(Tools_Test, EfficiencyNumbersWrittenWrongAreRefused) {
    struct Case {
        std::string file;
        std::string said;  // "" when the file is read
    };
    for (const Case& c : {
             Case{"1 0 2\n2 0x10 2\n",
                  "The word 0x10 in line 2 of bad.eff is not a number: 2 0x10 2"},
             Case{"1 0 2\n2.5 0 2\n",
                  "The word 2.5 in line 2 of bad.eff is not an integer: 2.5 0 2"},
             Case{"1 0 2\n2 0 7e\n", "The word 7e in line 2 of bad.eff is not a number: 2 0 7e"},
             Case{"1 0 2\n2 0 nan\n", "The number nan in line 2 of bad.eff is not finite: 2 0 nan"},
             Case{"1 0 2\n2 0,5 2\n", "The word 0,5 in line 2 of bad.eff is not a number: 2 0,5 2"},
             Case{"1 0 2\n2 0\n-\n", "The word - in line 3 of bad.eff is not a number: -"},
             Case{"1 0 2\n0*2 0 2\n",
                  "The word 0*2 in line 2 of bad.eff is not an integer: 0*2 0 2"},
             // Read: commas, a repeat, a Fortran exponent, a null keeping the shift at 0, and
             // a line of words that ends the reading.
             Case{"1,0,2\n2 2*1.0D0\n3,,4.\nend of the list\n4 0 0x10\n", ""},
         }) {
        SCOPED_TRACE(c.file);
        Put_Profile(1, {10, 20, 30, 40}, {10, 20, 30, 40});
        Store().nperfiles = 1;
        console_test::Write_File(scratch.path() / "bad.eff", c.file);
        std::string message;
        const bool failed = Apply_Efficiency_File("bad.eff", message);
        EXPECT_EQ(failed, !c.said.empty());
        if (failed) {
            EXPECT_EQ(message, c.said);
            EXPECT_EQ(Values(Store().Profiles[1].y), (std::vector<float>{10, 20, 30, 40}));
        } else {
            // 10 / 2 = 5. The repeat 2*1.0D0 supplies both shift and efficiency, so point 2 keeps
            // 20 and moves to 11.05, and point 3 is 30 / 4 = 7.5. Reading ends at the words, so
            // the malformed last record is not met and 40 stays.
            EXPECT_EQ(Values(Store().Profiles[1].y), (std::vector<float>{5, 20, 7.5f, 40}));
            EXPECT_FLOAT_EQ(Store().Profiles[1].x(2), 11.05f);
            EXPECT_FLOAT_EQ(Store().Profiles[1].x(3), 10.10f);
        }
    }
}

// Every numeric field of an efficiency file, in one table: each damaged form refused with the
// file and the line and nothing applied, each valid form applied as its plain value.
TEST_F(Tools_Test, EveryNumberOfAnEfficiencyFileIsReadWholeOrRefused) {
    namespace inv = number_inventory;
    inv::Program p;
    p.job = {{"e.eff", "1 0.25 2.0\n2 0.0 1.0\n"}};
    // The profile is rebuilt on every run, since a correction changes it in place and would
    // otherwise build up from one trial file to the next.
    p.run = [] {
        Put_Profile(1, {10, 20}, {10, 20});
        Store().nperfiles = 1;
        inv::Outcome o;
        o.status = Apply_Efficiency_File("e.eff", o.said) ? 1 : 0;
        return o;
    };
    const std::vector<number_forms::Valid> positive = {{"1.234(5)", 1.234, true},
                                                       {".5", 0.5, false},
                                                       {"5.000000000000000000e-01", 0.5, false},
                                                       {"2.", 2.0, false},
                                                       {"1.E-1", 0.1, false}};
    const std::vector<std::string> word = {"abc"};
    // The braces mark the field under trial. Shift and efficiency are recovered from the corrected
    // profile, as x(1) - 10 and 10 / y(1); the point number has no such reading.
    const std::vector<inv::Field> fields = {
        {"e.eff", "{} 0.25 2.0", "1", inv::Integer, nullptr, nullptr, {}, word},
        {"e.eff",
         "1 {} 2.0",
         "0.25",
         inv::Plain,
         [] { return Store().Profiles[1].x(1) - 10.0; },
         nullptr,
         {},
         word},
        {"e.eff", "1 0.25 {}", "2.0", inv::Plain, [] { return 10.0 / Store().Profiles[1].y(1); },
         nullptr, positive, word},
    };
    inv::Check_Inventory(p, fields);
}

TEST_F(Tools_Test, MultiplyShiftAndSave) {
    Put_Profile(1, {100, 400, 200}, {100, 400, 200});
    Put_Profile(2, {5, 50, 8}, {5, 50, 8});
    std::vector<Multiply_Shift_Row> rows(2);
    std::string message;
    EXPECT_TRUE(Apply_Multiply_Shift(rows, message));
    EXPECT_EQ(message, "ERROR: No profile selected to multiply");
    // Fills in the multipliers that bring each maximum to 100: 100 / 400 = 0.25 and 100 / 50 = 2.
    // The profiles themselves are not touched.
    Normalize_Multipliers(rows, 100.0f);
    EXPECT_FLOAT_EQ(rows[0].multiplier, 0.25f);
    EXPECT_FLOAT_EQ(rows[1].multiplier, 2.0f);
    EXPECT_EQ(Store().Profiles[1].ymax, 400.0f);

    // Ticked, shift, multiplier. Intensities go up by 2 and variances by 2^2, so the first
    // variance becomes 400.
    rows[0] = {true, 0.1f, 2.0f};
    rows[1].ticked = false;
    ASSERT_FALSE(Apply_Multiply_Shift(rows, message));
    const Diffraction_Pattern& p = Store().Profiles[1];
    EXPECT_EQ(Values(p.y), (std::vector<float>{200, 800, 400}));
    EXPECT_EQ(Values(p.sigma), (std::vector<float>{400, 1600, 800}));
    EXPECT_EQ(p.ymin, 200.0f);
    EXPECT_EQ(p.ymax, 800.0f);
    EXPECT_FLOAT_EQ(p.x(1), 10.1f);
    EXPECT_EQ(Values(Store().Profiles[2].y), (std::vector<float>{5, 50, 8}));
    // Applied a second time on purpose: corrections accumulate, the shifts to 0.2 and the
    // multipliers to 4.
    ASSERT_FALSE(Apply_Multiply_Shift(rows, message));
    ASSERT_TRUE(Save_Shifts_Multipliers(2, message)) << message;
    // The file stores the reciprocal, 1 / 4 = 0.25, because an efficiency divides. The unticked
    // profile is written as no change, 0 and 1.
    EXPECT_EQ(console_test::Read_File(scratch.path() / "tervisk-2006.eff"),
              "    1       0.20000       0.25000\n    2       0.00000       1.00000\n");
}

// Profiles beyond the twentieth have their variances released by the openers: the tools treat
// them as absent.
TEST_F(Tools_Test, ReleasedVariancesAreAbsent) {
    for (int k = 1; k <= 25; ++k) Put_Profile(k, {1, 2, 3}, {1, 2, 3});
    for (int k = 21; k <= 25; ++k) quarnel::Release_Pattern_Arrays(Store().Profiles[k], "DATA");
    std::string message;
    // One operand without variances is enough to leave the result without them; the intensities
    // are still added.
    ASSERT_FALSE(Sum_Profile_List({1, 24}, 0, message));
    EXPECT_FALSE(Store().Profiles[26].sigma.allocated());
    EXPECT_EQ(Values(Store().Profiles[26].y), (std::vector<float>{2, 4, 6}));
    ASSERT_FALSE(Subtract_Profile_Pair(25, 2, message));
    EXPECT_FALSE(Store().Profiles[27].sigma.allocated());
    std::vector<Multiply_Shift_Row> rows(27);
    // Rows count from 0 and profiles from 1, so row 24 is profile 25.
    rows[24] = {true, 0.0f, 3.0f};
    ASSERT_FALSE(Apply_Multiply_Shift(rows, message));
    EXPECT_EQ(Values(Store().Profiles[25].y), (std::vector<float>{3, 6, 9}));
    EXPECT_FALSE(Store().Profiles[25].sigma.allocated());
    console_test::Write_File(scratch.path() / "e.eff", "1 0 2\n2 0 2\n3 0 2\n");
    ASSERT_FALSE(Apply_Efficiency_File("e.eff", message));
    // The tripled values 3, 6, 9 are halved. Profile 1 still has its variances, and there 1 / 2^2
    // = 0.25.
    EXPECT_EQ(Values(Store().Profiles[25].y), (std::vector<float>{1.5f, 3, 4.5f}));
    EXPECT_FLOAT_EQ(Store().Profiles[1].sigma(1), 0.25f);
}

// Every number of an efficiency file at the largest and smallest values its reader takes and just
// beyond: a file that is applied leaves the profile finite, a value beyond is refused with the
// file and the line and nothing applied.
TEST_F(Tools_Test, EveryNumberOfAnEfficiencyFileAtItsExtremesIsAppliedWholeOrRefused) {
    namespace inv = number_inventory;
    inv::Program p;
    p.job = {{"e.eff", "1 0.25 2.0\n2 0.0 1.0\n"}};
    p.run = [] {
        Put_Profile(1, {10, 20}, {10, 20});
        Store().nperfiles = 1;
        inv::Outcome o;
        o.status = Apply_Efficiency_File("e.eff", o.said) ? 1 : 0;
        // The profile as it stands after the file: finite, or the file refused.
        for (int i = 1; i <= 2; ++i)
            o.said += "point " + std::to_string(Store().Profiles[1].x(i)) + " " +
                      std::to_string(Store().Profiles[1].y(i)) + "\n";
        return o;
    };
    inv::Check_Extremes(p, inv::Every_Number(p, "e.eff"));
}

}  // namespace
