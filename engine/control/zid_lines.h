#pragma once
// Line handling shared by the readers of the control file: records read through FindFMT and
// decoded with the format it builds, lines the readers take themselves (with the comment lines
// they skip), lines given back to the file, and the error lines the readers leave in
// FindFMT_Messages.
//
// The line count FindFMT_Line_Number always equals the number of lines taken from the control
// file: FindFMT counts its own lines, the readers count theirs as they read them, and a line
// given back is uncounted until it is read again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace engine::zid {

constexpr int Control_Unit = 1;
constexpr int Debug_Listing_Unit = 111;
constexpr int Hkl_Check_Unit = 15;
constexpr int Line_Length = 512;

// What the reader is reading ("the job records", "phase 2 (NaCl): the atom records"), set as
// each group of records begins; a failure of the reader then names the file, the line and it.
inline std::string Reading_Section;
// Sets Reading_Section.
void Reading(std::string_view section);
// The reader failed: its messages get a last line naming the control file, the line reached
// (or the end of the file) and Reading_Section. An end of the file, which FindFMT reports as
// not fatal, stops the reading of a control file: it is then reported as such.
void Add_Reading_Place();

// The last record line FindFMT returned and the format it built for it.
inline std::string Record_Line;
inline std::string Record_Format;

// A tab stands for the blank it was meant as wherever blanks part the words of a line, as a
// list-directed read takes it, and so do a form feed, a vertical tab and a no-break space: every
// line taken from the control file has them turned into blanks, one for each character, so that
// the columns stay where an editor shows them (quarnel::Blank_Line_Separators). The first line
// read that holds a NUL or a carriage return within it is kept (Faulty_Line), and the reading
// of the file is refused with it, whatever the line's reader made of it.
void Tabs_To_Blanks(std::string& line);
// The number of the first line read that holds a NUL or a carriage return within it (0: none
// yet), and what it holds; Read_ZID_File clears them before it reads.
inline int Faulty_Line = 0;
inline quarnel::Line_Fault Faulty_Line_Fault = quarnel::Line_Fault::None;

// FindFMT on the unit, with the tabs of the line it takes read as blanks.
void Find_Record(int unit, std::string& line, std::string_view mask, std::string& format,
                 std::optional<int> echo_unit, int line_length = Line_Length,
                 int format_length = Line_Length);

// FindFMT on the control file with the reader's echo unit. False when it failed.
bool Next_Record(std::string_view mask);

// The reader's own error: code 100 and the given lines from line 1 of FindFMT_Messages.
void Set_Error(std::string_view line1);
void Set_Error(std::string_view line1, std::string_view line2);
void Set_Error(std::string_view line1, std::string_view line2, std::string_view line3);
// Code 100 and one line appended after the lines already in FindFMT_Messages.
void Append_Error(std::string_view line);

// A record line that FindFMT accepted but its format cannot read (an integer beyond the
// 32-bit range, a real beyond the range of single precision): code 2 with the line and the
// run time's account of the value, as FindFMT reports a data string it cannot read.
void Report_Undecodable_Record();

// Values a record line holds that its reader does not take: a value standing after every field
// the record has for the job, or one a field of the record's mask reads that the job leaves (a
// list longer than its count). The reader would pass over them without a word, and a rewritten
// control file would lose them; they are named instead (Name_Untaken_Values), with the file, the
// line and the values, as a warning on the console and in the listing, unless the reader keeps
// them for the writer (Keep_Untaken_Values). A value is a word that begins as a number does (a
// digit, or a sign or a point before one); the first word that does not, a remark such as the
// writer's "<- Betas" or "Propagation Vector 1" or a user's "# 24c", ends the values, and what
// follows it is no value either.
//
// Every record taken from the control file through FindFMT is noted as it is read (its line, the
// format FindFMT built, the section read), every field of its mask taken, until its reader says
// otherwise; the values untaken are named when the next line is read, or when the file ends.
void Note_Record(std::string_view line, std::string_view format);
// The reader takes only the first `count` fields of the record just read.
void Take_Fields(int count);
// The untaken values of the record just read that read whole as numbers, up to `count` of them
// (those a field of the record's layout holds for another profile code or kind of data): they
// are kept by the reader, and named no more. Those after the first that is no number read whole
// stay to be named.
std::vector<float> Keep_Untaken_Values(int count);
// Names the untaken values of the record last read, if any, and forgets the record; with
// `name` false (the reading failed) only forgets it.
void Name_Untaken_Values(bool name = true);
// The values of `text` after the first `taken` of those a list-directed read takes (blanks and
// commas part them, a slash ends the read), up to a word that is no value: named at once, with
// the line `line`. For the lines a reader takes itself.
void Name_Untaken_List_Values(std::string_view text, int taken, int line);

