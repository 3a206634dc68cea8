/*
 * Turns the calculated and observed points of a pattern into per-reflection intensities and
 * agreement factors, and writes them to the listing and the reflection files. Write_Phase_Block
 * walks the common reflection list, picks out one phase, and takes a reflection through reading,
 * placing, shaping, sharing of counts and writing; the sums gathered on the way become the phase's
 * R factors. Those land in End_Run_Tables, which must have been Reset first, and
 * Write_Bragg_Summary prints them beside the result of Compute_Weight_Fractions. Much state is
 * shared: the profile calls take their peak from Current_Peak, so the steps for one reflection
 * must stay in sequence.
 */
#include "engine/output/bragg_intensities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/intensities/integrated_sets.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/microstructure.h"
#include "engine/output/obs_intensity_file.h"
#include "engine/output/point_contributions.h"
#include "engine/output/tof_resolution_file.h"
#include "engine/setup/phase_report.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_functions.h"
#include "engine/sums/profile_overlap.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Output goes by fixed unit number. The Fourier, reflection and saved-intensity units are tested
// for being open before a phase writes to them, while the profile-matching unit is opened and
// closed within the phase.
constexpr int Rpa_Unit = 2;
constexpr int Listing_Unit = 7;
constexpr int Summary_Unit = 8;
constexpr int Fourier_Unit = 9;
constexpr int Hkl_Unit = 10;
constexpr int Matching_Unit = 16;
constexpr int Sav_Unit = 11;

// A quotient that stays finite when a scale or an intensity factor is 0.
double ratio(double a, double b) {
    // The test is exact: only a divisor of 0 gives 0, and a merely tiny one still gives a huge
    // quotient.
    return b != 0.0 ? a / b : 0.0;
}

// One test decides both which phases get a fresh ATZ and which enter the weight fractions, so the
// two stay consistent. Jbt counts by magnitude here, so -4 passes as 4 does.
bool chemical_kind(int jbt) {
    const int a = std::abs(jbt);
    return jbt == 0 || a == 3 || a == 4 || a == 6 || a == 10;
}

// Jobs -1, 0, 1 and 4 have observed counts to share out; others are calculated. Only +4 is exempt:
// -4 counts as calculated.
bool calculated_pattern(int p) {
    const int job = Pattern_Block.Job(p);
    return std::abs(job) > 1 && job != 4;
}

std::string name_of(int n) {
    return std::string(quarnel::Trimmed(Phase_Flags.Phase_Name(n)));
}

// The number returned is not trusted as an index until Place_Reflection has clamped it to the
// pattern.
int point_index(int p, float x) {
    return profile::Point_Index_Of(p, Pattern_Block.NPTS(p), x);
}

// The quantities of one reflection that the records take.
struct Reflection_Values {
    // X is the row in the reflection arrays, the same for this reflection in each array read here.
    // The indices h, k, l are whole numbers, and H1 to H3 below add the propagation vector to
    // them.
    int X = 0, h = 0, k = 0, l = 0, kind = 0, ivk = 0, mult = 0;
    float H1 = 0, H2 = 0, H3 = 0;
    float Hw = 0, Hw_Right = 0, pos = 0, d = 0;
    // Icalc is the whole calculated intensity, Ic the part that the points of the window recover.
    // Iobs is compared with Ic, so a peak cut by the window or by the pattern's end is not judged
    // on counts it never had.
    float Icalc = 0, Ic = 0, Iobs = 0, Sigma = 0, Imag = 0;
    // D is the square root of calculated over observed share. Dividing a modulus by it gives the
    // full observed correction; dividing F^2 by it gives the square root of that correction. It
    // stays 1 where nothing was observed.
    float Fobs = 0, Fc = 0, SigF = 0, D = 1;
    float eta = 0, eta_right = 0, HwG = 0, HwL = 0, alpha = 0, beta = 0;
    float ff = 0, corr = 0, A = 0, B = 0, modF = 0, phase = 0;
    float record_value = 0, record_sigma = 0;
    double share = 0;  // a, the observed counts' share of the calculated window
};

// The tests run in the same order as in write_out_line, and the first that fits wins. A phase with
// both propagation vectors and |Jbt| 10 therefore gets the vector layout, without Imag. A new
// layout has to be added at the same place in both.
void write_out_header(int npr, bool vectors, bool jbt10, bool tof) {
    std::string h;
    const bool tch = npr == 7 || npr == 9 || npr == 10 || npr == 13;
    if (tch && vectors)
        h = "   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF"
            "      Icalc       Iobs      Sigma     HwG       HwL       ETA  "
            "     H1        H2        H3        d-hkl     CORR";
    else if (tch && jbt10)
        h = "   No.  Code     H   K   L  Mult     Hw     2theta/TOF"
            "      Icalc       Imag       Iobs      Sigma     HwG       HwL     "
            " ETA        d-hkl    CORR";
    else if (tch && !tof)
        h = "   No.  Code     H   K   L  Mult     Hw         2theta"
            "      Icalc       Iobs      Sigma      HwG     HwL       ETA       d-hkl        CORR";
    else if (tch)
        h = "   No.  Code     H   K   L  Mult     Hw     2theta/TOF"
            "      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha  "
            "TOF_beta     CORR";
    else if (npr == 11 && vectors)
        h = "   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF"
            "      Icalc       Iobs      Sigma    HwL     HwR     ETAL"
            "     ETAR     H1      H2      H3      d-hkl     CORR";
    else if (npr == 11 && jbt10)
        h = "   No.  Code     H   K   L  Mult    Hw    2theta/TOF"
            "      Icalc       Imag       Iobs      Sigma    HwL     HwR     "
            "ETAL     ETAR      d-hkl     CORR";
    else if (npr == 11)
        h = "   No.  Code     H   K   L  Mult    Hw    2theta/TOF"
            "      Icalc       Iobs      Sigma    HwL     HwR     ETAL"
            "    ETAR       d-hkl     CORR";
    else if (vectors)
        h = "   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    "
            "2theta/TOF     Icalc       Iobs      Sigma      H1     H2    H3      d-hkl     CORR";
    else if (jbt10)
        h = "   No.  Code     H   K   L  Mult      Hw      ETA/M    "
            "2theta/TOF     Icalc       Imag       Iobs      Sigma      d-hkl     CORR";
    else
        h = "   No.  Code     H   K   L  Mult      Hw      ETA/M    "
            "2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    d-hkl       CORR";
    Write_Listing(Listing_Unit, "(/,a,/)", h);
}

