// Readers of the text layouts without an instrument: the free format (a start, step, end line
// and the intensities) and the XYSIGMA format (points of x, y, sigma and a calculated value).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "numerics/array.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"
#include "patterns/patterns_detail.h"
#include "patterns/text_points.h"

namespace quarnel {

namespace pd = patterns_detail;
namespace pn = pattern_numbers;

namespace patterns_detail {

bool Read_Free_Values(Pattern_Reading& r, float* values, int n) {
    int got = 0;
    std::string line;
    while (got < n) {
        if (Read_Line(r, line) != runtime::IO_OK) return false;
        // Commas separate values; a number written with a decimal comma among blank-separated
        // values would be read as two.
        if (const std::string_view comma = pn::Decimal_Comma_Among_Blanks(line); !comma.empty()) {
            pn::Keep_Refused(comma, false);
            return false;
        }
        std::string_view rest = line, item;
        while (got < n && pn::Next_Item(rest, item)) {
            float v = 0.0f;
            if (!Read_Whole_Number(item, v)) return false;
            values[got++] = v;
        }
    }
    return true;
}

}  // namespace patterns_detail

namespace {

// The sample temperature after "TSAMP" in the line last read: 0 when the text after the
// keyword holds no number; a damaged number fails.
bool Tsamp_After_Keyword(Pattern_Reading& r, std::string_view line, float& t) {
    bool read = false;
    if (!pd::Text_Value(r, pn::Text_After(line, "TSAMP"), t, read)) return false;
    if (!read) t = 0.0f;
    return true;
}

// The free format's heading for a refinement: comment lines (first character "!" or "#"), then a
// BANK line (bank, points, first value, step) or a range line, read from up to eight lines,
// with the sample temperature after "TSAMP".
bool Free_Range_Header(Pattern_Reading& r, int& npts) {
    Diffraction_Pattern& p = *r.pattern;
    std::string line;
    auto next_header_line = [&] {
        do {
            if (pd::Read_Line(r, line) != runtime::IO_OK)
                return pd::Fail_At(r, Pattern_Fault::End_Before_Range);
        } while (!line.empty() && (line[0] == '!' || line[0] == '#'));
        return true;
    };
    if (!next_header_line()) return false;
    if (pn::Begins(line, "BANK")) {
        const std::string_view text = line;
        std::int32_t bank = 0;
        float thmin = 0.0f, step = 0.0f;
        if (!pd::Check_Bank_Columns(r, text) || !pd::Check_Numbers(r, text.substr(4, 37), "ii") ||
            !pd::Check_Numbers(r, text.size() > 46 ? text.substr(46, 44) : "", "ff"))
            return false;
        if (runtime::Read_List(text.substr(4, 37), bank, npts) != runtime::IO_OK ||
            runtime::Read_List(text.size() > 46 ? text.substr(46, 44) : "", thmin, step) !=
                runtime::IO_OK)
            return pd::Fail_At(r, Pattern_Fault::Unreadable_Bank_Line);
        if (!pd::Require_Positive_Step(r, "BANK", step)) return false;
        r.bank = bank;
        p.xmin = thmin;
        p.step = step;
        p.xmax = thmin + static_cast<float>(npts - 1) * step;
        return true;
    }
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    int failures = 0;
    for (;;) {
        bool read = false;
        if (!pd::Read_Range_Line(r, line, thmin, step, thmax, read)) return false;
        if (read) break;
        if (++failures == 8) return pd::Fail_Intensity_File(r);
        if (!next_header_line()) return false;
    }
    if (line.find("TSAMP") != std::string::npos && !Tsamp_After_Keyword(r, line, p.tsample))
        return false;
    if (!pd::Range_Point_Count(r, thmin, step, thmax, 1.5f, npts)) return false;
    p.xmin = thmin;
    p.step = step;
    p.xmax = thmax;
    return true;
}

// The keys of a comment line of the module's free format; false when its TSAMP value is a
// damaged number.
bool Apply_Free_Keys(Pattern_Reading& r, std::string_view line, Diffraction_Pattern& pattern,
                     bool& title_set) {
    auto after = [&](std::string_view key, std::size_t& pos) {
        pos = line.find(key);
        return pos != std::string_view::npos;
    };
    std::size_t pos = 0;
    auto rest_of = [&](std::string_view key) {
        std::string_view rest = line.substr(pos + key.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        return rest;
    };
    if (after("Legend_X", pos))
        Set_Text(pattern.legend_x, rest_of("Legend_X"), Pattern_Legend_Length);
    if (after("Legend_Y", pos))
        Set_Text(pattern.legend_y, rest_of("Legend_Y"), Pattern_Legend_Length);
    if (after("Scattering variable:", pos))
        Set_Text(pattern.scat_var, rest_of("Scattering variable:"), Pattern_Kind_Length);
    if (after("TSAMP", pos) && !Tsamp_After_Keyword(r, line, pattern.tsample)) return false;
    if (after("TITLE", pos)) {
        Set_Text(pattern.title, line.substr(pos + 5), Pattern_Title_Length);
        title_set = true;
    }
    return true;
}

// The module's heading of the free format: comment lines with their keys, up to seven lines of
// text (the first the title), then a BANK line or a line of three numbers (first value, step,
// last value) and the title after them.
bool Titled_Free_Header(Pattern_Reading& r) {
    Diffraction_Pattern& pattern = *r.pattern;
    bool title_set = false;
    int others = 0;
    std::string raw;
    Array<std::string, 1> words(10);
    Array<float, 1> reals(3);
    Array<int, 1> integers(3);
    for (;;) {
        if (pd::Read_Line(r, raw) != runtime::IO_OK) return pd::Fail(r, " End of file *.dat");
        const std::string line(Trimmed_Left(raw));
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
            if (!Apply_Free_Keys(r, line, pattern, title_set)) return false;
            continue;
        }
        if (line.starts_with("BANK")) {
            int bank = 0, n = 0;
            float start = 0.0f, step = 0.0f;
            if (!pd::Check_Bank_Columns(r, line) ||
                !pd::Check_Numbers(r, pd::Columns(line, 5, 41), "ii") ||
                !pd::Check_Numbers(r, pd::Columns(line, 47, 90), "ff"))
                return false;
            runtime::Read_List(pd::Columns(line, 5, 41), bank, n);
            runtime::Read_List(pd::Columns(line, 47, 90), start, step);
            pattern.npts = n;
            pattern.xmin = start;
            pattern.step = step;
            pattern.xmax = start + static_cast<float>(n - 1) * step;
            return true;
        }
        int count = 0;
        Split_Into_Words(line, words, count);
        bool header = false;
        // A line of three numbers, one of them damaged, is the header written wrong.
        if (count >= 3 && !pd::Check_Record(r, line, 3, pn::Record_Words::Heading)) return false;
        if (count >= 3) {
            int found = 0;
            const std::string three = words(1) + " " + words(2) + " " + words(3);
            const bool saved = Strings_Error;
            GETNUM(three, reals, integers, found);
            header = found == 3 && !Strings_Error;
            Strings_Error = saved;
        }
        if (header) {
            pattern.xmin = reals(1);
            pattern.step = reals(2);
            pattern.xmax = reals(3);
            if (pattern.step <= 1.0e-6f)
                return pd::Fail(r, " Error in Intensity file, Step value was zero!");
            const float q = (pattern.xmax - pattern.xmin) / pattern.step + 1.0f;
            if (!pd::Points_Within_Text(r, q, "range header")) return false;
            pattern.npts = q > 0.0f ? pd::Nint(q) : 0;
            const std::size_t third = line.find(words(3));
            const std::size_t from = third + words(3).size() + 1;
            if (from < line.size()) {
                const std::string_view rest = Trimmed(pd::Columns(line, from + 1, 180));
                if (!rest.empty()) Set_Text(pattern.title, rest, Pattern_Title_Length);
            }
            return true;
        }
        if (line.find("TSAMP") != std::string::npos &&
            !Tsamp_After_Keyword(r, line, pattern.tsample))
            return false;
        if (!title_set) {
            Set_Text(pattern.title, line, Pattern_Title_Length);
            title_set = true;
        }
        if (++others == 8)
            return pd::Fail(
                r, " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
    }
}

}  // namespace

bool Read_Free_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    const bool titled = !refining;
    int npts = 0;
    if (titled) {
        p.scat_var = "2theta";
        pd::Zero_Header_Numbers(p);
        p.xmin = p.xmax = p.step = 0.0f;
        if (!Titled_Free_Header(r)) return false;
        if (p.npts <= 10 || p.xmin > p.xmax || p.step > p.xmax)
            return pd::Fail(r,
                            " Error in Intensity file, Problems reading 2Theta_ini, Step, "
                            "2Theta_end !");
        npts = p.npts;
    } else {
        if (!Free_Range_Header(r, npts)) return false;
        if (!pd::Room(r, npts)) return false;
        if (npts < 1) return pd::Fail_Intensity_File(r);
        p.npts = npts;
    }
    // The count of the header line sizes the record before any value is read.
    if (!pd::Points_Within_Text(r, npts, "range header")) return false;
    if (!pd::Reserve(r, npts)) return false;
    if (refining) {
        if (!pd::Read_Free_Block(r, &c.y(1), npts, Pattern_Values::Intensities)) return false;
    } else if (!pd::Read_Free_Values(r, &c.y(1), npts)) {
        return pd::Fail_Count(r,
                              " Error in Intensity file, Number of intensities values is wrong!!");
    }
    const float xmin = p.xmin, step = p.step;
    for (int i = 1; i <= npts; ++i) {
        // Counts give their own variance; a negative intensity (a background-subtracted file)
        // keeps a positive one unless the variance is the count as read.
        c.var(i) = refining ? c.y(i) : std::fabs(c.y(i));
        c.x(i) = xmin + static_cast<float>(i - 1) * step;
    }
    if (r.report) r.report->Header_Record(r);
    pd::Set_Extremes(p, c);
    if (titled && p.scat_var == "2theta" && p.xmax > 180.0f) p.scat_var = "TOF";
    return true;
}

void Read_Free_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_Free_Pattern);
}

