// The pattern record, its allocation and release, and the reading of a pattern file by mode.
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;

void Clear_DiffPattern_Error() {
    DiffPattern_Error_State.Clear();
}

void Allocate_Pattern_Arrays(Diffraction_Pattern& pattern, std::optional<int> n) {
    if (n) pattern.npts = *n;
    const int size = pattern.npts;
    if (size <= 0) {
        DiffPattern_Error_State.Set(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
        return;
    }
    pattern.y.resize(size);
    pattern.y_given = pattern.y_allocated = true;
    pattern.ycalc.resize(size);
    pattern.ycalc_given = pattern.ycalc_allocated = true;
    pattern.bgr.resize(size);
    pattern.bgr_given = pattern.bgr_allocated = true;
    pattern.x.resize(size);
    pattern.x_allocated = true;
    pattern.sigma.resize(size);
    pattern.sigma_given = pattern.sigma_allocated = true;
    pattern.istat.resize(size);
    pattern.istat.fill(1);
    pattern.istat_allocated = true;
    pattern.nd.resize(size);
}

void Release_Pattern_Arrays(Diffraction_Pattern& pattern, std::string_view mode) {
    const std::string m(Trimmed(Upper_Case(mode)));
    auto release_ycalc = [&] {
        pattern.ycalc.release();
        pattern.ycalc_given = pattern.ycalc_allocated = false;
    };
    auto release_bgr = [&] {
        pattern.bgr.release();
        pattern.bgr_given = pattern.bgr_allocated = false;
    };
    auto release_sigma = [&] {
        pattern.sigma.release();
        pattern.sigma_given = pattern.sigma_allocated = false;
    };
    auto release_istat = [&] {
        pattern.istat.release();
        pattern.istat_allocated = false;
    };
    if (m == "DATA") {
        release_ycalc(), release_bgr(), release_sigma(), release_istat();
    } else if (m == "DATAS") {
        release_ycalc(), release_bgr(), release_istat();
    } else if (m == "RIETV") {
        release_istat();
    } else if (m == "GRAPH") {
        release_ycalc(), release_bgr();
    }
}

namespace {

enum class Reader {
    Free,
    M3T,
    NLS,
    B73,
    K7R,
    K7R_Old,
    DMC,
    UXD,
    XYSigma,
    GSAS,
    GSAS_TOF,
    Panalytical,
    Time_Variable
};

struct Mode_Row {
    std::string_view Mode;
    Reader Kind;
    std::string_view Label;
    std::string_view Data_Kind;
};

constexpr Mode_Row Mode_Table[] = {
    {"M3T", Reader::M3T, "  3  - ", "neutrons_cw"},
    {"X52", Reader::M3T, "  3  - ", "neutrons_cw"},
    {"NLS", Reader::NLS, "  4  - ", "xrays_cw"},
    {"B73", Reader::B73, "  5  - ", "neutrons_cw"},
    {"K7R", Reader::K7R, "  6  - ", "neutrons_cw"},
    {"P6V", Reader::K7R, "  6  - ", "neutrons_cw"},
    {"5K9", Reader::K7R, "  6  - ", "neutrons_cw"},
    {"B76", Reader::K7R, "  6  - ", "neutrons_cw"},
    {"K7ROLD", Reader::K7R_Old, "  1  - ", "neutrons_cw"},
    {"P6VOLD", Reader::K7R_Old, "  1  - ", "neutrons_cw"},
    {"OLDK7R", Reader::K7R_Old, "  1  - ", "neutrons_cw"},
    {"OLDP6V", Reader::K7R_Old, "  1  - ", "neutrons_cw"},
    {"DMC", Reader::DMC, "  8  - ", "neutrons_cw"},
    {"HRPT", Reader::DMC, "  8  - ", "neutrons_cw"},
    {"SOCABIM", Reader::UXD, "  9  - ", "xrays_cw"},
    {"XYSIGMA", Reader::XYSigma, " 10  - ", "unknown"},
    {"GSAS", Reader::GSAS, " 12  - ", "constant_wavelength"},
    {"GSASTOF", Reader::GSAS_TOF, " 12  - ", "neutrons_tof"},
    {"PANALYTICAL", Reader::Panalytical, " 13  - ", "xrays_cw"},
    {"TIMEVARIABLE", Reader::Time_Variable, " 11  - ", "xrays_cw"},
};

void Two_Theta_Labels(Diffraction_Pattern& pattern) {
    pattern.scat_var = "2theta";
    pattern.legend_x = "2theta(degrees)";
    pattern.legend_y = "Intensity (arb. units)";
}

void Write_Labels(Diffraction_Pattern& pattern, const Mode_Row& row, std::string_view instr) {
    Set_Text(pattern.data_kind, row.Data_Kind, Pattern_Kind_Length);
    Set_Text(pattern.instrument, std::string(row.Label) + std::string(instr),
             Pattern_Instrument_Length);
    switch (row.Kind) {
        case Reader::XYSigma:
            if (Trimmed(pattern.scat_var).empty() && pattern.npts > 0)
                pattern.scat_var = pattern.x(pattern.npts) > 180.0f ? "TOF" : "2theta";
            break;
        case Reader::GSAS_TOF:
            pattern.scat_var = "TOF";
            pattern.legend_x = "TOF(micro-seconds)";
            pattern.legend_y = "Intensity (arb. units)";
            break;
        default:
            Two_Theta_Labels(pattern);
    }
    switch (row.Kind) {
        case Reader::M3T:
        case Reader::NLS:
        case Reader::B73:
        case Reader::K7R:
        case Reader::K7R_Old:
        case Reader::DMC:
        case Reader::UXD:
            pattern.constant_step = true;
            break;
        default:
            break;
    }
}

void Free_Format_Labels(Diffraction_Pattern& pattern) {
    pattern.data_kind = "unknown";
    pattern.instrument = "  0  - Free format";
    pattern.constant_step = true;
    if (Trimmed(pattern.legend_y).empty()) pattern.legend_y = "Intensity (arb. units)";
    if (Trimmed(pattern.legend_x).empty()) {
        const bool tof = pattern.npts > 0 && pattern.x(pattern.npts) > 180.0f;
        pattern.scat_var = tof ? "TOF" : "2theta";
        pattern.legend_x = tof ? "TOF(micro-seconds)" : "2theta(degrees)";
    } else if (Trimmed(pattern.scat_var).empty()) {
        pattern.scat_var = "2theta";
    }
}

void Read_Panalytical(int unit, Diffraction_Pattern& pattern, std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return;
    std::string ext = Upper_Case(name.substr(dot));
    ext = ext.substr(0, std::min<std::size_t>(ext.size(), 6));
    if (ext == ".CSV")
        Read_CSV_Pattern(unit, pattern);
    else if (ext == ".UDF")
        Read_UDF_Pattern(unit, pattern);
    else if (ext == ".JCP")
        Read_JCAMP_Pattern(unit, pattern);
    else if (ext == ".XRDML")
        Read_XRDML_Pattern(unit, pattern);
    // Without a reader for the extension nothing would be read and the record would look loaded.
    else
        DiffPattern_Error_State.Set(
            " PANALYTICAL files are read from .CSV, .UDF, .JCP or .XRDML "
            "files, not from " +
            std::string(name));
}

}  // namespace

void Read_Pattern_File(std::string_view file_name, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> instr) {
    Clear_DiffPattern_Error();
    const std::string name(Trimmed(file_name));
    if (!runtime::File_Exists(name)) {
        DiffPattern_Error_State.Set(" The file " + name + " doesn't exist");
        return;
    }
    const int unit = pd::Open_For_Reading(name, " Error opening the file: ");
    if (!unit) return;
    // Either separator ends the directory part, so that names of every platform split.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash == std::string::npos) {
        Set_Text(pattern.file_name, name, Pattern_File_Length);
        pattern.file_path = "./";
    } else {
        Set_Text(pattern.file_name, name.substr(slash + 1), Pattern_File_Length);
        Set_Text(pattern.file_path, name.substr(0, slash + 1), Pattern_File_Length);
    }
    std::string mode = instr ? Upper_Case(*instr) : std::string("DEFAULT");
    mode = std::string(Trimmed(mode.substr(0, std::min<std::size_t>(mode.size(), 12))));
    std::string tof_text;
    if (mode.starts_with("GSASTOF")) {
        tof_text = mode.size() < 8 ? std::string("TOF ") : "TOF" + mode.substr(7, 1);
        mode = "GSASTOF";
    }
    const Mode_Row* row = nullptr;
    for (const Mode_Row& r : Mode_Table)
        if (r.Mode == mode && !row) row = &r;
    const std::string passed(instr.value_or(""));
    if (!row) {
        Read_Free_Pattern(unit, pattern);
        if (!DiffPattern_Error) Free_Format_Labels(pattern);
    } else {
        switch (row->Kind) {
            case Reader::UXD:
                Read_UXD_Pattern(unit, pattern);
                break;
            case Reader::XYSigma:
                Read_XYSigma_Pattern(unit, pattern);
                break;
            case Reader::GSAS:
                Read_GSAS_Pattern(unit, pattern);
                break;
            case Reader::GSAS_TOF:
                Read_GSAS_Pattern(unit, pattern, tof_text);
                break;
            case Reader::M3T:
                Read_M3T_Pattern(unit, pattern);
                break;
            case Reader::NLS:
                Read_NLS_Pattern(unit, pattern);
                break;
            case Reader::B73:
                Read_B73_Pattern(unit, pattern);
                break;
            case Reader::K7R:
                Read_Pattern_K7R(unit, pattern);
                break;
            case Reader::K7R_Old:
                Read_Pattern_K7R_Old(unit, pattern);
                break;
            case Reader::DMC:
                Read_DMC_Pattern(unit, pattern);
                break;
            case Reader::Time_Variable:
                Read_Time_Variable_Pattern(unit, pattern);
                break;
            case Reader::Free:
                break;
            case Reader::Panalytical:
                Write_Labels(pattern, *row, passed);
                Read_Panalytical(unit, pattern, file_name);
                break;
        }
        if (row->Kind != Reader::Panalytical) Write_Labels(pattern, *row, passed);
    }
    if (runtime::Close_Unit(unit) != runtime::IO_OK)
        DiffPattern_Error_State.Set(" Problems closing the data file: " + name);
}

