/*
 * Works out what to start for a command, without starting anything: each answer is a Launch
 * holding a program, its arguments and a start mode, or a document's path. Program_Launch is the
 * common builder that finds the program and adds the terminal prefix; the functions for editor,
 * browser, engine, viewers and commands choose the name and the file and pass them to it. An empty
 * optional means there is nothing to start. Files are looked for as the code plus an extension, so
 * with a bare code the answers depend on the process's current directory at the time of the call.
 */
#include "launching.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"

namespace dockline {

namespace fs = std::filesystem;
using quarnel::Trimmed;

namespace {

// An error, such as a folder that may not be read, counts as "not there" instead of throwing.
bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// A program setting: as written when it holds no double quote (a path may hold blanks),
// otherwise the user's program and options in words.
std::vector<std::string> Command_Words(std::string_view name) {
    // A path such as C:\Program Files\x.exe stays one word, while a quoted program followed by
    // options is split. A blank name gives one empty word, not an empty list, which is why
    // Program_Launch turns blank names away beforehand.
    const std::string n(quarnel::Trimmed_Both(name));
    if (n.find('"') == std::string::npos) return {n};
    return Split_Words(n);
}

bool Runnable(const std::string& program) {
    return !quarnel::frontend::Find_Program_On_Path(program).empty();
}

// Where a windowed program is: beside dockline, in the build, on the search path; the name as
// given when it is nowhere.
std::string Suite_Program(const Launcher_Settings& s, const std::string& name) {
    const std::string found = quarnel::frontend::Find_Suite_Program(name, s.program_directory);
    return found.empty() ? name : found;
}

}  // namespace

// Labels and pattern lists alternate between the bars, and the patterns of one list are parted by
// semicolons. The last pair lets every file through.
const char* const Refinement_Data_Filter =
    "Data files|*.dat;*.xy;*.xys;*.uxd;*.int;*.raw;*.gss;*.gsa;*.gsas;*.xra;*.xrdml;*.csv;*.udf;"
    "*.jcp;*.acq|All files|*|";

std::vector<std::string> Split_Words(std::string_view text) {
    // Settings are at most 512 characters, so 256 words always suffice.
    quarnel::Array<std::string, 1> words(256);
    int count = 0;
    quarnel::Clear_Strings_Error();
    quarnel::Split_Into_Words(text, words, count);
    std::vector<std::string> out;
    // The word array counts from 1, so the loop runs up to and including count.
    for (int i = 1; i <= count; ++i) out.push_back(words(i));
    return out;
}

// Builds the start of a named program, with blank names giving nothing. A console program is
// looked for in the installation directory first and is put behind the terminal prefix; a windowed
// one is looked for among the suite's programs. A name with a double quote is the user's own
// command and is not searched for.
std::optional<Launch> Program_Launch(const Launcher_Settings& s, std::string_view name,
                                     Start_Mode mode, std::vector<std::string> arguments,
                                     bool console) {
    const std::string n(quarnel::Trimmed_Both(name));
    if (n.empty()) return std::nullopt;
    const bool own_command = n.find('"') != std::string::npos;
    std::vector<std::string> words = own_command ? Split_Words(n) : Command_Words(n);
    if (words.empty()) return std::nullopt;
    Launch l;
    l.mode = mode;
    if (console) {
        // The installation directory's program, else the suite's program wherever it is; one
        // found nowhere keeps the installation directory's name, which its start then gives.
        const std::string installation(Trimmed(s.installation_directory));
        // With a blank installation directory this is the bare name, and the search goes straight
        // to the suite's programs.
        const std::string in_installation = installation + words.front();
        std::string found;
        if (!own_command && !installation.empty() && Runnable(in_installation))
            found = in_installation;
        else if (!own_command)
            found = quarnel::frontend::Find_Suite_Program(words.front(), s.program_directory);
        words.front() = found.empty() ? in_installation : found;
        const std::vector<std::string> prefix = Split_Words(s.prefix);
        // With the prefix "xterm -e" and a program /opt/m/stochar given a.qkf, the words become
        // xterm, -e, /opt/m/stochar, and the file is added last. The setting names the prefix
        // because the terminal is now the program being started.
        if (!prefix.empty() && Runnable(prefix.front())) {
            words.insert(words.begin(), prefix.begin(), prefix.end());
            l.setting = "Prefix in Settings";
        } else {
            // No terminal to run it in: the program's output goes to the kit's own window.
            l.output_window = true;
        }
    } else if (!own_command) {
        words.front() = Suite_Program(s, words.front());
    }
    // Taken only now, since the prefix may have put the terminal in front of the program.
    l.program = words.front();
    l.arguments.assign(words.begin() + 1, words.end());
    // Empty arguments are dropped, so callers may pass a blank file name to start a program
    // without one. It also means that a blank argument does not hold its place.
    for (auto& a : arguments)
        if (!a.empty()) l.arguments.push_back(std::move(a));
    return l;
}

// Without a file the editor starts empty, as Program_Launch drops the blank argument. With no
// editor set there is no launch.
std::optional<Launch> Editor_Launch(const Launcher_Settings& s, std::string_view file) {
    if (quarnel::Trimmed_Both(s.editor).empty()) return std::nullopt;
    auto l = Program_Launch(s, s.editor, Start_Detached, {std::string(quarnel::Trimmed_Both(file))},
                            false);
    if (l) l->setting = "Editor in Settings";
    return l;
}

// The address is passed as one argument and is not split at blanks.
std::optional<Launch> Browser_Launch(const Launcher_Settings& s, std::string_view address) {
    if (quarnel::Trimmed_Both(s.browser).empty()) return std::nullopt;
    auto l = Program_Launch(s, s.browser, Start_Detached,
                            {std::string(quarnel::Trimmed_Both(address))}, false);
    if (l) l->setting = "Browser in Settings";
    return l;
}

// Decides whether a data file has to be asked for: Found when one lies beside the code, Not_Needed
// when the .zid file shows that the job uses none, otherwise Ask. A .zid file that is missing or
// tells nothing ends in Ask.
Data_Rule Refinement_Data_Rule(const std::string& code) {
    for (const char* ext : {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"})
        if (Exists(code + ext)) return Data_Rule::Found;
    std::ifstream in(code + ".zid");
    std::string line;
    // At most five lines are examined. The numbers line read after "!Job" does not count among
    // them, as the loop ends there in any case.
    for (int examined = 0; examined < 5 && std::getline(in, line); ++examined) {
        // A file with carriage returns at its line ends is read in text mode, and some systems
        // leave them in the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first 20 characters are searched, so the same words further along a line have
        // no effect.
        const std::string head = line.substr(0, 20);
        if (head.find("NPATT") != std::string::npos) return Data_Rule::Not_Needed;
        if (head.find("!Job") != std::string::npos) {
            std::string numbers;
            if (!std::getline(in, numbers)) break;
            // The job type is the line's first value, read as the engine's list read takes it
            // and held to the grammar of a number; a line that does not begin with one counts
            // as job type 0: the data file is asked for.
            double job = 0;
            quarnel::For_Each_List_Value(numbers, [&job](const quarnel::List_Value& v) {
                // Returning false ends the walk after the first value. The job is put back to 0
                // when the number cannot be read, whatever the attempt left in it; a null or
                // quoted value leaves the 0 it started with.
                if (!v.null && !v.quoted && !quarnel::Read_Number(v.value, job, {.Single = false}))
                    job = 0;
                return false;
            });
            // The sign does not matter and 1 itself is not enough: a line "2 7 1" or "-2 7 1"
            // needs no data file, while "0 7 1" and "1 7 1" lead to the question.
            if (std::abs(job) > 1) return Data_Rule::Not_Needed;
            break;
        }
    }
    return Data_Rule::Ask;
}

// Tells by the first letter alone: "wmarl" is windowed, "marl" is not, and a blank engine counts
// as a console one.
bool Engine_Windowed(const Launcher_Settings& s) {
    const std::string e(quarnel::Trimmed_Both(s.engine));
    return !e.empty() && (e[0] == 'w' || e[0] == 'W');
}

// The code must not be blank, since Program_Launch would drop it and move the other arguments
// forward. The engine must not be blank either, because the result is dereferenced unchecked; the
// settings hold "wmarl" or "marl".
Launch Engine_Launch(const Launcher_Settings& s, const std::string& code,
                     const std::string& data_file) {
    std::vector<std::string> args;
    if (Engine_Windowed(s)) {
        args = {code};
        if (!data_file.empty()) args.push_back(data_file);
    } else {
        // The console engine gets its arguments by position, so the code stands in for a missing
        // data file and "lprompt" remains third. For code abc without data this is "marl abc abc
        // lprompt", against "wmarl abc" for the windowed one.
        args = {code, data_file.empty() ? code : data_file, "lprompt"};
    }
    return *Program_Launch(s, s.engine, Start_Wait, args, !Engine_Windowed(s));
}

// Gives the path of the document behind a menu command, whether or not the file exists. The second
// field is true for the text documents that go to the editor. A number that is no document's gives
// nothing.
std::optional<Document> Document_Of_Command(const Launcher_Settings& s, int command) {
    struct Entry {
        int command;
        const char* name;
        int kind;  // 0 help file, 1 documents + name (help display), 2 documents (editor)
    };
    static const Entry entries[] = {
        {40074, "irrevo", 0}, {40046, "valoria", 0}, {40047, "redumo", 0},
        {40083, "absentia", 0}, {40086, "ganterix06", 0}, {40092, "ondrel", 0},
        {40062, "densica", 0}, {40090, "vistrel", 0},
        {40077, "irrevo.pdf", 1}, {40080, "valoria.pdf", 1}, {40075, "redumo.pdf", 1},
        {40084, "absentia.pdf", 1}, {40087, "ganterix06.pdf", 1}, {40093, "ondrel.pdf", 1},
        {40089, "densica.pdf", 1}, {40091, "vistrel.pdf", 1}, {40095, "tervisk.pdf", 1},
        {40064, "layrex_Manual.pdf", 1}, {40098, "Marlinde_Manual.pdf", 1},
        {40049, "Flipping_Ratios_in_Marlinde.pdf", 1}, {40099, "TOF_Marlinde.pdf", 1},
        {40121, "stochar.pdf", 1},
        {40079, "irrevo.inf", 2}, {40081, "valoria.inf", 2}, {40082, "redumo.inf", 2},
        {40085, "absentia.inf", 2}, {40088, "ganterix06.inf", 2}, {40054, "ito15.inf", 2},
        {40094, "modusel.inf", 2}, {40058, "lucerno.inf", 2}, {40015, "tilecraf.inf", 2},
        {40073, "treor90.inf", 2}, {40096, "tervisk.inf", 2},
        {40061, "marl.inf", 2}, {40097, "tervisk.new", 2}, {40100, "calcora.new", 2},
        {40060, "Marlinde_News.htm", 1}, {40068, "tervisk_news.htm", 1},
    };
    for (const auto& e : entries) {
        if (e.command != command) continue;
        // Help files have no extension in the table, because it depends on the system tag; the
        // names of the documents carry their own.
        if (e.kind == 0)
            return Document{s.help_directory + e.name + (s.os_tag == "WIND" ? ".chm" : ".html"),
                            false};
        return Document{s.documents_directory + e.name, e.kind == 2};
    }
    if (command == 40050) {
        // The help directory's parent, with its separator.
        std::string parent = s.help_directory;
        // The closing separator is removed first, or the search would find that one:
        // "/opt/m/Html/" becomes "/opt/m/Html" and its parent "/opt/m/". For a relative "Html/" no
        // separator is left and the parent is empty.
        if (!parent.empty()) parent.pop_back();
        const auto cut = parent.find_last_of(s.separator);
        parent = cut == std::string::npos ? std::string() : parent.substr(0, cut + 1);
        return Document{parent + "ondrel_htman" + s.separator + "index.htm", false};
    }
    if (command == 40072) {
        // The calculator's page lies in the installation's Html directory on every system.
        return Document{s.installation_directory + "Html" + s.separator + "calcora.html", false};
    }
    return std::nullopt;
}

// An empty optional means that the command starts no program listed here. A Program_Command
// without a launch means that the command is known but its tool is not set.
std::optional<Program_Command> Program_Of_Command(const Launcher_Settings& s,
                                                  const Current_File& current, int command) {
    const bool windows = s.os_tag == "WIND";
    struct Entry {
        int command;
        std::string program;
        bool console;
        std::vector<std::string> extensions;  // the argument: the first that exists
        bool refresh;
    };
    // Built anew on each call, because some names and console flags depend on the system tag in
    // the settings.
    const std::vector<Entry> entries = {
        {40006, "wredumo", false, {".red"}, true},
        {40007, "absentia", false, {}, false},
        // The suite's indexing program, from the tool bar and the menu alike.
        {40102, windows ? "wganterix06" : "ganterix", !windows, {".gnx"}, true},
        {40008, windows ? "wganterix06" : "ganterix", !windows, {".gnx"}, true},
        {40109, windows ? "wtreor90" : "treor90", !windows, {".inp"}, true},
        {40118, "modusel", true, {".sat"}, true},
        {40067, "calcora", true, {".qkf"}, true},
        // The symmetry window takes no file: it is started as a window of its own.
        {40069, "symora", false, {}, false},
        {40120, "stochar", true, {".qkf"}, true},
        {40115, "3vuvoz", false, {}, false},
        {40103, "ondrel", false, {".zid"}, false},
        {40119, "nondrel", false, {".zid"}, false},
        {40053, "layrex", true, {".lrx"}, true},
        {40105, "densmap", false, {".inp", ".bin"}, false},
        {40101, "wvaloria", false, {".qkf"}, true},
        {40110, "wirrevo", false, {".smb"}, true},
        {40113, "obrenta", false, {}, false},
        {40123, "lucerno", false, {}, false},
        {40124, "difrago", false, {".qkf", ".cif"}, false},
    };
    // The position in this array is the tool's position in the settings, and the numbers do not
    // rise: 40112 is the second tool. Its launch is marked "Program 2 in Settings".
    const int tool_commands[] = {40117, 40112, 40114};
    for (int i = 0; i < 3; ++i) {
        if (command != tool_commands[i]) continue;
        Program_Command pc;
        if (i < static_cast<int>(s.tools.size()))
            pc.launch = Program_Launch(s, s.tools[i].command, Start_Detached, {}, false);
        if (pc.launch) pc.launch->setting = "Program " + std::to_string(i + 1) + " in Settings";
        return pc;
    }
    for (const auto& e : entries) {
        if (e.command != command) continue;
        std::vector<std::string> args;
        const std::string code(quarnel::Trimmed_Both(current.code));
        // Without a current file no extension is tried, as a file named just ".qkf" would
        // otherwise match.
        if (!code.empty())
            for (const auto& ext : e.extensions)
                if (Exists(code + ext)) {
                    // The order of the extensions is the order of preference: 40124 takes a .qkf
                    // file before a .cif one. When none exists the program still starts, without
                    // an argument.
                    args.push_back(code + ext);
                    break;
                }
        Program_Command pc;
        pc.launch = Program_Launch(s, e.program, Start_Detached, args, e.console);
        pc.refresh = e.refresh;
        return pc;
    }
    return std::nullopt;
}

// Answers for programs and documents that may not be installed. Any command not listed counts as
// found, so one for a new outside program needs its own case here.
bool Outside_Program_Found(const Launcher_Settings& s, int command) {
    const bool windows = s.os_tag == "WIND";
    const std::string inst(Trimmed(s.installation_directory));
    // Console programs run from the installation directory (by name when it is blank).
    auto console = [&inst](const std::string& name) {
        return Runnable(inst.empty() ? name : inst + name);
    };
    switch (command) {
        case 40109:
            return windows ? Runnable("wtreor90") : console("treor90");
        case 40115:
            return Runnable("3vuvoz");
        case 40107:
            return Runnable("vistrel");
        case 40113:
            return Runnable("obrenta");
        case 40119:
            // Looked for by its full name in the installation directory, unlike the windowed
            // programs above, which are searched for by name.
            return Runnable(inst + (windows ? "nondrel.exe" : "nondrel"));
        case 40116: {
            const auto words = Command_Words(s.vesta);
            return !words.empty() && Runnable(words.front());
        }
        // The terminal and the file manager of the system.
        case 40011:
        case 40122: {
            const auto words = Command_Words(command == 40011 ? s.terminal : s.file_manager);
            return !words.empty() && Runnable(words.front());
        }
        // The documents of programs from outside the suite come with those programs.
        case 40090:
        case 40091:
        case 40015:
        case 40054:
        case 40073: {
            std::error_code error;
            // The path comes from the function that also answers for opening the document, so the
            // test and the opening agree on the file.
            const auto d = Document_Of_Command(s, command);
            return d && fs::exists(d->path, error);
        }
        default:
            return true;
    }
}

// In menu mode the viewer starts even without a file of the code, and the error text tells that
// none was found. Otherwise a missing file means no launch, which is what the starts after an
// engine run need.
Viewer_Start Viewer_Launch(const Launcher_Settings& s, const std::string& code, Viewer viewer,
                           bool menu_mode) {
    struct Entry {
        std::string program;
        std::vector<std::string> files;  // suffixes after the code
        const char* missing;
    };
    Entry e;
    switch (viewer) {
        case Viewer::Plot_Workbench:
            // The suffixes are tried in order, so for code abc the file abc.prf wins over
            // abc_1.prf, and raw data is taken only when there is no profile.
            e = {"tervisk-2006", {".prf", "_1.prf", ".dat", ".xys", ".xy", "1.prf"},
                 "Sorry, good file for Tervisk-2006 not found!"};
            break;
        case Viewer::Older_Plotter:
            e = {"tervisk", {".prf", "_1.prf", ".dat"}, "Sorry, good file for Tervisk not found!"};
            break;
        case Viewer::Structure_Viewer: e = {"vistrel", {".qvs", "1.qvs", ".qkf"}, ""}; break;
        case Viewer::VESTA: e = {s.vesta, {".vesta", ".cif", ".pgrid"}, ""}; break;
    }
    Viewer_Start v;
    const std::string c(quarnel::Trimmed_Both(code));
    // Only the VESTA program comes from the user's settings, so only its launch names a setting.
    auto named = [&](std::optional<Launch> l) {
        if (l && viewer == Viewer::VESTA) l->setting = "VESTA in Settings";
        return l;
    };
    for (const auto& f : e.files)
        if (Exists(c + f)) {
            v.launch = named(Program_Launch(s, e.program, Start_Detached, {c + f}, false));
            return v;
        }
    if (!menu_mode) return v;
    // Message and launch are both set: the text does not replace the start. Viewers with an empty
    // message start without a word.
    if (!quarnel::Trimmed_Both(e.program).empty()) v.error = e.missing;
    v.launch = named(Program_Launch(s, e.program, Start_Detached, {}, false));
    return v;
}

// Lists the starts that follow an engine run, one for each flag that is set and whose program
// finds a file. A blank code gives an empty list.
std::vector<Launch> Follow_Up_Launches(const Launcher_Settings& s, const std::string& code) {
    std::vector<Launch> out;
    const std::string c(quarnel::Trimmed_Both(code));
    if (c.empty()) return out;
    // Put first in the list and with a waiting mode, unlike the viewers after it, which are
    // started detached. The dereference holds because the program name is a fixed, non-blank text.
    if (s.r_densica && Exists(c + ".inp"))
        out.push_back(*Program_Launch(s, "densica", Start_Hidden_Wait, {c + ".inp"}, false));
    // The order of the viewers is fixed here and does not follow the order of the flags in the
    // settings file.
    const std::pair<bool, Viewer> steps[] = {{s.r_t2006, Viewer::Plot_Workbench},
                                             {s.r_ter, Viewer::Older_Plotter},
                                             {s.r_qvs, Viewer::Structure_Viewer},
                                             {s.r_vesta, Viewer::VESTA}};
    for (const auto& [on, viewer] : steps)
        if (on)
            if (auto v = Viewer_Launch(s, c, viewer, false); v.launch) out.push_back(*v.launch);
    return out;
}

// The script is given as one path and never split, so blanks in it are kept. With the prefix "cmd
// /t:0e /c" the program is cmd and the arguments are /t:0e, /c and the script. A blank path gives
// no launch.
std::optional<Launch> Script_Launch(const Launcher_Settings& s, std::string_view script) {
    const std::string path(quarnel::Trimmed_Both(script));
    if (path.empty()) return std::nullopt;
    std::vector<std::string> words = Split_Words(s.prefix);
    Launch l;
    if (!words.empty() && Runnable(words.front())) {
        l.program = words.front();
        l.arguments.assign(words.begin() + 1, words.end());
        l.arguments.push_back(path);
        l.setting = "Prefix in Settings";
    } else {
        // No terminal to run it in: its output goes to the kit's own window.
        l.program = path;
        l.output_window = true;
    }
    l.mode = Start_Detached;
    return l;
}

}  // namespace dockline