// ---------------------------------------------------------------------------------------------
// XYSIGMA: a point a line (position, intensity, standard deviation, and a calculated value for
// the record), after the XYDATA heading or a heading of comment lines. For the record the file's
// lines size the arrays, the heading's keywords set its texts and a line of zeros after ten
// points ends the data; for a refinement the heading of six comment lines at most is found by
// the points after it, every line of the data is a point (named where it is not), the
// resolution file's window applies and counts become weights.

namespace {

// The record's text of a heading line that cannot be read.
constexpr std::string_view XY_Header_Error = " Error reading a profile DATA file of XYSigma format";

void Apply_XY_Keys(std::string_view line, Diffraction_Pattern& pattern) {
    struct Key {
        std::string_view Word;
        std::string* Field;
        std::size_t Length;
    } keys[] = {{"TITLE", &pattern.title, Pattern_Title_Length},
                {"Scattering variable:", &pattern.scat_var, Pattern_Kind_Length},
                {"Legend_X", &pattern.legend_x, Pattern_Legend_Length},
                {"Legend_Y", &pattern.legend_y, Pattern_Legend_Length}};
    for (const Key& k : keys) {
        const std::size_t pos = line.find(k.Word);
        if (pos == std::string_view::npos) continue;
        std::string_view rest = line.substr(pos + k.Word.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        Set_Text(*k.Field, rest, k.Length);
    }
}

// How many numbers the line begins with (blanks, tabs and commas separate).
int Leading_Numbers(std::string_view line) {
    int k = 0;
    std::size_t p = 0;
    for (;;) {
        p = line.find_first_not_of(" \t,\r", p);
        if (p == std::string_view::npos) return k;
        const std::size_t e = std::min(line.find_first_of(" \t,\r", p), line.size());
        float v = 0.0f;
        if (!pd::Read_Whole_Number(line.substr(p, e - p), v)) return k;
        ++k;
        p = e;
    }
}

// A line of the record's data: not blank, its first character after leading blanks none of
// "!" and "#".
bool Data_Line(std::string_view line) {
    const std::string_view t = Trimmed(line);
    return !t.empty() && t[0] != '!' && t[0] != '#';
}

// Whether a data line follows (the lines looked at are stepped back over).
bool Data_Follow(Pattern_Reading& r) {
    std::string line;
    int read = 0;
    bool found = false;
    while (!found && pd::Read_Line(r, line) == runtime::IO_OK) {
        ++read;
        found = Data_Line(line);
    }
    pd::Backspace_Lines(r, read, !found);
    return found;
}

// Whether the first line is a point: it begins with two numbers, the next two data lines with
// a number, and their positions run one way. The reading is left anywhere.
bool First_Line_Is_Point(Pattern_Reading& r) {
    std::string line;
    text_points::Position_Run run;
    while (run.points < 3 && pd::Read_Line(r, line) == runtime::IO_OK) {
        if (run.points > 0 && !Data_Line(line)) continue;
        // Written with decimal commas: a point, which the reader then refuses by name.
        if (run.points == 0 && text_points::Decimal_Comma_Point(line)) return true;
        // A later line cut short still begins with its position.
        float x = 0.0f;
        if (Leading_Numbers(line) < (run.points == 0 ? 2 : 1) ||
            runtime::Read_List(line, x) != runtime::IO_OK || !run.Take(x))
            return false;
    }
    return run.points >= 2;
}

// The record's heading without XYDATA: the first line is the title; unless it is a point (a
// file of plain points), the lines after it up to the first that begins with two numbers set
// the keywords they hold or are passed over.
bool Record_Heading(Pattern_Reading& r) {
    pd::Rewind(r);
    const bool first_is_point = First_Line_Is_Point(r);
    pd::Rewind(r);
    std::string line;
    int skipped = 0;
    while (!first_is_point) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, Pattern_Fault::End_Before_Data, XY_Header_Error);
        const std::size_t first = line.find_first_not_of(' ');
        const std::string_view text =
            first == std::string::npos ? std::string_view() : std::string_view(line).substr(first);
        // The first line is the title (read before), whatever it holds.
        if (skipped++ == 0) continue;
        Apply_XY_Keys(text, *r.pattern);
        if (!text.empty() && (text[0] == '!' || text[0] == '#')) continue;
        // Two numbers, one of them damaged, begin a data line written wrong.
        if (!pd::Check_Record(r, text, 2, pn::Record_Words::Heading)) return false;
        float a = 0.0f, b = 0.0f;
        if (Trimmed(text).empty() || runtime::Read_List(text, a, b) != runtime::IO_OK) continue;
        pd::Backspace_Line(r);
        --skipped;
        break;
    }
    Reset_FindFMT(skipped);
    return true;
}

