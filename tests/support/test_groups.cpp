/*
 * Builds space-group operator sets and records for tests, and turns problems reported by
 * group_builder into test failures. A setting read from the fixture becomes a group in steps: its
 * standard group is built from the tabulated generators and cached, its operators are carried
 * through the change of basis if there is one, and a record is built from the result. Matrix and
 * vector indices run from 1. The failed checks don't stop the test, so callers still receive a
 * value after one.
 */
#include "support/test_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "numerics/algebra3d.h"
#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "support/group_builder.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace quarnel::test_groups {

namespace {

using DMat = Mat<double, 3>;

DMat Real(const IMat3& r) {
    DMat a;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = r(i, j);
    return a;
}

// Elements are only added to, so this relies on a default-constructed Mat holding zeros.
DMat Product(const DMat& a, const DMat& b) {
    DMat c;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
}

// Divides cofactors by the determinant, so the matrix must not be singular.
DMat Inverse(const DMat& a) {
    const double det = Determinant_3x3(a);
    DMat inv;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The cyclic indices (1 gives 2 and 3, 2 gives 3 and 1, 3 gives 1 and 2) build the
            // cofactor's sign into the minor. Writing to inv(j, i) does the transposition.
            const int i1 = i % 3 + 1, i2 = (i + 1) % 3 + 1, j1 = j % 3 + 1, j2 = (j + 1) % 3 + 1;
            inv(j, i) = (a(i1, j1) * a(i2, j2) - a(i1, j2) * a(i2, j1)) / det;
        }
    return inv;
}

}  // namespace

bool Contains(const std::vector<Sym_Operator_Record>& set, const Sym_Operator_Record& op,
              std::string_view letter) {
    return group_builder::Contains(set, op, letter);
}

Sym_Operator_Record Op(std::string_view text) {
    bool ok = false;
    const Sym_Operator_Record op = group_builder::Op(text, &ok);
    EXPECT_TRUE(ok) << text;
    return op;
}

std::string Text(const Sym_Operator_Record& op) {
    return group_builder::Text(op);
}

Sym_Operator_Record From_Reference(const tables_test::Op& r) {
    Sym_Operator_Record op;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) op.Rotation(i, j) = r(i - 1, j - 1);
        // Twenty-fourths to cell fractions: 6 becomes 0.25.
        op.Translation(i) = static_cast<float>(r.t[i - 1]) / 24.0f;
    }
    return op;
}

std::vector<Sym_Operator_Record> Closure(const std::vector<Sym_Operator_Record>& generators) {
    return group_builder::Closure(generators);
}

SpaceGroup_Record Group_From_Operators(const std::vector<Sym_Operator_Record>& ops,
                                       std::string_view name) {
    std::string problem;
    SpaceGroup_Record g = group_builder::Group_From_Operators(ops, name, 0, "", &problem);
    EXPECT_TRUE(problem.empty()) << name << ": " << problem;
    return g;
}

std::vector<std::string> Tabulated_Generator_Texts(int number) {
    return group_builder::Tabulated_Generator_Texts(number);
}

std::vector<Sym_Operator_Record> Tabulated_Generators(int number) {
    std::vector<Sym_Operator_Record> generators;
    for (const std::string& text : Tabulated_Generator_Texts(number))
        generators.push_back(Op(text));
    return generators;
}

SpaceGroup_Record Tabulated_Group(int number) {
    std::string problem;
    SpaceGroup_Record g = group_builder::Tabulated_Group(number, "", &problem);
    EXPECT_TRUE(problem.empty()) << number << ": " << problem;
    // The returned record does not carry the table number it was built from.
    g.Number = 0;
    return g;
}

