/*
 * Keeps the vector of refinable parameters, a set of parallel arrays filled from 1 to
 * Num_Refinable, and the codes in the records that point into it. Allocate_Refinable_Vectors fixes
 * the capacity and must run before entries are added. Entries are appended at the end, while a
 * release first renumbers the codes in the records and then closes the gap in the arrays, so that
 * codes and entries stay in step. Further routines count restraint lines to size the restraint
 * lists, print the vector, reset codes, and split directive text into words and numbers. Refusals
 * are reported through the shared parser error state.
 */
#include "refcodes/refcodes_core.h"

#include <algorithm>
#include <cctype>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"

namespace quarnel {

using refcodes_detail::Renumber_Code;

void Clear_Code_Parser_Error() {
    Code_Parser_Error_State.Clear();
}

void Set_Code_Parser_Error(std::string_view text) {
    Code_Parser_Error_State.Set(text);
}

void Allocate_Refinable_Vectors(int n) {
    Param_Value.release();
    Param_Std.release();
    Param_Name.release();
    Param_Bounds.release();
    Param_Boundary.release();
    Param_Shift.release();
    Param_Atom.release();
    // A size of zero or less leaves the arrays released and the capacity at 0, so Refinable_Room
    // refuses any new entry when the vector is empty.
    if (n <= 0) {
        Max_Refinable = 0;
        return;
    }
    Param_Value.resize(n);
    Param_Std.resize(n);
    Param_Name.resize(n);
    // The three rows hold the lower limit, the upper limit and the step of an entry, in that
    // order.
    Param_Bounds.resize(3, n);
    Param_Boundary.resize(n);
    Param_Shift.resize(n);
    Param_Atom.resize(n);
    Param_Value.fill(0.0f);
    Param_Std.fill(0.0f);
    Param_Bounds.fill(0.0f);
    Param_Boundary.fill(0);
    Param_Shift.fill(0.0f);
    Param_Atom.fill(0);
    Max_Refinable = n;
}

namespace {

// Covers all seven arrays of the vector. An array added to the vector must also be handled here,
// in the shift of Delete_Refinable_Param and in the allocation.
void Clear_Entry(int n) {
    Param_Value(n) = 0.0f;
    Param_Std(n) = 0.0f;
    Param_Shift(n) = 0.0f;
    Param_Name(n).clear();
    for (int k = 1; k <= 3; ++k) Param_Bounds(k, n) = 0.0f;
    Param_Boundary(n) = 0;
    Param_Atom(n) = 0;
}

}  // namespace

// The standard deviation and the shift of an entry move with it: left in place they would
// belong to the parameter that takes the place.
void Delete_Refinable_Param(int n) {
    const int last = Num_Refinable;
    // An index outside the filled part changes nothing, which also covers an empty vector.
    if (n < 1 || n > last) return;
    // Deleting entry 2 of 4 copies 3 to 2 and 4 to 3, clears 4 and leaves a count of 3. Codes in
    // the records are not touched here, so the caller must have lowered those above n. For the
    // last entry the loop does not run.
    for (int i = n; i < last; ++i) {
        Param_Value(i) = Param_Value(i + 1);
        Param_Std(i) = Param_Std(i + 1);
        Param_Shift(i) = Param_Shift(i + 1);
        Param_Name(i) = Param_Name(i + 1);
        for (int k = 1; k <= 3; ++k) Param_Bounds(k, i) = Param_Bounds(k, i + 1);
        Param_Boundary(i) = Param_Boundary(i + 1);
        Param_Atom(i) = Param_Atom(i + 1);
    }
    Clear_Entry(last);
    Num_Refinable = last - 1;
}

// Sets the error and changes nothing else. Vary_All_Betas calls it directly, since it works out
// its need for several entries itself.
void Refuse_Refinable_Entry(std::string_view name) {
    Set_Code_Parser_Error("No room for the refinable parameter " + std::string(Trimmed(name)) +
                          ": the vector holds " + std::to_string(Max_Refinable) + " parameters");
}

bool Refinable_Room(std::string_view name) {
    // Tests the room for one further entry; a caller that needs more at once has to compare with
    // Max_Refinable itself.
    if (Num_Refinable < Max_Refinable) return true;
    Refuse_Refinable_Entry(name);
    return false;
}

// Overwrites entry n without checking the range or moving Num_Refinable, so n must lie within the
// allocated size and the caller does the counting. The standard deviation and the shift are not
// written.
void Set_Refinable_Entry(int n, float value, std::string_view name, float lower, float upper,
                         float step, int boundary, int atom) {
    Param_Value(n) = value;
    Set_Text(Param_Name(n), name, Param_Name_Length);
    Param_Bounds(1, n) = lower;
    Param_Bounds(2, n) = upper;
    Param_Bounds(3, n) = step;
    Param_Boundary(n) = boundary;
    Param_Atom(n) = atom;
}

// Returns the index of the new entry, which the caller stores as the item's code. Zero can report
// a refusal because entries start at 1 and code 0 already means unrefined.
int Add_Refinable_Entry(float value, std::string_view name, float lower, float upper, float step,
                        int boundary, int atom) {
    if (!Refinable_Room(name)) return 0;
    ++Num_Refinable;
    Set_Refinable_Entry(Num_Refinable, value, name, lower, upper, step, boundary, atom);
    return Num_Refinable;
}

void Release_Atom_Param(int n, Atom_List_Record& list) {
    // Code 0 belongs to items without a parameter, so it must not reach the renumbering.
    if (n < 1) return;
    bool found = false;
    // The call stands to the left of the "or" so that it runs for all atoms. With found first, the
    // short circuit would skip the atoms after the first match and leave their codes too high.
    for (int i = 1; i <= list.Atom_Count; ++i)
        found = refcodes_detail::Renumber_Atom(n, list.Atoms(i)) || found;
    // The entry goes only if some atom used it. An unused number leaves the vector as it is.
    if (found) Delete_Refinable_Param(n);
}

namespace refcodes_detail {

// Passes all eleven codes of the atom to Renumber_Code with one shared flag. A code added to the
// atom record has to be included here, or it would point at the wrong entry after a release.
bool Renumber_Atom(int n, Atom_Record& a) {
    bool found = false;
    for (int j = 1; j <= 3; ++j) Renumber_Code(a.Position_Code(j), a.Position_Mult(j), n, found);
    Renumber_Code(a.Biso_Code, a.Biso_Mult, n, found);
    Renumber_Code(a.Occ_Code, a.Occ_Mult, n, found);
    for (int j = 1; j <= 6; ++j) Renumber_Code(a.Aniso_Code(j), a.Aniso_Mult(j), n, found);
    return found;
}

// Covers the rigid-body codes and then those of the molecule's atoms, whose coordinates are
// indexed component first, atom second. With no atoms the last loop does nothing.
bool Renumber_Molecule(int n, Molecule_Record& m) {
    bool found = false;
    for (int j = 1; j <= 3; ++j) Renumber_Code(m.Centre_Code(j), m.Centre_Mult(j), n, found);
    for (int j = 1; j <= 3; ++j)
        Renumber_Code(m.Orientation_Code(j), m.Orientation_Mult(j), n, found);
    for (int j = 1; j <= 6; ++j) Renumber_Code(m.T_Code(j), m.T_Mult(j), n, found);
    for (int j = 1; j <= 6; ++j) Renumber_Code(m.L_Code(j), m.L_Mult(j), n, found);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) Renumber_Code(m.S_Code(i, j), m.S_Mult(i, j), n, found);
    for (int i = 1; i <= m.N_Atoms; ++i) {
        for (int j = 1; j <= 3; ++j)
            Renumber_Code(m.Coordinates_Code(j, i), m.Coordinates_Mult(j, i), n, found);
        Renumber_Code(m.Biso_Code(i), m.Biso_Mult(i), n, found);
        Renumber_Code(m.Occ_Code(i), m.Occ_Mult(i), n, found);
    }
    return found;
}

bool Renumber_Domains(int n, Magnetic_Domain_Record& domains) {
    bool found = false;
    // N_Domains is limited to the size of the arrays, and the second population of a domain is
    // visited only when Chirality is set.
    const int nd = std::min(domains.N_Domains, Max_Magnetic_Domains);
    const int nh = domains.Chirality ? 2 : 1;
    for (int d = 1; d <= nd; ++d)
        for (int h = 1; h <= nh; ++h)
            Renumber_Code(domains.Population_Code(h, d), domains.Population_Mult(h, d), n, found);
    return found;
}

bool Renumber_Magnetic_Atoms(int n, refcodes::Magnetic_Atom_List_Record& list) {
    bool found = false;
    for (int i = 1; i <= list.Atom_Count; ++i) {
        refcodes::Magnetic_Atom_Record& a = list.Atoms(i);
        // The number of vectors is clamped to 0..Max_Kvectors, so a negative or oversized value in
        // the record cannot lead outside the arrays.
        const int nk = std::clamp(a.Num_Kvec, 0, Max_Kvectors);
        for (int k = 1; k <= nk; ++k) {
            for (int j = 1; j <= 3; ++j) {
                Renumber_Code(a.Fourier_Re_Code(j, k), a.Fourier_Re_Mult(j, k), n, found);
                Renumber_Code(a.Fourier_Im_Code(j, k), a.Fourier_Im_Mult(j, k), n, found);
            }
            Renumber_Code(a.Mag_Phase_Code(k), a.Mag_Phase_Mult(k), n, found);
            for (int j = 1; j <= 12; ++j)
                Renumber_Code(a.Basis_Coeff_Code(j, k), a.Basis_Coeff_Mult(j, k), n, found);
        }
    }
    return found;
}

}  // namespace refcodes_detail