// Prints one line under the heading chosen by write_out_header, from values that are already
// final. Apart from the mean width of profile 11 nothing is computed here.
void write_out_line(int no, const Reflection_Values& r, int npr, bool vectors, bool jbt10,
                    bool tof) {
    const int u = Listing_Unit;
    const bool tch = npr == 7 || npr == 9 || npr == 10 || npr == 13;
    if (tch && vectors) {
        // The heading is shared by both cases; only the number of decimals changes, because
        // time-of-flight widths are listed with three and angular ones with six.
        if (tof)
            Write_Listing(u,
                          "(1x,i6,i4,3x,3i4,i5,i6,f8.3,f12.3,2f11.1,f11.3,3f8.3,3f8.4,f10.6,f14.6)",
                          no, r.kind, r.h, r.k, r.l, r.ivk, r.mult, r.Hw, r.pos, r.Ic, r.Iobs,
                          r.Sigma, r.HwG, r.HwL, r.eta, r.H1, r.H2, r.H3, r.d, r.corr);
        else
            Write_Listing(
                u, "(1x,i6,i4,3x,3i4,i5,i6,f10.6,f12.3,2f11.1,f11.3,3f10.6,3f10.4,f10.6,f14.6)", no,
                r.kind, r.h, r.k, r.l, r.ivk, r.mult, r.Hw, r.pos, r.Ic, r.Iobs, r.Sigma, r.HwG,
                r.HwL, r.eta, r.H1, r.H2, r.H3, r.d, r.corr);
    } else if (tch && jbt10) {
        if (tof)
            Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,f10.3,f12.3,3f11.1,f11.3,3f8.3,f10.6,f14.6)", no,
                          r.kind, r.h, r.k, r.l, r.mult, r.Hw, r.pos, r.Ic, r.Imag, r.Iobs, r.Sigma,
                          r.HwG, r.HwL, r.eta, r.d, r.corr);
        else
            Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,f10.6,f12.3,3f11.1,f11.3,4f10.6,f14.6)", no,
                          r.kind, r.h, r.k, r.l, r.mult, r.Hw, r.pos, r.Ic, r.Imag, r.Iobs, r.Sigma,
                          r.HwG, r.HwL, r.eta, r.d, r.corr);
    } else if (tch && !tof) {
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,f10.6,f12.3,2f11.1,f11.3,3f10.6,f10.6,f14.6)", no,
                      r.kind, r.h, r.k, r.l, r.mult, r.Hw, r.pos, r.Ic, r.Iobs, r.Sigma, r.HwG,
                      r.HwL, r.eta, r.d, r.corr);
    } else if (tch) {
        // The one layout without CORR, although its header names one.
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,f10.3,f12.3,2f11.1,f11.3,3f8.3,3f10.6)", no, r.kind,
                      r.h, r.k, r.l, r.mult, r.Hw, r.pos, r.Ic, r.Iobs, r.Sigma, r.HwG, r.HwL,
                      r.eta, r.d, r.alpha, r.beta);
    } else if (npr == 11 && vectors) {
        // Profile 11 has separate widths left and right of the centre. The Hw column shows their
        // mean, so 0.10 and 0.14 list as 0.12, and the HwL and HwR columns show the two
        // themselves; HwL means left here, not the r.HwL of the layouts above.
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i5,i6,f8.4,f12.3,2f11.1,f11.3,4f8.4,3f8.4,f10.6,f14.6)",
                      no, r.kind, r.h, r.k, r.l, r.ivk, r.mult, 0.5f * (r.Hw + r.Hw_Right), r.pos,
                      r.Ic, r.Iobs, r.Sigma, r.Hw, r.Hw_Right, r.eta, r.eta_right, r.H1, r.H2, r.H3,
                      r.d, r.corr);
    } else if (npr == 11 && jbt10) {
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,f8.3,f12.3,3f11.1,f11.3,4f8.3,f10.6,f14.6)", no,
                      r.kind, r.h, r.k, r.l, r.mult, 0.5f * (r.Hw + r.Hw_Right), r.pos, r.Ic,
                      r.Imag, r.Iobs, r.Sigma, r.Hw, r.Hw_Right, r.eta, r.eta_right, r.d, r.corr);
    } else if (npr == 11) {
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,f8.3,f12.3,2f11.1,f11.3,4f8.3,f10.6,f14.6)", no,
                      r.kind, r.h, r.k, r.l, r.mult, 0.5f * (r.Hw + r.Hw_Right), r.pos, r.Ic,
                      r.Iobs, r.Sigma, r.Hw, r.Hw_Right, r.eta, r.eta_right, r.d, r.corr);
    } else if (vectors) {
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i5,i6,2f10.6,f12.3,2f11.1,f11.3,3f8.4,f10.6,f14.6)", no,
                      r.kind, r.h, r.k, r.l, r.ivk, r.mult, r.Hw, r.eta, r.pos, r.Ic, r.Iobs,
                      r.Sigma, r.H1, r.H2, r.H3, r.d, r.corr);
    } else if (jbt10) {
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,2f10.6,f12.3,3f11.1,f11.3,f10.6,f14.6)", no, r.kind,
                      r.h, r.k, r.l, r.mult, r.Hw, r.eta, r.pos, r.Ic, r.Imag, r.Iobs, r.Sigma, r.d,
                      r.corr);
    } else {
        // The only layout that lists ff, under StrFactor^2.
        Write_Listing(u, "(1x,i6,i4,3x,3i4,i6,2f10.6,f12.3,2f11.1,f11.3,f16.4,f10.6,f14.6)", no,
                      r.kind, r.h, r.k, r.l, r.mult, r.Hw, r.eta, r.pos, r.Ic, r.Iobs, r.Sigma,
                      r.ff, r.d, r.corr);
    }
}

// A record of the reflection file that the suite's map calculator reads by its words: each
// value apart from the one before it and one too wide for its field whole (a structure factor
// that fills its columns ran into the index before it, and the calculator refused the line); a
// figure that is no number as the listings write it. The records for SHELX and Superflip keep
// their columns, which those programs read.
template <class... Args>
void write_fou_words(int u, std::string_view format, const Args&... items) {
    // The fold asks about the whole record: a single value that is no number sends the complete
    // line through the listing writer, so that one record is never formatted in two manners.
    if ((listing_detail::No_Number(items) || ...)) {
        Write_Listing(u, format, items...);
        return;
    }
    rt::Write_Line(u, rt::Format_Text_Whole(format, items...));
}

void write_fou_record(int fou, const Reflection_Values& r, float Fp, float sFp) {
    const int u = Fourier_Unit;
    // Half of 1/d is sin(theta)/lambda by Bragg's law: d = 2 gives 0.25. A spacing of 0 gives 0.
    const float stl = static_cast<float>(ratio(0.5, r.d));
    // Cases 1, 2 and 7 write the F values obtained by sharing the counts, cases -1 and -2 the
    // modulus modF corrected by D (Fp) with its own deviation. Cases 3 and 4 make no difference
    // between the signs.
    switch (fou) {
        case 1:
            write_fou_words(u, "(3i5,4f10.4)", r.h, r.k, r.l, r.Fc, r.phase, r.Fobs, r.SigF);
            break;
        case -1:
            write_fou_words(u, "(3i5,4f10.4)", r.h, r.k, r.l, r.modF, r.phase, Fp, sFp);
            break;
        case 2:
        case 7:
            Write_Listing(u, "(3i4,2f8.2)", r.h, r.k, r.l, r.Fobs, r.SigF);
            break;
        case -2:
            Write_Listing(u, "(3i4,2f8.2)", r.h, r.k, r.l, Fp, sFp);
            break;
        case 3:
        case -3:
            write_fou_words(u, "(3i4,3f12.4,f8.5)", r.h, r.k, r.l, r.A, r.B, Fp, stl);
            break;
        case 4:
        case -4:
            // The phase is kept in radians, as the cosine and sine of case 6 need it; the factor
            // 57.29578 gives degrees for this record.
            write_fou_words(u, "(3i4,3f12.4)", r.h, r.k, r.l, Fp, r.modF, r.phase * 57.29578f);
            break;
        case 6:
            // The corrected modulus is combined with the calculated phase to give a real and an
            // imaginary part. Case -6 writes the calculated parts A and B in the same columns.
            write_fou_words(u, "(3i4,3f12.4)", r.h, r.k, r.l, Fp * std::cos(r.phase),
                            Fp * std::sin(r.phase), sFp);
            break;
        case -6:
            write_fou_words(u, "(3i4,3f12.4)", r.h, r.k, r.l, r.A, r.B, sFp);
            break;
        default:
            break;
    }
}

// A real in the w columns of a record that is read back by its fixed format: fw.d where the
// field holds it, else in the same columns with an exponent (esw.(w-8)), which the format's F
// field reads as well; a figure of a run far from a fit, or of a tiny scale, keeps its columns.
std::string In_Columns(float value, int w, int d) {
    // For w = 14 and d = 4 the first try is f14.4. A value such as 123456789012 needs 17 columns
    // there and falls back to es14.6, which still fills exactly 14. The fallback needs w well
    // above 8, since w - 8 is its number of decimals.
    const std::string fixed = "(f" + std::to_string(w) + "." + std::to_string(d) + ")";
    if (rt::Fields_Hold(fixed, value)) return rt::Format_Text(fixed, value);
    return rt::Format_Text("(es" + std::to_string(w) + "." + std::to_string(w - 8) + ")", value);
}

