/*
 * Tests the in-place 3-D map transform, first for refused arguments, then against closed-form
 * results, then against a slow direct transform in double precision. Direction +1 is an unscaled
 * sum with a positive exponent, and direction -1 uses the negative exponent and divides by the
 * number of points. The expected values and tolerances all depend on that asymmetry. Random inputs
 * come from fixed seeds, and the comparison with the direct transform is repeated on each vector
 * path.
 */
#include "numerics/fft_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "support/vector_paths.h"

using namespace quarnel;
using marlinde_test::For_Each_Vector_Path;

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;
constexpr double Pi = 3.14159265358979323846;

Array<cf, 3> random_map(int l1, int l2, int l3, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Array<cf, 3> a(l1, l2, l3);
    for (cf& z : a) z = cf(u(gen), u(gen));
    return a;
}

// Separable direct 3-D DFT in double precision with exp(sign 2 pi i ...), unscaled.
std::vector<cd> direct_dft3(const Array<cf, 3>& a, int sign) {
    // extent() numbers dimensions from 1, while l and ax count from 0.
    const int l[3] = {a.extent(1), a.extent(2), a.extent(3)};
    std::vector<cd> v(a.begin(), a.end());
    // inner is the distance between neighbours along the current axis. For 8 x 64 x 16 it runs 1,
    // 8, 512 while outer runs 1024, 16, 1.
    std::ptrdiff_t inner = 1;
    for (int ax = 0; ax < 3; ++ax) {
        const int n = l[ax];
        const std::ptrdiff_t outer = static_cast<std::ptrdiff_t>(v.size()) / (inner * n);
        std::vector<cd> line(n);
        for (std::ptrdiff_t b = 0; b < outer; ++b)
            for (std::ptrdiff_t i = 0; i < inner; ++i) {
                // Start of one line along the axis: i picks the position within a block of inner *
                // n elements and b picks the block.
                const std::ptrdiff_t base = i + b * inner * n;
                for (int k = 0; k < n; ++k) {
                    cd s;
                    // Reducing x * k modulo n leaves the root of unity unchanged but keeps the
                    // angle within one turn, where it is more accurate.
                    for (int x = 0; x < n; ++x)
                        s += v[base + x * inner] *
                             std::polar(1.0, sign * 2 * Pi * ((x * k) % n) / n);
                    line[k] = s;
                }
                // Results go back only after the whole line is done, since each sum reads all the
                // original values of that line.
                for (int k = 0; k < n; ++k) v[base + k * inner] = line[k];
            }
        inner *= n;
    }
    return v;
}

// The error is absolute, so callers scale their tolerance to the size of the expected values. Both
// sides are compared in storage order.
double max_error(const Array<cf, 3>& got, const std::vector<cd>& want) {
    double e = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i)
        e = std::max(e, std::abs(cd(got.data()[i]) - want[i]));
    return e;
}

}  // namespace

TEST(FFT3DMap, RejectsLengthsThatAreNotAllowedPowersOfTwo) {
    // 12 is not a power of two; 4 and 1 are, yet are refused as well. With length 0 the map is
    // empty and only the error code is tested.
    for (auto [l1, l2, l3] : {std::tuple{4, 8, 8}, {8, 12, 8}, {8, 8, 1}, {0, 8, 8}}) {
        Array<cf, 3> a = random_map(l1, l2, l3, 1u);
        const Array<cf, 3> before = a;
        int error = 0;
        FFT_3D_Map(a, -1, error);
        EXPECT_EQ(error, 1);
        for (int i = 0; i < a.size(); ++i) EXPECT_EQ(a.data()[i], before.data()[i]);
    }
    // Direction 0 only checks; a direction of magnitude 2 or more is refused.
    Array<cf, 3> a = random_map(8, 8, 8, 2u);
    const Array<cf, 3> before = a;
    int error = -1;
    FFT_3D_Map(a, 0, error);
    EXPECT_EQ(error, 0);
    FFT_3D_Map(a, 2, error);
    EXPECT_EQ(error, 2);
    // One comparison covers both calls, as neither the check nor the refusal may alter the map.
    for (int i = 0; i < a.size(); ++i) EXPECT_EQ(a.data()[i], before.data()[i]);
}

