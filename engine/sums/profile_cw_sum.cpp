#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/background_derivs.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_functions.h"
#include "engine/sums/profile_point.h"
#include "engine/sums/split_pv_derivs.h"
#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

namespace engine {

namespace {

using namespace profile;

constexpr float Deg = 57.29578f;

// The Berar-Baldinozzi factor a = 1 - A at z = Delta / H, the functions Fa and Fb, and dA/dz;
// held at 1e-4 (and then fixed) when 1 - A is not positive.
struct Asymmetry {
    float a = 1.0f, Fa = 0.0f, Fb = 0.0f, dA_dz = 0.0f;
    float dlna_dP = 0.0f;  // through tan theta and tan 2theta, per degree of P
    bool held = false;
};

Asymmetry asymmetry(const CW_Slot_Terms& st, float z) {
    Asymmetry r;
    // Fa and Fb as Calc_Asym_Functions gives them, with the one exponential their slopes share.
    const float e = quarnel::lanes::exp_minus(z * z);
    r.Fa = 2.0f * z * e;
    r.Fb = r.Fa * (4.0f * z * z - 3.0f);
    const float dFa = 2.0f * e * (1.0f - 2.0f * z * z);
    const float dFb = dFa * (4.0f * z * z - 3.0f) + r.Fa * 8.0f * z;
    const float A = st.b_a * r.Fa + st.b_b * r.Fb;
    r.dA_dz = st.b_a * dFa + st.b_b * dFb;
    r.a = 1.0f - A;
    if (!(r.a > 0.0f)) {
        r.a = 1.0e-4f;
        r.held = true;
        r.dA_dz = 0.0f;
        return r;
    }
    r.dlna_dP = -(st.c_a * r.Fa + st.c_b * r.Fb) / r.a / (2.0f * Deg);
    return r;
}

// The relative derivatives of one reflection's contribution at a point by the peak quantities.
struct Shape_Derivatives : Peak_Shape_Derivs {
    float axial_S = 0.0f, axial_D = 0.0f;  // codes 7, 12 and 4
    float W1 = 0.0f, W2 = 0.0f;            // code 4
    float theta_extra = 0.0f;  // code 4: the side peaks' weight and distance, per degree of P
};

// Fills Current_Peak for reflection st at Delta and returns (Delta / H_side)^2.
float prepare_peak(const CW_Slot_Terms& st, int pat, float delta) {
    Engine_Current_Peak& c = Current_Peak;
    const int p = st.phase;
    c.Refl_Phase = p;
    c.Asym_Flag = st.asym ? -1 : 0;
    c.H = st.H;
    c.TT_Peak = st.T;
    c.TT_Peak_Low = st.T_Low;
    c.Delta = delta;
    Shape_Work.Shape_Cur(p, pat) = st.eta;
    float Hs = st.H;
    switch (st.code) {
        case 4:
            c.W1 = st.W1, c.W2 = st.W2, c.Sep = st.Sep;
            break;
        case 6: {
            auto& w = Shape_Work;
            w.PVII_W(p, pat) = st.pvii[0], w.PVII_K1(p, pat) = st.pvii[1];
            w.PVII_K2(p, pat) = st.pvii[2], w.PVII_A(p, pat) = st.pvii[3];
            w.PVII_B(p, pat) = st.pvii[4], w.PVII_C(p, pat) = st.pvii[5];
            w.PVII_DlnC(p, pat) = st.pvii[6];
            break;
        }
        case 7:
        case 12:
            c.SL = st.SL, c.DL = st.DL;
            c.Asym_Order = st.asym_order;
            break;
        case 11:
            c.H_Right = st.H_Right;
            Shape_Work.Shape_Right(p, pat) = st.eta_right;
            if (delta > 0.0f) Hs = st.H_Right;
            break;
        default:
            break;
    }
    const float u = delta / Hs;
    return u * u;
}

// Codes other than 5, which pseudo_voigt serves.
Shape_Derivatives shape_derivatives(const CW_Slot_Terms& st, int pat, float delta, float xh,
                                    float omega) {
    const Engine_Current_Peak& c = Current_Peak;
    Shape_Derivatives e;
    const float L = c.DLog, H = st.H;
    switch (st.code) {
        case 4: {
            const float eta = st.eta, b = delta / H, s = st.Sep / H;
            const float xp = (b + s) * (b + s), xm = (b - s) * (b - s);
            const float w0 = 1.0f - st.W1 - st.W2;
            const float F = omega * H;
            if (!(F > 0.0f)) break;
            const float pp = Calc_PV_Shape_Deriv(eta, xp), p0 = Calc_PV_Shape_Deriv(eta, xh),
                        pm = Calc_PV_Shape_Deriv(eta, xm);
            e.eT = 2.0f * (st.W1 * pp * (b + s) + w0 * p0 * b + st.W2 * pm * (b - s)) / (F * H);
            e.eH = (2.0f * (st.W1 * pp * xp + w0 * p0 * xh + st.W2 * pm * xm) / F - 1.0f) / H;
            float m1 = 0.0f, m2 = 0.0f, m3 = 0.0f, m4 = 0.0f;
            Calc_Triple_PV_Deriv(pat, 1, m1);
            Calc_Triple_PV_Deriv(pat, 2, m2);
            Calc_Triple_PV_Deriv(pat, 3, m3);
            Calc_Triple_PV_Deriv(pat, 4, m4);
            e.eEta = m1 / F;
            e.W1 = m2 / F;
            e.W2 = m3 / F;
            e.axial_S = m4 * Deg * st.tan_t / F;
            e.axial_D = m3 * st.tan_t / F;
            // W2 = Y + D_L tan theta and Sep = S_L tan theta (degrees) follow the Bragg angle.
            const float sec2 = (1.0f + st.tan_t * st.tan_t) / (2.0f * Deg);
            e.theta_extra = (m3 * Phase_Value(st.phase, phase_slot::D_L, pat) +
                             m4 * Deg * Phase_Value(st.phase, phase_slot::S_L, pat)) *
                            sec2 / F;
            break;
        }
        case 7:
        case 12:
            if (omega > 0.0f) {
                e.eT = c.Axial_Der1 / omega;
                e.eH = c.Axial_Der2 / omega;
                e.eEta = c.Axial_Der3 / omega;
                e.axial_S = c.Axial_Der4 / omega;
                e.axial_D = c.Axial_Der5 / omega;
            }
            break;
        case 11:
            if (omega > 0.0f)
                Split_PV_Shape_Derivs(st.eta, st.eta_right, H, st.H_Right, delta, xh, L, omega, e);
            break;
        default:
            e.eT = 2.0f * delta * L / (H * H);
            e.eH = (2.0f * xh * L - 1.0f) / H;
            if (st.code == 8) {
                // The table's columns are taken at the peak's position: the shape follows it.
                if (omega > 0.0f)
                    e.eT += Numerical_Profile_Column_Slope(delta / H, st.T) / (H * omega);
            } else if (st.code == 6) {
                const float b = 1.0f + st.pvii[4] * xh;
                e.eEta = st.pvii[6] - std::log(b) + st.pvii[2] * xh / b;
            }
            break;
    }
    return e;
}

// The sensitivity of each class at the point.
using Sens_Table = std::array<float, static_cast<std::size_t>(Sens::Count)>;

void sensitivities(const CW_Slot_Terms& st, const Shape_Derivatives& e, const Asymmetry& as,
                   Sens_Table& f) {
    const auto at = [&f](Sens s) -> float& { return f[static_cast<std::size_t>(s)]; };
    at(Sens::Position) = e.eT;
    at(Sens::Bragg) = e.eT * st.dT_dP + e.eEta * st.deta_dP + e.eEta_right * st.deta_right_dP;
    // Through the Bragg angle: the widths, the asymmetry, the side peaks of code 4, the intensity
    // factor and the instrumental S and D move too.
    float theta =
        e.theta_extra + as.dlna_dP + st.dlnLP_dP + e.axial_S * st.dSL_dP + e.axial_D * st.dDL_dP;
    at(Sens::Mixing) = e.eEta;
    at(Sens::Mixing_Right) = e.eEta_right;
    at(Sens::Asym_A) = as.held ? 0.0f : as.Fa / as.a;
    at(Sens::Asym_B) = as.held ? 0.0f : as.Fb / as.a;
    at(Sens::Axial_S) = e.axial_S;
    at(Sens::Axial_D) = e.axial_D;
    at(Sens::Triple_W1) = e.W1;
    at(Sens::Triple_W2) = e.W2;
    at(Sens::None) = 0.0f;
    at(Sens::Unit) = 1.0f;
    if (st.code == 7) {
        const float g = st.hg_fixed || !(st.HG > 0.0f)
                            ? 0.0f
                            : (e.eH * st.dH_dHG + e.eEta * st.deta_dHG) / st.HG;
        const float l = st.hl_fixed ? 0.0f : e.eH * st.dH_dHL + e.eEta * st.deta_dHL;
        const float xi = st.lor_str;
        at(Sens::Width_Sq) = 0.5f * g;
        at(Sens::Lorentz) = l;
        at(Sens::Lorentz_X) = l * st.tan_t;
        at(Sens::Strain) = (st.sqrt_S > 0.0f ? xi * l / st.sqrt_S : 0.0f) +
                           (1.0f - xi) * (1.0f - xi) * st.tan_t * g;
        at(Sens::LorStr) = l + (xi - 1.0f) * st.sqrt_S * st.tan_t * g;
        at(Sens::Width_Sq_Right) = at(Sens::Width_Sq_Both) = 0.0f;
        theta += 0.5f * g * st.dHG2_dP + l * st.dHL_dP;
        at(Sens::Bragg_Theta) = at(Sens::Bragg) + theta;
        at(Sens::Cell) = 0.5f * at(Sens::Bragg_Theta);
        return;
    }
    at(Sens::Width_Sq) = st.hg_fixed ? 0.0f : (e.eH + e.eEta * st.deta_dH) / (2.0f * st.H);
    at(Sens::Width_Sq_Right) =
        st.hr_fixed || !(st.H_Right > 0.0f) ? 0.0f : e.eH_right / (2.0f * st.H_Right);
    at(Sens::Width_Sq_Both) = at(Sens::Width_Sq) + at(Sens::Width_Sq_Right);
    at(Sens::Lorentz) = at(Sens::Lorentz_X) = at(Sens::Strain) = at(Sens::LorStr) = 0.0f;
    theta += at(Sens::Width_Sq) * st.dHG2_dP + at(Sens::Width_Sq_Right) * st.dHR2_dP;
    at(Sens::Bragg_Theta) = at(Sens::Bragg) + theta;
    at(Sens::Cell) = 0.5f * at(Sens::Bragg_Theta);
}

// What the point's reflections leave for its derivatives: G[c * stride + j] = q f(c) of its
// j-th reflection from the first (0 for one that does not reach the point), and the positions
// j of those that do.
// The axial-divergence peaks (codes 7 and 12) of the point inside their windows, evaluated
// together: their inputs and outputs by peak, and the reflection (its place among the generic
// ones) of each; `batch[t]` is the peak of generic reflection t, -1 for none.
struct Axial_Peaks {
    std::vector<float> eta, H, a1, a2, x0, x0_low, P, dx0, dH, deta, da1, da2;
    std::vector<int> order;
    std::unique_ptr<bool[]> use_asym, combined;
    std::vector<int> batch;
    void fit(int reflections) {
        const auto room = static_cast<std::size_t>(Batch_Room(reflections));
        for (auto* v : {&eta, &H, &a1, &a2, &x0, &x0_low, &P, &dx0, &dH, &deta, &da1, &da2})
            v->assign(room, 0.0f);
        order.assign(room, 0);
        use_asym = std::make_unique<bool[]>(room);
        combined = std::make_unique<bool[]>(room);
        batch.assign(static_cast<std::size_t>(reflections), -1);
    }
};

struct Point_Factors {
    std::vector<float> G;
    std::vector<int> took, generic;
    Axial_Peaks axial;
    int stride = 0;
    void fit(int reflections) {
        if (reflections <= stride && stride > 0) return;
        stride = (std::max(reflections, 1) + 7) / 8 * 8;
        G.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(Sens::Count), 0.0f);
        took.assign(static_cast<std::size_t>(stride), 0);
        generic.assign(static_cast<std::size_t>(stride), 0);
        axial.fit(stride);
    }
};

// Inside the reflection's window (Window_Of_Reflection).
inline bool in_window(const CW_Slot_Terms& st, float x) {
    return st.low <= x && x <= st.high;
}

// Evaluates the axial-divergence peaks among the point's generic reflections (at x) that lie
// inside their windows in one batch, where there are several, and notes for each generic
// reflection its place in the batch.
// The reflection at j from the first lies in slot s0 + j of the ring.
void batch_axial_peaks(Point_Factors& pf, const CW_Slot_Terms* slots, int generic, float x, int s0,
                       int ring) {
    Axial_Peaks& a = pf.axial;
    const auto slot_of = [s0, ring](int j) { return s0 + j > ring ? s0 + j - ring : s0 + j; };
    int n = 0;
    for (int t = 0; t < generic; ++t) {
        a.batch[static_cast<std::size_t>(t)] = -1;
        const CW_Slot_Terms& st = slots[slot_of(pf.generic[static_cast<std::size_t>(t)])];
        if ((st.code == 7 || st.code == 12) && in_window(st, x)) ++n;
    }
    if (n < 2) return;
    if (!Axial_Tables_Ready) Init_Axial_Asym_Tables();
    const bool combined = Current_Peak.Axial_Mode != 0;
    n = 0;
    for (int t = 0; t < generic; ++t) {
        const CW_Slot_Terms& st = slots[slot_of(pf.generic[static_cast<std::size_t>(t)])];
        if (!(st.code == 7 || st.code == 12) || !in_window(st, x)) continue;
        const auto i = static_cast<std::size_t>(n);
        a.eta[i] = st.eta, a.H[i] = st.H, a.a1[i] = st.SL, a.a2[i] = st.DL, a.x0[i] = st.T;
        a.x0_low[i] = st.T_Low;
        a.order[i] = st.asym_order;
        a.use_asym[i] = st.asym;
        a.combined[i] = combined;
        a.batch[static_cast<std::size_t>(t)] = n++;
    }
    // The spare lanes of the last block are read: they hold harmless values.
    for (int i = n; i < Batch_Room(n); ++i) {
        const auto k = static_cast<std::size_t>(i);
        a.eta[k] = 0.0f, a.H[k] = 1.0f, a.a1[k] = a.a2[k] = 0.0f, a.x0[k] = x, a.x0_low[k] = 0.0f;
        a.order[k] = 0;
        a.use_asym[k] = a.combined[k] = false;
    }
    Axial_Asym_Peaks peaks;
    peaks.Count = n;
    peaks.Eta = a.eta.data(), peaks.H = a.H.data(), peaks.Asym1 = a.a1.data();
    peaks.Asym2 = a.a2.data(), peaks.X0 = a.x0.data(), peaks.X0_Low = a.x0_low.data();
    peaks.Use_Asym = a.use_asym.get(), peaks.Combined = a.combined.get();
    peaks.Order = a.order.data();
    peaks.P = a.P.data(), peaks.dP_dx0 = a.dx0.data(), peaks.dP_dH = a.dH.data();
    peaks.dP_deta = a.deta.data(), peaks.dP_dasym1 = a.da1.data(), peaks.dP_dasym2 = a.da2.data();
    Calc_Axial_Asym_Profiles(x, peaks);
}

// The shape of generic reflection t at the point: from the batch where it was evaluated there
// (as Calc_Profile_Function leaves it), else by Calc_Profile_Function.
float profile_value(const Point_Factors& pf, int t, const CW_Slot_Terms& st, int pat, float xh) {
    const int b = pf.axial.batch[static_cast<std::size_t>(t)];
    if (b < 0) return Calc_Profile_Function(pat, st.code, xh, st.T);
    const Axial_Peaks& a = pf.axial;
    const auto i = static_cast<std::size_t>(b);
    Engine_Current_Peak& c = Current_Peak;
    c.DLog = 0.0f;
    c.Axial_Der1 = a.dx0[i], c.Axial_Der2 = a.dH[i], c.Axial_Der3 = a.deta[i];
    c.Axial_Der4 = a.da1[i], c.Axial_Der5 = a.da2[i];
    return a.P[i];
}
Point_Factors Factors;

inline void store_factors(float* g, int stride, float q, const Sens_Table& f) {
    for (std::size_t c = 0; c < f.size(); ++c)
        g[static_cast<std::ptrdiff_t>(c) * stride] = q * f[c];
}

// The kernels below work in eight lanes, built for the plain instruction set and for AVX2 (without
// FMA, on the AVX-512 path too), which do the same operations in the same order; the variant of
// the path in use is taken.

inline float dot(const float* __restrict a, const float* __restrict b, int n) {
    using namespace quarnel::lanes;
    Float8 s{};
    int i = 0;
    for (; i + 8 <= n; i += 8) s += load(a + i) * load(b + i);
    // The lanes by pairs, the order every dot product of the point sums keeps.
    float t = sum_lanes_by_pairs(s);
    for (; i < n; ++i) t += a[i] * b[i];
    return t;
}

// The pseudo-Voigt reflections (code 5) of a point at x, eight at a time: the `count`
// reflections from r0 on, whose values lie in the lane ring from `place` on, and what each gives
// (q f of every class into G, and q I into the point's Bragg sum). Lanes that hold no
// pseudo-Voigt reflection of the point give 0, whatever their places hold.

[[gnu::always_inline]] inline float pseudo_voigt_lanes_Body(const CW_Lane_Ring& lr, int place,
                                                            int r0, int pat, int count, float x,
                                                            bool refining, float* G, int gs) {
    using namespace quarnel::lanes;
    namespace pc = pv_constants;
    const Float8 zero{}, one = splat(1.0f);
    const float* in = lr.field + place;
    const std::int32_t* key = lr.pv_refl + place;
    const std::int32_t* key_pat = lr.pat + place;
    const Int8 index = load_ints(Lane_Index), none{};
    Float8 total{};
    for (int j = 0; j < count; j += 8) {
        const Int8 valid = (load_ints(key + j) == index + (r0 + j)) &
                           (load_ints(key_pat + j) == pat) & lanes_below<Float8>(count - j);
        const auto field = [&](CW_Lane_Field k) __attribute__((always_inline)) {
            return select(valid, load(in + k * lr.ld + j), zero);
        };
        const Float8 delta = select(
            valid, (x - load(in + Lane_T * lr.ld + j)) - load(in + Lane_T_Low * lr.ld + j), zero);
        const Float8 H = select(valid, load(in + Lane_H * lr.ld + j), one);
        const Float8 eta = field(Lane_Eta);
        const Float8 inv_H = one / H;
        const Float8 u = delta * inv_H, xh = u * u;
        // Inside the reflection's window (as the scalar profile tests it).
        const Float8 xs = splat(x);
        const Int8 inside = valid & (load(in + Lane_Low * lr.ld + j) <= xs) &
                            (xs <= load(in + Lane_High * lr.ld + j));
        // exp(-4 ln 2 xh) = 2^-(4 xh), whose argument takes no rounding.
        const Float8 E = exp2_minus(4.0f * xh, 125.0f);
        const Float8 Lz = one / (one + 4.0f * xh);
        const Float8 F = (one - eta) * pc::Gauss_Height * E + eta * pc::Lorentz_Height * Lz;
        // The Berar-Baldinozzi factor a = 1 - A, held at 1e-4 (and then fixed) when not positive.
        // A block without it (the points beyond the asymmetry limit) takes a = 1 and the
        // asymmetry's terms 0, as the lanes without it do.
        const Int8 asym = field(Lane_Asym) > zero;
        const bool skew = __builtin_memcmp(&asym.v, &none.v, sizeof asym.v) != 0;
        Float8 Fa = zero, Fb = zero, dFa = zero, dFb = zero, ba = zero, bb = zero, a = one;
        Int8 free{};
        if (skew) {
            const Float8 e2 = exp_minus(xh);
            Fa = select(asym, 2.0f * u * e2, zero);
            Fb = Fa * (4.0f * xh - 3.0f);
            dFa = 2.0f * e2 * (one - 2.0f * xh);
            dFb = dFa * (4.0f * xh - 3.0f) + Fa * 8.0f * u;
            ba = field(Lane_Ba), bb = field(Lane_Bb);
            const Float8 a_raw = one - (ba * Fa + bb * Fb);
            free = asym & (a_raw > zero);
            a = select(free, a_raw, select(asym, splat(1.0e-4f), one));
        }
        const Float8 q = select(inside, F * inv_H * a * field(Lane_QF), zero);
        total += q * field(Lane_I);
        if (!refining) continue;
        const Int8 positive = F > zero;
        const Float8 inv_F = select(positive, one / F, zero);
        const Float8 L = (eta * 2.546479f * Lz * Lz + (one - eta) * 2.6046731f * E) * inv_F;
        const Float8 eEta = (pc::Lorentz_Height * Lz - pc::Gauss_Height * E) * inv_F;
        Float8 inv_a = one, dA_dz = zero, dlna_dP = zero;
        if (skew) {
            inv_a = one / a;
            dA_dz = select(free, ba * dFa + bb * dFb, zero);
            dlna_dP = select(
                free, -(field(Lane_Ca) * Fa + field(Lane_Cb) * Fb) * inv_a * (0.5f / Deg), zero);
        }
        const Float8 k = dA_dz * inv_a * inv_H;
        const Float8 eT = 2.0f * u * L * inv_H + k;
        const Float8 eH = (2.0f * xh * L - one) * inv_H + k * u;
        const Float8 bragg = eT * field(Lane_dT_dP) + eEta * field(Lane_deta_dP);
        const Float8 width = (eH + eEta * field(Lane_deta_dH)) * (0.5f * inv_H);
        const Float8 theta = bragg + dlna_dP + width * field(Lane_dHG2_dP) + field(Lane_dlnLP_dP);
        const auto put = [&](Sens c, Float8 v) __attribute__((always_inline)) {
            store(G + static_cast<std::ptrdiff_t>(c) * gs + j, v);
        };
        // The classes the pseudo-Voigt has not (ten more follow, 21 in all).
        static_assert(static_cast<int>(Sens::Count) == 21);
        for (Sens c : std::initializer_list<Sens>{Sens::Width_Sq_Right, Sens::Lorentz,
                                                  Sens::Lorentz_X, Sens::Strain, Sens::LorStr,
                                                  Sens::Mixing_Right, Sens::Axial_S, Sens::Axial_D,
                                                  Sens::Triple_W1, Sens::Triple_W2, Sens::None})
            put(c, zero);
        put(Sens::Unit, q);
        put(Sens::Position, q * eT);
        put(Sens::Bragg, q * bragg);
        put(Sens::Mixing, q * eEta);
        put(Sens::Asym_A, q * select(free, Fa * inv_a, zero));
        put(Sens::Asym_B, q * select(free, Fb * inv_a, zero));
        put(Sens::Width_Sq, q * width);
        put(Sens::Width_Sq_Both, q * width);
        put(Sens::Bragg_Theta, q * theta);
        put(Sens::Cell, q * (0.5f * theta));
    }
    return sum_lanes_by_pairs(total);
}

QUARNEL_VECTOR_VARIANTS_FOR(float, pseudo_voigt_lanes, pseudo_voigt_lanes_Body,
                            (const CW_Lane_Ring& lr, int place, int r0, int pat, int count, float x,
                             bool refining, float* G, int gs),
                            (lr, place, r0, pat, count, x, refining, G, gs), "avx2", "avx2")

// Whether all `count` reflections from r0 on, whose places in the lane ring run from `place`,
// are held there, are pseudo-Voigt reflections and share the first one's layout (not 0): the
// common point, which takes them all in lanes.
[[gnu::always_inline]] inline bool uniform_reflections_Body(const CW_Lane_Ring& lr, int place,
                                                            int r0, int pat, int count) {
    using namespace quarnel::lanes;
    const std::uint64_t* layout = lr.layout + place;
    if (layout[0] == 0) return false;
    const Int8 index = load_ints(Lane_Index);
    Int8 wrong{};
    for (int j = 0; j < count; j += 8)
        wrong |= ((load_ints(lr.pv_refl + place + j) != index + (r0 + j)) |
                  (load_ints(lr.pat + place + j) != pat)) &
                 lanes_below<Float8>(count - j);
    typedef std::int64_t Long4 __attribute__((vector_size(32)));
    const Long4 first = Long4{} + static_cast<std::int64_t>(layout[0]);
    Long4 differ{};
    for (int j = 0; j < count; j += 4) {
        Long4 v;
        std::memcpy(&v, layout + j, sizeof v);
        const Long4 at = Long4{0, 1, 2, 3} + j;
        differ |= (v != first) & (at < count);
    }
    const Int8 none{};
    return __builtin_memcmp(&wrong.v, &none.v, sizeof wrong.v) == 0 &&
           __builtin_memcmp(&differ, &none, sizeof differ) == 0;
}

QUARNEL_VECTOR_VARIANTS_FOR(bool, uniform_reflections, uniform_reflections_Body,
                            (const CW_Lane_Ring& lr, int place, int r0, int pat, int count),
                            (lr, place, r0, pat, count), "avx2", "avx2")

// The point's reflections all in one layout (classes cls): D(k) += the sum over them of the
// coefficient of k times its class's factor, over the parameters that any of them reaches
// (mask). The reflections' slots run from s0 for n1 of them, then from slot 1 for n2; G holds
// zeros from n1 + n2 to `padded`, the next multiple of eight.
[[gnu::always_inline]] inline void add_by_layout_Body(float* __restrict D,
                                                      const CW_Coefficient_Columns& cc,
                                                      const std::uint8_t* __restrict cls,
                                                      const std::uint64_t* mask, int refined,
                                                      const float* G, int stride, int s0, int n1,
                                                      int n2, int padded) {
    using namespace quarnel::lanes;
    for (int w = 0; w < cc.words; ++w) {
        for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1) {
            const int k = w * 64 + std::countr_zero(bits);
            if (k >= refined) return;
            const float* col = cc.data + static_cast<std::ptrdiff_t>(k) * cc.row;
            const float* g = G + static_cast<std::ptrdiff_t>(cls[k]) * stride;
            float t;
            if (n2 == 0) {
                // The sum runs in whole blocks: G holds zeros beyond the reflections and the
                // row zeros beyond the ring's last slot. The slots between the point's last
                // reflection and the end of its block belong to other reflections; they are
                // masked out, so that nothing of theirs (not even a non-finite value) reaches
                // this point.
                Float8 s{};
                const int whole = n1 / 8 * 8;
                for (int j = 0; j < whole; j += 8) s += load(col + s0 + j) * load(g + j);
                if (whole < padded)
                    s += select(lanes_below<Float8>(n1 - whole), load(col + s0 + whole), Float8{}) *
                         load(g + whole);
                t = sum_lanes_by_pairs(s);
            } else {
                t = dot(col + s0, g, n1) + dot(col + 1, g + n1, n2);
            }
            D[k] += t;
        }
    }
}

