// The converter's main program: file names, molecules with their frames, the cell, the banner
// and the report.
#include <algorithm>
#include <array>
#include <span>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "molecules/molecule_blocks.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "rigidor.h"

namespace rigidor {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

namespace {

constexpr std::size_t Name_Length = 150;
constexpr std::size_t Line_Length = 132;

using fe::Console_Line;
using fe::Trim;

std::string Ask(std::string_view prompt) {
    fe::Console_Prompt(prompt);
    return Trim(fe::Console_Answer().value_or("").substr(0, Name_Length));
}

// Exactly the first n numbers of the text, separated by blanks or commas; false when fewer
// stand there or a word is no number.
bool Read_Numbers(std::string_view text, std::span<float> values) {
    std::string s(text);
    std::replace(s.begin(), s.end(), ',', ' ');
    std::size_t pos = 0;
    for (float& v : values) {
        const std::size_t start = s.find_first_not_of(" \t", pos);
        if (start == std::string::npos) return false;
        std::size_t end = s.find_first_of(" \t", start);
        if (end == std::string::npos) end = s.size();
        float x = 0;
        if (rt::Read_List(s.substr(start, end - start), x) != rt::IO_OK) return false;
        v = x;
        pos = end;
    }
    return true;
}

// The line cut to 132 characters and left-adjusted, and its lower-case copy.
bool Next_Line(std::string& adjusted, std::string& lower) {
    std::string line;
    if (rt::Read_Line(Input_Unit, line) != rt::IO_OK) return false;
    if (line.size() > Line_Length) line.resize(Line_Length);
    const std::size_t first = line.find_first_not_of(" \t");
    adjusted = first == std::string::npos ? std::string() : line.substr(first);
    lower = quarnel::Lower_Case(adjusted);
    return true;
}

void Read_Molecules() {
    Converter_State& s = State;
    for (int n = 1; n <= Max_Molecules; ++n) {
        s.Molecule_Count = n;
        quarnel::Get_Molecule_From_Unit(Input_Unit, s.Molecules(n));
        if (quarnel::Molecule_Error) {
            if (n == 1)
                Console_Line("  Error in read_molecule: " + Trim(quarnel::Molecule_Error_Text) +
                             " (" + s.Input_File_Name + ")");
            s.Molecule_Count = n - 1;
            return;
        }
        std::string adjusted, lower;
        while (Next_Line(adjusted, lower)) {
            if (lower.rfind("xyz_frame", 0) == 0) {
                std::array<float, 9> p{};
                if (!Read_Numbers(adjusted.substr(9), p)) continue;
                s.XYZ_Frame_P1(n) = {p[0], p[1], p[2]};
                s.XYZ_Frame_P2(n) = {p[3], p[4], p[5]};
                s.XYZ_Frame_P3(n) = {p[6], p[7], p[8]};
                s.XYZ_Frame_Given(n) = true;
                break;
            }
            if (lower.rfind("mole", 0) == 0) {
                rt::Backspace_Unit(Input_Unit);
                break;
            }
        }
    }
}

void Read_Cell() {
    Converter_State& s = State;
    quarnel::Clear_Molecule_Error();
    rt::Rewind_Unit(Input_Unit);
    std::string adjusted, lower;
    while (Next_Line(adjusted, lower)) {
        if (lower.rfind("cel", 0) != 0) continue;
        std::array<float, 6> p{};
        if (!Read_Numbers(adjusted.size() > 4 ? adjusted.substr(4) : "", p)) continue;
        quarnel::Cell_Type cell;
        quarnel::Setup_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell, "A");
        if (quarnel::Metrics_Error) break;
        s.Crystal_Cell = cell;
        s.Cell_Given = true;
    }
}

}  // namespace

