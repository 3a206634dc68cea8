#include "engine/data/pattern_common.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/engine_dimensions.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_reading.h"
#include "patterns/pattern_numbers.h"

namespace engine::pattern_io {

namespace rt = quarnel::runtime;
namespace pn = quarnel::pattern_numbers;

namespace {
// The last read gave a line (so stepping back returns over it, not over an end of file).
bool last_read_gave_line = false;
}  // namespace

int Read_Data_Line(std::string& line) {
    // A data file of millions of lines takes long enough to read that a signal must end it.
    Check_Interrupt();
    const int status = rt::Read_Line(Data_Unit, line);
    last_read_gave_line = status == rt::IO_OK;
    if (last_read_gave_line && ++Data_Line_Number == pn::Overflow_Line) pn::Overflow_Line = 0;
    pn::Current_Line = Data_Line_Number;
    return status;
}

void Next_Data_Line(std::string& line) {
    if (Read_Data_Line(line) != rt::IO_OK) Stop_Bad_Intensity_File();
}

void Read_Heading_With_Temperature(int n, std::string& line) {
    List(" -> Heading of input data:");
    List("");
    Next_Data_Line(line);
    if (line.find("TSAMP") == std::string::npos) return;
    float t = 0.0f;
    if (rt::Read_List(Text_After(line, "TSAMP"), t) != rt::IO_OK) Stop_Bad_Intensity_File();
    Pattern_Block.Sample_Temperature(n) = t;
}

void Backspace_Data_Line() {
    if (rt::Backspace_Unit(Data_Unit) == rt::IO_OK && last_read_gave_line && Data_Line_Number > 0)
        --Data_Line_Number;
    last_read_gave_line = false;
    pn::Current_Line = Data_Line_Number;
}

void Backspace_Data_Lines(int count, bool after_end) {
    if (after_end) rt::Backspace_Unit(Data_Unit);
    for (int k = 0; k < count; ++k) {
        rt::Backspace_Unit(Data_Unit);
        if (Data_Line_Number > 0) --Data_Line_Number;
    }
    last_read_gave_line = false;
    pn::Current_Line = Data_Line_Number;
}

// The readers list headings and titles of the data files as they stand: bytes that are no
// text are replaced there.
void List(std::string_view text) {
    rt::Write_Line(Listing_Unit, Printable_Text(text));
}

void Summary(std::string_view text) {
    rt::Write_Line(Summary_Unit, Printable_Text(text));
}

int Point_Capacity() {
    return Dimensions.MaxPOINT - 1;
}

namespace {

// A count of the point-count report: five columns as long as it leaves a blank before the
// number, wider otherwise (a capacity of 69999 must not join the text before it, 100000 must
// not turn into asterisks).
std::string count_field(int count) {
    std::string s = std::to_string(count);
    const std::size_t width = std::max<std::size_t>(5, s.size() + 1);
    return std::string(width - s.size(), ' ') + s;
}

}  // namespace

void Check_Point_Count(int count) {
    const int capacity = Point_Capacity();
    if (count <= capacity) return;
    List(" => Program can handle" + count_field(capacity) + " points, ");
    List(std::string(22, ' ') + count_field(count) + " points were input");
    Write_Message(" => Program can handle" + count_field(capacity) + " points, " +
                  count_field(count) + " points were input");
    Name_Data_Line();
    Show_Stop_Warning(" Too many points ", 1);
    throw Run_Stop(" Too many points ");
}

namespace {

std::string data_line_text(int line) {
    return " Data file: " + rt::Unit_File_Name(Data_Unit) +
           ", line: " + std::to_string(line < 0 ? Data_Line_Number : line);
}

}  // namespace

void Name_Data_Line(int line) {
    Write_Message(data_line_text(line));
}

void Warn_At_Data_Line(std::string_view text, int line) {
    List(text);
    List(data_line_text(line));
    Write_Message(text);
    Name_Data_Line(line);
}

void Require_Some_Count(int n, int count) {
    const auto& pa = Point_Arrays;
    for (int i = 1; i <= std::min(count, Dimensions.MaxPOINT); ++i)
        // A value that is no number is left to the check of finite values, which names it.
        if (!(pa.Y(i, n) <= 1.0e-5f)) return;
    Stop_Without_Counts(n);
}

void Stop_Without_Counts(int n) {
    Stop_At_Pattern_Lines(" => No count of pattern " + std::to_string(n) +
                          " is above zero: there is nothing to refine");
}

void Stop_At_Pattern_Lines(std::string_view text) {
    Write_Message(" Data file: " + rt::Unit_File_Name(Data_Unit) + ", lines " +
                  std::to_string(Pattern_First_Line) + " to " + std::to_string(Data_Line_Number));
    Show_Stop_Warning(text, 1);
    throw Run_Stop(std::string(text));
}

void Stop_Short_Block(std::string_view what, int read, int count) {
    Write_Message(" => " + std::string(what) + ": " + std::to_string(read) + " of " +
                  std::to_string(count) + " values read");
    Stop_Bad_Intensity_File();
}

void Stop_Values_Left_Over(std::string_view what, int count) {
    Write_Message(" => " + std::string(what) + ": values left over after the " +
                  std::to_string(count) + " values the block takes");
    Stop_Bad_Intensity_File();
}

void Stop_At_Data_Line(std::string_view text, int line) {
    if (pn::Overflow_Line != 0 && pn::Overflow_Line == (line < 0 ? Data_Line_Number : line) &&
        text != Beyond_Range_Text)
        Write_Message(Beyond_Range_Text);
    Name_Data_Line(line);
    Show_Stop_Warning(text, 1);
    throw Run_Stop(std::string(text));
}

void Stop_Bad_Intensity_File() {
    Stop_At_Data_Line(Intensity_File_Error);
}

void FindFMT_On_Data_Line(std::string& text, std::string_view mask, std::string& format) {
    quarnel::Reset_FindFMT(std::max(Data_Line_Number - 1, 0));
    quarnel::FindFMT(0, text, mask, format);
}

void Stop_On_Data_Format_Error() {
    Write_Message(" Error reading a profile DATA file:");
    Name_Data_Line();
    for (int k = 1; k <= quarnel::FindFMT_Messages.nlines; ++k)
        Write_Message(quarnel::FindFMT_Messages.lines(k));
    Show_Stop_Warning(" Program interrupted", 1);
    throw Run_Stop(" Program interrupted");
}

void Require_Finite(std::initializer_list<float> values) {
    for (const float v : values)
        if (!std::isfinite(v)) Stop_At_Data_Line(Beyond_Range_Text);
}

int Range_Point_Count(float first, float step, float last, float add) {
    const float q = (last - first) / step + add;
    // A negative step would give a count for a range that runs backwards.
    if (!(step > 0.0f) || !std::isfinite(q) || q < 1.0f || q > 2.0e9f) Stop_Bad_Intensity_File();
    return static_cast<int>(q);
}

int Read_Free_Reals(float* values, int count, int* read, bool* left_over) {
    static std::string line;
    int k = 0;
    if (left_over) *left_over = false;
    auto done = [&](int status) {
        if (read) *read = k;
        return status;
    };
    while (k < count) {
        const int status = Read_Data_Line(line);
        if (status != rt::IO_OK) return done(status == rt::IO_End ? rt::IO_End : status);
        std::string_view rest = line;
        std::string_view item;
        while (k < count && Next_Item(rest, item)) {
            const std::size_t star = item.find('*');
            if (star == std::string_view::npos) {
                if (!Item_Real(item, values[k])) return done(rt::IO_Error_Value);
                ++k;
                continue;
            }
            // r*value: the value r times.
            std::int32_t repeat = 0;
            float v = 0.0f;
            if (!Item_Int(item.substr(0, star), repeat) || repeat < 1 ||
                !Item_Real(item.substr(star + 1), v))
                return done(rt::IO_Error_Value);
            for (std::int32_t r = 0; r < repeat && k < count; ++r) values[k++] = v;
        }
        float v = 0.0f;
        if (k == count && left_over && Next_Item(rest, item) && Item_Real(item, v))
            *left_over = true;
    }
    return done(rt::IO_OK);
}

void Read_Free_Block(float* values, int count, std::string_view what) {
    int read = 0;
    bool left_over = false;
    if (Read_Free_Reals(values, count, &read, &left_over) != rt::IO_OK)
        Stop_Short_Block(what, read, count);
    if (left_over) Stop_Values_Left_Over(what, count);
}

bool Header_Value(std::string_view keyword, std::string_view text, float& value) {
    if (Record_Length(Left_Adjusted(text)) == 0) return false;
    if (!Whole_Number(text, value))
        Stop_At_Data_Line(" => The value of " + std::string(keyword) +
                          " is not one number: " + std::string(quarnel::Trimmed(text)));
    return true;
}

void Require_Positive_Step(std::string_view keyword, float step) {
    if (!(step > 0.0f))
        Stop_At_Data_Line(" => The step " + std::string(keyword) + " must be positive");
}

bool Decimal_Comma_Range(std::string_view line) {
    return Decimal_Comma_Words(line, 3);
}

bool Read_Range_Line(std::string_view line, float& thmin, float& step, float& thmax) {
    if (Decimal_Comma_Range(line))
        Stop_At_Data_Line(
            " => THMIN, STEP, THMAX of the range line are written with decimal commas");
    const int status = rt::Read_List(line, thmin, step, thmax);
    // Such a line is no other line of the heading: it is the range, written wrong.
    if (status == rt::IO_Error_Overflow) Stop_At_Data_Line(Beyond_Range_Text);
    return status == rt::IO_OK;
}

namespace {

// The engine's side of a reading: its listing, summary and warnings, the DATT record of the
// .rpa file, the signal that asks the run to end, and its refusal of what cannot be refined.
class Engine_Report final : public quarnel::Pattern_Read_Report {
  public:
    void List(std::string_view line) override { pattern_io::List(line); }
    void Summary(std::string_view line) override { pattern_io::Summary(line); }
    void Warn(std::string_view text, int line) override { Warn_At_Data_Line(text, line); }
    void Header_Record(const quarnel::Pattern_Reading& r, std::span<const float> values,
                       std::string_view text) override {
        if (Run_Controls.Rpa <= 0) return;
        const float tsamp = r.pattern->tsample;
        if (values.size() < 7) {
            rt::Write_Line(Rpa_Unit, rt::Format_Text("(a,i8,i4,f12.2)", "DATT ", r.numor, r.bank,
                                                     tsamp));
            return;
        }
        rt::Write_Line(Rpa_Unit, rt::Format_Text("(a,i8,i4,f12.2,7f8.3,a)", "DATT ", r.numor, 1,
                                                 tsamp, values[0], values[1], values[2],
                                                 values[3], values[4], values[5], values[6], text));
    }
    bool Go_On() override { return Interrupt_Signal == 0; }
    bool Take_Without_Counts() override { return false; }
    bool Take_Zero_Sigmas() override { return false; }
};

// What the library's reading refused, in the engine's messages.
[[noreturn]] void stop_on_failure(int n, const quarnel::Pattern_Read_Failure& f) {
    using Refusal = quarnel::Pattern_Read_Failure::Refusal;
    switch (f.refusal) {
        case Refusal::Interrupted:
            Check_Interrupt();
            break;
        case Refusal::No_Counts:
            Stop_Without_Counts(n);
        case Refusal::Zero_Sigmas:
            // Standard deviations of zero give no weights; taking the counts as variances, as
            // for a file of two columns, would refine against errors the file does not claim.
            Stop_At_Pattern_Lines(
                " => Every standard deviation of the X,Y,sigma file is zero: its points cannot "
                "be weighted");
        case Refusal::Too_Many_Points:
            Check_Point_Count(f.points);
            break;
        case Refusal::None:
            break;
    }
    using Place = quarnel::Pattern_Read_Failure::Place;
    for (const std::string& note : f.notes) Write_Message(note);
    if (f.place == Place::Pattern_Lines) {
        Write_Message(" Data file: " + rt::Unit_File_Name(Data_Unit) + ", lines " +
                      std::to_string(Pattern_First_Line) + " to " + std::to_string(f.line));
    } else if (f.place == Place::Line) {
        Name_Data_Line(f.line);
    }
    for (const std::string& line : f.details) Write_Message(line);
    Show_Stop_Warning(f.stop, 1);
    throw Run_Stop(std::string(quarnel::Trimmed(f.stop)));
}

}  // namespace

void Read_By_Library(int n, bool (*reader)(quarnel::Pattern_Reading&)) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    quarnel::Diffraction_Pattern header;
    header.npts = pb.NPTS(n);
    header.xmin = pb.Thmin(n);
    header.step = pb.Step(n);
    header.xmax = pb.Thmax(n);
    header.tsample = pb.Sample_Temperature(n);
    header.constant_step = pb.Constant_Step(n) == 1;

