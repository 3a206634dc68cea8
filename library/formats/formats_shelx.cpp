#include "formats/formats_shelx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

#include "crystal/cell_conversions.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace {

constexpr float Eight_Pi2 = 78.95683f;

// Instruction names of SHELX files; atom names never take these.
constexpr std::string_view Instructions[] = {
    "TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "DISP", "UNIT", "LAUE", "REM",  "MORE", "TIME",
    "END",  "HKLF", "OMIT", "SHEL", "BASF", "TWIN", "EXTI", "SWAT", "HOPE", "MERG", "SPEC", "RESI",
    "MOVE", "ANIS", "AFIX", "HFIX", "FRAG", "FEND", "EXYZ", "EADP", "EQIV", "CONN", "PART", "BIND",
    "FREE", "DFIX", "DANG", "BUMP", "SAME", "SADI", "CHIV", "FLAT", "DELU", "SIMU", "DEFS", "ISOR",
    "NCSY", "SUMP", "L.S.", "CGLS", "BLOC", "DAMP", "STIR", "WGHT", "FVAR", "BOND", "CONF", "MPLA",
    "RTAB", "HTAB", "LIST", "ACTA", "SIZE", "TEMP", "WPDB", "FMAP", "GRID", "PLAN", "MOLE", "ANSC",
    "ANSR", "NEUT", "TWST", "XNPD", "RIGU", "PRIG", "WIGL", "BEDE", "LONE", "ABIN", "SYMN", "FLAP",
    "DELO", "SPIN", "NOTR", "ZERO", "EGEN", "STEP"};

bool Is_Instruction(std::string_view word) {
    const std::string key = Upper_Case(Fixed_Text(word, 4));
    return std::any_of(std::begin(Instructions), std::end(Instructions),
                       [&](std::string_view name) { return Trimmed(name) == key; });
}

