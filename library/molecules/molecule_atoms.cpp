/*
 * Turns molecules and whole molecular crystals into atom lists and adds up chemical formulas and
 * weights. A molecule is converted on a copy, where one helper picks the routine for the pair of
 * coordinate letters, and the result is then copied field by field into the list. The crystal form
 * puts the free atoms first and runs the single-molecule form for each placed molecule. Failures
 * travel through the shared Molecule_Error flag, which callers have to test because the list
 * routines return nothing. The formula routines only gather element symbols and leave the counting
 * to one common helper, which loads and frees the element table itself.
 */
#include "molecules/molecule_atoms.h"

#include <vector>

#include "molecules/molecule_frames.h"
#include "molecules/molecule_zmatrix.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_elements.h"

namespace quarnel {

namespace {

// Runs the conversion from the work record's letter into `want`; false when it failed or a
// needed cell is missing.
bool Convert_Work(Molecule_Record& w, char want, const Cell_Type* cell) {
    // A type that is not exactly one letter, or is already the wanted one, leaves the record
    // untouched and counts as success; Molecule_Error is not looked at on this path.
    const std::string& have = w.Coordinates_Type;
    if (have.size() != 1 || have[0] == want) return true;
    // Taken by value, since `have` refers to a field of the record that the conversions below are
    // given to change.
    const char from = have[0];
    // Sets the error itself, so a caller has only to return false. It guards the pairs that
    // dereference the cell; C to Z and S to Z pass the pointer on as it stands, null included.
    const auto needs_cell = [&]() {
        if (cell) return true;
        Set_Molecule_Error("You need the Cell_Type on this routine");
        return false;
    };
    // A pair of letters without a conversion returns true with the coordinates unchanged: a wanted
    // 'f' reaches the default case and the numbers stay as stored.
    switch (want) {
        case 'C':
            if (from == 'F') {
                if (!needs_cell()) return false;
                Fractional_to_Cartesian(w, *cell);
            } else if (from == 'S') {
                Spherical_to_Cartesian(w);
            } else if (from == 'Z') {
                Zmatrix_to_Cartesian(w);
            } else {
                return true;
            }
            break;
        case 'F':
            // Tested before the cell, so an unknown source letter is passed over without the
            // message about a missing cell.
            if (from != 'C' && from != 'S' && from != 'Z') return true;
            if (!needs_cell()) return false;
            if (from == 'C') Cartesian_to_Fractional(w, *cell);
            if (from == 'S') Spherical_to_Fractional(w, *cell);
            if (from == 'Z') Zmatrix_to_Fractional(w, *cell);
            break;
        case 'S':
            if (from == 'C') {
                Cartesian_to_Spherical(w);
            } else if (from == 'F') {
                if (!needs_cell()) return false;
                Fractional_to_Spherical(w, *cell);
            } else if (from == 'Z') {
                Zmatrix_to_Spherical(w);
            } else {
                return true;
            }
            break;
        case 'Z':
            if (from == 'C') {
                Cartesian_to_Zmatrix(w, nullptr, cell);
            } else if (from == 'F') {
                if (!needs_cell()) return false;
                Fractional_to_Zmatrix(w, *cell);
            } else if (from == 'S') {
                Spherical_to_ZMatrix(w, nullptr, cell);
            } else {
                return true;
            }
            break;
        default:
            return true;
    }
    // The flag is the only result read from the conversions, so an error still set from before the
    // call counts as a failure too.
    return !Molecule_Error;
}

void Empty_List(Atom_List_Record& atoms) {
    Free_Atom_List(atoms);
    atoms.Atom_Count = 0;
}

// Counts of the 108 rows of the element table for the given symbols, and the formula.
void Formula_Of(const std::vector<std::string>& symbols, std::string& formula, float* weight,
                std::size_t length) {
    // Both results are set before the test for an empty list, so no symbols give an empty formula
    // and a weight of zero without loading the table.
    formula.clear();
    if (weight) *weight = 0.0f;
    if (symbols.empty()) return;
    Load_Element_Table();
    // One slot more than there are rows, so that the index equals the table's row number, which
    // starts at 1; slot 0 stays unused.
    std::vector<int> counts(Element_Table_Rows + 1, 0);
    for (const std::string& s : symbols) {
        // Only the atom's symbol is put in upper case, so the rows must hold theirs that way.
        // Padding to two characters keeps "C " apart from "CL", and "Cl" finds the row "CL".
        const std::string key = Padded(Upper_Case(s), 2);
        for (int j = 1; j <= Element_Table_Rows; ++j) {
            if (Padded(Element_Table(j).Symbol, 2) == key) {
                ++counts[j];
                break;
            }
        }
    }
    float sum = 0.0f;
    std::string text;
    for (int j = 1; j <= Element_Table_Rows; ++j) {
        if (counts[j] == 0) continue;
        std::string symbol = Padded(Element_Table(j).Symbol, 2);
        // "CL" becomes "Cl"; a one-letter symbol has a blank here, which is trimmed off when the
        // text is joined. The padding above makes sure that a second character exists.
        symbol[1] = Lower_Case(symbol.substr(1, 1))[0];
        // The field is five wide and filled from the right, so 12 comes as "   12"; the blanks in
        // front are skipped when the count is joined to the symbol.
        const std::string count = runtime::Format_Text("(i5)", counts[j]);
        text = std::string(Trimmed(text)) + std::string(Trimmed(symbol)) +
               count.substr(count.find_first_not_of(' '));
        sum += float(counts[j]) * Element_Table(j).Atomic_Weight;
    }
    // Has to follow the loop, which still reads symbols and weights from the table.
    Free_Element_Table();
    formula = Fixed_Text(text, length);
    // The weight covers every element counted, even when the formula text was cut to `length`.
    if (weight) *weight = sum;
}

std::string Element_Of(const std::string& type) {
    std::string symbol;
    Extract_Chem_Symbol(type, symbol);
    return symbol;
}

}  // namespace

void Convert_Molecule(const Molecule_Record& Mol, Atom_List_Record& Atoms,
                      std::optional<std::string_view> Type, const Cell_Type* Cell) {
    // Emptied before anything can fail, so each early return below leaves a list without atoms.
    Empty_List(Atoms);
    const int n = Mol.N_Atoms;
    if (n <= 0) return;
    char want = 'F';
    if (Type) {
        // A blank or empty Type gives ' ', which no conversion answers to, so the coordinates go
        // out as stored; only an absent Type asks for 'F'.
        const std::size_t p = Type->find_first_not_of(' ');
        want = p == std::string_view::npos ? ' ' : (*Type)[p];
    }
    // The conversion rewrites the record it is given; the copy keeps the caller's coordinates and
    // type letter as they were.
    Molecule_Record w = Mol;
    if (!Convert_Work(w, want, Cell)) return;
    Allocate_Atom_List(n, Atoms);
    for (int i = 1; i <= n; ++i) {
        Atom_Record& a = Atoms.Atoms(i);
        a.Label = w.Atom_Label(i);
        a.Scatt_Symbol = w.Atom_Type(i);
        a.Chem_Symbol = Element_Of(a.Scatt_Symbol);
        a.Active = true;
        a.Atomic_Number = w.Atomic_Number(i);
        a.Mult = 1;
        for (int k = 1; k <= 3; ++k) {
            a.Position(k) = w.Atom_Coordinates(k, i);
            a.Position_Mult(k) = w.Coordinates_Mult(k, i);
            a.Position_Code(k) = w.Coordinates_Code(k, i);
        }
        a.Occ = w.Occ(i);
        a.Occ_Mult = w.Occ_Mult(i);
        a.Occ_Code = w.Occ_Code(i);
        a.Biso = w.Biso(i);
        a.Biso_Mult = w.Biso_Mult(i);
        a.Biso_Code = w.Biso_Code(i);
    }
}

void Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Record& Crystal,
                                    Atom_List_Record& Atoms) {
    Empty_List(Atoms);
    // The count is held between 0 and the array's extent: 5 atoms announced in an array of 3 give
    // 3, and a negative count cannot lower the total below.
    const int n_free = std::max(0, std::min(Crystal.N_Free_Atoms, Crystal.Free_Atoms.extent()));
    const int n_mol = std::max(0, std::min(Crystal.N_Molecules, Crystal.Molecules.extent()));
    // Shared by the counting pass and the filling pass, which must agree on the molecules taken or
    // the places reserved would not match the atoms copied.
    const auto placed = [&](int k) {
        return Crystal.Molecules(k).N_Atoms > 0 && Crystal.Molecules(k).In_Crystal;
    };
    int total = n_free;
    for (int k = 1; k <= n_mol; ++k) {
        if (placed(k)) total += Crystal.Molecules(k).N_Atoms;
    }
    if (total <= 0) return;
    Allocate_Atom_List(total, Atoms);
    // Copied without conversion, so the free atoms must already be in fractional coordinates.
    for (int i = 1; i <= n_free; ++i) Atoms.Atoms(i) = Crystal.Free_Atoms(i);
    // Index of the last place filled. With 2 free atoms and placed molecules of 3 and 4 atoms, the
    // molecules take places 3 to 5 and 6 to 9.
    int p = n_free;
    for (int k = 1; k <= n_mol; ++k) {
        if (!placed(k)) continue;
        Atom_List_Record part;
        Convert_Molecule(Crystal.Molecules(k), part, "F", &Crystal.Cell);
        // On this return the list keeps the room for all atoms, with the free atoms and the
        // molecules before this one filled in.
        if (Molecule_Error) return;
        for (int i = 1; i <= part.Atom_Count; ++i) Atoms.Atoms(p + i) = part.Atoms(i);
        p += part.Atom_Count;
    }
}

