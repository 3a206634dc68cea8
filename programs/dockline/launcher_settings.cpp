/*
 * Turns the process environment and the text of the settings file into the launcher's settings and
 * current file, and writes them back at the end. Init_Launcher lays down defaults first and lets
 * the file's lines replace them; Write_Settings_File renders the settings again and merges them
 * with the text that was read. The process's current directory is state shared by these steps:
 * reading LastDirectory changes it, a command-line path changes it, and a save records whatever it
 * is by then. Init_Launcher has to run first, because it resets the settings and sets the
 * separator the path functions split on.
 */
#include "launcher_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/suite_settings.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace dockline {

namespace fs = std::filesystem;
using quarnel::Fixed_Text;
using quarnel::Trimmed;

namespace {

// The code and type of the current file's name: its stem and its extension (without the dot,
// five characters at most), as the file name alone gives them.
void Split_File_Name(Current_File& current, bool upper_type) {
    namespace fe = quarnel::frontend;
    // The extension comes with its dot, so substr starts at 1: ".xrdml" gives "xrdml". The test
    // for an empty extension is needed, as substr(1) on an empty string would throw.
    current.code = fe::Without_Extension(current.file_name);
    const std::string extension = fe::File_Extension(current.file_name);
    current.type = extension.empty() ? std::string() : extension.substr(1, 5);
    if (upper_type) current.type = quarnel::Upper_Case(current.type);
}

// Empty text stays empty: adding a separator to it would turn "no directory" into the root
// directory.
std::string With_Separator(std::string text, char separator) {
    if (!text.empty() && text.back() != separator) text += separator;
    return text;
}

// The text after the first "=", left-justified; the whole line when it holds none. Whole: a
// program or a folder cut at a fixed width names another. The reading every program of the
// suite gives the file's lines.
std::string Value_Of(std::string_view line) {
    return quarnel::frontend::Settings_Value(line);
}

// A directory that cannot be entered leaves the process where it was; the error is dropped and
// nothing is thrown.
void Change_Directory(const std::string& directory) {
    std::error_code error;
    fs::current_path(directory, error);
}

// Gives an empty string when the system cannot tell the directory, and With_Separator then keeps
// it empty.
std::string Current_Directory() {
    std::error_code error;
    return fs::current_path(error).string();
}

}  // namespace

// getenv gives a null pointer for an unset variable, which must not be assigned to a string; such
// a field stays blank. The os_tag is left blank too, so that Init_Launcher picks the one of the
// system it was built for.
Launcher_Environment System_Environment() {
    Launcher_Environment e;
    if (const char* m = std::getenv("MARLINDE")) e.marlinde = m;
    if (const char* h = std::getenv("HOME")) e.home = h;
    e.program_directory = quarnel::runtime::Executable_Directory();
    return e;
}

void Init_Launcher(Launcher_Settings& s, Current_File& current, const Launcher_Environment& e) {
    // Starting from fresh settings keeps a second call from adding to the tools, flags and notes
    // of the first. The current file is not reset here.
    s = Launcher_Settings{};
    s.os_tag = e.os_tag;
    if (s.os_tag.empty()) {
#if defined(_WIN32)
        s.os_tag = "WIND";
#elif defined(__APPLE__)
        s.os_tag = "MACO";
#else
        s.os_tag = "LINU";
#endif
    }
    // The separator follows the tag, not the system of the build, so a given "WIND" yields
    // backslash paths anywhere. It must be set before the paths below are joined and before the
    // settings file is read.
    s.separator = s.os_tag == "WIND" ? '\\' : '/';
    s.program_directory = e.program_directory;
    // With MARLINDE blank this stays blank, and the paths made from it become relative, such as
    // "marlinde.dim".
    s.installation_directory =
        With_Separator(std::string(quarnel::Trimmed(e.marlinde)), s.separator);
    s.dimension_file = s.installation_directory + "marlinde.dim";
    s.prefix = "cmd /t:0e /c";
    const std::string sep(1, s.separator);
    if (s.os_tag == "WIND") {
        s.settings_file = s.installation_directory + "tmld.set";
        s.browser = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
        s.terminal = "cmd.exe";
        s.file_manager = "explorer.exe";
    } else {
        // With HOME at /home/u this is /home/u/.mlds/tmld.set. The prefix set above is replaced
        // here, since it holds only for "WIND".
        s.settings_file = e.home + sep + ".mlds" + sep + "tmld.set";
        s.prefix = "xterm -e";
        if (s.os_tag == "MACO") {
            s.editor = "open";
            s.browser = "open";
        } else {
            s.browser = "firefox";
            s.terminal = "xterm";
            s.file_manager = "gnome-open";
        }
    }
    // Read in binary so that the text reaches the reader, and is kept for the next save, byte for
    // byte.
    std::ifstream in(s.settings_file, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        Read_Settings_Text(s, current, text.str(), s.settings_file, &s.read_notes);
        s.source_text = text.str();
        // Must come after the reading: it is what the writer makes of the settings just read. A
        // save compares its new text with this one to tell which items changed since.
        s.source_written = Settings_Text(s, s.last_directory);
    }
    s.help_directory = s.installation_directory + (s.os_tag == "WIND" ? "Help" : "Html") + sep;
    s.documents_directory = s.installation_directory + "Docs" + sep;
}

