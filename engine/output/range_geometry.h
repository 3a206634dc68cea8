#pragma once
// Small single-precision helpers of the end-of-run writers: an inclusive range test, a vector
// given by its modulus and two spherical angles (degrees) in components along crystal axes, the
// image of a point under a rotation and a multiple of a translation, and a matrix applied to the
// difference of two points. Matrices are held as Mat3, element (i, j) row i and column j.

#include "numerics/array.h"

namespace engine {

// low <= x <= high, both ends included; false for NaN and for low > high.
bool Value_In_Range(float x, float low, float high);

// (m, phi, theta) on the axes x, the axis in the xy plane at gamma from x, and z.
void Spherical_to_Cryst_Gamma(float m, float phi, float theta, float gamma, quarnel::Vec3& out);

// f(i) times row i of M applied to the Cartesian vector of (m, phi, theta).
void Spherical_to_Cryst(float m, float phi, float theta, const quarnel::Mat3& M,
                        const quarnel::Vec3& f, quarnel::Vec3& out);

// out = R x + k t.
void Apply_Symmetry_Op(const quarnel::Mat3& R, const quarnel::Vec3& x, quarnel::Vec3& out,
                       const quarnel::Vec3& t, int k);

// b becomes (b - a) taken as a row vector times M.
void Transform_Difference(const quarnel::Mat3& M, const quarnel::Vec3& a, quarnel::Vec3& b);

}  // namespace engine
