#include "numerics/algebra3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace {

using namespace quarnel;
using CD = std::complex<double>;
using CF = std::complex<float>;

class Algebra3D : public ::testing::Test {
  protected:
    void TearDown() override {
        Reset_Algebra3D_Tolerance();
        Clear_Algebra3D_Error();
    }
    std::mt19937 rng{20240611};
    float uniform() { return std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng); }
    Vec3 random_vector() { return {{uniform(), uniform(), uniform()}}; }
    Mat3 random_matrix() {
        Mat3 a;
        for (float& x : a.m) x = uniform();
        return a;
    }
};

template <class T>
T Dot(const Vec<T, 3>& a, const Vec<T, 3>& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

template <class T>
Mat<T, 3> Product(const Mat<T, 3>& a, const Mat<T, 3>& b) {
    Mat<T, 3> c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
}

template <class T>
Vec<T, 3> Apply(const Mat<T, 3>& a, const Vec<T, 3>& v) {
    Vec<T, 3> w;
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) w(i) += a(i, k) * v(k);
    return w;
}

void Expect_Near(const Vec3& a, const Vec3& b, float tol) {
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << "component " << i;
}

void Expect_Near(const Mat3& a, const Mat3& b, float tol) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << i << "," << j;
}

TEST_F(Algebra3D, ModuleStateStartsClear) {
    EXPECT_FALSE(Algebra3D_Error);
    EXPECT_TRUE(Algebra3D_Error_Text.empty());
    EXPECT_EQ(Algebra3D_Tolerance, 1.0e-5f);
    Set_Algebra3D_Tolerance(0.5f);
    EXPECT_EQ(Algebra3D_Tolerance, 0.5f);
    EXPECT_EQ(Math_Tolerance, 1.0e-5f);  // independent of the general tolerance
    Reset_Algebra3D_Tolerance();
    EXPECT_EQ(Algebra3D_Tolerance, 1.0e-5f);
}

TEST_F(Algebra3D, CrossTripleAndTensorProducts) {
    EXPECT_EQ(Vector_Product_3D(IVec3{{1, 0, 0}}, IVec3{{0, 1, 0}}), (IVec3{{0, 0, 1}}));
    EXPECT_EQ(Vector_Product_3D(Vec<CF, 3>{{CF(0, 1), 0, 0}}, Vec<CF, 3>{{0, CF(0, 1), 0}}),
              (Vec<CF, 3>{{0, 0, CF(-1, 0)}}));
    EXPECT_EQ(Vector_Product_3D(Vec<CD, 3>{{CD(0, 1), 0, 0}}, Vec<CD, 3>{{0, CD(0, 1), 0}}),
              (Vec<CD, 3>{{0, 0, CD(-1, 0)}}));
    static_assert(Triple_Product(IVec3{{1, 0, 0}}, IVec3{{0, 1, 0}}, IVec3{{0, 0, 1}}) == 1);
    for (int trial = 0; trial < 20; ++trial) {
        const Vec3 a = random_vector(), b = random_vector(), c = random_vector();
        const Vec3 n = Vector_Product_3D(a, b);
        EXPECT_NEAR(Dot(n, a), 0.0f, 1e-5f);
        EXPECT_NEAR(Dot(n, b), 0.0f, 1e-5f);
        // |a x b|^2 = |a|^2 |b|^2 - (a . b)^2.
        EXPECT_NEAR(Dot(n, n), Dot(a, a) * Dot(b, b) - Dot(a, b) * Dot(a, b), 1e-4f);
        // The triple product is the determinant of the columns.
        Mat3 m;
        for (int i = 1; i <= 3; ++i) {
            m(i, 1) = a(i);
            m(i, 2) = b(i);
            m(i, 3) = c(i);
        }
        EXPECT_NEAR(Triple_Product(a, b, c), Determinant_3x3(m), 1e-5f);
        EXPECT_NEAR(Triple_Product(a, b, c), Triple_Product(b, c, a), 1e-5f);
    }
    const Mat<int, 3> t = Tensor_Product_3D(IVec3{{1, 2, 3}}, IVec3{{4, 5, 6}});
    EXPECT_EQ(t, (Mat<int, 3>::from_rows({{4, 5, 6}, {8, 10, 12}, {12, 15, 18}})));
    const Mat<CF, 3> tc =
        Tensor_Product_3D(Vec<CF, 3>{{CF(0, 1), 1, 1}}, Vec<CF, 3>{{CF(0, 1), 1, 1}});
    EXPECT_EQ(tc(1, 1), CF(-1, 0));  // no conjugation
}

