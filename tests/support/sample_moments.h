// Statistical check shared by the tests of the random deviates.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quarnel::test_support {

// Sample mean and variance of n draws checked against the true values within 5 standard errors
// (estimated from the sample's own second and fourth moments).
inline void Expect_Moments(const std::function<double()>& draw, double mean, double var, int n,
                           const std::string& what) {
    std::vector<double> v(n);
    double m = 0.0;
    for (double& x : v) m += (x = draw());
    m /= n;
    double m2 = 0.0, m4 = 0.0;
    for (double x : v) {
        const double d = x - m;
        m2 += d * d;
        m4 += d * d * d * d;
    }
    m2 /= n;
    m4 /= n;
    EXPECT_NEAR(m, mean, 5.0 * std::sqrt(m2 / n)) << what << " mean";
    EXPECT_NEAR(m2, var, 5.0 * std::sqrt((m4 - m2 * m2) / n)) << what << " variance";
}

}  // namespace quarnel::test_support
