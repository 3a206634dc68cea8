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

struct Weighting_Rule {
    // The share m of P^2 in the variance of Iwg 2.
    double modified_share = 0.01;
    // Iwg 3 takes e s and the factor q (the points of a profile have no s).
    bool sin_theta_terms = true;
};

// The least-squares fit of integrated intensities and of sets, and their agreement factors.
inline constexpr Weighting_Rule Fit_Weighting{0.01, true};
// The annealing's cost of integrated data.
inline constexpr Weighting_Rule Cost_Weighting{0.04, true};
// The annealing's cost of the points of a profile file.
inline constexpr Weighting_Rule Point_Cost_Weighting{0.04, false};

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
            const Real P = f * in.Fo + (Real(1) - f) * in.Ic;
            if (rule.sin_theta_terms) {
                if (c < Real(-1.0e-4f))
                    w.q = Real(1) - std::exp(c * in.s * in.s);
                else if (c > Real(1.0e-4f))
                    w.q = std::exp(c * in.s * in.s);
                w.V = in.variance + d + e * in.s + (a * P) * (a * P) + b * P;
            } else {
                w.V = in.variance + d + (a * P) * (a * P) + b * P;
            }
            break;
        }
        default:
            break;
    }
    return w;
}

}  // namespace engine