    quarnel::Pattern_Reading r;
    r.unit = Data_Unit;
    r.line = Data_Line_Number;
    r.first_line = Pattern_First_Line;
    r.continued = Data_Unit_Kept;
    r.rules = &quarnel::Engine_Rules;
    r.pattern = &header;
    r.numor = pb.NUMOR(n);
    r.bank = DATA_BANK;
    r.var_ratio = pb.VAR_RATIO(n);
    r.window_min = Instrument_Resolution.Tof_Min_i(n);
    r.window_max = Instrument_Resolution.Tof_Max_i(n);
    r.time_of_flight = pb.Job(n) < 0;
    const int size = Dimensions.MaxPOINT;
    r.caller_columns = true;
    r.columns.x = {&pa.TXV(1, n), size};
    r.columns.y = {&pa.Y(1, n), size};
    r.columns.var = {&pa.VAR(1, n), size};
    r.columns.counters = {&pa.IWW(1, n), size};
    r.columns.capacity = Point_Capacity();
    r.file = {fac_x, fac_y, Ralf_Binning, Data_File_Title, Data_Instrument_Name, Interp_Mode,
              Interp_Step};
    Engine_Report report;
    r.report = &report;

    quarnel::Clear_DiffPattern_Error();
    const bool read = reader(r);

    Data_Line_Number = r.line;
    pb.NPTS(n) = header.npts;
    pb.Thmin(n) = header.xmin;
    pb.Step(n) = header.step;
    pb.Thmax(n) = header.xmax;
    pb.Sample_Temperature(n) = header.tsample;
    pb.Constant_Step(n) = header.constant_step ? 1 : 0;
    pb.NUMOR(n) = r.numor;
    DATA_BANK = r.bank;
    pb.VAR_RATIO(n) = r.var_ratio;
    fac_x = r.file.fac_x;
    fac_y = r.file.fac_y;
    Ralf_Binning = r.file.ralf_binning;
    Data_File_Title = r.file.title;
    Data_Instrument_Name = r.file.instrument;
    Interp_Mode = r.file.interp_mode;
    Interp_Step = r.file.interp_step;
    if (!read) stop_on_failure(n, r.failure);
}

}  // namespace engine::pattern_io
