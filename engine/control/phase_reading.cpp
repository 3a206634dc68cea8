/*
 * Fetches one line at a time from the control file, parses it by a mask and stores its numbers in
 * the phase or atom tables. Next_Line leaves text and format in the shared Line and Format
 * buffers, which Read_Line_Items then decodes, so the order of these two calls matters. The table
 * readers build on Read_Reals and write to a table only after the whole line has passed. Failure
 * travels as a false result, with details in the shared error code and messages. Read_Plain_Line
 * and Give_Back_Line bypass those buffers and keep the line count and the debug echo in step
 * themselves.
 */
#include "engine/control/phase_reading.h"

#include <algorithm>
#include <optional>

#include "engine/control/codes.h"
#include "engine/control/zid_lines.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine::phase_reading {

namespace {

using quarnel::FindFMT_Error_Code;
using quarnel::FindFMT_Messages;

// The control file's line buffer; the format buffer has room for the longest masks (101 fields).
constexpr int Line_Length = 512;
constexpr int Format_Length = 2048;

// Echoing needs both the listing switch and a unit of at least 1; an empty result turns it off.
std::optional<int> Echo_Unit() {
    if (Run_Controls.Debug_Listing && Run_Controls.Debug_Unit >= 1) return Run_Controls.Debug_Unit;
    return std::nullopt;
}

std::string Line_Number_Text() {
    return quarnel::runtime::Format_Text("(i6)", quarnel::FindFMT_Line_Number);
}

}  // namespace

void Set_Error(int code, std::string_view line1, std::string_view line2) {
    FindFMT_Error_Code = code;
    FindFMT_Messages.nlines = line2.empty() ? 1 : 2;
    quarnel::Set_FindFMT_Message_Line(1, line1);
    if (!line2.empty()) quarnel::Set_FindFMT_Message_Line(2, line2);
}

// With five lines already there, the count stays at 5 and the new text replaces the fifth.
void Add_Message_Line(std::string_view text) {
    const int k = std::min(FindFMT_Messages.nlines + 1, 5);
    FindFMT_Messages.nlines = k;
    quarnel::Set_FindFMT_Message_Line(k, text);
}

bool Next_Line(std::string_view mask) {
    zid::Find_Record(ZID_Unit, Line, mask, Format, Echo_Unit(), Line_Length, Format_Length);
    return !Failed();
}

bool Parse_Line_Again(std::string_view mask) {
    // FindFMT counts every call as a line; parsing the buffer again reads no new line.
    quarnel::FindFMT(0, Line, mask, Format, std::nullopt, Line_Length, Format_Length);
    // Corrected before the failure test, so the count is right on both paths.
    quarnel::Add_FindFMT_Lines(-1);
    if (Failed()) return false;
    zid::Note_Record(Line, Format);
    return true;
}

bool Read_Line_Items_Impl(std::span<const quarnel::runtime::detail::In_Item> items) {
    if (quarnel::runtime::detail::read_text(Line, Format, items) == 0) {
        int fields = 0;
        // A text item is one field whatever its length, while a span counts each element: two
        // texts, eight reals and an integer give 11.
        for (const auto& i : items)
            fields +=
                i.kind == quarnel::runtime::detail::Elem::Char ? 1 : static_cast<int>(i.count);
        zid::Take_Fields(fields);
        return true;
    }
    FindFMT_Error_Code = 100;
    // Zero makes the first added line number 1; the four lines below fit within the five.
    FindFMT_Messages.nlines = 0;
    Add_Message_Line(" Error converting a value of the line:");
    Add_Message_Line(" '" + std::string(quarnel::Trimmed(Line)) + "'");
    Add_Message_Line(" " + quarnel::runtime::IO_Message);
    Add_Message_Line(" => Please check your input file at line: " + Line_Number_Text() + " !");
    return false;
}

// The mask decides how many values are read, up to 16, and the size of `out` how many are kept. If
// `out` is longer than the mask, its remaining elements are left as they were.
bool Read_Reals(std::string_view mask, std::span<float> out) {
    std::array<float, Max_Reals_Per_Line> buffer{};
    std::span<float> all(buffer.data(), std::min<std::size_t>(mask.size(), buffer.size()));
    if (!Next_Line(mask) || !Read_Line_Items(all)) return false;
    std::copy_n(buffer.begin(), std::min(out.size(), all.size()), out.begin());
    zid::Take_Fields(static_cast<int>(std::min(out.size(), all.size())));
    return true;
}

