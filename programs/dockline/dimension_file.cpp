#include "dimension_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "frontend/keyword_values.h"
#include "frontend/text_bytes.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"

namespace dockline {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> default_lines = {
    "MaxPOINT  = 50000     ! Maximum number of data points per pattern",
    "MaxREFLX  = 20000     ! Maximum number of reflections",
    "MaxPARAM  =   300     ! Maximum number of free parameters",
    "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point",
    "shorten   =  0.7      ! Control the size of the window corresponding to the wmarl program",
};

// The text's first word, up to a blank or a tab.
std::string_view First_Word(std::string_view text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const std::size_t e = text.find_first_of(" \t", b);
    return text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

// The first word read whole by the grammar of a number; what follows it after a blank is a
// note ("12x" is no number, nor are 0x10 and nan).
bool Read_Number(const std::string& text, int& value) {
    return quarnel::Read_Number(First_Word(text), value);
}

bool Read_Number(const std::string& text, double& value) {
    return quarnel::Read_Number(First_Word(text), value, {.Single = false});
}

int Shorten_Line(const std::vector<std::string>& lines) {
    for (std::size_t i = 4; i < lines.size(); ++i)
        if (lines[i].find("shorten") != std::string::npos) return static_cast<int>(i);
    return -1;
}

}  // namespace

bool Read_Dimension_File(const std::string& path, Dimension_File& file, std::string& message,
                         std::vector<std::string>* notes) {
    file = Dimension_File{};
    std::vector<std::string> read;  // the lines as their values are read
    std::error_code error;
    if (fs::exists(path, error)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            message = "The dimension file " + path + " cannot be read";
            return false;
        }
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Its bytes as lines would be written back over it with the values put in.
        if (const auto byte = quarnel::frontend::First_Binary_Byte(text)) {
            message = quarnel::frontend::Binary_File_Text(path, *byte);
            return false;
        }
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Its values are read with a form feed, a vertical tab or a no-break space as a
            // blank; a line that holds a carriage return within it is refused with its place.
            std::string blanked = line;
            if (const std::string fault = quarnel::frontend::Blank_Separators(
                    blanked, path, static_cast<int>(file.lines.size()) + 1);
                !fault.empty()) {
                message = fault.substr(4);
                return false;
            }
            // The line whole: its tail is written back as it was.
            file.lines.push_back(line);
            read.push_back(blanked);
        }
    }
    if (file.lines.size() < 4) {
        file.lines = default_lines;
        return true;
    }
    Dimension_Values defaults;
    int* values[] = {&file.values.max_point, &file.values.max_reflx, &file.values.max_param,
                     &file.values.max_overl};
    const int standard[] = {defaults.max_point, defaults.max_reflx, defaults.max_param,
                            defaults.max_overl};
    // A value that is no number is shown as its default, which the user is told.
    const auto note = [&](std::size_t line, const std::string& field, const std::string& shown) {
        if (notes)
            notes->push_back("The file " + path + ", line " + std::to_string(line + 1) +
                             ": the value " + std::string(quarnel::Trimmed_Both(field, " \t")) +
                             " is no number; the default " + shown + " is shown");
    };
    for (int i = 0; i < 4; ++i) {
        const std::string& l = read[static_cast<std::size_t>(i)];
        const auto eq = l.find('=');
        const auto bang = l.find('!');
        std::string field;
        if (eq != std::string::npos)
            field = l.substr(eq + 1, bang == std::string::npos || bang < eq ? std::string::npos
                                                                           : bang - eq - 1);
        if (!Read_Number(field, *values[i])) {
            *values[i] = standard[i];
            note(static_cast<std::size_t>(i), field, std::to_string(standard[i]));
        }
    }
    if (const int s = Shorten_Line(read); s >= 0) {
        const std::string& l = read[static_cast<std::size_t>(s)];
        const auto eq = l.find('=');
        const std::string field = eq == std::string::npos ? "" : l.substr(eq + 1);
        if (eq == std::string::npos || !Read_Number(field, file.values.shorten)) {
            file.values.shorten = defaults.shorten;
            note(static_cast<std::size_t>(s), field.substr(0, field.find('!')), "0.7");
        }
    }
    return true;
}

std::vector<std::string> Dimension_Lines(const Dimension_File& file, const Dimension_Values& v) {
    std::vector<std::string> lines = file.lines;
    const int numbers[] = {v.max_point, v.max_reflx, v.max_param, v.max_overl};
    for (int i = 0; i < 4 && i < static_cast<int>(lines.size()); ++i) {
        std::string& l = lines[i];
        char value[32];
        std::snprintf(value, sizeof value, "%7d", numbers[i]);
        const auto eq = l.find('=');
        const auto bang = l.find('!');
        const std::string number(value);
        if (eq != std::string::npos && bang != std::string::npos && bang > eq &&
            bang - eq - 1 >= number.size() + 1) {
            // Blank the field up to the column before "!", then the value in its first columns.
            for (std::size_t c = eq + 1; c + 1 < bang; ++c) l[c] = ' ';
            l.replace(eq + 1, number.size(), number);
        } else {
            // A line whose field is too narrow or lacks "=" or "!" is laid out anew, keeping
            // its key and its comment.
            const std::string key =
                eq != std::string::npos ? l.substr(0, eq) : default_lines[i].substr(0, 10);
            const std::string comment = bang != std::string::npos && (eq == std::string::npos || bang > eq)
                                            ? l.substr(bang)
                                            : default_lines[i].substr(22);
            l = key + "=" + number + "  " + comment;
        }
    }
    if (const int s = Shorten_Line(lines); s >= 0) {
        std::string& l = lines[s];
        const auto eq = l.find('=');
        char value[32];
        std::snprintf(value, sizeof value, "%6.3f ", v.shorten);
        if (eq == std::string::npos) {
            l += " = " + std::string(value);
        } else {
            if (l.size() < eq + 9) l.resize(eq + 9, ' ');
            l.replace(eq + 2, 7, value);
        }
    }
    for (auto& l : lines) l = std::string(quarnel::Trimmed(l));
    return lines;
}

bool Write_Dimension_File(const std::string& path, const Dimension_File& file,
                          const Dimension_Values& values, std::string& message) {
    std::string text;
    for (const auto& l : Dimension_Lines(file, values)) text += l + '\n';
    if (quarnel::runtime::Replace_File(path, text) == quarnel::runtime::IO_OK) return true;
    message =
        "The dimension file " + path + " could not be written: " + quarnel::runtime::IO_Message;
    return false;
}

}  // namespace dockline
