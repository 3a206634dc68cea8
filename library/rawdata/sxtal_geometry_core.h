// The single-crystal geometry module: reflection indices, orientation (UB) matrices,
// diffractometer angles and detector pixels turned into one another. This pair holds the
// conventions every other routine builds on, the four-circle setting angles and the
// normal-beam and lifting-detector angles.
//
// Frames: z1 = UB h (phi-axis frame, fixed to the crystal), z2 = Phi(phi) z1, z3 = Chi(chi) z2,
// z4 = Omega(omega) z3, the laboratory: y along the incident beam, z up, x completing a
// right-handed set. Phi and Omega have the rows (c, s, 0), (-s, c, 0), (0, 0, 1); Chi the rows
// (c, 0, s), (0, 1, 0), (-s, 0, c); Psi the rows (1, 0, 0), (0, c, -s), (0, s, c). A detector at
// horizontal angle gamma and elevation nu sees z4 = (sin g cos n, cos g cos n - 1, sin n) /
// lambda, so a scattering vector has the length 2 sin(theta) / lambda. Reals are single
// precision, angles in degrees. The module keeps no error state: routines give an integer code
// (0 success) or an ok flag, and no result depends on an earlier call.
#pragma once

#include <array>
#include <optional>

#include "numerics/array.h"

namespace quarnel {

namespace sxtal_detail {
Vec3 Times(const Mat3& m, const Vec3& v);
Vec3 Times_Transposed(const Mat3& m, const Vec3& v);  // M^T v
Mat3 Times(const Mat3& a, const Mat3& b);
Mat3 Transposed(const Mat3& m);
float Dot(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
// Minus or plus one by the sign of x, +1 for 0.
float Sign_Of(float x);
}  // namespace sxtal_detail

// The angle moved into [-180, 180] (360 subtracted while above 180, added while below -180).
float Reduce_Angle_180(float angle);
// x - 360 n, n = trunc((x + 180) / 360) for x >= 0 and trunc((x - 180) / 360) otherwise:
// (-180, 180) unchanged, 180 -> -180, -180 -> 180.
float Wrap_One_Turn(float x);

void Get_Phi_Matrix(float angle, Mat3& m);  // also Omega
void Get_Chi_Matrix(float angle, Mat3& m);
void Get_Psi_Matrix(float angle, Mat3& m);

void Get_Z3_From_Z1(const Vec3& z1, float chi, float phi, Vec3& z3);
void Get_Z1_From_Z3(const Vec3& z3, float chi, float phi, Vec3& z1);
void Get_Z4_From_Z3(const Vec3& z3, float omega, Vec3& z4);
void Get_Z3_From_Z4(const Vec3& z4, float omega, Vec3& z3);
void Get_Z4_From_Z1(const Vec3& z1, float omega, float chi, float phi, Vec3& z4);
void Get_Z1_From_Z4(const Vec3& z4, float omega, float chi, float phi, Vec3& z1);

// Code -1 (vector unchanged) for a squared length of 0 or less.
void Normalize_Vector_3D(Vec3& v, int& code);
// A right-handed orthonormal frame: first axis A, second in the plane of A and B; T receives
// A, B, A x B as columns. Both inputs are overwritten; code -1 when A is zero or parallel to B
// (T untouched then).
void Build_Orthonormal_Triple(Vec3& a, Vec3& b, Mat3& t, int& code);
// Reference vector M (0, 0, 1), or M (0, 1, 0) for h along l, and the vertical (0, 0, 1);
// code -1 for h = 0.
void Get_Psi_Reference_Vectors(const Vec3& h, const Mat3& m, Vec3& reference, Vec3& laboratory,
                               int& code);

// Four-circle settings. Codes: 0 success, 1 a vector of length 0.0001 or less (or an
// unreachable reflection), 2 outside the limiting sphere, -1 a degenerate geometry.
void Calc_Chi_Phi_Of_Vector(const Vec3& z1, float& chi, float& phi);
void Calc_Bisecting_Angles(float wave, const Vec3& z1, float& two_theta, float& omega, float& chi,
                           float& phi, int& code);
// Geometry codes: 1 bisecting, 2 bisecting with the other chi and phi, 3 chi at -90, 4 chi at
// +90. Without all three optional arguments the current orientation and instrument supply
// the wavelength, UB, geometry code and the 2theta (motor 1) and upper chi (motor 3) limits.
void Calc_Setting_Angles_Hkl(const Vec3& h, float& two_theta, float& omega, float& chi, float& phi,
                             int& code, std::optional<float> wave = {},
                             const std::optional<Mat3>& ub = {}, std::optional<int> geometry = {});
void Calc_Dspacing_Theta_Cell(float wave, const Vec3& h, const std::array<float, 6>& cell,
                              float& d_spacing, float& theta, int& code);
void Calc_Dspacing_Theta_Vector(float wave, const Vec3& z, float& d_spacing, float& theta,
                                int& code);
void Get_Z1_From_Fourc(float wave, float two_theta, float omega, float chi, float phi, Vec3& z1);
void Get_Z1_From_Fourc_Matrices(float wave, float two_theta, float omega, float chi, float phi,
                                Vec3& z1);
void Get_Z1_From_Six_Angles(float wave, float chi, float phi, float gamma, float omega, float nu,
                            Vec3& z1);
void Get_Z4_From_Detector_Angles(float wave, float gamma, float nu, Vec3& z4);

// Normal-beam and lifting-detector angles. Codes: 0 success, 1 a vector of length 0.0001 or
// less, 2 outside the limiting sphere, negative a geometry that admits no setting.
void Calc_Normal_Beam_Angles(float wave, const Vec3& z1, float& gamma, float& omega, float& nu,
                             int& code);
void Calc_Normal_Beam_Angles_Tilted(float wave, const Vec3& z1, float chi, float phi, float& gamma,
                                    float& omega, float& nu, int& code);
// angles: gamma, omega, nu, theta. A sense of 0 becomes 1; the offsets are added to the first
// three angles.
void Calc_Normal_Beam_Angles_Signed(float wave, const Mat3& ub, const Vec3& h, int& sense,
                                    std::array<float, 4>& angles, int& code,
                                    const std::optional<Vec3>& offsets = {},
                                    std::optional<int> vertical_sign = {});
void Calc_Angles_Fixed_Nu(float wave, const Vec3& z1, float nu, float& chi, float& phi,
                          float& gamma, float& omega, int& code);
void Calc_Wave_Gamma_Nu(const Vec3& z4, float& wave, float& gamma, float& nu, int& code);
void Convert_Bisecting_To_Normal_Beam(float two_theta, float omega, float chi, float phi,
                                      float& gamma, float& omega_nb, float& nu, int& code);
void Convert_Normal_Beam_To_Bisecting(float gamma, float omega_nb, float nu, float& two_theta,
                                      float& omega, float& chi, float& phi);

}  // namespace quarnel