// Every intensity of the file is the one the listing and the Bragg R-factor take: the calculated
// intensity inside the reflection's window (equal to the whole one for a calculated pattern).
void write_hkl_record(int hkl, const Reflection_Values& r, bool refined, bool vectors, bool tof,
                      float ff_sigma) {
    const int u = Hkl_Unit;
    // The scattering vector 2 pi / d: d = 2 gives 3.14159, and d = 0 gives 0.
    const float q = static_cast<float>(ratio(6.283185307179586, r.d));
    const float stl = static_cast<float>(ratio(0.5, r.d));
    // This table takes the reflections of both wavelengths and starts its records with the
    // wavelength code, or with the vector number when the phase has vectors. It has to return
    // before the test below, which lets only the first wavelength through.
    if (hkl == 1 && refined) {
        if (vectors && tof)
            Write_Listing(u, "(i3,3f8.4,i8,f9.5,2f10.3,2f9.2)", r.ivk, r.H1, r.H2, r.H3, r.mult,
                          r.d, r.pos, r.Hw, r.Iobs, r.Ic);
        else if (vectors)
            Write_Listing(u, "(i3,3f8.4,i8,f9.5,f10.3,f10.6,2f9.2)", r.ivk, r.H1, r.H2, r.H3,
                          r.mult, r.d, r.pos, r.Hw, r.Iobs, r.Ic);
        else if (tof)
            Write_Listing(u, "(i3,3i4,i6,f10.6,2f10.3,3f9.1)", r.kind, r.h, r.k, r.l, r.mult, r.d,
                          r.pos, r.Hw, r.Iobs, r.Ic, r.Iobs - r.Ic);
        else
            Write_Listing(u, "(i3,3i4,i6,f10.6,f10.3,f10.6,3f9.1)", r.kind, r.h, r.k, r.l, r.mult,
                          r.d, r.pos, r.Hw, r.Iobs, r.Ic, r.Iobs - r.Ic);
        return;
    }
    if (r.kind != 1) return;
    switch (hkl) {
        case 1:
            // Reached only for a calculated pattern, where D is 1, so the second figure is simply
            // the root of |ff|.
            Write_Listing(u, "(3i4,i5,f13.2,f12.4,f12.4,2f10.6)", r.h, r.k, r.l, r.mult, r.Ic,
                          static_cast<float>(std::sqrt(std::fabs(ratio(r.ff, r.D)))), r.pos, r.d,
                          q);
            break;
        case 2:
            Write_Listing(u, "(3i4,i8,f10.5,f10.4,f10.5,f10.3,f10.4)", r.h, r.k, r.l, r.mult, stl,
                          r.pos, r.Hw, r.ff, ff_sigma);
            break;
        case -2:
            Write_Listing(u, "(3i4,f15.6,f15.4)", r.h, r.k, r.l, r.Hw, r.ff);
            break;
        case 3:
        case -3:
            Write_Listing(u, "(3i4,i8,3f12.4,f16.4,i5)", r.h, r.k, r.l, r.mult, r.A, r.B, r.pos,
                          r.Ic, Reflection_Arrays.ICOD(r.X, 1));
            break;
        case 4: {
            // The file's head gives the format a refinement of integrated intensities reads
            // these records by: F2 and its sigma stay in their fourteen columns.
            const std::string values = In_Columns(r.ff, 14, 4) + In_Columns(ff_sigma, 14, 4);
            // The constant "   1" fills the i4 column that the file's head declares after the two
            // figures. With propagation vectors a fourth index, the vector number, precedes them,
            // and the head written by write_hkl_header changes in the same way.
            if (vectors)
                Write_Listing(u, "(4i4,a,a)", r.h, r.k, r.l, r.ivk, values, "   1");
            else
                Write_Listing(u, "(3i4,a,a)", r.h, r.k, r.l, values, "   1");
            break;
        }
        case 5: {
            // The absolute value keeps the root defined when ff has come out slightly negative; ff
            // itself is still written with its sign at the end of the record.
            const float f = std::sqrt(std::fabs(r.ff));
            if (vectors)
                Write_Listing(u, "(4i4,i5,f14.5,f14.4,2f14.5,f14.5)", r.h, r.k, r.l, r.ivk, r.mult,
                              f, r.pos, r.d, q, r.ff);
            else
                Write_Listing(u, "(3i4,i5,f14.5,f14.4,2f14.6,f14.5)", r.h, r.k, r.l, r.mult, f,
                              r.pos, r.d, q, r.ff);
            break;
        }
        default:
            break;
    }
}

void write_hkl_header(int p, int n, bool refined) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int hkl = pb.Hkl(p);
    const int u = Hkl_Unit;
    // This variant gets one heading line and neither the phase nor the cell lines.
    if (hkl == -2) {
        Write_Listing(u, "(a)", ">  h   k   l          Fwhm         F2 ");
        return;
    }
    Write_Listing(u, "(a,i3,1x,a15,1x,i6,a,i8,f8.2,a)", ">Phase no.: ", n,
                  rt::Sized_Text(pf.Phase_Name(n), 15), pb.Phase_Refl_Count(n, p),
                  " reflections, N&T: ", pb.NUMOR(p), pb.Sample_Temperature(p),
                  "    (The # of eff. reflections may be lower)");
    Write_Listing(
        u, "(a,6f12.5)",
        "!  SPGR: " + std::string(quarnel::Trimmed(pf.Space_Group_Symbol(n))) + ";  CELL: ",
        pb.Phase_Pattern_Cell(n, 1, p), pb.Phase_Pattern_Cell(n, 2, p),
        pb.Phase_Pattern_Cell(n, 3, p), pb.Phase_Pattern_Cell(n, 4, p),
        pb.Phase_Pattern_Cell(n, 5, p), pb.Phase_Pattern_Cell(n, 6, p));
    const int nvk = pf.Nvk(n);
    const float lambda = pb.Lambda(1, p);
    // Lists the vectors numbered from 1 in the order of Kvec_Values. The ivk in the records is an
    // index into the same order, so the numbering must not change on its own.
    auto vectors_list = [&](const char* fmt) {
        for (int v = 1; v <= nvk; ++v)
            Write_Listing(u, fmt, v, pf.Kvec_Values(n, 1, v), pf.Kvec_Values(n, 2, v),
                          pf.Kvec_Values(n, 3, v));
    };
    switch (hkl) {
        case 1:
            Write_Listing(
                u, "(a)",
                refined ? " Code h   k   l  Mult     D(A)      2T         HW       Iobs    Icalc   "
                          "io-ic"
                        : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    "
                          "Q(A-1 )");
            break;
        case 2:
            Write_Listing(u, "(a)",
                          "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
            break;
        case 3:
        case -3:
            Write_Listing(u, "(a)",
                          "   h   k   l    Mult    Freal       Fimag        2T            "
                          "Intensity  Code");
            break;
        case 4:
            // The format a refinement of integrated intensities reads the file by: that of the
            // records, F2 and its sigma in fourteen columns each.
            if (nvk > 0) {
                // The format is written as text for the reader of the file, not used to format
                // here. It must agree with what case 4 of write_hkl_record produces, column for
                // column.
                Write_Listing(u, "(a)", "(4i4,2f14.4,i4,3f8.0)");
                Write_Listing(u, "(f8.4,a)", lambda, "   0   0");
                Write_Listing(u, "(i4)", nvk);
                vectors_list("(i3,3f10.5)");
            } else {
                Write_Listing(u, "(a)", "(3i4,2f14.4,i4,3f8.4)");
                Write_Listing(u, "(f8.4,a)", lambda, "   0   0");
            }
            break;
        case 5:
            if (nvk > 0) {
                Write_Listing(u, "(a)",
                              "   h   k   l ivk Mult     S.Factor        2T             "
                              "D(A)        Q(A-1)         F^2");
                Write_Listing(u, "(a,i3)", " Number of propagation vectors:", nvk);
                vectors_list("(i3,2x,3f10.5)");
            } else {
                Write_Listing(u, "(a,f15.4)",
                              "   h   k   l  Mult     S.Factor        2T             D(A)"
                              "        Q(A-1)         F^2    ATZ:",
                              pf.ATZ(n));
            }
            break;
        default:
            break;
    }
}

