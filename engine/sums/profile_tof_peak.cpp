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
    quarnel::runtime::Write_Formatted(Listing, "(a,g12.4,a,i3,a,f12.3,a)", what, value,
                                      " for phase no. ", phase, " at TOF:", position, fix);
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

void Calc_TOF_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz) {
    auto& ra = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    const auto& pb = Pattern_Block;
    const auto& res = Instrument_Resolution;
    auto& deriv = Parameter_Arrays.DERIV;
    const int nref = Refined_Count();
    const int slot = Overlap_Slot(refl);
    TOF_Slot_Terms& st = Open_Peak_Slot(TOF_Slots.terms(slot));

    Reflection_Setup r;
    if (!Setup_Reflection(refl, pat, r)) return;
    const int p = r.phase;
    const int code = pb.Phase_Npr(p, pat);
    if (code != 7 && code != 9 && code != 10 && code != 13)
        Show_Stop_Warning(" Illegal profile function request", 1);
    // The origin of reciprocal space has no d-spacing.
    if (!(r.s > 0.0f) || !std::isfinite(r.s)) return;
    const auto v = [&](int s) { return Phase_Value(p, s, pat); };
    const auto num = [&](int s) { return Phase_Number(p, s, pat); };
    const bool irf = pb.Res(pat) != 0;
    const auto inst = [irf, pat](const Member<float, 1>& m) { return irf ? m(pat) : 0.0f; };

    const float s = r.s, d = 1.0f / std::sqrt(s), d2 = d * d;
    const float bank = Global_Value(global_slot::TOF_2Theta, pat), lambda = bank * d;
    const float dtt1 = pb.Dtt1_Total(pat), dtt2 = pb.Dtt2_Total(pat);
    const quarnel::Vec3& x = r.x;

    float layer = 0.0f;
    const int axis = Phase_Flags.Layer_Kind(p);
    if (axis >= 1 && axis <= 3) {
        const int o1 = axis == 1 ? 2 : 1, o2 = axis == 3 ? 2 : 3;
        if (std::lround(x(o1)) != 0 || std::lround(x(o2)) != 0) {
            const float pm = Phase_Flags.Phase_Cell(p).Rec_Lengths(axis);
            layer = dtt1 * d2 * (x(axis) * pm * pm * d);
        }
    }

    float dS[Deriv_Entries], dZ[Deriv_Entries], dD[Deriv_Entries];
    const float S = STRAIN(pat, refl, x, p, s, r.G, dS);
    const float Z = Calc_Size_Broadening(pat, refl, 1, x, p, s, r.G, dZ);
    const float delta = Calc_Aniso_Shift(pat, refl, 1, x, p, d, s, r.G, dD);
    const float hss = Fwhm_Per_Sigma * std::sqrt(std::fabs(S));
    ov.HSS(slot) = hss;

    const bool decay = code > 7;
    const auto decay_value = [&](const Member<float, 1>& m, int s) {
        return decay ? inst(m) + v(s) : 0.0f;
    };
    const float A0 = decay_value(res.Alpha0_i, 14), A1 = decay_value(res.Alpha1_i, 36);
    const float B0 = decay_value(res.Beta0_i, 35), B1 = decay_value(res.Beta1_i, 37);
    const float A0t = decay_value(res.Alpha0t_i, 60), B0t = decay_value(res.Beta0t_i, 61);
    const float A1t = decay_value(res.Alpha1t_i, 62), B1t = decay_value(res.Beta1t_i, 63);
    const float sp_shift = r.sp[2];
    const float sgn = code == 7 ? 1.0f : -1.0f;

    TOF_Position pos;
    const float dtt1t = pb.Dtt1t_Total(pat), dtt2t = pb.Dtt2t_Total(pat);
    Thermal_TOF_Position th{};
    if (code == 10) {
        pos.wc = Global_Value(global_slot::Wcross, pat) + inst(res.wcross_i);
        pos.xc = Global_Value(global_slot::Xcross, pat) + inst(res.xcross_i);
        th = Calc_Thermal_TOF_Position(d, Global_Value(global_slot::Zero, pat) + inst(res.Zero_i),
                                       dtt1,
                                       Global_Value(global_slot::Ztherm, pat) + inst(res.Zerot_i),
                                       dtt1t, dtt2t, pos.xc, pos.wc);
    }
    // The intensity factor's correction takes the base position the list's set-up takes.
    const Reformed_Factors rf =
        Reform_TOF_Factors(refl, pat, p, d, code == 10 ? th.T : dtt1 * d, nref > 0);
    const float alfi = ra.ALFI(refl, pat), beti = ra.BETI(refl, pat);
    const float near_position = delta + ra.SL_I(refl, pat) + sp_shift + dtt1 * d;
    switch (code) {
        case 10: {
            const float u = pos.wc * (pos.xc - 1.0f / d);
            const float n = pos.n = th.n;
            pos.Te = th.Te;
            pos.Tt = th.Tt;
            pos.stored = sp_shift + th.T;
            pos.P = 0.5f * (pos.Te - pos.Tt) * Calc_Erfc_Deriv(u);
            const float ea = A0 + A1 * d, ta = A0t - A1t / d;
            const float eb = B0 + B1 * d, tb = B0t - B1t / d;
            pos.alpha = inverse_or_zero(n * ea + (1.0f - n) * ta);
            pos.beta = inverse_or_zero(n * eb + (1.0f - n) * tb);
            const float a2 = pos.alpha * pos.alpha, b2 = pos.beta * pos.beta;
            const float dn_dd = 0.5f * Calc_Erfc_Deriv(u) * pos.wc / d2;
            pos.dT_dd = n * dtt1 + (1.0f - n) * (dtt1t + dtt2t / d2) + (pos.Te - pos.Tt) * dn_dd;
            pos.alpha_n = -a2 * (ea - ta);
            pos.beta_n = -b2 * (eb - tb);
            pos.dalpha_dd = -a2 * (n * A1 + (1.0f - n) * A1t / d2) + pos.alpha_n * dn_dd;
            pos.dbeta_dd = -b2 * (n * B1 + (1.0f - n) * B1t / d2) + pos.beta_n * dn_dd;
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
            pos.ia = A0 + A1 * lambda;
            pos.alpha = inverse_or_zero(pos.ia) + alfi;
            pos.beta = inverse_or_zero(B0) + beti;
            pos.dT_dd = dtt1 + 2.0f * dtt2 * d + rf.slope.SL;
            pos.dalpha_dd = -A1 * bank * inverse_or_zero(pos.ia * pos.ia) + rf.slope.ALFI;
            pos.dbeta_dd = rf.slope.BETI;
            break;
        default:  // 7
            pos.stored = near_position;
            pos.dT_dd = dtt1 + 2.0f * dtt2 * d + rf.slope.SL;
            break;
    }

    const float xi = v(phase_slot::LorStr), lstr = v(phase_slot::LStr), z1 = v(phase_slot::Z1);
    const float sig2 = inst(res.Sig2_i) + v(phase_slot::Sig_2),
                sig1 = inst(res.Sig1_i) + v(phase_slot::Sig_1);
    const float sig0 = inst(res.Sig0_i) + v(phase_slot::Sig_0);
    const float gam2 = inst(res.Gamma2_i) + v(phase_slot::Gam_2),
                gam1 = inst(res.Gamma1_i) + v(phase_slot::Gam_1);
    const float gam0 = inst(res.Gamma0_i) + v(phase_slot::Gam_0);
    const float g3 = r.sp[3], g4 = r.sp[4];
    const float gamma_1 = gam1 + lstr + xi * hss, gamma_2 = gam2 + Z + g4;
    const float gamma = r.sp[1] + gam0 + gamma_1 * d + gamma_2 * d2 + ra.CCI(refl, pat);
    const float sigma_1 = g3 + sig1 + (1.0f - xi) * (1.0f - xi) * S, sigma_2 = sig2 + z1;
    const float sigma2 = r.sp[0] + ra.GGI(refl, pat) + sig0 + layer * layer / Eight_Ln2 +
                         sigma_1 * d2 + sigma_2 * d2 * d2;

    st.sigma2_fixed = !(sigma2 >= 0.0f);
    if (!st.sigma2_fixed) {
        ra.HALFG(refl, pat) = sigma2;
    } else {
        fixed_width_line(" => Square of Gaussian-FWHM <0 :", sigma2, p, pos.stored,
                         " Fixing to HG=1.0e-10");
        flag_gauss = -1;
        ra.HALFG(refl, pat) = 1.0e-10f;
    }
    st.gamma_fixed = !(gamma >= 0.0f);
    if (!st.gamma_fixed) {
        ra.HALFL(refl, pat) = gamma;
    } else {
        fixed_width_line(" => Lorentzian-FWHM <0 :", gamma, p, pos.stored, " Fixing to HL=1.0e-10");
        flag_lorentz = -1;
        ra.HALFL(refl, pat) = 1.0e-10f;
    }
    const float HG = Fwhm_Per_Sigma * std::sqrt(ra.HALFG(refl, pat));
    const float HL = ra.HALFL(refl, pat);
    float H = HG, eta = 0.0f;
    const bool lorentz = HL > 0.001f;
    if (lorentz) Calc_TCH_Width_Eta(HG, HL, H, eta);
    ra.GAM(refl, pat) = eta;
    ra.REFS(refl, refs_column::profile::FWHM, pat) = H;
    ra.REFS(refl, refs_column::profile::Position, pat) = pos.stored;
    ra.REFS(refl, refs_column::profile::D_Spacing, pat) = d;
    ra.REFS(refl, refs_column::profile::Alpha, pat) = pos.alpha;
    ra.REFS(refl, refs_column::profile::Beta, pat) = pos.beta;

    float value = Reflection_Structure_Value(pat, refl, r, s / 4.0f);
    ra.FF(refl, pat) = value;
    Calc_PO_Correction_TOF(pat, p, refl, s, s / 4.0f, x, r.G, value, nref > 0 ? 1 : 0);
    const float I = value;

    // What the points of the reflection's window share.
    st.pat = pat;
    st.phase = p;
    st.code = code;
    st.T = code == 10
               ? pos.stored
               : Global_Value(global_slot::Zero, pat) + inst(res.Zero_i) + pos.stored + dtt2 * d2;
    st.d = d;
    st.sigma2 = ra.HALFG(refl, pat);
    st.gamma = HL;
    st.H = H;
    st.eta = eta;
    st.alpha = pos.alpha;
    st.beta = pos.beta;
    st.kappa = inst(res.Beta1_i) + v(phase_slot::Beta1);
    st.bank = bank;
    st.lorentz = lorentz;
    float deta_dsigma2 = 0.0f, deta_dH = 0.0f;
    Calc_TOF_TCH_Derivs(st.sigma2, HL, H, st.dH_dHG, st.dH_dHL, deta_dsigma2, st.deta_dHL, deta_dH);
    st.deta_dHG = deta_dH * st.dH_dHG;
    st.hss = hss;
    st.S = S;
    st.strain_sign = S < 0.0f ? -1.0f : 1.0f;
    st.lor_str = xi;
    // Per unit of the position's coefficient through d (the cell) and through n (code 10).
    const float per_T = pos.dT_dd != 0.0f ? sgn / pos.dT_dd : 0.0f;
    st.d_sigma2 = per_T * (2.0f * sigma_1 * d + 4.0f * sigma_2 * d2 * d +
                           6.0f * layer * layer / (Eight_Ln2 * d) + rf.slope.GGI);
    st.d_gamma = per_T * (gamma_1 + 2.0f * gamma_2 * d + rf.slope.CCI);
    st.d_alpha = per_T * pos.dalpha_dd;
    st.d_beta = per_T * pos.dbeta_dd;
    // The Ikeda-Carpenter weights depend on kappa lambda^2 alone.
    st.d_kappa = code == 13 ? per_T * 2.0f * st.kappa / d : 0.0f;
    const float per_n = pos.Te != pos.Tt ? sgn / (pos.Te - pos.Tt) : 0.0f;
    st.n_alpha = per_n * pos.alpha_n;
    st.n_beta = per_n * pos.beta_n;
    st.I = I;
    st.q_factor = ra.REFS(refl, refs_column::profile::Intensity_Factor, pat) * v(phase_slot::Scale);
    st.refl = refl;
    if (nref == 0) return;

    const Coefficients add{TOF_Slots, st, nref};
    if (v(phase_slot::Scale) != 0.0f)
        Add_Derivative(num(phase_slot::Scale), I / v(phase_slot::Scale), nref);
    const float sI = sgn * I;
    const float n = pos.n;
    using S_ = TOF_Sens;
    // The intensity factor's correction follows its abscissa t (the base position) wherever a
    // parameter moves it; the point takes that part as it is.
    const auto by_t = [&](int number, float dt_dp) {
        if (rf.ln_LP_t != 0.0f) Add_Derivative(number, I * rf.ln_LP_t * dt_dp, nref);
    };
    if (code == 10) {
        by_t(Global_Number(global_slot::Zero, pat), n);
        by_t(Global_Number(global_slot::Dtt1, pat), n * d);
        by_t(Global_Number(global_slot::Ztherm, pat), 1.0f - n);
        by_t(Global_Number(global_slot::Dtt1t, pat), (1.0f - n) * d);
        by_t(Global_Number(global_slot::Dtt2t, pat), -(1.0f - n) / d);
        by_t(Global_Number(global_slot::Xcross, pat), pos.wc * pos.P);
        by_t(Global_Number(global_slot::Wcross, pat), (pos.xc - 1.0f / d) * pos.P);
    } else {
        by_t(Global_Number(global_slot::Dtt1, pat), d);
    }
    if (code == 10) {
        add.add(Global_Number(global_slot::Zero, pat), sI * n, S_::Position);
        add.add(Global_Number(global_slot::Dtt1, pat), sI * n * d, S_::Position);
        add.add(Global_Number(global_slot::Ztherm, pat), sI * (1.0f - n), S_::Position);
        add.add(Global_Number(global_slot::Dtt1t, pat), sI * (1.0f - n) * d, S_::Position);
        add.add(Global_Number(global_slot::Dtt2t, pat), -sI * (1.0f - n) / d, S_::Position);
        add.add(Global_Number(global_slot::Xcross, pat), sI * pos.wc * pos.P, S_::Crossover);
        add.add(Global_Number(global_slot::Wcross, pat), sI * (pos.xc - 1.0f / d) * pos.P,
                S_::Crossover);
    } else {
        add.add(Global_Number(global_slot::Zero, pat), sI, S_::Position);
        add.add(Global_Number(global_slot::Dtt1, pat), sI * d, S_::Position);
        add.add(Global_Number(global_slot::Dtt2, pat), sI * d2, S_::Position);
    }
    const float a2 = pos.alpha * pos.alpha, b2 = pos.beta * pos.beta;
    switch (code) {
        case 9:
            add.add(num(phase_slot::Alpha0), I, S_::Alpha);
            add.add(num(phase_slot::Alpha1), I / d, S_::Alpha);
            add.add(num(phase_slot::Beta0), I, S_::Beta);
            add.add(num(phase_slot::Beta1), I / (d2 * d2), S_::Beta);
            break;
        case 13: {
            // The constants without their per-reflection parts.
            const float ia2 = inverse_or_zero(pos.ia * pos.ia);
            add.add(num(phase_slot::Alpha0), -I * ia2, S_::Alpha);
            add.add(num(phase_slot::Alpha1), -I * lambda * ia2, S_::Alpha);
            add.add(num(phase_slot::Beta0), -I * inverse_or_zero(B0 * B0), S_::Beta);
            add.add(num(phase_slot::Beta1), I, S_::Kappa);
            break;
        }
        case 10:
            add.add(num(phase_slot::Alpha0), -I * n * a2, S_::Alpha);
            add.add(num(phase_slot::Alpha1), -I * n * d * a2, S_::Alpha);
            add.add(num(phase_slot::Beta0), -I * n * b2, S_::Beta);
            add.add(num(phase_slot::Beta1), -I * n * d * b2, S_::Beta);
            add.add(num(phase_slot::Alph0t), -I * (1.0f - n) * a2, S_::Alpha);
            add.add(num(phase_slot::Alph1t), I * (1.0f - n) * a2 / d, S_::Alpha);
            add.add(num(phase_slot::Beta0t), -I * (1.0f - n) * b2, S_::Beta);
            add.add(num(phase_slot::Beta1t), I * (1.0f - n) * b2 / d, S_::Beta);
            break;
        default:
            break;
    }
    add.add(r.spn[0], I, S_::Width_Sq);
    add.add(r.spn[1], I, S_::Lorentz);
    add.add(r.spn[2], sI, S_::Position);
    add.add(r.spn[3], I * d2, S_::Width_Sq);
    add.add(r.spn[4], I * d2, S_::Lorentz);
    // The shift enters the position of every code but 10.
    if (Phase_Flags.ModS(p) != 0 && code != 10)
        for (int e = 0; e < Deriv_Entries; ++e) {
            const int s_e = Shift_Derivative_Slot(p, e);
            if (s_e > 0 && dD[e] != 0.0f) add.add(num(s_e), sI * dD[e], S_::Position);
        }
    // The position through 1/d^2: sgn I dT/d(1/d^2); and the intensity factor's change through
    // d (with its correction's abscissa), which the point takes as it is.
    const float Gc = -0.5f * sI * pos.dT_dd * d2 * d;
    const float dt_dd = code == 10 ? pos.dT_dd : dtt1;
    const float Gi = -0.5f * I * (rf.ln_LP + rf.ln_LP_t * dt_dd) * d2 * d;
    const Metric_Terms mt = Reflection_Metric_Terms(r);
    for (int m = 0; m < 6; ++m) {
        add.add(num(phase_slot::Cell_A + m), Gc * mt.mono[m], S_::Cell);
        Add_Derivative(num(phase_slot::Cell_A + m), Gi * mt.mono[m], nref);
    }
    if (r.ivk > 0)
        for (int m = 1; m <= 3; ++m) {
            const float sign = Phase_Flags.Kvec_Codes(p, m, r.ivk) < 0.0f ? -1.0f : 1.0f;
            const int number = Phase_Flags.Kvec_Numbers(p, m, r.ivk);
            add.add(number, sign * Gc * mt.dk[m - 1], S_::Cell);
            Add_Derivative(number, sign * Gi * mt.dk[m - 1], nref);
        }
    add.add(num(phase_slot::Sig_2), I * d2 * d2, S_::Width_Sq);
    add.add(num(phase_slot::Sig_1), I * d2, S_::Width_Sq);
    add.add(num(phase_slot::Sig_0), I, S_::Width_Sq);
    add.add(num(phase_slot::Z1), I * d2 * d2, S_::Width_Sq);
    for (int i = 0; i < 15; ++i) add.add(num(phase_slot::Str1 + i), I * d * dS[i], S_::Strain);
    add.add(num(phase_slot::LorStr), I * d, S_::LorStr);
    add.add(num(phase_slot::LStr), I * d, S_::Lorentz);
    add.add(num(phase_slot::Gam_2), I * d2, S_::Lorentz);
    add.add(num(phase_slot::Gam_1), I * d, S_::Lorentz);
    add.add(num(phase_slot::Gam_0), I, S_::Lorentz);
    for (int i = 0; i < 9; ++i) add.add(num(phase_slot::Z0 + i), I * d2 * dZ[i], S_::Lorentz);

    float* kept = CW_Slot_Coeffs(slot, nref);
    for (int q = 1; q <= nref; ++q) ov.DERSTO(q, slot) = kept[q - 1] = deriv(q);
}

}  // namespace engine
