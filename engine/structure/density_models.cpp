/*
 * Computes the magnetic form factor of one atom from a model of its spin density, then sums such
 * atoms into the structure factor of one reflection. The grid routine turns the scattering
 * direction into each atom's local frame for every operator and calls the keyword dispatcher,
 * which picks a model and scales its result. The single-orbital models share one routine, driven
 * by angular coefficient tables that are built on first use and then only read. Parameters come
 * from the global atom arrays by slot, and derivatives go back in buffers indexed by the same
 * slots. Evaluating an orbital model also rewrites its phase angles in those arrays, so a call is
 * not free of side effects.
 */
#include "engine/structure/density_models.h"

#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "crystal/reflection_records.h"
#include "engine/storage/data_model.h"
#include "engine/structure/radial_integrals.h"
#include "engine/structure/structure_common.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/harmonics.h"

namespace engine {

using quarnel::Vec3;

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Four_Pi = 12.566370614359172;
// Angular factor of the L = 0 part of a normalised density. It cancels the later factor 4 pi:
// 12.566 * 0.079577 = 1, so with <j0> = 1 and the higher <jL> zero the form factor equals the
// occupation.
constexpr float Y00_Squared = 0.28209478f * 0.2820948f;  // 1 / (4 pi)
// Applied once, in Calc_Spin_Density_Model, to values and derivatives alike. The model routines
// themselves return unscaled numbers, so scaling inside one of them would count it twice.
constexpr float Scattering_Length = 0.269542f;

// Gauss-Legendre nodes and weights on [-1, 1].
void Gauss_Legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.assign(n, 0.0);
    w.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        // Starting guess for the i-th root of the Legendre polynomial P_n, close enough for
        // Newton's method to settle on that root and not on a neighbour. Roots come out in
        // descending order.
        double z = std::cos(Pi * (i + 0.75) / (n + 0.5));
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            // Three-term recurrence: after the loop p1 is P_n(z) and p0 is P_(n-1)(z), the two
            // values the derivative formula below needs.
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            const double dp = n * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::abs(dz) < 1e-15) {
                x[i] = z;
                w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
                break;
            }
        }
    }
}

// The density expansion of the orbital of angular momentum l: real Gaunt coefficients by a
// product quadrature that is exact for these products (Gauss-Legendre in cos(theta), equal
// steps in phi).
Orbital_Expansion Build_Expansion(int l) {
    Orbital_Expansion e;
    e.l = l;
    // (l, l, +) goes first because the first coefficient is the one without a phase. For l = 1 the
    // order becomes (1,1,+), (1,1,-), (1,0,+). The index in this list is also the index k of the
    // coefficient and phase slots, so the order must not change.
    e.basis.push_back({l, l, 1});
    for (int m = l; m >= 1; --m) {
        if (m != l) e.basis.push_back({l, m, 1});
        e.basis.push_back({l, m, -1});
    }
    e.basis.push_back({l, 0, 1});
    // L = 0 is left out on purpose: its contribution is just the sum of the squared unit
    // coefficients, which Orbital_Form_Factor adds directly. Odd L cannot occur in the product of
    // two functions of equal l. The list has 5, 14 and 27 harmonics for l = 1, 2 and 3.
    for (int L = 2 * l; L >= 2; L -= 2) {
        for (int M = L; M >= 1; --M) e.harmonics.push_back({L, M, -1});
        for (int M = 0; M <= L; ++M) e.harmonics.push_back({L, M, 1});
    }
    std::vector<double> x, w;
    // The product of two basis functions and one harmonic has degree up to 4l, that is 12 for l =
    // 3. Sixteen nodes integrate polynomials up to degree 31 exactly, and 32 steps in phi resolve
    // orders up to 31, so both have room to spare.
    Gauss_Legendre(16, x, w);
    constexpr int n_phi = 32;
    const int nb = static_cast<int>(e.basis.size()), nh = static_cast<int>(e.harmonics.size());
    std::vector<double> G(static_cast<std::size_t>(nb * nb * nh), 0.0);
    std::vector<double> yb(nb), yh(nh);
    for (std::size_t a = 0; a < x.size(); ++a) {
        const double st = std::sqrt(1.0 - x[a] * x[a]);
        for (int b = 0; b < n_phi; ++b) {
            const double phi = 2.0 * Pi * b / n_phi;
            const Vec3 u{{static_cast<float>(st * std::cos(phi)),
                          static_cast<float>(st * std::sin(phi)), static_cast<float>(x[a])}};
            for (int j = 0; j < nb; ++j)
                yb[j] = quarnel::Calc_Real_Harmonic(e.basis[j].L, e.basis[j].M, e.basis[j].P, u);
            for (int K = 0; K < nh; ++K)
                yh[K] = quarnel::Calc_Real_Harmonic(e.harmonics[K].L, e.harmonics[K].M,
                                                    e.harmonics[K].P, u);
            const double weight = w[a] * 2.0 * Pi / n_phi;
            // Only pairs with j <= k are accumulated, since the integral is symmetric in j and k.
            // Entries of G with j > k stay zero and must not be read.
            for (int j = 0; j < nb; ++j)
                for (int k = j; k < nb; ++k)
                    for (int K = 0; K < nh; ++K)
                        G[(j * nb + k) * nh + K] += weight * yb[j] * yb[k] * yh[K];
        }
    }
    for (int K = 0; K < nh; ++K)
        for (int j = 0; j < nb; ++j)
            for (int k = j; k < nb; ++k) {
                const double g = G[(j * nb + k) * nh + K];
                // Integrals that vanish by symmetry come out as small rounding residue, as the
                // directions are single precision, and the threshold drops them. Off-diagonal
                // pairs are doubled here to stand for both (j, k) and (k, j), so users of the
                // table must not double them again.
                if (std::abs(g) > 1e-6) e.terms.push_back({K, j, k, j == k ? g : 2.0 * g});
            }
    return e;
}

