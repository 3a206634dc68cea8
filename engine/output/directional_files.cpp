/*
 * Evaluates the size or strain of a phase, with its deviation, along each direction of a
 * hemisphere grid, and turns the result into a text table and a solid for viewers. Each writer
 * collects the parameters and their deviations once through Phase_View, then hands a per-direction
 * callback to the common table writer. That writer converts directions to reciprocal components,
 * prints the rows and scales the table to fit the unit cube. Only when it succeeds does the table
 * go on to the diagram step, which samples it as a solid and exports three files. Parameters come
 * from global arrays, which must stay unchanged during a call.
 */
#include "engine/output/directional_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "crystal/atom_files.h"
#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "crystal/cell_files.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/profiles/broadening_common.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "formats/formats_export.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_record.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr float Pi = 3.14159265f;
// The reciprocal, 0.4697, is the Gaussian end of mixing_weight, as 1/pi = 0.3183 is the Lorentzian
// end.
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;
constexpr float Mixing_Slope = 0.15140873f;  // 1/sqrt(pi/ln 2) - 1/pi: d w / d eta, negated
constexpr float Deg_To_Rad = 0.017453292f;
// This value also goes into the header of the .bin file, so the grid and the header change
// together.
constexpr float Solid_Value = 20.0f;

// Reads one phase in one pattern. The same slot index addresses both the parameter's value and its
// refinement number, and nothing is cached, so each call sees the current globals.
struct Phase_View {
    int n = 0, p = 0;
    float value(int slot) const { return Phase_Pattern_Params.Phase_Param_Values(n, slot, p); }
    // Gives 0 for a parameter that is not refined and for a number outside the deviation array, so
    // a positive result can index SVALX without another check.
    int number(int slot) const {
        const int k = Phase_Pattern_Params.Phase_Param_Numbers(n, slot, p);
        const auto& pa = Parameter_Arrays;
        if (k <= 0 || k > Run_Controls.Num_Refined_Params || !pa.SVALX.is_allocated() ||
            k > pa.SVALX.extent(1))
            return 0;
        return k;
    }
    // A fixed parameter has deviation 0 and so adds nothing to the propagated variance.
    float sigma(int slot) const {
        const int k = number(slot);
        return k > 0 ? Parameter_Arrays.SVALX(k) : 0.0f;
    }
    // NAMPAR has its own bounds test because number() checks only SVALX. Both results are 24
    // characters wide, four blanks and a name of 20.
    std::string name(int slot) const {
        const int k = number(slot);
        if (k == 0 || !Parameter_Arrays.NAMPAR.is_allocated() ||
            k > Parameter_Arrays.NAMPAR.extent(1))
            return std::string(24, ' ');
        return "    " + quarnel::Padded(Parameter_Arrays.NAMPAR(k), 20);
    }
    // Fills the diagonal and the upper triangle only; the lower triangle stays zero. The
    // off-diagonal slots run D for (2,3), E for (1,3) and F for (1,2), so the order matters.
    quarnel::Mat3 metric() const {
        quarnel::Mat3 G{};
        G(1, 1) = value(phase_slot::Cell_A), G(2, 2) = value(phase_slot::Cell_B);
        G(3, 3) = value(phase_slot::Cell_C), G(1, 2) = value(phase_slot::Cell_F);
        G(1, 3) = value(phase_slot::Cell_E), G(2, 3) = value(phase_slot::Cell_D);
        return G;
    }
};

// The isotropic Gaussian and Lorentzian strain terms of the phase and their sigmas, by the
// pattern's variable (2theta, time of flight; none in energy).
struct Isotropic_Strain_Terms {
    float Ug, sUg, XL, sXL;
};
// Used both for the heading of the strain file and for the table values, so the printed parameters
// are those the rows were calculated from.
Isotropic_Strain_Terms Isotropic_Strain(const Phase_View& v, int uni) {
    Isotropic_Strain_Terms t;
    t.Ug = uni == 0 ? v.value(phase_slot::U) : uni == 1 ? v.value(phase_slot::Sig_1) : 0.0f;
    t.sUg = uni == 0 ? v.sigma(phase_slot::U) : uni == 1 ? v.sigma(phase_slot::Sig_1) : 0.0f;
    t.XL =
        uni == 0 ? v.value(phase_slot::X) : v.value(phase_slot::Gam_1) + v.value(phase_slot::LStr);
    // Outside uni 0 the deviation comes from a single term: LStr when it is refined, otherwise
    // Gam_1, otherwise 0.
    t.sXL = uni == 0                          ? v.sigma(phase_slot::X)
            : v.number(phase_slot::LStr) > 0  ? v.sigma(phase_slot::LStr)
            : v.number(phase_slot::Gam_1) > 0 ? v.sigma(phase_slot::Gam_1)
                                              : 0.0f;
    return t;
}

