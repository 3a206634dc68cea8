/*
 * Splits lines and lists into words, puts the refusal of a bad number into words, and reads a real
 * from a dialog field, leaning on the library's number grammar and the dialog kit. List_Words
 * works through Blank_Words, so both part words at the same blanks.
 */
#include "base/tvsk_numbers.h"

#include "base/tvsk_shell.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "patterns/pattern_numbers.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

std::string_view Decimal_Comma_Word(std::string_view text) {
    return quarnel::pattern_numbers::Decimal_Comma_Among_Blanks(text);
}

std::string Refusal_Text(const Refused_Number& refused, std::string_view place,
                         std::string_view text) {
    // The quoted text is trimmed of line ends too, so they do not break up the message.
    return quarnel::Number_Word_Refusal_Text(refused.word, refused.verdict, place,
                                             quarnel::Trimmed_Both(text, " \t\r\n"),
                                             refused.integer);
}

std::vector<std::string> Blank_Words(std::string_view whole) {
    // A form feed, a vertical tab or a no-break space (as a pasted text gives it) parts the
    // words as a blank does.
    std::string text(whole);
    quarnel::frontend::Blank_Tabs(text);
    std::vector<std::string> words;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && blank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        // Nothing is added when only blanks were left, so trailing blanks give no empty word.
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<std::string> List_Words(std::string_view text) {
    std::string t(text);
    // Commas become blanks, so "1,,2" gives two words and the empty place between them is not
    // kept.
    for (char& c : t)
        if (c == ',') c = ' ';
    return Blank_Words(t);
}

bool Dialog_Real(int id, float& value) {
    float v = value;
    winkit::Dlg_Get_Real(id, v);
    if (winkit::Dlg_Last_Error() != 0) {
        if (quarnel::Trimmed_Both(winkit::Dlg_Get_Text(id), " \t").empty())
            Show_Error("No number is given in the field " + winkit::Dlg_Field_Name(id));
        return false;
    }
    value = v;
    return true;
}

}  // namespace tervisk
