// Free-format pattern files: code 0 (a range or BANK line and free-format intensities) and
// code 10 (X, Y, sigma lines with an optional XYDATA heading, multipliers and re-sampling).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_reading.h"
#include "patterns/text_points.h"

namespace engine::pattern_io {

namespace rt = quarnel::runtime;

namespace {

// A pattern column seen as a 1-based vector of its first n values, for the spline routines.
struct Column {
    float* p;
    int n;
    int size() const { return n; }
    float& operator()(int i) { return p[i - 1]; }
    const float& operator()(int i) const { return p[i - 1]; }
};

float tsamp_after_keyword(std::string_view line) {
    float t = 0.0f;
    if (rt::Read_List(Text_After(line, "TSAMP"), t) != rt::IO_OK) t = 0.0f;
    return t;
}

// Three reals of an X, Y, sigma line: the items as they stand where they are plain numbers,
// otherwise the line's own read format built by FindFMT, whose error stops the run. Missing
// items read as zero. Returns the number of plain numbers the line begins with (3 when FindFMT
// read it).
int read_xy_sigma(std::string_view line, float& x, float& y, float& s) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    std::string_view rest = line, item;
    int k = 0;
    bool plain = true;
    while (k < 3 && Next_Item(rest, item)) {
        if (!Item_Real(item, v[k])) {
            plain = false;
            break;
        }
        ++k;
    }
    if (plain && k >= 1) {
        x = v[0];
        y = v[1];
        s = v[2];
        return k;
    }
    std::string text(line), format;
    FindFMT_On_Data_Line(text, "fff", format);
    if (quarnel::FindFMT_Error_Code != 0) Stop_On_Data_Format_Error();
    x = y = s = 0.0f;
    const int status = rt::Read_Formatted(std::string_view(text), format, x, y, s);
    if (status == rt::IO_Error_Overflow) Stop_At_Data_Line(Beyond_Range_Text);
    if (status > 0) Stop_Bad_Intensity_File();
    Require_Finite({x, y, s});
    return 3;
}

// Whether a data line follows before the end of the file (the lines looked at are consumed).
bool more_data_lines() {
    std::string line;
    while (Read_Data_Line(line) == rt::IO_OK)
        if (!quarnel::Trimmed(line).empty() && line[0] != '!' && line[0] != '#') return true;
    return false;
}

// Positions must run one way: increasing, or decreasing through the whole file (then the
// points are turned round afterwards). Equal or turning positions stop the run at their line.
void require_one_way(quarnel::text_points::Position_Run& run, float x, std::string_view line) {
    const float previous = run.last;
    if (run.Take(x)) return;
    auto number = [](float v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    std::string text = " => Positions of the X,Y,sigma file do not increase: " + number(x) +
                       " after " + number(previous);
    if (line.find(',') != std::string_view::npos) text += " (decimal commas?)";
    Stop_At_Data_Line(text);
}

// A wholly decreasing scan: the points in increasing order.
void reverse_points(int n, int k) {
    auto& pa = Point_Arrays;
    for (int i = 1, j = k; i < j; ++i, --j) {
        std::swap(pa.TXV(i, n), pa.TXV(j, n));
        std::swap(pa.Y(i, n), pa.Y(j, n));
        std::swap(pa.VAR(i, n), pa.VAR(j, n));
    }
    List(
        " -> Positions decrease through the X,Y,sigma file: the points are taken in reverse order");
}

void read_inter_line(std::string_view line) {
    std::string text(line), format, keyword;
    FindFMT_On_Data_Line(text, "5ffif", format);
    if (quarnel::FindFMT_Error_Code != 0) Stop_On_Data_Format_Error();
    std::int32_t mode = 0;
    if (rt::Read_Formatted(std::string_view(text), format, keyword, fac_x, fac_y, mode,
                           Interp_Step) > 0)
        Stop_On_Data_Format_Error();
    Interp_Mode = mode;
    if (fac_x <= 0.0f) fac_x = 1.0f;
    if (fac_y <= 0.0f) fac_y = 1.0f;
    List_Formatted("(a,f12.4)", " -> Input X-values multiplied internally by ", fac_x);
    List_Formatted("(a,f12.4)", " -> Input Y & Sigma-values multiplied internally by ", fac_y);
}

void read_xydata_heading(int n, std::string& line) {
    auto& pb = Pattern_Block;
    List(" => Heading of input data file X,Y,sigma");
    List("");
    for (int k = 1; k <= 5; ++k) {
        if (Read_Data_Line(line) != rt::IO_OK)
            Stop_At_Data_Line(" => End of the X,Y,sigma file within its heading");
        line.resize(std::min<std::size_t>(line.size(), 132));
        List(" -> " + std::string(quarnel::Trimmed(line)));
        if (Begins(line, "INTER")) {
            read_inter_line(line);
        } else if (Begins(line, "TEMP")) {
            float t = 0.0f;
            if (rt::Read_List(line.size() > 4 ? std::string_view(line).substr(4, 76) : "", t) !=
                rt::IO_OK)
                Stop_At_Data_Line(" => The TEMP line of the X,Y,sigma file cannot be read");
            pb.Sample_Temperature(n) = t;
            DATA_BANK = 1;
            pb.NUMOR(n) = 1;
            Write_DATT_Record(n);
        }
    }
    // The data begin with the first line that starts with two numbers.
    for (;;) {
        if (Read_Data_Line(line) != rt::IO_OK)
            Stop_At_Data_Line(" => End of the X,Y,sigma file before its first data line");
        float a = 0.0f, b = 0.0f;
        if (rt::Read_List(line, a, b) == rt::IO_OK) {
            Backspace_Data_Line();
            return;
        }
    }
}

// The position of a line that begins with two numbers, as a data line of the X,Y,sigma file
// does; false for a blank or comment line and for text.
bool data_line_position(std::string_view line, float& x) {
    if (line.empty() || line[0] == '!' || line[0] == '#') return false;
    std::string_view rest = line, item;
    float y = 0.0f;
    return Next_Item(rest, item) && Item_Real(item, x) && Next_Item(rest, item) &&
           Item_Real(item, y);
}

// The position a line begins with; false for a blank or comment line and for text.
bool leading_position(std::string_view line, float& x) {
    if (line.empty() || line[0] == '!' || line[0] == '#') return false;
    std::string_view rest = line, item;
    return Next_Item(rest, item) && Item_Real(item, x);
}

// Whether line `first` of the buffered lines begins the data: it is a data line (or one
// written with decimal commas, which the data loop then refuses by name), and with the next
// two lines that begin with a number (a line cut short is still a line of the data) its
// positions run one way.
bool data_begin_here(const std::vector<std::string>& lines, std::size_t first) {
    if (first >= lines.size()) return false;
    if (quarnel::text_points::Decimal_Comma_Point(lines[first])) return true;
    float x = 0.0f;
    if (!data_line_position(lines[first], x)) return false;
    quarnel::text_points::Position_Run run;
    run.Take(x);
    for (std::size_t k = first + 1; k < lines.size() && run.points < 3; ++k) {
        const std::string_view l = lines[k];
        if (quarnel::Trimmed(l).empty() || l[0] == '!' || l[0] == '#') continue;
        if (!leading_position(l, x) || !run.Take(x)) return false;
    }
    return run.points >= 2;
}

// Heading of a file without "XYDATA": the lines before the first one that, with the lines
// after it, reads as data points (at most six lines; six lines of text read as six comments,
// TSAMP taken from them). A file of plain points keeps its first points.
void read_comment_heading(int n, std::string& line) {
    constexpr std::size_t heading_lines = 6, look_after = 3;
    std::vector<std::string> lines{line};
    bool ended = false;
    while (lines.size() < heading_lines + look_after) {
        if (Read_Data_Line(line) != rt::IO_OK) {
            ended = true;
            break;
        }
        lines.push_back(line);
    }
    std::size_t comments = 0;
    while (comments < heading_lines && !data_begin_here(lines, comments)) ++comments;
    if (comments == heading_lines && lines.size() < heading_lines)
        Stop_At_Data_Line(" => End of the X,Y,sigma file within its six comment lines");
    // The lines after the heading are read again as data.
    Backspace_Data_Lines(static_cast<int>(lines.size() - comments), ended);

    List(" -> No recognizable heading in input data file X,Y,sigma");
    if (comments == heading_lines) {
        List("    First 6 lines are considered as COMMENTS (except for TSAMP keyword)");
    } else {
        List("    First " + std::to_string(comments) +
             " lines are considered as COMMENTS (except for TSAMP keyword): the data begin on "
             "line " +
             std::to_string(comments + 1));
    }
    for (std::size_t k = 0; k < comments; ++k) {
        if (lines[k].find("TSAMP") != std::string::npos)
            Pattern_Block.Sample_Temperature(n) = tsamp_after_keyword(lines[k]);
        List(" -> COMMENT: " + std::string(quarnel::Trimmed(Cut(lines[k], 132))));
    }
    // A file of six comment lines would have lost these points: they are named.
    for (std::size_t k = comments; k < heading_lines && k < lines.size(); ++k)
        if (!quarnel::Trimmed(lines[k]).empty() && lines[k][0] != '!' && lines[k][0] != '#')
            List(" -> DATA, not COMMENT, line " + std::to_string(k + 1) + ": " +
                 std::string(quarnel::Trimmed(Cut(lines[k], 132))));
}

// Re-samples the m points read on the constant step Interp_Step with natural cubic splines of
// Y and of VAR; YC holds the new values and BK the spline's second derivatives meanwhile.
void resample_on_constant_step(int n, int m) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    if (!(Interp_Step > 0.0f)) Stop_Bad_Intensity_File();
    pb.Step(n) = Interp_Step;
    const int npts = Range_Point_Count(pa.TXV(1, n), Interp_Step, pa.TXV(m, n), 1.05f);
    Check_Point_Count(npts);
    pb.NPTS(n) = npts;
    const Column x{&pa.TXV(1, n), m};
    Column y{&pa.Y(1, n), m};
    Column var{&pa.VAR(1, n), m};
    Column y2{&pa.BK(1, n), m};
    Column work{&pa.YC(1, n), npts};
    const float x1 = pa.TXV(1, n);
    auto spline_onto = [&](Column& values) {
        quarnel::Clear_Math_Error();
        quarnel::Setup_Cubic_Spline(x, values, m, 9.9e32f, 9.9e32f, y2);
        if (quarnel::Math_Error)
            Stop_At_Data_Line(" => X,Y,sigma data to re-sample need increasing X values");
        for (int j = 1; j <= npts; ++j) {
            float v = 1.0f;
            quarnel::Eval_Cubic_Spline(x, values, y2, m,
                                       x1 + static_cast<float>(j - 1) * Interp_Step, v);
            work(j) = std::max(v, 1.0f);
        }
        for (int j = 1; j <= npts; ++j) pa.YC(j, n) = work(j);
    };
    spline_onto(y);
    for (int j = 1; j <= npts; ++j) pa.Y(j, n) = pa.YC(j, n);
    // VAR's spline runs over the positions read, which are still in TXV.
    spline_onto(var);
    for (int j = 1; j <= npts; ++j) pa.VAR(j, n) = pa.YC(j, n);
    pb.Thmin(n) = x1;
    for (int j = 1; j <= npts; ++j)
        pa.TXV(j, n) = pb.Thmin(n) + static_cast<float>(j - 1) * pb.Step(n);
    pb.Thmax(n) = pb.Thmin(n) + static_cast<float>(npts - 1) * pb.Step(n);
}

}  // namespace

