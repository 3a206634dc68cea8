#include "engine/data/pattern_panalytical.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_uxd.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "patterns/xml_elements.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace pattern_io;

namespace {

// The format's message, the data file and the line (the line last read by default), then the
// stop.
[[noreturn]] void stop_with(std::string_view message, int line = -1) {
    Write_Message(message);
    Name_Data_Line(line);
    Show_Stop_Warning(" Program interrupted", 1);
    throw Run_Stop(" Program interrupted");
}

// Columns first..last of the line (1-based, inclusive); empty when they do not exist.
std::string_view columns(std::string_view line, int first, int last) {
    if (first < 1 || last < first || static_cast<std::size_t>(first) > line.size()) return {};
    return line.substr(static_cast<std::size_t>(first - 1),
                       static_cast<std::size_t>(last - first + 1));
}

int last_nonblank(std::string_view line) {
    return quarnel::Len_Trim(line);
}

// A free-format value of the text; false (and the value unchanged) when it cannot be read.
template <class T>
bool value_of(std::string_view text, T& value) {
    T v{};
    if (rt::Read_List(text, v) != rt::IO_OK) return false;
    value = v;
    return true;
}

// A header value that places the points: passed over when it cannot be read at all, but a
// number followed by more ("0,0200", read as 0 by a free-format read) stops the run naming the
// file, the line and the keyword.
template <class T>
bool header_value_of(std::string_view keyword, std::string_view text, T& value) {
    T v{};
    if (rt::Read_List(text, v) != rt::IO_OK) return false;
    float whole = 0.0f;
    if (!Whole_Number(text, whole) || static_cast<float>(v) != whole)
        Stop_At_Data_Line(" => The value of " + std::string(keyword) +
                          " is not one number: " + std::string(quarnel::Trimmed(text)));
    value = v;
    return true;
}

void list_real(std::string_view label, std::string_view format, std::string_view text) {
    float v = 0.0f;
    if (value_of(text, v)) List(rt::Format_Text(format, label, v));
}

// VAR = Y where Y > 1e-5, 1 elsewhere.
void set_variances(int n) {
    auto& pa = Point_Arrays;
    for (int i = 1; i <= Pattern_Block.NPTS(n); ++i)
        pa.VAR(i, n) = pa.Y(i, n) > 1.0e-5f ? pa.Y(i, n) : 1.0f;
}

void set_point_count(int n, int count) {
    Check_Point_Count(count);
    Pattern_Block.NPTS(n) = count;
}

void read_jcp_data_block(int n, std::string& line) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const int npts = pb.NPTS(n);
    // Without "## NPOINTS=" the count is the control file's: the block may not run past it.
    Check_Point_Count(npts);
    for (int j = 1; j == 1 || 5 * (j - 1) + 1 <= npts; ++j) {
        if (Read_Data_Line(line) != rt::IO_OK)
            stop_with(" Error reading a profile JCP-DATA file: end of file!");
        const int k = 5 * (j - 1) + 1;
        float x = 0.0f, y[5] = {};
        bool ok = Field_Real(line, 1, 9, 3, x);
        for (int m = 0; m < 5 && ok; ++m) ok = Field_Real(line, 11 + 11 * m, 11, 3, y[m]);
        if (!ok)
            Stop_At_Data_Line(" Error reading a profile JCP-DATA file: a data line cannot be read");
        for (int m = 0; m < 5 && k + m <= npts; ++m) {
            pa.TXV(k + m, n) = x + static_cast<float>(m) * pb.Step(n);
            pa.Y(k + m, n) = y[m];
        }
    }
}

// The rest of the data file as one text, so that an element is found whatever lines its text
// runs over and a message names its line.
quarnel::xml::Text read_rest_of_file() {
    quarnel::xml::Text xml;
    xml.first_line = Data_Line_Number + 1;
    std::string line;
    while (Read_Data_Line(line) == rt::IO_OK) xml.Add_Line(line);
    return xml;
}

}  // namespace

