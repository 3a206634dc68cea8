/*
 * Merges the peaks of a density map into an atom list and builds or tests the keys of species
 * pairs. The merge first validates its input, then gives each atom a peak number (0 for none) by
 * comparing its reduced position with the symmetry images of the peaks. From these numbers it
 * counts the peaks left over, allocates the result once at its final size and fills it in three
 * passes. The pair functions are independent of the merge and share only the cutting of labels
 * into species parts.
 */
#include "crystal/atom_peaks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "crystal/atom_cell.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_orbits.h"

namespace quarnel {

namespace {

namespace rt = quarnel::runtime;

constexpr float Peak_Match_Distance = 0.25f;
constexpr std::size_t Pair_Field_Length = 4;

// Each component v becomes (v + 10) - floor(v + 10).
Vec3 Reduced(const Vec3& x) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) {
        // The shift leaves the fraction unchanged, and floor handles either sign: -0.25 gives 9.75
        // and then 0.75, while 1.25 gives 11.25 and then 0.25.
        const float shifted = x(i) + 10.0f;
        r(i) = shifted - std::floor(shifted);
    }
    return r;
}

Vec3 Peak_Position(const Array<float, 2>& peaks, int p) {
    return {{peaks(1, p), peaks(2, p), peaks(3, p)}};
}

// Expects xa already reduced. Each operator image of the peak is reduced the same way, and the
// fractional difference goes through Cr_Orth_cel so that its length is in angstroms. A distance of
// exactly 0.25 still matches.
bool Near_Image(const Cell_Type& cell, const SpaceGroup_Record& group, const Vec3& peak,
                const Vec3& xa) {
    for (int j = 1; j <= group.Multiplicity; ++j) {
        const Vec3 xi = Reduced(Apply_Operator(group.Operators(j), peak));
        Vec3 d;
        for (int i = 1; i <= 3; ++i) d(i) = xi(i) - xa(i);
        if (cell_detail::Norm(cell_detail::Mat_Vec(cell.Cr_Orth_cel, d)) <= Peak_Match_Distance)
            return true;
    }
    return false;
}

// The number of the last peak that an image reaches within the matching distance, 0 for none.
int Peak_Of_Atom(const Cell_Type& cell, const SpaceGroup_Record& group, const Atom_Record& atom,
                 int n, const Array<float, 2>& peaks) {
    const Vec3 xa = Reduced(atom.Position);
    int found = 0;
    // The loop has no early exit because a later matching peak must replace an earlier one: with
    // peaks 2 and 5 both in reach, the atom gets 5.
    for (int p = 1; p <= n; ++p)
        if (Near_Image(cell, group, Peak_Position(peaks, p), xa)) found = p;
    return found;
}

Atom_Record Peak_Atom(const SpaceGroup_Record& group, const Array<float, 2>& peaks, int p, int k) {
    Atom_Record a;
    const std::string number = rt::Format_Text("(i4)", k);
    // The number is right-justified in four columns, so k = 7 arrives as three blanks and a 7 and
    // yields Pk_7. The min keeps substr in range should the text be all blank.
    a.Label = "Pk_" + number.substr(std::min(number.find_first_not_of(' '), number.size()));
    a.Chem_Symbol = "**";
    a.Position = Peak_Position(peaks, p);
    a.Occ = peaks(4, p);
    a.Active = true;
    a.Mult = Calc_Site_Multiplicity(a.Position, group);
    return a;
}

// Sets the atoms error itself for a bad count or array shape. The group is tested only when there
// are peaks, since its operators are used for nothing else here.
bool Peaks_Usable(int n, const Array<float, 2>& peaks, const SpaceGroup_Record& group) {
    std::string fault;
    if (n < 0)
        fault = std::to_string(n) + " peaks";
    else if (n > 0 && (peaks.extent(1) < 4 || peaks.extent(2) < n))
        fault = "a peak array of " + std::to_string(peaks.extent(1)) + " x " +
                std::to_string(peaks.extent(2)) + " for " + std::to_string(n) + " peaks";
    if (fault.empty())
        return n == 0 || atom_cell_detail::Group_Usable(group, "Build_Peak_Atom_List");
    Set_Atoms_Error("Build_Peak_Atom_List: " + fault);
    return false;
}

