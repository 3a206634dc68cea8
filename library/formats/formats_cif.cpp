#include "formats/formats_cif.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_words.h"

namespace quarnel {

using formats_detail::Begins_With_No_Case;
using formats_detail::Left_Adjusted;
using formats_detail::Quoted_Part;

namespace {

constexpr float Eight_Pi2 = 78.95683f;
constexpr std::size_t Symbol_Width = 20;
constexpr std::size_t Operator_Width = 60;

bool Skipped_Row_Line(std::string_view line) {
    const std::string text = Left_Adjusted(line);
    return !text.empty() && (text[0] == '#' || text[0] == '?');
}

bool Contains_No_Case(std::string_view line, std::string_view name) {
    return Lower_Case(line).find(Lower_Case(name)) != std::string::npos;
}

// CIF-2 and several programs write a data name with a dot between its category and its object
// (_cell.length_a, _atom_site.fract_x, _space_group.name_H-M_alt); the readers search the
// underscore forms. The dots of the name that begins a line become underscores; the lines of
// a text field (from a line that begins with ";" to the next) are values and stay as written.
bool Underscore_Name(std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] != '_') return false;
    const std::size_t end = std::min(line.find(' ', first), line.size());
    bool changed = false;
    for (std::size_t k = first; k < end; ++k)
        if (line[k] == '.') {
            line[k] = '_';
            changed = true;
        }
    return changed;
}

// The lines with underscore names, in `copy` when one of them changes; the lines themselves
// otherwise.
const Array<std::string, 1>& Underscore_Names(const Array<std::string, 1>& lines,
                                              Array<std::string, 1>& copy) {
    bool text_field = false, copied = false;
    for (int i = lines.lbound(); i <= lines.ubound(); ++i) {
        if (!lines(i).empty() && lines(i)[0] == ';') text_field = !text_field;
        if (text_field || lines(i).find('.') == std::string::npos) continue;
        std::string line = lines(i);
        if (!Underscore_Name(line)) continue;
        if (!copied) {
            copy = lines;
            copied = true;
        }
        copy(i) = line;
    }
    return copied ? copy : lines;
}

// One number of a loop word such as 0.1234(5); "?" and "." give 0.
void Read_Sigma_Word(std::string_view word, float& value, float& sigma) {
    Array<float, 1> values(1), sigmas(1);
    int count = 0;
    Scoped_Restore keep(Strings_Error_State);
    Get_Numbers_With_Sigma(word, values, sigmas, count);
    value = count >= 1 ? values(1) : 0.0f;
    sigma = count >= 1 ? sigmas(1) : 0.0f;
}

// Rule S: a quoted symbol value after one of two item names, or on the line after the item.
void Read_Symbol_Item(const Array<std::string, 1>& lines, int start, int last,
                      std::string_view name1, std::string_view name2, std::string& text,
                      std::size_t width, int* item_line = nullptr) {
    last = std::min(last, lines.ubound());
    auto value_of = [&](std::string_view name, int& line) {
        std::string value;
        const int before = line;
        Find_Keyword_Text(lines, line, last, name, value);
        Set_Text(value, value, width);
        // The value may stand alone on the next line; only when the item itself was found.
        const bool found = line >= lines.lbound() && line <= last &&
                           (line != before || Contains_No_Case(lines(line), name));
        if (found && item_line) *item_line = line;
        if (value.empty() && found && line < last) {
            Set_Text(value, Left_Adjusted(lines(line + 1)), width);
            if (item_line) *item_line = line + 1;
        }
        return value;
    };
    int line = start;
    text = value_of(name1, line);
    if (text.empty() && !name2.empty()) text = value_of(name2, line);
    if (text == "?" || text == "#") {
        text.clear();
        return;
    }
    std::string part;
    text = Quoted_Part(text, part) ? part : std::string();
}

