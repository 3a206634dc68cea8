#include "engine/profiles/fast_profile_nuclear.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/cycle/background_cycle.h"
#include "engine/cycle/background_derivs.h"
#include "engine/cycle/profile_fast_derivs.h"
#include "engine/data/reflections_corrections.h"
#include "engine/io/run_io.h"
#include "engine/profiles/fast_structure_factor.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/profile_work_block.h"
#include "engine/profiles/vector_lanes.h"
#include "engine/profiles/vector_math.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

using namespace fast_path;

constexpr float Deg2 = 114.59155f;  // 2theta in degrees from theta in radians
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

}  // namespace

void Calc_Peaks_CM_Nuclear(int ir, int n, bool& hg_fixed, bool& hl_fixed) {
    auto& r = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    const auto& pb = Pattern_Block;
    const int slot = slot_of(ir);
    Slot_Terms& st = Begin_Slot(slot);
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
    const float HG = r.HALFG(ir, n);
    float H = HG;
    st.dH_dHG = 1.0f, st.dH_dHL = st.deta_dHG = st.deta_dHL = 0.0f;
    if (npr == 7) {
        float HL = X * tan_t + r.CCI(ir, n) + Y * std::sqrt(tan_t * tan_t + 1.0f);
        if (HL < 0.0f) {
            HL = 1.0e-10f;
            hl_fixed = true;
            fixed_width_line(" => Lorentzian FWHM <0 at 2theta: ", tt, p, "  Fixing to HL=1.0e-10");
        }
        r.HALFL(ir, n) = HL;
        float q, eta;
        Calc_TCH_Mode(0, HG, HL, H, q, &eta);
        r.GAM(ir, n) = eta;
        Calc_TCH_Width_Eta_Deriv(HG, HL, H, st.dH_dHG, st.dH_dHL, st.deta_dHG, st.deta_dHL);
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

    // What every point of the reflection's window uses.
    st.pat = n;
    st.phase = p;
    st.npr = npr;
    st.inside = inside;
    st.combined = false;
    st.T = corrected_position(tt, n);
    st.H = H;
    st.HG = HG;
    st.inv_H = H > 0.0f ? 1.0f / H : 0.0f;
    st.inv_2HG = HG > 0.0f ? 0.5f / HG : 0.0f;
    st.eta = npr == 7 ? r.GAM(ir, n) : pv(p, 17, n) + X * tt;
    st.a1 = r.SL_I(ir, n) + pv(p, 41, n);
    st.a2 = r.DL_I(ir, n) + pv(p, 42, n);
    st.b_a = inside ? pv(p, 14, n) / tan_t + pv(p, 36, n) / ov.TANN2(slot) : 0.0f;
    st.b_b = inside ? pv(p, 35, n) / tan_t + pv(p, 37, n) / ov.TANN2(slot) : 0.0f;
    st.I = r.FF(ir, n) * r.CORR(ir, n);
    st.q_factor = r.REFS(ir, 3, n) * pv(p, 1, n);
    st.tan_t = tan_t;
    st.sqrt_S = 0.0f;
    st.xi = 0.0f;
    st.dT_dP = 1.0f;
    st.dHG2_dP = st.dHL_dP = st.db_a_dP = st.db_b_dP = 0.0f;
    st.refl = ir;
    if (nref == 0) return;

    // Derivative terms: those of the widths are of HG^2 (and of HL), the sensitivities at the
    // points supply the rest.
    const auto add = [&](int number, float coeff, Term term) {
        Add_Slot_Term(st, number, coeff, term, nref);
    };
    add(pnum(p, 1, n), F2 / pv(p, 1, n), Term::Unit);
    const float cm = lam * lam / 4.0f * Deg2 * F2 / (sin_t * cos_t);
    for (int m = 0; m < 6; ++m) add(pnum(p, 6 + m, n), mono[m] * cm, Term::Cell);
    const float gt[3] = {tan_t * tan_t, tan_t, 1.0f};
    for (int i = 0; i < 3; ++i) add(pnum(p, ws + i, n), F2 * gt[i], Term::Width);
    add(pnum(p, 34, n), F2 / (cos_t * cos_t), Term::Width);
    if (npr == 7) {
        add(pnum(p, 15, n), F2, Term::Lorentz_Tan);
        add(pnum(p, 16, n), F2 / cos_t, Term::Lorentz);
    } else {
        add(pnum(p, 17, n), F2, Term::Mixing);
        add(pnum(p, 15, n), F2 * tt, Term::Mixing);
    }
    if (inside) {
        add(pnum(p, 41, n), F2, Term::Axial_S);
        add(pnum(p, 42, n), F2, Term::Axial_D);
    }
    add(gnum(1, n), F2, Term::Position);
    add(gnum(2, n), F2 * (pb.Job_Ilo_Flag(n) ? std::cos(2.0f * theta) : cos_t), Term::Position);
    add(gnum(3, n), F2 * std::sin(2.0f * theta), Term::Position);
    add(gnum(9, n), F2 * Deg2 * tan_t / pb.Lambda(1, n), Term::Position);
    if (inside) {
        add(pnum(p, 14, n), -F2 / tan_t, Term::Asym_A);
        add(pnum(p, 35, n), -F2 / tan_t, Term::Asym_B);
        add(pnum(p, 36, n), -F2 / ov.TANN2(slot), Term::Asym_A);
        add(pnum(p, 37, n), -F2 / ov.TANN2(slot), Term::Asym_B);
    }
    Store_Slot_Terms(slot, nref);
}

namespace {

// The pseudo-Voigt reflections of a point (profile function 5), gathered so that their shapes,
// asymmetry factors and sensitivities are formed Lanes at a time: the inputs of each, then what
// the point takes of it.
constexpr int Lanes = 8;
struct PV_Batch {
    int count = 0;
    std::vector<int> slot, live;
    std::vector<float> delta, inv_H, eta, b_a, b_b, q, inv_2HG;  // inputs
    std::vector<float> t, width, mixing, position, fa, fb, ok;   // outputs
    void reserve(std::size_t n) {
        n = (n + Lanes) / Lanes * Lanes;
        if (slot.size() >= n) return;
        slot.resize(n);
        live.resize(n);
        for (auto* v : {&delta, &inv_H, &eta, &b_a, &b_b, &q, &inv_2HG, &t, &width, &mixing,
                        &position, &fa, &fb, &ok})
            v->assign(n, 0.0f);
    }
};
PV_Batch Batch;

// Eight reflections of the batch from i: each one's term at the point (its contribution over
// FF CORR) and the relative derivatives of that term by a squared width, the mixing and the peak
// position, and the two Berar-Baldinozzi sensitivities. ok is 1 where the point lies in the
// reflection's window and the term is above 1e-10 of the peak.
[[gnu::always_inline]] inline void pv_lanes(PV_Batch& b, int i, float wdt2) {
    using namespace vector_lanes;
    const Float8 inv_H = load(&b.inv_H[i]), eta = load(&b.eta[i]);
    const Float8 b_a = load(&b.b_a[i]), b_b = load(&b.b_b[i]);
    const Float8 z = load(&b.delta[i]) * inv_H, x2 = z * z;
    const Float8 E = exp_minus(pv_constants::Four_Ln2 * x2, 87.0f);
    const Float8 L = 1.0f / (1.0f + 4.0f * x2);
    const Float8 P =
        (1.0f - eta) * pv_constants::Gauss_Height * E + eta * pv_constants::Lorentz_Height * L;
    // The asymmetry factor A = 1 - (b_a Fa + b_b Fb), held at 1e-4 (then fixed) where it is not
    // positive; outside the asymmetry range both coefficients are 0.
    const Float8 e = exp_minus(x2, 87.0f);
    const Float8 Fa = 2.0f * z * e, Fb = Fa * (4.0f * x2 - 3.0f);
    const Float8 dFa = 2.0f * e * (1.0f - 2.0f * x2);
    const Float8 dFb = dFa * (4.0f * x2 - 3.0f) + 8.0f * z * Fa;
    const Float8 A0 = 1.0f - (b_a * Fa + b_b * Fb);
    const Int8 moving = A0 > 0.0f;
    const Float8 A = select(moving, A0, splat(1.0e-4f));
    const Float8 inv_A = 1.0f / A;
    const Float8 zero{};
    const Float8 k = select(moving, (b_a * dFa + b_b * dFb) * inv_H * inv_A, zero);
    const Int8 positive = P > 0.0f;
    const Float8 inv_P = 1.0f / select(positive, P, splat(1.0f));
    const Float8 ratio =
        select(positive, (eta * 2.546479f * L * L + (1.0f - eta) * 2.6046731f * E) * inv_P, zero);
    const Float8 LH = (2.0f * ratio * x2 - 1.0f) * inv_H + k * z;
    store(&b.width[i], LH * load(&b.inv_2HG[i]));
    store(&b.position[i], 2.0f * ratio * z * inv_H + k);
    store(&b.mixing[i],
          (pv_constants::Lorentz_Height * L - pv_constants::Gauss_Height * E) * inv_P);
    store(&b.fa[i], select(moving, Fa * inv_A, zero));
    store(&b.fb[i], select(moving, Fb * inv_A, zero));
    const Float8 t = A * load(&b.q[i]) * P * inv_H;
    store(&b.t[i], t);
    const Int8 ok = (x2 <= wdt2) & (P * A > 1.0e-10f);
    store(&b.ok[i], select(ok, splat(1.0f), zero));
}

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
__attribute__((target_clones("avx2", "default")))
#endif
#endif
void pv_batch(PV_Batch& b, float wdt2) {
    for (int i = 0; i < b.count; i += Lanes) pv_lanes(b, i, wdt2);
}

// The sensitivities of class `term` over the batch (scaled by `scale`); none for the classes
// that do not act on these peaks (the Thompson-Cox-Hastings and axial ones), 1 for Unit.
struct Batch_Factor {
    const float* f = nullptr;
    float scale = 0.0f, constant = 0.0f;
};
Batch_Factor batch_factor(const PV_Batch& b, Term term) {
    switch (term) {
        case Term::Unit:
            return {nullptr, 0.0f, 1.0f};
        case Term::Width:
            return {b.width.data(), 1.0f};
        case Term::Mixing:
            return {b.mixing.data(), 1.0f};
        case Term::Position:
        case Term::Bragg:
        case Term::Bragg_Theta:
            return {b.position.data(), 1.0f};
        case Term::Cell:
            return {b.position.data(), 0.5f};
        case Term::Asym_A:
            return {b.fa.data(), 1.0f};
        case Term::Asym_B:
            return {b.fb.data(), 1.0f};
        default:
            return {};
    }
}

// The derivatives of the batch's reflections live[0 .. count): every parameter takes its stored
// term times the reflection's term, the width, mixing, position and asymmetry parameters times
// their factor on top. Reflections that share one entry list take each entry's share in one sum
// over them.
void add_batch_derivatives(const PV_Batch& b, const int* live, int count, int list, int refined) {
    float* D = Parameter_Arrays.DERIV.data();
    const Entry_List entries = Slot_Entry_List(list);
    if (list > 0 && entries.count >= 0) {
        for (int k = 0; k < entries.count; ++k) {
            const Term_Entry& e = entries.entry[k];
            if (e.index >= refined || e.term == Term::Unit) continue;
            const Batch_Factor g = batch_factor(b, e.term);
            float sum = 0.0f;
            for (int m = 0; m < count; ++m) {
                const int i = live[m];
                const float f = g.f ? g.scale * g.f[i] : g.constant;
                const Slot_Entries& own = Fast_Entry_Data[b.slot[static_cast<std::size_t>(i)]];
                sum += b.t[i] * own.entry[static_cast<std::size_t>(k)].coeff * (f - 1.0f);
            }
            D[e.index] += sum;
        }
    } else {
        Term_Factors f{};
        for (int m = 0; m < count; ++m) {
            const int i = live[m];
            for (int t = 0; t < static_cast<int>(Term::Count); ++t) {
                const Batch_Factor g = batch_factor(b, static_cast<Term>(t));
                f[static_cast<std::size_t>(t)] = g.f ? g.scale * g.f[i] : g.constant;
            }
            Add_Slot_Entries(b.slot[static_cast<std::size_t>(i)], b.t[i], f, refined);
        }
    }
    for (int m = 0; m < count; ++m)
        Add_Slot_Column(b.slot[static_cast<std::size_t>(live[m])], b.t[live[m]]);
}

}  // namespace

void Calc_Profile_CM_Nuclear(int point, int n, float x) {
    const auto& pb = Pattern_Block;
    const int nref = refined_count();
    float* D = Parameter_Arrays.DERIV.data();
    std::fill(D, D + nref, 0.0f);
    Begin_Point(nref);
    Profile_Work.Point = x;
    const bool refining = std::abs(pb.Job(n)) < 2 && nref > 0;
    float total = 0.0f;

    const int maxr = Dimensions.MaxREFLX;
    const auto [first, last] = Reflections_At_Point(point, n);
    const float wdt2 = pb.Wdt(n) * pb.Wdt(n);
    const int j0 = std::max(first, 1);
    int slot = slot_of(j0);
    Fast_Slot(slot);
    PV_Batch& b = Batch;
    b.reserve(static_cast<std::size_t>(Fast_Slot_Count));
    b.count = 0;
    for (int j = j0; j <= std::min(last, maxr); ++j, slot = Next_Slot(slot)) {
        const Slot_Terms& st = Fast_Slot_Data[slot];
        // A reflection its routine did not complete in this cycle holds no slot.
        if (st.refl != j || st.pat != n) continue;
        const int p = st.phase;
        const float H = st.H;
        if (!(H > 0.0f)) continue;
        const float delta = x - st.T;
        if (st.npr == 5) {
            const int i = b.count++;
            b.slot[static_cast<std::size_t>(i)] = slot;
            b.delta[i] = delta, b.inv_H[i] = st.inv_H, b.eta[i] = st.eta;
            b.b_a[i] = st.b_a, b.b_b[i] = st.b_b;
            b.q[i] = st.q_factor, b.inv_2HG[i] = st.inv_2HG;
            continue;
        }
        const float z = delta / H;
        Profile_Work.Phase = p;
        Profile_Work.FWHM = H;
        Profile_Work.Delta = delta;
        Profile_Work.Asym1 = st.a1;
        Profile_Work.Asym2 = st.a2;
        Profile_Work.Peak_Position = st.T;
        Profile_Work.Eta_In_Use(p, n) = st.eta;
        if (z * z > wdt2) continue;
        if (st.npr != 7 && st.npr != 12) Show_Stop_Warning(" Illegal profile function request", 1);
        const Asym_Factor as = st.inside ? Calc_Asym_Factor(st, z) : Asym_Factor{};
        auto& w = Profile_Work;
        float P = 0.0f;
        Calc_Axial_Asym_Profile(st.eta, H, st.a1, st.a2, x, st.T, w.dP_dx0, w.dP_dH, w.dP_deta,
                                w.dP_dasym1, w.dP_dasym2, P, st.inside, false);
        w.Use_Asym = st.inside;
        w.Combined = false;
        const float t = as.A * st.q_factor * P;
        total += st.I * t;
        if (!refining) continue;
        if (st.npr == 7)
            Calc_Peak_Width_Derivs(n, j, slot, t, P, as);
        else
            Assign_Profile_Param_Derivs(n, j, slot, t, P, as);
    }

    // The pseudo-Voigt reflections: every parameter takes its stored term times the reflection's
    // term, the width, mixing, position and asymmetry parameters times their factor on top.
    if (b.count > 0) {
        for (int i = b.count; i % Lanes != 0; ++i) {
            b.delta[i] = 0.0f, b.inv_H[i] = 1.0f, b.eta[i] = 0.0f, b.b_a[i] = b.b_b[i] = 0.0f;
            b.q[i] = 0.0f, b.inv_2HG[i] = 0.0f;
        }
        pv_batch(b, wdt2);
        int in_use = 0;  // the last reflection that took part: its mixing is the one in use
        int list = -1;   // the entry list all of them share, 0 when they do not share one
        int count = 0;
        for (int i = 0; i < b.count; ++i) {
            if (b.ok[i] == 0.0f) continue;
            const int s = b.slot[static_cast<std::size_t>(i)];
            const Slot_Terms& st = Fast_Slot_Data[s];
            in_use = s;
            total += st.I * b.t[i];
            b.live[static_cast<std::size_t>(count++)] = i;
            list = list < 0 || list == st.list ? st.list : 0;
        }
        if (in_use > 0) {
            const Slot_Terms& st = Fast_Slot_Data[in_use];
            Profile_Work.Eta_In_Use(st.phase, n) = st.eta;
        }
        if (refining) add_batch_derivatives(b, b.live.data(), count, list, nref);
    }
    Finish_Fast_Point(point, n, x, total, refining);
}

void Finish_Fast_Point(int point, int n, float x, float total, bool refining) {
    auto& pa = Point_Arrays;
    const auto& pb = Pattern_Block;
    const int nref = refined_count();
    if (refining) {
        Add_Point_Columns(nref);
        if (pb.Background_Refined(n)) Add_Background_Derivatives(point, n, x, nref);
    }
    pa.YC(point, n) = total;
    if (!refining) return;
    const float background = Get_Point_Background(point, n);
    const float e = pa.Y(point, n) - total - background;
    if (pb.Iwg(n) == 1) {
        const int counters = std::max(pa.IWW(point, n), 1);
        pa.VAR(point, n) = std::fabs((total + background) / counters) * pb.VAR_RATIO(n);
    }
    const float var = pa.VAR(point, n);
    if (!(var > 0.0f)) return;  // a point without variance has no weight
    Add_Normal_Equations(Parameter_Arrays.DERIV.data(), pb.W_PAT(n) / var, e, nref);
}

}  // namespace engine
