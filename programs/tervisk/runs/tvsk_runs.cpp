/*
 * Turns command numbers into argument lists for outside programs, starts them, and brings the
 * pattern calculated by an engine run back into the profile store. Launch_Command picks the
 * action; plain launches go through start to Start_Command, while runs whose end matters go
 * through Start_Watched_Command with a callback. An engine run passes from the file dialogs of
 * Run_Engine_On_ZID to Run_And_Load, whose callback compares file times, reads the pattern and
 * hands a status on to Show_Run_Result. Both start functions share last_command and starter: they
 * record the command first, then give it to the starter if one is set, otherwise to the kit.
 */
#include "runs/tvsk_runs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "base/tvsk_numbers.h"
#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace fs = std::filesystem;

namespace {

// Only a regular file counts, so a directory of that name gives false. With the error code, a path
// that cannot be examined gives false as well instead of throwing.
bool exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(name, ec);
}

// A slash counts as a separator beside the configured one, so "/w/run.zid" gives "run.zid" under
// either setting.
std::string without_directory(const std::string& name) {
    const std::size_t sep = name.find_last_of(std::string("/") + Setup().Separator);
    return sep == std::string::npos ? name : name.substr(sep + 1);
}

// The separator itself is dropped: "/w/run" gives "/w". A bare name gives an empty string, which
// Run_Engine_On_ZID takes as staying in the current directory.
std::string directory_of(const std::string& name) {
    const std::size_t sep = name.find_last_of(std::string("/") + Setup().Separator);
    return sep == std::string::npos ? std::string() : name.substr(0, sep);
}

// The settings the preferences dialog edits win over the start-up configuration.
std::string setting(const std::string& preference, const std::string& configured) {
    // Both values are trimmed, so a preference holding nothing but blanks counts as unset and lets
    // the configured value through.
    return quarnel::Trimmed(preference).empty() ? std::string(quarnel::Trimmed(configured))
                                                : std::string(quarnel::Trimmed(preference));
}
// These three are functions rather than stored values, so each start looks the settings up again
// and a changed preference counts from the next one.
std::string engine_entry() { return setting(Pref().Engine_Exe, Setup().Program_Table[0]); }
std::string command_prefix() { return setting(Pref().Console_Prefix, Setup().Command_Prefix); }
std::string install_directory() { return setting(Pref().Suite_Path, Setup().Install_Directory); }

// Set before the start is tried, so it also holds a command whose program could not be started.
Started_Command last_command;
// Empty by default, which means that the kit starts the processes.
Command_Starter starter;

// The values are indices into Setup().Program_Table, so they must keep the order of that table;
// engine_entry reads entry 0 directly.
enum Program : int {
    Engine = 0, Editor = 1, Viewer = 2, Bond_Valence = 3, Irreps = 4, Fourier = 5,
    Indexing = 6, Propagation = 7, Treor = 8, Numbrex = 9, Ito = 10, Pair_Distribution = 11,
};

// A setting with one file argument; a blank name adds nothing.
Started_Command tool_on(const std::string& tool_setting, const std::string& file) {
    Started_Command c;
    std::vector<std::string> words = Setting_Words(tool_setting);
    // A blank setting leaves the program name empty, which start answers with -1 without calling
    // the kit.
    if (words.empty()) return c;
    c.program = words.front();
    c.arguments.assign(words.begin() + 1, words.end());
    if (!quarnel::Trimmed(file).empty()) c.arguments.push_back(std::string(quarnel::Trimmed(file)));
    return c;
}

// Unlike tool_on, this does not split the program into words: an installation directory with
// blanks in it stays part of one program name.
Started_Command program_on(int program, const std::string& file) {
    Started_Command c;
    c.program = Program_Path(program);
    // Job_File_With_Extension gives an empty name when the job has no such file; the program is
    // then started without an argument.
    if (!quarnel::Trimmed(file).empty()) c.arguments.push_back(std::string(quarnel::Trimmed(file)));
    return c;
}

// Where the user finds what names a program, for the box of a program that cannot start.
const std::string Editor_Setting = "Text editor of the preferences (Environment)";
const std::string Browser_Setting = "Web navigator of the preferences (Environment)";
const std::string PDF_Setting = "PDF reader of the preferences (Environment)";
const std::string Prefix_Setting =
    "Prefix command for invoking console programs of the preferences (Environment)";
const std::string Suite_Setting = "Path Marlinde of the preferences (Environment)";
const std::string Engine_Setting = "Marlinde exe of the preferences (Environment)";

