/*
 * Finds the neighbours of each atom within a given distance and writes them as tables, with
 * optional angles and a matrix of neighbour counts. The listing functions share one pattern:
 * detail::Scan_Images_Centred walks the lattice images of a starting point, and a callback drops
 * repeats and distances out of range, then writes or stores the rest. Print_Distances_Angles fills
 * the shared Coordination_Arrays, while P1_dist fills the caller's set, whose arrays, labels and
 * positions have to be ready beforehand.
 */
#include "geometry/geometry_listing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "crystal/atom_peaks.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_labels.h"
#include "geometry/geometry_search.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_algebra.h"

namespace quarnel {

using runtime::Format_Text;
using runtime::Sized_Text;
// A listing writes a coordinate or a distance too wide for its field whole (an atom a hundred
// cells out), keeping the columns of every one that fits.
constexpr auto Write_Formatted = [](auto&&... args) {
    return runtime::Write_Formatted_Whole(std::forward<decltype(args)>(args)...);
};
using runtime::Write_Line;

namespace {

// Bound on atoms x slots x 3, the element count of P1_Neighbour_Translation. It keeps atoms x
// slots below 6.7e7, so the int product na * ns in Allocate_P1_Atom_Set cannot overflow.
constexpr double Max_Set_Elements = 2.0e8;

void Blank_Lines(int unit, int n) {
    for (int k = 0; k < n; ++k) Write_Line(unit, "");
}

// The translation as a packed fraction text in a field of 40 columns, behind two blanks.
runtime::Sized_Text_Ref Fraction_Field(const Vec3& t, std::string& store) {
    // The returned reference looks into store, so that string has to live until the line is
    // written, and a second call with the same string replaces the first text.
    const std::string fraction = detail::Translation_Text(t);
    store = "  " + Padded(fraction, 40);
    return Sized_Text(std::string_view(store), 42);
}

// The operators R+1..2R of a group centric at the origin, two to a line of 80 columns, at
// most twelve lines.
void Write_Inversion_Operators(int unit, const SpaceGroup_Record& group, int reduced) {
    // Odd operator numbers go to the left column, even ones to the right, and an even number
    // closes the line. With reduced = 4, operators 5 and 6 share the first line and 7 and 8 the
    // second; with reduced = 3, operator 4 stands alone on the right of the first line.
    std::vector<std::string> lines(12, std::string(80, ' '));
    std::size_t current = 0;
    for (int q = reduced + 1; q <= 2 * reduced && q <= group.Operator_Texts.size(); ++q) {
        if (current >= lines.size()) break;
        const std::string entry = Format_Text("(a,i2,a)", " => SYMM(", q, "): ") +
                                  std::string(Trimmed(group.Operator_Texts(q)));
        if (q % 2 == 1) {
            lines[current].replace(0, 34, Padded(entry, 34));
        } else {
            lines[current].replace(35, 35, Padded(entry, 35));
            ++current;
        }
    }
    // After an even last operator current is already on the next line, so a blank line ends the
    // table unless all twelve are filled.
    const std::size_t last = std::min(current + 1, lines.size());
    for (std::size_t l = 0; l < last; ++l) Write_Line(unit, lines[l]);
}

// The centring translations of a group, the origin alone when it has none.
std::vector<Vec3> Centring_List(const SpaceGroup_Record& group) {
    // The smaller count keeps the loop inside the stored vectors. The zero vector as fallback
    // leaves one entry in the list, so the callers still scan the untranslated images.
    std::vector<Vec3> list;
    const int n = std::min(group.Num_Lattice_Points, group.Centring_Vectors.size());
    for (int k = 1; k <= n; ++k) list.push_back(group.Centring_Vectors(k));
    if (list.empty()) list.push_back(Vec3{});
    return list;
}

// The operators of the plain listings: those of one block of the record, before the copies
// for the centring translations, which the search adds itself. For a group centric at the
// origin these are the reduced operators and their products with the inversion; for one centric
// elsewhere the record's reduced operators leave out the images under the centre, which are
// needed all the same.
int Listing_Operators(const SpaceGroup_Record& group) {
    // With multiplicity 192 and 4 lattice points the block is 48 operators. The divisor is held at
    // 1 or more for a record without lattice points, and the clamp keeps the loops inside the
    // stored operators.
    const int block = group.Multiplicity / std::max(group.Num_Lattice_Points, 1);
    return std::clamp(block, 0, group.Operators.size());
}

void Distance_Header(int unit, float dmax, const std::string& label, const Vec3& x,
                     std::string_view columns, int blank_lines_before) {
    Blank_Lines(unit, 2);
    Write_Line(unit, detail::Rule_67);
    Write_Formatted(unit, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax,
                    "  to atom: ", label, x);
    Write_Line(unit, detail::Rule_67);
    Blank_Lines(unit, blank_lines_before);
    Write_Line(unit, columns);
    Blank_Lines(unit, 2);
}

}  // namespace

// Neighbours of atom i are numbered in the order found: by atom j, then operator k, then image. A
// neighbour's slot is its index in positions plus one, and the angle part relies on that to pair a
// stored distance with its coordinates.
void Print_Distances_Angles(float dmax, float dangl, const Cell_Type& cell,
                            const SpaceGroup_Record& space_group, const Atom_List_Record& atoms,
                            std::optional<int> unit) {
    // Needed before the allocation: the flag is read right after it, and one left set by an
    // earlier call would end this one.
    Clear_Geometry_Error();
    if (atoms.Atom_Count > atoms.Atoms.size()) {
        Set_Geometry_Error(" => The atom list counts more atoms than it holds");
        return;
    }
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, space_group.Multiplicity, dmax, slots);
    if (Geometry_Error) return;
    Coordination_Record& c = Coordination_Arrays;
    const bool listing = unit && *unit > 0;
    const int lu = listing ? *unit : 0;
    const Vec3 h = detail::Plane_Spacings(cell);
    const int ops = Listing_Operators(space_group);
    const std::vector<Vec3> centring = Centring_List(space_group);
    if (listing && space_group.Centring == 2) {
        Write_Line(lu, "");
        Write_Line(lu, " => Symmetry operators combined with inversion centre:");
        Write_Inversion_Operators(lu, space_group, space_group.Num_Reduced_Ops);
    }
    std::vector<Vec3> kept, positions;
    std::string field;
    for (int i = 1; i <= std::max(atoms.Atom_Count, 0); ++i) {
        const Vec3 x = atoms.Atoms(i).Position;
        const std::string li = detail::Label5(atoms.Atoms(i).Label);
        if (listing)
            Distance_Header(lu, dmax, li, x,
                            " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext"
                            "  (tx,ty,tz)     Sym. op.",
                            4);
        // The count stays 0 until the scan of this atom has ended, so the return on overflow
        // leaves no partial neighbour list counted.
        c.Neighbour_Count(i) = 0;
        positions.clear();
        bool full = false;
        for (int j = 1; j <= atoms.Atom_Count && !full; ++j) {
            // Starting with x drops an image on the centre itself. The list begins anew for each
            // j, so an atom on a special position, reached by several operators, counts once,
            // while two different atoms sharing a site both count.
            kept.assign(1, x);
            const std::string lj = detail::Label5(atoms.Atoms(j).Label);
            for (int k = 1; k <= ops && !full; ++k) {
                const Vec3 y = Apply_Operator(space_group.Operators(k), atoms.Atoms(j).Position);
                full = !detail::Scan_Images_Centred(
                    x, y, h, dmax, centring, [&](const Vec3& q, const Vec3& t) {
                        // True means go on with the next image, even when this one is skipped;
                        // false ends the scan, which then returns false and sets full.
                        if (detail::Near_Kept(q, kept)) return true;
                        const float d = detail::Separation_Length(cell.Cr_Orth_cel, q, x);
                        if (d > dmax || d < 0.001f) return true;
                        // Tested before the image is stored, so slot stays within 1 to slots; a
                        // neighbour that fills the last slot is still accepted.
                        if (static_cast<int>(positions.size()) >= slots) return false;
                        kept.push_back(q);
                        positions.push_back(q);
                        const int slot = static_cast<int>(positions.size());
                        c.Neighbour_Distance(slot, i) = d;
                        c.Neighbour_Atom(slot, i) = j;
                        c.Neighbour_Operator(slot, i) = k;
                        for (int l = 1; l <= 3; ++l) c.Neighbour_Translation(l, slot, i) = t(l);
                        if (listing)
                            Write_Formatted(lu, "(a,3i4,a,a,a,a,a,f9.4,3x,3f8.4,a,t85,a)", " ", i,
                                            j, k, "  (", li, ")-(", lj, "):", d, q,
                                            Fraction_Field(t, field),
                                            detail::Operator_Text(space_group, k));
                        return true;
                    });
            }
        }
        if (full) {
            Set_Geometry_Error(" => Too many distances around atom: " + li);
            return;
        }
        const int count = static_cast<int>(positions.size());
        c.Neighbour_Count(i) = count;
        // The negated form makes a NaN dangl skip the angles too. The neighbours are already
        // stored at this point.
        if (!(dangl > 0.001f)) continue;
        if (listing) {
            Blank_Lines(lu, 2);
            Write_Line(lu, detail::Rule_55);
            Write_Formatted(lu, "(a,a,3f8.4)", "   -  Angles around atom: ", li, x);
            Write_Line(lu, detail::Rule_55);
            Write_Line(lu, "");
        }
        // m2 starts above m1, so each pair is taken once: four neighbours within dangl give six
        // triangles. The side between the two neighbours is not limited by dangl.
        for (int m1 = 1; m1 <= count; ++m1) {
            const float da = c.Neighbour_Distance(m1, i);
            if (da < 0.001f || da > dangl) continue;
            const Vec3& qa = positions[static_cast<std::size_t>(m1 - 1)];
            for (int m2 = m1 + 1; m2 <= count; ++m2) {
                const float db = c.Neighbour_Distance(m2, i);
                if (db < 0.001f || db > dangl) continue;
                const Vec3& qb = positions[static_cast<std::size_t>(m2 - 1)];
                const float dab = detail::Separation_Length(cell.Cr_Orth_cel, qb, qa);
                // Two neighbours at one place form no triangle.
                if (dab < 0.0001f) continue;
                // Law of cosines, divided through by the two sides that meet at the angle: a1 lies
                // at the central atom, a2 at the second neighbour. With da = db = 2 and dab =
                // 2.8284, a1 is 90 because 1 + 1 - 2 = 0, and a2 is 45.
                const float a1 = Arccos_Deg((da / db + db / da - dab * dab / da / db) * 0.5f);
                const float a2 = Arccos_Deg((dab / db + db / dab - da * da / dab / db) * 0.5f);
                const float a3 = 180.0f - a1 - a2;
                if (!listing) continue;
                const std::string la = detail::Label5(atoms.Atoms(c.Neighbour_Atom(m1, i)).Label);
                const std::string lb = detail::Label5(atoms.Atoms(c.Neighbour_Atom(m2, i)).Label);
                Write_Line(lu, "");
                // Atm-1 is the first neighbour, Atm-2 the central atom and Atm-3 the second
                // neighbour, so d13 is the side between the neighbours.
                Write_Formatted(lu, "(a,f8.4,a,f8.4,a,f8.4)",
                                "     Atm-1   Atm-2   Atm-3            d12 =", da, "  d23 =", db,
                                "   d13 =", dab);
                const char* angle_line = "(a,a,a,a,a,a,a,f8.3)";
                Write_Formatted(lu, angle_line, "    (", la, ")-(", li, ")-(", lb, "):", a1);
                Write_Formatted(lu, angle_line, "    (", li, ")-(", lb, ")-(", la, "):", a2);
                Write_Formatted(lu, angle_line, "    (", li, ")-(", la, ")-(", lb, "):", a3);
                Write_Formatted(lu, "(a,a,a,3f8.4,a,a,a,3f8.4)", "         (", la, ") :", qa, "  (",
                                lb, ") :", qb);
            }
        }
    }
}

