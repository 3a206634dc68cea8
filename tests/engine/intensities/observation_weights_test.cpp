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

// Each rule adds the terms of Iwg 3 in the order its caller always had, and forms 1 - f in the
// record's single precision, so that the annealing's double sums keep their bits. The values are
// ones where another order, or 1 - f in double, rounds differently.
TEST(Scheme_Weight, EachRuleKeepsItsOrderOfTheSchemeThreeTerms) {
    const float a = 0.02264498732984066f, b = 6.175112247467041f, d = 2.71667218208313f,
                e = 12198.0205078125f, f = 0.11606841534376144f;
    WGHT_Record record;
    record.Coefficients = {{a, b, 0.0f, d, e, f}};
    const double Fo = 4659.443, Ic = 55.369, var = 31.0682, s = 0.2929;
    const double P = f * Fo + (1.0f - f) * Ic;
    const double fit = var + d + e * s + (a * P) * (a * P) + b * P;
    const double cost = e * s + d + (a * P) * (a * P) + b * P + var;
    const double points = (a * P) * (a * P) + var + d + b * P;
    ASSERT_NE(fit, cost);
    ASSERT_NE(points, var + d + (a * P) * (a * P) + b * P);
    ASSERT_NE(cost, e * s + d + (a * (f * Fo + (1.0 - f) * Ic)) * (a * (f * Fo + (1.0 - f) * Ic)) +
                        b * (f * Fo + (1.0 - f) * Ic) + var);
    const Weight_Inputs<double> in{Fo, Ic, var, 0.0, s};
    EXPECT_EQ(Scheme_Weight<double>(3, record, in, Fit_Weighting).V, fit);
    EXPECT_EQ(Scheme_Weight<double>(3, record, in, Cost_Weighting).V, cost);
    EXPECT_EQ(Scheme_Weight<double>(3, record, in, Point_Cost_Weighting).V, points);
}

}  // namespace
}  // namespace engine
