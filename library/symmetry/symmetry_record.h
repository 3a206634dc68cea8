// Symmetry module: the space-group record that every structure-handling program keeps per
// crystal phase, its variant for arbitrary settings, their cleared state, the space-group
// block of binary map and diagram files, and the module's error state.
//
// Texts are held without trailing blanks and cut to the widths below on assignment; they are
// padded to those widths only in the binary block. Arrays count from 1. A "3 x n" real array of
// vectors (centring vectors, lattice translations, translations of an operator list) is held as
// n columns of Vec3, which has the same column-major layout.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - setting symbol of a phase's space group (5 characters): `SpaceGroup_Record::Setting_Choice`
// - lattice symbol of a phase's space group (1 character): `SpaceGroup_Record::Lattice_Type`
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// ---------------------------------------------------------------------------------------------
// Error state of the symmetry module.

// Set by a routine of the module that failed; the caller tests it after the call.
inline Error_State Symmetry_Error_State;
inline bool& Symmetry_Error = Symmetry_Error_State.Flag;
inline std::string& Symmetry_Error_Text = Symmetry_Error_State.Text;  // up to 150 characters

void Clear_Symmetry_Error();
// Raises the flag with the message, cut at 150 characters.
void Set_Symmetry_Error(std::string_view message);

// ---------------------------------------------------------------------------------------------
// Declared widths of the record's texts and its fixed limits.

constexpr std::size_t Spg_HM_Symbol_Length = 20;
constexpr std::size_t Spg_Hall_Symbol_Length = 16;
constexpr std::size_t Spg_Gen_Hall_Symbol_Length = 90;
constexpr std::size_t Spg_Crystal_System_Length = 12;
constexpr std::size_t Spg_Laue_Class_Length = 5;
constexpr std::size_t Spg_Point_Group_Length = 5;
constexpr std::size_t Spg_Setting_Choice_Length = 5;
constexpr std::size_t Spg_Setting_Type_Length = 90;
constexpr std::size_t Spg_Lattice_Type_Length = 1;
constexpr std::size_t Spg_Lattice_Symbol_Length = 2;
constexpr std::size_t Spg_Bravais_Lattice_Length = 51;
constexpr std::size_t Spg_Centre_Text_Length = 80;
constexpr std::size_t Operator_Text_Length = 50;
constexpr std::size_t Site_Symbol_Length = 6;
constexpr std::size_t Origin_Text_Length = 40;
constexpr std::size_t Point_Text_Length = 40;
constexpr int Max_Wyckoff_Sites = 26;
constexpr int Max_Site_Points = 48;

// ---------------------------------------------------------------------------------------------
// Records.

// x'(i) = Rotation(i, 1) x + Rotation(i, 2) y + Rotation(i, 3) z + Translation(i).
struct Sym_Operator_Record {
    IMat3 Rotation;
    Vec3 Translation;
    friend bool operator==(const Sym_Operator_Record&, const Sym_Operator_Record&) = default;
};

// An operator of an arbitrary setting, whose rotation need not be integral.
struct Real_Sym_Operator_Record {
    Mat3 Rotation;
    Vec3 Translation;
    friend bool operator==(const Real_Sym_Operator_Record&,
                           const Real_Sym_Operator_Record&) = default;
};

// The operator lists that the symbol readers and the generator routine pass around: entry k is
// the rotation, or the translation, of operator k.
using Rotation_List = Array<IMat3, 1>;
using Translation_List = Array<Vec3, 1>;

struct Wyckoff_Site_Record {
    std::int32_t Multiplicity = 0;  // Num_Points times the number of lattice points
    std::string Site_Symbol;        // 6 characters, never filled by this module
    std::int32_t Num_Points = 0;    // 0 to 48
    std::string Origin_Text;        // 40 characters, carried through the binary block
    Vec<std::string, Max_Site_Points> Point_Texts;  // 40 characters each
    friend bool operator==(const Wyckoff_Site_Record&, const Wyckoff_Site_Record&) = default;
};

struct Wyckoff_Record {
    std::int32_t Num_Sites = 0;  // 0 to 26
    Vec<Wyckoff_Site_Record, Max_Wyckoff_Sites> Sites;
    friend bool operator==(const Wyckoff_Record&, const Wyckoff_Record&) = default;
};

