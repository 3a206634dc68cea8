/*
 * Converts detector pixels to scattering angles and back, and turns a pixel of a measured frame
 * into a scattering vector. The pixel formulas read one global geometry record, which must be
 * filled before a conversion; the time-of-flight routine reads a record of its own. Forward
 * conversions go from pixel to position to angles with the arm at 0 and add the arm angle last,
 * while the inverse ones subtract it first. Get_Pixel_Z1 starts on the same path but puts the arm
 * angle into a matrix, which is cached per thread for the last frame setting.
 */
#include "rawdata/sxtal_geometry_detector.h"

#include <cmath>

#include "numerics/math_core.h"
#include "rawdata/current_instrument.h"
#include "rawdata/sxtal_geometry_core.h"

namespace quarnel {

using namespace sxtal_detail;

void Set_Detector_Geometry(std::optional<float> distance, std::optional<float> pixel_width,
                           std::optional<float> pixel_height, std::optional<int> n_columns,
                           std::optional<int> n_rows, std::optional<int> detector_type) {
    Detector_Pixel_Geometry_Record& d = Detector_Pixel_Geometry;
    if (distance && pixel_width && pixel_height && n_columns && n_rows && detector_type) {
        // The initialiser is positional and follows the record's declaration order, where z_off
        // precedes distance and y_off follows it; reordering the fields would silently misplace
        // values.
        d = Detector_Pixel_Geometry_Record{0.0f,       0.0f,         *distance,
                                           0.0f,       *pixel_width, *pixel_height,
                                           *n_columns, *n_rows,      *detector_type};
        return;
    }
    // One missing argument is enough to come here, and the values that were given are then
    // ignored.
    const Instrument_Geometry& g = Current_Instrm;
    d.distance = g.dist_det;
    d.pixel_width = g.cathode_gap;
    d.pixel_height = g.anode_gap;
    d.n_columns = g.horiz_pixels;
    d.n_rows = g.vert_pixels;
    d.detector_type = g.ipsd;
    d.x_off = g.det_offsets(1);
    d.y_off = g.det_offsets(2);
    d.z_off = g.det_offsets(3);
}

namespace {

constexpr float Deg_Rad = 0.017453292f;
constexpr float Rad_Deg = 57.29578f;

// Pixels count from 0, so an even number of columns puts the centre between two pixels: 640
// columns give 319.5.
float centre_column(const Detector_Pixel_Geometry_Record& d) {
    return static_cast<float>(d.n_columns - 1) / 2.0f;
}
float centre_row(const Detector_Pixel_Geometry_Record& d) {
    return static_cast<float>(d.n_rows - 1) / 2.0f;
}

// The position on the cylinder with a horizontal axis, out of line: the flat detectors of the
// frame loops stay small enough to be inlined.
[[gnu::noinline]] void curved_position(float xd, float r, float& x, float& z, Vec3& p) {
    const Detector_Pixel_Geometry_Record& d = Detector_Pixel_Geometry;
    const float R = d.distance;
    // zd is a length along the arc, so zd / R is an angle in radians and goes to std::cos and
    // std::sin, not to the degree helpers. With R = 764 and zd = 76.4, t is 0.1.
    const float zd = (centre_row(d) - r) * d.pixel_height;
    const float t = zd / R;
    p = Vec3{{xd + d.x_off, R * std::cos(t) + d.y_off, R * std::sin(t) + d.z_off}};
    x = xd;
    z = zd;
}

// The laboratory position (X, Y, Z) of pixel (c, r) with the arm at 0, and its coordinates on
// the detector; false for a type without a rule.
inline bool pixel_position(float c, float r, float& x, float& z, Vec3& p) {
    const Detector_Pixel_Geometry_Record& d = Detector_Pixel_Geometry;
    const float R = d.distance;
    // Columns below the centre have positive x: with 640 columns of width 2.5, column 0 lies at
    // 319.5 * 2.5 = 798.75.
    const float xd = (centre_column(d) - c) * d.pixel_width;
    switch (d.detector_type) {
        case 1:
            curved_position(xd, r, x, z, p);
            return true;
        case 2:
        case 3: {
            const float zd = d.detector_type == 2 ? (r - centre_row(d)) * d.pixel_height
                                                  : (centre_row(d) - r) * d.pixel_height;
            // For type 3 the first component is an arc length and the second the cylinder radius,
            // so p is not a Cartesian point there; pixel_angles treats that type separately.
            p = Vec3{{xd + d.x_off, R + d.y_off, zd + d.z_off}};
            x = xd;
            z = zd;
            return true;
        }
        default:
            return false;
    }
}

// The pixel's own gamma and nu from its position.
void pixel_angles(const Vec3& p, float& gamma, float& nu) {
    // Arc over radius gives gamma in radians. The radius p(2) is also the horizontal distance to
    // every column, so nu needs no square root over p(1).
    if (Detector_Pixel_Geometry.detector_type == 3) {
        gamma = p(1) / p(2) * Rad_Deg;
        nu = Arctan2_Deg(p(3), p(2));
        return;
    }
    gamma = Arctan2_Deg(p(1), p(2));
    nu = Arctan2_Deg(p(3), std::sqrt(p(1) * p(1) + p(2) * p(2)));
}

}  // namespace

void Convert_Pixel_Angles(int direction, float gamma0, float& gamma, float& nu, float& x, float& z,
                          float& c, float& r, int& code) {
    code = 0;
    const Detector_Pixel_Geometry_Record& d = Detector_Pixel_Geometry;
    if (direction >= 0) {
        Vec3 p;
        if (!pixel_position(c, r, x, z, p)) return;
        pixel_angles(p, gamma, nu);
        gamma += gamma0;
        return;
    }
    const float R = d.distance;
    // The detector formulas hold for the arm at 0, so the arm angle is taken off first.
    const float delta = gamma - gamma0;
    const float tg = Tan_Deg(delta), tn = Tan_Deg(nu);
    const float c0 = centre_column(d), r0 = centre_row(d);
    switch (d.detector_type) {
        // With k = tan(nu) * w, the condition Z = k * Y reads R sin(t) - k R cos(t) = k y_off -
        // z_off. Its left side is R sqrt(1 + k * k) sin(t - atan(k)), which gives the arcsine
        // below; with y_off and z_off at 0, t is simply atan(k).
        case 1: {
            const float w = std::sqrt(tg * tg + 1.0f);
            const float t = std::atan(tn * w) + std::asin((tn * w * d.y_off - d.z_off) /
                                                          (R * std::sqrt(1.0f + tn * tn * w * w)));
            z = t * R;
            // x depends on the t just found, because the depth Y of the cylinder changes with the
            // row.
            x = tg * (d.y_off + R * std::cos(t)) - d.x_off;
            r = r0 - z / d.pixel_height;
            c = c0 - x / d.pixel_width;
            break;
        }
        case 2:
            x = tg * (R + d.y_off) - d.x_off;
            // Dividing by cos(delta) turns the depth Y into the horizontal distance to the pixel,
            // the length that tan(nu) refers to.
            z = tn * (R + d.y_off) / Cos_Deg(delta) - d.z_off;
            // The sign of z is opposite to the other types, matching the row direction in
            // pixel_position.
            r = r0 + z / d.pixel_height;
            c = c0 - x / d.pixel_width;
            break;
        case 3:
            // Inverse of the type-3 branch of pixel_angles: the angle in radians times the radius
            // is the arc.
            x = delta * (R + d.y_off) * Deg_Rad - d.x_off;
            z = tn * (R + d.y_off) - d.z_off;
            r = r0 - z / d.pixel_height;
            c = c0 - x / d.pixel_width;
            break;
        default:
            break;
    }
    // The negated form also rejects a NaN, since every comparison with it is false. The computed
    // c, r, x and z stay in place when the code is -1.
    if (!(r > 0.0f && r < static_cast<float>(d.n_rows - 1) && c > 0.0f &&
          c < static_cast<float>(d.n_columns - 1)))
        code = -1;
}

void Convert_Pixel_Angles_Central(int direction, float& gamma, float& nu, float& c, float& r,
                                  int& code) {
    code = 0;
    const Detector_Pixel_Geometry_Record& d = Detector_Pixel_Geometry;
    const float R = d.distance;
    const float c0 = centre_column(d), r0 = centre_row(d);
    if (direction >= 0) {
        const float X = d.x_off + (c0 - c) * d.pixel_width;
        const float t = (r0 - r) * d.pixel_height / R;
        const float Y = R * std::cos(t) + d.y_off;
        const float Z = R * std::sin(t) + d.z_off;
        // gamma is added to, not set, so the caller must put the arm angle back before each call.
        gamma += Arctan2_Deg(X, Y);
        nu = Arctan2_Deg(Z, std::sqrt(X * X + Y * Y));
        return;
    }
    // Solves X = x_off + (c0 - c) * pixel_width = 0 for c. If that column is outside, r is left as
    // it was; gamma is neither read nor changed in this direction.
    c = c0 + d.x_off / d.pixel_width;
    if (!(c > 0.0f && c < static_cast<float>(d.n_columns - 1))) {
        code = -1;
        return;
    }
    // With X = 0 the condition tan(nu) = Z / Y becomes R sin(t - nu) = y_off sin(nu) - z_off
    // cos(nu). The bracket is t in radians, and R * t is the arc that is divided into rows.
    r = r0 - R * (nu * Deg_Rad - std::asin((d.z_off * Cos_Deg(nu) - d.y_off * Sin_Deg(nu)) / R)) /
                 d.pixel_height;
    if (!(r > 0.0f && r < static_cast<float>(d.n_rows - 1))) code = -1;
}

namespace {

// What every pixel of a frame shares: with M = Omega Chi Phi and G the turn of the arm about
// the vertical, z1 = M^T (G d - (0, 1, 0)) / wave for the unit vector d towards the pixel, so
// A = M^T G / wave and q = M^T (0, 1, 0) / wave are kept for the frame met last.
struct Frame_Setting {
    // False until the first fill, so the zero-initialised record is not mistaken for a setting
    // with all angles at 0.
    bool held;
    float omega, chi, phi, gamma, wave;
    float a[3][3];
    float q[3];
};

// One record per thread, so threads need no lock. It does not depend on the detector geometry, and
// a change of that record needs no reset here.
thread_local Frame_Setting Last_Frame_Setting{};

// Equality with a literal, compared in place (the call of a library compare costs as much as
// the rest of a pixel).
template <std::size_t N>
bool Is_Text(const std::string& s, const char (&text)[N]) {
    // N counts the terminating null: "omega" has N = 6 and matches a string of size 5.
    if (s.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (s[i] != text[i]) return false;
    return true;
}

const Frame_Setting& frame_setting(float omega, float chi, float phi, float gamma, float wave) {
    Frame_Setting& s = Last_Frame_Setting;
    // The comparison is exact, which suits frames that repeat the same stored values; any
    // difference just rebuilds the matrices.
    if (s.held && s.omega == omega && s.chi == chi && s.phi == phi && s.gamma == gamma &&
        s.wave == wave)
        return s;
    Mat3 o, x, p;
    Get_Phi_Matrix(omega, o);
    Get_Chi_Matrix(chi, x);
    Get_Phi_Matrix(phi, p);
    const Mat3 m = Times(o, Times(x, p));
    const float cg = Cos_Deg(gamma), sg = Sin_Deg(gamma);
    const Mat3 g = Mat3::from_rows({{cg, sg, 0.0f}, {-sg, cg, 0.0f}, {0.0f, 0.0f, 1.0f}});
    const Mat3 a = Times(Transposed(m), g);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) s.a[i][j] = a(i + 1, j + 1) / wave;
        // M^T (0, 1, 0) is the second row of M, hence m(2, i + 1).
        s.q[i] = m(2, i + 1) / wave;
    }
    s.omega = omega;
    s.chi = chi;
    s.phi = phi;
    s.gamma = gamma;
    s.wave = wave;
    s.held = true;
    return s;
}

}  // namespace