QUARNEL_VECTOR_VARIANTS_FOR(void, add_by_layout, add_by_layout_Body,
                            (float* __restrict D, const CW_Coefficient_Columns& cc,
                             const std::uint8_t* __restrict cls, const std::uint64_t* mask,
                             int refined, const float* G, int stride, int s0, int n1, int n2,
                             int padded),
                            (D, cc, cls, mask, refined, G, stride, s0, n1, n2, padded), "avx2",
                            "avx2")

// y[n] += x[n] g[c[n] stride] for n in [0, count): the factors gathered eight at a time, so that
// the products run side by side.
[[gnu::always_inline]] inline void add_by_class_Body(float* __restrict y, const float* __restrict x,
                                                     const std::uint8_t* __restrict c,
                                                     const float* __restrict g, int stride,
                                                     int count) {
    using namespace quarnel::lanes;
    const auto f = [&](int i) __attribute__((always_inline)) {
        return g[static_cast<std::ptrdiff_t>(c[i]) * stride];
    };
    int i = 0;
    // The factors are put together in registers: through memory, eight small stores read back
    // as one vector would wait for each other.
    for (; i + 8 <= count; i += 8) {
        const Float8 v = {f(i),     f(i + 1), f(i + 2), f(i + 3),
                          f(i + 4), f(i + 5), f(i + 6), f(i + 7)};
        store(y + i, load(y + i) + load(x + i) * v);
    }
    for (; i < count; ++i) y[i] += x[i] * f(i);
}

