/*
 * Turns uniform and normal random numbers into Poisson, binomial and negative binomial counts and
 * random permutations, and seeds the uniform generator from typed integers. Parameter checks
 * report through the shared random error state; a refused call leaves its reference result
 * untouched or, for the binomial functions, returns 0. The two binomial generators each keep
 * set-up values in a file-wide store that does not record n or p, so `first` must be true whenever
 * either changes. These stores have no locking and are shared by all callers.
 */
#include "numerics/random_discrete.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

using detail::Set_Random_Error;
using runtime::Uniform_Random;

constexpr const char* Bad_Parameters = "Impermissible Distribution Parameter Values";

// Nearest integer, halves away from zero, kept within the 32-bit range; NaN gives 0.
int nint_clamped(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(std::lround(v));
}

// Drops the fraction, so -2.7 gives -2. NaN passes both range tests and must be excluded by the
// caller, as Poisson_Deviate does through poisson_mean_ok.
int trunc_clamped(double v) {
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// A mean that is not a number, or is infinite, has no count.
bool poisson_mean_ok(float mean) {
    if (std::isnan(mean) || mean == std::numeric_limits<float>::infinity()) {
        Set_Random_Error(Bad_Parameters);
        return false;
    }
    return true;
}

// nint((sqrt(mean) + z/2)^2 - 0.33), the sum formed in double and rounded, the rest in single.
int sqrt_normal_count(double mean, float z) {
    // With mean 100 and z = 1, t is 10.5 and the count is 110.25 - 0.33 = 109.92, rounded to 110.
    const auto t = static_cast<float>(std::sqrt(mean) + z / 2.0);
    return std::max(nint_clamped(t * t - 0.33f), 0);
}

// Each call uses two uniforms and yields one normal value. They are drawn in separate statements
// because the order of evaluation within one expression is not fixed, and the sequence for a given
// seed would depend on it.
float box_muller() {
    const float u1 = Uniform_Random();
    const float u2 = Uniform_Random();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
}

// Binary powering: x is squared for each bit of n and multiplied in where the bit is set, so n =
// 13 combines x, x^4 and x^8. A negative n takes the reciprocal at the end.
float ipow(float x, int n) {
    float r = 1.0f;
    for (unsigned e = static_cast<unsigned>(std::abs(n)); e != 0; e >>= 1, x *= x)
        if (e & 1u) r *= x;
    return n < 0 ? 1.0f / r : r;
}

bool binomial_arguments_ok(int n, float p) {
    // The range of p is tested in negated form so that NaN, which fails every comparison, is
    // refused too.
    if (n < 0 || !(p >= 0.0f && p <= 1.0f)) {
        Set_Random_Error(Bad_Parameters);
        return false;
    }
    return true;
}

struct Mode_Store {
    bool valid = false;
    // The most likely count, from which the search starts; pr is its probability and odds is p /
    // (1 - p).
    int r0 = 0;
    float pr = 0.0f, odds = 0.0f;
} mode_store;

struct Binomial_Store {
    bool valid = false;
    // pp is the smaller of p and 1 - p; all the set-up works with it, and Binomial_Deviate mirrors
    // the count back.
    float pp = 0.0f, q = 0.0f, np = 0.0f;
    float qn = 0.0f, r = 0.0f, g = 0.0f;  // inversion
    int m = 0;                            // BTPE
    // The mode is m, the triangle spans xl to xr about xm, xll and xlr are the decay rates of the
    // tails, and p1 to p4 are running totals of the region areas.
    float ffm = 0.0f, xnpq = 0.0f, p1 = 0.0f, xm = 0.0f, xl = 0.0f, xr = 0.0f, c = 0.0f;
    float xll = 0.0f, xlr = 0.0f, p2 = 0.0f, p3 = 0.0f, p4 = 0.0f;
} binomial_store;

void binomial_setup(int n, float p) {
    Binomial_Store& b = binomial_store;
    b.pp = std::min(p, 1.0f - p);
    b.q = 1.0f - b.pp;
    b.np = static_cast<float>(n) * b.pp;
    b.r = b.pp / b.q;
    // With r and g the probabilities follow f(x) = f(x - 1) (g / x - r). For n = 4 and p = 0.5, r
    // = 1 and g = 5, so f(1) = 4 f(0) = 0.25.
    b.g = b.r * static_cast<float>(n + 1.0);
    // Only the fields of the chosen method are filled, so this limit must stay equal to the one in
    // Binomial_Deviate.
    if (b.np <= 30.0f) {
        // Since q is at least 0.5 and np at most 30, q^n stays above about 1e-19 and cannot
        // underflow.
        b.qn = ipow(b.q, n);
    } else {
        b.ffm = b.np + b.pp;
        b.m = static_cast<int>(b.ffm);
        b.xnpq = b.np * b.q;
        // The half-width is a whole number plus 0.5, which puts the triangle's ends on integers.
        // For n = 100 and p = 0.5, npq = 25 gives 8.675, cut to 8, so p1 = 8.5, xm = 50.5, xl = 42
        // and xr = 59.
        b.p1 = static_cast<float>(static_cast<int>(2.195f * std::sqrt(b.xnpq) - 4.6f * b.q)) + 0.5f;
        b.xm = static_cast<float>(b.m) + 0.5f;
        b.xl = b.xm - b.p1;
        b.xr = b.xm + b.p1;
        b.c = 0.134f + 20.5f / (15.3f + static_cast<float>(b.m));
        float al = (b.ffm - b.xl) / (b.ffm - b.xl * b.pp);
        b.xll = al * (1.0f + 0.5f * al);
        al = (b.xr - b.ffm) / (b.xr * b.q);
        b.xlr = al * (1.0f + 0.5f * al);
        b.p2 = b.p1 * (1.0f + 2.0f * b.c);
        b.p3 = b.p2 + b.c / b.xll;
        b.p4 = b.p3 + b.c / b.xlr;
    }
    b.valid = true;
}

// Subtracts the probabilities of 0, 1, 2 and so on from one uniform until it falls below the next
// one.
int binomial_inversion() {
    const Binomial_Store& b = binomial_store;
    for (;;) {
        int ix = 0;
        float f = b.qn;
        float u = Uniform_Random();
        for (;;) {
            if (u < f) return ix;
            // Past n the factor is zero up to rounding, so a uniform left above the summed
            // probabilities would never be used up. This limit ends the search and a new uniform
            // is drawn.
            if (ix > 110) break;
            u -= f;
            ++ix;
            f *= b.g / static_cast<float>(ix) - b.r;
        }
    }
}

// Stirling correction of ln Gamma(t): about 1 / (12 t).
float stirling(float t) {
    const float t2 = t * t;
    // 13860 / 166320 is 1/12 and 462 / 166320 is 1/360, the first two coefficients of the series.
    return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / t2) / t2) / t2) / t2) / t / 166320.0f;
}

