/*
 * Formats space-group data as text lines and writes them to a numbered output unit.
 * Print_SpaceGroup_Info takes the record through a fixed header and then through either the full
 * or the short operator listing; two-column blocks are gathered in memory by Two_Column_Rows and
 * written at the end. Print_Ref_Operator_Line instead looks a rotation up in the reference list,
 * turns the signed result into a row number and reads that row's texts from the tables. This
 * lookup depends on the module state Last_Group_Hexagonal, and its failure shows in the module
 * error state.
 */
#include "symmetry/symmetry_report.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_seitz.h"
#include "symmetry/symmetry_texts.h"
#include "symmetry/symmetry_wyckoff.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {

namespace {

// Counts rows, not entries. Place opens a new row after each even entry, so entry 382 fills row
// 191 and opens row 192, at which point Full becomes true and no further entry is taken.
constexpr int Max_Rows = 192;
constexpr std::size_t Row_Length = 100;
// Must stay half of Row_Length, because Place uses it both as the width of an entry and as the
// offset of the right half.
constexpr std::size_t Field_Length = 50;
constexpr std::size_t Symbol_Column = 50;  // where the element symbol of an operator starts
constexpr std::size_t Ref_Operator_Text_Length = 35;
constexpr std::size_t Oh_Moment_Length = 13;

std::string I3(int n) {
    return runtime::Format_Text("(i3)", n);
}

std::string F6_3(float x) {
    return runtime::Format_Text("(f6.3)", x);
}

// Writes text over the line from column (1-based) on, as a tabulated output item does.
void Put_At(std::string& line, std::size_t column, std::string_view text) {
    // Grows the line only when the text would run past its end: 10 characters put at column 50
    // need a length of 59. Without this, replace could start beyond the end of the string, which
    // throws.
    if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
    line.replace(column - 1, text.size(), text);
}

// The two-column block of the centring vectors and of the short operator list: entry e goes
// into the left half of the current row when odd, the right half when even, after which the
// next row begins.
class Two_Column_Rows {
  public:
    // Starts with one blank row, since Place and Mark_Exhausted work on the last row and need one
    // to exist. A list without entries is therefore written as one blank line.
    Two_Column_Rows() : rows_(1, std::string(Row_Length, ' ')) {}

    // False once the rows are used up.
    bool Place(int e, std::string_view entry) {
        // Entries must arrive in the order 1, 2, 3 and so on, because the text always goes into
        // the last row and only the parity of e picks the half: entry 3 goes to offset 0 of row 2,
        // entry 4 to offset 50 of the same row.
        if (Full()) return false;
        const std::size_t start = e % 2 == 1 ? 0 : Field_Length;
        rows_.back().replace(start, Field_Length, Padded(entry, Field_Length));
        // The next row is opened even if no entry follows, so an even number of entries ends in a
        // blank row.
        if (e % 2 == 0) rows_.emplace_back(Row_Length, ' ');
        return true;
    }
    bool Full() const { return static_cast<int>(rows_.size()) >= Max_Rows; }
    // Meant to be called when Full is true: the last row is then the one just opened and still
    // blank, so the notice overwrites no entry.
    void Mark_Exhausted() {
        std::string& last = rows_.back();
        last = std::string(Trimmed(last)) + "   <= Maximum number of lines exhausted!";
    }
    void Write(int unit, bool trimmed) const {
        for (const std::string& row : rows_)
            runtime::Write_Line(unit, trimmed ? Trimmed(row) : std::string_view(row));
    }

