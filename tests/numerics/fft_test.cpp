#include "numerics/fft.h"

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

Array<cf, 1> random_line(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Array<cf, 1> a(n);
    for (int i = 1; i <= n; ++i) a(i) = cf(u(gen), u(gen));
    return a;
}

// Direct DFT in double precision: sum over j of x(j) exp(sign 2 pi i j k / n).
std::vector<cd> direct_dft(const std::vector<cd>& x, int sign) {
    const int n = static_cast<int>(x.size());
    std::vector<cd> root(n);
    for (int t = 0; t < n; ++t) root[t] = std::polar(1.0, sign * 2.0 * Pi * t / n);
    std::vector<cd> y(n);
    for (int k = 0; k < n; ++k) {
        cd s;
        for (int j = 0; j < n; ++j) s += x[j] * root[(static_cast<long long>(j) * k) % n];
        y[k] = s;
    }
    return y;
}

std::vector<cd> to_double(const Array<cf, 1>& a) {
    std::vector<cd> v;
    for (const cf& z : a) v.emplace_back(z.real(), z.imag());
    return v;
}

// Largest deviation relative to the root-mean-square size of the expected values.
double relative_error(const Array<cf, 1>& got, const std::vector<cd>& want) {
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const cd g(got.data()[i].real(), got.data()[i].imag());
        num = std::max(num, std::abs(g - want[i]));
        den += std::norm(want[i]);
    }
    return num / std::sqrt(den / static_cast<double>(want.size()));
}

}  // namespace

TEST(Radix2, MatchesDirectTransformAndParseval) {
    For_Each_Vector_Path([] {
        for (int n : {2, 4, 8, 16, 32, 64, 256, 1024, 4096}) {
            const Array<cf, 1> x = random_line(n, 7u + n);
            Array<cf, 1> y = x;
            int status = -1;
            FFT_Radix2_InPlace(y, std::nullopt, &status);
            EXPECT_EQ(status, 0);
            EXPECT_LT(relative_error(y, direct_dft(to_double(x), -1)), 2e-6 * std::log2(n)) << n;
            double ex = 0.0, ey = 0.0;
            for (int i = 1; i <= n; ++i) ex += std::norm(x(i)), ey += std::norm(y(i));
            EXPECT_NEAR(ey / (n * ex), 1.0, 1e-5) << n;

            // Inverse scales by 1/n and uses the positive exponent.
            const Array<cf, 1> back = FFT_Radix2(y, "INV");
            std::vector<cd> want = to_double(x);
            EXPECT_LT(relative_error(back, want), 2e-6 * std::log2(n)) << n;
        }
    });
}

TEST(Radix2, BadLengthsGiveStatusOneAndLeaveData) {
    for (int n : {0, 1, 3, 6, 12, 100}) {
        const Array<cf, 1> x = random_line(n, 3u);
        Array<cf, 1> y = x;
        int status = 0;
        FFT_Radix2_InPlace(y, std::nullopt, &status);
        EXPECT_EQ(status, 1) << n;
        for (int i = 1; i <= n; ++i) EXPECT_EQ(y(i), x(i));
        // Without status, and as a copy, the data is returned unchanged as well.
        FFT_Radix2_InPlace(y);
        const Array<cf, 1> z = FFT_Radix2(x);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(y(i), x(i));
            EXPECT_EQ(z(i), x(i));
        }
    }
}

TEST(Radix2, SmallCasesAndModeText) {
    Array<cf, 1> two{cf(1, 2), cf(3, -1)};
    FFT_Radix2_InPlace(two);
    EXPECT_EQ(two(1), cf(4, 1));
    EXPECT_EQ(two(2), cf(-2, 3));

    Array<cf, 1> impulse(16);
    impulse(1) = cf(1, 0);
    const Array<cf, 1> ones = FFT_Radix2(impulse);
    for (const cf& z : ones) EXPECT_EQ(z, cf(1, 0));
    const Array<cf, 1> back = FFT_Radix2(ones, "INV   ");
    for (int i = 1; i <= 16; ++i) EXPECT_NEAR(std::abs(back(i) - impulse(i)), 0.0, 1e-7);

    // The mode text is compared with case: "inv" is the forward transform.
    Array<cf, 1> x = random_line(8, 11u);
    const Array<cf, 1> fwd = FFT_Radix2(x);
    const Array<cf, 1> lower = FFT_Radix2(x, "inv");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(lower(i), fwd(i));
    // A shift by one point multiplies X(k) by exp(-2 pi i k / n): the forward sign.
    Array<cf, 1> e(8);
    e(2) = cf(1, 0);
    const Array<cf, 1> E = FFT_Radix2(e);
    EXPECT_NEAR(E(3).real(), 0.0, 1e-6);
    EXPECT_NEAR(E(3).imag(), -1.0, 1e-6);
}