// C = GD Orth_Cr_cel: a Cartesian direction to the reciprocal components along it.
quarnel::Mat3 cartesian_to_reciprocal(int n) {
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(n);
    quarnel::Mat3 C{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += cell.GD(i, k) * cell.Orth_Cr_cel(k, j);
            C(i, j) = s;
        }
    return C;
}

// Interpolates linearly from 0.4697 at eta = 0 to 0.3183 at eta = 1. H divided by this weight is
// twice the integral breadth of a pseudo-Voigt; at eta = 0 that is 2.129 H. For eta from 0 to 1
// the weight cannot vanish.
float mixing_weight(float eta) {
    return eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2;
}

// H and eta of the pseudo-Voigt of widths HG, HL, and the derivatives of a value f(H, eta)
// by HG and HL, from df/dH and df/deta.
struct Width_Values {
    float H = 0.0f, eta = 0.0f;
    float dH_dG = 0.0f, dH_dL = 0.0f, de_dG = 0.0f, de_dL = 0.0f;
    // Stays true when both widths are negligible. H is then 0, so callers must test this before
    // dividing by it.
    bool zero = true;
    // Chain rule with two terms, because changing either width moves H and eta together; leaving
    // out the eta term would misstate the deviation.
    void by_widths(double df_dH, double df_deta, double& df_dG, double& df_dL) const {
        df_dG = df_dH * dH_dG + df_deta * de_dG;
        df_dL = df_dH * dH_dL + df_deta * de_dL;
    }
};

// Below a summed width of 1e-6 the width functions are not called and the default record is
// returned. The derivative call takes the H found by the call before it, so their order is fixed.
Width_Values tch_widths(float HG, float HL) {
    Width_Values w;
    if (std::fabs(HL) + std::fabs(HG) < 1.0e-6f) return w;
    w.zero = false;
    Calc_TCH_Width_Eta(HG, HL, w.H, w.eta);
    Calc_TCH_Width_Eta_Deriv(HG, HL, w.H, w.dH_dG, w.dH_dL, w.de_dG, w.de_dL);
    return w;
}

// One independent source of error: its shifts of HG and HL at one standard deviation.
struct Width_Shift {
    double G = 0.0, L = 0.0;
};

// The standard deviation of f from independent sources, H and eta moving together with the
// widths each source shifts.
float propagated_sigma(const std::vector<Width_Shift>& sources, double df_dG, double df_dL) {
    double var = 0.0;
    for (const Width_Shift& s : sources) {
        // Shifts within one source are added with their signs before squaring, while separate
        // sources add as squares. With both derivatives 1, sources {3, 0} and {0, 4} give 5, but
        // the single source {3, 4} gives 7.
        const double d = df_dG * s.G + df_dL * s.L;
        var += d * d;
    }
    return static_cast<float>(std::sqrt(var));
}

