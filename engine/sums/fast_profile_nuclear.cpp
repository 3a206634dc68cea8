#include "engine/sums/fast_profile_nuclear.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_factors.h"
#include "engine/io/run_io.h"
#include "engine/profiles/cw_widths.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/profile_work_block.h"
#include "engine/storage/data_model.h"
#include "engine/structure/fast_structure_factor.h"
#include "engine/sums/background_derivs.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_fast_derivs.h"
#include "engine/sums/profile_overlap.h"
#include "numerics/runtime_format.h"
#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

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
Slot_Parameter pnum(int phase, int slot, int n) {
    return Phase_Slot_Parameter(phase, slot, n);
}
float gv(int slot, int n) {
    return Global_Params.Global_Param_Values(slot, n);
}
Slot_Parameter gnum(int slot, int n) {
    return Global_Slot_Parameter(slot, n);
}

int refined_count() {
    return std::clamp(Run_Controls.Num_Refined_Params, 0, Parameter_Arrays.DERIV.size());
}

void fixed_width_line(const char* what, float two_theta, int phase, const char* fix) {
    if (profile::Peak_Lines_Quiet) return;
    quarnel::runtime::Write_Formatted_Whole(Listing, "(a,f8.3,a,i4,a)", what, two_theta,
                                            " for phase no. ", phase, fix);
}

// The corrected peak position of a reflection at 2theta tt (degrees), in double precision: its
// digits below a single's last place keep the profile a smooth function of the parameters.
double corrected_position(double tt, int n) {
    const double th = tt / Deg2;  // theta in radians
    const double shift_cos = Pattern_Block.Job_Ilo_Flag(n) ? std::cos(2.0 * th) : std::cos(th);
    return tt + gv(global_slot::Zero, n) + gv(global_slot::SySin, n) * std::sin(2.0 * th) +
           gv(global_slot::SyCos, n) * shift_cos;
}

}  // namespace

namespace {

// The pseudo-Voigt reflections (profile function 5) of the ring as lanes: what a point reads of
// each, at slot - 1 and again at slot - 1 + MaxOVERL, so that the reflections of any point lie
// side by side from the first one's place on: a point hands them to Calc_PV_Asym_Profiles for
// their shapes, asymmetry factors and sensitivities without gathering them, and sums its terms
// Lanes at a time. A place whose key is not that of the reflection the point asks for (not
// prepared in this cycle, another profile function, a slot taken since) takes no part.
constexpr int Lanes = 8;
// The entries of a reflection kept in lanes; a reflection with more takes its entries' shares
// one by one.
constexpr int Lane_Entries = 24;

struct PV_Lanes {
    int ring = 0;    // MaxOVERL they are laid out for
    int stride = 0;  // 2 ring + PV_Batch_Lanes
    std::vector<std::int32_t> key, list, inside;
    std::vector<float> T, T_Low, inv_H, eta, b_a, b_b, q, inv_2HG, I, low, high;
    std::vector<float> coeff;  // Lane_Entries rows of `stride`
    // What a point takes of its reflections, in the order of the reflections from its first.
    std::vector<float> t, width, mixing, position, fa, fb;
};
PV_Lanes Ring;

PV_Lanes& ring_lanes() {
    PV_Lanes& r = Ring;
    const int ring = std::max(Dimensions.MaxOVERL, 1);
    if (r.ring == ring) return r;
    r.ring = ring;
    // The kernel takes whole blocks of PV_Batch_Lanes from any place below 2 ring - 1 on and
    // writes whole blocks of the point's outputs from 0.
    r.stride = 2 * ring + PV_Batch_Lanes;
    const auto n = static_cast<std::size_t>(r.stride);
    r.key.assign(n, 0);
    r.list.assign(n, 0);
    r.inside.assign(n, 0);
    for (auto* v : {&r.T, &r.T_Low, &r.inv_H, &r.eta, &r.b_a, &r.b_b, &r.q, &r.inv_2HG, &r.I,
                    &r.low, &r.high, &r.t, &r.width, &r.mixing, &r.position, &r.fa, &r.fb})
        v->assign(n, 0.0f);
    r.coeff.assign(n * Lane_Entries, 0.0f);
    return r;
}

}  // namespace