// Slot of coefficient k (from 0) of an orbital and of its phase (k >= 1).
constexpr auto A_Slot = density_slot::Coefficient_Slot;
constexpr auto Phi_Slot = density_slot::Phase_Slot;

// Reduces an angle to its remainder modulo 360 with its sign, in the atom's slot.
float Reduced_Angle(int iat, int slot) {
    // The reference makes this write the reduced angle back into the atom's parameter. The sign is
    // kept: 730 becomes 10 and -370 becomes -10.
    float& v = Atom_Arrays.xl(iat, slot);
    v = std::fmod(v, 360.0f);
    return v;
}

// Common exit for a model whose coefficients are all practically zero: it reports the error and
// clears the whole derivative buffers, so that the caller does not use leftover values. Either
// buffer may be null.
void Zero_Norm(float& F, float& F2, Slot_Derivs* dF, Slot_Derivs* dF2) {
    quarnel::Report_Error("Zero norm of an orbital, nothing is calculated", 6);
    F = F2 = 0.0f;
    if (dF) dF->fill(0.0f);
    if (dF2) dF2->fill(0.0f);
}

// An atom without a valid model record yields 0, which Orbital_Radials treats as the tabulated
// case.
int Radial_Code(int iat) {
    const int rec = Atom_Arrays.Density_Model_Number(iat);
    return rec >= 1 && rec <= NATS ? Atom_Arrays.Density_Model_Exponents(2, rec) : 0;
}

// <j_L> for L = 0, 2, ..., 2l and their derivatives by Zeff, by the radial-model code.
void Orbital_Radials(int l, int ipat, int iat, float s2, float zeff, float* jl, float* djl) {
    const int code = Radial_Code(iat);
    const float Q = static_cast<float>(Four_Pi * static_cast<double>(std::sqrt(s2)));
    // Element i holds the integral of order L = 2i, hence l + 1 elements for L = 0 to 2l. For l =
    // 3 these are <j0>, <j2>, <j4> and <j6>, which just fills the four-element arrays of the
    // caller.
    const std::span<float> v(jl, l + 1), d(djl, l + 1);
    if (code < 0) {
        Slater_Radial_Integrals(-code, 2 * l, zeff, Q, v, d);
    } else if (code <= 1) {
        Calc_Tabulated_Radial_Integrals(ipat, -Atom_Arrays.Atom_Mag_Species(iat, ipat), s2, v, d);
    } else {
        Hydrogen_Radial_Integrals(code, l, 2 * l, zeff, Q, v, d);
    }
}

