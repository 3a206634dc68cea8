// Fast profile path of the pseudo-Voigt calculation modes (10 and above): every phase of the
// constant-wavelength pattern has Thompson-Cox-Hastings peaks with axial-divergence asymmetry,
// while the phases may be of any kind (magnetic, satellites, special reflections, strain and
// size models). Calc_Peaks_PV_Mode prepares a reflection's slot when the walk over the points
// reaches it; Calc_Profile_PV_Mode sums a point as the fast nuclear path does, with the
// derivative assembly of Calc_Peak_Width_Derivs.

#include "engine/sums/fast_profile_pv.h"

#include <algorithm>
#include <cmath>

#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_factors.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/cw_widths.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/profile_work_block.h"
#include "engine/storage/data_model.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_fast_derivs.h"
#include "engine/sums/profile_overlap.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

using namespace fast_path;
using profile::Phase_Number;
using profile::Phase_Value;

constexpr float Deg = 57.29578f;
// Converts theta in radians straight to 2theta in degrees, being twice Deg: theta = 0.5236 gives
// 60.0.
constexpr float Deg2 = 114.59155f;
constexpr float Rad = 0.017453292f;
constexpr int Listing = 7;
// The strain, size and shift models all get arrays of this length, though the loops below read 15
// entries for strain, 9 for size and all 21 for the shift.
constexpr int Deriv_Entries = 21;

void fixed_width_line(const char* what, float two_theta, int phase, const char* fix) {
    if (profile::Peak_Lines_Quiet) return;
    quarnel::runtime::Write_Formatted_Whole(Listing, "(a,f8.3,a,i4,a)", what, two_theta,
                                            " for phase no. ", phase, fix);
}

}  // namespace

