// The run options and global conditions of the listing: output options, data formats,
// wavelengths and corrections of each pattern, cycles, relaxation factors and convergence, the
// low-angle scale, background points and excluded regions, the additional scattering data, the
// resolution reports and the number of varied parameters.

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/setup/resolution_report.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_services.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Reports the run options to the listing, with some lines also sent to the summary, and settles a
// few of them on the way. Write_Run_Options drives the work: it walks the patterns by their
// 1-based number and hands each to helpers that read the shared Pattern_Block, Run_Controls and
// Global_Params. The helpers do more than print: they can clear the merged-list request, force a
// single cycle, fix background heights inside excluded regions, lower-case scattering names and
// zero scattering values. The calls are therefore part of the set-up, and dropping or reordering
// one changes stored data as well as the text.
int npatt() {
    return Dimensions.Number_of_Patterns;
}

// Patterns whose Int_Flag is set are passed over by the output options, data format, low-angle,
// background and excluded-region steps. The scattering data and resolution reports do not ask this
// question.
bool profile_pattern(int p) {
    return !Pattern_Block.Int_Flag(p);
}

// Each request has its own flag and any nonzero value counts, except Ppl, whose values 1 to 3
// exclude one another and whose other values print nothing.
void output_options(int p) {
    const auto& pb = Pattern_Block;
    if (pb.Ipr(p) != 0) List(" => Output Obs and Calc intensities on last cycle");
    switch (pb.Ppl(p)) {
        case 1:
            List(" => Generate line printer plot");
            break;
        case 2:
            List(" => Generate bacground file *.bac");
            break;
        case 3:
            List(" => Difference curve in file *.bac ");
            break;
        default:
            break;
    }
    if (pb.Prf(p) != 0) List(" => Generate file *.PRF for plot");
    if (pb.Ioc(p) != 0) List(" => Output Integrated Intensities");
    if (pb.Ls1(p) != 0) List(" => Print reflection list");
}

// Returns null for a code it does not know, which data_format turns into the invalid-parameter
// line. Code 0 is dealt with by the caller before this lookup. Only -4 and -11 are accepted among
// the negative codes, so -3 for example gives null.
const char* data_format_text(int ins) {
    switch (ins) {
        case 1:
            return " => Data in K7R,P6V (ZRN) format for pattern:";
        case 2:
            return " => Data in M3T(ZRN) format, Step=0.2 in 2theta for pattern:";
        case 3:
            return " => Data in M3T,X52 format for pattern:";
        case 4:
        case -4:
            return " => Data in BNBL(Synchrotron) format for pattern:";
        case 5:
            return " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:";
        case 6:
            return " => Data in K7R,P6V format as prepared by K7R(P6V)SUM for pattern:";
        case 7:
            return " => Data in S9,X52L format for pattern:";
        case 8:
            return " => Data in DMC format at Wurenlingen for pattern:";
        case 9:
            return " => UXD data from Socabim Eva-2 Software for pattern:";
        case 10:
            return " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:";
        case 11:
        case -11:
            return " => Variable time data collection (format as LHPM) for pattern:";
        case 12:
            return " => Data read from GSAS file for pattern:";
        default:
            return nullptr;
    }
}

// An unknown code is reported through Sum_F alone and does not end the run here; the known ones go
// through the call that serves both outputs.
void data_format(int p) {
    const int ins = Pattern_Block.Ins(p);
    if (ins == 0) {
        List_And_Sum_F("(/,' => Data supplied in free format for pattern:',i3)", p);
    } else if (const char* text = data_format_text(ins)) {
        List_And_Sum_F("(/,a,i3)", text, p);
    } else {
        Sum_F("(a,i3)", " => Invalid instr parameter for pattern:", p);
    }
}

