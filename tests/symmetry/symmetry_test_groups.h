// Test helper: the full operator list of a tabulated space group, closed from the generators of
// the International Tables generator list with exact arithmetic in twenty-fourths, as a
// SpaceGroup_Record with Number, Multiplicity, Operators and Operator_Texts filled.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace quarnel::symmetry_test {

// An operator with its translation in twenty-fourths, 0 to 23.
struct Op24 {
    std::array<int, 9> r{};  // column-major, as IMat3
    std::array<int, 3> t{};
    // Compares the rotation first, then the translation. This order lets operators be kept in a
    // std::set, and equality is exact because the members are integers.
    friend auto operator<=>(const Op24&, const Op24&) = default;
};

inline Op24 To_Op24(const IMat3& rotation, const Vec3& translation) {
    Op24 op;
    for (int k = 0; k < 9; ++k) op.r[k] = rotation.m[k];
    for (int i = 0; i < 3; ++i) {
        // Rounding brings a float such as 1/3 to exactly 8. The double remainder folds negative
        // values into the range: -1/4 gives -6, then 18.
        const long n = std::lround(24.0 * translation.v[i]);
        op.t[i] = static_cast<int>(((n % 24) + 24) % 24);
    }
    return op;
}

inline Op24 To_Op24(const Sym_Operator_Record& op) {
    return To_Op24(op.Rotation, op.Translation);
}

// a.b: b first.
inline Op24 Product(const Op24& a, const Op24& b) {
    Op24 p;
    // Indices run from 0 here, and the column comes first in the storage.
    auto A = [&](int i, int j) { return a.r[3 * j + i]; };
    auto B = [&](int i, int j) { return b.r[3 * j + i]; };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            p.r[3 * j + i] = A(i, 0) * B(0, j) + A(i, 1) * B(1, j) + A(i, 2) * B(2, j);
        // The translation of a product is A applied to b's translation, plus a's own. Squaring
        // -x,y+1/2,-z+1/2 gives (0, 24, 0), which folds to zero.
        const int t = A(i, 0) * b.t[0] + A(i, 1) * b.t[1] + A(i, 2) * b.t[2] + a.t[i];
        p.t[i] = ((t % 24) + 24) % 24;
    }
    return p;
}

// The closure of the operators under products.
inline std::set<Op24> Closure(std::vector<Op24> ops) {
    Op24 identity;
    identity.r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::set<Op24> group{identity};
    std::vector<Op24> pending = ops;
    // Each operator taken from the list is either known already and dropped, or added and
    // multiplied in both orders with all members so far, itself included. The loop ends when no
    // product is new, which requires generators of a finite group; folding the translations keeps
    // their number finite.
    while (!pending.empty()) {
        const Op24 g = pending.back();
        pending.pop_back();
        if (!group.insert(g).second) continue;
        for (const Op24& h : std::vector<Op24>(group.begin(), group.end())) {
            pending.push_back(Product(g, h));
            pending.push_back(Product(h, g));
        }
    }
    return group;
}

// For a non-empty finite set of invertible operators closure is enough to make a group, since
// inverses appear among the powers. An empty set passes as well.
inline bool Is_Closed(const std::set<Op24>& ops) {
    for (const Op24& a : ops)
        for (const Op24& b : ops)
            if (!ops.count(Product(a, b))) return false;
    return true;
}

inline std::vector<Op24> Generators_Of(int number) {
    std::string list;
    Lookup_IT_Generators(std::to_string(number), list);
    EXPECT_FALSE(Tables_Error) << number;
    std::vector<Op24> ops;
    std::size_t start = 0;
    // When no semicolon is left, end is the list size and start moves one past it, which ends the
    // loop. Blank pieces, such as one after a trailing semicolon, are skipped.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string text = list.substr(start, end - start);
        if (text.find_first_not_of(' ') != std::string::npos) {
            IMat3 r;
            Vec3 t;
            Parse_Operator_Text(text, 1, r, &t);
            EXPECT_FALSE(Symmetry_Error) << text;
            ops.push_back(To_Op24(r, t));
        }
        start = end + 1;
    }
    return ops;
}

inline Sym_Operator_Record To_Record(const Op24& op) {
    Sym_Operator_Record r;
    for (int k = 0; k < 9; ++k) r.Rotation.m[k] = op.r[k];
    // The nearest float is enough, as To_Op24 rounds it back to the same twenty-fourth.
    for (int i = 0; i < 3; ++i) r.Translation.v[i] = static_cast<float>(op.t[i]) / 24.0f;
    return r;
}

// The operators of a group in a record, in the order given.
inline SpaceGroup_Record Group_Record(int number, const std::vector<Op24>& ops) {
    SpaceGroup_Record g;
    g.Number = number;
    g.Multiplicity = static_cast<int>(ops.size());
    g.Operators.resize(g.Multiplicity);
    g.Operator_Texts.resize(g.Multiplicity);
    for (int i = 1; i <= g.Multiplicity; ++i) {
        // The record's arrays start at 1 and the vector at 0.
        g.Operators(i) = To_Record(ops[i - 1]);
        Format_Operator_Text(g.Operators(i).Rotation, g.Operators(i).Translation,
                             g.Operator_Texts(i));
    }
    return g;
}

// Group number of the generator list, all its operators (identity first).
inline SpaceGroup_Record Tabulated_Group(int number) {
    Op24 identity;
    identity.r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The set's order would put rotations starting with -1 before the identity, so the identity is
    // placed first by hand and skipped in the loop.
    std::vector<Op24> ops{identity};
    for (const Op24& op : Closure(Generators_Of(number)))
        if (op != identity) ops.push_back(op);
    return Group_Record(number, ops);
}

// Keeps the record's order, while translations are folded into 0 to 23.
inline std::vector<Op24> Operators_Of(const SpaceGroup_Record& g) {
    std::vector<Op24> ops;
    for (int i = 1; i <= g.Multiplicity; ++i) ops.push_back(To_Op24(g.Operators(i)));
    return ops;
}

}  // namespace quarnel::symmetry_test
