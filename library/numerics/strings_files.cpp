/*
 * Loads text files into line arrays and looks up keywords in them. Counting and reading each open
 * the file anew and close it again, so no unit stays open between the calls. The public searches
 * all go through Search_Keyword, which yields a line number and the text behind the keyword; they
 * differ in what they make of that text and in when they move the caller's start line. Results
 * that carry numbers are zeroed before the search, so a keyword that is not found leaves zeros and
 * not values of an earlier call.
 */
#include "numerics/strings_files.h"

#include <algorithm>
#include <cstddef>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace {

constexpr auto npos = std::string_view::npos;

// Only this many leading characters of a line take part in the stop-text comparison.
constexpr std::size_t Count_Buffer_Length = 256;

// The file opened for reading from its start on a free unit, or -1 with the error set.
int Open_For_Reading(std::string_view name) {
    // The caller owns the returned unit and has to close it; after -1 there is nothing to close.
    int unit = -1;
    Find_Free_Unit(unit);
    if (unit < 0) {
        Set_Strings_Error("No free unit to read the file " + std::string(name));
        return -1;
    }
    runtime::Open_Options options;
    options.status = runtime::File_Status::Old;
    options.action = runtime::File_Action::Read;
    options.position = runtime::File_Position::Rewind;
    if (runtime::Open_Unit(unit, name, options) != runtime::IO_OK) {
        Set_Strings_Error("The file " + std::string(name) + " cannot be opened");
        return -1;
    }
    return unit;
}

bool Starts_With_Stop_Text(std::string_view line, std::string_view stop) {
    std::string_view head =
        Trimmed_Both(line.substr(0, std::min(line.size(), Count_Buffer_Length)));
    // The head is brought to the stop text's length, so the comparison covers just the start of
    // the line.
    return Upper_Case(Padded(head, stop.size())) == Upper_Case(stop);
}

// The line uses the array's own numbering and is filled in only by a successful search.
struct Keyword_Hit {
    int line = 0;
    std::string text;  // what follows the keyword's word, in the line's letter case
};

bool Is_Comment(std::string_view adjusted, char comment) {
    // The empty test has to come first, since the other two read the first character.
    return adjusted.empty() || adjusted[0] == '!' || adjusted[0] == comment;
}

// The keyword is matched at its full length, leading blanks moved to its end.
std::string Search_Form(std::string_view keyword) {
    // " cell" becomes "cell ": the length stays, so the blank now asks for a blank behind the
    // word, and "cells" no longer matches.
    std::string kw(keyword.substr(std::min(keyword.size(), keyword.find_first_not_of(' '))));
    kw.resize(keyword.size(), ' ');
    return Lower_Case(kw);
}

bool Search_Keyword(const Array<std::string, 1>& lines, int start_line, int end_line,
                    std::string_view keyword, std::optional<char> comment, Keyword_Hit& hit) {
    const std::string kw = Search_Form(keyword);
    // A blank stands for no comment character: the lines compared have lost their leading blanks,
    // so it matches none of them.
    const char comment_char = comment.value_or(' ');
    // The range is cut to the array's bounds, so a start past the last line simply finds nothing.
    const int first = std::max(start_line, lines.lbound());
    const int last = std::min(end_line, lines.ubound());
    for (int i = first; i <= last; ++i) {
        std::string_view adjusted = Trimmed_Both(lines(i));
        if (Is_Comment(adjusted, comment_char)) continue;
        // Blanks ending the keyword may match the blanks that pad the line.
        std::string padded = Lower_Case(adjusted) + std::string(kw.size(), ' ');
        // The position found in the lower-case copy is used on the original line below, so
        // lower-casing must not change the length.
        std::size_t pos = padded.find(kw);
        if (pos == npos) continue;
        // A value written against the keyword (cell5.64) is the first of the text.
        std::string rest(adjusted.substr(std::min(pos, adjusted.size())));
        Cut_Keyword(rest, Trimmed(kw).size());
        hit = {i, rest};
        return true;
    }
    return false;
}

}  // namespace

void Count_File_Lines(std::string_view file_name, int& count,
                      std::optional<std::string_view> stop_text) {
    count = 0;
    std::string name(Trimmed(file_name));
    if (!runtime::File_Exists(name)) return;
    int unit = Open_For_Reading(name);
    if (unit < 0) return;
    // A blank stop text would stop before the first line of every file.
    std::string_view stop = stop_text ? Trimmed(*stop_text) : std::string_view();
    std::string line;
    // The end of the file and a read error both end the count, and a read error is not reported.
    while (runtime::Read_Line(unit, line) == runtime::IO_OK) {
        // The line with the stop text is not counted itself.
        if (!stop.empty() && Starts_With_Stop_Text(line, stop)) break;
        ++count;
    }
    runtime::Close_Unit(unit);
}

