// Readers of laboratory X-ray exports: PANalytical CSV and UDF, JCAMP-DX and XRDML, into the
// pattern record and into a caller's columns.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"
#include "patterns/patterns_detail.h"
#include "patterns/xml_elements.h"

namespace quarnel {

namespace pd = patterns_detail;

namespace {}  // namespace

void Read_CSV_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_CSV_Pattern);
}

void Read_UDF_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_UDF_Pattern);
}

void Read_JCAMP_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_JCAMP_Pattern);
}

void Read_XRDML_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_XRDML_Pattern);
}

// ---------------------------------------------------------------------------------------------
// The same exports read into a caller's columns, for a refinement: the values that
// place the points must read as whole numbers, each failure names its line, and variances are
// the counts above zero (1 elsewhere).

namespace {

namespace pn = pattern_numbers;

// Columns first..last of the line (1-based, inclusive); empty when they do not exist.
std::string_view Line_Columns(std::string_view line, int first, int last) {
    if (first < 1 || last < first || static_cast<std::size_t>(first) > line.size()) return {};
    return line.substr(static_cast<std::size_t>(first - 1),
                       static_cast<std::size_t>(last - first + 1));
}

// A header value that places the points: passed over when it holds no number (`given` false),
// but a damaged number fails, and so does a number followed by more (a value with its unit),
// naming the line and the keyword.
template <class T>
bool Header_Value_Of(Pattern_Reading& r, std::string_view keyword, std::string_view text, T& value,
                     bool* given = nullptr) {
    if (given) *given = false;
    T v{};
    bool read = false;
    if (!pd::Text_Value(r, text, v, read)) return false;
    if (!read) return true;
    float whole = 0.0f;
    if (!pn::Whole_Number(text, whole) || static_cast<float>(v) != whole)
        return pd::Fail_At(r, {.fault = Pattern_Fault::Value_Not_Number,
                               .word = std::string(keyword),
                               .text = std::string(Trimmed(text))});
    value = v;
    if (given) *given = true;
    return true;
}

// A value the header gives for the listing alone (or, for the record, `kept`): passed over
// when it holds no number; a damaged number fails.
bool List_Real(Pattern_Reading& r, std::string_view label, std::string_view format,
               std::string_view text, float* kept = nullptr) {
    float v = 0.0f;
    bool read = false;
    if (!pd::Text_Value(r, text, v, read)) return false;
    if (!read) return true;
    if (kept) *kept = v;
    pd::List(r, runtime::Format_Text(format, label, v));
    return true;
}

// The variances of a laboratory scan: the counts (for a refinement, those of 1e-5 or less weigh
// as one of variance 1; the record keeps their magnitudes), then the extremes.
void Lab_Variances(Pattern_Reading& r) {
    Pattern_Columns& c = r.columns;
    const bool weigh_one = r.for_refinement;
    for (int i = 1; i <= r.pattern->npts; ++i)
        c.var(i) = !weigh_one ? std::fabs(c.y(i)) : c.y(i) > 1.0e-5f ? c.y(i) : 1.0f;
    pd::Set_Extremes(*r.pattern, c);
}

// The points read of a laboratory scan, with their variances and extremes.
bool Lab_Points(Pattern_Reading& r, int count) {
    r.pattern->npts = count;
    Lab_Variances(r);
    return true;
}

// A count of points that the header gives (`what`, the line last read): for the record, bounded
// by what the rest of the file can hold before it sizes anything.
bool Point_Count(Pattern_Reading& r, int count, std::string_view what = {}) {
    if (!pd::Room(r, count)) return false;
    if (!what.empty() && !pd::Points_Within_Text(r, count, what)) return false;
    r.pattern->npts = count;
    return true;
}

bool JCP_Data_Block(Pattern_Reading& r, std::string& line) {
    const Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const bool refining = r.for_refinement;
    constexpr std::string_view fail = " Error reading a profile JCP-DATA file: end of file";
    const int npts = p.npts;
    // Without "## NPOINTS=" the count is the caller's: the block may not run past it.
    if (!refining && npts < 1) return pd::Fail(r, fail);
    if (!pd::Reserve(r, npts)) return false;
    for (int j = 1; j == 1 || 5 * (j - 1) + 1 <= npts; ++j) {
        if (!refining && 5 * (j - 1) + 1 > npts) break;
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Export_Ends_Early, .word = "JCP"}, fail);
        const int k = 5 * (j - 1) + 1;
        // The five intensities end at column 65: a sixth, or one running on past it, would be
        // lost. A comment ($$) may follow.
        if (!pd::Check_Beyond_Columns(r, line, 65, {}, "$$")) return false;
        float x = 0.0f, y[5] = {};
        if (refining) {
            bool ok = pn::Field_Real(line, 1, 9, 3, x);
            for (int m = 0; m < 5 && ok; ++m) ok = pn::Field_Real(line, 11 + 11 * m, 11, 3, y[m]);
            if (!ok)
                return pd::Fail_At(r,
                                   {.fault = Pattern_Fault::Unreadable_Export_Line, .word = "JCP"});
        } else {
            if (line.size() > 132) line.resize(132);
            if (!pd::Read_Fixed_Field(line, 0, 9, x)) return pd::Fail(r, fail);
            for (int m = 0; m < 5; ++m) {
                const std::size_t start = 10 + 11 * static_cast<std::size_t>(m);
                if (!pd::Read_Fixed_Field(line, start, 11, y[m])) return pd::Fail(r, fail);
                // A field without a decimal point has three implied decimals.
                const std::string_view field = pd::Columns(line, start + 1, start + 11);
                if (field.find('.') == std::string_view::npos &&
                    field.find_first_of("eEdD") == std::string_view::npos)
                    y[m] /= 1000.0f;
            }
        }
        for (int m = 0; m < 5 && k + m <= npts; ++m) {
            c.y(k + m) = y[m];
            c.x(k + m) = x + static_cast<float>(m) * p.step;
        }
    }
    return true;
}

}  // namespace

