#pragma once
// The analysis of a finished refinement of one profile pattern, appended to the summary (unit 8)
// with its records in the run's parameter file (unit 2): the expected Rp from a simulation of
// the counting noise, the effective number of reflections at three resolution levels against
// the refined parameters of each class, the SCOR factors by Berar's, Pawley's and Scott's
// formulas, the parameters that occur in several places, and a short verdict.

#include <array>
#include <vector>

#include "engine/storage/engine_limits.h"

namespace engine {

// The agreement figures of the pattern that the cycle and the agreement-factor routines leave:
// observed Rp and cRp (percent) with their denominators (the sum of the observed intensities,
// and that sum less the background), the reduced chi-square, the number of points with a Bragg
// contribution and the chi-square sum over them, Berar's SCOR, and the margin factor that
// widens the excluded regions around a peak.
struct Analysis_Figures {
    float Rp = 0.0f, cRp = 0.0f;
    float Rp_Denominator = 0.0f, cRp_Denominator = 0.0f;
    float Chi2_Reduced = 0.0f;
    int Bragg_Points = 0;
    float Chi2_Bragg = 0.0f;
    float Scor = 0.0f;
    float Exclusion_Margin = 1.0f;
};

// The figures of pattern p as the agreement-factor routines of the last cycle left them: Rp
// and cRp of all points, the reduced chi-square, the Bragg points with their sum of weighted
// squared residuals and Scor; the excluded regions are widened by Wdt alone, as the Bragg
// R-factors widen them.
Analysis_Figures Pattern_Analysis_Figures(int p);

// Per-phase arrays of the caller, phase k at index k - 1.
using Phase_Values = std::array<float, NPHT>;

// Pattern v of a job of `nph` phases and `npar` refined parameters. `intensity` comes back
// holding the phase fractions of the phases whose Irf is not 4. The expected Rp draws Poisson
// deviates from the run time's generator, seeded with `seed`: (0, x) seeds from the clock, any
// other pair gives the same figures on the same input.
void Write_Refinement_Analysis(int v, int nph, int npar, const Phase_Values& phase_chi2,
                               const Phase_Values& phase_bragg_r, const Phase_Values& phase_rf,
                               Phase_Values& intensity, const Analysis_Figures& figures,
                               const std::array<int, 2>& seed = {0, 0});

// The end of a run (Final_Output): the analysis of every profile pattern (whatever its flag)
// with |Job| < 2 and Ana set, in a job with Cry 0 and refined parameters; the phases' Bragg and
// RF factors and observed sums by pattern are those the run left (the end-of-run intensities
// form them once more), `phase_chi2`[p] the chi-square of the phases' integrated intensities in
// pattern p (a pattern beyond the table has 0). Refinement_Analyses_Wanted tells whether there
// is one.
bool Refinement_Analyses_Wanted();
void Write_Refinement_Analyses(const std::vector<Phase_Values>& phase_chi2);

// The verdict rows (1 to 12 for V1 to V12) that the indicators ask for, in order: reduced
// chi-square, weighted average Bragg R, eclectic ratio, the number of parameters correlated
// across kinds, and whether a preferred orientation is refined in a pattern whose |Job| is 1.
std::vector<int> Refinement_Verdict(float chi2r, float bragg_r, float eclectic, int distinct,
                                    bool orientation_job1);

}  // namespace engine
