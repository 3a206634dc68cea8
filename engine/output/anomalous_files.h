#pragma once
// Anomalous differences between a pattern measured near an absorption edge of an element of the
// sample (resonant) and a reference pattern of the same job measured away from it: the plot file
// of the observed and calculated differences on a common 1/d grid, and the patterns of the
// resonant contribution against a non-resonant profile recomputed with the reference's squared
// structure factors, as a calculated-pattern file and a plot file.
//
// The end of a run calls them before the background joins YC, so that observed and calculated
// intensities are both net of background.

#include <span>
#include <string>
#include <vector>

namespace engine {

// Replaces Y(1 .. M) by the curve (X, Y) of Np points at Xmin + (j - 1) S, j = 1 .. M (linear
// between the source points, which rise with their index; 0 where no interval holds the
// abscissa). X is left as it is; both hold at least max(Np, M) entries.
void Interpolate_To_Grid(int Np, std::span<const float> X, std::span<float> Y, float Xmin, float S,
                         int M);

// The plot file <code>_<R><Q>.pgf of the observed, calculated and double differences of the
// resonant pattern R against the reference Q (N_res and N_ref points). Patterns without two
// points, with a point at theta = 0 or without calculated intensity give a message and no file.
void Write_Anomalous_PGF(int R, int Q, int N_res, int N_ref);

// The non-resonant profile of R (N points): R's reflections with the squared structure factors of
// their partners in Q, before any scaling (element i - 1 for point i).
std::vector<float> Calc_NonResonant_Profile(int R, int Q);

// The files <code>_<R><Q>.prf and .pgf of the resonant and non-resonant profiles of R and their
// difference. A pattern without positive net intensity gives a message and no file.
void Write_Anomalous_PRF(int R, int Q, int N);

// The base name of both files: the job code, "_", R and Q; "_" between R and Q as well when
// either has two digits or when the job has a pattern numbered 10 R + Q, whose own files carry
// that suffix.
std::string Anomalous_File_Base(int R, int Q);

// Every pattern whose Anm is 1 (the plot file) or 2 (the patterns), in pattern order, against the
// reference: the last pattern whose Anm is -1. A job that asks for them without a reference gets
// a message.
void Write_Anomalous_Differences();

}  // namespace engine
