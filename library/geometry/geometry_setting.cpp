/*
 * Moves points and atoms into another cell and sorts positions into symmetry orbits. The two
 * routines that change the cell invert the basis matrix, subtract the origin, apply the inverse,
 * reduce the result into the unit cell and add old-lattice translates so that a larger cell is
 * filled. Number_Orbits groups positions that are equivalent under a space group:
 * Assign_Point_Orbits stores those numbers in a list, while Change_Setting_SG turns the first
 * position of each orbit into an atom. Results go into records owned by the caller.
 */
#include "geometry/geometry_setting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_orbits.h"

namespace quarnel {

namespace {

constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz";

// x' = Inv (x - o) as the setting change forms it: x'_k = sum over j of Inv(k, j) (x - o)_j.
Vec3 Transform(const Mat3& inv, const Vec3& x, const Vec3& o) {
    Vec3 y;
    for (int k = 1; k <= 3; ++k)
        y(k) = inv(k, 1) * (x(1) - o(1)) + inv(k, 2) * (x(2) - o(2)) + inv(k, 3) * (x(3) - o(3));
    return y;
}

Vec3 Difference(const Vec3& a, const Vec3& b) {
    return {{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
}

// The shortest of the three arrays sets the limit, so an index up to this value is valid for
// label, tag and position alike.
int Capacity(const Point_List_Record& list) {
    return std::min({list.Point_Label.size(), list.Point_Tag.size(), list.Point_Position.size()});
}

// Orbit numbers of the first np positions into tags, by the group's operators and lattice.
void Number_Orbits(const SpaceGroup_Record& group, int np, const Array<Vec3, 1>& x,
                   Array<int, 1>& tags) {
    // 0 marks a point not yet numbered. The whole array is cleared because Change_Setting_SG
    // reuses one tags array for successive atoms; entries beyond np stay 0.
    tags.fill(0);
    const int ops = std::min(group.Multiplicity, group.Operators.size());
    int orbit = 0;
    for (int i = 1; i <= np; ++i) {
        if (tags(i) != 0) continue;
        // An untagged point opens the next orbit, and its images under the operators tag the other
        // members; one seed is enough because a group's operators reach the whole orbit from any
        // member. With points 1 and 3 equivalent and 2 apart, the tags become 1, 2, 1. Numbers
        // therefore rise by one in order of first appearance, which the scan in Change_Setting_SG
        // relies on.
        tags(i) = ++orbit;
        for (int op = 1; op <= ops; ++op) {
            const Vec3 y = Reduce_To_Unit_Cell(Apply_Operator(group.Operators(op), x(i)));
            for (int l = 1; l <= np; ++l)
                if (tags(l) == 0 && Test_Lattice_Vector(Difference(x(l), y), group.Lattice_Type))
                    tags(l) = orbit;
        }
    }
}

// The part of the label before its first "_", in at most 12 characters.
std::string Label_Stem(std::string_view label) {
    const std::size_t under = label.find('_');
    return Fixed_Text(under == std::string_view::npos ? label : label.substr(0, under),
                      Point_Label_Length);
}

// The debugging listing of a setting change, on a unit free when it was opened.
class Debug_Listing {
  public:
    explicit Debug_Listing(bool on) {
        if (!on) return;
        const int unit = runtime::First_Free_Unit();
        runtime::Open_Options options;
        options.status = runtime::File_Status::Replace;
        options.action = runtime::File_Action::Write;
        // When no unit is free or the file cannot be opened, unit_ stays 0 and the other members
        // do nothing, so the setting change runs on without a listing.
        if (unit < 0 || runtime::Open_Unit(unit, "similar_debug.lis", options) != runtime::IO_OK)
            return;
        unit_ = unit;
        Line("  Debugging SIMILAR calculations  ");
        Line("  ============================== ");
        Line("");
    }
    ~Debug_Listing() {
        if (unit_ > 0) runtime::Close_Unit(unit_);
    }
    // The destructor closes the unit, so a copy would close it a second time.
    Debug_Listing(const Debug_Listing&) = delete;
    Debug_Listing& operator=(const Debug_Listing&) = delete;

    void Line(std::string_view text) const {
        if (unit_ > 0) runtime::Write_Line(unit_, text);
    }
    void Point(int np, const std::string& stem, const Vec3& old_x, const Vec3& new_x) const {
        if (unit_ > 0)
            runtime::Write_Formatted(unit_, "(i4,a,a12,a,3f8.4,a,3f8.4,a)", np, "  Atom: ", stem,
                                     " at (", old_x, ") trasform to (", new_x, ")");
    }

  private:
    int unit_ = 0;
};

struct New_Atom {
    std::string label;
    Vec3 position;
};

}  // namespace

void Get_Points_In_New_Cell(const Mat3& t, const Vec3& o, const Point_List_Record& old_list,
                            Point_List_Record& new_list, int& status) {
    status = 0;
    Mat3 inv;
    Invert_3x3_With_Flag(t, inv, status);
    if (status == 1) return;
    int lo[3], hi[3];
    // Finds which old-lattice translations to try along old axis j, from the j components of the
    // new cell's corners: the three basis vectors and their sums, with 0 for the origin corner.
    // The range is at least 0 to 1. With rows (1,-1,0), (1,1,0), (0,0,1), the components for j = 2
    // run from -1 to 1, so lo is -1 and hi is 1.
    for (int j = 1; j <= 3; ++j) {
        const float c[7] = {t(1, j),
                            t(2, j),
                            t(3, j),
                            t(1, j) + t(2, j),
                            t(1, j) + t(3, j),
                            t(2, j) + t(3, j),
                            t(1, j) + t(2, j) + t(3, j)};
        float mn = 0.0f, mx = 1.0f;
        for (float v : c) {
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
        lo[j - 1] = static_cast<int>(std::lround(mn));
        hi[j - 1] = static_cast<int>(std::lround(mx));
    }
    const int room = Capacity(new_list);
    const int old_count = std::min(old_list.Point_Count, Capacity(old_list));
    int n = 0;
    for (int p = 1; p <= old_count; ++p)
        for (int i1 = lo[0]; i1 <= hi[0]; ++i1)
            for (int i2 = lo[1]; i2 <= hi[1]; ++i2)
                for (int i3 = lo[2]; i3 <= hi[2]; ++i3) {
                    const Vec3& x = old_list.Point_Position(p);
                    const Vec3 y{{x(1) + i1 - o(1), x(2) + i2 - o(2), x(3) + i3 - o(3)}};
                    Vec3 xn;
                    // The new basis vectors are the rows of t, so old coordinates are the
                    // transpose of t times the new ones; hence the inverse is applied with its
                    // indices swapped, unlike in Transform.
                    for (int k = 1; k <= 3; ++k)
                        xn(k) = inv(1, k) * y(1) + inv(2, k) * y(2) + inv(3, k) * y(3);
                    xn = Reduce_To_Unit_Cell(xn);
                    bool duplicate = false;
                    // Translates that differ by a new-lattice vector reduce to the same point, so
                    // the candidate is compared with the points already stored, newest first. The
                    // "P" lattice admits whole translations only, so centred copies stay separate
                    // points.
                    for (int q = n; q >= 1 && !duplicate; --q)
                        duplicate =
                            Test_Lattice_Vector(Difference(new_list.Point_Position(q), xn), "P");
                    if (duplicate) continue;
                    // Tested after the duplicate check, so a full list is an error only when a
                    // really new point turns up.
                    if (n >= room) {
                        status = 2;
                        new_list.Point_Count = n;
                        Set_Geometry_Error(" => Too many points for the new point list");
                        return;
                    }
                    ++n;
                    new_list.Point_Position(n) = xn;
                    const std::string number =
                        n < 100 ? std::to_string(n) : runtime::Format_Text("(i3)", n);
                    const std::string stem(Trimmed(old_list.Point_Label(p)));
                    // Room is kept for the underscore and the number, and only the old label is
                    // cut: at n = 7 up to 10 of the 12 characters remain for it, at n = 100 up to
                    // 8.
                    const std::size_t keep = Point_Label_Length > number.size() + 1
                                                 ? Point_Label_Length - number.size() - 1
                                                 : 0;
                    new_list.Point_Label(n) = stem.substr(0, keep) + "_" + number;
                }
    new_list.Point_Count = n;
}

void Assign_Point_Orbits(const SpaceGroup_Record& group, Point_List_Record& list) {
    // A negative count is treated as 0, and a count beyond the arrays is cut to what they hold.
    const int np = std::clamp(list.Point_Count, 0, Capacity(list));
    Number_Orbits(group, np, list.Point_Position, list.Point_Tag);
}

void Change_Setting_SG(const SpaceGroup_Record& new_group, const Atom_Equiv_List& old_atoms,
                       const Mat3& matrix, const Vec3& origin, Atom_List_Record& new_atoms,
                       std::optional<std::string_view> kind, std::optional<bool> debug) {
    // Emptied before any test, so that the early returns below leave no atoms from a previous
    // call.
    Free_Atom_List(new_atoms);
    new_atoms.Atom_Count = 0;
    const bool it =
        kind && kind->size() >= 2 && ((kind->substr(0, 2) == "IT") || (kind->substr(0, 2) == "it"));
    // From here on p has the new basis vectors as its columns, whichever convention the caller
    // used; the inverse, the determinant and the shifts all depend on this.
    Mat3 p = matrix;
    if (!it)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) p(i, j) = matrix(j, i);
    Mat3 inv;
    int failed = 0;
    Invert_3x3_With_Flag(p, inv, failed);
    if (failed != 0) {
        Set_Geometry_Error("Inversion Matrix Failed on: Change_Setting_SG");
        return;
    }
    const Debug_Listing listing(debug.has_value());
    const float det = std::abs(Determinant_3x3(p));
    std::vector<Vec3> shifts;
    // Only a larger cell needs translates of the old positions; the margin keeps rounding in an
    // unchanged volume from producing shifts. For a diagonal matrix 3, 1, 1 the tops are 2, 1, 1,
    // which gives 3 * 2 * 2 - 1 = 11 shifts. The zero shift is left out because the positions
    // themselves are stored first.
    if (det > 1.0001f) {
        int top[3];
        for (int j = 1; j <= 3; ++j) {
            float big = 0.0f;
            for (int i = 1; i <= 3; ++i) big = std::max(big, std::abs(p(i, j)));
            top[j - 1] = std::max(1, static_cast<int>(std::lround(big)) - 1);
        }
        for (int i = 0; i <= top[0]; ++i)
            for (int j = 0; j <= top[1]; ++j)
                for (int k = 0; k <= top[2]; ++k)
                    if (i != 0 || j != 0 || k != 0)
                        shifts.push_back(Vec3{
                            {static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}});
    }
    const int count = std::clamp(old_atoms.Atom_Count, 0, old_atoms.Atoms.size());
    int most = 0;
    for (int a = 1; a <= count; ++a) most = std::max(most, old_atoms.Atoms(a).Num_Pos);
    // Twice the number of positions expected from the volume ratio, as a ceiling on the points
    // kept per atom: 8 positions and a determinant of 2 give 32.
    const int nmax = count > 0 ? static_cast<int>(2.0f * static_cast<float>(most) * det) : 0;
    // The points of one atom: its own positions, and images only up to nmax, so that a
    // smaller cell (|det| below 1) with more positions than nmax still has room for them.
    int room = 0;
    for (int a = 1; a <= count; ++a)
        room = std::max(room, std::max(nmax, std::clamp(old_atoms.Atoms(a).Num_Pos, 0,
                                                        old_atoms.Atoms(a).Pos.size())));
    // A structure without atoms, or whose atoms have no positions, also ends here with the error.
    if (count * std::max(room, 0) < 1) {
        Set_Geometry_Error(" Error allocating PL for " + runtime::Format_Text("(i8)", nmax) +
                           " values");
        return;
    }
    Array<Vec3, 1> x(room);
    Array<int, 1> tags(room);
    std::vector<New_Atom> found;
    for (int a = 1; a <= count; ++a) {
        const Atom_Equiv_Record& atom = old_atoms.Atoms(a);
        const int m =
            std::clamp(atom.Num_Pos, 0, std::min(atom.Pos.size(), atom.Pos_Labels.size()));
        const std::string stem = m > 0 ? Label_Stem(atom.Pos_Labels(1)) : std::string();
        int np = 0;
        for (int j = 1; j <= m; ++j) {
            const Vec3 y = Transform(inv, atom.Pos(j), origin);
            x(++np) = y;
            listing.Point(np, stem, atom.Pos(j), y);
            // The listing shows the coordinates before reduction; the stored ones are reduced, as
            // the comparisons below expect.
            x(np) = Reduce_To_Unit_Cell(y);
        }
        // Own positions are stored without a duplicate test. In a smaller cell some may coincide,
        // but they then share an orbit number and add no further atom.
        for (int j = 1; j <= m && det > 1.0f && np < nmax; ++j)
            for (std::size_t s = 0; s < shifts.size() && np < nmax; ++s) {
                const Vec3& shift = shifts[s];
                const Vec3 moved{{atom.Pos(j)(1) + shift(1), atom.Pos(j)(2) + shift(2),
                                  atom.Pos(j)(3) + shift(3)}};
                const Vec3 y = Reduce_To_Unit_Cell(Transform(inv, moved, origin));
                bool stored = false;
                // The 0.002 limits the sum of the three coordinate differences, not each one
                // separately.
                for (int q = 1; q <= np && !stored; ++q)
                    stored = std::abs(y(1) - x(q)(1)) + std::abs(y(2) - x(q)(2)) +
                                 std::abs(y(3) - x(q)(3)) <
                             0.002f;
                if (stored) continue;
                x(++np) = y;
                listing.Point(np, stem, atom.Pos(j), y);
            }
        if (np == 0) continue;
        found.push_back({stem, x(1)});
        Number_Orbits(new_group, np, x, tags);
        // threshold is the highest orbit number met so far, so a larger tag marks the first point
        // of a new orbit. Tags 1, 2, 1, 3 on stem Fe give Fe for point 1, Fea for point 2 and Feb
        // for point 4.
        int threshold = 1;
        std::size_t letter = 0;
        for (int q = 2; q <= np; ++q) {
            if (tags(q) <= threshold) continue;
            found.push_back({stem + Letters[letter], x(q)});
            ++threshold;
            // After z the suffix starts again at a, so labels repeat when an atom splits into more
            // than 27 orbits.
            letter = (letter + 1) % Letters.size();
        }
    }
    int status = 0;
    // The number of atoms is known only once all old atoms have been split, hence the temporary
    // list. The loop below takes Atom_Count from this call, having been set to 0 above.
    Allocate_Atom_List(static_cast<int>(found.size()), new_atoms, &status);
    if (status != 0) {
        listing.Line("  Error on Allocate_Atom_List for " +
                     runtime::Format_Text("(i4)", static_cast<int>(found.size())) + " atoms");
        return;
    }
    Array<Vec3, 1> orbit(std::max(new_group.Multiplicity, 1));
    for (int r = 1; r <= new_atoms.Atom_Count; ++r) {
        Atom_Record& atom = new_atoms.Atoms(r);
        Set_Text(atom.Label, found[static_cast<std::size_t>(r - 1)].label, Atom_Label_Length);
        atom.Position = found[static_cast<std::size_t>(r - 1)].position;
        int mult = 0;
        Generate_Orbit(atom.Position, new_group, mult, orbit);
        atom.Mult = mult;
        // An orbit of 4 in a group of multiplicity 8 gives 0.5; a general position gives 1.
        atom.Occ = new_group.Multiplicity > 0
                       ? static_cast<float>(mult) / static_cast<float>(new_group.Multiplicity)
                       : 0.0f;
    }
}

}  // namespace quarnel
