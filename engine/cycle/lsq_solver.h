#pragma once
// The numerical steps of a least-squares cycle that need nothing of the job but the normal
// equations: the symmetrised matrix and its diagonal test, the Gauss-Jordan solution with its
// inverse and condition estimate, the damping of oscillating shifts and the shift test of
// convergence. The cycle loop (run_cycles) strings them together with the messages and stops.

#include <vector>

#include "numerics/array.h"

namespace engine {

// Copies the upper triangle of a(1..n, 1..n) into its lower one.
void Symmetrise_Normal_Matrix(quarnel::Array<float, 2>& a, int n);

// The first i in 1..n whose diagonal a(i, i) is below 1.0e-30 (zero and negative values
// included), or 0 when there is none.
int First_Singular_Diagonal(const quarnel::Array<float, 2>& a, int n);

// Solves a x = b (the leading n x n block of a) in double precision on a copy, with row
// equilibration and partial pivoting (Gauss-Jordan, by blocks of steps). On success a holds the inverse, b the solution and `condition` the estimate
// (largest absolute row sum of a times that of the inverse's columns); n = 1 gives the
// reciprocal and 1, n < 1 nothing and 0. A pivot below 1.0e-37 leaves a and b as they were and
// returns the pivot's column.
int Invert_Normal_Matrix(quarnel::Array<float, 2>& a, quarnel::Array<float, 1>& b, int n,
                         float& condition);

// The step of normal equations n s = g within a trust radius in the scales d (positive, one per
// parameter; the scaled length of a step is sqrt(sum_j (d_j s_j)^2)): the Gauss-Newton step where
// its scaled length is at most 1.1 `radius`, otherwise the step of (n + lambda D^2) s = g, D the
// diagonal of the scales, with the Marquardt factor lambda that makes its scaled length lie within
// a tenth of the radius, found by More's iteration (as MINPACK's lmpar finds its parameter) from
// `lambda` as the first guess. `lambda` returns the factor of the step (0 for Gauss-Newton's), in
// double precision. False when no factor gives a positive definite matrix.
bool Trust_Region_Step(const std::vector<float>& normal, const std::vector<float>& g,
                       const std::vector<double>& d, int n, double radius, double& lambda,
                       std::vector<double>& s);

// Halves every shift vx(j) whose sign differs from that of the previous accepted shift unless
// it is below 0.75 of it in size; an accepted shift becomes the new previous one. A zero shift
// counts as positive; a zero previous shift damps nothing.
void Damp_Oscillating_Shifts(quarnel::Array<float, 1>& vx, quarnel::Array<float, 1>& previous,
                             int n);

// The largest |vx(j) / max(eps sqrt|a(j, j)|, 1.0e-7)| over j = 1..n with its signed ratio and
// the first j that reaches it (0 when n < 1); a ratio that is no number is the largest, the first
// such j given. The refinement has converged when it is at most 1.
struct Shift_Ratio {
    int parameter = 0;
    float ratio = 0.0f;
};
Shift_Ratio Largest_Shift_Ratio(const quarnel::Array<float, 2>& a,
                                const quarnel::Array<float, 1>& vx, int n, float eps);

}  // namespace engine
