/*
 * Computes the correction CORR of one reflection, the logarithmic slope of that correction by
 * intensity and, under refinement, the DERIV entries of the extinction parameters.
 * Calc_Sxtal_Extinction first stores a base factor, leaves early where no model applies, and
 * otherwise multiplies that factor by the y of the selected model. The Becker-Coppens arithmetic
 * is kept apart, so that Calc_Extinction_Factor can run it on constants from its caller without
 * touching the shared arrays. Extinction_Log_Slope is overwritten by each Calc_Sxtal_Extinction
 * call, so it must be read before the next reflection.
 */
#include "engine/intensities/sxtal_extinction.h"

#include <cmath>

#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

// The Becker-Coppens factor and dy/dr, dy/dg; false where it has no value (y is then 1).
struct BC_Factor {
    double y = 1.0, dy_dr = 0.0, dy_dg = 0.0, dy_dF2 = 0.0;
};

bool Becker_Coppens(double F2, const float (&rec)[4], double r, double g, int model,
                    BC_Factor& out) {
    // Every false return leaves these defaults in place, y = 1 with zero derivatives, which is why
    // both callers can ignore the result.
    out = {};
    const double x0 = rec[0], L = rec[1], A = rec[2], B = rec[3];
    // The negated comparison also rejects a NaN length, which L <= 0.0 would let through.
    if ((model != 1 && model != 2) || !(L > 0.0) || !std::isfinite(L) || g == 0.0) return false;
    const double a = 1.5 * r / L;
    // phi of the mosaic distribution, and w with d(a phi)/da = phi (1 - a phi w) and
    // d(a phi)/dg = a phi (a phi w) / g.
    double phi, w;
    if (model == 1) {
        phi = 1.0 / std::sqrt(1.0 + a * a / (2.0 * g * g));
        w = a * phi / (2.0 * g * g);
    } else {
        // With r = L = g = 1, a is 1.5, den is 2 and phi is 0.5; if x0 F2 = 1.5 then c = 1 and x =
        // 0.75, and with A = B = 0 this gives S = 2.5 and y = 0.632.
        const double den = 1.0 + a / (1.5 * g);
        if (!(den > 0.0)) return false;
        phi = 1.0 / den;
        w = 1.0 / (1.5 * g);
    }
    const double c = x0 * F2 / 1.5;
    const double x = c * a * phi;
    const double bx = 1.0 + B * x;
    const double S = 1.0 + 2.0 * x + A * x * x / bx;
    // Tested before out is written, so y is finite and above zero and callers may divide by it.
    if (!(S > 0.0) || !std::isfinite(S) || bx == 0.0) return false;
    out.y = 1.0 / std::sqrt(S);
    // dy/dx = -y^3 (1 + A x (1 + B x / 2) / (1 + B x)^2)
    const double dy_dx = -out.y * out.y * out.y * (1.0 + A * x * (1.0 + 0.5 * B * x) / (bx * bx));
    // dx/dr = c (1.5 / L) phi (1 - a phi w): finite also at r = 0
    out.dy_dr = dy_dx * c * (1.5 / L) * phi * (1.0 - a * phi * w);
    out.dy_dg = dy_dx * x * a * phi * w / g;
    // Written without dividing x by F2, so it holds at F2 = 0 too.
    out.dy_dF2 = dy_dx * (x0 / 1.5) * a * phi;
    return true;
}

float Ext_Value(int iph, int k, int ipat) {
    // k counts from 1, so Ext3 lies two slots after Ext1.
    return Phase_Pattern_Params.Phase_Param_Values(iph, phase_slot::Ext1 + k - 1, ipat);
}

int Ext_Number(int iph, int k, int ipat) {
    return Phase_Pattern_Params.Phase_Param_Numbers(iph, phase_slot::Ext1 + k - 1, ipat);
}

// DERIV(number of Ext k) = v times the slot's multiplier, for a refined Ext k (v the derivative
// by the slot's value).
void Set_Ext_Deriv(int iph, int k, int ipat, double v) {
    const int np = Ext_Number(iph, k, ipat);
    auto& d = Parameter_Arrays.DERIV;
    const float multiplier =
        Phase_Pattern_Params.Phase_Param_Codes(iph, phase_slot::Ext1 + k - 1, ipat);
    // Number 0 marks a slot that is not refined; it and numbers beyond DERIV are passed over.
    if (np >= 1 && np <= d.extent(1)) d(np) = static_cast<float>(multiplier * v);
}

