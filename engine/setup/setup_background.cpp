// The background of each profile pattern before the first cycle: the size check of Fourier
// filtering, the additional background profiles, and the starting curve BK of every model
// (polynomial, Debye-like terms, cosine and Chebychev series, background file, linear and
// spline interpolation between points), to which the profiles are added.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/setup/setup_files.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Both `stop_...` functions of the background file take its name from this unit for their
// messages, so they have to be called before the unit is closed.
constexpr int Background_Unit = 12;

float coefficient(int slot, int p) {
    return Global_Params.Global_Param_Values(slot, p);
}

// The background model as the control file gives it: |Nba| with its sign.
int signed_model(int p) {
    // Nba holds the magnitude and Nba_Sign the sign: 8 with a sign of -1 gives model -8. The
    // linear and spline models pass Nba itself on as their number of points, so it must stay
    // positive.
    return Pattern_Block.Nba(p) * (Pattern_Block.Nba_Sign(p) < 0 ? -1 : 1);
}

// ---------------------------------------------------------------------------------------------
// Additional background profiles

std::string profile_file_name(int p, int k) {
    // A name given in the control file wins and gets ".bac" appended, so it is written there
    // without the extension. With none given, the second profile of a pattern whose run file is
    // "job" is sought in "job_2.bac".
    const std::string given(quarnel::Trimmed(Pattern_Block.Bkg_Profile_File_Codes(k, p)));
    if (!given.empty()) return std::string(quarnel::Trimmed_Left(given)) + ".bac";
    return std::string(quarnel::Trimmed(Run_File_Names(p))) + "_" + std::to_string(k) + ".bac";
}

// `line`: the line of the file that could not be read.
[[noreturn]] void stop_profile_reading(const std::string& name, int line) {
    Write_Message(" Error reading background profile in the file: " + name + ", line " +
                  std::to_string(line));
    Show_Stop_Warning(" Error reading background profile in the file: " + name, 1);
    // The function is declared noreturn, so the throw has to stand even after the stop warning:
    // control must not come back to a caller that would go on with a half-filled table.
    throw Run_Stop(" Error reading background profile in the file: " + name);
}

// The table of profiles: points and profiles of the largest pattern, one column per pattern.
void allocate_profile_table() {
    auto& table = Point_Arrays.Bkg_Profiles;
    const auto& pb = Pattern_Block;
    const int npatt = Dimensions.Number_of_Patterns;
    // The maxima start at 1 so that no extent is 0, and run over all patterns rather than the one
    // being read: one table serves them all, and making it anew drops the columns already filled.
    int points = 1, profiles = 1;
    for (int p = 1; p <= npatt; ++p) {
        points = std::max(points, pb.NPTS(p));
        profiles = std::max(profiles, pb.Bkg_Profile_Count(p));
    }
    if (table.is_allocated()) {
        const std::vector<int> e = table.current_extents();
        if (e[0] >= points && e[1] >= profiles && e[2] >= npatt) return;
        // The size is taken off the memory total while the table still has its old extents; after
        // the release there would be nothing left to count.
        Array_Memory_Total -= table.counted_bytes();
        table.release();
    }
    if (!table.allocate({points, std::min(profiles, Max_Bkg_Profiles), std::max(npatt, 1)}))
        Report_Allocation_Error("Bkg_Profiles", Array_Memory_Total);
    Array_Memory_Total += table.counted_bytes();
    table.reset();
}

