#pragma once
// The observed integrated intensities of the end of a run: the observed counts of a refined
// pattern shared among the reflections in proportion to their calculated profiles, with the
// Bragg R-factor, the RF-factor and the chi-square of the intensities of every phase, the weight
// fractions by Hill and Howard's relation, the reflection table of the listing (Ioc), the
// reflection file .hkl (Hkl) and the Fourier file .fou (Fou), and the summary of the factors on
// the listing, the summary and the parameter file.

#include <array>
#include <vector>

#include "engine/reports/refinement_analysis.h"
#include "engine/storage/engine_limits.h"

namespace engine {

// The factors of the end of a run, one row per pattern (index p, row 0 unused), phase k at
// index k - 1.
struct End_Run_Tables {
    std::vector<Phase_Values> Bragg_R, RF, Chi2, Sum_Iobs;
    void Reset(int patterns);
};

// Weight fractions (percent) and their standard deviations of the phases in one pattern.
// The weight fraction of each phase (percent) and its standard deviation, negative where it is
// not known (a variance of a scale or a volume it is formed from that is not).
struct Weight_Fractions {
    std::array<float, NPHT> Fraction{}, Sigma{};
};

// ATZ of every phase of a kind with a chemical content (Jbt 0, |Jbt| 3, 4, 6, 10), from its
// atoms.
void Recompute_Cell_Masses();

// Whether phase n contributes to any pattern whose refinement flag is set.
bool Phase_Is_Active(int n);

Weight_Fractions Compute_Weight_Fractions(int p);

// The phase block of phase n in pattern p: headers, the reflection loop with its records on the
// listing, .hkl and .fou (the units the driver opened), FOBS and, for a phase given by its
// operators, BSFA (observed F^2); the factors go to `tables` and to the phase's R_Bragg.
void Write_Phase_Block(int p, int n, End_Run_Tables& tables);

// "BRAGG R-Factors and weight fractions for Pattern #" on the listing and the summary, and the
// BRAG records of the parameter file when Rpa > 0.
void Write_Bragg_Summary(int p, const Weight_Fractions& w, const End_Run_Tables& tables);

}  // namespace engine