TEST_F(Algebra3D, Determinants) {
    EXPECT_EQ(Determinant_3x3(IMat3::from_rows({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}})), 6);
    EXPECT_EQ(Determinant_3x3(IMat3::from_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}})), 1);
    EXPECT_EQ(Determinant_3x3(IMat3::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})), -1);
    EXPECT_FLOAT_EQ(Determinant_3x3(Mat3::from_rows({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}})), 6.0f);
    EXPECT_DOUBLE_EQ(Determinant_3x3(DMat3::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}})), -3.0);
}

TEST_F(Algebra3D, SkewMatrixGivesTheCrossProduct) {
    const Mat<int, 3> s = Skew_Matrix_3D(IVec3{{1, 2, 3}});
    EXPECT_EQ(s, (Mat<int, 3>::from_rows({{0, 3, -2}, {-3, 0, 1}, {2, -1, 0}})));
    const Vec3 v = random_vector(), w = random_vector();
    Expect_Near(Apply(Skew_Matrix_3D(v), w), Vector_Product_3D(w, v), 1e-5f);
}

TEST_F(Algebra3D, InversesTimesMatrixGiveTheIdentity) {
    for (int trial = 0; trial < 20; ++trial) {
        const Mat3 a = random_matrix();
        if (std::abs(Determinant_3x3(a)) < 0.1f) continue;
        Expect_Near(Product(Cofactor_Inverse_3x3(a), a), Mat3::identity(), 1e-4f);
        Mat3 b;
        int ifail = -1;
        Invert_3x3_With_Flag(a, b, ifail);
        EXPECT_EQ(ifail, 0);
        EXPECT_FALSE(Algebra3D_Error);
        Expect_Near(Product(a, b), Mat3::identity(), 1e-4f);
    }
    const DMat3 d = DMat3::from_rows({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
    const DMat3 p = Product(Cofactor_Inverse_3x3(d), d);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(p(i, j), i == j ? 1.0 : 0.0, 1e-14);
}

TEST_F(Algebra3D, SingularInverses) {
    EXPECT_EQ(Cofactor_Inverse_3x3(Mat3{}), Mat3{});
    EXPECT_EQ(Cofactor_Inverse_3x3(DMat3::from_rows({{1, 2, 3}, {2, 4, 6}, {0, 0, 1}})), DMat3{});

    Algebra3D_Error = true;
    Mat3 b;
    int ifail = -1;
    Invert_3x3_With_Flag(Mat3::identity(), b, ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(b, Mat3::identity());
    EXPECT_FALSE(Algebra3D_Error);
    EXPECT_TRUE(Algebra3D_Error_Text.empty());

    // det = 1.0e-21: the adjugate comes back unscaled.
    const Mat3 tiny = Mat3::from_rows({{1.0e-7f, 0, 0}, {0, 1.0e-7f, 0}, {0, 0, 1.0e-7f}});
    Invert_3x3_With_Flag(tiny, b, ifail);
    EXPECT_EQ(ifail, 1);
    EXPECT_TRUE(Algebra3D_Error);
    EXPECT_EQ(Algebra3D_Error_Text, "Singular Matrix: inversion impossible");
    Expect_Near(b, Mat3::from_rows({{1e-14f, 0, 0}, {0, 1e-14f, 0}, {0, 0, 1e-14f}}), 1e-20f);
}

TEST_F(Algebra3D, RotationsAboutTheAxes) {
    Expect_Near(Rotate_About_Z(Vec3{{1, 0, 0}}, 90.0f), Vec3{{0, 1, 0}}, 1e-7f);
    Expect_Near(Rotate_About_X(Vec3{{0, 1, 0}}, 90.0f), Vec3{{0, 0, 1}}, 1e-7f);
    Expect_Near(Rotate_About_Y(Vec3{{0, 0, 1}}, 90.0f), Vec3{{1, 0, 0}}, 1e-7f);
    Expect_Near(Rotate_About_Z(Vec3{{1, 1, 0}}, 45.0f), Vec3{{0, std::sqrt(2.0f), 0}}, 1e-6f);
    const Vec3 v = random_vector();
    for (float angle : {17.0f, -123.5f, 270.0f}) {
        // The matrix of each rotation, from the images of the basis vectors, is proper and
        // orthogonal; rotating back restores the vector.
        for (int axis = 1; axis <= 3; ++axis) {
            auto rotate = [axis](const Vec3& x, float a) {
                return axis == 1   ? Rotate_About_X(x, a)
                       : axis == 2 ? Rotate_About_Y(x, a)
                                   : Rotate_About_Z(x, a);
            };
            Mat3 r;
            for (int j = 1; j <= 3; ++j) {
                Vec3 e;
                e(j) = 1.0f;
                const Vec3 col = rotate(e, angle);
                for (int i = 1; i <= 3; ++i) r(i, j) = col(i);
            }
            EXPECT_NEAR(Determinant_3x3(r), 1.0f, 1e-6f);
            Mat3 rt;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) rt(i, j) = r(j, i);
            Expect_Near(Product(rt, r), Mat3::identity(), 1e-6f);
            Expect_Near(rotate(rotate(v, angle), -angle), v, 1e-5f);
            EXPECT_NEAR(Calc_Transformed_Length(r, v), std::sqrt(Dot(v, v)), 1e-5f);
        }
    }
    EXPECT_FLOAT_EQ(Calc_Transformed_Length(Mat3::from_rows({{2, 0, 0}, {0, 0, 0}, {0, 0, 0}}),
                                            Vec3{{3, 4, 5}}),
                    6.0f);
}

TEST_F(Algebra3D, SphericalCoordinates) {
    float r = -1, theta = -1, phi = -1;
    Cart_To_Spheric_Coord(Vec3{}, r, theta, phi);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(theta, 0.0f);
    EXPECT_EQ(phi, 0.0f);
    Cart_To_Spheric_Coord(Vec3{{0, 0, -2}}, r, theta, phi, "D");
    EXPECT_EQ(r, 2.0f);
    EXPECT_FLOAT_EQ(theta, 180.0f);
    EXPECT_EQ(phi, 0.0f);
    Cart_To_Spheric_Coord(Vec3{{1, 1, 0}}, r, theta, phi, "d");
    EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(theta, 90.0f);
    EXPECT_FLOAT_EQ(phi, 45.0f);
    Cart_To_Spheric_Coord(Vec3{{1, 1, 0}}, r, theta, phi, "R");
    EXPECT_FLOAT_EQ(phi, std::numbers::pi_v<float> / 4);
    Cart_To_Spheric_Coord(Vec3{{1, 1, 0}}, r, theta, phi);
    EXPECT_FLOAT_EQ(theta, std::numbers::pi_v<float> / 2);

    // Round trips in both precisions and both units.
    Vec3 x;
    Spheric_To_Cart_Coord(2.0f, 60.0f, -30.0f, x, "D");
    Expect_Near(x, Vec3{{1.5f, -std::sqrt(3.0f) / 2, 1.0f}}, 1e-6f);
    Cart_To_Spheric_Coord(x, r, theta, phi, "D");
    EXPECT_NEAR(r, 2.0f, 1e-6f);
    EXPECT_NEAR(theta, 60.0f, 1e-4f);
    EXPECT_NEAR(phi, -30.0f, 1e-4f);
    DVec3 dx;
    double dr, dtheta, dphi;
    Spheric_To_Cart_Coord(3.0, 2.5, 1.0, dx);
    Cart_To_Spheric_Coord(dx, dr, dtheta, dphi);
    EXPECT_NEAR(dr, 3.0, 1e-14);
    EXPECT_NEAR(dtheta, 2.5, 1e-14);
    EXPECT_NEAR(dphi, 1.0, 1e-14);
}

TEST_F(Algebra3D, CylindricalCoordinates) {
    float r, phi, z;
    Cart_To_Cylindric_Coord(Vec3{{1.0e-6f, 1.0e-6f, 5}}, r, phi, z, "D");
    EXPECT_EQ(phi, 0.0f);
    EXPECT_EQ(z, 5.0f);
    Set_Algebra3D_Tolerance(1.0e-7f);
    Cart_To_Cylindric_Coord(Vec3{{1.0e-6f, 1.0e-6f, 5}}, r, phi, z, "D");
    EXPECT_FLOAT_EQ(phi, 45.0f);
    Reset_Algebra3D_Tolerance();

    Vec3 x;
    Cylindric_To_Cart_Coord(2.0f, 120.0f, -1.0f, x, "D");
    Expect_Near(x, Vec3{{-1.0f, std::sqrt(3.0f), -1.0f}}, 1e-6f);
    Cart_To_Cylindric_Coord(x, r, phi, z, "D");
    EXPECT_NEAR(r, 2.0f, 1e-6f);
    EXPECT_NEAR(phi, 120.0f, 1e-4f);
    DVec3 dx;
    double dr, dphi, dz;
    Cylindric_To_Cart_Coord(1.5, -2.0, 4.0, dx, "x");  // any other letter: radians
    Cart_To_Cylindric_Coord(dx, dr, dphi, dz, "");
    EXPECT_NEAR(dr, 1.5, 1e-15);
    EXPECT_NEAR(dphi, -2.0, 1e-15);
    EXPECT_EQ(dz, 4.0);
}

TEST_F(Algebra3D, JacobiDiagonalisesSymmetricMatrices) {
    for (int trial = 0; trial < 20; ++trial) {
        Mat3 a = random_matrix();
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j < i; ++j) a(i, j) = a(j, i);
        Vec3 e;
        Mat3 v;
        Jacobi_Diagonalize_3x3(a, e, v);
        ASSERT_FALSE(Algebra3D_Error);
        Mat3 vt;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) vt(i, j) = v(j, i);
        Expect_Near(Product(vt, v), Mat3::identity(), 1e-5f);
        Expect_Near(Product(vt, Product(a, v)),
                    Mat3::from_rows({{e(1), 0, 0}, {0, e(2), 0}, {0, 0, e(3)}}), 2e-5f);
        // Eigenvalues keep the trace and the determinant.
        EXPECT_NEAR(e(1) + e(2) + e(3), a(1, 1) + a(2, 2) + a(3, 3), 1e-5f);
        EXPECT_NEAR(e(1) * e(2) * e(3), Determinant_3x3(a), 1e-4f);
    }
}

