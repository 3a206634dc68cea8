/*
 * Writes the microstructure listing of a phase: a header, a line of widths, breadths, apparent
 * size and strain per reflection, and closing averages. A caller opens the file, adds reflections
 * and closes it, passing the same Microstructure_Sums through all three steps; its Open flag turns
 * the later steps into no-ops when opening failed. The reflection step subtracts the instrumental
 * widths from the observed ones, but takes size and strain from the model parameters of the phase.
 * The two point-contribution functions stand apart from this sequence and give the share of one
 * reflection in the calculated profile at one point.
 */
#include "engine/output/microstructure.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/directional_files.h"
#include "engine/output/point_contributions.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/structure/magnetic_files.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Unit that the header, the reflection lines and the averages are written to, and that the closing
// step flushes and closes.
constexpr int Mic_Unit = 29;
constexpr float Pi = 3.14159265f;
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;  // sqrt(pi / ln 2)
constexpr float Deg_To_Rad = 0.017453292f;
constexpr float Lorentz_Breadth = 0.027415568f;  // pi / 2 times the degrees' radians
constexpr float Gauss_Breadth = 0.018578455f;    // 1/2 sqrt(pi / ln 2) times the degrees' radians
constexpr float Tof_Fwhm = 2.35482f;             // FWHM of a Gaussian of unit sigma

void line(std::string_view text) {
    Write_Listing(Mic_Unit, "(a)", text);
}

// The integral breadth of a pseudo-Voigt of FWHM H and mixing eta, in the unit of H.
float pv_breadth(float H, float eta) {
    // The two limits show the scale: eta = 1 (pure Lorentzian) gives 1.571 H and eta = 0 (pure
    // Gaussian) gives 1.064 H. A zero width gives a zero breadth.
    return 0.5f * H / (eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2);
}

// Profile numbers for which a reflection line is written; for any other number
// Add_Microstructure_Line does nothing.
bool breadth_profile(int npr) {
    return npr == 7 || npr == 9 || npr == 10 || npr == 13;
}

}  // namespace

// The heading depends on the pattern's unit: 1 gets a single notice, 0 the full explanation with
// the column titles, and other values no heading at all.
void Write_Microstructure_Header(int phase, int pattern) {
    const int uni = Pattern_Block.Uni(pattern);
    if (uni == 1) {
        line("!   Microstructural analysis not available at present for T.O.F.");
        return;
    }
    if (uni != 0) return;
    line("!  MICRO-STRUCTURAL ANALYSIS FROM MARLINDE (still under development!)");
    line("!  ==================================================================");
    Write_Listing(Mic_Unit, "(2(a,i3),1x,a30)", "!  Pattern No:", pattern, " Phase No: ", phase,
                  Phase_Flags.Phase_Name(phase));
    Write_Listing(Mic_Unit, "(a,a)",
                  "!  Code of ZID-file: ", rt::Sized_Text(Run_File_Names(0), 512));
    Write_Listing(Mic_Unit, "(a,a)", "!  Date and Time   : ",
                  rt::Sized_Text(Date_Time_Text, static_cast<int>(Date_Time_Text_Length)));
    line("!  Micro-structural analysis based in the parameters used in the input control file ZID");
    line(
        "!  The values are given for each individual reflection in order to take into account"
        " eventual anisotropic broadening");
    line(
        "!  In some cases the comment \"<- Resolution limited\" appears, this means that the "
        "reflection is not broadened");
    // This order has to match the short line that Calc_Reflection_Breadths writes for a
    // resolution-limited reflection.
    line("!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk");
    line("!  If negative values for HG^2 or HL are calculated, the resolution may be wrong");
    line("!   ");
    line("!  A summary of Micro-structural model is given at the end of the file.");
    line("!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable");
    line("!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000");
    line("!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)");
    line("!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)");
    line(
        "!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson");
    line(
        "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to "
        "the ");
    line(
        "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) "
        "e ");
    line("!");
    line("!  An apparent size equal to 99999 means no size broadening");
    line("!  The following items are output:");
    line(
        "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM   "
        " ");
    line(
        "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM  "
        "  ");
    line("!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ");
    line("!      ");
    line(
        "!     \"beta\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, "
        "308-31)  ");
    line("!     For internal calculations we use beta_TCH  (see below)  ");
    line("!      ");
    line(
        "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed"
        " pseudo-Voigt profile ");
    line("!      ");
    line(
        "!     The apparent sizes/strains are calculated for each reflection using the formula:  ");
    line("!      ");
    line("!      App-size (Angstroms) =  1/(Beta-size)");
    line(
        "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)");
    line("!      ");
    line("!      (Beta-size) is obtained from the size parameters contributing to the FWHM:");
    line("!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)");
    line("!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ");
    line("!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ");
    line("!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ");
    line("!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ");
    line("!      ");
    line(
        "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is "
        "calculated");
    line("!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))");
    line("!      ");
    line(
        "!      The standard deviations appearing in the global average apparent size and strain "
        "is");
    line("!      calculated using the different reciprocal lattice directions. ");
    line("!      It is a measure of the degree of anisotropy, not of the estimated error!");
    line("!      ");
    // The titles follow the order and roughly the widths of the long line at the end of
    // Calc_Reflection_Breadths; a column added or moved there has to be changed here too.
    line(
        "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo"
        "  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs"
        "   Beta_TCH");
}

