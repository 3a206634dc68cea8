#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_factors.h"
#include "engine/io/run_io.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/tof_shapes.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_tof.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

using namespace profile;

constexpr float Eight_Ln2 = 5.5451775f;
constexpr float Fwhm_Per_Sigma = 2.35482f;  // sqrt(8 ln 2)
constexpr int Listing = 7;
constexpr int Deriv_Entries = 21;

using Coefficients = Slot_Coefficients<decltype(TOF_Slots), TOF_Slot_Terms, TOF_Sens>;

void fixed_width_line(const char* what, float value, int phase, float position, const char* fix) {
    if (Peak_Lines_Quiet) return;
    // A width beyond a float's range (a coefficient near its limit) is said to be so: the
    // listing shows no infinity.
    if (std::isfinite(value))
        quarnel::runtime::Write_Formatted_Whole(Listing, "(a,g12.4,a,i3,a,f12.3,a)", what, value,
                                                " for phase no. ", phase, " at TOF:", position,
                                                fix);
    else
        quarnel::runtime::Write_Formatted_Whole(Listing, "(a,a,a,i3,a,f12.3,a)", what,
                                                " beyond range", " for phase no. ", phase,
                                                " at TOF:", position, fix);
}

// Position, rise and decay constants of a reflection by the profile code, with what the
// coefficients and the sensitivities need of them.
struct TOF_Position {
    float stored = 0.0f;  // REFS Position: for codes 7, 9 and 13 without Zero and Dtt2
    float alpha = 0.0f, beta = 0.0f;
    float dT_dd = 0.0f, dalpha_dd = 0.0f, dbeta_dd = 0.0f;
    // Code 10: the crossover weight n, P = (Te - Tt) erfc'(u) / 2 and the two regimes, the
    // crossover values, the inverse constants' regimes and the constants' change with n.
    float n = 0.0f, P = 0.0f, Te = 0.0f, Tt = 0.0f, wc = 0.0f, xc = 0.0f;
    float alpha_n = 0.0f, beta_n = 0.0f;
    float ia = 0.0f;  // code 13: A0 + A1 lambda
    // The near position (without Zero and Dtt2) in single and in double precision.
    float near = 0.0f;
    double near_exact = 0.0;
};

float inverse_or_zero(float x) {
    return x != 0.0f ? 1.0f / x : 0.0f;
}

}  // namespace

void Calc_TOF_TCH_Derivs(float sigma2, float gamma, float H, float& dH_dHG, float& dH_dHL,
                         float& deta_dsigma2, float& deta_dHL, float& deta_dH) {
    dH_dHG = 1.0f;
    dH_dHL = deta_dsigma2 = deta_dHL = deta_dH = 0.0f;
    if (!(gamma > 0.001f) || !(H > 0.0f)) return;
    const float HG = std::sqrt(Eight_Ln2 * std::max(sigma2, 0.0f)), g = gamma, q = g / H;
    const float H4 = H * H * H * H;
    const float G2 = HG * HG, G3 = G2 * HG, G4 = G3 * HG;
    dH_dHG = 0.2f *
             (5.0f * G4 + 4.0f * 2.69269f * G3 * g + 3.0f * 2.42843f * G2 * g * g +
              2.0f * 4.47163f * HG * g * g * g + 0.07842f * g * g * g * g) /
             H4;
    dH_dHL = 0.2f *
             (2.69269f * G4 + 2.0f * 2.42843f * G3 * g + 3.0f * 4.47163f * G2 * g * g +
              4.0f * 0.07842f * HG * g * g * g + 5.0f * g * g * g * g) /
             H4;
    const float e1 = 1.36603f - 2.0f * 0.47719f * q + 3.0f * 0.11116f * q * q;
    deta_dH = -e1 * q / H;
    deta_dHL = e1 * (1.0f - q * dH_dHL) / H;
    deta_dsigma2 = HG > 0.0f ? -e1 * q * 2.7725887f * dH_dHG / (H * HG) : 0.0f;
}

