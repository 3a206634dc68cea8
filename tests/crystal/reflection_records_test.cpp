#include "crystal/reflection_records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace quarnel;

namespace {

Cell_Type make_cell(float a, float b, float c, float alpha, float beta, float gamma) {
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{a, b, c}}, Vec3{{alpha, beta, gamma}}, cell);
    EXPECT_FALSE(Metrics_Error);
    return cell;
}

constexpr double deg = 3.141592653589793 / 180.0;

struct Hkl_Case {
    int h, k, l;
};

const Hkl_Case index_cases[] = {{0, 0, 0},  {1, 0, 0},  {0, 1, 0},  {0, 0, 1}, {1, 1, 0},
                                {1, -1, 0}, {2, 1, -3}, {-4, 3, 5}, {7, 0, -2}};

}  // namespace

// s = 1/(2d) with the d-spacings of the textbook formulas for each crystal system.
TEST(SinThetaOverLambda, CubicCellIsHalfTheInverseSpacing) {
    const float a = 7.5f;
    Cell_Type cell = make_cell(a, a, a, 90, 90, 90);
    for (const Hkl_Case& c : index_cases) {
        double inv_d = std::sqrt(double(c.h * c.h + c.k * c.k + c.l * c.l)) / a;
        EXPECT_NEAR(Calc_Sinthl(IVec3{{c.h, c.k, c.l}}, cell), 0.5 * inv_d, 1e-6)
            << c.h << c.k << c.l;
    }
    EXPECT_EQ(Calc_Sinthl(IVec3{{0, 0, 0}}, cell), 0.0f);
    EXPECT_NEAR(Calc_Sinthl(IVec3{{1, 0, 0}}, cell), 1.0 / (2 * a), 1e-7);
}

TEST(SinThetaOverLambda, HexagonalCell) {
    const float a = 3.2f, c = 5.2f;
    Cell_Type cell = make_cell(a, a, c, 90, 90, 120);
    for (const Hkl_Case& t : index_cases) {
        double inv_d2 =
            4.0 / 3.0 * (t.h * t.h + t.h * t.k + t.k * t.k) / (a * a) + double(t.l * t.l) / (c * c);
        EXPECT_NEAR(Calc_Sinthl(IVec3{{t.h, t.k, t.l}}, cell), 0.5 * std::sqrt(inv_d2), 2e-6)
            << t.h << t.k << t.l;
    }
}

TEST(SinThetaOverLambda, MonoclinicCellAndRealIndices) {
    const float a = 5.1f, b = 6.3f, c = 7.4f, beta = 104.0f;
    Cell_Type cell = make_cell(a, b, c, 90, beta, 90);
    const double sb = std::sin(beta * deg), cb = std::cos(beta * deg);
    for (const Hkl_Case& t : index_cases) {
        double inv_d2 = (t.h * t.h / double(a * a) + t.k * t.k * sb * sb / (b * b) +
                         t.l * t.l / double(c * c) - 2.0 * t.h * t.l * cb / (a * c)) /
                        (sb * sb);
        double s = 0.5 * std::sqrt(inv_d2);
        EXPECT_NEAR(Calc_Sinthl(IVec3{{t.h, t.k, t.l}}, cell), s, 2e-6) << t.h << t.k << t.l;
        // Half-integral indices give half the s of the doubled triplet's half.
        Vec3 half{{0.5f * t.h, 0.5f * t.k, 0.5f * t.l}};
        EXPECT_NEAR(Calc_Sinthl_Real(half, cell), 0.5 * s, 2e-6);
    }
}

