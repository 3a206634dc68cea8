#pragma once
// Patterns of sets of single crystals or Laue photographs (Uni 10): the reader of the set files,
// the unique reflections of the phases with the assignment of every observation to one of them
// (and the histogram of the observed wavelengths), and the correction factor of one observation
// (Lorentz base, satellite factor, extinction, incident spectrum, detector efficiency). The
// cycle's intensities and the agreement factors of the sets are in set_intensities.cpp.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Unique_Count`(phase), `Set_Unique_Reflections`: `Set_Unique`(phase) (`.Count`, `.Rows`)
// - `KR`(slot, pattern): `Set_Assigned_Row`(slot, pattern), mirrored into `Point_Arrays.KR`
//   where that array has the slot
// - `Set_Correction_Lists`: `Set_Corrections` (entries from 1, `Count` used)
// - `Engine_Warning_Text`, `Engine_Warning_Flag`: `Extinction_Warning_Text`,
//   `Extinction_Warning` (sxtal_extinction.h)
//
// An observation's ICOD is the number of its set (its sign marks a forbidden reflection of a
// magnetic phase; 0 excludes it), so that each set is scaled by its own factor.

#include <string>
#include <vector>

#include "numerics/array.h"

namespace engine {

struct Set_Unique_Row {
    int h = 0, k = 0, l = 0;
    int vector = 0;  // always 0: satellites are not assigned
    float s = 0.0f;  // sin(theta)/lambda
    bool measured = false;
    float F2 = 0.0f;  // calculated, unscaled, written by the cycle
};

struct Set_Unique_Table {
    int Count = 0;
    std::vector<Set_Unique_Row> Rows;  // Rows[r - 1] is row r, sorted by s
};

// Per phase (1..NPHT); phases that no set pattern uses have Count 0.
Set_Unique_Table& Set_Unique(int phase);

struct Set_Correction_Entry {
    int h = 0, k = 0, l = 0;
    float Lambda = 0.0f, Flux = 1.0f, Absorption = 1.0f, Efficiency = 1.0f, Extinction = 1.0f;
};
struct Set_Correction_Table {
    int Count = 0;
    std::vector<Set_Correction_Entry> Entries;  // Entries[n - 1] is entry n
};
Set_Correction_Table& Set_Corrections();

// The row of the unique reflection that observation slot `slot` of pattern `pat` refers to (0:
// none).
int Set_Assigned_Row(int slot, int pat);

// The phase an observation of a set pattern belongs to (its multiphase code, or the phase that
// read the sets).
int Set_Observation_Phase(int slot, int pat);

// The slots of all observations of set pattern `pat`: from `first` down to `last`; false when
// it has none.
bool Set_Pattern_Slots(int pat, int& first, int& last);

// Everything back to its start values (a new job).
void Reset_Laue_Sets();

// The structure factors the last call of Calc_Integrated_Sets computed (one per measured unique
// reflection of its phases), for the reports and the tests.
inline int Set_Structure_Factor_Count = 0;

// Reads every set file of pattern `pattern` into its reflection arrays (once per pattern: a
// later phase reads nothing and gets no observations).
void Read_Laue_Raw_Intensities(int pattern, int phase);

// The unique reflections of every phase of a set pattern and the assignment of the
// observations of every pattern; writes exp_wavelength_histogram.dat.
void Setup_Set_Reflections();
void Assign_Set_Observations(int pattern);

// The correction factor CORR(i) of observation i of set pattern `pat` (phase `ph`), with the
// relative derivatives d ln CORR / d p of its own parameters written into DERIV, and entry `n`
// of the correction lists. H: the real indices; s: sin(theta)/lambda of the unique
// reflection; F2: its unscaled calculated F^2. Returns d ln CORR / d ln F2 (the extinction's
// dependence on the intensity), which the structural derivatives carry.
float Calc_Laue_Extinction(int pat, int i, int ph, const quarnel::Vec3& H, float s, float lambda,
                           float F2, int n);

// For each phase q of set pattern `pat`, ratios[q] = the sum of the observed intensities over the
// sum of the calculated ones (set scale x FF x the single-crystal extinction at the
// observation's wavelength), over the observations above the threshold, members of a group
// counted with the observation that closes it; 0 for a phase without such observations. The
// pattern's CORR is left as it was.
void Calc_Sets_Obs_Calc_Ratio(int pat, std::vector<float>& ratios);

// The Chebyshev term D_j = T_j(x) - T_j(x0) of wavelength lambda in pattern pat, x limited to
// [-1, 1] (a wavelength outside [Lambda_min, Lambda_max] raises the pattern's warning).
double Laue_Chebyshev_Term(int pat, int j, float lambda);

}  // namespace engine
