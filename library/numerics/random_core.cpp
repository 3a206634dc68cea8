/*
 * Turns one global stream of uniforms into deviates of many distributions, mostly by rejection, so
 * the number of uniforms used per deviate varies. Routines with a kept set-up check their
 * parameters, fill a file-level store of derived constants when told to or when none is valid,
 * then loop until a candidate passes. The stores and the generator state are shared by all
 * callers. Apart from the Student store, keyed by its m, a kept set-up is not compared with the
 * parameters passed, so new parameters need first = true.
 */
#include "numerics/random_core.h"

#include <algorithm>
#include <cmath>

#include "numerics/fixed_text.h"

namespace quarnel {

// ---------------------------------------------------------------------------------------------
// The run time's uniform generator

namespace runtime {

namespace {

constexpr std::uint64_t Pcg_Multiplier = 6364136223846793005ull;
constexpr std::uint64_t Pcg_Increment = 1442695040888963407ull;

std::uint64_t pcg_state = 0x853c49e6748fea9bull;

// Advances the state and permutes the new one, so that small seeds give well-mixed output from
// the first value on.
std::uint32_t pcg_next() {
    pcg_state = pcg_state * Pcg_Multiplier + Pcg_Increment;
    const std::uint64_t s = pcg_state;
    const auto xorshifted = static_cast<std::uint32_t>(((s >> 18u) ^ s) >> 27u);
    const auto rot = static_cast<std::uint32_t>(s >> 59u);
    // When rot is 0, the mask turns a left shift by 32, undefined for a 32-bit value, into a shift
    // by 0; both halves are then the same word.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace

float Uniform_Random() {
    std::uint32_t r;
    // Keeping 24 bits makes the conversion to float exact, so the result cannot round up to 1, and
    // redrawing 0 keeps logarithms and divisions by it finite. For example, r = 8388608 gives 0.5.
    do r = pcg_next() >> 8;
    while (r == 0);
    return static_cast<float>(r) * 5.9604644775390625e-8f;  // 2^-24
}

void Get_Uniform_Seed(Uniform_Seed& seed) {
    seed[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(pcg_state >> 32));
    seed[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(pcg_state));
}

void Put_Uniform_Seed(const Uniform_Seed& seed) {
    // The casts to unsigned prevent sign extension: a seed[1] of -1 must become 0xFFFFFFFF, or its
    // upper bits would overwrite the half taken from seed[0].
    pcg_state = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[0])) << 32) |
                static_cast<std::uint32_t>(seed[1]);
}

}  // namespace runtime

// ---------------------------------------------------------------------------------------------
// Module frame

void Clear_Random_Error() {
    Random_Error_State.Clear();
}

namespace detail {
void Set_Random_Error(const std::string& text) {
    Random_Error_State.Set(text);
}
}  // namespace detail

