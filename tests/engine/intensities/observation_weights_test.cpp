#include "engine/intensities/observation_weights.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// One observation, Fo = 120 against Ic = 90 with sigma^2 = 36, a mean variance of 50 and
// sin(theta)/lambda = 0.4, under the record (a, b, c, d, e, f) = (0.05, 0.3, c, 2.5, 40, 0.25):
// P = (Fo + 2 Ic) / 3 = 100 for Iwg 2, P = f Fo + (1 - f) Ic = 97.5 for Iwg 3.
struct Case {
    int iwg;
    Weighting_Rule rule;
    float c;
    double V, q;
};

TEST(Scheme_Weight, EverySchemeUnderEachRuleGivesItsFormula) {
    const double s2 = 0.4 * 0.4;
    const double by_P = (0.05 * 97.5) * (0.05 * 97.5) + 0.3 * 97.5;  // (a P)^2 + b P
    const Case cases[] = {
        {1, Fit_Weighting, 0.0f, 50.0, 1.0},
        {2, Fit_Weighting, 0.0f, 36.0 + 0.01 * 100.0 * 100.0, 1.0},
        {2, Cost_Weighting, 0.0f, 36.0 + 0.04 * 100.0 * 100.0, 1.0},
        {2, Point_Cost_Weighting, 0.0f, 36.0 + 0.04 * 100.0 * 100.0, 1.0},
        {3, Fit_Weighting, -2.0f, 36.0 + 2.5 + 40.0 * 0.4 + by_P, 1.0 - std::exp(-2.0 * s2)},
        {3, Cost_Weighting, 1.5f, 36.0 + 2.5 + 40.0 * 0.4 + by_P, std::exp(1.5 * s2)},
        {3, Fit_Weighting, 5.0e-5f, 36.0 + 2.5 + 40.0 * 0.4 + by_P, 1.0},
        // No sin(theta)/lambda: neither e s nor the factor from c.
        {3, Point_Cost_Weighting, -2.0f, 36.0 + 2.5 + by_P, 1.0},
        {0, Fit_Weighting, -2.0f, 36.0, 1.0},
        {4, Cost_Weighting, -2.0f, 36.0, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Iwg " << k.iwg << ", share " << k.rule.modified_share << ", c " << k.c);
        WGHT_Record record;
        record.Coefficients = {{0.05f, 0.3f, k.c, 2.5f, 40.0f, 0.25f}};
        const Observation_Weight<float> f =
            Scheme_Weight<float>(k.iwg, record, {120.0f, 90.0f, 36.0f, 50.0f, 0.4f}, k.rule);
        EXPECT_NEAR(f.V, k.V, 2.0e-6 * k.V);
        EXPECT_NEAR(f.q, k.q, 2.0e-6);
        const Observation_Weight<double> d =
            Scheme_Weight<double>(k.iwg, record, {120.0, 90.0, 36.0, 50.0, 0.4}, k.rule);
        // The record's reals are single precision (0.05, 0.3, 0.25 are not exact).
        EXPECT_NEAR(d.V, k.V, 1.0e-7 * k.V);
        EXPECT_NEAR(d.q, k.q, 1.0e-7);
    }
}

}  // namespace
}  // namespace engine
