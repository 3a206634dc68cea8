#include "engine/data/pattern_uxd.h"

#include <array>
#include <string>

#include "engine/data/pattern_common.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace pattern_io;

namespace {

constexpr std::string_view UXD_Error =
    " Error on Socabim UXD Intensity file, check your instr parameter! ";

struct UXD_Layout {
    bool angle_column = false;
    bool counts_per_second = false;
    char separator = ' ';
    int separators = 0;
};

struct Data_Keyword {
    std::string_view key;
    bool angle_column;
    bool counts_per_second;
};

constexpr std::array<Data_Keyword, 4> Data_Keywords{{{"_COUNTS", false, false},
                                                     {"_CPS", false, false},
                                                     {"_2THETACOUNTS", true, false},
                                                     {"_2THETACPS", true, true}}};

// The value after the first "=" of the line; false when that text is empty. A value must be
// one number filling its text, else the run stops naming the file, the line and the keyword.
bool keyword_value(std::string_view line, std::string_view keyword, float& value) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    return Header_Value(keyword, line.substr(eq + 1), value);
}

// The header up to the data keyword; returns the step time.
UXD_Layout read_header(int n, float& step_time, bool& step_time_given, int& declared) {
    auto& pb = Pattern_Block;
    std::string line;
    for (;;) {
        if (Read_Data_Line(line) != rt::IO_OK) Stop_At_Data_Line(UXD_Error);
        if (line.size() > 132) line.resize(132);
        if (line.find("TSAMP") != std::string::npos) {
            float t = 0.0f;
            if (rt::Read_List(Text_After(line, "TSAMP"), t) != rt::IO_OK)
                Stop_At_Data_Line(UXD_Error);
            pb.Sample_Temperature(n) = t;
        }
        List("    " + std::string(quarnel::Trimmed(line)));
        for (const Data_Keyword& d : Data_Keywords) {
            if (!Begins(line, d.key)) continue;
            if (line.find('=') != std::string::npos && Read_Data_Line(line) != rt::IO_OK)
                Stop_At_Data_Line(UXD_Error);
            UXD_Layout layout;
            layout.angle_column = d.angle_column;
            layout.counts_per_second = d.counts_per_second;
            return layout;
        }
        float value = 0.0f;
        if (Begins(line, "_2THETA") || Begins(line, "_START")) {
            if (keyword_value(line, Begins(line, "_START") ? "_START" : "_2THETA", value))
                pb.Thmin(n) = value;
        } else if (Begins(line, "_STEPSIZE")) {
            if (keyword_value(line, "_STEPSIZE", value)) {
                Require_Positive_Step("_STEPSIZE", value);
                pb.Step(n) = value;
            }
        } else if (Begins(line, "_STEPTIME")) {
            if (keyword_value(line, "_STEPTIME", value)) {
                step_time = value;
                step_time_given = true;
            }
        } else if (Begins(line, "_STEPCOUNT")) {
            if (keyword_value(line, "_STEPCOUNT", value)) {
                if (!(value >= -2.0e9f && value <= 2.0e9f) ||
                    value != static_cast<float>(static_cast<int>(value)))
                    Stop_At_Data_Line(" => The value of _STEPCOUNT is not a whole number");
                pb.NPTS(n) = static_cast<int>(value);
                declared = pb.NPTS(n);
                Check_Point_Count(pb.NPTS(n));
            }
        }
    }
}

// Stores one intensity; the data block may not run past the pattern's points.
void store(int n, int& m, float value) {
    Check_Point_Count(m + 1);
    Point_Arrays.Y(++m, n) = value;
}

// Blank-separated line, read whole: false when the data end here (the line adds nothing then).
bool read_blank_separated(int n, std::string_view line, bool angle_column, int& m) {
    const int count = Count_Line_Items(line);
    float v = 0.0f;
    std::string_view rest = line, item;
    for (int k = 0; k < count; ++k)
        if (!Next_Item(rest, item) || !Item_Real(item, v)) return false;
    rest = line;
    for (int k = 0; k < count; ++k) {
        Next_Item(rest, item);
        Item_Real(item, v);
        if (k > 0 || !angle_column) store(n, m, v);
    }
    return true;
}

bool read_field(std::string_view field, float& value) {
    std::string_view rest = field, item;
    return Next_Item(rest, item) && Item_Real(item, value);
}