// The orbital form-factor method of DIPO, QUAD and HXAP.
void Orbital_Form_Factor(int l, int ipat, int iat, float s2, const Vec3& h, float& F, float& F2,
                         Slot_Derivs* dF, Slot_Derivs* dF2) {
    const Orbital_Expansion& e = Orbital_Density_Expansion(l);
    const int nb = 2 * l + 1;
    // phi[0] stays zero: only phase differences enter the density, so the first coefficient serves
    // as the reference.
    float A[7], phi[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < nb; ++k) A[k] = Atom_Arrays.xl(iat, A_Slot(k));
    for (int k = 1; k < nb; ++k) phi[k] = Reduced_Angle(iat, Phi_Slot(k)) * sf::Deg_To_Rad;
    double norm2 = 0.0;
    for (int k = 0; k < nb; ++k) norm2 += double(A[k]) * A[k];
    const float N = static_cast<float>(std::sqrt(norm2));
    // The coefficients are divided by N below, so a vanishing norm must leave here. Only their
    // ratios matter to the form factor; the overall size is carried by the occupation.
    if (N <= 1.0e-5f) {
        Zero_Norm(F, F2, dF, dF2);
        return;
    }
    float u[7];
    float sum_u2 = 0.0f;
    for (int k = 0; k < nb; ++k) {
        u[k] = A[k] / N;
        sum_u2 += u[k] * u[k];
    }
    const int zeff_slot = density_slot::Zeff_Slot(nb);
    const float occ = Atom_Arrays.xl(iat, density_slot::Occ), zeff = Atom_Arrays.xl(iat, zeff_slot);
    float jl[4] = {0, 0, 0, 0}, djl[4] = {0, 0, 0, 0};
    Orbital_Radials(l, ipat, iat, s2, zeff, jl, djl);
    // w_K = (-1)^(L/2) <j_L> Y_K, and the same with d<j_L>.
    std::vector<float> w(e.harmonics.size()), dw(e.harmonics.size());
    for (std::size_t K = 0; K < e.harmonics.size(); ++K) {
        const Real_Harmonic& hk = e.harmonics[K];
        const float y = quarnel::Calc_Real_Harmonic(hk.L, hk.M, hk.P, h);
        // This is i^L for even L: -1 for L = 2 and 6, +1 for L = 4. The index L / 2 picks the
        // matching radial integral.
        const float sign = (hk.L / 2) % 2 == 0 ? 1.0f : -1.0f;
        w[K] = sign * jl[hk.L / 2] * y;
        dw[K] = sign * djl[hk.L / 2] * y;
    }
    // The L = 0 part needs no entry in g: its derivative by u_j is proportional to u_j, and the
    // normalisation step at the end projects exactly that direction out.
    float T = jl[0] * sum_u2 * Y00_Squared, dT = djl[0] * sum_u2 * Y00_Squared;
    float g[7] = {0, 0, 0, 0, 0, 0, 0}, gphi[7] = {0, 0, 0, 0, 0, 0, 0};
    for (const Density_Term& t : e.terms) {
        const float c = std::cos(phi[t.j] - phi[t.k]), s = std::sin(phi[t.j] - phi[t.k]);
        const float kappa = static_cast<float>(t.kappa);
        const float term = kappa * u[t.j] * u[t.k];
        T += w[t.K] * term * c;
        dT += dw[t.K] * term * c;
        // For a diagonal term j equals k, so both lines add to the same element and together give
        // the factor 2 of the derivative of u_j^2. The phase derivatives of such a term are zero
        // because s is zero.
        g[t.j] += w[t.K] * kappa * u[t.k] * c;
        g[t.k] += w[t.K] * kappa * u[t.j] * c;
        gphi[t.j] -= w[t.K] * term * s;
        gphi[t.k] += w[t.K] * term * s;
    }
    const float factor = static_cast<float>(Four_Pi * occ);
    F = factor * T;
    // With even L only, the form factor is real in the local frame, so the second component is
    // zero. dF2 is not written on this path; Calc_Spin_Density_Model clears it beforehand.
    F2 = 0.0f;
    if (!dF) return;
    (*dF)[density_slot::Occ] = static_cast<float>(Four_Pi * T);
    (*dF)[zeff_slot] = factor * dT;
    // The phase parameters are in degrees, so the derivative by radians is converted. The loop
    // starts at 1 because the first coefficient has no phase slot.
    for (int k = 1; k < nb; ++k) (*dF)[Phi_Slot(k)] = factor * gphi[k] * sf::Deg_To_Rad;
    // Through the normalisation: d u_j / d A_k = (delta_jk - u_j u_k) / N.
    for (int k = 0; k < nb; ++k) {
        float d = 0.0f;
        for (int j = 0; j < nb; ++j) d += ((j == k ? 1.0f : 0.0f) - u[j] * u[k]) / N * g[j];
        (*dF)[A_Slot(k)] = factor * d;
    }
}

}  // namespace

// All three expansions are built on the first call, whichever l is asked for, and live until the
// program ends, so the returned reference stays valid. An l outside 1 to 3 is clamped to the
// nearest end.
const Orbital_Expansion& Orbital_Density_Expansion(int l) {
    static const std::array<Orbital_Expansion, 3> expansions = {
        Build_Expansion(1), Build_Expansion(2), Build_Expansion(3)};
    return expansions[std::clamp(l, 1, 3) - 1];
}

