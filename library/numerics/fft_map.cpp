#include "numerics/fft_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quarnel {

namespace {

using cf = std::complex<float>;

inline cf mul(cf a, cf b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline cf times_i(cf a) {
    return {-a.imag(), a.real()};
}

// Exponent j with n = 2^j, j from 3 to 20, or 0.
int map_exponent(int n) {
    for (int j = 3; j <= 20; ++j)
        if (n == (1 << j)) return j;
    return 0;
}

// Quarter-wave sine table (entry k = sin(k pi / (2m)), k = 0 to m) and the t-bit reversal of
// 0 to m - 1, m = 2^t, shared by the three axes.
struct Map_Tables {
    int m = 0;
    std::vector<float> sine;
    std::vector<int> reversal;

    explicit Map_Tables(int t) : m(1 << t), sine(m + 1), reversal(m) {
        const double quarter = 1.5707963267948966 / m;
        for (int k = 0; k <= m; ++k) sine[k] = static_cast<float>(std::sin(k * quarter));
        sine[m] = 1.0f;
        reversal[0] = 0;
        // Each doubling of the filled part adds half the previous increment.
        for (int w = 1, inc = m / 2; w < m; w *= 2, inc /= 2)
            for (int k = 0; k < w; ++k) reversal[w + k] = reversal[k] + inc;
    }

    // exp(+i k pi / (2m)) for k from 0 to 4m - 1: cosines by reflecting the sine index.
    cf rotation(int k) const {
        const int quadrant = k / m, r = k % m;
        const float c = sine[m - r], s = sine[r];
        switch (quadrant) {
            case 0:
                return {c, s};
            case 1:
                return {-s, c};
            case 2:
                return {-c, -s};
            default:
                return {s, -c};
        }
    }
};

// All lines along one axis of length 2^j: point (a, i, b) lies at a + inner (i + L b). The
// transform has the positive exponent and leaves each line in bit-reversed order. A line of
// length L is split by z^L - zeta = product of (z^(L/4) - rho i^c): block k of a pass, at depth
// d, has rho = exp(i (pi/2) rev_d(k) / 2^d), which is the table angle at rev_t(k).
void transform_axis(cf* data, int j, std::ptrdiff_t inner, std::ptrdiff_t outer,
                    const Map_Tables& t) {
    const int length = 1 << j;
    // Rotations of every block after the first, pass by pass: rho, rho^2, rho^3.
    std::vector<cf> rot;
    for (int blocks = (j % 2 == 1) ? 2 : 1, len = length / blocks; len >= 4; blocks *= 4, len /= 4)
        for (int k = 1; k < blocks; ++k) {
            const int a = t.reversal[k];
            rot.push_back(t.rotation(a));
            rot.push_back(t.rotation(2 * a));
            rot.push_back(t.rotation(3 * a));
        }
    for (std::ptrdiff_t b = 0; b < outer; ++b) {
        cf* line = data + b * inner * length;
        int blocks = 1, len = length;
        if (j % 2 == 1) {
            const std::ptrdiff_t half = inner * (length / 2);
            for (std::ptrdiff_t e = 0; e < half; ++e) {
                const cf x0 = line[e], x1 = line[e + half];
                line[e] = x0 + x1;
                line[e + half] = x0 - x1;
            }
            blocks = 2;
            len = length / 2;
        }
        const cf* r = rot.data();
        for (; len >= 4; blocks *= 4, len /= 4) {
            const std::ptrdiff_t q = inner * (len / 4);
            for (int k = 0; k < blocks; ++k) {
                cf* blk = line + k * inner * len;
                const bool rotate = k > 0;
                const cf w1 = rotate ? r[0] : cf(1), w2 = rotate ? r[1] : cf(1),
                         w3 = rotate ? r[2] : cf(1);
                if (rotate) r += 3;
                for (std::ptrdiff_t e = 0; e < q; ++e) {
                    cf* p = blk + e;
                    cf x0 = p[0], x1 = p[q], x2 = p[2 * q], x3 = p[3 * q];
                    if (rotate) {
                        x1 = mul(x1, w1);
                        x2 = mul(x2, w2);
                        x3 = mul(x3, w3);
                    }
                    const cf s02 = x0 + x2, d02 = x0 - x2, s13 = x1 + x3;
                    const cf d13 = times_i(x1 - x3);
                    p[0] = s02 + s13;
                    p[q] = s02 - s13;
                    p[2 * q] = d02 + d13;
                    p[3 * q] = d02 - d13;
                }
            }
        }
    }
}

std::vector<int> bit_reversal(int j) {
    std::vector<int> r(1 << j);
    for (int x = 0; x < (1 << j); ++x) {
        int y = 0;
        for (int bit = 0; bit < j; ++bit)
            if (x & (1 << bit)) y |= 1 << (j - 1 - bit);
        r[x] = y;
    }
    return r;
}

// Exchanges every point with the one whose three indices are bit-reversed along each axis.
void reorder(cf* data, const int (&len)[3], const int (&exps)[3]) {
    const std::vector<int> r1 = bit_reversal(exps[0]), r2 = bit_reversal(exps[1]),
                           r3 = bit_reversal(exps[2]);
    const std::ptrdiff_t l1 = len[0], l12 = static_cast<std::ptrdiff_t>(len[0]) * len[1];
    for (int x3 = 0; x3 < len[2]; ++x3)
        for (int x2 = 0; x2 < len[1]; ++x2) {
            const std::ptrdiff_t src = x2 * l1 + x3 * l12;
            const std::ptrdiff_t dst = r2[x2] * l1 + r3[x3] * l12;
            for (int x1 = 0; x1 < len[0]; ++x1) {
                const std::ptrdiff_t s = src + x1, d = dst + r1[x1];
                if (d > s) std::swap(data[s], data[d]);
            }
        }
}

}  // namespace

void FFT_3D_Map(Array<cf, 3>& map, int direction, int& error) {
    int len[3], exps[3];
    for (int a = 0; a < 3; ++a) {
        len[a] = map.extent(a + 1);
        exps[a] = map_exponent(len[a]);
        if (exps[a] == 0) {
            error = 1;
            return;
        }
    }
    if (direction < -1 || direction > 1) {
        error = 2;
        return;
    }
    error = 0;
    if (direction == 0) return;
    const Map_Tables tables(std::max(2, *std::max_element(exps, exps + 3) - 2));
    cf* d = map.data();
    const std::ptrdiff_t total = map.size();
    // The negative exponent as the conjugate of the positive one, scaled on the way in.
    if (direction < 0) {
        const float n = static_cast<float>(total);
        for (std::ptrdiff_t i = 0; i < total; ++i) d[i] = cf(d[i].real() / n, d[i].imag() / -n);
    }
    std::ptrdiff_t inner = 1;
    for (int a = 0; a < 3; ++a) {
        transform_axis(d, exps[a], inner, total / (inner * len[a]), tables);
        inner *= len[a];
    }
    reorder(d, len, exps);
    if (direction < 0)
        for (std::ptrdiff_t i = 0; i < total; ++i) d[i] = cf(d[i].real(), -d[i].imag());
}

}  // namespace quarnel