void Calc_Formula(const Atom_List_Record& Atoms, std::string& Formula, float* Weight,
                  std::size_t Formula_Length) {
    std::vector<std::string> symbols;
    const int n = std::min(Atoms.Atom_Count, Atoms.Atoms.extent());
    for (int i = 1; i <= n; ++i) symbols.push_back(Atoms.Atoms(i).Chem_Symbol);
    Formula_Of(symbols, Formula, Weight, Formula_Length);
}

void Calc_Formula(const Molecular_Crystal_Record& Crystal, std::string& Formula, float* Weight,
                  std::size_t Formula_Length) {
    std::vector<std::string> symbols;
    // Needs no lower limit, unlike the count in Molecular_Crystal_to_Atom_List: a negative number
    // just skips the loop.
    const int n_free = std::min(Crystal.N_Free_Atoms, Crystal.Free_Atoms.extent());
    for (int i = 1; i <= n_free; ++i) symbols.push_back(Crystal.Free_Atoms(i).Chem_Symbol);
    const int n_mol = std::min(Crystal.N_Molecules, Crystal.Molecules.extent());
    // In_Crystal is not asked for here, so a molecule that the atom list leaves out still counts
    // in the formula and the weight.
    for (int k = 1; k <= n_mol; ++k) {
        const Molecule_Record& m = Crystal.Molecules(k);
        for (int i = 1; i <= m.N_Atoms; ++i) symbols.push_back(Element_Of(m.Atom_Type(i)));
    }
    Formula_Of(symbols, Formula, Weight, Formula_Length);
}

void Calc_Formula(const Molecule_Record& Mol, std::string& Formula, float* Weight,
                  std::size_t Formula_Length) {
    std::vector<std::string> symbols;
    for (int i = 1; i <= Mol.N_Atoms; ++i) symbols.push_back(Element_Of(Mol.Atom_Type(i)));
    Formula_Of(symbols, Formula, Weight, Formula_Length);
}

}  // namespace quarnel