void Forget_Nuclear_Reflections() {
    // Laid out afresh, empty, at the next use.
    Ring.ring = 0;
    for (int s = 0; s < Fast_Slot_Count; ++s) Fast_Slot_Data[s].refl = 0;
}

namespace {

// The slot of place p (0 .. 2 ring - 1).
int slot_at(const PV_Lanes& r, int p) {
    return (p >= r.ring ? p - r.ring : p) + 1;
}

// The key of reflection ir of pattern n (patterns below 128).
std::int32_t lane_key(int ir, int n) {
    return static_cast<std::int32_t>(ir) * 128 + n;
}

void clear_lanes(int slot) {
    PV_Lanes& r = ring_lanes();
    r.key[static_cast<std::size_t>(slot - 1)] = 0;
    r.key[static_cast<std::size_t>(slot - 1 + r.ring)] = 0;
}

// A pseudo-Voigt reflection prepared in slot `slot` (with its entries numbered when refining).
void set_lanes(int slot, const Slot_Terms& st) {
    PV_Lanes& r = ring_lanes();
    const Slot_Entries& own = Fast_Entry_Data[slot];
    const Entry_List entries = Slot_Entry_List(st.list);
    const bool in_lanes = st.list > 0 && entries.count >= 0 && entries.count <= Lane_Entries;
    for (const int place : {slot - 1, slot - 1 + r.ring}) {
        const auto i = static_cast<std::size_t>(place);
        r.key[i] = lane_key(st.refl, st.pat);
        r.list[i] = in_lanes ? st.list : 0;
        r.inside[i] = st.inside ? -1 : 0;
        r.T[i] = st.T, r.T_Low[i] = st.T_Low, r.inv_H[i] = st.inv_H, r.eta[i] = st.eta;
        r.b_a[i] = st.b_a, r.b_b[i] = st.b_b;
        r.q[i] = st.q_factor, r.inv_2HG[i] = st.inv_2HG, r.I[i] = st.I;
        r.low[i] = st.low, r.high[i] = st.high;
        if (!in_lanes) continue;
        for (int k = 0; k < entries.count; ++k)
            r.coeff[static_cast<std::size_t>(k * r.stride) + i] =
                own.entry[static_cast<std::size_t>(k)].coeff;
    }
}

// The sum of a point's pseudo-Voigt contributions, the places (from the first) of the first and
// the last reflection that took part (-1 for none), how many took part, and whether all of them
// carry the entry list of the first place.
struct PV_Point {
    float total = 0.0f;
    int first = -1, last = -1, taking = 0;
    bool shared = true;
};

// x where the mask is set, 0 elsewhere.
[[gnu::always_inline]] inline quarnel::lanes::Float8 keep(quarnel::lanes::Int8 mask,
                                                          quarnel::lanes::Float8 x) {
    return quarnel::lanes::floats(mask & quarnel::lanes::bits(x));
}

// What the path adds to the kernel's outputs for the m places from `place` on, the first holding
// reflection key0 (keys go up by 128 from there): the places that hold the reflections asked for,
// whose windows hold the point x and whose term is above 1e-10 of the peak take part, each term
// (the contribution over FF CORR) is the kernel's value times q, and the relative derivative by the
// width becomes one by the squared Gaussian width. The kernel's other outputs are read only where
// the term is not 0.
[[gnu::always_inline]] inline PV_Point pv_terms_Body(PV_Lanes& r, int place, int m,
                                                     std::int32_t key0, float x, bool refining) {
    using namespace quarnel::lanes;
    const Int8 iota = {0, 1, 2, 3, 4, 5, 6, 7};
    Float8 sum{};
    Int8 first = iota + m + 8, last = iota - m - 8;  // beyond every place: none yet
    Int8 taking{}, mixed{};
    const auto at = static_cast<std::size_t>(place);
    const std::int32_t list0 = r.list[at];
    // The stores reach none of the inputs: the pointers stay in registers.
    const std::int32_t *const key = r.key.data() + at, *const list = r.list.data() + at;
    const float *const inv_H = r.inv_H.data() + at, *const q = r.q.data() + at;
    const float *const inv_2HG = r.inv_2HG.data() + at, *const I = r.I.data() + at;
    const float *const low = r.low.data() + at, *const high = r.high.data() + at;
    const Float8 xs = splat(x);
    float *const terms = r.t.data(), *const width = r.width.data();
    for (int i = 0; i < m; i += Lanes) {
        const Int8 keys = load_ints(key + i), lists = load_ints(list + i);
        const Int8 lane = iota + i;
        const Int8 ours = (keys == (key0 + 128 * lane)) & (lane < m) & (load(low + i) <= xs) &
                          (xs <= load(high + i));
        // The value is A P / H: P A above 1e-10 is the value above 1e-10 / H.
        const Float8 value = load(terms + i);
        const Int8 ok = ours & (value > 1.0e-10f * load(inv_H + i));
        const Float8 t = keep(ok, value * load(q + i));
        store(terms + i, t);
        if (refining) store(width + i, keep(ok, load(width + i) * load(inv_2HG + i)));
        sum += keep(ok, load(I + i)) * t;
        const Int8 earliest = ok & (lane < first);
        first = (earliest & lane) | (~earliest & first);
        last = (ok & lane) | (~ok & last);
        taking -= ok;
        mixed |= ok & (lists != list0);
    }
    PV_Point out;
    out.total = ((sum[0] + sum[1]) + (sum[2] + sum[3])) + ((sum[4] + sum[5]) + (sum[6] + sum[7]));
    int lo = m;
    for (int l = 0; l < Lanes; ++l) {
        lo = std::min(lo, static_cast<int>(first[l]));
        out.last = std::max(out.last, static_cast<int>(last[l]));
    }
    out.first = out.last >= 0 ? lo : -1;
    for (int l = 0; l < Lanes; ++l) {
        out.taking += taking[l];
        out.shared = out.shared && mixed[l] == 0;
    }
    return out;
}

QUARNEL_VECTOR_VARIANTS(PV_Point, pv_terms, pv_terms_Body,
                        (PV_Lanes & r, int place, int m, std::int32_t key0, float x, bool refining),
                        (r, place, m, key0, x, refining))

// The m places from `place` on at a point of abscissa x: each reflection's term at the point and
// the relative derivatives of that term by a squared width, the mixing and the peak position, and
// the two Berar-Baldinozzi sensitivities, 0 where the reflection takes no part (the point beyond
// its window, its term at or below 1e-10 of the peak). Returns the sum of the contributions and
// which took part.
PV_Point pv_point(PV_Lanes& r, int place, int m, std::int32_t key0, float x, bool refining) {
    const auto at = static_cast<std::size_t>(place);
    PV_Asym_Peaks peaks;
    peaks.Count = m;
    peaks.X = x;
    // The windows of the reflections decide which take part (pv_terms): the kernel cuts none.
    peaks.Window2 = 0.0f;
    peaks.X0 = r.T.data() + at;
    peaks.X0_Low = r.T_Low.data() + at;
    peaks.Inv_H = r.inv_H.data() + at;
    peaks.Eta = r.eta.data() + at;
    peaks.Asym_A = r.b_a.data() + at;
    peaks.Asym_B = r.b_b.data() + at;
    peaks.In_Asym_Range = r.inside.data() + at;
    peaks.Value = r.t.data();
    peaks.Width = r.width.data();
    peaks.Position = r.position.data();
    peaks.Mixing = r.mixing.data();
    peaks.Asym_Fa = r.fa.data();
    peaks.Asym_Fb = r.fb.data();
    Calc_PV_Asym_Profiles(peaks);
    return pv_terms(r, place, m, key0, x, refining);
}

// The sensitivities of class `term` over the point's reflections (scaled by `scale`); none for
// the classes that do not act on these peaks (the Thompson-Cox-Hastings and axial ones), 1 for
// Unit.
struct Lane_Factor {
    const float* f = nullptr;
    float scale = 0.0f, constant = 0.0f;
};
Lane_Factor lane_factor(const PV_Lanes& r, Term term) {
    switch (term.name()) {
        case Term::Unit:
            return {nullptr, 0.0f, 1.0f};
        case Term::Width_Sq:
            return {r.width.data(), 1.0f};
        case Term::Mixing:
            return {r.mixing.data(), 1.0f};
        case Term::Position:
        case Term::Bragg:
        case Term::Bragg_Theta:
            return {r.position.data(), 1.0f};
        case Term::Cell:
            return {r.position.data(), 0.5f};
        case Term::Asym_A:
            return {r.fa.data(), 1.0f};
        case Term::Asym_B:
            return {r.fb.data(), 1.0f};
        default:
            return {};
    }
}

// The sum over the point's m reflections of t coeff (scale f - 1), f 0 where no row is given.
[[gnu::always_inline]] inline float entry_share_Body(const float* t, const float* coeff,
                                                     const float* f, float scale, int m) {
    using namespace quarnel::lanes;
    Float8 sum{};
    for (int i = 0; i < m; i += Lanes) {
        const Float8 g = f ? scale * load(f + i) : Float8{};
        sum += load(t + i) * load(coeff + i) * (g - 1.0f);
    }
    return ((sum[0] + sum[1]) + (sum[2] + sum[3])) + ((sum[4] + sum[5]) + (sum[6] + sum[7]));
}

QUARNEL_VECTOR_VARIANTS(float, entry_share, entry_share_Body,
                        (const float* t, const float* coeff, const float* f, float scale, int m),
                        (t, coeff, f, scale, m))

// The derivatives of the point's m pseudo-Voigt reflections from `place` on, of which those from
// `first` on take part: every parameter takes its stored term times the reflection's term, the
// width, mixing, position and asymmetry parameters times their factor on top. When all that take
// part share one entry list in lanes, each entry's share is one sum over them; otherwise each
// reflection adds its own.
void add_pv_derivatives(PV_Lanes& r, int place, int m, const PV_Point& pv, int refined) {
    const int first = pv.first;
    if (first < 0) return;
    float* D = Parameter_Arrays.DERIV.data();
    const int ring = r.ring;
    const float* t = r.t.data();
    // The t of the places beyond m are 0 for the sums in lanes.
    for (int i = m; i % Lanes != 0; ++i) r.t[static_cast<std::size_t>(i)] = 0.0f;
    const std::int32_t* lists = r.list.data() + place;
    const std::int32_t list = lists[first];
    bool shared = true;
    if (pv.taking == pv.last - first + 1) {
        // All from the first to the last that take part: their columns follow each other.
        Add_Ring_Columns(slot_at(r, place + first), t + first, pv.taking, refined);
        if (!pv.shared)
            for (int i = first; i <= pv.last; ++i) shared = shared && lists[i] == list;
    } else if (Point.columns + m <= Point.capacity) {
        // The columns of those that take part, without a branch per reflection.
        const float* base = Slot_Column(1);
        const std::ptrdiff_t ld = Columns.ld;
        const float* end = base + ring * ld;
        const float* col = base + (slot_at(r, place + first) - 1) * ld;
        Point_Column* out = Point.column + Point.columns;
        int c = 0;
        for (int i = first; i < m; ++i) {
            const bool on = t[i] != 0.0f;
            out[c] = {col, t[i]};
            c += on ? 1 : 0;
            shared = shared && (!on || lists[i] == list);
            col += ld;
            if (col == end) col = base;
        }
        Point.columns += c;
    } else {
        for (int i = first; i < m; ++i) {
            if (t[i] == 0.0f) continue;
            shared = shared && lists[i] == list;
            Add_Slot_Column(slot_at(r, place + i), t[i]);
        }
    }
    const Entry_List entries = Slot_Entry_List(list);
    if (shared && list > 0 && entries.count >= 0) {
        for (int k = 0; k < entries.count; ++k) {
            const Term_Entry& e = entries.entry[k];
            if (e.number > refined || e.sens == Term::Unit) continue;
            const Lane_Factor g = lane_factor(r, e.sens);
            const float* coeff = &r.coeff[static_cast<std::size_t>(k * r.stride + place)];
            D[e.number - 1] += entry_share(t, coeff, g.f, g.scale, m);
        }
        return;
    }
    Term_Factors f{};
    for (int i = first; i < m; ++i) {
        if (t[i] == 0.0f) continue;
        for (int c = 0; c < static_cast<int>(Term::Count); ++c) {
            const Lane_Factor g = lane_factor(r, Term::At(c));
            f[static_cast<std::size_t>(c)] = g.f ? g.scale * g.f[i] : g.constant;
        }
        Add_Slot_Entries(slot_at(r, place + i), t[i], f, refined);
    }
}

}  // namespace

