/*
 * Imports raw numors as powder profiles, lists their headers and writes command files for Numbrex.
 * Numor_Command receives the menu commands; files come either from a range of numbers typed in a
 * dialog or from a file dialog, and both ways feed import_numor one file at a time. There a
 * compressed numor is expanded into a temporary folder, read, turned into a pattern, checked and
 * put in the profile store. The loaded profiles are given up only when a first pattern has passed
 * its checks, and finish_import closes the run. Names, paths and the instrument in use are kept in
 * the shared Numors() state.
 */
#include "raw/tvsk_numors.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/tvsk_numbers.h"
#include "base/tvsk_preferences.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_io_files.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "raw/tvsk_detector2d_window.h"
#include "raw/tvsk_raw_twoaxis.h"
#include "rawdata/numor_listings.h"
#include "rawdata/numor_paths.h"
#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_sums.h"
#include "rawdata/sxtal_readers.h"
#include "runs/tvsk_runs.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace fs = std::filesystem;
using winkit::Dialog_Control_Kind;
using winkit::Make_Control;

namespace {

const std::string Max_Message = "The maximum number of profiles has been attained!";

// The Numbrex files this session wrote, which the import dialog writes again without a question.
std::vector<std::string> written_numbrex_files;

// The order is that of combo 1664, whose 1-based choice is looked up here. NORKA is the one name
// longer than four letters: the importer gets NORK, the command line the whole name.
const std::vector<std::string> Powder_Menu = {"M3T", "X52", "P6V", "S9", "K7R", "NORKA"};

// One class of instruments within a group, with the names that combo 1644 offers for it.
struct Instrument_Type {
    std::string title;
    std::vector<std::string> names;
};
// A group as combo 1642 lists it; its types fill combo 1643.
struct Instrument_Group {
    std::string title;
    std::vector<Instrument_Type> types;
};
// Four groups of exactly two types each, which the clamps to 4 and 2 in type_names rely on. The
// last group has a blank second type to keep that count; a group or type added here needs those
// clamps changed as well.
const std::vector<Instrument_Group>& instrument_table() {
    static const std::vector<Instrument_Group> t = {
        {"Diffraction (DIF)",
         {{"Powder Diffractometers", {"K7R", "M3T", "P6V", "S9", "X52", "NORKA"}},
          {"Single-crystal Diffractometers",
           {"TREVALK", "K9", "W7", "H63", "H81", "J26", "J48", "Brightsparrow", "QUELBAR"}}}},
        {"Large Scale Structures (LSS)",
         {{"Large-scale structure Diffractometers", {"Z61", "Z37", "Z84", "TEVO-III"}},
          {"Reflectometers", {"HyperKORA", "Z28", "VESKOR"}}}},
        {"Time of Flight (TOF / HR)",
         {{"Time of Flight Spectrometers", {"UX2", "UX9", "UX3", "Z9", "TORVY"}},
          {"High-resolution Spectometers", {"UX41", "UX36", "UX27", "UX19", "UX84"}}}},
        {"Triple Axis (TAS)",
         {{"Three-axis Spectrometers", {"UX7", "UX5", "UX58", "UX63", "UX72", "UX95"}},
          {"", {}}}}};
    return t;
}

// Takes a 1-based group and does not check it, so callers clamp it to 1 to 4 first.
std::vector<std::string> type_titles(int group) {
    std::vector<std::string> v;
    for (const auto& t : instrument_table()[static_cast<std::size_t>(group - 1)].types)
        v.push_back(t.title);
    return v;
}

// Both numbers are 1-based and clamped, so a combo without a choice, giving 0, yields the first
// entry. The reference points into the static table and stays valid.
const std::vector<std::string>& type_names(int group, int type) {
    const auto& g = instrument_table()[static_cast<std::size_t>(std::clamp(group, 1, 4) - 1)];
    return g.types[static_cast<std::size_t>(std::clamp(type, 1, 2) - 1)].names;
}

// A list-directed read of an integer from the text: the first item up to a blank, comma or
// slash must be a whole integer.
bool read_integer(const std::string& text, int& value) {
    std::size_t a = text.find_first_not_of(' ');
    // Blank text gives false and leaves value untouched.
    if (a == std::string::npos) return false;
    // The first item ends at the separator: of "1234 x" only 1234 is examined, and what follows is
    // ignored.
    std::size_t b = text.find_first_of(" ,/", a);
    if (b == std::string::npos) b = text.size();
    return quarnel::Integer_Form(std::string_view(text).substr(a, b - a), true, value) == 1;
}

// Writes the number as a fixed field of the given width and trims the blanks. A number too wide
// becomes asterisks, not a cut number that would look valid: 12345 in width 4 gives "****".
std::string left_int(int value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", width, value);
    std::string s = buf;
    if (static_cast<int>(s.size()) > width) s = std::string(static_cast<std::size_t>(width), '*');
    return std::string(quarnel::Trimmed_Both(s));
}

// The same for reals: 10000 with width 12 and 2 decimals gives "10000.00", 0.5 with 8 and 3 gives
// "0.500". The largest float has 39 digits before the point, so the buffer holds it at the
// decimals used here.
std::string left_real(float value, int width, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, static_cast<double>(value));
    std::string s = buf;
    if (static_cast<int>(s.size()) > width) s = std::string(static_cast<std::size_t>(width), '*');
    return std::string(quarnel::Trimmed_Both(s));
}

