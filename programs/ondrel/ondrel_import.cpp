// The structure importers: a job of one pattern and one phase made from a SHELX, CIF or small
// ASCII keyword file with the library's structure-file readers.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "crystal/atom_records.h"
#include "crystal/cell_conversions.h"
#include "crystal/cell_core.h"
#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/storage/atom_slots.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "formats/formats_cif.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "formats/formats_shelx.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "ondrel.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_hallderive.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_record.h"
#include "winkit/winkit.h"

namespace ondrel {

namespace {

namespace fs = std::filesystem;
using engine::Atom_Arrays;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using quarnel::Array;

constexpr std::size_t Title_Length = 150;
constexpr std::size_t Label_Length = 6;
constexpr std::size_t Symbol_Length = 20;
constexpr int Max_Generators = 48;
constexpr float Eight_Pi_Squared = 78.956825f;

const char* const Not_Found = "The required input file wasn't found";
const char* const No_Lines = "No lines could be read";

// The file's lines, whole; false when it has none (`message` says so) or, with `check_width`,
// when one is longer than the structure readers take: cut, it would lose a number across the
// cut without a word, so the file is refused naming it and the line.
bool read_lines(const std::string& path, bool check_width, Array<std::string, 1>& lines, int& n,
                std::string& message) {
    n = 0;
    quarnel::Count_File_Lines(path, n);
    if (n <= 0) {
        message = No_Lines;
        return false;
    }
    lines = Array<std::string, 1>(n);
    quarnel::Read_File_Lines(path, n, lines);
    if (!check_width) return true;
    constexpr std::size_t width = quarnel::File_Line_Width;
    for (int i = 1; i <= n; ++i)
        if (lines(i).size() > width) {
            message = " => " + path + ", line " + std::to_string(i) + ": longer than " +
                      std::to_string(width) + " characters";
            return false;
        }
    return true;
}

void set_title(const std::string& text) {
    Run_Controls.Job_Title =
        std::string(quarnel::Trimmed(quarnel::Fixed_Text("COMM " + text, Title_Length)));
}

quarnel::Cell_Type cell_record(const quarnel::Vec6& cell) {
    quarnel::Cell_Type c;
    quarnel::Setup_Cell_Metrics({cell(1), cell(2), cell(3)}, {cell(4), cell(5), cell(6)}, c);
    return c;
}

// The engine keeps a phase's cell as its figures and, in the cell slots, as the coefficients
// A..F of 1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k.
void store_cell(int phase, int pattern, const quarnel::Cell_Type& cell) {
    auto& v = engine::Phase_Pattern_Params.Phase_Param_Values;
    namespace ps = engine::phase_slot;
    for (int k = 1; k <= 3; ++k) {
        Pattern_Block.Saved_Cell(phase, k, pattern) = cell.Lengths(k);
        Pattern_Block.Saved_Cell(phase, k + 3, pattern) = cell.Angles(k);
    }
    const auto& g = cell.GR;
    v(phase, ps::Cell_A, pattern) = g(1, 1);
    v(phase, ps::Cell_B, pattern) = g(2, 2);
    v(phase, ps::Cell_C, pattern) = g(3, 3);
    v(phase, ps::Cell_D, pattern) = 2.0f * g(2, 3);
    v(phase, ps::Cell_E, pattern) = 2.0f * g(1, 3);
    v(phase, ps::Cell_F, pattern) = 2.0f * g(1, 2);
}

void set_cell(const quarnel::Cell_Type& cell) {
    store_cell(1, 1, cell);
}

void set_symbol(const std::string& symbol) {
    Phase_Flags.Space_Group_Symbol(1) =
        std::string(quarnel::Trimmed(quarnel::Fixed_Text(symbol, Symbol_Length)));
}

void set_aniso(int i, const quarnel::Atom_Record& a, const quarnel::Cell_Type& cell) {
    namespace slot = engine::atom_slot;
    Atom_Arrays.N_t(i) = 2;
    const quarnel::Vec6 beta = quarnel::Convert_U_To_Beta(a.Aniso, cell);
    for (int k = 1; k <= 6; ++k) Atom_Arrays.xl(i, slot::B11 + k - 1) = beta(k);
}

void set_position(int i, const std::string& label, const std::string& type,
                  const quarnel::Vec3& x) {
    namespace slot = engine::atom_slot;
    Atom_Arrays.Atom_Label(i) = quarnel::Fixed_Text(label, Label_Length);
    Atom_Arrays.Atom_Type(i) = std::string(quarnel::Trimmed(type));
    Atom_Arrays.xl(i, slot::X) = x(1);
    Atom_Arrays.xl(i, slot::Y) = x(2);
    Atom_Arrays.xl(i, slot::Z) = x(3);
    Atom_Arrays.N_t(i) = 0;
}

// Whether the library's reader just refused the file; its message is then the reason.
bool refused_by_reader(std::string& message) {
    if (!quarnel::Format_Error) return false;
    message = std::string(quarnel::Trimmed(quarnel::Format_Error_Text));
    return true;
}

bool too_many_atoms(int count, std::string& message) {
    if (count <= engine::NATS) return false;
    message = "The structure has " + std::to_string(count) + " atoms; the editor holds at most " +
              std::to_string(engine::NATS);
    return true;
}

// ----- SHELX

bool import_shelx(const Array<std::string, 1>& lines, int n, std::string& message) {
    int start = 1;
    std::string title;
    quarnel::Get_SHELX_Title(lines, start, n, title);
    quarnel::Vec6 cell{};
    float wavelength = 0.0f;
    quarnel::Get_SHELX_Cell(lines, start, n, cell, nullptr, &wavelength);
    int latt = 1;
    quarnel::Get_SHELX_Latt(lines, start, n, latt);
    Array<std::string, 1> symm(quarnel::SHELX_Max_Operators);
    int n_symm = 0;
    quarnel::Get_SHELX_Symm(lines, start, n, n_symm, symm);
    std::vector<std::string> generators;
    for (int k = 1; k <= n_symm; ++k) generators.push_back(std::string(quarnel::Trimmed(symm(k))));
    if (latt > 0) generators.push_back("-X,-Y,-Z");
    switch (std::abs(latt)) {
        case 2:
            generators.push_back("X+1/2,Y+1/2,Z+1/2");
            break;
        case 3:
            generators.push_back("X+2/3,Y+1/3,Z+1/3");
            generators.push_back("X+1/3,Y+2/3,Z+2/3");
            break;
        case 4:
            generators.push_back("X,Y+1/2,Z+1/2");
            generators.push_back("X+1/2,Y,Z+1/2");
            generators.push_back("X+1/2,Y+1/2,Z");
            break;
        case 5:
            generators.push_back("X,Y+1/2,Z+1/2");
            break;
        case 6:
            generators.push_back("X+1/2,Y,Z+1/2");
            break;
        case 7:
            generators.push_back("X+1/2,Y+1/2,Z");
            break;
        default:
            break;
    }
    if (generators.size() > std::size_t(Max_Generators)) {
        message = "Too many symmetry operators in the SHELX file (at most 48)";
        return false;
    }
    quarnel::SpaceGroup_Record group;
    std::string symbol = "Unknown";
    if (!generators.empty()) {
        Array<std::string, 1> gen(static_cast<int>(generators.size()));
        for (std::size_t k = 0; k < generators.size(); ++k) gen(int(k) + 1) = generators[k];
        quarnel::Clear_Symmetry_Error();
        quarnel::Set_SpaceGroup("", group, &gen, static_cast<int>(generators.size()), "gen");
        if (!quarnel::Symmetry_Error) quarnel::Derive_Hall_Symbol(group);
        if (!quarnel::Symmetry_Error) symbol = group.HM_Symbol;
    } else {
        quarnel::Set_SpaceGroup("P 1", group);
        symbol = group.HM_Symbol;
    }
    int n_species = 0;
    Array<std::string, 1> species(quarnel::SHELX_Max_Species);
    quarnel::Get_SHELX_Content(lines, start, n, n_species, species);
    int n_free = 0;
    Array<float, 1> free(quarnel::SHELX_Max_Free_Variables);
    quarnel::Get_SHELX_Fvar(lines, start, n, n_free, free);
    const quarnel::Cell_Type cell_type = cell_record(cell);
    quarnel::Atom_List_Record atoms;
    quarnel::Format_Error = false;
    quarnel::Get_SHELX_Atoms(lines, start, n, n_free, free, species, cell_type, atoms);
    if (refused_by_reader(message)) return false;
    if (too_many_atoms(atoms.Atom_Count, message)) return false;

    Reset_To_One_Phase_Job();
    Phase_Flags.Phase_Name(1) = std::string(quarnel::Trimmed(title));
    set_title(std::string(quarnel::Trimmed(title)));
    Pattern_Block.Lambda(1, 1) = wavelength;
    Pattern_Block.Lambda(2, 1) = wavelength;
    Pattern_Block.Lambda_Weights(1, 1) = 1.0f;
    Pattern_Block.Lambda_Weights(2, 1) = 1.0f;
    set_cell(cell_record(cell));
    set_symbol(symbol);
    Phase_Flags.Nat(1) = atoms.Atom_Count;
    namespace slot = engine::atom_slot;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        set_position(i, a.Label,
                     a.Chem_Symbol.substr(0, std::min<std::size_t>(2, a.Chem_Symbol.size())),
                     a.Position);
        Atom_Arrays.xl(i, slot::Occ) = a.Occ;
        // The engine adds an atom's B to its betas, as the CIF import gives it: an anisotropic
        // atom's displacement is its tensor alone.
        if (quarnel::Trimmed(a.Thermal_Type) == "aniso") {
            set_aniso(i, a, cell_type);
            Atom_Arrays.xl(i, slot::Biso) = 0.0f;
            continue;
        }
        const float biso = Eight_Pi_Squared * a.Uequiv;
        Atom_Arrays.xl(i, slot::Biso) = biso < 0.0f ? 1.0f : biso;
    }
    quarnel::Free_Atom_List(atoms);
    return true;
}

// ----- CIF

// The structure through the library's whole-structure reader, which reads the block once and
// holds the one rule that chooses the group (the file's operators, else its Hermann-Mauguin
// symbol, else its Hall symbol, an R symbol on the axes of the cell): the editor imports what
// every other program of the suite reads from the same file.
bool import_cif(const std::string& path, std::string& message) {
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::File_Lines lines;
    quarnel::Load_Crystal_Structure(path, cell, group, atoms, "CIF", std::nullopt, nullptr, &lines);
    if (refused_by_reader(message)) return false;
    if (too_many_atoms(atoms.Atom_Count, message)) return false;
    int first = 1;
    std::string title;
    quarnel::Get_CIF_Title(lines.Lines, first, lines.Number_Of_Lines, title);

    Reset_To_One_Phase_Job();
    Phase_Flags.Phase_Name(1) = std::string(quarnel::Trimmed(title));
    set_title(std::string(quarnel::Trimmed(title)));
    set_cell(cell);
    set_symbol(group.HM_Symbol);
    Phase_Flags.Nat(1) = atoms.Atom_Count;
    namespace slot = engine::atom_slot;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        std::string type(quarnel::Trimmed(quarnel::Fixed_Text(a.Scatt_Symbol, 4)));
        for (char& ch : type)
            if (std::string_view("0123456789+-").find(ch) != std::string_view::npos) ch = ' ';
        set_position(i, a.Label, type, a.Position);
        // The reader's occupancy is the control file's: the chemical one times m / M.
        Atom_Arrays.xl(i, slot::Occ) = a.Occ;
        if (quarnel::Trimmed(a.Thermal_Type) == "aniso") {
            Atom_Arrays.N_t(i) = 2;
            for (int k = 1; k <= 6; ++k) Atom_Arrays.xl(i, slot::B11 + k - 1) = a.Aniso(k);
            Atom_Arrays.xl(i, slot::Biso) = 0.0f;
        } else {
            Atom_Arrays.xl(i, slot::Biso) = a.Biso;
        }
    }
    quarnel::Free_Atom_List(atoms);
    return true;
}

