// Open_Run_File: every file of a run, by option code, on the option's unit, named after the job
// code, the pattern's data file, the pattern suffix and the phase. Both front ends open files
// the same way, so it is part of the engine's shared layer.

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/pattern_formats.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

const rt::Open_Options Kept_Read_Write{rt::File_Status::Unknown, rt::File_Action::ReadWrite};
const rt::Open_Options Old_Read_Write{rt::File_Status::Old, rt::File_Action::ReadWrite};
const rt::Open_Options Old_Read{rt::File_Status::Old, rt::File_Action::Read,
                                rt::File_Position::Rewind};
const rt::Open_Options Old_Append{rt::File_Status::Old, rt::File_Action::Write,
                                  rt::File_Position::Append};
const rt::Open_Options Replaced_Write{rt::File_Status::Replace, rt::File_Action::Write};
const rt::Open_Options Replaced_Read_Write{rt::File_Status::Replace, rt::File_Action::ReadWrite};

bool is_pattern(int pattern) {
    return pattern >= 1 && pattern <= Max_File_Patterns;
}

// The phase number as file names carry it; numbers beyond the table are written out whole.
std::string phase_text(int phase) {
    if (phase >= 1 && phase <= static_cast<int>(Phase_Number_Texts.size()))
        return std::string(Phase_Number_Texts[phase - 1]);
    return std::to_string(phase);
}

std::string unit_text(int unit) {
    return rt::Format_Text("(i2)", unit);
}

void set_suffix(int pattern) {
    if (!File_Suffix_Mode)
        File_Suffix.clear();
    else
        File_Suffix = pattern > 0 ? "_" + std::to_string(pattern).substr(0, 3) : "_";
}

bool try_open(int unit, const std::string& name, const rt::Open_Options& how) {
    Current_File_Name = name;
    Current_File_Unit = unit;
    return rt::Open_Unit(unit, name, how) == rt::IO_OK;
}

bool try_names(int unit, std::initializer_list<std::string> names, const rt::Open_Options& how) {
    for (const auto& name : names)
        if (try_open(unit, name, how)) return true;
    return false;
}

void open_or_report(int unit, const std::string& name, const rt::Open_Options& how) {
    if (!try_open(unit, name, how)) Report_Open_Error(unit);
}

// Files that collect records run after run: appended to when present, created otherwise.
void open_appending(int unit, const std::string& name) {
    open_or_report(unit, name, rt::File_Exists(name) ? Old_Append : Replaced_Write);
}

// The message is not cut to a work text: a long path stays readable in full.
void fail_with(const std::string& message) {
    quarnel::Set_Text(Engine_Error_Text, message, Engine_Error_Text_Length);
    Engine_Error = true;
}

// The data file under its own extension, or under ".dat" when it has none, then under the other
// extensions that the pattern formats' table has the engine look for; the extension that opened
// is kept for the reader, which chooses a laboratory format by it.
void open_data_file(int pattern, const std::string& data, const std::string& ext) {
    const auto searched = quarnel::Data_File_Search_Extensions();
    std::vector<std::string> names{ext.empty() ? std::string(searched.front()) : ext};
    names.insert(names.end(), searched.begin() + 1, searched.end());
    for (const std::string& e : names) {
        if (is_pattern(pattern))
            quarnel::Set_Text(Data_File_Extensions(pattern), e, Data_File_Extension_Length);
        if (try_open(4, data + e, Old_Read)) return;
    }
    // "CODEFIL.DAT(UXD,ACQ,...)": the first extension, then the others in brackets.
    auto word = [](std::string_view e) { return quarnel::Upper_Case(e.substr(1)); };
    std::string tried = "CODEFIL." + word(searched.front()) + "(";
    for (std::size_t k = 1; k < searched.size(); ++k)
        tried += (k > 1 ? "," : "") + word(searched[k]);
    fail_with(" ==> Error opening file " + tried + ") with CODEFIL=" +
              (data.empty() ? std::string(" ") : data) + " Unit:" + unit_text(4));
}

// The reflection files that the run read: the reflection file of a profile-matching phase
// (option 10) may have the same name, and the user's file is then kept as <name>.bak.
std::set<std::string>& reflection_files_read() {
    static std::set<std::string> names;
    return names;
}

std::string normal_path(const std::string& name) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(std::filesystem::path(name), ec);
    return ec ? name : p.string();
}

bool keep_read_reflection_file(const std::string& name) {
    if (!reflection_files_read().count(normal_path(name)) || !rt::File_Exists(name)) return true;
    std::error_code ec;
    std::filesystem::copy_file(name, name + ".bak",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        fail_with(" => Error keeping the reflection file " + name + " as " + name + ".bak");
        return false;
    }
    Write_Message(" => The reflection file read by the run is kept as " + name + ".bak");
    return true;
}

void open_reflection_file(int pattern, const std::string& code, const std::string& data,
                          const std::string& ext, const std::string& sfx, const std::string& ph) {
    Alternate_Reflection_File = 0;
    const bool in_data = is_pattern(pattern) && Reflection_File_Is_Data_File(pattern);
    const std::string first = in_data ? data + ext : code + ph + sfx + ".hkl";
    if (try_open(15, first, Old_Read_Write)) {
        reflection_files_read().insert(normal_path(first));
        return;
    }
    Alternate_Reflection_File = 1;
    if (try_names(15, {data + sfx + ".int", "hkl" + ph + sfx + ".hkl", code + ph + sfx + ".int"},
                  Old_Read_Write))
        return;
    fail_with(" => Error opening a (hkl)-file: " + code + ph + ".hkl," + "hkl" + ph + ".hkl," +
              data + sfx + ".int Unit:" + unit_text(15));
}