// The text file of one kind: the common frame around the values of `direction`, which gives
// the value and its standard deviation of the reciprocal components (H, K, L). The table is
// returned normalised. False when the file could not be written.
template <class Direction>
bool write_direction_file(const Phase_View& v, const std::string& file_name, bool size,
                          Direction&& direction, quarnel::Array<float, 2>& table) {
    // A negative unit means none is free; the test below then skips the open. On this failure the
    // table is left unsized, so callers must look at the result before using it.
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, file_name, how) != rt::IO_OK) {
        Write_Message("Error opening the file: " + file_name);
        return false;
    }
    const auto& pb = Pattern_Block;
    const int n = v.n, p = v.p;
    const quarnel::Mat3 C = cartesian_to_reciprocal(n);
    auto put = [&](std::string_view text) { Write_Listing(unit, "(a)", text); };
    if (size) {
        put("  FILE containing size/correlation length (Angstroms) along any direction in space");
        put("  " + std::string(80, '-'));
    } else {
        put("  FILE containing strain along any direction in space");
        put("  " + std::string(51, '-'));
    }
    put("  ");
    put(" => Unit cell parameters: ");
    Write_Listing(unit, "(6f10.4)", pb.Phase_Pattern_Cell(n, 1, p), pb.Phase_Pattern_Cell(n, 2, p),
                  pb.Phase_Pattern_Cell(n, 3, p), pb.Phase_Pattern_Cell(n, 4, p),
                  pb.Phase_Pattern_Cell(n, 5, p), pb.Phase_Pattern_Cell(n, 6, p));
    // Numbers the parameters from 1 within their block and relies on their slots being consecutive
    // from first.
    auto parameters = [&](int first, int count) {
        for (int k = 1; k <= count; ++k) {
            const int slot = first + k - 1;
            Write_Listing(unit, "(a,i2,a,f12.6,a,f12.6,a)", "             P(", k,
                          ")  : ", v.value(slot), "   +/-", Deviation{v.sigma(slot)}, v.name(slot));
        }
    };
    const int uni = pb.Uni(p);
    if (size) {
        put(" => Size parameters:  ");
        Write_Listing(unit, "(2(a,f10.6))",
                      "        Isotropic   Gaussian size parameter: ", v.value(phase_slot::GauSiz),
                      "   +/-", Deviation{v.sigma(phase_slot::GauSiz)});
        Write_Listing(unit, "(2(a,f10.6))",
                      "        Isotropic Lorentzian size parameter: ", v.value(phase_slot::Y),
                      "   +/-", Deviation{v.sigma(phase_slot::Y)});
        put("    Anisotropic size parameters  : ");
        parameters(phase_slot::LorSiz, phase_slot::Size_Count);
    } else {
        const Isotropic_Strain_Terms iso = Isotropic_Strain(v, uni);
        const float Ug = iso.Ug, sUg = iso.sUg, XL = iso.XL, sXL = iso.sXL;
        put(" => Strain parameters:  ");
        Write_Listing(unit, "(2(a,f10.6))", "        Isotropic   Gaussian strain: ", Ug, "   +/-",
                      Deviation{sUg});
        Write_Listing(unit, "(2(a,f10.6))", "        Isotropic Lorentzian strain: ", XL, "   +/-",
                      Deviation{sXL});
        Write_Listing(unit, "(2(a,f10.6))",
                      "    Anisotropic mixing parameter Xi: ", v.value(phase_slot::LorStr),
                      "   +/-", Deviation{v.sigma(phase_slot::LorStr)});
        put("    Anisotropic strain parameters  : ");
        parameters(phase_slot::Str1, phase_slot::Strain_Count);
    }
    Write_Listing(unit, "(/,a)", "    Matrix converting Cartesian to Reciprocal components : ");
    // This is the matrix applied to each direction below, so h, k, l of a row can be recomputed
    // from its Hc, Kc, Lc.
    for (int i = 1; i <= 3; ++i) Write_Listing(unit, "(5x,3f14.6)", C(i, 1), C(i, 2), C(i, 3));
    Write_Listing(unit, "(/,a)",
                  size ? "  Theta     Phi    Size       Sigma      h       k       l         "
                         "    Hc       Kc       Lc"
                       : "  Theta     Phi    Strain      Sigma     h       k       l         "
                         "   Hc       Kc       Lc");
    put(" " + std::string(92, '-'));

    table.resize(Direction_Polar, Direction_Azimuth);
    // Starts below any realistic value so that the first direction replaces it.
    float largest = -1.0e30f;
    // Both azimuth 0 and 360 are evaluated, which closes the table and spares the solid's lookup a
    // wrap-around. At theta = 0 all azimuths describe the same polar direction.
    for (int it = 0; it < Direction_Polar; ++it) {
        const float theta = static_cast<float>(it);
        const float st = std::sin(theta * Deg_To_Rad), ct = std::cos(theta * Deg_To_Rad);
        for (int ip = 0; ip < Direction_Azimuth; ++ip) {
            const float phi = static_cast<float>(ip);
            // A unit vector in Cartesian axes, theta measured from z and phi from x towards y.
            const quarnel::Vec3 u{
                {st * std::cos(phi * Deg_To_Rad), st * std::sin(phi * Deg_To_Rad), ct}};
            quarnel::Vec3 h{};
            for (int i = 1; i <= 3; ++i) h(i) = C(i, 1) * u(1) + C(i, 2) * u(2) + C(i, 3) * u(3);
            float value = 0.0f, sigma = 0.0f;
            // The callback may keep state from one direction to the next, as the size callback
            // does, so changing the loop order could change results.
            direction(h, value, sigma);
            Write_Listing(unit, "(2f8.2,2f10.4,3f8.3,6x,3f9.5)", theta, phi, value,
                          Deviation{sigma}, h(1), h(2), h(3), u(1), u(2), u(3));
            table(it + 1, ip + 1) = value;
            largest = std::max(largest, value);
        }
    }
    // The flush result is taken before closing, so a failed write is reported and returned as
    // false.
    const bool written = rt::Flush_Unit(unit) == rt::IO_OK;
    rt::Close_Unit(unit);
    if (!written) Write_Message("Error writing the file: " + file_name);
    // The factor brings the largest value to 1/1.05 = 0.952, which keeps the solid clear of the
    // cube faces at 1. A table without a positive value is left unscaled, avoiding a division by
    // zero.
    if (largest > 0.0f) {
        const float f = 1.0f / (1.05f * largest);
        for (int j = 1; j <= Direction_Azimuth; ++j)
            for (int i = 1; i <= Direction_Polar; ++i) table(i, j) *= f;
    }
    return written;
}

}  // namespace