// A compressed numor is expanded in a directory of its own inside the temporary directory,
// made for the one file and removed with it: no other user's file can stand in for it, and the
// working directory is never changed.
struct Expanded_Numor {
    std::string folder;  // blank when nothing was copied
    std::string path;    // the file to read
};

// Does nothing when folder is blank, so callers run it after a read whether or not the numor was
// compressed. Failures are ignored, and clearing folder makes a second call harmless. It removes
// the folder's entries one by one without descending into subfolders.
void remove_expanded(Expanded_Numor& x) {
    if (x.folder.empty()) return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(x.folder, ec)) {
        // The copy takes over the permissions of its source, which may be read-only, so writing is
        // allowed before the removal.
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(entry.path(), ec);
    }
    fs::remove(x.folder, ec);
    x.folder.clear();
}

// Copies the numor and runs the archiver on the copy; false with the message shown when the
// expanded file is not there afterwards.
bool expand_numor(const std::string& source, Expanded_Numor& x) {
    Numor_State& s = Numors();
    if (quarnel::Trimmed(quarnel::Temp_Dir).empty()) {
        quarnel::Report_Info("No temporary directory was found in your system");
        return false;
    }
    // The name is appended without a separator, so Temp_Dir has to end with one.
    std::string templ = quarnel::Temp_Dir + "tervisk_numor_XXXXXX";
    // mkdtemp writes the final name over the X's in this same string, which is why it is passed as
    // writable data and used as the folder afterwards.
    if (mkdtemp(templ.data()) == nullptr) {
        Show_Error("ERROR Opening file: " + source + CR + "Cannot make a folder in " +
                   quarnel::Temp_Dir);
        return false;
    }
    // Recorded as soon as the folder exists, so that each failure below can remove it.
    x.folder = templ;
    const std::string name = fs::path(source).filename().string();
    const fs::path copy = fs::path(x.folder) / name;
    std::error_code ec;
    fs::copy_file(source, copy, ec);
    if (ec) {
        Show_Error("ERROR Opening file: " + source + CR + "The compressed numor cannot be copied");
        remove_expanded(x);
        return false;
    }
    std::string expanded = name;
    // Cuts the name at its last ".Z", which is the name the archiver is expected to leave:
    // 012345.Z becomes 012345.
    if (const std::size_t z = expanded.rfind(".Z"); z != std::string::npos) expanded.resize(z);
    s.Numor_File_Name = expanded;
    x.path = (fs::path(x.folder) / expanded).string();
    // The preference may hold options after the program, as in a command line. Its first word is
    // the program, the rest are arguments, and the copy's path follows as the last one.
    const std::vector<std::string> words = Setting_Words(Pref().Compressor);
    Started_Command c;
    if (!words.empty()) {
        c.program = words.front();
        c.arguments.assign(words.begin() + 1, words.end());
    }
    c.arguments.push_back(copy.string());
    // A blank preference starts nothing and gives -1, which leads to the same message as a failed
    // archiver.
    const int status = c.program.empty() ? -1 : Start_Command(c, true);
    // The result is judged by the file as well as by the status. A name without ".Z" is refused
    // because the expanded name would be that of the copy, and the copy itself would pass for the
    // result.
    if (status != 0 || !fs::is_regular_file(x.path, ec) || expanded == name) {
        Show_Error("ERROR Opening file: " + source + CR +
                   "The compressed numor could not be expanded by: " +
                   std::string(quarnel::Trimmed(Pref().Compressor)));
        remove_expanded(x);
        return false;
    }
    return true;
}

// The checks of a summed numor; the message, or blank when it passes.
std::string invalid_pattern(const Diffraction_Pattern& p, const std::string& path) {
    // The order matters: npts is known to be at least 1 and the array to be long enough before
    // x(1) and x(npts) are read. A pattern of a single point fails the last test, as its first and
    // last x are equal.
    if (p.xmin >= p.xmax) return "ERROR Opening file: " + path + CR + "xmin value >= xmax value";
    if (p.npts < 1) return "ERROR in file: " + path + CR + "npts<1";
    if (!p.x.allocated() || p.x.extent() < p.npts || p.x(1) >= p.x(p.npts))
        return "ERROR Opening file: " + path + CR + "x(1)>=x(npts)";
    return {};
}

// One import: the profiles loaded before are replaced once the first numor has given a
// profile; a numor that fails is neither counted nor kept.
struct Import_Run {
    // Set when the store has been emptied for this run; while false, the profiles loaded before
    // are still there.
    bool replaced = false;
    bool full = false;
};