// A residual density peak of a result file: Q followed by digits.
bool Is_Peak_Label(std::string_view word) {
    if (word.size() < 2 || (word[0] != 'Q' && word[0] != 'q')) return false;
    return std::all_of(word.begin() + 1, word.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

struct Numbers {
    Array<float, 1> reals;
    Array<int, 1> integers;
    int count = 0;
    explicit Numbers(int n) : reals(n), integers(n) {}
};

// A keyword search over the lines without their title lines. False, with the module's error
// naming the keyword's line, when its numbers hold one that is not finite, or a word where the
// instruction takes one of its first `wanted` numbers (every number when `wanted` is below 0):
// the instruction would take the numbers before it, or its defaults, without a word.
bool Search_Numbers(const Array<std::string, 1>& lines, int& start, int end,
                    std::string_view keyword, Numbers& numbers, int wanted = -1) {
    const Array<std::string, 1> search = formats_detail::Without_Title_Lines(lines, start, end);
    Scoped_Restore keep(Strings_Error_State);
    Clear_Strings_Error();
    const int from = start;
    Find_Keyword_Values(search, start, end, keyword, numbers.reals, numbers.integers,
                        numbers.count);
    if (!Strings_Error) return true;
    int line = from;
    std::string text;
    Find_Keyword_Text(search, line, end, keyword, text);
    if (Trimmed(text).empty() || line < lines.lbound() || line > lines.ubound()) return true;
    if (formats_detail::Refused_Not_Finite(line, lines(line))) return false;
    const std::string word = formats_detail::Word_Among_Numbers(text, wanted, Getnum_Grammar);
    if (word.empty()) return true;
    formats_detail::Refuse_Word(word, line, lines(line));
    return false;
}

// The line of the instruction and its text after the keyword; 0 when there is none.
int Instruction_Line(const Array<std::string, 1>& lines, int start, int end,
                     std::string_view keyword, std::string& text) {
    int line = start;
    Find_Keyword_Text(formats_detail::Without_Title_Lines(lines, start, end), line, end, keyword,
                      text);
    return Trimmed(text).empty() ? 0 : line;
}

void Search_Text(const Array<std::string, 1>& lines, int& start, int end, std::string_view keyword,
                 std::string& text) {
    const Array<std::string, 1> search = formats_detail::Without_Title_Lines(lines, start, end);
    Find_Keyword_Text_Values(search, start, end, keyword, text);
}

// " of <file>" where the structure loader read one, for a message that names a line.
std::string Place_Of_File() {
    return formats_detail::Reading_File.empty() ? std::string()
                                                : " of " + formats_detail::Reading_File;
}

// Exactly one number in the word.
bool One_Number(std::string_view word, float& value) {
    Numbers numbers(2);
    Scoped_Restore keep(Strings_Error_State);
    GETNUM(word, numbers.reals, numbers.integers, numbers.count);
    if (Strings_Error || numbers.count != 1) return false;
    value = numbers.reals(1);
    return true;
}

// The value of LATT, an integer field; false, with the module's error naming the line, for a
// word that is no integer (1.5, 1e) or one beyond the range of an integer.
bool Lattice_Code(const Array<std::string, 1>& lines, int& start, int end, int& latt) {
    latt = 1;
    Numbers numbers(4);
    const int from = start;
    if (!Search_Numbers(lines, start, end, "LATT", numbers, 1)) return false;
    if (numbers.count != 1) return true;
    std::string text, word;
    const int line = Instruction_Line(lines, from, end, "LATT", text);
    Cut_First_Word(text, nullptr, &word);
    const Number_Reading r = Read_Number(word, {.Plus_Sign = false, .Integer = true});
    if (r.Verdict == Number_Verdict::Number) {
        latt = static_cast<int>(r.Value);
        return true;
    }
    formats_detail::Refuse_Number_Word(word, r.Verdict, line, lines(line), true);
    return false;
}

}  // namespace

void Get_SHELX_Cell(const Array<std::string, 1>& lines, int& start, int end, Vec6& cell,
                    Vec6* std_cell, float* wavelength, int* z) {
    cell.v.fill(0.0f);
    if (std_cell) std_cell->v.fill(0.0f);
    if (wavelength) *wavelength = 0.0f;
    if (z) *z = 0;
    Numbers numbers(10);
    if (!Search_Numbers(lines, start, end, "CELL", numbers, 7)) return;
    if (numbers.count == 7) {
        if (wavelength) *wavelength = numbers.reals(1);
        for (int i = 1; i <= 6; ++i) cell(i) = numbers.reals(i + 1);
    }
    if (!Search_Numbers(lines, start, end, "ZERR", numbers, 7)) return;
    if (numbers.count == 7) {
        if (z) *z = numbers.integers(1);
        if (std_cell)
            for (int i = 1; i <= 6; ++i) (*std_cell)(i) = numbers.reals(i + 1);
    }
}

void Get_SHELX_Content(const Array<std::string, 1>& lines, int& start, int end, int& count,
                       Array<std::string, 1>& species, Array<float, 1>* contents) {
    count = 0;
    species.fill(std::string());
    if (contents) contents->fill(0.0f);
    std::string text;
    Search_Text(lines, start, end, "SFAC", text);
    if (!Trimmed(text).empty()) {
        Scoped_Restore keep(Strings_Error_State);
        Split_Into_Words(text, species, count);
        count = std::min(count, species.size());
    }
    if (!contents) return;
    Numbers numbers(15);
    if (!Search_Numbers(lines, start, end, "UNIT", numbers)) return;
    for (int i = 1; i <= std::min({numbers.count, 15, contents->size()}); ++i)
        (*contents)(i) = numbers.reals(i);
}

void Get_SHELX_Fvar(const Array<std::string, 1>& lines, int& start, int end, int& count,
                    Array<float, 1>& free_variables) {
    count = 1;
    free_variables.fill(1.0f);
    Numbers numbers(15);
    if (!Search_Numbers(lines, start, end, "FVAR", numbers)) return;
    if (numbers.count < 1) return;
    count = std::min({numbers.count, 15, free_variables.size()});
    free_variables.fill(0.0f);
    for (int i = 1; i <= count; ++i) free_variables(i) = numbers.reals(i);
}

void Get_SHELX_Latt(const Array<std::string, 1>& lines, int& start, int end, int& latt) {
    Lattice_Code(lines, start, end, latt);
}

void Get_SHELX_Symm(const Array<std::string, 1>& lines, int& start, int end, int& count,
                    Array<std::string, 1>& operators) {
    count = 0;
    operators.fill(std::string());
    int line = start;
    int last_found = 0;
    const int hi = std::min(end, lines.ubound());
    while (line <= hi) {
        std::string text;
        int at = line;
        Search_Text(lines, at, hi, "SYMM", text);
        if (Trimmed(text).empty()) break;
        ++count;
        // The operator is kept whole: cut at a width, Z+1/2 could read Z+1, another operator.
        if (count <= operators.size()) operators(count) = std::string(Trimmed(text));
        last_found = at;
        line = at + 1;
    }
    count = std::min(count, operators.size());
    start = last_found > 0 ? last_found + 1 : 1;
}

void Get_SHELX_Title(const Array<std::string, 1>& lines, int& start, int end, std::string& title) {
    Find_Keyword_Text_Values(lines, start, end, "TITL", title);
}

void Get_SHELX_Atoms(const Array<std::string, 1>& lines, int start, int end, int n_free,
                     const Array<float, 1>& free_variables, const Array<std::string, 1>& species,
                     const Cell_Type& cell, Atom_List_Record& atoms) {
    formats_detail::Reset_Atom_List(atoms);
    start = std::max(start, lines.lbound());
    end = std::min(end, lines.ubound());
    std::vector<Atom_Record> read;
    Array<std::string, 1> words(15), whole_words(15);
    for (int j = start; j <= end; ++j) {
        const std::string line = Fixed_Text(lines(j), 80);
        if (Trimmed(line).empty()) continue;
        // Past column 80 a "!" begins a comment, as it does on an instruction line.
        std::string_view whole_line = lines(j);
        if (const std::size_t bang = whole_line.find('!', 80); bang != std::string_view::npos)
            whole_line = whole_line.substr(0, bang);
        // A line within the 80 columns is its own whole: its words are split once.
        const bool longer = lines(j).size() > 80;
        int n = 0, n_whole = 0;
        {
            Scoped_Restore keep(Strings_Error_State);
            Split_Into_Words(line, words, n);
            if (longer)
                Split_Into_Words(whole_line, whole_words, n_whole);
            else
                n_whole = n;
        }
        // An anisotropic atom may stand on one line of twelve words, beyond the 80 columns that
        // its continued form keeps to; left out, the atoms riding on it would ride on another.
        const bool one_line = n_whole == 12;
        // A word that runs on past column 80 is read whole: cut there, 0.0253 would read 0.02.
        const bool across = n_whole == n && Trimmed(whole_line).size() > 80;
        if (longer && (one_line || across)) {
            words = whole_words;
            n = n_whole;
        }
        const auto no_atom = [&] {
            return Is_Instruction(words(1)) || Is_Peak_Label(Trimmed(words(1)));
        };
        float species_number = 0.0f;
        if (n_whole > n && !one_line && n >= 2 && !no_atom() &&
            One_Number(words(2), species_number)) {
            // Words wholly past column 80 of an atom's line: read, they would change what the
            // line holds; cut off, their values would be lost without a word.
            Set_Format_Error(" => Atom " + std::string(Trimmed(words(1))) + " (" +
                             formats_detail::Place_Of_Line(j) +
                             ") goes on past column 80, where an atom line ends: " +
                             std::string(Trimmed_Both(lines(j))));
            return;
        }
        if (n < 5 || (n > 9 && !one_line)) continue;
        if (no_atom()) continue;
        const int numeric_last = n == 5 ? 5 : n == 6 ? 6 : n <= 8 ? 7 : n == 9 ? 8 : 12;
        Vec<float, 12> v{};
        int bad = 0;
        for (int k = 2; k <= numeric_last && bad == 0; ++k)
            if (!One_Number(words(k), v(k))) bad = k;
        if (formats_detail::Refused_Not_Finite(j, lines(j))) return;
        // A line whose species is no number is no atom line; one that names its species and
        // then holds a word where a number stands is an atom that cannot be read, and so is one
        // whose species begins as a number and is none (1e, -, 0x10).
        if (bad == 2) {
            const char c = Trimmed(words(2)).empty() ? ' ' : words(2)[0];
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
                continue;
        }
        if (bad > 0) {
            formats_detail::Refuse_Word(Trimmed(words(bad)), j, lines(j));
            return;
        }
        // A coordinate of 10 or more is fixed at the coordinate less 10.
        Vec3 position{{v(3), v(4), v(5)}};
        for (int c = 1; c <= 3; ++c)
            if (position(c) >= 10.0f) position(c) -= 10.0f;
        if (!formats_detail::Position_In_Range(position, Trimmed(words(1)), j, lines(j))) return;
        Numbers continuation(6);
        if (n == 9) {
            if (j >= end) continue;
            Scoped_Restore keep(Strings_Error_State);
            GETNUM(lines(j + 1), continuation.reals, continuation.integers, continuation.count);
            if (formats_detail::Refused_Not_Finite(j + 1, lines(j + 1))) return;
            if (Trimmed(words(9)) == "=") {
                const std::string word =
                    formats_detail::Word_Among_Numbers(lines(j + 1), 4, Getnum_Grammar);
                if (!word.empty()) {
                    formats_detail::Refuse_Word(word, j + 1, lines(j + 1));
                    return;
                }
            }
            if (Strings_Error || continuation.count != 4) {
                // After "=" the line goes on: a continuation that is not four numbers would
                // leave the atom out, and the atoms riding on it would ride on another.
                if (Trimmed(words(9)) != "=") continue;
                Set_Format_Error(" => The continuation of atom " + std::string(Trimmed(words(1))) +
                                 " in line " + std::to_string(j + 1) + Place_Of_File() +
                                 " is not the four numbers U33 U23 U13 U12: " +
                                 std::string(Trimmed_Both(lines(j + 1))));
                return;
            }
        }
        // The species is the integer place of its element in the SFAC list.
        const bool in_list = v(2) >= 1.0f && v(2) < static_cast<float>(species.size() + 1) &&
                             v(2) == std::floor(v(2));
        const int k = in_list ? static_cast<int>(v(2)) : 0;
        if (!in_list || Trimmed(species(k)).empty()) {
            Set_Format_Error(" => Atom " + std::string(Trimmed(words(1))) + " on line " +
                             std::to_string(j) + " names species " +
                             std::string(Trimmed(words(2))) + ", which is not in the SFAC list");
            return;
        }
        Atom_Record atom;
        Init_Atom_Site(atom);
        Set_Text(atom.Label, words(1), 4);
        const std::string name(Trimmed(species(k)));
        atom.Chem_Symbol = Upper_Case(name.substr(0, 1)) + Lower_Case(name.substr(1, 1));
        for (int c = 1; c <= 3; ++c) atom.Position(c) = v(c + 2);
        atom.Aniso_Type = "u_ij";
        atom.Occ = n >= 6 ? v(6) : 1.0f;
        atom.Thermal_Type = "isotr";
        atom.Uequiv = n >= 7 ? v(7) : 0.05f;
        if (n >= 9) {
            // U11 U22 on the atom's line, U33 U23 U13 U12 after them or on the continuation.
            const bool c = !one_line;
            const float u33 = c ? continuation.reals(1) : v(9);
            const float u23 = c ? continuation.reals(2) : v(10);
            const float u13 = c ? continuation.reals(3) : v(11);
            const float u12 = c ? continuation.reals(4) : v(12);
            atom.Uequiv = 0.0f;
            atom.Thermal_Type = "aniso";
            atom.Aniso(1) = v(7);
            atom.Aniso(2) = v(8);
            atom.Aniso(3) = u33;
            atom.Aniso(6) = u23;
            atom.Aniso(5) = u13;
            atom.Aniso(4) = u12;
        }
        read.push_back(atom);
    }

    const int n_atoms = static_cast<int>(read.size());
    if (n_atoms > 0) Allocate_Atom_List(n_atoms, atoms);
    for (int a = 1; a <= n_atoms; ++a) {
        Atom_Record& atom = atoms.Atoms(a) = read[a - 1];
        for (int c = 1; c <= 3; ++c)
            if (atom.Position(c) >= 10.0f) atom.Position(c) -= 10.0f;
        const float o = atom.Occ;
        if (std::fabs(o) > 10.0f) {
            if (o > 10.0f && o < 20.0f) {
                atom.Occ = o - 10.0f;
            } else {
                for (int k = 2; k <= std::min(n_free, free_variables.size()); ++k) {
                    const float lo = 10.0f * static_cast<float>(k);
                    if (std::fabs(o) > lo && std::fabs(o) < lo + 10.0f) {
                        const float p = std::fabs(o) - lo;
                        atom.Occ =
                            o > 0.0f ? p * free_variables(k) : p * (1.0f - free_variables(k));
                        break;
                    }
                }
            }
        }
        if (atom.Thermal_Type == "aniso") {
            atom.Uequiv = Calc_Ueq(cell, atom.Aniso);
            atom.Biso = Eight_Pi2 * atom.Uequiv;
        } else if (atom.Uequiv >= -5.0f && atom.Uequiv <= -0.5f) {
            for (int b = a - 1; b >= 1; --b) {
                if (atoms.Atoms(b).Chem_Symbol == "H") continue;
                atom.Uequiv = -atom.Uequiv * atoms.Atoms(b).Uequiv;
                atom.Biso = Eight_Pi2 * atom.Uequiv;
                break;
            }
        }
    }
}

void Get_SHELX_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                         SpaceGroup_Record& group, Atom_List_Record& atoms,
                         std::optional<std::string_view> frame) {
    formats_detail::Reset_Atom_List(atoms);
    Reset_SpaceGroup(group);
    n = std::min(n, lines.ubound());
    int start = 1;
    Vec6 values, sigmas;
    Get_SHELX_Cell(lines, start, n, values, &sigmas);
    if (Format_Error) return;
    {
        // The structure needs its cell: a CELL instruction that is not the wavelength and six
        // cell parameters would leave a cell of zeros.
        std::string text;
        const int line = Instruction_Line(lines, 1, n, "CELL", text);
        Numbers numbers(10);
        {
            const Scoped_Restore keep(Strings_Error_State);
            GETNUM(text.substr(0, text.find('!')), numbers.reals, numbers.integers, numbers.count);
        }
        const std::string place = formats_detail::Place_Of_Line(line);
        if (line == 0) {
            Set_Format_Error(
                " => No CELL instruction (the wavelength and the six cell "
                "parameters)" +
                (place.empty() ? std::string() : " in " + place));
            return;
        }
        if (numbers.count != 7) {
            Set_Format_Error(" => The CELL instruction in " + place +
                             " is not the wavelength and the six cell parameters: " +
                             std::string(Trimmed_Both(lines(line))));
            return;
        }
        if (!formats_detail::Cell_In_Range(Vec3{{values(1), values(2), values(3)}},
                                           Vec3{{values(4), values(5), values(6)}}, line,
                                           lines(line)))
            return;
    }
    Setup_Cell_Metrics(
        Vec3{{values(1), values(2), values(3)}}, Vec3{{values(4), values(5), values(6)}}, cell,
        frame ? *frame : std::string_view("A"), Vec3{{sigmas(1), sigmas(2), sigmas(3)}},
        Vec3{{sigmas(4), sigmas(5), sigmas(6)}});

    int latt = 1;
    if (!Lattice_Code(lines, start, n, latt)) return;
    Array<std::string, 1> texts(SHELX_Max_Operators + 4);
    int count = 0;
    int symm_start = start;
    Get_SHELX_Symm(lines, symm_start, n, count, texts);
    start = symm_start;
    auto append = [&](std::string_view text) { texts(++count) = std::string(text); };
    if (count > SHELX_Max_Operators - 4) {
        Set_Format_Error(" => Too many SYMM instructions (at most 188) in this file");
        return;
    }
    if (latt > 0) append("-X,-Y,-Z");
    switch (std::abs(latt)) {
        case 2:
            append("X+1/2,Y+1/2,Z+1/2");
            break;
        case 3:
            append("X+2/3,Y+1/3,Z+1/3");
            append("X+1/3,Y+2/3,Z+2/3");
            break;
        case 4:
            append("X,Y+1/2,Z+1/2");
            append("X+1/2,Y,Z+1/2");
            append("X+1/2,Y+1/2,Z");
            break;
        case 5:
            append("X,Y+1/2,Z+1/2");
            break;
        case 6:
            append("X+1/2,Y,Z+1/2");
            break;
        case 7:
            append("X+1/2,Y+1/2,Z");
            break;
        default:
            break;
    }
    // A primitive acentric lattice without SYMM lines is P1: the identity is its generator.
    if (count == 0) append("X,Y,Z");
    if (!formats_detail::Build_Group_Checked(" ", group, &texts, count, "gen")) return;

    Array<std::string, 1> species(SHELX_Max_Species);
    int n_species = 0;
    {
        std::string text;
        Search_Text(lines, start, n, "SFAC", text);
        if (!Trimmed(text).empty()) {
            Scoped_Restore keep(Strings_Error_State);
            Split_Into_Words(text, species, n_species);
        }
        for (int i = 1; i <= SHELX_Max_Species; ++i) Set_Text(species(i), species(i), 2);
    }
    Array<float, 1> free_variables(SHELX_Max_Free_Variables);
    int n_free = 1;
    {
        free_variables.fill(1.0f);
        Numbers numbers(SHELX_Max_Free_Variables);
        if (!Search_Numbers(lines, start, n, "FVAR", numbers)) return;
        if (numbers.count >= 1) {
            n_free = std::min(numbers.count, SHELX_Max_Free_Variables);
            free_variables.fill(0.0f);
            for (int i = 1; i <= n_free; ++i) free_variables(i) = numbers.reals(i);
        }
    }
    Get_SHELX_Atoms(lines, start, n, n_free, free_variables, species, cell, atoms);
    if (Format_Error) return;
    // A site occupation factor is occupancy x m / M; refinement programs fix that of a special
    // position themselves, so files give 1 (11.0) there as often as m / M: the list may stand
    // at one scale.
    atoms.Scaled_Occupancies = true;
    for (int a = 1; a <= atoms.Atom_Count; ++a) {
        Atom_Record& atom = atoms.Atoms(a);
        formats_detail::Site_Fraction(atom.Position, group, atom.Mult);
        if (atom.Thermal_Type == "aniso") {
            atom.Uequiv = Calc_Ueq(cell, atom.Aniso);
            atom.Biso = Eight_Pi2 * atom.Uequiv;
            if (atom.Aniso_Type == "u_ij" || atom.Aniso_Type == "b_ij")
                formats_detail::Convert_Aniso_To_Beta(atom, cell);
        } else {
            atom.Biso = Eight_Pi2 * atom.Uequiv;
        }
    }
}

}  // namespace quarnel
