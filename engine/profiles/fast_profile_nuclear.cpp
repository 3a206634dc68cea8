#include "engine/profiles/fast_profile_nuclear.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/data/reflections_corrections.h"
#include "engine/io/run_io.h"
#include "engine/profiles/fast_structure_factor.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/profile_work_block.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

constexpr float Deg2 = 114.59155f;  // 2theta in degrees from theta in radians
constexpr float Deg = 57.29578f;
constexpr int Listing = 7;

struct Code {
    int h, k, l, wave, phase;
};

Code decode(std::int32_t packed) {
    const int c = std::abs(packed);
    int phase = c >> 27;
    if (packed < 0) phase = 8 + phase;
    return {((c >> 16) & 255) - 128, ((c >> 8) & 255) - 128, (c & 255) - 128, (c >> 24) & 7, phase};
}

int slot_of(int ir) {
    return ir % Dimensions.MaxOVERL + 1;
}

float pv(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, n);
}
int pnum(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Numbers(phase, slot, n);
}
float gv(int slot, int n) {
    return Global_Params.Global_Param_Values(slot, n);
}
int gnum(int slot, int n) {
    return Global_Params.Global_Param_Numbers(slot, n);
}

int refined_count() {
    return std::clamp(Run_Controls.Num_Refined_Params, 0, Parameter_Arrays.DERIV.size());
}

// The first slot of the Gaussian widths of wavelength w: U-Lam2 .. W-Lam2 where the pattern has
// widths of its own for the second wavelength.
int width_slot(int w, int n) {
    return w == 2 && Pattern_Block.Ratio_Negative(n) == 1 ? 43 : 3;
}

// What the per-point routine needs of a reflection's Thompson-Cox-Hastings widths, kept with the
// reflection's slot of the ring.
struct Slot_Widths {
    float HG = 0.0f, q = 0.0f, dH_dHG = 0.0f, dH_dHL = 0.0f, deta_dq = 0.0f;
};
std::vector<Slot_Widths> Slot_Extra;

void add(int number, float term) {
    if (number > 0 && number <= Parameter_Arrays.DERIV.size())
        Parameter_Arrays.DERIV(number) += term;
}

void fixed_width_line(const char* what, float two_theta, int phase, const char* fix) {
    quarnel::runtime::Write_Formatted(Listing, "(a,f8.3,a,i4,a)", what, two_theta,
                                      " for phase no. ", phase, fix);
}

// The corrected peak position of a reflection at 2theta tt (degrees).
float corrected_position(float tt, int n) {
    const float th = tt / Deg2;  // theta in radians
    const float shift_cos = Pattern_Block.Job_Ilo_Flag(n) ? std::cos(2.0f * th) : std::cos(th);
    return tt + gv(1, n) + gv(3, n) * std::sin(2.0f * th) + gv(2, n) * shift_cos;
}

// The asymmetry factor A of a reflection inside the asymmetry range at z = Delta / H, with the
// functions Fa and Fb, the bracketed sum and its derivative by z; A below 1.0e-4 is held there
// (and then does not move).
struct Asymmetry {
    float A = 1.0f, Fa = 0.0f, Fb = 0.0f, sum = 0.0f, dsum_dz = 0.0f;
    bool held = false;
};

Asymmetry asymmetry(float z, float tann, float tann2, int phase, int n) {
    Asymmetry a;
    const float e = std::exp(-z * z);
    a.Fa = 2.0f * z * e;
    a.Fb = a.Fa * (4.0f * z * z - 3.0f);
    const float dFa = 2.0f * e * (1.0f - 2.0f * z * z);
    const float dFb = dFa * (4.0f * z * z - 3.0f) + a.Fa * 8.0f * z;
    const float a1 = pv(phase, 14, n), a2 = pv(phase, 35, n), a3 = pv(phase, 36, n),
                a4 = pv(phase, 37, n);
    a.sum = (a1 * a.Fa + a2 * a.Fb) / tann + (a3 * a.Fa + a4 * a.Fb) / tann2;
    a.dsum_dz = (a1 * dFa + a2 * dFb) / tann + (a3 * dFa + a4 * dFb) / tann2;
    a.A = 1.0f - a.sum;
    if (a.A <= 0.0f) {
        a.A = 1.0e-4f;
        a.held = true;
    }
    return a;
}

}  // namespace

