#pragma once
// Independent truths for the site-symmetry constraints: the space of shifts (or of displacement
// tensors) that every rotation of a site stabiliser leaves unchanged, from plain linear algebra
// on the rotation matrices; and the special positions of a few space groups.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_record.h"

namespace constraints_test {

// Rank of a matrix given by its rows (Gaussian elimination with partial pivoting).
inline int Rank(std::vector<std::vector<double>> rows) {
    if (rows.empty()) return 0;
    const std::size_t cols = rows[0].size();
    int rank = 0;
    for (std::size_t c = 0; c < cols && rank < static_cast<int>(rows.size()); ++c) {
        std::size_t best = rank;
        for (std::size_t r = rank; r < rows.size(); ++r)
            if (std::fabs(rows[r][c]) > std::fabs(rows[best][c])) best = r;
        if (std::fabs(rows[best][c]) < 1.0e-9) continue;
        std::swap(rows[best], rows[rank]);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (static_cast<int>(r) == rank) continue;
            const double f = rows[r][c] / rows[rank][c];
            for (std::size_t k = 0; k < cols; ++k) rows[r][k] -= f * rows[rank][k];
        }
        ++rank;
    }
    return rank;
}

// The rotations of the stabiliser of x (identity excluded).
inline std::vector<quarnel::IMat3> Site_Rotations(const quarnel::SpaceGroup_Record& spg,
                                                  const quarnel::Vec3& x) {
    int order = 0;
    quarnel::Array<int, 1> ops(48);
    quarnel::Array<quarnel::Vec3, 1> latt(48);
    quarnel::Find_Site_Stabilizer(x, spg, order, ops, latt);
    std::vector<quarnel::IMat3> rotations;
    for (int k = 2; k <= order; ++k) rotations.push_back(spg.Operators(ops(k)).Rotation);
    return rotations;
}

// Dimension of the shifts d with R d = d for every rotation.
inline int Invariant_Shift_Dimension(const std::vector<quarnel::IMat3>& rotations) {
    std::vector<std::vector<double>> rows;
    for (const auto& r : rotations)
        for (int i = 1; i <= 3; ++i) {
            std::vector<double> row(3);
            for (int j = 1; j <= 3; ++j) row[j - 1] = r(i, j) - (i == j ? 1.0 : 0.0);
            rows.push_back(row);
        }
    return 3 - Rank(rows);
}

// The six components (B11, B22, B33, B12, B13, B23) as a symmetric matrix, and back.
inline double Tensor_Element(const double b[6], int i, int j) {
    if (i == j) return b[i - 1];
    const int lo = std::min(i, j), hi = std::max(i, j);
    return lo == 1 ? b[hi == 2 ? 3 : 4] : b[5];
}

// R B R^T on the six components.
inline void Rotate_Tensor(const quarnel::IMat3& r, const double b[6], double out[6]) {
    const int index[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int e = 0; e < 6; ++e) {
        const int i = index[e][0], j = index[e][1];
        double s = 0.0;
        for (int p = 1; p <= 3; ++p)
            for (int q = 1; q <= 3; ++q) s += r(i, p) * Tensor_Element(b, p, q) * r(j, q);
        out[e] = s;
    }
}

// Dimension of the symmetric tensors with R B R^T = B for every rotation.
inline int Invariant_Tensor_Dimension(const std::vector<quarnel::IMat3>& rotations) {
    std::vector<std::vector<double>> rows;
    for (const auto& r : rotations) {
        std::vector<std::vector<double>> columns;
        for (int e = 0; e < 6; ++e) {
            double unit[6] = {0, 0, 0, 0, 0, 0}, image[6];
            unit[e] = 1.0;
            Rotate_Tensor(r, unit, image);
            columns.emplace_back(image, image + 6);
        }
        for (int p = 0; p < 6; ++p) {
            std::vector<double> row(6);
            for (int e = 0; e < 6; ++e) row[e] = columns[e][p] - (p == e ? 1.0 : 0.0);
            rows.push_back(row);
        }
    }
    return 6 - Rank(rows);
}

struct Group_Sites {
    const char* symbol;
    std::vector<quarnel::Vec3> sites;  // one point of each special Wyckoff position
};

// One representative of each special position, with general values of the free parameters.
inline std::vector<Group_Sites> Special_Positions() {
    const float x = 0.13f, y = 0.27f, z = 0.36f;
    using V = quarnel::Vec3;
    return {
        {"P 4/m m m",
         {V{{0, 0, 0}},       V{{0, 0, 0.5f}}, V{{0.5f, 0.5f, 0}}, V{{0.5f, 0.5f, 0.5f}},
          V{{0, 0.5f, 0.5f}}, V{{0, 0.5f, 0}}, V{{0, 0, z}},       V{{0.5f, 0.5f, z}},
          V{{0, 0.5f, z}},    V{{x, x, 0}},    V{{x, x, 0.5f}},    V{{x, 0, 0}},
          V{{x, 0, 0.5f}},    V{{x, 0.5f, 0}}, V{{x, 0.5f, 0.5f}}, V{{x, y, 0}},
          V{{x, y, 0.5f}},    V{{x, x, z}},    V{{x, 0, z}},       V{{x, 0.5f, z}}}},
        {"R -3 m",
         {V{{0, 0, 0}}, V{{0, 0, 0.5f}}, V{{0, 0, z}}, V{{0.5f, 0, 0.5f}}, V{{0.5f, 0, 0}},
          V{{x, 0, 0}}, V{{x, 0, 0.5f}}, V{{x, -x, z}}}},
        {"F m -3 m",
         {V{{0, 0, 0}}, V{{0.5f, 0.5f, 0.5f}}, V{{0.25f, 0.25f, 0.25f}}, V{{0, 0.25f, 0.25f}},
          V{{x, 0, 0}}, V{{x, x, x}}, V{{x, 0.25f, 0.25f}}, V{{0, y, y}}, V{{0.5f, y, y}},
          V{{0, y, z}}, V{{x, x, z}}}},
        {"P 63/m m c",
         {V{{0, 0, 0}}, V{{0, 0, 0.25f}}, V{{1.0f / 3, 2.0f / 3, 0.25f}},
          V{{1.0f / 3, 2.0f / 3, 0.75f}}, V{{0, 0, z}}, V{{1.0f / 3, 2.0f / 3, z}}, V{{0.5f, 0, 0}},
          V{{x, 2 * x, 0.25f}}, V{{x, 0, 0}}, V{{x, y, 0.25f}}, V{{x, 2 * x, z}}}},
    };
}

// Every point of the orbit of each special position of the group (centring copies dropped),
// so that the constraints meet the symmetry elements of every orientation.
inline std::vector<quarnel::Vec3> Special_Points(const quarnel::SpaceGroup_Record& spg,
                                                 const std::vector<quarnel::Vec3>& sites) {
    std::vector<quarnel::Vec3> points;
    quarnel::Array<quarnel::Vec3, 1> orbit;
    for (const auto& s : sites) {
        int mult = 0;
        quarnel::Generate_Orbit(s, spg, mult, orbit, nullptr, true);
        for (int k = 1; k <= mult; ++k) points.push_back(orbit(k));
    }
    return points;
}

inline std::string Point_Text(const quarnel::Vec3& x) {
    return std::to_string(x(1)) + "," + std::to_string(x(2)) + "," + std::to_string(x(3));
}

}  // namespace constraints_test