std::string Directional_Base_Name(std::string_view kind, int phase) {
    return std::string(quarnel::Trimmed(Run_File_Names(0))) + "_" + std::string(kind) + "_" +
           std::to_string(phase);
}

// For each direction the Lorentzian width is the anisotropic term F plus Y, and the Gaussian width
// is the square root of GauSiz. Both are merged into H and eta, then into beta = H g / weight, and
// the size is 1 / beta.
void Write_SIZ_File(int& phase, int& pattern) {
    const Phase_View v{phase, pattern};
    const std::string base = Directional_Base_Name("size", phase);
    const quarnel::Mat3 G = v.metric();
    const float Y = v.value(phase_slot::Y), sY = v.sigma(phase_slot::Y);
    const float IG = v.value(phase_slot::GauSiz), sIG = v.sigma(phase_slot::GauSiz);
    float sP[phase_slot::Size_Count];
    for (int k = 0; k < phase_slot::Size_Count; ++k) sP[k] = v.sigma(phase_slot::LorSiz + k);
    // A size's deviation is not known where one of the parameters' is not.
    bool known = Deviation_Known(sY) && Deviation_Known(sIG);
    for (const float s : sP) known = known && Deviation_Known(s);
    const float lambda = Pattern_Block.Lambda(1, pattern);
    // A zero wavelength gives g = 0, hence beta = 0, so every direction takes the capped branch
    // and nothing divides by g.
    const float g = lambda != 0.0f ? 0.008726646f / lambda : 0.0f;
    const float HG = std::sqrt(std::fabs(IG));
    // From HG = sqrt(IG) the shift is sIG / (2 HG): IG = 0.04 with deviation 0.01 gives HG = 0.2
    // and a shift of 0.025. The floor avoids dividing by a vanishing width.
    const float sHG = HG > 1.0e-9f ? sIG * 0.5f / HG : 0.0f;
    // A negative F is replaced by the last one accepted, or by 10 if none has been yet. It lives
    // outside the callback so that it survives between directions.
    float last_F = 10.0f;
    // Allocated once and reused; the callback rewrites each entry for each direction.
    std::vector<Width_Shift> sources(phase_slot::Size_Count + 2);
    auto direction = [&](const quarnel::Vec3& h, float& size, float& sigma) {
        float dF[broadening::Derivative_Count];
        float F = Calc_Size_Broadening(pattern, 1, 1, h, phase, 1.0f, G, dF);
        if (F < 0.0f)
            F = last_F;
        else
            last_F = F;
        const float HL = F + Y;
        for (int k = 0; k < phase_slot::Size_Count; ++k) sources[k] = {0.0, double(dF[k]) * sP[k]};
        sources[phase_slot::Size_Count] = {0.0, sY};
        sources[phase_slot::Size_Count + 1] = {sHG, 0.0};
        const Width_Values w = tch_widths(HG, HL);
        const float mw = mixing_weight(w.eta);
        const float beta = mw != 0.0f ? w.H * g / mw : 0.0f;
        // A beta below 1e-5 would mean a size above 100000, so it takes the cap. A beta of 0.002
        // gives 500.
        if (!w.zero && beta >= 1.0e-5f) {
            size = 1.0f / beta;
            double dG = 0.0, dL = 0.0;
            // Derivatives of size = weight / (g H). The one by eta is negative because the weight
            // falls as eta grows.
            w.by_widths(-mw / (g * w.H * w.H), -Mixing_Slope / (g * w.H), dG, dL);
            // A deviation of -1 stands for not known; it is set when a parameter's own deviation
            // is unknown, since the sum would then mean nothing.
            sigma = known ? propagated_sigma(sources, dG, dL) : -1.0f;
        } else {
            // The cap 99999.0000 exactly fills the f10.4 column; six digits before the point would
            // not fit.
            size = 99999.0f;
            sigma = 0.0f;
        }
    };
    quarnel::Array<float, 2> table;
    // The diagrams are skipped when the text file failed, as the table may then be unsized.
    if (write_direction_file(v, base + ".siz", true, direction, table))
        Write_Microstructure_Diagrams(phase, table, base, "size");
}

