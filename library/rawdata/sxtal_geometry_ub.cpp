/*
 * Builds orientation (UB) matrices, reads the cell back from them and finds crystal settings for
 * rotations about a chosen axis. The two generators place a pair of reflections in the horizontal
 * plane and pass the resulting vectors to Calc_UB_From_Vector_Pairs. Calc_Psi_From_Angles and
 * Rotate_Psi_Angles solve the same frame equation, one for psi and one for the setting, and
 * Calc_Angles_Axis_Held chains them to bring a reflection onto the detector while an axis keeps
 * its direction. Calc_Rotation_Scan_Angles works from a vector alone, without a UB matrix.
 */
#include "rawdata/sxtal_geometry_ub.h"

#include <cmath>

#include "geometry/geometry_core.h"
#include "geometry/geometry_orientation.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "rawdata/sxtal_geometry_core.h"

namespace quarnel {

using namespace sxtal_detail;

namespace {

namespace rt = runtime;

// GR acts as the metric of the reciprocal cell, so this is the length of the reflection's vector
// without needing an orientation.
float reciprocal_length(const Mat3& gr, const Vec3& h) {
    return std::sqrt(Dot(h, Times(gr, h)));
}

// The scattering vector of a reflection in the horizontal plane with every crystal angle at 0,
// turned back to the phi-axis frame from phi = p.
Vec3 horizontal_vector(float d, float theta, float p) {
    Mat3 m;
    Get_Phi_Matrix(p, m);
    // This is the vector that diffracts at gamma = 2 theta and nu = 0: (sin 2 theta, cos 2 theta -
    // 1, 0) / wave equals d (cos theta, -sin theta, 0) when d = 2 sin(theta) / wave.
    return Times_Transposed(m, Vec3{{d * Cos_Deg(theta), -d * Sin_Deg(theta), 0.0f}});
}

// d1 and d2 are reciprocal lengths, not spacings; the angles are in degrees.
struct Pair_Angles {
    float d1 = 0.0f, d2 = 0.0f, theta1 = 0.0f, theta2 = 0.0f, alpha = 0.0f;
};

// The two reciprocal lengths, Bragg angles and the angle between the vectors; false when a
// reflection lies beyond the limiting sphere, where no Bragg angle exists.
bool pair_angles(float wave, const Cell_Type& cell, const Vec3& h1, const Vec3& h2, Pair_Angles& p,
                 std::string& message) {
    p.d1 = reciprocal_length(cell.GR, h1);
    p.d2 = reciprocal_length(cell.GR, h2);
    // wave * d / 2 is sin(theta), so it is checked before the arcsine: wave 1 with d = 2.5 gives
    // 1.25 and is refused.
    if (wave * p.d1 / 2.0f > 1.0f || wave * p.d2 / 2.0f > 1.0f) {
        message = "A reflection lies beyond the limiting sphere, no UB-matrix can be calculated";
        return false;
    }
    p.theta1 = Arcsin_Deg(wave * p.d1 / 2.0f);
    p.theta2 = Arcsin_Deg(wave * p.d2 / 2.0f);
    // The arccosine gives an unsigned angle; which vector leads is decided by the callers when
    // they choose the phi values.
    p.alpha = Arccos_Deg(Dot(h1, Times(cell.GR, h2)) / p.d1 / p.d2);
    return true;
}

// Writes ok and message just on failure, so the callers must set ok to true and clear the message
// beforehand.
void ub_from_pairs(const Cell_Type& cell, const Vec3& h1, const Vec3& h2, const Vec3& u1,
                   const Vec3& u2, Mat3& ub, bool& ok, std::string& message) {
    int code = 0;
    Calc_UB_From_Vector_Pairs(cell.BL_M, h1, h2, u1, u2, ub, code);
    if (code != 0) {
        ok = false;
        message = "Error in the calculation of UB-matrix ";
    }
}

}  // namespace

// The columns are the reciprocal axes in a Cartesian frame with the first along x and the second
// in the x-y plane. For a right-angled cell of 4, 5, 10 the matrix is diagonal with 0.25, 0.2,
// 0.1.
void Calc_BL_B_Matrix(const Cell_Type& cell, Mat3& b) {
    const Vec3& r = cell.Rec_Lengths;
    const Vec3& ra = cell.Rec_Angles;
    b = Mat3::from_rows(
        {{r(1), r(2) * Cos_Deg(ra(3)), r(3) * Cos_Deg(ra(2))},
         {0.0f, r(2) * Sin_Deg(ra(3)), -r(3) * Sin_Deg(ra(2)) * Cos_Deg(cell.Angles(1))},
         {0.0f, 0.0f, 1.0f / cell.Lengths(3)}});
}

void Calc_UB_From_Vector_Pairs(const Mat3& b, const Vec3& h1, const Vec3& h2, const Vec3& u1,
                               const Vec3& u2, Mat3& ub, int& code) {
    Vec3 c1 = Times(b, h1), c2 = Times(b, h2), p1 = u1, p2 = u2;
    Mat3 tc, tp;
    Build_Orthonormal_Triple(c1, c2, tc, code);
    // The second triple is skipped after a failure, so code keeps the first error.
    if (code == 0) Build_Orthonormal_Triple(p1, p2, tp, code);
    if (code != 0) {
        ub = Mat3{};
        return;
    }
    // tp * tc^T carries each column of tc onto the matching column of tp, so it is the rotation U
    // from the crystal frame to the phi-axis frame. The vectors need to agree in direction; their
    // lengths do not scale the result, as b supplies the lengths.
    ub = Times(Times(tp, Transposed(tc)), b);
}

void Generate_UB_Two_Reflections(float wave, const Cell_Type& cell, const Vec3& h1, const Vec3& h2,
                                 float q, Mat3& ub, bool& ok, std::string& message) {
    ok = true;
    message.clear();
    // Parallel reflections leave the turn about their common direction undetermined.
    if (Are_Collinear(h1, h2, 3)) {
        ok = false;
        message = "The two provided reflections are co-linear, no UB-matrix can be calculated";
        return;
    }
    Pair_Angles p;
    if (!pair_angles(wave, cell, h1, h2, p, message)) {
        ok = false;
        return;
    }
    const Vec3 u2 = horizontal_vector(p.d2, p.theta2, q);
    // horizontal_vector turns a vector back by its own theta, and the theta terms cancel that so
    // that u1 and u2 end alpha apart. With q = 0, theta1 = 10, theta2 = 15 and alpha = 90, the phi
    // of h1 is 85; the directions are 85 - 10 = 75 and 0 - 15 = -15. Here q is the phi of h2.
    const Vec3 u1 = horizontal_vector(p.d1, p.theta1, q + p.alpha + p.theta1 - p.theta2);
    ub_from_pairs(cell, h1, h2, u1, u2, ub, ok, message);
}

void Generate_UB_Zone_Plane(float wave, const Cell_Type& cell, Zone_Axis_Record& zone,
                            const Vec3& h1, float q, Mat3& ub, bool& ok, std::string& message) {
    ok = true;
    message.clear();
    // A reference into zone, not a copy: the record is also handed to Calc_Zone_Axis_Basis as an
    // argument it can write to.
    const IVec3& uvw = zone.Zone_Axis;
    const float dot = h1(1) * static_cast<float>(uvw(1)) + h1(2) * static_cast<float>(uvw(2)) +
                      h1(3) * static_cast<float>(uvw(3));
    // A reflection belongs to the zone when hu + kv + lw = 0; the tolerance leaves room for
    // rounding in real-valued indices. For the zone (1, -1, 0), (1, 1, 0) passes with 0 and (1, 0,
    // 0) fails with 1.
    if (std::abs(dot) > 0.01f) {
        ok = false;
        message = "The given reflection: " + rt::Format_Text("(3f8.3)", h1(1), h1(2), h1(3)) +
                  " is not perpendicular to: " +
                  rt::Format_Text("(3f8.3)", static_cast<float>(uvw(1)), static_cast<float>(uvw(2)),
                                  static_cast<float>(uvw(3)));
        return;
    }
    Calc_Zone_Axis_Basis(1.0f, uvw, cell, zone, ok);
    if (!ok) {
        message = "Error in the calculation of reflection plane ";
        return;
    }
    auto as_real = [](const IVec3& v) {
        return Vec3{{static_cast<float>(v(1)), static_cast<float>(v(2)), static_cast<float>(v(3))}};
    };
    Vec3 h2 = as_real(zone.First_Vector);
    // The second reflection must span the plane together with h1, so the other basis vector steps
    // in when the first is parallel to it.
    if (Are_Collinear(h1, h2, 3)) h2 = as_real(zone.Second_Vector);
    Pair_Angles p;
    if (!pair_angles(wave, cell, h1, h2, p, message)) {
        ok = false;
        return;
    }
    const Vec3 u1 = horizontal_vector(p.d1, p.theta1, q);
    // Here q is the phi of h1 and h2 lies alpha ahead. With q = 0, theta1 = 10, theta2 = 15 and
    // alpha = 90, the phi of h2 is 95 and the directions are -10 and 80.
    const Vec3 u2 = horizontal_vector(p.d2, p.theta2, q + p.alpha - p.theta1 + p.theta2);
    ub_from_pairs(cell, h1, h2, u1, u2, ub, ok, message);
}

namespace {

// Lengths and angles of the cell whose metric is g.
std::array<float, 6> cell_of_metric(const Mat3& g) {
    // The diagonal of a metric holds squared lengths and the rest holds scalar products, so the
    // same code serves the direct and the reciprocal cell.
    const float a = std::sqrt(g(1, 1)), b = std::sqrt(g(2, 2)), c = std::sqrt(g(3, 3));
    return {a,
            b,
            c,
            Arccos_Deg(g(2, 3) / (b * c)),
            Arccos_Deg(g(3, 1) / (c * a)),
            Arccos_Deg(g(1, 2) / (a * b))};
}

void write_ub_listing(int unit, const Mat3& ub, const std::array<float, 6>& direct,
                      const std::array<float, 6>& reciprocal) {
    auto line = [unit](const std::string& text) { rt::Write_Line(unit, text); };
    // UB takes indices to the phi-axis frame, so each column of the inverse gives the h, k, l of a
    // unit vector along X, Y or Z.
    const Mat3 inverse = Cofactor_Inverse_3x3(ub);
    line("");
    line(" => Parameters deduced from the UB matrix ");
    line(" => Direct     cell dimensions: " + rt::Format_Text("(3f12.5,4x,3f9.4)", direct[0],
                                                              direct[1], direct[2], direct[3],
                                                              direct[4], direct[5]));
    line(" => Reciprocal cell dimensions: " +
         rt::Format_Text("(3f12.8,4x,3f9.4)", reciprocal[0], reciprocal[1], reciprocal[2],
                         reciprocal[3], reciprocal[4], reciprocal[5]));
    line("");
    line(" =>  Inverse of UB-Matrix ");
    line("");
    line("             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
    const char* index[3] = {"          H", "          K", "          L"};
    for (int i = 1; i <= 3; ++i)
        line(index[i - 1] +
             rt::Format_Text("(3f14.8)", inverse(i, 1), inverse(i, 2), inverse(i, 3)));
    // An element whose ratio exceeds 1 (rounding at an axis) is shown at angle 0.
    Mat3 angle;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // Column j of UB is reciprocal axis j; divided by its length, its element i is the
            // cosine of the angle to diffractometer axis i.
            const float x = ub(i, j) / reciprocal[j - 1];
            if (x <= 1.0f)
                angle(i, j) = Arccos_Deg(x);
            else
                line(" Error x >1.0! Values of x,ub,acal: " +
                     rt::Format_Text("(3e12.4)", x, ub(i, j), direct[i - 1]));
        }
    line("");
    line("    With all diffractometer angles set to 0, the angles between the ");
    line("    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
    const char* rows[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (",
                           "    (A*-Z  B*-Z  C*-Z)  ("};
    for (int i = 1; i <= 3; ++i)
        line(rows[i - 1] + rt::Format_Text("(3f12.4)", angle(i, 1), angle(i, 2), angle(i, 3)) +
             ")");
}

}  // namespace

// In UB^T UB the rotation U cancels, which leaves the reciprocal metric, and its inverse is the
// direct one. Diagonal elements 0.25, 0.2, 0.1 give 0.0625, 0.04, 0.01, hence 16, 25, 100 and a
// cell of 4, 5, 10. Each output is optional, and without a unit nothing is printed.
void Write_UB_Cell_Info(const Mat3& ub, std::optional<int> unit, std::array<float, 6>* direct_cell,
                        std::array<float, 6>* reciprocal_cell) {
    const Mat3 g_star = Times(Transposed(ub), ub);
    const std::array<float, 6> reciprocal = cell_of_metric(g_star);
    const std::array<float, 6> direct = cell_of_metric(Cofactor_Inverse_3x3(g_star));
    if (direct_cell) *direct_cell = direct;
    if (reciprocal_cell) *reciprocal_cell = reciprocal;
    if (unit) write_ub_listing(*unit, ub, direct, reciprocal);
}

namespace {

// Omega and phi turn about the same axis when chi is 0, so one matrix routine serves both.
Mat3 orientation_matrix(float omega, float chi, float phi) {
    Mat3 o, x, p;
    Get_Phi_Matrix(omega, o);
    Get_Chi_Matrix(chi, x);
    Get_Phi_Matrix(phi, p);
    return Times(o, Times(x, p));
}

// T1 of (z1, reference of h) and T2 of (z4, vertical) for the setting; false on a degenerate
// frame, with its code.
bool azimuth_frames(const Vec3& h, const Vec3& z1, float omega, float chi, float phi,
                    const Mat3& ub, Mat3& t1, Mat3& t2, int& code) {
    Vec3 z4, reference, vertical;
    Get_Z4_From_Z1(z1, omega, chi, phi, z4);
    Get_Psi_Reference_Vectors(h, ub, reference, vertical, code);
    if (code != 0) return false;
    Vec3 a = z1;
    Build_Orthonormal_Triple(a, reference, t1, code);
    if (code != 0) return false;
    Build_Orthonormal_Triple(z4, vertical, t2, code);
    return code == 0;
}

}  // namespace

// Since M = T2 Psi T1^T, the product T2^T M T1 isolates the turn Psi about the first axis, and psi
// is read from its second row. If a frame is degenerate, psi keeps its old value and code tells
// why.
void Calc_Psi_From_Angles(const Vec3& h, const Vec3& z1, float omega, float chi, float phi,
                          const Mat3& ub, float& psi, int& code) {
    Mat3 t1, t2;
    if (!azimuth_frames(h, z1, omega, chi, phi, ub, t1, t2, code)) return;
    const Mat3 x = Times(Transposed(t2), Times(orientation_matrix(omega, chi, phi), t1));
    psi = Arctan2_Deg(-x(2, 3), x(2, 2));
}

// omega, chi and phi are inputs as well as results: the incoming setting fixes where the vector
// points in the laboratory, and the new one keeps it there at azimuth psi.
void Rotate_Psi_Angles(const Vec3& h, const Vec3& z1, float psi, const Mat3& ub, float& omega,
                       float& chi, float& phi, int& code) {
    Mat3 t1, t2;
    if (!azimuth_frames(h, z1, omega, chi, phi, ub, t1, t2, code)) return;
    Mat3 turn;
    Get_Psi_Matrix(psi, turn);
    const Mat3 r = Times(t2, Times(turn, Transposed(t1)));
    // r(3, 3) is cos(chi). The elements read in this branch carry a factor sin(chi), so they
    // vanish at 0 and 180 and could not fix omega or phi. The positive square root keeps chi
    // between 0 and 180.
    if (std::abs(r(3, 3)) < 1.0f) {
        omega = Arctan2_Deg(-r(2, 3), r(1, 3));
        chi = Arctan2_Deg(std::sqrt(r(1, 3) * r(1, 3) + r(2, 3) * r(2, 3)), r(3, 3));
        phi = Arctan2_Deg(-r(3, 2), -r(3, 1));
        return;
    }
    // Chi at 0 or 180: omega and phi turn about one axis; omega is taken from the present z4.
    Vec3 z4;
    Get_Z4_From_Z1(z1, omega, chi, phi, z4);
    omega = Arctan2_Deg(-z4(2), z4(1)) + 90.0f;
    chi = r(3, 3) > 0.0f ? 0.0f : 180.0f;
    // What remains of the combined turn goes to phi. If the arctangent is 50 and omega 20, phi is
    // 30 at chi 0 and -30, before wrapping, at chi 180.
    phi = Wrap_One_Turn((Arctan2_Deg(r(1, 2), r(2, 2)) - omega) * Sign_Of(r(3, 3)));
}

// uvw is a direct-lattice axis and may come back reversed. On failure the six angles are 0 and
// code is -1 for an unusable axis or wave * d above 1, -2 when no nu exists, 1 for a vector that
// is too short, 2 beyond the limiting sphere, or the code of an azimuth step.
void Calc_Angles_Axis_Held(float wave, const Vec3& z1, const Mat3& ub, Vec3& uvw, float& psi,
                           float& chi, float& phi, float& gamma, float& omega, float& nu,
                           int& code) {
    psi = chi = phi = gamma = omega = nu = 0.0f;
    auto fail = [&](int c) {
        psi = chi = phi = gamma = omega = nu = 0.0f;
        code = c;
    };
    // The inverse transpose of UB takes direct-lattice indices to the phi-axis frame, as UB itself
    // does for reciprocal ones.
    Vec3 n = Times(Cofactor_Inverse_3x3(Transposed(ub)), uvw);
    Normalize_Vector_3D(n, code);
    if (code != 0) return fail(-1);
    float d = Dot(z1, n);
    // Of the two senses of the axis the one nearer to z1 is used, which keeps wave * d from being
    // negative; uvw is reversed too so that it still matches n.
    if (d < 0.0f) {
        for (float& x : n) x = -x;
        for (float& x : uvw) x = -x;
        d = -d;
    }
    const float length = Length(z1);
    if (length <= 0.0001f) return fail(1);
    const float s = wave * length / 2.0f;
    if (std::abs(s) > 1.0f) return fail(2);
    code = 0;
    const float theta = Arcsin_Deg(s);
    const float a = wave * d;
    if (a > 1.0f) return fail(-1);
    float g = Arcsin_Deg(a);
    // Above theta = 45, cos(2 theta) is negative, so gamma must pass 90 for cos(nu) to stay
    // positive. With theta = 50, an arcsine of 30 becomes 150.
    if (std::abs(theta) > 45.0f) g = 180.0f - g;
    float w = g, v = 0.0f;
    // At a = 1 gamma is 90 and its cosine would be a zero divisor, so nu stays 0.
    if (a < 1.0f) {
        // From cos(2 theta) = cos(gamma) cos(nu). With theta = 30 and gamma = 30 this is 0.5 /
        // 0.866 = 0.577, so nu is about 54.7.
        const float x = Cos_Deg(2.0f * theta) / Cos_Deg(g);
        if (std::abs(x) > 1.0f) return fail(-2);
        v = Arccos_Deg(x);
    }
    float c = 0.0f, p = 0.0f;
    Calc_Chi_Phi_Of_Vector(n, c, p);
    float psi0 = 0.0f;
    Calc_Psi_From_Angles(uvw, n, w, c, p, ub, psi0, code);
    if (code != 0) return fail(code);
    Vec3 z3;
    Get_Z3_From_Z1(z1, c, p, z3);
    const float alpha = Arctan2_Deg(z3(3), z3(2));
    Vec3 z4, z3_detector;
    Get_Z4_From_Detector_Angles(wave, g, v, z4);
    Get_Z3_From_Z4(z4, w, z3_detector);
    const float beta = Arctan2_Deg(z3_detector(3), z3_detector(2));
    // alpha is the azimuth of the reflection about the axis at the trial setting and beta the one
    // the detector angles demand. Their difference, added to the present psi0, is the azimuth to
    // reach.
    const float turn = Wrap_One_Turn(beta + psi0 - alpha);
    Rotate_Psi_Angles(uvw, n, turn, ub, w, c, p, code);
    if (code != 0) return fail(code);
    // The results are copied out after the last possible failure; until then the trial values live
    // in local variables.
    psi = turn;
    omega = w;
    chi = c;
    phi = p;
    gamma = g;
    nu = v;
}

void Calc_Rotation_Scan_Angles(const Vec3& v, float a, float first, float last, int n,
                               const Mat<float, 2, 3>& limits, Array<float, 1>& scan,
                               Array<float, 1>& omega, Array<float, 1>& chi, Array<float, 1>& phi,
                               Array<bool, 1>& in_limits, Mat3* rotation,
                               std::optional<int> message_unit) {
    // A negative n counts as no points and leaves all the arrays empty.
    const int points = std::max(n, 0);
    for (Array<float, 1>* out : {&scan, &omega, &chi, &phi}) {
        out->resize(points);
        out->fill(0.0f);
    }
    in_limits.resize(points);
    in_limits.fill(false);
    // Both ends are included: 0 to 10 in 5 points steps by 2.5. A single point sits at first,
    // which also avoids dividing by 0.
    const float step = points > 1 ? (last - first) / static_cast<float>(points - 1) : 0.0f;
    // The rotation axis lies in the Y-Z plane, a degrees from Z: a = 0 gives Z and a = 90 gives Y.
    const Vec3 u{{0.0f, Sin_Deg(a), Cos_Deg(a)}};
    Mat3 r0;
    Calc_Matrix_Align_Vectors(v, u, r0);
    if (rotation) *rotation = r0;
    for (int i = 1; i <= points; ++i) {
        const float angle = first + static_cast<float>(i - 1) * step;
        // r0 brings v onto u first, and the turn about u then leaves it there, so v keeps its
        // direction through the scan.
        const Mat3 m = Times(Calc_Axis_Rotation_Matrix(u, angle), r0);
        // A failure of an earlier point, or of the caller, must not stand for this one.
        Clear_Geometry_Error();
        float o = 0.0f, c = 0.0f, p = 0.0f;
        Get_OmegaChiPhi(m, o, c, p, "D");
        if (Geometry_Error) {
            if (message_unit)
                rt::Write_Line(*message_unit, std::string(Trimmed(Geometry_Error_Text)));
            // The point keeps the zeros and the false it was filled with, and the scan goes on.
            continue;
        }
        Vec3 setting{{o, c, p}};
        bool inside = Within_Limits(3, limits, setting);
        if (!inside) {
            // Turning omega and phi by 180 and reversing chi gives the same orientation: (10, 30,
            // 20) is also (-170, -30, -160). It is tried just when the first setting breaks a
            // limit.
            const Vec3 other{
                {Reduce_Angle_180(o + 180.0f), Reduce_Angle_180(-c), Reduce_Angle_180(p + 180.0f)}};
            if (Within_Limits(3, limits, other)) {
                setting = other;
                inside = true;
            }
        }
        // If neither setting fits, the first one is still stored, with in_limits false.
        omega(i) = setting(1);
        chi(i) = setting(2);
        phi(i) = setting(3);
        in_limits(i) = inside;
        // A 0 here can also be a true scan angle, so readers must consult in_limits.
        scan(i) = inside ? angle : 0.0f;
    }
}

}  // namespace quarnel