// -1 when nothing was started (the kit has said why).
int start(const Started_Command& c, bool wait, const std::string& setting = {}) {
    // Stopping here keeps an empty command out of Start_Command, so last_command stays what it
    // was.
    if (c.program.empty()) return -1;
    return Start_Command(c, wait, setting);
}

// Needs an installation directory that is set, as the result would otherwise begin with the
// separator; show_help checks this before it calls.
std::string help_path(const std::string& file) {
    return install_directory() + Setup().Separator + "docs" + Setup().Separator + file;
}

// A help file of the installation's docs folder, or the note that it is not installed. A text
// goes to the kit's viewer where the internal editor is chosen; otherwise the viewer of the
// setting shows the file, or, when it cannot be started (the kit has said why), the kit's own
// viewer does.
void show_help(const std::string& viewer, const std::string& setting, const std::string& file,
               bool text) {
    const std::string path = install_directory().empty() ? std::string() : help_path(file);
    if (!winkit::Help_File_Present(path, std::string(quarnel::Trimmed(Setup().Program_Name))))
        return;
    // The start happens inside the condition. A text with the internal editor chosen skips it and
    // falls through to the kit's viewer; a file that is not a text goes to the outside program
    // whatever the editor preference says, and falls through only on -1.
    if (!(text && Pref().Use_Internal_Editor) && start(tool_on(viewer, path), false, setting) != -1)
        return;
    if (text)
        winkit::View_Text_File(file, path);
    else
        winkit::Open_Help_File(path);
}

std::optional<std::string> choose(const std::string& title, const std::string& filter,
                                  const std::string& initial = "") {
    winkit::File_Dialog d;
    d.title = title;
    d.filter = filter;
    d.initial = initial;
    auto name = winkit::Open_File_Dialog(d);
    // A cancelled dialog and a blank name come out alike as no value, so callers need a single
    // test.
    if (!name || quarnel::Trimmed(*name).empty()) return std::nullopt;
    return std::string(quarnel::Trimmed(*name));
}

// Copies the chosen file over "ito_inp.dat" of the working directory; false (with a message)
// when it cannot.
bool copy_to_ito_input(const std::string& file) {
    std::error_code ec;
    const fs::path target = fs::current_path(ec) / "ito_inp.dat";
    // The user may pick ito_inp.dat itself, and copying a file onto itself is an error, so that
    // case counts as done. The existence test comes first because there is nothing to compare
    // while the target is missing.
    if (fs::exists(target, ec) && fs::equivalent(file, target, ec)) return true;
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    // copy_file clears the code when it succeeds, so an error left behind by the checks above does
    // not count here.
    if (ec) {
        Show_Error("Unable to copy " + file + " to ito_inp.dat: " + ec.message());
        return false;
    }
    return true;
}

// The time a file was last written, when it exists.
std::optional<fs::file_time_type> written_at(const std::string& name) {
    std::error_code ec;
    const auto t = fs::last_write_time(name, ec);
    if (ec) return std::nullopt;
    return t;
}

bool written_since(const std::string& name, const std::optional<fs::file_time_type>& before) {
    const auto now = written_at(name);
    // Any change of the time counts, not just a later one, so a clock set back between the two
    // looks does no harm. A file that was missing before counts once it exists, and one that is
    // missing now never does.
    return now && (!before || *now != *before);
}

// Scans the control file: false when the job needs no data file ("NPATT" in one of the first
// four lines, or a job type of 2 or 3 after "!Job").
bool needs_data_file(const std::string& path) {
    std::ifstream in(path);
    // A control file that cannot be opened is treated as needing data, so the caller goes on to
    // look for a data file.
    if (!in) return true;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // Lines are split at the line feed alone, so a file with Windows line ends still carries a
        // carriage return at the end of each line.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Its blanks as the engine's reader takes them, which refuses what no line holds.
        quarnel::frontend::Blank_Tabs(l);
        lines.push_back(l);
    }
    for (std::size_t i = 0; i < 4 && i < lines.size(); ++i)
        if (lines[i].find("NPATT") != std::string::npos) return false;
    std::size_t next = 0;
    // n counts the lines tested for "!Job", while next moves on by itself, because the values line
    // after a match is consumed too. With "!Job" on the third line and "2 7 1" on the fourth, job
    // becomes 2 and the result is false; with "0 7 1" the search goes on from the fifth line.
    for (int n = 0; n < 6 && next < lines.size(); ++n) {
        const std::string& l = lines[next++];
        if (l.find("!Job") == std::string::npos) continue;
        if (next >= lines.size()) break;
        // Its first item, in free format, an integer read whole: a line that does not begin
        // with one (2.5, 3x, a word) is taken as needing a data file.
        int job = 0;
        // Stays false when the line holds no value at all, as the callback is then not called;
        // such a job is taken as needing data.
        bool whole = false;
        quarnel::For_Each_List_Value(lines[next++], [&](const quarnel::List_Value& v) {
            whole = !v.null && !v.quoted && !v.zero_repeat && quarnel::Read_Number(v.value, job);
            return false;
        });
        // The sign is ignored, so -2 counts like 2. The whole flag is tested first because job
        // means nothing when the item was not read as an integer.
        if (whole && (std::abs(job) == 2 || std::abs(job) == 3)) return false;
    }
    return true;
}

