/*
 * Expands each orbital density into powers of r times one exponential, so that every radial
 * integral becomes a finite sum of Slater-Bessel integrals taken through SBI. The derivatives by
 * charge or exponent reuse those sums: differentiating the exponential raises the power of r by
 * one, hence the second SBI call with its first argument one higher. The tabulated route skips the
 * expansion and scales fitted values by s2, and the magnetic form factor is a weighted sum of its
 * results.
 */
#include "engine/structure/radial_integrals.h"

#include <algorithm>
#include <cmath>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/structure_common.h"
#include "numerics/harmonics.h"

namespace engine {

namespace {

// n! in double precision (the integer form overflows beyond 12!).
double Factorial(int n) {
    // The empty product covers 0! and 1!, which the end terms of the sums below rely on.
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// Narrows z and K to single precision, so the double sums around it carry float-accurate
// integrals.
double SBI(int n, int l, double z, double K) {
    return quarnel::Slater_Bessel_Integral(n, l, static_cast<float>(z), static_cast<float>(K));
}

void Clear(std::span<float> a) {
    std::fill(a.begin(), a.end(), 0.0f);
}

}  // namespace

void Hydrogen_Radial_Integrals(int n, int l, int Lmax, float Zeff, float K, std::span<float> jl,
                               std::span<float> djl) {
    // Clearing comes before the checks, so a rejected input leaves zeros in both arrays if the
    // warning returns.
    Clear(jl);
    Clear(djl);
    const double e = 2.0 * Zeff / (n * Bohr_Radius);
    if (l >= n || n < 1 || l < 0) {
        Show_Stop_Warning(" Invalid n in hydrogen-like radial function", 1);
        return;
    }
    // Written as a negated comparison so that a NaN exponent is rejected too.
    if (!(e > 0.0)) {
        Show_Stop_Warning("Zeff smaller or equal zero in hydrogen-like radial function", 1);
        return;
    }
    // k is the degree of the Laguerre polynomial of the orbital; its square has the powers m = 0
    // .. 2k.
    const int k = n - l - 1;
    const int alpha = 2 * l + 1;
    const double v = Factorial(k) * Factorial(n + l) / (2.0 * n);
    // Lmax = 4 gives three orders (0, 2, 4), fewer if either span is shorter; entries beyond stay
    // zero.
    const int orders =
        std::min<int>(Lmax / 2 + 1, static_cast<int>(std::min(jl.size(), djl.size())));
    for (int m = 0; m <= 2 * k; ++m) {
        double c = 0.0;
        // The bounds keep both i and j = m - i within 0 .. k. For n = 2, l = 0, m = 1 the pairs
        // (0,1) and (1,0) give 1/2 each, so c = -1 after the sign.
        for (int i = std::max(0, m - k); i <= std::min(m, k); ++i) {
            const int j = m - i;
            c += 1.0 / (Factorial(i) * Factorial(j) * Factorial(alpha + i) * Factorial(alpha + j) *
                        Factorial(k - i) * Factorial(k - j));
        }
        if (m % 2 == 1) c = -c;
        const int Lp = m + 2 * l;
        const double e2 = std::pow(e, Lp + 2), e3 = e2 * e;
        for (int P = 0; P < orders; ++P) {
            const double I = SBI(Lp, 2 * P, e, K);
            jl[P] += static_cast<float>(c * e3 * I);
            djl[P] += static_cast<float>(c * ((Lp + 3) * e2 * I - e3 * SBI(Lp + 1, 2 * P, e, K)));
        }
    }
    for (int P = 0; P < orders; ++P) {
        jl[P] = static_cast<float>(jl[P] * v);
        djl[P] = static_cast<float>(djl[P] * 2.0 * v / (n * Bohr_Radius));
    }
}

void Slater_Radial_Integrals(int n, int Lmax, float zeta, float K, std::span<float> jl,
                             std::span<float> djl) {
    Clear(jl);
    Clear(djl);
    // Normalises the density to <j0> = 1 at K = 0. The squared orbital doubles both the power and
    // the exponent, hence 2n and 2 zeta in the calls.
    const double N = std::pow(2.0 * zeta, 2 * n + 3) / Factorial(2 * n + 2);
    const int orders =
        std::min<int>(Lmax / 2 + 1, static_cast<int>(std::min(jl.size(), djl.size())));
    for (int i = 0; i < orders; ++i) {
        const double v = N * SBI(2 * n, 2 * i, 2.0 * zeta, K);
        jl[i] = static_cast<float>(v);
        djl[i] = static_cast<float>((2 * n + 3) * v / zeta -
                                    2.0 * N * SBI(2 * n + 1, 2 * i, 2.0 * zeta, K));
    }
}

void Hydrogen_SP_Cross_Integral(int n, float Zeff_s, float Zeff_p, float K, float& j1,
                                float dj1[2]) {
    j1 = 0.0f;
    dj1[0] = dj1[1] = 0.0f;
    // Half the exponent used for a squared orbital: the product of the two orbitals decays with es
    // + ep.
    const double es = Zeff_s / (n * Bohr_Radius), ep = Zeff_p / (n * Bohr_Radius);
    if (n < 2) {
        Show_Stop_Warning(" Invalid n in hydrogen-like radial function ", 1);
        return;
    }
    if (!(es > 0.0) || !(ep > 0.0)) {
        Show_Stop_Warning("Zeff smaller or equal zero in hydrogen-like radial function", 1);
        return;
    }
    const double norm =
        8.0 * std::sqrt(Factorial(n + 1) * Factorial(n) * Factorial(n - 1) * Factorial(n - 2)) / n;
    double v = 0.0, dp = 0.0, ds = 0.0;
    for (int m = 0; m <= 2 * n - 3; ++m) {
        double S = 0.0, Sp = 0.0, Ss = 0.0;
        // i runs over the p polynomial (degree n - 2) and j over the s polynomial (degree n - 1).
        // For n = 2 only i = 0 remains, with j = m = 0 or 1.
        for (int i = std::max(0, m - n + 1); i <= std::min(m, n - 2); ++i) {
            const int j = m - i;
            const double den = Factorial(j) * Factorial(j + 1) * Factorial(n - 1 - j) *
                               Factorial(i) * Factorial(i + 3) * Factorial(n - 2 - i);
            const double a = std::pow(es, j + 1.5), b = std::pow(ep, i + 2.5);
            S += a * b / den;
            // Sp and Ss are the derivatives of S by ep and es, taken on the prefactor powers only;
            // the exponential's share is the S * I2 term below.
            Sp += a * (i + 2.5) * std::pow(ep, i + 1.5) / den;
            Ss += (j + 1.5) * std::pow(es, j + 0.5) * b / den;
        }
        // Joins the alternating signs of both polynomials with the factor 2 in their arguments, 2
        // es r and 2 ep r.
        const double sign = std::pow(-2.0, m);
        S *= sign, Sp *= sign, Ss *= sign;
        const double I1 = SBI(m + 1, 1, es + ep, K), I2 = SBI(m + 2, 1, es + ep, K);
        v += S * I1;
        dp += Sp * I1 - S * I2;
        ds += Ss * I1 - S * I2;
    }
    j1 = static_cast<float>(norm * v);
    // The p derivative comes first, the reverse of the argument order.
    dj1[0] = static_cast<float>(norm * dp / (n * Bohr_Radius));
    dj1[1] = static_cast<float>(norm * ds / (n * Bohr_Radius));
}

void Calc_Tabulated_Radial_Integrals(int ipat, int species, float s2, std::span<float> jl,
                                     std::span<float> djl) {
    Clear(jl);
    Clear(djl);
    // An untabulated species leaves all values zero, so its magnetic form factor is zero as well.
    if (!sf::Species_In_Table(species)) return;
    const int n = std::min<int>(static_cast<int>(jl.size()), 4);
    for (int i = 0; i < n; ++i) {
        // The blocks start at coefficients 1, 8, 15 and 22. Orders above zero carry the factor s2
        // and so vanish at s2 = 0.
        const float v = sf::Seven_Coefficient_Value(species, ipat, s2, 1 + 7 * i);
        jl[i] = i == 0 ? v : s2 * v;
    }
}

void Calc_Magnetic_Form_Factor(int ipat, int species, int iat, float s2, float& F_re, float& F_im,
                               Slot_Derivs* dF_re, Slot_Derivs* dF_im) {
    constexpr float c = 0.269542f;
    float j[4] = {0, 0, 0, 0}, dj[4];
    Calc_Tabulated_Radial_Integrals(ipat, species, s2, j, dj);
    F_re = 0.0f;
    for (int i = 0; i < 4; ++i) F_re += Atom_Arrays.xl(iat, Form_Factor_Slot(i + 1)) * j[i];
    F_re *= c;
    F_im = 0.0f;
    if (dF_re) {
        dF_re->fill(0.0f);
        for (int i = 0; i < 4; ++i) {
            const int slot = Form_Factor_Slot(i + 1);
            // The form factor is linear in the weights, so each derivative is just c * j[i]; slots
            // with parameter number 0 keep the zero from the fill.
            if (Atom_Arrays.xl_Number(iat, slot) != 0) (*dF_re)[slot] = c * j[i];
        }
    }
    if (dF_im) dF_im->fill(0.0f);
}

}  // namespace engine
