// Observed data of each pattern: the intensity-correction file, the reading of the points with
// the correction function, the weights and the range report, the sample temperature of a
// sequential refinement, and the variance-correction file.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/setup/setup_files.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Prepares the points of each pattern: abscissas, intensities and variances in Point_Arrays, with
// counts and correction coefficients in Pattern_Block. Read_Intensity_Corrections loads the
// coefficients and must run before Read_Observed_Pattern, which either generates abscissas from
// the range or reads the data, applies the correction function and then settles the variances.
// Correct_Variances, used for one weighting choice, subtracts an interpolated correction from
// them. A faulty intensity-correction file ends the run by an exception, whereas a missing
// variance or temperature file only produces a message.
constexpr int Correction_Unit = 25;

// Jobs outside this list get their abscissas from the range, and the data file, corrections and
// weights are passed over for them.
bool has_observed_data(int job) {
    return job == -1 || job == 0 || job == 1 || job == 4;
}

// The data file of pattern p as the listing names it: its code and, when given, its extension.
std::string data_file_name(int p) {
    return std::string(quarnel::Trimmed(Run_File_Names(p))) +
           std::string(quarnel::Trimmed(Data_File_Extensions(p)));
}

// Never returns: after the messages it throws Run_Stop, so callers may go on as if their input
// were valid. The unit must still be open when this is called, since the file name is looked up
// from it.
[[noreturn]] void stop_correction_file(std::string_view what, int line) {
    Write_Message(" => " + std::string(what) + " in the intensity-correction file " +
                  rt::Unit_File_Name(Correction_Unit) + ", line " + std::to_string(line));
    Show_Stop_Warning(" Error reading the intensity-correction file ", 1);
    throw Run_Stop(" Error reading the intensity-correction file ");
}

// Cor 1: up to NPRC lines of an abscissa and a factor after the title.
void read_correction_table(int p) {
    auto& pb = Pattern_Block;
    pb.Cor_Count(p) = 0;
    std::string line;
    for (int i = 1; i <= NPRC; ++i) {
        // The end of the file is the normal end of the table; the count then holds the lines
        // stored so far. At most NPRC lines are taken and further ones are not read.
        if (rt::Read_Line(Correction_Unit, line) != rt::IO_OK) return;
        float xy[2] = {0.0f, 0.0f};
        if (Read_Text_Reals(line, xy, 2) != rt::IO_OK)
            stop_correction_file("A line that is not an abscissa and a factor", i + 1);
        pb.Cor_Table_X(i, p) = xy[0];
        pb.Cor_Table_Y(i, p) = xy[1];
        ++pb.Cor_Count(p);
    }
}

// Cor 2: kind, model and count, then the coefficients (kind 1) or the pairs of a coefficient
// and its standard deviation (kind 2).
void read_correction_function(int p) {
    auto& pb = Pattern_Block;
    std::string line;
    float head[3] = {0.0f, 0.0f, 0.0f};
    if (rt::Read_Line(Correction_Unit, line) != rt::IO_OK || Read_Text_Reals(line, head, 3) != 0)
        stop_correction_file("No kind, model and count of the correction function", 2);
    // The three items are read as reals and cut to whole numbers.
    const int kind = static_cast<int>(head[0]);
    const int n = static_cast<int>(head[2]);
    pb.Cor_Kind(p) = kind;
    pb.Cor_Model(p) = static_cast<int>(head[1]);
    // The count sizes the buffer and bounds the subscripts below, so it is checked before either
    // use.
    if (n < 0 || n > NPRC)
        stop_correction_file("A count of coefficients outside 0 to " + std::to_string(NPRC), 2);
    pb.Cor_Count(p) = n;
    // The whole table is cleared, not just n entries, because model 2 reads its first three
    // coefficients whatever the count is. Those not given then act as zero, and for kind 1 all
    // deviations remain zero.
    for (int i = 1; i <= NPRC; ++i) {
        pb.Cor_Table_X(i, p) = 0.0f;
        pb.Cor_Table_Y(i, p) = 0.0f;
    }
    if (kind != 1 && kind != 2) return;
    // Kind 2 holds two numbers per coefficient: a count of 3 needs six values, in the order C1,
    // S1, C2, S2, C3, S3.
    std::vector<float> values(static_cast<std::size_t>(kind * n));
    // Title and head line are already read, so the line count used in the error messages starts at
    // 2.
    int lines = 2;
    const int status = Read_Unit_Reals(Correction_Unit, values.data(), kind * n, &lines);
    if (status == rt::IO_End) stop_correction_file("Fewer coefficients than the count", lines);
    if (status != rt::IO_OK) stop_correction_file("An item that is not a number", lines + 1);
    for (int i = 1; i <= n; ++i) {
        if (kind == 1) {
            pb.Cor_Table_Y(i, p) = values[i - 1];
        } else {
            // Here the Y column holds the coefficient and the X column its standard deviation, not
            // an abscissa as in the table of Cor 1. For i = 2 the pair is values[2] and values[3].
            pb.Cor_Table_Y(i, p) = values[2 * (i - 1)];
            pb.Cor_Table_X(i, p) = values[2 * (i - 1) + 1];
        }
    }
}

