/*
 * Turns one listed reflection at one wavelength into an entry of the pattern's reflection arrays.
 * Gather_Peak_Setup first collects the parameters of a phase in a pattern,
 * Reflection_Peak_Position then finds the position or rejects the reflection, and
 * Setup_Reflection_Peak fills the entry from that position. The two intensity functions come last,
 * because they read the width and the multiplicity back from the entry. Formulas branch on uni: 0
 * constant wavelength, 1 time of flight, 2 energy, 3 Q and 4 1/d.
 */
#include "engine/data/reflections_peak.h"

#include <algorithm>
#include <cmath>

#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_intensity.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/cw_widths.h"
#include "engine/profiles/instrumental_widths.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/tof_shapes.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

using quarnel::Mat3;
using quarnel::Vec3;

constexpr float Rad_To_Deg2 = 114.59156f;  // 360 / pi: 2theta in degrees from theta
// 8 ln 2 turns a Gaussian variance into a squared FWHM: a variance of 4 gives 22.18, a FWHM of
// 4.71.
constexpr float Eight_Ln2 = 5.5451775f;

// A NaN fails the comparison as well and comes out as 0.
float root_or_zero(float x) {
    return x > 0.0f ? std::sqrt(x) : 0.0f;
}

float phase_value(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, n);
}
float global_value(int slot, int n) {
    return Global_Params.Global_Param_Values(slot, n);
}

// nint: nearest integer, halves away from zero.
int nint(float x) {
    return static_cast<int>(std::lround(x));
}

// A Lorentzian width that comes out negative is fixed to 1.0e-10, with a line in the listing.
float fixed_lorentzian(float HL, bool fixed, float P, int phase) {
    // The caller decides whether the width was fixed, since Calc_CW_Widths reports that itself;
    // the overload below makes the test for the other kinds of data.
    if (!fixed) return HL;
    quarnel::runtime::Write_Formatted_Whole(7, "(a,f8.3,a,i4,a)",
                                            " => Lorentzian FWHM <0 at 2theta: ", P,
                                            " for phase no. ", phase, "  Fixing to HL=1.0e-10");
    return Fixed_Width;
}
float fixed_lorentzian(float HL, float P, int phase) {
    // Written as a negated comparison so that a NaN is fixed too. A width of exactly zero passes
    // unchanged.
    return fixed_lorentzian(HL, !(HL >= 0.0f), P, phase);
}

}  // namespace

