#include "geometry/geometry_coordination.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/geometry_core.h"
#include "geometry/geometry_labels.h"
#include "geometry/geometry_search.h"
#include "symmetry/symmetry_algebra.h"

namespace quarnel {

namespace {

// Element counts beyond which the record is refused rather than requested from the allocator.
constexpr double Max_Coordination_Elements = 2.0e8;

// The search of the fills: the images of every atom under every operator are formed once per
// call, as they do not depend on the central atom.
class Neighbour_Search {
  public:
    Neighbour_Search(float dmax, const Cell_Type& cell, const SpaceGroup_Record& group,
                     const Atom_List_Record& atoms)
        : dmax_(dmax), orth_(cell.Cr_Orth_cel), h_(detail::Plane_Spacings(cell)), atoms_(atoms) {
        ops_ = std::min(group.Multiplicity, group.Operators.size());
        images_.reserve(static_cast<std::size_t>(atoms.Atom_Count) * std::max(ops_, 0));
        for (int j = 1; j <= atoms.Atom_Count; ++j)
            for (int op = 1; op <= ops_; ++op)
                images_.push_back(Apply_Operator(group.Operators(op), atoms.Atoms(j).Position));
    }

    // The neighbours of central atom i into its slots; false, with the error raised and the
    // atom holding none, when they do not fit.
    bool Run(int i) {
        const Vec3 x = atoms_.Atoms(i).Position;
        int count = 0;
        for (int j = 1; j <= atoms_.Atom_Count; ++j)
            if (!Search_Partner(i, x, j, count)) return Overflow(i);
        Coordination_Arrays.Neighbour_Count(i) = count;
        return true;
    }

    // The neighbours of atom c after atom m alone has moved: its slots of the other atoms are
    // what a new search would give again, so they stay, and those of m are searched anew in
    // their place of the order (by neighbour atom).
    bool Run_Partner(int c, int m) {
        Coordination_Record& rec = Coordination_Arrays;
        kept_slots_.clear();
        for (int k = 1; k <= rec.Neighbour_Count(c); ++k) {
            if (rec.Neighbour_Atom(k, c) == m) continue;
            Slot s{rec.Neighbour_Atom(k, c),
                   rec.Neighbour_Operator(k, c),
                   rec.Neighbour_Distance(k, c),
                   {}};
            for (int l = 1; l <= 3; ++l) s.t(l) = rec.Neighbour_Translation(l, k, c);
            kept_slots_.push_back(s);
        }
        int count = 0;
        std::size_t next = 0;
        for (; next < kept_slots_.size() && kept_slots_[next].atom < m; ++next)
            if (!Store(c, count, kept_slots_[next])) return Overflow(c);
        if (!Search_Partner(c, atoms_.Atoms(c).Position, m, count)) return Overflow(c);
        for (; next < kept_slots_.size(); ++next)
            if (!Store(c, count, kept_slots_[next])) return Overflow(c);
        rec.Neighbour_Count(c) = count;
        return true;
    }

  private:
    struct Slot {
        int atom, op;
        float d;
        Vec3 t;
    };

    // Slot count + 1 of atom i; false when the atom has no slot left.
    bool Store(int i, int& count, const Slot& s) {
        Coordination_Record& c = Coordination_Arrays;
        if (++count > c.Max_Coordination) return false;
        c.Neighbour_Distance(count, i) = s.d;
        c.Neighbour_Atom(count, i) = s.atom;
        c.Neighbour_Operator(count, i) = s.op;
        for (int k = 1; k <= 3; ++k) c.Neighbour_Translation(k, count, i) = s.t(k);
        return true;
    }

    // Appends the images of atom j around x (atom i) to the slots of i; false when full.
    bool Search_Partner(int i, const Vec3& x, int j, int& count) {
        kept_.assign(1, x);
        for (int op = 1; op <= ops_; ++op) {
            const Vec3& y = images_[static_cast<std::size_t>((j - 1) * ops_ + op - 1)];
            const bool room =
                detail::Scan_Images(x, y, h_, dmax_, [&](const Vec3& q, const Vec3& t) {
                    if (detail::Near_Kept(q, kept_)) return true;
                    const float d = detail::Separation_Length(orth_, q, x);
                    if (d > dmax_ || d < 0.001f) return true;
                    kept_.push_back(q);
                    return Store(i, count, Slot{j, op, d, t});
                });
            if (!room) return false;
        }
        return true;
    }