namespace {

// What the stages of one reflection's time-of-flight peak set-up share.
struct TOF_Peak {
    int refl = 0, pat = 0, slot = 0, nref = 0;
    Reflection_Setup r;
    int p = 0, code = 0;  // the phase and its profile code
    bool irf = false;     // the pattern has a resolution file
    float s = 0.0f, d = 0.0f, d2 = 0.0f, bank = 0.0f, lambda = 0.0f, dtt1 = 0.0f, dtt2 = 0.0f;
    float layer = 0.0f;  // the width a layer phase adds
    // Strain, size and shift with their derivatives, and the strain's Gaussian FWHM.
    float S = 0.0f, Z = 0.0f, delta = 0.0f, hss = 0.0f;
    float dS[Deriv_Entries], dZ[Deriv_Entries], dD[Deriv_Entries];
    // The rise and decay constants of the epithermal and thermal regimes (codes above 7).
    float A0 = 0.0f, A1 = 0.0f, B0 = 0.0f, B1 = 0.0f, A0t = 0.0f, B0t = 0.0f, A1t = 0.0f,
          B1t = 0.0f;
    float sgn = 1.0f;  // the sign of a point's change by the position
    TOF_Position pos;
    Reformed_Factors rf;
    // The widths' terms in d and d^2, and the widths.
    float xi = 0.0f, sigma_1 = 0.0f, sigma_2 = 0.0f, gamma_1 = 0.0f, gamma_2 = 0.0f;
    float HL = 0.0f, H = 0.0f, eta = 0.0f;
    bool lorentz = false;
    float I = 0.0f;  // the intensity with the preferred orientation

