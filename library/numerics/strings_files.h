// Text files read into line arrays, and keyword search in those arrays.
//
// A reader counts a file's lines, allocates that many, reads the file into them and then
// searches the array. Line arrays are Array<std::string, 1>, numbered from 1 like the lines of
// the file; start and end lines are those numbers. Keywords match case-insensitively anywhere
// in a line; blank lines, lines that begin with "!" and lines that begin with the optional
// comment character (leading blanks aside) are never searched. A successful search moves the
// start line to the line where the keyword was found, so a caller steps through repeated
// keywords by searching again from the line after it. The searches that read numbers leave
// Strings_Non_Finite_Word (strings_words.h) as their reading of the numbers left it, empty
// when the keyword is not found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// Number of lines of the file, or of the lines before the first one that begins (leading blanks
// and letter case aside) with the stop text. A missing file gives 0 and no error.
void Count_File_Lines(std::string_view file_name, int& count,
                      std::optional<std::string_view> stop_text = {});

// Lines 1 to n of the array receive the first n lines of the file. A missing file gives
// "The file <name> does not exist " and leaves the lines untouched.
void Read_File_Lines(std::string_view file_name, int n, Array<std::string, 1>& lines);

// `text` is what follows the word that holds the keyword on the first line, from start_line to
// end_line, that holds it; blank when none does.
void Find_Keyword_Text(const Array<std::string, 1>& lines, int& start_line, int end_line,
                       std::string_view keyword, std::string& text,
                       std::optional<char> comment = {});

// The number of the line the searches here take for the keyword: the first, from start_line to
// end_line, that holds it (comment lines skipped as they skip them); 0 when none does. For a
// reader that names the lines a search passes by.
int Find_Keyword_Line(const Array<std::string, 1>& lines, int start_line, int end_line,
                      std::string_view keyword, std::optional<char> comment = {});

// As Find_Keyword_Text; when reals, integers and count are all given, the text is also read
// as numbers. The start line moves whether or not the numbers read.
void Find_Keyword_Text_Values(const Array<std::string, 1>& lines, int& start_line, int end_line,
                              std::string_view keyword, std::string& text,
                              Array<float, 1>* reals = nullptr, Array<int, 1>* integers = nullptr,
                              int* count = nullptr, std::optional<char> comment = {});

// The numbers after the keyword; the start line moves only when they read without error. The
// optional text receives what follows the keyword, in lower case.
void Find_Keyword_Values(const Array<std::string, 1>& lines, int& start_line, int end_line,
                         std::string_view keyword, Array<float, 1>& reals, Array<int, 1>& integers,
                         int& count, std::optional<char> comment = {}, std::string* text = nullptr);

// The numbers with standard uncertainties after the keyword, such as 5.4321(2); the start line
// moves only when they read without error.
void Find_Keyword_Values_Sigma(const Array<std::string, 1>& lines, int& start_line, int end_line,
                               std::string_view keyword, Array<float, 1>& values,
                               Array<float, 1>& sigmas, int& count,
                               std::optional<char> comment = {});

}  // namespace quarnel
