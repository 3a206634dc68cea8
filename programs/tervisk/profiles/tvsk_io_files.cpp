#include "profiles/tvsk_io_files.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_formats.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace fs = std::filesystem;

const std::array<const char*, 15> Format_Names = {
    "",        "FreeFormat", "M3T",     "NLS",         "B73",         "K7R",  "K7ROLD", "DMC",
    "SOCABIM", "XYSIGMA",    "GSAS",    "GSASTOF",     "PANALYTICAL", "TIMEVARIABLE", "ISIS"};

namespace {

const char* const Format_Buttons[] = {"",
                                      "Free Format (Inst. 0)",
                                      "M3T, X52 (Inst. 3)",
                                      "NLS (Inst. 4)",
                                      "B73, NewM3T, X52 (Inst. 5)",
                                      "P6V, 5K9, B76 (Inst. 6)",
                                      "Old: K7R (Inst. 1)",
                                      "DMC, HRPT PSI (Inst.8)",
                                      "SOCABIM (Inst. 9)",
                                      "XYSIGMA (Inst. 10)",
                                      "GSAS (CW)",
                                      "GSAS (TOF)  (Inst. 12)",
                                      "PANALYTICAL (Inst. 13)",
                                      "Variable Time (Inst. 11)",
                                      "ISIS (Inst. 14)"};
const int Format_Button_Ids[] = {0,    1002, 1003, 1004, 1005, 1006, 1007, 1008,
                                 1009, 1010, 1011, 1599, 1601, 1600, 1602};

const std::string Max_Message = "The maximum number of profiles has been attained!";

// Splits a full name at its last separator: directory (blank when none) and name.
void split_name(const std::string& full, std::string& dir, std::string& name) {
    const std::size_t s = full.rfind('/');
    if (s == std::string::npos) {
        dir.clear();
        name = full;
    } else {
        dir = full.substr(0, s);
        name = full.substr(s + 1);
    }
}

// The finishing steps of an opener for entry n: companion record, admission, recent list.
// Returns false when the abscissa check refused the profile (nperfiles is then n - 1).
bool finish_entry(int n, const std::string& kind, const std::string& format) {
    Profile_Store& st = Store();
    Diffraction_Pattern& p = st.Profiles[n];
    Profile_Extras& e = st.Extras[n];
    Resize_Profile_Arrays(p);
    Clear_Profile_Extra(e);
    e.filename = Opening().Open_File_Name;
    e.filepath = Opening().Open_Directory;
    e.kind = kind;
    e.format_name = format;
    e.refl_code.emplace();
    e.refl_phase.emplace();
    e.refl_pos.emplace();
    e.refl_label.emplace();
    std::string message;
    if (Check_XSpace_Compatibility(p, e, message)) {
        Show_Error(message);
        st.nperfiles = n - 1;
        return false;
    }
    Add_Recent_File(std::string(quarnel::Trimmed(Opening().Open_Directory)) + "/" +
                    std::string(quarnel::Trimmed(Opening().Open_File_Name)));
    Refresh_Recent_Menu();
    return true;
}

// The format code of the reader an extension chooses in the pattern module's table of formats:
// the name of Format_Names that is one of the format's modes; 0 when it chooses none.
int Format_Code_Of_Extension(const std::string& extension) {
    const quarnel::Pattern_Format* format = quarnel::Format_By_Extension(extension);
    if (!format) return 0;
    for (int code = 1; code <= 14; ++code) {
        const std::string name = quarnel::Upper_Case(Format_Names[static_cast<std::size_t>(code)]);
        for (std::string_view mode : format->Modes)
            if (mode == name) return code;
    }
    return 0;
}

// The lines of a text file, without the carriage returns of other systems; none when it
// cannot be read.
std::vector<std::string> text_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; in && std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// A number of `width` columns from column `first` + 1 of the line; false when the field is
// empty or holds anything but one number.
template <class T>
bool read_field(const std::string& line, std::size_t first, std::size_t width, T& value) {
    if (first >= line.size()) return false;
    const std::string field(quarnel::Trimmed_Both(line.substr(first, width)));
    T v{};
    if (!quarnel::Read_Number(field, v)) return false;
    value = v;
    return true;
}

bool begins_without_case(const std::string& line, const std::string& head) {
    return line.size() >= head.size() && quarnel::Upper_Case(line.substr(0, head.size())) == head;
}

}  // namespace