// The background files that the run read: the background or difference file written at the
// end of the run (option -12) may have the same name, and the file read is then kept as
// <name>.bak first.
std::set<std::string>& background_files_read() {
    static std::set<std::string> names;
    return names;
}

void open_background_file(const std::string& code, const std::string& data,
                          const std::string& sfx) {
    const std::string own = code + sfx + ".bac";
    const std::string of_data = data + ".bac";
    const std::string message = " => Error opening a BAC-file: " + own + "   - or - " + of_data;
    Current_File_Unit = 12;
    const bool own_exists = rt::File_Exists(own);
    if (own_exists || rt::File_Exists(of_data)) {
        const std::string& name = own_exists ? own : of_data;
        if (try_open(12, name, Old_Read)) {
            background_files_read().insert(normal_path(name));
            return;
        }
    } else {
        Current_File_Name = of_data;
    }
    fail_with(message);
}

void open_written_background_file(const std::string& code, const std::string& data,
                                  const std::string& sfx) {
    for (const std::string& name : {code + sfx + ".bac", data + ".bac"}) {
        if (background_files_read().count(normal_path(name)) && rt::File_Exists(name)) {
            std::error_code ec;
            std::filesystem::copy_file(name, name + ".bak",
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                fail_with(" => Error keeping the background file " + name + " as " + name + ".bak");
                return;
            }
            Write_Message(" => The background file read by the run is kept as " + name + ".bak");
        }
        if (try_open(12, name, Kept_Read_Write)) return;
    }
    fail_with(" => Error opening a BAC-file: " + data + ".bac");
}

}  // namespace

void Open_Run_File(int nopf, int pattern, int phase) {
    if (nopf == 1000) {
        File_Suffix_Mode = true;
        return;
    }
    set_suffix(pattern);
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    const std::string data =
        is_pattern(pattern) ? std::string(quarnel::Trimmed(Run_File_Names(pattern))) : "";
    const std::string ext =
        is_pattern(pattern) ? std::string(quarnel::Trimmed(Data_File_Extensions(pattern))) : "";
    const std::string sfx(quarnel::Trimmed(File_Suffix));
    const std::string ph = phase_text(phase);

    switch (nopf) {
        case -12:
            open_written_background_file(code, data, sfx);
            break;
        case -1:
            open_or_report(1, code + ".new", Old_Read_Write);
            break;
        case 1:
            open_or_report(1, code + ".zid", Old_Read_Write);
            break;
        case 2:
            // Without its listing the run has nowhere to go: the summary is not tried then.
            if (!try_open(7, code + ".out", Replaced_Write)) {
                Report_Open_Error(7);
                break;
            }
            open_or_report(8, code + ".sum", Replaced_Write);
            break;
        case 3:
            open_or_report(3, code + ".sym", Replaced_Write);
            break;
        case 4:
            open_appending(2, code + ".rpa");
            break;
        case 5:
            open_data_file(pattern, data, ext);
            break;
        case 6:
            open_reflection_file(pattern, code, data, ext, sfx, ph);
            break;
        case 7:
            open_or_report(9, code + sfx + ".fou", Replaced_Read_Write);
            break;
        case 8:
            open_or_report(10, code + sfx + ".hkl", Replaced_Write);
            break;
        case 9:
            open_appending(11, code + ".sav");
            break;
        case 10: {
            const std::string name =
                (Alternate_Reflection_File == 0 ? code : std::string("hkl_out")) + ph + sfx +
                ".hkl";
            if (keep_read_reflection_file(name)) open_or_report(16, name, Replaced_Write);
            break;
        }
        case 11:
            open_or_report(17, code + sfx + (phase <= -2 ? phase_text(-phase) : "") + ".prf",
                           Replaced_Write);
            break;
        case 12:
            open_background_file(code, data, sfx);
            break;
        case 13: {
            const std::string name =
                is_pattern(pattern) ? std::string(quarnel::Trimmed(Resolution_File_Names(pattern)))
                                    : "";
            if (!try_open(13, name, Old_Read))
                fail_with("Error opening Instrumental Resolution File: " + name);
            break;
        }
        case 14:
            open_or_report(14, code + ".sim", Replaced_Write);
            break;
        case 15:
            open_or_report(18, code + ph + ".sch", Replaced_Write);
            break;
        case 16:
            open_or_report(19, code + ".new", Replaced_Write);
            break;
        case 17:
            open_or_report(21, pattern == 0 ? code + ".ins" : code + sfx + ".inp", Replaced_Write);
            break;
        case 18:
            open_or_report(22, code + ph + ".atm", Replaced_Write);
            break;
        case 19:
            open_or_report(23, code + ph + sfx + ".sub", Replaced_Write);
            break;
        case 20:
            if (!try_names(24, {code + ".shp", "global.shp"}, Old_Read)) Report_Open_Error(24);
            break;
        case 21:
            if (!try_names(25, {code + sfx + ".cor", "cor" + sfx + ".cor"}, Old_Read))
                Report_Open_Error(25);
            break;
        case 22:
            open_or_report(26, code + ph + (pattern <= 1 ? "" : sfx) + "_cltr.int", Replaced_Write);
            break;
        case 24:
            open_or_report(29, code + ph + sfx + ".mic", Replaced_Write);
            break;
        case 25:
            open_or_report(31, code + ".spf", Replaced_Write);
            break;
        case 26:
            open_or_report(32, "edma.input", Replaced_Write);
            break;
        default:
            fail_with(" => Illegal option nopf:" + std::to_string(nopf));
            break;
    }
}

}  // namespace engine