void Read_Free_Range_Data(int n) {
    Read_By_Library(n, [](quarnel::Pattern_Reading& r) { return quarnel::Read_Free_Pattern(r); });
}

void Read_XY_Sigma_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    fac_x = 1.0f;
    fac_y = 1.0f;
    Interp_Mode = 0;
    pb.Constant_Step(n) = 0;
    std::string line;
    if (Read_Data_Line(line) != rt::IO_OK)
        Stop_At_Data_Line(" => End of the X,Y,sigma file before its first line");
    if (Begins(line, "XYDATA")) {
        read_xydata_heading(n, line);
    } else {
        read_comment_heading(n, line);
    }
    if (Interp_Mode == 1) {
        List_Formatted("(a,f9.5)", " -> Internal interpolation for constant STEP =", Interp_Step);
        pb.Constant_Step(n) = 1;
    } else if (Interp_Mode == 2) {
        List_Formatted("(a,f9.5)", " -> XY-DATA are supplied with constant STEP =", Interp_Step);
        pb.Constant_Step(n) = 1;
    }

    const float tof_min = Instrument_Resolution.Tof_Min_i(n);
    const float tof_max = Instrument_Resolution.Tof_Max_i(n);
    double ratio = 0.0, sum_of_variances = 0.0;
    int k = 0;
    // Every point carries a third number: the file gives standard deviations.
    bool sigma_column = true;
    quarnel::text_points::Position_Run positions;
    const int lines = Point_Capacity();
    for (int l = 1; l <= lines; ++l) {
        int status = Read_Data_Line(line);
        while (status == rt::IO_OK) {
            // Comment and blank lines are passed over, as the free-format line reader does.
            if (!quarnel::Trimmed(line).empty() && line[0] != '!' && line[0] != '#') break;
            status = Read_Data_Line(line);
        }
        if (status == rt::IO_End) break;
        if (status != rt::IO_OK) Stop_Bad_Intensity_File();
        if (quarnel::text_points::Decimal_Comma_Point(line))
            Stop_At_Data_Line(" => Numbers of the X,Y,sigma file are written with decimal commas");
        float x = 0.0f, y = 0.0f, sigma = 0.0f;
        const int numbers = read_xy_sigma(line, x, y, sigma);
        if (numbers < 2) {
            // A point needs its intensity: only a line cut at the end of the file is dropped.
            const int at = Data_Line_Number;
            if (more_data_lines())
                Stop_At_Data_Line(" => A line of the X,Y,sigma file holds fewer than two numbers",
                                  at);
            Warn_At_Data_Line(
                " => The last line of the X,Y,sigma file holds one number only: "
                "it is dropped",
                at);
            break;
        }
        if ((tof_min > 1.0f && x < tof_min) || (tof_max > 1.0f && x > tof_max)) continue;
        if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && sigma < 1.0e-5f) continue;
        ++k;
        sigma_column = sigma_column && numbers >= 3;
        pa.TXV(k, n) = fac_x * x;
        require_one_way(positions, pa.TXV(k, n), line);
        float s2 = (fac_y * sigma) * (fac_y * sigma);
        sum_of_variances += s2;
        if (s2 < 1.0e-5f) s2 = 1.0f;
        const float yf = fac_y * y;
        if (yf >= 1.0e-5f) {
            pa.Y(k, n) = yf;
            pa.VAR(k, n) = s2;
        } else {
            pa.Y(k, n) = 1.0e-5f;
            pa.VAR(k, n) = 1.0f;
            s2 = 1.0f;
        }
        ratio += s2 / std::max(yf, 0.001f);
    }
    if (k < 2) Stop_Bad_Intensity_File();
    if (positions.direction < 0) reverse_points(n, k);
    pb.NPTS(n) = k;
    pb.Thmin(n) = pa.TXV(1, n);
    pb.Thmax(n) = pa.TXV(k, n);
    if (sum_of_variances >= 1.0e-5) {
        pb.VAR_RATIO(n) = static_cast<float>(ratio / k);
    } else if (sigma_column) {
        // Standard deviations of zero give no weights; taking the counts as variances, as for
        // a file of two columns, would refine against errors the file does not claim.
        Stop_At_Pattern_Lines(
            " => Every standard deviation of the X,Y,sigma file is zero: its points cannot be "
            "weighted");
    } else {
        for (int i = 1; i <= k; ++i) pa.VAR(i, n) = pa.Y(i, n);
        pb.VAR_RATIO(n) = 1.0f;
    }
    if (Interp_Mode == 0) {
        pb.Step(n) = (pa.TXV(k, n) - pa.TXV(1, n)) / static_cast<float>(k - 1);
        return;
    }
    resample_on_constant_step(n, k);
}

}  // namespace engine::pattern_io