// Gathers the parameters once, so that the loop over reflections need not look them up again.
// Changed model parameters reach the setup only by a new call, while the special reflection table
// and the instrumental resolution are still read from the model for each entry.
Peak_Setup Gather_Peak_Setup(int n, int phase, float density_factor, bool generation) {
    const auto& pb = Pattern_Block;
    const auto& res = Instrument_Resolution;
    Peak_Setup ps;
    ps.n = n;
    ps.phase = phase;
    ps.generation = generation;
    ps.uni = pb.Uni(n);
    ps.npr = pb.Phase_Npr(phase, n);
    ps.pattern_npr = pb.Npr(n);
    ps.jbt = Phase_Flags.Jbt(phase);
    const bool irf = pb.Res(n) != 0;
    // Z includes the zero of the resolution data. The field zero below is the global value alone,
    // which the thermal time-of-flight position takes.
    ps.Z = global_value(global_slot::Zero, n) + (irf ? res.Zero_i(n) : 0.0f);
    ps.zero = global_value(global_slot::Zero, n);
    for (int j = 1; j <= 2; ++j) {
        ps.lambda[j - 1] = pb.Lambda(j, n);
        // U, V and W lie in three consecutive slots from base, with a base for each wavelength.
        // The arrays count from 0, so wavelength j is found at j - 1.
        const int base = Width_Slot(j, n);
        ps.U[j - 1] = phase_value(phase, base, n);
        ps.V[j - 1] = phase_value(phase, base + 1, n);
        ps.W[j - 1] = phase_value(phase, base + 2, n);
    }
    ps.X = phase_value(phase, phase_slot::X, n);
    ps.Y = phase_value(phase, phase_slot::Y, n);
    ps.SyCos = global_value(global_slot::SyCos, n);
    ps.SySin = global_value(global_slot::SySin, n);
    ps.cos2theta_shift = pb.Job_Ilo_Flag(n);

    ps.dtt1 = pb.Dtt1_Total(n);
    ps.dtt2 = pb.Dtt2_Total(n);
    ps.dtt1t = pb.Dtt1t_Total(n);
    ps.dtt2t = pb.Dtt2t_Total(n);
    ps.ztherm = global_value(global_slot::Ztherm, n);
    ps.xcross = global_value(global_slot::Xcross, n) + (irf ? res.xcross_i(n) : 0.0f);
    ps.wcross = global_value(global_slot::Wcross, n) + (irf ? res.wcross_i(n) : 0.0f);
    ps.bank = global_value(global_slot::Lambda, n);
    // Without resolution data the instrumental part is 0 and the phase's own parameter stands
    // alone.
    auto inst = [irf, n](const Member<float, 1>& m) { return irf ? m(n) : 0.0f; };
    ps.sig2 = inst(res.Sig2_i) + phase_value(phase, phase_slot::U, n);
    ps.sig1 = inst(res.Sig1_i) + phase_value(phase, phase_slot::V, n);
    ps.sig0 = inst(res.Sig0_i) + phase_value(phase, phase_slot::W, n);
    // The slots U_Rght, V_Rght and W_Rght serve two purposes: here they give Lorentzian terms for
    // time of flight, and further down they are gathered again as the right side widths of a split
    // peak. Which reading counts depends on uni and npr.
    ps.gam2 = inst(res.Gamma2_i) + phase_value(phase, phase_slot::U_Rght, n);
    ps.gam1 = inst(res.Gamma1_i) + phase_value(phase, phase_slot::V_Rght, n);
    ps.gam0 = inst(res.Gamma0_i) + phase_value(phase, phase_slot::W_Rght, n);
    if (ps.npr >= 8) {
        // The asymmetry slots alternate between the two sides: 1 and 3 belong to alpha, 2 and 4 to
        // beta.
        ps.alpha0 = inst(res.Alpha0_i) + phase_value(phase, phase_slot::Asy1, n);
        ps.alpha1 = inst(res.Alpha1_i) + phase_value(phase, phase_slot::Asy3, n);
        ps.beta0 = inst(res.Beta0_i) + phase_value(phase, phase_slot::Asy2, n);
        ps.beta1 = inst(res.Beta1_i) + phase_value(phase, phase_slot::Asy4, n);
        ps.alpha0t = inst(res.Alpha0t_i) + phase_value(phase, phase_slot::Alph0t, n);
        ps.beta0t = inst(res.Beta0t_i) + phase_value(phase, phase_slot::Beta0t, n);
        ps.alpha1t = inst(res.Alpha1t_i) + phase_value(phase, phase_slot::Alph1t, n);
        ps.beta1t = inst(res.Beta1t_i) + phase_value(phase, phase_slot::Beta1t, n);
    }
    ps.lstr = phase_value(phase, phase_slot::EtaRght0, n);
    // The same totals as dtt1 and dtt2, kept under the names that the energy branch uses.
    ps.C = pb.Dtt1_Total(n);
    ps.K2 = pb.Dtt2_Total(n);

    ps.gau_siz = phase_value(phase, phase_slot::GauSiz, n);
    ps.lor_str = phase_value(phase, phase_slot::LorStr, n);
    ps.scale = phase_value(phase, phase_slot::Scale, n);
    ps.shp1 = phase_value(phase, phase_slot::S_L, n);
    ps.shp2 = phase_value(phase, phase_slot::D_L, n);
    ps.u_rght = phase_value(phase, phase_slot::U_Rght, n);
    ps.v_rght = phase_value(phase, phase_slot::V_Rght, n);
    ps.w_rght = phase_value(phase, phase_slot::W_Rght, n);
    ps.layer_axis = Phase_Flags.Layer_Kind(phase);
    ps.layer_order = Phase_Flags.Layer_Order(phase);
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(phase);
    ps.rec_lengths = cell.Rec_Lengths;
    for (int i = 1; i <= 3; ++i) {
        ps.metric(i, i) = cell.GR(i, i);
        // The off-diagonal terms are doubled and stored above the diagonal only, so a quadratic
        // form sums each pair once: for (1,1,0) it is metric(1,1) + metric(2,2) + metric(1,2).
        // Code that uses this metric must not double them again.
        for (int l = i + 1; l <= 3; ++l) ps.metric(i, l) = 2.0f * cell.GR(i, l);
    }
    ps.special_count = std::clamp(pb.Nsp_Ref(phase, n), 0, Max_Special_Reflections);
    // Counts the special reflections of the earlier phases, so that this phase's parameter slots
    // follow theirs.
    for (int q = 1; q < phase; ++q) ps.special_before += pb.Nsp_Ref(q, n);
    ps.special_slot_base = Phase_Flags.Special_Ref_Slot_Base(phase);
    ps.density_factor = density_factor;
    return ps;
}