void Release_Domain_Param(int n, Magnetic_Domain_Record& domains,
                          refcodes::Magnetic_Atom_List_Record* atoms) {
    if (n < 1) return;
    bool found = refcodes_detail::Renumber_Domains(n, domains);
    // Domains and magnetic atoms can hold codes of the same vector, so both are renumbered before
    // the single deletion. Here too the call comes first in the "or", so that it runs even when a
    // domain has matched.
    if (atoms) found = refcodes_detail::Renumber_Magnetic_Atoms(n, *atoms) || found;
    if (found) Delete_Refinable_Param(n);
}

namespace {

// Caps what one line can contribute: 40 words count as 13 AFIX, 19 DFIX or 10 TFIX restraints.
constexpr int Count_Words_Capacity = 40;
constexpr std::size_t Count_Word_Width = 15;

// The restraints one line of the given key holds (0 when the line is not of that key), with
// the optional sigma taken into account as the readers take it.
int Restraints_Of_Line(std::string_view line, std::string_view key) {
    std::string text = Upper_Case(Trimmed_Left(line));
    // The key must be given in upper case, as only the line is converted. A line shorter than four
    // characters compares unequal and gives 0.
    if (text.compare(0, 4, key) != 0) return 0;
    std::string rest(Trimmed_Left(line));
    Cut_Keyword(rest, key.size());
    Array<std::string, 1> words(Count_Words_Capacity);
    int w = 0;
    // A line with more words than the list holds is counted for the words that fit; the
    // readers store no more than the list was allocated with.
    refcodes_detail::Split_Words(rest, Count_Words_Capacity, Count_Word_Width, words, w);
    w = std::min(w, Count_Words_Capacity);
    // The division drops the one or two words left over by the value and its sigma: 4 or 5 words
    // give 1 restraint, 7 or 8 give 2. The TFIX count works the same way in fours, with 5 or 6
    // words giving 1.
    if (key == "AFIX") return w / 3;
    // With pairs of labels a value and a sigma together fill a whole pair, so an even count has
    // one taken off: 3 and 4 words both give 1, 5 and 6 both give 2. The test for 0 keeps an empty
    // line from giving -1.
    if (key == "DFIX") return w / 2 - ((w != 0 && w % 2 == 0) ? 1 : 0);
    return w / 4;
}

// A total of 0 leaves the list released; otherwise its records start from their default state.
template <class Rec>
void Allocate_List(Array<Rec, 1>& list, int total) {
    list.release();
    if (total > 0) {
        list.resize(total);
        list.fill(Rec{});
    }
}

struct Restraint_Totals {
    int afix = 0, dfix = 0, tfix = 0;
};

// Adds the restraints of all lines to the totals, which size the lists, and counts the lines
// themselves through the pointers that are not null. A DFIX line of five words adds 2 to the total
// but 1 to the line count.
void Count_Set(const File_Lines& lines, Restraint_Totals& totals, int* dfix, int* afix, int* tfix) {
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        const std::string_view line = lines.Lines(i);
        const int na = Restraints_Of_Line(line, "AFIX");
        const int nd = Restraints_Of_Line(line, "DFIX");
        const int nt = Restraints_Of_Line(line, "TFIX");
        totals.afix += na;
        totals.dfix += nd;
        totals.tfix += nt;
        const std::string key = Upper_Case(Trimmed_Left(line).substr(0, 4));
        if (afix && key == "AFIX") ++*afix;
        if (dfix && key == "DFIX") ++*dfix;
        if (tfix && key == "TFIX") ++*tfix;
    }
}

