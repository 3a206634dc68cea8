/*
 * Expands the active atoms of a list over the space-group operators into a list of cell atoms, and
 * moves atoms between such lists and the array-based Cell_Atoms_Record. The expansion allocates
 * its own output, but the two conversions write into storage the caller has allocated before.
 * Sizes are checked ahead of the copying, and a failed check is reported through Set_Atoms_Error
 * while the routine returns normally, so callers have to look at the module's error. Two further
 * routines work out the factor that normalises site occupancies and refresh the equivalent
 * displacement of each atom.
 */
#include "crystal/atom_cell.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "crystal/cell_conversions.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "symmetry/symmetry_algebra.h"

namespace quarnel {

namespace atom_cell_detail {

// Counts the leading operators that generate the atoms of one lattice point. With 8 reduced
// operators, a Centring of 0 and a Multiplicity of 64 it gives 16; the bounds keep the result
// between 1 and the number of listed operators when the group is usable.
int Lattice_Point_Operator_Count(const SpaceGroup_Record& group) {
    // Codes 0 and 2 both list the products with the centre right after the reduced operators.
    const int n = group.Centring == 1 ? group.Num_Reduced_Ops : 2 * group.Num_Reduced_Ops;
    return std::max(1, std::min(n, group.Multiplicity));
}

bool Group_Usable(const SpaceGroup_Record& group, std::string_view routine) {
    // Both conditions matter: Append_Images indexes Operators up to Multiplicity and takes the
    // first operator for granted.
    if (group.Multiplicity >= 1 && group.Operators.size() >= group.Multiplicity) return true;
    Set_Atoms_Error(std::string(routine) + ": the space group holds no usable operator list (" +
                    std::to_string(group.Multiplicity) + " operators, " +
                    std::to_string(group.Operators.size()) + " stored)");
    return false;
}

bool List_Usable(const Atom_List_Record& list, std::string_view routine) {
    // An unallocated list with a count of 0 passes and is then treated as empty.
    if (list.Atom_Count <= list.Atoms.size()) return true;
    Set_Atoms_Error(std::string(routine) + ": the atom list counts " +
                    std::to_string(list.Atom_Count) + " atoms but holds " +
                    std::to_string(list.Atoms.size()));
    return false;
}

std::string Point_Label(std::string_view label, int n) {
    return Fixed_Text(std::string(Trimmed(label)) + "_" + std::to_string(n),
                      Cell_Atom_Label_Length);
}

}  // namespace atom_cell_detail

namespace {

using namespace atom_cell_detail;

// The number of atoms that every array of the record can hold (0 for an unallocated one).
int Atom_Capacity(const Cell_Atoms_Record& r) {
    // The smallest of the five arrays the conversions index, so one short array limits them all.
    // Free_Values is measured along its second index, which is the atom; the neighbour arrays play
    // no part.
    return std::min({r.Labels.size(), r.Positions.size(), r.Charges.size(), r.Moments.size(),
                     r.Free_Values.extent(2)});
}

bool Record_Holds(const Cell_Atoms_Record& record, int count, std::string_view routine) {
    if (count <= Atom_Capacity(record)) return true;
    Set_Atoms_Error(std::string(routine) + ": the cell atoms record has room for " +
                    std::to_string(Atom_Capacity(record)) + " atoms, " + std::to_string(count) +
                    " needed");
    return false;
}

// The atom at each distinct point of one active atom, the first one at the reduced position.
void Append_Images(const SpaceGroup_Record& group, int n_ops, const Atom_Record& atom,
                   std::vector<Atom_Record>& out) {
    // Marks where this atom's points begin in the shared vector. The search for equal points
    // starts here, so two different atoms on one site, as in a mixed occupancy, stay separate
    // entries.
    const std::size_t first = out.size();
    out.push_back(atom);
    out.back().Position = Reduce_To_Unit_Cell(atom.Position);
    const Vec3 x0 = out.back().Position;
    // Operator 1 is taken to be the identity, whose point is already stored.
    for (int j = 2; j <= n_ops; ++j) {
        const Vec3 image = Reduce_To_Unit_Cell(Apply_Operator(group.Operators(j), x0));
        auto same =
            std::find_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                         [&](const Atom_Record& a) { return Vectors_Equal(a.Position, image, 3); });
        if (same != out.end()) {
            // Each operator contributes the atom's Occ to the point it reaches. With 8 operators
            // and an atom of Occ 0.5 on a site of 4 points, every point is reached twice and ends
            // at 1.0.
            same->Occ += atom.Occ;
            continue;
        }
        // Taken before the push, so the first new point is number 2. The atom at the reduced
        // position keeps its own label and multiplicity.
        const int k = static_cast<int>(out.size() - first) + 1;
        out.push_back(atom);
        Atom_Record& a = out.back();
        a.Position = image;
        a.Active = true;
        a.Mult = 1;
        a.Label = Point_Label(atom.Label, k);
    }
}

template <class T, int Rank>
bool Smaller_Than(const Array<T, Rank>& a, int e1, int e2 = 0) {
    if (!a.allocated()) return false;
    if (a.extent(1) < e1) return true;
    if constexpr (Rank >= 2) return a.extent(2) < e2;
    return false;
}

template <class T, int Rank, class... E>
void Allocate_Once(Array<T, Rank>& a, E... extents) {
    // Leaves an allocated array at its old size, whatever was asked for; Allocate_Cell_Atoms tests
    // the sizes afterwards.
    if (!a.allocated()) a.resize(extents...);
}

}  // namespace