// "run.new" chosen: it replaces run.zid after a question, the old file kept as run.zid.bak.
// False when the user declines or the copy fails.
bool take_new_control_file(const std::string& chosen, std::string& control) {
    // control comes in as the chosen name and is changed only for a new file: "/w/run.new" turns
    // it into "/w/run.zid". With another extension the function agrees at once and touches
    // nothing.
    const std::string ext = quarnel::frontend::File_Extension(chosen);
    if (ext.find("new") == std::string::npos && ext.find("NEW") == std::string::npos) return true;
    control = quarnel::frontend::With_Extension(chosen, ".zid");
    std::error_code ec;
    if (exists(control)) {
        const std::string question = "The file " + without_directory(control) + " exists." + CR +
                                     "Replace it by " + without_directory(chosen) + "?" + CR +
                                     "The old file is kept as " + without_directory(control) +
                                     ".bak";
        if (winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 2, question,
                                "Marlinde Program") != winkit::Result_Yes_Or_OK)
            return false;
        // The backup has to come before the copy below, which overwrites the old file; if it
        // fails, the old file is left as it is. A .bak from an earlier replacement is itself
        // overwritten, so one generation is kept.
        fs::copy_file(control, control + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Show_Error("Unable to keep " + control + " as " + control + ".bak: " + ec.message());
            return false;
        }
    }
    // The chosen file is copied, not moved, so it is still there after the run.
    fs::copy_file(chosen, control, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Show_Error("Unable to copy " + chosen + " to " + control + ": " + ec.message());
        return false;
    }
    return true;
}

// The outcome of a run that should leave a calculated pattern: it must have ended by itself
// with a success status and the file must have been written by this run.
bool run_succeeded(const Started_Command& c, const winkit::Process_Result& run,
                   const std::string& prf, const std::optional<fs::file_time_type>& before) {
    // How the process ended is judged before its file: a program that failed or was stopped may
    // have written part of a pattern, and that must not be loaded. Only a Finished run goes on to
    // the time check.
    switch (run.end) {
        case winkit::Process_End::Not_Started:
            // The kit has said why the program could not be started.
            return false;
        case winkit::Process_End::Failed:
            Show_Error("The program " + c.program + " ended with status " +
                       std::to_string(run.status) + ": its results are not loaded");
            return false;
        case winkit::Process_End::Killed:
        case winkit::Process_End::Cancelled:
            Show_Error(winkit::Process_Report(c.program, run) + ": its results are not loaded");
            return false;
        case winkit::Process_End::Finished:
            break;
    }
    // A pattern left by an earlier run still exists but has kept its time. Without this check it
    // would be shown as the result of this run; the message tells that case apart from a file that
    // is missing.
    if (!written_since(prf, before)) {
        Show_Error(exists(prf) ? "PRF File not found: " + without_directory(prf) +
                                     " was not written by this run"
                               : std::string("PRF File not found"));
        return false;
    }
    return true;
}

// What a starter's exit code says of the run (the tests' starters end their runs at once).
winkit::Process_Result result_of(int exit_code) {
    winkit::Process_Result r;
    r.status = exit_code;
    // Mirrors what Start_Command returns: -1 is a program that did not start, 0 a good end, and
    // another code, such as 3, a failure with status 3.
    r.end = exit_code == -1  ? winkit::Process_End::Not_Started
            : exit_code == 0 ? winkit::Process_End::Finished
                             : winkit::Process_End::Failed;
    return r;
}

