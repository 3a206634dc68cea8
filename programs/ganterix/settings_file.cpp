// The settings file ganterix04.ini: located and read at the start of a run, rewritten at its
// normal end.
#include <cstdlib>
#include <filesystem>

#include "frontend/keyword_values.h"
#include "ganterix.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace ganterix {

namespace {

const char* const settings_name = "ganterix04.ini";

bool File_Exists(const std::string& name) {
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(name, error);
}

// The value text of a found line: after its first "=", up to its last non-blank character.
bool Value_Text(const std::string& line, std::string& value) {
    std::string trimmed(quarnel::Trimmed(line));
    std::size_t eq = trimmed.find('=');
    if (eq == std::string::npos || eq + 1 >= trimmed.size()) return false;
    value = trimmed.substr(eq + 1);
    return true;
}

// The value as one free-format item: quoted text, or up to a blank, comma or slash.
std::string First_Item(const std::string& value) {
    std::size_t p = value.find_first_not_of(' ');
    if (p == std::string::npos) return std::string();
    char q = value[p];
    if (q == '\'' || q == '"') {
        std::size_t end = value.find(q, p + 1);
        return value.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
    }
    std::size_t end = value.find_first_of(" ,/", p);
    return value.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

bool Lookup(std::FILE* file, const char* key_text, std::string& value, bool& found) {
    std::rewind(file);
    std::string key = key_text, line;
    found = Find_Key_Line(file, key, line);
    return found && Value_Text(line, value);
}

// A file name's value whole and in its own case (quoted or not): read as a free-format item it
// ended at the first slash or blank of its path, and lower-cased it named another file.
bool Lookup_File_Name(std::FILE* file, const char* key_text, std::string& value) {
    std::rewind(file);
    std::string key = key_text, line, written;
    if (!Find_Key_Line(file, key, line, &written) || !Value_Text(written, value)) return false;
    value = std::string(quarnel::Trimmed_Both(value));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return !value.empty();
}

// The lines of the file, looked at before their keys are searched: a line that holds a NUL or a
// carriage return within it ends the run with the file and the line (a file whose lines end in
// CR alone reads as one comment line, every setting of it lost without a word), and a line that
// holds none of the keys (a misspelt one) is named, as the search passes it by.
void Check_Settings_Lines(std::FILE* file) {
    static const char* const keys[] = {"create_zid_input_file",
                                       "irf_file",
                                       "create_cry_input_file",
                                       "create_expo_input_file",
                                       "structure",
                                       "cell_content",
                                       "space_group"};
    std::rewind(file);
    std::string line;
    quarnel::Line_Fault fault = quarnel::Line_Fault::None;
    for (int n = 1; Read_Text_Line(file, line, &fault); ++n) {
        if (fault != quarnel::Line_Fault::None) {
            std::fclose(file);
            Print_Line(quarnel::Line_Fault_Text(settings.settings_path, n, fault));
            throw Program_Stop{failure_status};
        }
        const std::string text = Lower(Left_Adjust(line));
        if (quarnel::Trimmed(text).empty() || text[0] == '!' || text[0] == '#' || text[0] == '[')
            continue;
        bool known = false;
        for (const char* key : keys) known = known || text.find(key) != std::string::npos;
        if (!known)
            Print_Line(quarnel::frontend::Unread_Line_Text(
                settings.settings_path, n,
                quarnel::Trimmed(Left_Adjust(line).substr(0, Left_Adjust(line).find('=')))));
    }
}

bool Yes(const std::string& value) {
    std::string item = First_Item(value);
    return !item.empty() && (item[0] == 'y' || item[0] == 'Y');
}

}  // namespace

void Read_Indexing_Settings() {
    settings.settings_path = settings_name;
    if (File_Exists(settings.settings_path)) {
        Parse_Indexing_Settings();
        return;
    }
    const char* home = std::getenv("MARLINDE");
    std::string directory = home != nullptr ? std::string(quarnel::Trimmed(home)) : std::string();
    if (!directory.empty()) {
        // The installation directory and the name are joined with the platform's separator.
        if (directory.back() == '\\' || directory.back() == '/') directory.pop_back();
        settings.settings_path = directory + platform_separator + settings_name;
    } else {
        settings.settings_path = settings_name;
    }
    if (File_Exists(settings.settings_path)) {
        Parse_Indexing_Settings();
        return;
    }
    settings.irf_file.clear();
    settings.zid_choice_given = false;
    settings.create_ZID_input_file = true;
    settings.create_CRY_input_file = true;
    settings.create_expo_input_file = false;
}

void Parse_Indexing_Settings() {
    std::FILE* file = std::fopen(settings.settings_path.c_str(), "rb");
    if (file == nullptr) return;
    Check_Settings_Lines(file);
    std::string value;
    bool found = false;

    settings.create_ZID_input_file = false;
    settings.zid_choice_given = false;
    bool has_value = Lookup(file, "create_ZID_input_file", value, found);
    if (found) settings.zid_choice_given = true;
    if (has_value) settings.create_ZID_input_file = Yes(value);

    settings.irf_file.clear();
    if (Lookup_File_Name(file, "irf_file", value)) {
        settings.irf_file = value;
        if (!File_Exists(settings.irf_file)) settings.irf_file.clear();
    }

    settings.create_CRY_input_file = false;
    if (Lookup(file, "create_CRY_input_file", value, found))
        settings.create_CRY_input_file = Yes(value);

    settings.create_expo_input_file = false;
    if (Lookup(file, "create_expo_input_file", value, found))
        settings.create_expo_input_file = Yes(value);

    if (settings.create_expo_input_file) {
        std::string item;
        if (Lookup(file, "structure", value, found) && !(item = First_Item(value)).empty())
            settings.structure = item;
        else
            settings.structure = "struct";
        settings.cell_content =
            Lookup(file, "cell_content", value, found) ? value : "C 4 H 9 O 6 N 1";
        settings.space_group = Lookup(file, "space_group", value, found) ? value : "";
    }
    std::fclose(file);
}

void Write_Indexing_Settings() {
    std::string file;
    auto line = [&](const std::string& text) { file += text + "\n"; };
    line("! Setting file for GANTERIX04 (Linux/Windows console)");
    line(" ");
    line("[MARLINDE]");
    line(std::string("create_ZID_input_file=") + (settings.create_ZID_input_file ? "y" : "n"));
    if (!quarnel::Trimmed(settings.irf_file).empty())
        line("irf_file=" + std::string(quarnel::Trimmed(settings.irf_file)));
    line(" ");
    line("[CRYSFIRE]");
    line(std::string("create_CRY_input_file=") + (settings.create_CRY_input_file ? "y" : "n"));
    line("");
    line("[EXPO]");
    if (settings.create_expo_input_file) {
        line("create_expo_input_file=y");
        line("space_group=" + std::string(quarnel::Trimmed(settings.space_group)));
        line("structure=" + std::string(quarnel::Trimmed(settings.structure)));
        line("cell_content=" + std::string(quarnel::Trimmed(settings.cell_content)));
    } else {
        line("create_expo_input_file=n");
        line("!space_group=P 21 21 21");
        line("!structure=struct");
        line("!cell_content=C4 H9 O6 N1");
    }
    if (!Write_Text_File(settings.settings_path, file)) throw Program_Stop{failure_status};
    throw Program_Stop{0};
}

}  // namespace ganterix