// Applies the lines in order, so the last of several lines with one key wins, except for Tools,
// which add up. A flag is set by the mere presence of its line and nothing here clears one.
void Read_Settings_Text(Launcher_Settings& s, Current_File& current, std::string_view text,
                        std::string_view file, std::vector<std::string>* notes) {
    std::vector<std::string> faults;
    const std::vector<std::string> lines = quarnel::frontend::Settings_Lines(text, file, faults);
    // The first four characters of each message are cut off before it is noted, here and for the
    // unknown keys below.
    if (notes)
        for (const std::string& fault : faults) notes->push_back(fault.substr(4));
    // Only the first five characters of a key count, in their exact case: "r_densica" is known as
    // "r_den". A key that Settings_Text writes needs its five characters both here and in the
    // chain below.
    static constexpr std::string_view keys[] = {"r_den", "r_t20", "r_ter", "r_qvs", "r_ves",
                                                "r_mar", "Prefi", "Behav", "Edito", "VESTA",
                                                "Brows", "PDFVi", "PSVie", "LastD", "Tools"};
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string& line = lines[number - 1];
        if (line.empty()) continue;
        const std::string key = line.substr(0, 5);
        if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys)) {
            // A misspelt key would leave its setting at the default without a word.
            if (notes)
                notes->push_back(quarnel::frontend::Unread_Line_Text(
                                     file, static_cast<int>(number),
                                     quarnel::frontend::First_Word(line))
                                     .substr(4));
            continue;
        }
        if (key == "r_den") s.r_densica = true;
        else if (key == "r_t20") s.r_t2006 = true;
        else if (key == "r_ter") s.r_ter = true;
        else if (key == "r_qvs") s.r_qvs = true;
        else if (key == "r_ves") s.r_vesta = true;
        else if (key == "r_mar") {
            // One line sets two things: the flag, which the writer puts back in the file, and the
            // engine, whose first letter later decides between a windowed and a console start.
            s.r_marl = true;
            s.engine = "marl";
        } else if (key == "Prefi") {
            // An empty value keeps the default, as it does for Behaviour and Browser. Editor,
            // VESTA and the two viewers take an empty value as it is.
            if (auto v = Value_Of(line); !v.empty()) s.prefix = v;
        } else if (key == "Behav") {
            if (auto v = Fixed_Text(Value_Of(line), 10); !v.empty()) s.behaviour = v;
        } else if (key == "Edito") s.editor = Value_Of(line);
        else if (key == "VESTA") s.vesta = Value_Of(line);
        else if (key == "Brows") {
            if (auto v = Value_Of(line); !v.empty()) s.browser = v;
        } else if (key == "PDFVi") s.pdf_viewer = Value_Of(line);
        else if (key == "PSVie") s.ps_viewer = Value_Of(line);
        else if (key == "LastD") {
            s.last_directory = Value_Of(line);
            if (!s.last_directory.empty()) {
                // The separator is added before the directory is recorded, since the working
                // directory has to end with one. An empty LastDirectory changes nothing.
                s.last_directory = With_Separator(s.last_directory, s.separator);
                current.working_directory = s.last_directory;
                Change_Directory(s.last_directory);
            }
        } else if (key == "Tools") {
            const auto eq = line.find('=');
            // A fourth tool is passed over, as the menu has three commands for them, and so is a
            // line without an equals sign.
            if (s.tools.size() >= 3 || eq == std::string::npos) continue;
            External_Tool tool;
            // For "Tools Defined = plot Text= My plot", the first part handed to Value_Of is "=
            // plot " and the second "= My plot": both start at their equals sign, "Text" being
            // four characters long. If the first equals sign is that of "Text=", the line is not
            // split.
            const auto text_at = line.find("Text=");
            if (text_at != std::string::npos && text_at > eq) {
                // The program whole (one cut at a fixed width started another); the label
                // is the menu's text of 20 characters.
                tool.command = Value_Of(line.substr(eq, text_at - eq));
                tool.label = Fixed_Text(Value_Of(line.substr(text_at + 4)), 20);
            } else {
                const std::string v = Value_Of(line);
                tool.command = v;
                tool.label = Fixed_Text(v, 20);
            }
            s.tools.push_back(tool);
        }
    }
}