void Calc_Peaks_CM_Nuclear(int ir, int n, bool& hg_fixed, bool& hl_fixed) {
    auto& r = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    const auto& pb = Pattern_Block;
    const int slot = slot_of(ir);
    Slot_Terms& st = Begin_Slot(slot);
    clear_lanes(slot);
    const Code c = decode(r.IREFS(ir, n));
    const int p = c.phase;
    if (p < 1 || p > NPHT || pb.Phase_Contribution(p, n) == 0) return;
    const int npr = pb.Phase_Npr(p, n);
    const int ws = Width_Slot(c.wave, n);
    const float U = pv(p, ws, n), V = pv(p, ws + 1, n), W = pv(p, ws + 2, n);
    const float IG = pv(p, phase_slot::GauSiz, n), X = pv(p, phase_slot::X, n),
                Y = pv(p, phase_slot::Y, n);
    const float lam = pb.Lambda(c.wave, n);

    // 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
    const float h = float(c.h), k = float(c.k), l = float(c.l);
    const float mono[6] = {h * h, k * k, l * l, k * l, h * l, h * k};
    float q2 = 0.0f;
    for (int m = 0; m < 6; ++m) q2 += pv(p, phase_slot::Cell_A + m, n) * mono[m];
    const float sin2 = lam * lam / 4.0f * q2;
    if (sin2 > 1.0f || !(q2 > 0.0f)) return;
    const float tan_t = std::sqrt(sin2 / (1.0f - sin2));
    ov.TANN(slot) = tan_t;
    const float s2 = q2 / 4.0f;
    const float theta = std::atan(tan_t);
    const float tt = theta * Deg2;
    // The position in double precision, from the same cell coefficients.
    double q2_exact = 0.0;
    for (int m = 0; m < 6; ++m)
        q2_exact += static_cast<double>(pv(p, phase_slot::Cell_A + m, n)) * mono[m];
    const double tt_exact = profile::Two_Theta_Exact(q2_exact, lam);
    r.REFS(ir, refs_column::profile::Position, n) = tt;
    r.REFS(ir, refs_column::profile::D_Spacing, n) = std::sqrt(1.0f / q2);
    const bool inside = Asymmetry_Applies(ir, n, tt);
    ov.TANN2(slot) = inside ? std::tan(2.0f * theta) : 0.0f;
    const float cos_t = std::cos(theta), sin_t = std::sin(theta);
    const int nref = refined_count();
    const Reformed_Factors rf = Reform_CW_Factors(ir, n, p, c.wave, theta, tt, nref > 0);

    const CW_Widths widths = Calc_CW_Widths(
        {.U = U, .V = V, .W = W, .IG = IG, .X = X, .Y = Y, .cci = r.CCI(ir, n), .tch = npr == 7},
        tan_t, cos_t * cos_t, cos_t, CW_Width_Order::Fast_Nuclear);
    if (widths.HG_fixed) {
        hg_fixed = true;
        fixed_width_line(" => Square of FWHM(G) < 0 at 2theta: ", tt, p, "  Fixing to HG=1.0e-10");
        profile::Note_Floored_Width(profile::CW_Floored_Width(
            n, p, c.wave, false, widths.HG2, npr == 7 ? widths.HL : 0.0f, tan_t, cos_t));
    }
    r.HALFG(ir, n) = widths.HG;
    st.hg_fixed = widths.HG_fixed;
    st.hl_fixed = false;
    const float HG = widths.HG;
    float H = HG;
    st.dH_dHG = 1.0f, st.dH_dHL = st.deta_dHG = st.deta_dHL = 0.0f;
    if (npr == 7) {
        const float HL = widths.HL;
        if (widths.HL_fixed) {
            hl_fixed = true;
            fixed_width_line(" => Lorentzian FWHM <0 at 2theta: ", tt, p, "  Fixing to HL=1.0e-10");
            profile::Note_Floored_Width(
                profile::CW_Floored_Width(n, p, c.wave, true, widths.HL_Formed, HG, tan_t, cos_t));
        }
        st.hl_fixed = widths.HL_fixed;
        r.HALFL(ir, n) = HL;
        float q, eta;
        Calc_TCH_Mode(0, HG, HL, H, q, &eta);
        r.GAM(ir, n) = eta;
        Calc_TCH_Width_Eta_Deriv(HG, HL, H, st.dH_dHG, st.dH_dHL, st.deta_dHG, st.deta_dHL);
    }
    r.REFS(ir, refs_column::profile::FWHM, n) = H;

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
    GR(1, 1) = pv(p, phase_slot::Cell_A, n), GR(2, 2) = pv(p, phase_slot::Cell_B, n),
          GR(3, 3) = pv(p, phase_slot::Cell_C, n);
    GR(2, 3) = pv(p, phase_slot::Cell_D, n), GR(1, 3) = pv(p, phase_slot::Cell_E, n),
          GR(1, 2) = pv(p, phase_slot::Cell_F, n);
    Calc_PO_Correction_CW(n, ir, c.wave, p, q2, s2, {{h, k, l}}, GR, sin_t, F2, nref > 0 ? 1 : 0);

    // What every point of the reflection's window uses.
    st.pat = n;
    st.phase = p;
    st.npr = npr;
    st.inside = inside;
    st.combined = false;
    const double T_exact = corrected_position(tt_exact, n);
    const Kept_Peak_Position position = Keep_Peak_Position(ir, n, T_exact);
    st.T = position.T, st.T_Low = position.T_Low;
    st.H = H;
    st.HG = HG;
    const Reflection_Window window =
        Window_Of_Reflection(ir, n, st.T, pb.Wdt(n) * H, pb.Wdt(n) * H);
    st.low = window.Low;
    st.high = window.High;
    st.asym_order = window.Asym_Order;
    st.inv_H = H > 0.0f ? 1.0f / H : 0.0f;
    st.inv_2HG = st.hg_fixed || !(HG > 0.0f) ? 0.0f : 0.5f / HG;
    st.eta = npr == 7 ? r.GAM(ir, n) : pv(p, phase_slot::Shape1, n) + X * tt;
    st.a1 = r.SL_I(ir, n) + pv(p, phase_slot::S_L, n);
    st.a2 = r.DL_I(ir, n) + pv(p, phase_slot::D_L, n);
    st.b_a = inside
                 ? pv(p, phase_slot::Asy1, n) / tan_t + pv(p, phase_slot::Asy3, n) / ov.TANN2(slot)
                 : 0.0f;
    st.b_b = inside
                 ? pv(p, phase_slot::Asy2, n) / tan_t + pv(p, phase_slot::Asy4, n) / ov.TANN2(slot)
                 : 0.0f;
    st.I = r.FF(ir, n) * r.CORR(ir, n);
    st.q_factor =
        r.REFS(ir, refs_column::profile::Intensity_Factor, n) * pv(p, phase_slot::Scale, n);
    st.tan_t = tan_t;
    st.sqrt_S = 0.0f;
    st.xi = 0.0f;
    st.dT_dP = 1.0f;
    st.dHG2_dP = st.dHL_dP = st.db_a_dP = st.db_b_dP = st.da1_dP = st.da2_dP = 0.0f;
    if (npr != 5) {
        // Profile functions 7 and 12 take the cell's and the wavelength's full derivative: the
        // corrected position, the widths and the asymmetry coefficients follow the Bragg angle
        // (per degree of 2theta; function 5 takes the position alone).
        const float dth = 1.0f / Deg2, tan2 = tan_t * tan_t, sec2 = 1.0f + tan2;
        const float sy_cos = gv(global_slot::SyCos, n), sy_sin = gv(global_slot::SySin, n);
        const float dcos = pb.Job_Ilo_Flag(n) ? -2.0f * std::sin(2.0f * theta) : -sin_t;
        st.dT_dP = 1.0f + (2.0f * sy_sin * std::cos(2.0f * theta) + sy_cos * dcos) * dth;
        if (!widths.HG_fixed)
            st.dHG2_dP =
                ((2.0f * U * tan_t + V) * sec2 + 2.0f * IG * tan_t / (cos_t * cos_t)) * dth;
        if (npr == 7 && !widths.HL_fixed)
            st.dHL_dP = (X * sec2 + Y * tan_t / cos_t) * dth + rf.slope.CCI;
        st.da1_dP = rf.slope.SL;
        st.da2_dP = rf.slope.DL;
        if (inside) {
            const float t2 = ov.TANN2(slot);
            const float d_cot = -sec2 / tan2 * dth,
                        d_cot2 = -2.0f * (1.0f + t2 * t2) / (t2 * t2) * dth;
            st.db_a_dP = pv(p, phase_slot::Asy1, n) * d_cot + pv(p, phase_slot::Asy3, n) * d_cot2;
            st.db_b_dP = pv(p, phase_slot::Asy2, n) * d_cot + pv(p, phase_slot::Asy4, n) * d_cot2;
        }
    }
    st.refl = ir;
    if (nref > 0) {
        // Derivative terms: those of the widths are of HG^2 (and of HL), the sensitivities at the
        // points supply the rest.
        const auto add = [&](Slot_Parameter number, float coeff, Term term) {
            Add_Slot_Term(st, number, coeff, term, nref);
        };
        const auto add_bragg = [&](Slot_Parameter number, float coeff, Term term) {
            Add_Bragg_Term(st, number, coeff, term, rf.ln_LP, nref);
        };
        add(pnum(p, phase_slot::Scale, n), F2 / pv(p, phase_slot::Scale, n), Term::Unit);
        const float cm = lam * lam / 4.0f * Deg2 * F2 / (sin_t * cos_t);
        for (int m = 0; m < 6; ++m)
            add_bragg(pnum(p, phase_slot::Cell_A + m, n), mono[m] * cm, Term::Cell);
        const float gt[3] = {tan_t * tan_t, tan_t, 1.0f};
        for (int i = 0; i < 3; ++i) add(pnum(p, ws + i, n), F2 * gt[i], Term::Width_Sq);
        add(pnum(p, phase_slot::GauSiz, n), F2 / (cos_t * cos_t), Term::Width_Sq);
        if (npr == 7) {
            add(pnum(p, phase_slot::X, n), F2, Term::Lorentz_X);
            add(pnum(p, phase_slot::Y, n), F2 / cos_t, Term::Lorentz);
        } else {
            add(pnum(p, phase_slot::Shape1, n), F2, Term::Mixing);
            add(pnum(p, phase_slot::X, n), F2 * tt, Term::Mixing);
        }
        if (inside) {
            add(pnum(p, phase_slot::S_L, n), F2, Term::Axial_S);
            add(pnum(p, phase_slot::D_L, n), F2, Term::Axial_D);
        }
        add(gnum(global_slot::Zero, n), F2, Term::Position);
        add(gnum(global_slot::SyCos, n), F2 * (pb.Job_Ilo_Flag(n) ? std::cos(2.0f * theta) : cos_t),
            Term::Position);
        add(gnum(global_slot::SySin, n), F2 * std::sin(2.0f * theta), Term::Position);
        add_bragg(gnum(global_slot::Lambda, n), F2 * Deg2 * tan_t / pb.Lambda(1, n),
                  Term::Bragg_Theta);
        if (inside) {
            add(pnum(p, phase_slot::Asy1, n), -F2 / tan_t, Term::Asym_A);
            add(pnum(p, phase_slot::Asy2, n), -F2 / tan_t, Term::Asym_B);
            add(pnum(p, phase_slot::Asy3, n), -F2 / ov.TANN2(slot), Term::Asym_A);
            add(pnum(p, phase_slot::Asy4, n), -F2 / ov.TANN2(slot), Term::Asym_B);
        }
        Store_Slot_Terms(slot, nref);
    }
    if (npr == 5 && H > 0.0f) set_lanes(slot, st);
}