bool Read_JCAMP_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    const bool refining = r.for_refinement;
    constexpr std::string_view fail = " Error reading a profile JCP-DATA file: end of file";
    // A value the record needs to read; a refinement's must be whole and is passed over when it
    // does not read at all.
    auto header_value = [&](std::string_view keyword, std::string_view text, auto& value,
                            bool& given) {
        if (refining) return Header_Value_Of(r, keyword, text, value, &given);
        return pd::Text_Value(r, text, value, given, true) && (given || pd::Fail(r, fail));
    };
    auto wavelength = [&](int slot, std::string_view label, std::string_view text) {
        if (refining) return List_Real(r, label, "(a,f10.5)", text);
        bool read = false;
        return pd::Text_Value(r, text, p.wavelengths(slot), read, true) &&
               (read || pd::Fail(r, fail));
    };
    pd::List(r, "");
    pd::List(r, " => Reading a profile DATA file in format: PANalytical-JCP");
    if (!refining) pd::Zero_Header_Numbers(p);
    p.constant_step = false;
    std::string line;
    bool first = true, table = false;
    for (;;) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Export_Ends_Early, .word = "JCP"}, fail);
        if (first) Set_Text(p.title, line, Pattern_Title_Length);
        first = false;
        const int L = Len_Trim(line);
        if (pn::Begins(line, "## END=")) break;
        bool given = false;
        if (pn::Begins(line, "## TITLE=")) {
            pd::List(r, " -> Title: " + std::string(Trimmed(Line_Columns(line, 10, 132))));
        } else if (pn::Begins(line, "##$WAVELENGTH ALPHA1=")) {
            if (!wavelength(1, " -> K-Alpha1 wavelength: ", Line_Columns(line, 22, L)))
                return false;
        } else if (pn::Begins(line, "##$WAVELENGTH ALPHA2=")) {
            if (!wavelength(2, " -> K-Alpha2 wavelength: ", Line_Columns(line, 22, L)))
                return false;
        } else if (pn::Begins(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
            if (!wavelength(3, " -> Ratio K-Alpha2/K-Alpha1: ", Line_Columns(line, 34, L)))
                return false;
        } else if (pn::Begins(line, "## FIRSTX=")) {
            if (!header_value("## FIRSTX=", Line_Columns(line, 11, L), p.xmin, given)) return false;
            if (given) pd::List_Formatted(r, "(a,f10.5)", " -> Initial angle: ", p.xmin);
        } else if (pn::Begins(line, "## LASTX= ")) {
            if (!header_value("## LASTX=", Line_Columns(line, 11, L), p.xmax, given)) return false;
            if (given) pd::List_Formatted(r, "(a,f10.5)", " -> Final   angle: ", p.xmax);
        } else if (pn::Begins(line, "## DELTAX=")) {
            if (!header_value("## DELTAX=", Line_Columns(line, 11, L), p.step, given)) return false;
            if (given && refining) {
                if (!pd::Require_Positive_Step(r, "## DELTAX=", p.step)) return false;
                pd::List_Formatted(r, "(a,f10.6)", " -> Scan step size: ", p.step);
            }
        } else if (pn::Begins(line, "## NPOINTS=")) {
            std::int32_t npts = 0;
            if (!header_value("## NPOINTS=", Line_Columns(line, 12, L), npts, given)) return false;
            if (!refining && npts < 1) return pd::Fail(r, fail);
            if (given) {
                if (!Point_Count(r, npts, "## NPOINTS=")) return false;
                pd::List_Formatted(r, "(a,i5)", " -> No. of points: ", npts);
            }
        } else if (pn::Begins(line, "## XYDATA= X++<Y..Y>")) {
            if (!JCP_Data_Block(r, line)) return false;
            table = true;
        }
    }
    // Without a data table nothing was allocated: there is no pattern to report.
    if (!refining && !table)
        return pd::Fail(r,
                        " Error reading a profile JCP-DATA file: no ## XYDATA= X++<Y..Y> table "
                        "before ## END=");
    Lab_Variances(r);
    return true;
}