// The reflection file of a profile-matching phase: its two header records (and the
// propagation vectors).
void write_matching_header(int p, int n) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    // Opens the file whose records Write_Reflection_Files adds later; Write_Phase_Block closes it
    // again through its guard object.
    Open_Run_File(10, p, n);
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
    const int u = Matching_Unit;
    Write_Listing(u, "(2(a,i3),1x,a20,a,f9.6,a,6f10.4)", " Pattern#", p, " Phase No: ", n,
                  rt::Sized_Text(pf.Phase_Name(n), 20), " Lambda: ", pb.Lambda(1, p),
                  " CELL: ", pb.Phase_Pattern_Cell(n, 1, p), pb.Phase_Pattern_Cell(n, 2, p),
                  pb.Phase_Pattern_Cell(n, 3, p), pb.Phase_Pattern_Cell(n, 4, p),
                  pb.Phase_Pattern_Cell(n, 5, p), pb.Phase_Pattern_Cell(n, 6, p));
    Write_Listing(u, "(2i8,f8.2,3a)", pb.Phase_Refl_Count(n, p), pb.NUMOR(p),
                  pb.Sample_Temperature(p),
                  "  SPGr: ", std::string(quarnel::Trimmed(pf.Space_Group_Symbol(n))),
                  "  <-- The number of effective reflections may be lower");
    // The vectors are announced only when there are some. The records of such a phase carry the
    // vector number as a fourth index, so header and records switch layout on the same condition.
    if (pf.Nvk(n) > 0) {
        Write_Listing(u, "(a,i3)", " Number of propagation vectors:", pf.Nvk(n));
        for (int v = 1; v <= pf.Nvk(n); ++v)
            Write_Listing(u, "(i3,2x,3f10.5)", v, pf.Kvec_Values(n, 1, v), pf.Kvec_Values(n, 2, v),
                          pf.Kvec_Values(n, 3, v));
    }
}

}  // namespace

void End_Run_Tables::Reset(int patterns) {
    // One row more than there are patterns lets a pattern number starting at 1 index directly,
    // with row 0 left at its defaults; phases are stored at n - 1. Assigning also wipes the
    // figures of an earlier use.
    for (auto* t : {&Bragg_R, &RF, &Chi2, &Sum_Iobs}) t->assign(patterns + 1, Phase_Values{});
}

void Recompute_Cell_Masses() {
    const auto& pf = Phase_Flags;
    for (int n = 1; n <= std::min(pf.Nph, NPHT); ++n) {
        // Phases of other kinds keep the ATZ they have.
        if (!chemical_kind(pf.Jbt(n))) continue;
        float mass = 0.0f, atz = 0.0f;
        // The mass is returned as well but only ATZ is kept. Compute_Weight_Fractions reads ATZ
        // from the phase block, so after a change of the atoms this function has to run before it.
        List_Atom_Masses(n, mass, atz, false);
        Phase_Flags.ATZ(n) = atz;
    }
}

// One switched-on pattern to which the phase contributes is enough. The answer concerns the whole
// run, so a phase can be active and still contribute nothing to the pattern at hand.
bool Phase_Is_Active(int n) {
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (Pattern_Block.Pattern_Flags(p) != 0 && Pattern_Block.Phase_Contribution(n, p) != 0)
            return true;
    return false;
}

// Weights each phase by scale times cell volume times ATZ over the Brindley factor and normalises
// to 100: weights of 3 and 1 give 75 and 25 percent. Phases that are skipped keep a weight of 0
// and come out with a fraction of 0.
Weight_Fractions Compute_Weight_Fractions(int p) {
    auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int nph = std::min(pf.Nph, NPHT);
    std::array<double, NPHT> W{}, v{};
    std::array<bool, NPHT> known;
    known.fill(true);
    for (int m = 1; m <= nph; ++m) {
        if (!Phase_Is_Active(m)) continue;
        const int jbt = std::abs(pf.Jbt(m));
        if (jbt == 1 || jbt == 5) continue;
        // A factor left at or near 0 is replaced by 1 in the shared block itself, since it divides
        // the weight below. This comes before the test of the contribution, so the summary also
        // lists 1 for an active phase absent from this pattern.
        if (pb.Brind(m, p) < 1.0e-4f) pb.Brind(m, p) = 1.0f;
        if (pb.Phase_Contribution(m, p) == 0 || !chemical_kind(pf.Jbt(m))) continue;
        const double S = Phase_Pattern_Params.Phase_Param_Values(m, phase_slot::Scale, p);
        const double V = pb.Phase_Volume(1, m, p);
        W[m - 1] = S * V * pf.ATZ(m) / pb.Brind(m, p);
        // In Phase_Volume slot 1 is the volume, slot 2 its variance and slot 3 the variance of the
        // scale.
        const double scale_var = pb.Phase_Volume(3, m, p), volume_var = pb.Phase_Volume(2, m, p);
        // A variance that is not known (negative) leaves the fractions' deviations unknown.
        if (scale_var < 0.0 || volume_var < 0.0) known[m - 1] = false;
        // Relative variances of a product add up: a scale of 2 with variance 0.04 gives 0.01, a
        // volume of 100 with variance 1 gives 0.0001, together 0.0101. ratio drops the term of a
        // scale or volume that is 0.
        v[m - 1] = ratio(std::fabs(scale_var), S * S) + ratio(std::fabs(volume_var), V * V);
    }
    double T = 0.0, Z = 0.0;
    bool all_known = true;
    for (int m = 0; m < nph; ++m) {
        // T collects the absolute variance of the total weight Z, so T / Z^2 further down is the
        // relative variance of the sum.
        T += W[m] * W[m] * v[m], Z += W[m];
        // Each fraction's deviation takes the variance of every phase's weight.
        all_known = all_known && (known[m] || W[m] == 0.0);
    }
    // With no weight at all the divisor becomes 1, and the fractions are 0 instead of not being
    // numbers.
    if (Z < 1.0e-11) Z = 1.0;
    Weight_Fractions w;
    for (int m = 0; m < nph; ++m) {
        const double f = 100.0 * W[m] / Z;
        w.Fraction[m] = static_cast<float>(f);
        // Relative variance of the weight plus that of the total, times the fraction. For weights
        // 3 and 1 with relative variance 0.01 each, T = 0.10 and T / 16 = 0.00625; the first phase
        // gets sqrt(0.01625) x 75, about 9.6.
        const float sigma = static_cast<float>(std::sqrt(std::fabs(v[m] + T / (Z * Z))) * f);
        // An unknown deviation is passed on as a negative number. A computed deviation of 0 could
        // not carry the sign, so it becomes -1.
        w.Sigma[m] = all_known ? sigma : (sigma > 0.0f ? -sigma : -1.0f);
    }
    return w;
}

namespace {

// What the reflections of one phase in one pattern share, and the sums they add to.
struct Phase_Block {
    int p = 0, n = 0, jbt = 0, npr = 0, irf = 0, jvi = 0;
    bool matching = false, obs_list = false;
    int fou = 0, hkl = 0;
    bool fou_open = false, hkl_open = false, sav_open = false;
    bool refined = false, vectors = false, jbt10 = false, tof = false;
    // npts is the pattern's number of points, and bk_magnetic the offset at which BK holds one
    // figure per reflection.
    int npts = 0, ioc = 0, uni = 0, bk_magnetic = 0;
    // wdt is the half-length of a window in peak widths, margin (0 or 1) says whether an excluded
    // region is widened by the window, and threshold is the smallest calculated net count that may
    // be divided by.
    float scale = 0.0f, wdt = 0.0f, margin = 0.0f, threshold = 0.0f;
    Microstructure_Sums micro;
    // These run over the reflections of the phase, both wavelengths included, and are read once by
    // Keep_Phase_Factors. A calculated pattern sets two of them to 1 instead of adding.
    double sum_iobs = 0, sum_dI = 0, sum_dF = 0, sum_F = 0, chi2 = 0;
    int listed = 0;

