#pragma once
// Line reading shared by the phase-block record readers: every data line comes from the control
// file on unit 1 through FindFMT (echoed to the debug listing when it is on) and is then read
// with the format FindFMT built. The helpers return false once FindFMT_Error_Code is non-zero,
// so a reader can end with `if (!Read_...) return;`. Values reach their destination only when
// the whole line was read.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"

namespace engine::phase_reading {

constexpr int ZID_Unit = 1;
constexpr int Max_Reals_Per_Line = 16;

// The line and the format of the last record taken from the control file.
inline std::string Line;
inline std::string Format;

inline bool Failed() {
    return quarnel::FindFMT_Error_Code != 0;
}

// Sets FindFMT_Error_Code and replaces the messages by one or two lines (132 characters each).
void Set_Error(int code, std::string_view line1, std::string_view line2 = {});
// Adds one line to the messages (up to five), keeping those already there.
void Add_Message_Line(std::string_view text);

// Takes the next data line with FindFMT and the mask; false when FindFMT failed.
bool Next_Line(std::string_view mask);
// Parses the line in the buffer again with another mask (FindFMT on unit 0).
bool Parse_Line_Again(std::string_view mask);

// Reads the items from the line in the buffer with its format. A value that fits its field but
// cannot be converted (an integer beyond 32 bits) fails with code 100 and the line.
bool Read_Line_Items_Impl(std::span<const quarnel::runtime::detail::In_Item> items);
template <class... Args>
bool Read_Line_Items(Args&&... items) {
    const std::array<quarnel::runtime::detail::In_Item, sizeof...(Args)> list{
        quarnel::runtime::detail::make_in(items)...};
    return Read_Line_Items_Impl(list);
}

// Next_Line and Read_Line_Items in one.
template <class... Args>
bool Read_Record(std::string_view mask, Args&&... items) {
    return Next_Line(mask) && Read_Line_Items(items...);
}

// A line of reals (a mask of "f"s, at most Max_Reals_Per_Line): the first out.size() of them
// go to `out`, the others are read and dropped.
bool Read_Reals(std::string_view mask, std::span<float> out);

// A line of reals into slots of a table: values or codewords of phase `phase` in pattern
// `pattern` (Engine_Phase_Pattern_Params), or of atom `atom` (Engine_Atom_Arrays).
enum class Table { Values, Codes };
bool Read_Phase_Slots(std::string_view mask, Table t, int phase, int pattern,
                      std::initializer_list<int> slots);
bool Read_Phase_Slot_Range(std::string_view mask, Table t, int phase, int pattern, int first,
                           int count);
bool Read_Atom_Slots(std::string_view mask, Table t, int atom, std::initializer_list<int> slots);
bool Read_Atom_Slot_Range(std::string_view mask, Table t, int atom, int first, int count);

// Lines that the reader takes itself, not through FindFMT: the next line of unit 1 that is not
// blank and does not begin with "#" ("!" lines are taken: they mark optional records), counted
// and echoed to the debug listing with the lines passed over; false at the end of the file or
// after a read error, with nothing counted of that line.
bool Read_Plain_Line(std::string& line);
// Gives the last line taken back to the file (unit 1 and the debug listing stepped back one
// line, the count lowered by one), so that the next reader takes it again.
void Give_Back_Line();

}  // namespace engine::phase_reading