// Tells the import loop whether to go on, not whether the numor was taken: several failures show
// their message and return Next.
enum class Step { Next, Stop };

// Takes one file through expanding, reading, summing, checking and storing. The entry name becomes
// the profile's file name and the recent name goes to the list of recent files, which only an
// accepted numor enters.
Step import_numor(Import_Run& run, const std::string& path, bool compressed,
                  const std::string& entry_name, const std::string& recent_name) {
    Numor_State& s = Numors();
    Profile_Store& st = Store();
    Expanded_Numor x;
    std::string read_path = path;
    if (compressed) {
        if (!expand_numor(path, x)) return Step::Next;
        read_path = x.path;
    }
    s.Numor_Full_Path = read_path;
    quarnel::Powder_Numor_Record numor;
    quarnel::Load_Powder_Numor(read_path, std::string(quarnel::Trimmed(s.Numor_Instrument)), numor);
    // Removed before the read error is looked at, so no way out of this function leaves the
    // temporary folder behind.
    remove_expanded(x);
    if (quarnel::Instrm_Data_Error) {
        // A numor that cannot be read ends the whole run, while one that fails in the steps after
        // is skipped and the next is tried.
        Show_Error(std::string(quarnel::Trimmed(quarnel::Instrm_Data_Error_Text)));
        return Step::Stop;
    }
    Diffraction_Pattern p;
    // The summing routine works on a list, so the numor goes in as a list of one, marked active,
    // and comes out as the pattern p. The record is moved; from here on it must be read through
    // list(1).
    quarnel::Powder_Numor_List list(1);
    list(1) = std::move(numor);
    quarnel::Sum_Active_Numors(list, 1, Array<bool, 1>{true}, p);
    if (quarnel::Instrm_Data_Error) {
        Show_Error("ERROR Opening file: " + path + CR +
                   std::string(quarnel::Trimmed(quarnel::Instrm_Data_Error_Text)));
        return Step::Next;
    }
    if (const std::string failure = invalid_pattern(p, path); !failure.empty()) {
        Show_Error(failure);
        return Step::Next;
    }
    // Reached by the first pattern that passed its checks: until then a failing run leaves the
    // earlier profiles untouched. Later numors of the run are appended.
    if (!run.replaced) {
        st.nperfiles = 0;
        run.replaced = true;
    }
    // Tested before the slot is taken, so the index below does not go beyond Max_Profiles.
    if (st.nperfiles >= Max_Profiles) {
        quarnel::Report_Info(Max_Message);
        run.full = true;
        return Step::Stop;
    }
    const int n = st.nperfiles + 1;
    // The count goes up before the compatibility check and is taken back if that fails.
    st.nperfiles = n;
    st.Profiles[n] = std::move(p);
    Diffraction_Pattern& q = st.Profiles[n];
    Profile_Extras& e = st.Extras[n];
    Resize_Profile_Arrays(q);
    // The slot may still hold the extras of an earlier profile, so they are cleared before the new
    // ones are filled in.
    Clear_Profile_Extra(e);
    e.filename = entry_name;
    e.filepath.clear();
    e.kind = "DATA";
    e.format_name = list(1).instrument.substr(0, quarnel::Numor_Instrument_Length);
    e.refl_code.emplace();
    e.refl_phase.emplace();
    e.refl_pos.emplace();
    e.refl_label.emplace();
    st.Profile_Has_Calc[static_cast<std::size_t>(n)] = false;
    std::string message;
    // True means that the profile does not fit, with the reason in message.
    if (Check_XSpace_Compatibility(q, e, message)) {
        Show_Error(std::string(quarnel::Trimmed(message)));
        // Gives the slot back; the next numor of the run overwrites it.
        st.nperfiles = n - 1;
        return Step::Next;
    }
    Add_Recent_File(recent_name);
    Refresh_Recent_Menu();
    return Step::Next;
}

// Leaves the store alone when no pattern was accepted, as the old profiles are then still loaded.
void finish_import(const Import_Run& run) {
    Profile_Store& st = Store();
    if (!run.replaced) return;
    // The count can be 0 even after a replacement, when the compatibility check took the only
    // profile back. Up to 20 profiles the last one is released as "RIETV", from 21 on as "DATA".
    if (st.nperfiles >= 1)
        quarnel::Release_Pattern_Arrays(st.Profiles[st.nperfiles],
                                        st.nperfiles <= 20 ? "RIETV" : "DATA");
    st.Uniform_Profiles = true;
}

// Looks for ".Z" anywhere in the path, as pick_numors lets files of both kinds be chosen together.
bool is_compressed(const std::string& path) { return path.find(".Z") != std::string::npos; }