    // Both accessors read the shared parameter arrays at the moment of the call; nothing is copied
    // into the block.
    float par(int s) const { return Phase_Pattern_Params.Phase_Param_Values(n, s, p); }
    float g(int s) const { return Global_Params.Global_Param_Values(s, p); }
};

// One reflection on its way through the block: its values, its peak and its window.
struct Block_Reflection {
    Reflection_Values r;
    // pos0 is the stored position and r.pos the corrected one. Shape and asymmetry terms are
    // worked out from pos0 and th, while distances to points are measured from r.pos.
    float pos0 = 0.0f, th = 0.0f, H = 0.0f, tan1 = 0.0f, tan2 = 0.0f;
    bool asym = false;
    Reflection_Peak peak;
    int first = 0, last = 0;  // the window's points
    double intensity_factor = 0.0, Icalc_full = 0.0, mag_ff = 0.0;
};

void Read_Reflection_Values(const Phase_Block& b, int X, const Reflection_Code& code,
                            Reflection_Values& r) {
    const auto& pf = Phase_Flags;
    const auto& ra = Reflection_Arrays;
    const int p = b.p, n = b.n;
    r.X = X, r.h = code.h, r.k = code.k, r.l = code.l, r.kind = code.wavelength;
    r.ivk = ra.IHKL(X, p);
    r.H1 = static_cast<float>(r.h), r.H2 = static_cast<float>(r.k);
    r.H3 = static_cast<float>(r.l);
    // A reflection h = 1 with a vector component 0.5 gets H1 = 1.5. Vector number 0, or one
    // outside the phase's list, leaves the whole indices.
    if (b.vectors && r.ivk > 0 && r.ivk <= pf.Nvk(n)) {
        r.H1 += pf.Kvec_Values(n, 1, r.ivk);
        r.H2 += pf.Kvec_Values(n, 2, r.ivk);
        r.H3 += pf.Kvec_Values(n, 3, r.ivk);
    }
    r.mult = ra.MLT(X, p);
    r.Hw = ra.REFS(X, refs_column::profile::FWHM, p);
    r.pos = ra.REFS(X, refs_column::profile::Position, p);
    r.d = ra.REFS(X, refs_column::profile::D_Spacing, p);
    r.alpha = ra.REFS(X, refs_column::profile::Alpha, p),
    r.beta = ra.REFS(X, refs_column::profile::Beta, p);
    r.ff = ra.FF(X, p), r.corr = ra.CORR(X, p);
    r.A = ra.ASFA(X, p), r.B = ra.BSFA(X, p), r.phase = ra.FHASEN(X, p);
    // For |Jbt| 2 and 3 the modulus comes from ff, for other phases from the real and imaginary
    // parts A and B.
    r.modF = std::abs(b.jbt) == 2 || std::abs(b.jbt) == 3
                 ? static_cast<float>(std::sqrt(std::fabs(r.ff)))
                 : std::sqrt(r.A * r.A + r.B * r.B);
}

// The reflection's position with the zero and displacement terms and its window of points;
// false for a reflection beyond the pattern or in an excluded region.
bool Place_Reflection(const Phase_Block& b, Block_Reflection& w) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const int p = b.p, X = w.r.X, npr = b.npr;
    Reflection_Values& r = w.r;
    w.pos0 = r.pos;
    // Dividing by 114.59155 halves the angle and turns it into radians: a position of 60 degrees
    // gives 0.5236, which is 30 degrees.
    w.th = w.pos0 / 114.59155f;
    const float th = w.th;
    const float c = pb.Job_Ilo_Flag(p) ? std::cos(2.0f * th) : std::cos(th);
    // Time-of-flight and energy-dispersive peaks take the position, shape and cut of the
    // profile sums.
    if (b.uni == 0) {
        r.pos += (b.g(global_slot::SySin) + b.par(phase_slot::phSySin)) * std::sin(2.0f * th) +
                 b.par(phase_slot::phZero) +
                 (b.g(global_slot::SyCos) + b.par(phase_slot::phSyCos)) * c +
                 b.g(global_slot::Zero);
    } else {
        // The peak is kept in w because Share_Observed_Counts evaluates it again at the points of
        // the window. Position, and later profile, thus come from the same set-up.
        w.peak = Set_Up_Reflection_Peak(p, b.n, X, pb.AsyLim(p), npr == 10);
        r.pos = w.peak.T;
    }
    // Only the upper limit is tested; a peak below the first point stays in and has its window
    // clamped. A false result makes the caller drop the reflection altogether, from the files, the
    // sums and the listing.
    if (r.pos > pb.Thmax(p)) return false;
    w.H = r.Hw;
    const float H = w.H;
    float left = b.wdt * H;
    // For profile 11 HALFL holds the width on the right-hand side, so the window is as lopsided as
    // the peak.
    float right = npr == 11 ? b.wdt * ra.HALFL(X, p) : left;
    if (b.tof && npr != 7) {
        // The exponential tails: ln 4 / alpha on the low side, ln 4 / beta on the high one.
        const float a_tail = static_cast<float>(ratio(1.3862944, npr == 13 ? r.beta : r.alpha));
        const float b_tail = static_cast<float>(ratio(1.3862944, r.beta));
        left = b.wdt * (H + a_tail);
        right = b.wdt * (H + b_tail);
    }
    bool excluded = false;
    // With margin 0 only a peak whose centre lies in the region is dropped; with margin 1 the
    // region is widened by the window's arms. For a region from 20 to 21 and arms of 0.5, a peak
    // at 19.6 is kept in the first case and dropped in the second.
    for (int e = 1; e <= std::min(pb.Nex(p), IEXCL); ++e)
        excluded |= r.pos >= pb.Excl_Low(e, p) - b.margin * left &&
                    r.pos <= pb.Excl_High(e, p) + b.margin * right;
    if (excluded) return false;
    // std::clamp needs a lower bound no greater than the upper one; max(1, npts) keeps that true
    // for a pattern without points.
    w.first = std::clamp(point_index(p, r.pos - left), 1, std::max(1, b.npts));
    w.last = std::clamp(point_index(p, r.pos + right), 1, std::max(1, b.npts));
    return true;
}

// The mixing and shape of the reflection, for the profile function at its points.
void Set_Reflection_Shape(const Phase_Block& b, Block_Reflection& w) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const int p = b.p, n = b.n, X = w.r.X, npr = b.npr;
    const float pos0 = w.pos0;
    Reflection_Values& r = w.r;
    r.eta = b.par(phase_slot::Shape1);
    // This fills the shared Current_Peak for the one reflection in hand. Another reflection must
    // not be set up between this step and the profile calls in Share_Observed_Counts.
    auto& cp = Current_Peak;
    cp.Refl_Phase = n;
    cp.Axial_Mode = 0;
    cp.H = w.H;
    cp.H_Right = ra.HALFL(X, p);
    cp.TT_Peak = r.pos;
    cp.TT_Peak_Low = 0.0f;
    w.asym = pos0 <= pb.AsyLim(p);
    cp.Asym_Flag = w.asym ? -1 : 0;
    // The mixing runs linearly with the stored position: X = 0.001 and Shape1 = 0.3 at 50 give
    // 0.35.
    if (npr == 5 || npr == 11 || npr == 12)
        r.eta = b.par(phase_slot::X) * pos0 + b.par(phase_slot::Shape1);
    // The terms are scaled so that at a position of 100 the exponent is simply Shape1 + X + Y.
    // Position 0 keeps Shape1 and avoids the division.
    if (npr == 6 && pos0 != 0.0f)
        r.eta = b.par(phase_slot::X) * 100.0f / pos0 + b.par(phase_slot::Shape1) +
                b.par(phase_slot::Y) * 10000.0f / (pos0 * pos0);
    if (npr == 7 || npr == 9 || npr == 10 || (b.tof && npr == 13)) {
        r.eta = ra.GAM(X, p);
        r.HwG = ra.HALFG(X, p), r.HwL = ra.HALFL(X, p);
        // HALFG of a time-of-flight peak is the Gaussian variance; its FWHM is listed.
        if (b.tof) r.HwG = std::sqrt(std::fabs(5.5451775f * ra.HALFG(X, p)));
    }
    if (npr == 11) {
        r.Hw_Right = ra.HALFL(X, p);
        r.eta_right = b.par(phase_slot::X_Rght) * pos0 + b.par(phase_slot::EtaRght0);
        Shape_Work.Shape_Right(n, p) = r.eta_right;
    }
    cp.SL = ra.SL_I(X, p) + b.par(phase_slot::S_L);
    cp.Asym_Order = Window_Of_Reflection(X, p, r.pos, 0.0f, 0.0f).Asym_Order;
    cp.DL = ra.DL_I(X, p) + b.par(phase_slot::D_L);
    w.tan1 = std::tan(w.th), w.tan2 = std::tan(2.0f * w.th);
    // Profile 4 reads the S_L and D_L slots a second time, here as coefficients of tan(theta) for
    // Sep and W2; 57.29578 brings Sep into degrees.
    if (npr == 4) {
        cp.W1 = b.par(phase_slot::X);
        cp.W2 = b.par(phase_slot::D_L) * w.tan1 + b.par(phase_slot::Y);
        cp.Sep = b.par(phase_slot::S_L) * 57.29578f * w.tan1;
    }
    Shape_Work.Shape_Cur(n, p) = r.eta;
    if (npr == 6) {
        // A Pearson VII curve has a finite area only for an exponent above 0.5, so the working
        // value is held at 0.6 or more. This must precede the call for the norm. The listing still
        // shows r.eta as computed.
        if (r.eta < 0.6f) Shape_Work.Shape_Cur(n, p) = 0.6f;
        Get_PearsonVII_Norm(p);
    }
    const auto& pa = Point_Arrays;
    // The product of this factor, ff and corr is the intensity. Dividing an intensity by the
    // factor leads back to the scale of F^2, which is how the F values and ff_sigma are obtained.
    w.intensity_factor =
        static_cast<double>(ra.REFS(X, refs_column::profile::Intensity_Factor, p)) * b.scale;
    w.Icalc_full = std::fabs(w.intensity_factor * r.ff * r.corr);
    // The figure behind Imag is read from the end of BK, at an offset of MaxPOINT - MaxREFLX plus
    // the reflection's row. A row outside the array counts as 0.
    w.mag_ff = b.bk_magnetic + X >= 1 && b.bk_magnetic + X <= pa.BK.extent(1)
                   ? pa.BK(b.bk_magnetic + X, p)
                   : 0.0;
}