void Read_JCP_Data(int n) {
    auto& pb = Pattern_Block;
    List("");
    List(" => Reading a profile DATA file in format: PANalytical-JCP");
    pb.Constant_Step(n) = 0;
    std::string line;
    for (;;) {
        if (Read_Data_Line(line) != rt::IO_OK)
            stop_with(" Error reading a profile JCP-DATA file: end of file!");
        if (line.size() > 132) line.resize(132);
        const int L = last_nonblank(line);
        if (Begins(line, "## END=")) break;
        if (Begins(line, "## TITLE=")) {
            List(" -> Title: " + std::string(quarnel::Trimmed(columns(line, 10, 132))));
        } else if (Begins(line, "##$WAVELENGTH ALPHA1=")) {
            list_real(" -> K-Alpha1 wavelength: ", "(a,f10.5)", columns(line, 22, L));
        } else if (Begins(line, "##$WAVELENGTH ALPHA2=")) {
            list_real(" -> K-Alpha2 wavelength: ", "(a,f10.5)", columns(line, 22, L));
        } else if (Begins(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
            list_real(" -> Ratio K-Alpha2/K-Alpha1: ", "(a,f10.5)", columns(line, 34, L));
        } else if (Begins(line, "## FIRSTX=")) {
            if (header_value_of("## FIRSTX=", columns(line, 11, L), pb.Thmin(n)))
                List_Formatted("(a,f10.5)", " -> Initial angle: ", pb.Thmin(n));
        } else if (Begins(line, "## LASTX= ")) {
            if (header_value_of("## LASTX=", columns(line, 11, L), pb.Thmax(n)))
                List_Formatted("(a,f10.5)", " -> Final   angle: ", pb.Thmax(n));
        } else if (Begins(line, "## DELTAX=")) {
            if (header_value_of("## DELTAX=", columns(line, 11, L), pb.Step(n))) {
                Require_Positive_Step("## DELTAX=", pb.Step(n));
                List_Formatted("(a,f10.6)", " -> Scan step size: ", pb.Step(n));
            }
        } else if (Begins(line, "## NPOINTS=")) {
            std::int32_t npts = 0;
            if (header_value_of("## NPOINTS=", columns(line, 12, L), npts)) {
                set_point_count(n, npts);
                List_Formatted("(a,i5)", " -> No. of points: ", npts);
            }
        } else if (Begins(line, "## XYDATA= X++<Y..Y>")) {
            read_jcp_data_block(n, line);
        }
    }
    set_variances(n);
}

void Read_UDF_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    List("");
    List(" => Reading a profile DATA file in format: PANalytical-UDF");
    pb.Constant_Step(n) = 1;
    std::string line;
    for (;;) {
        if (Read_Data_Line(line) != rt::IO_OK)
            stop_with(" Error reading a profile UDF-DATA file: end of file!");
        if (line.size() > 132) line.resize(132);
        const int L = last_nonblank(line);
        if (Begins(line, "RawScan")) break;
        if (Begins(line, "SampleIdent,")) {
            List(" -> Sample Identification: " +
                 std::string(quarnel::Trimmed(columns(line, 13, 132))));
        } else if (Begins(line, "LabdaAlpha1,")) {
            list_real(" -> K-Alpha1 wavelength: ", "(a,f10.5)", columns(line, 23, L - 2));
        } else if (Begins(line, "LabdaAlpha2,")) {
            list_real(" -> K-Alpha2 wavelength: ", "(a,f10.5)", columns(line, 23, L - 2));
        } else if (Begins(line, "RatioAlpha21,")) {
            list_real(" -> Ratio K-Alpha2/K-Alpha1: ", "(a,f10.5)", columns(line, 14, L - 2));
        } else if (Begins(line, "DataAngleRange,")) {
            const std::string_view text = columns(line, 16, L - 2);
            const std::size_t comma = text.find(',');
            header_value_of("DataAngleRange,", text.substr(0, comma), pb.Thmin(n));
            if (comma != std::string_view::npos)
                header_value_of("DataAngleRange,", text.substr(comma + 1), pb.Thmax(n));
            List(rt::Format_Text("(a,2f10.5)", " -> Data angle range: ", pb.Thmin(n), pb.Thmax(n)));
        } else if (Begins(line, "ScanStepSize,")) {
            header_value_of("ScanStepSize,", columns(line, 14, L - 2), pb.Step(n));
            Require_Positive_Step("ScanStepSize,", pb.Step(n));
            List_Formatted("(a,f10.6)", " -> Scan step size: ", pb.Step(n));
            const int npts = Range_Point_Count(pb.Thmin(n), pb.Step(n), pb.Thmax(n), 1.2f);
            set_point_count(n, npts);
            List_Formatted("(a,i5)", " -> No. of points: ", npts);
        }
    }
    const int npts = pb.NPTS(n);
    Check_Point_Count(npts);
    for (int first = 1; first <= npts; first += 8) {
        const int count = std::min(8, npts - first + 1);
        // The data block must hold every point: a short or damaged block would leave old values.
        if (Read_Data_Line(line) != rt::IO_OK)
            Stop_At_Data_Line(" Error reading a profile UDF-DATA file: end of file!");
        for (int j = 0; j < count; ++j)
            if (!Field_Real(line, 9 * j + 1, 8, 0, pa.Y(first + j, n)))
                Stop_At_Data_Line(
                    " Error reading a profile UDF-DATA file: a data line cannot be read");
    }
    for (int i = 1; i <= npts; ++i)
        pa.TXV(i, n) = pb.Thmin(n) + static_cast<float>(i - 1) * pb.Step(n);
    set_variances(n);
}

