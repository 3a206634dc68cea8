/*
 * Evaluates single reflections of the calculated profile again from the stored parameters.
 * Set_Up_Reflection_Peak gathers widths, shape values, position and window of a reflection into a
 * Reflection_Peak, which is then evaluated at one abscissa or over a list. Pseudo-Voigt peaks
 * (code 5) are calculated directly from that record, while the other codes go through
 * Reflection_Shape_Value, which loads the record into the shared Current_Peak and Shape_Work
 * before it calls Calc_Profile_Function. Point_Reflection_Range tells a caller which reflections
 * to evaluate at a point.
 */
#include "engine/output/point_contributions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/tof_shapes.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/sums/profile_functions.h"
#include "engine/sums/profile_overlap.h"
#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

namespace engine {

namespace {

constexpr float Degrees_Per_Radian = 57.29578f;

// The pseudo-Voigt shares of a peak without asymmetry at `count` abscissae, eight at a time: t =
// (x - T - T_Low) / H, u = t^2, PV_Shape_Base2 at u divided by H, and 0 where u is above `limit` (a
// NaN abscissa keeps its NaN share). Both divisions by H are products with 1 / H. The last few
// abscissae go through the same lanes, padded, so that no value depends on its place in the list.
[[gnu::always_inline]] inline void pv_peak_values_Body(float T, float T_Low, float H, float eta,
                                                       float limit, const float* x, float* value,
                                                       int count) {
    namespace ln = quarnel::lanes;
    // H must be positive; Reflection_Peak_Values checks this before it comes here.
    const float per_H = 1.0f / H;
    const auto shares = [&](ln::Float8 xv) __attribute__((always_inline)) {
        const ln::Float8 t = ((xv - T) - T_Low) * per_H;
        const ln::Float8 u = t * t;
        return ln::select(u > limit, ln::Float8{}, PV_Shape_Base2(eta, u) * per_H);
    };
    int i = 0;
    // Full groups of eight only, so neither the load nor the store reaches past count.
    for (; i + 8 <= count; i += 8) ln::store(value + i, shares(ln::load(x + i)));
    // With count = 11 three abscissae remain: they are copied into a zero-filled block of eight,
    // and only three results are copied back, which leaves the memory behind value untouched.
    if (i < count) {
        const std::size_t rest = static_cast<std::size_t>(count - i) * sizeof(float);
        float in[8] = {}, out[8];
        std::memcpy(in, x + i, rest);
        ln::store(out, shares(ln::load(in)));
        std::memcpy(value + i, out, rest);
    }
}
// The parameter list and the argument list have to follow the body's signature in the same order.
QUARNEL_VECTOR_VARIANTS(void, pv_peak_values, pv_peak_values_Body,
                        (float T, float T_Low, float H, float eta, float limit, const float* x,
                         float* value, int count),
                        (T, T_Low, H, eta, limit, x, value, count))

}  // namespace

// The order of the steps matters: the tangents come before the switch because code 4 uses them,
// the position before the kept position that refines it, and the window last because it is placed
// around the final T. The Pearson VII case also writes to the shared Current_Peak and Shape_Work.
Reflection_Peak Set_Up_Reflection_Peak(int p, int n, int k, float asym_limit, bool own_code_10) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    auto par = [&](int s) { return Phase_Pattern_Params.Phase_Param_Values(n, s, p); };
    auto g = [&](int s) { return Global_Params.Global_Param_Values(s, p); };
    Reflection_Peak r;
    r.pattern = p;
    r.phase = n;
    r.code = pb.Phase_Npr(n, p);
    const float tt = ra.REFS(k, refs_column::profile::Position, p);
    const float H = ra.REFS(k, refs_column::profile::FWHM, p);
    const float t = tt / Degrees_Per_Radian, th = t / 2.0f;
    r.H = H;
    r.H_Right = ra.HALFL(k, p);
    // Where the limit is the pattern's own, as the sums held it with the reflection's window.
    r.asym = asym_limit == pb.AsyLim(p) ? Asymmetry_Applies(k, p, tt) : tt <= asym_limit;
    // The tangents serve the asymmetry and the triple pseudo-Voigt alone.
    if (r.asym || r.code == 4) {
        r.tan1 = std::tan(th);
        // At 2theta = 90 degrees the tangent has no finite value, so a huge number stands in and
        // the terms divided by it practically vanish.
        r.tan2 = std::fabs(tt - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(t);
        r.asym_a = par(phase_slot::Asy1) / r.tan1 + par(phase_slot::Asy3) / r.tan2;
        r.asym_b = par(phase_slot::Asy2) / r.tan1 + par(phase_slot::Asy4) / r.tan2;
    }
    r.wdt2 = pb.Wdt(p) * pb.Wdt(p);
    const int uni = pb.Uni(p);

    // The mixing of codes 5, 11 and 12 follows the profile sums, with the Lorentzian strain
    // term that widens it with the peak.
    const float eta_linear =
        par(phase_slot::X) * tt + par(phase_slot::Shape1) + par(phase_slot::LorStr) * H;
    // A code without a case of its own keeps the zero defaults of the record, eta included.
    switch (r.code) {
        case 4:
            r.eta = par(phase_slot::Shape1);
            r.W1 = par(phase_slot::X);
            r.W2 = par(phase_slot::Y) + par(phase_slot::D_L) * r.tan1;
            r.Sep = Degrees_Per_Radian * par(phase_slot::S_L) * r.tan1;
            break;
        case 5:
            r.eta = eta_linear;
            break;
        case 11:
            r.eta = eta_linear;
            // The right side of the split peak has its own mixing, without the strain term that
            // eta_linear carries.
            r.eta_right = par(phase_slot::X_Rght) * tt + par(phase_slot::EtaRght0);
            break;
        case 12:
            r.eta = eta_linear;
            // The reflection's own terms and the phase's common terms add up.
            r.SL = ra.SL_I(k, p) + par(phase_slot::S_L);
            r.DL = ra.DL_I(k, p) + par(phase_slot::D_L);
            break;
        case 6: {
            // The shape runs with 1/tt and 1/tt^2: X = 0.5, Shape1 = 2 and Y = 0 at tt = 50 give 1
            // + 2 = 3. At tt = 0 only the constant term is left, which avoids the division.
            r.eta = tt != 0.0f ? par(phase_slot::X) * 100.0f / tt + par(phase_slot::Shape1) +
                                     par(phase_slot::Y) * 10000.0f / (tt * tt)
                               : par(phase_slot::Shape1);
            // The phase and its shape value have to be in the shared state before
            // Get_PearsonVII_Norm is called. The seven coefficients are then copied out, because
            // the next reflection of the same phase and pattern uses the same slots.
            Current_Peak.Refl_Phase = n;
            auto& w = Shape_Work;
            w.Shape_Cur(n, p) = r.eta;
            Get_PearsonVII_Norm(p);
            r.pvii = {w.PVII_W(n, p), w.PVII_K1(n, p), w.PVII_K2(n, p),  w.PVII_A(n, p),
                      w.PVII_B(n, p), w.PVII_C(n, p),  w.PVII_DlnC(n, p)};
            break;
        }
        case 7:
            r.eta = ra.GAM(k, p);
            if (uni == 1) {
                r.tof = {0.0f,         0.0f, H,
                         ra.GAM(k, p), 0.0f, ra.REFS(k, refs_column::profile::D_Spacing, p)};
            } else {
                r.SL = ra.SL_I(k, p) + par(phase_slot::S_L);
                r.DL = ra.DL_I(k, p) + par(phase_slot::D_L);
            }
            break;
        case 9:
        case 10:
        case 13:
            r.eta = ra.GAM(k, p);
            // The order is alpha, beta, H, eta, kappa, d, and kappa is the instrument's value plus
            // the phase's.
            r.tof = {ra.REFS(k, refs_column::profile::Alpha, p),
                     ra.REFS(k, refs_column::profile::Beta, p),
                     H,
                     ra.GAM(k, p),
                     Instrument_Resolution.Beta1_i(p) + par(phase_slot::Beta1),
                     ra.REFS(k, refs_column::profile::D_Spacing, p)};
            break;
        default:
            break;
    }

    const float zero = g(global_slot::Zero);
    if (uni == 1) {
        const float d = ra.REFS(k, refs_column::profile::D_Spacing, p);
        // Cleared whatever the limit said above, so the asymmetry factor of a time-of-flight peak
        // is 1.
        r.asym = false;
        r.time_of_flight = true;
        r.lorentz = ra.HALFL(k, p) > 0.001f;
        r.T = own_code_10 ? tt
                          : zero + tt + pb.Dtt2_Total(p) * d * d + Instrument_Resolution.Zero_i(p);
    } else if (uni == 2) {
        const float d = ra.REFS(k, refs_column::profile::D_Spacing, p);
        // A zero d-spacing drops the quadratic term instead of dividing by zero.
        r.T = zero + tt + (d != 0.0f ? pb.Dtt2_Total(p) / (d * d) : 0.0f);
    } else {
        // t is 2theta and th is theta, both in radians; the flag chooses which cosine carries the
        // displacement. The phase's own shifts add to those of the pattern.
        const float c = pb.Job_Ilo_Flag(p) ? std::cos(t) : std::cos(th);
        r.T = zero + tt + par(phase_slot::phZero) +
              (g(global_slot::SyCos) + par(phase_slot::phSyCos)) * c +
              (g(global_slot::SySin) + par(phase_slot::phSySin)) * std::sin(t);
    }
    // The position as the profile sums took it, in double precision, where they took it at this
    // one (the parameters did not move since).
    const Kept_Peak_Position kept = Kept_Peak_Position_At(k, p, r.T);
    // T and T_Low belong together: a float near 100 resolves only about 0.000008, and the
    // evaluation subtracts T first and T_Low after it to keep the digits below that.
    r.T = kept.T;
    r.T_Low = kept.T_Low;
    // The window of the profile sums: the one they were calculated in.
    const float wdt = pb.Wdt(p);
    // The half widths passed are Wdt times the peak width, and only code 11 has a different one on
    // the right: Wdt = 8, H = 0.1 and H_Right = 0.15 give 0.8 and 1.2.
    const Reflection_Window w =
        Window_Of_Reflection(k, p, r.T, wdt * r.H, wdt * (r.code == 11 ? r.H_Right : r.H));
    r.low = w.Low;
    r.high = w.High;
    r.asym_order = w.Asym_Order;
    return r;
}

float Reflection_Asymmetry(const Reflection_Peak& r, float delta) {
    float Fa = 0.0f, Fb = 0.0f;
    Calc_Asym_Functions(delta / r.H, Fa, Fb);
    const float a = 1.0f - r.asym_a * Fa - r.asym_b * Fb;
    // The correction can exceed 1 near the peak foot; the small positive floor then keeps the peak
    // from turning negative, and a NaN ends there too.
    return a > 0.0f ? a : 1.0e-4f;
}

float Reflection_Shape_Value(const Reflection_Peak& r, float x, float delta, float u) {
    const int p = r.pattern, n = r.phase;
    Engine_Current_Peak& c = Current_Peak;
    // Calc_Profile_Function takes the peak from shared state, so everything it may need is written
    // again at each call, as the previous call may have been for another reflection. Two threads
    // must not run this at the same time on that state.
    c.Refl_Phase = n;
    c.Asym_Flag = r.asym ? -1 : 0;
    c.Axial_Mode = 0;
    c.Delta = delta;
    c.H = r.H;
    c.H_Right = r.H_Right;
    c.TT_Point = x;
    c.TT_Peak = r.T;
    c.TT_Peak_Low = r.T_Low;
    c.SL = r.SL, c.DL = r.DL;
    c.Asym_Order = r.asym_order;
    c.W1 = r.W1, c.W2 = r.W2, c.Sep = r.Sep;
    c.TOF_Shape = r.tof;
    // Only a time-of-flight peak sets this switch; for the others it keeps the value it had.
    if (r.time_of_flight) Lorentzian_Part_On = r.lorentz;
    auto& w = Shape_Work;
    w.Shape_Cur(n, p) = r.eta;
    if (r.code == 11) w.Shape_Right(n, p) = r.eta_right;
    if (r.code == 6) {
        // The indices follow the order in which Set_Up_Reflection_Peak filled pvii; a change on
        // one side needs the same change on the other.
        w.PVII_W(n, p) = r.pvii[0], w.PVII_K1(n, p) = r.pvii[1], w.PVII_K2(n, p) = r.pvii[2];
        w.PVII_A(n, p) = r.pvii[3], w.PVII_B(n, p) = r.pvii[4], w.PVII_C(n, p) = r.pvii[5];
        w.PVII_DlnC(n, p) = r.pvii[6];
    }
    return Calc_Profile_Function(p, r.code, u, r.T);
}

void Reflection_Peak_Values(const Reflection_Peak& r, const float* x, float* value, int count,
                            bool cut) {
    // The fast path serves code 5 with a positive width only. The negated test also sends a NaN
    // width to the single-point function, which returns 0 for it.
    if (r.code != 5 || r.time_of_flight || !(r.H > 0.0f)) {
        for (int i = 0; i < count; ++i) value[i] = Reflection_Peak_Value(r, x[i], cut);
        return;
    }
    if (!r.asym) {
        // Without asymmetry the cut is a selection.
        pv_peak_values(r.T, r.T_Low, r.H, r.eta, std::numeric_limits<float>::infinity(), x, value,
                       count);
        // The infinite limit above lets each share through, so the window is applied here. Both
        // borders belong to it, and a NaN abscissa fails the test and becomes 0.
        if (cut)
            for (int i = 0; i < count; ++i)
                if (!(r.low <= x[i] && x[i] <= r.high)) value[i] = 0.0f;
        return;
    }
    // Kept between calls, one per thread, so that its memory is used again instead of allocated
    // for each reflection.
    thread_local std::vector<float> work;
    work.resize(static_cast<std::size_t>(count));
    float* u = work.data();
    for (int i = 0; i < count; ++i) {
        const float t = ((x[i] - r.T) - r.T_Low) / r.H;
        u[i] = t * t;
    }
    // value holds the bare shapes until the loop below divides them by H and applies window and
    // asymmetry. x is read again there, so the two arrays must not overlap.
    Calc_PV_Shapes(r.eta, u, value, count);
    for (int i = 0; i < count; ++i)
        value[i] = cut && !(r.low <= x[i] && x[i] <= r.high)
                       ? 0.0f
                       : value[i] / r.H * Reflection_Asymmetry(r, (x[i] - r.T) - r.T_Low);
}

bool Points_At_Constant_Step(int p) {
    return Pattern_Block.Constant_Step(p) == 1 || Pattern_Block.Generated_Points_Flag(p) == 1;
}

std::array<int, 2> Point_Reflection_Range(int i, int p) {
    const int m = Dimensions.MaxREFLX;
    // KR packs the range as last x m + first: with m = 1000, 15012 gives q = 15, first = 12 and
    // last = 15. A quotient of m or more is reduced by the remainder, so 1015 also means 15.
    const int kr = Point_Arrays.KR(i, p);
    if (m <= 0 || kr == m) return {0, 0};
    const int q = kr / m, first = kr - q * m, last = q < m ? q : q % m;
    if (first <= 0 || last <= 0 || last < first) return {0, 0};
    const int limit = Reflection_Arrays.REFS.extent(1);
    if (first > limit) return {0, 0};
    // The end is cut to the reflections REFS holds, so callers can index with the whole range. KR
    // and REFS must be allocated before the call.
    return {first, last > limit ? limit : last};
}

}  // namespace engine
