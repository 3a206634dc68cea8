/*
 * Sums the calculated intensity of a time-of-flight pattern at one point over the reflections that
 * reach it and, while refining, the derivatives of that sum. For each reflection Calc_TOF_Profile
 * takes the terms kept in its overlap slot, tof_shape evaluates the profile and its slopes, and
 * tof_factors turns these into relative derivatives by class, which Add_Classed_Share receives
 * with the slot's coefficients. The slots must hold a reflection's terms before its points are
 * summed.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/tof_shapes.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_derivs.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_point.h"
#include "engine/sums/profile_tof.h"

namespace engine {

namespace {

using namespace profile;

constexpr float Sqrt_2Ln2 = 1.17741f;  // dHG/dsigma^2 times sqrt(sigma^2)
constexpr float Four_Ln2 = 2.7725887f;

// The shape of reflection st at distance delta from its peak, and its derivatives by the peak
// quantities (position in the convention of its code, H, eta, alpha, beta, kappa).
struct TOF_Shape {
    float omega = 0.0f, dT = 0.0f, dH = 0.0f, deta = 0.0f, dalpha = 0.0f, dbeta = 0.0f,
          dkappa = 0.0f;
};

TOF_Shape tof_shape(const TOF_Slot_Terms& st, float x, float delta, bool derivatives) {
    TOF_Shape r;
    Lorentzian_Part_On = st.lorentz;
    switch (st.code) {
        case 9:
        case 10: {
            B2B_Gauss_Derivs g{};
            // g starts at zero, so without derivatives the slopes taken from it are zero.
            r.omega = Calc_B2B_Exp_Gauss(delta, st.alpha, st.beta, st.H, st.eta,
                                         derivatives ? &g : nullptr);
            r.dalpha = g[0], r.dbeta = g[1], r.dT = g[2], r.dH = g[4], r.deta = g[5];
            break;
        }
        case 13: {
            B2B_PV_Derivs g{};
            r.omega = Calc_B2B_Exp_PV(delta, st.d, st.alpha, st.beta, st.H, st.eta, st.kappa,
                                      st.bank, derivatives ? &g : nullptr);
            r.dalpha = g[0], r.dbeta = g[1], r.dT = g[2], r.dH = g[4], r.deta = g[5];
            r.dkappa = g[6];
            break;
        }
        default: {  // 7: the pseudo-Voigt without axial asymmetry
            float a1 = 0.0f, a2 = 0.0f;
            // This branch takes x and the peak position instead of delta, and its call does not
            // depend on derivatives.
            Calc_Axial_Asym_Profile(st.eta, st.H, 0.0f, 0.0f, x, st.T, r.dT, r.dH, r.deta, a1, a2,
                                    r.omega, false, false, st.T_Low);
            break;
        }
    }
    return r;
}

using TOF_Factors = std::array<float, static_cast<std::size_t>(TOF_Sens::Count)>;

// The relative derivative of the reflection's contribution by each class of peak quantity.
void tof_factors(const TOF_Slot_Terms& st, const TOF_Shape& e, TOF_Factors& f) {
    const auto at = [&f](TOF_Sens s) -> float& { return f[static_cast<std::size_t>(s)]; };
    // Divides by omega, so the caller must first have turned away vanishing shapes.
    const float inv = 1.0f / e.omega;
    const float FT = e.dT * inv;
    // Chain rule through the Gaussian width: at sigma2 = 4 the factor is 1.17741 / 2 = 0.589. A
    // zero sigma2 would divide by zero and gives no derivative.
    const float Fs2 =
        !st.sigma2_fixed && st.sigma2 > 0.0f
            ? Sqrt_2Ln2 * (e.dH * st.dH_dHG + e.deta * st.deta_dHG) * inv / std::sqrt(st.sigma2)
            : 0.0f;
    const float Fg = st.gamma_fixed ? 0.0f : (e.dH * st.dH_dHL + e.deta * st.deta_dHL) * inv;
    const float Fa = e.dalpha * inv, Fb = e.dbeta * inv;
    const float L = st.lor_str;
    at(TOF_Sens::Position) = FT;
    at(TOF_Sens::Width_Sq) = Fs2;
    at(TOF_Sens::Lorentz) = Fg;
    at(TOF_Sens::Alpha) = Fa;
    at(TOF_Sens::Beta) = Fb;
    at(TOF_Sens::Kappa) = e.dkappa * inv;
    at(TOF_Sens::Strain) =
        (1.0f - L) * (1.0f - L) * Fs2 * st.d +
        (st.hss >= 1.0e-10f ? L * Four_Ln2 * Fg * st.strain_sign / st.hss : 0.0f);
    // The Gaussian strain share goes with (1 - L)^2, whose slope by L is -2 (1 - L): -1.5 at L =
    // 0.25.
    at(TOF_Sens::LorStr) = st.hss * Fg - 2.0f * (1.0f - L) * st.S * st.d * Fs2;
    // A cell change moves the peak and also alters its widths and shape through d. The Kappa
    // factor is read back here, so it must be set above.
    at(TOF_Sens::Cell) = FT + st.d_sigma2 * Fs2 + st.d_gamma * Fg + st.d_alpha * Fa +
                         st.d_beta * Fb + st.d_kappa * at(TOF_Sens::Kappa);
    at(TOF_Sens::Crossover) = FT + st.n_alpha * Fa + st.n_beta * Fb;
}

}  // namespace

void Calc_TOF_Profile(int& point, int pat, float x) {
    auto& pa = Point_Arrays;
    const auto& pb = Pattern_Block;
    const int nref = Refined_Count();
    float* D = Parameter_Arrays.DERIV.data();  // DERIV(n) is D[n - 1]
    std::fill(D, D + nref, 0.0f);
    const bool refining = std::abs(pb.Job(pat)) <= 1 && nref > 0;
    const int first = std::max(pb.First_Refl_At_Point(pat), 0);
    const int last = std::min(pb.Last_Refl_At_Point(pat), Dimensions.MaxREFLX);
    float total = 0.0f;
    TOF_Factors f{};
    // A first reflection of 0 or less means that none reaches this point, and the loop does not
    // run.
    for (int r = std::max(first, 1); first > 0 && r <= last; ++r) {
        const int slot = Overlap_Slot(r);
        const TOF_Slot_Terms& st = TOF_Slots.terms(slot);
        // A slot may hold another reflection or pattern, whose terms must not be used here.
        if (st.refl != r || st.pat != pat) continue;
        // T_Low is subtracted after x - T because a float near 10000 has steps of about 0.001,
        // which would swallow a smaller correction.
        const TOF_Shape e = tof_shape(st, x, (x - st.T) - st.T_Low, refining);
        const float q = e.omega * st.q_factor;
        total += q * st.I;
        // A vanishing shape still counts in total but gets no derivatives; the negated test also
        // stops a NaN.
        if (!refining || !(e.omega > 1.0e-10f)) continue;
        tof_factors(st, e, f);
        Add_Classed_Share(D, CW_Slot_Coeffs(slot, nref), q, nref, st, TOF_Slots.entries(slot), f);
    }
    // The background's derivatives must be in before the point enters the normal equations.
    if (refining) Add_Background_Derivatives(point, pat, x, nref);
    pa.YC(point, pat) = total;
    if (refining) Add_Point_To_Normal_Equations(point, pat, D, nref, total);
}

void Run_TOF_Pattern_Step(int pat, int& flag_gauss, int& flag_lorentz) {
    Run_Pattern_Points(pat, Calc_TOF_Peak_Params, Calc_TOF_Profile, flag_gauss, flag_lorentz);
}

}  // namespace engine
