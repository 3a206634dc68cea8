// Reflection records and lists, the error state of the reflections module, and the elementary
// operations on Miller indices: s = sin(theta)/lambda from the reciprocal metric, the unit
// scattering vector, equality of index triplets, rotation of indices and an estimate of how many
// reflections lie between two s limits.
//
// Indices are row vectors: the image of h under an integer rotation R is h R, that is
// h'(j) = h(1) R(1, j) + h(2) R(2, j) + h(3) R(3, j).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the reflections module; only the asymmetric-unit listing sets it.
inline Error_State Reflections_Error_State;
inline bool& Reflections_Error = Reflections_Error_State.Flag;
inline std::string& Reflections_Error_Text = Reflections_Error_State.Text;  // up to 150 characters

void Clear_Reflections_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Reflections_Error(std::string_view message);

struct Reflection_Record {
    IVec3 Hkl{};
    int Mult = 0;
    float Fobs = 0.0f;
    float Fc = 0.0f;  // sqrt(F_Real^2 + F_Imag^2)
    float SFobs = 0.0f;
    float Sinthl = 0.0f;  // reciprocal angstroms
    float Spare_1 = 0.0f;
    float Phase = 0.0f;  // degrees, 0 to 360
    float F_Real = 0.0f;
    float F_Imag = 0.0f;
    float Spare_2 = 0.0f;
    float Spare_3 = 0.0f;
};

// Entry of the caller-supplied arrays that the reflection generators fill.
struct Reflection_Short_Record {
    IVec3 Hkl{};
    int Mult = 0;
    float Sinthl = 0.0f;
};

struct Reflection_List_Record {
    int Count = 0;
    Array<Reflection_Record, 1> Reflections;
};

// Releases any earlier array; with n given and positive the list holds n zeroed records.
void Allocate_Reflection_List(Reflection_List_Record& list, std::optional<int> n = std::nullopt);

float Calc_Sinthl(const IVec3& hkl, const Cell_Type& cell);
float Calc_Sinthl_Real(const Vec3& hkl, const Cell_Type& cell);

// Unit vector along the scattering vector in the Cartesian frame of the cell; (0, 0, 0) for the
// origin of reciprocal space, which has no direction.
Vec3 Calc_Unit_Scattering_Vector_Int(const IVec3& hkl, const Cell_Type& cell);
Vec3 Calc_Unit_Scattering_Vector(const Vec3& hkl, const Cell_Type& cell);

bool Is_Same_Reflection(const IVec3& a, const IVec3& b);
// Equal within 0.0002 per component.
bool Is_Same_Reflection_Real(const Vec3& a, const Vec3& b);

IVec3 Rotate_Reflection(const IVec3& hkl, const IMat3& rotation);
Vec3 Rotate_Reflection_Real(const Vec3& hkl, const IMat3& rotation);

// Number of reciprocal lattice points in the shell smin < s < smax of a cell of volume V (cubic
// angstroms), with a 5 % margin on the outer sphere; with a multiplicity m, 2 n / max(m, 1). A
// hint for sizing reflection arrays: not clamped below (smin > smax gives a negative number),
// but held within the range of int.
int Estimate_Reflection_Count(float smax, float volume, std::optional<float> smin = std::nullopt,
                              std::optional<int> multiplicity = std::nullopt);

}  // namespace quarnel