// Rule R: the setting suffix written after a Hermann-Mauguin symbol, as the builder reads it.
// A symbol that carries its suffix after a colon already (R -3 c:R, F d -3 m :2) is read so.
std::string Rewrite_Setting_Suffix(std::string text, std::size_t width) {
    const std::size_t L = Trimmed(text).size();
    if (L < 2 || text.find(':') != std::string::npos) return text;
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text[L - 1])));
    const char before = static_cast<char>(std::toupper(static_cast<unsigned char>(text[L - 2])));
    std::string out = text.substr(0, L);
    if (last == '1') {
        if (before == 'Z' || before == 'S') out = text.substr(0, L - 2) + ":1";
    } else if (last == 'S' || last == 'Z') {
        if (before == 'H')
            out = text.substr(0, L - 2);
        else if (before == 'R')
            out = text.substr(0, L - 2) + ":R";
        else
            out = text.substr(0, L - 1);
    } else if (last == 'R') {
        out = before == 'H' ? text.substr(0, L - 2) : text.substr(0, L - 1) + ":R";
    }
    return Fixed_Text(out, width);
}

// Rule O: quoted operator texts after the item and on the following lines, up to a blank line.
// Returns the number of texts found; texts beyond the room of the table are not stored.
int Collect_Operators(const Array<std::string, 1>& lines, int& start, int last,
                      std::string_view name1, std::string_view name2, Array<std::string, 1>& texts,
                      std::size_t width, bool& ended_by_blank, bool* item_found = nullptr) {
    last = std::min(last, lines.ubound());
    int count = 0;
    auto add = [&](std::string_view text) {
        std::string part;
        if (!Quoted_Part(text, part)) return;
        ++count;
        if (count <= texts.size()) Set_Text(texts(count), part, width);
    };
    std::string value;
    const int from = start;
    Find_Keyword_Text(lines, start, last, name1, value);
    if (value.empty()) Find_Keyword_Text(lines, start, last, name2, value);
    if (item_found)
        *item_found =
            start != from ||
            (from >= lines.lbound() && from <= last &&
             (Contains_No_Case(lines(from), name1) || Contains_No_Case(lines(from), name2)));
    value = Left_Adjusted(value);
    if (!value.empty() && value[0] != '#' && value[0] != '?') add(value);
    ended_by_blank = false;
    for (int i = start + 1; i <= last; ++i) {
        const std::string line = Left_Adjusted(lines(i));
        if (line.empty()) {
            ended_by_blank = true;
            start = i + 1;
            break;
        }
        if (line[0] == '#' || line[0] == '?') continue;
        add(line);
    }
    return count;
}

// The value of an item that must be one plain number (no uncertainty); false leaves the
// outputs as they were.
bool Single_Number(const Array<std::string, 1>& lines, int& first, int last, std::string_view name,
                   float& real, int& integer) {
    Array<float, 1> reals(4);
    Array<int, 1> integers(4);
    int count = 0;
    Scoped_Restore keep(Strings_Error_State);
    Find_Keyword_Values(lines, first, last, name, reals, integers, count);
    if (count != 1 || Strings_Error) return false;
    real = reals(1);
    integer = integers(1);
    return true;
}

struct Loop_Column {
    const char* name;
    int column = 0;
};

// Reads a loop header from line `start`: the named columns get their column numbers; other
// lines that begin with one of the prefixes are counted columns. Returns the first row line.
int Read_Loop_Header(const Array<std::string, 1>& lines, int start, int last,
                     std::initializer_list<std::string_view> prefixes, Loop_Column* columns,
                     int n_columns) {
    int seen = 0;
    int i = start;
    for (; i <= last; ++i) {
        const std::string line = Left_Adjusted(lines(i));
        bool header = false;
        for (int k = 0; k < n_columns && !header; ++k)
            if (Begins_With_No_Case(line, columns[k].name)) {
                header = true;
                if (columns[k].column == 0) columns[k].column = seen + 1;
            }
        for (std::string_view prefix : prefixes)
            if (!header && Begins_With_No_Case(line, prefix)) header = true;
        if (!header) break;
        ++seen;
    }
    return i;
}