void Take_GSAS_Instrument_Wavelengths(const std::string& data_file, Diffraction_Pattern& p) {
    if (p.wavelengths(1) > 0.0f) return;
    // The heading up to the first BANK line names the instrument file; the pattern read is
    // that of bank 1.
    std::string named;
    constexpr int bank = 1;
    for (const std::string& line : text_lines(data_file)) {
        const std::string l(quarnel::Trimmed_Left(line));
        if (begins_without_case(l, "BANK")) break;
        if (!named.empty() || !begins_without_case(l, "INSTRUMENT PARAMETER")) continue;
        std::string rest = l.substr(std::string("Instrument parameter").size());
        const std::size_t colon = rest.find(':');
        if (colon != std::string::npos)
            rest = rest.substr(colon + 1);
        else if (begins_without_case(std::string(quarnel::Trimmed_Left(rest)), "FILE "))
            rest = std::string(quarnel::Trimmed_Left(rest)).substr(5);
        named = std::string(quarnel::Trimmed_Both(rest));
    }
    if (named.empty()) return;
    // Named from the folder of the data file, or as written on another computer: the file of
    // that name beside the data file.
    const fs::path folder = fs::path(data_file).parent_path();
    const std::size_t sep = named.find_last_of("/\\");
    std::vector<fs::path> places = {fs::path(named).is_absolute() ? fs::path(named)
                                                                  : folder / named};
    if (sep != std::string::npos) places.push_back(folder / named.substr(sep + 1));
    std::error_code ec;
    for (const fs::path& place : places) {
        if (!fs::is_regular_file(place, ec)) continue;
        // "INS", the bank in columns 4 to 6, "ICONS" in 7 to 12, then fields of ten columns:
        // lambda1, lambda2 (0 for a single wavelength), the zero, a spare, the polarisation,
        // its type in five columns and the K-alpha2/K-alpha1 ratio in columns 68 to 77.
        for (const std::string& line : text_lines(place.string())) {
            if (line.size() < 13 || line.compare(0, 3, "INS") != 0 ||
                quarnel::Trimmed_Both(line.substr(6, 6)) != "ICONS")
                continue;
            int n = 0;
            if (!read_field(line, 3, 3, n) || n != bank) continue;
            float l1 = 0.0f, l2 = 0.0f, ratio = 0.0f;
            if (!read_field(line, 12, 10, l1) || !(l1 > 0.0f)) return;
            const bool doublet = read_field(line, 22, 10, l2) && l2 > 0.0f && l2 != l1;
            p.wavelengths(1) = l1;
            p.wavelengths(2) = doublet ? l2 : l1;
            p.wavelengths(3) =
                doublet && read_field(line, 67, 10, ratio) && ratio > 0.0f ? ratio : 0.0f;
            return;
        }
        return;
    }
}

namespace {

// The validation tests of a new pattern; the message, or blank when it passes.
std::string invalid_pattern(const Diffraction_Pattern& p, const std::string& name, bool isis) {
    if (p.xmin >= p.xmax)
        return "ERROR Opening file: " + name + CR + "xmin value >= xmax value";
    if (p.npts < 1)
        return (isis ? "ERROR in file: " : "ERROR Opening file: ") + name + CR + "npts<1";
    if (!p.x.allocated() || p.x.extent() < p.npts || p.x(1) >= p.x(p.npts))
        return "ERROR Opening file: " + name + CR + "x(1)>=x(npts)";
    return {};
}

}  // namespace

Open_State& Opening() {
    static Open_State s;
    return s;
}