bool Read_UDF_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const bool refining = r.for_refinement;
    constexpr std::string_view eof = " Error reading a profile UDF-DATA file: end of file";
    // A value the record passes over when it does not read; a refinement's must be whole.
    auto header_value = [&](std::string_view keyword, std::string_view text, float& value) {
        if (refining) return Header_Value_Of(r, keyword, text, value);
        bool read = false;
        return pd::Text_Value(r, text, value, read);
    };
    auto wavelength = [&](int slot, std::string_view label, std::string_view text) {
        return List_Real(r, label, "(a,f10.5)", text, refining ? nullptr : &p.wavelengths(slot));
    };
    pd::List(r, "");
    pd::List(r, " => Reading a profile DATA file in format: PANalytical-UDF");
    if (!refining) pd::Zero_Header_Numbers(p);
    p.constant_step = true;
    std::string line;
    bool first = true;
    for (;;) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Export_Ends_Early, .word = "UDF"}, eof);
        if (first) Set_Text(p.title, line, Pattern_Title_Length);
        first = false;
        const int L = Len_Trim(line);
        if (pn::Begins(line, "RawScan")) break;
        if (pn::Begins(line, "SampleIdent,")) {
            pd::List(r, " -> Sample Identification: " +
                            std::string(Trimmed(Line_Columns(line, 13, 132))));
        } else if (pn::Begins(line, "LabdaAlpha1,")) {
            if (!wavelength(1, " -> K-Alpha1 wavelength: ", Line_Columns(line, 23, L - 2)))
                return false;
        } else if (pn::Begins(line, "LabdaAlpha2,")) {
            if (!wavelength(2, " -> K-Alpha2 wavelength: ", Line_Columns(line, 23, L - 2)))
                return false;
        } else if (pn::Begins(line, "RatioAlpha21,")) {
            if (!wavelength(3, " -> Ratio K-Alpha2/K-Alpha1: ", Line_Columns(line, 14, L - 2)))
                return false;
        } else if (pn::Begins(line, "DataAngleRange,")) {
            const std::string_view text = Line_Columns(line, 16, L - 2);
            const std::size_t comma = text.find(',');
            if (!header_value("DataAngleRange,", text.substr(0, comma), p.xmin)) return false;
            if (comma != std::string_view::npos &&
                !header_value("DataAngleRange,", text.substr(comma + 1), p.xmax))
                return false;
            pd::List(r,
                     runtime::Format_Text("(a,2f10.5)", " -> Data angle range: ", p.xmin, p.xmax));
        } else if (pn::Begins(line, "ScanStepSize,")) {
            if (!header_value("ScanStepSize,", Line_Columns(line, 14, L - 2), p.step)) return false;
            if (!refining) {
                if (p.step <= 0.0f) return pd::Fail(r, eof);
                const float q = (p.xmax - p.xmin) / p.step + 1.2f;
                if (!pd::Points_Within_Text(r, q, "scan range")) return false;
                p.npts = q > 0.0f ? static_cast<int>(q) : 0;
                if (p.npts < 1) return pd::Fail(r, eof);
                continue;
            }
            if (!pd::Require_Positive_Step(r, "ScanStepSize,", p.step)) return false;
            pd::List_Formatted(r, "(a,f10.6)", " -> Scan step size: ", p.step);
            int npts = 0;
            if (!pd::Range_Point_Count(r, p.xmin, p.step, p.xmax, 1.2f, npts) ||
                !Point_Count(r, npts))
                return false;
            pd::List_Formatted(r, "(a,i5)", " -> No. of points: ", npts);
        }
    }
    const int npts = p.npts;
    if (!refining && npts < 1) return pd::Fail(r, eof);
    if (!pd::Reserve(r, npts)) return false;
    for (int from = 1; from <= npts; from += 8) {
        const int count = std::min(8, npts - from + 1);
        // The data block must hold every point: a short or damaged block would leave old values.
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Export_Block_Ends_Early, .word = "UDF"},
                               eof);
        // The eight intensities end at column 71: a ninth, or one running on past it, would be
        // lost; the format's closing comma and slash may follow.
        if (!pd::Check_Beyond_Columns(r, line, 71, ",/")) return false;
        for (int j = 0; j < count; ++j)
            if (!pd::Field(r, line, 9 * j + 1, 8, 0, c.y(from + j)))
                return pd::Fail_At(
                    r, {.fault = Pattern_Fault::Unreadable_Export_Line, .word = "UDF"}, eof);
    }
    for (int i = 1; i <= npts; ++i) c.x(i) = p.xmin + static_cast<float>(i - 1) * p.step;
    Lab_Variances(r);
    return true;
}