namespace {

using detail::Set_Random_Error;
using runtime::Uniform_Random;

constexpr float vsmall = Random_Vsmall;
constexpr float vlarge = Random_Vlarge;

// Set-up stores. Each is valid only after a complete set-up, so that a call with first = false
// before any set-up (or after a failed one) computes its own instead of running on zeros.
struct Gamma_Large_Store {
    bool valid = false;
    float s1 = 0.0f, c = 0.0f;
} gamma_large;

struct Gamma_Small_Store {
    bool valid = false;
    float a = 0.0f, p = 0.0f, c = 0.0f, uf = 0.0f, d = 0.0f;
} gamma_small;

struct Beta_Store {
    bool valid = false;
    bool swap = false;
    float aa = 0.0f, bb = 0.0f, d = 0.0f, f = 0.0f, h = 0.0f, rk = 0.0f, g = 0.0f;
} beta_store;

struct Student_Store {
    int m = 0;  // 0: none kept
    float s = 0.0f, c = 0.0f, a = 0.0f, t = 0.0f, e = 0.0f;
} student_store;

struct Gig_Store {
    bool valid = false;
    float e = 0.0f, c = 0.0f, d = 0.0f, f = 0.0f;
} gig_store;

struct Von_Mises_Store {
    bool valid = false;
    int nk = 0;
    // Index 0 is unused in both arrays. As nk is at most 20, the last bound is theta[21] and the
    // last probability p[20].
    std::array<float, 22> theta{};  // bounds theta(1) to theta(nk + 1)
    std::array<float, 21> p{};      // probabilities p(1) to p(nk)
} vm_store;

// Box-Muller with the single-precision 2 pi, the two uniforms drawn in order.
float box_muller() {
    const float u1 = Uniform_Random();
    const float u2 = Uniform_Random();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
}

float kinderman_monahan() {
    for (;;) {
        const float u = Uniform_Random();
        const float v = 0.8577639f * (2.0f * Uniform_Random() - 1.0f);
        if (-std::log(u) >= 0.25f * v * v / (u * u)) return v / u;
    }
}

bool gamma_large_setup(float s, bool first) {
    if (first || !gamma_large.valid) {
        gamma_large.s1 = s - 1.0f;
        gamma_large.c = std::sqrt(3.0f * s - 0.75f);
        gamma_large.valid = true;
    }
    return true;
}

// Best's rejection method; s > 1 and finite.
float gamma_large_draw() {
    const float bm = gamma_large.s1, c = gamma_large.c;
    for (;;) {
        const float u = Uniform_Random();
        const float w = u - u * u;
        if (w <= 0.0f) continue;
        const float y = (u - 0.5f) * c / std::sqrt(w);
        const float x = bm + y;
        if (x <= 0.0f) continue;
        const float v = Uniform_Random();
        const float z = 64.0f * v * v * w * w * w;
        // Quick acceptance that spares the logarithms of the exact test below. With s = 2, u = 0.6
        // and v = 0.5: y = 0.468, x = 1.468, z = 0.221, and 1.030 > 0.325 accepts.
        if (z <= 0.0f || x - 2.0f * y * y > x * z) return x;
        if (std::log(z) < 2.0f * (bm * std::log(x / bm) - y)) return x;
    }
}

bool gamma_small_setup(float s, bool first) {
    if (first || !gamma_small.valid) {
        // Cleared first, so that after a refused shape the next call sets up again even with first
        // = false.
        gamma_small.valid = false;
        gamma_small.a = 1.0f - s;
        gamma_small.p = gamma_small.a / (gamma_small.a + s * std::exp(-gamma_small.a));
        if (s < vsmall) {
            Set_Random_Error("Shape Parameter Value Too Small");
            return false;
        }
        gamma_small.c = 1.0f / s;
        // uf is the uniform at which a * (r / p)^(1/s) falls to vsmall; at or below it the draw
        // returns 0. This matters for small shapes: s = 0.01 gives uf = 0.416, so about 42 in 100
        // candidates end as 0.
        gamma_small.uf = gamma_small.p * std::pow(vsmall / gamma_small.a, s);
        gamma_small.d = gamma_small.a * std::log(gamma_small.a);
        gamma_small.valid = true;
    }
    return true;
}

// The envelope has two pieces: above p an exponential tail starting at a, below it a power law on
// (0, a). Either candidate is kept with probability exp(-w). For s = 0.5 (a = 0.5, p = 0.622), r =
// 0.311 gives x = 0.5 * 0.5^2 = 0.125 = w.
float gamma_small_draw() {
    const Gamma_Small_Store& g = gamma_small;
    for (;;) {
        const float r = Uniform_Random();
        float x, w;
        if (r > g.p) {
            x = g.a - std::log((1.0f - r) / (1.0f - g.p));
            w = g.a * std::log(x) - g.d;
        } else if (r > g.uf) {
            x = g.a * std::pow(r / g.p, g.c);
            w = x;
        } else {
            return 0.0f;
        }
        const float r2 = Uniform_Random();
        // An r2 below 1 - w is surely below exp(-w), and one at or above 1 / (1 + w) surely is
        // not, so the logarithm is needed only in between.
        if (w < 1.0f - r2 || r2 <= 0.0f || ((1.0f + w) * r2 < 1.0f && w < -std::log(r2))) return x;
    }
}

// The gamma deviate of Gamma_Deviate without clearing the error state; false on an error.
bool gamma_any(float s, bool first, float& x) {
    if (!(s > 0.0f)) {
        Set_Random_Error("Shape Parameter Value Must Be Positive");
        return false;
    }
    if (s > 1.0f) {
        // An infinite shape would keep Best's method rejecting for ever.
        if (!std::isfinite(s)) {
            Set_Random_Error("Impermissible Shape Parameter Value");
            return false;
        }
        // The gamma and chi-square entry points fill the same stores, so callers that interleave
        // different shapes must pass first = true at each change.
        gamma_large_setup(s, first);
        x = gamma_large_draw();
    } else if (s < 1.0f) {
        if (!gamma_small_setup(s, first)) return false;
        x = gamma_small_draw();
    } else {
        x = Exponential_Deviate();
    }
    return true;
}

// Nodes and weights of the six-point Gauss-Legendre rule (three symmetric pairs).
constexpr double Gauss6_Nodes[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
constexpr double Gauss6_Weights[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};

// Maps the rule from [-1, 1] to [a, b], using each node on both sides of the midpoint. The six
// weights add up to 2, so k = 0 gives b - a.
double exp_kcos_integral(double a, double b, double k) {
    const double mid = 0.5 * (a + b), half = 0.5 * (b - a);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += Gauss6_Weights[i] * (std::exp(k * std::cos(mid + half * Gauss6_Nodes[i])) +
                                    std::exp(k * std::cos(mid - half * Gauss6_Nodes[i])));
    return half * sum;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Continuous deviates

void Normal_Deviate(int method, float& x) {
    if (method == 2)
        x = box_muller();
    else if (method == 3)
        x = kinderman_monahan();
}

float Standard_Normal_Deviate() {
    constexpr float s = 0.449871f, t = -0.386595f, a = 0.19600f, b = 0.25472f;
    constexpr float r1 = 0.27597f, r2 = 0.27846f;
    for (;;) {
        const float u = Uniform_Random();
        const float v = 1.7156f * (Uniform_Random() - 0.5f);
        const float x = u - s;
        const float y = std::abs(v) - t;
        const float q = x * x + y * (a * y - b * x);
        // Below r1 the pair is surely accepted and above r2 surely rejected; only the thin zone
        // between needs the logarithm. Uniforms 0.6 and 0.6 give v = 0.1716, q = 0.062 and the
        // deviate 0.286.
        if (q < r1) return v / u;
        if (q > r2) continue;
        if (v * v < -4.0f * u * u * std::log(u)) return v / u;
    }
}

float Exponential_Deviate() {
    float u;
    do u = Uniform_Random();
    while (u <= 0.0f);
    return -std::log(u);
}

void Gamma_Deviate(float s, bool first, float& x) {
    Clear_Random_Error();
    gamma_any(s, first, x);
}

void Gamma_Deviate_Large_Shape(float s, bool first, float& x) {
    Clear_Random_Error();
    if (!(s > 1.0f) || !std::isfinite(s)) {
        Set_Random_Error("Impermissible Shape Parameter Value");
        return;
    }
    gamma_large_setup(s, first);
    x = gamma_large_draw();
}

void Gamma_Deviate_Small_Shape(float s, bool first, float& x) {
    Clear_Random_Error();
    if (!(s > 0.0f && s < 1.0f)) {
        Set_Random_Error("Shape Parameter Value Outside Permitted Range");
        return;
    }
    if (!gamma_small_setup(s, first)) return;
    x = gamma_small_draw();
}

void Chi_Square_Deviate(int ndf, bool first, float& x) {
    Clear_Random_Error();
    float g = 0.0f;
    // Twice a gamma deviate of shape ndf / 2: ndf = 4 uses shape 2. A non-positive ndf is refused
    // by gamma_any, and x stays untouched.
    if (gamma_any(0.5f * static_cast<float>(ndf), first, g)) x = 2.0f * g;
}

void Beta_Deviate(float a, float b, bool first, float& x) {
    Clear_Random_Error();
    if (!(a > 0.0f) || !(b > 0.0f)) {
        Set_Random_Error("Impermissible Shape Parameter Value(s)");
        return;
    }
    Beta_Store& st = beta_store;
    if (first || !st.valid) {
        // The method works with the larger shape as aa; the final 1 - deviate undoes the exchange.
        st.swap = a < b;
        st.aa = std::max(a, b);
        st.bb = std::min(a, b);
        st.d = st.aa / st.bb;
        st.f = st.aa + st.bb;
        if (st.bb > 1.0f) {
            st.h = std::sqrt((2.0f * st.aa * st.bb - st.f) / (st.f - 2.0f));
            st.rk = 1.0f;
        } else {
            st.h = st.bb;
            // rk is the uniform at which w = d * exp(y) would reach vlarge; from there on the draw
            // uses the limit 1 instead. With both shapes above 1, rk is 1 and that branch is never
            // entered.
            st.rk = 1.0f / (1.0f + std::pow(st.aa / (vlarge * st.bb), st.bb));
        }
        st.g = st.aa + st.h;
        st.valid = true;
    }
    float deviate = 0.0f;
    for (;;) {
        const float r = Uniform_Random();
        const float u = Uniform_Random();
        if (r < vsmall) continue;
        const float s = r * r * u;
        if (s <= 0.0f) continue;
        if (r < st.rk) {
            const float y = std::log(r / (1.0f - r)) / st.h;
            const float w = st.d * std::exp(y);
            const float z = st.f * std::log((1.0f + st.d) / (1.0f + w)) - 1.3862944f + st.g * y;
            // As log(s) <= s - 1, a failing first comparison accepts without a logarithm; s - s *
            // z > 1 already implies log(s) > z. With a = 2, b = 3, r = 0.5 and u = 0.8: w = 1.5, z
            // = -1.386, s = 0.2 is accepted, deviate = 0.6 and x = 0.4.
            if (s - 1.0f > z && (s - s * z > 1.0f || std::log(s) > z)) continue;
            deviate = w / (1.0f + w);
        } else {
            // The same acceptance test for infinite w, where exp(z) tends to (1 + 1 / d)^f / 4.
            if (4.0f * s > std::pow(1.0f + 1.0f / st.d, st.f)) continue;
            deviate = 1.0f;
        }
        break;
    }
    x = st.swap ? 1.0f - deviate : deviate;
}

void Student_T_Deviate(int m, float& x) {
    Clear_Random_Error();
    if (m < 1) {
        Set_Random_Error("Impermissible Degrees Of Freedom");
        return;
    }
    Student_Store& st = student_store;
    if (m != st.m) {
        st.s = static_cast<float>(m);
        st.c = -0.25f * (st.s + 1.0f);
        st.t = 4.0f / std::pow(1.0f + 1.0f / st.s, st.c);
        st.e = 16.0f / st.t;
        st.a = m == 1 ? 1.0f
                      : std::pow((st.s + 1.0f) / (st.s - 1.0f), st.c) *
                            std::sqrt(2.0f * st.s / (st.s - 1.0f));
        st.m = m;
    }
    for (;;) {
        float r;
        do r = Uniform_Random();
        while (r <= 0.0f);
        const float v = Uniform_Random();
        const float t = (2.0f * v - 1.0f) * st.a / r;
        const float t2 = t * t;
        // Quick acceptance without a power. For m = 4, r = 0.8 and v = 0.7 give the candidate
        // 0.431, whose square 0.186 is below 5 - 0.8 * 5.287 = 0.770.
        if (t2 <= 5.0f - r * st.t) {
            x = t;
            return;
        }
        // The outer bound (3 + x^2) r <= e holds on the acceptance region only from 3 degrees
        // of freedom on; below, it would cut off part of the heavy tails.
        if ((m >= 3 && (3.0f + t2) * r > st.e) || r > std::pow(1.0f + t2 / st.s, st.c)) continue;
        x = t;
        return;
    }
}

float Cauchy_Deviate() {
    for (;;) {
        const float p = 2.0f * (Uniform_Random() - 0.5f);
        const float q = 2.0f * (Uniform_Random() - 0.5f);
        if (std::abs(q) >= vsmall && p * p + q * q < 1.0f) return p / q;
    }
}

float Weibull_Deviate(float a) {
    float u;
    do u = Uniform_Random();
    while (u <= 0.0f);
    return std::pow(-std::log(u), 1.0f / a);
}

void Integrate_Exp_Kcos(float a, float b, float& result, double k) {
    result = static_cast<float>(exp_kcos_integral(a, b, k));
}

void random_von_Mises(float k, bool first, float& x) {
    Clear_Random_Error();
    Von_Mises_Store& st = vm_store;
    if (first || !st.valid) {
        // 2k + 1 of 21 or more would need more than the 20 intervals of the table.
        if (!(k >= 0.0f) || !(2.0f * k + 1.0f < 21.0f)) {
            st.valid = false;
            Set_Random_Error("Error in argument k for random_von_Mises");
            return;
        }
        constexpr float pi = 3.1415927f;
        st.theta[1] = 0.0f;
        if (k > 0.5f) {
            // Cuts [0, pi] where k * cos(x) has dropped by 1, 2 and so on from its peak, which
            // keeps e in the test below between 0 and 1. For k = 1.2, nk = 3 and the bounds are 0,
            // 1.403, 2.301 and pi.
            st.nk = static_cast<int>(2.0f * k + 1.0f);
            for (int j = 1; j <= st.nk - 1; ++j)
                st.theta[j + 1] = std::acos(1.0f - static_cast<float>(j) / k);
            st.theta[st.nk + 1] = pi;
            double p[21] = {}, sum = 0.0;
            for (int j = 1; j <= st.nk; ++j) {
                p[j] = exp_kcos_integral(st.theta[j], st.theta[j + 1], k);
                sum += p[j];
            }
            for (int j = 1; j <= st.nk; ++j) st.p[j] = static_cast<float>(p[j] / sum);
        } else {
            st.nk = 1;
            st.p[1] = 1.0f;
            st.theta[2] = pi;
        }
        st.valid = true;
    }
    // Picks interval j with probability p[j] and reuses the remainder as the position in it: with
    // p[1] = 0.6, u = 0.2 leaves -0.4, so v = 0.667.
    float u = Uniform_Random();
    int j = 1;
    for (; j <= st.nk; ++j) {
        u -= st.p[j];
        if (u < 0.0f) break;
    }
    // Rounding may leave u non-negative after the last interval: a fresh position within it.
    float v;
    if (j > st.nk) {
        j = st.nk;
        v = Uniform_Random();
    } else {
        v = -u / st.p[j];
    }
    for (;;) {
        const float xc = st.theta[j] + v * (st.theta[j + 1] - st.theta[j]);
        // k comes from this call, not from the store, so with first = false it must equal the k of
        // the set-up.
        const float e = k + 1.0f - static_cast<float>(j) - k * std::cos(xc);
        // Forsythe's test: a falling run of uniforms from e; an odd length accepts.
        float prev = e, c = 0.0f;
        int count = 0;
        for (;;) {
            c = Uniform_Random();
            ++count;
            if (c > prev) break;
            prev = c;
        }
        // The run length is odd with probability exp(-e), the shape of the density within the
        // interval. With e = 0.4, the draws 0.3, 0.1, 0.6 stop at 3 and accept. A rejection keeps
        // j and draws a new position.
        if (count % 2 == 0) {
            v = Uniform_Random();
            continue;
        }
        // c is uniform between prev and 1, so its scaled distance from prev supplies the sign
        // without another draw: 0.5 / 0.9 = 0.556 gives the positive one.
        x = (c - prev) / (1.0f - prev) < 0.5f ? -std::abs(xc) : std::abs(xc);
        return;
    }
}

void Inverse_Gaussian_Deviate(float h, float b, bool first, float& x) {
    Clear_Random_Error();
    if (!(h >= 0.0f) || !(b > 0.0f) || !std::isfinite(b)) {
        Set_Random_Error("Impermissible Distribution Parameter Values");
        return;
    }
    Gig_Store& st = gig_store;
    if (first || !st.valid) {
        st.valid = false;
        if (h > 4.6116857e18f * b) {
            Set_Random_Error("The Ratio H:B Is Too Small");
            return;
        }
        // The mode of the density and of its reciprocal companion, written without the
        // cancellation of sqrt(t^2 + b^2) - t in single precision.
        const float ym = b / (std::sqrt((h + 1.0f) * (h + 1.0f) + b * b) + (h + 1.0f));
        if (ym < vsmall) {
            Set_Random_Error("The Value Of B Is Too Small");
            return;
        }
        const float d = 0.5f * (h - 1.0f);
        const float c = -0.25f * b;
        const float root = std::sqrt(b * b + (h - 1.0f) * (h - 1.0f));
        const float xm = h >= 1.0f ? (root + (h - 1.0f)) / b : b / (root - (h - 1.0f));
        const float e = std::pow(ym * xm, -0.5f * h) *
                        std::exp(-(1.0f / xm + xm - ym - 1.0f / ym) * c) * std::sqrt(xm / ym);
        // f makes the right side of the acceptance test 0 at the mode xm, its peak. With h = 1 and
        // b = 1: ym = 0.236, xm = 1, c = -0.25, d = 0, e = 2.283 and f = 0.5.
        const float f = -d * std::log(xm) - (1.0f / xm + xm) * c;
        // Also refuses an envelope that overflowed or lost its meaning, which would reject
        // every candidate.
        if (!(e >= vsmall) || !std::isfinite(e) || !std::isfinite(f)) {
            Set_Random_Error("The Value Of H Is Too Large");
            return;
        }
        st = Gig_Store{true, e, c, d, f};
    }
    for (;;) {
        float r;
        do r = Uniform_Random();
        while (r <= 0.0f);
        const float xc = Uniform_Random() * st.e / r;
        if (xc <= 0.0f) continue;
        // Ratio of uniforms: r must lie below the square root of the density at xc, scaled to 1 at
        // the mode.
        if (std::log(r) < (1.0f / xc + xc) * st.c + st.f + st.d * std::log(xc)) {
            x = xc;
            return;
        }
    }
}

void Multivariate_Normal_Deviate(int n, const Array<float, 1>& mean, const Array<float, 1>& cov,
                                 Array<float, 1>& factor, bool first, Array<float, 1>& x,
                                 int& ier) {
    // Argument errors set the module's error state and leave ier alone. A negative pivot sets ier
    // = 1 without setting the error state; x is then untouched, but factor may be partly
    // overwritten.
    Clear_Random_Error();
    if (n < 1) {
        Set_Random_Error("Size Of Vector Is Non Positive");
        return;
    }
    const int packed = n * (n + 1) / 2;
    if (mean.size() < n || cov.size() < packed || (!first && factor.size() < packed)) {
        Set_Random_Error("Vector Or Matrix Too Short For The Size Of Vector");
        return;
    }
    if (first && factor.size() < packed) factor.resize(packed);
    // Element (i, j), i <= j, of the covariance (by columns) and of the factor (by rows).
    const float* cv = cov.data();
    float* fac = factor.data();
    // Both accessors count from 1, and the two packings differ: for n = 3, element (2, 2) is cv[2]
    // but fac[3].
    auto c = [&](int i, int j) { return cv[j * (j - 1) / 2 + i - 1]; };
    auto f = [&](int i, int j) -> float& { return fac[(i - 1) * (2 * n - i) / 2 + j - 1]; };
    if (first) {
        if (c(1, 1) < 0.0f) {
            ier = 1;
            return;
        }
        ier = 0;
        f(1, 1) = std::sqrt(c(1, 1));
        for (int j = 2; j <= n; ++j) f(1, j) = c(1, j) / f(1, 1);
        // Row i uses the finished rows above it, hence the order. A packed covariance of 4, 2, 5
        // gives f(1, 1) = 2, f(1, 2) = 1 and f(2, 2) = sqrt(5 - 1) = 2.
        for (int i = 2; i <= n; ++i) {
            float r = c(i, i);
            for (int k = 1; k < i; ++k) r -= f(k, i) * f(k, i);
            if (r < 0.0f) {
                ier = 1;
                return;
            }
            f(i, i) = std::sqrt(r);
            for (int j = i + 1; j <= n; ++j) {
                float t = c(i, j);
                for (int k = 1; k < i; ++k) t -= f(k, i) * f(k, j);
                f(i, j) = t / f(i, i);
            }
        }
    } else {
        ier = 0;
    }
    if (x.size() < n) x.resize(n);
    float* out = x.data();
    for (int j = 0; j < n; ++j) out[j] = mean.data()[j];
    // Each normal y is spread along row i of the factor. In that example the second element gains
    // 1 * y1 + 2 * y2, whose variance is 1 + 4 = 5.
    for (int i = 1; i <= n; ++i) {
        const float y = Standard_Normal_Deviate();
        for (int j = i; j <= n; ++j) out[j - 1] += f(i, j) * y;
    }
}

}  // namespace quarnel