// Everything that stays constant over the reflection's window is worked out here once, so that
// Calc_Profile_PV_Mode only has to evaluate the peak shape. The two flags are set to -1 when a
// width is fixed and are otherwise untouched, so the caller must clear them. An early return
// happens before st.refl is written for this reflection.
void Calc_Peaks_PV_Mode(int refl, int pat, int& gauss_flag, int& lorentz_flag) {
    auto& ra = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    const auto& pb = Pattern_Block;
    const int slot = profile::Overlap_Slot(refl);
    Slot_Terms& st = Begin_Slot(slot);
    profile::Reflection_Setup rs;
    if (!profile::Setup_Reflection(refl, pat, rs)) return;
    const int p = rs.phase;
    // Selects the wavelength, and with it the set of U, V, W that Width_Slot finds; any value of
    // wave other than 2 counts as the first.
    const int t = rs.c.wave == 2 ? 2 : 1;
    const auto v = [&](int s) { return Phase_Value(p, s, pat); };
    const auto num = [&](int s) { return profile::Phase_Parameter(p, s, pat); };
    const int ws = Width_Slot(t, pat);
    const float U = v(ws), V = v(ws + 1), W = v(ws + 2), IG = v(phase_slot::GauSiz);
    // An addition to W, to the Lorentzian width, a shift, an addition to U and one to Y.
    const float* sp = rs.sp;
    const Slot_Parameter* spn = rs.spn;
    const int ivk = rs.ivk;
    const quarnel::Vec3& x = rs.x;
    const quarnel::Mat3& G = rs.G;
    const float s = rs.s;
    const float lambda = pb.Lambda(t, pat);
    // Bragg's law squared, with s = 1/d^2: a wavelength of 1.54 and d = 2 give 0.5929 * 0.25 =
    // 0.1482, so sin theta = 0.385. The negated comparisons that follow also turn away a NaN,
    // which a plain "<=" test would let through.
    const float sin2 = lambda * lambda / 4.0f * s;
    // Beyond the wavelength's reach, or at 2theta = 180 where tan theta has no value.
    if (!(sin2 > 0.0f) || !(sin2 < 1.0f)) return;
    const float cos2 = 1.0f - sin2, cos_t = std::sqrt(cos2), sin_t = std::sqrt(sin2);
    const float tan2 = sin2 / cos2, tan_t = std::sqrt(tan2);
    const float theta = std::atan(tan_t);
    ov.TANN(slot) = tan_t;
    ov.TANN2(slot) = std::tan(2.0f * theta);

    float dS[Deriv_Entries], dZ[Deriv_Entries], dD[Deriv_Entries];
    const float S2 = STRAIN(pat, refl, x, p, s, G, dS);
    const float Sz = Calc_Size_Broadening(pat, refl, t, x, p, s, G, dZ);
    const float root_S = std::sqrt(std::fabs(S2));
    ov.HSS(slot) = root_S;
    const float shift = Calc_Aniso_Shift(pat, refl, t, x, p, tan_t, s, G, dD);
    const int nref = profile::Refined_Count();
    // The position handed over includes the anisotropic shift but not sp[2]. The slopes that come
    // back are per degree of 2theta, and are added as they are to the width and axial slopes
    // further down.
    const Reformed_Factors rf =
        Reform_CW_Factors(refl, pat, p, t, theta, theta * Deg2 + shift, nref > 0);

    const float P = theta * Deg2 + shift + sp[2];
    // The position in double precision, from the same cell coefficients.
    const double P_exact = profile::Two_Theta_Exact(rs.s_exact, lambda) + shift + sp[2];
    ra.REFS(refl, refs_column::profile::Position, pat) = P;
    ra.REFS(refl, refs_column::profile::D_Spacing, pat) = 1.0f / std::sqrt(s);
    // Decided on P, before zero and displacement corrections. The result gates the asymmetry
    // factor, its slopes and the refinement terms of S_L, D_L and Asy1 to Asy4 together, so value
    // and derivatives stay consistent.
    const bool inside = Asymmetry_Applies(refl, pat, P);

    const float xi = v(phase_slot::LorStr);
    const CW_Widths widths = Calc_CW_Widths({.U = U,
                                             .V = V,
                                             .W = W,
                                             .IG = IG,
                                             .X = v(phase_slot::X),
                                             .Y = v(phase_slot::Y),
                                             .strain = S2,
                                             .lor_str = xi,
                                             .size = Sz,
                                             .ggi = ra.GGI(refl, pat),
                                             .cci = ra.CCI(refl, pat),
                                             .dHG2 = sp[0],
                                             .dHL = sp[1],
                                             .dU = sp[3],
                                             .dY = sp[4],
                                             .tch = true},
                                            tan_t, cos2, cos_t);
    const float Up = widths.Up, Xp = widths.Xp, Yp = widths.Yp;
    // A fixed width is reported and noted with the value that was formed before fixing, while
    // HALFG receives the replacement. The Lorentzian branch below works the same way.
    if (widths.HG_fixed) {
        gauss_flag = -1;
        fixed_width_line(" => Square of FWHM(G) < 0 at 2theta: ", P, p, " -> Fixing to HG=1.0e-10");
        profile::Note_Floored_Width(
            profile::CW_Floored_Width(pat, p, t, false, widths.HG2, widths.HL, tan_t, cos_t));
    }
    ra.HALFG(refl, pat) = widths.HG;
    const float HL = widths.HL;
    if (widths.HL_fixed) {
        lorentz_flag = -1;
        fixed_width_line(" => Lorentzian FWHM < 0 at 2theta: ", P, p, " -> Fixing to HL=1.0e-10");
        profile::Note_Floored_Width(profile::CW_Floored_Width(pat, p, t, true, widths.HL_Formed,
                                                              widths.HG, tan_t, cos_t));
    }
    ra.HALFL(refl, pat) = HL;
    const float HG = widths.HG;
    float H = 0.0f, eta = 0.0f;
    // Mixes the Gaussian and Lorentzian widths into one total width H and the mixing eta. The
    // derivative call after it takes this H, so the order matters.
    Calc_TCH_Width_Eta(HG, HL, H, eta);
    ra.GAM(refl, pat) = eta;
    ra.REFS(refl, refs_column::profile::FWHM, pat) = H;
    Calc_TCH_Width_Eta_Deriv(HG, HL, H, st.dH_dHG, st.dH_dHL, st.deta_dHG, st.deta_dHL);

    float F2 = profile::Reflection_Structure_Value(pat, refl, rs, s / 4.0f);
    ra.FF(refl, pat) = F2;
    Calc_PO_Correction_CW(pat, refl, t, p, s, s / 4.0f, x, G, sin_t, F2, nref > 0 ? 1 : 0);

    // What every point of the reflection's window uses.
    const bool cos2_flag = pb.Job_Ilo_Flag(pat);
    const float zero = profile::Global_Value(global_slot::Zero, pat),
                sy_cos = profile::Global_Value(global_slot::SyCos, pat),
                sy_sin = profile::Global_Value(global_slot::SySin, pat);
    const float Pr = P * Rad;
    // The displacement term follows cos(2theta) or cos(theta) depending on the pattern's flag. The
    // derivative beneath is per degree of P, hence the factor Rad, halved again in the cos(theta)
    // case.
    const float c_T = cos2_flag ? std::cos(Pr) : std::cos(Pr / 2.0f);
    const float dc_T = cos2_flag ? -std::sin(Pr) * Rad : -std::sin(Pr / 2.0f) * Rad / 2.0f;
    st.pat = pat;
    st.phase = p;
    st.npr = 7;
    st.inside = inside;
    // Summed in double, then kept as T plus a small remainder T_Low. Near 100 degrees neighbouring
    // floats are about 7.6e-6 apart, so a single float would lose the finer part of the position.
    const double T_exact = P_exact + zero + sy_sin * std::sin(Pr) + sy_cos * c_T;
    const Kept_Peak_Position position = Keep_Peak_Position(refl, pat, T_exact);
    st.T = position.T, st.T_Low = position.T_Low;
    // How far the observed position T moves per degree of P; exactly 1 when both displacement
    // coefficients are zero.
    st.dT_dP = 1.0f + sy_sin * std::cos(Pr) * Rad + sy_cos * dc_T;
    st.H = H;
    st.HG = HG;
    // The reach asked for on either side is a multiple of the width: Wdt = 8 and H = 0.25 ask for
    // 2 degrees. It needs the final T and H, so it cannot move above them.
    const Reflection_Window window =
        Window_Of_Reflection(refl, pat, st.T, pb.Wdt(pat) * H, pb.Wdt(pat) * H);
    st.low = window.Low;
    st.high = window.High;
    st.asym_order = window.Asym_Order;
    st.inv_H = H > 0.0f ? 1.0f / H : 0.0f;
    st.hg_fixed = widths.HG_fixed;
    st.hl_fixed = widths.HL_fixed;
    // The step from a change in HG squared to a change in HG, 1/(2 HG): HG = 0.1 gives 5. It is
    // zero for a fixed width, which no longer depends on its parameters, and this also avoids
    // dividing by a vanishing HG.
    st.inv_2HG = st.hg_fixed || !(HG > 0.0f) ? 0.0f : 0.5f / HG;
    st.eta = eta;
    st.a1 = ra.SL_I(refl, pat) + v(phase_slot::S_L);
    st.a2 = ra.DL_I(refl, pat) + v(phase_slot::D_L);
    // When the second axial term is negligible, or negative, the point routine passes zero in its
    // place and tells the profile to use the combined form.
    st.combined = st.a2 < 1.0e-5f;
    const float tan_2t = ov.TANN2(slot);
    // The asymmetry coefficients are zero where asymmetry does not apply. Asy1 and Asy3 feed the
    // first, Asy2 and Asy4 the second, and the refinement terms at the end keep the same pairing.
    st.b_a = inside ? v(phase_slot::Asy1) / tan_t + v(phase_slot::Asy3) / tan_2t : 0.0f;
    st.b_b = inside ? v(phase_slot::Asy2) / tan_t + v(phase_slot::Asy4) / tan_2t : 0.0f;
    // d(1 / tan theta) and d(1 / tan 2theta) per degree of P.
    const float dtheta = 1.0f / (2.0f * Deg), sec2 = 1.0f + tan2;
    // Uses 1/sin^2 = sec^2/tan^2. At theta = 45 degrees this is -2 * 0.008727 = -0.01745 per
    // degree of 2theta.
    const float d_cot = -sec2 / tan2 * dtheta;
    const float d_cot2 = -2.0f * (1.0f + tan_2t * tan_2t) / (tan_2t * tan_2t) * dtheta;
    st.db_a_dP = inside ? v(phase_slot::Asy1) * d_cot + v(phase_slot::Asy3) * d_cot2 : 0.0f;
    st.db_b_dP = inside ? v(phase_slot::Asy2) * d_cot + v(phase_slot::Asy4) * d_cot2 : 0.0f;
    // Derivative of U tan^2 + V tan + W + IG/cos^2 by theta, with Up as the effective U, brought
    // to degrees of 2theta by dtheta. The resolution slope is already per degree, so it stays
    // outside the product.
    st.dHG2_dP =
        st.hg_fixed
            ? 0.0f
            : ((2.0f * Up * tan_t + V) * sec2 + 2.0f * IG * tan_t / cos2) * dtheta + rf.slope.GGI;
    // The same for Xp tan + Yp/cos.
    st.dHL_dP = st.hl_fixed ? 0.0f : (Xp * sec2 + Yp * tan_t / cos_t) * dtheta + rf.slope.CCI;
    st.da1_dP = rf.slope.SL;
    st.da2_dP = rf.slope.DL;
    // The intensity carries CORR, whereas the derivative coefficients below start from the bare
    // F2.
    st.I = ra.FF(refl, pat) * ra.CORR(refl, pat);
    st.q_factor = ra.REFS(refl, refs_column::profile::Intensity_Factor, pat) * v(phase_slot::Scale);
    st.tan_t = tan_t;
    st.sqrt_S = root_S;
    st.xi = xi;
    st.refl = refl;
    // The slot is already complete for summing a profile here; only the parameter terms are left
    // out when nothing is refined.
    if (nref == 0) return;

    // A coefficient holds the part that is the same at every point of the window; the Term says
    // which kind of derivative it belongs to.
    const auto add = [&](Slot_Parameter number, float coeff, Term term) {
        Add_Slot_Term(st, number, coeff, term, nref);
    };
    // q_factor already contains the scale, so the coefficient divides it out again; the test
    // prevents a division by zero.
    if (v(phase_slot::Scale) != 0.0f)
        add(num(phase_slot::Scale), F2 / v(phase_slot::Scale), Term::Unit);
    if (Phase_Flags.ModS(p) != 0)
        for (int e = 0; e < Deriv_Entries; ++e) {
            const int s_e = Shift_Derivative_Slot(p, e);
            if (s_e > 0 && dD[e] != 0.0f) add(num(s_e), F2 * dD[e], Term::Bragg);
        }
    // For parameters that change the Bragg angle itself (cell, propagation vector, wavelength),
    // which also need rf.ln_LP. Pure shifts of the peak go through add instead.
    const auto add_bragg = [&](Slot_Parameter number, float coeff, Term term) {
        Add_Bragg_Term(st, number, coeff, term, rf.ln_LP, nref);
    };
    const float cm = lambda * lambda / 4.0f * Deg2 * F2 / (sin_t * cos_t);
    const profile::Metric_Terms mt = profile::Reflection_Metric_Terms(rs);
    for (int m = 0; m < 6; ++m) add_bragg(num(phase_slot::Cell_A + m), mt.mono[m] * cm, Term::Cell);
    if (ivk > 0) {
        for (int m = 1; m <= 3; ++m) {
            add_bragg(Kvec_Parameter(p, m, ivk), cm * mt.dk[m - 1], Term::Cell);
        }
    }
    // These factors mirror the formula for HG squared: tan^2 for U, tan for V, 1 for W and 1/cos^2
    // for GauSiz. A change to that formula must be repeated here and in dHG2_dP.
    add(num(ws), F2 * tan2, Term::Width_Sq);
    add(num(ws + 1), F2 * tan_t, Term::Width_Sq);
    add(num(ws + 2), F2, Term::Width_Sq);
    add(num(phase_slot::GauSiz), F2 / cos2, Term::Width_Sq);
    for (int i = 0; i < 15; ++i)
        add(num(phase_slot::Str1 + i), 0.5f * F2 * tan_t * dS[i], Term::Strain);
    add(num(phase_slot::LorStr), F2 * tan_t * root_S, Term::LorStr);
    add(num(phase_slot::X), F2, Term::Lorentz_X);
    add(num(phase_slot::Y), F2 / cos_t, Term::Lorentz);
    const int str = Phase_Flags.Str(p);
    if (Phase_Flags.Size_Model(p) != 0 || str == 2 || str == 3)
        for (int i = 0; i < 9; ++i)
            add(num(phase_slot::LorSiz + i), F2 / cos_t * dZ[i], Term::Lorentz);
    if (inside) {
        add(num(phase_slot::S_L), F2, Term::Axial_S);
        add(num(phase_slot::D_L), F2, Term::Axial_D);
    }
    // spn runs parallel to sp, so each entry must match the use of its value above: W, Lorentzian
    // width, shift, U, Y.
    add(spn[0], F2, Term::Width_Sq);
    add(spn[1], F2, Term::Lorentz);
    add(spn[2], F2, Term::Bragg);
    add(spn[3], F2 * tan2, Term::Width_Sq);
    add(spn[4], F2 / cos_t, Term::Lorentz);
    // Zero and the two displacements move T but not P, so the widths and asymmetry formed from P
    // do not follow them; hence a different term from the shifts above.
    add(profile::Global_Parameter(global_slot::Zero, pat), F2, Term::Position);
    add(profile::Global_Parameter(global_slot::SyCos, pat), F2 * c_T, Term::Position);
    add(profile::Global_Parameter(global_slot::SySin, pat), F2 * std::sin(Pr), Term::Position);
    // From Bragg's law, d(2theta)/d(lambda) = 2 tan theta / lambda: tan theta = 0.5 at 1.54 gives
    // 37.2 degrees per unit. Dividing by the first wavelength also suits reflections of the second
    // if the two keep a fixed ratio.
    add_bragg(profile::Global_Parameter(global_slot::Lambda, pat),
              F2 * Deg2 * tan_t / pb.Lambda(1, pat), Term::Bragg_Theta);
    if (inside) {
        add(num(phase_slot::Asy1), -F2 / tan_t, Term::Asym_A);
        add(num(phase_slot::Asy2), -F2 / tan_t, Term::Asym_B);
        add(num(phase_slot::Asy3), -F2 / tan_2t, Term::Asym_A);
        add(num(phase_slot::Asy4), -F2 / tan_2t, Term::Asym_B);
    }
    Store_Slot_Terms(slot, nref);
}

