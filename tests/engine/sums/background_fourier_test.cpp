// The Fourier-filtered background: the radix-2 transforms against a direct sum, the filter's
// length and scaling, and the background update of a pattern: a smooth background under
// narrow peaks recovered from the residual, excluded regions worked out by hand, and an update
// that stays put once the background is right.

#include "engine/sums/background_fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engine/support/cycle_test_job.h"
#include "engine/storage/data_model.h"
#include "engine/sums/fourier_filter.h"
#include "support/console_files.h"

namespace {

using namespace engine;

constexpr double Two_Pi = 6.283185307179586;

std::vector<float> Random_Values(int n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v) x = u(g);
    return v;
}

// sum_k x(k) exp(sign 2 pi i j k / n), in double precision.
std::complex<double> Direct_Sum(const std::vector<std::complex<double>>& x, int j, int sign) {
    const int n = static_cast<int>(x.size());
    std::complex<double> s = 0.0;
    for (int k = 0; k < n; ++k) s += x[k] * std::polar(1.0, sign * Two_Pi * j * k / n);
    return s;
}

TEST(Fourier_Transforms, ComplexTransformIsTheDirectSumInBothDirections) {
    constexpr int N = 16;
    for (int direction : {1, -1}) {
        std::vector<float> d = Random_Values(2 * N, 7);
        std::vector<std::complex<double>> x(N);
        for (int k = 0; k < N; ++k) x[k] = {d[2 * k], d[2 * k + 1]};
        Complex_FFT(d, N, direction);
        for (int j = 0; j < N; ++j) {
            const auto e = Direct_Sum(x, j, direction);
            EXPECT_NEAR(d[2 * j], e.real(), 1e-5) << direction << " " << j;
            EXPECT_NEAR(d[2 * j + 1], e.imag(), 1e-5) << direction << " " << j;
        }
    }
}

TEST(Fourier_Transforms, RealTransformFillsThePackedSpectrumAndReturnsTimesHalfTheLength) {
    constexpr int n = 32;
    const std::vector<float> start = Random_Values(n, 11);
    std::vector<float> d = start;
    std::vector<std::complex<double>> x(start.begin(), start.end());
    Real_FFT(d, n, 1);
    EXPECT_NEAR(d[0], Direct_Sum(x, 0, 1).real(), 1e-5);
    EXPECT_NEAR(d[1], Direct_Sum(x, n / 2, 1).real(), 1e-5);
    for (int j = 1; j < n / 2; ++j) {
        const auto e = Direct_Sum(x, j, 1);
        EXPECT_NEAR(d[2 * j], e.real(), 1e-5) << j;
        EXPECT_NEAR(d[2 * j + 1], e.imag(), 1e-5) << j;
    }
    Real_FFT(d, n, -1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(d[i], start[i] * n / 2.0, 1e-5) << i;
}

TEST(Fourier_Transforms, FilterLengthAndItsLimit) {
    console_test::Console_Capture console;
    // 100 values and a window of 10 need 128 entries.
    std::vector<float> d(200, 1.0f);
    EXPECT_NO_THROW(Fourier_Filter(d, 100, 10.0f, 128));
    try {
        Fourier_Filter(d, 100, 10.0f, 127);
        ADD_FAILURE() << "a capacity of 127 did not stop the run";
    } catch (const Run_Stop& stop) {
        EXPECT_STREQ(stop.what(), " => Too many points for Fourier filtering!");
    }
    // A capacity beyond the vector is held to the vector.
    std::vector<float> short_one(100, 1.0f);
    EXPECT_THROW(Fourier_Filter(short_one, 100, 10.0f, 1000), Run_Stop);
}

TEST(Fourier_Transforms, WindowZeroKeepsTheDataAndAWideOneSmooths) {
    const std::vector<float> start = Random_Values(100, 3);
    std::vector<float> d = start;
    d.resize(128, 5.0f);
    Fourier_Filter(d, 100, 0.0f, 128);
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(d[i], start[i], 1e-5) << i;
    for (int i = 100; i < 128; ++i) EXPECT_NEAR(d[i], 0.0f, 1e-5) << i;
    // A constant over 512 points (padded by as many zeros) comes back as the constant away from
    // the ends; alternating noise on it is gone.
    std::vector<float> c(2048, 0.0f);
    for (int i = 0; i < 512; ++i) c[i] = 3.0f + (i % 2 == 0 ? 1.0f : -1.0f);
    Fourier_Filter(c, 1024, 20.0f, 2048);
    for (int i = 100; i < 412; ++i) EXPECT_NEAR(c[i], 3.0f, 0.05f) << i;
}

}  // namespace

