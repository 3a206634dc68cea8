/*
 * Calculates flipping ratios from the nuclear and magnetic structure factors FN and FM, with
 * extinction and the derivatives for the refinement, and compares observed with calculated sums
 * for whole patterns. For a single reflection, FM is scaled first, then the extinction factors are
 * formed from it, then the two intensities and their ratio, and last the chain rule leads from FM
 * to the parameters. The pattern pass fills the calculated values and leaves one
 * observed/calculated ratio per treated phase in Ratio_Obs_Calc. The start-up adjustment runs that
 * pass and uses the ratio to rescale starting values, so it depends on the pass having been made
 * just before.
 */
#include "engine/intensities/flipping_ratio.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "crystal/reflection_records.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/density_models.h"
#include "engine/structure/object_form_factors.h"
#include "engine/structure/radial_integrals.h"
#include "engine/structure/scattering_species.h"
#include "engine/structure/structure_common.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

using quarnel::Vec3;
using Complex = std::complex<double>;

namespace {

constexpr double Pi = 3.141592653589793;
// Indexed by the absolute ICOD minus 1. The sixth factor breaks the sequence: code 6 uses
// parameter slot 12, not 6.
constexpr int Scale_Slots[6] = {1, 2, 3, 4, 5, 12};

// MPOL is not in this list because its form factor does not depend on direction and the caller
// treats it apart.
bool Is_Density_Keyword(std::string_view typ) {
    for (std::string_view k : {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
        if (quarnel::Same_Text(typ, k)) return true;
    return false;
}

// The local direction of a density-model atom for operator R: Cr_Orth R Orth_Cr L u.
Vec3 Local_Direction(int iph, int iat, const quarnel::IMat3& R, const Vec3& u) {
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(iph);
    // An atom without a valid record number gets the identity as its local frame, so u passes
    // through unchanged.
    const int rec = Atom_Arrays.Density_Model_Number(iat);
    Vec3 a{}, b{}, c{}, y{};
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k)
            a(i) += (rec >= 1 && rec <= NATS ? Atom_Arrays.Local_Frame_Matrix(i, k, rec)
                                             : (i == k ? 1.0f : 0.0f)) *
                    u(k);
    // The rotation R acts on cell axes, so the Cartesian vector is taken to the cell, rotated, and
    // brought back to Cartesian axes.
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) b(i) += cell.Orth_Cr_cel(i, k) * a(k);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) c(i) += R(i, k) * b(k);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) y(i) += cell.Cr_Orth_cel(i, k) * c(k);
    return y;
}

// The intensities of the flipping ratio and their derivatives by F_M', F_M''.
struct Flip_Intensities {
    double Ip = 0, Im = 0;
    double dIp[2] = {0, 0}, dIm[2] = {0, 0};
    double yp = 1, ym = 1, y0 = 1;
    double G = 0, H = 0, X = 0;
};

}  // namespace