namespace {

// A line of codewords is held to the job's parameter tables as it is read.
bool Codes_Held(Table t, std::span<const float> v) {
    // Plain values pass unchecked; for codewords, the first refused one rejects the line.
    if (t != Table::Codes) return true;
    for (const float code : v)
        if (Code_Refused(code)) return false;
    return true;
}

float& Phase_Cell(Table t, int phase, int slot, int pattern) {
    return t == Table::Values ? Phase_Pattern_Params.Phase_Param_Values(phase, slot, pattern)
                              : Phase_Pattern_Params.Phase_Param_Codes(phase, slot, pattern);
}

float& Atom_Cell(Table t, int atom, int slot) {
    return t == Table::Values ? Atom_Arrays.xl(atom, slot) : Atom_Arrays.xl_Code(atom, slot);
}

}  // namespace

// The k-th value goes to the k-th listed slot, so the slots need not be adjacent or ascending. At
// most 16 may be listed, the size of the buffer. A mask shorter than the list stores zeros in the
// slots left over.
bool Read_Phase_Slots(std::string_view mask, Table t, int phase, int pattern,
                      std::initializer_list<int> slots) {
    std::array<float, Max_Reals_Per_Line> v{};
    if (!Read_Reals(mask, std::span<float>(v.data(), slots.size())) ||
        !Codes_Held(t, std::span<const float>(v.data(), slots.size())))
        return false;
    int k = 0;
    for (int slot : slots) Phase_Cell(t, phase, slot, pattern) = v[k++];
    return true;
}

// Fills slots first to first + count - 1: first 6 with count 6 covers 6 to 11.
bool Read_Phase_Slot_Range(std::string_view mask, Table t, int phase, int pattern, int first,
                           int count) {
    std::array<float, Max_Reals_Per_Line> v{};
    if (!Read_Reals(mask, std::span<float>(v.data(), count)) ||
        !Codes_Held(t, std::span<const float>(v.data(), count)))
        return false;
    for (int k = 0; k < count; ++k) Phase_Cell(t, phase, first + k, pattern) = v[k];
    return true;
}

bool Read_Atom_Slots(std::string_view mask, Table t, int atom, std::initializer_list<int> slots) {
    std::array<float, Max_Reals_Per_Line> v{};
    if (!Read_Reals(mask, std::span<float>(v.data(), slots.size())) ||
        !Codes_Held(t, std::span<const float>(v.data(), slots.size())))
        return false;
    int k = 0;
    for (int slot : slots) Atom_Cell(t, atom, slot) = v[k++];
    return true;
}

// The mask may be longer than count: eight fields with count 5 store five values and drop three.
bool Read_Atom_Slot_Range(std::string_view mask, Table t, int atom, int first, int count) {
    std::array<float, Max_Reals_Per_Line> v{};
    if (!Read_Reals(mask, std::span<float>(v.data(), count)) ||
        !Codes_Held(t, std::span<const float>(v.data(), count)))
        return false;
    for (int k = 0; k < count; ++k) Atom_Cell(t, atom, first + k) = v[k];
    return true;
}

// Passed-over lines count too: two comment lines before a data line raise the count by 3. The text
// goes to the caller's string, so Line and Format still hold the previous record.
bool Read_Plain_Line(std::string& line) {
    zid::Name_Untaken_Values();
    do {
        if (quarnel::runtime::Read_Line(ZID_Unit, line) != quarnel::runtime::IO_OK) return false;
        zid::Tabs_To_Blanks(line);
        quarnel::Add_FindFMT_Lines(1);
        if (const auto echo = Echo_Unit())
            quarnel::runtime::Write_Line(*echo, quarnel::Trimmed(line));
    } while (zid::Blank_Or_Hash_Line(line));
    return true;
}

// Steps back over a single line; blank or "#" lines passed before it stay consumed and counted.
void Give_Back_Line() {
    quarnel::runtime::Backspace_Unit(ZID_Unit);
    if (const auto echo = Echo_Unit()) quarnel::runtime::Backspace_Unit(*echo);
    quarnel::Add_FindFMT_Lines(-1);
}

}  // namespace engine::phase_reading