TEST_F(Algebra3D, JacobiSpecialCases) {
    Vec3 e;
    Mat3 v;
    // Known spectrum: the (1,2) block has eigenvalues 1 and 3 along (1,-1) and (1,1).
    Jacobi_Diagonalize_3x3(Mat3::from_rows({{2, 1, 0}, {1, 2, 0}, {0, 0, 5}}), e, v);
    EXPECT_FALSE(Algebra3D_Error);
    Vec3 sorted = e;
    std::sort(sorted.begin(), sorted.end());
    Expect_Near(sorted, Vec3{{1, 3, 5}}, 1e-6f);

    // A diagonal matrix with distinct entries is left alone.
    Jacobi_Diagonalize_3x3(Mat3::from_rows({{3, 0, 0}, {0, -1, 0}, {0, 0, 2}}), e, v);
    EXPECT_EQ(e, (Vec3{{3, -1, 2}}));
    EXPECT_EQ(v, Mat3::identity());
    // The lower triangle is never read.
    Jacobi_Diagonalize_3x3(Mat3::from_rows({{3, 0, 0}, {5, -1, 0}, {0, 0, 2}}), e, v);
    EXPECT_EQ(e, (Vec3{{3, -1, 2}}));
    EXPECT_EQ(v, Mat3::identity());

    // Equal diagonal elements still get quarter turns: V is orthonormal but not the identity.
    Jacobi_Diagonalize_3x3(Mat3::identity(), e, v);
    EXPECT_FALSE(Algebra3D_Error);
    Expect_Near(e, Vec3{{1, 1, 1}}, 1e-6f);
    EXPECT_NE(v, Mat3::identity());
    Mat3 vt;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) vt(i, j) = v(j, i);
    Expect_Near(Product(vt, v), Mat3::identity(), 1e-6f);

    // The zero matrix is diagonal already, not a failure to converge.
    Algebra3D_Error = true;
    Jacobi_Diagonalize_3x3(Mat3{}, e, v);
    EXPECT_FALSE(Algebra3D_Error);
    EXPECT_EQ(e, Vec3{});
}