// The text of field `field` (from 1) of the record just read, as the file has it.
std::string Record_Field_Text(int field);
// A value of the record just read that the reader reads and sets aside, as the job has no use for
// it: named with the file and the line, `what` saying which value it is and why.
void Name_Value_Not_Taken(std::string_view what);
// The same for a value of the record read on line `line`, before the line just read, named by
// `record` ("the job record of pattern 1"), as the section being read is another's.
void Name_Value_Not_Taken(std::string_view what, int line, const std::string& record);

// Field `field` of the record just read, named `name` and read as `given`, which the pattern's
// resolution file overrides with `held`: named, as the rewritten control file holds the file's
// value, unless it is 0 (not given) or the file's value itself.
void Name_Resolution_Override(std::string_view name, int field, float given, float held);

// The record just read is one the job takes nothing of: its values are named, `why` saying why.
void Name_Record_Not_Taken(std::string_view why);

// The fields a formatted read of the items fills: one for each number or text, each element of
// an array or span.
template <class... Items>
int Field_Count(Items&&... items) {
    int n = 0;
    for (const quarnel::runtime::detail::In_Item& i : {quarnel::runtime::detail::make_in(items)...})
        n += i.kind == quarnel::runtime::detail::Elem::Char ? 1 : static_cast<int>(i.count);
    return n;
}

// Reads the next record through FindFMT with the mask, then its fields into the items. False
// when either failed; FindFMT_Error_Code and FindFMT_Messages then hold the report.
template <class... Items>
bool Read_Record(std::string_view mask, Items&&... items) {
    if (!Next_Record(mask)) return false;
    if (quarnel::runtime::Read_Formatted(Record_Line, Record_Format, items...) !=
        quarnel::runtime::IO_OK) {
        Report_Undecodable_Record();
        return false;
    }
    Take_Fields(Field_Count(items...));
    return true;
}

// The line whose numbers the reader refused (0 for none): the place its failure names, even when
// it is the last line of the file.
inline int Refused_Line = 0;

// The line of each pattern's job record, which a count checked after the records (Nba, Nex, Nsc)
// names when it is refused.
int& Job_Record_Line(int pattern);

// A line the reader takes itself, read list-directed from `text` into the items `kinds` ('i',
// 'f', 'a' as free_numbers::List_Refusal has them): a word the read would take that is no
// number read whole is refused (code 100, the word and the line). True when refused.
bool Refused_List_Words(std::string_view text, std::string_view kinds, std::string_view line);

// An integer of a record that chooses what the run does (a kind of data, a profile function, a
// model, a format, a count): one the run gives no meaning (`taken` false) is refused where it is
// read, with the record's line `line` and the values it takes (`values`, "-4 to 4"), rather
// than stopped on later, in the set-up or the cycles, with no line. True when taken.
bool Selector_Held(std::string_view what, long value, bool taken, std::string_view values,
                   int line);

// A comment line, wherever a record is expected: blank, or beginning with "!" or "#" (the line
// as the reader has it: readers that left-adjust their lines test them adjusted).
bool Comment_Line(std::string_view line);
// A comment line that no reader looks into: blank, or beginning with "#". A line beginning with
// "!" may be the mark of an optional record ("! Codes of files containing ...").
bool Blank_Or_Hash_Line(std::string_view line);

// Where a line that a reader takes itself came from.
enum class Line_Status { Ok, End, Error };

// Reads one line of the control file, counted, cut to `length` characters. At the end of the
// file or on a read error nothing is counted.
Line_Status Read_Own_Line(std::string& line, int length = Line_Length);
// Reads lines until one is not `skipped` (after left adjustment when `adjust`); every line read
// is counted, and echoed to the debug listing when `echo`.
Line_Status Read_Own_Line_Skipping(std::string& line, int length, bool adjust, bool echo,
                                   bool (*skipped)(std::string_view) = Comment_Line);

// Gives the line just read back to the file: the unit steps back one record and the count
// goes down by one; the debug listing steps back too when the line had been echoed to it.
void Give_Back_Line(bool echoed);

// The error of a line a reader takes itself that could not be read: the code FindFMT gives at
// the end of a file or on a read error, and the lines naming what was being read.
void Report_Own_Line_Failure(Line_Status status, std::string_view what);

// " => Please check your input file at line: " and the number, as FindFMT ends its reports.
std::string Line_Number_Line(int line_number);

// Writes the line to the debug listing when it is on.
void Echo_Line(std::string_view line);

// Whether the text contains the keyword (exact letter case).
bool Contains(std::string_view text, std::string_view keyword);
// Integer in a right-adjusted field of `width` columns ("(iW)").
std::string I_Field(long value, int width);

}  // namespace engine::zid
