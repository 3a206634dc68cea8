// 3-D algebra: volume and centre of a convex polyhedron given by its vertices, the plane through
// three points, and exact-case solvers for small linear systems with integer coefficients and
// real right sides. All in single precision, reporting through the Algebra3D error state.
//
// Solution sets. A solver in k variables returns x0, m and ind of length k: x(i) = x0(i) when
// ind(i) = 0 (a fixed variable), else x(i) = x0(i) + m(i) t(ind(i)) with free parameters t. A
// variable that is free in its own right has ind(i) = i, m(i) = 1, x0(i) = 0; of two variables
// tied by one equation the lower-numbered one is the parameter; on a line in three variables
// the parameter is the lowest-numbered variable that varies along it.
#pragma once

#include "numerics/algebra3d.h"
#include "numerics/array.h"

namespace quarnel {

// Vertices are the columns of a 3 x n array.
using Vertex_List = Array<float, 2>;

// Volume of the convex hull of the n vertices, summed as pyramids from the interior point
// `centre` over the hull's faces. A face with four vertices is found through its four vertex
// triangles, each counted half; faces with five or more vertices are over-counted by that rule.
float Volume_Of_Polyhedron(int n, const Vertex_List& vertices, const Vec3& centre);

// Centre of the circle through three vertices, or of the least-squares sphere through more,
// and the mean of the vertices. On failure both are 0 and the module error is set.
void Calc_Polyhedron_Centroid(int n, const Vertex_List& vertices, Vec3& centre, Vec3& barycentre);

// The plane a x + b y + c z + d = 0 through the three points, unnormalised; collinear points
// give a = b = c = d = 0.
void Plane_From_Three_Points(const Vec3& p1, const Vec3& p2, const Vec3& p3, float& a, float& b,
                             float& c, float& d);

// a1 x1 + a2 x2 = t.
void Solve_System_1x2(const Vec<int, 2>& a, float t, Vec<float, 2>& x0, Vec<float, 2>& m,
                      Vec<int, 2>& ind);
// a1 x1 + a2 x2 + a3 x3 = t; an equation with three non-zero coefficients (a plane in two
// parameters) cannot be written in this form and is reported as an error.
void Solve_System_1x3(const IVec3& a, float t, Vec3& x0, Vec3& m, IVec3& ind);
// A x = b with A of 2 x 2.
void Solve_System_2x2(const Mat<int, 2>& a, const Vec<float, 2>& b, Vec<float, 2>& x0,
                      Vec<float, 2>& m, Vec<int, 2>& ind);
// A x = b with A of 2 x 3.
void Solve_System_2x3(const Mat<int, 2, 3>& a, const Vec<float, 2>& b, Vec3& x0, Vec3& m,
                      IVec3& ind);
// A x = b with A of 3 x 3.
void Solve_System_3x3(const IMat3& a, const Vec3& b, Vec3& x0, Vec3& m, IVec3& ind);

}  // namespace quarnel
