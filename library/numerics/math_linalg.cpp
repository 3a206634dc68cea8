#include "numerics/math_linalg.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnel::detail {

// The columns never overlap; with that promise (__restrict) and blocks of eight the compiler
// forms vector instructions at -O2, each element still computed as in the plain loop.
void Subtract_Multiple(float* __restrict x, const float* __restrict y, float m, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) x[i + k] -= y[i + k] * m;
    for (; i < count; ++i) x[i] -= y[i] * m;
}

void Add_Multiple(float* __restrict x, const float* __restrict y, float m, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) x[i + k] += m * y[i + k];
    for (; i < count; ++i) x[i] += m * y[i];
}

float Factored_Determinant(const Work_Block<float>& w, int n, float sign) {
    // Summing logarithms keeps the product of the pivots from overflowing part-way; the sum is
    // kept in double precision and only the result is rounded to single precision.
    double log_sum = 0.0;
    float d = sign;
    for (int i = 1; i <= n; ++i) {
        const float u = w(i, i);
        if (u < 0.0f) d = -d;
        log_sum += std::log(static_cast<double>(std::abs(u)));
    }
    return d * static_cast<float>(std::exp(log_sum));
}

float Work_Determinant(const Work_Block<float>& w, int n) {
    float sign = 1.0f;
    bool singular = false;
    LU_Factor(w, n, sign, singular, No_Pivot_List{});
    return singular ? 0.0f : Factored_Determinant(w, n, sign);
}

void LU_Invert_Factored(const Work_Block<float>& w, int n, const int* pivot, float* inv) {
    // Interchanging the rows of the identity moves its 1 of column c to row pos[c]. The right-hand
    // sides are renumbered by that row and held transposed, x(q, i) = row i of the system whose 1
    // sits in row q, so that all of them are advanced together by unit-stride loops. The system
    // of row q has zeros above row q, and its forward sums start there, as the substitution that
    // skips leading zeros does.
    std::vector<int> at(static_cast<std::size_t>(n) + 1), pos(static_cast<std::size_t>(n) + 1);
    for (int r = 1; r <= n; ++r) at[r] = r;
    for (int i = 1; i <= n; ++i) std::swap(at[i], at[pivot[i - 1]]);
    for (int r = 1; r <= n; ++r) pos[at[r]] = r;

    std::vector<float> xt(static_cast<std::size_t>(n) * n, 0.0f);
    std::vector<float> sum(static_cast<std::size_t>(n));
    auto column = [&xt, n](int i) { return xt.data() + static_cast<std::ptrdiff_t>(i - 1) * n; };

    for (int i = 1; i <= n; ++i) {
        float* xi = column(i);
        xi[i - 1] = 1.0f;
        std::fill(sum.begin(), sum.begin() + (i - 1), 0.0f);
        for (int m = 1; m <= i - 1; ++m) {
            const float wim = w(i, m);
            const float* xm = column(m);
            Add_Multiple(sum.data(), xm, wim, m);
        }
        for (int q = 0; q < i - 1; ++q) xi[q] = -sum[q];
    }
    for (int i = n; i >= 1; --i) {
        float* xi = column(i);
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int m = i + 1; m <= n; ++m) {
            const float wim = w(i, m);
            const float* xm = column(m);
            Add_Multiple(sum.data(), xm, wim, n);
        }
        const float wii = w(i, i);
        for (int q = 0; q < n; ++q) xi[q] = (xi[q] - sum[q]) / wii;
    }
    for (int c = 1; c <= n; ++c) {
        const int q = pos[c] - 1;
        float* out = inv + static_cast<std::ptrdiff_t>(c - 1) * n;
        for (int r = 1; r <= n; ++r) out[r - 1] = column(r)[q];
    }
}

}  // namespace quarnel::detail

namespace quarnel {

// The forms declared in the header.
template void LU_Decompose_Pivot(Array<float, 2>&, float&, bool&, Array<int, 1>*);
template void Matrix_Determinant(const Array<float, 2>&, int, float&);
template void Invert_Matrix_LU(const Array<float, 2>&, Array<float, 2>&, bool&, Array<int, 1>*);
template void LU_Back_Substitution(const Array<float, 2>&, const Array<int, 1>&, Array<float, 1>&);
template void Invert_Matrix_Gauss_Jordan(Array<float, 2>&, int);

}  // namespace quarnel
