#pragma once
// Patterns of sets of single crystals or Laue photographs (Uni 10), what the run set-up does
// with them: the reader of the set files, the unique reflections of the phases, and the
// assignment of every observation to one of them with the histogram of the observed
// wavelengths; the per-observation correction lists that the cycle fills. The corrections and
// the cycle are in engine/intensities (laue_sets.h, set_intensities.cpp); the reader lives here,
// beside the .int reader, because the run set-up calls it.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Unique_Count`(phase), `Set_Unique_Reflections`: `Set_Unique`(phase) (`.Count`, `.Rows`)
// - `KR`(slot, pattern): `Set_Assigned_Row`(slot, pattern), mirrored into `Point_Arrays.KR`
//   where that array has the slot
// - `Set_Correction_Lists`: `Set_Corrections` (entries from 1, `Count` used)
//
// An observation's ICOD is the number of its set (its sign marks a forbidden reflection of a
// magnetic phase; 0 excludes it), so that each set is scaled by its own factor.

#include <vector>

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

// Reads every set file of pattern `pattern` into its reflection arrays (once per pattern: a
// later phase reads nothing and gets no observations).
void Read_Laue_Raw_Intensities(int pattern, int phase);

// The unique reflections of every phase of a set pattern and the assignment of the
// observations of every pattern; writes exp_wavelength_histogram.dat.
void Setup_Set_Reflections();
void Assign_Set_Observations(int pattern);

}  // namespace engine