// Reads the calculated pattern into a new last profile; status 0 on success.
void load_calculated_pattern(const std::string& prf, int& status) {
    Profile_Store& st = Store();
    // Profiles are counted from 1, so the first free slot is one past the current count.
    const int n = st.nperfiles + 1;
    st.nperfiles = n;
    std::string message;
    if (!Read_PRF_File(prf, st.Profiles[n], st.Extras[n], message)) {
        // The reader's own message names the file and the line where it stopped.
        Show_Error((message.rfind("ERROR 00", 0) == 0 ? "PRF File not found"
                                                       : "Unknown PRF Format") +
                   std::string(1, CR) + message);
        // The count was raised before the read, so it must go down again, or it would include a
        // slot without a valid profile. status is not touched, which leaves the caller's -1
        // standing.
        st.nperfiles = n - 1;
        return;
    }
    status = 0;
}

}  // namespace

std::vector<std::string> Setting_Words(const std::string& text) {
    return Blank_Words(text);
}

// With the prefix "xterm -e", the program "mld" and the argument "run", the result is the program
// "xterm" with the arguments "-e", "mld" and "run". A blank prefix returns the command unchanged.
Started_Command With_Prefix(const std::string& prefix, Started_Command command) {
    std::vector<std::string> words = Setting_Words(prefix);
    if (words.empty()) return command;
    Started_Command c;
    c.program = words.front();
    c.arguments.assign(words.begin() + 1, words.end());
    c.arguments.push_back(command.program);
    c.arguments.insert(c.arguments.end(), command.arguments.begin(), command.arguments.end());
    return c;
}

// The index is not checked, so it must be a Program value that the table has an entry for.
std::string Program_Path(int table_index) {
    const std::string entry(
        quarnel::Trimmed(Setup().Program_Table[static_cast<std::size_t>(table_index)]));
    const std::string dir = install_directory();
    return dir.empty() ? entry : dir + Setup().Separator + entry;
}

std::string Job_File_With_Extension(const std::string& extension) {
    const std::string path(quarnel::Trimmed(Setup().Engine_Last_File));
    if (path.empty() || quarnel::frontend::File_Extension(path).empty()) return {};
    // After an engine run the last file is a bare name, so the existence check looks in the
    // working directory, which that run has set to the job's own.
    const std::string name = quarnel::frontend::With_Extension(path, extension);
    return exists(name) ? name : std::string();
}

int Start_Command(const Started_Command& command, bool wait, const std::string& setting) {
    last_command = command;
    // The starter's return value goes straight back to the caller, so it must follow the same
    // convention: the exit code when waited for, 0 when not, -1 when nothing started.
    if (starter) return starter(command, wait);
    return winkit::Start_Process(
        command.program, command.arguments,
        wait ? winkit::Process_Mode::Shown_Wait : winkit::Process_Mode::Shown_No_Wait, setting);
}

void Start_Watched_Command(const Started_Command& command, const std::string& directory,
                           std::function<void(const winkit::Process_Result&)> ended,
                           const std::string& setting) {
    last_command = command;
    if (starter) {
        // The starter is told to wait, since its exit code is needed to make the result.
        const winkit::Process_Result r = result_of(starter(command, true));
        // Here the callback runs before this function returns, while with the kit it comes after
        // the process has ended. Callers therefore must not count on doing more work between the
        // two.
        if (ended) ended(r);
        return;
    }
    winkit::Start_Watched_Process(command.program, command.arguments, directory, std::move(ended),
                                  setting);
}

// Refers to the module's own variable, so the next start changes what an earlier caller still
// holds; copy it to compare two commands.
const Started_Command& Last_Started_Command() { return last_command; }

std::string Command_Prefix_Setting() { return command_prefix(); }

void Set_Command_Starter(Command_Starter s) { starter = std::move(s); }

