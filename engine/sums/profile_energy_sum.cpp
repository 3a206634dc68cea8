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

namespace engine {

namespace {

using namespace profile;

using Energy_Factors = std::array<float, static_cast<std::size_t>(Energy_Sens::Count)>;

// The relative derivatives of reflection st's contribution at the point by each class, from the
// shape's own: by the position eT, by H eH (and for code 7 by eta eEta).
void energy_factors(const Energy_Slot_Terms& st, float eT, float eH, float eEta,
                    Energy_Factors& f) {
    const auto at = [&f](Energy_Sens s) -> float& { return f[static_cast<std::size_t>(s)]; };
    float g2 = 0.0f, l = 0.0f;  // by HG^2 and by the Lorentzian width
    if (st.code == 7) {
        if (!st.hg_fixed && st.HG > 0.0f) g2 = 0.5f * (eH * st.dH_dHG + eEta * st.deta_dHG) / st.HG;
        if (!st.hl_fixed) l = eH * st.dH_dHL + eEta * st.deta_dHL;
    } else if (!st.hg_fixed && st.H > 0.0f) {
        g2 = 0.5f * eH / st.H;
    }
    const float mixing = st.code == 5 ? eEta : 0.0f;
    const float xi = st.lor_str;
    const float by_E0 = g2 * st.dHG2_dE0 + l * st.dHL_dE0 + mixing * st.deta_dE0;
    at(Energy_Sens::Position) = eT;
    at(Energy_Sens::Shift) = eT + mixing * st.deta_dE0;
    at(Energy_Sens::Dtt1) = eT + by_E0;
    at(Energy_Sens::Cell) = eT + st.cell_share * by_E0;
    at(Energy_Sens::Width_Sq) = g2;
    at(Energy_Sens::Lorentz) = l;
    at(Energy_Sens::Lorentz_E0) = l * st.E0;
    at(Energy_Sens::Strain_TCH) = (st.sqrt_S > 0.0f ? xi * l / st.sqrt_S : 0.0f) +
                                  2.0f * (1.0f - xi) * (1.0f - xi) * st.E0 * g2;
    at(Energy_Sens::LorStr_TCH) = l + 2.0f * (xi - 1.0f) * st.sqrt_S * st.E0 * g2;
    at(Energy_Sens::Mixing) = mixing;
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
    const int first = std::max(pb.First_Refl_At_Point(pat), 0);
    const int last = std::min(pb.Last_Refl_At_Point(pat), Dimensions.MaxREFLX);
    const float wdt2 = pb.Wdt(pat) * pb.Wdt(pat);
    float total = 0.0f;
    Energy_Factors f{};
    for (int r = std::max(first, 1); first > 0 && r <= last; ++r) {
        const int slot = Overlap_Slot(r);
        const Energy_Slot_Terms& st = Energy_Slots.terms(slot);
        if (st.refl != r || st.pat != pat) continue;
        const float H = st.H, delta = x - st.T;
        if (!(H > 0.0f)) continue;
        const float u = (delta / H) * (delta / H);
        if (u > wdt2) continue;
        c.Refl_Phase = st.phase;
        c.H = H;
        c.TT_Peak = st.T;
        c.Delta = delta;
        c.SL = c.DL = 0.0f;
        c.Asym_Flag = 0;
        c.Axial_Mode = 0;
        Shape_Work.Shape_Cur(st.phase, pat) = st.eta;
        const float omega = Calc_Profile_Function(pat, st.code, u, st.T);
        const float q = omega * st.q_factor;
        total += q * st.I;
        if (!refining || !(omega > 1.0e-10f)) continue;
        float eT, eH, eEta = 0.0f;
        if (st.code == 7) {
            eT = c.Axial_Der1 / omega;
            eH = c.Axial_Der2 / omega;
            eEta = c.Axial_Der3 / omega;
        } else {
            eT = 2.0f * c.DLog * delta / (H * H);
            eH = (2.0f * u * c.DLog - 1.0f) / H;
            if (st.code == 5) eEta = Calc_PV_Eta_Deriv(u) / (H * omega);
        }
        energy_factors(st, eT, eH, eEta, f);
        Add_Classed_Share(D, CW_Slot_Coeffs(slot, nref), q, nref, st, Energy_Slots.entries(slot),
                          f);
    }
    if (refining) Add_Background_Derivatives(point, pat, x, nref);
    pa.YC(point, pat) = total;
    if (refining) Add_Point_To_Normal_Equations(point, pat, D, nref, total);
}

void Run_Energy_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz) {
    Run_Pattern_Points(pat, Calc_Energy_Peak_Params, Calc_Energy_Profile, flag_gauss, flag_lorentz);
}

}  // namespace engine
