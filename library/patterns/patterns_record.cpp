// The pattern record, its allocation and release, and the reading of a pattern file by mode.
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_formats.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;

// Loads one diffraction pattern from a file into a record, and sizes or frees the record's arrays.
// Reading clears the shared error state, opens the file on a free unit, splits its name into path
// and file, and lets the mode pick the format whose reader fills the record; labels are written
// after the reader, since some depend on the last position read. Failures are reported through the
// error state, not a return value, so callers must test it after each call. The helpers in
// patterns_detail serve the format readers too.
void Clear_DiffPattern_Error() {
    DiffPattern_Error_State.Clear();
}

// The size comes from n or, without it, from the npts already in the record. A given n is stored
// before the check, so n = 0 fails with npts at 0 and the arrays as they were.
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
    // Status is the one array given an explicit starting value here: 1 for each point.
    pattern.istat.fill(1);
    pattern.istat_allocated = true;
    pattern.nd.resize(size);
}

// The mode is compared trimmed and in upper case, so " datas " matches. DATAS differs from DATA in
// keeping sigma; x, y, nd and npts stay in every mode, and an unknown mode frees nothing.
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

namespace patterns_detail {

namespace {

void Two_Theta_Labels(Diffraction_Pattern& pattern) {
    pattern.scat_var = "2theta";
    pattern.legend_x = "2theta(degrees)";
    pattern.legend_y = "Intensity (arb. units)";
}

}  // namespace

void Write_Labels(Diffraction_Pattern& pattern, const Pattern_Format& format,
                  std::string_view instr) {
    Set_Text(pattern.data_kind, format.Data_Kind, Pattern_Kind_Length);
    Set_Text(pattern.instrument, std::string(format.Label) + std::string(instr),
             Pattern_Instrument_Length);
    switch (format.Labels) {
        case Pattern_Labels::XYSigma:
            // A variable set from the file's heading is kept. A blank one is judged by the last
            // position, as a 2theta angle cannot pass 180 degrees: 150 gives "2theta", 12000 gives
            // "TOF". The npts test guards the 1-based access.
            if (Trimmed(pattern.scat_var).empty() && pattern.npts > 0)
                pattern.scat_var = pattern.x(pattern.npts) > 180.0f ? "TOF" : "2theta";
            break;
        case Pattern_Labels::Time_Of_Flight:
            pattern.scat_var = "TOF";
            pattern.legend_x = "TOF(micro-seconds)";
            pattern.legend_y = "Intensity (arb. units)";
            break;
        case Pattern_Labels::Banks:
            pattern.scat_var = "TOF";
            pattern.legend_x = "TOF (micro-seconds)";
            pattern.legend_y = "Intensity (arb. units)";
            break;
        default:
            Two_Theta_Labels(pattern);
    }
    // The flag is only raised here, so a value set by the reader survives a format that does not
    // claim a constant step.
    if (format.Constant_Step) pattern.constant_step = true;
}

}  // namespace patterns_detail