void Calc_DIPO_Form_Factor(int ipat, int iat, float s2, const Vec3& h, float& F, float& F2,
                           Slot_Derivs* dF, Slot_Derivs* dF2) {
    Orbital_Form_Factor(1, ipat, iat, s2, h, F, F2, dF, dF2);
}

void Calc_QUAD_Form_Factor(int ipat, int iat, float s2, const Vec3& h, float& F, float& F2,
                           Slot_Derivs* dF, Slot_Derivs* dF2) {
    Orbital_Form_Factor(2, ipat, iat, s2, h, F, F2, dF, dF2);
}

void Calc_HXAP_Form_Factor(int ipat, int iat, float s2, const Vec3& h, float& F, float& F2,
                           Slot_Derivs* dF, Slot_Derivs* dF2) {
    Orbital_Form_Factor(3, ipat, iat, s2, h, F, F2, dF, dF2);
}

void Calc_MULT_Form_Factor(int iat, float s2, const Vec3& v, float& F_re, float& F_im,
                           Slot_Derivs* dF_re, Slot_Derivs* dF_im) {
    F_re = F_im = 0.0f;
    // The loops below accumulate with +=, so the slots are cleared first. The range from A00 to
    // Zed4 has to cover every population and exponent slot of the term table.
    for (Slot_Derivs* d : {dF_re, dF_im})
        if (d)
            for (int k = density_slot::A00; k <= density_slot::Zed4; ++k) (*d)[k] = 0.0f;
    const int rec = Atom_Arrays.Density_Model_Number(iat);
    const auto power = [&](int i) {
        return rec >= 1 && rec <= NATS ? Atom_Arrays.Density_Model_Exponents(i, rec) : 0;
    };
    const float K = static_cast<float>(Four_Pi * std::sqrt(static_cast<double>(s2)));
    // (l, first population slot, exponent slot, power index): l = 4 down to 1, then B(00+) and
    // A(00+).
    struct Term {
        int l, first, zed, n;
    };
    namespace ds = density_slot;
    const Term terms[] = {{4, ds::A4, ds::Zed4, 6},    {3, ds::A3, ds::Zed3, 5},
                          {2, ds::A2, ds::Zed2, 4},    {1, ds::A1, ds::Zed1, 3},
                          {0, ds::B00, ds::Zed_s2, 2}, {0, ds::A00, ds::Zed_s1, 1}};
    for (const Term& t : terms) {
        const float zeta = static_cast<float>(Atom_Arrays.xl(iat, t.zed) / Bohr_Radius);
        // Written as a negated comparison so that a NaN exponent is skipped too. A skipped term
        // adds nothing to the form factor and leaves its derivatives at zero.
        if (!(zeta > 0.0f)) continue;
        const int n = power(t.n);
        // N = zeta^(n+3) / (n+2)! normalises r^n exp(-zeta r) with the volume factor r^2. For n =
        // 2 the loop gives 4! = 24 and N = zeta^5 / 24.
        double fact = 1.0;
        for (int i = 2; i <= n + 2; ++i) fact *= i;
        const double N = std::pow(static_cast<double>(zeta), n + 3) / fact;
        const float jl = static_cast<float>(N * quarnel::Slater_Bessel_Integral(n, t.l, zeta, K));
        // Product rule in zeta: the first part comes from the power in N, the second from the
        // exponential, whose derivative brings down a factor -r and so raises the power n by one.
        const float djl = static_cast<float>(
            (n + 3) * jl / zeta - N * quarnel::Slater_Bessel_Integral(n + 1, t.l, zeta, K));
        float S = 0.0f;
        float y[9];
        const int count = t.l == 0 ? 1 : 2 * t.l + 1;
        for (int i = 0; i < count; ++i) {
            const int m = i - t.l;  // m = -l .. l in slot order
            y[i] = quarnel::Calc_Density_Harmonic(t.l, std::abs(m), m < 0 ? -1 : 1, v);
            S += Atom_Arrays.xl(iat, t.first + i) * y[i];
        }
        // i^l: l = 0, 4 real +, l = 2 real -, l = 1 imaginary +, l = 3 imaginary -.
        const float sign = t.l % 4 == 2 || t.l % 4 == 3 ? -1.0f : 1.0f;
        // Even l feeds the real part and odd l the imaginary part. Each term therefore writes into
        // one derivative buffer only, and the other keeps its zeros. The two buffers are optional
        // independently of each other here.
        const bool real = t.l % 2 == 0;
        (real ? F_re : F_im) += sign * jl * S;
        Slot_Derivs* d = real ? dF_re : dF_im;
        if (!d) continue;
        for (int i = 0; i < count; ++i) (*d)[t.first + i] += sign * jl * y[i];
        (*d)[t.zed] += static_cast<float>(sign * S * djl / Bohr_Radius);
    }
    const float f = static_cast<float>(Four_Pi);
    F_re *= f;
    F_im *= f;
    for (Slot_Derivs* d : {dF_re, dF_im})
        if (d)
            for (int k = density_slot::A00; k <= density_slot::Zed4; ++k) (*d)[k] *= f;
}