void Run_Engine_On_ZID(std::function<void(int status)> done) {
    // Early exits go through here so that done hears -1 exactly once. It refers to done itself,
    // which is moved into Run_And_Load at the end, so it must not be called after that.
    const auto fail = [&done] {
        if (done) done(-1);
    };
    Workbench_Setup& s = Setup();
    const auto chosen = choose("Marlinde Program", "Input ZID File|*.zid;*.new|",
                               std::string(quarnel::Trimmed(s.Engine_Last_File)));
    if (!chosen) return fail();
    std::string control = *chosen;
    // Looked up in the chosen file, because a .new file has not yet been copied to its .zid name
    // at this point.
    const bool data_needed = needs_data_file(control);
    if (!take_new_control_file(*chosen, control)) return fail();
    if (quarnel::frontend::File_Extension(control).empty()) {
        Show_Error("The control file " + control + " has no extension: no job code");
        return fail();
    }
    // The full path without its extension, "/w/run" for "/w/run.zid". It serves to find the data
    // file and the directory before it is cut down to the bare job code.
    std::string code = quarnel::frontend::Without_Extension(control);
    std::string data;
    if (data_needed) {
        // The .dat file wins over the .int file when both exist, and the user is asked only when
        // neither does. The engine then gets the code without an extension, while Run_Scratch_Path
        // keeps the full name.
        if (exists(code + ".dat")) {
            data = code;
            s.Run_Scratch_Path = code + ".dat";
        } else if (exists(code + ".int")) {
            data = code;
            s.Run_Scratch_Path = code + ".int";
        } else {
            const auto d = choose("Marlinde Program",
                                  "Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; "
                                  "*.udf; *.csv; *.xrdml|",
                                  s.Run_Scratch_Path);
            if (!d) return fail();
            data = *d;
            s.Run_Scratch_Path = *d;
        }
    }
    // The engine works in the control file's directory on bare names.
    const std::string dir = directory_of(code);
    std::error_code ec;
    // This moves the whole workbench, not just the engine, and it stays there after the run: the
    // bare name stored in Engine_Last_File is later looked up from here. With an empty dir nothing
    // is called and ec stays clear.
    if (!dir.empty()) fs::current_path(dir, ec);
    if (ec) {
        Show_Error("Unable to work in the directory " + dir + ": " + ec.message());
        return fail();
    }
    // A data file chosen in another directory keeps its path: the engine would not find it
    // by its bare name in the control file's directory.
    const bool data_elsewhere = !data.empty() && directory_of(data) != dir &&
                                !fs::equivalent(directory_of(data).empty() ? "." : directory_of(data),
                                                dir.empty() ? "." : dir, ec);
    // The names may lose their directories only now, since dir and data_elsewhere were worked out
    // from the full ones. For "/w/run.zid" with "/w/run.dat" the engine gets "run" twice; data
    // chosen as "/d/x.xy" keeps its path.
    code = without_directory(code);
    if (!data_elsewhere) data = without_directory(data);
    s.Engine_Last_File = code + ".zid";
    Started_Command c;
    c.program = engine_entry();
    c.arguments.push_back(code);
    const std::string base = without_directory(c.program);
    // The first letter of the bare program name decides, so the directory it stands in has no
    // influence. It must be a small w; other names are run as console programs.
    const bool windowed = !base.empty() && base[0] == 'w';
    if (windowed) {
        if (!data.empty()) c.arguments.push_back(data);
    } else {
        // The console engine takes the third word as "lprompt" only with a data word before it;
        // the code itself is the engine's own default data name.
        c.arguments.push_back(data.empty() ? code : data);
        c.arguments.push_back("lprompt");
        // The prefix goes on last, when the argument list is complete. With "xterm -e", the engine
        // "mld" and a job "run" without data, the command reads: xterm -e mld run run lprompt.
        c = With_Prefix(command_prefix(), c);
    }
    Run_And_Load(c, {code + ".prf", code + "_1.prf"}, std::move(done),
                 windowed ? Engine_Setting : Prefix_Setting);
}

// prf_names must hold at least one name, because the callback indexes the first without a check.
// Their order is the order of preference.
void Run_And_Load(const Started_Command& c, const std::vector<std::string>& prf_names,
                  std::function<void(int status)> done, const std::string& setting) {
    // The run ends later, when the working directory may be another: its files are named
    // from the directory it ran in.
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::vector<std::string> files;
    std::vector<std::optional<fs::file_time_type>> before;
    for (const std::string& n : prf_names) {
        // With "/w" as the directory, "run.prf" becomes "/w/run.prf". Absolute names stay as they
        // are, and so do all names when the current directory cannot be found out.
        files.push_back(fs::path(n).is_absolute() || here.empty() ? n : (here / n).string());
        // Taken before the start, as these times are what the callback compares with. before and
        // files run in parallel, one entry for each name.
        before.push_back(written_at(files.back()));
    }
    // The callback holds copies of the command, names, times and done, because this function has
    // usually returned by the time it runs.
    Start_Watched_Command(
        c, here.string(),
        [c, files, before, done](const winkit::Process_Result& run) {
            int status = -1;
            // The loop below stops at the first file this run wrote, or at the last name. If only
            // "run_1.prf" of "run.prf" and "run_1.prf" was written, k ends at 1.
            std::size_t k = 0;
            while (k + 1 < files.size() && !written_since(files[k], before[k])) ++k;
            // When not even the last one was written, k goes back to 0 so that the error message
            // speaks of the preferred name.
            if (!written_since(files[k], before[k])) k = 0;
            // What the run leaves takes the place of the profiles shown.
            Set_Mode_None();
            // The mode has been reset by now whatever the outcome, so a failed run does not leave
            // the earlier one on display.
            if (run_succeeded(c, run, files[k], before[k]))
                load_calculated_pattern(files[k], status);
            // status is 0 only if the load set it; a failed run and an unreadable file both leave
            // it at -1.
            if (done) done(status);
        },
        setting);
}