// A column seen as a 1-based vector of its first n values, for the spline routines.
struct Spline_Column {
    float* p;
    int n;
    int size() const { return n; }
    float& operator()(int i) { return p[i - 1]; }
    const float& operator()(int i) const { return p[i - 1]; }
};

// Three reals of an X, Y, sigma line: the items as they stand where they are plain numbers,
// otherwise the line's own read format built by FindFMT. Missing items read as zero. Returns
// the number of plain numbers the line begins with (3 when FindFMT read it), -1 on failure.
// The line is judged with the reading itself: a line of plain numbers read whole, without a
// comma, holds no word to refuse; any other is checked word by word before the format reads
// it, so that a word the record cannot take is refused with its line.
int XY_Sigma_Values(Pattern_Reading& r, std::string_view line, float& x, float& y, float& s) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    std::string_view rest = line, item;
    int k = 0;
    bool plain = true;
    while (k < 3 && pn::Next_Item(rest, item)) {
        if (!pn::Item_Real(item, v[k])) {
            plain = false;
            break;
        }
        ++k;
    }
    if ((!plain || line.find(',') != std::string_view::npos) &&
        !pd::Check_Record(r, line, 3, pn::Record_Words::Numbers))
        return -1;
    if (plain && k >= 1) {
        x = v[0];
        y = v[1];
        s = v[2];
        return k;
    }
    std::string text(line), format;
    pd::FindFMT_On_Line(r, text, "fff", format);
    if (FindFMT_Error_Code != 0) return pd::Fail_Format(r), -1;
    x = y = s = 0.0f;
    const int status = runtime::Read_Formatted(std::string_view(text), format, x, y, s);
    if (status == runtime::IO_Error_Overflow)
        return pd::Fail_At(r, Pattern_Fault::Beyond_Range), -1;
    if (status > 0) return pd::Fail_Intensity_File(r), -1;
    return pd::Require_Finite(r, {x, y, s}) ? 3 : -1;
}

