/*
 * Reads crystal structures from the lines of a ZID file and finds where the phases of ZID and CIF
 * files begin and end. Both ZID paths first take the announced number of phases, then look for
 * that many phase name lines; the structure reader goes on to search the block of one phase for
 * its cell, space group, atom count and atom records, in that order. Numbers pass through one
 * helper that remembers the word at which reading stopped, so that a damaged number is refused
 * with its line instead of being used in part. The splitting functions fill arrays sized by the
 * caller and return names and line ranges, not structures. Failures are reported through the
 * module's error and end the reading at once, with whatever was already filled left in place.
 */
#include "formats/formats_zid.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_orbits.h"

namespace quarnel {

namespace {

bool Is_Comment(std::string_view line) {
    const std::string text(Trimmed_Both(line));
    return !text.empty() && text[0] == '!';
}

bool Is_Data_Line(std::string_view line) {
    return !Trimmed(line).empty() && !Is_Comment(line);
}

bool Contains(std::string_view line, std::string_view marker) {
    return line.find(marker) != std::string_view::npos;
}

// The leading numbers of one line, at most 30, with the same index for the real and the integer
// form. Each Read replaces the last one, and only entries 1 to count belong to the line. The
// checks below look at the words of that last Read, so they must be called before the next one.
struct Line_Numbers {
    Array<float, 1> reals{Array<float, 1>(30)};
    Array<int, 1> integers{Array<int, 1>(30)};
    int count = 0;
    std::string text;
    std::string stopped_at;  // the word that is no number, at which the reading stopped
    void Read(std::string_view line) {
        Scoped_Restore keep(Strings_Error_State);
        text = line;
        GETNUM(text, reals, integers, count);
        stopped_at.clear();
        // Recorded here because the strings module's error state is put back when this scope ends.
        // A word that is not finite is left to Refused_Not_Finite, and a line that filled all 30
        // places did not stop at a word. For "4.1 5.2 abc" the count is 2 and Word(3) gives "abc".
        if (Strings_Error && Strings_Non_Finite_Word.empty() && count < reals.size())
            stopped_at = Word(count + 1);
    }
    // True, with the module's error naming the line, when a word stands among its numbers
    // (with `number_like`, only a word that begins as a number does: a digit, a sign, a point).
    bool Refused_Word(int line, std::string_view whole, bool number_like = false) const {
        if (stopped_at.empty()) return false;
        const char c = stopped_at[0];
        // With number_like, "1.5x" is refused but a word such as "Title" passes, so lines of plain
        // text can be read over in the search for a record of numbers.
        if (number_like && !std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' &&
            c != '.')
            return false;
        formats_detail::Refuse_Word(stopped_at, line, whole);
        return true;
    }
    // True, with the module's error naming the line, when number k stands in an integer field
    // and is no integer (1.5, 2e0) or one beyond its range.
    bool Refused_Not_Integer(int k, int line, std::string_view whole) const {
        // The word itself is tested again, since the integers array alone cannot tell 1.5 from a
        // whole number. k must not exceed count.
        const std::string word = Word(k);
        const Number_Verdict verdict =
            Read_Number(word, {.Plus_Sign = false, .Integer = true}).Verdict;
        if (verdict == Number_Verdict::Number) return false;
        formats_detail::Refuse_Number_Word(word, verdict, line, whole, true);
        return true;
    }
    // The word that gave number k.
    std::string Word(int k) const {
        // Number k is word k because the reading starts at the first word and stops at the first
        // that is no number. In "7 5 1", Word(2) cuts "7", then "5", and returns "5".
        std::string rest = text, word;
        for (int i = 1; i <= k; ++i) Cut_First_Word(rest, nullptr, &word);
        return word;
    }
};

// The announced number of phases (0 when none is found); -1, with the module's error naming the
// line, when a line read for it holds a number that is not finite or a count beyond an integer.
int ZID_Phase_Count(const Array<std::string, 1>& lines, int n) {
    bool multi = false;
    // The blank in the marker counts: the line is trimmed first, so NPATT must be followed by
    // something else on the same line.
    for (int i = 1; i <= n && !multi; ++i)
        multi = Is_Data_Line(lines(i)) && Contains(std::string(Trimmed_Both(lines(i))), "NPATT ");
    Line_Numbers numbers;
    auto count_of = [&](int k, int line) {
        return numbers.Refused_Not_Integer(k, line, lines(line)) ? -1 : numbers.integers(k);
    };
    if (!multi) {
        for (int i = 2; i <= n; ++i) {
            if (!Is_Data_Line(lines(i))) continue;
            numbers.Read(std::string(Trimmed_Both(lines(i))));
            if (formats_detail::Refused_Not_Finite(i, lines(i))) return -1;
            // A number read in part would make the job record no job record.
            if (numbers.Refused_Word(i, lines(i), true)) return -1;
            if (numbers.count > 3) return count_of(3, i);
        }
        return 0;
    }
    // The "!Nph" heading is itself a comment line, so it is sought without the data-line test, and
    // the line right below it is read. The loop stops at n - 1 to keep i + 1 within the lines. A
    // line below with fewer than two numbers does not count, and the search goes on.
    for (int i = 1; i < n; ++i) {
        if (!std::string(Trimmed_Both(lines(i))).starts_with("!Nph")) continue;
        numbers.Read(std::string(Trimmed_Both(lines(i + 1))));
        if (formats_detail::Refused_Not_Finite(i + 1, lines(i + 1))) return -1;
        if (numbers.Refused_Word(i + 1, lines(i + 1), true)) return -1;
        if (numbers.count > 1) return count_of(1, i + 1);
    }
    return 0;
}

// The phase name lines, at most `wanted` of them.
std::vector<int> Locate_Phases(const Array<std::string, 1>& lines, int n, int wanted) {
    std::vector<int> starts;
    bool header = true;
    for (int i = 1; i <= n && static_cast<int>(starts.size()) < wanted; ++i) {
        if (header) {
            header = !Contains(lines(i), "Data for PHASE");
            continue;
        }
        const std::string text(Trimmed_Both(lines(i)));
        // Only comment lines are passed over; a blank line here is taken as the name line, with an
        // empty name.
        if (!text.empty() && text[0] == '!') continue;
        starts.push_back(i);
        header = true;
    }
    return starts;
}

constexpr const char* No_Phase_Text =
    " No Phase information was found in this ZID file. Please, check it! ";
constexpr const char* Locating_Text = " Locating Phases failed in this ZID. Please, check it!";

// The text before a trailing "#" comment (a "#" in the first place is kept).
std::string Before_Comment(const std::string& text) {
    const auto hash = text.find('#');
    return hash == std::string::npos || hash == 0 ? text : text.substr(0, hash);
}

}  // namespace

void Get_ZID_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame, std::optional<int> phase) {
    // The atom list and group are emptied before anything can fail, so a refused file leaves no
    // atoms of an earlier reading. The cell is not reset: it changes only when a cell line is
    // found and accepted.
    formats_detail::Reset_Atom_List(atoms);
    Reset_SpaceGroup(group);
    n = std::min(n, lines.ubound());
    const int n_phases = ZID_Phase_Count(lines, n);
    if (n_phases < 0) return;
    if (n_phases == 0) {
        Set_Format_Error(No_Phase_Text);
        return;
    }
    if (n_phases > ZID_Max_Phases) {
        Set_Format_Error(" => The control file announces " + std::to_string(n_phases) +
                         " phases; at most 20 can be read");
        return;
    }
    const std::vector<int> starts = Locate_Phases(lines, n, n_phases);
    if (static_cast<int>(starts.size()) < n_phases) {
        Set_Format_Error(Locating_Text);
        return;
    }
    // Checked before starts is indexed; phases are numbered from 1, starts from 0.
    const int p = phase.value_or(1);
    if (p < 1 || p > n_phases) {
        Set_Format_Error(" => Phase " + std::to_string(p) + " is not in this ZID file, which has " +
                         std::to_string(n_phases) + " phases");
        return;
    }
    const int first = starts[p - 1];
    // The block includes the name line of the next phase: with starts 40 and 90, phase 1 is
    // searched from 40 to 90 and phase 2 from 90 to n.
    const int last = p < n_phases ? starts[p] : n;
    Line_Numbers numbers;

    // Cell.
    for (int i = first; i <= last; ++i) {
        if (!Contains(lines(i), "alpha") || !Contains(lines(i), "gamma")) continue;
        int j = i + 1;
        while (j <= last && !Is_Data_Line(lines(j))) ++j;
        // A heading with no data line after it in the block ends the search without an error.
        if (i == last || j > last) break;
        numbers.Read(Before_Comment(std::string(Trimmed_Both(lines(j)))));
        if (formats_detail::Refused_Not_Finite(j, lines(j))) return;
        // A word is refused only when it cut the six values short; one that follows six numbers is
        // ignored. A seventh number, however, fails the test below.
        if (numbers.count < 6 && numbers.Refused_Word(j, lines(j))) return;
        if (numbers.count != 6) {
            Set_Format_Error(" => Problems reading Cell Parameters on ZID file ");
            return;
        }
        const Vec3 lengths{{numbers.reals(1), numbers.reals(2), numbers.reals(3)}};
        const Vec3 angles{{numbers.reals(4), numbers.reals(5), numbers.reals(6)}};
        if (!formats_detail::Cell_In_Range(lengths, angles, j, lines(j))) return;
        if (frame)
            Setup_Cell_Metrics(lengths, angles, cell, *frame);
        else
            Setup_Cell_Metrics(lengths, angles, cell);
        break;
    }

    // Space group.
    for (int i = first; i <= last; ++i) {
        // The symbol stands before the marker on the same line: "P n m a  <--Space group symbol"
        // gives "P n m a". If no such line exists, the group stays as the reset left it.
        if (!Is_Data_Line(lines(i)) || !Contains(lines(i), "<--Space")) continue;
        const std::string& line = lines(i);
        const std::string symbol =
            Fixed_Text(Trimmed_Both(line.substr(0, line.find("<--Space"))), 20);
        if (symbol.empty()) {
            Set_Format_Error(" => Problems reading Space group on ZID file ");
            return;
        }
        if (!formats_detail::Build_Group_Checked(symbol, group)) return;
        break;
    }

    // Number of atoms.
    int nat = 0;
    for (int i = first; i <= last; ++i) {
        if (!std::string(Trimmed_Both(lines(i))).starts_with("!Nat")) continue;
        for (int j = i + 1; j <= last; ++j) {
            if (!Is_Data_Line(lines(j))) continue;
            // The count in the record's first five columns is its first word, read whole: a
            // word the columns cut (123456, 1.5(3)x) would be read in part.
            std::string count_word, rest(Trimmed_Both(lines(j)));
            Cut_First_Word(rest, nullptr, &count_word);
            numbers.Read(count_word);
            if (formats_detail::Refused_Not_Finite(j, lines(j))) return;
            if (numbers.count == 0 && numbers.Refused_Word(j, lines(j))) return;
            if (numbers.count >= 1 && numbers.Refused_Not_Integer(1, j, lines(j))) return;
            nat = numbers.count >= 1 ? numbers.integers(1) : 0;
            break;
        }
        break;
    }
    // A phase without a positive count is no error: the cell and group are kept and the list has
    // no atoms.
    if (nat <= 0) return;
    if (nat > last - first + 1) {
        Set_Format_Error(" => The phase announces " + std::to_string(nat) +
                         " atoms, more than its lines can hold");
        return;
    }
    Allocate_Atom_List(nat, atoms);
    atoms.Scaled_Occupancies = true;

    int header = 0;
    for (int i = first; i <= last && header == 0; ++i)
        if (Contains(lines(i), "!Atom") && Contains(lines(i), "Typ")) header = i;
    if (header == 0 || header == last) return;
    // Each atom record is followed by a data line that is not an atom, and skip drops it. An
    // anisotropic atom has two more lines, its betas and the line after them, which the short-line
    // test below steps over.
    bool skip = false;
    int count = 0;
    for (int i = header + 1; i <= last; ++i) {
        if (!Is_Data_Line(lines(i))) continue;
        if (skip) {
            skip = false;
            continue;
        }
        std::string text = Before_Comment(std::string(Trimmed_Both(lines(i))));
        // Counted in advance and taken back if the line proves to be no atom record. The loop
        // returns as soon as count reaches nat, so the index never passes the allocated atoms.
        ++count;
        std::string label, type;
        Cut_First_Word(text, nullptr, &label);
        Cut_First_Word(text, nullptr, &type);
        numbers.Read(text);
        if (formats_detail::Refused_Not_Finite(i, lines(i))) return;
        // An atom record, or the beta line of one, holds numbers only after its label and type:
        // a word among them would leave the atom out, and the atoms after it one line off.
        if (numbers.Refused_Word(i, lines(i))) return;
        // This is how a beta line is told from an atom record: label and type have taken its first
        // two numbers, so six betas leave four, fewer than the five an atom needs. The line after
        // it is then skipped too.
        if (numbers.count < 5) {
            --count;
            skip = true;
            continue;
        }
        // N_t, the kind of the atom's temperature factor, is an integer field.
        if (numbers.count >= 8 && numbers.Refused_Not_Integer(8, i, lines(i))) return;
        Atom_Record& atom = atoms.Atoms(count);
        Set_Text(atom.Label, label, Atom_Label_Length);
        // "FE3+" gives "Fe" and "O" gives "O". The type cannot be empty here, since five numbers
        // were read after it, so taking the second character does not throw.
        atom.Chem_Symbol = Upper_Case(type.substr(0, 1)) + Lower_Case(type.substr(1, 1));
        for (int c = 1; c <= 3; ++c) atom.Position(c) = numbers.reals(c);
        if (!formats_detail::Position_In_Range(atom.Position, label, i, lines(i))) return;
        atom.Biso = numbers.reals(4);
        atom.Occ = numbers.reals(5);
        // Needs the space group, which is why that is read before the atoms; without one, Mult is
        // not set here.
        if (group.Multiplicity > 0) atom.Mult = Calc_Site_Multiplicity(atom.Position, group);
        atom.Thermal_Type = "isotr";
        atom.Aniso_Type = "beta";
        // Number 8 counts from after the label and type. In "Fe1 FE 0.25 0.5 0 0.4 1 0 0 2" it is
        // the final 2, so the atom is anisotropic.
        if (numbers.count >= 8 && numbers.integers(8) == 2) {
            if (i + 2 > last) {
                Set_Format_Error(" => The beta line of atom " + label + " (line " +
                                 std::to_string(i) + ") is missing");
                return;
            }
            Line_Numbers betas;
            // The betas are read ahead, exactly two lines below the record with blank and comment
            // lines counted, so the last atom has them before the return at count == nat.
            betas.Read(Before_Comment(std::string(Trimmed_Both(lines(i + 2)))));
            if (formats_detail::Refused_Not_Finite(i + 2, lines(i + 2))) return;
            if (betas.count < 6 && betas.Refused_Word(i + 2, lines(i + 2))) return;
            if (betas.count < 6) {
                Set_Format_Error(" => The beta line of atom " + label + " (line " +
                                 std::to_string(i + 2) + ") does not hold six numbers");
                return;
            }
            atom.Thermal_Type = "aniso";
            for (int k = 1; k <= 6; ++k) atom.Aniso(k) = betas.reals(k);
        }
        if (count == nat) return;
        skip = true;
    }
}