void Sequential_Run_Dialog(std::string& text, std::vector<std::string>& words, int& status,
                           std::string& message) {
    // The results start out as those of a cancelled dialog, so leaving early needs no further
    // work.
    text.clear();
    words.clear();
    status = -1;
    message = "Cancelled";
    using winkit::Dialog_Control;
    using winkit::Dialog_Control_Kind;
    winkit::Dialog_Resource d;
    d.title = "Sequential mode of Marlinde:";
    // The ids passed to these small builders are the keys by which the answers are fetched after
    // the form closes, and a browse button names the field it fills by id too. A changed id must
    // be changed in all those places.
    auto edit = [](int id, const char* label) {
        Dialog_Control f;
        f.id = id;
        f.kind = Dialog_Control_Kind::Edit;
        f.text = label;
        return f;
    };
    auto number = [](int id, const char* label, int value) {
        Dialog_Control f;
        f.id = id;
        f.kind = Dialog_Control_Kind::Integer;
        f.text = label;
        f.number = value;
        f.minimum = -999999;
        f.maximum = 999999;
        return f;
    };
    auto check = [](int id, const char* label) {
        Dialog_Control f;
        f.id = id;
        f.kind = Dialog_Control_Kind::Check;
        f.text = label;
        return f;
    };
    // result reshapes the chosen path before it goes into the target field: the button for the ZID
    // file drops the extension there.
    auto browse = [](int id, const char* label, int target, winkit::File_Dialog dialog,
                     std::function<std::string(const std::string&)> result) {
        Dialog_Control f;
        f.id = id;
        f.kind = Dialog_Control_Kind::Browse;
        f.text = label;
        f.browse = std::move(dialog);
        f.browse_target = target;
        f.browse_result = std::move(result);
        return f;
    };
    d.controls = {
        edit(1326, "Enter ZID filename :"),
        browse(1400, "Select ZID file", 1326,
               {"Input ZID File (*.zid)|*.zid|", "", "Select ZID file"},
               [](const std::string& p) { return quarnel::frontend::Without_Extension(p); }),
        edit(1407, "Data file code [.ext] :"),
        number(1401, "Enter first number :", 1),
        number(1402, "Enter last number :", 2),
        check(1403, "Save PRF files"),
        check(1404, "Save HKL files"),
        check(1405, "Save MIC/SIZ/STR files"),
        check(1406, "Save DIS files"),
        check(1710, "Generate CALC files"),
        edit(1674, "File with temperatures (if needed)"),
        browse(1711, "Select Temperature file", 1674,
               {"Input temp File |*.*|", "", "Select Temperature file"}, [](const std::string& p) {
                   // Both kinds of slash count here, whatever separator is configured, and the
                   // field gets the bare file name.
                   const std::size_t sep = p.find_last_of("/\\");
                   return sep == std::string::npos ? p : p.substr(sep + 1);
               })};
    if (!winkit::Run_Form(d)) return;
    auto value = [&](int id) {
        // The control found is used without a check, so each id asked for must be among those
        // listed above.
        return std::string(quarnel::Trimmed_Both(winkit::Find_Control(d, id)->value));
    };
    auto six = [](int n) {
        // Pads on the left to six places: 12 becomes four blanks and "12". Longer numbers, such as
        // -123456, are kept whole rather than cut.
        std::string t = std::to_string(n);
        return t.size() < 6 ? std::string(6 - t.size(), ' ') + t : t;
    };
    const int first = winkit::Find_Control(d, 1401)->number,
              last = winkit::Find_Control(d, 1402)->number;
    // text and words carry the same arguments, but only text has the padded numbers.
    // run_sequential starts the engine from words, where each value remains one argument even with
    // blanks in it.
    text = "cyc " + value(1326) + " " + value(1407) + " " + six(first) + " " + six(last);
    words = {"cyc", value(1326), value(1407), std::to_string(first), std::to_string(last)};
    // The order of the ids fixes the places of the five flags. With just the PRF and CALC boxes
    // ticked, the words are Y N N N Y.
    for (int id : {1403, 1404, 1405, 1406, 1710}) {
        const bool on = winkit::Find_Control(d, id)->checked;
        text += on ? " Y" : " N";
        words.push_back(on ? "Y" : "N");
    }
    // The option and its file name are added as a pair or not at all.
    if (!value(1674).empty()) {
        text += " -temp " + value(1674);
        words.push_back("-temp");
        words.push_back(value(1674));
    }
    status = 0;
    message.clear();
}

