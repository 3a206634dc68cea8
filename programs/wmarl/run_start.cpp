#include "run_start.h"

#include <array>
#include <filesystem>
#include <string>

#include "engine/control/zid_lines.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
#include "engine/storage/run_controls.h"
#include "frontend/keyword_values.h"
#include "live_plot.h"
#include "message_layer.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "run_request.h"
#include "run_state.h"
#include "run_stop.h"
#include "sequential_window.h"
#include "winkit/winkit.h"

namespace wmarl {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using engine::Write_Message;

namespace {

constexpr int Control_Unit = 73;

bool file_exists(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(name, ec);
}

// x.new is copied over x.zid once the user agrees; the previous x.zid is kept as x.bak.
// Returns false when the user declines or the copy fails.
bool replace_control_file(const std::string& from, const std::string& to) {
    const std::string code = to.substr(0, to.rfind('.'));
    if (file_exists(to)) {
        const int answer = winkit::WMessageBox(
            winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
            "The control file " + to + " will be replaced by a copy of " + from +
                ". Its present content is kept in " + code + ".bak. Go on?",
            "Replace the control file");
        if (answer != winkit::Result_Yes_Or_OK) return false;
        std::error_code ec;
        fs::copy_file(to, code + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Show_Error_Box("! The control file " + to + " cannot be kept as " + code +
                           ".bak: it is left unchanged !");
            return false;
        }
    }
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Show_Error_Box("! Error copying " + from + " to " + to + " !");
        return false;
    }
    return true;
}

}  // namespace

bool Scan_Control_File(const std::string& name) {
    engine::Multi_Pattern_Sequence = false;
    Job_Value.reset();
    if (rt::Open_Unit(Control_Unit, name, {rt::File_Status::Old, rt::File_Action::Read}) !=
        rt::IO_OK) {
        Show_Error_Box("! error opening the " + name + " file !");
        return true;
    }
    const std::string reading_error = "! Error reading the " + name + " file !";
    std::string line;
    int number = 1;
    // A tab, a form feed, a vertical tab or a no-break space is a blank, as the engine's reader
    // takes it; a line that holds a NUL or a carriage return within it is refused with its
    // place, as the engine refuses it.
    const auto faulty = [&] {
        const std::string fault = quarnel::frontend::Blank_Separators(line, name, number);
        if (!fault.empty()) Show_Error_Box(fault.substr(4));
        return !fault.empty();
    };
    if (rt::Read_Line(Control_Unit, line) != rt::IO_OK)
        Show_Error_Box(reading_error + " Its title line (line 1) cannot be read.");
    else if (faulty()) {
        rt::Close_Unit(Control_Unit);
        return false;
    }
    for (;;) {
        if (rt::Read_Line(Control_Unit, line) != rt::IO_OK) {
            Show_Error_Box(reading_error + " It ends after line " + std::to_string(number) +
                           ", before the record that begins with the Job number.");
            break;
        }
        ++number;
        if (faulty()) break;
        const std::string head = line.substr(0, 5);
        if (head == "NPATT") engine::Multi_Pattern_Sequence = true;
        // Blank and "#" lines are comments to the engine's reader, as "!" lines are.
        if (engine::zid::Comment_Line(line) || head == "NPATT" || head == "W_PAT") continue;
        int job = 0;
        if (rt::Read_List(line, job) == rt::IO_OK)
            Job_Value = job;
        else
            Show_Error_Box(reading_error + " Line " + std::to_string(number) +
                           " does not begin with the Job number: " +
                           std::string(quarnel::Trimmed_Both(line)));
        break;
    }
    rt::Close_Unit(Control_Unit);
    return Job_Value.has_value();
}

namespace {

bool calculated_pattern() {
    return Job_Value && (*Job_Value == 2 || *Job_Value == 3 || *Job_Value == -3);
}

void write_banner() {
    const std::string stars = "  " + std::string(58, '*');
    Write_Message(" ");
    Write_Message(stars);
    Write_Message("  ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **");
    Write_Message(stars);
    Write_Message("                  M U L T I -- P A T T E R N                ");
    Write_Message("       Rietveld, Profile Matching & Integrated Intensity");
    Write_Message("           Refinement of X-ray and/or Neutron Data");
    Write_Message(OS_Tag == "WIND" ? "              (Multi_Pattern: Windows-version)"
                  : engine::Operating_System_Tag == "MAC"
                      ? "              (Multi_Pattern:  MAC OS-version)"
                      : "              (Multi_Pattern:  Linux-version)");
    Write_Message(" ");
}

}  // namespace

bool Data_File_Name_Held(const std::string& name, const std::string& extension,
                         const std::string& file) {
    if (name.size() > engine::Run_File_Name_Length) {
        Show_Error_Box("! The name of the data file " + file + " is longer than the " +
                       std::to_string(engine::Run_File_Name_Length) +
                       " characters a run holds: give it a shorter path !");
        return false;
    }
    if (extension.size() > engine::Data_File_Extension_Length) {
        Show_Error_Box("! The extension " + extension + " of the data file " + file +
                       " is longer than the " + std::to_string(engine::Data_File_Extension_Length) +
                       " characters a run holds: rename the file !");
        return false;
    }
    return true;
}

