// Structure files held in memory as lines, and the error state of the structure-file module.
//
// Every reader of the module works on an array of lines numbered from 1 (Array<std::string, 1>,
// each line held without trailing blanks and cut to the width the holder gives it) and reports
// its failures through Format_Error and Format_Error_Text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"
#include "numerics/strings_numbers.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Error state of the structure-file module.
inline Error_State Format_Error_State;
inline bool& Format_Error = Format_Error_State.Flag;
inline std::string& Format_Error_Text = Format_Error_State.Text;  // up to 150 characters

void Clear_Format_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Format_Error(std::string_view message);

// Warning of the structure readers: what a reader took in place of what the file said (the
// file's symmetry operators for a space-group symbol that cannot be read). The structure
// readers clear it when they start; the structure loader puts the file's name before it.
inline Error_State Format_Warning_State;
inline bool& Format_Warning = Format_Warning_State.Flag;
inline std::string& Format_Warning_Text = Format_Warning_State.Text;  // up to 150 characters

// Width of the lines of a File_Lines record, and of the work lines every reader receives from
// the structure loader: a line is read whole up to the longest line CIF allows (2048 characters;
// a loop may hold several rows on one line), and a longer one refuses the file, as cutting it
// would drop values without a word.
constexpr int File_Line_Width = 2048;
constexpr int Reader_Line_Width = File_Line_Width;

// A text file in memory: Lines(1..Number_Of_Lines), each at most File_Line_Width characters.
struct File_Lines {
    int Number_Of_Lines = 0;
    Array<std::string, 1> Lines;
};

// Reads the whole file into the record (reset first), or, with a stop text, its lines before the
// first that begins with it (in any case): the structure of a file whose data follow it (a text
// map's DENSITY_MAP), whose lines are no structure lines. A missing or empty file gives "The
// file <name> contains nothing" and an empty record; a line longer than File_Line_Width refuses
// the file with its number, and leaves the record empty. A tab of a line is held as a blank.
// The error state is not cleared.
void Load_File_Lines(std::string_view file_name, File_Lines& lines,
                     std::optional<std::string_view> stop = std::nullopt);

