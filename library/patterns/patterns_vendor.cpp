// Readers of laboratory X-ray exports: PANalytical CSV and UDF, JCAMP-DX and XRDML.
#include <cmath>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"
#include "patterns/xml_elements.h"

namespace quarnel {

namespace pd = patterns_detail;

namespace {

bool Read_Cut(int unit, std::string& line, std::size_t length) {
    if (runtime::Read_Line(unit, line) != runtime::IO_OK) return false;
    if (line.size() > length) line.resize(length);
    return true;
}

// Columns first..L of the line, L its last non-blank column less `drop`.
std::string_view Value_Text(std::string_view line, std::size_t first, std::size_t drop = 0) {
    const std::size_t last = static_cast<std::size_t>(Len_Trim(line));
    if (last < drop) return {};
    return pd::Columns(line, first, last - drop);
}

void Finish_Absolute(Diffraction_Pattern& pattern) {
    for (int i = 1; i <= pattern.npts; ++i) pattern.sigma(i) = std::fabs(pattern.y(i));
    pd::Set_Extremes(pattern);
}

}  // namespace

void Read_CSV_Pattern(int unit, Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    pd::Zero_Header_Numbers(pattern);
    pattern.constant_step = false;
    constexpr std::string_view eof = " Error reading a profile CSV-DATA file: end of file";
    std::string line;
    for (;;) {
        if (!Read_Cut(unit, line, 180)) return DiffPattern_Error_State.Set(eof);
        if (line.starts_with("[Scan points]")) break;
        if (line.starts_with("Title 1")) {
            Set_Text(pattern.title, pd::Columns(line, 8, 180), Pattern_Title_Length);
        } else if (line.starts_with("K-Alpha1 wavelength")) {
            pd::Read_Number(Value_Text(line, 21), pattern.wavelengths(1));
        } else if (line.starts_with("K-Alpha2 wavelength")) {
            pd::Read_Number(Value_Text(line, 21), pattern.wavelengths(2));
        } else if (line.starts_with("Ratio K-Alpha2/K-Alpha1")) {
            pd::Read_Number(Value_Text(line, 25), pattern.wavelengths(3));
        } else if (line.starts_with("Data angle range")) {
            runtime::Read_List(Value_Text(line, 18), pattern.xmin, pattern.xmax);
        } else if (line.starts_with("Scan step size")) {
            pd::Read_Number(Value_Text(line, 16), pattern.step);
        } else if (line.starts_with("No. of points")) {
            pd::Read_Number(Value_Text(line, 15), pattern.npts);
        }
    }
    if (!Read_Cut(unit, line, 180)) return DiffPattern_Error_State.Set(eof);
    if (pattern.npts < 1)
        return DiffPattern_Error_State.Set(
            " Error in (Csv)Intensity file, Number of points negative or zero!");
    Allocate_Pattern_Arrays(pattern);
    if (DiffPattern_Error) return;
    const int room = pattern.npts;
    int n = 0;
    while (n < room && Read_Cut(unit, line, 180)) {
        float x = 0.0f, y = 0.0f;
        const std::size_t comma = line.find(',');
        bool ok = false;
        if (comma != std::string::npos)
            ok = pd::Read_Number(std::string_view(line).substr(0, comma), x) &&
                 pd::Read_Number(std::string_view(line).substr(comma + 1), y);
        else
            ok = runtime::Read_List(line, x, y) == runtime::IO_OK && !Trimmed(line).empty();
        if (!ok) break;
        ++n;
        pattern.x(n) = x;
        pattern.y(n) = y;
    }
    pattern.npts = n;
    Finish_Absolute(pattern);
}

void Read_UDF_Pattern(int unit, Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    pd::Zero_Header_Numbers(pattern);
    pattern.constant_step = true;
    constexpr std::string_view eof = " Error reading a profile UDF-DATA file: end of file";
    std::string line;
    bool first = true;
    for (;;) {
        if (!Read_Cut(unit, line, 132)) return DiffPattern_Error_State.Set(eof);
        if (first) Set_Text(pattern.title, line, Pattern_Title_Length);
        first = false;
        if (line.starts_with("RawScan")) break;
        if (line.starts_with("LabdaAlpha1,")) {
            pd::Read_Number(Value_Text(line, 23, 2), pattern.wavelengths(1));
        } else if (line.starts_with("LabdaAlpha2,")) {
            pd::Read_Number(Value_Text(line, 23, 2), pattern.wavelengths(2));
        } else if (line.starts_with("RatioAlpha21,")) {
            pd::Read_Number(Value_Text(line, 14, 2), pattern.wavelengths(3));
        } else if (line.starts_with("DataAngleRange,")) {
            const std::string_view text = Value_Text(line, 16, 2);
            const std::size_t comma = text.find(',');
            pd::Read_Number(text.substr(0, comma), pattern.xmin);
            if (comma != std::string_view::npos)
                pd::Read_Number(text.substr(comma + 1), pattern.xmax);
        } else if (line.starts_with("ScanStepSize,")) {
            pd::Read_Number(Value_Text(line, 14, 2), pattern.step);
            if (pattern.step <= 0.0f) return DiffPattern_Error_State.Set(eof);
            pattern.npts = static_cast<int>((pattern.xmax - pattern.xmin) / pattern.step + 1.2f);
            if (pattern.npts < 1) return DiffPattern_Error_State.Set(eof);
        }
    }
    if (pattern.npts < 1) return DiffPattern_Error_State.Set(eof);
    Allocate_Pattern_Arrays(pattern);
    if (DiffPattern_Error) return;
    const int n = pattern.npts;
    for (int i = 1; i <= n; i += 8) {
        if (!Read_Cut(unit, line, 132)) return DiffPattern_Error_State.Set(eof);
        for (int k = 0; k < 8 && i + k <= n; ++k) {
            float v = 0.0f;
            if (!pd::Read_Fixed_Field(line, static_cast<std::size_t>(9 * k), 8, v))
                return DiffPattern_Error_State.Set(eof);
            pattern.y(i + k) = v;
        }
    }
    for (int i = 1; i <= n; ++i)
        pattern.x(i) = pattern.xmin + static_cast<float>(i - 1) * pattern.step;
    Finish_Absolute(pattern);
}

void Read_JCAMP_Pattern(int unit, Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    pd::Zero_Header_Numbers(pattern);
    pattern.constant_step = false;
    constexpr std::string_view fail = " Error reading a profile JCP-DATA file: end of file";
    std::string line;
    bool first = true, table = false;
    for (;;) {
        if (!Read_Cut(unit, line, 132)) return DiffPattern_Error_State.Set(fail);
        if (first) Set_Text(pattern.title, line, Pattern_Title_Length);
        first = false;
        if (line.starts_with("## END=")) break;
        bool ok = true;
        if (line.starts_with("##$WAVELENGTH ALPHA1=")) {
            ok = pd::Read_Number(Value_Text(line, 22), pattern.wavelengths(1));
        } else if (line.starts_with("##$WAVELENGTH ALPHA2=")) {
            ok = pd::Read_Number(Value_Text(line, 22), pattern.wavelengths(2));
        } else if (line.starts_with("##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
            ok = pd::Read_Number(Value_Text(line, 34), pattern.wavelengths(3));
        } else if (line.starts_with("## FIRSTX=")) {
            ok = pd::Read_Number(Value_Text(line, 11), pattern.xmin);
        } else if (line.starts_with("## LASTX= ")) {
            ok = pd::Read_Number(Value_Text(line, 11), pattern.xmax);
        } else if (line.starts_with("## DELTAX=")) {
            ok = pd::Read_Number(Value_Text(line, 11), pattern.step);
        } else if (line.starts_with("## NPOINTS=")) {
            int n = 0;
            ok = pd::Read_Number(Value_Text(line, 12), n) && n >= 1;
            if (ok) pattern.npts = n;
        } else if (line.starts_with("## XYDATA= X++<Y..Y>")) {
            if (pattern.npts < 1) return DiffPattern_Error_State.Set(fail);
            Allocate_Pattern_Arrays(pattern);
            if (DiffPattern_Error) return;
            table = true;
            for (int i = 1; i <= pattern.npts; i += 5) {
                if (!Read_Cut(unit, line, 132)) return DiffPattern_Error_State.Set(fail);
                float x0 = 0.0f;
                if (!pd::Read_Fixed_Field(line, 0, 9, x0)) return DiffPattern_Error_State.Set(fail);
                for (int j = 0; j < 5; ++j) {
                    float v = 0.0f;
                    const std::size_t start = 10 + 11 * static_cast<std::size_t>(j);
                    if (!pd::Read_Fixed_Field(line, start, 11, v))
                        return DiffPattern_Error_State.Set(fail);
                    // A field without a decimal point has three implied decimals.
                    const std::string_view field = pd::Columns(line, start + 1, start + 11);
                    if (field.find('.') == std::string_view::npos &&
                        field.find_first_of("eEdD") == std::string_view::npos)
                        v /= 1000.0f;
                    if (i + j > pattern.npts) continue;
                    pattern.y(i + j) = v;
                    pattern.x(i + j) = x0 + static_cast<float>(j) * pattern.step;
                }
            }
        }
        if (!ok) return DiffPattern_Error_State.Set(fail);
    }
    // Without a data table nothing was allocated: there is no pattern to report.
    if (!table)
        return DiffPattern_Error_State.Set(
            " Error reading a profile JCP-DATA file: no "
            "## XYDATA= X++<Y..Y> table before ## END=");
    Finish_Absolute(pattern);
}

void Read_XRDML_Pattern(int unit, Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    pd::Zero_Header_Numbers(pattern);
    // The file as one text: elements are found by name, whatever their namespace prefix, the
    // order of their attributes and the lines their text runs over.
    xml::Text file;
    std::string line;
    while (runtime::Read_Line(unit, line) == runtime::IO_OK) file.Add_Line(line);
    const std::string_view text = file.text;
    auto fail = [&](std::string_view what, std::size_t at) {
        DiffPattern_Error_State.Set(
            " Error reading a profile XRDML-DATA file: " + std::string(what) + ", line " +
            std::to_string(file.Line_Of(at)));
    };
    // One number filling the element's text, which may stand on lines of its own.
    auto value_of = [&](const xml::Element& e, float& v) {
        std::string_view rest = e.Content(text), item, more;
        return e.Closed() && xml::Next_Item(rest, item) && !xml::Next_Item(rest, more) &&
               pd::Read_Whole_Number(item, v);
    };
    struct Wavelength {
        std::string_view name;
        int slot;
    };
    for (const Wavelength w : {Wavelength{"kAlpha1", 1}, Wavelength{"kAlpha2", 2},
                               Wavelength{"kBeta", 4}, Wavelength{"ratioKAlpha2KAlpha1", 3}}) {
        const xml::Element e = xml::Find_Element(text, w.name, 0, text.size());
        if (!e.Found()) return fail("<" + std::string(w.name) + "> not found", text.size());
        if (!value_of(e, pattern.wavelengths(w.slot)))
            return fail("<" + std::string(w.name) + "> is not one number", e.start);
    }
    // Of several scans the first is read.
    std::size_t begin = 0, end = text.size();
    const xml::Element scan = xml::Find_Element(text, "scan", 0, text.size());
    if (scan.Found()) {
        begin = scan.tag_end;
        if (scan.Closed()) end = scan.content_end;
    }
    xml::Element positions;
    for (std::size_t from = begin;; from = positions.tag_end) {
        positions = xml::Find_Element(text, "positions", from, end);
        if (!positions.Found()) return fail("<positions axis=\"2Theta\"> not found", begin);
        if (positions.Attribute("axis") == "2Theta") break;
    }
    const std::size_t positions_end = positions.Closed() ? positions.content_end : end;
    const xml::Element first =
        xml::Find_Element(text, "startPosition", positions.tag_end, positions_end);
    const xml::Element last =
        xml::Find_Element(text, "endPosition", positions.tag_end, positions_end);
    if (!first.Found() || !last.Found())
        return fail("<startPosition> or <endPosition> not found", positions.start);
    if (!value_of(first, pattern.xmin))
        return fail("<startPosition> is not one number", first.start);
    if (!value_of(last, pattern.xmax)) return fail("<endPosition> is not one number", last.start);
    // <intensities> in older files, <counts> in newer ones.
    xml::Element data = xml::Find_Element(text, "intensities", begin, end);
    const xml::Element counts = xml::Find_Element(text, "counts", begin, end);
    if (!data.Found() || (counts.Found() && counts.start < data.start)) data = counts;
    if (!data.Found()) return fail("<intensities> not found", begin);
    const std::string_view values = data.Content(text);
    int count = 0;
    std::string_view rest = values, item;
    while (xml::Next_Item(rest, item)) ++count;
    if (!data.Closed() || count == 0) return fail("no intensities", data.start);
    Allocate_Pattern_Arrays(pattern, count);
    if (DiffPattern_Error) return;
    pattern.step = count > 1 ? (pattern.xmax - pattern.xmin) / static_cast<float>(count - 1) : 0.0f;
    rest = values;
    for (int i = 1; i <= count; ++i) {
        xml::Next_Item(rest, item);
        float v = 0.0f;
        if (!pd::Read_Whole_Number(item, v))
            return fail("an intensity is not a number",
                        static_cast<std::size_t>(item.data() - text.data()));
        pattern.y(i) = v;
    }
    for (int i = 1; i <= count; ++i)
        pattern.x(i) = pattern.xmin + static_cast<float>(i - 1) * pattern.step;
    Finish_Absolute(pattern);
}

}  // namespace quarnel