// The counters are zeroed together with the lists, so that they never claim records in released
// storage.
void Reset_Restraint_Lists() {
    Angle_Restraints.release();
    Dist_Restraints.release();
    Torsion_Restraints.release();
    Num_Dist_Restraints = 0;
    Num_Angle_Restraints = 0;
    Num_Torsion_Restraints = 0;
}

void Allocate_Totals(const Restraint_Totals& totals) {
    Allocate_List(Angle_Restraints, totals.afix);
    Allocate_List(Dist_Restraints, totals.dfix);
    Allocate_List(Torsion_Restraints, totals.tfix);
}

}  // namespace

void Allocate_Restraint_Lists(const File_Lines& lines) {
    Reset_Restraint_Lists();
    // A record without lines leaves the three lists released and their counters at 0.
    if (lines.Number_Of_Lines <= 0) return;
    Restraint_Totals totals;
    Count_Set(lines, totals, nullptr, nullptr, nullptr);
    Allocate_Totals(totals);
}

void Allocate_Restraint_Lists_Sets(const Array<File_Lines, 1>& sets, Array<int, 1>& dfix,
                                   Array<int, 1>& afix, Array<int, 1>& tfix) {
    dfix.fill(0);
    afix.fill(0);
    tfix.fill(0);
    Reset_Restraint_Lists();
    // Sets beyond the shortest of the four arrays are not counted. The loop runs from 1 and adds
    // each array's own lower bound, so the arrays may start at different indices.
    const int n = std::min({dfix.size(), afix.size(), tfix.size(), sets.size()});
    Restraint_Totals totals;
    for (int s = 1; s <= n; ++s) {
        const File_Lines& set = sets(sets.lbound() + s - 1);
        if (set.Number_Of_Lines <= 0) continue;
        Count_Set(set, totals, &dfix(dfix.lbound() + s - 1), &afix(afix.lbound() + s - 1),
                  &tfix(tfix.lbound() + s - 1));
    }
    // The totals of all sets are summed before this single allocation, so one group of lists
    // serves all sets together.
    Allocate_Totals(totals);
}