// Coefficient k of the correction function; the table ends at NPRC.
float coefficient(int k, int p) {
    return k <= NPRC ? Pattern_Block.Cor_Table_Y(k, p) : 0.0f;
}
float deviation(int k, int p) {
    return k <= NPRC ? Pattern_Block.Cor_Table_X(k, p) : 0.0f;
}

// The correction e at x and its variance f propagated from the standard deviations of the
// coefficients. Model 2 is e = C1 + C2 exp(-C3/x^2)/x^5 + sum of a_j exp(-b_j x^2), a_j and b_j
// the coefficients 2j + 2 and 2j + 3; each coefficient adds (de/dC)^2 S^2 to f.
void correction_function(int p, float x, float& e, float& f) {
    const int n = Pattern_Block.Cor_Count(p);
    e = 0.0f;
    f = 0.0f;
    // Model 1 is a polynomial, C1 + C2 x + C3 x^2 and so on. With C1 = 1, C2 = 0.5, both
    // deviations 0.1 and x = 2, e is 2 and f is 0.01 + 0.04 = 0.05.
    if (Pattern_Block.Cor_Model(p) == 1) {
        double power = 1.0;
        double sum = 0.0, var = 0.0;
        for (int k = 1; k <= n; ++k) {
            sum += coefficient(k, p) * power;
            const double s = deviation(k, p) * power;
            var += s * s;
            power *= x;
        }
        e = static_cast<float>(sum);
        f = static_cast<float>(var);
        return;
    }
    // Each model other than 1 comes here. At x = 0 the divisions leave e infinite or not a number,
    // and apply_correction_function then passes the point over.
    const double x2 = static_cast<double>(x) * x;
    const double c2 = coefficient(2, p);
    const double m = std::exp(-coefficient(3, p) / x2) / std::pow(static_cast<double>(x), 5);
    double sum = coefficient(1, p) + c2 * m;
    // Size of the derivative by C3; its minus sign is dropped because only the square is used. The
    // same holds for db below, the derivative by b_j.
    const double d3 = c2 * m / x2;
    double var = std::pow(deviation(1, p), 2) + m * m * std::pow(deviation(2, p), 2) +
                 d3 * d3 * std::pow(deviation(3, p), 2);
    // A count of 5 gives one term from coefficients 4 and 5. A count of 4 also gives one, with b_1
    // read as zero, so that term is a constant.
    for (int j = 1; j <= (n - 2) / 2; ++j) {
        const double a = coefficient(2 * j + 2, p);
        const double w = std::exp(-coefficient(2 * j + 3, p) * x2);
        sum += a * w;
        const double db = a * x2 * w;
        var += w * w * std::pow(deviation(2 * j + 2, p), 2) +
               db * db * std::pow(deviation(2 * j + 3, p), 2);
    }
    e = static_cast<float>(sum);
    f = static_cast<float>(var);
}

// Divides each intensity by the correction at its abscissa; the variance already there scales with
// 1/e^2, so e = 2 halves an intensity and quarters that part of its variance. A skipped point
// keeps both values.
void apply_correction_function(int p) {
    auto& pa = Point_Arrays;
    for (int i = 1; i <= Pattern_Block.NPTS(p); ++i) {
        float e = 0.0f, f = 0.0f;
        correction_function(p, pa.TXV(i, p), e, f);
        // A correction that vanishes or is no number would wipe the point out.
        if (!std::isfinite(e) || e == 0.0f || !std::isfinite(f)) continue;
        const float y = pa.Y(i, p);
        pa.Y(i, p) = y / e;
        pa.VAR(i, p) = pa.VAR(i, p) / (e * e) + (y != 0.0f ? f / y : 0.0f);
    }
}