// The files picked for the two commands on picked numors, their instrument kept as the numors';
// false when the command ends.
bool pick_numors(std::vector<std::string>& files) {
    quarnel::Set_Numor_Data_Paths();
    winkit::File_Dialog d;
    d.title = "Select Numors to open";
    d.filter = "Numor Data File |*.*;*.Z|";
    const auto chosen = winkit::Open_Files_Dialog(d);
    if (!chosen || chosen->empty()) return false;
    files = *chosen;
    // The first file decides the instrument for all the files picked. The dialog is used only when
    // its path names none.
    std::string instrument = Instrument_From_Path(files.front());
    // Names are cut to four letters here, so Brightsparrow becomes Brig. A cancelled dialog gives
    // an empty name, which ends the command on the next line.
    if (instrument.empty()) instrument = Select_Numor_Instrument().substr(0, 4);
    if (quarnel::Trimmed(instrument).empty()) return false;
    Numors().Numor_Instrument = instrument;
    return true;
}

}  // namespace

// The one state shared by the numor commands, made at the first call; values such as the Numbrex
// file name last from one dialog to the next.
Numor_State& Numors() {
    static Numor_State s;
    return s;
}

// Builds the options in a fixed order and also leaves the directory, the numbers and the whole
// line in Numors(). For P6V, /data and numors 100 to 200 with monitor 10000 and the x, y, sigma
// format it gives -ins P6V -dir "/data" -num 100 200 -nor 10000.00 -fmt 1, with wider spacing
// between the two numors.
std::string Numbrex_Command_Line(const std::string& instrument, const std::string& data_dir,
                                 int first, int last, const Numbrex_Options& o) {
    Numor_State& s = Numors();
    // The quotes keep a directory with blanks in it as one argument.
    s.Numbrex_Dir_Field = "\"" + std::string(quarnel::Trimmed(data_dir)) + "\"";
    char buf[40];
    // Fields of eight leave at least two blanks between numors of up to six digits.
    std::snprintf(buf, sizeof buf, "%8d%8d", first, last);
    s.Numbrex_Numbers = std::string(quarnel::Trimmed_Both(buf));
    std::string c = "-ins " + std::string(quarnel::Trimmed(instrument)) + " -dir " +
                    s.Numbrex_Dir_Field + " -num " + s.Numbrex_Numbers;
    // A monitor of 99 or less writes no -nor option at all.
    if (o.monitor > 99.0f) c += " -nor " + left_real(o.monitor, 12, 2);
    c += o.xy_sigma ? " -fmt 1" : " -fmt 2";
    if (o.prepend_code) c += " -cod \"" + std::string(quarnel::Trimmed(o.code_file)) + "\"";
    if (o.append_temperature) c += " -lab T";
    // Summing 2 adds blocks of N numors, 4 adds by temperature, as in "-add T 0.500", and 3 writes
    // -add with nothing after it. The value 1 writes no option, so each numor stays on its own.
    if (o.summing == 2) c += " -add N " + left_int(o.block, 4);
    else if (o.summing == 4) c += " -add T " + left_real(o.delta_t, 8, 3);
    else if (o.summing == 3) c += " -add ";
    s.Numbrex_Command = c;
    return c;
}

// Finds the instrument as the folder that follows one named data, data-1 or a three-digit number:
// /net/data/p6v/012345 gives p6v. The first such folder decides, the result is cut to four
// letters, and a path without one gives an empty string.
std::string Instrument_From_Path(const std::string& path) {
    const char sep = Opening().Path_Separator;
    std::string d = path;
    // The path is cut at a null character, should it contain one.
    if (const std::size_t nul = d.find('\0'); nul != std::string::npos) d.resize(nul);
    std::vector<std::size_t> seps;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (d[i] == sep) seps.push_back(i);
    std::vector<std::string> parts;
    // Only names between two separators are taken, so the file's own name after the last separator
    // is never mistaken for a folder.
    for (std::size_t k = 0; k + 1 < seps.size(); ++k)
        parts.push_back(d.substr(seps[k] + 1, seps[k + 1] - seps[k] - 1));
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        // Comparing six letters accepts data-1 with anything after it, such as data-12, but not a
        // longer word like database, which becomes "databa".
        const std::string six = parts[k].substr(0, 6);
        int number = 0;
        // Exactly three digits and not 000: 231 counts, 23 and 2310 do not.
        const bool cycle = parts[k].size() == 3 &&
                           std::all_of(parts[k].begin(), parts[k].end(),
                                       [](char ch) { return ch >= '0' && ch <= '9'; }) &&
                           read_integer(parts[k], number) && number > 0;
        if (six == "data" || six == "data-1" || cycle)
            return std::string(quarnel::Trimmed(parts[k + 1].substr(0, 4)));
    }
    return {};
}