// Whether a data line follows before the end of the file (the lines looked at are consumed).
bool More_Data_Lines(Pattern_Reading& r) {
    std::string line;
    while (pd::Read_Line(r, line) == runtime::IO_OK)
        if (!Trimmed(line).empty() && line[0] != '!' && line[0] != '#') return true;
    return false;
}

// Positions must run one way: increasing, or decreasing through the whole file (then the
// points are turned round afterwards). Equal or turning positions fail at their line.
bool One_Way(Pattern_Reading& r, text_points::Position_Run& run, float x, bool commas) {
    const float previous = run.last;
    if (run.Take(x)) return true;
    return pd::Fail_At(r, {.fault = Pattern_Fault::Positions_Not_Increasing,
                           .x = x,
                           .previous = previous,
                           .commas = commas});
}

// The INTER line: multipliers of positions and of intensities and deviations, the
// interpolation code and its step.
bool Inter_Line(Pattern_Reading& r, std::string_view line) {
    Pattern_File_State& f = r.file;
    // The keyword's five characters, then the two multipliers, the code and the step.
    if (!pd::Check_Numbers(r, line.size() > 5 ? line.substr(5) : "", "ffif")) return false;
    std::string text(line), format, keyword;
    pd::FindFMT_On_Line(r, text, "5ffif", format);
    if (FindFMT_Error_Code != 0) return pd::Fail_Format(r, " Error reading");
    std::int32_t mode = 0;
    const int status = r.for_refinement
                           ? runtime::Read_Formatted(std::string_view(text), format, keyword,
                                                     f.fac_x, f.fac_y, mode, f.interp_step)
                           : runtime::Read_Formatted(std::string_view(text), format,
                                                     runtime::Sized_Text(keyword, 5), f.fac_x,
                                                     f.fac_y, mode, f.interp_step);
    // The record takes what the line gives.
    if (status > 0 && r.for_refinement) return pd::Fail_Format(r);
    f.interp_mode = mode;
    if (f.fac_x <= 0.0f) f.fac_x = 1.0f;
    if (f.fac_y <= 0.0f) f.fac_y = 1.0f;
    pd::List_Formatted(r, "(a,f12.4)", " -> Input X-values multiplied internally by ", f.fac_x);
    pd::List_Formatted(r, "(a,f12.4)", " -> Input Y & Sigma-values multiplied internally by ",
                       f.fac_y);
    return true;
}

// The TEMP line: the sample temperature in columns 5 to 80. The record takes it as its set
// temperature too (0 when it does not read); a refinement needs it read, and it completes the
// heading's record.
bool Temperature_Line(Pattern_Reading& r, std::string_view line) {
    Diffraction_Pattern& p = *r.pattern;
    float t = 0.0f;
    bool read = false;
    if (!pd::Check_Beyond_Columns(r, line, 80) ||
        !pd::Text_Value(r, pd::Columns(line, 5, 80), t, read, r.for_refinement))
        return false;
    if (!r.for_refinement) {
        p.tsample = p.tsetting = read ? t : 0.0f;
        return true;
    }
    if (!read) return pd::Fail_At(r, Pattern_Fault::Unreadable_Temperature_Line);
    p.tsample = t;
    r.bank = 1;
    r.numor = 1;
    if (r.report) r.report->Header_Record(r);
    return true;
}

// The five lines after XYDATA, listed: keywords, the INTER line and the TEMP line. The record's
// data begin after them; a refinement's with the first line that starts with two numbers.
bool XYDATA_Heading(Pattern_Reading& r) {
    pd::List(r, " => Heading of input data file X,Y,sigma");
    pd::List(r, "");
    std::string line;
    for (int k = 1; k <= 5; ++k) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, Pattern_Fault::End_Within_Heading, XY_Header_Error);
        const std::string_view text = pn::Cut(line, 180);
        pd::List(r, " -> " + std::string(Trimmed(pn::Cut(line, 132))));
        Apply_XY_Keys(text, *r.pattern);
        // The INTER line is read whole: its values may stand anywhere after the keyword. The
        // TEMP line is judged past its columns.
        if (pn::Begins(text, "INTER")  ? !Inter_Line(r, line)
            : pn::Begins(text, "TEMP") ? !Temperature_Line(r, line)
                                       : false)
            return false;
    }
    if (!r.for_refinement) return true;
    for (;;) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, Pattern_Fault::End_Before_Data);
        if (!pd::Check_Record(r, line, 2, pn::Record_Words::Heading)) return false;
        float a = 0.0f, b = 0.0f;
        if (runtime::Read_List(line, a, b) == runtime::IO_OK) {
            pd::Backspace_Line(r);
            return true;
        }
    }
}