namespace formats_detail {

// Line ranges of the blocks (data blocks, phase blocks) of lines 1..n: block k runs from its
// first line to the first line of block k + 1, both included, or to line n.
struct Block_Table {
    static constexpr int Max_Blocks = 20;
    Vec<int, Max_Blocks + 1> Starts;
    int Count = 0;
    explicit Block_Table(int n);
    // Records the next block; beyond 20 blocks, false with " => Too many phases in this file ".
    bool Add(int line);
    // A block number outside 1..20 gives the last line alone.
    void Range(int k, int n, int& first, int& last) const;
};

// The file whose lines the structure readers read, named where they refuse a number: set by the
// structure loader for the length of the reader's call; empty when a caller hands the readers
// lines of its own.
inline std::string Reading_File;

// The place of a line in the readers' messages, as they know it: "line 7 of job.qkf", "line 7"
// (no file), "job.qkf" (no line) or "".
std::string Place_Of_Line(int line);
// Refuses a number that the readers cannot hold (not finite, or beyond the range of an integer
// field) through the module's error, naming the line by its number (0 when the reader does not
// know it) and file, and by its text.
void Refuse_Number(std::string_view word, int line, std::string_view text, bool integer = false);
// Refuses a word that stands where the line's layout has a number, as Refuse_Number names the
// place: the number after it would otherwise take its default without a word.
void Refuse_Word(std::string_view word, int line, std::string_view text);
// Refuses a word by the verdict of the grammar of a number: Refuse_Number for a number that is
// not finite (or beyond an integer field), Refuse_Word for a word that is no number.
void Refuse_Number_Word(std::string_view word, Number_Verdict verdict, int line,
                        std::string_view text, bool integer = false);
// The first word among the first `wanted` words of the text that is no number of the grammar
// (every word when `wanted` is below 0), and its place among the words (from 1); empty when
// there is none. A word beginning with "!" or "#" opens a comment, which ends the numbers.
std::string Word_Among_Numbers(std::string_view text, int wanted, const Number_Grammar& grammar,
                               int* place = nullptr);
// The range of what a number feeds, checked where the readers read it: false, with the module's
// error naming the line (0 when the reader does not know it) and file, and the line's text, for
// a cell without finite edges above 0 and angles between 0 and 180 degrees, a fractional
// coordinate beyond 1000 in magnitude (Max_Fractional_Coordinate), a wavelength that is not a
// finite number above 0.
bool Cell_In_Range(const Vec3& lengths, const Vec3& angles, int line, std::string_view text);
bool Position_In_Range(const Vec3& position, std::string_view label, int line,
                       std::string_view text);
bool Wavelength_In_Range(float wavelength, int line, std::string_view text);
// After a line's numbers were read (GETNUM, Get_Numbers_With_Sigma or a keyword search that
// reads them): true, with the number refused as Refuse_Number does, when the reading stopped at
// a number that is not finite.
bool Refused_Not_Finite(int line, std::string_view text);
// True when the left-adjusted text begins with the prefix, compared without regard to case.
bool Begins_With_No_Case(std::string_view text, std::string_view prefix);
// Chemical symbol of a species or label word: its first letter in upper case, followed by the
// second in lower case unless the second is blank or one of the characters given.
std::string Chemical_Symbol_Of(std::string_view word, std::string_view not_letters);
// The ionic charge that a species or atom-type symbol writes after its element: digits and a
// sign (Fe3+, O2-, Fe2.5+), a sign and digits (Fe+3, O-2) or a sign alone (Na+, Cl-); 0 for a
// symbol that writes none (Fe, Si4, O1).
float Charge_Of_Type_Symbol(std::string_view symbol);
// The text strictly between the first and the last apostrophe (or, failing two apostrophes,
// double quote) at different positions; false when there is no such pair.
bool Quoted_Part(std::string_view text, std::string& part);
// The first `count` lines of the source, each cut to the width, as a new array from 1.
Array<std::string, 1> Copy_Lines(const Array<std::string, 1>& source, int count, int width);
// Releases the atoms and sets the count to 0.
void Reset_Atom_List(Atom_List_Record& atoms);
// A title line (TITLE, TITL), whose words are never taken for a keyword.
bool Is_Title_Line(std::string_view line);
// The array with every title line of first..last and every line outside that range blanked
// (numbered as the source), so that keyword searches never take a title for an item.
Array<std::string, 1> Without_Title_Lines(const Array<std::string, 1>& lines, int first, int last);
// The site multiplicity m of a position (out) and its fraction m/M of the general multiplicity
// M, formed in reals; 0 for a group without operators.
float Site_Fraction(const Vec3& position, const SpaceGroup_Record& group, int& multiplicity);
// Replaces U ("u_ij") or B ("b_ij") anisotropic values and their standard uncertainties by
// betas; the type becomes "beta".
void Convert_Aniso_To_Beta(Atom_Record& atom, const Cell_Type& cell);
// Builds the group and reports a failure of the symmetry module, or a group without
// operators, as a module error naming the symbol; true when the group can be used.
bool Build_Group_Checked(std::string_view symbol, SpaceGroup_Record& group,
                         const Array<std::string, 1>* texts = nullptr, int count = 0,
                         std::string_view mode = {});
// The axes of a rhombohedral symbol written without its suffix (R -3 c, R3), chosen by the cell
// as the symbol alone cannot say: ":R" is appended on rhombohedral axes (a = b = c, alpha = beta
// = gamma other than 90), the symbol stays on hexagonal axes (a = b, alpha = beta = 90, gamma =
// 120). A symbol with its suffix (R -3 c :H, R 3 :R) must stand on the axes it names. Any other
// symbol is left alone. A cell of neither kind, or of the kind the suffix does not name: false,
// with the module's error naming the symbol and its line, when `refuse` is set; the symbol
// unchanged otherwise.
bool Choose_Rhombohedral_Axes(std::string& symbol, const Vec3& lengths, const Vec3& angles,
                              int symbol_line, bool refuse = true);
// Builds the group of the symbol, which stands on line `symbol_line`. When it cannot be built
// and the file gives operator texts (count above 0, read as `mode` says), the warning names the
// line, the symbol and why ("line 7: the space group ... cannot be read, ..."), and the group
// is built from the operators instead. True when a
// group can be used; failures as Build_Group_Checked.
bool Build_Group_Or_Operators(std::string_view symbol, int symbol_line, SpaceGroup_Record& group,
                              const Array<std::string, 1>& texts, int count, std::string_view mode);

// Writes the bytes as the whole content of the named file (trailing blanks of the name
// dropped). A file already open on a unit of the program is closed and rewritten on that
// unit; otherwise unit 61 is used, or a free unit when 61 holds another file, which is left
// open. On failure the text is "Error opening the file: <name>" or "Error writing the file:
// <name>", the file is left as it was, and the result is false.
bool Write_Whole_File(std::string_view file_name, std::string_view bytes, std::string& failure);

// Fixed-column pieces of the writers: an integer right-justified in w columns and a real as
// Fw.d, each w asterisks when it does not fit.
std::string Int_Field(long long value, int w);
std::string Fixed_Field(double value, int w, int d);
// The text right-justified in w columns, or its first w characters.
std::string Right_Field(std::string_view text, int w);

}  // namespace formats_detail

}  // namespace quarnel