// Finds the smallest and largest numor number among the directory's names; gaps between them are
// not reported. With no numor, or a directory that cannot be read, first stays 999999 and last 0,
// so a loop from first to last does nothing.
void Numor_Number_Range(const std::string& directory, int& first, int& last) {
    first = 999999;
    last = 0;
    bool any = false;
    int lo = 0, hi = 0;
    std::error_code ec;
    // The error code replaces exceptions: a directory that cannot be opened or read further ends
    // the loop quietly.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string().substr(0, 10);
        int value = 0;
        // Only the first six characters count, so 012345.Z gives 12345, and a name such as readme
        // is passed over.
        if (!read_integer(name.substr(0, 6), value)) continue;
        // The first number found starts both ends; started at 0, lo would never rise to a real
        // numor.
        if (!any) lo = hi = value;
        lo = std::min(lo, value);
        hi = std::max(hi, value);
        any = true;
    }
    if (any) {
        first = lo;
        last = hi;
    }
}

// Offers group, type and name in three combos, each depending on the one above it. Returns the
// whole name, or an empty string when the dialog is cancelled or the chosen type has no names.
std::string Select_Numor_Instrument() {
    winkit::Dialog_Resource r;
    r.number = 180;
    r.title = "ZRN Instrument";
    auto combo = [](int id, std::vector<std::string> items, int row) {
        auto c = Make_Control(id, Dialog_Control_Kind::Combo, "", row, 1);
        c.items = std::move(items);
        return c;
    };
    r.controls = {Make_Control(0, Dialog_Control_Kind::Label, "Instrument Group:", 0, 0),
                  combo(1642, {}, 0),
                  Make_Control(0, Dialog_Control_Kind::Label, "Instrument Type:", 1, 0),
                  combo(1643, {}, 1),
                  Make_Control(0, Dialog_Control_Kind::Label, "Instrument Name:", 2, 0),
                  combo(1644, {}, 2),
                  Make_Control(1, Dialog_Control_Kind::Button, "OK", 3, 0),
                  Make_Control(2, Dialog_Control_Kind::Button, "Cancel", 3, 1)};
    std::vector<std::string> groups;
    for (const auto& g : instrument_table()) groups.push_back(g.title);
    std::string answer;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Set_Combo_Items(1642, groups);
        winkit::Dlg_Put_Combo(1642, 1);
        winkit::Dlg_Set_Combo_Items(1643, type_titles(1));
        winkit::Dlg_Put_Combo(1643, 1);
        winkit::Dlg_Set_Combo_Items(1644, type_names(1, 1));
        winkit::Dlg_Put_Combo(1644, 1);
    };
    // A new group refills both combos below it and a new type only the names; each refilled combo
    // goes back to its first entry, as the old choice belonged to the old list.
    h.changed = [&](int id) {
        // Clamped here because type_titles uses the number as an index unchecked.
        const int g = std::clamp(winkit::Dlg_Get_Combo(1642), 1, 4);
        if (id == 1642) {
            winkit::Dlg_Set_Combo_Items(1643, type_titles(g));
            winkit::Dlg_Put_Combo(1643, 1);
            winkit::Dlg_Set_Combo_Items(1644, type_names(g, 1));
            winkit::Dlg_Put_Combo(1644, 1);
        } else if (id == 1643) {
            winkit::Dlg_Set_Combo_Items(1644, type_names(g, winkit::Dlg_Get_Combo(1643)));
            winkit::Dlg_Put_Combo(1644, 1);
        }
    };
    h.button = [&](int id) {
        if (id == 1) {
            const auto& names = type_names(winkit::Dlg_Get_Combo(1642), winkit::Dlg_Get_Combo(1643));
            const int k = winkit::Dlg_Get_Combo(1644);
            // The bounds matter for the blank type of the last group: it has no names, so the
            // answer stays empty though OK closes the dialog.
            if (k >= 1 && k <= static_cast<int>(names.size()))
                answer = names[static_cast<std::size_t>(k - 1)];
        }
        return id == 1 || id == 2;
    };
    if (winkit::Run_Dialog(r, h) != 1) return {};
    return answer;
}