  private:
    std::vector<std::string> rows_;
};

void Write_Item(int unit, std::string_view label, std::string_view value) {
    runtime::Write_Line(unit, std::string(label).append(value));
}

void Write_Header(const SpaceGroup_Record& Spg, int unit) {
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, "        Information on Space Group: ");
    runtime::Write_Line(unit, "        --------------------------- ");
    runtime::Write_Line(unit, "");
    Write_Item(unit, " =>   Number of Space group: ", I3(Spg.Number));
    Write_Item(unit, " =>  Hermann-Mauguin Symbol: ", Trimmed(Spg.HM_Symbol));
    Write_Item(unit, " =>             Hall Symbol: ", Trimmed(Spg.Hall_Symbol));
    // The two optional symbols are printed only when more than one character is left after
    // trimming, so a blank field or a single character gives no line.
    if (Len_Trim(Spg.Gen_Hall_Symbol) > 1)
        Write_Item(unit, " => Generalized Hall Symbol: ", Trimmed(Spg.Gen_Hall_Symbol));
    if (Len_Trim(Spg.Setting_Choice) > 1)
        Write_Item(unit, " =>    Table Setting Choice: ", Trimmed(Spg.Setting_Choice));
    Write_Item(unit, " =>            Setting Type: ", Trimmed(Spg.Setting_Type));
    Write_Item(unit, " =>          Crystal System: ", Trimmed(Spg.Crystal_System));
    Write_Item(unit, " =>              Laue Class: ", Trimmed(Spg.Laue_Class));
    Write_Item(unit, " =>             Point Group: ", Trimmed(Spg.Point_Group));
    Write_Item(unit, " =>         Bravais Lattice: ", Padded(Spg.Lattice_Type, 1));
    Write_Item(unit, " =>          Lattice Symbol: ", Trimmed(Spg.Lattice_Symbol));
    Write_Item(unit, " =>  Reduced Number of S.O.: ", I3(Spg.Num_Reduced_Ops));
    Write_Item(unit, " =>    General multiplicity: ", I3(Spg.Multiplicity));
    Write_Item(unit, " =>          Centrosymmetry: ", Trimmed(Spg.Centre_Text));
    Write_Item(unit, " =>  Generators (exc. -1&L): ", I3(Spg.Num_Generators));

    const char* axes[] = {" <= x <= ", " <= y <= ", " <= z <= "};
    for (int i = 1; i <= 3; ++i) {
        // Only the first of the three ranges carries the label; the 29 blanks are its exact width,
        // which keeps the x, y and z lines aligned.
        const std::string label = i == 1 ? " =>         Asymmetric unit: " : std::string(29, ' ');
        runtime::Write_Line(
            unit, label + F6_3(Spg.Asym_Unit(i, 1)) + axes[i - 1] + F6_3(Spg.Asym_Unit(i, 2)));
    }
    // Centring is 0 for a centre of symmetry away from the origin. For the other two values, 1 (no
    // centre) and 2 (centre at the origin), there is no position worth printing.
    if (Spg.Centring == 0) {
        std::string centre;
        Format_Fraction_Vector_1Digit(Spg.Centre_Position, centre, Row_Length);
        Write_Item(unit, " =>               Centre at: ", Trimmed(centre));
    }
}

void Write_Centring_Vectors(const SpaceGroup_Record& Spg, int unit) {
    const bool z = Same_Text(Spg.Lattice_Type, "Z");
    if (z)
        Write_Item(unit, " => Non-conventional Centring vectors:", I3(Spg.Num_Lattice_Points));
    else
        Write_Item(unit, " => Centring vectors:", I3(Spg.Num_Lattice_Points - 1));
    Two_Column_Rows rows;
    // Takes the smaller of the stated count and the array size, so that a partly filled record is
    // not read past its end.
    const int points = std::min(Spg.Num_Lattice_Points, Spg.Centring_Vectors.size());
    // Starts at 2 because the first vector is the null translation. Entry numbers are one lower
    // than the index, so vector 2 is printed as Latt 1 and lands in the left half.
    for (int j = 2; j <= points; ++j) {
        std::string vector;
        Format_Fraction_Vector_1Digit(Spg.Centring_Vectors(j), vector, 40);
        const int e = j - 1;
        if (!rows.Place(e, " => Latt(" + runtime::Format_Text_Whole("(i2)", e) +
                               "): " + std::string(Trimmed(vector))))
            break;
    }
    rows.Write(unit, false);
}

void Write_All_Operators(const SpaceGroup_Record& Spg, int unit) {
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, " => List of all Symmetry Operators and Symmetry Symbols");
    runtime::Write_Line(unit, "");
    const int n = std::min(Spg.Multiplicity, Spg.Operator_Texts.size());
    for (int i = 1; i <= n; ++i) {
        IMat3 rotation;
        Vec3 translation;
        // The matrices are recovered from the stored text rather than taken from the operator
        // records, so the symbol printed on a line always belongs to the text beside it.
        Parse_Operator_Text(Spg.Operator_Texts(i), 1, rotation, &translation);
        std::string symbol;
        Get_Symmetry_Element(rotation, translation, symbol, Row_Length);
        std::string line =
            " => SYMM(" + I3(i) + "): " + std::string(Trimmed(Spg.Operator_Texts(i)));
        // The prefix takes 15 characters with a three-digit number, which leaves columns 16 to 49
        // for the operator text; whatever reaches column 50 is overwritten by the symbol.
        Put_At(line, Symbol_Column, "Symbol: " + std::string(Trimmed(symbol)));
        runtime::Write_Line(unit, line);
    }
    if (Spg.Wyckoff_Info.Num_Sites != 0)
        Print_Special_Positions(Spg.Wyckoff_Info, Spg.HM_Symbol, unit);
}