void Calc_Peaks_CM_Nuclear(int ir, int n, bool& hg_fixed, bool& hl_fixed) {
    auto& r = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    auto& deriv = Parameter_Arrays.DERIV;
    const auto& pb = Pattern_Block;
    for (int k = 1; k <= deriv.size(); ++k) deriv(k) = 0.0f;
    const Code c = decode(r.IREFS(ir, n));
    const int p = c.phase;
    if (p < 1 || p > NPHT || pb.Phase_Contribution(p, n) == 0) return;
    const int npr = pb.Phase_Npr(p, n);
    const int ws = width_slot(c.wave, n);
    const float U = pv(p, ws, n), V = pv(p, ws + 1, n), W = pv(p, ws + 2, n);
    const float IG = pv(p, 34, n), X = pv(p, 15, n), Y = pv(p, 16, n);
    const float lam = pb.Lambda(c.wave, n);

    // 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
    const float h = float(c.h), k = float(c.k), l = float(c.l);
    const float mono[6] = {h * h, k * k, l * l, k * l, h * l, h * k};
    float q2 = 0.0f;
    for (int m = 0; m < 6; ++m) q2 += pv(p, 6 + m, n) * mono[m];
    const float sin2 = lam * lam / 4.0f * q2;
    if (sin2 > 1.0f || !(q2 > 0.0f)) return;
    const int slot = slot_of(ir);
    if (static_cast<int>(Slot_Extra.size()) != Dimensions.MaxOVERL + 1) {
        Slot_Extra.assign(Dimensions.MaxOVERL + 1, {});
    }
    const float tan_t = std::sqrt(sin2 / (1.0f - sin2));
    ov.TANN(slot) = tan_t;
    const float s2 = q2 / 4.0f;
    const float theta = std::atan(tan_t);
    const float tt = theta * Deg2;
    r.REFS(ir, 2, n) = tt;
    r.REFS(ir, 4, n) = std::sqrt(1.0f / q2);
    const bool inside = tt <= pb.AsyLim(n);
    ov.TANN2(slot) = inside ? std::tan(2.0f * theta) : 0.0f;
    const float cos_t = std::cos(theta), sin_t = std::sin(theta);

    const float HG2 = U * tan_t * tan_t + V * tan_t + W + IG / (cos_t * cos_t);
    if (HG2 < 0.0f) {
        r.HALFG(ir, n) = 1.0e-10f;
        hg_fixed = true;
        fixed_width_line(" => Square of FWHM(G) < 0 at 2theta: ", tt, p, "  Fixing to HG=1.0e-10");
    } else {
        r.HALFG(ir, n) = std::sqrt(HG2);
    }
    float H = r.HALFG(ir, n);
    Slot_Widths& sw = Slot_Extra[slot];
    sw = {};
    sw.HG = r.HALFG(ir, n);
    if (npr == 7) {
        float HL = X * tan_t + r.CCI(ir, n) + Y * std::sqrt(tan_t * tan_t + 1.0f);
        if (HL < 0.0f) {
            HL = 1.0e-10f;
            hl_fixed = true;
            fixed_width_line(" => Lorentzian FWHM <0 at 2theta: ", tt, p, "  Fixing to HL=1.0e-10");
        }
        r.HALFL(ir, n) = HL;
        float q, eta;
        Calc_TCH_Mode(0, r.HALFG(ir, n), HL, H, q, &eta);
        r.GAM(ir, n) = eta;
        sw.q = q;
        Calc_TCH_Mode(1, r.HALFG(ir, n), HL, H, q, nullptr, &sw.dH_dHG, &sw.dH_dHL);
        Calc_TCH_Mode(2, r.HALFG(ir, n), HL, H, q, nullptr, nullptr, nullptr, &sw.deta_dq);
    }
    r.REFS(ir, 1, n) = H;

    // The squared structure factor, then the correction.
    const int jbt = Phase_Flags.Jbt(p);
    float F2 = r.FF(ir, n);
    if (jbt == 0) {
        int offset = 0;
        for (int q = 1; q < p; ++q) offset += Phase_Flags.Nat(q);
        Calc_Crystal_SF_Fast(n, ir, p, Phase_Flags.SF_Operator_Count(p), Phase_Flags.Nat(p), offset,
                             Phase_Flags.Centric_Code(p), h, k, l, s2, F2);
    }
    r.FF(ir, n) = F2;
    quarnel::Mat3 GR{};
    GR(1, 1) = pv(p, 6, n), GR(2, 2) = pv(p, 7, n), GR(3, 3) = pv(p, 8, n);
    GR(2, 3) = pv(p, 9, n), GR(1, 3) = pv(p, 10, n), GR(1, 2) = pv(p, 11, n);
    const int nref = refined_count();
    Calc_PO_Correction_CW(n, ir, c.wave, p, q2, s2, {{h, k, l}}, GR, sin_t, F2, nref > 0 ? 1 : 0);
    if (nref == 0) return;

    // Derivative terms: the width terms are those of HG^2 (and of HL), the per-point routine
    // supplies the matching factor.
    add(pnum(p, 1, n), F2 / pv(p, 1, n));
    const float cm = lam * lam / 4.0f * Deg2 * F2 / (sin_t * cos_t);
    for (int m = 0; m < 6; ++m) add(pnum(p, 6 + m, n), mono[m] * cm);
    const float gt[3] = {tan_t * tan_t, tan_t, 1.0f};
    if (npr == 7) {
        for (int i = 0; i < 3; ++i) add(pnum(p, ws + i, n), F2 * sw.dH_dHG * gt[i]);
        add(pnum(p, 34, n), F2 * sw.dH_dHG / (cos_t * cos_t));
        add(pnum(p, 15, n), 2.0f * F2 * sw.dH_dHL * tan_t);
        add(pnum(p, 16, n), 2.0f * F2 * sw.dH_dHL / cos_t);
    } else {
        for (int i = 0; i < 3; ++i) add(pnum(p, ws + i, n), F2 * gt[i]);
        add(pnum(p, 34, n), F2 / (cos_t * cos_t));
        add(pnum(p, 17, n), F2);
        add(pnum(p, 15, n), F2 * tt);
    }
    if (inside) {
        add(pnum(p, 41, n), F2);
        add(pnum(p, 42, n), F2);
    }
    add(gnum(1, n), F2);
    add(gnum(2, n), F2 * (pb.Job_Ilo_Flag(n) ? std::cos(2.0f * theta) : cos_t));
    add(gnum(3, n), F2 * std::sin(2.0f * theta));
    add(gnum(9, n), F2 * Deg2 * tan_t / pb.Lambda(1, n));
    if (inside) {
        add(pnum(p, 14, n), -F2 / tan_t);
        add(pnum(p, 35, n), -F2 / tan_t);
        add(pnum(p, 36, n), -F2 / ov.TANN2(slot));
        add(pnum(p, 37, n), -F2 / ov.TANN2(slot));
    }
    for (int q = 1; q <= nref; ++q) ov.DERSTO(slot, q) = deriv(q);
}