// Runs dialog 182 and returns its choices in the arguments; with the Numbrex options ticked, it
// also writes the command file before it closes. A blank instrument on return means that there is
// nothing to import.
void Edit_Numor_Import(std::string& instrument, std::string& data_dir, int& first, int& last,
                       bool& compressed, bool& save_only) {
    Numor_State& s = Numors();
    // The answers for "nothing chosen": no instrument, and a first numor above the last.
    instrument.clear();
    data_dir.clear();
    first = 999999;
    last = 0;
    compressed = false;
    save_only = false;
    using K = Dialog_Control_Kind;
    winkit::Dialog_Resource r;
    r.number = 182;
    r.title = "ZRN 2-axes Diffractometer and Numors";
    auto radio = [](int id, const char* text, int row, int col, int group) {
        auto c = Make_Control(id, K::Radio, text, row, col);
        // Buttons with the same group number exclude each other: 1 is the compression, 2 the data
        // format, 3 the way of summing.
        c.group = group;
        return c;
    };
    auto combo = Make_Control(1664, K::Combo, "", 0, 1);
    combo.items = Powder_Menu;
    auto spin = Make_Control(1671, K::Integer, "", 11, 1);
    spin.minimum = 0;
    r.controls = {
        Make_Control(0, K::Label, "Instrument Name:", 0, 0),
        combo,
        Make_Control(0, K::Label, "Data Directory", 1, 0),
        Make_Control(1659, K::Edit, "", 1, 1),
        Make_Control(1660, K::Button, ".Browse...", 1, 2),
        Make_Control(0, K::Label, "Initial Numor", 2, 0),
        Make_Control(1661, K::Integer, "", 2, 1),
        Make_Control(0, K::Label, "Final Numor", 3, 0),
        Make_Control(1662, K::Integer, "", 3, 1),
        radio(1663, "Un-Compressed", 4, 0, 1),
        radio(1021, "Compressed", 4, 1, 1),
        Make_Control(1680, K::Check, "Save only the Numbrex file", 5, 0),
        Make_Control(1667, K::Check, "Save file to run Numbrex       File Name:", 6, 0),
        Make_Control(1670, K::Edit, "", 6, 1),
        Make_Control(0, K::Label, "Directory for saving input file for Numbrex and data files", 7, 0),
        Make_Control(1679, K::Edit, "", 7, 1),
        Make_Control(1678, K::Button, ".Browse..", 7, 2),
        Make_Control(0, K::Label, "Monitor for normalization in Numbrex", 8, 0),
        Make_Control(1668, K::Real, "", 8, 1),
        Make_Control(0, K::Label, "Format of the data files", 9, 0),
        radio(1669, "X,Y, Sigma", 9, 1, 2),
        radio(1023, "Inst=5 Format", 9, 2, 2),
        Make_Control(1675, K::Check, "Prepend a CodeFile to names     Codefile:", 10, 0),
        Make_Control(1676, K::Edit, "", 10, 1),
        Make_Control(1677, K::Check, "Append the Temperature (in 0.01K) to the name of the files",
                     10, 2),
        Make_Control(0, K::Label, "Number of numors in each block to be added:", 11, 0),
        spin,
        Make_Control(0, K::Label, "Temperature interval to add numors (in K)", 12, 0),
        Make_Control(1672, K::Real, "", 12, 1),
        radio(1673, "Save each Numor independently", 13, 0, 3),
        radio(1682, "Add blocks of N Numors", 13, 1, 3),
        radio(1683, "Add Numors into a single file", 14, 0, 3),
        radio(1684, "Adds Numors with temperatures within a range of +/- dT", 14, 1, 3),
        Make_Control(1, K::Button, "OK", 15, 0),
        Make_Control(2, K::Button, "Cancel", 15, 1)};
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Combo(1664, 1);
        winkit::Dlg_Put_Text(1659, "");
        winkit::Dlg_Put_Integer(1661, 0);
        winkit::Dlg_Put_Integer(1662, 0);
        winkit::Dlg_Put_Check(1663, true);
        winkit::Dlg_Put_Text(1670, s.Numbrex_File);
        winkit::Dlg_Put_Text(1679, "");
        // The default is above 99, so the command line normalizes to this monitor unless the user
        // lowers it.
        winkit::Dlg_Put_Real(1668, 10000.0, "(f14.2)");
        winkit::Dlg_Put_Check(1669, true);
        winkit::Dlg_Put_Text(1676, "");
        winkit::Dlg_Put_Integer(1671, 0);
        winkit::Dlg_Put_Real(1672, 0.5, "(f8.3)");
        winkit::Dlg_Put_Check(1673, true);
    };
    h.button = [&](int id) {
        if (id == 1660) {
            const auto dir = winkit::Directory_Dialog("Select Data Directory");
            if (dir) {
                winkit::Dlg_Put_Text(1659, *dir);
                int lo = 0, hi = 0;
                // Fills in the range found in the chosen directory, which the user can still
                // narrow. A directory without numors puts 999999 and 0 in the fields, and OK then
                // reports that there are none.
                Numor_Number_Range(*dir, lo, hi);
                winkit::Dlg_Put_Integer(1661, lo);
                winkit::Dlg_Put_Integer(1662, hi);
            }
            return false;
        }
        if (id == 1678) {
            s.Numbrex_Dir = winkit::Dlg_Get_Text(1679);
            const auto dir =
                winkit::Directory_Dialog("Select Directory to store dat files and Numbrex input file");
            if (dir) {
                s.Numbrex_Dir = *dir;
                winkit::Dlg_Put_Text(1679, *dir);
            }
            return false;
        }
        if (id == 2) return true;
        // Any button not handled so far leaves the dialog open.
        if (id != 1) return false;
        const int k = winkit::Dlg_Get_Combo(1664);
        const std::string name =
            k >= 1 && k <= static_cast<int>(Powder_Menu.size()) ? Powder_Menu[static_cast<std::size_t>(k - 1)] : "";
        int lo = 0, hi = 0;
        winkit::Dlg_Get_Integer(1661, lo);
        winkit::Dlg_Get_Integer(1662, hi);
        // The arguments are filled before the later checks. If one of those keeps the dialog open,
        // the next OK fills them again, and Cancel resets them at the end.
        instrument = name.substr(0, 4);
        data_dir = winkit::Dlg_Get_Text(1659);
        first = lo;
        last = hi;
        // The dialog closes on an empty range too; the caller's loop over it then has no turns.
        if (hi < lo) {
            quarnel::Report_Info("No Numors for allocating are present!!!");
            return true;
        }
        compressed = winkit::Dlg_Get_Check(1021);
        bool write_numbrex = winkit::Dlg_Get_Check(1667);
        // Saving only the file implies writing it, so the other box is ticked as well, which the
        // user sees if the dialog stays open.
        if (winkit::Dlg_Get_Check(1680)) {
            save_only = true;
            write_numbrex = true;
            winkit::Dlg_Put_Check(1667, true);
        }
        if (write_numbrex) {
            Numbrex_Options o;
            // A monitor or an interval typed wrong keeps the dialog open, nothing written.
            if (!Dialog_Real(1668, o.monitor) || !Dialog_Real(1672, o.delta_t)) return false;
            o.xy_sigma = winkit::Dlg_Get_Check(1669);
            o.prepend_code = winkit::Dlg_Get_Check(1675);
            o.code_file = winkit::Dlg_Get_Text(1676);
            s.Numbrex_Code = o.code_file;
            o.append_temperature = winkit::Dlg_Get_Check(1677);
            // The numbers are those that Numbrex_Command_Line tests, 1 standing for no summing.
            if (winkit::Dlg_Get_Check(1682)) o.summing = 2;
            else if (winkit::Dlg_Get_Check(1683)) o.summing = 3;
            else if (winkit::Dlg_Get_Check(1684)) o.summing = 4;
            else o.summing = 1;
            winkit::Dlg_Get_Integer(1671, o.block);
            // NORKA keeps its whole name on the command line; the readers take four letters.
            const std::string command = Numbrex_Command_Line(name, data_dir, lo, hi, o);
            // The file's name whole: one cut at 40 characters wrote another file.
            s.Numbrex_File = std::string(quarnel::Trimmed(winkit::Dlg_Get_Text(1670)));
            // A blank name falls back to the usual one, so the path built next always ends in a
            // file name.
            if (s.Numbrex_File.empty()) s.Numbrex_File = "numbrex.inp";
            const std::string named =
                quarnel::Trimmed(s.Numbrex_Dir).empty()
                    ? s.Numbrex_File
                    : std::string(quarnel::Trimmed(s.Numbrex_Dir)) + "/" + s.Numbrex_File;
            // The name is the user's to type: a file of theirs there is replaced only on their
            // word, No offering another name; cancelled, nothing is written and the dialog stays.
            const auto target = winkit::Export_Target(
                named, written_numbrex_files,
                {"Numbrex input file|*.inp|", named, "Input File for Numbrex"},
                [](const std::string& typed) { return typed; });
            if (!target) return false;
            // May differ from the name proposed, so from here on only this one is written,
            // recorded and reported.
            const std::string file = *target;
            const bool written =
                quarnel::runtime::Replace_File(file, command + '\n') == quarnel::runtime::IO_OK;
            if (written) {
                std::error_code ec;
                // Recorded only after a successful write, and as an absolute path, since a
                // relative one would mean another file once the working directory changed.
                written_numbrex_files.push_back(fs::absolute(file, ec).string());
            }
            std::string text = "Input File for Numbrex: " + file + " has been created " + CR;
            if (!quarnel::Trimmed(s.Numbrex_Dir).empty())
                text += "The directory to store data files is: " +
                        std::string(quarnel::Trimmed(s.Numbrex_Dir)) + CR;
            text += "The written command line is: " + command;
            // Replaces the whole report when the write failed; the dialog closes in either case
            // and the import goes on.
            if (!written) text = "Input File for Numbrex: " + file + " could not be written";
            quarnel::Report_Info(text);
        }
        return true;
    };
    // An OK that left the dialog open may have filled the arguments already, so a Cancel after it
    // has to clear them again.
    if (winkit::Run_Dialog(r, h) != 1) {
        instrument.clear();
        data_dir.clear();
        first = 999999;
        last = 0;
        compressed = false;
        save_only = false;
    }
}