TEST(FFT3DMap, ImpulseAndConstantMaps) {
    Array<cf, 3> a(8, 16, 32);
    // The impulse relies on the other elements being zero after construction.
    a(1, 1, 1) = cf(1, 0);
    int error = -1;
    FFT_3D_Map(a, +1, error);
    EXPECT_EQ(error, 0);
    for (const cf& z : a) EXPECT_NEAR(std::abs(z - cf(1, 0)), 0.0, 1e-6);
    // Direction -1 of the constant 1 gives 1 at the origin and 0 elsewhere.
    FFT_3D_Map(a, -1, error);
    EXPECT_NEAR(std::abs(a(1, 1, 1) - cf(1, 0)), 0.0, 1e-6);
    // Offset 0 is the origin (1, 1, 1), so the loop starts at 1.
    for (int i = 1; i < a.size(); ++i) EXPECT_NEAR(std::abs(a.data()[i]), 0.0, 1e-6);

    Array<cf, 3> c(8, 8, 8);
    c.fill(cf(0.5f, 2.0f));
    FFT_3D_Map(c, +1, error);
    // An unscaled sum over 8 * 8 * 8 equal values gives 512 times the constant at the origin.
    EXPECT_NEAR(std::abs(c(1, 1, 1) - 512.0f * cf(0.5f, 2.0f)), 0.0, 1e-3);
    for (int i = 1; i < c.size(); ++i) EXPECT_NEAR(std::abs(c.data()[i]), 0.0, 1e-3);

    Array<cf, 3> d(8, 8, 16);
    d(1, 1, 1) = cf(1, 0);
    FFT_3D_Map(d, -1, error);
    // 8 * 8 * 16 = 1024 points, so direction -1 spreads the unit impulse as 1/1024.
    for (const cf& z : d) EXPECT_NEAR(std::abs(z - cf(1.0f / 1024, 0)), 0.0, 1e-8);
}

TEST(FFT3DMap, SingleStructureFactorGivesAPlaneWave) {
    // F at h = (1, 0, 0) with direction -1: F exp(-2 pi i x1 / L1) / (L1 L2 L3). Indices from 0.
    Array<cf, 3> a(std::array<Bounds, 3>{Bounds{0, 15}, Bounds{0, 7}, Bounds{0, 7}});
    const cf f(2.0f, -1.0f);
    a(1, 0, 0) = f;
    int error = -1;
    FFT_3D_Map(a, -1, error);
    ASSERT_EQ(error, 0);
    for (int x3 = 0; x3 < 8; ++x3)
        for (int x2 = 0; x2 < 8; ++x2)
            for (int x1 = 0; x1 < 16; ++x1) {
                // At x1 = 4 the factor is -i, so the value is (2 - i)(-i) / 1024 = (-1 - 2i) /
                // 1024, for every x2 and x3.
                const cd want = cd(f) * std::polar(1.0, -2 * Pi * x1 / 16) / 1024.0;
                EXPECT_NEAR(std::abs(cd(a(x1, x2, x3)) - want), 0.0, 1e-7);
            }
}

TEST(FFT3DMap, MatchesDirectTransformForMixedExponents) {
    For_Each_Vector_Path([] {
        for (auto [l1, l2, l3] :
             {std::tuple{8, 8, 8}, {8, 64, 16}, {32, 16, 8}, {128, 8, 8}, {16, 32, 64}}) {
            const Array<cf, 3> a = random_map(l1, l2, l3, 10u + l1 + l2);
            const double n = static_cast<double>(a.size());
            Array<cf, 3> p = a;
            int error = -1;
            FFT_3D_Map(p, +1, error);
            ASSERT_EQ(error, 0);
            // Sums of n random terms grow like sqrt(n). For 8 x 8 x 8 that is about 22.6, and with
            // log2(n) = 9 the tolerance is about 4.1e-4.
            const double scale = std::sqrt(n);  // rms size of the transformed values
            EXPECT_LT(max_error(p, direct_dft3(a, +1)), 2e-6 * scale * std::log2(n))
                << l1 << l2 << l3;

            Array<cf, 3> m = a;
            FFT_3D_Map(m, -1, error);
            std::vector<cd> want = direct_dft3(a, -1);
            for (cd& z : want) z /= n;
            // Dividing by n turns a size of sqrt(n) into 1/sqrt(n), hence the division by scale
            // here.
            EXPECT_LT(max_error(m, want), 2e-6 / scale * std::log2(n)) << l1 << l2 << l3;

            // +1 then -1 returns the map.
            FFT_3D_Map(p, -1, error);
            // p still holds the +1 result until the call above, and the round trip returns to
            // values of order 1, so this tolerance has no scale factor.
            std::vector<cd> orig(a.begin(), a.end());
            EXPECT_LT(max_error(p, orig), 2e-6 * std::log2(n)) << l1 << l2 << l3;
        }
    });
}