// Walks the rows of a loop from line `row`: rows may spread over several lines; a blank text,
// an item or a "loop_" line ends the loop. `take` gets the words of each complete row and its
// line; a malformed row ends the walk with the module error set. Returns the line that ended it.
template <class Take>
int Walk_Loop_Rows(const Array<std::string, 1>& lines, int row, int last, int minimum,
                   std::string_view what, Take take) {
    std::string pending;
    Array<std::string, 1> words(CIF_Max_Row_Words);
    int i = row;
    for (; i <= last; ++i) {
        if (Skipped_Row_Line(lines(i))) continue;
        // An item, a loop or a block ends the loop; a row left incomplete is reported below.
        const std::string line = Left_Adjusted(lines(i));
        if (!line.empty() && (line[0] == '_' || Begins_With_No_Case(line, "loop_") ||
                              Begins_With_No_Case(line, "data_")))
            break;
        pending = Left_Adjusted(std::string(Trimmed(pending)) + " " + line);
        if (pending.empty()) break;
        int count = 0;
        Scoped_Restore keep(Strings_Error_State);
        Split_Into_Words(pending, words, count);
        if (Strings_Error && count <= CIF_Max_Row_Words) {
            Set_Format_Error(" => Unbalanced quotes in the " + std::string(what) + " at line " +
                             std::to_string(i));
            return i;
        }
        if (count < minimum) continue;
        if (!take(words, std::min(count, CIF_Max_Row_Words), i)) return i;
        pending.clear();
    }
    if (!Trimmed(pending).empty()) {
        Set_Format_Error(" => Incomplete row at the end of the " + std::string(what) + ", line " +
                         std::to_string(std::min(i, last)));
    }
    return i;
}

}  // namespace

void Get_CIF_Atoms(const Array<std::string, 1>& given, int& first, int last, int& count,
                   Atom_List_Record& atoms) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    formats_detail::Reset_Atom_List(atoms);
    count = 0;
    last = std::min(last, lines.ubound());
    first = std::max(first, lines.lbound());
    for (int i = first; i <= last; ++i)
        if (Contains_No_Case(lines(i), "_atom_site_")) {
            first = i;
            break;
        }
    enum { Label, Type, X, Y, Z, Occ, Uiso, Biso, N_Named };
    Loop_Column columns[N_Named] = {{"_atom_site_label"},          {"_atom_site_type_symbol"},
                                    {"_atom_site_fract_x"},        {"_atom_site_fract_y"},
                                    {"_atom_site_fract_z"},        {"_atom_site_occupancy"},
                                    {"_atom_site_U_iso_or_equiv"}, {"_atom_site_B_iso_or_equiv"}};
    const int row = Read_Loop_Header(lines, first, last, {"_atom_site_", "_oxford_atom_site_"},
                                     columns, N_Named);
    if (columns[X].column == 0 || columns[Y].column == 0 || columns[Z].column == 0) {
        Set_Format_Error(" Error reading atoms");
        return;
    }
    int minimum = 0;
    int widest = 0;
    for (const Loop_Column& c : columns)
        if (c.column > 0) {
            ++minimum;
            widest = std::max(widest, c.column);
        }
    std::vector<Atom_Record> read;
    read.reserve(static_cast<std::size_t>(std::max(0, last - row + 1)));
    auto take = [&](const Array<std::string, 1>& words, int n, int line) {
        if (widest > n) {
            Set_Format_Error(" => The atom loop has a column beyond the " +
                             std::to_string(CIF_Max_Row_Words) + " words of a row, line " +
                             std::to_string(line));
            return false;
        }
        auto word = [&](int k) -> std::string {
            return columns[k].column ? words(columns[k].column) : "";
        };
        Atom_Record atom;
        Init_Atom_Site(atom);
        Set_Text(atom.Label,
                 columns[Label].column ? word(Label) : "Atom" + std::to_string(read.size() + 1),
                 Atom_Label_Length);
        const std::string type = columns[Type].column ? word(Type) : word(Label);
        atom.Chem_Symbol = formats_detail::Chemical_Symbol_Of(type, "1234567890+-");
        if (columns[Type].column)
            Set_Text(atom.Scatt_Symbol, type, Scatt_Symbol_Length);
        else
            atom.Scatt_Symbol = atom.Chem_Symbol;
        for (int k = 0; k < 3; ++k)
            Read_Sigma_Word(word(X + k), atom.Position(k + 1), atom.Position_Std(k + 1));
        atom.Occ = 1.0f;
        if (columns[Occ].column) Read_Sigma_Word(word(Occ), atom.Occ, atom.Occ_Std);
        float u = 0.0f, u_std = 0.0f;
        if (columns[Uiso].column) {
            Read_Sigma_Word(word(Uiso), u, u_std);
        } else if (columns[Biso].column) {
            float b = 0.0f, b_std = 0.0f;
            Read_Sigma_Word(word(Biso), b, b_std);
            u = b / Eight_Pi2;
            u_std = b_std / Eight_Pi2;
        }
        atom.Uequiv = u;
        atom.Biso = Eight_Pi2 * u;
        atom.Biso_Std = Eight_Pi2 * u_std;
        atom.Aniso_Type = "u_ij";
        read.push_back(atom);
        return true;
    };
    first = Walk_Loop_Rows(lines, row, last, minimum, "atom loop", take);
    if (Format_Error) return;

    // The aniso loop, when all its seven columns are there.
    int start = first;
    bool found = false;
    for (int i = start; i <= last; ++i)
        if (Contains_No_Case(lines(i), "_atom_site_aniso_")) {
            start = i;
            found = true;
            break;
        }
    Loop_Column aniso[7] = {{"_atom_site_aniso_label"}, {"_atom_site_aniso_U_11"},
                            {"_atom_site_aniso_U_22"},  {"_atom_site_aniso_U_33"},
                            {"_atom_site_aniso_U_12"},  {"_atom_site_aniso_U_13"},
                            {"_atom_site_aniso_U_23"}};
    if (found) {
        const int aniso_row = Read_Loop_Header(lines, start, last, {"_atom_site_aniso"}, aniso, 7);
        const bool complete = std::all_of(std::begin(aniso), std::end(aniso),
                                          [](const Loop_Column& c) { return c.column > 0; });
        if (complete) {
            int widest_aniso = 0;
            for (const Loop_Column& c : aniso) widest_aniso = std::max(widest_aniso, c.column);
            // The first atom of each label, by the whole label: a prefix would give one atom
            // another's tensor.
            std::unordered_map<std::string, std::size_t> by_label;
            for (std::size_t a = 0; a < read.size(); ++a) by_label.emplace(read[a].Label, a);
            auto take_aniso = [&](const Array<std::string, 1>& words, int n, int line) {
                if (widest_aniso > n) {
                    Set_Format_Error(" => The aniso loop has a column beyond the " +
                                     std::to_string(CIF_Max_Row_Words) + " words of a row, line " +
                                     std::to_string(line));
                    return false;
                }
                first = line;
                const auto found_label =
                    by_label.find(Fixed_Text(words(aniso[0].column), Atom_Label_Length));
                if (found_label == by_label.end()) return true;
                Atom_Record* it = &read[found_label->second];
                for (int k = 1; k <= 6; ++k)
                    Read_Sigma_Word(words(aniso[k].column), it->Aniso(k), it->Aniso_Std(k));
                it->Thermal_Type = "aniso";
                it->Biso = 0.0f;
                it->Biso_Std = 0.0f;
                return true;
            };
            Walk_Loop_Rows(lines, aniso_row, last, 7, "aniso loop", take_aniso);
        }
    }
    count = static_cast<int>(read.size());
    if (count >= 1) {
        Allocate_Atom_List(count, atoms);
        for (int k = 1; k <= count; ++k) atoms.Atoms(k) = read[k - 1];
    }
}