int Ask_Data_Format() {
    std::vector<std::pair<int, std::string>> buttons;
    for (int c = 1; c <= 14; ++c) buttons.push_back({Format_Button_Ids[c], Format_Buttons[c]});
    const int code = std::clamp(Opening().Data_Format_Code, 1, 14);
    const int chosen = winkit::Run_Radio_Choice(
        104, "Format of the data file", "Format of data file:", buttons, Format_Button_Ids[code]);
    for (int c = 1; c <= 14; ++c)
        if (Format_Button_Ids[c] == chosen) return c;
    return 0;
}

bool Is_Pattern_File_Extension(const std::string& extension) {
    return quarnel::Upper_Case(extension) == ".DAT" || Format_Code_Of_Extension(extension) != 0;
}

void Open_Pattern_Files(const std::string& name) {
    Profile_Store& st = Store();
    Open_State& o = Opening();
    const int m = st.nperfiles;
    std::vector<std::string> names;
    if (quarnel::Trimmed(name).empty()) {
        winkit::File_Dialog d;
        d.title = "Select data files to open";
        // Data files come under many names (GSAS banks as .raw or .gsas, say): every file can
        // be chosen too, its format then asked for.
        d.filter =
            "Input Data File |*.dat;*.xy;*.xys;*.xye;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;*.gsa;"
            "*.gss;*.sim|All files|*|";
        const auto chosen = winkit::Open_Files_Dialog(d);
        if (!chosen || chosen->empty()) return;
        names = *chosen;
    } else {
        names.push_back(std::string(quarnel::Trimmed(name)));
    }
    // One directory for the call, that of the names chosen; a bare name is in the current one.
    std::string dir, last;
    split_name(names.back(), dir, last);
    if (dir.empty() && names.back().find('/') == std::string::npos) {
        std::error_code ec;
        dir = fs::current_path(ec).string();
    }
    o.Open_Directory = dir;
    // The reader of the extension of the last name serves every name.
    o.Open_Extension = quarnel::Upper_Case(quarnel::frontend::File_Extension(last));
    int code = Format_Code_Of_Extension(o.Open_Extension);
    if (code == 0) code = Ask_Data_Format();
    if (code == 0) return;
    o.Data_Format_Code = code;
    const std::string mode = Format_Names[static_cast<std::size_t>(code)];
    // Names of a multiple selection are read last one first.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        std::string d_ignored, file;
        split_name(*it, d_ignored, file);
        // Every name whole: one cut at a fixed width names another file.
        o.Open_File_Name = file;
        const std::string full = std::string(quarnel::Trimmed(o.Open_Directory)) + "/" +
                                 std::string(quarnel::Trimmed(o.Open_File_Name));
        if (st.nperfiles + 1 > Max_Profiles) {
            Show_Error(Max_Message);
            break;
        }
        if (code != 14) {
            const int n = st.nperfiles + 1;
            st.nperfiles = n;
            Diffraction_Pattern& p = st.Profiles[n];
            p = Diffraction_Pattern{};
            quarnel::Read_Pattern_File(full, p, mode);
            if (code == 10 && !quarnel::DiffPattern_Error)
                Take_GSAS_Instrument_Wavelengths(full, p);
            std::string failure;
            if (quarnel::DiffPattern_Error)
                failure = "ERROR in file: " + std::string(quarnel::Trimmed(o.Open_File_Name)) + CR +
                          std::string(quarnel::Trimmed(quarnel::DiffPattern_Error_Text));
            else
                failure = invalid_pattern(p, o.Open_File_Name, false);
            if (!failure.empty()) {
                Show_Error(failure);
                st.nperfiles = n - 1;
                return;  // the names not yet read are dropped
            }
            float calc = 0.0f;
            if (p.ycalc.allocated())
                for (int i = 2; i <= std::min(10, std::min(p.npts, p.ycalc.extent())); ++i)
                    calc += p.ycalc(i);
            const bool rietv = n <= 20 && calc > 1.0e-4f;
            if (finish_entry(n, rietv ? "RIETV" : "DATA", mode) && rietv)
                st.Profile_Has_Calc[static_cast<std::size_t>(n)] = true;
        } else {
            std::vector<Diffraction_Pattern> banks(7);
            int count = 7;
            quarnel::Read_Multiple_Patterns(full, banks, count, std::string_view("ISIS"));
            if (quarnel::DiffPattern_Error) {
                Show_Error("ERROR in file: " + std::string(quarnel::Trimmed(o.Open_File_Name)) +
                           CR + std::string(quarnel::Trimmed(quarnel::DiffPattern_Error_Text)));
                continue;
            }
            bool full_list = false;
            for (int i = 0; i < count; ++i) {
                if (st.nperfiles + 1 > Max_Profiles) {
                    Show_Error(Max_Message);
                    full_list = true;
                    break;
                }
                const int n = st.nperfiles + 1;
                st.nperfiles = n;
                st.Profiles[n] = banks[static_cast<std::size_t>(i)];
                const std::string failure = invalid_pattern(st.Profiles[n], o.Open_File_Name, true);
                if (!failure.empty()) {
                    Show_Error(failure);
                    st.nperfiles = n - 1;
                    continue;
                }
                finish_entry(n, "DATA", mode);
            }
            if (full_list) break;
        }
    }
    if (st.nperfiles > 0)
        quarnel::Release_Pattern_Arrays(st.Profiles[st.nperfiles],
                                        st.nperfiles <= 20 ? "RIETV" : "DATA");
    st.Uniform_Profiles = m == 0 && st.nperfiles >= 2;
}