namespace {

// Reads the file into lines of the given width; false (with the module error) when it has none.
bool Read_Split_Lines(std::string_view file_name, int width, Array<std::string, 1>& lines) {
    const std::string name(Trimmed(file_name));
    int n = 0;
    Count_File_Lines(name, n);
    if (n <= 0) {
        Set_Format_Error("No lines were readen for " + name + " !!");
        return false;
    }
    lines.resize(n);
    Scoped_Restore keep(Strings_Error_State);
    Read_File_Lines(name, n, lines);
    for (int i = 1; i <= n; ++i) Set_Text(lines(i), lines(i), static_cast<std::size_t>(width));
    return true;
}

// The arrays keep the size the caller gave them; only their contents are cleared.
void Reset_Split_Outputs(int& count, Array<std::string, 1>& names, Array<int, 2>& ranges) {
    count = 0;
    names.fill(std::string());
    ranges.fill(0);
}

// Stores block k when the caller's arrays have room for it.
void Store_Block(int k, std::string_view name, int first, Array<std::string, 1>& names,
                 Array<int, 2>& ranges) {
    // Blocks are numbered from 1 whatever the arrays' lower bounds: with a lower bound of 0, block
    // 1 goes to index 0. In ranges, each column is a block, its first row the first line and its
    // second row the last. Names and ranges are checked apart, as they may differ in size.
    if (k <= names.size()) names(names.lbound() + k - 1) = std::string(name);
    if (k <= ranges.cols()) ranges(ranges.lbound(1), ranges.lbound(2) + k - 1) = first;
}

void Set_Last_Line(int k, int last, Array<int, 2>& ranges) {
    if (k >= 1 && k <= ranges.cols()) ranges(ranges.lbound(1) + 1, ranges.lbound(2) + k - 1) = last;
}

}  // namespace