// The species part of a label, cut to the width of a key field; nothing without a "_".
std::optional<std::string_view> Species_Part(std::string_view label) {
    // The returned view points into the caller's label, so it must not outlive that text.
    const std::size_t bar = label.find('_');
    if (bar == std::string_view::npos) return std::nullopt;
    return label.substr(0, std::min(bar, Pair_Field_Length));
}

}  // namespace

void Build_Peak_Atom_List(const Cell_Type& cell, const Atom_List_Record& atoms, int n,
                          const Array<float, 2>& peaks, const SpaceGroup_Record& group,
                          Atom_List_Record& result) {
    // The result is emptied before the input is read, so it must not be the same object as atoms.
    // Releasing the array keeps the old count, hence the explicit 0 for the early returns.
    Free_Atom_List(result);
    result.Atom_Count = 0;
    if (!atom_cell_detail::List_Usable(atoms, "Build_Peak_Atom_List") ||
        !Peaks_Usable(n, peaks, group))
        return;
    const int n_atoms = std::max(atoms.Atom_Count, 0);
    std::vector<int> peak_of(static_cast<std::size_t>(n_atoms) + 1, 0);
    std::vector<bool> claimed(static_cast<std::size_t>(n) + 1, false);
    if (n > 0)
        for (int i = 1; i <= n_atoms; ++i) {
            peak_of[i] = Peak_Of_Atom(cell, group, atoms.Atoms(i), n, peaks);
            // Slot 0 collects the atoms without a peak and is skipped by the count below. Several
            // atoms may claim one peak.
            claimed[static_cast<std::size_t>(peak_of[i])] = true;
        }
    const int unclaimed = static_cast<int>(std::count(claimed.begin() + 1, claimed.end(), false));

    int status = 0;
    // The three passes below fill exactly this many places. With 5 atoms, 4 peaks and 3 of the
    // peaks claimed, it is 5 + 1 = 6.
    Allocate_Atom_List(n_atoms + unclaimed, result, &status);
    if (status != 0) return;
    int k = 0;
    for (int i = 1; i <= n_atoms; ++i)
        if (peak_of[i] != 0) {
            result.Atoms(++k) = atoms.Atoms(i);
            result.Atoms(k).Chem_Symbol = rt::Format_Text("(i2)", peak_of[i]);
        }
    for (int i = 1; i <= n_atoms; ++i)
        if (peak_of[i] == 0) result.Atoms(++k) = atoms.Atoms(i);
    for (int p = 1; p <= n; ++p)
        if (!claimed[static_cast<std::size_t>(p)]) {
            ++k;
            result.Atoms(k) = Peak_Atom(group, peaks, p, k);
        }
}

std::string Make_Label_Pair(std::string_view label1, std::string_view label2) {
    std::string key(Pair_Key_Length, ' ');
    auto field = [](std::string_view label) {
        return Species_Part(label).value_or(label.substr(0, Pair_Field_Length));
    };
    const std::string_view s1 = field(label1), s2 = field(label2);
    // Each replacement keeps the length, so the second field stays at offset 4: Fe_1 and O_2 give
    // Fe, two blanks, then O.
    key.replace(0, s1.size(), s1);
    key.replace(Pair_Field_Length, s2.size(), s2);
    return std::string(Trimmed(key));
}

bool Match_Label_Pair(std::string_view label1, std::string_view label2, std::string_view key) {
    const auto s1 = Species_Part(label1), s2 = Species_Part(label2);
    if (!s1 || !s2) return false;
    // Padding restores the trailing blanks a trimmed key has lost, so that comparing at offset 4
    // stays within the text.
    const std::string k = Padded(key, std::max(key.size(), Pair_Key_Length));
    auto begins = [&](std::size_t at, std::string_view part) {
        return k.compare(at, part.size(), part) == 0;
    };
    return (begins(0, *s1) && begins(Pair_Field_Length, *s2)) ||
           (begins(Pair_Field_Length, *s1) && begins(0, *s2));
}

}  // namespace quarnel