// Fills column k of pattern p by row order alone: the positions in the file are not compared with
// the pattern's own, so the profile must have been sampled at the same NPTS points. The caller
// must have allocated the table.
void read_profile(int p, int k, const std::string& name) {
    const int unit = rt::First_Free_Unit();
    if (unit < 0 || rt::Open_Unit(unit, name,
                                  {rt::File_Status::Old, rt::File_Action::Read,
                                   rt::File_Position::Rewind}) != rt::IO_OK) {
        Write_Message(" Error opening the file: " + name);
        Show_Stop_Warning(" Error opening additional background file: " + name, 1);
    }
    auto& table = Point_Arrays.Bkg_Profiles;
    const int n = Pattern_Block.NPTS(p);
    std::string line;
    if (Pattern_Block.Ins(p) == 10) {
        for (int h = 1; h <= 6; ++h)
            if (rt::Read_Line(unit, line) != rt::IO_OK) stop_profile_reading(name, h);
        for (int i = 1; i <= n; ++i) {
            if (rt::Read_Line(unit, line) != rt::IO_OK) stop_profile_reading(name, 6 + i);
            float xy[2] = {0.0f, 0.0f};
            if (Read_Text_Reals(line, xy, 2) == rt::IO_OK) {
                table(i, k, p) = xy[1];
            } else {
                // An unreadable pair costs just this point, which gets 0 and a message; a line
                // that is missing altogether stops the run.
                table(i, k, p) = 0.0f;
                Write_Message(
                    Listing_Text("(a,i6)", " Read background has been nullified at point: ", i));
            }
        }
    } else {
        std::vector<float> values(static_cast<std::size_t>(n));
        if (rt::Read_Line(unit, line) != rt::IO_OK) stop_profile_reading(name, 1);
        // The heading line is already read, so the count passed to the reader starts at 1 and the
        // line number in an error message is that of the whole file.
        int lines = 1;
        // Here the file holds only heights, without positions, after its single heading line. At
        // the end of the file the line to report is the one after the last line read, hence lines
        // + 1.
        const int status = Read_Unit_Reals(unit, values.data(), n, &lines);
        if (status != rt::IO_OK)
            stop_profile_reading(name, status == rt::IO_End ? lines + 1 : lines);
        for (int i = 1; i <= n; ++i) table(i, k, p) = values[i - 1];
    }
    rt::Close_Unit(unit);
}

// ---------------------------------------------------------------------------------------------
// The models

// B14 + B15 q + ... + B22 q^8 + B23/x + B24/x^2 + B25/x^3 with q = x/Bkpos - 1.
double polynomial(const float* b, float x, float bkpos) {
    const double q = static_cast<double>(x) / bkpos - 1.0;
    double sum = 0.0;
    // Horner's scheme from the highest power down; b is indexed by slot number, so b[14] is the
    // constant term. At x = Bkpos, q is 0 and B14 alone is left; at x = 2 Bkpos, q is 1 and the
    // sum is B14 + ... + B22. Bkpos must not be 0.
    for (int k = 8; k >= 0; --k) sum = sum * q + b[14 + k];
    // The inverse powers are worked out only when one of their coefficients is set, so a pattern
    // that contains x = 0 does not divide by zero for terms it does not use.
    if (b[23] != 0.0f || b[24] != 0.0f || b[25] != 0.0f) {
        const double r = 1.0 / x;
        sum += ((b[25] * r + b[24]) * r + b[23]) * r;
    }
    return sum;
}

// Sum over k of c_k sin(Q d_k)/(Q d_k), c_k in slots 26-31 and d_k in slots 32-37.
double debye_terms(const float* b, float x, float lambda) {
    const double q = 4.0 * 3.14159265358979323846 * quarnel::Sin_Deg(0.5 * x) / lambda;
    double sum = 0.0;
    for (int k = 1; k <= 6; ++k) {
        const double qd = q * b[31 + k];
        // Near qd = 0 the ratio sin(qd)/qd is replaced by its limit 1, which avoids 0/0. A term
        // with d = 0 and c = 5 thus adds a constant 5, and one with both at 0 adds nothing.
        sum += std::fabs(qd) < 1.0e-4 ? b[25 + k] : b[25 + k] * std::sin(qd) / qd;
    }
    return sum;
}