bool Read_CSV_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const bool refining = r.for_refinement;
    constexpr std::string_view eof = " Error reading a profile CSV-DATA file: end of file";
    auto wavelength = [&](int slot, std::string_view label, std::string_view text) {
        return List_Real(r, label, "(a,f10.5)", text, refining ? nullptr : &p.wavelengths(slot));
    };
    pd::List(r, "");
    pd::List(r, " => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
    if (!refining) pd::Zero_Header_Numbers(p);
    p.constant_step = false;
    std::string line;
    for (;;) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Export_Ends_Early, .word = "CSV"}, eof);
        // A heading line is read whole: a value cut at a width would read as another.
        const int L = Len_Trim(line);
        if (pn::Begins(line, "[Scan points]")) break;
        bool given = false;
        if (pn::Begins(line, "Title 1")) {
            Set_Text(p.title, pd::Columns(line, 8, 180), Pattern_Title_Length);
            pd::List(r,
                     " -> Title of data file: " + std::string(Trimmed(Line_Columns(line, 8, 132))));
        } else if (pn::Begins(line, "K-Alpha1 wavelength")) {
            if (!wavelength(1, " -> K-Alpha1 wavelength: ", Line_Columns(line, 21, L)))
                return false;
        } else if (pn::Begins(line, "K-Alpha2 wavelength")) {
            if (!wavelength(2, " -> K-Alpha2 wavelength: ", Line_Columns(line, 21, L)))
                return false;
        } else if (pn::Begins(line, "Ratio K-Alpha2/K-Alpha1")) {
            if (!wavelength(3, " -> Ratio K-Alpha2/K-Alpha1: ", Line_Columns(line, 25, L)))
                return false;
        } else if (pn::Begins(line, "Data angle range")) {
            if (!pd::Check_List(r, Line_Columns(line, 18, L), "ff", refining)) return false;
            if (!refining) {
                runtime::Read_List(Line_Columns(line, 18, L), p.xmin, p.xmax);
                continue;
            }
            float a = 0.0f, b = 0.0f;
            if (runtime::Read_List(Line_Columns(line, 18, L), a, b) != runtime::IO_OK)
                return pd::Fail_At(r, Pattern_Fault::Unreadable_Angle_Range);
            p.xmin = a;
            p.xmax = b;
            pd::List(r, runtime::Format_Text("(a,2f10.5)", " -> Data angle range: ", a, b));
        } else if (pn::Begins(line, "Scan step size")) {
            if (!pd::Text_Value(r, Line_Columns(line, 16, L), p.step, given)) return false;
            if (given) pd::List_Formatted(r, "(a,f10.6)", " -> Scan step size: ", p.step);
        } else if (pn::Begins(line, "No. of points")) {
            if (!refining) {
                if (!pd::Text_Value(r, Line_Columns(line, 15, L), p.npts, given)) return false;
                if (given && !pd::Points_Within_Text(r, p.npts, "No. of points")) return false;
                continue;
            }
            std::int32_t npts = 0;
            if (!Header_Value_Of(r, "No. of points", Line_Columns(line, 15, L), npts, &given))
                return false;
            if (given) {
                if (!Point_Count(r, npts)) return false;
                pd::List_Formatted(r, "(a,i5)", " -> No. of points: ", npts);
            }
        }
    }
    int read = 0;
    const int npts = p.npts;
    if (refining) {
        if (!pd::Room(r, npts)) return false;
        // The line after "[Scan points]" names the columns.
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return !pd::Interrupted(r) && Lab_Points(r, 0);
    } else {
        if (pd::Read_Line(r, line) != runtime::IO_OK) return pd::Fail(r, eof);
        if (npts < 1)
            return pd::Fail(r, " Error in (Csv)Intensity file, Number of points negative or zero!");
        if (!pd::Reserve(r, npts)) return false;
    }
    while (read < npts && pd::Read_Line(r, line) == runtime::IO_OK) {
        float x = 0.0f, y = 0.0f;
        const std::size_t comma = line.find(',');
        // A line of text ends the data; a damaged number fails.
        bool ok = false;
        if (comma != std::string::npos) {
            // Commas separate the columns: the intensity is the second, whatever follows it.
            const std::string_view after = std::string_view(line).substr(comma + 1);
            bool got_x = false, got_y = false;
            if (!pd::Text_Value(r, std::string_view(line).substr(0, comma), x, got_x) ||
                !pd::Text_Value(r, after.substr(0, after.find(',')), y, got_y))
                return false;
            ok = got_x && got_y;
        } else {
            if (!pd::Check_Record(r, line, 2, pn::Record_Words::Data)) return false;
            ok = runtime::Read_List(line, x, y) == runtime::IO_OK &&
                 (refining || !Trimmed(line).empty());
        }
        if (!ok) break;
        ++read;
        c.x(read) = x;
        c.y(read) = y;
    }
    if (pd::Interrupted(r)) return false;
    return Lab_Points(r, read);
}