TEST(MixedRadix, MatchesDirectTransformForAwkwardLengths) {
    For_Each_Vector_Path([] {
        for (int n : {2,   3,   4,   5,   6,   7,   8,   9,    11,   12,   16,   18,   24,  25,
                      27,  32,  36,  45,  48,  49,  60,  64,   67,   72,   97,   100,  120, 121,
                      128, 194, 210, 243, 360, 393, 512, 1000, 1009, 1028, 2048, 2187, 2310}) {
            const Array<cf, 1> x = random_line(n, 100u + n);
            Array<cf, 1> y = x;
            int status = -1;
            FFT_Mixed_Radix(y, Array<int, 1>{n}, std::nullopt, std::nullopt, &status);
            EXPECT_EQ(status, 0);
            std::vector<cd> want = direct_dft(to_double(x), -1);
            for (cd& z : want) z /= std::sqrt(static_cast<double>(n));
            EXPECT_LT(relative_error(y, want), 5e-6 * std::log2(n) + 1e-6 * std::sqrt(n)) << n;
            // Inverse after forward returns the data.
            FFT_Mixed_Radix(y, Array<int, 1>{n}, std::nullopt, true);
            EXPECT_LT(relative_error(y, to_double(x)), 5e-6 * std::log2(n) + 1e-6 * std::sqrt(n))
                << n;
        }
    });
}

// A dimension of prime length between others: each line along it transformed, in either
// direction, as the direct transform gives it.
TEST(MixedRadix, LargePrimeLengthAmongOtherDimensions) {
    For_Each_Vector_Path([] {
        const int n1 = 3, n2 = 101, n3 = 2;
        std::mt19937 gen(17);
        std::uniform_real_distribution<float> u(-1, 1);
        Array<cf, 3> a(n1, n2, n3);
        for (cf& z : a) z = cf(u(gen), u(gen));
        for (bool inverse : {false, true}) {
            Array<cf, 3> b = a;
            FFT_Mixed_Radix(b, Array<int, 1>{n1, n2, n3}, Array<int, 1>{2}, inverse);
            for (int i = 1; i <= n1; ++i)
                for (int k = 1; k <= n3; ++k) {
                    std::vector<cd> x;
                    Array<cf, 1> got(n2);
                    for (int j = 1; j <= n2; ++j) {
                        x.emplace_back(a(i, j, k).real(), a(i, j, k).imag());
                        got(j) = b(i, j, k);
                    }
                    std::vector<cd> want = direct_dft(x, inverse ? +1 : -1);
                    for (cd& z : want) z /= std::sqrt(static_cast<double>(n2));
                    EXPECT_LT(relative_error(got, want), 2e-6) << i << " " << k << " " << inverse;
                }
        }
    });
}

// Both dimensions of grids whose lines fill the vector lanes in every way: groups left part
// full, blocks of adjacent lines, fewer lines than lanes along a long dimension (split into a
// matrix, contiguous or strided) and lines of a prime length above the butterflies.
TEST(MixedRadix, TwoDimensionalGridsMatchTheSeparableDirectTransform) {
    For_Each_Vector_Path([] {
        for (auto [n1, n2] : {std::pair{37, 40}, {64, 12}, {5, 300}, {128, 3}, {67, 9}, {9, 67}}) {
            std::mt19937 gen(static_cast<unsigned>(n1 * 1000 + n2));
            std::uniform_real_distribution<float> u(-1, 1);
            Array<cf, 2> a(n1, n2);
            for (cf& z : a) z = cf(u(gen), u(gen));
            for (bool inverse : {false, true}) {
                // The direct transform along dimension 1, then along dimension 2.
                std::vector<cd> want(a.begin(), a.end());
                for (int j = 0; j < n2; ++j) {
                    std::vector<cd> line(want.begin() + j * n1, want.begin() + (j + 1) * n1);
                    line = direct_dft(line, inverse ? 1 : -1);
                    std::copy(line.begin(), line.end(), want.begin() + j * n1);
                }
                for (int i = 0; i < n1; ++i) {
                    std::vector<cd> line;
                    for (int j = 0; j < n2; ++j) line.push_back(want[i + j * n1]);
                    line = direct_dft(line, inverse ? 1 : -1);
                    for (int j = 0; j < n2; ++j) want[i + j * n1] = line[j];
                }
                for (cd& z : want) z /= std::sqrt(static_cast<double>(n1) * n2);
                const Array<cf, 2> b = FFT_2D_Complex(a, std::nullopt, inverse);
                EXPECT_EQ(FFT_Status, 0);
                Array<cf, 1> got(n1 * n2);
                std::copy(b.begin(), b.end(), got.begin());
                EXPECT_LT(relative_error(got, want), 1e-5)
                    << n1 << " x " << n2 << " inverse " << inverse;
            }
        }
    });
}

