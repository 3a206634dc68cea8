/*
 * Turns scattering vectors into diffractometer angles and back. Small matrix helpers feed the
 * frame changes z1 to z3 to z4 and their inverses, and the angle routines either chain these
 * rotations or use their closed forms. Each solver first takes sin(theta) = wave * length / 2, or
 * an equivalent, and tests that a setting exists before calling an inverse sine or cosine. Results
 * come back through reference arguments, so a caller must look at the code before using the
 * angles. Only Calc_Setting_Angles_Hkl reads shared state, the current wavelength, UB and
 * instrument, and nothing here writes to it.
 */
#include "rawdata/sxtal_geometry_core.h"

#include <cmath>

#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "rawdata/current_instrument.h"

namespace quarnel {

namespace sxtal_detail {

Vec3 Times(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

// For the rotations built below the transpose is the inverse, so this undoes Times without a
// matrix inversion.
Vec3 Times_Transposed(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(1, i) * v(1) + m(2, i) * v(2) + m(3, i) * v(3);
    return r;
}

Mat3 Times(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return c;
}

Mat3 Transposed(const Mat3& m) {
    Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
    return t;
}

float Dot(const Vec3& a, const Vec3& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

float Length(const Vec3& v) {
    return std::sqrt(Dot(v, v));
}

float Sign_Of(float x) {
    return x >= 0.0f ? 1.0f : -1.0f;
}

}  // namespace sxtal_detail

using namespace sxtal_detail;

// Both end points stay as they are, so 180 and -180 are not merged; 540 becomes 180.
float Reduce_Angle_180(float angle) {
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;
    return angle;
}

// Takes one step however many turns x holds: 190 gives n = trunc(370 / 360) = 1 and so -170.
float Wrap_One_Turn(float x) {
    const float n =
        x >= 0.0f ? std::trunc((x + 180.0f) / 360.0f) : std::trunc((x - 180.0f) / 360.0f);
    return x - 360.0f * n;
}

// A positive angle turns a vector clockwise seen from +z: with phi = atan2(y, x) it takes (x, y,
// z) to (r, 0, z). The setting routines rely on this sense.
void Get_Phi_Matrix(float angle, Mat3& m) {
    const float c = Cos_Deg(angle), s = Sin_Deg(angle);
    m = Mat3::from_rows({{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}});
}

// With chi = atan2(z, r) this takes (r, 0, z) to (length, 0, 0), which is why the bisecting chi is
// simply the elevation of z1.
void Get_Chi_Matrix(float angle, Mat3& m) {
    const float c = Cos_Deg(angle), s = Sin_Deg(angle);
    m = Mat3::from_rows({{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}});
}

void Get_Psi_Matrix(float angle, Mat3& m) {
    const float c = Cos_Deg(angle), s = Sin_Deg(angle);
    m = Mat3::from_rows({{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}});
}

void Get_Z3_From_Z1(const Vec3& z1, float chi, float phi, Vec3& z3) {
    Mat3 p, x;
    Get_Phi_Matrix(phi, p);
    Get_Chi_Matrix(chi, x);
    // Phi acts before chi, since the phi axis is carried by the chi circle; the two rotations do
    // not commute.
    z3 = Times(x, Times(p, z1));
}

void Get_Z1_From_Z3(const Vec3& z3, float chi, float phi, Vec3& z1) {
    Mat3 p, x;
    Get_Phi_Matrix(phi, p);
    Get_Chi_Matrix(chi, x);
    // Inverse of Get_Z3_From_Z1: the transposes are applied in reverse order, chi undone first.
    z1 = Times_Transposed(p, Times_Transposed(x, z3));
}

void Get_Z4_From_Z3(const Vec3& z3, float omega, Vec3& z4) {
    Mat3 o;
    Get_Phi_Matrix(omega, o);
    z4 = Times(o, z3);
}

void Get_Z3_From_Z4(const Vec3& z4, float omega, Vec3& z3) {
    Mat3 o;
    Get_Phi_Matrix(omega, o);
    z3 = Times_Transposed(o, z4);
}

void Get_Z4_From_Z1(const Vec3& z1, float omega, float chi, float phi, Vec3& z4) {
    Vec3 z3;
    Get_Z3_From_Z1(z1, chi, phi, z3);
    Get_Z4_From_Z3(z3, omega, z4);
}

void Get_Z1_From_Z4(const Vec3& z4, float omega, float chi, float phi, Vec3& z1) {
    Vec3 z3;
    Get_Z3_From_Z4(z4, omega, z3);
    Get_Z1_From_Z3(z3, chi, phi, z1);
}

void Normalize_Vector_3D(Vec3& v, int& code) {
    const float l2 = Dot(v, v);
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (!(l2 > 0.0f)) {
        code = -1;
        return;
    }
    const float l = std::sqrt(l2);
    for (float& x : v) x /= l;
    code = 0;
}

void Build_Orthonormal_Triple(Vec3& a, Vec3& b, Mat3& t, int& code) {
    // The codes of this call and the next are overwritten. A zero A, or a B parallel to it, leaves
    // n zero and therefore w zero, so the single test on w catches both cases.
    Normalize_Vector_3D(a, code);
    Vec3 n = Vector_Product_3D(a, b);
    Normalize_Vector_3D(n, code);
    // n x A lies in the plane of A and B, on B's side of A: A = (2, 0, 0) and B = (1, 1, 0) give n
    // = (0, 0, 1) and w = (0, 1, 0).
    Vec3 w = Vector_Product_3D(n, a);
    if (!(Dot(w, w) > 0.0f)) {
        // On failure B comes back as this null vector, while A has already been normalised if it
        // had a length.
        b = w;
        code = -1;
        return;
    }
    Normalize_Vector_3D(w, code);
    b = w;
    for (int i = 1; i <= 3; ++i) {
        t(i, 1) = a(i);
        t(i, 2) = b(i);
        t(i, 3) = n(i);
    }
}

void Get_Psi_Reference_Vectors(const Vec3& h, const Mat3& m, Vec3& reference, Vec3& laboratory,
                               int& code) {
    if (std::abs(h(1)) + std::abs(h(2)) + std::abs(h(3)) < 0.0001f) {
        code = -1;
        return;
    }
    code = 0;
    Vec3 w{{0.0f, 0.0f, 1.0f}};
    // The cross product is (h2, -h1, 0), so it vanishes when h runs along l. The reference then
    // switches to (0, 1, 0), because M (0, 0, 1) would be parallel to M h and could not define an
    // azimuth.
    const Vec3 c = Vector_Product_3D(h, w);
    if (std::abs(c(1)) + std::abs(c(2)) + std::abs(c(3)) <= 0.0001f) w = Vec3{{0.0f, 1.0f, 0.0f}};
    reference = Times(m, w);
    laboratory = Vec3{{0.0f, 0.0f, 1.0f}};
}

void Calc_Chi_Phi_Of_Vector(const Vec3& z1, float& chi, float& phi) {
    // On the phi axis phi has no effect on the vector, so it is fixed at 0 and chi takes the sign
    // of z. A null vector also ends here, with chi = 90; callers test the length themselves.
    if (z1(1) == 0.0f && z1(2) == 0.0f) {
        phi = 0.0f;
        chi = z1(3) >= 0.0f ? 90.0f : -90.0f;
        return;
    }
    const float r = std::sqrt(z1(1) * z1(1) + z1(2) * z1(2));
    phi = Arctan2_Deg(z1(2), z1(1));
    chi = Arctan2_Deg(z1(3), r);
}

void Calc_Bisecting_Angles(float wave, const Vec3& z1, float& two_theta, float& omega, float& chi,
                           float& phi, int& code) {
    Calc_Chi_Phi_Of_Vector(z1, chi, phi);
    const float length = Length(z1);
    const float s = wave * length / 2.0f;
    // The length is tested first, so a null vector reports 1. Any failure also clears the chi and
    // phi computed above. For wave 1 and length 1, s = 0.5 gives theta = omega = 30 and two_theta
    // = 60.
    code = length <= 0.0001f ? 1 : (std::abs(s) > 1.0f ? 2 : 0);
    if (code != 0) {
        two_theta = omega = chi = phi = 0.0f;
        return;
    }
    const float theta = Arcsin_Deg(s);
    omega = theta;
    two_theta = 2.0f * theta;
}

namespace {

// Phi and chi brought into range, and chi moved above 180 where the upper limit allows it.
void bisecting_ranges(float chi_upper, float& chi, float& phi) {
    // One correction per side is enough: the caller passes phi up to 360 and chi up to 270 at
    // most.
    if (phi > 180.0f) phi -= 360.0f;
    if (phi < -180.0f) phi += 360.0f;
    if (chi > 180.0f) chi -= 360.0f;
    if (chi < -180.0f) chi += 360.0f;
    // With an upper limit of 200, chi below -160 is reported as its equivalent above 180: -165
    // becomes 195, while -150 stays.
    if (chi_upper > 180.0f && chi < chi_upper - 360.0f && chi >= -180.0f) chi += 360.0f;
}

}  // namespace

void Calc_Setting_Angles_Hkl(const Vec3& h, float& two_theta, float& omega, float& chi, float& phi,
                             int& code, std::optional<float> wave, const std::optional<Mat3>& ub,
                             std::optional<int> geometry) {
    float lambda = 0.0f, lower = 0.0f, upper = 180.0f, chi_upper = 170.0f;
    Mat3 m;
    int mode = 0;
    // The explicit values count only as a complete set. If one is missing, a wave or UB that was
    // passed is ignored in favour of the current one, but a passed geometry is still honoured.
    if (wave && ub && geometry) {
        lambda = *wave;
        m = *ub;
        mode = *geometry;
        chi_upper = mode == 2 ? 200.0f : 170.0f;
    } else {
        lambda = Current_Wave;
        m = Current_UB;
        mode = geometry.value_or(Current_Instrm.geom_code);
        lower = Current_Instrm.ang_limits(1, 1);
        upper = Current_Instrm.ang_limits(1, 2);
        chi_upper = Current_Instrm.ang_limits(3, 2);
    }
    const Vec3 z1 = Times(m, h);
    const float s = lambda * Length(z1) / 2.0f;
    // This exit leaves the four angles untouched; the limit test further down returns after
    // two_theta and omega have been set. Both report code 1.
    if (std::abs(s) > 1.0f) {
        code = 1;
        return;
    }
    code = 0;
    const float theta = Arcsin_Deg(s);
    omega = theta;
    two_theta = 2.0f * theta;
    // Only two_theta is checked against instrument limits; the upper chi limit merely chooses
    // between equivalent values of chi.
    if (two_theta < lower || two_theta > upper) {
        code = 1;
        return;
    }
    const float r = std::sqrt(z1(1) * z1(1) + z1(2) * z1(2));
    switch (mode) {
        case 1:
        case 2:
            phi = Arctan2_Deg(z1(2), z1(1));
            chi = Arctan2_Deg(z1(3), r);
            if (mode == 2) {
                // The second bisecting solution: phi + 180 gives (-r, 0, z), and 180 - chi takes
                // that to the same (length, 0, 0). So phi 30, chi 20 becomes phi 210, reduced to
                // -150, and chi 160.
                phi += 180.0f;
                chi = 180.0f - chi;
            }
            bisecting_ranges(chi_upper, chi, phi);
            break;
        case 3:
            // The mirror of chi = +90: Phi(phi) z1 = (0, r, z), Chi(-90) takes it to (-z, r, 0).
            chi = -90.0f;
            phi = -Arctan2_Deg(z1(1), z1(2));
            // Omega turns z3 clockwise and must leave it at -theta from the x axis, the
            // diffracting direction, so omega is theta plus the angle of z3 in its plane.
            omega = theta + Arctan2_Deg(r, -z1(3));
            break;
        case 4:
            chi = 90.0f;
            // This phi takes z1 to (0, -r, z) and chi = 90 then takes it to (z, -r, 0), whose
            // angle atan2(-r, z) is added to theta.
            phi = Arctan2_Deg(z1(1), -z1(2));
            omega = theta + Arctan2_Deg(-r, z1(3));
            break;
        default:
            break;
    }
}

void Calc_Dspacing_Theta_Cell(float wave, const Vec3& h, const std::array<float, 6>& cell,
                              float& d_spacing, float& theta, int& code) {
    const float ca = Cos_Deg(cell[3]), cb = Cos_Deg(cell[4]), cg = Cos_Deg(cell[5]);
    // The squared volume of the cell divided by (abc)^2; it is zero when the three axes lie in one
    // plane, and the sum below divides by it.
    const float d = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    if (d == 0.0f) {
        code = -1;
        d_spacing = theta = 0.0f;
        return;
    }
    const float x = h(1) / cell[0], y = h(2) / cell[1], z = h(3) / cell[2];
    // s is 1/d^2 for a general triclinic cell. A cubic cell of 4 with h = (2, 0, 0) gives s = 0.25
    // and d = 2; a wave of 2 then gives sine 0.5 and theta 30.
    const float s = (x * x * (1.0f - ca * ca) + y * y * (1.0f - cb * cb) +
                     z * z * (1.0f - cg * cg) + 2.0f * x * y * (ca * cb - cg) +
                     2.0f * y * z * (cb * cg - ca) + 2.0f * x * z * (ca * cg - cb)) /
                    d;
    if (!(s > 0.0f)) {
        // Here d_spacing carries the non-positive s rather than a spacing, as for h = 0.
        d_spacing = s;
        theta = 0.0f;
        code = 1;
        return;
    }
    d_spacing = 1.0f / std::sqrt(s);
    const float sine = wave / (2.0f * d_spacing);
    // Beyond the limiting sphere theta is cleared, but d_spacing remains valid because it does not
    // depend on the wavelength.
    if (std::abs(sine) > 1.0f) {
        code = 2;
        theta = 0.0f;
        return;
    }
    theta = Arcsin_Deg(sine);
    code = 0;
}

void Calc_Dspacing_Theta_Vector(float wave, const Vec3& z, float& d_spacing, float& theta,
                                int& code) {
    const float length = Length(z);
    if (length <= 0.0001f) {
        code = 1;
        d_spacing = theta = 0.0f;
        return;
    }
    d_spacing = 1.0f / length;
    const float s = wave * length / 2.0f;
    if (std::abs(s) > 1.0f) {
        code = 2;
        theta = 0.0f;
        return;
    }
    code = 0;
    theta = Arcsin_Deg(s);
}

// Closed form of the route taken by Get_Z1_From_Fourc_Matrices. The angle a is the offset of omega
// from the bisecting position; at a = 0 the vector reduces to d (cos chi cos phi, cos chi sin phi,
// sin chi).
void Get_Z1_From_Fourc(float wave, float two_theta, float omega, float chi, float phi, Vec3& z1) {
    const float theta = two_theta / 2.0f;
    const float d = 2.0f * Sin_Deg(theta) / wave;
    const float a = omega - theta;
    const float ca = Cos_Deg(a), sa = Sin_Deg(a), cc = Cos_Deg(chi), sc = Sin_Deg(chi);
    const float cp = Cos_Deg(phi), sp = Sin_Deg(phi);
    z1 = Vec3{{d * (ca * cc * cp - sa * sp), d * (ca * cc * sp + sa * cp), d * ca * sc}};
}

void Get_Z1_From_Fourc_Matrices(float wave, float two_theta, float omega, float chi, float phi,
                                Vec3& z1) {
    // The detector formula at nu = 0 and gamma = two_theta: the four-circle detector stays in the
    // horizontal plane.
    const Vec3 z4{{Sin_Deg(two_theta) / wave, (Cos_Deg(two_theta) - 1.0f) / wave, 0.0f}};
    Vec3 z3;
    Get_Z3_From_Z4(z4, omega, z3);
    Get_Z1_From_Z3(z3, chi, phi, z1);
}

void Get_Z4_From_Detector_Angles(float wave, float gamma, float nu, Vec3& z4) {
    const float cn = Cos_Deg(nu);
    // The unit diffracted beam minus the incident one (0, 1, 0), over the wavelength; gamma = nu =
    // 0 therefore gives the null vector.
    z4 =
        Vec3{{Sin_Deg(gamma) * cn / wave, (Cos_Deg(gamma) * cn - 1.0f) / wave, Sin_Deg(nu) / wave}};
}

// The angles come in the order chi, phi, gamma, omega, nu, unlike the four-circle routines. All
// are floats, so the compiler will not catch a swapped pair.
void Get_Z1_From_Six_Angles(float wave, float chi, float phi, float gamma, float omega, float nu,
                            Vec3& z1) {
    Vec3 z4, z3;
    Get_Z4_From_Detector_Angles(wave, gamma, nu, z4);
    Get_Z3_From_Z4(z4, omega, z3);
    Get_Z1_From_Z3(z3, chi, phi, z1);
}

void Calc_Normal_Beam_Angles(float wave, const Vec3& z1, float& gamma, float& omega, float& nu,
                             int& code) {
    gamma = omega = nu = 0.0f;
    const float r = std::sqrt(z1(1) * z1(1) + z1(2) * z1(2));
    const float length = Length(z1);
    const float s = wave * length / 2.0f;
    if (length <= 0.0001f || std::abs(s) > 1.0f) {
        code = length <= 0.0001f ? 1 : 2;
        return;
    }
    code = 0;
    const float theta = Arcsin_Deg(s);
    // A vector on the omega axis is not moved by omega, so it cannot be turned into reflection.
    if (r <= 1.0e-10f) {
        code = -1;
        return;
    }
    const float st = Sin_Deg(theta);
    // Diffraction needs z4(2) = -2 sin^2(theta) / wave, while omega can bring y no lower than -r;
    // x is the ratio of the two. Keeping x within 1 also bounds wave * z1(3) by sin(2 theta), so
    // the inverse sine for nu below stays in its domain.
    const float x = 2.0f * st * st / (wave * r);
    if (x > 1.0f) {
        code = -2;
        return;
    }
    float w = -Arcsin_Deg(x) - Arctan2_Deg(z1(2), -z1(1));
    Vec3 z4;
    Get_Z4_From_Z3(z1, w, z4);
    // The other root scatters the beam towards -x.
    if (z4(1) <= 0.0f) w -= 2.0f * Arctan2_Deg(-z4(1), -z4(2));
    omega = Wrap_One_Turn(w);
    nu = Arcsin_Deg(wave * z1(3));
    gamma = Arccos_Deg(Cos_Deg(2.0f * theta) / Cos_Deg(nu));
}

void Calc_Normal_Beam_Angles_Tilted(float wave, const Vec3& z1, float chi, float phi, float& gamma,
                                    float& omega, float& nu, int& code) {
    Vec3 z;
    // Chi and phi are applied first, so the tilted crystal is then solved like an upright one
    // turning about omega.
    Get_Z3_From_Z1(z1, chi, phi, z);
    Calc_Normal_Beam_Angles(wave, z, gamma, omega, nu, code);
}

void Calc_Normal_Beam_Angles_Signed(float wave, const Mat3& ub, const Vec3& h, int& sense,
                                    std::array<float, 4>& angles, int& code,
                                    const std::optional<Vec3>& offsets,
                                    std::optional<int> vertical_sign) {
    // Cleared first, so every failure returns zeros. The codes are particular to this routine: 4 a
    // null vector, 1 outside the limiting sphere, 2 too steep or too near the omega axis, 3 no
    // possible gamma.
    angles.fill(0.0f);
    const float f = static_cast<float>(vertical_sign.value_or(1));
    if (sense == 0) sense = 1;
    const float n = static_cast<float>(sense);
    const Vec3 z1 = Times(ub, h);
    const float r2 = z1(1) * z1(1) + z1(2) * z1(2);
    const float length = Length(z1);
    if (length < 1.0e-6f) {
        code = 4;
        return;
    }
    const float s = wave * length / 2.0f;
    if (std::abs(s) > 1.0f) {
        code = 1;
        return;
    }
    code = 0;
    const float theta = Arcsin_Deg(s);
    const float t = f * wave * z1(3);
    if (std::abs(t) > 1.0f || r2 < 1.0e-5f) {
        code = 2;
        return;
    }
    const float c = std::sqrt(1.0f - t * t);
    // Solves wave^2 r2 = 1 + c^2 - 2 c cos(gamma) for cos(gamma), with c = cos(nu). For wave 1 and
    // z1 = (1, 0, 0), g = 0.5 and gamma = 60.
    const float g = ((1.0f - wave * wave * r2) + c * c) / (2.0f * c);
    if (std::abs(g) > 1.0f) {
        code = 3;
        return;
    }
    // With sense +1, big_f and -big_g are the x and y of z4 times the wavelength; omega is the
    // angle of z1 plus atan2(big_g, big_f). The example above gives atan2(0.5, 0.87) = 30.
    const float big_f = n * n * c * std::sqrt(1.0f - g * g);
    const float big_g = 1.0f - c * g;
    const float omega =
        Arctan2_Deg(n * (z1(2) * big_f + z1(1) * big_g), z1(1) * big_f - z1(2) * big_g);
    angles = {n * Arccos_Deg(g), omega, Arcsin_Deg(t), n * theta};
    // The offsets go on gamma, omega and nu; theta keeps its computed value.
    if (offsets)
        for (int k = 0; k < 3; ++k) angles[k] += (*offsets)(k + 1);
}

void Calc_Angles_Fixed_Nu(float wave, const Vec3& z1, float nu, float& chi, float& phi,
                          float& gamma, float& omega, int& code) {
    float chi_b = 0.0f;
    // The phi found here is kept, as it brings z1 into the x-z plane; chi_b is the bisecting chi,
    // corrected below for the height of the detector.
    Calc_Chi_Phi_Of_Vector(z1, chi_b, phi);
    const float length = Length(z1);
    const float s = wave * length / 2.0f;
    auto fail = [&](int c) {
        code = c;
        chi = phi = gamma = omega = 0.0f;
    };
    if (length <= 0.0001f) return fail(1);
    if (std::abs(s) > 1.0f) return fail(2);
    code = 0;
    const float theta = Arcsin_Deg(s);
    const float cn = Cos_Deg(nu);
    if (std::abs(cn) > 0.0001f) {
        // From cos(2 theta) = cos(gamma) cos(nu); a nu steeper than the scattering angle allows
        // gives a ratio beyond 1.
        const float x = Cos_Deg(2.0f * theta) / cn;
        if (std::abs(x) > 1.0f) return fail(-2);
        gamma = Arccos_Deg(x);
        Vec3 z4;
        Get_Z4_From_Detector_Angles(wave, gamma, nu, z4);
        omega = Arctan2_Deg(-z4(2), z4(1));
        // delta is the elevation of z4, and lowering chi by it leaves z3 at that elevation for
        // omega to turn into place. At nu = 0 delta vanishes and the result is the bisecting
        // setting, gamma = 2 theta and omega = theta.
        const float delta = Arcsin_Deg(wave * z4(3) / (2.0f * Sin_Deg(theta)));
        chi = Wrap_One_Turn(chi_b - delta);
    } else if (theta > 44.99f && theta < 45.01f) {
        gamma = 90.0f;
        omega = 90.0f;
        chi = Wrap_One_Turn(chi_b - 45.0f * Sign_Of(nu));
    } else {
        fail(-1);
    }
}

void Calc_Wave_Gamma_Nu(const Vec3& z4, float& wave, float& gamma, float& nu, int& code) {
    const float l2 = Dot(z4, z4);
    // The diffraction condition wave * l2 / 2 = -z4(2) yields a positive wavelength only for a
    // vector pointing against the beam.
    if (!(-2.0f * z4(2) > 0.0f) || !(l2 > 0.0f)) {
        wave = gamma = nu = 0.0f;
        code = 1;
        return;
    }
    wave = -2.0f * z4(2) / l2;
    const float s = wave * z4(3);
    if (std::abs(s) > 1.0f) {
        gamma = nu = 0.0f;
        code = 1;
        return;
    }
    // Handled apart because cos(nu) is 0 and divides below; gamma has no meaning for a vertical
    // beam and is set to 0.
    if (std::abs(s) == 1.0f) {
        nu = 90.0f * Sign_Of(s);
        gamma = 0.0f;
        code = 0;
        return;
    }
    nu = Arcsin_Deg(s);
    const float c = std::sqrt(1.0f - s * s);
    const float x = z4(1) * wave / c;
    if (std::abs(x) > 1.0f) {
        gamma = nu = 0.0f;
        code = 1;
        return;
    }
    // Using both sine and cosine keeps gammas beyond 90 distinct. For z4 = (1, -1, 0), wave is 1
    // and atan2(1, 0) gives gamma = 90.
    gamma = Arctan2_Deg(x, (z4(2) * wave + 1.0f) / c);
    code = 0;
}

// The input omega is unused: the setting is taken to be bisecting, with omega equal to theta.
void Convert_Bisecting_To_Normal_Beam(float two_theta, float /*omega*/, float chi, float phi,
                                      float& gamma, float& omega_nb, float& nu, int& code) {
    code = 0;
    const float theta = two_theta / 2.0f;
    const float st = Sin_Deg(theta);
    const float x = 2.0f * st * Sin_Deg(chi);
    if (std::abs(x) > 1.0f) {
        // On codes 1 and 2 the output receives the out-of-range sine or cosine, not an angle. Code
        // 3 leaves omega_nb unset.
        nu = x;
        code = 1;
        return;
    }
    nu = std::abs(Arcsin_Deg(x)) * Sign_Of(chi);
    const float y = Cos_Deg(two_theta) / Cos_Deg(nu);
    if (std::abs(y) > 1.0f) {
        gamma = y;
        code = 2;
        return;
    }
    gamma = Arccos_Deg(y) * Sign_Of(two_theta);
    const float sn = Sin_Deg(nu);
    // The same ratio as x in Calc_Normal_Beam_Angles, the root being wave * r. With two_theta 60
    // and chi = phi = 0, w = 0.5 and omega_nb = 0 - (60 - 90) = 30.
    const float w = 2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn);
    if (std::abs(w) > 1.0f) {
        code = 3;
        return;
    }
    omega_nb = phi - (Arccos_Deg(w) - 90.0f) * Sign_Of(two_theta);
}

// Inverse of the conversion above, with the sign of two_theta taken from gamma. It gives no code
// and divides by sin(theta), so the reflection must have a non-zero scattering angle. Gamma 60,
// omega_nb 30, nu 0 return two_theta 60 and chi = phi = 0.
void Convert_Normal_Beam_To_Bisecting(float gamma, float omega_nb, float nu, float& two_theta,
                                      float& omega, float& chi, float& phi) {
    two_theta = Arccos_Deg(Cos_Deg(gamma) * Cos_Deg(nu)) * Sign_Of(gamma);
    const float theta = two_theta / 2.0f;
    omega = theta;
    const float st = Sin_Deg(theta), sn = Sin_Deg(nu);
    chi = std::abs(Arcsin_Deg(sn / (2.0f * st))) * Sign_Of(nu);
    phi = (Arccos_Deg(2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn)) - 90.0f) *
              Sign_Of(gamma) +
          omega_nb;
}

}  // namespace quarnel
