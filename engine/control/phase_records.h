#pragma once
// The record readers of a phase block of the control file: atoms of every kind (nuclear,
// magnetic, mixed, multi-vector, rigid-body), the symmetry-mode block, the profile records of
// every pattern with their model, special-reflection, propagation-vector and chirality records,
// and the soft constraints; beside them the small reader utilities and the reader of a
// profile-intensity file (.spr).
//
// The readers take their lines from the control file on unit 1 through FindFMT. A reader that
// fails leaves FindFMT_Error_Code non-zero (FindFMT's own code, 100 for an error of its own, -2
// for an exceeded count) with the lines to show in FindFMT_Messages and returns at once; the
// caller returns in turn. Warnings go through Write_Message and never stop the reading.
// Get_Int_Format, the fourth utility, is declared with the input/output layer (run_io.h).
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Read_Phase_Profile_Records` (the reader frame's name): `Read_Profile_Records`
//   (`engine/control/phase_records.h`)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Atom records of phase n, `count` of them (the phase's Nat), dispatched by the phase's Jbt;
// then the symmetry-mode block of a mode phase (|Jbt| 6) and, with |Jdi| 2, the three rows of
// the cell transformation.
void Read_Atom_Records(int n, int count);

// The atom readers that Read_Atom_Records calls, for the atoms first_atom + 1 ..
// first_atom + count of phase n (first_atom: the atoms of the phases before n).
void Read_Nuclear_Atom_Records(int n, int count, int first_atom);
// Phases with moments: every Jbt other than 0, +-2, +-4, +-6, +-10, +-15.
void Read_Magnetic_Atom_Records(int n, int count, int first_atom);
// Jbt +-10: each atom says by N_t whether it carries a moment, betas or a form-factor object.
void Read_Mixed_Atom_Records(int n, int count, int first_atom);
// Jbt +-15: moments for several propagation vectors per atom.
void Read_Multi_Vector_Atom_Records(int n, int count, int first_atom);
// Jbt +-4: plain atoms, rigid-body origins and their members.
void Read_Rigid_Body_Atom_Records(int n, int count, int first_atom);
// The V_MODES, A_MODES and amplitude records of a mode phase.
void Read_Symmetry_Mode_Records(int n);

// Profile records of phase n for every pattern it contributes to, each pattern block closed by
// its special reflections; then the phase's propagation vectors and chiral fractions.
void Read_Profile_Records(int n);
// The special-reflection records of phase `phase` in pattern `pattern`.
void Read_Special_Reflections(int phase, int pattern);

// Soft distance, angle and moment constraints of phase n.
void Read_Soft_Constraints(int n);

// True when the text up to its last non-blank character holds none of "123456789" (O, Cen).
bool Is_Zero_Code_Text(std::string_view text);
// True when the integer starting at the second character (or at the third when the second is
// not a digit 1-9) is 1, read free-format to the last non-blank character (C1, Fe1).
bool Is_Index_One(std::string_view text);

// One point of a profile-intensity file.
struct Spr_Point {
    float Yobs = 0.0f;
    float Ycal = 0.0f;
    float Background = 0.0f;
    float Sigma2 = 0.0f;
    float Abscissa = 0.0f;
    std::int32_t N_Contrib = 0;  // NRef2 - NRef1 + 1
    std::int32_t NRef2_Pos = 0;  // MaxREFLX - NRef2 + 1, at least 1
    std::int32_t NRef1_Pos = 0;  // MaxREFLX - NRef1 + 1, at least 1
    std::vector<float> Contrib;  // the contributions of reflections NRef1 to NRef2
};

struct Spr_Profile_Record {
    std::int32_t Npoi = 0;  // points kept
    std::int32_t Neff = 0;  // contributing reflections
    std::string X_Unit;     // 6 characters
    std::vector<Spr_Point> Points;
    float Sum_Yobs = 0.0f;
    float Mean_Sigma2 = 0.0f;  // over the Npoi of the file's header
};

// The profile-intensity data of the run.
inline Spr_Profile_Record Spr_Profile_Data;

// Reads a profile-intensity file (".spr" appended when the name holds no ".") into
// Spr_Profile_Data; a job reflection limit (Num_Ref) of 0 takes Neff from the file.
void Read_Spr_File(std::string_view file_name);

}  // namespace engine
