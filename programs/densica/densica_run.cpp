// The run of densica: the command line, the file names, the order of the stages, the banner
// and closing lines of the listing and the exports that end every run.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "densica.h"
#include "densica_text.h"
#include "formats/formats_export.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

namespace densica {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;
using namespace text;

namespace {

const std::string Asterisk_Line = " !" + std::string(75, '*') + "!";

std::string Date_Time_Line() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32], time[32];
    std::strftime(date, sizeof date, "Date: %d/%m/%Y", &local);
    std::strftime(time, sizeof time, "Time: %H:%M:%S", &local);
    std::string field = Padded(date, 63 - 14) + time;
    return " !****  " + Padded(field, 63) + "  ****!";
}

void Write_Banner(int unit) {
    const std::string frame = " !****  ";
    rt::Write_Line(unit, Asterisk_Line);
    rt::Write_Line(
        unit, " !****  FOURIER MAPS CALCULATION PROGRAM " + std::string(Version_Text) + "****!");
    rt::Write_Line(unit, frame +
                             Padded("Release " + std::string(Release) +
                                        " of the Marlinde Suite's Fourier-map calculator",
                                    63) +
                             "  ****!");
    rt::Write_Line(unit, frame +
                             Padded("Maps, differences and Pattersons by fast Fourier "
                                    "transform",
                                    63) +
                             "  ****!");
    rt::Write_Line(unit, frame + std::string(63, ' ') + "  ****!");
    rt::Write_Line(unit, Date_Time_Line());
    rt::Write_Line(unit, Asterisk_Line);
    rt::Write_Line(unit, " ");
}

void Set_Short_Title() {
    const std::string t(quarnel::Trimmed_Both(State.Title));
    if (t.size() >= 73) {
        State.Short_Title = t.substr(0, 72) + "... " + std::string(4, ' ');
    } else {
        State.Short_Title = t.substr(0, std::min<std::size_t>(t.size(), 75));
    }
}

void Write_Closing(int unit) {
    const Densica_State& s = State;
    if (s.Stop) Write_Banner(unit);
    rt::Write_Line(unit, " ");
    rt::Write_Line(unit,
                   "       Cpu Time: " +
                       rt::Format_Text("(f8.2)", static_cast<float>(rt::Cpu_Time() - s.Cpu_Start)) +
                       " secs");
    rt::Write_Line(unit, " ");
    rt::Write_Line(unit, s.Stop ? "       Densica Program finished in Error"
                                : "       Densica Program finished OK");
    rt::Write_Line(unit, " ");
    rt::Write_Line(unit, Asterisk_Line);
    rt::Write_Line(
        unit, " !****  " + Padded(s.Short_Title, std::max<std::size_t>(s.Short_Title.size(), 63)) +
                  "  ****!");
    rt::Write_Line(unit, Date_Time_Line());
    rt::Write_Line(unit, " !****" + std::string(67, ' ') + "****!");
    rt::Write_Line(unit, Asterisk_Line);
}

// Stage 1: the input file and the listing.
void Open_Files() {
    if (!rt::File_Exists(State.Input_File)) {
        quarnel::Report_Error("Input Control File does not exist: " + State.Input_File,
                              Console_Unit);
        State.Stop = true;
        return;
    }
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    in.position = rt::File_Position::Rewind;
    if (rt::Open_Unit(Input_Unit, State.Input_File, in) != rt::IO_OK) {
        quarnel::Report_Error("Opening the Input Control File: " +
                                  std::string(quarnel::Trimmed_Both(State.Input_File)),
                              Console_Unit);
        State.Stop = true;
        return;
    }
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(Listing_Unit, State.Output_File, out) != rt::IO_OK) {
        quarnel::Report_Error(
            "Opening the Output File " + State.Output_File + ": " + rt::IO_Message, Console_Unit);
        State.Stop = true;
        return;
    }
    State.Listing_Open = true;
    Write_Banner(Listing_Unit);
}

// The grid and structure exports of every run; a map or a structure that was never made is
// not exported.
void Export_Results() {
    const Densica_State& s = State;
    if (s.Map_Ready) {
        quarnel::Save_Grid_VTS(s.Rho, s.Cell, s.Box[0], s.Box[1], s.Box[2], s.Box[3], s.Box[4],
                               s.Box[5], s.Code);
        // The grid file's header has the title alone to say what its values are.
        const std::string units = Map_Units().empty() ? "" : " [" + Map_Units() + "]";
        const std::string title =
            std::string(quarnel::Trimmed_Both(s.Title)).substr(0, 79 - units.size()) + units;
        quarnel::Save_Grid_File(s.Rho, s.Cell, title, s.Code, "P");
    }
    if (s.Cell_Given && s.Spgr_Given && s.Group.Multiplicity > 0)
        quarnel::Save_Structure_PDB(s.Cell, s.Group, s.Atoms, s.Code);
}