// BTPE (Kachitvichyanukul and Schmeiser): triangle, parallelogram and exponential tails.
int binomial_btpe(int n) {
    const Binomial_Store& b = binomial_store;
    for (;;) {
        // u selects the region by area, while v places the point or serves as the height for the
        // acceptance test.
        const float u = Uniform_Random() * b.p4;
        float v = Uniform_Random();
        // The triangle lies wholly under the scaled distribution, so its points are accepted
        // without a test.
        if (u <= b.p1) return static_cast<int>(b.xm - b.p1 * v + u);
        int ix;
        if (u <= b.p2) {
            const float x = b.xl + (u - b.p1) / b.c;
            v = v * b.c + 1.0f - std::abs(b.xm - x) / b.p1;
            // A height above 1 cannot be under the curve, and one of 0 or less must not reach the
            // logarithm below.
            if (v > 1.0f || v <= 0.0f) continue;
            ix = static_cast<int>(x);
        } else if (u <= b.p3) {
            ix = static_cast<int>(b.xl + std::log(v) / b.xll);
            if (ix < 0) continue;
            // Rescales v to a height under the exponential tail, comparable with f(ix) / f(m) like
            // the heights of the other regions.
            v *= (u - b.p2) * b.xll;
        } else {
            ix = static_cast<int>(b.xr - std::log(v) / b.xlr);
            if (ix > n) continue;
            v *= (u - b.p3) * b.xlr;
        }
        const int k = std::abs(ix - b.m);
        // Direct recursion costs at most 20 factors near the mode and also serves the far tails.
        // The logarithmic tests below are reached only when npq exceeds 44, as k must be at least
        // 21 and below npq / 2 - 1.
        if (static_cast<float>(k) <= 20.0f || static_cast<float>(k) >= b.xnpq / 2.0f - 1.0f) {
            // f(ix) / f(m) by the recursion of the probabilities.
            float f = 1.0f;
            if (b.m < ix)
                for (int i = b.m + 1; i <= ix; ++i) f *= b.g / static_cast<float>(i) - b.r;
            else if (b.m > ix)
                for (int i = ix + 1; i <= b.m; ++i) f /= b.g / static_cast<float>(i) - b.r;
            if (v <= f) return ix;
            continue;
        }
        const float fk = static_cast<float>(k);
        // Half-width of a band around the normal approximation of ln(f(ix) / f(m)). Below the band
        // the point is accepted, above it refused, and only inside it is the costlier Stirling
        // bound computed.
        const float amaxp =
            (fk / b.xnpq) * ((fk * (fk / 3.0f + 0.625f) + 0.16666667f) / b.xnpq + 0.5f);
        const float ynorm = -fk * fk / (2.0f * b.xnpq);
        const float alv = std::log(v);
        if (alv < ynorm - amaxp) return ix;
        if (alv > ynorm + amaxp) continue;
        const float x1 = static_cast<float>(ix + 1), f1 = static_cast<float>(b.m + 1);
        const float z = static_cast<float>(n + 1 - b.m), w = static_cast<float>(n - ix + 1);
        // ln(f(ix) / f(m)) through Stirling's formula for the four factorials: those of the
        // mode count positively, those of ix negatively.
        const float bound = b.xm * std::log(f1 / x1) +
                            (static_cast<float>(n - b.m) + 0.5f) * std::log(z / w) +
                            static_cast<float>(ix - b.m) * std::log(w * b.pp / (x1 * b.q)) +
                            stirling(f1) + stirling(z) - stirling(x1) - stirling(w);
        if (alv > bound) continue;
        return ix;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Poisson deviates

void Poisson_Deviate(float mean_in, int& n) {
    Clear_Random_Error();
    if (!poisson_mean_ok(mean_in)) return;
    const double mean = mean_in;
    if (mean < 0.0) {
        n = trunc_clamped(mean);
    } else if (mean < 30.0) {
        const auto b = static_cast<float>(std::exp(-mean));
        float c = Uniform_Random();
        int k = 0;
        // With mean 1, b is 0.368; uniforms 0.9, 0.5 and 0.6 give products 0.9, 0.45 and 0.27, so
        // the count is 2.
        while (b <= c) {
            c *= Uniform_Random();
            ++k;
        }
        n = k;
    } else if (mean < 87.0) {
        n = sqrt_normal_count(mean, box_muller());
    } else if (mean < 500.0) {
        float z = 0.0f;
        Normal_Deviate(3, z);
        n = sqrt_normal_count(mean, z);
    } else {
        const float z = box_muller();
        n = std::max(nint_clamped(mean + std::sqrt(mean) * z), 0);
    }
}

void Poisson_Deviate_By_Product(float mean, int& n) {
    Clear_Random_Error();
    if (!poisson_mean_ok(mean)) return;
    // The count must fit in 32 bits, and the draws grow with the mean.
    if (mean > 2.147483647e9f) {
        Set_Random_Error(Bad_Parameters);
        return;
    }
    const float b = std::exp(-mean);
    int k = 0;
    if (b >= Random_Vsmall) {
        float c = Uniform_Random();
        while (c >= b) {
            c *= Uniform_Random();
            ++k;
        }
    } else {
        // exp(-mean) underflows: the same product test on logarithms, -ln c <= mean.
        double sum = -std::log(static_cast<double>(Uniform_Random()));
        while (sum <= mean) {
            sum -= std::log(static_cast<double>(Uniform_Random()));
            ++k;
        }
    }
    n = k;
}

void Poisson_Deviate_Normal_Approx(float mean, int method, int kind, int& n) {
    Clear_Random_Error();
    if (!poisson_mean_ok(mean)) return;
    float z = 0.0f;
    Normal_Deviate(method, z);
    const float root = std::sqrt(mean);
    // Kinds above 1 leave this at 0, though the normal deviate has already been drawn.
    double v = 0.0;
    if (kind <= 0) {
        v = mean + z * root;
    } else if (kind == 1) {
        const float t = root + z / 2.0f;
        v = t * t - 0.33f;
    }
    // A negative mean makes the root NaN, which nint_clamped turns into a count of 0.
    n = std::max(nint_clamped(static_cast<float>(v)), 0);
}

// ---------------------------------------------------------------------------------------------
// Gamma function and binomial deviates

double Log_Gamma(double x) {
    // Zero and the negative whole numbers are poles of the gamma function; they give 0 instead of
    // an infinite value.
    if (x <= 0.0 && std::abs(x - std::trunc(x)) <= 2.2250738585072014e-308) return 0.0;
    double y = x < 0.0 ? 1.0 - x : x;
    double prod = 1.0;
    // Raises the argument above 10, where the series is accurate, and divides the collected
    // product out again. For x = 3 the product 3 to 10 is 1814400 and y ends at 11, so the result
    // is ln(3628800 / 1814400) = ln 2.
    while (y <= 10.0) {
        prod *= y;
        y += 1.0;
    }
    const double z = y - 0.5;
    const double q = 1.0 / (z * z);
    double result = 0.9189385332046727 - std::log(prod) +
                    z * (std::log(z) - 1.0 +
                         q * (-0.04166666666554424 +
                              q * (0.002430554511376954 +
                                   q * (-0.0007685928044064347 + q * 0.0005660478426014386))));
    if (x < 0.0) {
        constexpr double pi = 3.141592653589793;
        result = std::log(pi / std::sin(pi * x)) - result;
    }
    return result;
}

float Binomial_Probability(int n, float p, int r) {
    // Working with logarithms avoids the overflow of the factorials, which leave double range from
    // 171! on.
    const double l = Log_Gamma(n + 1.0) - Log_Gamma(r + 1.0) - Log_Gamma(n - r + 1.0) +
                     static_cast<double>(r) * std::log(p) +
                     static_cast<double>(n - r) * std::log(1.0f - p);
    return static_cast<float>(std::exp(l));
}

int Binomial_Deviate_From_Mode(int n, float p, bool first) {
    Clear_Random_Error();
    if (!binomial_arguments_ok(n, p)) return 0;
    Mode_Store& st = mode_store;
    if (first || !st.valid) {
        // The mode of p (n + 1) reaches n + 1 at p = 1; a count cannot exceed n.
        st.r0 = std::clamp(static_cast<int>(p * static_cast<float>(n + 1.0)), 0, n);
        st.pr = Binomial_Probability(n, p, st.r0);
        st.odds = p / (1.0f - p);
        st.valid = true;
    }
    // For n = 4, p = 0.5 the mode is 2 with probability 0.375. A uniform of 0.7 leaves 0.325, then
    // 0.075 after count 1 (0.25), and turns negative at count 3. At p = 0 or 1 the probability is
    // NaN, no comparison holds, and the search ends by returning the mode, 0 or n.
    float u = Uniform_Random() - st.pr;
    if (u < 0.0f) return st.r0;
    float pd = st.pr, pu = st.pr;
    int rd = st.r0, ru = st.r0;
    for (;;) {
        bool moved = false;
        if (--rd >= 0) {
            moved = true;
            pd *= static_cast<float>(rd + 1) / (static_cast<float>(n - rd) * st.odds);
            u -= pd;
            if (u < 0.0f) return rd;
        }
        if (++ru <= n) {
            moved = true;
            pu *= st.odds * static_cast<float>(n - ru + 1) / static_cast<float>(ru);
            u -= pu;
            if (u < 0.0f) return ru;
        }
        // Both ends passed with probability left over from rounding: the mode.
        if (!moved) return st.r0;
    }
}

int Binomial_Deviate(int n, float p, bool first) {
    Clear_Random_Error();
    if (!binomial_arguments_ok(n, p)) return 0;
    if (first || !binomial_store.valid) binomial_setup(n, p);
    const int ix = binomial_store.np <= 30.0f ? binomial_inversion() : binomial_btpe(n);
    // The draw was made for the smaller probability: with n = 10 and p = 0.9, an ix of 1 means 9
    // successes.
    return p > 0.5f ? n - ix : ix;
}

void Negative_Binomial_Deviate(float sk, float p, int& n) {
    Clear_Random_Error();
    // The negated tests refuse NaN, and the upper limit on sk keeps its conversion to int in
    // range.
    if (!(sk > 0.0f) || !(p > 0.0f) || !(p < 1.0f) || !(sk < 2.147483648e9f)) {
        Set_Random_Error("impermissible distribution parameter values");
        return;
    }
    long long sum = 0;
    // For large p the whole part of sk is handled as a sum of geometric counts, each ln u / ln p
    // cut to an integer: p = 0.8 and u = 0.5 give 3.1, hence 3. The fraction of sk left over goes
    // through the search below.
    if (p > 0.7f) {
        const int whole = static_cast<int>(sk);
        const float lp = std::log(p);
        for (int i = 0; i < whole; ++i) {
            float u;
            do u = Uniform_Random();
            while (u <= 0.0f);
            sum += static_cast<long long>(std::log(u) / lp);
        }
        sk -= static_cast<float>(whole);
    }
    // Keeps the starting probability (1 - p)^sk from dropping below about 1.2e-38, the smallest
    // normal float. For p = 0.5 the limit on sk is about 126.
    if (sk > -87.336548f / std::log(1.0f - p)) {
        Set_Random_Error(" P Is Too Large For This Value Of Sk");
        return;
    }
    float pk = std::pow(1.0f - p, sk);
    float u = Uniform_Random();
    long long x = 0;
    while (u >= pk) {
        ++x;
        u -= pk;
        // Steps from P(x - 1) to P(x); sk grows by 1 each round to supply the next factor sk + x -
        // 1.
        pk *= p * sk / static_cast<float>(x);
        sk += 1.0f;
        // Rounding can leave u above the whole tail; the search ends when nothing is left.
        if (!(pk > 0.0f)) break;
    }
    n = static_cast<int>(std::min<long long>(sum + x, INT_MAX));
}

void Random_Order(Array<int, 1>& order, int n) {
    if (n <= 0) return;
    // The array only grows; elements beyond n in a longer one keep their values.
    if (order.size() < n) order.resize(n);
    int* o = order.data();
    for (int i = 1; i <= n; ++i) o[i - 1] = i;
    for (int i = n; i >= 2; --i) {
        const int j = 1 + static_cast<int>(static_cast<float>(i) * Uniform_Random());
        // Swaps each place with one at or before it. The test also skips a j of i + 1, which
        // arises if the float product rounds up to i.
        if (j < i) std::swap(o[i - 1], o[j - 1]);
    }
}

void Seed_Random_Numbers(std::optional<int> input_unit, std::optional<int> output_unit) {
    Clear_Random_Error();
    constexpr int k = runtime::Uniform_Seed_Size;
    static_assert(k <= 7, "the seeds are echoed on one line");
    runtime::Write_Formatted(runtime::Console_Output_Unit, "(a,i2,a)", " Enter ", k,
                             " integers for random no. seeds: ");
    // Free format over as many lines as it takes, a line end counting as a blank; null values
    // and an early slash leave the corresponding words of the present seed.
    runtime::Uniform_Seed present{}, seed{};
    runtime::Get_Uniform_Seed(present);
    const int in = input_unit.value_or(runtime::Console_Input_Unit);
    std::string text, line;
    int status = runtime::IO_End;
    while (status == runtime::IO_End) {
        // A failed read leaves status at IO_End, so the error below is reported.
        if (runtime::Read_Line(in, line) != runtime::IO_OK) break;
        text += line;
        text += ' ';
        // The whole text is parsed again after each added line, so the seed restarts from the
        // present one and keeps nothing of the shorter attempt.
        seed = present;
        status = runtime::Read_List(text, seed);
    }
    if (status != runtime::IO_OK) {
        Set_Random_Error("Error reading the " + std::to_string(k) +
                         " integers for random no. seeds");
        return;
    }
    runtime::Write_Formatted(output_unit.value_or(runtime::Console_Output_Unit), "(a,7i10)",
                             " Random no. seeds: ", seed);
    // Reached only after a complete read, so failed input leaves the generator as it was.
    runtime::Put_Uniform_Seed(seed);
}

}  // namespace quarnel