void Read_File_Names(const std::vector<std::string>& args) {
    Converter_State& s = State;
    s.Input_File_Name.clear();
    s.Output_File_Name.clear();
    s.Input_Error = false;
    if (args.empty()) {
        s.Input_File_Name = Ask(" =>  Input Data File (.qkf ): ");
        s.Output_File_Name = Ask(" => Output Data File (.tpcr): ");
    } else if (args.size() <= 2) {
        s.Input_File_Name = Trim(args[0]);
        if (args.size() == 2) s.Output_File_Name = Trim(args[1]);
    } else {
        s.Input_Error = true;
        return;
    }
    if (fe::Left_Adjusted(s.Input_File_Name).empty()) {
        s.Input_Error = true;
        return;
    }
    s.Input_File_Name = fe::Job_File(s.Input_File_Name, {".qkf"});
    if (fe::Left_Adjusted(s.Output_File_Name).empty()) s.Output_File_Name = s.Input_File_Name;
    s.Output_File_Name = fe::With_Extension(s.Output_File_Name, ".tpcr");
}

bool Read_Input_File() {
    Converter_State& s = State;
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    if (rt::Open_Unit(Input_Unit, s.Input_File_Name, in) != rt::IO_OK) {
        Console_Line(" => The input file " + s.Input_File_Name +
                     " cannot be opened: " + rt::IO_Message);
        return false;
    }
    Read_Molecules();
    Read_Cell();
    rt::Close_Unit(Input_Unit);
    return true;
}

bool Open_Output_File() {
    Converter_State& s = State;
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(Output_Unit, s.Output_File_Name, out) == rt::IO_OK) return true;
    Console_Line(" => The output file " + s.Output_File_Name +
                 " cannot be created: " + rt::IO_Message);
    return false;
}

void Close_Files() {
    if (rt::Unit_Is_Open(Input_Unit)) rt::Close_Unit(Input_Unit);
    if (rt::Unit_Is_Open(Output_Unit)) rt::Close_Unit(Output_Unit);
}

int Main_Mol_To_Rigid_Body(const std::vector<std::string>& args) {
    State = Converter_State{};
    Converter_State& s = State;
    Read_File_Names(args);
    if (s.Input_Error && args.size() > 2)
        Console_Line(" => Wrong arguments in the command line (see rigidor --help)");
    if (!s.Input_Error && !Read_Input_File()) {
        Close_Files();
        return 1;
    }
    if (s.Molecule_Count == 0) {
        Console_Line(" ");
        Console_Line(" => No molecule is loaded!... program interrupted!");
        Close_Files();
        return 1;
    }
    // Without a cell the frames and the fractional coordinates have no metric: the run stops.
    if (!s.Cell_Given) {
        Console_Line(" => No cell given! ... program interrupted!");
        Close_Files();
        return 1;
    }
    // The fragment is made only once the input has given what it needs.
    if (!Open_Output_File()) return 1;
    const std::string hyphens = "  " + std::string(70, '-');
    const std::array<std::string, 6> banner{
        hyphens,
        "  PROGRAM RIGIDOR: Conversion of molecules to rigid bodies for Marlinde",
        hyphens,
        "                  (QMT -- VPD version: December 2004)",
        std::string(18, ' '),
        "  Information about the unit cell and reference frames: "};
    for (const std::string& line : banner) rt::Write_Line(Output_Unit, line);
    for (int i = 0; i < 5; ++i) Console_Line(banner[i]);
    rt::Write_Formatted(rt::Console_Output_Unit, "(a,i2)",
                        " => Number of molecules read: ", s.Molecule_Count);
    for (int i = 1; i <= s.Molecule_Count; ++i) {
        rt::Write_Formatted(rt::Console_Output_Unit, "(a,i2,a,a)", "        Name of molecule #", i,
                            ": ", Trim(s.Molecules(i).Molecule_Name));
        Console_Line("        Type of coordinates : " + s.Molecules(i).Coordinates_Type);
    }
    Convert_Molecule_To_Rigid();
    Console_Line(" => Program finished ... see output file: " + s.Output_File_Name);
    Close_Files();
    return 0;
}

}  // namespace rigidor