// Analyses reflection X and writes its line. The sums are added to, not reset, so the caller keeps
// them from one reflection to the next. no_size and no_strain are set to 1 where no value can be
// given, and size_out and strain_out, which may be null, are written only when there is one.
void Calc_Reflection_Breadths(int pattern, int X, float Icalc, float Iobs, float& sum_size,
                              float& sum_strain, float& sum_size2, float& sum_strain2, int& no_size,
                              int& no_strain, float* size_out, float* strain_out) {
    const int p = pattern;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const auto& ra = Reflection_Arrays;
    const auto& ir = Instrument_Resolution;
    no_size = 0;
    no_strain = 0;
    const Reflection_Code code = Decode_Reflection_Code(ra.IREFS(X, p));
    const int n = code.phase;
    // The phase number comes out of the packed reflection code and indexes the tables below, so a
    // reflection that points outside the phases is left without a line.
    if (n < 1 || n > pf.Nph) return;
    auto par = [&](int s) { return Phase_Pattern_Params.Phase_Param_Values(n, s, p); };
    // Only the diagonal and the upper triangle are filled, the rest stays zero. The off-diagonal
    // slots run backwards: F goes to 12, E to 13 and D to 23.
    quarnel::Mat3 G{};
    G(1, 1) = par(phase_slot::Cell_A), G(2, 2) = par(phase_slot::Cell_B);
    G(3, 3) = par(phase_slot::Cell_C), G(1, 2) = par(phase_slot::Cell_F);
    G(1, 3) = par(phase_slot::Cell_E), G(2, 3) = par(phase_slot::Cell_D);

    const float d = ra.REFS(X, refs_column::profile::D_Spacing, p);
    // A zero spacing gives s = 0 instead of a division by zero.
    const float s = d != 0.0f ? 1.0f / d : 0.0f, s2 = s * s;
    const float two_theta = ra.REFS(X, refs_column::profile::Position, p);
    const float HpVo = ra.REFS(X, refs_column::profile::FWHM, p), eta = ra.GAM(X, p);
    const int uni = pb.Uni(p);

    float HGo = ra.HALFG(X, p), HLo = ra.HALFL(X, p), HGi = 0.0f, HLi = 0.0f;
    if (uni == 0) {
        // GGI holds a squared width, so its root is taken, while CCI is already a width. The
        // absolute value keeps the root real.
        HGi = std::sqrt(std::fabs(ra.GGI(X, p)));
        HLi = ra.CCI(X, p);
    } else if (uni == 1) {
        // For unit 1 HALFG holds a variance, which becomes a FWHM here: a variance of 4 gives
        // 2.35482 x 2 = 4.71. The instrumental part is built the same way from a polynomial in d
        // squared, so the two can be compared.
        HGo = Tof_Fwhm * std::sqrt(std::fabs(HGo));
        const float d2 = d * d;
        HGi = Tof_Fwhm *
              std::sqrt(std::fabs(ir.Sig0_i(p) + ir.Sig1_i(p) * d2 + ir.Sig2_i(p) * d2 * d2));
        HLi = ir.Gamma0_i(p) + ir.Gamma1_i(p) * d + ir.Gamma2_i(p) * d2;
    }
    // Lorentzian widths subtract directly and Gaussian ones as squares: 0.10 observed and 0.06
    // instrumental leave HG2 = 0.0064 and HG = 0.08. The sign of HG2 is kept for the test further
    // down, as HG itself loses it.
    const float HL = HLo - HLi;
    const float HG2 = HGo * HGo - HGi * HGi;
    const float HG = std::sqrt(std::fabs(HG2));
    float H_tch = 0.0f, eta_tch = 0.0f;
    Calc_TCH_Width_Eta(HG, HL, H_tch, eta_tch);
    const float b_tch = pv_breadth(H_tch, eta_tch);
    const float b_vo = pv_breadth(HpVo, eta);

    const int ivk = ra.IHKL(X, p);
    // A reflection is a satellite when ivk names one of the propagation vectors of the phase. Its
    // indices are then shifted by that vector and become fractional, and the strain and size
    // functions below receive the shifted ones.
    const bool satellite = pf.Nvk(n) != 0 && ivk > 0 && ivk <= pf.Nvk(n);
    quarnel::Vec3 hkl{
        {static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
    if (satellite)
        for (int i = 1; i <= 3; ++i) hkl(i) += pf.Kvec_Values(n, i, ivk);

    // A sample part narrower than the instrument's: the line is resolution limited.
    if (HG2 < 0.0f || HL < 0.0f) {
        // Prints the raw differences in place of breadths. Both flags are set, so the reflection
        // stays out of the averages.
        Write_Listing(Mic_Unit, "(7f8.4,3i6,i6,a)", s, HGo, HGi, HLo, HLi, HG2, HL, code.h, code.k,
                      code.l, ivk, " <- Resolution limited");
        no_size = 1;
        no_strain = 1;
        return;
    }
    // What follows reads the position as an angle in degrees, through cos and tan of theta, so
    // units 1 and 2 stop here.
    if (uni == 1 || uni == 2) return;

    // DST2 is a squared width, its root being taken where the Lorentzian part is formed; FSz
    // enters as a plain width.
    const float DST2 = STRAIN(p, X, hkl, n, s2, G);
    const float FSz = Calc_Size_Broadening(p, X, 1, hkl, n, s2, G);
    float Us = 0.0f, Ys = 0.0f;
    // Reflections marked as special take two further parameters from neighbouring slots chosen by
    // their code m: 3 + m adds to the Gaussian strain term and 4 + m to the Lorentzian size term.
    // The range test keeps both slots inside 1 to MPAR.
    if (ra.SPEC_REF.is_allocated() && ra.SPEC_REF(X, p)) {
        const int m = ra.ICOD(X, p);
        if (3 + m >= 1 && 4 + m <= MPAR) Us = par(3 + m), Ys = par(4 + m);
    }

    const float theta = 0.5f * two_theta * Deg_To_Rad;
    const float c = std::cos(theta), t = std::tan(theta);
    const float z = par(phase_slot::LorStr);
    // z divides the anisotropic strain between the two shapes. With DST2 = 0.04 and z = 0.25 the
    // Gaussian square receives 0.04 x 0.5625 = 0.0225, and the Lorentzian width 0.25 x 0.2 = 0.05,
    // before the factor tan(theta).
    const float Hgs =
        t * std::sqrt(std::fabs(Us + DST2 * (1.0f - z) * (1.0f - z) + par(phase_slot::U)));
    const float Hls = t * (z * std::sqrt(std::fabs(DST2)) + par(phase_slot::X));
    const float Hlz = c != 0.0f ? (Ys + FSz + par(phase_slot::Y)) / c : 0.0f;
    const float Hgz = c != 0.0f ? std::sqrt(std::fabs(par(phase_slot::GauSiz))) / c : 0.0f;
    float Hs = 0.0f, eta_s = 0.0f, Hz = 0.0f, eta_z = 0.0f;
    // With both widths practically zero the combination is skipped and the result stays 0, which
    // later reads as no strain or no size broadening.
    if (std::fabs(Hgs) + std::fabs(Hls) >= 1.0e-6f) Calc_TCH_Width_Eta(Hgs, Hls, Hs, eta_s);
    if (std::fabs(Hgz) + std::fabs(Hlz) >= 1.0e-6f) Calc_TCH_Width_Eta(Hgz, Hlz, Hz, eta_z);

    const float lambda = pb.Lambda(1, p);
    // Factor cos(theta) / lambda, which turns a breadth in radians of 2 theta into one in
    // reciprocal angstroms. At theta = 30 degrees and lambda = 1.54 it is 0.562, so 0.2 degrees
    // becomes 0.00196. A zero wavelength makes all breadths zero.
    const float q = lambda != 0.0f ? c / lambda : 0.0f;
    float betaL = HL * Lorentz_Breadth * q;
    float betaVo = b_vo * Deg_To_Rad * q;
    const float g_o = Gauss_Breadth * HGo, g_i = Gauss_Breadth * HGi;
    float betaG = std::sqrt(std::fabs(g_o * g_o - g_i * g_i)) * q;
    // Without a noticeable Gaussian part the total is the Lorentzian breadth alone, which also
    // avoids dividing by betaG.
    float beta = betaL;
    if (betaG > 1.0e-8f) {
        // k is the ratio of the Lorentzian to the Gaussian breadth divided by the root of pi. At k
        // = 0 the denominator below is 0.5 x sqrt(4) = 1, so the total equals betaG; it shrinks as
        // k grows and the total rises.
        const float k = std::fabs(betaL / (1.7724539f * betaG));
        beta = betaG / ((-0.88622695f - 0.234f * std::exp(-2.176f * k)) * k +
                        0.5f * std::sqrt(Pi * k * k + 4.0f));
    }
    // These two breadths come from the model widths Hs and Hz, not from the observed minus
    // instrumental difference, so their sum need not equal the total printed beside them.
    const float beta_strain = Hs > 0.0f ? pv_breadth(Hs, eta_s) * Deg_To_Rad * q : 0.0f;
    const float beta_size = Hz > 0.0f ? pv_breadth(Hz, eta_z) * Deg_To_Rad * q : 0.0f;
    float beta_tch = b_tch * Deg_To_Rad * q;

    // This value is printed when there is no size broadening. It enters neither the sums nor
    // size_out, so it cannot distort the average.
    float size = 99999.0f;
    if (beta_size >= 1.0e-5f) {
        // A breadth of 0.00196 gives an apparent size of about 510 angstroms.
        size = 1.0f / beta_size;
        sum_size += size;
        sum_size2 += size * size;
        if (size_out) *size_out = size;
    } else {
        no_size = 1;
    }
    float strain = 0.0f;
    if (beta_strain >= 1.0e-5f) {
        // Half the breadth times d, scaled by 10000: a breadth of 0.002 at d = 2 gives 20.
        strain = 0.5f * beta_strain * d * 10000.0f;
        sum_strain += strain;
        sum_strain2 += strain * strain;
        if (strain_out) *strain_out = strain;
    } else {
        no_strain = 1;
    }
    // Scaled for printing only. Size and strain were taken from beta_size and beta_strain, which
    // stay in reciprocal angstroms.
    betaG *= 1000.0f, betaL *= 1000.0f, beta *= 1000.0f, betaVo *= 1000.0f, beta_tch *= 1000.0f;
    // Satellites print their fractional indices and other reflections whole ones; both forms are
    // six characters wide, so the columns stay in line.
    if (satellite)
        Write_Listing(Mic_Unit, "(9f10.4,f10.2,f10.4,3f6.2,2x,3f8.4,2f10.2,f10.4)", s, HGo, HGi,
                      HLo, HLi, betaG, betaL, beta, betaVo, size, strain, hkl(1), hkl(2), hkl(3),
                      two_theta, HpVo, eta, Icalc, Iobs, beta_tch);
    else
        Write_Listing(Mic_Unit, "(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)", s, HGo, HGi, HLo,
                      HLi, betaG, betaL, beta, betaVo, size, strain, code.h, code.k, code.l,
                      two_theta, HpVo, eta, Icalc, Iobs, beta_tch);
}

namespace {

// Height of reflection X at a profile point: intensity factor times peak shape times correction.
// The peak is set up anew on each call, and a reflection whose phase is out of range contributes
// nothing.
float point_contribution(int point, int X, int p) {
    const auto& ra = Reflection_Arrays;
    const int n = Decode_Reflection_Code(ra.IREFS(X, p)).phase;
    if (n < 1 || n > Phase_Flags.Nph) return 0.0f;
    const Reflection_Peak peak = Set_Up_Reflection_Peak(p, n, X, Pattern_Block.AsyLim(p),
                                                        Pattern_Block.Phase_Npr(n, p) == 10);
    const float x = Point_Arrays.TXV(point, p);
    return ra.REFS(X, refs_column::profile::Intensity_Factor, p) *
           Reflection_Peak_Value(peak, x, false) * ra.CORR(X, p);
}

// The average of a reflection quantity over the reflections that gave it and its standard
// deviation, the mean first and then the squares of the departures from it.
struct Average {
    double mean = 0.0, deviation = 0.0;
};
// Divides the squares by the number of values, not by one less, so a single value has deviation 0;
// 100 and 200 give a mean of 150 and a deviation of 50. An empty list returns zeros instead of
// dividing by zero.
Average average_of(const std::vector<double>& values) {
    Average a;
    if (values.empty()) return a;
    const double n = static_cast<double>(values.size());
    for (const double v : values) a.mean += v;
    a.mean /= n;
    double squares = 0.0;
    for (const double v : values) squares += (v - a.mean) * (v - a.mean);
    a.deviation = std::sqrt(squares / n);
    return a;
}

}  // namespace

// Accepts any profile number, unlike the time-of-flight variant below.
void Calc_Point_Contribution_CW(int point, int X, int p, float& value) {
    value = point_contribution(point, X, p);
}

// Only profiles 9, 10 and 13 give a contribution; other numbers, and a phase out of range, which
// is treated as profile 0, give zero.
void Calc_Point_Contribution_TOF(int point, int X, int p, float& value) {
    const int n = Decode_Reflection_Code(Reflection_Arrays.IREFS(X, p)).phase;
    const int npr = n >= 1 && n <= Phase_Flags.Nph ? Pattern_Block.Phase_Npr(n, p) : 0;
    value = npr == 9 || npr == 10 || npr == 13 ? point_contribution(point, X, p) : 0.0f;
}

// Starts a new listing and discards whatever the sums held before. A failure to open is reported
// but does not stop the run: the error flag is cleared again and no header is written.
void Open_Microstructure_File(int p, int n, Microstructure_Sums& sums) {
    sums = Microstructure_Sums{};
    // Cleared first, so that the test after the call sees only a failure of this opening.
    Engine_Error = false;
    Open_Run_File(24, p, n);
    if (Engine_Error) {
        Write_Message(Engine_Error_Text);
        Engine_Error = false;
        return;
    }
    sums.Open = true;
    Write_Microstructure_Header(n, p);
}

// Passes one reflection on to Calc_Reflection_Breadths and keeps its size and strain for the
// averages. Needs a successful Open_Microstructure_File before it, otherwise it returns at once.
void Add_Microstructure_Line(int p, int n, int X, float Icalc, float Iobs,
                             Microstructure_Sums& sums) {
    if (!sums.Open || !breadth_profile(Pattern_Block.Phase_Npr(n, p))) return;
    int no_size = 0, no_strain = 0;
    float size = 0.0f, strain = 0.0f;
    Calc_Reflection_Breadths(p, X, Icalc, Iobs, sums.Size, sums.Strain, sums.Size2, sums.Strain2,
                             no_size, no_strain, &size, &strain);
    // The comma joins both actions under the one condition, so the count and the list of values
    // grow together. Size and strain are counted separately, because a reflection may give one
    // without the other.
    if (no_size == 0) ++sums.Size_Count, sums.Sizes.push_back(size);
    if (no_strain == 0) ++sums.Strain_Count, sums.Strains.push_back(strain);
}

// Ends the listing. The averages are written for profile 7 only, but the file is closed for every
// profile.
void Close_Microstructure_File(int p, int n, Microstructure_Sums& sums) {
    if (!sums.Open) return;
    const int u = Mic_Unit;
    if (Pattern_Block.Phase_Npr(n, p) == 7) {
        const char* reason1 =
            "  Possible reasons: (1) The broadening of reflections is resolution limited";
        const char* reason3 =
            "                    (3) The resolution function is not properly given";
        if (sums.Size_Count == 0) {
            Write_Listing(u, "(/,a)",
                          "  Average apparent size cannot be calculated (no size broadening)! ");
            line(reason1);
            line("                    (2) No size parameter has been refined");
            line(reason3);
        } else {
            // The spread comes from the stored values of the single reflections, so it tells how
            // much the size changes with direction, not how precisely it is known.
            const Average a = average_of(sums.Sizes);
            Write_Listing(u, "(/,2(a,f9.2),a)",
                          "  Average apparent size   and standard deviation (anisotropy): ", a.mean,
                          " (", a.deviation, ")");
        }
        if (sums.Strain_Count == 0) {
            Write_Listing(u, "(/,a)", "  Average apparent strain cannot be calculated! ");
            line(reason1);
            line("                    (2) No strain parameter has been refined");
            line(reason3);
        } else {
            const Average a = average_of(sums.Strains);
            Write_Listing(u, "(2(a,f9.4),a)",
                          "  Average maximum strain and standard deviation (anisotropy): ", a.mean,
                          " (", a.deviation, ")");
        }
    }
    rt::Flush_Unit(u);
    rt::Close_Unit(u);
    // A second call for the same sums then returns at once and does not close the unit again.
    sums.Open = false;
    // Jvi of 5 or -5 also asks for the separate size and strain files. They are written after the
    // listing is closed, and each only if at least one reflection was counted for it.
    if (std::abs(Phase_Flags.Jvi(n)) == 5) {
        int phase = n, pattern = p;
        if (sums.Size_Count > 0) Write_SIZ_File(phase, pattern);
        if (sums.Strain_Count > 0) Write_STR_File(phase, pattern);
    }
}

}  // namespace engine
