// The converter's main program: file names, molecules with their frames, the cell, the banner
// and the report.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "crystal/structure_checks.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_orientation.h"
#include "molecules/molecule_blocks.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "rigidor.h"

namespace rigidor {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

namespace {

using fe::Console_Line;

std::string Ask(std::string_view prompt) {
    fe::Console_Prompt(prompt);
    return std::string(quarnel::Trimmed(fe::Console_Answer().value_or("")));
}

// Exactly n numbers of the text, separated by blanks or commas, each read whole by the grammar
// of a number; false when fewer stand there, a word is no finite number, or a further word that
// begins as a number follows them (a decimal comma reads as two).
bool Read_Numbers(std::string_view text, std::span<float> values) {
    std::size_t k = 0;
    bool whole = true, more = false;
    quarnel::For_Each_List_Value(text, [&](const quarnel::List_Value& v) {
        if (k == values.size()) {
            more = fe::Begins_As_Number(v.word);
            return false;
        }
        // A null (two commas) stands for no number, and r*x for more than one.
        if (v.null || !quarnel::Read_Number(v.word, values[k])) {
            whole = false;
            return false;
        }
        ++k;
        return true;
    });
    return whole && k == values.size() && !more;
}

// The number (from 1) of the line of the input read last, by Next_Line or the molecule reader,
// for messages.
int Line_Number = 0;

// A line of the input that the run cannot use: the reason on the console with the line, and
// the reading stops.
bool Refuse_Line(std::string_view reason, std::string_view line) {
    Console_Line(" => " + std::string(reason));
    Console_Line("    line " + std::to_string(Line_Number) + " of " + State.Input_File_Name + ": " +
                 std::string(quarnel::Trimmed(line)));
    return false;
}

// Whether a line was refused for a character no reader takes (a NUL, a carriage return within
// the line): the reading ends there as at the end of the file, and the run with it.
bool Line_Refused = false;

// The line read whole and left-adjusted, and its lower-case copy.
bool Next_Line(std::string& adjusted, std::string& lower) {
    std::string line;
    if (rt::Read_Line(Input_Unit, line) != rt::IO_OK) return false;
    ++Line_Number;
    if (const std::string fault = fe::Blank_Separators(line, State.Input_File_Name, Line_Number);
        !fault.empty()) {
        Console_Line(fault);
        Line_Refused = true;
        return false;
    }
    const std::size_t first = line.find_first_not_of(' ');
    adjusted = first == std::string::npos ? std::string() : line.substr(first);
    lower = quarnel::Lower_Case(adjusted);
    return true;
}

// The place of molecule n's block for a message about it: the molecule (after the first), the
// file, the line the reader stopped at where its text names none, and the block's keyword line
// where that is another (an atom count too large reads the lines after the block as atoms).
std::string Block_Place(int n, const std::string& text, const quarnel::Molecule_Block_Lines& at) {
    const Converter_State& s = State;
    std::string place =
        (n > 1 ? "molecule " + std::to_string(n) + " of " : std::string()) + s.Input_File_Name;
    int named = 0;
    if (text.find(" in line ") == std::string::npos && text.rfind("Molecule not found", 0) != 0) {
        place += ", line " + std::to_string(Line_Number);
        named = Line_Number;
    }
    if (at.Head > 0 && at.Head != named)
        place += ", in the block of line " + std::to_string(at.Head);
    return place;
}

// The first number of molecule n that its outputs cannot be made with, as the message that
// names its line; "" when every one can. The converted file writes each atom's B and occupancy
// whole. The centre of a block and the atoms of a fractional one are fractional coordinates,
// which no calculation should meet beyond what single precision resolves.
std::string Unusable_Number(int n) {
    const Converter_State& s = State;
    const quarnel::Molecule_Record& m = s.Molecules(n);
    const quarnel::Molecule_Block_Lines& at = s.Block_Lines(n);
    const std::string of =
        (n > 1 ? " (molecule " + std::to_string(n) + " of " : " (") + s.Input_File_Name + ")";
    const auto beyond = [](const quarnel::Vec3& v) {
        for (int k = 1; k <= 3; ++k)
            if (!(std::fabs(v(k)) <= quarnel::Max_Fractional_Coordinate)) return true;
        return false;
    };
    if (m.In_Crystal && beyond(m.Centre))
        return "  Error in read_molecule: the centre in line " + std::to_string(at.Position) +
               " is beyond 1000 in fractional coordinates" + of;
    for (int i = 1; i <= m.N_Atoms; ++i) {
        const std::string atom = "atom " + std::string(quarnel::Trimmed(m.Atom_Label(i))) +
                                 " in line " + std::to_string(at.Atoms[std::size_t(i - 1)]);
        if (m.Coordinates_Type == "F" &&
            beyond({m.Atom_Coordinates(1, i), m.Atom_Coordinates(2, i), m.Atom_Coordinates(3, i)}))
            return "  Error in read_molecule: a coordinate of " + atom +
                   " is beyond 1000 in fractional coordinates" + of;
    }
    return {};
}

// Molecules with their frames. False, after the message, when a block after the first cannot
// be read, an xyz_frame line cannot be used, or the file holds more molecules than the run
// takes: a molecule left out would be a block missing without a word.
bool Read_Molecules() {
    Converter_State& s = State;
    for (int n = 1; n <= Max_Molecules + 1; ++n) {
        s.Molecule_Count = n;
        quarnel::Molecule_Record molecule;
        quarnel::Molecule_Block_Lines lines;
        // An atom without its three coordinates would be placed at a made-up point.
        quarnel::Get_Molecule_From_Unit(Input_Unit, n <= Max_Molecules ? s.Molecules(n) : molecule,
                                        &Line_Number, true, &lines);
        if (quarnel::Molecule_Error) {
            const std::string text(quarnel::Trimmed(quarnel::Molecule_Error_Text));
            s.Molecule_Count = n - 1;
            // No further head line: the list of molecules has ended.
            if (n > 1 && text.rfind("Molecule not found in file!", 0) == 0) return true;
            Console_Line("  Error in read_molecule: " + text + " (" + Block_Place(n, text, lines) +
                         ")");
            // Without a first molecule the run ends on the message that none was loaded.
            return n == 1;
        }
        if (n <= Max_Molecules) {
            s.Block_Lines(n) = lines;
            s.Block_End(n) = Line_Number;
            const std::string unusable = Unusable_Number(n);
            if (!unusable.empty()) {
                Console_Line(unusable);
                s.Molecule_Count = n - 1;
                return n == 1;
            }
        }
        if (n > Max_Molecules) {
            s.Molecule_Count = Max_Molecules;
            Console_Line(" => More than " + std::to_string(Max_Molecules) + " molecules in " +
                         s.Input_File_Name + ": the converter takes " +
                         std::to_string(Max_Molecules) + " at most");
            return false;
        }
        std::string adjusted, lower;
        while (Next_Line(adjusted, lower)) {
            if (lower.rfind("xyz_frame", 0) == 0) {
                std::array<float, 9> p{};
                if (!Read_Numbers(adjusted.substr(9), p))
                    return Refuse_Line(
                        "The xyz_frame line needs nine finite numbers: the points P1, P2 and P3",
                        adjusted);
                for (float v : p)
                    if (std::fabs(v) > quarnel::Max_Fractional_Coordinate)
                        return Refuse_Line(
                            "A point of the xyz_frame line is beyond 1000 in "
                            "fractional coordinates",
                            adjusted);
                s.XYZ_Frame_P1(n) = {p[0], p[1], p[2]};
                s.XYZ_Frame_P2(n) = {p[3], p[4], p[5]};
                s.XYZ_Frame_P3(n) = {p[6], p[7], p[8]};
                s.XYZ_Frame_Given(n) = true;
                s.XYZ_Frame_Line(n) = Line_Number;
                s.XYZ_Frame_Text[static_cast<std::size_t>(n)] =
                    std::string(quarnel::Trimmed(adjusted));
                break;
            }
            if (lower.rfind("mole", 0) == 0) {
                rt::Backspace_Unit(Input_Unit);
                --Line_Number;
                break;
            }
        }
    }
    return true;
}

// Every frame spans a frame in the cell: three points that neither coincide nor lie on one
// line. False, after the message naming the frame's line, when one does not.
bool Check_Frames() {
    Converter_State& s = State;
    if (!s.Cell_Given) return true;
    for (int n = 1; n <= s.Molecule_Count; ++n) {
        if (!s.XYZ_Frame_Given(n)) continue;
        float phi = 0, theta = 0, chi = 0;
        quarnel::Clear_Geometry_Error();
        quarnel::Calc_Frame_Angles(s.XYZ_Frame_P1(n), s.XYZ_Frame_P2(n), s.XYZ_Frame_P3(n),
                                   s.Crystal_Cell.Cr_Orth_cel, phi, theta, chi, nullptr, "D");
        if (!quarnel::Geometry_Error) continue;
        Console_Line(rt::Format_Text("(a,i2,a)", " => ERROR for Molecule #", n,
                                     ": the xyz_frame points coincide or lie on one line"));
        Console_Line("    line " + std::to_string(s.XYZ_Frame_Line(n)) + " of " +
                     s.Input_File_Name + ": " + s.XYZ_Frame_Text[static_cast<std::size_t>(n)]);
        // Points apart in the file may meet in a cell too small or too large to part them.
        Console_Line("    in the cell of line " + std::to_string(s.Cell_Line) + " of " +
                     s.Input_File_Name);
        return false;
    }
    return true;
}

// The cell: the last cell line of the file. False, after the message, when a cell line cannot
// be read or gives no cell.
bool Read_Cell() {
    Converter_State& s = State;
    quarnel::Clear_Molecule_Error();
    rt::Rewind_Unit(Input_Unit);
    Line_Number = 0;
    std::string adjusted, lower;
    while (Next_Line(adjusted, lower)) {
        if (lower.rfind("cel", 0) != 0) continue;
        std::array<float, 6> p{};
        if (!Read_Numbers(adjusted.size() > 4 ? adjusted.substr(4) : "", p))
            return Refuse_Line(
                "The cell line needs six finite numbers: a, b, c, alpha, beta, gamma", adjusted);
        // An angle of 0 stands for 90 degrees; a negative one or one of 180 and more for none.
        for (int i = 3; i < 6; ++i)
            if (p[static_cast<std::size_t>(i)] < 0.0f || p[static_cast<std::size_t>(i)] >= 180.0f)
                return Refuse_Line("The cell angles must lie between 0 and 180 degrees", adjusted);
        quarnel::Cell_Type cell;
        quarnel::Clear_Metrics_Error();
        quarnel::Setup_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell, "A");
        if (quarnel::Metrics_Error)
            return Refuse_Line("The cell line gives no cell: " +
                                   std::string(quarnel::Trimmed(quarnel::Metrics_Error_Text)),
                               adjusted);
        if (!quarnel::Cell_Metrics_Finite(cell))
            return Refuse_Line(
                "The cell line gives a cell whose metric single precision cannot hold (its "
                "volume, its reciprocal or its matrices beyond 3.4e38 or below 1.2e-38)",
                adjusted);
        s.Crystal_Cell = cell;
        s.Cell_Given = true;
        s.Cell_Line = Line_Number;
    }
    return true;
}

// Whether the line is one of a keyword file's structure (its title, space group, atoms and the
// other items of the structure reader, by the start of the first word), which the other programs
// that read the file take and this one passes by.
bool Structure_Line(std::string_view lower) {
    static constexpr std::string_view keywords[] = {
        "phase_", "spgr", "spaceg", "subg", "gen",   "symm",  "atom", "u_ij",
        "b_ij",   "beta", "trans",  "wave", "rngsl", "title", "cmdl", "patt_"};
    for (const std::string_view k : keywords)
        if (lower.starts_with(k)) return true;
    return false;
}

// Whether the line reads as an atom row of a molecule's block: a label and a species that are
// no numbers, then at least three numbers and nothing else.
bool Atom_Row(std::string_view line) {
    std::string rest(line), word;
    std::vector<std::string> words;
    for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty();
         quarnel::Cut_First_Word(rest, nullptr, &word))
        words.push_back(word);
    if (words.size() < 5) return false;
    float v = 0.0f;
    if (quarnel::Read_Number(words[0], v) || quarnel::Read_Number(words[1], v)) return false;
    return std::all_of(words.begin() + 2, words.end(),
                       [&v](const std::string& w) { return quarnel::Read_Number(w, v); });
}