bool Read_XRDML_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const bool refining = r.for_refinement;
    if (!refining) pd::Zero_Header_Numbers(p);
    // The rest of the file as one text, so that an element is found whatever its namespace
    // prefix, the order of its attributes and the lines its text runs over, and a failure
    // names its line.
    xml::Text file;
    file.first_line = r.line + 1;
    std::string line;
    while (pd::Read_Line(r, line) == runtime::IO_OK) file.Add_Line(line);
    if (pd::Interrupted(r)) return false;
    const std::string_view text = file.text;
    // The failure at the line of an offset of the text; the module's text says what and where.
    auto fail = [&](Pattern_Read_Failure failure, std::string_view what, std::size_t at) {
        const int line = file.Line_Of(at);
        return pd::Fail_At(r, std::move(failure),
                           " Error reading a profile XRDML-DATA file: " + std::string(what) +
                               ", line " + std::to_string(line),
                           line);
    };
    auto missing = [](std::string_view name) {
        return Pattern_Read_Failure{.fault = Pattern_Fault::Element_Not_Found,
                                    .word = std::string(name)};
    };
    auto not_number = [&](std::string_view name, const xml::Element& e) {
        return Pattern_Read_Failure{.fault = Pattern_Fault::Element_Not_Number,
                                    .word = std::string(name),
                                    .text = std::string(Trimmed(e.Content(text)))};
    };
    const Pattern_Read_Failure unreadable{.fault = Pattern_Fault::Unreadable_Intensities};
    // A word of the text that is no number, refused at its line.
    auto refuse = [&](std::string_view word) {
        const std::size_t at = static_cast<std::size_t>(word.data() - text.data());
        const int line = file.Line_Of(at);
        const std::size_t begin =
            text.rfind('\n', at) == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
        const std::size_t end = std::min(text.find('\n', at), text.size());
        return pd::Fail_Refused(r, pn::Refused_As(word, false), line,
                                text.substr(begin, end - begin));
    };
    // One number filling the element's text, which may stand on lines of its own; a single
    // word there that is no number is refused.
    auto value_of = [&](const xml::Element& e, float& v, bool& refused) {
        refused = false;
        std::string_view rest = e.Content(text), item, more;
        if (!e.Closed() || !xml::Next_Item(rest, item) || xml::Next_Item(rest, more)) return false;
        if (pd::Read_Whole_Number(item, v)) return true;
        refused = true;
        return refuse(item);
    };
    if (!refining) {
        struct Wavelength {
            std::string_view name;
            int slot;
        };
        for (const Wavelength w : {Wavelength{"kAlpha1", 1}, Wavelength{"kAlpha2", 2},
                                   Wavelength{"kBeta", 4}, Wavelength{"ratioKAlpha2KAlpha1", 3}}) {
            const xml::Element e = xml::Find_Element(text, w.name, 0, text.size());
            const std::string tag = "<" + std::string(w.name) + ">";
            if (!e.Found()) return fail(missing(w.name), tag + " not found", text.size());
            bool refused = false;
            if (!value_of(e, p.wavelengths(w.slot), refused))
                return !refused && fail(not_number(w.name, e), tag + " is not one number", e.start);
        }
    }
    // A file of several scans: the first is read, and the listing says so.
    std::size_t scope_begin = 0, scope_end = text.size();
    const int scans = refining ? xml::Count_Elements(text, "scan") : 0;
    const xml::Element scan = xml::Find_Element(text, "scan", 0, text.size());
    if (scan.Found()) {
        scope_begin = scan.tag_end;
        if (scan.Closed()) scope_end = scan.content_end;
        if (scans > 1)
            pd::Warn(r, {.notice = Pattern_Notice::Several_Scans,
                         .line = file.Line_Of(scan.start),
                         .count = scans});
    }
    xml::Element positions;
    for (std::size_t from = scope_begin;; from = positions.tag_end) {
        positions = xml::Find_Element(text, "positions", from, scope_end);
        if (!positions.Found())
            return fail(missing("positions"), "<positions axis=\"2Theta\"> not found", scope_begin);
        if (positions.Attribute("axis") == "2Theta") break;
    }
    const std::size_t positions_end = positions.Closed() ? positions.content_end : scope_end;
    const xml::Element start =
        xml::Find_Element(text, "startPosition", positions.tag_end, positions_end);
    const xml::Element end =
        xml::Find_Element(text, "endPosition", positions.tag_end, positions_end);
    for (const auto& [e, name, value] :
         {std::tuple{&start, "startPosition", &p.xmin}, std::tuple{&end, "endPosition", &p.xmax}}) {
        const std::string tag = "<" + std::string(name) + ">";
        if (!e->Found() || (!refining && !(start.Found() && end.Found())))
            return fail(missing(name), "<startPosition> or <endPosition> not found",
                        positions.start);
        bool refused = false;
        if (!value_of(*e, *value, refused))
            return !refused && fail(not_number(name, *e), tag + " is not one number", e->start);
    }
    // The intensities: <intensities> in older files, <counts> in newer ones.
    xml::Element data = xml::Find_Element(text, "intensities", scope_begin, scope_end);
    const xml::Element counts = xml::Find_Element(text, "counts", scope_begin, scope_end);
    if (!data.Found() || (counts.Found() && counts.start < data.start)) data = counts;
    if (!data.Found()) return fail(missing("intensities"), "<intensities> not found", scope_begin);
    const std::string_view values = data.Content(text);
    int npts = 0;
    std::string_view rest = values, item;
    while (xml::Next_Item(rest, item)) ++npts;
    if (!data.Closed() || npts == 0) return fail(unreadable, "no intensities", data.start);
    if (!Point_Count(r, npts) || !pd::Reserve(r, npts)) return false;
    p.step = npts > 1 ? (p.xmax - p.xmin) / static_cast<float>(npts - 1) : 0.0f;
    rest = values;
    for (int i = 1; i <= npts; ++i) {
        xml::Next_Item(rest, item);
        float v = 0.0f;
        if (!pd::Read_Whole_Number(item, v)) return refuse(item);
        c.y(i) = v;
    }
    if (refining && npts < 2) return pd::Fail_Intensity_File(r);
    for (int i = 1; i <= npts; ++i) c.x(i) = p.xmin + static_cast<float>(i - 1) * p.step;
    Lab_Variances(r);
    return true;
}

}  // namespace quarnel
