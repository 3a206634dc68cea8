/*
 * Loads a text file into numbered lines and gives the structure readers and writers their shared
 * steps: range and word checks, small parsers, space-group building and fixed-column output. The
 * refusals compose a message, place it with Place_Of_Line, which adds the name held in the shared
 * Reading_File, and raise Format_Error_State; the checks return false once that error stands.
 * Write_Whole_File differs: it hands its message back in a string and leaves the module's error
 * alone. Some results pass through state of other modules, such as Symmetry_Error and
 * Strings_Non_Finite_Word, and must be read right after the call that sets them.
 */
#include "formats/formats_core.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "crystal/cell_conversions.h"
#include "crystal/structure_checks.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"

namespace quarnel {

void Clear_Format_Error() {
    Format_Error_State.Clear();
}

void Set_Format_Error(std::string_view message) {
    Format_Error_State.Set(message);
}

namespace {

// A file chosen by mistake that is no text (a picture, a program, a packed archive) is refused
// at its first byte no text holds (a control character that no reader takes as a blank, or DEL;
// a NUL is refused as a fault of the line), naming the file: read as lines, its bytes would give
// a structure of their garbage, or the readers' refusal of a cell with no word of the file.
std::string Binary_Byte_Refusal(const std::string& name, int number, std::string_view line) {
    static constexpr char digits[] = "0123456789abcdef";
    for (std::size_t c = 0; c < line.size(); ++c) {
        // The byte is taken unsigned: where char is signed, bytes from 0x80 up would compare below
        // 0x20 and accented or other UTF-8 text would be refused as binary.
        const auto b = static_cast<unsigned char>(line[c]);
        if ((b >= 0x20 || b == '\0' || b == '\t' || b == '\v' || b == '\f' || b == '\r') &&
            b != 0x7f)
            continue;
        // The high and low four bits index the digits, so byte 27 is printed as 0x1b. The column
        // counts bytes from 1.
        return " => " + name + ", line " + std::to_string(number) + ": holds the byte 0x" +
               digits[b >> 4] + digits[b & 15] + " (column " + std::to_string(c + 1) +
               "), which no text holds: is it a binary file?";
    }
    return {};
}

}  // namespace

void Load_File_Lines(std::string_view file_name, File_Lines& lines,
                     std::optional<std::string_view> stop) {
    lines.Number_Of_Lines = 0;
    lines.Lines.release();
    const std::string name(Trimmed(file_name));
    int count = 0;
    Count_File_Lines(name, count, stop);
    if (count <= 0) {
        Set_Format_Error("The file " + name + " contains nothing");
        return;
    }
    Array<std::string, 1> read(count);
    // The strings module's state belongs to the caller: a failure here is ours to report.
    Scoped_Restore keep(Strings_Error_State);
    Read_File_Lines(name, count, read);
    for (int i = 1; i <= count; ++i) {
        // The length is counted in bytes, so a UTF-8 character beyond ASCII takes two or more of
        // them. A line of exactly 2048 bytes passes.
        if (read(i).size() > static_cast<std::size_t>(File_Line_Width)) {
            Set_Format_Error(" => " + name + ", line " + std::to_string(i) + ": longer than " +
                             std::to_string(File_Line_Width) + " characters");
            return;
        }
        // A tab, a form feed, a vertical tab or a no-break space stands where a blank was meant:
        // it parts a keyword from its values and one word from the next as a blank does, for
        // every reader of the lines. A NUL or a carriage return within the line is no text any
        // reader can take; another control character is refused below with its byte and column.
        if (const Line_Fault fault = Blank_Line_Separators(read(i));
            fault != Line_Fault::None && fault != Line_Fault::Control) {
            Set_Format_Error(Line_Fault_Text(name, i, fault));
            return;
        }
        if (const std::string refusal = Binary_Byte_Refusal(name, i, read(i)); !refusal.empty()) {
            Set_Format_Error(refusal);
            return;
        }
    }
    // The record is filled only after every line has passed. Each early return above therefore
    // leaves it as it was reset, with no lines and a count of 0, and never half loaded.
    lines.Lines = std::move(read);
    lines.Number_Of_Lines = count;
}

namespace formats_detail {

// Filling every start with n closes the last recorded block at line n without a separate end mark.
// Starts(1) = 1 makes block 1 the whole text when no block is ever added. With n = 50 and blocks
// added at 10 and 30, Range gives 10..30 for block 1, 30..50 for block 2 and 50..50 for block 3.
Block_Table::Block_Table(int n) {
    Starts.v.fill(n);
    Starts(1) = 1;
}

bool Block_Table::Add(int line) {
    // Count is raised before the test, so after a refusal it stands at 21, above Max_Blocks, while
    // Starts is untouched. A caller has to stop on false rather than loop up to Count.
    if (++Count > Max_Blocks) {
        Set_Format_Error(" => Too many phases in this file ");
        return false;
    }
    Starts(Count) = line;
    return true;
}

void Block_Table::Range(int k, int n, int& first, int& last) const {
    first = last = n;
    if (k < 1 || k > Max_Blocks) return;
    first = Starts(k);
    // Block 20 has no successor that Add could have recorded, so it ends at n directly.
    last = k < Max_Blocks ? Starts(k + 1) : n;
}

std::string Place_Of_Line(int line) {
    std::string place = line > 0 ? "line " + std::to_string(line) : std::string();
    if (!Reading_File.empty()) place += (place.empty() ? "" : " of ") + Reading_File;
    return place;
}

namespace {

// " => <what> (<place>): <text>", the place left out where the reader knows none.
bool Refuse_Range(std::string_view what, int line, std::string_view text) {
    const std::string place = Place_Of_Line(line);
    Set_Format_Error(" => " + std::string(what) + (place.empty() ? "" : " (" + place + ")") + ": " +
                     std::string(Trimmed_Both(text)));
    // The result is false in every case, which lets the range checks below be written as "in
    // range, or refuse".
    return false;
}

}  // namespace

void Refuse_Number(std::string_view word, int line, std::string_view text, bool integer) {
    Set_Format_Error(" => " + Number_Refusal_Text(word, Place_Of_Line(line), text, integer));
}

void Refuse_Word(std::string_view word, int line, std::string_view text) {
    Set_Format_Error(" => " + Word_Refusal_Text(word, Place_Of_Line(line), text));
}

void Refuse_Number_Word(std::string_view word, Number_Verdict verdict, int line,
                        std::string_view text, bool integer) {
    Set_Format_Error(" => " +
                     Number_Word_Refusal_Text(word, verdict, Place_Of_Line(line), text, integer));
}

std::string Word_Among_Numbers(std::string_view text, int wanted, const Number_Grammar& grammar,
                               int* place) {
    // The words are cut off a copy one by one, so the caller's text stays whole for the message.
    // For "1.5 2.5 abc", a wanted count of 2 finds nothing, while 3 or -1 returns "abc" with place
    // 3. The place is not written when nothing is found.
    std::string rest(text), word;
    int k = 0;
    for (Cut_First_Word(rest, nullptr, &word); !word.empty() && (wanted < 0 || k < wanted);
         Cut_First_Word(rest, nullptr, &word)) {
        // The comment mark is tested before the word is counted or judged; otherwise the first
        // word of a remark would be reported as a bad number.
        if (word.front() == '!' || word.front() == '#') break;
        ++k;
        if (Is_Number(word, grammar)) continue;
        if (place) *place = k;
        return word;
    }
    return {};
}

bool Cell_In_Range(const Vec3& lengths, const Vec3& angles, int line, std::string_view text) {
    const std::string fault = Cell_Number_Fault(lengths, angles);
    return fault.empty() || Refuse_Range(fault, line, text);
}

bool Position_In_Range(const Vec3& position, std::string_view label, int line,
                       std::string_view text) {
    const std::string fault = Position_Number_Fault(position);
    return fault.empty() ||
           Refuse_Range("Atom " + std::string(Trimmed(label)) + ": " + fault, line, text);
}

bool Wavelength_In_Range(float wavelength, int line, std::string_view text) {
    // Both tests are needed: infinity is above 0 and is stopped only by isfinite, while zero and
    // negative values are finite.
    return (std::isfinite(wavelength) && wavelength > 0.0f) ||
           Refuse_Range("The wavelength is not a finite number above 0", line, text);
}

bool Refused_Not_Finite(int line, std::string_view text) {
    // This word is left behind by the latest number reading, so the call belongs directly after
    // that reading, before another one can replace it.
    if (Strings_Non_Finite_Word.empty()) return false;
    // The keyword searches read their numbers in lower case: the word is named as the line
    // writes it.
    std::string word = Strings_Non_Finite_Word, rest(text), candidate;
    // Both sides are lowered for the comparison only. If no word of the line matches, the refusal
    // names the word as the reading left it.
    const std::string wanted = Lower_Case(word);
    for (Cut_First_Word(rest, nullptr, &candidate); !candidate.empty();
         Cut_First_Word(rest, nullptr, &candidate))
        if (Lower_Case(candidate) == wanted) {
            word = candidate;
            break;
        }
    Refuse_Number(word, line, text);
    return true;
}

bool Begins_With_No_Case(std::string_view text, std::string_view prefix) {
    // Only blanks are skipped; tabs were already turned into blanks by Load_File_Lines. A text
    // shorter than the prefix is false, and an empty prefix matches any text.
    std::size_t k = 0;
    while (k < text.size() && text[k] == ' ') ++k;
    text.remove_prefix(k);
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string Chemical_Symbol_Of(std::string_view word, std::string_view not_letters) {
    std::string symbol;
    if (word.empty()) return symbol;
    symbol += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    // The second character is not tested for being a letter, so the caller has to list every
    // character that may follow a one-letter symbol. With the digits listed, "FE1" gives "Fe" and
    // "O1" gives "O".
    if (word.size() < 2 || word[1] == ' ' || not_letters.find(word[1]) != std::string_view::npos)
        return symbol;
    symbol += static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
    return symbol;
}

float Charge_Of_Type_Symbol(std::string_view symbol) {
    symbol = Trimmed(symbol);
    // At most two leading letters are taken as the element. A symbol that starts with anything
    // else carries no charge.
    std::size_t k = 0;
    while (k < symbol.size() && k < 2 && std::isalpha(static_cast<unsigned char>(symbol[k]))) ++k;
    if (k == 0) return 0.0f;
    std::string_view rest = symbol.substr(k);
    if (rest.empty()) return 0.0f;
    auto sign_of = [](char c) { return c == '+' ? 1.0f : c == '-' ? -1.0f : 0.0f; };
    // A sign at the end is tried first, then one at the front. "O2-" leaves "2-" and gives -2;
    // "Fe+3" leaves "+3", whose last character is no sign, and gives 3; "Na+" has no digits left
    // and gives 1; "Si4" has no sign at either end and gives 0.
    float sign = sign_of(rest.back());
    std::string_view digits = rest.substr(0, rest.size() - 1);
    if (sign == 0.0f) {
        sign = sign_of(rest.front());
        digits = rest.substr(1);
    }
    if (sign == 0.0f) return 0.0f;
    if (digits.empty()) return sign;
    // A scale of 0 means the decimal point has not been met. For "2.5" the value becomes 2, the
    // point sets the scale to 0.1, and the 5 adds 0.5. A second point or any other character makes
    // the whole charge 0 instead of a partly read number.
    float value = 0.0f, scale = 0.0f;
    for (char c : digits) {
        if (c == '.' && scale == 0.0f) {
            scale = 0.1f;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (scale == 0.0f) {
                value = 10.0f * value + static_cast<float>(c - '0');
            } else {
                value += scale * static_cast<float>(c - '0');
                scale /= 10.0f;
            }
        } else {
            return 0.0f;
        }
    }
    return sign * value;
}

bool Quoted_Part(std::string_view text, std::string& part) {
    for (char quote : {'\'', '"'}) {
        const auto first = text.find(quote);
        // Searching from the end keeps quotes that stand inside the text: 'O5'' yields O5'. A lone
        // apostrophe is found at the same position from both ends, so "O5'" falls through to the
        // double quotes and also yields O5'.
        const auto last = text.rfind(quote);
        if (first != std::string_view::npos && last != first) {
            part = std::string(text.substr(first + 1, last - first - 1));
            return true;
        }
    }
    part.clear();
    return false;
}

Array<std::string, 1> Copy_Lines(const Array<std::string, 1>& source, int count, int width) {
    // A count below 0 or beyond the source is clamped, so it copies nothing or everything there
    // is. The source may start at an index other than 1; the copy is renumbered from 1.
    count = std::clamp(count, 0, source.size());
    Array<std::string, 1> lines(count);
    for (int i = 1; i <= count; ++i)
        Set_Text(lines(i), source(source.lbound() + i - 1), static_cast<std::size_t>(width));
    return lines;
}

void Reset_Atom_List(Atom_List_Record& atoms) {
    Free_Atom_List(atoms);
    atoms.Atom_Count = 0;
    atoms.Scaled_Occupancies = false;
}

bool Is_Title_Line(std::string_view line) {
    return Begins_With_No_Case(line, "TITL");
}

Array<std::string, 1> Without_Title_Lines(const Array<std::string, 1>& lines, int first, int last) {
    // The copy takes the bounds of the source, so a line number found in it is valid in the source
    // too. Lines that are not copied below stay empty.
    Array<std::string, 1> copy(std::array<Bounds, 1>{Bounds{lines.lbound(), lines.ubound()}});
    // The range is cut to the array, so a first or last line outside it is harmless, and a
    // reversed range blanks everything.
    const int lo = std::max(first, lines.lbound());
    const int hi = std::min(last, lines.ubound());
    for (int i = lo; i <= hi; ++i)
        if (!Is_Title_Line(lines(i))) copy(i) = lines(i);
    return copy;
}

float Site_Fraction(const Vec3& position, const SpaceGroup_Record& group, int& multiplicity) {
    multiplicity = Calc_Site_Multiplicity(position, group);
    // The multiplicity is already set at this point, even when the fraction falls back to 0 to
    // avoid a division by zero. Otherwise both counts are made real before dividing: 4 of 8 gives
    // 0.5, where integers would give 0.
    if (group.Multiplicity <= 0) return 0.0f;
    return static_cast<float>(multiplicity) / static_cast<float>(group.Multiplicity);
}

void Convert_Aniso_To_Beta(Atom_Record& atom, const Cell_Type& cell) {
    // The conversion takes the atom's present type as the one to convert from, so the type may be
    // changed only afterwards.
    Convert_Aniso(atom.Aniso_Type, "beta", atom.Aniso, atom.Aniso_Std, cell);
    atom.Aniso_Type = "beta";
}

bool Build_Group_Checked(std::string_view symbol, SpaceGroup_Record& group,
                         const Array<std::string, 1>* texts, int count, std::string_view mode) {
    if (texts)
        Set_SpaceGroup(symbol, group, texts, count, mode);
    else
        Set_SpaceGroup(symbol, group);
    // The error flag alone is not enough: a group that ended up without operators is refused as
    // well, since later steps such as Site_Fraction divide by its multiplicity.
    if (!Symmetry_Error && group.Multiplicity > 0) return true;
    std::string what = Trimmed(symbol).empty() ? std::string("given by its operators")
                                               : "\"" + std::string(Trimmed(symbol)) + "\"";
    Set_Format_Error(" => The space group " + what +
                     " could not be built: " + std::string(Trimmed_Both(Symmetry_Error_Text)));
    return false;
}

namespace {

bool Nearly_Equal(float x, float y) {
    // The tolerance is relative, 1 part in 100000 of the larger magnitude: 90 and 90.0005 count as
    // equal, 90 and 90.002 do not.
    return std::fabs(x - y) <= 1.0e-5f * std::max(std::fabs(x), std::fabs(y));
}

}  // namespace

bool Choose_Rhombohedral_Axes(std::string& symbol, const Vec3& lengths, const Vec3& angles,
                              int symbol_line, bool refuse) {
    // This is a view into the symbol itself, so it must not be used once the symbol has been
    // assigned.
    const std::string_view text = Trimmed_Both(symbol);
    if (text.empty() || std::toupper(static_cast<unsigned char>(text[0])) != 'R') return true;
    const bool a_eq_b = Nearly_Equal(lengths(1), lengths(2));
    // The two kinds exclude each other, as one needs a third angle of 120 beside two of 90 and the
    // other needs three equal angles. A cell with a = b = c but angles 90, 90, 120 is therefore
    // hexagonal.
    const bool hexagonal = a_eq_b && Nearly_Equal(angles(1), 90.0f) &&
                           Nearly_Equal(angles(2), 90.0f) && Nearly_Equal(angles(3), 120.0f);
    const bool equal_axes = a_eq_b && Nearly_Equal(lengths(2), lengths(3)) &&
                            Nearly_Equal(angles(1), angles(2)) &&
                            Nearly_Equal(angles(2), angles(3));
    // Without refuse, an unsuitable cell counts as success: the result is true, no error is raised
    // and the symbol keeps its text.
    auto refused = [&](std::string_view reason) {
        if (!refuse) return true;
        Set_Format_Error(" => line " + std::to_string(symbol_line) + ": \"" + std::string(text) +
                         "\" " + std::string(reason));
        return false;
    };
    // A suffix says the axes; a cell of the other axes would carry the other group's operators.
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        const std::string axes = Upper_Case(Trimmed_Both(text.substr(colon + 1)));
        if (axes == "H" && !hexagonal)
            return refused(
                "names hexagonal axes (a=b, alpha=beta=90, gamma=120); the cell has other axes");
        if (axes == "R" && !equal_axes)
            return refused(
                "names rhombohedral axes (a=b=c, alpha=beta=gamma); the cell has other axes");
        // A suffix other than H or R is passed on unjudged, and a written suffix is never changed.
        return true;
    }
    if (hexagonal) return true;
    // Edges of 5.4 with angles of 55 turn "R -3 c" into "R -3 c:R". Equal edges with three right
    // angles do not qualify and go on to the refusal below.
    if (equal_axes && !Nearly_Equal(angles(1), 90.0f)) {
        symbol = std::string(text) + ":R";
        return true;
    }
    return refused(
        "needs rhombohedral axes (a=b=c, alpha=beta=gamma) or hexagonal ones (a=b, gamma=120); the "
        "cell is neither");
}

bool Build_Group_Or_Operators(std::string_view symbol, int symbol_line, SpaceGroup_Record& group,
                              const Array<std::string, 1>& texts, int count,
                              std::string_view mode) {
    // Without operator texts there is nothing to fall back on, so a bad symbol becomes an error
    // here and not a warning.
    if (count <= 0) return Build_Group_Checked(symbol, group);
    // The symbol is tried without Build_Group_Checked, because that would raise the module's error
    // for a failure the operators may still mend.
    Set_SpaceGroup(symbol, group);
    if (!Symmetry_Error && group.Multiplicity > 0) return true;
    // The reason comes last: a long file name cuts it rather than what was done.
    Format_Warning_State.Set("line " + std::to_string(symbol_line) + ": the space group \"" +
                             std::string(Trimmed(symbol)) +
                             "\" cannot be read, the file's symmetry operators are used (" +
                             std::string(Trimmed_Both(Symmetry_Error_Text)) + ")");
    // The blank symbol makes a failure here read "given by its operators". The warning is composed
    // before this call because the call can replace the symmetry module's error text.
    return Build_Group_Checked(" ", group, &texts, count, mode);
}

bool Write_Whole_File(std::string_view file_name, std::string_view bytes, std::string& failure) {
    namespace rt = runtime;
    const std::string name(Trimmed(file_name));
    constexpr int Writer_Unit = 61;
    int unit = rt::Unit_Of_File(name);
    if (unit >= 0) {
        rt::Close_Unit(unit);
    } else {
        // Unit 61 on some other file belongs to the caller: closing it would lose its data.
        unit = rt::Unit_Is_Open(Writer_Unit) ? rt::First_Free_Unit() : Writer_Unit;
    }
    rt::Open_Options options;
    options.status = rt::File_Status::Replace;
    options.action = rt::File_Action::Write;
    options.position = rt::File_Position::Rewind;
    options.form = rt::File_Form::Unformatted;
    options.access = rt::File_Access::Stream;
    if (unit < 0 || rt::Open_Unit(unit, name, options) != rt::IO_OK) {
        failure = "Error opening the file: " + name;
        return false;
    }
    // Empty content skips the write but still opens and closes the unit, which leaves an empty
    // file.
    const bool written =
        bytes.empty() || rt::Write_Stream(unit, bytes.data(), bytes.size()) == rt::IO_OK;
    // The unit writes through a temporary: a failed write or close leaves the file as it was.
    const bool closed = rt::Close_Unit(unit) == rt::IO_OK;
    // The close is attempted even after a failed write, so the unit does not stay open; success
    // needs both.
    if (written && closed) return true;
    failure = "Error writing the file: " + name;
    return false;
}

std::string Int_Field(long long value, int w) {
    std::string t = std::to_string(value);
    // The sign counts toward the width: in 3 columns, 42 gives " 42" and -100 gives "***".
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

std::string Fixed_Field(double value, int w, int d) {
    // The format is built as text, so a width of 8 with 4 decimals becomes "(f8.4)".
    return runtime::Format_Text("(f" + std::to_string(w) + "." + std::to_string(d) + ")", value);
}

std::string Right_Field(std::string_view text, int w) {
    const std::size_t n = static_cast<std::size_t>(w);
    // Unlike a number, a text that is too long is cut and not starred: in 4 columns "Quartz"
    // becomes "Quar".
    if (text.size() >= n) return std::string(text.substr(0, n));
    return std::string(n - text.size(), ' ') + std::string(text);
}

}  // namespace formats_detail

}  // namespace quarnel
