/*
 * Sums the prepared energy peaks at each profile point and, when refining, adds the point to the
 * normal equations. For a reflection in range it restores the shared shape state from the slot,
 * evaluates the profile, and adds intensity times profile to the total. The shape's relative
 * derivatives are then turned into one factor per Energy_Sens class, which multiplies the
 * coefficients stored with the peak. The slots must therefore have been filled by
 * Calc_Energy_Peak_Params, and the shape state must be set before the profile call and read right
 * after it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_derivs.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_energy.h"
#include "engine/sums/profile_functions.h"
#include "engine/sums/profile_point.h"
#include "engine/sums/split_pv_derivs.h"

namespace engine {

namespace {

using namespace profile;

using Energy_Factors = std::array<float, static_cast<std::size_t>(Energy_Sens::Count)>;

// The relative derivatives of reflection st's contribution at the point by each class, from the
// shape's own: by the position eT, by H eH (code 11: of the low-energy side, eH_right of the
// other) and by eta (or m) eEta (code 11: eEta_right for the high-energy side).
void energy_factors(const Energy_Slot_Terms& st, const Peak_Shape_Derivs& e, Energy_Factors& f) {
    const auto at = [&f](Energy_Sens s) -> float& { return f[static_cast<std::size_t>(s)]; };
    float g2 = 0.0f, l = 0.0f, r2 = 0.0f;  // by HG^2, the Lorentzian width, the right HG^2
    if (st.code == 7) {
        // The chain rule from HG to HG^2 divides by 2 HG: a slope of -4 by HG at HG = 0.1 becomes
        // -20 by HG^2. Floored or zero widths leave the factor at 0.
        if (!st.hg_fixed && st.HG > 0.0f)
            g2 = 0.5f * (e.eH * st.dH_dHG + e.eEta * st.deta_dHG) / st.HG;
        if (!st.hl_fixed) l = e.eH * st.dH_dHL + e.eEta * st.deta_dHL;
    } else if (!st.hg_fixed && st.H > 0.0f) {
        g2 = 0.5f * e.eH / st.H;
    }
    if (st.code == 11 && !st.hr_fixed && st.H_Right > 0.0f) r2 = 0.5f * e.eH_right / st.H_Right;
    const bool mixes = st.code == 5 || st.code == 6 || st.code == 11;
    // Code 7 is left out because its eEta has already been used through the widths; counting it
    // here would take it twice.
    const float mixing = mixes ? e.eEta : 0.0f;
    const float by_P = mixing * st.deta_dE0 + e.eEta_right * st.deta_right_dE0;
    const float xi = st.lor_str;
    const float by_E0 = g2 * st.dHG2_dE0 + l * st.dHL_dE0 + r2 * st.dHR2_dE0 + by_P;
    at(Energy_Sens::Position) = e.eT;
    // The anisotropic shift moves P, and with it the mixing, but not E0, so no width term appears.
    at(Energy_Sens::Shift) = e.eT + by_P;
    at(Energy_Sens::Dtt1) = e.eT + by_E0;
    at(Energy_Sens::Cell) = e.eT + st.cell_share * by_E0;
    at(Energy_Sens::Width_Sq) = g2;
    at(Energy_Sens::Lorentz) = l;
    at(Energy_Sens::Lorentz_X) = l * st.E0;
    // Only code 7 stores entries of this class; the guard avoids dividing by a zero strain.
    at(Energy_Sens::Strain) = (st.sqrt_S > 0.0f ? xi * l / st.sqrt_S : 0.0f) +
                              2.0f * (1.0f - xi) * (1.0f - xi) * st.E0 * g2;
    at(Energy_Sens::LorStr) = l + 2.0f * (xi - 1.0f) * st.sqrt_S * st.E0 * g2;
    at(Energy_Sens::Mixing) = mixing;
    at(Energy_Sens::Width_Sq_Right) = r2;
    at(Energy_Sens::Width_Sq_Both) = g2 + r2;
    at(Energy_Sens::Mixing_Right) = e.eEta_right;
}

// The shape's own relative derivatives at Delta, u = (Delta / H_side)^2, after the profile
// function left omega and DLog.
Peak_Shape_Derivs shape_derivs(const Energy_Slot_Terms& st, float delta, float u, float omega) {
    const Engine_Current_Peak& c = Current_Peak;
    Peak_Shape_Derivs e;
    const float H = st.H, L = c.DLog;
    switch (st.code) {
        case 7:
            // The profile function leaves absolute derivatives for this code, so they are divided
            // by omega to make them relative.
            e.eT = c.Axial_Der1 / omega;
            e.eH = c.Axial_Der2 / omega;
            e.eEta = c.Axial_Der3 / omega;
            break;
        case 11:
            Split_PV_Shape_Derivs(st.eta, st.eta_right, H, st.H_Right, delta, u, L, omega, e);
            break;
        default:
            // L acts as minus the slope of ln(omega) by u. For a Gaussian it is 4 ln 2 = 2.773, so
            // at half height, u = 0.25, eH is (1.386 - 1) / H = 0.386 / H.
            e.eT = 2.0f * L * delta / (H * H);
            e.eH = (2.0f * u * L - 1.0f) / H;
            if (st.code == 8) {
                // The table's columns are taken at the peak's energy: the shape follows it.
                e.eT += Numerical_Profile_Column_Slope(delta / H, st.T) / (H * omega);
            } else if (st.code == 5) {
                e.eEta = Calc_PV_Eta_Deriv(u) / (H * omega);
            } else if (st.code == 6) {
                // Relative derivative by the exponent: through the normalisation, through the
                // power of b, and through the coefficient of u inside b.
                const float b = 1.0f + st.pvii[4] * u;
                e.eEta = st.pvii[6] - std::log(b) + st.pvii[2] * u / b;
            }
            break;
    }
    return e;
}

// The shape values of reflection st's code in Shape_Work and Current_Peak, and the width of the
// side of Delta.
float prepare_shape(const Energy_Slot_Terms& st, int pat, float delta) {
    Engine_Current_Peak& c = Current_Peak;
    auto& w = Shape_Work;
    const int p = st.phase;
    // These cells belong to a phase and pattern, not to a reflection, so they are reloaded before
    // each profile call; otherwise the previous peak's shape would be used.
    w.Shape_Cur(p, pat) = st.eta;
    if (st.code == 6) {
        w.PVII_W(p, pat) = st.pvii[0], w.PVII_K1(p, pat) = st.pvii[1];
        w.PVII_K2(p, pat) = st.pvii[2], w.PVII_A(p, pat) = st.pvii[3];
        w.PVII_B(p, pat) = st.pvii[4], w.PVII_C(p, pat) = st.pvii[5];
        w.PVII_DlnC(p, pat) = st.pvii[6];
    } else if (st.code == 11) {
        c.H_Right = st.H_Right;
        w.Shape_Right(p, pat) = st.eta_right;
        // Energies above the peak use the right-hand width; delta = 0 falls to the low-energy
        // side.
        if (delta > 0.0f) return st.H_Right;
    }
    return st.H;
}

}  // namespace

void Calc_Energy_Profile(int& point, int pat, float x) {
    auto& pa = Point_Arrays;
    const auto& pb = Pattern_Block;
    const int nref = Refined_Count();
    float* D = Parameter_Arrays.DERIV.data();
    std::fill(D, D + nref, 0.0f);
    Engine_Current_Peak& c = Current_Peak;
    c.TT_Point = x;
    const bool refining = std::abs(pb.Job(pat)) <= 1 && nref > 0;
    // A first reflection of 0 or less means that none reaches this point, and the loop below then
    // does not run.
    const int first = std::max(pb.First_Refl_At_Point(pat), 0);
    const int last = std::min(pb.Last_Refl_At_Point(pat), Dimensions.MaxREFLX);
    float total = 0.0f;
    Energy_Factors f{};
    for (int r = std::max(first, 1); first > 0 && r <= last; ++r) {
        const int slot = Overlap_Slot(r);
        const Energy_Slot_Terms& st = Energy_Slots.terms(slot);
        // Slots are reused among reflections, so one that holds another reflection or pattern is
        // passed over.
        if (st.refl != r || st.pat != pat) continue;
        // The order keeps T_Low effective: near 60 neighbouring floats lie about 4e-6 apart, so
        // adding 1e-6 to T first would be lost.
        const float H = st.H, delta = (x - st.T) - st.T_Low;
        c.Refl_Phase = st.phase;
        const float Hs = prepare_shape(st, pat, delta);
        if (!(Hs > 0.0f) || !(st.low <= x && x <= st.high)) continue;
        const float u = (delta / Hs) * (delta / Hs);
        c.H = H;
        c.TT_Peak = st.T;
        c.TT_Peak_Low = st.T_Low;
        c.Delta = delta;
        // The shared peak state is reset so that asymmetry or axial settings from another profile
        // do not enter this one.
        c.SL = c.DL = 0.0f;
        c.Asym_Order = 0;
        c.Asym_Flag = 0;
        c.Axial_Mode = 0;
        const float omega = Calc_Profile_Function(pat, st.code, u, st.T);
        const float q = omega * st.q_factor;
        total += q * st.I;
        // The derivatives divide by omega, so a vanishing value is skipped here, after its
        // intensity has gone into the total.
        if (!refining || !(omega > 1.0e-10f)) continue;
        energy_factors(st, shape_derivs(st, delta, u, omega), f);
        Add_Classed_Share(D, CW_Slot_Coeffs(slot, nref), q, nref, st, Energy_Slots.entries(slot),
                          f);
    }
    // The background's derivatives have to be in before D is passed to the normal equations below.
    if (refining) Add_Background_Derivatives(point, pat, x, nref);
    pa.YC(point, pat) = total;
    if (refining) Add_Point_To_Normal_Equations(point, pat, D, nref, total);
}

void Run_Energy_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz) {
    Run_Pattern_Points(pat, Calc_Energy_Peak_Params, Calc_Energy_Profile, flag_gauss, flag_lorentz);
}

}  // namespace engine
