// Readers of laboratory X-ray exports: PANalytical CSV and UDF, JCAMP-DX and XRDML.
#include <cmath>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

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
    constexpr std::string_view fail = " Error reading a profile XRDML-DATA file: end of file";
    // The intensities of a scan stand on one line, however long: a line is never cut, since a
    // cut line would lose points without a word.
    constexpr std::size_t buffer = std::string::npos;
    std::string line;
    auto value_of = [&](std::string_view open, std::string_view close, float& v) {
        const std::size_t a = line.find(open);
        if (a == std::string::npos) return false;
        const std::size_t b = line.find(close, a + open.size());
        if (b != std::string::npos)
            pd::Read_Number(std::string_view(line).substr(a + open.size(), b - a - open.size()), v);
        return true;
    };
    auto next = [&] { return Read_Cut(unit, line, buffer); };
    // Four wavelength lines in a row.
    for (bool done = false; !done;) {
        if (!next()) return DiffPattern_Error_State.Set(fail);
        if (!value_of("<kAlpha1 unit=\"Angstrom\">", "</kAlpha1>", pattern.wavelengths(1)))
            continue;
        if (!next()) return DiffPattern_Error_State.Set(fail);
        if (!value_of("<kAlpha2 unit=\"Angstrom\">", "</kAlpha2>", pattern.wavelengths(2)))
            continue;
        if (!next()) return DiffPattern_Error_State.Set(fail);
        if (!value_of("<kBeta unit=\"Angstrom\">", "</kBeta>", pattern.wavelengths(4))) continue;
        if (!next()) return DiffPattern_Error_State.Set(fail);
        if (!value_of("<ratioKAlpha2KAlpha1>", "</ratioKAlpha2KAlpha1>", pattern.wavelengths(3)))
            continue;
        done = true;
    }
    auto until = [&](std::string_view tag) {
        while (next())
            if (line.find(tag) != std::string::npos) return true;
        return false;
    };
    if (!until("<positions axis=\"2Theta\" unit=\"deg\">"))
        return DiffPattern_Error_State.Set(fail);
    if (!until("<startPosition>")) return DiffPattern_Error_State.Set(fail);
    value_of("<startPosition>", "</startPosition>", pattern.xmin);
    if (!until("<endPosition>")) return DiffPattern_Error_State.Set(fail);
    value_of("<endPosition>", "</endPosition>", pattern.xmax);
    constexpr std::string_view open = "<intensities unit=\"counts\">";
    if (!until(open)) return DiffPattern_Error_State.Set(fail);
    const std::size_t a = line.find(open) + open.size();
    const std::size_t b = line.find("</intensities>", a);
    std::string_view text =
        b == std::string::npos ? std::string_view() : std::string_view(line).substr(a, b - a);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    text = Trimmed(text);
    int count = 1;
    for (std::size_t k = 1; k < text.size(); ++k) count += text[k] != ' ' && text[k - 1] == ' ';
    Allocate_Pattern_Arrays(pattern, count);
    if (DiffPattern_Error) return;
    pattern.step = count > 1 ? (pattern.xmax - pattern.xmin) / static_cast<float>(count - 1) : 0.0f;
    std::size_t p = 0;
    for (int i = 1; i <= count; ++i) {
        const std::size_t s = text.find_first_not_of(' ', p);
        if (s == std::string_view::npos) return DiffPattern_Error_State.Set(fail);
        const std::size_t e = std::min(text.find(' ', s), text.size());
        float v = 0.0f;
        if (!pd::Read_Whole_Number(text.substr(s, e - s), v))
            return DiffPattern_Error_State.Set(fail);
        pattern.y(i) = v;
        p = e;
    }
    for (int i = 1; i <= count; ++i)
        pattern.x(i) = pattern.xmin + static_cast<float>(i - 1) * pattern.step;
    Finish_Absolute(pattern);
}

}  // namespace quarnel
