// The values of the programs' own keyword lines read whole. The run time's free-format reader
// (runtime::Read_List) takes the values a line's items need and leaves the rest of the line
// unread, and takes NaN and Inf for reals: a decimal comma (WAVE 1,5406 reads 1 and 5406) or a
// number too many would then be taken in part without a word. The readers here keep that
// reader's list (blanks or commas separate, a "/" ends the values, a null value leaves its item
// as it was) and refuse what it would take in part.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel::frontend {

// Whether the word begins as a number does: a digit, a sign or a point.
bool Begins_As_Number(std::string_view word);

// The first word of a free-format text (blanks, tabs or commas part the words; a word that
// begins with "!" ends the text) that begins as a number does and goes on past a "/": the run
// time's reader ends the values at the "/", so that 1/2 reads as 1 and 1.5/2x as 1.5, a
// fraction or a damaged number taken in part. Empty when there is none; a "/" standing alone or
// ending a word still ends the values as the reader's list has it.
std::string Word_Cut_By_Slash(std::string_view text);

// The longest keyword line a program reads: its lines are read whole up to here, so that no
// value is cut, and a longer one is refused (as the structure loader refuses its lines).
inline constexpr std::size_t Keyword_Line_Limit = 2048;

// The refusal of a line beyond Keyword_Line_Limit: " => <file>, line <n>: longer than 2048
// characters".
std::string Overlong_Line_Text(std::string_view file, int line);

// A keyword line with each character that stands where a blank was meant (a tab, a form feed, a
// vertical tab, a no-break space) made a blank, so that "CWTOL<tab>1.5406" is the keyword CWTOL
// (quarnel::Blank_Line_Separators); empty, or the refusal of a line that holds a NUL or a
// carriage return within it, naming the file and the line. A program reads every line of its
// keyword files through it before it cuts the line into words.
std::string Blank_Separators(std::string& line, std::string_view file, int number);
// The same blanks for a reader that names no line (a window's field, a line read for a look
// at it): a NUL or a carriage return within the line stays as it was.
void Blank_Tabs(std::string& line);

// The warning of a line of a keyword file that the program's reader does not take, a misspelt or
// unknown keyword: " => Warning! <file>, line <n>: <word> is no keyword here; the line is not
// read".
// Written on the console and in the listing where the program writes one; the run goes on.
std::string Unread_Line_Text(std::string_view file, int line, std::string_view word);

// The warning of a line whose keyword the reader reads from another line of the file in its
// place (the first line that holds it): " => Warning! <file>, line <n>: <word> is read from line
// <m>; the line is not read".
std::string Read_Elsewhere_Text(std::string_view file, int line, std::string_view word,
                                int read_from);

// The first word of the line (blanks part it from the rest), as a warning names it.
std::string First_Word(std::string_view line);

namespace keyword_values_detail {

template <class T>
bool Finite_Item(const T& item) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(item);
    } else if constexpr (requires { item.begin(); } && !std::is_same_v<T, std::string>) {
        for (const auto& x : item)
            if (!Finite_Item(x)) return false;
        return true;
    } else {
        return true;
    }
}

int Refused(std::string_view text, std::string_view why);

}  // namespace keyword_values_detail

// Reads the items from the text as runtime::Read_List does and returns its status; a real that
// is not finite, or a value after the items that begins as a number, is refused with
// runtime::IO_Error_Value (runtime::IO_Message says which). The items then hold what was read.
template <class... Items>
int Read_Whole_List(std::string_view text, Items&... items) {
    const int status = runtime::Read_List(text, items...);
    if (status != runtime::IO_OK) return status;
    if (!(keyword_values_detail::Finite_Item(items) && ...))
        return keyword_values_detail::Refused(text, "a value is not finite");
    // The values again, with one more word after them: what the items left unread.
    std::tuple<std::remove_cvref_t<Items>...> again{items...};
    std::string next;
    const int more = std::apply(
        [&](auto&... copies) { return runtime::Read_List(text, copies..., next); }, again);
    if (more == runtime::IO_OK && Begins_As_Number(next))
        return keyword_values_detail::Refused(
            text, "the number " + next + " follows the values (a decimal comma reads as two)");
    return runtime::IO_OK;
}

// The first value of a free-format text, as the list reader cuts it, that begins as a number does
// (a digit, a sign, a point) but is no number read whole (1e, 0x10, 1+5), or one single precision
// cannot hold (NaN, 1e400), as written; empty when there is none. runtime::Read_List takes 1+5
// for 100000 and reads NaN, both of which Read_Whole_List then keeps; commas between values and
// repeats (2*0.5) are the list's own, and words that begin otherwise are left to the caller.
std::string Damaged_List_Value(std::string_view text);

}  // namespace quarnel::frontend