TEST(MixedRadix, InverseUsesPositiveExponentAndConstantsConcentrate) {
    const int n = 30;
    const Array<cf, 1> x = random_line(n, 5u);
    Array<cf, 1> y = x;
    FFT_Mixed_Radix(y, Array<int, 1>{n}, std::nullopt, true);
    std::vector<cd> want = direct_dft(to_double(x), +1);
    for (cd& z : want) z /= std::sqrt(static_cast<double>(n));
    EXPECT_LT(relative_error(y, want), 1e-5);

    Array<cf, 1> c(n);
    c.fill(cf(2.0f, -1.0f));
    FFT_Mixed_Radix(c, Array<int, 1>{n});
    EXPECT_NEAR(std::abs(c(1) - cf(2.0f, -1.0f) * std::sqrt(30.0f)), 0.0, 1e-5);
    for (int i = 2; i <= n; ++i) EXPECT_NEAR(std::abs(c(i)), 0.0, 1e-5);
}

TEST(MixedRadix, SelectedDimensionsOfAnArray) {
    // Only dimension 2 of a 4 x 6 array: every row i is transformed along j, scaled by 1/sqrt(6).
    Array<cf, 2> a(4, 6);
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> u(-1, 1);
    for (cf& z : a) z = cf(u(gen), u(gen));
    Array<cf, 2> b = a;
    FFT_Mixed_Radix(b, Array<int, 1>{4, 6}, Array<int, 1>{2});
    for (int i = 1; i <= 4; ++i) {
        std::vector<cd> row;
        for (int j = 1; j <= 6; ++j) row.emplace_back(a(i, j).real(), a(i, j).imag());
        const std::vector<cd> want = direct_dft(row, -1);
        for (int k = 1; k <= 6; ++k) {
            const cd g(b(i, k).real(), b(i, k).imag());
            EXPECT_NEAR(std::abs(g - want[k - 1] / std::sqrt(6.0)), 0.0, 1e-5);
        }
    }
    // Both dimensions in either order equal the separable 2-D transform.
    Array<cf, 2> c = a, d = a;
    FFT_Mixed_Radix(c, Array<int, 1>{4, 6});
    FFT_Mixed_Radix(d, Array<int, 1>{4, 6}, Array<int, 1>{2, 1});
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= 6; ++k) {
            cd s;
            for (int p = 1; p <= 4; ++p)
                for (int q = 1; q <= 6; ++q) {
                    const double ang =
                        -2 * Pi * ((i - 1) * (p - 1) / 4.0 + (k - 1) * (q - 1) / 6.0);
                    s += cd(a(p, q).real(), a(p, q).imag()) * cd(std::cos(ang), std::sin(ang));
                }
            s /= std::sqrt(24.0);
            EXPECT_NEAR(std::abs(cd(c(i, k).real(), c(i, k).imag()) - s), 0.0, 1e-5);
            EXPECT_NEAR(std::abs(cd(d(i, k).real(), d(i, k).imag()) - s), 0.0, 1e-5);
        }
}