// ----- ASCII keywords

bool import_ascii(const std::string& path, const Array<std::string, 1>& lines, int n,
                  std::string& message) {
    int start = 1;
    std::string text;
    quarnel::Find_Keyword_Text(lines, start, n, "title", text, '!');
    const std::string title(quarnel::Trimmed_Both(text));
    Array<float, 1> reals(20);
    Array<int, 1> integers(20);
    int count = 0;
    start = 1;
    quarnel::Find_Keyword_Values(lines, start, n, "cell", reals, integers, count, '!');
    if (count != 6) {
        // The title is the only thing taken before the cell refused the file: the job in the
        // editor is kept, unlike the plain reset that would leave a job without atoms.
        message = "Cannot read Cell parameters!";
        return false;
    }
    quarnel::Vec6 cell{};
    for (int k = 1; k <= 6; ++k) cell(k) = reals(k);
    start = 1;
    quarnel::Find_Keyword_Text(lines, start, n, "spgr", text, '!');
    const std::string symbol(quarnel::Trimmed_Both(text));
    struct Atom_Line {
        std::string label, symbol;
        std::vector<float> values;
    };
    std::vector<Atom_Line> found;
    start = 1;
    while (start <= n) {
        int at = start;
        quarnel::Find_Keyword_Text(lines, at, n, "atom", text, '!');
        if (quarnel::Trimmed(text).empty() && at == start &&
            quarnel::Upper_Case(lines(at)).find("ATOM") == std::string::npos)
            break;
        start = at + 1;
        std::string rest(quarnel::Trimmed_Left(text));
        std::string label, chemical;
        quarnel::Cut_First_Word(rest, nullptr, &label);
        rest = std::string(quarnel::Trimmed_Left(rest));
        quarnel::Cut_First_Word(rest, nullptr, &chemical);
        // A line of an atom, its numbers after the label and the symbol, is read whole: a word
        // there that is no number (0,5 or 1e) would end its numbers unseen, the atom then left
        // out or without its occupancy. A line whose words after them are no numbers is none.
        const std::string numbers_text(quarnel::Trimmed_Both(rest));
        const auto words = quarnel::Record_Words(numbers_text, {});
        const auto word = [&](std::size_t k) {
            return std::string_view(numbers_text)
                .substr(words[k].start, words[k].end - words[k].start);
        };
        if (words.empty() || !engine::free_numbers::Taken_For_Number(word(0))) continue;
        const std::string place = "line " + std::to_string(at) + " of " + path;
        for (std::size_t k = 0; k < words.size(); ++k) {
            const quarnel::Number_Reading r =
                quarnel::Read_Number(word(k), quarnel::Getnum_Grammar);
            if (r.Verdict != quarnel::Number_Verdict::Number) {
                message = quarnel::Number_Word_Refusal_Text(word(k), r.Verdict, place,
                                                            quarnel::Trimmed_Both(lines(at)));
                return false;
            }
        }
        if (words.size() < 3) {
            message = "The atom of " + place + " holds " + std::to_string(words.size()) +
                      (words.size() == 1 ? " number" : " numbers") +
                      " where an atom takes x, y and z at least: " +
                      std::string(quarnel::Trimmed_Both(lines(at)));
            return false;
        }
        int numbers = 0;
        quarnel::GETNUM(numbers_text, reals, integers, numbers);
        Atom_Line a{label.substr(0, std::min(label.size(), Label_Length)),
                    chemical.substr(0, std::min<std::size_t>(2, chemical.size())),
                    {}};
        for (int k = 1; k <= std::min(numbers, 5); ++k) a.values.push_back(reals(k));
        found.push_back(a);
    }
    if (too_many_atoms(static_cast<int>(found.size()), message)) return false;
    Reset_To_One_Phase_Job();
    set_title(title);
    set_cell(cell_record(cell));
    Phase_Flags.Space_Group_Symbol(1) = quarnel::Fixed_Text(symbol, Symbol_Length);
    namespace slot = engine::atom_slot;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Atom_Line& a = found[k];
        const int i = static_cast<int>(k) + 1;
        set_position(i, a.label, a.symbol, {a.values[0], a.values[1], a.values[2]});
        Atom_Arrays.xl(i, slot::Biso) = a.values.size() >= 4 ? a.values[3] : 1.0f;
        Atom_Arrays.xl(i, slot::Occ) = a.values.size() >= 5 ? a.values[4] : 1.0f;
    }
    Phase_Flags.Nat(1) = static_cast<int>(found.size());
    return true;
}

