#include "engine/profiles/profile_axial_asym.h"

#include <cmath>

#include "engine/profiles/vector_math.h"

namespace engine {

namespace {

constexpr double Deg_To_Rad = 0.017453292519943295;
constexpr double Rad_To_Deg = 57.29577951308232;
constexpr double Pi_d = 3.14159265358979323846;
constexpr float Half_Pi = 1.57079633f;

// Newton's iteration on the Legendre polynomial of degree n from the usual cosine guess; p1 and
// dp are P_n and its derivative at the converged root.
void gauss_legendre_root(int n, int k, double& root, double& weight) {
    double x = std::cos(3.14159265358979323846 * (k - 0.25) / (n + 0.5));
    double dp = 0.0;
    for (int iter = 0; iter < 100; ++iter) {
        double p0 = 1.0, p1 = x;
        for (int j = 2; j <= n; ++j) {
            const double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
            p0 = p1;
            p1 = p2;
        }
        dp = n * (x * p1 - p0) / (x * x - 1.0);
        const double dx = p1 / dp;
        x -= dx;
        if (std::fabs(dx) <= 1.0e-15) break;
    }
    root = x;
    weight = 2.0 / ((1.0 - x * x) * dp * dp);
}

// The Gaussian part is 0 beyond six FWHM, and already where it has fallen below exp(-50) of its
// height (beyond 4.25 FWHM, so inside the six): there it is far below what single precision can
// add to the peak, and its values would run into denormal arithmetic, which costs a hundred
// normal operations.
constexpr float Gauss_Flush = 50.0f;

// exp(-z2), 0 beyond Gauss_Flush.
inline float gauss_exp(float z2) {
    return vector_math::exp_minus(z2, Gauss_Flush);
}

// The pseudo-Voigt of one width and mixing, with the constants of its terms.
struct PV_Coeffs {
    float eta, mix, H, H2, inv_H, gauss_c, gauss_dc, lor_c, lor_dc;
};

inline PV_Coeffs pv_coeffs(float eta, float H) {
    const float inv_H = 1.0f / H;
    return {eta,
            1.0f - eta,
            H,
            H * H,
            inv_H,
            0.93943727f * inv_H,
            5.545178f * inv_H * inv_H,
            0.63661975f * H,
            5.092958f * H};
}

// Value and derivatives of the pseudo-Voigt at Delta = point - centre: V, dV/dcentre, dV/dH,
// and L - G.
struct PV_Terms {
    float V, dV_dcentre, dV_dH, L_minus_G;
};

inline PV_Terms pv_at(float d, const PV_Coeffs& c) {
    const float u = d * c.inv_H;
    const float z2 = 2.7725887f * u * u;  // (2 sqrt(ln 2) Delta / H)^2
    const float G = c.gauss_c * gauss_exp(z2);
    const float dG_dc = c.gauss_dc * d * G;
    const float dG_dH = (2.0f * z2 - 1.0f) * G * c.inv_H;
    const float d2 = d * d;
    const float r = 1.0f / (c.H2 + 4.0f * d2);
    const float r2 = r * r;
    const float L = c.lor_c * r;
    const float dL_dc = c.lor_dc * d * r2;
    const float dL_dH = 0.63661975f * (4.0f * d2 - c.H2) * r2;
    return {c.mix * G + c.eta * L, c.mix * dG_dc + c.eta * dL_dc, c.mix * dG_dH + c.eta * dL_dH,
            L - G};
}

// One point of one reflection: the same terms with the library's exponential, which is quicker
// than the series for a single value.
inline PV_Terms pv_terms(float delta, float eta, float H) {
    const PV_Coeffs c = pv_coeffs(eta, H);
    const float u = delta * c.inv_H;
    const float z2 = 2.7725887f * u * u;
    const float G = z2 <= Gauss_Flush ? c.gauss_c * std::exp(-z2) : 0.0f;
    const float dG_dc = c.gauss_dc * delta * G;
    const float dG_dH = (2.0f * z2 - 1.0f) * G * c.inv_H;
    const float d2 = delta * delta;
    const float r = 1.0f / (c.H2 + 4.0f * d2);
    const float r2 = r * r;
    const float L = c.lor_c * r;
    return {c.mix * G + c.eta * L, c.mix * dG_dc + c.eta * c.lor_dc * delta * r2,
            c.mix * dG_dH + c.eta * 0.63661975f * (4.0f * d2 - c.H2) * r2, L - G};
}

float d_integral(float phi, float r0, float s0) {
    if (std::fabs(phi - r0) < 1.0e-5f) return Half_Pi;
    const float sp = std::sin(phi);
    const float s02 = s0 * s0;
    const float a = std::fmin(1.0f, (sp - s02) / std::fabs((sp - 1.0f) * s0));
    const float b = std::fmax(-1.0f, -(s02 + sp) / std::fabs((sp + 1.0f) * s0));
    return (std::asin(a) - std::asin(b)) / 2.0f;
}

// The set-up of the geometry of one reflection, with the weights of its quadrature angles and
// their derivatives. It runs once per reflection, so it works in double precision: near the
// peak, cos^2(delta) - cos^2(2theta) cancels to a few units of the last place of a single.
void setup_geometry(Axial_Asym_State_Block& st, float x0, float asym1, float asym2, bool combined) {
    if (!Axial_Tables_Ready) Init_Axial_Asym_Tables();
    st.X0 = x0;
    st.Asym1 = asym1;
    st.Asym2 = asym2;
    st.Combined = combined;
    st.Valid = true;

    double S, D;
    if (combined) {
        D = (double(asym1) + asym2) / 2.0;
        S = (double(asym1) - asym2) / 2.0;
    } else {
        S = asym1;
        D = asym2;
    }
    const double Ap = S + D;
    const double Am = S - D;
    st.S = static_cast<float>(S);
    st.D = static_cast<float>(D);
    st.A_Plus = static_cast<float>(Ap);
    // Without axial divergence to integrate the profile is the symmetric pseudo-Voigt.
    st.Symmetric = (D == 0.0);
    st.Node_Count = 0;
    if (st.Symmetric) return;

    const double r0 = x0 * Deg_To_Rad;
    const double s0 = std::sin(r0);
    const double c0 = std::cos(r0);
    st.Cos_Peak = static_cast<float>(c0);
    const double t = std::sqrt(1.0 + Am * Am) * c0;
    double einfl = (std::fabs(t) <= 1.0 && std::fabs(c0) < std::fabs(t)) ? std::acos(t) : r0;
    if (std::fabs(S) <= 1.0e-6 || std::fabs(D) <= 1.0e-6 || std::fabs(S - D) < 1.0e-5) {
        einfl = r0;
    }
    const double root_ap = std::sqrt(1.0 + Ap * Ap);
    const double tp = root_ap * c0;
    const double emin = std::fabs(tp) <= 1.0 ? std::acos(tp) : (tp > 0.0 ? 0.0 : Pi_d);
    const double einfl_deg = einfl * Rad_To_Deg;
    const double emin_deg = emin * Rad_To_Deg;
    st.Einfl_Deg = static_cast<float>(einfl_deg);
    st.Emin_Deg = static_cast<float>(emin_deg);
    // Derivatives of the minimum angle (degrees) by x0 (degrees) and by A+.
    double demin_dx0 = 0.0, demin_dap = 0.0;
    if (std::fabs(tp) < 1.0) {
        const double q = std::sqrt(1.0 - tp * tp);
        demin_dx0 = root_ap * s0 / q;
        demin_dap = -Ap * c0 / (root_ap * q) * Rad_To_Deg;
    }

    const int K = static_cast<int>((x0 - st.Emin_Deg) * 1000.0f);
    int i = 1;
    while (i < Axial_Order_Count && K > Axial_Orders(i)) ++i;
    st.Order = Axial_Orders(i);
    st.Half_Order = st.Order / 2;
    st.Table_Start = Axial_Order_Start(i);

    const double mid = (x0 + emin_deg) / 2.0;
    const double half = (x0 - emin_deg) / 2.0;
    const double reach = std::fabs(einfl_deg - emin_deg);
    const double m = S > D ? D : S;
    const double dm_dS = S > D ? 0.0 : 1.0;
    const double dm_dD = S > D ? 1.0 : 0.0;
    const double sign_c0 = c0 < 0.0 ? -1.0 : 1.0;
    const double dc0_dx0 = -s0 * Deg_To_Rad;
    double swg = 0.0, dswg[3] = {0.0, 0.0, 0.0};
    int n = 0;
    for (int j = 1; j <= st.Half_Order; ++j) {
        const double xi = Axial_Asym_Tables.Abscissas(st.Table_Start + j);
        const double w = Axial_Asym_Tables.Weights(st.Table_Start + j);
        for (const double xs : {xi, -xi}) {
            const double delta = mid + half * xs;
            const double shift_x0 = (1.0 + xs) / 2.0 + (1.0 - xs) / 2.0 * demin_dx0;
            const double shift_ap = (1.0 - xs) / 2.0 * demin_dap;
            double cd = std::cos(delta * Deg_To_Rad);
            if (std::fabs(cd) < 1.0e-15) cd = 1.0e-15;
            const double rc = std::fabs(1.0 / cd);
            const double drc_dcd = -(cd < 0.0 ? -1.0 : 1.0) / (cd * cd);
            const double dcd_ddelta = -std::sin(delta * Deg_To_Rad) * Deg_To_Rad;
            const double diff = cd * cd - c0 * c0;
            double f = 0.0, df_dcd = 0.0, df_dc0 = 0.0;
            if (diff > 0.0) {
                const double root = std::sqrt(diff);
                f = std::fabs(c0) / root;
                df_dcd = -f * cd / diff;
                df_dc0 = sign_c0 * cd * cd / (diff * root);
            }
            double g, dg_df, dg_drc, dg_dap, dg_dm;
            if (std::fabs(delta - emin_deg) > reach) {
                g = 2.0 * m * f * rc;
                dg_df = 2.0 * m * rc, dg_drc = 2.0 * m * f, dg_dap = 0.0, dg_dm = 2.0 * f * rc;
            } else {
                g = (Ap * f - 1.0) * rc;
                dg_df = Ap * rc, dg_drc = Ap * f - 1.0, dg_dap = f * rc, dg_dm = 0.0;
            }
            const double dg_ddelta = (dg_df * df_dcd + dg_drc * drc_dcd) * dcd_ddelta;
            const double dg[3] = {dg_df * df_dc0 * dc0_dx0 + dg_ddelta * shift_x0,
                                  dg_dap + dg_dm * dm_dS + dg_ddelta * shift_ap,
                                  dg_dap + dg_dm * dm_dD + dg_ddelta * shift_ap};
            const double shift[3] = {shift_x0, shift_ap, shift_ap};
            st.Node_Offset[n] = static_cast<float>(delta - x0);
            st.Node_Weight[n] = static_cast<float>(w * g);
            for (int k = 0; k < 3; ++k) {
                st.Node_Weight_Deriv[k][n] = static_cast<float>(w * dg[k]);
                st.Node_Shift[k][n] = static_cast<float>(w * g * shift[k]);
                dswg[k] += w * dg[k];
            }
            swg += w * g;
            ++n;
        }
    }
    for (; n % Axial_Lanes != 0; ++n) {
        st.Node_Offset[n] = st.Node_Weight[n] = 0.0f;
        for (int k = 0; k < 3; ++k) st.Node_Weight_Deriv[k][n] = st.Node_Shift[k][n] = 0.0f;
    }
    st.Node_Count = n;
    st.Weight_Sum = static_cast<float>(swg);
    for (int k = 0; k < 3; ++k) st.Weight_Sum_Deriv[k] = static_cast<float>(dswg[k]);
}

// The sums over the quadrature angles at the point dx = x - x0: of w g times the pseudo-Voigt and
// its derivatives, and of the weight and position derivatives of each angle times the
// pseudo-Voigt and its slope. The angles are taken Axial_Lanes at a time, each lane with its own
// partial sums, so that the compiler runs the lanes side by side (the angle arrays are padded with
// zero weights); on x86-64 a clone for AVX2 is chosen at load time where the processor has it.
// Both clones do the same single-precision operations in the same order.
enum { SV, SX, SH, SE, SW0, SW1, SW2, SM0, SM1, SM2, Node_Sums };

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
__attribute__((target_clones("avx2", "default")))
#endif
#endif
void sum_nodes(const Axial_Asym_State_Block& st, float dx, const PV_Coeffs& c,
               float (&sum)[Node_Sums]) {
    float acc[Node_Sums][Axial_Lanes] = {};
    for (int i0 = 0; i0 < st.Node_Count; i0 += Axial_Lanes) {
        for (int l = 0; l < Axial_Lanes; ++l) {
            const int i = i0 + l;
            const PV_Terms t = pv_at(dx - st.Node_Offset[i], c);
            const float w = st.Node_Weight[i];
            acc[SV][l] += w * t.V;
            acc[SX][l] += w * t.dV_dcentre;
            acc[SH][l] += w * t.dV_dH;
            acc[SE][l] += w * t.L_minus_G;
            acc[SW0][l] += st.Node_Weight_Deriv[0][i] * t.V;
            acc[SW1][l] += st.Node_Weight_Deriv[1][i] * t.V;
            acc[SW2][l] += st.Node_Weight_Deriv[2][i] * t.V;
            acc[SM0][l] += st.Node_Shift[0][i] * t.dV_dcentre;
            acc[SM1][l] += st.Node_Shift[1][i] * t.dV_dcentre;
            acc[SM2][l] += st.Node_Shift[2][i] * t.dV_dcentre;
        }
    }
    for (int k = 0; k < Node_Sums; ++k) {
        sum[k] = 0.0f;
        for (int l = 0; l < Axial_Lanes; ++l) sum[k] += acc[k][l];
    }
}

}  // namespace

void Init_Axial_Asym_Tables() {
    for (int i = 1; i <= Axial_Order_Count; ++i) {
        const int n = Axial_Orders(i);
        const int half = n / 2;
        // The roots come largest first; the tables hold them ascending.
        for (int k = 1; k <= half; ++k) {
            double root, weight;
            gauss_legendre_root(n, k, root, weight);
            const int at = Axial_Order_Start(i) + half + 1 - k;
            Axial_Asym_Tables.Abscissas(at) = static_cast<float>(root);
            Axial_Asym_Tables.Weights(at) = static_cast<float>(weight);
        }
    }
    Axial_Tables_Ready = true;
}

void Calc_Gaussian_Derivs(float x, float centre, float H, float& G, float& dG_dcentre,
                          float& dG_dH) {
    const PV_Terms t = pv_terms(x - centre, 0.0f, H);
    G = t.V;
    dG_dcentre = t.dV_dcentre;
    dG_dH = t.dV_dH;
}

void Calc_Lorentzian_Derivs(float x, float centre, float H, float& L, float& dL_dcentre,
                            float& dL_dH) {
    const float delta = x - centre;
    const float d2 = delta * delta;
    const float den = H * H + 4.0f * d2;
    L = 0.63661975f * H / den;
    dL_dcentre = 5.092958f * H * delta / (den * den);
    dL_dH = 0.63661975f * (4.0f * d2 - H * H) / (den * den);
}

void Calc_PV_Derivs(float x, float centre, float eta, float H, float& V, float& dV_dcentre,
                    float& dV_dH, float& dV_deta) {
    const PV_Terms t = pv_terms(x - centre, eta, H);
    V = t.V;
    dV_dcentre = t.dV_dcentre;
    dV_dH = t.dV_dH;
    dV_deta = t.L_minus_G;
}

float Calc_Axial_D_Integral(float phi, float peak) {
    return d_integral(phi, peak, std::sin(peak));
}

float Calc_Axial_E_Integral(float phi) {
    const float sp = std::sin(phi);
    return (std::log(std::fabs(1.0f + sp)) - std::log(std::fabs(sp - 1.0f))) / 4.0f;
}

void Calc_Axial_Asym_Profile(float eta, float H, float asym1, float asym2, float x, float x0,
                             float& dP_dx0, float& dP_dH, float& dP_deta, float& dP_dasym1,
                             float& dP_dasym2, float& P, bool use_asym, bool combined) {
    dP_dasym1 = dP_dasym2 = 0.0f;
    // A peak without width has no profile to evaluate.
    if (!(H > 0.0f)) {
        P = dP_dx0 = dP_dH = dP_deta = 0.0f;
        return;
    }
    const bool comb = combined || asym2 < 1.0e-6f;
    auto& cache = Axial_Asym_Cache;
    if (use_asym) {
        // The convention is part of the geometry: the same arguments read in the other
        // convention give another peak.
        auto same = [&](const Axial_Asym_State_Block& g) {
            return g.Valid && std::fabs(x0 - g.X0) <= 1.0e-6f &&
                   std::fabs(asym1 - g.Asym1) <= 1.0e-6f && std::fabs(asym2 - g.Asym2) <= 1.0e-6f &&
                   g.Combined == comb;
        };
        if (!same(cache.Slot[cache.Current])) {
            int k = 0;
            while (k < Axial_Geometry_Slots && !same(cache.Slot[k])) ++k;
            if (k == Axial_Geometry_Slots) {
                k = cache.Next;
                cache.Next = (k + 1) % Axial_Geometry_Slots;
                setup_geometry(cache.Slot[k], x0, asym1, asym2, comb);
            }
            cache.Current = k;
        }
    }
    const Axial_Asym_State_Block& st = cache.Slot[cache.Current];
    if (!use_asym || st.Symmetric) {
        const PV_Terms t = pv_terms(x - x0, eta, H);
        P = t.V;
        dP_dx0 = t.dV_dcentre;
        dP_dH = t.dV_dH;
        dP_deta = t.L_minus_G;
        return;
    }

    float sum[Node_Sums];
    sum_nodes(st, x - x0, pv_coeffs(eta, H), sum);
    const float swg = std::fabs(st.Weight_Sum) <= 1.0e-6f ? 1.0f : st.Weight_Sum;
    P = sum[SV] / swg;
    dP_dH = sum[SH] / swg;
    dP_deta = sum[SE] / swg;
    // d(sum w g V / sum w g) by x0, S and D.
    float dP[3];
    for (int k = 0; k < 3; ++k) {
        dP[k] = (sum[SW0 + k] + sum[SM0 + k] - P * st.Weight_Sum_Deriv[k]) / swg;
    }
    dP_dx0 = dP[0];
    if (comb) {
        dP_dasym1 = (dP[1] + dP[2]) / 2.0f;
        dP_dasym2 = (dP[2] - dP[1]) / 2.0f;
    } else {
        dP_dasym1 = dP[1];
        dP_dasym2 = dP[2];
    }
}

}  // namespace engine
