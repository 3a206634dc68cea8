/*
 * Computes angles, distances and rotation matrices for crystal geometry, and manages point lists
 * and the shared geometry error. Positions come as fractional coordinates, which the cell's matrix
 * turns into Cartesian ones, or as Cartesian or spherical ones. The public overloads reduce to a
 * few local helpers: the vector angles share one template, and the rotations share one conversion
 * of the angle's unit. Degenerate input to the angle functions gives 0 and does not touch
 * Geometry_Error_State, so a caller cannot tell it from a true zero angle.
 */
#include "geometry/geometry_core.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"

namespace quarnel {

void Clear_Geometry_Error() {
    Geometry_Error_State.Clear();
}

void Set_Geometry_Error(std::string_view text) {
    Geometry_Error_State.Set(text);
}

void Allocate_Point_List(int n, Point_List_Record& list, int& status) {
    if (n <= 0) {
        // A count below 1 is reported through the status alone; the list keeps what it held.
        status = 1;
        return;
    }
    status = 0;
    // The count sizes only arrays not yet allocated. Those already there keep their size and are
    // just cleared, so another size takes effect only after Free_Point_List.
    if (!list.Point_Label.allocated()) list.Point_Label.resize(n);
    if (!list.Point_Tag.allocated()) list.Point_Tag.resize(n);
    if (!list.Point_Position.allocated()) list.Point_Position.resize(n);
    for (std::string& label : list.Point_Label) label.clear();
    list.Point_Tag.fill(0);
    list.Point_Position.fill(Vec3{});
    list.Point_Count = 0;
}

void Free_Point_List(Point_List_Record& list) {
    list.Point_Label.release();
    list.Point_Tag.release();
    list.Point_Position.release();
}

namespace {

float Length(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

float Dot(const Vec3& u, const Vec3& v) {
    return u(1) * v(1) + u(2) * v(2) + u(3) * v(3);
}

Vec3 Difference(const Vec3& a, const Vec3& b) {
    return {{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
}

// The angle of two vectors of n components given as element readers, with an optional metric.
template <class U, class V, class G>
float Vector_Angle(int n, const U& u, const V& v, const G* g) {
    // Evaluates left * G * right, or the plain dot product without a metric. Elements are cast to
    // float one by one, which lets integer and real vectors share this code.
    auto form = [&](auto&& left, auto&& right) {
        float sum = 0.0f;
        for (int i = 1; i <= n; ++i) {
            if (g) {
                float gr = 0.0f;
                for (int j = 1; j <= n; ++j) gr += (*g)(i, j) * static_cast<float>(right(j));
                sum += static_cast<float>(left(i)) * gr;
            } else {
                sum += static_cast<float>(left(i)) * static_cast<float>(right(i));
            }
        }
        return sum;
    };
    const float mu = std::sqrt(form(u, u));
    const float mv = std::sqrt(form(v, v));
    // Written as a negated comparison so that a NaN length is caught along with one too short to
    // define a direction. With no common components both sums are 0 and the result is 0 too.
    if (!(mu >= 1.0e-5f) || !(mv >= 1.0e-5f)) return 0.0f;
    return Arccos_Deg(form(u, v) / mu / mv);
}

float Angle_Value(float angle, std::optional<std::string_view> mode) {
    // Only the first letter of the mode counts: "D" or "d" means degrees, anything else or no mode
    // means the angle is already in radians, as std::cos and std::sin need it.
    if (mode && !mode->empty() && ((*mode)[0] == 'D' || (*mode)[0] == 'd'))
        return static_cast<float>(static_cast<double>(angle) * Deg_To_Rad);
    return angle;
}

Mat3 Product(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return c;
}

}  // namespace

float Calc_Dihedral_Angle(const Vec3& u, const Vec3& v, const Vec3& w) {
    // The normals of the planes (u, v) and (v, w) enclose the dihedral angle; if three successive
    // points lie on a line, one normal vanishes and the angle is returned as 0.
    const Vec3 a = Vector_Product_3D(u, v);
    const Vec3 b = Vector_Product_3D(v, w);
    const float la = Length(a), lb = Length(b);
    if (!(la >= 1.0e-5f) || !(lb >= 1.0e-5f)) return 0.0f;
    const float angle = Arccos_Deg(Dot(a, b) / la / lb);
    // The arccosine has no sign, so it comes from the side of v on which a x b lies. For u =
    // (1,0,0), v = (0,1,0), w = (0,0,1) the normals are (0,0,1) and (1,0,0), their product (0,1,0)
    // runs along v, and the result is -90; w = (0,0,-1) gives +90.
    const float s = Dot(Vector_Product_3D(a, b), v) < 0.0f ? -1.0f : 1.0f;
    return -s * angle;
}

float Calc_Dihedral_Angle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
    return Calc_Dihedral_Angle(Difference(p2, p1), Difference(p3, p2), Difference(p4, p3));
}

namespace {
// The components the two vectors and the metric all have.
int Common_Length(int nu, int nv, const Array<float, 2>* g) {
    // Taking the shortest extent keeps the loops of Vector_Angle inside both vectors and the
    // metric; surplus components are ignored.
    const int n = std::min(nu, nv);
    return g ? std::min({n, g->rows(), g->cols()}) : n;
}
}  // namespace

float Calc_Vector_Angle(const Array<float, 1>& u, const Array<float, 1>& v,
                        const Array<float, 2>* g) {
    return Vector_Angle(Common_Length(u.size(), v.size(), g), u, v, g);
}

float Calc_Vector_Angle(const Array<int, 1>& u, const Array<int, 1>& v, const Array<float, 2>* g) {
    return Vector_Angle(Common_Length(u.size(), v.size(), g), u, v, g);
}

float Calc_Vector_Angle(const Vec3& u, const Vec3& v, const Mat3* g) {
    return Vector_Angle(3, u, v, g);
}

float Calc_Vector_Angle(const IVec3& u, const IVec3& v, const Mat3* g) {
    return Vector_Angle(3, u, v, g);
}

float Reduce_Angle(float x) {
    constexpr double pi = std::numbers::pi;
    // The shift by three full turns keeps the argument of fmod from being negative for x down to
    // -6 pi, as fmod takes the sign of its argument. The remainder lies in 0 to 2 pi, and its
    // upper half is then moved down a turn: 4 stays 4 and becomes about -2.283.
    const float r = static_cast<float>(std::fmod(static_cast<double>(x) + 6.0 * pi, 2.0 * pi));
    return r > static_cast<float>(pi) ? static_cast<float>(r - 2.0 * pi) : r;
}

Array<float, 1> Reduce_Angle(const Array<float, 1>& x) {
    Array<float, 1> r = x;
    for (float& e : r) e = Reduce_Angle(e);
    return r;
}

float Reduce_Frac_To_Cell(float x) {
    // The shift makes truncation act as a floor for x down to -10: -0.25 becomes 9.75 and gives
    // 0.75, 1.25 becomes 11.25 and gives 0.25. The sum is held in single precision, so the last
    // digits of a small x are lost.
    const float shifted = x + 10.0f;
    return shifted - std::trunc(shifted);
}

Array<float, 1> Reduce_Frac_To_Cell(const Array<float, 1>& x) {
    Array<float, 1> r = x;
    for (float& e : r) e = Reduce_Frac_To_Cell(e);
    return r;
}

Vec3 Reduce_Frac_To_Cell(const Vec3& x) {
    return Reduce_To_Unit_Cell(x);
}

float Calc_Frac_Distance(const Vec3& x1, const Vec3& x2, const Cell_Type& cell) {
    return Calc_Transformed_Length(cell.Cr_Orth_cel, Difference(x2, x1));
}

double Calc_Frac_Distance(const DVec3& x1, const DVec3& x2, const Cell_Type& cell) {
    double sum = 0.0;
    for (int i = 1; i <= 3; ++i) {
        // Component i of the Cartesian difference vector. The positions are used as given, without
        // looking for a nearer lattice image: 0.05 and 0.95 on one axis are 0.9 of it apart.
        double c = 0.0;
        for (int j = 1; j <= 3; ++j)
            c += static_cast<double>(cell.Cr_Orth_cel(i, j)) * (x2(j) - x1(j));
        sum += c * c;
    }
    return std::sqrt(sum);
}

float Calc_Cart_Distance(const Vec3& p1, const Vec3& p2, std::optional<std::string_view> mode) {
    const char m = mode && !mode->empty() ? (*mode)[0] : 'C';
    if (m == 'C' || m == 'c') return Length(Difference(p2, p1));
    // An unknown mode yields 0, the same value as for two coinciding points.
    if (m != 'S' && m != 's') return 0.0f;
    auto cartesian = [](const Vec3& p) {
        // Spherical points hold radius, polar angle from z and azimuth, both angles in degrees:
        // (2, 90, 0) is the Cartesian point (2, 0, 0).
        const float st = Sin_Deg(p(2));
        return Vec3{{p(1) * st * Cos_Deg(p(3)), p(1) * st * Sin_Deg(p(3)), p(1) * Cos_Deg(p(2))}};
    };
    return Length(Difference(cartesian(p2), cartesian(p1)));
}

Mat3 Calc_Rotation_X(float angle, std::optional<std::string_view> mode) {
    const float t = Angle_Value(angle, mode);
    const float c = std::cos(t), s = std::sin(t);
    // The matrices act on column vectors, and a positive angle turns y towards z here, z towards x
    // in Calc_Rotation_Y and x towards y in Calc_Rotation_Z.
    return Mat3::from_rows({{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}});
}

Mat3 Calc_Rotation_Y(float angle, std::optional<std::string_view> mode) {
    const float t = Angle_Value(angle, mode);
    const float c = std::cos(t), s = std::sin(t);
    return Mat3::from_rows({{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}});
}

Mat3 Calc_Rotation_Z(float angle, std::optional<std::string_view> mode) {
    const float t = Angle_Value(angle, mode);
    const float c = std::cos(t), s = std::sin(t);
    return Mat3::from_rows({{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}});
}

Mat3 Calc_Angles_Rotation_Matrix(float phi, float theta, float chi,
                                 std::optional<std::string_view> mode) {
    const float p = Angle_Value(phi, mode), t = Angle_Value(theta, mode),
                x = Angle_Value(chi, mode);
    const float c1 = std::cos(p), s1 = std::sin(p), c2 = std::cos(t), s2 = std::sin(t),
                c3 = std::cos(x), s3 = std::sin(x);
    // The written-out product Rz(phi) * Ry(theta) * Rz(chi). Its third column is where the z axis
    // goes: the direction with polar angle theta and azimuth phi.
    return Mat3::from_rows({{c1 * c2 * c3 - s1 * s3, -c1 * c2 * s3 - s1 * c3, c1 * s2},
                            {s1 * c2 * c3 + c1 * s3, -s1 * c2 * s3 + c1 * c3, s1 * s2},
                            {-s2 * c3, s2 * s3, c2}});
}

void Calc_Rotation_XYZ(const Vec3& angles, Mat3& matrix) {
    // On a column vector the z rotation acts first, then y, then x; rotations do not commute, so
    // the order of the factors matters. The angles are taken in degrees.
    matrix = Product(Calc_Rotation_X(angles(1), "D"),
                     Product(Calc_Rotation_Y(angles(2), "D"), Calc_Rotation_Z(angles(3), "D")));
}

}  // namespace quarnel
