// The transforms of the benchmark sizes against FFTW in single precision, forward and inverse,
// on every vector path: a power of two, a length of mixed radices, a prime, the 64^3 map and
// real data on a 1000 x 1000 grid. Built with FFTW only where CMake finds it.
#if defined(MARLINDE_HAVE_FFTW)

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "numerics/fft.h"
#include "numerics/fft_map.h"
#include "support/vector_paths.h"

using namespace quarnel;
using marlinde_test::For_Each_Vector_Path;

namespace {

using cf = std::complex<float>;

// A fixed seed makes each run use the same points. Real data takes one draw per point and complex
// data two, so the same seed gives different real parts in the two cases.
std::vector<cf> random_points(std::size_t n, bool real, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<cf> a(n);
    for (cf& z : a) {
        const float re = u(gen);
        z = cf(re, real ? 0.0f : u(gen));
    }
    return a;
}

// FFTW's unscaled transform (dims with the contiguous one first, as the library counts them)
// times scale.
std::vector<cf> fftw(const std::vector<cf>& x, std::vector<int> dims, int sign, float scale) {
    // The plan below works in place, so the transform runs on a copy and x stays usable for the
    // opposite direction.
    std::vector<cf> y = x;
    // FFTW expects the slowest-varying dimension first, hence the reversal. The calls here pass
    // equal lengths, but unequal ones would be misread without it.
    std::reverse(dims.begin(), dims.end());
    // std::complex<float> has the layout of two adjacent floats, the same as fftwf_complex, which
    // permits this cast.
    auto* p = reinterpret_cast<fftwf_complex*>(y.data());
    // FFTW_ESTIMATE plans without overwriting the arrays; a measuring plan would destroy the
    // points already copied into y.
    fftwf_plan plan =
        fftwf_plan_dft(static_cast<int>(dims.size()), dims.data(), p, p, sign, FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    for (cf& z : y) z *= scale;
    return y;
}

// Largest deviation relative to the largest coefficient.
template <class Range>
double deviation(const Range& got, const std::vector<cf>& want) {
    // The range must yield at least as many values as want, in the same storage order. An all-zero
    // want would give 0/0 or a division by zero, so the reference needs a nonzero coefficient.
    double worst = 0.0, largest = 0.0;
    auto g = got.begin();
    for (const cf& w : want) {
        worst = std::max(worst, static_cast<double>(std::abs(*g++ - w)));
        largest = std::max(largest, static_cast<double>(std::abs(w)));
    }
    return worst / largest;
}

}  // namespace

TEST(FFTAgainstFFTW, LinesOfBenchmarkLengths) {
    For_Each_Vector_Path([] {
        // The lengths are 65536, 15120, the prime 10007 and 10002, whose largest prime factor is
        // 1667.
        for (int n : {1 << 16, 3 * 5 * 7 * 9 * 16, 10007, 2 * 3 * 1667}) {
            const std::vector<cf> x = random_points(static_cast<std::size_t>(n), false, 7u + n);
            Array<cf, 1> a(n);
            std::copy(x.begin(), x.end(), a.begin());
            // FFT_1D_Complex scales by 1/sqrt(n) in both directions, 1/256 for n = 65536, so the
            // same factor serves both comparisons.
            const float s = 1.0f / std::sqrt(static_cast<float>(n));
            EXPECT_LT(deviation(FFT_1D_Complex(a), fftw(x, {n}, FFTW_FORWARD, s)), 1e-5) << n;
            EXPECT_LT(
                deviation(FFT_1D_Complex(a, std::nullopt, true), fftw(x, {n}, FFTW_BACKWARD, s)),
                1e-5)
                << n;
            // The radix-2 routine takes powers of two only and scales differently: nothing
            // forward, the whole 1/n on the inverse.
            if (n == 1 << 16) {
                Array<cf, 1> r = a;
                FFT_Radix2_InPlace(r);
                EXPECT_LT(deviation(r, fftw(x, {n}, FFTW_FORWARD, 1.0f)), 1e-5);
                // The forward call overwrote r, so the inverse starts again from the input.
                r = a;
                FFT_Radix2_InPlace(r, "INV");
                EXPECT_LT(deviation(r, fftw(x, {n}, FFTW_BACKWARD, 1.0f / n)), 1e-5);
            }
        }
    });
}

TEST(FFTAgainstFFTW, MapAndRealGrid) {
    For_Each_Vector_Path([] {
        const int l = 64;
        const std::vector<cf> x = random_points(static_cast<std::size_t>(l) * l * l, false, 3u);
        Array<cf, 3> map(l, l, l);
        std::copy(x.begin(), x.end(), map.begin());
        Array<cf, 3> m = map;
        // Starting at -1 means the 0 expected below has to be written by the call.
        int error = -1;
        FFT_3D_Map(m, -1, error);
        ASSERT_EQ(error, 0);
        // Direction -1 has FFTW's forward sign and carries the full factor 1/64^3 = 1/262144;
        // direction +1 is unscaled.
        EXPECT_LT(deviation(m, fftw(x, {l, l, l}, FFTW_FORWARD, 1.0f / (l * l * l))), 1e-5);
        m = map;
        FFT_3D_Map(m, +1, error);
        EXPECT_LT(deviation(m, fftw(x, {l, l, l}, FFTW_BACKWARD, 1.0f)), 1e-5);

        const int g = 1000;
        const std::vector<cf> y = random_points(static_cast<std::size_t>(g) * g, true, 5u);
        Array<cf, 2> grid(g, g);
        std::copy(y.begin(), y.end(), grid.begin());
        // 1/sqrt(g * g) = 1/g, the two-dimensional form of the symmetric scaling.
        const float s = 1.0f / g;
        EXPECT_LT(deviation(FFT_2D_Complex(grid), fftw(y, {g, g}, FFTW_FORWARD, s)), 1e-5);
        EXPECT_LT(
            deviation(FFT_2D_Complex(grid, std::nullopt, true), fftw(y, {g, g}, FFTW_BACKWARD, s)),
            1e-5);
    });
}

#endif