// The position of a line that begins with two numbers, as a data line of the X,Y,sigma file
// does; false for a blank or comment line and for text.
bool Data_Line_Position(std::string_view line, float& x) {
    if (line.empty() || line[0] == '!' || line[0] == '#') return false;
    std::string_view rest = line, item;
    float y = 0.0f;
    return pn::Next_Item(rest, item) && pn::Item_Real(item, x) && pn::Next_Item(rest, item) &&
           pn::Item_Real(item, y);
}

// The position a line begins with; false for a blank or comment line and for text.
bool Leading_Position(std::string_view line, float& x) {
    if (line.empty() || line[0] == '!' || line[0] == '#') return false;
    std::string_view rest = line, item;
    return pn::Next_Item(rest, item) && pn::Item_Real(item, x);
}

// Whether line `first` of the buffered lines begins the data: it is a data line (or one
// written with decimal commas, which the data loop then refuses by name), and with the next
// two lines that begin with a number (a line cut short is still a line of the data) its
// positions run one way.
bool Data_Begin_Here(const std::vector<std::string>& lines, std::size_t first) {
    if (first >= lines.size()) return false;
    if (text_points::Decimal_Comma_Point(lines[first])) return true;
    float x = 0.0f;
    if (!Data_Line_Position(lines[first], x)) return false;
    text_points::Position_Run run;
    run.Take(x);
    for (std::size_t k = first + 1; k < lines.size() && run.points < 3; ++k) {
        const std::string_view l = lines[k];
        if (Trimmed(l).empty() || l[0] == '!' || l[0] == '#') continue;
        if (!Leading_Position(l, x) || !run.Take(x)) return false;
    }
    return run.points >= 2;
}

// Heading of a file without "XYDATA": the lines before the first one that, with the lines
// after it, reads as data points (at most six lines; six lines of text read as six comments,
// TSAMP taken from them). A file of plain points keeps its first points.
bool Comment_Heading(Pattern_Reading& r, std::string& line) {
    constexpr std::size_t heading_lines = 6, look_after = 3;
    const int first_line = r.line;
    std::vector<std::string> lines{line};
    bool ended = false;
    while (lines.size() < heading_lines + look_after) {
        if (pd::Read_Line(r, line) != runtime::IO_OK) {
            ended = true;
            break;
        }
        lines.push_back(line);
    }
    if (pd::Interrupted(r)) return false;
    std::size_t comments = 0;
    while (comments < heading_lines && !Data_Begin_Here(lines, comments)) ++comments;
    if (comments == heading_lines && lines.size() < heading_lines)
        return pd::Fail_At(r, Pattern_Fault::End_Within_Comments);
    // The lines after the heading are read again as data.
    pd::Backspace_Lines(r, static_cast<int>(lines.size() - comments), ended);

    pd::List(r, " -> No recognizable heading in input data file X,Y,sigma");
    if (comments == heading_lines) {
        pd::List(r, "    First 6 lines are considered as COMMENTS (except for TSAMP keyword)");
    } else {
        pd::List(r, "    First " + std::to_string(comments) +
                        " lines are considered as COMMENTS (except for TSAMP keyword): the data "
                        "begin on line " +
                        std::to_string(comments + 1));
    }
    for (std::size_t k = 0; k < comments; ++k) {
        const int at = first_line + static_cast<int>(k);
        // A comment of numbers, one of them damaged, is a point written wrong.
        if (k > 0 && Data_Line(lines[k])) {
            const pn::Refused_Word refused =
                pn::Record_Word_Refused(lines[k], 3, pn::Record_Words::Heading);
            if (refused) return pd::Fail_Refused(r, refused, at, lines[k]);
        }
        if (lines[k].find("TSAMP") != std::string::npos) {
            const std::string_view after = pn::Text_After(lines[k], "TSAMP");
            const pn::Refused_Word refused = pn::List_Word_Refused(after, "f");
            if (refused) return pd::Fail_Refused(r, refused, at, lines[k]);
            float t = 0.0f;
            r.pattern->tsample = runtime::Read_List(after, t) == runtime::IO_OK ? t : 0.0f;
        }
        pd::List(r, " -> COMMENT: " + std::string(Trimmed(pn::Cut(lines[k], 132))));
    }
    // A file of six comment lines would have lost these points: they are named.
    for (std::size_t k = comments; k < heading_lines && k < lines.size(); ++k)
        if (!Trimmed(lines[k]).empty() && lines[k][0] != '!' && lines[k][0] != '#')
            pd::List(r, " -> DATA, not COMMENT, line " + std::to_string(k + 1) + ": " +
                            std::string(Trimmed(pn::Cut(lines[k], 132))));
    return true;
}

// The interpolation code's constant step: codes 1 and 2 (listed for a refinement) and, for the
// record, any other code but 0.
void Interpolation_Step(Pattern_Reading& r) {
    const Pattern_File_State& f = r.file;
    if (f.interp_mode == 1)
        pd::List_Formatted(r, "(a,f9.5)",
                           " -> Internal interpolation for constant STEP =", f.interp_step);
    else if (f.interp_mode == 2)
        pd::List_Formatted(r, "(a,f9.5)",
                           " -> XY-DATA are supplied with constant STEP =", f.interp_step);
    r.pattern->constant_step =
        f.interp_mode == 1 || f.interp_mode == 2 || (!r.for_refinement && f.interp_mode != 0);
}