// Points of a calculated pattern, from its range.
void generate_points(int p) {
    auto& pb = Pattern_Block;
    // The extra 1.5 is one for the first point and a half for rounding. From 10 to 20 in steps of
    // 0.05, q is 201.5 and gives 201 points; a quotient of 199.999 instead of 200 still gives 201.
    const float q = (pb.Thmax(p) - pb.Thmin(p)) / pb.Step(p) + 1.5f;
    // A zero step makes q infinite or not a number, which this test catches. The upper bound keeps
    // the conversion to int within range.
    if (pb.Step(p) == 0.0f || !std::isfinite(q) || q < 1.0f || q > 2.0e9f) {
        Write_Message_Num(" => Unusable range Thmin, Step, Thmax of the calculated pattern:", p,
                          0.0f, 1);
        // The pattern number is clamped so that it cannot index outside the table of record lines.
        const std::string place = Control_File_Place(
            Record_Lines.Range[static_cast<std::size_t>(std::clamp(p, 0, NPATT))],
            "the range of pattern " + std::to_string(p));
        if (!place.empty()) Write_Message(place);
        Show_Stop_Warning(" Invalid range of a calculated pattern ", 1);
    }
    const int n = static_cast<int>(q);
    // Stores the full count, not the shortened one, so that a count above the limit remains
    // visible to the check that stops the run.
    pb.NPTS(p) = n;
    pb.Generated_Points_Flag(p) = 1;
    // The point limit stops the run right after; the columns hold MaxPOINT points.
    const int kept = std::min(n, Dimensions.MaxPOINT);
    // Each abscissa is computed from the start of the range, so rounding errors do not add up
    // along the pattern.
    for (int i = 1; i <= kept; ++i)
        Point_Arrays.TXV(i, p) = pb.Thmin(p) + static_cast<float>(i - 1) * pb.Step(p);
}

void report_range(int p) {
    const auto& pb = Pattern_Block;
    const int n = pb.NPTS(p);
    // Only the angular report gives a step; each value of Uni other than 1 and 2 is reported as
    // angular.
    switch (pb.Uni(p)) {
        case 1:
            Sum(" ==> T.O.F. range, and number of points:");
            List(" ==> T.O.F. range, and number of points:");
            List_And_Sum_F("(a,f14.6,a,f14.6,/,a,i6)", "    TOFmin: ", pb.Thmin(p),
                           "  TOFmax: ", pb.Thmax(p), "    No. of points: ", n);
            break;
        case 2:
            Sum(" ==> Energy range, and number of points:");
            List(" ==> Energy range, and number of points:");
            List_And_Sum_F("(a,f14.6,a,f14.6,/,a,i6)", "   Emin: ", pb.Thmin(p),
                           "  Emax: ", pb.Thmax(p), "    No. of points: ", n);
            break;
        default:
            Sum(" ==> Angular range, step and number of points:");
            List(" ==> Angular range, step and number of points:");
            List_And_Sum_F("(a,f14.6,a,f14.6,a,f14.6,a,i6)", "     2Thmin: ", pb.Thmin(p),
                           "  2Thmax: ", pb.Thmax(p), "  Step: ", pb.Step(p),
                           "  No. of points: ", n);
    }
}

}  // namespace

void Read_Intensity_Corrections(int p) {
    Open_Run_File_Or_Stop(21, p);
    std::string title;
    rt::Read_Line(Correction_Unit, title);
    if (Pattern_Block.Cor(p) == 1)
        read_correction_table(p);
    else if (Pattern_Block.Cor(p) == 2)
        read_correction_function(p);
    rt::Close_Unit(Correction_Unit);
}

void Read_Observed_Pattern(int p) {
    auto& pb = Pattern_Block;
    if (!has_observed_data(pb.Job(p))) {
        generate_points(p);
    } else {
        Write_Message(Listing_Text("(a,i2,a,a)", " => Reading intensity file of pattern ", p, "  ",
                                   data_file_name(p)));
        Read_Pattern_Data(p);
        // Only a function given with standard deviations, and of a model known to
        // correction_function, is applied here. It comes before the weights, so the unit variances
        // of Iwg 2 are not rescaled by it.
        if (pb.Cor(p) == 2 && pb.Cor_Kind(p) == 2 && (pb.Cor_Model(p) == 1 || pb.Cor_Model(p) == 2))
            apply_correction_function(p);
        if (pb.Prf(p) == 1) pb.Prf(p) = -3;
        if (pb.Iwg(p) == 2) {
            for (int i = 1; i <= pb.NPTS(p); ++i) Point_Arrays.VAR(i, p) = 1.0f;
        } else if (pb.Iwg(p) == 3) {
            Correct_Variances(p, pb.NPTS(p));
        }
        // Only reports the reduction; no point is removed here.
        if (pb.Ste(p) > 1)
            List_F("(a,i2)", " => The number of data points has been reduced by a factor of ",
                   pb.Ste(p));
        report_range(p);
    }
    // Stands outside the branch, so patterns with generated points look for a temperature too.
    if (Temperature_File_Switch) Read_Sample_Temperature(p);
}