void Get_Pixel_Z1(int r, int c, int frame, const Sxtal_Numor_Record& numor, Vec3& z1, int* code) {
    // The numor's own angles are the starting values; a scan replaces those that it stores per
    // frame.
    float phi = numor.angles[0], chi = numor.angles[1], omega = numor.angles[2];
    float gamma = numor.angles[3];
    const Array<float, 2>& v = numor.frame_values;
    // Frames count from 1, while rows and columns count from 0. The test matters just for the scan
    // types that read frame_values; other types accept any frame number.
    const bool in_frames = frame >= 1 && frame <= v.extent(2);
    const std::string& scan = numor.scan_type;
    bool served = true;
    if (Is_Text(scan, "q-scan")) {
        served = in_frames && v.extent(1) >= 7;
        if (served) {
            gamma = v(4, frame);
            omega = v(5, frame);
            chi = v(6, frame);
            phi = v(7, frame);
        }
    } else if (Is_Text(scan, "omega") || Is_Text(scan, "phi")) {
        served = in_frames && v.extent(1) >= 4;
        // The conditional picks the variable to assign, so the same row 4 holds whichever angle is
        // scanned.
        if (served) (Is_Text(scan, "omega") ? omega : phi) = v(4, frame);
    }
    float x = 0.0f, z = 0.0f;
    Vec3 p;
    if (!served || !pixel_position(static_cast<float>(c), static_cast<float>(r), x, z, p)) {
        z1 = Vec3{};
        if (code) *code = -1;
        return;
    }
    // The unit vector towards the pixel with the arm at 0; on the vertical-axis cylinder the
    // pixel's gamma is an arc length, not a direction of (X, Y).
    float d1 = 0.0f, d2 = 0.0f, d3 = 0.0f;
    if (Detector_Pixel_Geometry.detector_type == 3) {
        float g = 0.0f, n = 0.0f;
        pixel_angles(p, g, n);
        d1 = Sin_Deg(g) * Cos_Deg(n);
        d2 = Cos_Deg(g) * Cos_Deg(n);
        d3 = Sin_Deg(n);
    } else {
        const float inv = 1.0f / std::sqrt(p(1) * p(1) + p(2) * p(2) + p(3) * p(3));
        d1 = p(1) * inv;
        d2 = p(2) * inv;
        d3 = p(3) * inv;
    }
    // The pixel direction was taken with the arm at 0, so gamma here is the arm angle alone. For M
    // = 1, gamma = 90 and d = (0, 1, 0), the result is (1, -1, 0) / wave, of length 2 sin(45) /
    // wave.
    const Frame_Setting& s = frame_setting(omega, chi, phi, gamma, Current_Wave);
    for (int i = 0; i < 3; ++i)
        z1(i + 1) = s.a[i][0] * d1 + s.a[i][1] * d2 + s.a[i][2] * d3 - s.q[i];
    if (code) *code = 0;
}