// A line of the data and what it gives.
struct XY_Point {
    float x = 0.0f, y = 0.0f, sigma = 0.0f, ycalc = 0.0f;
    int numbers = 0;      // the numbers a refinement's line begins with
    bool commas = false;  // the line holds commas
};
enum class XY_Line { Point, Passed_Over, End, Failed };

// The record's next point, as FindFMT takes it from the file: blank and comment lines passed
// over and counted, the line read by its own format of four reals. A line of zeros after ten
// points, and a last line of one number, end the data.
XY_Line Next_Record_Point(Pattern_Reading& r, int points, XY_Point& pt) {
    std::string data;
    int status = runtime::IO_OK;
    for (;;) {
        status = pd::Read_Line(r, data);
        if (status != runtime::IO_OK) break;
        if (Len_Trim(data) != 0 && data[0] != '!' && data[0] != '#') break;
        Add_FindFMT_Lines(1);
    }
    if (status == runtime::IO_End) {
        // FindFMT counts the end of the file as a line.
        Add_FindFMT_Lines(1);
        return XY_Line::End;
    }
    std::string format;
    // Position, intensity and deviation must be numbers; the calculated value is the format's.
    if (status == runtime::IO_OK && !pd::Check_Record(r, data, 3, pn::Record_Words::Numbers))
        return XY_Line::Failed;
    if (status == runtime::IO_OK) {
        FindFMT(0, data, "ffff", format);
    } else {
        Add_FindFMT_Lines(1);
        data.clear();
    }
    auto at_line = [&r] { return ", line " + std::to_string(r.line); };
    const bool commas = text_points::Decimal_Comma_Point(data);
    if (status != runtime::IO_OK || commas || FindFMT_Error_Code != 0) {
        constexpr std::string_view comma_error =
            " Error in Intensity file: numbers written with decimal commas";
        constexpr std::string_view read_error =
            " Error reading X,Y, Sigma Ycalc in profile DATA file";
        pd::Fail_At(r, commas ? Pattern_Fault::Decimal_Commas : Pattern_Fault::Unreadable_Free_Line,
                    std::string(commas ? comma_error : read_error) + at_line());
        return XY_Line::Failed;
    }
    if (runtime::Read_Formatted(data, format, pt.x, pt.y, pt.sigma, pt.ycalc) > 0) {
        pd::Fail_At(r, Pattern_Fault::Unreadable_Record);
        return XY_Line::Failed;
    }
    // A point needs its intensity: only a line cut at the end of the file is dropped.
    if (Leading_Numbers(data) < 2) {
        if (!Data_Follow(r)) return XY_Line::End;
        pd::Fail_At(r, Pattern_Fault::Too_Few_Numbers,
                    " Error in Intensity file: a line holds fewer than two numbers" + at_line());
        return XY_Line::Failed;
    }
    if (points >= 10 && std::fabs(pt.x) < 1.0e-6f && pt.y < 1.0e-6f && pt.sigma < 1.0e-6f)
        return XY_Line::End;
    return XY_Line::Point;
}

// A refinement's next point: blank and comment lines passed over, every other line a point of
// two or three numbers (a last line of one number is dropped with a warning); points outside
// the resolution file's window, and lines of zeros, are passed over.
XY_Line Next_Observation(Pattern_Reading& r, XY_Point& pt) {
    std::string line;
    int status = pd::Read_Line(r, line);
    while (status == runtime::IO_OK) {
        // Comment and blank lines are passed over, as the free-format line reader does.
        if (!Trimmed(line).empty() && line[0] != '!' && line[0] != '#') break;
        status = pd::Read_Line(r, line);
    }
    if (status == runtime::IO_End) return XY_Line::End;
    if (status != runtime::IO_OK) return pd::Fail_Intensity_File(r), XY_Line::Failed;
    if (text_points::Decimal_Comma_Point(line))
        return pd::Fail_At(r, Pattern_Fault::Decimal_Commas), XY_Line::Failed;
    pt.numbers = XY_Sigma_Values(r, line, pt.x, pt.y, pt.sigma);
    if (pt.numbers < 0) return XY_Line::Failed;
    if (pt.numbers < 2) {
        const int at = r.line;
        if (More_Data_Lines(r))
            return pd::Fail_At(r, Pattern_Fault::Too_Few_Numbers, pd::Instr_Text, at),
                   XY_Line::Failed;
        if (pd::Interrupted(r)) return XY_Line::Failed;
        pd::Warn(r, {.notice = Pattern_Notice::Last_Line_Dropped, .line = at});
        return XY_Line::End;
    }
    const float lo = r.window_min, hi = r.window_max;
    if ((lo > 1.0f && pt.x < lo) || (hi > 1.0f && pt.x > hi)) return XY_Line::Passed_Over;
    if (std::fabs(pt.x) < 1.0e-5f && pt.y < 1.0e-5f && pt.sigma < 1.0e-5f)
        return XY_Line::Passed_Over;
    // The position is checked as stored, multiplied.
    pt.commas = line.find(',') != std::string::npos;
    return XY_Line::Point;
}

