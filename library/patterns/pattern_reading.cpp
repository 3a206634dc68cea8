// A reading of a pattern file: its lines counted, its listing and warnings through the report,
// the room for its points, its failures with their places, and the blocks of values every
// format reads.
#include "patterns/pattern_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_numbers.h"
#include "patterns/patterns_detail.h"

namespace quarnel::patterns_detail {

namespace rt = runtime;
namespace pn = pattern_numbers;
using Fault = Pattern_Fault;

namespace {

// The last read gave a line (so stepping back returns over it, not over an end of file).
bool last_read_gave_line = false;
// The text of the line last read, for the refusal of a word of it.
std::string last_text;

bool set_failure(Pattern_Reading& r, Pattern_Read_Failure failure, std::string_view text) {
    if (Interrupted(r)) return false;
    r.failure = std::move(failure);
    DiffPattern_Error_State.Set(text);
    return false;
}

// Faults of a line that cannot be read, which a word refused at that line explains.
bool reading_fault(Fault fault) {
    switch (fault) {
        case Fault::Unreadable_Record:
        case Fault::Short_Block:
        case Fault::Beyond_Range:
        case Fault::Unreadable_Free_Line:
        case Fault::Unreadable_Bank_Line:
        case Fault::Bank_Item_Not_Integer:
        case Fault::Bank_Item_Not_Number:
        case Fault::Bank_Records_Short:
        case Fault::Unreadable_UXD_Record:
        case Fault::Unreadable_Export_Line:
        case Fault::Export_Block_Ends_Early:
        case Fault::Unreadable_Intensities:
        case Fault::Unreadable_Keyword_Value:
        case Fault::Unreadable_Temperature_Line:
        case Fault::Unreadable_Angle_Range:
            return true;
        default:
            return false;
    }
}

// The word the parsers refused at the line, when a failure of reading stands there. A block
// that ends early says so with its counts where a line of text ended it (the line begins with
// the word, which is no number).
bool refused_at(Fault fault, int line) {
    if (!reading_fault(fault) || line <= 0 || pn::Refused_Line != line || !pn::Last_Refused)
        return false;
    const bool block = fault == Fault::Short_Block || fault == Fault::Bank_Records_Short ||
                       fault == Fault::Export_Block_Ends_Early;
    return !block || Refused_In_Record(line);
}

template <class T>
bool text_value(Pattern_Reading& r, std::string_view text, T& value, bool& read, bool words_too) {
    read = false;
    if (!Check_List(r, text, std::is_integral_v<T> ? "i" : "f", words_too)) return false;
    T v{};
    if (Trimmed_Both(text, " \t\r").empty() || rt::Read_List(text, v) != rt::IO_OK) return true;
    value = v;
    read = true;
    return true;
}

}  // namespace

int Read_Line(Pattern_Reading& r, std::string& line) {
    if (!Interrupted(r) && r.report && !r.report->Go_On())
        set_failure(r, {.fault = Fault::Interrupted}, " The reading of the file was asked to stop");
    if (Interrupted(r)) {
        last_read_gave_line = false;
        return rt::IO_Error_Read;
    }
    const int status = rt::Read_Line(r.unit, line);
    last_read_gave_line = status == rt::IO_OK;
    if (last_read_gave_line) {
        last_text.assign(line);
        // A line read anew holds none of the numbers refused when it was read before.
        if (++r.line == pn::Overflow_Line) pn::Overflow_Line = 0;
        if (r.line == pn::Refused_Line) pn::Refused_Line = 0;
    }
    pn::Current_Line = r.line;
    return status;
}

bool Next_Line(Pattern_Reading& r, std::string& line) {
    if (Read_Line(r, line) != rt::IO_OK) return Fail_Intensity_File(r);
    return true;
}

void Backspace_Line(Pattern_Reading& r) {
    if (rt::Backspace_Unit(r.unit) == rt::IO_OK && last_read_gave_line && r.line > 0) --r.line;
    last_read_gave_line = false;
    pn::Current_Line = r.line;
}

void Rewind(Pattern_Reading& r) {
    rt::Rewind_Unit(r.unit);
    r.line = 0;
    last_read_gave_line = false;
    pn::Current_Line = 0;
}

void Backspace_Lines(Pattern_Reading& r, int count, bool after_end) {
    if (after_end) rt::Backspace_Unit(r.unit);
    for (int k = 0; k < count; ++k) {
        rt::Backspace_Unit(r.unit);
        if (r.line > 0) --r.line;
    }
    last_read_gave_line = false;
    pn::Current_Line = r.line;
}

bool Read_Heading_With_Temperature(Pattern_Reading& r, std::string& line) {
    List(r, " -> Heading of input data:");
    List(r, "");
    if (!Next_Line(r, line)) return false;
    if (line.find("TSAMP") == std::string::npos) return true;
    float t = 0.0f;
    bool read = false;
    if (!Text_Value(r, pn::Text_After(line, "TSAMP"), t, read, true)) return false;
    if (!read) return Fail_Intensity_File(r);
    r.pattern->tsample = t;
    return true;
}

void List(Pattern_Reading& r, std::string_view text) {
    if (r.report && !Interrupted(r)) r.report->List(text);
}

void Summary(Pattern_Reading& r, std::string_view text) {
    if (r.report && !Interrupted(r)) r.report->Summary(text);
}

void Warn(Pattern_Reading& r, Pattern_Warning warning) {
    if (warning.line < 0) warning.line = r.line;
    if (r.report && !Interrupted(r)) r.report->Warn(warning);
}

bool Room(Pattern_Reading& r, int count) {
    // A pattern record is allocated for the points it is to hold.
    if (!r.for_refinement || count <= r.columns.capacity) return true;
    return set_failure(r, {.fault = Fault::Too_Many_Points, .line = r.line, .count = count},
                       " Too many points ");
}

bool Reserve(Pattern_Reading& r, int n) {
    if (r.for_refinement) return Room(r, n);
    Diffraction_Pattern& p = *r.pattern;
    Allocate_Pattern_Arrays(p, n);
    if (DiffPattern_Error) return Fail(r, std::string(DiffPattern_Error_Text));
    // The record keeps no counters by point.
    Pattern_Columns& c = r.columns;
    c.x = {p.x.data(), n};
    c.y = {p.y.data(), n};
    c.var = {p.sigma.data(), n};
    c.ycalc = {p.ycalc.data(), n};
    c.counters = {};
    c.capacity = n;
    return true;
}

long long Values_Left(const Pattern_Reading& r, int fixed_per_line) {
    long long values = 0;
    const bool scanned = rt::Scan_Line_Lengths_Left(r.unit, [&](std::size_t length) {
        values += std::max(static_cast<long long>(fixed_per_line),
                           static_cast<long long>((length + 1) / 2));
    });
    return scanned ? values : -1;
}

namespace {

// The most points a record can index: its arrays are indexed by int from 1.
constexpr double Most_Indexed = static_cast<double>(std::numeric_limits<int>::max() - 1);

// The points a count may give beyond what the rest of its file holds: the zeros a short block
// keeps, or room the data end before (a grid to 160 degrees). As many as a pattern of the
// refinement holds by default, a few megabytes of record: a file cut short is still read as its
// format reads it, and only a count beyond both this and the file's text, which no file of the
// format makes, is refused.
constexpr double Short_Data_Room = 70000.0;

}  // namespace

bool Points_Within_Text(Pattern_Reading& r, double count, std::string_view what,
                        int fixed_per_line, int line) {
    // NaN, a range no count comes from, goes on to the refusal.
    if (r.for_refinement || count <= 0.0) return true;
    // A count a short block may keep needs no look at the rest of the file.
    if (count <= Short_Data_Room) return true;
    const long long left = Values_Left(r, fixed_per_line);
    const bool indexed = count <= Most_Indexed;
    if (indexed && (left < 0 || count <= std::max(static_cast<double>(left), Short_Data_Room)))
        return true;
    const std::string shown = indexed ? std::to_string(static_cast<long long>(count))
                                      : runtime::Format_Text("(es12.4)", static_cast<float>(count));
    const std::string most = left < 0 ? "" : " (at most " + std::to_string(left) + ")";
    return set_failure(
        r,
        {.fault = Fault::Points_Beyond_Text,
         .line = line < 0 ? r.line : line,
         .read = static_cast<int>(std::min<long long>(std::max(left, 0LL), Most_Indexed)),
         .count = static_cast<int>(std::min(count, Most_Indexed)),
         .word = std::string(what)},
        " Error in Intensity file: " + std::string(Trimmed_Both(shown)) + " points (" +
            std::string(what) + ", " + Line_Place(r, line < 0 ? r.line : line) +
            "), more than the rest of the file can hold" + most);
}

int Room_Within_Text(const Pattern_Reading& r, double count, int fixed_per_line) {
    double room = std::isfinite(count) ? std::min(count, Most_Indexed) : Most_Indexed;
    if (room <= Short_Data_Room) return std::max(1, static_cast<int>(room));
    const long long left = Values_Left(r, fixed_per_line);
    if (left >= 0) room = std::min(room, std::max(static_cast<double>(left), Short_Data_Room));
    return std::max(1, static_cast<int>(room));
}

Pattern_Reading Module_Reading(int unit, Diffraction_Pattern& pattern) {
    Pattern_Reading r;
    r.unit = unit;
    r.pattern = &pattern;
    return r;
}

void Read_On_Unit(int unit, Diffraction_Pattern& pattern, bool (*reader)(Pattern_Reading&)) {
    Clear_DiffPattern_Error();
    Pattern_Reading r = Module_Reading(unit, pattern);
    reader(r);
}

bool Field(const Pattern_Reading& r, std::string_view line, int first_column, int width,
           int decimals, float& value) {
    if (r.for_refinement) return pn::Field_Real(line, first_column, width, decimals, value);
    return Read_Fixed_Field(line, static_cast<std::size_t>(first_column - 1),
                            static_cast<std::size_t>(width), value, decimals);
}

bool Fail(Pattern_Reading& r, Pattern_Fault fault, std::string_view text) {
    if (refused_at(fault, r.line)) return Fail_Refused(r, pn::Last_Refused);
    return set_failure(r, {.fault = fault}, text);
}

bool Fail(Pattern_Reading& r, std::string_view text) {
    return Fail(r, Fault::Unreadable_Record, text);
}

std::string Line_Place(const Pattern_Reading& r, int line) {
    return pn::Place_In_File(line, rt::Unit_File_Name(r.unit));
}

bool Fail_Refused(Pattern_Reading& r, const pn::Refused_Word& refused, int line,
                  std::string_view text) {
    if (line < 0) line = r.line;
    if (text.empty()) text = last_text;
    // The line as the reader's records hold it: a line of a whole scan is not repeated whole.
    text = Trimmed_Both(pn::Cut(text, 132), " \t\r");
    Pattern_Read_Failure failure{.fault = Fault::Not_A_Number, .line = line};
    failure.text = std::string(text);
    failure.refused = refused;
    return set_failure(r, std::move(failure),
                       " " + pn::Refusal_Text(refused, Line_Place(r, line), text));
}

bool Check_List(Pattern_Reading& r, std::string_view text, std::string_view kinds, bool words_too) {
    const pn::Refused_Word refused = pn::List_Word_Refused(text, kinds, words_too);
    return !refused || Fail_Refused(r, refused);
}

bool Check_Record(Pattern_Reading& r, std::string_view text, int items, pn::Record_Words words) {
    const pn::Refused_Word refused = pn::Record_Word_Refused(text, items, words);
    return !refused || Fail_Refused(r, refused);
}

bool Text_Value(Pattern_Reading& r, std::string_view text, float& value, bool& read,
                bool words_too) {
    return text_value(r, text, value, read, words_too);
}

bool Text_Value(Pattern_Reading& r, std::string_view text, std::int32_t& value, bool& read,
                bool words_too) {
    return text_value(r, text, value, read, words_too);
}

bool Refused_In_Record(int line) {
    if (line <= 0 || pn::Refused_Line != line || !pn::Last_Refused) return false;
    const std::string& word = pn::Last_Refused.word;
    const bool begins_line = Trimmed_Left(last_text, " \t").substr(0, word.size()) == word;
    return pn::Taken_For_Number(word) || !begins_line;
}

bool Check_Numbers(Pattern_Reading& r, std::string_view text, std::string_view kinds) {
    return Check_Record(r, text, static_cast<int>(kinds.size()), pn::Record_Words::Numbers) &&
           Check_List(r, text, kinds, true);
}

bool Fail_At(Pattern_Reading& r, Pattern_Read_Failure failure, std::string_view text, int line) {
    failure.line = line < 0 ? r.line : line;
    if (refused_at(failure.fault, failure.line))
        return Fail_Refused(r, pn::Last_Refused, failure.line);
    failure.beyond_range = pn::Overflow_Line != 0 && pn::Overflow_Line == failure.line;
    return set_failure(r, std::move(failure), text);
}

bool Fail_Count(Pattern_Reading& r, std::string_view text) {
    if (refused_at(Fault::Unreadable_Record, r.line)) return Fail_Refused(r, pn::Last_Refused);
    return set_failure(r, {.fault = Fault::Unreadable_Record, .line = r.line},
                       std::string(text) + " (" + Line_Place(r, r.line) + ")");
}

bool Fail_Short_Block(Pattern_Reading& r, Pattern_Values values, int read, int count) {
    return Fail_At(r,
                   {.fault = Fault::Short_Block, .values = values, .read = read, .count = count});
}

bool Fail_Values_Left_Over(Pattern_Reading& r, Pattern_Values values, int count) {
    return Fail_At(r, {.fault = Fault::Values_Left_Over, .values = values, .count = count});
}

bool Fail_Intensity_File(Pattern_Reading& r) {
    return Fail_At(r, Fault::Unreadable_Record);
}

bool Check_Beyond_Columns(Pattern_Reading& r, std::string_view line, std::size_t last,
                          std::string_view separators, std::string_view comment) {
    if (line.size() <= last) return true;
    const std::string_view word = pn::Word_Beyond(line, last, separators, comment);
    if (word.empty()) return true;
    const std::string text(Trimmed_Both(line, " \t\r"));
    const std::string column = std::to_string(last);
    std::string message = " The value " + std::string(word) + " in " + Line_Place(r, r.line) +
                          " stands past column " + column +
                          ", where the fields of its record end: " + text;
    return set_failure(r,
                       {.fault = Fault::Value_Beyond_Columns,
                        .line = r.line,
                        .count = static_cast<int>(last),
                        .word = std::string(word),
                        .text = text},
                       message);
}

bool Check_Bank_Columns(Pattern_Reading& r, std::string_view line) {
    // A word across column 41 stands past the end of the first fields; one that runs on into
    // column 47 begins in the columns between them, past 41 too.
    for (const std::size_t column : {std::size_t{41}, std::size_t{46}}) {
        const std::string_view word = pn::Word_Across(line, column);
        if (word.empty()) continue;
        const std::string text(Trimmed_Both(line, " \t\r"));
        const std::string where = column == 41 ? " runs across column 41, where the bank and "
                                                 "points of the BANK line end: "
                                               : " runs into column 47, where the first value and "
                                                 "step of the BANK line begin: ";
        return set_failure(
            r,
            {.fault = Fault::Value_Beyond_Columns,
             .line = r.line,
             .count = 41,
             .word = std::string(word),
             .text = text},
            " The value " + std::string(word) + " in " + Line_Place(r, r.line) + where + text);
    }
    return Check_Beyond_Columns(r, line, 90);
}

bool Fail_Format(Pattern_Reading& r, std::string_view text) {
    Pattern_Read_Failure failure{.fault = Fault::Unreadable_Free_Line, .line = r.line};
    for (int k = 1; k <= FindFMT_Messages.nlines; ++k)
        failure.details.push_back(FindFMT_Messages.lines(k));
    return set_failure(r, std::move(failure), text);
}

bool Refuse(Pattern_Reading& r, Pattern_Fault fault, std::string_view text) {
    return set_failure(r, {.fault = fault, .line = r.line}, text);
}

bool Take_Counts(Pattern_Reading& r, int count) {
    const Point_Column<float>& y = r.columns.y;
    const int points = std::clamp(count, 0, y.size);
    if (Some_Count_Above_Zero({y.begin(), static_cast<std::size_t>(points)})) return true;
    if (!r.report || r.report->Take_Without_Counts()) return true;
    return Refuse(r, Fault::No_Counts, " No count of the pattern is above zero");
}

void FindFMT_On_Line(Pattern_Reading& r, std::string& text, std::string_view mask,
                     std::string& format) {
    Reset_FindFMT(std::max(r.line - 1, 0));
    FindFMT(0, text, mask, format);
}

bool Require_Finite(Pattern_Reading& r, std::initializer_list<float> values) {
    for (const float v : values)
        if (!std::isfinite(v)) return Fail_At(r, Fault::Beyond_Range);
    return true;
}

bool Range_Point_Count(Pattern_Reading& r, float first, float step, float last, float add,
                       int& count) {
    const float q = (last - first) / step + add;
    // A negative step would give a count for a range that runs backwards.
    if (!(step > 0.0f) || !std::isfinite(q) || q < 1.0f || q > 2.0e9f)
        return Fail_Intensity_File(r);
    count = static_cast<int>(q);
    return true;
}

bool Header_Value(Pattern_Reading& r, std::string_view keyword, std::string_view text, float& value,
                  bool& given) {
    given = false;
    if (pn::Record_Length(Trimmed_Left(text)) == 0) return true;
    if (!pn::Whole_Number(text, value))
        return Fail_At(r, {.fault = Fault::Value_Not_Number,
                           .word = std::string(keyword),
                           .text = std::string(Trimmed(text))});
    given = true;
    return true;
}

bool Require_Positive_Step(Pattern_Reading& r, std::string_view keyword, float step) {
    if (!(step > 0.0f))
        return Fail_At(r, {.fault = Fault::Step_Not_Positive, .word = std::string(keyword)});
    return true;
}

bool Read_Range_Line(Pattern_Reading& r, std::string_view line, float& thmin, float& step,
                     float& thmax, bool& read) {
    read = false;
    if (pn::Decimal_Comma_Words(line, 3)) return Fail_At(r, Fault::Range_With_Commas);
    // Three numbers, one of them damaged, are the range written wrong.
    if (!Check_Record(r, line, 3, pn::Record_Words::Heading)) return false;
    const int status = rt::Read_List(line, thmin, step, thmax);
    // Such a line is no other line of the heading: it is the range, written wrong.
    if (status == rt::IO_Error_Overflow) return Fail_At(r, Fault::Beyond_Range);
    read = status == rt::IO_OK;
    return true;
}

bool Whole_Range_Line(Pattern_Reading& r, std::string_view line, float& thmin, float& step,
                      float& thmax) {
    bool read = false;
    if (!Read_Range_Line(r, line, thmin, step, thmax, read)) return false;
    if (read) return true;
    return Check_Numbers(r, line, "fff") && Fail_Intensity_File(r);
}

int Read_Free_Reals(Pattern_Reading& r, float* values, int count, int* read, bool* left_over,
                    pn::Refused_Word* refused) {
    static std::string line;
    int k = 0;
    if (left_over) *left_over = false;
    auto done = [&](int status) {
        if (read) *read = k;
        return status;
    };
    auto bad = [&](std::string_view word) {
        if (refused) *refused = pn::Refused_As(word, false);
        return done(rt::IO_Error_Value);
    };
    while (k < count) {
        const int status = Read_Line(r, line);
        if (status != rt::IO_OK) return done(status == rt::IO_End ? rt::IO_End : status);
        // Commas separate values; a number written with a decimal comma among blank-separated
        // values would be split in two.
        if (const std::string_view comma = pn::Decimal_Comma_Among_Blanks(line); !comma.empty())
            return bad(comma);
        std::string_view rest = line;
        std::string_view item;
        while (k < count && pn::Next_Item(rest, item)) {
            const std::size_t star = item.find('*');
            if (star == std::string_view::npos) {
                if (!pn::Item_Real(item, values[k])) return bad(item);
                ++k;
                continue;
            }
            // r*value: the value r times.
            std::int32_t repeat = 0;
            float v = 0.0f;
            if (!pn::Item_Int(item.substr(0, star), repeat) || repeat < 1 ||
                !pn::Item_Real(item.substr(star + 1), v))
                return bad(item);
            for (std::int32_t n = 0; n < repeat && k < count; ++n) values[k++] = v;
        }
        float v = 0.0f;
        if (k == count && left_over && pn::Next_Item(rest, item) && pn::Item_Real(item, v))
            *left_over = true;
    }
    return done(rt::IO_OK);
}

float Mean_Variance_Ratio(const Pattern_Reading& r, int count) {
    const Pattern_Columns& c = r.columns;
    double s = 0.0;
    for (int i = 1; i <= count; ++i) s += c.var(i) / std::max(c.y(i), 0.001f);
    return static_cast<float>(s / count);
}

bool Read_Free_Block(Pattern_Reading& r, float* values, int count, Pattern_Values what) {
    int read = 0;
    bool left_over = false;
    pn::Refused_Word refused;
    if (Read_Free_Reals(r, values, count, &read, &left_over, &refused) != rt::IO_OK)
        return refused ? Fail_Refused(r, refused) : Fail_Short_Block(r, what, read, count);
    if (left_over) return Fail_Values_Left_Over(r, what, count);
    return true;
}

}  // namespace quarnel::patterns_detail

namespace quarnel {

bool Some_Count_Above_Zero(std::span<const float> counts) {
    return std::any_of(counts.begin(), counts.end(), [](float y) { return !(y <= 1.0e-5f); });
}

}  // namespace quarnel