void Get_CIF_Structure(const Array<std::string, 1>& given, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame, std::optional<int> block) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    formats_detail::Reset_Atom_List(atoms);
    Reset_SpaceGroup(group);
    Format_Warning_State.Clear();
    n = std::min(n, lines.ubound());
    if (n < 1) {
        Set_Format_Error(" Error reading atoms");
        return;
    }
    formats_detail::Block_Table table(n);
    int first_block = 0;
    for (int i = 1; i <= n && first_block == 0; ++i) {
        const std::string line = Lower_Case(Left_Adjusted(lines(i)));
        if (line.starts_with("data_") && !line.starts_with("data_global")) first_block = i;
    }
    for (int i = first_block; first_block > 0 && i <= n; ++i)
        if (Lower_Case(Left_Adjusted(lines(i))).starts_with("data_") && !table.Add(i)) return;
    int first = n, last = n;
    table.Range(block.value_or(1), n, first, last);

    Vec6 values, sigmas;
    int start = first;
    Get_CIF_Cell(lines, start, last, values, &sigmas);
    if (Format_Error) return;
    Setup_Cell_Metrics(
        Vec3{{values(1), values(2), values(3)}}, Vec3{{values(4), values(5), values(6)}}, cell,
        frame ? *frame : std::string_view("A"), Vec3{{sigmas(1), sigmas(2), sigmas(3)}},
        Vec3{{sigmas(4), sigmas(5), sigmas(6)}});

    start = first;
    int count = 0;
    Get_CIF_Atoms(lines, start, last, count, atoms);
    if (Format_Error) return;

    std::string symbol;
    int symbol_line = 0;
    Read_Symbol_Item(lines, first, last, "_symmetry_space_group_name_H-M",
                     "_space_group_name_H-M_alt", symbol, Symbol_Width, &symbol_line);
    if (!symbol.empty()) symbol = Rewrite_Setting_Suffix(symbol, Symbol_Width);
    if (symbol.empty())
        Read_Symbol_Item(lines, first, last, "_symmetry_space_group_name_Hall",
                         "_space_group_name_Hall", symbol, Symbol_Width, &symbol_line);
    // The operator loop stands in for a symbol that cannot be read.
    Array<std::string, 1> texts(CIF_Max_Operators);
    start = first;
    bool ended = false, loop = false;
    const int found =
        Collect_Operators(lines, start, last, "_symmetry_equiv_pos_as_xyz",
                          "_space_group_symop_operation_xyz", texts, Operator_Width, ended, &loop);
    if (symbol.empty() && found == 0) {
        Set_Format_Error(" => No Space Group/No Symmetry information in this file ");
        return;
    }
    if (symbol.empty() && found > CIF_Max_Operators) {
        Set_Format_Error(" => More than 192 symmetry operators in this block");
        return;
    }
    // Quoted texts that follow no operator item are no operators for a symbol to give way to.
    const int usable = loop && found <= CIF_Max_Operators ? found : 0;
    const bool built = symbol.empty()
                           ? formats_detail::Build_Group_Checked("  ", group, &texts, found, "GEN")
                           : formats_detail::Build_Group_Or_Operators(symbol, symbol_line, group,
                                                                      texts, usable, "GEN");
    if (!built) return;

    for (int a = 1; a <= atoms.Atom_Count; ++a) {
        Atom_Record& atom = atoms.Atoms(a);
        const float fraction = formats_detail::Site_Fraction(atom.Position, group, atom.Mult);
        const float q = fraction * atom.Occ;
        atom.Occ = q < 1.0e-5f ? fraction : q;
        atom.Occ_Std *= fraction;
        if (atom.Thermal_Type == "aniso") {
            formats_detail::Convert_Aniso_To_Beta(atom, cell);
        } else {
            atom.Biso = Eight_Pi2 * atom.Uequiv;
            atom.Thermal_Type = "isotr";
        }
    }
}