// A = R diag(lambda) R^t with R = Rz(alpha) Ry(beta) Rx(gamma) written out in double: the
// columns of R are the eigenvectors, independent of the routine under test. A is then rounded
// to single precision, which moves the eigenvectors of a pair with relative gap g by about
// 1e-7 / g; the eigenvectors must be that good, not limited by when the sweeps stop.
TEST_F(Algebra3D, JacobiResolvesNearlyDegeneratePairs) {
    struct Case {
        double lambda[3];
        double alpha, beta, gamma;  // radians
    };
    const Case cases[] = {
        {{1.0, 1.0007, 2.5}, 0.7, 0.4, 1.1},
        {{0.02, 0.020014, 0.035}, -1.2, 0.9, 0.3},  // the size of a U tensor in A^2
        {{0.031, 0.0125, 0.0125 * (1 + 7e-4)}, 2.1, -0.6, 0.8},
        {{5.0, 5.0 * (1 - 5e-4), 5.0 * (1 + 8e-4)}, 0.3, 1.3, -0.9},  // three close values
    };
    for (const Case& k : cases) {
        const double ca = std::cos(k.alpha), sa = std::sin(k.alpha);
        const double cb = std::cos(k.beta), sb = std::sin(k.beta);
        const double cg = std::cos(k.gamma), sg = std::sin(k.gamma);
        const double r[3][3] = {{ca * cb, ca * sb * sg - sa * cg, ca * sb * cg + sa * sg},
                                {sa * cb, sa * sb * sg + ca * cg, sa * sb * cg - ca * sg},
                                {-sb, cb * sg, cb * cg}};
        Mat3 a;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                for (int m = 0; m < 3; ++m) sum += r[i][m] * k.lambda[m] * r[j][m];
                a(i + 1, j + 1) = static_cast<float>(sum);
            }
        Vec3 e;
        Mat3 v;
        Jacobi_Diagonalize_3x3(a, e, v);
        ASSERT_FALSE(Algebra3D_Error);
        for (int i = 1; i <= 3; ++i) {
            // The computed eigenvalue picks its reference column.
            int m = 0;
            for (int n = 1; n < 3; ++n)
                if (std::abs(e(i) - k.lambda[n]) < std::abs(e(i) - k.lambda[m])) m = n;
            EXPECT_NEAR(e(i), k.lambda[m], 1e-6 * k.lambda[m]);
            double dot = 0.0, length = 0.0;
            for (int row = 0; row < 3; ++row) {
                dot += v(row + 1, i) * r[row][m];
                length += double(v(row + 1, i)) * v(row + 1, i);
            }
            EXPECT_NEAR(length, 1.0, 1e-6);
            // The sine of the angle between the computed and the reference direction.
            EXPECT_LT(std::sqrt(std::max(0.0, 1.0 - dot * dot)), 1e-3)
                << "eigenvalue " << k.lambda[m] << " of the case with alpha " << k.alpha;
        }
        for (int i = 1; i <= 3; ++i)
            for (int j = i + 1; j <= 3; ++j) {
                double dot = 0.0;
                for (int row = 1; row <= 3; ++row) dot += double(v(row, i)) * v(row, j);
                EXPECT_NEAR(dot, 0.0, 1e-6);
            }
    }
}

TEST_F(Algebra3D, JacobiReportsNonConvergence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vec3 e;
    Mat3 v;
    Jacobi_Diagonalize_3x3(Mat3::from_rows({{1, nan, 0}, {0, 2, 0}, {0, 0, 3}}), e, v);
    EXPECT_TRUE(Algebra3D_Error);
    EXPECT_EQ(Algebra3D_Error_Text, " Convergence not reached in diagonalization");
}

}  // namespace
