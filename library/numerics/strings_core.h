// Text utilities of the strings module: case, blanks, substring search, file-name parts and
// free units, and the module's error state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the strings module, set by its parsing and formatting routines.
inline Error_State Strings_Error_State;
inline bool& Strings_Error = Strings_Error_State.Flag;
inline std::string& Strings_Error_Text = Strings_Error_State.Text;  // up to 150 characters

void Clear_Strings_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Strings_Error(std::string_view message);

std::string Lower_Case(std::string_view text);
std::string Upper_Case(std::string_view text);
void Set_Lower_Case(std::string& text);
void Set_Upper_Case(std::string& text);

// The non-blank characters of the text, in their order.
std::string Remove_Blanks(std::string_view text);

// Non-overlapping occurrences of the trimmed substring in the trimmed text (aaaa holds aa
// twice); 0 for a blank substring.
int Count_Substring(std::string_view text, std::string_view substring);

// The text before the last occurrence of the trimmed substring; the whole trimmed text when it
// does not occur.
std::string Text_Before_Last(std::string_view text, std::string_view substring);

// Every start of the trimmed substring in the trimmed text, overlapping ones included. Only as
// many positions as `positions` holds are stored; `count` is the number found.
void Find_Substring_Positions(std::string_view text, std::string_view substring,
                              Array<int, 1>& positions, int& count);

void Get_File_Base_Name(std::string_view path, std::string_view separator, std::string& name);
void Get_File_Directory(std::string_view path, std::string& directory);
void Get_File_Extension(std::string_view file_name, std::string& extension,
                        const bool* with_dot = nullptr);

// The first unit from 1 to 499 with no file open on it; -1 when all are in use.
void Find_Free_Unit(int& unit);

// The words of a text, parted by blanks, tabs and the other white space: the words of a
// program's command, or of a line whose numbers are then read one by one by the grammar.
std::vector<std::string> Blank_Words(std::string_view text);

// What a line of text holds that no reader takes as a blank or as a word.
enum class Line_Fault {
    None,
    Nul,              // a NUL character (code 0): a binary or damaged file
    Carriage_Return,  // a carriage return within the line: lines that end in CR alone
    Control,          // another control character (codes 1 to 31 but the tab, the line feed,
                      // the vertical tab, the form feed and the carriage return; and 127)
};

// Makes blanks of the characters that stand where a blank was meant in a line written by hand
// or copied from a web page or a document: the tab, the form feed, the vertical tab, the
// no-break space (U+00A0: its UTF-8 bytes C2 A0, or a byte A0 that is no part of a UTF-8
// character, as Latin-1 writes it) and the other Unicode spaces in UTF-8 (U+1680, U+2000 to
// U+200A, U+202F, U+205F and the ideographic space U+3000), each one blank.
// A carriage return that ends the line is its line end and stays. Returns what the line holds
// that no reader can take, which the caller refuses with the file and the line: its first NUL
// or carriage return within it, or else another control character (an escape, a DEL, which
// glued to a keyword or standing among the values would be taken as a letter of a word); None
// when there is none. Every reader of keyword lines calls it on each line before it cuts the
// line into words.
Line_Fault Blank_Line_Separators(std::string& line);

// What a line that holds the fault holds ("holds a NUL character ..."), and its refusal
// " => <file>, line <n>: <what it holds>".
std::string Line_Fault_Description(Line_Fault fault);
std::string Line_Fault_Text(std::string_view file, int line, Line_Fault fault);

// True when each of the first count_a texts of A equals one of the first count_b texts of B
// (trailing blanks ignored) and the counts agree; true for empty lists.
bool Same_Text_Sets(const std::vector<std::string>& list_a, int count_a,
                    const std::vector<std::string>& list_b, int count_b);

}  // namespace quarnel