TEST(MixedRadix, LengthOneDimensionsAndStridedViews) {
    // A dimension of length 1 is not transformed and does not count in the scaling.
    Array<cf, 3> a(1, 8, 1);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(-1, 1);
    for (cf& z : a) z = cf(u(gen), u(gen));
    Array<cf, 3> b = a;
    FFT_Mixed_Radix(b, Array<int, 1>{1, 8, 1});
    Array<cf, 1> line(8);
    for (int j = 1; j <= 8; ++j) line(j) = a(1, j, 1);
    FFT_Mixed_Radix(line, Array<int, 1>{8});
    for (int j = 1; j <= 8; ++j) EXPECT_NEAR(std::abs(b(1, j, 1) - line(j)), 0.0, 1e-6);

    // Every second element of a buffer as a strided view: the others stay untouched.
    std::vector<cf> buf(24, cf(7, 7));
    for (int i = 0; i < 12; ++i) buf[2 * i] = line.data()[i % 8] + cf(static_cast<float>(i), 0);
    std::vector<cf> flat(12);
    for (int i = 0; i < 12; ++i) flat[i] = buf[2 * i];
    FFT_Mixed_Radix(buf.data(), 12, 2, Array<int, 1>{12});
    const std::vector<cd> want = direct_dft(std::vector<cd>(flat.begin(), flat.end()), -1);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(std::abs(cd(buf[2 * i]) - want[i] / std::sqrt(12.0)), 0.0, 1e-5);
        EXPECT_EQ(buf[2 * i + 1], cf(7, 7));
    }
}

TEST(MixedRadix, BadArgumentsLeaveTheDataAlone) {
    const Array<cf, 1> x = random_line(12, 2u);
    struct Case {
        Array<int, 1> shape;
        std::optional<Array<int, 1>> dims;
    };
    const std::vector<Case> cases = {
        {Array<int, 1>{3, 4}, Array<int, 1>{3}},  // no dimension 3
        {Array<int, 1>{3, 4}, Array<int, 1>{0}},  // dimension numbers count from 1
        {Array<int, 1>{-3, 4}, std::nullopt},     // negative length
        {Array<int, 1>{4, 4}, std::nullopt},      // more points than data
    };
    for (const Case& c : cases) {
        Array<cf, 1> y = x;
        int status = 0;
        FFT_Mixed_Radix(y, c.shape, c.dims, std::nullopt, &status);
        EXPECT_EQ(status, FFT_Status_Bad_Arguments);
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(y(i), x(i));
    }
    // Dims longer than the shape are cut to the rank.
    Array<cf, 1> y = x, z = x;
    int status = -1;
    FFT_Mixed_Radix(y, Array<int, 1>{12}, Array<int, 1>{1, 7, 9}, std::nullopt, &status);
    EXPECT_EQ(status, 0);
    FFT_Mixed_Radix(z, Array<int, 1>{12});
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(y(i), z(i));
}

TEST(MixedRadix, ArrayValuedFamilyCopiesAndReportsStatus) {
    Array<cf, 3> a(3, 4, 5);
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> u(-1, 1);
    for (cf& z : a) z = cf(u(gen), u(gen));
    FFT_Status = 99;
    const Array<cf, 3> b = FFT_3D_Complex(a, Array<int, 1>{1, 3});
    EXPECT_EQ(FFT_Status, 0);
    Array<cf, 3> c = a;
    FFT_Mixed_Radix(c, Array<int, 1>{3, 4, 5}, Array<int, 1>{1, 3});
    for (int i = 1; i <= c.size(); ++i) EXPECT_EQ(b.data()[i - 1], c.data()[i - 1]);
    EXPECT_EQ(b.extent(1), 3);
    EXPECT_EQ(b.extent(3), 5);

    // Forward then inverse through the copies restores the data, for every rank.
    const Array<cf, 1> x1 = random_line(10, 8u);
    const Array<cf, 1> r1 = FFT_1D_Complex(FFT_1D_Complex(x1), std::nullopt, true);
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(std::abs(r1(i) - x1(i)), 0.0, 1e-6);
    Array<cf, 5> x5(2, 3, 1, 2, 5);
    for (cf& z : x5) z = cf(u(gen), u(gen));
    const Array<cf, 5> r5 = FFT_5D_Complex(FFT_5D_Complex(x5), std::nullopt, true);
    for (int i = 0; i < x5.size(); ++i)
        EXPECT_NEAR(std::abs(r5.data()[i] - x5.data()[i]), 0.0, 1e-6);

    Array<cf, 6> x6(2, 1, 3, 1, 2, 2);
    for (cf& z : x6) z = cf(u(gen), u(gen));
    const Array<cf, 6> y6 = FFT_6D_Complex(x6);
    Array<cf, 1> flat(24);
    for (int i = 0; i < 24; ++i) flat.data()[i] = x6.data()[i];
    FFT_Mixed_Radix(flat, Array<int, 1>{2, 1, 3, 1, 2, 2});
    for (int i = 0; i < 24; ++i) EXPECT_EQ(y6.data()[i], flat.data()[i]);
    Array<cf, 7> x7(1, 2, 1, 3, 1, 1, 2);
    for (cf& z : x7) z = cf(u(gen), u(gen));
    const Array<cf, 7> r7 = FFT_7D_Complex(FFT_7D_Complex(x7), std::nullopt, true);
    for (int i = 0; i < x7.size(); ++i)
        EXPECT_NEAR(std::abs(r7.data()[i] - x7.data()[i]), 0.0, 1e-6);
    EXPECT_EQ(FFT_Status, 0);

    // A bad dimension list is reported through FFT_Status and the copy is unchanged.
    const Array<cf, 2> a2(2, 2);
    const Array<cf, 2> b2 = FFT_2D_Complex(a2, Array<int, 1>{5});
    EXPECT_EQ(FFT_Status, FFT_Status_Bad_Arguments);
}