// Runs the search of Print_Distances_Angles without storing neighbours, so there is no slot limit
// and the callback returns true for every image. Here k numbers the second atom and u the
// operator.
void Print_Distances_Operators(int unit, float dmax, const Cell_Type& cell,
                               const SpaceGroup_Record& space_group,
                               const Atom_List_Record& atoms) {
    // A count above the stored atoms is cut to them without an error, and a negative one gives no
    // atoms.
    const int n = std::min(std::max(atoms.Atom_Count, 0), atoms.Atoms.size());
    const Vec3 h = detail::Plane_Spacings(cell);
    const int ops = Listing_Operators(space_group);
    const std::vector<Vec3> centring = Centring_List(space_group);
    if (space_group.Centring == 2) {
        Write_Line(unit, " => Symmetry operators combined with inversion centre:");
        Write_Inversion_Operators(unit, space_group, space_group.Num_Reduced_Ops);
    }
    std::vector<Vec3> kept;
    std::string field;
    for (int i = 1; i <= n; ++i) {
        const Vec3 x = atoms.Atoms(i).Position;
        const std::string li = detail::Label5(atoms.Atoms(i).Label);
        Distance_Header(unit, dmax, li, x,
                        " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext"
                        "   y_ext   z_ext",
                        4);
        for (int k = 1; k <= n; ++k) {
            kept.assign(1, x);
            const std::string lk = detail::Label5(atoms.Atoms(k).Label);
            for (int u = 1; u <= ops; ++u) {
                const Vec3 y0 = Apply_Operator(space_group.Operators(u), atoms.Atoms(k).Position);
                detail::Scan_Images_Centred(
                    x, y0, h, dmax, centring, [&](const Vec3& y, const Vec3& t) {
                        if (detail::Near_Kept(y, kept)) return true;
                        const float d = detail::Separation_Length(cell.Cr_Orth_cel, y, x);
                        if (d > dmax || d < 0.001f) return true;
                        kept.push_back(y);
                        Write_Formatted(unit, "(a,3i4,a,a,a,a,a,f10.4,a,t66,3f8.4)", " ", i, k, u,
                                        "   (", li, ")-(", lk, "):", d, Fraction_Field(t, field),
                                        y);
                        return true;
                    });
            }
        }
    }
}