void Get_CIF_Cell(const Array<std::string, 1>& given, int& first, int last, Vec6& cell,
                  Vec6* std_cell) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    const Vec6 defaults{{1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f}};
    cell = defaults;
    if (std_cell) std_cell->v.fill(0.0f);
    static constexpr const char* names[6] = {"_cell_length_a",   "_cell_length_b",
                                             "_cell_length_c",   "_cell_angle_alpha",
                                             "_cell_angle_beta", "_cell_angle_gamma"};
    const int entry = first;
    Array<float, 1> values(4), sigmas(4);
    Scoped_Restore keep(Strings_Error_State);
    for (int k = 0; k < 6; ++k) {
        int line = entry;
        int count = 0;
        Find_Keyword_Values_Sigma(lines, line, last, names[k], values, sigmas, count);
        if (count == 1) {
            cell(k + 1) = values(1);
            if (std_cell) (*std_cell)(k + 1) = sigmas(1);
        }
        if (k == 5) first = line;
    }
}

void Get_CIF_ChemName(const Array<std::string, 1>& given, int& first, int last, std::string& name) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    Find_Keyword_Text_Values(lines, first, last, "_chemical_name_common", name);
    if (Trimmed(name).empty())
        Find_Keyword_Text_Values(lines, first, last, "_chemical_name_systematic", name);
    name = std::string(Trimmed(name));
    if (name.empty()) return;
    if (name == "; ?" || name == "#") {
        name.clear();
        return;
    }
    std::string part;
    if (Quoted_Part(name, part)) name = part;
}