void Write_Buffer_File() {
    winkit::File_Dialog d;
    d.title = "Save Buffer Data File";
    d.filter = "Buffer Data File (*.buf)|*.buf|";
    // The question is the program's, of the file written (the name given its extension): the
    // dialog's own would ask a second time, of the name typed.
    const auto chosen = winkit::Save_File_Dialog(d, false);
    if (!chosen || quarnel::Trimmed(*chosen).empty()) return;
    std::string name(quarnel::Trimmed(*chosen));
    if (fs::path(name).extension().empty()) name += ".buf";
    std::error_code ec;
    if (fs::exists(name, ec) &&
        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 2,
                            std::string("The file exist,") + CR + "Do you want overwrite it?",
                            "Over Write BUF file?") != winkit::Result_Yes_Or_OK)
        return;
    quarnel::runtime::Whole_File out(name);
    const Profile_Store& st = Store();
    for (int i = 1; i <= st.nperfiles; ++i)
        if (quarnel::Trimmed(st.Extras[i].kind) == "DATA")
            out << std::string(quarnel::Trimmed(st.Extras[i].filepath)) << '/'
                << std::string(quarnel::Trimmed(st.Extras[i].filename)) << '\n';
    if (!out.Close()) Show_Error("Unable to write buffer file!");
}