// Gives the base position t and the full position P, or returns false where the reflection has no
// position. Since s = 1 / (2d), q2 is 1 / d^2. Cases 1 to 4 divide by s without a test and need it
// above zero.
bool Reflection_Peak_Position(const Peak_Setup& ps, const Listed_Reflection& refl, int j, int entry,
                              Peak_Position& pos) {
    const float s = refl.s, q2 = 4.0f * s * s;
    pos = {};
    switch (ps.uni) {
        case 0: {
            const float lam = ps.lambda[j - 1];
            const float sin2 = s * s * lam * lam;
            // sin(theta) is s * lambda: s = 0.25 and lambda = 1.54 give 0.385, a 2theta of 45.3
            // degrees. From 1 upwards the wavelength cannot reach the reflection and cos2 would be
            // zero or negative; near zero the tangent vanishes, by whose square the widths are
            // later divided.
            if (sin2 < 1.0e-10f || sin2 >= 1.0f) return false;
            const float cos2 = 1.0f - sin2;
            const float tan_theta = std::sqrt(sin2 / cos2);
            const float theta = std::atan(tan_theta);
            pos.sin_theta = std::sqrt(sin2);
            pos.cos_theta = std::sqrt(cos2);
            pos.tan_theta = tan_theta;
            // Here x4 is sin^2(theta), while in the other cases it is d. Anything that reads x4
            // has to know uni.
            pos.x4 = sin2;
            pos.d = 0.5f / s;
            const float shift_a =
                Calc_Aniso_Shift(ps.n, entry, j, refl.r, ps.phase, tan_theta, q2, ps.metric);
            const float sigma =
                ps.SySin * std::sin(2.0f * theta) +
                ps.SyCos * (ps.cos2theta_shift ? std::cos(2.0f * theta) : pos.cos_theta);
            // For constant wavelength the anisotropic shift is already part of t; in cases 1 and 2
            // it goes into P alone.
            pos.t = theta * Rad_To_Deg2 + shift_a;
            pos.P = ps.Z + sigma + pos.t;
            return true;
        }
        case 1: {
            const float d = 1.0f / (2.0f * s);
            pos.d = pos.x4 = d;
            const float shift_a =
                Calc_Aniso_Shift(ps.n, entry, 1, refl.r, ps.phase, d, q2, ps.metric);
            if (ps.pattern_npr == 10) {
                // The call is given the zero, so P adds only the anisotropic shift to its result
                // and leaves Z out.
                const Thermal_TOF_Position th = Calc_Thermal_TOF_Position(
                    d, ps.zero, ps.dtt1, ps.ztherm, ps.dtt1t, ps.dtt2t, ps.xcross, ps.wcross);
                // Kept for the alpha and beta of this peak, which mix their two forms by the same
                // weight.
                pos.thermal_weight = th.n;
                pos.t = th.T;
                pos.P = shift_a + pos.t;
            } else {
                pos.t = ps.dtt1 * d;
                // A quadratic in d: with dtt1 = 5000, dtt2 = -2 and d = 2 the sum is 10000 - 8 =
                // 9992, before Z and the shift.
                pos.P = ps.Z + ps.dtt2 * d * d + shift_a + pos.t;
            }
            return true;
        }
        case 2: {
            pos.d = pos.x4 = 0.5f / s;
            // 2s is 1 / d, so t is C / d, and the K2 term below goes with 1 / d^2.
            pos.t = ps.C * 2.0f * s;
            const float shift_a =
                Calc_Aniso_Shift(ps.n, entry, 1, refl.r, ps.phase, 2.0f * s, q2, ps.metric);
            pos.P = ps.Z + ps.K2 * q2 + shift_a + pos.t;
            return true;
        }
        case 3:
            pos.d = pos.x4 = 0.5f / s;
            // Q = 2 pi / d: d = 2 gives 3.14. Neither this case nor the next takes an anisotropic
            // shift.
            pos.t = 6.2831853f * 2.0f * s;
            pos.P = ps.Z + pos.t;
            return true;
        case 4:
            pos.d = pos.x4 = 0.5f / s;
            pos.t = 2.0f * s;
            pos.P = ps.Z + pos.t;
            return true;
        default:
            return false;
    }
}

