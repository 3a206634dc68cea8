// The numbers and words of a line of a pattern file, parsed in place without allocation, as the
// readers of pattern files (and the refinement engine's other free-format readers) take them: a
// reader streams its file once, and each line's numbers are read where they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarnel::pattern_numbers {

// The line a reading stands on, and the line of the last number refused as beyond the range of
// reals (0 for none), so that a failure at that line can say why: the readers keep both.
inline int Current_Line = 0;
inline int Overflow_Line = 0;

// Splits the next free-format item (blanks, tabs and commas separate) off `rest`; false when
// none is left.
bool Next_Item(std::string_view& rest, std::string_view& item);
// The next word separated by blanks, tabs or line ends only (a comma stays in its word).
bool Next_Blank_Item(std::string_view& rest, std::string_view& item);
// A free-format real or integer item: sign, digits, point, exponent with E, D or Q (or a sign
// alone). False for anything else, and for a real beyond the range of reals (Overflow_Line).
bool Item_Real(std::string_view item, float& value);
bool Item_Int(std::string_view item, std::int32_t& value);

// Fixed-column fields of a record (columns counted from 1). A field beyond the end of the record
// reads as blanks, blanks are ignored and an empty field is 0; a real field without a point
// takes d implied decimals. False for a character that does not fit the field.
bool Field_Real(std::string_view line, int first_column, int width, int decimals, float& value);
bool Field_Int(std::string_view line, int first_column, int width, std::int32_t& value);

// The length of a record without its trailing blanks, tabs and CR.
int Record_Length(std::string_view line);

// Whether the text is one number filling it (blanks, tabs and a CR around it aside): false for
// an empty text and for a number followed by more ("0,015592" is no step of 0).
bool Whole_Number(std::string_view text, float& value);
// Whether the first `words` blank-separated words of a line are each digits, one comma and
// digits: numbers written with decimal commas, which list-directed reading would take for
// separators ("-10,0000 0,1000 157,9000" would give -10, 0, 0).
bool Decimal_Comma_Words(std::string_view line, int words);

// The number of blank-separated items of a line: 1 plus the non-blank characters that follow
// a blank in the left-adjusted, trimmed line (an empty line counts 1).
int Count_Line_Items(std::string_view line);

// The text after the first occurrence of `key` in `line`; empty when absent.
std::string_view Text_After(std::string_view line, std::string_view key);
// Whether the line begins with `key`.
inline bool Begins(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}
// The line cut to `n` characters (a reader's record length).
inline std::string_view Cut(std::string_view line, std::size_t n) {
    return line.substr(0, n);
}

}  // namespace quarnel::pattern_numbers
