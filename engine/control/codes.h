#pragma once
// Refinement codewords: decoding every codeword of a job into a parameter number and a
// multiplier, the automatic numbering of codes that carry a multiplier but no number, and the
// rebuilding of codewords from the decoded cells.
//
// A codeword c is a single-precision real: its parameter number is n = |c| / 10 truncated
// (0: fixed), its multiplier (|c| - 10 n) with the sign of c. While Run_Controls.Codes_Decoded
// is true the code cells hold multipliers and the parameter-number tables hold n; otherwise the
// code cells hold codewords.
//
// The items of a job: the 64 atom slots of every atom, the three components of every
// propagation vector of every phase, the populations of the magnetic domains, the 1800 phase
// slots of every phase in every pattern and the 300 global slots of every pattern.
//
// Errors go to the control file's error channel: a code whose number exceeds MaxPARAM sets
// quarnel::FindFMT_Error_Code to 100 with two message lines, and Failed_Code_Item says which
// item held it, so that the caller can name the parameter.

#include <cstdint>

namespace engine {

// The item whose code could not be decoded (kind None before any failure).
struct Code_Item_Place {
    enum class Kind : std::uint8_t { None, Atom, Vector, Domain, Profile, Global };
    Kind kind = Kind::None;
    int phase = 0;    // atom, vector, domain, profile
    int atom = 0;     // the job's atom number (atom)
    int slot = 0;     // the slot (atom, profile, global), the component (vector), the item (domain)
    int index = 0;    // the vector or the domain
    int pattern = 0;  // profile, global
};
inline Code_Item_Place Failed_Code_Item;

// A codeword as the control-file reader takes it: one whose parameter number lies beyond the
// job's parameter tables (MaxPARAM of the dimension file) is refused where it is read, with the
// decoder's two message lines (code 100), so that the reader names its line; the decoder, which
// runs after the whole file is read, could name only the parameter. Records read before any
// dimension file (MaxPARAM 0) leave the numbers to the decoder. True when refused.
bool Code_Refused(float code);

// Decodes every item of the job in place, seeds VALX with the parameters' starting values and,
// when automatic numbering is on (or some pattern is excluded), numbers the codes without a
// number. Sets Codes_Decoded, also after an error.
void Decode_Codewords();

// The decoding alone: highest receives the largest parameter number met (0 when none). Stops at
// the first error, except in atom codes, where only the rest of that phase's atoms is skipped.
void Decode_All_Codewords(int& highest);

// Decodes the atoms atom_offset + 1 .. atom_offset + atom_count of one phase, zeroing their
// codes first when the phase is out of refinement; raises highest to the largest number met.
void Decode_Phase_Atom_Codes(int phase, int atom_count, int atom_offset, int& highest,
                             bool out_of_refinement);

// The largest |c| / 10 (truncated) over the undecoded codewords of every item of the job.
void Max_Codeword_Parameter(int& highest);

// Gives every decoded item with a multiplier but no number a parameter of its own (reusing the
// numbers 1..highest that no item holds), then compacts the numbering to 1..Num_Refined_Params.
void Auto_Number_Codes(int highest);

// Rebuilds every codeword from the decoded cells and clears Codes_Decoded.
void Copy_Atom_Codes();

// Marks the phases whose structure has no refined parameter (Phase_Structure_Fixed).
void Flag_Phases_Without_Codes();

}  // namespace engine
