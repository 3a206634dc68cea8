#include "formats/formats_qkf.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "crystal/cell_conversions.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_expr.h"
#include "numerics/strings_files.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

using formats_detail::Begins_With_No_Case;

namespace {

// The line keyword of a line: its first four characters after leading blanks, in upper case.
std::string Line_Keyword(std::string_view line) {
    return Upper_Case(Fixed_Text(Trimmed_Both(line), 4));
}

// A line no keyword is taken from: blank, or a comment beginning with "!".
bool Is_Blank_Or_Comment(std::string_view line) {
    const std::string_view text = Trimmed_Both(line);
    return text.empty() || text.front() == '!';
}

struct Sigma_Numbers {
    Array<float, 1> values{Array<float, 1>(12)};
    Array<float, 1> sigmas{Array<float, 1>(12)};
    int count = 0;
};

}  // namespace

namespace {

// Keyword search over the range with the title lines blanked.
struct Range_Search {
    Array<std::string, 1> lines;
    int first;
    int last;

    Range_Search(const Array<std::string, 1>& source, int first_line, int last_line)
        : lines(formats_detail::Without_Title_Lines(source, first_line, last_line)),
          first(first_line),
          last(last_line) {}
};

// The first word of the text that is not a number (with or without its uncertainty in
// brackets, or by the grammar given) among the item's first `wanted` numbers (all of them when
// `wanted` is below 0); empty when there is none (words after the item's numbers are no concern
// of it). A word beginning with "!" or "#" opens a comment, which files written by hand put
// after the numbers.
std::string Word_Among_Numbers(std::string_view text, int wanted = -1,
                               const Number_Grammar& grammar = Sigma_Grammar) {
    return formats_detail::Word_Among_Numbers(text, wanted, grammar);
}

// The number of the line of the keyword's item in the range, and the text after the keyword;
// 0 when the keyword is not there with a text.
int Keyword_Line(const Range_Search& range, std::string_view keyword,
                 std::string* after = nullptr) {
    int line = range.first;
    std::string text;
    Find_Keyword_Text(range.lines, line, range.last, keyword, text);
    if (text.empty() || line < range.lines.lbound() || line > range.lines.ubound()) return 0;
    if (after) *after = std::move(text);
    return line;
}

// After a keyword search that read numbers: true, with the module's error naming the keyword's
// line, when a word stands where the item takes one of its `wanted` numbers (cell 5.64 5..64 ...,
// 90x): the item would otherwise take its default, or the numbers before the word, or the
// digits of the word before its fault, without a word.
bool Refused_Keyword_Word(const Range_Search& range, std::string_view keyword, int wanted,
                          const Number_Grammar& grammar) {
    std::string text;
    const int line = Keyword_Line(range, keyword, &text);
    if (line == 0) return false;
    const std::string word = Word_Among_Numbers(text, wanted, grammar);
    if (word.empty()) return false;
    formats_detail::Refuse_Word(word, line, range.lines(line));
    return true;
}

// After a keyword search that read numbers: true, with the module's error naming the keyword's
// line, when the numbers stopped at one that is not finite.
bool Refused_Keyword_Number(const Range_Search& range, std::string_view keyword,
                            std::optional<char> comment = std::nullopt) {
    if (Strings_Non_Finite_Word.empty()) return false;
    int line = range.first;
    std::string text;
    Find_Keyword_Text(range.lines, line, range.last, keyword, text, comment);
    return formats_detail::Refused_Not_Finite(line, range.lines(line));
}

// False, with the module's error, when the keyword's numbers hold one that is not finite, or a
// word where the item takes one of its `wanted` numbers.
bool Search_Sigma(const Range_Search& range, std::string_view keyword, int wanted,
                  Sigma_Numbers& numbers) {
    int start = range.first;
    Find_Keyword_Values_Sigma(range.lines, start, range.last, keyword, numbers.values,
                              numbers.sigmas, numbers.count);
    return !Refused_Keyword_Number(range, keyword) &&
           !Refused_Keyword_Word(range, keyword, wanted, Sigma_Grammar);
}

// The same for an item of plain numbers, which its format writes without uncertainties.
bool Search_Values(const Range_Search& range, std::string_view keyword, int capacity, int wanted,
                   Array<float, 1>& reals, int& count, std::string* text = nullptr) {
    reals.resize(capacity);
    Array<int, 1> integers(capacity);
    int start = range.first;
    Find_Keyword_Values(range.lines, start, range.last, keyword, reals, integers, count,
                        std::nullopt, text);
    return !Refused_Keyword_Number(range, keyword) &&
           !Refused_Keyword_Word(range, keyword, wanted, Getnum_Grammar);
}

// The text of the keyword with its runs of blanks as one, cut to the width: a symbol written
// with a long run of blanks between its words is read whole, not cut inside the run.
void Search_Text(const Range_Search& range, std::string_view keyword, std::string& text,
                 std::size_t width, int* line = nullptr) {
    int start = range.first;
    Find_Keyword_Text_Values(range.lines, start, range.last, keyword, text);
    Set_Text(text, Single_Blanks(text), width);
    if (line) *line = start;
}

// The space-group text of the keyword, else of spaceg, cut to the width, and its line. A text
// that is one number the tables cannot be looked up by (not finite, beyond an integer) is
// refused with the module's error, naming its line; false then.
bool Search_Symbol(const Range_Search& range, std::string_view keyword, std::string& symbol,
                   std::size_t width, int& line) {
    Search_Text(range, keyword, symbol, width, &line);
    if (symbol.empty()) Search_Text(range, "spaceg", symbol, width, &line);
    if (symbol.empty()) return true;
    Array<float, 1> reals(2);
    Array<int, 1> integers(2);
    int count = 0;
    const Scoped_Restore keep(Strings_Error_State);
    GETNUM(symbol, reals, integers, count);
    if (formats_detail::Refused_Not_Finite(line, range.lines(line))) return false;
    // No symbol begins with a digit or a point, nor with a sign before one: such a text is the
    // group's number, an integer read whole (14.5, 1e and 1,5 name no group).
    std::string rest = symbol, number;
    Cut_First_Word(rest, nullptr, &number);
    const auto numeral = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    };
    const bool signed_number =
        number.size() > 1 && (number[0] == '-' || number[0] == '+') && numeral(number[1]);
    if (!numeral(number[0]) && !signed_number) return true;
    const Number_Verdict verdict =
        Read_Number(number, {.Plus_Sign = false, .Integer = true}).Verdict;
    if (verdict == Number_Verdict::Number) return true;
    formats_detail::Refuse_Number_Word(number, verdict, line, range.lines(line), true);
    return false;
}

}  // namespace