namespace {

// The background derivatives of the point at abscissa x.
struct Background_Search {
    int pattern = 0, last_point = 0, k = 1;
};
Background_Search Bkg_Search;

void background_derivatives(int point, int n, float x) {
    const auto& pb = Pattern_Block;
    if (!pb.Background_Refined(n)) return;
    if (pb.Bkg_By_Points(n)) {
        const int count = std::clamp(pb.Bkg_Point_Count(n), 0, IBACP + 1);
        if (count < 2) return;
        // The interval of the last point, searched on from there while the points go up.
        if (Bkg_Search.pattern != n || point < Bkg_Search.last_point) Bkg_Search = {n, point, 1};
        Bkg_Search.last_point = point;
        int& k = Bkg_Search.k;
        while (k < count - 1 && x > pb.Bkg_Pos(k + 1, n)) ++k;
        const float lo = pb.Bkg_Pos(k, n), hi = pb.Bkg_Pos(k + 1, n);
        const float t = hi != lo ? std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
        add(gnum(13 + k, n), 1.0f - t);
        add(gnum(14 + k, n), t);
        return;
    }
    add(gnum(14, n), 1.0f);
    const int nba = pb.Nba(n);
    const bool function = pb.Bkg_Function_Active(n);
    if (function && nba == 4) {
        const float f = pb.Uni(n) == 1 ? 180.0f / pb.Thmax(n) : 1.0f;
        for (int m = 1; m <= 17; ++m) add(gnum(14 + m, n), std::cos(m * f * x / Deg));
        return;
    }
    if (function && nba == 5) {
        const float lo = pb.Thmin(n), hi = pb.Thmax(n);
        const float t = std::clamp(2.0f * (x - (lo + hi) / 2.0f) / (hi - lo), -1.0f, 1.0f);
        const float a = std::acos(t);
        for (int m = 1; m <= 23; ++m) add(gnum(14 + m, n), std::cos(m * a));
        return;
    }
    const float u = x / pb.Bkpos(n) - 1.0f;
    float power = 1.0f;
    for (int m = 1; m <= 8; ++m) {
        power *= u;
        add(gnum(14 + m, n), power);
    }
    add(gnum(23, n), 1.0f / x);
    add(gnum(24, n), 1.0f / (x * x));
    add(gnum(25, n), 1.0f / (x * x * x));
    if (function && nba == 1) {
        const float Q = 12.566371f * std::sin(x / 114.59156f) / pb.Lambda(1, n);
        for (int m = 1; m <= 6; ++m) {
            const float rk = gv(31 + m, n), Ak = gv(25 + m, n);
            const float qr = Q * rk;
            if (qr == 0.0f) continue;
            add(gnum(25 + m, n), std::sin(qr) / qr);
            add(gnum(31 + m, n), Ak * (std::cos(qr) - std::sin(qr) / qr) / rk);
        }
    }
}

}  // namespace

