#pragma once
// The parameter pages the Refinement dialog opens, each for the phase and/or pattern it edits.
// Each returns when the page is closed; what OK stored is in the job.

#include <string>

namespace ondrel {

void Edit_Profile_Params(int phase, int pattern);
void Edit_Background_Points(int pattern);
// Reads a background file into the pattern's points: the number read, negated when a line gave
// a codeword; 0 when the name is blank or the file cannot be read. A file that is no text, a
// word of a point that is no number and a line of another count of numbers are refused, naming
// the file and the line in `refusal`: then 0, and nothing is stored.
int Import_Background_File(const std::string& path, int pattern, std::string* refusal = nullptr);
void Edit_Background_Coefficients(int pattern);
void Edit_Instrument_Params(int pattern);
void Edit_Micro_Absorption(int pattern);
void Edit_Propagation_Vectors(int phase);
void Edit_Size_Strain(int phase, int pattern);
void Edit_Hkl_Shifts(int phase, int pattern);
void Edit_Further_Params(int phase, int pattern);
void Edit_Integrated_Intensities(int phase, int pattern);
// The atom pages: nuclear atoms (phase kinds 0 and 2), magnetic atoms (kind 1).
void Edit_Nuclear_Atoms(int phase);
void Edit_Magnetic_Atoms(int phase);
// Rigid-body phases (kind 4): free atoms, blocks recognised from the labels, internal coordinates.
void Edit_Rigid_Body_Atoms(int phase);
// Conical magnetic phases (kind 5): moments on cones.
void Edit_Conical_Atoms(int phase);
// Phases described by symmetry modes (kind 6): atoms, polarisation vectors and amplitudes.
void Edit_Mode_Atoms(int phase);
// Fourier-component phases: nuclear and magnetic (kind 10) and modulated (kind 15).
void Edit_Nuclear_Magnetic_Atoms(int phase);
void Edit_Modulated_Atoms(int phase);

}  // namespace ondrel
