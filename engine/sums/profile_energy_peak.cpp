/*
 * Turns one reflection of an energy-dispersive pattern into the values that the point sums need.
 * From 1/d^2 it forms the peak's energy, then the widths and the mixing or exponent, then the
 * intensity and the window, and keeps them in the reflection's overlap slot. With refined
 * parameters it also stores derivative coefficients, leaving the part that varies along the
 * profile to the point loop as a class of Energy_Sens. The order matters: widths are taken at E0
 * and shapes at the shifted energy P, and the derivatives reuse all of these.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_factors.h"
#include "engine/io/run_io.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_energy.h"
#include "engine/sums/profile_functions.h"
#include "engine/sums/profile_overlap.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

using namespace profile;

// Length of the derivative arrays handed to the strain, size and shift models; the code below
// reads 15 strain entries, 9 size entries and all 21 shift entries.
constexpr int Deriv_Entries = 21;

using Coefficients = Slot_Coefficients<decltype(Energy_Slots), Energy_Slot_Terms, Energy_Sens>;

bool handled_code(int code) {
    return (code >= 0 && code <= 3) || (code >= 5 && code <= 8) || code == 11;
}

}  // namespace

// The flags are set to -1 when a squared Gaussian or a Lorentzian width had to be floored and are
// otherwise left alone, so the caller sets their starting value. The slot's refl is written after
// the peak's other values, and the point loop uses a slot only if its refl and pat match.
void Calc_Energy_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz) {
    auto& ra = Reflection_Arrays;
    auto& ov = Overlap_Arrays;
    const auto& pb = Pattern_Block;
    auto& deriv = Parameter_Arrays.DERIV;
    const int nref = Refined_Count();
    const int slot = Overlap_Slot(refl);
    Energy_Slot_Terms& st = Open_Peak_Slot(Energy_Slots.terms(slot));

    Reflection_Setup r;
    if (!Setup_Reflection(refl, pat, r)) return;
    const int p = r.phase;
    const int code = pb.Phase_Npr(p, pat);
    // The set-up refuses these; a job built past it stops here rather than compute nonsense.
    if (Energy_Profile_Code_Refused(code))
        Show_Stop_Warning(Energy_Profile_Refusal(code, p, pat), 1);
    if (!handled_code(code)) Show_Stop_Warning(" Illegal profile function request", 1);
    // The root and the division below need a positive, finite 1/d^2. Written as a negated
    // comparison, the test also turns away NaN.
    if (!(r.s > 0.0f) || !std::isfinite(r.s)) return;
    const auto v = [&](int k) { return Phase_Value(p, k, pat); };
    const auto num = [&](int k) { return Phase_Parameter(p, k, pat); };
    const int q3 = r.c.wave;
    // r.s is 1/d^2, so s is 1/d: r.s = 0.25 gives s = 0.5 and d = 2.
    const float s = std::sqrt(r.s), d = 1.0f / s;
    const float dtt1 = pb.Dtt1_Total(pat), dtt2 = pb.Dtt2_Total(pat);
    // E0 is the energy from the Dtt1 term alone. The widths follow E0, while Zero and Dtt2 move
    // only the final position, which is why their derivatives carry no width part.
    const float E0 = dtt1 * s;
    ov.TANN(slot) = E0;
    const Reformed_Factors rf =
        Reform_Energy_Factors(refl, pat, p, q3 == 2 ? 2 : 1, d, E0, nref > 0);

    float dS[Deriv_Entries], dZ[Deriv_Entries], dD[Deriv_Entries];
    const float S = STRAIN(pat, refl, r.x, p, r.s, r.G, dS);
    const float Z = Calc_Size_Broadening(pat, refl, q3, r.x, p, r.s, r.G, dZ);
    const float delta = Calc_Aniso_Shift(pat, refl, q3, r.x, p, s, r.s, r.G, dD);
    // P adds the anisotropic shift but neither Zero nor Dtt2; the mixing and the Pearson exponent
    // are evaluated here.
    const float P = E0 + delta;
    ra.REFS(refl, refs_column::profile::Position, pat) = P;
    ra.REFS(refl, refs_column::profile::D_Spacing, pat) = d;

    const bool tch = code == 7;
    const float xi = v(phase_slot::LorStr), root_S = std::sqrt(std::fabs(S));
    const float U = v(phase_slot::U), V = v(phase_slot::V), W = v(phase_slot::W);
    // For code 7 the strain is shared linearly in width: S = 4 and xi = 0.25 add 0.75^2 * 4 = 2.25
    // to U and 0.25 * 2 = 0.5 to X, and the widths 1.5 and 0.5 make up sqrt(S) = 2. Other codes
    // put all of S into the Gaussian part.
    const float u = U + (tch ? (1.0f - xi) * (1.0f - xi) : 1.0f) * S;
    const float HG2 = ra.GGI(refl, pat) + W + v(phase_slot::GauSiz) + V * E0 + u * E0 * E0;
    // A sum of exactly 0 is not floored, but NaN is, because the comparison is negated. hg_fixed
    // later switches off the derivatives through this width.
    st.hg_fixed = !(HG2 >= 0.0f);
    if (!st.hg_fixed) {
        ra.HALFG(refl, pat) = std::sqrt(HG2);
    } else {
        Write_Fixed_Width_Line(" => Square of FWHM(G) < 0 at 2theta: ", P, p,
                               " -> Fixing to HG=1.0e-10");
        flag_gauss = -1;
        ra.HALFG(refl, pat) = 1.0e-10f;
    }
    const float HG = ra.HALFG(refl, pat);
    float H = HG;
    // Without a Lorentzian part H is HG itself, hence slopes of 1 and 0; code 7 overwrites all
    // four.
    st.dH_dHG = 1.0f, st.dH_dHL = 0.0f, st.deta_dHG = 0.0f, st.deta_dHL = 0.0f;
    st.hl_fixed = false;
    float eta = 0.0f;
    float hl_formed = 0.0f;
    if (tch) {
        ov.HSS(slot) = root_S;
        float HL = (v(phase_slot::X) + xi * root_S) * E0 + v(phase_slot::Y) + Z + ra.CCI(refl, pat);
        // Kept before the floor, since Note_Floored_Width below is given the width as the
        // parameters formed it.
        hl_formed = HL;
        if (HL < 0.0f) {
            Write_Fixed_Width_Line(" => Lorentzian FWHM < 0 at Energy: ", P, p,
                                   " -> Fixing to HL=1.0e-10");
            flag_lorentz = -1;
            HL = 1.0e-10f;
            st.hl_fixed = true;
        }
        ra.HALFL(refl, pat) = HL;
        // H and eta come from both widths, so this has to follow the floors on HG and HL.
        Calc_TCH_Width_Eta(HG, HL, H, eta);
        ra.GAM(refl, pat) = eta;
        Calc_TCH_Width_Eta_Deriv(HG, HL, H, st.dH_dHG, st.dH_dHL, st.deta_dHG, st.deta_dHL);
    } else if (code == 5 || code == 11) {
        eta = v(phase_slot::Shape1) + v(phase_slot::X) * P;
    }
    // The widths the cycles may look across the floor with: the squared Gaussian FWHM goes as
    // W + GauSiz + V E0 + U E0^2, the Lorentzian FWHM as X E0 + Y.
    if (st.hg_fixed) {
        // The record takes the negative HG2 itself, not the floored width, and each term's factor
        // is the slope of HG2 by that parameter.
        profile::Floored_Width w{pat, p, false, HG2, tch ? ra.HALFL(refl, pat) : 0.0f};
        w.Add_Term(phase_slot::W, 1.0f);
        w.Add_Term(phase_slot::GauSiz, 1.0f);
        w.Add_Term(phase_slot::V, E0);
        w.Add_Term(phase_slot::U, E0 * E0);
        w.signed_slot = phase_slot::V;
        Note_Floored_Width(w);
    }
    if (st.hl_fixed) {
        profile::Floored_Width w{pat, p, true, hl_formed, HG};
        w.Add_Term(phase_slot::X, E0);
        w.Add_Term(phase_slot::Y, 1.0f);
        Note_Floored_Width(w);
    }
    // Code 11: the high-energy side has its own U, V, W; the size term and the strain widen both.
    st.hr_fixed = false;
    // Cleared for the other codes too: energy_factors multiplies by the right-hand slopes without
    // testing the code, so leftovers from a split peak would enter its sums.
    st.H_Right = st.eta_right = st.deta_right_dE0 = st.dHR2_dE0 = 0.0f;
    if (code == 11) {
        const float uR = v(phase_slot::U_Rght) + S;
        const float R = v(phase_slot::W_Rght) + v(phase_slot::GauSiz) + v(phase_slot::V_Rght) * E0 +
                        uR * E0 * E0;
        st.hr_fixed = !(R >= 0.0f);
        if (st.hr_fixed) {
            profile::Floored_Width w{pat, p, false, R, HG};
            w.Add_Term(phase_slot::W_Rght, 1.0f);
            w.Add_Term(phase_slot::GauSiz, 1.0f);
            w.Add_Term(phase_slot::V_Rght, E0);
            w.Add_Term(phase_slot::U_Rght, E0 * E0);
            w.signed_slot = phase_slot::V_Rght;
            Note_Floored_Width(w);
        }
        // HALFL holds the high-energy FWHM for code 11, whereas code 7 keeps the Lorentzian FWHM
        // there.
        ra.HALFL(refl, pat) = st.hr_fixed ? 1.0e-10f : std::sqrt(R);
        st.H_Right = ra.HALFL(refl, pat);
        st.eta_right = v(phase_slot::EtaRght0) + v(phase_slot::X_Rght) * P;
        st.deta_right_dE0 = v(phase_slot::X_Rght);
        st.dHR2_dE0 = st.hr_fixed ? 0.0f : v(phase_slot::V_Rght) + 2.0f * uR * E0;
    }
    // Code 6: the Pearson VII exponent follows the reflection's energy as it follows 2theta.
    float dm_dP = 0.0f;
    if (code == 6) {
        const float X6 = v(phase_slot::X), Y6 = v(phase_slot::Y);
        // eta carries the exponent m for this code. With Shape1 = 1.5, X = 0.3, Y = 0.04 and P =
        // 20, m = 1.5 + 1.5 + 1 = 4, and its slope by P is -0.075 - 0.1 = -0.175.
        eta = v(phase_slot::Shape1) + 100.0f * X6 / P + 10000.0f * Y6 / (P * P);
        dm_dP = -100.0f * X6 / (P * P) - 20000.0f * Y6 / (P * P * P);
        // Get_PearsonVII_Norm is passed only the pattern, so the phase and the exponent are put
        // into the shared state first.
        Current_Peak.Refl_Phase = p;
        Shape_Work.Shape_Cur(p, pat) = eta;
        Get_PearsonVII_Norm(pat);
        const auto& w = Shape_Work;
        // Shape_Work has one set per phase and pattern, so each reflection keeps its own copy. The
        // order is fixed: prepare_shape restores the values by index, and shape_derivs reads
        // entries 2, 4 and 6.
        st.pvii = {w.PVII_W(p, pat), w.PVII_K1(p, pat), w.PVII_K2(p, pat),  w.PVII_A(p, pat),
                   w.PVII_B(p, pat), w.PVII_C(p, pat),  w.PVII_DlnC(p, pat)};
    }
    ra.REFS(refl, refs_column::profile::FWHM, pat) = H;

    float value = Reflection_Structure_Value(pat, refl, r, r.s / 4.0f);
    ra.FF(refl, pat) = value;
    Calc_PO_Correction_Energy(pat, refl, p, r.s, r.s / 4.0f, r.x, r.G, value, nref > 0 ? 1 : 0);
    const float I = value;

    st.pat = pat;
    st.phase = p;
    st.code = code;
    // The position in double precision: energies of tens of keV take their last place in a few
    // millionths of one, which the peak's flanks would turn into steps of the sum.
    const double T_exact = static_cast<double>(Global_Value(global_slot::Zero, pat)) +
                           double(dtt1) * std::sqrt(r.s_exact) + delta + dtt2 * r.s;
    // The position is held in two floats; the point loop subtracts T first and T_Low second to
    // keep the small part.
    const Kept_Peak_Position position = Keep_Peak_Position(refl, pat, T_exact);
    st.T = position.T, st.T_Low = position.T_Low;
    st.H = H;
    st.HG = HG;
    st.eta = eta;
    st.E0 = E0;
    st.sqrt_S = root_S;
    st.lor_str = xi;
    st.X = v(phase_slot::X);
    st.dHG2_dE0 = V + 2.0f * u * E0 + rf.slope.GGI;
    st.dHL_dE0 = tch ? v(phase_slot::X) + xi * root_S + rf.slope.CCI : 0.0f;
    // Code 7 stays at 0 because its eta changes through the two widths, whose slopes are kept
    // separately.
    st.deta_dE0 = code == 5 || code == 11 ? v(phase_slot::X) : code == 6 ? dm_dP : 0.0f;
    // Slopes by q = 1/d^2. The Cell coefficients carry dE_dq, but widths follow E0 alone, so
    // cell_share scales their part: dtt1 = 12, d = 2 and dtt2 = 0.5 give 12 / 12.5 = 0.96.
    const float dE0_dq = 0.5f * dtt1 * d, dE_dq = dE0_dq + dtt2;
    st.cell_share = dE_dq != 0.0f ? dE0_dq / dE_dq : 0.0f;
    st.I = I;
    st.q_factor = ra.REFS(refl, refs_column::profile::Intensity_Factor, pat) * v(phase_slot::Scale);
    const float wdt = Pattern_Block.Wdt(pat);
    // The window reaches wdt widths to either side, with the split profile's own width on the
    // high-energy side.
    const Reflection_Window window =
        Window_Of_Reflection(refl, pat, st.T, wdt * st.H, wdt * (code == 11 ? st.H_Right : st.H));
    st.low = window.Low;
    st.high = window.High;
    st.refl = refl;
    // The slot is already complete for a calculated pattern; what follows serves derivatives only.
    if (nref == 0) return;

    using S_ = Energy_Sens;
    // An entry added here pairs a coefficient with a class, and the point loop multiplies it by
    // that class's factor from energy_factors. Add_Derivative is for terms that need no such
    // factor.
    const Coefficients add{Energy_Slots, st, nref};
    // The point's factor already contains the scale, so the derivative by it is the contribution
    // divided by it; a zero scale is skipped to avoid that division.
    if (v(phase_slot::Scale) != 0.0f)
        Add_Derivative(num(phase_slot::Scale), I / v(phase_slot::Scale), nref);
    if (Phase_Flags.ModS(p) != 0)
        for (int e = 0; e < Deriv_Entries; ++e) {
            const int s_e = Shift_Derivative_Slot(p, e);
            if (s_e > 0 && dD[e] != 0.0f) add.add(num(s_e), I * dD[e], S_::Shift);
        }
    add.add(num(phase_slot::U), I * E0 * E0, S_::Width_Sq);
    add.add(num(phase_slot::V), I * E0, S_::Width_Sq);
    add.add(num(phase_slot::W), I, S_::Width_Sq);
    const S_ both = code == 11 ? S_(S_::Width_Sq_Both) : S_(S_::Width_Sq);
    add.add(num(phase_slot::GauSiz), I, both);
    if (code == 11) {
        add.add(num(phase_slot::U_Rght), I * E0 * E0, S_::Width_Sq_Right);
        add.add(num(phase_slot::V_Rght), I * E0, S_::Width_Sq_Right);
        add.add(num(phase_slot::W_Rght), I, S_::Width_Sq_Right);
    }
    for (int i = 0; i < 15; ++i) {
        // The coefficient 0.5 E0 dS is what the Lorentzian and Gaussian strain terms have in
        // common; the Strain class supplies the rest of both chains.
        if (tch)
            add.add(num(phase_slot::Str1 + i), 0.5f * E0 * I * dS[i], S_::Strain);
        else
            add.add(num(phase_slot::Str1 + i), E0 * E0 * I * dS[i], both);
    }
    if (tch) {
        add.add(num(phase_slot::LorStr), root_S * E0 * I, S_::LorStr);
        // X enters HL multiplied by E0, and that factor sits in the Lorentz_X class, not in the
        // coefficient.
        add.add(num(phase_slot::X), I, S_::Lorentz_X);
        add.add(num(phase_slot::Y), I, S_::Lorentz);
        const int str = Phase_Flags.Str(p);
        if (Phase_Flags.Size_Model(p) != 0 || str == 2 || str == 3)
            for (int i = 0; i < 9; ++i)
                add.add(num(phase_slot::LorSiz + i), I * dZ[i], S_::Lorentz);
    } else if (code == 5 || code == 11) {
        // eta = eta0 + X E at the reflection's own position.
        add.add(num(phase_slot::X), P * I, S_::Mixing);
        add.add(num(phase_slot::Shape1), I, S_::Mixing);
        if (code == 11) {
            add.add(num(phase_slot::X_Rght), P * I, S_::Mixing_Right);
            add.add(num(phase_slot::EtaRght0), I, S_::Mixing_Right);
        }
    } else if (code == 6) {
        // m = m0 + 100 X / E + 10^4 Y / E^2.
        add.add(num(phase_slot::X), 100.0f * I / P, S_::Mixing);
        add.add(num(phase_slot::Y), 10000.0f * I / (P * P), S_::Mixing);
        add.add(num(phase_slot::Shape1), I, S_::Mixing);
    }
    add.add(Global_Parameter(global_slot::Zero, pat), I, S_::Position);
    // Dtt1 moves E0 as well as the position, so it has its own class that includes the widths and
    // the mixing.
    add.add(Global_Parameter(global_slot::Dtt1, pat), I * s, S_::Dtt1);
    add.add(Global_Parameter(global_slot::Dtt2, pat), I * r.s, S_::Position);
    // The position through 1/d^2, and the intensity factor's change through d, which the point
    // takes as it is.
    const float Gc = I * dE_dq, Gi = -0.5f * I * rf.ln_LP * d * d * d;
    const Metric_Terms mt = Reflection_Metric_Terms(r);
    // Reflections with ivk = 0 give derivatives to the six cell parameters, the others to the
    // three components of their propagation vector. Each gets a classed position term and an
    // unclassed intensity term.
    if (r.ivk == 0) {
        for (int m = 0; m < 6; ++m) {
            add.add(num(phase_slot::Cell_A + m), Gc * mt.mono[m], S_::Cell);
            Add_Derivative(num(phase_slot::Cell_A + m), Gi * mt.mono[m], nref);
        }
    } else {
        for (int m = 1; m <= 3; ++m) {
            const Slot_Parameter number = Kvec_Parameter(p, m, r.ivk);
            add.add(number, Gc * mt.dk[m - 1], S_::Cell);
            Add_Derivative(number, Gi * mt.dk[m - 1], nref);
        }
    }

    // DERIV is shared and is cleared again at each profile point, so the coefficients are copied
    // out. DERIV and DERSTO count from 1, kept from 0.
    float* kept = CW_Slot_Coeffs(slot, nref);
    for (int q = 1; q <= nref; ++q) ov.DERSTO(q, slot) = kept[q - 1] = deriv(q);
}

}  // namespace engine
