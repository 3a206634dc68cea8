// The numbers and words of a line of a pattern file, parsed in place without allocation, as the
// readers of pattern files (and the refinement engine's other free-format readers) take them: a
// reader streams its file once, and each line's numbers are read where they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numerics/strings_numbers.h"

namespace quarnel::pattern_numbers {

// The line a reading stands on, and the line of the last number refused as beyond the range of
// reals (0 for none), so that a failure at that line can say why: the readers keep both.
inline int Current_Line = 0;
inline int Overflow_Line = 0;

// A word refused where a number stands: the word as written, whether the field is an integer,
// and the verdict of the grammar (Number: nothing is refused).
struct Refused_Word {
    std::string word;
    bool integer = false;
    Number_Verdict verdict = Number_Verdict::Number;
    explicit operator bool() const { return verdict != Number_Verdict::Number; }
};

// The last word that Field_Real or Field_Int refused, or that Item_Real or Item_Int refused and
// a read takes for a number (a free-format item that begins as a number), and its line
// (Current_Line when it was refused; 0 for none): a reader that fails at that line says which
// word it could not read.
inline Refused_Word Last_Refused{};
inline int Refused_Line = 0;

// Keeps the word as refused at Current_Line (a word a reader cut from its line itself).
void Keep_Refused(std::string_view word, bool integer);

// The grammar of a number in the data files: the library's (numerics/strings_numbers.h) with the
// Fortran D exponent that such files carry, or an integer.
Number_Grammar File_Grammar(bool integer);
// Whether a read would take the word for a number: it begins as one (a digit, a sign, a point)
// or is a value no field holds (NaN, Inf). Such a word is a number read whole or refused; a word
// that begins otherwise is left to what the format designs for text.
bool Taken_For_Number(std::string_view word);
// The word read whole by the grammar: refused (with its verdict) when it is no number of it.
Refused_Word Judge_Word(std::string_view word, bool integer);
// A word a reader refuses: its verdict by the grammar (Not_A_Number where the grammar would take
// it, as a blank within a fixed-column field).
Refused_Word Refused_As(std::string_view word, bool integer);

// What a list-directed read of the items `kinds` ('i' an integer, 'f' a real, 'a' a word that
// is not checked) from `text` takes that is no number read whole: the first such word, up to
// the first word the read itself cannot take (a word that does not begin as a number, which the
// format's design for text then meets). Items are separated as the read separates them (blanks,
// commas; a slash ends the read; r*v repeats v). A text whose first kinds.size() blank-separated
// words are all decimal-comma words (1,5 where one number is wanted; "1,5 2,5" for two) is
// refused too, and so is a word whose comma joins the last item read to a number the read
// leaves (1,5 for one value). With `words_too` (where the format designs no reading of text) a
// word that does not begin as a number is refused as well.
Refused_Word List_Word_Refused(std::string_view text, std::string_view kinds,
                               bool words_too = false);
// What of a line that is a record of numbers a reader takes for the record: a line of a heading
// tried as the record (refused only when every word the record takes begins as a number), a
// line of a block of data (refused when it begins as a number: a line of text, which begins
// otherwise, ends the data where the format designs so), or a line that must hold the numbers.
enum class Record_Words { Heading, Data, Numbers };
// The first word of the record's `items` numbers that is no number read whole, when the line is
// the record by `words`; a number written with a decimal comma (one comma between digits) among
// words that blanks separate is refused too.
Refused_Word Record_Word_Refused(std::string_view text, int items, Record_Words words);
// The first word of the line, among its first `words` blank-separated ones, that is a number
// written with a decimal comma (one comma between digits) while blanks separate two words or
// more: a block of numbers written with decimal commas, which commas would split. Empty when
// there is none.
std::string_view Decimal_Comma_Among_Blanks(std::string_view line, int words = -1);
// The file's name without its directory (either separator ends it).
std::string_view File_Name(std::string_view path);
// "line N of <file>", the file's name without its directory: where a refused word stands.
std::string Place_In_File(int line, std::string_view file);
// The refusal of a word in the readers' words: "The word 1e in line 7 of a.dat is not a number: "
// and the line, "The number NaN in ... is not finite: ...", in an integer field "The word 1.5 in
// ... is not an integer: ..." or "The number 1e12 ... is beyond the range of an integer field:
// ..." (`place` may be empty).
std::string Refusal_Text(const Refused_Word& refused, std::string_view place,
                         std::string_view line);

// Splits the next free-format item (blanks, tabs and commas separate) off `rest`; false when
// none is left.
bool Next_Item(std::string_view& rest, std::string_view& item);
// The next word separated by blanks, tabs or line ends only (a comma stays in its word).
bool Next_Blank_Item(std::string_view& rest, std::string_view& item);
// A free-format real or integer item, read whole: sign, digits, one point, an exponent with E or
// D and its digits (an integer: sign and digits within 32 bits). False for anything else (the
// word kept in Last_Refused when it is taken for a number), and for a real beyond the range of
// reals (Overflow_Line).
bool Item_Real(std::string_view item, float& value);
bool Item_Int(std::string_view item, std::int32_t& value);

// Fixed-column fields of a record (columns counted from 1), each read by its columns and then
// judged whole as an item is: a field beyond the end of the record reads as blanks, an empty
// field is 0, blanks around the number are passed over; a real field without a point takes d
// implied decimals. False for a field that is no number (a sign alone, a blank within it).
bool Field_Real(std::string_view line, int first_column, int width, int decimals, float& value);
bool Field_Int(std::string_view line, int first_column, int width, std::int32_t& value);

// The length of a record without its trailing blanks, tabs and CR.
int Record_Length(std::string_view line);

// What a record of fixed fields that end at column `last` holds beyond them that is a value
// its fields would lose: the word that runs on across the column, or the first word wholly
// past it that a read would take for a number. Blanks, tabs, a CR and the `separators` of the
// format stand between words; a `comment` marker ends the search. Empty when there is none.
std::string_view Word_Beyond(std::string_view line, std::size_t last,
                             std::string_view separators = {}, std::string_view comment = {});

// The word that runs on across column `column` into the next one (columns counted from 1):
// one that a read of the columns up to it, or from the next one, would take cut. Blanks, tabs,
// a CR and the `separators` of the format stand between words. Empty when there is none.
std::string_view Word_Across(std::string_view line, std::size_t column,
                             std::string_view separators = {});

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