// Re-samples the m points read on the constant step of INTER with natural cubic splines of y
// and of var.
bool Resample_On_Constant_Step(Pattern_Reading& r, int m) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const float step = r.file.interp_step;
    if (!(step > 0.0f)) return pd::Fail_Intensity_File(r);
    p.step = step;
    int npts = 0;
    if (!pd::Range_Point_Count(r, c.x(1), step, c.x(m), 1.05f, npts) || !pd::Room(r, npts))
        return false;
    p.npts = npts;
    const Spline_Column x{&c.x(1), m};
    Spline_Column y{&c.y(1), m};
    Spline_Column var{&c.var(1), m};
    std::vector<float> second(static_cast<std::size_t>(m)), work(static_cast<std::size_t>(npts));
    Spline_Column y2{second.data(), m};
    const float x1 = c.x(1);
    auto spline_onto = [&](Spline_Column& values) {
        Clear_Math_Error();
        Setup_Cubic_Spline(x, values, m, 9.9e32f, 9.9e32f, y2);
        if (Math_Error) return pd::Fail_At(r, Pattern_Fault::Resampling_Not_Increasing);
        for (int j = 1; j <= npts; ++j) {
            float v = 1.0f;
            Eval_Cubic_Spline(x, values, y2, m, x1 + static_cast<float>(j - 1) * step, v);
            work[static_cast<std::size_t>(j - 1)] = std::max(v, 1.0f);
        }
        return true;
    };
    if (!spline_onto(y)) return false;
    for (int j = 1; j <= npts; ++j) c.y(j) = work[static_cast<std::size_t>(j - 1)];
    // var's spline runs over the positions read, which are still in x.
    if (!spline_onto(var)) return false;
    for (int j = 1; j <= npts; ++j) c.var(j) = work[static_cast<std::size_t>(j - 1)];
    p.xmin = x1;
    for (int j = 1; j <= npts; ++j) c.x(j) = p.xmin + static_cast<float>(j - 1) * p.step;
    p.xmax = p.xmin + static_cast<float>(npts - 1) * p.step;
    return true;
}

// The record's re-sampling of its n points on the interpolation step (when the grid fits in
// the arrays; else on the mean step), by natural cubic splines of y and of the variances.
void Resample_Record(Pattern_Reading& r, int n) {
    Diffraction_Pattern& p = *r.pattern;
    const int lines = r.columns.capacity;
    const float inter_step = r.file.interp_step;
    int grid =
        inter_step > 0.0f ? static_cast<int>((p.x(n) - p.x(1)) / inter_step + 1.05f) : lines + 1;
    if (grid > lines || grid < 2) {
        grid = n;
    } else {
        p.step = inter_step;
    }
    Array<float, 1> xs(n), ys(n), vs(n), d2y(n), d2v(n);
    for (int i = 1; i <= n; ++i) xs(i) = p.x(i), ys(i) = p.y(i), vs(i) = p.sigma(i);
    Setup_Cubic_Spline(xs, ys, n, 9.9e32f, 9.9e32f, d2y);
    Setup_Cubic_Spline(xs, vs, n, 9.9e32f, 9.9e32f, d2v);
    for (int i = 1; i <= grid; ++i) {
        const float g = xs(1) + static_cast<float>(i - 1) * p.step;
        float yv = 0.0f, vv = 0.0f;
        Eval_Cubic_Spline(xs, ys, d2y, n, g, yv);
        Eval_Cubic_Spline(xs, vs, d2v, n, g, vv);
        p.y(i) = yv;
        p.sigma(i) = std::fabs(vv);
        p.x(i) = g;
    }
    p.npts = grid;
    p.xmax = p.xmin + static_cast<float>(grid - 1) * p.step;
}

// The points taken so far, and their sums: of the variances as read and of variance over
// count; whether every point carried a third number (the file gives standard deviations).
struct XY_Points {
    int n = 0;
    double sum_of_variances = 0.0, ratio = 0.0;
    bool sigma_column = true;
    text_points::Position_Run positions;
};

// A point of the record: multiplied, with its calculated value, a variance below 1e-6 taken as
// 1; positions that do not run one way fail.
bool Take_Record_Point(Pattern_Reading& r, const XY_Point& pt, XY_Points& points) {
    if (!points.positions.Take(pt.x))
        return pd::Fail_At(r, {.fault = Pattern_Fault::Positions_Not_Increasing},
                           " Error in Intensity file: the positions do not increase, line " +
                               std::to_string(r.line));
    Pattern_Columns& c = r.columns;
    const float fac_x = r.file.fac_x, fac_y = r.file.fac_y;
    const int n = ++points.n;
    c.x(n) = pt.x * fac_x;
    c.y(n) = pt.y * fac_y;
    c.ycalc(n) = pt.ycalc * fac_y;
    const float v = (fac_y * pt.sigma) * (fac_y * pt.sigma);
    points.sum_of_variances += v;
    c.var(n) = v < 1.0e-6f ? 1.0f : v;
    return true;
}

// An observation of a refinement: multiplied, its position checked as stored, a count that
// cannot weigh (below 1e-5) taken as one of variance 1, and a variance below 1e-5 as 1.
bool Take_Observation(Pattern_Reading& r, const XY_Point& pt, XY_Points& points) {
    Pattern_Columns& c = r.columns;
    const float fac_x = r.file.fac_x, fac_y = r.file.fac_y;
    const int n = ++points.n;
    points.sigma_column = points.sigma_column && pt.numbers >= 3;
    c.x(n) = fac_x * pt.x;
    if (!One_Way(r, points.positions, c.x(n), pt.commas)) return false;
    float s2 = (fac_y * pt.sigma) * (fac_y * pt.sigma);
    points.sum_of_variances += s2;
    if (s2 < 1.0e-5f) s2 = 1.0f;
    const float yf = fac_y * pt.y;
    if (yf >= 1.0e-5f) {
        c.y(n) = yf;
        c.var(n) = s2;
    } else {
        c.y(n) = 1.0e-5f;
        c.var(n) = 1.0f;
        s2 = 1.0f;
    }
    points.ratio += s2 / std::max(yf, 0.001f);
    return true;
}

