#include "symmetry/symmetry_adp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/test_groups.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {
namespace {

using Tensor = Mat<double, 3>;

struct Expected {
    const char* op;
    Aniso_Codes codes;
    Aniso_Multipliers mult;
};

void Expect_Constraints(std::string_view text, const Aniso_Codes& codes,
                        const Aniso_Multipliers& mult) {
    Aniso_Codes c;
    Aniso_Multipliers m;
    Get_Aniso_Constraints_Text(text, c, m);
    EXPECT_FALSE(Symmetry_Error) << text;
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(c(k), codes(k)) << text << " component " << k;
        EXPECT_FLOAT_EQ(m(k), mult(k)) << text << " component " << k;
    }
}

// Known forms (components 11, 22, 33, 12, 13, 23).
TEST(AnisoConstraints, KnownSiteSymmetryForms) {
    const std::vector<Expected> cases = {
        // General position: all free.
        {"x,y,z", {{1, 2, 3, 4, 5, 6}}, {{1, 1, 1, 1, 1, 1}}},
        {"-x,-y,-z", {{1, 2, 3, 4, 5, 6}}, {{1, 1, 1, 1, 1, 1}}},
        // Two-fold axes and mirrors: the components mixing the axis with the plane vanish.
        {"-x,-y,z", {{1, 2, 3, 4, 5, 6}}, {{1, 1, 1, 1, 0, 0}}},
        {"x,y,-z", {{1, 2, 3, 4, 5, 6}}, {{1, 1, 1, 1, 0, 0}}},
        {"x,-y,-z", {{1, 2, 3, 4, 5, 6}}, {{1, 1, 1, 0, 0, 1}}},
        {"-x,y,-z", {{1, 2, 3, 4, 5, 6}}, {{1, 1, 1, 0, 1, 0}}},
        // Four-fold axis along c: U11 = U22, U12 = U13 = U23 = 0.
        {"-y,x,z", {{1, 1, 3, 4, 5, 6}}, {{1, 1, 1, 0, 0, 0}}},
        {"y,-x,-z", {{1, 1, 3, 4, 5, 6}}, {{1, 1, 1, 0, 0, 0}}},
        // Three-fold axis along [111]: U11 = U22 = U33, U12 = U13 = U23.
        {"z,x,y", {{1, 1, 1, 4, 4, 4}}, {{1, 1, 1, 1, 1, 1}}},
        {"-z,-x,-y", {{1, 1, 1, 4, 4, 4}}, {{1, 1, 1, 1, 1, 1}}},
        // Three-fold and six-fold axes along c on hexagonal axes: U11 = U22 = 2 U12.
        {"-y,x-y,z", {{1, 1, 3, 1, 5, 6}}, {{1, 1, 1, 0.5f, 0, 0}}},
        {"x-y,x,z", {{2, 2, 3, 2, 5, 6}}, {{1, 1, 1, 0.5f, 0, 0}}},  // here U22 is the free one
        // Two-fold axis along [110] on hexagonal axes: U11 = U22, U23 = -U13.
        {"y,x,-z", {{1, 1, 3, 4, 5, 5}}, {{1, 1, 1, 1, 1, -1}}},
    };
    for (const Expected& c : cases) Expect_Constraints(c.op, c.codes, c.mult);
}

Tensor Symmetric_From(const Vec<double, 6>& b) {
    Tensor t;
    t(1, 1) = b(1), t(2, 2) = b(2), t(3, 3) = b(3);
    t(1, 2) = t(2, 1) = b(4);
    t(1, 3) = t(3, 1) = b(5);
    t(2, 3) = t(3, 2) = b(6);
    return t;
}

Tensor Conjugate(const IMat3& r, const Tensor& b) {  // R B R^T
    Tensor out;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k)
                for (int l = 1; l <= 3; ++l) out(i, j) += r(i, k) * b(k, l) * r(j, l);
    return out;
}

