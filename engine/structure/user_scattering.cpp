/*
 * Looks up a species' scattering factor by linear interpolation in its table, and fits a sum of
 * terms A exp(-B s^2) to listed points. The fit works through one file-wide set of points:
 * Fit_Scatt_Coeffs loads it, Minimize_DFP moves the coefficients using the residual sum and
 * gradient over it, and the result overwrites values in Scatt_Table_Y, the array the interpolation
 * also reads. The points must therefore be loaded before the minimiser runs, and only one fit can
 * be in progress at a time.
 */
#include "engine/structure/user_scattering.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/storage/data_model.h"

namespace engine {

void Interpolate_Scatt_Factor(int ipat, float x, int species, float& f) {
    if (species < 1 || species > N_SPE) return;
    const int n = std::min(Pattern_Block.Scatt_Table_Count(species, ipat), N_FORM);
    if (n < 1) return;
    const auto& S = Pattern_Block.Scatt_Table_X;
    const auto& Y = Pattern_Block.Scatt_Table_Y;
    if (x <= S(1, species, ipat)) {
        f = Y(1, species, ipat);
        return;
    }
    if (x >= S(n, species, ipat)) {
        f = Y(n, species, ipat);
        return;
    }
    for (int i = 1; i < n; ++i) {
        const float s0 = S(i, species, ipat);
        const float s1 = S(i + 1, species, ipat);
        // The half-open test implies s0 < s1, so repeated abscissae never lead to a division by
        // zero. With points (100, 8) and (200, 6), x = 150 gives 8 + 50 * (-2) / 100 = 7.
        if (s0 <= x && x < s1) {
            const float y0 = Y(i, species, ipat);
            f = y0 + (x - s0) * (Y(i + 1, species, ipat) - y0) / (s1 - s0);
            return;
        }
    }
}

namespace {

constexpr int Fit_Size = 10;

// The points of the fit in progress: s^2 and f, and their number.
struct Fit_Data {
    std::array<double, N_FORM> s2{};
    std::array<double, N_FORM> f{};
    int n = 0;
} fit;

// Amplitude and exponent pairs in use, limited by the points available: 4 points give 2 pairs, 9
// or more give 5, which fills the Fit_Size parameters.
int Fit_Pairs() {
    return (std::min(fit.n, 9) + 1) / 2;
}

double Model(const double* x, double s2) {
    double m = 0.0;
    for (int k = 1; k <= Fit_Pairs(); ++k) m += x[2 * k - 2] * std::exp(-x[2 * k - 1] * s2);
    return m;
}

double Dot(const double* a, const double* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

void Fit_Residual_Sum(const double* x, double& F) {
    F = 0.0;
    for (int t = 0; t < fit.n; ++t) {
        const double r = fit.f[t] - Model(x, fit.s2[t]);
        F += r * r;
    }
}

// Zeroes all Fit_Size entries whatever the number of pairs, so g needs that much room. Parameters
// of unused pairs keep a zero gradient and the search leaves them where they started.
void Fit_Gradient(const double* x, double* g) {
    std::fill(g, g + Fit_Size, 0.0);
    for (int t = 0; t < fit.n; ++t) {
        const double r = fit.f[t] - Model(x, fit.s2[t]);
        for (int k = 1; k <= Fit_Pairs(); ++k) {
            const double e = std::exp(-x[2 * k - 1] * fit.s2[t]);
            g[2 * k - 2] += -2.0 * r * e;
            g[2 * k - 1] += 2.0 * x[2 * k - 2] * r * fit.s2[t] * e;
        }
    }
}

void Minimize_DFP(double* x, int n, int iterations) {
    n = std::clamp(n, 0, Fit_Size);
    std::array<double, Fit_Size * Fit_Size> H{};
    // The identity makes the first direction plain steepest descent; later updates build curvature
    // into H.
    for (int i = 0; i < n; ++i) H[i * n + i] = 1.0;
    std::array<double, Fit_Size> g0{}, p{}, x1{}, g1{}, xs{}, gs{}, sigma{}, y{}, hy{};
    double F0 = 0.0;
    Fit_Residual_Sum(x, F0);
    Fit_Gradient(x, g0.data());
    for (int it = 0; it < iterations; ++it) {
        for (int i = 0; i < n; ++i) {
            p[i] = 0.0;
            for (int j = 0; j < n; ++j) p[i] -= H[i * n + j] * g0[j];
        }
        const double d0 = Dot(g0.data(), p.data(), n);
        // A direction that does not descend, or a flat one, ends the search.
        if (!(d0 < 0.0)) break;
        // The trial length is capped at 1: F0 = 2 with slope d0 = -8 gives 0.5. A sum of exactly
        // zero gives 0 and ends the search below.
        const double lambda = std::min(1.0, std::abs(2.0 * F0 / d0));
        if (!(lambda > 0.0)) break;
        for (int i = 0; i < n; ++i) x1[i] = x[i] + lambda * p[i];
        double F1 = 0.0;
        Fit_Residual_Sum(x1.data(), F1);
        Fit_Gradient(x1.data(), g1.data());
        const double d1 = Dot(g1.data(), p.data(), n);
        const double z = 3.0 * std::abs(F0 - F1) / lambda + d0 + d1;
        const double w2 = z * z - d0 * d1;
        // Rounding or an awkward trial can make w2 negative; the clamp keeps the root real.
        const double w = std::sqrt(std::max(w2, 0.0));
        const double den = d1 - d0 + 2.0 * w;
        double step = den != 0.0 ? lambda * (1.0 - (d1 + w - z) / den) : lambda;
        if (!std::isfinite(step)) step = lambda;
        for (int i = 0; i < n; ++i) xs[i] = x[i] + step * p[i];
        double Fs = 0.0;
        Fit_Residual_Sum(xs.data(), Fs);
        Fit_Gradient(xs.data(), gs.data());
        // Both differences need the old x and g0, so they are formed before those are overwritten
        // below.
        for (int i = 0; i < n; ++i) {
            sigma[i] = xs[i] - x[i];
            y[i] = gs[i] - g0[i];
        }
        for (int i = 0; i < n; ++i) {
            hy[i] = 0.0;
            for (int j = 0; j < n; ++j) hy[i] += H[i * n + j] * y[j];
        }
        const double sy = Dot(sigma.data(), y.data(), n);
        const double yhy = Dot(y.data(), hy.data(), n);
        // The update divides by both products, so H stays as it is when either is zero. hy was
        // formed from the old H and must not be recomputed inside the loops.
        if (sy != 0.0 && yhy != 0.0) {
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    H[i * n + j] += sigma[i] * sigma[j] / sy - hy[i] * hy[j] / yhy;
        }
        for (int i = 0; i < n; ++i) {
            x[i] = xs[i];
            g0[i] = gs[i];
        }
        F0 = Fs;
    }
}

void Fit_Scatt_Coeffs(int j, int N, int ipat) {
    if (j < 1 || j > N_SPE) return;
    fit.n = std::clamp(N, 0, N_FORM);
    for (int t = 0; t < fit.n; ++t) {
        const double s = Fit_Points_S(t + 1, ipat);
        fit.s2[t] = s * s;
        fit.f[t] = Fit_Points_F(t + 1, ipat);
    }
    std::array<double, Fit_Size> x{};
    // Starts from 1, 2, 3 and so on, one value per point up to nine; the rest stay 0.
    for (int k = 1; k <= std::min(fit.n, 9); ++k) x[k - 1] = k;
    Minimize_DFP(x.data(), Fit_Size, 3);
    if (std::abs(x[2]) <= 1.0e-10) x[2] = -1.0e-6;
    auto& y = Pattern_Block.Scatt_Table_Y;
    for (int k = 1; k <= 9; ++k) y(k, j, ipat) = static_cast<float>(x[k - 1]);
    // At s = 0 every exponential is 1, so f(0) is the sum of the amplitudes.
    y(10, j, ipat) = static_cast<float>(x[0] + x[2] + x[4] + x[6] + x[8]);
}

}  // namespace engine