void Calc_Profile_CM_Nuclear(int point, int n, float x) {
    auto& r = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    auto& pa = Point_Arrays;
    auto& deriv = Parameter_Arrays.DERIV;
    const auto& pb = Pattern_Block;
    const int nref = refined_count();
    for (int k = 1; k <= nref; ++k) deriv(k) = 0.0f;
    Profile_Work.Point = x;
    const bool refining = std::abs(pb.Job(n)) < 2 && nref > 0;
    float total = 0.0f;

    const int maxr = Dimensions.MaxREFLX;
    const int kr = pa.KR(point, n);
    int first = 0, last = -1;
    if (kr != maxr && maxr > 0) {
        first = kr % maxr;
        last = (kr / maxr) % maxr;
        if (first == 0 || last == 0) last = -1;
    }
    const float wdt2 = pb.Wdt(n) * pb.Wdt(n);
    for (int j = std::max(first, 1); j <= std::min(last, maxr); ++j) {
        const Code c = decode(r.IREFS(j, n));
        const int p = c.phase;
        if (p < 1 || p > NPHT) continue;
        const int slot = slot_of(j);
        const int npr = pb.Phase_Npr(p, n);
        const float tt = r.REFS(j, 2, n);
        const bool inside = tt <= pb.AsyLim(n);
        const float H = r.REFS(j, 1, n);
        if (!(H > 0.0f)) continue;
        const float tc = corrected_position(tt, n);
        const float delta = x - tc;
        const float a1 = r.SL_I(j, n) + pv(p, 41, n), a2 = r.DL_I(j, n) + pv(p, 42, n);
        const float eta = npr == 7 ? r.GAM(j, n) : pv(p, 17, n) + pv(p, 15, n) * tt;
        Profile_Work.Phase = p;
        Profile_Work.FWHM = H;
        Profile_Work.Delta = delta;
        Profile_Work.Asym1 = a1;
        Profile_Work.Asym2 = a2;
        Profile_Work.Peak_Position = tc;
        Profile_Work.Eta_In_Use(p, n) = eta;
        const float z = delta / H;
        if (z * z > wdt2) continue;
        const Asymmetry as =
            inside ? asymmetry(z, ov.TANN(slot), ov.TANN2(slot), p, n) : Asymmetry{};

        float Phi = 0.0f, P = 0.0f, ratio = 0.0f, x2 = z * z;
        float dx0 = 0.0f, dH = 0.0f, deta = 0.0f, da1 = 0.0f, da2 = 0.0f;
        if (npr == 5) {
            P = Calc_PV_Shape(eta, x2);
            Phi = P / H;
            ratio = P > 0.0f ? Calc_PV_Shape_Deriv(eta, x2) / P : 0.0f;
            Profile_Work.PV_Deriv_Ratio = ratio;
        } else if (npr == 7 || npr == 12) {
            Calc_Axial_Asym_Profile(eta, H, a1, a2, x, tc, dx0, dH, deta, da1, da2, P, inside,
                                    false);
            Phi = P;
            Profile_Work.dP_dx0 = dx0, Profile_Work.dP_dH = dH, Profile_Work.dP_deta = deta;
            Profile_Work.dP_dasym1 = da1, Profile_Work.dP_dasym2 = da2;
            Profile_Work.Use_Asym = inside;
            Profile_Work.Combined = false;
        } else {
            Show_Stop_Warning(" Illegal profile function request", 1);
        }
        const float t = as.A * r.REFS(j, 3, n) * Phi * pv(p, 1, n);
        total += r.FF(j, n) * r.CORR(j, n) * t;
        if (!refining || Phi == 0.0f) continue;

        // Every parameter takes its stored term times t; the width, shape, position,
        // metric and asymmetry parameters times their factor f_k on top.
        for (int k = 1; k <= nref; ++k) deriv(k) += ov.DERSTO(slot, k) * t;
        auto factor = [&](int number, float f) {
            if (number > 0 && number <= nref)
                deriv(number) += ov.DERSTO(slot, number) * t * (f - 1.0f);
        };
        const int ws = width_slot(c.wave, n);
        // The relative derivatives of A Phi by the width, the peak position and the mixing. For
        // profile function 5, g / H is that of Phi by H and r 2 Delta / H^2 that by the position;
        // the asymmetry factor A adds its own through z = Delta / H (held at its floor it does
        // not move).
        const bool moving_A = inside && !as.held;
        const float dlnA_dH = moving_A ? as.dsum_dz * delta / (H * H) / as.A : 0.0f;
        const float dlnA_dx0 = moving_A ? as.dsum_dz / H / as.A : 0.0f;
        float LH, Lx, Le, f_sl = 0.0f, f_dl = 0.0f;
        if (npr == 5) {
            LH = (2.0f * ratio * x2 - 1.0f) / H + dlnA_dH;
            Lx = ratio * 2.0f * delta / (H * H) + dlnA_dx0;
            Le = Calc_PV_Eta_Deriv(x2) / P;
        } else {
            LH = dH / P + dlnA_dH;
            Lx = dx0 / P + dlnA_dx0;
            Le = deta / P;
            f_sl = da1 / P;
            f_dl = da2 / P;
        }
        float f_width, f_lor = 1.0f;
        if (npr == 7) {
            // eta follows q = HL / H.
            const Slot_Widths& sw = Slot_Extra[slot];
            f_width = (LH - Le * sw.deta_dq * sw.q / H) / (2.0f * sw.HG);
            f_lor = (LH * sw.dH_dHL + Le * sw.deta_dq * (1.0f - sw.q * sw.dH_dHL) / H) /
                    (2.0f * sw.dH_dHL);
        } else {
            f_width = LH / (2.0f * r.HALFG(j, n));
        }
        const float f_shape = Le, f_pos = Lx;
        for (int i = 0; i < 3; ++i) factor(pnum(p, ws + i, n), f_width);
        factor(pnum(p, 34, n), f_width);
        if (npr == 7) {
            factor(pnum(p, 15, n), f_lor);
            factor(pnum(p, 16, n), f_lor);
        } else {
            factor(pnum(p, 15, n), f_shape);
            factor(pnum(p, 17, n), f_shape);
        }
        for (int g : {1, 2, 3, 9}) factor(gnum(g, n), f_pos);
        for (int m = 6; m <= 11; ++m) factor(pnum(p, m, n), f_pos / 2.0f);
        if (inside) {
            factor(pnum(p, 14, n), as.Fa / as.A);
            factor(pnum(p, 36, n), as.Fa / as.A);
            factor(pnum(p, 35, n), as.Fb / as.A);
            factor(pnum(p, 37, n), as.Fb / as.A);
            factor(pnum(p, 41, n), f_sl);
            factor(pnum(p, 42, n), f_dl);
        }
    }

    if (refining) background_derivatives(point, n, x);
    pa.YC(point, n) = total;
    if (!refining) return;
    const float background = pa.BK(point, n);
    const float e = pa.Y(point, n) - total - background;
    if (pb.Iwg(n) == 1) {
        const int counters = std::max(pa.IWW(point, n), 1);
        pa.VAR(point, n) = std::fabs((total + background) / counters) * pb.VAR_RATIO(n);
    }
    const float var = pa.VAR(point, n);
    if (!(var > 0.0f)) return;  // a point without variance has no weight
    auto& vx = Parameter_Arrays.VX;
    auto& rjac = Parameter_Arrays.RJAC;
    const float weight = pb.W_PAT(n) / var;
    for (int k = 1; k <= nref; ++k) {
        const float wk = deriv(k) * weight;
        if (wk == 0.0f) continue;
        vx(k) += e * wk;
        for (int m = k; m <= nref; ++m) rjac(k, m) += wk * deriv(m);
    }
}

}  // namespace engine
