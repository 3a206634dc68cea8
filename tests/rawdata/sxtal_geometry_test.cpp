/*
 * Checks diffractometer geometry: rotation matrices, setting angles, UB matrices, psi rotations,
 * rotation scans and detector pixel conversions. The helpers z4_of and lab_of write out the two
 * sides of the diffraction condition independently: the crystal vector z1 turned by the returned
 * circle angles must equal the laboratory vector selected by the detector angles. Many tests draw
 * random inputs from a fixed seed, call a solver and compare these two sides. Others pin status
 * codes, exact messages, reference values and the outputs left untouched on failure. Some calls
 * read shared state such as Current_Instrm, the current orientation and the detector geometry
 * records, so the tests using them set that state before calling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "crystal/cell_core.h"
#include "geometry/geometry_core.h"
#include "numerics/algebra3d.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_units.h"
#include "rawdata/current_instrument.h"
#include "rawdata/sxtal_geometry_core.h"
#include "rawdata/sxtal_geometry_detector.h"
#include "rawdata/sxtal_geometry_ub.h"
#include "support/scratch_files.h"
#include "sxtal_reference_values.h"

namespace {

using namespace quarnel;

// Degrees to radians, in double so that the reference formulas lose precision mainly where they
// are stored in a float Vec3.
constexpr double Rad = 3.14159265358979323846 / 180.0;

// The laboratory scattering vector of detector angles, written out in double precision.
Vec3 z4_of(double wave, double gamma, double nu) {
    // This is the diffracted minus the incident beam, both of length 1/wave, with the incident
    // beam along +y; that is where the -1 in the second component comes from. At gamma = nu = 0
    // the vector is zero; wave 1, gamma 90, nu 0 gives (1, -1, 0).
    return Vec3{{static_cast<float>(std::sin(gamma * Rad) * std::cos(nu * Rad) / wave),
                 static_cast<float>((std::cos(gamma * Rad) * std::cos(nu * Rad) - 1.0) / wave),
                 static_cast<float>(std::sin(nu * Rad) / wave)}};
}

// Omega Chi Phi z1, each circle written out as a plane rotation by minus its angle.
Vec3 lab_of(const Vec3& z1, double omega, double chi, double phi) {
    // A positive angle turns the vector clockwise seen from +z: 30 degrees takes (1, 0, 0) to
    // (0.866, -0.5, 0). Results are rounded to float at each circle, which is one reason the
    // tolerances are a few 1e-6 and not zero.
    auto about_z = [](const Vec3& v, double a) {
        const double c = std::cos(a * Rad), s = std::sin(a * Rad);
        return Vec3{{static_cast<float>(c * v(1) + s * v(2)),
                     static_cast<float>(-s * v(1) + c * v(2)), v(3)}};
    };
    // Phi acts first, then chi, then omega. The rotations do not commute, so another order would
    // describe a different instrument.
    const Vec3 z2 = about_z(z1, phi);
    const double c = std::cos(chi * Rad), s = std::sin(chi * Rad);
    // Chi turns in the x-z plane and leaves y alone; chi = 90 carries a vector along +z onto +x.
    const Vec3 z3{{static_cast<float>(c * z2(1) + s * z2(3)), z2(2),
                   static_cast<float>(-s * z2(1) + c * z2(3))}};
    return about_z(z3, omega);
}

// The tolerance is absolute and applies to each component separately. Vec3 is indexed from 1,
// hence the loop bounds.
void expect_vec_near(const Vec3& a, const Vec3& b, float tol) {
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << "component " << i;
}

// For a scattering vector this length is 1/d, or 2 sin(theta)/wave, which the tests use to decide
// whether a reflection can be reached.
float length(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

// The seed is fixed and each test builds its own generator, so tests do not disturb each other's
// inputs. Adding a draw inside a loop shifts the later values of that test.
struct Random {
    std::mt19937 gen{20261228};
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); }
    // Braced initialisers are evaluated left to right, so the components are drawn in the order x,
    // y, z; ordinary function arguments would not guarantee that.
    Vec3 vector(float a, float b) { return Vec3{{uniform(a, b), uniform(a, b), uniform(a, b)}}; }
};

// Takes the three lengths and the three angles in degrees, and returns the cell after
// Setup_Cell_Metrics has filled in the derived matrices that the UB tests compare with.
Cell_Type make_cell(float a, float b, float c, float al, float be, float ga) {
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{a, b, c}}, Vec3{{al, be, ga}}, cell);
    return cell;
}

// Accumulates straight into c, so it relies on a default-constructed Mat3 being zero.
Mat3 times(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
}

// Like the matrix product, it sums into a default-constructed result that has to start at zero.
Vec3 times(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) r(i) += m(i, k) * v(k);
    return r;
}

TEST(SxtalGeometry, AngleWrapsAndCircleMatrices) {
    // Whole turns are removed until the angle lies within -180 to 180, and both ends stay as they
    // are: 540 becomes 180 while -540 becomes -180.
    const float reduce[][2] = {{540, 180}, {-540, -180}, {180, 180}, {-181, 179}, {725, 5}};
    for (const auto& c : reduce) EXPECT_FLOAT_EQ(Reduce_Angle_180(c[0]), c[1]) << c[0];
    // Unlike the reduction above, the half turn changes sign here: 180 becomes -180 and -180
    // becomes 180. Later tests therefore wrap the difference of two angles and compare it with 0,
    // where this jump does no harm.
    const float wrap[][2] = {{180, -180}, {-180, 180}, {190, -170},
                             {540, -180}, {10, 10},    {-190, 170}};
    for (const auto& c : wrap) EXPECT_FLOAT_EQ(Wrap_One_Turn(c[0]), c[1]) << c[0];
    Mat3 m;
    Get_Phi_Matrix(30.0f, m);
    // Pins the sense of rotation of each circle with one basis vector: phi takes x towards -y, chi
    // takes z towards +x and psi takes y towards +z. A transposed matrix would flip the sign of
    // the 0.5.
    expect_vec_near(times(m, Vec3{{1, 0, 0}}), Vec3{{0.8660254f, -0.5f, 0}}, 1e-6f);
    Get_Chi_Matrix(30.0f, m);
    expect_vec_near(times(m, Vec3{{0, 0, 1}}), Vec3{{0.5f, 0, 0.8660254f}}, 1e-6f);
    Get_Psi_Matrix(30.0f, m);
    expect_vec_near(times(m, Vec3{{0, 1, 0}}), Vec3{{0, 0.8660254f, 0.5f}}, 1e-6f);

    Random rnd;
    for (int k = 0; k < 50; ++k) {
        const Vec3 z1 = rnd.vector(-1, 1);
        const float o = rnd.uniform(-180, 180), c = rnd.uniform(-180, 180),
                    p = rnd.uniform(-180, 180);
        Vec3 z4, back;
        Get_Z4_From_Z1(z1, o, c, p, z4);
        expect_vec_near(z4, lab_of(z1, o, c, p), 2e-6f);
        // Undoing the three circles has to return the starting vector, which checks the inverse
        // separately from the forward direction.
        Get_Z1_From_Z4(z4, o, c, p, back);
        expect_vec_near(back, z1, 2e-6f);
        Vec3 z3, z3b;
        // The frame on the omega axis is reached from both ends: forwards from z1 through phi and
        // chi, and backwards from z4 through omega. Both routes must meet.
        Get_Z3_From_Z1(z1, c, p, z3);
        Get_Z3_From_Z4(z4, o, z3b);
        expect_vec_near(z3, z3b, 2e-6f);
    }
    // Bisecting: omega = theta, z1 along x gives (cos theta, -sin theta, 0) times its length.
    Vec3 z4;
    Get_Z4_From_Z1(Vec3{{0.4f, 0, 0}}, 20.0f, 0.0f, 0.0f, z4);
    expect_vec_near(z4, Vec3{{0.4f * 0.9396926f, -0.4f * 0.3420201f, 0}}, 1e-6f);
}

TEST(SxtalGeometry, OrthonormalTripleAndPsiReference) {
    // Antiparallel inputs span no plane. The expected outcome is code -1, the first vector
    // normalised, the second set to zero and the matrix left as it was, which the filler value 7
    // makes visible.
    Vec3 a{{2, 0, 0}}, b{{-3, 0, 0}};
    Mat3 t = Mat3::from_rows({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
    int code = 5;
    Build_Orthonormal_Triple(a, b, t, code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(a, (Vec3{{1, 0, 0}}));
    EXPECT_EQ(b, (Vec3{}));
    EXPECT_FLOAT_EQ(t(2, 3), 7.0f);
    a = Vec3{{1, 2, 2}};
    b = Vec3{{0, 1, 5}};
    // The first case shows that the function writes to its vector arguments, so copies are kept
    // for the comparisons after the call.
    const Vec3 a0 = a, b0 = b;
    Build_Orthonormal_Triple(a, b, t, code);
    ASSERT_EQ(code, 0);
    // A determinant of +1 rules out a left-handed triple, which the dot products below could not
    // detect.
    EXPECT_NEAR(Determinant_3x3(t), 1.0f, 1e-6f);
    for (int i = 1; i <= 3; ++i) {
        // The axes are the columns of t. The first is the unit vector along a, whose length is
        // sqrt(1 + 4 + 4) = 3.
        EXPECT_NEAR(t(i, 1), a0(i) / 3.0f, 1e-6f);
        for (int j = 1; j <= 3; ++j) {
            float dot = 0;
            for (int k = 1; k <= 3; ++k) dot += t(k, i) * t(k, j);
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f);
        }
    }
    // The second axis lies in the plane of the inputs, on the side of B.
    EXPECT_NEAR(t(1, 3) * b0(1) + t(2, 3) * b0(2) + t(3, 3) * b0(3), 0.0f, 1e-6f);
    // The zero component above fixes the plane; this sign decides between the two opposite
    // directions the second axis could still take.
    EXPECT_GT(t(1, 2) * b0(1) + t(2, 2) * b0(2) + t(3, 2) * b0(3), 0.0f);

    const Mat3 ub = Mat3::from_rows({{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 1.0f}});
    Vec3 ref, lab;
    // The columns of ub are a*, b* and c*. For a reflection along c* the third column would be
    // parallel to the scattering vector and useless as a reference, so b* is expected.
    Get_Psi_Reference_Vectors(Vec3{{0, 0, 2}}, ub, ref, lab, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ref, (Vec3{{0.2f, 0.5f, 0.8f}}));  // b*
    EXPECT_EQ(lab, (Vec3{{0, 0, 1}}));
    // With h = 1 the reflection is no longer along c*, so the third column can serve as the
    // reference.
    Get_Psi_Reference_Vectors(Vec3{{1, 0, 2}}, ub, ref, lab, code);
    EXPECT_EQ(ref, (Vec3{{0.3f, 0.6f, 1.0f}}));  // c*
    // An index vector this close to zero has no usable direction and counts as the zero
    // reflection.
    Get_Psi_Reference_Vectors(Vec3{{0, 0, 0.00005f}}, ub, ref, lab, code);
    EXPECT_EQ(code, -1);
}

TEST(SxtalGeometry, BisectingAnglesObeyBragg) {
    Random rnd;
    for (int k = 0; k < 100; ++k) {
        const Vec3 z1 = rnd.vector(-0.6f, 0.6f);
        const float wave = rnd.uniform(0.5f, 2.0f);
        float tth = 0, om = 0, chi = 0, phi = 0;
        int code = -5;
        Calc_Bisecting_Angles(wave, z1, tth, om, chi, phi, code);
        // The vector length is 1/d, so wave / (2 d) is sin(theta), and a value above 1 means that
        // no Bragg angle exists.
        const float d = 1.0f / length(z1);
        if (wave / (2.0f * d) > 1.0f) {
            EXPECT_EQ(code, 2);
            // The angles are added as absolute values so that two wrong angles of opposite sign
            // cannot cancel to zero.
            EXPECT_EQ(tth + std::abs(om) + std::abs(chi) + std::abs(phi), 0.0f);
            continue;
        }
        ASSERT_EQ(code, 0);
        // Bragg's law, 2 d sin(theta) = wave, with a tolerance relative to the wavelength because
        // the latter varies by a factor of four.
        EXPECT_NEAR(2.0 * d * std::sin(tth / 2.0 * Rad), wave, 2e-5 * wave);
        EXPECT_FLOAT_EQ(om, tth / 2.0f);
        // In the omega-axis frame the vector lies along +x; in the laboratory it meets the
        // detector at gamma = 2 theta.
        Vec3 z3;
        Get_Z3_From_Z1(z1, chi, phi, z3);
        EXPECT_NEAR(z3(1), length(z1), 2e-6f);
        EXPECT_NEAR(z3(2), 0.0f, 2e-6f);
        EXPECT_NEAR(z3(3), 0.0f, 2e-6f);
        // The full check with all three circles: the turned crystal vector must agree with the
        // vector of a detector at gamma = 2 theta, nu = 0.
        expect_vec_near(lab_of(z1, om, chi, phi), z4_of(wave, tth, 0), 3e-6f);
    }
    float tth = 0, om = 0, chi = 0, phi = 0;
    int code = 0;
    // A vector along the phi axis does not change with phi, so phi is undetermined and 0 is
    // expected. The length 0.5 gives d = 2 and sin(theta) = 1/4, hence omega = 14.4775.
    Calc_Bisecting_Angles(1.0f, Vec3{{0, 0, 0.5f}}, tth, om, chi, phi, code);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(phi, 0.0f);
    EXPECT_FLOAT_EQ(chi, 90.0f);
    EXPECT_NEAR(om, 14.4775f, 1e-4f);
    // Here sin(theta) would be 1.2. The random vectors above have a length of at most 0.6 sqrt(3)
    // = 1.04, so they exceed the limit only near a corner of their range and at long wavelengths.
    Calc_Bisecting_Angles(1.0f, Vec3{{2.4f, 0, 0}}, tth, om, chi, phi, code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(tth + om + chi + phi, 0.0f);
    // A vector shorter than the function's threshold gives code 1, distinct from code 2 for a
    // reflection beyond the limiting sphere.
    Calc_Bisecting_Angles(1.0f, Vec3{{0.00005f, 0, 0}}, tth, om, chi, phi, code);
    EXPECT_EQ(code, 1);
}

TEST(SxtalGeometry, SettingAnglesOfEveryGeometryDiffract) {
    Random rnd;
    const Mat3 ub =
        Mat3::from_rows({{0.11f, -0.03f, 0.02f}, {0.04f, 0.09f, -0.05f}, {-0.02f, 0.06f, 0.13f}});
    for (int k = 0; k < 40; ++k) {
        const Vec3 h = rnd.vector(-5, 5);
        for (int geometry = 1; geometry <= 4; ++geometry) {
            float tth = 0, om = 0, chi = 0, phi = 0;
            int code = -5;
            // Wavelength, UB and geometry code are passed explicitly, so this call does not depend
            // on the current instrument; the short form at the end of the test does.
            Calc_Setting_Angles_Hkl(h, tth, om, chi, phi, code, 1.2f, ub, geometry);
            const Vec3 z1 = times(ub, h);
            if (1.2f * length(z1) / 2.0f > 1.0f) {
                EXPECT_EQ(code, 1);
                continue;
            }
            ASSERT_EQ(code, 0);
            SCOPED_TRACE(geometry);
            // The geometries differ in how they distribute the turn over the circles, but each of
            // them must bring the same z1 = UB h into the diffracting position in the horizontal
            // plane.
            expect_vec_near(lab_of(z1, om, chi, phi), z4_of(1.2, tth, 0), 4e-6f);
            // Geometries 3 and 4 hold chi exactly at -90 and +90, so equality is tested without a
            // tolerance.
            if (geometry >= 3) {
                EXPECT_EQ(chi, geometry == 3 ? -90.0f : 90.0f);
            }
            if (geometry == 2) {
                EXPECT_GE(chi, 10.0f - 170.0f);
                EXPECT_LE(chi, 200.0f);
            }
        }
    }
    // Geometry 2 of a reflection whose bisecting chi is 20: chi 160 and phi turned by 180.
    const Mat3 unit = Mat3::identity();
    // A vector of length 0.2 with azimuth 45 and elevation 20 degrees. With the unit matrix as UB
    // it equals z1, so phi = 45 and chi = 20 can be read off directly.
    const Vec3 h{
        {0.2f * 0.9396926f * 0.7071068f, 0.2f * 0.9396926f * 0.7071068f, 0.2f * 0.3420201f}};
    float tth = 0, om = 0, chi = 0, phi = 0;
    int code = 0;
    Calc_Setting_Angles_Hkl(h, tth, om, chi, phi, code, 1.0f, unit, 1);
    EXPECT_NEAR(chi, 20.0f, 1e-4f);
    EXPECT_NEAR(phi, 45.0f, 1e-4f);
    // Chi becomes 180 - 20 = 160 and phi becomes 45 - 180 = -135. Both settings bring the vector
    // onto the same axis, so omega need not change.
    Calc_Setting_Angles_Hkl(h, tth, om, chi, phi, code, 1.0f, unit, 2);
    EXPECT_NEAR(chi, 160.0f, 1e-4f);
    EXPECT_NEAR(phi, -135.0f, 1e-4f);
    // Bisecting chi 170 -> 10 with geometry 2 ... and -170 becomes 190 under the limit 200.
    const Vec3 low{{-0.2f * 0.9848078f, 0.0f, -0.2f * 0.1736482f}};
    // The bisecting chi is -10 and 180 - (-10) = 190. The result stays 190 because it is below
    // 200; reducing it to -170 would break the expected range of this geometry.
    Calc_Setting_Angles_Hkl(low, tth, om, chi, phi, code, 1.0f, unit, 2);
    EXPECT_NEAR(chi, 190.0f, 1e-3f);
    Calc_Setting_Angles_Hkl(low, tth, om, chi, phi, code, 1.0f, unit, 1);
    EXPECT_NEAR(chi, -10.0f, 1e-3f);
    // Other codes set only 2theta and omega.
    chi = phi = 77.0f;
    // The value 77 marks chi and phi so that an unwanted write would show. Two theta still follows
    // from the length: 2 asin(0.1) is about 11.48 degrees.
    Calc_Setting_Angles_Hkl(h, tth, om, chi, phi, code, 1.0f, unit, 5);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(chi, 77.0f);
    EXPECT_EQ(phi, 77.0f);
    EXPECT_NEAR(tth, 2.0f * std::asin(0.1f) / Rad, 1e-4f);

    // Without explicit arguments: the current orientation and the instrument's limits.
    Set_Default_Instrm();
    Current_Instrm.ang_limits(1, 1) = 5.0f;
    Current_Instrm.ang_limits(1, 2) = 120.0f;
    Set_Orientation_UB(1.0f, unit);
    // The length is 2 sin(65), so at wavelength 1 two theta is 130 and exceeds the upper limit of
    // 120. The call reports code 1 but still delivers two theta and omega, while chi keeps its
    // marker.
    const Vec3 far{{2.0f * 0.9063078f, 0, 0}};  // 2theta 130
    chi = phi = 77.0f;
    Calc_Setting_Angles_Hkl(far, tth, om, chi, phi, code);
    EXPECT_EQ(code, 1);
    EXPECT_NEAR(tth, 130.0f, 1e-3f);
    EXPECT_NEAR(om, 65.0f, 1e-3f);
    EXPECT_EQ(chi, 77.0f);
    Calc_Setting_Angles_Hkl(h, tth, om, chi, phi, code);
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(chi, 160.0f, 1e-4f);  // geometry code 2 of the default instrument
}

TEST(SxtalGeometry, DspacingsAgainstCctbx) {
    using namespace sxtal_reference;
    const std::array<float, 6> cell{Triclinic_Cell[0], Triclinic_Cell[1], Triclinic_Cell[2],
                                    Triclinic_Cell[3], Triclinic_Cell[4], Triclinic_Cell[5]};
    for (const D_Case& c : D_Cases) {
        float d = 0, theta = 0;
        int code = -5;
        Calc_Dspacing_Theta_Cell(1.5f, Vec3{{c.h, c.k, c.l}}, cell, d, theta, code);
        EXPECT_EQ(code, 0);
        EXPECT_NEAR(d, c.d, 2e-5f * c.d) << c.h << " " << c.k << " " << c.l;
        // Theta is recomputed from the reference spacing, so an error in the function's own d
        // cannot hide in this comparison.
        EXPECT_NEAR(theta, std::asin(1.5 / (2.0 * c.d)) / Rad, 2e-3f);
    }
    float d = 0, theta = 0;
    int code = 0;
    // In a cubic cell d = a / sqrt(h^2 + k^2 + l^2), here 4 / sqrt(2) = 2.828.
    Calc_Dspacing_Theta_Cell(1.0f, Vec3{{1, 1, 0}}, {4, 4, 4, 90, 90, 90}, d, theta, code);
    EXPECT_NEAR(d, 2.8284271f, 1e-5f);
    // With the same spacing, 6 / (2 * 2.828) = 1.06 is above 1, so there is no Bragg angle and
    // theta must be 0.
    Calc_Dspacing_Theta_Cell(6.0f, Vec3{{1, 1, 0}}, {4, 4, 4, 90, 90, 90}, d, theta, code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(theta, 0.0f);
    Calc_Dspacing_Theta_Cell(1.0f, Vec3{}, {4, 4, 4, 90, 90, 90}, d, theta, code);
    EXPECT_EQ(code, 1);
    // The vector form needs no cell: the length of (0.3, 0, 0.4) is 0.5, so d = 2 and sin(theta) =
    // 0.25.
    Calc_Dspacing_Theta_Vector(1.0f, Vec3{{0.3f, 0, 0.4f}}, d, theta, code);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_NEAR(theta, 14.4775f, 1e-4f);
}

TEST(SxtalGeometry, VectorsFromAngles) {
    Random rnd;
    for (int k = 0; k < 30; ++k) {
        const float tth = rnd.uniform(5, 150), om = rnd.uniform(-90, 90);
        const float chi = rnd.uniform(-180, 180), phi = rnd.uniform(-180, 180);
        Vec3 a, b;
        // Two functions compute the same z1. They are compared with each other and then with the
        // reference, so that a shared sign error would still be noticed.
        Get_Z1_From_Fourc(1.1f, tth, om, chi, phi, a);
        Get_Z1_From_Fourc_Matrices(1.1f, tth, om, chi, phi, b);
        expect_vec_near(a, b, 3e-6f);
        expect_vec_near(lab_of(a, om, chi, phi), z4_of(1.1, tth, 0), 3e-6f);
        const float gamma = rnd.uniform(-150, 150), nu = rnd.uniform(-60, 60);
        // Mind the argument order: chi and phi come before gamma, omega and nu, unlike in the
        // four-circle functions above.
        Get_Z1_From_Six_Angles(1.1f, chi, phi, gamma, om, nu, b);
        expect_vec_near(lab_of(b, om, chi, phi), z4_of(1.1, gamma, nu), 3e-6f);
        Vec3 z1;
        // This form has no chi or phi, so the reference is evaluated with both circles at zero.
        Get_Z1_From_Angles(1.1f, gamma, om, nu, z1);
        expect_vec_near(lab_of(z1, om, 0, 0), z4_of(1.1, gamma, nu), 3e-6f);
    }
    Vec3 a;
    // Omega is half of two theta, so the vector lies along +x with length 2 sin(20) = 0.684.
    Get_Z1_From_Fourc(1.0f, 40.0f, 20.0f, 0.0f, 0.0f, a);
    expect_vec_near(a, Vec3{{2.0f * 0.3420201f, 0, 0}}, 1e-6f);
    // With gamma = nu = 0 the detector looks into the direct beam; the scattering vector is zero
    // whatever omega is.
    Get_Z1_From_Angles(1.0f, 0.0f, 33.0f, 0.0f, a);
    EXPECT_EQ(length(a), 0.0f);
}

TEST(SxtalGeometry, NormalBeamAngles) {
    Random rnd;
    int solved = 0;
    for (int k = 0; k < 100; ++k) {
        const Vec3 z1 = rnd.vector(-0.5f, 0.5f);
        float gamma = 0, omega = 0, nu = 0;
        int code = -5;
        Calc_Normal_Beam_Angles(1.0f, z1, gamma, omega, nu, code);
        // In normal-beam geometry the crystal turns only about the vertical, so some vectors
        // cannot be brought to diffraction. They are skipped here and counted through solved.
        if (code != 0) continue;
        ++solved;
        expect_vec_near(lab_of(z1, omega, 0, 0), z4_of(1.0, gamma, nu), 4e-6f);
        // Two mirror settings can satisfy the condition; this pins the choice of the one with
        // positive gamma.
        EXPECT_GT(gamma, 0.0f);
        const float chi = rnd.uniform(-40, 40), phi = rnd.uniform(-180, 180);
        Calc_Normal_Beam_Angles_Tilted(1.0f, z1, chi, phi, gamma, omega, nu, code);
        if (code != 0) continue;  // tilted towards the vertical
        expect_vec_near(lab_of(z1, omega, chi, phi), z4_of(1.0, gamma, nu), 4e-6f);
    }
    // Without this count the loop would also pass if the solver rejected everything.
    EXPECT_GT(solved, 50);
    float gamma = 5, omega = 5, nu = 5;
    int code = 0;
    // A vector along the rotation axis does not move when omega turns. The starting value 5 shows
    // that the angles are cleared on failure.
    Calc_Normal_Beam_Angles(1.0f, Vec3{{0, 0, 0.3f}}, gamma, omega, nu, code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(std::abs(gamma) + std::abs(omega) + std::abs(nu), 0.0f);
    // A vector in the horizontal plane needs no lift, so nu is 0 and gamma equals two theta, about
    // 20.8 degrees for this length of 0.361.
    Calc_Normal_Beam_Angles(1.0f, Vec3{{0.3f, 0.2f, 0}}, gamma, omega, nu, code);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(nu, 0.0f);
    EXPECT_NEAR(gamma, 2.0 * std::asin(length(Vec3{{0.3f, 0.2f, 0}}) / 2.0) / Rad, 1e-4);

    // The signed form: with sense 1 the setting diffracts; sense -1 mirrors gamma, omega, theta.
    const Mat3 ub = Mat3::from_rows({{0.1f, 0.02f, 0}, {-0.03f, 0.12f, 0.01f}, {0, 0.02f, 0.09f}});
    for (int k = 0; k < 30; ++k) {
        const Vec3 h = rnd.vector(-3, 3);
        int sense = 0;
        std::array<float, 4> plus{}, minus{};
        Calc_Normal_Beam_Angles_Signed(1.3f, ub, h, sense, plus, code);
        // A sense of 0 is replaced by 1 in the caller's variable, and this is expected even when
        // the reflection has no solution, so it is tested before the code.
        EXPECT_EQ(sense, 1);
        if (code != 0) continue;
        expect_vec_near(lab_of(times(ub, h), plus[1], 0, 0), z4_of(1.3, plus[0], plus[2]), 4e-6f);
        EXPECT_NEAR(plus[3], std::asin(1.3 * length(times(ub, h)) / 2.0) / Rad, 1e-4);
        sense = -1;
        // The last argument holds offsets for gamma, omega and nu, added after the sign change. If
        // plus has gamma 20 and nu 5, minus has 1 - 20 = -19 and 3 + 5 = 8. Nu keeps its sign and
        // theta gets no offset.
        Calc_Normal_Beam_Angles_Signed(1.3f, ub, h, sense, minus, code, Vec3{{1, 2, 3}});
        ASSERT_EQ(code, 0);
        EXPECT_NEAR(minus[0], 1.0f - plus[0], 2e-4f);
        EXPECT_NEAR(minus[1], 2.0f - plus[1], 2e-4f);
        EXPECT_NEAR(minus[2], 3.0f + plus[2], 2e-4f);
        EXPECT_NEAR(minus[3], -plus[3], 1e-5f);
    }
}

TEST(SxtalGeometry, LiftedDetectorAndWavelength) {
    Random rnd;
    int solved = 0;
    for (int k = 0; k < 60; ++k) {
        const Vec3 z1 = rnd.vector(-0.5f, 0.5f);
        const float nu = rnd.uniform(-30, 30);
        float chi = 0, phi = 0, gamma = 0, omega = 0;
        int code = -5;
        // Nu is prescribed and the solver finds chi, phi, gamma and omega. Not every vector can be
        // reached at a given lift, hence the skipped codes and the count after the loop.
        Calc_Angles_Fixed_Nu(1.0f, z1, nu, chi, phi, gamma, omega, code);
        if (code != 0) continue;
        ++solved;
        expect_vec_near(lab_of(z1, omega, chi, phi), z4_of(1.0, gamma, nu), 5e-6f);
    }
    EXPECT_GT(solved, 30);
    for (int k = 0; k < 60; ++k) {
        const float wave = rnd.uniform(0.5f, 4.0f), gamma = rnd.uniform(-150, 150);
        const float nu = rnd.uniform(-60, 60);
        float w = 0, g = 0, n = 0;
        int code = -5;
        // A laboratory scattering vector fixes the wavelength as well as both detector angles,
        // because the incident direction is known. The vector is built from known values, and
        // these must come back.
        Calc_Wave_Gamma_Nu(z4_of(wave, gamma, nu), w, g, n, code);
        ASSERT_EQ(code, 0);
        EXPECT_NEAR(w, wave, 2e-5f * wave);
        EXPECT_NEAR(g, gamma, 2e-3f);
        EXPECT_NEAR(n, nu, 2e-3f);
    }
    float w = 7, g = 7, n = 7;
    int code = 0;
    // Scattering lowers the component along the beam, so y must be negative. With y = 0 no finite
    // wavelength fits, and the marker 7 must be replaced by 0.
    Calc_Wave_Gamma_Nu(Vec3{{0.1f, 0.0f, 0.2f}}, w, g, n, code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(w, 0.0f);
}

TEST(SxtalGeometry, BisectingAndNormalBeamRoundTrip) {
    Random rnd;
    for (int k = 0; k < 60; ++k) {
        const float tth = rnd.uniform(10, 120), chi = rnd.uniform(-80, 80);
        const float phi = rnd.uniform(-150, 150);
        float gamma = 0, om_nb = 0, nu = 0;
        int code = -5;
        // The second argument is the bisecting omega. It is given as 99 although the check below
        // uses tth / 2, so the conversion must not depend on it.
        Convert_Bisecting_To_Normal_Beam(tth, 99.0f, chi, phi, gamma, om_nb, nu, code);
        if (code != 0) continue;
        // The same reflection: z1 of the bisecting setting turned by omega_nb meets (gamma, nu).
        Vec3 z1;
        // The conversion takes no wavelength, so any value serves as long as both sides of the
        // comparison use the same one.
        Get_Z1_From_Fourc(1.0f, tth, tth / 2.0f, chi, phi, z1);
        expect_vec_near(lab_of(z1, om_nb, 0, 0), z4_of(1.0, gamma, nu), 5e-6f);
        float t2 = 0, om = 0, c2 = 0, p2 = 0;
        Convert_Normal_Beam_To_Bisecting(gamma, om_nb, nu, t2, om, c2, p2);
        EXPECT_NEAR(t2, tth, 2e-3f);
        EXPECT_NEAR(om, tth / 2.0f, 1e-3f);
        EXPECT_NEAR(c2, chi, 3e-3f);
        EXPECT_NEAR(p2, phi, 3e-3f);
    }
    float gamma = 0, om_nb = 0, nu = 0;
    int code = 0;
    // At chi = 0 the vector already lies in the horizontal plane, so the detector is not lifted
    // and gamma equals two theta.
    Convert_Bisecting_To_Normal_Beam(50.0f, 0.0f, 0.0f, 10.0f, gamma, om_nb, nu, code);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(nu, 0.0f);
    EXPECT_NEAR(gamma, 50.0f, 1e-4f);
}

TEST(SxtalGeometry, UbFromTwoReflectionsGivesTheUbBack) {
    Random rnd;
    // A triclinic cell keeps all off-diagonal terms of B and of the metric different from zero, so
    // an exchanged index shows up.
    const Cell_Type cell = make_cell(5.1f, 6.3f, 7.7f, 82.0f, 97.0f, 104.0f);
    Mat3 b;
    Calc_BL_B_Matrix(cell, b);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // B is checked twice: against the matrix stored in the cell, and through B^T B, which
            // must equal the reciprocal metric tensor.
            EXPECT_NEAR(b(i, j), cell.BL_M(i, j), 1e-6f);
            float g = 0;
            for (int k = 1; k <= 3; ++k) g += b(k, i) * b(k, j);
            EXPECT_NEAR(g, cell.GR(i, j), 1e-6f);
        }
    for (int k = 0; k < 20; ++k) {
        // The fixed index 1 keeps both reflections away from (0, 0, 0). They can still be
        // parallel, for instance both (1, 1, 1), and such pairs are skipped.
        const Vec3 h1{{std::round(rnd.uniform(-3, 3)), std::round(rnd.uniform(-3, 3)), 1}};
        const Vec3 h2{{1, std::round(rnd.uniform(-3, 3)), std::round(rnd.uniform(-3, 3))}};
        if (Are_Collinear(h1, h2, 3)) continue;
        // A known U: B h2 along the azimuth beta of the horizontal plane, B h2 x B h1 up.
        const Vec3 c1 = times(b, h1), c2 = times(b, h2);
        // An orthonormal frame tied to the crystal: f1 along B h2, f3 along the normal B h2 x B
        // h1, and f2 = f3 x f1 to make it right-handed.
        Vec3 f1 = c2, f3 = Vector_Product_3D(c2, c1);
        for (float& x : f1) x /= length(c2);
        const float l3 = length(f3);
        for (float& x : f3) x /= l3;
        const Vec3 f2 = Vector_Product_3D(f3, f1);
        const float beta = rnd.uniform(-180, 180);
        const float cb = std::cos(beta * Rad), sb = std::sin(beta * Rad);
        // Turns counterclockwise about the vertical by beta, opposite in sense to the phi circle.
        const Mat3 e = Mat3::from_rows({{cb, -sb, 0}, {sb, cb, 0}, {0, 0, 1}});
        // With the frame vectors as rows, this matrix maps B h2 onto +x and the plane normal onto
        // +z; e then moves B h2 to azimuth beta.
        const Mat3 f =
            Mat3::from_rows({{f1(1), f1(2), f1(3)}, {f2(1), f2(2), f2(3)}, {f3(1), f3(2), f3(3)}});
        const Mat3 ub0 = times(times(e, f), b);
        // h2 diffracts at the phi that turns its azimuth beta to -theta2.
        const float wave = 1.1f;
        const float theta2 = std::asin(wave * length(c2) / 2.0f) / Rad;
        Mat3 ub;
        bool ok = false;
        std::string message = "old";
        // Turning phi lowers an azimuth by the same amount. With beta = 30 and theta2 = 10, phi =
        // 40 takes the vector to -10, the diffracting position at -theta2.
        Generate_UB_Two_Reflections(wave, cell, h1, h2, beta + theta2, ub, ok, message);
        ASSERT_TRUE(ok) << message;
        // Success must also clear the text left in message from before the call.
        EXPECT_EQ(message, "");
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(ub(i, j), ub0(i, j), 3e-6f);
    }
    Mat3 ub = Mat3::identity();
    bool ok = true;
    std::string message;
    // (2, 0, 0) is a multiple of (1, 0, 0), so the pair leaves the rotation about their common
    // direction open. Failure must leave the caller's matrix unchanged.
    Generate_UB_Two_Reflections(1.0f, cell, Vec3{{1, 0, 0}}, Vec3{{2, 0, 0}}, 10.0f, ub, ok,
                                message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message,
              "The two provided reflections are co-linear, no UB-matrix can be calculated");
    EXPECT_EQ(ub, Mat3::identity());
    // Since a* is at least 1/5.1, the length of (4, 0, 0) is at least 0.78, and at wavelength 3
    // sin(theta) would be 1.18 or more.
    Generate_UB_Two_Reflections(3.0f, cell, Vec3{{4, 0, 0}}, Vec3{{0, 1, 0}}, 10.0f, ub, ok,
                                message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message,
              "A reflection lies beyond the limiting sphere, no UB-matrix can be calculated");
    EXPECT_EQ(ub, Mat3::identity());
}

TEST(SxtalGeometry, CubicPairAndZonePlane) {
    const Cell_Type cubic = make_cell(4.5f, 4.5f, 4.5f, 90, 90, 90);
    for (float q : {-120.0f, 0.0f, 33.0f}) {
        Mat3 ub;
        bool ok = false;
        std::string message;
        Generate_UB_Two_Reflections(1.2f, cubic, Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}, q, ub, ok,
                                    message);
        ASSERT_TRUE(ok);
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(std::sqrt(ub(1, j) * ub(1, j) + ub(2, j) * ub(2, j) + ub(3, j) * ub(3, j)),
                        1.0f / 4.5f, 1e-6f);
        std::array<float, 6> direct{};
        // The second argument, which takes the output unit in the listing test, is left empty
        // here; the cell is returned through the pointer.
        Write_UB_Cell_Info(ub, {}, &direct);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(direct[k], 4.5f, 2e-5f);
        for (int k = 3; k < 6; ++k) EXPECT_NEAR(direct[k], 90.0f, 2e-3f);
    }
    const Cell_Type cell = make_cell(5.1f, 6.3f, 7.7f, 82.0f, 97.0f, 104.0f);
    Zone_Axis_Record zone;
    zone.Zone_Axis = IVec3{{1, 1, 0}};
    Mat3 ub = Mat3::identity();
    bool ok = true;
    std::string message;
    // The product of (-1, 0, 0) with the axis [1 1 0] is -1 and not 0, so the reflection does not
    // belong to the zone. The exact message is compared, including the column widths of its
    // numbers.
    Generate_UB_Zone_Plane(1.0f, cell, zone, Vec3{{-1, 0, 0}}, 5.0f, ub, ok, message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message,
              "The given reflection:   -1.000   0.000   0.000 is not perpendicular to:    "
              "1.000   1.000   0.000");
    EXPECT_EQ(ub, Mat3::identity());
    // This reflection does belong to the zone: 1 - 1 + 0 = 0.
    const Vec3 h1{{1, -1, 2}};
    Generate_UB_Zone_Plane(1.0f, cell, zone, h1, 25.0f, ub, ok, message);
    ASSERT_TRUE(ok) << message;
    // h1 diffracts at phi = 25 in the horizontal plane; UB^T UB is the reciprocal metric.
    const Vec3 z1 = times(ub, h1);
    const double d1 = length(z1);
    const double theta = std::asin(d1 / 2.0) / Rad;
    // With phi alone at 25 the vector must lie in the horizontal plane at azimuth -theta, which is
    // the diffracting position at omega = chi = 0.
    expect_vec_near(lab_of(z1, 0, 0, 25.0),
                    Vec3{{static_cast<float>(d1 * std::cos(theta * Rad)),
                          static_cast<float>(-d1 * std::sin(theta * Rad)), 0}},
                    2e-6f);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float g = 0;
            for (int k = 1; k <= 3; ++k) g += ub(k, i) * ub(k, j);
            // A rotation cancels in UB^T UB, so this tests the cell part of the result whatever
            // orientation was chosen.
            EXPECT_NEAR(g, cell.GR(i, j), 1e-6f);
        }
    // The second reflection of the zone is perpendicular to the axis and lies horizontal too.
    const IVec3& v = zone.First_Vector;
    // The product with the axis [1 1 0] reduces to the sum of the first two indices.
    EXPECT_EQ(v(1) + v(2), 0);
    EXPECT_NEAR(times(ub, Vec3{{static_cast<float>(v(1)), static_cast<float>(v(2)),
                                static_cast<float>(v(3))}})(3),
                0.0f, 2e-6f);
}

TEST(SxtalGeometry, CellsOfUbMatricesAgainstCctbx) {
    using namespace sxtal_reference;
    for (const UB_Case& c : UB_Cases) {
        Mat3 ub;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) ub(i + 1, j + 1) = c.ub[i][j];
        // The reference tables count from 0 and Mat3 counts from 1, hence the shift.
        std::array<float, 6> direct{}, reciprocal{};
        Write_UB_Cell_Info(ub, {}, &direct, &reciprocal);
        for (int k = 0; k < 3; ++k) {
            // Lengths are compared relative to their size, angles with an absolute tolerance in
            // degrees.
            EXPECT_NEAR(direct[k], c.direct[k], 1e-5f * c.direct[k]);
            EXPECT_NEAR(reciprocal[k], c.reciprocal[k], 1e-5f * c.reciprocal[k]);
            EXPECT_NEAR(direct[3 + k], c.direct[3 + k], 2e-3f);
            EXPECT_NEAR(reciprocal[3 + k], c.reciprocal[3 + k], 2e-3f);
        }
    }
}

TEST(SxtalGeometry, UbCellListing) {
    namespace rt = quarnel::runtime;
    const auto file = quarnel::test_support::Scratch_Path("ub_listing.txt");
    const int unit = rt::First_Free_Unit();
    rt::Open_Options o;
    // Replacing the file keeps a listing left by an earlier run from mixing with the new text.
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    ASSERT_EQ(rt::Open_Unit(unit, file.string(), o), rt::IO_OK);
    Write_UB_Cell_Info(Mat3::from_rows({{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}), unit);
    // The unit has to be closed before the file is read back, otherwise text still held in a
    // buffer could be absent from the comparison.
    rt::Close_Unit(unit);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The diagonal 0.25 makes the listing easy to verify: direct axes of 4, reciprocal axes of
    // 0.25 and angles of 90 degrees. The whole text is compared, so a change in spacing or number
    // format fails the test.
    const std::string expected =
        "\n"
        " => Parameters deduced from the UB matrix \n"
        " => Direct     cell dimensions:      4.00000     4.00000     4.00000      90.0000  "
        "90.0000  90.0000\n"
        " => Reciprocal cell dimensions:   0.25000000  0.25000000  0.25000000      90.0000  "
        "90.0000  90.0000\n"
        "\n"
        " =>  Inverse of UB-Matrix \n"
        "\n"
        "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)\n"
        "          H    4.00000000    0.00000000    0.00000000\n"
        "          K    0.00000000    4.00000000    0.00000000\n"
        "          L    0.00000000    0.00000000    4.00000000\n"
        "\n"
        "    With all diffractometer angles set to 0, the angles between the \n"
        "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...\n"
        "    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)\n"
        "    (A*-Y  B*-Y  C*-Y)  (     90.0000      0.0000     90.0000)\n"
        "    (A*-Z  B*-Z  C*-Z)  (     90.0000     90.0000      0.0000)\n";
    EXPECT_EQ(text, expected);
}

TEST(SxtalGeometry, PsiRotationsKeepTheScatteringVector) {
    Random rnd;
    const Mat3 ub =
        Mat3::from_rows({{0.11f, -0.03f, 0.02f}, {0.04f, 0.09f, -0.05f}, {-0.02f, 0.06f, 0.13f}});
    for (int k = 0; k < 20; ++k) {
        const Vec3 h = rnd.vector(-4, 4);
        const Vec3 z1 = times(ub, h);
        float tth = 0, om = 0, chi = 0, phi = 0;
        int code = 0;
        Calc_Bisecting_Angles(1.0f, z1, tth, om, chi, phi, code);
        if (code != 0) continue;
        // Turning the crystal about the scattering vector must not move that vector, so z4 is kept
        // as the reference for the rotated settings.
        const Vec3 z4 = lab_of(z1, om, chi, phi);
        float psi0 = 0;
        // Psi is measured from a reference direction, so the azimuth of the starting setting is
        // generally not 0 and has to be determined first.
        Calc_Psi_From_Angles(h, z1, om, chi, phi, ub, psi0, code);
        ASSERT_EQ(code, 0);
        std::array<float, 3> at50{};
        for (float psi : {psi0 + 30.0f, psi0 - 100.0f}) {
            float o = om, c = chi, p = phi;
            Rotate_Psi_Angles(h, z1, psi, ub, o, c, p, code);
            ASSERT_EQ(code, 0);
            expect_vec_near(lab_of(z1, o, c, p), z4, 3e-6f);
            EXPECT_GE(c, 0.0f);
            float back = 0;
            Calc_Psi_From_Angles(h, z1, o, c, p, ub, back, code);
            // The two azimuths may differ by a full turn and still mean the same, so the
            // difference is wrapped before it is compared with 0.
            EXPECT_NEAR(Wrap_One_Turn(back - psi), 0.0f, 2e-3f);
            // From either setting, the same azimuth gives the same setting.
            Rotate_Psi_Angles(h, z1, psi0 + 50.0f, ub, o, c, p, code);
            // The exact float comparison holds because psi came from this same expression. The
            // first pass stores the setting and the second, coming from a different starting
            // point, must reproduce it.
            if (psi == psi0 + 30.0f) {
                at50 = {o, c, p};
            } else {
                EXPECT_NEAR(Wrap_One_Turn(o - at50[0]), 0.0f, 2e-3f);
                EXPECT_NEAR(c, at50[1], 2e-3f);
                EXPECT_NEAR(Wrap_One_Turn(p - at50[2]), 0.0f, 2e-3f);
            }
        }
        // The present azimuth gives the setting back, or its twin with chi in [0, 180].
        float o = om, c = chi, p = phi;
        Rotate_Psi_Angles(h, z1, psi0, ub, o, c, p, code);
        // Adding 180 to omega and phi while reversing chi gives the same orientation: (10, -20,
        // 30) and (190, 20, 210) are one and the same rotation. Either form is accepted.
        const bool same = std::abs(Wrap_One_Turn(o - om)) < 2e-3f && std::abs(c - chi) < 2e-3f;
        const bool twin = std::abs(Wrap_One_Turn(o - om - 180.0f)) < 2e-3f &&
                          std::abs(c + chi) < 2e-3f &&
                          std::abs(Wrap_One_Turn(p - phi - 180.0f)) < 2e-3f;
        EXPECT_TRUE(same || twin) << o << " " << c << " " << p << " / " << om << " " << chi << " "
                                  << phi;
    }
}

TEST(SxtalGeometry, SettingWithAHeldAxis) {
    // A multiple of the unit matrix describes a cubic cell with axes along x, y and z, so a
    // direct-space direction and its phi-axis vector have the same components.
    const Mat3 ub = Mat3::from_rows({{0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.2f}});
    Random rnd;
    int solved = 0;
    for (int k = 0; k < 40; ++k) {
        const Vec3 h = rnd.vector(-3, 3);
        const Vec3 z1 = times(ub, h);
        Vec3 uvw = rnd.vector(-1, 1);
        // The call may reverse uvw, so the original is kept to verify that nothing but the sign
        // changed.
        const Vec3 given = uvw;
        float psi = 0, chi = 0, phi = 0, gamma = 0, omega = 0, nu = 0;
        int code = -5;
        Calc_Angles_Axis_Held(1.0f, z1, ub, uvw, psi, chi, phi, gamma, omega, nu, code);
        // The direction is turned to point along z1.
        float dot = 0;
        for (int i = 1; i <= 3; ++i) dot += z1(i) * uvw(i);
        // A negative product would mean that the direction still points away from z1. This is
        // tested before the code because it must hold for unsolved settings too.
        EXPECT_GE(dot, 0.0f);
        EXPECT_TRUE(uvw == given || (uvw(1) == -given(1) && uvw(2) == -given(2)));
        if (code != 0) continue;
        ++solved;
        expect_vec_near(lab_of(z1, omega, chi, phi), z4_of(1.0, gamma, nu), 5e-6f);
        // With a cubic UB the direction [uvw] is the phi-axis vector along uvw.
        Vec3 n = uvw;
        const float l = length(n);
        for (float& x : n) x /= l;
        // The held axis must end up horizontal at azimuth -gamma. That is perpendicular to the
        // horizontal direction (sin gamma, cos gamma, 0) in which the detector stands.
        expect_vec_near(lab_of(n, omega, chi, phi),
                        Vec3{{static_cast<float>(std::cos(gamma * Rad)),
                              static_cast<float>(-std::sin(gamma * Rad)), 0}},
                        5e-5f);
    }
    EXPECT_GT(solved, 10);
}

TEST(SxtalGeometry, RotationScanUsesTheEquivalentSetting) {
    // v is the vector that Omega(170) Chi(20) Phi(30) turns onto the vertical.
    Mat3 o, x, p;
    // Omega and phi both turn about the z axis of their own frame, so the phi matrix serves for
    // omega as well.
    Get_Phi_Matrix(170.0f, o);
    Get_Chi_Matrix(20.0f, x);
    Get_Phi_Matrix(30.0f, p);
    const Mat3 target = times(o, times(x, p));
    // The rows of a rotation matrix are orthonormal, so its third row is the one unit vector that
    // the matrix maps onto (0, 0, 1).
    const Vec3 v{{target(3, 1), target(3, 2), target(3, 3)}};
    Array<float, 1> scan, om, chi, phi;
    Array<bool, 1> in;
    Mat3 r0;
    Mat<float, 2, 3> wide;
    // Row 1 holds the lower limits and row 2 the upper ones; the columns stand for omega, chi and
    // phi.
    for (int k = 1; k <= 3; ++k) {
        wide(1, k) = -180.0f;
        wide(2, k) = 180.0f;
    }
    // This first call serves to obtain r0, the orientation at scan angle 0, from which the scan
    // angle of the known setting is derived.
    Calc_Rotation_Scan_Angles(v, 0.0f, 0.0f, 0.0f, 1, wide, scan, om, chi, phi, in, &r0);
    // The turn about the vertical that completes the alignment: Rz(first) = target r0^T.
    Mat3 r0t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r0t(i, j) = r0(j, i);
    // The transpose of a rotation is its inverse, so rz is the turn that leads from r0 to target.
    const Mat3 rz = times(target, r0t);
    const float first = static_cast<float>(std::atan2(rz(2, 1), rz(1, 1)) / Rad);
    Mat<float, 2, 3> limits = wide;
    limits(1, 1) = -90.0f;
    limits(2, 1) = 90.0f;
    Set_Geometry_Error("stale");
    // Omega 170 lies outside -90 to 90, so the equivalent setting is expected: 170 - 180 = -10,
    // chi -20 and 30 - 180 = -150.
    Calc_Rotation_Scan_Angles(v, 0.0f, first, first + 10.0f, 3, limits, scan, om, chi, phi, in);
    ASSERT_EQ(in.extent(1), 3);
    EXPECT_TRUE(in(1));
    EXPECT_NEAR(om(1), -10.0f, 2e-3f);
    EXPECT_NEAR(chi(1), -20.0f, 2e-3f);
    EXPECT_NEAR(phi(1), -150.0f, 2e-3f);
    EXPECT_NEAR(scan(1), first, 1e-4f);
    EXPECT_TRUE(in(3));
    EXPECT_NEAR(scan(3), first + 10.0f, 1e-4f);
    // Neither setting inside: the first one, flag false, scan angle 0.
    limits(1, 1) = 0.0f;
    limits(2, 1) = 90.0f;
    // The two candidates for omega are 170 and -10, and neither lies between 0 and 90.
    Calc_Rotation_Scan_Angles(v, 0.0f, first, first, 1, limits, scan, om, chi, phi, in);
    EXPECT_FALSE(in(1));
    EXPECT_NEAR(om(1), 170.0f, 2e-3f);
    EXPECT_NEAR(chi(1), 20.0f, 2e-3f);
    EXPECT_NEAR(phi(1), 30.0f, 2e-3f);
    EXPECT_EQ(scan(1), 0.0f);
    // A tilted axis: every point turns v onto u = (0, sin a, cos a).
    Calc_Rotation_Scan_Angles(v, 25.0f, -40.0f, 40.0f, 5, wide, scan, om, chi, phi, in);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(in(i));
        expect_vec_near(lab_of(v, om(i), chi(i), phi(i)),
                        Vec3{{0, static_cast<float>(std::sin(25 * Rad)),
                              static_cast<float>(std::cos(25 * Rad))}},
                        2e-5f);
    }
}

TEST(SxtalGeometry, DetectorPixelsAndAngles) {
    Set_Detector_Geometry(488.0f, 1.0f, 1.0f, 128, 128, 2);
    float gamma = 0, nu = 0, x = 0, z = 0, c = 63.5f, r = 63.5f;
    int code = -5;
    // The first argument selects the direction: 0 goes from pixel to angles, -1 from angles to
    // pixel. Column and row 63.5 are the centre of 128 pixels, (128 - 1) / 2, so gamma stays at
    // the detector's own 12 degrees.
    Convert_Pixel_Angles(0, 12.0f, gamma, nu, x, z, c, r, code);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(gamma, 12.0f);
    EXPECT_FLOAT_EQ(nu, 0.0f);
    // Columns count from 0: column 0 is 63.5 pixels off the centre.
    c = 0.0f;
    Convert_Pixel_Angles(0, 12.0f, gamma, nu, x, z, c, r, code);
    // Lower columns lie towards larger gamma: the offset is atan(63.5 / 488), about 7.4 degrees,
    // so gamma is about 19.4.
    EXPECT_NEAR(gamma, 12.0 + std::atan2(63.5, 488.0) / Rad, 1e-4);
    EXPECT_FLOAT_EQ(x, 63.5f);

    struct Geometry {
        float distance, width, height;
        int columns, rows, type;
        float x_off, y_off, z_off;
    } geometries[] = {{488, 1.0f, 1.0f, 128, 128, 2, 1.5f, -3.0f, 2.0f},
                      {760, 2.5f, 1.56f, 640, 256, 3, -2.0f, 4.0f, 1.0f},
                      {400, 1.2f, 0.8f, 256, 200, 1, 0.7f, 2.5f, -1.5f}};
    Random rnd;
    for (const Geometry& g : geometries) {
        // The record has its own field order, with z_off before the distance and y_off after it;
        // the list must not simply follow the order of the local struct.
        Detector_Pixel_Geometry = {g.x_off,  g.z_off,   g.distance, g.y_off, g.width,
                                   g.height, g.columns, g.rows,     g.type};
        SCOPED_TRACE(g.type);
        for (int k = 0; k < 30; ++k) {
            // Staying at least one pixel inside the edge keeps rounding in the round trip from
            // pushing a point outside the detector.
            float c0 = rnd.uniform(1, g.columns - 2), r0 = rnd.uniform(1, g.rows - 2);
            float cc = c0, rr = r0;
            Convert_Pixel_Angles(0, 30.0f, gamma, nu, x, z, cc, rr, code);
            ASSERT_EQ(code, 0);
            // The value -1 is no valid pixel here, so a call that leaves column or row unset would
            // be noticed.
            float c2 = -1, r2 = -1;
            Convert_Pixel_Angles(-1, 30.0f, gamma, nu, x, z, c2, r2, code);
            EXPECT_EQ(code, 0);
            EXPECT_NEAR(c2, c0, 3e-3f);
            EXPECT_NEAR(r2, r0, 3e-3f);
        }
        // Angles that fall on row 0 are outside (the curved detector's round trip is not
        // exact: a row just before it).
        float cc = g.columns / 2.0f, rr = g.type == 1 ? -0.05f : 0.0f;
        Convert_Pixel_Angles(0, 0.0f, gamma, nu, x, z, cc, rr, code);
        Convert_Pixel_Angles(-1, 0.0f, gamma, nu, x, z, cc, rr, code);
        EXPECT_EQ(code, -1);
    }
}

TEST(SxtalGeometry, PixelScatteringVectorsFrameByFrame) {
    Set_Default_Instrm();
    Set_Orientation_UB(1.3f, Mat3::identity());
    Detector_Pixel_Geometry = {1.5f, 2.0f, 488.0f, -3.0f, 1.0f, 0.8f, 128, 100, 2};
    Sxtal_Numor_Record numor;
    // The four angles differ from each other and from the frame values, so mixing up two circles
    // or taking a wrong row changes the result.
    numor.angles = {15.0f, 40.0f, 25.0f, 35.0f, 0.0f};  // phi, chi, omega, gamma, psi
    numor.frame_values.resize(7, 3);
    for (int f = 1; f <= 3; ++f) {
        numor.frame_values(4, f) = 30.0f + f;   // gamma (q-scan) or the scanned angle
        numor.frame_values(5, f) = -20.0f + f;  // omega
        numor.frame_values(6, f) = 50.0f - f;   // chi
        numor.frame_values(7, f) = 100.0f + 7 * f;
    }
    auto expected = [](int r, int c, double gamma, double omega, double chi, double phi) {
        // The detector plane with its offsets: for row 49 and column 70, x = -6.5 + 1.5 = -5, y =
        // 485 and zz = -0.4 + 2 = 1.6. The rows are centred on 49.5 because there are 100 of them.
        const double x = (63.5 - c) * 1.0 + 1.5, y = 488.0 - 3.0, zz = (r - 49.5) * 0.8 + 2.0;
        const double g = gamma + std::atan2(x, y) / Rad;
        const double n = std::atan2(zz, std::hypot(x, y)) / Rad;
        // z4 = Omega Chi Phi z1 must hold.
        return std::array<double, 6>{g, n, omega, chi, phi, 0};
    };
    struct Case {
        std::string scan;
        int frame;
        double gamma, omega, chi, phi;
    } cases[] = {{"2theta", 2, 35, 25, 40, 15},
                 {"omega", 2, 35, 32, 40, 15},
                 {"phi", 3, 35, 25, 40, 33},
                 {"q-scan", 1, 31, -19, 49, 107},
                 {"q-scan", 3, 33, -17, 47, 121}};
    for (const Case& k : cases) {
        numor.scan_type = k.scan;
        // Two opposite corners and a point near the centre, given as row and column counted from
        // 0.
        for (auto [r, c] : {std::pair{0, 0}, std::pair{49, 70}, std::pair{99, 127}}) {
            Vec3 z1;
            int code = -5;
            Get_Pixel_Z1(r, c, k.frame, numor, z1, &code);
            ASSERT_EQ(code, 0);
            const auto e = expected(r, c, k.gamma, k.omega, k.chi, k.phi);
            expect_vec_near(lab_of(z1, e[2], e[3], e[4]), z4_of(1.3, e[0], e[1]), 3e-6f);
        }
    }
    Vec3 z1;
    int code = 0;
    numor.scan_type = "q-scan";
    // There are three frames, so frame 4 is out of range: the code is -1 and the vector must be
    // zero.
    Get_Pixel_Z1(1, 1, 4, numor, z1, &code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(length(z1), 0.0f);
}

TEST(SxtalGeometry, DetectorFromInstrumentCentralColumnAndTof) {
    Set_Default_Instrm();
    Current_Instrm.det_offsets = Vec3{{0.5f, -1.0f, 2.0f}};
    // Without arguments the geometry is taken from the current instrument, so the offsets have to
    // be written before this call.
    Set_Detector_Geometry();
    const Detector_Pixel_Geometry_Record& d = Detector_Pixel_Geometry;
    EXPECT_FLOAT_EQ(d.distance, 488.0f);
    EXPECT_FLOAT_EQ(d.pixel_width, 2.0f);
    EXPECT_EQ(d.n_columns, 32);
    EXPECT_EQ(d.detector_type, 2);
    EXPECT_FLOAT_EQ(d.x_off, 0.5f);
    EXPECT_FLOAT_EQ(d.y_off, -1.0f);
    EXPECT_FLOAT_EQ(d.z_off, 2.0f);

    Detector_Pixel_Geometry = {0.0f, 1.0f, 500.0f, 2.0f, 1.0f, 1.0f, 64, 64, 2};
    float gamma = 10.0f, nu = 0, c = 0, r = 0;
    int code = -5;
    Convert_Pixel_Angles_Central(-1, gamma, nu, c, r, code);
    EXPECT_EQ(code, 0);
    // For the central column only the row depends on nu, and the column is the middle of 64, (64 -
    // 1) / 2 = 31.5.
    EXPECT_FLOAT_EQ(c, 31.5f);
    float g = 10.0f, n2 = 0;
    Convert_Pixel_Angles_Central(0, g, n2, c, r, code);
    EXPECT_NEAR(g, 10.0f, 1e-5f);
    EXPECT_NEAR(n2, nu, 1e-4f);
    // At 20 degrees the beam passes about 502 tan(20) = 183 above the centre, far beyond the 32
    // covered by half of the 64 rows.
    nu = 20.0f;
    Convert_Pixel_Angles_Central(-1, gamma, nu, c, r, code);
    EXPECT_EQ(code, -1);

    Tof_Detector_Geometry = {8000.0f, 600.0f, 300.0f, 200.0f, 1.0f, -2.0f,
                             3.0f,    5.0f,   3.956f, 150,    100};
    // Columns and rows are counted from the centre here, so they may be negative, unlike in the
    // pixel conversion tested above.
    for (auto [cc, rr] : {std::pair{10.0f, -20.0f}, std::pair{-70.0f, 45.0f}}) {
        float wave = 0, n = 0, ga = 0, x = 0, z = 0, time = 12000.0f;
        Convert_Tof_Pixel_Angles(0, 40.0f, wave, n, ga, x, z, cc, time, rr, code);
        ASSERT_EQ(code, 0);
        const double X = 1.0 + cc * 2.0, Y = 598.0, Z = 3.0 + rr * 2.0;
        EXPECT_NEAR(ga, 40.0 + std::atan2(X, Y) / Rad, 1e-4);
        // The time is increased by the offset 5 and divided by the whole path, 8000 plus the
        // distance from sample to pixel. For column 10 and row -20 that distance is about 599.5,
        // which gives a wavelength of about 5.52.
        EXPECT_NEAR(wave, 12005.0 * 3.956 / (std::sqrt(X * X + Y * Y + Z * Z) + 8000.0), 1e-5);
        float c2 = 0, r2 = 0, t2 = 0;
        // The way back starts from the wavelength and angles just computed, and must return
        // column, row and the time without its offset.
        Convert_Tof_Pixel_Angles(-1, 40.0f, wave, n, ga, x, z, c2, t2, r2, code);
        ASSERT_EQ(code, 0);
        EXPECT_NEAR(c2, cc, 2e-3f);
        EXPECT_NEAR(r2, rr, 2e-3f);
        EXPECT_NEAR(t2, 12000.0f, 0.05f);
    }
    // With 150 columns counted from the centre the edge lies at 75, so column 76 is outside.
    float wave = 0, n = 0, ga = 0, x = 0, z = 0, time = 0, cc = 76.0f, rr = 0.0f;
    Convert_Tof_Pixel_Angles(0, 0.0f, wave, n, ga, x, z, cc, time, rr, code);
    EXPECT_EQ(code, -1);
}

}  // namespace
