/*
 * Generates the images of each listed atom inside one cell by applying the group's operators and
 * dropping images already found. Fill_Atoms_Cell writes the points of all atoms one after another
 * into a Cell_Atoms_Record and compares them up to lattice translations; Gen_Atom_Equiv_Positions
 * builds a separate record per atom and compares coordinates directly. Both number the points of
 * an atom from 1 in the order found and pass their text through a Listing, which does nothing
 * without a unit.
 */
#include "crystal/atom_conventional.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"

namespace quarnel {

namespace {

namespace rt = quarnel::runtime;
using namespace atom_cell_detail;

constexpr float Same_Position_Tolerance = 0.002f;

// Lines of one listing. The first line that cannot be written raises the atoms error once and
// silences the rest, so a bad unit costs one message, not one per line.
class Listing {
  public:
    Listing(std::optional<int> unit, std::string_view routine) : unit_(unit), routine_(routine) {}

    void line(std::string_view text) {
        if (!unit_) return;
        if (rt::Write_Line(*unit_, text) == rt::IO_OK) return;
        Set_Atoms_Error(std::string(routine_) + ": listing not written to unit " +
                        std::to_string(*unit_) + ": " + rt::IO_Message);
        unit_.reset();
    }

    void conventional_heading() {
        line("");
        line("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
        line("     =============================================== ");
        line("");
    }

    void primitive_heading() {
        line("");
        line("     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
        line("     =========================================== ");
        line("");
    }

    void closing() {
        line("");
        line("");
    }

  private:
    std::optional<int> unit_;
    std::string_view routine_;
};

// Arrays kept from an earlier allocation can differ in length, so the shortest of the four that
// Store_Point writes sets the limit.
int Point_Capacity(const Cell_Atoms_Record& r) {
    return std::min({r.Labels.size(), r.Positions.size(), r.Charges.size(), r.Moments.size()});
}

// Stores one point of an atom as entry c of the record and lists it; false when there is no
// room for it.
bool Store_Point(int c, int k, const Vec3& x, const Atom_Record& atom, Cell_Atoms_Record& cell,
                 Listing& out) {
    // Tested before anything is written, so a refused point leaves entries 1 to c - 1 as the
    // complete result.
    if (c > Point_Capacity(cell)) {
        Set_Atoms_Error("Fill_Atoms_Cell: the cell atoms record has room for " +
                        std::to_string(Point_Capacity(cell)) + " points, more needed");
        return false;
    }
    cell.Labels(c) = Point_Label(atom.Label, k);
    cell.Positions(c) = x;
    cell.Charges(c) = atom.Charge;
    cell.Moments(c) = atom.Moment;
    out.line(rt::Format_Text("(7x,a5,2x,3f10.5,'   M = ',f6.3,' Q = ',f6.3)", cell.Labels(c), x,
                             atom.Moment, atom.Charge));
    return true;
}

// The letter decides what counts as the same point: with that of a body-centred lattice (0, 0, 0)
// and (1/2, 1/2, 1/2) are one, with "P" they are two.
bool Is_Known_Point(const std::vector<Vec3>& points, const Vec3& y, std::string_view letter) {
    return std::any_of(points.begin(), points.end(), [&](const Vec3& p) {
        Vec3 d;
        for (int i = 1; i <= 3; ++i) d(i) = p(i) - y(i);
        return Test_Lattice_Vector(d, letter);
    });
}

Vec3 Cartesian(const Mat3& m, const Vec3& x) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
    return r;
}

// The three differences are added before the test: 0.0005 on each axis sums to 0.0015 and matches,
// 0.001 on each sums to 0.003 and does not.
bool Same_Position(const Vec3& p, const Vec3& y) {
    return std::abs(p(1) - y(1)) + std::abs(p(2) - y(2)) + std::abs(p(3) - y(3)) <
           Same_Position_Tolerance;
}

void Equivalent_Positions(const SpaceGroup_Record& group, const Cell_Type& cell,
                          const Atom_Record& atom, Atom_Equiv_Record& e, Listing& out) {
    // The reduced position, not the stored one, is both the first entry and the point that the
    // operators act on.
    std::vector<Vec3> positions{Reduce_To_Unit_Cell(atom.Position)};
    Set_Text(e.Chem_Symbol, atom.Chem_Symbol, Chem_Symbol_Length);
    out.line("");
    out.line(" => Equivalent positions of atom: " + Padded(atom.Label, Atom_Label_Length));
    out.line(
        "                                    x         y         z          Xc        Yc"
        "        Zc");
    // The label number is the size of positions at the time of the call, so a point has to be
    // added before it is listed.
    auto list_point = [&](const Vec3& x) {
        out.line(rt::Format_Text("(7x,a20,2x,3f10.5,2x,3f10.5)",
                                 Point_Label(atom.Label, static_cast<int>(positions.size())), x,
                                 Cartesian(cell.Cr_Orth_cel, x)));
    };
    list_point(positions.front());
    for (int j = 2; j <= group.Multiplicity; ++j) {
        const Vec3 y = Reduce_To_Unit_Cell(Apply_Operator(group.Operators(j), positions.front()));
        if (std::any_of(positions.begin(), positions.end(),
                        [&](const Vec3& p) { return Same_Position(p, y); }))
            continue;
        positions.push_back(y);
        list_point(y);
    }
    // The arrays are sized only now, when the number of distinct points is known; a position on a
    // symmetry element has fewer than Multiplicity.
    const int k = static_cast<int>(positions.size());
    e.Num_Pos = k;
    e.Pos_Labels.resize(k);
    e.Pos.resize(k);
    for (int n = 1; n <= k; ++n) {
        e.Pos_Labels(n) = Point_Label(atom.Label, n);
        e.Pos(n) = positions[static_cast<std::size_t>(n - 1)];
    }
}

}  // namespace

void Fill_Atoms_Cell(int unit, bool print, bool conventional, const SpaceGroup_Record& group,
                     Atom_List_Record& atoms, Cell_Atoms_Record& cell_atoms) {
    constexpr std::string_view routine = "Fill_Atoms_Cell";
    if (!Group_Usable(group, routine) || !List_Usable(atoms, routine)) return;
    // A primitive cell needs the images of one lattice point only, so the centring copies of the
    // operators are left out. Its letter then also merges images that differ by a centring
    // translation.
    const int n_ops = conventional ? group.Multiplicity : Lattice_Point_Operator_Count(group);
    const std::string letter = conventional ? std::string("P") : group.Lattice_Type;
    Listing out(print ? std::optional<int>(unit) : std::nullopt, routine);
    if (conventional)
        out.conventional_heading();
    else
        out.primitive_heading();

    int c = 0;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        Atom_Record& atom = atoms.Atoms(i);
        // The stored position is kept unreduced as point 1; an image that differs from it by whole
        // cells is still recognised, since Is_Known_Point tests the difference as a lattice
        // vector.
        std::vector<Vec3> points{atom.Position};
        out.line("");
        out.line(rt::Format_Text("(' => Equivalent positions of atom: ',a5)", atom.Label));
        if (!Store_Point(++c, 1, atom.Position, atom, cell_atoms, out)) {
            cell_atoms.Atom_Count = c - 1;
            return;
        }
        for (int j = 2; j <= n_ops; ++j) {
            const Vec3 y = Reduce_To_Unit_Cell(Apply_Operator(group.Operators(j), atom.Position));
            if (Is_Known_Point(points, y, letter)) continue;
            points.push_back(y);
            const int k = static_cast<int>(points.size());
            if (!Store_Point(++c, k, y, atom, cell_atoms, out)) {
                cell_atoms.Atom_Count = c - 1;
                return;
            }
        }
        // Reached only when all points of the atom were stored. With room for 10 and atoms of 8
        // and 4 points, the third point of the second atom fails, Atom_Count becomes 10 and that
        // atom keeps its earlier Mult.
        atom.Mult = static_cast<int>(points.size());
    }
    out.closing();
    cell_atoms.Atom_Count = c;
}

void Gen_Atom_Equiv_Positions(const SpaceGroup_Record& group, const Cell_Type& cell,
                              const Atom_List_Record& atoms, Atom_Equiv_List& equiv,
                              std::optional<int> unit) {
    constexpr std::string_view routine = "Gen_Atom_Equiv_Positions";
    // Emptied before the checks, so an early return cannot leave positions of an earlier call
    // behind.
    equiv.Atoms.release();
    equiv.Atom_Count = 0;
    if (!Group_Usable(group, routine) || !List_Usable(atoms, routine)) return;
    equiv.Atoms.resize(std::max(atoms.Atom_Count, 0));
    equiv.Atom_Count = atoms.Atom_Count;
    Listing out(unit, routine);
    out.conventional_heading();
    for (int i = 1; i <= atoms.Atom_Count; ++i)
        Equivalent_Positions(group, cell, atoms.Atoms(i), equiv.Atoms(i), out);
    out.closing();
}

}  // namespace quarnel