// Steps after a run that loads its calculated pattern as profile 1.
void Show_Run_Result(int status) {
    Profile_Store& st = Store();
    if (status != 0) {
        Show_Error("Error loading PRF file ...");
    } else {
        // Mode and flag are set before the check and both are taken back if it objects.
        Set_Mode_Single();
        st.PRF_Loaded = true;
        std::string message;
        // A true result means a conflict here, with message saying what it is.
        if (Check_XSpace_Compatibility(st.Profiles[1], st.Extras[1], message)) {
            Show_Error(message);
            Set_Mode_None();
            st.PRF_Loaded = false;
        }
    }
    // Reached on success and failure alike, so the display follows whatever mode was left behind.
    Plot_ReMake();
}

namespace {

void run_marlinde() {
    Run_Engine_On_ZID([](int status) { Show_Run_Result(status); });
}

void run_sequential() {
    std::string text, message;
    std::vector<std::string> words;
    int status = -1;
    Sequential_Run_Dialog(text, words, status, message);
    if (status != 0) {
        // This is the text the dialog presets, so closing it with cancel ends without a message
        // box.
        if (quarnel::Trimmed(message) != "Cancelled") Show_Error(message);
        return;
    }
    Started_Command c;
    const std::string dir = install_directory();
    c.program = dir.empty() ? engine_entry() : dir + Setup().Separator + engine_entry();
    c.arguments = words;
    // The series runs beside the workbench, which reads nothing back from it.
    std::error_code ec;
    // Only failed, killed and cancelled runs are reported. The callback keeps its own copy of the
    // command, since this function returns while the series is still running.
    Start_Watched_Command(
        c, fs::current_path(ec).string(),
        [c](const winkit::Process_Result& run) {
            // The kit has said why a program could not be started.
            if (run.end != winkit::Process_End::Finished &&
                run.end != winkit::Process_End::Not_Started)
                Show_Error(winkit::Process_Report(c.program, run));
        },
        Engine_Setting);
}

void edit_text(const std::string& file) {
    if (Pref().Use_Internal_Editor) {
        const int w = winkit::Open_Text_Window("Tervisk text editor", 600, 400, true, false);
        std::string text;
        // An empty name opens an empty window, and a file that cannot be opened also ends up as
        // empty text. Binary mode hands the line ends over unchanged.
        if (!file.empty()) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        winkit::Set_Text_Window_Text(w, text);
        return;
    }
    start(tool_on(Pref().Text_Editor, file), false, Editor_Setting);
}

}  // namespace