void Write_Refinable_Vector(std::optional<int> unit) {
    if (Num_Refinable < 1) return;
    const int u = unit.value_or(6);
    runtime::Write_Line(u, " ");
    runtime::Write_Formatted(u, "(a,i5)", " => Number of Refinable Parameters: ", Num_Refinable);
    runtime::Write_Line(u, " ");
    for (int i = 1; i <= Num_Refinable; ++i)
        runtime::Write_Formatted(u, "(i6,tr5,a20,4f14.5,i4,i6)", i,
                                 runtime::Sized_Text(Param_Name(i), 20), Param_Value(i),
                                 Param_Bounds(1, i), Param_Bounds(2, i), Param_Bounds(3, i),
                                 Param_Boundary(i), Param_Atom(i));
}

namespace {

// Resets codes and multipliers but not the values of the atom. The two go together, since a
// multiplier has no use without a code.
void Clear_Atom_Codes(Atom_Record& a) {
    a.Position_Mult = Vec3{};
    a.Position_Code = IVec3{};
    a.Occ_Mult = 0.0f;
    a.Occ_Code = 0;
    a.Biso_Mult = 0.0f;
    a.Biso_Code = 0;
    a.Aniso_Mult = Vec6{};
    a.Aniso_Code = IVec6{};
}

void Clear_Molecule_Codes(Molecule_Record& m) {
    m.Centre_Mult = Vec3{};
    m.Centre_Code = IVec3{};
    m.Orientation_Mult = Vec3{};
    m.Orientation_Code = IVec3{};
    m.T_Mult = Vec6{};
    m.T_Code = IVec6{};
    m.L_Mult = Vec6{};
    m.L_Code = IVec6{};
    m.S_Mult = Mat3{};
    m.S_Code = IMat3{};
    // The per-atom arrays are touched only when the molecule has atoms; they are then cleared over
    // their full size.
    if (m.N_Atoms <= 0) return;
    m.Coordinates_Mult.fill(0.0f);
    m.Coordinates_Code.fill(0);
    m.Biso_Mult.fill(0.0f);
    m.Biso_Code.fill(0);
    m.Occ_Mult.fill(0.0f);
    m.Occ_Code.fill(0);
}

}  // namespace