void Get_Cell_Line(std::string& line, Vec6& cell) {
    Clear_Format_Error();
    const std::string whole = line;
    std::string word;
    Cut_First_Word(line, nullptr, &word);
    if (Upper_Case(Fixed_Text(word, 4)) != "CELL") {
        Set_Format_Error(" Error reading the CELL keyword");
        return;
    }
    Array<float, 1> reals(10);
    Array<int, 1> integers(10);
    int count = 0;
    GETNUM(line, reals, integers, count);
    if (formats_detail::Refused_Not_Finite(0, whole)) return;
    if (const std::string bad = Word_Among_Numbers(line, 6, Getnum_Grammar); !bad.empty()) {
        formats_detail::Refuse_Word(bad, 0, whole);
        return;
    }
    if (count != 6) {
        Set_Format_Error(" Error reading the Cell Parameters");
        return;
    }
    if (!formats_detail::Cell_In_Range(Vec3{{reals(1), reals(2), reals(3)}},
                                       Vec3{{reals(4), reals(5), reals(6)}}, 0, whole))
        return;
    for (int i = 1; i <= 6; ++i) cell(i) = reals(i);
}

void Get_QKF_Cell(const Array<std::string, 1>& lines, int first, int last, Vec6& cell) {
    Clear_Format_Error();
    Array<float, 1> reals;
    int count = 0;
    const Range_Search range(lines, first, last);
    if (!Search_Values(range, "cell", 10, 6, reals, count)) return;
    if (count != 6) {
        Set_Format_Error(" Bad Cell Parameters...");
        return;
    }
    const int line = Keyword_Line(range, "cell");
    if (!formats_detail::Cell_In_Range(Vec3{{reals(1), reals(2), reals(3)}},
                                       Vec3{{reals(4), reals(5), reals(6)}}, line,
                                       line > 0 ? std::string_view(lines(line)) : "cell"))
        return;
    for (int i = 1; i <= 6; ++i) cell(i) = reals(i);
}