bool Discover_Data_File() {
    const std::string code = Job_Code();
    static const std::array<std::pair<const char*, const char*>, 8> candidates = {{
        {".dat", ".dat"},
        {".uxd", ".uxd"},
        {".int", ".int"},
        {"1.int", ".int"},
        {".udf", ".udf"},
        {".csv", ".csv"},
        {".xrdml", ".xrdml"},
        {".xys", ".xys"},
    }};
    for (const auto& [tried, stored] : candidates) {
        if (file_exists(code + tried)) {
            Set_Data_File_Name(code);
            Set_Data_File_Ext(stored);
            return false;
        }
    }
    // The engine reads more formats than these extensions name (raw two-axis files, GSAS
    // banks, XY files, ...), chosen by the control file's instrument code: all files too.
    const auto chosen = winkit::Open_File_Dialog(
        {"Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|All files|*|",
         Data_File_Name(), "Select data file"});
    if (!chosen) return true;
    std::string name, directory;
    Split_Path(*chosen, name, directory);
    const auto dot = name.rfind('.');
    if (!Data_File_Name_Held(directory + name.substr(0, dot),
                             dot == std::string::npos ? std::string() : name.substr(dot), *chosen))
        return true;
    Work_Directory = directory;
    if (dot != std::string::npos) {
        Set_Data_File_Ext(name.substr(dot));
        name = name.substr(0, dot);
    }
    // The data file may lie in another directory than the control file: the engine opens it
    // by the whole name.
    Set_Data_File_Name(directory + name);
    return false;
}

bool Select_ZID_File() {
    engine::Sequential_Mode = 0;
    Set_Data_File_Name("");
    const auto chosen = winkit::Open_File_Dialog(
        {"ZID files|*.zid;*.new|", Work_Directory, "Select input ZID file"});
    if (!chosen) return true;
    std::string name, directory;
    Split_Path(*chosen, name, directory);
    const std::string kept_directory = Work_Directory;
    const bool kept_multi = engine::Multi_Pattern_Sequence;
    std::error_code ec;
    const fs::path kept_folder = fs::current_path(ec);
    Work_Directory = directory;
    if (!directory.empty()) fs::current_path(directory, ec);
    if (ec) {
        Show_Error_Box("! The directory " + directory + " cannot be entered !");
        return true;
    }
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = name.substr(dot + 1);
        if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
            const std::string zid = name.substr(0, dot + 1) + "zid";
            if (!replace_control_file(name, zid)) return true;
            name = zid;
        }
    }
    // A control file whose head cannot be read has been named with its line: the job loaded
    // before stays the one that runs, and no data file is asked for.
    if (!Scan_Control_File(name) && file_exists(name)) {
        Work_Directory = kept_directory;
        engine::Multi_Pattern_Sequence = kept_multi;
        if (!kept_folder.empty()) fs::current_path(kept_folder, ec);
        return true;
    }
    Set_Job_Code(
        name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.')));
    if (calculated_pattern() || engine::Multi_Pattern_Sequence) {
        Set_Data_File_Name(Job_Code());
        Set_Data_File_Ext("");
        return false;
    }
    if (Discover_Data_File()) {
        Set_Data_File_Name("");
        Set_Data_File_Ext("");
        return true;
    }
    return false;
}

bool Run_One_Job(std::optional<int> reader_flag, std::string* message) {
    // Each job names its files afresh: the per-pattern suffixes of a multi-pattern job are
    // switched on again by the run when it needs them.
    engine::File_Suffix_Mode = false;
    engine::File_Suffix.clear();
    Reset_Run_Request_Report();
    Begin_Run();
    bool done = false;
    try {
        engine::Run_Job(0, reader_flag);
        // The refined control file takes its place as the run gives its job free; one that
        // could not take it makes the run a failure, in the stop box as in the pane.
        engine::Stop_If_Control_File_Not_Written();
        done = true;
    } catch (const engine::Run_Stop& stop) {
        if (message) *message = stop.what();
    } catch (const std::exception& failure) {
        // Anything else that ends a run (memory that cannot be had) ends it here too.
        Close_Run_Units();
        Show_Error_Box(std::string("! The run ended: ") + failure.what() + " !");
        if (message) *message = failure.what();
    }
    End_Run();
    return done;
}

void Start_Run() {
    winkit::Clear_Drawing_Pane();
    if (engine::Sequential_Mode == 1) {
        if (Sequential_Command.find("multi_pattern") != std::string::npos)
            engine::Multi_Pattern_Sequence = true;
        Run_Sequential_Mode(Sequential_Command);
    } else if (Job_Code().empty()) {
        Show_Error_Box("! No control file has been loaded: choose one with Load !");
        return;
    } else {
        write_banner();
        engine::Sequential_File_Number = 0;
        Run_One_Job(1);
    }
    Plot_Redraw_Pending = true;
}

}  // namespace wmarl