// Handles whichever records are given and skips null pointers. The vector and Num_Refinable are
// not changed here, so a caller that starts anew has to reset them separately.
void Clear_Refinement_Codes(Atom_List_Record* atoms,
                            refcodes::Magnetic_Atom_List_Record* magnetic_atoms,
                            Magnetic_Domain_Record* domains, Molecular_Crystal_Record* crystal,
                            Molecule_Record* molecule, NonAtomic_Parameter_List* nonatomic) {
    if (atoms)
        for (int i = 1; i <= atoms->Atom_Count; ++i) Clear_Atom_Codes(atoms->Atoms(i));
    if (magnetic_atoms)
        for (int i = 1; i <= magnetic_atoms->Atom_Count; ++i) {
            refcodes::Magnetic_Atom_Record& a = magnetic_atoms->Atoms(i);
            a.Fourier_Re_Mult = refcodes::Mag_Vec{};
            a.Fourier_Re_Code = refcodes::Mag_Codes{};
            a.Fourier_Im_Mult = refcodes::Mag_Vec{};
            a.Fourier_Im_Code = refcodes::Mag_Codes{};
            a.Mag_Phase_Mult = {};
            a.Mag_Phase_Code = {};
            a.Basis_Coeff_Mult = {};
            a.Basis_Coeff_Code = {};
        }
    // Both populations of a domain are cleared whatever Chirality says, unlike in
    // Renumber_Domains, so no code stays behind in the second one.
    if (domains)
        for (int d = 1; d <= std::min(domains->N_Domains, Max_Magnetic_Domains); ++d)
            for (int h = 1; h <= 2; ++h) {
                domains->Population_Code(h, d) = 0;
                domains->Population_Mult(h, d) = 0.0f;
            }
    if (crystal) {
        for (int i = 1; i <= crystal->N_Free_Atoms; ++i) Clear_Atom_Codes(crystal->Free_Atoms(i));
        for (int m = 1; m <= crystal->N_Molecules; ++m) Clear_Molecule_Codes(crystal->Molecules(m));
    }
    if (molecule) Clear_Molecule_Codes(*molecule);
    if (nonatomic)
        for (int i = 1; i <= nonatomic->N_Param; ++i) {
            nonatomic->Param(i).Code = 0;
            nonatomic->Param(i).Mult = 0.0f;
        }
}

namespace refcodes_detail {

bool Split_Words(std::string_view text, int capacity, std::size_t width,
                 Array<std::string, 1>& words, int& count) {
    // The list is enlarged when too small but never shrunk, and all its slots are cleared, so
    // words of an earlier line cannot be read again.
    if (words.size() < capacity) words.resize(capacity);
    for (auto& w : words) w.clear();
    // One slot more than the list holds tells an overlong line from a full one.
    Array<std::string, 1> all(capacity + 1);
    Split_Into_Words(text, all, count);
    const bool fits = count <= capacity;
    // A word that begins as a number is kept whole for the grammar to judge: cut, its digits
    // beyond the width would be lost and what is left could read as another number.
    for (int i = 1; i <= std::min(count, capacity); ++i) {
        const std::string& w = all(i);
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can have for characters outside ASCII.
        const bool numeric = !w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) ||
                                            w[0] == '+' || w[0] == '-' || w[0] == '.');
        if (numeric)
            words(i) = w;
        else
            Set_Text(words(i), w, width);
    }
    // Overflow is reported as capacity + 1 however many words there were: with a capacity of 30
    // and 35 words, the first 30 are stored, the count is 31 and the result is false.
    if (!fits) count = capacity + 1;
    return fits;
}

bool Single_Number(std::string_view word, float* value, int* integer) {
    // Two slots leave room to notice a second number in the word, and anything but exactly one
    // number is rejected. The outputs are then left as they were, and a null output is skipped.
    Array<float, 1> reals(2);
    Array<int, 1> ints(2);
    int n = 0;
    GETNUM(word, reals, ints, n);
    if (n != 1) return false;
    if (value) *value = reals(1);
    if (integer) *integer = ints(1);
    return true;
}

std::string Directive_Text(std::string_view line, bool skip_blank_start) {
    // Looks at the line before it is trimmed, since the leading blank is gone afterwards.
    if (skip_blank_start && !line.empty() && line[0] == ' ') return {};
    std::string text(Trimmed_Left(line));
    // A blank line and one that starts with the comment mark both give an empty text, which
    // callers take as nothing to read. The length test comes first, so the first character exists
    // when it is examined.
    if (Len_Trim(text) == 0 || text[0] == '!') return {};
    const std::size_t bang = text.find('!');
    // Cutting at the mark can leave blanks before it, hence the trim that follows: "  vary xyz Fe1
    // ! note" becomes "vary xyz Fe1".
    if (bang != std::string::npos) text.erase(bang);
    return std::string(Trimmed(text));
}

}  // namespace refcodes_detail

}  // namespace quarnel