std::optional<std::string> choose(const char* filter, const std::string& pattern) {
    const std::string last(quarnel::Trimmed(Editor_Settings.last_directory));
    winkit::File_Dialog dialog{filter,
                               last.empty() ? pattern : last + Editor_Settings.separator + pattern,
                               "Marlinde Editor Files"};
    auto chosen = winkit::Open_File_Dialog(dialog);
    if (!chosen) return std::nullopt;
    const auto separator = chosen->find_last_of("/\\");
    if (separator != std::string::npos)
        Editor_Settings.last_directory = chosen->substr(0, separator);
    return chosen;
}

}  // namespace

void Reset_To_One_Phase_Job() {
    if (!Engine_Arrays_Allocated()) {
        engine::Read_Dimension_File();
        engine::Allocate_Refinement_Arrays();
    }
    // Nothing of the job before but its title: every count and value of its phases and
    // patterns would otherwise stand in the new job's control file (an angle restraint count
    // without its restraints, which the engine then refuses).
    const std::string title = Run_Controls.Job_Title;
    engine::Reset_Whole_Job();
    Forget_Pattern_Files();
    Run_Controls.Job_Title = title;
    engine::Dimensions.Number_of_Patterns = 1;
    Phase_Flags.Nph = 1;
    Run_Controls.Zid = 1;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Run_Controls.Single_Pattern_Form = true;
    Run_Controls.Aut_Flag = true;
}