void Read_File_Lines(std::string_view file_name, int n, Array<std::string, 1>& lines) {
    Clear_Strings_Error();
    std::string name(Trimmed(file_name));
    if (!runtime::File_Exists(name)) {
        Set_Strings_Error("The file " + name + " does not exist ");
        return;
    }
    // Comes after the existence test, so a missing file is an error even when no lines are asked
    // for.
    if (n < 1) return;
    int unit = Open_For_Reading(name);
    if (unit < 0) return;
    // Reading is limited by the array as well as by n: with n = 10 and room for 8 lines, 8 are
    // read and the shortfall is reported at the end.
    const int room = std::min(n, lines.size());
    std::string line;
    int k = 0;
    for (; k < room; ++k) {
        int status = runtime::Read_Line(unit, line);
        if (status == runtime::IO_End) {
            Set_Strings_Error("The file " + name + " holds only " + std::to_string(k) + " of the " +
                              std::to_string(n) + " lines to read");
            break;
        }
        if (status != runtime::IO_OK) {
            Set_Strings_Error("Error reading line " + std::to_string(k + 1) + " of the file " +
                              name);
            break;
        }
        // Lines are stored without trailing blanks; after a failed read, the elements from k on
        // keep what they held.
        lines(lines.lbound() + k) = std::string(Trimmed(line));
    }
    runtime::Close_Unit(unit);
    // k reaches room only when no read failed, so this message cannot replace one set in the loop.
    if (k == room && room < n)
        Set_Strings_Error("The line array holds only " + std::to_string(room) + " of the " +
                          std::to_string(n) + " lines of the file " + name);
}

// Without a hit the text is empty and start_line stays, so a caller that repeats the search has to
// test for that before stepping on.
void Find_Keyword_Text(const Array<std::string, 1>& lines, int& start_line, int end_line,
                       std::string_view keyword, std::string& text, std::optional<char> comment) {
    text.clear();
    Keyword_Hit hit;
    if (!Search_Keyword(lines, start_line, end_line, keyword, comment, hit)) return;
    text = hit.text;
    start_line = hit.line;
}

int Find_Keyword_Line(const Array<std::string, 1>& lines, int start_line, int end_line,
                      std::string_view keyword, std::optional<char> comment) {
    Keyword_Hit hit;
    return Search_Keyword(lines, start_line, end_line, keyword, comment, hit) ? hit.line : 0;
}

// The numbers are read only when all three pointers are given; with one missing, the others are
// left untouched.
void Find_Keyword_Text_Values(const Array<std::string, 1>& lines, int& start_line, int end_line,
                              std::string_view keyword, std::string& text, Array<float, 1>* reals,
                              Array<int, 1>* integers, int* count, std::optional<char> comment) {
    text.clear();
    Strings_Non_Finite_Word.clear();
    const bool numbers = reals && integers && count;
    if (numbers) {
        reals->fill(0.0f);
        integers->fill(0);
        *count = 0;
    }
    Keyword_Hit hit;
    if (!Search_Keyword(lines, start_line, end_line, keyword, comment, hit)) return;
    text = hit.text;
    start_line = hit.line;
    // Nothing after the keyword means nothing to read: the count stays 0 and GETNUM is not called.
    if (numbers && !text.empty()) GETNUM(text, *reals, *integers, *count);
}

void Find_Keyword_Values(const Array<std::string, 1>& lines, int& start_line, int end_line,
                         std::string_view keyword, Array<float, 1>& reals, Array<int, 1>& integers,
                         int& count, std::optional<char> comment, std::string* text) {
    reals.fill(0.0f);
    integers.fill(0);
    count = 0;
    Strings_Non_Finite_Word.clear();
    Keyword_Hit hit;
    if (!Search_Keyword(lines, start_line, end_line, keyword, comment, hit)) return;
    std::string after = Lower_Case(hit.text);
    // Set only on a hit, so without one the caller's text keeps its old content; it is set even if
    // the numbers then fail to read.
    if (text) *text = after;
    GETNUM(after, reals, integers, count);
    // After a failed read start_line still names the line where the search began, not the one with
    // the bad numbers.
    if (!Strings_Error) start_line = hit.line;
}

// Values and sigmas are filled as a pair by Get_Numbers_With_Sigma; the start line follows the
// same rule as in Find_Keyword_Values.
void Find_Keyword_Values_Sigma(const Array<std::string, 1>& lines, int& start_line, int end_line,
                               std::string_view keyword, Array<float, 1>& values,
                               Array<float, 1>& sigmas, int& count, std::optional<char> comment) {
    values.fill(0.0f);
    sigmas.fill(0.0f);
    count = 0;
    Strings_Non_Finite_Word.clear();
    Keyword_Hit hit;
    if (!Search_Keyword(lines, start_line, end_line, keyword, comment, hit)) return;
    Get_Numbers_With_Sigma(Lower_Case(hit.text), values, sigmas, count);
    if (!Strings_Error) start_line = hit.line;
}

}  // namespace quarnel