namespace {

// True when a phase of pattern n with another profile function than 5 takes part in it.
bool other_profiles(int n) {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= std::min(Phase_Flags.Nph, NPHT); ++p)
        if (pb.Phase_Contribution(p, n) != 0 && pb.Phase_Npr(p, n) != 5) return true;
    return false;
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

    const auto [first, last] = Reflections_At_Point(point, n);
    // Of more reflections than the ring has slots only the last ones still hold theirs.
    const int ring = std::max(Dimensions.MaxOVERL, 1);
    const int j0 = std::max({first, 1, last - ring + 1});
    if (last < j0) {
        Finish_Fast_Point(point, n, x, total, refining);
        return;
    }
    const int slot0 = slot_of(j0);
    const int m = last - j0 + 1;
    Fast_Slot(slot0);

    // The pseudo-Voigt reflections: every parameter takes its stored term times the reflection's
    // term, the width, mixing, position and asymmetry parameters times their factor on top.
    PV_Lanes& r = ring_lanes();
    const PV_Point pv = pv_point(r, slot0 - 1, m, lane_key(j0, n), x, refining);
    total += pv.total;
    if (pv.last >= 0) {
        const auto place = static_cast<std::size_t>(slot0 - 1 + pv.last);
        Profile_Work.Eta_In_Use(Fast_Slot_Data[slot_at(r, static_cast<int>(place))].phase, n) =
            r.eta[place];
    }
    if (refining) add_pv_derivatives(r, slot0 - 1, m, pv, nref);