QUARNEL_VECTOR_VARIANTS_FOR(void, add_by_class, add_by_class_Body,
                            (float* __restrict y, const float* __restrict x,
                             const std::uint8_t* __restrict c, const float* __restrict g,
                             int stride, int count),
                            (y, x, c, g, stride, count), "avx2", "avx2")

}  // namespace

void Calc_CW_Profile(int point, int pat, float x) {
    auto& pa = Point_Arrays;
    const auto& pb = Pattern_Block;
    auto& deriv = Parameter_Arrays.DERIV;
    const int nref = Refined_Count();
    float* D = deriv.data();  // DERIV(n) is D[n - 1]
    std::fill(D, D + nref, 0.0f);
    Current_Peak.TT_Point = x;
    const bool refining = std::abs(pb.Job(pat)) <= 1 && nref > 0;
    const int maxr = Dimensions.MaxREFLX;
    const int first = std::max(pb.First_Refl_At_Point(pat), 0);
    const int last = std::min(pb.Last_Refl_At_Point(pat), maxr);
    float total = 0.0f;
    Sens_Table f{};
    // The slots' rows, looked up once for the point.
    const CW_Coefficient_Columns cc = CW_Slot_Columns(nref);
    const float* coeffs = cc.coeffs;
    const std::uint8_t* classes = cc.classes;
    const std::ptrdiff_t stride = cc.stride;
    const CW_Lane_Ring lr = CW_Lanes();
    const int ring = lr.ring;
    int r0 = std::max(first, 1);
    int count = first > 0 ? std::max(last - r0 + 1, 0) : 0;
    // Of more reflections than the ring has slots, the slots hold the last ones only.
    if (count > ring) r0 += count - ring, count = ring;
    Point_Factors& pf = Factors;
    pf.fit(count);
    float* G = pf.G.data();
    const int gs = pf.stride;
    const int padded = (count + 7) / 8 * 8;
    int took = 0, generic = 0, lanes = 0;
    // Whether every reflection of the point shares the first one's layout.
    std::uint64_t layout = 0;
    bool shared = true;
    // The slot of the next reflection is counted on (the ring's slots run 1 .. MaxOVERL), its
    // place in the lane ring too.
    const int s0 = Overlap_Slot(r0), place = s0 - 1;
    const auto slot_of = [s0, ring](int j) { return s0 + j > ring ? s0 + j - ring : s0 + j; };
    // The first and last reflection taken.
    int first_took = 0, last_took = 0;
    if (count > 0 && uniform_reflections(lr, place, r0, pat, count)) {
        took = lanes = count;
        last_took = count - 1;
    } else {
        for (int j = 0; j < count; ++j) {
            const std::size_t at = static_cast<std::size_t>(place + j);
            if (lr.refl[at] != r0 + j || lr.pat[at] != pat) continue;
            const int code = lr.code[at];
            if (code == 9 || code == 10 || code == 13)
                Show_Stop_Warning(" Illegal profile function request", 1);
            if (code == 5)
                ++lanes;
            else
                pf.generic[static_cast<std::size_t>(generic++)] = j;
            pf.took[static_cast<std::size_t>(took++)] = j;
            if (took == 1) layout = lr.layout[at], first_took = j;
            last_took = j;
            shared = shared && lr.layout[at] != 0 && lr.layout[at] == layout;
        }
    }
    if (lanes > 0) {
        total += pseudo_voigt_lanes(lr, place, r0, pat, count, x, refining, G, gs);
    } else if (refining) {
        // The reflections that the other codes do not take, and the places up to `padded`.
        for (int j = 0, t = 0; j < padded; ++j) {
            if (t < generic && pf.generic[static_cast<std::size_t>(t)] == j) {
                ++t;
                continue;
            }
            for (int c = 0; c < static_cast<int>(Sens::Count); ++c) G[c * gs + j] = 0.0f;
        }
    }
    // The other profile codes one by one.
    const CW_Slot_Terms* slots = took > lanes || !shared ? &CW_Slot(0) : nullptr;
    if (generic > 1) batch_axial_peaks(pf, slots, generic, x, s0, ring);
    for (int t = 0; t < generic; ++t) {
        const int j = pf.generic[static_cast<std::size_t>(t)];
        const CW_Slot_Terms& st = slots[slot_of(j)];
        float* g = G + j;
        bool derivatives = false;
        float q = 0.0f;
        const float delta = (x - st.T) - st.T_Low;
        if (in_window(st, x)) {
            const float xh = prepare_peak(st, pat, delta);
            Asymmetry as;
            if (st.asym) as = asymmetry(st, delta / st.H);
            const float omega = generic > 1 ? profile_value(pf, t, st, pat, xh)
                                            : Calc_Profile_Function(pat, st.code, xh, st.T);
            q = omega * as.a * st.q_factor;
            total += q * st.I;
            derivatives =
                refining && !((st.code == 7 || st.code == 12) && !(omega * as.a > 1.0e-10f));
            if (derivatives) {
                Shape_Derivatives e = shape_derivatives(st, pat, delta, xh, omega);
                if (st.asym && !as.held) {
                    const float k = as.dA_dz / (as.a * st.H);
                    e.eT += k;
                    e.eH += k * delta / st.H;
                }
                sensitivities(st, e, as, f);
            }
        }
        if (!refining) continue;
        if (derivatives)
            store_factors(g, gs, q, f);
        else
            for (int c = 0; c < static_cast<int>(Sens::Count); ++c) g[c * gs] = 0.0f;
    }

    if (refining && took > 0) {
        if (shared) {
            // The parameters that the reflections' coefficients reach, by the mask of the
            // last of them.
            const std::uint64_t* mask =
                cc.mask + static_cast<std::ptrdiff_t>(slot_of(last_took)) * cc.words;
            const int n1 = std::min(count, ring - s0 + 1);
            const std::uint8_t* cls =
                classes + static_cast<std::ptrdiff_t>(slot_of(first_took)) * stride;
            add_by_layout(D, cc, cls, mask, nref, G, gs, s0, n1, count - n1, padded);
        } else {
            for (int t = 0; t < took; ++t) {
                const int j = pf.took[static_cast<std::size_t>(t)];
                const int s = slot_of(j);
                const CW_Slot_Terms& st = slots[s];
                const float* coeff = coeffs + static_cast<std::ptrdiff_t>(s) * stride;
                const float* g = G + j;
                if (st.dense) {
                    const std::uint8_t* cls = classes + static_cast<std::ptrdiff_t>(s) * stride;
                    add_by_class(D, coeff, cls, g, gs, nref);
                } else {
                    const float q = g[Sens(Sens::Unit).place() * gs];
                    Add_Scaled(D, coeff, q, nref);
                    for (int k = 0; k < st.entries; ++k) {
                        const Sens_Entry& en = CW_Entries(s).entry[static_cast<std::size_t>(k)];
                        D[en.number - 1] += en.coeff * (g[static_cast<int>(en.sens) * gs] - q);
                    }
                }
            }
        }
    }

    if (refining) Add_Background_Derivatives(point, pat, x, nref);
    pa.YC(point, pat) = total;
    if (refining) Add_Point_To_Normal_Equations(point, pat, D, nref, total);
}

namespace {

void cw_profile(int& point, int pat, float x) {
    Calc_CW_Profile(point, pat, x);
}

}  // namespace

void Run_CW_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz) {
    const int mode = Pattern_Block.Calculation_Mode(pat);
    const Profile_Routines r = mode == 1 || mode == 5 || mode >= 10
                                   ? Profile_Routines_Of(pat)
                                   : Profile_Routines{Calc_CW_Peak_Params, cw_profile};
    Run_Pattern_Points(pat, r.peaks, r.profile, flag_gauss, flag_lorentz);
}

}  // namespace engine