void Expand_Atoms_To_Cell(const SpaceGroup_Record& group, const Atom_List_Record& atoms,
                          Atom_List_Record& cell_list, bool conventional) {
    constexpr std::string_view routine = "Expand_Atoms_To_Cell";
    // The output is emptied before any check, so a failure leaves no old atoms behind. For the
    // same reason atoms and cell_list must be different records.
    Free_Atom_List(cell_list);
    cell_list.Atom_Count = 0;
    if (!Group_Usable(group, routine) || !List_Usable(atoms, routine)) return;
    const int n_ops = conventional ? group.Multiplicity : Lattice_Point_Operator_Count(group);

    // The number of distinct points is known only after coinciding images have been merged, so
    // they are collected here before the list is allocated.
    std::vector<Atom_Record> work;
    try {
        for (int i = 1; i <= atoms.Atom_Count; ++i)
            if (atoms.Atoms(i).Active) Append_Images(group, n_ops, atoms.Atoms(i), work);
    } catch (const std::bad_alloc&) {
        Set_Atoms_Error("Expand_Atoms_To_Cell: not enough memory for the atoms of the cell");
        return;
    }
    int status = 0;
    Allocate_Atom_List(static_cast<int>(work.size()), cell_list, &status);
    if (status != 0) return;
    for (int i = 1; i <= cell_list.Atom_Count; ++i)
        cell_list.Atoms(i) = std::move(work[static_cast<std::size_t>(i - 1)]);
}