void Calc_DISP_Form_Factor(int iat, float s2, const Vec3& v, float& F_re, float& F_im,
                           Slot_Derivs* dF_re, Slot_Derivs* dF_im) {
    // Coefficients a, b, c, d with phases 0, phi_b, phi_c, phi_d.
    const int coeff_slot[4] = {A_Slot(0), A_Slot(1), A_Slot(2), A_Slot(3)};
    // The 0 is a placeholder, not a slot to use: the loops over phase_slot start at 1.
    const int phase_slot[4] = {0, Phi_Slot(1), Phi_Slot(2), Phi_Slot(3)};
    float P[4], phi[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) P[i] = Atom_Arrays.xl(iat, coeff_slot[i]);
    for (int i = 1; i < 4; ++i) phi[i] = Reduced_Angle(iat, phase_slot[i]) * sf::Deg_To_Rad;
    const float N = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2] + P[3] * P[3]);
    if (N <= 1.0e-5f) {
        Zero_Norm(F_re, F_im, dF_re, dF_im);
        return;
    }
    float u[4];
    for (int i = 0; i < 4; ++i) u[i] = P[i] / N;
    const float occ = Atom_Arrays.xl(iat, density_slot::Occ);
    const float zp = Atom_Arrays.xl(iat, density_slot::Zeff_p),
                zs = Atom_Arrays.xl(iat, density_slot::Zeff_s);
    const int rec = Atom_Arrays.Density_Model_Number(iat);
    const auto record = [&](int i) {
        return rec >= 1 && rec <= NATS ? Atom_Arrays.Density_Model_Exponents(i, rec) : 0;
    };
    // The record gives the p function first and the s function second; the sign of its third entry
    // chooses between Slater and hydrogen-like functions.
    const int np = std::abs(record(1)), ns = std::abs(record(2));
    const bool slater = record(3) < 0;
    const float K = static_cast<float>(Four_Pi * std::sqrt(static_cast<double>(s2)));
    float jp[2] = {0, 0}, djp[2] = {0, 0}, js[1] = {0}, djs[1] = {0};
    float j1 = 0.0f, dj1[2] = {0.0f, 0.0f};  // d/dZeff(p), d/dZeff(s)
    if (slater) {
        Slater_Radial_Integrals(np, 2, zp, K, jp, djp);
        Slater_Radial_Integrals(ns, 0, zs, K, js, djs);
        // fs and fp are (2n+2)!, from normalising the square of r^n exp(-Z r) with the volume
        // factor r^2; n = 1 gives 4! = 24. Each function contributes the square root of its own
        // norm, hence the powers n + 1.5 and the root of fs * fp.
        double fs = 1.0, fp = 1.0;
        for (int i = 2; i <= 2 * ns + 2; ++i) fs *= i;
        for (int i = 2; i <= 2 * np + 2; ++i) fp *= i;
        const double Nsp =
            std::pow(2.0 * zs, ns + 1.5) * std::pow(2.0 * zp, np + 1.5) / std::sqrt(fs * fp);
        const double I = quarnel::Slater_Bessel_Integral(ns + np, 1, zs + zp, K);
        const double I1 = quarnel::Slater_Bessel_Integral(ns + np + 1, 1, zs + zp, K);
        j1 = static_cast<float>(Nsp * I);
        // The derivative divides by the exponent, so for a value at or below 1e-4 it is left at
        // zero.
        if (zp > 1.0e-4f) dj1[0] = static_cast<float>((np + 1.5) * j1 / zp - Nsp * I1);
        if (zs > 1.0e-4f) dj1[1] = static_cast<float>((ns + 1.5) * j1 / zs - Nsp * I1);
    } else {
        Hydrogen_Radial_Integrals(np, 1, 2, zp, K, jp, djp);
        Hydrogen_Radial_Integrals(ns, 0, 0, zs, K, js, djs);
        Hydrogen_SP_Cross_Integral(ns, zs, zp, K, j1, dj1);
    }
    // Terms of the density: (harmonic, i, j, kappa) over the unit coefficients.
    struct Term {
        int l, m, p;
        int i, j;
        float kappa;
    };
    // Indices 0 to 2 are the p coefficients and 3 is the s coefficient. Products of two p
    // functions give l = 2, and p with s gives l = 1. Mixed pairs already carry the factor 2, as
    // in the orbital tables: 0.4370194 = 2 * 0.2185097. The l = 0 part is handled separately
    // below.
    static constexpr Term terms[] = {
        {2, 2, -1, 0, 1, 0.4370194f},  {2, 1, -1, 1, 2, 0.4370194f}, {2, 0, 1, 0, 0, -0.12615664f},
        {2, 0, 1, 1, 1, -0.12615664f}, {2, 0, 1, 2, 2, 0.2523133f},  {2, 1, 1, 0, 2, 0.4370194f},
        {2, 2, 1, 0, 0, 0.2185097f},   {2, 2, 1, 1, 1, -0.2185097f}, {1, 1, -1, 1, 3, 0.56418955f},
        {1, 0, 1, 2, 3, 0.56418955f},  {1, 1, 1, 0, 3, 0.56418955f}};
    float re = jp[0] * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * Y00_Squared +
               js[0] * u[3] * u[3] * Y00_Squared;
    float im = 0.0f;
    // Derivatives of re and im (before the factor 4 pi Occ) by u, phi, Zeff(p), Zeff(s).
    float g_re[4] = {2 * jp[0] * u[0] * Y00_Squared, 2 * jp[0] * u[1] * Y00_Squared,
                     2 * jp[0] * u[2] * Y00_Squared, 2 * js[0] * u[3] * Y00_Squared};
    float g_im[4] = {0, 0, 0, 0}, p_re[4] = {0, 0, 0, 0}, p_im[4] = {0, 0, 0, 0};
    float zp_re = djp[0] * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * Y00_Squared;
    float zs_re = djs[0] * u[3] * u[3] * Y00_Squared, zp_im = 0.0f, zs_im = 0.0f;
    for (const Term& t : terms) {
        const float y = quarnel::Calc_Real_Harmonic(t.l, t.m, t.p, v);
        const float c = std::cos(phi[t.i] - phi[t.j]), s = std::sin(phi[t.i] - phi[t.j]);
        const float term = t.kappa * u[t.i] * u[t.j];
        if (t.l == 2) {
            // The l = 2 part enters with -<j2>.
            const float w = -jp[1] * y;
            re += w * term * c;
            zp_re += -djp[1] * y * term * c;
            g_re[t.i] += w * t.kappa * u[t.j] * c;
            g_re[t.j] += w * t.kappa * u[t.i] * c;
            p_re[t.i] -= w * term * s;
            p_re[t.j] += w * term * s;
        } else {
            // The cross term depends on both exponents, so the imaginary part has a derivative by
            // each, while the l = 2 part above depends on the p exponent only.
            const float w = j1 * y;
            im += w * term * c;
            zp_im += dj1[0] * y * term * c;
            zs_im += dj1[1] * y * term * c;
            g_im[t.i] += w * t.kappa * u[t.j] * c;
            g_im[t.j] += w * t.kappa * u[t.i] * c;
            p_im[t.i] -= w * term * s;
            p_im[t.j] += w * term * s;
        }
    }
    const float factor = static_cast<float>(Four_Pi * occ);
    F_re = factor * re;
    F_im = factor * im;
    // Derivatives are produced only when both buffers are given.
    if (!dF_re || !dF_im) return;
    for (int k = density_slot::Occ; k <= density_slot::Zeff_s; ++k)
        (*dF_re)[k] = (*dF_im)[k] = 0.0f;
    (*dF_re)[density_slot::Occ] = static_cast<float>(Four_Pi * re);
    (*dF_im)[density_slot::Occ] = static_cast<float>(Four_Pi * im);
    for (int k = 0; k < 4; ++k) {
        float dr = 0.0f, di = 0.0f;
        for (int j = 0; j < 4; ++j) {
            // Derivative of the unit coefficient u_j by the raw coefficient k, which carries the
            // dependence of the norm N on every coefficient.
            const float J = ((j == k ? 1.0f : 0.0f) - u[j] * u[k]) / N;
            dr += J * g_re[j];
            di += J * g_im[j];
        }
        (*dF_re)[coeff_slot[k]] = factor * dr;
        (*dF_im)[coeff_slot[k]] = factor * di;
    }
    for (int k = 1; k < 4; ++k) {
        (*dF_re)[phase_slot[k]] = factor * p_re[k] * sf::Deg_To_Rad;
        (*dF_im)[phase_slot[k]] = factor * p_im[k] * sf::Deg_To_Rad;
    }
    (*dF_re)[density_slot::Zeff_p] = factor * zp_re;
    (*dF_im)[density_slot::Zeff_p] = factor * zp_im;
    (*dF_re)[density_slot::Zeff_s] = factor * zs_re;
    (*dF_im)[density_slot::Zeff_s] = factor * zs_im;
}