    float v(int s) const { return Phase_Value(p, s, pat); }
    Slot_Parameter num(int s) const { return Phase_Parameter(p, s, pat); }
    float inst(const Member<float, 1>& m) const { return irf ? m(pat) : 0.0f; }
};

void Form_Layer_Broadening(TOF_Peak& k) {
    const int axis = Phase_Flags.Layer_Kind(k.p);
    if (axis < 1 || axis > 3) return;
    const quarnel::Vec3& x = k.r.x;
    const int o1 = axis == 1 ? 2 : 1, o2 = axis == 3 ? 2 : 3;
    if (std::lround(x(o1)) != 0 || std::lround(x(o2)) != 0) {
        const float pm = Phase_Flags.Phase_Cell(k.p).Rec_Lengths(axis);
        k.layer = k.dtt1 * k.d2 * (x(axis) * pm * pm * k.d);
    }
}

void Form_Broadening_Models(TOF_Peak& k) {
    const Reflection_Setup& r = k.r;
    k.S = STRAIN(k.pat, k.refl, r.x, k.p, k.s, r.G, k.dS);
    k.Z = Calc_Size_Broadening(k.pat, k.refl, 1, r.x, k.p, k.s, r.G, k.dZ);
    k.delta = Calc_Aniso_Shift(k.pat, k.refl, 1, r.x, k.p, k.d, k.s, r.G, k.dD);
    k.hss = Fwhm_Per_Sigma * std::sqrt(std::fabs(k.S));
    Overlap_Arrays.HSS(k.slot) = k.hss;
}

void Form_Decay_Constants(TOF_Peak& k) {
    const auto& res = Instrument_Resolution;
    const bool decay = k.code > 7;
    const auto decay_value = [&](const Member<float, 1>& m, int s) {
        return decay ? k.inst(m) + k.v(s) : 0.0f;
    };
    k.A0 = decay_value(res.Alpha0_i, 14), k.A1 = decay_value(res.Alpha1_i, 36);
    k.B0 = decay_value(res.Beta0_i, 35), k.B1 = decay_value(res.Beta1_i, 37);
    k.A0t = decay_value(res.Alpha0t_i, 60), k.B0t = decay_value(res.Beta0t_i, 61);
    k.A1t = decay_value(res.Alpha1t_i, 62), k.B1t = decay_value(res.Beta1t_i, 63);
    k.sgn = k.code == 7 ? 1.0f : -1.0f;
}

// The position, rise and decay constants by the profile code, with their changes by d, and the
// factors at the present place.
void Form_Position(TOF_Peak& k) {
    const auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const auto& res = Instrument_Resolution;
    const int pat = k.pat, refl = k.refl;
    const float d = k.d, d2 = k.d2, dtt1 = k.dtt1, dtt2 = k.dtt2;
    const float A0 = k.A0, A1 = k.A1, B0 = k.B0, B1 = k.B1;
    const float sp_shift = k.r.sp[2];
    TOF_Position& pos = k.pos;
    const float dtt1t = pb.Dtt1t_Total(pat), dtt2t = pb.Dtt2t_Total(pat);
    Thermal_TOF_Position th{};
    if (k.code == 10) {
        pos.wc = Global_Value(global_slot::Wcross, pat) + k.inst(res.wcross_i);
        pos.xc = Global_Value(global_slot::Xcross, pat) + k.inst(res.xcross_i);
        th = Calc_Thermal_TOF_Position(d, Global_Value(global_slot::Zero, pat) + k.inst(res.Zero_i),
                                       dtt1,
                                       Global_Value(global_slot::Ztherm, pat) + k.inst(res.Zerot_i),
                                       dtt1t, dtt2t, pos.xc, pos.wc);
    }
    // The intensity factor's correction takes the base position the list's set-up takes.
    k.rf = Reform_TOF_Factors(refl, pat, k.p, d, k.code == 10 ? th.T : dtt1 * d, k.nref > 0);
    const Reformed_Factors& rf = k.rf;
    const float alfi = ra.ALFI(refl, pat), beti = ra.BETI(refl, pat);
    const float near_position = k.delta + ra.SL_I(refl, pat) + sp_shift + dtt1 * d;
    pos.near = near_position;
    pos.near_exact = static_cast<double>(k.delta) + ra.SL_I(refl, pat) + sp_shift +
                     double(dtt1) / std::sqrt(k.r.s_exact);
    switch (k.code) {
        case 10: {
            const float u = pos.wc * (pos.xc - 1.0f / d);
            const float n = pos.n = th.n;
            pos.Te = th.Te;
            pos.Tt = th.Tt;
            pos.stored = sp_shift + th.T;
            pos.P = 0.5f * (pos.Te - pos.Tt) * Calc_Erfc_Deriv(u);
            const float ea = A0 + A1 * d, ta = k.A0t - k.A1t / d;
            const float eb = B0 + B1 * d, tb = k.B0t - k.B1t / d;
            pos.alpha = inverse_or_zero(n * ea + (1.0f - n) * ta);
            pos.beta = inverse_or_zero(n * eb + (1.0f - n) * tb);
            const float a2 = pos.alpha * pos.alpha, b2 = pos.beta * pos.beta;
            const float dn_dd = 0.5f * Calc_Erfc_Deriv(u) * pos.wc / d2;
            pos.dT_dd = n * dtt1 + (1.0f - n) * (dtt1t + dtt2t / d2) + (pos.Te - pos.Tt) * dn_dd;
            pos.alpha_n = -a2 * (ea - ta);
            pos.beta_n = -b2 * (eb - tb);
            pos.dalpha_dd = -a2 * (n * A1 + (1.0f - n) * k.A1t / d2) + pos.alpha_n * dn_dd;
            pos.dbeta_dd = -b2 * (n * B1 + (1.0f - n) * k.B1t / d2) + pos.beta_n * dn_dd;
            break;
        }
        case 9:
            pos.stored = near_position;
            pos.alpha = A0 + alfi + A1 / d;
            pos.beta = B0 + beti + B1 / (d2 * d2);
            pos.dT_dd = dtt1 + 2.0f * dtt2 * d + rf.slope.SL;
            pos.dalpha_dd = -A1 / d2 + rf.slope.ALFI;
            pos.dbeta_dd = -4.0f * B1 / (d2 * d2 * d) + rf.slope.BETI;
            break;
        case 13:
            pos.stored = near_position;
            pos.ia = A0 + A1 * k.lambda;
            pos.alpha = inverse_or_zero(pos.ia) + alfi;
            pos.beta = inverse_or_zero(B0) + beti;
            pos.dT_dd = dtt1 + 2.0f * dtt2 * d + rf.slope.SL;
            pos.dalpha_dd = -A1 * k.bank * inverse_or_zero(pos.ia * pos.ia) + rf.slope.ALFI;
            pos.dbeta_dd = rf.slope.BETI;
            break;
        default:  // 7
            pos.stored = near_position;
            pos.dT_dd = dtt1 + 2.0f * dtt2 * d + rf.slope.SL;
            break;
    }
}

// The Gaussian variance and the Lorentzian width (each fixed at 1e-10 below 0), the total
// width and mixing, and the reflection's columns.
void Form_Peak_Widths(TOF_Peak& k, TOF_Slot_Terms& st, int& flag_gauss, int& flag_lorentz) {
    auto& ra = Reflection_Arrays;
    const auto& res = Instrument_Resolution;
    const int refl = k.refl, pat = k.pat, p = k.p;
    const float d = k.d, d2 = k.d2, S = k.S;
    const Reflection_Setup& r = k.r;
    k.xi = k.v(phase_slot::LorStr);
    const float xi = k.xi, lstr = k.v(phase_slot::LStr), z1 = k.v(phase_slot::Z1);
    const float sig2 = k.inst(res.Sig2_i) + k.v(phase_slot::Sig_2),
                sig1 = k.inst(res.Sig1_i) + k.v(phase_slot::Sig_1);
    const float sig0 = k.inst(res.Sig0_i) + k.v(phase_slot::Sig_0);
    const float gam2 = k.inst(res.Gamma2_i) + k.v(phase_slot::Gam_2),
                gam1 = k.inst(res.Gamma1_i) + k.v(phase_slot::Gam_1);
    const float gam0 = k.inst(res.Gamma0_i) + k.v(phase_slot::Gam_0);
    const float g3 = r.sp[3], g4 = r.sp[4];
    k.gamma_1 = gam1 + lstr + xi * k.hss, k.gamma_2 = gam2 + k.Z + g4;
    const float gamma = r.sp[1] + gam0 + k.gamma_1 * d + k.gamma_2 * d2 + ra.CCI(refl, pat);
    k.sigma_1 = g3 + sig1 + (1.0f - xi) * (1.0f - xi) * S, k.sigma_2 = sig2 + z1;
    const float sigma2 = r.sp[0] + ra.GGI(refl, pat) + sig0 + k.layer * k.layer / Eight_Ln2 +
                         k.sigma_1 * d2 + k.sigma_2 * d2 * d2;

    st.sigma2_fixed = !(sigma2 >= 0.0f);
    if (!st.sigma2_fixed) {
        ra.HALFG(refl, pat) = sigma2;
    } else {
        fixed_width_line(" => Square of Gaussian-FWHM <0 :", sigma2, p, k.pos.stored,
                         " Fixing to HG=1.0e-10");
        flag_gauss = -1;
        ra.HALFG(refl, pat) = 1.0e-10f;
    }
    st.gamma_fixed = !(gamma >= 0.0f);
    if (!st.gamma_fixed) {
        ra.HALFL(refl, pat) = gamma;
    } else {
        fixed_width_line(" => Lorentzian-FWHM <0 :", gamma, p, k.pos.stored,
                         " Fixing to HL=1.0e-10");
        flag_lorentz = -1;
        ra.HALFL(refl, pat) = 1.0e-10f;
    }
    const float HG = Fwhm_Per_Sigma * std::sqrt(ra.HALFG(refl, pat));
    k.HL = ra.HALFL(refl, pat);
    // The variance goes as Sig-2 d^4 + Sig-1 d^2 + Sig-0, the Lorentzian width as Gam-2 d^2 +
    // Gam-1 d + Gam-0: the phase's own terms the cycles may look across the floor with.
    if (st.sigma2_fixed) {
        Floored_Width w{pat, p, false, sigma2, k.HL, Fwhm_Per_Sigma};
        w.Add_Term(phase_slot::Sig_2, d2 * d2);
        w.Add_Term(phase_slot::Sig_1, d2);
        w.Add_Term(phase_slot::Sig_0, 1.0f);
        Note_Floored_Width(w);
    }
    if (st.gamma_fixed) {
        Floored_Width w{pat, p, true, gamma, HG};
        w.Add_Term(phase_slot::Gam_2, d2);
        w.Add_Term(phase_slot::Gam_1, d);
        w.Add_Term(phase_slot::Gam_0, 1.0f);
        Note_Floored_Width(w);
    }
    k.H = HG, k.eta = 0.0f;
    k.lorentz = k.HL > 0.001f;
    if (k.lorentz) Calc_TCH_Width_Eta(HG, k.HL, k.H, k.eta);
    ra.GAM(refl, pat) = k.eta;
    ra.REFS(refl, refs_column::profile::FWHM, pat) = k.H;
    ra.REFS(refl, refs_column::profile::Position, pat) = k.pos.stored;
    ra.REFS(refl, refs_column::profile::D_Spacing, pat) = d;
    ra.REFS(refl, refs_column::profile::Alpha, pat) = k.pos.alpha;
    ra.REFS(refl, refs_column::profile::Beta, pat) = k.pos.beta;
}

void Form_Intensity(TOF_Peak& k) {
    const Reflection_Setup& r = k.r;
    float value = Reflection_Structure_Value(k.pat, k.refl, r, k.s / 4.0f);
    Reflection_Arrays.FF(k.refl, k.pat) = value;
    Calc_PO_Correction_TOF(k.pat, k.p, k.refl, k.s, k.s / 4.0f, r.x, r.G, value,
                           k.nref > 0 ? 1 : 0);
    k.I = value;
}

// What the points of the reflection's window share.
void Keep_Point_Terms(const TOF_Peak& k, TOF_Slot_Terms& st) {
    const auto& res = Instrument_Resolution;
    const int pat = k.pat;
    const float d = k.d, d2 = k.d2;
    const TOF_Position& pos = k.pos;
    st.pat = pat;
    st.phase = k.p;
    st.code = k.code;
    st.T = k.code == 10 ? pos.stored
                        : Global_Value(global_slot::Zero, pat) + k.inst(res.Zero_i) + pos.stored +
                              k.dtt2 * d2;
    // The position in double precision where it is the near one (not the epithermal-thermal
    // crossover of code 10): flight times of some thousands of microseconds take their last place
    // in thousandths of one, which the peak's flanks would turn into steps of the sum.
    const double T_exact = k.code != 10 && pos.stored == pos.near
                               ? static_cast<double>(Global_Value(global_slot::Zero, pat)) +
                                     k.inst(res.Zero_i) + pos.near_exact + double(k.dtt2) * d2
                               : double(st.T);
    const Kept_Peak_Position position = Keep_Peak_Position(k.refl, pat, T_exact);
    st.T = position.T, st.T_Low = position.T_Low;
    st.d = d;
    st.sigma2 = Reflection_Arrays.HALFG(k.refl, pat);
    st.gamma = k.HL;
    st.H = k.H;
    st.eta = k.eta;
    st.alpha = pos.alpha;
    st.beta = pos.beta;
    st.kappa = k.inst(res.Beta1_i) + k.v(phase_slot::Beta1);
    st.bank = k.bank;
    st.lorentz = k.lorentz;
    float deta_dsigma2 = 0.0f, deta_dH = 0.0f;
    Calc_TOF_TCH_Derivs(st.sigma2, k.HL, k.H, st.dH_dHG, st.dH_dHL, deta_dsigma2, st.deta_dHL,
                        deta_dH);
    st.deta_dHG = deta_dH * st.dH_dHG;
    st.hss = k.hss;
    st.S = k.S;
    st.strain_sign = k.S < 0.0f ? -1.0f : 1.0f;
    st.lor_str = k.xi;
    // Per unit of the position's coefficient through d (the cell) and through n (code 10).
    const float per_T = pos.dT_dd != 0.0f ? k.sgn / pos.dT_dd : 0.0f;
    st.d_sigma2 = per_T * (2.0f * k.sigma_1 * d + 4.0f * k.sigma_2 * d2 * d +
                           6.0f * k.layer * k.layer / (Eight_Ln2 * d) + k.rf.slope.GGI);
    st.d_gamma = per_T * (k.gamma_1 + 2.0f * k.gamma_2 * d + k.rf.slope.CCI);
    st.d_alpha = per_T * pos.dalpha_dd;
    st.d_beta = per_T * pos.dbeta_dd;
    // The Ikeda-Carpenter weights depend on kappa lambda^2 alone.
    st.d_kappa = k.code == 13 ? per_T * 2.0f * st.kappa / d : 0.0f;
    const float per_n = pos.Te != pos.Tt ? k.sgn / (pos.Te - pos.Tt) : 0.0f;
    st.n_alpha = per_n * pos.alpha_n;
    st.n_beta = per_n * pos.beta_n;
    st.I = k.I;
    st.q_factor = Reflection_Arrays.REFS(k.refl, refs_column::profile::Intensity_Factor, pat) *
                  k.v(phase_slot::Scale);
    st.refl = k.refl;
}

// The coefficients of the scale, the position's terms, the rise and decay constants, a special
// reflection's terms and the shift.
void Add_Position_Coefficients(const TOF_Peak& k, const Coefficients& add) {
    const int pat = k.pat, code = k.code, nref = k.nref;
    const float I = k.I, d = k.d, d2 = k.d2;
    const TOF_Position& pos = k.pos;
    const Reformed_Factors& rf = k.rf;
    if (k.v(phase_slot::Scale) != 0.0f)
        Add_Derivative(k.num(phase_slot::Scale), I / k.v(phase_slot::Scale), nref);
    const float sI = k.sgn * I;
    const float n = pos.n;
    using S_ = TOF_Sens;
    // The intensity factor's correction follows its abscissa t (the base position) wherever a
    // parameter moves it; the point takes that part as it is.
    const auto by_t = [&](Slot_Parameter number, float dt_dp) {
        if (rf.ln_LP_t != 0.0f) Add_Derivative(number, I * rf.ln_LP_t * dt_dp, nref);
    };
    if (code == 10) {
        by_t(Global_Parameter(global_slot::Zero, pat), n);
        by_t(Global_Parameter(global_slot::Dtt1, pat), n * d);
        by_t(Global_Parameter(global_slot::Ztherm, pat), 1.0f - n);
        by_t(Global_Parameter(global_slot::Dtt1t, pat), (1.0f - n) * d);
        by_t(Global_Parameter(global_slot::Dtt2t, pat), -(1.0f - n) / d);
        by_t(Global_Parameter(global_slot::Xcross, pat), pos.wc * pos.P);
        by_t(Global_Parameter(global_slot::Wcross, pat), (pos.xc - 1.0f / d) * pos.P);
    } else {
        by_t(Global_Parameter(global_slot::Dtt1, pat), d);
    }
    if (code == 10) {
        add.add(Global_Parameter(global_slot::Zero, pat), sI * n, S_::Position);
        add.add(Global_Parameter(global_slot::Dtt1, pat), sI * n * d, S_::Position);
        add.add(Global_Parameter(global_slot::Ztherm, pat), sI * (1.0f - n), S_::Position);
        add.add(Global_Parameter(global_slot::Dtt1t, pat), sI * (1.0f - n) * d, S_::Position);
        add.add(Global_Parameter(global_slot::Dtt2t, pat), -sI * (1.0f - n) / d, S_::Position);
        add.add(Global_Parameter(global_slot::Xcross, pat), sI * pos.wc * pos.P, S_::Crossover);
        add.add(Global_Parameter(global_slot::Wcross, pat), sI * (pos.xc - 1.0f / d) * pos.P,
                S_::Crossover);
    } else {
        add.add(Global_Parameter(global_slot::Zero, pat), sI, S_::Position);
        add.add(Global_Parameter(global_slot::Dtt1, pat), sI * d, S_::Position);
        add.add(Global_Parameter(global_slot::Dtt2, pat), sI * d2, S_::Position);
    }
    const float a2 = pos.alpha * pos.alpha, b2 = pos.beta * pos.beta;
    switch (code) {
        case 9:
            add.add(k.num(phase_slot::Alpha0), I, S_::Alpha);
            add.add(k.num(phase_slot::Alpha1), I / d, S_::Alpha);
            add.add(k.num(phase_slot::Beta0), I, S_::Beta);
            add.add(k.num(phase_slot::Beta1), I / (d2 * d2), S_::Beta);
            break;
        case 13: {
            // The constants without their per-reflection parts.
            const float ia2 = inverse_or_zero(pos.ia * pos.ia);
            add.add(k.num(phase_slot::Alpha0), -I * ia2, S_::Alpha);
            add.add(k.num(phase_slot::Alpha1), -I * k.lambda * ia2, S_::Alpha);
            add.add(k.num(phase_slot::Beta0), -I * inverse_or_zero(k.B0 * k.B0), S_::Beta);
            add.add(k.num(phase_slot::Beta1), I, S_::Kappa);
            break;
        }
        case 10:
            add.add(k.num(phase_slot::Alpha0), -I * n * a2, S_::Alpha);
            add.add(k.num(phase_slot::Alpha1), -I * n * d * a2, S_::Alpha);
            add.add(k.num(phase_slot::Beta0), -I * n * b2, S_::Beta);
            add.add(k.num(phase_slot::Beta1), -I * n * d * b2, S_::Beta);
            add.add(k.num(phase_slot::Alph0t), -I * (1.0f - n) * a2, S_::Alpha);
            add.add(k.num(phase_slot::Alph1t), I * (1.0f - n) * a2 / d, S_::Alpha);
            add.add(k.num(phase_slot::Beta0t), -I * (1.0f - n) * b2, S_::Beta);
            add.add(k.num(phase_slot::Beta1t), I * (1.0f - n) * b2 / d, S_::Beta);
            break;
        default:
            break;
    }
    const Slot_Parameter* spn = k.r.spn;
    add.add(spn[0], I, S_::Width_Sq);
    add.add(spn[1], I, S_::Lorentz);
    add.add(spn[2], sI, S_::Position);
    add.add(spn[3], I * d2, S_::Width_Sq);
    add.add(spn[4], I * d2, S_::Lorentz);
    // The shift enters the position of every code but 10.
    if (Phase_Flags.ModS(k.p) != 0 && code != 10)
        for (int e = 0; e < Deriv_Entries; ++e) {
            const int s_e = Shift_Derivative_Slot(k.p, e);
            if (s_e > 0 && k.dD[e] != 0.0f) add.add(k.num(s_e), sI * k.dD[e], S_::Position);
        }
}

// The coefficients of the cell (and the propagation vector) and of the widths.
void Add_Cell_And_Width_Coefficients(const TOF_Peak& k, const Coefficients& add) {
    const int p = k.p, nref = k.nref;
    const float I = k.I, d = k.d, d2 = k.d2;
    const TOF_Position& pos = k.pos;
    const Reformed_Factors& rf = k.rf;
    const Reflection_Setup& r = k.r;
    using S_ = TOF_Sens;
    const float sI = k.sgn * I;
    // The position through 1/d^2: sgn I dT/d(1/d^2); and the intensity factor's change through
    // d (with its correction's abscissa), which the point takes as it is.
    const float Gc = -0.5f * sI * pos.dT_dd * d2 * d;
    const float dt_dd = k.code == 10 ? pos.dT_dd : k.dtt1;
    const float Gi = -0.5f * I * (rf.ln_LP + rf.ln_LP_t * dt_dd) * d2 * d;
    const Metric_Terms mt = Reflection_Metric_Terms(r);
    for (int m = 0; m < 6; ++m) {
        add.add(k.num(phase_slot::Cell_A + m), Gc * mt.mono[m], S_::Cell);
        Add_Derivative(k.num(phase_slot::Cell_A + m), Gi * mt.mono[m], nref);
    }
    if (r.ivk > 0)
        for (int m = 1; m <= 3; ++m) {
            const Slot_Parameter number = Kvec_Parameter(p, m, r.ivk);
            add.add(number, Gc * mt.dk[m - 1], S_::Cell);
            Add_Derivative(number, Gi * mt.dk[m - 1], nref);
        }
    add.add(k.num(phase_slot::Sig_2), I * d2 * d2, S_::Width_Sq);
    add.add(k.num(phase_slot::Sig_1), I * d2, S_::Width_Sq);
    add.add(k.num(phase_slot::Sig_0), I, S_::Width_Sq);
    add.add(k.num(phase_slot::Z1), I * d2 * d2, S_::Width_Sq);
    for (int i = 0; i < 15; ++i) add.add(k.num(phase_slot::Str1 + i), I * d * k.dS[i], S_::Strain);
    add.add(k.num(phase_slot::LorStr), I * d, S_::LorStr);
    add.add(k.num(phase_slot::LStr), I * d, S_::Lorentz);
    add.add(k.num(phase_slot::Gam_2), I * d2, S_::Lorentz);
    add.add(k.num(phase_slot::Gam_1), I * d, S_::Lorentz);
    add.add(k.num(phase_slot::Gam_0), I, S_::Lorentz);
    for (int i = 0; i < 9; ++i) add.add(k.num(phase_slot::Z0 + i), I * d2 * k.dZ[i], S_::Lorentz);
}

}  // namespace

