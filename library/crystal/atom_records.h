// Atom records and atom lists, and the error state of the atoms module.
//
// An atom record describes one atom of a structure: label and symbols, fractional position and
// site multiplicity, occupancy, isotropic and anisotropic displacements (six components in the
// order 11, 22, 33, 12, 13, 23), each refinable quantity with its standard deviation,
// refinement multiplier and refinement code (0: not refined), plus charge, moment and free
// slots that other modules fill for their own use. A list is a count and an owned array of
// records numbered from 1. A default-constructed record holds the defaults of its initialiser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the atoms module. Allocation and file transfers that fail set it.
inline Error_State Atoms_Error_State;
inline bool& Atoms_Error = Atoms_Error_State.Flag;
inline std::string& Atoms_Error_Text = Atoms_Error_State.Text;  // up to 150 characters

void Clear_Atoms_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Atoms_Error(std::string_view text);

// Declared lengths of the texts of an atom record (applied on assignment with Set_Text).
constexpr std::size_t Atom_Label_Length = 20;
constexpr std::size_t Magnetic_Atom_Label_Length = 10;
constexpr std::size_t Chem_Symbol_Length = 2;
constexpr std::size_t Scatt_Symbol_Length = 4;
constexpr std::size_t Wyckoff_Letter_Length = 1;
constexpr std::size_t Aniso_Type_Length = 4;
constexpr std::size_t Thermal_Type_Length = 5;
constexpr std::size_t Atom_Info_Length = 40;
constexpr std::size_t Tensor_Type_Length = 5;

constexpr int Atom_Index_Count = 5;
constexpr int Atom_Free_Count = 25;
constexpr int Magnetic_Coefficient_Count = 12;
constexpr int Magnetic_Block_Words = 432;

using Vec6 = Vec<float, 6>;
using IVec6 = Vec<int, 6>;

struct Atom_Record {
    std::string Label;
    std::string Chem_Symbol;
    std::string Scatt_Symbol;
    std::string Wyckoff_Letter = ".";
    bool Active = true;
    int Atomic_Number = 0;
    int Mult = 0;
    Vec3 Position{};
    Vec3 Position_Std{};
    Vec3 Position_Mult{};
    IVec3 Position_Code{};
    float Occ = 0.0f;
    float Occ_Std = 0.0f;
    float Occ_Mult = 0.0f;
    int Occ_Code = 0;
    float Biso = 0.0f;
    float Biso_Std = 0.0f;
    float Biso_Mult = 0.0f;
    int Biso_Code = 0;
    std::string Aniso_Type = "none";     // "u_ij", "b_ij", "beta" or "none"
    std::string Thermal_Type = "isotr";  // "isotr" or "aniso"
    Vec6 Aniso{};
    Vec6 Aniso_Std{};
    float Uequiv = 0.0f;
    Vec6 Aniso_Mult{};
    IVec6 Aniso_Code{};
    float Charge = 0.0f;
    float Moment = 0.0f;
    Vec<int, Atom_Index_Count> Indices{};
    int Free_Count = 0;
    Vec<float, Atom_Free_Count> Free_Values{};
    Vec<float, Atom_Free_Count> Free_Mult{};
    Vec<int, Atom_Free_Count> Free_Code{};
    std::string Info = "None";
};

struct Atom_List_Record {
    int Atom_Count = 0;  // atoms in use; may outlive the array (see Free_Atom_List)
    Array<Atom_Record, 1> Atoms;
    // The occupancies follow a refinement control file, a keyword (QKF) file or a SHELX file,
    // which may write a whole list at one scale (occupancy x m / M times a factor, 1.0 on special
    // positions): Occupancy_Normaliser then finds that scale. Those of a CIF are chemical (times
    // m / M) and are never rescaled.
    bool Scaled_Occupancies = false;
};

// The atom fields as in Atom_Record, with a label of 10 characters, multiplicity 1 and a blank
// information text by default, followed by magnetic blocks that no routine interprets.
struct Magnetic_Atom_Record : Atom_Record {
    Magnetic_Atom_Record() {
        Mult = 1;
        Info.clear();
    }

    int Mag_Count = 0;
    Vec<int, Magnetic_Coefficient_Count> Mag_Index{};
    std::array<std::int32_t, Magnetic_Block_Words> Mag_Block{};
    Vec<float, Magnetic_Coefficient_Count> Mag_Values{};
    Vec<float, Magnetic_Coefficient_Count> Mag_Values_Std{};
    Vec<float, Magnetic_Coefficient_Count> Mag_Values_Mult{};
    Vec<int, Magnetic_Coefficient_Count> Mag_Values_Code{};
    Mat<float, Magnetic_Coefficient_Count> Mag_Matrix{};
    Mat<float, Magnetic_Coefficient_Count> Mag_Matrix_Std{};
    Mat<float, Magnetic_Coefficient_Count> Mag_Matrix_Mult{};
    Mat<int, Magnetic_Coefficient_Count> Mag_Matrix_Code{};
    std::string Tensor_Type = "none";
    Vec6 Tensor{};
    Vec6 Tensor_Std{};
    float Tensor_Equiv = 0.0f;
    Vec6 Tensor_Mult{};
    IVec6 Tensor_Code{};
};

struct Magnetic_Atom_List_Record {
    int Atom_Count = 0;
    bool Field_Flag = false;
    float Field_Strength = 0.0f;
    Vec3 Field_Direction{{0.0f, 0.0f, 1.0f}};
    Array<Magnetic_Atom_Record, 1> Atoms;
};

void Init_Atom_Site(Atom_Record& atom);
// Leaves Free_Mult and Free_Code as they are.
void Init_Magnetic_Atom_Site(Magnetic_Atom_Record& atom);

// Replaces any earlier array with max(n, 0) initialised atoms; the count becomes n even when
// negative. On an allocation failure the list is empty with count 0 and status is -1.
void Allocate_Atom_List(int n, Atom_List_Record& list, int* status = nullptr);
void Free_Atom_List(Atom_List_Record& list);
// The target becomes an independent copy of the source; empty with count 0 when its array
// cannot be allocated.
void Clone_Atom_List(const Atom_List_Record& source, Atom_List_Record& target);

// A given strength sets the field flag; a given direction replaces (0, 0, 1) in any case.
void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Record& list,
                                 std::optional<float> strength = std::nullopt,
                                 std::optional<Vec3> direction = std::nullopt);
void Free_Magnetic_Atom_List(Magnetic_Atom_List_Record& list);

}  // namespace quarnel