// Packs l, k and h into eight bits each, offset by 128, with j from bit 24 and the phase from bit
// 27. Indices have to lie in -128 to 127, or they spill into the neighbouring field. Phases above
// 8 use the sign: (1,0,2) with j = 1 gives 159481986 for phase 1 and -159481986 for phase 9.
std::int32_t Pack_Reflection_Code(int h, int k, int l, int j, int phase) {
    const int p = phase > 8 ? phase - 8 : phase;
    const std::int32_t c =
        (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) * j + (1 << 27) * p;
    return phase > 8 ? -c : c;
}

// Overwrites the entry with codes, widths, shape and intensity factor. pos must come from a call
// of Reflection_Peak_Position that returned true for the same setup, reflection and wavelength.
// The instrumental terms are set before the widths that add them.
Peak_Setup_Result Setup_Reflection_Peak(const Peak_Setup& ps, const Listed_Reflection& refl, int j,
                                        const Peak_Position& pos, int entry) {
    const int n = ps.n, phase = ps.phase;
    auto& r = Reflection_Arrays;
    const float s = refl.s, q2 = 4.0f * s * s;

    float LP;
    Calc_Reflection_Intensity_Factor(phase, n, pos.x4, pos.sin_theta, pos.cos_theta, pos.t, LP, j);
    r.IREFS(entry, n) = Pack_Reflection_Code(refl.h, refl.k, refl.l, j, phase);
    r.MLT(entry, n) = refl.m;
    r.IHKL(entry, n) = refl.ivk;

    // A new entry starts clean: nothing of a list built before stays with it.
    r.SPEC_REF(entry, n) = false;
    r.ICOD(entry, n) = 0;
    const auto& table = Pattern_Block.Special_Reflection_Table;
    for (int i = 1; i <= ps.special_count; ++i) {
        const int diff =
            std::abs(table(1, i, phase, n) - refl.h) + std::abs(table(2, i, phase, n) - refl.k) +
            std::abs(table(3, i, phase, n) - refl.l) + std::abs(table(4, i, phase, n) - refl.ivk);
        // A sum of absolute differences is zero only if h, k, l and the propagation vector number
        // all agree. The loop runs on after a match, so of two equal rows the later one sets the
        // code.
        if (diff == 0) {
            r.SPEC_REF(entry, n) = true;
            // Each special reflection owns five consecutive slots: i = 2 with 3 special
            // reflections before it and a base of 100 gives 5 + 15 + 100 + 1 = 121.
            r.ICOD(entry, n) = 5 * (i - 1) + 5 * ps.special_before + ps.special_slot_base + 1;
        }
    }

    // Cleared before the resolution is looked at, so that a pattern without one, or a
    // time-of-flight pattern without tables, adds nothing to the widths below.
    r.GGI(entry, n) = r.CCI(entry, n) = r.ALFI(entry, n) = r.BETI(entry, n) = 0.0f;
    r.SL_I(entry, n) = r.DL_I(entry, n) = 0.0f;
    if (Pattern_Block.Res(n) != 0) {
        if (ps.uni == 0) {
            Set_Instrumental_Widths(n, j, entry, pos.t, pos.tan_theta * pos.tan_theta,
                                    pos.tan_theta, pos.cos_theta);
        } else if (ps.uni == 1) {
            const auto& res = Instrument_Resolution;
            if (res.Irf_SigGam_Table(n) || res.Irf_AlfBet_Table(n)) {
                Interpolate_Instrumental_Widths(n, entry, pos.d);
            }
        } else if (ps.uni == 2) {
            // The energy position takes the place of the tangent, and 1 that of the cosine.
            Set_Instrumental_Widths(n, j, entry, pos.t, pos.t * pos.t, pos.t, 1.0f);
        }
    }

    const float SG = STRAIN(n, entry, refl.r, phase, q2, ps.metric);
    const float SL = Calc_Size_Broadening(n, entry, j, refl.r, phase, q2, ps.metric);

    // Layer broadening and the layer factor of a stacked phase.
    float L = 0.0f, FL = 1.0f;
    if (ps.layer_axis >= 1 && ps.layer_axis <= 3) {
        const int a = ps.layer_axis;
        // o1 and o2 are the two axes other than a: 2 and 3 for a = 1, 1 and 3 for a = 2, 1 and 2
        // for a = 3.
        const int o1 = a == 1 ? 2 : 1, o2 = a == 3 ? 2 : 3;
        // Indices are rounded first, so a component of 0.3 still counts as zero and leaves the
        // reflection on the axis.
        const bool on_axis = nint(refl.r(o1)) == 0 && nint(refl.r(o2)) == 0;
        if (!on_axis) {
            const float ra = ps.rec_lengths(a);
            // Grows with the index along the layer axis and is divided by 2s = 1 / d. Reflections
            // on the axis keep L = 0.
            L = refl.r(a) * ra * ra / (2.0f * s);
        }
        // On the axis only multiples of the layer order gain the factor: order 2 gives 2 for an
        // index of 2 or 4 and leaves 1 for an index of 3. The test for zero has to stand before
        // the remainder.
        if (on_axis && ps.layer_order != 0 && nint(refl.r(a)) % ps.layer_order == 0) {
            FL = static_cast<float>(ps.layer_order);
        }
    }

    const int U_j = j - 1;
    const float U = ps.U[U_j], V = ps.V[U_j], W = ps.W[U_j];
    // SG is a squared width, so its Gaussian share is scaled by a square and its Lorentzian share
    // uses the root: lor_str = 0.3 and SG = 4 give 1.96 to the Gaussian square and 0.6 to the
    // Lorentzian width.
    const float mix = ps.generation ? (1.0f - ps.lor_str) * (1.0f - ps.lor_str) : 1.0f;
    const float lor_strain = ps.generation ? ps.lor_str * root_or_zero(SG) : 0.0f;
    r.REFS(entry, refs_column::profile::Alpha, n) = r.REFS(entry, refs_column::profile::Beta, n) =
        0.0f;
    r.HALFG(entry, n) = r.HALFL(entry, n) = r.GAM(entry, n) = 0.0f;
    float D = 0.0f;
    switch (ps.uni) {
        case 0: {
            const float t = pos.tan_theta, t2 = t * t, c = pos.cos_theta;
            // The layer width in degrees of 2theta; it joins the Gaussian part as a square.
            const float Lp = L * Rad_To_Deg2 * ps.lambda[U_j] / c;
            // The list's first widths: the generation splits the strain between the widths as
            // the cycles do (the Gaussian share mix S, the Lorentzian lor_strain), a reflection
            // file gives it to the Gaussian width alone; the other peaks take no GGI, and their
            // generated widths no layer term. The cycles form every width again.
            CW_Width_Terms wt{.U = U, .V = V, .W = W, .IG = ps.gau_siz};
            if (ps.npr == 7) {
                wt.X = ps.X + lor_strain, wt.Y = ps.Y, wt.size = SL;
                wt.strain = mix * SG, wt.ggi = r.GGI(entry, n), wt.cci = r.CCI(entry, n);
                wt.layer2 = Lp * Lp;
                wt.tch = true;
            } else {
                wt.strain = SG;
                if (!ps.generation) wt.layer2 = Lp * Lp;
                if (ps.npr == 11) {
                    // One side at a time gets this term: the first up to 90 degrees, the right one
                    // above. At P = 60 the squared tangent is 1/3, so shp1 = 0.01 adds 0.03 to the
                    // squared width.
                    if (pos.P <= 90.0f) wt.side2 = ps.shp1 / t2;
                    wt.split = true;
                    wt.right = {.U = ps.u_rght, .V = ps.v_rght, .W = ps.w_rght};
                    if (ps.generation) wt.right.IG = ps.gau_siz, wt.right.strain = SG;
                    if (pos.P > 90.0f) wt.right.side2 = ps.shp2 / t2;
                }
            }
            const CW_Widths w = Calc_CW_Widths(wt, t, c * c, c, CW_Width_Order::Reflection_List);
            // The square root of a negative square is 0 here, where the cycles fix it at
            // Fixed_Width with a line in the listing; a negative Lorentzian width is fixed alike.
            if (ps.npr == 7) {
                const float HL = fixed_lorentzian(w.HL, w.HL_fixed, pos.P, phase);
                r.HALFG(entry, n) = root_or_zero(w.HG2);
                r.HALFL(entry, n) = HL;
                float H, eta;
                Calc_TCH_Width_Eta(r.HALFG(entry, n), HL, H, eta);
                r.REFS(entry, refs_column::profile::FWHM, n) = H;
                r.GAM(entry, n) = eta;
            } else {
                r.REFS(entry, refs_column::profile::FWHM, n) = root_or_zero(w.HG2);
                // For a split peak HALFL holds the width of the right side, not a Lorentzian
                // width, and FWHM that of the other side.
                if (ps.npr == 11) r.HALFL(entry, n) = root_or_zero(w.HR2);
                D = c * ps.density_factor * pos.x4;
            }
            break;
        }
        case 1: {
            const float d = pos.d;
            const float Lp = L * ps.dtt1 * d;
            // A variance in powers of d: constant terms, d^2 with the strain, d^4 with the size
            // term. Unlike the other kinds of data, the strain is split by lor_str here for a
            // reflection file as well.
            float sig2 = ps.sig0 + r.GGI(entry, n) +
                         d * d *
                             (ps.sig1 + d * d * (ps.sig2 + ps.gau_siz) +
                              (1.0f - ps.lor_str) * (1.0f - ps.lor_str) * SG);
            // Lp is a full width, so its square is divided by 8 ln 2 before it joins a variance.
            if (ps.npr == 7 || !ps.generation) sig2 += Lp * Lp / Eight_Ln2;
            const float HL =
                fixed_lorentzian((ps.gam2 + SL) * d * d + ps.gam0 +
                                     (ps.lor_str * root_or_zero(SG) + ps.gam1 + ps.lstr) * d,
                                 pos.P, phase);
            // For time of flight HALFG keeps the variance itself, even a negative one; for uni 0
            // and 2 it keeps a width. Only the combined width below takes the root.
            r.HALFG(entry, n) = sig2;
            r.HALFL(entry, n) = HL;
            float H, eta;
            Calc_TCH_Width_Eta(root_or_zero(Eight_Ln2 * sig2), HL, H, eta);
            r.REFS(entry, refs_column::profile::FWHM, n) = H;
            r.GAM(entry, n) = eta;
            if (ps.npr != 7) {
                const float ne = pos.thermal_weight;
                // The exponentials follow the pattern's profile number, though the test above asks
                // the phase's. Numbers not listed leave alpha and beta at the zero set earlier.
                switch (ps.pattern_npr) {
                    case 10:
                        // The weight mixes two forms in d before the reciprocal is taken: ne = 1
                        // leaves alpha0 + alpha1 * d, ne = 0 leaves alpha0t - alpha1t / d.
                        r.REFS(entry, refs_column::profile::Alpha, n) =
                            1.0f / ((ps.alpha1 * d + ps.alpha0) * ne +
                                    (ps.alpha0t - ps.alpha1t / d) * (1.0f - ne));
                        r.REFS(entry, refs_column::profile::Beta, n) =
                            1.0f / ((ps.beta1 * d + ps.beta0) * ne +
                                    (ps.beta0t - ps.beta1t / d) * (1.0f - ne));
                        break;
                    case 9:
                        // Alpha varies with 1 / d and beta with 1 / d^4: beta1 = 0.16 at d = 2
                        // adds 0.01. The interpolated terms of the resolution tables come on top.
                        r.REFS(entry, refs_column::profile::Alpha, n) =
                            ps.alpha0 + r.ALFI(entry, n) + ps.alpha1 / d;
                        r.REFS(entry, refs_column::profile::Beta, n) =
                            ps.beta1 / (d * d * d * d) + ps.beta0 + r.BETI(entry, n);
                        break;
                    case 13:
                        // Only alpha depends on d in this form. The table terms are added outside
                        // the reciprocals.
                        r.REFS(entry, refs_column::profile::Alpha, n) =
                            1.0f / (ps.alpha1 * ps.bank * d + ps.alpha0) + r.ALFI(entry, n);
                        r.REFS(entry, refs_column::profile::Beta, n) =
                            r.BETI(entry, n) + 1.0f / ps.beta0;
                        break;
                    default:
                        break;
                }
            }
            D = ps.density_factor / (d * d * d * d);
            break;
        }
        case 2: {
            const float t = pos.t;
            if (ps.npr == 7) {
                // The quadratic in t gives a squared width, and the resolution term GGI is a
                // square as well; the Lorentzian width below is linear in t and takes CCI.
                const float HG2 = W + ps.gau_siz + ((U + mix * SG) * t + V) * t + r.GGI(entry, n);
                const float HL = fixed_lorentzian(
                    SL + ps.Y + (ps.X + lor_strain) * t + r.CCI(entry, n), pos.P, phase);
                r.HALFG(entry, n) = root_or_zero(HG2);
                r.HALFL(entry, n) = HL;
                float H, eta;
                Calc_TCH_Width_Eta(r.HALFG(entry, n), HL, H, eta);
                r.REFS(entry, refs_column::profile::FWHM, n) = H;
                r.GAM(entry, n) = eta;
            } else {
                // With no separate Lorentzian part, the size term SL goes into the squared width.
                r.REFS(entry, refs_column::profile::FWHM, n) =
                    root_or_zero(SL + ps.gau_siz + W + ((SG + U) * t + V) * t);
                // The split peak's high-energy side, as the cycle's peak parameters form it: the
                // windows of the first cycle reach that far.
                if (ps.npr == 11)
                    r.HALFL(entry, n) = root_or_zero(ps.gau_siz + ps.w_rght +
                                                     ((SG + ps.u_rght) * t + ps.v_rght) * t);
                D = ps.density_factor * q2;
            }
            break;
        }
        case 3:
        case 4: {
            // Q and 1/d patterns have the width of the general profile functions only; a
            // Thompson-Cox-Hastings phase takes it too, so that every entry has a width.
            const float x = 2.0f * s;
            // The polynomial is used as the width itself, without a root, so its absolute value is
            // taken. The factor 2 pi carries a width in 1/d over to Q.
            r.REFS(entry, refs_column::profile::FWHM, n) =
                ps.uni == 3 ? std::fabs(6.2831853f * (SL + ps.gau_siz + W + (SG + V + U * x) * x))
                            : std::fabs(SL + ps.gau_siz + W + x * (U * x + SG + V));
            break;
        }
        default:
            break;
    }
    // The generation forms the density whatever the profile function.
    if (ps.generation) {
        // Replaces whatever the branches above left in D, so that npr 7 at uni 0 and 2, which sets
        // none there, gets a density too. For Q and 1/d it is 0.
        D = ps.uni == 0   ? ps.density_factor * pos.x4 * pos.cos_theta
            : ps.uni == 1 ? ps.density_factor / (pos.d * pos.d * pos.d * pos.d)
            : ps.uni == 2 ? ps.density_factor * q2
                          : 0.0f;
    }
    // The base position is stored, not P: the zero and the sine and cosine shifts are not part of
    // it.
    r.REFS(entry, refs_column::profile::Position, n) = pos.t;
    // FL goes into the stored factor and is also kept by itself as the weight, but the LP returned
    // at the end is without it.
    r.REFS(entry, refs_column::profile::Intensity_Factor, n) = FL * LP;
    r.Intensity_Weight(entry, n) = FL;
    r.REFS(entry, refs_column::profile::D_Spacing, n) = pos.x4;  // constant wavelength: sin^2 theta

    // Made only for lists that were not generated, and only for jbt of 2 or 3 with either sign; Q
    // and 1/d patterns have no branch here.
    if (!ps.generation && (std::abs(ps.jbt) == 2 || std::abs(ps.jbt) == 3)) {
        float zero_value = 0.0f;
        if (ps.uni == 0) {
            Calc_PO_Correction_CW(n, entry, j, phase, q2, s * s, refl.r, ps.metric, pos.sin_theta,
                                  zero_value, 0);
        } else if (ps.uni == 1) {
            Calc_PO_Correction_TOF(n, phase, entry, q2, s * s, refl.r, ps.metric, zero_value, 0);
        } else if (ps.uni == 2) {
            Calc_PO_Correction_Energy(n, entry, phase, q2, s * s, refl.r, ps.metric, zero_value, 0);
        }
    }
    return {LP, D};
}