    // The Thompson-Cox-Hastings and axial-divergence reflections one by one.
    if (other_profiles(n)) {
        int slot = slot0;
        for (int j = j0; j <= last; ++j, slot = Next_Slot(slot)) {
            const Slot_Terms& st = Fast_Slot_Data[slot];
            // A reflection its routine did not complete in this cycle holds no slot.
            if (st.refl != j || st.pat != n || st.npr == 5) continue;
            const int p = st.phase;
            const float H = st.H;
            if (!(H > 0.0f)) continue;
            const float delta = (x - st.T) - st.T_Low;
            const float z = delta / H;
            Profile_Work.Phase = p;
            Profile_Work.FWHM = H;
            Profile_Work.Delta = delta;
            Profile_Work.Asym1 = st.a1;
            Profile_Work.Asym2 = st.a2;
            Profile_Work.Peak_Position = st.T;
            Profile_Work.Eta_In_Use(p, n) = st.eta;
            if (!(st.low <= x && x <= st.high)) continue;
            if (st.npr != 7 && st.npr != 12)
                Show_Stop_Warning(" Illegal profile function request", 1);
            const Asym_Factor as = st.inside ? Calc_Asym_Factor(st, z) : Asym_Factor{};
            auto& w = Profile_Work;
            float P = 0.0f;
            Calc_Axial_Asym_Profile(st.eta, H, st.a1, st.a2, x, st.T, w.dP_dx0, w.dP_dH, w.dP_deta,
                                    w.dP_dasym1, w.dP_dasym2, P, st.inside, false, st.T_Low,
                                    st.asym_order);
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