// The observed counts shared out to the reflection by its calculated profile over its window:
// its observed intensity, its deviation and its F, added to the block's sums.
void Share_Observed_Counts(Phase_Block& b, Block_Reflection& w) {
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const int p = b.p, X = w.r.X, npr = b.npr, npts = b.npts, uni = b.uni;
    const float H = w.H, wdt = b.wdt;
    Reflection_Values& r = w.r;
    auto& cp = Current_Peak;
    // Sw is the calculated profile's area over the points used, a the same area with each point
    // weighted by observed over calculated net count, and V the variance of a.
    double Sw = 0, V = 0, a = 0;
    // A peak without width skips the loop and leaves the three sums at 0; the floors below then
    // keep the results finite.
    if (H > 0.0f) {
        for (int i = w.first; i <= w.last; ++i) {
            const int kr = pa.KR(i, p);
            if (kr == 0 || kr == Dimensions.MaxREFLX) continue;
            const float x = pa.TXV(i, p), dx = x - r.pos;
            const float Hu = npr == 11 && dx > 0.0f ? ra.HALFL(X, p) : H;
            // Points more than wdt widths from the centre are left out, even where the range from
            // first to last reaches further because of exponential tails.
            if (Hu <= 0.0f || (dx / Hu) * (dx / Hu) > wdt * wdt) continue;
            double omega = 0.0;
            if (uni != 0) {
                omega = Reflection_Peak_Value(w.peak, x, true);
            } else {
                cp.Delta = dx;
                cp.TT_Point = x;
                omega = Calc_Profile_Function(p, npr, (dx / H) * (dx / H), r.pos);
            }
            // The correction divides Asy1 and Asy2 by tan(theta), Asy3 and Asy4 by tan(2 theta),
            // and applies only to angular positions up to the asymmetry limit.
            if (uni == 0 && w.asym && npr != 7 && npr != 12) {
                const float z = dx / H;
                float Fa, Fb;
                Calc_Asym_Functions(z, Fa, Fb);
                double A =
                    1.0 -
                    ratio(b.par(phase_slot::Asy1) * Fa + b.par(phase_slot::Asy2) * Fb, w.tan1) -
                    ratio(b.par(phase_slot::Asy3) * Fa + b.par(phase_slot::Asy4) * Fb, w.tan2);
                // Large coefficients could push the factor below 0, which would give the point a
                // negative weight; it is held just above 0.
                if (A <= 0.0) A = 1.0e-4;
                omega *= A;
            }
            // The last point takes the interval of the one before it.
            const float step =
                i < npts ? pa.TXV(i + 1, p) - x : (i > 1 ? x - pa.TXV(i - 1, p) : 0.0f);
            // Profile height times point spacing, so the sum approximates an integral even when
            // the spacing varies.
            const double wt = omega * step;
            Sw += wt;
            const double bg = Get_Point_Background(i, p);
            const double dd = pa.YC(i, p) - bg;
            // The starting values make a point neutral: where the calculated net count is too
            // small to divide by, the observed share is taken as equal to the calculated one and
            // adds no variance. Otherwise Y = 150, background 50 and YC = 130 give 100 / 80 =
            // 1.25.
            double rr = 1.0, s = 0.0;
            if (std::fabs(dd) >= b.threshold && dd != 0.0) {
                rr = (pa.Y(i, p) - bg) / dd;
                s = wt / dd;
            }
            V += s * s * pa.VAR(i, p);
            a += wt * rr;
        }
    }
    double D;
    // Observed net counts that sum to nothing or less give an Iobs of practically 0. D is then 1,
    // and a gets a small positive value because it is a divisor later.
    if (a <= 1.0e-8) {
        D = 1.0;
        a = 1.0e-8;
    } else {
        // An area of 1 with an observed share of 1.21 gives D = 0.909, so modF / D is 1.1 times
        // modF, in line with an observed intensity 1.21 times the calculated one.
        D = std::sqrt(std::max(1.0e-8, Sw) / a);
    }
    const double intensity_factor = w.intensity_factor, Icalc_full = w.Icalc_full;
    const double Iobs = a * Icalc_full;
    const double Ic = std::max(1.0e-8, Sw) * Icalc_full;
    const double Fobs = std::sqrt(std::fabs(ratio(Iobs, intensity_factor)));
    const double Fc = std::sqrt(std::fabs(ratio(Ic, intensity_factor)));
    // Two variances are added: the misfit weighted by the share, and V brought to the scale of the
    // intensity by the square of Ic.
    const double sigma = std::sqrt(a * a * (Iobs - Ic) * (Iobs - Ic) + V * Ic * Ic);
    // V is the variance of the share a, a pure number: on the scale of F^2 the
    // deviation is that of the intensity, sigma / (scale x intensity factor).
    const double sigF = std::sqrt(std::fabs(Fc * Fc + ratio(sigma, intensity_factor))) - Fc;
    r.Imag = static_cast<float>(w.mag_ff * intensity_factor * std::max(1.0e-8, Sw) * r.corr);
    r.Icalc = static_cast<float>(Icalc_full), r.Ic = static_cast<float>(Ic);
    r.Iobs = static_cast<float>(Iobs), r.Sigma = static_cast<float>(sigma);
    r.Fobs = static_cast<float>(Fobs), r.Fc = static_cast<float>(Fc);
    r.SigF = static_cast<float>(sigF), r.D = static_cast<float>(D);
    r.share = a;
    b.sum_iobs += Iobs;
    b.sum_dI += std::fabs(Iobs - Ic);
    b.sum_dF += std::fabs(Fobs - Fc);
    b.sum_F += Fobs;
    // Reflections with almost no deviation are left out, since the quotient would swamp the sum.
    if (sigma > 1.0e-6) b.chi2 += ((Iobs - Ic) / sigma) * ((Iobs - Ic) / sigma);
    // The two weights add up to 1 and choose what a profile-matching record holds: Jbt = 2 gives 1
    // and 0, the intensity, and Jbt = -2 gives 0 and 1, the modulus F.
    const double wI = 0.5 + b.jbt / 4.0, wF = 0.5 - b.jbt / 4.0;
    r.record_value = static_cast<float>(std::max(Icalc_full / D, 1.0e-6) * wI +
                                        std::sqrt(std::fabs(r.ff / D)) * wF);
    r.record_sigma = static_cast<float>(wI * sigma + wF * sigF);
}