// Used for patterns with Uni of 0 or below; the others get only the number of their absorption
// correction from pattern_options.
void wavelengths_and_corrections(int p) {
    const auto& pb = Pattern_Block;
    List_And_Sum_Whole_F("(a,2f8.5)", " => Wavelengths: ", pb.Lambda(1, p), pb.Lambda(2, p));
    List_Whole_F("(a,f8.4)", " => Alpha2/Alpha1 ratio: ", pb.Lambda_Weights(2, p));
    if (pb.Ratio_Negative(p) == 1)
        List(" => Different U,V,W parameters for Lambda(2) will be read");
    if (pb.Ins(p) == 4)
        List_And_Sum_Whole_F("(a,f8.4,/,a,f8.4)", " => Cos(Monochromator angle)= ", pb.Cthm(p),
                             " => Polarization= ", pb.Rpolarz(p));
    else
        List_And_Sum_Whole_F("(a,f8.4)", " => Cos(Monochromator angle)= ", pb.Cthm(p));
    List_Whole_F("(a,f8.3,a)", " => Asymmetry correction for angles lower than ", pb.AsyLim(p),
                 " degrees");
    List_And_Sum_Whole_F("(a,2f8.4)", " => Absorption correction (AC), muR-eff = ", pb.muR(1, p),
                         pb.muR(2, p));
    // The geometry of the absorption correction is named only when the first muR exceeds 1.0e-6.
    // Because the comparison is negated, a NaN leaves here too, as zero and negative values do.
    if (!(pb.muR(1, p) > 1.0e-6f)) return;
    switch (pb.Iabscor(p)) {
        case 1:
            List_And_Sum(" => AC : Transmission geometry (STOE)");
            break;
        case 2:
            List_And_Sum(" => AC : Cylinder Debye-Scherrer (Hewat formula)");
            break;
        case 4:
            List_And_Sum(" => AC : Cylinder Debye-Scherrer (Lobanov & Alte da Veiga formula)");
            break;
        default:
            break;
    }
}

// Besides listing, this changes Ls3: with a single phase there is nothing to merge, so the request
// is cleared for whatever reads it afterwards.
void pattern_options(int p) {
    auto& pb = Pattern_Block;
    data_format(p);
    if (Phase_Flags.Nph == 1)
        pb.Ls3(p) = 0;
    else if (pb.Ls3(p) != 0)
        List(" => Print merged reflection list");
    if (pb.Ls2(p) == 1) List(" => Print corrected data");
    // Either sign of 4 asks for the plot, whereas corrected data are printed for exactly 1.
    if (std::abs(pb.Ls2(p)) == 4) List(" => Plot pattern at each cycle");
    if (pb.Ana(p) == 1) Sum(" => Analysis of refinement at the end");
    if (pb.Uni(p) <= 0)
        wavelengths_and_corrections(p);
    else
        List_And_Sum_F("(a,i2)", " => Absorption correction type:", pb.Iabscor(p));
    List_And_Sum_Whole_F("(a,f8.2)", " => Base of peaks: 2.0*HW*", pb.Wdt(p));
}

// Settles the number of cycles before printing it. NCY belongs to the whole run, so one pattern is
// enough to reduce it: with Job 0 in the first pattern and 3 in the second, the first leaves NCY
// alone and the second sets it to 1 for both.
void cycles_and_relaxation() {
    auto& rc = Run_Controls;
    for (int p = 1; p <= npatt(); ++p) {
        const int job = std::abs(Pattern_Block.Job(p));
        // The sign of Job is already dropped, so -2 acts like 2. Job 4, electron diffraction, is
        // exempt and keeps the requested cycles unless the magnitude of Cry is 2 or more.
        if ((job >= 2 && job != 4) || std::abs(rc.Cry) >= 2) rc.NCY = 1;
    }
    List_F("(/,a,i4)", " => Number of cycles: ", rc.NCY);
    // A nonzero Cry lists only the factors for coordinates and anisotropic temperature factors;
    // the width and lattice factors are added when Cry is 0.
    if (rc.Cry != 0)
        List_F("(a,a,f5.2,/,a,f5.2)", " => Relaxation factors ==>",
               "    for coordinates: ", rc.R_at,
               " => for anisotropic temperature factors: ", rc.R_an);
    else
        List_F("(a,a,f5.2,/,a,f5.2,/,a,f5.2,/,a,f5.2)", " => Relaxation factors ==>",
               "    for coordinates: ", rc.R_at,
               " => for anisotropic temperature factors: ", rc.R_an,
               " => for halfwidth/strain/size parameters: ", rc.R_pr,
               " => for lattice constants and propagation vectors: ", rc.R_gl);
    // The convergence limit is left out in the same Cry range that forces a single cycle above.
    if (std::abs(rc.Cry) < 2) List_F("(a,f6.1)", " => EPS-value for convergence: ", rc.Eps);
}

// Only announces the scaling and changes nothing. All conditions must hold together: a profile
// pattern, a positive Sent0, Ilo of 0, 3 or -1, and Xray_Flag equal to 1.
void low_angle_scale() {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= npatt(); ++p) {
        const int ilo = pb.Ilo(p);
        if (!profile_pattern(p) || !(pb.Sent0(p) > 0.0f)) continue;
        if ((ilo == 0 || ilo == 3 || ilo == -1) && pb.Xray_Flag(p) == 1)
            List_F("(a,f8.2)",
                   " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=",
                   pb.Sent0(p));
    }
}