namespace {
float gaussian(float x, const Array<float, 1>& par) {
    // par(1) = sigma, par(2) = centre
    const float c = par.size() >= 2 ? par(2) : 0.0f;
    const float t = (x - c) / par(1);
    return std::exp(-0.5f * t * t) / (par(1) * 2.5066283f);
}
}  // namespace

TEST(Convolution, GaussiansOnAnInterval) {
    // Two Gaussians centred at the middle of [-5, 5]: the result is a Gaussian centred at the
    // middle with the variances added, integrating to 1.
    const Array<float, 1> fp{0.3f, 0.0f}, gp{0.4f, 0.0f};
    const Sampling_Interval grid{512, -5.0f, 5.0f};
    const Array<float, 1> r = Convolve_On_Interval(gaussian, fp, gaussian, gp, grid);
    ASSERT_EQ(r.size(), 512);
    const float step = 10.0f / 511.0f;
    double sum = 0.0, mean = 0.0, var = 0.0;
    for (int i = 1; i <= 512; ++i) sum += r(i);
    EXPECT_NEAR(sum * step, 1.0, 1e-5);
    // Point i of the result belongs to the abscissa half a step below grid point i.
    for (int i = 1; i <= 512; ++i) {
        const double x = -5.0 + (i - 1.5) * step;
        mean += x * r(i) * step;
    }
    for (int i = 1; i <= 512; ++i) {
        const double x = -5.0 + (i - 1.5) * step;
        var += (x - mean) * (x - mean) * r(i) * step;
    }
    EXPECT_NEAR(mean, 0.0, step);
    EXPECT_NEAR(var, 0.09 + 0.16 + step * step / 4.0, 2e-3);
    const float peak = 1.0f / (0.5f * 2.5066283f);
    EXPECT_NEAR(r(257), peak, 0.02f * peak);

    // A number of points that is not a power of two gives zeros.
    const Array<float, 1> z = Convolve_On_Interval(gaussian, fp, gaussian, gp, {300, -5, 5});
    ASSERT_EQ(z.size(), 300);
    for (float v : z) EXPECT_EQ(v, 0.0f);
}

TEST(Convolution, PeakFunctionsOnAnyNumberOfPoints) {
    const Array<float, 1> fp{0.3f}, gp{0.4f};
    for (int n : {256, 300}) {
        const Array<float, 1> r = Convolve_Peak_Functions(gaussian, fp, gaussian, gp, 20.0f, n);
        ASSERT_EQ(r.size(), n);
        // Range -6..6 with the combined sigma 0.5: the middle holds the peak.
        const double s = 12.0 / (n - 1);
        double sum = 0.0;
        for (float v : r) sum += v;
        EXPECT_NEAR(sum * s, 1.0, 0.02) << n;
        int imax = 1;
        for (int i = 2; i <= n; ++i)
            if (r(i) > r(imax)) imax = i;
        EXPECT_NEAR(-6.0 + (imax - 1) * s, 0.0, 2 * s) << n;
        EXPECT_NEAR(r(imax), 1.0 / (0.5 * 2.5066283), 0.05) << n;
    }
    EXPECT_EQ(Convolve_Peak_Functions(gaussian, fp, gaussian, gp, 20.0f, 0).size(), 0);
    // Without a first parameter there is no range: zeros.
    const Array<float, 1> r =
        Convolve_Peak_Functions(gaussian, Array<float, 1>(), gaussian, gp, 20.0f, 16);
    for (float v : r) EXPECT_EQ(v, 0.0f);
}
