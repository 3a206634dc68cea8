// The editor's settings file ondrel.set and the job named on the command line.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "ondrel.h"

namespace ondrel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Tool_Text_Length = 20;
constexpr std::size_t Argument_Length = 250;

// The value is what follows the first equals sign, so a later one stays part of it: "Browser =
// show --tab=1" gives "show --tab=1". A line without an equals sign is returned whole, keyword
// included.
std::string setting_value(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::string(quarnel::Trimmed(line));
    return std::string(quarnel::Trimmed_Both(line.substr(equals + 1)));
}

// Cuts first and trims afterwards, so blanks that the cut leaves at the end go too.
std::string cut(std::string_view text, std::size_t length) {
    return std::string(quarnel::Trimmed(text.substr(0, std::min(text.size(), length))));
}

// A "Tools" line: the command line and the menu text.
void read_tool_line(std::string_view line, Editor_Tool& tool) {
    // "Tools Defined = calc -x Text= Sums" splits into the command "calc -x" and the menu text
    // "Sums".
    const auto equals = line.find('=');
    const auto text = line.find("Text=");
    // Without "Text=" the whole value is the command, and its first 20 characters serve as the
    // menu text.
    if (text == std::string_view::npos) {
        tool.command_line = setting_value(line);
        tool.menu_text = cut(tool.command_line, Tool_Text_Length);
        return;
    }
    // When the first equals sign is the one inside "Text=", as in "Tools Text= Sums", no command
    // stands before it and the command line is empty.
    const std::string_view command =
        text > equals ? line.substr(equals + 1, text - equals - 1) : std::string_view();
    tool.command_line = std::string(quarnel::Trimmed_Both(command));
    tool.menu_text =
        cut(std::string(quarnel::Trimmed_Left(line.substr(text + 5))), Tool_Text_Length);
}

}  // namespace

// Tools count from 1, and the first lies outside the run of the others: 1 gives 40043, 2 gives
// 40145, 3 gives 40146.
int Tool_Command_Id(int k) {
    return k == 1 ? 40043 : 40143 + k;
}

// Needs os_tag, separator and installation_directory, which Read_Editor_Settings fills before it
// calls here. Without an installation directory the WIND path is the bare file name, taken
// relative to the working directory; without HOME the other path starts at the separator.
std::string Settings_File_Path() {
    const Editor_Settings_Record& s = Editor_Settings;
    if (s.os_tag == "WIND") {
        const std::string dir(quarnel::Trimmed(s.installation_directory));
        return dir.empty() ? std::string("ondrel.set") : dir + s.separator + "ondrel.set";
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + s.separator + ".mlds" + s.separator + "ondrel.set";
}

void Read_Editor_Settings() {
    Editor_Settings_Record& s = Editor_Settings;
    // Starting from a fresh record keeps values and tools of an earlier reading out of this one.
    s = Editor_Settings_Record{};
    const char* installation = std::getenv("MARLINDE");
    s.installation_directory = cut(installation ? installation : "", Setting_Length);
    s.os_tag = quarnel::runtime::Operating_System == "WIND" ? "WIND" : "UNIX";
    s.separator = s.os_tag == "WIND" ? '\\' : '/';
    for (int k = 1; k <= Max_Editor_Tools; ++k) s.tools[std::size_t(k - 1)].id = Tool_Command_Id(k);

    const std::string path = Settings_File_Path();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        s.engine_program = s.os_tag == "WIND" ? "wmarl" : "marl";
    } else {
        namespace fe = quarnel::frontend;
        std::string raw;
        int number = 0;
        while (std::getline(file, raw)) {
            ++number;
            // The file is opened in binary, so the carriage return of a CR LF line end is still
            // there and would become part of the value.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            // A tab, a form feed, a vertical tab or a no-break space is a blank; a line that
            // holds a NUL or a carriage return within it is no setting, and is said so.
            if (const std::string fault = fe::Blank_Separators(raw, path, number); !fault.empty()) {
                quarnel::Report_Error(fault.substr(4));
                continue;
            }
            const std::string line(quarnel::Trimmed_Left(raw.substr(0, Setting_Length)));
            if (line.empty() || line[0] == '!') continue;
            // Five letters, case included, decide: "LastDirectory" is known by "LastD". The words
            // Write_Editor_Settings writes must keep these beginnings.
            const std::string key = line.substr(0, 5);
            if (key == "Edito") {
                s.external_editor = setting_value(line);
            } else if (key == "Marli") {
                s.engine_program = setting_value(line);
            } else if (key == "Brows") {
                s.browser = setting_value(line);
            } else if (key == "LastD") {
                s.last_directory = setting_value(line);
            } else if (key == "Tools") {
                // Skipped before it is counted, so that it takes no place in the menu.
                if (line.find('=') == std::string::npos) continue;
                // The reading stops at a tool beyond those the menu holds, and says so.
                if (s.tool_count == Max_Editor_Tools) {
                    quarnel::Report_Warning(path + ", line " + std::to_string(number) +
                                            ": the menu holds " + std::to_string(Max_Editor_Tools) +
                                            " tools; this line and those after it are not read");
                    break;
                }
                ++s.tool_count;
                read_tool_line(line, s.tools[std::size_t(s.tool_count - 1)]);
            } else {
                // A misspelt key would leave its setting at the default without a word.
                quarnel::Report_Warning(
                    fe::Unread_Line_Text(path, number, fe::First_Word(line)).substr(4));
            }
        }
    }
    s.help_directory = std::string(quarnel::Trimmed(s.installation_directory)) + s.separator +
                       "ondrel_htman" + s.separator;
}

