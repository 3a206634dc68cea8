#pragma once
// Agreement factors of each profile pattern: the sums of the cycle over all non-excluded points
// and over the points with Bragg contributions (R-factors with and without background,
// deviance, Durbin-Watson statistic), the factors that depend on the number of refined
// parameters (expected R-factor, chi-square and its distance from 1), the correlated-residual
// factor Scor of the final pass, and their lines in the listing, the summary and the .rpa file.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Pattern_SumSq`: `Pattern_Reliability[p].All.Residual`

#include <array>
#include <string>

#include "engine/storage/engine_limits.h"

namespace engine {

struct Point_Set_Factors {
    int N = 0;
    float SumYdif = 0, Residual = 0, SumYcal = 0, SumYobs = 0, SumwYobsSQ = 0;
    float Rp_Conv = 0, Rp = 0, Rwp = 0, Rwp_Conv = 0, Deviance = 0, InvYcal_Sixth = 0, DW = 0;
    float SumYnet = 0, SumwYnetSQ = 0, Rexp = 0, DW_Exp = 0, Dev_Star = 0, N_Sigma_GoF = 0;
    float Dof = 0, Chi2 = 0, Rexp_Conv = 0;
};

struct Pattern_Reliability_Record {
    Point_Set_Factors All, Bragg;
    float Scor = 0.0f;
};

// Indexed by pattern number (entry 0 unused).
inline std::array<Pattern_Reliability_Record, NPATT + 1> Pattern_Reliability{};

// The final pass of a refinement (after convergence or a finish request) hands this end code.
constexpr int Cycle_End_Code = 123;

// The cycle's sums of pattern p, after its profile and KR codes are complete; Scor too when
// cycle is NCY or end_code is Cycle_End_Code. The point counts N are those the cycle counted
// (Contributing_Points, Bragg_Points).
void Calc_Reliability_Factors(int p, int cycle, int end_code);

// The same sums under the name the global chi-square of the cycle uses; the pattern's sum of
// weighted squared residuals is Pattern_Reliability[p].All.Residual.
inline void Calc_Scor_Factor(int p, int cycle, int end_code) {
    Calc_Reliability_Factors(p, cycle, end_code);
}

// Dof, Rexp, Chi2, DW_Exp, Dev_Star and N_Sigma_GoF of both sets of pattern p; Pattern_Chi2(p)
// takes the all-set Chi2.
void Calc_Expected_RFactors(int p);

// The factors of pattern p to the listing (to_listing), the summary and .rpa (final) and the
// screen; method_tags are the cycle report's "L.S." / "M.L." tags by pattern (index 1 first).
void Write_Reliability_Factors(int p, bool to_listing, bool final, int cycle,
                               const std::array<std::string, NPATT + 1>& method_tags);

}  // namespace engine
