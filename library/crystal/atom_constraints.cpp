/*
 * Derives the ties that an atom's site symmetry puts on the six tensor components and applies them
 * to values, codes and multipliers. Get_Tensor_Constraints obtains the site group, validates it,
 * hands out new parameter numbers, sums Test_Tensor over the group and reads the ties from the
 * equalities among the sums. Find_Relation turns those sums into an index of the Relations table,
 * whose letters and factors then rewrite the three arrays. The checks that can refuse the input
 * run before the first output is touched.
 */
#include "crystal/atom_constraints.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_orbits.h"

namespace quarnel {

namespace {

namespace rt = quarnel::runtime;

// One relation between the six components: the letter of each (components with the same letter
// are tied to the first of them, "0" fixes one at zero) and the multiplier of each.
struct Relation {
    // The letter also names the source by its place, 'a' for component 1 up to 'f' for component
    // 6. In "abcbff" the fifth component therefore takes half of the sixth, and the fourth half of
    // the second.
    std::string_view letters;
    std::array<float, 6> multipliers;
};

// Indexed by the number of the relation; entry 0 is the start state, no relation at all.
constexpr std::array<Relation, 29> Relations{{
    {"abcdef", {1, 1, 1, 1, 1, 1}},      //
    {"aaa000", {1, 1, 1, 0, 0, 0}},      // 1
    {"aaaddd", {1, 1, 1, 1, 1, 1}},      // 2
    {"aaaddd", {1, 1, 1, 1, -1, -1}},    // 3
    {"aaaddd", {1, 1, 1, 1, -1, 1}},     // 4
    {"aaaddd", {1, 1, 1, 1, 1, -1}},     // 5
    {"aac000", {1, 1, 1, 0, 0, 0}},      // 6
    {"aaca00", {1, 1, 1, 0.5, 0, 0}},    // 7
    {"aacd00", {1, 1, 1, 1, 0, 0}},      // 8
    {"aacdee", {1, 1, 1, 1, 1, 1}},      // 9
    {"aacdee", {1, 1, 1, 1, 1, -1}},     // 10
    {"aba000", {1, 1, 1, 0, 0, 0}},      // 11
    {"aba0e0", {1, 1, 1, 0, 1, 0}},      // 12
    {"abaded", {1, 1, 1, 1, 1, 1}},      // 13
    {"abaded", {1, 1, 1, 1, 1, -1}},     // 14
    {"abb000", {1, 1, 1, 0, 0, 0}},      // 15
    {"abb00f", {1, 1, 1, 0, 0, 1}},      // 16
    {"abbddf", {1, 1, 1, 1, 1, 1}},      // 17
    {"abbddf", {1, 1, 1, 1, -1, 1}},     // 18
    {"abc000", {1, 1, 1, 0, 0, 0}},      // 19
    {"abc00f", {1, 1, 1, 0, 0, 1}},      // 20
    {"abca00", {1, 1, 1, 0.5, 0, 0}},    // 21
    {"abcb00", {1, 1, 1, 0.5, 0, 0}},    // 22
    {"abcd00", {1, 1, 1, 1, 0, 0}},      // 23
    {"abc0e0", {1, 1, 1, 0, 1, 0}},      // 24
    {"abca0f", {1, 1, 1, 0.5, 0, 1}},    // 25
    {"abcbe0", {1, 1, 1, 0.5, 1, 0}},    // 26
    {"abcbff", {1, 1, 1, 0.5, 0.5, 1}},  // 27
    {"abcaee", {1, 1, 1, 0.5, 1, 0.5}},  // 28
}};

// The rounded sums A, B, C (diagonal) and D, E, F (12, 13, 23) of the summed test tensor.
struct Sums {
    long A, B, C, D, E, F;
};

// The first relation whose condition the sums meet, within the group of relations that the
// diagonal sums select; 0 when none does. Halves are integer divisions.
int Find_Relation(const Sums& s) {
    // Operators and test tensor hold whole numbers, so each sum is a multiple of 1000 and both the
    // equalities and the halves are exact. The identity alone gives 17000, 13000, 11000, 7000,
    // 3000, 5000, which meets no condition and yields 0.
    const auto [A, B, C, D, E, F] = s;
    // The tests run from the most symmetric diagonal down, and each group returns 0 itself, so
    // sums with equal diagonals are not tried against the later groups.
    if (A == B && B == C) {
        if (D == 0 && E == 0 && F == 0) return 1;
        if (D == E && E == F) return 2;
        if (D == -E && D == -F) return 3;
        if (D == -E && D == F) return 4;
        if (D == E && D == -F) return 5;
        return 0;
    }
    if (A == B) {
        if (D == 0 && E == 0 && F == 0) return 6;
        // Must precede the plain test below, of which it is a special case. A threefold axis along
        // c in a hexagonal cell sums to A = B = 46000, C = 33000, D = 23000, E = F = 0, so D is A
        // / 2 and relation 7 ties 12 to half of 11.
        if (E == 0 && F == 0 && D == A / 2) return 7;
        if (E == 0 && F == 0) return 8;
        if (E == F) return 9;
        if (F == -E) return 10;
        return 0;
    }
    if (A == C) {
        if (D == 0 && F == 0 && E == 0) return 11;
        if (D == 0 && F == 0) return 12;
        if (D == F) return 13;
        if (D == -F) return 14;
        return 0;
    }
    if (B == C) {
        if (E == 0 && D == 0 && F == 0) return 15;
        if (E == 0 && D == 0) return 16;
        if (E == D) return 17;
        if (E == -D) return 18;
        return 0;
    }
    if (D == 0 && E == 0 && F == 0) return 19;
    if (D == 0 && E == 0) return 20;
    if (E == 0 && F == 0 && D == A / 2) return 21;
    if (E == 0 && F == 0 && D == B / 2) return 22;
    // A twofold axis along c on orthogonal axes gives 34000, 26000, 22000, 14000, 0, 0: D is
    // neither 17000 nor 13000, so 12 stays free while 13 and 23 vanish.
    if (E == 0 && F == 0) return 23;
    if (F == 0 && D == 0) return 24;
    if (D == A / 2 && E == 0) return 25;
    if (D == B / 2 && F == 0) return 26;
    if (D == B / 2 && E == F / 2) return 27;
    if (D == A / 2 && F == E / 2) return 28;
    return 0;
}

// Test_Tensor summed over the site group: R T R^t for every member after the first, which is
// the identity and adds T itself.
Mat3 Sum_Over_Site_Group(const SpaceGroup_Record& group, int order, const Array<int, 1>& ops) {
    Mat3 total = Test_Tensor;
    for (int m = 2; m <= order; ++m) {
        const IMat3& R = group.Operators(ops(m)).Rotation;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                float s = 0.0f;
                for (int k = 1; k <= 3; ++k)
                    for (int l = 1; l <= 3; ++l)
                        s += static_cast<float>(R(i, k)) * Test_Tensor(k, l) *
                             static_cast<float>(R(j, l));
                total(i, j) += s;
            }
    }
    // The sum over a complete group is left unchanged by each of its operators, so the equalities
    // among its entries are those the group forces; a partial operator list would not show them.
    return total;
}

long Rounded_Thousandths(float x) {
    // Whole thousandths let Find_Relation compare with == where float sums could differ in their
    // last digits.
    return std::lround(1000.0f * x);
}

bool Site_Group_Usable(const SpaceGroup_Record& group, int order, const Array<int, 1>& ops) {
    std::string fault;
    if (order < 1 || order > Max_Site_Group_Order || order > ops.size()) {
        fault = "a site group of order " + std::to_string(order) + " with " +
                std::to_string(ops.size()) + " operator numbers";
    } else {
        for (int m = 1; m <= order && fault.empty(); ++m)
            if (ops(m) < 1 || ops(m) > group.Multiplicity)
                fault = "operator number " + std::to_string(ops(m)) + " in a group of " +
                        std::to_string(group.Multiplicity);
    }
    if (fault.empty()) return true;
    Set_Atoms_Error("Get_Tensor_Constraints: " + fault);
    return false;
}

void Write_Report(int unit, const IVec6& codes, std::string_view letters, const Vec6& mult,
                  const Mat3& total) {
    std::string letter_text;
    // The braces make a two-character text, the letter and a blank; parentheses would pick the
    // constructor that takes a count.
    for (char l : letters) letter_text += std::string{l, ' '};
    // The first line doubles as the test of the unit: if it fails, one error is raised and the
    // rest of the report is dropped. The constraints are already applied by then.
    if (rt::Write_Line(unit, rt::Format_Text("('     Codes on TensVal       :  ',6i5)", codes)) !=
        rt::IO_OK) {
        Set_Atoms_Error("Get_Tensor_Constraints: report not written to unit " +
                        std::to_string(unit) + ": " + rt::IO_Message);
        return;
    }
    rt::Write_Line(unit,
                   rt::Format_Text("('     Codes and multipliers:  ',a,6f7.3)", letter_text, mult));
    rt::Write_Line(unit, "     Tensor_TOT matrix:  ");
    for (int i = 1; i <= 3; ++i)
        rt::Write_Line(unit,
                       rt::Format_Text("(22x,3f12.4)", total(i, 1), total(i, 2), total(i, 3)));
}

}  // namespace