void Calc_Spin_Density_Model(int ipat, int iat, float s2, const Vec3& direction, float& F_re,
                             float& F_im, Slot_Derivs* dF_re, Slot_Derivs* dF_im) {
    // Clearing everything first gives zeros in the slots that the chosen model does not write. The
    // models receive the buffers only as a pair; a single buffer comes back filled with zeros.
    if (dF_re) dF_re->fill(0.0f);
    if (dF_im) dF_im->fill(0.0f);
    const bool both = dF_re && dF_im;
    Slot_Derivs* dr = both ? dF_re : nullptr;
    Slot_Derivs* di = both ? dF_im : nullptr;
    const std::string& typ = Atom_Arrays.Atom_Type(iat);
    bool model = true;
    if (quarnel::Same_Text(typ, "DIPO")) {
        Calc_DIPO_Form_Factor(ipat, iat, s2, direction, F_re, F_im, dr, di);
    } else if (quarnel::Same_Text(typ, "QUAD")) {
        Calc_QUAD_Form_Factor(ipat, iat, s2, direction, F_re, F_im, dr, di);
    } else if (quarnel::Same_Text(typ, "HXAP")) {
        Calc_HXAP_Form_Factor(ipat, iat, s2, direction, F_re, F_im, dr, di);
    } else if (quarnel::Same_Text(typ, "DISP")) {
        Calc_DISP_Form_Factor(iat, s2, direction, F_re, F_im, dr, di);
    } else if (quarnel::Same_Text(typ, "MULT")) {
        Calc_MULT_Form_Factor(iat, s2, direction, F_re, F_im, dr, di);
    } else {
        model = false;
    }
    if (model) {
        for (int i = 0; i <= 6; ++i) {
            for (int slot : {Form_Factor_Slot(1 + 2 * i), Form_Factor_Slot(2 + 2 * i)}) {
                // Of the first fourteen form-factor slots, those without a parameter number get a
                // zero derivative, so that only refined parameters contribute.
                if (Atom_Arrays.xl_Number(iat, slot) != 0) continue;
                if (dF_re) (*dF_re)[slot] = 0.0f;
                if (dF_im) (*dF_im)[slot] = 0.0f;
            }
        }
    }
    F_re *= Scattering_Length;
    F_im *= Scattering_Length;
    for (Slot_Derivs* d : {dF_re, dF_im})
        if (d)
            for (float& x : *d) x *= Scattering_Length;
}

