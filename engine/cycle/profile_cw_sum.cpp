/*
 * Sums the reflections that reach one point of a constant-wavelength pattern and, when refining,
 * builds the point's derivatives by the refined parameters. Each reflection's terms are read from
 * a ring of slots that must be filled beforehand. prepare_peak copies them into Current_Peak and
 * Shape_Work, the profile function works from there, and shape_derivatives reads back what it
 * left, so that order is fixed. The resulting relative derivatives become one factor per
 * sensitivity class, which multiplies the slot's coefficients into DERIV. Background derivatives
 * follow, and then the point enters the normal equations.
 */
#include <algorithm>
#include <cmath>

#include "engine/cycle/background_cycle.h"
#include "engine/cycle/background_derivs.h"
#include "engine/cycle/profile_common.h"
#include "engine/cycle/profile_cw.h"
#include "engine/cycle/profile_functions.h"
#include "engine/cycle/profile_point.h"
#include "engine/cycle/run_cycles.h"
#include "engine/io/run_io.h"
#include "engine/profiles/fast_profile_nuclear.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/vector_lanes.h"
#include "engine/profiles/vector_math.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace {

using namespace profile;

constexpr float Deg = 57.29578f;
// This is Split_Area_A / 4, since each half has the area (A eta + B) H / 4.
constexpr float Split_Area_Eta = 0.25316459f;  // d N / d eta of one half over its width
// A + B is pi, so two equal halves with eta = 1 have the area pi H / 2 of a Lorentzian of full
// width H; with eta = 0 they have the Gaussian's 1.0645 H.
constexpr float Split_Area_A = 1.0126586f, Split_Area_B = 2.128934f;

// The Berar-Baldinozzi factor a = 1 - A at z = Delta / H, the functions Fa and Fb, and dA/dz;
// held at 1e-4 (and then fixed) when 1 - A is not positive.
struct Asymmetry {
    float a = 1.0f, Fa = 0.0f, Fb = 0.0f, dA_dz = 0.0f;
    float dlna_dP = 0.0f;  // through tan theta and tan 2theta, per degree of P
    bool held = false;
};

// z keeps its sign, which makes the factor differ between the two sides of the peak. At z = 0.5, e
// = 0.7788, Fa = 0.7788 and Fb = -1.5576; with a1 = 0.1, the other three parameters 0 and tan
// theta = 0.2, A = 0.389 and a = 0.611.
Asymmetry asymmetry(const CW_Slot_Terms& st, float z, int pat) {
    Asymmetry r;
    // Fa and Fb as Calc_Asym_Functions gives them, with the one exponential their slopes share.
    const float e = vector_math::exp_minus(z * z, 87.0f);
    r.Fa = 2.0f * z * e;
    r.Fb = r.Fa * (4.0f * z * z - 3.0f);
    const float dFa = 2.0f * e * (1.0f - 2.0f * z * z);
    const float dFb = dFa * (4.0f * z * z - 3.0f) + r.Fa * 8.0f * z;
    const int p = st.phase;
    const float a1 = Phase_Value(p, 14, pat), a2 = Phase_Value(p, 35, pat);
    const float a3 = Phase_Value(p, 36, pat), a4 = Phase_Value(p, 37, pat);
    const float A = (a1 * r.Fa + a2 * r.Fb) / st.tan_t + (a3 * r.Fa + a4 * r.Fb) / st.tan_2t;
    r.dA_dz = (a1 * dFa + a2 * dFb) / st.tan_t + (a3 * dFa + a4 * dFb) / st.tan_2t;
    r.a = 1.0f - A;
    // Written as a negated test so that a NaN is held too. A held factor is a constant, hence the
    // zero slope, and dlna_dP keeps its initial 0.
    if (!(r.a > 0.0f)) {
        r.a = 1.0e-4f;
        r.held = true;
        r.dA_dz = 0.0f;
        return r;
    }
    const float t = st.tan_t, t2 = st.tan_2t;
    // The slopes of 1 / tan theta and 1 / tan 2theta at fixed z; the factor 2 in the second comes
    // from the doubled angle. The change through z is handled by the caller with dA_dz.
    const float dA_dtheta = -(a1 * r.Fa + a2 * r.Fb) * (1.0f + t * t) / (t * t) -
                            (a3 * r.Fa + a4 * r.Fb) * 2.0f * (1.0f + t2 * t2) / (t2 * t2);
    // P is a two-theta angle in degrees, so one degree of it is 1 / (2 Deg) radians of theta.
    r.dlna_dP = -dA_dtheta / r.a / (2.0f * Deg);
    return r;
}