void Get_QKF_Wave(const Array<std::string, 1>& lines, int first, int last, float& lambda1,
                  float& lambda2, float& ratio) {
    Clear_Format_Error();
    lambda1 = 1.54056f;
    lambda2 = lambda1;
    ratio = 0.0f;
    Array<float, 1> reals;
    int count = 0;
    const Range_Search range(lines, first, last);
    if (!Search_Values(range, "wave", 3, 3, reals, count)) return;
    // A wavelength of the file is a finite number above 0, as every reader of one takes it.
    const int line = Keyword_Line(range, "wave");
    for (int k = 1; k <= std::min(count, 2); ++k)
        if (!formats_detail::Wavelength_In_Range(reals(k), line,
                                                 line > 0 ? std::string_view(lines(line)) : "wave"))
            return;
    if (count >= 1) lambda1 = reals(1);
    lambda2 = count >= 2 ? reals(2) : lambda1;
    if (count == 2) ratio = 0.5f;
    if (count >= 3) ratio = reals(3);
}

void Get_QKF_Range(const Array<std::string, 1>& lines, int first, int last, float& minimum,
                   float& maximum) {
    Clear_Format_Error();
    minimum = 0.0f;
    maximum = 1.0f;
    Array<float, 1> reals;
    int count = 0;
    if (!Search_Values(Range_Search(lines, first, last), "rngsl", 2, 2, reals, count)) return;
    if (count == 1) maximum = reals(1);
    if (count >= 2) {
        minimum = reals(1);
        maximum = reals(2);
    }
}

void Get_QKF_Spacegroup(const Array<std::string, 1>& lines, int first, int last,
                        std::string& symbol, std::optional<bool> subgroup) {
    Clear_Format_Error();
    const Range_Search range(lines, first, last);
    int line = 0;
    if (!Search_Symbol(range, subgroup ? "subg" : "spgr", symbol, 80, line)) return;
    if (symbol.empty()) Set_Format_Error(" Problems reading the Space Group symbol/number");
}

void Get_QKF_Transform(const Array<std::string, 1>& lines, int first, int last, Mat3& matrix,
                       Vec3& origin) {
    Clear_Format_Error();
    const Range_Search range(lines, first, last);
    Array<float, 1> reals(12);
    Array<int, 1> integers(12);
    int count = 0;
    int start = range.first;
    std::string text;
    Find_Keyword_Values(range.lines, start, range.last, "trans", reals, integers, count, '#',
                        &text);
    if (Refused_Keyword_Number(range, "trans", '#')) return;
    // A transformation that begins as a number is the twelve numbers of its matrix and origin:
    // a word among them is refused, where the text form would take the numbers for a setting.
    {
        int line = range.first;
        std::string numbers_text;
        Find_Keyword_Text(range.lines, line, range.last, "trans", numbers_text, '#');
        std::string first_word, rest = numbers_text;
        Cut_First_Word(rest, nullptr, &first_word);
        if (Is_Number(first_word, Getnum_Grammar)) {
            const std::string word =
                formats_detail::Word_Among_Numbers(numbers_text, 12, Getnum_Grammar);
            if (!word.empty()) {
                formats_detail::Refuse_Word(word, line, range.lines(line));
                return;
            }
        }
    }
    const bool numbers_ok = count == 12 && !Strings_Error;
    if (numbers_ok) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) matrix(i, j) = reals(3 * (i - 1) + j);
        for (int i = 1; i <= 3; ++i) origin(i) = reals(9 + i);
        return;
    }
    // The text form keeps the case of the file.
    start = range.first;
    Find_Keyword_Text(range.lines, start, range.last, "trans", text, '#');
    Set_Text(text, text, 80);
    if (text.empty()) {
        Set_Format_Error(" Bad matrix/origin setting...");
        return;
    }
    Parse_Setting_Transformation(text, matrix, origin);
    if (Strings_Error)
        Set_Format_Error(" Bad matrix/origin setting in string: " + text + " -> " +
                         std::string(Trimmed(Strings_Error_Text)));
}