// The anisotropic strain D is shared between the widths by the mixing parameter z: D z goes to the
// Lorentzian and D (1 - z) to the Gaussian, each joined by its isotropic term. With D2 = 4, z =
// 0.25, c = 1 and no isotropic terms, HL = 0.5 and HG = 1.5.
void Write_STR_File(int& phase, int& pattern) {
    const Phase_View v{phase, pattern};
    const std::string base = Directional_Base_Name("strain", phase);
    const quarnel::Mat3 G = v.metric();
    const int uni = Pattern_Block.Uni(pattern);
    // Plain names, not bindings: the lambda below takes them.
    const Isotropic_Strain_Terms iso = Isotropic_Strain(v, uni);
    const float Ug = iso.Ug, sUg = iso.sUg, XL = iso.XL, sXL = iso.sXL;
    const float c = uni == 0 ? 1.0f : uni == 1 ? 2.35482f : 0.0f;
    // For a uni other than 0 or 1 this factor is 0, so the strain and its propagated deviation
    // come out as 0.
    const float K = uni == 0 ? 21.816616f : uni == 1 ? 1250.0f : 0.0f;
    const float z = v.value(phase_slot::LorStr), sz = v.sigma(phase_slot::LorStr);
    float sP[phase_slot::Strain_Count];
    for (int k = 0; k < phase_slot::Strain_Count; ++k) sP[k] = v.sigma(phase_slot::Str1 + k);
    // A strain's deviation is not known where one of the parameters' is not.
    bool known = Deviation_Known(sz) && Deviation_Known(sUg) && Deviation_Known(sXL);
    for (const float s : sP) known = known && Deviation_Known(s);
    std::vector<Width_Shift> sources(phase_slot::Strain_Count + 3);
    auto direction = [&](const quarnel::Vec3& h, float& strain, float& sigma) {
        float dS[broadening::Derivative_Count];
        const float D2 = STRAIN(pattern, 1, h, phase, 1.0f, G, dS);
        const float y = 1.0f - z;
        const float D = std::sqrt(std::fabs(D2));
        const float HL = D * z + XL;
        const float HG = c * std::sqrt(std::fabs(D2 * y * y + Ug));
        // HG = c sqrt(Q), Q = D^2 (1 - z)^2 + Ug, and HL = D z + XL: the shifts of both widths
        // by each strain coefficient, by z, by Ug and by XL.
        const double dG_dQ = HG > 0.0f ? 0.5 * c * c / HG : 0.0;
        // From D = sqrt(D2) the derivative of D z by D2 is z / (2 D). It is taken as 0 where D2 is
        // not positive, which avoids dividing by zero.
        const double dL_dD2 = D2 > 0.0f ? 0.5 * z / D : 0.0;
        for (int k = 0; k < phase_slot::Strain_Count; ++k) {
            // A coefficient acts on both widths through the same change of D2, so the two shifts
            // belong in one source.
            const double dD2 = double(dS[k]) * sP[k];
            sources[k] = {dG_dQ * y * y * dD2, dL_dD2 * dD2};
        }
        // Raising z widens the Lorentzian part and, for z below 1, narrows the Gaussian part. The
        // shifts carry opposite signs and partly cancel, which is lost if they are split into two
        // sources.
        sources[phase_slot::Strain_Count] = {dG_dQ * (-2.0 * D2 * y) * sz, double(D) * sz};
        sources[phase_slot::Strain_Count + 1] = {dG_dQ * sUg, 0.0};
        sources[phase_slot::Strain_Count + 2] = {0.0, sXL};
        const Width_Values w = tch_widths(HG, HL);
        // No width means no strain, so both results are 0; the size callback reports its cap in
        // the same case.
        if (w.zero) {
            strain = sigma = 0.0f;
            return;
        }
        const float mw = mixing_weight(w.eta);
        strain = w.H * K / mw;
        double dG = 0.0, dL = 0.0;
        // The eta derivative is positive here, unlike for the size, because the weight stands in
        // the denominator.
        w.by_widths(K / mw, Mixing_Slope * w.H * K / (mw * mw), dG, dL);
        sigma = known ? propagated_sigma(sources, dG, dL) : -1.0f;
    };
    quarnel::Array<float, 2> table;
    if (write_direction_file(v, base + ".str", false, direction, table))
        Write_Microstructure_Diagrams(phase, table, base, "strain");
}