void Get_CIF_Formula(const Array<std::string, 1>& given, int& first, int last, int& count,
                     Array<std::string, 1>& species, Array<float, 1>* counts) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    count = 0;
    species.fill(std::string());
    if (counts) counts->fill(0.0f);
    std::string text;
    Find_Keyword_Text_Values(lines, first, last, "_chemical_formula_sum", text);
    if (Trimmed(text).empty()) {
        if (first + 1 > std::min(last, lines.ubound())) return;
        text = lines(first + 1);
    }
    text = Left_Adjusted(text);
    if (text.empty() || text[0] == '?') return;
    const auto a = text.find('\'');
    const auto b = text.rfind('\'');
    if (a == std::string::npos || a == b) return;
    Array<std::string, 1> words(15);
    int n = 0;
    Scoped_Restore keep(Strings_Error_State);
    Split_Into_Words(text.substr(a + 1, b - a - 1), words, n);
    n = std::min({n, 15, species.size()});
    Array<float, 1> reals(2);
    Array<int, 1> integers(2);
    // A number after the element symbol; a one-letter symbol is taken only when what follows
    // reads as a number that is not an exponent (Fe, Se and Ce hold an "e").
    auto number_from = [&](const std::string& word, std::size_t from, float& value) {
        if (word.size() < from) return false;
        const std::string rest = word.substr(from - 1);
        if (!std::isdigit(static_cast<unsigned char>(rest[0])) && rest[0] != '.') return false;
        int c = 0;
        GETNUM(rest, reals, integers, c);
        if (c != 1 || Strings_Error) return false;
        value = reals(1);
        return true;
    };
    for (int i = 1; i <= n; ++i) {
        const std::string word(Trimmed(Fixed_Text(words(i), 10)));
        float value = 1.0f;
        std::string symbol;
        if (word.size() <= 1) {
            symbol = word;
        } else if (number_from(word, 2, value)) {
            symbol = word.substr(0, 1);
        } else {
            symbol = word.substr(0, 2);
            value = 1.0f;
            if (word.size() >= 3 && !number_from(word, 3, value)) value = 1.0f;
        }
        species(i) = symbol;
        if (counts && i <= counts->size()) (*counts)(i) = value;
    }
    count = n;
}

void Get_CIF_Hall(const Array<std::string, 1>& given, int& first, int last, std::string& symbol,
                  std::size_t width) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    Read_Symbol_Item(lines, first, last, "_symmetry_space_group_name_Hall",
                     "_space_group_name_Hall", symbol, width);
}

void Get_CIF_HM(const Array<std::string, 1>& given, int& first, int last, std::string& symbol,
                std::size_t width) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    Read_Symbol_Item(lines, first, last, "_symmetry_space_group_name_H-M",
                     "_space_group_name_H-M_alt", symbol, width);
    if (!symbol.empty()) symbol = Rewrite_Setting_Suffix(symbol, width);
}

void Get_CIF_Wave(const Array<std::string, 1>& given, int& first, int last, float& wavelength) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    wavelength = 0.71073f;
    int integer = 0;
    Single_Number(lines, first, last, "_diffrn_radiation_wavelength", wavelength, integer);
}

void Get_CIF_Symops(const Array<std::string, 1>& given, int& first, int last, int& count,
                    Array<std::string, 1>& operators, std::size_t width) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    operators.fill(std::string());
    bool ended = false;
    const int found =
        Collect_Operators(lines, first, last, "_symmetry_equiv_pos_as_xyz",
                          "_space_group_symop_operation_xyz", operators, width, ended);
    count = std::min(found, operators.size());
}

void Get_CIF_Title(const Array<std::string, 1>& given, int& first, int last, std::string& title) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    last = std::min(last, lines.ubound());
    Find_Keyword_Text_Values(lines, first, last, "_publ_section_title", title);
    if (Trimmed(title).empty() && first + 1 <= last) title = Left_Adjusted(lines(first + 1));
    title = std::string(Trimmed(title));
    if (title == "; ?" || title == "#") {
        title.clear();
        return;
    }
    if (title.size() < 4) title = first + 2 <= last ? Left_Adjusted(lines(first + 2)) : "";
    std::string part;
    if (Quoted_Part(title, part)) title = part;
}

void Get_CIF_Z(const Array<std::string, 1>& given, int& first, int last, int& z) {
    Array<std::string, 1> copy;
    const Array<std::string, 1>& lines = Underscore_Names(given, copy);
    z = 0;
    float real = 0.0f;
    Single_Number(lines, first, last, "_cell_formula_units_Z", real, z);
}

}  // namespace quarnel
