// Refinement-code parser: the module data shared by every directive reader (the vector of
// refinable parameters, the distance, angle and torsion restraint lists, their counters and the
// module's error state), the model records that belong to the parser (magnetic atoms with their
// Fourier components, magnetic domains, the magnetic frame, non-atomic parameters), and the
// operations that size, shrink, list and reset that data.
//
// A refinable field of a model carries an integer code and a real multiplier: code 0 means not
// refined, code n that the field is its multiplier times entry n of the vector. Codes stay dense:
// when entry n is withdrawn, every code above n in every model passed to the release drops by
// one and the later entries move down one place (with their standard deviations and shifts).
//
// The vector is allocated once by the caller; a reader that would add an entry beyond
// Max_Refinable refuses it through the error state (Add_Refinable_Entry).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "formats/formats_core.h"
#include "molecules/molecule_records.h"
#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

inline Error_State Code_Parser_Error_State;
inline bool& Code_Parser_Error = Code_Parser_Error_State.Flag;
inline std::string& Code_Parser_Error_Text = Code_Parser_Error_State.Text;  // 150 characters

void Clear_Code_Parser_Error();
void Set_Code_Parser_Error(std::string_view text);

constexpr std::size_t Param_Name_Length = 20;
constexpr std::size_t Restraint_Sym_Code_Length = 8;
constexpr int Max_Magnetic_Domains = 24;
constexpr int Max_Kvectors = 12;

// Counters of the module (all 0 at start).
inline int Num_Refinable = 0;
inline int Max_Refinable = 0;
inline int Num_Constraints = 0;
inline int Num_Dist_Restraints = 0;
inline int Num_Angle_Restraints = 0;
inline int Num_Torsion_Restraints = 0;

// Refinable_Parameter_List: entries 1..Max_Refinable, those up to Num_Refinable in use.
inline Array<float, 1> Param_Value;
inline Array<float, 1> Param_Std;
inline Array<std::string, 1> Param_Name;  // 20 characters
inline Array<float, 2> Param_Bounds;      // (1..3, n): lower bound, upper bound, step
inline Array<int, 1> Param_Boundary;
inline Array<float, 1> Param_Shift;
inline Array<int, 1> Param_Atom;

struct Dist_Restraint_Rec {
    float Obs = 0.0f;
    float Calc = 0.0f;
    float Sigma = 0.0f;
    Vec<int, 2> Atoms{};
    std::string Sym_Code;  // 8 characters, from its underscore (_2.556); blank for none
};

struct Angle_Restraint_Rec {
    float Obs = 0.0f;
    float Calc = 0.0f;
    float Sigma = 0.0f;
    Vec<int, 3> Atoms{};
    Vec<std::string, 2> Sym_Codes{};
};

struct Torsion_Restraint_Rec {
    float Obs = 0.0f;
    float Calc = 0.0f;
    float Sigma = 0.0f;
    Vec<int, 4> Atoms{};
    Vec<std::string, 3> Sym_Codes{};
};

// Unallocated (empty) lists take no restraints of their kind.
inline Array<Dist_Restraint_Rec, 1> Dist_Restraints;
inline Array<Angle_Restraint_Rec, 1> Angle_Restraints;
inline Array<Torsion_Restraint_Rec, 1> Torsion_Restraints;

// Magnetic domains: population (h, d) of domain d with chirality index h (2 only with
// Chirality).
struct Magnetic_Domain_Record {
    int N_Domains = 0;
    bool Chirality = false;
    Mat<float, 2, Max_Magnetic_Domains> Population{};
    Mat<float, 2, Max_Magnetic_Domains> Population_Std{};
    Mat<float, 2, Max_Magnetic_Domains> Population_Mult{};
    Mat<int, 2, Max_Magnetic_Domains> Population_Code{};
    Mat<std::string, 2, Max_Magnetic_Domains> Domain_Label{};  // 10 characters
};

// Only the frame of the moment components is read: "Spherical_Frame" or anything else.
struct Magnetic_Symmetry_Record {
    std::string Component_Frame;  // 15 characters
};

struct NonAtomic_Parameter {
    float Value = 0.0f;
    float Value_Std = 0.0f;
    int Code = 0;
    float Mult = 0.0f;
    std::string Name;  // 20 characters
};

struct NonAtomic_Parameter_List {
    int N_Param = 0;
    Array<NonAtomic_Parameter, 1> Param;
};