namespace {

// The numbers of a data line read whole: false, with the module's error naming the line, when a
// word stands among them (the numbers after it would take their defaults) or one is not finite.
bool Read_Line_Numbers(std::string_view text, Sigma_Numbers& numbers, int number,
                       std::string_view whole) {
    Get_Numbers_With_Sigma(text, numbers.values, numbers.sigmas, numbers.count);
    if (formats_detail::Refused_Not_Finite(number, whole)) return false;
    const std::string word = Word_Among_Numbers(text);
    if (word.empty()) return true;
    formats_detail::Refuse_Word(word, number, whole);
    return false;
}

// A line of the file that holds fewer numbers than its layout needs is refused with its place:
// read as part of a list it would otherwise be left out without a word.
void Name_Short_Line(int number, std::string_view whole) {
    if (number <= 0) return;
    std::string place = " in line " + std::to_string(number);
    if (!formats_detail::Reading_File.empty()) place += " of " + formats_detail::Reading_File;
    Set_Format_Error(std::string(Trimmed(Format_Error_Text)) + place + ": " +
                     std::string(Trimmed_Both(whole)));
}

// Get_Atom_Line with the number of the line (0 when unknown) for a refusal of its numbers;
// true when the line was refused: a number that is not finite, a word among the numbers, or,
// on a numbered line, too few numbers.
bool Read_Atom_Line(std::string& line, Atom_Record& atom, int number) {
    Clear_Format_Error();
    Init_Atom_Site(atom);
    const std::string whole = line;
    const auto hash = line.find('#');
    if (hash != std::string::npos)
        Set_Text(atom.Info, std::string_view(line).substr(hash + 1), Atom_Info_Length);
    std::string word;
    Cut_First_Word(line, nullptr, &word);
    if (Upper_Case(Fixed_Text(word, 4)) != "ATOM") {
        Set_Format_Error(" Error reading the ATOM keyword");
        return false;
    }
    Cut_First_Word(line, nullptr, &word);
    Set_Text(atom.Label, word, 5);
    Cut_First_Word(line, nullptr, &word);
    const std::string species = Fixed_Text(word, 5);
    atom.Chem_Symbol = formats_detail::Chemical_Symbol_Of(species, "0123456789+-");
    Set_Text(atom.Scatt_Symbol, species, Scatt_Symbol_Length);

    // The info after the "#" is no number; a "#" within the label or species leaves none.
    std::string_view numbers_text = line;
    if (const auto note = numbers_text.find('#'); note != std::string_view::npos)
        numbers_text = numbers_text.substr(0, note);
    else if (hash != std::string::npos)
        numbers_text = {};
    Sigma_Numbers numbers;
    if (!Read_Line_Numbers(Fixed_Text(numbers_text, Reader_Line_Width), numbers, number, whole))
        return true;
    const int n = std::min(numbers.count, 10);
    if (n < 3) {
        Set_Format_Error(
            (n == 0 ? "Error reading parameters of atom:" : "Error reading Coordinates of atom:") +
            atom.Label);
        Name_Short_Line(number, whole);
        return number > 0;
    }
    for (int i = 1; i <= 3; ++i) {
        atom.Position(i) = numbers.values(i);
        atom.Position_Std(i) = numbers.sigmas(i);
    }
    if (!formats_detail::Position_In_Range(atom.Position, atom.Label, number, whole)) return true;
    if (n >= 4) {
        atom.Biso = numbers.values(4);
        atom.Biso_Std = numbers.sigmas(4);
    }
    if (n >= 5) {
        atom.Occ = numbers.values(5);
        atom.Occ_Std = numbers.sigmas(5);
    }
    if (n >= 6) atom.Moment = numbers.values(6);
    if (n >= 7) atom.Charge = numbers.values(7);
    if (std::fabs(atom.Charge) < 0.00001f)
        atom.Charge = formats_detail::Charge_Of_Type_Symbol(species);
    return false;
}

// Get_Aniso_Line with the number of the line, as Read_Atom_Line.
bool Read_Aniso_Line(std::string_view line, Atom_Record& atom, std::string_view u_type,
                     int number) {
    Clear_Format_Error();
    Set_Text(atom.Aniso_Type, u_type, Aniso_Type_Length);
    std::string rest(line);
    Cut_First_Word(rest);
    Sigma_Numbers numbers;
    if (!Read_Line_Numbers(rest, numbers, number, line)) return true;
    if (numbers.count != 6) {
        Set_Format_Error("  Error reading the anisotropic thermal parameters of atom:" +
                         atom.Label);
        Name_Short_Line(number, line);
        return number > 0;
    }
    for (int i = 1; i <= 6; ++i) {
        atom.Aniso(i) = numbers.values(i);
        atom.Aniso_Std(i) = numbers.sigmas(i);
    }
    atom.Thermal_Type = "aniso";
    return false;
}

}  // namespace

