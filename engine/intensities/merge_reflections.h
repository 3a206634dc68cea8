#pragma once
// Merging of equivalent single-crystal reflections: the entries of the run's Fourier reflection
// file (layout 5 of the agreement pass) grouped by the symmetry of a phase, averaged with
// weights 1 / sigma^2, rated by R-internal and R-weighted, listed in the job's .mrg file, and
// the file replaced by the unique reflections.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One entry of a merge: as read from the Fourier reflection file, or (the merged intensities of
// a magnetic phase) a stored reflection with its propagation vector, calculated intensity and
// code.
struct Merge_Entry {
    int h = 0, k = 0, l = 0;
    float Fcalc = 0, Phase = 0, I = 0, sigma = 0, s = 0;
    int ivk = 0, cod = 0;
    float Ical = 0;
};

// What a merge found, for its callers and the tests.
struct Merge_Summary {
    int N = 0, G = 0, E = 0;
    float R_internal = 0, R_weighted = 0, Average_Sigma = 0;
    // Per group, in order of formation: the leader's entry with the merged value and sigma.
    std::vector<Merge_Entry> unique;
};

// Merges the entries against the space group of phase `phase` (Friedel mates equivalent unless
// pattern 1 holds X-rays), writing the listing to `listing` (a path). Entries keep their order
// where their sin(theta)/lambda is equal.
Merge_Summary Merge_Entries(std::vector<Merge_Entry> entries, int phase,
                            const std::string& listing);

// A record of the Fourier file's layout 5 as the agreement passes write it, read by its words
// (each value written apart from the one before it, one too wide for its field whole): h, k,
// l, Fc, the phase, Fobs, sigma and sin(theta)/lambda, each a finite number; what follows them
// (the record's marker) is not read. False for any other line.
bool Read_Merge_Record(std::string_view line, Merge_Entry& entry);

// The file on `unit` (open for reading and writing) merged and rewritten with the unique
// reflections: h, k, l, the merged value, Fcalc and the phase; the listing is <code>.mrg. A
// line that is no record of layout 5 (or whose values are not all finite) is left out of the
// merge and named, with the file, on the console and in the listing.
Merge_Summary Merge_Reflections(int unit, int phase);

// The integrated intensities of phase `phase` in pattern `pattern` merged without symmetry
// (equal sin(theta)/lambda within 1e-5 and calculated intensities within 1e-4), listed in
// <code>_<phase>_<pattern>.mrg and written as <code>_<phase>_<pattern>_merged.int; rf receives
// the RF factor (%) of the merged values against the calculated intensities.
Merge_Summary Write_Merged_Intensities(int pattern, int phase, float& rf);

}  // namespace engine
