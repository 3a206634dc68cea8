/*
 * Reads the control file line by line or record by record, builds the error messages, and warns of
 * values on a record that no reader used. A record found through FindFMT is noted with its format
 * and section; its reader may then narrow or keep what it takes, and the next read names the rest.
 * Readers of own lines share the same line count, so each line taken or given back must change it.
 * Errors gather in FindFMT's code and its at most five message lines, to which Add_Reading_Place
 * adds the file, line and section.
 */
#include "engine/control/zid_lines.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

#include "engine/data/free_numbers.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/engine_limits.h"
#include "engine/storage/record_lines.h"
#include "engine/storage/run_controls.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"

namespace engine::zid {

namespace rt = quarnel::runtime;

namespace {

// Status of the last own line that failed, for the code of its report.
int last_read_status = rt::IO_OK;

}  // namespace

// Only the first faulty line is remembered; later ones are still blanked but leave Faulty_Line as
// it is.
void Tabs_To_Blanks(std::string& line) {
    // Counted before the line is: it is the next one.
    const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
    if (fault == quarnel::Line_Fault::None || Faulty_Line > 0) return;
    Faulty_Line = quarnel::FindFMT_Line_Number + 1;
    Faulty_Line_Fault = fault;
}

// The former record is settled first, while its text and section are still held, so its warning
// comes before anything about the new one. Only a record found without error is noted.
void Find_Record(int unit, std::string& line, std::string_view mask, std::string& format,
                 std::optional<int> echo_unit, int line_length, int format_length) {
    Name_Untaken_Values();
    quarnel::FindFMT(unit, line, mask, format, echo_unit, line_length, format_length, true);
    if (quarnel::FindFMT_Error_Code == 0) Note_Record(line, format);
}

// Leaves the line and the format built for it in Record_Line and Record_Format, replacing the
// former record. Echo unit 0 is passed when there is no debug listing.
bool Next_Record(std::string_view mask) {
    const int echo = Run_Controls.Debug_Listing ? Run_Controls.Debug_Unit : 0;
    Find_Record(Control_Unit, Record_Line, mask, Record_Format, echo);
    return quarnel::FindFMT_Error_Code == 0;
}

// Starts the messages afresh, dropping earlier ones. Code 100 lies outside 1 to 12, so
// Add_Reading_Place doesn't take the line as known unless Refused_Line is set too.
void Set_Error(std::string_view line1) {
    quarnel::FindFMT_Error_Code = 100;
    quarnel::FindFMT_Messages.nlines = 1;
    quarnel::Set_FindFMT_Message_Line(1, line1);
}

void Set_Error(std::string_view line1, std::string_view line2) {
    Set_Error(line1);
    quarnel::FindFMT_Messages.nlines = 2;
    quarnel::Set_FindFMT_Message_Line(2, line2);
}

void Set_Error(std::string_view line1, std::string_view line2, std::string_view line3) {
    Set_Error(line1, line2);
    quarnel::FindFMT_Messages.nlines = 3;
    quarnel::Set_FindFMT_Message_Line(3, line3);
}

// Keeps the messages already there, but replaces their code with 100. With five lines held, k
// stays 5 and the new line overwrites the last.
void Append_Error(std::string_view line) {
    quarnel::FindFMT_Error_Code = 100;
    const int k = std::clamp(quarnel::FindFMT_Messages.nlines + 1, 1, 5);
    quarnel::FindFMT_Messages.nlines = k;
    quarnel::Set_FindFMT_Message_Line(k, line);
}

// Call it right after the failed decoding: Record_Line and IO_Message must still belong to that
// record. Code 2 is among those whose line Add_Reading_Place takes as known.
void Report_Undecodable_Record() {
    quarnel::FindFMT_Error_Code = 2;
    quarnel::FindFMT_Messages.nlines = 4;
    quarnel::Set_FindFMT_Message_Line(1, " " + std::string(quarnel::FindFMT_Error_Text(2)));
    quarnel::Set_FindFMT_Message_Line(2, " '" + std::string(quarnel::Trimmed(Record_Line)) + "'");
    quarnel::Set_FindFMT_Message_Line(3, " " + rt::IO_Message);
    quarnel::Set_FindFMT_Message_Line(4, Line_Number_Line(quarnel::FindFMT_Line_Number));
}

// A pattern out of range is brought to 0 or NPATT, so the reference stays within the table. It can
// be written through.
int& Job_Record_Line(int pattern) {
    return Record_Lines.Job[static_cast<std::size_t>(std::clamp(pattern, 0, NPATT))];
}

// True means refused, the opposite sense of the readers that return true on success. The error and
// the refused line are then already set.
bool Refused_List_Words(std::string_view text, std::string_view kinds, std::string_view line) {
    const std::string refusal = free_numbers::List_Refusal(text, kinds, {}, line);
    if (refusal.empty()) return false;
    Set_Error(" " + refusal);
    Refused_Line = quarnel::FindFMT_Line_Number;
    return true;
}

// The caller tests the value and passes the outcome as taken; this only reports it. The line is a
// parameter because the reading may have gone past the selector's record.
bool Selector_Held(std::string_view what, long value, bool taken, std::string_view values,
                   int line) {
    if (taken) return true;
    Set_Error(" " + std::string(what) + " = " + std::to_string(value) +
                  " is none the run takes: " + std::string(values),
              Line_Number_Line(line));
    Refused_Line = line;
    return false;
}

// Counts the line only once it is read, so after a failure FindFMT_Line_Number still stands on the
// last good line.
Line_Status Read_Own_Line(std::string& line, int length) {
    Name_Untaken_Values();
    const int status = rt::Read_Line(Control_Unit, line);
    if (status != rt::IO_OK) {
        // Kept because Line_Status loses the number, which Report_Own_Line_Failure puts into its
        // code.
        last_read_status = status;
        return status == rt::IO_End ? Line_Status::End : Line_Status::Error;
    }
    // Cut before the separators are looked at, so a tab beyond the length taken isn't recorded as
    // a fault.
    if (static_cast<int>(line.size()) > length) line.resize(static_cast<std::size_t>(length));
    // Must stay ahead of the count below, as Tabs_To_Blanks adds one to it for the number of this
    // line.
    Tabs_To_Blanks(line);
    quarnel::Add_FindFMT_Lines(1);
    return Line_Status::Ok;
}

bool Comment_Line(std::string_view line) {
    // The blank test comes first and covers the empty line, so line[0] is read only where there is
    // a character.
    return Blank_Or_Hash_Line(line) || line[0] == '!';
}

bool Blank_Or_Hash_Line(std::string_view line) {
    // A '#' counts in the first column only; callers that accept indented comments shift the line
    // left beforehand.
    return line.find_first_not_of(" \t\r") == std::string_view::npos || line[0] == '#';
}

// The caller's test decides which lines are passed over. The echo comes before that test, so
// skipped lines appear in the debug listing as well.
Line_Status Read_Own_Line_Skipping(std::string& line, int length, bool adjust, bool echo,
                                   bool (*skipped)(std::string_view)) {
    for (;;) {
        const Line_Status status = Read_Own_Line(line, length);
        if (status != Line_Status::Ok) return status;
        if (adjust) line.erase(0, line.size() - quarnel::Trimmed_Left(line).size());
        if (echo) Echo_Line(line);
        if (!skipped(line)) return Line_Status::Ok;
    }
}

// Undoes one Read_Own_Line: unit and count step back together, or later messages would name the
// wrong line. Pass echoed only if the line was echoed, since the debug unit then steps back too.
void Give_Back_Line(bool echoed) {
    rt::Backspace_Unit(Control_Unit);
    quarnel::Add_FindFMT_Lines(-1);
    if (echoed && Run_Controls.Debug_Listing) rt::Backspace_Unit(Run_Controls.Debug_Unit);
}

void Report_Own_Line_Failure(Line_Status status, std::string_view what) {
    const bool end = status == Line_Status::End;
    // The end of the file gives -1, which Add_Reading_Place recognises. Another failure gives -100
    // less its status, so status 5 becomes -105.
    quarnel::FindFMT_Error_Code = end ? -1 : -100 - last_read_status;
    quarnel::FindFMT_Messages.nlines = 2;
    quarnel::Set_FindFMT_Message_Line(
        1, std::string(end ? " End of file while reading " : " Read error while reading ") +
               std::string(what));
    // One is added because the line that failed was never counted.
    quarnel::Set_FindFMT_Message_Line(2, Line_Number_Line(quarnel::FindFMT_Line_Number + 1));
}

std::string Line_Number_Line(int line_number) {
    return " => Please check your input file at line: " + I_Field(line_number, 6) + " !";
}

void Echo_Line(std::string_view line) {
    if (Run_Controls.Debug_Listing) rt::Write_Line(Run_Controls.Debug_Unit, quarnel::Trimmed(line));
}

bool Contains(std::string_view text, std::string_view keyword) {
    return text.find(keyword) != std::string_view::npos;
}

// Right-adjusts the number as a Fortran integer field does: 7 in width 5 gives four blanks and the
// 7.
std::string I_Field(long value, int width) {
    return rt::Format_Text("(i" + std::to_string(width) + ")", value);
}

}  // namespace engine::zid