// A calculated pattern has no observed counts: the reflection's values are the calculated ones.
void Take_Calculated_Intensity(Phase_Block& b, Block_Reflection& w) {
    Reflection_Values& r = w.r;
    const double I = w.intensity_factor * r.ff * r.corr;
    r.Icalc = r.Ic = r.Iobs = static_cast<float>(I);
    r.Imag = static_cast<float>(w.mag_ff * w.intensity_factor * r.corr);
    r.Fobs = r.ff;
    r.Fc = r.ff;
    r.SigF = 0.5f * std::sqrt(std::fabs(r.ff));
    r.D = 1.0f;
    // Set, not added: with both at 1 and the difference sums at 0, Keep_Phase_Factors gives R
    // factors of 0 and no warning about missing reflections.
    b.sum_iobs = 1.0, b.sum_F = 1.0;
    const double wI = 0.5 + b.jbt / 4.0, wF = 0.5 - b.jbt / 4.0;
    r.record_value = static_cast<float>(std::max(I, 1.0e-6) * wI + std::sqrt(std::fabs(r.ff)) * wF);
}

// The reflection's records in the Fourier, reflection, observed-intensity, profile-matching
// and saved-intensity files.
void Write_Reflection_Files(const Phase_Block& b, const Block_Reflection& w, float ff_sigma) {
    const auto& pb = Pattern_Block;
    const int p = b.p, n = b.n, X = w.r.X;
    const Reflection_Values& r = w.r;
    if (b.fou_open && r.kind == 1) {
        const double V = pb.Phase_Volume(1, n, p);
        const double share = r.share;
        double a9 = share <= 1.0e-8 ? std::sqrt(std::fabs(V))
                                    : 0.5 * std::sqrt(std::fabs(V)) / (share * r.D);
        if (!b.refined) a9 = 0.5 * std::sqrt(std::fabs(r.Iobs));
        const float Fp = static_cast<float>(ratio(r.modF, r.D));
        float sFp = static_cast<float>(a9 * r.modF);
        // When modulus and deviation are both negligible, a deviation of 1 is written, so that a
        // reader does not see a zero known almost exactly.
        if (sFp < 0.01f && Fp < 0.01f) sFp = 1.0f;
        write_fou_record(b.fou, r, Fp, sFp);
    }
    if (b.hkl_open) write_hkl_record(b.hkl, r, b.refined, b.vectors, b.tof, ff_sigma);
    if (b.obs_list && r.kind == 1) {
        // The extracted intensity for the observed-intensity file of the phase.
        const float ffD = static_cast<float>(ratio(r.ff, r.D));
        // The floors keep value and deviation above 0, which the root and the quotient in the
        // branch for -11 rely on.
        Obs_Entry e{X, std::max(ffD, 1.0e-4f), std::max(ff_sigma, 2.0e-4f)};
        // The empty branch is deliberate in effect: for Jtyp -1 the entry stays F^2 with its
        // deviation, whatever Jvi says.
        if (pb.Jtyp(n, p) == -1) {
        } else if (b.jvi == -11) {
            const float f = std::sqrt(e.value);
            e.value = f;
            // The deviation of a root is sigma / (2 f): a value of 100 with deviation 4 becomes 10
            // with 0.2.
            e.sigma = 0.5f * std::max(ff_sigma, 2.0e-4f) / f;
        } else if (std::abs(b.jvi) == 12) {
            e.value *= static_cast<float>(r.mult);
            e.sigma *= static_cast<float>(r.mult);
        } else {
            // As the list is kept only for |Jvi| 11 and 12, what remains here is Jvi = 11, which
            // takes the intensity divided by D.
            e.value = std::max(static_cast<float>(ratio(r.Icalc, r.D)), 1.0e-4f);
            e.sigma = std::max(r.Sigma, 2.0e-4f);
        }
        Obs_Intensity_List().push_back(e);
    }
    if (b.matching && r.kind == 1 && rt::Unit_Is_Open(Matching_Unit)) {
        // The floors keep value and deviation positive in the file, also for a reflection without
        // observed counts.
        const float value = std::max(r.record_value, 0.001f);
        const float dev = std::max(r.record_sigma, 0.002f);
        if (b.vectors)
            Write_Listing(Matching_Unit, "(4i4,i5,2f15.3,2(1x,f12.4))", r.h, r.k, r.l, r.ivk,
                          r.mult, value, dev, r.pos, r.Hw);
        else
            Write_Listing(Matching_Unit, "(3i4,i5,2f15.3,2(1x,f12.4))", r.h, r.k, r.l, r.mult,
                          value, dev, r.pos, r.Hw);
    }
    // This file takes only first-wavelength reflections whose corrected position lies in the
    // plotted range.
    if (b.sav_open && r.kind == 1 && r.pos >= pb.Plot_Start(p) && r.pos <= pb.Plot_End(p))
        Write_Listing(Sav_Unit, "(4i4,f14.3,f12.4,f12.6)", r.h, r.k, r.l, r.mult,
                      std::max(r.Iobs, 0.001f), r.pos, r.d);
}

// Reflection X of the phase: its observed share, its records and its line of the listing.
void Write_Block_Reflection(Phase_Block& b, int X, const Reflection_Code& code) {
    auto& ra = Reflection_Arrays;
    const int p = b.p, n = b.n;
    Block_Reflection w;
    Reflection_Values& r = w.r;
    // The order matters: placing needs the stored position and width, the shape needs the
    // corrected position, and sharing needs window, shape and intensity factor together.
    Read_Reflection_Values(b, X, code, r);
    if (!Place_Reflection(b, w)) return;
    Set_Reflection_Shape(b, w);
    if (b.refined)
        Share_Observed_Counts(b, w);
    else
        Take_Calculated_Intensity(b, w);
    // BSFA is overwritten with the observed F^2. The records still get the calculated B, because
    // it was copied into r before this point.
    if (Phase_Flags.Isy(n) != 0 && b.irf < 1 && b.irf != -4)
        ra.BSFA(X, p) = static_cast<float>(ratio(ratio(r.Iobs, w.intensity_factor), r.corr));
    // Sigma on the scale of F^2. For a calculated pattern Sigma is still 0, and so is this.
    const float ff_sigma = static_cast<float>(ratio(r.Sigma, w.intensity_factor * r.corr));
    Write_Reflection_Files(b, w, ff_sigma);
    // Second-wavelength reflections have by now entered the sums and the files; below Ioc 2 they
    // are neither numbered nor listed, and their FOBS is not set here.
    if (r.kind == 2 && b.ioc < 2) return;
    ++b.listed;
    if (b.ioc != 0) {
        if ((b.listed - 1) % 60 == 0) write_out_header(b.npr, b.vectors, b.jbt10, b.tof);
        write_out_line(b.listed, r, b.npr, b.vectors, b.jbt10, b.tof);
        if (b.tof) Add_TOF_Table_Line(p, n, X);
        Add_Microstructure_Line(p, n, X, r.Ic, r.Iobs, b.micro);
    }
    if (std::abs(b.jbt) != 2) ra.FOBS(X, p) = static_cast<float>(ratio(r.ff, r.D));
}

// The phase's Bragg and RF factors, chi-square and observed sum, into the tables and the
// pattern's block.
void Keep_Phase_Factors(Phase_Block& b, End_Run_Tables& tables) {
    auto& pb = Pattern_Block;
    const int p = b.p, n = b.n;
    // The warning appears for a refined phase whose reflections were all dropped or carry no
    // observed intensity. The sum is then set to 1, and that 1 is also what is stored.
    if (std::fabs(b.sum_iobs) < 1.0e-6) {
        Show_Stop_Warning("Sum(Iobs)=0: have you really reflections?", 0);
        b.sum_iobs = 1.0;
    }
    // Percentages: differences of 50 on an observed sum of 1000 give 5. The divisor is at least 1,
    // so very small sums do not inflate the factor.
    const float RB = static_cast<float>(100.0 * b.sum_dI / std::max(1.0, b.sum_iobs));
    const float RF = static_cast<float>(100.0 * b.sum_dF / std::max(1.0, b.sum_F));
    // The tables are indexed by pattern and then n - 1, the pattern block by (n, p); both get the
    // same figures.
    tables.Chi2[p][n - 1] = static_cast<float>(b.chi2);
    tables.Bragg_R[p][n - 1] = RB;
    tables.Sum_Iobs[p][n - 1] = static_cast<float>(b.sum_iobs);
    tables.RF[p][n - 1] = RF;
    pb.Phase_R_Bragg(n, p) = RB;
    pb.Phase_RF(n, p) = RF;
    pb.Phase_Sum_Iobs(n, p) = static_cast<float>(b.sum_iobs);
}

}  // namespace