void Read_Sample_Temperature(int p) {
    const std::string file(quarnel::Trimmed(Temperature_File_Name));
    Write_Message(" => Trying to read temperature in the external file: " + file);
    const std::string key = data_file_name(p);
    const int unit = rt::First_Free_Unit();
    bool found = false;
    if (unit > 0 && rt::Open_Unit(unit, file,
                                  {rt::File_Status::Old, rt::File_Action::Read,
                                   rt::File_Position::Rewind}) == rt::IO_OK) {
        std::string line;
        while (!found && rt::Read_Line(unit, line) == rt::IO_OK) {
            const std::size_t at = line.find("TSAMP");
            // A line counts only if it holds both the data file name and the keyword, in either
            // order. The test also ensures that the keyword was found before its position is used
            // below.
            if (line.find(key) == std::string::npos || at == std::string::npos) continue;
            float t = 0.0f;
            // Skips the five letters of the keyword: in "run1.dat TSAMP 300.0" it stands at 9 and
            // the number is read from 14 on. A matching line without a number ends the search, and
            // the stored temperature is left unchanged.
            if (Read_Text_Reals(std::string_view(line).substr(at + 5), &t, 1) != rt::IO_OK) break;
            Pattern_Block.Sample_Temperature(p) = t;
            found = true;
        }
        rt::Close_Unit(unit);
    }
    if (found)
        Write_Message(Listing_Text("(a,i3,a,f8.2)", " => The temperature of pattern ", p, " is ",
                                   Pattern_Block.Sample_Temperature(p)));
    else
        Write_Message(Listing_Text("(a,i3,a,a)", " => Unable to read the temperature of pattern ",
                                   p, ":  ", file));
}

namespace {

void variances_not_used(std::string_view first) {
    List("");
    List(first);
    List(" => WARNING: corrected variances are not used!");
    List("");
}

// The interpolated correction of every point from the table x(1..n), c(1..n).
void interpolate_corrections(int p, int npts, const std::vector<float>& x,
                             const std::vector<float>& c, float m, float o,
                             std::vector<float>& corr) {
    const auto& pb = Pattern_Block;
    const int uni = pb.Uni(p);
    // For other kinds of abscissa the corrections all stay zero, and so the variances stay as they
    // were.
    if (uni != 0 && uni != 1) return;
    const int n = static_cast<int>(x.size()) - 1;  // entries 1..n
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, p);
    const float lambda = pb.Lambda(1, p);
    const float dtt1 = pb.Dtt1_Total(p);
    int k = 1;
    for (int i = 1; i <= npts; ++i) {
        const float t = Point_Arrays.TXV(i, p);
        // With m = 0 and o = 0 the abscissa is compared with the table as it is. With m = 1 it
        // drops out and the other term gives 1/d times o. The divisor 114.59156 is 360/pi, turning
        // 2theta in degrees into theta in radians: 60 degrees from zero at wavelength 1 gives 2
        // sin 30 = 1. By time of flight, dtt1 = 5000 and t = 10000 give 0.5.
        const float u = uni == 0
                            ? t * (1.0f - m) + o * 2.0f * std::sin((t - zero) / 114.59156f) / lambda
                            : t * (1.0f - m) + o * dtt1 / t;
        // Written as a negated test so that a u that is not a number is refused as well. Points
        // outside the table keep a correction of zero.
        if (!(u >= x[1] && u <= x[n])) continue;
        while (k <= n - 1 && !(x[k] <= u && u <= x[k + 1])) ++k;
        if (k > n - 1) continue;
        // Linear between neighbouring entries: for x of 10 and 20 with c of 4 and 16, u = 15 gives
        // 4 + 5 * 12 / 10 = 10.
        corr[i] = c[k] + (u - x[k]) * (c[k + 1] - c[k]) / (x[k + 1] - x[k]);
    }
}

}  // namespace