std::vector<Sym_Operator_Record> Transformed_Operators(const SpaceGroup_Record& group,
                                                       std::string_view change_of_basis) {
    const Sym_Operator_Record q = Op(change_of_basis);
    const DMat P = Real(q.Rotation), P_inv = Inverse(P);
    std::vector<Sym_Operator_Record> ops;
    for (const Sym_Operator_Record& op : Operators_Of(group)) {
        // x' = P x + p: the operator becomes (P R P^-1, P t + p - P R P^-1 p).
        const DMat W = Product(Product(P, Real(op.Rotation)), P_inv);
        Sym_Operator_Record image;
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) {
                // W comes out of a division, so it is rounded back to integers. The check fails
                // when the new basis does not turn the rotation into an integer matrix.
                image.Rotation(i, j) = static_cast<int>(std::lround(W(i, j)));
                EXPECT_NEAR(W(i, j), image.Rotation(i, j), 1e-9) << change_of_basis;
            }
        for (int i = 1; i <= 3; ++i) {
            double t = q.Translation(i);
            // With x-1/4,y-1/4,z-1/4 and the operator -x,-y,-z, each component is -1/4 + 0 - 1/4 =
            // -1/2 before reduction.
            for (int k = 1; k <= 3; ++k)
                t += P(i, k) * op.Translation(k) - W(i, k) * q.Translation(k);
            image.Translation(i) = static_cast<float>(t);
        }
        image.Translation = Reduce_To_Unit_Cell(image.Translation);
        // A smaller new cell makes operators coincide. Under -y+z,x+z,-x+y+z the centring
        // translation (2/3,1/3,1/3) becomes (0,1,0), a whole cell, so its image repeats the
        // identity.
        if (!Contains(ops, image, "P")) ops.push_back(image);
    }
    return ops;
}

std::vector<Sym_Operator_Record> Operators_Of(const SpaceGroup_Record& group) {
    std::vector<Sym_Operator_Record> ops;
    for (int k = 1; k <= group.Multiplicity; ++k) ops.push_back(group.Operators(k));
    return ops;
}

Vec3 Point_Of(std::string_view position_text, const Vec3& xyz) {
    IMat3 m;
    Vec3 t;
    Parse_Operator_Text(position_text, 1, m, &t, false);
    EXPECT_FALSE(Symmetry_Error) << position_text;
    Vec3 p;
    // For x,1/4,z the second row of m is zero, so the given y drops out and p(2) is 1/4.
    for (int i = 1; i <= 3; ++i)
        p(i) = static_cast<float>(m(i, 1)) * xyz(1) + static_cast<float>(m(i, 2)) * xyz(2) +
               static_cast<float>(m(i, 3)) * xyz(3) + t(i);
    return p;
}

bool Same_Modulo_Cell(const Vec3& a, const Vec3& b, float tol) {
    for (int i = 1; i <= 3; ++i) {
        const float d = a(i) - b(i);
        // Removing the nearest integer lets points on opposite cell faces match: 0.99999 against 0
        // leaves 0.00001.
        if (std::abs(d - std::round(d)) > tol) return false;
    }
    return true;
}

std::vector<Setting> Read_Settings() {
    std::vector<Setting> settings;
    std::ifstream in(WYCKOFF_SETTINGS_FIXTURE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Setting s;
        std::string number, general, mults;
        std::getline(fields, s.key, '|');
        std::getline(fields, number, '|');
        // Stays empty when two bars stand together, which Group_Of takes as the standard setting.
        std::getline(fields, s.change_of_basis, '|');
        std::getline(fields, general, '|');
        std::getline(fields, mults);
        s.number = std::stoi(number);
        s.general_multiplicity = std::stoi(general);
        std::istringstream m(mults);
        for (int k; m >> k;) s.multiplicities.push_back(k);
        settings.push_back(s);
    }
    return settings;
}

SpaceGroup_Record Group_Of(const Setting& s) {
    static std::map<int, SpaceGroup_Record> standard;
    if (!standard.count(s.number)) standard[s.number] = Tabulated_Group(s.number);
    // The standard setting is also rebuilt from its operators, because a cached record alone would
    // not make its lattice the current one.
    if (s.change_of_basis.empty())
        return Group_From_Operators(Operators_Of(standard[s.number]), s.key);
    return Group_From_Operators(Transformed_Operators(standard[s.number], s.change_of_basis),
                                s.key);
}

}  // namespace quarnel::test_groups