bool Write_Editor_Settings(std::string* message) {
    Editor_Settings_Record& s = Editor_Settings;
    if (quarnel::Trimmed(s.engine_program).empty()) s.engine_program = "wmarl";
    std::error_code ec;
    // The working directory at the moment of writing replaces the one read. With an error code
    // passed, a failure gives an empty path instead of an exception.
    s.last_directory = fs::current_path(ec).string();
    const std::string path = Settings_File_Path();
    if (s.os_tag == "UNIX") fs::create_directories(fs::path(path).parent_path(), ec);
    quarnel::runtime::Whole_File file(path);
    file << "! External ASCII Editor for ondrel\n"
         << "  Editor = " << quarnel::Trimmed(s.external_editor) << "\n \n"
         << "! Executable Marlinde program\n"
         << "  Marlinde = " << quarnel::Trimmed(s.engine_program) << "\n \n";
    if (s.os_tag == "UNIX")
        file << "! Browser for Linux version\n"
             << "  Browser = " << quarnel::Trimmed(s.browser) << "\n \n";
    file << "! Last Directory Worked\n"
         << "  LastDirectory = " << quarnel::Trimmed(s.last_directory) << "\n \n"
         << "! External Programs\n";
    // Written in the form read_tool_line takes apart, with the command between the first equals
    // sign and "Text=".
    for (int k = 1; k <= s.tool_count; ++k) {
        const Editor_Tool& tool = s.tools[std::size_t(k - 1)];
        file << "  Tools Defined = " << quarnel::Trimmed(tool.command_line)
             << " Text= " << quarnel::Trimmed(tool.menu_text) << "\n";
    }
    file << " \n";
    if (!file.Close()) {
        if (message) *message = "Unable to write the settings file " + path;
        return false;
    }
    return true;
}

// Takes the first argument alone. With work/abc.zid the editor moves to work and the job code
// becomes abc; with no argument the code stays empty.
void Get_Job_From_Command_Line(const std::vector<std::string>& arguments) {
    Job_Code().clear();
    if (arguments.empty()) return;
    namespace fe = quarnel::frontend;
    // The control file by its full name or its stem; the editor works in its folder, so that
    // the job's other files are found by their names as the engine writes them.
    const std::string file = fe::Job_File(cut(arguments.front(), Argument_Length), {".zid"});
    const std::string folder = fe::Folder_Part(file);
    std::error_code ec;
    // A folder that does not exist is passed over and the job code is set all the same. The change
    // holds for the whole process, and Write_Editor_Settings saves whatever directory is then
    // current.
    if (!folder.empty() && fs::is_directory(folder, ec)) fs::current_path(folder, ec);
    Job_Code() = fe::Without_Extension(fe::File_Name_Part(file));
}

}  // namespace ondrel