// Gives the whole file in a fixed order. A flag that is off has no line at all, which the reader
// takes as off, while a valued item is written even when blank. The directory comes from the
// argument, not from the settings' own field.
std::string Settings_Text(const Launcher_Settings& s, std::string_view last_directory) {
    std::string out;
    auto line = [&out](std::string_view l) {
        out += l;
        out += '\n';
    };
    line("! Behaviour of programs after running Marlinde from the Toolbar");
    if (s.r_densica) line("r_densica     !Run Densica after Marlinde");
    if (s.r_qvs) line("r_qvs         !Run Vistrel after Marlinde");
    if (s.r_ter) line("r_ter         !Run Tervisk after Marlinde");
    if (s.r_t2006) line("r_t2006       !Run Tervisk -2006 after Marlinde");
    if (s.r_vesta) line("r_vesta       !Run VESTA after Marlinde");
    if (s.r_marl) line("r_marl        !Run marl (Marlinde console) instead of wmarl");
    auto valued = [&](std::string_view comment, std::string_view key, std::string_view value) {
        line(" ");
        line(comment);
        line(std::string("  ") + std::string(key) + " = " + std::string(Trimmed(value)));
    };
    valued("! External ASCII Editor for the Toolbar", "Editor", s.editor);
    valued("! Executable VESTA program", "VESTA", s.vesta);
    valued("! Browser program version", "Browser", s.browser);
    valued("! PDF Viewer program", "PDFViewer", s.pdf_viewer);
    valued("! PS Viewer program version", "PSViewer", s.ps_viewer);
    valued("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "Behaviour",
           s.behaviour);
    valued("! Prefix for launching console programs", "Prefix", s.prefix);
    line(" ");
    if (!s.tools.empty()) {
        line("! External Programs");
        for (const auto& t : s.tools)
            line("  Tools Defined = " + std::string(Trimmed(t.command)) + " Text= " +
                 std::string(Trimmed(t.label)));
        line(" ");
    }
    line("! Last Working Directory");
    line("  LastDirectory = " + std::string(quarnel::Trimmed_Both(last_directory)));
    line(" ");
    return out;
}

bool Write_Settings_File(Launcher_Settings& s, std::string& message) {
    std::error_code error;
    // A failure to create the folder is not reported here; it shows when the file is written
    // below.
    if (s.os_tag != "WIND") {
        const fs::path folder = fs::path(s.settings_file).parent_path();
        if (!folder.empty() && !fs::exists(folder, error)) fs::create_directories(folder, error);
    }
    // The directory saved is the one the process is in now, so the settings change even if the
    // write then fails.
    s.last_directory = Current_Directory();
    const std::string written = Settings_Text(s, s.last_directory);
    // The file's own lines where the settings did not change: its items by their first five
    // characters, as the reader knows them.
    quarnel::Kept_Text_Rules rules;
    rules.key = [](std::string_view line) {
        return std::string(quarnel::Trimmed_Left(line).substr(0, 5));
    };
    // With no earlier text, as on a first run, there is nothing to keep and the writer's text goes
    // out as it is.
    const std::string text =
        s.source_text.empty()
            ? written
            : quarnel::Merge_Kept_Text(s.source_text, s.source_written, written, rules);
    // A failed write leaves the old file whole.
    if (quarnel::runtime::Replace_File(s.settings_file, text) == quarnel::runtime::IO_OK) {
        // Both texts are renewed only after a successful write, so they keep matching the file on
        // disk and a later save merges from the right base.
        s.source_text = text;
        s.source_written = written;
        return true;
    }
    message = "The settings file " + s.settings_file +
              " could not be written: " + quarnel::runtime::IO_Message;
    return false;
}

// Clears the whole current file first, including a working directory taken from LastDirectory.
// That directory is not lost: the process is already in it, so a start without a path takes it up
// again below.
void Read_Command_Line_File(const Launcher_Settings& s, Current_File& current,
                            const std::vector<std::string>& arguments) {
    current.working_directory.clear();
    current.file_name.clear();
    current.code.clear();
    current.type.clear();
    current.data_file.clear();
    if (!arguments.empty()) {
        const std::string& a = arguments.front();
        const auto cut = a.find_last_of(s.separator);
        if (cut != std::string::npos) {
            // "/data/run/a.qkf" gives "/data/run/" and "a.qkf"; the +1 keeps the separator with
            // the directory. A path that ends in a separator leaves the name empty, and code and
            // type stay blank.
            current.working_directory = std::string(quarnel::Trimmed_Both(a.substr(0, cut + 1)));
            current.file_name = a.substr(cut + 1);
        } else {
            current.file_name = a;
        }
    }
    if (!current.working_directory.empty()) {
        Change_Directory(current.working_directory);
    } else {
        current.working_directory = With_Separator(Current_Directory(), s.separator);
    }
    // The type keeps the case it was typed in, whereas Take_Chosen_File turns it into capitals.
    if (!current.file_name.empty()) Split_File_Name(current, false);
}

// A shortened directory is 75 characters long, 5 + 3 + 67: one of 100 characters loses the 28 in
// its middle.
std::string Shown_Directory(std::string_view d) {
    if (d.size() < 76) return std::string(d);
    return std::string(d.substr(0, 5)) + "..." + std::string(d.substr(d.size() - 67));
}

// Neither the process's current directory nor the data file is touched, so a caller that needs
// them to follow the new path has to see to it.
bool Take_Chosen_File(Current_File& current, std::string_view path, char separator) {
    const auto cut = path.find_last_of(separator);
    if (cut == std::string_view::npos) return false;
    current.working_directory = std::string(quarnel::Trimmed_Both(path.substr(0, cut + 1)));
    current.file_name = std::string(path.substr(cut + 1));
    Split_File_Name(current, true);
    return true;
}

}  // namespace dockline