// Estimates the peak's strength from the data point nearest to or bracketing P: net height times
// FWHM over the density. The entry's FWHM must be set already. The result is at least 0.001, also
// for a pattern without points.
float Observed_Peak_Height(const Peak_Setup& ps, int entry, float P, float D) {
    const int n = ps.n;
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int npts = std::clamp(pb.NPTS(n), 0, Dimensions.MaxPOINT);
    if (npts < 1) return 0.001f;
    int i;
    if (pb.Constant_Step(n) == 1 && pb.Step(n) != 0.0f) {
        // Adding 1.5 before truncation rounds to the nearest point counted from 1: Thmin = 10,
        // step 0.1 and P = 10.26 give 4.1, so point 4 at 10.3.
        i = static_cast<int>((P - pb.Thmin(n)) / pb.Step(n) + 1.5f);
    } else {
        struct Abscissas {
            int n;
            float operator()(int k) const { return Point_Arrays.TXV(k, n); }
            int size() const { return Point_Arrays.TXV.extent(1); }
        };
        i = quarnel::Find_Bracket_Index(Abscissas{n}, npts, P);
    }
    // A peak outside the measured range takes the first or the last point.
    i = std::clamp(i, 1, npts);
    // A background above the data still counts by its size, and a density below 1 acts as 1. Y =
    // 500, BK = 100, a width of 0.2 and D = 4 give 400 * 0.2 / 4 = 20.
    return std::max(0.001f, std::fabs(pa.Y(i, n) - pa.BK(i, n)) *
                                Reflection_Arrays.REFS(entry, refs_column::profile::FWHM, n) /
                                std::max(1.0f, D));
}

// Undoes the factors that turn a squared structure factor into a peak: an observed 20 with
// wavelength weight 1, multiplicity 8, LP = 5 and scale 0.01 gives 20 / 0.4 = 50. Needs the
// multiplicity and width that Setup_Reflection_Peak stored.
float Estimate_Profile_Intensity(const Peak_Setup& ps, int entry, int j, float P, float D,
                                 float LP) {
    const float den = static_cast<float>(Reflection_Arrays.MLT(entry, ps.n)) * LP * ps.scale;
    // Without a scale, multiplicity or intensity factor the estimate has no divisor.
    if (den == 0.0f || !std::isfinite(den)) return 0.001f;
    return Observed_Peak_Height(ps, entry, P, D) * Pattern_Block.Lambda_Weights(j, ps.n) / den;
}

}  // namespace engine