// Gives the extinction factors yp, ym and y0 of the spin-up, spin-down and mixed intensities. dyp,
// dym and dy0 are derivatives by the extinction parameters from Ext1 on; dyF holds pairs of
// derivatives by F_M' and F_M'', entries 0-1 for yp, 2-3 for ym and 4-5 for y0. FM must already
// carry its scale factor. Each early return leaves the factors at 1 and the derivatives at 0,
// which means no extinction.
void Calc_Flip_Extinction(int ipat, int iref, int iph, const Vec3& hkl, float s2, float FNr,
                          float FNi, float FMr, float FMi, float& yp, float& ym, float& y0,
                          std::array<float, 6>& dyp, std::array<float, 6>& dym,
                          std::array<float, 6>& dy0, std::array<float, 6>& dyF) {
    dyp.fill(0.0f);
    dym.fill(0.0f);
    dy0.fill(0.0f);
    dyF.fill(0.0f);
    yp = ym = y0 = 1.0f;
    const int model = Phase_Flags.Ext_Model(iph);
    const int cluster = Pattern_Block.iPow(iph, ipat);
    if (std::lround(std::abs(hkl(1)) + std::abs(hkl(2)) + std::abs(hkl(3))) == 0 ||
        std::abs(cluster) >= 2 || model < 1 || model > 4) {
        return;
    }
    const auto& gam = Reflection_Arrays.GAM;
    const float q2 = iref >= 1 && iref <= gam.extent(1) ? gam(iref, ipat) : 0.0f;
    const float FN2 = FNr * FNr + FNi * FNi, FM2 = FMr * FMr + FMi * FMi;
    // X is the interference term of FN and FM. With FN = 2, FM = 1 and q2 = 1 it is 2, and the
    // three intensities are 4 + 1 + 4 = 9, 4 + 1 - 4 = 1 and 0; the third vanishes whenever q2 is
    // 0 or 1.
    const float X = FNr * FMr + FNi * FMi;
    // The three intensities and their derivatives by F_M' and F_M''.
    const float I[3] = {FN2 + q2 * (FM2 + 2 * X), FN2 + q2 * (FM2 - 2 * X), q2 * (1 - q2) * FM2};
    const float dI[3][2] = {{2 * q2 * (FNr + FMr), 2 * q2 * (FNi + FMi)},
                            {2 * q2 * (FMr - FNr), 2 * q2 * (FMi - FNi)},
                            {2 * q2 * (1 - q2) * FMr, 2 * q2 * (1 - q2) * FMi}};
    const float lambda = Pattern_Block.Lambda(1, ipat);
    const auto& v = Phase_Pattern_Params.Phase_Param_Values;
    // The pointer tables let one loop over n fill the outputs in the order of I: plus, minus,
    // mixed.
    float* y[3] = {&yp, &ym, &y0};
    std::array<float, 6>* dy[3] = {&dyp, &dym, &dy0};
    if (model == 1) {
        const double sl2 = double(s2) * lambda * lambda;
        // sl2 is the squared sine of theta, and sin(2theta) = 2 sin cos follows without an
        // arcsine: sl2 = 0.25 gives 2 sqrt(0.1875) = 0.866, the sine of 60 degrees. A reflection
        // beyond reach of the wavelength gives 0 and leaves below.
        const double sin2t = 2.0 * std::sqrt(std::max(sl2 * (1.0 - sl2), 0.0));
        if (!(sin2t > 0.0)) return;
        const double x = v(iph, phase_slot::Ext1, ipat);
        for (int n = 0; n < 3; ++n) {
            const double c = 0.001 * lambda * lambda * lambda * I[n] / sin2t;
            // y = 1 / sqrt(1 + x c), so x c = 3 gives 0.5. The floor keeps the root real when a
            // negative parameter drives the sum below zero during refinement.
            const double yn = 1.0 / std::sqrt(std::max(1.0 + x * c, 1.0e-12));
            *y[n] = static_cast<float>(yn);
            (*dy[n])[0] = static_cast<float>(-0.5 * c * yn * yn * yn);
            if (std::abs(I[n]) > 0.001f) {
                // Because x c equals 1/y^2 - 1, the derivative by the intensity needs only y and
                // I. A tiny intensity is left out to avoid the division, and its entries in dyF
                // stay 0.
                const double dy_dI = (yn * yn * yn - yn) / (2.0 * I[n]);
                dyF[2 * n] = static_cast<float>(dy_dI * dI[n][0]);
                dyF[2 * n + 1] = static_cast<float>(dy_dI * dI[n][1]);
            }
        }
    } else if (model == 4) {
        const float arg = std::sqrt(s2) * lambda;
        if (!(s2 > 0.0f) || arg >= 1.0f) return;
        const float sin2t = std::sin(2.0f * std::asin(arg));
        if (!(sin2t > 0.0f)) return;
        const float h = hkl(1), k = hkl(2), l = hkl(3);
        // The order h2, k2, l2, hk, hl, kl fixes which of the six slots from Ext1 on multiplies
        // which product.
        const float prod[6] = {h * h, k * k, l * l, h * k, h * l, k * l};
        float t = 0.0f;
        for (int i = 0; i < 6; ++i) t += v(iph, phase_slot::Ext1 + i, ipat) * prod[i];
        for (int n = 0; n < 3; ++n) {
            // 0.25 / s2 is d squared. It cancels the growth of the quadratic form t with the
            // length of hkl, so the anisotropic strength t w depends on the direction of hkl and
            // not on its order through t.
            const float w = I[n] * 0.001f * lambda * lambda * lambda / sin2t * 0.25f / s2;
            const float yn = 1.0f / std::sqrt(std::max(1.0f + t * w, 1.0e-12f));
            *y[n] = yn;
            // t is linear in the six parameters, so each derivative is the common factor times its
            // own index product.
            for (int i = 0; i < 6; ++i) (*dy[n])[i] = -0.5f * w * yn * yn * yn * prod[i];
            if (I[n] >= 1.0e-5f) {
                const float dy_dI = -0.5f * t * w * yn * yn * yn / I[n];
                dyF[2 * n] = dy_dI * dI[n][0];
                dyF[2 * n + 1] = dy_dI * dI[n][1];
            }
        }
    } else {
        // The Becker-Coppens mosaic models, Gaussian (2) and Lorentzian (3).
        const auto& refs = Reflection_Arrays.REFS;
        // These models need the path factor and the two extinction coefficients stored for the
        // reflection, so a reflection without a slot keeps factors of 1.
        if (iref < 1 || iref > refs.extent(1)) return;
        const double sl2 = double(s2) * lambda * lambda;
        const double sin2t = 2.0 * std::sqrt(std::max(sl2 * (1.0 - sl2), 0.0));
        if (!(sin2t > 0.0)) return;
        const float rec[4] = {refs(iref, refs_column::flipping::Path_Factor, ipat),
                              static_cast<float>(lambda / sin2t),
                              refs(iref, refs_column::flipping::Extinction_A, ipat),
                              refs(iref, refs_column::flipping::Extinction_B, ipat)};
        const auto& numbers = Phase_Pattern_Params.Phase_Param_Numbers;
        // The derivatives by the two mosaic parameters are requested only if at least one is
        // refined. The derivative by the intensity is requested regardless, since the chain to F_M
        // uses it.
        const bool mosaic_derivs = numbers(iph, phase_slot::Ext1, ipat) != 0 ||
                                   numbers(iph, phase_slot::Ext1 + 1, ipat) != 0;
        for (int n = 0; n < 3; ++n) {
            float dy_dI = 0.0f;
            Calc_Extinction_Factor(I[n], rec, v(iph, phase_slot::Ext1, ipat),
                                   v(iph, phase_slot::Ext1 + 1, ipat), model == 2 ? 1 : 2, *y[n],
                                   mosaic_derivs ? &(*dy[n])[0] : nullptr,
                                   mosaic_derivs ? &(*dy[n])[1] : nullptr, &dy_dI);
            dyF[2 * n] = dy_dI * dI[n][0];
            dyF[2 * n + 1] = dy_dI * dI[n][1];
        }
    }
}