// Sizes are worked out in double, where n x m cannot overflow as an int product would, and
// narrowed after the limit test. For n x m = 4 and dmax = 3.3, q is 3, 0.74048 x 27 rounds to 20,
// and each atom gets 20 slots.
void Allocate_P1_Atom_Set(int n, int m, float dmax, P1_Atom_Set_Record& set) {
    const double atoms = std::max(static_cast<double>(n) * m, 0.0);
    const float q = dmax > 0.0f ? dmax / 1.1f : 0.0f;
    const double cube = std::round(0.74048 * static_cast<double>(q * q * q));
    const double slots = std::max(atoms, cube);
    // Negated so that NaN is refused too, as when no atoms meet an infinite cube (0 times
    // infinity). The set is still unchanged on this return.
    if (!(atoms * std::max(slots, 1.0) * 3.0 <= Max_Set_Elements)) {
        Set_Geometry_Error(" => Too many atoms or neighbour slots asked for the P1 atom set");
        return;
    }
    const int na = static_cast<int>(atoms), ns = static_cast<int>(slots);
    // The count is set even where the arrays keep an earlier size; P1_dist compares the two before
    // its search.
    set.P1_Atom_Count = na;
    if (!set.P1_Label.allocated()) set.P1_Label.resize(na);
    if (!set.P1_Position.allocated()) set.P1_Position.resize(na);
    if (!set.P1_Neighbour_Count.allocated()) set.P1_Neighbour_Count.resize(na);
    if (!set.P1_Neighbour_Atom.allocated()) set.P1_Neighbour_Atom.resize(ns, na);
    if (!set.P1_Neighbour_Distance.allocated()) set.P1_Neighbour_Distance.resize(ns, na);
    if (!set.P1_Neighbour_Translation.allocated()) set.P1_Neighbour_Translation.resize(3, ns, na);
    if (!set.P1_Distance.allocated()) set.P1_Distance.resize(na * ns);
    if (!set.P1_Distance_Pair.allocated()) set.P1_Distance_Pair.resize(na * ns);
}

