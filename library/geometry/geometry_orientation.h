// Orientations as angles and back: Euler angles phi, theta, chi and diffractometer angles
// omega, chi, phi of an orthogonal matrix, the frame of three points, the rotation that turns
// one vector onto the direction of another, and the axis and angle of a rotation matrix.
//
// An angle unit code whose first character is "D" or "d" gives degrees; any other code, or
// none, radians. Failures raise the geometry error (Geometry_Error, geometry_core.h), which
// these routines never clear.
#pragma once

#include <optional>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// M = Rz(phi) Ry(theta) Rz(chi), the product of Calc_Angles_Rotation_Matrix. For theta 0 or
// 180 only the combined turn about z is defined; it goes into chi, in [0, pi]. A matrix that is
// not orthogonal (sum of |M^T M - I| above 5.0e-5) raises the error; the angles are then not
// written.
void Get_PhiTheChi(const Mat3& m, float& phi, float& theta, float& chi,
                   std::optional<std::string_view> code = std::nullopt);

// M = Omega X Phi of the diffractometer rotations (chi in (0, pi)); for chi 0 or 180 omega is
// 0 and the turn goes into phi. Not orthogonal: as Get_PhiTheChi.
void Get_OmegaChiPhi(const Mat3& m, float& omega, float& chi, float& phi,
                     std::optional<std::string_view> code = std::nullopt);

// The orthonormal frame of three points taken into Cartesian components by c: origin p3, z
// towards p1, y normal to the plane of the points, x in it on the side of p2; its matrix
// (columns x, y, z) into frame when given, and its Euler angles. Coincident or collinear
// points raise the geometry error; nothing is written then.
void Calc_Frame_Angles(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Mat3& c, float& phi,
                       float& theta, float& chi, Mat3* frame = nullptr,
                       std::optional<std::string_view> code = std::nullopt);

// A proper rotation r with r u along v, its axis u x v (not normalised) and angle in degrees.
// Parallel vectors give the identity (axis 0, angle 0); antiparallel ones the half turn about
// a unit axis normal to u (angle 180). A zero vector raises the geometry error and gives the
// identity.
void Calc_Matrix_Align_Vectors(const Vec3& u, const Vec3& v, Mat3& r, Vec3* axis = nullptr,
                               float* angle = nullptr);

// The angle of a rotation matrix in degrees, 0..180, and an axis: of length 2 sin(angle)
// pointing along -n for a rotation by angle about n, or, for a half turn, of length sqrt(2)
// with its first component not negative.
void Get_Rotation_Axis_Angle(const Mat3& m, Vec3& axis, float& angle);

}  // namespace quarnel