// Imports the numors of a typed range, one file for each number from first to last. The full path
// serves both as the profile's file name and as its recent-file entry.
void Open_Instrument_Numors() {
    Numor_State& s = Numors();
    quarnel::Set_Numor_Data_Paths();
    s.Numor_Work_Name.clear();
    std::string instrument, dir;
    int first = 999999, last = 0;
    bool compressed = false, save_only = false;
    Edit_Numor_Import(instrument, dir, first, last, compressed, save_only);
    // A blank instrument means a cancelled dialog; with save_only the Numbrex file is already
    // written and no numor is to be read.
    if (quarnel::Trimmed(instrument).empty() || save_only) return;
    s.Numor_Instrument = instrument.substr(0, 4);
    s.Numor_Data_Dir = dir;
    Import_Run run;
    for (int k = first; k <= last; ++k) {
        // For compressed numors the ending is part of the file's name in the data directory;
        // expand_numor cuts it off again for the expanded file.
        s.Numor_Work_Name = quarnel::Numor_Six_Digits(k) + (compressed ? ".Z" : "");
        const std::string path = std::string(quarnel::Trimmed(s.Numor_Data_Dir)) +
                                 Opening().Path_Separator +
                                 std::string(quarnel::Trimmed(s.Numor_Work_Name));
        s.Numor_File_Name = s.Numor_Work_Name;
        if (import_numor(run, path, compressed, path, path) == Step::Stop) break;
    }
    // Runs after an early stop as well, so the profiles imported up to then are kept and
    // completed.
    finish_import(run);
}