// The magnetic atom of the parser: the Fourier coefficients of its moment per propagation
// vector (column k), in crystal-frame and spherical components, its magnetic phases and basis
// coefficients. It is not the magnetic atom of the atoms module, which holds none of these.
namespace refcodes {
using Mag_Vec = Mat<float, 3, Max_Kvectors>;
using Mag_Codes = Mat<int, 3, Max_Kvectors>;

struct Magnetic_Atom_Record {
    std::string Label;  // 10 characters
    int Num_Kvec = 1;
    Mag_Vec Fourier_Re{}, Fourier_Re_Std{}, Fourier_Re_Sph{}, Fourier_Re_Sph_Std{};
    Mag_Vec Fourier_Re_Mult{};
    Mag_Codes Fourier_Re_Code{};
    Mag_Vec Fourier_Im{}, Fourier_Im_Std{}, Fourier_Im_Sph{}, Fourier_Im_Sph_Std{};
    Mag_Vec Fourier_Im_Mult{};
    Mag_Codes Fourier_Im_Code{};
    Vec<float, Max_Kvectors> Mag_Phase{}, Mag_Phase_Std{}, Mag_Phase_Mult{};
    Vec<int, Max_Kvectors> Mag_Phase_Code{};
    Mat<float, 12, Max_Kvectors> Basis_Coeff{}, Basis_Coeff_Std{}, Basis_Coeff_Mult{};
    Mat<int, 12, Max_Kvectors> Basis_Coeff_Code{};
};

struct Magnetic_Atom_List_Record {
    int Atom_Count = 0;
    Array<Magnetic_Atom_Record, 1> Atoms;
};
}  // namespace refcodes

// Frees the vector; for n > 0 allocates it with n zeroed entries. Num_Refinable is kept.
void Allocate_Refinable_Vectors(int n);

// Removes entry n (1..Num_Refinable): the later entries, their standard deviations and shifts
// included, move down one place; the last one is cleared. Touches no model.
void Delete_Refinable_Param(int n);

// Whether one more entry fits; otherwise sets the error state naming the parameter, as
// Refuse_Refinable_Entry does.
bool Refinable_Room(std::string_view name);
void Refuse_Refinable_Entry(std::string_view name);

// Appends an entry (when it fits, see Refinable_Room) and returns its number, 0 when refused.
int Add_Refinable_Entry(float value, std::string_view name, float lower, float upper, float step,
                        int boundary, int atom);

// Fills entry n (already counted in Num_Refinable).
void Set_Refinable_Entry(int n, float value, std::string_view name, float lower, float upper,
                         float step, int boundary, int atom);

// Withdraws parameter n from the atom list (codes equal to n become 0 with multiplier 0, codes
// above n drop by one) and deletes entry n when some item held it.
void Release_Atom_Param(int n, Atom_List_Record& list);

// The same for domain populations. With a magnetic atom list given, its codes are renumbered
// too, since both models share the vector.
void Release_Domain_Param(int n, Magnetic_Domain_Record& domains,
                          refcodes::Magnetic_Atom_List_Record* atoms = nullptr);

// Counts the restraints of the DFIX, AFIX and TFIX lines and allocates the three lists.
void Allocate_Restraint_Lists(const File_Lines& lines);

// The same over several sets; dfix, afix and tfix (one element per set, the size of dfix fixing
// the number of sets) receive the number of lines of each kind per set.
void Allocate_Restraint_Lists_Sets(const Array<File_Lines, 1>& sets, Array<int, 1>& dfix,
                                   Array<int, 1>& afix, Array<int, 1>& tfix);

// The short listing of the vector (nothing when it is empty).
void Write_Refinable_Vector(std::optional<int> unit = std::nullopt);

// Zeroes every refinement code and multiplier of each model passed.
void Clear_Refinement_Codes(Atom_List_Record* atoms = nullptr,
                            refcodes::Magnetic_Atom_List_Record* magnetic_atoms = nullptr,
                            Magnetic_Domain_Record* domains = nullptr,
                            Molecular_Crystal_Record* crystal = nullptr,
                            Molecule_Record* molecule = nullptr,
                            NonAtomic_Parameter_List* nonatomic = nullptr);

namespace refcodes_detail {

// The words of a text in words(1..count) of a list of `capacity`, each name cut to `width`
// characters and each word that begins as a number (a digit, a sign or a point) kept whole;
// false (and count capacity + 1) when the text holds more words than that.
bool Split_Words(std::string_view text, int capacity, std::size_t width,
                 Array<std::string, 1>& words, int& count);

// Whether exactly one number reads from the word, and its value and integer part.
bool Single_Number(std::string_view word, float* value = nullptr, int* integer = nullptr);

// The line of a File_Lines record as the readers take it: left-adjusted and whole (the record
// holds lines of at most File_Line_Width characters), with an end-of-line comment removed; empty
// for a line to skip (blank, or beginning with "!"). With skip_blank_start a line that begins with
// a blank is skipped too.
std::string Directive_Text(std::string_view line, bool skip_blank_start = false);

// Releases the code of one field (read at the call) through `release`.
template <class Release>
void Release_Code(int code, Release&& release) {
    if (code != 0) release(code);
}

// Renumbering step shared by every release: a code equal to n becomes 0 with its multiplier 0
// (found is set), a code above n drops by one.
template <class Mult>
inline void Renumber_Code(int& code, Mult& mult, int n, bool& found) {
    if (code == n) {
        code = 0;
        mult = 0;
        found = true;
    } else if (code > n) {
        --code;
    }
}

// The renumbering steps of the releases (codes equal to n cleared, codes above n lowered):
// true when some code equalled n.
bool Renumber_Atom(int n, Atom_Record& atom);
bool Renumber_Molecule(int n, Molecule_Record& molecule);
bool Renumber_Magnetic_Atoms(int n, refcodes::Magnetic_Atom_List_Record& list);
bool Renumber_Domains(int n, Magnetic_Domain_Record& domains);

}  // namespace refcodes_detail

}  // namespace quarnel
