#include "engine/profiles/profile_axial_asym.h"

#include <cmath>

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

// Value and derivatives of the pseudo-Voigt at Delta = point - centre: V, dV/dcentre, dV/dH,
// and L - G.
struct PV_Terms {
    float V, dV_dcentre, dV_dH, L_minus_G;
};

inline PV_Terms pv_terms(float delta, float eta, float H) {
    float G = 0.0f, dG_dc = 0.0f, dG_dH = 0.0f;
    if (std::fabs(delta) / H <= 6.0f) {
        const float z = 1.6651093f * delta / H;
        const float z2 = z * z;
        G = 0.93943727f / H * std::exp(-z2);
        dG_dc = 5.545178f * delta * G / (H * H);
        dG_dH = (2.0f * z2 - 1.0f) * G / H;
    }
    const float d2 = delta * delta;
    const float den = H * H + 4.0f * d2;
    const float den2 = den * den;
    const float L = 0.63661975f * H / den;
    const float dL_dc = 5.092958f * H * delta / den2;
    const float dL_dH = 0.63661975f * (4.0f * d2 - H * H) / den2;
    const float mix = 1.0f - eta;
    return {mix * G + eta * L, mix * dG_dc + eta * dL_dc, mix * dG_dH + eta * dL_dH, L - G};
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
void setup_geometry(float x0, float asym1, float asym2, bool combined) {
    if (!Axial_Tables_Ready) Init_Axial_Asym_Tables();
    auto& st = Axial_Asym_State;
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
    st.Node_Count = n;
    st.Weight_Sum = static_cast<float>(swg);
    for (int k = 0; k < 3; ++k) st.Weight_Sum_Deriv[k] = static_cast<float>(dswg[k]);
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
    const float delta = x - centre;
    G = dG_dcentre = dG_dH = 0.0f;
    if (std::fabs(delta) / H > 6.0f) return;
    const float z = 1.6651093f * delta / H;
    const float z2 = z * z;
    G = 0.93943727f / H * std::exp(-z2);
    dG_dcentre = 5.545178f * delta * G / (H * H);
    dG_dH = (2.0f * z2 - 1.0f) * G / H;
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
    auto& st = Axial_Asym_State;
    if (use_asym) {
        // The convention is part of the geometry: the same arguments read in the other
        // convention give another peak.
        const bool same = st.Valid && std::fabs(x0 - st.X0) <= 1.0e-6f &&
                          std::fabs(asym1 - st.Asym1) <= 1.0e-6f &&
                          std::fabs(asym2 - st.Asym2) <= 1.0e-6f && st.Combined == comb;
        if (!same) setup_geometry(x0, asym1, asym2, comb);
    }
    if (!use_asym || st.Symmetric) {
        const PV_Terms t = pv_terms(x - x0, eta, H);
        P = t.V;
        dP_dx0 = t.dV_dcentre;
        dP_dH = t.dV_dH;
        dP_deta = t.L_minus_G;
        return;
    }

    float SV = 0.0f, SX = 0.0f, SH = 0.0f, SE = 0.0f;
    float SW[3] = {0.0f, 0.0f, 0.0f}, SM[3] = {0.0f, 0.0f, 0.0f};
    const float dx = x - x0;
    for (int i = 0; i < st.Node_Count; ++i) {
        const PV_Terms t = pv_terms(dx - st.Node_Offset[i], eta, H);
        const float w = st.Node_Weight[i];
        SV += w * t.V;
        SX += w * t.dV_dcentre;
        SH += w * t.dV_dH;
        SE += w * t.L_minus_G;
        for (int k = 0; k < 3; ++k) {
            SW[k] += st.Node_Weight_Deriv[k][i] * t.V;
            SM[k] += st.Node_Shift[k][i] * t.dV_dcentre;
        }
    }
    const float swg = std::fabs(st.Weight_Sum) <= 1.0e-6f ? 1.0f : st.Weight_Sum;
    P = SV / swg;
    dP_dH = SH / swg;
    dP_deta = SE / swg;
    // d(sum w g V / sum w g) by x0, S and D.
    float dP[3];
    for (int k = 0; k < 3; ++k) dP[k] = (SW[k] + SM[k] - P * st.Weight_Sum_Deriv[k]) / swg;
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