void Forget_Pattern_Files() {
    for (int p = 1; p <= engine::Max_File_Patterns; ++p) {
        engine::Run_File_Names(p).clear();
        engine::Data_File_Extensions(p).clear();
        engine::Resolution_File_Names(p).clear();
        engine::Reflection_File_Is_Data_File(p) = false;
    }
    engine::Alternate_Reflection_File = 0;
}

std::optional<std::string> Select_CIF_Import_File() {
    auto chosen = choose("Crystallographic Input File|*.cif|", "*.cif");
    if (!chosen) return std::nullopt;
    return Without_Extension(std::string(quarnel::Trimmed(*chosen))) + ".cif";
}

std::optional<std::string> Select_SHELX_Import_File() {
    auto chosen = choose("SHELX Input File|*.ins;*.res|", "");
    if (!chosen) return std::nullopt;
    // The instruction file comes first when both are there.
    const std::string code = Without_Extension(std::string(quarnel::Trimmed(*chosen)));
    return fs::exists(code + ".ins") ? code + ".ins" : code + ".res";
}

bool Import_Structure(const std::string& path, std::string_view kind, std::string& message) {
    const bool ascii = kind == "ascii";
    if (!ascii && !fs::exists(path)) {
        message = Not_Found;
        return false;
    }
    // A structure file is text: a program or a picture chosen by mistake is said to be one.
    {
        std::ifstream in(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (const int line = First_Binary_Line(text); line > 0) {
            message = "The file " + path + " is not a text file, as a structure file is: line " +
                      std::to_string(line) + " holds bytes that no text holds";
            return false;
        }
    }
    Array<std::string, 1> lines(1);
    int n = 0;
    // SHELX and keyword files are read whole, as the structure loader reads them: cut at column
    // 80 their lines would lose a number across it without a word, where the readers take it
    // whole or refuse the line, naming it and the file.
    const bool shelx = kind == "shelx";
    if (!read_lines(path, kind != "cif", lines, n, message)) return false;
    const quarnel::Scoped_Restore reading(quarnel::formats_detail::Reading_File);
    if (shelx) quarnel::formats_detail::Reading_File = path;
    const bool done = kind == "cif"     ? import_cif(path, message)
                      : kind == "shelx" ? import_shelx(lines, n, message)
                                        : import_ascii(path, lines, n, message);
    if (!done) return false;
    if (!ascii) Job_Code() = Without_Extension(path);
    Job_Saved = false;
    Job_Is_New = false;
    Job_Modified = true;
    Forget_Job_File(ascii ? std::string() : path);
    Job_File_Stamp = {};
    Set_File_Commands_State(true);
    Update_Editor_Menu();
    Update_Status_Line();
    return true;
}

void Store_Phase_Cell(int phase, int pattern, const std::array<float, 6>& cell) {
    quarnel::Cell_Type c;
    quarnel::Setup_Cell_Metrics({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c);
    store_cell(phase, pattern, c);
}

}  // namespace ondrel