// Needs the covering reflections to have been prepared by Calc_Peaks_PV_Mode. It clears DERIV,
// adds each reflection's share, and leaves the background and normal equations to
// Finish_Fast_Point.
void Calc_Profile_PV_Mode(int& point, int pat, float x) {
    const auto& pb = Pattern_Block;
    const int nref = profile::Refined_Count();
    float* D = Parameter_Arrays.DERIV.data();
    std::fill(D, D + nref, 0.0f);
    Begin_Point(nref);
    Profile_Work.Point = x;
    const bool refining = std::abs(pb.Job(pat)) < 2 && nref > 0;
    float total = 0.0f;
    const int maxr = Dimensions.MaxREFLX;
    const auto [first, last] = Reflections_At_Point(point, pat);
    auto& w = Profile_Work;
    const int j0 = std::max(first, 1);
    int slot = profile::Overlap_Slot(j0);
    Fast_Slot(slot);
    // The slot advances in the loop header together with j, so that a skipped reflection cannot
    // put the two out of step.
    for (int j = j0; j <= std::min(last, maxr); ++j, slot = Next_Slot(slot)) {
        const Slot_Terms& st = Fast_Slot_Data[slot];
        // Slots are reused in a ring, so the one at hand may belong to another reflection or
        // pattern, or not have been filled for this one.
        if (st.refl != j || st.pat != pat) continue;
        const float H = st.H;
        if (!(H > 0.0f)) continue;
        if (!(st.low <= x && x <= st.high)) continue;
        // Subtracting T first keeps the digits, since x and T are close; the small remainder is
        // then taken off the difference.
        const float delta = (x - st.T) - st.T_Low, z = delta / H;
        // The work block is shared state, overwritten for every reflection. The profile call
        // leaves its derivatives there too, so Calc_Peak_Width_Derivs has to run before the next
        // pass.
        w.Phase = st.phase;
        w.FWHM = H;
        w.Delta = delta;
        w.Asym1 = st.a1;
        w.Asym2 = st.combined ? 0.0f : st.a2;
        w.Peak_Position = st.T;
        w.Eta_In_Use(st.phase, pat) = st.eta;
        w.Use_Asym = st.inside;
        w.Combined = st.combined;
        const Asym_Factor as = st.inside ? Calc_Asym_Factor(st, z) : Asym_Factor{};
        float P = 0.0f;
        Calc_Axial_Asym_Profile(st.eta, H, w.Asym1, w.Asym2, x, st.T, w.dP_dx0, w.dP_dH, w.dP_deta,
                                w.dP_dasym1, w.dP_dasym2, P, st.inside, st.combined, st.T_Low,
                                st.asym_order);
        // Leaves out st.I because the derivative coefficients bring their own F2. With A = 1, P =
        // 2, q_factor = 3 and I = 50, c is 6 and the sum grows by 300.
        const float c = as.A * P * st.q_factor;
        total += c * st.I;
        if (refining) Calc_Peak_Width_Derivs(pat, j, slot, c, P, as);
    }
    // Runs even when no reflection covers the point; total is then zero.
    Finish_Fast_Point(point, pat, x, total, refining);
}

}  // namespace engine
