/*
 * Connects the engine's global pattern state with the library's pattern readers and holds the
 * messages and stops that go with reading a data file. Read_By_Library copies the state of one
 * pattern into a reading record, runs the given reader on it and copies the results back, while
 * Engine_Report answers the reader's callbacks during the call. The stop functions write the file
 * name and line, show the warning and then throw Run_Stop, so they do not return. They take the
 * position from Data_Unit, Pattern_First_Line and Data_Line_Number, which must therefore be
 * current before a stop.
 */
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
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

namespace rt = quarnel::runtime;
namespace pn = quarnel::pattern_numbers;

// The readers list headings and titles of the data files as they stand: bytes that are no
// text are replaced there.
void List(std::string_view text) {
    rt::Write_Line(Listing_Unit, Printable_Text(text));
}

void Summary(std::string_view text) {
    rt::Write_Line(Summary_Unit, Printable_Text(text));
}

// One point less than the array dimension; Check_Point_Count and the library readers both get
// their limit here, so they agree.
int Point_Capacity() {
    return Dimensions.MaxPOINT - 1;
}

namespace {

// A count of the point-count report: five columns as long as it leaves a blank before the
// number, wider otherwise (a capacity of 69999 must not join the text before it, 100000 must
// not turn into asterisks).
std::string count_field(int count) {
    std::string s = std::to_string(count);
    // The extra column is the blank before the number: 42 is padded to five columns, while 69999
    // gets a width of six.
    const std::size_t width = std::max<std::size_t>(5, s.size() + 1);
    return std::string(width - s.size(), ' ') + s;
}

}  // namespace

void Check_Point_Count(int count) {
    const int capacity = Point_Capacity();
    if (count <= capacity) return;
    List(" => Program can handle" + count_field(capacity) + " points, ");
    // The 22 blanks match the length of the text before the capacity above, so the two counts
    // stand under each other in the listing.
    List(std::string(22, ' ') + count_field(count) + " points were input");
    Write_Message(" => Program can handle" + count_field(capacity) + " points, " +
                  count_field(count) + " points were input");
    Name_Data_Line();
    Show_Stop_Warning(" Too many points ", 1);
    throw Run_Stop(" Too many points ");
}

namespace {

// A negative line stands for the current Data_Line_Number; zero and above are printed as given.
std::string data_line_text(int line) {
    return " Data file: " + rt::Unit_File_Name(Data_Unit) +
           ", line: " + std::to_string(line < 0 ? Data_Line_Number : line);
}

}  // namespace

void Name_Data_Line(int line) {
    Write_Message(data_line_text(line));
}

// Unlike the stops below, this returns to the caller, so reading can go on after the warning.
void Warn_At_Data_Line(std::string_view text, int line) {
    List(text);
    List(data_line_text(line));
    Write_Message(text);
    Name_Data_Line(line);
}

void Require_Some_Count(int n, int count) {
    // The clamp keeps the scan inside the pattern's column. A zero or negative count leaves
    // nothing to scan and goes straight to the stop.
    const int points = std::clamp(count, 0, Dimensions.MaxPOINT);
    if (points > 0 &&
        quarnel::Some_Count_Above_Zero({&Point_Arrays.Y(1, n), static_cast<std::size_t>(points)}))
        return;
    Stop_Without_Counts(n);
}

void Stop_Without_Counts(int n) {
    Stop_At_Pattern_Lines(" => No count of pattern " + std::to_string(n) +
                          " is above zero: there is nothing to refine");
}

// For faults that belong to the pattern as a whole: the message gives the range from its first
// line to the last one reached.
void Stop_At_Pattern_Lines(std::string_view text) {
    Write_Message(" Data file: " + rt::Unit_File_Name(Data_Unit) + ", lines " +
                  std::to_string(Pattern_First_Line) + " to " + std::to_string(Data_Line_Number));
    Show_Stop_Warning(text, 1);
    throw Run_Stop(std::string(text));
}

void Stop_At_Data_Line(std::string_view text, int line) {
    // When a number on the same line was out of range, that is reported first, since it may
    // explain the error in text. With Overflow_Line 12 and the default line, this applies if
    // Data_Line_Number is 12. The comparison with text avoids giving the same message twice.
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

namespace {

// The engine's side of a reading: its listing, summary and warnings, the DATT record of the
// .rpa file, the signal that asks the run to end, and its refusal of what cannot be refined.
class Engine_Report final : public quarnel::Pattern_Read_Report {
  public:
    // The pattern_io qualifier is needed: an unqualified List or Summary would find the member
    // itself and recurse.
    void List(std::string_view line) override { pattern_io::List(line); }
    void Summary(std::string_view line) override { pattern_io::Summary(line); }
    void Warn(const quarnel::Pattern_Warning& warning) override { Warn_Of_Reading(warning); }
    void Header_Record(const quarnel::Pattern_Reading& r, std::span<const float> values,
                       std::string_view text) override {
        if (Run_Controls.Rpa <= 0) return;
        const float tsamp = r.pattern->tsample;
        // The full record uses values[0] to values[6], so a shorter span gets the record without
        // values and text.
        if (values.size() < 7) {
            rt::Write_Line(Rpa_Unit,
                           rt::Format_Text("(a,i8,i4,f12.2)", "DATT ", r.numor, r.bank, tsamp));
            return;
        }
        rt::Write_Line(Rpa_Unit, rt::Format_Text("(a,i8,i4,f12.2,7f8.3,a)", "DATT ", r.numor, 1,
                                                 tsamp, values[0], values[1], values[2], values[3],
                                                 values[4], values[5], values[6], text));
    }
    // Any nonzero Interrupt_Signal makes the answer false.
    bool Go_On() override { return Interrupt_Signal == 0; }
    bool Take_Without_Counts() override { return false; }
    bool Take_Zero_Sigmas() override { return false; }
};

}  // namespace

void Read_By_Library(int n, bool (*reader)(quarnel::Pattern_Reading&)) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    // The header starts from the pattern's present values, so a field the reader leaves alone is
    // copied back unchanged.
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
    r.for_refinement = true;
    r.pattern = &header;
    r.numor = pb.NUMOR(n);
    // DATA_BANK and the file settings below have no pattern index: what one reading leaves in them
    // is the start value of the next, unless they are set in between.
    r.bank = DATA_BANK;
    r.var_ratio = pb.VAR_RATIO(n);
    r.window_min = Instrument_Resolution.Tof_Min_i(n);
    r.window_max = Instrument_Resolution.Tof_Max_i(n);
    r.time_of_flight = pb.Job(n) < 0;
    const int size = Dimensions.MaxPOINT;
    // The columns point into the engine's own arrays from point 1 of pattern n, so the reader
    // fills them in place and only the scalars need copying back. The spans cover MaxPOINT
    // entries, but the capacity is one less.
    r.columns.x = {&pa.TXV(1, n), size};
    r.columns.y = {&pa.Y(1, n), size};
    r.columns.var = {&pa.VAR(1, n), size};
    r.columns.counters = {&pa.IWW(1, n), size};
    r.columns.capacity = Point_Capacity();
    r.file = {fac_x,       fac_y,      Ralf_Binning, Data_File_Title, Data_Instrument_Name,
              Interp_Mode, Interp_Step};
    Engine_Report report;
    r.report = &report;

    quarnel::Clear_DiffPattern_Error();
    const bool read = reader(r);

    // The results are copied back before the failure test, so that after a failed reading
    // Data_Line_Number already holds the reader's line. The other values are then also those the
    // reader left.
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
    if (!read) Stop_On_Failure(n, r.failure);
}

}  // namespace engine::pattern_io