void Get_Atom_Line(std::string& line, Atom_Record& atom) {
    Read_Atom_Line(line, atom, 0);
}

void Get_Aniso_Line(std::string_view line, Atom_Record& atom, std::string_view u_type) {
    Read_Aniso_Line(line, atom, u_type, 0);
}

namespace {

// Walks the ATOM lines of the range; `store` receives each atom read without error. A line
// that cannot be read whole ends the walk with its refusal: the atom is no atom left out, and
// the lines after it would clear the error.
template <class Store>
void Walk_Atom_Lines(const Array<std::string, 1>& lines, int first, int last, bool aniso,
                     Store store) {
    first = std::max(first, lines.lbound());
    last = std::min(last, lines.ubound());
    for (int i = first; i <= last; ++i) {
        if (Line_Keyword(lines(i)) != "ATOM") continue;
        std::string line(Trimmed_Both(lines(i)));
        Atom_Record atom;
        if (Read_Atom_Line(line, atom, i)) return;
        if (Format_Error) continue;
        // The anisotropic line may stand after blank and comment lines, as any keyword may.
        int j = i + 1;
        while (aniso && j <= lines.ubound() && Is_Blank_Or_Comment(lines(j))) ++j;
        if (aniso && j <= lines.ubound()) {
            const std::string next = Line_Keyword(lines(j));
            const char* type = next == "U_IJ"   ? "u_ij"
                               : next == "B_IJ" ? "b_ij"
                               : next == "BETA" ? "beta"
                                                : nullptr;
            if (type) {
                if (Read_Aniso_Line(std::string(Trimmed_Both(lines(j))), atom, type, j)) return;
                if (Format_Error) continue;
            }
        }
        store(atom);
    }
}

}  // namespace

void Get_QKF_Atoms(const Array<std::string, 1>& lines, int first, int last,
                   Atom_List_Record& atoms) {
    int count = 0;
    Walk_Atom_Lines(lines, first, last, true, [&](const Atom_Record& atom) {
        if (count >= atoms.Atoms.size()) return;
        atoms.Atoms(atoms.Atoms.lbound() + count) = atom;
        ++count;
    });
    atoms.Atom_Count = count;
}

void Get_QKF_Atom_Positions(const Array<std::string, 1>& lines, int first, int last,
                            Atom_Position_List_Record& list) {
    int count = 0;
    Walk_Atom_Lines(lines, first, last, false, [&](const Atom_Record& atom) {
        if (count >= list.Labels.size() || count >= list.Tags.size() ||
            count >= list.Positions.cols())
            return;
        ++count;
        Set_Text(list.Labels(count), atom.Label, 12);
        list.Tags(count) = 0;
        for (int k = 1; k <= 3; ++k) list.Positions(k, count) = atom.Position(k);
    });
    list.Atom_Count = count;
}