void Read_Buffer_File(const std::string& name_in) {
    Profile_Store& st = Store();
    Open_State& o = Opening();
    std::string name(quarnel::Trimmed(name_in));
    if (name.empty()) {
        winkit::File_Dialog d;
        d.title = "Load Buffer Data File";
        d.filter = "Buffer Data File (*.buf)|*.buf|";
        const auto chosen = winkit::Open_File_Dialog(d);
        if (!chosen || quarnel::Trimmed(*chosen).empty()) return;
        name = std::string(quarnel::Trimmed(*chosen));
    }
    const int m = st.nperfiles;
    std::error_code ec;
    if (!fs::exists(name, ec) &&
        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Exclamation, 1,
                            std::string("File doesn't exist...") + CR + name,
                            "File doesn't exist") != winkit::Result_Yes_Or_OK)
        return;
    Add_Recent_File(name);
    Refresh_Recent_Menu();
    const int code = Ask_Data_Format();
    if (code == 0) return;
    o.Data_Format_Code = code;
    const std::string mode = Format_Names[static_cast<std::size_t>(code)];
    std::string buffer_dir, buffer_name;
    split_name(name, buffer_dir, buffer_name);
    std::ifstream in(name);
    if (!in) {
        Show_Error("Unable to read buffer file " + name);
        return;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A NUL or a carriage return within a line names no file: the buffer is refused before
        // any of its files is read.
        if (const std::string fault =
                quarnel::frontend::Blank_Separators(line, name, static_cast<int>(lines.size()) + 1);
            !fault.empty()) {
            Show_Error(fault.substr(4));
            return;
        }
        lines.push_back(line);
    }
    // A tab (or a form feed, a vertical tab, a no-break space) stands where a blank was meant,
    // before a name as between the words of a header.
    std::size_t first = 0;
    for (; first < lines.size(); ++first) {
        const std::string l = lines[first].substr(
            std::min(lines[first].find_first_not_of(" \t"), lines[first].size()));
        if (l.empty()) break;
        if (l[0] == '!' || l[0] == '#' || l.rfind("COMMENT", 0) == 0 || l.rfind("TITLE", 0) == 0)
            continue;
        break;
    }
    for (std::size_t k = first; k < lines.size(); ++k) {
        const std::size_t lead = lines[k].find_first_not_of(" \t");
        if (lead == std::string::npos) break;  // a blank line ends the list
        const std::string line(quarnel::Trimmed(lines[k].substr(lead), " \t"));
        const int n = st.nperfiles + 1;
        if (n > Max_Profiles) {
            Show_Error(Max_Message);
            return;
        }
        st.nperfiles = n;
        std::string dir, file;
        split_name(line, dir, file);
        const std::string full = (dir.empty() ? buffer_dir : dir) + "/" + file;
        std::cout << " Reading file: " << full << '\n';
        Diffraction_Pattern& p = st.Profiles[n];
        p = Diffraction_Pattern{};
        quarnel::Read_Pattern_File(full, p, mode);
        if (code == 10 && !quarnel::DiffPattern_Error) Take_GSAS_Instrument_Wavelengths(full, p);
        if (quarnel::DiffPattern_Error) {
            // The profiles loaded before and the files of this buffer already read stay.
            Show_Error("ERROR Opening file: " + full + CR +
                       std::string(quarnel::Trimmed(quarnel::DiffPattern_Error_Text)));
            st.nperfiles = n - 1;
            break;
        }
        quarnel::Release_Pattern_Arrays(p, "DATA");
        Profile_Extras& e = st.Extras[n];
        Clear_Profile_Extra(e);
        e.filename = file;
        e.filepath = dir;
        e.kind = "DATA";
        e.refl_code.emplace();
        e.refl_phase.emplace();
        e.refl_pos.emplace();
        e.refl_label.emplace();
        std::string message;
        if (Check_XSpace_Compatibility(p, e, message)) {
            Show_Error(message);
            st.nperfiles = n - 1;
        }
    }
    st.Uniform_Profiles = m == 0 && st.nperfiles >= 2;
}

void Open_Prf_File(const std::string& name_in) {
    Profile_Store& st = Store();
    std::string name(quarnel::Trimmed(name_in));
    if (name.size() >= 2 && name.find('\0') == name.size() - 2) name.resize(name.size() - 2);
    if (name.find('\0') != std::string::npos) {
        Show_Error("Trying to select more than one file!");
        return;
    }
    if (st.nperfiles + 1 > Max_Profiles) {
        Show_Error(Max_Message);
        return;
    }
    const int n = st.nperfiles + 1;
    st.nperfiles = n;
    std::string message;
    if (!Read_PRF_File(name, st.Profiles[n], st.Extras[n], message)) {
        Show_Error(message);
        st.nperfiles = n - 1;
        return;
    }
    Set_Axis_Titles(st.Profiles[n].scat_var, true);
    if (st.PRF_Loaded && st.ProfilePRFactive >= 1 && st.ProfilePRFactive < n) {
        std::string question = "The main window contain a PRF profile:";
        question += std::string(2, CR) +
                    std::string(quarnel::Trimmed(st.Extras[st.ProfilePRFactive].filename)) +
                    std::string(2, CR) + "Do you want overwrite this profile?";
        if (winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
                                question.substr(0, 250), "Warning") == winkit::Result_Yes_Or_OK) {
            Copy_Profile(st.Profiles[n], st.Profiles[st.ProfilePRFactive]);
            Copy_Profile_Extra(st.Extras[n], st.Extras[st.ProfilePRFactive]);
        }
        st.nperfiles = n - 1;
    }
    Add_Recent_File(name);
    Refresh_Recent_Menu();
    st.PRF_Loaded = true;
}