void Read_Xcelerator_CSV_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    List("");
    List(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
    pb.Constant_Step(n) = 0;
    std::string line;
    for (;;) {
        if (Read_Data_Line(line) != rt::IO_OK)
            stop_with(" Error reading a profile CSV-DATA file: end of file!");
        if (line.size() > 132) line.resize(132);
        const int L = last_nonblank(line);
        if (Begins(line, "[Scan points]")) break;
        if (Begins(line, "Title 1")) {
            List(" -> Title of data file: " + std::string(quarnel::Trimmed(columns(line, 8, 132))));
        } else if (Begins(line, "K-Alpha1 wavelength")) {
            list_real(" -> K-Alpha1 wavelength: ", "(a,f10.5)", columns(line, 21, L));
        } else if (Begins(line, "K-Alpha2 wavelength")) {
            list_real(" -> K-Alpha2 wavelength: ", "(a,f10.5)", columns(line, 21, L));
        } else if (Begins(line, "Ratio K-Alpha2/K-Alpha1")) {
            list_real(" -> Ratio K-Alpha2/K-Alpha1: ", "(a,f10.5)", columns(line, 25, L));
        } else if (Begins(line, "Data angle range")) {
            float a = 0.0f, b = 0.0f;
            if (rt::Read_List(columns(line, 18, L), a, b) != rt::IO_OK)
                Stop_At_Data_Line(" Error reading a profile CSV-DATA file: data angle range");
            pb.Thmin(n) = a;
            pb.Thmax(n) = b;
            List(rt::Format_Text("(a,2f10.5)", " -> Data angle range: ", a, b));
        } else if (Begins(line, "Scan step size")) {
            if (value_of(columns(line, 16, L), pb.Step(n)))
                List_Formatted("(a,f10.6)", " -> Scan step size: ", pb.Step(n));
        } else if (Begins(line, "No. of points")) {
            std::int32_t npts = 0;
            if (header_value_of("No. of points", columns(line, 15, L), npts)) {
                set_point_count(n, npts);
                List_Formatted("(a,i5)", " -> No. of points: ", npts);
            }
        }
    }
    int read = 0;
    Check_Point_Count(pb.NPTS(n));
    if (Read_Data_Line(line) == rt::IO_OK) {
        const int npts = pb.NPTS(n);
        while (read < npts && Read_Data_Line(line) == rt::IO_OK) {
            float x = 0.0f, y = 0.0f;
            const std::size_t comma = line.find(',');
            const bool ok = comma != std::string::npos
                                ? value_of(std::string_view(line).substr(0, comma), x) &&
                                      value_of(std::string_view(line).substr(comma + 1), y)
                                : rt::Read_List(line, x, y) == rt::IO_OK;
            if (!ok) break;
            ++read;
            pa.TXV(read, n) = x;
            pa.Y(read, n) = y;
        }
    }
    pb.NPTS(n) = read;
    set_variances(n);
}

