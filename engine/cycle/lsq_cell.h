#pragma once
// The direct cell of a phase and its standard deviations from the six refined coefficients of
// its reciprocal metric (1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk, slots 6 to 11),
// with the covariance of the coefficients taken from the inverted normal matrix.

#include "numerics/array.h"

namespace engine {

// On return m(1..6, 1..6) holds on its diagonal the standard deviations of a, b, c, alpha,
// beta, gamma (angstrom, degrees) and off it the covariances of the coefficients; v the cell.
void Get_Param_Covariance(int ipat, quarnel::Mat<float, 6, 6>& m, quarnel::Vec<float, 6>& v,
                          int iph);

// The same conversion from a covariance matrix m of A..F and the coefficients v given by the
// caller, every variance multiplied by r before its square root.
void Convert_Metric_Covariance(quarnel::Mat<float, 6, 6>& m, quarnel::Vec<float, 6>& v, float r);

// sqrt(g' m g r) from the upper triangle of m; negative where it is not known, a variance g' m g
// below 0 beyond its rounding or one of m's variances below 0 where g is not 0 (a covariance
// matrix that is not positive definite), so that the writers show it as not available. The
// standard deviations of the cell carry that sign.
float Sigma_From_Gradient(const quarnel::Mat<float, 6, 6>& m, const quarnel::Vec<float, 6>& g,
                          float r);

}  // namespace engine