TEST(ScatteringVector, UnitVectorsInTheCartesianFrame) {
    Cell_Type cubic = make_cell(4, 4, 4, 90, 90, 90);
    Vec3 u = Calc_Unit_Scattering_Vector_Int(IVec3{{3, 0, 4}}, cubic);
    EXPECT_NEAR(u(1), 0.6f, 1e-6);
    EXPECT_NEAR(u(2), 0.0f, 1e-6);
    EXPECT_NEAR(u(3), 0.8f, 1e-6);

    // Hexagonal, z along c: a* lies along x and b* at gamma* = 60 degrees from it.
    Cell_Type hex = make_cell(3, 3, 5, 90, 90, 120);
    Vec3 x = Calc_Unit_Scattering_Vector(Vec3{{2, 0, 0}}, hex);
    Vec3 y = Calc_Unit_Scattering_Vector_Int(IVec3{{0, 1, 0}}, hex);
    Vec3 z = Calc_Unit_Scattering_Vector_Int(IVec3{{0, 0, -1}}, hex);
    EXPECT_NEAR(x(1), 1.0f, 1e-6);
    EXPECT_NEAR(x(2), 0.0f, 1e-6);
    EXPECT_NEAR(y(1), 0.5f, 1e-6);
    EXPECT_NEAR(y(2), std::sqrt(3.0f) / 2, 1e-6);
    EXPECT_NEAR(y(3), 0.0f, 1e-6);
    EXPECT_NEAR(z(3), -1.0f, 1e-6);

    // The origin has no direction: the zero vector, not a division by zero.
    Vec3 o = Calc_Unit_Scattering_Vector_Int(IVec3{{0, 0, 0}}, hex);
    EXPECT_EQ(o, (Vec3{{0, 0, 0}}));
}

TEST(ReflectionIndices, Equality) {
    EXPECT_TRUE(Is_Same_Reflection(IVec3{{1, -2, 3}}, IVec3{{1, -2, 3}}));
    EXPECT_FALSE(Is_Same_Reflection(IVec3{{1, -2, 3}}, IVec3{{1, 2, 3}}));
    EXPECT_FALSE(Is_Same_Reflection(IVec3{{1, -2, 3}}, IVec3{{-1, 2, -3}}));
    EXPECT_TRUE(Is_Same_Reflection_Real(Vec3{{1, 0, 0}}, Vec3{{1.0001f, 0, 0}}));
    EXPECT_FALSE(Is_Same_Reflection_Real(Vec3{{1, 0, 0}}, Vec3{{1.0003f, 0, 0}}));
    EXPECT_FALSE(Is_Same_Reflection_Real(Vec3{{0, 2, 0}}, Vec3{{0, 2, -0.0003f}}));
    EXPECT_TRUE(Is_Same_Reflection_Real(Vec3{{0.5f, 2, -1}}, Vec3{{0.5f, 1.99985f, -1.0001f}}));
}

TEST(ReflectionIndices, RotationActsOnRowVectors) {
    // Three-fold axis along c of the hexagonal lattice: x' = -y, y' = x - y.
    IMat3 r3 = IMat3::from_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
    // h R by hand: the rows of R weighted by h, k, l.
    EXPECT_EQ(Rotate_Reflection(IVec3{{1, 0, 0}}, r3), (IVec3{{0, -1, 0}}));
    EXPECT_EQ(Rotate_Reflection(IVec3{{1, 2, 3}}, r3), (IVec3{{2, -3, 3}}));
    EXPECT_EQ(Rotate_Reflection_Real(Vec3{{0.5f, 1, 0}}, r3), (Vec3{{1, -1.5f, 0}}));

    // A lattice symmetry keeps s, and three turns give the identity.
    Cell_Type hex = make_cell(3.2f, 3.2f, 5.2f, 90, 90, 120);
    for (const Hkl_Case& t : index_cases) {
        IVec3 h{{t.h, t.k, t.l}};
        IVec3 h1 = Rotate_Reflection(h, r3);
        EXPECT_NEAR(Calc_Sinthl(h1, hex), Calc_Sinthl(h, hex), 1e-6);
        EXPECT_EQ(Rotate_Reflection(Rotate_Reflection(h1, r3), r3), h);
    }
}