namespace {

using namespace engine;

class Fourier_Background : public cycle_test::Cycle_Job {
  protected:
    // N points from 10 degrees in steps of `step`; Y = background + peaks, YC = the peaks.
    void Make(int points, float step, float window, float (*background)(float), bool peaks = true,
              float noise = 0.0f) {
        Prepare(1, std::max(points, 100), 40, 10, 8);
        std::mt19937 g(5);
        std::uniform_real_distribution<float> u(-noise, noise);
        auto& pb = Pattern_Block;
        auto& pa = Point_Arrays;
        pb.NPTS(1) = points;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = step;
        pb.Thmax(1) = 10.0f + (points - 1) * step;
        pb.Constant_Step(1) = 1;
        pb.Nba(1) = 2;
        pb.Nba_Sign(1) = -1;
        pb.Fourier_Filtering_Window(1) = window;
        for (int i = 1; i <= points; ++i) {
            const float x = 10.0f + (i - 1) * step;
            pa.TXV(i, 1) = x;
            float bragg = 0.0f;
            if (peaks)
                for (float p = 14.0f; p < pb.Thmax(1); p += 3.7f) {
                    const float u = (x - p) / 0.08f;
                    bragg += 800.0f * std::exp(-2.7725887f * u * u);
                }
            pa.YC(i, 1) = bragg;
            pa.Y(i, 1) = bragg + background(x) + u(g);
            pa.BK(i, 1) = 0.0f;
        }
    }
    int Size() const {
        return 4 * (static_cast<int>(std::lround(Pattern_Block.Fourier_Filtering_Window(1))) +
                    Pattern_Block.NPTS(1));
    }
};

float Smooth(float x) {
    return 300.0f * std::exp(-(x - 10.0f) / 15.0f) + 60.0f + 20.0f * std::sin(x / 9.0f);
}

float Flat(float) {
    return 100.0f;
}

// Under peaks that the calculation matches, the residual is the background with noise of
// +-10 counts from point to point; the window spans many points, so the update takes the smooth
// part: away from the ends, where the padding pulls it down, the background comes out within
// 1 % and a count of smoothed noise. A second update changes it little, where adding twice the
// filtered residual would swing it past its level by the whole amount.
TEST_F(Fourier_Background, SmoothBackgroundUnderPeaksIsRecoveredAndStays) {
    Make(3000, 0.02f, 150.0f, Smooth, true, 10.0f);
    Calc_Fourier_Background(1, Size());
    std::vector<float> first(3001);
    for (int i = 300; i <= 2700; ++i) {
        const float x = Point_Arrays.TXV(i, 1);
        first[i] = Point_Arrays.BK(i, 1);
        EXPECT_NEAR(first[i], Smooth(x), 0.01f * Smooth(x) + 1.0f) << x;
    }
    Calc_Fourier_Background(1, Size());
    for (int i = 300; i <= 2700; ++i) {
        const float truth = Smooth(Point_Arrays.TXV(i, 1));
        EXPECT_NEAR(Point_Arrays.BK(i, 1), first[i], 0.005f * truth) << i;
        EXPECT_NEAR(Point_Arrays.BK(i, 1), truth, 0.01f * truth + 1.0f) << i;
    }
}

TEST_F(Fourier_Background, ZeroResidualLeavesTheBackground) {
    Make(500, 0.02f, 40.0f, Flat);
    for (int i = 1; i <= 500; ++i) Point_Arrays.BK(i, 1) = Flat(0.0f);
    Calc_Fourier_Background(1, Size());
    for (int i = 1; i <= 500; ++i) EXPECT_NEAR(Point_Arrays.BK(i, 1), 100.0f, 1e-4f) << i;
}

// With a window of 0 the filter hands the residual back unchanged, so BK becomes Y - YC except
// in the excluded points. Ten points from 10 degrees in steps of 1: the region [12.4, 14.6]
// covers points trunc(2.4 + 1.5) = 3 to trunc(4.6 + 1.5) = 6; a region wholly below the
// pattern is skipped; [16.6, 40] (points 8 on) reaches the last point and ends the scan, so the
// region
// [10, 11] after it zeroes nothing.
TEST_F(Fourier_Background, ExcludedRegionsByHand) {
    Make(10, 1.0f, 0.0f, Flat, false);
    auto& pb = Pattern_Block;
    pb.Nex(1) = 4;
    const float regions[4][2] = {{1.0f, 5.0f}, {12.4f, 14.6f}, {16.6f, 40.0f}, {10.0f, 11.0f}};
    for (int r = 1; r <= 4; ++r) pb.Excl_Low(r, 1) = regions[r - 1][0];
    for (int r = 1; r <= 4; ++r) pb.Excl_High(r, 1) = regions[r - 1][1];
    Calc_Fourier_Background(1, Size());
    const float expected[10] = {100, 100, 0, 0, 0, 0, 100, 0, 0, 0};
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(Point_Arrays.BK(i, 1), expected[i - 1], 1e-4f) << i;

    // Variable steps: the regions' limits are bracketed among the abscissae, 10, 11, 13, 16,
    // 20, ...: [12, 17] holds the points 13 and 16 and starts from the bracket of 12, point 2.
    Make(10, 1.0f, 0.0f, Flat, false);
    pb.Constant_Step(1) = 0;
    for (int i = 1; i <= 10; ++i) Point_Arrays.TXV(i, 1) = 10.0f + (i - 1) * i / 2.0f;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 12.0f;
    pb.Excl_High(1, 1) = 17.0f;
    Calc_Fourier_Background(1, Size());
    const float bracketed[10] = {100, 0, 0, 0, 100, 100, 100, 100, 100, 100};
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(Point_Arrays.BK(i, 1), bracketed[i - 1], 1e-4f) << i;
}

}  // namespace