// Writes everything about phase n in pattern p and leaves its factors in the tables, which must
// already hold a row p.
void Write_Phase_Block(int p, int n, End_Run_Tables& tables) {
    auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    auto& ra = Reflection_Arrays;
    Phase_Block b;
    b.p = p, b.n = n;
    b.jbt = pf.Jbt(n);
    b.npr = pb.Phase_Npr(n, p);

    b.irf = pb.Irf(n, p);
    const bool integrated =
        (std::abs(b.irf) == 4 && pb.Phase_Contribution(n, p) != 0) || Run_Controls.Cry == 4;
    b.matching = std::abs(b.jbt) == 2;
    if (b.matching) write_matching_header(p, n);
    b.jvi = pf.Jvi(n);
    b.obs_list = b.matching && (std::abs(b.jvi) == 11 || std::abs(b.jvi) == 12);
    // The list is shared between phases, so it is emptied before Write_Reflection_Files adds to
    // it; it is written out after the loop.
    Obs_Intensity_List().clear();
    // The guard closes the profile-matching file on both ways out, the early return for integrated
    // intensities included.
    struct Close_Matching {
        bool on;
        ~Close_Matching() {
            if (on) rt::Close_Unit(Matching_Unit);
        }
    } close_matching{b.matching};

    Write_Listing(Listing_Unit, "(/,1x,a)", std::string(110, '-'));
    Write_Listing(Listing_Unit, "(2(a,i3),a,a30)", " Pattern#", p, " Phase No: ", n,
                  " Phase name: ", pf.Phase_Name(n));
    Write_Listing(Listing_Unit, "(1x,a)", std::string(110, '-'));

    if (integrated) {
        if (pb.Uni(p) == 10)
            RFactors_Integrated_Sets(p, n, 1, 1);
        else
            RFactors_Integrated(p, n, 1, 1);
        // The tables get no entry on this path. The summary leaves out phases with |Irf| 4.
        return;
    }

    b.fou = pb.Fou(p), b.hkl = pb.Hkl(p);
    b.fou_open = b.fou != 0 && rt::Unit_Is_Open(Fourier_Unit);
    b.hkl_open = b.hkl != 0 && rt::Unit_Is_Open(Hkl_Unit);
    b.sav_open = Run_Controls.Rpa == 2 && rt::Unit_Is_Open(Sav_Unit);
    b.refined = !calculated_pattern(p);
    b.vectors = pf.Nvk(n) > 0;
    b.jbt10 = std::abs(b.jbt) == 10;
    // The files of |Fou| 2 and 7 are read by structure-solution programs as plain reflection
    // records (SHELX HKLF 3 for 2): a text line among them stops those readers.
    if (b.fou_open && b.fou != 7 && std::abs(b.fou) != 2)
        Write_Listing(Fourier_Unit, "(a,i3,1x,a30)", " Phase no.: ", n, pf.Phase_Name(n));
    if (b.hkl_open) write_hkl_header(p, n, b.refined);
    if (pb.Res(p) != 0 && !pb.Int_Flag(p)) Open_Microstructure_File(p, n, b.micro);

    b.scale = b.par(phase_slot::Scale);
    b.npts = pb.NPTS(p);
    // The reflections of the phases lie in one list, so the loop has to run over the count of all
    // of them, limited to the rows the array has, and pick out its own by the decoded phase
    // number.
    const int total = std::min(
        [&] {
            int c = 0;
            for (int m = 1; m <= pf.Nph; ++m) c += pb.Phase_Refl_Count(m, p);
            return c;
        }(),
        ra.REFS.extent(1));
    b.wdt = pb.Wdt(p);
    b.margin = Run_Controls.Dum == 3 ? 1.0f : 0.0f;
    // A millionth of the pattern's YMAX: for 10000 the limit is 0.01 counts.
    b.threshold = 1.0e-6f * Run_Controls.YMAX(p);
    b.bk_magnetic = Dimensions.MaxPOINT - Dimensions.MaxREFLX;
    b.ioc = pb.Ioc(p);
    b.uni = pb.Uni(p);
    // Only Uni 1 counts as time of flight. Other values except 0 still take their peaks from
    // Set_Up_Reflection_Peak, without the tails in the window.
    b.tof = b.uni == 1;

    for (int X = 1; X <= total; ++X) {
        const Reflection_Code code = Decode_Reflection_Code(ra.IREFS(X, p));
        if (code.phase != n) continue;
        Write_Block_Reflection(b, X, code);
    }
    // A line of eight blanks ends the phase's records in this variant.
    if (b.hkl_open && b.hkl == 1) Write_Listing(Hkl_Unit, "(a)", std::string(8, ' '));
    Close_Microstructure_File(p, n, b.micro);
    if (b.obs_list) Write_Obs_Intensity_File(Obs_Intensity_List(), n, p);
    Keep_Phase_Factors(b, tables);
}

void Write_Bragg_Summary(int p, const Weight_Fractions& w, const End_Run_Tables& tables) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const std::string dashes = std::string(5, ' ') + std::string(53, '-');
    // The listing and the summary file get the same text.
    for (const int u : {Listing_Unit, Summary_Unit}) {
        Write_Listing(u, "(/,a)", dashes);
        Write_Listing(u, "(a,i3)", "     BRAGG R-Factors and weight fractions for Pattern #", p);
        Write_Listing(u, "(a)", dashes);
        for (int m = 1; m <= std::min(pf.Nph, NPHT); ++m) {
            // These phases went through the integrated-intensity path and have no factors in the
            // tables.
            if (std::abs(pb.Irf(m, p)) == 4) continue;
            const int jbt = std::abs(pf.Jbt(m));
            const float rb = tables.Bragg_R[p][m - 1];
            // The same two kinds that Compute_Weight_Fractions passes over; they show only an R
            // factor, with no volume or fraction.
            if (jbt == 1 || jbt == 5) {
                Write_Listing(u, "(/,' => Phase:',i3,5x,a,/,' => Magnetic R-factor: ',e10.3)", m,
                              name_of(m), rb);
            } else {
                Write_Listing(
                    u,
                    "(/,' => Phase:',i3,5x,a,/,' => Bragg R-factor: ',e10.3,'   Vol:',f9.3,'(',"
                    "f6.3,')  Fract(%): ',f7.2,'(',f5.2,')',/,' => Rf-factor=',e10.3,'         "
                    "ATZ:',f16.3,'   Brindley: ',f7.4)",
                    m, name_of(m), rb, pb.Phase_Volume(1, m, p),
                    Deviation{Deviation_Of_Variance(pb.Phase_Volume(2, m, p))}, w.Fraction[m - 1],
                    Deviation{w.Sigma[m - 1]}, tables.RF[p][m - 1], pf.ATZ(m), pb.Brind(m, p));
            }
        }
    }
    // The records for the Rpa unit follow only for a positive Rpa, one per phase, with the same
    // phases left out as above.
    if (Run_Controls.Rpa <= 0) return;
    for (int m = 1; m <= std::min(pf.Nph, NPHT); ++m) {
        if (std::abs(pb.Irf(m, p)) == 4) continue;
        // The record's key keeps its one column of the phase; the figures after it are written
        // whole where their fields cannot hold them.
        rt::Write_Line(Rpa_Unit, rt::Format_Text("('BRAG',i1)", m) +
                                     Listing_Text("(2f9.3,4f12.3)", tables.Bragg_R[p][m - 1],
                                                  tables.RF[p][m - 1], pb.Phase_Volume(1, m, p),
                                                  w.Fraction[m - 1], pf.ATZ(m), pb.Brind(m, p)));
    }
}

}  // namespace engine