void Get_QKF_Cell_Record(const Array<std::string, 1>& lines, int first, int last, Cell_Type& cell,
                         std::optional<std::string_view> frame) {
    Clear_Format_Error();
    Sigma_Numbers numbers;
    if (!Search_Sigma(Range_Search(lines, first, last), "cell", 6, numbers)) return;
    if (numbers.count != 6) {
        Set_Format_Error(" Bad Cell Parameters...");
        return;
    }
    const Vec3 lengths{{numbers.values(1), numbers.values(2), numbers.values(3)}};
    const Vec3 angles{{numbers.values(4), numbers.values(5), numbers.values(6)}};
    const Range_Search range(lines, first, last);
    const int line = Keyword_Line(range, "cell");
    if (!formats_detail::Cell_In_Range(lengths, angles, line,
                                       line > 0 ? std::string_view(lines(line)) : "cell"))
        return;
    const Vec3 std_lengths{{numbers.sigmas(1), numbers.sigmas(2), numbers.sigmas(3)}};
    const Vec3 std_angles{{numbers.sigmas(4), numbers.sigmas(5), numbers.sigmas(6)}};
    Setup_Cell_Metrics(lengths, angles, cell, frame ? *frame : std::string_view("A"), std_lengths,
                       std_angles);
}

namespace {

// Texts of the block's lines that begin with the keyword, from the given character on.
int Collect_Symmetry_Lines(const Array<std::string, 1>& lines, int first, int last,
                           std::string_view keyword, std::size_t from,
                           Array<std::string, 1>& texts) {
    int count = 0;
    for (int i = first; i <= last; ++i) {
        const std::string line = Lower_Case(Trimmed_Both(lines(i)));
        if (!line.starts_with(keyword)) continue;
        ++count;
        if (count > texts.size()) continue;
        texts(count) = line.size() >= from ? Fixed_Text(Trimmed_Both(line.substr(from - 1)), 40)
                                           : std::string();
    }
    return count;
}

}  // namespace

void Get_QKF_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame, std::optional<int> phase,
                       Job_Description* job) {
    if (job) Reset_Job_Description(*job);
    formats_detail::Reset_Atom_List(atoms);
    Reset_SpaceGroup(group);
    Format_Warning_State.Clear();
    n = std::min(n, lines.size());
    const Array<std::string, 1>& work = lines;

    formats_detail::Block_Table table(n);
    for (int i = 1; i <= n; ++i)
        if (Begins_With_No_Case(work(i), "phase_") && !table.Add(i)) return;
    int first = n, last = n;
    table.Range(phase.value_or(1), n, first, last);
    if (job) Get_Job_Description(work, first, last, *job);

    Get_QKF_Cell_Record(work, first, last, cell, frame);
    if (Format_Error) return;

    Clear_Format_Error();
    const Range_Search range(work, first, last);
    std::string symbol;
    int symbol_line = 0;
    if (!Search_Symbol(range, "spgr", symbol, 20, symbol_line)) return;
    if (!formats_detail::Choose_Rhombohedral_Axes(symbol, cell.Lengths, cell.Angles, symbol_line))
        return;
    // The generators, else the operators, of the block: the group when no symbol is given, and
    // in place of a symbol that cannot be read.
    Array<std::string, 1> texts(QKF_Max_Symmetry_Lines);
    int count = Collect_Symmetry_Lines(work, first, last, "gen", 5, texts);
    const char* mode = "gen";
    if (count == 0) {
        count = Collect_Symmetry_Lines(work, first, last, "symm", 6, texts);
        mode = "fix";
    }
    if (count > QKF_Max_Symmetry_Lines) {
        if (symbol.empty()) {
            Set_Format_Error(" => Too many gen or symm lines in this phase (at most 192)");
            return;
        }
        count = 0;
    }
    if (symbol.empty()) {
        if (count == 0) {
            Set_Format_Error(" Problems reading the Space Group symbol/number");
            return;
        }
        if (!formats_detail::Build_Group_Checked(" ", group, &texts, count, mode)) return;
    } else if (!formats_detail::Build_Group_Or_Operators(symbol, symbol_line, group, texts, count,
                                                         mode)) {
        return;
    }

    int atom_lines = 0;
    for (int i = first; i <= last; ++i)
        if (Begins_With_No_Case(work(i), "atom")) ++atom_lines;
    if (atom_lines == 0) return;
    Allocate_Atom_List(atom_lines, atoms);
    // An occupancy of a keyword file is occupancy x m / M; one written as 1.0 on a special
    // position (a whole list at one scale) is read as the site's full occupancy.
    atoms.Scaled_Occupancies = true;
    Get_QKF_Atoms(work, first, last, atoms);
    if (Format_Error) return;
    for (int k = 1; k <= atoms.Atom_Count; ++k) {
        Atom_Record& atom = atoms.Atoms(k);
        const float fraction = formats_detail::Site_Fraction(atom.Position, group, atom.Mult);
        if (atom.Occ < 0.00001f) atom.Occ = fraction;
        if (atom.Thermal_Type == "aniso") formats_detail::Convert_Aniso_To_Beta(atom, cell);
    }
}

