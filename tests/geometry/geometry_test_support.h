// Helpers of the geometry tests: cells, groups and atom lists from plain numbers, and the
// neighbours of an atom found by brute force in double precision (every operator, lattice
// translations -3..3, the metric tensor from the cell parameters), independent of the search
// under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "geometry/geometry_coordination.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"

namespace geometry_test {

using namespace quarnel;

struct Params {
    double a, b, c, alpha, beta, gamma;
};

// Opens the unit on the file for writing, replacing it; the unit's status.
inline int Open_For_Writing(int unit, const std::string& path) {
    runtime::Open_Options write;
    write.status = runtime::File_Status::Replace;
    write.action = runtime::File_Action::Write;
    return runtime::Open_Unit(unit, path, write);
}

inline Cell_Type Make_Cell(const Params& p, const char* letter = "C", Vec3 s_len = {},
                           Vec3 s_ang = {}) {
    Cell_Type cell;
    Setup_Cell_Metrics({{float(p.a), float(p.b), float(p.c)}},
                       {{float(p.alpha), float(p.beta), float(p.gamma)}}, cell, letter, s_len,
                       s_ang);
    EXPECT_FALSE(Metrics_Error) << Metrics_Error_Text;
    return cell;
}

inline SpaceGroup_Record Make_Group(const char* symbol) {
    SpaceGroup_Record g;
    Clear_Symmetry_Error();
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(Symmetry_Error) << symbol << ": " << Symmetry_Error_Text;
    return g;
}

struct Site {
    const char* label;
    double x, y, z;
    double sx = 0, sy = 0, sz = 0;
};

inline Atom_List_Record Make_Atoms(const std::vector<Site>& sites) {
    Atom_List_Record atoms;
    Allocate_Atom_List(static_cast<int>(sites.size()), atoms);
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const Site& s = sites[static_cast<std::size_t>(i - 1)];
        atoms.Atoms(i).Label = s.label;
        atoms.Atoms(i).Position = {{float(s.x), float(s.y), float(s.z)}};
        atoms.Atoms(i).Position_Std = {{float(s.sx), float(s.sy), float(s.sz)}};
    }
    return atoms;
}

// Metric tensor of the parameters in double precision.
inline void Metric(const Params& p, double g[3][3]) {
    constexpr double rad = std::numbers::pi / 180.0;
    const double l[3] = {p.a, p.b, p.c};
    const double cs[3][3] = {{1, std::cos(p.gamma * rad), std::cos(p.beta * rad)},
                             {std::cos(p.gamma * rad), 1, std::cos(p.alpha * rad)},
                             {std::cos(p.beta * rad), std::cos(p.alpha * rad), 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = l[i] * l[j] * cs[i][j];
}

inline double Distance(const Params& p, const double d[3]) {
    double g[3][3];
    Metric(p, g);
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += d[i] * g[i][j] * d[j];
    return std::sqrt(s);
}

struct Found {
    int atom;
    double pos[3];
    double d;
};

// Every image of every atom within [0.001, dmax] of atom i, images of one atom within 0.001
// (sum of the absolute fractional differences) of the centre or of one another counted once.
inline std::vector<Found> Brute_Neighbours(const Params& p, const SpaceGroup_Record& g,
                                           const Atom_List_Record& atoms, int i, double dmax) {
    std::vector<Found> out;
    const Vec3& xi = atoms.Atoms(i).Position;
    for (int j = 1; j <= atoms.Atom_Count; ++j) {
        std::vector<std::array<double, 3>> kept{{xi(1), xi(2), xi(3)}};
        const Vec3& xj = atoms.Atoms(j).Position;
        for (int op = 1; op <= g.Multiplicity; ++op) {
            const Sym_Operator_Record& o = g.Operators(op);
            double y[3];
            for (int r = 1; r <= 3; ++r)
                y[r - 1] = o.Rotation(r, 1) * double(xj(1)) + o.Rotation(r, 2) * double(xj(2)) +
                           o.Rotation(r, 3) * double(xj(3)) + double(o.Translation(r));
            for (int ta = -3; ta <= 3; ++ta)
                for (int tb = -3; tb <= 3; ++tb)
                    for (int tc = -3; tc <= 3; ++tc) {
                        const std::array<double, 3> q{y[0] + ta, y[1] + tb, y[2] + tc};
                        bool seen = false;
                        for (const auto& e : kept)
                            seen = seen || std::abs(q[0] - e[0]) + std::abs(q[1] - e[1]) +
                                                   std::abs(q[2] - e[2]) <=
                                               0.001;
                        if (seen) continue;
                        const double dx[3] = {q[0] - xi(1), q[1] - xi(2), q[2] - xi(3)};
                        const double d = Distance(p, dx);
                        if (d < 0.001 || d > dmax) continue;
                        kept.push_back(q);
                        out.push_back({j, {q[0], q[1], q[2]}, d});
                    }
        }
    }
    return out;
}

// The neighbours of atom i held in the coordination arrays, each position rebuilt from its
// operator and translation.
inline std::vector<Found> Stored_Neighbours(const SpaceGroup_Record& g,
                                            const Atom_List_Record& atoms, int i) {
    const Coordination_Record& c = Coordination_Arrays;
    std::vector<Found> out;
    for (int k = 1; k <= c.Neighbour_Count(i); ++k) {
        const int j = c.Neighbour_Atom(k, i);
        const Vec3 y =
            Apply_Operator(g.Operators(c.Neighbour_Operator(k, i)), atoms.Atoms(j).Position);
        Found f{j, {}, c.Neighbour_Distance(k, i)};
        for (int r = 0; r < 3; ++r) f.pos[r] = y(r + 1) + c.Neighbour_Translation(r + 1, k, i);
        out.push_back(f);
    }
    return out;
}

// Whether the two neighbour sets are the same: one-to-one by atom and position (1e-4) with
// equal distances (1e-4 angstrom).
inline void Expect_Same_Neighbours(const std::vector<Found>& code, const std::vector<Found>& ref,
                                   const std::string& where) {
    ASSERT_EQ(code.size(), ref.size()) << where;
    std::vector<bool> used(ref.size(), false);
    for (const Found& f : code) {
        bool matched = false;
        for (std::size_t r = 0; r < ref.size() && !matched; ++r) {
            if (used[r] || ref[r].atom != f.atom) continue;
            const double s = std::abs(ref[r].pos[0] - f.pos[0]) +
                             std::abs(ref[r].pos[1] - f.pos[1]) +
                             std::abs(ref[r].pos[2] - f.pos[2]);
            if (s < 1.0e-4 && std::abs(ref[r].d - f.d) < 1.0e-4) matched = used[r] = true;
        }
        EXPECT_TRUE(matched) << where << ": atom " << f.atom << " at " << f.pos[0] << ", "
                             << f.pos[1] << ", " << f.pos[2] << " d " << f.d;
    }
}

// The sorted distances of a neighbour list.
inline std::vector<double> Distances(const std::vector<Found>& list) {
    std::vector<double> d;
    for (const Found& f : list) d.push_back(f.d);
    std::sort(d.begin(), d.end());
    return d;
}

}  // namespace geometry_test