// True means that the command belongs to this module, not that something was started: a cancelled
// file choice or a failed start returns true as well.
bool Launch_Command(int command) {
    Workbench_Setup& s = Setup();
    const Plot_Preferences& p = Pref();
    const std::string last(quarnel::Trimmed(s.Engine_Last_File));
    switch (command) {
        case 40135: run_marlinde(); return true;
        case 40161: run_sequential(); return true;
        // Help files and web pages.
        case 40082:
            show_help(p.Text_Editor, Editor_Setting, "marlinde.ins", true);
            return true;
        case 40085:
            show_help(p.PDF_Reader, PDF_Setting, "Marlinde_Manual.pdf", false);
            return true;
        case 40084:
            show_help(p.Web_Browser, Browser_Setting, "mld_frame.htm", false);
            return true;
        case 40086:
            show_help(p.PDF_Reader, PDF_Setting, "Manual_Vistrel.pdf", false);
            return true;
        case 40076:
            show_help(p.Text_Editor, Editor_Setting, "tervisk-2006_news.txt", true);
            return true;
        case 40121:
            show_help(p.Text_Editor, Editor_Setting, "marl.inf", true);
            return true;
        case 40156:
            show_help(p.Web_Browser, Browser_Setting, "Marlinde_News.htm", false);
            return true;
        case 40130:
            start(tool_on(p.Web_Browser, s.Web_Site), false, Browser_Setting);
            return true;
        case 40079:
        // Two command numbers open the same page.
        case 40080:
            start(tool_on(p.Web_Browser, s.Download_Page), false, Browser_Setting);
            return true;
        // Tools without a file.
        case 40128: start(tool_on(s.Terminal, ""), false); return true;
        case 40132: start(tool_on(s.File_Manager, ""), false); return true;
        case 40107: edit_text(""); return true;
        case 40142:
            start(program_on(Irreps, ""), false, Suite_Setting);
            return true;
        // Programs on the current job.
        case 40104: edit_text(last); return true;
        case 40117:
            // The control file name goes in as stored, without a look whether it exists, unlike
            // the job files of the next three commands.
            start(program_on(Editor, last), false, Suite_Setting);
            return true;
        case 40129:
            start(program_on(Bond_Valence, Job_File_With_Extension(".qkf")), false, Suite_Setting);
            return true;
        case 40134:
            start(program_on(Fourier, Job_File_With_Extension(".inp")), false, Suite_Setting);
            return true;
        case 40108:
            start(program_on(Viewer, Job_File_With_Extension("1.qvs")), false, Suite_Setting);
            return true;
        // Programs on a chosen file.
        case 40188:
            if (auto f = choose("Run GANTERIX06 program",
                                "Select GANTERIX06 file (*.gnx)|*.gnx;*.gnx04;*.gnx06|"))
                start(program_on(Indexing, *f), false, Suite_Setting);
            return true;
        case 40193:
            if (auto f = choose("Run TREOR90 program", "Select TREOR90 file (*.inp)|*.inp|"))
                start(program_on(Treor, *f), false, Suite_Setting);
            return true;
        case 40192:
            // The program is given the fixed name ito_inp.dat, so the chosen file has to be copied
            // there first; if the copy fails, its message has been shown and nothing starts.
            if (auto f = choose("Run ITO15 program", "Select ITO15 file (*.ito)|*.ito|"))
                if (copy_to_ito_input(*f))
                    start(program_on(Ito, "ito_inp.dat"), false, Suite_Setting);
            return true;
        case 40178:
            if (auto f = choose("Run MODUSEL program", "Select modusel file (*.sat)|*.sat;*.qkf|"))
                start(With_Prefix(command_prefix(), program_on(Propagation, *f)), false,
                      Prefix_Setting);
            return true;
        case 40197:
            if (auto f = choose("Run Numbrex program", "Select Numbrex file (*.inp)|*.inp|")) {
                Started_Command c{Program_Path(Numbrex), {"-fil", *f}};
                // A name without blanks starts the program directly, and one with a blank goes
                // through the command prefix. Either way the name is a single argument after
                // "-fil".
                if (f->find(' ') == std::string::npos)
                    start(c, false, Suite_Setting);
                else
                    start(With_Prefix(command_prefix(), c), false, Prefix_Setting);
            }
            return true;
        default: return false;
    }
}

void Offer_Program_Run(int command, const std::string& written_file) {
    struct Offer {
        int command;
        const char* question;
        const char* title;
        int program;
        bool wait;
    };
    // Each row ties a command number to its question, its slot in the program table and whether
    // the workbench waits for the end; only modusel runs without waiting.
    static const Offer offers[] = {
        {40098, "Do you want to run GANTERIX06?", "Running GANTERIX06", Indexing, true},
        {40160, "Do you want to run ITO15?", "Running ITO15", Ito, true},
        {40177, "Do you want to run modusel?", "Running modusel", Propagation, false},
        {40191, "Do you want to run TREOR90?", "Running TREOR90", Treor, true},
    };
    // A command without a row falls through the loop, so nothing is asked or started.
    for (const Offer& o : offers) {
        if (o.command != command) continue;
        if (winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1, o.question,
                                o.title) != winkit::Result_Yes_Or_OK)
            return;
        // Serves the programs other than modusel, whose path is built by program_on.
        const std::string bare(
            quarnel::Trimmed(Setup().Program_Table[static_cast<std::size_t>(o.program)]));
        if (command == 40177) {
            start(With_Prefix(command_prefix(), program_on(o.program, written_file)), o.wait,
                  Prefix_Setting);
        } else if (command == 40160) {
            // A failed copy has already shown its message, and the program is then not started on
            // an old input file.
            if (copy_to_ito_input(written_file)) start({bare, {"ito_inp.dat"}}, o.wait);
        } else {
            start({bare, {std::string(quarnel::Trimmed(written_file))}}, o.wait);
        }
        return;
    }
}

}  // namespace tervisk