// Samples a cube from -1 to 1 in steps of 1/30, with the centre at index 31. A point is inside
// when its radius does not exceed the table value of the nearest whole-degree direction, so the
// table must be normalised first.
quarnel::Array<float, 3> Microstructure_Solid(const quarnel::Array<float, 2>& table) {
    constexpr int N = Diagram_Points;
    quarnel::Array<float, 3> grid(N, N, N);
    for (int k = 1; k <= N; ++k) {
        const float z = -1.0f + 2.0f * static_cast<float>(k - 1) / 60.0f;
        for (int j = 1; j <= N; ++j) {
            const float y = -1.0f + 2.0f * static_cast<float>(j - 1) / 60.0f;
            for (int i = 1; i <= N; ++i) {
                const float x = -1.0f + 2.0f * static_cast<float>(i - 1) / 60.0f;
                float r = 0.0f, theta = 0.0f, phi = 0.0f;
                quarnel::Cart_To_Spheric_Coord(quarnel::Vec3{{x, y, z}}, r, theta, phi, "D");
                // The table covers polar angles 0 to 90 only, so a point at 120 degrees reads the
                // row of 60.
                if (theta > 90.0f) theta = 180.0f - theta;
                // The table counts azimuth from 0 to 360, so -30 reads the column of 330.
                if (phi < 0.0f) phi += 360.0f;
                // Rounding picks the nearest degree, and the clamps keep the index inside the 91
                // by 361 table.
                const int it = std::clamp(static_cast<int>(std::lround(theta)), 0, 90);
                const int ip = std::clamp(static_cast<int>(std::lround(phi)), 0, 360);
                grid(i, j, k) = r <= table(it + 1, ip + 1) ? Solid_Value : 0.0f;
            }
        }
    }
    return grid;
}

namespace {

// Writes a field of fixed width filled with blanks, so the position of what follows does not
// depend on the text.
bool put_text(int unit, std::string_view text, std::size_t length) {
    const std::string field = quarnel::Padded(text, length);
    return rt::Write_Stream(unit, field.data(), field.size()) == rt::IO_OK;
}

// Writes raw values one after another and stops at the first failure. Callers name T explicitly
// because it fixes the bytes per value and so the file layout.
template <class T>
bool put_values(int unit, const std::initializer_list<T>& values) {
    for (const T v : values)
        if (rt::Write_Stream(unit, &v, sizeof v) != rt::IO_OK) return false;
    return true;
}

}  // namespace