// Sums FN and FM over Nat atoms from offset + 1 and over the operators, forms the ratio R and,
// when refining, adds its derivatives to the parameters. cen = 1 means complex phase factors;
// otherwise cosines are summed and the result is multiplied by cen. If iref is outside the arrays
// nothing is stored and q2 is 0, which makes both intensities equal and R = 1.
void Calc_Flip_Ratio_SF(int ipat, int iref, int iph, int nops, int Nat, int offset, int cen,
                        const Vec3& hkl, float s2, float& R) {
    const bool derivs = Run_Controls.Num_Refined_Params != 0 && std::abs(Pattern_Block.Job(1)) < 2;
    const float Pp = std::abs(Flip_Polarisation_Plus) < 1.0e-5f ? 1.0f : Flip_Polarisation_Plus;
    const float Pm = std::abs(Flip_Polarisation_Minus) < 1.0e-5f ? 1.0f : Flip_Polarisation_Minus;
    const auto& ops = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    nops = std::max(0, std::min(nops, ops.size()));
    const Vec3 u = quarnel::Calc_Unit_Scattering_Vector(hkl, Phase_Flags.Phase_Cell(iph));
    Complex FN = 0.0, FM = 0.0;
    // dF_M (before the scale) by atom and slot 19-64, for the atoms that carry model parameters.
    struct Atom_Derivs {
        int iat;
        std::array<Complex, 65> d;
    };
    // Static storage is reused from one reflection to the next, so the list has to be cleared at
    // each call and the function must not run in two threads at once.
    static std::vector<Atom_Derivs> atom_derivs;
    atom_derivs.clear();
    static Slot_Derivs dr, di, dWr, dWi;
    for (int j = 1; j <= Nat; ++j) {
        const int iat = offset + j;
        const sf::Atom_View P(iat);
        const std::string& typ = Atom_Arrays.Atom_Type(iat);
        const double T = std::exp(-P[atom_slot::Biso] * s2), occ = P[atom_slot::Occ];
        // The sign decides the part the atom plays: a positive species scatters through the
        // nucleus only, zero or a negative one is also considered for FM. The absolute value picks
        // the nuclear scattering length.
        const int sp = Atom_Arrays.Atom_Species(iat, ipat);
        const int nuclear = std::abs(sp);
        const Complex b = sf::Species_In_Table(nuclear)
                              ? Complex(Pattern_Block.Scatt_Value1(nuclear, ipat),
                                        Pattern_Block.Scatt_Value2(nuclear, ipat))
                              : Complex(0.0);
        const bool magnetic = sp <= 0;
        const bool mpol = magnetic && quarnel::Same_Text(typ, "MPOL");
        const bool density = magnetic && Is_Density_Keyword(typ);
        const bool model_derivs = derivs && Atom_Arrays.N_t(iat) > 3;
        Complex W(1.0, 0.0);
        std::array<Complex, 65> dW{};
        // The MPOL form factor depends on s2 but not on the operator, so it is computed once and
        // multiplies the finished sum. For density models W stays 1 and the direction-dependent
        // factor goes inside the sum.
        if (mpol) {
            float wr, wi;
            Calc_Magnetic_Form_Factor(ipat, -Atom_Arrays.Atom_Mag_Species(iat, ipat), iat, s2, wr,
                                      wi, &dWr, &dWi);
            W = Complex(wr, wi);
            for (int k = 19; k <= 64; ++k) dW[k] = Complex(dWr[k], dWi[k]);
        }
        const float beta[6] = {P[atom_slot::B11], P[atom_slot::B22], P[atom_slot::B33],
                               P[atom_slot::B12], P[atom_slot::B13], P[atom_slot::B23]};
        Complex Sn = 0.0, Sm = 0.0;
        std::array<Complex, 65> dSm{};
        for (int g = 1; g <= nops; ++g) {
            const quarnel::Sym_Operator_Record& op = ops(g);
            const sf::Atom_Image image = sf::Image_Of_Atom(hkl, op, P, beta);
            const float* hp = image.hp;
            const double phase = image.phase;
            const double D = image.temperature;
            // In the centred case an image and its inverse add up to twice the cosine; the factor
            // comes later through cen.
            const Complex e = cen == 1 ? std::polar(1.0, phase) : Complex(std::cos(phase), 0.0);
            // With nuclear parts supplied from the data, the sum is skipped and FN is taken from
            // the stored columns after the atom loop.
            if (!Flip_Nuclear_Given) {
                float gr = 1.0f, gi = 0.0f;
                if (sp < 0) {
                    Set_Object_Form_Factors(ipat, iph, sp, iat, s2, Vec3{{hp[0], hp[1], hp[2]}}, gr,
                                            gi);
                }
                Sn += Complex(gr, gi) * D * e;
            }
            // A magnetic atom that is neither MPOL nor a density model with a negative species
            // leaves Sm at 0 and adds nothing to FM.
            if (mpol) {
                Sm += D * e;
            } else if (density && sp < 0) {
                float fr, fi;
                const Vec3 y = Local_Direction(iph, iat, op.Rotation, u);
                Calc_Spin_Density_Model(ipat, iat, s2, y, fr, fi, model_derivs ? &dr : nullptr,
                                        model_derivs ? &di : nullptr);
                Sm += Complex(fr, fi) * D * e;
                if (model_derivs) {
                    for (int k = 19; k <= 64; ++k) dSm[k] += Complex(dr[k], di[k]) * D * e;
                }
            }
        }
        FN += b * T * occ * Sn;
        if (!magnetic) continue;
        FM += W * T * occ * Sm;
        if (!model_derivs) continue;
        Atom_Derivs ad{iat, {}};
        // Product rule for W times Sm. For MPOL the dSm part is zero, for density models the dW
        // part is, so one expression serves both.
        for (int k = 19; k <= 64; ++k) ad.d[k] = (dW[k] * Sm + W * dSm[k]) * T * occ;
        atom_derivs.push_back(ad);
    }
    const auto& refs = Reflection_Arrays.REFS;
    const bool stored = iref >= 1 && iref <= refs.extent(1);
    if (Flip_Nuclear_Given && stored)
        FN = Complex(refs(iref, refs_column::flipping::Nuclear_Re, ipat),
                     refs(iref, refs_column::flipping::Nuclear_Im, ipat));
    FN *= cen;
    FM *= cen;
    // The sign of ICOD does not affect the choice of scale; a reflection without a slot uses the
    // first factor.
    const int k = stored ? std::abs(Reflection_Arrays.ICOD(iref, ipat)) : 1;
    double scale = 0.0;
    int scale_slot = 0;
    // A code outside 1 to 6 leaves the scale at 0, so FM vanishes and the ratio becomes 1.
    if (k >= 1 && k <= 6) {
        scale_slot = Scale_Slots[k - 1];
        scale = Phase_Pattern_Params.Phase_Param_Values(iph, scale_slot, ipat);
    } else {
        quarnel::Report_Error(
            "  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
    }
    // The scale multiplies FM alone. A factor common to FN and FM would cancel in the ratio, while
    // this one sets the size of the magnetic part against the nuclear one.
    FM *= scale;
    if (stored) {
        Reflection_Arrays.GGI(iref, ipat) = static_cast<float>(FN.real());
        Reflection_Arrays.CCI(iref, ipat) = static_cast<float>(FN.imag());
        Reflection_Arrays.ASFA(iref, ipat) = static_cast<float>(FM.real());
        Reflection_Arrays.BSFA(iref, ipat) = static_cast<float>(FM.imag());
        // The last MaxREFLX points of the point arrays mirror the reflection slots: with MaxPOINT
        // 5000 and MaxREFLX 1000, slot 970 is point 4970.
        const int point = Dimensions.MaxPOINT - Dimensions.MaxREFLX + iref;
        auto& bk = Point_Arrays.BK;
        if (point >= 1 && point <= bk.extent(1))
            bk(point, ipat) = static_cast<float>(std::norm(FM));
    }
    const float q2 = stored ? Reflection_Arrays.GAM(iref, ipat) : 0.0f;
    float yp = 1, ym = 1, y0 = 1;
    std::array<float, 6> dyp{}, dym{}, dy0{}, dyF{};
    const bool extinction = Phase_Flags.Ext_Model(iph) != 0;
    if (extinction) {
        Calc_Flip_Extinction(ipat, iref, iph, hkl, s2, static_cast<float>(FN.real()),
                             static_cast<float>(FN.imag()), static_cast<float>(FM.real()),
                             static_cast<float>(FM.imag()), yp, ym, y0, dyp, dym, dy0, dyF);
    }
    const double FN2 = std::norm(FN), FM2 = std::norm(FM);
    const double X = FN.real() * FM.real() + FN.imag() * FM.imag();
    double Ip, Im, dIp[2], dIm[2];
    const double FMc[2] = {FM.real(), FM.imag()}, FNc[2] = {FN.real(), FN.imag()};
    double a = 0, b = 0, c = 0, d = 0, G = 0, H = 0;
    if (!extinction) {
        // With FN = 2, FM = 1, q2 = 1 and full polarisation, Ip = 4 + 1 + 4 = 9 and Im = 4 + 1 - 4
        // = 1, so R is 9.
        Ip = FN2 + q2 * FM2 + 2 * Pp * q2 * X;
        Im = FN2 + q2 * FM2 - 2 * Pm * q2 * X;
        for (int p = 0; p < 2; ++p) {
            dIp[p] = 2 * q2 * FMc[p] + 2 * Pp * q2 * FNc[p];
            dIm[p] = 2 * q2 * FMc[p] - 2 * Pm * q2 * FNc[p];
        }
    } else {
        // The four coefficients mix yp and ym according to the beam polarisation. At Pp = Pm = 1
        // they are yp, yp, ym and -ym, so Ip uses yp and Im uses ym. With all factors at 1 they
        // become Pp, 1, 1 and -Pm, and the sums reduce to the expressions without extinction.
        a = (yp * (1 + Pp) - ym * (1 - Pp)) / 2;
        b = (yp * (1 + Pp) + ym * (1 - Pp)) / 2;
        c = (yp * (1 - Pm) + ym * (1 + Pm)) / 2;
        d = (yp * (1 - Pm) - ym * (1 + Pm)) / 2;
        G = FN2 + double(q2) * q2 * FM2;
        H = q2 * (1.0 - q2) * FM2;
        Ip = b * G + 2 * q2 * a * X + y0 * H;
        Im = c * G + 2 * q2 * d * X + y0 * H;
        for (int p = 0; p < 2; ++p) {
            const double dG = 2 * double(q2) * q2 * FMc[p], dH = 2 * q2 * (1.0 - q2) * FMc[p];
            const double dX = FNc[p];
            // FM acts on the intensities directly and also through the extinction factors; these
            // terms carry the second path.
            const double dyp_ = dyF[p], dym_ = dyF[2 + p], dy0_ = dyF[4 + p];
            const double da = (dyp_ * (1 + Pp) - dym_ * (1 - Pp)) / 2;
            const double db = (dyp_ * (1 + Pp) + dym_ * (1 - Pp)) / 2;
            const double dc = (dyp_ * (1 - Pm) + dym_ * (1 + Pm)) / 2;
            const double dd = (dyp_ * (1 - Pm) - dym_ * (1 + Pm)) / 2;
            dIp[p] = db * G + b * dG + 2 * q2 * (da * X + a * dX) + dy0_ * H + y0 * dH;
            dIm[p] = dc * G + c * dG + 2 * q2 * (dd * X + d * dX) + dy0_ * H + y0 * dH;
        }
    }
    // A vanishing spin-down intensity leaves no ratio to form: R is 1 then.
    const bool ratio = std::abs(Im) > 1.0e-30;
    const double Rv = ratio ? Ip / Im : 1.0;
    R = static_cast<float>(Rv);
    if (stored && Pattern_Block.Fou(ipat) != 0) {
        double phase;
        if (cen == 1) {
            // The arcsine covers only half the circle, so a negative real part is reflected and a
            // negative angle is lifted by 2 pi. FM = -1 + i gives pi/4, then 3 pi/4; FM = 1 - i
            // gives -pi/4, then 7 pi/4.
            const double u2 = FM2;
            double s = u2 >= 1.0e-5 ? FM.imag() / std::sqrt(u2) : 0.0;
            s = std::clamp(s, -1.0, 1.0);
            phase = u2 >= 1.0e-6 ? std::asin(s) : 0.0;
            if (FM.real() < 0) phase = Pi - phase;
            if (phase < 0) phase += 2 * Pi;
        } else {
            // The centred case yields a real FM apart from complex form factors, and the phase is
            // reduced to its sign: 0 or pi.
            phase = FM.real() < 0 ? Pi : 0.0;
        }
        Reflection_Arrays.FHASEN(iref, ipat) = static_cast<float>(phase);
    }
    if (!derivs || !ratio) return;
    // Quotient rule for Ip / Im by the real and imaginary parts of the scaled FM. The scale and
    // atom derivatives below are projections on this pair.
    const double dR[2] = {(dIp[0] - Rv * dIm[0]) / Im, (dIp[1] - Rv * dIm[1]) / Im};
    // v is the derivative by the slot's value; the parameter's takes the slot's multiplier.
    const auto add = [](int np, double multiplier, double v) {
        if (np != 0) sf::Add_Deriv(np, static_cast<float>(multiplier * v));
    };
    const auto& numbers = Phase_Pattern_Params.Phase_Param_Numbers;
    const auto& codes = Phase_Pattern_Params.Phase_Param_Codes;
    // FM is proportional to its scale, so dFM/dscale is FM / scale. The threshold avoids dividing
    // by a vanishing scale and excludes an invalid code, whose slot is 0.
    if (scale_slot != 0 && scale > 1.0e-4) {
        add(numbers(iph, scale_slot, ipat), codes(iph, scale_slot, ipat),
            (FM.real() * dR[0] + FM.imag() * dR[1]) / scale);
    }
    if (extinction) {
        // dR/dy of the three factors.
        const double dIp_dyp = (1 + Pp) / 2 * (G + 2 * q2 * X),
                     dIm_dyp = (1 - Pm) / 2 * (G + 2 * q2 * X);
        const double dIp_dym = (1 - Pp) / 2 * (G - 2 * q2 * X),
                     dIm_dym = (1 + Pm) / 2 * (G - 2 * q2 * X);
        const double dR_dyp = (dIp_dyp - Rv * dIm_dyp) / Im;
        const double dR_dym = (dIp_dym - Rv * dIm_dym) / Im;
        const double dR_dy0 = (H - Rv * H) / Im;
        for (int i = 0; i < 6; ++i) {
            add(numbers(iph, phase_slot::Ext1 + i, ipat), codes(iph, phase_slot::Ext1 + i, ipat),
                dR_dyp * dyp[i] + dR_dym * dym[i] + dR_dy0 * dy0[i]);
        }
    }
    for (const Atom_Derivs& ad : atom_derivs) {
        for (int kslot = Form_Factor_Slot(1); kslot <= NAT_P; ++kslot) {
            const int np = Atom_Arrays.xl_Number(ad.iat, kslot);
            if (np == 0) continue;
            // The stored atom derivatives predate the centring factor and the scale, so both are
            // applied here as they were to FM.
            const Complex dF = ad.d[kslot] * double(cen) * scale;
            add(np, Atom_Arrays.xl_Code(ad.iat, kslot), dR[0] * dF.real() + dR[1] * dF.imag());
        }
    }
}

// Calculates the treated phases of a pattern, both flipping ratios and integrated intensities,
// into FF and CORR, and forms the observed/calculated ratio of each. In a simulation the
// calculated flipping ratios also become the observations.
void Simulate_Flipping_Ratios(int pat) {
    auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    const auto& pp = Phase_Pattern_Params;
    int offset = 0;
    // The atom offset advances in the loop header, so a phase left by continue still moves it past
    // its atoms.
    for (int q = 1; q <= pf.Nph; offset += pf.Nat(q), ++q) {
        if (std::abs(Pattern_Block.Irf(q, pat)) != 4 && Run_Controls.Cry != 4) continue;
        int first = 0, last = 0;
        if (!Integrated_Phase_Slots(pat, q, first, last)) {
            // A ratio of 0 means there is nothing to compare, and the start-up adjustment passes
            // over such a phase.
            Ratio_Obs_Calc[q] = 0.0f;
            continue;
        }
        float M[6];
        // The six coefficients are those of the quadratic form for 1/d2, with M[3] on kl, M[4] on
        // hl and M[5] on hk. M[0] = 0.01 and 2 0 0 give 0.25 * 0.04 = 0.01, so s is 0.1 and d is 5
        // A.
        for (int k = 0; k < 6; ++k) M[k] = pp.Phase_Param_Values(q, phase_slot::Cell_A + k, pat);
        auto s2_of = [&M](const quarnel::Vec3& H) {
            return 0.25f * (M[0] * H(1) * H(1) + M[1] * H(2) * H(2) + M[2] * H(3) * H(3) +
                            M[3] * H(2) * H(3) + M[4] * H(1) * H(3) + M[5] * H(1) * H(2));
        };
        // The half-wavelength contribution is considered when its parameter is refined or has a
        // value above 1e-4.
        const bool half = pp.Phase_Param_Numbers(q, phase_slot::Lamb1_2, pat) != 0 ||
                          pp.Phase_Param_Values(q, phase_slot::Lamb1_2, pat) > 1.0e-4f;
        const Integrated_Phase_Data& d = Int_Data(q, pat);
        const bool flips = std::abs(pf.Jbt(q)) == 10 && d.Itypdata == 2;
        const float rmub = Pattern_Block.Rmub(q, pat);
        double obs = 0, calc = 0, carried = 0;
        int t = 0;
        for (int j = first; j >= last; --j) {
            int h = 0, k = 0, l = 0;
            Unpack_Integrated_Code(ra.IREFS(j, pat), h, k, l);
            // The integer indices are kept for the call below, while H takes the propagation
            // vector and serves for s2.
            quarnel::Vec3 H{{float(h), float(k), float(l)}};
            const int iv = ra.IHKL(j, pat);
            if (iv >= 1 && iv <= N_EQ)
                for (int a = 1; a <= 3; ++a) H(a) += pf.Kvec_Values(q, a, iv);
            const float s2 = s2_of(H);
            const float lambda = Pattern_Block.Jtyp(q, pat) == -1
                                     ? ra.REFS(j, refs_column::integrated::Wavelength, pat)
                                     : d.Lambda;
            const int code = ra.ICOD(j, pat);
            float mult = 0.0f;
            if (code == 0) {
                // An excluded reflection adds nothing of its own to the sums, though a value
                // carried from the slot before still passes through it.
                ra.FF(j, pat) = 0.0f;
                ra.CORR(j, pat) = 1.0f;
                if (half)
                    mult = pp.Phase_Param_Values(q, Scale_Slot(std::abs(Point_Arrays.IWW(j, pat))),
                                                 pat);
            } else {
                float F = 0.0f;
                Calc_Integrated_Reflection(pat, j, q, pf.Nsym(q), pf.Nat(q), offset, pf.Cen(q),
                                           quarnel::IVec3{{h, k, l}}, H, s2, F);
                ra.FF(j, pat) = F;
                if (flips) {
                    // Extinction is already inside the ratio and no intensity scale applies to it,
                    // so correction and multiplier are both 1.
                    ra.CORR(j, pat) = 1.0f;
                    mult = 1.0f;
                    if (Run_Controls.Cry == 4) ra.FOBS(j, pat) = F;
                } else {
                    mult = pp.Phase_Param_Values(q, Scale_Slot(std::abs(code)), pat);
                    Calc_Sxtal_Extinction(pat, j, q, H, s2, lambda);
                }
            }
            if (half && Point_Arrays.IWW(j, pat) != 0) {
                // The partner 2h goes below the phase blocks, for the agreement pass only.
                const int jp = Lambda2_Partner_Slot(pat, ++t);
                if (jp >= 1) {
                    const quarnel::Vec3 H2{{2 * H(1), 2 * H(2), 2 * H(3)}};
                    const float s2h = s2_of(H2);
                    float F2 = 0.0f;
                    Calc_Integrated_Reflection(pat, j, q, pf.Nsym(q), pf.Nat(q), offset, pf.Cen(q),
                                               quarnel::IVec3{{2 * h, 2 * k, 2 * l}}, H2, s2h, F2);
                    ra.FF(jp, pat) = F2;
                    // Doubling the indices doubles s while the wavelength is halved, so the
                    // partner appears at the same angle as the reflection itself.
                    Calc_Sxtal_Extinction(pat, jp, q, H2, s2h, 0.5f * lambda);
                }
            }
            const double value = carried + double(mult) * ra.FF(j, pat) * ra.CORR(j, pat);
            const float Fo = ra.FOBS(j, pat), sigma = ra.SIGM(j, pat);
            // A negative observation hands its calculated value on to the next slot, for
            // overlapping reflections measured as one. With Rmub 0, calculated values 3 and 6 with
            // observations -1 and 10 add 9 to calc and 10 to obs. A weak but non-negative
            // observation is dropped together with what was carried.
            if (Fo >= rmub * sigma) {
                calc += value;
                obs += Fo;
                carried = 0;
            } else {
                carried = Fo >= 0.0f ? 0.0 : value;
            }
        }
        Ratio_Obs_Calc[q] = calc > 0 ? static_cast<float>(obs / calc) : 0.0f;
    }
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);
}

