/*
 * Keeps the shared directory settings and finds a numor's file below the data root. The setters
 * store directories with a closing separator, so paths are built by plain joining, and record in a
 * flag whether the folder exists. The search tries the given cycle, then the two data folders,
 * then the cycle folders backwards from the current year, and extracts a compressed file into a
 * per-user temporary folder. `Next_Cycle_Folder` walks the same cycle state as that search, so a
 * search made between two of its calls can move its position.
 */
#include "rawdata/numor_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/platform.h"
#include "numerics/runtime_system.h"
#include "numerics/strings_core.h"
#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"

namespace quarnel {

namespace {

namespace fs = std::filesystem;
constexpr char Sep = runtime::Path_Separator;

std::string with_separator(std::string_view dir) {
    std::string d(Trimmed(dir));
    // A blank directory stays blank; adding a separator would turn it into the root of the file
    // system.
    if (!d.empty() && d.back() != Sep) d += Sep;
    return d;
}

// Cycle state of the backward search.
int Cycle_Year = 0;
// Runs from 7 down to 1 once a restart or a search has set it; the 0 here is no cycle, so the
// first call of `Next_Cycle_Folder` has to be a restart.
int Cycle_Number = 0;

int current_year() {
    // A positive `Numor_Search_Year` takes the place of the clock. Only the last two digits are
    // kept, so 2024 becomes 24.
    const int year = Numor_Search_Year > 0 ? Numor_Search_Year : runtime::Local_Date_Time().year;
    return year % 100;
}

void step_back() {
    // Cycle 1 is followed by cycle 7 of the year before, and year 0 by year 99: from 24 and 1 to
    // 23 and 7, from 0 and 1 to 99 and 7.
    if (Cycle_Number == 1) {
        Cycle_Year = Cycle_Year == 0 ? 99 : Cycle_Year - 1;
        Cycle_Number = 7;
    } else {
        --Cycle_Number;
    }
}

std::string state_folder() {
    // Year 72 ends the backward walk: its blank name stops the loop in `Locate_Numor_File`, after
    // 73 as the last year tried. Without it the walk would go round the hundred years for ever.
    return Cycle_Year == 72 ? std::string() : Cycle_Folder_Name(Cycle_Year, Cycle_Number);
}

bool is_file(const std::string& path) {
    // The error-code overloads make a path that cannot be examined count as missing instead of
    // throwing.
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

// The user's own folder inside the temporary folder, made when missing; blank when it cannot
// be made or is not a folder of this user (a link or another user's folder is never used).
std::string user_temp_folder() {
    const std::string dir = Temp_Dir + "zrn_numors_" + std::to_string(getuid());
    // The result is not tested, because the call also fails when the folder is already there. The
    // `lstat` below decides, and it looks at a link itself, not at its target.
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return dir + Sep;
}

// The command's words, cut at white space: the program and its arguments.
std::vector<std::string> words(const std::string& command) {
    std::vector<std::string> out;
    constexpr std::string_view space = " \t\r\n\v\f";
    // Cuts at white space alone and gives quotes no meaning, so an argument of the command cannot
    // contain a blank.
    for (std::size_t b = command.find_first_not_of(space); b != std::string::npos;) {
        const std::size_t e = command.find_first_of(space, b);
        out.push_back(command.substr(b, e == std::string::npos ? std::string::npos : e - b));
        b = e == std::string::npos ? e : command.find_first_not_of(space, e);
    }
    return out;
}

// Extracts the ".Z" file into the user's temporary folder; the extracted path, blank on failure.
std::string extract(const std::string& compressed, const std::string& name) {
    const std::string folder = user_temp_folder();
    if (folder.empty()) {
        Instrm_Data_Error_State.Set(" Cannot use the temporary folder " + Temp_Dir);
        return {};
    }
    const std::string target = folder + name;
    std::vector<std::string> argv = words(Uncompress_Command);
    // Added as one word after the cutting, so a data root with blanks in its name stays whole.
    argv.push_back(compressed);
    const int rc = runtime::Run_Process_To_File(argv, target, Uncompress_Time_Limit);
    std::error_code ec;
    // `file_size` has to run before `ec` is read, since it sets it; a missing target is caught by
    // `ec`, an empty one by the size 0. The target is then removed so that no partial extract
    // stays behind.
    if (rc != 0 || fs::file_size(target, ec) == 0 || ec) {
        Instrm_Data_Error_State.Set(" Extraction of " + compressed + " failed: " +
                                    (rc != 0 && rc != -1 ? "exit code " + std::to_string(rc)
                                     : rc == -1          ? runtime::Process_Message
                                                         : std::string("no output")));
        fs::remove(target, ec);
        return {};
    }
    return target;
}

}  // namespace

void Set_Data_Root_From_Env() {
    Data_Root_Dir = with_separator(runtime::Get_Environment("ZRNDATA"));
    Data_Root_Exists = Folder_Exists(Data_Root_Dir);
}

void Set_Temp_Dir() {
    std::string dir(Trimmed(runtime::Get_Environment("TEMP")));
    // TMP is used only when TEMP is blank, and the system's own choice only when both are.
    if (dir.empty()) dir = Trimmed(runtime::Get_Environment("TMP"));
    if (dir.empty()) {
        std::error_code ec;
        dir = fs::temp_directory_path(ec).string();
        if (ec) dir.clear();
    }
    Temp_Dir = with_separator(dir);
    Temp_Dir_Exists = Folder_Exists(Temp_Dir);
}

void Set_Numor_Data_Paths() {
    Set_Data_Root_From_Env();
    Set_Temp_Dir();
}

void Set_Data_Root_Dir(const std::string& directory) {
    Clear_Instrm_Data_Error();
    // A blank directory counts as existing and makes the paths relative to the current directory.
    if (Trimmed(directory).empty()) {
        Data_Root_Dir.clear();
        Data_Root_Exists = true;
        return;
    }
    Data_Root_Dir = with_separator(directory);
    Data_Root_Exists = Folder_Exists(Data_Root_Dir);
    if (!Data_Root_Exists)
        Instrm_Data_Error_State.Set("The ZRN directory: '" + Data_Root_Dir + "' doesn't exist");
}

void Set_Instrument_Work_Dir(std::optional<std::string> work_dir,
                             std::optional<std::string> instrument, std::optional<int> year,
                             std::optional<int> cycle) {
    Clear_Instrm_Data_Error();
    // A given working directory wins, and the instrument, year and cycle are then ignored.
    if (work_dir) {
        Instrm_Work_Dir = Trimmed(*work_dir);
        if (Instrm_Work_Dir.empty()) {
            Instrm_Data_Error_State.Set("Provided working directory string is empty");
            return;
        }
        Instrm_Work_Dir = with_separator(Instrm_Work_Dir);
    } else {
        if (!instrument) {
            Instrm_Data_Error_State.Set(
                "A working directory or an instrument name must be at least provided.");
            return;
        }
        if (Trimmed(*instrument).empty()) {
            Instrm_Data_Error_State.Set("An instrument name must be at least provided");
            return;
        }
        // Both year and cycle are needed for a cycle folder; with one alone "data" is used. With
        // root /d/, instrument x52, year 2024 and cycle 3 the result is /d/243/x52/.
        const std::string folder = year && cycle ? Cycle_Folder_Name(*year, *cycle) : "data";
        Instrm_Work_Dir = std::string(Trimmed(Data_Root_Dir)) + folder + Sep +
                          std::string(Trimmed(*instrument)) + Sep;
    }
    Work_Dir_Exists = Folder_Exists(Instrm_Work_Dir);
    if (!Work_Dir_Exists) {
        Instrm_Data_Error_State.Set("The INSTRM directory: '" + Instrm_Work_Dir +
                                    "' doesn't exist");
        Instrm_Work_Dir.clear();
    }
}

void Set_Instrument_Geometry_Dir(std::optional<std::string> directory) {
    if (!directory) {
        Instrm_Geom_Dir.clear();
        Geom_Dir_Exists = true;
        return;
    }
    Instrm_Geom_Dir = with_separator(*directory);
    Clear_Instrm_Data_Error();
    Geom_Dir_Exists = Folder_Exists(Instrm_Geom_Dir);
    if (!Geom_Dir_Exists) {
        Instrm_Data_Error_State.Set(
            "The INSTRM Geometry directory doesn't exist, current directory assumed");
        Instrm_Geom_Dir.clear();
    }
}

void Set_Uncompress_Command(const std::string& command) {
    Set_Text(Uncompress_Command, command, 512);
}

std::string Cycle_Folder_Name(int year, int cycle) {
    // Adding 10000 and dropping the first digit pads the year to four digits, and the final cut
    // drops the century: 2024 and 3 give 20243, then 243, the same as year 24. Values out of range
    // show as asterisks, so cycle 12 gives 24*.
    const std::string y =
        year >= 0 && year <= 9999 ? std::to_string(10000 + year).substr(1) : std::string("****");
    const char c = cycle >= 0 && cycle <= 9 ? static_cast<char>('0' + cycle) : '*';
    return (y + c).substr(2);
}

void Next_Cycle_Folder(std::string& folder, std::optional<bool> restart) {
    // True starts again at cycle 7 of the current year, an absent `restart` steps back one cycle,
    // and false repeats the present folder. Callers should stop at the first blank name, since
    // further steps lead past year 72 to names again.
    if (restart && *restart) {
        Cycle_Year = current_year();
        Cycle_Number = 7;
    } else if (!restart) {
        step_back();
    }
    folder = state_folder();
}

void Locate_Numor_File(int numor, const std::string& instrument, std::string& path,
                       std::optional<int> year, std::optional<int> cycle, std::string* source) {
    path.clear();
    if (source) source->clear();
    // While the root is marked as missing, the environment is read again, which replaces a root
    // set earlier that was not found.
    if (!Data_Root_Exists) Set_Numor_Data_Paths();
    if (!Data_Root_Exists || !Temp_Dir_Exists) return;
    if (Trimmed(Uncompress_Command).empty()) Uncompress_Command = "7z e -y -so";
    if (numor < 0 || numor > 999999) {
        Instrm_Data_Error_State.Set(" Numor " + std::to_string(numor) +
                                    " does not fit a six-digit numor name");
        return;
    }
    const std::string name = Numor_Six_Digits(numor);
    const auto lead = instrument.find_first_not_of(' ');
    std::string key = lead == std::string::npos ? std::string() : instrument.substr(lead, 8);
    key = Lower_Case(Trimmed(key));
    // Only letters and digits: the key is a folder name and must not lead out of the tree.
    bool plain = !key.empty();
    for (char c : key) plain = plain && std::isalnum(static_cast<unsigned char>(c));
    if (!plain) {
        Instrm_Data_Error_State.Set(" The instrument name '" + std::string(Trimmed(instrument)) +
                                    "' may hold only letters and digits");
        return;
    }
    std::string group;
    // These instruments have one more folder level, named by the second digit of the numor: 123456
    // of x52 lies in x52_2.
    for (const char* g : {"m3t", "x52", "w7", "h81", "j26", "z37"})
        if (key == g) group = key + "_" + name[1] + Sep;
    std::string found;
    auto try_folder = [&](const std::string& folder, bool cycle_folder) {
        const std::string plain_path =
            std::string(Trimmed(Data_Root_Dir)) + folder + Sep + key + Sep + group + name;
        if (is_file(plain_path)) {
            path = plain_path;
            if (source) *source = plain_path;
            return true;
        }
        // Compressed files are looked for in cycle folders only, and only when the plain file is
        // missing.
        if (!cycle_folder || !is_file(plain_path + ".Z")) return false;
        if (source) *source = plain_path + ".Z";
        path = extract(plain_path + ".Z", name);
        // True even when the extraction failed: the search ends there with a blank `path`, the
        // error set and `source` naming the compressed file.
        return true;
    };
    if (year && cycle && try_folder(Cycle_Folder_Name(*year, *cycle), true)) return;
    if (try_folder("data", false) || try_folder("data-1", false)) return;
    Cycle_Year = current_year();
    Cycle_Number = 7;
    for (std::string folder = state_folder(); !folder.empty(); folder = state_folder()) {
        if (try_folder(folder, true)) return;
        step_back();
    }
}

}  // namespace quarnel
