// Test helper: whole space groups as sets of operators modulo lattice translations of whole
// cells, built by plain group arithmetic in 1/24 of the cell edges, so that the reduced lists of
// the Hall reader and the generator routine can be checked against closures computed here.
#pragma once

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "support/op_triplets.h"

namespace hall_test {

using tables_test::Op;
using Group = std::set<Op>;

using tables_test::Closure;
using tables_test::Identity;

inline Op Translation_24(int a, int b, int c) {
    Op op = Identity();
    op.t = {a, b, c};
    tables_test::Reduce(op);
    return op;
}

// The operator of a rotation and a translation in cell fractions; nullopt when the translation
// is no multiple of 1/24.
inline std::optional<Op> From_Matrix(const quarnel::IMat3& r, const quarnel::Vec3& t) {
    Op op;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) op.w[3 * i + j] = r(i + 1, j + 1);
        const double x = 24.0 * t(i + 1);
        if (std::abs(x - std::round(x)) > 1e-3) return std::nullopt;
        op.t[i] = static_cast<int>(std::lround(x));
    }
    tables_test::Reduce(op);
    return op;
}

// Centring translations of a conventional lattice letter, in 1/24, origin included.
inline std::vector<Op> Centring_24(char letter) {
    switch (letter) {
        case 'P':
            return {Identity()};
        case 'A':
            return {Identity(), Translation_24(0, 12, 12)};
        case 'B':
            return {Identity(), Translation_24(12, 0, 12)};
        case 'C':
            return {Identity(), Translation_24(12, 12, 0)};
        case 'I':
            return {Identity(), Translation_24(12, 12, 12)};
        case 'R':
            return {Identity(), Translation_24(16, 8, 8), Translation_24(8, 16, 16)};
        case 'F':
            return {Identity(), Translation_24(0, 12, 12), Translation_24(12, 0, 12),
                    Translation_24(12, 12, 0)};
        default:
            return {};
    }
}

// Every operator of a group given by its reduced list, its centre of symmetry (when
// Centric_Code is not 1) and its centring translations. Nullopt when a translation is no
// multiple of 1/24.
inline std::optional<Group> Whole_Group(int n, const quarnel::Array<quarnel::IMat3, 1>& rot,
                                        const quarnel::Array<quarnel::Vec3, 1>& tr,
                                        int centric_code, const quarnel::Vec3& centre,
                                        const std::vector<Op>& centring) {
    std::vector<Op> reduced;
    for (int k = 1; k <= n; ++k) {
        std::optional<Op> op = From_Matrix(rot(k), tr(k));
        if (!op) return std::nullopt;
        reduced.push_back(*op);
    }
    if (centric_code != 1) {
        quarnel::Vec3 t;
        for (int i = 1; i <= 3; ++i) t(i) = 2.0f * centre(i);
        const quarnel::IMat3 minus_identity =
            quarnel::IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
        std::optional<Op> inversion = From_Matrix(minus_identity, t);
        if (!inversion) return std::nullopt;
        const std::size_t half = reduced.size();
        for (std::size_t k = 0; k < half; ++k)
            reduced.push_back(tables_test::Product(*inversion, reduced[k]));
    }
    Group g;
    for (const Op& c : centring)
        for (const Op& op : reduced) g.insert(tables_test::Product(c, op));
    return g;
}

inline bool Is_Closed(const Group& g) {
    for (const Op& a : g)
        for (const Op& b : g)
            if (!g.contains(tables_test::Product(a, b))) return false;
    return true;
}

inline bool Has_Inversion(const Group& g) {
    for (const Op& a : g)
        if (a.w == std::array<int, 9>{-1, 0, 0, 0, -1, 0, 0, 0, -1}) return true;
    return false;
}

// The operator texts of a generator list, separated by ";".
inline std::optional<std::vector<Op>> Parse_Generators(std::string_view text) {
    std::vector<Op> ops;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        std::optional<Op> op = tables_test::Parse_Triplet(text.substr(start, end - start));
        if (!op) return std::nullopt;
        ops.push_back(*op);
        start = end + 1;
    }
    return ops;
}

// Order of a point group by its symbol.
inline int Point_Group_Order(std::string_view name) {
    struct Entry {
        std::string_view name;
        int order;
    };
    static const Entry orders[] = {
        {"1", 1},    {"-1", 2},    {"2", 2},     {"m", 2},      {"2/m", 4},  {"222", 4},
        {"mm2", 4},  {"m2m", 4},   {"2mm", 4},   {"mmm", 8},    {"4", 4},    {"-4", 4},
        {"4/m", 8},  {"422", 8},   {"4mm", 8},   {"-42m", 8},   {"-4m2", 8}, {"4/mmm", 16},
        {"3", 3},    {"-3", 6},    {"32", 6},    {"3m", 6},     {"-3m", 12}, {"312", 6},
        {"31m", 6},  {"-31m", 12}, {"6", 6},     {"-6", 6},     {"6/m", 12}, {"622", 12},
        {"6mm", 12}, {"-62m", 12}, {"-6m2", 12}, {"6/mmm", 24}, {"23", 12},  {"m-3", 24},
        {"432", 24}, {"-43m", 24}, {"m-3m", 48},
    };
    for (const Entry& e : orders)
        if (e.name == name) return e.order;
    return 0;
}

inline bool Is_Centric_Point_Group(std::string_view name) {
    static const std::string_view centric[] = {"-1",  "2/m",  "mmm", "4/m",   "4/mmm", "-3",
                                               "-3m", "-31m", "6/m", "6/mmm", "m-3",   "m-3m"};
    for (std::string_view c : centric)
        if (c == name) return true;
    return false;
}

// Crystal system 1 (triclinic) to 7 (cubic) of a point-group number 1 to 39.
inline int Crystal_System_Of_Point_Group(int number) {
    if (number <= 2) return 1;
    if (number <= 5) return 2;
    if (number <= 10) return 3;
    if (number <= 18) return 4;
    if (number <= 26) return 5;
    if (number <= 34) return 6;
    return 7;
}

}  // namespace hall_test
