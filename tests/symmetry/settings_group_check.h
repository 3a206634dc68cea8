// Test helper for the setting and subgroup tests: space groups of tabulated Hall symbols as
// records in the layout of a built group and as sets of operators modulo whole cells (in 1/24 of
// the cell edges), and the operator sets of records, so that results can be compared with the
// table's groups by plain group arithmetic.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "hall_group_check.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_hall.h"
#include "symmetry/symmetry_record.h"

namespace settings_test {

using hall_test::Group;
using tables_test::Op;

// Every operator of the group of a Hall symbol, read by the Hall reader and closed here.
inline Group Group_Of_Hall(std::string_view hall, char* letter_out = nullptr,
                           std::string* bravais_out = nullptr) {
    int system = 0, centric = 0, ibravl = 0, n_ops = 0, n_gen = 0;
    quarnel::Rotation_List rot;
    quarnel::Translation_List tr;
    std::string bravais;
    quarnel::Vec3 centre;
    quarnel::Read_Hall_Symbol(system, centric, ibravl, n_ops, rot, tr, bravais, centre, n_gen,
                              hall);
    EXPECT_FALSE(quarnel::Symmetry_Error) << hall << ": " << quarnel::Symmetry_Error_Text;
    const char letter = bravais.size() > 1 ? bravais[1] : 'P';
    if (letter_out) *letter_out = letter;
    if (bravais_out) *bravais_out = bravais;
    std::optional<Group> g =
        hall_test::Whole_Group(n_ops, rot, tr, centric, centre, hall_test::Centring_24(letter));
    EXPECT_TRUE(g.has_value()) << hall;
    return g.value_or(Group{});
}

inline quarnel::Sym_Operator_Record Record_Of(const Op& op) {
    quarnel::Sym_Operator_Record r;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) r.Rotation(i, j) = op(i - 1, j - 1);
        r.Translation(i) = static_cast<float>(op.t[i - 1]) / 24.0f;
    }
    return r;
}

// The group of a Hall symbol as a record laid out as a built group (reduced operators, their
// images by the centre, the centred copies), with its symbols filled in.
inline quarnel::SpaceGroup_Record Record_Of_Hall(std::string_view hall, std::string_view hm,
                                                 std::string_view crystal_system) {
    std::string bravais;
    const Group g = Group_Of_Hall(hall, nullptr, &bravais);
    std::vector<quarnel::Sym_Operator_Record> ops{Record_Of(hall_test::Identity())};
    for (const Op& op : g)
        if (op != hall_test::Identity()) ops.push_back(Record_Of(op));
    quarnel::SpaceGroup_Record r = quarnel::test_groups::Group_From_Operators(ops, hm);
    r.Hall_Symbol = hall;
    r.Crystal_System = crystal_system;
    r.Lattice_Symbol = bravais;
    return r;
}

inline Op Op_Of(const quarnel::Sym_Operator_Record& r) {
    std::optional<Op> op = hall_test::From_Matrix(r.Rotation, r.Translation);
    EXPECT_TRUE(op.has_value());
    return op.value_or(Op{});
}

inline Group Group_Of(const quarnel::SpaceGroup_Record& g) {
    Group ops;
    for (int k = 1; k <= g.Multiplicity; ++k) ops.insert(Op_Of(g.Operators(k)));
    return ops;
}

// The operators of a record with real rotations, which must be integral here.
inline Group Group_Of(const quarnel::NonConv_SpaceGroup_Record& g) {
    Group ops;
    for (int k = 1; k <= g.Multiplicity; ++k) {
        quarnel::Sym_Operator_Record r;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) {
                const float x = g.Operators(k).Rotation(i, j);
                r.Rotation(i, j) = static_cast<int>(std::lround(x));
                EXPECT_NEAR(x, r.Rotation(i, j), 1e-5) << "operator " << k;
            }
        r.Translation = g.Operators(k).Translation;
        ops.insert(Op_Of(r));
    }
    return ops;
}

}  // namespace settings_test