// Gathers position, height and code of each point in one flat vector that the format breaks into
// rows of three; six points give 18 numbers in six rows.
void background_points(int p) {
    const auto& pb = Pattern_Block;
    const int n = pb.Nba(p);
    // Nba is a point count only from 6 upwards. Smaller values select one of the background models
    // that the pattern data section lists, and a background taken from a file has no points to
    // show.
    if (n < 6 || pb.Background_From_File(p)) return;
    std::vector<float> rows;
    // Points count from 1 while Background_Slot counts from 0, hence k - 1 for both the height and
    // its code.
    for (int k = 1; k <= n; ++k) {
        rows.push_back(pb.Bkg_Pos(k, p));
        rows.push_back(Global_Params.Global_Param_Values(Background_Slot(k - 1), p));
        rows.push_back(Global_Params.Global_Param_Codes(Background_Slot(k - 1), p));
    }
    List_F("(a,/,a,/,20(3f12.2,/))", " => Background ==> ", "    Position   Intensity", rows);
    List(" ");
}

// Lists the regions and, where the pattern has background points, fixes the heights that fall
// inside them. With a region from 10 to 20 and points at 5, 10, 15 and 25, those at 10 and 15 are
// fixed. The limits are collected first and printed after the loop, so the messages on fixed
// points precede the table.
void excluded_regions(int p) {
    auto& pb = Pattern_Block;
    const int nex = pb.Nex(p);
    if (nex < 1) return;
    auto& codes = Global_Params.Global_Param_Codes;
    std::vector<float> limits;
    for (int r = 1; r <= nex; ++r) {
        const float lo = pb.Excl_Low(r, p), hi = pb.Excl_High(r, p);
        limits.push_back(lo);
        limits.push_back(hi);
        if (!pb.Background_Points_Flag(p)) continue;
        for (int k = 1; k <= pb.Nba(p); ++k) {
            const float pos = pb.Bkg_Pos(k, p);
            // Both ends belong to the region. A point lying in two overlapping regions is reported
            // twice, but its code simply stays 0.
            if (!(lo <= pos && pos <= hi)) continue;
            // Code 0 takes the height out of the refinement while its value is kept, so the
            // background still passes through it.
            codes(Background_Slot(k - 1), p) = 0.0f;
            List_F("(2(a,f12.2))", " => Background height fixed to",
                   Global_Params.Global_Param_Values(Background_Slot(k - 1), p),
                   " at point (in excluded region): ", pos);
        }
    }
    List_F("(/,a,i3,/,a,/,20(2f12.4,/))", " => Excluded regions for Pattern#", p, "    From     to",
           limits);
}