void Get_Z1_From_Angles(float wave, float gamma, float omega, float nu, Vec3& z1) {
    Vec3 z4;
    Get_Z4_From_Detector_Angles(wave, gamma, nu, z4);
    Get_Z3_From_Z4(z4, omega, z1);
}

void Convert_Tof_Pixel_Angles(int direction, float gamma0, float& wave, float& nu, float& gamma,
                              float& x, float& z, float& c, float& time, float& r, int& code) {
    code = 0;
    const Tof_Detector_Geometry_Record& t = Tof_Detector_Geometry;
    // The integer division drops the half: 65 columns allow c from -32 to 32, limits included.
    const float ch = static_cast<float>(t.n_columns / 2), rh = static_cast<float>(t.n_rows / 2);
    if (direction >= 0) {
        if (std::abs(c) > ch || std::abs(r) > rh) {
            code = -1;
            return;
        }
        x = c * t.width / static_cast<float>(t.n_columns);
        z = r * t.height / static_cast<float>(t.n_rows);
        const float X = t.x_off + x, Y = t.distance + t.y_off, Z = t.z_off + z;
        const float H = std::sqrt(X * X + Y * Y);
        gamma = Arctan2_Deg(X, Y) + gamma0;
        nu = Arctan2_Deg(Z, H);
        // The time covers the whole path, that is flight_path plus the distance from the sample to
        // the pixel.
        wave = (t.time_offset + time) * t.time_factor / (std::sqrt(Z * Z + H * H) + t.flight_path);
        return;
    }
    const float delta = gamma - gamma0;
    // The tangent repeats every 180 degrees, so a direction pointing away from the detector plane
    // would otherwise yield a false pixel.
    if (std::abs(delta) >= 90.0f) {
        code = -1;
        return;
    }
    const float Y = t.distance + t.y_off;
    const float tg = Tan_Deg(delta);
    const float X = tg * Y;
    x = X - t.x_off;
    c = x * static_cast<float>(t.n_columns) / t.width;
    const float Z = std::sqrt(tg * tg + 1.0f) * Y * Tan_Deg(nu);
    z = Z - t.z_off;
    r = z * static_cast<float>(t.n_rows) / t.height;
    // On this exit x, z, c and r are already written, but time keeps its old value.
    if (std::abs(c) > ch || std::abs(r) > rh) {
        code = -1;
        return;
    }
    time =
        (std::sqrt(X * X + Y * Y + Z * Z) + t.flight_path) * wave / t.time_factor - t.time_offset;
}

}  // namespace quarnel