namespace {

// MPOL is not in this list because Calc_Spin_Density_Grid takes it through the ordinary magnetic
// form factor and not through a density model.
bool Is_Density_Keyword(std::string_view typ) {
    for (std::string_view k : {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
        if (quarnel::Same_Text(typ, k)) return true;
    return false;
}

}  // namespace

void Calc_Spin_Density_Grid(int ipat, int iph, int nops, int Nat, int offset, int cen,
                            const Vec3& hkl, float s2, float amp_phase[2], float* AB) {
    double A_sum = 0.0, B_sum = 0.0;
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(iph);
    const auto& ops = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    // Limits the count to the operators actually stored, and turns a negative count into an empty
    // sum.
    nops = std::max(0, std::min(nops, ops.size()));
    const Vec3 u = quarnel::Calc_Unit_Scattering_Vector(hkl, cell);
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const std::string& typ = Atom_Arrays.Atom_Type(iat);
        const bool density = Is_Density_Keyword(typ);
        const sf::Atom_View P(iat);
        const float T = std::exp(-P[atom_slot::Biso] * s2);
        const int sp = Atom_Arrays.Atom_Species(iat, ipat);
        // Atoms with a positive species number are left out of the sum.
        if (sp > 0) continue;
        float Wr = 1.0f, Wi = 0.0f, Fr = 0.0f, Fi = 0.0f;
        const bool mpol = quarnel::Same_Text(typ, "MPOL");
        if (mpol) {
            Calc_Magnetic_Form_Factor(ipat, -Atom_Arrays.Atom_Mag_Species(iat, ipat), iat, s2, Wr,
                                      Wi);
            // For MPOL the form factor does not depend on the operator, so it sits in the outer
            // weight Wr + i Wi, and the operator sum with Fr = 1 collects just phases and
            // temperature factors.
            Fr = 1.0f;
        }
        const int rec = Atom_Arrays.Density_Model_Number(iat);
        double Sc_r = 0, Sc_i = 0, Ss_r = 0, Ss_i = 0;
        const float beta[6] = {P[atom_slot::B11], P[atom_slot::B22], P[atom_slot::B33],
                               P[atom_slot::B12], P[atom_slot::B13], P[atom_slot::B23]};
        for (int g = 1; g <= nops; ++g) {
            const quarnel::Sym_Operator_Record& op = ops(g);
            const sf::Atom_Image image = sf::Image_Of_Atom(hkl, op, P, beta);
            const double phase = image.phase;
            const float D = image.temperature;
            if (sp < 0 && density) {
                // y = Cr_Orth R Orth_Cr L u: the local frame first, then the operator.
                Vec3 Lu{}, a{}, b{}, y{};
                for (int i = 1; i <= 3; ++i)
                    for (int k = 1; k <= 3; ++k)
                        Lu(i) +=
                            (rec >= 1 && rec <= NATS ? Atom_Arrays.Local_Frame_Matrix(i, k, rec)
                                                     : (i == k ? 1.0f : 0.0f)) *
                            u(k);
                for (int i = 1; i <= 3; ++i)
                    for (int k = 1; k <= 3; ++k) a(i) += cell.Orth_Cr_cel(i, k) * Lu(k);
                for (int i = 1; i <= 3; ++i)
                    for (int k = 1; k <= 3; ++k) b(i) += op.Rotation(i, k) * a(k);
                for (int i = 1; i <= 3; ++i)
                    for (int k = 1; k <= 3; ++k) y(i) += cell.Cr_Orth_cel(i, k) * b(k);
                Calc_Spin_Density_Model(ipat, iat, s2, y, Fr, Fi);
            }
            Sc_r += Fr * D * std::cos(phase);
            Sc_i += Fi * D * std::cos(phase);
            // The sine sums are collected only without an inversion centre; otherwise they stay
            // zero, and the factor cen below accounts for the inverted operators.
            if (cen == 1) {
                Ss_r += Fr * D * std::sin(phase);
                Ss_i += Fi * D * std::sin(phase);
            }
        }
        const double wr = Wr * T * P[atom_slot::Occ], wi = Wi * T * P[atom_slot::Occ];
        // Complex product (wr + i wi)(Fr + i Fi)(cos + i sin), summed over operators: Sc_r - Ss_i
        // is the real part of the last two factors and Ss_r + Sc_i the imaginary part.
        A_sum += wr * (Sc_r - Ss_i) - wi * (Ss_r + Sc_i);
        B_sum += wr * (Ss_r + Sc_i) + wi * (Sc_r - Ss_i);
    }
    // The lower bound of 1 keeps a lattice count of zero from wiping out the whole sum.
    const int lattice = std::max(1, Phase_Flags.Phase_SpaceGroup(iph).Num_Lattice_Points);
    const double c = cen * lattice;
    const float A = static_cast<float>(c * A_sum), B = static_cast<float>(c * B_sum);
    amp_phase[0] = std::sqrt(A * A + B * B);
    float phase;
    if (cen == 1) {
        const float u2 = A * A + B * B;
        // The arcsine covers only -pi/2 to pi/2, so the sign of A settles the half-plane. A = -3,
        // B = -4 gives s = -0.8, arcsine -0.927 and phase pi + 0.927 = 4.069; A = 3, B = -4 gives
        // -0.927 + 2 pi = 5.356. For a nearly zero amplitude s is set to 0 to avoid the division,
        // and clamping guards the arcsine against rounding beyond 1.
        float s = u2 >= 1.0e-5f ? B / std::sqrt(u2) : 0.0f;
        s = std::clamp(s, -1.0f, 1.0f);
        phase = std::asin(s);
        if (A < 0.0f) phase = static_cast<float>(Pi) - phase;
        if (phase < 0.0f) phase += static_cast<float>(2.0 * Pi);
    } else {
        phase = A < 0.0f ? static_cast<float>(Pi) : 0.0f;
    }
    amp_phase[1] = phase;
    if (AB) {
        AB[0] = A;
        AB[1] = B;
    }
}

}  // namespace engine