// Brings starting scales or moments to the size of the data before the refinement begins. It acts
// only on a job with fewer than two patterns, without twin domains, not simulated and with Job
// between -1 and 1.
void Carry_Over_Integrated_Scales() {
    const auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    auto& rc = Run_Controls;
    const int npatt = Dimensions.Number_of_Patterns;
    if (npatt >= 2 || rc.Twin_Domains_Present || rc.Cry == 4) return;
    for (int p = 1; p <= npatt; ++p)
        if (std::abs(pb.Job(p)) >= 2) return;
    constexpr int p = 1;
    if (pb.Uni(p) == 10) return;
    bool integrated = false;
    for (int f = 1; f <= pf.Nph; ++f)
        integrated = integrated || (std::abs(pf.Jbt(f)) != 2 && pb.Irf(f, p) == 4);
    if (!integrated) return;
    // The first calculation writes no domain list: that list belongs to the first cycle.
    const int cycle = rc.Current_Cycle;
    rc.Current_Cycle = 0;
    Simulate_Flipping_Ratios(p);
    rc.Current_Cycle = cycle;

    auto& pp = Phase_Pattern_Params;
    auto& aa = Atom_Arrays;
    // The 24 scale factors of an integrated phase.
    constexpr int Scales[24] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    int offset = 0;
    for (int f = 1; f <= pf.Nph; offset += pf.Nat(f), ++f) {
        const float c = Ratio_Obs_Calc[f];
        // Ratios from 0.5 to 1.5 are left alone: 1.4 differs by 40 percent and stays, 1.6 differs
        // by 60 and is corrected. The negated test also passes over a ratio that is not a number.
        if (pb.Irf(f, p) != 4 || !(100.0f * std::abs(c - 1.0f) > 50.0f)) continue;
        // A ratio of 0 says only that nothing was observed or calculated: multiplied by it the
        // scales and moments would be lost, and the refinement would start from nothing.
        if (!(c > 0.0f)) continue;
        const int jbt = pf.Jbt(f);
        std::string changed;
        if (pp.Phase_Param_Numbers(f, phase_slot::Scale, p) != 0 || rc.Num_Refined_Params == 0) {
            if (std::abs(jbt) == 1) continue;
            for (int slot : Scales) {
                // Fixed scale factors keep their values. Intensities are linear in the scale, so
                // the ratio is applied as it is.
                if (pp.Phase_Param_Numbers(f, slot, p) == 0) continue;
                pp.Phase_Param_Values(f, slot, p) *= c;
                changed = "refined scale factors";
            }
        } else if (std::abs(jbt) == 1 || std::abs(jbt) == 10) {
            // Magnetic intensity goes with the square of the moment, so a ratio of 4 doubles the
            // components.
            const float root = std::sqrt(c);
            for (int iat = offset + 1; iat <= offset + pf.Nat(f); ++iat) {
                if (aa.N_t(iat) != 1 && aa.N_t(iat) != 3) continue;
                for (int slot = moment_slot::Rx; slot <= moment_slot::Iz; ++slot) {
                    // With a negative Jbt only Rx and Ix take the factor, and the other components
                    // keep their values.
                    if (jbt < 0 && slot != moment_slot::Rx && slot != moment_slot::Ix) continue;
                    if (aa.xl_Number(iat, slot) == 0) continue;
                    aa.xl(iat, slot) *= root;
                    changed = "refined moment components";
                }
            }
        }
        // Nothing is reported for a phase in which no refined value was changed.
        if (changed.empty()) continue;
        quarnel::runtime::Write_Formatted(
            7, "(a,i3,a,f10.5,a,a)", " => Phase", f, ": observed/calculated sums =", c,
            ", starting values of the ", changed + " adjusted to the data");
    }
}

}  // namespace engine