// The relative derivatives of one reflection's contribution at a point by the peak quantities.
struct Shape_Derivatives {
    float eT = 0.0f;        // d ln / dT
    float eH = 0.0f;        // d ln / dH (low-angle side for code 11)
    float eH_right = 0.0f;  // code 11
    float eEta = 0.0f, eEta_right = 0.0f;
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
            break;
        case 11:
            c.H_Right = st.H_Right;
            Shape_Work.Shape_Right(p, pat) = st.eta_right;
            // Only code 11 has a second width. The returned square then refers to the half the
            // point lies on, with delta = 0 counted to the low-angle one.
            if (delta > 0.0f) Hs = st.H_Right;
            break;
        default:
            break;
    }
    const float u = delta / Hs;
    return u * u;
}

// eta_slope: d PV / d eta at xh for code 5.
Shape_Derivatives shape_derivatives(const CW_Slot_Terms& st, int pat, float delta, float xh,
                                    float omega, float eta_slope) {
    const Engine_Current_Peak& c = Current_Peak;
    Shape_Derivatives e;
    // DLog is minus the slope of ln(profile) by xh, which is why the position terms below come out
    // positive for a point above the peak. It has to belong to this reflection, so the profile
    // must have been evaluated just before.
    const float L = c.DLog, H = st.H;
    switch (st.code) {
        case 4: {
            // Three pseudo-Voigts of one width and mixing: weight W1 centred at T - Sep, w0 at T
            // and W2 at T + Sep. The weights add up to 1, so a change of W1 or W2 is taken from
            // the central peak.
            const float eta = st.eta, b = delta / H, s = st.Sep / H;
            const float xp = (b + s) * (b + s), xm = (b - s) * (b - s);
            const float w0 = 1.0f - st.W1 - st.W2;
            // omega carries a factor 1 / H; F is the weighted sum without it, by which the slopes
            // are divided to make them relative.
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
            e.theta_extra =
                (m3 * Phase_Value(st.phase, 42, pat) + m4 * Deg * Phase_Value(st.phase, 41, pat)) *
                sec2 / F;
            break;
        }
        case 7:
        case 12:
            // The axial kernel leaves absolute derivatives; dividing by omega makes them relative.
            // Without a positive omega they stay 0.
            if (omega > 0.0f) {
                e.eT = c.Axial_Der1 / omega;
                e.eH = c.Axial_Der2 / omega;
                e.eEta = c.Axial_Der3 / omega;
                e.axial_S = c.Axial_Der4 / omega;
                e.axial_D = c.Axial_Der5 / omega;
            }
            break;
        case 11: {
            const bool right = delta > 0.0f;
            const float Hs = right ? st.H_Right : H;
            // The common area of both halves. Since the profile is divided by it, a point on one
            // side still depends on the width and mixing of the other: the terms subtracted below
            // apply on both sides, own_H and own_eta on the point's side alone.
            const float N = ((Split_Area_A * st.eta + Split_Area_B) * H +
                             (Split_Area_A * st.eta_right + Split_Area_B) * st.H_Right) /
                            4.0f;
            if (!(N > 0.0f) || !(omega > 0.0f)) break;
            const float F = omega * N;
            e.eT = 2.0f * delta * L / (Hs * Hs);
            const float own_H = 2.0f * xh * L / Hs;
            const float own_eta = Calc_PV_Eta_Deriv_Raw(xh) / F;
            e.eH = (right ? 0.0f : own_H) - (Split_Area_A * st.eta + Split_Area_B) / (4.0f * N);
            e.eH_right =
                (right ? own_H : 0.0f) - (Split_Area_A * st.eta_right + Split_Area_B) / (4.0f * N);
            e.eEta = (right ? 0.0f : own_eta) - Split_Area_Eta * H / N;
            e.eEta_right = (right ? own_eta : 0.0f) - Split_Area_Eta * st.H_Right / N;
            break;
        }
        default:
            e.eT = 2.0f * delta * L / (H * H);
            // The -1 comes from the 1 / H normalisation: at the centre a wider peak is just lower,
            // eH = -1 / H. For a Gaussian at half height, xh = 0.25 and L = 2.7726, so eH = 0.386
            // / H.
            e.eH = (2.0f * xh * L - 1.0f) / H;
            if (st.code == 5 && omega > 0.0f) {
                e.eEta = eta_slope / (H * omega);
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

// Turns derivatives by peak quantities into one factor per class of parameter. The caller reuses
// the same table from reflection to reflection, so a class that does not apply has to be set to 0
// here or it would keep the previous reflection's value.
void sensitivities(const CW_Slot_Terms& st, const Shape_Derivatives& e, const Asymmetry& as,
                   Sens_Table& f) {
    const auto at = [&f](Sens s) -> float& { return f[static_cast<std::size_t>(s)]; };
    at(Sens::Position) = e.eT;
    at(Sens::Bragg) = e.eT * st.dT_dP + e.eEta * st.deta_dP + e.eEta_right * st.deta_right_dP;
    // Through the Bragg angle: the widths, the asymmetry and the side peaks of code 4 move too.
    float theta = e.theta_extra + as.dlna_dP;
    at(Sens::Mixing) = e.eEta;
    at(Sens::Mixing_Right) = e.eEta_right;
    at(Sens::Asym_A) = as.held ? 0.0f : as.Fa / as.a;
    at(Sens::Asym_B) = as.held ? 0.0f : as.Fb / as.a;
    at(Sens::Axial_S) = e.axial_S;
    at(Sens::Axial_D) = e.axial_D;
    at(Sens::Triple_W1) = e.W1;
    at(Sens::Triple_W2) = e.W2;
    // None cancels a coefficient, and Unit passes it on unchanged, for parameters that scale the
    // contribution without changing its shape.
    at(Sens::None) = 0.0f;
    at(Sens::Unit) = 1.0f;
    if (st.code == 7) {
        // For code 7 both H and the mixing follow from a Gaussian width HG and a Lorentzian width
        // HL, so each derivative takes both routes. Dividing by HG prepares the derivative by HG
        // squared, which is 0.5 g; a zero HG gives 0 instead of a division by zero.
        const float g = st.HG > 0.0f ? (e.eH * st.dH_dHG + e.eEta * st.deta_dHG) / st.HG : 0.0f;
        const float l = e.eH * st.dH_dHL + e.eEta * st.deta_dHL;
        const float xi = st.lor_str;
        at(Sens::Width_Sq) = 0.5f * g;
        at(Sens::Lorentz) = l;
        at(Sens::Lorentz_Tan) = l * st.tan_t;
        at(Sens::Strain_TCH) = (st.sqrt_S > 0.0f ? xi * l / st.sqrt_S : 0.0f) +
                               (1.0f - xi) * (1.0f - xi) * st.tan_t * g;
        at(Sens::LorStr_TCH) = l + (xi - 1.0f) * st.sqrt_S * st.tan_t * g;
        at(Sens::Width_Sq_Right) = at(Sens::Width_Sq_Both) = 0.0f;
        theta += 0.5f * g * st.dHG2_dP + l * st.dHL_dP;
        at(Sens::Bragg_Theta) = at(Sens::Bragg) + theta;
        at(Sens::Bragg_Half) = 0.5f * at(Sens::Bragg_Theta);
        return;
    }
    // The width parameters act on H squared, and d/d(H^2) = (d/dH) / (2H). The mixing's dependence
    // on H is carried along.
    at(Sens::Width_Sq) = (e.eH + e.eEta * st.deta_dH) / (2.0f * st.H);
    at(Sens::Width_Sq_Right) = st.H_Right > 0.0f ? e.eH_right / (2.0f * st.H_Right) : 0.0f;
    at(Sens::Width_Sq_Both) = at(Sens::Width_Sq) + at(Sens::Width_Sq_Right);
    at(Sens::Lorentz) = at(Sens::Lorentz_Tan) = at(Sens::Strain_TCH) = at(Sens::LorStr_TCH) = 0.0f;
    theta += at(Sens::Width_Sq) * st.dHG2_dP + at(Sens::Width_Sq_Right) * st.dHR2_dP;
    at(Sens::Bragg_Theta) = at(Sens::Bragg) + theta;
    at(Sens::Bragg_Half) = 0.5f * at(Sens::Bragg_Theta);
}

// y[n] += a x[n] f[c[n]] for n in [0, count): the factors gathered eight at a time, so that the
// products run side by side.
inline void add_by_class(float* __restrict y, const float* __restrict x,
                         const std::uint8_t* __restrict c, const float* __restrict f, float a,
                         int count) {
    using namespace vector_lanes;
    // A count of 19 takes two blocks of eight and leaves three elements to the scalar loop. y must
    // not overlap the inputs, as __restrict promises.
    int i = 0;
    // The factors are put together in registers: through memory, eight small stores read back
    // as one vector would wait for each other.
    for (; i + 8 <= count; i += 8) {
        const Float8 g = {f[c[i]],     f[c[i + 1]], f[c[i + 2]], f[c[i + 3]],
                          f[c[i + 4]], f[c[i + 5]], f[c[i + 6]], f[c[i + 7]]};
        store(y + i, load(y + i) + a * load(x + i) * g);
    }
    for (; i < count; ++i) y[i] += a * x[i] * f[c[i]];
}

}  // namespace

// Writes the point's sum to YC and its derivatives to DERIV. When not refining, it stops at the
// sum and leaves the first nref derivatives at zero.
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
    const float wdt2 = pb.Wdt(pat) * pb.Wdt(pat);
    float total = 0.0f;
    Sens_Table f{};
    // The slots' rows, looked up once for the point.
    const CW_Slot_Terms* slots = &CW_Slot(0);
    const float* coeffs = CW_Slot_Coeffs(0, nref);
    const std::uint8_t* classes = CW_Slot_Classes(0, nref);
    // The rows of consecutive slots lie a fixed distance apart, measured here once so that a row
    // is found by multiplication.
    const std::ptrdiff_t stride = Dimensions.MaxOVERL >= 1 ? CW_Slot_Coeffs(1, nref) - coeffs : 0;
    // The slot of the next reflection is counted on (the ring's slots run 1 .. MaxOVERL).
    const int r0 = std::max(first, 1), ring = std::max(Dimensions.MaxOVERL, 1);
    // With MaxOVERL = 100, reflection 99 has slot 100 and reflection 100 has slot 1, which is the
    // wrap the loop's increment makes.
    int slot = Overlap_Slot(r0);
    for (int r = r0; first > 0 && r <= last; ++r, slot = slot == ring ? 1 : slot + 1) {
        const CW_Slot_Terms& st = slots[slot];
        // Reflections MaxOVERL apart share a slot, so its content counts only if it is tagged with
        // this reflection and pattern.
        if (st.refl != r || st.pat != pat) continue;
        if (st.code == 9 || st.code == 10 || st.code == 13)
            Show_Stop_Warning(" Illegal profile function request", 1);
        const float delta = x - st.T;
        // Beyond its window on either side (the high-angle half of code 11 may be wider).
        const float reach = st.code == 11 ? std::max(st.H, st.H_Right) : st.H;
        // Comparing squares rejects distant reflections before anything is copied or divided.
        if (delta * delta > wdt2 * reach * reach) continue;
        const float xh = prepare_peak(st, pat, delta);
        // Needed for code 11, where the first test used the wider half. With H = 0.1, H_Right =
        // 0.2 and Wdt = 5, a point at delta = -0.7 passes that test (0.7 < 1.0) but has xh = 49 >
        // 25 on its own side.
        if (xh > wdt2) continue;
        Asymmetry as;
        if (st.asym) as = asymmetry(st, delta / st.H, pat);
        float omega, eta_slope = 0.0f;
        if (st.code == 5) {
            // The pseudo-Voigt, its log-derivative and its slope by eta from one exponential.
            const float E = vector_math::exp_minus(pv_constants::Four_Ln2 * xh, 87.0f);
            const float Lz = 1.0f / (1.0f + 4.0f * xh), eta = st.eta;
            const float F = (1.0f - eta) * pv_constants::Gauss_Height * E +
                            eta * pv_constants::Lorentz_Height * Lz;
            omega = F / st.H;
            // The same minus log-slope by xh that shape_derivatives expects in DLog; this branch
            // must store it itself because it does not call the profile function.
            Current_Peak.DLog =
                F > 0.0f ? (eta * 2.546479f * Lz * Lz + (1.0f - eta) * 2.6046731f * E) / F : 0.0f;
            eta_slope = pv_constants::Lorentz_Height * Lz - pv_constants::Gauss_Height * E;
        } else {
            omega = Calc_Profile_Function(pat, st.code, xh, st.T);
        }
        // q leaves out the intensity st.I, which only the sum takes here; for the derivatives it
        // has to be contained in the slot's coefficients.
        const float q = omega * as.a * st.q_factor;
        total += q * st.I;
        if (!refining) continue;
        // The axial derivatives are divided by omega, so a vanishing profile is left out of the
        // derivatives, though it has already been added to the sum.
        if ((st.code == 7 || st.code == 12) && !(omega * as.a > 1.0e-10f)) continue;

        Shape_Derivatives e = shape_derivatives(st, pat, delta, xh, omega, eta_slope);
        if (st.asym && !as.held) {
            // With z = delta / H, a shift of T changes z by -1 / H and a change of H by -delta /
            // H^2. Together with a = 1 - A, both signs turn positive.
            const float k = as.dA_dz / (as.a * st.H);
            e.eT += k;
            e.eH += k * delta / st.H;
        }
        sensitivities(st, e, as, f);
        const float* coeff = coeffs + static_cast<std::ptrdiff_t>(slot) * stride;
        if (st.dense) {
            const std::uint8_t* cls = classes + static_cast<std::ptrdiff_t>(slot) * stride;
            add_by_class(D, coeff, cls, f.data(), q, nref);
        } else {
            // The sparse form first treats the whole row as class Unit, then corrects the listed
            // entries by (factor - 1). A coefficient 2 with factor 3 gives 2q + 4q = 6q, as the
            // dense form would.
            Add_Scaled(D, coeff, q, nref);
            for (int k = 0; k < st.entries; ++k) {
                const Sens_Entry& en = st.entry[static_cast<std::size_t>(k)];
                D[en.number - 1] += q * en.coeff * (f[static_cast<std::size_t>(en.sens)] - 1.0f);
            }
        }
    }

    // DERIV has to be complete before the point enters the normal equations, so the background's
    // share comes first.
    if (refining) Add_Background_Derivatives(point, pat, x, nref);
    pa.YC(point, pat) = total;
    if (refining) Add_Point_To_Normal_Equations(point, pat, D, nref, total);
}

namespace {

// Adapts Calc_CW_Profile to the signature of the routine table, which passes the point by
// reference.
void cw_profile(int& point, int pat, float x) {
    Calc_CW_Profile(point, pat, x);
}

}  // namespace

void Run_CW_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz) {
    const int mode = Pattern_Block.Calculation_Mode(pat);
    // Modes 1, 5 and from 10 up take their pair of routines from Profile_Routines_Of; the others
    // use the constant-wavelength pair. Peak and profile routines are chosen together because the
    // profile reads slots that the peak routine must have filled.
    const Profile_Routines r = mode == 1 || mode == 5 || mode >= 10
                                   ? Profile_Routines_Of(pat)
                                   : Profile_Routines{Calc_CW_Peak_Params, cw_profile};
    Run_Pattern_Points(pat, r.peaks, r.profile, flag_gauss, flag_lorentz);
}

}  // namespace engine