bool QKF_Structure_Line(std::string_view line) {
    static constexpr std::string_view keywords[] = {
        "phase_", "cell", "spgr",  "spaceg", "subg",  "gen",   "symm", "atom", "u_ij",
        "b_ij",   "beta", "trans", "wave",   "rngsl", "title", "cmdl", "patt_"};
    std::string word;
    std::string rest(Trimmed_Left(line));
    Cut_First_Word(rest, nullptr, &word);
    word = Lower_Case(word);
    for (const std::string_view k : keywords)
        if (word.starts_with(k)) return true;
    return false;
}

std::vector<QKF_Line_Reading> QKF_Line_Readings(const Array<std::string, 1>& lines, int n) {
    n = std::min(n, lines.size());
    std::vector<QKF_Line_Reading> readings(static_cast<std::size_t>(std::max(n, 0)));
    const auto at = [&](int i) -> QKF_Line_Reading& { return readings[std::size_t(i - 1)]; };
    for (int i = 1; i <= n; ++i) at(i).taken = QKF_Structure_Line(lines(i));
    formats_detail::Block_Table table(n);
    for (int i = 1; i <= n; ++i)
        // The reader refuses a file of more blocks; here the lines of those it reads.
        if (Begins_With_No_Case(lines(i), "phase_") &&
            table.Count < formats_detail::Block_Table::Max_Blocks)
            table.Add(i);
    const auto first_word = [&](int i) {
        std::string rest(Trimmed_Left(lines(i))), word;
        Cut_First_Word(rest, nullptr, &word);
        return Lower_Case(word);
    };
    for (int p = 1; p <= std::max(table.Count, 1); ++p) {
        int first = n, last = n;
        table.Range(p, n, first, last);
        const Range_Search range(lines, first, last);
        // The cell's line, and the symbol's: spgr's, else spaceg's when spgr gives no text.
        const int cell = Find_Keyword_Line(range.lines, first, last, "cell");
        int symbol = Find_Keyword_Line(range.lines, first, last, "spgr");
        if (symbol == 0 || Keyword_Line(range, "spgr") == 0) {
            const int spaceg = Find_Keyword_Line(range.lines, first, last, "spaceg");
            if (spaceg > 0) symbol = spaceg;
        }
        for (const int hit : {cell, symbol})
            if (hit > 0) at(hit) = {true, 0};
        for (int i = first; i <= last; ++i) {
            if (i == cell || i == symbol || formats_detail::Is_Title_Line(lines(i))) continue;
            const std::string word = first_word(i);
            const int in_place = word.starts_with("cell")                                 ? cell
                                 : word.starts_with("spgr") || word.starts_with("spaceg") ? symbol
                                                                                          : 0;
            if (in_place > 0) at(i) = {false, in_place};
        }
    }
    return readings;
}

std::vector<QKF_Unread_Line> QKF_Unread_Lines(const Array<std::string, 1>& lines, int n,
                                              const std::function<bool(const std::string&)>& own) {
    const std::vector<QKF_Line_Reading> readings = QKF_Line_Readings(lines, n);
    std::vector<QKF_Unread_Line> unread;
    for (int i = 1; i <= static_cast<int>(readings.size()); ++i) {
        const std::string& line = lines(i);
        const std::string_view text = Trimmed_Both(line);
        if (text.empty() || text[0] == '!' || text[0] == '#') continue;
        const QKF_Line_Reading& r = readings[std::size_t(i - 1)];
        if (r.read_from > 0)
            unread.push_back({i, r.read_from});
        else if (!r.taken && !own(line))
            unread.push_back({i, 0});
    }
    return unread;
}

}  // namespace quarnel