    bool Overflow(int i) {
        Coordination_Arrays.Neighbour_Count(i) = 0;
        Set_Geometry_Error(" => Too many distances around atom: " +
                           detail::Label5(atoms_.Atoms(i).Label));
        return false;
    }

    float dmax_;
    Mat3 orth_;
    Vec3 h_;
    int ops_ = 0;
    const Atom_List_Record& atoms_;
    std::vector<Vec3> images_;
    std::vector<Vec3> kept_;
    std::vector<Slot> kept_slots_;
};

// Whether the record and the list fit each other; raises the error when not.
bool Record_Fits(const Atom_List_Record& atoms) {
    const Coordination_Record& c = Coordination_Arrays;
    if (atoms.Atom_Count >= 0 && atoms.Atom_Count <= atoms.Atoms.size() &&
        c.Atom_Count == atoms.Atom_Count)
        return true;
    Set_Geometry_Error(" => Coordination arrays not allocated for this atom list");
    return false;
}

}  // namespace

void Allocate_Coordination_Arrays(const Atom_List_Record& atoms, int multiplicity, float dmax,
                                  int& max_coordination) {
    Free_Coordination_Arrays();
    max_coordination = 0;
    const int n = std::max(atoms.Atom_Count, 0);
    const float q = dmax > 0.0f ? dmax / 0.4f : 0.0f;
    const double cube = static_cast<double>(q * q * q);
    const double m = std::max(static_cast<double>(n) * std::max(multiplicity, 0), std::trunc(cube));
    if (!(m * std::max(n, 1) <= Max_Coordination_Elements)) {
        Set_Geometry_Error(" => Too many neighbour slots asked for the coordination arrays");
        return;
    }
    const int slots = static_cast<int>(m);
    Coordination_Record& c = Coordination_Arrays;
    c.Atom_Count = n;
    c.Max_Coordination = slots;
    c.Neighbour_Count.resize(n);
    c.Neighbour_Atom.resize(slots, n);
    c.Neighbour_Operator.resize(slots, n);
    c.Neighbour_Distance.resize(slots, n);
    c.Neighbour_Distance_Sigma.resize(slots, n);
    c.Neighbour_Translation.resize(3, slots, n);
    max_coordination = slots;
}

void Fill_Coordination_Arrays(int /*max_coordination*/, float dmax, const Cell_Type& cell,
                              const SpaceGroup_Record& space_group, const Atom_List_Record& atoms) {
    if (!Record_Fits(atoms)) return;
    Neighbour_Search search(dmax, cell, space_group, atoms);
    for (int i = 1; i <= atoms.Atom_Count; ++i)
        if (!search.Run(i)) return;
}

void Fill_Coordination_Partial(int moved, int /*max_coordination*/, float dmax,
                               const Cell_Type& cell, const SpaceGroup_Record& space_group,
                               const Atom_List_Record& atoms) {
    if (!Record_Fits(atoms)) return;
    const int n = atoms.Atom_Count;
    if (moved < 1 || moved > n) {
        Set_Geometry_Error(" => Moved atom outside the atom list in Fill_Coordination_Partial");
        return;
    }
    const Coordination_Record& c = Coordination_Arrays;
    std::vector<char> flagged(static_cast<std::size_t>(n) + 1, 0);
    flagged[moved] = 1;
    for (int k = 1; k <= c.Neighbour_Count(moved); ++k) flagged[c.Neighbour_Atom(k, moved)] = 1;
    Neighbour_Search search(dmax, cell, space_group, atoms);
    if (!search.Run(moved)) return;
    flagged[moved] = 0;
    for (int k = 1; k <= c.Neighbour_Count(moved); ++k) flagged[c.Neighbour_Atom(k, moved)] = 1;
    for (int a = 1; a <= n; ++a)
        if (flagged[a] && !(a == moved ? search.Run(a) : search.Run_Partner(a, moved))) return;
}

void Free_Coordination_Arrays() {
    Coordination_Arrays = Coordination_Record{};
}

}  // namespace quarnel