std::string lower_case(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for a negative argument
    // other than EOF, which a plain char can produce for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name of a scattering entry in its four columns.
std::string entry_name(int j, int p) {
    return quarnel::Padded(Pattern_Block.Scatt_Name(j, p), 4);
}

// Prepares the entries of the pattern, then lists them as scattering factors or as scattering
// lengths. The magnitude of Nsc is the number of entries and its sign tells how factors are
// tabulated, so -3 means three entries with interpolation tables.
void scattering_data(int p) {
    auto& pb = Pattern_Block;
    const int n = std::abs(pb.Nsc(p));
    const int job = std::abs(pb.Job(p));
    const bool neutron = job == 1 || job == 3;
    int kinds = 0;
    for (int j = 1; j <= n; ++j) {
        const int kind = pb.Scatt_Type(j, p);
        // The types are summed so that one test after the loop can tell whether an entry has a
        // nonzero type.
        kinds += kind;
        // Type 2 entries go through the coefficient check. Type 0 names are stored back in lower
        // case unless the job is 1 or 3 in magnitude, where they stay as given.
        if (kind == 2)
            Check_Scatt_Coeffs(j, p);
        else if (kind == 0 && !neutron)
            pb.Scatt_Name(j, p) = lower_case(pb.Scatt_Name(j, p));
    }
    // A neutron job can land here as well: Job 1 with types 0 and 2 gives a sum of 2 and is listed
    // as factors, while types 0 and 0 give 0 and go on to the lengths.
    if (pb.Job(p) == 0 || pb.Job(p) == 2 || kinds != 0 || job == 4) {
        List(" => Scattering factors ==>");
        // This branch returns early, so interpolation tables skip both the zeroing for electrons
        // and the list of coefficients.
        if (pb.Nsc(p) < 0) {
            List_F("(/,a,/)", "     *(Tables for Linear Interpolation)*");
            for (int j = 1; j <= n; ++j) {
                List_F(
                    "(' => For ',a,' Dfp=',f10.6,' Dfpp=',f10.6,/,' =>  R*=1000/d       F(R*)   "
                    "',/)",
                    entry_name(j, p), pb.Scatt_Value1(j, p), pb.Scatt_Value2(j, p));
                // The second bound stops the rows at N_FORM even when the stored count is larger.
                for (int k = 1; k <= pb.Scatt_Table_Count(j, p) && k <= N_FORM; ++k)
                    List_F("(2(4x,f10.5))", pb.Scatt_Table_X(k, j, p), pb.Scatt_Table_Y(k, j, p));
                List(" ");
            }
            return;
        }
        if (job == 4) {
            List(
                " => Electron diffraction, scattering factors calculated using the Mott formula "
                "fe=(Z-fx(s))/s^2");
            List(
                "    The coefficients below correspond to the calculation of fx(s)= "
                "Sum{a(i)exp(-b(i)*s^2)}+c  ");
            // Electrons have no use for the dispersion terms. They are zeroed in storage before
            // the list below, which therefore shows them as 0 too.
            for (int j = 1; j <= n; ++j) {
                pb.Scatt_Value1(j, p) = 0.0f;
                pb.Scatt_Value2(j, p) = 0.0f;
            }
        }
        for (int j = 1; j <= n; ++j) {
            std::vector<float> coefficients;
            // Nine numbers make up one entry: four pairs a(i), b(i) and the constant c of the
            // formula.
            for (int k = 1; k <= 9; ++k) coefficients.push_back(pb.Scatt_Table_Y(k, j, p));
            List_F("(' -> For ',a,' Dfp=',f10.6,' Dfpp=',f10.6,/,'    Coefficients: ',9f10.6)",
                   entry_name(j, p), pb.Scatt_Value1(j, p), pb.Scatt_Value2(j, p), coefficients);
        }
        return;
    }
    List(" => Scattering lengths (real & imaginary parts) ==>");
    for (int j = 1; j <= n; ++j) {
        List_F("(a,a,1x,2f10.6)", "    For ", entry_name(j, p), pb.Scatt_Value1(j, p),
               pb.Scatt_Value2(j, p));
        // Cleared once the lengths are listed, so that an entry described by a length leaves no
        // form-factor coefficients behind.
        for (int k = 1; k <= 9; ++k) pb.Scatt_Table_Y(k, j, p) = 0.0f;
    }
}

}  // namespace

// Cry of 0 is required for the per-pattern options, background points and excluded regions. The
// cycles, the low-angle scale, the scattering data and the resolution reports are handled for
// other values as well.
void Write_Run_Options() {
    const auto& rc = Run_Controls;
    if (rc.Cry == 0)
        for (int p = 1; p <= npatt(); ++p)
            if (profile_pattern(p)) output_options(p);
    // A correlation needs two parameters, so the line is dropped when fewer are refined.
    if (rc.Mat != 0 && rc.Num_Refined_Params >= 2) List(" => Output Correlation Matrix");
    if (rc.Zid != 0) List(" => Generate new input file *.ZID");
    if (rc.Cry == 0)
        for (int p = 1; p <= npatt(); ++p)
            if (profile_pattern(p)) pattern_options(p);
    cycles_and_relaxation();
    low_angle_scale();
    if (rc.Cry == 0) {
        // Points come before regions within each pattern: the table shows the codes as they were
        // given, and the messages that follow tell which of them were set to 0.
        for (int p = 1; p <= npatt(); ++p) {
            if (!profile_pattern(p)) continue;
            background_points(p);
            excluded_regions(p);
        }
    }
    // Nonzero rather than positive, because a negative Nsc is a valid request for interpolation
    // tables.
    for (int p = 1; p <= npatt(); ++p)
        if (Pattern_Block.Nsc(p) != 0) scattering_data(p);
    // A loop of its own, so that the scattering data of all patterns stand together ahead of the
    // first resolution report.
    for (int p = 1; p <= npatt(); ++p)
        if (Pattern_Block.Res(p) != 0) Write_Resolution_Report(p);
    List_F("(a,i5)", " => Number of Least-Squares parameters varied: ", rc.Num_Refined_Params);
}

}  // namespace engine