void Allocate_Cell_Atoms(int n, int m, float dmax, Cell_Atoms_Record& record) {
    constexpr std::string_view routine = "Allocate_Cell_Atoms";
    // Multiplied in 64 bits, so that a product too large for int can be detected instead of
    // overflowing.
    const long long atoms = static_cast<long long>(n) * m;
    const float ratio = dmax / 1.1f;
    // Estimates the neighbours within dmax: 5.5 angstrom gives a ratio of 5 and 0.74048 * 125 =
    // 92.56, rounded to 93 below. A negative dmax is raised to 0.
    const float spheres = std::max(0.74048f * ratio * ratio * ratio, 0.0f);
    // The negated comparison also catches a NaN from dmax, which std::max passes through and which
    // must not reach lround.
    if (atoms > INT_MAX || !(spheres < static_cast<float>(INT_MAX))) {
        Set_Atoms_Error(std::string(routine) + ": " + std::to_string(atoms) + " atoms and " +
                        std::to_string(dmax) + " angstrom give a record too large to allocate");
        return;
    }
    const int N = static_cast<int>(atoms);
    // Never fewer neighbours than atoms: the 93 of the example become 200 in a cell of 200 atoms.
    const int L = std::max(static_cast<int>(std::lround(spheres)), N);
    const int na = std::max(N, 0), nl = std::max(L, 0);

    try {
        Allocate_Once(record.Labels, na);
        Allocate_Once(record.Positions, na);
        Allocate_Once(record.Charges, na);
        Allocate_Once(record.Moments, na);
        Allocate_Once(record.Free_Values, Cell_Atom_Free_Count, na);
        Allocate_Once(record.Neighbour_Count, na);
        Allocate_Once(record.Neighbour_Atom, nl, na);
        Allocate_Once(record.Neighbour_Distance, nl, na);
        Allocate_Once(record.Neighbour_Translation, nl, na);
        // The two distinct-distance arrays have the atom as first index, the reverse of the
        // neighbour arrays above.
        Allocate_Once(record.Distinct_Distances, na, nl);
        Allocate_Once(record.Distinct_Pairs, na, nl);
    } catch (const std::bad_alloc&) {
        // Releases every array, including those allocated before this call, so no half-sized
        // record remains.
        Free_Cell_Atoms(record);
        record.Atom_Count = 0;
        Set_Atoms_Error(std::string(routine) + ": not enough memory for " + std::to_string(N) +
                        " atoms with " + std::to_string(L) + " neighbours");
        return;
    }
    record.Atom_Count = N;

    // Arrays kept from an earlier allocation are cleared over their whole length as well, so
    // calling again on a record discards its data.
    record.Labels.fill(std::string());
    record.Positions.fill(Vec3{});
    record.Charges.fill(0.0f);
    record.Moments.fill(0.0f);
    record.Free_Values.fill(0.0f);
    record.Neighbour_Count.fill(0);
    record.Neighbour_Atom.fill(0);
    record.Neighbour_Distance.fill(0.0f);
    record.Neighbour_Translation.fill(Vec3{});
    record.Distinct_Distances.fill(0.0f);
    record.Distinct_Pairs.fill(std::string());

    // Can be true only for arrays kept from an earlier call, since new ones have the requested
    // size. Larger old arrays are accepted.
    const bool too_small = Smaller_Than(record.Labels, na) || Smaller_Than(record.Positions, na) ||
                           Smaller_Than(record.Charges, na) || Smaller_Than(record.Moments, na) ||
                           Smaller_Than(record.Free_Values, Cell_Atom_Free_Count, na) ||
                           Smaller_Than(record.Neighbour_Count, na) ||
                           Smaller_Than(record.Neighbour_Atom, nl, na) ||
                           Smaller_Than(record.Neighbour_Distance, nl, na) ||
                           Smaller_Than(record.Neighbour_Translation, nl, na) ||
                           Smaller_Than(record.Distinct_Distances, na, nl) ||
                           Smaller_Than(record.Distinct_Pairs, na, nl);
    if (too_small)
        Set_Atoms_Error(std::string(routine) + ": the record was allocated before for fewer than " +
                        std::to_string(N) + " atoms or " + std::to_string(L) +
                        " neighbours; free it first");
}

// Atom_Count is left as it was; the conversions still notice a freed record, because its capacity
// is then 0 and any positive count exceeds it.
void Free_Cell_Atoms(Cell_Atoms_Record& record) {
    record.Labels.release();
    record.Positions.release();
    record.Charges.release();
    record.Moments.release();
    record.Free_Values.release();
    record.Neighbour_Count.release();
    record.Neighbour_Atom.release();
    record.Neighbour_Distance.release();
    record.Neighbour_Translation.release();
    record.Distinct_Distances.release();
    record.Distinct_Pairs.release();
}

void Convert_Cell_Atoms_To_List(const Cell_Atoms_Record& record, Atom_List_Record& list) {
    constexpr std::string_view routine = "Convert_Cell_Atoms_To_List";
    const int n = record.Atom_Count;
    // Both size checks come before the first write, so a refused conversion leaves the list as it
    // was.
    if (!Record_Holds(record, n, routine)) return;
    if (n > list.Atoms.size()) {
        Set_Atoms_Error(std::string(routine) + ": the atom list holds " +
                        std::to_string(list.Atoms.size()) + " atoms, " + std::to_string(n) +
                        " needed");
        return;
    }
    list.Atom_Count = n;
    for (int i = 1; i <= n; ++i) {
        Atom_Record& a = list.Atoms(i);
        Set_Text(a.Label, record.Labels(i), Atom_Label_Length);
        Set_Text(a.Chem_Symbol, a.Label, Chem_Symbol_Length);
        a.Position = record.Positions(i);
        // The record stores no occupancy, displacement, multiplicity or atomic number, so these
        // get fixed values; what the list held for them before is lost.
        a.Occ = 1.0f;
        a.Biso = 0.0f;
        a.Mult = 1;
        a.Atomic_Number = 0;
        for (int k = 1; k <= Cell_Atom_Free_Count; ++k) a.Free_Values(k) = record.Free_Values(k, i);
        a.Charge = record.Charges(i);
        a.Moment = record.Moments(i);
    }
}