namespace engine::zid {

namespace {

// Opens the file anew, leaving the control unit's position alone. A last line without a line end
// counts, and a file that can't be opened gives 0.
int lines_in(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

// The name stays until the next call and goes into later warnings and errors, so set it before
// reading the section.
void Reading(std::string_view section) {
    Reading_Section = section;
}

// Meant for when reading has stopped on an error: to find out whether the file has ended it may
// read a line from the control unit, and that line is neither counted nor given back.
void Add_Reading_Place() {
    auto& m = quarnel::FindFMT_Messages;
    const std::string file = rt::Unit_File_Name(Control_Unit);
    // A reader that met the end of the file may have reported only what it missed.
    std::string rest;
    // A field FindFMT or the reader refused stands on the line read, the file's last one too.
    const int code = quarnel::FindFMT_Error_Code;
    const bool line_known = Refused_Line > 0 || (code >= 1 && code <= 12);
    // The trial read comes last in the condition, so it happens only if neither the code nor
    // Refused_Line settles the place and the unit is open.
    const bool at_end = code == -1 || (!line_known && rt::Unit_Is_Open(Control_Unit) &&
                                       rt::Read_Line(Control_Unit, rest) == rt::IO_End);
    if (at_end) {
        // The end of the file is where the line count stands: every line was taken.
        for (int k = 1; k <= m.nlines; ++k)
            if (m.lines(k).find("Non FATAL End of file") != std::string::npos)
                quarnel::Set_FindFMT_Message_Line(k, " => Unexpected end of the control file");
        if (m.nlines == 0) {
            m.nlines = 1;
            quarnel::Set_FindFMT_Message_Line(1, " => Unexpected end of the control file");
        }
    }
    const std::string place =
        at_end
            ? " => " + file + " ends after line " + std::to_string(lines_in(file)) +
                  ", while reading " + Reading_Section
            : " => " + file + ", line " +
                  std::to_string(Refused_Line > 0 ? Refused_Line : quarnel::FindFMT_Line_Number) +
                  ", while reading " + Reading_Section;
    // The place must always appear: with five lines already held it replaces the fifth.
    m.nlines = std::clamp(m.nlines + 1, 1, 5);
    quarnel::Set_FindFMT_Message_Line(m.nlines, place);
}

}  // namespace engine::zid

namespace engine::zid {

namespace {

// The record last taken through FindFMT, whose untaken values are still to be named.
struct Noted_Record {
    int line = 0;  // 0: none
    std::string text, format, section;
    int taken = -1;  // fields of the format its reader takes; -1 all of them
    int kept = 0;    // untaken values its reader keeps
};
Noted_Record noted;

// Where each field of a line stands, as the format FindFMT built for it reads the line: "iW"
// and "fW.0" a number of W columns (its blanks before it among them), "trW,aN" a text of N
// columns after W blanks. A field the line does not hold (FindFMT reads it as 0 or blank)
// begins past the line's end.
struct Field_Columns {
    std::size_t start, end;
};
// The format "(i4,f8.0,tr1,a4)" gives the columns 0 to 4, 4 to 12 and 13 to 17, ends excluded: the
// tr1 moves the column on but makes no field.
std::vector<Field_Columns> fields_of(std::string_view format) {
    std::vector<Field_Columns> fields;
    if (format.starts_with('(')) format.remove_prefix(1);
    if (format.ends_with(')')) format.remove_suffix(1);
    std::size_t column = 0;
    while (!format.empty()) {
        const std::size_t comma = format.find(',');
        std::string_view d = format.substr(0, comma);
        format = comma == std::string_view::npos ? std::string_view() : format.substr(comma + 1);
        const bool skip = d.starts_with("tr");
        d.remove_prefix(skip ? 2 : 1);
        std::size_t width = 0;
        // Stops at the first character that is no digit, so "8.0" gives a width of 8.
        for (std::size_t k = 0; k < d.size() && d[k] >= '0' && d[k] <= '9'; ++k)
            width = 10 * width + static_cast<std::size_t>(d[k] - '0');
        if (!skip) fields.push_back({column, column + width});
        column += width;
    }
    return fields;
}

// A word that stands for a value: it begins as a number does.
bool value_word(std::string_view word) {
    std::size_t k = 0;
    if (k < word.size() && (word[k] == '+' || word[k] == '-')) ++k;
    if (k < word.size() && word[k] == '.') ++k;
    return k < word.size() && word[k] >= '0' && word[k] <= '9';
}

// The values of the text, up to its first word that is no value.
std::vector<std::string> leading_values(std::string_view text) {
    std::vector<std::string> values;
    for (std::size_t at = 0;;) {
        const std::size_t first = text.find_first_not_of(' ', at);
        if (first == std::string_view::npos) break;
        const std::size_t last = std::min(text.find(' ', first), text.size());
        const std::string_view word = text.substr(first, last - first);
        if (!value_word(word)) break;
        values.emplace_back(word);
        at = last;
    }
    return values;
}

// The values of the noted record after the fields its reader takes.
std::vector<std::string> untaken_values(const Noted_Record& r) {
    const std::vector<Field_Columns> fields = fields_of(r.format);
    const std::size_t length = static_cast<std::size_t>(quarnel::Len_Trim(r.text));
    const std::size_t taken =
        r.taken < 0 ? fields.size() : std::min(fields.size(), static_cast<std::size_t>(r.taken));
    // Starts at the first field not taken, or after the last field when all are. With fields of 4
    // and 8 columns, taking one starts at column 4 and taking both at 12.
    const std::size_t from = taken < fields.size() ? fields[taken].start
                             : fields.empty()      ? 0
                                                   : fields.back().end;
    if (from >= length) return {};
    std::string_view rest = std::string_view(r.text).substr(from, length - from);
    // A text field ends where its width does: the rest of a longer word is the text's, no value.
    if (from > 0 && r.text[from - 1] != ' ' && rest.front() != ' ')
        rest.remove_prefix(std::min(rest.find(' '), rest.size()));
    return leading_values(rest);
}

// " Warning!!, job.zid, line 57, phase 1 (NaCl): the profile and cell records: " and what,
// on the console and in the listing.
void warn(int line, const std::string& section, std::string_view what) {
    const std::string text = " Warning!!, " + rt::Unit_File_Name(Control_Unit) + ", line " +
                             std::to_string(line) + (section.empty() ? "" : ", " + section) + ": " +
                             std::string(what);
    Write_Message(text);
    if (rt::Unit_Is_Open(7)) Write_Listing(7, "(a)", text);
}

// "... the value 0.5 after those the record takes is not read".
void name_values(int line, const std::string& section, const std::vector<std::string>& values) {
    std::string words;
    for (const std::string& v : values) words += (words.empty() ? "" : " ") + v;
    const bool one = values.size() == 1;
    warn(line, section,
         (one ? "the value " : "the values ") + words + " after those the record takes " +
             (one ? "is" : "are") + " not read");
}

}  // namespace

// Overwrites any record still pending without naming its values, which is why Find_Record settles
// that one first. The section is copied now, as it may change before the warning is written.
void Note_Record(std::string_view line, std::string_view format) {
    noted.line = quarnel::FindFMT_Line_Number;
    noted.text = line;
    noted.format = format;
    noted.section = Reading_Section;
    noted.taken = -1;
    noted.kept = 0;
}

// For a reader that uses fewer fields than its format holds. It must run before the next read,
// which settles the record.
void Take_Fields(int count) {
    if (noted.line > 0) noted.taken = count;
}

// Picks up where an earlier call stopped. Of the untaken values 1 2 3, a call for two returns 1
// and 2, the next returns 3, and nothing is left to warn of.
std::vector<float> Keep_Untaken_Values(int count) {
    std::vector<float> kept;
    if (noted.line <= 0) return kept;
    const std::vector<std::string> values = untaken_values(noted);
    for (std::size_t k = static_cast<std::size_t>(noted.kept);
         k < values.size() && static_cast<int>(kept.size()) < count; ++k) {
        float v = 0.0f;
        // The first value refused or unreadable ends the keeping; it and those after it remain to
        // be named.
        if (!free_numbers::List_Refusal(values[k], "f", {}, values[k]).empty() ||
            rt::Read_List(values[k], v) != rt::IO_OK)
            break;
        kept.push_back(v);
    }
    noted.kept += static_cast<int>(kept.size());
    return kept;
}

void Name_Untaken_Values(bool name) {
    if (noted.line <= 0) return;
    const Noted_Record r = std::move(noted);
    // A move leaves the line number as it was, so the reset is what keeps the record from being
    // named twice. With name false it is dropped silently.
    noted = {};
    if (!name) return;
    const std::vector<std::string> values = untaken_values(r);
    if (static_cast<int>(values.size()) <= r.kept) return;
    name_values(r.line, r.section, std::vector<std::string>(values.begin() + r.kept, values.end()));
}

// Fields count from 1. Without a pending record, or for a field outside the format or past the
// line's end, the text is empty.
std::string Record_Field_Text(int field) {
    const std::vector<Field_Columns> fields = fields_of(noted.format);
    if (noted.line <= 0 || field < 1 || field > static_cast<int>(fields.size())) return {};
    const Field_Columns& f = fields[static_cast<std::size_t>(field - 1)];
    if (f.start >= noted.text.size()) return {};
    return std::string(
        quarnel::Trimmed_Both(std::string_view(noted.text)
                                  .substr(f.start, std::min(f.end, noted.text.size()) - f.start)));
}

void Name_Record_Not_Taken(std::string_view why) {
    if (noted.line <= 0) return;
    Noted_Record r = std::move(noted);
    noted = {};
    // Taking no fields puts the start at the first field, so the warning lists the record's
    // leading values, including any a reader had kept.
    r.taken = 0;
    std::string words;
    for (const std::string& v : untaken_values(r)) words += (words.empty() ? "" : " ") + v;
    warn(r.line, r.section, "the values " + words + " are not read: " + std::string(why));
}

// Uses the running line count and section, so it suits the line just read; the overload below
// takes both for a record read earlier.
void Name_Value_Not_Taken(std::string_view what) {
    warn(quarnel::FindFMT_Line_Number, Reading_Section, what);
}

void Name_Value_Not_Taken(std::string_view what, int line, const std::string& record) {
    warn(line, record, what);
}

// A given 0 counts as not given, and a value equal to the one held needs no warning. The text is
// quoted from the noted record, so call this before the next read.
void Name_Resolution_Override(std::string_view name, int field, float given, float held) {
    if (given == 0.0f || given == held) return;
    Name_Value_Not_Taken("the " + std::string(name) + " " + Record_Field_Text(field) +
                         " is not read: the resolution file gives " +
                         std::string(quarnel::Trimmed_Both(rt::Format_Text("(g14.6)", held))));
}

void Name_Untaken_List_Values(std::string_view text, int taken, int line) {
    std::vector<std::string> values;
    quarnel::For_Each_List_Value(text, [&](const quarnel::List_Value& v) {
        // Items numbered below taken are passed over without a look at their words. Beyond them
        // null items are skipped, and the first word that is no value ends the walk.
        if (v.item < taken) return true;
        if (v.null) return true;
        if (!value_word(v.word)) return false;
        values.emplace_back(v.word);
        return true;
    });
    if (!values.empty()) name_values(line, Reading_Section, values);
}

}  // namespace engine::zid
