// Chemical and scattering data tables: the element table and its lookups.
//
// One row per element of atomic number 1 to 105 (row n has Z = n), then boron-11 "BS", the
// zero scatterer "ZE" and deuterium "D". The table loads itself on the first lookup; users
// that read its rows in place load it first. The module keeps no error flag: a lookup that
// finds no row returns its miss value, Extract_Chem_Symbol leaves the atomic number alone.
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

struct Element_Table_Entry {
    std::string Symbol;                     // capitals, up to 2 characters: "H", "FE"
    std::string Name;                       // up to 12 characters; blank for rows 104 and 105
    int Z = 0;                              // atomic number
    float Atomic_Weight = 0.0f;             // g/mol
    float Covalent_Radius = 0.0f;           // angstrom
    float VdW_Radius = 0.0f;                // angstrom
    float Atomic_Volume = 0.0f;             // cm^3/mol
    Vec<int, 5> Oxidation_States{};         // from the first slot on, empty slots 0
    Vec<float, 5> Ionic_Radii{};            // angstrom, of the ion in the state of the same slot
    float Fermi_Length = 0.0f;              // bound coherent scattering length, 10^-12 cm
    float Incoherent_Cross_Section = 0.0f;  // barn
    float Absorption_Cross_Section = 0.0f;  // barn, 2200 m/s neutrons
};

constexpr int Element_Table_Rows = 108;
constexpr std::size_t Element_Symbol_Length = 2;
constexpr std::size_t Element_Name_Length = 12;

inline Array<Element_Table_Entry, 1> Element_Table;

// Allocates the table when it is not allocated, then resets every row to its built-in values.
void Load_Element_Table();
// Releases the table; does nothing when it is not allocated.
void Free_Element_Table();

// Value lookups by chemical symbol: the first two characters of `symbol`, in capitals, are the
// key (leading blanks are not removed). All but the weight and volume lookups blank a second
// character that is not a letter ("O2" -> "O "). On a miss the value is 0.0, or 1.4 for the
// covalent radius.
void Lookup_Atomic_Weight(std::string_view symbol, float& value);
void Lookup_Atomic_Volume(std::string_view symbol, float& value);
void Lookup_Covalent_Radius(std::string_view symbol, float& value);
void Lookup_Scattering_Length(std::string_view symbol, float& value);
void Lookup_Incoherent_Cross_Section(std::string_view symbol, float& value);
void Lookup_Absorption_Cross_Section(std::string_view symbol, float& value);

// The ionic radius of the element in oxidation state `state`; 0.0 when the element is unknown
// or its row lists no radius for that state.
void Lookup_Ionic_Radius(std::string_view symbol, int state, float& radius);

// The chemical symbol of an atom label ("Fe3+" -> "Fe", "  o1" -> "O", "CL-" -> "Cl") and, when
// `z` is given, its atomic number from the table; `*z` is left unchanged when the symbol is in
// no row.
void Extract_Chem_Symbol(std::string_view label, std::string& symbol, int* z = nullptr);

}  // namespace quarnel