void Convert_List_To_Cell_Atoms(const Atom_List_Record& list, Cell_Atoms_Record& record) {
    constexpr std::string_view routine = "Convert_List_To_Cell_Atoms";
    // The record needs room in all five arrays behind Atom_Capacity, although this copy writes
    // labels, positions and free values only.
    if (!List_Usable(list, routine) || !Record_Holds(record, list.Atom_Count, routine)) return;
    record.Atom_Count = list.Atom_Count;
    for (int i = 1; i <= list.Atom_Count; ++i) {
        const Atom_Record& a = list.Atoms(i);
        Set_Text(record.Labels(i), a.Label, Cell_Atom_Label_Length);
        record.Positions(i) = a.Position;
        for (int k = 1; k <= Cell_Atom_Free_Count; ++k) record.Free_Values(k, i) = a.Free_Values(k);
    }
}

namespace {

// The same-site test of two atoms that share the first site.
constexpr float Same_Site_Distance = 0.001f;
// Half a unit of the fifth decimal of a stored occupancy.
constexpr float Occupancy_Rounding = 0.5e-5f;

// Scales an occupancy by the general multiplicity over the site's own: Occ 0.5 with Mult 4 and
// general 8 gives 1.0. When either multiplicity is below 1 the occupancy is used as it stands,
// which also avoids dividing by 0.
float Site_Value(const Site_Occupancy& site, float general) {
    return site.Mult >= 1 && general >= 1.0f ? site.Occ * general / static_cast<float>(site.Mult)
                                             : site.Occ;
}

// What the rounding of an occupancy moves its value by.
float Value_Rounding(const Site_Occupancy& site, float general) {
    // Scaled exactly as in Site_Value, so tolerance and value stay comparable: the site above gets
    // 0.00001.
    return site.Mult >= 1 && general >= 1.0f
               ? Occupancy_Rounding * general / static_cast<float>(site.Mult)
               : Occupancy_Rounding;
}

// Compares the coordinates as given, without lattice translations: 0.9999 and 0 count as different
// points.
bool Same_Point(const Vec3& p, const Vec3& q) {
    return std::fabs(p(1) - q(1)) + std::fabs(p(2) - q(2)) + std::fabs(p(3) - q(3)) <
           Same_Site_Distance;
}

}  // namespace

// Returns the value of the first site when that is to serve as the unit of occupancy, otherwise 1.
// This happens when the value exceeds 1 beyond rounding, or when all later atoms have the same
// value: three sites of 0.5 give 0.5, a single one gives 1.
float Occupancy_Normaliser(std::span<const Site_Occupancy> sites, float general, bool* first_full) {
    if (first_full) *first_full = false;
    if (sites.empty()) return 1.0f;
    // Only the first two atoms are compared, so the atoms sharing the first site must head the
    // list. Their values and roundings are then added up.
    const bool shared = sites.size() >= 2 && Same_Point(sites[0].Position, sites[1].Position);
    const std::size_t rest = shared ? 2 : 1;  // the atoms after the first site
    float first = Site_Value(sites[0], general);
    float rounding = Value_Rounding(sites[0], general);
    if (shared) {
        first += Site_Value(sites[1], general);
        rounding += Value_Rounding(sites[1], general);
    }
    // Written as a negation so that NaN also returns 1; the result is never 0 or negative.
    if (!(first > 0.0f)) return 1.0f;
    // With no atom after the first site there is nothing to agree with, so uniform starts false.
    bool uniform = rest < sites.size();
    for (std::size_t i = rest; i < sites.size() && uniform; ++i)
        uniform = std::fabs(Site_Value(sites[i], general) - first) <=
                  rounding + Value_Rounding(sites[i], general);
    if (!(first > 1.0f + rounding) && !uniform) return 1.0f;
    if (first_full) *first_full = true;
    const float whole = std::round(first);
    // Removes the error of a rounded occupancy: 0.66667 with Mult 8 and general 24 gives 2.00001,
    // within the tolerance of 0.000015, and returns 2. The test for at least 1 keeps a tiny value
    // from becoming 0.
    return whole >= 1.0f && std::fabs(first - whole) <= rounding ? whole : first;
}

void Set_Atom_List_Ueq(const Cell_Type& cell, Atom_List_Record& list) {
    if (!List_Usable(list, "Set_Atom_List_Ueq")) return;
    // Inactive atoms are included, and any earlier Uequiv is overwritten from Aniso.
    for (int i = 1; i <= list.Atom_Count; ++i)
        list.Atoms(i).Uequiv = Calc_Ueq(cell, list.Atoms(i).Aniso);
}

}  // namespace quarnel