namespace patterns_detail {

namespace {

// The lowest and highest of the pattern's npts counts in column y.
template <class Column>
void set_extremes(Diffraction_Pattern& pattern, const Column& y) {
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (int i = 1; i <= pattern.npts; ++i) {
        lo = std::min(lo, y(i));
        hi = std::max(hi, y(i));
    }
    pattern.ymin = lo;
    pattern.ymax = hi;
}

}  // namespace

void Set_Extremes(Diffraction_Pattern& pattern) {
    set_extremes(pattern, pattern.y);
}

void Set_Extremes(Diffraction_Pattern& pattern, const Pattern_Columns& columns) {
    set_extremes(pattern, columns.y);
}

void Zero_Header_Numbers(Diffraction_Pattern& pattern) {
    pattern.tsample = pattern.tsetting = pattern.scale = pattern.monitor = 0.0f;
}

bool Read_Number(std::string_view text, float& value) {
    float v = 0.0f;
    if (Trimmed(text).empty() || runtime::Read_List(text, v) != runtime::IO_OK) return false;
    value = v;
    return true;
}

bool Read_Number(std::string_view text, int& value) {
    int v = 0;
    if (Trimmed(text).empty() || runtime::Read_List(text, v) != runtime::IO_OK) return false;
    value = v;
    return true;
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    if (first < 1 || first > line.size() || last < first) return {};
    return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}

int Open_For_Reading(const std::string& name, std::string_view failure) {
    const int unit = runtime::First_Free_Unit();
    runtime::Open_Options options;
    options.status = runtime::File_Status::Old;
    options.action = runtime::File_Action::Read;
    options.position = runtime::File_Position::Rewind;
    if (unit < 1 || runtime::Open_Unit(unit, name, options) != runtime::IO_OK) {
        DiffPattern_Error_State.Set(std::string(failure) + name);
        return 0;
    }
    return unit;
}

int Open_For_Writing(std::string_view file_name) {
    const std::string name(Trimmed(file_name));
    const int unit = runtime::First_Free_Unit();
    runtime::Open_Options options;
    options.status = runtime::File_Status::Replace;
    options.action = runtime::File_Action::Write;
    if (unit < 1 || runtime::Open_Unit(unit, name, options) != runtime::IO_OK) {
        DiffPattern_Error_State.Set(" Error opening the file: " + name + " for writing!");
        return 0;
    }
    return unit;
}

int Nint(float x) {
    return static_cast<int>(x < 0.0f ? x - 0.5f : x + 0.5f);
}

}  // namespace patterns_detail

}  // namespace quarnel