// Takes the stored positions as they stand, without applying operators. In the search l numbers
// the neighbours of the current atom j, while m numbers the distinct distances over all atoms.
void P1_dist(float dmax, const Cell_Type& cell, const SpaceGroup_Record& group,
             P1_Atom_Set_Record& set, std::optional<int> unit) {
    Clear_Geometry_Error();
    const int n = std::max(set.P1_Atom_Count, 0);
    const int slots = set.P1_Neighbour_Atom.rows();
    // m can reach n x slots, when each neighbour brings a new distance, so both distance lists
    // need that many entries.
    if (n > std::min({set.P1_Label.size(), set.P1_Position.size(), set.P1_Neighbour_Count.size(),
                      set.P1_Neighbour_Atom.cols()}) ||
        set.P1_Distance.size() < n * slots || set.P1_Distance_Pair.size() < n * slots) {
        Set_Geometry_Error(" => The P1 atom set is not allocated for its atom count");
        return;
    }
    const bool listing = unit && *unit > 0;
    const int lu = listing ? *unit : 0;
    const float q = dmax > 0.0f ? dmax / 1.1f : 0.0f;
    // Three times the rounded figure of Allocate_P1_Atom_Set, cut to the slots present: dmax = 3.3
    // gives 60, but a set with 20 slots stops at 20.
    const double limit = 3.0 * std::round(0.74048 * static_cast<double>(q * q * q));
    const int lmax = static_cast<int>(std::min(limit, static_cast<double>(slots)));
    const Vec3 h = detail::Plane_Spacings(cell);
    const std::vector<Vec3> centring = Centring_List(group);
    // Stored row after row: element (j, k) counts the images of atom k around atom j.
    std::vector<int> nm(static_cast<std::size_t>(n) * n, 0);
    int m = 0;
    std::vector<Vec3> kept;
    std::string field;
    for (int j = 1; j <= n; ++j) {
        const Vec3 xj = set.P1_Position(j);
        const std::string labj = Padded(set.P1_Label(j), 6);
        if (listing)
            Distance_Header(lu, dmax, labj, xj,
                            " Orig. extr.                    Distance     tx   ty   tz       x_ext"
                            "   y_ext   z_ext",
                            4);
        int l = 0;
        bool full = false;
        for (int k = 1; k <= n && !full; ++k) {
            kept.assign(1, xj);
            const std::string labk = Padded(set.P1_Label(k), 6);
            full = !detail::Scan_Images_Centred(
                xj, set.P1_Position(k), h, dmax, centring, [&](const Vec3& y, const Vec3& t) {
                    if (detail::Near_Kept(y, kept)) return true;
                    const float d = detail::Separation_Length(cell.Cr_Orth_cel, y, xj);
                    if (d > dmax || d < 0.001f) return true;
                    kept.push_back(y);
                    if (listing)
                        Write_Formatted(lu, "(a,2i4,a,a,a,a,a,f10.4,a,t62,3f8.4)", " ", j, k,
                                        "   (", labj, ")-(", labk, "):", d,
                                        Fraction_Field(t, field), y);
                    ++nm[static_cast<std::size_t>((j - 1) * n + k - 1)];
                    // The neighbour past the limit, the 21st for lmax = 20, is already listed and
                    // counted in nm but is not stored. The return that follows leaves
                    // P1_Neighbour_Count(j) and P1_Distance_Count as they were.
                    if (++l > lmax) return false;
                    set.P1_Neighbour_Atom(l, j) = k;
                    set.P1_Neighbour_Distance(l, j) = d;
                    for (int s = 1; s <= 3; ++s) set.P1_Neighbour_Translation(s, l, j) = t(s);
                    // A distance is known when an earlier entry lies within 0.001 and its key
                    // matches the label pair; the first value met stays. After 2.0000 for a pair,
                    // 2.0004 adds nothing and 2.0020 opens a new entry.
                    bool known = false;
                    for (int e = 1; e <= m && !known; ++e)
                        known = std::abs(d - set.P1_Distance(e)) <= 0.001f &&
                                Match_Label_Pair(labj, labk, set.P1_Distance_Pair(e));
                    if (!known) {
                        ++m;
                        set.P1_Distance(m) = d;
                        set.P1_Distance_Pair(m) = Make_Label_Pair(labj, labk);
                    }
                    return true;
                });
        }
        if (full) {
            Set_Geometry_Error("Too many connected atoms! in sub. P1_dist");
            return;
        }
        set.P1_Neighbour_Count(j) = l;
    }
    set.P1_Distance_Count = m;
    if (!listing) return;
    Blank_Lines(lu, 2);
    for (const char* line :
         {" -------------------", " Neighbouring matrix", " -------------------"})
        Write_Line(lu, line);
    Write_Line(lu, "");
    // Five blanks match the start of each row, a three-column number and two blanks, so counts
    // stand under their atom number.
    std::string header = "     ";
    for (int k = 1; k <= n; ++k) header += Format_Text("(i3)", k);
    Write_Line(lu, header);
    Write_Line(lu, "");
    for (int j = 1; j <= n; ++j) {
        std::string row = Format_Text("(i3,a)", j, "  ");
        for (int k = 1; k <= n; ++k)
            row += Format_Text("(i3)", nm[static_cast<std::size_t>((j - 1) * n + k - 1)]);
        Write_Line(lu, row);
    }
    Write_Line(lu, "");
}

}  // namespace quarnel