// Indices at an int's limits: the image of -2^31 under -1 (and a sum of two large products)
// has no int and ends at the limit, where the int arithmetic overflowed.
TEST(ReflectionIndices, RotationOfIndicesAtTheLimitsOfAnInt) {
    IMat3 minus = IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    EXPECT_EQ(Rotate_Reflection(IVec3{{INT_MIN, INT_MAX, 0}}, minus),
              (IVec3{{INT_MAX, -INT_MAX, 0}}));
    IMat3 r3 = IMat3::from_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
    // (h, k) -> (k, -h - k): -h - k of two large negatives is beyond an int.
    EXPECT_EQ(Rotate_Reflection(IVec3{{INT_MIN + 1, INT_MIN + 1, 5}}, r3),
              (IVec3{{INT_MIN + 1, INT_MAX, 5}}));
}

TEST(ReflectionCount, EstimateOfTheSphereAndShell) {
    const double sphere = 4.0 * 3.141592653589793 / 3.0;  // 8 s^3 with s = 0.5 is 1
    EXPECT_EQ(Estimate_Reflection_Count(0.5f, 1000.0f), int(1.05 * sphere * 1000));
    EXPECT_EQ(Estimate_Reflection_Count(0.5f, 1000.0f), 4398);
    EXPECT_EQ(Estimate_Reflection_Count(0.5f, 1000.0f, std::nullopt, 4), 2199);
    EXPECT_EQ(Estimate_Reflection_Count(0.5f, 1000.0f, std::nullopt, 1), 8796);
    EXPECT_EQ(Estimate_Reflection_Count(0.5f, 1000.0f, std::nullopt, 0), 8796);
    // A shell: the margin applies to the outer sphere only.
    EXPECT_NEAR(Estimate_Reflection_Count(0.5f, 1000.0f, 0.25f), (1.05 - 0.125) * sphere * 1000,
                1.0);
    // smin above smax is not clamped.
    int n = Estimate_Reflection_Count(0.5f, 1000.0f, 1.0f);
    EXPECT_LT(n, 0);
    EXPECT_NEAR(n, (1.05 - 8.0) * sphere * 1000, 1.0);
    // Far too many for an int: the largest int, not an overflow.
    EXPECT_EQ(Estimate_Reflection_Count(50.0f, 1.0e6f), INT_MAX);
    EXPECT_EQ(Estimate_Reflection_Count(50.0f, 1.0e6f, std::nullopt, 2), INT_MAX);
}

TEST(ReflectionLists, AllocationZeroesAndReplaces) {
    Reflection_List_Record list;
    Allocate_Reflection_List(list, 3);
    ASSERT_EQ(list.Count, 3);
    ASSERT_EQ(list.Reflections.size(), 3);
    EXPECT_EQ(list.Reflections.lbound(), 1);
    for (const Reflection_Record& r : list.Reflections) {
        EXPECT_EQ(r.Hkl, (IVec3{{0, 0, 0}}));
        EXPECT_EQ(r.Mult, 0);
        for (float v : {r.Fobs, r.Fc, r.SFobs, r.Sinthl, r.Spare_1, r.Phase, r.F_Real, r.F_Imag,
                        r.Spare_2, r.Spare_3})
            EXPECT_EQ(v, 0.0f);
    }
    list.Reflections(2).Sinthl = 0.3f;
    Allocate_Reflection_List(list, 2);
    ASSERT_EQ(list.Reflections.size(), 2);
    EXPECT_EQ(list.Reflections(2).Sinthl, 0.0f);

    Allocate_Reflection_List(list);
    EXPECT_EQ(list.Count, 0);
    EXPECT_FALSE(list.Reflections.allocated());
    Allocate_Reflection_List(list, 4);
    Allocate_Reflection_List(list, 0);
    EXPECT_EQ(list.Count, 0);
    EXPECT_FALSE(list.Reflections.allocated());
    Allocate_Reflection_List(list, -2);
    EXPECT_EQ(list.Count, -2);
    EXPECT_FALSE(list.Reflections.allocated());
}