void Get_Tensor_Constraints(const Vec3& position, Vec6& values, const SpaceGroup_Record& group,
                            int& counter, IVec6& codes, Vec6& multipliers, std::optional<int> order,
                            const Array<int, 1>* operators, std::optional<int> unit) {
    if (group.Multiplicity < 1 || group.Operators.size() < group.Multiplicity) {
        Set_Atoms_Error("Get_Tensor_Constraints: the space group holds no usable operator list");
        return;
    }
    int site_order = 0;
    Array<int, 1> site_ops;
    // Both parts are needed; an order or an operator list on its own is ignored and the site group
    // is searched from the position.
    if (order && operators) {
        site_order = *order;
        site_ops = *operators;
    } else {
        Array<Vec3, 1> translations;
        Find_Site_Stabilizer(position, group, site_order, site_ops, translations);
    }
    if (!Site_Group_Usable(group, site_order, site_ops)) return;

    // Numbers are handed out before the relation is known. With counter 0, codes 0 and multipliers
    // 1 the codes become 1 to 6; relation 7 then leaves 1, 1, 3, 1, 0, 0, and counter stays at 6.
    for (int i = 1; i <= 6; ++i)
        if (codes(i) < 1 && std::abs(multipliers(i)) > 0.01f) codes(i) = ++counter;

    const Mat3 total = Sum_Over_Site_Group(group, site_order, site_ops);
    const Sums sums{Rounded_Thousandths(total(1, 1)), Rounded_Thousandths(total(2, 2)),
                    Rounded_Thousandths(total(3, 3)), Rounded_Thousandths(total(1, 2)),
                    Rounded_Thousandths(total(1, 3)), Rounded_Thousandths(total(2, 3))};
    // Index 0 selects "abcdef" with factors 1, which keeps values and codes but still sets every
    // multiplier to 1.
    const Relation& rel = Relations[static_cast<std::size_t>(Find_Relation(sums))];

    // Every component takes its value and code from the first component of its letter, scaled
    // by its multiplier; both are read as they were before the relation.
    const Vec6 old_values = values;
    const IVec6 old_codes = codes;
    for (int i = 1; i <= 6; ++i) {
        const char letter = rel.letters[static_cast<std::size_t>(i - 1)];
        multipliers(i) = rel.multipliers[static_cast<std::size_t>(i - 1)];
        if (letter == '0') {
            values(i) = 0.0f;
            codes(i) = 0;
            continue;
        }
        const int source = letter - 'a' + 1;
        values(i) = multipliers(i) * old_values(source);
        codes(i) = std::abs(multipliers(i)) < 0.01f ? 0 : old_codes(source);
    }
    if (unit) Write_Report(*unit, codes, rel.letters, multipliers, total);
}

}  // namespace quarnel