void Write_Reduced_Operators(const SpaceGroup_Record& Spg, int unit) {
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit,
                        " => List of S.O. without inversion and lattice centring translations");
    Two_Column_Rows rows;
    const int n = std::min(Spg.Num_Reduced_Ops, Spg.Operator_Texts.size());
    // Full is tested before each call, so the result of Place need not be looked at. The reduced
    // operators are the first Num_Reduced_Ops entries of the text list.
    for (int i = 1; i <= n && !rows.Full(); ++i)
        rows.Place(i, " => SYMM(" + I3(i) + "): " + std::string(Trimmed(Spg.Operator_Texts(i))));
    if (rows.Full()) rows.Mark_Exhausted();
    rows.Write(unit, true);
}

}  // namespace

void Print_SpaceGroup_Info(const SpaceGroup_Record& Spg, std::optional<int> Unit,
                           std::optional<bool> Full) {
    const int unit = Unit.value_or(runtime::Console_Output_Unit);
    Write_Header(Spg, unit);
    if (Same_Text(Spg.Lattice_Type, "Z") || Full.has_value()) Write_Centring_Vectors(Spg, unit);
    if (Full.has_value())
        Write_All_Operators(Spg, unit);
    else
        Write_Reduced_Operators(Spg, unit);
}

void Print_Ref_Operator_Line(int Unit, int Op_Number, const IMat3& Rot, const Vec3& Trans,
                             float Magnetic_Phase, bool Show_Magnetic_Line) {
    Clear_Symmetry_Error();
    // Read once, so that the search range, the row number and the tables below all refer to the
    // same list. Get_Ref_Seitz_Text reads the module flag itself and relies on it being unchanged.
    const bool hexagonal = Last_Group_Hexagonal;
    int c = 0;
    // The search covers rows 25 to 36 on hexagonal axes and rows 1 to 24 otherwise. The sign of c
    // tells whether the rotation itself or its negative was found, and 0 means neither.
    Find_Ref_Rotation(Rot, hexagonal ? 25 : 1, hexagonal ? 36 : 24, c);
    if (c == 0) return;
    std::string op_text;
    Format_Operator_Text(Rot, Trans, op_text, Ref_Operator_Text_Length);
    // Folds the signed result into a table row, proper rotations first and their negatives after
    // them. Hexagonal: 27 gives 3 and -27 gives 15, within 1 to 24. Otherwise: 5 stays 5 and -5
    // gives 29, within 1 to 48.
    const int idx = hexagonal ? (c > 0 ? c - 24 : -c - 12) : (c > 0 ? c : -c + 24);
    std::string seitz;
    Get_Ref_Seitz_Text(idx, Trans, seitz);
    const std::string_view element = hexagonal ? D6h_Element_Symbols(idx) : Oh_Element_Symbols(idx);
    const std::string_view label = hexagonal ? D6h_H_Labels(idx) : Oh_H_Labels(idx);
    runtime::Write_Line(Unit, runtime::Format_Text("(i4)", Op_Number) +
                                  " :: " + std::string(Trimmed(element)) +
                                  " :: " + std::string(Trimmed(label)) +
                                  " :: " + std::string(Trimmed(op_text)) + " :: " + seitz);
    if (!Show_Magnetic_Line) return;
    const std::string moment = hexagonal ? Padded(D6h_Magnetic_Forms(idx), Form_Width)
                                         : Padded(Oh_Magnetic_Forms(idx), Oh_Moment_Length);
    runtime::Write_Line(Unit, "      (" + runtime::Format_Text("(i2)", Op_Number) + "): " + moment +
                                  " MPhas: " + runtime::Format_Text("(f12.4)", Magnetic_Phase));
}

}  // namespace quarnel
