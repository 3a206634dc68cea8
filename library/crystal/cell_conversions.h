// Crystal cell: conversions between crystal and Cartesian frames, between the forms of the
// anisotropic displacement parameters, rotation about an axis and the basis of a zone.
//
// Anisotropic displacement parameters are six reals in the order 11, 22, 33, 12, 13, 23; B and
// U in square angstrom, Beta dimensionless. None of these routines keeps state; only
// `Calc_Zone_Axis_Basis` can refuse its input, through its found flag.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/cell_core.h"
#include "numerics/array.h"

namespace quarnel {

using Vec6 = Vec<float, 6>;

// A zone axis [u v w] with the two shortest lattice vectors of the plane perpendicular to it.
struct Zone_Axis_Record {
    int Leading = 0;
    IVec3 Zone_Axis{};
    IVec3 First_Vector{};
    IVec3 Second_Vector{};
};

// Cartesian components of v: mode "D"/"d" for a direct vector, "R"/"r" for a reciprocal one,
// "BL"/"bl" for a reciprocal vector and "BLD"/"bld" for a direct one in the Busing-Levy frame.
// Trailing blanks of the mode are ignored; any other mode gives the zero vector.
Vec3 Calc_Cartesian_Vector(std::string_view mode, const Vec3& v, const Cell_Type& cell);
// The same, normalised to length 1 (a zero result stays zero).
Vec3 Calc_Cartesian_Unit_Vector(std::string_view mode, const Vec3& v, const Cell_Type& cell);

Vec6 Convert_B_To_Beta(const Vec6& b, const Cell_Type& cell);
Vec6 Convert_U_To_Beta(const Vec6& u, const Cell_Type& cell);
Vec6 Convert_Beta_To_B(const Vec6& beta, const Cell_Type& cell);
Vec6 Convert_Beta_To_U(const Vec6& beta, const Cell_Type& cell);
Vec6 Convert_B_To_U(const Vec6& b);
Vec6 Convert_U_To_B(const Vec6& u);

// The Beta tensor of an isotropic B.
Vec6 Calc_Beta_From_Biso(float biso, const Cell_Type& cell);
// The equivalent isotropic U of an anisotropic U: one third of the trace of its Cartesian
// tensor, the sum of U^ij a*_i a*_j (a_i . a_j). The second form also gives its standard
// uncertainty, propagated from those of the six components taken as independent.
float Calc_Ueq(const Cell_Type& cell, const Vec6& u);
float Calc_Ueq(const Cell_Type& cell, const Vec6& u, const Vec6& u_sigma, float& ueq_sigma);

// Anisotropic values and their standard uncertainties of one form ("u_ij", "b_ij" or "beta",
// trailing blanks ignored) in another, both through the same factors, so that the
// uncertainties stay in the units of their values. An unknown form leaves both as they are and
// gives false.
bool Convert_Aniso(std::string_view from, std::string_view to, Vec6& values, Vec6& sigmas,
                   const Cell_Type& cell);

// Right-handed rotation by `angle` degrees about a Cartesian axis (a zero axis means z) or,
// with a cell, about an axis given in crystal components.
Mat3 Calc_Axis_Rotation_Matrix(const Vec3& axis, float angle);
Mat3 Calc_Axis_Rotation_Matrix(const Vec3& axis, float angle, const Cell_Type& cell);

// The two shortest non-collinear lattice vectors perpendicular to the zone axis: reciprocal
// vectors up to length 1/limit, or, when `direct_space` is given (its value is not read),
// direct vectors up to length `limit`. A zero axis or a limit that is not positive is refused
// with found false.
void Calc_Zone_Axis_Basis(float limit, const IVec3& zone_axis, const Cell_Type& cell,
                          Zone_Axis_Record& za, bool& found,
                          std::optional<std::string_view> direct_space = std::nullopt);

}  // namespace quarnel
