// The single-crystal geometry module (conventions in sxtal_geometry_core.h): UB matrices from
// two reflections or from a reflection and a zone axis, the cell of a UB matrix, the azimuth
// (psi) of a setting and its rotation, settings in which a crystal direction keeps its place,
// and the settings of a vector turned step by step about a laboratory axis.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "crystal/cell_conversions.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"

namespace quarnel {

// B row by row: (a*, b* cos gamma*, c* cos beta*), (0, b* sin gamma*, -c* sin beta* cos alpha),
// (0, 0, 1/c).
void Calc_BL_B_Matrix(const Cell_Type& cell, Mat3& b);

// U from the orthonormal frames of (B h1, B h2) and (u1, u2), UB = U B: UB h1 lies along u1 and
// UB h2 in the plane of u1 and u2. Code -1 (UB zero) when a pair is degenerate.
void Calc_UB_From_Vector_Pairs(const Mat3& b, const Vec3& h1, const Vec3& h2, const Vec3& u1,
                               const Vec3& u2, Mat3& ub, int& code);

// Both reflections measured in the horizontal plane with omega = chi = 0; h2 diffracts at
// phi = q, and the UB built puts h1 in diffraction at the phi its azimuth is ahead by the angle
// between the two reciprocal vectors. Collinear reflections, reflections beyond the limiting
// sphere (lambda d* / 2 above 1) and a degenerate frame give ok false with the message; UB is
// untouched but for the last (zeros).
void Generate_UB_Two_Reflections(float wave, const Cell_Type& cell, const Vec3& h1, const Vec3& h2,
                                 float q, Mat3& ub, bool& ok, std::string& message);
// h1 perpendicular to the zone axis (|h1 . uvw| at most 0.01) diffracts at phi = q; the second
// reflection is a basis vector of the zone plane (filled into the record).
void Generate_UB_Zone_Plane(float wave, const Cell_Type& cell, Zone_Axis_Record& zone,
                            const Vec3& h1, float q, Mat3& ub, bool& ok, std::string& message);

// The direct and reciprocal cells (a, b, c, alpha, beta, gamma) of UB^T UB into the outputs
// given, and with a unit the listing of the cell, the inverse of UB and the angles between the
// reciprocal and diffractometer axes.
void Write_UB_Cell_Info(const Mat3& ub, std::optional<int> unit = {},
                        std::array<float, 6>* direct_cell = nullptr,
                        std::array<float, 6>* reciprocal_cell = nullptr);

// Azimuth frames: T1 of (z1, the reference vector of h), T2 of (z4, the vertical); psi = 0
// where the reference vector lies in the plane of the scattering vector and the vertical, on
// its upper side. Codes as Build_Orthonormal_Triple.
void Calc_Psi_From_Angles(const Vec3& h, const Vec3& z1, float omega, float chi, float phi,
                          const Mat3& ub, float& psi, int& code);
// The setting (omega, chi, phi in and out) turned to the azimuth psi; chi comes in [0, 180].
void Rotate_Psi_Angles(const Vec3& h, const Vec3& z1, float psi, const Mat3& ub, float& omega,
                       float& chi, float& phi, int& code);
// The setting in which z1 diffracts at (gamma, nu) while the crystal direction uvw stays at
// the laboratory position (cos gamma, -sin gamma, 0); uvw is reversed in place when it points
// away from z1. Codes: 1 a short vector, 2 outside the limiting sphere, -1 or -2 no setting.
void Calc_Angles_Axis_Held(float wave, const Vec3& z1, const Mat3& ub, Vec3& uvw, float& psi,
                           float& chi, float& phi, float& gamma, float& omega, float& nu,
                           int& code);

// The settings of v turned onto the axis u = (0, sin a, cos a) and then about u from `first`
// to `last` in n points (one point at `first` for n = 1). limits(1, k) and limits(2, k) bound
// omega, chi, phi (k = 1, 2, 3). A point in the limits, or whose setting (omega + 180, -chi,
// phi + 180) reduced to [-180, 180] is, is stored with its scan angle and flag true; otherwise
// the first setting with flag false and scan angle 0. The outputs get n entries; a point whose
// matrix cannot be read into angles keeps zeros, its message written to `message_unit` when
// given. The alignment matrix goes to `rotation` when given.
void Calc_Rotation_Scan_Angles(const Vec3& v, float a, float first, float last, int n,
                               const Mat<float, 2, 3>& limits, Array<float, 1>& scan,
                               Array<float, 1>& omega, Array<float, 1>& chi, Array<float, 1>& phi,
                               Array<bool, 1>& in_limits, Mat3* rotation = nullptr,
                               std::optional<int> message_unit = {});

}  // namespace quarnel