// Separated line: false when a field cannot be read (the intensities before it are kept).
bool read_separated(int n, std::string_view line, const UXD_Layout& layout, int& m) {
    std::string_view rest = line;
    float v = 0.0f;
    if (layout.angle_column) {
        const std::size_t at = rest.find(layout.separator);
        if (!read_field(rest.substr(0, at), v)) return false;
        rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
    }
    for (int k = 0; k < layout.separators; ++k) {
        const std::size_t at = rest.find(layout.separator);
        if (at == std::string_view::npos) break;
        if (!read_field(rest.substr(0, at), v)) return false;
        store(n, m, v);
        rest.remove_prefix(at + 1);
    }
    if (!read_field(rest, v)) return false;
    store(n, m, v);
    return true;
}

// The data block ended on a line that is not data. Blank lines up to the end of the file are
// a normal end; anything else is named with the count read, and a further range of the file
// (its data keyword) is named too. The lines looked at are stepped back over: a next pattern
// that names the same file reads on from the line that ended the data.
bool report_early_end(std::string& line, int m, int declared) {
    const int at = Data_Line_Number;
    bool more = !quarnel::Trimmed(line).empty();
    int further_range = 0, read = 0, status = 0;
    while ((status = Read_Data_Line(line)) == rt::IO_OK) {
        ++read;
        if (!quarnel::Trimmed(line).empty()) more = true;
        for (const Data_Keyword& d : Data_Keywords)
            if (further_range == 0 && Begins(line, d.key)) further_range = Data_Line_Number;
    }
    Backspace_Data_Lines(read, status == rt::IO_End);
    if (!more) return false;
    std::string text = " => UXD data end at line " + std::to_string(at) + ": " + std::to_string(m) +
                       " intensities read";
    if (declared >= 0) text += ", _STEPCOUNT=" + std::to_string(declared) + " declared";
    if (further_range > 0)
        text += "; a further range begins at line " + std::to_string(further_range) +
                " and is not part of this pattern";
    Warn_At_Data_Line(text, at);
    return true;
}

}  // namespace

int Count_Line_Items(std::string_view line) {
    const std::string_view t = quarnel::Trimmed(Left_Adjusted(line));
    if (t.size() < 2) return 1;
    int count = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] != ' ' && t[i - 1] == ' ') ++count;
    return count;
}

void Read_UXD_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    List("");
    List(" => Reading intensity in a UXD file, the heading of the file is written below:");
    List("");
    float step_time = 0.0f;
    bool step_time_given = false;
    int declared = -1;
    UXD_Layout layout = read_header(n, step_time, step_time_given, declared);
    if (layout.counts_per_second && !step_time_given) Stop_At_Data_Line(UXD_Error);

    std::string line;
    if (Read_Data_Line(line) != rt::IO_OK) Stop_At_Data_Line(UXD_Error);
    for (const char c : {'\t', ';', ','}) {
        if (line.find(c) == std::string::npos) continue;
        layout.separator = c;
        for (const char d : line) layout.separators += d == c ? 1 : 0;
        break;
    }
    Backspace_Data_Line();

    int m = 0, last_data_line = Data_Line_Number;
    bool warned = false;
    while (Read_Data_Line(line) == rt::IO_OK) {
        if (line.size() > 132) line.resize(132);
        const bool go_on = layout.separator == ' '
                               ? read_blank_separated(n, line, layout.angle_column, m)
                               : read_separated(n, line, layout, m);
        if (!go_on) {
            warned = report_early_end(line, m, declared);
            break;
        }
        last_data_line = Data_Line_Number;
    }
    if (!warned && declared >= 0 && m != declared)
        Warn_At_Data_Line(" => UXD data: " + std::to_string(m) + " intensities read, _STEPCOUNT=" +
                              std::to_string(declared) + " declared",
                          last_data_line);
    pb.NPTS(n) = m;
    pb.Thmax(n) = pb.Thmin(n) + static_cast<float>(m - 1) * pb.Step(n);
    if (layout.counts_per_second)
        for (int i = 1; i <= m; ++i) pa.Y(i, n) *= step_time;
    for (int i = 1; i <= m; ++i) pa.VAR(i, n) = pa.Y(i, n) <= 1.0e-5f ? 1.0f : pa.Y(i, n);
}

}  // namespace engine
