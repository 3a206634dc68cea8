// A table of analytic derivatives checked against central finite differences of the same
// function: one row per derivative, each with the point, the step chosen for its parameter and
// the function of that parameter alone.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace engine::test {

struct Derivative_Row {
    std::string name;
    double at;                        // the parameter's value
    double step;                      // the finite-difference step
    std::function<double(double)> f;  // the function of that parameter
    double analytic;                  // the derivative to check
    double scale = 0.0;               // a magnitude below which differences count as absolute
    // 4: the quotients of the steps h and h/2 extrapolated (Richardson), for functions whose
    // curvature would ask for a step too short for their rounding.
    int order = 2;
};

// |analytic - (f(a+) - f(a-)) / (a+ - a-)| <= tolerance * max(|analytic|, |fd|, scale), with
// a+- = at +- step rounded to single precision, as the routines take their parameters: the
// quotient then divides by the step the function really saw.
inline void Check_Derivative_Table(const std::vector<Derivative_Row>& rows,
                                   double tolerance = 1.0e-3) {
    for (const Derivative_Row& r : rows) {
        auto quotient = [&r](double step) {
            const double hi = static_cast<float>(r.at + step);
            const double lo = static_cast<float>(r.at - step);
            return (r.f(hi) - r.f(lo)) / (hi - lo);
        };
        const double fd = r.order == 4 ? (4.0 * quotient(r.step / 2.0) - quotient(r.step)) / 3.0
                                       : quotient(r.step);
        const double ref = std::fmax(std::fmax(std::fabs(r.analytic), std::fabs(fd)), r.scale);
        EXPECT_LE(std::fabs(r.analytic - fd), tolerance * ref)
            << r.name << ": analytic " << r.analytic << ", finite difference " << fd;
    }
}

}  // namespace engine::test