// The grid is built once and shared by the three exports. They are independent: a failure of one
// is reported and the next is still tried.
void Write_Microstructure_Diagrams(int phase, const quarnel::Array<float, 2>& table,
                                   std::string_view base_name, std::string_view kind) {
    // An artificial cell with equal, perpendicular axes shows the solid undistorted. The phase
    // supplies only its space group, not its cell.
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{5.0f, 5.0f, 5.0f}},
                                quarnel::Vec3{{90.0f, 90.0f, 90.0f}}, cell, "A");
    quarnel::Atom_List_Record atoms;
    quarnel::Allocate_Atom_List(1, atoms);
    // The atom is filled in only if the allocation really gave one; it serves as the single entry
    // of the atom list in the .bin file.
    if (atoms.Atoms.size() >= 1) {
        atoms.Atoms(1).Label = "Fedum";
        atoms.Atoms(1).Chem_Symbol = "Fe";
        atoms.Atoms(1).Scatt_Symbol = "Fe";
    }
    const std::string title =
        quarnel::Padded(kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);
    const quarnel::Array<float, 3> grid = Microstructure_Solid(table);
    const std::string base(quarnel::Trimmed(base_name));
    constexpr int N = Diagram_Points;

    const std::string bin = base + ".bin";
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    // Stream access makes the file the plain sequence of the writes below, so inserting, dropping
    // or reordering one shifts everything after it.
    how.form = rt::File_Form::Unformatted;
    how.access = rt::File_Access::Stream;
    if (unit < 0 || rt::Open_Unit(unit, bin, how) != rt::IO_OK) {
        Write_Message("Error opening the file: " + bin);
    } else {
        bool ok = put_text(unit, title, 80) && put_text(unit, "04.06", 5);
        if (ok) {
            quarnel::Write_Cell_Record(cell, unit);
            quarnel::Write_SpaceGroup_Record(Phase_Flags.Phase_SpaceGroup(phase), unit);
            quarnel::Write_Atom_List_Record(atoms, unit);
        }
        // The 61 points span 0 to 1 in 60 intervals.
        const float step = 1.0f / 60.0f;
        ok = ok && put_text(unit, "", 150) && put_text(unit, "", 150) && put_text(unit, "", 150) &&
             put_text(unit, "", 150) &&
             put_values<std::int32_t>(unit, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) &&
             put_values<float>(unit, {2.0f, 2.0f, 0.0f, 0.0f, 0.0f}) &&
             put_values<std::int32_t>(unit, {1}) && put_values<float>(unit, {0.0f, 1.0f, 2.0f}) &&
             put_values<std::int32_t>(unit, {0, N, N, N}) &&
             put_values<float>(unit, {0.0f, Solid_Value, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, step,
                                      step, step, 5.0f, 0.0f});
        // x outer, then y, the values along z innermost.
        std::vector<float> row(N);
        for (int i = 1; ok && i <= N; ++i)
            for (int j = 1; ok && j <= N; ++j) {
                // Gathers the 61 values along z so that each (i, j) column goes out in one write
                // of 244 bytes.
                for (int k = 1; k <= N; ++k) row[k - 1] = grid(i, j, k);
                ok = rt::Write_Stream(unit, row.data(), row.size() * sizeof(float)) == rt::IO_OK;
            }
        // The flush stands first in the condition so that it runs even after an earlier failure.
        ok = rt::Flush_Unit(unit) == rt::IO_OK && ok;
        rt::Close_Unit(unit);
        if (!ok) Write_Message("Error writing the file: " + bin);
    }

    // The export flag is global and is cleared around each export, so one failure is neither
    // reported twice nor left for later code to find.
    quarnel::Export_Error = false;
    quarnel::Save_Grid_VTS(grid, cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, base);
    if (quarnel::Export_Error) Write_Message(quarnel::Export_Error_Text);
    quarnel::Export_Error = false;
    quarnel::Save_Grid_File(grid, cell, Run_Controls.Job_Title, base, "G");
    if (quarnel::Export_Error) Write_Message(quarnel::Export_Error_Text);
    quarnel::Export_Error = false;
    // An early return added above would skip this release.
    quarnel::Free_Atom_List(atoms);
}

}  // namespace engine
