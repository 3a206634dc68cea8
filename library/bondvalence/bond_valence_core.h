// The bond-valence module: its error state, the configuration record (a copy of a structure's
// atoms with the list of its ionic species) and the routine that builds the species list.
//
// A species is an element with an integer charge, keyed as in the parameter tables ("FE+3",
// "O-2"); it is addressed everywhere by its index in Species, cations first, each group in
// ascending character order. Every atom carries its species index in Indices(1) and its
// bond-valence occupancy (the site occupancy relative to that of the first atom when the
// group's multiplicity is given) in Free_Values(1), its standard deviation in Free_Values(2).
// The costs write the effective coordination into Free_Values(3), and read Free_Values(5) as
// the mark of atoms they leave out.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Aux_Index` of an atom record: `Atom_Record::Indices`
// - `Aux_Values` of an atom record: `Atom_Record::Free_Values`
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "bondvalence/bv_tables_core.h"
#include "crystal/atom_records.h"
#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// Error state of the bond-valence module.
inline Error_State BondValence_Error_State;
inline bool& BondValence_Error = BondValence_Error_State.Flag;
inline std::string& BondValence_Error_Text = BondValence_Error_State.Text;  // up to 150

void Clear_BondValence_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_BondValence_Error(std::string_view text);

// Radii (angstrom) of the anions of Bv_Anion_List, in its order.
inline constexpr std::array<float, Bv_Num_Anions> Bv_Anion_Radius = {
    1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f,
    2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};

// Most distinct species a configuration can hold.
constexpr int Bv_Max_Species = 50;

struct Bv_Config_List_Record {
    int Num_Atoms = 0;  // atoms in Atom (the asymmetric unit)
    int N_Species = 0;  // N_Cations + N_Anions
    int N_Anions = 0;
    int N_Cations = 0;
    float Tolerance = 20.0f;          // percent on the sum of the radii of a bonded pair
    float N_Atoms_UCell = 0.0f;       // sum over the atoms of Mult x bond-valence occupancy
    Array<std::string, 1> Species;    // N_Species keys of 4 characters
    Array<float, 1> Radius;           // N_Species radii, angstrom
    Array<Atom_Record, 1> Atom;       // Num_Atoms atoms, filled by the caller
    bool Scaled_Occupancies = false;  // as the atom list's, set by the caller
};

// Sets the counts and the tolerance, allocates Atom with max(n, 0) records when it is not
// allocated (an allocated array keeps its size) and initialises records 1 to n.
void Allocate_Bv_Config_List(int n, Bv_Config_List_Record& config);
// Releases Atom and sets the four counts to 0.
void Free_Bv_Config_List(Bv_Config_List_Record& config);

// Builds the species list of the atoms and stores every atom's species index and bond-valence
// occupancy. `non_ionic_radii` and `ion_table` stand for flags whose presence alone counts:
// neither gives ionic radii (anions from Bv_Anion_Radius), the first alone covalent radii,
// both the radii of the ion-properties table. With `multiplicity`, the general multiplicity, the
// occupancy of an atom is its site's chemical occupancy, by the rule of Occupancy_Normaliser
// (crystal/atom_cell.h) where the list has Scaled_Occupancies; without it, the stored occupancy.
// Errors: an atom whose charge rounds to zero or beyond nine, a zero site multiplicity with
// `multiplicity` given, and more than Bv_Max_Species species (then no atom keeps a species index).
void Build_Species_List(Bv_Config_List_Record& config, std::optional<int> multiplicity = {},
                        std::optional<float> tolerance = {}, bool non_ionic_radii = false,
                        bool ion_table = false);

// The radius of the first ion-properties row with this key (the table loaded by the caller);
// 0 when none, and a radius below 0.01 becomes 1.0.
void Lookup_Ion_Table_Radius(std::string_view key, float& radius);

namespace bond_valence_detail {

// +1 for a positive or zero charge, -1 for a negative one.
inline int Charge_Sign(float charge) {
    return charge < 0.0f ? -1 : 1;
}

// The species key of an element and an integer charge ("O", -2 -> "O-2").
std::string Species_Key(std::string_view symbol, int charge);

// The bonding limit of a pair: the radius sum times 1 + tolerance / 100 (0.2 for a tolerance
// not above 0.1 percent).
float Bond_Limit_Factor(float tolerance);

// Atoms 1 to n carry a species index of a list of n_species; otherwise the module error names
// the first atom that does not.
bool Species_Indices_Valid(const Array<Atom_Record, 1>& atoms, int n, int n_species);
inline bool Species_Indices_Valid(const Bv_Config_List_Record& config) {
    return Species_Indices_Valid(config.Atom, config.Num_Atoms, config.N_Species);
}

// A new text file on the first free unit, replacing one of that name; -1 with the module's
// error "Error opening the file: " and the name.
int Open_Output_File(const std::string& name);

}  // namespace bond_valence_detail

}  // namespace quarnel