// The range of the points, a wholly decreasing scan taken in increasing order; the mean step.
float Order_Points(Pattern_Reading& r, const XY_Points& points) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const int n = points.n;
    if (points.positions.direction < 0) {
        for (int i = 1, j = n; i < j; ++i, --j) {
            std::swap(c.x(i), c.x(j));
            std::swap(c.y(i), c.y(j));
            std::swap(c.var(i), c.var(j));
            if (!r.for_refinement) std::swap(c.ycalc(i), c.ycalc(j));
        }
        pd::List(r,
                 " -> Positions decrease through the X,Y,sigma file: the points are taken in "
                 "reverse order");
    }
    p.npts = n;
    p.xmin = c.x(1);
    p.xmax = c.x(n);
    // A single point has no step.
    return n > 1 ? (c.x(n) - c.x(1)) / static_cast<float>(n - 1) : 0.0f;
}

// The record: a point at least; without a usable column of deviations the variance of a count
// is its magnitude; the re-sampling of the interpolation codes but 0 and 2; the extremes.
bool Finish_Record(Pattern_Reading& r, const XY_Points& points) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const int n = points.n;
    if (n < 1) {
        p.npts = 0;
        return pd::Fail(r, Pattern_Fault::Unreadable_Record,
                        " Error in Intensity file, Number of points negative or zero!");
    }
    p.step = Order_Points(r, points);
    if (points.sum_of_variances < 1.0e-6)
        for (int i = 1; i <= n; ++i) c.var(i) = std::fabs(c.y(i));
    const int code = r.file.interp_mode;
    if (code != 0 && code != 2 && n >= 2) Resample_Record(r, n);
    pd::Set_Extremes(p, c);
    return true;
}

// A refinement's points: two at least; the mean ratio of variance to count, or without
// deviations (a file of two columns) the counts as variances; deviations all zero are the
// caller's to refuse; the re-sampling of any interpolation code but 0.
bool Finish_Observations(Pattern_Reading& r, const XY_Points& points) {
    Pattern_Columns& c = r.columns;
    const int n = points.n;
    if (n < 2) return pd::Fail_Intensity_File(r);
    const float mean_step = Order_Points(r, points);
    if (points.sum_of_variances >= 1.0e-5) {
        r.var_ratio = static_cast<float>(points.ratio / n);
    } else if (points.sigma_column && r.report && !r.report->Take_Zero_Sigmas()) {
        // Standard deviations of zero give no weights; taking the counts as variances, as for
        // a file of two columns, would refine against errors the file does not claim.
        return pd::Refuse(r, Pattern_Fault::Zero_Sigmas,
                          " Every standard deviation of the X,Y,sigma file is zero");
    } else {
        for (int i = 1; i <= n; ++i) c.var(i) = c.y(i);
        r.var_ratio = 1.0f;
    }
    if (r.file.interp_mode != 0) return Resample_On_Constant_Step(r, n);
    r.pattern->step = mean_step;
    return true;
}

}  // namespace

bool Read_XYSigma_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_File_State& f = r.file;
    const bool refining = r.for_refinement;
    f.fac_x = 1.0f;
    f.fac_y = 1.0f;
    f.interp_mode = 0;
    std::string line;
    int lines = 0;
    if (refining) {
        p.constant_step = false;
    } else {
        pd::Zero_Header_Numbers(p);
        p.scat_var.clear();
        // The record is made for as many points as the file has lines.
        while (pd::Read_Line(r, line) == runtime::IO_OK) ++lines;
        if (lines < 1)
            return pd::Fail(r, Pattern_Fault::Empty_File,
                            " Error in Intensity file, Number of points negative or zero!");
        pd::Rewind(r);
    }
    if (pd::Read_Line(r, line) != runtime::IO_OK)
        return pd::Fail_At(r, Pattern_Fault::Empty_File, XY_Header_Error);
    Set_Text(p.title, pn::Cut(line, 180), Pattern_Title_Length);
    if (pn::Begins(line, "XYDATA")) {
        if (!XYDATA_Heading(r)) return false;
    } else if (!(refining ? Comment_Heading(r, line) : Record_Heading(r))) {
        return false;
    }
    Interpolation_Step(r);
    if (!refining && !pd::Reserve(r, lines)) return false;

    XY_Points points;
    // A refinement reads as many lines as its columns take points, the record as many points.
    const int capacity = r.columns.capacity;
    for (int l = 1; refining ? l <= capacity : points.n < capacity; ++l) {
        XY_Point pt;
        const XY_Line got = refining ? Next_Observation(r, pt) : Next_Record_Point(r, points.n, pt);
        if (got == XY_Line::Failed) return false;
        if (got == XY_Line::End) break;
        if (got == XY_Line::Passed_Over) continue;
        if (!(refining ? Take_Observation(r, pt, points) : Take_Record_Point(r, pt, points)))
            return false;
    }
    return refining ? Finish_Observations(r, points) : Finish_Record(r, points);
}

void Read_XYSigma_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_XYSigma_Pattern);
}

}  // namespace quarnel