namespace {

// The free format's labels, after a reading that succeeded.
void Free_Format_Labels(Diffraction_Pattern& pattern, const Pattern_Format& format) {
    pattern.data_kind = format.Data_Kind;
    pattern.instrument = std::string(format.Label) + "Free format";
    // The free format computes its positions from a first value and a step, so the step is
    // constant by construction.
    pattern.constant_step = true;
    if (Trimmed(pattern.legend_y).empty()) pattern.legend_y = "Intensity (arb. units)";
    // Without an X legend, variable and legend are derived together so that they agree, replacing
    // the variable already there. With a legend, only a blank variable is filled in.
    if (Trimmed(pattern.legend_x).empty()) {
        const bool tof = pattern.npts > 0 && pattern.x(pattern.npts) > 180.0f;
        pattern.scat_var = tof ? "TOF" : "2theta";
        pattern.legend_x = tof ? "TOF(micro-seconds)" : "2theta(degrees)";
    } else if (Trimmed(pattern.scat_var).empty()) {
        pattern.scat_var = "2theta";
    }
}

// The bank a mode names after the format's own mode ("GSASTOF2"); 1 when it names none.
int Bank_Of_Mode(const Pattern_Format& format, std::string_view mode) {
    if (!format.Bank_After_Mode) return 1;
    const std::size_t length = format.Modes.front().size();
    int bank = 1;
    // One character is read, so the bank is a single digit: after a seven-character mode, "2" in
    // "GSASTOF2" gives 2, and "GSASTOF12" gives 1. The reset to 1 covers a character that is no
    // number.
    if (mode.size() > length && !Read_Number(mode.substr(length, 1), bank)) bank = 1;
    return bank;
}

// Reads one pattern of the unit by the format of the mode. Formats that share the mode and
// have none of the file's extensions read nothing; one with another extension is said.
void Read_By_Mode(int unit, Diffraction_Pattern& pattern, std::string_view mode,
                  std::string_view file_name, std::string_view instr) {
    const Pattern_Format* format = Format_By_Mode(mode, file_name);
    if (!format && Mode_Chosen_By_Extension(mode)) {
        pd::Write_Labels(pattern, *Format_By_Mode(mode), instr);
        // Without a reader for the extension nothing would be read and the record would look
        // loaded.
        if (file_name.find('.') != std::string_view::npos)
            DiffPattern_Error_State.Set(" " + std::string(mode) + " files are read from " +
                                        Extensions_Of_Mode(mode) + " files, not from " +
                                        std::string(file_name));
        return;
    }
    if (!format || format->Read_Patterns || format->Labels == Pattern_Labels::Free_Format) {
        // The free format, also for a mode of no format.
        const Pattern_Format& free = *Format_By_Mode("DEFAULT");
        Pattern_Reading r = pd::Module_Reading(unit, pattern);
        free.Reader(r);
        // The error state was cleared before the file was opened, so an error found here belongs
        // to this reading.
        if (!DiffPattern_Error) Free_Format_Labels(pattern, free);
        return;
    }
    Pattern_Reading r = pd::Module_Reading(unit, pattern);
    // Both settings must be in the reading before the reader runs, as it receives nothing else.
    r.time_of_flight = format->Time_Of_Flight;
    r.bank_wanted = Bank_Of_Mode(*format, mode);
    format->Reader(r);
    pd::Write_Labels(pattern, *format, instr);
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
    // Unit 0 means the opening failed, and the error is already set.
    if (!unit) return;
    // Either separator ends the directory part, so that names of every platform split.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash == std::string::npos) {
        Set_Text(pattern.file_name, name, Pattern_File_Length);
        pattern.file_path = "./";
    } else {
        // "data/run/si.dat" gives the name "si.dat" and the path "data/run/". The path keeps its
        // separator, as "./" does for a bare name, so path followed by name is again a usable file
        // name.
        Set_Text(pattern.file_name, name.substr(slash + 1), Pattern_File_Length);
        Set_Text(pattern.file_path, name.substr(0, slash + 1), Pattern_File_Length);
    }
    std::string mode = instr ? Upper_Case(*instr) : std::string("DEFAULT");
    // The cut to twelve characters comes before the trimming, so leading blanks count towards the
    // twelve.
    mode = std::string(Trimmed(mode.substr(0, std::min<std::size_t>(mode.size(), 12))));
    Read_By_Mode(unit, pattern, mode, file_name, instr.value_or(""));
    // A failed reading also returns to this point, so the unit is closed either way.
    if (runtime::Close_Unit(unit) != runtime::IO_OK)
        DiffPattern_Error_State.Set(" Problems closing the data file: " + name);
}

namespace patterns_detail {

namespace {

// The lowest and highest of the pattern's npts counts in column y.
template <class Column>
void set_extremes(Diffraction_Pattern& pattern, const Column& y) {
    // The limits start at the far ends of the float range so that the first count replaces both.
    // With npts at 0 they stay there, ymin above ymax; a NaN count is passed over by both
    // comparisons.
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

// Takes the counts from the reading's columns instead of the record's y; npts must be set first in
// either case.
void Set_Extremes(Diffraction_Pattern& pattern, const Pattern_Columns& columns) {
    set_extremes(pattern, columns.y);
}

void Zero_Header_Numbers(Diffraction_Pattern& pattern) {
    pattern.tsample = pattern.tsetting = pattern.scale = pattern.monitor = 0.0f;
}

// Columns are 1-based and inclusive, as in fixed-column layouts: 5 to 41 is 37 characters, and on
// a line of 20 it is the 16 that exist. The result views the caller's text and must not outlive
// it.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    // The last test also keeps the unsigned length below from wrapping round.
    if (first < 1 || first > line.size() || last < first) return {};
    return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}

// Returns the open unit, which the caller must close, or 0 after setting the error from the
// failure text and the name.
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
    // An existing file of this name is replaced, so its former contents are lost.
    options.status = runtime::File_Status::Replace;
    options.action = runtime::File_Action::Write;
    if (unit < 1 || runtime::Open_Unit(unit, name, options) != runtime::IO_OK) {
        DiffPattern_Error_State.Set(" Error opening the file: " + name + " for writing!");
        return 0;
    }
    return unit;
}

// Rounds halves away from zero, since the cast truncates: 2.5 gives 3 and -2.5 gives -3. A point
// count computed as 2200.9998 thus becomes 2201. The value must fit an int, so callers check its
// range first.
int Nint(float x) {
    return static_cast<int>(x < 0.0f ? x - 0.5f : x + 0.5f);
}

}  // namespace patterns_detail

}  // namespace quarnel
