/*
 * Builds the messages a run gives about its names, failed opens and stops, and makes text from a
 * user's file fit for a listing. Report_Open_Error records its text in the engine's shared error
 * state, while Write_Stop_Reason sends its line, shaped by Message_Line, to the open units.
 * Run_Names_Fault and Control_File_Place return an empty text when there is nothing to tell.
 * Printable_Text relies on utf8_length to judge bytes outside ASCII.
 */
#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

// Current_File_Name must still hold the name of the failed open when this is called; only the unit
// is passed in.
void Report_Open_Error(int unit) {
    const std::string text =
        " => Error opening file: " + std::string(quarnel::Trimmed(Current_File_Name)) +
        " Unit:" + quarnel::runtime::Format_Text("(i2)", unit);
    quarnel::Set_Text(Engine_Error_Text, text, Engine_Error_Text_Length);
    Engine_Error = true;
}

std::string Control_File_Name() {
    const std::string read = quarnel::runtime::Unit_File_Name(1);
    return read.empty() ? std::string(quarnel::Trimmed(Run_File_Names(0))) + ".zid" : read;
}

std::string Control_File_Place(int line, std::string_view what) {
    if (line <= 0) return {};
    return " => " + Control_File_Name() + ", line " + std::to_string(line) + ": " +
           std::string(what);
}

// Tests code, data and extension in that order and reports the first that is too long. Limits are
// inclusive: an extension of 6 characters passes, one of 7 does not.
std::string Run_Names_Fault(std::string_view code, std::string_view data,
                            std::string_view extension) {
    const auto longer = [](std::string_view what, std::string_view name, std::size_t limit,
                           std::string_view remedy) {
        return " => " + std::string(what) + " " + std::string(name) + " is longer than the " +
               std::to_string(limit) + " characters a run holds: " + std::string(remedy);
    };
    code = quarnel::Trimmed(code);
    data = quarnel::Trimmed(data);
    extension = quarnel::Trimmed(extension);
    if (code.size() > Run_File_Name_Length)
        return longer("The code of the job", code, Run_File_Name_Length, "give it a shorter path");
    if (data.size() > Run_File_Name_Length)
        return longer("The name of the data file", data, Run_File_Name_Length,
                      "give it a shorter path");
    if (extension.size() > Data_File_Extension_Length)
        return longer("The extension of the data file " + std::string(data) + ",", extension,
                      Data_File_Extension_Length, "rename the file");
    return {};
}

std::string Message_Line(std::string_view text) {
    const std::string_view trimmed = quarnel::Trimmed(text);
    if (trimmed.empty()) return "  ";
    // A text that already carries its arrow, as those of Control_File_Place do, gets no second
    // one. The size test keeps a text of one character from being read at index 1.
    const bool as_it_stands = trimmed[0] == '=' || (trimmed.size() > 1 && trimmed[1] == '=');
    return as_it_stands ? std::string(trimmed) : " => " + std::string(trimmed);
}

void Write_Stop_Reason(std::string_view text) {
    namespace rt = quarnel::runtime;
    // The message unit is skipped so that the reason does not appear twice there.
    for (const int unit : {7, 8})
        if (unit != Message_Unit && rt::Unit_Is_Open(unit)) {
            rt::Write_Line(unit, "");
            rt::Write_Line(unit, Message_Line(text));
        }
}

void Stop_Not_Available(std::string_view what) {
    Show_Stop_Warning(" " + std::string(what) + " is not available in this build of the engine", 1);
    std::abort();  // Show_Stop_Warning with a stop flag does not return
}

namespace {

// Length of the valid UTF-8 sequence that starts at text[i], 0 when there is none.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned lowest = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > text.size()) return 0;
    // The mask keeps the payload bits of the lead byte: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 |
    // 0x29 gives 0xE9.
    unsigned code = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes need.
    return code >= lowest && code <= 0x10FFFF && !surrogate ? n : 0;
}

}  // namespace

std::string Printable_Text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t n = utf8_length(text, i);
        if (n == 0) {
            // Only one byte is consumed, so reading resumes at the next: 0xC3 followed by "A"
            // becomes "?A".
            out += '?';
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

void Get_Int_Format(int n, std::string& format, int* digits) {
    int k = 9;
    // Counts digits by repeated division: 1234 passes through 123 and 12 to 1, giving k = 4.
    if (n >= 1 && n <= 99999999) {
        k = 1;
        for (int m = n; m >= 10; m /= 10) ++k;
    }
    format = "(a,i" + std::to_string(k) + ")";
    if (digits) *digits = k;
}

}  // namespace engine