void Calc_TOF_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz) {
    const auto& pb = Pattern_Block;
    TOF_Peak k;
    k.refl = refl, k.pat = pat;
    k.nref = Refined_Count();
    k.slot = Overlap_Slot(refl);
    TOF_Slot_Terms& st = Open_Peak_Slot(TOF_Slots.terms(k.slot));

    if (!Setup_Reflection(refl, pat, k.r)) return;
    k.p = k.r.phase;
    k.code = pb.Phase_Npr(k.p, pat);
    if (k.code != 7 && k.code != 9 && k.code != 10 && k.code != 13)
        Show_Stop_Warning(" Illegal profile function request", 1);
    // The origin of reciprocal space has no d-spacing.
    if (!(k.r.s > 0.0f) || !std::isfinite(k.r.s)) return;
    k.irf = pb.Res(pat) != 0;
    k.s = k.r.s, k.d = 1.0f / std::sqrt(k.s), k.d2 = k.d * k.d;
    k.bank = Global_Value(global_slot::TOF_2Theta, pat), k.lambda = k.bank * k.d;
    k.dtt1 = pb.Dtt1_Total(pat), k.dtt2 = pb.Dtt2_Total(pat);

    Form_Layer_Broadening(k);
    Form_Broadening_Models(k);
    Form_Decay_Constants(k);
    Form_Position(k);
    Form_Peak_Widths(k, st, flag_gauss, flag_lorentz);
    Form_Intensity(k);
    Keep_Point_Terms(k, st);
    if (k.nref == 0) return;

    const Coefficients add{TOF_Slots, st, k.nref};
    Add_Position_Coefficients(k, add);
    Add_Cell_And_Width_Coefficients(k, add);
    const auto& deriv = Parameter_Arrays.DERIV;
    float* kept = CW_Slot_Coeffs(k.slot, k.nref);
    for (int q = 1; q <= k.nref; ++q) Overlap_Arrays.DERSTO(q, k.slot) = kept[q - 1] = deriv(q);
}

}  // namespace engine