struct SpaceGroup_Record {
    std::int32_t Number = 0;      // 1 to 230; 0 for a group that is not tabulated
    std::string HM_Symbol;        // 20
    std::string Hall_Symbol;      // 16
    std::string Gen_Hall_Symbol;  // 90
    std::string Crystal_System;   // 12
    std::string Laue_Class;       // 5
    std::string Point_Group;      // 5
    std::string Setting_Choice;   // 5
    std::string Setting_Type;     // 90
    bool Hexagonal = false;       // operators on hexagonal axes
    std::string Lattice_Type;     // 1: P, A, B, C, I, R, F or Z
    std::string Lattice_Symbol;   // 2: crystal family and lattice letter, such as "mC"
    std::int32_t Num_Lattice_Points = 0;
    Array<Vec3, 1> Centring_Vectors;  // Num_Lattice_Points columns, column 1 the origin
    std::string Bravais_Lattice;      // 51
    std::string Centre_Text;          // 80
    // 0 centric with the centre off the origin, 1 acentric, 2 centric with -1 at the origin.
    std::int32_t Centring = 0;
    Vec3 Centre_Position;
    std::int32_t Num_Reduced_Ops = 0;
    std::int32_t Multiplicity = 0;
    std::int32_t Num_Generators = 0;
    Array<Sym_Operator_Record, 1> Operators;  // Multiplicity entries
    Array<std::string, 1> Operator_Texts;     // Multiplicity texts of 50 characters
    Wyckoff_Record Wyckoff_Info;
    Mat<float, 3, 2> Asym_Unit;  // column 1 lower limits of x, y, z; column 2 upper limits
};

// A group in an arbitrary setting (the record called SpgN in messages).
struct NonConv_SpaceGroup_Record {
    std::int32_t Number = 0;
    std::string HM_Symbol;
    std::string Hall_Symbol;
    std::string Gen_Hall_Symbol;
    std::string Crystal_System;
    std::string Laue_Class;
    std::string Point_Group;
    std::string Setting_Choice;
    std::string Setting_Type;
    std::string Lattice_Type;
    std::string Lattice_Symbol;
    std::int32_t Num_Lattice_Points = 1;
    Array<Vec3, 1> Centring_Vectors;
    std::string Bravais_Lattice;
    std::string Centre_Text;
    std::int32_t Centring = 0;
    Vec3 Centre_Position;
    std::int32_t Num_Reduced_Ops = 0;
    std::int32_t Multiplicity = 0;
    std::int32_t Num_Generators = 0;
    Array<Real_Sym_Operator_Record, 1> Operators;
    Array<std::string, 1> Operator_Texts;
};

// ---------------------------------------------------------------------------------------------
// Whole-record operations.

// Frees the record's arrays and gives every field its cleared value. Every builder starts so.
// A site's point texts are in use up to its Num_Points and on to the first blank one after it;
// those past that are taken as blank.
void Reset_SpaceGroup(SpaceGroup_Record& Spg);
void Reset_SpaceGroup(NonConv_SpaceGroup_Record& SpgN);

// The space-group block of Spg as a plain byte sequence (little-endian 32-bit integers, IEEE
// single reals, blank-padded texts), in the layout that binary map and diagram files embed.
std::vector<unsigned char> Encode_SpaceGroup_Block(const SpaceGroup_Record& Spg);

// Resets Spg, then fills it from a block. Ok is false when the bytes end before the block does,
// or when a count exceeds what the record holds (more than 26 sites or 48 points in a site) or
// what the remaining bytes can carry; the fields read before stay in Spg. Bytes after the block
// are ignored.
void Decode_SpaceGroup_Block(std::span<const unsigned char> Block, SpaceGroup_Record& Spg,
                             bool& Ok);

// Writes the block of Spg at the current position of Unit, which the caller has opened for
// unformatted stream access; whatever surrounds it in the file is the caller's. Reports
// nothing.
void Write_SpaceGroup_Record(const SpaceGroup_Record& Spg, int Unit);

// Resets Spg and reads one block, as Write_SpaceGroup_Record writes it, from the current
// position of the stream unit. Ok is false when the file ends inside the block or a count is
// inconsistent; the fields read before stay in Spg.
void Read_SpaceGroup_Record(SpaceGroup_Record& Spg, int Unit, bool& Ok);

// Copies the variant into Spg, rounding each rotation element to the nearest integer. A rotation
// element strictly between 0.005 and 0.995 in magnitude refuses the copy with the module error;
// Spg then stays cleared. Hexagonal, Wyckoff_Info and Asym_Unit of Spg keep their cleared values.
void Copy_SpgN_To_Spg(const NonConv_SpaceGroup_Record& SpgN, SpaceGroup_Record& Spg);

}  // namespace quarnel
