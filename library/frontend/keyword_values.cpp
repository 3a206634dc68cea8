/*
 * Finds the words of keyword lines that the list reader would take only in part, and builds the
 * texts that refuse or warn. Nothing is printed here: a check returns the offending word or a
 * finished message, and an empty string means there is nothing to report. Refused instead leaves
 * its text in runtime::IO_Message and returns the status that Read_Whole_List passes on.
 */
#include "frontend/keyword_values.h"

#include <algorithm>
#include <cctype>

#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"

namespace quarnel::frontend {

bool Begins_As_Number(std::string_view word) {
    if (word.empty()) return false;
    // The cast keeps isdigit defined for characters beyond ASCII, which can be negative as char.
    const unsigned char c = static_cast<unsigned char>(word.front());
    return std::isdigit(c) || c == '+' || c == '-' || c == '.';
}

std::string Word_Cut_By_Slash(std::string_view text) {
    const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        const std::string_view word = text.substr(start, i - start);
        if (word.empty() || word.front() == '!') break;
        const std::size_t slash = word.find('/');
        // A slash counts only with text after it in the word: in "1/2" it stands at 1 and 2 < 3,
        // so the word is returned, while "5/" passes.
        if (Begins_As_Number(word) && slash != std::string_view::npos && slash + 1 < word.size())
            return std::string(word);
    }
    return {};
}

namespace keyword_values_detail {

int Refused(std::string_view text, std::string_view why) {
    runtime::IO_Message =
        "Bad value in list input \"" + std::string(text) + "\": " + std::string(why);
    return runtime::IO_Error_Value;
}

}  // namespace keyword_values_detail

std::string Damaged_List_Value(std::string_view text) {
    std::string damaged;
    For_Each_List_Value(text, [&](const List_Value& v) {
        if (v.null || v.quoted) return true;
        // The value is tested but the whole word is reported. "abc" passes, as it does not begin
        // as a number; "1e" does and is held, so the callback returns false.
        if (v.zero_repeat || Not_Finite_Number(v.value) ||
            (Begins_As_Number(v.value) && !Is_Number(v.value)))
            damaged = std::string(v.word);
        return damaged.empty();
    });
    return damaged;
}

std::string Overlong_Line_Text(std::string_view file, int line) {
    return " => " + std::string(file) + ", line " + std::to_string(line) + ": longer than " +
           std::to_string(Keyword_Line_Limit) + " characters";
}

std::string Blank_Separators(std::string& line, std::string_view file, int number) {
    const Line_Fault fault = Blank_Line_Separators(line);
    return fault == Line_Fault::None ? std::string() : Line_Fault_Text(file, number, fault);
}

void Blank_Tabs(std::string& line) {
    Blank_Line_Separators(line);
}

std::string Unread_Line_Text(std::string_view file, int line, std::string_view word) {
    return " => Warning! " + std::string(file) + ", line " + std::to_string(line) + ": " +
           std::string(word) + " is no keyword here; the line is not read";
}

std::string Read_Elsewhere_Text(std::string_view file, int line, std::string_view word,
                                int read_from) {
    return " => Warning! " + std::string(file) + ", line " + std::to_string(line) + ": " +
           std::string(word) + " is read from line " + std::to_string(read_from) +
           "; the line is not read";
}

std::string First_Word(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    // With no further blank, find gives npos and substr stops at the line's end. "  WAVE 1.5" has
    // start 2 and blank 6, so 4 characters. Tabs do not part words here and must be blanked
    // beforehand.
    return std::string(line.substr(start, line.find(' ', start) - start));
}

}  // namespace quarnel::frontend
