/*
 * Builds the correction factor of one observation as a product of base, extinction, incident flux
 * and detector efficiency, in that order, and stores it in CORR. On the way it writes the
 * derivative of the factor's logarithm for the refined parameters, so each derivative is relative
 * to its own factor and needs nothing of the others. The same Chebyshev terms serve the flux and
 * the efficiency series. Doubtful wavelengths and angles do not stop the run: they leave a text in
 * the shared warning.
 */
#include "engine/intensities/laue_sets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/data/set_reflections.h"
#include "engine/intensities/parameter_slots.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

using namespace parameter_slots;

// The pattern's warning, written once at the end of the pattern: the last one met.
void warn(const std::string& text) {
    Extinction_Warning_Text = quarnel::Fixed_Text(text, 120);
    Extinction_Warning = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Correction factor

double Laue_Chebyshev_Term(int pat, int j, float lambda) {
    // The term is zero at Lambda_norm for every j, so a series of such terms leaves that
    // wavelength unchanged whatever its coefficients. With limits 1 and 3, Lambda_norm 2 and
    // lambda 2.5, x is 0.5 and x0 is 0; for j = 2 the term is -0.5 - (-1) = 0.5.
    const auto& pb = Pattern_Block;
    const double lo = pb.Lambda_min(pat), hi = pb.Lambda_max(pat);
    const double width = hi - lo;
    // Equal limits would divide by zero; sending every wavelength to 0 then makes x equal x0, and
    // each term vanishes.
    const auto map = [&](double l) {
        if (width <= 0.0) return 0.0;
        return 2.0 * (l - 0.5 * (lo + hi)) / width;
    };
    double x = map(lambda), x0 = std::clamp(map(pb.Lambda_norm(pat)), -1.0, 1.0);
    if (x < -1.0 || x > 1.0) {
        warn(rt::Format_Text("(a,f10.5,a)", " ----> WARNING!: Wavelength ", lambda,
                             " outside the Chebyshev range of the spectrum: taken at its end"));
        x = std::clamp(x, -1.0, 1.0);
    }
    return std::cos(j * std::acos(x)) - std::cos(j * std::acos(x0));
}

float Calc_Laue_Extinction(int pat, int i, int ph, const quarnel::Vec3& H, float s, float lambda,
                           float F2, int n) {
    auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    auto& gp = Global_Params;
    auto& pp = Phase_Pattern_Params;
    // With all three flags zero the base is 1 and the function ends after the extinction;
    // otherwise the base is read from the reflection's stored column, and flux and efficiency
    // follow.
    const bool mono = pb.Inc_Spect(pat) == 0 && pb.Abs_Model(pat) == 0 && pb.Det_Eff(pat) == 0;
    double B = mono ? 1.0 : ra.REFS(i, refs_column::set::Inv_Sin2_Theta, pat);
    const double beta = ra.BETI(i, pat) * std::numbers::pi / 180.0;
    double cb = std::cos(beta);
    if (quarnel::Trimmed(pf.Nvk_Sign(ph)) == "Y" && pf.Eff_Moment(ph) && ra.IHKL(i, pat) != 0)
        B *= static_cast<double>(pf.Nvk(ph));
    Set_Correction_Table& lists = Set_Corrections();
    Set_Correction_Entry* entry = n >= 1 && n <= static_cast<int>(lists.Entries.size())
                                      ? &lists.Entries[static_cast<std::size_t>(n - 1)]
                                      : nullptr;
    // Indices that are all zero (sum of magnitudes up to 1e-5) get the base alone: no extinction,
    // flux or derivative, and the list entry stays as it was.
    if (std::abs(H(1)) + std::abs(H(2)) + std::abs(H(3)) <= 1.0e-5f) {
        ra.CORR(i, pat) = static_cast<float>(B);
        return 0.0f;
    }
    // Extinction.
    double y = 1.0, slope = 0.0;
    const int model = pf.Ext_Model(ph);
    if (model == 1 || model == 4) {
        // st is sin(theta) = s lambda; above 1 the arcsine has no value, so the extinction stays 1
        // and its parameters get no derivative here.
        const double st = double(s) * lambda;
        if (std::abs(st) > 1.0) {
            warn(rt::Format_Text("(a,3f8.2,a)",
                                 " ----> WARNING!: Extinction correction fixed to 1.0 for "
                                 "reflection: ",
                                 H(1), H(2), H(3), "  Check cell parameters !!!"));
        } else {
            const double tt = 2.0 * std::asin(st);
            const double s2t = std::sin(tt);
            const double l3 = double(lambda) * lambda * lambda;
            if (model == 1) {
                // C is a reference into the parameter table: a negative value is replaced there by
                // 1e-5, not just for this reflection.
                float& C = pp.Phase_Param_Values(ph, phase_slot::Ext1, pat);
                if (C < 0.0f) C = 1.0e-5f;
                const double E = s2t > 0.0 ? 0.001 * F2 * l3 / s2t : 0.0;
                // From y = (1 + C E)^(-1/2) follows d ln y / dC = -E y^2 / 2; the slope for ln F2
                // is C times that, since E is proportional to F2. With C = 3 and E = 1, y is 0.5
                // and the slope -0.375.
                y = 1.0 / std::sqrt(1.0 + C * E);
                const int k = pp.Phase_Param_Numbers(ph, phase_slot::Ext1, pat);
                if (valid_number(k))
                    deriv(k) = pp.Phase_Param_Codes(ph, phase_slot::Ext1, pat) *
                               static_cast<float>(-0.5 * E * y * y);
                slope = -0.5 * C * E * y * y;
            } else {
                const double kappa =
                    pb.Jtyp(ph, pat) == 0 || pb.Jtyp(ph, pat) == 2 ? 1.0e-6 : 0.001;
                const double A =
                    s2t > 0.0 && s > 0.0f ? kappa * F2 * l3 / (4.0 * double(s) * s * s2t) : 0.0;
                const double h = H(1), k = H(2), l = H(3);
                // The order of these products must match the six consecutive slots from Ext1: hh,
                // kk, ll, hk, hl, kl.
                const double t[6] = {h * h, k * k, l * l, h * k, h * l, k * l};
                double Q = 0.0;
                for (int e = 0; e < 6; ++e)
                    Q += pp.Phase_Param_Values(ph, phase_slot::Ext1 + e, pat) * t[e];
                // Negative coefficients can bring 1 + A Q to zero or below; the floor keeps the
                // root real and finite.
                y = 1.0 / std::sqrt(std::max(1.0 + A * Q, 1.0e-20));
                for (int e = 0; e < 6; ++e) {
                    const int nr = pp.Phase_Param_Numbers(ph, phase_slot::Ext1 + e, pat);
                    if (valid_number(nr))
                        deriv(nr) = pp.Phase_Param_Codes(ph, phase_slot::Ext1 + e, pat) *
                                    static_cast<float>(-0.5 * A * y * y * t[e]);
                }
                slope = -0.5 * A * Q * y * y;
            }
        }
    }
    if (entry) entry->Extinction = static_cast<float>(y);
    double corr = B * y;
    if (mono) {
        ra.CORR(i, pat) = static_cast<float>(corr);
        return static_cast<float>(slope);
    }
    // Incident spectrum.
    double flux = 1.0;
    const int spect = pb.Inc_Spect(pat);
    if (spect == 1) {
        int m = 0;
        // The series ends at the first coefficient of magnitude 1e-10 or less, and after 60 at
        // most: 0.2, 0.1, 0, 0.3 uses two terms, and the coefficient after the gap has no effect
        // and gets no derivative.
        while (m < 60 && std::abs(gp.Global_Param_Values(Laue_Flux_Slot(m + 1), pat)) > 1.0e-10f)
            ++m;
        double S = 0.0;
        std::array<double, 61> D{};
        for (int j = 1; j <= m; ++j) {
            D[static_cast<std::size_t>(j)] = Laue_Chebyshev_Term(pat, j, lambda);
            S += gp.Global_Param_Values(Laue_Flux_Slot(j), pat) * D[static_cast<std::size_t>(j)];
        }
        flux = std::exp(-S);
        for (int j = 1; j <= m; ++j) {
            const int k = static_cast<int>(gp.Global_Param_Numbers(Laue_Flux_Slot(j), pat));
            if (valid_number(k))
                deriv(k) = flux < 1.0e-10 ? 0.0f
                                          : gp.Global_Param_Codes(Laue_Flux_Slot(j), pat) *
                                                static_cast<float>(-D[static_cast<std::size_t>(j)]);
        }
    } else if (spect == 2) {
        const int np = pb.Histogram_Points(pat);
        const auto& X = Point_Arrays.Histogram_Lambda;
        const auto& Y = Point_Arrays.Histogram_Flux;
        if (np >= 2 && X.is_allocated()) {
            if (lambda < X(1, pat) || lambda > X(np, pat))
                warn(rt::Format_Text("(a,f10.5,a)", " ----> WARNING!: Wavelength ", lambda,
                                     " outside the tabulated spectrum: flux of its end point"));
            int t = 1;
            while (t < np - 1 && X(t + 1, pat) < lambda) ++t;
            const double x1 = X(t, pat), x2 = X(t + 1, pat);
            const double w = x2 > x1 ? std::clamp((lambda - x1) / (x2 - x1), 0.0, 1.0) : 0.0;
            flux = Y(t, pat) + w * (Y(t + 1, pat) - Y(t, pat));
        }
    } else if (spect >= 3) {
        // Here the value of Inc_Spect is itself the number of histogram points, with their
        // wavelengths in Bkg_Pos and their fluxes in the flux slots. A wavelength outside them
        // gives no derivative.
        const int N = spect;
        const auto x = [&](int k) { return double(pb.Bkg_Pos(k, pat)); };
        if (lambda < x(1) || lambda > x(N)) {
            warn(rt::Format_Text("(a,f10.5,a)", " ----> WARNING!: Wavelength ", lambda,
                                 " outside the histogram of the spectrum: flux 1"));
        } else {
            int t = 1;
            while (t < N - 1 && x(t + 1) < lambda) ++t;
            // Linear interpolation: with points at 1.0 and 1.2, fluxes 4 and 8 and lambda 1.05, mt
            // is 0.25 and the flux 5. The derivatives are the shares over the flux, 0.75 / 5 =
            // 0.15 and 0.25 / 5 = 0.05, before the codes.
            const double mt = x(t + 1) > x(t) ? (lambda - x(t)) / (x(t + 1) - x(t)) : 0.0;
            const double y1 = gp.Global_Param_Values(Laue_Flux_Slot(t), pat);
            const double y2 = gp.Global_Param_Values(Laue_Flux_Slot(t + 1), pat);
            flux = y1 + mt * (y2 - y1);
            const double inv = flux < 1.0e-10 ? 0.0 : 1.0 / flux;
            const int k1 = static_cast<int>(gp.Global_Param_Numbers(Laue_Flux_Slot(t), pat));
            const int k2 = static_cast<int>(gp.Global_Param_Numbers(Laue_Flux_Slot(t + 1), pat));
            if (valid_number(k1))
                deriv(k1) = gp.Global_Param_Codes(Laue_Flux_Slot(t), pat) *
                            static_cast<float>((1.0 - mt) * inv);
            if (valid_number(k2))
                deriv(k2) = gp.Global_Param_Codes(Laue_Flux_Slot(t + 1), pat) *
                            static_cast<float>(mt * inv);
        }
    }
    if (entry) entry->Flux = static_cast<float>(flux);
    corr *= flux;
    // Detector efficiency; a detector angle of 90 degrees has no obliquity factor.
    double eff = 1.0;
    // Det_Eff 0 takes 1 / cb alone, 1 takes 1 + S / cb with twelve Chebyshev terms; other values
    // leave the efficiency at 1.
    const int de = pb.Det_Eff(pat);
    if (de == 0 || de == 1) {
        if (std::abs(cb) < 1.0e-6) {
            warn(rt::Format_Text("(a,3f8.2,a)",
                                 " ----> WARNING!: Detector angle of 90 degrees for reflection: ",
                                 H(1), H(2), H(3), "  efficiency taken as 1"));
        } else if (de == 0) {
            eff = 1.0 / cb;
        } else {
            std::array<double, 13> D{};
            double S = 0.0;
            for (int j = 1; j <= 12; ++j) {
                D[static_cast<std::size_t>(j)] = Laue_Chebyshev_Term(pat, j, lambda);
                S +=
                    gp.Global_Param_Values(Laue_DEff_Slot(j), pat) * D[static_cast<std::size_t>(j)];
            }
            eff = 1.0 + S / cb;
            for (int j = 1; j <= 12; ++j) {
                const int k = static_cast<int>(gp.Global_Param_Numbers(Laue_DEff_Slot(j), pat));
                if (valid_number(k))
                    deriv(k) =
                        std::abs(eff) < 1.0e-10
                            ? 0.0f
                            : gp.Global_Param_Codes(Laue_DEff_Slot(j), pat) *
                                  static_cast<float>(D[static_cast<std::size_t>(j)] / (cb * eff));
            }
        }
    }
    if (entry) {
        entry->Efficiency = static_cast<float>(eff);
        const auto round = [](float v) { return static_cast<int>(std::lround(v)); };
        entry->h = round(H(1));
        entry->k = round(H(2));
        entry->l = round(H(3));
    }
    corr *= eff;
    ra.CORR(i, pat) = static_cast<float>(corr);
    // Flux and efficiency do not depend on F2, so the extinction's slope is that of the whole
    // factor.
    return static_cast<float>(slope);
}

}  // namespace engine