// Names each line of the input that no reader took (a misspelt keyword): neither a line of a
// molecule's block, nor a frame or a cell line, a blank or a comment line, nor a line of the
// structure, which other programs read. A line no reader took that reads as an atom row stops
// the run with its line: after a block's atoms it is one more atom than the block's count (a
// line put among its atoms made the block take it, and leave its last atom out), and before or
// between blocks an atom of no molecule; either way the molecule converted would not be the
// file's. False after that refusal.
bool Name_Unread_Lines() {
    const Converter_State& s = State;
    std::vector<int> taken;
    for (int n = 1; n <= s.Molecule_Count; ++n) {
        const quarnel::Molecule_Block_Lines& b = s.Block_Lines(n);
        taken.push_back(s.XYZ_Frame_Line(n));
        taken.insert(taken.end(), b.Taken.begin(), b.Taken.end());
    }
    rt::Rewind_Unit(Input_Unit);
    Line_Number = 0;
    std::string adjusted, lower;
    while (Next_Line(adjusted, lower)) {
        if (adjusted.empty() || adjusted[0] == '!' || lower.rfind("cel", 0) == 0 ||
            Structure_Line(lower) ||
            std::find(taken.begin(), taken.end(), Line_Number) != taken.end())
            continue;
        if (Atom_Row(adjusted)) {
            int block = 0;
            for (int n = 1; n <= s.Molecule_Count; ++n)
                if (s.Block_Lines(n).Head < Line_Number) block = n;
            if (block == 0) return Refuse_Line("An atom row before the first molecule", adjusted);
            const quarnel::Molecule_Block_Lines& b = s.Block_Lines(block);
            return Refuse_Line("An atom row after the " + std::to_string(b.Atoms.size()) +
                                   " atoms that the block of line " + std::to_string(b.Head) +
                                   " gives: is its count short, or a line put among its atoms?",
                               adjusted);
        }
        Console_Line(
            fe::Unread_Line_Text(s.Input_File_Name, Line_Number, fe::First_Word(adjusted)));
    }
    return true;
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
        s.Input_File_Name = std::string(quarnel::Trimmed(args[0]));
        if (args.size() == 2) s.Output_File_Name = std::string(quarnel::Trimmed(args[1]));
    } else {
        s.Input_Error = true;
        return;
    }
    if (quarnel::Trimmed_Both(s.Input_File_Name).empty()) {
        s.Input_Error = true;
        return;
    }
    s.Input_File_Name = fe::Job_File(s.Input_File_Name, {".qkf"});
    if (quarnel::Trimmed_Both(s.Output_File_Name).empty()) s.Output_File_Name = s.Input_File_Name;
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
    Line_Number = 0;
    Line_Refused = false;
    const bool read = Read_Molecules() && !Line_Refused && Read_Cell() && !Line_Refused &&
                      Name_Unread_Lines() && !Line_Refused;
    rt::Close_Unit(Input_Unit);
    return read && Check_Frames();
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
    // The fragment is made only once the input has given what it needs, and held until every
    // molecule is converted.
    fe::Hold_Run_Outputs(fe::Without_Extension(s.Output_File_Name));
    if (!Open_Output_File()) {
        rt::Discard_Outputs();
        return 1;
    }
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
                            ": ", std::string(quarnel::Trimmed(s.Molecules(i).Molecule_Name)));
        Console_Line("        Type of coordinates : " + s.Molecules(i).Coordinates_Type);
    }
    // A molecule that could not be converted gives no block: the run has failed, and its
    // fragment is dropped.
    if (!Convert_Molecule_To_Rigid()) {
        Console_Line(" => Program finished with errors: " + s.Output_File_Name + " is not written");
        rt::Discard_Outputs();
        Close_Files();
        return 1;
    }
    Console_Line(" => Program finished ... see output file: " + s.Output_File_Name);
    Close_Files();
    return rt::Commit_Outputs() == rt::IO_OK ? 0 : 1;
}

}  // namespace rigidor
