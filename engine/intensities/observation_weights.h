#pragma once
// The weighting schemes of integrated data, one routine for every caller: the variance V of one
// observation Fo with calculated value Ic under the pattern's scheme Iwg, and the factor q of its
// weight w = q / V. The least-squares fit of integrated intensities and of sets, their agreement
// factors and the annealing's cost (integrated data and the points of a profile file) differ only
// in the rule they give it.
//
// Iwg 1: V = the mean variance of the data (q = 1).
// Iwg 2: V = sigma^2 + m P^2 with P = (Fo + 2 Ic) / 3 and the rule's share m (q = 1).
// Iwg 3: with the pattern's WGHT record (a, b, c, d, e, f), P = f Fo + (1 - f) Ic and s =
//        sin(theta)/lambda: V = sigma^2 + d + e s + (a P)^2 + b P, q = 1 - exp(c s^2) for
//        c < -1e-4, exp(c s^2) for c > 1e-4, else 1; a rule without the terms in s leaves out
//        e s and q.
// Other values: V = sigma^2 (q = 1).
//
// Each caller keeps its precision (Real): single for the fit, double for the annealing's sums.

#include <cmath>

#include "engine/storage/run_arrays.h"

namespace engine {

// The order in which Iwg 3 adds its terms. Each caller keeps the order it has always had, so that
// its variances round as they did: the annealing's costs are double sums whose last bits can
// turn an acceptance, and the fit's are single precision.
// - Fit: sigma^2 + d + e s + (a P)^2 + b P.
// - Cost: e s + d + (a P)^2 + b P + sigma^2.
// - Points: (a P)^2 + sigma^2 + d + b P.
enum class Scheme_Order { Fit, Cost, Points };

struct Weighting_Rule {
    // The share m of P^2 in the variance of Iwg 2.
    double modified_share = 0.01;
    // Iwg 3 takes e s and the factor q (the points of a profile have no s).
    bool sin_theta_terms = true;
    Scheme_Order order = Scheme_Order::Fit;
};

// The least-squares fit of integrated intensities and of sets, and their agreement factors.
inline constexpr Weighting_Rule Fit_Weighting{0.01, true, Scheme_Order::Fit};
// The annealing's cost of integrated data.
inline constexpr Weighting_Rule Cost_Weighting{0.04, true, Scheme_Order::Cost};
// The annealing's cost of the points of a profile file.
inline constexpr Weighting_Rule Point_Cost_Weighting{0.04, false, Scheme_Order::Points};

// The shares of single precision are the nearest floats of the rule's decimals.
static_assert(static_cast<float>(Fit_Weighting.modified_share) == 0.01f);
static_assert(static_cast<float>(Cost_Weighting.modified_share) == 0.04f);

template <class Real>
struct Weight_Inputs {
    Real Fo = 0, Ic = 0;
    Real variance = 0;       // sigma^2 of the observation
    Real mean_variance = 0;  // that of the data, for Iwg 1
    Real s = 0;              // sin(theta)/lambda, for Iwg 3
};

template <class Real>
struct Observation_Weight {
    Real V = 0;
    Real q = 1;
};

template <class Real>
Observation_Weight<Real> Scheme_Weight(int iwg, const WGHT_Record& record,
                                       const Weight_Inputs<Real>& in, const Weighting_Rule& rule) {
    Observation_Weight<Real> w{in.variance, Real(1)};
    switch (iwg) {
        case 1:
            w.V = in.mean_variance;
            break;
        case 2: {
            const Real P = (in.Fo + Real(2) * in.Ic) / Real(3);
            w.V = in.variance + static_cast<Real>(rule.modified_share) * P * P;
            break;
        }
        case 3: {
            const auto& k = record.Coefficients;
            const Real a = k(1), b = k(2), c = k(3), d = k(4), e = k(5), f = k(6);
            // 1 - f in the record's single precision, as every caller has formed it.
            const Real P = f * in.Fo + static_cast<Real>(1.0f - k(6)) * in.Ic;
            const Real es = rule.sin_theta_terms ? e * in.s : Real(0);
            if (rule.sin_theta_terms) {
                if (c < Real(-1.0e-4f))
                    w.q = Real(1) - std::exp(c * in.s * in.s);
                else if (c > Real(1.0e-4f))
                    w.q = std::exp(c * in.s * in.s);
            }
            switch (rule.order) {
                case Scheme_Order::Fit:
                    w.V = in.variance + d + es + (a * P) * (a * P) + b * P;
                    break;
                case Scheme_Order::Cost:
                    w.V = es + d + (a * P) * (a * P) + b * P + in.variance;
                    break;
                case Scheme_Order::Points:
                    w.V = (a * P) * (a * P) + in.variance + d + b * P;
                    break;
            }
            break;
        }
        default:
            break;
    }
    return w;
}

}  // namespace engine