void Open_Recent_File(int slot) {
    if (slot < 1 || slot > 5) return;
    const std::string name(quarnel::Trimmed(Recent().Recent_Files[static_cast<std::size_t>(slot)]));
    // "-" marks a slot never filled (its item is greyed); a blank entry is a list file's blank
    // line.
    if (name == "-") return;
    if (name.empty()) {
        Show_Error("Bad name: len_trim=0");
        return;
    }
    // The extension of the file name itself: a dot in a folder's name (jobs.v2/scan) is none.
    const std::string ext = quarnel::Upper_Case(quarnel::frontend::File_Extension(name));
    if (ext.empty()) {
        Show_Error("Bad name: without extension");
        return;
    }
    // Buffer and calculated-pattern files in any case; every other file goes back to the
    // pattern opener, which entered it in the list: the opener knows its readers by the
    // extensions of the pattern formats' table in any case (scan.xye, run.Dat) and asks for the
    // format of a file whose extension names none. So a file the opener read reopens from the
    // list as it was first opened, where a fixed list of five extensions in two spellings
    // would refuse most of what it entered ("Unknown file extension ").
    if (ext == ".BUF")
        Read_Buffer_File(name);
    else if (ext == ".PRF")
        Open_Prf_File(name);
    else
        Open_Pattern_Files(name);
}

Recent_List::Recent_List() { Recent_Files.fill("-"); }

Recent_List& Recent() {
    static Recent_List r;
    return r;
}

void Add_Recent_File(const std::string& name_in) {
    auto& r = Recent().Recent_Files;
    const std::string name(quarnel::Trimmed(name_in));
    int k = 0;
    for (int i = 1; i <= 5; ++i)
        if (quarnel::Trimmed(r[static_cast<std::size_t>(i)]) == name) k = i;
    if (k == 1) return;
    if (k >= 2) {
        r[static_cast<std::size_t>(k)] = r[1];
        r[1] = name;
        return;
    }
    for (int i = 5; i >= 2; --i) r[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i - 1)];
    r[1] = name;
}

void Write_Recent_Files() {
    const Recent_List& r = Recent();
    quarnel::runtime::Whole_File out((fs::path(std::string(quarnel::Trimmed(r.Start_Directory))) /
                                      std::string(quarnel::Trimmed(r.Recent_List_File)))
                                         .string());
    for (int i = 1; i <= 5; ++i)
        out << std::string(quarnel::Trimmed(r.Recent_Files[static_cast<std::size_t>(i)])) << '\n';
    // A list that cannot be written stays as it was: the next start reads the old one.
    out.Close();
}

void Read_Recent_Files() {
    Recent_List& r = Recent();
    std::ifstream in(fs::path(std::string(quarnel::Trimmed(r.Start_Directory))) /
                     std::string(quarnel::Trimmed(r.Recent_List_File)));
    if (!in) return;
    std::string line;
    for (int i = 1; i <= 5 && std::getline(in, line); ++i) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        r.Recent_Files[static_cast<std::size_t>(i)] = std::string(quarnel::Trimmed(line, " \t"));
    }
}

}  // namespace tervisk
