#include "engine/profiles/profile_axial_asym.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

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
// normal operations. The shapes are taken in the unit v = 2 Delta / H, in which the Gaussian is
// 2^-(v^2) and the Lorentzian 1 / (1 + v^2); the cut is v^2 = 50 / ln 2.
constexpr float Gauss_Cut = 72.134752f;

// Heights of the unit-FWHM Gaussian and Lorentzian, and the slopes of both by the centre in the
// unit v (8 ln 2 and 16 / pi times their heights, halved).
constexpr float Gauss_Height = 0.93943727f;
constexpr float Lorentz_Height = 0.63661975f;
constexpr float Gauss_Slope = 0.93943727f * 5.545178f * 0.5f;
constexpr float Lorentz_Slope = 5.092958f * 0.5f;

float d_integral(float phi, float r0, float s0) {
    if (std::fabs(phi - r0) < 1.0e-5f) return Half_Pi;
    const float sp = std::sin(phi);
    const float s02 = s0 * s0;
    const float a = std::fmin(1.0f, (sp - s02) / std::fabs((sp - 1.0f) * s0));
    const float b = std::fmax(-1.0f, -(s02 + sp) / std::fabs((sp + 1.0f) * s0));
    return (std::asin(a) - std::asin(b)) / 2.0f;
}

// The minimum angle (radians) that the divergence reaches from a peak whose cosine is c0, with
// A+ = S + D.
double minimum_angle(double Ap, double c0) {
    const double tp = std::sqrt(1.0 + Ap * Ap) * c0;
    return std::fabs(tp) <= 1.0 ? std::acos(tp) : (tp > 0.0 ? 0.0 : Pi_d);
}

// K = 1000 (x0 - Emin), the extent in millidegrees: a peak far beyond its minimum angle (a trial
// point thrown far off) takes the largest order, one that is not a number the smallest.
int extent_order(float x0, float emin_deg) {
    const float span = (x0 - emin_deg) * 1000.0f;
    return span >= 2.0e9f   ? std::numeric_limits<int>::max()
           : span > -2.0e9f ? static_cast<int>(span)
                            : 0;
}

// The place (1 on) in Axial_Orders of the first order not below K, the last where none is.
int order_place(int K) {
    int i = 1;
    while (i < Axial_Order_Count && K > Axial_Orders(i)) ++i;
    return i;
}