// Imports the files picked in the file dialog. Each file's path tells whether it is compressed, so
// both kinds can be mixed, and profiles are named by the file name without its folder.
void Open_Numor_File() {
    Numor_State& s = Numors();
    std::vector<std::string> files;
    if (!pick_numors(files)) return;
    Import_Run run;
    for (const std::string& path : files) {
        const std::string name = fs::path(path).filename().string();
        s.Numor_File_Name = name;
        if (import_numor(run, path, is_compressed(path), name, name) == Step::Stop) break;
    }
    finish_import(run);
}

// Writes the headers of all picked numors one after another into a temporary listing in the
// working directory, shows it in the viewer and deletes it.
void View_Numor_Header() {
    Numor_State& s = Numors();
    std::vector<std::string> files;
    if (!pick_numors(files)) return;
    std::error_code ec;
    const std::string listing = (fs::current_path(ec) / "headerinfo.tmp").string();
    namespace rt = quarnel::runtime;
    int unit = 0;
    quarnel::Find_Free_Unit(unit);
    if (rt::Open_Unit(unit, listing, {rt::File_Status::Replace, rt::File_Action::Write}) != 0) {
        Show_Error("ERROR Opening file: " + listing);
        return;
    }
    const std::string name4(quarnel::Trimmed(s.Numor_Instrument));
    for (const std::string& path : files) {
        // The instrument decides which reader and header writer are used; names in neither list
        // are refused. It is the same for all files, so the first refusal ends the loop, and the
        // unit is still closed and the listing removed below.
        const bool powder =
            name4 == "M3T" || name4 == "X52" || name4 == "S9" || name4 == "K7R" || name4 == "P6V";
        const bool sxtal = name4 == "W7" || name4 == "J26";
        if (!powder && !sxtal) {
            quarnel::Report_Info("Impossible to read Numor of Instrument " + name4);
            break;
        }
        s.Numor_File_Name = fs::path(path).filename().string();
        Expanded_Numor x;
        std::string read_path = path;
        if (is_compressed(path)) {
            // A numor that cannot be expanded has shown its message and is left out; the next one
            // follows.
            if (!expand_numor(path, x)) continue;
            read_path = x.path;
        }
        s.Numor_Full_Path = read_path;
        if (powder) {
            quarnel::Powder_Numor_Record r;
            quarnel::Load_Powder_Numor(read_path, name4, r, true);
            // A failed read writes nothing to the listing and does not end the loop, unlike in
            // import_numor.
            if (quarnel::Instrm_Data_Error)
                Show_Error(std::string(quarnel::Trimmed(quarnel::Instrm_Data_Error_Text)));
            else quarnel::Write_Powder_Numor_Header(r, unit);
        } else {
            quarnel::Sxtal_Numor_Record r;
            quarnel::Load_Sxtal_Numor(read_path, name4, r, true);
            if (quarnel::Instrm_Data_Error)
                Show_Error(std::string(quarnel::Trimmed(quarnel::Instrm_Data_Error_Text)));
            else quarnel::Write_Sxtal_Numor_Header(r, unit);
        }
        // Reached after good and failed reads alike, so no expanded copy is left.
        remove_expanded(x);
    }
    // Closed before the viewer opens the file, so that all the headers written are in it.
    rt::Close_Unit(unit);
    winkit::View_Text_File("Internal Viewer Window", listing);
    // The listing is removed only after the viewer call has returned.
    fs::remove(listing, ec);
}

// Returns true when the command was one of the numor commands; others go to Raw_Data_Command,
// whose answer is passed on. The two imports draw the plot again because they may have replaced
// the profiles, while the 2D window leaves its own title screen when it closes.
bool Numor_Command(int command) {
    switch (command) {
        case 40210: View_Numor_Header(); return true;
        case 40211: Open_Instrument_Numors(); Plot_ReMake(); return true;
        case 40212: Open_Numor_File(); Plot_ReMake(); return true;
        case 40169: Detector2D_Main(); return true;
        default: return Raw_Data_Command(command);
    }
}

}  // namespace tervisk
