/*
 * Scales the hypotenuse by its larger argument, and instantiates the decomposition and rank
 * templates that the header declares extern.
 */
#include "numerics/math_svd.h"

#include <cmath>
#include <limits>

namespace quarnel {

namespace {

template <class T>
T Hypot_Scaled(T p, T q) {
    const T ap = std::abs(p), aq = std::abs(q);
    // The ratio stays below 1, so its square cannot overflow: 4 and 3 give 4 * sqrt(1.5625) = 5.
    if (ap > aq) return ap * std::sqrt(T(1) + (aq / ap) * (aq / ap));
    // Two zero arguments end here, before the division by aq.
    if (aq < std::numeric_limits<T>::min()) return T(0);
    return aq * std::sqrt(T(1) + (ap / aq) * (ap / aq));
}

}  // namespace

double Safe_Hypot(double p, double q) {
    return Hypot_Scaled(p, q);
}

float Safe_Hypot(float p, float q) {
    return Hypot_Scaled(p, q);
}

// The forms declared in the header.
template void SVDcmp_dp(Array<double, 2>&, Array<double, 1>&, Array<double, 2>&);
template void SVDcmp_sp(Array<float, 2>&, Array<float, 1>&, Array<float, 2>&);
template void Matrix_Rank(const Array<double, 2>&, double, int&);
template void Matrix_Rank(const Array<float, 2>&, float, int&);

}  // namespace quarnel