// B14 + sum of B(14 + j) cos(j a), j = 1..terms, from the recurrence cos(j a) = 2 cos(a)
// cos((j - 1) a) - cos((j - 2) a).
double cosine_series(const float* b, double c1, int terms) {
    double sum = b[14];
    // The pair starts as cos(0) and cos(a). With c1 = 0.5 (a = 60 degrees) the next values are 2 *
    // 0.5 * 0.5 - 1 = -0.5 and 2 * 0.5 * (-0.5) - 0.5 = -1, the cosines of 120 and 180 degrees.
    double previous = 1.0, current = c1;
    for (int j = 1; j <= terms; ++j) {
        sum += b[14 + j] * current;
        const double next = 2.0 * c1 * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

// Evaluates the models that depend on coefficients alone, at every point of the pattern. A model
// number without a case here leaves BK as it was.
void model_background(int p, int model) {
    const auto& pb = Pattern_Block;
    auto& bk = Point_Arrays.BK;
    const auto& x = Point_Arrays.TXV;
    // Sized 38 so that the index is the parameter slot itself. Entries 0 to 13 are never set and
    // must not be read.
    float b[38];
    for (int s = 14; s <= 37; ++s) b[s] = coefficient(s, p);
    const int n = pb.NPTS(p);
    const float bkpos = pb.Bkpos(p);
    switch (model) {
        case 0:
        case -3:
            for (int i = 1; i <= n; ++i)
                bk(i, p) = static_cast<float>(polynomial(b, x(i, p), bkpos));
            break;
        case -1: {
            const float lambda = pb.Lambda(1, p);
            for (int i = 1; i <= n; ++i)
                bk(i, p) = static_cast<float>(polynomial(b, x(i, p), bkpos) +
                                              debye_terms(b, x(i, p), lambda));
            break;
        }
        case -4: {
            // For Uni = 1 the abscissa is scaled so that Thmax falls on 180 degrees; otherwise x
            // is taken directly as an angle in degrees. The 17 terms use slots 15 to 31 besides
            // the constant.
            const double u = pb.Uni(p) == 1 ? 180.0 / pb.Thmax(p) : 1.0;
            for (int i = 1; i <= n; ++i)
                bk(i, p) = static_cast<float>(cosine_series(b, quarnel::Cos_Deg(u * x(i, p)), 17));
            break;
        }
        case -5: {
            // The range Thmin to Thmax is mapped onto -1 to 1: with 10 and 110 the centre is 60
            // and the half width 50, so x = 35 gives t = -0.5. The clamp keeps points just outside
            // the range within the domain of the arccosine; a range of zero width gives t = 0. The
            // 23 terms end at slot 37, the last one copied into b.
            const double centre = 0.5 * (static_cast<double>(pb.Thmax(p)) + pb.Thmin(p));
            const double half = 0.5 * (static_cast<double>(pb.Thmax(p)) - pb.Thmin(p));
            for (int i = 1; i <= n; ++i) {
                const double t =
                    half != 0.0 ? std::clamp((x(i, p) - centre) / half, -1.0, 1.0) : 0.0;
                // cos(j arccos t) is the Chebychev polynomial T_j(t).
                bk(i, p) = static_cast<float>(cosine_series(b, t, 23));
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Background file

// `line`: the line of the file that is missing or could not be read.
[[noreturn]] void stop_end_of_file(int line) {
    Write_Message(" => Background file " + rt::Unit_File_Name(Background_Unit) + ", line " +
                  std::to_string(line));
    Show_Stop_Warning(" End of file *.BAC ", 1);
    throw Run_Stop(" End of file *.BAC ");
}

// `text`: why the number of the line cannot be taken.
[[noreturn]] void stop_bad_number(int line, std::string_view text) {
    const std::string where = " => Background file " + rt::Unit_File_Name(Background_Unit) +
                              ", line " + std::to_string(line) + ": " + std::string(text);
    Write_Message(where);
    Show_Stop_Warning(where, 1);
    throw Run_Stop(where);
}

// Takes the heights in file order, without using any positions given beside them: the nth height
// read belongs to the nth data point.
void file_background(int p) {
    auto& bk = Point_Arrays.BK;
    const int n = Pattern_Block.NPTS(p);
    // The literal 12 is Background_Unit, which the reads and the close below use; the two must
    // change together.
    Open_Run_File_Or_Stop(12, p);
    std::string line;
    if (rt::Read_Line(Background_Unit, line) != rt::IO_OK) stop_end_of_file(1);
    // Cleared beforehand because the two-column reading may end early: points that the file does
    // not reach then keep 0 rather than an older curve.
    for (int i = 1; i <= n; ++i) bk(i, p) = 0.0f;
    if (Pattern_Block.Generated_Points_Flag(p) == 1) {
        std::vector<float> values(static_cast<std::size_t>(n));
        int lines = 1;
        std::string bad;
        const int status = Read_Unit_Reals(Background_Unit, values.data(), n, &lines, &bad);
        if (status == rt::IO_Error_Value)
            stop_bad_number(lines, free_numbers::Refusal(bad, 'f', {}, bad));
        if (status != rt::IO_OK) stop_end_of_file(status == rt::IO_End ? lines + 1 : lines);
        for (int i = 1; i <= n; ++i) bk(i, p) = values[i - 1];
    } else {
        // The first line that does not give two numbers ends the background; one whose numbers
        // are not read whole (1e, NaN, decimal commas) stops the run: ending there would leave
        // the rest of the pattern a background of 0 without a word.
        int i = 0, number = 1;
        // The count is tested before the read, so nothing is read beyond the last point needed.
        // Comment lines raise the line number but not i, which keeps the heights aligned with the
        // points.
        while (i < n && rt::Read_Line(Background_Unit, line) == rt::IO_OK) {
            ++number;
            const std::string_view text = quarnel::Trimmed_Left(line);
            if (!text.empty() && text.front() == '!') continue;
            if (const std::string refusal = free_numbers::List_Refusal(text, "ff", {}, text);
                !refusal.empty())
                stop_bad_number(number, refusal);
            float xy[2] = {0.0f, 0.0f};
            if (Read_Text_Reals(text, xy, 2) != rt::IO_OK) break;
            bk(++i, p) = xy[1];
        }
    }
    rt::Close_Unit(Background_Unit);
}

// ---------------------------------------------------------------------------------------------
// Interpolation between points

// The first point at or after `value` in the increasing table t(1..n): 1 at or before t(1), n at
// or after t(n), otherwise j with t(j) <= value < t(j + 1).
int locate_in_table(int p, int n, float value) {
    const auto& t = Point_Arrays.TXV;
    if (value <= t(1, p)) return 1;
    if (value >= t(n, p)) return n;
    // Bisection that keeps t(lo) <= value < t(hi); the two returns above establish it. For 10, 20,
    // 30, 40 and value 25, mid = 2 moves lo to 2, mid = 3 moves hi to 3, and 2 is returned.
    int lo = 1, hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t(mid, p) <= value)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The points of the model: positions and heights, with the point appended at Thmax when the
// last lies before it (strictly before for the spline). Returns the first data point that the
// interpolation starts from; the ones before it take the first height.
int background_points(int p, int count, bool spline, quarnel::Array<float, 1>& pos,
                      quarnel::Array<float, 1>& height) {
    auto& pb = Pattern_Block;
    auto& values = Global_Params.Global_Param_Values;
    const float thmax = pb.Thmax(p);
    // The spline needs strictly increasing positions, so a last point lying exactly at Thmax must
    // not be doubled. The linear model tolerates the double.
    const bool append = spline ? thmax > pb.Bkg_Pos(count, p) : pb.Bkg_Pos(count, p) <= thmax;
    const int m = append ? count + 1 : count;
    pos = quarnel::Array<float, 1>(m);
    height = quarnel::Array<float, 1>(m);
    for (int k = 1; k <= count; ++k) {
        pos(k) = pb.Bkg_Pos(k, p);
        height(k) = values(Background_Slot(k - 1), p);
    }
    if (append) {
        pos(m) = thmax;
        // The curve runs flat from the last given point to Thmax. Nba is not raised for the added
        // point, so a repeated call writes it to the same place again.
        height(m) = height(count);
        pb.Bkg_Pos(m, p) = thmax;
        // The slots of the additional profiles' coefficients follow the background's.
        if (Background_Slot(m - 1) < Background_Profile_Slot(1))
            values(Background_Slot(m - 1), p) = height(m);
    }
    const int n = pb.NPTS(p);
    int first = 1;
    if (pos(1) >= pb.Thmin(p)) {
        // With generated points the index is computed, the 1.5 being 1 for counting from one and
        // 0.5 for rounding: Thmin = 10, Step = 0.1 and a first position of 10.26 give 2.6 + 1.5,
        // hence point 4 at 10.3. Other patterns are searched.
        first = pb.Generated_Points_Flag(p) == 1
                    ? static_cast<int>((pos(1) - pb.Thmin(p)) / pb.Step(p) + 1.5f)
                    : locate_in_table(p, n, pos(1));
        first = std::clamp(first, 1, n);
    }
    for (int i = 1; i <= first; ++i) Point_Arrays.BK(i, p) = height(1);
    return first;
}

void linear_background(int p) {
    quarnel::Array<float, 1> pos, height;
    const int first = background_points(p, Pattern_Block.Nba(p), false, pos, height);
    const int m = pos.size();
    const int n = Pattern_Block.NPTS(p);
    auto& bk = Point_Arrays.BK;
    // j is the upper end of the current interval and only moves forward, which relies on the
    // abscissae increasing. Between 100 at 10 and 200 at 20, x = 15 gives 150.
    int j = 2;
    for (int i = first; i <= n; ++i) {
        const float x = Point_Arrays.TXV(i, p);
        while (j <= m && !(pos(j) > x)) ++j;
        if (j > m) break;
        const float dx = pos(j) - pos(j - 1);
        // Two points at practically the same position would make the slope blow up; the lower
        // point's height is used instead.
        const float slope = std::fabs(dx) > 1.0e-4f ? (height(j) - height(j - 1)) / dx : 0.0f;
        bk(i, p) = height(j - 1) + slope * (x - pos(j - 1));
    }
    // A last data point lying at Thmax has no background point beyond it, so the loop ends before
    // setting it. It takes its neighbour's value.
    if (n >= 2) bk(n, p) = bk(n - 1, p);
}

void spline_background(int p) {
    quarnel::Array<float, 1> pos, height;
    const int first = background_points(p, Pattern_Block.Nba(p), true, pos, height);
    const int m = pos.size();
    quarnel::Array<float, 1> second(m);
    // Cleared first, so that an error flag left by earlier work is not mistaken for a failure of
    // this spline.
    quarnel::Clear_Math_Error();
    quarnel::Setup_Cubic_Spline(pos, height, m, 9.9e32f, 9.9e32f, second);
    if (quarnel::Math_Error) {
        Write_Message_Num(
            " => The background points must be given in increasing order; pattern:", p, 0.0f, 1);
        // The first point not beyond the one before it.
        int k = 2;
        // For positions 10, 30, 20 the search passes point 2 and stops at k = 3, the point that
        // the message names. It covers the given points only, not the one added at Thmax.
        while (k < Pattern_Block.Nba(p) &&
               Pattern_Block.Bkg_Pos(k, p) > Pattern_Block.Bkg_Pos(k - 1, p))
            ++k;
        const std::string place = Control_File_Place(
            Record_Lines.Background_Point[static_cast<std::size_t>(std::clamp(p, 0, NPATT))]
                                         [static_cast<std::size_t>(std::clamp(k, 0, IBACP))],
            "background point " + std::to_string(k) + " of pattern " + std::to_string(p));
        if (!place.empty()) Write_Message(place);
        Show_Stop_Warning(" Background points out of order ", 1);
    }
    auto& bk = Point_Arrays.BK;
    for (int i = first; i <= Pattern_Block.NPTS(p); ++i) {
        float v = bk(i, p);
        quarnel::Eval_Cubic_Spline(pos, height, second, m, Point_Arrays.TXV(i, p), v);
        bk(i, p) = v;
    }
}

}  // namespace

// Applies to model -2 only. The length required is the smallest power of 2 not below 2 (NPTS +
// window): 3000 points with a window of 100 need 6200, hence 8192, which must not exceed MaxPOINT.
// The arithmetic is 64-bit so that the doubling cannot overflow.
void Check_Fourier_Filtering_Size(int p) {
    const auto& pb = Pattern_Block;
    if (signed_model(p) != -2) return;
    const float window = pb.Fourier_Filtering_Window(p);
    const std::int64_t w = std::llround(window);
    const std::int64_t m = 2 * (static_cast<std::int64_t>(pb.NPTS(p)) + w);
    std::int64_t power = 2;
    while (power < m) power *= 2;
    if (power <= Dimensions.MaxPOINT) return;
    Write_Message_Num(" Too many data points for Fourier filtering, NPTS= ", pb.NPTS(p), 0.0f, 1);
    Write_Message_Num("                                          FWINDOW= ", 0, window, 2);
    Write_Message_Num(" Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ",
                      static_cast<int>(std::min<std::int64_t>(power, 2147483647)), 0.0f, 1);
    Write_Message_Num(" M(2^k) should be less than ", Dimensions.MaxPOINT, 0.0f, 1);
    Show_Stop_Warning(" You should diminish your maximum 2Theta/TOF/En ! ", 1);
}

// Needs NPTS, so the pattern's data must be read first. All files are read before the listing is
// written, so a file that stops the run leaves no lines claiming that the profiles were read.
void Read_Background_Profiles(int p) {
    const auto& pb = Pattern_Block;
    if (pb.MORE(p) != 2 && pb.MORE(p) != 3) return;
    const int count = std::min(pb.Bkg_Profile_Count(p), Max_Bkg_Profiles);
    if (count < 1) return;
    allocate_profile_table();
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k) {
        names.push_back(profile_file_name(p, k));
        read_profile(p, k, names.back());
    }
    std::string values, codes;
    for (int k = 1; k <= count; ++k) {
        values += Listing_Text("(f12.4)", coefficient(Background_Profile_Slot(k), p));
        codes += Listing_Text("(f12.4)",
                              Global_Params.Global_Param_Codes(Background_Profile_Slot(k), p));
    }
    List("");
    List_F("(a,i2)", " => Additional background profiles read : ", count);
    List("    Coefficients of the linear combination and codes : ");
    List(values);
    List(codes);
    List("");
    for (int k = 1; k <= count; ++k)
        List_F("(a,i1,a,a)", "    Background profile #", k, " read from file: ", names[k - 1]);
}

// The starting curve has to be written before the profiles are added, since they are summed onto
// BK. Model 1 or -2 reads a file, 2 to IBACP interpolates linearly, -6 to -IBACP uses the spline,
// and the rest go to the coefficient models.
void Set_Up_Background(int p) {
    const int model = signed_model(p);
    if (model == 1 || model == -2)
        file_background(p);
    else if (model >= 2 && model <= IBACP)
        linear_background(p);
    else if (model <= -6 && model >= -IBACP)
        spline_background(p);
    else
        model_background(p, model);

    const auto& pb = Pattern_Block;
    if (pb.MORE(p) != 2 && pb.MORE(p) != 3) return;
    const int count = std::min(pb.Bkg_Profile_Count(p), Max_Bkg_Profiles);
    if (count < 1 || !Point_Arrays.Bkg_Profiles.is_allocated()) return;
    auto& bk = Point_Arrays.BK;
    const auto& table = Point_Arrays.Bkg_Profiles;
    for (int k = 1; k <= count; ++k) {
        // Each profile enters with its own coefficient: a coefficient of 0.5 and a table value of
        // 40 raise the background at that point by 20.
        const float c = coefficient(Background_Profile_Slot(k), p);
        for (int i = 1; i <= pb.NPTS(p); ++i) bk(i, p) += c * table(i, k, p);
    }
}

}  // namespace engine