// The arguments, or the answers to the two prompts; false when the run ends here.
bool Take_Command_Line(const std::vector<std::string>& args, std::string& input,
                       std::string& output) {
    if (args.size() > 2) {
        quarnel::Report_Error("Wrong arguments in command line", Console_Unit);
        return false;
    }
    if (!args.empty()) {
        input = std::string(quarnel::Trimmed_Both(args[0]));
        if (args.size() == 2) output = std::string(quarnel::Trimmed_Both(args[1]));
        // An empty first argument ends the run as an empty answer to the prompt does.
        return !input.empty();
    }
    Write_Banner(Console_Unit);
    rt::Write_Text(Console_Unit, " Input Data File (.inp): ");
    rt::Flush_Unit(Console_Unit);
    std::string line;
    if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK) return false;
    input = std::string(quarnel::Trimmed_Both(line));
    if (input.empty()) return false;
    rt::Write_Text(Console_Unit, " Output Data File (.out): ");
    rt::Flush_Unit(Console_Unit);
    if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK) return false;
    output = std::string(quarnel::Trimmed_Both(line));
    return !output.empty();
}

}  // namespace

void Reset_State() {
    State = Densica_State{};
    quarnel::Allocate_Atom_List(Max_Atoms, State.Atoms);
    State.Atoms.Atom_Count = 0;
}

void Fail(std::string_view message) {
    quarnel::Report_Error(message, State.Listing_Open ? Listing_Unit : Console_Unit);
    if (State.Reason.empty()) State.Reason = message;
    State.Stop = true;
}

void Inform(std::string_view message) {
    quarnel::Report_Info(message, State.Listing_Open ? Listing_Unit : Console_Unit);
}

void Derive_File_Names(std::string_view input_name, std::string_view output_name) {
    Densica_State& s = State;
    // The input by its full name or its stem; the outputs take the stem of its file name.
    const std::string input =
        fe::Job_File(std::string(quarnel::Trimmed_Both(input_name)), {".inp"});
    s.Code = fe::Without_Extension(input);
    s.Input_File = input;
    const std::string output(quarnel::Trimmed_Both(output_name));
    if (output.empty()) {
        s.Output_File = fe::With_Extension(input, ".fout");
    } else if (fe::File_Extension(output).empty()) {
        s.Output_File = output + ".fout";
    } else {
        s.Output_File = output;
    }
    s.Peaks_File = fe::With_Extension(input, ".pks");
    s.Binary_File = fe::With_Extension(input, ".bin");
    s.Reflection_File = fe::With_Extension(input, ".fou");
}

int Run_Densica(const std::vector<std::string>& args) {
    Reset_State();
    std::string input, output;
    if (!Take_Command_Line(args, input, output)) return 1;
    Derive_File_Names(input, output);
    State.Cpu_Start = rt::Cpu_Time();

    using Stage = void (*)();
    const Stage stages[] = {
        Open_Files,
        Read_Fourier_Commands,
        Read_Fourier_Reflections,
        [] { State.Mem_Import ? Read_Mem_Density() : Calc_Fourier_Map(); },
        [] {
            if (State.Scan) Search_Map_Peaks();
        },
        [] { Write_Fourier_Report(Listing_Unit); },
        [] {
            if (State.Binary_Requested) Write_Binary_Map();
        },
    };
    // The first three stages read the inputs.
    constexpr int reading_stages = 3;
    int stage_number = 0;
    for (const Stage stage : stages) {
        if (State.Stop) break;
        if (stage_number++ == reading_stages) State.Inputs_Read = true;
        stage();
        Set_Short_Title();
    }
    Set_Short_Title();
    // A failed run exports nothing: the exports of an earlier run stay as they were.
    if (!State.Stop) Export_Results();
    State.Rho.release();
    State.Peaks.release();
    if (State.Stop) {
        for (const int unit : {Peaks_Unit, Binary_Unit}) rt::Abandon_Unit(unit);
        // Inputs that could not be read leave no listing: the earlier one stays as it was, and
        // the reason that the listing would have held goes to the console.
        if (!State.Inputs_Read && State.Listing_Open) {
            rt::Abandon_Unit(Listing_Unit);
            State.Listing_Open = false;
            quarnel::Report_Error(State.Reason, Console_Unit);
            quarnel::Report_Info("Densica Program finished in Error: the input " +
                                     State.Input_File + " cannot be used",
                                 Console_Unit);
        }
    }
    if (State.Listing_Open) {
        Write_Closing(Listing_Unit);
        if (State.Stop) {
            // The listing ends with the reason, as the console gives it.
            quarnel::Report_Error(State.Reason, Listing_Unit);
            quarnel::Report_Error(State.Reason, Console_Unit);
            quarnel::Report_Info("Densica Program finished in Error (input " + State.Input_File +
                                     "): see the listing " + State.Output_File,
                                 Console_Unit);
        }
    } else {
        // The listing never opened, or was dropped: the closing lines go to the console.
        Write_Closing(Console_Unit);
    }
    for (const int unit : {Input_Unit, Reflection_Unit, Atom_Unit, Peaks_Unit, Binary_Unit,
                           Density_Unit, Listing_Unit})
        if (rt::Unit_Is_Open(unit)) rt::Close_Unit(unit);
    const bool written = rt::Failed_Output_Files().empty();
    return State.Stop || !written ? 1 : 0;
}

}  // namespace densica