bool Any_Ext_Refined(int iph, int ipat, int count) {
    for (int k = 1; k <= count; ++k)
        if (Ext_Number(iph, k, ipat) != 0) return true;
    return false;
}

void Geometric_Failure(const quarnel::Vec3& hkl) {
    std::string text = quarnel::runtime::Format_Text(
        "(a,3f8.2,a)",
        " ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ", hkl(1), hkl(2),
        hkl(3), "  Check cell parameters !!!");
    if (text.size() > 120) text.resize(120);
    Extinction_Warning_Text = text;
    // Calc_Sxtal_Extinction never lowers this flag, so it stays raised over later reflections
    // until a caller resets it.
    Extinction_Warning = true;
}

double Base_Factor(int ipat, int i, int iph) {
    double b = 1.0;
    if (Phase_Flags.Nvk_Sign(iph) == "Y" && Phase_Flags.Eff_Moment(iph) &&
        Reflection_Arrays.IHKL(i, ipat) != 0) {
        b = Phase_Flags.Nvk(iph);
    }
    // A TOF factor of zero or less is left out, so it cannot wipe out the base factor.
    if (Pattern_Block.Jtyp(iph, ipat) == -1 &&
        Reflection_Arrays.REFS(i, refs_column::integrated::TOF_Factor, ipat) > 0.0f)
        b *= Reflection_Arrays.REFS(i, refs_column::integrated::TOF_Factor, ipat);
    return b;
}

}  // namespace

void Calc_Extinction_Factor(float F2, const float (&rec)[4], float r, float g, int model, float& y,
                            float* dy_dr, float* dy_dg, float* dy_dF2) {
    BC_Factor f;
    Becker_Coppens(F2, rec, r, g, model, f);
    y = static_cast<float>(f.y);
    if (dy_dr) *dy_dr = static_cast<float>(f.dy_dr);
    if (dy_dg) *dy_dg = static_cast<float>(f.dy_dg);
    if (dy_dF2) *dy_dF2 = static_cast<float>(f.dy_dF2);
}