void Read_XRDML_Data(int n) {
    namespace xml = quarnel::xml;
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const xml::Text file = read_rest_of_file();
    const std::string_view text = file.text;
    // A file of several scans: the first is read, and the listing says so.
    std::size_t scope_begin = 0, scope_end = text.size();
    const int scans = xml::Count_Elements(text, "scan");
    if (scans > 0) {
        const xml::Element scan = xml::Find_Element(text, "scan", 0, text.size());
        scope_begin = scan.tag_end;
        if (scan.Closed()) scope_end = scan.content_end;
        if (scans > 1)
            Warn_At_Data_Line(
                " => The XRDML file holds " + std::to_string(scans) + " scans: the first is read",
                file.Line_Of(scan.start));
    }
    xml::Element positions;
    for (std::size_t from = scope_begin;; from = positions.tag_end) {
        positions = xml::Find_Element(text, "positions", from, scope_end);
        if (!positions.Found())
            stop_with(
                " Error reading a profile XRDML-DATA file: <positions axis=\"2Theta\"> string "
                "not found!",
                file.Line_Of(scope_begin));
        if (positions.Attribute("axis") == "2Theta") break;
    }
    const std::size_t positions_end = positions.Closed() ? positions.content_end : scope_end;
    auto position = [&](std::string_view name, float& value) {
        const xml::Element e = xml::Find_Element(text, name, positions.tag_end, positions_end);
        const std::string tag = "<" + std::string(name) + ">";
        if (!e.Found())
            stop_with(" Error reading a profile XRDML-DATA file: " + tag + " string not found!",
                      file.Line_Of(positions.start));
        if (!Whole_Number(e.Content(text), value))
            stop_with(" Error reading a profile XRDML-DATA file: the value of " + tag +
                          " is not one number: " + std::string(quarnel::Trimmed(e.Content(text))),
                      file.Line_Of(e.start));
    };
    position("startPosition", pb.Thmin(n));
    position("endPosition", pb.Thmax(n));
    // The intensities: <intensities> in older files, <counts> in newer ones.
    xml::Element data = xml::Find_Element(text, "intensities", scope_begin, scope_end);
    const xml::Element counts = xml::Find_Element(text, "counts", scope_begin, scope_end);
    if (!data.Found() || (counts.Found() && counts.start < data.start)) data = counts;
    if (!data.Found())
        stop_with(
            " Error reading a profile XRDML-DATA file: <intensities unit=\"counts\"> string not "
            "found!",
            file.Line_Of(scope_begin));
    const std::string_view values = data.Content(text);
    int npts = 0;
    std::string_view rest = values, item;
    while (xml::Next_Item(rest, item)) ++npts;
    if (!data.Closed() || npts == 0)
        stop_with(" Error reading a profile XRDML-DATA file: error reading the intensities",
                  file.Line_Of(data.start));
    set_point_count(n, npts);
    rest = values;
    for (int i = 1; i <= npts; ++i) {
        xml::Next_Item(rest, item);
        if (!Item_Real(item, pa.Y(i, n)))
            stop_with(" Error reading a profile XRDML-DATA file: error reading the intensities",
                      file.Line_Of(static_cast<std::size_t>(item.data() - text.data())));
    }
    if (npts < 2) Stop_Bad_Intensity_File();
    pb.Step(n) = (pb.Thmax(n) - pb.Thmin(n)) / static_cast<float>(npts - 1);
    for (int i = 1; i <= npts; ++i)
        pa.TXV(i, n) = pb.Thmin(n) + static_cast<float>(i - 1) * pb.Step(n);
    set_variances(n);
}

}  // namespace engine