// The set-up of the geometry of one reflection, with the weights of its quadrature angles and
// their derivatives. It runs once per reflection, so it works in double precision: near the
// peak, cos^2(delta) - cos^2(2theta) cancels to a few units of the last place of a single.
void setup_geometry(Axial_Asym_State_Block& st, float x0, float asym1, float asym2, bool combined,
                    int held_order) {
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
    const double emin = minimum_angle(Ap, c0);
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

    const int i = order_place(held_order > 0 ? held_order : extent_order(x0, st.Emin_Deg));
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
    // The two angles of an abscissa lie at mid -+ half xi: their sines and cosines follow from
    // those of mid and of half xi, one sine and cosine per abscissa.
    const double sin_mid = std::sin(mid * Deg_To_Rad), cos_mid = std::cos(mid * Deg_To_Rad);
    int n = 0;
    for (int j = 1; j <= st.Half_Order; ++j) {
        const double xi = Axial_Asym_Tables.Abscissas(st.Table_Start + j);
        const double w = Axial_Asym_Tables.Weights(st.Table_Start + j);
        const double sin_h = std::sin(half * xi * Deg_To_Rad),
                     cos_h = std::cos(half * xi * Deg_To_Rad);
        for (const double side : {1.0, -1.0}) {
            const double xs = side * xi;
            const double delta = mid + half * xs;
            const double shift_x0 = (1.0 + xs) / 2.0 + (1.0 - xs) / 2.0 * demin_dx0;
            const double shift_ap = (1.0 - xs) / 2.0 * demin_dap;
            double cd = cos_mid * cos_h - side * (sin_mid * sin_h);
            if (std::fabs(cd) < 1.0e-15) cd = 1.0e-15;
            // One division for 1 / cos delta and one for 1 / sqrt(diff) serve all the quotients.
            const double inv_cd = 1.0 / cd;
            const double rc = std::fabs(inv_cd);
            const double drc_dcd = -(cd < 0.0 ? -1.0 : 1.0) * (inv_cd * inv_cd);
            const double dcd_ddelta = -(sin_mid * cos_h + side * (cos_mid * sin_h)) * Deg_To_Rad;
            const double diff = cd * cd - c0 * c0;
            double f = 0.0, df_dcd = 0.0, df_dc0 = 0.0;
            if (diff > 0.0) {
                const double inv_root = 1.0 / std::sqrt(diff);
                const double inv_diff = inv_root * inv_root;
                f = std::fabs(c0) * inv_root;
                df_dcd = -f * cd * inv_diff;
                df_dc0 = sign_c0 * cd * cd * inv_diff * inv_root;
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

// The kernels run in lanes of a vector type, the lanes independent of one another; on x86-64 they
// are built for AVX-512 (sixteen lanes), for AVX2 (eight) and for the plain instruction set, and
// the one of the path in use is taken. The AVX variants contract products and sums into
// fused operations, so results may differ between processors in the last place; on one
// processor the single call and the batch run the same code and agree bit for bit.
using namespace quarnel::lanes;

// The pseudo-Voigt, its derivatives by the centre and by H and L - G, of the peaks at the
// distances d from their centres, lane by lane. A peak without width has no profile: all four
// are 0. The two divisions do not wait for each other.
template <class F>
struct Symmetric_Lanes {
    F V, dV_dc, dV_dH, L_minus_G;
};

template <class F>
[[gnu::always_inline]] inline Symmetric_Lanes<F> symmetric_lanes(F d, F H, F eta) {
    using I = typename Lanes<F>::Int;
    const F one = splat_lanes<F>(1.0f), zero{};
    const I ok = positive_lanes(H);
    const F h = select(ok, H, one);
    const F inv_H = one / h;
    const F h2 = h * h;
    const F rho = h2 / (h2 + 4.0f * (d * d));
    const F v = 2.0f * d * inv_H;
    const F E = exp2_minus(v * v, Gauss_Cut);
    const F mix = one - eta;
    const F Vu = mix * Gauss_Height * E + eta * Lorentz_Height * rho;
    const F X = v * (mix * Gauss_Slope * E + eta * Lorentz_Slope * (rho * rho));
    const F inv_H2 = inv_H * inv_H;
    // V is homogeneous, V(Delta, H) = f(Delta / H) / H, so dV/dH = -(V - Delta dV/dcentre) / H.
    return {select(ok, inv_H * Vu, zero), select(ok, inv_H2 * X, zero),
            select(ok, inv_H2 * (0.5f * v * X - Vu), zero),
            select(ok, inv_H * (Lorentz_Height * rho - Gauss_Height * E), zero)};
}

// The peaks of a batch at the point x, the last block of lanes whole (its spare lanes take a peak
// of unit width at the point), with no asymmetry derivatives and nothing beyond the window.
template <class F>
[[gnu::always_inline]] inline void symmetric_block(float x, const Axial_Asym_Peaks& p) {
    constexpr int L = Lanes<F>::Count;
    using I = typename Lanes<F>::Int;
    const F X = splat_lanes<F>(x), zero{}, one = splat_lanes<F>(1.0f);
    const F window = splat_lanes<F>(p.Window2 > 0.0f ? p.Window2 : 3.0e38f);
    for (int i = 0; i < p.Count; i += L) {
        const I real = lanes_below<F>(p.Count - i);
        F d = select(real, X - load_lanes<F>(p.X0 + i), zero);
        if (p.X0_Low) d = select(real, d - load_lanes<F>(p.X0_Low + i), zero);
        const F h = select(real, load_lanes<F>(p.H + i), one);
        const Symmetric_Lanes<F> r =
            symmetric_lanes<F>(d, h, select(real, load_lanes<F>(p.Eta + i), zero));
        const I inside = lanes_at_most(d * d, window * (h * h));
        store_lanes(p.P + i, select(inside, r.V, zero));
        store_lanes(p.dP_dx0 + i, select(inside, r.dV_dc, zero));
        store_lanes(p.dP_dH + i, select(inside, r.dV_dH, zero));
        store_lanes(p.dP_deta + i, select(inside, r.L_minus_G, zero));
        store_lanes(p.dP_dasym1 + i, zero);
        store_lanes(p.dP_dasym2 + i, zero);
    }
}

// One peak, in registers: every lane the same.
struct Symmetric_Value {
    float V, dV_dc, dV_dH, L_minus_G;
};
template <class F>
[[gnu::always_inline]] inline Symmetric_Value symmetric_single(float d, float H, float eta) {
    const Symmetric_Lanes<F> r =
        symmetric_lanes<F>(splat_lanes<F>(d), splat_lanes<F>(H), splat_lanes<F>(eta));
    return {r.V[0], r.dV_dc[0], r.dV_dH[0], r.L_minus_G[0]};
}

// The sums over the quadrature angles at the point dx = x - x0 for the width H and mixing eta,
// in the unit v of each angle: of w g times the Gaussian and the Lorentzian, of w g times v times
// the slope and v^2 times the slope, of the weight derivatives of each angle times the profile
// and of its position derivatives times the slope. Each lane keeps partial sums of its own (the
// angle arrays are padded with zero weights); the derivatives by S and D move the angles alike.
struct Node_Sums {
    float E, R, Q, W[3], M[2];
};

template <class F>
[[gnu::always_inline]] inline void node_lanes(const Axial_Asym_State_Block& st, float dx, float H,
                                              float eta, Node_Sums& out) {
    constexpr int L = Lanes<F>::Count;
    const F one = splat_lanes<F>(1.0f);
    const F DX = splat_lanes<F>(dx), C = splat_lanes<F>(2.0f / H);
    const F gA = splat_lanes<F>((1.0f - eta) * Gauss_Height),
            lB = splat_lanes<F>(eta * Lorentz_Height);
    const F gC = splat_lanes<F>((1.0f - eta) * Gauss_Slope),
            lD = splat_lanes<F>(eta * Lorentz_Slope);
    F aE{}, aR{}, aQ{}, aW0{}, aW1{}, aW2{}, aM0{}, aM1{};
    const float* off = st.Node_Offset.data();
    const float* w = st.Node_Weight.data();
    const float* w0 = st.Node_Weight_Deriv[0].data();
    const float* w1 = st.Node_Weight_Deriv[1].data();
    const float* w2 = st.Node_Weight_Deriv[2].data();
    const float* m0 = st.Node_Shift[0].data();
    const float* m1 = st.Node_Shift[1].data();
    for (int i = 0; i < st.Node_Count; i += L) {
        const F v = (DX - load_lanes<F>(off + i)) * C;
        const F y = v * v;
        const F E = exp2_minus(y, Gauss_Cut);
        const F rho = one / (one + y);
        const F Vu = gA * E + lB * rho;
        const F X = v * (gC * E + lD * (rho * rho));
        const F wg = load_lanes<F>(w + i);
        aE += wg * E;
        aR += wg * rho;
        aQ += wg * (v * X);
        aW0 += load_lanes<F>(w0 + i) * Vu;
        aW1 += load_lanes<F>(w1 + i) * Vu;
        aW2 += load_lanes<F>(w2 + i) * Vu;
        aM0 += load_lanes<F>(m0 + i) * X;
        aM1 += load_lanes<F>(m1 + i) * X;
    }
    // By halves: the sixteen-lane and the eight-lane forms then differ only in the first step.
    out = {sum_lanes(aE),
           sum_lanes(aR),
           sum_lanes(aQ),
           {sum_lanes(aW0), sum_lanes(aW1), sum_lanes(aW2)},
           {sum_lanes(aM0), sum_lanes(aM1)}};
}

using Symmetric_Kernel = void (*)(float, const Axial_Asym_Peaks&);
using Single_Kernel = Symmetric_Value (*)(float, float, float);
using Node_Kernel = void (*)(const Axial_Asym_State_Block&, float, float, float, Node_Sums&);

// Each instruction set's variants of the three kernels. The quadrature takes sixteen lanes where
// the processor has them; the symmetric forms take eight (the divisions of eight are quicker,
// and GCC builds the comparisons of sixteen lanes into vectors of integers lane by lane in
// scalar code). Lane for lane the results are the same.
#define MARLINDE_AXIAL_KERNELS(ATTR, NAME, F)                                              \
    ATTR void symmetric_##NAME(float x, const Axial_Asym_Peaks& p) {                       \
        symmetric_block<Float8>(x, p);                                                     \
    }                                                                                      \
    ATTR Symmetric_Value single_##NAME(float d, float H, float eta) {                      \
        return symmetric_single<Float8>(d, H, eta);                                        \
    }                                                                                      \
    ATTR void nodes_##NAME(const Axial_Asym_State_Block& st, float dx, float H, float eta, \
                           Node_Sums& out) {                                               \
        node_lanes<F>(st, dx, H, eta, out);                                                \
    }

MARLINDE_AXIAL_KERNELS(, plain, Float8)
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MARLINDE_AXIAL_X86 1
MARLINDE_AXIAL_KERNELS(__attribute__((target("arch=x86-64-v4"))), v4, Float16)
MARLINDE_AXIAL_KERNELS(__attribute__((target("arch=x86-64-v3"))), v3, Float8)
#endif
#undef MARLINDE_AXIAL_KERNELS

struct Kernels {
    Symmetric_Kernel symmetric;
    Single_Kernel single;
    Node_Kernel nodes;
};

// The variants of the path in use, looked up at each call (tests narrow the path).
const Kernels& active() {
#ifdef MARLINDE_AXIAL_X86
    static constexpr Kernels plain{symmetric_plain, single_plain, nodes_plain},
        v3{symmetric_v3, single_v3, nodes_v3}, v4{symmetric_v4, single_v4, nodes_v4};
    return *quarnel::detail::Variant_In_Use(&plain, &v3, &v4);
#else
    static constexpr Kernels plain{symmetric_plain, single_plain, nodes_plain};
    return plain;
#endif
}

Symmetric_Value symmetric_one(float delta, float eta, float H) {
    return active().single(delta, H, eta);
}

// The saved geometry for the peak at x0 with these arguments, set up afresh when none matches.
const Axial_Asym_State_Block& geometry(float x0, float asym1, float asym2, bool comb, int order) {
    auto& cache = Axial_Asym_Cache;
    // The convention is part of the geometry: the same arguments read in the other convention
    // give another peak. Only the same arguments give the same geometry: a near one would make
    // the profile depend on which peaks were calculated before it.
    auto same = [&](const Axial_Geometry_Key& g) {
        return g.Valid && x0 == g.X0 && asym1 == g.Asym1 && asym2 == g.Asym2 &&
               g.Combined == comb && g.Order == order;
    };
    ++cache.Clock;
    if (same(cache.Key[cache.Current])) {
        cache.Key[cache.Current].Used = cache.Clock;
        return cache.Slot[cache.Current];
    }
    std::uint32_t bits;
    std::memcpy(&bits, &x0, sizeof bits);
    const int set = static_cast<int>((bits * 2654435761u) >> 26) % Axial_Geometry_Sets;
    const int first = set * Axial_Geometry_Ways;
    int k = first, oldest = first;
    while (k < first + Axial_Geometry_Ways && !same(cache.Key[k])) {
        if (cache.Key[k].Used < cache.Key[oldest].Used) oldest = k;
        ++k;
    }
    if (k == first + Axial_Geometry_Ways) {
        k = oldest;
        setup_geometry(cache.Slot[k], x0, asym1, asym2, comb, order);
        cache.Key[k] = {x0, asym1, asym2, order, comb, true, 0};
    }
    cache.Key[k].Used = cache.Clock;
    cache.Current = k;
    return cache.Slot[k];
}

// The asymmetric profile of a peak with an asymmetric geometry.
// `delta` is x - x0.
void asymmetric(const Axial_Asym_State_Block& st, float eta, float H, float delta, bool comb,
                float& dP_dx0, float& dP_dH, float& dP_deta, float& dP_dasym1, float& dP_dasym2,
                float& P) {
    Node_Sums s;
    active().nodes(st, delta, H, eta, s);
    const float inv_H = 1.0f / H, inv_H2 = inv_H * inv_H;
    const float gA = (1.0f - eta) * Gauss_Height, lB = eta * Lorentz_Height;
    const float swg = std::fabs(st.Weight_Sum) <= 1.0e-6f ? 1.0f : st.Weight_Sum;
    const float Vu = gA * s.E + lB * s.R;
    P = inv_H * Vu / swg;
    dP_dH = inv_H2 * (0.5f * s.Q - Vu) / swg;
    dP_deta = inv_H * (Lorentz_Height * s.R - Gauss_Height * s.E) / swg;
    // d(sum w g V / sum w g) by x0, S and D; an angle moves alike under S and D.
    float dP[3];
    for (int k = 0; k < 3; ++k) {
        const float moved = inv_H2 * s.M[k == 0 ? 0 : 1];
        dP[k] = (inv_H * s.W[k] + moved - P * st.Weight_Sum_Deriv[k]) / swg;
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
    const Symmetric_Value t = symmetric_one(x - centre, 0.0f, H);
    G = t.V;
    dG_dcentre = t.dV_dc;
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
    const Symmetric_Value t = symmetric_one(x - centre, eta, H);
    V = t.V;
    dV_dcentre = t.dV_dc;
    dV_dH = t.dV_dH;
    dV_deta = t.L_minus_G;
}

int Axial_Asym_Order(float x0, float asym1, float asym2, bool combined) {
    const double S = combined ? (double(asym1) - asym2) / 2.0 : asym1;
    const double D = combined ? (double(asym1) + asym2) / 2.0 : asym2;
    if (D == 0.0) return 0;
    const double emin = minimum_angle(S + D, std::cos(x0 * Deg_To_Rad));
    return Axial_Orders(order_place(extent_order(x0, static_cast<float>(emin * Rad_To_Deg))));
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
                             float& dP_dasym2, float& P, bool use_asym, bool combined, float x0_low,
                             int order) {
    const float delta = (x - x0) - x0_low;
    dP_dasym1 = dP_dasym2 = 0.0f;
    // A peak without width has no profile to evaluate.
    if (!(H > 0.0f)) {
        P = dP_dx0 = dP_dH = dP_deta = 0.0f;
        return;
    }
    const bool comb = combined || asym2 < 1.0e-6f;
    if (use_asym) {
        const Axial_Asym_State_Block& st = geometry(x0, asym1, asym2, comb, order);
        if (!st.Symmetric) {
            asymmetric(st, eta, H, delta, comb, dP_dx0, dP_dH, dP_deta, dP_dasym1, dP_dasym2, P);
            return;
        }
    }
    const Symmetric_Value t = symmetric_one(delta, eta, H);
    P = t.V;
    dP_dx0 = t.dV_dc;
    dP_dH = t.dV_dH;
    dP_deta = t.L_minus_G;
}

void Calc_Axial_Asym_Profiles(float x, const Axial_Asym_Peaks& peaks) {
    const int n = peaks.Count;
    if (n <= 0) return;
    active().symmetric(x, peaks);
    for (int i = 0; i < n; ++i) {
        if (!peaks.Use_Asym[i]) continue;
        const float d = (x - peaks.X0[i]) - (peaks.X0_Low ? peaks.X0_Low[i] : 0.0f);
        if (peaks.Window2 > 0.0f && d * d > peaks.Window2 * (peaks.H[i] * peaks.H[i])) continue;
        if (!peaks.Use_Asym[i] || !(peaks.H[i] > 0.0f)) continue;
        const bool comb = (peaks.Combined && peaks.Combined[i]) || peaks.Asym2[i] < 1.0e-6f;
        const Axial_Asym_State_Block& st = geometry(peaks.X0[i], peaks.Asym1[i], peaks.Asym2[i],
                                                    comb, peaks.Order ? peaks.Order[i] : 0);
        if (st.Symmetric) continue;
        asymmetric(st, peaks.Eta[i], peaks.H[i], d, comb, peaks.dP_dx0[i], peaks.dP_dH[i],
                   peaks.dP_deta[i], peaks.dP_dasym1[i], peaks.dP_dasym2[i], peaks.P[i]);
    }
}

}  // namespace engine