void Calc_Sxtal_Extinction(int ipat, int i, int iph, const quarnel::Vec3& hkl, float s2,
                           float lambda) {
    auto& refs = Reflection_Arrays.REFS;
    float& corr = Reflection_Arrays.CORR(i, ipat);
    const double b = Base_Factor(ipat, i, iph);
    // Stored before any test, so that the early returns below leave a usable CORR.
    corr = static_cast<float>(b);
    Extinction_Log_Slope = 0.0f;
    if (std::abs(hkl(1)) + std::abs(hkl(2)) + std::abs(hkl(3)) <= 1.0e-5f) return;
    if (std::abs(Pattern_Block.iPow(iph, ipat)) >= 2) {
        // Replaces the base factor instead of multiplying it; the slope stays 0.
        corr = refs(i, refs_column::cluster::Correction, ipat);
        return;
    }
    const int model = Phase_Flags.Ext_Model(iph);
    if (model < Ext_Shelx_Isotropic || model > Ext_Shelx_Anisotropic) return;
    const double F2 = Reflection_Arrays.FF(i, ipat);
    const double lam = lambda;
    // sin(theta) = sqrt(s2) lambda: s2 = 0.25 and lambda = 1 give 0.5. A negative s2 is raised to
    // 0 and then fails the range test.
    const double sin_t = std::sqrt(std::max(double(s2), 0.0)) * lam;
    // Every model needs a Bragg angle strictly between 0 and 90 degrees: at the ends the length
    // factors divide by zero.
    if (!(sin_t > 0.0 && sin_t < 1.0)) {
        Geometric_Failure(hkl);
        return;
    }
    const double sin_2t = 2.0 * sin_t * std::sqrt(1.0 - sin_t * sin_t);
    const bool refined = Run_Controls.Num_Refined_Params != 0;
    switch (model) {
        case Ext_Shelx_Isotropic: {
            const double X = 0.001 * lam * lam * lam * F2 / sin_2t;
            float& e = Phase_Pattern_Params.Phase_Param_Values(iph, phase_slot::Ext1, ipat);
            // e is a reference, so the raised value goes back into the parameter table and holds
            // for later reflections as well.
            if (e < 0.0f) e = 1.0e-5f;
            const double y = 1.0 / std::sqrt(1.0 + e * X);
            corr = static_cast<float>(b * y);
            // Since y^2 = 1 / (1 + e X) and X is proportional to F2, d ln(y) / dF2 = -0.5 (1 -
            // y^2) / F2. For e X = 3, y is 0.5 and the slope is -0.375 / F2.
            if (F2 != 0.0) Extinction_Log_Slope = static_cast<float>(-0.5 * (1.0 - y * y) / F2);
            // F2 (dy/dE) / y
            if (refined) Set_Ext_Deriv(iph, 1, ipat, F2 * X * -0.5 * y * y);
            return;
        }
        case Ext_Shelx_Anisotropic: {
            const int jtyp = Pattern_Block.Jtyp(iph, ipat);
            const double k = jtyp == 0 || jtyp == 2 ? 1.0e-6 : 0.001;
            // The range test above has already excluded s2 = 0, so this division is defined.
            const double X = (k * lam * lam * lam * F2 / sin_2t) * 0.25 / s2;
            const double h = hkl(1), kk = hkl(2), l = hkl(3);
            // The order fixes which index product each of Ext1 to Ext6 multiplies, and the
            // derivative loop relies on the same order. Cross terms carry no factor 2.
            const double prod[6] = {h * h, kk * kk, l * l, h * kk, h * l, kk * l};
            double Q = 0.0;
            for (int u = 0; u < 6; ++u) Q += Ext_Value(iph, u + 1, ipat) * prod[u];
            const double S = 1.0 + Q * X;
            // The six coefficients are not clamped, so Q can be negative and push S to zero or
            // below; CORR then keeps the base factor and DERIV is not written.
            if (!(S > 0.0)) {
                Geometric_Failure(hkl);
                return;
            }
            const double y = 1.0 / std::sqrt(S);
            corr = static_cast<float>(b * y);
            if (F2 != 0.0) Extinction_Log_Slope = static_cast<float>(-0.5 * (1.0 - y * y) / F2);
            if (!refined) return;
            const double D = -0.5 * X * y * y;  // (dy/dQ) / y
            for (int u = 0; u < 6; ++u) Set_Ext_Deriv(iph, u + 1, ipat, F2 * D * prod[u]);
            return;
        }
        default: {
            // For Jtyp -1 the length factor equals 1 / s2, for example 4 at s2 = 0.25.
            const double L =
                Pattern_Block.Jtyp(iph, ipat) == -1 ? (lam / sin_t) * (lam / sin_t) : lam / sin_2t;
            const float rec[4] = {refs(i, refs_column::integrated::Path_Factor, ipat),
                                  static_cast<float>(L),
                                  refs(i, refs_column::integrated::Extinction_A, ipat),
                                  refs(i, refs_column::integrated::Extinction_B, ipat)};
            BC_Factor f;
            Becker_Coppens(F2, rec, Ext_Value(iph, 1, ipat), Ext_Value(iph, 2, ipat),
                           model == Ext_BC_Gaussian ? 1 : 2, f);
            corr = static_cast<float>(b * f.y);
            // The base factor does not depend on F2, so it cancels and the slope of ln(CORR) is
            // that of ln(y).
            Extinction_Log_Slope = static_cast<float>(f.dy_dF2 / f.y);
            if (!refined || !Any_Ext_Refined(iph, ipat, 2)) return;
            if (Ext_Number(iph, 1, ipat) != 0) Set_Ext_Deriv(iph, 1, ipat, F2 * f.dy_dr / f.y);
            // When Ext2 is 0 the factor has no value, so f keeps its zero derivatives and a
            // refined Ext1 or Ext2 gets a DERIV of 0.
            if (Ext_Number(iph, 2, ipat) != 0) Set_Ext_Deriv(iph, 2, ipat, F2 * f.dy_dg / f.y);
            return;
        }
    }
}

}  // namespace engine