void Split_CIF_Phases(std::string_view file_name, int& count, Array<std::string, 1>& names,
                      Array<int, 2>& ranges) {
    Clear_Format_Error();
    Reset_Split_Outputs(count, names, ranges);
    Array<std::string, 1> lines;
    if (!Read_Split_Lines(file_name, 150, lines)) return;
    const int n = lines.size();
    for (int i = 1; i <= n; ++i) {
        const std::string text(Trimmed_Both(lines(i)));
        if (text.empty() || text[0] == '#') continue;
        // A data_global line opens no block. Its lines belong to no block if they come before the
        // first one, and otherwise to the block already open.
        if (Contains(text, "data_global")) continue;
        if (!text.starts_with("data_")) continue;
        // Counts every block, even those the arrays have no room for, so count may exceed their
        // size.
        ++count;
        Store_Block(count, text.substr(5), i, names, ranges);
        if (count > 1) Set_Last_Line(count - 1, i - 1, ranges);
    }
    if (count >= 1) Set_Last_Line(count, n, ranges);
}

void Split_ZID_Phases(std::string_view file_name, int& count, Array<std::string, 1>& names,
                      Array<int, 2>& ranges) {
    Clear_Format_Error();
    Reset_Split_Outputs(count, names, ranges);
    Array<std::string, 1> lines;
    if (!Read_Split_Lines(file_name, 80, lines)) return;
    const int n = lines.size();
    // Every column first spans the whole file; those that no located phase overwrites keep 1 to n.
    for (int k = 1; k <= ranges.cols(); ++k) {
        ranges(ranges.lbound(1), ranges.lbound(2) + k - 1) = 1;
        ranges(ranges.lbound(1) + 1, ranges.lbound(2) + k - 1) = n;
    }
    count = ZID_Phase_Count(lines, n);
    // The error was already set by the counting; the caller gets 0, not the -1 used as a signal.
    if (count < 0) {
        count = 0;
        return;
    }
    if (count == 0) {
        Set_Format_Error(No_Phase_Text);
        return;
    }
    const std::vector<int> starts = Locate_Phases(lines, n, count);
    // Stored before the check below, so the phases that were found are returned even when some are
    // missing.
    for (std::size_t k = 0; k < starts.size(); ++k)
        Store_Block(static_cast<int>(k) + 1, std::string(Trimmed_Both(lines(starts[k]))), starts[k],
                    names, ranges);
    if (static_cast<int>(starts.size()) < count) {
        Set_Format_Error(Locating_Text);
        return;
    }
    // starts counts from 0, so starts[k] is the name line of phase k + 1. With starts 40 and 90,
    // phase 1 ends at 89, which leaves the heading lines of phase 2 in its range.
    for (int k = 1; k < count; ++k) Set_Last_Line(k, starts[k] - 1, ranges);
    Set_Last_Line(count, n, ranges);
}

void Split_Phases_File(std::string_view file_name, int& count, Array<std::string, 1>& names,
                       Array<int, 2>& ranges) {
    Clear_Format_Error();
    Reset_Split_Outputs(count, names, ranges);
    const std::string name(Trimmed(file_name));
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        Set_Format_Error("No extension was found in the name of the file!");
        return;
    }
    // Only three characters after the last dot are compared, in upper case, so "a.cif" is read as
    // CIF. A name ending in a dot gives an empty extension and is refused below.
    const std::string extension = Upper_Case(name.substr(dot + 1, 3));
    if (extension == "CIF")
        Split_CIF_Phases(name, count, names, ranges);
    else if (extension == "ZID")
        Split_ZID_Phases(name, count, names, ranges);
    else
        Set_Format_Error("Extension for this file not valid!");
}

}  // namespace quarnel