// The codes describe exactly the tensors that R leaves unchanged: every tensor built from
// them is invariant, and the invariant average of any tensor over the powers of R obeys them.
void Expect_Exact_Invariant_Space(const IMat3& r, const std::string& what, std::mt19937& rng) {
    Aniso_Codes codes;
    Aniso_Multipliers mult;
    Get_Aniso_Constraints(r, codes, mult);
    ASSERT_FALSE(Symmetry_Error) << what << ": " << Symmetry_Error_Text;
    std::uniform_real_distribution<double> value(-1.0, 1.0);

    Vec<double, 6> free, b;
    for (int k = 1; k <= 6; ++k) free(k) = value(rng);
    for (int k = 1; k <= 6; ++k) {
        ASSERT_GE(codes(k), 1) << what;
        b(k) = mult(k) * free(codes(k));
        EXPECT_EQ(codes(codes(k)), codes(k))
            << what << ": component " << k << " tied to a tied one";
    }
    const Tensor t = Symmetric_From(b);
    const Tensor image = Conjugate(r, t);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ASSERT_NEAR(image(i, j), t(i, j), 1e-6) << what;

    Vec<double, 6> random;
    for (int k = 1; k <= 6; ++k) random(k) = value(rng);
    Tensor power = Symmetric_From(random), sum;
    IMat3 r_n = IMat3::identity();
    int order = 0;
    do {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) sum(i, j) += power(i, j);
        power = Conjugate(r, power);
        IMat3 next;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                for (int k = 1; k <= 3; ++k) next(i, j) += r(i, k) * r_n(k, j);
        r_n = next;
        ++order;
    } while (r_n != IMat3::identity() && order < 12);
    ASSERT_LT(order, 12) << what;
    const Vec<double, 6> avg{{sum(1, 1), sum(2, 2), sum(3, 3), sum(1, 2), sum(1, 3), sum(2, 3)}};
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR(avg(k), mult(k) * avg(codes(k)), 1e-6 * order) << what << " component " << k;
}

TEST(AnisoConstraints, EveryRotationOfEveryTabulatedGroup) {
    std::mt19937 rng(20240611);
    std::set<std::vector<int>> seen;
    for (int number = 1; number <= 230; ++number) {
        const SpaceGroup_Record g = test_groups::Tabulated_Group(number);
        for (int k = 1; k <= g.Multiplicity; ++k) {
            const IMat3& r = g.Operators(k).Rotation;
            if (!seen.insert(std::vector<int>(r.m.begin(), r.m.end())).second) continue;
            Expect_Exact_Invariant_Space(r, g.Operator_Texts(k), rng);
        }
    }
    EXPECT_EQ(seen.size(), 64u);  // 48 rotations of cubic axes, 24 of hexagonal, 8 shared
}

TEST(AnisoConstraints, TextsAndErrors) {
    Aniso_Codes codes;
    Aniso_Multipliers mult;
    // The translation is not used, and the reader's complaint about a text is not passed on.
    Get_Aniso_Constraints_Text("-x+1/2,-y,z+1/4", codes, mult);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(mult(5), 0.0f);
    Get_Aniso_Constraints_Text("x,y,q", codes, mult);
    EXPECT_FALSE(Symmetry_Error);

    // A matrix (no crystallographic rotation) that ties a component to two others: no codes.
    const IMat3 skew = IMat3::from_rows({{-1, -1, -1}, {0, -1, 0}, {1, 0, 0}});
    Get_Aniso_Constraints(skew, codes, mult);
    ASSERT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, "Symmetry relations in B Factors are wrong!");
    int unresolved = 0;
    for (int k = 1; k <= 6; ++k) unresolved += codes(k) == -1;
    EXPECT_GT(unresolved, 0);

    // A later call starts with a clear error state.
    Get_Aniso_Constraints(IMat3::identity(), codes, mult);
    EXPECT_FALSE(Symmetry_Error);
}

}  // namespace
}  // namespace quarnel
