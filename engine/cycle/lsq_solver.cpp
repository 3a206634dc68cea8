#include "engine/cycle/lsq_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

void Symmetrise_Normal_Matrix(quarnel::Array<float, 2>& a, int n) {
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) a(i, j) = a(j, i);
}

int First_Singular_Diagonal(const quarnel::Array<float, 2>& a, int n) {
    for (int i = 1; i <= n; ++i)
        if (!(a(i, i) >= 1.0e-30f)) return i;
    return 0;
}

int Invert_Normal_Matrix(quarnel::Array<float, 2>& a, quarnel::Array<float, 1>& b, int n,
                         float& condition) {
    condition = 0.0f;
    if (n < 1) return 0;
    if (n == 1) {
        if (!(std::fabs(a(1, 1)) >= 1.0e-37f)) return 1;
        a(1, 1) = 1.0f / a(1, 1);
        b(1) *= a(1, 1);
        condition = 1.0f;
        return 0;
    }
    // Row-major double copy; kept between calls, the size of a job does not change in a run.
    static std::vector<double> A, B, S;
    static std::vector<int> P;
    const std::size_t nn = static_cast<std::size_t>(n);
    A.resize(nn * nn);
    B.resize(nn);
    S.resize(nn);
    P.resize(nn);
    auto at = [&](int i, int j) -> double& { return A[static_cast<std::size_t>(i) * nn + j]; };
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double largest = 0.0, row_sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const double v = a(i + 1, j + 1);
            at(i, j) = v;
            largest = std::max(largest, std::fabs(v));
            row_sum += std::fabs(v);
        }
        norm = std::max(norm, row_sum);
        // A zero row cannot be scaled; its zero pivot is found below.
        S[i] = largest > 0.0 ? largest : 1.0;
        B[i] = b(i + 1) / S[i];
        for (int j = 0; j < n; ++j) at(i, j) /= S[i];
        P[i] = i;
    }
    for (int k = 0; k < n; ++k) {
        int best = k;
        for (int m = k + 1; m < n; ++m)
            if (std::fabs(at(P[m], k)) > std::fabs(at(P[best], k))) best = m;
        std::swap(P[k], P[best]);
        const int pr = P[k];
        if (!(std::fabs(at(pr, k)) >= 1.0e-37)) return k + 1;
        const double q = 1.0 / at(pr, k);
        at(pr, k) = q;
        B[pr] *= q;
        double* pivot_row = &at(pr, 0);
        for (int j = 0; j < n; ++j)
            if (j != k) pivot_row[j] *= q;
        for (int m = 0; m < n; ++m) {
            const int r = P[m];
            if (r == pr) continue;
            double* row = &at(r, 0);
            const double f = row[k];
            if (f == 0.0) continue;
            B[r] -= f * B[pr];
            for (int j = 0; j < n; ++j) row[j] -= f * pivot_row[j];
            row[k] = -f * q;
        }
    }
    // The rows were permuted by P and scaled by S: the inverse's (k, P(d)) element is
    // A(P(k), d) / S(P(d)), and the shift of parameter k is B(P(k)).
    for (int k = 0; k < n; ++k) {
        b(k + 1) = static_cast<float>(B[P[k]]);
        for (int d = 0; d < n; ++d) a(k + 1, P[d] + 1) = static_cast<float>(at(P[k], d) / S[P[d]]);
    }
    double column_norm = 0.0;
    for (int j = 1; j <= n; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) sum += std::fabs(a(i, j));
        column_norm = std::max(column_norm, sum);
    }
    condition = static_cast<float>(norm * column_norm);
    return 0;
}

bool Marquardt_Step(const std::vector<float>& normal, const std::vector<float>& g, int n,
                    double lambda, std::vector<double>& s) {
    const std::size_t nn = static_cast<std::size_t>(std::max(n, 0));
    s.assign(nn, 0.0);
    if (n < 1) return true;
    // Kept between calls: the size of a job does not change in a run.
    static std::vector<double> L, D, z;
    L.assign(nn * nn, 0.0);
    D.resize(nn);
    z.resize(nn);
    for (std::size_t j = 0; j < nn; ++j) {
        const double d = normal[j * nn + j];
        if (!(d > 0.0)) return false;
        D[j] = std::sqrt(d);
    }
    // L L^T = D^-1 N D^-1 + lambda I, the lower triangle by rows.
    for (std::size_t i = 0; i < nn; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = normal[j * nn + i] / (D[i] * D[j]) + (i == j ? lambda : 0.0);
            for (std::size_t k = 0; k < j; ++k) sum -= L[i * nn + k] * L[j * nn + k];
            if (i == j) {
                if (!(sum > 1.0e-12)) return false;
                L[i * nn + i] = std::sqrt(sum);
            } else {
                L[i * nn + j] = sum / L[j * nn + j];
            }
        }
    }
    for (std::size_t i = 0; i < nn; ++i) {
        double sum = g[i] / D[i];
        for (std::size_t k = 0; k < i; ++k) sum -= L[i * nn + k] * z[k];
        z[i] = sum / L[i * nn + i];
    }
    for (std::size_t i = nn; i-- > 0;) {
        double sum = z[i];
        for (std::size_t k = i + 1; k < nn; ++k) sum -= L[k * nn + i] * z[k];
        z[i] = sum / L[i * nn + i];
    }
    for (std::size_t j = 0; j < nn; ++j) s[j] = z[j] / D[j];
    return true;
}

double Scaled_Length(const std::vector<float>& normal, const std::vector<double>& s, int n) {
    const std::size_t nn = static_cast<std::size_t>(std::max(n, 0));
    double sum = 0.0;
    for (std::size_t j = 0; j < nn; ++j) sum += normal[j * nn + j] * s[j] * s[j];
    return std::sqrt(sum);
}

void Damp_Oscillating_Shifts(quarnel::Array<float, 1>& vx, quarnel::Array<float, 1>& previous,
                             int n) {
    for (int j = 1; j <= n; ++j) {
        // A previous shift of zero (the first cycle, or a parameter that has not moved) has no
        // direction to oscillate about: counting it as positive would halve every falling
        // parameter's shift in every cycle, for as long as its shifts stay negative.
        const bool same_sign = (vx(j) >= 0.0f) == (previous(j) >= 0.0f);
        if (same_sign || previous(j) == 0.0f || std::fabs(vx(j)) < 0.75f * std::fabs(previous(j)))
            previous(j) = vx(j);
        else
            vx(j) *= 0.5f;
    }
}

Shift_Ratio Largest_Shift_Ratio(const quarnel::Array<float, 2>& a,
                                const quarnel::Array<float, 1>& vx, int n, float eps) {
    Shift_Ratio best;
    float largest = -1.0f;
    for (int j = 1; j <= n; ++j) {
        const float r = vx(j) / std::max(eps * std::sqrt(std::fabs(a(j, j))), 1.0e-7f);
        if (std::fabs(r) > largest) {
            largest = std::fabs(r);
            best = {j, r};
        }
    }
    return best;
}

}  // namespace engine