// A file named after the pattern takes precedence over the common corr_var.wgt. Each failure
// before the table is complete returns with the variances untouched and a warning in the listing.
void Correct_Variances(int p, int npts) {
    const std::string own = std::string(quarnel::Trimmed(Run_File_Names(p))) + ".wgt";
    std::string name;
    if (rt::File_Exists(own))
        name = own;
    else if (rt::File_Exists("corr_var.wgt"))
        name = "corr_var.wgt";
    if (name.empty()) {
        variances_not_used(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
        return;
    }
    const int unit = rt::First_Free_Unit();
    if (unit < 0 || rt::Open_Unit(unit, name,
                                  {rt::File_Status::Old, rt::File_Action::Read,
                                   rt::File_Position::Rewind}) != rt::IO_OK) {
        variances_not_used(" => WARNING: error reading file => " + name);
        return;
    }
    std::string header, line;
    rt::Read_Line(unit, header);
    if (header.size() > 120) header.resize(120);
    int code = 0;
    float fact = 0.0f;
    if (rt::Read_Line(unit, line) != rt::IO_OK || rt::Read_List(line, code, fact) != rt::IO_OK) {
        rt::Close_Unit(unit);
        variances_not_used(" => WARNING: error reading file => " + name);
        return;
    }
    List("");
    List(" => File for modifying variances => " + name);
    List(" => Variances are modified according to Var= Var(statistics) - fact * corr ");
    List("    Where corr is interpolated between the SQUARES of the given values ");
    List(" => Header: " + std::string(quarnel::Trimmed(header)));
    List_F("(a,f10.4)", "    Multiplier factor: ", fact);
    switch (code) {
        case 0:
            List("    Scattering variable: 2Theta ");
            break;
        case 1:
            List("    Scattering variable: T.O.F. ");
            break;
        case 2:
            List("    Scattering variable: s=1/d ");
            break;
        case 3:
            List("    Scattering variable: Q= 2pi/d ");
            break;
        default:
            break;
    }

    // Entries from 1; a line that is read but gives no two numbers still counts, and the last
    // entry counted is never used.
    std::vector<float> x(1), c(1);
    int n = 0;
    while (n < npts) {
        if (rt::Read_Line(unit, line) != rt::IO_OK) break;
        if (line.size() > 120) line.resize(120);
        // Counted before the numbers are read, so a line that fails is included in n although
        // nothing is stored for it.
        ++n;
        float xv[2] = {0.0f, 0.0f};
        if (Read_Text_Reals(line, xv, 2) != rt::IO_OK) break;
        x.push_back(xv[0]);
        // The square is stored because the file gives values whose squares are interpolated: 3 in
        // the file enters as 9.
        c.push_back(xv[1] * xv[1]);
    }
    rt::Close_Unit(unit);
    // Size n leaves entries 1 to n - 1. Eight good lines up to the end of the file leave seven
    // entries; a ninth, unreadable line makes n = 9 and all eight stay. The lower bound of 1 keeps
    // the filler when nothing was read.
    x.resize(std::max(n, 1));
    c.resize(std::max(n, 1));
    if (n - 1 < 5) {
        variances_not_used(" => WARNING: too small number of points in file => " + name);
        return;
    }

    // Codes 2 and 3 replace the abscissa by 1/d or 2 pi/d; for the others the table is taken to be
    // in the pattern's own units.
    const float m = (code == 2 || code == 3) ? 1.0f : 0.0f;
    const float o = code == 2 ? 1.0f : code == 3 ? 6.2831855f : 0.0f;
    // One element more than there are points, since i runs from 1. Zero means no correction and is
    // what a point outside the table keeps.
    std::vector<float> corr(static_cast<std::size_t>(npts) + 1, 0.0f);
    interpolate_corrections(p, npts, x, c, m, o, corr);

    auto& var = Point_Arrays.VAR;
    const rt::Open_Options replace{rt::File_Status::Replace, rt::File_Action::Write};
    const int test2 = rt::First_Free_Unit();
    rt::Open_Unit(test2, "test_var2.xy", replace);
    // Has to run before the loop below, because it writes the difference and the ratio from
    // variances not yet corrected. Points without a positive correction are left out.
    for (int i = 1; i <= npts; ++i) {
        if (!(corr[i] > 0.0f)) continue;
        const float fc = fact * corr[i];
        Line_F(test2, "(3f20.5)", var(i, p) - fc, Point_Arrays.TXV(i, p),
               fc != 0.0f ? var(i, p) / fc : 0.0f);
    }
    rt::Close_Unit(test2);
    const int test = rt::First_Free_Unit();
    rt::Open_Unit(test, "test_var.xy", replace);
    for (int i = 1; i <= npts; ++i) {
        // As the listing says: the correction is taken off the statistical variance, which stays
        // as it was where that would leave nothing.
        const float before = var(i, p);
        // With a variance of 100 and a factor of 0.5, a correction of 40 gives 80; a correction of
        // 250 would give -25, so 100 is kept.
        const float after = before - fact * corr[i];
        if (after > 0.0f) var(i, p) = after;
        Line_F(test, "(4f20.5)", Point_Arrays.TXV(i, p), before, corr[i], var(i, p));
    }
    rt::Close_Unit(test);
}

}  // namespace engine
